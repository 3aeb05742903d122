// CDSFThread: the worker thread of the filter modules. A derived class supplies the work
// in ThreadProc and its own way of asking the thread to stop; this base starts the
// thread, tells whether it still runs and joins it.
#pragma once
#include <windows.h>

class CDSFThread {
public:
    CDSFThread();
    CDSFThread(const CDSFThread&) = delete;
    CDSFThread& operator=(const CDSFThread&) = delete;

    virtual DWORD ThreadProc() = 0;
    virtual ~CDSFThread();
    // Hooks for derived classes; this base never calls them.
    virtual HRESULT OnThreadHook1() { return S_OK; }
    virtual HRESULT OnThreadHook2() { return S_OK; }
    virtual HRESULT OnThreadHook3() { return S_OK; }
    virtual HRESULT OnThreadHook4(DWORD dwParam) { (void)dwParam; return S_OK; }
    // Called on the new thread before ThreadProc; a failure code ends the thread with it.
    virtual HRESULT OnThreadStart() { return S_FALSE; }
    // Called with ThreadProc's result; the return value is the thread's exit code.
    virtual DWORD OnThreadExit(DWORD dwResult) { return dwResult; }

    // Starts a new thread; false while one runs or when it cannot be started.
    bool Create();
    // True while the thread runs; an ended thread is joined here.
    bool IsRunning();
    // Waits for the thread to end (without asking it to) and closes its handle.
    void WaitForExit();

    HANDLE GetThreadHandle() const { return m_hThread; }
    DWORD GetThreadId() const { return m_dwThreadId; }

protected:
    volatile bool m_bRunning;
    HANDLE volatile m_hThread;
    DWORD m_dwThreadId;
    HANDLE m_hEvent1;              // for derived classes
    HANDLE m_hEvent2;              // for derived classes
    CRITICAL_SECTION m_csCreate;   // serialises Create
    HANDLE m_hStopEvent;           // for derived classes

private:
    static unsigned __stdcall ThreadRoutine(void* pv);
    void Join();
};
