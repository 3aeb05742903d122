// The main window's splitters on real windows: pane sizes and hidden panes from the profile
// (set and read with Wine's reg), views switched in a pane, hiding and showing a column, the
// locked bar under a real mouse, bar metrics and the flat border by screen pixels.
#include <gtest/gtest.h>

#include "kwf_splitter_util.h"
#include "uidriver.h"

using namespace splittest;

namespace {

struct FrameFixture : ::testing::Test {
    CSplitFrame* frame = nullptr;
    void SetUp() override { DeleteSection(); }
    void TearDown() override { Close(); }
    void Open()
    {
        frame = CSplitFrame::Make();
        ASSERT_NE(frame, nullptr);
        uid::Activate(frame->m_hWnd);
        uid::PumpFor(150);
    }
    void Close()
    {
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        frame = nullptr;
        uid::Pump();
    }
    int ColumnWidth(CKWFSplitterWnd* s, int col)
    {
        int cur = -1, min = -1;
        s->GetColumnInfo(col, cur, min);
        return cur;
    }
    int RowHeight(CKWFSplitterWnd* s, int row)
    {
        int cur = -1, min = -1;
        s->GetRowInfo(row, cur, min);
        return cur;
    }
    HWND PaneWnd(CKWFSplitterWnd* s, int row, int col) { return ::GetDlgItem(s->m_hWnd, s->IdFromRowCol(row, col)); }
};

TEST_F(FrameFixture, ProfileValuesSetTheTitleRowAndTheTasksColumn)
{
    struct Case {
        const char* panes0;     // nullptr: no value
        const char* panes11;
        int titleHeight;        // outer row 0
        int tasksWidth;         // nested column 0 (-1: hidden)
    } cases[] = {
        {"-1 33 -1 561", "-1 205 -1 584", 33, 205},
        {"-1 33 -1 561", "-1 0 -1 584", 33, 0},
        {nullptr, nullptr, 150, 150},
        {"-1 33 -1 561", "0 205 -1 584", 33, -1},
        {"-1 33 -1 561", "7 x", 33, 100},           // unreadable: sizes of creation, nothing hidden
        {"5 100 -1 100", "5 100 -1 100", 100, 100},  // a pane that does not exist: nothing hidden
        {"-1 33 -1 561", "1 205 -1 584", 33, 205},   // the second column hidden: the first fills
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panes11 ? c.panes11 : "(none)");
        DeleteSection();
        if (c.panes0)
            ASSERT_TRUE(SetValue("Panes_0", c.panes0));
        if (c.panes11)
            ASSERT_TRUE(SetValue("Panes_1_1", c.panes11));
        Open();
        CKWFSplitterWnd* outer = frame->m_pOuter;
        CKWFSplitterWnd* nested = frame->m_pNested;
        CRect client;
        outer->GetClientRect(&client);
        EXPECT_EQ(outer->GetHiddenRow(), -1);
        EXPECT_EQ(RowHeight(outer, 0), c.titleHeight);
        EXPECT_EQ(RectIn(PaneWnd(outer, 0, 0), outer->m_hWnd), CRect(0, 0, client.Width(), c.titleHeight));
        // The nested splitter's border lies outside the row: its client is the row exactly.
        CRect nestedClient;
        nested->GetClientRect(&nestedClient);
        nested->MapWindowPoints(outer, &nestedClient);
        EXPECT_EQ(nestedClient, CRect(0, c.titleHeight, client.Width(), client.Height()));

        HWND tasks = frame->m_pTasks->m_hWnd;
        if (c.tasksWidth < 0) {
            EXPECT_EQ(nested->GetHiddenColumn(), 0);
            EXPECT_EQ(nested->GetColumnCount(), 1);
            EXPECT_FALSE(::IsWindowVisible(tasks));
            EXPECT_EQ(RectIn(PaneWnd(nested, 0, 0), nested->m_hWnd).Width(), nestedClient.Width());
        } else if (c.panes11 && c.panes11[0] == '1') {
            EXPECT_EQ(nested->GetHiddenColumn(), 1);
            EXPECT_TRUE(::IsWindowVisible(tasks));
            EXPECT_EQ(RectIn(tasks, nested->m_hWnd).Width(), nestedClient.Width());
        } else {
            EXPECT_EQ(nested->GetHiddenColumn(), -1);
            EXPECT_EQ(nested->GetColumnCount(), 2);
            EXPECT_EQ(ColumnWidth(nested, 0), c.tasksWidth);
            if (c.tasksWidth > 0)
                EXPECT_EQ(RectIn(tasks, nested->m_hWnd), CRect(0, 0, c.tasksWidth, nestedClient.Height()));
            EXPECT_EQ(RectIn(PaneWnd(nested, 0, 1), nested->m_hWnd).right, nestedClient.Width());
        }
        if (c.panes0 && std::string(c.panes11) == "-1 205 -1 584")
            uid::CaptureWindow(frame->m_hWnd, false).SavePng(uid::ArtifactPath("kwf_splitter_frame.png"));
        Close();
    }
}

TEST_F(FrameFixture, DestroyingTheFrameWritesTheCurrentSizes)
{
    ASSERT_TRUE(SetValue("Panes_0", "-1 33 -1 561"));
    ASSERT_TRUE(SetValue("Panes_1_1", "-1 205 -1 584"));
    Open();
    CRect client;
    frame->m_pOuter->GetClientRect(&client);
    frame->m_pNested->SetColumnInfo(0, 180, 10);
    frame->m_pNested->RecalcLayout();
    CRect nested;
    frame->m_pNested->GetClientRect(&nested);
    Close();
    EXPECT_EQ(QueryValue("Panes_0"), "-1 33 -1 " + std::to_string(client.Height() - 33));
    EXPECT_EQ(QueryValue("Panes_1_1"), "-1 180 -1 " + std::to_string(nested.Width() - 181));

    // A hidden column keeps the sizes from before it was hidden; an unknown size is 100.
    ASSERT_TRUE(SetValue("Panes_1_1", "0 190 -1 584"));
    Open();
    EXPECT_EQ(frame->m_pNested->GetHiddenColumn(), 0);
    frame->m_pNested->m_nPaneSize[1] = -1;
    Close();
    EXPECT_EQ(QueryValue("Panes_1_1"), "0 190 -1 100");
}

TEST_F(FrameFixture, ViewsOfAPaneSwitchAndAColumnHidesAndShows)
{
    ASSERT_TRUE(SetValue("Panes_1_1", "-1 205 -1 584"));
    Open();
    CKWFSplitterWnd* s = frame->m_pNested;
    CCreateContext ctx;
    // Pane 1 already holds CPageA (view 0).
    EXPECT_EQ(s->AddView(1, RUNTIME_CLASS(CPageB), &ctx), 1);
    EXPECT_EQ(s->AddView(1, RUNTIME_CLASS(CPageC), &ctx), 2);
    EXPECT_EQ(s->GetCurrentView(1), 2);
    const UINT paneId = UINT(s->IdFromRowCol(0, 1));
    auto check = [&](int shown) {
        for (int i = 0; i < s->GetViewCount(1); ++i) {
            HWND v = s->GetView(1, i)->m_hWnd;
            EXPECT_EQ(::GetDlgCtrlID(v) == int(paneId), i == shown) << "view " << i;
            EXPECT_EQ(::IsWindowVisible(v) != 0, i == shown) << "view " << i;
        }
        EXPECT_EQ(RectIn(s->GetView(1, shown)->m_hWnd, s->m_hWnd).left, 206);
    };
    check(2);
    for (int expected : {0, 1, 2, 0}) {
        s->SwitchView(-1, 1);
        EXPECT_EQ(s->GetCurrentView(1), expected);
        check(expected);
    }
    // Panes other than 0 and 1, and a pane without views, change nothing.
    EXPECT_EQ(s->AddView(2, RUNTIME_CLASS(CPageB), &ctx), -1);
    EXPECT_EQ(s->AddView(-1, RUNTIME_CLASS(CPageB), &ctx), -1);
    s->SwitchView(-1, 2);
    s->SwitchView(-1, 0);
    s->SwitchView(5, 1);
    EXPECT_EQ(s->GetCurrentView(1), 0);
    check(0);
    EXPECT_EQ(s->GetFirstPane(), frame->m_pTasks);

    HWND tasks = frame->m_pTasks->m_hWnd;
    HWND page = s->GetView(1, 0)->m_hWnd;
    s->TogglePane(0);
    EXPECT_EQ(s->GetHiddenColumn(), 0);
    EXPECT_FALSE(::IsWindowVisible(tasks));
    EXPECT_EQ(::GetDlgCtrlID(page), s->IdFromRowCol(0, 0));
    EXPECT_NE(::GetDlgCtrlID(tasks), s->IdFromRowCol(0, 0));
    // Switching while the first column is hidden addresses the first place.
    s->SwitchView(1, 1);
    EXPECT_EQ(::GetDlgCtrlID(s->GetView(1, 1)->m_hWnd), s->IdFromRowCol(0, 0));
    EXPECT_TRUE(::IsWindowVisible(s->GetView(1, 1)->m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(page));
    page = s->GetView(1, 1)->m_hWnd;
    s->TogglePane(1);  // another column is hidden: nothing
    EXPECT_EQ(s->GetHiddenColumn(), 0);
    EXPECT_EQ(s->GetColumnCount(), 1);
    s->TogglePane(0);
    EXPECT_EQ(s->GetHiddenColumn(), -1);
    EXPECT_EQ(s->GetColumnCount(), 2);
    EXPECT_TRUE(::IsWindowVisible(tasks));
    EXPECT_EQ(::GetDlgCtrlID(tasks), s->IdFromRowCol(0, 0));
    EXPECT_EQ(::GetDlgCtrlID(page), s->IdFromRowCol(0, 1));
    EXPECT_EQ(RectIn(tasks, s->m_hWnd).Width(), 205);

    // Rows of the stacked outer splitter the same way: the title row hides, the nested
    // splitter takes the first place, and both come back in their rows.
    CKWFSplitterWnd* outer = frame->m_pOuter;
    HWND title = outer->GetFirstPane()->m_hWnd;
    outer->TogglePane(0);
    EXPECT_EQ(outer->GetHiddenRow(), 0);
    EXPECT_EQ(outer->GetRowCount(), 1);
    EXPECT_FALSE(::IsWindowVisible(title));
    EXPECT_EQ(outer->GetFirstPane(), s);
    EXPECT_EQ(outer->GetSecondPane(), nullptr);
    outer->TogglePane(0);
    EXPECT_EQ(outer->GetRowCount(), 2);
    EXPECT_EQ(outer->GetFirstPane()->m_hWnd, title);
    EXPECT_EQ(outer->GetSecondPane(), s);
    EXPECT_TRUE(::IsWindowVisible(title));
    EXPECT_EQ(RectIn(title, outer->m_hWnd).Height(), 150) << "no stored value: 150";
}

// Which cursor the screen shows now.
HCURSOR ShownCursor()
{
    CURSORINFO ci{sizeof ci};
    return ::GetCursorInfo(&ci) ? ci.hCursor : nullptr;
}

TEST_F(FrameFixture, ALockedBarKeepsTheArrowAndIgnoresADrag)
{
    ASSERT_TRUE(SetValue("Panes_1_1", "-1 205 -1 584"));
    Open();
    CKWFSplitterWnd* s = frame->m_pNested;
    const CPoint bar(205, 120);  // the 1-pixel gap right of the tasks column
    ASSERT_EQ(s->HitTest(bar), CSplitterWnd::hSplitterBar1);
    struct Case {
        BOOL locked;
        HCURSOR cursor;
        int widthAfter;
    } cases[] = {
        {TRUE, ::LoadCursor(nullptr, IDC_ARROW), 205},
        {FALSE, ::LoadCursor(nullptr, IDC_SIZEWE), 265},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locked ? "locked" : "unlocked");
        uid::PumpFor(::GetDoubleClickTime() + 100);  // the press is not a double click
        s->SetLocked(c.locked);
        uid::MoveTo(s->m_hWnd, CPoint(bar.x, bar.y + 40));
        uid::MoveTo(s->m_hWnd, bar);
        EXPECT_TRUE(uid::WaitUntil([&] { return ShownCursor() == c.cursor; }, uid::kHangGuardMs))
            << "cursor over the bar";
        ASSERT_TRUE(uid::Drag(s->m_hWnd, bar, CPoint(bar.x + 60, bar.y + 20)));
        uid::PumpFor(200);
        EXPECT_TRUE(uid::WaitUntil([&] { return ColumnWidth(s, 0) == c.widthAfter; }, uid::kHangGuardMs))
            << ColumnWidth(s, 0);
        EXPECT_EQ(RectIn(frame->m_pTasks->m_hWnd, s->m_hWnd).Width(), c.widthAfter);
    }
}

TEST_F(FrameFixture, NarrowAndFlatBarsByMetricsAndPixels)
{
    Open();
    CKWFSplitterWnd* outer = frame->m_pOuter;
    // Narrow: a 2-pixel bar and a 1-pixel gap between columns, nothing between rows, no border.
    EXPECT_EQ(outer->m_cxSplitter, 2);
    EXPECT_EQ(outer->m_cySplitter, 0);
    EXPECT_EQ(outer->m_cxSplitterGap, 1);
    EXPECT_EQ(outer->m_cySplitterGap, 0);
    EXPECT_EQ(outer->m_cxBorder, 0);
    EXPECT_EQ(outer->m_cyBorder, 0);
    CKWFSplitterWnd* nested = frame->m_pNested;
    EXPECT_TRUE(nested->m_bNarrowBar && nested->m_bFlat && !nested->m_bSaveOnDestroy && !nested->m_bNoBar);
    EXPECT_EQ(nested->m_nLevel, 1);
    EXPECT_EQ(RectIn(PaneWnd(nested, 0, 1), nested->m_hWnd).left,
              RectIn(PaneWnd(nested, 0, 0), nested->m_hWnd).right + 1);

    // Flat: 5-pixel bars and gaps, a one-pixel border drawn shadow top-left, light bottom-right.
    CKWFSplitterWnd flat(TRUE, FALSE, 0, FALSE, FALSE);
    EXPECT_EQ(flat.m_cxSplitter, 5);
    EXPECT_EQ(flat.m_cxSplitterGap, 5);
    EXPECT_EQ(flat.m_cxBorder, 1);
    CKWFSplitterWnd none(TRUE, FALSE, 0, TRUE, TRUE);
    EXPECT_EQ(none.m_cxSplitter + none.m_cxSplitterGap + none.m_cySplitterGap + none.m_cxBorder, 0);

    CWnd host;
    ASSERT_TRUE(host.CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0), "Flach", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                              CRect(100, 100, 400, 300), nullptr, 0));
    CCreateContext ctx;
    ASSERT_TRUE(flat.CreateSplit(&ctx, &host, RUNTIME_CLASS(CPageA), RUNTIME_CLASS(CPageB),
                                 CKWFSplitterWnd::orientSideBySide, AFX_IDW_PANE_FIRST));
    flat.SetWindowPos(nullptr, 0, 0, 300, 200, SWP_NOZORDER);
    flat.SetColumnInfo(0, 120, 10);
    flat.RecalcLayout();
    CRect left = RectIn(PaneWnd(&flat, 0, 0), flat.m_hWnd);
    EXPECT_EQ(left, CRect(1, 1, 121, 197));  // inside the window border and the 1-pixel splitter border
    const uid::Rgb shadow = uid::FromColorRef(::GetSysColor(COLOR_BTNSHADOW));
    const uid::Rgb light = uid::FromColorRef(::GetSysColor(COLOR_BTNHIGHLIGHT));
    const uid::Rgb face = uid::FromColorRef(globalData.clrBarFace);
    uid::Image shot;
    auto at = [&](int x, int y) { return shot.At(x, y); };
    EXPECT_TRUE(uid::WaitUntil(
        [&] {
            shot = uid::CaptureWindow(flat.m_hWnd);
            return !shot.Empty() && at(60, 0) == shadow && at(0, 80) == shadow && at(60, 197) == light &&
                   at(121, 80) == light && at(123, 80) == face;
        },
        uid::kHangGuardMs))
        << std::hex << at(60, 0) << " " << at(0, 80) << " " << at(60, 197) << " " << at(121, 80) << " " << at(123, 80);
    shot.SavePng(uid::ArtifactPath("kwf_splitter_flat.png"));

    // The kit's own splitter draws the pane border flat, in the shadow colour all round.
    flat.DestroyWindow();
    CBCGSplitterWnd kit;
    ASSERT_TRUE(kit.CreateStatic(&host, 1, 2));
    ASSERT_TRUE(kit.CreateView(0, 0, RUNTIME_CLASS(CPageA), CSize(120, 100), &ctx));
    ASSERT_TRUE(kit.CreateView(0, 1, RUNTIME_CLASS(CPageB), CSize(0, 0), &ctx));
    kit.SetWindowPos(nullptr, 0, 0, 300, 200, SWP_NOZORDER);
    CRect pane = RectIn(::GetDlgItem(kit.m_hWnd, kit.IdFromRowCol(0, 0)), kit.m_hWnd);
    pane.InflateRect(2, 2);  // the border round the pane
    EXPECT_TRUE(uid::WaitUntil(
        [&] {
            shot = uid::CaptureWindow(kit.m_hWnd);
            return !shot.Empty() && at(pane.left + 20, pane.top) == shadow && at(pane.left + 20, pane.bottom - 1) == shadow &&
                   at(pane.right - 1, pane.top + 20) == shadow && at(pane.right + 1, pane.top + 20) == face;
        },
        uid::kHangGuardMs))
        << std::hex << at(pane.left + 20, pane.bottom - 1) << " " << at(pane.right - 1, pane.top + 20);
    host.DestroyWindow();
}

}  // namespace
