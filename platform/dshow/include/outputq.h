// COutputQueue: passes samples, end of stream and new segments to a downstream input pin,
// either on a thread of its own (queued) or on the caller's thread in batches (direct).
#pragma once
#include <windows.h>
#include <strmif.h>
#include "wxutil.h"
#include "wxlist.h"

class COutputQueue : public CCritSec {
public:
    COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto = TRUE, BOOL bQueue = TRUE, LONG lBatchSize = 1,
                 BOOL bBatchExact = FALSE, LONG lListSize = DEFAULTCACHE, DWORD dwPriority = THREAD_PRIORITY_NORMAL,
                 bool bFlushingOpt = false);
    ~COutputQueue();

    void BeginFlush();        // discards what is queued and flushes downstream
    void EndFlush();          // waits until the queue is idle, then ends the flush downstream
    void EOS();               // end of stream, after what is queued
    void SendAnyway();        // delivers a partial batch now
    void NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);
    HRESULT Receive(IMediaSample* pSample);
    HRESULT ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed);
    void Reset();             // forgets a failure from downstream
    BOOL IsIdle();
    void SetPopEvent(HANDLE hEvent) { m_hEventPop = hEvent; }

protected:
    static DWORD WINAPI InitialThreadProc(LPVOID pv);
    DWORD ThreadProc();
    BOOL IsQueued() const { return m_List != NULL; }
    void QueueSample(IMediaSample* pSample);   // m_cs held
    BOOL IsSpecialSample(IMediaSample* p) const { return (DWORD_PTR)p > (DWORD_PTR)(LONG_PTR)(-16); }
    void FreeSamples();                        // releases what is queued or batched
    void NotifyThread();
    HRESULT DeliverBatch();                    // direct mode: hands m_ppSamples to the pin


    struct CSegment {
        REFERENCE_TIME tStart, tStop;
        double dRate;
    };

    IPin* m_pPin;
    IMemInputPin* m_pInputPin;
    BOOL m_bBatchExact;
    LONG m_lBatchSize;
    CGenericList<IMediaSample>* m_List;   // queued mode only
    CGenericList<CSegment> m_Segments;    // parameters of queued new segments, in order
    CONDITION_VARIABLE m_cvWork;          // the thread waits on this with the queue's lock
    CAMEvent m_evFlushComplete;
    HANDLE m_hThread;
    IMediaSample** m_ppSamples;           // the batch being collected
    LONG m_nBatched;
    LONG m_lWaiting;                      // the thread waits on m_cvWork
    BOOL m_bSendAnyway;
    BOOL m_bTerminate;
    BOOL m_bFlushing;
    BOOL m_bFlushed;
    bool m_bFlushingOpt;
    BOOL m_bDelivering;                   // the thread is inside a downstream call
    HRESULT m_hr;                         // the first failure from downstream
    HANDLE m_hEventPop;
};
