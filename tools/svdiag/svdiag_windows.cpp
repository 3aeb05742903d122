// svdiag windows: the visible top-level windows of the desktop, each with its process, thread,
// class, text, state and place; a dialog with its controls. Shown when a test program hangs, so
// that the box it waits on (or the one nobody answers) can be read in the test's output.
#include "svdiag_probe.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string TextOf(HWND wnd)
{
    char text[256] = "";
    // A window whose thread hangs answers nothing: do not hang with it.
    if (!SendMessageTimeoutA(wnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 500,
                             nullptr))
        return "<no answer>";
    return text;
}

std::string ClassOf(HWND wnd)
{
    char name[128] = "";
    GetClassNameA(wnd, name, sizeof name);
    return name;
}

BOOL CALLBACK ListControl(HWND wnd, LPARAM)
{
    std::printf("    control %d %s \"%s\"%s\n", GetDlgCtrlID(wnd), ClassOf(wnd).c_str(), TextOf(wnd).c_str(),
                IsWindowEnabled(wnd) ? "" : " disabled");
    return TRUE;
}

BOOL CALLBACK ListWindow(HWND wnd, LPARAM)
{
    if (!IsWindowVisible(wnd))
        return TRUE;
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(wnd, &process);
    RECT r{};
    GetWindowRect(wnd, &r);
    const std::string cls = ClassOf(wnd);
    std::printf("window process %04lx thread %04lx %s \"%s\" at %ld,%ld %ldx%ld%s%s\n", (unsigned long)process,
                (unsigned long)thread, cls.c_str(), TextOf(wnd).c_str(), r.left, r.top, r.right - r.left,
                r.bottom - r.top, IsWindowEnabled(wnd) ? "" : " disabled", IsHungAppWindow(wnd) ? " hung" : "");
    if (cls == "#32770")
        EnumChildWindows(wnd, ListControl, 0);
    return TRUE;
}

}  // namespace

int ListWindows()
{
    EnumWindows(ListWindow, 0);
    return 0;
}
