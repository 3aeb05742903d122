/*
 * Runs one worker thread at a time per object and keeps its handle until somebody joins it. Create
 * records id, flag and handle while the thread is still suspended, then lets it go; ThreadRoutine
 * calls the start hook, ThreadProc and the exit hook and clears m_bRunning last. A handle with the
 * flag cleared thus means ended but not joined, which Create and IsRunning tidy up through Join.
 */
#include "DSFThread.h"
#include <process.h>

CDSFThread::CDSFThread() : m_bRunning(false), m_hThread(NULL), m_dwThreadId(0)
{
    InitializeCriticalSection(&m_csCreate);
    m_hStopEvent = CreateEventW(NULL, FALSE, FALSE, NULL);
    m_hEvent1 = CreateEventW(NULL, FALSE, FALSE, NULL);
    m_hEvent2 = CreateEventW(NULL, FALSE, FALSE, NULL);
}

CDSFThread::~CDSFThread()
{
    // The derived part is already destroyed here, so a derived class must stop and join its thread
    // in its own destructor.
    Join();
    if (m_hEvent1)
        CloseHandle(m_hEvent1);
    if (m_hEvent2)
        CloseHandle(m_hEvent2);
    if (m_hStopEvent)
        CloseHandle(m_hStopEvent);
    DeleteCriticalSection(&m_csCreate);
}

// Of several joiners exactly one gets the handle; the others see none.
void CDSFThread::Join()
{
    HANDLE h = static_cast<HANDLE>(InterlockedExchangePointer(const_cast<HANDLE*>(&m_hThread), NULL));
    if (h != NULL) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
}

bool CDSFThread::Create()
{
    EnterCriticalSection(&m_csCreate);
    bool bResult = false;
    do {
        if (m_hThread != NULL) {
            if (m_bRunning)
                break;   // a thread is at work
            Join();      // the last one has ended
        }
        unsigned id = 0;
        // Suspended, so that the thread cannot clear m_bRunning before it is set below.
        uintptr_t h = _beginthreadex(NULL, 0, ThreadRoutine, this, CREATE_SUSPENDED, &id);
        if (h == 0)
            break;
        m_dwThreadId = id;
        // A created thread counts as running before it reaches its routine.
        m_bRunning = true;
        m_hThread = reinterpret_cast<HANDLE>(h);
        if (ResumeThread(reinterpret_cast<HANDLE>(h)) == (DWORD)-1) {
            HANDLE hOld = static_cast<HANDLE>(InterlockedExchangePointer(const_cast<HANDLE*>(&m_hThread), NULL));
            if (hOld) {
                TerminateThread(hOld, (DWORD)E_FAIL);   // never ran a line of ours
                CloseHandle(hOld);
            }
            m_bRunning = false;
            break;
        }
        bResult = true;
    } while (false);
    LeaveCriticalSection(&m_csCreate);
    return bResult;
}

bool CDSFThread::IsRunning()
{
    if (m_hThread == NULL)
        return false;
    if (m_bRunning)
        return true;
    Join();
    return false;
}

void CDSFThread::WaitForExit() { Join(); }

unsigned __stdcall CDSFThread::ThreadRoutine(void* pv)
{
    CDSFThread* pThis = static_cast<CDSFThread*>(pv);
    if (pThis == NULL)
        return (unsigned)E_FAIL;
    pThis->m_bRunning = true;
    DWORD dwExit;
    HRESULT hr = pThis->OnThreadStart();
    if (FAILED(hr)) {
        dwExit = (DWORD)hr;
    } else {
        DWORD dwResult = pThis->ThreadProc();
        dwExit = pThis->OnThreadExit(dwResult);
    }
    // The thread is still returning at this point, so a Join that follows may wait a moment
    // longer.
    pThis->m_bRunning = false;
    return dwExit;
}
