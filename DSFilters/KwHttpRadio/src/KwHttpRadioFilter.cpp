/*
 * Turns the stream bytes handed over by the embedded reader into timed 16-bit PCM samples on one
 * output pin. The reader thread calls CreateOutputPin and then DeliverData, which decodes, stamps
 * times and passes the block to DeliverPcm, while graph threads switch the output through Active,
 * Inactive, Run and Stop. They share the pin and format, the time line and the sample queue, each
 * under its own lock. This include comes before the headers because it makes DEFINE_GUID define
 * GUIDs instead of only declaring them.
 */
#include <initguid.h>

#include "KwHttpRadioFilter.h"

#include <cstring>
#include <new>

namespace {

// Registered as one output without media types. The pin itself exists only after CreateOutputPin,
// so a new filter reports no pins.
const AMOVIESETUP_PIN kSetupPins[] = {
    {L"", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 0, nullptr},
};
const AMOVIESETUP_FILTER kSetupFilter = {&CLSID_KWHttpRadio, L"KW Http Radio", MERIT_DO_NOT_USE, 1, kSetupPins};

// End of the segment announced with the first sample: some 29,000 years in 100 ns units, which a
// live stream does not reach.
constexpr REFERENCE_TIME kSegmentEnd = 0x7F00000000000000LL;

} // namespace

CFactoryTemplate g_Templates[] = {
    {L"KW Http Radio", &CLSID_KWHttpRadio, CHttpRadioFilter::CreateInstance, nullptr, &kSetupFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}

BOOL APIENTRY DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    return DllEntryPoint(module, reason, reserved);
}

// ---- filter --------------------------------------------------------------------------

CUnknown* WINAPI CHttpRadioFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CHttpRadioFilter* filter = new (std::nothrow) CHttpRadioFilter(outer, phr);
    if (!filter && phr)
        *phr = E_OUTOFMEMORY;
    return filter;
}

CHttpRadioFilter::CHttpRadioFilter(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter(TEXT("KW Http Radio"), outer, &m_lock, CLSID_KWHttpRadio), m_reader(this)
{
    m_outType.InitMediaType();
    m_outType.bFixedSizeSamples = TRUE;
    m_outType.lSampleSize = 1;
    (void)phr;
}

CHttpRadioFilter::~CHttpRadioFilter()
{
    // The reader thread calls into the filter; it ends before anything of the filter goes.
    m_reader.StopThread();
    delete m_pin;
    for (CHttpRadioOutPin* pin : m_retiredPins)
        delete pin;
}

STDMETHODIMP CHttpRadioFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // The control interface belongs to the embedded reader, whose IUnknown methods forward to the
    // filter's owner, so a reference to it keeps the whole filter alive.
    if (riid == IID_IKWHttpRadio2)
        return GetInterface(static_cast<IKWHttpRadio2*>(&m_reader), ppv);
    if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    if (riid == IID_IAMovieSetup)
        return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    if (riid == IID_IUnknown)
        return GetInterface(reinterpret_cast<LPUNKNOWN>(static_cast<INonDelegatingUnknown*>(this)), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

int CHttpRadioFilter::GetPinCount()
{
    CAutoLock lock(&m_lock);
    return m_pinCount;
}

CBasePin* CHttpRadioFilter::GetPin(int n)
{
    // Count and pin are read under the lock that CreateOutputPin holds while it changes them. The
    // pin is returned without an added reference, as the base classes expect.
    CAutoLock lock(&m_lock);
    return n >= 0 && n < m_pinCount ? m_pin : nullptr;
}

void CHttpRadioFilter::RestartTimes()
{
    CAutoLock lock(&m_timeLock);
    m_sampleStart = 0;
    m_sampleStop = 0;
    // A new epoch tells a delivery under way that its end time belongs to the old time line.
    ++m_timeEpoch;
}

STDMETHODIMP CHttpRadioFilter::Run(REFERENCE_TIME start)
{
    // Done before the base class sets State_Running, which lets DeliverData pass samples on: the
    // first of them has to find the time line at 0.
    RestartTimes();
    m_reader.Notify(HTTPRADIO_FILTER_RUN);
    return CBaseFilter::Run(start);
}

STDMETHODIMP CHttpRadioFilter::GetState(DWORD ms, FILTER_STATE* state)
{
    const HRESULT hr = CBaseFilter::GetState(ms, state);
    // A live source has nothing to cue while paused.
    return SUCCEEDED(hr) && *state == State_Paused ? VFW_S_CANT_CUE : hr;
}

STDMETHODIMP CHttpRadioFilter::Stop()
{
    m_reader.Notify(HTTPRADIO_FILTER_STOP);
    return CBaseFilter::Stop();
}

STDMETHODIMP CHttpRadioFilter::QueryVendorInfo(LPWSTR*)
{
    return E_NOTIMPL;
}

HRESULT CHttpRadioFilter::CreateOutputPin(int kind)
{
    WAVEFORMATEX format{};
    if (kind == 1)
    {
        m_reader.Mp3Decoder().Prepare(CHttpInetReader::kReadSize);
        format = m_reader.Mp3Decoder().OutputFormat();
    }
    else if (kind == 2)
        format = m_reader.OggDecoder().OutputFormat();
    else
        return E_FAIL;

    CMediaType type;
    type.InitMediaType();
    type.SetType(&MEDIATYPE_Audio);
    type.SetSubtype(&MEDIASUBTYPE_PCM);
    type.SetFormatType(&FORMAT_WaveFormatEx);
    type.SetVariableSize();
    type.SetTemporalCompression(FALSE);
    type.lSampleSize = 0;
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = format.nChannels;
    wfx.nSamplesPerSec = format.nSamplesPerSec;
    wfx.nAvgBytesPerSec = format.nAvgBytesPerSec;
    wfx.nBlockAlign = format.nBlockAlign;
    wfx.wBitsPerSample = 16;
    wfx.cbSize = 0;
    if (!type.SetFormat(reinterpret_cast<const BYTE*>(&wfx), sizeof(wfx)))
        return E_OUTOFMEMORY;

    CAutoLock lock(&m_lock);
    if (m_pin && m_pinKind == kind)
    {
        // The same kind of stream again: the pin stays. A connected pin keeps its
        // connection only when the format is the same.
        if (m_pin->IsConnected() && !(type == m_outType))
            return VFW_E_ALREADY_CONNECTED;
    }
    else
    {
        // A connected pin of another kind is not swapped under its peer: the caller gets the
        // error, and the old pin and type stay.
        if (m_pin && m_pin->IsConnected())
            return VFW_E_ALREADY_CONNECTED;
        if (m_pin)
        {
            // A pin handed out before may still be referred to; it goes with the filter.
            m_retiredPins.push_back(m_pin);
            m_pin = nullptr;
            m_pinCount = 0;
            IncrementPinVersion();
        }
        HRESULT hr = S_OK;
        CHttpRadioOutPin* pin = new (std::nothrow)
            CHttpRadioOutPin(this, &m_lock, &hr, kind == 1 ? L"Mp3 Audio" : L"Ogg Audio");
        if (!pin)
        {
            m_pinKind = 0;
            return E_OUTOFMEMORY;
        }
        if (FAILED(hr))
        {
            delete pin;
            return hr;
        }
        m_pin = pin;
        IncrementPinVersion();
    }
    // Set only after the last failure exit, so a refused stream leaves the previous type and
    // buffer size in force.
    m_outType = type;
    m_pinCount = 1;
    m_pinKind = kind;
    // Half a second of sound: 44.1 kHz stereo has 176,400 bytes per second, which gives 88,200.
    m_bufferSize = long(wfx.nAvgBytesPerSec / 2);
    return S_OK;
}

HRESULT CHttpRadioFilter::DeliverData(const uint8_t* bytes, size_t count)
{
    // The pin is replaced only on the reader thread, which is the caller.
    CHttpRadioOutPin* pin = m_pin;
    if (!pin)
        return E_FAIL;
    if (count == 0)
        return S_FALSE;
    EnterCriticalSection(&m_reader.RecordLock());
    const int bitrate = m_reader.Info().nBitrate;
    LeaveCriticalSection(&m_reader.RecordLock());
    if (bitrate == 0)
        return E_FAIL;
    HRESULT hr = S_OK;
    const uint8_t* pcm = nullptr;
    size_t pcmSize = 0;
    // Decoding comes before the look at the output state, so the decoder is fed without holes even
    // while its result is thrown away.
    if (m_pinKind == 1)
    {
        hr = m_reader.Mp3Decoder().Convert(bytes, count, &pcm, &pcmSize);
    }
    else if (m_pinKind == 2)
    {
        hr = m_reader.OggDecoder().Decode(bytes, count, m_pcm);
        pcm = m_pcm.data();
        pcmSize = m_pcm.size();
    }
    else
    {
        return E_FAIL;
    }
    if (FAILED(hr))
        return hr;
    // A live stream is delivered while the graph runs; its times start at 0 with Run.
    if (!m_reader.Info().bOutputActive || m_State != State_Running)
        return S_FALSE;
    DWORD avg;
    {
        CAutoLock lock(&m_lock);
        avg = reinterpret_cast<const WAVEFORMATEX*>(m_outType.Format())->nAvgBytesPerSec;
    }
    if (avg == 0 || pcmSize == 0 || hr != S_OK)
        return hr;
    // In 100 ns units: 88,200 bytes at 176,400 per second last 5,000,000, half a second.
    const REFERENCE_TIME duration = REFERENCE_TIME(double(pcmSize) * 10000000.0 / double(avg));
    REFERENCE_TIME start, stop;
    unsigned epoch;
    {
        // The time lock is not held over the delivery, which may wait for a buffer. The epoch
        // noted here shows afterwards whether the times were restarted in between.
        CAutoLock lock(&m_timeLock);
        start = m_sampleStart;
        epoch = m_timeEpoch;
    }
    stop = start + duration;
    hr = pin->DeliverPcm(pcm, pcmSize, start, &stop);
    {
        CAutoLock lock(&m_timeLock);
        if (epoch == m_timeEpoch)
        {
            m_sampleStop = stop;
            m_sampleStart = stop;
        }
    }
    return hr;
}

HRESULT CHttpRadioFilter::SetOutputActive(bool active)
{
    HttpRadioStationInfo& info = m_reader.Info();
    if ((info.bOutputActive != 0) == active)
        return S_FALSE;
    m_reader.OggDecoder().SetOutputActive(active);
    // This reaches the reader's own implementation. Calling the virtual SetOutputActive would lead
    // back here, with the flag still unchanged, and recurse without end.
    m_reader.BaseSetOutputActive(active);
    // With neither output nor recording the stream has no use left. The stop is only requested:
    // Inactive calls this with the delivery lock held, and waiting for a reader thread that needs
    // that lock in DeliverPcm would never end.
    if (!active && !info.state[HTTPRADIO_STATE_RECORDING])
    {
        m_reader.FinishSaverFiles();
        m_reader.RequestReaderStop();
    }
    RestartTimes();
    return S_OK;
}

// ---- output pin ----------------------------------------------------------------------

CHttpRadioOutPin::CHttpRadioOutPin(CHttpRadioFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name)
    : CBaseOutputPin(TEXT("KW Http Radio output"), filter, lock, phr, name), m_filter(filter)
{
}

CHttpRadioOutPin::~CHttpRadioOutPin()
{
    delete m_queue;
}

HRESULT CHttpRadioOutPin::GetMediaType(int position, CMediaType* type)
{
    CAutoLock lock(m_filter->FilterLock());
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    *type = m_filter->OutputType();
    return S_OK;
}

HRESULT CHttpRadioOutPin::CheckMediaType(const CMediaType* type)
{
    CAutoLock lock(m_filter->FilterLock());
    return type && *type == m_filter->OutputType() ? S_OK : E_FAIL;
}

HRESULT CHttpRadioOutPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    if (!allocator || !request)
        return E_POINTER;
    long size;
    {
        CAutoLock lock(m_filter->FilterLock());
        size = m_filter->BufferSize();
    }
    // Ten buffers of half a second hold up to five seconds of sound; when all are in use, the
    // reader thread waits for one. While no format is known the size is 0, and one byte is
    // requested.
    request->cBuffers = 10;
    request->cbBuffer = size > 0 ? size : 1;
    request->cbAlign = 1;
    request->cbPrefix = 0;
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(request, &actual);
}

HRESULT CHttpRadioOutPin::Active()
{
    CAutoLock lock(&m_deliveryLock);
    m_firstSample = true;
    m_lastTime = LLONG_MIN;
    if (!IsConnected())
        return S_OK;
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    HRESULT hr = m_pAllocator->Commit();
    if (FAILED(hr))
        return hr;
    hr = S_OK;
    // The queue delivers on a thread of its own in batches of one, so Receive returns without
    // waiting for the downstream filter.
    m_queue = new (std::nothrow) COutputQueue(m_Connected, &hr, FALSE, TRUE, 1, FALSE, 3, THREAD_PRIORITY_NORMAL);
    if (!m_queue)
        return E_OUTOFMEMORY;
    if (FAILED(hr))
    {
        delete m_queue;
        m_queue = nullptr;
        return hr;
    }
    // Comes last, because DeliverData passes samples on only while this activity flag is set, and
    // by now the allocator and queue are ready.
    m_filter->SetOutputActive(true);
    return S_OK;
}

HRESULT CHttpRadioOutPin::Inactive()
{
    // Decommit first: it wakes a delivery that waits for a free buffer while it holds the
    // delivery lock.
    if (m_pAllocator)
        m_pAllocator->Decommit();
    CAutoLock lock(&m_deliveryLock);
    m_filter->SetOutputActive(false);
    // The delivery lock keeps DeliverPcm away from the queue, whose destructor waits for its
    // thread to end.
    delete m_queue;
    m_queue = nullptr;
    return S_OK;
}

HRESULT CHttpRadioOutPin::Run(REFERENCE_TIME)
{
    CAutoLock lock(&m_deliveryLock);
    // The times restart with Run, so the next sample has to announce a new segment and a
    // discontinuity again.
    m_firstSample = true;
    return S_OK;
}

STDMETHODIMP CHttpRadioOutPin::QueryInternalConnections(IPin**, ULONG*)
{
    return E_NOTIMPL;
}

HRESULT CHttpRadioOutPin::SendSample(const uint8_t* bytes, long count, REFERENCE_TIME start, REFERENCE_TIME stop,
                                     bool first)
{
    IMediaSample* sample = nullptr;
    // Blocks while no buffer is free; the Decommit in Inactive ends that wait with
    // VFW_E_NOT_COMMITTED.
    HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr == VFW_E_NOT_COMMITTED ? S_FALSE : hr;   // the output is going inactive
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    if (count > sample->GetSize())
        count = sample->GetSize();
    std::memcpy(data, bytes, size_t(count));
    sample->SetActualDataLength(count);
    sample->SetTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
    if (first)
    {
        sample->SetDiscontinuity(TRUE);
        m_queue->NewSegment(0, kSegmentEnd, 1.0);
        m_firstSample = false;
    }
    // The queue takes the sample's reference.
    return m_queue->Receive(sample);
}

HRESULT CHttpRadioOutPin::DeliverPcm(const uint8_t* bytes, size_t count, REFERENCE_TIME start, REFERENCE_TIME* stop)
{
    CAutoLock lock(&m_deliveryLock);
    if (!IsConnected() || !m_queue)
        return S_FALSE;
    // The size is asked of the allocator, which may have settled on another one than
    // DecideBufferSize requested.
    ALLOCATOR_PROPERTIES props{};
    if (!m_pAllocator || FAILED(m_pAllocator->GetProperties(&props)) || props.cbBuffer <= 0)
        return S_FALSE;
    const size_t sampleSize = size_t(props.cbBuffer);
    if (count > sampleSize)
    {
        if (m_firstSample)
        {
            // The first block after activation keeps its end (the newest sound); its times
            // are those of what is kept, so the next block follows without a gap.
            const double span = double(*stop - start);
            *stop = start + REFERENCE_TIME(double(sampleSize) / double(count) * span);
            // For 176,400 bytes lasting 10,000,000 units and a buffer of 88,200, the last 88,200
            // bytes are kept and stop becomes start + 5,000,000.
            bytes += count - sampleSize;
            count = sampleSize;
        }
        else
        {
            WORD align = 1;
            {
                CAutoLock flock(m_filter->FilterLock());
                align = reinterpret_cast<const WAVEFORMATEX*>(m_filter->OutputType().Format())->nBlockAlign;
            }
            if (align == 0)
                align = 1;
            // Makes nearly even pieces rather than full buffers and a short rest: 200,000 bytes
            // with a buffer of 88,200 give 3 pieces of 66,666, rounded down to 66,664 for a block
            // alignment of 4.
            const size_t pieces = count / sampleSize + 1;
            size_t piece = count / pieces;
            piece -= piece % align;
            if (piece == 0)
                piece = align;
            size_t done = 0;
            const double span = double(*stop - start);
            for (size_t i = 0; done < count; ++i)
            {
                // The last planned piece also takes the rounding remainder, in that example
                // 200,000 - 133,328 = 66,672. If this exceeds the buffer, a normal piece goes out
                // instead and the loop runs on until count is used up.
                size_t length = i + 1 < pieces ? piece : count - done;
                if (length > sampleSize)
                    length = piece;
                if (length > count - done)
                    length = count - done;
                // Both times come from the byte position within the whole block, so rounding
                // errors do not add up and a piece starts exactly where the previous one ended.
                const REFERENCE_TIME s = start + REFERENCE_TIME(double(done) / double(count) * span);
                const REFERENCE_TIME e = start + REFERENCE_TIME(double(done + length) / double(count) * span);
                const HRESULT hr = SendSample(bytes + done, long(length), s, e, false);
                if (hr != S_OK)
                    return hr;
                done += length;
            }
            return S_OK;
        }
    }
    return SendSample(bytes, long(count), start, *stop, m_firstSample);
}
