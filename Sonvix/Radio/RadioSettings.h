// The internet radio's values in the application's profile (section "Settings" unless
// named); without an application object the defaults answer and nothing is written.
#pragma once

#include <afxwin.h>

namespace radiosettings {

inline int GetInt(LPCSTR entry, int fallback, LPCSTR section = "Settings")
{
    CWinApp* app = AfxGetApp();
    return app != nullptr ? int(app->GetProfileInt(section, entry, fallback)) : fallback;
}

inline void SetInt(LPCSTR entry, int value, LPCSTR section = "Settings")
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(section, entry, value);
}

inline CString GetString(LPCSTR entry, LPCSTR fallback, LPCSTR section = "Settings")
{
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->GetProfileString(section, entry, fallback) : CString(fallback);
}

inline void SetString(LPCSTR entry, LPCSTR value, LPCSTR section = "Settings")
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(section, entry, value);
}

}  // namespace radiosettings
