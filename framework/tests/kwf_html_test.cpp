// The framework's HTML view and control on the browser control of the test prefixes:
// initial HTML, the bounded document wait, blocked keys and menu with real input, the
// option key, the application's page setup around print commands, the print document,
// and the control in place of a placeholder with "app:" links and loopback links.
#include <gtest/gtest.h>

#include "KWFExtendedHtmlView.h"
#include "KWFPerfCounter.h"
#include "KWFTrace.h"

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "uidriver.h"

namespace {

// Supplies the application object and the two registry names. The framework's settings path under
// "Software" is built from them, and kSettingsKey below spells out the same path, so both places
// must change together.
class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("KwfHtmlTest")
    {
        m_pszRegistryKey = "SonvixTest";
        m_pszProfileName = "KwfHtmlTest";
    }
};
TestApp theApp;

const char kSettingsKey[] = "Software\\SonvixTest\\KwfHtmlTest\\WebBrowserControl";
const char kIE[] = "Software\\Microsoft\\Internet Explorer\\PageSetup";

// An unset variable gives an empty string, and so does a value of 1024 characters or more: the
// call then returns the size it needs, which is not below sizeof(buf).
std::string Env(const char* name)
{
    char buf[1024];
    DWORD n = ::GetEnvironmentVariableA(name, buf, sizeof(buf));
    return (n > 0 && n < sizeof(buf)) ? std::string(buf, n) : std::string();
}

// A file that cannot be opened yields an empty string, so callers searching for text see "not
// found" instead of an error. Binary mode keeps line ends as they are on disk.
std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string RegString(LPCSTR key, LPCSTR name)
{
    char buf[300] = {};
    DWORD size = sizeof(buf) - 1;
    if (::RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
        return "<none>";
    return buf;
}

DWORD RegDword(LPCSTR key, LPCSTR name)
{
    // The preset 99 stands when nothing could be read, so a missing flag does not pass for the 0
    // the tests expect.
    DWORD v = 99, size = sizeof(v);
    ::RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &v, &size);
    return v;
}

// Creates the key if needed, which lets the tests write below trees they have just deleted. The
// length passed includes the terminating zero.
void SetRegString(LPCSTR key, LPCSTR name, LPCSTR value)
{
    HKEY h;
    ::RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    ::RegSetValueExA(h, name, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1);
    ::RegCloseKey(h);
}

// Message loop that offers each message to AfxPreTranslateMessage before dispatch, as MFC's own
// loop does. Without that step a window's PreTranslateMessage would not see the keys. It returns
// nothing, so callers must check afterwards whether the condition or the time ended it.
void PumpWithPreTranslate(DWORD ms, const std::function<bool()>& done)
{
    DWORD start = ::GetTickCount();
    // The unsigned difference stays right when the tick count wraps. The condition is tested again
    // after the queue is drained, at the latest after the 20 ms wait if no message arrives.
    while (::GetTickCount() - start < ms && !done()) {
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!AfxPreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// The test log of the browser control, one per test.
struct ControlLog {
    std::string path;
    // Deletes a log left by an earlier run, whose lines could otherwise satisfy a search. The
    // tests declare the log before the Frame, so it is destroyed after the window has gone.
    ControlLog()
    {
        char dir[MAX_PATH];
        ::GetTempPathA(sizeof(dir), dir);
        path = std::string(dir) + "kwf_html_control.log";
        ::DeleteFileA(path.c_str());
        ::SetEnvironmentVariableA("SV_WEBVIEW_LOG", path.c_str());
    }
    ~ControlLog()
    {
        ::SetEnvironmentVariableA("SV_WEBVIEW_LOG", nullptr);
        ::DeleteFileA(path.c_str());
    }
    // Reads the file afresh on each call, so it can be polled while the control is still writing.
    std::string Text() const { return ReadAll(path); }
};

struct Frame {
    CWnd wnd;
    // OLE and control containment have to be set up before an ActiveX control can be hosted, so a
    // Frame must exist before a view or control is created.
    Frame()
    {
        AfxOleInit();
        AfxEnableControlContainer();
        wnd.CreateEx(0, AfxRegisterWndClass(0), "HTML-Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(60, 60, 580, 420),
                     nullptr, 0);
    }
    ~Frame()
    {
        // The handle is null if a test has already destroyed the window, as the print document
        // test does at the end of each case. Destroying the frame also destroys the child view's
        // window.
        if (wnd.m_hWnd)
            wnd.DestroyWindow();
    }
};

// Records what the control reports. Navigations are noted and then passed to the base class, so
// the framework's own handling still runs; commands end here.
class CAppCtrl : public CKWFHtmlCtrl {
public:
    std::vector<std::string> commands, before;
    void OnAppCommand(LPCSTR cmd) override { commands.push_back(cmd); }
    void OnBeforeNavigate2(LPCSTR url, DWORD f, LPCSTR t, CByteArray& p, LPCSTR h, BOOL* cancel) override
    {
        before.push_back(url);
        CKWFHtmlCtrl::OnBeforeNavigate2(url, f, t, p, h, cancel);
    }
};

TEST(KwfHtmlView, InitialHtmlShownAfterTheFirstUpdateAndABoundedWait)
{
    ControlLog log;
    Frame frame;
    CRect rc;
    frame.wnd.GetClientRect(&rc);
    auto* view = new CKWFExtendedHtmlView;
    // Checked before Create: the settings key must already be set by the constructor.
    EXPECT_EQ(kSettingsKey, std::string(view->m_strSettingsKey.GetString()));
    const std::string html = "<p>Willkommen in der <b>Senderliste</b></p>";
    // Has to be set before OnInitialUpdate, which loads it as an "about:" address, as the location
    // check below shows.
    view->m_strInitialHtml = html.c_str();
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rc, &frame.wnd, AFX_IDW_PANE_FIRST));
    double start = PerfCounterNow();
    view->OnInitialUpdate();
    EXPECT_FALSE(PerfCounterElapsedExceeds(start, 2000)) << "the wait took the time-out";
    EXPECT_EQ(READYSTATE_COMPLETE, view->GetReadyState());
    EXPECT_EQ("about:" + html, std::string(view->GetLocationURL().GetString()));
    ASSERT_TRUE(uid::Activate(frame.wnd.m_hWnd));
    uid::PumpFor(300);
    uid::Image shot = uid::CaptureWindow(view->m_hWnd);
    shot.SavePng(uid::ArtifactPath("kwf_html_view.png"));
    // Counts pixels that are dark in both red and blue. Black text (0,0,0) counts, while a link
    // blue such as (0,0,204) or a white background does not.
    int dark = 0;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
            dark += uid::Red(shot.At(x, y)) < 80 && uid::Blue(shot.At(x, y)) < 80;
    // Child and grandchild windows with class, size and visibility, used in the failure message to
    // show whether the browser window is missing, hidden or too small.
    std::string tree;
    for (HWND c = ::GetWindow(view->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        CRect r;
        ::GetWindowRect(c, &r);
        tree += uid::ClassName(c) + " " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                std::to_string(r.Width()) + "x" + std::to_string(r.Height()) + (::IsWindowVisible(c) ? " visible" : "") + "; ";
        for (HWND g = ::GetWindow(c, GW_CHILD); g; g = ::GetWindow(g, GW_HWNDNEXT)) {
            ::GetWindowRect(g, &r);
            tree += "  " + uid::ClassName(g) + " " + std::to_string(r.Width()) + "x" + std::to_string(r.Height()) +
                    (::IsWindowVisible(g) ? " visible" : "") + "; ";
        }
    }
    EXPECT_GT(dark, 40) << "the initial text is not shown: " << tree;
    // The browser took the view's host information and its option key.
    std::string text = log.Text();
    // The flags are compared as hexadecimal text without leading zeros: 1, 2 and 0x20 combine to
    // "0x23". The structure size comes from sizeof because it depends on the pointer width.
    EXPECT_NE(std::string::npos, text.find("hostinfo size=" + std::to_string(sizeof(DOCHOSTUIINFO)) + " flags=0x" +
                                           [] { char b[16]; sprintf(b, "%lx", (unsigned long)(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_DISABLE_HELP_MENU | DOCHOSTUIFLAG_OPENNEWWIN)); return std::string(b); }()))
        << text;
    EXPECT_NE(std::string::npos, text.find(std::string("optionkey ") + kSettingsKey)) << text;

    // A page that keeps loading: the wait ends after its time-out, traced.
    char tmp[MAX_PATH];
    ::GetTempPathA(sizeof(tmp), tmp);
    std::string traceDir = std::string(tmp) + "kwf_html_trace";
    ::CreateDirectoryA(traceDir.c_str(), nullptr);
    g_Trace.Init(KWF_TRACEMODE_ON | KWF_TRACEMODE_FILE, 1, 0xFFFFFFFF, (traceDir + "\\trace.txt").c_str(), 0);
    ::SetEnvironmentVariableA("SV_WEBVIEW_STALL", "1");
    view->Navigate("about:<p>laedt</p>");
    // In seconds. It also bounds the second stalled wait further down, which keeps the same view.
    view->m_nDocTimeout = 1;
    start = PerfCounterNow();
    view->WaitForDocComplete();
    ::SetEnvironmentVariableA("SV_WEBVIEW_STALL", nullptr);
    // The lower limit is 10 ms short of the full second to allow for coarse timers; the upper one
    // shows that the wait really ended on its time-out.
    EXPECT_TRUE(PerfCounterElapsedExceeds(start, 990));
    EXPECT_FALSE(PerfCounterElapsedExceeds(start, 3000));
    // Closed before the files are read back, so that the trace is complete on disk.
    g_Trace.Close();
    // Joins the text files of the trace directory, so the check does not depend on the exact file
    // name.
    std::string traced;
    WIN32_FIND_DATAA fd;
    HANDLE find = ::FindFirstFileA((traceDir + "\\*.txt").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do
            traced += ReadAll(traceDir + "\\" + fd.cFileName);
        while (::FindNextFileA(find, &fd));
        ::FindClose(find);
    }
    EXPECT_NE(std::string::npos, traced.find("CKWFExtendedHtmlView::WaitForDocComplete: TIMEOUT after 1 s")) << traced;
    // A quit message met while waiting stays for the main loop.
    ::SetEnvironmentVariableA("SV_WEBVIEW_STALL", "1");
    view->Navigate("about:<p>laedt wieder</p>");
    ::PostQuitMessage(7);
    view->WaitForDocComplete();
    ::SetEnvironmentVariableA("SV_WEBVIEW_STALL", nullptr);
    MSG msg;
    // Fails if the wait loop took WM_QUIT out of the queue without posting it again; the exit code
    // 7 must survive too. Removing it here also keeps it from ending a later message loop.
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit message was dropped";
    EXPECT_EQ(7u, msg.wParam);
}

TEST(KwfHtmlView, BrowserKeysAndMenuBlockedLettersPass)
{
    ControlLog log;
    Frame frame;
    CRect rc;
    frame.wnd.GetClientRect(&rc);
    auto* view = new CKWFExtendedHtmlView;
    view->m_strInitialHtml = "<p>Tasten</p>";
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rc, &frame.wnd, AFX_IDW_PANE_FIRST));
    view->OnInitialUpdate();
    // The browser window carries the same id inside the view that the view carries inside the
    // frame, so it has to be looked up from the view.
    HWND hBrowser = ::GetDlgItem(view->m_hWnd, AFX_IDW_PANE_FIRST);
    ASSERT_TRUE(uid::Activate(frame.wnd.m_hWnd));
    // Puts the input focus into the page, so that the keys below are headed for the browser.
    ASSERT_TRUE(uid::Click(hBrowser, {50, 100}));
    // Shared between the typing thread and the pumping main thread, hence atomic.
    std::atomic<bool> typed{false};
    std::thread typist([&] {
        // Typing runs on its own thread because the main thread has to pump messages meanwhile.
        // The chain stops at the first key that cannot be sent, and typed then stays false. Ctrl+Z
        // comes last on purpose: it may pass, so its log line shows that the keys before it have
        // been handled.
        typed = uid::Key('C', {VK_CONTROL}) && uid::Key('P', {VK_CONTROL}) && uid::Key(VK_F5) &&
                uid::Key(VK_ESCAPE) && uid::Key(VK_LEFT, {VK_MENU}) && uid::Key('Q') && uid::Key('Z', {VK_CONTROL});
    });
    PumpWithPreTranslate(uid::kHangGuardMs,
                         [&] { return typed && log.Text().find("key Ctrl+0x5A") != std::string::npos; });
    typist.join();
    ASSERT_TRUE(uid::Click(hBrowser, {50, 100}, uid::Button::Right));
    PumpWithPreTranslate(uid::kHangGuardMs, [&] { return log.Text().find("contextmenu") != std::string::npos; });
    std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("key 0x51")) << text;
    EXPECT_NE(std::string::npos, text.find("key Ctrl+0x5A")) << text;
    // Virtual key codes of the blocked keys in the order typed: C, P, F5, Escape and Left. Their
    // absence means something because Q and Ctrl+Z, typed after them, did arrive. "print" covers
    // Ctrl+P taking effect without a key line.
    for (const char* blocked : {"key Ctrl+0x43", "key Ctrl+0x50", "key 0x74", "key 0x1B", "key Alt+0x25", "print"})
        EXPECT_EQ(std::string::npos, text.find(blocked)) << blocked << " reached the page\n" << text;
    // The right click does reach the browser, but no menu is shown.
    EXPECT_NE(std::string::npos, text.find("contextmenu host=0x00000000 shown=0")) << text;
}

TEST(KwfHtmlView, PrintCommandsUseTheApplicationsPageSetupAndLeaveTheUsers)
{
    ControlLog log;
    ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\SonvixTest\\KwfHtmlTest");
    SetRegString(kIE, "header", "Benutzer-Kopf");
    SetRegString(kIE, "margin_top", "0.75");
    Frame frame;
    CRect rc;
    frame.wnd.GetClientRect(&rc);
    auto* view = new CKWFExtendedHtmlView;  // first view: the application's values from the user's
    std::string app = std::string(kSettingsKey) + "\\PageSetup";
    EXPECT_EQ("Benutzer-Kopf", RegString(app.c_str(), "header"));
    // From here the application's values differ from the user's, so the log shows which set the
    // control used.
    SetRegString(app.c_str(), "header", "App-Kopf");
    SetRegString(app.c_str(), "margin_top", "0.25");
    view->m_strInitialHtml = "<p>Druck</p>";
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rc, &frame.wnd, AFX_IDW_PANE_FIRST));
    view->OnInitialUpdate();
    // The same command runs twice: the second round shows that the first one left the state clean
    // enough to enter again. After each, the user's values are back and the edit flag is 0.
    for (UINT cmd : {(UINT)ID_FILE_PAGE_SETUP, (UINT)ID_FILE_PAGE_SETUP}) {
        view->SendMessage(WM_COMMAND, cmd);
        EXPECT_EQ("Benutzer-Kopf", RegString(kIE, "header"));
        EXPECT_EQ("0.75", RegString(kIE, "margin_top"));
        EXPECT_EQ(0u, RegDword(app.c_str(), "_InParaEditMode"));
    }
    std::string text = log.Text();
    size_t first = text.find("pagesetup header=App-Kopf margin_top=0.25");
    EXPECT_NE(std::string::npos, first) << text;
    EXPECT_NE(std::string::npos, text.find("pagesetup header=App-Kopf margin_top=0.25", first + 1)) << text;

    // Left over from an interrupted command: enter changes nothing, leave restores.
    HKEY h;
    ::RegOpenKeyExA(HKEY_CURRENT_USER, app.c_str(), 0, KEY_ALL_ACCESS, &h);
    // A flag of 1 is what an interrupted command leaves behind.
    DWORD one = 1;
    ::RegSetValueExA(h, "_InParaEditMode", 0, REG_DWORD, (const BYTE*)&one, sizeof(one));
    ::RegCloseKey(h);
    // Stands for a value left in the user's key by the interruption. Since the key no longer holds
    // "Benutzer-Kopf", LeavePageSetup must restore it from a copy saved earlier.
    SetRegString(kIE, "header", "Zwischenstand");
    EXPECT_EQ(E_FAIL, view->EnterPageSetup());
    EXPECT_EQ("Zwischenstand", RegString(kIE, "header"));
    EXPECT_EQ(S_OK, view->LeavePageSetup());
    EXPECT_EQ("Benutzer-Kopf", RegString(kIE, "header"));
    EXPECT_EQ(0u, RegDword(app.c_str(), "_InParaEditMode"));
}

TEST(KwfHtmlView, PrintDocumentOnlyForABareFileName)
{
    std::string base = Env("SV_HTTP_BASE");
    ASSERT_FALSE(base.empty()) << "run through with_http_server.py";
    char dir[MAX_PATH];
    ::GetTempPathA(sizeof(dir), dir);
    std::string work = std::string(dir) + "kwf_html_print";
    ::CreateDirectoryA(work.c_str(), nullptr);
    ::SetCurrentDirectoryA(work.c_str());
    // Relative names now resolve in the work directory. This file must keep its content "alt"
    // through all the cases, although a page of the same name is printed.
    std::ofstream("vorhanden.htm") << "alt";
    // The path requested, the file that printing must write (null if none), and whether the
    // control must print at all. "/druck.htm" gives the bare name "druck.htm"; the paths with
    // "..", a drive or a subdirectory must neither print nor leave a file.
    struct Case { const char* path; const char* written; bool printed; } cases[] = {
        {"/druck.htm", "druck.htm", true},
        {"/vorhanden.htm", nullptr, true},
        {"/../x.htm", nullptr, false},
        {"/C:/x.htm", nullptr, false},
        {"/a/b.htm", nullptr, false},
    };
    for (const Case& c : cases) {
        ControlLog log;
        Frame frame;
        CRect rc;
        frame.wnd.GetClientRect(&rc);
        auto* view = new CKWFExtendedHtmlView;
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rc, &frame.wnd, AFX_IDW_PANE_FIRST));
        view->OnInitialUpdate();
        view->Navigate((base + c.path).c_str());
        view->WaitForDocComplete();
        ASSERT_EQ(READYSTATE_COMPLETE, view->GetReadyState()) << c.path;
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT);
        EXPECT_EQ(c.printed, log.Text().find("print ") != std::string::npos) << c.path << "\n" << log.Text();
        if (c.written) {
            // Read while the window still exists, because the file is expected to vanish with it.
            std::string content = ReadAll(c.written);
            EXPECT_NE(std::string::npos, content.find("Seite " + std::string(c.path))) << c.path << ": " << content;
        }
        EXPECT_EQ("alt", ReadAll("vorhanden.htm"));
        frame.wnd.DestroyWindow();
        // Handles messages still queued after the window is destroyed, before the check that the
        // written file is gone.
        uid::Pump();
        if (c.written)
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(c.written)) << "left behind: " << c.written;
    }
    // The places where the refused paths would have landed if taken as file names, for example
    // "/a/b.htm" as "a\b.htm".
    for (const char* stray : {"x.htm", "..\\x.htm", "a\\b.htm", "C:\\x.htm"})
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(stray)) << stray;
    ::DeleteFileA("vorhanden.htm");
}

TEST(KwfHtmlCtrl, TakesThePlaceholdersPlaceAndTurnsAppLinksIntoCommands)
{
    std::string base = Env("SV_HTTP_BASE");
    ASSERT_FALSE(base.empty()) << "run through with_http_server.py";
    Frame frame;
    const UINT kId = 1234;
    HWND placeholder = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_BLACKFRAME, 20, 30, 400, 250,
                                         frame.wnd.m_hWnd, (HMENU)(UINT_PTR)kId, nullptr, nullptr);
    ASSERT_NE(nullptr, placeholder);
    CAppCtrl ctrl;
    // The control takes over the placeholder's id, position and size, and the placeholder window
    // is destroyed.
    ASSERT_TRUE(ctrl.CreateFromControl(kId, &frame.wnd));
    EXPECT_FALSE(::IsWindow(placeholder));
    EXPECT_EQ(ctrl.m_hWnd, ::GetDlgItem(frame.wnd.m_hWnd, kId));
    CRect placed;
    ctrl.GetWindowRect(&placed);
    frame.wnd.ScreenToClient(&placed);
    // Left 20 plus width 400 gives 420, and top 30 plus height 250 gives 280. The rectangle is
    // converted to client coordinates first, as the placeholder was placed in those.
    EXPECT_EQ(CRect(20, 30, 420, 280), placed);

    ctrl.Navigate((base + "/links.htm").c_str());
    ctrl.WaitForDocComplete();
    ASSERT_EQ(READYSTATE_COMPLETE, ctrl.GetReadyState());
    uid::PumpFor(300);
    HWND hBrowser = ::GetDlgItem(ctrl.m_hWnd, AFX_IDW_PANE_FIRST);
    uid::Image shot = uid::CaptureWindow(hBrowser);
    shot.SavePng(uid::ArtifactPath("kwf_html_ctrl.png"));
    // The links are the blue lines of text: the first is "app:play", the second "next.htm".
    std::vector<POINT> links;
    // Takes the leftmost blue pixel of each row. A row starts a new link when it lies more than 8
    // below the last recorded point, which is itself 2 below the row found: with a first blue row
    // at 20 the point is at 22, rows 21 to 30 are skipped, and row 31 would start the next link.
    // The small offsets move the click into the text.
    for (int y = 0; y < shot.height; y++) {
        for (int x = 0; x < shot.width; x++) {
            if (uid::Near(shot.At(x, y), uid::MakeRgb(0, 0, 204), 40)) {
                if (links.empty() || y > links.back().y + 8)
                    links.push_back({x + 3, y + 2});
                break;
            }
        }
    }
    ASSERT_EQ(2u, links.size());
    ASSERT_TRUE(uid::Activate(frame.wnd.m_hWnd));
    ASSERT_TRUE(uid::Click(hBrowser, links[0]));
    EXPECT_TRUE(uid::WaitUntil([&] { return !ctrl.commands.empty(); }, uid::kHangGuardMs)) << "waited for OnAppCommand";
    EXPECT_EQ((std::vector<std::string>{"play"}), ctrl.commands);
    // Gives a mistaken navigation time to happen before the address is checked: an "app:" link
    // must leave the page where it is.
    uid::PumpFor(200);
    EXPECT_EQ(base + "/links.htm", std::string(ctrl.GetLocationURL().GetString()));

    ASSERT_TRUE(uid::Click(hBrowser, links[1]));
    EXPECT_TRUE(uid::WaitUntil([&] { return std::string(ctrl.GetLocationURL().GetString()) == base + "/next.htm"; },
                               uid::kHangGuardMs))
        << "waited for the linked page";
    EXPECT_EQ(base + "/next.htm", ctrl.before.back());
    std::string requests = ReadAll(Env("SV_HTTP_LOG"));
    // Cutting at the first "/links.htm" drops requests logged by earlier tests. The exact
    // comparison then also shows that the "app:" link caused no request and that each page was
    // fetched once.
    EXPECT_EQ("/links.htm\n/next.htm\n", requests.substr(requests.find("/links.htm")));

    // The control's window goes; the object stays (it does not delete itself).
    ctrl.DestroyWindow();
    // The browser pointer must be cleared together with the window. The object is a local
    // variable, so deleting itself here would be fatal.
    EXPECT_EQ(nullptr, ctrl.m_pBrowserApp);
}

}  // namespace
