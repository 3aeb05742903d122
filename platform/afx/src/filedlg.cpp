// CFileDialog.
#include "afxwin.h"

#include <cstring>

// Wraps the system's Open and Save dialogs in one object. The constructor fills m_ofn, DoModal
// runs the dialog, and AfxCommDlgProc ties the hook window to the object through lCustData, so
// that later messages reach the virtual handlers. While the dialog is up, the explorer-style name
// getters ask it by message; at other times they read the buffers m_ofn points to. Those buffers
// are members, so the object must outlive every use of m_ofn.
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

namespace {
// Registered messages get their numbers at run time, so the hook compares them with if and cannot
// use case labels.
const UINT kFileOkMsg = ::RegisterWindowMessageA(FILEOKSTRINGA);
const UINT kShareViMsg = ::RegisterWindowMessageA(SHAREVISTRINGA);
const UINT kLbSelChMsg = ::RegisterWindowMessageA(LBSELCHSTRINGA);
}  // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : m_bOpenFileDialog(bOpenFileDialog)
{
    m_pParentWnd = pParentWnd;
    std::memset(&m_ofn, 0, sizeof m_ofn);
    // Only the first byte is cleared, which is enough to make both strings empty; an uncleared
    // name would be taken as the initial file name.
    m_szFileName[0] = m_szFileTitle[0] = 0;
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    m_ofn.Flags = dwFlags | OFN_ENABLEHOOK | OFN_EXPLORER;
    m_ofn.lpfnHook = AfxCommDlgProc;
    m_ofn.hInstance = AfxGetResourceHandle();
    // The hook gets no object pointer of its own; this field carries it to WM_INITDIALOG.
    m_ofn.lCustData = (LPARAM)this;
    if (lpszDefExt) {
        m_strDefExt = lpszDefExt;
        // m_ofn keeps a bare pointer, so the text is held in a member for as long as the dialog
        // may read it.
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFileName)
        lstrcpynA(m_szFileName, lpszFileName, sizeof m_szFileName);
    if (lpszFilter) {
        // "|" separates the entries; the system wants zeros and a double zero at the end.
        m_strFilter = lpszFilter;
        // "Text|*.txt" becomes "Text|*.txt||", and the loop below turns that into "Text", zero,
        // "*.txt", zero, zero. A filter that already ends in "|" gets just one more.
        if (m_strFilter.IsEmpty() || m_strFilter[m_strFilter.GetLength() - 1] != '|')
            m_strFilter += '|';
        m_strFilter += '|';
        LPSTR p = m_strFilter.GetBuffer();
        // The zeros written do not stop the loop, because c has moved on before the next test; it
        // ends at the string's own terminator.
        for (LPSTR c = p; *c; ++c)
            if (*c == '|')
                *c = 0;
        // This points into m_strFilter's buffer, so changing that string later would leave the
        // pointer stale.
        m_ofn.lpstrFilter = p;
    }
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal()
{
    // Flags a caller changed after construction are kept; the hook stays ours.
    m_ofn.Flags |= OFN_ENABLEHOOK;
    m_ofn.lpfnHook = AfxCommDlgProc;
    m_ofn.lCustData = (LPARAM)this;
    // An owner set by the caller wins, then the parent, then the main window. The choice stays in
    // m_ofn for a later DoModal.
    if (!m_ofn.hwndOwner)
        m_ofn.hwndOwner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    if (!m_ofn.hwndOwner && AfxGetMainWnd())
        m_ofn.hwndOwner = AfxGetMainWnd()->GetSafeHwnd();
    if (m_ofn.lpstrFilter == nullptr && !m_strFilter.IsEmpty())
        m_ofn.lpstrFilter = m_strFilter;
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    // The hook refuses an object that still has a window, so the handle must be let go before
    // DoModal can run again.
    if (m_hWnd)
        Detach();
    // A failure of the system call also ends as IDCANCEL.
    return ok ? IDOK : IDCANCEL;
}

HWND CFileDialog::DialogHandle() const
{
    if (!m_hWnd)
        return nullptr;
    // In explorer style the hook window is a child of the real dialog, and the CDM_ messages must
    // go to that parent.
    return (m_ofn.Flags & OFN_EXPLORER) ? ::GetParent(m_hWnd) : m_hWnd;
}

CString CFileDialog::GetPathName() const
{
    // During the CDN_FILEOK check the answer comes from m_ofn instead of the dialog's controls.
    if ((m_ofn.Flags & OFN_EXPLORER) && m_hWnd && !m_bCheckingName) {
        char buf[MAX_PATH * 2] = {};
        if (::SendMessage(DialogHandle(), CDM_GETFILEPATH, sizeof buf, (LPARAM)buf) > 0)
            return CString(buf);
    }
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const
{
    if ((m_ofn.Flags & OFN_EXPLORER) && m_hWnd && !m_bCheckingName) {
        char buf[MAX_PATH] = {};
        if (::SendMessage(DialogHandle(), CDM_GETSPEC, sizeof buf, (LPARAM)buf) > 0)
            return CString(buf);
    }
    if (m_ofn.lpstrFileTitle && *m_ofn.lpstrFileTitle)
        return CString(m_ofn.lpstrFileTitle);
    CString path(m_ofn.lpstrFile);
    // For "C:\dir\a.txt" the last backslash is at 6, so Mid(7) gives "a.txt". Without a backslash
    // the result is -1 and Mid(0) keeps the whole name.
    int slash = path.ReverseFind('\\');
    return path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    // "a.tar.gz" gives "gz"; a name without a dot gives an empty string.
    return dot >= 0 ? name.Mid(dot + 1) : CString();
}

CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    // A dot in first place does not count as the start of an extension: ".profile" stays whole,
    // while "a.txt" gives "a".
    return dot > 0 ? name.Left(dot) : name;
}

CString CFileDialog::GetFolderPath() const
{
    if ((m_ofn.Flags & OFN_EXPLORER) && m_hWnd && !m_bCheckingName) {
        char buf[MAX_PATH] = {};
        if (::SendMessage(DialogHandle(), CDM_GETFOLDERPATH, sizeof buf, (LPARAM)buf) > 0)
            return CString(buf);
    }
    CString path(m_ofn.lpstrFile);
    int slash = path.ReverseFind('\\');
    return slash >= 0 ? path.Left(slash) : CString();
}

// The position is a pointer into the lpstrFile buffer itself, so it holds only while that buffer
// is unchanged.
POSITION CFileDialog::GetStartPosition() const { return m_ofn.lpstrFile && *m_ofn.lpstrFile ? (POSITION)m_ofn.lpstrFile : nullptr; }

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    // One name: the full path. Several (explorer style): the folder, then names, each
    // ending in a zero, the list in two.
    LPCSTR p = (LPCSTR)pos;
    if (!p) {
        pos = nullptr;
        return CString();
    }
    LPCSTR base = m_ofn.lpstrFile;
    size_t folderLen = std::strlen(base);
    // With "C:\dir", zero, "a.txt", zero, "b.txt", zero, zero, folderLen is 6 and base[7] is "a",
    // so this is a list. A zero there means a single full path, and the walk ends at once.
    if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT) || base[folderLen + 1] == 0) {
        pos = nullptr;
        return CString(base);
    }
    // The start position points at the folder, which is not a result; the first name comes right
    // after its zero.
    if (p == base)
        p = base + folderLen + 1;
    CString name(p);
    LPCSTR next = p + std::strlen(p) + 1;
    // In the example above the first call leaves pos at 13, where "b.txt" starts. The second finds
    // the closing zero at 19 and sets pos to null.
    pos = *next ? (POSITION)next : nullptr;
    CString path(base);
    // A root folder such as "C:\" already ends in a backslash and must not get a second one.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
        path += '\\';
    return path + name;
}

void CFileDialog::SetControlText(int nID, LPCSTR lpsz)
{
    if (m_ofn.Flags & OFN_EXPLORER)
        ::SendMessage(DialogHandle(), CDM_SETCONTROLTEXT, (WPARAM)nID, (LPARAM)lpsz);
    else
        ::SetDlgItemTextA(m_hWnd, nID, lpsz);
}

void CFileDialog::HideControl(int nID)
{
    if (m_ofn.Flags & OFN_EXPLORER)
        ::SendMessage(DialogHandle(), CDM_HIDECONTROL, (WPARAM)nID, 0);
    else
        ::ShowWindow(::GetDlgItem(m_hWnd, nID), SW_HIDE);
}

void CFileDialog::SetDefExt(LPCSTR lpsz)
{
    m_strDefExt = lpsz;
    // An empty extension is passed as null, so the dialog appends none.
    m_ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : (LPCSTR)m_strDefExt;
    if ((m_ofn.Flags & OFN_EXPLORER) && m_hWnd)
        ::SendMessage(DialogHandle(), CDM_SETDEFEXT, 0, (LPARAM)lpsz);
}

UINT CFileDialog::OnShareViolation(LPCSTR) { return OFN_SHAREWARN; }
// FALSE accepts the name; an override returns TRUE to keep the dialog open.
BOOL CFileDialog::OnFileNameOK() { return FALSE; }
void CFileDialog::OnLBSelChangedNotify(UINT, UINT, UINT) {}
void CFileDialog::OnInitDone() {}
void CFileDialog::OnFileNameChange() {}
void CFileDialog::OnFolderChange() {}
void CFileDialog::OnTypeChange() {}

// The button goes on to the system's own dialog code, which closes the dialog and fills in the
// result.
void CFileDialog::OnOK() { Default(); }
void CFileDialog::OnCancel() { Default(); }

BOOL CFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const OFNOTIFYA* pNotify = reinterpret_cast<const OFNOTIFYA*>(lParam);
    if (!pNotify)
        return CDialog::OnNotify(wParam, lParam, pResult);
    switch (pNotify->hdr.code) {
    case CDN_INITDONE:
        OnInitDone();
        return TRUE;
    case CDN_SELCHANGE:
        OnFileNameChange();
        return TRUE;
    case CDN_FOLDERCHANGE:
        OnFolderChange();
        return TRUE;
    case CDN_TYPECHANGE:
        // The dialog's current filter index is in the notification's copy.
        if (pNotify->lpOFN)
            m_ofn.nFilterIndex = pNotify->lpOFN->nFilterIndex;
        OnTypeChange();
        return TRUE;
    // The answer must also go to DWLP_MSGRESULT, because a dialog procedure's return value only
    // says whether the message was handled.
    case CDN_SHAREVIOLATION:
        *pResult = OnShareViolation(pNotify->pszFile);
        ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, *pResult);
        return TRUE;
    case CDN_FILEOK: {
        // A refusal keeps the dialog open.
        m_bCheckingName = TRUE;
        BOOL refuse = FALSE;
        // An exception must not travel through the system's dialog code; it ends here and counts
        // as a refusal.
        try {
            refuse = OnFileNameOK();
        } catch (CException* e) {
            e->Delete();
            refuse = TRUE;
        }
        // Reset on both paths, so the getters ask the dialog again if it stays open.
        m_bCheckingName = FALSE;
        *pResult = refuse ? 1 : 0;
        ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, *pResult);
        return TRUE;
    }
    default:
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
}

UINT_PTR CALLBACK AfxCommDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Until this message has attached the window, a lookup by handle cannot find the object.
    if (message == WM_INITDIALOG) {
        const OPENFILENAMEA* pOfn = reinterpret_cast<const OPENFILENAMEA*>(lParam);
        CFileDialog* pDlg = pOfn ? reinterpret_cast<CFileDialog*>(pOfn->lCustData) : nullptr;
        // An object that already has a window is not attached a second time.
        if (!pDlg || pDlg->m_hWnd)
            return FALSE;
        pDlg->SubclassWindow(hWnd);
        BOOL r = FALSE;
        try {
            r = pDlg->OnInitDialog();
        } catch (CException* e) {
            e->Delete();
        }
        return r;
    }
    CFileDialog* pDlg = DYNAMIC_DOWNCAST(CFileDialog, CWnd::FromHandlePermanent(hWnd));
    if (!pDlg)
        return FALSE;
    // The old style asks the hook itself; the explorer style has asked with CDN_FILEOK.
    if (message == kFileOkMsg && !(pDlg->m_ofn.Flags & OFN_EXPLORER)) {
        // The name may come in another structure than ours; it is copied first so that
        // OnFileNameOK sees it through the getters.
        const OPENFILENAMEA* pOfn = reinterpret_cast<const OPENFILENAMEA*>(lParam);
        if (pOfn && pOfn != &pDlg->m_ofn && pOfn->lpstrFile)
            lstrcpynA(pDlg->m_szFileName, pOfn->lpstrFile, sizeof pDlg->m_szFileName);
        return pDlg->OnFileNameOK();
    }
    if (message == kShareViMsg && !(pDlg->m_ofn.Flags & OFN_EXPLORER))
        return pDlg->OnShareViolation((LPCSTR)lParam);
    if (message == kLbSelChMsg && !(pDlg->m_ofn.Flags & OFN_EXPLORER)) {
        pDlg->OnLBSelChangedNotify((UINT)wParam, LOWORD(lParam), HIWORD(lParam));
        return FALSE;
    }
    return FALSE;
}
