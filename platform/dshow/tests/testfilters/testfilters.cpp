// The filters of the test module.
#include <initguid.h>
#include <streams.h>
#include <cmath>

#include "testfilters.h"

namespace {

// Generates a stereo 16-bit sine tone, passes it through a transform and counts it in a sink that
// can hold a sample on demand. The source's worker thread stamps each sample from its byte
// position and delivers it directly or through a queue; the transform copies it or hands it on,
// and the sink records times, gaps and events. The source's configuration is read when its pin
// connects and again when streaming begins, so it belongs before both. Stopping relies on order:
// the sink lets go of its sample, the source's allocator is decommitted, and then the worker is
// joined. Class factory templates at the end expose the filters to COM.
void ToneMediaType(CMediaType* pmt)
{
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = 2;
    wfx.nSamplesPerSec = SV_TONE_RATE;
    wfx.wBitsPerSample = 16;
    wfx.nBlockAlign = SV_TONE_BLOCK;
    wfx.nAvgBytesPerSec = SV_TONE_BYTES_PER_SEC;
    wfx.cbSize = 0;
    // TRUE also copies the WAVEFORMATEX into the media type's format block, so the local structure
    // may go out of scope.
    CreateAudioMediaType(&wfx, pmt, TRUE);
}

// Rate, channels and sample width are not looked at. The length check guarantees that at least the
// basic WAVEFORMAT fields are there to read.
bool IsPcmAudio(const CMediaType* pmt)
{
    return pmt != NULL && IsEqualGUID(*pmt->Type(), MEDIATYPE_Audio) && IsEqualGUID(*pmt->Subtype(), MEDIASUBTYPE_PCM) &&
           IsEqualGUID(*pmt->FormatType(), FORMAT_WaveFormatEx) && pmt->FormatLength() >= sizeof(WAVEFORMAT);
}

// Converts a byte position to 100 ns units, counting whole frames. Multiplying before dividing
// keeps the fraction: SV_TONE_RATE / 10 frames give 1000000. Because both ends of a sample are
// computed from absolute positions, one sample's end equals the next one's start and rounding
// cannot open a gap.
REFERENCE_TIME BytesToTime(LONGLONG cb)
{
    return (cb / SV_TONE_BLOCK) * UNITS / SV_TONE_RATE;
}

// =====================================================================================
// Tone source
// =====================================================================================
class CToneSource;

// An output pin that is its own worker thread. Active creates the thread, Inactive ends it, and in
// between Stream produces the samples.
class CToneOutputPin : public CBaseOutputPin, public CAMThread {
public:
    // CMD_RUN starts one stream. Either command, when pending, makes Stream return so that
    // ThreadProc can fetch it.
    enum Command { CMD_RUN = 1, CMD_EXIT = 2 };

    CToneOutputPin(CToneSource* pFilter, CCritSec* pLock, HRESULT* phr);
    ~CToneOutputPin() override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Filled in when the allocator is negotiated, and handed out by the filter's
    // GetAllocatorProperties while the pin is connected.
    ALLOCATOR_PROPERTIES m_Actual = {};
    // Bytes whose Send returned S_OK in the current run. The worker writes it while
    // GetDeliveredBytes may read it from another thread.
    volatile LONGLONG m_cbDelivered = 0;

private:
    DWORD ThreadProc() override;
    void Stream();
    HRESULT Send(IMediaSample* pSample);
    HRESULT SendEndOfStream();

    CToneSource* m_pSource;
    // NULL means direct delivery. It is set before the worker starts and deleted after the worker
    // has ended, so the worker needs no lock to use it.
    COutputQueue* m_pQueue = NULL;
    // Byte position of the next sample: the source of its time stamps and the value compared with
    // the limit.
    LONGLONG m_cbPos = 0;
    // Angle of the sine in radians, carried from sample to sample so that the wave runs on without
    // a click at the borders.
    double m_phase = 0;
};

class CToneSource : public CBaseFilter, public ISvToneSource {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    CToneSource(LPUNKNOWN pUnk, HRESULT* phr)
        : CBaseFilter(NAME("Tone source"), pUnk, &m_csFilter, CLSID_SvToneSource), m_Pin(this, &m_csFilter, phr)
    {
        // Defaults until SetConfig is called: endless tone in samples of 100 ms, sent through the
        // queue.
        m_Config.cbLimit = -1;
        m_Config.cbSample = SV_TONE_BYTES_PER_SEC / 10;
        m_Config.cBuffers = 4;
        m_Config.bFill = TRUE;
        m_Config.bQueued = TRUE;
    }
    ~CToneSource() override { m_Pin.DisconnectInternal(); }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_ISvToneSource))
            return GetInterface(static_cast<ISvToneSource*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_Pin : NULL; }

    STDMETHODIMP SetConfig(const SvToneConfig* p) override
    {
        CheckPointer(p, E_POINTER);
        CAutoLock lck(&m_csFilter);
        // The worker copies the configuration without taking this lock. Refusing changes unless
        // stopped keeps the fields steady while it does.
        if (!IsStopped())
            return VFW_E_NOT_STOPPED;
        // Whole blocks only, since both the fill loop and the time stamps count in frames. A size
        // of 0 would never move the position forward.
        if (p->cbSample <= 0 || p->cbSample % SV_TONE_BLOCK != 0 || p->cBuffers <= 0)
            return E_INVALIDARG;
        m_Config = *p;
        return S_OK;
    }
    STDMETHODIMP GetAllocatorProperties(ALLOCATOR_PROPERTIES* p) override
    {
        CheckPointer(p, E_POINTER);
        CAutoLock lck(&m_csFilter);
        if (!m_Pin.IsConnected())
            return VFW_E_NOT_CONNECTED;
        *p = m_Pin.m_Actual;
        return S_OK;
    }
    STDMETHODIMP GetDeliveredBytes(LONGLONG* pcb) override
    {
        CheckPointer(pcb, E_POINTER);
        *pcb = m_Pin.m_cbDelivered;
        return S_OK;
    }

    SvToneConfig m_Config;
    // Declared before the pin, so it is destroyed after it: the pin uses this lock and reads
    // m_Config through its back pointer.
    CCritSec m_csFilter;
    CToneOutputPin m_Pin;
};

CUnknown* WINAPI CToneSource::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    // The nothrow form turns a lack of memory into E_OUTOFMEMORY, where an exception would have to
    // cross the COM boundary.
    CToneSource* p = new (std::nothrow) CToneSource(pUnk, phr);
    if (p == NULL)
        *phr = E_OUTOFMEMORY;
    return p;
}

CToneOutputPin::CToneOutputPin(CToneSource* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseOutputPin(NAME("Tone output"), pFilter, pLock, phr, L"Out"), CAMThread(phr), m_pSource(pFilter) {}

// Ends a worker that Inactive has not already ended. The queue goes last, because the worker may
// be using it until Close has returned.
CToneOutputPin::~CToneOutputPin()
{
    if (ThreadExists()) {
        CallWorker(CMD_EXIT);
        Close();
    }
    delete m_pQueue;
}

// Accepts just the tone's own format, down to the bytes of the format block. S_FALSE counts as a
// refusal for the base class, which looks for S_OK.
HRESULT CToneOutputPin::CheckMediaType(const CMediaType* pmt)
{
    CMediaType mt;
    ToneMediaType(&mt);
    return (pmt != NULL && *pmt == mt) ? S_OK : S_FALSE;
}

HRESULT CToneOutputPin::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    ToneMediaType(pmt);
    return S_OK;
}

// Requests the larger of the peer's wish and the configuration: a peer asking for 1 buffer with 4
// configured leads to a request for 4. An alignment left at 0 becomes 1, which means no
// constraint.
HRESULT CToneOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest)
{
    ALLOCATOR_PROPERTIES req = *pRequest;
    req.cBuffers = std::max<long>(req.cBuffers, m_pSource->m_Config.cBuffers);
    req.cbBuffer = std::max<long>(req.cbBuffer, m_pSource->m_Config.cbSample);
    if (req.cbAlign <= 0)
        req.cbAlign = 1;
    HRESULT hr = pAlloc->SetProperties(&req, &m_Actual);
    if (FAILED(hr))
        return hr;
    // The allocator may grant less than requested. Stream writes up to cbSample bytes without
    // looking at the buffer size, so a smaller buffer has to fail the connection here.
    if (m_Actual.cbBuffer < m_pSource->m_Config.cbSample || m_Actual.cBuffers < 1)
        return E_FAIL;
    return S_OK;
}

// Runs when the filter leaves the stopped state. The base class commits the allocator first;
// positions and queue must then be ready before the worker starts, because it uses them at once.
HRESULT CToneOutputPin::Active()
{
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    m_cbPos = 0;
    m_cbDelivered = 0;
    if (m_pSource->m_Config.bQueued) {
        hr = S_OK;
        // FALSE, TRUE give the queue a thread of its own instead of letting it decide by itself,
        // and a batch size of 1 sends a sample on without waiting for more.
        m_pQueue = new (std::nothrow) COutputQueue(GetConnected(), &hr, FALSE, TRUE, 1, FALSE, 10);
        if (m_pQueue == NULL)
            hr = E_OUTOFMEMORY;
        // The constructor reports trouble through hr, so an object may exist even on failure.
        // Clearing the pointer keeps Send and Inactive from touching a deleted queue.
        if (FAILED(hr)) {
            delete m_pQueue;
            m_pQueue = NULL;
            return hr;
        }
    }
    if (!Create())
        return E_FAIL;
    // Returns as soon as the worker has acknowledged the command, not when the stream is over.
    CallWorker(CMD_RUN);
    return S_OK;
}

HRESULT CToneOutputPin::Inactive()
{
    // Decommit first: a worker waiting for a buffer gets VFW_E_NOT_COMMITTED at once.
    HRESULT hr = CBaseOutputPin::Inactive();
    if (ThreadExists()) {
        // The worker answers after it has left Stream, so a delivery in progress must come back
        // first. That is why the sink has to give up a held sample when the graph stops.
        CallWorker(CMD_EXIT);
        Close();
    }
    delete m_pQueue;
    m_pQueue = NULL;
    return hr;
}

DWORD CToneOutputPin::ThreadProc()
{
    for (;;) {
        DWORD cmd = GetRequest();
        // Replies before acting. CallWorker blocks until the reply, so replying after Stream would
        // hold up the pause for the whole length of the tone.
        Reply(S_OK);
        if (cmd == CMD_EXIT)
            return 0;
        if (cmd == CMD_RUN)
            Stream();
    }
}

// Uses up the caller's reference on both paths. With a queue, S_OK means that the sample was
// accepted, and a refusal further down shows up in the result for a later sample.
HRESULT CToneOutputPin::Send(IMediaSample* pSample)
{
    if (m_pQueue)
        return m_pQueue->Receive(pSample);   // the queue takes the reference
    HRESULT hr = Deliver(pSample);
    pSample->Release();
    return hr;
}

// Takes the same path as the samples. In the queue the end of stream waits behind those not yet
// delivered and cannot overtake them.
HRESULT CToneOutputPin::SendEndOfStream()
{
    if (m_pQueue) {
        m_pQueue->EOS();
        return S_OK;
    }
    return DeliverEndOfStream();
}

void CToneOutputPin::Stream()
{
    const SvToneConfig cfg = m_pSource->m_Config;
    // The segment has to arrive before its first sample, so it also goes through the queue when
    // there is one.
    if (m_pQueue)
        m_pQueue->NewSegment(0, MAXLONGLONG, 1.0);
    else
        DeliverNewSegment(0, MAXLONGLONG, 1.0);

    bool bFirst = true;
    // CheckRequest only looks at the pending command and leaves it for GetRequest in ThreadProc.
    while (!CheckRequest(NULL)) {
        // A negative limit means no end. With a limit of 0 the end of stream is sent without any
        // sample before it.
        if (cfg.cbLimit >= 0 && m_cbPos >= cfg.cbLimit) {
            SendEndOfStream();
            return;
        }
        IMediaSample* pSample = NULL;
        // Blocks while all buffers are in use downstream, which is what holds an endless source
        // back.
        HRESULT hr = GetDeliveryBuffer(&pSample, NULL, NULL, 0);
        if (FAILED(hr))
            return;   // decommitted: we are stopping
        LONG cb = cfg.cbSample;
        // Shortens the last sample to what is left: a limit of 1000 bytes with samples of 400
        // gives 400, 400 and 200.
        if (cfg.cbLimit >= 0 && cfg.cbLimit - m_cbPos < cb)
            cb = (LONG)(cfg.cbLimit - m_cbPos);
        if (cfg.bFill) {
            BYTE* p = NULL;
            pSample->GetPointer(&p);
            short* ps = reinterpret_cast<short*>(p);
            // The angle one frame advances a 440 Hz sine. Both channels get the same value, with a
            // peak of 8000 out of 32767.
            const double step = 2 * 3.14159265358979 * 440.0 / SV_TONE_RATE;
            for (LONG i = 0; i < cb / SV_TONE_BLOCK; i++) {
                short v = (short)(8000 * std::sin(m_phase));
                ps[2 * i] = ps[2 * i + 1] = v;
                m_phase += step;
            }
            // Removes full turns, which leaves the sine unchanged but keeps the angle small, so
            // precision does not fade in a long run.
            m_phase = std::fmod(m_phase, 2 * 3.14159265358979);
        }
        pSample->SetActualDataLength(cb);
        REFERENCE_TIME tStart = BytesToTime(m_cbPos), tStop = BytesToTime(m_cbPos + cb);
        pSample->SetTime(&tStart, &tStop);
        pSample->SetSyncPoint(TRUE);
        // Set for the first sample of a run alone; what follows is contiguous.
        pSample->SetDiscontinuity(bFirst);
        bFirst = false;
        m_cbPos += cb;
        hr = Send(pSample);
        // Any result but S_OK ends the run, S_FALSE included, as a pin gives it while flushing. No
        // end of stream is sent in this case.
        if (hr != S_OK)
            return;   // downstream refused: wait for the next run
        m_cbDelivered = m_cbDelivered + cb;
    }
}

// =====================================================================================
// Pass-through transform
// =====================================================================================
class CPassTransform : public CTransformFilter, public ISvPassTransform {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
    {
        CPassTransform* p = new (std::nothrow) CPassTransform(pUnk);
        if (p == NULL)
            *phr = E_OUTOFMEMORY;
        return p;
    }
    explicit CPassTransform(LPUNKNOWN pUnk) : CTransformFilter(NAME("Pass-through"), pUnk, CLSID_SvPassTransform) {}

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_ISvPassTransform))
            return GetInterface(static_cast<ISvPassTransform*>(this), ppv);
        return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    // Works while streaming too: Receive reads the flag anew for each sample, on the streaming
    // thread and without this lock.
    STDMETHODIMP SetNoCopy(BOOL b) override
    {
        CAutoLock lck(&m_csFilter);
        m_bNoCopy = b;
        return S_OK;
    }

    HRESULT CheckInputType(const CMediaType* mtIn) override
    {
        return IsPcmAudio(mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override
    {
        return *mtIn == *mtOut ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Offers the type the input was connected with, and nothing else. Together with CheckTransform
    // this makes both sides carry the same format.
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        if (!m_pInput->IsConnected())
            return VFW_E_NOT_CONNECTED;
        if (iPosition < 0)
            return E_INVALIDARG;
        if (iPosition > 0)
            return VFW_S_NO_MORE_ITEMS;
        return pmt->Set(m_pInput->CurrentMediaType());
    }
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override
    {
        // As many and as large buffers as upstream uses.
        ALLOCATOR_PROPERTIES in = {}, req = *pRequest, actual = {};
        IMemAllocator* pInAlloc = NULL;
        // GetAllocator adds a reference, hence the Release. If it fails, the zeros in "in" drop
        // out of the maxima below.
        if (SUCCEEDED(m_pInput->GetAllocator(&pInAlloc))) {
            pInAlloc->GetProperties(&in);
            pInAlloc->Release();
        }
        // With 4 buffers upstream and 1 requested downstream the result is 4. The floor of 2 lets
        // one buffer be filled while another is still held downstream.
        req.cBuffers = std::max<long>(std::max<long>(req.cBuffers, in.cBuffers), 2);
        req.cbBuffer = std::max<long>(std::max<long>(req.cbBuffer, in.cbBuffer), SV_TONE_BYTES_PER_SEC / 10);
        if (req.cbAlign <= 0)
            req.cbAlign = 1;
        HRESULT hr = pAlloc->SetProperties(&req, &actual);
        if (FAILED(hr))
            return hr;
        // Fails the connection when the buffers came out smaller than requested, rather than
        // letting Transform fail later on a full sample.
        return actual.cbBuffer >= req.cbBuffer ? S_OK : E_FAIL;
    }
    // Moves just the payload. The base class has already copied times and flags such as the
    // discontinuity to the output sample.
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override
    {
        BYTE *pSrc = NULL, *pDst = NULL;
        pIn->GetPointer(&pSrc);
        pOut->GetPointer(&pDst);
        LONG cb = pIn->GetActualDataLength();
        if (cb > pOut->GetSize())
            return E_FAIL;
        CopyMemory(pDst, pSrc, cb);
        return pOut->SetActualDataLength(cb);
    }
    HRESULT Receive(IMediaSample* pSample) override
    {
        // Passes on the upstream buffer itself, so it returns to the source's allocator only after
        // the sink is done with it. The output allocator is not used on this path.
        if (m_bNoCopy)
            return m_pOutput->Deliver(pSample);
        return CTransformFilter::Receive(pSample);
    }

private:
    volatile BOOL m_bNoCopy = FALSE;
};

// =====================================================================================
// Sink
// =====================================================================================
class CTestSink;

class CSinkInputPin : public CRenderedInputPin {
public:
    CSinkInputPin(CTestSink* pFilter, CCritSec* pLock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override { return IsPcmAudio(pmt) ? S_OK : S_FALSE; }
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    HRESULT Active() override;

private:
    CTestSink* m_pSink;
};

class CTestSink : public CBaseFilter, public ISvTestSink, public IAMFilterMiscFlags {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
    {
        CTestSink* p = new (std::nothrow) CTestSink(pUnk, phr);
        if (p == NULL)
            *phr = E_OUTOFMEMORY;
        return p;
    }
    // Both events are manual-reset: once set they stay set until the next Active. A Stop that
    // comes just before Receive starts to wait is therefore not lost.
    CTestSink(LPUNKNOWN pUnk, HRESULT* phr)
        : CBaseFilter(NAME("Test sink"), pUnk, &m_csFilter, CLSID_SvTestSink),
          m_evUnblock(TRUE),
          m_evBlocked(TRUE),
          m_Pin(this, &m_csFilter, phr)
    {
        ResetStats();
    }
    ~CTestSink() override { m_Pin.DisconnectInternal(); }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_ISvTestSink))
            return GetInterface(static_cast<ISvTestSink*>(this), ppv);
        if (IsEqualIID(riid, IID_IAMFilterMiscFlags))
            return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_Pin : NULL; }

    STDMETHODIMP Stop() override
    {
        m_evUnblock.Set();   // a Receive waiting here returns
        return CBaseFilter::Stop();
    }

    // Tells the graph manager that this filter is a renderer, so its EC_COMPLETE counts towards
    // the completion of the whole graph.
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    // Switch blocking on while the graph is stopped, because m_evUnblock is reset in Active alone.
    // Switching it off also frees a Receive that is waiting now.
    STDMETHODIMP SetBlocking(BOOL b) override
    {
        m_bBlock = b;
        if (!b)
            m_evUnblock.Set();
        return S_OK;
    }
    // Returns at once if a sample is already held, since the event stays set.
    STDMETHODIMP WaitBlocked(DWORD ms) override { return m_evBlocked.Wait(ms) ? S_OK : VFW_E_TIMEOUT; }
    STDMETHODIMP GetStats(SvSinkStats* p) override
    {
        CheckPointer(p, E_POINTER);
        CAutoLock lck(&m_csStats);
        *p = m_Stats;
        return S_OK;
    }
    STDMETHODIMP ResetStats() override
    {
        CAutoLock lck(&m_csStats);
        ZeroMemory(&m_Stats, sizeof m_Stats);
        // Makes the next timed sample set tFirst again instead of being compared with the end of
        // an older one.
        m_bHavePrev = false;
        return S_OK;
    }

    // A gap is any start that differs from the previous end: after 0 to 1000000, a start of
    // 2000000 counts and 1000000 does not. Untimed samples leave the last end time as it was.
    void Record(IMediaSample* pSample)
    {
        CAutoLock lck(&m_csStats);
        m_Stats.cSamples++;
        m_Stats.cbTotal += pSample->GetActualDataLength();
        if (pSample->IsDiscontinuity() == S_OK)
            m_Stats.cDiscontinuities++;
        REFERENCE_TIME tStart, tStop;
        if (pSample->GetTime(&tStart, &tStop) == S_OK) {
            if (!m_bHavePrev)
                m_Stats.tFirst = tStart;
            else if (tStart != m_Stats.tLast)
                m_Stats.cGaps++;
            m_Stats.tLast = tStop;
            m_bHavePrev = true;
        } else {
            m_Stats.cUntimed++;
        }
    }

    CCritSec m_csFilter;
    // Separate from the filter lock, so that reading the statistics does not wait for a state
    // change. It is held briefly and not while a sample is blocked.
    CCritSec m_csStats;
    SvSinkStats m_Stats;
    bool m_bHavePrev = false;
    volatile BOOL m_bBlock = FALSE;
    CAMEvent m_evUnblock;
    CAMEvent m_evBlocked;
    CSinkInputPin m_Pin;
};

CSinkInputPin::CSinkInputPin(CTestSink* pFilter, CCritSec* pLock, HRESULT* phr)
    : CRenderedInputPin(NAME("Sink input"), pFilter, pLock, phr, L"In"), m_pSink(pFilter) {}

HRESULT CSinkInputPin::Active()
{
    // The last Stop left this event set. Without the reset, blocking would not hold a sample in
    // the next run.
    m_pSink->m_evUnblock.Reset();
    m_pSink->m_evBlocked.Reset();
    return CRenderedInputPin::Active();
}

STDMETHODIMP CSinkInputPin::Receive(IMediaSample* pSample)
{
    HRESULT hr = CRenderedInputPin::Receive(pSample);
    // The base class refuses samples while stopped or flushing, with S_FALSE for the latter; these
    // are not recorded.
    if (hr != S_OK)
        return hr;
    m_pSink->Record(pSample);
    if (m_pSink->m_bBlock) {
        // Signalled before the wait, or WaitBlocked would not learn that a sample is held. The
        // wait has no time limit: Stop, BeginFlush or SetBlocking(FALSE) ends it.
        m_pSink->m_evBlocked.Set();
        m_pSink->m_evUnblock.Wait();
    }
    return S_OK;
}

STDMETHODIMP CSinkInputPin::EndOfStream()
{
    {
        CAutoLock lck(&m_pSink->m_csStats);
        m_pSink->m_Stats.cEndOfStream++;
    }
    // Called after the statistics lock is released, because the base class may notify the graph
    // from here.
    return CRenderedInputPin::EndOfStream();
}

STDMETHODIMP CSinkInputPin::BeginFlush()
{
    // A flush comes in on another thread while Receive may be waiting, so the sample is let go
    // before the base class starts flushing.
    m_pSink->m_evUnblock.Set();
    return CRenderedInputPin::BeginFlush();
}

STDMETHODIMP CSinkInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    {
        CAutoLock lck(&m_pSink->m_csStats);
        m_pSink->m_Stats.cNewSegments++;
    }
    return CRenderedInputPin::NewSegment(tStart, tStop, dRate);
}

// ---- registration data -----------------------------------------------------------------
const AMOVIESETUP_MEDIATYPE sudPcm = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};

// The four flags stand for rendered, output, zero instances allowed and many instances allowed.
const AMOVIESETUP_PIN sudSourcePins[] = {
    {L"", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudPcm},
};
const AMOVIESETUP_PIN sudTransformPins[] = {
    {L"", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudPcm},
    {L"", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudPcm},
};
const AMOVIESETUP_PIN sudSinkPins[] = {
    {L"", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudPcm},
};

// MERIT_DO_NOT_USE keeps the graph manager from picking these filters by itself when it looks for
// a way to connect pins.
const AMOVIESETUP_FILTER sudSource = {&CLSID_SvToneSource, L"Sv Test Tone Source", MERIT_DO_NOT_USE, 1, sudSourcePins};
const AMOVIESETUP_FILTER sudTransform = {&CLSID_SvPassTransform, L"Sv Test Pass-Through", MERIT_DO_NOT_USE, 2,
                                         sudTransformPins};
const AMOVIESETUP_FILTER sudSink = {&CLSID_SvTestSink, L"Sv Test Sink", MERIT_DO_NOT_USE, 1, sudSinkPins};

}  // namespace

// The base classes' DLL code looks for this array and its count by these exact names to find the
// factory function for a CLSID and the data to register.
CFactoryTemplate g_Templates[] = {
    {L"Sv Test Tone Source", &CLSID_SvToneSource, CToneSource::CreateInstance, NULL, &sudSource},
    {L"Sv Test Pass-Through", &CLSID_SvPassTransform, CPassTransform::CreateInstance, NULL, &sudTransform},
    {L"Sv Test Sink", &CLSID_SvTestSink, CTestSink::CreateInstance, NULL, &sudSink},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    // Lets the base classes keep the module handle, which registration needs to find the DLL's
    // path.
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
