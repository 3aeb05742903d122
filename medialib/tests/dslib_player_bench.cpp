// Player timings under Wine (run on demand, not a test):
//   dslib_player_bench <DVD folder> <clip1> <clip2> <clip3>
// 1. DVD preview: Open until the renderers hold their first frame (the paused graph has
//    finished its transition), five runs, median.
// 2. Batch player: the gap the segment thread leaves between segments of three 1 s clips played
//    in a row: from the graph's completion event (seen through the notify window the player
//    window also uses) to the next segment's change call, which comes right before its Run;
//    median. Also the interval between change calls minus the clip length (an upper bound).
#include "DSLibBatchPlayer.h"
#include "DSLibDvdSimplePreview.h"
#include "DSLibUniPlayer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

std::wstring Wide(const char* text)
{
    std::wstring w;
    for (; *text; ++text)
        w += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return w;
}

struct Changes {
    std::vector<Clock::time_point> at;
};

constexpr UINT kGraphEvent = WM_APP + 1;

int CALLBACK OnChange(int, void* user)
{
    static_cast<Changes*>(user)->at.push_back(Clock::now());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: dslib_player_bench <DVD folder> <clip1> <clip2> <clip3>\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::vector<double> opens;
    for (int run = 0; run < 5; ++run) {
        HRESULT hr = E_FAIL;
        CDSLibDVDSimplePreview preview(nullptr, &hr);
        const auto start = Clock::now();
        if (FAILED(hr) || FAILED(hr = preview.Open(Wide(argv[1]).c_str())) || FAILED(hr = preview.Pause())) {
            fprintf(stderr, "preview: %08lx\n", static_cast<unsigned long>(hr));
            return 1;
        }
        OAFilterState state = State_Stopped;
        hr = preview.GetGraph()->GetControl()->GetState(10000, &state);   // the first frame reached the renderers
        if (hr != S_OK) {
            fprintf(stderr, "preview did not pause within 10 s: %08lx\n", static_cast<unsigned long>(hr));
            return 1;
        }
        opens.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        preview.Stop();
    }
    printf("DVD preview, Open to the first frame: median %.3f s (target < 1.5 s)\n", Median(opens));

    std::vector<double> gaps, switches;
    HWND window = CreateWindowExA(0, "STATIC", "bench", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    for (int run = 0; run < 3; ++run) {
        CDSLibBatchPlayer player(nullptr, nullptr, nullptr, nullptr);
        Changes changes;
        player.SetCallback(OnChange, &changes);
        for (int i = 2; i <= 4; ++i)
            player.AddSegment(nullptr, nullptr, Wide(argv[i]).c_str(), nullptr);
        IDSLibBaseControls* controls = nullptr;
        player.QueryInterface(IID_IDSLibBaseControls, reinterpret_cast<void**>(&controls));
        controls->SetNotifyWindow(reinterpret_cast<OAHWND>(window), kGraphEvent, 0);
        IMediaEventEx* events = player.GetUniPlayer()->GetGraph()->GetEventEx();
        std::vector<Clock::time_point> completes;
        if (FAILED(player.Play())) {
            fprintf(stderr, "batch: Play failed\n");
            return 1;
        }
        for (int waited = 0; player.IsRunning() && waited < 20000; waited += 5) {   // bound: 20 s
            MSG msg;
            while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) {
                long code = 0;
                LONG_PTR p1 = 0, p2 = 0;
                while (msg.message == kGraphEvent && events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
                    if (code == EC_COMPLETE)
                        completes.push_back(Clock::now());
                    events->FreeEventParams(code, p1, p2);
                }
            }
            Sleep(5);
        }
        controls->SetNotifyWindow(0, 0, 0);
        controls->Release();
        player.Stop();
        for (size_t i = 1; i < changes.at.size(); ++i) {
            gaps.push_back(std::chrono::duration<double>(changes.at[i] - changes.at[i - 1]).count() - 1.0);
            if (i - 1 < completes.size())
                switches.push_back(std::chrono::duration<double>(changes.at[i] - completes[i - 1]).count());
        }
    }
    DestroyWindow(window);
    printf("Batch player, segment switch (completion to the next Run): median %.0f ms over %zu switches (target < 300 ms)\n",
           Median(switches) * 1000, switches.size());
    printf("Batch player, change-call interval - 1 s: median %.0f ms over %zu switches\n", Median(gaps) * 1000, gaps.size());
    CoUninitialize();
    return 0;
}
