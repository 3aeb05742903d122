// The layout engine on a real dialog: hidden group boxes with "$Geometry:" rules, bindings
// made in code, resizing by messages, the minimum tracking size, and sizing stopping at
// the minimum.
//
// Environment: SV_EXPECT_DPI=<n> makes the test check that the screen runs at n dots per
// inch (the 192 dpi run uses a prefix of its own); KWF_LAYOUT_HOLD_MS=<n> keeps the resized
// dialog on screen that long (for a screenshot).
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <map>
#include <ostream>
#include <string>

#include "KWFResizeableDialog.h"
#include <afxocc.h>
#include <exdisp.h>
#include "kwf_layout_gui_res.h"

// Readable rectangles in failure messages.
void PrintTo(const CRect& r, std::ostream* os)
{
    *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

// The bound of a wait for the browser control to make its document window: only a hang
// reaches it (on a machine loaded several times over that can take many seconds); the test's
// time-out ends a test that no longer moves.
constexpr DWORD kHangGuardMs = 180000;

class CLayoutTestDlg : public CKWFResizeableDialog {
public:
    CLayoutTestDlg() : CKWFResizeableDialog(IDD_LAYOUT) {}
    bool boundEarly = true;
    bool boundByCode = false;
    bool boundMissing = true;
    BOOL OnInitDialog() override {
        CKWFResizeableDialog::OnInitDialog();
        boundByCode = BindControlByFactors(IDC_CODE_BOUND, 1, 0.5, 0, 0);
        boundMissing = BindControlByFactors(4711, 1, 1, 0, 0);
        return TRUE;
    }
};

struct Rects {
    std::map<int, CRect> r;
};

CRect ChildRect(CWnd& dlg, int id)
{
    CRect rc;
    ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, id), &rc);
    dlg.ScreenToClient(&rc);
    return rc;
}

const int kIds[] = {IDC_EDIT_TOP, IDC_LIST, IDC_LABEL, IDC_HALF_RIGHT, IDC_OKBTN, IDC_CODE_BOUND};

int ScreenDpi()
{
    HDC hdc = ::GetDC(nullptr);
    int dpi = ::GetDeviceCaps(hdc, LOGPIXELSX);
    ::ReleaseDC(nullptr, hdc);
    return dpi;
}

void Pump()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

struct LayoutDialog : ::testing::Test {
    CLayoutTestDlg dlg;
    CRect client0;
    std::map<int, CRect> initial;
    // The client growth that brings the window to its minimum tracking size (0 at 96 dpi,
    // where the minimum is the initial size; the window cannot be made smaller).
    int baseDx = 0, baseDy = 0;

    void SetUp() override {
        if (const char* dpi = std::getenv("SV_EXPECT_DPI"))
            ASSERT_EQ(ScreenDpi(), std::atoi(dpi));
        // Binding before the window exists is refused.
        EXPECT_FALSE(dlg.BindControlByFactors(IDC_OKBTN, 1, 1, 0, 0));
        ASSERT_TRUE(dlg.Create(IDD_LAYOUT));
        dlg.SetWindowPos(nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        dlg.ShowWindow(SW_SHOWNORMAL);
        Pump();
        dlg.GetClientRect(&client0);
        for (int id : kIds)
            initial[id] = ChildRect(dlg, id);
        MINMAXINFO mmi{};
        dlg.SendMessage(WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
        CRect rcWnd;
        dlg.GetWindowRect(&rcWnd);
        baseDx = std::max(0, (int)mmi.ptMinTrackSize.x - (rcWnd.Width() - client0.Width()) - client0.Width());
        baseDy = std::max(0, (int)mmi.ptMinTrackSize.y - (rcWnd.Height() - client0.Height()) - client0.Height());
    }
    void TearDown() override {
        dlg.DestroyWindow();
        Pump();
    }
    // Resizes the window so that its client area grows by (dx, dy).
    void GrowClient(int dx, int dy) {
        CRect rcWnd;
        dlg.GetWindowRect(&rcWnd);
        CRect rcClient;
        dlg.GetClientRect(&rcClient);
        int w = rcWnd.Width() - rcClient.Width() + client0.Width() + dx;
        int h = rcWnd.Height() - rcClient.Height() + client0.Height() + dy;
        dlg.SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
        CRect now;
        dlg.GetClientRect(&now);
        ASSERT_EQ(now.Width(), client0.Width() + dx);
        ASSERT_EQ(now.Height(), client0.Height() + dy);
    }
};

TEST_F(LayoutDialog, MarkerBoxesAndCodeBindingsPlaceTheChildren)
{
    EXPECT_TRUE(dlg.boundByCode);
    EXPECT_FALSE(dlg.boundMissing);
    // The five controls inside markers and the one bound in code; markers themselves are
    // not bound.
    EXPECT_EQ(dlg.GetBindings().GetCount(), 6);
    EXPECT_EQ(dlg.GetBindings().Find(IDC_G_MOVE), nullptr);

    const int dx = baseDx + 61, dy = baseDy + 41;
    GrowClient(dx, dy);
    std::map<int, CRect> expected = initial;
    expected[IDC_EDIT_TOP].right += dx;                                  // CX
    expected[IDC_LIST].right += dx;                                      // CX+CY
    expected[IDC_LIST].bottom += dy;
    expected[IDC_LABEL].OffsetRect(dx / 2, dy);                          // x+Y
    expected[IDC_HALF_RIGHT].OffsetRect(dx / 2, dy);                     // X[0.5]+CX[0.5]+Y
    expected[IDC_HALF_RIGHT].right += dx / 2;
    expected[IDC_OKBTN].OffsetRect(dx, dy);                              // X+Y
    expected[IDC_CODE_BOUND].OffsetRect(dx, (int)(dy * 0.5));            // factors (1, 0.5, 0, 0)
    for (int id : kIds)
        EXPECT_EQ(ChildRect(dlg, id), expected[id]) << "control " << id;

    if (const char* hold = std::getenv("KWF_LAYOUT_HOLD_MS")) {
        dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        DWORD end = ::GetTickCount() + (DWORD)std::atoi(hold);
        while (::GetTickCount() < end) {
            Pump();
            ::Sleep(20);
        }
    }

    // Back to the initial size (where the minimum allows it): every control at its
    // initial place.
    if (baseDx == 0 && baseDy == 0) {
        GrowClient(0, 0);
        for (int id : kIds)
            EXPECT_EQ(ChildRect(dlg, id), initial[id]) << "control " << id;
    }
}

TEST_F(LayoutDialog, RebindingKeepsTheFirstRectangleAndPlace)
{
    GrowClient(baseDx + 50, baseDy);
    // Rebinding the OK button (bound by its marker) while the window is larger keeps its
    // initial rectangle and list position; only the rule changes.
    const KWFResizeableWnd::CBindCtlToConstraint* before = dlg.GetBindings().Find(IDC_OKBTN);
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(dlg.BindControlBySpec(IDC_OKBTN, "CX"));
    EXPECT_EQ(dlg.GetBindings().Find(IDC_OKBTN), before);
    EXPECT_EQ(before->m_rcInitial, initial[IDC_OKBTN]);
    EXPECT_EQ(before->m_constraint.flags, CResizeConstraint::CX);
    GrowClient(baseDx + 80, baseDy);
    CRect expected = initial[IDC_OKBTN];
    expected.right += baseDx + 80;
    expected.bottom = expected.top + initial[IDC_OKBTN].Height();
    EXPECT_EQ(ChildRect(dlg, IDC_OKBTN), expected);
    // An over-long spec is refused and changes nothing.
    std::string longSpec(300, 'X');
    EXPECT_FALSE(dlg.BindControlBySpec(IDC_OKBTN, longSpec.c_str()));
    EXPECT_EQ(before->m_constraint.flags, CResizeConstraint::CX);
}

TEST_F(LayoutDialog, MinimumTrackingSizeFollowsTheScreenResolution)
{
    const int dpi = ScreenDpi();
    const int factor = dpi / 96;
    MINMAXINFO mmi{};
    dlg.SendMessage(WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    const int frameW = 2 * ::GetSystemMetrics(SM_CXFRAME);
    const int frameH = ::GetSystemMetrics(SM_CYCAPTION) + 2 * ::GetSystemMetrics(SM_CYFRAME);
    EXPECT_EQ(mmi.ptMinTrackSize.x, (client0.Width() + frameW) * factor);
    EXPECT_EQ(mmi.ptMinTrackSize.y, (client0.Height() + frameH) * factor);
    RECT work;
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(mmi.ptMaxSize.x, work.right - work.left);

    // Sizing (SetWindowPos, which asks WM_GETMINMAXINFO through the default
    // WM_WINDOWPOSCHANGING handling) stops at the minimum.
    dlg.SetWindowPos(nullptr, 0, 0, mmi.ptMinTrackSize.x + 100, mmi.ptMinTrackSize.y + 100,
                     SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    CRect rcBefore;
    dlg.GetWindowRect(&rcBefore);
    ASSERT_EQ(rcBefore.Width(), mmi.ptMinTrackSize.x + 100);
    dlg.SetWindowPos(nullptr, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    CRect rcAfter;
    dlg.GetWindowRect(&rcAfter);
    EXPECT_EQ(rcAfter.Width(), mmi.ptMinTrackSize.x);
    EXPECT_EQ(rcAfter.Height(), mmi.ptMinTrackSize.y);
}

// A hosted control (the system's browser control in place of the list) follows its rule;
// it is moved at once, outside the deferred batch, and its own inner window follows.
TEST_F(LayoutDialog, HostedControlFollowsItsRule)
{
    ASSERT_TRUE(AfxOleInit());
    AfxEnableControlContainer();
    const CLSID browser = {0x8856f961, 0x340a, 0x11d0, {0xa9, 0x6b, 0x00, 0xc0, 0x4f, 0xd7, 0x05, 0xa2}};
    CRect rc = initial[IDC_LIST];
    ::DestroyWindow(::GetDlgItem(dlg.m_hWnd, IDC_LIST));
    CWnd control;
    ASSERT_TRUE(control.CreateControl(browser, nullptr, WS_CHILD | WS_VISIBLE, rc, &dlg, IDC_LIST));
    ASSERT_NE(AfxGetControlSite(::GetDlgItem(dlg.m_hWnd, IDC_LIST)), nullptr);
    // A page gives the control its inner document window.
    IWebBrowser2* pBrowser = nullptr;
    ASSERT_EQ(control.GetControlUnknown()->QueryInterface(IID_IWebBrowser2, (void**)&pBrowser), S_OK);
    BSTR url = ::SysAllocString(L"about:blank");
    VARIANT none;
    ::VariantInit(&none);
    pBrowser->Navigate(url, &none, &none, &none, &none);
    ::SysFreeString(url);
    pBrowser->Release();
    HWND inner = nullptr;
    for (DWORD start = ::GetTickCount(); !inner && ::GetTickCount() - start < kHangGuardMs; ::Sleep(20)) {
        Pump();
        inner = ::GetWindow(control.m_hWnd, GW_CHILD);
    }
    ASSERT_NE(inner, nullptr) << "waited for the control's document window";

    const int dx = baseDx + 50, dy = baseDy + 30;
    GrowClient(dx, dy);
    CRect expected = rc;
    expected.right += dx;
    expected.bottom += dy;
    EXPECT_EQ(ChildRect(dlg, IDC_LIST), expected);
    CRect innerRc;
    ::GetClientRect(inner, &innerRc);
    CRect outerRc;
    ::GetClientRect(control.m_hWnd, &outerRc);
    EXPECT_EQ(innerRc.Size(), outerRc.Size());
    control.DestroyWindow();
}

}  // namespace
