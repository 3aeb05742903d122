#include "KWFFolderChooser.h"

#include <shlwapi.h>

#include "res/KWFResource.h"

namespace {

// The shell list and tree work with the kit's shell manager; a program that set up no
// workspace borrows this one while its chooser runs.
CBCGShellManager g_fallbackShellManager;

class ShellManagerScope {
public:
    ShellManagerScope()
    {
        if (!g_pShellManager) {
            g_pShellManager = &g_fallbackShellManager;
            m_borrowed = true;
        }
    }
    ~ShellManagerScope()
    {
        if (m_borrowed && g_pShellManager == &g_fallbackShellManager)
            g_pShellManager = nullptr;
    }
    ShellManagerScope(const ShellManagerScope&) = delete;
    ShellManagerScope& operator=(const ShellManagerScope&) = delete;

private:
    bool m_borrowed = false;
};

// The file system path of a tree item. A drive without a medium has no path for the shell;
// its parsing name is its root ("G:\\"), which the chooser hands back as the shell's does.
CString ItemPath(const CBCGShellTree& tree, HTREEITEM hItem)
{
    CString path;
    if (!hItem || tree.GetItemPath(path, hItem))
        return path;
    LPBCGCBITEMINFO info = tree.GetItemInfo(hItem);
    STRRET sr{};
    char name[MAX_PATH] = "";
    if (info && info->pParentFolder && info->pidlRel &&
        SUCCEEDED(info->pParentFolder->GetDisplayNameOf(info->pidlRel, SHGDN_FORPARSING, &sr)) &&
        SUCCEEDED(::StrRetToBufA(&sr, info->pidlRel, name, sizeof(name))) && ::PathIsRootA(name) && name[1] == ':') {
        path = name;
        return path;
    }
    // Where the shell names no such drive either, its shown name ends in its letter: "(G:)".
    const CString text = tree.GetItemText(hItem);
    const int at = text.ReverseFind(':');
    if (info && info->pParentFolder && at >= 2 && at + 1 < text.GetLength() && text[at + 1] == ')' &&
        text[at - 2] == '(') {
        CString root;
        root.Format("%c:\\", text[at - 1]);
        if (::GetDriveTypeA(root) != DRIVE_NO_ROOT_DIR)
            path = root;
    }
    return path;
}

}  // namespace

CKWFFolderChooserDlg::CKWFFolderChooserDlg(CWnd* pOwner, LPCSTR title, UINT flags, LPCSTR initialFolder)
    : CDialog(IDD_KWF_CHOOSE_FOLDER, pOwner),
      m_strTitle(title ? title : ""),
      m_nFlags(flags),
      m_strInitial(initialFolder ? initialFolder : "")
{
}

BOOL CKWFFolderChooserDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CWaitCursor wait;
    SetDlgItemText(IDC_KWF_FOLDER_TITLE, m_strTitle);
    // The tree fills itself with the desktop and the drives as it is taken over.
    m_tree.SubclassDlgItem(IDC_KWF_FOLDER_TREE, this);
    if (CWnd* status = GetDlgItem(IDC_KWF_FOLDER_STATUS))
        status->ShowWindow((m_nFlags & BIF_STATUSTEXT) ? SW_SHOW : SW_HIDE);
    if (CWnd* edit = GetDlgItem(IDC_KWF_FOLDER_EDIT))
        edit->ShowWindow((m_nFlags & BIF_EDITBOX) ? SW_SHOW : SW_HIDE);

    if (!SelectStart(m_strInitial)) {
        m_tree.SelectItem(m_tree.GetRootItem());
    } else if (HTREEITEM hStart = m_tree.GetSelectedItem()) {
        // The start folder is open on its subfolders (one level read), as a user picks one
        // of them more often than the start itself.
        m_tree.Expand(hStart, TVE_EXPAND);
    }
    // Selecting what already was selected sends no notification: show the state now.
    LRESULT unused = 0;
    NMTREEVIEWA nm{};
    nm.itemNew.hItem = m_tree.GetSelectedItem();
    OnTreeSelChanged(reinterpret_cast<NMHDR*>(&nm), &unused);
    m_tree.SetFocus();
    return FALSE;  // the focus is set
}

bool CKWFFolderChooserDlg::SelectStart(const CString& folder)
{
    // The folder itself, or else the nearest folder above it that is still there (a folder
    // removed since, a name typed by hand); none: the caller shows the desktop.
    CString candidate = folder;
    candidate.Trim();
    candidate.Replace('/', '\\');
    for (int step = 0; step < 64 && !candidate.IsEmpty(); ++step) {
        candidate.TrimRight('\\');
        if (candidate.GetLength() == 2 && candidate[1] == ':')
            candidate += '\\';  // a drive root
        if (!::PathIsRelativeA(candidate) && m_tree.SelectPath(candidate))
            return true;
        if (::PathIsRootA(candidate))
            return false;
        const int slash = candidate.ReverseFind('\\');
        if (slash <= 0)
            return false;
        candidate.Truncate(slash);
    }
    return false;
}

void CKWFFolderChooserDlg::OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    auto* pnm = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    HTREEITEM hItem = pnm->itemNew.hItem ? pnm->itemNew.hItem : m_tree.GetSelectedItem();
    const CString path = ItemPath(m_tree, hItem);
    SetDlgItemText(IDC_KWF_FOLDER_STATUS, path);
    m_strSelectedName = hItem ? m_tree.GetItemText(hItem) : CString();
    SetDlgItemText(IDC_KWF_FOLDER_EDIT, m_strSelectedName);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!(m_nFlags & BIF_RETURNONLYFSDIRS) || !path.IsEmpty());
}

void CKWFFolderChooserDlg::OnEditChanged()
{
    // A typed folder may be taken even where the tree's selection has no path.
    if (!(m_nFlags & BIF_EDITBOX))
        return;
    if (CWnd* ok = GetDlgItem(IDOK)) {
        const CString path = ItemPath(m_tree, m_tree.GetSelectedItem());
        CString typed;
        GetDlgItemText(IDC_KWF_FOLDER_EDIT, typed);
        ok->EnableWindow(!(m_nFlags & BIF_RETURNONLYFSDIRS) || !path.IsEmpty() || typed != m_strSelectedName);
    }
}

CString CKWFFolderChooserDlg::ChosenPath() const
{
    const CString selected = ItemPath(m_tree, m_tree.GetSelectedItem());
    if (!(m_nFlags & BIF_EDITBOX))
        return selected;
    CString typed;
    GetDlgItemText(IDC_KWF_FOLDER_EDIT, typed);
    typed.Trim();
    // The shell's names may start with a space (" (G:)"): compared trimmed, as the name was shown.
    CString shown = m_strSelectedName;
    shown.Trim();
    if (typed.IsEmpty() || typed == shown)
        return selected;
    // A typed name is a full path or a folder below the selected one.
    if (::PathIsRelativeA(typed)) {
        if (selected.IsEmpty())
            return CString();
        char combined[MAX_PATH] = "";
        if (!::PathCombineA(combined, selected, typed))
            return CString();
        return CString(combined);
    }
    return typed;
}

void CKWFFolderChooserDlg::OnOK()
{
    const CString selected = ItemPath(m_tree, m_tree.GetSelectedItem());
    const CString path = ChosenPath();
    // The tree's own selection is taken as it is (a drive without a medium included, as the
    // shell's chooser does); a typed folder must exist.
    bool ok = !path.IsEmpty();
    if (ok && path != selected) {
        const DWORD attr = ::GetFileAttributesA(path);
        ok = attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
    }
    if (!ok) {
        // Nothing to take: the chooser stays open on what was typed.
        ::MessageBeep(MB_ICONEXCLAMATION);
        if (CWnd* edit = GetDlgItem(IDC_KWF_FOLDER_EDIT); edit && edit->IsWindowVisible())
            edit->SetFocus();
        return;
    }
    m_strPath = path;
    CDialog::OnOK();
}

BEGIN_MESSAGE_MAP(CKWFFolderChooserDlg, CDialog)
    ON_NOTIFY(TVN_SELCHANGEDA, IDC_KWF_FOLDER_TREE, OnTreeSelChanged)
    ON_EN_CHANGE(IDC_KWF_FOLDER_EDIT, OnEditChanged)
END_MESSAGE_MAP()

bool KwfChooseFolder(HWND owner, LPCSTR title, UINT flags, LPCSTR initialFolder, CString& path)
{
    ShellManagerScope shell;
    CKWFFolderChooserDlg dlg(owner ? CWnd::FromHandle(owner) : nullptr, title, flags, initialFolder);
    if (dlg.DoModal() != IDOK || dlg.m_strPath.IsEmpty())
        return false;
    path = dlg.m_strPath;
    return true;
}
