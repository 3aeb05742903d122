// CHtmlView on the browser control of the test prefixes: navigation and its events,
// the document, host calls forwarded to the view's virtuals, real keys, and the view
// freeing itself with its window.
#include <gtest/gtest.h>

#include <afxhtml.h>
#include <mshtml.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "uidriver.h"

namespace {

// Lets the test see that the view has been freed without touching the pointer to it.
int g_viewsAlive = 0;

class CTestView : public CHtmlView {
public:
    CTestView() { ++g_viewsAlive; }
    ~CTestView() override { --g_viewsAlive; }
    std::vector<std::string> events;
    // A navigation is cancelled when its URL contains this text. The check for empty is needed, as
    // an empty text would be found in every URL.
    std::string cancelPart;
    void OnBeforeNavigate2(LPCSTR url, DWORD, LPCSTR, CByteArray&, LPCSTR, BOOL* cancel) override
    {
        // The three handlers share one list, so a comparison with it checks the order and the
        // number of events as well.
        events.push_back(std::string("before ") + url);
        *cancel = !cancelPart.empty() && std::string(url).find(cancelPart) != std::string::npos;
    }
    void OnNavigateComplete2(LPCSTR url) override { events.push_back(std::string("navigated ") + url); }
    void OnDocumentComplete(LPCSTR url) override { events.push_back(std::string("complete ") + url); }
    HRESULT OnTranslateAccelerator(LPMSG msg, const GUID*, DWORD) override
    {
        // S_OK says that the key has been dealt with, so the page does not get F5; S_FALSE lets
        // the other keys through.
        return (msg->message == WM_KEYDOWN && msg->wParam == VK_F5) ? S_OK : S_FALSE;
    }
    HRESULT OnGetOptionKeyPath(LPOLESTR* key, DWORD) override
    {
        // The caller frees the string with the COM allocator, so it must come from CoTaskMemAlloc.
        // sizeof(text) includes the terminating zero.
        const wchar_t text[] = L"Software\\SvAfxTest\\Html";
        *key = (LPOLESTR)::CoTaskMemAlloc(sizeof(text));
        memcpy(*key, text, sizeof(text));
        return S_OK;
    }
    // S_OK tells the browser that the host has taken care of the menu, so it shows none of its
    // own.
    HRESULT OnShowContextMenu(DWORD, LPPOINT, LPUNKNOWN, LPDISPATCH) override { return S_OK; }
};

// A file that does not exist yet gives an empty string, so callers can poll the log from the
// start.
std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Runs the message loop until done() holds or ms have passed. It does not report which of the two
// happened, so callers check the condition again.
void PumpWithPreTranslate(DWORD ms, const std::function<bool()>& done)
{
    // The unsigned difference to this start stays right even when the tick counter wraps around.
    DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < ms && !done()) {
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The view gets its chance at keys here; messages dispatched directly would pass it
            // by.
            if (!AfxPreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

TEST(AfxHtmlView, NavigatesShowsItsDocumentAndForwardsHostCalls)
{
    ASSERT_TRUE(AfxOleInit());
    AfxEnableControlContainer();
    char dir[MAX_PATH];
    ::GetTempPathA(sizeof(dir), dir);
    // The old file is removed and the variable set before the control is made, so entries of an
    // earlier run cannot satisfy the checks.
    std::string log = std::string(dir) + "afx_html_view.log";
    ::DeleteFileA(log.c_str());
    ::SetEnvironmentVariableA("SV_WEBVIEW_LOG", log.c_str());

    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "HTML-Ansicht", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               CRect(80, 80, 600, 420), nullptr, 0));
    CRect client;
    frame.GetClientRect(&client);
    // Made with new and never deleted here, as it frees itself with its window.
    auto* view = new CTestView;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, &frame, AFX_IDW_PANE_FIRST + 1));
    ASSERT_NE(nullptr, view->m_pBrowserApp);
    // The browser is a child of the view with the id AFX_IDW_PANE_FIRST; the view itself was given
    // the next one.
    HWND hBrowser = ::GetDlgItem(view->m_hWnd, AFX_IDW_PANE_FIRST);
    ASSERT_NE(nullptr, hBrowser);
    CRect rcBrowser;
    ::GetClientRect(hBrowser, &rcBrowser);
    EXPECT_EQ(client.Size(), rcBrowser.Size()) << "the browser fills the view";

    const std::string page = "<p>Guten Tag, <b>HTML-Ansicht</b></p>";
    view->Navigate(("about:" + page).c_str());
    EXPECT_TRUE(uid::WaitUntil([&] { return view->GetReadyState() == READYSTATE_COMPLETE; }, uid::kHangGuardMs))
        << "waited for the document";
    EXPECT_EQ((std::vector<std::string>{"before about:" + page, "navigated about:" + page, "complete about:" + page}),
              view->events);
    EXPECT_EQ("about:" + page, std::string(view->GetLocationURL().GetString()));
    EXPECT_FALSE(view->GetBusy());
    LPDISPATCH pDisp = view->GetHtmlDocument();
    ASSERT_NE(nullptr, pDisp);
    IHTMLDocument2* doc = nullptr;
    EXPECT_EQ(S_OK, pDisp->QueryInterface(IID_IHTMLDocument2, (void**)&doc));
    if (doc)
        doc->Release();
    // GetHtmlDocument hands over a reference, which the caller has to release.
    pDisp->Release();
    EXPECT_EQ(OLECMDF_SUPPORTED | OLECMDF_ENABLED, view->QueryStatusWB(OLECMDID_PRINT));

    // Cancelled in OnBeforeNavigate2: the page stays.
    view->cancelPart = "gesperrt";
    view->events.clear();
    view->Navigate2("about:gesperrt");
    // A cancelled navigation has no final event to wait for, so the test allows a fixed time in
    // which wrong ones could arrive.
    uid::PumpFor(200);
    EXPECT_EQ((std::vector<std::string>{"before about:gesperrt"}), view->events);
    EXPECT_EQ("about:" + page, std::string(view->GetLocationURL().GetString()));

    // Real keys: F5 stays with the view, a letter reaches the page; a right click asks the view.
    uid::PumpFor(200);
    uid::CaptureWindow(frame.m_hWnd).SavePng(uid::ArtifactPath("afx_html_view.png"));
    // Keys go to the foreground window's focus when they arrive. Test programs run side by side
    // on one desktop, and a window another one shows can take the front between the click and
    // the keys: the page is then brought back and typed to again (three rounds at most).
    bool keyArrived = false;
    for (int round = 0; round < 3 && !keyArrived; ++round) {
        ASSERT_TRUE(uid::Activate(frame.m_hWnd));
        ASSERT_TRUE(uid::Click(hBrowser, {60, 120}));
        ASSERT_TRUE(uid::WaitUntil(
            [&] {
                // The focus may also sit in a window nested inside the browser.
                HWND focus = ::GetFocus();
                return focus && (focus == hBrowser || ::IsChild(hBrowser, focus));
            },
            uid::kHangGuardMs))
            << "waited for the page to take the focus";
        std::atomic<bool> typed{false};
        // Typed from a second thread, because this one has to run the loop with pre-translation
        // meanwhile. K is sent only if F5 could be sent.
        std::thread typist([&] { typed = uid::Key(VK_F5) && uid::Key('K'); });
        PumpWithPreTranslate(5000, [&] { return typed && ReadAll(log).find("key 0x4B") != std::string::npos; });
        // typed belongs to this round, so the thread must have ended before it goes out of scope.
        typist.join();
        // 0x4B is the key code of K. It is typed after F5, so once it is in the log, a missing F5
        // was really held back and is not just late.
        keyArrived = ReadAll(log).find("key 0x4B") != std::string::npos;
    }
    ASSERT_TRUE(uid::Click(hBrowser, {60, 120}, uid::Button::Right));
    PumpWithPreTranslate(uid::kHangGuardMs, [&] { return ReadAll(log).find("contextmenu") != std::string::npos; });

    // The view goes with its window (releasing the browser first).
    HWND hView = view->m_hWnd;
    // Frees the view too, so from here on only the saved hView may be used.
    frame.DestroyWindow();
    uid::Pump();
    EXPECT_FALSE(::IsWindow(hView));
    EXPECT_EQ(0, g_viewsAlive) << "the view did not free itself";
    ::SetEnvironmentVariableA("SV_WEBVIEW_LOG", nullptr);

    std::string text = ReadAll(log);
    EXPECT_NE(std::string::npos, text.find("optionkey Software\\SvAfxTest\\Html")) << text;
    EXPECT_NE(std::string::npos, text.find("key 0x4B")) << text;
    // 0x74 is VK_F5, which OnTranslateAccelerator claims for the view.
    EXPECT_EQ(std::string::npos, text.find("key 0x74")) << "F5 reached the page\n" << text;
    EXPECT_NE(std::string::npos, text.find("contextmenu host=0x00000000 shown=0")) << text;
    ::DeleteFileA(log.c_str());
}

}  // namespace
