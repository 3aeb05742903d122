// Benchmark, run on demand: wine radio_form_bench.exe [stations]. Fills the station list
// control with the stations of a generated list file and sorts them by URL; prints the times.
#include <afxwin.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "StationListCtrl.h"
#include "radio_test_util.h"

int main(int argc, char** argv)
{
    AfxWinInit(::GetModuleHandleA(nullptr), nullptr, ::GetCommandLineA(), SW_SHOW);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::string dir = radiotest::FreshDir("radio_form_bench");
    const std::string path = dir + "\\Station.pls";
    std::string text = "[playlist]\r\nnumberofentries=" + std::to_string(count) + "\r\n";
    for (int i = 1; i <= count; ++i) {
        const int a = (i * 7919) % 256, b = (i * 104729) % 256;
        text += "File" + std::to_string(i) + "=http://10." + std::to_string(a) + "." + std::to_string(b) + "." +
                std::to_string(i % 250) + ":" + std::to_string(8000 + i % 50) + "/s" + std::to_string(i) + "\r\n";
        text += "Title" + std::to_string(i) + "=Station " + std::to_string(i) + "\r\n";
    }
    radiotest::WriteAll(path, text);
    CWnd frame;
    frame.CreateEx(0, nullptr, "Bench", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr);
    CStationListCtrl list;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 780, 560), &frame, 1098);
    frame.ShowWindow(SW_SHOW);
    LARGE_INTEGER f, t0, t1, t2, t3;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&t0);
    list.CreateColumnsAndLoad(path.c_str(), 0);  // reads the file and fills the rows
    ::QueryPerformanceCounter(&t1);
    list.DeleteAllItems();                        // the rows go
    LARGE_INTEGER tc;
    ::QueryPerformanceCounter(&tc);
    list.SetFavoriteFilter(0);                    // the fill alone
    ::QueryPerformanceCounter(&t2);
    list.Sort(2, TRUE);
    ::QueryPerformanceCounter(&t3);
    auto ms = [&](LARGE_INTEGER a, LARGE_INTEGER b) { return double(b.QuadPart - a.QuadPart) * 1000.0 / f.QuadPart; };
    std::printf("%d stations: load+fill %.0f ms, clear %.0f ms, fill %.0f ms, URL sort %.0f ms (rows %d)\n", count,
                ms(t0, t1), ms(t1, tc), ms(tc, t2), ms(t2, t3), list.GetItemCount());
    frame.DestroyWindow();
    return 0;
}
