// The framework button's ClearType erase and the static bitmap's natural, fitted and
// stretched forms, on a real dialog under the screen.
#include <gtest/gtest.h>

#include <string>

#include "KWFButton.h"
#include "KWFUxTheme.h"
#include "kwf_buttons_res.h"
#include "kwf_look_util.h"

using namespace look;

namespace {

// Sets "FontSmoothingType" for the test's life and puts the old value back.
class FontSmoothing {
public:
    // Keeps the old value as raw bytes with its type, so that it can go back in the same form.
    // IsClearTypeEnabled is called for its effect once the registry has changed; its result is
    // dropped.
    explicit FontSmoothing(DWORD value)
    {
        HKEY key;
        if (::RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                              &key, nullptr) != ERROR_SUCCESS)
            return;
        char old[64] = "";
        DWORD size = sizeof old - 1, type = 0;
        m_had = ::RegQueryValueExA(key, "FontSmoothingType", nullptr, &type, (BYTE*)old, &size) == ERROR_SUCCESS;
        m_type = type;
        m_old.assign(old, size);
        ::RegSetValueExA(key, "FontSmoothingType", 0, REG_DWORD, (const BYTE*)&value, sizeof value);
        ::RegCloseKey(key);
        IsClearTypeEnabled(true);
    }
    ~FontSmoothing()
    {
        HKEY key;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
            // A value that was absent before is deleted, not written back empty.
            if (m_had)
                ::RegSetValueExA(key, "FontSmoothingType", 0, m_type, (const BYTE*)m_old.data(), DWORD(m_old.size()));
            else
                ::RegDeleteValueA(key, "FontSmoothingType");
            ::RegCloseKey(key);
        }
        IsClearTypeEnabled(true);
    }

private:
    bool m_had = false;
    DWORD m_type = REG_DWORD;
    // Bytes, not text: zeros may occur inside, so the length counts. A REG_DWORD of 2 is held as
    // 02 00 00 00.
    std::string m_old;
};

class CButtonsDlg : public CLookDlg {
public:
    CButtonsDlg() : CLookDlg(IDD_PATHS, FALSE) {}
};

const COLORREF kDialogGreen = RGB(0, 160, 0);

struct Buttons : ::testing::Test {
    CButtonsDlg dlg;
    void SetUp() override
    {
        // The erase test counts this green pixel by pixel, so the background has to be set before
        // the dialog shows and be the same colour all over.
        FreshManager()->SetDialogBackground(kDialogGreen, kDialogGreen, 1);
        ASSERT_TRUE(Show(dlg, IDD_PATHS));
    }
    void TearDown() override { dlg.DestroyWindow(); }
};

}  // namespace

TEST_F(Buttons, WithClearTypeAndNoThemeTheButtonErasesWithTheDialogsColour)
{
    ASSERT_FALSE(IsThemed(true)) << "this machine draws without visual styles";
    for (DWORD smoothing : {2u, 1u}) {
        // Must stand before the button, whose NeedsRepaint answer follows this setting. It lives
        // for one round, so the old value is put back before the next round saves it again.
        FontSmoothing setting(smoothing);
        const bool clearType = smoothing == 2;
        CKWFButton button;
        EXPECT_EQ(button.NeedsRepaint(), clearType) << smoothing;
        ASSERT_TRUE(button.SubclassDlgItem(IDC_PLAIN, &dlg));
        CRect rc;
        button.GetClientRect(&rc);
        MemDC mem(rc.Width(), rc.Height(), RGB(255, 255, 255));
        // Sent by hand with the DC in wParam, so the erase alone lands in the memory bitmap,
        // without a paint on the screen.
        button.SendMessage(WM_ERASEBKGND, (WPARAM)mem.dc.m_hDC);
        const uid::Image img = mem.Image();
        const int green = img.Count(Rgb(kDialogGreen), 0);
        if (clearType)
            EXPECT_EQ(green, rc.Width() * rc.Height()) << "the whole button is the dialog's colour";
        else
            EXPECT_EQ(green, 0) << "the default erase";
        // The same dialog control is subclassed again in the next round, and this round's button
        // object ends here, so the window must let go of it first.
        button.UnsubclassWindow();
    }
}

TEST_F(Buttons, AStaticBitmapFittedInASunkenBorderKeepsTheBitmapsAspect)
{
    CKWFStaticBmp picture;
    ASSERT_TRUE(picture.SubclassDlgItem(IDC_PICTURE, &dlg));
    EXPECT_EQ(picture.LoadBitmap(4711), E_FAIL);
    EXPECT_FALSE(picture.HasBitmap());
    ASSERT_EQ(picture.LoadBitmap(IDB_RGB13x7), S_OK);
    CRect before, client;
    // Has to be read ahead of the first paint, since that paint resizes the control. `before` and
    // `after` are both turned into the dialog's client coordinates.
    picture.GetWindowRect(&before);
    dlg.ScreenToClient(&before);
    picture.Invalidate();
    ASSERT_TRUE(uid::WaitUntil([&] { return picture.m_bFitted != 0; }, uid::kHangGuardMs))
        << "the first paint fits the control";
    uid::PumpFor(100);
    picture.GetClientRect(&client);
    CRect after;
    picture.GetWindowRect(&after);
    dlg.ScreenToClient(&after);
    // 13 x 7 inside the old client area, centred, the border around it.
    EXPECT_EQ(client.Width(), before.Width() - 2) << "as wide as the old client area";
    // Heights are whole pixels, so one pixel of error moves the scaled ratio by 13 / width. At
    // width 130 the exact height is 70, and 71 would give 7.1.
    EXPECT_NEAR(client.Height() * 13.0 / client.Width(), 7.0, 13.0 / client.Width());
    EXPECT_EQ(after.Width(), client.Width() + 2);
    EXPECT_EQ(after.left, before.left);
    EXPECT_NEAR(after.CenterPoint().y, before.CenterPoint().y, 1);
    // The picture fills the client area: its corners show the bitmap's corner pixels.
    uid::Image shot = uid::CaptureWindow(picture.m_hWnd);
    shot.SavePng(uid::ArtifactPath("static_bmp_fit.png"));
    // Example: (12, 6), the last pixel of the 13 x 7 bitmap, gives 258 % 256 = 2, 276 % 256 = 20
    // and 255 - 204 = 51.
    auto pixel = [](int x, int y) {  // the bitmap's own colours (see the picture script)
        return uid::MakeRgb((x * 19 + y * 5) % 256, (x * 3 + y * 40) % 256, (255 - x * 17) % 256);
    };
    EXPECT_TRUE(uid::Near(shot.At(0, 0), pixel(0, 0), 8));
    EXPECT_TRUE(uid::Near(shot.At(shot.width - 1, shot.height - 1), pixel(12, 6), 8));
    picture.UnsubclassWindow();
}

TEST_F(Buttons, AStaticBitmapAtNaturalSizeLetsTheTransparentColourThrough)
{
    CKWFStaticBmp picture;
    picture.m_bNaturalSize = TRUE;
    picture.m_bTransparent = TRUE;
    picture.m_transparentColor = RGB(0, 0, 255);  // the bitmap's pixel (0, 0)
    ASSERT_TRUE(picture.SubclassDlgItem(IDC_PICTURE, &dlg));
    ASSERT_EQ(picture.LoadBitmap(IDB_RGB13x7), S_OK);
    // Without its edge the window is exactly as large as the bitmap, which the 13 x 7 checks need.
    // SWP_FRAMECHANGED makes Windows work out the frame anew.
    picture.ModifyStyleEx(WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
    dlg.Invalidate();
    ASSERT_TRUE(uid::WaitUntil([&] { return picture.m_bSized != 0; }, uid::kHangGuardMs))
        << "the first paint sizes the control";
    uid::PumpFor(100);
    CRect rc;
    picture.GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 13);
    EXPECT_EQ(rc.Height(), 7);
    uid::Image shot = uid::CaptureWindow(picture.m_hWnd);
    EXPECT_FALSE(uid::Near(shot.At(0, 0), uid::MakeRgb(0, 0, 255), 8)) << "the key colour is not drawn";
    // Pixel (1, 0) by the formula in the test above: 19, 3 and 255 - 17 = 238. It shows that the
    // neighbour of the key-coloured pixel is still drawn.
    EXPECT_TRUE(uid::Near(shot.At(1, 0), uid::MakeRgb(19, 3, 238), 8));
    picture.UnsubclassWindow();
}
