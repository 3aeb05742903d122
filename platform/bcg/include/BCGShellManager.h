// The kit's shell name space helper: item id lists made from paths, copied, joined, cut
// back to the parent and measured, all with the shell's task allocator.
#pragma once

#include <afxwin.h>

#include <shlobj.h>

#include <set>
#include <string>

// What the shell list and the shell tree keep per row: the parent folder (referenced),
// the item's fully qualified id list and its id list relative to the parent (both owned).
struct BCGCBITEMINFO {
    LPSHELLFOLDER pParentFolder = nullptr;
    LPITEMIDLIST pidlFQ = nullptr;
    LPITEMIDLIST pidlRel = nullptr;
};
using LPBCGCBITEMINFO = BCGCBITEMINFO*;

class CBCGShellManager : public CObject {
public:
    CBCGShellManager() = default;
    ~CBCGShellManager() override = default;
    CBCGShellManager(const CBCGShellManager&) = delete;
    CBCGShellManager& operator=(const CBCGShellManager&) = delete;

    // The fully qualified item of a file system path (parsed by the desktop folder); the
    // caller frees it with FreeItem. A failure leaves pidl null.
    HRESULT ItemFromPath(LPCSTR lpszPath, LPITEMIDLIST& pidl);
    // A new copy of the item list (null for null).
    LPITEMIDLIST CopyItem(LPCITEMIDLIST pidlSource);
    // pidl1 followed by pidl2 as a new list; either may be null (then the other is copied).
    LPITEMIDLIST ConcatenateItem(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2);
    // A new list without the last id. Returns the number of ids of the parent, or -1 when
    // the item has no parent (the desktop) or on failure (then lpidlParent is null).
    int GetParentItem(LPCITEMIDLIST lpidl, LPITEMIDLIST& lpidlParent);
    // The number of ids in the list (0 for the desktop or null).
    UINT GetItemCount(LPCITEMIDLIST pidl);
    // The bytes of the list including its closing zero (0 for null).
    UINT GetItemSize(LPCITEMIDLIST pidl);
    void FreeItem(LPITEMIDLIST pidl);

    // True for a plain file system folder: a directory that is no drive, share or special
    // folder and takes no look of its own from a desktop.ini (which only read-only and
    // system folders do). Its path is handed back when asked for.
    BOOL IsPlainFolder(LPSHELLFOLDER pParentFolder, LPCITEMIDLIST pidlRel, CString* pPath = nullptr);
    // The system small-icon index of an item of a folder (bOpen: its open icon), -1 when the
    // shell gives none. Plain folders share one icon: the first one is asked by its item and
    // compared with the shell's icon for any folder; when the two agree the others take it
    // without being asked, else each is asked by its item as every other item is.
    int GetItemIcon(LPSHELLFOLDER pParentFolder, LPCITEMIDLIST pidlRel, LPCITEMIDLIST pidlFQ, BOOL bOpen = FALSE);

protected:
    // The special folders' paths, lower-cased (read once).
    const std::set<std::string>& SpecialFolders();
    std::set<std::string> m_specialFolders;
    BOOL m_bSpecialFoldersRead = FALSE;
    // The plain folders' icon (closed, open): -2 not known yet, -1 asked per folder.
    int m_nPlainFolderIcon[2] = {-2, -2};
};
