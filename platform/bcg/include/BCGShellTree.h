// The kit's shell tree: the shell's folders from the desktop down, with the system small
// icons, and keeping a related shell list on the selected folder. The tree fills itself
// as soon as it has a window (made by Create or taken over from a dialog): the desktop
// with its folders, and the computer with its drives. Below that a folder's children are
// read when the user opens it, one level at a time.
#pragma once

#include <afxwin.h>

#include <commctrl.h>

#include "BCGShellManager.h"

class CBCGShellList;

class CBCGShellTree : public CWnd {
    DECLARE_DYNAMIC(CBCGShellTree)
    friend class CBCGShellList;
public:
    CBCGShellTree();
    ~CBCGShellTree() override;

    // A tree view child window showing the desktop as its root.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Expands down to the folder and selects it; FALSE when it is not reachable.
    BOOL SelectPath(LPCSTR lpszPath);
    BOOL SelectPath(LPCITEMIDLIST lpidl);
    // The file system path of an item (null: the selected one); FALSE for virtual folders.
    BOOL GetItemPath(CString& strPath, HTREEITEM htreeItem = nullptr) const;

    // The list that shows the selected folder (null: none); both sides know each other.
    void SetRelatedList(CBCGShellList* pShellList);
    CBCGShellList* GetRelatedList() const { return m_pRelatedList; }

    // Shell enumeration flags of the tree's items (SHCONTF_FOLDERS is always added); with
    // bRefresh the tree is filled again.
    void SetFlags(DWORD dwFlags, BOOL bRefresh = TRUE);
    DWORD GetFlags() const { return m_dwFlags; }

    // Tree view access used by the owner.
    HTREEITEM GetRootItem() const { return TreeView_GetRoot(m_hWnd); }
    HTREEITEM GetSelectedItem() const { return TreeView_GetSelection(m_hWnd); }
    HTREEITEM GetChildItem(HTREEITEM h) const { return TreeView_GetChild(m_hWnd, h); }
    HTREEITEM GetNextSiblingItem(HTREEITEM h) const { return TreeView_GetNextSibling(m_hWnd, h); }
    BOOL SelectItem(HTREEITEM h) { return TreeView_SelectItem(m_hWnd, h); }
    BOOL Expand(HTREEITEM h, UINT nCode) { return TreeView_Expand(m_hWnd, h, nCode); }
    CString GetItemText(HTREEITEM h) const;
    LPBCGCBITEMINFO GetItemInfo(HTREEITEM h) const;
    BOOL GetItemRect(HTREEITEM h, LPRECT lpRect, BOOL bTextOnly) const;
    HTREEITEM HitTest(CPoint pt, UINT* pFlags = nullptr) const;

    // Fills the tree again from the desktop.
    void Refresh();

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PreSubclassWindow() override;
    void InitTree();
    // Adds the folders below an item (pidlParent null: the desktop's root item).
    BOOL GetChildItems(HTREEITEM hParentItem);
    HTREEITEM InsertFolderItem(HTREEITEM hParent, LPSHELLFOLDER pParentFolder, LPCITEMIDLIST pidlParent,
                               LPITEMIDLIST pidlRel);
    static void FreeItemInfo(LPBCGCBITEMINFO pItem);
    // Reads an item's children when it has none yet and opens it, without telling the list.
    void ExpandItem(HTREEITEM hItem);
    // The child of hParent that is the fully qualified item; null when there is none.
    HTREEITEM FindChildItem(HTREEITEM hParent, LPCITEMIDLIST pidlFQ) const;

    afx_msg BOOL OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CBCGShellList* m_pRelatedList = nullptr;
    DWORD m_dwFlags = SHCONTF_FOLDERS;
    BOOL m_bInitDone = FALSE;
    BOOL m_bNoNotify = FALSE;
    // Between PreCreateWindow and WM_CREATE: the window is not a tree view yet.
    BOOL m_bCreating = FALSE;
};
