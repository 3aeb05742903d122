// The UI kit's report list: sorting by header click with the direction arrow in the header,
// an optional tint of the sorted column, and a virtual comparison subclasses fill in.
#pragma once

#include <afxwin.h>

#include <map>

#include "BCGHeaderCtrl.h"

class CBCGListCtrl : public CListCtrl {
    DECLARE_DYNAMIC(CBCGListCtrl)
public:
    CBCGListCtrl();

    // Compares two rows by their item data for the column: negative when the first comes
    // first in ascending order. The default keeps the order (0).
    virtual int OnCompareItems(LPARAM lParam1, LPARAM lParam2, int iColumn);

    // Sorts the rows by the column and shows the arrow. bAdd keeps the arrows of the other
    // sorted columns; the order comes from this column.
    virtual void Sort(int iColumn, BOOL bAscending = TRUE, BOOL bAdd = FALSE);
    // Marks the column as sorted (arrow, tint) without reordering; -1 clears the mark.
    void SetSortColumn(int iColumn, BOOL bAscending = TRUE, BOOL bAdd = FALSE);
    int GetSortColumn() const { return m_iSortColumn; }
    BOOL IsAscending() const { return m_bAscending; }

    // Tints the sorted column's background with m_clrSortedColumn.
    void EnableMarkSortedColumn(BOOL bMark = TRUE, BOOL bRedraw = TRUE);
    BOOL IsMarkSortedColumn() const { return m_bMarkSortedColumn; }

    CBCGHeaderCtrl& GetHeaderCtrl() { return m_wndHeader; }

    COLORREF m_clrSortedColumn;

protected:
    void PreSubclassWindow() override;
    BOOL InitHeader();
    void UpdateHeaderArrows();
    static int CALLBACK CompareProc(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSysColorChange();
    // Subclasses that map LVN_COLUMNCLICK themselves call this first.
    afx_msg BOOL OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

    CBCGHeaderCtrl m_wndHeader;
    int m_iSortColumn = -1;
    BOOL m_bAscending = TRUE;
    BOOL m_bMarkSortedColumn = FALSE;
    // Columns whose arrows stay shown next to the main sorted column (sorted with bAdd):
    // column -> ascending.
    std::map<int, BOOL> m_mapAdded;
};
