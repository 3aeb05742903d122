// The kit's toolbar combo buttons for fonts: the face combo (the system's faces, owner-drawn
// with their type mark) and the size combo (the sizes a face offers, in points; the program
// reads and sets sizes in twips).
#pragma once

#include "BCGFontComboBox.h"
#include "BCGToolbarButton.h"

class CBCGToolbarFontCombo : public CBCGToolbarComboBoxButton {
    DECLARE_SERIAL(CBCGToolbarFontCombo)
public:
    CBCGToolbarFontCombo();
    CBCGToolbarFontCombo(UINT uiID, int iImage, int nFontType = DEVICE_FONTTYPE | RASTER_FONTTYPE | TRUETYPE_FONTTYPE,
                         BYTE nCharSet = DEFAULT_CHARSET, DWORD dwStyle = CBS_DROPDOWN, int iWidth = 0,
                         BYTE nPitchAndFamily = DEFAULT_PITCH);

    // Selects the face (case-insensitive; a character set other than DEFAULT_CHARSET must
    // match). bExact FALSE: a face that is not listed is still shown as the box's text.
    // FALSE when the face is not listed.
    BOOL SetFont(LPCSTR lpszName, BYTE nCharSet = DEFAULT_CHARSET, BOOL bExact = FALSE);
    // The description of item iIndex (-1: the selected item, or the listed face the box's
    // text names), or null.
    const CBCGFontDesc* GetFontDesc(int iIndex = -1) const;
    // Empties the box's text and selection.
    void ClearText();

    // Height of the items of the opened list (0: from the default GUI font).
    static int m_nFontHeight;

    CComboBox* CreateCombo(CWnd* pWndParent, const CRect& rect) override;
    void CopyFrom(const CBCGToolbarButton& src) override;

protected:
    std::shared_ptr<CBCGFontComboBox::FontList> m_fonts;
};

class CBCGToolbarFontSizeCombo : public CBCGToolbarComboBoxButton {
    DECLARE_SERIAL(CBCGToolbarFontSizeCombo)
public:
    CBCGToolbarFontSizeCombo();
    CBCGToolbarFontSizeCombo(UINT uiID, int iImage, DWORD dwStyle = CBS_DROPDOWN, int iWidth = 0);

    // Lists the sizes of the face: the sizes a bitmap face was made in, or the usual sizes of
    // scalable faces (8..72). The box's text stays.
    void RebuildFontSizes(const CString& strFontName);
    // The box's size in twips (points × 20, one decimal of a point): -1 when the box is
    // empty, -2 when it holds no number.
    int GetTwipSize() const;
    // Shows the size (twips; negative: empty).
    void SetTwipSize(int nSize);

    static CString TwipsToPointString(int nTwips);
    // -1 empty, -2 not a number, else twips (bounded: at most 5 digits before the point).
    static int ParseTwips(const CString& text);
};
