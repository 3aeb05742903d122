// Benchmark (not a test): from starting Sonvix2.exe to its main window shown, the whole
// process, beside Wine's (or Windows') notepad as the yardstick, in alternating pairs after
// one warm-up pair (the wineserver already up). Per start: wall milliseconds to the shown
// window and the processor time the started process used until then (read from Linux's
// /proc); with the wineserver's /proc stat file as argument (scripts/bench/sonvix-start.sh
// passes it) also the server's processor time meanwhile. Prints every pair, the medians and the median of the per-pair
// ratios. The profile is prepared so that no question or warning comes up at the start.
//   sonvix_start_bench.exe [pairs (default 7)] [Z:\proc\<pid>\stat of the wineserver]
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void SetDword(const char* path, const char* name, DWORD value)
{
    RegSetKeyValueA(HKEY_CURRENT_USER, path, name, REG_DWORD, &value, sizeof value);
}

// The program's main window: visible, top-level, with the class or the title asked (the
// splash screen that comes first is neither).
struct Found {
    DWORD pid;
    const char* cls;
    const char* title;
    HWND wnd;
};

BOOL CALLBACK FindShown(HWND h, LPARAM lp)
{
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(h, &pid);
    if (pid != f->pid || !::IsWindowVisible(h) || ::GetWindow(h, GW_OWNER))
        return TRUE;
    char cls[64] = {}, text[64] = {};
    ::GetClassNameA(h, cls, sizeof cls);
    ::GetWindowTextA(h, text, sizeof text);
    if ((f->cls && std::strcmp(cls, f->cls) == 0) || (f->title && std::strcmp(text, f->title) == 0)) {
        f->wnd = h;
        return FALSE;
    }
    return TRUE;
}

// A file of Linux's /proc (Wine shows the root as drive Z:), whole; empty when unreadable.
std::string ReadProc(const std::string& path)
{
    std::string data;
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return data;
    char buf[4096];
    DWORD n = 0;
    while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0 && data.size() < (1u << 20))
        data.append(buf, n);
    ::CloseHandle(h);
    return data;
}

// Fields 14 and 15 (user and system time) and 22 (start time) of a /proc stat text.
bool StatTimes(const std::string& stat, double* seconds, unsigned long long* started)
{
    size_t p = stat.rfind(')');
    if (p == std::string::npos)
        return false;
    unsigned long long v[24] = {};
    int field = 3;
    for (const char* q = stat.c_str() + p + 1; *q && field <= 22; ++field) {
        while (*q == ' ')
            ++q;
        v[field] = std::strtoull(q, nullptr, 10);
        while (*q && *q != ' ')
            ++q;
    }
    *seconds = double(v[14] + v[15]) / 100.0;   // USER_HZ
    if (started)
        *started = v[22];
    return true;
}

// Processor seconds of the wineserver so far, from its stat file (0 without one).
double ServerSeconds(const std::string& statPath)
{
    double s = 0;
    return !statPath.empty() && StatTimes(ReadProc(statPath), &s, nullptr) ? s : 0;
}

// Processor seconds of the started program so far: the newest Linux process of this Wine
// prefix whose command line names it (GetProcessTimes of another process is not kept
// under Wine). 0 when none is found.
double ProgramSeconds(const std::string& exe)
{
    char prefix[MAX_PATH] = {};
    if (!::GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH))
        return 0;
    const std::string name = exe.substr(exe.find_last_of('\\') + 1), env = std::string("WINEPREFIX=") + prefix;
    WIN32_FIND_DATAA fd;
    HANDLE find = ::FindFirstFileA("Z:\\proc\\*", &fd);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    double best = 0;
    unsigned long long newest = 0;
    do {
        if (!std::isdigit((unsigned char)fd.cFileName[0]))
            continue;
        const std::string dir = std::string("Z:\\proc\\") + fd.cFileName + "\\";
        std::string cmd = ReadProc(dir + "cmdline");
        if (cmd.find(name) == std::string::npos)
            continue;
        std::string vars = ReadProc(dir + "environ");
        vars.push_back('\0');
        if (vars.find(env + '\0') == std::string::npos)
            continue;
        double seconds = 0;
        unsigned long long started = 0;
        if (StatTimes(ReadProc(dir + "stat"), &seconds, &started) && started >= newest) {
            newest = started;
            best = seconds;
        }
    } while (::FindNextFileA(find, &fd));
    ::FindClose(find);
    return best;
}

struct Start {
    double ms = -1, cpu = 0, server = 0;
};

Start StartOnce(const std::string& exe, const char* cls, const char* title, const std::string& serverStat)
{
    Start r;
    LARGE_INTEGER freq, t0, t1;
    ::QueryPerformanceFrequency(&freq);
    std::string cmd = "\"" + exe + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const double server0 = ServerSeconds(serverStat);
    ::QueryPerformanceCounter(&t0);
    if (!::CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return r;
    Found f{pi.dwProcessId, cls, title, nullptr};
    for (;;) {
        ::EnumWindows(FindShown, (LPARAM)&f);
        ::QueryPerformanceCounter(&t1);
        const double elapsed = double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(freq.QuadPart);
        if (f.wnd) {
            r.ms = elapsed;
            break;
        }
        if (elapsed > 30000 || ::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0)
            break;
        ::Sleep(1);
    }
    r.server = ServerSeconds(serverStat) - server0;
    r.cpu = ProgramSeconds(exe);
    if (f.wnd)
        ::PostMessageA(f.wnd, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0)
        ::TerminateProcess(pi.hProcess, 1);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return r;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 99) : 7;
    const std::string serverStat = argc > 2 ? argv[2] : "";
    SetDword("Software\\Morvent\\Sonvix2\\Settings", "FirstTimeRun", 0);
    SetDword("Software\\Morvent\\Sonvix2\\MessageBoxes", "2458", IDOK);
    SetDword("Software\\Morvent\\Sonvix2\\MessageBoxes", "2459", IDOK);
    char self[MAX_PATH] = {}, windows[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    ::GetSystemDirectoryA(windows, MAX_PATH);
    std::string dir(self);
    dir = dir.substr(0, dir.find_last_of('\\') + 1);
    const std::string exe = dir + "Sonvix2.exe", yard = std::string(windows) + "\\notepad.exe";
    auto own = [&] { return StartOnce(exe, nullptr, "Sonvix 2", serverStat); };
    auto other = [&] { return StartOnce(yard, "Notepad", nullptr, serverStat); };
    other();   // warm-up: file cache, fonts
    own();
    std::vector<double> ownMs, yardMs, ownCpu, yardCpu, ratioMs, ratioCpu;
    for (int i = 0; i < pairs; ++i) {
        Start a, b;
        if (i % 2) {   // the order within a pair alternates too
            b = other();
            a = own();
        } else {
            a = own();
            b = other();
        }
        if (a.ms < 0 || b.ms < 0) {
            std::printf("pair %d: a main window did not show (%s)\n", i + 1, a.ms < 0 ? "Sonvix2" : "notepad");
            return 1;
        }
        std::printf("pair %d: Sonvix2 %.0f ms (cpu %.3f s + server %.3f s), notepad %.0f ms (cpu %.3f s + server "
                    "%.3f s)\n",
                    i + 1, a.ms, a.cpu, a.server, b.ms, b.cpu, b.server);
        ownMs.push_back(a.ms);
        yardMs.push_back(b.ms);
        ownCpu.push_back(a.cpu + a.server);
        yardCpu.push_back(b.cpu + b.server);
        ratioMs.push_back(a.ms / b.ms);
        if (b.cpu + b.server > 0)
            ratioCpu.push_back((a.cpu + a.server) / (b.cpu + b.server));
    }
    std::printf("median start to shown main window: Sonvix2 %.0f ms, notepad %.0f ms; ratio (median of pairs) "
                "%.2f (target <= 1.2)\n",
                Median(ownMs), Median(yardMs), Median(ratioMs));
    std::printf("median processor time until then%s: Sonvix2 %.3f s, notepad %.3f s; ratio %.2f\n",
                serverStat.empty() ? "" : " (process and wineserver)", Median(ownCpu), Median(yardCpu),
                Median(ratioCpu));
    return 0;
}
