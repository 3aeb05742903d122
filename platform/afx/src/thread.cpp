// CWinThread: the message pump with pre-translation and idle processing.
#include "afxwin.h"

#include "wndstate.h"

// Runs a thread's message loop and offers free functions that work with or without a thread
// object. Run alternates between idle work and PumpMessage, which retrieves one message, offers it
// to PreTranslateMessage and dispatches it if nobody took it. IsIdleMessage then decides whether
// that message starts a new round of OnIdle calls. The Afx functions forward to the current thread
// object and fall back to plain Win32 handling when there is none. The loop keeps its message in
// m_msgCur, which also supplies the exit code.
CWinThread* AFXAPI AfxGetThread()
{
    if (CWinThread* p = AfxWndState().pThread)
        return p;
    // The application object is the main thread's thread object.
    return AfxGetApp();
}

void AFXAPI AfxSetThread(CWinThread* pThread) { AfxWndState().pThread = pThread; }

CWnd* AFXAPI AfxGetMainWnd()
{
    CWinThread* pThread = AfxGetThread();
    return pThread ? pThread->GetMainWnd() : nullptr;
}

void AFXAPI AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }

BOOL AFXAPI AfxIsIdleMessage(MSG* pMsg)
{
    if (CWinThread* pThread = AfxGetThread())
        return pThread->IsIdleMessage(pMsg);
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118 && pMsg->message != WM_TIMER;
}

BOOL AFXAPI AfxPreTranslateMessage(MSG* pMsg)
{
    if (CWinThread* pThread = AfxGetThread())
        return pThread->PreTranslateMessage(pMsg);
    return CWnd::WalkPreTranslateTree(nullptr, pMsg);
}

BOOL AFXAPI AfxPumpMessage()
{
    if (CWinThread* pThread = AfxGetThread()) {
        BOOL b = pThread->PumpMessage();
        // Copied after the pump so that the shared state names the last message on this path as
        // well as on the one without a thread object.
        AfxWndState().msgPumped = pThread->m_msgCur;
        return b;
    }
    MSG& msg = AfxWndState().msgPumped;
    if (!::GetMessage(&msg, nullptr, 0, 0))
        return FALSE;
    if (msg.message != WM_KICKIDLE && !AfxPreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    return TRUE;
}

CWinThread::CWinThread() { m_nThreadID = ::GetCurrentThreadId(); }

CWinThread::~CWinThread()
{
    // Clears the registration only if it is this object, so that AfxGetThread cannot return a
    // deleted thread.
    if (AfxWndState().pThread == this)
        AfxWndState().pThread = nullptr;
    // The thread's handle goes with its object.
    if (m_hThread)
        ::CloseHandle(m_hThread);
}

int CWinThread::Run()
{
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    for (;;) {
        // Idle work runs only while the queue is empty. PM_NOREMOVE leaves the message for
        // PumpMessage to fetch.
        while (bIdle && !::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(lIdleCount++))
                bIdle = FALSE;
        }
        do {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PumpMessage()
{
    if (!::GetMessage(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

// Returns TRUE when the message was consumed, in which case PumpMessage neither translates nor
// dispatches it.
BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    CWnd* pMainWnd = GetMainWnd();
    HWND hWndMain = pMainWnd ? pMainWnd->m_hWnd : nullptr;
    if (CWnd::WalkPreTranslateTree(hWndMain, pMsg))
        return TRUE;
    // Messages of windows outside the main window's tree (modeless dialogs) get the main
    // window's translation as a last chance.
    if (hWndMain && pMsg->hwnd && ::GetAncestor(pMsg->hwnd, GA_ROOT) != hWndMain)
        return pMainWnd->PreTranslateMessage(pMsg);
    return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        // Windows can repeat a mouse move without any motion. Counting repeats as activity would
        // restart the idle round again and again.
        if (m_msgLastMouseMove.message == pMsg->message && m_msgLastMouseMove.pt.x == pMsg->pt.x &&
            m_msgLastMouseMove.pt.y == pMsg->pt.y)
            return FALSE;
        m_msgLastMouseMove = *pMsg;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118;
}

// One idle round takes two calls: count 0 updates the command UI and returns TRUE, count 1 deletes
// the temporary maps and returns FALSE, which makes Run wait for a message.
BOOL CWinThread::OnIdle(LONG lCount)
{
    if (lCount <= 0) {
        CWnd* pMainWnd = GetMainWnd();
        if (pMainWnd && pMainWnd->m_hWnd && ::IsWindowVisible(pMainWnd->m_hWnd) && !::IsIconic(pMainWnd->m_hWnd)) {
            pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
            pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
    } else {
        CWnd::DeleteTempMap();
        CMenu::DeleteTempMap();
        CDC::DeleteTempMap();
        CGdiObject::DeleteTempMap();
    }
    return lCount < 1;
}

// The last message is WM_QUIT here, and its wParam holds the code given to PostQuitMessage.
int CWinThread::ExitInstance() { return (int)m_msgCur.wParam; }

// Stays silent for a failure during WM_CREATE and for a CUserException; other exceptions show the
// internal failure box.
void CWinThread::ProcessWndProcException(CException* e, const MSG* pMsg)
{
    if (pMsg && pMsg->message == WM_CREATE)
        return;
    if (e && !e->IsKindOf(RUNTIME_CLASS(CUserException)))
        AfxMessageBox(AFX_IDP_INTERNAL_FAILURE, MB_ICONSTOP);
}

int CWinApp::Run() { return CWinThread::Run(); }

BOOL CWinApp::OnIdle(LONG lCount) { return CWinThread::OnIdle(lCount); }
