// The framework's folder chooser: the shell's name space in a tree that reads a folder's
// children only when the user opens it (one level, never deeper), so a drive that holds a
// whole file system opens at once. A drive whose label cannot be read shows by its letter.
#pragma once

#include <afxwin.h>
#include <shlobj.h>

#include <BCGKit.h>

class CKWFFolderChooserDlg : public CDialog {
public:
    // flags: the shell chooser's browse flags (BIF_*); BIF_RETURNONLYFSDIRS, BIF_EDITBOX and
    // BIF_STATUSTEXT are honoured. initialFolder: selected on opening (missing: the nearest
    // folder above it that exists; empty or none: the desktop).
    CKWFFolderChooserDlg(CWnd* pOwner, LPCSTR title, UINT flags, LPCSTR initialFolder);

    // After OK: the chosen folder's path.
    CString m_strPath;
    CBCGShellTree m_tree;

    BOOL OnInitDialog() override;

protected:
    void OnOK() override;
    // The folder the OK button would take now: the typed one when the edit was changed,
    // else the tree's selection. Empty when there is none.
    CString ChosenPath() const;
    // Selects the start folder, or the nearest existing folder above it; false when neither
    // is in the tree.
    bool SelectStart(const CString& folder);
    afx_msg void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEditChanged();
    DECLARE_MESSAGE_MAP()

    CString m_strTitle;
    UINT m_nFlags;
    CString m_strInitial;
    CString m_strSelectedName;  // the selected item's name as put into the edit
};

// Shows the folder chooser (owner may be null) and gives the chosen path; false when the
// user cancelled or chose nothing with a file system path.
bool KwfChooseFolder(HWND owner, LPCSTR title, UINT flags, LPCSTR initialFolder, CString& path);
