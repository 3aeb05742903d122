// Throughput of the base classes: 1 GiB in 64 KiB samples through tone source ->
// pass-through -> sink inside Wine's graph manager, without a clock. A program, not a test.
//   dshow_bench.exe [MiB]
#include <cstdio>
#include <cstdlib>

#include "testfilters/testfilters.h"
#include "testutil.h"

namespace {

// Joins the first output of one filter to the first input of the other. ConnectDirect adds no
// filters in between, so only the chain itself is measured.
HRESULT Link(IGraphBuilder* g, IBaseFilter* from, IBaseFilter* to)
{
    Ptr<IPin> out, in;
    HRESULT hr = FindPinDir(from, PINDIR_OUTPUT, 0, &out);
    if (SUCCEEDED(hr))
        hr = FindPinDir(to, PINDIR_INPUT, 0, &in);
    if (SUCCEEDED(hr))
        hr = g->ConnectDirect(out.Get(), in.Get(), NULL);
    return hr;
}

// Builds a new graph for each run, so nothing carries over between modes. The outputs are filled
// only after a complete run, and the caller must not use them on failure.
HRESULT RunOnce(LONGLONG cbTotal, BOOL bQueued, BOOL bNoCopy, double* pSeconds, SvSinkStats* pStats)
{
    Ptr<IGraphBuilder> graph;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PPV());
    if (FAILED(hr))
        return hr;
    Ptr<IBaseFilter> src, xform, sink;
    CreateFromModule(CLSID_SvToneSource, NULL, IID_IBaseFilter, src.PPV());
    CreateFromModule(CLSID_SvPassTransform, NULL, IID_IBaseFilter, xform.PPV());
    CreateFromModule(CLSID_SvTestSink, NULL, IID_IBaseFilter, sink.PPV());
    // Checks all three creations at once, as a failed one leaves its pointer empty.
    if (!src || !xform || !sink)
        return E_FAIL;
    graph->AddFilter(src.Get(), L"Tone");
    graph->AddFilter(xform.Get(), L"Pass");
    graph->AddFilter(sink.Get(), L"Sink");

    Ptr<ISvToneSource> tone;
    src.As(IID_ISvToneSource, tone);
    // At the default of 1 GiB, 64 KiB samples come to 16384 in all.
    SvToneConfig cfg = {cbTotal, 64 * 1024, 8, FALSE, bQueued};
    if (FAILED(hr = tone->SetConfig(&cfg)))
        return hr;
    Ptr<ISvPassTransform> pass;
    xform.As(IID_ISvPassTransform, pass);
    pass->SetNoCopy(bNoCopy);
    // The source is linked first, because the transform's output does not connect before its input
    // has.
    if (FAILED(hr = Link(graph.Get(), src.Get(), xform.Get())) || FAILED(hr = Link(graph.Get(), xform.Get(), sink.Get())))
        return hr;

    Ptr<IMediaFilter> mf;
    graph.As(IID_IMediaFilter, mf);
    // Without a clock the sink has no presentation times to wait for, and the chain runs at full
    // speed.
    mf->SetSyncSource(NULL);
    Ptr<IMediaControl> control;
    Ptr<IMediaEvent> events;
    graph.As(IID_IMediaControl, control);
    graph.As(IID_IMediaEvent, events);

    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    // The time includes starting the graph, but not stopping it.
    QueryPerformanceCounter(&t0);
    if (FAILED(hr = control->Run()))
        return hr;
    LONG code = 0;
    // Waits for two minutes at most, then fails.
    hr = events->WaitForCompletion(120000, &code);
    QueryPerformanceCounter(&t1);
    control->Stop();
    // The wait can succeed with another code, such as an abort. E_FAIL is returned then, so that
    // the caller does not take hr for a good run.
    if (hr != S_OK || code != EC_COMPLETE)
        return FAILED(hr) ? hr : E_FAIL;
    *pSeconds = double(t1.QuadPart - t0.QuadPart) / f.QuadPart;
    Ptr<ISvTestSink> ctl;
    sink.As(IID_ISvTestSink, ctl);
    return ctl->GetStats(pStats);
}

}  // namespace

int main(int argc, char** argv)
{
    LONGLONG mib = argc > 1 ? atoll(argv[1]) : 1024;
    LONGLONG cbTotal = mib * 1024 * 1024;
    // Stays balanced with the call at the end of main. RunOnce releases its interfaces before it
    // returns, so none are left by then.
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    if (TestModule() == NULL) {
        fprintf(stderr, "dshow_testfilters.ax not found next to the program\n");
        return 2;
    }
    struct {
        const char* name;
        BOOL bQueued, bNoCopy;
    } modes[] = {
        {"output queue, no copy", TRUE, TRUE},
        {"direct, no copy      ", FALSE, TRUE},
        {"output queue, copy   ", TRUE, FALSE},
        {"direct, copy         ", FALSE, FALSE},
    };
    int rc = 0;
    for (auto& m : modes) {
        double s = 0;
        SvSinkStats st = {};
        HRESULT hr = RunOnce(cbTotal, m.bQueued, m.bNoCopy, &s, &st);
        // A failed mode sets the exit code to 1, but the others still run.
        if (FAILED(hr)) {
            printf("%s: failed 0x%08lx\n", m.name, hr);
            rc = 1;
            continue;
        }
        // The amount is in binary MiB and the rate in decimal GB: 1 GiB in 0.5 s prints as 1024
        // MiB and 2.15 GB/s. A wrong byte total or a gap marks the line as incomplete.
        printf("%s: %lld MiB in %ld samples, %.3f s, %.2f GB/s%s\n", m.name, st.cbTotal >> 20, st.cSamples, s,
               st.cbTotal / s / 1e9, st.cbTotal == cbTotal && st.cGaps == 0 ? "" : "  (INCOMPLETE)");
    }
    CoUninitialize();
    return rc;
}
