// Window utilities on real windows: ellipsis shortening measured in a real font, a control
// recreated with another style, child tooltips from the string table, moving and showing
// groups of children.
#include "KWFWindowUtil.h"
#include "KWFResource.h"

#include <afxctrls.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A real top level window for the children, of the system's STATIC class so that none has to be
// registered. It is visible because IsWindowVisible is false for a child of a hidden parent.
struct Parent {
    HWND wnd = nullptr;
    HFONT font = nullptr;
    Parent()
    {
        wnd = CreateWindowExA(0, "STATIC", "Eltern", WS_POPUP | WS_VISIBLE | WS_CAPTION, 40, 40, 320, 240, nullptr,
                              nullptr, nullptr, nullptr);
        font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
        // The window only remembers the font and does not own it. The destructor therefore deletes
        // it, after the window and its children are gone.
        SendMessageA(wnd, WM_SETFONT, WPARAM(font), FALSE);
    }
    ~Parent()
    {
        DestroyWindow(wnd);
        DeleteObject(font);
    }
    HWND Child(const char* cls, const char* text, int id, int x, int y, DWORD style = 0)
    {
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, 80, 20, wnd, HMENU(INT_PTR(id)),
                               nullptr, nullptr);
    }
    // MapWindowPoints takes the rectangle as two points and turns screen into client coordinates
    // of the parent, the ones Child was called with.
    RECT ChildRect(HWND child) const
    {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, wnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

TEST(WindowUtil, CompactTextToWidthCutsWithAnEllipsisUntilItFits)
{
    HDC screen = GetDC(nullptr);
    // A memory DC is enough, since the text is only measured. The test's own measuring uses the
    // same DC and font as the function, so the widths can be compared to the pixel.
    HDC hdc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    HGDIOBJ old = SelectObject(hdc, font);
    CDC* dc = CDC::FromHandle(hdc);
    auto width = [&](const CString& s) {
        SIZE sz{};
        GetTextExtentPoint32A(hdc, s, s.GetLength(), &sz);
        return int(sz.cx);
    };
    const CString longText = "Eigene Musik und Hörbücher aus dem Archiv";
    const int full = width(longText);

    struct Case {
        int rectWidth;
        bool inPlace;
        bool expectOk;
        bool expectChanged;
    } cases[] = {
        {full + 2, true, true, false},     // fits: unchanged
        {full / 2, true, true, true},      // cut, with "..."
        {full / 2, false, true, false},    // not in place: the answer only
        {2, true, false, false},           // not even "..." fits: false, unchanged
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.rectWidth);
        CString text = longText;
        // The rectangle starts at 10, not 0, so that taking its right edge for its width would
        // show.
        const bool ok = CompactTextToWidth(RECT{10, 0, 10 + c.rectWidth, 20}, dc, text, c.inPlace);
        EXPECT_EQ(ok, c.expectOk);
        EXPECT_EQ(text != longText, c.expectChanged) << (LPCSTR)text;
        if (c.expectChanged) {
            EXPECT_EQ(text.Right(3), CString("..."));
            // One pixel of the rectangle stays unused, which is why the first case needs full + 2
            // and not full to be clearly on the fitting side.
            EXPECT_LE(width(text), c.rectWidth - 1);
            // One more character would not have fitted.
            CString longer = longText.Left(text.GetLength() - 3 + 1) + "...";
            // The kept part is the length less the 3 dots. With one character more it must be too
            // wide, which proves that no more was cut than needed.
            EXPECT_GT(width(longer), c.rectWidth - 1);
            EXPECT_EQ(longText.Left(text.GetLength() - 3), text.Left(text.GetLength() - 3));
        }
    }
    // The old font goes back in first, because a font still selected into a DC must not be
    // deleted.
    SelectObject(hdc, old);
    DeleteObject(font);
    DeleteDC(hdc);
}

TEST(WindowUtil, GradientRectFillsEqualBandsInFixedPointSteps)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC: a fresh memory DC holds a monochrome bitmap, and one compatible
    // with it would have no colours.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 120, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bmp);
    const struct {
        int width, bands;
        COLORREF from, to;
        int expectBands;
    } cases[] = {
        {100, 20, RGB(200, 200, 200), RGB(127, 127, 127), 20},  // the slider channel's gradient
        {103, 20, RGB(0, 50, 255), RGB(255, 50, 0), 20},        // the last band takes the rest
        {7, 100, RGB(10, 20, 30), RGB(40, 50, 60), 7},          // at most one band per pixel
        {50, 0, RGB(90, 80, 70), RGB(0, 0, 0), 1},              // below 2: one band of the first colour
    };
    for (auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " px, " << c.bands << " bands");
        RECT all{0, 0, 120, 20};
        // White all over, so that any pixel painted outside the rectangle can be told at the end.
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        DrawGradientRect(RECT{5, 2, 5 + c.width, 18}, CDC::FromHandle(dc), c.from, c.to, c.bands);
        const int bandWidth = c.width / c.expectBands;
        for (int x = 5; x < 5 + c.width; ++x) {
            // For 103 pixels and 20 bands a band is 103 / 20 = 5 wide. The offsets 100 to 102
            // would give band 20, which does not exist, and min puts them into band 19.
            const int i = std::min((x - 5) / bandWidth, c.expectBands - 1);
            // The step is cut to a whole number of 1/256 before it is multiplied. From 200 to 127
            // in 20 bands it is -18688 / 20 = -934; band 19 has (51200 - 17746) / 256 = 130. The
            // last band thus stops short of the end colour.
            auto channel = [&](int a, int b) { return (a * 256 + i * ((b - a) * 256 / c.expectBands)) / 256; };
            const COLORREF want = RGB(channel(GetRValue(c.from), GetRValue(c.to)),
                                      channel(GetGValue(c.from), GetGValue(c.to)),
                                      channel(GetBValue(c.from), GetBValue(c.to)));
            ASSERT_EQ(GetPixel(dc, x, 10), want) << "x " << x;
            // Rows 2 and 17 are the first and last of the rectangle, whose bottom 18 is not part
            // of it.
            ASSERT_EQ(GetPixel(dc, x, 2), want);
            ASSERT_EQ(GetPixel(dc, x, 17), want);
        }
        if (c.from == RGB(200, 200, 200))  // the slider channel ends in grey 130
            EXPECT_EQ(GetPixel(dc, 5 + c.width - 1, 10), RGB(130, 130, 130));
        // Nothing outside the rectangle.
        EXPECT_EQ(GetPixel(dc, 4, 10), RGB(255, 255, 255));
        // The right edge does not belong to the rectangle either: 5 + width is the first column
        // that must have stayed white.
        EXPECT_EQ(GetPixel(dc, 5 + c.width, 10), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(dc, 10, 1), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(dc, 10, 18), RGB(255, 255, 255));
    }
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST(WindowUtil, RecreateControlWithStyleKeepsPlaceIdTextAndTakesTheParentsFont)
{
    Parent parent;
    HWND first = parent.Child("EDIT", "1234", 1207, 30, 60, ES_AUTOHSCROLL | WS_BORDER);
    // Created after the edit control, so it is the next sibling; the check of the tab order at the
    // end relies on that.
    HWND next = parent.Child("BUTTON", "Weiter", 1208, 30, 100);
    const RECT before = parent.ChildRect(first);
    const LONG_PTR exBefore = GetWindowLongPtrA(first, GWL_EXSTYLE);
    CWnd edit;
    edit.Attach(first);
    CWnd* p = CWnd::FromHandle(parent.wnd);

    // The first argument is the style to remove, the last the style to add. ES_AUTOHSCROLL is
    // already set, so nothing changes and the window must not be replaced.
    EXPECT_FALSE(RecreateControlWithStyle(0, &edit, p, ES_AUTOHSCROLL)) << "an unchanged style does nothing";
    EXPECT_EQ(edit.m_hWnd, first);

    ASSERT_TRUE(RecreateControlWithStyle(ES_AUTOHSCROLL, &edit, p, ES_RIGHT | ES_NUMBER));
    ASSERT_TRUE(IsWindow(edit.m_hWnd));
    // The old window is destroyed and the CWnd now holds the new one: a handle kept from before
    // the call is no longer valid.
    EXPECT_FALSE(IsWindow(first));
    const DWORD style = DWORD(GetWindowLongPtrA(edit.m_hWnd, GWL_STYLE));
    EXPECT_FALSE(style & ES_AUTOHSCROLL);
    EXPECT_TRUE(style & ES_RIGHT);
    EXPECT_TRUE(style & ES_NUMBER);
    EXPECT_EQ(GetWindowLongPtrA(edit.m_hWnd, GWL_EXSTYLE), exBefore);
    EXPECT_EQ(GetDlgCtrlID(edit.m_hWnd), 1207);
    const RECT after = parent.ChildRect(edit.m_hWnd);
    EXPECT_TRUE(EqualRect(&before, &after));
    char text[32] = "";
    GetWindowTextA(edit.m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, "1234");
    // The first control was never given a font, so this one can only come from the parent.
    EXPECT_EQ(HFONT(SendMessageA(edit.m_hWnd, WM_GETFONT, 0, 0)), parent.font);
    EXPECT_EQ(GetWindow(edit.m_hWnd, GW_HWNDNEXT), next) << "the tab order is kept";
    // Takes the handle away from the CWnd, whose destructor would otherwise destroy the control.
    // It goes with the parent window instead.
    edit.Detach();
}

TEST(WindowUtil, ChildToolTipsTakeTheStringOfTheChildsId)
{
    Parent parent;
    HWND kb = parent.Child("BUTTON", "a", IDS_KWF_KB, 10, 10);
    HWND mb = parent.Child("BUTTON", "b", IDS_KWF_MB, 10, 40);
    // No string has this id, so the tool is added without a text of its own.
    HWND none = parent.Child("BUTTON", "c", 4711, 10, 70);
    CToolTipCtrl tip;
    // A width of -1 stands for a quarter of the screen width; the last argument is how long a tip
    // stays up, in milliseconds.
    ASSERT_TRUE(AddChildToolTips(CWnd::FromHandle(parent.wnd), &tip, -1, 10000));
    EXPECT_EQ(tip.GetToolCount(), 3);
    EXPECT_EQ(int(tip.SendMessage(TTM_GETMAXTIPWIDTH)), GetSystemMetrics(SM_CXSCREEN) / 4);
    EXPECT_EQ(int(tip.SendMessage(TTM_GETDELAYTIME, TTDT_AUTOPOP)), 10000);
    const struct {
        HWND child;
        const char* text;
    } tools[] = {{kb, "KB"}, {mb, "MB"}, {none, nullptr}};
    for (auto& t : tools) {
        char buf[80] = "";
        TTTOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = parent.wnd;
        // Tools are registered with the child's window handle as id and the parent as owner. Both
        // must match for the query to find one.
        ti.uId = UINT_PTR(t.child);
        ti.lpszText = buf;
        ASSERT_TRUE(tip.SendMessage(TTM_GETTOOLINFOA, 0, LPARAM(&ti))) << GetDlgCtrlID(t.child);
        if (t.text) {
            tip.SendMessage(TTM_GETTEXTA, sizeof buf, LPARAM(&ti));
            EXPECT_STREQ(buf, t.text);
        } else {
            // The tip control then asks for the text by a notification when it is about to show
            // the tip.
            EXPECT_EQ(ti.lpszText, LPSTR_TEXTCALLBACKA);
        }
    }
    CToolTipCtrl sized;
    ASSERT_TRUE(AddChildToolTips(CWnd::FromHandle(parent.wnd), &sized, 250, 3000));
    EXPECT_EQ(int(sized.SendMessage(TTM_GETMAXTIPWIDTH)), 250);
    tip.DestroyWindow();
    sized.DestroyWindow();
}

TEST(WindowUtil, ShiftAndShowChildrenByPosition)
{
    // With above set, the children above y move instead of those below: for -5 and 60 the tops 10
    // and 50 become 5 and 45, and 90 stays.
    const struct {
        int dy, y;
        bool grow, above;
        int tops[3];  // children start at 10, 50, 90
        int growth;
    } cases[] = {
        {20, 40, true, false, {10, 70, 110}, 20},
        {20, 50, false, false, {10, 50, 110}, 0},   // "greater than": a child at y stays
        {-5, 60, true, true, {5, 45, 90}, -5},
        {30, 200, true, false, {10, 50, 90}, 0},    // nothing moved: no growth
    };
    for (auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "dy " << c.dy << " y " << c.y);
        // A new parent for each case, so that the children start at 10, 50 and 90 again.
        Parent parent;
        HWND kids[3] = {parent.Child("STATIC", "1", 1, 10, 10), parent.Child("STATIC", "2", 2, 20, 50),
                        parent.Child("STATIC", "3", 3, 30, 90)};
        // Its top of 60 lies beyond the 40 of the first case, so it would be moved if the function
        // went down to children of children.
        HWND grandchild = CreateWindowExA(0, "STATIC", "x", WS_CHILD, 0, 60, 5, 5, kids[0], nullptr, nullptr, nullptr);
        RECT client0;
        GetClientRect(parent.wnd, &client0);
        ShiftChildWindows(parent.wnd, c.dy, c.y, c.grow, c.above);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(parent.ChildRect(kids[i]).top, c.tops[i]) << "child " << i;
            EXPECT_EQ(parent.ChildRect(kids[i]).left, 10 * (i + 1));
            EXPECT_EQ(parent.ChildRect(kids[i]).bottom - parent.ChildRect(kids[i]).top, 20);
        }
        RECT gc;
        GetWindowRect(grandchild, &gc);
        MapWindowPoints(nullptr, kids[0], reinterpret_cast<POINT*>(&gc), 2);
        EXPECT_EQ(gc.top, 60) << "only direct children move";
        RECT client1;
        GetClientRect(parent.wnd, &client1);
        // The client area is compared, not the window, as the caption and borders do not change. A
        // negative shift makes the parent smaller.
        EXPECT_EQ(client1.bottom - client0.bottom, c.growth);
        EXPECT_EQ(client1.right, client0.right);
    }

    Parent parent;
    HWND a = parent.Child("STATIC", "a", 1, 10, 10), b = parent.Child("STATIC", "b", 2, 10, 50),
         d = parent.Child("STATIC", "c", 3, 200, 50);
    // Children are 80 by 20. Only b, from 10,50 to 90,70, lies in the rectangle: a ends at 30,
    // above it, and d starts at 200, to the right of it. True hides what is inside.
    ShowChildWindowsInRect(parent.wnd, RECT{0, 40, 100, 100}, true);
    EXPECT_TRUE(IsWindowVisible(a));
    EXPECT_FALSE(IsWindowVisible(b));
    EXPECT_TRUE(IsWindowVisible(d));
    ShowChildWindowsInRect(parent.wnd, RECT{0, 0, 100, 100}, false);
    EXPECT_TRUE(IsWindowVisible(b));

    // Class names are compared without regard to case, and a null window belongs to no class.
    EXPECT_TRUE(IsWindowClass(a, "static"));
    EXPECT_TRUE(IsWindowClass(a, "STATIC"));
    EXPECT_FALSE(IsWindowClass(a, "Button"));
    EXPECT_FALSE(IsWindowClass(nullptr, "Static"));
}

}  // namespace
