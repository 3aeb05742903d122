// The framework's owner-painted static text: headings, link and mail-link labels, labels
// with a PNG icon in front, a gradient band beside or below the text, blinking, hover
// colours, 3-D and rotated text. Painted double-buffered over the parent's background.
// Setters return the label so calls chain; `redraw` repaints at once.
#pragma once

#include <afxwin.h>

namespace Gdiplus {
class Bitmap;
}

class CKWFLabel : public CStatic {
    DECLARE_DYNAMIC(CKWFLabel)
public:
    enum { BLINK_NONE = 0, BLINK_TEXT = 1, BLINK_BACKGROUND = 2 };
    enum { LINK_NONE = 0, LINK_URL = 1, LINK_MAIL = 2 };
    // WM_NOTIFY code sent to the parent on a click when notify-on-click is set.
    enum { NM_LABEL_CLICK = 33280 };

    CKWFLabel();
    ~CKWFLabel() override;

    virtual CKWFLabel& SetBkColor(COLORREF clr, COLORREF clr2 = 0, bool bGradient = false, bool bRedraw = true);
    virtual CKWFLabel& SetTextColors(COLORREF clrText, COLORREF clrHover = (COLORREF)-1,
                                     COLORREF clrDisabled = (COLORREF)-1, bool bRedraw = true);
    virtual CKWFLabel& SetText(LPCSTR pszText, bool bOnlyWhenChanged = false);
    virtual CKWFLabel& SetFontBold(bool bOn, bool bRedraw = true);
    virtual CKWFLabel& SetFontHeavy(bool bOn, bool bRedraw = true);
    virtual CKWFLabel& SetFontName(LPCSTR pszFace, BYTE nCharSet = ANSI_CHARSET, bool bRedraw = true);
    virtual CKWFLabel& SetFontUnderline(bool bOn, bool bRedraw = true);
    virtual CKWFLabel& SetFontItalic(bool bOn, bool bRedraw = true);
    virtual CKWFLabel& SetFontSize(int nPoints, bool bRedraw = true);
    virtual CKWFLabel& SetSunken(bool bOn);
    virtual CKWFLabel& SetBorder(bool bOn);
    virtual CKWFLabel& SetLinkCursor(HCURSOR hCursor);
    virtual CKWFLabel& SetTransparent(bool bOn, bool bRedraw = true);
    virtual CKWFLabel& FlashText(bool bOn);
    virtual CKWFLabel& FlashBackground(bool bOn);
    virtual CKWFLabel& SetLink(bool bOn, bool bNotifyOnClick = false);
    virtual CKWFLabel& SetText3D(bool bOn, bool bRaised = true, bool bRedraw = true);
    virtual CKWFLabel& SetRotation(int nDegrees, bool bRotated = true, bool bRedraw = true);
    virtual CKWFLabel& SetShadowColor(COLORREF clr, bool bRedraw = true);
    virtual CKWFLabel& SetLogFont(const LOGFONT& lf, bool bRedraw = true);
    virtual CKWFLabel& SetMailLink(bool bOn, bool bNotifyOnClick = false);
    virtual CKWFLabel& SetLinkTarget(LPCSTR pszTarget);
    virtual CKWFLabel& SetIconSpacing(int nSpaces, bool bRedraw = true);
    virtual CKWFLabel& SetHoverTracking(bool bOn);
    virtual CKWFLabel& SetMnemonicPrefix(bool bOn);

    // Band modes: 0 none, 1 whole area, 2 bottom rows, 3 beside the text, 4 top rows.
    // Colours are ARGB.
    CKWFLabel& SetGradientBackground(int nBandMode, DWORD clr1, DWORD clr2, int nBandHeight = 1,
                                     int nGradientMode = 0);
    bool LoadIcon(UINT nPngId);
    bool LoadIconFromResource(UINT nId, LPCSTR pszType);

    int GetIconSpacing() const { return m_nIconSpacing; }
    int GetBlinkPhase() const { return m_nBlinkPhase; }
    bool IsHot() const { return m_bHot != 0; }
    const LOGFONT& GetLogFontDesc() const { return m_lf; }
    COLORREF GetTextColor() const { return m_clrText; }

    // Repaints the label and the part of the parent under it.
    void Repaint();

protected:
    void PreSubclassWindow() override;
    bool RebuildFont(const LOGFONT& lf);
    void Paint(CDC* pDC, const CRect& rc);
    void DrawBand(CDC* pDC, const CRect& rc, const CString& text, UINT format);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseHover(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg LRESULT OnSysColorChange(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    COLORREF m_clrText, m_clrTextEnabled, m_clrTextDisabled, m_clrHover = (COLORREF)-1;
    COLORREF m_clrShadow = RGB(255, 255, 255);
    CBrush m_brFace;
    CBrush* m_pBkBrush = nullptr;
    COLORREF m_clrBk = 0, m_clrBk2 = 0;
    BYTE m_bGradient = FALSE;
    LOGFONT m_lf;
    CFont m_font;
    CString m_strLinkTarget;
    int m_nLinkMode = LINK_NONE;
    BYTE m_bNotifyOnClick = FALSE;
    BYTE m_bTransparent = FALSE;
    BYTE m_bText3D = FALSE, m_bRaised = TRUE;
    BYTE m_bRotated = FALSE;
    int m_nBlinkMode = BLINK_NONE;
    int m_nBlinkPhase = 0;
    BYTE m_bTimer = FALSE;
    HCURSOR m_hLinkCursor = nullptr;
    int m_nIconSpacing = 0;
    Gdiplus::Bitmap* m_pIcon = nullptr;
    BYTE m_bHot = FALSE, m_bTracking = FALSE, m_bHoverTracking = FALSE, m_bMnemonicPrefix = FALSE;
    int m_nBandMode = 0, m_nBandHeight = 1;
    DWORD m_clrBand1 = 0x00FFFFFF, m_clrBand2 = 0x00FFFFFF;
    int m_nBandGradientMode = 0;
};
