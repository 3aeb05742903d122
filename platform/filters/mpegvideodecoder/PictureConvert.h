// Planar 4:2:0 pictures (as the MPEG decoder gives them) to the packed formats the output
// pin offers: YUY2, and bottom-up RGB32/RGB24 in DirectShow's byte order (B, G, R).
#pragma once

#include <cstdint>

struct PlanarPicture {
    const uint8_t* y;
    const uint8_t* u;   // Cb
    const uint8_t* v;   // Cr
    int width, height;
    int yStride, cStride;   // chroma planes are half width and half height
};

namespace picture {
enum Format { Yuy2, Rgb32, Rgb24 };
int BytesPerPixel(Format f);
// dst: the output buffer, dstStride bytes a row; RGB rows go bottom-up.
void Convert(const PlanarPicture& src, Format f, uint8_t* dst, int dstStride);
}  // namespace picture
