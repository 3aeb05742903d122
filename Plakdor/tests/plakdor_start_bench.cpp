// Benchmark (run on demand, not a test): from starting Plakdor.exe (beside this program) to its
// main window shown, with the wineserver already up. Five runs after one warm-up; prints each
// time and the median in milliseconds. Each run ends the program through WM_CLOSE.
//   plakdor_start_bench.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Found {
    DWORD pid;
    HWND wnd;
};

BOOL CALLBACK FindShown(HWND h, LPARAM lp)
{
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(h, &pid);
    if (pid == f->pid && ::IsWindowVisible(h) && !::GetWindow(h, GW_OWNER)) {
        f->wnd = h;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindQuestion(HWND h, LPARAM lp)
{
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    char cls[16] = {}, text[64] = {};
    ::GetWindowThreadProcessId(h, &pid);
    ::GetClassNameA(h, cls, sizeof cls);
    ::GetWindowTextA(h, text, sizeof text);
    if (pid == f->pid && ::IsWindowVisible(h) && std::string(cls) == "#32770" && std::string(text) != "Toolbox")
        f->wnd = h;
    return TRUE;
}

// Milliseconds until the main window is visible; -1 when it did not come within 30 s.
double StartOnce(const std::string& exe)
{
    LARGE_INTEGER freq, t0, t1;
    ::QueryPerformanceFrequency(&freq);
    std::string cmd = "\"" + exe + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ::QueryPerformanceCounter(&t0);
    if (!::CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    Found f{pi.dwProcessId, nullptr};
    double ms = -1;
    for (;;) {
        ::EnumWindows(FindShown, (LPARAM)&f);
        ::QueryPerformanceCounter(&t1);
        const double elapsed = double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(freq.QuadPart);
        if (f.wnd) {
            ms = elapsed;
            break;
        }
        if (elapsed > 30000 || ::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0)
            break;
        ::Sleep(2);
    }
    if (f.wnd)
        ::PostMessageA(f.wnd, WM_CLOSE, 0, 0);
    // The save question (the view marks the document changed once focused) is answered "No".
    for (int i = 0; i < 200 && ::WaitForSingleObject(pi.hProcess, 100) != WAIT_OBJECT_0; ++i) {
        Found q{pi.dwProcessId, nullptr};
        ::EnumWindows(FindQuestion, (LPARAM)&q);
        if (q.wnd)
            ::PostMessageA(q.wnd, WM_COMMAND, IDNO, 0);
    }
    if (::WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0)
        ::TerminateProcess(pi.hProcess, 1);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return ms;
}

}  // namespace

int main()
{
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string exe(self);
    exe = exe.substr(0, exe.find_last_of('\\') + 1) + "Plakdor.exe";
    StartOnce(exe);  // warm-up (file cache, fonts)
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const double ms = StartOnce(exe);
        if (ms < 0) {
            std::printf("start %d: the main window did not show\n", i + 1);
            return 1;
        }
        std::printf("start %d: %.0f ms\n", i + 1, ms);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("median start to shown main window: %.0f ms (target < 1000)\n", times[times.size() / 2]);
    return 0;
}
