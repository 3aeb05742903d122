/*
 * Turns a dialog's edit into a path field with a browse button at its right, and checks the path
 * when the dialog is saved. DDX_FileOrFolder attaches the edit on the first load and stores the
 * flags; DDV_FileOrFolder relies on both and so has to run after it. OnBrowse takes its title and
 * filter from the edit's settings and runs the folder chooser or CKWFGetFilenameDlg, whose choice
 * becomes the edit's text. The button is a sibling window, not a child of the edit, so the message
 * handlers pass on moves, showing and enabling.
 */
#include "KWFEditFileOrFolder.h"

#include "KWFAppUtil.h"
#include "KWFVisualManager.h"
#include "res/KWFResource.h"

// Registering the same string again yields the same number, so any module can look up these
// messages by their text.
const UINT CKWFEditFileOrFolder::s_uiRegMsgId_OnClick =
    ::RegisterWindowMessageA("CKWFEditFileOrFolder::s_uiRegMsgId_OnClick");
const UINT CKWFEditFileOrFolder::s_uiRegMsgId_Clicked =
    ::RegisterWindowMessageA("CKWFEditFileOrFolder::s_uiRegMsgId_Clicked");

namespace {

DWORD Attributes(const CString& path)
{
    // An empty path counts as neither file nor folder.
    if (path.IsEmpty())
        return INVALID_FILE_ATTRIBUTES;
    // "C:" alone would name the current folder of drive C: the root is meant.
    if (path.GetLength() == 2 && path[1] == ':')
        return ::GetFileAttributesA(path + "\\");
    return ::GetFileAttributesA(path);
}

bool IsFile(const CString& path)
{
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const CString& path)
{
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

CString ReplaceQuestion(LPCSTR path)
{
    CString text;
    LPCSTR args[1] = {path};
    AfxFormatStrings(text, LoadText(IDS_KWF_REPLACE_FILE), args, 1);
    return text;
}

}  // namespace

// ---- the edit ---------------------------------------------------------------------------

CKWFEditFileOrFolder::CKWFEditFileOrFolder(BOOL bFolderMode, UINT nBrowseFlags)
    : m_nFlags(bFolderMode ? (int)nBrowseFlags : 0), m_bFolderMode(bFolderMode)
{
}

BOOL CKWFEditFileOrFolder::SubclassWithButton(HWND hWnd)
{
    // On failure no button is made and the edit keeps its full width.
    if (!::IsWindow(hWnd) || !SubclassWindow(hWnd))
        return FALSE;
    CreateBrowseButton();
    return TRUE;
}

void CKWFEditFileOrFolder::CreateBrowseButton()
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    CRect rc;
    GetWindowRect(&rc);
    parent->ScreenToClient(&rc);
    const int side = rc.Height();
    // The button is a square taken out of the edit's own width: an edit of 200 x 20 shrinks to
    // 179, then come 1 pixel of gap and 20 of button, again 200 in all.
    const int width = rc.Width() - side - 1;
    // The button does not exist yet, so OnWindowPosChanged returns early for this resize.
    SetWindowPos(nullptr, 0, 0, width, side, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect square(rc.left + width + 1, rc.top, rc.left + width + 1 + side, rc.top + side);
    if (!m_button.Create(LoadText(IDS_KWF_BROWSE_BUTTON), WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON,
                         square, parent, BROWSE_BUTTON_ID))
        return;
    // Placing the button directly behind the edit in the z-order also makes it the next stop of
    // the Tab key.
    m_button.SetWindowPos(this, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_button.SetFont(parent->GetFont());
    m_button.Attach(this, m_nButtonPngId);
    // OnEnable passes on later changes only; an edit that is disabled already has to be copied
    // here.
    if (!IsWindowEnabled())
        m_button.EnableWindow(FALSE);
}

CString CKWFEditFileOrFolder::GetPathText() const
{
    CString text;
    GetWindowText(text);
    if (!text.IsEmpty() && text[text.GetLength() - 1] == '\\')
        text.Truncate(text.GetLength() - 1);
    return text;
}

void CKWFEditFileOrFolder::SetPathText(LPCSTR pszPath)
{
    CString text = pszPath ? pszPath : "";
    // A root such as "C:\" has 3 characters and keeps its backslash; "C:\a\" becomes "C:\a".
    if (text.GetLength() > 3 && text[text.GetLength() - 1] == '\\')
        text.Truncate(text.GetLength() - 1);
    SetWindowText(text);
}

void CKWFEditFileOrFolder::OnBrowse()
{
    CString title = m_strTitle;
    // A title id wins over m_strTitle; the default text for the mode is used when neither is set.
    if (m_nTitleId)
        title = LoadText(m_nTitleId);
    else if (title.IsEmpty())
        title = LoadText(m_bFolderMode ? IDS_KWF_CHOOSE_FOLDER : IDS_KWF_CHOOSE_FILE);
    if (m_bFolderMode) {
        BrowseFolder(title);
    } else {
        CString filter;
        // The title id, not the filter id, switches the filter to the string table: a filter id
        // set without a title id is ignored.
        if (m_nTitleId)
            filter = LoadText(m_nFilterId);
        else if (m_bUseFilter)
            filter = m_strFilter;
        else
            filter = LoadText(IDS_KWF_FILTER_ALL);
        BrowseFile(title, filter);
    }
    // The edit may be transparent (DDX_FileOrFolder sets that style), so the parent has to repaint
    // the area beneath the changed text.
    if (m_hWnd && GetParent()) {
        CRect rc;
        GetWindowRect(&rc);
        GetParent()->ScreenToClient(&rc);
        GetParent()->InvalidateRect(&rc);
    }
}

void CKWFEditFileOrFolder::BrowseFolder(LPCSTR pszTitle)
{
    CString folder;
    GetWindowText(folder);
    if (folder.IsEmpty())
        folder = m_strDefaultFolder;
    // Zero counts as "not set" here. The default stays in m_nFlags until the owner or the next
    // DDX_FileOrFolder writes it again.
    if (m_nFlags == 0)
        m_nFlags = FOLDER_DEFAULT_FLAGS;
    // folder carries the start folder in and the choice out; the text stays as it is when the call
    // reports no choice.
    if (CKWFModifyButton::ShellBrowseForFolder(this, folder, (UINT)m_nFlags, pszTitle))
        SetWindowText(folder);
}

void CKWFEditFileOrFolder::BrowseFile(LPCSTR pszTitle, LPCSTR pszFilter)
{
    DWORD flags = OFN_HIDEREADONLY;
    if (m_nFlags & FILE_ASK_OVERWRITE)
        flags |= OFN_OVERWRITEPROMPT;
    if (m_nFlags & FILE_MUST_EXIST)
        flags |= OFN_FILEMUSTEXIST;
    CString name;
    GetWindowText(name);
    // TRUE makes this an open dialog even when the file is to be overwritten. Windows asks the
    // overwrite question in save dialogs only, so CKWFGetFilenameDlg asks it itself.
    CKWFGetFilenameDlg dlg(TRUE, m_strDefExt.IsEmpty() ? nullptr : (LPCSTR)m_strDefExt, name, flags, pszFilter,
                           GetParent());
    dlg.m_ofn.lpstrTitle = pszTitle;
    // Has to follow the construction, because the CFileDialog constructor sets up the flags.
    if (m_nFlags & FILE_OLD_STYLE)
        dlg.m_ofn.Flags &= ~OFN_EXPLORER;
    if (dlg.DoModal() == IDOK)
        SetWindowText(dlg.GetPathName());
}

void CKWFEditFileOrFolder::OnWindowPosChanged(WINDOWPOS* pPos)
{
    Default();
    if (!m_button.m_hWnd || !GetParent())
        return;
    // The two flags say what did not change: the button follows as soon as the edit was moved or
    // resized.
    if (!(pPos->flags & SWP_NOMOVE) || !(pPos->flags & SWP_NOSIZE)) {
        CRect rc;
        GetWindowRect(&rc);
        GetParent()->ScreenToClient(&rc);
        // The same one-pixel gap as when the button was made.
        m_button.SetWindowPos(nullptr, rc.right + 1, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (pPos->flags & SWP_SHOWWINDOW)
        m_button.ShowWindow(SW_SHOWNA);
    else if (pPos->flags & SWP_HIDEWINDOW)
        m_button.ShowWindow(SW_HIDE);
}

void CKWFEditFileOrFolder::OnEnable(BOOL bEnable)
{
    Default();
    if (m_button.m_hWnd)
        m_button.EnableWindow(bEnable);
}

void CKWFEditFileOrFolder::OnShowWindow(BOOL bShow, UINT nStatus)
{
    Default();
    // A status of 0 means a direct ShowWindow call. Other values report a change of the parent,
    // which takes the button along anyway.
    if (m_button.m_hWnd && nStatus == 0)
        m_button.ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
}

BEGIN_MESSAGE_MAP(CKWFEditFileOrFolder, CEdit)
    ON_WM_WINDOWPOSCHANGED()
    ON_WM_ENABLE()
    ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

// ---- data exchange ------------------------------------------------------------------------

void AFXAPI DDX_FileOrFolder(CDataExchange* pDX, int nIDC, CString& path, int nFlags, CKWFEditFileOrFolder& edit)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    // Only a load attaches the edit, and only once: later exchanges find m_hWnd set.
    if (!pDX->m_bSaveAndValidate && !edit.m_hWnd) {
        if (!edit.SubclassWithButton(hWnd))
            AfxThrowNotSupportedException();
        edit.ModifyStyleEx(0, WS_EX_TRANSPARENT);
    }
    // Written in both directions, so that DDV_FileOrFolder finds the current flags while saving.
    edit.m_nFlags = nFlags;
    if (pDX->m_bSaveAndValidate) {
        if (edit.m_hWnd) {
            if (edit.IsFolderMode())
                path = edit.GetPathText();
            else
                edit.GetWindowText(path);
        } else {
            // Not attached yet: the template's edit holds the text.
            CString text;
            CWnd::FromHandle(hWnd)->GetWindowText(text);
            // The same trimming as GetPathText, so the saved path does not depend on whether the
            // edit was attached.
            if (edit.IsFolderMode() && !text.IsEmpty() && text[text.GetLength() - 1] == '\\')
                text.Truncate(text.GetLength() - 1);
            path = text;
        }
    } else if (edit.IsFolderMode()) {
        edit.SetPathText(path);
    } else {
        edit.SetWindowText(path);
    }
}

void AFXAPI DDV_FileOrFolder(CDataExchange* pDX, CKWFEditFileOrFolder& edit)
{
    if (!pDX->m_bSaveAndValidate || !edit.m_hWnd)
        return;
    // Names the edit as the control that Fail puts the focus on.
    pDX->PrepareEditCtrl(edit.GetDlgCtrlID());
    if (edit.IsFolderMode()) {
        // GetPathText turns "C:\" into "C:", for which Attributes adds the backslash again.
        if ((edit.m_nFlags & 1) && !IsFolder(edit.GetPathText())) {
            AfxMessageBox(LoadText(IDS_KWF_INVALID_FOLDER), MB_OK);
            pDX->Fail();
        }
        return;
    }
    CString text;
    edit.GetWindowText(text);
    if ((edit.m_nFlags & CKWFEditFileOrFolder::FILE_MUST_EXIST) && !IsFile(text)) {
        AfxMessageBox(LoadText(IDS_KWF_INVALID_FILE), MB_OK);
        // Fail throws, so the overwrite question below is not reached for a missing file.
        pDX->Fail();
    }
    if ((edit.m_nFlags & CKWFEditFileOrFolder::FILE_ASK_OVERWRITE) && IsFile(text)) {
        if (AfxMessageBox(ReplaceQuestion(text), MB_ICONQUESTION | MB_YESNO) != IDYES)
            pDX->Fail();
    }
}

void AFXAPI DDX_EnableItem(CDataExchange* pDX, int nIDC, BOOL bEnable)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    ::EnableWindow(hWnd, bEnable);
}

// ---- the file dialog ----------------------------------------------------------------------

CKWFGetFilenameDlg::CKWFGetFilenameDlg(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                                       LPCSTR lpszFilter, CWnd* pParentWnd)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd)
{
}

bool CKWFGetFilenameDlg::IsOldStyle() const
{
    // The second test covers Windows versions before 4, whatever the flag says.
    return !(m_ofn.Flags & OFN_EXPLORER) || LOBYTE(LOWORD(::GetVersion())) < 4;
}

BOOL CKWFGetFilenameDlg::OnInitDialog()
{
    BOOL r = CFileDialog::OnInitDialog();
    // In the old style the controls belong to this window itself. In the Explorer style they
    // belong to its parent, so OnInitDone sets the text through SetControlText.
    if (IsOldStyle())
        ::SetDlgItemTextA(m_hWnd, IDOK, LoadText(IDS_KWF_OK));
    return r;
}

void CKWFGetFilenameDlg::OnInitDone()
{
    if (!IsOldStyle())
        SetControlText(IDOK, LoadText(IDS_KWF_OK));
    CFileDialog::OnInitDone();
}

bool CKWFGetFilenameDlg::ConfirmReplace(LPCSTR pszPath, HWND hDialog)
{
    if (!pszPath || !*pszPath || !IsFile(pszPath))
        return true;
    char caption[256] = "";
    ::GetWindowTextA(hDialog, caption, sizeof caption);
    return ::MessageBoxA(hDialog, ReplaceQuestion(pszPath), caption, MB_ICONQUESTION | MB_YESNO) == IDYES;
}

void CKWFGetFilenameDlg::OnOK()
{
    // Asks for the old style only; Explorer-style dialogs ask in OnFileNameOK, so the question
    // comes once.
    if (IsOldStyle() && (m_ofn.Flags & OFN_OVERWRITEPROMPT)) {
        char name[260] = "";
        ::GetDlgItemTextA(m_hWnd, 1152, name, sizeof name);
        if (!ConfirmReplace(name, m_hWnd))
            return;
    }
    CFileDialog::OnOK();
}

BOOL CKWFGetFilenameDlg::OnFileNameOK()
{
    if (IsOldStyle() || !(m_ofn.Flags & OFN_OVERWRITEPROMPT))
        return CFileDialog::OnFileNameOK();
    char path[260] = "";
    if (::SendMessageA(DialogHandle(), CDM_GETFILEPATH, sizeof path, (LPARAM)path) <= 0)
        return FALSE;
    // The result is reversed: FALSE lets the dialog close with the name, TRUE keeps it open for
    // another choice.
    return ConfirmReplace(path, DialogHandle()) ? FALSE : TRUE;
}
