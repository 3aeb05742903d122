// The file-or-folder edit on a real dialog: data exchange and validation, the browse button
// following its edit, the system's folder chooser and file dialog (both styles) answered
// by the UI driver.
#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>

#include <string>
#include <atomic>
#include <thread>
#include <vector>

#include "KWFEditFileOrFolder.h"
#include <commctrl.h>
#include "kwf_buttons_res.h"
#include "kwf_look_util.h"
#include "kwf_test_util.h"

using namespace look;

namespace {

// The dialog under test, with one edit in folder mode and one in file mode. The tests change its
// public members between calls of UpdateData, and each exchange hands the current strings and
// flags to the edits.
class CPathDlg : public CLookDlg {
public:
    CPathDlg() : CLookDlg(IDD_PATHS, FALSE) {}
    // The edit is built with 0x241, but the exchange passes folderFlags, which is 0x240 by
    // default. The folder chooser test later expects to find 0x240 in the edit.
    CKWFEditFileOrFolder folder{TRUE, 0x241};
    CKWFEditFileOrFolder file{FALSE};
    CString folderPath, filePath;
    int folderFlags = 0x240;  // bit 0 (folder must exist) only where a case asks for it
    int fileFlags = 0;
    // Off by default, so the exchange can be tested with paths that do not exist. Only the
    // validation test turns it on.
    bool validate = false;
    BOOL enablePlain = TRUE;
    std::vector<std::pair<UINT, WPARAM>> notes;  // registered messages received

    // Each validation follows directly after the exchange of its own edit, as MFC expects, so a
    // failure is reported for the right control. A failure in the folder edit ends the exchange
    // before the file edit is reached.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_FileOrFolder(pDX, IDC_FOLDER, folderPath, folderFlags, folder);
        if (validate)
            DDV_FileOrFolder(pDX, folder);
        DDX_FileOrFolder(pDX, IDC_FILE, filePath, fileFlags, file);
        if (validate)
            DDV_FileOrFolder(pDX, file);
        DDX_EnableItem(pDX, IDC_PLAIN, enablePlain);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Registered messages get their numbers at run time, so they cannot be case labels. They
        // are only recorded here and still go on to the base class.
        if (message == CKWFEditFileOrFolder::s_uiRegMsgId_OnClick || message == CKWFEditFileOrFolder::s_uiRegMsgId_Clicked)
            notes.emplace_back(message, wParam);
        return CLookDlg::WindowProc(message, wParam, lParam);
    }
};

std::string Text(CWnd& wnd)
{
    CString s;
    wnd.GetWindowText(s);
    return (LPCSTR)s;
}

CRect RectIn(CWnd& parent, CWnd& child)
{
    CRect rc;
    child.GetWindowRect(&rc);
    // GetWindowRect gives screen coordinates. Converting them makes two controls of the same
    // dialog comparable wherever the dialog stands.
    parent.ScreenToClient(&rc);
    return rc;
}

// Message boxes of the application, answered by the script and recorded.
struct BoxHook {
    // The members are static because MFC takes a plain function pointer as the hook, with no place
    // for an object. For that reason only one BoxHook should be alive at a time.
    static inline std::vector<std::string> texts;
    static inline std::vector<UINT> types;
    static inline int answer = IDOK;
    static int Hook(LPCSTR text, UINT type, UINT)
    {
        texts.push_back(text ? text : "");
        types.push_back(type);
        return answer;
    }
    // Clears the recorded boxes but not the answer, which keeps its value from the last use. Each
    // case therefore sets the answer itself.
    BoxHook() { texts.clear(); types.clear(); AfxSetMessageBoxHook(&Hook); }
    ~BoxHook() { AfxSetMessageBoxHook(nullptr); }
};


// Modal dialogs of the test run inside the test thread's message handling: when one is
// still open after the bound, this ends it (a screenshot first) so the test fails instead
// of hanging.
class ModalGuard {
public:
    // The event is of the manual-reset kind: once set it stays set, so it ends whichever of the
    // thread's two waits is running. The thread starts in the constructor body, when all members
    // it uses already exist.
    ModalGuard(DWORD ms, const char* shotName) : m_stop(::CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
        m_thread = std::thread([this, ms, shotName] {
            if (::WaitForSingleObject(m_stop, ms) == WAIT_OBJECT_0)
                return;
            m_fired = true;
            uid::CaptureScreen().SavePng(uid::ArtifactPath(shotName));
            // Closing one dialog can bring back another one below it, so this is repeated. 20
            // rounds of 250 ms give about 5 seconds before the thread gives up.
            for (int round = 0; round < 20; round++) {
                HWND open = uid::FindWindowNow(uid::Match{.className = "#32770"});
                if (!open)
                    break;
                ::PostMessageA(open, WM_COMMAND, IDCANCEL, 0);
                ::PostMessageA(open, WM_CLOSE, 0, 0);
                if (::WaitForSingleObject(m_stop, 250) == WAIT_OBJECT_0)
                    return;
            }
        });
    }
    ~ModalGuard()
    {
        ::SetEvent(m_stop);
        // The thread waits on the event, so it has to end before the handle is closed.
        m_thread.join();
        ::CloseHandle(m_stop);
    }
    bool Fired() const { return m_fired; }

private:
    HANDLE m_stop;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

struct PathEdit : ::testing::Test {
    CPathDlg dlg;
    std::string dir;
    std::string existing;
    void SetUp() override {
        // The visual manager must be in place before the dialog is created, since the dialog
        // paints with the current one as soon as it is shown.
        FreshManager();
        dir = kwftest::freshDir("kwf_paths");
        existing = dir + "\\Lied.mp3";
        // The file stays empty, because the tests only need its name to exist on disk.
        HANDLE f = ::CreateFileA(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        ::CloseHandle(f);
        ASSERT_TRUE(Show(dlg, IDD_PATHS));
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so the dialog may never
        // have been created. A test may also have destroyed it already.
        if (dlg.m_hWnd)
            dlg.DestroyWindow();
        ::DeleteFileA(existing.c_str());
    }
};

}  // namespace

TEST_F(PathEdit, ExchangeDropsOneTrailingBackslashInFolderModeOnly)
{
    // In folder mode one backslash is dropped on each way. "C:\Music\\" with two at the end is
    // shown with one and saved with none. "C:\" is shown unchanged, as a drive root needs its
    // backslash, but is saved as "C:". File mode changes nothing.
    struct Case {
        bool folderMode;
        const char* load;   // string -> control
        const char* shown;  // control text after loading
        const char* typed;  // control text before saving (null: as shown)
        const char* saved;  // string after saving
    } cases[] = {
        {true, "C:\\Music\\", "C:\\Music", nullptr, "C:\\Music"},
        {true, "C:\\", "C:\\", nullptr, "C:"},
        {true, "", "", "D:\\Daten\\Musik\\", "D:\\Daten\\Musik"},
        {true, "C:\\Music\\\\", "C:\\Music\\", nullptr, "C:\\Music"},
        {false, "C:\\Music\\", "C:\\Music\\", nullptr, "C:\\Music\\"},
        {false, "C:\\", "C:\\", "lied", "lied"},
    };
    for (const Case& c : cases) {
        CKWFEditFileOrFolder& edit = c.folderMode ? dlg.folder : dlg.file;
        CString& value = c.folderMode ? dlg.folderPath : dlg.filePath;
        value = c.load;
        ASSERT_TRUE(dlg.UpdateData(FALSE));
        EXPECT_EQ(Text(edit), c.shown) << c.load;
        if (c.typed)
            edit.SetWindowText(c.typed);
        // Overwrites the loaded value, so the comparison below can only succeed if the save really
        // wrote the string.
        value = "unchanged";
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(std::string((LPCSTR)value), c.saved) << c.load;
    }
    EXPECT_TRUE(dlg.folder.GetExStyle() & WS_EX_TRANSPARENT);
    // The enabling exchange works in both directions.
    for (BOOL save : {FALSE, TRUE}) {
        // The exchange is used here only to pass the flag to the control. Both values are tried in
        // both directions, so a control that was already in the wanted state cannot hide a missing
        // call.
        dlg.enablePlain = FALSE;
        ASSERT_TRUE(dlg.UpdateData(save));
        EXPECT_FALSE(dlg.GetDlgItem(IDC_PLAIN)->IsWindowEnabled());
        dlg.enablePlain = TRUE;
        ASSERT_TRUE(dlg.UpdateData(save));
        EXPECT_TRUE(dlg.GetDlgItem(IDC_PLAIN)->IsWindowEnabled());
    }
}

TEST_F(PathEdit, TheBrowseButtonSitsBesideTheEditAndFollowsMoveEnableAndShow)
{
    CKWFModifyButton& button = dlg.folder.GetButton();
    ASSERT_TRUE(::IsWindow(button.m_hWnd));
    EXPECT_EQ(button.GetDlgCtrlID(), 28085);
    EXPECT_EQ(::GetWindow(dlg.folder.m_hWnd, GW_HWNDNEXT), button.m_hWnd) << "tab order: right after the edit";
    EXPECT_TRUE(button.GetStyle() & WS_TABSTOP);
    // The place of the edit in dialog units, as the template gives it. MapDialogRect turns it into
    // pixels, which depend on the dialog's font.
    CRect templ(50, 10, 170, 24);
    dlg.MapDialogRect(&templ);
    CRect e = RectIn(dlg, dlg.folder), b = RectIn(dlg, button);
    // Edit and button share the template's width. For a template of 240 x 28 pixels the edit keeps
    // 240 - 28 - 1 = 211, then come a gap of 1 and a square button of 28, which ends at the old
    // right edge.
    EXPECT_EQ(e.Width(), templ.Width() - templ.Height() - 1);
    EXPECT_EQ(b.Width(), e.Height());
    EXPECT_EQ(b.Height(), e.Height());
    EXPECT_EQ(b.left, e.right + 1);
    EXPECT_EQ(b.top, e.top);
    EXPECT_EQ(b.right, templ.right);

    // Only the edit is moved. The button must follow by itself, with the same gap and an unchanged
    // size.
    dlg.folder.SetWindowPos(nullptr, e.left + 17, e.top + 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    CRect e2 = RectIn(dlg, dlg.folder), b2 = RectIn(dlg, button);
    EXPECT_EQ(b2.left, e2.right + 1);
    EXPECT_EQ(b2.top, e2.top);
    EXPECT_EQ(b2.Size(), b.Size());

    // The button is never addressed directly here. Its state has to come from the edit's own
    // enabling and showing.
    dlg.folder.EnableWindow(FALSE);
    EXPECT_FALSE(button.IsWindowEnabled());
    dlg.folder.EnableWindow(TRUE);
    EXPECT_TRUE(button.IsWindowEnabled());
    dlg.folder.ShowWindow(SW_HIDE);
    EXPECT_FALSE(button.IsWindowVisible());
    dlg.folder.ShowWindow(SW_SHOW);
    EXPECT_TRUE(button.IsWindowVisible());

    uid::PumpFor(100);
    uid::CaptureWindow(dlg.m_hWnd, false).SavePng(uid::ArtifactPath("path_edit.png"));
}

TEST_F(PathEdit, ValidationReportsThroughTheApplicationsMessageBoxAndKeepsTheFocus)
{
    // On the existing file, flags 2 pass without a word and flags 3 ask whether to replace it; the
    // answer then decides whether UpdateData succeeds. An empty folder passes with 0x240 but fails
    // with 0x241. A message only counts if its text matches exactly.
    struct Case {
        int folderFlags;
        const char* folderText;
        int fileFlags;
        std::string fileText;
        int answer;
        bool ok;
        std::string message;  // empty: no message
        int focusId;
    } cases[] = {
        {0x240, "", 2, dir, IDOK, false, "Bitte einen gültigen Dateinamen wählen!", IDC_FILE},
        {0x240, "", 2, existing, IDOK, true, "", 0},
        {0x240, "", 3, existing, IDNO, false, existing + "\nDiese Datei existiert bereits.\nSoll die Datei ersetzt werden?", IDC_FILE},
        {0x240, "", 3, existing, IDYES, true, existing + "\nDiese Datei existiert bereits.\nSoll die Datei ersetzt werden?", 0},
        {0x240, "", 1, dir + "\\neu.mp3", IDOK, true, "", 0},
        {0x241, "C:\\kein_solcher_ordner_kwf", 0, "", IDOK, false, "Bitte ein gültiges Verzeichnis auswählen!", IDC_FOLDER},
        {0x241, "C:\\", 0, "", IDOK, true, "", 0},
        {0x241, "", 0, "", IDOK, false, "Bitte ein gültiges Verzeichnis auswählen!", IDC_FOLDER},
    };
    dlg.validate = true;
    for (const Case& c : cases) {
        // Built anew for each case, so no record of an earlier box remains, and the hook is
        // removed even when an ASSERT leaves the test early.
        BoxHook hook;
        BoxHook::answer = c.answer;
        dlg.folderFlags = c.folderFlags;
        dlg.fileFlags = c.fileFlags;
        dlg.folder.SetWindowText(c.folderText);
        dlg.file.SetWindowText(c.fileText.c_str());
        // Puts the focus on a neutral control first. If it is on the edit afterwards, the failed
        // validation moved it there.
        dlg.GetDlgItem(IDC_PLAIN)->SetFocus();
        EXPECT_EQ(dlg.UpdateData(TRUE) != FALSE, c.ok) << c.fileText << " " << c.folderText;
        if (c.message.empty()) {
            EXPECT_TRUE(BoxHook::texts.empty()) << (BoxHook::texts.empty() ? "" : BoxHook::texts[0]);
        } else {
            ASSERT_EQ(BoxHook::texts.size(), 1u) << c.message;
            EXPECT_EQ(BoxHook::texts[0], c.message);
            // The answer tells which kind of box is meant: rows with IDYES or IDNO belong to the
            // replace question, rows with IDOK to a plain message.
            const UINT expected = c.answer == IDOK ? MB_OK : (MB_ICONQUESTION | MB_YESNO);
            EXPECT_EQ(BoxHook::types[0], expected);
        }
        if (c.focusId)
            EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), c.focusId) << c.message;
    }
}

TEST_F(PathEdit, TheFolderChooserStartsAtTheDefaultFolderAndOkReturnsIt)
{
    // The shell's folder chooser needs COM on the calling thread. The call is balanced by
    // OleUninitialize at the end of the test.
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    // Outside the profile: the chooser's tree does not show hidden folders such as AppData.
    const std::string parent = "C:\\kwf_pick_" + std::to_string(::GetCurrentProcessId());
    const std::string start = parent + "\\Musik";
    ::CreateDirectoryA(parent.c_str(), nullptr);
    ::CreateDirectoryA(start.c_str(), nullptr);
    dlg.folder.SetWindowText("");
    // The edit was emptied just before, so the chooser has no path of its own to start from and
    // must fall back on this folder.
    dlg.folder.m_strDefaultFolder = start.c_str();
    // Wine's chooser now and then loses the selection it was given while it fills its tree;
    // such a run is cancelled (it must change nothing) and the chooser opened again.
    int attempts = 0;
    std::string selected;
    for (; attempts < 4 && selected != "Musik"; attempts++) {
        ModalGuard guard(uid::kHangGuardMs, "folder_chooser_stuck.png");
        dlg.notes.clear();
        uid::DialogEvent seen;
        selected.clear();
        // Started before the click, because the click is handled on the test thread and the
        // chooser's modal loop then keeps that thread busy until the chooser ends.
        std::thread presser([&] {
            HWND box = nullptr;
            uid::WaitUntil([&] {
                // The test dialog has the same window class as the chooser, so it has to be left
                // out of the search.
                for (HWND w : uid::FindWindows(uid::Match{.className = "#32770"}))
                    if (w != dlg.m_hWnd)
                        box = w;
                return box != nullptr;
            }, uid::kHangGuardMs);
            if (!box)
                return;
            HWND tree = ::FindWindowExA(box, nullptr, "SysTreeView32", nullptr);
            // Polls the text of the selected tree item until it is the start folder, for at most 4
            // seconds. The tree belongs to this process, so the message can carry a plain pointer
            // to the local buffer.
            uid::WaitUntil([&] {
                HTREEITEM item = tree ? (HTREEITEM)::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) : nullptr;
                char text[MAX_PATH] = "";
                TVITEMA tv{};
                tv.mask = TVIF_TEXT;
                tv.hItem = item;
                tv.pszText = text;
                tv.cchTextMax = sizeof text;
                if (item && ::SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv))
                    selected = text;
                return selected == "Musik";
            }, 4000);
            seen = uid::ReadDialog(box);
            ::PostMessageA(box, WM_COMMAND, selected == "Musik" ? IDOK : IDCANCEL, 0);
        });
        ASSERT_TRUE(uid::Click(dlg.folder.GetButton().m_hWnd, POINT{5, 5}));
        // One message comes when the button is clicked and the second when the chooser has ended,
        // so two notes mean that the whole round is over.
        const bool ended = uid::WaitUntil([&] { return dlg.notes.size() >= 2; }, uid::kHangGuardMs);
        // Joined before the next assertion can leave the test, since destroying a running
        // std::thread ends the process. It also makes selected and seen complete before they are
        // read.
        presser.join();
        ASSERT_TRUE(ended) << "the chooser ended and the dialog heard of it";
        EXPECT_FALSE(guard.Fired()) << "the chooser had to be closed";
        EXPECT_NE(seen.text.find("Bitte ein Verzeichnis auswählen"), std::string::npos) << seen.text;
        EXPECT_NE(std::find(seen.buttons.begin(), seen.buttons.end(), "OK"), seen.buttons.end());
        if (selected != "Musik")
            EXPECT_EQ(Text(dlg.folder), "") << "a cancelled chooser changes nothing";
    }
    EXPECT_EQ(selected, "Musik") << "the chooser selects the start folder (" << attempts << " attempts)";
    EXPECT_EQ(Text(dlg.folder), start);
    // The notes are cleared at the start of each attempt, so these two come from the last one.
    // Both carry the address of the edit, which lets a dialog with several edits tell them apart.
    ASSERT_EQ(dlg.notes.size(), 2u);
    EXPECT_EQ(dlg.notes[0].first, CKWFEditFileOrFolder::s_uiRegMsgId_OnClick);
    EXPECT_EQ(dlg.notes[1].first, CKWFEditFileOrFolder::s_uiRegMsgId_Clicked);
    EXPECT_EQ(dlg.notes[0].second, (WPARAM)&dlg.folder);
    EXPECT_EQ(dlg.notes[1].second, (WPARAM)&dlg.folder);
    EXPECT_EQ(dlg.folder.m_nFlags, 0x240) << "set flags stay as given";
    ::RemoveDirectoryA(start.c_str());
    ::RemoveDirectoryA(parent.c_str());
    ::OleUninitialize();
}

TEST_F(PathEdit, TheFileDialogSaysOkAndAsksBeforeAnExistingFileInBothStyles)
{
    // The two values differ only in the bit of value 4, which selects the old style. Bit 0 is set
    // in both, so both must ask before an existing file is taken.
    for (int flags : {3, 7}) {
        SCOPED_TRACE(flags == 7 ? "old style" : "explorer style");
        dlg.notes.clear();
        dlg.file.m_nFlags = flags;
        // The edit is filled with a file that exists, so pressing OK in the dialog leads straight
        // to the replace question.
        dlg.file.SetWindowText(existing.c_str());
        ModalGuard guard(uid::kHangGuardMs, flags == 7 ? "file_dialog_old_stuck.png" : "file_dialog_stuck.png");
        uid::DialogAnswerer answerer(
            {uid::Answer{"Pfade", ""}, uid::Answer{"", "OK"}, uid::Answer{"", "Nein"}});
        // The dialog runs inside the click's handling on this thread; a helper thread sees
        // whether "Nein" left it open and then cancels it.
        bool openAfterNo = false;
        std::thread closer([&] {
            // Three events are awaited: the test dialog itself, the file dialog and the question.
            // Only after the third has been answered does it make sense to ask whether the file
            // dialog is still there.
            if (!answerer.WaitForEvents(3, uid::kHangGuardMs))
                return;
            // Gives a file dialog that wrongly accepted the "Nein" time to close, so that finding
            // it open means something.
            Sleep(300);
            HWND fileDlg = answerer.Events()[1].wnd;
            openAfterNo = ::IsWindow(fileDlg) && ::IsWindowVisible(fileDlg);
            uid::CaptureWindow(fileDlg, false).SavePng(uid::ArtifactPath(flags == 7 ? "file_dialog_old.png" : "file_dialog.png"));
            ::PostMessageA(fileDlg, WM_COMMAND, IDCANCEL, 0);
        });
        ASSERT_TRUE(uid::Click(dlg.file.GetButton().m_hWnd, POINT{5, 5}));
        const bool ended = uid::WaitUntil([&] { return dlg.notes.size() >= 2; }, uid::kHangGuardMs);
        closer.join();
        EXPECT_FALSE(guard.Fired()) << "the dialogs had to be closed";
        ASSERT_TRUE(ended) << "the file dialog and its question came and went";
        auto all = answerer.Events();
        ASSERT_GE(all.size(), 3u);
        // The first event belongs to the test dialog and is skipped. After that, index 0 is the
        // file dialog and index 1 the question.
        std::vector<uid::DialogEvent> events(all.begin() + 1, all.end());
        EXPECT_TRUE(events[0].fileDialog);
        EXPECT_EQ(events[0].caption, "Bitte eine Datei auswählen");
        EXPECT_EQ(events[0].pressed, "OK") << "the dialog's OK button reads OK";
        EXPECT_NE(events[1].text.find(existing + "\nDiese Datei existiert bereits."), std::string::npos)
            << events[1].text;
        EXPECT_EQ(events[1].caption, "Bitte eine Datei auswählen");
        EXPECT_EQ(events[1].pressed, "Nein");
        EXPECT_TRUE(openAfterNo) << "Nein keeps the file dialog open";
        EXPECT_EQ(Text(dlg.file), existing) << "a cancelled dialog changes nothing";
    }
}
