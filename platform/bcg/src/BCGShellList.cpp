/*
 * Fills a list control with the contents of one shell folder and lets the user browse or open what
 * it shows. DisplayFolder is the central path: it swaps the current folder, clears the rows,
 * enumerates the new contents, sorts them by name, then informs the related tree and the parent
 * window. The folder interface and its full ID list are replaced as a pair. Each row carries a
 * heap item in its lParam, which holds its own folder reference and ID lists until the row's
 * delete notification frees them. Text, icon, sorting and default action all work from that item.
 */
#include "BCGShellList.h"

#include <shlwapi.h>

#include "BCGShellTree.h"
#include "BCGWorkspace.h"

// Registering the same string elsewhere yields the same number, so a parent window can recognise
// the message by name. It arrives with the list pointer in lParam.
const UINT BCGM_CHANGE_CURRENT_FOLDER = ::RegisterWindowMessageA("BCGM_CHANGE_CURRENT_FOLDER");

IMPLEMENT_DYNAMIC(CBCGShellList, CBCGListCtrl)

BEGIN_MESSAGE_MAP(CBCGShellList, CBCGListCtrl)
    ON_NOTIFY_REFLECT_EX(NM_DBLCLK, OnDblClk)
    ON_NOTIFY_REFLECT_EX(NM_RETURN, OnReturn)
    ON_NOTIFY_REFLECT_EX(LVN_DELETEITEM, OnDeleteItem)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// Text of a shell STRRET (freed when it was allocated).
CString StrRetText(STRRET& sr, LPCITEMIDLIST pidl)
{
    char buf[MAX_PATH * 2] = "";
    // The ID list is needed as well as the STRRET, because one STRRET form holds just an offset to
    // a name stored inside the ID list.
    if (FAILED(::StrRetToBufA(&sr, pidl, buf, sizeof(buf))))
        return CString();
    return CString(buf);
}

// The directory entry of a file system item. Its parent folder names it by its full path
// (parsing name), far cheaper than resolving the whole id list from the desktop.
BOOL FileData(LPBCGCBITEMINFO pItem, WIN32_FILE_ATTRIBUTE_DATA& data)
{
    char path[MAX_PATH] = "";
    if (!pItem)
        return FALSE;
    if (pItem->pParentFolder && pItem->pidlRel) {
        LPCITEMIDLIST rel = pItem->pidlRel;
        // GetAttributesOf reads this value as the set of bits being asked for and overwrites it
        // with the answer, so it must be filled before the call.
        ULONG attr = SFGAO_FILESYSTEM;
        STRRET sr{};
        if (FAILED(pItem->pParentFolder->GetAttributesOf(1, &rel, &attr)) || !(attr & SFGAO_FILESYSTEM) ||
            FAILED(pItem->pParentFolder->GetDisplayNameOf(rel, SHGDN_FORPARSING, &sr)) ||
            FAILED(::StrRetToBufA(&sr, rel, path, sizeof(path))))
            return FALSE;
    } else if (!pItem->pidlFQ || !::SHGetPathFromIDListA(pItem->pidlFQ, path)) {
        // Without a parent folder and relative ID list, the path is resolved from the full ID list
        // instead.
        return FALSE;
    }
    // Succeeds for directories too; callers that want files must test the attribute themselves.
    return *path && ::GetFileAttributesExA(path, GetFileExInfoStandard, &data);
}

}  // namespace

CBCGShellList::CBCGShellList() = default;

CBCGShellList::~CBCGShellList()
{
    ReleaseCurrFolder();
}

void CBCGShellList::OnDestroy()
{
    // Rows free their items through LVN_DELETEITEM while the window still exists.
    if (GetSafeHwnd())
        DeleteAllItems();
    ReleaseCurrFolder();
    // The tree may meanwhile be tied to another list, so its back pointer is cleared just when it
    // still names this one.
    if (m_pRelatedTree && m_pRelatedTree->m_pRelatedList == this)
        m_pRelatedTree->m_pRelatedList = nullptr;
    m_pRelatedTree = nullptr;
    CBCGListCtrl::OnDestroy();
}

void CBCGShellList::SetItemTypes(SHCONTF nTypes)
{
    if (m_nTypes == nTypes)
        return;
    m_nTypes = nTypes;
    // With no folder on display the new filter is merely stored, and the next EnumObjects call
    // picks it up.
    if (m_psfCurFolder && GetSafeHwnd()) {
        BCGCBITEMINFO info;
        info.pidlFQ = g_pShellManager ? g_pShellManager->CopyItem(m_pidlCurFQ) : nullptr;
        // A null ID list means the desktop to DisplayFolder, so a failed copy must stop here
        // instead of switching folders.
        if (info.pidlFQ) {
            DisplayFolder(&info);
            g_pShellManager->FreeItem(info.pidlFQ);
        }
    }
}

// Can be called repeatedly, since each member is nulled once released. Rows are unaffected: they
// hold their own references to the folder.
void CBCGShellList::ReleaseCurrFolder()
{
    if (m_psfCurFolder) {
        m_psfCurFolder->Release();
        m_psfCurFolder = nullptr;
    }
    if (m_pidlCurFQ) {
        ::CoTaskMemFree(m_pidlCurFQ);
        m_pidlCurFQ = nullptr;
    }
    m_bIsDesktop = FALSE;
}

// Overwrites the current folder members without releasing them, so ReleaseCurrFolder has to run
// first. A null or empty ID list selects the desktop.
HRESULT CBCGShellList::LockCurrentFolder(LPBCGCBITEMINFO pItemInfo)
{
    if (!g_pShellManager)
        return E_FAIL;
    IShellFolder* desktop = nullptr;
    HRESULT hr = ::SHGetDesktopFolder(&desktop);
    if (FAILED(hr))
        return hr;
    LPCITEMIDLIST pidl = pItemInfo ? pItemInfo->pidlFQ : nullptr;
    if (!pidl || g_pShellManager->GetItemCount(pidl) == 0) {
        // The member takes over the reference from SHGetDesktopFolder, which is why this branch
        // has no Release, unlike the other one.
        m_psfCurFolder = desktop;
        m_bIsDesktop = TRUE;
    } else {
        hr = desktop->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&m_psfCurFolder));
        desktop->Release();
        if (FAILED(hr)) {
            m_psfCurFolder = nullptr;
            return hr;
        }
    }
    if (pidl)
        m_pidlCurFQ = g_pShellManager->CopyItem(pidl);
    else
        ::SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &m_pidlCurFQ);
    return S_OK;
}

void CBCGShellList::InitList()
{
    // Columns and image list are set up once, on the first display, because both need an existing
    // window.
    if (m_bInitDone || !GetSafeHwnd())
        return;
    m_bInitDone = TRUE;
    // The system's small image list is shared: the list must not destroy it.
    ModifyStyle(0, LVS_SHAREIMAGELISTS);
    SHFILEINFOA sfi{};
    // With these flags the return value is the system image list itself; the path is just
    // something to ask about. Item icons are indexes into this list.
    auto hSys = (HIMAGELIST)::SHGetFileInfoA("C:\\", 0, &sfi, sizeof(sfi), SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    if (hSys)
        SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)hSys);
    // Painted off screen and shown at once: far fewer drawing calls reach the display.
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_DOUBLEBUFFER);
    OnSetColumns();
}

void CBCGShellList::OnSetColumns()
{
    // Order matters: InsertShellItem passes the header position to OnGetItemText as the column id,
    // so each entry must sit at the position of its BCGShellList_Column value.
    static const struct {
        const char* text;
        int fmt;
        int width;
    } cols[] = {{"Name", LVCFMT_LEFT, 200}, {"Größe", LVCFMT_RIGHT, 80}, {"Typ", LVCFMT_LEFT, 120},
                {"Geändert", LVCFMT_LEFT, 120}};
    int i = 0;
    for (const auto& c : cols) {
        InsertColumn(i, c.text, c.fmt, c.width, i);
        ++i;
    }
}

HRESULT CBCGShellList::DisplayFolder(LPCSTR lpszPath)
{
    if (!g_pShellManager)
        return E_FAIL;
    BCGCBITEMINFO info;
    HRESULT hr = g_pShellManager->ItemFromPath(lpszPath, info.pidlFQ);
    if (FAILED(hr))
        return hr;
    hr = DisplayFolder(&info);
    // The overload works on its own copy, so the ID list made from the path is still owned here.
    g_pShellManager->FreeItem(info.pidlFQ);
    return hr;
}

// A null item, or one without an ID list, shows the desktop. An enumeration error is returned, but
// sorting and both notifications still take place.
HRESULT CBCGShellList::DisplayFolder(LPBCGCBITEMINFO lpItemInfo)
{
    if (!g_pShellManager || !GetSafeHwnd())
        return E_FAIL;
    InitList();
    // The item may be the current folder itself: keep a copy before releasing.
    BCGCBITEMINFO info;
    info.pidlFQ = lpItemInfo ? g_pShellManager->CopyItem(lpItemInfo->pidlFQ) : nullptr;
    ReleaseCurrFolder();
    HRESULT hr = LockCurrentFolder(&info);
    g_pShellManager->FreeItem(info.pidlFQ);
    if (FAILED(hr))
        return hr;
    // The old rows may outlive the release of the old folder above, because every item added its
    // own reference to it.
    DeleteAllItems();
    {
        CWaitCursor wait;
        // Keeps the control from repainting for each inserted row. Turning redraw back on does not
        // paint by itself, hence the RedrawWindow afterwards.
        SetRedraw(FALSE);
        hr = EnumObjects(m_psfCurFolder, m_pidlCurFQ);
        // Rows arrive in enumeration order. Each newly shown folder starts sorted by name,
        // whatever column was sorted before.
        Sort(BCGShellList_ColumnName, TRUE);
        SetRedraw(TRUE);
        RedrawWindow();
    }
    if (m_pRelatedTree && !m_bNoNotify) {
        // The tree selects the folder shown here without sending the list to it again.
        BOOL old = m_pRelatedTree->m_bNoNotify;
        m_pRelatedTree->m_bNoNotify = TRUE;
        m_pRelatedTree->SelectPath(m_pidlCurFQ);
        // The earlier value is put back rather than FALSE, so a caller that had already silenced
        // the tree keeps it silenced.
        m_pRelatedTree->m_bNoNotify = old;
    }
    // Sent synchronously after the rows are in place, so the handler can query the finished list.
    // It goes out even when m_bNoNotify skipped the tree.
    if (CWnd* parent = GetParent())
        parent->SendMessage(BCGM_CHANGE_CURRENT_FOLDER, 0, (LPARAM)this);
    return hr;
}

HRESULT CBCGShellList::DisplayParentFolder()
{
    if (!g_pShellManager || !m_pidlCurFQ)
        return E_FAIL;
    BCGCBITEMINFO info;
    if (g_pShellManager->GetParentItem(m_pidlCurFQ, info.pidlFQ) < 0)
        return E_FAIL;
    HRESULT hr = DisplayFolder(&info);
    g_pShellManager->FreeItem(info.pidlFQ);
    return hr;
}

HRESULT CBCGShellList::EnumObjects(LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent)
{
    IEnumIDList* pEnum = nullptr;
    HRESULT hr = pParentFolder->EnumObjects(GetSafeHwnd(), m_nTypes, &pEnum);
    // A folder may report success without an enumerator when it has nothing to offer; that counts
    // as an empty list, not an error.
    if (FAILED(hr) || !pEnum)
        return FAILED(hr) ? hr : S_OK;
    LPITEMIDLIST pidlRel = nullptr;
    ULONG fetched = 0;
    while (pEnum->Next(1, &pidlRel, &fetched) == S_OK && fetched == 1) {
        // Ownership of the relative ID list passes to InsertShellItem, which stores it in the row
        // or frees it on failure. Freeing it in this loop would release it twice.
        InsertShellItem(pParentFolder, pidlParent, pidlRel);
        pidlRel = nullptr;
    }
    pEnum->Release();
    return S_OK;
}

// Takes ownership of pidlRel in every case. The parent ID list is only read, to build the item's
// full one. Returns the row, or -1 if the control refused it.
int CBCGShellList::InsertShellItem(LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent, LPITEMIDLIST pidlRel)
{
    auto* pItem = new BCGCBITEMINFO;
    pItem->pParentFolder = pParentFolder;
    pParentFolder->AddRef();
    pItem->pidlRel = pidlRel;
    pItem->pidlFQ = g_pShellManager->ConcatenateItem(pidlParent, pidlRel);

    LVITEMA lvi{};
    lvi.mask = LVIF_PARAM | LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
    lvi.iItem = GetItemCount();
    lvi.lParam = (LPARAM)pItem;
    CString name = OnGetItemText(lvi.iItem, BCGShellList_ColumnName, pItem);
    // The pointer borrows the buffer of name, which therefore has to live until InsertItem has
    // copied the text.
    lvi.pszText = const_cast<LPSTR>((LPCSTR)name);
    lvi.iImage = OnGetItemIcon(lvi.iItem, pItem);
    ULONG attr = SFGAO_SHARE | SFGAO_GHOSTED;
    LPCITEMIDLIST rel = pidlRel;
    if (SUCCEEDED(pParentFolder->GetAttributesOf(1, &rel, &attr))) {
        if (attr & SFGAO_SHARE) {
            // Overlay 1 in the system image list is the sharing mark. The macro shifts the index
            // into the overlay bits, giving 0x100, and the state mask must name those bits or the
            // control ignores them.
            lvi.state |= INDEXTOOVERLAYMASK(1);
            lvi.stateMask |= LVIS_OVERLAYMASK;
        }
        if (attr & SFGAO_GHOSTED) {
            // Ghosted items, such as hidden files, get the dimmed look of cut ones.
            lvi.state |= LVIS_CUT;
            lvi.stateMask |= LVIS_CUT;
        }
    }
    int row = InsertItem(&lvi);
    // No row exists, so no delete notification will come for this item and everything it holds
    // must be released here.
    if (row < 0) {
        pParentFolder->Release();
        g_pShellManager->FreeItem(pItem->pidlFQ);
        g_pShellManager->FreeItem(pItem->pidlRel);
        delete pItem;
        return -1;
    }
    CHeaderCtrl* pHeader = CListCtrl::GetHeaderCtrl();
    // Column 0 was filled by the insertion; without a header the count of 1 skips the loop.
    int nColumns = pHeader ? pHeader->GetItemCount() : 1;
    for (int c = 1; c < nColumns; ++c)
        SetItemText(row, c, OnGetItemText(row, c, pItem));
    return row;
}

// Counterpart of InsertShellItem: gives back the folder reference, both ID lists and the item.
// Returning FALSE lets the parent window receive the notification as well.
BOOL CBCGShellList::OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pnm = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    auto* pItem = reinterpret_cast<LPBCGCBITEMINFO>(pnm->lParam);
    if (pItem) {
        if (pItem->pParentFolder)
            pItem->pParentFolder->Release();
        ::CoTaskMemFree(pItem->pidlFQ);
        ::CoTaskMemFree(pItem->pidlRel);
        delete pItem;
    }
    *pResult = 0;
    return FALSE;
}

// The row number is unused, so OnCompareItems can pass -1. Whatever cannot be determined comes
// back as an empty string.
CString CBCGShellList::OnGetItemText(int, int iColumn, LPBCGCBITEMINFO pItem)
{
    if (!pItem)
        return CString();
    switch (iColumn) {
    case BCGShellList_ColumnName: {
        STRRET sr{};
        if (!pItem->pParentFolder || FAILED(pItem->pParentFolder->GetDisplayNameOf(pItem->pidlRel, SHGDN_INFOLDER, &sr)))
            return CString();
        return StrRetText(sr, pItem->pidlRel);
    }
    case BCGShellList_ColumnSize: {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!FileData(pItem, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return CString();
        // The two 32-bit halves form one 64-bit size: high 1 and low 0 make 4294967296 bytes,
        // shown as 4194304 KB with the user's digit grouping.
        char buf[64] = "";
        ::StrFormatKBSizeA(((LONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow, buf, sizeof(buf));
        return CString(buf);
    }
    case BCGShellList_ColumnType: {
        SHFILEINFOA sfi{};
        // With SHGFI_PIDL the first argument is read as an ID list despite its string type, so
        // items without a file path get a type name too.
        if (!::SHGetFileInfoA((LPCSTR)pItem->pidlFQ, 0, &sfi, sizeof(sfi), SHGFI_PIDL | SHGFI_TYPENAME))
            return CString();
        return CString(sfi.szTypeName);
    }
    case BCGShellList_ColumnModified: {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        FILETIME local{};
        SYSTEMTIME st{};
        // File times are stored in UTC and must be shifted to local time before being split into
        // date and time.
        if (!FileData(pItem, data) || !::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
            !::FileTimeToSystemTime(&local, &st))
            return CString();
        char date[64] = "", time[64] = "";
        ::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof(date));
        ::GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, time, sizeof(time));
        return CString(date) + " " + time;
    }
    default:
        return CString();
    }
}

int CBCGShellList::OnGetItemIcon(int, LPBCGCBITEMINFO pItem)
{
    if (!pItem || !pItem->pidlFQ || !g_pShellManager)
        return -1;
    // Plain folders share one icon, asked once.
    return g_pShellManager->GetItemIcon(pItem->pParentFolder, pItem->pidlRel, pItem->pidlFQ);
}

// Works in two ways: from the keys prepared by Sort for name and type, or by querying the items
// directly. Both put folders first, so a folder "Zeta" precedes a file "alpha.txt".
int CBCGShellList::OnCompareItems(LPARAM lParam1, LPARAM lParam2, int iColumn)
{
    auto* a = reinterpret_cast<LPBCGCBITEMINFO>(lParam1);
    auto* b = reinterpret_cast<LPBCGCBITEMINFO>(lParam2);
    if (!a || !b)
        return 0;
    // Text columns compare the keys taken before sorting.
    auto ka = m_sortKeys.find(lParam1), kb = m_sortKeys.find(lParam2);
    // This branch ignores iColumn, so the keys have to belong to the column being sorted.
    if (ka != m_sortKeys.end() && kb != m_sortKeys.end()) {
        if (ka->second.folder != kb->second.folder)
            return ka->second.folder ? -1 : 1;
        return lstrcmpiA(ka->second.text, kb->second.text);
    }
    // Folders come before the other items.
    auto isFolder = [](LPBCGCBITEMINFO p) {
        ULONG attr = SFGAO_FOLDER;
        LPCITEMIDLIST rel = p->pidlRel;
        return p->pParentFolder && SUCCEEDED(p->pParentFolder->GetAttributesOf(1, &rel, &attr)) &&
               (attr & SFGAO_FOLDER);
    };
    bool fa = isFolder(a), fb = isFolder(b);
    if (fa != fb)
        return fa ? -1 : 1;
    if (iColumn == BCGShellList_ColumnSize) {
        WIN32_FILE_ATTRIBUTE_DATA da{}, db{};
        // Items without a readable size count as 0 and sort together with empty files.
        ULONGLONG sa = FileData(a, da) ? ((ULONGLONG)da.nFileSizeHigh << 32 | da.nFileSizeLow) : 0;
        ULONGLONG sb = FileData(b, db) ? ((ULONGLONG)db.nFileSizeHigh << 32 | db.nFileSizeLow) : 0;
        // Compared instead of subtracted, because a 64-bit difference does not fit an int:
        // 4294967296 minus 0 would be cut to 0 and look equal.
        return sa < sb ? -1 : sa > sb ? 1 : 0;
    }
    if (iColumn == BCGShellList_ColumnModified) {
        WIN32_FILE_ATTRIBUTE_DATA da{}, db{};
        // If either date is unavailable, the comparison falls through to the displayed text below.
        if (FileData(a, da) && FileData(b, db))
            return ::CompareFileTime(&da.ftLastWriteTime, &db.ftLastWriteTime);
    }
    return lstrcmpiA(OnGetItemText(-1, iColumn, a), OnGetItemText(-1, iColumn, b));
}

// Asks for folder flag and text once per row instead of in each comparison: 1000 rows need 1000
// attribute calls, while sorting them takes roughly 10000 comparisons.
void CBCGShellList::Sort(int iColumn, BOOL bAscending, BOOL bAdd)
{
    m_sortKeys.clear();
    // Size and date get no keys because their text sorts wrongly: "10 KB" would come before "9
    // KB". OnCompareItems then compares the real values.
    if (GetSafeHwnd() && iColumn != BCGShellList_ColumnSize && iColumn != BCGShellList_ColumnModified) {
        for (int i = 0; i < GetItemCount(); ++i) {
            auto* p = reinterpret_cast<LPBCGCBITEMINFO>(GetItemData(i));
            if (!p)
                continue;
            SortKey& key = m_sortKeys[(LPARAM)p];
            ULONG attr = SFGAO_FOLDER;
            LPCITEMIDLIST rel = p->pidlRel;
            key.folder = p->pParentFolder && SUCCEEDED(p->pParentFolder->GetAttributesOf(1, &rel, &attr)) &&
                         (attr & SFGAO_FOLDER);
            key.text = GetItemText(i, iColumn);
        }
    }
    CBCGListCtrl::Sort(iColumn, bAscending, bAdd);
    // Keys are looked up by item address. Left behind, they could match a later item allocated at
    // the same address, or serve a sort by another column.
    m_sortKeys.clear();
}

BOOL CBCGShellList::GetCurrentFolder(CString& strPath) const
{
    strPath.Empty();
    char path[MAX_PATH] = "";
    // Virtual folders have no file system path; for them the result is FALSE and an empty string.
    if (!m_pidlCurFQ || !::SHGetPathFromIDListA(m_pidlCurFQ, path) || !*path)
        return FALSE;
    strPath = path;
    return TRUE;
}

BOOL CBCGShellList::GetItemPath(CString& strPath, int iItem) const
{
    strPath.Empty();
    auto* pItem = reinterpret_cast<LPBCGCBITEMINFO>(GetItemData(iItem));
    char path[MAX_PATH] = "";
    if (!pItem || !pItem->pidlFQ || !::SHGetPathFromIDListA(pItem->pidlFQ, path) || !*path)
        return FALSE;
    strPath = path;
    return TRUE;
}

// Folders open inside this list, anything else is handed to the shell. If the attributes cannot be
// read, nothing happens.
void CBCGShellList::DoDefault(int iItem)
{
    auto* pItem = reinterpret_cast<LPBCGCBITEMINFO>(GetItemData(iItem));
    if (!pItem || !pItem->pParentFolder)
        return;
    ULONG attr = SFGAO_FOLDER;
    LPCITEMIDLIST rel = pItem->pidlRel;
    if (FAILED(pItem->pParentFolder->GetAttributesOf(1, &rel, &attr)))
        return;
    if (attr & SFGAO_FOLDER) {
        // The row goes away with the list's contents: show a copy.
        BCGCBITEMINFO info;
        info.pidlFQ = g_pShellManager ? g_pShellManager->CopyItem(pItem->pidlFQ) : nullptr;
        if (info.pidlFQ) {
            DisplayFolder(&info);
            g_pShellManager->FreeItem(info.pidlFQ);
        }
        // DisplayFolder has deleted the rows by now, so pItem must not be touched any more.
        return;
    }
    SHELLEXECUTEINFOA sei{};
    sei.cbSize = sizeof(sei);
    // Launches by ID list instead of file name, so items without a path can be opened too. The
    // verb stays null, which selects the default action.
    sei.fMask = SEE_MASK_IDLIST;
    sei.hwnd = GetParent() ? GetParent()->GetSafeHwnd() : nullptr;
    sei.lpIDList = pItem->pidlFQ;
    sei.nShow = SW_SHOWNORMAL;
    ::ShellExecuteExA(&sei);
}

BOOL CBCGShellList::OnDblClk(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pnm = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    *pResult = 0;
    // A double click on empty space reports -1.
    if (pnm->iItem >= 0)
        DoDefault(pnm->iItem);
    return FALSE;
}

BOOL CBCGShellList::OnReturn(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // The Enter notification carries no row, so the focused one is used, and only while exactly
    // one row is selected.
    int iItem = GetNextItem(-1, LVNI_FOCUSED);
    if (iItem >= 0 && GetSelectedCount() == 1)
        DoDefault(iItem);
    return FALSE;
}
