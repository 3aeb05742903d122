// Decoding of the plain PNG pictures the program's resources hold (8-bit RGB or RGBA, not
// interlaced) without the system's codec look-up, which walks the registry on every picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KWF {

struct PngPixels {
    uint32_t width = 0;
    uint32_t height = 0;
    bool alpha = false;         // four bytes a pixel (B, G, R, A), else three (B, G, R)
    std::vector<uint8_t> rows;  // top row first, no padding: GDI+'s byte order
};

// True when the bytes are a whole, intact PNG of 8-bit RGB or RGBA samples without
// interlacing; any other kind (or a damaged file) gives false, and the caller hands the
// bytes to the system's decoder.
bool DecodePlainPng(const uint8_t* data, size_t size, PngPixels& out);

}  // namespace KWF
