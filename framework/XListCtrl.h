// The framework's report list: every cell draws itself (colours, image, check box, progress
// bar, drop-down choice, compacted path, bold text, swatch), carries a tooltip and user data,
// and can be edited in place. Sorting by header click comes from the kit's list.
//
// Rows and cells are addressed (column, row) throughout. The parent (or, without one, the
// owner) learns of user changes through three registered messages, row in wParam and column
// in lParam.
#pragma once

#include <afxcoll.h>
#include <afxwin.h>

#include <BCGListCtrl.h>

#include "XComboList.h"
#include "XListEdit.h"

namespace Gdiplus {
class Brush;
}

extern const UINT WM_XLISTCTRL_CHECKBOX_CLICKED;
extern const UINT WM_XLISTCTRL_COMBO_SELECTION;
extern const UINT WM_XLISTCTRL_END_LABEL_EDIT;

// One cell. A row's cells are one array (its item data), one per column at insertion.
struct XListCell {
    XListCell();
    ~XListCell();
    XListCell(const XListCell&) = delete;
    XListCell& operator=(const XListCell&) = delete;

    int bEnabled = 1;            // column 0 only: 0 greys the row and blocks its clicks
    int bBold = 0;
    int nImage = -1;             // small image list index, -1 none
    CString strToolTip;
    int bCombo = 0;
    int bComboButtonPressed = 0;
    CStringArray* pComboItems = nullptr;  // the caller's, kept by pointer
    int nComboReserved = 0;
    int nComboRows = 10;
    int nComboInitial = 0;
    int nComboCurrent = 0;
    int nReserved = -1;
    COLORREF crText;
    COLORREF crBackground;
    int bProgress = 0;
    int nPercent = 0;
    CString strProgressFormat;   // printf format for the percent; empty: "%d%%"
    int bShowProgressText = 1;
    int nCheckState = -1;        // -1 none, 0 off, 1 on, 2 on and shown pushed flat
    Gdiplus::Brush* pBrush = nullptr;  // owned; the cell then shows only this brush
    BYTE bCompactPath = 0;
    DWORD_PTR dwItemData = 0;    // column 0's is the row's user data
    BYTE bEditable = 0;
    BYTE bNumericOnly = 0;
    // The cell's current text (every text path keeps it) and the size of the row's array.
    CString strText;
    int nCells = 0;
};

class CXListCtrl : public CBCGListCtrl {
    DECLARE_DYNAMIC(CXListCtrl)
public:
    CXListCtrl();
    ~CXListCtrl() override;

    // Rows. -1 for a negative row or when the row could not be made.
    int InsertItem(int nItem, LPCSTR lpszText);
    int InsertItemWithColors(int nItem, LPCSTR lpszText, COLORREF crText, COLORREF crBackground);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();

    // Cells (column, row). False / -1 / 0 out of range.
    BOOL SetItemText(int nSubItem, int nItem, LPCSTR lpszText);
    // Null text keeps the text; a colour of -1 takes the list's window text / window colour.
    BOOL SetItemTextWithColors(int nSubItem, int nItem, LPCSTR lpszText, COLORREF crText, COLORREF crBackground);
    CString GetItemText(int nSubItem, int nItem) const;
    BOOL SetItemImage(int nSubItem, int nItem, int nImage);
    BOOL SetCompactPath(int nSubItem, int nItem, BOOL bCompact);
    BOOL SetItemToolTipText(int nSubItem, int nItem, LPCSTR lpszToolTipText);
    CString GetItemToolTipText(int nSubItem, int nItem) const;
    BOOL SetCheckbox(int nSubItem, int nItem, int nCheckedState);
    int GetCheckbox(int nSubItem, int nItem) const;
    int CountCheckedItems(int nSubItem) const;
    BOOL SetCellEditable(int nSubItem, BOOL bEditable, int nItem, BOOL bNumericOnly = FALSE);
    BOOL SetComboBox(int nInitialChoice, CStringArray* psa, int nItem, int nSubItem, BOOL bEnable = TRUE,
                     int nComboRows = 0, COLORREF crText = (COLORREF)-1, COLORREF crBackground = (COLORREF)-1,
                     int nReserved = 0);
    int GetComboCurrentChoice(int nSubItem, int nItem) const;
    // Cells the operations above leave without a setter: a progress bar (percent 0..100), a
    // greyed row, bold text and a swatch (the list takes the brush; null removes it).
    BOOL SetProgress(int nSubItem, int nItem, BOOL bProgress, int nPercent = 0, LPCSTR lpszFormat = nullptr,
                     BOOL bShowText = TRUE);
    BOOL SetItemEnabled(int nItem, BOOL bEnabled);
    BOOL SetBold(int nSubItem, int nItem, BOOL bBold);
    BOOL SetItemBrush(int nSubItem, int nItem, Gdiplus::Brush* pBrush);

    DWORD_PTR GetItemData(int nSubItem, int nItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);

    void SelectItem(int nItem, BOOL bEnsureVisible);
    int GetSelectedItem() const;
    int GetColumnCount() const;
    int GetHeaderCheckState(int nSubItem) const;
    void SetHeaderCheckState(int nSubItem, int nCheckedState);
    BOOL GetCellRect(int nItem, int nSubItem, int nArea, CRect& rect) const;
    void InvalidateCell(int nItem, int nSubItem);

    int OnCompareItems(LPARAM lParam1, LPARAM lParam2, int iColumn) override;
    INT_PTR OnToolHitTest(CPoint point, TTTOOLINFOA* pTI) const override;

    // The drop-down list while it is open (tests and the owner look at it).
    CXComboList* GetComboList() const { return m_pComboList; }

protected:
    // The row's cell array; null when the row has none. Tests make it fail.
    virtual XListCell* AllocateCells(int nCount);
    XListCell* GetCells(int nItem) const;
    XListCell* GetCell(int nSubItem, int nItem) const;
    void FreeCells(int nItem);
    void FreeAllCells();
    void LoadSysColors();
    void SendToParent(UINT nMessage, WPARAM wParam, LPARAM lParam);
    void UpdateHeaderCheck(int nSubItem);
    void StoreText(XListCell& cell, int nSubItem, int nItem, LPCSTR lpszText);

    // Drawing (XListCtrlDraw.cpp).
    void DrawCell(NMLVCUSTOMDRAW* pcd);
    void GetCellColors(int nItem, int nSubItem, COLORREF& crText, COLORREF& crBackground) const;
    void DrawProgressCell(CDC* pDC, const XListCell& cell, CRect rect, COLORREF crText, COLORREF crBackground);
    void DrawComboCell(CDC* pDC, int nItem, int nSubItem, XListCell* cells, CRect rect, COLORREF crText,
                       COLORREF crBackground);
    void DrawCheckCell(CDC* pDC, const XListCell& cell, BOOL bRowEnabled, CRect rect, COLORREF crText);
    void DrawBrushCell(CDC* pDC, const XListCell& cell, const CRect& rect);
    int DrawCellImage(CDC* pDC, const XListCell& cell, const CRect& rect, COLORREF crBackground);
    void DrawCellText(CDC* pDC, int nSubItem, const XListCell& cell, CRect rect, COLORREF crText);
    void DrawComboArrow(CDC* pDC, const CRect& button, int nShift);
    void OpenComboList(CDC* pDC, int nItem, int nSubItem, XListCell& cell, const CRect& rect);

    // The drop-down's life (XListCtrlInput.cpp).
    void ResetComboButton();
    void CloseComboList(BOOL bEscape);
    void CommitComboChoice();

    void PreSubclassWindow() override;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg BOOL OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSysColorChange();
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg LRESULT OnComboEscape(WPARAM, LPARAM);
    afx_msg LRESULT OnComboReturn(WPARAM, LPARAM);
    afx_msg LRESULT OnComboLButtonUp(WPARAM, LPARAM);
    afx_msg LRESULT OnComboKeyDown(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    CXListEdit m_edit;
    CXComboList* m_pComboList = nullptr;
    CFont m_ListFont;             // the drop-down's font (copy of the cell DC's font)
    BOOL m_bFontIsCreated = FALSE;
    CFont m_BoldFont;             // bold copy of the list's font, made on first use
    HFONT m_hBoldFrom = nullptr;  // the font the bold copy was made from
    CString m_strInitialString;   // the cell's text while the drop-down is open
    int m_nComboItem = -1;
    int m_nComboSubItem = -1;
    CRect m_rectComboButton;
    BOOL m_bComboIsClicked = FALSE;
    BOOL m_bResetting = FALSE;    // ResetComboButton re-entry guard
    int m_nLastClickedItem = -1;
    int m_nEditSubItem = 0;
    BOOL m_bEditNumericOnly = FALSE;
    BOOL m_bHeaderIsSubclassed = FALSE;
    char m_szToolTip[81] = {};
    WCHAR m_wszToolTip[81] = {};

    COLORREF m_cr3DFace, m_cr3DHighLight, m_cr3DShadow, m_crBtnText, m_crGrayText, m_crHighLight,
        m_crHighLightText, m_crWindow, m_crWindowText;
};
