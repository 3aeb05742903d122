// Fuzz target: picture resources decoded without the system's codecs. The decoder must stay
// inside the bytes it is given and, when it takes a file, give exactly one row of pixels
// for every line of the picture.
#include <cstdint>
#include <cstdlib>

#include "KWFPngDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KWF::PngPixels png;
    if (KWF::DecodePlainPng(data, size, png)) {
        if (png.width == 0 || png.height == 0 || png.rows.size() != size_t(png.width) * png.height * (png.alpha ? 4 : 3))
            std::abort();
        unsigned x = 0;
        for (uint8_t b : png.rows)
            x ^= b;  // every byte is written and readable
        volatile unsigned sink = x;
        (void)sink;
    } else if (!png.rows.empty() || png.width || png.height) {
        std::abort();  // a refused file leaves nothing behind
    }
    return 0;
}
