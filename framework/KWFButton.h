// Two small framework controls: a push button that keeps a clean background when ClearType
// text is drawn without visual styles, and a static control showing a bitmap resource at
// its natural size, stretched, or fitted with its aspect.
#pragma once

#include <afxwin.h>

class CKWFButton : public CButton {
    DECLARE_DYNCREATE(CKWFButton)
public:
    enum { REPAINT_TIMER = 50 };

    CKWFButton();
    // Fills the background; true when it was filled.
    virtual bool EraseBackground(CDC* pDC);
    bool NeedsRepaint() const { return m_bRepaint != 0; }

protected:
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nIDEvent);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

    // ClearType on and visual styles off: the button's own erase and repaints.
    BYTE m_bRepaint;
};

class CKWFStaticBmp : public CStatic {
public:
    CKWFStaticBmp() = default;

    // S_OK, or E_FAIL (the control stays empty) when the bitmap cannot be loaded.
    HRESULT LoadBitmap(UINT nBitmapId);
    bool HasBitmap() const { return m_bitmap.GetSafeHandle() != nullptr; }

    // Owners set these directly after construction.
    CBitmap m_bitmap;
    BYTE m_bNaturalSize = FALSE;
    BYTE m_bFit = TRUE;
    int m_nAlignment = 1;  // 0 start, 1 centre, 2 end
    BYTE m_bTransparent = FALSE;
    COLORREF m_transparentColor = 0;
    BYTE m_bSized = FALSE;
    BYTE m_bFitted = FALSE;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};
