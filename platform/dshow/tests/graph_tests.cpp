// The test filters inside Wine's filter graph manager, next to Wine's own filters.
#include <gtest/gtest.h>
#include <qedit.h>
#include <algorithm>
#include <atomic>
#include <vector>

#include "testfilters/testfilters.h"
#include "testutil.h"

namespace {

// {C1F400A0-3F08-11D3-9F0B-006008039E37}, {C1F400A4-3F08-11D3-9F0B-006008039E37}
const CLSID CLSID_Grabber = {0xc1f400a0, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
const CLSID CLSID_NullRender = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

// Five seconds of tone make exactly 50 samples of this size. It has to stay a whole multiple of
// SV_TONE_BLOCK, or the source's SetConfig refuses it.
const LONG kSample = SV_TONE_BYTES_PER_SEC / 10;   // 100 ms

// Gives each test a fresh filter graph. The references a test collects live in members, so that
// TearDown can drop them in a fixed order and then ask the module whether any object is left.
class GraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SUCCEEDED rather than S_OK, because COM answers S_FALSE when this thread has already
        // initialized it. That call still needs its CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED)));
        ASSERT_NE(TestModule(), (HMODULE)NULL);
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PPV()), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaEvent, events), S_OK);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, so control may still be empty here. Stopping
        // first ends the streaming threads before their filters lose references.
        if (control)
            control->Stop();
        // Released by hand: the members' own destructors run after TearDown, which would be too
        // late for both the unload check and CoUninitialize.
        tone.Reset();
        sinkCtl.Reset();
        src.Reset();
        xform.Reset();
        sink.Reset();
        events.Reset();
        control.Reset();
        graph.Reset();
        // Every object of the module is gone with the graph: no reference leaked.
        EXPECT_EQ(ModuleCanUnloadNow(), S_OK);
        CoUninitialize();
    }

    // An ASSERT in here returns from this helper alone. A caller that must not go on after a
    // failure has to look at HasFatalFailure itself.
    void AddOurs(REFCLSID clsid, LPCWSTR name, Ptr<IBaseFilter>& f)
    {
        ASSERT_EQ(CreateFromModule(clsid, NULL, IID_IBaseFilter, f.PPV()), S_OK);
        ASSERT_EQ(graph->AddFilter(f.Get(), name), S_OK);
    }
    // ConnectDirect joins exactly these two pins and, unlike Connect, puts no other filter between
    // them. The NULL type leaves the choice of format to the pins. The first failing step's
    // HRESULT is returned.
    HRESULT Link(IBaseFilter* from, IBaseFilter* to)
    {
        Ptr<IPin> out, in;
        HRESULT hr = FindPinDir(from, PINDIR_OUTPUT, 0, &out);
        if (SUCCEEDED(hr))
            hr = FindPinDir(to, PINDIR_INPUT, 0, &in);
        if (SUCCEEDED(hr))
            hr = graph->ConnectDirect(out.Get(), in.Get(), NULL);
        return hr;
    }
    // Without a reference clock nothing waits for a sample's presentation time, so five seconds of
    // tone can pass in much less than five seconds.
    void NoClock()
    {
        Ptr<IMediaFilter> mf;
        ASSERT_EQ(graph.As(IID_IMediaFilter, mf), S_OK);
        ASSERT_EQ(mf->SetSyncSource(NULL), S_OK);
    }
    // Builds tone source -> pass-through -> test sink.
    void BuildOwnChain(const SvToneConfig& cfg, BOOL bNoCopy)
    {
        AddOurs(CLSID_SvToneSource, L"Tone", src);
        AddOurs(CLSID_SvPassTransform, L"Pass", xform);
        AddOurs(CLSID_SvTestSink, L"Sink", sink);
        ASSERT_EQ(src.As(IID_ISvToneSource, tone), S_OK);
        ASSERT_EQ(sink.As(IID_ISvTestSink, sinkCtl), S_OK);
        Ptr<ISvPassTransform> pass;
        ASSERT_EQ(xform.As(IID_ISvPassTransform, pass), S_OK);
        ASSERT_EQ(pass->SetNoCopy(bNoCopy), S_OK);
        // Before the links: the source reads cBuffers and cbSample while its output pin negotiates
        // the allocator, so a later change would not reach buffers already agreed on.
        ASSERT_EQ(tone->SetConfig(&cfg), S_OK);
        ASSERT_EQ(Link(src.Get(), xform.Get()), S_OK);
        ASSERT_EQ(Link(xform.Get(), sink.Get()), S_OK);
        NoClock();
    }

    Ptr<IGraphBuilder> graph;
    Ptr<IMediaControl> control;
    Ptr<IMediaEvent> events;
    Ptr<IBaseFilter> src, xform, sink;
    // A further interface of the object in src, with a reference of its own; sinkCtl is the same
    // for sink. Both must be released too before the module can unload.
    Ptr<ISvToneSource> tone;
    Ptr<ISvTestSink> sinkCtl;
};

// Checks the samples that pass Wine's sample grabber.
class GrabberCallback : public ISampleGrabberCB {
public:
    virtual ~GrabberCallback() = default;
    // SampleCB counts on a streaming thread while the test runs on another, hence the atomics. The
    // two plain times below are read after Stop.
    std::atomic<LONG> samples{0}, gaps{0}, untimed{0};
    std::atomic<LONGLONG> bytes{0};
    // A first of -1 means that no timed sample has come yet. last is the end time of the latest
    // timed sample, where the next one is expected to start.
    REFERENCE_TIME first = -1, last = -1;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISampleGrabberCB)) {
            *ppv = this;
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    // The counts are constants, so COM references do not control the lifetime. The test owns the
    // object and deletes it through its static pointer.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Samples must join exactly: after 0 to 1000000 the next has to start at 1000000, and any
    // other start counts as a gap. A sample with no stop time gives a success code other than S_OK
    // and counts as untimed.
    STDMETHODIMP SampleCB(double, IMediaSample* pSample) override
    {
        REFERENCE_TIME t0, t1;
        if (pSample->GetTime(&t0, &t1) != S_OK) {
            untimed++;
        } else {
            if (first < 0)
                first = t0;
            else if (t0 != last)
                gaps++;
            last = t1;
        }
        samples++;
        bytes += pSample->GetActualDataLength();
        return S_OK;
    }
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return E_NOTIMPL; }
};

// bQueued selects whether the source sends through a COutputQueue or calls its peer directly.
// bNoCopy selects whether the transform hands on the incoming sample itself or a copy.
struct ModeCase {
    BOOL bQueued;
    BOOL bNoCopy;
};

class GrabberChain : public GraphTest, public ::testing::WithParamInterface<ModeCase> {};

// Five seconds of tone through our transform, Wine's sample grabber and null renderer.
TEST_P(GrabberChain, FiveSecondsContiguous)
{
    const LONGLONG cbFive = 5LL * SV_TONE_BYTES_PER_SEC;
    AddOurs(CLSID_SvToneSource, L"Tone", src);
    AddOurs(CLSID_SvPassTransform, L"Pass", xform);
    Ptr<IBaseFilter> grabber, nullr;
    ASSERT_EQ(CoCreateInstance(CLSID_Grabber, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter, grabber.PPV()), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_NullRender, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter, nullr.PPV()), S_OK);
    ASSERT_EQ(graph->AddFilter(grabber.Get(), L"Grabber"), S_OK);
    ASSERT_EQ(graph->AddFilter(nullr.Get(), L"Null"), S_OK);

    ASSERT_EQ(src.As(IID_ISvToneSource, tone), S_OK);
    // A limit of five seconds in samples of 100 ms, with at least four buffers, a real sine wave
    // in them, and the delivery path of the test case.
    SvToneConfig cfg = {cbFive, kSample, 4, TRUE, GetParam().bQueued};
    ASSERT_EQ(tone->SetConfig(&cfg), S_OK);
    Ptr<ISvPassTransform> pass;
    ASSERT_EQ(xform.As(IID_ISvPassTransform, pass), S_OK);
    pass->SetNoCopy(GetParam().bNoCopy);

    // Linked from the source downwards, because the transform has no output type to offer until
    // its input is connected.
    ASSERT_EQ(Link(src.Get(), xform.Get()), S_OK);
    ASSERT_EQ(Link(xform.Get(), grabber.Get()), S_OK);
    ASSERT_EQ(Link(grabber.Get(), nullr.Get()), S_OK);

    // What the source and its peer agreed on.
    ALLOCATOR_PROPERTIES props = {};
    // These are the values the allocator settled on, not those asked for. It may grant more, so
    // the checks below are lower bounds.
    ASSERT_EQ(tone->GetAllocatorProperties(&props), S_OK);
    EXPECT_GE(props.cBuffers, 4);
    EXPECT_GE(props.cbBuffer, kSample);
    EXPECT_GE(props.cbAlign, 1);
    printf("negotiated allocator: %ld buffers of %ld bytes, align %ld, prefix %ld\n", props.cBuffers, props.cbBuffer,
           props.cbAlign, props.cbPrefix);

    // The transform's output type is the source's.
    Ptr<IPin> xout;
    ASSERT_EQ(FindPinDir(xform.Get(), PINDIR_OUTPUT, 0, &xout), S_OK);
    AM_MEDIA_TYPE mt;
    // The call allocates the format block for the caller, which is why FreeMediaType follows once
    // the fields have been compared.
    ASSERT_EQ(xout->ConnectionMediaType(&mt), S_OK);
    EXPECT_TRUE(IsEqualGUID(mt.subtype, MEDIASUBTYPE_PCM));
    ASSERT_EQ(mt.cbFormat, sizeof(WAVEFORMATEX));
    EXPECT_EQ(reinterpret_cast<WAVEFORMATEX*>(mt.pbFormat)->nAvgBytesPerSec, (DWORD)SV_TONE_BYTES_PER_SEC);
    FreeMediaType(mt);

    // Wine's grabber keeps the callback until it goes: let it outlive the graph.
    static GrabberCallback* pcb = nullptr;
    // The callback of the previous test case can go now: that case's TearDown has released its
    // graph and, with it, the grabber that pointed here.
    delete pcb;
    pcb = new GrabberCallback;
    GrabberCallback& cb = *pcb;
    Ptr<ISampleGrabber> sg;
    ASSERT_EQ(grabber.As(IID_ISampleGrabber, sg), S_OK);
    // Method 0 selects SampleCB, which sees the sample with its times; 1 would select BufferCB.
    ASSERT_EQ(sg->SetCallback(&cb, 0), S_OK);
    NoClock();

    // S_FALSE: Wine's renderer completes its pause when the first sample arrives.
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    LONG code = 0;
    ASSERT_EQ(events->WaitForCompletion(kHangGuardMs, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    ASSERT_EQ(control->Stop(), S_OK);

    // 5 s / 100 ms = 50 samples. The last one ends at 5 * UNITS = 50000000, in units of 100 ns.
    EXPECT_EQ(cb.samples, 50);
    EXPECT_EQ(cb.bytes, cbFive);
    EXPECT_EQ(cb.gaps, 0);
    EXPECT_EQ(cb.untimed, 0);
    EXPECT_EQ(cb.first, 0);
    EXPECT_EQ(cb.last, 5 * UNITS);
}

// Queued with copying, direct with copying, and queued with the source's own samples passed
// through.
INSTANTIATE_TEST_SUITE_P(Modes, GrabberChain,
                         ::testing::Values(ModeCase{TRUE, FALSE}, ModeCase{FALSE, FALSE}, ModeCase{TRUE, TRUE}));

// The tone played by Wine's DirectSound renderer, in real time.
TEST_F(GraphTest, ToneToDirectSoundRenderer)
{
    Ptr<IBaseFilter> ds;
    HRESULT hr = CoCreateInstance(CLSID_DSoundRender, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter, ds.PPV());
    if (FAILED(hr))
        GTEST_SKIP() << "no DirectSound renderer here: 0x" << std::hex << hr;
    // NoClock is not called in this test: the graph keeps its clock, and the renderer sets the
    // pace.
    ASSERT_EQ(graph->AddFilter(ds.Get(), L"DirectSound"), S_OK);
    AddOurs(CLSID_SvToneSource, L"Tone", src);
    ASSERT_EQ(src.As(IID_ISvToneSource, tone), S_OK);
    SvToneConfig cfg = {SV_TONE_BYTES_PER_SEC, kSample, 4, TRUE, TRUE};
    ASSERT_EQ(tone->SetConfig(&cfg), S_OK);
    hr = Link(src.Get(), ds.Get());
    if (FAILED(hr))
        GTEST_SKIP() << "DirectSound cannot open a device here: 0x" << std::hex << hr;

    DWORD t0 = GetTickCount();
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    LONG code = 0;
    ASSERT_EQ(events->WaitForCompletion(kHangGuardMs, &code), S_OK);
    // The unsigned difference stays right even if the tick count wraps between the two readings.
    // The bound of 600 ms leaves room below the nominal second for buffering and coarse timers.
    DWORD dt = GetTickCount() - t0;
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_GE(dt, 600u) << "one second of sound was not played in real time";
    LONGLONG cb = 0;
    // Exact at this point, because the source adds the last sample to its count before it sends
    // the end of stream that leads to EC_COMPLETE.
    tone->GetDeliveredBytes(&cb);
    EXPECT_EQ(cb, SV_TONE_BYTES_PER_SEC);
    ASSERT_EQ(control->Stop(), S_OK);
}

// Many pause/run/stop cycles: no hang, no handle growth.
TEST_F(GraphTest, PauseRunStopCycles)
{
    // A limit of -1 streams until stopped, and the buffers are left unfilled since nobody listens.
    // Setting SV_DSHOW_DIRECT to any value switches to direct delivery.
    SvToneConfig cfg = {-1, kSample, 4, FALSE, getenv("SV_DSHOW_DIRECT") ? FALSE : TRUE};
    BuildOwnChain(cfg, FALSE);
    if (HasFatalFailure())
        return;

    const char* env = getenv("SV_DSHOW_CYCLES");
    const int cycles = env ? atoi(env) : 200;   // 1000 on request (a thread start costs ~10 ms in Wine)
    // Handle values are handed out lowest free first: the highest of many fresh handles
    // moves up by one slot for every handle leaked meanwhile.
    auto probe = [] {
        std::vector<HANDLE> hs;
        // All 256 stay open together. Closing each one before creating the next would hand out the
        // same free slot again and again.
        for (int i = 0; i < 256; i++)
            hs.push_back(CreateEventW(NULL, FALSE, FALSE, NULL));
        ULONG_PTR top = 0;
        for (HANDLE h : hs) {
            top = std::max(top, (ULONG_PTR)h);
            CloseHandle(h);
        }
        return top;
    };
    ULONG_PTR handleBefore = 0;
    LARGE_INTEGER f, a, b, c, d;
    QueryPerformanceFrequency(&f);
    double tPause = 0, tRun = 0, tStop = 0;
    DWORD t0 = GetTickCount();
    for (int i = 0; i < cycles; i++) {
        // The first cycles are a warm-up, so handles created once and kept are not taken for
        // leaks. With 200 cycles the baseline is taken at cycle 20, with 50 at cycle 10.
        if (i == std::min(20, cycles / 5))
            handleBefore = probe();
        QueryPerformanceCounter(&a);
        HRESULT hr = control->Pause();
        // S_FALSE is a success as well: the graph has accepted the pause but some filter has not
        // finished the transition.
        ASSERT_TRUE(hr == S_OK || hr == S_FALSE) << i << " " << std::hex << hr;
        QueryPerformanceCounter(&b);
        ASSERT_EQ(control->Run(), S_OK) << i;
        QueryPerformanceCounter(&c);
        ASSERT_EQ(control->Stop(), S_OK) << i;
        QueryPerformanceCounter(&d);
        tPause += double(b.QuadPart - a.QuadPart) / f.QuadPart;
        tRun += double(c.QuadPart - b.QuadPart) / f.QuadPart;
        tStop += double(d.QuadPart - c.QuadPart) / f.QuadPart;
    }
    ULONG_PTR handleAfter = probe();
    printf("%d cycles in %lu ms (pause %.0f, run %.0f, stop %.0f ms); probe handle %#llx -> %#llx\n", cycles,
           GetTickCount() - t0, tPause * 1000, tRun * 1000, tStop * 1000, (unsigned long long)handleBefore,
           (unsigned long long)handleAfter);
    // Handle values go up in steps of 4, so this allows four slots. One handle leaked per cycle
    // would move the probe by about 720 over the 180 cycles after the baseline.
    EXPECT_LE(handleAfter, handleBefore + 16);

    // Still streams afterwards.
    ASSERT_EQ(control->Run(), S_OK);
    SvSinkStats st = {};
    for (const DWORD t1 = GetTickCount(); st.cSamples == 0 && GetTickCount() - t1 < kHangGuardMs;) {
        Sleep(10);
        sinkCtl->GetStats(&st);
    }
    ASSERT_EQ(control->Stop(), S_OK);
    sinkCtl->GetStats(&st);
    EXPECT_GT(st.cSamples, 0);
}

class BlockedStop : public GraphTest, public ::testing::WithParamInterface<ModeCase> {};

// Stopping the graph while the sink holds a sample must not hang.
TEST_P(BlockedStop, StopReturnsWithinOneSecond)
{
    SvToneConfig cfg = {-1, kSample, 4, FALSE, GetParam().bQueued};
    BuildOwnChain(cfg, GetParam().bNoCopy);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(sinkCtl->SetBlocking(TRUE), S_OK);
    for (int round = 0; round < 3; round++) {
        ASSERT_EQ(control->Run(), S_OK);
        // Returns once a sample sits inside the sink's Receive, so the Stop below really meets a
        // blocked streaming thread.
        ASSERT_EQ(sinkCtl->WaitBlocked(kHangGuardMs), S_OK);
        Sleep(50);   // let the source fill every buffer and the queue
        DWORD t0 = GetTickCount();
        ASSERT_EQ(control->Stop(), S_OK);
        // Stop has to release the sink's wait and then end the source's worker. Three rounds also
        // show that the sink blocks again after each restart.
        EXPECT_LT(GetTickCount() - t0, 1000u) << "round " << round;
    }
    // Unblocked, it streams normally.
    sinkCtl->SetBlocking(FALSE);
    // Reset while the graph is stopped, so that no sample of the blocked rounds gets into the
    // figures checked below.
    sinkCtl->ResetStats();
    ASSERT_EQ(control->Run(), S_OK);
    SvSinkStats st = {};
    // Waits for two samples at least, since a gap can be found only between a pair.
    for (const DWORD t0 = GetTickCount(); st.cSamples <= 1 && GetTickCount() - t0 < kHangGuardMs;) {
        Sleep(10);
        sinkCtl->GetStats(&st);
    }
    ASSERT_EQ(control->Stop(), S_OK);
    sinkCtl->GetStats(&st);
    EXPECT_GT(st.cSamples, 1);
    EXPECT_EQ(st.cGaps, 0);
    // The source marks the first sample of a run and restarts its position at 0, hence one
    // discontinuity and a first time of 0.
    EXPECT_EQ(st.cDiscontinuities, 1);
    EXPECT_EQ(st.tFirst, 0);
}

// In the queued case the queue's thread is the one held in the sink; in the direct case it is the
// source's own worker.
INSTANTIATE_TEST_SUITE_P(Modes, BlockedStop, ::testing::Values(ModeCase{TRUE, FALSE}, ModeCase{FALSE, TRUE}));

// The sink's end of stream reaches the application once, as EC_COMPLETE, and only
// after Run when it arrived while paused.
TEST_F(GraphTest, EndOfStreamWhilePausedCompletesOnRun)
{
    SvToneConfig cfg = {SV_TONE_BYTES_PER_SEC / 2, kSample, 4, FALSE, TRUE};
    BuildOwnChain(cfg, FALSE);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    SvSinkStats st = {};
    // The sink takes samples while paused instead of holding the first, so all five samples and
    // the end of stream arrive before Run.
    for (const DWORD t0 = GetTickCount(); st.cEndOfStream == 0 && GetTickCount() - t0 < kHangGuardMs;) {
        Sleep(10);
        sinkCtl->GetStats(&st);
    }
    ASSERT_EQ(st.cEndOfStream, 1);
    LONG code = 0;
    EXPECT_EQ(events->WaitForCompletion(200, &code), VFW_E_WRONG_STATE);   // not running yet
    ASSERT_EQ(control->Run(), S_OK);
    // The rendered input pin kept the end of stream back while paused and reports it on Run. The
    // source does not start again, so one new segment is counted.
    ASSERT_EQ(events->WaitForCompletion(kHangGuardMs, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    sinkCtl->GetStats(&st);
    EXPECT_EQ(st.cbTotal, SV_TONE_BYTES_PER_SEC / 2);
    EXPECT_EQ(st.cNewSegments, 1);
}

}  // namespace
