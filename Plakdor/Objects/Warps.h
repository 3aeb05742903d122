// Text along a circle: the band image's columns run round the circle, its rows outward from
// the inner radius. Pure pixel logic on bottom-up images (no Windows headers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct WarpImage {
    int width = 0;
    int height = 0;
    int bpp = 0;  // 1, 4, 8, 16, 24 or 32
    std::vector<uint8_t> bits;  // rows bottom-up, each padded to 4 bytes

    size_t Stride() const { return ((size_t(bpp) * size_t(width) + 31) / 32) * 4; }
    bool Create(int w, int h, int bitsPerPixel);
    uint32_t Get(int x, int y) const;
    void Set(int x, int y, uint32_t v);
};

// A band image held elsewhere (rows bottom-up, each padded to 4 bytes; size = the block's bytes).
struct WarpView {
    const uint8_t* bits = nullptr;
    size_t size = 0;
    int width = 0;
    int height = 0;
    int bpp = 0;

    size_t Stride() const { return ((size_t(bpp) * size_t(width) + 31) / 32) * 4; }
};

// Bends the band rectangle (a, b)-(c, d) of the band image into a new image the size of the
// target square (e, f)-(g, h): for each target pixel whose distance F from the square's
// centre lies in [r1, r2), the band row is (F - r1) / (r2 - r1) x (d - b) and the band column
// follows the pixel's angle (clockwise from the left, less the offset, as a fraction of a turn;
// angles before the offset wrap round to the end of the band). Other pixels keep the
// background value. Empty result for a bad band or square.
WarpImage BendTextAlongCircle(const WarpView& band, int a, int b, int c, int d, int e, int f, int g, int h,
                              double r1, double r2, double offset, uint32_t background);
// The pixels of the bent image (same arguments as above) whose band pixel lies in the band box
// [colLo, colHi] x [rowLo, rowHi]: their extent, columns left..right and rows bottom..top
// (rows counted as the image stores them, from the bottom). False when there are none.
bool BendBounds(int a, int b, int c, int d, int e, int f, int g, int h, double r1, double r2, double offset,
                int colLo, int rowLo, int colHi, int rowHi, int& left, int& bottom, int& right, int& top);
WarpImage BendTextAlongCircle(const WarpImage& band, int a, int b, int c, int d, int e, int f, int g, int h,
                              double r1, double r2, double offset, uint32_t background);
