// What the pieces of the "Audio auslesen" page share: the trace of failures, the page's message
// boxes (the system's box with the program's name as caption) and the framework's string loader.
#pragma once

#include <afxwin.h>

#include "KWFAppUtil.h"
#include "KWFTrace.h"

namespace convertdvd {

inline HRESULT Traced(LPCSTR file, int line, HRESULT hr)
{
    return TraceHResult(g_Trace, KWF_TRACE_ERRORS, file, line, hr);
}

// The program's name (the boxes' caption).
inline CString AppCaption()
{
    return AfxGetAppName() != nullptr ? CString(AfxGetAppName()) : CString("Sonvix 2");
}

// The system's message box over the owner (null: the program's main window).
inline int ShowBox(HWND owner, LPCSTR text, UINT flags)
{
    if (owner == nullptr && AfxGetMainWnd() != nullptr)
        owner = AfxGetMainWnd()->GetSafeHwnd();
    return ::MessageBoxA(owner, text, AppCaption(), flags);
}

inline int ShowBox(HWND owner, UINT stringId, UINT flags)
{
    return ShowBox(owner, LoadText(stringId), flags);
}

} // namespace convertdvd

#define CONVERTDVD_TRACEHR(hr) convertdvd::Traced(__FILE__, __LINE__, (hr))
