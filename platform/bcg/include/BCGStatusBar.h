// The kit's status bar (panes: the stretching message pane and fixed indicator panes whose
// texts come from the program's strings of their ids; CAPS, NUM and SCRL follow the keys)
// and the caption bar (declared for frames that hold one).
#pragma once

#include <vector>

#include "BCGToolBar.h"

#ifndef AFX_IDW_STATUS_BAR
#define AFX_IDW_STATUS_BAR 0xE801
#endif
#ifndef ID_INDICATOR_CAPS
#define ID_INDICATOR_EXT 0xE700
#define ID_INDICATOR_CAPS 0xE701
#define ID_INDICATOR_NUM 0xE702
#define ID_INDICATOR_SCRL 0xE703
#endif
#ifndef ID_SEPARATOR
#define ID_SEPARATOR 0
#endif

class CBCGStatusBar : public CBCGControlBar {
    DECLARE_DYNAMIC(CBCGStatusBar)
public:
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                        UINT nID = AFX_IDW_STATUS_BAR);
    // Panes of the ids in order (ID_SEPARATOR: the message pane, stretching).
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int GetCount() const { return (int)m_panes.size(); }
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nIDFind) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    CString GetPaneText(int nIndex) const;
    BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);
    // An indicator pane's text is shown only while the pane is on.
    BOOL IsPaneOn(int nIndex) const;

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    void Layout();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnSetText(WPARAM, LPARAM lParam);
    afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    struct Pane {
        UINT id = 0;
        CString text;
        BOOL on = TRUE;
        int width = 0;  // fixed panes
        CRect rect;
    };
    std::vector<Pane> m_panes;
    int m_cyBar = 22;
};

// The caption bar: a bar with a text over the frame's client area. Declared for frames
// that name one; it draws its text on the bar background.
class CBCGCaptionBar : public CBCGControlBar {
    DECLARE_DYNAMIC(CBCGCaptionBar)
public:
    virtual BOOL Create(DWORD dwStyle, CWnd* pParentWnd, UINT uID, int nHeight = -1);
    void SetText(const CString& strText) { m_strText = strText; }
    CString GetText() const { return m_strText; }
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

protected:
    CString m_strText;
    int m_nHeight = 24;
};
