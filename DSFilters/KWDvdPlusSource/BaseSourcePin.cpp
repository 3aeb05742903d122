// The source-filter framework: the output pin (offered types, delivery through an
// output queue, seeking for the whole filter, stream identity).
#include "BaseSource.h"

#include <algorithm>

#include <ks.h>
#include <ksmedia.h>

#ifndef AM_PROPERTY_DVDSUBPIC_PALETTE
// CompleteConnect uses this id both to ask for support and to set the palette.
#define AM_PROPERTY_DVDSUBPIC_PALETTE 0
#endif
// {ac390460-43af-11d0-bd6a-003505c103a9}
static const GUID kPropSetDvdSubPic = {0xac390460, 0x43af, 0x11d0, {0xbd, 0x6a, 0x00, 0x35, 0x05, 0xc1, 0x03, 0xa9}};
// {e06d802d-db46-11cf-b4d1-00805f6cbbea}
static const GUID kSubtypeDvdSubpicture = {0xe06d802d, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};

// =====================================================================================
// Output pin
// =====================================================================================
CBaseSourcePin::CBaseSourcePin(CBaseSourceFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName,
                               int streamId, int subStreamId)
    : CBaseOutputPin(NAME("Source output pin"), pFilter, pLock, phr, pName),
      m_StreamId(streamId),
      m_SubStreamId(subStreamId),
      m_Notify(this),
      m_pSource(pFilter)
{
    // These defaults hold until SetPalette replaces the whole 64-byte table. CompleteConnect sends
    // whatever is there at that moment, so another palette has to be set before the pin is
    // connected.
    for (int i = 0; i < 16; ++i) {
        m_Palette[i][0] = 0;
        m_Palette[i][1] = 128;
        m_Palette[i][2] = 128;
        m_Palette[i][3] = 128;
    }
    m_Palette[0][1] = 16;
    m_Palette[7][1] = 235;
    m_Palette[9][1] = 176;
}

CBaseSourcePin::~CBaseSourcePin()
{
    // Deleting the queue also ends its thread and releases the samples it holds.
    delete m_pQueue;
    for (CMediaType* p : m_Types)
        delete p;
}

// The pin counts its own references, whereas the base class would pass them on to the filter. That
// lets a pin held from outside outlive its filter, and it lets SnapshotPins keep a single pin
// alive.
STDMETHODIMP_(ULONG) CBaseSourcePin::NonDelegatingAddRef() { return (ULONG)(++m_cOwnRef); }

STDMETHODIMP_(ULONG) CBaseSourcePin::NonDelegatingRelease()
{
    // The new count is kept in a local variable, because no member may be read after the pin has
    // deleted itself.
    LONG n = --m_cOwnRef;
    if (n == 0)
        delete this;
    return (ULONG)std::max<LONG>(n, 0);
}

CBaseSourceFilter* CBaseSourcePin::Source()
{
    CAutoLock l(&m_csSource);
    return m_pSource;
}

void CBaseSourcePin::Detach()
{
    // Called under the filter lock: nobody else is inside a call that holds it.
    {
        CAutoLock l(&m_csSource);
        m_pSource = nullptr;
    }
    // The base class keeps its own filter pointer, so it is cleared as well as m_pSource.
    m_pFilter = nullptr;
    // The old lock is a member of the filter and may be destroyed with it. Base class methods
    // called later still lock through m_pLock, so it is pointed at a lock the pin owns.
    m_pLock = &m_csDetached;
}

STDMETHODIMP CBaseSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IMediaSeeking)) {
        // Seeking is offered only by the pin that holds the seeking flag, so that an application
        // or the graph does not seek the one source through several pins.
        if (!m_bSeeking) {
            *ppv = NULL;
            return E_NOINTERFACE;
        }
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    }
    if (IsEqualIID(riid, IID_IDvdPlusPinInfo))
        return GetInterface(static_cast<IDvdPlusPinInfo*>(this), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseSourcePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt)
{
    // The base class looks at the filter's state through its filter pointer, which is null after
    // Detach; hence the check before the call. The methods below do the same.
    if (!Source())
        return VFW_E_NOT_CONNECTED;
    return CBaseOutputPin::Connect(pReceivePin, pmt);
}
STDMETHODIMP CBaseSourcePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt)
{
    if (!Source())
        return VFW_E_NOT_CONNECTED;
    return CBaseOutputPin::ReceiveConnection(pConnector, pmt);
}
STDMETHODIMP CBaseSourcePin::Disconnect()
{
    // Nothing is left to do for a detached pin: RemoveAllPins broke the connection before
    // detaching it.
    if (!Source())
        return S_FALSE;
    return CBaseOutputPin::Disconnect();
}
STDMETHODIMP CBaseSourcePin::QueryAccept(const AM_MEDIA_TYPE* pmt)
{
    if (!Source())
        return S_FALSE;
    return CBaseOutputPin::QueryAccept(pmt);
}
STDMETHODIMP CBaseSourcePin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    if (!Source())
        return VFW_E_NOT_CONNECTED;
    return CBaseOutputPin::EnumMediaTypes(ppEnum);
}
STDMETHODIMP CBaseSourcePin::Notify(IBaseFilter* pSender, Quality q)
{
    (void)pSender;
    (void)q;
    // Quality messages from downstream are declined, so delivery is not adapted to a late
    // renderer.
    return E_NOTIMPL;
}

// Stores a copy that the pin owns until its destructor. The order of the calls is the order in
// which GetMediaType offers the types.
HRESULT CBaseSourcePin::AddOfferedType(const CMediaType* pmt)
{
    CMediaType* p = new (std::nothrow) CMediaType(*pmt);
    if (!p)
        return E_OUTOFMEMORY;
    m_Types.push_back(p);
    return S_OK;
}

// Accepts only a type equal to an offered one, including every byte of its format block. The same
// subtype with a different format block is refused.
HRESULT CBaseSourcePin::CheckMediaType(const CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    for (const CMediaType* t : m_Types) {
        // The size is compared before the bytes, so memcmp reads no further than either block, and
        // it is skipped when both are empty.
        if (IsEqualGUID(t->majortype, pmt->majortype) && IsEqualGUID(t->subtype, pmt->subtype) &&
            IsEqualGUID(t->formattype, pmt->formattype) && t->cbFormat == pmt->cbFormat &&
            (t->cbFormat == 0 || memcmp(t->pbFormat, pmt->pbFormat, t->cbFormat) == 0))
            return S_OK;
    }
    return S_FALSE;
}

HRESULT CBaseSourcePin::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    if (iPosition < 0)
        return E_INVALIDARG;
    // VFW_S_NO_MORE_ITEMS is a success code that ends the enumeration, so a caller must compare
    // for it and not rely on FAILED.
    if (iPosition >= (int)m_Types.size())
        return VFW_S_NO_MORE_ITEMS;
    *pmt = *m_Types[iPosition];
    return S_OK;
}

// Asks for 800 buffers of 2560 bytes, about 2 MB for each connection. The result also sets
// m_lBatch, which Active later gives to the output queue.
HRESULT CBaseSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest)
{
    if (!pAlloc || !pRequest)
        return E_POINTER;
    pRequest->cBuffers = m_cBuffers;
    pRequest->cbBuffer = m_cbBuffer;
    pRequest->cbAlign = 1;
    pRequest->cbPrefix = 0;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
    if (FAILED(hr))
        return hr;
    // Smaller buffers are refused, but fewer of them are accepted. With 800 granted the batch
    // below is 20, with 10 it is 5, and with a single buffer it is 1.
    if (actual.cbBuffer < m_cbBuffer || actual.cBuffers < 1)
        return E_FAIL;
    // A batch never holds more than half the buffers: with fewer buffers than a batch the
    // reading thread would wait for a buffer that its own unsent batch holds.
    m_lBatch = std::max<LONG>(1, std::min<LONG>(m_lBatchSize, actual.cBuffers / 2));
    return S_OK;
}

HRESULT CBaseSourcePin::CompleteConnect(IPin* pReceivePin)
{
    CBaseSourceFilter* f = Source();
    if (!f)
        return VFW_E_NOT_CONNECTED;
    // The base class settles the allocator here and through it calls DecideBufferSize. If that
    // fails, neither the election nor the palette is touched.
    HRESULT hr = CBaseOutputPin::CompleteConnect(pReceivePin);
    if (FAILED(hr))
        return hr;
    // The pin already counts as connected at this point, so it can win the election. Seeking does
    // not change hands while the filter is active.
    if (f->IsStopped())
        f->ElectSeekingPin();
    // The palette is an extra for receivers that support the property. If they do not, or if
    // setting it fails, the connection still stands.
    if (IsEqualGUID(m_mt.subtype, kSubtypeDvdSubpicture) && pReceivePin) {
        IKsPropertySet* pProps = NULL;
        if (SUCCEEDED(pReceivePin->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&pProps))) && pProps) {
            DWORD support = 0;
            if (SUCCEEDED(pProps->QuerySupported(kPropSetDvdSubPic, AM_PROPERTY_DVDSUBPIC_PALETTE, &support)) &&
                (support & KSPROPERTY_SUPPORT_SET))
                pProps->Set(kPropSetDvdSubPic, AM_PROPERTY_DVDSUBPIC_PALETTE, NULL, 0, m_Palette, sizeof(m_Palette));
            pProps->Release();
        }
    }
    return S_OK;
}

// Called by the base class when the filter leaves the stopped state, before the reading thread
// starts. It commits the allocator and builds a new output queue on the connected pin.
HRESULT CBaseSourcePin::Active()
{
    // Set first, so that the first sample of the run carries a discontinuity and is preceded by a
    // new segment.
    m_bDiscontinuity = TRUE;
    m_bNewSegmentSent = FALSE;
    if (!IsConnected())
        return S_OK;
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    HRESULT hr = m_pAllocator->Commit();
    if (FAILED(hr))
        return hr;
    delete m_pQueue;
    m_pQueue = NULL;
    hr = S_OK;
    // The queue uses its own thread (no automatic choice) and exact batches: it holds samples back
    // until m_lBatch have gathered. SendAnyway exists to push out what remains below that number.
    COutputQueue* q = new (std::nothrow) COutputQueue(GetConnected(), &hr, FALSE, TRUE, m_lBatch, TRUE,
                                                      m_lListSize, THREAD_PRIORITY_NORMAL);
    if (!q)
        return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete q;
        return hr;
    }
    m_pQueue = q;
    REFERENCE_TIME start = 0, stop = 0;
    double rate = 1.0;
    if (CBaseSourceFilter* f = Source())
        f->GetPositions(&start, &stop, &rate);
    // Negative when the stop is open and the duration is unknown. The pin then refuses to start.
    if (stop < 0)
        return E_FAIL;
    m_tStop = stop;
    m_tLastEnd = 0;
    return S_OK;
}

// Hands the gathered samples to the queue in one call. The lock is held throughout, so a batch
// from another thread cannot get between them. Without a queue the samples go back to the
// allocator and the result is S_FALSE.
HRESULT CBaseSourcePin::FlushPending()
{
    CAutoLock l(&m_csPending);
    if (m_cPending == 0)
        return S_OK;
    LONG n = m_cPending;
    // Reset before the hand-over, because the references pass to the queue and must not be
    // released again by DropPending.
    m_cPending = 0;
    if (!m_pQueue) {
        for (LONG i = 0; i < n; ++i)
            m_Pending[i]->Release();
        return S_FALSE;
    }
    long done = 0;
    return m_pQueue->ReceiveMultiple(m_Pending, n, &done);   // the queue takes the references
}

// Gives the gathered samples back undelivered, so that their buffers return to the allocator.
void CBaseSourcePin::DropPending()
{
    CAutoLock l(&m_csPending);
    for (LONG i = 0; i < m_cPending; ++i)
        m_Pending[i]->Release();
    m_cPending = 0;
}

// Called once the reading thread has been joined by the filter's Stop. Pending samples are
// released before the decommit, as an allocator cannot free its memory while samples are still
// out.
HRESULT CBaseSourcePin::Inactive()
{
    DropPending();
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    HRESULT hr = m_pAllocator->Decommit();
    if (FAILED(hr))
        return hr;
    delete m_pQueue;
    m_pQueue = NULL;
    return S_OK;
}

HRESULT CBaseSourcePin::DeliverEndOfStream()
{
    // The last, partly filled batch has to go ahead of the end mark, or its samples would arrive
    // after the end of the stream.
    FlushPending();
    if (m_pQueue)
        m_pQueue->EOS();
    return S_OK;
}

HRESULT CBaseSourcePin::DeliverBeginFlush()
{
    // Unlike at end-of-stream, waiting samples are thrown away, since they belong to the position
    // being left.
    DropPending();
    if (m_pQueue)
        m_pQueue->BeginFlush();
    return S_OK;
}

HRESULT CBaseSourcePin::DeliverEndFlush()
{
    if (m_pQueue)
        m_pQueue->EndFlush();
    // After a flush the next sample starts afresh: DeliverData marks it as a discontinuity and
    // sends a new segment first.
    m_bDiscontinuity = TRUE;
    m_bNewSegmentSent = FALSE;
    return S_OK;
}

HRESULT CBaseSourcePin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    if (!m_pQueue)
        return VFW_E_NOT_CONNECTED;
    // Samples gathered so far belong to the old segment, so they enter the queue before the new
    // one is announced.
    FlushPending();
    m_bNewSegmentSent = TRUE;
    m_pQueue->NewSegment(tStart, tStop, dRate);
    return S_OK;
}

// Moves the pin's own batch into the queue and then tells the queue to send it although it is not
// full. Both steps are needed, because samples can wait in either place.
void CBaseSourcePin::SendAnyway()
{
    FlushPending();
    if (m_pQueue)
        m_pQueue->SendAnyway();
}

// Copies the parser's bytes into a buffer from the allocator, stamps it and adds it to the batch.
// An unconnected or inactive pin drops the data and returns S_FALSE, which is no error.
HRESULT CBaseSourcePin::DeliverData(const BYTE* pData, LONG cb, REFERENCE_TIME t, BOOL bHasTime)
{
    if (!IsConnected() || !m_pQueue)
        return S_FALSE;
    IMediaSample* pSample = NULL;
    // Waits here when all buffers are in use. A decommit makes the call fail, which is how Stop
    // frees a blocked reading thread.
    HRESULT hr = GetDeliveryBuffer(&pSample, NULL, NULL, 0);
    if (FAILED(hr))
        return hr;
    if (!pSample)
        return S_FALSE;
    // Data larger than the buffer is refused, not cut. The sample is released at once so that its
    // buffer is not lost to the pool.
    if (cb < 0 || pSample->GetSize() < cb) {
        pSample->Release();
        return E_INVALIDARG;
    }
    BYTE* p = NULL;
    pSample->GetPointer(&p);
    if (cb)
        memcpy(p, pData, size_t(cb));
    pSample->SetActualDataLength(cb);
    // Read and cleared in one atomic step, because other threads set this flag when they seek or
    // flush.
    if (m_bDiscontinuity.exchange(FALSE)) {
        pSample->SetDiscontinuity(TRUE);
        REFERENCE_TIME start = 0, stop = 0;
        double rate = 1.0;
        if (CBaseSourceFilter* f = Source())
            f->GetPositions(&start, &stop, &rate);
        // The current sample is not in the batch yet, so the new segment falls between the earlier
        // samples and this one.
        DeliverNewSegment(start, stop, rate);
    }
    // A timed sample gets the shortest length, one unit of 100 ns, so t = 900000 gives 900000 to
    // 900001. Data without a time is given neither a time nor a sync point.
    if (bHasTime) {
        REFERENCE_TIME tStart = t, tEnd = t + 1;
        pSample->SetTime(&tStart, &tEnd);
        pSample->SetSyncPoint(TRUE);
        m_tLastEnd = tEnd;
    }
    ++m_cSamples;
    {
        CAutoLock l(&m_csPending);
        m_Pending[m_cPending++] = pSample;
        // The batch is full at m_lBatch samples. The second test keeps the index within the 20
        // slots of m_Pending if the batch size is ever raised above that.
        if (m_cPending < m_lBatch && m_cPending < (LONG)(sizeof(m_Pending) / sizeof(m_Pending[0])))
            return S_OK;
    }
    return FlushPending();
}

// ---- IMediaSeeking --------------------------------------------------------------------
static const DWORD kSeekCaps = 0x3F;

STDMETHODIMP CBaseSourcePin::GetCapabilities(DWORD* p)
{
    CheckPointer(p, E_POINTER);
    *p = kSeekCaps;
    return S_OK;
}
STDMETHODIMP CBaseSourcePin::CheckCapabilities(DWORD* p)
{
    CheckPointer(p, E_POINTER);
    // S_OK only if each requested bit is among the offered ones: a request of 0x41 gives S_FALSE,
    // because 0x40 lies outside 0x3F.
    return (*p & ~kSeekCaps) == 0 ? S_OK : S_FALSE;
}
STDMETHODIMP CBaseSourcePin::IsFormatSupported(const GUID* p)
{
    CheckPointer(p, E_POINTER);
    return IsEqualGUID(*p, TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
}
STDMETHODIMP CBaseSourcePin::QueryPreferredFormat(GUID* p)
{
    CheckPointer(p, E_POINTER);
    *p = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}
STDMETHODIMP CBaseSourcePin::GetTimeFormat(GUID* p)
{
    CheckPointer(p, E_POINTER);
    *p = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}
STDMETHODIMP CBaseSourcePin::IsUsingTimeFormat(const GUID* p)
{
    CheckPointer(p, E_POINTER);
    return IsEqualGUID(*p, TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
}
// Choosing a format also settles who controls seeking. Media time claims ownership for this pin
// and fails while another pin has it; TIME_FORMAT_NONE gives it up again.
STDMETHODIMP CBaseSourcePin::SetTimeFormat(const GUID* p)
{
    CheckPointer(p, E_POINTER);
    CBaseSourceFilter* f = Source();
    if (!f)
        return E_UNEXPECTED;
    if (IsEqualGUID(*p, TIME_FORMAT_MEDIA_TIME))
        return f->RequestSeekingOwner(this) ? S_OK : E_NOTIMPL;
    if (IsEqualGUID(*p, TIME_FORMAT_NONE)) {
        f->ReleaseSeekingOwner(this);
        return S_OK;
    }
    return E_NOTIMPL;
}
// Succeeds even when the duration is unknown or the pin is detached, and then reports -1.
STDMETHODIMP CBaseSourcePin::GetDuration(LONGLONG* p)
{
    CheckPointer(p, E_POINTER);
    CBaseSourceFilter* f = Source();
    *p = f ? f->Duration() : -1;
    return S_OK;
}
STDMETHODIMP CBaseSourcePin::GetStopPosition(LONGLONG* p)
{
    CheckPointer(p, E_POINTER);
    CBaseSourceFilter* f = Source();
    if (!f)
        return E_UNEXPECTED;
    REFERENCE_TIME s, e;
    double r;
    // An open stop is reported as the duration, since the filter's GetPositions replaces it.
    f->GetPositions(&s, &e, &r);
    *p = e;
    return S_OK;
}
STDMETHODIMP CBaseSourcePin::GetCurrentPosition(LONGLONG*) { return E_NOTIMPL; }
STDMETHODIMP CBaseSourcePin::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                               const GUID* pSourceFormat)
{
    CheckPointer(pTarget, E_POINTER);
    // A null format means the current one, which can only be media time. Once both formats pass
    // this test the conversion is a plain copy.
    if ((pTargetFormat && !IsEqualGUID(*pTargetFormat, TIME_FORMAT_MEDIA_TIME)) ||
        (pSourceFormat && !IsEqualGUID(*pSourceFormat, TIME_FORMAT_MEDIA_TIME)))
        return E_INVALIDARG;
    *pTarget = Source;
    return S_OK;
}
// Works out the new start and stop from the stored segment and passes them to the filter. A
// relative start counts from the stored start, not from the playing position: 10 s stored plus 5 s
// gives 15 s.
STDMETHODIMP CBaseSourcePin::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                          DWORD dwStopFlags)
{
    CBaseSourceFilter* f = Source();
    if (!f)
        return E_UNEXPECTED;
    REFERENCE_TIME start, stop;
    double rate;
    f->GetPositions(&start, &stop, &rate);
    // The mask removes modifier flags, so only the kind of positioning is compared below.
    DWORD cur = dwCurrentFlags & AM_SEEKING_PositioningBitsMask;
    DWORD stp = dwStopFlags & AM_SEEKING_PositioningBitsMask;
    REFERENCE_TIME newStart = start, newStop = stop;
    if (cur == AM_SEEKING_AbsolutePositioning && pCurrent)
        newStart = *pCurrent;
    else if (cur == AM_SEEKING_RelativePositioning && pCurrent)
        newStart = start + *pCurrent;
    if (stp == AM_SEEKING_AbsolutePositioning && pStop)
        newStop = *pStop;
    else if (stp == AM_SEEKING_RelativePositioning && pStop)
        newStop = stop + *pStop;
    // A new start makes a full seek that takes the stop along.
    if (cur != AM_SEEKING_NoPositioning)
        return f->SetPositions(newStart, newStop, rate);
    // A new stop alone is just stored, without flushing or restarting the thread. With neither
    // given, nothing changes and the result is S_FALSE.
    if (stp != AM_SEEKING_NoPositioning) {
        f->SetStopOnly(newStop);
        return S_OK;
    }
    return S_FALSE;
}
STDMETHODIMP CBaseSourcePin::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop)
{
    CBaseSourceFilter* f = Source();
    if (!f)
        return E_UNEXPECTED;
    REFERENCE_TIME s, e;
    double r;
    f->GetPositions(&s, &e, &r);
    if (pCurrent)
        *pCurrent = s;
    if (pStop)
        *pStop = e;
    return S_OK;
}
// The whole title counts as available, from 0 to the duration, or to -1 when that is unknown.
STDMETHODIMP CBaseSourcePin::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest)
{
    if (pEarliest)
        *pEarliest = 0;
    if (pLatest) {
        CBaseSourceFilter* f = Source();
        *pLatest = f ? f->Duration() : -1;
    }
    return S_OK;
}
STDMETHODIMP CBaseSourcePin::SetRate(double dRate)
{
    CBaseSourceFilter* f = Source();
    if (!f)
        return E_UNEXPECTED;
    // The rate belongs to the whole filter, so only the pin that owns seeking, or can claim it
    // now, changes it. For other pins the call succeeds without effect. The value goes downstream
    // with the next segment that is sent.
    if (f->RequestSeekingOwner(this))
        f->SetRateValue(dRate);
    return S_OK;
}
STDMETHODIMP CBaseSourcePin::GetRate(double* p)
{
    CheckPointer(p, E_POINTER);
    CBaseSourceFilter* f = Source();
    *p = f ? f->Rate() : 1.0;
    return S_OK;
}
STDMETHODIMP CBaseSourcePin::GetPreroll(LONGLONG* p)
{
    CheckPointer(p, E_POINTER);
    *p = 0;
    return S_OK;
}

// ---- IDvdPlusPinInfo ------------------------------------------------------------------
STDMETHODIMP CBaseSourcePin::GetVideoInfo(DvdVideoStreamInfo* p)
{
    CheckPointer(p, E_POINTER);
    // The structure is cleared first, so fields this pin does not know read as zero; only the size
    // and the stream id are filled in.
    memset(p, 0, sizeof(*p));
    p->dwSize = sizeof(*p);
    p->dwStreamId = (uint32_t)m_StreamId;
    return S_OK;
}
STDMETHODIMP CBaseSourcePin::GetAudioInfo(DvdAudioStreamInfo* p)
{
    CheckPointer(p, E_POINTER);
    memset(p, 0, sizeof(*p));
    p->dwSize = sizeof(*p);
    // The sub-stream id identifies the track when there is one, and 0 means there is none. Stream
    // 0xBD with sub-stream 0x80 reports 0x80, while stream 0xC0 with sub-stream 0 reports 0xC0.
    p->dwStreamId = (uint32_t)(m_SubStreamId ? m_SubStreamId : m_StreamId);
    return S_OK;
}
STDMETHODIMP CBaseSourcePin::GetSubpictureInfo(DvdSubpictureInfo* p)
{
    CheckPointer(p, E_POINTER);
    memset(p, 0, sizeof(*p));
    p->dwSize = sizeof(*p);
    // Same choice as for audio: several subpicture tracks can share one stream id and differ only
    // in the sub-stream.
    p->dwStreamId = (uint32_t)(m_SubStreamId ? m_SubStreamId : m_StreamId);
    return S_OK;
}

