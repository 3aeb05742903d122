// Driving the real program from outside (see svrun.h).
#include "svrun.h"

#include "ProjectTypeTable.h"

namespace svrun {
namespace {

// Makes one command line word of an argument. Text with a blank, tab or quote is wrapped and inner
// quotes become \"; an empty argument becomes a pair of quotes, or it would vanish from the line.
std::string Quote(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    for (char c : arg)
        out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

// For a window of another process GetWindowTextA reads the caption the system keeps and sends no
// message, so a hung program cannot block it. The content of an edit control does not come this
// way; ReadControl asks for that.
std::string Text(HWND wnd)
{
    char buf[2048] = "";
    GetWindowTextA(wnd, buf, sizeof buf);
    return buf;
}

std::string Class(HWND wnd)
{
    char buf[256] = "";
    GetClassNameA(wnd, buf, sizeof buf);
    return buf;
}

DWORD ProcessOf(HWND wnd)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    return pid;
}

// Looks through the visible top-level windows about every 50 ms until pred accepts one. The first
// look comes before the time check, so a timeout of 0 still tries once.
template <class Pred>
HWND WaitTopLevel(DWORD timeoutMs, Pred pred)
{
    const DWORD start = GetTickCount();
    for (;;) {
        struct Ctx {
            Pred* pred;
            HWND found;
        } ctx{&pred, nullptr};
        // The callback has no captures, as EnumWindows takes a plain function; the predicate and
        // the result travel through the LPARAM. FALSE ends the enumeration at the first match.
        EnumWindows(
            [](HWND wnd, LPARAM lp) -> BOOL {
                auto* c = reinterpret_cast<Ctx*>(lp);
                if (IsWindowVisible(wnd) && (*c->pred)(wnd)) {
                    c->found = wnd;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&ctx));
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        if (ctx.found || GetTickCount() - start >= timeoutMs)
            return ctx.found;
        // Keeps the calling thread's own windows answering while it waits, so that a program
        // sending them a message is not held up.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(50);
    }
}

// Turns a caption into what the user sees: "&Yes" gives "Yes" and "A && B" gives "A & B". A single
// ampersand at the very end stays.
std::string StripAmp(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '&' && i + 1 < s.size() && s[i + 1] != '&')
            continue;
        if (s[i] == '&' && i + 1 < s.size())
            i++;
        out += s[i];
    }
    return out;
}

} // namespace

std::string ProgramPath()
{
    char path[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n);
    size_t slash = p.find_last_of('\\');
    return (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + "Sonvix2.exe";
}

// A wait of 0 ms only asks for the state. A null handle or a failed wait counts as not running.
bool Process::Running() const { return handle && WaitForSingleObject(handle, 0) == WAIT_TIMEOUT; }

// When it returns false, *code is left untouched. The handle stays open either way, until Close.
bool Process::WaitExit(DWORD timeoutMs, DWORD* code) const
{
    if (!handle || WaitForSingleObject(handle, timeoutMs) != WAIT_OBJECT_0)
        return false;
    if (code)
        GetExitCodeProcess(handle, code);
    return true;
}

// A second call on the same object does nothing. Copies share the handle and there is no
// destructor, so exactly one copy should be closed.
void Process::Close()
{
    if (handle)
        CloseHandle(handle);
    handle = nullptr;
}

// On failure the returned Process has a null handle; otherwise the caller owns the handle and must
// call Close.
Process Start(const std::vector<std::string>& args, const std::string& program)
{
    const std::string exe = program.empty() ? ProgramPath() : program;
    std::string cmd = Quote(exe);
    for (const auto& a : args)
        cmd += " " + Quote(a);
    // Without a backslash npos + 1 wraps to 0, the folder is empty, and the program inherits the
    // caller's current directory.
    std::string folder = exe.substr(0, exe.find_last_of('\\') + 1);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    Process p;
    if (!CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi))
        return p;
    CloseHandle(pi.hThread);
    p.handle = pi.hProcess;
    p.id = pi.dwProcessId;
    return p;
}

HWND WaitMainWindow(DWORD processId, DWORD timeoutMs)
{
    return WaitTopLevel(timeoutMs, [&](HWND w) {
        return (!processId || ProcessOf(w) == processId) && Class(w) != "#32770" && Text(w) == "Sonvix 2";
    });
}

HWND WaitDialog(DWORD processId, DWORD timeoutMs)
{
    return WaitTopLevel(timeoutMs,
                        [&](HWND w) { return (!processId || ProcessOf(w) == processId) && Class(w) == "#32770"; });
}

// Only direct children are read, in sibling order; hidden and empty ones add nothing, not even a
// line break.
std::string DialogText(HWND dialog)
{
    std::string out;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c))
            continue;
        std::string cls = Class(c);
        if (cls == "Static" || cls.find("Label") != std::string::npos) {
            std::string t = Text(c);
            if (!t.empty())
                out += (out.empty() ? "" : "\n") + t;
        }
    }
    return out;
}

bool PressButton(HWND dialog, const std::string& button)
{
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (Class(c) != "Button" || !IsWindowVisible(c) || StripAmp(Text(c)) != button)
            continue;
        const int id = GetDlgCtrlID(c);
        // Sends the dialog what a real click would make the button send. It is posted, so the call
        // returns at once even when the handler opens another box.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(c));
        return true;
    }
    return false;
}

bool SetCheck(HWND dialog, const std::string& box, bool checked)
{
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (Class(c) != "Button" || !IsWindowVisible(c) || StripAmp(Text(c)) != box)
            continue;
        // Sent, not posted, so the box has its new state on return. BM_SETCHECK raises no click
        // notification, so the dialog's click handler does not run.
        SendMessageA(c, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
        return true;
    }
    return false;
}

UINT TaskCommand(int projectType)
{
    const sonvix::ProjectTypeInfo* info = sonvix::FindProjectType(projectType);
    return info ? info->nameId : 0;
}

// Refuses a null window and id 0, so the results of WaitMainWindow and TaskCommand can be passed
// in unchecked.
bool PostCommand(HWND mainWindow, UINT id)
{
    return mainWindow && id && PostMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// A hidden child is skipped with all that lies in it. Where several pages use the same control id,
// the one on the visible page is found.
HWND FindVisibleChild(HWND parent, int id)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c))
            continue;
        if (GetDlgCtrlID(c) == id)
            return c;
        if (HWND d = FindVisibleChild(c, id))
            return d;
    }
    return nullptr;
}

bool ReadControl(HWND mainWindow, int controlId, std::string* text)
{
    HWND c = FindVisibleChild(mainWindow, controlId);
    if (!c)
        return false;
    char buf[4096] = "";
    // Another process's window: WM_GETTEXT is marshalled by the system.
    SendMessageTimeoutA(c, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, nullptr);
    if (text)
        *text = buf;
    return true;
}

// Empty when no visible control has that id.
std::string VisiblePageHeader(HWND mainWindow)
{
    std::string text;
    ReadControl(mainWindow, 1010, &text);
    return text;
}

} // namespace svrun
