// Synchronisation helpers and the request-driven worker thread of the filter base classes.
#pragma once
#include <windows.h>

// A critical section that cannot be copied.
class CCritSec {
    CRITICAL_SECTION m_CritSec;

public:
    CCritSec() { InitializeCriticalSection(&m_CritSec); }
    ~CCritSec() { DeleteCriticalSection(&m_CritSec); }
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    void Lock() { EnterCriticalSection(&m_CritSec); }
    void Unlock() { LeaveCriticalSection(&m_CritSec); }
    CRITICAL_SECTION* Section() { return &m_CritSec; }
};

// Holds a CCritSec for the lifetime of the object.
class CAutoLock {
protected:
    CCritSec* m_pLock;

public:
    explicit CAutoLock(CCritSec* plock) : m_pLock(plock) { m_pLock->Lock(); }
    ~CAutoLock() { m_pLock->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;
};

// An unnamed Win32 event (auto-reset unless asked otherwise).
class CAMEvent {
protected:
    HANDLE m_hEvent;

public:
    explicit CAMEvent(BOOL fManualReset = FALSE, HRESULT* phr = NULL);
    ~CAMEvent();
    CAMEvent(const CAMEvent&) = delete;
    CAMEvent& operator=(const CAMEvent&) = delete;

    operator HANDLE() const { return m_hEvent; }
    void Set() { SetEvent(m_hEvent); }
    BOOL Wait(DWORD dwTimeout = INFINITE) { return WaitForSingleObject(m_hEvent, dwTimeout) == WAIT_OBJECT_0; }
    void Reset() { ResetEvent(m_hEvent); }
    BOOL Check() { return Wait(0); }
};

// A worker thread that takes requests from one caller at a time: CallWorker posts a
// request and waits for the worker's Reply.
class CAMThread {
    CAMEvent m_EventSend;
    CAMEvent m_EventComplete;
    DWORD m_dwParam;
    DWORD m_dwReturnVal;
    volatile LONG m_lPending;   // a request is posted and not yet answered

protected:
    HANDLE m_hThread;

    virtual DWORD ThreadProc() = 0;

public:
    CCritSec m_AccessLock;   // serialises callers of CallWorker
    CCritSec m_WorkerLock;   // held by the worker while it acts on a request, if it likes

    explicit CAMThread(HRESULT* phr = NULL);
    virtual ~CAMThread();
    CAMThread(const CAMThread&) = delete;
    CAMThread& operator=(const CAMThread&) = delete;

    static unsigned __stdcall InitialThreadProc(void* pv);

    BOOL Create();
    DWORD CallWorker(DWORD dwParam);
    void Close();                          // waits for the thread to end and closes its handle
    BOOL ThreadExists() const { return m_hThread != NULL; }

    DWORD GetRequest();                    // worker: waits for the next request
    BOOL CheckRequest(DWORD* pParam);      // worker: a request pending? (does not take it)
    void Reply(DWORD dw);                  // worker: answers the current request
    HANDLE GetRequestHandle() const { return m_EventSend; }
    DWORD GetRequestParam() const { return m_dwParam; }

    static HRESULT CoInitializeHelper();
};

// Helpers for request-less waiting.
DWORD WINAPI WaitDispatchingMessages(HANDLE hObject, DWORD dwWait, HWND hwnd = NULL, UINT uMsg = 0, HANDLE hEvent = NULL);
