// Base of the media library's worker threads: the subclass supplies Run; the base starts
// the thread suspended, runs it in a COM apartment of the kind its starter uses, and lets
// the owner ask whether it still runs and wait for its end.
#pragma once

#include "DSLibSystem.h"

#include <atomic>

class CDSLibBaseThread {
public:
    CDSLibBaseThread();
    CDSLibBaseThread(const CDSLibBaseThread&) = delete;
    CDSLibBaseThread& operator=(const CDSLibBaseThread&) = delete;

    // The thread's work.
    virtual HRESULT Run() = 0;
    // Called with Run's result; its result is the thread's exit code.
    virtual HRESULT Finish(HRESULT hrRun);
    // Called first on the new thread; a negative result skips Run and Finish.
    virtual HRESULT Prepare();
    virtual HRESULT Resume();
    virtual ~CDSLibBaseThread();
    virtual HRESULT Hook1(DWORD value);
    virtual HRESULT Hook2(DWORD value);
    virtual HRESULT Hook3(DWORD value);
    virtual HRESULT Hook4(DWORD value1, DWORD value2);
    virtual HRESULT SetNotify(void* pNotify, DWORD_PTR value);
    virtual HRESULT WaitForThread(DWORD milliseconds);

    // 1 when a thread was started, 0 when it already runs or cannot be started.
    int Start();
    // 0 without a thread or after it finished (the finished thread is reaped), else 1.
    int IsRunning();
    // Waits for the thread without a time limit and closes its handle.
    void Join();
    void SetName(LPCSTR name);
    // 1 (and no change) while the thread runs; mode: COINIT_APARTMENTTHREADED,
    // COINIT_MULTITHREADED, or -1 to take the starting thread's mode.
    int SetComMode(int mode);
    int GetComMode() const { return m_comMode; }
    LPCSTR GetName() const { return m_szName; }

protected:
    std::atomic<bool> m_bRunning{false};
    char m_szName[81] = {};
    std::atomic<HANDLE> m_hThread{nullptr};
    DWORD m_dwThreadId = 0;
    int m_comMode = -1;
    HANDLE m_hEvent1 = nullptr;
    HANDLE m_hEvent2 = nullptr;
    CRITICAL_SECTION m_lock;
    HANDLE m_hEvent3 = nullptr;
    void* m_pNotify = nullptr;
    DWORD_PTR m_notifyValue = 0;
    LONG m_waitMark = -1;

private:
    static unsigned __stdcall ThreadRoutine(void* arg);
    unsigned RunThread();
};

// The COM mode of the calling thread as a COINIT value: COINIT_MULTITHREADED for an
// explicit multithreaded apartment, else COINIT_APARTMENTTHREADED (also when the thread
// has not initialised COM, which is what it would get).
int GetCallerComMode();
