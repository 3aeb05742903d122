// A white band at the top of a dialog: an optional icon, a bold title and a subtitle.
#pragma once

#include <afxwin.h>

class CKWFDialogHeader : public CWnd {
public:
    CKWFDialogHeader();
    ~CKWFDialogHeader() override = default;

    // Makes the dialog taller by the header's height and creates the header at its top.
    BOOL AttachToDialog(CWnd* pDialog, UINT nID);
    // Moves every other child of the dialog down by the header's height.
    void MoveSiblingsDown(CWnd* pDialog);
    // The height: at least what icon, margins and both text lines need.
    void SetHeight(int height);
    int GetMinimumHeight() const;
    void SetTitle(LPCSTR text);
    void SetSubTitle(LPCSTR text);

    CFont m_fontTitle, m_fontSubTitle;
    CString m_strTitle, m_strSubTitle;
    int m_nTitleHeight = 15, m_nSubTitleHeight = 13;
    int m_nHeaderHeight = 60;
    int m_nIconWidth, m_nIconHeight;
    int m_nBottomEdge;
    int m_nBorder = 1, m_nMargin = 10, m_nTextOffset = 10, m_nSubTitleIndent = 10;
    int m_nAlign = 0;  // 0 left, 1 centre, 2 right
    HICON m_hIcon = nullptr;
    BOOL m_bKeepFonts = FALSE;
    BOOL m_bReserveIconSpace = TRUE;
    COLORREF m_clrBackground;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
