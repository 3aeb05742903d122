// Benchmark (run on demand, not a test): saving and loading a list of 10,000 stations.
//   wine radio_list_bench.exe [stations] [runs]
#include "StationList.h"
#include "radio_test_util.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    int count = argc > 1 ? atoi(argv[1]) : 10000;
    int runs = argc > 2 ? atoi(argv[2]) : 5;
    radiotest::TestApp app("RadioListBench");
    std::string path = radiotest::FreshDir("radio_bench") + "\\Station.pls";
    LARGE_INTEGER freq, a, b;
    QueryPerformanceFrequency(&freq);
    // Captures a and b by reference, so each call measures the latest pair of readings and must
    // come after b is taken. With a frequency of 10,000,000, a difference of 25,000 ticks gives
    // 2.5 ms.
    auto ms = [&] { return double(b.QuadPart - a.QuadPart) * 1000.0 / double(freq.QuadPart); };
    // Start values far above a real run, so the first run replaces them. With 0 runs they are
    // printed as they are.
    double bestSave = 1e9, bestLoad = 1e9;
    {
        // The inner block ends this list, including the save in its destructor, before the loop
        // below loads the same path.
        CStationList list(path.c_str());
        for (int i = 0; i < 8; ++i)
            list.AddFavorite(("Favorit " + std::to_string(i)).c_str());
        for (int i = 0; i < count; ++i) {
            std::string url = "http://radio" + std::to_string(i) + ".example.com:8000/stream.mp3";
            std::string title = "Sender Nummer " + std::to_string(i) + " - Beste Musik";
            // The low eight bits of i spread the stations over the eight favourites: i = 5 sets
            // bits 0 and 2, the first and third.
            list.AddStation(url.c_str(), "mp3", title.c_str(), 0, 3, "128", "Pop", DWORD(i & 0xFF), i % 5, "%1 - %2",
                            "Werbung", 0, 10, false, false);
        }
        for (int r = 0; r < runs; ++r) {
            QueryPerformanceCounter(&a);
            HRESULT hr = list.Save();
            QueryPerformanceCounter(&b);
            if (FAILED(hr))
                return 1;
            bestSave = std::min(bestSave, ms());
        }
    }
    for (int r = 0; r < runs; ++r) {
        QueryPerformanceCounter(&a);
        // Created with new so that the destructor runs after b is read.
        CStationList* list = new CStationList(path.c_str());
        QueryPerformanceCounter(&b);
        if (list->GetCount() != count)
            return 2;
        bestLoad = std::min(bestLoad, ms());
        list->SetModified(false);
        delete list;  // saves once more, not timed
    }
    printf("stations=%d file=%llu bytes save=%.1f ms load=%.1f ms (best of %d)\n", count,
           (unsigned long long)radiotest::ReadAll(path).size(), bestSave, bestLoad, runs);
    return 0;
}
