// Pictures of the visualisation controls drawn through IViewObject::Draw into a memory
// DC: a 1 kHz sine peaks in the column of 1 kHz in every spectrum picture, oscilloscope
// pictures draw a trace across the width, no data leaves only the background.
#include "vav_fixture.h"

#include <algorithm>
#include <cmath>

#include "VavFrequency.h"

using namespace vavtest;

namespace {

// The picture is 205 by 154 pixels. The display's pane loses one column to its frame on each side,
// which is why its cases work with kW - 2 = 203 columns.
constexpr int kW = 205, kH = 154;
// The three colours must differ from one another, since the tests tell bars, trace and background
// apart by exact pixel value.
constexpr COLORREF kBack = RGB(0xCD, 0xCD, 0xCD), kFrame = RGB(0x40, 0x60, 0x90), kWhite = RGB(255, 255, 255);

struct Picture {
    std::vector<DWORD> px;  // 0x00RRGGBB, top-down
    // Row-major index without a bounds check: x = 3, y = 2 reads px[413]. Callers keep x below kW
    // and y below kH.
    DWORD At(int x, int y) const { return px[size_t(y) * kW + size_t(x)]; }
};

// A COLORREF holds red in its low byte, a 32-bit DIB pixel holds blue there, so the two cannot be
// compared directly. kFrame is 0x00906040 as a COLORREF and becomes 0x00406090 here.
DWORD Pixel(COLORREF c) { return (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c); }

// Draws the control once into a fresh bitmap and returns a copy of the pixels. The caller keeps
// its reference to ctl; the view interface queried here is released again.
Picture Render(IUnknown* ctl)
{
    Picture pic;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = kW;
    // A negative height makes the DIB top-down, so row 0 is the top of the picture and At needs no
    // flipping.
    bi.bmiHeader.biHeight = -kH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    IViewObject* vo = nullptr;
    EXPECT_EQ(S_OK, ctl->QueryInterface(IID_IViewObject, (void**)&vo));
    RECTL rc = {0, 0, kW, kH};
    if (vo) {
        EXPECT_EQ(S_OK, vo->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &rc, nullptr, nullptr, 0));
        vo->Release();
    }
    // GDI may batch drawing calls. They must be finished before the bitmap's memory is read
    // directly, or the copy could miss part of the picture.
    GdiFlush();
    const DWORD* p = static_cast<const DWORD*>(bits);
    pic.px.assign(p, p + kW * kH);
    // The top byte of a 32-bit pixel carries no colour and may hold anything after GDI drawing. It
    // is cleared so that pixels compare equal to what Pixel returns.
    for (DWORD& v : pic.px) v &= 0xFFFFFF;
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    // The memory behind bits goes with the bitmap, which is why the pixels were copied before.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return pic;
}

// Per column: pixels that are not the background.
std::vector<int> ColumnHeights(const Picture& pic, DWORD back)
{
    std::vector<int> h(kW);
    // Whatever differs from the background counts, a frame line as much as a bar, so callers with
    // a framed picture correct the result themselves.
    for (int x = 0; x < kW; ++x)
        for (int y = 0; y < kH; ++y) h[size_t(x)] += pic.At(x, y) != back;
    return h;
}

int TallestColumn(const std::vector<int>& h)
{
    // max_element returns the first of equal values, so a bar several pixels wide is reported by
    // its leftmost column. A picture with nothing drawn gives column 0, which is why the tests
    // also check the height.
    return int(std::max_element(h.begin(), h.end()) - h.begin());
}

// The colours the visualisation window gives its controls at creation.
IUnknown* Create(const CLSID& clsid, const IID& iid)
{
    // The caller owns the returned reference. On failure the expectation is already recorded and
    // null comes back, so callers assert on the pointer before using it.
    IUnknown* p = nullptr;
    EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, (void**)&p));
    if (!p) return nullptr;
    if (clsid == CLSID_VavDisplay) {
        for (int s : {VAV_DISP_BACKCOLOR, VAV_DISP_PANECOLOR}) VavCallSlot(p, s, long(kBack));
        VavCallSlot(p, VAV_DISP_FORECOLOR, long(kWhite));
        VavCallSlot(p, VAV_DISP_FRAMECOLOR, long(kFrame));
        VavCallSlot(p, VAV_DISP_CHANNELS, 2L);
        VavCallSlot(p, VAV_DISP_SAMPLERATE, 44100L);
    } else if (clsid == CLSID_VavVisualization) {
        // Grid and frame would count as non-background pixels in ColumnHeights; with both off, the
        // plot also takes the full width.
        VavCallSlot(p, VAV_VIS_SHOWGRID, 0L);
        VavCallSlot(p, VAV_VIS_SHOWFRAME, 0L);
        for (int s : {VAV_VIS_BACKCOLOR, VAV_VIS_PANECOLOR}) VavCallSlot(p, s, long(kBack));
        VavCallSlot(p, VAV_VIS_FORECOLOR, long(kWhite));
        for (int s : {VAV_VIS_FRAMECOLOR, VAV_VIS_PEAKCOLOR}) VavCallSlot(p, s, long(kFrame));
        // A rate of 44100 puts the top of the frequency axis at 22050 Hz, the value LinearColumn
        // divides by.
        VavCallSlot(p, VAV_VIS_SETFORMAT, 44100L, 2L);
    } else {
        VavCallSlot(p, VAV_EX_BACKCOLOR, long(kBack));
        VavCallSlot(p, VAV_EX_SETFORMAT, 44100L, 2L);
    }
    return p;
}

// An empty vector is sent as a null array, the tests' way of saying "no data". The array is
// destroyed as soon as the call returns, so a later Render shows what the control kept for itself.
HRESULT SendData(IUnknown* p, int slot, const std::vector<short>& s)
{
    SAFEARRAY* psa = s.empty() ? nullptr : ToArray(s);
    HRESULT hr = VavCallSlot(p, slot, psa);
    if (psa) SafeArrayDestroy(psa);
    return hr;
}

// The column of a frequency on an axis from 0 to 22050 Hz. For 1000 Hz, left 1 and width 203 give
// 1 + int(9.2) = 10, while left 0 and width 205 give int(9.3) = 9.
int LinearColumn(double hz, int left, int width) { return left + int(hz / 22050.0 * width); }

// The rows of the equaliser presets (slot, value), in the order they are set.
struct ExRow { int preset; std::vector<std::pair<int, long>> v; };
std::vector<ExRow> ExRows()
{
    // The parameters follow the order in which the slots are set, not their numeric order. Two
    // swapped arguments still compile and set the wrong slots.
    auto row = [](int s48, int s46, int s56, int s58, int s38, int s44, int s34, int s36, int s30, int s32, int s42,
                  int s40, long s18, long s20, long s22, int s60) {
        return std::vector<std::pair<int, long>>{{48, s48}, {46, s46}, {56, s56}, {58, s58}, {38, s38}, {44, s44},
                                                 {34, s34}, {36, s36}, {30, s30}, {32, s32}, {42, s42}, {40, s40},
                                                 {18, s18}, {20, s20}, {22, s22}, {60, s60}};
    };
    // Some rows differ in very little: 16 and 17 in slot 60 alone, 17 and 18 in slots 48 and 46
    // alone.
    return {
        {11, row(0, 0, 0, 0, 54, 1, 2, 1, 200, 10, 80, 60, 0x00FF00, 0x00FFFF, 0x0000FF, 0)},
        {12, row(1, 1, 0, 0, 51, 1, 2, 1, 200, 10, 70, 10, 0x00FF00, 0x00FFFF, 0x0000FF, 1)},
        {13, row(1, 1, 3, 1, 350, 0, 1, 0, 200, 10, 60, 0, 0x00FF00, 0x00FFFF, 0x0000FF, 1)},
        {14, row(0, 0, 3, 1, 147, 1, 2, 1, 2000, 10, 70, 20, 0x00FF00, 0x00FFFF, 0x0000FF, 1)},
        {15, row(0, 0, 3, 1, 42, 1, 2, 1, 2000, 10, 70, 20, 0x00FF00, 0x00FFFF, 0x0000FF, 3)},
        {16, row(0, 0, 3, 0, 300, 1, 2, 1, 200, 100, 70, 20, 0x00FF00, 0x00FFFF, 0x0000FF, 4)},
        {17, row(0, 0, 3, 0, 300, 1, 2, 1, 200, 100, 70, 20, 0x00FF00, 0x00FFFF, 0x0000FF, 6)},
        {18, row(1, 1, 3, 0, 300, 1, 2, 1, 200, 100, 70, 20, 0x00FF00, 0x00FFFF, 0x0000FF, 6)},
        {19, row(1, 1, 3, 0, 350, 0, 1, 0, 200, 10, 60, 20, 0x0080FF, 0x00FFFF, 0xFFFFFF, 1)},
    };
}

}  // namespace

using VavPicture = ComTest;

TEST_F(VavPicture, SpectrumPresetsPeakAtTheSineFrequency)
{
    const auto sine = Sine(1000, 44100, 4096, 2);
    // left and width describe the part of the picture the frequency axis covers, as LinearColumn
    // takes them.
    struct Case { const CLSID* clsid; const IID* iid; int presetSlot, dataSlot, value, left, width; } cases[] = {
        // display: framed panes, inner width 203
        {&CLSID_VavDisplay, &IID_IVavDisplay, VAV_DISP_PRESET, VAV_DISP_SETDATA, 2, 1, kW - 2},
        {&CLSID_VavDisplay, &IID_IVavDisplay, VAV_DISP_PRESET, VAV_DISP_SETDATA, 3, 1, kW - 2},
        {&CLSID_VavDisplay, &IID_IVavDisplay, VAV_DISP_PRESET, VAV_DISP_SETDATA, 4, 1, kW - 2},
        {&CLSID_VavVisualization, &IID_IVavVisualization, VAV_VIS_PRESET, VAV_VIS_SETDATA, 1, 0, kW},
        {&CLSID_VavVisualization, &IID_IVavVisualization, VAV_VIS_PRESET, VAV_VIS_SETDATA, 2, 0, kW},
        {&CLSID_VavVisualization, &IID_IVavVisualization, VAV_VIS_PRESET, VAV_VIS_SETDATA, 3, 0, kW},
        {&CLSID_VavVisualization, &IID_IVavVisualization, VAV_VIS_PRESET, VAV_VIS_SETDATA, 4, 0, kW},
        {&CLSID_VavVisualization, &IID_IVavVisualization, VAV_VIS_PRESET, VAV_VIS_SETDATA, 5, 0, kW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "preset slot " << c.presetSlot << " value " << c.value);
        IUnknown* p = Create(*c.clsid, *c.iid);
        ASSERT_TRUE(p);
        ASSERT_EQ(S_OK, VavCallSlot(p, c.presetSlot, long(c.value)));
        ASSERT_EQ(S_OK, SendData(p, c.dataSlot, sine));
        Picture pic = Render(p);
        std::vector<int> h = ColumnHeights(pic, Pixel(kBack));
        if (*c.clsid == CLSID_VavDisplay) {  // the frame is not a bar
            // Taking the same 4 pixels off each column leaves the tallest one where it is; it
            // matters for the height check below. The outermost columns are frame from top to
            // bottom and would win, so they are set to 0.
            for (int& v : h) v -= 4;
            h.front() = h.back() = 0;
        }
        // The 1 kHz peak must hit its column exactly: 10 for the display, 9 for the visualisation.
        // The height check then wants more than 51 of the 154 rows.
        EXPECT_EQ(LinearColumn(1000, c.left, c.width), TallestColumn(h));
        EXPECT_GT(h[size_t(TallestColumn(h))], kH / 3);
        // 5 kHz lands further right.
        ASSERT_EQ(S_OK, SendData(p, c.dataSlot, Sine(5000, 44100, 4096, 2)));
        // The same control gets the second tone, so the new data has to replace the old picture.
        // Expected are column 47 on the display and 46 on the visualisation. Only the position is
        // tested, so the 4 frame pixels need not come off.
        std::vector<int> h5 = ColumnHeights(Render(p), Pixel(kBack));
        if (*c.clsid == CLSID_VavDisplay) h5.front() = h5.back() = 0;
        EXPECT_NEAR(LinearColumn(5000, c.left, c.width), TallestColumn(h5), 1);  // a bin at a column edge
        p->Release();
    }
}

TEST_F(VavPicture, EqualiserPresetsPeakAtTheSineFrequency)
{
    const auto sine = Sine(1000, 44100, 4096, 2);
    for (const ExRow& row : ExRows()) {
        SCOPED_TRACE(testing::Message() << "equaliser preset " << row.preset);
        IUnknown* p = Create(CLSID_VavVisualizationEx, IID_IVavVisualizationEx);
        ASSERT_TRUE(p);
        long bands = 0, logScale = 0;
        // Each value is read back right after it is set, so a slot that clamps or ignores a
        // preset's value is named in the failure.
        for (auto [slot, v] : row.v) {
            ASSERT_EQ(S_OK, VavCallSlot(p, slot, v)) << "slot " << slot;
            EXPECT_EQ(v, GetSlot(p, slot));
            // Each row has to set the band count, because it is the divisor for the columns below.
            if (slot == VAV_EX_BANDS) bands = v;
            if (slot == VAV_EX_LOGSCALE) logScale = v;
        }
        ASSERT_EQ(S_OK, SendData(p, VAV_EX_SETDATA, sine));
        std::vector<int> h = ColumnHeights(Render(p), Pixel(kBack));
        // The band that holds 1 kHz on the control's axis.
        double t = logScale ? std::log(1000.0 / 20.0) / std::log(22050.0 / 20.0) : 1000.0 / 22050.0;
        // On the linear axis t is about 0.045, on the logarithmic axis from 20 Hz about 0.558.
        // With 54 bands that is band 2 or band 30.
        int band = int(t * bands);
        // The columns the band covers: band 2 of 54 starts at int(410 / 54) = 7 and ends at
        // int(615 / 54) = 11. The checks also allow one column to the left for rounding.
        int x0 = int(long(band) * kW / bands), x1 = int(long(band + 1) * kW / bands);
        int col = TallestColumn(h);
        EXPECT_GE(col, x0 - 1);
        // With more bands than columns, both edges can fall on one column: band 195 of 350 gives
        // 114 for x0 and x1. The max then still accepts column 115.
        EXPECT_LE(col, std::max(x1, x0 + 1));
        EXPECT_GT(h[size_t(col)], kH / 4);
        p->Release();
    }
}

TEST_F(VavPicture, OscilloscopeTraceAcrossTheWidthAndNoDataLeavesTheBackground)
{
    const auto sine = Sine(1000, 44100, 4096, 2);
    // left and right bound the columns that must show the trace. A left of -1 marks a case without
    // a trace, checked just for the empty picture.
    struct Case { const CLSID* clsid; const IID* iid; int presetSlot, dataSlot, value, left, right; } cases[] = {
        {&CLSID_VavDisplay, &IID_IVavDisplay, VAV_DISP_PRESET, VAV_DISP_SETDATA, 0, 1, kW - 1},
        {&CLSID_VavDisplay, &IID_IVavDisplay, VAV_DISP_PRESET, VAV_DISP_SETDATA, 1, 1, kW - 1},
        {&CLSID_VavVisualization, &IID_IVavVisualization, VAV_VIS_PRESET, VAV_VIS_SETDATA, 0, 0, kW},
        {&CLSID_VavVisualization, &IID_IVavVisualization, VAV_VIS_PRESET, VAV_VIS_SETDATA, 3, -1, -1},
        {&CLSID_VavVisualizationEx, &IID_IVavVisualizationEx, -1, VAV_EX_SETDATA, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "data slot " << c.dataSlot << " value " << c.value);
        IUnknown* p = Create(*c.clsid, *c.iid);
        ASSERT_TRUE(p);
        // The equaliser's case carries -1 as its preset slot and is drawn with the settings from
        // Create.
        if (c.presetSlot > 0) {
            ASSERT_EQ(S_OK, VavCallSlot(p, c.presetSlot, long(c.value)));
        }
        ASSERT_EQ(S_OK, SendData(p, c.dataSlot, sine));
        Picture pic = Render(p);
        // The test for x >= 0 makes the loop run zero times when left is -1.
        for (int x = c.left; x >= 0 && x < c.right; ++x) {
            int white = 0;
            for (int y = 0; y < kH; ++y) white += pic.At(x, y) == Pixel(kWhite);
            EXPECT_GT(white, 0) << "column " << x;
        }
        // Sent after a picture with data, so this also shows that the old trace is cleared.
        ASSERT_EQ(S_OK, SendData(p, c.dataSlot, {}));  // null array
        pic = Render(p);
        // All 205 * 154 = 31570 pixels must be background, so without data the display may not
        // draw its frame either.
        EXPECT_EQ(size_t(kW * kH), size_t(std::count(pic.px.begin(), pic.px.end(), Pixel(kBack))));
        p->Release();
    }
}

// The oscilloscope's full scale and the spectrum's floor (the recorder page's spin buttons
// lower them by their delta): a lower value draws the picture taller.
TEST_F(VavPicture, LowerScaleAndFloorDrawTaller)
{
    IUnknown* p = Create(CLSID_VavVisualization, IID_IVavVisualization);
    ASSERT_TRUE(p);
    // Create sets neither of these slots, so the two checks pin the control's own defaults.
    EXPECT_EQ(100, GetSlot(p, VAV_VIS_SCALE));
    EXPECT_EQ(-60, GetSlot(p, VAV_VIS_FLOOR));
    // Sent once for both cases: the control keeps the samples while preset, scale and floor
    // change. The quiet tone leaves room above it for the picture to grow.
    ASSERT_EQ(S_OK, SendData(p, VAV_VIS_SETDATA, Sine(1000, 44100, 4096, 2, 0.1)));
    auto tallest = [&] {
        // The vector needs a name here, because max_element returns an iterator into it that is
        // dereferenced on the next line.
        const std::vector<int> h = ColumnHeights(Render(p), Pixel(kBack));
        return *std::max_element(h.begin(), h.end());
    };
    struct Case { int preset, slot; long lower; };
    for (const Case& c : {Case{0, VAV_VIS_SCALE, 25}, Case{2, VAV_VIS_FLOOR, -100}}) {
        SCOPED_TRACE(testing::Message() << "preset " << c.preset);
        ASSERT_EQ(S_OK, VavCallSlot(p, VAV_VIS_PRESET, long(c.preset)));
        const long normal = GetSlot(p, c.slot);
        const int before = tallest();
        EXPECT_GT(before, 0);
        ASSERT_EQ(S_OK, VavCallSlot(p, c.slot, c.lower));
        // The picture must grow by more than 15 rows, so a rounding difference does not pass.
        // Setting the old value back must then give exactly the old height.
        EXPECT_GT(tallest(), before + kH / 10);
        ASSERT_EQ(S_OK, VavCallSlot(p, c.slot, normal));
        EXPECT_EQ(before, tallest());
    }
    p->Release();
}

TEST_F(VavPicture, SetDataRefusesArraysOfOtherTypes)
{
    IUnknown* p = Create(CLSID_VavVisualization, IID_IVavVisualization);
    ASSERT_TRUE(p);
    // A valid array that is not empty, so its element type is what the control has to refuse. A
    // sample rate of 0 is refused in the same way below.
    SAFEARRAY* psa = SafeArrayCreateVector(VT_I4, 0, 100);
    EXPECT_EQ(E_INVALIDARG, VavCallSlot(p, VAV_VIS_SETDATA, psa));
    SafeArrayDestroy(psa);
    EXPECT_EQ(E_INVALIDARG, VavCallSlot(p, VAV_VIS_SETFORMAT, 0L, 2L));
    p->Release();
}

// Equaliser peak marks: held for the hold time after the signal stops, then falling.
TEST_F(VavPicture, EqualiserPeakMarksHoldThenFall)
{
    // Red appears nowhere else in this picture's settings, so topRow can find the mark by colour.
    const COLORREF kPeak = RGB(255, 0, 0);
    // Scans downwards and returns the first row in the peak colour, or -1 without one. A smaller
    // row is higher up, so a falling mark gives a growing number.
    auto topRow = [&](const Picture& pic, int col) {
        for (int y = 0; y < kH; ++y)
            if (pic.At(col, y) == Pixel(kPeak)) return y;
        return -1;
    };
    // 8192 zeros are 4096 stereo frames, as long as the sine block.
    const auto sine = Sine(1000, 44100, 4096, 2), silence = std::vector<short>(8192, 0);
    // With a 2000 ms hold and no pause, the mark may not move by a single row. With no hold and a
    // 300 ms pause, it must have fallen.
    struct Case { long hold; DWORD pauseMs; bool held; } cases[] = {{2000, 0, true}, {0, 300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hold " << c.hold);
        IUnknown* p = Create(CLSID_VavVisualizationEx, IID_IVavVisualizationEx);
        ASSERT_TRUE(p);
        const std::pair<int, long> set[] = {{VAV_EX_BANDS, 16}, {VAV_EX_LOGSCALE, 0}, {VAV_EX_SHOWPEAKS, 1},
                                            {VAV_EX_PEAKCOLOR, long(kPeak)}, {VAV_EX_PEAKHOLD, c.hold},
                                            {VAV_EX_DECAY, 10}, {VAV_EX_RANGE, 60}};
        for (auto [s, v] : set) ASSERT_EQ(S_OK, VavCallSlot(p, s, v));
        ASSERT_EQ(S_OK, SendData(p, VAV_EX_SETDATA, sine));
        // int(0.73) is 0, so the band is 0 and col is 0. The cast comes before the multiplication,
        // which gives the band's left edge and not the column of 1 kHz itself.
        const int col = int(1000.0 / 22050.0 * 16) * kW / 16;  // left column of the band of 1 kHz
        const int loud = topRow(Render(p), col);
        ASSERT_GE(loud, 0);
        ASSERT_LT(loud, kH / 4);  // near full height
        // The pause comes before the silent block, so the fall is measured by elapsed time and not
        // by the number of blocks.
        Sleep(c.pauseMs);
        ASSERT_EQ(S_OK, SendData(p, VAV_EX_SETDATA, silence));
        Picture quiet = Render(p);
        const int mark = topRow(quiet, col);
        ASSERT_GE(mark, 0) << "the peak mark stays visible";
        EXPECT_EQ(Pixel(kBack), quiet.At(col, kH - 1)) << "the bar is gone";
        if (c.held) {
            EXPECT_EQ(loud, mark);
        } else {  // 10 % of the height per 100 ms
            // 300 ms at that speed is about 46 of 154 rows. The limits accept 16 to 114, since
            // Sleep may last longer than asked.
            EXPECT_GT(mark - loud, kH / 10);
            EXPECT_LT(mark - loud, kH * 3 / 4);
        }
        p->Release();
    }
}

// Counts the view changes a control announces (each one is a picture drawn on screen).
class ChangeCounter : public IAdviseSink {
public:
    // Set back to 0 by the test before each step, so it holds one step's changes.
    int changes = 0;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        // The pointer goes out without counting a reference, because the sink's lifetime is its
        // scope in the test.
        if (riid == IID_IUnknown || riid == IID_IAdviseSink) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts, as the sink lives on the stack and must never delete itself when the control
    // releases it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(void) OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    STDMETHODIMP_(void) OnViewChange(DWORD, LONG) override { ++changes; }
    STDMETHODIMP_(void) OnRename(IMoniker*) override {}
    STDMETHODIMP_(void) OnSave() override {}
    STDMETHODIMP_(void) OnClose() override {}
};

// The window feeds its control on every tick, with or without a station: the same samples
// again (no station, or a station that is silent) draw nothing; new ones draw once.
TEST_F(VavPicture, OnlyNewSamplesDrawAgain)
{
    const auto sine = Sine(1000, 44100, 4096, 2), other = Sine(2000, 44100, 4096, 2);
    const auto silence = std::vector<short>(8192, 0);
    struct Case { const CLSID* clsid; const IID* iid; int dataSlot; } cases[] = {
        {&CLSID_VavDisplay, &IID_IVavDisplay, VAV_DISP_SETDATA},
        {&CLSID_VavVisualization, &IID_IVavVisualization, VAV_VIS_SETDATA},
        {&CLSID_VavVisualizationEx, &IID_IVavVisualizationEx, VAV_EX_SETDATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "data slot " << c.dataSlot);
        IUnknown* p = Create(*c.clsid, *c.iid);
        ASSERT_TRUE(p);
        IViewObject* vo = nullptr;
        ASSERT_EQ(S_OK, p->QueryInterface(IID_IViewObject, (void**)&vo));
        ChangeCounter sink;
        // Flags of 0 ask for no immediate first notification, so later counts come from the data
        // sent.
        ASSERT_EQ(S_OK, vo->SetAdvise(DVASPECT_CONTENT, 0, &sink));
        const bool ex = c.clsid == &CLSID_VavVisualizationEx;
        // The steps share one control and depend on their order, since each is judged against the
        // samples before it. In the last step the first null array clears the picture and the
        // other four change nothing.
        struct Step { const std::vector<short>* data; int repeat; int changes; } steps[] = {
            {nullptr, 5, 0},        // nothing to show from the start: nothing drawn
            {&sine, 1, 1},
            {&other, 1, 1},
            {&silence, 5, ex ? 5 : 1},  // the equaliser's bars fall while silence comes in
            {nullptr, 5, 1},
        };
        for (const Step& s : steps) {
            sink.changes = 0;
            for (int i = 0; i < s.repeat; ++i)
                ASSERT_EQ(S_OK, SendData(p, c.dataSlot, s.data ? *s.data : std::vector<short>{}));
            EXPECT_EQ(s.changes, sink.changes) << (s.data ? s.data->size() : 0) << " values " << s.repeat << " times";
        }
        // The sink is taken off while it still exists; otherwise the control would be left with a
        // pointer to a dead stack object.
        vo->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
        vo->Release();
        p->Release();
    }
}
