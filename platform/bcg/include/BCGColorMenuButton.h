// The kit's colour menu button: a toolbar button showing its image over a strip of the
// current colour; a click opens a colour popup (the palette in columns, optionally an
// "automatic" button, an "other colours" button that opens the colour dialog and the
// document's colours). A choice becomes the button's colour, the colour of its command
// (GetColorByCmdID) and reaches the bar's command target as the button's command.
#pragma once

#include <afxwin.h>

#include <vector>

#include "BCGToolbarButton.h"

class CBCGColorPopup;

class CBCGColorMenuButton : public CBCGToolbarMenuButton {
    DECLARE_SERIAL(CBCGColorMenuButton)
public:
    CBCGColorMenuButton();
    // pPalette: the colours of the popup in order (null: the system's default palette).
    CBCGColorMenuButton(UINT uiCmdID, LPCSTR lpszText, CPalette* pPalette = nullptr);
    ~CBCGColorMenuButton() override;

    void EnableAutomaticButton(LPCSTR lpszLabel, COLORREF colorAutomatic, BOOL bEnable = TRUE);
    void EnableOtherButton(LPCSTR lpszLabel, BOOL bAltColorDlg = TRUE, BOOL bEnable = TRUE);
    void EnableDocumentColors(LPCSTR lpszLabel, BOOL bEnable = TRUE);
    void SetDocumentColors(const std::vector<COLORREF>& colors) { m_docColors = colors; }
    const std::vector<COLORREF>& GetDocumentColors() const { return m_docColors; }
    void SetColumnsNumber(int nColumns) { m_nColumns = nColumns > 0 ? nColumns : 1; }
    // Tear-off: the id a torn-off palette bar would carry and its layout when docked. The
    // palette stays a popup here (bars do not float).
    void EnableTearOff(UINT uiID, int nVertDockColumns = -1, int nHorzDockRows = -1);

    // (COLORREF)-1: automatic.
    virtual void SetColor(COLORREF clr, BOOL bNotify = TRUE);
    COLORREF GetColor() const { return m_Color; }
    COLORREF GetAutomaticColor() const { return m_clrAutomatic; }

    // Names shown as tooltips of the palette's colours.
    static void SetColorName(COLORREF color, const CString& strName);
    static CString GetColorName(COLORREF color);
    // The colour last chosen with a colour button of that command; (COLORREF)-1 when none.
    static COLORREF GetColorByCmdID(UINT uiCmdID);

    const std::vector<COLORREF>& GetPaletteColors() const { return m_colors; }
    int GetColumns() const { return m_nColumns; }
    UINT GetTearOffID() const { return m_uiTearOffID; }

    // Opens the popup under the button's rectangle (client coordinates of pWndBar); the
    // popup (it deletes itself when it closes).
    CBCGColorPopup* OpenPopup(CWnd* pWndBar);
    // The colour popup shown now, or null.
    static CBCGColorPopup* GetActivePopup();

    void CopyFrom(const CBCGToolbarButton& src) override;
    void OnDraw(CDC* pDC, const CRect& rect, CImageList* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
                BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
    SIZE OnCalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) override;
    BOOL OnClick(CWnd* pWndBar) override;

    // Called by the popup.
    void OnColorChosen(COLORREF color, CWnd* pWndBar);
    void OnPopupClosed(CBCGColorPopup* pPopup);

    CString m_strAutomatic;
    CString m_strOther;
    CString m_strDocColors;
    BOOL m_bAutomatic = FALSE;
    BOOL m_bOther = FALSE;
    BOOL m_bAltColorDlg = TRUE;
    BOOL m_bDocColors = FALSE;

protected:
    std::vector<COLORREF> m_colors;
    std::vector<COLORREF> m_docColors;
    COLORREF m_Color = (COLORREF)-1;
    COLORREF m_clrAutomatic = 0;
    int m_nColumns = 8;
    UINT m_uiTearOffID = 0;
    int m_nVertDockColumns = -1;
    int m_nHorzDockRows = -1;
    CBCGColorPopup* m_pPopup = nullptr;
};

// The opened palette of a colour button.
class CBCGColorPopup : public CWnd {
    DECLARE_DYNAMIC(CBCGColorPopup)
public:
    // Cells: the palette's colours, then the document colours.
    int GetCellCount() const { return (int)m_cells.size(); }
    COLORREF GetCellColor(int i) const { return m_cells[(size_t)i].color; }
    CRect GetCellRect(int i) const { return m_cells[(size_t)i].rect; }
    CRect GetAutomaticRect() const { return m_rectAuto; }
    CRect GetOtherRect() const { return m_rectOther; }
    CRect GetDocLabelRect() const { return m_rectDocLabel; }
    // Chooses like a click: a cell, or -1 automatic, -2 the other-colours dialog.
    void Choose(int iCell);
    CBCGColorMenuButton* GetButton() const { return m_pButton; }

    void Detach() { m_pButton = nullptr; }

protected:
    friend class CBCGColorMenuButton;
    BOOL Open(CBCGColorMenuButton* pButton, CWnd* pWndBar, CPoint ptScreen);
    int HitTest(CPoint pt) const;  // cell index, -1 automatic, -2 other, -3 nothing
    void PostNcDestroy() override;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnMouseMove(UINT nFlags, CPoint pt);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint pt);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    struct Cell {
        COLORREF color;
        CRect rect;
    };
    std::vector<Cell> m_cells;
    CRect m_rectAuto, m_rectOther, m_rectDocLabel;
    int m_iHot = -3;
    CBCGColorMenuButton* m_pButton = nullptr;
    HWND m_hwndBar = nullptr;
    CToolTipCtrl m_tip;
    BOOL m_bClosing = FALSE;
};
