// BendTextAlongCircle.
#include "Warps.h"

#include <cmath>

namespace {
constexpr int kMaxSide = 20000;
}

bool WarpImage::Create(int w, int h, int bitsPerPixel)
{
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return false;
    switch (bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    width = w;
    height = h;
    bpp = bitsPerPixel;
    bits.assign(Stride() * size_t(h), 0);
    return true;
}

uint32_t WarpImage::Get(int x, int y) const
{
    const uint8_t* row = bits.data() + Stride() * size_t(y);
    switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    case 8: return row[x];
    case 16: return row[2 * x] | (uint32_t(row[2 * x + 1]) << 8);
    case 24: return row[3 * x] | (uint32_t(row[3 * x + 1]) << 8) | (uint32_t(row[3 * x + 2]) << 16);
    default:
        return row[4 * x] | (uint32_t(row[4 * x + 1]) << 8) | (uint32_t(row[4 * x + 2]) << 16) |
               (uint32_t(row[4 * x + 3]) << 24);
    }
}

void WarpImage::Set(int x, int y, uint32_t v)
{
    uint8_t* row = bits.data() + Stride() * size_t(y);
    switch (bpp) {
    case 1: {
        const uint8_t m = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = uint8_t((v & 1) ? (row[x >> 3] | m) : (row[x >> 3] & ~m));
        break;
    }
    case 4:
        row[x >> 1] = uint8_t((x & 1) ? ((row[x >> 1] & 0xF0) | (v & 15)) : ((row[x >> 1] & 0x0F) | ((v & 15) << 4)));
        break;
    case 8: row[x] = uint8_t(v); break;
    case 16: row[2 * x] = uint8_t(v); row[2 * x + 1] = uint8_t(v >> 8); break;
    case 24: row[3 * x] = uint8_t(v); row[3 * x + 1] = uint8_t(v >> 8); row[3 * x + 2] = uint8_t(v >> 16); break;
    default:
        row[4 * x] = uint8_t(v); row[4 * x + 1] = uint8_t(v >> 8); row[4 * x + 2] = uint8_t(v >> 16);
        row[4 * x + 3] = uint8_t(v >> 24);
        break;
    }
}

WarpImage BendTextAlongCircle(const WarpImage& band, int a, int b, int c, int d, int e, int f, int g, int h,
                              double r1, double r2, double offset, uint32_t background)
{
    WarpImage out;
    if (band.width <= 0 || band.height <= 0 || band.bits.size() < band.Stride() * size_t(band.height))
        return out;
    if (!std::isfinite(r1) || !std::isfinite(r2) || !std::isfinite(offset) || !(r2 > r1))
        return out;
    if (!out.Create(g - e, h - f, band.bpp))
        return out;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.Set(x, y, background);
    const double pi = 3.1415;
    const double cy = (f + h) / 2.0, cx = (e + g) / 2.0;
    const double rows = d - b, cols = c - a;
    // Squared bounds a little wider than the ring (the exact test follows on the root).
    const double lo2 = r1 > 1 ? (r1 - 1) * (r1 - 1) : 0, hi2 = (r2 + 1) * (r2 + 1);
    for (int i = 2; i < out.height - 3; ++i) {
        const double D = i - cy;
        for (int k = 2; k < out.width - 3; ++k) {
            const double E = k - cx;
            const double F2 = D * D + E * E;
            if (F2 < lo2 || F2 >= hi2)
                continue;  // well outside the ring: no root needed
            const double F = std::sqrt(F2);
            if (F < r1 || F >= r2)
                continue;
            const double N = (F - r1) / (r2 - r1) * rows;
            double K = E == 0 ? 1.5707963267948966 : std::fabs(std::atan(D / E));
            if (D < 0 && E >= 0)
                K = K + pi;
            else if (D < 0 && E < 0)
                K = 2 * pi - K;
            else if (D >= 0 && E >= 0)
                K = pi - K;
            double M = (K - offset) * 0.1592356687898089;
            if (M >= 1)
                M -= 1;
            if (M < 0)
                M += 1;  // the tail of the text before the offset's angle
            const double pos = M * cols;
            const int px = int(pos) + a, py = int(N) + b;
            if (pos < 0 || N < 0 || px < 0 || py < 0 || px >= band.width || py >= band.height || px >= c || py >= d)
                continue;
            out.Set(k, i, band.Get(px, py));
        }
    }
    return out;
}
