// The three visualisation controls.
#include "VavVisuals.h"

#include <algorithm>
#include <cmath>

#include "VavPaint.h"

namespace vav {

// ---- display control: two stacked channel panes ---------------------------------------

DisplayControl::DisplayControl() : VavControl(CLSID_VavDisplay, IID_IVavDisplay, nullptr, VAV_DISP_LAST)
{
    // Colours are COLORREF values, with red in the lowest byte: 0x00FF00 is green, and 0x0000FF
    // would be red, not blue.
    StoreValue(VAV_DISP_BACKCOLOR, 0x000000);
    StoreValue(VAV_DISP_FORECOLOR, 0x00FF00);
    StoreValue(VAV_DISP_PANECOLOR, 0x000000);
    StoreValue(VAV_DISP_FRAMECOLOR, 0x808080);
    StoreValue(VAV_DISP_BLOCKSIZE, 4096);
    StoreValue(VAV_DISP_CHANNELS, 2);
    StoreValue(VAV_DISP_SAMPLERATE, 44100);
    BuildTable();
}

bool DisplayControl::IsPutSlot(int s) const
{
    switch (s) {
    case VAV_DISP_PRESET: case VAV_DISP_BACKCOLOR: case VAV_DISP_FORECOLOR: case VAV_DISP_PANECOLOR:
    case VAV_DISP_FRAMECOLOR: case VAV_DISP_BLOCKSIZE: case VAV_DISP_CHANNELS: case VAV_DISP_SAMPLERATE:
        return true;
    }
    return false;
}

HRESULT DisplayControl::SetData(SAFEARRAY* psa)
{
    std::vector<short> samples;
    // A failure does not end the method: whatever CopySamples left in the vector is still compared
    // and shown, and the code is returned afterwards.
    HRESULT hr = CopySamples(psa, samples);
    if (samples == m_samples)
        return hr;  // the same picture: nothing to draw (silence, or no station at all)
    m_samples.swap(samples);
    Redraw();
    return hr;
}

// Without samples only the background is filled, with neither panes nor frames. Otherwise both
// panes are drawn even for mono, which then shows its one channel twice.
void DisplayControl::Paint(HDC dc, const RECT& rc)
{
    FillSolid(dc, rc, COLORREF(Value(VAV_DISP_BACKCOLOR)));
    const int channels = std::clamp(int(Value(VAV_DISP_CHANNELS)), 1, 2);
    if (m_samples.empty()) return;
    SampleBlock blk{m_samples, channels, int(Value(VAV_DISP_SAMPLERATE))};
    const int preset = std::clamp(int(Value(VAV_DISP_PRESET)), 0, 4);
    const int h = rc.bottom - rc.top;
    for (int pane = 0; pane < 2; ++pane) {
        // Multiplying before halving makes the panes meet without a gap at odd heights: for h =
        // 101 they span 0 to 50 and 50 to 101.
        RECT pr = {rc.left, rc.top + pane * h / 2, rc.right, rc.top + (pane + 1) * h / 2};
        FillSolid(dc, pr, COLORREF(Value(VAV_DISP_PANECOLOR)));
        FrameSolid(dc, pr, COLORREF(Value(VAV_DISP_FRAMECOLOR)));
        // Keeps the graph off the one-pixel frame just drawn.
        RECT in = {pr.left + 1, pr.top + 1, pr.right - 1, pr.bottom - 1};
        std::vector<float> x = blk.Channel(channels == 1 ? 0 : pane);
        COLORREF fore = COLORREF(Value(VAV_DISP_FORECOLOR));
        // Presets 0 and 1 draw the waveform and differ in one flag; 2 to 4 draw the spectrum with
        // palettes 1 to 3.
        if (preset <= 1)
            DrawScope(dc, in, x, 1.0f, preset == 1, fore);
        else
            DrawSpectrum(dc, in, x, blk.rate, true, 60.0, Palette(preset - 1), fore, fore);
    }
}

// ---- visualisation control: channels united ---------------------------------------------

VisualizationControl::VisualizationControl()
    : VavControl(CLSID_VavVisualization, IID_IVavVisualization, &DIID_IVavVisualizationEvents, VAV_VIS_LAST)
{
    StoreValue(VAV_VIS_BACKCOLOR, 0x000000);
    StoreValue(VAV_VIS_PANECOLOR, 0x202020);
    StoreValue(VAV_VIS_FORECOLOR, 0x00FF00);
    StoreValue(VAV_VIS_FRAMECOLOR, 0x808080);
    StoreValue(VAV_VIS_PEAKCOLOR, 0xFFFFFF);
    StoreValue(VAV_VIS_BLOCKSIZE, 4096);
    StoreValue(VAV_VIS_SCALE, 100);
    StoreValue(VAV_VIS_FLOOR, -60);
    BuildTable();
}

bool VisualizationControl::IsPutSlot(int s) const
{
    switch (s) {
    case VAV_VIS_BACKCOLOR: case VAV_VIS_PANECOLOR: case VAV_VIS_FORECOLOR: case VAV_VIS_FRAMECOLOR:
    case VAV_VIS_PEAKCOLOR: case VAV_VIS_PRESET: case VAV_VIS_SHOWGRID: case VAV_VIS_SHOWFRAME:
    case VAV_VIS_BLOCKSIZE: case VAV_VIS_SCALE: case VAV_VIS_FLOOR: case VAV_VIS_MODE:
        return true;
    }
    return false;
}

// Bad values are refused before anything is stored, so the former format stays in force. An
// accepted one asks for no redraw; Paint reads it the next time it runs.
HRESULT VisualizationControl::SetFormat(long rate, long channels)
{
    if (rate <= 0 || rate > 384000 || channels < 1 || channels > 8) return VAV_TRACE_HR(E_INVALIDARG);
    m_rate = int(rate);
    m_channels = int(channels);
    return S_OK;
}

HRESULT VisualizationControl::SetData(SAFEARRAY* psa)
{
    std::vector<short> samples;
    HRESULT hr = CopySamples(psa, samples);
    if (samples == m_samples)
        return hr;  // the same picture: nothing to draw (silence, or no station at all)
    m_samples.swap(samples);
    Redraw();
    return hr;
}

void VisualizationControl::Paint(HDC dc, const RECT& rc)
{
    FillSolid(dc, rc, COLORREF(Value(VAV_VIS_BACKCOLOR)));
    // Grid and frame come after this test, so a control without samples shows the bare background.
    if (m_samples.empty()) return;
    RECT in = rc;
    if (Value(VAV_VIS_SHOWGRID)) {
        const int w = rc.right - rc.left, h = rc.bottom - rc.top;
        // One-pixel lines at the quarters: a width of 200 gets them at 50, 100 and 150. They are
        // drawn before the graph, which therefore lies on top.
        for (int i = 1; i < 4; ++i) {
            RECT v = {rc.left + i * w / 4, rc.top, rc.left + i * w / 4 + 1, rc.bottom};
            RECT hz = {rc.left, rc.top + i * h / 4, rc.right, rc.top + i * h / 4 + 1};
            FillSolid(dc, v, COLORREF(Value(VAV_VIS_PANECOLOR)));
            FillSolid(dc, hz, COLORREF(Value(VAV_VIS_PANECOLOR)));
        }
    }
    if (Value(VAV_VIS_SHOWFRAME)) {
        FrameSolid(dc, rc, COLORREF(Value(VAV_VIS_FRAMECOLOR)));
        // Only a drawn frame costs the graph its outer pixel; otherwise it uses the whole
        // rectangle.
        InflateRect(&in, -1, -1);
    }
    SampleBlock blk{m_samples, m_channels, m_rate};
    std::vector<float> x = blk.Channel(-1);
    // 0 is the waveform. 1 and 2 are spectra in the plain palette that differ in one flag, and 3
    // to 5 take palettes 1 to 3.
    const int preset = std::clamp(int(Value(VAV_VIS_PRESET)), 0, 5);
    const COLORREF fore = COLORREF(Value(VAV_VIS_FORECOLOR)), peak = COLORREF(Value(VAV_VIS_PEAKCOLOR));
    // The scale is a percentage that divides: 100 gives a factor of 1, 50 gives 2 and 200 gives
    // 0.5. Its lower limit of 1 also prevents a division by zero. The floor is negated into a
    // positive range, so -60 becomes 60, limited to 10 to 140.
    if (preset == 0)
        DrawScope(dc, in, x, 100.0f / float(std::clamp(Value(VAV_VIS_SCALE), 1L, 1000L)), false, fore);
    else
        DrawSpectrum(dc, in, x, m_rate, preset != 1, -double(std::clamp(Value(VAV_VIS_FLOOR), -140L, -10L)),
                     preset <= 2 ? kPlain : Palette(preset - 2), fore, peak);
}

void VisualizationControl::OnMouse(UINT msg, WPARAM wp, LPARAM lp)
{
    // Stays 0 for a move with no button held. During a move the held buttons in wp decide, left
    // before right before middle.
    short button = 0;
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_LBUTTONDBLCLK || (wp & MK_LBUTTON)) button = 1;
    else if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP || msg == WM_RBUTTONDBLCLK || (wp & MK_RBUTTON)) button = 2;
    else if (msg == WM_MBUTTONDOWN || msg == WM_MBUTTONUP || (wp & MK_MBUTTON)) button = 4;
    short shift = short(((wp & MK_SHIFT) ? 1 : 0) | ((wp & MK_CONTROL) ? 2 : 0));
    VARIANTARG a[4];  // reversed: y, x, shift, button
    // The cast to short keeps the sign: with the mouse captured, a point left of or above the
    // window has negative coordinates, and 0xFFFB must arrive as -5, not 65531.
    a[0].vt = VT_I4; a[0].lVal = short(HIWORD(lp));
    a[1].vt = VT_I4; a[1].lVal = short(LOWORD(lp));
    a[2].vt = VT_I2; a[2].iVal = shift;
    a[3].vt = VT_I2; a[3].iVal = button;
    switch (msg) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
        FireEvent(VAV_EV_MOUSEDOWN, a, 4);
        break;
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
        FireEvent(VAV_EV_MOUSEUP, a, 4);
        FireEvent(VAV_EV_CLICK, nullptr, 0);
        break;
    // Windows sends this message in place of the second button-down, so a double click fires no
    // second MOUSEDOWN; the release after it still fires MOUSEUP and CLICK.
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK:
        FireEvent(VAV_EV_DBLCLICK, nullptr, 0);
        break;
    case WM_MOUSEMOVE:
        FireEvent(VAV_EV_MOUSEMOVE, a, 4);
        break;
    }
}

// ---- visualisation-Ex control: FFT bands with peak hold and decay -----------------------

VisualizationExControl::VisualizationExControl()
    : VavControl(CLSID_VavVisualizationEx, IID_IVavVisualizationEx, nullptr, VAV_EX_LAST)
{
    StoreValue(VAV_EX_BACKCOLOR, 0x000000);
    StoreValue(VAV_EX_LOWCOLOR, 0x00FF00);
    StoreValue(VAV_EX_MIDCOLOR, 0x00FFFF);
    StoreValue(VAV_EX_PEAKCOLOR, 0x0000FF);
    // Peak hold is in milliseconds. Decay is in tenths of the full height per second, so 10 lets a
    // peak fall the whole height in one second.
    StoreValue(VAV_EX_PEAKHOLD, 200);
    StoreValue(VAV_EX_DECAY, 10);
    StoreValue(VAV_EX_BARWIDTH, 2);
    StoreValue(VAV_EX_BARGAP, 1);
    StoreValue(VAV_EX_BANDS, 32);
    StoreValue(VAV_EX_RANGE, 60);
    StoreValue(VAV_EX_SHOWPEAKS, 1);
    BuildTable();
}

bool VisualizationExControl::IsPutSlot(int s) const
{
    // Depends on the slot numbering: from PEAKHOLD on, the even slots are the put slots. A
    // property added there must keep to that pattern.
    return s == VAV_EX_BACKCOLOR || s == VAV_EX_LOWCOLOR || s == VAV_EX_MIDCOLOR || s == VAV_EX_PEAKCOLOR ||
           (s >= VAV_EX_PEAKHOLD && s <= VAV_EX_LAST && s % 2 == 0);
}

HRESULT VisualizationExControl::SetFormat(long rate, long channels)
{
    if (rate <= 0 || rate > 384000 || channels < 1 || channels > 8) return VAV_TRACE_HR(E_INVALIDARG);
    m_rate = int(rate);
    m_channels = int(channels);
    return S_OK;
}

void VisualizationExControl::OnValueChanged(int slot)
{
    // Old levels and peaks belong to other frequency ranges once the band count changes. Until
    // SetData fills them again, Paint shows the background alone.
    if (slot == VAV_EX_BANDS) {
        m_level.clear();
        m_peak.clear();
    }
}

// Does all the analysis, leaving Paint to draw the stored levels. Equal blocks are not skipped as
// in the other controls, because bars and peaks go on falling with time.
HRESULT VisualizationExControl::SetData(SAFEARRAY* psa)
{
    std::vector<short> s;
    HRESULT hr = CopySamples(psa, s);
    if (FAILED(hr)) return hr;
    const ULONGLONG now = GetTickCount64();
    if (s.empty()) {
        if (m_empty)
            return S_OK;  // still nothing to show: no drawing
        m_level.clear();
        m_peak.clear();
        m_empty = true;
        Redraw();
        return S_OK;
    }
    m_empty = false;
    const int bands = std::clamp(int(Value(VAV_EX_BANDS)), 1, 4096);
    // True for the first block, after an empty one and after a change of the band count; all bands
    // then start from 0.
    if (int(m_level.size()) != bands) {
        m_level.assign(size_t(bands), 0.0f);
        m_peak.assign(size_t(bands), Peak{});
    }
    SampleBlock blk{std::move(s), m_channels, m_rate};
    std::vector<float> magnitudes = Spectrum(blk.Channel(-1));
    const int n = int(magnitudes.size()) * 2;
    const bool logScale = Value(VAV_EX_LOGSCALE) != 0;
    const double range = double(std::clamp(Value(VAV_EX_RANGE), 10L, 140L));
    // Seconds since the last block, so the fall does not depend on how often data comes. The first
    // block has no predecessor and lets nothing fall.
    const double dt = m_lastData ? double(now - m_lastData) / 1000.0 : 0.0;
    // With a decay of 10 and blocks 50 ms apart this is 10 / 10 * 0.05 = 0.05 of the full height.
    const float fall = float(std::clamp(Value(VAV_EX_DECAY), 0L, 1000L)) / 10.0f * float(dt);
    for (int b = 0; b < bands; ++b) {
        // Each band's upper edge is the next one's lower edge, so the bands cover the axis up to
        // half the sample rate without gaps.
        double f0 = AxisFrequency(double(b) / bands, m_rate / 2.0, logScale);
        double f1 = AxisFrequency(double(b + 1) / bands, m_rate / 2.0, logScale);
        float lv = Level(BandMagnitude(magnitudes, n, m_rate, f0, f1), true, range);
        float& cur = m_level[size_t(b)];
        // A smoothed bar rises at once but sinks at most four times as fast as a peak: with a fall
        // of 0.05, 0.8 drops to no less than 0.6.
        cur = Value(VAV_EX_SMOOTH) ? std::max(lv, cur - fall * 4) : lv;
        Peak& pk = m_peak[size_t(b)];
        // Reaching the peak again restarts its hold time. Once that has run out, the peak sinks
        // with every block, since the time is not renewed, but not below the bar. A negative hold
        // counts as 0; converted to unsigned it would become an endless one.
        if (cur >= pk.level) {
            pk.level = cur;
            pk.since = now;
        } else if (now - pk.since > ULONGLONG(std::max(0L, Value(VAV_EX_PEAKHOLD)))) {
            pk.level = std::max(cur, pk.level - fall);
        }
    }
    m_lastData = now;
    Redraw();
    return S_OK;
}

void VisualizationExControl::Paint(HDC dc, const RECT& rc)
{
    FillSolid(dc, rc, COLORREF(Value(VAV_EX_BACKCOLOR)));
    if (m_empty || m_level.empty()) return;
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const int bands = int(m_level.size());
    const long bw = std::max(0L, Value(VAV_EX_BARWIDTH)), gap = std::max(0L, Value(VAV_EX_BARGAP));
    const bool mirror = Value(VAV_EX_MIRROR) != 0;
    // A setting of 4 gives a period of 6 rows, 5 lit and 1 blank; 0 or less draws solid bars.
    const int seg = Value(VAV_EX_SEGMENTS) > 0 ? int(std::min(Value(VAV_EX_SEGMENTS), 64L)) + 2 : 0;
    const COLORREF low = COLORREF(Value(VAV_EX_LOWCOLOR)), mid = COLORREF(Value(VAV_EX_MIDCOLOR)),
                   top = COLORREF(Value(VAV_EX_PEAKCOLOR));
    for (int b = 0; b < bands; ++b) {
        // Edges come from the band number, not from an added-up width, so rounding does not
        // accumulate: 32 bands on 100 pixels start at 0, 3, 6, 9, 12.
        int x0 = rc.left + int(LONGLONG(b) * w / bands), x1 = rc.left + int(LONGLONG(b + 1) * w / bands);
        // With more bands than pixels, some get no column and are left out.
        if (x1 <= x0) continue;
        // Width and gap are a ratio, not pixels: 2 and 1 light 6 pixels of a 9-pixel column. At
        // least one pixel remains.
        if (bw + gap > 0 && x1 - x0 > 1) x1 = x0 + std::max(1, int((x1 - x0) * bw / (bw + gap)));
        const int bar = int(std::lround(m_level[size_t(b)] * h));
        for (int y = 0; y < bar; ++y) {
            if (seg && y % seg == seg - 1) continue;  // gap between segments
            float t = float(y) / float(h);
            // Colour follows the row's place in the control, not in the bar: at a height of 100,
            // rows 0 to 59 are low, 60 to 84 mid and the rest top.
            COLORREF c = t < 0.6f ? low : t < 0.85f ? mid : top;
            // Mirrored bars grow from the middle to both sides in turn: rows 0, 1, 2, 3 land at
            // h/2, h/2 - 1, h/2 + 1, h/2 - 2.
            int yy = mirror ? rc.top + h / 2 - (y + 1) / 2 * ((y & 1) ? 1 : -1) : rc.bottom - 1 - y;
            RECT r = {x0, yy, x1, yy + 1};
            FillSolid(dc, r, c);
        }
        if (Value(VAV_EX_SHOWPEAKS)) {
            int pk = int(std::lround(m_peak[size_t(b)].level * h));
            if (pk > 0 && !mirror) {
                // The row a bar of the same height would end in, so a resting peak covers the
                // bar's top row.
                RECT r = {x0, rc.bottom - pk, x1, rc.bottom - pk + 1};
                FillSolid(dc, r, top);
            }
        }
    }
}

}  // namespace vav
