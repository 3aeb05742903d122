// The label and the slider in a real skinned dialog (pixels, the real mouse, links opened
// through the shell), tooltip relaying and the changed-only text setter.
#include <gtest/gtest.h>

#include <algorithm>

#include "KWFLabel.h"
#include "KWFSliderCtrl.h"
#include "KWFSubclassWnd.h"
#include "KWFWindowUtil.h"
#include "kwf_look_util.h"

using namespace look;

namespace {

// The dialog under test. Its members subclass controls from the dialog template, so tests call the
// wrapper objects while the mouse and the painting go to the real windows. It also overhears what
// its children send as WM_NOTIFY.
class CControlsDlg : public CLookDlg {
public:
    CControlsDlg() : CLookDlg(IDD_CONTROLS, FALSE) {}
    CKWFLabel label1, label2;
    CKWFSliderCtrl slider, sliderV;
    CRect channelV;  // custom-draw rectangle of the vertical slider's channel
    // Codes in order of arrival, from whichever child sent them. A test clears the list before the
    // action it wants to observe.
    std::vector<int> notifyCodes;
    BOOL OnInitDialog() override {
        CLookDlg::OnInitDialog();
        // The child windows come from the template and exist by the time WM_INITDIALOG arrives,
        // which SubclassDlgItem depends on.
        label1.SubclassDlgItem(IDC_LABEL1, this);
        label2.SubclassDlgItem(IDC_LABEL2, this);
        slider.SubclassDlgItem(IDC_SLIDER, this);
        sliderV.SubclassDlgItem(IDC_SLIDER_V, this);
        // With 0 to 100 on both sliders, SetPos(50) puts the thumb in the middle.
        slider.SetRange(0, 100);
        sliderV.SetRange(0, 100);
        return TRUE;
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        // Recorded before the base class sees it, so a code counts even if it is handled further
        // on.
        notifyCodes.push_back((int)nm->code);
        if (nm->code == NM_CUSTOMDRAW && nm->hwndFrom == sliderV.m_hWnd) {
            auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(lParam);
            // A trackbar reports its parts only if the reply to CDDS_PREPAINT asked for item
            // notifications. This override never writes *pResult, so that reply has to come from
            // the base call below; returning early here would leave channelV unset.
            if (cd->dwDrawStage == CDDS_ITEMPREPAINT && cd->dwItemSpec == TBCD_CHANNEL)
                channelV = cd->rc;
        }
        return CLookDlg::OnNotify(wParam, lParam, pResult);
    }
};

// Gives each test a new visual manager and a newly shown dialog. Positions are in the dialog's
// client coordinates throughout, and the same numbers index the captured images.
struct Controls : ::testing::Test {
    CControlsDlg dlg;
    void SetUp() override {
        // The background is set before the dialog is shown, so the first paint already uses it.
        CKWFVisualManager* vm = FreshManager();
        vm->SetDialogBackground(RGB(255, 0, 0), RGB(0, 0, 255), 1);  // strong: shows through
        ASSERT_TRUE(Show(dlg, IDD_CONTROLS));
    }
    void TearDown() override { dlg.DestroyWindow(); }
    // Window rectangle of a child, converted from screen to dialog client coordinates.
    CRect ChildRect(int id) {
        CRect rc;
        ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, id), &rc);
        dlg.ScreenToClient(&rc);
        return rc;
    }
    // What the dialog's own background paints (no children).
    uid::Image ParentBackground() {
        // The background is erased into a memory bitmap of the client's size. The bitmap starts
        // out black, so a place the dialog leaves unpainted would differ from the red and blue
        // gradient.
        CRect client;
        dlg.GetClientRect(&client);
        MemDC mem(client.Width(), client.Height(), RGB(0, 0, 0));
        dlg.SendMessage(WM_ERASEBKGND, (WPARAM)mem.dc.m_hDC);
        return mem.Image();
    }
    uid::Image Shot(const char* name) {
        // Invalidated areas are painted only when messages run, so the capture waits 60 ms with
        // the pump going. Without it the shot could show the state before the last setter.
        uid::PumpFor(60);
        uid::Image shot = uid::CaptureWindow(dlg.m_hWnd);
        shot.SavePng(uid::ArtifactPath(name));
        return shot;
    }
};

}  // namespace

TEST_F(Controls, TransparentLabelShowsTheParentAndItsBottomBand)
{
    // Without text the label's area holds nothing but background, so it can be compared pixel by
    // pixel.
    dlg.label1.SetText("");
    dlg.label1.SetTransparent(true, false);
    dlg.label1.SetGradientBackground(2, 0xFF00FF00, 0xFF00FF00, 4);
    dlg.label1.Repaint();
    uid::Image shot = Shot("controls_transparent.png");
    uid::Image parent = ParentBackground();
    CRect rc = ChildRect(IDC_LABEL1);
    int same = 0, total = 0;
    // The lowest 4 rows belong to the green band and are left out. Matches are counted and
    // compared once, so a failure prints one line with the number of matching pixels, not one line
    // for each pixel.
    for (int y = rc.top; y < rc.bottom - 4; y++)
        for (int x = rc.left; x < rc.right; x++, total++)
            same += uid::Near(shot.At(x, y), parent.At(x, y), 2);
    EXPECT_EQ(same, total);
    const uid::Rgb green = uid::MakeRgb(0, 255, 0);
    for (int y = rc.bottom - 4; y < rc.bottom; y++)
        EXPECT_TRUE(uid::Near(shot.At(rc.left + rc.Width() / 2, y), green, 2)) << y;
    // The row directly above the band must not be green, which limits the band to 4 rows. The wide
    // tolerance of 40 also rejects a nearly green row.
    EXPECT_FALSE(uid::Near(shot.At(rc.left + rc.Width() / 2, rc.bottom - 5), green, 40));
}

TEST_F(Controls, IconSpacingClearsTheIcon)
{
    // A font size whose space is 4 pixels wide.
    int spaceWidth = 0;
    // Tries 6 to 16 points and stops at the first size with a 4-pixel space; that size stays set
    // in the label for the rest of the test.
    for (int pt = 6; pt <= 16 && spaceWidth != 4; pt++) {
        dlg.label1.SetFontSize(pt, false);
        CClientDC dc(&dlg.label1);
        CFont font;
        // The measured font is built from the label's own description, so it follows the size just
        // set.
        font.CreateFontIndirect(&dlg.label1.GetLogFontDesc());
        CFont* old = dc.SelectObject(&font);
        SIZE sz{};
        ::GetTextExtentPoint32A(dc.m_hDC, " ", 1, &sz);
        // The old font goes back in before the CFont is destroyed at the end of the loop body,
        // because GDI does not delete a font that is still selected into a DC.
        dc.SelectObject(old);
        spaceWidth = sz.cx;
    }
    // The 7 expected below is worked out from this width, so without such a font the test cannot
    // go on.
    ASSERT_EQ(spaceWidth, 4);
    dlg.label1.SetIconSpacing(2, false);
    ASSERT_TRUE(dlg.label1.LoadIcon(IDP_ICON16));
    uid::Image shot = Shot("controls_icon.png");
    // The icon's 16 pixels take 4 spaces of 4 pixels; one more space and the 2 asked for make 7.
    EXPECT_EQ(dlg.label1.GetIconSpacing(), 7);  // 2 + 16 / 4 + 1
    // A non-transparent label fills over its icon.
    CRect rc = ChildRect(IDC_LABEL1);
    EXPECT_EQ(shot.Count(uid::MakeRgb(0, 200, 0), 2, &rc), 0);
    dlg.label1.SetTransparent(true);
    shot = Shot("controls_icon_transparent.png");
    // A 16 by 16 icon has 256 pixels; more than 140 in its green are enough to show that it was
    // painted.
    EXPECT_GT(shot.Count(uid::MakeRgb(0, 200, 0), 2, &rc), 14 * 10);
    // The text starts right of the icon.
    RECT textArea = {rc.left + 17, rc.top, rc.right, rc.bottom};
    RECT iconArea = {rc.left, rc.top, rc.left + 16, rc.bottom};
    // The tolerance of 60 lets dark, smoothed glyph edges count as text as well.
    EXPECT_GT(shot.Count(uid::MakeRgb(0, 0, 0), 60, &textArea), 5);
    EXPECT_EQ(shot.Count(uid::MakeRgb(0, 0, 0), 60, &iconArea), 0);
}

TEST_F(Controls, BlinkPhaseHidesTheText)
{
    // A plain white background leaves the text as the source of black pixels, so their number
    // tells whether it is drawn.
    dlg.label1.SetBkColor(RGB(255, 255, 255), 0, false, false);
    dlg.label1.SetText("XXXXXXXX");
    dlg.label1.FlashText(true);
    CRect rc = ChildRect(IDC_LABEL1);
    const uid::Rgb black = uid::MakeRgb(0, 0, 0);
    // Must be looked at before the first flip; Shot pumps for 60 ms, well within the 500 ms of the
    // timer.
    EXPECT_GT(Shot("controls_blink_on.png").Count(black, 60, &rc), 20);
    // The label's own 500 ms timer flips the phase.
    ASSERT_TRUE(uid::WaitUntil([&] { return dlg.label1.GetBlinkPhase() == 1; }, 3000)) << "no blink";
    EXPECT_EQ(Shot("controls_blink_off.png").Count(black, 60, &rc), 0);
    ASSERT_TRUE(uid::WaitUntil([&] { return dlg.label1.GetBlinkPhase() == 0; }, 3000)) << "no blink back";
    EXPECT_GT(uid::CaptureWindow(dlg.m_hWnd).Count(black, 60, &rc), 20);
    // Blinking is switched off before TearDown destroys the window.
    dlg.label1.FlashText(false);
}

TEST_F(Controls, RealHoverShowsTheHoverColour)
{
    const COLORREF hover = RGB(220, 0, 0);
    dlg.label2.SetText("Verweis Verweis");
    dlg.label2.SetBkColor(RGB(255, 255, 255), 0, false, false);
    dlg.label2.SetTextColors(RGB(0, 0, 0), hover);
    // The hover colour has switched SS_NOTIFY on. A static control without that style lets mouse
    // messages through to its parent and could not notice the pointer.
    EXPECT_TRUE(dlg.label2.GetStyle() & SS_NOTIFY);
    CRect rc = ChildRect(IDC_LABEL2);
    // Parks the pointer 40 pixels outside first, so that the next move really enters the label
    // wherever the pointer was before.
    uid::MoveTo(dlg.m_hWnd, POINT{rc.right + 40, rc.bottom + 40});
    uid::PumpFor(50);
    ASSERT_TRUE(uid::MoveTo(dlg.m_hWnd, POINT{rc.left + 10, rc.top + rc.Height() / 2}, 4));
    EXPECT_TRUE(uid::WaitUntil([&] { return dlg.label2.IsHot(); }, uid::kHangGuardMs)) << "hover did not arrive";
    uid::Image shot = Shot("controls_hover.png");
    EXPECT_GT(shot.Count(Rgb(hover), 40, &rc), 10);
    uid::MoveTo(dlg.m_hWnd, POINT{rc.right + 40, rc.bottom + 40}, 4);
    EXPECT_TRUE(uid::WaitUntil([&] { return !dlg.label2.IsHot(); }, uid::kHangGuardMs)) << "leave did not arrive";
    // (COLORREF)-1 stands for no hover colour, and SS_NOTIFY goes with it.
    dlg.label2.SetTextColors(RGB(0, 0, 0), (COLORREF)-1);
    EXPECT_FALSE(dlg.label2.GetStyle() & SS_NOTIFY);
}

TEST_F(Controls, LinkClicksOpenTheTargetOrMail)
{
    // The stub takes over both schemes and logs the command lines the shell starts, so no mail
    // program opens and the test can read what was passed.
    uid::UrlStub stub;
    ASSERT_TRUE(stub.RegisterScheme("svtest"));
    ASSERT_TRUE(stub.RegisterScheme("mailto"));
    // The text is a mail address while the target is something else. The first click must use the
    // target, the second must build mailto: from the text although the target is still set.
    dlg.label2.SetText("info@example.invalid");
    dlg.label2.SetLink(true);
    dlg.label2.SetLinkTarget("svtest:seite");
    CRect rc = ChildRect(IDC_LABEL2);
    ASSERT_TRUE(uid::Click(dlg.m_hWnd, POINT{rc.left + 5, rc.top + rc.Height() / 2}));
    ASSERT_TRUE(stub.WaitForEntries(1, uid::kHangGuardMs)) << "the link did not open";
    uid::PumpFor(700);  // past the double-click time
    dlg.label2.SetMailLink(true);
    ASSERT_TRUE(uid::Click(dlg.m_hWnd, POINT{rc.left + 5, rc.top + rc.Height() / 2}));
    ASSERT_TRUE(stub.WaitForEntries(2, uid::kHangGuardMs)) << "the mail link did not open";
    auto entries = stub.Entries();
    EXPECT_NE(entries[0].commandLine.find("svtest:seite"), std::string::npos) << entries[0].commandLine;
    EXPECT_NE(entries[1].commandLine.find("mailto:info@example.invalid"), std::string::npos)
        << entries[1].commandLine;
    // With notify-on-click the parent is told instead.
    dlg.label2.SetLink(true, true);
    // Cleared after the earlier clicks, so a click code found below can come only from the next
    // one.
    dlg.notifyCodes.clear();
    uid::PumpFor(700);
    ASSERT_TRUE(uid::Click(dlg.m_hWnd, POINT{rc.left + 5, rc.top + rc.Height() / 2}));
    EXPECT_TRUE(uid::WaitUntil(
        [&] {
            return std::find(dlg.notifyCodes.begin(), dlg.notifyCodes.end(), (int)CKWFLabel::NM_LABEL_CLICK) !=
                   dlg.notifyCodes.end();
        },
        uid::kHangGuardMs))
        << "the parent is told of the click";
    // Checked after the notification has arrived: the third click added no entry to the two.
    EXPECT_EQ(stub.Entries().size(), 2u);
}

TEST_F(Controls, SliderThumbChannelAndDrag)
{
    // A COLORREF is laid out as 0x00BBGGRR, so 0x8E6226 is red 0x26, green 0x62 and blue 0x8E.
    dlg.slider.m_clrThumb = 0x8E6226;
    dlg.slider.m_clrThumbPressed = 0xB98033;
    dlg.slider.SetPos(50);
    dlg.sliderV.SetPos(50);  // the thumb away from the channel's ends
    dlg.slider.Invalidate();
    dlg.sliderV.Invalidate();
    uid::Image shot = Shot("controls_slider.png");
    CRect rc = ChildRect(IDC_SLIDER);
    CRect thumb;
    // The slider reports the rectangle in its own client coordinates; adding its corner in the
    // dialog turns it into a position in the shot.
    dlg.slider.GetThumbRect(&thumb);
    thumb.OffsetRect(rc.TopLeft());
    CPoint c = thumb.CenterPoint();
    EXPECT_TRUE(uid::Near(shot.At(c.x, c.y), Rgb(0x8E6226), 1)) << std::hex << shot.At(c.x, c.y);
    // The channel: light grey at its left end, grey at its right end.
    CRect ch;
    dlg.slider.GetChannelRect(&ch);
    ch.OffsetRect(rc.TopLeft());
    EXPECT_TRUE(uid::Near(shot.At(ch.left, ch.top + ch.Height() / 2), uid::MakeRgb(200, 200, 200), 2));
    // The right edge of a rectangle is exclusive, so right - 1 is the channel's last column.
    EXPECT_TRUE(uid::Near(shot.At(ch.right - 1, ch.top + ch.Height() / 2), uid::MakeRgb(127, 127, 127), 8));
    // The slider's corner shows the dialog's background, not a grey box.
    uid::Image parent = ParentBackground();
    EXPECT_TRUE(uid::Near(shot.At(rc.left + 1, rc.top + 1), parent.At(rc.left + 1, rc.top + 1), 2));

    // Vertical: the channel is 4 pixels shorter than its custom-draw rectangle.
    CRect rv = ChildRect(IDC_SLIDER_V);
    ASSERT_FALSE(dlg.channelV.IsRectEmpty());
    // Scans one pixel column just inside the channel's left edge. The thumb in the middle may
    // interrupt the grey, which does not matter as only the first and last grey rows are kept.
    int x = rv.left + dlg.channelV.left + 1;
    int first = -1, last = -1;
    for (int y = rv.top; y < rv.bottom; y++) {
        uid::Rgb px = shot.At(x, y);
        // The dialog's background blends red into blue and has no green, so it cannot pass as
        // grey.
        bool grey = uid::Red(px) == uid::Green(px) && uid::Green(px) == uid::Blue(px) && uid::Red(px) >= 120;
        if (grey) {
            if (first < 0)
                first = y - rv.top;
            last = y - rv.top;
        }
    }
    EXPECT_EQ(first, dlg.channelV.top + 2);
    // The bottom edge is exclusive: for a rectangle from 10 to 90 the grey runs from row 12 to row
    // 87, which is 76 rows, not 80.
    EXPECT_EQ(last, dlg.channelV.bottom - 3);

    // Dragged by the real mouse: the pressed colour; let go: the normal colour again.
    ASSERT_TRUE(uid::MoveTo(dlg.m_hWnd, c, 3));
    ASSERT_TRUE(uid::ButtonDown());
    uid::MoveTo(dlg.m_hWnd, CPoint(c.x + 10, c.y), 3);
    EXPECT_TRUE(uid::WaitUntil([&] { return dlg.slider.GetPos() > 50; }, uid::kHangGuardMs)) << "the thumb follows";
    // The thumb has moved with the pointer, so its centre is read again. The same point serves
    // after the release too, since the thumb stays there.
    dlg.slider.GetThumbRect(&thumb);
    thumb.OffsetRect(rc.TopLeft());
    c = thumb.CenterPoint();
    shot = Shot("controls_slider_pressed.png");
    EXPECT_TRUE(uid::Near(shot.At(c.x, c.y), Rgb(0xB98033), 1)) << std::hex << shot.At(c.x, c.y);
    uid::ButtonUp();
    uid::PumpFor(100);
    EXPECT_GT(dlg.slider.GetPos(), 50);
    // Colours 0: the system button colours.
    dlg.slider.m_clrThumb = 0;
    dlg.slider.Invalidate();
    shot = Shot("controls_slider_system.png");
    EXPECT_TRUE(uid::Near(shot.At(c.x, c.y), Rgb(::GetSysColor(COLOR_BTNFACE)), 1));
}

namespace {
// Records the tooltip messages relayed to a window.
class RelayRecorder : public CKWFSubclassWnd {
public:
    // Held as copies, because the MSG behind lParam belongs to the sender and may be gone once the
    // call returns.
    std::vector<MSG> relayed;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == TTM_RELAYEVENT && lParam)
            relayed.push_back(*reinterpret_cast<MSG*>(lParam));
        return CKWFSubclassWnd::WindowProc(message, wParam, lParam);
    }
};
}  // namespace

TEST_F(Controls, ToolTipRelayAndChangedOnlyText)
{
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&dlg));
    RelayRecorder rec;
    rec.HookWindow(tip.m_hWnd);
    // A window inside a child: relayed as the child, the point in the child's coordinates.
    HWND child = ::GetDlgItem(dlg.m_hWnd, IDC_EDIT_N);
    HWND inner = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 5, 3, 20, 8, child, nullptr, nullptr, nullptr);
    ASSERT_NE(inner, nullptr);
    MSG m{inner, WM_MOUSEMOVE, 0, MAKELPARAM(2, 1)};
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    RelayToolTipMessage(&m, &dlg, &tip);
    ASSERT_EQ(rec.relayed.size(), 1u);
    EXPECT_EQ(rec.relayed[0].hwnd, child);
    // The inner window sits at (5, 3) in the child, so its point (2, 1) becomes (5 + 2, 3 + 1) =
    // (7, 4).
    EXPECT_EQ(rec.relayed[0].lParam, MAKELPARAM(7, 4));
    MSG key{inner, WM_KEYDOWN, VK_SPACE, 0};
    RelayToolTipMessage(&key, &dlg, &tip);
    // A key message is not relayed, so the count stays at 1.
    EXPECT_EQ(rec.relayed.size(), 1u);
    // With the manager's switch off, even the mouse message that was relayed before is dropped.
    vm->m_bToolTips = FALSE;
    RelayToolTipMessage(&m, &dlg, &tip);
    EXPECT_EQ(rec.relayed.size(), 1u);
    vm->m_bToolTips = TRUE;
    // Unhooked while both objects are alive, so the tooltip window keeps no hook to a destroyed
    // recorder.
    rec.HookWindow(nullptr);
    ::DestroyWindow(inner);

    // Changed-only text: the same text sets nothing; another paints behind and sets it.
    dlg.SetDlgItemText(IDC_EDIT_N, "eins");
    int setTexts = 0;
    // Counts WM_SETTEXT itself, which shows whether the window was touched at all; comparing texts
    // could not tell the same text set twice.
    class TextCounter : public CKWFSubclassWnd {
    public:
        int* count;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_SETTEXT)
                ++*count;
            return CKWFSubclassWnd::WindowProc(message, wParam, lParam);
        }
    } counter;
    // Set before hooking, because WindowProc counts through this pointer from the first WM_SETTEXT
    // on.
    counter.count = &setTexts;
    counter.HookWindow(child);
    EXPECT_FALSE(SetDlgItemTextIfChanged(&dlg, IDC_EDIT_N, "eins"));
    EXPECT_EQ(setTexts, 0);
    EXPECT_TRUE(SetDlgItemTextIfChanged(&dlg, IDC_EDIT_N, "zwei"));
    EXPECT_EQ(setTexts, 1);
    CString now;
    dlg.GetDlgItemText(IDC_EDIT_N, now);
    EXPECT_STREQ(now, "zwei");
    // No control has this id; the setter reports that nothing was set.
    EXPECT_FALSE(SetDlgItemTextIfChanged(&dlg, 4711, "x"));
    counter.HookWindow(nullptr);
}

TEST_F(Controls, AmpersandsShowUnlessMnemonicPrefixAndTextSetOnlyWhenChanged)
{
    // Width of the drawn text, measured as the bounding box of what is not white.
    auto inkWidth = [&](bool prefix) {
        dlg.label1.SetBkColor(RGB(255, 255, 255), 0, false, false);
        dlg.label1.SetMnemonicPrefix(prefix);
        dlg.label1.SetText("&&&&");
        dlg.label1.Repaint();
        uid::Image shot = Shot(prefix ? "controls_amp_prefix.png" : "controls_amp.png");
        CRect rc = ChildRect(IDC_LABEL1);
        RECT ink = shot.InkBounds(uid::MakeRgb(255, 255, 255), 60, &rc);
        return ink.right - ink.left;
    };
    int shown = inkWidth(false), prefixed = inkWidth(true);
    EXPECT_GT(shown, 0);
    // With prefix handling a pair of ampersands draws as one, so "&&&&" shows two. The ink lacks
    // the blank margin of the outer glyphs, hence the tolerance: with a 9-pixel advance and 8
    // pixels of ink, four measure 35 and two measure 17, doubled 34.
    EXPECT_NEAR(prefixed * 2, shown, 4) << "four ampersands shown, two with the prefix flag";

    class PaintCounter : public CKWFSubclassWnd {
    public:
        int paints = 0;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_PAINT)
                paints++;
            return CKWFSubclassWnd::WindowProc(message, wParam, lParam);
        }
    } counter;
    // Hooked after Shot has pumped the earlier paints away, so they are not counted.
    counter.HookWindow(dlg.label1.m_hWnd);
    // The label already holds this text from the last inkWidth call; with the second argument
    // true, setting it again must not repaint.
    dlg.label1.SetText("&&&&", true);
    uid::PumpFor(50);
    EXPECT_EQ(counter.paints, 0);
    dlg.label1.SetText("neu", true);
    uid::PumpFor(50);
    // Windows decides how invalid areas are merged into WM_PAINT messages, so only a lower bound
    // is checked.
    EXPECT_GE(counter.paints, 1);
    CString now;
    dlg.label1.GetWindowText(now);
    EXPECT_STREQ(now, "neu");
    counter.HookWindow(nullptr);
}
