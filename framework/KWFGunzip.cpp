/*
 * Decompresses an open zlib stream in blocks of 16384 bytes, counting each block against the
 * output limit before it goes to the callback.
 */
#include "KWFGunzip.h"

#include <vector>

bool KWFGunzipStream(gzFile in, uint64_t maxOutputBytes, const std::function<bool(const char*, unsigned)>& write)
{
    if (!in)
        return false;
    static const unsigned kBlock = 16384;
    std::vector<char> buffer(kBlock);
    bool ok = false;
    uint64_t total = 0;
    for (;;) {
        const int n = gzread(in, buffer.data(), kBlock);
        if (n == 0) {
            // zlib ends a truncated stream like a complete one and only keeps the error.
            int err = Z_OK;
            gzerror(in, &err);
            ok = err == Z_OK;
            break;
        }
        if (n < 0)
            break;
        total += uint64_t(n);
        if (total > maxOutputBytes || !write(buffer.data(), unsigned(n)))
            break;
    }
    // Closing can still report an error, which turns an apparently complete read into a failure.
    if (gzclose(in) != Z_OK)
        ok = false;
    return ok;
}
