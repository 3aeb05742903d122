// BendTextAlongCircle.
#include "Warps.h"

#include "Pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

uint32_t WarpImage::Get(int x, int y) const { return PixelAt(bits.data() + Stride() * size_t(y), x, bpp); }

void WarpImage::Set(int x, int y, uint32_t v) { SetPixel(bits.data() + Stride() * size_t(y), x, bpp, v); }

namespace {

// Where a target pixel at (E, D) from the square's centre takes its band pixel: column pos and
// row N within the band rectangle; false outside the ring.
inline bool BendSource(double D, double E, double F, double r1, double r2, double rows, double cols, double offset,
                       double& pos, double& N)
{
    if (F < r1 || F >= r2)
        return false;
    const double pi = 3.1415;
    N = (F - r1) / (r2 - r1) * rows;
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
    pos = M * cols;
    return true;
}

struct Bend {
    const WarpView* band;
    WarpImage* out;
    int a, b, c, d;
    double cx, cy, r1, r2, offset;
};

// The ring of the target: per row only the columns whose squared distance can lie in the
// (slightly widened) squared bounds are visited; the exact test on the root decides as before.
template <int Bpp>
void BendRing(const Bend& t)
{
    const WarpView& band = *t.band;
    WarpImage& out = *t.out;
    const double rows = t.d - t.b, cols = t.c - t.a;
    const double r1 = t.r1, r2 = t.r2;
    const double lo2 = r1 > 1 ? (r1 - 1) * (r1 - 1) : 0, hi2 = (r2 + 1) * (r2 + 1);
    const size_t inStride = band.Stride(), outStride = out.Stride();
    const int kFirst = 2, kEnd = out.width - 3;
    for (int i = 2; i < out.height - 3; ++i) {
        const double D = i - t.cy;
        const double D2 = D * D;
        if (D2 >= hi2)
            continue;
        // Columns with E^2 < hi2 - D^2 (outer edge), skipping E^2 < lo2 - D^2 (the hole); two
        // columns of slack each way, the per-pixel test below is the exact one.
        const double outer = std::sqrt(hi2 - D2) + 2;
        const double hole = lo2 > D2 ? std::sqrt(lo2 - D2) - 2 : -1;
        const int kLo = std::max(kFirst, int(std::floor(t.cx - outer)));
        const int kHi = std::min(kEnd, int(std::ceil(t.cx + outer)) + 1);
        int skipLo = kHi, skipHi = kHi;  // [skipLo, skipHi) lies inside the hole
        if (hole > 0) {
            skipLo = std::max(kLo, int(std::ceil(t.cx - hole)));
            skipHi = std::min(kHi, int(std::floor(t.cx + hole)) + 1);
            if (skipHi <= skipLo)
                skipLo = skipHi = kHi;
        }
        uint8_t* orow = out.bits.data() + outStride * size_t(i);
        for (int k = kLo; k < kHi; ++k) {
            if (k == skipLo) {
                k = skipHi - 1;
                continue;
            }
            const double E = k - t.cx;
            const double F2 = D2 + E * E;
            if (F2 < lo2 || F2 >= hi2)
                continue;  // well outside the ring: no root needed
            double pos = 0, N = 0;
            if (!BendSource(D, E, std::sqrt(F2), r1, r2, rows, cols, t.offset, pos, N))
                continue;
            const int px = int(pos) + t.a, py = int(N) + t.b;
            if (pos < 0 || N < 0 || px < 0 || py < 0 || px >= band.width || py >= band.height || px >= t.c || py >= t.d)
                continue;
            SetPixel<Bpp>(orow, k, PixelAt<Bpp>(band.bits + inStride * size_t(py), px));
        }
    }
}

template <int Bpp>
void BendAs(const Bend& t, uint32_t background)
{
    FillPixels<Bpp>(t.out->bits.data(), t.out->Stride(), t.out->width, t.out->height, background);
    BendRing<Bpp>(t);
}

} // namespace

WarpImage BendTextAlongCircle(const WarpImage& band, int a, int b, int c, int d, int e, int f, int g, int h,
                              double r1, double r2, double offset, uint32_t background)
{
    const WarpView view{band.bits.data(), band.bits.size(), band.width, band.height, band.bpp};
    return BendTextAlongCircle(view, a, b, c, d, e, f, g, h, r1, r2, offset, background);
}

WarpImage BendTextAlongCircle(const WarpView& band, int a, int b, int c, int d, int e, int f, int g, int h,
                              double r1, double r2, double offset, uint32_t background)
{
    WarpImage out;
    switch (band.bpp) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return out;
    }
    if (!band.bits || band.width <= 0 || band.height <= 0 || band.size < band.Stride() * size_t(band.height))
        return out;
    if (!std::isfinite(r1) || !std::isfinite(r2) || !std::isfinite(offset) || !(r2 > r1))
        return out;
    if (!out.Create(g - e, h - f, band.bpp))
        return out;
    const Bend t{&band, &out, a, b, c, d, (e + g) / 2.0, (f + h) / 2.0, r1, r2, offset};
    switch (band.bpp) {
    case 1: BendAs<1>(t, background); break;
    case 4: BendAs<4>(t, background); break;
    case 8: BendAs<8>(t, background); break;
    case 16: BendAs<16>(t, background); break;
    case 24: BendAs<24>(t, background); break;
    default: BendAs<32>(t, background); break;
    }
    return out;
}

bool BendBounds(int a, int b, int c, int d, int e, int f, int g, int h, double r1, double r2, double offset,
                int colLo, int rowLo, int colHi, int rowHi, int& left, int& bottom, int& right, int& top)
{
    if (!std::isfinite(r1) || !std::isfinite(r2) || !std::isfinite(offset) || !(r2 > r1) || g - e <= 0 ||
        h - f <= 0 || g - e > kMaxSide || h - f > kMaxSide || colHi < colLo || rowHi < rowLo)
        return false;
    const double cx = (e + g) / 2.0, cy = (f + h) / 2.0, rows = d - b, cols = c - a;
    const double hi2 = (r2 + 1) * (r2 + 1);
    bool any = false;
    left = bottom = INT32_MAX;
    right = top = INT32_MIN;
    // The pixels the warp visits, every second one each way (the extent is widened by that
    // step below), each taken when its band pixel lies in the box.
    constexpr int kStep = 2;
    for (int i = 2; i < h - f - 3; i += kStep) {
        const double D = i - cy;
        if (D * D >= hi2)
            continue;
        const double outer = std::sqrt(hi2 - D * D) + 2;
        const int kLo = std::max(2, int(std::floor(cx - outer)));
        const int kHi = std::min(g - e - 3, int(std::ceil(cx + outer)) + 1);
        for (int k = kLo; k < kHi; k += kStep) {
            const double E = k - cx;
            const double F = std::sqrt(D * D + E * E);
            // The row first: it needs no angle.
            if (F < r1 || F >= r2 || int((F - r1) / (r2 - r1) * rows) + b < rowLo ||
                int((F - r1) / (r2 - r1) * rows) + b > rowHi)
                continue;
            double pos = 0, N = 0;
            if (!BendSource(D, E, F, r1, r2, rows, cols, offset, pos, N))
                continue;
            const int px = int(pos) + a, py = int(N) + b;
            if (px < colLo || px > colHi || py < rowLo || py > rowHi)
                continue;
            any = true;
            left = std::min(left, k);
            right = std::max(right, k);
            bottom = std::min(bottom, i);
            top = std::max(top, i);
        }
    }
    if (any) {
        left = std::max(0, left - kStep + 1);
        bottom = std::max(0, bottom - kStep + 1);
        right = std::min(g - e - 1, right + kStep - 1);
        top = std::min(h - f - 1, top + kStep - 1);
    }
    return any;
}
