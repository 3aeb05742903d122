// Open-and-describe time of the audio file source per file kind (median of 15 runs each):
// what the conversion form waits for when it adds a file. Run on demand, not a test:
//   dslib_source_bench.exe <media folder as a Windows path>
#include "DSLibAudioFileSource.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: dslib_source_bench <media folder>\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const char* files[] = {"pcm.wav", "mp3wav.wav", "tone.mp3", "tone.mp2", "adpcm.wav", "text.txt"};
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (const char* file : files) {
        std::string path = std::string(argv[1]) + "\\" + file;
        std::wstring wide(path.begin(), path.end());
        std::vector<double> ms;
        HRESULT hr = S_OK;
        for (int run = 0; run < 15; ++run) {
            LARGE_INTEGER start, end;
            QueryPerformanceCounter(&start);
            {
                CDSLibGraph graph;
                CDSLibAudioFileSource source(&graph);
                hr = source.Open(wide.c_str());
                MediaAudioStreamInfo info;
                source.GetAudioStreamInfo(0, &info);
            }
            QueryPerformanceCounter(&end);
            ms.push_back(1000.0 * (double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-12s open 0x%08lx  median %7.1f ms  (min %.1f, max %.1f)\n", file, (unsigned long)hr, ms[ms.size() / 2],
                    ms.front(), ms.back());
    }
    CoUninitialize();
    return 0;
}
