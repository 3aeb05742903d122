/*
 * Draws waveforms and spectra into a device context with plain GDI rectangles, one pixel column at
 * a time. Both drawing functions reduce the data to what a column covers, turn it into a height
 * within the rectangle and paint it through FillSolid, the spectrum taking its colours from
 * PaletteColor. Nothing is kept between calls, and the background is left to the caller.
 */
#include "VavPaint.h"

#include <algorithm>
#include <cmath>

namespace vav {

// The stock DC brush takes its colour from the device context, so there is no brush to create or
// delete; the colour stays set in `dc` afterwards.
void FillSolid(HDC dc, const RECT& rc, COLORREF c)
{
    SetDCBrushColor(dc, c);
    FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void FrameSolid(HDC dc, const RECT& rc, COLORREF c)
{
    SetDCBrushColor(dc, c);
    FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

static COLORREF Mix(COLORREF a, COLORREF b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    auto ch = [t](int x, int y) { return BYTE(std::lround(x + (y - x) * t)); };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}

COLORREF PaletteColor(Palette p, float level, COLORREF plain)
{
    struct Stops { COLORREF a, b, c; };
    // Indexed by the Palette value, so the rows must stay in the order of that enumeration.
    static const Stops kStops[] = {
        {0, 0, 0},
        {RGB(128, 0, 0), RGB(255, 96, 0), RGB(255, 255, 160)},    // fire
        {RGB(0, 32, 128), RGB(0, 160, 255), RGB(200, 255, 255)},  // glass
        {RGB(0, 64, 0), RGB(0, 220, 40), RGB(200, 255, 120)},     // kryptonite
    };
    if (p == kPlain) return plain;
    const Stops& s = kStops[p];
    // Two ramps meet at the middle colour: level 0.25 is halfway from `a` to `b`, 0.75 halfway
    // from `b` to `c`.
    return level < 0.5f ? Mix(s.a, s.b, level * 2) : Mix(s.b, s.c, level * 2 - 1);
}

void DrawScope(HDC dc, const RECT& rc, const std::vector<float>& x, float gain, bool filled, COLORREF c)
{
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0 || x.empty()) return;
    const int mid = rc.top + h / 2;
    auto yOf = [&](float v) {
        int y = mid - int(std::lround(std::clamp(v * gain, -1.0f, 1.0f) * float(h - 1) / 2.0f));
        // With an even height the rounding can land one row below the rectangle: for 100 rows, -1
        // gives row 100, which is brought back to 99.
        return std::clamp(y, int(rc.top), int(rc.bottom) - 1);
    };
    int prevLo = mid, prevHi = mid;
    for (int col = 0; col < w; ++col) {
        // Neighbouring columns share their bounds, so no sample is lost: 1000 samples on 400
        // columns give 0 to 2, then 2 to 5. With fewer samples than columns, a sample is repeated.
        size_t i0 = size_t(col) * x.size() / size_t(w), i1 = size_t(col + 1) * x.size() / size_t(w);
        if (i1 <= i0) i1 = std::min(i0 + 1, x.size());
        float lo = x[std::min(i0, x.size() - 1)], hi = lo;
        for (size_t i = i0; i < i1; ++i) {
            lo = std::min(lo, x[i]);
            hi = std::max(hi, x[i]);
        }
        int yHi = yOf(hi), yLo = yOf(lo);
        if (filled) {
            yHi = std::min(yHi, mid);
            yLo = std::max(yLo, mid);
        } else if (col > 0) {  // join to the neighbour
            // Screen y grows downwards, so `prevLo` is the neighbour's bottom edge. After a column
            // over rows 10 to 20, one over 30 to 35 is drawn from 20 to 35, leaving no gap.
            yHi = std::min(yHi, prevLo);
            yLo = std::max(yLo, prevHi);
        }
        RECT r = {rc.left + col, yHi, rc.left + col + 1, yLo + 1};
        FillSolid(dc, r, c);
        // Keeps the column's own extent, not the joined one, or the joins would add up from column
        // to column.
        prevLo = yOf(lo);
        prevHi = yOf(hi);
    }
}

void DrawSpectrum(HDC dc, const RECT& rc, const std::vector<float>& x, int rate, bool decibel, double rangeDb,
                  Palette p, COLORREF plain, COLORREF peak)
{
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0 || rate <= 0) return;
    std::vector<float> magnitudes = Spectrum(x);
    if (magnitudes.empty()) return;
    const int n = int(magnitudes.size()) * 2;
    const double nyq = rate / 2.0;
    const int step = std::max(1, h / 32);  // palette bars in steps
    for (int col = 0; col < w; ++col) {
        double f0 = AxisFrequency(double(col) / w, nyq, false), f1 = AxisFrequency(double(col + 1) / w, nyq, false);
        float lv = Level(BandMagnitude(magnitudes, n, rate, f0, f1), decibel, rangeDb);
        int bar = int(std::lround(lv * h));
        if (bar <= 0) continue;
        for (int y = 0; y < bar; y += step) {
            // The last step is cut at the bar's top: a bar of 10 in steps of 4 is painted as 4, 4
            // and 2 rows.
            int top = std::max(0, std::min(bar, y + step));
            RECT r = {rc.left + col, rc.bottom - top, rc.left + col + 1, rc.bottom - y};
            // The colour depends on the height in the rectangle, not on the bar's length, so equal
            // heights match across columns.
            FillSolid(dc, r, PaletteColor(p, float(y) / float(h), plain));
        }
        RECT tip = {rc.left + col, rc.bottom - bar, rc.left + col + 1, rc.bottom - bar + 1};
        FillSolid(dc, tip, p == kPlain ? peak : PaletteColor(p, float(bar) / float(h), plain));
    }
}

}  // namespace vav
