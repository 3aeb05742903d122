// Profile keys per dialog and control, list selection and the folder test.
#include "KWFChooserUtil.h"

// Each id becomes at least four hex digits. Dialog 0x12 with control 0x3E9 gives "CTRL_0012_03E9",
// and qualifier 5 turns it into "CTRL_0005_0012_03E9". A qualifier alone gives "DLG_0005"; with
// all three 0 the key stays empty.
CStringPair MakeProfileKey(UINT dialogId, UINT controlId, UINT qualifier) {
  CStringPair key;
  key.first = "MRU";
  CString d, q;
  if (dialogId) d.Format("%4.4X", dialogId);
  if (qualifier) q.Format("%4.4X", qualifier);
  if (controlId) {
    key.second = "CTRL_";
    if (!q.IsEmpty()) key.second += q + "_";
    if (!d.IsEmpty()) key.second += d + "_";
    key.second.AppendFormat("%4.4X", controlId);
  } else if (!d.IsEmpty() || !q.IsEmpty()) {
    key.second = "DLG_";
    if (!q.IsEmpty()) key.second += q + (d.IsEmpty() ? "" : "_");
    key.second += d;
  }
  return key;
}

// The three ids share one type, so the compiler does not notice if this different argument order
// is mixed up.
CStringPair MakeDialogProfileKey(UINT qualifier, UINT dialogId, UINT controlId) {
  return MakeProfileKey(dialogId, controlId, qualifier);
}

CStringPair MakeControlProfileKey(CWnd* control, UINT dialogId, UINT qualifier) {
  UINT id = control && ::IsWindow(control->GetSafeHwnd()) ? static_cast<UINT>(control->GetDlgCtrlID()) : 0;
  return MakeProfileKey(dialogId, id, qualifier);
}

CString GetProfileStringByKey(const CStringPair& key, LPCSTR defaultValue) {
  CWinApp* app = AfxGetApp();
  return app ? app->GetProfileString(key.first, key.second, defaultValue) : CString(defaultValue ? defaultValue : "");
}

// A null value deletes the entry, as CWinApp::WriteProfileString does.
BOOL WriteProfileStringByKey(const CStringPair& key, LPCSTR value) {
  CWinApp* app = AfxGetApp();
  return app ? app->WriteProfileString(key.first, key.second, value) : FALSE;
}

// A negative default comes back as a large unsigned number; cast the result to int to recover it.
UINT GetProfileIntByKey(const CStringPair& key, int defaultValue) {
  CWinApp* app = AfxGetApp();
  return app ? app->GetProfileInt(key.first, key.second, defaultValue) : static_cast<UINT>(defaultValue);
}

BOOL WriteProfileIntByKey(const CStringPair& key, int value) {
  CWinApp* app = AfxGetApp();
  return app ? app->WriteProfileInt(key.first, key.second, value) : FALSE;
}

// Only one item can hold the focus, so it ends up on the last one.
void SelectAllListItems(CListCtrl& list) {
  const int count = list.GetItemCount();
  for (int i = 0; i < count; ++i)
    list.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

bool IsExistingFolder(LPCSTR path) {
  if (!path) return false;
  const DWORD attributes = GetFileAttributesA(path);
  // The failure value has all bits set, including the directory bit, so it must be ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
