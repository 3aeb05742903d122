// CTransformFilter and its pins.
#include "streams.h"

// ======================================================================================
// CTransformFilter
// ======================================================================================
CTransformFilter::CTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid),
      m_bEOSDelivered(FALSE),
      m_bSampleSkipped(FALSE),
      m_bQualityChanged(FALSE),
      m_pInput(NULL),
      m_pOutput(NULL) {}

CTransformFilter::~CTransformFilter()
{
    // Both pointers may still be NULL if no pin was ever asked for; delete accepts that. The
    // filter owns its pins, so a pin must not be used after the filter is gone.
    delete m_pInput;
    delete m_pOutput;
}

// The pins are made on first request, so a derived filter is complete by then.
CBasePin* CTransformFilter::GetPin(int n)
{
    // Constructors cannot return a failure, so both pins report theirs through hr, which is tested
    // apart from the allocation itself.
    HRESULT hr = S_OK;
    if (m_pInput == NULL) {
        m_pInput = new (std::nothrow) CTransformInputPin(NAME("Transform input pin"), this, &hr, L"XForm In");
        if (m_pInput == NULL || FAILED(hr)) {
            delete m_pInput;
            m_pInput = NULL;
            return NULL;
        }
        m_pOutput = new (std::nothrow) CTransformOutputPin(NAME("Transform output pin"), this, &hr, L"XForm Out");
        if (m_pOutput == NULL || FAILED(hr)) {
            // Both pins go together, so m_pInput alone tells whether the pair exists. Leaving the
            // input in place here would make the next call skip creation and hand out a NULL
            // output.
            delete m_pInput;
            m_pInput = NULL;
            delete m_pOutput;
            m_pOutput = NULL;
            return NULL;
        }
    }
    if (n == 0)
        return m_pInput;
    if (n == 1)
        return m_pOutput;
    return NULL;
}

// "In" and "Out" match the identifiers that the pins return from QueryId, so a saved graph finds
// them again. GetPin returns a plain pointer; the reference for the caller is added here.
STDMETHODIMP CTransformFilter::FindPin(LPCWSTR Id, IPin** ppPin)
{
    CheckPointer(ppPin, E_POINTER);
    CheckPointer(Id, E_POINTER);
    if (wcscmp(Id, L"In") == 0)
        *ppPin = GetPin(0);
    else if (wcscmp(Id, L"Out") == 0)
        *ppPin = GetPin(1);
    else
        return CBaseFilter::FindPin(Id, ppPin);
    if (*ppPin == NULL)
        return VFW_E_NOT_FOUND;
    (*ppPin)->AddRef();
    return S_OK;
}

STDMETHODIMP CTransformFilter::Stop()
{
    // The filter lock is taken before the receive lock, here and in Pause. Code that needs both
    // must keep this order, or two threads could each wait for the other.
    CAutoLock lck1(&m_csFilter);
    if (m_State == State_Stopped)
        return S_OK;
    // Pause calls StartStreaming only with both pins connected, so without both there is no
    // streaming to end and only the state and the end-of-stream flag change.
    if (m_pInput == NULL || !m_pInput->IsConnected() || m_pOutput == NULL || !m_pOutput->IsConnected()) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
        return S_OK;
    }
    // The input refuses samples first, so the receive lock comes free soon.
    m_pInput->Inactive();
    CAutoLock lck2(&m_csReceive);
    // With the receive lock held, no sample is inside Transform any more, so the output and the
    // derived filter's streaming resources can be shut down.
    m_pOutput->Inactive();
    HRESULT hr = StopStreaming();
    // If StopStreaming fails, the state is left as it was, and a later Stop goes through the whole
    // sequence again.
    if (SUCCEEDED(hr)) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
    }
    return hr;
}

STDMETHODIMP CTransformFilter::Pause()
{
    CAutoLock lck(&m_csFilter);
    HRESULT hr = S_OK;
    if (m_State == State_Paused) {
        // nothing to do
    } else if (m_pInput == NULL || m_pInput->IsConnected() == FALSE) {
        // Without input there is nothing to transform: end of stream downstream.
        if (m_pOutput && !m_bEOSDelivered) {
            // The flag keeps a second Pause from repeating the end of stream; Stop clears it for
            // the next session.
            m_pOutput->DeliverEndOfStream();
            m_bEOSDelivered = TRUE;
        }
        m_State = State_Paused;
    } else if (m_pOutput->IsConnected() == FALSE) {
        // Samples that arrive in this state are turned away by the input pin's CheckStreaming, so
        // StartStreaming is not needed.
        m_State = State_Paused;
    } else {
        // Going from running to paused leaves streaming as it is; StartStreaming runs only on the
        // way out of the stopped state. It comes before the base class activates the pins, so the
        // derived filter is ready before samples flow, and if it fails the pins are not activated.
        if (m_State == State_Stopped) {
            CAutoLock lck2(&m_csReceive);
            hr = StartStreaming();
        }
        if (SUCCEEDED(hr))
            hr = CBaseFilter::Pause();
    }
    m_bSampleSkipped = FALSE;
    m_bQualityChanged = FALSE;
    return hr;
}

// A derived filter overrides this, unless it replaces Receive as a whole. Receive delivers the
// output on S_OK, drops it on S_FALSE and passes a failure back upstream.
HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*) { return E_UNEXPECTED; }

// Gets an empty buffer from the output pin and gives it the input's timing and flags; the data
// itself is left to Transform. On success the caller owns one reference to *ppOutSample and must
// release it.
HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample)
{
    // These are the properties that the input pin recorded in its base class Receive, so this
    // works only for the sample now being received.
    AM_SAMPLE2_PROPERTIES* const pProps = m_pInput->SampleProps();
    DWORD dwFlags = m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0;
    if (!(pProps->dwSampleFlags & AM_SAMPLE_SPLICEPOINT))
        dwFlags |= AM_GBF_NOTASYNCPOINT;

    IMediaSample* pOutSample = NULL;
    // This may block until downstream returns a buffer, and it does so under the receive lock. The
    // times are passed only where the input marks them valid, since the fields hold nothing
    // meaningful otherwise.
    HRESULT hr = m_pOutput->GetDeliveryBuffer(
        &pOutSample, (pProps->dwSampleFlags & AM_SAMPLE_TIMEVALID) ? &pProps->tStart : NULL,
        (pProps->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &pProps->tStop : NULL, dwFlags);
    *ppOutSample = pOutSample;
    if (FAILED(hr))
        return hr;

    // Carry the input's properties over to the output sample.
    IMediaSample2* pOutSample2 = NULL;
    if (SUCCEEDED(pOutSample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&pOutSample2)))) {
        AM_SAMPLE2_PROPERTIES OutProps;
        // Only the fields before tStart are read, 16 bytes. That fetches the output's own flags
        // and its lActual, which is then written back unchanged.
        if (SUCCEEDED(pOutSample2->GetProperties(offsetof(AM_SAMPLE2_PROPERTIES, tStart), reinterpret_cast<BYTE*>(&OutProps)))) {
            OutProps.dwTypeSpecificFlags = pProps->dwTypeSpecificFlags;
            // The type-change bit comes from the output sample, because it speaks of the output's
            // format, and all other bits come from the input. With SPLICEPOINT and TYPECHANGED on
            // the input and neither on the output, the result is SPLICEPOINT alone.
            OutProps.dwSampleFlags = (OutProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) |
                                     (pProps->dwSampleFlags & ~AM_SAMPLE_TYPECHANGED);
            OutProps.tStart = pProps->tStart;
            OutProps.tStop = pProps->tStop;
            // The write stops before dwStreamId, 32 bytes in all, so the output keeps its own
            // stream id, media type and buffer pointer. Those members of OutProps were never
            // filled in and must stay outside this size.
            OutProps.cbData = offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId);
            pOutSample2->SetProperties(offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId), reinterpret_cast<BYTE*>(&OutProps));
        }
        pOutSample2->Release();
    } else {
        // A sample without IMediaSample2 gets the same information through the older single
        // setters. A stop time is passed on only together with a valid start time.
        if (pProps->dwSampleFlags & AM_SAMPLE_TIMEVALID)
            pOutSample->SetTime(&pProps->tStart, (pProps->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &pProps->tStop : NULL);
        if (pProps->dwSampleFlags & AM_SAMPLE_SPLICEPOINT)
            pOutSample->SetSyncPoint(TRUE);
        if (pProps->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY)
            pOutSample->SetDiscontinuity(TRUE);
        if (pProps->dwSampleFlags & AM_SAMPLE_PREROLL)
            pOutSample->SetPreroll(TRUE);
    }
    // A skipped sample before this one makes a discontinuity.
    if (m_bSampleSkipped)
        pOutSample->SetDiscontinuity(TRUE);
    LONGLONG MediaStart, MediaEnd;
    // Media times are separate from the stream times above and optional; a sample that has none
    // leaves the output's untouched.
    if (pSample->GetMediaTime(&MediaStart, &MediaEnd) == S_OK)
        pOutSample->SetMediaTime(&MediaStart, &MediaEnd);
    return S_OK;
}

// Runs with the receive lock held by the input pin, so the sample properties and the skip flags
// are used by one thread at a time.
HRESULT CTransformFilter::Receive(IMediaSample* pSample)
{
    AM_SAMPLE2_PROPERTIES* const pProps = m_pInput->SampleProps();
    // Samples of any stream other than the media stream are forwarded as they are, without a
    // transform.
    if (pProps->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pSample);

    IMediaSample* pOutSample = NULL;
    HRESULT hr = InitializeOutputSample(pSample, &pOutSample);
    if (FAILED(hr))
        return hr;

    hr = Transform(pSample, pOutSample);
    if (FAILED(hr)) {
        pOutSample->Release();
        return hr;
    }
    // Any success code other than S_OK counts as a drop. The skip flag then marks the next output
    // sample as a discontinuity, and it is cleared after a delivery attempt whatever that
    // returned.
    if (hr == S_OK) {
        hr = m_pOutput->Deliver(pOutSample);
        m_bSampleSkipped = FALSE;
    } else {
        // S_FALSE: the transform dropped this sample.
        m_bSampleSkipped = TRUE;
        // The graph is told of dropped samples once; the flag is cleared by Pause, so a long run
        // of drops does not flood it with events.
        if (!m_bQualityChanged) {
            NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
            m_bQualityChanged = TRUE;
        }
        // For upstream a dropped sample is a success. Returning S_FALSE would tell it to stop
        // sending.
        hr = S_OK;
    }
    // Drops the reference taken in InitializeOutputSample. A downstream filter that keeps the
    // sample holds a reference of its own.
    pOutSample->Release();
    return hr;
}

// Nothing is queued in this class, so the end of stream can go straight on. A derived filter that
// holds samples back must deliver them before calling this.
HRESULT CTransformFilter::EndOfStream()
{
    if (m_pOutput == NULL)
        return S_OK;
    return m_pOutput->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush()
{
    if (m_pOutput == NULL)
        return S_OK;
    return m_pOutput->DeliverBeginFlush();
}

HRESULT CTransformFilter::EndFlush()
{
    if (m_pOutput == NULL)
        return S_OK;
    return m_pOutput->DeliverEndFlush();
}

// An unconnected output is no error here: the segment is simply not forwarded.
HRESULT CTransformFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    if (m_pOutput != NULL && m_pOutput->IsConnected())
        return m_pOutput->DeliverNewSegment(tStart, tStop, dRate);
    return S_OK;
}

// ======================================================================================
// CTransformInputPin
// ======================================================================================
CTransformInputPin::CTransformInputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                                       LPCWSTR pName)
    : CBaseInputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter) {}

STDMETHODIMP CTransformInputPin::QueryId(LPWSTR* Id)
{
    // Three characters are "In" and its terminator. The string becomes the caller's, to be freed
    // with CoTaskMemFree.
    CheckPointer(Id, E_POINTER);
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(3 * sizeof(WCHAR)));
    if (*Id == NULL)
        return E_OUTOFMEMORY;
    wcscpy(*Id, L"In");
    return S_OK;
}

HRESULT CTransformInputPin::CheckConnect(IPin* pPin)
{
    // The filter is asked before the base class and can refuse the connection by direction.
    // BreakConnect and CompleteConnect below pass through the filter first in the same way.
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pPin);
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::CheckConnect(pPin);
}

HRESULT CTransformInputPin::BreakConnect()
{
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* pReceivePin)
{
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, pReceivePin);
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* pmt)
{
    HRESULT hr = m_pTransformFilter->CheckInputType(pmt);
    // Only S_OK accepts the type; S_FALSE is handed back as a refusal too.
    if (S_OK != hr)
        return hr;
    // With the output connected the new input must still fit its type.
    CTransformOutputPin* pOut = m_pTransformFilter->m_pOutput;
    if (pOut != NULL && pOut->IsConnected())
        return m_pTransformFilter->CheckTransform(pmt, &pOut->CurrentMediaType());
    return hr;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* mtIn)
{
    // The base class stores the type first, so the filter can already read it from the pin when it
    // is told.
    HRESULT hr = CBasePin::SetMediaType(mtIn);
    if (FAILED(hr))
        return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_INPUT, mtIn);
}

HRESULT CTransformInputPin::CheckStreaming()
{
    // Without a connected output there is nowhere to go.
    if (!m_pTransformFilter->m_pOutput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return CBaseInputPin::CheckStreaming();
}

STDMETHODIMP CTransformInputPin::Receive(IMediaSample* pSample)
{
    // The lock is held through the transform and the delivery downstream. This keeps samples in
    // order and lets Stop wait for the one in progress.
    CAutoLock lck(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // S_FALSE from the base class means that the pin is flushing; the sample is then not
    // transformed and the code goes back upstream as it is.
    if (S_OK == hr)
        hr = m_pTransformFilter->Receive(pSample);
    return hr;
}

STDMETHODIMP CTransformInputPin::EndOfStream()
{
    // Taking the receive lock puts the end of stream behind a sample still being transformed.
    CAutoLock lck(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CheckStreaming();
    if (S_OK == hr)
        hr = m_pTransformFilter->EndOfStream();
    return hr;
}

STDMETHODIMP CTransformInputPin::BeginFlush()
{
    // Only the filter lock is taken. A Receive blocked downstream holds the receive lock until
    // this very flush releases it, so waiting for that lock here would deadlock.
    CAutoLock lck(&m_pTransformFilter->m_csFilter);
    if (!IsConnected() || !m_pTransformFilter->m_pOutput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // The input starts to refuse samples before downstream is flushed, so no new sample slips in
    // behind the flush.
    HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr))
        return hr;
    return m_pTransformFilter->BeginFlush();
}

STDMETHODIMP CTransformInputPin::EndFlush()
{
    CAutoLock lck(&m_pTransformFilter->m_csFilter);
    if (!IsConnected() || !m_pTransformFilter->m_pOutput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // The reverse order of BeginFlush: downstream leaves the flush first, and only then does the
    // input accept samples again.
    HRESULT hr = m_pTransformFilter->EndFlush();
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    CBasePin::NewSegment(tStart, tStop, dRate);
    return m_pTransformFilter->NewSegment(tStart, tStop, dRate);
}

// ======================================================================================
// CTransformOutputPin
// ======================================================================================
CTransformOutputPin::CTransformOutputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                                         LPCWSTR pName)
    : CBaseOutputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter),
      m_pPosition(NULL) {}

CTransformOutputPin::~CTransformOutputPin()
{
    if (m_pPosition)
        m_pPosition->Release();
}

STDMETHODIMP CTransformOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IMediaPosition) || IsEqualIID(riid, IID_IMediaSeeking)) {
        // Seeking goes upstream through the input pin.
        if (m_pPosition == NULL) {
            // The helper is made on the first request and kept for the pin's lifetime; its
            // reference is released in the destructor.
            HRESULT hr = CreatePosPassThru(GetOwner(), FALSE, m_pTransformFilter->m_pInput, &m_pPosition);
            if (FAILED(hr))
                return hr;
        }
        return m_pPosition->QueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CTransformOutputPin::QueryId(LPWSTR* Id)
{
    CheckPointer(Id, E_POINTER);
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(4 * sizeof(WCHAR)));
    if (*Id == NULL)
        return E_OUTOFMEMORY;
    wcscpy(*Id, L"Out");
    return S_OK;
}

HRESULT CTransformOutputPin::CheckConnect(IPin* pPin)
{
    // The input must be connected first: it fixes what the output can offer.
    if (m_pTransformFilter->m_pInput->IsConnected() == FALSE)
        return E_UNEXPECTED;
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pPin);
    if (FAILED(hr))
        return hr;
    return CBaseOutputPin::CheckConnect(pPin);
}

HRESULT CTransformOutputPin::BreakConnect()
{
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* pReceivePin)
{
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, pReceivePin);
    if (FAILED(hr))
        return hr;
    return CBaseOutputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    return m_pTransformFilter->DecideBufferSize(pAlloc, pProp);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* pmtOut)
{
    // Without an input type there is nothing to check the output type against, so every type is
    // refused.
    if (m_pTransformFilter->m_pInput->IsConnected() == FALSE)
        return E_INVALIDARG;
    return m_pTransformFilter->CheckTransform(&m_pTransformFilter->m_pInput->CurrentMediaType(), pmtOut);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* pmtOut)
{
    HRESULT hr = CBasePin::SetMediaType(pmtOut);
    if (FAILED(hr))
        return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, pmtOut);
}

HRESULT CTransformOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    // The filter decides, and may answer VFW_E_NOT_CONNECTED itself.
    return m_pTransformFilter->GetMediaType(iPosition, pMediaType);
}

STDMETHODIMP CTransformOutputPin::Notify(IBaseFilter*, Quality q)
{
    // The filter may handle it; otherwise it goes upstream.
    HRESULT hr = m_pTransformFilter->AlterQuality(q);
    // S_FALSE alone means that the filter did not act on the message. Any other result, failures
    // included, ends the matter here.
    if (hr != S_FALSE)
        return hr;
    return m_pTransformFilter->m_pInput->PassNotify(q);
}
