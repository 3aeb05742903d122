// The application object of the program in this process (its own profile name), started as
// the program starts it: the main frame's size limit, tray clicks and tray menu, close rules,
// title bar hit test and drag, the tasks pane's hide keys, task switching and actions (through
// the command-line stub), and the pages' scroll bars at the minimum size.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "KWFSharedMem.h"
#include "MainFrm.h"
#include "SonvixApp.h"
#include "SonvixGlobals.h"
#include "SonvixHooks.h"
#include "SonvixResource.h"
#include "TasksPaneView.h"
#include "sonvix_harness.h"
#include "uidriver.h"

namespace {

using namespace sonvixtest;
const char* const kKey = ProfileKey();
CSonvixTestApp& theApp = App();

void SetDword(const std::string& path, const char* name, DWORD value)
{
    RegSetKeyValueA(HKEY_CURRENT_USER, path.c_str(), name, REG_DWORD, &value, sizeof value);
}

long GetDword(const std::string& path, const char* name)
{
    DWORD v = 0, size = sizeof v;
    if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &v, &size) != ERROR_SUCCESS)
        return -1;
    return static_cast<long>(v);
}

std::vector<DWORD> g_toggles;  // tick counts of the recording toggles

std::string HelpPath()
{
    CString exe = GetProcessImagePath();
    return std::string(exe.Left(exe.GetLength() - 4)) + ".chm";
}

class SonvixFrame : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        DeleteFileA(HelpPath().c_str());
        sonvix::Hooks().toggleRecording = [] { g_toggles.push_back(GetTickCount()); };
        ASSERT_TRUE(StartApp());
    }
    static void TearDownTestSuite() { EndApp(); }
};

} // namespace

// At the screen's resolution (96, or SV_EXPECT_DPI when the test runs in a prefix with another
// "LogPixels") the frame cannot be made smaller than 800 x 600 scaled.
TEST_F(SonvixFrame, MinimumSize)
{
    const char* env = getenv("SV_EXPECT_DPI");
    const int dpi = env ? atoi(env) : 96;
    MINMAXINFO mmi = {};
    Frame()->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, 800 * dpi / 96);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 600 * dpi / 96);
    Frame()->SetWindowPos(nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOMOVE);
    CRect rc;
    Frame()->GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 800 * dpi / 96);
    EXPECT_EQ(rc.Height(), 600 * dpi / 96);
}

// At the minimum size no page shows a scroll bar.
TEST_F(SonvixFrame, PagesNeverScroll)
{
    for (int type : {0, 1, 2, 3, 4, 6, 10, 12, 13, 14, 16, 19}) {
        ASSERT_EQ(Pane()->SetProjectType(type), S_OK) << type;
        uid::PumpFor(50);
        CKWFSplitterWnd* stack = Frame()->GetViewStack();
        CWnd* view = stack->GetView(1, stack->GetCurrentView(1));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->IsWindowVisible()) << type;
        EXPECT_EQ(view->GetStyle() & (WS_HSCROLL | WS_VSCROLL), 0u) << "task " << type;
    }
}

// Switching: a page task writes "LastProjectType" and shows its page; an action task (the
// player, 8) runs nothing at start, highlights "Internetradio" and keeps the page; an unknown
// one fails and changes nothing; the previous task comes back.
TEST_F(SonvixFrame, SwitchingTasks)
{
    ASSERT_EQ(Pane()->SetProjectType(3), S_OK);
    EXPECT_EQ(GetDword(kKey, "LastProjectType"), 3);
    EXPECT_EQ(PageHeader(), "CD Kopieren");
    EXPECT_EQ(Frame()->GetActiveView(), Frame()->GetViewStack()->GetView(1, Frame()->GetViewStack()->GetCurrentView(1)));
    ASSERT_EQ(Pane()->SetProjectType(8), 1);
    int g = -1, t = -1;
    Pane()->FindTask(0, &g, &t);
    EXPECT_EQ(Pane()->GetPane().GetHighlightedGroup(), g);
    EXPECT_EQ(Pane()->GetPane().GetHighlightedTask(), t);
    EXPECT_EQ(GetDword(kKey, "LastProjectType"), 3);
    EXPECT_EQ(PageHeader(), "CD Kopieren");
    EXPECT_EQ(Pane()->SetProjectType(-5), E_FAIL);
    EXPECT_EQ(Pane()->GetCurrentTask(), 8);
    ASSERT_EQ(Pane()->SetProjectType(13), S_OK);
    EXPECT_EQ(Pane()->SwitchToPreviousTask(), 1);  // back to 8: an action
    EXPECT_EQ(theApp.SwitchTask(16), S_OK);
    EXPECT_EQ(PageHeader(), "Update");
}

// The pane's hide keys: the player's key hides it; hiding both settings tasks drops the
// heading; the help task needs a help file beside the program.
TEST_F(SonvixFrame, HideKeys)
{
    struct Case {
        std::vector<int> hidden;
        bool helpFile;
        std::vector<int> absent;
        std::vector<int> present;
        int groups;
    } cases[] = {
        {{}, false, {15}, {8, 13, 14, 16}, 4},
        {{8}, false, {8, 15}, {9, 13}, 4},
        {{13, 14}, false, {13, 14, 15}, {8, 16}, 3},
        {{}, true, {}, {15, 8, 13}, 4},
    };
    for (const Case& c : cases) {
        for (int type : {8, 13, 14, 15})
            Pane()->SetTaskHidden(type, false);
        for (int type : c.hidden)
            Pane()->SetTaskHidden(type, true);
        if (c.helpFile)
            std::ofstream(HelpPath()) << "help";
        else
            DeleteFileA(HelpPath().c_str());
        Pane()->RebuildTasks();
        for (int type : c.absent) {
            int g = 0, t = 0;
            Pane()->FindTask(type, &g, &t);
            EXPECT_EQ(t, -1) << "task " << type << " hidden";
        }
        for (int type : c.present) {
            int g = -1, t = -1;
            Pane()->FindTask(type, &g, &t);
            EXPECT_GE(t, 0) << "task " << type << " shown";
        }
        EXPECT_EQ(Pane()->GetPane().GetGroupCount(), c.groups);
    }
    for (int type : {8, 13, 14, 15})
        Pane()->SetTaskHidden(type, false);
    DeleteFileA(HelpPath().c_str());
    Pane()->RebuildTasks();
}

// Tray: a single click acts after 500 ms (switch to the radio, toggle); a double click within
// that time restores the window and toggles nothing.
TEST_F(SonvixFrame, TrayClicks)
{
    Pane()->SetProjectType(13);
    g_toggles.clear();
    const DWORD posted = GetTickCount();
    Frame()->PostMessage(WM_TRAY_NOTIFY, 0, WM_LBUTTONUP);
    ASSERT_TRUE(uid::WaitUntil([] { return !g_toggles.empty(); }, uid::kHangGuardMs)) << "the click acts";
    EXPECT_GE(g_toggles[0] - posted, 450u);
    EXPECT_EQ(Pane()->GetCurrentTask(), 0);

    Pane()->SetProjectType(13);
    g_toggles.clear();
    Frame()->ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(Frame()->IsIconic());
    Frame()->PostMessage(WM_TRAY_NOTIFY, 0, WM_LBUTTONUP);
    Frame()->PostMessage(WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
    uid::PumpFor(1000);  // twice the click delay: a pending single click would have acted
    EXPECT_TRUE(g_toggles.empty());
    EXPECT_FALSE(Frame()->IsIconic());
    EXPECT_TRUE(Frame()->IsWindowVisible());
    EXPECT_EQ(Pane()->GetCurrentTask(), 13);
}

// Tray menu items by the tray state and the help file; the shown menu read while it is open.
TEST_F(SonvixFrame, TrayMenu)
{
    struct Case {
        int state;
        bool help;
        std::vector<UINT> ids;
    } cases[] = {
        {0, false, {0, ID_TRAY_RESTORE, ID_TRAY_EXIT}},
        {1, false, {ID_TRAY_SAVE_TITLE, 0, ID_TRAY_RESTORE, ID_TRAY_EXIT}},
        {2, true, {ID_TRAY_STOP_SAVING, 0, ID_TRAY_RESTORE, ID_TRAY_HELP, ID_TRAY_EXIT}},
    };
    for (const Case& c : cases) {
        theApp.m_nTrayState = c.state;
        if (c.help)
            std::ofstream(HelpPath()) << "help";
        else
            DeleteFileA(HelpPath().c_str());
        HMENU menu = Frame()->BuildTrayMenu();
        ASSERT_NE(menu, nullptr);
        std::vector<UINT> ids;
        for (int i = 0; i < GetMenuItemCount(menu); i++)
            ids.push_back(GetMenuItemID(menu, i) == static_cast<UINT>(-1) ? 0 : GetMenuItemID(menu, i));
        DestroyMenu(menu);
        EXPECT_EQ(ids, c.ids) << "state " << c.state;
    }
    // Shown: the kit's popup holds the same items while it is open.
    theApp.m_nTrayState = 1;
    DeleteFileA(HelpPath().c_str());
    Frame()->PostMessage(WM_TRAY_NOTIFY, 0, WM_RBUTTONUP);
    CBCGPopupMenu* popup = nullptr;
    ASSERT_TRUE(uid::WaitUntil(
        [&] {
            for (HWND w : uid::FindWindows({}))
                if (CWnd* p = CWnd::FromHandlePermanent(w); p && p->IsKindOf(RUNTIME_CLASS(CBCGPopupMenu)))
                    popup = static_cast<CBCGPopupMenu*>(p);
            return popup != nullptr;
        },
        uid::kHangGuardMs))
        << "the tray menu opens";
    std::vector<UINT> shown;
    for (int i = 0; i < popup->GetMenuItemCount(); i++)
        shown.push_back(popup->GetMenuItem(i)->m_nID);
    EXPECT_EQ(shown, (std::vector<UINT>{ID_TRAY_SAVE_TITLE, 0, ID_TRAY_RESTORE, ID_TRAY_EXIT}));
    uid::PumpFor(200);  // painted, for the picture to look at
    uid::CaptureWindow(popup->m_hWnd, false).SavePng(uid::ArtifactPath("sonvix_traymenu.png"));
    popup->SendMessage(WM_CLOSE);
    uid::PumpFor(100);
    // A right double click suppresses the next menu (and toggles).
    g_toggles.clear();
    Frame()->PostMessage(WM_TRAY_NOTIFY, 0, WM_RBUTTONDBLCLK);
    Frame()->PostMessage(WM_TRAY_NOTIFY, 0, WM_RBUTTONUP);
    uid::PumpFor(300);
    bool anyPopup = false;
    for (HWND w : uid::FindWindows({}))
        if (CWnd* p = CWnd::FromHandlePermanent(w); p && p->IsKindOf(RUNTIME_CLASS(CBCGPopupMenu)))
            anyPopup = true;
    EXPECT_FALSE(anyPopup);
    EXPECT_EQ(g_toggles.size(), 1u);
    theApp.m_nTrayState = 0;
}

// Closing while a disc job runs shows 2111 and keeps the window; a close question answered
// "Nein" keeps it too.
TEST_F(SonvixFrame, CloseRefused)
{
    HWND h = Frame()->m_hWnd;
    {
        g_bDiscJobRunning = true;
        uid::DialogAnswerer answerer({uid::Answer{"", "OK"}});
        Frame()->PostMessage(WM_CLOSE);
        ASSERT_TRUE(answerer.WaitForEvents(1, uid::kHangGuardMs)) << "message 2111";
        EXPECT_NE(answerer.Events()[0].text.find("Bitte erst den laufenden Vorgang abschließen!"), std::string::npos)
            << answerer.Events()[0].text;
        uid::PumpFor(200);
        g_bDiscJobRunning = false;
    }
    EXPECT_TRUE(IsWindow(h));
    {
        Frame()->m_strCloseQuestion = "Es wird momentan noch aufgezeichnet.\nSoll das Programm wirklich beendet werden?";
        uid::DialogAnswerer answerer({uid::Answer{"", "Nein"}});
        Frame()->PostMessage(WM_CLOSE);
        ASSERT_TRUE(answerer.WaitForEvents(1, uid::kHangGuardMs)) << "the close question";
        uid::PumpFor(200);
        Frame()->m_strCloseQuestion.Empty();
    }
    EXPECT_TRUE(IsWindow(h));
}

// The title bar: its left square is the system menu, the rest the caption; a drag on it moves
// the frame.
TEST_F(SonvixFrame, TitleBarHitTestAndDrag)
{
    Frame()->ShowWindow(SW_RESTORE);
    Frame()->SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(uid::Activate(Frame()->m_hWnd));
    ASSERT_NE(g_pMainTitleBar, nullptr);
    HWND bar = g_pMainTitleBar->m_hWnd;
    auto hit = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(bar, &p);
        return Frame()->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    };
    EXPECT_EQ(hit(8, 12), HTSYSMENU);
    EXPECT_EQ(hit(400, 12), HTCAPTION);
    EXPECT_EQ(hit(120, 20), HTCAPTION);
    CRect before;
    Frame()->GetWindowRect(&before);
    // The press starts the system's move loop on this thread, so the input comes from another.
    bool dragged = false;
    std::thread input([&] { dragged = uid::Drag(bar, {400, 12}, {480, 62}, 10); });
    CRect after;
    const bool moved = uid::WaitUntil(
        [&] {
            Frame()->GetWindowRect(&after);
            return after.left - before.left == 80;
        },
        uid::kHangGuardMs);
    input.join();
    EXPECT_TRUE(dragged);
    ASSERT_TRUE(moved) << "the frame moves";
    uid::PumpFor(100);
    Frame()->GetWindowRect(&after);
    EXPECT_EQ(after.left - before.left, 80);
    EXPECT_EQ(after.top - before.top, 50);
    EXPECT_EQ(after.Width(), before.Width());
}

namespace {

// The case's own program folder (the application's image path points into it) with a Player
// folder, emptied when the case begins (a run that ended half-way, even one that was killed,
// may have left programs in it, and two players there change what the player task runs) and
// again when it ends, passed or failed.
class ProgramFolder {
public:
    ProgramFolder()
    {
        char temp[MAX_PATH] = "";
        GetTempPathA(MAX_PATH, temp);
        m_path = std::string(temp) + "sonvix_frame_program\\";
        Empty();
        CreateDirectoryA(m_path.c_str(), nullptr);
        CreateDirectoryA(Player().c_str(), nullptr);
    }
    ~ProgramFolder() { Empty(); }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Player() const { return m_path + "Player"; }

private:
    void Empty() const
    {
        for (const std::string& dir : {Player() + "\\", m_path}) {
            WIN32_FIND_DATAA fd;
            HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
            if (h == INVALID_HANDLE_VALUE)
                continue;
            do {
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA((dir + fd.cFileName).c_str());
            } while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryA(Player().c_str());
        RemoveDirectoryA(m_path.c_str());
    }

    std::string m_path;
};

} // namespace

// Actions through the command-line stub, with a program folder of the test's own (the
// application's image path points into it): the single "Player\\*play.exe" beside the program
// (run in its folder); with two of them the system's CD play command without its arguments; the
// help file; "Plakdor.exe" of the program folder without arguments. Each waits for the stub as
// long as the hang guard: how soon Wine starts a program is not what is checked.
TEST_F(SonvixFrame, ActionsThroughTheStub)
{
    uid::UrlStub stub;
    const ProgramFolder programFolder;
    const std::string& folder = programFolder.Path();
    const std::string player = programFolder.Player();
    const CString image = theApp.m_strImagePath;
    theApp.m_strImagePath = (folder + "Sonvix2.exe").c_str();
    struct Restore {
        const CString& image;
        ~Restore()
        {
            App().m_strImagePath = image;
            DeleteFileA(HelpPath().c_str());
        }
    } restore{image};

    ASSERT_TRUE(CopyFileA(stub.StubPath().c_str(), (player + "\\svplay.exe").c_str(), FALSE));
    Pane()->StartPlayer();
    ASSERT_TRUE(stub.WaitForEntries(1, uid::kHangGuardMs)) << "the player ran";
    EXPECT_NE(stub.Entries()[0].commandLine.find("svplay.exe"), std::string::npos);
    EXPECT_EQ(stub.Entries()[0].folder.substr(0, player.size()), player);

    // Two players: the registry's play command (the stub under another name).
    ASSERT_TRUE(CopyFileA(stub.StubPath().c_str(), (player + "\\otherplay.exe").c_str(), FALSE));
    const std::string cdPlayer = folder + "svcdplayer.exe";
    ASSERT_TRUE(CopyFileA(stub.StubPath().c_str(), cdPlayer.c_str(), FALSE));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "AudioCD\\shell\\play\\command", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    char old[1024] = "";
    DWORD oldSize = sizeof old;
    const bool hadOld = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &oldSize) ==
                        ERROR_SUCCESS;
    const std::string command = "\"" + cdPlayer + "\" /play %1";
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
    Pane()->StartPlayer();
    const bool ran = stub.WaitForEntries(2, uid::kHangGuardMs);
    if (hadOld)
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(old), oldSize);
    else
        RegDeleteValueA(key, nullptr);
    RegCloseKey(key);
    ASSERT_TRUE(ran) << "the CD player ran";
    EXPECT_NE(stub.Entries()[1].commandLine.find("svcdplayer.exe"), std::string::npos);
    EXPECT_EQ(stub.Entries()[1].commandLine.find("/play"), std::string::npos);

    // Help: the ".chm" beside the test program opens through its file type.
    ASSERT_TRUE(stub.RegisterFileType(".chm"));
    std::ofstream(HelpPath()) << "help";
    Pane()->OpenHelp();
    ASSERT_TRUE(stub.WaitForEntries(3, uid::kHangGuardMs)) << "the help file opened";
    EXPECT_NE(stub.Entries()[2].commandLine.find(".chm"), std::string::npos);
    DeleteFileA(HelpPath().c_str());

    // The label editor.
    ASSERT_TRUE(CopyFileA(stub.StubPath().c_str(), (folder + "Plakdor.exe").c_str(), FALSE));
    Pane()->StartLabelEditor();
    ASSERT_TRUE(stub.WaitForEntries(4, uid::kHangGuardMs)) << "the label editor ran";
    const std::string line = stub.Entries()[3].commandLine;
    EXPECT_NE(line.find("Plakdor.exe"), std::string::npos) << line;
    EXPECT_EQ(line.find(' ', line.find("Plakdor.exe")), std::string::npos) << "no arguments: " << line;
    EXPECT_EQ(stub.Entries()[3].folder.substr(0, folder.size() - 1), folder.substr(0, folder.size() - 1));
}

// Step 11 of the start, the update check, by the machine's switch, the first start and the
// user's setting; the hook gets interactive = true only after "Ja" at the first start.
TEST_F(SonvixFrame, UpdateCheckAtStart)
{
    struct Case {
        int hideUpdates;
        long firstTimeRun;  // -1: missing
        int updateCheck;
        const char* answer;  // to the question, null when none may come
        std::vector<bool> calls;
        long firstTimeRunAfter;
        long hideUpdateAfter;
    } cases[] = {
        {1, 1, 1, nullptr, {}, 1, 1},
        {0, -1, 0, "Ja", {true}, 0, -1},
        {0, 1, 1, "Nein", {}, 0, -1},
        {0, 0, 1, nullptr, {false}, 0, -1},
        {0, 0, 0, nullptr, {}, 0, -1},
    };
    std::vector<bool> calls;
    sonvix::Hooks().runUpdateDialog = [&](bool interactive) { calls.push_back(interactive); };
    const std::string settings = std::string(kKey) + "\\Settings";
    for (const Case& c : cases) {
        calls.clear();
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kKey, "HideUpdate");
        RegDeleteKeyValueA(HKEY_CURRENT_USER, settings.c_str(), "FirstTimeRun");
        if (c.firstTimeRun >= 0)
            SetDword(settings, "FirstTimeRun", static_cast<DWORD>(c.firstTimeRun));
        theApp.m_nHideUpdates = c.hideUpdates;
        theApp.m_nUpdateCheck = c.updateCheck;
        uid::DialogAnswerer answerer(c.answer ? std::vector<uid::Answer>{uid::Answer{"", c.answer}}
                                              : std::vector<uid::Answer>{});
        theApp.RunUpdateCheck();
        if (c.answer) {
            ASSERT_EQ(answerer.Events().size(), 1u);
            EXPECT_NE(answerer.Events()[0].text.find("Sollen Programm Updates gesucht werden?"), std::string::npos);
        } else {
            EXPECT_TRUE(answerer.Events().empty()) << "no question";
        }
        EXPECT_EQ(calls, c.calls) << "case hide " << c.hideUpdates << " first " << c.firstTimeRun;
        EXPECT_EQ(GetDword(settings, "FirstTimeRun"), c.firstTimeRunAfter);
        EXPECT_EQ(GetDword(kKey, "HideUpdate"), c.hideUpdateAfter);
    }
    sonvix::Hooks().runUpdateDialog = nullptr;
    theApp.m_nHideUpdates = 0;
    theApp.m_nUpdateCheck = 0;
    SetDword(settings, "FirstTimeRun", 0);
}

// With "Min2Tray" 1 the caption shows the tray button in place of minimise: it hides the window
// (to the notification area); a double click on the tray icon brings it back.
TEST_F(SonvixFrame, MinimiseToTrayAndBack)
{
    Frame()->ShowWindow(SW_RESTORE);
    ASSERT_NE(g_pMainTitleBar, nullptr);
    CKWFSkinButton* tray = g_pMainTitleBar->GetButton(CKwfBmpCaptionMgr::BTN_TRAY);
    ASSERT_NE(tray, nullptr);
    ASSERT_TRUE(uid::WaitUntil([&] { return tray->IsWindowVisible() != FALSE; }, uid::kHangGuardMs))
        << "tray button shown";
    CKWFSkinButton* minimise = g_pMainTitleBar->GetButton(CKwfBmpCaptionMgr::BTN_MINIMIZE);
    EXPECT_TRUE(!minimise || !minimise->IsWindowVisible());
    g_pMainTitleBar->SendMessage(WM_COMMAND, MAKEWPARAM(CKwfBmpCaptionMgr::ID_BTN_TRAY, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(tray->m_hWnd));
    ASSERT_TRUE(uid::WaitUntil([] { return !Frame()->IsWindowVisible(); }, uid::kHangGuardMs)) << "hidden";
    Frame()->PostMessage(WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
    ASSERT_TRUE(uid::WaitUntil([] { return Frame()->IsWindowVisible() && !Frame()->IsIconic(); }, uid::kHangGuardMs))
        << "back";
}
