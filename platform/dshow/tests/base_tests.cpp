// Allocator, media samples, output queue and media types of the base classes.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "testutil.h"

namespace {

// ---- allocator and samples -------------------------------------------------------------
struct AllocatorFixture : ::testing::Test {
    Ptr<IMemAllocator> alloc;
    void SetUp() override { ASSERT_EQ(CreateMemoryAllocator(&alloc), S_OK); }
    // The assertion in here ends only this helper, not the calling test, which goes on to its own
    // checks.
    void Set(LONG count, LONG size, LONG align = 1, LONG prefix = 0, ALLOCATOR_PROPERTIES* pActual = nullptr)
    {
        ALLOCATOR_PROPERTIES req = {count, size, align, prefix}, act = {};
        ASSERT_EQ(alloc->SetProperties(&req, &act), S_OK);
        if (pActual)
            *pActual = act;
    }
};

TEST_F(AllocatorFixture, PropertiesAreRoundedToTheAlignment)
{
    // The expected size is size plus prefix, rounded up to the alignment, less the prefix. For
    // {100, 64, 4}: 104 rounds up to 128, which leaves 124. For {1000, 16, 8}: 1008 is already a
    // multiple of 16, so 1000 stays.
    struct {
        LONG size, align, prefix, expected;
    } cases[] = {{1000, 16, 8, 1000}, {1001, 16, 0, 1008}, {1, 1, 0, 1}, {100, 64, 4, 124}};
    for (auto& c : cases) {
        ALLOCATOR_PROPERTIES act = {};
        Set(2, c.size, c.align, c.prefix, &act);
        EXPECT_EQ(act.cbBuffer, c.expected) << c.size << "/" << c.align << "/" << c.prefix;
        EXPECT_EQ(act.cBuffers, 2);
        ASSERT_EQ(alloc->Commit(), S_OK);
        IMediaSample* s = nullptr;
        ASSERT_EQ(alloc->GetBuffer(&s, NULL, NULL, 0), S_OK);
        BYTE* p = nullptr;
        s->GetPointer(&p);
        // The prefix lies just before the pointer that GetPointer returns, so it is the start of
        // the prefix that must be aligned. With alignment 64 and prefix 4, the data itself starts
        // 4 bytes past a boundary.
        EXPECT_EQ(((ULONG_PTR)p - c.prefix) % c.align, 0u);
        EXPECT_EQ(s->GetSize(), c.expected);
        s->Release();
        // Without this, SetProperties in the next round would be refused, because the allocator
        // would still be committed.
        ASSERT_EQ(alloc->Decommit(), S_OK);
    }
    // Three is not a power of two, so it has to be refused as an alignment.
    ALLOCATOR_PROPERTIES bad = {2, 100, 3, 0}, act = {};
    EXPECT_EQ(alloc->SetProperties(&bad, &act), VFW_E_BADALIGN);
}

TEST_F(AllocatorFixture, CommitRules)
{
    IMediaSample* s = nullptr;
    EXPECT_EQ(alloc->Commit(), VFW_E_SIZENOTSET);
    Set(2, 64);
    EXPECT_EQ(alloc->GetBuffer(&s, NULL, NULL, 0), VFW_E_NOT_COMMITTED);
    ASSERT_EQ(alloc->Commit(), S_OK);
    // The same request is made three times in this test: refused while committed, refused while
    // samples are out, then accepted. So the state of the allocator decides, not the values.
    ALLOCATOR_PROPERTIES req = {4, 64, 1, 0}, act = {};
    EXPECT_EQ(alloc->SetProperties(&req, &act), VFW_E_ALREADY_COMMITTED);

    IMediaSample *a = nullptr, *b = nullptr;
    ASSERT_EQ(alloc->GetBuffer(&a, NULL, NULL, 0), S_OK);
    ASSERT_EQ(alloc->GetBuffer(&b, NULL, NULL, 0), S_OK);
    // Both buffers are out. Without AM_GBF_NOWAIT this call would block the test for good, as
    // nobody else is there to release one.
    EXPECT_EQ(alloc->GetBuffer(&s, NULL, NULL, AM_GBF_NOWAIT), VFW_E_TIMEOUT);

    // Decommitted with samples out: they stay usable, new properties wait for them.
    ASSERT_EQ(alloc->Decommit(), S_OK);
    EXPECT_EQ(alloc->GetBuffer(&s, NULL, NULL, 0), VFW_E_NOT_COMMITTED);
    EXPECT_EQ(alloc->SetProperties(&req, &act), VFW_E_BUFFERS_OUTSTANDING);
    BYTE* p = nullptr;
    a->GetPointer(&p);
    // Writes the whole 64-byte buffer after the decommit, which only works if the memory outlives
    // it while samples are out.
    memset(p, 1, 64);
    a->Release();
    b->Release();
    // The last Release has brought back all the buffers, so the change to four can now go through.
    EXPECT_EQ(alloc->SetProperties(&req, &act), S_OK);
    EXPECT_EQ(act.cBuffers, 4);
}

TEST_F(AllocatorFixture, WaitersGetFreedBuffersOrTheDecommit)
{
    Set(1, 16);
    ASSERT_EQ(alloc->Commit(), S_OK);
    IMediaSample* held = nullptr;
    ASSERT_EQ(alloc->GetBuffer(&held, NULL, NULL, 0), S_OK);

    // One waiter gets the released buffer.
    std::atomic<HRESULT> hr1{E_PENDING};
    std::thread t1([&] {
        IMediaSample* s = nullptr;
        hr1 = alloc->GetBuffer(&s, NULL, NULL, 0);
        if (s)
            s->Release();
    });
    Sleep(50);
    // E_PENDING is the initial value, so finding it here means that GetBuffer has not returned.
    // The sleep gives the thread time to reach the call.
    EXPECT_EQ(hr1.load(), E_PENDING);
    held->Release();
    t1.join();
    EXPECT_EQ(hr1.load(), S_OK);

    // Waiters are released by a decommit.
    ASSERT_EQ(alloc->GetBuffer(&held, NULL, NULL, 0), S_OK);
    // Three threads wait for a single buffer, so the decommit has to wake them all. If it woke
    // only one, the joins below would never finish.
    std::vector<std::thread> waiters;
    std::atomic<int> notCommitted{0};
    for (int i = 0; i < 3; i++)
        waiters.emplace_back([&] {
            IMediaSample* s = nullptr;
            if (alloc->GetBuffer(&s, NULL, NULL, 0) == VFW_E_NOT_COMMITTED)
                notCommitted++;
            if (s)
                s->Release();
        });
    Sleep(50);
    ASSERT_EQ(alloc->Decommit(), S_OK);
    for (auto& t : waiters)
        t.join();
    // The buffer is still held at this point, so the waiters can only have been let go by the
    // decommit.
    EXPECT_EQ(notCommitted, 3);
    held->Release();
}

TEST_F(AllocatorFixture, SampleFieldsAndReset)
{
    Set(1, 32);
    ASSERT_EQ(alloc->Commit(), S_OK);
    IMediaSample* s = nullptr;
    ASSERT_EQ(alloc->GetBuffer(&s, NULL, NULL, 0), S_OK);

    REFERENCE_TIME t0 = 0, t1 = 0, a = 100, b = 200;
    EXPECT_EQ(s->GetTime(&t0, &t1), VFW_E_SAMPLE_TIME_NOT_SET);
    // With no stop time, GetTime reports the start plus one, here 101 for a start of 100, and says
    // so with VFW_S_NO_STOP_TIME.
    s->SetTime(&a, NULL);
    EXPECT_EQ(s->GetTime(&t0, &t1), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(t0, 100);
    EXPECT_EQ(t1, 101);
    s->SetTime(&a, &b);
    EXPECT_EQ(s->GetTime(&t0, &t1), S_OK);
    EXPECT_EQ(t1, 200);
    // The limit is the buffer size of 32 bytes: 33 is refused and 32 just fits.
    EXPECT_EQ(s->SetActualDataLength(33), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(s->SetActualDataLength(32), S_OK);
    EXPECT_EQ(s->GetMediaTime(&t0, &t1), VFW_E_MEDIA_TIME_NOT_SET);
    s->SetDiscontinuity(TRUE);
    s->SetSyncPoint(TRUE);
    CMediaType mt(&MEDIATYPE_Audio);
    ASSERT_EQ(s->SetMediaType(&mt), S_OK);

    Ptr<IMediaSample2> s2;
    ASSERT_EQ(s->QueryInterface(IID_IMediaSample2, s2.PPV()), S_OK);
    AM_SAMPLE2_PROPERTIES props = {};
    ASSERT_EQ(s2->GetProperties(sizeof props, reinterpret_cast<BYTE*>(&props)), S_OK);
    // One flag for each setting made above: the two times, the discontinuity, the sync point
    // (AM_SAMPLE_SPLICEPOINT) and the media type. The whole word is compared, so a stray extra
    // flag fails the test too.
    const DWORD expected = AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID | AM_SAMPLE_DATADISCONTINUITY |
                           AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TYPECHANGED;
    EXPECT_EQ(props.dwSampleFlags, expected);
    EXPECT_EQ(props.tStop, 200);
    EXPECT_EQ(props.lActual, 32);
    ASSERT_NE(props.pMediaType, nullptr);
    EXPECT_TRUE(IsEqualGUID(props.pMediaType->majortype, MEDIATYPE_Audio));
    // This reference has to go first. With only one buffer, a sample kept alive here would not
    // return to the allocator, and the GetBuffer below would wait forever.
    s2.Reset();

    // Back to the allocator and out again: nothing of the last use is left.
    s->Release();
    ASSERT_EQ(alloc->GetBuffer(&s, NULL, NULL, 0), S_OK);
    EXPECT_EQ(s->GetTime(&t0, &t1), VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_EQ(s->IsDiscontinuity(), S_FALSE);
    EXPECT_EQ(s->IsSyncPoint(), S_FALSE);
    AM_MEDIA_TYPE* pmt = nullptr;
    // S_FALSE means no type change, so the type attached in the first use went away with the
    // release.
    EXPECT_EQ(s->GetMediaType(&pmt), S_FALSE);
    s->Release();
}

// ---- output queue ----------------------------------------------------------------------
// A downstream pin that writes down what reaches it; it can refuse or hold samples.
class RecordingPin : public IPin, public IMemInputPin {
public:
    // Guards log, which is written by whichever thread calls the pin: the queue's own thread or
    // the test's.
    CCritSec lock;
    std::vector<std::string> log;
    LONGLONG next = 0;                      // samples are named by their start time
    // Manual reset and signalled at first, so Receive runs straight through. A test that wants a
    // sample held resets it before sending.
    HANDLE hRelease = CreateEventW(NULL, TRUE, TRUE, NULL);
    // Set by each Receive and never reset, so it is only good for waiting for the first sample of
    // a test.
    HANDLE hHeld = CreateEventW(NULL, TRUE, FALSE, NULL);
    HRESULT receiveResult = S_OK;
    BOOL canBlock = TRUE;

    ~RecordingPin()
    {
        CloseHandle(hRelease);
        CloseHandle(hHeld);
    }
    void Add(const std::string& s)
    {
        CAutoLock l(&lock);
        log.push_back(s);
    }
    // Every entry is followed by a space, which is why the expected strings end in one.
    std::string Log()
    {
        CAutoLock l(&lock);
        std::string s;
        for (auto& e : log)
            s += e + " ";
        return s;
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IMemInputPin)) {
            *ppv = static_cast<IMemInputPin*>(this);
            return S_OK;
        }
        if (IsEqualIID(riid, IID_IPin) || IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<IPin*>(this);
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    // The pin is a member of the fixture and lives as long as the test, so references are not
    // counted. The fixed results only look like those of a living object, and QueryInterface has
    // no need to call AddRef.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    // IMemInputPin
    STDMETHODIMP GetAllocator(IMemAllocator**) override { return E_NOTIMPL; }
    STDMETHODIMP NotifyAllocator(IMemAllocator*, BOOL) override { return S_OK; }
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    // Goes through ReceiveMultiple, so a single sample is logged in the same form, as "R:0".
    STDMETHODIMP Receive(IMediaSample* p) override
    {
        long n;
        return ReceiveMultiple(&p, 1, &n);
    }
    // Writes one entry for the whole call, so the log shows the batches: samples 0 and 1 together
    // give "R:0,1", while two separate calls give "R:0 R:1".
    STDMETHODIMP ReceiveMultiple(IMediaSample** pp, long n, long* done) override
    {
        std::string s = "R";
        for (long i = 0; i < n; i++) {
            REFERENCE_TIME t0 = -1, t1;
            pp[i]->GetTime(&t0, &t1);
            s += (i ? "," : ":") + std::to_string(t0);
        }
        // The entry is written and hHeld set before the wait, so a test woken by hHeld finds the
        // sample in the log while the call is still inside the pin.
        Add(s);
        SetEvent(hHeld);
        WaitForSingleObject(hRelease, INFINITE);
        *done = n;
        // Read after the wait, so a result changed while the sample is held still takes effect.
        return receiveResult;
    }
    // S_OK says that Receive may block and S_FALSE that it does not. The queue's auto mode depends
    // on this answer.
    STDMETHODIMP ReceiveCanBlock() override { return canBlock ? S_OK : S_FALSE; }

    // IPin
    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect() override { return E_NOTIMPL; }
    STDMETHODIMP ConnectedTo(IPin**) override { return E_NOTIMPL; }
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pd) override { *pd = PINDIR_INPUT; return S_OK; }
    STDMETHODIMP QueryId(LPWSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP EndOfStream() override { Add("E"); return S_OK; }
    STDMETHODIMP BeginFlush() override
    {
        Add("BF");
        SetEvent(hRelease);   // a held sample goes back
        return S_OK;
    }
    STDMETHODIMP EndFlush() override { Add("EF"); return S_OK; }
    STDMETHODIMP NewSegment(REFERENCE_TIME t0, REFERENCE_TIME, double) override
    {
        // Only the start time is logged: NewSegment(5, 10, 1.0) becomes "S5".
        Add("S" + std::to_string(t0));
        return S_OK;
    }
};

struct QueueFixture : ::testing::Test {
    Ptr<IMemAllocator> alloc;
    RecordingPin pin;
    void SetUp() override
    {
        ASSERT_EQ(CreateMemoryAllocator(&alloc), S_OK);
        ALLOCATOR_PROPERTIES req = {8, 16, 1, 0}, act = {};
        ASSERT_EQ(alloc->SetProperties(&req, &act), S_OK);
        ASSERT_EQ(alloc->Commit(), S_OK);
    }
    // The sample is named by the next number, set as its start time. Its reference passes to the
    // queue, so the tests never release it. AM_GBF_NOWAIT turns a buffer shortage into a failed
    // check instead of a hang.
    IMediaSample* Sample()
    {
        IMediaSample* s = nullptr;
        EXPECT_EQ(alloc->GetBuffer(&s, NULL, NULL, AM_GBF_NOWAIT), S_OK);
        REFERENCE_TIME t = pin.next++;
        s->SetTime(&t, NULL);
        return s;
    }
    // Gives up quietly after kHangGuardMs. The check that follows a call then shows what is
    // missing.
    static void WaitIdle(COutputQueue& q)
    {
        for (const DWORD t0 = GetTickCount(); !q.IsIdle() && GetTickCount() - t0 < kHangGuardMs;)
            Sleep(2);
    }
    // All buffers back in the allocator?
    bool AllFree()
    {
        std::vector<IMediaSample*> v;
        IMediaSample* s = nullptr;
        while (alloc->GetBuffer(&s, NULL, NULL, AM_GBF_NOWAIT) == S_OK)
            v.push_back(s);
        bool all = v.size() == 8;
        for (auto p : v)
            p->Release();
        return all;
    }
};

// Samples in exact batches of two; markers keep their place between them.
TEST_F(QueueFixture, OrderAndBatchesInBothModes)
{
    for (BOOL queued : {TRUE, FALSE}) {
        pin.log.clear();
        pin.next = 0;
        HRESULT hr = S_OK;
        {
            // The arguments after hr are: no auto mode, queued or direct, batches of two, exact
            // batches, and a list size of 10.
            COutputQueue q(&pin, &hr, FALSE, queued, 2, TRUE, 10);
            ASSERT_EQ(hr, S_OK);
            EXPECT_EQ(q.Receive(Sample()), S_OK);
            EXPECT_EQ(q.Receive(Sample()), S_OK);
            EXPECT_EQ(q.Receive(Sample()), S_OK);
            q.NewSegment(5, 10, 1.0);
            EXPECT_EQ(q.Receive(Sample()), S_OK);
            EXPECT_EQ(q.Receive(Sample()), S_OK);
            EXPECT_EQ(q.Receive(Sample()), S_OK);
            q.SendAnyway();
            q.EOS();
            WaitIdle(q);
            // Samples 0 and 1 fill a batch. Sample 2 waits for a partner until NewSegment pushes
            // it out alone, ahead of S5. Then 3 and 4 fill a batch, and SendAnyway sends 5 by
            // itself before the end of stream.
            EXPECT_EQ(pin.Log(), "R:0,1 R:2 S5 R:3,4 R:5 E ") << (queued ? "queued" : "direct");
        }
        // Checked after the queue is destroyed, so a sample still held by it would have been
        // released by then or count as lost.
        EXPECT_TRUE(AllFree());
    }
}

// Auto mode queues only for a pin that may block.
TEST_F(QueueFixture, AutoModeDeliversDirectlyToNonBlockingPin)
{
    // Set before the queue is built, so that auto mode finds a pin that does not block, even
    // though the next argument asks for queueing.
    pin.canBlock = FALSE;
    HRESULT hr = S_OK;
    COutputQueue q(&pin, &hr, TRUE, TRUE, 1, FALSE, 10);
    ASSERT_EQ(hr, S_OK);
    ResetEvent(pin.hRelease);
    // Receive stays in the pin until hRelease is set, so it needs a thread of its own. On the
    // test's thread nothing would be left to set the event.
    std::thread t([&] { q.Receive(Sample()); });
    // Direct: the caller itself is inside the downstream Receive.
    ASSERT_EQ(WaitForSingleObject(pin.hHeld, kHangGuardMs), WAIT_OBJECT_0);
    SetEvent(pin.hRelease);
    t.join();
    EXPECT_EQ(pin.Log(), "R:0 ");
}

TEST_F(QueueFixture, FlushDropsQueuedSamplesAndReleasesDownstream)
{
    HRESULT hr = S_OK;
    {
        COutputQueue q(&pin, &hr, FALSE, TRUE, 1, FALSE, 10);
        ASSERT_EQ(hr, S_OK);
        // From here on the pin keeps the first sample, so the ones that follow pile up in the
        // queue.
        ResetEvent(pin.hRelease);
        EXPECT_EQ(q.Receive(Sample()), S_OK);
        ASSERT_EQ(WaitForSingleObject(pin.hHeld, kHangGuardMs), WAIT_OBJECT_0);   // held downstream
        EXPECT_EQ(q.Receive(Sample()), S_OK);
        EXPECT_EQ(q.Receive(Sample()), S_OK);
        q.EOS();

        q.BeginFlush();
        // The refused sample still used up number 3 and its reference is still taken over, as the
        // buffer count below confirms.
        EXPECT_EQ(q.Receive(Sample()), S_FALSE);   // refused while flushing
        q.EndFlush();
        // Samples 1 and 2 and the end of stream were dropped. Sample 0 had reached the pin before
        // the flush.
        EXPECT_EQ(pin.Log(), "R:0 BF EF ");
        // The queue still exists here, so the flush itself must have released the samples, not the
        // destructor.
        EXPECT_TRUE(AllFree());

        EXPECT_EQ(q.Receive(Sample()), S_OK);
        WaitIdle(q);
        // The next number is 4, since 3 went to the refused sample. BeginFlush left hRelease set,
        // so this one is not held.
        EXPECT_EQ(pin.Log(), "R:0 BF EF R:4 ");
    }
    EXPECT_TRUE(AllFree());
}

// After downstream refused, samples are dropped and the refusal is reported until a flush.
TEST_F(QueueFixture, DownstreamFailureStopsDeliveryUntilFlush)
{
    for (BOOL queued : {TRUE, FALSE}) {
        pin.log.clear();
        pin.next = 0;
        pin.receiveResult = VFW_E_WRONG_STATE;
        HRESULT hr = S_OK;
        COutputQueue q(&pin, &hr, FALSE, queued, 1, FALSE, 10);
        ASSERT_EQ(hr, S_OK);
        // The result is not checked because the modes differ: a queued call can return before the
        // pin has refused, a direct call cannot.
        q.Receive(Sample());
        WaitIdle(q);
        // Sample 1 is taken and dropped without reaching the pin. The caller gets the pin's
        // earlier error.
        EXPECT_EQ(q.Receive(Sample()), VFW_E_WRONG_STATE);
        WaitIdle(q);
        EXPECT_EQ(pin.Log(), "R:0 ");
        EXPECT_TRUE(AllFree());

        // The pin accepts again from here, but the queue only forgets the refusal through the
        // flush. Sample 2 is then the next in the log.
        pin.receiveResult = S_OK;
        q.BeginFlush();
        q.EndFlush();
        EXPECT_EQ(q.Receive(Sample()), S_OK);
        WaitIdle(q);
        EXPECT_EQ(pin.Log(), "R:0 BF EF R:2 ");
    }
}

// ---- media types -----------------------------------------------------------------------
TEST(MediaType, CopyCompareAndPartialMatch)
{
    // The fields agree with each other: 2 channels of 16 bits make blocks of 4 bytes, and 48000
    // blocks a second make 192000 bytes. The 4 comes back as the sample size below.
    WAVEFORMATEX wfx = {WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
    CMediaType a;
    ASSERT_EQ(CreateAudioMediaType(&wfx, &a, TRUE), S_OK);
    EXPECT_TRUE(IsEqualGUID(*a.Subtype(), MEDIASUBTYPE_PCM));
    EXPECT_EQ(a.FormatLength(), sizeof(WAVEFORMATEX));
    EXPECT_EQ(a.GetSampleSize(), 4u);

    CMediaType b(a);
    EXPECT_TRUE(a == b);
    EXPECT_NE(a.Format(), b.Format());   // a copy of its own
    // The types now differ only inside the format block, so the comparison has to look at its
    // bytes.
    reinterpret_cast<WAVEFORMATEX*>(b.Format())->nSamplesPerSec = 44100;
    EXPECT_TRUE(a != b);

    AM_MEDIA_TYPE* p = CreateMediaType(&a);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(a == *static_cast<CMediaType*>(p));
    // Frees the format block as well as the structure, since CreateMediaType allocated both.
    DeleteMediaType(p);

    // Only the major type is set, and what is left open matches anything. Once a subtype is named
    // it has to agree, and MPEG-1 audio does not match PCM.
    CMediaType partial(&MEDIATYPE_Audio);
    EXPECT_TRUE(partial.IsPartiallySpecified());
    EXPECT_TRUE(a.MatchesPartial(&partial));
    partial.SetSubtype(&MEDIASUBTYPE_MPEG1Audio);
    EXPECT_FALSE(a.MatchesPartial(&partial));
    EXPECT_FALSE(a.IsPartiallySpecified());

    // Non-PCM tags land in the subtype.
    WAVEFORMATEX mp3 = {WAVE_FORMAT_MPEGLAYER3, 2, 44100, 16000, 1, 0, 0};
    CMediaType c;
    ASSERT_EQ(CreateAudioMediaType(&mp3, &c, FALSE), S_OK);
    // The format tag becomes the first field of the subtype GUID.
    EXPECT_EQ(c.Subtype()->Data1, (DWORD)WAVE_FORMAT_MPEGLAYER3);
    // FALSE asks for a type without a format block, unlike the TRUE used for PCM above.
    EXPECT_EQ(c.FormatLength(), 0u);
}

}  // namespace
