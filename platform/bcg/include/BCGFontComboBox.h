// The kit's font combo box: a combo listing the system's font faces (one item per face, each
// carrying a font description with face, script, character set, pitch and family and font
// type), drawn with a type mark and, optionally, in its own face. Used as a dialog control
// (subclassed) and inside the toolbar's font combo button.
#pragma once

#include <afxwin.h>

#include <memory>
#include <vector>

// windowsx.h names a macro SelectFont (for device contexts); the combo's method of that
// name would not compile after it.
#ifdef SelectFont
#undef SelectFont
#endif

class CBCGFontDesc {
public:
    CBCGFontDesc(LPCSTR lpszName, LPCSTR lpszScript, BYTE nCharSet, BYTE nPitchAndFamily, int nType)
        : m_strName(lpszName), m_strScript(lpszScript ? lpszScript : ""), m_nType(nType), m_nCharSet(nCharSet),
          m_nPitchAndFamily(nPitchAndFamily)
    {
    }
    // "Face (Script)" when a script is known, else the face.
    CString GetFullName() const;

    CString m_strName;
    CString m_strScript;
    int m_nType;  // DEVICE_FONTTYPE, RASTER_FONTTYPE, TRUETYPE_FONTTYPE bits
    BYTE m_nCharSet;
    BYTE m_nPitchAndFamily;
};

// The faces the system reports (EnumFontFamiliesEx over all character sets), filtered and
// sorted by face name: one entry per face (the first character set the system names for it,
// or exactly nCharSet when one is asked for). Vertical faces ("@...") are left out.
// nFontType: the font type bits to keep (vector fonts count as device fonts); nPitch:
// DEFAULT_PITCH keeps all, FIXED_PITCH / VARIABLE_PITCH only that pitch.
std::vector<std::unique_ptr<CBCGFontDesc>> BCGEnumFonts(int nFontType, BYTE nCharSet, BYTE nPitchAndFamily);

class CBCGFontComboBox : public CComboBox {
    DECLARE_DYNAMIC(CBCGFontComboBox)
public:
    CBCGFontComboBox();
    ~CBCGFontComboBox() override;

    // Fills the list (replacing what it held). FALSE when the window does not exist.
    BOOL Setup(int nFontType = DEVICE_FONTTYPE | RASTER_FONTTYPE | TRUETYPE_FONTTYPE, BYTE nCharSet = DEFAULT_CHARSET,
               BYTE nPitchAndFamily = DEFAULT_PITCH);

    // Selects the item of that face (case-insensitive; with a character set other than
    // DEFAULT_CHARSET the face must have it). FALSE, and no selection, when there is none.
    BOOL SelectFont(LPCSTR lpszName, BYTE nCharSet = DEFAULT_CHARSET);
    BOOL SelectFont(CBCGFontDesc* pDesc);
    // The description of the selected item, or null.
    CBCGFontDesc* GetSelFont() const;
    // The description of item nIndex, or null.
    CBCGFontDesc* GetFontDesc(int nIndex) const;

    // Items are drawn in their own face (owner-drawn combos).
    static BOOL m_bDrawUsingFont;
    // Item height of owner-drawn font combos (0: from the default GUI font).
    static int m_nItemHeight;

    using FontList = std::vector<std::unique_ptr<CBCGFontDesc>>;
    // Uses a list of descriptions shared with its owner (the toolbar's font combo button
    // fills the items itself).
    void SetFontList(std::shared_ptr<FontList> fonts) { m_fonts = std::move(fonts); }

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override;
    int CompareItem(LPCOMPAREITEMSTRUCT lpCIS) override;

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    // The descriptions the items point at (freed with the last owner).
    std::shared_ptr<FontList> m_fonts;
};
