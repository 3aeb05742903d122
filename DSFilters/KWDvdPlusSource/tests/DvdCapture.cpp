// Captures what the DVD source delivers: every pin's payload and sample times into files
// (or, with "null", only counts), for comparisons with outside demultiplexers and for
// throughput measurements.
//   DvdCapture <navigation file> <output folder|-> [title=N] [chapter=C] [lpcm] [null] [repeat=N]
//              [sel=T[:C][:lpcm] ...]
// title= and chapter= count from 1, as players and lsdvd show titles and chapters; sel= takes
// the filter's numbers (from 0), each selection into its own subfolder.
#include <initguid.h>

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <vector>

#include "DvdGraph.h"

struct Selection {
    int title = -1, chapter = -1;
    bool lpcm = false;
    std::string sub;   // output subfolder
};

static std::string g_kinds = "vas";

static int CaptureOne(const wchar_t* path, const Selection& sel, const std::string& outDir, bool null, int repeat)
{
    DvdGraph g;
    HRESULT hr = g.Create();
    if (SUCCEEDED(hr))
        hr = g.Load(path);
    if (SUCCEEDED(hr) && sel.title >= 0) {
        IDvdPlusControls2* c = g.Source<IDvdPlusControls2>(IID_IDvdPlusControls2);
        hr = c->SelectTitle(sel.title);
        if (SUCCEEDED(hr) && sel.chapter >= 0)
            hr = c->SelectChapter(sel.title, sel.chapter);
        if (SUCCEEDED(hr))
            hr = c->ApplySelection();
        c->Release();
    }
    std::string dir = outDir;
    if (!dir.empty() && !sel.sub.empty()) {
        dir += "\\" + sel.sub;
        CreateDirectoryA(dir.c_str(), NULL);
    }
    if (SUCCEEDED(hr))
        hr = g.ConnectAll(null ? std::string() : dir, sel.lpcm, g_kinds.c_str());
    if (FAILED(hr)) {
        printf("[%s] setup failed: 0x%08lx\n", sel.sub.c_str(), (unsigned long)hr);
        return 1;
    }
    // Into null sinks the samples are only counted, as a null muxer drops its packets.
    for (PinCapture& pc : g.pins)
        if (null && pc.sink)
            pc.sink->SetHashing(false);
    REFERENCE_TIME duration = 0;
    {
        IDvdPlusControls2* c = g.Source<IDvdPlusControls2>(IID_IDvdPlusControls2);
        c->GetSelectionDuration(&duration);
        c->Release();
    }
    LONGLONG selSize = 0;
    {
        IDvdPlusControls2* c = g.Source<IDvdPlusControls2>(IID_IDvdPlusControls2);
        c->GetSelectionSize(&selSize);
        c->Release();
    }
    printf("[%s] duration %lld size %lld\n", sel.sub.c_str(), (long long)duration, (long long)selSize);
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    long code = 0;
    for (int r = 0; r < repeat && SUCCEEDED(hr); ++r) {
        hr = g.RunToEnd(kHangGuardMs, &code);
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
        printf("[%s] pin %s %ls samples=%lld bytes=%lld eos=%ld\n", sel.sub.c_str(), pc.tag.c_str(), pc.name.c_str(),
               (long long)pc.sink->Samples(), (long long)pc.sink->TotalBytes(), (long)pc.sink->EndOfStreams());
    }
    printf("[%s] result 0x%08lx code %ld seconds %.4f bytes %lld\n", sel.sub.c_str(), (unsigned long)hr, code, secs,
           (long long)total);
    return SUCCEEDED(hr) ? 0 : 1;
}

// A title or chapter as a user counts it (from 1) in the filter's numbering (from 0); a
// number below 1 is refused.
static int NumberedFromOne(const char* text)
{
    const int n = atoi(text);
    if (n < 1) {
        fprintf(stderr, "titles and chapters are numbered from 1: %s\n", text);
        exit(2);
    }
    return n - 1;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: DvdCapture <ifo> <outdir|-> [title=N] [chapter=C] [lpcm] [null] [repeat=N]\n"
                        "                  (title and chapter numbered from 1)\n"
                        "                  [sel=T[:C][:lpcm] ...]  (numbered from 0; each selection into its own subfolder)\n");
        return 2;
    }
    Selection one;
    std::vector<Selection> sels;
    int repeat = 1;
    bool null = false;
    for (int i = 3; i < argc; ++i) {
        if (!strncmp(argv[i], "title=", 6)) one.title = NumberedFromOne(argv[i] + 6);
        else if (!strncmp(argv[i], "chapter=", 8)) one.chapter = NumberedFromOne(argv[i] + 8);
        else if (!strncmp(argv[i], "repeat=", 7)) repeat = atoi(argv[i] + 7);
        else if (!strcmp(argv[i], "lpcm")) one.lpcm = true;
        else if (!strcmp(argv[i], "null")) null = true;
        else if (!strncmp(argv[i], "kinds=", 6)) g_kinds = argv[i] + 6;
        else if (!strncmp(argv[i], "sel=", 4)) {
            Selection s;
            s.sub = argv[i] + 4;
            for (char& c : s.sub)
                if (c == ':')
                    c = '_';
            const char* p = argv[i] + 4;
            s.title = atoi(p);
            const char* q = strchr(p, ':');
            if (q && isdigit((unsigned char)q[1])) {
                s.chapter = atoi(q + 1);
                q = strchr(q + 1, ':');
            }
            s.lpcm = q && !strcmp(q + 1, "lpcm");
            sels.push_back(s);
        }
    }
    if (sels.empty())
        sels.push_back(one);
    std::string outDir = (null || !strcmp(argv[2], "-")) ? std::string() : std::string(argv[2]);
    wchar_t wpath[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, wpath, MAX_PATH);
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    int rc = 0;
    for (const Selection& s : sels)
        rc |= CaptureOne(wpath, s, outDir, null, repeat);
    CoUninitialize();
    return rc;
}

// A program, not a module: no classes to serve.
CFactoryTemplate g_Templates[1] = {{L"", &GUID_NULL, NULL, NULL, NULL}};
int g_cTemplates = 0;
