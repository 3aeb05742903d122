/*
 * Fills a combo box with the installed fonts and draws each one with a mark for its type.
 * BCGEnumFonts runs a GDI enumeration whose callback filters and collects descriptions, then sorts
 * them by face name. Setup keeps that list in m_fonts and stores a raw pointer into it with each
 * item, so the list has to live as long as the items do. Selection and drawing reach a description
 * through GetFontDesc, which checks the pointer against m_fonts first.
 */
#include "BCGFontComboBox.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CBCGFontComboBox, CComboBox)

BOOL CBCGFontComboBox::m_bDrawUsingFont = FALSE;
int CBCGFontComboBox::m_nItemHeight = 0;

namespace {

// Width of the column that shows the font type mark.
constexpr int kTypeColumn = 20;

struct EnumState {
    int nFontType;
    BYTE nCharSet;
    BYTE nPitch;
    std::vector<std::unique_ptr<CBCGFontDesc>>* out;
};

// Each rejected font returns 1 as well, because returning 0 would end the whole enumeration.
int CALLBACK CollectFont(const LOGFONTA* lf, const TEXTMETRICA*, DWORD fontType, LPARAM lParam)
{
    auto* st = reinterpret_cast<EnumState*>(lParam);
    const char* face = lf->lfFaceName;
    // A leading '@' marks the vertical-writing twin of a face that is also listed under its plain
    // name.
    if (face[0] == '@' || face[0] == 0)
        return 1;
    // Vector fonts (no type bit) go with the device fonts.
    const int type = int(fontType & (DEVICE_FONTTYPE | RASTER_FONTTYPE | TRUETYPE_FONTTYPE));
    // A vector font has type 0 and is filtered as a device font, but the description still
    // receives the 0. A request for TRUETYPE_FONTTYPE alone therefore skips it.
    const int wanted = type ? type : DEVICE_FONTTYPE;
    if ((wanted & st->nFontType) == 0)
        return 1;
    if (st->nCharSet != DEFAULT_CHARSET && lf->lfCharSet != st->nCharSet)
        return 1;
    // The low two bits hold the pitch, the rest the family. A request of 0x22 is reduced to 2, so
    // it also accepts a variable-pitch font of another family, such as 0x12.
    const BYTE pitch = st->nPitch & 0x03;
    if (pitch != DEFAULT_PITCH && (lf->lfPitchAndFamily & 0x03) != pitch)
        return 1;
    // With DEFAULT_CHARSET the same face is reported once per character set. The first report
    // wins, so its charset and script are the ones kept.
    for (const auto& f : *st->out)
        if (f->m_strName.CompareNoCase(face) == 0)
            return 1;  // one entry per face
    const auto* elf = reinterpret_cast<const ENUMLOGFONTEXA*>(lf);
    // The extra zeroed byte keeps the text terminated even if the script name fills all
    // LF_FACESIZE bytes.
    char script[LF_FACESIZE + 1] = {};
    std::memcpy(script, elf->elfScript, LF_FACESIZE);
    st->out->push_back(std::make_unique<CBCGFontDesc>(face, script, lf->lfCharSet, lf->lfPitchAndFamily, type));
    return 1;
}

}  // namespace

CString CBCGFontDesc::GetFullName() const
{
    if (m_strScript.IsEmpty())
        return m_strName;
    return m_strName + " (" + m_strScript + ")";
}

std::vector<std::unique_ptr<CBCGFontDesc>> BCGEnumFonts(int nFontType, BYTE nCharSet, BYTE nPitchAndFamily)
{
    std::vector<std::unique_ptr<CBCGFontDesc>> fonts;
    EnumState st{nFontType, nCharSet, nPitchAndFamily, &fonts};
    LOGFONTA lf{};
    // The face name stays empty, which asks GDI for every face in this character set, or in all of
    // them for DEFAULT_CHARSET.
    lf.lfCharSet = nCharSet;
    HDC dc = ::GetDC(nullptr);
    if (dc) {
        ::EnumFontFamiliesExA(dc, &lf, CollectFont, reinterpret_cast<LPARAM>(&st), 0);
        ::ReleaseDC(nullptr, dc);
    }
    std::sort(fonts.begin(), fonts.end(),
              [](const auto& a, const auto& b) { return a->m_strName.CompareNoCase(b->m_strName) < 0; });
    return fonts;
}

BEGIN_MESSAGE_MAP(CBCGFontComboBox, CComboBox)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CBCGFontComboBox::CBCGFontComboBox() = default;
CBCGFontComboBox::~CBCGFontComboBox() = default;

BOOL CBCGFontComboBox::Setup(int nFontType, BYTE nCharSet, BYTE nPitchAndFamily)
{
    if (!GetSafeHwnd())
        return FALSE;
    // The items go before m_fonts is replaced, since they point into the old list and the
    // assignment may free it.
    ResetContent();
    m_fonts = std::make_shared<FontList>(BCGEnumFonts(nFontType, nCharSet, nPitchAndFamily));
    // A combo without an owner-draw style stores strings even when CBS_HASSTRINGS is not set.
    const bool hasStrings = (GetStyle() & CBS_HASSTRINGS) != 0 ||
                            (GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) == 0;
    for (const auto& f : *m_fonts) {
        // Items with strings carry the face as text; others only the description.
        const int i = hasStrings ? AddString(f->m_strName) : (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)f.get());
        // The index comes from the add call, not from a loop counter, because a sorting combo may
        // insert elsewhere. Negative results are errors and leave no item to label.
        if (i >= 0)
            SetItemDataPtr(i, f.get());
    }
    return TRUE;
}

CBCGFontDesc* CBCGFontComboBox::GetFontDesc(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return nullptr;
    auto* p = static_cast<CBCGFontDesc*>(GetItemDataPtr(nIndex));
    // CB_ERR is -1, so a failed query comes back as a non-null pointer and needs its own test.
    if (p == reinterpret_cast<CBCGFontDesc*>(CB_ERR))
        return nullptr;
    // Only descriptions of this combo's list are handed out.
    if (!m_fonts)
        return nullptr;
    for (const auto& f : *m_fonts)
        if (f.get() == p)
            return p;
    return nullptr;
}

CBCGFontDesc* CBCGFontComboBox::GetSelFont() const { return GetFontDesc(GetCurSel()); }

BOOL CBCGFontComboBox::SelectFont(LPCSTR lpszName, BYTE nCharSet)
{
    if (!GetSafeHwnd())
        return FALSE;
    const int n = GetCount();
    // A null name skips the search and ends in the cleared selection below, with FALSE as the
    // result.
    for (int i = 0; lpszName && i < n; ++i) {
        CBCGFontDesc* d = GetFontDesc(i);
        if (d && d->m_strName.CompareNoCase(lpszName) == 0 && (nCharSet == DEFAULT_CHARSET || d->m_nCharSet == nCharSet)) {
            SetCurSel(i);
            return TRUE;
        }
    }
    SetCurSel(-1);
    return FALSE;
}

BOOL CBCGFontComboBox::SelectFont(CBCGFontDesc* pDesc)
{
    return pDesc ? SelectFont(pDesc->m_strName, pDesc->m_nCharSet) : SelectFont(static_cast<LPCSTR>(nullptr));
}

void CBCGFontComboBox::OnDestroy()
{
    // The base handles the message while the descriptions still exist; this combo's hold on the
    // list is dropped afterwards.
    CComboBox::OnDestroy();
    m_fonts.reset();
}

void CBCGFontComboBox::MeasureItem(LPMEASUREITEMSTRUCT lpMIS)
{
    // The static height is shared by all combos of this class; a positive value overrides the
    // measured one.
    if (m_nItemHeight > 0) {
        lpMIS->itemHeight = (UINT)m_nItemHeight;
        return;
    }
    HDC dc = ::GetDC(nullptr);
    TEXTMETRICA tm{};
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    // Four pixels of padding with a floor of 16: a text height of 13 gives 17, while 11 gives 15
    // and is raised to 16.
    lpMIS->itemHeight = std::max<UINT>(UINT(tm.tmHeight + 4), 16);
}

int CBCGFontComboBox::CompareItem(LPCOMPAREITEMSTRUCT lpCIS)
{
    // In a combo without strings the item data is the description pointer that Setup passed to
    // CB_ADDSTRING.
    auto* a = reinterpret_cast<CBCGFontDesc*>(lpCIS->itemData1);
    auto* b = reinterpret_cast<CBCGFontDesc*>(lpCIS->itemData2);
    if (!a || !b)
        return 0;
    return a->m_strName.CompareNoCase(b->m_strName);
}

void CBCGFontComboBox::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    HDC dc = lpDIS->hDC;
    RECT rc = lpDIS->rcItem;
    const bool selected = (lpDIS->itemState & ODS_SELECTED) != 0;
    const bool disabled = (lpDIS->itemState & ODS_DISABLED) != 0;
    ::FillRect(dc, &rc, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // An itemID of -1 means there is no item to draw, as in an empty combo; then just the
    // background and any focus frame appear.
    CBCGFontDesc* desc = (int)lpDIS->itemID >= 0 ? GetFontDesc((int)lpDIS->itemID) : nullptr;
    if (!desc) {
        if (lpDIS->itemState & ODS_FOCUS)
            ::DrawFocusRect(dc, &rc);
        return;
    }
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF text = ::GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    const COLORREF oldText = ::SetTextColor(dc, text);
    // Type mark: two offset "T"s for scalable outline fonts, a small frame for printer fonts.
    const int h = rc.bottom - rc.top;
    if (desc->m_nType & TRUETYPE_FONTTYPE) {
        // A negative height asks for character height without internal leading. A row of 20 gives
        // 16; a row of 10 gives 6, raised to 8.
        HFONT mark = ::CreateFontA(-std::max(h - 4, 8), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Times New Roman");
        HGDIOBJ o = ::SelectObject(dc, mark);
        ::SetTextColor(dc, selected ? text : RGB(0x80, 0x80, 0x80));
        ::TextOutA(dc, rc.left + 2, rc.top + 1, "T", 1);
        ::SetTextColor(dc, selected ? text : RGB(0x00, 0x00, 0x80));
        ::TextOutA(dc, rc.left + 7, rc.top + 3, "T", 1);
        ::SelectObject(dc, o);
        ::DeleteObject(mark);
        ::SetTextColor(dc, text);
    } else if (desc->m_nType & DEVICE_FONTTYPE) {
        RECT m{rc.left + 4, rc.top + 3, rc.left + kTypeColumn - 6, rc.bottom - 3};
        ::FrameRect(dc, &m, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHTTEXT : COLOR_BTNSHADOW));
    }
    HFONT face = nullptr;
    // Symbol faces would show their glyphs instead of their name: they keep the GUI font.
    if (m_bDrawUsingFont && desc->m_nCharSet != SYMBOL_CHARSET) {
        LOGFONTA lf{};
        lf.lfHeight = -std::max(h - 6, 8);
        lf.lfCharSet = desc->m_nCharSet;
        lf.lfPitchAndFamily = desc->m_nPitchAndFamily;
        lstrcpynA(lf.lfFaceName, desc->m_strName, LF_FACESIZE);
        face = ::CreateFontIndirectA(&lf);
    }
    // If no face font was made, the stock GUI font is used. The old font is selected back before
    // the delete below, since a font must not be deleted while a DC holds it.
    HGDIOBJ oldFont = ::SelectObject(dc, face ? (HGDIOBJ)face : ::GetStockObject(DEFAULT_GUI_FONT));
    RECT tr{rc.left + kTypeColumn, rc.top, rc.right, rc.bottom};
    ::DrawTextA(dc, desc->m_strName, -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SelectObject(dc, oldFont);
    if (face)
        ::DeleteObject(face);
    ::SetTextColor(dc, oldText);
    ::SetBkMode(dc, oldMode);
    if (lpDIS->itemState & ODS_FOCUS)
        ::DrawFocusRect(dc, &rc);
}
