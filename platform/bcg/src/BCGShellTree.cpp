/*
 * Shows the shell's folders as a tree and reads a level only when it is opened or searched.
 * Creation and subclassing both end in InitTree, which sets up the control and has Refresh insert
 * the desktop root; GetChildItems then enumerates a folder and InsertFolderItem adds what it
 * finds. The item's lParam holds a BCGCBITEMINFO with the full id list, the list relative to the
 * parent and a counted parent folder, owned by the item until OnDeleteItem frees it. A selection
 * is passed on to the related list, and the m_bNoNotify flags of tree and list keep the two from
 * answering each other.
 */
#include "BCGShellTree.h"

#include <shlwapi.h>

#include <cstring>

#include "BCGShellList.h"
#include "BCGWorkspace.h"

IMPLEMENT_DYNAMIC(CBCGShellTree, CWnd)

BEGIN_MESSAGE_MAP(CBCGShellTree, CWnd)
    ON_NOTIFY_REFLECT_EX(TVN_ITEMEXPANDINGA, OnItemExpanding)
    ON_NOTIFY_REFLECT_EX(TVN_SELCHANGEDA, OnSelChanged)
    ON_NOTIFY_REFLECT_EX(TVN_DELETEITEMA, OnDeleteItem)
    ON_WM_CREATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CBCGShellTree::CBCGShellTree() = default;

CBCGShellTree::~CBCGShellTree() = default;

BOOL CBCGShellTree::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    const BOOL ok = CWnd::CreateEx(WS_EX_CLIENTEDGE, WC_TREEVIEWA, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
    // Cleared here too, in case creation failed before OnCreate could do it. If OnCreate has
    // already filled the tree, the InitTree call below returns at once.
    m_bCreating = FALSE;
    if (!ok)
        return FALSE;
    InitTree();
    return TRUE;
}

BOOL CBCGShellTree::PreCreateWindow(CREATESTRUCT& cs)
{
    // PreSubclassWindow reads this flag, so it has to be set before the window comes into being.
    m_bCreating = TRUE;
    return CWnd::PreCreateWindow(cs);
}

int CBCGShellTree::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_bCreating = FALSE;
    InitTree();
    return 0;
}

void CBCGShellTree::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
    // A tree view taken over from a dialog is filled now; a window still being made is a
    // tree view only from WM_CREATE on and is filled there.
    if (!m_bCreating)
        InitTree();
}

void CBCGShellTree::InitTree()
{
    // Leaving early does not set m_bInitDone, so a call made before the shell manager or the
    // window exists can be repeated later.
    if (m_bInitDone || !g_pShellManager || !GetSafeHwnd())
        return;
    m_bInitDone = TRUE;
    SHFILEINFOA sfi{};
    // The return value is the handle of the system image list, and the path only serves to get it.
    // The iIcon values used for the items are indices into this list. The system owns it, so it
    // must not be destroyed.
    auto hSys = (HIMAGELIST)::SHGetFileInfoA("C:\\", 0, &sfi, sizeof(sfi), SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    if (hSys)
        TreeView_SetImageList(m_hWnd, hSys, TVSIL_NORMAL);
    // Painted off screen and shown at once: far fewer drawing calls reach the display.
    ::SendMessageA(m_hWnd, TVM_SETEXTENDEDSTYLE, TVS_EX_DOUBLEBUFFER, TVS_EX_DOUBLEBUFFER);
    Refresh();
}

void CBCGShellTree::Refresh()
{
    if (!GetSafeHwnd() || !g_pShellManager)
        return;
    // Deleting items can move the selection, and the related list must not follow that. The delete
    // notifications are not held back by this flag, so OnDeleteItem still frees the item data.
    m_bNoNotify = TRUE;
    TreeView_DeleteAllItems(m_hWnd);
    m_bNoNotify = FALSE;
    // The root: the desktop, an empty item list.
    LPITEMIDLIST pidlDesktop = nullptr;
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &pidlDesktop)) || !pidlDesktop)
        return;
    auto* pItem = new BCGCBITEMINFO;
    pItem->pidlFQ = pidlDesktop;
    // A second allocation and not the same pointer, because FreeItemInfo frees both lists.
    pItem->pidlRel = g_pShellManager->CopyItem(pidlDesktop);
    // The root alone has no parent folder; code that uses pParentFolder has to test for null.
    pItem->pParentFolder = nullptr;

    SHFILEINFOA sfi{};
    ::SHGetFileInfoA((LPCSTR)pidlDesktop, 0, &sfi, sizeof(sfi),
                     SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_DISPLAYNAME);
    TVINSERTSTRUCTA tvis{};
    tvis.hParent = TVI_ROOT;
    tvis.hInsertAfter = TVI_LAST;
    tvis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    tvis.item.pszText = sfi.szDisplayName;
    tvis.item.iImage = tvis.item.iSelectedImage = sfi.iIcon;
    tvis.item.lParam = (LPARAM)pItem;
    // Gives the root its expand button before any child has been read.
    tvis.item.cChildren = 1;
    HTREEITEM hRoot = TreeView_InsertItem(m_hWnd, &tvis);
    // An item that was never inserted gets no delete notification, so its data is freed here.
    if (!hRoot) {
        FreeItemInfo(pItem);
        return;
    }
    // The desktop and the computer are open from the start: their items (the user's
    // folders, the drives) are what a user starts from. The children are read here and not
    // through the expand notification, which reaches the tree only through an MFC parent.
    ExpandItem(hRoot);
    LPITEMIDLIST pidlDrives = nullptr;
    if (SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &pidlDrives)) && pidlDrives) {
        if (HTREEITEM hDrives = FindChildItem(hRoot, pidlDrives))
            ExpandItem(hDrives);
        g_pShellManager->FreeItem(pidlDrives);
    }
}

// Reads the children itself and then expands. Should the expand notification arrive as well,
// OnItemExpanding finds children in place and does not add them twice.
void CBCGShellTree::ExpandItem(HTREEITEM hItem)
{
    if (!GetChildItem(hItem))
        GetChildItems(hItem);
    // Put back to its old value and not simply cleared, since the caller may already have set it.
    const BOOL old = m_bNoNotify;
    m_bNoNotify = TRUE;
    Expand(hItem, TVE_EXPAND);
    m_bNoNotify = old;
}

// Compares only the last id, so pidlFQ must name an item directly below hParent; a list from
// another branch is not noticed. Only children already in the tree are seen, so the level has to
// be read first. Null for an empty list or no match.
HTREEITEM CBCGShellTree::FindChildItem(HTREEITEM hParent, LPCITEMIDLIST pidlFQ) const
{
    if (!pidlFQ || !pidlFQ->mkid.cb)
        return nullptr;
    // The children share their parent's ids: only the last id tells them apart, and the
    // parent folder compares it without going back through the name space from the
    // desktop (which would open each drive on the way, and ask its volume, again).
    const SHITEMID* last = &pidlFQ->mkid;
    for (const SHITEMID* p = last; p->cb; p = reinterpret_cast<const SHITEMID*>(reinterpret_cast<const BYTE*>(p) + p->cb))
        last = p;
    // An id's length is a USHORT, at most 65535 bytes, so with the two terminator bytes it fits
    // the 65538 here.
    BYTE single[sizeof(USHORT) + 0x10000];
    std::memcpy(single, last, last->cb);
    single[last->cb] = single[last->cb + 1] = 0;
    auto pidlLast = reinterpret_cast<LPCITEMIDLIST>(single);
    const UINT cb = last->cb + sizeof(USHORT);
    for (HTREEITEM h = GetChildItem(hParent); h; h = GetNextSiblingItem(h)) {
        LPBCGCBITEMINFO pInfo = GetItemInfo(h);
        if (!pInfo || !pInfo->pidlRel)
            continue;
        // The cheap pass needs no call to the shell folder. Sizes are compared first so that
        // memcmp stays inside pidlRel: an id of 20 bytes only meets lists of 22.
        if (g_pShellManager->GetItemSize(pInfo->pidlRel) == cb && std::memcmp(pInfo->pidlRel, pidlLast, cb) == 0)
            return h;
    }
    // Equal items may differ in their bytes (name case, data beside the name).
    for (HTREEITEM h = GetChildItem(hParent); h; h = GetNextSiblingItem(h)) {
        LPBCGCBITEMINFO pInfo = GetItemInfo(h);
        // CompareIDs returns the order in the code part of a success result, so SUCCEEDED would
        // accept unequal items too; only S_OK, code 0, means equal.
        if (pInfo && pInfo->pidlRel && pInfo->pParentFolder &&
            pInfo->pParentFolder->CompareIDs(0, pInfo->pidlRel, pidlLast) == S_OK)
            return h;
    }
    return nullptr;
}

void CBCGShellTree::FreeItemInfo(LPBCGCBITEMINFO pItem)
{
    if (!pItem)
        return;
    if (pItem->pParentFolder)
        pItem->pParentFolder->Release();
    ::CoTaskMemFree(pItem->pidlFQ);
    ::CoTaskMemFree(pItem->pidlRel);
    delete pItem;
}

void CBCGShellTree::OnDestroy()
{
    // The list is left alone if it has meanwhile been tied to another tree; otherwise it would
    // keep a pointer to a window that is gone.
    if (m_pRelatedList && m_pRelatedList->m_pRelatedTree == this)
        m_pRelatedList->m_pRelatedTree = nullptr;
    m_pRelatedList = nullptr;
    // The items are deleted while the window still exists, so that their delete notifications can
    // still lead to FreeItemInfo. The flag stays set, as nothing should be passed on any more.
    m_bNoNotify = TRUE;
    if (GetSafeHwnd())
        TreeView_DeleteAllItems(m_hWnd);
    CWnd::OnDestroy();
}

void CBCGShellTree::SetFlags(DWORD dwFlags, BOOL bRefresh)
{
    // Folders are asked for whatever the caller passes, since GetChildItems keeps nothing else.
    // Without bRefresh the new flags affect only levels read from now on.
    m_dwFlags = dwFlags | SHCONTF_FOLDERS;
    if (bRefresh && GetSafeHwnd())
        Refresh();
}

void CBCGShellTree::SetRelatedList(CBCGShellList* pShellList)
{
    // The link runs both ways. The former list is released only if it still points to this tree.
    if (m_pRelatedList && m_pRelatedList != pShellList && m_pRelatedList->m_pRelatedTree == this)
        m_pRelatedList->m_pRelatedTree = nullptr;
    m_pRelatedList = pShellList;
    if (pShellList)
        pShellList->m_pRelatedTree = this;
}

// The item keeps ownership of the result: don't free it, and don't hold it past the item's
// deletion or a Refresh.
LPBCGCBITEMINFO CBCGShellTree::GetItemInfo(HTREEITEM h) const
{
    if (!h)
        return nullptr;
    TVITEMA tvi{};
    tvi.mask = TVIF_PARAM | TVIF_HANDLE;
    tvi.hItem = h;
    if (!TreeView_GetItem(m_hWnd, &tvi))
        return nullptr;
    return reinterpret_cast<LPBCGCBITEMINFO>(tvi.lParam);
}

CString CBCGShellTree::GetItemText(HTREEITEM h) const
{
    char buf[MAX_PATH * 2] = "";
    TVITEMA tvi{};
    tvi.mask = TVIF_TEXT | TVIF_HANDLE;
    tvi.hItem = h;
    tvi.pszText = buf;
    tvi.cchTextMax = sizeof(buf);
    if (!h || !TreeView_GetItem(m_hWnd, &tvi))
        return CString();
    return CString(buf);
}

// TVM_GETITEMRECT expects the item handle in the first bytes of the rectangle it then overwrites,
// so lpRect must not be null. The result is FALSE if the item is not visible, for example under a
// closed parent.
BOOL CBCGShellTree::GetItemRect(HTREEITEM h, LPRECT lpRect, BOOL bTextOnly) const
{
    *reinterpret_cast<HTREEITEM*>(lpRect) = h;
    return (BOOL)::SendMessageA(m_hWnd, TVM_GETITEMRECT, bTextOnly, (LPARAM)lpRect);
}

HTREEITEM CBCGShellTree::HitTest(CPoint pt, UINT* pFlags) const
{
    TVHITTESTINFO hti{};
    hti.pt = pt;
    HTREEITEM h = TreeView_HitTest(m_hWnd, &hti);
    if (pFlags)
        *pFlags = hti.flags;
    return h;
}

// A null htreeItem stands for the selected item. Items without a file system path, such as the
// computer, give FALSE and an empty string.
BOOL CBCGShellTree::GetItemPath(CString& strPath, HTREEITEM htreeItem) const
{
    strPath.Empty();
    if (!GetSafeHwnd())
        return FALSE;
    LPBCGCBITEMINFO pItem = GetItemInfo(htreeItem ? htreeItem : GetSelectedItem());
    char path[MAX_PATH] = "";
    if (!pItem || !pItem->pidlFQ || !::SHGetPathFromIDListA(pItem->pidlFQ, path) || !*path)
        return FALSE;
    strPath = path;
    return TRUE;
}

// Takes over pidlRel in every case: it goes into the item data, which is freed here if the
// insertion fails, so the caller must not free it. Each item adds its own reference to
// pParentFolder.
HTREEITEM CBCGShellTree::InsertFolderItem(HTREEITEM hParent, LPSHELLFOLDER pParentFolder, LPCITEMIDLIST pidlParent,
                                          LPITEMIDLIST pidlRel)
{
    auto* pItem = new BCGCBITEMINFO;
    pItem->pParentFolder = pParentFolder;
    pParentFolder->AddRef();
    pItem->pidlRel = pidlRel;
    pItem->pidlFQ = g_pShellManager->ConcatenateItem(pidlParent, pidlRel);

    char name[MAX_PATH * 2] = "";
    STRRET sr{};
    if (SUCCEEDED(pParentFolder->GetDisplayNameOf(pidlRel, SHGDN_NORMAL, &sr)))
        ::StrRetToBufA(&sr, pidlRel, name, sizeof(name));
    // Plain folders share their icons, asked once (a folder of many folders would ask the
    // shell twice for each).
    const int icon = g_pShellManager->GetItemIcon(pParentFolder, pidlRel, pItem->pidlFQ, FALSE);
    const int openIcon = g_pShellManager->GetItemIcon(pParentFolder, pidlRel, pItem->pidlFQ, TRUE);
    ULONG attr = SFGAO_HASSUBFOLDER | SFGAO_SHARE;
    LPCITEMIDLIST rel = pidlRel;
    // If the shell can't tell, assume subfolders: a needless button goes away on the first
    // expansion, while a missing one would hide the folders below.
    if (FAILED(pParentFolder->GetAttributesOf(1, &rel, &attr)))
        attr = SFGAO_HASSUBFOLDER;

    TVINSERTSTRUCTA tvis{};
    tvis.hParent = hParent;
    tvis.hInsertAfter = TVI_LAST;
    tvis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    tvis.item.pszText = name;
    tvis.item.iImage = icon < 0 ? 0 : icon;
    tvis.item.iSelectedImage = openIcon < 0 ? 0 : openIcon;
    tvis.item.lParam = (LPARAM)pItem;
    tvis.item.cChildren = (attr & SFGAO_HASSUBFOLDER) ? 1 : 0;
    // Shared folders get overlay image 1. The state bits count only if TVIF_STATE is in the mask,
    // which is why it is added here.
    if (attr & SFGAO_SHARE) {
        tvis.item.mask |= TVIF_STATE;
        tvis.item.state = INDEXTOOVERLAYMASK(1);
        tvis.item.stateMask = TVIS_OVERLAYMASK;
    }
    HTREEITEM h = TreeView_InsertItem(m_hWnd, &tvis);
    if (!h)
        FreeItemInfo(pItem);
    return h;
}

namespace {

// Siblings have the same parent folder, so the first item's folder can compare both. A failure
// counts as equal.
int CALLBACK CompareFolders(LPARAM lParam1, LPARAM lParam2, LPARAM)
{
    auto* a = reinterpret_cast<LPBCGCBITEMINFO>(lParam1);
    auto* b = reinterpret_cast<LPBCGCBITEMINFO>(lParam2);
    if (!a || !b || !a->pParentFolder)
        return 0;
    HRESULT hr = a->pParentFolder->CompareIDs(0, a->pidlRel, b->pidlRel);
    // The order sits in the low 16 bits, and the cast to short restores its sign: 0xFFFF becomes
    // -1 and not 65535.
    return FAILED(hr) ? 0 : (short)HRESULT_CODE(hr);
}

}  // namespace

// Appends without looking for existing children, so call it only on an item that has none, or they
// appear twice. TRUE means the folder could be opened, not that anything was found in it.
BOOL CBCGShellTree::GetChildItems(HTREEITEM hParentItem)
{
    LPBCGCBITEMINFO pParent = GetItemInfo(hParentItem);
    if (!pParent || !g_pShellManager)
        return FALSE;
    IShellFolder* desktop = nullptr;
    if (FAILED(::SHGetDesktopFolder(&desktop)))
        return FALSE;
    IShellFolder* folder = nullptr;
    HRESULT hr = S_OK;
    // An empty list is the desktop itself and there is nothing to bind to. The extra AddRef gives
    // both branches one reference in folder, so the releases below fit either case.
    if (g_pShellManager->GetItemCount(pParent->pidlFQ) == 0) {
        folder = desktop;
        folder->AddRef();
    } else {
        hr = desktop->BindToObject(pParent->pidlFQ, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder));
    }
    desktop->Release();
    if (FAILED(hr) || !folder)
        return FALSE;
    CWaitCursor wait;
    IEnumIDList* pEnum = nullptr;
    hr = folder->EnumObjects(GetSafeHwnd(), m_dwFlags, &pEnum);
    // EnumObjects may succeed with S_FALSE and no enumerator, so the pointer is tested as well.
    if (SUCCEEDED(hr) && pEnum) {
        LPITEMIDLIST pidlRel = nullptr;
        ULONG fetched = 0;
        while (pEnum->Next(1, &pidlRel, &fetched) == S_OK && fetched == 1) {
            // Only folders belong in the tree (the flags may ask for files too).
            ULONG attr = SFGAO_FOLDER;
            LPCITEMIDLIST rel = pidlRel;
            // Each fetched id has one owner: InsertFolderItem takes it, or it is freed on the
            // other branch.
            if (SUCCEEDED(folder->GetAttributesOf(1, &rel, &attr)) && (attr & SFGAO_FOLDER))
                InsertFolderItem(hParentItem, folder, pParent->pidlFQ, pidlRel);
            else
                ::CoTaskMemFree(pidlRel);
            pidlRel = nullptr;
        }
        pEnum->Release();
    }
    // Inserted items hold references of their own, so the folder object lives on for as long as
    // they need it.
    folder->Release();
    TVSORTCB sort{};
    sort.hParent = hParentItem;
    sort.lpfnCompare = CompareFolders;
    TreeView_SortChildrenCB(m_hWnd, &sort, 0);
    return TRUE;
}

BOOL CBCGShellTree::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pnm = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    *pResult = 0;
    HTREEITEM h = pnm->itemNew.hItem;
    // Only a first expansion reads the folder; collapsing and opening again uses the items already
    // there. A result of 0 lets the expansion go ahead.
    if (pnm->action == TVE_EXPAND && !GetChildItem(h)) {
        GetChildItems(h);
        if (!GetChildItem(h)) {
            // Nothing below: drop the button.
            TVITEMA tvi{};
            tvi.mask = TVIF_CHILDREN | TVIF_HANDLE;
            tvi.hItem = h;
            tvi.cChildren = 0;
            TreeView_SetItem(m_hWnd, &tvi);
        }
    }
    // FALSE from a reflected handler lets the parent window handle the notification too.
    return FALSE;
}

BOOL CBCGShellTree::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pnm = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    *pResult = 0;
    if (m_bNoNotify || !m_pRelatedList)
        return FALSE;
    auto* pItem = reinterpret_cast<LPBCGCBITEMINFO>(pnm->itemNew.lParam);
    if (!pItem)
        return FALSE;
    // The list must not select back in the tree while the tree selects.
    BOOL old = m_pRelatedList->m_bNoNotify;
    m_pRelatedList->m_bNoNotify = TRUE;
    m_pRelatedList->DisplayFolder(pItem);
    // Restored and not cleared, as the list may have been silent before this call.
    m_pRelatedList->m_bNoNotify = old;
    return FALSE;
}

// The one place where inserted items give up their data. It does not look at m_bNoNotify, because
// skipping a deletion would leak two id lists and a folder reference.
BOOL CBCGShellTree::OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pnm = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    FreeItemInfo(reinterpret_cast<LPBCGCBITEMINFO>(pnm->itemOld.lParam));
    *pResult = 0;
    return FALSE;
}

BOOL CBCGShellTree::SelectPath(LPCSTR lpszPath)
{
    if (!g_pShellManager)
        return FALSE;
    LPITEMIDLIST pidl = nullptr;
    if (FAILED(g_pShellManager->ItemFromPath(lpszPath, pidl)))
        return FALSE;
    BOOL ok = SelectPath(pidl);
    g_pShellManager->FreeItem(pidl);
    return ok;
}

BOOL CBCGShellTree::SelectPath(LPCITEMIDLIST lpidl)
{
    if (!g_pShellManager || !GetSafeHwnd() || !lpidl)
        return FALSE;
    // Covers a tree that is still empty, for instance because the shell manager did not exist when
    // the window was made: the flag is reset so that InitTree runs again.
    if (!m_bInitDone || !GetRootItem()) {
        m_bInitDone = FALSE;
        InitTree();
    }
    HTREEITEM hItem = GetRootItem();
    if (!hItem)
        return FALSE;
    const UINT n = g_pShellManager->GetItemCount(lpidl);
    BOOL found = TRUE;
    // Walk down one id at a time: the child whose full list is the first k ids. Only the
    // folders on the way are read.
    UINT cb = 0;
    const SHITEMID* id = &lpidl->mkid;
    // For ids of 20 and 30 bytes, the first round looks for the 20-byte head below the root and
    // the second for the 50-byte head below the child just found. An empty list skips the loop and
    // selects the root.
    for (UINT k = 1; k <= n && found; ++k) {
        cb += id->cb;
        id = reinterpret_cast<const SHITEMID*>(reinterpret_cast<const BYTE*>(id) + id->cb);
        auto* head = static_cast<BYTE*>(::CoTaskMemAlloc(cb + sizeof(USHORT)));
        if (!head)
            return FALSE;
        std::memcpy(head, lpidl, cb);
        head[cb] = head[cb + 1] = 0;
        // FindChildItem sees only items already in the tree, so the level must be read before the
        // search.
        ExpandItem(hItem);
        HTREEITEM hChild = FindChildItem(hItem, reinterpret_cast<LPCITEMIDLIST>(head));
        ::CoTaskMemFree(head);
        found = hChild != nullptr;
        if (found)
            hItem = hChild;
    }
    // The selection is unchanged on failure, but folders opened on the way stay open.
    if (!found)
        return FALSE;
    // The related list follows unless it asked for this selection itself.
    SelectItem(hItem);
    TreeView_EnsureVisible(m_hWnd, hItem);
    return TRUE;
}
