// Fonts from the font record and text measuring.
#include "KWFFontTool.h"

#include <gtest/gtest.h>

#include <gdiplus.h>

namespace {
// GDI+ runs from before the first test to after the last one of this suite. GDI+ objects must be
// deleted inside the tests, before the shutdown.
class KwfFont : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&s_token, &input, nullptr);
    }
    static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(s_token); }
    static inline ULONG_PTR s_token = 0;
};
}  // namespace

TEST_F(KwfFont, RecordIsFilledOnceAndFontsFollowIt)
{
    // An unfilled record yields E_FAIL and leaves the font pointer null. GetDefaultGuiFont answers
    // S_OK when it fills the record and S_FALSE when it was filled already.
    KWFFontRecord record{};
    CFont* font = nullptr;
    EXPECT_EQ(CKWFFontTool::CreateFont(0, 10, record, &font), E_FAIL);
    EXPECT_EQ(font, nullptr);
    ASSERT_EQ(CKWFFontTool::GetDefaultGuiFont(record), S_OK);
    EXPECT_TRUE(record.filled);
    EXPECT_NE(record.lf.lfFaceName[0], 0);
    EXPECT_EQ(CKWFFontTool::GetDefaultGuiFont(record), S_FALSE);
    EXPECT_EQ(CKWFFontTool::CreateFont(0, 10, record, nullptr), E_POINTER);

    // The angle is in tenths of a degree, so 900 is a quarter turn. The positive height 20 arrives
    // as -20, which GDI reads as character height without the internal leading. The caller deletes
    // the font.
    ASSERT_EQ(CKWFFontTool::CreateFont(900, 20, record, &font, FW_BOLD), S_OK);
    ASSERT_NE(font, nullptr);
    LOGFONTA lf{};
    font->GetLogFont(&lf);
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfOrientation, 900);
    EXPECT_EQ(lf.lfHeight, -20);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    delete font;

    // Zero height and weight keep the record's.
    ASSERT_EQ(CKWFFontTool::CreateFont(0, 0, record, &font), S_OK);
    font->GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, record.lf.lfHeight);
    EXPECT_EQ(lf.lfWeight, record.lf.lfWeight);
    delete font;

    // Points are converted with the screen's vertical resolution: 12 points at 96 dpi give 12 * 96
    // / 72 = 16, stored as -16.
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(CKWFFontTool::CreateFontPoints(0, 12, record, &font), S_OK);
    font->GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -MulDiv(12, dpi, 72));
    delete font;

    Gdiplus::Font* gdip = nullptr;
    KWFFontRecord empty{};
    EXPECT_EQ(CKWFFontTool::CreateGdipFont(0, 20, empty, &gdip), E_FAIL);
    ASSERT_EQ(CKWFFontTool::CreateGdipFontPoints(0, 8, record, &gdip, FW_BOLD), S_OK);
    ASSERT_NE(gdip, nullptr);
    EXPECT_EQ(gdip->GetLastStatus(), Gdiplus::Ok);
    EXPECT_TRUE(gdip->GetStyle() & Gdiplus::FontStyleBold);
    EXPECT_GT(gdip->GetSize(), 0.0f);
    delete gdip;
}

TEST_F(KwfFont, MaxTextWidthUsesTheWindowsFont)
{
    HWND wnd = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    // At 40 pixels and bold, this font gives widths clearly apart from the default's, so the test
    // shows which font was used.
    HFONT big = CreateFontA(-40, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
    SendMessageA(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(big), FALSE);
    CStringArray texts;
    texts.Add("i");
    texts.Add("WWWWWW");
    texts.Add("");
    HDC dc = GetDC(wnd);
    // The expected width is measured directly with GDI. The old font goes back into the DC before
    // the release, as GDI requires.
    HGDIOBJ old = SelectObject(dc, big);
    SIZE expected{};
    GetTextExtentPoint32A(dc, "WWWWWW", 6, &expected);
    SelectObject(dc, old);
    ReleaseDC(wnd, dc);

    CWnd* window = CWnd::FromHandle(wnd);
    EXPECT_EQ(GetMaxTextWidth(window, texts), expected.cx);
    // Without a window the text is measured in another, smaller font, so the width is positive but
    // below the one above.
    int onDesktop = GetMaxTextWidth(nullptr, texts);
    EXPECT_GT(onDesktop, 0);
    EXPECT_LT(onDesktop, expected.cx);
    CStringArray none;
    EXPECT_EQ(GetMaxTextWidth(window, none), 0);
    // WM_SETFONT does not hand over ownership, so the test deletes the font itself, after the
    // window that uses it is gone.
    DestroyWindow(wnd);
    DeleteObject(big);
}
