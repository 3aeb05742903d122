// Window subclassing chains, placement on the screen and the application's folders.
#include "KWFFileTool.h"
#include "KWFSubclassWnd.h"
#include "KWFWindowPlacement.h"

#include <afxwin.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace {

class TestApp : public CWinApp {
public:
    // This name is part of the folder paths that ApplicationFolders expects, so the two must be
    // changed together.
    TestApp() : CWinApp("KwfWindowUtilTest") {}
};
TestApp theApp;

// The order in which procedures saw a message. It needs no lock, since SendMessage to a window of
// the same thread calls the procedure directly.
std::vector<std::string> g_calls;

// The end of each hook chain. It answers WM_USER with 100, so that every hook that adds 1 on the
// way back can be counted in the result.
LRESULT CALLBACK BaseProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_USER)
        g_calls.push_back("base");
    if (msg == WM_NCDESTROY)
        g_calls.push_back("base-ncdestroy");
    if (msg == WM_USER)
        return 100;
    return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND MakeWindow()
{
    // A class name can be registered only once per process, while several tests create windows of
    // this class.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = BaseProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "KwfSubclassTest";
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "KwfSubclassTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// Notes its name before passing the message on, so the list runs from the outermost hook inwards.
// On the way back it adds 1 to the result; a swallowing hook returns 1 and nothing behind it is
// called.
class Hook : public CKWFSubclassWnd {
public:
    explicit Hook(const char* name, bool swallow = false) : m_name(name), m_swallow(swallow) {}
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_USER) {
            g_calls.push_back(m_name);
            if (m_swallow)
                return 1;
            return CKWFSubclassWnd::WindowProc(msg, wp, lp) + 1;
        }
        return CKWFSubclassWnd::WindowProc(msg, wp, lp);
    }

private:
    std::string m_name;
    bool m_swallow;
};

using Calls = std::vector<std::string>;

// Clears the list first and returns a copy, so each call stands for exactly one message.
Calls Send(HWND hwnd, LRESULT* result = nullptr)
{
    g_calls.clear();
    LRESULT r = SendMessageA(hwnd, WM_USER, 0, 0);
    if (result)
        *result = r;
    return g_calls;
}

} // namespace

TEST(KwfSubclass, ChainsOfHooks)
{
    HWND hwnd = MakeWindow();
    ASSERT_NE(hwnd, nullptr);
    // Read before the first hook, as the yardstick for whether the window has its own procedure
    // back.
    LONG_PTR original = GetWindowLongPtrA(hwnd, GWLP_WNDPROC);

    Hook first("first"), second("second");
    EXPECT_TRUE(first.HookWindow(hwnd));
    EXPECT_TRUE(second.HookWindow(hwnd));
    LRESULT r = 0;
    EXPECT_EQ(Send(hwnd, &r), (Calls{"second", "first", "base"})) << "the last attached sees it first";
    // 100 from the window procedure, plus 1 from first and 1 from second.
    EXPECT_EQ(r, 102);

    // A null window detaches. This hook is not the outermost one, so simply putting back the
    // procedure it had found would also cut off second.
    first.HookWindow(nullptr); // the first of two goes: the other keeps working
    EXPECT_FALSE(first.IsHooked());
    EXPECT_EQ(Send(hwnd), (Calls{"second", "base"}));
    EXPECT_NE(GetWindowLongPtrA(hwnd, GWLP_WNDPROC), original);

    second.HookWindow(nullptr); // the last goes: the window's own procedure is back
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_WNDPROC), original);
    EXPECT_EQ(Send(hwnd), (Calls{"base"}));

    Hook idle("idle");
    EXPECT_TRUE(idle.HookWindow(nullptr)); // not hooked: nothing happens
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_WNDPROC), original);

    {
        // The swallowing hook shows that passing on is the hook's own choice: the base does not
        // appear in the list, and the result is 1 and not 101.
        Hook scoped("scoped", true);
        scoped.HookWindow(hwnd);
        EXPECT_EQ(Send(hwnd, &r), (Calls{"scoped"}));
        EXPECT_EQ(r, 1);
    } // the destructor unhooks
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_WNDPROC), original);
    DestroyWindow(hwnd);
}

// A hook reads the message it handles as the thread's current message (so Default works in
// it); a message sent from inside a hook is current only while it is handled.
class CurrentMessageHook : public CKWFSubclassWnd {
public:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_USER || msg == WM_USER + 1) {
            // Stores a copy of the MSG, because what the pointer refers to changes with the
            // message being handled.
            seen.push_back(*CWnd::GetCurrentMessage());
            if (msg == WM_USER) {
                // Enters this same WindowProc again before it returns. The order in seen is
                // therefore outer message, inner message, and the outer one once more.
                SendMessageA(m_hWnd, WM_USER + 1, 3, 4);
                seen.push_back(*CWnd::GetCurrentMessage());
            }
            return 0;
        }
        return CKWFSubclassWnd::WindowProc(msg, wp, lp);
    }
    std::vector<MSG> seen;
};

TEST(KwfSubclass, TheHandledMessageIsCurrentInsideAHook)
{
    HWND hwnd = MakeWindow();
    ASSERT_NE(hwnd, nullptr);
    CurrentMessageHook hook;
    hook.HookWindow(hwnd);
    SendMessageA(hwnd, WM_USER, 7, 9);
    ASSERT_EQ(hook.seen.size(), 3u);
    // The third row repeats the first: after the nested send the outer message has to be current
    // again, with its own parameters 7 and 9.
    const struct {
        UINT message;
        WPARAM wp;
        LPARAM lp;
    } want[3] = {{WM_USER, 7, 9}, {WM_USER + 1, 3, 4}, {WM_USER, 7, 9}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hook.seen[i].hwnd, hwnd) << i;
        EXPECT_EQ(hook.seen[i].message, want[i].message) << i;
        EXPECT_EQ(hook.seen[i].wParam, want[i].wp) << i;
        EXPECT_EQ(hook.seen[i].lParam, want[i].lp) << i;
    }
    DestroyWindow(hwnd);
}

TEST(KwfSubclass, DestroyingTheWindowDetachesEveryHook)
{
    HWND hwnd = MakeWindow();
    Hook a("a"), b("b"), c("c");
    a.HookWindow(hwnd);
    b.HookWindow(hwnd);
    c.HookWindow(hwnd);
    // c was attached after b and a before it, so the chain has to be closed between the two for
    // both to be called still.
    b.HookWindow(nullptr); // a hook from the middle of the chain
    EXPECT_EQ(Send(hwnd), (Calls{"c", "a", "base"}));
    g_calls.clear();
    DestroyWindow(hwnd);
    // The window's own procedure still gets its last message, and gets it once, although the hooks
    // let go during the destruction.
    EXPECT_EQ(g_calls, (Calls{"base-ncdestroy"}));
    // Both let go without HookWindow(nullptr) being called, so neither is left holding a window
    // that no longer exists.
    EXPECT_FALSE(a.IsHooked());
    EXPECT_FALSE(c.IsHooked());

    // The hooks can be used on another window afterwards.
    HWND other = MakeWindow();
    a.HookWindow(other);
    EXPECT_EQ(Send(other), (Calls{"a", "base"}));
    // Destroyed while a is still attached, which detaches it in the same way before its destructor
    // runs.
    DestroyWindow(other);
}

TEST(KwfPlacement, PlacementOnTheScreen)
{
    HWND hwnd = MakeWindow();
    WINDOWPLACEMENT wp;
    InitWindowPlacement(wp);
    EXPECT_EQ(wp.length, sizeof wp);
    // The marker tells a placement that was never read from a real one; while it is still there,
    // applying the placement returns 0 and the window stays hidden.
    EXPECT_EQ(wp.showCmd, 0xBAADF00Du);
    EXPECT_EQ(wp.flags, 0xBAADF00Du);
    EXPECT_EQ(SetWindowPlacementOnScreen(wp, hwnd), 0) << "nothing read: not applied";
    EXPECT_FALSE(IsWindowVisible(hwnd));

    // Wholly off the primary screen: not applied, the window keeps its place.
    GetWndPlacement(wp, hwnd);
    // A copy, since wp itself is overwritten below and this rectangle is needed to prove that the
    // window has not moved.
    const RECT own = wp.rcNormalPosition;
    wp.showCmd = SW_SHOWNORMAL;
    // The right and bottom edges are negative too, and the primary screen begins at 0,0, so no
    // part of the rectangle can lie on it.
    wp.rcNormalPosition = {-3000, -2000, -2700, -1800};
    EXPECT_EQ(SetWindowPlacementOnScreen(wp, hwnd), 0);
    WINDOWPLACEMENT now;
    GetWndPlacement(now, hwnd);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_TRUE(EqualRect(&now.rcNormalPosition, &own));

    // Partly on it: applied as it is, a hidden show state included.
    wp.showCmd = SW_HIDE;
    // Runs from x = -100 to 200, so the part from 0 to 200 is on the screen. That is enough, and
    // the rectangle is not pushed inwards.
    wp.rcNormalPosition = {-100, 20, 200, 220};
    EXPECT_TRUE(SetWindowPlacementOnScreen(wp, hwnd));
    GetWndPlacement(now, hwnd);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_TRUE(EqualRect(&now.rcNormalPosition, &wp.rcNormalPosition));
    DestroyWindow(hwnd);
}

TEST(KwfPlacement, ApplicationFolders)
{
    // Sets the first part of the path that some of the functions put before the application's
    // name; the others leave it out, as the expected paths below show.
    theApp.SetRegistryKey("SonvixTest");
    char appData[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData), S_OK);
    std::string base = std::string(appData) + "\\";

    EXPECT_EQ(std::string(GetAppDataFolder(false)), base + "KwfWindowUtilTest\\");
    EXPECT_EQ(std::string(GetAppSpecialFolder(CSIDL_APPDATA, false, true)), base + "SonvixTest\\KwfWindowUtilTest\\");
    // The second argument asks for the folder to be created, which the attribute check below
    // confirms.
    CString logs = GetSpecialFolderByKind(2, true, "Logs");
    EXPECT_EQ(std::string(logs), base + "KwfWindowUtilTest\\Logs\\");
    EXPECT_NE(GetFileAttributesA(logs), INVALID_FILE_ATTRIBUTES);
    // A kind that is not known yields an empty string and no path.
    EXPECT_STREQ(GetSpecialFolderByKind(5, false, "x"), "");
    EXPECT_FALSE(GetDocumentsAppFolder(false).IsEmpty());

    // A user data file is copied from the program's folder once and never overwritten.
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string programFolder = exe;
    // Cuts after the last backslash and keeps it, so a file name can be appended directly.
    programFolder.resize(programFolder.rfind('\\') + 1);
    std::string source = programFolder + "kwfuserdata.txt";
    HANDLE h = CreateFileA(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    // The template is 7 bytes long and the user's own content below is 5, so the file size alone
    // tells which of them is in the target.
    WriteFile(h, "vorlage", 7, &n, nullptr);
    CloseHandle(h);

    std::string target = base + "SonvixTest\\KwfWindowUtilTest\\kwfuserdata.txt";
    // A copy left over from an earlier run would spoil the check that nothing is copied unless
    // asked for.
    DeleteFileA(target.c_str());
    EXPECT_EQ(std::string(GetUserDataFilePath("kwfuserdata.txt", false)), target);
    EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES) << "no copy unless asked";
    EXPECT_EQ(std::string(GetUserDataFilePath("kwfuserdata.txt", true)), target);
    EXPECT_EQ(CKWFFileTool::GetFileSize(target.c_str()), 7u);

    h = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    WriteFile(h, "eigen", 5, &n, nullptr);
    CloseHandle(h);
    // Asks for the copy again, now with a target in place; a size of 7 afterwards would mean that
    // the user's content was lost.
    GetUserDataFilePath("kwfuserdata.txt", true);
    EXPECT_EQ(CKWFFileTool::GetFileSize(target.c_str()), 5u) << "an existing file stays";

    DeleteFileA(target.c_str());
    DeleteFileA(source.c_str());
    // Works only while the folder is empty; the folders above it stay.
    RemoveDirectoryA(logs);
}
