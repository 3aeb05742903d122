// What the "Audio auslesen" page's tests share: the fixture folders, the browse buttons beside
// the page's path edits, and the shell's folder chooser driven as a user drives it (type the
// folder's name in its tree, press OK), in this process or in the program's.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ConvertDvdResource.h"
#include "temp_folder_util.h"
#include "uidriver.h"

namespace dvdtest {

inline std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// A steady clock in seconds, for the benchmarks' times.
inline double SecondsNow()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(f.QuadPart);
}

// A Unix path of the build tree as Wine sees it (drive Z:).
inline std::string WinPath(const std::string& unix)
{
    std::string p = "Z:" + unix;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
}

// The root of a drive mapped onto the fixture folders ("K:"), empty while there is none.
inline std::string& FixtureDrive()
{
    static std::string root;
    return root;
}

// The fixture folders (make_dvd_form_fixtures.sh), as Windows paths: on their own drive when
// one is mapped (the folder chooser's tree then stays small), else below drive Z:.
inline std::string FixtureDir()
{
    return FixtureDrive().empty() ? WinPath(Env("SV_BINARY_DIR") + "/dvdform_fx") : FixtureDrive();
}

// The browse button glued to the right of an edit (the buttons share one control id).
inline HWND BrowseButtonOf(HWND edit)
{
    RECT er;
    GetWindowRect(edit, &er);
    for (HWND c = GetWindow(GetParent(edit), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(c) != 28085)
            continue;
        RECT br;
        GetWindowRect(c, &br);
        if (br.top == er.top && br.left >= er.right - 1 && br.left <= er.right + 3)
            return c;
    }
    return nullptr;
}

// The centre of a window in its own client coordinates.
inline POINT Centre(HWND wnd)
{
    RECT rc;
    GetClientRect(wnd, &rc);
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// The folder chooser of the process (a dialog with a tree), waited for up to the time.
inline HWND WaitChooser(DWORD pid, DWORD ms)
{
    HWND found = nullptr;
    uid::WaitUntil(
        [&] {
            for (HWND w : uid::FindWindows({.className = "#32770", .ownProcessOnly = false})) {
                DWORD owner = 0;
                GetWindowThreadProcessId(w, &owner);
                if (owner == pid && FindWindowExA(w, nullptr, "SysTreeView32", nullptr) != nullptr) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        ms);
    return found;
}

inline HWND DialogButton(HWND dialog, const char* text)
{
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (uid::ClassName(c) == "Button" && uid::StripMnemonic(uid::WindowText(c)) == text && IsWindowVisible(c))
            return c;
    return nullptr;
}

// The window with the keyboard focus in the thread of the window.
inline HWND FocusOf(HWND wnd)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(wnd, nullptr), &info) ? info.hwndFocus : nullptr;
}

// With the chooser open: selects drive `letter` in its tree, below "Arbeitsplatz", with the
// arrow keys (Wine's chooser takes the tree's selection, not the field).
inline bool SelectDriveInChooser(HWND box, char letter)
{
    HWND tree = FindWindowExA(box, nullptr, "SysTreeView32", nullptr);
    const uid::RemoteTreeView items(tree);
    uid::Activate(box);
    for (int tab = 0; tab < 6 && FocusOf(box) != tree; ++tab) {
        uid::Key(VK_TAB);
        uid::PumpFor(100);
    }
    auto walkTo = [&](const std::function<bool(const std::string&)>& wanted) {
        for (int step = 0; step < 40; ++step) {
            if (uid::WaitUntil([&] { return wanted(items.SelectedText()); }, 300))
                return true;
            uid::Key(VK_DOWN);
        }
        return false;
    };
    uid::Key(VK_HOME);
    if (!walkTo([](const std::string& t) { return t == "Arbeitsplatz"; }))
        return false;
    uid::Key(VK_RIGHT);
    const std::string tail = std::string(1, letter) + ":)";
    return walkTo([&](const std::string& t) { return t.find(tail) != std::string::npos; });
}

// With the chooser open: selects the item named `name` among those shown by typing its name
// in the tree (an empty name keeps the chooser's own selection, which must then be `start`),
// and presses OK, as a user does. Wine's chooser now and then loses its first selection while
// it fills its tree: then the chooser is cancelled and false returned, so the caller opens
// it again. `opener` opens the chooser (a click on a browse button).
inline bool PickInChooser(DWORD pid, const std::function<void()>& opener, const std::string& start,
                          const std::string& name)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        opener();
        HWND box = WaitChooser(pid, 15000);
        if (!box)
            continue;
        HWND tree = FindWindowExA(box, nullptr, "SysTreeView32", nullptr);
        const uid::RemoteTreeView items(tree);
        // Filling the tree (Wine's chooser walks the folders of the drive) takes many seconds on
        // a loaded machine, over half a minute beside a CPU load: the wait ends when it is done.
        const bool started = uid::WaitUntil([&] { return items.SelectedText() == start; }, 90000);
        if (!started) {
            std::fprintf(stderr, "folder chooser: \"%s\" selected, not \"%s\" (try %d)\n",
                         items.SelectedText().c_str(), start.c_str(), attempt + 1);
            uid::CaptureScreen().SavePng(uid::ArtifactPath("dvd_chooser_start_" + std::to_string(attempt + 1) + ".png"));
        }
        bool chosen = started;
        if (started && !name.empty()) {
            // The keys go to the tree: Tab moves the focus there when it is elsewhere.
            uid::Activate(box);
            for (int tab = 0; tab < 6 && FocusOf(box) != tree; ++tab) {
                uid::Key(VK_TAB);
                uid::PumpFor(100);
            }
            chosen = false;
            for (int typing = 0; typing < 3 && !chosen; ++typing) {
                uid::PumpFor(1100);   // the tree's type-ahead starts anew after a pause
                uid::Type(name);
                chosen = uid::WaitUntil([&] { return items.SelectedText() == name; }, 10000);
            }
        }
        HWND button = DialogButton(box, chosen ? "OK" : "Abbrechen");
        if (button == nullptr)
            button = DialogButton(box, chosen ? "OK" : "Cancel");
        if (button != nullptr)
            uid::Click(button, Centre(button));
        if (!uid::WaitUntil([&] { return !IsWindow(box); }, uid::kHangGuardMs)) {
            // A chooser that takes no click holds its thread for good: in this process that
            // is the one the test runs on, so the test program ends here, with a picture.
            std::fprintf(stderr, "folder chooser: no answer to \"%s\"\n", chosen ? "OK" : "Abbrechen");
            uid::CaptureScreen().SavePng(uid::ArtifactPath("dvd_chooser_stuck.png"));
            if (pid == GetCurrentProcessId()) {
                std::fflush(stdout);
                std::fflush(stderr);
                TerminateProcess(GetCurrentProcess(), 3);
            }
            return false;
        }
        if (chosen)
            return true;
    }
    return false;
}

// Chooses an entry of the page's format list as a user does: the list opened by a click, the
// entry reached with the keys from its first entry, Enter. False when the entry is not in the
// list or the list does not show it afterwards (the caller asserts: a run must not go on with
// another format than its test asked for).
inline bool ChooseFormat(HWND combo, const char* entry)
{
    const int index = static_cast<int>(SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(entry)));
    if (index < 0 || !uid::Click(combo, Centre(combo)))
        return false;
    uid::PumpFor(200);
    uid::Key(VK_HOME);
    for (int i = 0; i < index; ++i)
        uid::Key(VK_DOWN);
    uid::Key(VK_RETURN);
    const bool chosen = uid::WaitUntil([&] { return uid::WindowText(combo) == entry; }, uid::kHangGuardMs);
    uid::PumpFor(200);
    return chosen;
}

// Every file below a folder, as paths relative to it.
inline void ListFiles(const std::string& folder, const std::string& prefix, std::vector<std::string>* files)
{
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(folder + "\\" + name, prefix + name + "\\", files);
        else
            files->push_back(prefix + name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
}

// Removes a folder with everything in it.
inline void RemoveTree(const std::string& folder)
{
    svtest::EmptyFolder(folder);
    RemoveDirectoryA(folder.c_str());
}

// The message boxes and choosers this process shows now.
inline std::vector<HWND> OpenDialogs() { return uid::FindWindows({.className = "#32770"}); }

// After a failed step: a picture of the screen, then every box still open is closed and a run
// still going is stopped, so the failure ends the test instead of holding the program.
template <class Page>
void Unblock(Page* page, const char* picture)
{
    uid::CaptureScreen().SavePng(uid::ArtifactPath(picture));
    for (HWND box : OpenDialogs())
        ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    uid::WaitUntil([] { return OpenDialogs().empty(); }, uid::kHangGuardMs);
    if (page != nullptr && page->IsBusy()) {
        HWND convert = ::GetDlgItem(page->m_hWnd, IDC_DVD_CONVERT);
        uid::Click(convert, Centre(convert));
        uid::WaitUntil([&] { return !page->IsBusy(); }, uid::kHangGuardMs);
    }
}

// Presses the page's convert button and waits for the run's end: a box seen and the page idle
// again. A box the answers have no button for ends the wait at once (it would hold the run);
// that, or no end within the bound, saves `picture` and unblocks the page. Answers whether the
// run ended with every box answered; `boxes` gets each box seen as "caption: text".
template <class Page>
bool ConvertToTheEnd(Page* page, std::vector<uid::Answer> answers, std::vector<std::string>* boxes, const char* picture)
{
    uid::DialogAnswerer answerer(std::move(answers));
    HWND convert = ::GetDlgItem(page->m_hWnd, IDC_DVD_CONVERT);
    if (!uid::Click(convert, Centre(convert)))
        return false;
    bool unanswered = false;
    const bool over = uid::WaitUntil(
        [&] {
            const std::vector<uid::DialogEvent> events = answerer.Events();
            unanswered = !events.empty() && events.back().pressed.empty();
            return unanswered ||
                   (!events.empty() && !page->IsBusy() && uid::WindowText(convert) == "&Konvertieren");
        },
        uid::kHangGuardMs);
    if (!over || unanswered)
        Unblock(page, picture);
    for (const uid::DialogEvent& e : answerer.Events())
        boxes->push_back(e.caption + ": " + e.text);
    return over && !unanswered;
}

} // namespace dvdtest
