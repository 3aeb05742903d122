// Rich edit support of the MFC-compatible layer: CCtrlView (a view that is a control),
// CRichEditCtrl (the rich edit control's messages) and CRichEditView (a view holding a
// RichEdit20A control with the character, paragraph and edit commands), and CFontDialog.
#pragma once

#include "afxwnd.h"
#include <commdlg.h>
#include <richedit.h>

// Loads the rich edit library (from the system folder) once; false when it is missing.
BOOL AFXAPI AfxInitRichEdit2();

class CRichEditCtrl : public CWnd {
    DECLARE_DYNAMIC(CRichEditCtrl)
public:
    CRichEditCtrl() = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Selection and text
    void GetSel(CHARRANGE& cr) const { ::SendMessageA(m_hWnd, EM_EXGETSEL, 0, (LPARAM)&cr); }
    void GetSel(long& nStartChar, long& nEndChar) const;
    BOOL SetSel(long nStartChar, long nEndChar);
    BOOL SetSel(CHARRANGE& cr) { return (BOOL)::SendMessageA(m_hWnd, EM_EXSETSEL, 0, (LPARAM)&cr); }
    void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE)
    {
        ::SendMessageA(m_hWnd, EM_REPLACESEL, bCanUndo, (LPARAM)lpszNewText);
    }
    CString GetSelText() const;
    long GetTextLength() const { return (long)::SendMessageA(m_hWnd, WM_GETTEXTLENGTH, 0, 0); }
    long GetTextLengthEx(DWORD dwFlags, UINT uCodePage = CP_ACP) const;
    int GetLineCount() const { return (int)::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0); }
    void LimitText(long nChars = 0) { ::SendMessageA(m_hWnd, EM_EXLIMITTEXT, 0, nChars); }
    void HideSelection(BOOL bHide, BOOL bPerm) { ::SendMessageA(m_hWnd, EM_HIDESELECTION, bHide, bPerm); }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return (BOOL)::SendMessageA(m_hWnd, EM_SETREADONLY, bReadOnly, 0); }
    COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr)
    {
        return (COLORREF)::SendMessageA(m_hWnd, EM_SETBKGNDCOLOR, bSysColor, cr);
    }
    DWORD SetEventMask(DWORD dwEventMask) { return (DWORD)::SendMessageA(m_hWnd, EM_SETEVENTMASK, 0, dwEventMask); }
    DWORD GetEventMask() const { return (DWORD)::SendMessageA(m_hWnd, EM_GETEVENTMASK, 0, 0); }
    BOOL SetTargetDevice(HDC hDC, long lLineWidth)
    {
        return (BOOL)::SendMessageA(m_hWnd, EM_SETTARGETDEVICE, (WPARAM)hDC, lLineWidth);
    }
    BOOL GetModify() const { return (BOOL)::SendMessageA(m_hWnd, EM_GETMODIFY, 0, 0); }
    void SetModify(BOOL bModified = TRUE) { ::SendMessageA(m_hWnd, EM_SETMODIFY, bModified, 0); }

    // Formats: the selection's (mask says which attributes are the same throughout) and the
    // default one. The size member is set here.
    DWORD GetSelectionCharFormat(CHARFORMAT2A& cf) const;
    BOOL SetSelectionCharFormat(CHARFORMAT2A& cf);
    DWORD GetDefaultCharFormat(CHARFORMAT2A& cf) const;
    BOOL SetDefaultCharFormat(CHARFORMAT2A& cf);
    BOOL SetWordCharFormat(CHARFORMAT2A& cf);
    DWORD GetParaFormat(PARAFORMAT2& pf) const;
    BOOL SetParaFormat(PARAFORMAT2& pf);

    // Edit commands
    BOOL CanUndo() const { return (BOOL)::SendMessageA(m_hWnd, EM_CANUNDO, 0, 0); }
    BOOL CanPaste(UINT nFormat = 0) const { return (BOOL)::SendMessageA(m_hWnd, EM_CANPASTE, nFormat, 0); }
    BOOL Undo() { return (BOOL)::SendMessageA(m_hWnd, EM_UNDO, 0, 0); }
    BOOL Redo() { return (BOOL)::SendMessageA(m_hWnd, EM_REDO, 0, 0); }
    void Clear() { ::SendMessageA(m_hWnd, WM_CLEAR, 0, 0); }
    void Copy() { ::SendMessageA(m_hWnd, WM_COPY, 0, 0); }
    void Cut() { ::SendMessageA(m_hWnd, WM_CUT, 0, 0); }
    void Paste() { ::SendMessageA(m_hWnd, WM_PASTE, 0, 0); }
    void EmptyUndoBuffer() { ::SendMessageA(m_hWnd, EM_EMPTYUNDOBUFFER, 0, 0); }

    // Streams (SF_TEXT or SF_RTF, optionally SFF_SELECTION)
    long StreamIn(int nFormat, EDITSTREAM& es) { return (long)::SendMessageA(m_hWnd, EM_STREAMIN, nFormat, (LPARAM)&es); }
    long StreamOut(int nFormat, EDITSTREAM& es) { return (long)::SendMessageA(m_hWnd, EM_STREAMOUT, nFormat, (LPARAM)&es); }

    // Formats the range into pfr->hdc (bDisplay) and returns the index after the last
    // character that fits. Where the system's rich edit does not format ranges (Wine), the
    // range is streamed into a hidden scratch control and drawn by its text services into
    // the rectangle (twips at the DC's pixels per inch). nullptr ends formatting.
    long FormatRange(FORMATRANGE* pfr, BOOL bDisplay = TRUE);
    // True where EM_FORMATRANGE is not carried out by the system.
    static BOOL NeedsFormatRangeStandIn();
};

class CCtrlView : public CView {
    DECLARE_DYNAMIC(CCtrlView)
public:
    CCtrlView(LPCSTR lpszClass, DWORD dwStyle);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnDraw(CDC*) override {}

protected:
    CString m_strClass;
    DWORD m_dwDefaultStyle;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CRichEditView : public CCtrlView {
    DECLARE_DYNCREATE(CRichEditView)
public:
    CRichEditView();

    CRichEditCtrl& GetRichEditCtrl() const { return *(CRichEditCtrl*)this; }

    // The selection's character format (its mask tells which attributes are uniform).
    CHARFORMAT2A& GetCharFormatSelection();
    void SetCharFormat(CHARFORMAT2A cf);
    PARAFORMAT2& GetParaFormatSelection();
    void SetParaFormat(PARAFORMAT2& pf);
    // Sets the effect when the selection does not have it throughout, else clears it.
    void OnCharEffect(DWORD dwMask, DWORD dwEffect);
    void OnParaAlign(WORD wAlign);

    afx_msg void OnCharBold() { OnCharEffect(CFM_BOLD, CFE_BOLD); }
    afx_msg void OnCharItalic() { OnCharEffect(CFM_ITALIC, CFE_ITALIC); }
    afx_msg void OnCharUnderline() { OnCharEffect(CFM_UNDERLINE, CFE_UNDERLINE); }
    afx_msg void OnParaLeft() { OnParaAlign(PFA_LEFT); }
    afx_msg void OnParaCenter() { OnParaAlign(PFA_CENTER); }
    afx_msg void OnParaRight() { OnParaAlign(PFA_RIGHT); }
    // Bullets on the selected paragraphs, or off when they all have them.
    afx_msg void OnBullet();
    // The standard font dialog on the selection's format; the answer goes to the selection.
    afx_msg void OnFormatFont();
    afx_msg void OnEditCopy() { GetRichEditCtrl().Copy(); }
    afx_msg void OnEditCut() { GetRichEditCtrl().Cut(); }
    afx_msg void OnEditPaste() { GetRichEditCtrl().Paste(); }
    afx_msg void OnEditClear() { GetRichEditCtrl().Clear(); }
    afx_msg void OnEditUndo() { GetRichEditCtrl().Undo(); }
    afx_msg void OnEditSelectAll() { GetRichEditCtrl().SetSel(0, -1); }

    int m_nBulletIndent = 720;  // twips

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);

    CHARFORMAT2A m_charformat;
    PARAFORMAT2 m_paraformat;
    DECLARE_MESSAGE_MAP()
};

class CFontDialog : public CDialog {
    DECLARE_DYNAMIC(CFontDialog)
public:
    // From a rich edit character format (face, size, effects, colour as its mask says).
    explicit CFontDialog(const CHARFORMAT2A& charformat, DWORD dwFlags = CF_SCREENFONTS, HDC hDCPrinter = nullptr,
                         CWnd* pParentWnd = nullptr);
    explicit CFontDialog(LPLOGFONTA lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                         HDC hDCPrinter = nullptr, CWnd* pParentWnd = nullptr);

    INT_PTR DoModal() override;
    // The answer as a character format (size, face, character set, pitch, effects, colour).
    void GetCharFormat(CHARFORMAT2A& cf) const;
    CString GetFaceName() const { return m_lf.lfFaceName; }
    int GetSize() const { return m_cf.iPointSize; }

    CHOOSEFONTA m_cf;

protected:
    LOGFONTA m_lf;
    CWnd* m_pParent;
};
