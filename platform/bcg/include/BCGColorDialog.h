// The kit's colour dialog, over the system's colour dialog: it opens at the starting colour
// (or at none), fully opened, with the custom colours kept for the run of the program.
#pragma once

#include <afxwin.h>
#include <commdlg.h>

class CBCGColorDialog : public CDialog {
    DECLARE_DYNAMIC(CBCGColorDialog)
public:
    // clrInit (COLORREF)-1: no starting colour. dwFlags: CC_* flags added to the defaults.
    explicit CBCGColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr,
                             HPALETTE hPal = nullptr);

    // IDOK with the chosen colour in GetColor(), or IDCANCEL (colour unchanged).
    INT_PTR DoModal() override;

    COLORREF GetColor() const { return m_clrNew; }
    // The colour the dialog starts at (before DoModal) / the chosen one.
    void SetCurrentColor(COLORREF rgb) { m_clrCurrent = rgb; }
    void SetNewColor(COLORREF rgb) { m_clrNew = rgb; }

    // The 16 custom colours shared by all colour dialogs of the program.
    static COLORREF* GetCustomColors();

    CHOOSECOLORA m_cc;

protected:
    COLORREF m_clrCurrent;
    COLORREF m_clrNew;
    DWORD m_dwFlags;
};
