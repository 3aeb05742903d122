// The framework's message box as the application shows it: the real dialog, driven by
// messages from a second thread; buttons, keys, remembered answers, splash, worker threads.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "KWFApp.h"
#include "KWFMessageBox.h"
#include "KWFSplash.h"
#include "KWFTrace.h"
#include "KWFVisualManager.h"
#include "kwf_app_test_res.h"
#include "kwf_test_util.h"
#include "res/KWFResource.h"
#include "uidriver.h"

namespace {

// MFC routes AfxMessageBox through the application object, so the tests need a real one of the
// framework's class to get the framework's box instead of the plain system one.
class TestApp : public CKWFWinApp {
public:
    TestApp() : CKWFWinApp("KwfMsgBoxTest") {}
};
// One object serves all tests of this file. A test that sets its main window or splash bitmap has
// to put the member back, or the next box would meet the leftover state.
TestApp theApp;

// Has to agree with the name given to the CKWFWinApp constructor and the key given to
// SetRegistryKey. If one of them changes alone, the clean-up before the suite misses the
// remembered answers.
const char kAppKey[] = "Software\\SonvixTest\\KwfMsgBoxTest";

// What the driver saw of a box.
struct Seen {
    HWND box = nullptr;
    HWND owner = nullptr;
    std::string caption;
    std::vector<int> ids;            // visible push buttons, left to right
    std::vector<std::string> texts;  // their texts, "&" kept
    // Runs parallel to ids and texts: entry i of all three belongs to the same button, which lets
    // a test go from a button's position to its window.
    std::vector<HWND> buttons;
    HWND focus = nullptr;
    bool checkVisible = false;
    std::string checkText;
    // Stays false unless the test's own callback sets it, so a callback that never ran cannot
    // satisfy the check.
    bool stillOpenAfterEscapeAndClose = false;
};

// Runs `show` on this thread while a driver thread waits (bounded) for the box of this
// thread, reads it and calls `act` with it; the box must be gone within the bound.
struct BoxRun {
    Seen seen;
    // Differs from the answers the tests expect, so a run in which the box never returned cannot
    // look like a valid answer.
    int answer = -100;
    bool found = false;

    // The box is modal and blocks the calling thread inside show, so everything done to it has to
    // come from the driver thread. The callback must end the box, otherwise show does not return
    // and neither does Run.
    void Run(const std::function<int()>& show, const std::function<void(HWND, Seen&)>& act,
             DWORD waitMs = uid::kHangGuardMs)
    {
        // Taken before the driver starts, because inside its lambda the same call would give the
        // driver's own id and the search would look at the wrong thread.
        DWORD thread = ::GetCurrentThreadId();
        std::atomic<bool> done{false};
        std::thread driver([&] {
            HWND box = nullptr;
            // Three things end the search: a box, the end of show without a box, or the time
            // limit. The unsigned difference also holds when the tick count wraps: from 0xFFFFFFF0
            // to 0x10 it gives 32 ms.
            for (DWORD start = ::GetTickCount(); !box && !done && ::GetTickCount() - start < waitMs;) {
                box = uid::FindWindowNow({.threadId = thread, .className = "#32770"});
                if (!box)
                    ::Sleep(20);
            }
            if (!box)
                return;  // waited for the box: none came
            found = true;
            // Read comes before act, since act normally closes the box and its controls could not
            // be read afterwards.
            Read(box);
            act(box, seen);
        });
        answer = show();
        done = true;
        // After the join the driver no longer writes, so the tests can read seen and found without
        // a lock.
        driver.join();
    }

    void Read(HWND box)
    {
        // The box is laid out before it is shown: wait (bounded) until it is visible.
        uid::WaitUntil([&] { return ::IsWindowVisible(box) != FALSE; }, uid::kHangGuardMs);
        seen.box = box;
        seen.owner = ::GetWindow(box, GW_OWNER);
        seen.caption = uid::WindowText(box);
        std::vector<std::pair<int, HWND>> buttons;
        for (int id = IDC_KWF_MB_BUTTON1; id <= IDC_KWF_MB_BUTTON6; id++)
            if (HWND b = ::GetDlgItem(box, id))
                buttons.push_back({id, b});
        // Sorted by the left edge on screen, so the recorded order is what the user sees and does
        // not depend on how the ids were handed out.
        std::sort(buttons.begin(), buttons.end(), [](auto& a, auto& b) {
            RECT ra, rb;
            ::GetWindowRect(a.second, &ra);
            ::GetWindowRect(b.second, &rb);
            return ra.left < rb.left;
        });
        for (auto& [id, b] : buttons)
            if (::IsWindowVisible(b)) {
                seen.ids.push_back(id);
                seen.texts.push_back(uid::WindowText(b));
                seen.buttons.push_back(b);
            }
        // GetFocus would only report the calling thread's focus, and this code runs on the driver
        // thread. GetGUIThreadInfo can ask the box's thread, but needs the structure size filled
        // in first.
        GUITHREADINFO gti = {sizeof gti};
        ::GetGUIThreadInfo(::GetWindowThreadProcessId(box, nullptr), &gti);
        seen.focus = gti.hwndFocus;
        HWND check = ::GetDlgItem(box, IDC_KWF_MB_CHECK);
        seen.checkVisible = check && ::IsWindowVisible(check);
        seen.checkText = check ? uid::WindowText(check) : "";
    }
};

// The keys are posted, not sent, so that they pass through the box's message loop, where dialog
// keys such as Enter and Escape are handled. A sent message would go straight to the window
// procedure. The key-up value carries repeat count 1 plus the bits for "was down" and "released".
void PressKey(HWND target, WPARAM vk)
{
    ::PostMessage(target, WM_KEYDOWN, vk, 1);
    ::PostMessage(target, WM_KEYUP, vk, 0xC0000001);
}

// Escape and the caption's Close; the box must stay (checked after a bounded settle).
bool StaysOpenAfterEscapeAndClose(HWND box, HWND focus)
{
    PressKey(focus ? focus : box, VK_ESCAPE);
    ::PostMessage(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    ::PostMessage(box, WM_CLOSE, 0, 0);
    ::Sleep(400);  // nothing to wait for: the box must not react
    // Both tests are needed: a box that was hidden but not yet destroyed is still a window, though
    // it has already reacted.
    return ::IsWindow(box) && ::IsWindowVisible(box);
}

// Sends the box the same notification a real button click produces. Posting returns at once, so
// the driver does not wait for the box's thread.
void Click(HWND box, int id) { ::PostMessage(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)::GetDlgItem(box, id)); }

struct MsgBoxTest : ::testing::Test {
    void SetUp() override
    {
        // MFC allows the registry key to be set only once per application object, while SetUp runs
        // before each test.
        if (!theApp.m_pszRegistryKey)
            theApp.SetRegistryKey("SonvixTest");
        theApp.m_strAppTitle = "Sonvix Test";
        CBCGVisualManager::SetDefaultManager(RUNTIME_CLASS(CKWFVisualManager));
    }
    // Remembered answers of an earlier run would answer the boxes here.
    static void SetUpTestSuite() { ::RegDeleteTreeA(HKEY_CURRENT_USER, kAppKey); }
};

}  // namespace

TEST_F(MsgBoxTest, YesNoWithToAllButtonsShowsGermanTextsAndTheLastAnswersNoToAll)
{
    BoxRun run;
    run.Run([] { return AfxMessageBox("Sollen alle vorhandenen Dateien ersetzt werden?", MB_YESNO | 0x0C000000); },
            [](HWND box, Seen& seen) {
                ::Sleep(300);  // the frame paints on the box's thread; nothing to poll for
                uid::Image shot = uid::CaptureWindow(box, false);
                shot.SavePng(uid::ArtifactPath("msgbox_yesno_all.png"));
                seen.stillOpenAfterEscapeAndClose = StaysOpenAfterEscapeAndClose(box, seen.focus);
                // The box has just been shown to ignore Escape and Close, so this click is what
                // lets show return. The last entry is the rightmost button, whose answer is
                // checked at the end.
                if (!seen.ids.empty())
                    Click(box, seen.ids.back());
            });
    ASSERT_TRUE(run.found) << "no box came";
    EXPECT_EQ(run.seen.caption, "Sonvix Test");
    // The umlaut is written as its single ANSI byte, so the comparison does not depend on how the
    // source file is encoded. The following "r" is no hex digit and so ends the escape.
    std::vector<std::string> expected = {"&Ja", "Ja &f\xFCr alle", "&Nein", "Nein f\xFCr a&lle"};
    EXPECT_EQ(run.seen.texts, expected);
    EXPECT_EQ(::GetDlgItem(run.seen.box, IDC_KWF_MB_BUTTON1 + 4), nullptr) << "unused buttons are removed";
    EXPECT_FALSE(run.seen.checkVisible);
    EXPECT_TRUE(run.seen.stillOpenAfterEscapeAndClose) << "no Cancel in the set: Escape and Close do nothing";
    EXPECT_EQ(run.answer, KWF_IDNOTOALL);
}

TEST_F(MsgBoxTest, EnterAnswersTheDefaultButtonAndEscapeAnswersAsTheSetAllows)
{
    struct Case {
        UINT flags;
        WPARAM key;
        int expected;
    } cases[] = {
        {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},        // second button is the default
        {MB_YESNO, VK_RETURN, IDYES},                       // first by default
        {MB_OK | MB_DEFBUTTON2, VK_RETURN, IDOK},           // one button: the first
        {MB_OK, VK_ESCAPE, IDOK},                           // OK alone: Escape means OK
        {MB_YESNOCANCEL | MB_DEFBUTTON3, VK_ESCAPE, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, VK_RETURN, IDIGNORE},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, VK_RETURN, IDTRYAGAIN},
    };
    for (const Case& c : cases) {
        BoxRun run;
        run.Run([&] { return AfxMessageBox("Weiter?", c.flags); },
                [&](HWND box, Seen& seen) { PressKey(seen.focus ? seen.focus : box, c.key); });
        ASSERT_TRUE(run.found) << std::hex << c.flags;
        EXPECT_EQ(run.answer, c.expected) << std::hex << c.flags << " key " << c.key;
        // The focused control is the default button, which has the bold font.
        int defIndex = (int)((c.flags & MB_DEFMASK) >> 8);
        // MB_DEFBUTTON2 is 0x100, which shifted by 8 gives index 1. With MB_OK there is only one
        // button, so index 1 is out of range and the first button is the default.
        if (defIndex >= (int)run.seen.ids.size())
            defIndex = 0;
        EXPECT_EQ(run.seen.focus, run.seen.buttons[(size_t)defIndex]) << std::hex << c.flags;
    }
}

TEST_F(MsgBoxTest, TypeOutsideTheTableAnswersCancelWithoutWindow)
{
    BoxRun run;
    DWORD start = ::GetTickCount();
    // The callback is there only for the failing case: if a window does appear, it is closed, so
    // the test reports an error and does not hang.
    run.Run([] { return AfxMessageBox("x", 0x0E); }, [](HWND box, Seen&) { ::PostMessage(box, WM_CLOSE, 0, 0); },
            600);
    EXPECT_EQ(run.answer, IDCANCEL);
    EXPECT_FALSE(run.found) << "no window for an unknown type";
    EXPECT_LT(::GetTickCount() - start, 2000u);
}

TEST_F(MsgBoxTest, RememberedAnswerIsGivenWithoutWindowAndTraced)
{
    std::string dir = kwftest::freshDir("kwf_msgbox_trace");
    std::string traceFile = dir + "\\trace.txt";
    g_Trace.Init(3, 2, 0xFFFFFFFF, traceFile.c_str(), 1024);

    // Registered before the first box, which must still be shown. Ticking its check box stores the
    // answer, and the second call with the same text id and flags must then find it.
    theApp.RegisterMessageBox(IDS_APPTEST_REMEMBER, 0x22000030, IDOK);
    CString text;
    text.LoadString(IDS_APPTEST_REMEMBER);
    BoxRun first;
    first.Run([&] { return AfxMessageBox(IDS_APPTEST_REMEMBER, MB_OK | MB_ICONEXCLAMATION | 0x22000000); },
              [](HWND box, Seen&) {
                  ::Sleep(300);
                  uid::CaptureWindow(box, false).SavePng(uid::ArtifactPath("msgbox_tell_again.png"));
                  ::SendMessage(::GetDlgItem(box, IDC_KWF_MB_CHECK), BM_SETCHECK, BST_CHECKED, 0);
                  // The check mark above is sent and the click is posted, so the box is ticked for
                  // certain before the button ends it.
                  Click(box, IDC_KWF_MB_BUTTON1);
              });
    ASSERT_TRUE(first.found);
    EXPECT_EQ(first.answer, IDOK);
    EXPECT_TRUE(first.seen.checkVisible);
    EXPECT_EQ(first.seen.checkText, "&Nicht wieder darauf hinweisen");
    EXPECT_EQ(first.seen.texts, std::vector<std::string>{"&OK"});

    BoxRun second;
    second.Run([&] { return AfxMessageBox(IDS_APPTEST_REMEMBER, MB_OK | MB_ICONEXCLAMATION | 0x22000000); },
               [](HWND box, Seen&) { Click(box, IDC_KWF_MB_BUTTON1); }, 800);
    EXPECT_FALSE(second.found) << "a remembered answer shows nothing";
    EXPECT_EQ(second.answer, IDOK);
    // The trace is set up again without a file before the log is read back, so the test does not
    // read a file that is still being written.
    g_Trace.Init(0, 0, 0, nullptr, 0);
    std::string log = kwftest::readFile(traceFile);
    EXPECT_NE(log.find("CKwfMessageBox AUTO-Answer for 2458 '" + std::string(text) + "': 'Ok' (Default would be 'Ok')"),
              std::string::npos)
        << log;
}

TEST_F(MsgBoxTest, OpenSplashClosesBeforeTheBoxShows)
{
    theApp.m_nSplashBitmapId = IDB_APPTEST_SPLASH;
    ASSERT_TRUE(StartSplashThread(&theApp.m_pSplashThread, RUNTIME_CLASS(CKWFSplashWnd)));
    // The splash comes up on its own thread. The pointer is tested before m_bOk, because it may
    // still be null while that thread starts.
    ASSERT_TRUE(uid::WaitUntil([] { return theApp.m_pSplashThread && theApp.m_pSplashThread->m_bOk; },
                                uid::kHangGuardMs))
        << "splash window up";
    // The handle is copied now because the thread object is gone once the box has been shown;
    // m_pSplashThread is expected to be null by then.
    HWND splashWnd = theApp.m_pSplashThread->m_pSplashWnd->m_hWnd;
    ASSERT_TRUE(::IsWindowVisible(splashWnd));
    BoxRun run;
    bool splashGoneWhileBoxUp = false;
    run.Run([] { return AfxMessageBox("Fertig.", MB_OK); },
            [&](HWND box, Seen&) {
                // Has to be asked while the box is open. After Run it would only show that the
                // splash closed at some time, not that it closed before the box.
                splashGoneWhileBoxUp = !::IsWindow(splashWnd);
                Click(box, IDC_KWF_MB_BUTTON1);
            });
    ASSERT_TRUE(run.found);
    EXPECT_TRUE(splashGoneWhileBoxUp);
    EXPECT_EQ(theApp.m_pSplashThread, nullptr);
    EXPECT_EQ(run.answer, IDOK);
    theApp.m_nSplashBitmapId = 0;
}

TEST_F(MsgBoxTest, BoxOfAWorkerThreadIsOwnedByTheMainWindowAndAnswers)
{
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "Hauptfenster", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400,
                              300, nullptr, nullptr));
    theApp.m_pMainWnd = &main;
    // The worker's loop passes the application object: it must not hook the main window
    // (nor activate anything) from that thread.
    theApp.m_bSubclassMainWnd = true;
    theApp.m_bMainWndHooked = 0;
    std::atomic<int> answer{-100};
    std::atomic<DWORD> workerId{0};
    std::thread worker([&] {
        workerId = ::GetCurrentThreadId();
        answer = AfxMessageBox("Vom Hintergrund.", MB_YESNO);
    });
    HWND box = nullptr;
    // workerId is 0 until the worker has started, so the search begins only when there is a real
    // thread id to look for.
    EXPECT_TRUE(uid::WaitUntil(
        [&] { return workerId && (box = uid::FindWindowNow({.threadId = workerId, .className = "#32770"})); },
        uid::kHangGuardMs))
        << "waited for the worker's box";
    if (box) {
        EXPECT_EQ(::GetWindow(box, GW_OWNER), main.m_hWnd);
        Click(box, IDC_KWF_MB_BUTTON1 + 1);
    }
    EXPECT_TRUE(uid::WaitUntil([&] { return answer != -100; }, uid::kHangGuardMs)) << "waited for the worker's answer";
    // If the click brought no answer, the box would hold the worker in its modal loop and the join
    // below would wait for ever.
    if (answer == -100 && box)
        ::PostMessage(box, WM_CLOSE, 0, 0);
    worker.join();
    EXPECT_EQ(answer, IDNO);
    EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd)) << "the owner is enabled again";
    EXPECT_EQ(theApp.m_bMainWndHooked, 0) << "no hook from the worker's thread";
    theApp.m_bSubclassMainWnd = false;
    // Should the hook have been set after all, it is taken off while the window still exists, so
    // the failure does not spread to later tests.
    if (theApp.m_bMainWndHooked) {
        theApp.HookWindow(nullptr);
        theApp.m_bMainWndHooked = 0;
    }
    // main is a local object. The application must drop its pointer before the window and the
    // object go away.
    theApp.m_pMainWnd = nullptr;
    main.DestroyWindow();
}
