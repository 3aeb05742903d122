// CAMEvent and CAMThread.
#include "streams.h"
#include <process.h>

CAMEvent::CAMEvent(BOOL fManualReset, HRESULT* phr)
{
    m_hEvent = CreateEventW(NULL, fManualReset, FALSE, NULL);
    // An error already in *phr is kept, so one HRESULT can pass through several constructors, as
    // CAMThread does with its two events. The caller must set it to a success code first.
    if (m_hEvent == NULL && phr != NULL && SUCCEEDED(*phr))
        *phr = E_OUTOFMEMORY;
}

CAMEvent::~CAMEvent()
{
    if (m_hEvent)
        CloseHandle(m_hEvent);
}

CAMThread::CAMThread(HRESULT* phr)
    : m_EventSend(TRUE, phr),   // manual reset: the worker may look without taking it
      m_EventComplete(FALSE, phr),
      m_dwParam(0),
      m_dwReturnVal(0),
      m_lPending(0),
      m_hThread(NULL) {}

CAMThread::~CAMThread() { Close(); }

HRESULT CAMThread::CoInitializeHelper() { return CoInitializeEx(NULL, COINIT_MULTITHREADED); }

unsigned __stdcall CAMThread::InitialThreadProc(void* pv)
{
    HRESULT hrCo = CoInitializeHelper();
    CAMThread* pThread = static_cast<CAMThread*>(pv);
    DWORD r = pThread->ThreadProc();
    // CoUninitialize must balance each successful CoInitializeEx, including one that returned
    // S_FALSE, but not a failed one.
    if (SUCCEEDED(hrCo))
        CoUninitialize();
    return r;
}

BOOL CAMThread::Create()
{
    CAutoLock lock(&m_AccessLock);
    if (ThreadExists())
        return FALSE;
    unsigned id = 0;
    uintptr_t h = _beginthreadex(NULL, 0, InitialThreadProc, this, 0, &id);
    if (h == 0)
        return FALSE;
    m_hThread = reinterpret_cast<HANDLE>(h);
    return TRUE;
}

DWORD CAMThread::CallWorker(DWORD dwParam)
{
    CAutoLock lock(&m_AccessLock);
    if (!ThreadExists())
        return (DWORD)E_FAIL;
    // The parameter is stored before the flag and the event are raised, so a worker that sees
    // either one reads the new value. The lock is held until the reply, which allows one request
    // at a time.
    m_dwParam = dwParam;
    m_dwReturnVal = 0;
    InterlockedExchange(&m_lPending, 1);
    m_EventSend.Set();
    // Wait for the reply, or for the thread to end without one.
    HANDLE h[2] = {m_EventComplete, m_hThread};
    // If both handles are signalled, the lower index wins, so a worker that replies and exits at
    // once still counts as having replied.
    DWORD w = WaitForMultipleObjects(2, h, FALSE, INFINITE);
    if (w != WAIT_OBJECT_0) {
        // The thread ended without answering. The request is withdrawn, or a thread created later
        // on this object would pick it up.
        InterlockedExchange(&m_lPending, 0);
        m_EventSend.Reset();
        return (DWORD)E_FAIL;
    }
    return m_dwReturnVal;
}

void CAMThread::Close()
{
    // The exchange hands the handle to one caller, so a second Close finds NULL and does nothing.
    // The wait has no limit: ThreadProc has to be told to return beforehand.
    HANDLE hThread = (HANDLE)InterlockedExchangePointer(&m_hThread, NULL);
    if (hThread) {
        WaitForSingleObject(hThread, INFINITE);
        CloseHandle(hThread);
    }
}

DWORD CAMThread::GetRequest()
{
    // The event stays set until Reply, so asking again before replying returns the same request.
    m_EventSend.Wait();
    return m_dwParam;
}

BOOL CAMThread::CheckRequest(DWORD* pParam)
{
    // Asked once per sample by streaming loops: a flag, not a kernel wait.
    if (InterlockedCompareExchange(&m_lPending, 0, 0) == 0)
        return FALSE;
    if (pParam)
        *pParam = m_dwParam;
    return TRUE;
}

void CAMThread::Reply(DWORD dw)
{
    m_dwReturnVal = dw;
    // The request is answered: the next GetRequest waits for a new one.
    InterlockedExchange(&m_lPending, 0);
    // This reset must come before m_EventComplete is set. Once the caller wakes it may send its
    // next request, and a later reset would wipe that out.
    m_EventSend.Reset();
    m_EventComplete.Set();
}

DWORD WINAPI WaitDispatchingMessages(HANDLE hObject, DWORD dwWait, HWND hwnd, UINT uMsg, HANDLE hEvent)
{
    DWORD dwStart = GetTickCount();
    HANDLE h[2] = {hObject, hEvent};
    DWORD nCount = hEvent ? 2 : 1;
    for (;;) {
        DWORD dwLeft = INFINITE;
        if (dwWait != INFINITE) {
            // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
            // gives 0x20, or 32 ms.
            DWORD dwGone = GetTickCount() - dwStart;
            dwLeft = dwGone >= dwWait ? 0 : dwWait - dwGone;
        }
        DWORD r = MsgWaitForMultipleObjects(nCount, h, FALSE, dwLeft, QS_ALLINPUT);
        // The index just past the handles means that messages arrived. Anything else, be it a
        // handle, a timeout or a failure, goes back to the caller.
        if (r != WAIT_OBJECT_0 + nCount)
            return r;
        MSG msg;
        while (PeekMessage(&msg, hwnd, uMsg, uMsg, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}
