// Benchmark, run on demand through radio_record_bench.sh: the internet radio page records
// every station of SV_RADIO_URLS (one URL a line) per title into SV_RADIO_OUT for
// SV_RADIO_SECONDS (default 30), then stops them. Prints the UI thread's processor time over
// the recording as a share of one core; the script checks the title files.
#include <afxwin.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "IRadioForm.h"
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

void Pump(DWORD ms)
{
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < ms) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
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
    // Each row selected and recorded (32805), as the user would.
    for (int row = 0; row < list.GetItemCount(); ++row) {
        list.SelectItem(row, FALSE);
        form->SendMessage(WM_COMMAND, ID_RADIO_RECORD, 0);
    }
    Pump(3000);  // connections made
    const size_t recording = form->GetRecordingStations().size();
    const DWORD wall0 = ::GetTickCount();
    const double cpu0 = ThreadSeconds();
    Pump(DWORD(seconds) * 1000);
    const double cpu = ThreadSeconds() - cpu0;
    const double wall = double(::GetTickCount() - wall0) / 1000.0;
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
