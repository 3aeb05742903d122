/*
 * Provides two combo buttons, one for font faces and one for font sizes, on top of the general
 * combo button. The face combo lists the enumerated fonts and keeps a pointer to each font's
 * description as item data, while a shared list keeps those descriptions alive. The size combo
 * works in twips, twentieths of a point, but shows points, converting in both directions. Both
 * accept text that is not in their list, so the window's text matters as well as its selected
 * index.
 */
#include "BCGToolbarFontCombo.h"

#include <algorithm>
#include <cstdio>
#include <set>

IMPLEMENT_SERIAL(CBCGToolbarFontCombo, CBCGToolbarComboBoxButton, 1)
IMPLEMENT_SERIAL(CBCGToolbarFontSizeCombo, CBCGToolbarComboBoxButton, 1)

int CBCGToolbarFontCombo::m_nFontHeight = 0;

namespace {

// Gives an empty string when there is no window, and at most 255 characters otherwise.
CString ComboText(CComboBox* c)
{
    CString s;
    if (c && c->GetSafeHwnd()) {
        char buf[256] = {};
        ::GetWindowTextA(c->m_hWnd, buf, sizeof buf);
        s = buf;
    }
    return s;
}

}  // namespace

// ---- faces -------------------------------------------------------------------------------------
CBCGToolbarFontCombo::CBCGToolbarFontCombo() = default;

CBCGToolbarFontCombo::CBCGToolbarFontCombo(UINT uiID, int iImage, int nFontType, BYTE nCharSet, DWORD dwStyle, int iWidth,
                                           BYTE nPitchAndFamily)
    : CBCGToolbarComboBoxButton(uiID, iImage, dwStyle, iWidth)
{
    m_fonts = std::make_shared<CBCGFontComboBox::FontList>(BCGEnumFonts(nFontType, nCharSet, nPitchAndFamily));
    // The item data are raw pointers into m_fonts, valid only while that list lives.
    for (const auto& f : *m_fonts)
        AddItem(f->m_strName, (DWORD_PTR)f.get());
}

// The base copies the raw pointers, so this button must also share the list that owns them.
void CBCGToolbarFontCombo::CopyFrom(const CBCGToolbarButton& src)
{
    CBCGToolbarComboBoxButton::CopyFrom(src);
    if (auto* p = dynamic_cast<const CBCGToolbarFontCombo*>(&src))
        m_fonts = p->m_fonts;
}

CComboBox* CBCGToolbarFontCombo::CreateCombo(CWnd* pWndParent, const CRect& rect)
{
    auto* pCombo = new CBCGFontComboBox;
    pCombo->SetFontList(m_fonts);
    // Without CBS_SORT the window keeps the order of m_items, so one index fits both.
    // CBS_HASSTRINGS makes the owner-drawn box store the item text itself.
    const DWORD style = (m_dwStyle & ~(CBS_SORT | CBS_OWNERDRAWVARIABLE)) | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS |
                        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_AUTOHSCROLL;
    if (!pCombo->Create(style, rect, pWndParent, m_nID)) {
        delete pCombo;
        return nullptr;
    }
    if (m_nFontHeight > 0)
        pCombo->SetItemHeight(0, (UINT)m_nFontHeight);
    return pCombo;
}

// Ignores case in the name, and DEFAULT_CHARSET accepts any character set. An unlisted name
// returns FALSE, even when bExact is off and the name is shown in the box.
BOOL CBCGToolbarFontCombo::SetFont(LPCSTR lpszName, BYTE nCharSet, BOOL bExact)
{
    if (!lpszName)
        return FALSE;
    for (int i = 0; i < (int)m_data.size(); ++i) {
        auto* d = reinterpret_cast<const CBCGFontDesc*>(m_data[i]);
        if (d && d->m_strName.CompareNoCase(lpszName) == 0 && (nCharSet == DEFAULT_CHARSET || d->m_nCharSet == nCharSet)) {
            SelectItem(i);
            return TRUE;
        }
    }
    // Has to come before SetWindowText, because clearing the selection also clears the edit field.
    SelectItem(-1);
    if (!bExact && m_pWndCombo && m_pWndCombo->GetSafeHwnd())
        m_pWndCombo->SetWindowText(lpszName);
    return FALSE;
}

void CBCGToolbarFontCombo::ClearText()
{
    SelectItem(-1);
    if (m_pWndCombo && m_pWndCombo->GetSafeHwnd())
        m_pWndCombo->SetWindowText("");
}

// A negative index means the current selection or, failing that, the typed name. Null means no
// listed font matches.
const CBCGFontDesc* CBCGToolbarFontCombo::GetFontDesc(int iIndex) const
{
    if (iIndex < 0) {
        iIndex = GetCurSel();
        if (iIndex < 0) {
            // A face typed into the box counts when it is listed.
            const CString text = ComboText(m_pWndCombo);
            for (int i = 0; !text.IsEmpty() && i < (int)m_items.size(); ++i)
                if (m_items[i].CompareNoCase(text) == 0) {
                    iIndex = i;
                    break;
                }
        }
    }
    if (iIndex < 0 || iIndex >= (int)m_data.size())
        return nullptr;
    return reinterpret_cast<const CBCGFontDesc*>(m_data[iIndex]);
}

// ---- sizes -------------------------------------------------------------------------------------
CBCGToolbarFontSizeCombo::CBCGToolbarFontSizeCombo() = default;

CBCGToolbarFontSizeCombo::CBCGToolbarFontSizeCombo(UINT uiID, int iImage, DWORD dwStyle, int iWidth)
    : CBCGToolbarComboBoxButton(uiID, iImage, dwStyle, iWidth)
{
}

// One tenth of a point is 2 twips: 210 gives 210 / 20 = 10 and 10 / 2 = 5, so "10.5"; 240 gives
// "12". A negative size gives an empty string.
CString CBCGToolbarFontSizeCombo::TwipsToPointString(int nTwips)
{
    if (nTwips < 0)
        return CString();
    char buf[32];
    if (nTwips % 20 == 0)
        std::snprintf(buf, sizeof buf, "%d", nTwips / 20);
    else
        std::snprintf(buf, sizeof buf, "%d.%d", nTwips / 20, (nTwips % 20) / 2);
    return buf;
}

// Returns -1 for blank text and -2 for text that is not a size. Point or comma may mark the
// decimals, of which only the first counts: "10,57" gives 10 * 20 + 5 * 2 = 210. At least one
// digit must come first, and the limit of five keeps the result well inside an int.
int CBCGToolbarFontSizeCombo::ParseTwips(const CString& textIn)
{
    CString text = textIn;
    text.Trim();
    if (text.IsEmpty())
        return -1;
    int whole = 0, digits = 0, tenth = 0;
    int i = 0;
    const int n = text.GetLength();
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (++digits > 5)
            return -2;
        whole = whole * 10 + (text[i] - '0');
    }
    if (digits == 0)
        return -2;
    if (i < n && (text[i] == '.' || text[i] == ',')) {
        ++i;
        if (i < n && text[i] >= '0' && text[i] <= '9')
            tenth = text[i++] - '0';
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
    }
    if (i != n)
        return -2;
    return whole * 20 + tenth * 2;
}

int CBCGToolbarFontSizeCombo::GetTwipSize() const
{
    CString text;
    if (m_pWndCombo && m_pWndCombo->GetSafeHwnd())
        text = ComboText(m_pWndCombo);
    else if (LPCSTR item = GetItem())
        text = item;
    return ParseTwips(text);
}

// The text is set after the selection, so a size that is not listed still appears in the box.
void CBCGToolbarFontSizeCombo::SetTwipSize(int nSize)
{
    const CString text = TwipsToPointString(nSize);
    if (!SelectItem(text))
        SelectItem(-1);
    if (m_pWndCombo && m_pWndCombo->GetSafeHwnd())
        m_pWndCombo->SetWindowText(text);
}

void CBCGToolbarFontSizeCombo::RebuildFontSizes(const CString& strFontName)
{
    // Taken as a copy now, since RemoveAllItems below empties the list and the box.
    const CString keep = m_pWndCombo && m_pWndCombo->GetSafeHwnd() ? ComboText(m_pWndCombo) : CString(GetItem() ? GetItem() : "");
    std::set<int> points;
    bool scalable = strFontName.IsEmpty();
    if (!scalable) {
        struct State {
            std::set<int>* points;
            bool* scalable;
            int dpi;
        };
        HDC dc = ::GetDC(nullptr);
        State st{&points, &scalable, ::GetDeviceCaps(dc, LOGPIXELSY)};
        LOGFONTA lf{};
        lf.lfCharSet = DEFAULT_CHARSET;
        lstrcpynA(lf.lfFaceName, strFontName, LF_FACESIZE);
        ::EnumFontFamiliesExA(
            dc, &lf,
            [](const LOGFONTA*, const TEXTMETRICA* tm, DWORD type, LPARAM lp) -> int {
                auto* s = reinterpret_cast<State*>(lp);
                // One scalable entry settles the matter, so returning 0 ends the enumeration.
                if (type & TRUETYPE_FONTTYPE || !(type & RASTER_FONTTYPE)) {
                    *s->scalable = true;
                    return 0;
                }
                // Cell height less internal leading is the character height. At 96 dpi, 16 pixels
                // give 16 * 72 / 96 = 12 points.
                const int pt = MulDiv(tm->tmHeight - tm->tmInternalLeading, 72, s->dpi ? s->dpi : 96);
                if (pt > 0 && pt < 1000)
                    s->points->insert(pt);
                return 1;
            },
            (LPARAM)&st, 0);
        ::ReleaseDC(nullptr, dc);
        // A font that yields no sizes, such as one not installed, gets the standard list.
        if (points.empty())
            scalable = true;
    }
    if (scalable) {
        points.clear();
        for (int pt : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
            points.insert(pt);
    }
    RemoveAllItems();
    // The set has sorted the sizes and dropped duplicates. The item data is in twips, so 12 points
    // carry 240.
    for (int pt : points) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", pt);
        AddItem(buf, (DWORD_PTR)(pt * 20));
    }
    // A size missing from the new list goes back as plain text, so changing the face does not wipe
    // what the box showed.
    if (!SelectItem(keep) && m_pWndCombo && m_pWndCombo->GetSafeHwnd())
        m_pWndCombo->SetWindowText(keep);
}
