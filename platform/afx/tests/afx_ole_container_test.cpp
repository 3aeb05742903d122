// The control container with a real control of the system (the browser control): made in
// place of a dialog placeholder, driven through its interface, fed keys by real input,
// and torn down with the dialog.
#include <gtest/gtest.h>

#include <afxocc.h>
#include <afxole.h>
#include <exdisp.h>
#include <exdispid.h>

#include <atomic>
#include <functional>
#include <thread>
#include <string>

#include "afx_ole_test_res.h"
#include "uidriver.h"

namespace {

// {8856F961-340A-11D0-A96B-00C04FD705A2}
const CLSID kBrowserClsid = {0x8856f961, 0x340a, 0x11d0, {0xa9, 0x6b, 0x00, 0xc0, 0x4f, 0xd7, 0x05, 0xa2}};

int g_sitesAlive = 0;
int g_keysSeen = 0;

// A site that counts itself and the keys that reach it.
class CCountingSite : public COleControlSite {
public:
    explicit CCountingSite(COleControlContainer* p) : COleControlSite(p) { ++g_sitesAlive; }
    ~CCountingSite() override { --g_sitesAlive; }
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == 'Q')
            ++g_keysSeen;
        return COleControlSite::PreTranslateMessage(pMsg);
    }
};

class CHostDlg : public CDialog {
public:
    CHostDlg() : CDialog(IDD_HOST) {}
    CWnd m_browser;
    int m_beforeNavigate = 0;
    std::string m_url;

    BOOL CreateControlSite(COleControlContainer* pContainer, COleControlSite** ppSite, UINT, REFCLSID) override {
        *ppSite = new CCountingSite(pContainer);
        return TRUE;
    }
    // The placeholder's rectangle (parent client coordinates); the placeholder goes.
    CRect TakePlaceholder() {
        CRect rc;
        CWnd* p = GetDlgItem(IDC_PLACEHOLDER);
        p->GetWindowRect(&rc);
        ScreenToClient(&rc);
        p->DestroyWindow();
        return rc;
    }
    void OnBeforeNavigate2(IDispatch*, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*, BOOL* cancel) {
        ++m_beforeNavigate;
        if (url && url->vt == VT_BSTR)
            m_url = CString(url->bstrVal).GetString();
        *cancel = FALSE;
    }
    DECLARE_EVENTSINK_MAP()
};

BEGIN_EVENTSINK_MAP(CHostDlg, CDialog)
    ON_EVENT(CHostDlg, IDC_PLACEHOLDER, DISPID_BEFORENAVIGATE2, OnBeforeNavigate2,
             VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
END_EVENTSINK_MAP()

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

bool WaitFor(const std::function<bool()>& cond, DWORD ms)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        Pump();
        if (cond())
            return true;
        if (::GetTickCount() - start > ms)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

int ChildCount(HWND parent)
{
    int n = 0;
    for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        ++n;
    return n;
}

TEST(AfxControlContainer, BrowserControlHostedInPlaceAndTornDownWithTheDialog)
{
    ASSERT_TRUE(AfxOleInit());
    CHostDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_HOST));
    CRect rc = dlg.TakePlaceholder();

    // Without the container switch nothing is hosted.
    EXPECT_FALSE(dlg.m_browser.CreateControl(kBrowserClsid, nullptr, WS_CHILD | WS_VISIBLE, rc, &dlg, IDC_PLACEHOLDER));
    AfxEnableControlContainer();
    ASSERT_TRUE(AfxOleInit());  // a second call does no harm

    // An unregistered class id fails and leaves no window behind.
    const CLSID unknown = {0x0badc0de, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
    int before = ChildCount(dlg.m_hWnd);
    CWnd failed;
    EXPECT_FALSE(failed.CreateControl(unknown, nullptr, WS_CHILD | WS_VISIBLE, rc, &dlg, 4999));
    EXPECT_EQ(nullptr, failed.m_hWnd);
    EXPECT_EQ(before, ChildCount(dlg.m_hWnd));
    EXPECT_EQ(0, g_sitesAlive);

    ASSERT_TRUE(dlg.m_browser.CreateControl(kBrowserClsid, nullptr, WS_CHILD | WS_VISIBLE, rc, &dlg, IDC_PLACEHOLDER));
    HWND hCtrl = dlg.m_browser.m_hWnd;
    ASSERT_TRUE(::IsWindow(hCtrl));
    EXPECT_EQ(1, g_sitesAlive);
    EXPECT_EQ(hCtrl, ::GetDlgItem(dlg.m_hWnd, IDC_PLACEHOLDER));
    EXPECT_EQ(dlg.m_hWnd, ::GetParent(hCtrl));
    EXPECT_TRUE(::IsWindowVisible(hCtrl));
    CRect placed;
    ::GetWindowRect(hCtrl, &placed);
    dlg.ScreenToClient(&placed);
    EXPECT_EQ(rc, placed);
    EXPECT_NE(nullptr, AfxGetControlSite(hCtrl));
    EXPECT_EQ(nullptr, AfxGetControlSite(::GetDlgItem(dlg.m_hWnd, IDCANCEL)));

    IUnknown* pUnk = dlg.m_browser.GetControlUnknown();
    ASSERT_NE(nullptr, pUnk);
    IWebBrowser2* pBrowser = nullptr;
    ASSERT_EQ(S_OK, pUnk->QueryInterface(IID_IWebBrowser2, (void**)&pBrowser));
    BSTR url = ::SysAllocString(L"about:blank");
    VARIANT empty;
    ::VariantInit(&empty);
    EXPECT_EQ(S_OK, pBrowser->Navigate(url, &empty, &empty, &empty, &empty));
    ::SysFreeString(url);
    // The control's events reach the dialog's event-sink map.
    EXPECT_TRUE(WaitFor([&] { return dlg.m_beforeNavigate > 0; }, uid::kHangGuardMs)) << "waited for BeforeNavigate2";
    EXPECT_EQ("about:blank", dlg.m_url);
    pBrowser->Release();

    // Keys typed into the control pass its site on the way in.
    HWND hFocus = hCtrl;
    while (HWND child = ::GetWindow(hFocus, GW_CHILD))
        hFocus = child;
    ASSERT_TRUE(uid::Activate(dlg.m_hWnd));
    CRect inner;
    ::GetClientRect(hFocus, &inner);
    ASSERT_TRUE(uid::Click(hFocus, {inner.Width() / 2, inner.Height() / 2}));
    ::SetFocus(hFocus);
    // Typed from another thread: the driver's own waits would pump the key messages of
    // this thread past the layer's pre-translation.
    std::atomic<bool> typed{false};
    std::thread typist([&] { typed = uid::Key('Q'); });
    EXPECT_TRUE(WaitFor([&] { return typed.load(); }, uid::kHangGuardMs));
    typist.join();
    EXPECT_TRUE(WaitFor([] { return g_keysSeen > 0; }, uid::kHangGuardMs))
        << "waited for the key at the control's site";

    uid::CaptureWindow(dlg.m_hWnd, false).SavePng(uid::ArtifactPath("afx_ole_container.png"));

    // Closing the dialog takes the control and its site down.
    dlg.DestroyWindow();
    Pump();
    EXPECT_FALSE(::IsWindow(hCtrl));
    EXPECT_EQ(nullptr, dlg.m_browser.m_hWnd);
    EXPECT_EQ(nullptr, dlg.m_browser.m_pCtrlSite);
    EXPECT_EQ(0, g_sitesAlive) << "the control kept references to its site";
}

TEST(AfxControlContainer, ProgIdAndDestroyWindowOfTheWrapper)
{
    ASSERT_TRUE(AfxOleInit());
    AfxEnableControlContainer();
    CHostDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_HOST));
    CRect rc = dlg.TakePlaceholder();
    CWnd byName;
    ASSERT_TRUE(byName.CreateControl("Shell.Explorer.2", nullptr, WS_CHILD, rc, &dlg, 4100));
    HWND h1 = byName.m_hWnd;
    EXPECT_FALSE(::IsWindowVisible(h1));  // no WS_VISIBLE asked
    CWnd byString;
    ASSERT_TRUE(byString.CreateControl("{8856F961-340A-11D0-A96B-00C04FD705A2}", nullptr, WS_CHILD | WS_VISIBLE, rc,
                                       &dlg, 4101));
    EXPECT_EQ(2, g_sitesAlive);
    CWnd none;
    EXPECT_FALSE(none.CreateControl("Kein.Solches.Steuerelement", nullptr, WS_CHILD, rc, &dlg, 4102));

    EXPECT_TRUE(byName.DestroyWindow());
    EXPECT_FALSE(::IsWindow(h1));
    EXPECT_EQ(1, g_sitesAlive);
    EXPECT_EQ(nullptr, byName.GetControlUnknown());
    dlg.DestroyWindow();
    EXPECT_EQ(0, g_sitesAlive);
}

}  // namespace
