/*
 * Implements a toolbar button that picks a colour, and the popup palette it opens. A click makes a
 * CBCGColorPopup, which lays out its cells and rows once in Open and then paints and hit-tests
 * from those rectangles. A choice destroys the popup first, then goes back through OnColorChosen,
 * which stores the colour and posts the button's command to the bar's target. The colour
 * (COLORREF)-1 stands for automatic throughout. Colour names and the last colour per command are
 * shared by the buttons, and one popup at a time is recorded as active.
 */
#include "BCGColorMenuButton.h"

#include <algorithm>
#include <map>

#include "BCGColorDialog.h"
#include "BCGGlobals.h"
#include "BCGToolBar.h"

IMPLEMENT_SERIAL(CBCGColorMenuButton, CBCGToolbarMenuButton, 1)
IMPLEMENT_DYNAMIC(CBCGColorPopup, CWnd)

namespace {

// Names are keyed by the colour without its top byte; callers must mask with 0xFFFFFF before
// looking up. The map is built on first use, so it doesn't depend on the order of static
// initialisation.
std::map<COLORREF, CString>& Names()
{
    static std::map<COLORREF, CString> names;
    return names;
}
// The last colour set with notification for each command id. It outlives the buttons, so a button
// made later for the same command starts with that colour.
std::map<UINT, COLORREF>& ColorsByCmd()
{
    static std::map<UINT, COLORREF> colors;
    return colors;
}
CBCGColorPopup* g_pActivePopup = nullptr;

constexpr int kCell = 18;      // a palette cell
constexpr int kSwatch = 12;    // the colour square inside
constexpr int kMargin = 4;
constexpr int kTextRow = 22;   // automatic / other / label rows

// Removes each ampersand, doubled ones too: "&Other..." becomes "Other...". The result is drawn
// with DT_NOPREFIX, so no mnemonic is underlined.
CString WithoutAmp(const CString& s)
{
    CString r;
    for (int i = 0; i < s.GetLength(); ++i)
        if (s[i] != '&')
            r += s[i];
    return r;
}

}  // namespace

// ---- button ------------------------------------------------------------------------------------
CBCGColorMenuButton::CBCGColorMenuButton() = default;

CBCGColorMenuButton::CBCGColorMenuButton(UINT uiCmdID, LPCSTR lpszText, CPalette* pPalette)
    : CBCGToolbarMenuButton(uiCmdID, nullptr, -1, lpszText)
{
    // Without a usable palette the colours come from the system's stock palette.
    HPALETTE pal = pPalette && pPalette->GetSafeHandle() ? (HPALETTE)pPalette->GetSafeHandle()
                                                         : (HPALETTE)::GetStockObject(DEFAULT_PALETTE);
    // With a null buffer the call returns the number of entries; at most 256 are taken.
    const int n = std::min(::GetPaletteEntries(pal, 0, 0, nullptr), 256u);
    std::vector<PALETTEENTRY> entries((size_t)n);
    ::GetPaletteEntries(pal, 0, (UINT)n, entries.data());
    for (const PALETTEENTRY& e : entries)
        m_colors.push_back(RGB(e.peRed, e.peGreen, e.peBlue));
    m_bText = FALSE;
    // Picks up the colour already recorded for this command, if there is one.
    auto it = ColorsByCmd().find(uiCmdID);
    if (it != ColorsByCmd().end())
        m_Color = it->second;
}

CBCGColorMenuButton::~CBCGColorMenuButton()
{
    if (m_pPopup) {
        CBCGColorPopup* p = m_pPopup;
        // Cleared before the window goes, so the closing popup finds no link to itself here.
        m_pPopup = nullptr;
        p->Detach();
        if (p->GetSafeHwnd())
            p->DestroyWindow();
    }
}

void CBCGColorMenuButton::CopyFrom(const CBCGToolbarButton& src)
{
    CBCGToolbarMenuButton::CopyFrom(src);
    // A source of another button class supplies only the base part. An open popup isn't copied:
    // m_pPopup stays with the button that opened it.
    if (auto* p = dynamic_cast<const CBCGColorMenuButton*>(&src)) {
        m_strAutomatic = p->m_strAutomatic;
        m_strOther = p->m_strOther;
        m_strDocColors = p->m_strDocColors;
        m_bAutomatic = p->m_bAutomatic;
        m_bOther = p->m_bOther;
        m_bAltColorDlg = p->m_bAltColorDlg;
        m_bDocColors = p->m_bDocColors;
        m_colors = p->m_colors;
        m_docColors = p->m_docColors;
        m_Color = p->m_Color;
        m_clrAutomatic = p->m_clrAutomatic;
        m_nColumns = p->m_nColumns;
        m_uiTearOffID = p->m_uiTearOffID;
        m_nVertDockColumns = p->m_nVertDockColumns;
        m_nHorzDockRows = p->m_nHorzDockRows;
    }
}

void CBCGColorMenuButton::EnableAutomaticButton(LPCSTR lpszLabel, COLORREF colorAutomatic, BOOL bEnable)
{
    m_strAutomatic = lpszLabel ? lpszLabel : "";
    m_clrAutomatic = colorAutomatic;
    m_bAutomatic = bEnable;
}

void CBCGColorMenuButton::EnableOtherButton(LPCSTR lpszLabel, BOOL bAltColorDlg, BOOL bEnable)
{
    m_strOther = lpszLabel ? lpszLabel : "";
    m_bAltColorDlg = bAltColorDlg;
    m_bOther = bEnable;
}

void CBCGColorMenuButton::EnableDocumentColors(LPCSTR lpszLabel, BOOL bEnable)
{
    m_strDocColors = lpszLabel ? lpszLabel : "";
    m_bDocColors = bEnable;
}

void CBCGColorMenuButton::EnableTearOff(UINT uiID, int nVertDockColumns, int nHorzDockRows)
{
    m_uiTearOffID = uiID;
    m_nVertDockColumns = nVertDockColumns;
    m_nHorzDockRows = nHorzDockRows;
}

void CBCGColorMenuButton::SetColorName(COLORREF color, const CString& strName) { Names()[color & 0xFFFFFF] = strName; }

CString CBCGColorMenuButton::GetColorName(COLORREF color)
{
    auto it = Names().find(color & 0xFFFFFF);
    return it == Names().end() ? CString() : it->second;
}

COLORREF CBCGColorMenuButton::GetColorByCmdID(UINT uiCmdID)
{
    auto it = ColorsByCmd().find(uiCmdID);
    return it == ColorsByCmd().end() ? (COLORREF)-1 : it->second;
}

CBCGColorPopup* CBCGColorMenuButton::GetActivePopup() { return g_pActivePopup; }

void CBCGColorMenuButton::SetColor(COLORREF clr, BOOL bNotify)
{
    m_Color = clr;
    // bNotify only records the colour under the command id, where GetColorByCmdID finds it. No
    // command is sent from here; OnColorChosen does that.
    if (bNotify)
        ColorsByCmd()[m_nID] = clr;
    if (m_pWndParent && m_pWndParent->GetSafeHwnd())
        m_pWndParent->InvalidateRect(&m_rect);
}

SIZE CBCGColorMenuButton::OnCalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz)
{
    SIZE s = CBCGToolbarButton::OnCalculateSize(pDC, sizeDefault, bHorz);
    if (bHorz)
        s.cx += 10;  // the drop-down arrow
    return s;
}

void CBCGColorMenuButton::OnDraw(CDC* pDC, const CRect& rect, CImageList* pImages, BOOL bHorz, BOOL bCustomizeMode,
                                 BOOL bHighlight, BOOL bDrawBorder, BOOL bGrayDisabledButtons)
{
    // The plain button's image and frame in the left part, the arrow in the right.
    CRect rImage = rect;
    // The same 10 pixels that OnCalculateSize adds on a horizontal bar; change both together.
    rImage.right -= 10;
    CBCGToolbarButton::OnDraw(pDC, rImage, pImages, bHorz, bCustomizeMode, bHighlight, bDrawBorder,
                              bGrayDisabledButtons);
    HDC dc = pDC->m_hDC;
    // The colour strip under the image (automatic: the automatic colour).
    const COLORREF c = m_Color == (COLORREF)-1 ? m_clrAutomatic : m_Color;
    // Four pixels high: with rImage running from 0 to 24 and its bottom at 22, the strip covers x
    // 4 to 20 and y 16 to 20.
    CRect strip(rImage.left + 4, rImage.bottom - 6, rImage.right - 4, rImage.bottom - 2);
    HBRUSH br = ::CreateSolidBrush(c & 0xFFFFFF);
    ::FillRect(dc, &strip, br);
    ::DeleteObject(br);
    // Arrow.
    const int ax = rect.right - 8, ay = rect.top + rect.Height() / 2 - 1;
    HBRUSH arrow = ::CreateSolidBrush((m_nStyle & TBBS_DISABLED) ? globalData.clrGrayedText : globalData.clrBtnText);
    // Three rows, 5, 3 and 1 pixels wide, make a triangle pointing down.
    for (int i = 0; i < 3; ++i) {
        RECT line{ax + i, ay + i, ax + 5 - i, ay + i + 1};
        ::FillRect(dc, &line, arrow);
    }
    ::DeleteObject(arrow);
}

BOOL CBCGColorMenuButton::OnClick(CWnd* pWndBar)
{
    OpenPopup(pWndBar);
    // TRUE stops the bar from delivering the command on the click itself; it follows once a colour
    // is chosen.
    return TRUE;
}

CBCGColorPopup* CBCGColorMenuButton::OpenPopup(CWnd* pWndBar)
{
    // Closes a popup left open by this or another button. Its OnDestroy clears g_pActivePopup and
    // its button's m_pPopup before the new one is made.
    if (g_pActivePopup && g_pActivePopup->GetSafeHwnd())
        g_pActivePopup->DestroyWindow();
    if (!pWndBar || !pWndBar->GetSafeHwnd())
        return nullptr;
    CPoint pt(m_rect.left, m_rect.bottom);
    pWndBar->ClientToScreen(&pt);
    auto* p = new CBCGColorPopup;
    if (!p->Open(this, pWndBar, pt)) {
        delete p;
        return nullptr;
    }
    m_pPopup = p;
    return p;
}

void CBCGColorMenuButton::OnPopupClosed(CBCGColorPopup* pPopup)
{
    // Compares first, so a popup that is no longer the current one can't clear the link to its
    // successor.
    if (m_pPopup == pPopup)
        m_pPopup = nullptr;
}

void CBCGColorMenuButton::OnColorChosen(COLORREF color, CWnd* pWndBar)
{
    // Stored before the command is posted, so the handler already reads the new colour.
    SetColor(color, TRUE);
    // The bar's command target gets the command, after the popup has gone.
    CWnd* pTarget = nullptr;
    if (auto* bar = dynamic_cast<CBCGControlBar*>(pWndBar))
        pTarget = bar->GetCommandTarget();
    else if (pWndBar)
        pTarget = pWndBar->GetOwner() ? pWndBar->GetOwner() : pWndBar->GetParent();
    // Posted rather than sent, so the handler runs from the message loop and not inside the
    // popup's mouse handling.
    if (pTarget && pTarget->GetSafeHwnd())
        pTarget->PostMessage(WM_COMMAND, MAKEWPARAM(m_nID, 0), 0);
}

// ---- popup -------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CBCGColorPopup, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_ACTIVATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CBCGColorPopup::Open(CBCGColorMenuButton* pButton, CWnd* pWndBar, CPoint ptScreen)
{
    m_pButton = pButton;
    m_hwndBar = pWndBar->GetSafeHwnd();
    // At least one column, since the layout below divides by it.
    const int cols = std::max(1, pButton->GetColumns());
    const int width = kMargin * 2 + cols * kCell;
    int y = kMargin;
    // A row that isn't enabled keeps an empty rectangle; HitTest and OnPaint take that to mean it
    // is absent.
    if (pButton->m_bAutomatic) {
        m_rectAuto = CRect(kMargin, y, width - kMargin, y + kTextRow);
        y += kTextRow + 2;
    }
    const auto& colors = pButton->GetPaletteColors();
    for (size_t i = 0; i < colors.size(); ++i) {
        // With 8 columns, colour 10 lands in row 1, column 2, so its cell runs from x 40 to 58.
        const int r = int(i) / cols, c = int(i) % cols;
        m_cells.push_back({colors[i], CRect(kMargin + c * kCell, y + r * kCell, kMargin + (c + 1) * kCell, y + (r + 1) * kCell)});
    }
    // Rows are rounded up: 20 colours in 8 columns take 3 rows, 54 pixels, plus a gap of 2.
    y += int((colors.size() + cols - 1) / cols) * kCell + 2;
    if (pButton->m_bOther) {
        m_rectOther = CRect(kMargin, y, width - kMargin, y + kTextRow);
        y += kTextRow + 2;
    }
    if (pButton->m_bDocColors) {
        m_rectDocLabel = CRect(kMargin, y, width - kMargin, y + kTextRow);
        y += kTextRow;
        // Document colours are appended to the same m_cells, so their indexes follow the palette's
        // and Choose needs no separate case. The limit of 64 must match the one in the height
        // calculation below.
        for (size_t i = 0; i < pButton->GetDocumentColors().size() && i < 64; ++i) {
            const int r = int(i) / cols, c = int(i) % cols;
            m_cells.push_back({pButton->GetDocumentColors()[i],
                               CRect(kMargin + c * kCell, y + r * kCell, kMargin + (c + 1) * kCell, y + (r + 1) * kCell)});
        }
        y += int((std::min<size_t>(pButton->GetDocumentColors().size(), 64) + cols - 1) / cols) * kCell;
    }
    const int height = y + kMargin;
    // Two extra pixels each way leave room for the one-pixel window border.
    CRect rc(ptScreen, CSize(width + 2, height + 2));
    // Kept on the monitor.
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (::GetMonitorInfoA(::MonitorFromPoint(ptScreen, MONITOR_DEFAULTTONEAREST), &mi)) {
        if (rc.right > mi.rcWork.right)
            rc.OffsetRect(mi.rcWork.right - rc.right, 0);
        if (rc.bottom > mi.rcWork.bottom)
            rc.OffsetRect(0, mi.rcWork.bottom - rc.bottom);
    }
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, AfxRegisterWndClass(CS_SAVEBITS, ::LoadCursor(nullptr, IDC_ARROW)), "",
                  WS_POPUP | WS_BORDER, rc.left, rc.top, rc.Width(), rc.Height(), pWndBar->GetTopLevelParent()->GetSafeHwnd(),
                  nullptr))
        return FALSE;
    // Set only once the window exists; OnDestroy resets it.
    g_pActivePopup = this;
    if (m_tip.Create(this, TTS_ALWAYSTIP)) {
        for (size_t i = 0; i < m_cells.size(); ++i) {
            const CString name = CBCGColorMenuButton::GetColorName(m_cells[i].color);
            // Only named colours get a tooltip. Tool ids start at 1 because MFC requires a nonzero
            // id for a tool with a rectangle.
            if (!name.IsEmpty())
                m_tip.AddTool(this, name, &m_cells[i].rect, i + 1);
        }
    }
    ShowWindow(SW_SHOW);
    SetFocus();
    return TRUE;
}

// Returns the cell index, -1 for the automatic row, -2 for the other row and -3 for none of them.
// m_iHot, OnPaint and Choose use the same codes.
int CBCGColorPopup::HitTest(CPoint pt) const
{
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i].rect.PtInRect(pt))
            return (int)i;
    if (!m_rectAuto.IsRectEmpty() && m_rectAuto.PtInRect(pt))
        return -1;
    if (!m_rectOther.IsRectEmpty() && m_rectOther.PtInRect(pt))
        return -2;
    return -3;
}

void CBCGColorPopup::OnPaint()
{
    CPaintDC paint(this);
    HDC dc = paint.m_hDC;
    CRect rc;
    GetClientRect(&rc);
    ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_MENU));
    HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_MENUTEXT));
    const COLORREF current = m_pButton ? m_pButton->GetColor() : (COLORREF)-1;
    // The highlight under the mouse takes precedence over the frame that marks the current colour.
    auto frameHot = [&](const CRect& r, bool hot, bool checked) {
        if (hot || checked) {
            CRect f = r;
            ::FrameRect(dc, &f, ::GetSysColorBrush(hot ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW));
        }
    };
    auto textButton = [&](const CRect& r, const CString& text, int code, const COLORREF* swatch) {
        CRect t = r;
        t.DeflateRect(2, 2);
        // The automatic row counts as checked while the button's colour is (COLORREF)-1.
        frameHot(r, m_iHot == code, code == -1 && current == (COLORREF)-1);
        if (swatch) {
            CRect s(t.left + 2, t.top + 3, t.left + 2 + kSwatch, t.top + 3 + kSwatch);
            HBRUSH b = ::CreateSolidBrush(*swatch & 0xFFFFFF);
            ::FillRect(dc, &s, b);
            ::DeleteObject(b);
            ::FrameRect(dc, &s, ::GetSysColorBrush(COLOR_BTNSHADOW));
        }
        ::DrawTextA(dc, WithoutAmp(text), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    if (!m_rectAuto.IsRectEmpty() && m_pButton) {
        const COLORREF a = m_pButton->GetAutomaticColor();
        textButton(m_rectAuto, m_pButton->m_strAutomatic, -1, &a);
    }
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const CRect& cr = m_cells[i].rect;
        // A colour present in both the palette and the document colours is marked in both places.
        frameHot(cr, m_iHot == (int)i, m_cells[i].color == current);
        // The square is centred by an inset of (18 - 12) / 2 = 3: a cell starting at x 40 has its
        // square from 43 to 55 and the edge one pixel outside.
        CRect s(cr.left + (kCell - kSwatch) / 2, cr.top + (kCell - kSwatch) / 2, 0, 0);
        s.right = s.left + kSwatch;
        s.bottom = s.top + kSwatch;
        HBRUSH b = ::CreateSolidBrush(m_cells[i].color & 0xFFFFFF);
        ::FillRect(dc, &s, b);
        ::DeleteObject(b);
        CRect edge = s;
        edge.InflateRect(1, 1);
        ::FrameRect(dc, &edge, ::GetSysColorBrush(COLOR_BTNSHADOW));
    }
    if (!m_rectOther.IsRectEmpty() && m_pButton)
        textButton(m_rectOther, m_pButton->m_strOther, -2, nullptr);
    if (!m_rectDocLabel.IsRectEmpty() && m_pButton) {
        CRect t = m_rectDocLabel;
        t.left += 2;
        ::DrawTextA(dc, WithoutAmp(m_pButton->m_strDocColors), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    ::SelectObject(dc, oldFont);
}

void CBCGColorPopup::OnMouseMove(UINT, CPoint pt)
{
    const int hot = HitTest(pt);
    if (hot != m_iHot) {
        m_iHot = hot;
        // Repaints only when the hot item changes, and without erasing, because OnPaint fills the
        // whole client area itself.
        Invalidate(FALSE);
    }
}

void CBCGColorPopup::OnLButtonUp(UINT, CPoint pt)
{
    const int hit = HitTest(pt);
    // A release on the margin or the label leaves the popup open.
    if (hit != -3)
        Choose(hit);
}

void CBCGColorPopup::OnKeyDown(UINT nChar, UINT, UINT)
{
    if (nChar == VK_ESCAPE)
        DestroyWindow();
}

void CBCGColorPopup::OnActivate(UINT nState, CWnd*, BOOL)
{
    // Losing activation closes the popup. The close is posted so the window isn't destroyed in the
    // middle of the activation change, and skipped when closing has already begun.
    if (nState == WA_INACTIVE && !m_bClosing)
        PostMessage(WM_CLOSE);
}

// Carries out a choice by HitTest code. After DestroyWindow the object no longer exists, so the
// button, bar, colour and starting colour are copied to locals first, and no member may be touched
// beyond that call.
void CBCGColorPopup::Choose(int iCell)
{
    CBCGColorMenuButton* button = m_pButton;
    HWND bar = m_hwndBar;
    if (!button || iCell < -2 || iCell >= (int)m_cells.size())
        return;
    // Set before the window is destroyed, so the loss of activation this causes doesn't post
    // another close.
    m_bClosing = TRUE;
    COLORREF color = (COLORREF)-1;
    const bool other = iCell == -2;
    if (iCell >= 0)
        color = m_cells[(size_t)iCell].color;
    const COLORREF start = button->GetColor();
    DestroyWindow();  // deletes this object
    if (other) {
        // The dialog starts from the current colour, or from the automatic colour when none is
        // set. Cancelling it leaves the button unchanged and sends no command.
        CBCGColorDialog dlg(start == (COLORREF)-1 ? button->GetAutomaticColor() : start, 0, CWnd::FromHandle(bar));
        if (dlg.DoModal() != IDOK)
            return;
        color = dlg.GetColor();
    }
    // The bar may have been destroyed while the dialog was open; then the choice is dropped.
    if (::IsWindow(bar))
        button->OnColorChosen(color, CWnd::FromHandle(bar));
}

// Reached on every way of closing: a choice, Escape, lost activation or a new popup. It removes
// both links to this object before PostNcDestroy deletes it.
void CBCGColorPopup::OnDestroy()
{
    m_bClosing = TRUE;
    if (g_pActivePopup == this)
        g_pActivePopup = nullptr;
    if (m_pButton)
        m_pButton->OnPopupClosed(this);
    CWnd::OnDestroy();
}

// MFC calls this last, after the window is gone, so popups must be created with new and not
// deleted by their button.
void CBCGColorPopup::PostNcDestroy() { delete this; }
