// Small helpers of the choosers and file dialogs: profile keys per dialog and control
// (section "MRU"), selecting every item of a list control, and a folder test.
#pragma once

#include <afxwin.h>

// A profile section and key.
struct CStringPair {
  CString first;   // section
  CString second;  // key
};

// Section "MRU"; the key from the dialog id, the control id and the qualifier (each left
// out when 0): "CTRL_[Q_][D_]C" for a control, "DLG_[Q_]D" for a dialog.
CStringPair MakeProfileKey(UINT dialogId, UINT controlId, UINT qualifier);
CStringPair MakeDialogProfileKey(UINT qualifier, UINT dialogId, UINT controlId);
// The control id is the window's id when `control` is a window, else 0.
CStringPair MakeControlProfileKey(CWnd* control, UINT dialogId, UINT qualifier);

// The application's profile under such a key (defaults without an application).
CString GetProfileStringByKey(const CStringPair& key, LPCSTR defaultValue = nullptr);
BOOL WriteProfileStringByKey(const CStringPair& key, LPCSTR value);
UINT GetProfileIntByKey(const CStringPair& key, int defaultValue);
BOOL WriteProfileIntByKey(const CStringPair& key, int value);

// Gives every item of the list the selected and focused state.
void SelectAllListItems(CListCtrl& list);
// True when the path's attributes can be read and carry the directory flag.
bool IsExistingFolder(LPCSTR path);
