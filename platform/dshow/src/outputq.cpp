// COutputQueue.
#include "streams.h"
#include <vector>

namespace {
IMediaSample* const EOS_PACKET = reinterpret_cast<IMediaSample*>(static_cast<LONG_PTR>(-1));
IMediaSample* const SEND_PACKET = reinterpret_cast<IMediaSample*>(static_cast<LONG_PTR>(-2));
IMediaSample* const NEW_SEGMENT = reinterpret_cast<IMediaSample*>(static_cast<LONG_PTR>(-3));
}  // namespace

COutputQueue::COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto, BOOL bQueue, LONG lBatchSize,
                           BOOL bBatchExact, LONG lListSize, DWORD dwPriority, bool bFlushingOpt)
    : m_pPin(pInputPin),
      m_pInputPin(NULL),
      m_bBatchExact(bBatchExact && lBatchSize > 1),
      m_lBatchSize(lBatchSize > 0 ? lBatchSize : 1),
      m_List(NULL),
      m_Segments(NULL, DEFAULTCACHE),
      m_evFlushComplete(FALSE),
      m_hThread(NULL),
      m_ppSamples(NULL),
      m_nBatched(0),
      m_lWaiting(0),
      m_bSendAnyway(FALSE),
      m_bTerminate(FALSE),
      m_bFlushing(FALSE),
      m_bFlushed(TRUE),
      m_bFlushingOpt(bFlushingOpt),
      m_bDelivering(FALSE),
      m_hr(S_OK),
      m_hEventPop(NULL)
{
    // The thread waits on a condition variable with the queue's own lock, not on a kernel
    // semaphore: a hand-over stays in the process (under Wine a kernel object costs a
    // wineserver round trip on each side, per batch).
    InitializeConditionVariable(&m_cvWork);
    HRESULT hr = S_OK;
    if (pInputPin == NULL) {
        hr = E_POINTER;
    } else {
        m_pPin->AddRef();
        hr = m_pPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
    }
    if (SUCCEEDED(hr)) {
        m_ppSamples = new (std::nothrow) IMediaSample*[m_lBatchSize];
        if (m_ppSamples == NULL)
            hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) {
        // Queue only where a Receive downstream may block, unless told.
        BOOL bQueueIt = bAuto ? (m_pInputPin->ReceiveCanBlock() != S_FALSE) : bQueue;
        if (bQueueIt) {
            m_List = new (std::nothrow) CGenericList<IMediaSample>(NULL, lListSize);
            if (m_List == NULL) {
                hr = E_OUTOFMEMORY;
            } else {
                DWORD dwThreadId = 0;
                m_hThread = CreateThread(NULL, 0, InitialThreadProc, this, 0, &dwThreadId);
                if (m_hThread == NULL)
                    hr = HRESULT_FROM_WIN32(GetLastError());
                else
                    SetThreadPriority(m_hThread, (int)dwPriority);
            }
        }
    }
    if (FAILED(hr) && phr != NULL && SUCCEEDED(*phr))
        *phr = hr;
}

COutputQueue::~COutputQueue()
{
    if (m_hThread) {
        {
            CAutoLock lck(this);
            m_bTerminate = TRUE;
            NotifyThread();
        }
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
    }
    FreeSamples();
    delete m_List;
    delete[] m_ppSamples;
    if (m_pInputPin)
        m_pInputPin->Release();
    if (m_pPin)
        m_pPin->Release();
}

DWORD WINAPI COutputQueue::InitialThreadProc(LPVOID pv)
{
    HRESULT hrCo = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    DWORD r = static_cast<COutputQueue*>(pv)->ThreadProc();
    if (SUCCEEDED(hrCo))
        CoUninitialize();
    return r;
}

void COutputQueue::NotifyThread()
{
    if (m_lWaiting > 0)
        WakeConditionVariable(&m_cvWork);
}

void COutputQueue::FreeSamples()
{
    CAutoLock lck(this);
    if (m_List) {
        while (m_List->GetCount() > 0) {
            IMediaSample* p = m_List->RemoveHead();
            if (!IsSpecialSample(p))
                p->Release();
        }
    }
    m_Segments.RemoveAll();
    if (!m_bDelivering) {
        for (LONG i = 0; i < m_nBatched; i++)
            m_ppSamples[i]->Release();
        m_nBatched = 0;
    }
}

// The thread of the queued mode: builds batches from the list and hands them, and the
// end-of-stream and new-segment markers between them, downstream in order.
DWORD COutputQueue::ThreadProc()
{
    for (;;) {
        IMediaSample* pSpecial = NULL;
        CSegment seg = {0, 0, 1.0};
        BOOL bDeliver = FALSE;

        Lock();
        for (;;) {
            if (m_bTerminate) {
                Unlock();
                return 0;
            }
            while (m_List->GetCount() > 0 && m_nBatched < m_lBatchSize) {
                IMediaSample* p = m_List->GetHead();
                if (IsSpecialSample(p)) {
                    if (m_nBatched > 0) {
                        bDeliver = TRUE;   // what came before the marker goes first
                        break;
                    }
                    m_List->RemoveHead();
                    if (p == NEW_SEGMENT) {
                        CSegment* ps = m_Segments.RemoveHead();
                        if (ps) {
                            seg = *ps;
                            delete ps;
                        }
                    }
                    if (p == SEND_PACKET) {
                        continue;   // nothing batched: nothing to send
                    }
                    pSpecial = p;
                    break;
                }
                m_List->RemoveHead();
                m_ppSamples[m_nBatched++] = p;
                if (m_hEventPop)
                    SetEvent(m_hEventPop);
            }
            if (pSpecial != NULL || bDeliver)
                break;
            if (m_nBatched == m_lBatchSize)
                break;
            if (m_nBatched > 0 && (!m_bBatchExact || m_bSendAnyway))
                break;
            // A wake-up with nothing new just looks again.
            ++m_lWaiting;
            SleepConditionVariableCS(&m_cvWork, Section(), INFINITE);
            --m_lWaiting;
        }
        m_bSendAnyway = FALSE;
        m_bDelivering = TRUE;
        LONG nBatched = m_nBatched;
        HRESULT hrQueue = m_hr;
        Unlock();

        HRESULT hr = S_OK;
        if (pSpecial == EOS_PACKET) {
            hr = m_pPin->EndOfStream();
        } else if (pSpecial == NEW_SEGMENT) {
            hr = m_pPin->NewSegment(seg.tStart, seg.tStop, seg.dRate);
        } else if (nBatched > 0) {
            if (hrQueue == S_OK) {
                long nProcessed = 0;
                hr = m_pInputPin->ReceiveMultiple(m_ppSamples, nBatched, &nProcessed);
            }
            for (LONG i = 0; i < nBatched; i++)
                m_ppSamples[i]->Release();
        }

        Lock();
        if (nBatched > 0 && pSpecial == NULL) {
            m_nBatched = 0;
            // The first refusal from downstream stops delivery until a flush or Reset.
            if (hr != S_OK && m_hr == S_OK && !m_bFlushing)
                m_hr = hr;
        }
        m_bDelivering = FALSE;
        BOOL bFlushing = m_bFlushing;
        Unlock();
        if (bFlushing)
            m_evFlushComplete.Set();   // EndFlush may be waiting for this delivery
    }
}

HRESULT COutputQueue::DeliverBatch()
{
    // Direct mode, m_cs held on entry and on return; the call downstream runs unlocked.
    LONG n = m_nBatched;
    if (n == 0)
        return S_OK;
    std::vector<IMediaSample*> batch(m_ppSamples, m_ppSamples + n);
    m_nBatched = 0;
    HRESULT hrQueue = m_hr;
    m_bDelivering = TRUE;
    Unlock();
    HRESULT hr = S_OK;
    if (hrQueue == S_OK) {
        long nProcessed = 0;
        hr = m_pInputPin->ReceiveMultiple(batch.data(), n, &nProcessed);
    }
    for (IMediaSample* p : batch)
        p->Release();
    Lock();
    m_bDelivering = FALSE;
    if (hr != S_OK && m_hr == S_OK && !m_bFlushing)
        m_hr = hr;
    if (m_bFlushing)
        m_evFlushComplete.Set();
    return hrQueue != S_OK ? hrQueue : hr;
}

void COutputQueue::QueueSample(IMediaSample* pSample)
{
    if (m_List->AddTail(pSample) == NULL) {
        if (!IsSpecialSample(pSample))
            pSample->Release();
        return;
    }
    // A sample that cannot complete an exact batch leaves the waiting thread asleep: it would
    // only move the sample into its batch and wait again. A marker always wakes it.
    if (!IsSpecialSample(pSample) && m_bBatchExact && !m_bSendAnyway &&
        m_List->GetCount() + m_nBatched < m_lBatchSize)
        return;
    NotifyThread();
}

HRESULT COutputQueue::Receive(IMediaSample* pSample)
{
    long nProcessed = 0;
    return ReceiveMultiple(&pSample, 1, &nProcessed);
}

HRESULT COutputQueue::ReceiveMultiple(IMediaSample** ppSamples, long nSamples, long* nSamplesProcessed)
{
    CheckPointer(ppSamples, E_POINTER);
    if (nSamplesProcessed)
        *nSamplesProcessed = 0;
    CAutoLock lck(this);

    // Refused: while flushing, and after downstream refused.
    if (m_bFlushing || m_hr != S_OK) {
        for (long i = 0; i < nSamples; i++)
            ppSamples[i]->Release();
        return m_bFlushing ? S_FALSE : m_hr;
    }
    m_bFlushed = FALSE;

    if (IsQueued()) {
        for (long i = 0; i < nSamples; i++)
            QueueSample(ppSamples[i]);
        if (nSamplesProcessed)
            *nSamplesProcessed = nSamples;
        return S_OK;
    }

    HRESULT hr = S_OK;
    for (long i = 0; i < nSamples; i++) {
        if (m_hr != S_OK) {
            ppSamples[i]->Release();
            continue;
        }
        m_ppSamples[m_nBatched++] = ppSamples[i];
        if (nSamplesProcessed)
            (*nSamplesProcessed)++;
        if (m_nBatched == m_lBatchSize) {
            hr = DeliverBatch();
        }
    }
    if (m_nBatched > 0 && !m_bBatchExact && m_hr == S_OK)
        hr = DeliverBatch();
    return hr != S_OK ? hr : m_hr;
}

void COutputQueue::EOS()
{
    CAutoLock lck(this);
    if (IsQueued()) {
        QueueSample(EOS_PACKET);
        return;
    }
    DeliverBatch();
    Unlock();
    m_pPin->EndOfStream();
    Lock();
}

void COutputQueue::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    CAutoLock lck(this);
    if (IsQueued()) {
        CSegment* ps = new (std::nothrow) CSegment{tStart, tStop, dRate};
        if (ps == NULL)
            return;
        if (m_Segments.AddTail(ps) == NULL) {
            delete ps;
            return;
        }
        QueueSample(NEW_SEGMENT);
        return;
    }
    DeliverBatch();
    Unlock();
    m_pPin->NewSegment(tStart, tStop, dRate);
    Lock();
}

void COutputQueue::SendAnyway()
{
    CAutoLock lck(this);
    if (IsQueued()) {
        m_bSendAnyway = TRUE;
        // Nothing queued or batched: the marker would be passed over; the flag alone makes
        // the next sample go out at once, as after the marker.
        if (m_List->GetCount() == 0 && m_nBatched == 0)
            return;
        QueueSample(SEND_PACKET);
        return;
    }
    DeliverBatch();
}

void COutputQueue::BeginFlush()
{
    {
        CAutoLock lck(this);
        m_bFlushing = TRUE;
        m_bFlushed = TRUE;
        m_bSendAnyway = FALSE;
    }
    FreeSamples();
    // Downstream lets go of what it holds, so a delivery in progress returns.
    m_pPin->BeginFlush();
}

void COutputQueue::EndFlush()
{
    // Wait until the thread is out of its last call downstream.
    for (;;) {
        {
            CAutoLock lck(this);
            if (!m_bDelivering) {
                // Samples batched during the flush are dropped.
                for (LONG i = 0; i < m_nBatched; i++)
                    m_ppSamples[i]->Release();
                m_nBatched = 0;
                break;
            }
        }
        m_evFlushComplete.Wait(50);
    }
    m_pPin->EndFlush();
    CAutoLock lck(this);
    m_bFlushing = FALSE;
    m_hr = S_OK;
}

void COutputQueue::Reset()
{
    CAutoLock lck(this);
    m_hr = S_OK;
}

BOOL COutputQueue::IsIdle()
{
    CAutoLock lck(this);
    return !m_bDelivering && m_nBatched == 0 && (m_List == NULL || m_List->GetCount() == 0);
}
