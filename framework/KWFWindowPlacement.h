// Window placement kept in the application's profile, and the application's folders
// below the shell's special folders.
#pragma once

#include <afx.h>

// All zero, length set, flags and showCmd marked as not yet read (0xBAADF00D).
void InitWindowPlacement(WINDOWPLACEMENT& placement);
BOOL GetWndPlacement(WINDOWPLACEMENT& placement, HWND window);
// Ten integer values "wp.showCmd" ... "wp.bottom" in the given profile section.
bool WriteWindowPlacement(LPCSTR section, const WINDOWPLACEMENT& placement);
// Reads the ten values, each defaulting to the placement's current field.
void ReadWindowPlacement(LPCSTR section, WINDOWPLACEMENT& placement);
// Applies the placement as it is, but only when its normal rectangle meets the primary
// screen; otherwise nothing happens and the result is 0.
BOOL SetWindowPlacementOnScreen(const WINDOWPLACEMENT& placement, HWND window);
// The window's current placement with the stored values read over it, applied.
BOOL RestoreWindowPlacement(WINDOWPLACEMENT& placement, HWND window, LPCSTR section);

// special folder \ [registry key \] application title \ ; created when asked.
CString GetAppSpecialFolder(int csidl, bool create, bool withPublisherFolder);
// kind 0 My Documents, 1 Common Documents, 2 application data, 3 local application
// data, 4 common application data; followed by subfolder. Empty for another kind.
CString GetSpecialFolderByKind(int kind, bool create, LPCSTR subfolder);
// Per-user storage: the file in the per-user application data folder (copied there
// from the program's folder when missing and asked for); else in the program's folder.
CString GetUserDataFilePath(LPCSTR fileName, bool copyIfMissing);

CString GetAppDataFolder(bool create);
CString GetLocalAppDataFolder(bool create);
CString GetCommonAppDataFolder(bool create);
CString GetDocumentsAppFolder(bool create);
CString GetCommonDocumentsAppFolder(bool create);
