// One pixel of a bottom-up image row at 1, 4, 8, 16, 24 or 32 bits, read and written inline:
// palette depths give the index, 16 bits the 5-5-5 word, 24 and 32 bits the bytes as they lie
// (blue, green, red[, fourth]). Instantiated per depth, so loops over pixels carry no switch.
#pragma once

#include <cstdint>
#include <cstring>

template <int Bpp>
inline uint32_t PixelAt(const uint8_t* row, int x)
{
    if constexpr (Bpp == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
    else if constexpr (Bpp == 4) return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    else if constexpr (Bpp == 8) return row[x];
    else if constexpr (Bpp == 16) return row[2 * x] | (uint32_t(row[2 * x + 1]) << 8);
    else if constexpr (Bpp == 24) return row[3 * x] | (uint32_t(row[3 * x + 1]) << 8) | (uint32_t(row[3 * x + 2]) << 16);
    else return row[4 * x] | (uint32_t(row[4 * x + 1]) << 8) | (uint32_t(row[4 * x + 2]) << 16) | (uint32_t(row[4 * x + 3]) << 24);
}

template <int Bpp>
inline void SetPixel(uint8_t* row, int x, uint32_t v)
{
    if constexpr (Bpp == 1) {
        const uint8_t m = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = uint8_t((v & 1) ? (row[x >> 3] | m) : (row[x >> 3] & ~m));
    } else if constexpr (Bpp == 4) {
        row[x >> 1] = uint8_t((x & 1) ? ((row[x >> 1] & 0xF0) | (v & 15)) : ((row[x >> 1] & 0x0F) | ((v & 15) << 4)));
    } else if constexpr (Bpp == 8) {
        row[x] = uint8_t(v);
    } else if constexpr (Bpp == 16) {
        row[2 * x] = uint8_t(v);
        row[2 * x + 1] = uint8_t(v >> 8);
    } else if constexpr (Bpp == 24) {
        row[3 * x] = uint8_t(v);
        row[3 * x + 1] = uint8_t(v >> 8);
        row[3 * x + 2] = uint8_t(v >> 16);
    } else {
        row[4 * x] = uint8_t(v);
        row[4 * x + 1] = uint8_t(v >> 8);
        row[4 * x + 2] = uint8_t(v >> 16);
        row[4 * x + 3] = uint8_t(v >> 24);
    }
}

// Every pixel of the rows (the padding too, as the first row has it) set to the value.
template <int Bpp>
inline void FillPixels(uint8_t* bits, size_t stride, int width, int height, uint32_t v)
{
    if (height <= 0)
        return;
    for (int x = 0; x < width; ++x)
        SetPixel<Bpp>(bits, x, v);
    for (int y = 1; y < height; ++y)
        std::memcpy(bits + stride * size_t(y), bits, stride);
}

// The same at a depth known only at run time (other depths read 0 and write nothing).
inline uint32_t PixelAt(const uint8_t* row, int x, int bpp)
{
    switch (bpp) {
    case 1: return PixelAt<1>(row, x);
    case 4: return PixelAt<4>(row, x);
    case 8: return PixelAt<8>(row, x);
    case 16: return PixelAt<16>(row, x);
    case 24: return PixelAt<24>(row, x);
    case 32: return PixelAt<32>(row, x);
    default: return 0;
    }
}

inline void SetPixel(uint8_t* row, int x, int bpp, uint32_t v)
{
    switch (bpp) {
    case 1: SetPixel<1>(row, x, v); break;
    case 4: SetPixel<4>(row, x, v); break;
    case 8: SetPixel<8>(row, x, v); break;
    case 16: SetPixel<16>(row, x, v); break;
    case 24: SetPixel<24>(row, x, v); break;
    case 32: SetPixel<32>(row, x, v); break;
    default: break;
    }
}
