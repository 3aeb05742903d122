// Reading gzip data to its end. Free of window code: GunzipFile uses it, and it is fuzzed
// natively with the playlist readers.
#pragma once

#include <cstdint>
#include <functional>

#include <zlib.h>

// Reads the stream `in` to its end (gzip data, or data that is not gzip, which comes through
// as it is), hands the bytes to `write` block by block, and closes `in`. True only when the
// whole stream was read without error (a truncated or damaged stream is an error), every
// write succeeded and the output came to at most maxOutputBytes; the output stops at the
// first block that would pass the limit.
bool KWFGunzipStream(gzFile in, uint64_t maxOutputBytes, const std::function<bool(const char*, unsigned)>& write);
