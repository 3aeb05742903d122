// The form base on a real window: header, tooltips for controls with a string, no scroll bars
// when the form is smaller than its template, the shadowed top edge.
#include <gtest/gtest.h>

#include "VixFormView.h"
#include "uidriver.h"
#include "sonvix_form_res.h"

namespace {

void Pump()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
}

class CTestForm : public CVixFormView {
public:
    CTestForm() : CVixFormView(IDD_TEST_FORM) {}
    // Tools with a text of their own (the others ask back and show nothing).
    int ToolsWithText()
    {
        if (!m_toolTip.m_hWnd)
            return -1;
        int n = 0;
        const int count = m_toolTip.GetToolCount();
        for (int i = 0; i < count; ++i) {
            char text[256] = {};
            TOOLINFOA ti = {};
            ti.cbSize = sizeof ti;
            ti.lpszText = text;
            if (::SendMessageA(m_toolTip.m_hWnd, TTM_ENUMTOOLSA, i, reinterpret_cast<LPARAM>(&ti)) &&
                ti.lpszText != LPSTR_TEXTCALLBACKA && text[0] != '\0')
                ++n;
        }
        return n;
    }
};

COLORREF ScreenPixel(HWND wnd, int x, int y)
{
    POINT pt{x, y};
    ::ClientToScreen(wnd, &pt);
    HDC dc = ::GetDC(nullptr);
    const COLORREF c = ::GetPixel(dc, pt.x, pt.y);
    ::ReleaseDC(nullptr, dc);
    return c;
}

} // namespace

TEST(VixFormView, ToolTipsNoScrollBarsAndTopEdge)
{
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Formular", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20, 420, 200,
                               nullptr, nullptr));
    auto* form = new CTestForm;
    ASSERT_TRUE(form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 120), &frame,
                             AFX_IDW_PANE_FIRST));
    form->OnInitialUpdate();
    frame.ShowWindow(SW_SHOWNORMAL);
    Pump();

    // Two of the four children have a string of their id (the header 1010 has none).
    EXPECT_EQ(form->ToolsWithText(), 2);

    // Far smaller than the template (390x200 dialog units): still no scroll bars.
    form->MoveWindow(0, 0, 250, 100);
    Pump();
    const LONG style = ::GetWindowLongA(form->m_hWnd, GWL_STYLE);
    EXPECT_EQ(style & (WS_HSCROLL | WS_VSCROLL), 0) << std::hex << style;

    // The top edge: rows 0..3 dark to light, polled until painted (only a hang reaches the
    // guard: the screen shows the paint late on a busy machine).
    const COLORREF expected[4] = {RGB(0x81, 0x81, 0x81), RGB(0xA8, 0xA8, 0xA8), RGB(0xC3, 0xC3, 0xC3),
                                  RGB(0xE2, 0xE2, 0xE2)};
    bool ok = false;
    for (const DWORD start = GetTickCount(); !ok && GetTickCount() - start < uid::kHangGuardMs;) {
        form->RedrawWindow();
        Pump();
        ok = true;
        for (int y = 0; y < 4; ++y)
            ok = ok && ScreenPixel(form->m_hWnd, 200, y) == expected[y];
        if (!ok)
            Sleep(100);
    }
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(ScreenPixel(form->m_hWnd, 200, y), expected[y]) << "row " << y;
    uid::CaptureWindow(frame.m_hWnd).SavePng(uid::ArtifactPath("sonvix_form.png"));
    frame.DestroyWindow();
    Pump();
}

// A form that is hidden when it is set up (the pages not shown at start) gets the same
// tooltips once the mouse moves over it.
TEST(VixFormView, HiddenFormGetsToolTipsWhenTheMouseComes)
{
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Formular", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20, 420, 200,
                               nullptr, nullptr));
    auto* form = new CTestForm;
    ASSERT_TRUE(form->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 300, 120), &frame, AFX_IDW_PANE_FIRST));
    form->OnInitialUpdate();
    frame.ShowWindow(SW_SHOWNORMAL);
    form->ShowWindow(SW_SHOWNA);
    Pump();
    // The driver's move is pumped by the driver; the last step goes through the program's own
    // message translation, as in the application's loop.
    ASSERT_TRUE(uid::MoveTo(form->m_hWnd, POINT{150, 60}, 4));
    INPUT step{};
    step.type = INPUT_MOUSE;
    step.mi.dx = 5;
    step.mi.dwFlags = MOUSEEVENTF_MOVE;
    ASSERT_EQ(::SendInput(1, &step, sizeof step), 1u);
    for (const DWORD start = GetTickCount();
         form->ToolsWithText() != 2 && GetTickCount() - start < uid::kHangGuardMs;) {
        Pump();
        Sleep(100);
    }
    EXPECT_EQ(form->ToolsWithText(), 2);
    frame.DestroyWindow();
    Pump();
}
