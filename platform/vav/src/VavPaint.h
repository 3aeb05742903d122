// Drawing pieces shared by the visualisation controls.
#pragma once

#include <windows.h>

#include <vector>

#include "VavFrequency.h"

namespace vav {

enum Palette { kPlain = 0, kFire, kGlass, kKryptonite };

void FillSolid(HDC dc, const RECT& rc, COLORREF c);
void FrameSolid(HDC dc, const RECT& rc, COLORREF c);
// Colour of a palette at level 0..1 (kPlain: `plain`).
COLORREF PaletteColor(Palette p, float level, COLORREF plain);
// Oscilloscope of `x` across `rc`: each column spans the samples that fall in it
// (filled from the middle when `filled`), joined to its neighbour.
void DrawScope(HDC dc, const RECT& rc, const std::vector<float>& x, float gain, bool filled, COLORREF c);
// Spectrum bars, one per column; frequency axis linear over 0..nyquist.
void DrawSpectrum(HDC dc, const RECT& rc, const std::vector<float>& x, int rate, bool decibel, double rangeDb,
                  Palette p, COLORREF plain, COLORREF peak);

}  // namespace vav
