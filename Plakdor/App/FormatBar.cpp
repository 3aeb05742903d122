/*
 * CreateBar measures the GUI font, creates the toolbar window, fills the palette and loads the
 * toolbar; OnReset then swaps the placeholders for the combos and the colour button, using the
 * width and palette prepared before. From then on OnUpdateCmdUI carries the face and size of the
 * focused text's selection into the combos, while the main frame carries the user's choices the
 * other way. The combos are looked up anew on each call, so the bar keeps no pointer that a reset
 * could make stale.
 */
#include "FormatBar.h"

#include "RichTextObject.h"

#include <vector>

#include "resource.h"

// A COLORREF holds red in its lowest byte and blue in the highest of the three: 0x002AA5 is red
// 0xA5, green 0x2A, blue 0, the brown. Entries pair by index with kColorNames, so both tables must
// keep the same order and length.
const COLORREF CFormatBar::kColors[40] = {
    0x000000, 0x002AA5, 0x404000, 0x005500, 0x5E0000, 0x8B0000, 0x82004B, 0x282828,
    0x00008B, 0x2068FF, 0x008B8B, 0x009300, 0x8E8E38, 0xFF0000, 0xC07B7B, 0x666666,
    0x0000FF, 0x5BADFF, 0x32CD32, 0x71B33C, 0xCCCC33, 0xC09E7D, 0x800080, 0x7F7F7F,
    0xCBC0FF, 0x00D7FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x6680EA, 0xC0C0C0,
    0xE1E4FF, 0x99FEFF, 0xE0FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF,
};
const char* const CFormatBar::kColorNames[40] = {
    "Black", "Brown", "Dark Olive Green", "Dark Green", "Dark Teal", "Dark Blue", "Indigo", "Gray-80%",
    "Dark Red", "Orange", "Dark Yellow", "Green", "Teal", "Blue", "Blue-Gray", "Gray-50%",
    "Red", "Light Orange", "Lime", "Sea Green", "Aqua", "Light Blue", "Violet", "Gray-40%",
    "Pink", "Gold", "Yellow", "Bright Green", "Turquoise", "Sky Blue", "Plum", "Gray-25%",
    "Rose", "Tan", "Light Yellow", "Light Green ", "Light Turquoise", "Pale Blue", "Lavender", "White",
};

CFormatBar::CFormatBar() = default;
CFormatBar::~CFormatBar() = default;

BOOL CFormatBar::CreateBar(CWnd* pParent)
{
    // The default GUI font's average width and height size the combos.
    HDC dc = ::GetDC(nullptr);
    // The stock font must be selected before measuring, and the old one goes back before the
    // context is released.
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    // Should the measuring fail, the zeroed metrics give 0 and the fallbacks keep the combo widths
    // positive.
    m_cxAvg = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 6;
    m_cyFont = tm.tmHeight > 0 ? tm.tmHeight : 13;
    CBCGToolbarFontCombo::m_nFontHeight = m_cyFont;

    if (!CreateEx(pParent, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY,
                  CRect(1, 1, 1, 1), ID_VIEW_FORMATBAR))
        return FALSE;
    SetWindowText("Formatbar");
    // The palette of the colour button.
    std::vector<BYTE> buf(sizeof(LOGPALETTE) + 40 * sizeof(PALETTEENTRY));
    // LOGPALETTE already contains one entry, so the buffer has room for 41, one more than is
    // filled.
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 40;
    PALETTEENTRY* e = lp->palPalEntry;
    for (int i = 0; i < 40; ++i) {
        e[i].peRed = GetRValue(kColors[i]);
        e[i].peGreen = GetGValue(kColors[i]);
        e[i].peBlue = GetBValue(kColors[i]);
        e[i].peFlags = 0;
        CBCGColorMenuButton::SetColorName(kColors[i], kColorNames[i]);
    }
    m_palette.CreatePalette(lp);
    // Loaded last, because OnReset needs m_cxAvg and hands out the address of m_palette.
    return LoadToolBar(IDR_FORMATBAR, 0, 0, FALSE, 0, 0, 0);
}

void CFormatBar::OnReset()
{
    // With an average width of 6 this combo is 6 * 96 / 2 = 288 wide, and the size combo 6 * 10 +
    // 10 = 70.
    CBCGToolbarFontCombo font(IDC_FONT_COMBO, -1, DEVICE_FONTTYPE | RASTER_FONTTYPE | TRUETYPE_FONTTYPE, DEFAULT_CHARSET,
                              CBS_DROPDOWN, m_cxAvg * 96 / 2);
    ReplaceButton(IDC_FONT_COMBO, font);
    CBCGToolbarFontSizeCombo size(IDC_SIZE_COMBO, -1, CBS_DROPDOWN, m_cxAvg * 10 + 10);
    ReplaceButton(IDC_SIZE_COMBO, size);
    // The colour button keeps the placeholder's picture.
    const int image = CommandToIndex(ID_CHAR_COLOR) >= 0 ? GetButton(CommandToIndex(ID_CHAR_COLOR))->GetImage() : -1;
    CBCGColorMenuButton color(ID_CHAR_COLOR, "Text Color...", &m_palette);
    color.SetImage(image);
    color.EnableAutomaticButton("Automatic", ::GetSysColor(COLOR_WINDOWTEXT));
    color.EnableOtherButton("More Colors...");
    color.EnableDocumentColors("Document's Colors");
    color.SetColumnsNumber(8);
    color.EnableTearOff(IDW_TEAROFF_COLOR, 5, 2);
    ReplaceButton(ID_CHAR_COLOR, color);
    AdjustLayout();
    // Posted rather than sent, so the bar handles this press and release only after the reset has
    // returned.
    PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessage(WM_LBUTTONUP, 0, 0);
}

CBCGToolbarFontCombo* CFormatBar::GetFontCombo() const
{
    // The cast gives null while the button is still a plain placeholder, so callers test the
    // result.
    return dynamic_cast<CBCGToolbarFontCombo*>(GetButton(CommandToIndex(IDC_FONT_COMBO)));
}

CBCGToolbarFontSizeCombo* CFormatBar::GetSizeCombo() const
{
    return dynamic_cast<CBCGToolbarFontSizeCombo*>(GetButton(CommandToIndex(IDC_SIZE_COMBO)));
}

CRichEditView* CFormatBar::FocusedRichText(CFrameWnd* frame)
{
    CView* view = frame ? frame->GetActiveView() : nullptr;
    auto* rich = dynamic_cast<CRichTextObject*>(view);
    // The cast yields null for no frame, no view or another kind of view, so it is tested before
    // the handle and marker are read.
    if (!rich || !rich->m_hWnd || rich->m_nClassMarker != CRichTextObject::kClassMarker || ::GetFocus() != rich->m_hWnd)
        return nullptr;
    return rich;
}

void CFormatBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    CBCGToolBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
    CRichEditView* rich = FocusedRichText(pTarget);
    if (!rich)
        return;
    const CHARFORMAT2A cf = rich->GetCharFormatSelection();
    if (CBCGToolbarFontCombo* font = GetFontCombo()) {
        // The face when the format states face and character set, else nothing.
        if ((cf.dwMask & (CFM_FACE | CFM_CHARSET)) == (CFM_FACE | CFM_CHARSET)) {
            // The extra zeroed character ends the string even when the name fills all LF_FACESIZE
            // places.
            char face[LF_FACESIZE + 1] = {};
            memcpy(face, cf.szFaceName, LF_FACESIZE);
            CString shown;
            if (font->GetComboBox())
                font->GetComboBox()->GetWindowText(shown);
            // Command updates run again and again while the program idles, so the combo is touched
            // only when its text differs.
            if (shown != face)
                font->SetFont(face, cf.bCharSet);
        } else {
            font->ClearText();
        }
    }
    if (CBCGToolbarFontSizeCombo* size = GetSizeCombo()) {
        // yHeight is in twentieths of a point, so 12 points are 240. A selection of mixed sizes
        // comes without CFM_SIZE and is shown as -1.
        const int twips = (cf.dwMask & CFM_SIZE) ? (int)cf.yHeight : -1;
        if (size->GetTwipSize() != twips)
            size->SetTwipSize(twips);
    }
    // The text keeps the keyboard.
    if (::GetFocus() != rich->m_hWnd)
        rich->SetFocus();
}

BOOL CFormatBar::HasComboFocus(HWND hFocus) const
{
    if (!hFocus || !m_hWnd)
        return FALSE;
    for (CBCGToolbarComboBoxButton* b : {static_cast<CBCGToolbarComboBoxButton*>(GetFontCombo()),
                                         static_cast<CBCGToolbarComboBoxButton*>(GetSizeCombo())}) {
        HWND combo = b ? b->GetHwnd() : nullptr;
        // The edit field is a child window of the combo and holds the focus itself, hence the
        // IsChild test.
        if (combo && (hFocus == combo || ::IsChild(combo, hFocus)))
            return TRUE;
    }
    return FALSE;
}
