// The label editor program driven by the tests: start, its windows, dialogs and focus, and
// closing it (answering "Save changes" with No).
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "uidriver.h"

namespace plakdor_app {

inline std::string ProgramPath()
{
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string s(self);
    return s.substr(0, s.find_last_of('\\') + 1) + "Plakdor.exe";
}

// The running program; ends it (WM_CLOSE, then by force) when it goes.
struct Program {
    PROCESS_INFORMATION pi{};
    HWND main = nullptr;
    bool Start(const std::string& args = "")
    {
        std::string cmd = "\"" + ProgramPath() + "\"" + (args.empty() ? "" : " " + args);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        if (!::CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return false;
        ::WaitForInputIdle(pi.hProcess, 10000);
        // The visible main window; fails fast when the program ends first.
        bool ended = false;
        uid::WaitUntil(
            [&] {
                ended = ::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
                main = ended ? nullptr : FindMain();
                return ended || main != nullptr;
            },
            uid::kHangGuardMs);
        return main != nullptr;
    }
    // The program's visible top-level windows (of a class, when one is named).
    std::vector<HWND> Windows(const std::string& className = "") const
    {
        std::vector<HWND> out;
        for (HWND h : uid::FindWindows({.className = className, .ownProcessOnly = false})) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(h, &pid);
            if (pid == pi.dwProcessId)
                out.push_back(h);
        }
        return out;
    }
    HWND FindMain() const
    {
        for (HWND h : Windows())
            if (!::GetWindow(h, GW_OWNER))
                return h;
        return nullptr;
    }
    // The program's visible dialog windows (message boxes, file, colour and print dialogs);
    // the toolbox window does not count.
    std::vector<HWND> Dialogs() const
    {
        std::vector<HWND> out;
        for (HWND h : Windows("#32770"))
            if (uid::WindowText(h) != "Toolbox")
                out.push_back(h);
        return out;
    }
    bool HasDialog() const { return !Dialogs().empty(); }
    // The program's visible dialog window whose texts hold `text`, or nullptr.
    HWND FindDialog(const std::string& text) const
    {
        for (HWND h : Dialogs())
            if (uid::ReadDialog(h).text.find(text) != std::string::npos)
                return h;
        return nullptr;
    }
    // The program's visible dialog window titled `caption` (any when the caption is empty),
    // or nullptr.
    HWND DialogTitled(const std::string& caption) const
    {
        for (HWND h : Dialogs())
            if (caption.empty() || uid::WindowText(h) == caption)
                return h;
        return nullptr;
    }
    // The window with the keyboard focus in the program's window thread.
    HWND Focus() const
    {
        GUITHREADINFO gti{};
        gti.cbSize = sizeof gti;
        return ::GetGUIThreadInfo(pi.dwThreadId, &gti) ? gti.hwndFocus : nullptr;
    }
    // The program's toolbox window once it shows, moved out of the drawing's way.
    HWND Toolbox() const
    {
        HWND toolbox = nullptr;
        uid::WaitUntil(
            [&] {
                for (HWND h : Windows("#32770"))
                    if (uid::WindowText(h) == "Toolbox")
                        toolbox = h;
                return toolbox != nullptr;
            },
            uid::kHangGuardMs);
        if (toolbox)
            ::SetWindowPos(toolbox, nullptr, 700, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return toolbox;
    }
    // The label view (the frame's view pane; the print preview takes its id while it shows).
    HWND View() const { return ::GetDlgItem(main, 0xE900); }
    // Start for drawing: the program runs, its view and toolbox are found and the main
    // window has the keyboard.
    HWND view = nullptr, toolbox = nullptr;
    bool StartForDrawing()
    {
        if (!Start())
            return false;
        view = View();
        toolbox = Toolbox();
        return view && toolbox && uid::Activate(main);
    }
    // The question asked when the document goes: the last one answered "No".
    std::string savePrompt;
    // Closes the main window; "Save changes to ...?" (asked for a changed label) is answered
    // "No". Ends it by force only when it hangs.
    DWORD Stop()
    {
        DWORD code = 99;
        if (!pi.hProcess)
            return code;
        if (main && ::IsWindow(main))
            ::PostMessageA(main, WM_CLOSE, 0, 0);
        uid::WaitUntil(
            [&] {
                if (::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0)
                    return true;
                if (HWND q = FindDialog("Save changes")) {
                    savePrompt = uid::ReadDialog(q).text;
                    ::PostMessageA(q, WM_COMMAND, IDNO, 0);
                }
                return false;
            },
            uid::kHangGuardMs);
        if (::WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0)
            ::TerminateProcess(pi.hProcess, 98);
        ::WaitForSingleObject(pi.hProcess, uid::kHangGuardMs);
        ::GetExitCodeProcess(pi.hProcess, &code);
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
        pi = {};
        return code;
    }
    ~Program() { Stop(); }
};

// The toolbox's tools and fields.
constexpr int kToolRectangle = 1044, kToolRichText = 1045, kToolEllipse = 1046, kToolSelect = 1047,
              kLineColour = 1052, kComboThickness = 1054, kComboStyle = 1057, kToolSerial = 1059,
              kToolPicture = 1060, kToolTextEffect = 1061, kComboPattern = 1065;

// Picks entry `index` of one of the toolbox's combos as a user's choice does (selection,
// then the change notification).
inline void ChooseInToolbox(HWND toolbox, int id, int index)
{
    HWND combo = ::GetDlgItem(toolbox, id);
    ::SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
    ::SendMessageA(toolbox, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
}

// A tool of the toolbox, then a real drag on the view.
inline bool DrawWithTool(HWND toolbox, int tool, HWND view, POINT from, POINT to)
{
    ::SendMessageA(::GetDlgItem(toolbox, tool), BM_CLICK, 0, 0);
    return uid::Drag(view, from, to);
}

inline RECT ChildRect(HWND parent, HWND child)
{
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// ---- real input on the program's windows ----------------------------------------------

// A real click in the middle of a window (a button, a toolbox tool).
inline bool ClickMiddle(HWND wnd)
{
    RECT r{};
    return wnd && ::GetClientRect(wnd, &r) && uid::Click(wnd, {r.right / 2, r.bottom / 2});
}

// A real click on a tool of the toolbox; the toolbox is brought to the front first (set-up:
// the main window, activated for the keys, may lie over it).
inline bool ClickTool(const Program& p, int id)
{
    ::SetWindowPos(p.toolbox, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    uid::PumpFor(100);
    RECT r{};
    HWND tool = ::GetDlgItem(p.toolbox, id);
    return tool && ::GetClientRect(tool, &r) && uid::Click(tool, {r.right / 2, r.bottom / 2});
}

// The button of a dialog whose text (without "&") is `text`, or nullptr.
inline HWND DialogButton(HWND dlg, const std::string& text)
{
    HWND found = nullptr;
    for (HWND b : uid::FindWindows({.parent = dlg, .className = "Button"}))
        if (uid::StripMnemonic(uid::WindowText(b)) == text)
            found = b;
    return found;
}

// Waits for a dialog of the program whose texts hold `text`, then clicks its button `button`
// (an id: IDOK, IDNO, ...; message boxes name their buttons in the system's language) until
// the dialog goes; the dialog's texts, empty when it never came.
inline std::string AnswerDialog(const Program& p, const std::string& text, int button)
{
    HWND dlg = nullptr;
    if (!uid::WaitUntil([&] { return (dlg = p.FindDialog(text)) != nullptr; }, uid::kHangGuardMs))
        return "";
    const std::string seen = uid::ReadDialog(dlg).text;
    uid::WaitUntil(
        [&] {
            if (!::IsWindow(dlg) || !::IsWindowVisible(dlg))
                return true;
            uid::Activate(dlg, 2000);
            ClickMiddle(::GetDlgItem(dlg, button));
            uid::PumpFor(300);
            return !::IsWindow(dlg) || !::IsWindowVisible(dlg);
        },
        uid::kHangGuardMs);
    return seen.empty() ? " " : seen;
}

// The name field of a file dialog (the name combo's edit, or the plain name edit).
inline HWND FileNameField(HWND dlg)
{
    HWND field = ::GetDlgItem(dlg, 0x47C);
    if (!field)
        field = ::GetDlgItem(dlg, 0x480);
    if (HWND edit = field ? ::FindWindowExA(field, nullptr, "Edit", nullptr) : nullptr)
        field = edit;
    return field;
}

// Answers the file dialog the program opens as a user does: a click into the name field, the
// old name selected with the keys and replaced by `path` typed, Enter. True when the dialog
// went.
inline bool TypeIntoFileDialog(const Program& p, const std::string& path)
{
    HWND dlg = nullptr, name = nullptr;
    if (!uid::WaitUntil(
            [&] {
                for (HWND h : p.Dialogs())
                    if (HWND f = FileNameField(h)) {
                        dlg = h;
                        name = f;
                    }
                return name != nullptr;
            },
            uid::kHangGuardMs)) {
        uid::CaptureScreen().SavePng(uid::ArtifactPath("plakdor_file_dialog_missing.png"));
        return false;
    }
    uid::PumpFor(500);  // the dialog fills its lists first
    const bool gone = uid::WaitUntil(
        [&] {
            if (!::IsWindow(dlg) || !::IsWindowVisible(dlg))
                return true;
            uid::Activate(dlg, 2000);
            ClickMiddle(name);
            uid::Key(VK_END);
            uid::Key(VK_HOME, {VK_SHIFT});
            uid::Type(path);
            uid::Key(VK_RETURN);
            uid::PumpFor(1000);
            return !::IsWindow(dlg) || !::IsWindowVisible(dlg);
        },
        uid::kHangGuardMs);
    if (!gone)
        uid::CaptureScreen().SavePng(uid::ArtifactPath("plakdor_file_dialog_stuck.png"));
    return gone;
}

// The program's open menu: its visible popup window (no dialog, not the main window).
inline HWND OpenMenu(const Program& p)
{
    for (HWND h : p.Windows())
        if (h != p.main && uid::ClassName(h) != "#32770" && (::GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW))
            return h;
    return nullptr;
}

// Opens a menu of the menu bar with a real click at x on the bar; its popup, or nullptr.
inline HWND ClickMenu(const Program& p, int x)
{
    HWND bar = ::GetDlgItem(p.main, 59398);
    HWND popup = nullptr;
    uid::WaitUntil(
        [&] {
            if ((popup = OpenMenu(p)) != nullptr)
                return true;
            uid::Click(bar, {x, 10});
            uid::PumpFor(300);
            return (popup = OpenMenu(p)) != nullptr;
        },
        uid::kHangGuardMs);
    return popup;
}

// The menu bar's first menu ("File"), and its second ("Edit").
inline HWND ClickFileMenu(const Program& p) { return ClickMenu(p, 14); }
inline HWND ClickEditMenu(const Program& p) { return ClickMenu(p, 49); }

// Clicks (into the view at `at`) until a text written in place has the keyboard: its edit
// window (another than `except`), or nullptr when none ever comes.
inline HWND StartWriting(const Program& p, POINT at, HWND except = nullptr)
{
    HWND text = nullptr;
    uid::WaitUntil(
        [&] {
            HWND f = p.Focus();
            if (f && f != except && ::GetDlgCtrlID(f) == 61453 && ::IsWindowVisible(f)) {
                text = f;
                return true;
            }
            uid::Click(p.view, at);
            uid::PumpFor(300);
            return false;
        },
        uid::kHangGuardMs);
    return text;
}

// The main window's title once it is `title` (the program sets it when a document opens); a
// "Save changes" question meanwhile is answered No (its text kept).
inline bool TitleBecomes(const Program& p, const std::string& title, std::string* promptSeen = nullptr)
{
    return uid::WaitUntil(
        [&] {
            if (HWND q = p.FindDialog("Save changes")) {
                if (promptSeen)
                    *promptSeen = uid::ReadDialog(q).text;
                ClickMiddle(::GetDlgItem(q, IDNO));
            }
            return uid::WindowText(p.main) == title;
        },
        uid::kHangGuardMs);
}

// The title of the document at `path`.
inline std::string Title(const std::string& path)
{
    return path.substr(path.find_last_of('\\') + 1) + " - Plakdor ";
}

// Two menu choices by keys, as a user types them: once the main window takes input (no
// modal dialog still ending), Alt+first, then (once the menu is open and has the keys)
// second. Alt+first lost on its way (the menu stays shut for 5 s) is pressed once more after
// Escape, and said so in the log; the menu of that second press is waited for until it comes.
inline bool MenuKeys(const Program& p, WORD first, WORD second)
{
    if (!uid::WaitUntil([&] { return ::IsWindowEnabled(p.main) && !p.HasDialog(); }, uid::kHangGuardMs))
        return false;
    HWND menu = nullptr;
    auto opens = [&](DWORD ms) {
        return uid::Key(first, {VK_MENU}) &&
               uid::WaitUntil([&] { return (menu = OpenMenu(p)) != nullptr && p.Focus() == menu; }, ms);
    };
    if (!opens(5000)) {
        HWND front = ::GetForegroundWindow();
        printf("  menu keys: Alt+%c opened nothing (focus %s, foreground %s): once more\n", char(first),
               uid::ClassName(p.Focus()).c_str(), front == p.main ? "the main window" : uid::ClassName(front).c_str());
        uid::Key(VK_ESCAPE);
        uid::PumpFor(300);
        if (!opens(uid::kHangGuardMs)) {
            uid::CaptureScreen().SavePng(uid::ArtifactPath("plakdor_menu_keys_failed.png"));
            return false;
        }
    }
    return uid::Key(second);
}

// A point on a popup menu's item, counted from the bottom, as the kit lays the items out
// (22 pixels an item, 7 a separator, from the top of the bar inside the popup window).
inline POINT FromMenuBottom(HWND popup, int itemsBelow, int separatorsBelow)
{
    constexpr int kItem = 22, kSeparator = 7;
    HWND bar = ::GetWindow(popup, GW_CHILD);
    RECT r{};
    ::GetClientRect(bar, &r);
    POINT pt{r.right / 2, r.bottom - itemsBelow * kItem - separatorsBelow * kSeparator - kItem / 2};
    ::MapWindowPoints(bar, popup, &pt, 1);
    return pt;
}

// Set-up: the main window maximised, so the view shows the whole label and the grey beside
// it; the toolbox over the grey right of the label (view pixels from 700 on).
inline bool ShowWholeLabel(const Program& p)
{
    ::PostMessageA(p.main, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    const bool wide = uid::WaitUntil(
        [&] { return ChildRect(p.main, p.view).right - ChildRect(p.main, p.view).left >= 950; }, uid::kHangGuardMs);
    RECT r{};
    ::GetWindowRect(p.view, &r);
    ::SetWindowPos(p.toolbox, HWND_TOP, r.left + 700, r.top + 100, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    return wide && uid::Activate(p.main);
}


}  // namespace plakdor_app
