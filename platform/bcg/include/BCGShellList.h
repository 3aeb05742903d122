// The kit's shell list: a report list showing one shell folder's items (with the system
// small icons), sorted with folders first, opening folders on double-click or Enter, and
// keeping a related shell tree in step.
#pragma once

#include <map>

#include "BCGListCtrl.h"
#include "BCGShellManager.h"

class CBCGShellTree;

// Sent to the parent (wParam 0, lParam the list) after the list showed another folder.
extern const UINT BCGM_CHANGE_CURRENT_FOLDER;

class CBCGShellList : public CBCGListCtrl {
    DECLARE_DYNAMIC(CBCGShellList)
    friend class CBCGShellTree;
public:
    CBCGShellList();
    ~CBCGShellList() override;

    // Shows a folder given by its file system path, or by a shell item (the list keeps its
    // own copy of the item).
    virtual HRESULT DisplayFolder(LPCSTR lpszPath);
    virtual HRESULT DisplayFolder(LPBCGCBITEMINFO lpItemInfo);
    // Shows the parent of the current folder.
    HRESULT DisplayParentFolder();

    // Shell enumeration flags of the listed items (SHCONTF_*; default folders and files).
    void SetItemTypes(SHCONTF nTypes);
    SHCONTF GetItemTypes() const { return m_nTypes; }

    // The current folder's file system path; FALSE for virtual folders or none.
    BOOL GetCurrentFolder(CString& strPath) const;
    // The file system path of a row; FALSE for virtual items.
    BOOL GetItemPath(CString& strPath, int iItem) const;

    LPSHELLFOLDER GetCurrentShellFolder() const { return m_psfCurFolder; }
    LPITEMIDLIST GetCurrentItemIdList() const { return m_pidlCurFQ; }
    BOOL IsDesktop() const { return m_bIsDesktop; }
    CBCGShellTree* GetRelatedTree() const { return m_pRelatedTree; }

    // The columns' texts and the rows' icons; subclasses give their own.
    virtual void OnSetColumns();
    virtual CString OnGetItemText(int iItem, int iColumn, LPBCGCBITEMINFO pItem);
    virtual int OnGetItemIcon(int iItem, LPBCGCBITEMINFO pItem);
    // Double-click or Enter on a row: folders are opened, other items started by the shell.
    virtual void DoDefault(int iItem);

    int OnCompareItems(LPARAM lParam1, LPARAM lParam2, int iColumn) override;
    // Sorts with each row's folder flag and shown text looked up once beforehand.
    void Sort(int iColumn, BOOL bAscending = TRUE, BOOL bAdd = FALSE) override;

    // Column numbers of the default columns.
    enum { BCGShellList_ColumnName = 0, BCGShellList_ColumnSize, BCGShellList_ColumnType, BCGShellList_ColumnModified };

protected:
    void ReleaseCurrFolder();
    HRESULT LockCurrentFolder(LPBCGCBITEMINFO pItemInfo);
    // Sets up the image list and the columns once.
    void InitList();
    // Fills the list with the current folder's items.
    virtual HRESULT EnumObjects(LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent);
    // Adds one enumerated item (the list takes pidlRel); the row or -1.
    int InsertShellItem(LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent, LPITEMIDLIST pidlRel);

    afx_msg BOOL OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnReturn(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    LPSHELLFOLDER m_psfCurFolder = nullptr;
    LPITEMIDLIST m_pidlCurFQ = nullptr;
    BOOL m_bIsDesktop = FALSE;
    SHCONTF m_nTypes = (SHCONTF)(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    CBCGShellTree* m_pRelatedTree = nullptr;
    BOOL m_bInitDone = FALSE;
    BOOL m_bNoNotify = FALSE;
    // Per row while sorting: folder flag and the sorted column's text.
    struct SortKey {
        bool folder = false;
        CString text;
    };
    std::map<LPARAM, SortKey> m_sortKeys;
};
