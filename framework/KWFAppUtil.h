// Process-wide helpers beside the application class: system tests, thread names,
// file tests, own-module strings and the time-span text.
#pragma once

#include <afxwin.h>

// The span (100-ns units) as text through PrintTimeSpan (flags KWF_TS_*); the
// not-valid value gives an empty text.
void FormatTimeSpan(CString& out, LONGLONG span, DWORD flags, LCID locale = LOCALE_USER_DEFAULT);

DWORD GetPlatformId();
bool IsWindowsXP();
bool IsRemoteSession();
// "Global\" on NT 5.0 and later, else empty.
CString GetGlobalNamePrefix();

// Names the calling thread once: the name pointer goes into the thread block's user
// pointer slot when that slot is empty (the pointer must outlive the thread) and the
// system's thread description is set; false when the slot is already taken.
bool SetThreadName(const char* name);

bool FileExists(LPCSTR path);       // file or folder
bool IsExistingFile(LPCSTR path);   // file, not a folder

// A string from the module that holds this code, not the resource module.
CString LoadStringFromOwnModule(UINT id);

// A string of the resource module; empty when there is none, or the fallback where given.
CString LoadText(UINT id);
CString LoadText(UINT id, LPCSTR fallback);
