// The disc pages of the real Sonvix2.exe driven by real input, for the program test and the
// burn benchmark: the program started once (g_app), its pages shown, files added through the
// page's toolbar and the file chooser, writers chosen, jobs run to their end in the progress
// dialog with the disc library's call log read afterwards.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "BurnResource.h"
#include "burn_program_util.h"
#include "program_test_util.h"

namespace burntest {

using namespace progtest;

inline constexpr int kBurnTask = 6;
inline constexpr int kEraseTask = 10;
inline constexpr int kBrowseFiles = 50032;     // the file chooser's file list
inline constexpr int kProgressLog = 50014;     // the progress dialog's log
inline constexpr char kBrowseKey[] = "DLG_0085_6D98";  // the chooser's folder remembered for the burn page

inline std::string Work() { return Env("SV_BURN_WORK"); }
inline std::string Shot(const std::string& name) { return uid::ArtifactPath("burn_" + name + ".png"); }

// The program, started once by the test program.
struct Program {
    Running run;
    DWORD pid = 0;
    HWND main = nullptr;
};
inline Program* g_app = nullptr;

// A fresh profile (no first-run questions), the program started with its argument (from
// another folder when `program` names one), the page with the header shown.
inline void StartProgram(const char* argument, const char* header, const std::string& program = {})
{
    FreshProfile();
    SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "FirstTimeRun", 0);
    SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "UpdateCheck", 0);
    g_app = new Program;
    g_app->run.process = svrun::Start({argument}, program);
    ASSERT_NE(g_app->run.process.handle, nullptr);
    g_app->pid = g_app->run.process.id;
    g_app->main = svrun::WaitMainWindow(g_app->pid, svrun::kProgramHangGuardMs);
    g_app->run.main = g_app->main;
    ASSERT_NE(g_app->main, nullptr);
    uid::Activate(g_app->main);
    ASSERT_TRUE(WaitPage(g_app->main, header, svrun::kProgramHangGuardMs));
}

inline HWND Ctl(int id) { return svrun::FindVisibleChild(g_app->main, id); }

inline void ShowPage(int task, const char* header)
{
    ASSERT_TRUE(svrun::PostCommand(g_app->main, svrun::TaskCommand(task)));
    ASSERT_TRUE(WaitPage(g_app->main, header, kWaitGuardMs)) << header;
    uid::Activate(g_app->main);
}

inline int Rows() { return static_cast<int>(Send(Ctl(IDC_BURN_LIST), LVM_GETITEMCOUNT)); }

inline std::string CallLog(bool clear = true)
{
    const std::string path = Env("SV_BURN_CALLS");
    std::string log = ReadFileText(path);
    if (clear)
        DeleteFileA(path.c_str());
    return log;
}

// The file chooser opened by the caller: everything in the folder it shows, then OK.
inline void AcceptChooser(size_t expected)
{
    HWND dialog = WaitDialogWithChild(g_app->pid, kBrowseFiles);
    if (!dialog) {
        uid::CaptureScreen().SavePng(Shot("chooser_not_shown"));
        char title[256] = "";
        GetWindowTextA(GetForegroundWindow(), title, sizeof title);
        FAIL() << "no file chooser; main enabled " << IsWindowEnabled(g_app->main) << ", foreground '" << title << "'";
    }
    HWND files = GetDlgItem(dialog, kBrowseFiles);
    RemoteListView list(files);
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == static_cast<int>(expected); }, kWaitGuardMs))
        << "entries: " << list.Count();
    const RECT first = list.ItemRect(0, LVIR_LABEL);
    ASSERT_TRUE(uid::Click(files, {first.left + 8, (first.top + first.bottom) / 2}));
    ASSERT_TRUE(WaitFocus(files));
    ASSERT_TRUE(Chord(VK_CONTROL, 'A', [&] { return list.Selected().size() == expected; }));
    ASSERT_TRUE(ClickMiddle(GetDlgItem(dialog, IDOK)));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(dialog); }, kWaitGuardMs));
}

// Adds a folder's entries through the toolbar's first button and the chooser.
inline void AddWithToolbar(const std::string& folder, size_t entries)
{
    SetString(HKEY_CURRENT_USER, UserKey("MRU"), kBrowseKey, Work() + "\\" + folder);
    HWND bar = Ctl(IDC_BURN_TOOLBAR);
    ASSERT_NE(bar, nullptr);
    RECT rc;
    GetClientRect(bar, &rc);
    ASSERT_TRUE(uid::Click(bar, {rc.right / 8, rc.bottom / 2}));  // first of four buttons
    AcceptChooser(entries);
}

inline void RemoveAllRows()
{
    if (Rows() == 0)
        return;
    HWND list = Ctl(IDC_BURN_LIST);
    RemoteListView view(list);
    const RECT first = view.ItemRect(0, LVIR_LABEL);
    ASSERT_TRUE(uid::WaitUntil([&] { return IsWindowEnabled(GetAncestor(list, GA_ROOT)); }, kWaitGuardMs));
    ASSERT_TRUE(uid::Click(list, {first.left + 30, (first.top + first.bottom) / 2}));
    ASSERT_TRUE(WaitFocus(list) && uid::WaitUntil([&] { return !view.Selected().empty(); }, kWaitGuardMs));
    // Every row with Ctrl+A (pressed again while a dropped Ctrl left it without effect).
    const bool all = Chord(VK_CONTROL, 'A', [&] { return static_cast<int>(view.Selected().size()) == Rows(); });
    if (!all)
        uid::CaptureScreen().SavePng(Shot("select_all_failed"));
    ASSERT_TRUE(all) << view.Selected().size() << " of " << Rows() << " rows selected";
    uid::Key(VK_DELETE);
    const bool empty = uid::WaitUntil([] { return Rows() == 0; }, kWaitGuardMs);
    if (!empty)
        uid::CaptureScreen().SavePng(Shot("remove_failed"));
    ASSERT_TRUE(empty) << Rows() << " rows left";
}

inline void ChooseWriter(const std::string& product)
{
    HWND combo = Ctl(IDC_BURN_WRITER);
    const std::vector<std::string> items = ComboItems(combo);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].find(product) != std::string::npos) {
            ChooseComboEntry(combo, static_cast<int>(i));
            return;
        }
    FAIL() << "no writer " << product;
}

inline void ClickRadio(int id)
{
    const bool enabled = IsWindowEnabled(g_app->main) && IsWindowEnabled(Ctl(id));
    ASSERT_TRUE(ClickMiddle(Ctl(id)));
    const bool taken = uid::WaitUntil([&] { return Send(Ctl(id), BM_GETCHECK) == BST_CHECKED; }, kWaitGuardMs);
    if (!taken) {
        uid::CaptureScreen().SavePng(Shot("radio_not_taken"));
        char title[256] = "";
        GetWindowTextA(GetForegroundWindow(), title, sizeof title);
        FAIL() << "radio " << id << " not checked; enabled at the click " << enabled << ", foreground '" << title
               << "', state " << Send(Ctl(id), BM_GETCHECK);
    }
}

// The burn page in data mode with an empty list (data mode sizes any file without a question).
inline void FreshBurnPage()
{
    ShowPage(kBurnTask, "CD/DVD erstellen");
    ClickRadio(IDC_BURN_DATA);
    RemoveAllRows();
}


struct Job {
    std::string log;    // the progress dialog's messages
    std::string calls;  // the library's calls
    bool closed = false;
};

inline HWND WaitProgress() { return WaitDialogWithChild(g_app->pid, kProgressLog); }

inline bool ProgressEnded(HWND dialog) { return uid::StripMnemonic(Text(GetDlgItem(dialog, IDCANCEL))) == "Schließen"; }

// Waits for the run in the progress dialog to end, reads its log, closes it.
inline Job FinishJob(HWND dialog, const std::string& shot = "")
{
    Job job;
    EXPECT_TRUE(uid::WaitUntil([&] { return ProgressEnded(dialog); }, kWaitGuardMs)) << "the run ends";
    job.log = RemoteListView(GetDlgItem(dialog, kProgressLog)).Column(2);
    if (!shot.empty())
        uid::CaptureWindow(dialog, false).SavePng(Shot(shot));
    uid::Activate(dialog);
    EXPECT_TRUE(ClickMiddle(GetDlgItem(dialog, IDCANCEL)));
    job.closed = uid::WaitUntil([&] { return !IsWindow(dialog); }, kWaitGuardMs);
    EXPECT_TRUE(job.closed);
    job.calls = CallLog();
    return job;
}

inline Job RunJob(const std::string& shot = "")
{
    CallLog();
    // After a chooser or a question the main window takes input again a little later: a
    // click in between is lost.
    EXPECT_TRUE(uid::WaitUntil([] { return IsWindowEnabled(g_app->main) && IsWindowEnabled(Ctl(IDC_BURN_START)); },
                               kWaitGuardMs));
    EXPECT_TRUE(ClickMiddle(Ctl(IDC_BURN_START)));
    HWND dialog = WaitProgress();
    if (!dialog) {
        ADD_FAILURE() << "no progress dialog";
        return {};
    }
    Job job = FinishJob(dialog, shot);
    EXPECT_TRUE(uid::WaitUntil([] { return IsWindowEnabled(Ctl(IDC_BURN_START)); }, kWaitGuardMs)) << "the page is free";
    return job;
}

// The library call's line of the log (its name followed by "(").
inline std::string Call(const std::string& calls, const std::string& name)
{
    const size_t at = calls.find(name + "(");
    return at == std::string::npos ? "" : calls.substr(at, calls.find('\n', at) - at);
}

// Chooses the writer list's last entry (an image file) and names the file in the save dialog.
inline void ChooseImageFile(const std::string& path)
{
    HWND combo = Ctl(IDC_BURN_WRITER);
    const int last = static_cast<int>(ComboItems(combo).size()) - 1;
    // The list dropped by a click, its last entry clicked (a key to choose it could reach the
    // save dialog the choice opens).
    ASSERT_TRUE(ClickMiddle(combo));
    HWND dropped = WaitTopLevel(g_app->pid, [](HWND w) { return uid::ClassName(w) == "ComboLBox"; }, kWaitGuardMs);
    ASSERT_NE(dropped, nullptr) << "the writer list";
    const int height = static_cast<int>(Send(dropped, LB_GETITEMHEIGHT, 0));
    RECT shown;
    GetClientRect(dropped, &shown);
    if ((last + 1) * height > shown.bottom) {  // scrolled to the end by the wheel
        ASSERT_TRUE(uid::MoveTo(dropped, {10, shown.bottom / 2}));
        uid::Wheel(-20);
        ASSERT_TRUE(uid::WaitUntil([&] { return (last + 1 - Send(dropped, LB_GETTOPINDEX)) * height <= shown.bottom; }, kWaitGuardMs));
    }
    const int top = static_cast<int>(Send(dropped, LB_GETTOPINDEX));
    ASSERT_TRUE(uid::Click(dropped, {10, (last - top) * height + height / 2}));
    HWND save = WaitTopLevel(
        g_app->pid, [](HWND w) { return uid::ClassName(w) == "#32770" && (GetDlgItem(w, 0x47C) || GetDlgItem(w, 0x480)); },
        kWaitGuardMs);
    ASSERT_NE(save, nullptr) << "save dialog";
    uid::CaptureWindow(save, false).SavePng(Shot("save_dialog"));
    // The file name field: the name combo box, else the name edit (whichever shows).
    HWND name = GetDlgItem(save, 0x47C);
    if (!name || !IsWindowVisible(name))
        name = GetDlgItem(save, 0x480);
    HWND inner = FindWindowExA(name, nullptr, "ComboBox", nullptr);
    HWND edit = FindWindowExA(inner ? inner : name, nullptr, "Edit", nullptr);
    // The dialog may still be setting itself up (and select its field anew): typed again
    // until the field holds the name.
    const bool typed = ReplaceTyped(name, path, path, edit ? edit : name);
    if (!typed)
        uid::CaptureScreen().SavePng(Shot("typing_failed"));
    ASSERT_TRUE(typed) << Text(edit ? edit : name);
    uid::Key(VK_RETURN);
    // A file that is there already is replaced only when the user says so.
    if (Exists(path)) {
        EXPECT_NE(Answer(g_app->pid, "Die Datei existiert bereits.", "Ja"), "");
    }
    const bool closed = uid::WaitUntil([&] { return !IsWindow(save); }, kWaitGuardMs);
    if (!closed)
        uid::CaptureScreen().SavePng(Shot("save_failed"));
    ASSERT_TRUE(closed);
    EXPECT_EQ(ComboSelection(combo), last);
    // The entry names the chosen file instead of asking for one.
    EXPECT_TRUE(uid::WaitUntil([&] { return ComboItems(combo).back() == path; }, kWaitGuardMs)) << ComboItems(combo).back();
}

// Seconds since `from` (a QueryPerformanceCounter reading): the benches' phase times.
inline double Seconds(const LARGE_INTEGER& from)
{
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return double(now.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

}  // namespace burntest
