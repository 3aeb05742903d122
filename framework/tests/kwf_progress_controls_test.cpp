// The text progress bar, the disc capacity meter, the dialog header and the strip chart on a
// real top-level window under the test display, checked by the pixels on the screen.
#include <gtest/gtest.h>

#include <afxwin.h>

#include "KWFChartWnd.h"
#include "KWFDialogHeader.h"
#include "KWFTextProgressCtrl.h"
#include "KWFResource.h"
#include "KwfMediaLevelCtrl.h"
#include "uidriver.h"

namespace {

const COLORREF kParentColor = RGB(128, 128, 128);

// A plain top-level window to hold the controls, topmost so nothing covers it.
struct Host {
    CWnd wnd;
    CBrush brush{kParentColor};
    Host(int cx = 520, int cy = 320) {
        LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)brush.m_hObject);
        wnd.CreateEx(WS_EX_TOPMOST, cls, "Fortschritt", WS_POPUP | WS_VISIBLE, 40, 40, cx, cy, nullptr, nullptr);
        wnd.UpdateWindow();
        uid::PumpFor(50);
    }
    ~Host() { wnd.DestroyWindow(); }
};

uid::Rgb Rgb(COLORREF c) { return uid::FromColorRef(c); }

// Pumps until the window's client area satisfies the check (bounded); the last capture.
uid::Image WaitFor(HWND wnd, const std::function<bool(const uid::Image&)>& check, DWORD ms = uid::kHangGuardMs)
{
    uid::Image shot;
    uid::WaitUntil([&] {
        uid::Pump();
        shot = uid::CaptureWindow(wnd);
        return !shot.Empty() && check(shot);
    }, ms);
    return shot;
}

// Counts the paints a control receives.
class CCountingProgress : public CKWFTextProgressCtrl {
public:
    int paints = 0;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_PAINT)
            paints++;
        return CKWFTextProgressCtrl::WindowProc(msg, wParam, lParam);
    }
};

struct TextProgress : ::testing::Test {
    Host host;
    CCountingProgress bar;
    COLORREF barColor = ::GetSysColor(COLOR_HIGHLIGHT), bkColor = ::GetSysColor(COLOR_WINDOW);
    void Make(DWORD style = 0, int cx = 200, int cy = 24) {
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 10 + cx, 10 + cy), &host.wnd, 100));
        bar.SetFont(CFont::FromHandle((HFONT)::GetStockObject(DEFAULT_GUI_FONT)));
        bar.SetRange32(0, 100);
    }
};

}  // namespace

TEST_F(TextProgress, BarTextAndFrameFlipExactlyAtTheBarEnd)
{
    Make();
    bar.SetPos(50);  // the bar ends at x = 100, inside the centred "50%"
    uid::Image shot = WaitFor(bar.m_hWnd, [&](const uid::Image& s) { return uid::Near(s.At(5, 12), Rgb(barColor), 2); });
    shot.SavePng(uid::ArtifactPath("progress_text_50.png"));
    EXPECT_TRUE(uid::Near(shot.At(99, 2), Rgb(barColor), 2));
    EXPECT_TRUE(uid::Near(shot.At(100, 2), Rgb(bkColor), 2));
    // Sunken frame: shadow at top-left, highlight at bottom-right.
    EXPECT_TRUE(uid::Near(shot.At(0, 0), Rgb(::GetSysColor(COLOR_BTNSHADOW)), 2));
    EXPECT_TRUE(uid::Near(shot.At(199, 23), Rgb(::GetSysColor(COLOR_BTNHIGHLIGHT)), 2));
    // The text: over the bar in the background colour, beside it in the bar colour.
    RECT overBar{70, 2, 100, 22}, beside{100, 2, 130, 22};
    EXPECT_GT(shot.Count(Rgb(bkColor), 2, &overBar), 5);
    EXPECT_GT(shot.Count(Rgb(barColor), 2, &beside), 5);
    // Beyond the upper bound the bar fills the whole control and says more than 100 %.
    bar.SetPos(130);
    shot = WaitFor(bar.m_hWnd, [&](const uid::Image& s) { return uid::Near(s.At(195, 12), Rgb(barColor), 2); });
    RECT all{1, 1, 199, 23};
    EXPECT_EQ(shot.Count(Rgb(bkColor), 2, &all) > 0, true) << "text in the background colour over the bar";
    EXPECT_EQ(shot.Count(Rgb(barColor), 2, &all) + shot.Count(Rgb(bkColor), 2, &all) > 0, true);
    char text[32] = {};
    bar.GetWindowText(text, sizeof text);  // no own text: the percentage is drawn
    EXPECT_STREQ(text, "");
}

TEST_F(TextProgress, VerticalBarFillsFromTheBottomWithoutText)
{
    Make(PBS_VERTICAL, 24, 100);
    bar.SetPos(50);
    uid::Image shot = WaitFor(bar.m_hWnd, [&](const uid::Image& s) { return uid::Near(s.At(12, 95), Rgb(barColor), 2); });
    shot.SavePng(uid::ArtifactPath("progress_vertical.png"));
    RECT top{1, 1, 23, 50}, bottom{1, 50, 23, 99};
    EXPECT_EQ(shot.Count(Rgb(bkColor), 2, &top), 22 * 49);
    EXPECT_EQ(shot.Count(Rgb(barColor), 2, &bottom), 22 * 49);
}

TEST_F(TextProgress, PositionsWithinOnePixelPaintOnce)
{
    Make();
    bar.SetRange32(0, 10000);
    uid::PumpFor(50);
    bar.paints = 0;
    for (int i = 0; i <= 10000; i++)
        bar.SetPos(i);
    uid::PumpFor(50);
    EXPECT_LE(bar.paints, 201);
    EXPECT_GE(bar.paints, 150);  // the bar did move
}

TEST_F(TextProgress, EmptyRangeKeepsTheLastPictureWithoutPaintStorm)
{
    Make();
    bar.SetPos(25);
    uid::Image before = WaitFor(bar.m_hWnd, [&](const uid::Image& s) { return uid::Near(s.At(45, 2), Rgb(barColor), 2); });
    bar.SetRange32(7, 7);
    bar.paints = 0;
    bar.Invalidate();
    uid::PumpFor(300);
    EXPECT_LE(bar.paints, 2);  // validated: WM_PAINT does not come back again and again
    CRect update;
    EXPECT_FALSE(::GetUpdateRect(bar.m_hWnd, &update, FALSE));
    uid::Image after = uid::CaptureWindow(bar.m_hWnd);
    EXPECT_EQ(after.pixels, before.pixels);
}

TEST_F(TextProgress, GetTextAlwaysTerminates)
{
    Make();
    bar.SetWindowText("Brennen");
    struct Case { WPARAM size; LRESULT copied; const char* text; };
    const Case cases[] = {{4, 3, "Bre"}, {1, 0, ""}, {8, 7, "Brennen"}, {64, 7, "Brennen"}};
    for (const Case& c : cases) {
        char buffer[80];
        memset(buffer, 'x', sizeof buffer);
        LRESULT n = bar.SendMessage(WM_GETTEXT, c.size, (LPARAM)buffer);
        EXPECT_EQ(n, c.copied) << c.size;
        EXPECT_STREQ(buffer, c.text) << c.size;
        EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer of " << c.size;
    }
}

// ---- disc capacity meter ---------------------------------------------------------------

namespace {

struct LevelCase {
    int kind, used;
    const char* name;
    // Expected colour by x (between the ticks, top row of the bar) and the flag.
    std::vector<std::pair<int, COLORREF>> colors;
    int over;
};

}  // namespace

TEST(MediaLevel, ZonesFillAndOverCapacityByMediumAndSize)
{
    const COLORREF g = 0x00FF00, y = 0x00FFFF, r = 0x0000FF, gb = 0xDCFFDC, yb = 0xDCFFFF, rb = 0xDCDCFF;
    // 450 px: CD 0.5 px/MB (marks at 325 and 430), DVD 0.1 px/MB (marks at 437).
    const LevelCase cases[] = {
        {0, 0, "cd_empty", {{5, gb}, {325, yb}, {425, yb}, {435, rb}, {445, rb}}, 0},
        {0, 700, "cd_700", {{5, g}, {315, g}, {335, y}, {345, y}, {355, yb}, {435, rb}}, 0},
        {0, 880, "cd_880", {{5, g}, {335, y}, {425, y}, {435, r}, {438, r}, {445, rb}}, 1},
        {1, 4400, "dvd_4400", {{5, g}, {435, g}, {438, r}, {439, r}, {445, rb}}, 1},
        {0, 2000, "cd_beyond", {{5, g}, {335, y}, {445, r}, {446, r}}, 1},
    };
    for (const LevelCase& c : cases) {
        Host host;
        CKwfMediaLevelCtrl level;
        ASSERT_TRUE(level.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 460, 50), &host.wnd, 101));
        level.SetFont(CFont::FromHandle((HFONT)::GetStockObject(DEFAULT_GUI_FONT)));
        level.SetMediumKind(c.kind, FALSE);
        level.SetUsedSize(c.used, TRUE);
        uid::Image shot = WaitFor(level.m_hWnd, [&](const uid::Image& s) {
            return uid::Near(s.At(5, 1), Rgb(c.used ? g : gb), 2);
        });
        shot.SavePng(uid::ArtifactPath(std::string("level_") + c.name + ".png"));
        for (auto& [x, color] : c.colors)
            EXPECT_TRUE(uid::Near(shot.At(x, 1), Rgb(color), 2)) << c.name << " x=" << x;
        EXPECT_EQ(level.m_bOverCapacity, c.over) << c.name;
    }
}

TEST(MediaLevel, LabelsOnlyWhenTheControlHasRoomForThem)
{
    CString mb, gb;
    mb.Format(CString(MAKEINTRESOURCE(IDS_KWF_LEVEL_MB)), 100);
    gb.Format(CString(MAKEINTRESOURCE(IDS_KWF_LEVEL_GB)), 4000 * 0.001);
    EXPECT_STREQ(mb, "100 MB");
    EXPECT_STREQ(gb, "4.0 GB");

    CFont* font = CFont::FromHandle((HFONT)::GetStockObject(DEFAULT_GUI_FONT));
    // The meter draws in its own font: what a plain window's DC starts with.
    int textHeight = 0;
    {
        Host host;
        CKwfMediaLevelCtrl probe;
        ASSERT_TRUE(probe.Create(nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), &host.wnd, 101));
        CClientDC dc(&probe);
        if (CFont* own = probe.GetFont())
            dc.SelectObject(own);
        textHeight = dc.GetTextExtent("Gy", 2).cy;
    }
    struct Case { int height; bool labels; };
    for (Case c : {Case{textHeight + 4, false}, Case{textHeight + 20, true}}) {
        Host host;
        CKwfMediaLevelCtrl level;
        ASSERT_TRUE(level.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 460, 10 + c.height), &host.wnd, 101));
        level.SetFont(font);
        level.SetMediumKind(0, FALSE);
        level.SetUsedSize(100, TRUE);
        uid::Image shot = WaitFor(level.m_hWnd, [&](const uid::Image& s) { return uid::Near(s.At(5, 1), Rgb(0x00FF00), 2); });
        shot.SavePng(uid::ArtifactPath(c.labels ? "level_labels.png" : "level_low.png"));
        int barBottom = c.labels ? c.height - textHeight : c.height;
        // The bar reaches its bottom; below it, the parent's background and label ink.
        EXPECT_TRUE(uid::Near(shot.At(5, barBottom - 1), Rgb(0x00FF00), 2)) << c.height;
        if (c.labels) {
            EXPECT_TRUE(uid::Near(shot.At(25, barBottom + 1), Rgb(kParentColor), 2));
            RECT label100{30, barBottom, 70, c.height};  // "100 MB" centred under x = 50
            const int area = 40 * (c.height - barBottom);
            EXPECT_GT(area - shot.Count(Rgb(kParentColor), 2, &label100), 10) << "label ink";
        }
    }
}

// ---- dialog header ----------------------------------------------------------------------

TEST(DialogHeader, HeightNeverBelowWhatIconAndTextsNeed)
{
    struct Case { int iconHeight, request, expected; };
    // border 1 + 2 x margin 10: with a 32-px icon 53, else title 15 + subtitle 13 + 2 -> 51.
    for (Case c : {Case{32, 0, 53}, Case{16, 0, 51}, Case{16, 40, 51}, Case{32, 80, 80}}) {
        CKWFDialogHeader header;
        header.m_nIconHeight = c.iconHeight;
        header.SetHeight(c.request);
        EXPECT_EQ(header.m_nHeaderHeight, c.expected) << c.iconHeight << "/" << c.request;
    }
}

TEST(DialogHeader, AttachGrowsTheDialogAndMovesItsChildrenDown)
{
    Host host(400, 200);
    CWnd child;
    ASSERT_TRUE(child.Create("BUTTON", "Abbrechen", WS_CHILD | WS_VISIBLE, CRect(300, 160, 390, 190), &host.wnd, 7));
    CKWFDialogHeader header;
    header.SetTitle("Daten werden geschrieben");
    header.SetSubTitle("Bitte warten, bis der Vorgang abgeschlossen ist.");
    ASSERT_TRUE(header.AttachToDialog(&host.wnd, 0xE900));
    header.MoveSiblingsDown(&host.wnd);
    CRect wnd, rcChild;
    host.wnd.GetWindowRect(&wnd);
    EXPECT_EQ(wnd.Height(), 200 + 60);
    EXPECT_EQ(wnd.Width(), 400);
    child.GetWindowRect(&rcChild);
    host.wnd.ScreenToClient(&rcChild);
    EXPECT_EQ(rcChild.top, 160 + 60);
    EXPECT_EQ(host.wnd.GetDlgItem(0xE900), &header);
    uid::Image shot = WaitFor(host.wnd.m_hWnd, [&](const uid::Image& s) {
        return uid::Near(s.At(200, 5), Rgb(::GetSysColor(COLOR_WINDOW)), 2);
    });
    shot.SavePng(uid::ArtifactPath("dialog_header.png"));
    // Title ink in the title line, right of the reserved icon space.
    RECT titleLine{10 + 10 + 32, 10, 380, 25};
    uid::Rgb white = Rgb(::GetSysColor(COLOR_WINDOW));
    RECT ink = shot.InkBounds(white, 30, &titleLine);
    EXPECT_GE(ink.left, 10 + 10 + 32 - 1);
    EXPECT_GT(ink.right, ink.left + 50);
}

// ---- strip chart ------------------------------------------------------------------------

namespace {

struct Chart : ::testing::Test {
    Host host;
    CKWFChartWnd chart{1};
    const uid::Rgb red = uid::MakeRgb(255, 0, 0);  // series 0's colour
    void SetUp() override {
        ASSERT_TRUE(chart.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 410, 210), &host.wnd, 102));
        chart.SetSeriesRange(0, 10);
        // The first replay after creation.
        ASSERT_TRUE(uid::WaitUntil([&] { uid::Pump(); return chart.m_bDrawn != FALSE; }, 2000)) << "replay timer";
    }
    int RedIn(const uid::Image& s, RECT area) { return s.Count(red, 10, &area); }
};

}  // namespace

TEST_F(Chart, ValuesOutsideTheRangeAreWipedAtThePlotEdge)
{
    const double values[] = {5, 50, 50, -40, -40, 5};
    for (double v : values)
        chart.AddSample(&v);
    CRect plot = chart.m_plot;
    uid::Image shot = WaitFor(chart.m_hWnd, [&](const uid::Image& s) {
        return RedIn(s, RECT{plot.right - 10, plot.top, plot.right, plot.bottom}) > 0;
    });
    shot.SavePng(uid::ArtifactPath("chart_clipped.png"));
    EXPECT_GT(RedIn(shot, RECT{plot.right - 10, plot.top, plot.right, plot.bottom}), 20);  // full-height strokes
    EXPECT_EQ(RedIn(shot, RECT{0, 0, shot.width, plot.top}), 0) << "above the plot";
    EXPECT_EQ(RedIn(shot, RECT{0, plot.bottom + 1, shot.width, shot.height}), 0) << "below the plot";
}

TEST_F(Chart, SampleShowsAgainAfterResizeOnceTheReplayRan)
{
    double v = 5;
    for (int i = 0; i < 3; i++)
        chart.AddSample(&v);
    auto plotHasRed = [&](const uid::Image& s) {
        return RedIn(s, RECT{chart.m_plot.left, chart.m_plot.top, chart.m_plot.right, chart.m_plot.bottom}) > 0;
    };
    ASSERT_TRUE(plotHasRed(WaitFor(chart.m_hWnd, plotHasRed)));
    DWORD start = ::GetTickCount();
    chart.SetWindowPos(nullptr, 0, 0, 480, 260, SWP_NOMOVE | SWP_NOZORDER);
    chart.UpdateWindow();
    EXPECT_FALSE(plotHasRed(uid::CaptureWindow(chart.m_hWnd))) << "cleared until the replay";
    EXPECT_EQ(chart.Series(0).history.size(), 3u);
    uid::Image shot = WaitFor(chart.m_hWnd, plotHasRed, 3000);
    DWORD elapsed = ::GetTickCount() - start;
    shot.SavePng(uid::ArtifactPath("chart_replayed.png"));
    EXPECT_TRUE(plotHasRed(shot));
    EXPECT_GE(elapsed, 150u);
    // The sample sits at mid height of the new plot, at its right end.
    const int yMid = chart.m_plot.bottom - (int)(5 * chart.Series(0).pixelsPerUnit);
    RECT end{chart.m_plot.right - 3, yMid - 1, chart.m_plot.right - 1, yMid + 2};
    EXPECT_GT(RedIn(shot, end), 0);
}

TEST_F(Chart, SamplesAddedBeforeTheReplayAreDrawnOnce)
{
    // A range change clears the plot and replays the history later; a sample that arrives in
    // between is drawn at once and again by the replay: it must show once, not twice.
    chart.m_nSpacing = 10;
    double v = 5;
    chart.AddSample(&v);
    chart.SetSeriesRange(0, 20);
    v = 15;
    chart.AddSample(&v);
    ASSERT_TRUE(uid::WaitUntil([&] { uid::Pump(); return chart.m_bDrawn != FALSE; }, 2000)) << "replay timer";
    CRect plot = chart.m_plot;
    uid::Image shot = WaitFor(chart.m_hWnd, [&](const uid::Image& s) {
        return RedIn(s, RECT{plot.right - 10, plot.top, plot.right, plot.bottom}) > 0;
    });
    shot.SavePng(uid::ArtifactPath("chart_replay_once.png"));
    // The two segments fill the last 20 columns; nothing further left.
    EXPECT_GT(RedIn(shot, RECT{plot.right - 21, plot.top, plot.right, plot.bottom}), 0);
    EXPECT_EQ(RedIn(shot, RECT{plot.left + 1, plot.top, plot.right - 22, plot.bottom}), 0);
}
