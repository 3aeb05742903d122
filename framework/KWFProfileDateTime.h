// Date-and-time values in the application's profile, kept as text in the user's locale.
#pragma once

#include <afxwin.h>
#include <afxdate.h>

BOOL WriteProfileDateTime(LPCSTR section, LPCSTR entry, const COleDateTime& value);
// The default when the value is missing, empty or does not read as a date and time.
COleDateTime GetProfileDateTime(LPCSTR section, LPCSTR entry, const COleDateTime& fallback);
