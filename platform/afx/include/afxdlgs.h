// The file dialog of the MFC-compatible layer: CFileDialog over the system's open and
// save dialogs, in the explorer style (OFN_EXPLORER, the default) or the old style.
//
// The object subclasses the dialog's hook window: in the explorer style that is a child
// of the real dialog (GetParent() gives the real dialog), in the old style the dialog
// itself. OnFileNameOK returning TRUE keeps the dialog open.
#pragma once

#include "afxwnd.h"
#include <commdlg.h>

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // lpszFilter: pairs of "text|pattern|" ending in "||".
    explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);
    ~CFileDialog() override;

    OPENFILENAMEA m_ofn;
    BOOL m_bOpenFileDialog;

    // IDOK or IDCANCEL (see CommDlgExtendedError for the cause of a cancel).
    INT_PTR DoModal() override;

    // After DoModal, or while the dialog is open (explorer style).
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
    // Multiple selection (OFN_ALLOWMULTISELECT).
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    // While the dialog is open.
    void SetControlText(int nID, LPCSTR lpsz);
    void HideControl(int nID);
    void SetDefExt(LPCSTR lpsz);

protected:
    virtual UINT OnShareViolation(LPCSTR lpszPathName);
    virtual BOOL OnFileNameOK();
    virtual void OnLBSelChangedNotify(UINT nIDBox, UINT iCurSel, UINT nCode);
    virtual void OnInitDone();
    virtual void OnFileNameChange();
    virtual void OnFolderChange();
    virtual void OnTypeChange();

    // Old style: OK and Cancel belong to the system dialog.
    void OnOK() override;
    void OnCancel() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // The explorer-style dialog (the parent of the hook window) or the old-style one.
    HWND DialogHandle() const;

    BOOL m_bCheckingName = FALSE;  // in OnFileNameOK: the chosen name is in m_ofn
    CString m_strFilter;
    CString m_strDefExt;
    char m_szFileName[MAX_PATH * 8];
    char m_szFileTitle[MAX_PATH];

    friend UINT_PTR CALLBACK AfxCommDlgProc(HWND, UINT, WPARAM, LPARAM);
};

UINT_PTR CALLBACK AfxCommDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
