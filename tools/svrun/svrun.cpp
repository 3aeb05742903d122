// svrun: drives the real Sonvix2.exe (beside this program) from a console.
//   svrun start [args...]            starts it; prints "pid N"
//   svrun window TIMEOUT_MS          waits for its main window; prints "window 0x..."
//   svrun task N                     chooses task N (its command), e.g. "svrun task 3"
//   svrun command ID                 posts the command id to the main window
//   svrun text ID                    prints the text of the visible control with that id
//   svrun page                       prints the visible page's header
//   svrun answer BUTTON TIMEOUT_MS   waits for a message box, prints its text, presses BUTTON
//   svrun close TIMEOUT_MS           closes the main window and waits for the program's end
// Exit code 0 on success, 1 when a wait timed out or nothing matched, 2 for bad use.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "svrun.h"

namespace {
int Usage()
{
    std::fprintf(stderr, "usage: svrun start|window|task|command|text|page|answer|close ...\n");
    return 2;
}

HWND Main(DWORD timeoutMs = 2000) { return svrun::WaitMainWindow(0, timeoutMs); }
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string verb = argv[1];
    auto num = [&](int i, long fallback) { return i < argc ? std::strtol(argv[i], nullptr, 0) : fallback; };
    if (verb == "start") {
        std::vector<std::string> args(argv + 2, argv + argc);
        svrun::Process p = svrun::Start(args);
        if (!p.handle)
            return 1;
        std::printf("pid %lu\n", static_cast<unsigned long>(p.id));
        p.Close();
        return 0;
    }
    if (verb == "window") {
        HWND w = Main(static_cast<DWORD>(num(2, 20000)));
        if (!w)
            return 1;
        std::printf("window %p\n", static_cast<void*>(w));
        return 0;
    }
    if (verb == "task" || verb == "command") {
        if (argc < 3)
            return Usage();
        UINT id = verb == "task" ? svrun::TaskCommand(static_cast<int>(num(2, -1))) : static_cast<UINT>(num(2, 0));
        return svrun::PostCommand(Main(), id) ? 0 : 1;
    }
    if (verb == "text") {
        std::string text;
        if (argc < 3 || !svrun::ReadControl(Main(), static_cast<int>(num(2, 0)), &text))
            return 1;
        std::printf("%s\n", text.c_str());
        return 0;
    }
    if (verb == "page") {
        HWND w = Main();
        if (!w)
            return 1;
        std::printf("%s\n", svrun::VisiblePageHeader(w).c_str());
        return 0;
    }
    if (verb == "answer") {
        if (argc < 3)
            return Usage();
        HWND dlg = svrun::WaitDialog(0, static_cast<DWORD>(num(3, 10000)));
        if (!dlg)
            return 1;
        std::printf("%s\n", svrun::DialogText(dlg).c_str());
        return svrun::PressButton(dlg, argv[2]) ? 0 : 1;
    }
    if (verb == "close") {
        HWND w = Main();
        if (!w)
            return 1;
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        PostMessageA(w, WM_CLOSE, 0, 0);
        DWORD code = 1;
        bool ended = h && WaitForSingleObject(h, static_cast<DWORD>(num(2, 20000))) == WAIT_OBJECT_0;
        if (ended)
            GetExitCodeProcess(h, &code);
        if (h)
            CloseHandle(h);
        if (!ended)
            return 1;
        std::printf("exit %lu\n", static_cast<unsigned long>(code));
        return 0;
    }
    return Usage();
}
