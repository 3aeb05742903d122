// The skinned push button in a real dialog: skin text, window region against the picture's
// own mask, state images shown for real hover, press and disable, nine-grid corners.
#include <gtest/gtest.h>

#include "KWFSkinButton.h"
#include "kwf_look_util.h"
#include "res/KWFResource.h"

using namespace look;

namespace {

const UINT kSkin = 28063;  // 63 x 21: three 21 x 21 states on magenta

// A key counts as found only when all the requested numbers follow it; fewer are treated like a
// missing key.
TEST(SkinText, KeysTable)
{
    struct Case {
        const char* text;
        const char* key;
        int count;
        bool found;
        int v[4];
    } cases[] = {
        {"NT=3,5,15,12 HT=1,2,3,4", "NT", 4, true, {3, 5, 15, 12}},
        {"NT=3,5,15,12 HT=1,2,3,4", "HT", 4, true, {1, 2, 3, 4}},
        {"NT:7,8,9,10", "NT", 4, true, {7, 8, 9, 10}},      // any separator
        {"NT=1,2,3,4 NT=5,6,7,8", "NT", 4, true, {1, 2, 3, 4}},  // first occurrence counts
        {"NT=3,5", "NT", 4, false, {}},                       // two numbers: missing
        {"HT=1,2,3,4", "NT", 4, false, {}},
        {"", "NT", 4, false, {}},
        {"NO=10,11", "NO", 2, true, {10, 11}},
        {"NO=10", "NO", 2, false, {}},
        {"NT=", "NT", 4, false, {}},
    };
    for (const Case& c : cases) {
        int v[4] = {-1, -1, -1, -1};
        EXPECT_EQ(CKWFSkinButton::ReadSkinKey(c.text, c.key, c.count, v), c.found) << c.text << " " << c.key;
        // What the function leaves in the array after a failure is not laid down here, so the
        // numbers are compared only on success.
        if (c.found)
            for (int i = 0; i < c.count; i++)
                EXPECT_EQ(v[i], c.v[i]) << c.text;
    }
}

// Measures with the same font and format as the function under test, so that the border between
// fitting and not fitting can be checked exactly.
TEST(SkinText, EllipsisKeepsTheLongestPrefixThatFits)
{
    // Only carries the Graphics object for measuring; nothing is drawn, so its size does not
    // matter.
    Gdiplus::Bitmap canvas(10, 10, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&canvas);
    Gdiplus::Font font(Gdiplus::FontFamily::GenericSansSerif(), 12, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericDefault());
    const std::wstring text = L"Verweis auf eine lange Seite";
    auto width = [&](const std::wstring& t) {
        Gdiplus::RectF box;
        g.MeasureString(t.c_str(), (INT)t.size(), &font, Gdiplus::PointF(0, 0), &format, &box);
        return box.Width;
    };
    const Gdiplus::REAL whole = width(text);
    EXPECT_EQ(CKWFSkinButton::FitWithEllipsis(&g, text, &font, format, whole + 1), text);
    EXPECT_EQ(CKWFSkinButton::FitWithEllipsis(&g, text, &font, format, 2), text) << "nothing fits: unchanged";
    // The full width is included on purpose: a text exactly as wide as the space is already
    // shortened, since the result has to be strictly narrower.
    for (Gdiplus::REAL w : {whole, whole * 0.75f, whole / 2, whole / 4}) {
        const std::wstring shown = CKWFSkinButton::FitWithEllipsis(&g, text, &font, format, w);
        // At least one character and the three dots, which also keeps the subtraction below from
        // wrapping around.
        ASSERT_GE(shown.size(), 4u);
        const size_t n = shown.size() - 3;
        EXPECT_EQ(shown.substr(n), L"...") << w;
        EXPECT_EQ(shown.substr(0, n), text.substr(0, n)) << w;
        EXPECT_LT(width(shown), w);
        // Together with the line before, this pins down the longest prefix: n characters and the
        // dots fit, n + 1 no longer do.
        EXPECT_GE(width(text.substr(0, n + 1) + L"..."), w) << "one more character would not fit";
    }
}

class CSkinDlg : public CLookDlg {
public:
    CSkinDlg() : CLookDlg(IDD_CONTROLS, FALSE) {}
    CKWFSkinButton button;
    BOOL OnInitDialog() override {
        CLookDlg::OnInitDialog();
        button.SubclassDlgItem(IDC_BUTTON, this);
        return TRUE;
    }
};

// The strip as the program decodes it (checked against ImageMagick by the resource tests).
struct Strip {
    Gdiplus::ResBitmap bmp;
    Gdiplus::ARGB At(int x, int y) {
        Gdiplus::Color c;
        bmp.GetPixel(x, y, &c);
        return c.GetValue();
    }
    // Opaque magenta is the key colour and stands for a hole, just like a pixel with zero alpha.
    static bool Shown(Gdiplus::ARGB p) { return p != 0xFFFF00FF && (p >> 24) != 0; }
    static uid::Rgb Rgb(Gdiplus::ARGB p) { return uid::Rgb(p & 0xFFFFFF); }
};

// Sets up a fresh dialog for each test, with the button not yet skinned; each test loads the
// pictures in the placement it needs.
struct SkinButton : ::testing::Test {
    CSkinDlg dlg;
    Strip strip;
    void SetUp() override {
        // A plain green that is easy to tell from the button, so holes in the picture can be
        // recognised. It is set before the dialog appears.
        FreshManager()->SetDialogBackground(RGB(0, 160, 0), RGB(0, 160, 0), 1);
        ASSERT_TRUE(Show(dlg, IDD_CONTROLS));
        strip.bmp.LoadFromResource(kSkin, "PNG", ::GetModuleHandleA(nullptr));
        ASSERT_EQ(strip.bmp.GetWidth(), 63u);
        dlg.button.SetWindowText("");  // the pictures alone: no text over them
    }
    void TearDown() override { dlg.DestroyWindow(); }
    // Gives the button's place in the dialog's client coordinates, which the tests add to a
    // position in the strip to find it in the screenshot.
    CRect ButtonRect() {
        CRect rc;
        dlg.button.GetWindowRect(&rc);
        dlg.ScreenToClient(&rc);
        return rc;
    }
    uid::Image Shot(const char* name) {
        // Lets waiting paint messages and the mouse handling run before the window is captured.
        uid::PumpFor(80);
        uid::Image shot = uid::CaptureWindow(dlg.m_hWnd);
        shot.SavePng(uid::ArtifactPath(name));
        return shot;
    }
    // Pixels of the button that differ from state `index` of the strip (shown pixels only).
    int Mismatches(const uid::Image& shot, int index, int tolerance) {
        CRect rc = ButtonRect();
        int bad = 0;
        for (int y = 0; y < 21; y++)
            for (int x = 0; x < 21; x++) {
                Gdiplus::ARGB p = strip.At(index * 21 + x, y);
                // Partly transparent pixels are left out too: on the screen they are mixed with
                // the background and match no colour of the strip.
                if (!Strip::Shown(p) || (p >> 24) != 255)
                    continue;
                bad += !uid::Near(shot.At(rc.left + x, rc.top + y), Strip::Rgb(p), tolerance);
            }
        return bad;
    }
};

}  // namespace

// Goes through normal, hovered and disabled in one dialog, so the changes between the states are
// checked as well.
TEST_F(SkinButton, PlacedAtTopLeftItsRegionIsThePicturesMaskAndStatesFollowTheMouse)
{
    dlg.button.LoadImages(0, kSkin, 1);
    uid::PumpFor(80);
    CRect rc = ButtonRect();
    // The button has shrunk to the size of a single state, a third of the 63-pixel strip.
    EXPECT_EQ(rc.Width(), 21);
    EXPECT_EQ(rc.Height(), 21);
    // Text rectangle from the skin text; focus rectangles too.
    const SkinStateImages& n = dlg.button.GetState(0);
    // The skin text lists x, y, width and height: NT=3,5,15,12 gives the 3 and the 12 here, and
    // the third number of PF=3,3,14,14 the focus width of 14.
    EXPECT_EQ(n.textRect.X, 3);
    EXPECT_EQ(n.textRect.Height, 12);
    EXPECT_EQ(dlg.button.GetState(2).focusRect.Width, 14);
    uid::Image shot = Shot("skin_normal.png");

    // The window region: exactly the normal state's non-magenta pixels.
    HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetWindowRgn(dlg.button.m_hWnd, rgn), ERROR);
    int wrong = 0, cut = 0;
    for (int y = 0; y < 21; y++)
        for (int x = 0; x < 21; x++) {
            bool shown = Strip::Shown(strip.At(x, y));
            cut += !shown;
            // Counts both kinds of error, shown pixels outside the region and holes inside it.
            wrong += (::PtInRegion(rgn, x, y) != FALSE) != shown;
        }
    ::DeleteObject(rgn);
    // Guards the comparison: with a strip that has no holes, a plain rectangle would pass too.
    EXPECT_GT(cut, 0) << "the picture has cut corners";
    EXPECT_EQ(wrong, 0);
    // Cut corner shows the dialog's background; the face shows the normal image.
    EXPECT_TRUE(uid::Near(shot.At(rc.left, rc.top), uid::MakeRgb(0, 160, 0), 8));
    // Up to four of the 441 pixels may be off by more than the tolerance.
    EXPECT_LE(Mismatches(shot, 0, 8), 4);

    // Real hover: the hot image.
    ASSERT_TRUE(uid::MoveTo(dlg.button.m_hWnd, POINT{10, 3}, 4));
    // The pointer has moved, but the notification arrives as a message, so the test waits for the
    // button to take note of it.
    ASSERT_TRUE(uid::WaitUntil([&] { return dlg.button.IsHover(); }, uid::kHangGuardMs)) << "no hover notification";
    shot = Shot("skin_hot.png");
    EXPECT_LE(Mismatches(shot, 1, 8), 4);

    // Disabled: the greyed normal image even while hovered, and its region still cut.
    dlg.button.EnableWindow(FALSE);
    shot = Shot("skin_disabled.png");
    int grey = 0, total = 0;
    for (int y = 0; y < 21; y++)
        for (int x = 0; x < 21; x++) {
            Gdiplus::ARGB p = strip.At(x, y);
            if (!Strip::Shown(p))
                continue;
            uid::Rgb s = shot.At(rc.left + x, rc.top + y);
            int r = (s >> 16) & 255, g = (s >> 8) & 255, b = s & 255;
            total++;
            // Grey means that the three channels differ by no more than 2. All shown pixels have
            // to meet this, so colour left over from the hot image would be noticed.
            grey += std::abs(r - g) <= 2 && std::abs(g - b) <= 2;
        }
    EXPECT_EQ(grey, total);
    EXPECT_TRUE(uid::Near(shot.At(rc.left, rc.top), uid::MakeRgb(0, 160, 0), 8));
    // Takes the real mouse pointer off the button, so that the next test does not start hovered.
    uid::MoveTo(dlg.m_hWnd, POINT{5, 5}, 2);
}

// A system without the generic sans-serif family (no such font installed): the import that
// finds it answers "not found" and the family remembered by the headers is forgotten.
extern "C" void* _GdipFontFamilyCachedGenericSansSerif;
// The slot through which this program calls the imported function; another address in it redirects
// those calls.
extern "C" void* __imp_GdipGetGenericFontFamilySansSerif;

// Simulates the missing font family for as long as the object lives. Both original values are
// saved before anything is changed and put back by the destructor.
class NoGenericSansSerif {
public:
    NoGenericSansSerif() : m_cached(_GdipFontFamilyCachedGenericSansSerif), m_import(__imp_GdipGetGenericFontFamilySansSerif)
    {
        // A remembered family would be returned without asking the import again, so the redirected
        // call would never happen.
        _GdipFontFamilyCachedGenericSansSerif = nullptr;
        auto notFound = &NotFound;
        void* to = nullptr;
        // Copies the bytes because standard C++ does not guarantee a cast from a function pointer
        // to an object pointer.
        memcpy(&to, &notFound, sizeof to);
        Patch(to);
    }
    ~NoGenericSansSerif()
    {
        Patch(m_import);
        // Also drops anything remembered in the meantime, so later tests see the family from
        // before.
        _GdipFontFamilyCachedGenericSansSerif = m_cached;
    }

private:
    // The calling convention and the parameter have to match the real function, since callers
    // reach it through the import slot.
    static Gdiplus::GpStatus WINAPI NotFound(Gdiplus::GpFontFamily** family)
    {
        *family = nullptr;
        return Gdiplus::FontFamilyNotFound;
    }
    static void Patch(void* to)
    {
        DWORD old = 0;
        ::VirtualProtect(&__imp_GdipGetGenericFontFamilySansSerif, sizeof(void*), PAGE_READWRITE, &old);
        __imp_GdipGetGenericFontFamilySansSerif = to;
        ::VirtualProtect(&__imp_GdipGetGenericFontFamilySansSerif, sizeof(void*), old, &old);
    }
    void* m_cached;
    void* m_import;
};

TEST_F(SkinButton, WithoutTheGenericFontFamilyThePictureShowsWithoutText)
{
    // Has to be in place before the pictures are loaded and drawn, and ends with the test body,
    // before TearDown.
    NoGenericSansSerif noFamily;
    // Proves that the redirection works; otherwise the test would pass on a system that has the
    // font.
    ASSERT_EQ(Gdiplus::FontFamily::GenericSansSerif(), nullptr);
    dlg.button.SetWindowText("OK");
    dlg.button.LoadImages(0, kSkin, 1);
    uid::Image shot = Shot("skin_without_family.png");
    // Text drawn over the face would change more than the four pixels allowed here.
    EXPECT_LE(Mismatches(shot, 0, 8), 4) << "the normal picture, and no text over it";
}

TEST_F(SkinButton, PressedShowsThePressedImage)
{
    dlg.button.LoadImages(0, kSkin, 1);
    // Shows the button as pressed without a mouse click, so no command is sent and the state holds
    // until it is taken back.
    dlg.button.SendMessage(BM_SETSTATE, TRUE);
    uid::Image shot = Shot("skin_pressed.png");
    EXPECT_LE(Mismatches(shot, 2, 8), 4);
    dlg.button.SendMessage(BM_SETSTATE, FALSE);
}

TEST_F(SkinButton, NineGridKeepsItsCornersAtEverySize)
{
    dlg.button.LoadImages(0, kSkin, 7);
    // The first size keeps the source height of 21 and stretches only the width; the other two
    // stretch both directions.
    const SIZE sizes[] = {{40, 21}, {90, 30}, {150, 48}};
    for (SIZE sz : sizes) {
        dlg.button.SetWindowPos(nullptr, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOZORDER);
        dlg.button.Redraw();
        char name[64];
        sprintf(name, "skin_nine_%ldx%ld.png", sz.cx, sz.cy);
        uid::Image shot = Shot(name);
        CRect rc = ButtonRect();
        const SkinStateImages& n = dlg.button.GetState(0);
        ASSERT_TRUE(n.image);
        // The picture has to be composed anew at the size of the button, not scaled while drawing.
        EXPECT_EQ((LONG)n.image->GetWidth(), sz.cx);
        EXPECT_EQ((LONG)n.image->GetHeight(), sz.cy);
        // Each 7 x 7 corner equals the source corner (shown pixels only), the cut pixels
        // outside the region show the dialog.
        int bad = 0, outside = 0;
        HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(::GetWindowRgn(dlg.button.m_hWnd, rgn), ERROR);
        for (int cy = 0; cy < 2; cy++)
            for (int cx = 0; cx < 2; cx++)
                for (int y = 0; y < 7; y++)
                    for (int x = 0; x < 7; x++) {
                        Gdiplus::ARGB p = strip.At(cx * 14 + x, cy * 14 + y);
                        // Right and bottom corners are counted from the far edge: at a width of 90
                        // the source columns 14 to 20 land on 83 to 89.
                        int bx = cx ? sz.cx - 7 + x : x, by = cy ? sz.cy - 7 + y : y;
                        if (!Strip::Shown(p)) {
                            // A hole in a corner must lie outside the window region at the new
                            // size too. Its colour is not compared, since the dialog shows there.
                            outside += ::PtInRegion(rgn, bx, by) != FALSE;
                            continue;
                        }
                        if ((p >> 24) == 255)
                            bad += !uid::Near(shot.At(rc.left + bx, rc.top + by), Strip::Rgb(p), 8);
                    }
        ::DeleteObject(rgn);
        EXPECT_EQ(bad, 0) << sz.cx << "x" << sz.cy;
        EXPECT_EQ(outside, 0) << sz.cx << "x" << sz.cy;
    }
}

TEST_F(SkinButton, BlinkingAlternatesAndEndsOnTheButtonsOwnPictures)
{
    dlg.button.LoadImages(0, kSkin, 1);
    // A blink without alternates, then one with them: stopping must bring back the own strip.
    dlg.button.StartBlinking(0, 0, 60);
    dlg.button.StopBlinking();
    dlg.button.StartBlinking(0, IDP_BAND, 60);  // 30 x 40: three 10 px states
    // The alternate strip is shown at once: 30 pixels divided by three states make 10.
    EXPECT_EQ(dlg.button.GetState(0).image->GetWidth(), 10u);
    // Indexed by phase. While blinking, the phase changes between 1 and 2; 0 means that nothing
    // blinks.
    bool seen[3] = {};
    // Ends as soon as both phases were seen, at the latest after 40 x 25 ms.
    for (int i = 0; i < 40 && !(seen[1] && seen[2]); i++) {  // bounded: 1 s for two periods
        uid::PumpFor(25);
        seen[dlg.button.GetBlinkPhase()] = true;
    }
    EXPECT_TRUE(seen[1] && seen[2]) << "the phase did not alternate within 1 s";
    dlg.button.StopBlinking();
    EXPECT_EQ(dlg.button.GetBlinkPhase(), 0);
    // The width tells the strips apart: 21 is the button's own, 10 the alternate one.
    EXPECT_EQ(dlg.button.GetState(0).image->GetWidth(), 21u);
    uid::Image shot = Shot("skin_after_blink.png");
    EXPECT_LE(Mismatches(shot, 0, 8), 4);
}

TEST_F(SkinButton, ALinkShowsItsHotColourUnderTheMouseAndOpensItsAddressOnClick)
{
    uid::UrlStub stub;
    // Registers the test's own address scheme, so that the click starts a stub that records its
    // command line instead of a browser.
    ASSERT_TRUE(stub.RegisterScheme("svtest"));
    dlg.button.SetWindowText("Verweis");
    dlg.button.SetTextColors(nullptr, nullptr, nullptr);  // black, medium blue when hot
    dlg.button.SetUrl(true, "svtest:seite?x=1");
    uid::PumpFor(100);
    CRect rc = ButtonRect();
    const uid::Rgb hot = uid::MakeRgb(0, 0, 0xCD);
    uid::Image shot = Shot("skin_link.png");
    // With a tolerance of 30, black text is not taken for the hot blue, whose blue channel is 205.
    EXPECT_EQ(shot.Count(hot, 30, &rc), 0) << "not hot yet";
    EXPECT_GT(shot.Count(uid::MakeRgb(0, 0, 0), 60, &rc), 5) << "the text is drawn";
    ASSERT_TRUE(uid::MoveTo(dlg.button.m_hWnd, POINT{rc.Width() / 2, rc.Height() / 2}, 4));
    ASSERT_TRUE(uid::WaitUntil([&] { return dlg.button.IsHover(); }, uid::kHangGuardMs)) << "hover reached the link";
    // The hover flag can be set before the button has repainted, so new screenshots are taken
    // until the colour appears.
    ASSERT_TRUE(uid::WaitUntil([&] { return Shot("skin_link_hot.png").Count(hot, 30, &rc) > 5; }, uid::kHangGuardMs))
        << "the hot colour is shown";
    ASSERT_TRUE(uid::Click(dlg.button.m_hWnd, POINT{rc.Width() / 2, rc.Height() / 2}));
    // The address is opened by another process, so its entry appears some time after the click has
    // returned.
    ASSERT_TRUE(stub.WaitForEntries(1, uid::kHangGuardMs)) << "the click opened nothing";
    // Searched for and not compared as a whole, because the command line also contains the stub's
    // own part.
    EXPECT_NE(stub.Entries()[0].commandLine.find("svtest:seite?x=1"), std::string::npos) << stub.Entries()[0].commandLine;
}
