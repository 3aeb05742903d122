/*
 * Keeps a date and time as locale text in the application's profile and reads it back, giving the
 * caller's fallback when the application object, the text or a readable date is lacking.
 */
#include "KWFProfileDateTime.h"

BOOL WriteProfileDateTime(LPCSTR section, LPCSTR entry, const COleDateTime& value)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return FALSE;
    return app->WriteProfileString(section, entry, value.Format(0, LOCALE_USER_DEFAULT));
}

COleDateTime GetProfileDateTime(LPCSTR section, LPCSTR entry, const COleDateTime& fallback)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return fallback;
    CString text = app->GetProfileString(section, entry, "");
    COleDateTime value;
    if (text.IsEmpty() || !value.ParseDateTime(text, LOCALE_NOUSEROVERRIDE, LOCALE_USER_DEFAULT))
        return fallback;
    return value;
}
