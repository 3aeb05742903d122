// A progress bar that draws itself: a flat bar in the skin's colours inside a sunken frame,
// with a centred text (the window text, or the percentage) whose colour flips where the bar
// ends. It keeps range, position and step itself and answers the progress-bar messages, so
// the common control never draws.
#pragma once

#include <afxwin.h>

class CKWFTextProgressCtrl : public CProgressCtrl {
    DECLARE_DYNAMIC(CKWFTextProgressCtrl)
public:
    // A colour of this value means "the default scheme".
    static constexpr COLORREF kDefaultColor = 0xFF000000;
    // Text colour and show-text messages.
    static constexpr UINT kMsgSetTextColor = WM_USER + 107;
    static constexpr UINT kMsgSetShowText = WM_USER + 108;

    CKWFTextProgressCtrl();
    ~CKWFTextProgressCtrl() override = default;

    void SetShowText(BOOL bShow);

    COLORREF m_clrText;
    int m_nPos = 0;
    int m_nStepSize = 1;
    int m_nMax = 100;
    int m_nMin = 0;
    CString m_strText;
    BOOL m_bShowText = 1;
    int m_nBarWidth = -1;
    COLORREF m_clrBar;
    COLORREF m_clrBk;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnSetText(WPARAM, LPARAM);
    afx_msg LRESULT OnGetText(WPARAM, LPARAM);
    afx_msg LRESULT OnSetRange(WPARAM, LPARAM);
    afx_msg LRESULT OnSetRange32(WPARAM, LPARAM);
    afx_msg LRESULT OnGetRange(WPARAM, LPARAM);
    afx_msg LRESULT OnSetPos(WPARAM, LPARAM);
    afx_msg LRESULT OnOffsetPos(WPARAM, LPARAM);
    afx_msg LRESULT OnStepIt(WPARAM, LPARAM);
    afx_msg LRESULT OnSetStep(WPARAM, LPARAM);
    afx_msg LRESULT OnGetPos(WPARAM, LPARAM);
    afx_msg LRESULT OnSetBarColor(WPARAM, LPARAM);
    afx_msg LRESULT OnSetBkColor(WPARAM, LPARAM);
    afx_msg LRESULT OnSetTextColor(WPARAM, LPARAM);
    afx_msg LRESULT OnSetShowText(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
