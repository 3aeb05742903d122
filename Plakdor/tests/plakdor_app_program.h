// The label editor program driven by the tests: start, its windows, dialogs and focus, and
// closing it (answering "Save changes" with No).
#pragma once

#include <windows.h>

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
        // The visible main window (at most 20 s); fails fast when the program ends first.
        bool ended = false;
        uid::WaitUntil(
            [&] {
                ended = ::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
                main = ended ? nullptr : FindMain();
                return ended || main != nullptr;
            },
            20000);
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
    // The program's toolbox window (at most 10 s), moved out of the drawing's way.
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
            10000);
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
    // Closes the main window; "Save changes to ...?" is answered "No" (the view marks the
    // document changed as soon as it has the focus). Waits at most 20 s, then ends it.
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
            20000);
        if (::WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0)
            ::TerminateProcess(pi.hProcess, 98);
        ::WaitForSingleObject(pi.hProcess, 5000);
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
              kToolPicture = 1060, kComboPattern = 1065;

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

}  // namespace plakdor_app
