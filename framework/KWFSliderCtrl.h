// The framework's skinned track bar: the parent's background behind it, a grey gradient
// channel and a round thumb in the owner's colours (0: the system button colours).
#pragma once

#include <afxwin.h>

class CKWFSliderCtrl : public CSliderCtrl {
    DECLARE_DYNCREATE(CKWFSliderCtrl)
public:
    CKWFSliderCtrl() = default;
    ~CKWFSliderCtrl() override;

    CDC* m_pMemDC = nullptr;
    CBitmap* m_pMemBitmap = nullptr;
    CBitmap* m_pOldBitmap = nullptr;
    COLORREF m_clrThumb = 0;         // 0: COLOR_BTNFACE
    COLORREF m_clrThumbPressed = 0;  // 0: COLOR_BTNHIGHLIGHT
    BYTE m_bFlag = 0;
    int m_nCounter = 1;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()
};
