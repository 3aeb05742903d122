// The drop-down of a list cell: a pop-up with a list box, a scroll bar and a tooltip. It
// reports keys and clicks to the owning list through registered messages; the list decides
// what they mean (commit, preview, escape).
#pragma once

#include <afxwin.h>

extern const UINT WM_XCOMBOLIST_VK_RETURN;
extern const UINT WM_XCOMBOLIST_VK_ESCAPE;
extern const UINT WM_XCOMBOLIST_KEYDOWN;
extern const UINT WM_XCOMBOLIST_LBUTTONUP;

class CXComboList : public CWnd {
public:
    CXComboList();
    ~CXComboList() override;

    // cellRect is in the list's client coordinates; a scroll bar width of 5 or less keeps
    // the system's; rows below 1 become 1.
    BOOL Create(CWnd* pParent, int nScrollBarWidth, int nRows, const CRect& cellRect);
    // Gives the list box the focus; the first time also sizes the pop-up to its items.
    void ShowDropDown();
    CListBox& GetListBox() { return m_ListBox; }
    CScrollBar& GetScrollBar() { return m_wndSBVert; }
    CToolTipCtrl& GetToolTip() { return m_ToolTip; }
    int GetRows() const { return m_nRows; }
    int GetFocusLosses() const { return m_nCount; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void ArrangeDropDown();
    void SetScrollPosLimited(int nPos);
    void SendToOwner(UINT nMessage);

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CRect m_ListBoxRect;
    CListBox m_ListBox;
    CScrollBar m_wndSBVert;
    CWnd* m_pParent = nullptr;
    int m_nCount = 0;  // focus losses
    BOOL m_bFirstTime = TRUE;
    CToolTipCtrl m_ToolTip;
    int m_nScrollBarWidth;
    int m_nRows = 5;
};
