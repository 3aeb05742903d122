// The library's per-thread state as far as code outside it reads and writes it: the message
// a window procedure is handling, which CWnd::Default and CWnd::GetCurrentMessage use.
#pragma once

#include <windows.h>

#include "afx.h"

class _AFX_THREAD_STATE {
public:
    MSG m_lastSentMsg{};
};

_AFX_THREAD_STATE* AFXAPI AfxGetThreadState();
