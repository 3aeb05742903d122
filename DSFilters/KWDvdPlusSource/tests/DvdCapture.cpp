// Captures what the DVD source delivers: every pin's payload and sample times into files
// (or, with "null", only counts), for comparisons with outside demultiplexers and for
// throughput measurements.
//   DvdCapture <navigation file> <output folder|-> [title=N] [chapter=C] [lpcm] [null] [repeat=N]
#include <initguid.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DvdGraph.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: DvdCapture <ifo> <outdir|-> [title=N] [chapter=C] [lpcm] [null] [repeat=N]\n");
        return 2;
    }
    int title = -1, chapter = -1, repeat = 1;
    bool lpcm = false, null = false;
    for (int i = 3; i < argc; ++i) {
        if (!strncmp(argv[i], "title=", 6)) title = atoi(argv[i] + 6);
        else if (!strncmp(argv[i], "chapter=", 8)) chapter = atoi(argv[i] + 8);
        else if (!strncmp(argv[i], "repeat=", 7)) repeat = atoi(argv[i] + 7);
        else if (!strcmp(argv[i], "lpcm")) lpcm = true;
        else if (!strcmp(argv[i], "null")) null = true;
    }
    std::string outDir = (null || !strcmp(argv[2], "-")) ? std::string() : std::string(argv[2]);
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    int rc = 0;
    {
        DvdGraph g;
        HRESULT hr = g.Create();
        wchar_t wpath[MAX_PATH] = {};
        MultiByteToWideChar(CP_ACP, 0, argv[1], -1, wpath, MAX_PATH);
        if (SUCCEEDED(hr))
            hr = g.Load(wpath);
        if (SUCCEEDED(hr) && title >= 0) {
            IDvdPlusControls2* c = g.Source<IDvdPlusControls2>(IID_IDvdPlusControls2);
            hr = c->SelectTitle(title);
            if (SUCCEEDED(hr) && chapter >= 0)
                hr = c->SelectChapter(title, chapter);
            if (SUCCEEDED(hr))
                hr = c->ApplySelection();
            c->Release();
        }
        if (SUCCEEDED(hr))
            hr = g.ConnectAll(outDir, lpcm);
        if (FAILED(hr)) {
            fprintf(stderr, "setup failed: 0x%08lx\n", (unsigned long)hr);
            return 1;
        }
        REFERENCE_TIME duration = 0;
        {
            IDvdPlusControls2* c = g.Source<IDvdPlusControls2>(IID_IDvdPlusControls2);
            c->GetSelectionDuration(&duration);
            c->Release();
        }
        printf("duration %lld\n", (long long)duration);
        LARGE_INTEGER f, t0, t1;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&t0);
        long code = 0;
        for (int r = 0; r < repeat && SUCCEEDED(hr); ++r) {
            hr = g.RunToEnd(60000, &code);
            if (SUCCEEDED(hr) && code != EC_COMPLETE)
                hr = E_FAIL;
        }
        QueryPerformanceCounter(&t1);
        double secs = double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart);
        LONGLONG total = 0;
        for (PinCapture& pc : g.pins) {
            if (!pc.sink)
                continue;
            total += pc.sink->TotalBytes();
            printf("pin %s %ls samples=%lld bytes=%lld eos=%ld\n", pc.tag.c_str(), pc.name.c_str(),
                   (long long)pc.sink->Samples(), (long long)pc.sink->TotalBytes(), (long)pc.sink->EndOfStreams());
        }
        printf("result 0x%08lx code %ld seconds %.4f bytes %lld\n", (unsigned long)hr, code, secs, (long long)total);
        rc = SUCCEEDED(hr) ? 0 : 1;
    }
    CoUninitialize();
    return rc;
}

// A program, not a module: no classes to serve.
CFactoryTemplate g_Templates[1] = {{L"", &GUID_NULL, NULL, NULL, NULL}};
int g_cTemplates = 0;
