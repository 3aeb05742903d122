// Benchmark, run on demand through radio_record_bench.sh: the internet radio page records
// every station of SV_RADIO_URLS (one URL a line) per title into SV_RADIO_OUT for
// SV_RADIO_SECONDS (default 30), then stops them. Prints the UI thread's processor time over
// the recording as a share of one core; the script checks the title files.
#include <afxwin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "IRadioForm.h"
#include "RadioCommon.h"
#include "RadioFormHost.h"
#include "RadioFormResource.h"
#include "RadioStation.h"

namespace {

class BenchApp : public CWinApp {
public:
    BenchApp() : CWinApp("RadioRecordBench")
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\SonvixTest\\RadioRecordBench");
        SetRegistryKey("SonvixTest");
    }
};
BenchApp theApp;

// Answers every question with Yes (the stop question at the end).
class BenchHost : public IRadioFormHost {
public:
    int MessageBox(UINT stringId, UINT) override
    {
        m_nLastBoxId = int(stringId);
        return IDYES;
    }
};

// Where the UI thread's time goes while the profile is on: per message (a station event
// per notification code), how often it came and how long its dispatch took.
struct ProfileLine {
    unsigned count = 0;
    double seconds = 0;
};
bool g_profiling = false;
std::map<std::string, ProfileLine> g_profile;

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(frequency.QuadPart);
}

std::string MessageName(const MSG& msg)
{
    char text[64];
    if (msg.message == WM_RADIO_EVENT && msg.wParam != 0)
        std::snprintf(text, sizeof(text), "station event %d",
                      int(reinterpret_cast<const HttpRadioStationInfo*>(msg.wParam)->nNotifyCode));
    else if (msg.message == WM_PAINT) {
        char cls[32] = "";
        ::GetClassNameA(msg.hwnd, cls, sizeof(cls));
        RECT r{};
        ::GetUpdateRect(msg.hwnd, &r, FALSE);
        std::snprintf(text, sizeof(text), "WM_PAINT %s h%ld", cls, long(r.bottom - r.top));
    } else if (msg.message == WM_TIMER)
        std::snprintf(text, sizeof(text), "WM_TIMER %u", unsigned(msg.wParam));
    else
        std::snprintf(text, sizeof(text), "message 0x%04X", msg.message);
    return text;
}

void Pump(DWORD ms)
{
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < ms) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            const double t0 = g_profiling ? Now() : 0;
            const std::string name = g_profiling ? MessageName(msg) : std::string();
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
            if (g_profiling) {
                ProfileLine& line = g_profile[name];
                ++line.count;
                line.seconds += Now() - t0;
            }
        }
        // Sleeps until the next message, as a program's message loop does (a fixed 10-ms poll
        // would add its own wake-ups to the page's share).
        const DWORD passed = ::GetTickCount() - start;
        if (passed < ms)
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - passed, QS_ALLINPUT);
    }
}

void PrintProfile(double wall)
{
    std::vector<std::pair<std::string, ProfileLine>> lines(g_profile.begin(), g_profile.end());
    std::sort(lines.begin(), lines.end(),
              [](const auto& a, const auto& b) { return a.second.seconds > b.second.seconds; });
    std::printf("dispatch profile (per second of recording):\n");
    for (const auto& [name, line] : lines)
        std::printf("  %-22s %7.1f /s  %7.2f ms/s  %6.3f ms each\n", name.c_str(), line.count / wall,
                    1000.0 * line.seconds / wall, 1000.0 * line.seconds / line.count);
}

double ThreadSeconds()
{
    FILETIME created, exited, kernel, user;
    ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
    auto s = [](FILETIME f) { return double((ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7; };
    return s(kernel) + s(user);
}

}  // namespace

int main()
{
    const char* urlFile = std::getenv("SV_RADIO_URLS");
    const char* out = std::getenv("SV_RADIO_OUT");
    const char* secondsText = std::getenv("SV_RADIO_SECONDS");
    if (urlFile == nullptr || out == nullptr) {
        std::printf("run through radio_record_bench.sh\n");
        return 2;
    }
    const int seconds = secondsText != nullptr ? std::atoi(secondsText) : 30;
    std::vector<std::string> urls;
    std::ifstream in(urlFile);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            urls.push_back(line);
    AfxWinInit(::GetModuleHandleA(nullptr), nullptr, ::GetCommandLineA(), SW_SHOW);
    BenchHost host;
    SetRadioFormHost(&host);
    theApp.WriteProfileString("Settings", "MusicFolder", out);
    theApp.WriteProfileInt("Settings", "PathNaming", 1);
    // The stations' total bitrate stays under the bandwidth setting (default 1000 kbit/s, room
    // for seven 128 kbit/s streams): the bench takes the largest choice, "T3+ (44 Mbit)", as
    // the program reads it at its start.
    theApp.WriteProfileInt("Settings", "Bandwidth", 44000);
    RadioStation::SetBandwidthLimit(int(theApp.GetProfileInt("Settings", "Bandwidth", 1000)));

    CWnd frame;
    frame.CreateEx(0, nullptr, "Sonvix 2", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, 760, 720, nullptr, nullptr);
    theApp.m_pMainWnd = &frame;
    auto* form = new CIRadioForm;
    form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 740, 680), &frame, AFX_IDW_PANE_FIRST);
    form->OnInitialUpdate();
    frame.ShowWindow(SW_SHOWNORMAL);
    CStationListCtrl& list = form->GetList();
    while (list.GetItemCount() > 0)
        list.DeleteRow(0);
    for (const std::string& url : urls)
        list.AddUrl(url.c_str());
    // The page alone, nothing recording: the share the loop and the page take anyway.
    {
        Pump(500);
        const DWORD idleWall0 = ::GetTickCount();
        const double idleCpu0 = ThreadSeconds();
        Pump(3000);
        const double idleWall = double(::GetTickCount() - idleWall0) / 1000.0;
        std::printf("idle page for %.1f s: UI thread %.1f %% of a core\n", idleWall,
                    100.0 * (ThreadSeconds() - idleCpu0) / idleWall);
    }
    // Each row selected and recorded (32805), as the user would.
    for (int row = 0; row < list.GetItemCount(); ++row) {
        list.SelectItem(row, FALSE);
        form->SendMessage(WM_COMMAND, ID_RADIO_RECORD, 0);
    }
    Pump(3000);  // connections made
    const size_t recording = form->GetRecordingStations().size();
    const DWORD wall0 = ::GetTickCount();
    const double cpu0 = ThreadSeconds();
    g_profiling = std::getenv("SV_RADIO_PROFILE") != nullptr;
    Pump(DWORD(seconds) * 1000);
    g_profiling = false;
    const double cpu = ThreadSeconds() - cpu0;
    const double wall = double(::GetTickCount() - wall0) / 1000.0;
    if (!g_profile.empty())
        PrintProfile(wall);
    std::printf("%zu stations recording for %.1f s: UI thread %.2f s of processor time = %.1f %% of a core\n",
                recording, wall, cpu, 100.0 * cpu / wall);
    for (int row = 0; row < list.GetItemCount(); ++row)
        std::printf("  %s: %s\n", (LPCSTR)list.GetItemText(2, row), (LPCSTR)list.GetItemText(0, row));
    // Every recording stopped (the stop question answered Yes), the files finished.
    for (int row = 0; row < list.GetItemCount(); ++row) {
        list.SelectItem(row, FALSE);
        form->SendMessage(WM_COMMAND, ID_RADIO_STOP_RECORD, 0);
    }
    const DWORD stopAt = ::GetTickCount();
    while (!form->GetRecordingStations().empty() && ::GetTickCount() - stopAt < 20000)
        Pump(100);
    std::printf("recording stations left after the stop: %zu\n", form->GetRecordingStations().size());
    frame.DestroyWindow();
    theApp.m_pMainWnd = nullptr;
    Pump(500);
    SetRadioFormHost(nullptr);
    return recording == urls.size() ? 0 : 1;
}
