// Starting threads: worker threads (a function) and user-interface threads (a CWinThread
// class with its own message loop).
#include "afxwin.h"

#include <process.h>

#include "wndstate.h"

// Runs a CWinThread object on a thread of its own, either as a plain function or through
// InitInstance and Run. Both AfxBeginThread forms make the object and pass it to StartThread,
// which creates the thread suspended, sets its priority and then lets it go. ThreadEntry registers
// the object for the new thread, runs it and turns an escaped C++ exception into an exit code.
// Returning from there and calling AfxEndThread both release a self-deleting object through
// EndThreadObject.
CWinThread::CWinThread(UINT(AFX_CDECL* pfnThreadProc)(LPVOID), LPVOID pParam)
    : m_pThreadParams(pParam), m_pfnThreadProc(pfnThreadProc)
{
    m_nThreadID = 0;
}

void CWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

namespace {
// Ends the thread's use of its object: a self-deleting object goes, the handle with it.
void EndThreadObject(CWinThread* pThread)
{
    AfxSetThread(nullptr);
    // An object that does not delete itself keeps its handle open, so its owner can still wait on
    // the thread and read the exit code.
    if (pThread && pThread->m_bAutoDelete) {
        // The handle is taken out first because the object is gone after Delete, and CloseHandle
        // still needs it.
        HANDLE h = pThread->m_hThread;
        pThread->m_hThread = nullptr;
        pThread->Delete();
        if (h)
            ::CloseHandle(h);
    }
}

unsigned __stdcall ThreadEntry(void* pv)
{
    CWinThread* pThread = static_cast<CWinThread*>(pv);
    AfxSetThread(pThread);
    UINT nResult = 0;
    try {
        if (pThread->m_pfnThreadProc) {
            nResult = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
        } else if (!pThread->InitInstance()) {
            // A refused start still gets ExitInstance, whose value becomes the exit code; Run is
            // not entered.
            if (pThread->m_pMainWnd && pThread->m_pMainWnd->m_hWnd)
                pThread->m_pMainWnd->DestroyWindow();
            nResult = UINT(pThread->ExitInstance());
        } else {
            nResult = UINT(pThread->Run());
        }
    } catch (CException* e) {
        // Nothing crosses the thread's edge.
        e->Delete();
        nResult = UINT(-1);
    } catch (...) {
        nResult = UINT(-1);
    }
    EndThreadObject(pThread);
    return nResult;
}
}  // namespace

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // A handle still held refuses a second start of the same object.
    if (m_hThread)
        return FALSE;
    unsigned id = 0;
    // Always started suspended, so the handle and id are set before the thread runs.
    uintptr_t h = ::_beginthreadex(lpSecurityAttrs, nStackSize, ThreadEntry, this,
                                   (dwCreateFlags & ~CREATE_SUSPENDED) | CREATE_SUSPENDED, &id);
    if (!h)
        return FALSE;
    m_hThread = reinterpret_cast<HANDLE>(h);
    m_nThreadID = id;
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ::ResumeThread(m_hThread);
    return TRUE;
}

static CWinThread* StartThread(CWinThread* pThread, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                               LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // Suspended whatever the caller asked, so the priority is set before the thread's code runs.
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        pThread->Delete();
        return nullptr;
    }
    pThread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        pThread->ResumeThread();
    return pThread;
}

CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                                  DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pfnThreadProc)
        return nullptr;
    return StartThread(new CWinThread(pfnThreadProc, pParam), nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // The class check comes before CreateObject, as the static_cast below has no check of its own.
    if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread)))
        return nullptr;
    CObject* pObject = pThreadClass->CreateObject();
    if (!pObject)
        return nullptr;
    return StartThread(static_cast<CWinThread*>(pObject), nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete)
{
    CWinThread* pThread = AfxWndState().pThread;
    if (pThread && bDelete)
        EndThreadObject(pThread);
    else
        AfxSetThread(nullptr);
    ::_endthreadex(nExitCode);
    for (;;) {
    }
}
