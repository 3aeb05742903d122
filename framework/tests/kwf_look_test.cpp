// Skinned backgrounds of real resizeable dialogs (fill, pictures by placement rule, grip,
// header band, cache) and the visual manager's colours on real controls and in memory.
#include <gtest/gtest.h>

#include "kwf_look_util.h"

using namespace look;

namespace {

// Red within a tolerance of 8. The check is used both ways, so a point that must not be red has to
// differ by more than that.
bool IsRed(uid::Rgb c) { return uid::Near(c, uid::MakeRgb(255, 0, 0), 8); }

// Gives each test a fresh manager with a vertical gradient, set before any dialog exists. A fatal
// failure in SetUp makes gtest skip the test body, so the tests use vm without checking it.
struct Background : ::testing::Test {
    CKWFVisualManager* vm = nullptr;
    void SetUp() override {
        vm = FreshManager();
        ASSERT_NE(vm, nullptr);
        vm->SetDialogBackground(kTop, kBottom, 1 /* vertical */);
    }
};

}  // namespace

// Probing the left, middle and right of the edge rows shows that the colour changes with y only,
// and that the gradient reaches its end colours exactly at the first and last row.
TEST_F(Background, GradientFillsTheDialogTopToBottom)
{
    CLookDlg dlg(IDD_LOOK, FALSE);
    ASSERT_TRUE(Show(dlg, IDD_LOOK));
    uid::Image shot = uid::CaptureWindow(dlg.m_hWnd);
    shot.SavePng(uid::ArtifactPath("look_gradient.png"));
    int W = shot.width, H = shot.height;
    // Ends the test on an empty or tiny capture, before edge pixels are compared.
    ASSERT_GT(H, 100);
    EXPECT_TRUE(uid::Near(shot.At(3, 0), Rgb(kTop), 2)) << std::hex << shot.At(3, 0);
    EXPECT_TRUE(uid::Near(shot.At(W / 2, 0), Rgb(kTop), 2));
    EXPECT_TRUE(uid::Near(shot.At(3, H - 1), Rgb(kBottom), 2)) << std::hex << shot.At(3, H - 1);
    EXPECT_TRUE(uid::Near(shot.At(W - 4, H - 1), Rgb(kBottom), 2));
    dlg.DestroyWindow();
}

// Each placement rule on a real dialog: where the red mark lands, and its magenta window
// showing the gradient.
TEST_F(Background, OwnPicturesSitWhereTheirRulePutsThem)
{
    // The points are functions of the client size because that size is known only once the dialog
    // is on screen.
    struct Case {
        int mode;
        // Points (relative to the dialog's client size W x H) that must be red / not red.
        std::function<std::vector<POINT>(int W, int H)> red, notRed;
    };
    // Uses the engine's own fitting function for the 12 x 8 mark. Mode 19 therefore checks that
    // the picture is painted in the rectangle this function yields, not that the rectangle itself
    // is right.
    auto fitted = [](int W, int H) {
        Gdiplus::Rect obj(0, 0, 12, 8);
        FitRectKeepAspect(Gdiplus::Rect(0, 0, W, H), &obj, 1, 0);
        return obj;
    };
    // The see-through window of the mark covers x 4 to 7 and y 3 to 4, so (5,3) and (6,4) show the
    // gradient in mode 0. In mode 3 the mark starts at (W - 12, H - 8), which puts (W - 7, H - 5)
    // on its pixel (5,3). Mode 15 stretches the mark to the full height; the width is H * 12 / 8
    // rounded to nearest, so H = 201 gives (4824 + 8) / 16 = 302. The window lies around the
    // centre of the mark, hence the probe at (w / 2, H / 2).
    const Case cases[] = {
        {0, [](int, int) { return std::vector<POINT>{{0, 0}, {11, 7}, {2, 4}}; },
         [](int, int) { return std::vector<POINT>{{12, 0}, {0, 8}, {5, 3}, {6, 4}}; }},
        {3, [](int W, int H) { return std::vector<POINT>{{W - 12, H - 8}, {W - 1, H - 1}}; },
         [](int W, int H) { return std::vector<POINT>{{W - 13, H - 1}, {W - 1, H - 9}, {W - 7, H - 5}}; }},
        {15, [](int W, int H) { int w = (2 * H * 12 + 8) / 16; return std::vector<POINT>{{0, 0}, {w - 1, H - 1}, {1, H / 2}}; },
         [](int W, int H) { int w = (2 * H * 12 + 8) / 16; return std::vector<POINT>{{w + 1, H / 2}, {w / 2, H / 2}}; }},
        {19, [=](int W, int H) { auto r = fitted(W, H); return std::vector<POINT>{{r.X + 1, r.Y + 1}, {r.X + r.Width - 2, r.Y + r.Height - 2}}; },
         [=](int W, int H) { auto r = fitted(W, H); return std::vector<POINT>{{r.X + r.Width / 2, r.Y + r.Height / 2}, {r.X - 2 < 0 ? W - 1 : r.X - 2, H / 2}}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CLookDlg dlg(IDD_LOOK, FALSE);
        // Set before the dialog is created, so that a picture cannot push the controls down as it
        // does in the header band test.
        dlg.m_bBandShift = FALSE;
        // The hook runs inside Show, while c and the dialog of this pass are both alive, so
        // capturing by reference holds.
        dlg.beforeLayout = [&](CLookDlg& d) { d.m_backgroundMgr.m_ownSet.AddPngImage(IDP_MARK, c.mode); };
        ASSERT_TRUE(Show(dlg, IDD_LOOK));
        uid::Image shot = uid::CaptureWindow(dlg.m_hWnd);
        shot.SavePng(uid::ArtifactPath("look_mode" + std::to_string(c.mode) + ".png"));
        for (POINT p : c.red(shot.width, shot.height))
            EXPECT_TRUE(IsRed(shot.At(p.x, p.y))) << p.x << "," << p.y << " " << std::hex << shot.At(p.x, p.y);
        // These points are compared with the top colour even in the bottom row (mode 3), so the
        // two gradient colours of the fixture must lie close together. A stronger gradient would
        // fail here with the pictures in the right place.
        for (POINT p : c.notRed(shot.width, shot.height)) {
            uid::Rgb px = shot.At(p.x, p.y);
            EXPECT_FALSE(IsRed(px)) << p.x << "," << p.y;
            // Through the magenta window and beside the mark the gradient shows.
            EXPECT_TRUE(uid::Near(px, Rgb(kTop), 16)) << p.x << "," << p.y << " " << std::hex << px;
        }
        dlg.DestroyWindow();
    }
}

// The first dialog is the control: it has no picture of its own and shows the global mark at the
// top left. The second adds the same id with another rule, so the mark has to leave the top left
// and appear at the bottom right.
TEST_F(Background, OwnPictureReplacesTheGlobalOneOfItsIdAndMissingPicturesAreLeftOut)
{
    vm->m_dialogBackground.AddPngImage(IDP_MARK, 0);  // top left
    {
        CLookDlg dlg(IDD_LOOK, TRUE);
        dlg.m_bBandShift = FALSE;
        ASSERT_TRUE(Show(dlg, IDD_LOOK));
        uid::Image shot = uid::CaptureWindow(dlg.m_hWnd);
        EXPECT_TRUE(IsRed(shot.At(1, 1)));  // the global picture
        dlg.DestroyWindow();
    }
    CLookDlg dlg(IDD_LOOK, TRUE);
    dlg.m_bBandShift = FALSE;
    dlg.beforeLayout = [](CLookDlg& d) {
        // Added before the valid picture, so a compose that gave up at the missing one would also
        // lose the mark.
        d.m_backgroundMgr.m_ownSet.AddPngImage(4711, 8);    // no such picture
        d.m_backgroundMgr.m_ownSet.AddPngImage(IDP_MARK, 3);  // same id: replaces the global one
    };
    ASSERT_TRUE(Show(dlg, IDD_LOOK));
    uid::Image shot = uid::CaptureWindow(dlg.m_hWnd);
    shot.SavePng(uid::ArtifactPath("look_replace_missing.png"));
    int W = shot.width, H = shot.height;
    // The gradient at this spot shows that the global entry was replaced and not drawn in addition
    // to the own one.
    EXPECT_TRUE(uid::Near(shot.At(1, 1), Rgb(kTop), 3)) << std::hex << shot.At(1, 1);
    EXPECT_TRUE(IsRed(shot.At(W - 12, H - 8)));
    // Fill and grip are still there although one picture is missing.
    EXPECT_TRUE(uid::Near(shot.At(W / 2, H - 1), Rgb(kBottom), 2));
    // Both grip probes lie inside the mark, on its red part: (W - 2, H - 2) is its pixel (10,6)
    // and (W - 4, H - 4) its pixel (8,4). Finding the dot colours there shows that the grip is
    // painted after the pictures.
    EXPECT_EQ(shot.At(W - 2, H - 2), uid::MakeRgb(255, 255, 255));
    EXPECT_EQ(shot.At(W - 4, H - 4), uid::MakeRgb(0xB8, 0xB4, 0xA3));
    dlg.DestroyWindow();
}

// The global set has a picture and the dialog is sizable, so there would be something to draw.
// Paint still has to leave the memory bitmap untouched.
TEST_F(Background, GlobalParentFillDrawsNothing)
{
    vm->m_dialogBackground.AddPngImage(IDP_MARK, 0);
    vm->m_dialogBackground.m_nFillMode = DialogBackgroundSet::FILL_PARENT;
    // The fill mode was written straight into the field, so the set is told of the change before a
    // dialog uses it.
    vm->m_dialogBackground.Changed();
    CLookDlg dlg(IDD_LOOK, TRUE);
    dlg.m_bBandShift = FALSE;
    ASSERT_TRUE(Show(dlg, IDD_LOOK));
    CRect rc;
    dlg.GetClientRect(&rc);
    // A green that occurs in neither the gradient nor the mark nor the grip, so each painted pixel
    // lowers the count below.
    MemDC mem(rc.Width(), rc.Height(), RGB(0, 200, 0));
    dlg.m_backgroundMgr.Paint(&mem.dc);
    uid::Image img = mem.Image();
    EXPECT_EQ(img.Count(uid::MakeRgb(0, 200, 0)), rc.Width() * rc.Height());  // no fill, picture or grip
    dlg.DestroyWindow();
}

// Paints into memory and counts exact colours over the whole area. This works only as long as
// neither the gradient nor the black start colour equals one of the two dot colours.
TEST_F(Background, GripDotsOnlyOnSizableDialogsAndAtTheLeftRightToLeft)
{
    const uid::Rgb A = uid::MakeRgb(255, 255, 255), B = uid::MakeRgb(0xB8, 0xB4, 0xA3);
    struct Case {
        UINT id;
        bool grip;
        int ax, ay, bx, by;  // offsets: >= 0 from the left/top, < 0 from the right/bottom
    };
    // The first two rows probe the same corner and differ in the frame only. The right-to-left row
    // expects the dots at the left edge, with colour B still to the left of colour A.
    const Case cases[] = {
        {IDD_LOOK, true, -2, -2, -4, -4},
        {IDD_LOOK_FIXED, false, -2, -2, -4, -4},
        {IDD_LOOK_RTL, true, 3, -2, 1, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CLookDlg dlg(c.id, TRUE);
        ASSERT_TRUE(Show(dlg, c.id));
        CRect rc;
        dlg.GetClientRect(&rc);
        // Painted into a plain memory context, so the right-to-left case is not mirrored.
        MemDC mem(rc.Width(), rc.Height(), RGB(0, 0, 0));
        dlg.m_backgroundMgr.Paint(&mem.dc);
        // Turns a signed offset into a pixel: in a client 300 wide, -2 becomes 298 and 3 stays 3.
        auto X = [&](int v) { return v >= 0 ? v : rc.Width() + v; };
        auto Y = [&](int v) { return v >= 0 ? v : rc.Height() + v; };
        if (c.grip) {
            EXPECT_EQ(mem.At(X(c.ax), Y(c.ay)), A);
            EXPECT_EQ(mem.At(X(c.bx), Y(c.by)), B);
            // The six dots of colour A: (x, y), (x, y-4), (x, y-8), (x-s, y), (x-s, y-4), (x-2s, y).
            uid::Image img = mem.Image();
            // A dot has four pixels and loses one to its B dot, which leaves 6 * 3 = 18 of colour
            // A. The B dots are drawn last and keep all 24.
            EXPECT_EQ(img.Count(A), 6 * 4 - 6) << "each B dot covers one pixel of its A dot";
            EXPECT_EQ(img.Count(B), 6 * 4);
        } else {
            uid::Image img = mem.Image();
            EXPECT_EQ(img.Count(A), 0);
            EXPECT_EQ(img.Count(B), 0);
        }
        dlg.DestroyWindow();
    }
}

// Measures the same dialog without and with a band 40 pixels high and compares the two. The edit,
// the client height and the minimum height must each differ by exactly the height of the band.
TEST_F(Background, HeaderBandMovesTheChildrenDownAndRaisesTheMinimumHeight)
{
    // The lambda returns nothing and hands its results out through pointers, because ASSERT_TRUE
    // leaves the function it stands in with a plain return.
    auto measure = [](bool band, CRect* edit, MINMAXINFO* mmi, CRect* client) {
        CLookDlg dlg(IDD_LOOK, FALSE);
        if (band)
            dlg.beforeLayout = [](CLookDlg& d) { d.m_backgroundMgr.m_ownSet.AddPngImage(IDP_BAND, 12); };
        ASSERT_TRUE(Show(dlg, IDD_LOOK));
        ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, IDC_EDIT_N), edit);
        dlg.ScreenToClient(edit);
        dlg.GetClientRect(client);
        *mmi = MINMAXINFO{};
        // Asked after Show, when the band is already part of the layout; the minimum would
        // otherwise lack its height.
        dlg.SendMessage(WM_GETMINMAXINFO, 0, (LPARAM)mmi);
        if (band) {
            uid::Image shot = uid::CaptureWindow(dlg.m_hWnd);
            shot.SavePng(uid::ArtifactPath("look_band.png"));
            // The band covers rows 0 to 39, so row 39 is its last blue one and row 40 must already
            // be something else.
            EXPECT_EQ(shot.At(shot.width / 2, 39), uid::MakeRgb(0, 0, 200));
            EXPECT_NE(shot.At(shot.width / 2, 40), uid::MakeRgb(0, 0, 200));
            // A layout pass keeps the moved controls below the band.
            CRect rcWnd;
            dlg.GetWindowRect(&rcWnd);
            // Growing the window runs the layout rules again. If they still worked from the
            // rectangles before the shift, the edit would jump back up by 40.
            dlg.SetWindowPos(nullptr, 0, 0, rcWnd.Width() + 30, rcWnd.Height() + 20, SWP_NOMOVE | SWP_NOZORDER);
            uid::PumpFor(50);
            CRect after;
            ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, IDC_EDIT_N), &after);
            dlg.ScreenToClient(&after);
            EXPECT_EQ(after.top, edit->top);
        }
        dlg.DestroyWindow();
    };
    CRect plainEdit, bandEdit, plainClient, bandClient;
    MINMAXINFO plainMmi, bandMmi;
    measure(false, &plainEdit, &plainMmi, &plainClient);
    measure(true, &bandEdit, &bandMmi, &bandClient);
    EXPECT_EQ(bandEdit.top, plainEdit.top + 40);
    EXPECT_EQ(bandEdit.left, plainEdit.left);
    // The client area grows by the same amount as the children move, so the controls at the bottom
    // keep their room.
    EXPECT_EQ(bandClient.Height(), plainClient.Height() + 40);
    EXPECT_EQ(bandMmi.ptMinTrackSize.y, plainMmi.ptMinTrackSize.y + 40);
}

// The fill counter tells a new compose from a copy out of the cache: one fill for showing the
// dialog, none for repeated repaints, and exactly one more after a resize.
TEST_F(Background, RepaintsComeFromTheCacheUntilTheSizeChanges)
{
    CLookDlg dlg(IDD_LOOK, TRUE);
    ASSERT_TRUE(Show(dlg, IDD_LOOK));
    int first = dlg.fills;
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(dlg.m_backgroundMgr.IsHooked());
    for (int i = 0; i < 20; i++) {
        // RDW_UPDATENOW paints before the call returns. Without it the invalidations could merge
        // into a single paint and the loop would prove little.
        dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    uid::PumpFor(50);
    EXPECT_EQ(dlg.fills, first);
    CRect rcWnd;
    dlg.GetWindowRect(&rcWnd);
    dlg.SetWindowPos(nullptr, 0, 0, rcWnd.Width() + 60, rcWnd.Height() + 50, SWP_NOMOVE | SWP_NOZORDER);
    // Forces the paint for the new size now, so the counter is read after it.
    dlg.UpdateWindow();
    uid::PumpFor(100);
    CRect now;
    dlg.GetWindowRect(&now);
    EXPECT_EQ(now.Width(), rcWnd.Width() + 60);
    EXPECT_EQ(dlg.fills, first + 1) << dlg.m_backgroundMgr.GetComposeCount();

    uid::Image shot = uid::CaptureWindow(dlg.m_hWnd);
    // The end colour in the new last row shows that the gradient was composed for the new height;
    // the old picture would be too short.
    EXPECT_TRUE(uid::Near(shot.At(shot.width / 2, shot.height - 1), Rgb(kBottom), 2));
    EXPECT_TRUE(uid::Near(shot.At(shot.width / 2, 0), Rgb(kTop), 2));
    dlg.DestroyWindow();
}

// ---- visual manager settings -------------------------------------------------------------------
TEST(VisualManager, SettersStoreAndDefault)
{
    CKWFVisualManager* vm = FreshManager();
    EXPECT_EQ(vm->GetPushButtonSkinPngId(), 28063u);
    EXPECT_EQ(vm->GetDialogBackgroundPngId(), 28063u);
    vm->m_nPushButtonPngId = 168;
    EXPECT_EQ(vm->GetPushButtonSkinPngId(), 168u);

    vm->SetCaptionBitmaps(true, 1, 2, 3, 150.0);
    // Starts at a value that is not expected, so an output that was left unwritten fails the
    // check.
    double grey = -1;
    vm->GetCaptionBitmaps(true, nullptr, nullptr, nullptr, &grey);
    // An amount of 150 is not kept but stored as 0, while the -40 below comes back unchanged. The
    // null pointers stand for outputs the caller does not want.
    EXPECT_EQ(grey, 0.0);
    vm->SetCaptionBitmaps(false, 4, 5, 6, -40.0);
    vm->GetCaptionBitmaps(false, nullptr, nullptr, nullptr, &grey);
    EXPECT_EQ(grey, -40.0);
    EXPECT_TRUE(vm->HasSkinnedDialogBackground());

    // A colour of -1 means not given and is filled from its partner: the third takes the second
    // (0x20), the fourth the first (0x10). In the pane colours below, the missing first one takes
    // the second.
    vm->SetTasksGroupBorderColors(0x10, 0x20, (COLORREF)-1, (COLORREF)-1);
    EXPECT_EQ(vm->m_clrGroupC, 0x20u);
    EXPECT_EQ(vm->m_clrGroupD, 0x10u);
    vm->SetTasksPaneBackgroundColors((COLORREF)-1, 0x30);
    EXPECT_EQ(vm->m_clrPaneGradient1, 0x30u);
    // The dialog background colour follows the global set's fill.
    vm->SetDialogBackground(0x123456, 0x654321, 1);
    // The single background colour is the first colour of the gradient. With the parent fill there
    // is no such colour and the system's button face is returned instead.
    EXPECT_EQ(vm->GetDialogBackgroundColor(), 0x123456u);
    vm->m_dialogBackground.m_nFillMode = DialogBackgroundSet::FILL_PARENT;
    EXPECT_EQ(vm->GetDialogBackgroundColor(), ::GetSysColor(COLOR_BTNFACE));
    CFont* f = vm->GetCaptionFont(true);
    ASSERT_NE(f, nullptr);
    LOGFONT lf{};
    f->GetLogFont(&lf);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    // The two caption states must have separate fonts; a shared one would make both bold.
    EXPECT_NE(f, vm->GetCaptionFont(false));
    EXPECT_TRUE(vm->LoadTasksGroupImages(28008, RGB(255, 0, 255)));
    EXPECT_EQ(vm->m_imlCollapse.GetImageCount(), 4);
}

// Normal, disabled and read-only edits in a real dialog, with set colours and unset.
TEST(VisualManager, EditColoursOnRealEdits)
{
    // The background colours are in the order normal, disabled, read-only. The manager's arrays
    // and the ids array below use the same index.
    struct Case {
        bool set;
        COLORREF bk[3];
        COLORREF textNormal;
    };
    const Case cases[] = {
        {true, {RGB(255, 255, 200), RGB(200, 200, 255), RGB(200, 255, 200)}, RGB(200, 0, 0)},
        {false,
         {::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNFACE)},
         ::GetSysColor(COLOR_WINDOWTEXT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // A fresh manager for each pass; the colours set in the first would otherwise still be
        // there when the unset case is checked.
        CKWFVisualManager* vm = FreshManager();
        vm->SetDialogBackground(kTop, kBottom, 1);
        if (c.set) {
            for (int i = 0; i < 3; i++)
                vm->m_clrEditBk[i] = c.bk[i];
            // Only the normal text colour is set. That is why the disabled and read-only edits are
            // expected to have the system's text colours in both passes.
            vm->m_clrEditText[0] = c.textNormal;
        }
        CLookDlg dlg(IDD_LOOK, FALSE);
        ASSERT_TRUE(Show(dlg, IDD_LOOK));
        dlg.SetDlgItemText(IDC_EDIT_N, "WWWW");
        uid::PumpFor(50);
        uid::Image shot = uid::CaptureWindow(dlg.m_hWnd);
        shot.SavePng(uid::ArtifactPath(c.set ? "look_edits_set.png" : "look_edits_unset.png"));
        const int ids[3] = {IDC_EDIT_N, IDC_EDIT_D, IDC_EDIT_R};
        for (int i = 0; i < 3; i++) {
            CRect rc;
            ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, ids[i]), &rc);
            dlg.ScreenToClient(&rc);
            // Near the right edge at half height: inside the border and clear of the short text at
            // the left.
            uid::Rgb px = shot.At(rc.right - 6, rc.top + rc.Height() / 2);
            EXPECT_TRUE(uid::Near(px, Rgb(c.bk[i]), 1)) << i << " " << std::hex << px;
            EXPECT_EQ(vm->GetEditBkColor(::GetDlgItem(dlg.m_hWnd, ids[i])), c.bk[i]);
        }
        CRect rcN;
        ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, IDC_EDIT_N), &rcN);
        dlg.ScreenToClient(&rcN);
        // The wide tolerance and the low count keep the check independent of the font and its
        // smoothing; it only needs some pixels in the text colour.
        EXPECT_GT(shot.Count(Rgb(c.textNormal), 40, &rcN), 5);
        EXPECT_EQ(vm->GetEditTextColor(::GetDlgItem(dlg.m_hWnd, IDC_EDIT_D)), ::GetSysColor(COLOR_GRAYTEXT));
        EXPECT_EQ(vm->GetEditTextColor(::GetDlgItem(dlg.m_hWnd, IDC_EDIT_R)), ::GetSysColor(COLOR_WINDOWTEXT));
        dlg.DestroyWindow();
    }
    // A window that no longer exists counts as a normal edit.
    EXPECT_EQ(CKWFVisualManager::GetEditState((HWND)(ULONG_PTR)0x7FFF0), 0);
}

// For a fill the manager puts its own colours into the gradient fields of the base class and
// restores them afterwards. The saved values detect a missing restore, which would tint whatever
// is drawn next from those fields.
TEST(VisualManager, ToolbarFillUsesTheSetPairsAndPutsTheKitColoursBack)
{
    CKWFVisualManager* vm = FreshManager();
    const COLORREF kit[4] = {vm->m_clrBarGradient1, vm->m_clrBarGradient2, vm->m_clrBarGradientVert1,
                             vm->m_clrBarGradientVert2};
    // Both toolbar pairs get the same colours, so the result does not depend on which pair the
    // fill takes for this bar.
    vm->m_clrToolBar1 = vm->m_clrToolBarSecond1 = 0xB9B9B9;
    vm->m_clrToolBar2 = vm->m_clrToolBarSecond2 = 0xFFFFFF;
    MemDC mem(60, 24, RGB(0, 0, 0));
    CBCGToolBar bar;
    CRect rc(0, 0, 60, 24);
    vm->OnFillBarBackground(&mem.dc, &bar, rc, rc);
    // The toolbar gradient runs top to bottom, so its pure colours are in the first and last row.
    EXPECT_EQ(mem.At(30, 0), uid::MakeRgb(0xB9, 0xB9, 0xB9));
    EXPECT_EQ(mem.At(30, 23), uid::MakeRgb(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(vm->m_clrBarGradient1, kit[0]);
    EXPECT_EQ(vm->m_clrBarGradient2, kit[1]);
    EXPECT_EQ(vm->m_clrBarGradientVert1, kit[2]);
    EXPECT_EQ(vm->m_clrBarGradientVert2, kit[3]);
    // A popup menu bar takes the menu pair (left to right), not the toolbar's.
    vm->SetPopupMenuBarColors(0xFFFFFF, 0xC1C1C1);
    CBCGPopupMenuBar menu;
    vm->OnFillBarBackground(&mem.dc, &menu, rc, rc);
    // The bitmap still holds the toolbar fill, which is a middle grey in row 12. Finding the two
    // menu colours at the ends of this row shows that the menu was painted over it, from left to
    // right.
    EXPECT_EQ(mem.At(0, 12), uid::MakeRgb(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(mem.At(59, 12), uid::MakeRgb(0xC1, 0xC1, 0xC1));
    EXPECT_EQ(vm->m_clrBarGradient1, kit[0]);
}

// Colour A belongs to the left and top lines, colour D to the right and bottom ones. The rectangle
// excludes its right and bottom edge, so (10, 10, 60, 50) has its outer lines at x = 59 and y =
// 49, and the inner ones a pixel further in. Green is given as the second colour and must not turn
// up at any probed pixel.
TEST(VisualManager, GroupBorderWithTwoLinesIsTwoNestedRectangles)
{
    CKWFVisualManager* vm = FreshManager();
    const COLORREF A = RGB(255, 0, 0), D = RGB(0, 0, 255);
    vm->SetTasksGroupBorderColors(A, RGB(0, 255, 0), (COLORREF)-1, D);
    vm->m_nGroupBorderLines = 2;
    MemDC mem(80, 60, RGB(255, 255, 255));
    vm->OnDrawTasksGroupAreaBorder(&mem.dc, CRect(10, 10, 60, 50), FALSE);
    const uid::Rgb a = Rgb(A), d = Rgb(D), w = uid::MakeRgb(255, 255, 255);
    EXPECT_EQ(mem.At(10, 30), a);  // outer left
    EXPECT_EQ(mem.At(11, 30), a);  // inner left
    EXPECT_EQ(mem.At(12, 30), w);
    EXPECT_EQ(mem.At(59, 30), d);  // outer right
    EXPECT_EQ(mem.At(58, 30), d);  // inner right
    EXPECT_EQ(mem.At(57, 30), w);
    EXPECT_EQ(mem.At(30, 49), d);  // outer bottom
    EXPECT_EQ(mem.At(30, 48), d);  // inner bottom
    EXPECT_EQ(mem.At(30, 47), w);
    EXPECT_EQ(mem.At(30, 10), a);  // one top line: the top stays
    EXPECT_EQ(mem.At(30, 11), w);
    // Below 0 the kit draws its own border.
    vm->m_nGroupBorderLines = -1;
    // Needs a new white bitmap, because the lines drawn above would be taken for the kit's border.
    MemDC kit(80, 60, RGB(255, 255, 255));
    vm->OnDrawTasksGroupAreaBorder(&kit.dc, CRect(10, 10, 60, 50), FALSE);
    EXPECT_EQ(kit.At(10, 30), Rgb(globalData.clrBarShadow));
    EXPECT_EQ(kit.At(11, 30), w);
}

// Draws a caption of 120 x 24 into memory and checks clipping, gradient, text and collapse image
// one by one. The kit's caption and text colours are saved first, since the drawing borrows those
// fields and has to put them back.
TEST(VisualManager, OwnGroupCaptionRoundsTheCornerAndUsesTheSetColours)
{
    CKWFVisualManager* vm = FreshManager();
    const COLORREF A = RGB(0, 200, 0), D = RGB(200, 0, 0), text = RGB(0, 0, 255);
    vm->SetTasksGroupBorderColors(A, RGB(0, 0, 0), (COLORREF)-1, D);
    vm->m_clrGroupCaptionText = text;
    ASSERT_TRUE(vm->LoadTasksGroupImages(28008, RGB(255, 0, 255)));
    const COLORREF kitPair[2] = {vm->m_clrTaskGroupCaption1, vm->m_clrTaskGroupCaption2};
    const COLORREF kitText = vm->m_clrText;
    CBCGTasksGroup group("Aufgaben");
    group.m_rect = CRect(0, 0, 120, 24);
    MemDC mem(120, 24, RGB(255, 255, 255));
    vm->OnDrawTasksGroupCaption(&mem.dc, &group, FALSE, FALSE, TRUE);
    mem.Image().SavePng(uid::ArtifactPath("look_group_caption.png"));
    const uid::Rgb white = uid::MakeRgb(255, 255, 255);
    EXPECT_EQ(mem.At(0, 0), white);  // the rounded corner is clipped away
    EXPECT_EQ(mem.At(1, 1), white);
    // The gradient starts with colour D at the left and ends with A at the right. The left edge is
    // probed at y = 20, below the rounding; the pixel (119, 0) also shows that the top right
    // corner is not clipped.
    EXPECT_TRUE(uid::Near(mem.At(0, 20), Rgb(D), 4)) << std::hex << mem.At(0, 20);
    EXPECT_TRUE(uid::Near(mem.At(119, 0), Rgb(A), 4)) << std::hex << mem.At(119, 0);
    // Text in the set colour, left of the collapse image's square.
    RECT textArea = {13, 0, 120 - 24, 24};
    // The area leaves out the rightmost 24 pixels, so the collapse image cannot add to the count.
    EXPECT_GT(mem.Image().Count(Rgb(text), 60, &textArea), 10);
    // The collapse image at (right - (h + 1) / 2 - 8, bottom - (h + 1) / 2 - 8).
    RECT img = {120 - 12 - 8, 24 - 12 - 8, 120 - 12 + 8, 24 - 12 + 8};
    uid::Image shot = mem.Image();
    // Compares, row by row, the pixel just left of the image (x = 99) with one in its middle (x =
    // 108). The gradient changes little over that distance, so a clear difference comes from the
    // image; more than 3 of the 16 rows must show one.
    int differing = 0;
    for (int y = img.top; y < img.bottom; y++)
        differing += !uid::Near(shot.At(img.left - 1, y), shot.At(img.left + 8, y), 20);
    EXPECT_GT(differing, 3);
    EXPECT_EQ(vm->m_clrTaskGroupCaption1, kitPair[0]);
    EXPECT_EQ(vm->m_clrTaskGroupCaption2, kitPair[1]);
    EXPECT_EQ(vm->m_clrText, kitText);
}

// Draws pane, group interior and task into separate strips of one bitmap, then checks that the
// kit's fields have their old values again.
TEST(VisualManager, TasksPaneInteriorAndTaskColoursAreSubstitutedAndPutBack)
{
    CKWFVisualManager* vm = FreshManager();
    const COLORREF kitPane[2] = {vm->m_clrTasksPaneGradient1, vm->m_clrTasksPaneGradient2};
    // The first value is kept to check the restore. The fourth is the colour expected in the last
    // interior row, because the second interior colour stays unset.
    const COLORREF kitInterior1 = vm->m_clrTasksGroupInterior1, kitInterior4 = vm->m_clrTasksGroupInterior4;
    const COLORREF kitText = vm->m_clrText;
    vm->SetTasksPaneBackgroundColors(RGB(10, 20, 30), RGB(200, 210, 220));
    vm->SetTasksGroupInteriorColors(RGB(250, 240, 230), (COLORREF)-1);
    vm->m_clrTaskText = RGB(0, 0, 200);
    MemDC mem(80, 120, RGB(0, 0, 0));
    vm->OnFillTasksPaneBackground(&mem.dc, CRect(0, 0, 80, 60));
    EXPECT_EQ(mem.At(40, 0), uid::MakeRgb(10, 20, 30));
    EXPECT_EQ(mem.At(40, 59), Rgb(RGB(200, 210, 220)));
    vm->OnFillTasksGroupInterior(&mem.dc, CRect(0, 60, 80, 90), TRUE);  // special: colours 3 and 4
    EXPECT_EQ(mem.At(40, 60), Rgb(RGB(250, 240, 230)));
    EXPECT_EQ(mem.At(40, 89), Rgb(kitInterior4));  // an unset second colour leaves the kit's
    CBCGTasksGroup group("Gruppe");
    CBCGTask task(&group, "Brennen");
    task.m_rect = CRect(0, 92, 80, 118);
    // A white ground under the task, so that the blue pixels counted below come from its text.
    mem.dc.FillSolidRect(0, 92, 80, 26, RGB(255, 255, 255));
    vm->OnDrawTask(&mem.dc, &task, nullptr);
    RECT area = {0, 92, 80, 118};
    EXPECT_GT(mem.Image().Count(Rgb(RGB(0, 0, 200)), 60, &area), 10);
    EXPECT_EQ(vm->m_clrTasksPaneGradient1, kitPane[0]);
    EXPECT_EQ(vm->m_clrTasksPaneGradient2, kitPane[1]);
    EXPECT_EQ(vm->m_clrTasksGroupInterior1, kitInterior1);
    EXPECT_EQ(vm->m_clrText, kitText);
}

// The new manager has no caption pictures, so a bitmap caption cannot be set up and the calls must
// report this by their result.
TEST(Layout, BitmapCaptionFailuresAreReported)
{
    FreshManager();  // no caption pictures
    CLookDlg dlg(IDD_LOOK, FALSE);
    ASSERT_TRUE(Show(dlg, IDD_LOOK));
    EXPECT_EQ(dlg.SetCaptionText("Titel"), E_FAIL);
    EXPECT_EQ(dlg.EnableBmpCaption(TRUE, TRUE, FALSE, TRUE, 1, nullptr, nullptr, &dlg, TRUE), E_FAIL);
    // The same call gives another error the second time: even a failed first attempt counts as
    // made. The order of these two checks therefore matters.
    EXPECT_EQ(dlg.EnableBmpCaption(TRUE, TRUE, FALSE, TRUE, 1, nullptr, nullptr, &dlg, TRUE), E_UNEXPECTED);
    dlg.DestroyWindow();
}
