// A renderer for tests and measurements: takes any media type, and either writes every
// sample's payload and times to files or only counts bytes.
#pragma once

#include <streams.h>

#include <cstdio>
#include <string>

// {7C1D3B52-6A0E-4F38-9E51-2B6F0C1A9D11}
DEFINE_GUID(CLSID_SvCaptureSink, 0x7c1d3b52, 0x6a0e, 0x4f38, 0x9e, 0x51, 0x2b, 0x6f, 0x0c, 0x1a, 0x9d, 0x11);

// Declared ahead because the pin keeps a pointer to its sink, while the sink holds the pin by
// value. Pin methods that call the sink are therefore defined after both classes.
class CCaptureSink;

// An allocator with at most a given number of buffers, as a renderer keeps few: a source
// that runs ahead then waits for a free buffer.
class CCappedAllocator : public CMemAllocator {
public:
    CCappedAllocator(LONG maxBuffers, HRESULT* phr)
        : CMemAllocator(NAME("Capped allocator"), NULL, phr), m_maxBuffers(maxBuffers) {}
    // Lowers only the buffer count, and in a copy, so the caller's request stays as it was. With a
    // cap of 4, a request for 20 buffers becomes 4 and one for 3 passes unchanged; pActual tells
    // the source what it got.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override
    {
        CheckPointer(pRequest, E_POINTER);
        ALLOCATOR_PROPERTIES r = *pRequest;
        if (r.cBuffers > m_maxBuffers)
            r.cBuffers = m_maxBuffers;
        return CMemAllocator::SetProperties(&r, pActual);
    }

private:
    LONG m_maxBuffers;
};

class CCaptureInputPin : public CRenderedInputPin {
public:
    CCaptureInputPin(CCaptureSink* pFilter, CCritSec* pLock, HRESULT* phr);
    // Gives up only the pin's own reference; a peer that still holds the allocator keeps it alive.
    ~CCaptureInputPin() override
    {
        if (m_pCapped)
            m_pCapped->Release();
    }
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override { return pmt ? S_OK : E_POINTER; }
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

private:
    CCaptureSink* m_pSink;
    // Made on the first GetAllocator call with a cap set, then kept for the pin's life. A later
    // change of the cap to another positive number doesn't alter it.
    CCappedAllocator* m_pCapped = NULL;
};

// Samples arrive on the source's streaming thread while a test controls and queries the sink from
// its own. m_csFilter guards the filter state, and m_csData guards the counters and files.
class CCaptureSink : public CBaseFilter, public IAMFilterMiscFlags {
public:
    // dataPath/timesPath empty: count only.
    CCaptureSink(const std::string& dataPath, const std::string& timesPath, HRESULT* phr)
        : CBaseFilter(NAME("Capture sink"), NULL, &m_csFilter, CLSID_SvCaptureSink),
          m_Pin(this, &m_csFilter, phr),
          m_dataPath(dataPath),
          m_timesPath(timesPath) {}
    ~CCaptureSink() override
    {
        // Covers a sink that is destroyed without a Stop.
        CloseFiles();
        m_Pin.DisconnectInternal();
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IAMFilterMiscFlags))
            return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_Pin : NULL; }

    STDMETHODIMP Pause() override
    {
        CAutoLock l(&m_csFilter);
        // Only a start from the stopped state reopens the files and resets the events; pausing a
        // running sink keeps its output going. Both are done before the base class activates the
        // pin, so the first sample finds them ready.
        if (m_State == State_Stopped) {
            OpenFiles();
            ArmBlocking();
        }
        return CBaseFilter::Pause();
    }
    STDMETHODIMP Stop() override
    {
        // Lets go a Receive held in BlockIfAsked before the filter stops, since the streaming
        // thread has to return for the source to stop too. The event stays set until ArmBlocking.
        m_evUnblock.Set();
        HRESULT hr = CBaseFilter::Stop();
        // Taken so that the files can't be closed while Record is writing to them.
        CAutoLock l(&m_csData);
        CloseFiles();
        return hr;
    }

    // Runs once for each sample the base pin accepted, and holds the data lock throughout, so a
    // reader never sees the byte count of one sample with the hash of another within a single
    // update.
    void Record(IMediaSample* s)
    {
        CAutoLock l(&m_csData);
        LONG n = s->GetActualDataLength();
        BYTE* p = NULL;
        s->GetPointer(&p);
        m_cbTotal += n;
        ++m_cSamples;
        if (m_bHash && p) {
            unsigned long long h = m_hash;   // in a register: the bytes could alias the member
            for (LONG i = 0; i < n; ++i)
                h = (h ^ p[i]) * 1099511628211ull;
            m_hash = h;
        }
        // Keeps the time of the first sample that has one; samples without a time are passed over
        // until then. VFW_S_NO_STOP_TIME still means a valid start time.
        if (!m_bTimed) {
            REFERENCE_TIME a = 0, b = 0;
            HRESULT hrTime = s->GetTime(&a, &b);
            if (hrTime == S_OK || hrTime == VFW_S_NO_STOP_TIME) {
                m_bTimed = true;
                m_tFirst = a;
            }
        }
        if (s->IsDiscontinuity() == S_OK)
            ++m_cDiscontinuities;
        if (m_fData && n > 0)
            fwrite(p, 1, size_t(n), m_fData);
        // One line per sample: payload length and start time in 100 ns units, such as "2048
        // 400000" for 40 ms, or "2048 -" without a time. Empty samples get a line too.
        if (m_fTimes) {
            REFERENCE_TIME a = 0, b = 0;
            HRESULT hr = s->GetTime(&a, &b);
            if (hr == S_OK || hr == VFW_S_NO_STOP_TIME)
                fprintf(m_fTimes, "%ld %lld\n", (long)n, (long long)a);
            else
                fprintf(m_fTimes, "%ld -\n", (long)n);
        }
    }
    // The files are flushed but stay open, so their contents can be read at this point and samples
    // after a seek are still appended.
    void OnEndOfStream()
    {
        CAutoLock l(&m_csData);
        ++m_cEndOfStream;
        if (m_fData)
            fflush(m_fData);
        if (m_fTimes)
            fflush(m_fTimes);
    }

    LONGLONG TotalBytes() { CAutoLock l(&m_csData); return m_cbTotal; }
    LONGLONG Samples() { CAutoLock l(&m_csData); return m_cSamples; }
    LONG EndOfStreams() { CAutoLock l(&m_csData); return m_cEndOfStream; }
    LONG Discontinuities() { CAutoLock l(&m_csData); return m_cDiscontinuities; }
    // FNV-1a over every payload byte received since the last reset.
    unsigned long long Hash() { CAutoLock l(&m_csData); return m_hash; }
    // The start time of the first sample with a time; false when none came yet.
    bool FirstTime(REFERENCE_TIME* t) { CAutoLock l(&m_csData); *t = m_tFirst; return m_bTimed; }
    // Puts the hash back to the FNV-1a start value, so the same payload received after two resets
    // gives the same hash. The output files aren't touched.
    void ResetCounts()
    {
        CAutoLock l(&m_csData);
        m_cbTotal = m_cSamples = 0;
        m_cEndOfStream = m_cDiscontinuities = 0;
        m_hash = 14695981039346656037ull;
        m_bTimed = false;
        m_tFirst = 0;
    }
    CBasePin* InputPin() { return &m_Pin; }
    // Without the hash the sink only counts (a throughput measurement looks at no byte).
    void SetHashing(bool b) { CAutoLock l(&m_csData); m_bHash = b; }
    // A blocking sink holds every sample in Receive until it stops or flushes.
    void SetBlocking(bool b) { m_bBlock = b; if (!b) m_evUnblock.Set(); }
    // True once a sample is being held, false if none came within ms. The event stays set, so a
    // call made after the sample arrived returns at once.
    bool WaitBlocked(DWORD ms) { return m_evBlocked.Wait(ms) != FALSE; }
    // Called after Record, so the held sample is already counted. The wait is made without
    // m_csData, which leaves the counters readable meanwhile.
    void BlockIfAsked()
    {
        if (!m_bBlock)
            return;
        m_evBlocked.Set();
        m_evUnblock.Wait();
    }
    void ArmBlocking() { m_evUnblock.Reset(); m_evBlocked.Reset(); }
    // At most n buffers between the source and this sink (0: as the source asks).
    void SetMaxBuffers(LONG n) { m_maxBuffers = n; }
    // The pin reads this when asked for its allocator, so a cap has to be set before the sink is
    // connected.
    LONG MaxBuffers() const { return m_maxBuffers; }
    void Unblock() { m_evUnblock.Set(); }

private:
    // Both modes truncate, so each start from stopped replaces the output of the run before.
    void OpenFiles()
    {
        CAutoLock l(&m_csData);
        CloseFiles();
        if (!m_dataPath.empty())
            m_fData = fopen(m_dataPath.c_str(), "wb");
        if (!m_timesPath.empty())
            m_fTimes = fopen(m_timesPath.c_str(), "w");
    }
    // Takes no lock itself: OpenFiles and Stop call it with m_csData held. Clearing the pointers
    // makes a second call harmless.
    void CloseFiles()
    {
        if (m_fData)
            fclose(m_fData);
        if (m_fTimes)
            fclose(m_fTimes);
        m_fData = m_fTimes = NULL;
    }

    CCritSec m_csFilter;
    CCritSec m_csData;
    CCaptureInputPin m_Pin;
    std::string m_dataPath, m_timesPath;
    FILE* m_fData = NULL;
    FILE* m_fTimes = NULL;
    LONGLONG m_cbTotal = 0, m_cSamples = 0;
    LONG m_cEndOfStream = 0, m_cDiscontinuities = 0;
    unsigned long long m_hash = 14695981039346656037ull;
    bool m_bHash = true;
    bool m_bTimed = false;
    REFERENCE_TIME m_tFirst = 0;
    volatile bool m_bBlock = false;
    LONG m_maxBuffers = 0;
    // TRUE makes both events manual-reset: they stay set until ArmBlocking, however many waits
    // they have satisfied.
    CAMEvent m_evUnblock{TRUE};
    CAMEvent m_evBlocked{TRUE};
};

inline CCaptureInputPin::CCaptureInputPin(CCaptureSink* pFilter, CCritSec* pLock, HRESULT* phr)
    : CRenderedInputPin(NAME("Capture input"), pFilter, pLock, phr, L"In"), m_pSink(pFilter) {}

inline STDMETHODIMP CCaptureInputPin::GetAllocator(IMemAllocator** ppAllocator)
{
    CheckPointer(ppAllocator, E_POINTER);
    if (m_pSink->MaxBuffers() <= 0)
        return CRenderedInputPin::GetAllocator(ppAllocator);
    if (!m_pCapped) {
        HRESULT hr = S_OK;
        m_pCapped = new CCappedAllocator(m_pSink->MaxBuffers(), &hr);
        // A new allocator starts with a count of zero. This reference is the pin's own; the one
        // added below belongs to the caller.
        m_pCapped->AddRef();
    }
    *ppAllocator = m_pCapped;
    m_pCapped->AddRef();
    return S_OK;
}

inline STDMETHODIMP CCaptureInputPin::Receive(IMediaSample* pSample)
{
    HRESULT hr = CRenderedInputPin::Receive(pSample);
    // The base returns S_FALSE during a flush and an error when stopped; such samples are neither
    // recorded nor held, and the code goes back to the source.
    if (hr != S_OK)
        return hr;
    m_pSink->Record(pSample);
    m_pSink->BlockIfAsked();
    return S_OK;
}

inline STDMETHODIMP CCaptureInputPin::EndOfStream()
{
    // Counted and flushed before the base class can signal completion, so a test woken by that
    // event finds the count and the files up to date.
    m_pSink->OnEndOfStream();
    return CRenderedInputPin::EndOfStream();
}

inline STDMETHODIMP CCaptureInputPin::BeginFlush()
{
    // Frees a held Receive first, because the source can't finish its flush while its thread is
    // still inside this pin.
    m_pSink->Unblock();
    return CRenderedInputPin::BeginFlush();
}

inline STDMETHODIMP CCaptureInputPin::EndFlush()
{
    // Re-arms while the base still rejects samples, so the first one after the flush is held again
    // if blocking is on.
    m_pSink->ArmBlocking();
    return CRenderedInputPin::EndFlush();
}
