// Benchmark (not a test): time from starting Sonvix2.exe to its idle main frame with every task
// page created (the process waits for input), wineserver warm. Five runs after one warm-up;
// prints each and the median. The profile is prepared so that no box comes up.
//   wine build/bin/sonvix_start_bench.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "svrun.h"

namespace {
void SetDword(const char* path, const char* name, DWORD value)
{
    RegSetKeyValueA(HKEY_CURRENT_USER, path, name, REG_DWORD, &value, sizeof value);
}
} // namespace

int main()
{
    SetDword("Software\\Morvent\\Sonvix2\\Settings", "FirstTimeRun", 0);
    SetDword("Software\\Morvent\\Sonvix2\\MessageBoxes", "2458", IDOK);
    SetDword("Software\\Morvent\\Sonvix2\\MessageBoxes", "2459", IDOK);
    std::vector<double> times;
    for (int run = 0; run < 6; run++) {
        LARGE_INTEGER f, t0, t1;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&t0);
        svrun::Process p = svrun::Start({});
        if (!p.handle) {
            std::printf("cannot start %s\n", svrun::ProgramPath().c_str());
            return 1;
        }
        HWND main = svrun::WaitMainWindow(p.id, 30000);
        // The frame is shown at the end of start-up; then the program goes idle.
        if (main)
            WaitForInputIdle(p.handle, 30000);
        QueryPerformanceCounter(&t1);
        const double ms = 1000.0 * double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart);
        if (!main) {
            std::printf("run %d: no main window within 30 s\n", run);
            TerminateProcess(p.handle, 1);
            p.Close();
            return 1;
        }
        PostMessageA(main, WM_CLOSE, 0, 0);
        if (!p.WaitExit(20000))
            TerminateProcess(p.handle, 1);
        p.Close();
        if (run == 0) {
            std::printf("warm-up: %.0f ms\n", ms);
            continue;
        }
        std::printf("run %d: %.0f ms\n", run, ms);
        times.push_back(ms);
    }
    // Baseline: start and end of a console program of this build (Wine's process cost).
    {
        const std::string exe = svrun::ProgramPath();
        const std::string runner = exe.substr(0, exe.find_last_of('\\') + 1) + "svrun.exe";
        std::vector<double> base;
        for (int run = 0; run < 5; run++) {
            LARGE_INTEGER f, t0, t1;
            QueryPerformanceFrequency(&f);
            QueryPerformanceCounter(&t0);
            svrun::Process p = svrun::Start({}, runner);
            p.WaitExit(20000);
            QueryPerformanceCounter(&t1);
            p.Close();
            base.push_back(1000.0 * double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart));
        }
        std::sort(base.begin(), base.end());
        std::printf("baseline (console program start to end): median %.0f ms\n", base[2]);
    }
    std::sort(times.begin(), times.end());
    std::printf("median start to idle main frame: %.0f ms (target <= 1500 ms)\n", times[times.size() / 2]);
    return 0;
}
