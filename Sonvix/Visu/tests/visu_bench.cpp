// Benchmark (not a test): the visualisation window's cost with a station playing. Run through
// visu_station.sh (it starts the loopback station): bash visu_station.sh bin/visu_bench.exe
// Prints, for a few presets, the time of one tick (samples read, passed on, picture painted)
// and the process's CPU share over 10 s against the same station with no visualisation.
#include <afxwin.h>

#include <cstdio>
#include <string>

#include "DSLibHttpRadio2.h"
#include "SonvixHooks.h"
#include "WndVisu.h"
#include "audio_components.h"
#include "sonvix_harness.h"
#include "uidriver.h"

namespace {
CDSLibHttpRadio2* g_radio = nullptr;

// A FILETIME counts units of 100 ns in two 32-bit halves; joined and divided by 1e7 they give
// seconds, so 25,000,000 units become 2.5.
double Seconds(const FILETIME& f) { return double((ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7; }

// Kernel plus user time of the whole process since it started, so only the difference of two calls
// means anything. The creation and exit times are asked for because the API wants all four
// pointers.
double ProcessCpu()
{
    FILETIME c, e, k, u;
    GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
    return Seconds(k) + Seconds(u);
}

}  // namespace

int main()
{
    const char* url = getenv("SV_VISU_STEREO");
    if (!url || testaudio::RegisterComponentsBesideThisProgram() != S_OK) {
        std::printf("run through visu_station.sh (station and components needed)\n");
        return 2;
    }
    sonvix::InstallVisualisationHooks();
    // The lambda reads g_radio at each call, so the window can start before the station exists and
    // simply gets null until then.
    sonvix::Hooks().visualisationSource = [] { return g_radio; };
    if (!sonvixtest::StartApp() || !sonvix::ProgramVisualisation()) {
        std::printf("the program did not start\n");
        return 1;
    }
    CWndVisu* visu = sonvix::ProgramVisualisation();
    HRESULT hr = E_FAIL;
    g_radio = new CDSLibHttpRadio2(&hr);
    g_radio->SetAllowedFormats(HTTPRADIO_FORMAT_MP3 | HTTPRADIO_FORMAT_OGG);
    g_radio->SetUrl(url);
    g_radio->StartPlayback();
    WAVEFORMATEX wfx;
    short probe[16];
    int count = 0;
    // Waiting for the first samples keeps connecting and buffering out of the measurements; the
    // same call fills the wfx printed below.
    if (!uid::WaitUntil([&] { return g_radio->GetLevelSamples(&wfx, probe, 16, &count) == S_OK; }, 30000)) {
        std::printf("no samples from the station within 30 s\n");
        return 1;
    }
    CRect rc;
    visu->GetClientRect(&rc);
    std::printf("window %dx%d, station %lu Hz, %u channels\n", rc.Width(), rc.Height(), wfx.nSamplesPerSec,
                wfx.nChannels);
    // CPU seconds per elapsed second, as a percentage of one core: 0.25 s of CPU over 10 s gives
    // 2.5. It divides by the time that really passed, since pumping may run longer than asked.
    auto share = [&](double seconds) {
        const double cpu0 = ProcessCpu();
        const DWORD t0 = GetTickCount();
        uid::PumpFor(DWORD(seconds * 1000));
        return (ProcessCpu() - cpu0) / ((GetTickCount() - t0) / 1000.0) * 100.0;
    };
    visu->SendMessage(WM_COMMAND, 32769);  // none: the station alone
    const double base = share(10);
    std::printf("station alone: %.2f %% of one core\n", base);
    struct Case {
        int preset;
        const char* name;
    } cases[] = {{7, "united FFT (normal)"}, {2, "split FFT (fire)"}, {5, "united analog"}, {11, "equalizer 1"}};
    for (const Case& c : cases) {
        visu->SendMessage(WM_COMMAND, 32771 + c.preset);
        // Looked up after the preset command, because the preset decides the mode and the mode
        // decides which control is painted.
        HWND ctl = visu->GetControlWnd(visu->GetMode())->m_hWnd;
        const int n = 100;
        LARGE_INTEGER f, a, b;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&a);
        for (int i = 0; i < n; ++i) {
            // Sending the message runs the tick at once instead of at the timer's pace, and
            // RDW_UPDATENOW paints before returning. Without it paints could be merged or fall
            // outside the measured time.
            visu->SendMessage(WM_TIMER, CWndVisu::kTimerId);
            ::RedrawWindow(ctl, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
        QueryPerformanceCounter(&b);
        // Counter difference to milliseconds per tick: 3,000,000 counts at 10 MHz are 300 ms, over
        // 100 ticks 3 ms.
        const double tick = double(b.QuadPart - a.QuadPart) * 1000.0 / double(f.QuadPart) / n;
        const double with = share(10);
        std::printf("%-22s tick %.2f ms (%.1f %% at %u ms); process %.2f %% -> window %.2f %% of one core\n", c.name,
                    tick, tick / visu->GetTimerInterval() * 100.0, visu->GetTimerInterval(), with, with - base);
    }
    g_radio->Stop();
    delete g_radio;
    // Cleared before the program ends, so that a late call of the source callback gets null and
    // not the deleted station.
    g_radio = nullptr;
    sonvixtest::EndApp();
    return 0;
}
