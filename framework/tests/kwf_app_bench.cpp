// Benchmark (not a test): process start to visible main window of the probe program with
// its splash up while the start is busy (KWF_PROBE_BUSY ms, default 1000). Prints the time
// to the splash and to the main window of each of five runs.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string BinDir()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    return p.substr(0, p.rfind('\\') + 1);
}

struct Found {
    DWORD pid;
    bool splash = false;
    bool main = false;
};

BOOL CALLBACK Look(HWND h, LPARAM lp)
{
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != f->pid || !IsWindowVisible(h))
        return TRUE;
    char text[64] = "";
    GetWindowTextA(h, text, sizeof text);
    if (strcmp(text, "KwfAppProbe") == 0)
        f->main = true;
    else if (GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_TOPMOST)
        f->splash = true;
    return TRUE;
}

}  // namespace

int main()
{
    SetEnvironmentVariableA("KWF_PROBE_SPLASH", "1");
    if (!GetEnvironmentVariableA("KWF_PROBE_BUSY", nullptr, 0))
        SetEnvironmentVariableA("KWF_PROBE_BUSY", "1000");
    SetEnvironmentVariableA("KWF_PROBE_MODE", "");
    std::string cmd = "\"" + BinDir() + "kwf_app_probe.exe\"";
    for (int run = 0; run < 5; run++) {
        STARTUPINFOA si{sizeof si};
        PROCESS_INFORMATION pi{};
        LARGE_INTEGER f, t0, t;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&t0);
        std::string c = cmd;
        if (!CreateProcessA(nullptr, c.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            printf("cannot start %s\n", cmd.c_str());
            return 1;
        }
        double splashMs = -1, mainMs = -1;
        for (int i = 0; i < 3000 && mainMs < 0; i++) {  // up to 30 s
            Found found{pi.dwProcessId};
            EnumWindows(Look, reinterpret_cast<LPARAM>(&found));
            QueryPerformanceCounter(&t);
            double ms = 1000.0 * double(t.QuadPart - t0.QuadPart) / double(f.QuadPart);
            if (found.splash && splashMs < 0)
                splashMs = ms;
            if (found.main)
                mainMs = ms;
            Sleep(10);
        }
        printf("run %d: splash visible after %.0f ms, main window visible after %.0f ms\n", run + 1, splashMs,
               mainMs);
        TerminateProcess(pi.hProcess, 0);
        WaitForSingleObject(pi.hProcess, 5000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    return 0;
}
