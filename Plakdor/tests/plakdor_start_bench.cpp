// Benchmark (run on demand, not a test): from starting Plakdor.exe (beside this program) to its
// main window shown, the whole process, with the wineserver already up. Runs in alternating
// pairs with the yardstick plakdor_start_base.exe (the smallest windowed program), so a load
// that changes during the run weighs on both alike; one warm-up pair first. Prints each pair,
// both medians and the median of the pairwise differences (the program's own share), in
// milliseconds. Each run ends its program through WM_CLOSE.
//   plakdor_start_bench.exe [pairs]   (default 9)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 99) : 9;
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string dir(self);
    dir = dir.substr(0, dir.find_last_of('\\') + 1);
    const std::string exe = dir + "Plakdor.exe", base = dir + "plakdor_start_base.exe";
    // Warm-up (file cache, fonts).
    StartOnce(base);
    StartOnce(exe);
    std::vector<double> own, yard, diff;
    for (int i = 0; i < pairs; ++i) {
        // The order within a pair alternates too.
        double a = 0, b = 0;
        if (i % 2) {
            b = StartOnce(base);
            a = StartOnce(exe);
        } else {
            a = StartOnce(exe);
            b = StartOnce(base);
        }
        if (a < 0 || b < 0) {
            std::printf("pair %d: a main window did not show (%s)\n", i + 1, a < 0 ? "Plakdor" : "yardstick");
            return 1;
        }
        std::printf("pair %d: Plakdor %.0f ms, yardstick %.0f ms\n", i + 1, a, b);
        own.push_back(a);
        yard.push_back(b);
        diff.push_back(a - b);
    }
    std::printf("median start to shown main window: Plakdor %.0f ms (target < 1000), yardstick %.0f ms, "
                "Plakdor's own share %.0f ms\n",
                Median(own), Median(yard), Median(diff));
    return 0;
}
