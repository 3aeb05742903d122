// Media samples, the base allocator and the memory allocator.
#include "streams.h"

// ======================================================================================
// CMediaSample
// ======================================================================================
CMediaSample::CMediaSample(LPCTSTR, CBaseAllocator* pAllocator, HRESULT* phr, LPBYTE pBuffer, LONG length)
    : m_dwFlags(0),
      m_dwTypeSpecificFlags(0),
      m_pBuffer(pBuffer),
      m_lActual(length),
      m_cbBuffer(length),
      m_pAllocator(pAllocator),
      m_pNext(NULL),
      m_Start(0),
      m_End(0),
      m_MediaStart(0),
      m_MediaEnd(0),
      m_pMediaType(NULL),
      m_dwStreamId(AM_STREAM_MEDIA),
      m_cRef(0)
{
    if (length < 0 && phr != NULL)
        *phr = VFW_E_BUFFER_OVERFLOW;
}

CMediaSample::~CMediaSample()
{
    if (m_pMediaType)
        DeleteMediaType(m_pMediaType);
}

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IMediaSample) || IsEqualIID(riid, IID_IMediaSample2) || IsEqualIID(riid, IID_IUnknown)) {
        *ppv = static_cast<IMediaSample2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef() { return (ULONG)InterlockedIncrement(&m_cRef); }

// The last release hands the sample back to its allocator, cleared.
STDMETHODIMP_(ULONG) CMediaSample::Release()
{
    // At zero the sample is not deleted: it goes back to the free list for a later GetBuffer,
    // hence the resetting of flags and type here. m_Start and m_End keep their old values, and it
    // is the zeroed flags that mark them as not set.
    LONG lRef = InterlockedDecrement(&m_cRef);
    if (lRef == 0) {
        // This has to run while m_dwFlags still holds the type bit: once the flags are zeroed, the
        // copied type would stay with the sample until the next SetMediaType or the destructor.
        if (m_dwFlags & AM_SAMPLE_TYPECHANGED)
            SetMediaType(NULL);
        m_dwFlags = 0;
        m_dwTypeSpecificFlags = 0;
        m_dwStreamId = AM_STREAM_MEDIA;
        // After this call another thread may own the sample, or the allocator may have gone and
        // taken it along, so no member is touched any more and the result comes from the local
        // lRef.
        m_pAllocator->ReleaseBuffer(this);
    }
    return (ULONG)(lRef > 0 ? lRef : 0);
}

HRESULT CMediaSample::SetPointer(BYTE* ptr, LONG cBytes)
{
    if (cBytes < 0)
        return VFW_E_BUFFER_OVERFLOW;
    m_pBuffer = ptr;
    m_cbBuffer = cBytes;
    m_lActual = cBytes;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** ppBuffer)
{
    CheckPointer(ppBuffer, E_POINTER);
    *ppBuffer = m_pBuffer;
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetSize() { return m_cbBuffer; }

// The flags choose one of three answers: no time, start only, or both. With only a start of 1000
// the end is given as 1001 and the result is VFW_S_NO_STOP_TIME, a success code, so SUCCEEDED
// alone does not prove a real stop time. Either pointer may be NULL.
STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd)
{
    if (!(m_dwFlags & AM_SAMPLE_STOPVALID)) {
        if (!(m_dwFlags & AM_SAMPLE_TIMEVALID))
            return VFW_E_SAMPLE_TIME_NOT_SET;
        if (pTimeStart)
            *pTimeStart = m_Start;
        if (pTimeEnd)
            *pTimeEnd = m_Start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    if (pTimeStart)
        *pTimeStart = m_Start;
    if (pTimeEnd)
        *pTimeEnd = m_End;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd)
{
    if (pTimeStart == NULL) {
        m_dwFlags &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
        return S_OK;
    }
    m_Start = *pTimeStart;
    m_dwFlags |= AM_SAMPLE_TIMEVALID;
    // A start without an end also clears a stop flag left by an earlier call; otherwise GetTime
    // would pair the new start with the old end.
    if (pTimeEnd == NULL) {
        m_dwFlags &= ~AM_SAMPLE_STOPVALID;
    } else {
        m_End = *pTimeEnd;
        m_dwFlags |= AM_SAMPLE_STOPVALID;
    }
    return S_OK;
}

STDMETHODIMP CMediaSample::IsSyncPoint() { return (m_dwFlags & AM_SAMPLE_SPLICEPOINT) ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetSyncPoint(BOOL bIsSyncPoint)
{
    if (bIsSyncPoint)
        m_dwFlags |= AM_SAMPLE_SPLICEPOINT;
    else
        m_dwFlags &= ~AM_SAMPLE_SPLICEPOINT;
    return S_OK;
}

STDMETHODIMP CMediaSample::IsPreroll() { return (m_dwFlags & AM_SAMPLE_PREROLL) ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetPreroll(BOOL bIsPreroll)
{
    if (bIsPreroll)
        m_dwFlags |= AM_SAMPLE_PREROLL;
    else
        m_dwFlags &= ~AM_SAMPLE_PREROLL;
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetActualDataLength() { return m_lActual; }

STDMETHODIMP CMediaSample::SetActualDataLength(LONG lActual)
{
    if (lActual < 0 || lActual > m_cbBuffer)
        return VFW_E_BUFFER_OVERFLOW;
    m_lActual = lActual;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType)
{
    CheckPointer(ppMediaType, E_POINTER);
    if (!(m_dwFlags & AM_SAMPLE_TYPECHANGED) || m_pMediaType == NULL) {
        *ppMediaType = NULL;
        return S_FALSE;
    }
    *ppMediaType = CreateMediaType(m_pMediaType);
    return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType)
{
    if (m_pMediaType) {
        DeleteMediaType(m_pMediaType);
        m_pMediaType = NULL;
    }
    if (pMediaType == NULL) {
        m_dwFlags &= ~AM_SAMPLE_TYPECHANGED;
        return S_OK;
    }
    // CreateMediaType copies the type, so the caller may free its own afterwards. When the copy
    // fails the flag is dropped along with the old type, which keeps the rule that a set flag
    // means m_pMediaType is there.
    m_pMediaType = CreateMediaType(pMediaType);
    if (m_pMediaType == NULL) {
        m_dwFlags &= ~AM_SAMPLE_TYPECHANGED;
        return E_OUTOFMEMORY;
    }
    m_dwFlags |= AM_SAMPLE_TYPECHANGED;
    return S_OK;
}

STDMETHODIMP CMediaSample::IsDiscontinuity() { return (m_dwFlags & AM_SAMPLE_DATADISCONTINUITY) ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL bDiscont)
{
    if (bDiscont)
        m_dwFlags |= AM_SAMPLE_DATADISCONTINUITY;
    else
        m_dwFlags &= ~AM_SAMPLE_DATADISCONTINUITY;
    return S_OK;
}

// m_MediaEnd holds the length from the start, not the end itself: for a start of 100 and an end of
// 130, SetMediaTime stores 100 and 30, and this adds them up to 130 again.
STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd)
{
    CheckPointer(pTimeStart, E_POINTER);
    CheckPointer(pTimeEnd, E_POINTER);
    if (!(m_dwFlags & Sample_MediaTimeValid))
        return VFW_E_MEDIA_TIME_NOT_SET;
    *pTimeStart = m_MediaStart;
    *pTimeEnd = m_MediaStart + m_MediaEnd;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd)
{
    if (pTimeStart == NULL) {
        m_dwFlags &= ~Sample_MediaTimeValid;
        return S_OK;
    }
    CheckPointer(pTimeEnd, E_POINTER);
    if (*pTimeEnd < *pTimeStart)
        return E_INVALIDARG;
    m_MediaStart = *pTimeStart;
    m_MediaEnd = (LONG)(*pTimeEnd - *pTimeStart);
    m_dwFlags |= Sample_MediaTimeValid;
    return S_OK;
}

// Copies as much of the property block as the caller has room for: with cbProperties of 8 just
// cbData and dwTypeSpecificFlags go out, and cbData says 8.
STDMETHODIMP CMediaSample::GetProperties(DWORD cbProperties, BYTE* pbProperties)
{
    if (cbProperties == 0)
        return S_OK;
    CheckPointer(pbProperties, E_POINTER);
    AM_SAMPLE2_PROPERTIES props;
    props.cbData = cbProperties < sizeof(props) ? cbProperties : (DWORD)sizeof(props);
    props.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
    props.dwSampleFlags = m_dwFlags & ~Sample_MediaTimeValid;
    props.lActual = m_lActual;
    props.tStart = m_Start;
    props.tStop = m_End;
    props.dwStreamId = m_dwStreamId;
    // Unlike GetMediaType, this hands out the sample's own pointer: the receiver must not free it,
    // and it goes stale with the sample's last release or the next SetMediaType.
    props.pMediaType = (m_dwFlags & AM_SAMPLE_TYPECHANGED) ? m_pMediaType : NULL;
    props.pbBuffer = m_pBuffer;
    props.cbBuffer = m_cbBuffer;
    CopyMemory(pbProperties, &props, props.cbData);
    return S_OK;
}

// Takes the first part of a property block and applies the fields that fit in it whole. The length
// check and the type come first because they can fail, so a refusal comes before the times, the
// length and the stream id are changed.
STDMETHODIMP CMediaSample::SetProperties(DWORD cbProperties, const BYTE* pbProperties)
{
    CheckPointer(pbProperties, E_POINTER);
    AM_SAMPLE2_PROPERTIES props;
    // The smallest block, two DWORDs, reaches to the end of dwTypeSpecificFlags, which is why that
    // field is stored further down without a test.
    if (cbProperties < sizeof(DWORD) * 2 || cbProperties > sizeof(props))
        return E_INVALIDARG;
    ZeroMemory(&props, sizeof props);
    CopyMemory(&props, pbProperties, cbProperties);
    if (props.cbData != cbProperties)
        return E_INVALIDARG;

    // The argument is the offset just past a field. dwSampleFlags is the third DWORD and ends at
    // 12, so a block of 8 bytes leaves the flags alone and one of 12 sets them.
    auto has = [&](size_t end) { return cbProperties >= end; };
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, lActual) + sizeof(LONG)) && props.lActual > m_cbBuffer)
        return VFW_E_BUFFER_OVERFLOW;
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, pMediaType) + sizeof(void*)) &&
        (props.dwSampleFlags & AM_SAMPLE_TYPECHANGED)) {
        HRESULT hr = SetMediaType(props.pMediaType);
        if (FAILED(hr))
            return hr;
    }
    m_dwTypeSpecificFlags = props.dwTypeSpecificFlags;
    // The type bit stays as SetMediaType left it, even when the caller set the flag but passed a
    // NULL type; a media-time bit, which GetProperties hides from callers, is kept as well.
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwSampleFlags) + sizeof(DWORD)))
        m_dwFlags = (m_dwFlags & (Sample_MediaTimeValid | AM_SAMPLE_TYPECHANGED)) |
                    (props.dwSampleFlags & ~AM_SAMPLE_TYPECHANGED);
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, lActual) + sizeof(LONG)))
        m_lActual = props.lActual;
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, tStop) + sizeof(REFERENCE_TIME))) {
        m_Start = props.tStart;
        m_End = props.tStop;
    }
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId) + sizeof(DWORD)))
        m_dwStreamId = props.dwStreamId;
    return S_OK;
}

// ======================================================================================
// CBaseAllocator
// ======================================================================================
CBaseAllocator::CBaseAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, BOOL, BOOL)
    : CUnknown(pName, pUnk),
      m_pFree(NULL),
      m_lFree(0),
      m_lWaiting(0),
      m_lCount(0),
      m_lAllocated(0),
      m_lSize(0),
      m_lAlignment(0),
      m_lPrefix(0),
      m_bChanged(FALSE),
      m_bCommitted(FALSE),
      m_bDecommitInProgress(FALSE)
{
    // A condition variable with the allocator's own lock, not a kernel semaphore: handing a
    // buffer back to a waiting thread stays in the process (under Wine a kernel object costs
    // a wineserver round trip on each side, per sample).
    InitializeConditionVariable(&m_cvFree);
}

CBaseAllocator::~CBaseAllocator() {}

STDMETHODIMP CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IMemAllocator))
        return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

CMediaSample* CBaseAllocator::PopFree()
{
    CMediaSample* p = m_pFree;
    if (p) {
        m_pFree = p->m_pNext;
        p->m_pNext = NULL;
        --m_lFree;
    }
    return p;
}

// Wakes one waiter, since one returned sample can serve one GetBuffer. ReleaseBuffer calls this
// with m_cs held, so m_lWaiting is steady and the woken thread goes on once the lock is free.
void CBaseAllocator::NotifySample()
{
    if (m_lWaiting > 0)
        WakeConditionVariable(&m_cvFree);
}

STDMETHODIMP CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual)
{
    CheckPointer(pRequest, E_POINTER);
    CheckPointer(pActual, E_POINTER);
    CAutoLock cObjectLock(&m_cs);
    if (m_bCommitted)
        return VFW_E_ALREADY_COMMITTED;
    if (m_lAllocated != m_lFree)
        return VFW_E_BUFFERS_OUTSTANDING;
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0)
        return E_INVALIDARG;
    m_lCount = pRequest->cBuffers;
    m_lSize = pRequest->cbBuffer;
    m_lAlignment = pRequest->cbAlign;
    m_lPrefix = pRequest->cbPrefix;
    // Makes CMemAllocator::Alloc rebuild its memory at the next commit, even when the new values
    // equal the old ones.
    m_bChanged = TRUE;
    pActual->cBuffers = m_lCount;
    pActual->cbBuffer = m_lSize;
    pActual->cbAlign = m_lAlignment;
    pActual->cbPrefix = m_lPrefix;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* pActual)
{
    CheckPointer(pActual, E_POINTER);
    CAutoLock cObjectLock(&m_cs);
    pActual->cBuffers = m_lCount;
    pActual->cbBuffer = m_lSize;
    pActual->cbAlign = m_lAlignment;
    pActual->cbPrefix = m_lPrefix;
    return S_OK;
}

// Checks the numbers alone; CMemAllocator calls it first and then makes the samples. Without a
// positive count and size, Commit fails with VFW_E_SIZENOTSET.
HRESULT CBaseAllocator::Alloc()
{
    if (m_lCount <= 0 || m_lSize <= 0)
        return VFW_E_SIZENOTSET;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::Commit()
{
    CAutoLock cObjectLock(&m_cs);
    if (m_bCommitted)
        return S_OK;
    // A decommit still waiting for outstanding samples is simply called off.
    if (m_bDecommitInProgress) {
        // No Alloc is needed: the samples still exist, some free and some out, and those that come
        // back can be handed out again.
        m_bDecommitInProgress = FALSE;
        m_bCommitted = TRUE;
        return S_OK;
    }
    HRESULT hr = Alloc();
    if (FAILED(hr))
        return hr;
    m_bCommitted = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::Decommit()
{
    CAutoLock cObjectLock(&m_cs);
    if (!m_bCommitted)
        return S_OK;
    // Cleared first, so GetBuffer refuses from now on. The samples themselves cannot go while one
    // of them is still out; in that case ReleaseBuffer makes the delayed call to Free when the
    // last one returns.
    m_bCommitted = FALSE;
    if (m_lFree == m_lAllocated)
        Free();
    else
        m_bDecommitInProgress = TRUE;
    // Everyone waiting in GetBuffer now fails with VFW_E_NOT_COMMITTED.
    if (m_lWaiting > 0)
        WakeAllConditionVariable(&m_cvFree);
    return S_OK;
}

// Hands out a free sample or waits for one. The two times are not used, and AM_GBF_NOWAIT is the
// one flag looked at.
STDMETHODIMP CBaseAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*, DWORD dwFlags)
{
    CheckPointer(ppBuffer, E_POINTER);
    *ppBuffer = NULL;
    CMediaSample* pSample = NULL;
    {
        CAutoLock cObjectLock(&m_cs);
        for (;;) {
            if (!m_bCommitted)
                return VFW_E_NOT_COMMITTED;
            pSample = PopFree();
            if (pSample != NULL)
                break;
            if (dwFlags & AM_GBF_NOWAIT)
                return VFW_E_TIMEOUT;
            // Block until a buffer comes back (or the allocator is decommitted): no
            // yielding in between, which only burns the processor another thread needs.
            // A wake-up without a free buffer just looks again.
            ++m_lWaiting;
            // Gives up m_cs while asleep and takes it again before returning; otherwise
            // ReleaseBuffer could not get in to return a sample. Both changes to m_lWaiting
            // therefore happen under the lock.
            SleepConditionVariableCS(&m_cvFree, m_cs.Section(), INFINITE);
            --m_lWaiting;
        }
    }
    // An outstanding sample keeps its allocator.
    AddRef();
    // Set directly and not through AddRef: the sample has just left the free list, and the single
    // reference belongs to the caller.
    pSample->m_cRef = 1;
    *ppBuffer = pSample;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::ReleaseBuffer(IMediaSample* pSample)
{
    CheckPointer(pSample, E_POINTER);
    {
        CAutoLock cObjectLock(&m_cs);
        PushFree(static_cast<CMediaSample*>(pSample));
        NotifySample();
        // With three samples made and one still out when Decommit came, m_lFree goes from 2 to 3
        // here, equals m_lAllocated, and the delayed Free runs.
        if (m_bDecommitInProgress && m_lFree == m_lAllocated) {
            m_bDecommitInProgress = FALSE;
            Free();
        }
    }
    // Pays back the AddRef in GetBuffer. It has to come after the locked block: this may be the
    // last reference, and deleting the allocator destroys m_cs as well.
    Release();
    return S_OK;
}

// ======================================================================================
// CMemAllocator
// ======================================================================================
CMemAllocator::CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseAllocator(pName, pUnk, phr), m_pBuffer(NULL) {}

CMemAllocator::~CMemAllocator()
{
    Decommit();
    ReallyFree();
}

CUnknown* WINAPI CMemAllocator::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CUnknown* p = new (std::nothrow) CMemAllocator(NAME("CMemAllocator"), pUnk, phr);
    if (p == NULL && phr)
        *phr = E_OUTOFMEMORY;
    return p;
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual)
{
    CheckPointer(pRequest, E_POINTER);
    CheckPointer(pActual, E_POINTER);
    ALLOCATOR_PROPERTIES req = *pRequest;
    if (req.cbAlign == 0)
        req.cbAlign = 1;
    // The alignment must be a power of two.
    if (req.cbAlign < 0 || (req.cbAlign & (req.cbAlign - 1)) != 0)
        return VFW_E_BADALIGN;
    if (req.cbBuffer < 0 || req.cbPrefix < 0)
        return E_INVALIDARG;
    // Round the buffer up so that each buffer plus prefix keeps the alignment.
    LONGLONG lSize = (LONGLONG)req.cbBuffer + req.cbPrefix;
    // With alignment 16, buffer 100 and prefix 4 the sum is 104 and the remainder 8, so the sum
    // grows to 112 and the buffer to 108. Blocks laid end to end then start 112 bytes apart, a
    // multiple of 16.
    LONGLONG lRem = lSize % req.cbAlign;
    if (lRem != 0)
        lSize += req.cbAlign - lRem;
    // The sum is kept in 64 bits because rounding up can push a size near the LONG limit past it.
    if (lSize - req.cbPrefix > 0x7FFFFFFF)
        return E_OUTOFMEMORY;
    req.cbBuffer = (LONG)(lSize - req.cbPrefix);
    return CBaseAllocator::SetProperties(&req, pActual);
}

HRESULT CMemAllocator::Alloc()
{
    HRESULT hr = CBaseAllocator::Alloc();
    if (FAILED(hr))
        return hr;
    // The memory of the last commit is kept while the properties stay the same.
    if (m_pBuffer != NULL && !m_bChanged)
        return S_OK;
    ReallyFree();

    LONGLONG lStride = (LONGLONG)m_lSize + m_lPrefix;
    LONGLONG lTotal = lStride * m_lCount;
    // The second test matters where SIZE_T has 32 bits: the cast would cut down a total of 4 GB or
    // more.
    if (lTotal <= 0 || (SIZE_T)lTotal != (ULONGLONG)lTotal)
        return E_OUTOFMEMORY;
    m_pBuffer = static_cast<LPBYTE>(VirtualAlloc(NULL, (SIZE_T)lTotal, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (m_pBuffer == NULL)
        return E_OUTOFMEMORY;

    LPBYTE pNext = m_pBuffer;
    // With a prefix of 4 and a size of 108 the blocks start at 0, 112 and 224, and the samples'
    // data at 4, 116 and 228.
    for (LONG i = 0; i < m_lCount; i++, pNext += lStride) {
        CMediaSample* pSample = new (std::nothrow) CMediaSample(NAME("Default memory media sample"), this, &hr,
                                                                pNext + m_lPrefix, m_lSize);
        if (pSample == NULL) {
            // The samples made so far are in the free list, so this deletes them together with the
            // memory block.
            ReallyFree();
            return E_OUTOFMEMORY;
        }
        PushFree(pSample);
        m_lAllocated++;
    }
    m_bChanged = FALSE;
    return S_OK;
}

void CMemAllocator::ReallyFree()
{
    // Only called with every sample back in the free list.
    while (CMediaSample* p = PopFree())
        delete p;
    m_lAllocated = 0;
    m_lFree = 0;
    if (m_pBuffer) {
        VirtualFree(m_pBuffer, 0, MEM_RELEASE);
        m_pBuffer = NULL;
    }
}

// Returns the allocator with the one reference that the final query takes. Nobody holds a
// reference before that, which is why a failed construction is deleted and not released.
HRESULT WINAPI CreateMemoryAllocator(IMemAllocator** ppAllocator)
{
    CheckPointer(ppAllocator, E_POINTER);
    *ppAllocator = NULL;
    HRESULT hr = S_OK;
    CMemAllocator* p = new (std::nothrow) CMemAllocator(NAME("CMemAllocator"), NULL, &hr);
    if (p == NULL)
        return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete p;
        return hr;
    }
    return p->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(ppAllocator));
}
