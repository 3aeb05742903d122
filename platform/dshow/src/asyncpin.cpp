// The pull-model output pin (IAsyncReader). Requests are served in WaitForNext, in the
// caller's thread, in the order they came; a flush hands every waiting sample back unread.
#include "streams.h"
#include "asyncpin.h"

// Queues read requests against media samples and completes them later: Request checks and queues a
// sample, WaitForNext takes the oldest one and ReadSample fills it through ReadAt. SyncRead and
// SyncReadAligned go straight to the read and look at neither the queue nor the flush state.
// m_csQueue guards m_queue and m_bFlushing. m_hWork is a manual-reset event, set by a new request
// or a flush, so one signal can wake several waiting threads. The queue owns a reference on each
// sample until WaitForNext passes it on or the pin releases it.
CAsyncOutputPin::CAsyncOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                                 LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT), m_bFlushing(false),
      m_hWork(CreateEventW(NULL, TRUE, FALSE, NULL))
{
    // A failure already in *phr is kept; the event's error only replaces a success code.
    if (m_hWork == NULL && phr != NULL && SUCCEEDED(*phr))
        *phr = HRESULT_FROM_WIN32(GetLastError());
}

CAsyncOutputPin::~CAsyncOutputPin()
{
    for (Pending& p : m_queue)
        p.sample->Release();
    if (m_hWork != NULL)
        CloseHandle(m_hWork);
}

STDMETHODIMP CAsyncOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IAsyncReader))
        return GetInterface(static_cast<IAsyncReader*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CAsyncOutputPin::CheckConnect(IPin* pPin)
{
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr))
        return hr;
    // A flush left open by the last connection would make Request refuse the new peer's samples.
    CAutoLock lock(&m_csQueue);
    m_bFlushing = false;
    return S_OK;
}

HRESULT CAsyncOutputPin::BreakConnect()
{
    // Samples still queued belong to the peer's allocator: hand them back by releasing them.
    CAutoLock lock(&m_csQueue);
    for (Pending& p : m_queue)
        p.sample->Release();
    m_queue.clear();
    ResetEvent(m_hWork);
    return CBasePin::BreakConnect();
}

STDMETHODIMP CAsyncOutputPin::RequestAllocator(IMemAllocator* pPreferred, ALLOCATOR_PROPERTIES* pProps,
                                               IMemAllocator** ppActual)
{
    CheckPointer(pProps, E_POINTER);
    CheckPointer(ppActual, E_POINTER);
    *ppActual = NULL;
    ALLOCATOR_PROPERTIES want = *pProps;
    if (want.cbAlign == 0)
        want.cbAlign = 1;   // any alignment suits a memory read
    ALLOCATOR_PROPERTIES got = {};
    // The peer's allocator is used only if it accepts the properties, otherwise the pin makes its
    // own. Either way the caller receives one reference to release.
    if (pPreferred != NULL) {
        HRESULT hr = pPreferred->SetProperties(&want, &got);
        if (SUCCEEDED(hr)) {
            pPreferred->AddRef();
            *ppActual = pPreferred;
            return S_OK;
        }
    }
    IMemAllocator* pAlloc = NULL;
    HRESULT hr = CreateMemoryAllocator(&pAlloc);
    if (FAILED(hr))
        return hr;
    hr = pAlloc->SetProperties(&want, &got);
    if (FAILED(hr)) {
        pAlloc->Release();
        return hr;
    }
    *ppActual = pAlloc;
    return S_OK;
}

// Queues the sample and returns without reading. Sample times are byte positions times UNITS
// (10,000,000): bytes 512 to 1024 are a start of 5,120,000,000 and a stop of 10,240,000,000.
STDMETHODIMP CAsyncOutputPin::Request(IMediaSample* pSample, DWORD_PTR dwUser)
{
    CheckPointer(pSample, E_POINTER);
    REFERENCE_TIME tStart, tStop;
    HRESULT hr = pSample->GetTime(&tStart, &tStop);
    if (FAILED(hr))
        return hr;
    if (tStart < 0 || tStop < tStart || (tStop - tStart) / UNITS > pSample->GetSize())
        return E_INVALIDARG;
    CAutoLock lock(&m_csQueue);
    // Nothing new gets in during a flush, so the queue can only drain.
    if (m_bFlushing)
        return VFW_E_WRONG_STATE;
    pSample->AddRef();
    m_queue.push_back({pSample, dwUser});
    SetEvent(m_hWork);
    return S_OK;
}

// The caller owns any sample returned in *ppSample, even when the result is a failure from the
// read or a flush, so it must check the pointer as well as the HRESULT. After a timeout the
// pointer is NULL.
STDMETHODIMP CAsyncOutputPin::WaitForNext(DWORD dwTimeout, IMediaSample** ppSample, DWORD_PTR* pdwUser)
{
    CheckPointer(ppSample, E_POINTER);
    CheckPointer(pdwUser, E_POINTER);
    *ppSample = NULL;
    *pdwUser = 0;
    const DWORD begin = GetTickCount();
    Pending next;
    bool flushing = false;
    for (;;) {
        DWORD wait = dwTimeout;
        if (dwTimeout != INFINITE) {
            // Unsigned subtraction stays right when the tick count wraps. With a timeout of 100
            // and 30 spent, the next wait is 70; from 100 on it is 0, which still picks up a ready
            // request.
            const DWORD spent = GetTickCount() - begin;
            wait = spent >= dwTimeout ? 0 : dwTimeout - spent;
        }
        if (WaitForSingleObject(m_hWork, wait) != WAIT_OBJECT_0)
            return VFW_E_TIMEOUT;
        CAutoLock lock(&m_csQueue);
        flushing = m_bFlushing;
        if (!m_queue.empty()) {
            next = m_queue.front();
            m_queue.pop_front();
            // During a flush the event stays set even with the queue empty, so further callers
            // return at once instead of blocking.
            if (m_queue.empty() && !m_bFlushing)
                ResetEvent(m_hWork);
            break;
        }
        // Flushing with nothing left: the caller's loop ends here.
        if (flushing)
            return VFW_E_WRONG_STATE;
        // Another thread took the request first: wait on for the rest of the time.
        ResetEvent(m_hWork);
    }
    *ppSample = next.sample;   // the queue's reference goes to the caller
    *pdwUser = next.user;
    if (flushing)
        return VFW_E_WRONG_STATE;
    // The lock ended with the loop, so a slow read holds up neither Request nor BeginFlush.
    return ReadSample(next.sample);
}

HRESULT CAsyncOutputPin::ReadSample(IMediaSample* pSample)
{
    REFERENCE_TIME tStart, tStop;
    HRESULT hr = pSample->GetTime(&tStart, &tStop);
    if (FAILED(hr))
        return hr;
    const LONGLONG pos = tStart / UNITS;
    // Each end is rounded down by itself, so the count can be one more than Request worked out:
    // 0.5 to 2.0 UNITS is 1 byte there but 2 - 0 = 2 here. Hence the second size check below.
    const LONGLONG want = tStop / UNITS - pos;
    BYTE* buffer = NULL;
    hr = pSample->GetPointer(&buffer);
    if (FAILED(hr))
        return hr;
    if (want < 0 || want > pSample->GetSize())
        return E_INVALIDARG;
    LONG got = 0;
    hr = ReadAt(pos, static_cast<LONG>(want), buffer, &got);
    if (FAILED(hr))
        return hr;
    pSample->SetActualDataLength(got);
    // The sample's stop time tells the caller where the data really ended.
    REFERENCE_TIME tEnd = (pos + got) * UNITS;
    pSample->SetTime(&tStart, &tEnd);
    // A short read still succeeds: 100 bytes got out of 512 wanted at position 512 set the stop
    // time to 612 * UNITS and return S_FALSE.
    return got == want ? S_OK : S_FALSE;
}

STDMETHODIMP CAsyncOutputPin::SyncReadAligned(IMediaSample* pSample)
{
    CheckPointer(pSample, E_POINTER);
    return ReadSample(pSample);
}

STDMETHODIMP CAsyncOutputPin::SyncRead(LONGLONG llPosition, LONG lLength, BYTE* pBuffer)
{
    CheckPointer(pBuffer, E_POINTER);
    if (llPosition < 0 || lLength < 0)
        return E_INVALIDARG;
    LONG got = 0;
    HRESULT hr = ReadAt(llPosition, lLength, pBuffer, &got);
    if (FAILED(hr))
        return hr;
    return got == lLength ? S_OK : S_FALSE;
}

STDMETHODIMP CAsyncOutputPin::Length(LONGLONG* pTotal, LONGLONG* pAvailable)
{
    CheckPointer(pTotal, E_POINTER);
    CheckPointer(pAvailable, E_POINTER);
    HRESULT hr = GetLength(pTotal);
    if (SUCCEEDED(hr))
        *pAvailable = *pTotal;
    return hr;
}

STDMETHODIMP CAsyncOutputPin::BeginFlush(void)
{
    CAutoLock lock(&m_csQueue);
    m_bFlushing = true;
    // Wakes waiting threads even when nothing is queued. Queued samples are not released here;
    // callers collect them through WaitForNext.
    SetEvent(m_hWork);
    return S_OK;
}

STDMETHODIMP CAsyncOutputPin::EndFlush(void)
{
    CAutoLock lock(&m_csQueue);
    m_bFlushing = false;
    // Samples not yet collected keep the event set, and WaitForNext then reads them as ordinary
    // requests.
    if (m_queue.empty())
        ResetEvent(m_hWork);
    return S_OK;
}
