// Fuzzes the audio components' Ogg Vorbis reader (over libvorbisfile) on a file: a file it
// takes has a layout the editor can hold and gives whole frames, no more than asked for, until
// it ends.
#include "FuzzReader.h"

// libvorbis 1.3.7 loses the serial number list of a link whose headers cannot be read while
// it bisects a seekable file (vorbisfile.c, _bisect_forward_serialno): 8 bytes per broken file,
// inside the library, whatever its caller does. Any other leak still stops the run.
extern "C" const char* __lsan_default_suppressions() { return "leak:_bisect_forward_serialno\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return vavfuzz::ReadWhole(data, size, "fuzz_vav_vorbis.ogg", vav::OpenVorbisReader, false);
}
