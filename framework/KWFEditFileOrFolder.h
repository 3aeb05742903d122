// An edit for a file or folder path with a small browse button glued to its right end,
// its dialog data exchange and validation, and the framework's file dialog.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

#include "KWFModifyButton.h"

class CKWFEditFileOrFolder : public CEdit {
public:
    // Flag bits in file mode.
    enum { FILE_ASK_OVERWRITE = 1, FILE_MUST_EXIST = 2, FILE_OLD_STYLE = 4 };
    // Folder mode: the folder chooser's flags (bit 0 also: the folder must exist).
    enum { FOLDER_DEFAULT_FLAGS = 0x241 };
    enum { BROWSE_BUTTON_ID = 28085 };

    explicit CKWFEditFileOrFolder(BOOL bFolderMode = FALSE, UINT nBrowseFlags = FOLDER_DEFAULT_FLAGS);

    // Attaches the edit window and creates its browse button beside it; false when the
    // window cannot be attached.
    BOOL SubclassWithButton(HWND hWnd);
    // The text without one trailing backslash ("C:\" gives "C:").
    CString GetPathText() const;
    // Shows the path; one trailing backslash is dropped when the path is longer than 3.
    void SetPathText(LPCSTR pszPath);
    // Runs the folder chooser or the file dialog; a choice replaces the text.
    void OnBrowse();

    BOOL IsFolderMode() const { return m_bFolderMode; }
    CKWFModifyButton& GetButton() { return m_button; }

    // Sent (before) and posted (after the browse dialog) to the parent; wParam: the edit.
    static const UINT s_uiRegMsgId_OnClick;
    static const UINT s_uiRegMsgId_Clicked;

    // Settings the owner sets directly.
    int m_nFlags;
    CString m_strTitle;
    UINT m_nTitleId = 0;
    UINT m_nFilterId = 0;  // used with the title id
    CString m_strFilter;   // "text|pattern|...||"
    BYTE m_bUseFilter = FALSE;
    CString m_strDefExt;
    CString m_strDefaultFolder;
    UINT m_nButtonPngId = 0;

protected:
    void CreateBrowseButton();
    void BrowseFolder(LPCSTR pszTitle);
    void BrowseFile(LPCSTR pszTitle, LPCSTR pszFilter);

    void OnWindowPosChanged(WINDOWPOS* pPos);
    void OnEnable(BOOL bEnable);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    DECLARE_MESSAGE_MAP()

    CKWFModifyButton m_button;
    BOOL m_bFolderMode;
};

// Attaches the edit on the first load, sets its flags and moves the path (folder mode:
// without the trailing backslash).
void AFXAPI DDX_FileOrFolder(CDataExchange* pDX, int nIDC, CString& path, int nFlags, CKWFEditFileOrFolder& edit);
// While saving: existing file, overwrite question, existing folder, as the edit's flags ask.
void AFXAPI DDV_FileOrFolder(CDataExchange* pDX, CKWFEditFileOrFolder& edit);
// Enables or disables a control of the exchanging dialog (either direction).
void AFXAPI DDX_EnableItem(CDataExchange* pDX, int nIDC, BOOL bEnable);

// The framework's file dialog: its OK button reads "OK", and with OFN_OVERWRITEPROMPT it asks
// before an existing file is chosen.
class CKWFGetFilenameDlg : public CFileDialog {
public:
    CKWFGetFilenameDlg(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnInitDone() override;
    BOOL OnFileNameOK() override;

    bool IsOldStyle() const;
    // True when the user agrees to replace the existing file (or it does not exist).
    bool ConfirmReplace(LPCSTR pszPath, HWND hDialog);
};
