// The label editor program driven by the tests: start, its windows, dialogs and focus, and
// closing it (answering "Save changes" with No).
#pragma once

#include <windows.h>

#include <string>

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
    HWND FindMain()
    {
        struct Ctx {
            DWORD pid;
            HWND found;
        } ctx{pi.dwProcessId, nullptr};
        ::EnumWindows(
            [](HWND h, LPARAM lp) -> BOOL {
                auto* c = reinterpret_cast<Ctx*>(lp);
                DWORD pid = 0;
                ::GetWindowThreadProcessId(h, &pid);
                if (pid == c->pid && ::IsWindowVisible(h) && !::GetWindow(h, GW_OWNER)) {
                    c->found = h;
                    return FALSE;
                }
                return TRUE;
            },
            (LPARAM)&ctx);
        return ctx.found;
    }
    // A visible dialog window (message box, file dialog) of the program; the toolbox window
    // does not count.
    bool HasDialog()
    {
        struct Ctx {
            DWORD pid;
            bool found;
        } ctx{pi.dwProcessId, false};
        ::EnumWindows(
            [](HWND h, LPARAM lp) -> BOOL {
                auto* c = reinterpret_cast<Ctx*>(lp);
                DWORD pid = 0;
                ::GetWindowThreadProcessId(h, &pid);
                if (pid == c->pid && ::IsWindowVisible(h) && uid::ClassName(h) == "#32770" &&
                    uid::WindowText(h) != "Toolbox")
                    c->found = true;
                return TRUE;
            },
            (LPARAM)&ctx);
        return ctx.found;
    }
    // The program's visible dialog window whose texts hold `text`, or nullptr.
    HWND FindDialog(const std::string& text)
    {
        for (HWND h : uid::FindWindows({.className = "#32770", .ownProcessOnly = false})) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(h, &pid);
            if (pid == pi.dwProcessId && uid::ReadDialog(h).text.find(text) != std::string::npos)
                return h;
        }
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
    HWND Toolbox()
    {
        HWND toolbox = nullptr;
        uid::WaitUntil(
            [&] {
                for (HWND h : uid::FindWindows({.className = "#32770", .text = "Toolbox", .ownProcessOnly = false})) {
                    DWORD pid = 0;
                    ::GetWindowThreadProcessId(h, &pid);
                    if (pid == pi.dwProcessId)
                        toolbox = h;
                }
                return toolbox != nullptr;
            },
            10000);
        if (toolbox)
            ::SetWindowPos(toolbox, nullptr, 700, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return toolbox;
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

inline RECT ChildRect(HWND parent, HWND child)
{
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace plakdor_app
