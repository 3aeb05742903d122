// The kit's shell name space helper: item id lists made from paths, copied, joined, cut
// back to the parent and measured, all with the shell's task allocator.
#pragma once

#include <afxwin.h>

#include <shlobj.h>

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
};
