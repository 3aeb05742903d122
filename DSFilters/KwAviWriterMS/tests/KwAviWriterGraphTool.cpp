// Writes an AVI file through the writer filter in Wine's filter graph manager, for the file
// checks (ffprobe, ffmpeg, mediainfo) and the benchmark:
//   KwAviWriterGraphTool splitter|packets <source.avi> <out.avi> [volume=<bytes>] [stop18] [fileblockalign]
//                        [clock]
//   KwAviWriterGraphTool synthetic <W>x<H>x<frames> <out.avi>   (made-up YUY2 video)
//   KwAviWriterGraphTool count <source.avi>   (Wine's splitter into counting sinks: prints
//                                              what each of its audio pins delivers)
// The source goes through Wine's file source and AVI splitter, or through the packet
// source. Prints one line "result ..." with the writer's counters and the time taken.
// With stop18 the writer's "stop writing" slot finalises the file while the filter still
// exists, and the file is copied to <out.avi>.slot18 before the graph is released.
// With clock the graph keeps the reference clock it chooses and the run is awaited through
// IMediaEvent::WaitForCompletion, then stopped, as an application does; otherwise the graph
// runs without a clock as fast as the filters go.
#include <initguid.h>

#include "WriterGraph.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

CFactoryTemplate g_Templates[1] = {};
int g_cTemplates = 0;

// How long to wait for the end (AVIWRITER_WAIT_MS, default two minutes).
static DWORD WaitMs()
{
    const char* v = getenv("AVIWRITER_WAIT_MS");
    return v ? DWORD(strtoul(v, NULL, 10)) : 120000;
}

// {C1F400A4-3F08-11D3-9F0B-006008039E37}: Wine's null renderer.
DEFINE_GUID(kClsidNullRenderer, 0xc1f400a4, 0x3f08, 0x11d3, 0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37);

// What Wine's file source and AVI splitter deliver, counted by the base classes' test sinks.
static int Count(const char* path)
{
    WriterGraph g;
    HRESULT hr = g.Init();
    if (SUCCEEDED(hr))
        hr = g.NoClock();
    Ptr<IBaseFilter> reader, splitter;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_AsyncReader, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reader.PPV());
    Ptr<IFileSourceFilter> load;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = reader.As(IID_IFileSourceFilter, load)))
        hr = load->Load(Wide(path).c_str(), NULL);
    if (SUCCEEDED(hr))
        hr = g.AddSource(reader.Get(), L"File");
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_AviSplitter, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter, splitter.PPV());
    if (SUCCEEDED(hr))
        hr = g.AddSource(splitter.Get(), L"Splitter");
    Ptr<IPin> out, in;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = FindPinDir(reader.Get(), PINDIR_OUTPUT, 0, &out)) &&
        SUCCEEDED(hr = FindPinDir(splitter.Get(), PINDIR_INPUT, 0, &in)))
        hr = g.graph->ConnectDirect(out.Get(), in.Get(), NULL);
    std::vector<IBaseFilter*> sinks;   // each also in the graph's source list, which releases it
    for (int i = 0; SUCCEEDED(hr); ++i) {
        Ptr<IPin> pin, sinkIn;
        if (FindPinDir(splitter.Get(), PINDIR_OUTPUT, i, &pin) != S_OK)
            break;
        // The test sink counts PCM audio; the pictures go to Wine's null renderer.
        const bool isVideo = PinMajorType(pin.Get()) == MEDIATYPE_Video;
        Ptr<IBaseFilter> sink;
        hr = isVideo ? CoCreateInstance(kClsidNullRenderer, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter, sink.PPV())
                     : CreateFromModule(CLSID_SvTestSink, NULL, IID_IBaseFilter, sink.PPV());
        if (SUCCEEDED(hr) && SUCCEEDED(hr = g.AddSource(sink.Get(), NULL)) &&
            SUCCEEDED(hr = FindPinDir(sink.Get(), PINDIR_INPUT, 0, &sinkIn)))
            hr = g.graph->ConnectDirect(pin.Get(), sinkIn.Get(), NULL);
        if (SUCCEEDED(hr) && !isVideo)
            sinks.push_back(sink.Get());
    }
    // The writer is not connected: it takes no part in the run.
    if (SUCCEEDED(hr))
        hr = g.graph->RemoveFilter(g.writer.Get());
    long ev = 0;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = g.control->Run()))
        ev = g.WaitFor(EC_COMPLETE, WaitMs());
    for (size_t i = 0; i < sinks.size(); ++i) {
        SvSinkStats st = {};
        Ptr<ISvTestSink> stats;
        if (SUCCEEDED(sinks[i]->QueryInterface(IID_ISvTestSink, stats.PPV())))
            stats->GetStats(&st);
        printf("count audio=%u samples=%ld bytes=%lld eos=%ld\n", unsigned(i), st.cSamples, st.cbTotal,
               st.cEndOfStream);
    }
    printf("result run=0x%08lX event=%ld\n", hr, ev);
    return SUCCEEDED(hr) && ev == EC_COMPLETE ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "count") == 0) {
        CoInitializeEx(NULL, COINIT_MULTITHREADED);
        const int rc = Count(argv[2]);
        CoUninitialize();
        return rc;
    }
    if (argc < 4) {
        fprintf(stderr, "usage: %s splitter|packets <source.avi> <out.avi> [volume=<bytes>] [stop18] [fileblockalign]\n", argv[0]);
        return 2;
    }
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    int rc = 1;
    {
        WriterGraph g;
        bool fileBlockAlign = false, clock = false;
        for (int i = 4; i < argc; ++i) {
            fileBlockAlign = fileBlockAlign || strcmp(argv[i], "fileblockalign") == 0;
            clock = clock || strcmp(argv[i], "clock") == 0;
        }
        HRESULT hr = g.Init();
        if (SUCCEEDED(hr) && !clock)
            hr = g.NoClock();
        if (SUCCEEDED(hr))
            hr = g.SetFileName(argv[3]);
        int connected = 0;
        if (SUCCEEDED(hr))
            hr = strcmp(argv[1], "splitter") == 0    ? g.BuildSplitter(argv[2], &connected)
                 : strcmp(argv[1], "synthetic") == 0 ? g.BuildSynthetic(argv[2], &connected)
                                                     : g.BuildPackets(argv[2], &connected, NULL, fileBlockAlign);
        Ptr<IDSAviWriterEx> ex;
        if (SUCCEEDED(hr))
            hr = g.writer.As(IID_IDSAviWriterEx, ex);
        bool stop18 = false;
        for (int i = 4; i < argc && SUCCEEDED(hr); ++i) {
            if (strncmp(argv[i], "volume=", 7) == 0)
                hr = ex->SetMaxVolumeSize(_strtoi64(argv[i] + 7, NULL, 10));
            else if (strcmp(argv[i], "stop18") == 0)
                stop18 = true;
        }
        if (FAILED(hr)) {
            printf("result error=0x%08lX stage=build\n", hr);
            return 1;
        }
        LARGE_INTEGER f, t0, t1;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&t0);
        hr = g.control->Run();
        long ev = 0;
        if (SUCCEEDED(hr) && clock) {
            // A completion, an abort or the time limit; E_ABORT is the limit.
            HRESULT hw = g.events->WaitForCompletion(LONG(WaitMs()), &ev);
            if (hw == E_ABORT)
                ev = 0;
        } else if (SUCCEEDED(hr)) {
            ev = g.WaitFor(EC_COMPLETE, WaitMs());
        }
        QueryPerformanceCounter(&t1);
        LONGLONG frames = 0, bytes = 0, position = 0;
        Ptr<IDSAviWriterExPassThru> pt;
        Ptr<IDSAviWriterExPassThru_2> pt2;
        Ptr<IMediaSeeking> seeking;
        g.writer.As(IID_IDSAviWriterExPassThru, pt);
        g.writer.As(IID_IDSAviWriterExPassThru_2, pt2);
        g.writer.As(IID_IMediaSeeking, seeking);
        if (pt)
            pt->GetBytesWritten(&bytes);
        if (pt2)
            pt2->GetFramesWritten(&frames, 0);
        if (seeking)
            seeking->GetCurrentPosition(&position);
        const double secs = double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart);
        printf("result run=0x%08lX event=%ld pins=%d frames=%lld bytes=%lld position=%lld seconds=%.3f\n", hr, ev,
               connected, frames, bytes, position, secs);
        if (ev != EC_COMPLETE && g.sources.size() == 1) {
            Ptr<ISvPacketSource> ps;
            LONG n0 = -1, n1 = -1;
            if (SUCCEEDED(g.sources[0]->QueryInterface(IID_ISvPacketSource, ps.PPV()))) {
                HRESULT h0 = ps->GetDelivered(0, &n0), h1 = ps->GetDelivered(1, &n1);
                printf("delivered %ld%s %ld%s\n", n0, h0 == S_FALSE ? " (in Deliver)" : "", n1,
                       h1 == S_FALSE ? " (in Deliver)" : "");
            }
        }
        g.control->Stop();
        if (stop18) {
            // The file being written (the last volume) is finished at once.
            LPOLESTR name = NULL;
            Ptr<IFileSinkFilter> sink;
            g.writer.As(IID_IFileSinkFilter, sink);
            if (sink)
                sink->GetCurFile(&name, NULL);
            char current[MAX_PATH] = "";
            if (name) {
                WideCharToMultiByte(CP_ACP, 0, name, -1, current, MAX_PATH, NULL, NULL);
                CoTaskMemFree(name);
            }
            HRESULT hs = ex->StopWriting();
            const std::string copy = std::string(current) + ".slot18";
            if (hs != S_OK || !CopyFileA(current, copy.c_str(), FALSE)) {
                printf("result error=0x%08lX stage=stop18\n", hs);
                return 1;
            }
        }
        rc = SUCCEEDED(hr) && ev == EC_COMPLETE ? 0 : 1;
        // Releasing the graph releases the writer, which finalises the file; then the file is
        // flushed to the disk, as the core's benchmark does.
        ex.Reset();
        pt.Reset();
        pt2.Reset();
        seeking.Reset();
        g.Release();
        int fd = _open(argv[3], _O_RDWR | _O_BINARY);
        if (fd >= 0) {
            _commit(fd);
            _close(fd);
        }
        LARGE_INTEGER t2;
        QueryPerformanceCounter(&t2);
        const double all = double(t2.QuadPart - t0.QuadPart) / double(f.QuadPart);
        printf("bench bytes=%lld seconds=%.3f rate=%.1f MB/s (run, finalise, flush)\n", bytes, all,
               double(bytes) / all / 1e6);
    }
    CoUninitialize();
    return rc;
}
