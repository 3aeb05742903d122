// Per-thread state of the window core (private to the library).
#pragma once

#include "afxstat_.h"
#include "afxwin.h"

#include <unordered_map>

struct AfxWndThreadState : _AFX_THREAD_STATE {
    ~AfxWndThreadState();

    CWnd* pWndInit = nullptr;      // window being created (creation hook)
    HHOOK hHookCbt = nullptr;
    MSG msgPumped{};               // last message taken from the queue by AfxPumpMessage
    HWND hWndLockout = nullptr;    // control notifications to this window are ignored
    int nWaitCursor = 0;
    CWinThread* pThread = nullptr;
    std::unordered_map<HWND, CWnd*> tempWnd;
    std::unordered_map<HMENU, CMenu*> tempMenu;
    std::unordered_map<HDC, CDC*> tempDC;
    std::unordered_map<HGDIOBJ, CGdiObject*> tempGdi;
};

AfxWndThreadState& AfxWndState();
BOOL AFXAPI AfxIsIdleMessage(MSG* pMsg);
