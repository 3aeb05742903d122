// Fuzzes JPEG decoding into DIB rows: a success gives rows of the stated size.
#include "JpegDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecodedJpeg d;
    if (DecodeJpegMemory(data, size, d)) {
        const size_t stride = ((size_t(d.bpp) * size_t(d.width) + 31) / 32) * 4;
        if (d.bits.size() != stride * size_t(d.height) || d.table.size() != 4 * size_t(d.colors))
            __builtin_trap();
    }
    return 0;
}
