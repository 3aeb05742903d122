/*
 * Implements a status bar that draws its own panes and a caption bar that is a plain strip of
 * fixed height. SetIndicators builds the panes from command ids, Layout gives them their
 * rectangles, and OnPaint draws from that stored state. The ID_SEPARATOR pane is the message pane:
 * it takes the width the others leave, and the window text is written to and read from it. Other
 * panes show their text only while their on flag is set, which OnUpdateCmdUI takes from the lock
 * keys.
 */
#include "BCGStatusBar.h"

#include <algorithm>

#include "BCGGlobals.h"

IMPLEMENT_DYNAMIC(CBCGStatusBar, CBCGControlBar)
IMPLEMENT_DYNAMIC(CBCGCaptionBar, CBCGControlBar)

BEGIN_MESSAGE_MAP(CBCGStatusBar, CBCGControlBar)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_GETTEXT, OnGetText)
END_MESSAGE_MAP()

namespace {

// Used for measuring as well as painting, so that pane widths fit the text drawn. The stock font
// serves while the global one has not been made. Callers must not delete the handle.
HFONT BarFont()
{
    return globalData.fontRegular.GetSafeHandle() ? (HFONT)globalData.fontRegular.GetSafeHandle()
                                                  : (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
}

CString LoadPaneString(UINT id)
{
    CString s;
    char buf[256] = {};
    if (id && ::LoadStringA(AfxGetResourceHandle(), id, buf, sizeof buf) > 0)
        s = buf;
    if (s.IsEmpty()) {
        // The layer's own words where the program has none.
        switch (id) {
        case ID_INDICATOR_CAPS: s = "CAP"; break;
        case ID_INDICATOR_NUM: s = "NUM"; break;
        case ID_INDICATOR_SCRL: s = "SCRL"; break;
        default: break;
        }
    }
    // Only the part before a line break is shown: "Ready\nTip" gives "Ready".
    const int nl = s.Find('\n');
    return nl >= 0 ? s.Left(nl) : s;
}

int TextWidth(const CString& s)
{
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, BarFont());
    SIZE sz{};
    ::GetTextExtentPoint32A(dc, s, s.GetLength(), &sz);
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return sz.cx;
}

}  // namespace

BOOL CBCGStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    m_dwStyle = dwStyle & (CBRS_ALIGN_ANY | CBRS_BORDER_TOP | CBRS_TOOLTIPS | CBRS_FLYBY);
    // A bar needs a side to dock to; without one in the style it goes to the bottom.
    if (!(m_dwStyle & CBRS_ALIGN_ANY))
        m_dwStyle |= CBRS_ALIGN_BOTTOM;
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, BarFont());
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    // Text height plus 10 pixels, but at least 20: a font of 13 gives 23, one of 8 gives 20.
    m_cyBar = std::max<int>(tm.tmHeight + 10, 20);
    return CWnd::CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW)), "",
                          (dwStyle & (WS_VISIBLE)) | WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 10, m_cyBar,
                          pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, (HMENU)(UINT_PTR)nID);
}

BOOL CBCGStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    // Bad arguments leave the present panes as they are; a count of 0 is valid and removes them
    // all.
    if (nIDCount < 0 || (nIDCount && !lpIDArray))
        return FALSE;
    m_panes.clear();
    for (int i = 0; i < nIDCount; ++i) {
        Pane p;
        p.id = lpIDArray[i];
        if (p.id == ID_SEPARATOR) {
            // The message pane starts with the program's idle message.
            p.text = LoadPaneString(0xE001 /* AFX_IDS_IDLEMESSAGE */);
            if (p.text.IsEmpty())
                p.text = "Ready";
        } else {
            p.text = LoadPaneString(p.id);
            // OnPaint insets the text by 4 pixels on each side, which leaves 4 to spare: a text of
            // 30 gets a pane of 42. The message pane gets no width here, as Layout works it out.
            p.width = TextWidth(p.text) + 12;
        }
        m_panes.push_back(p);
    }
    Layout();
    return TRUE;
}

// An index out of range gives 0, which is also the value of ID_SEPARATOR, so check the index
// against GetCount to tell them apart.
UINT CBCGStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[(size_t)nIndex].id : 0;
}

// Returns the first match, so with several message panes the window text belongs to the leftmost.
int CBCGStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_panes[(size_t)i].id == nIDFind)
            return i;
    return -1;
}

void CBCGStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    if (lpRect)
        *lpRect = nIndex >= 0 && nIndex < GetCount() ? m_panes[(size_t)nIndex].rect : CRect(0, 0, 0, 0);
}

CString CBCGStatusBar::GetPaneText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[(size_t)nIndex].text : CString();
}

// The pane keeps the width measured in SetIndicators; a longer text is drawn with an ellipsis.
// Null empties the pane, and without bUpdate the change shows only at the next repaint.
BOOL CBCGStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    m_panes[(size_t)nIndex].text = lpszNewText ? lpszNewText : "";
    if (bUpdate && m_hWnd)
        InvalidateRect(&m_panes[(size_t)nIndex].rect, FALSE);
    return TRUE;
}

BOOL CBCGStatusBar::IsPaneOn(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() && m_panes[(size_t)nIndex].on;
}

// The width is larger than a frame's, which cuts it to its own; only the height matters.
CSize CBCGStatusBar::CalcFixedLayout(BOOL, BOOL) { return CSize(32767, m_cyBar); }

void CBCGStatusBar::OnUpdateCmdUI(CFrameWnd*, BOOL)
{
    // The lock indicators follow the keys' toggle state.
    for (size_t i = 0; i < m_panes.size(); ++i) {
        int vk = 0;
        switch (m_panes[i].id) {
        case ID_INDICATOR_CAPS: vk = VK_CAPITAL; break;
        case ID_INDICATOR_NUM: vk = VK_NUMLOCK; break;
        case ID_INDICATOR_SCRL: vk = VK_SCROLL; break;
        default: continue;
        }
        // The low bit of GetKeyState is the toggle state; the high bit would only say whether the
        // key is held down.
        const BOOL on = (::GetKeyState(vk) & 1) != 0;
        // Repaints on a change only, because frames call this again and again when idle.
        if (on != m_panes[i].on) {
            m_panes[i].on = on;
            if (m_hWnd)
                InvalidateRect(&m_panes[i].rect, FALSE);
        }
    }
}

void CBCGStatusBar::Layout()
{
    if (!m_hWnd)
        return;
    CRect rc;
    GetClientRect(&rc);
    int fixed = 0;
    for (const Pane& p : m_panes)
        fixed += p.id == ID_SEPARATOR ? 0 : p.width + 2;
    int x = rc.left + 2;
    for (Pane& p : m_panes) {
        // In a client area 400 wide with two panes of 42, fixed is 88 and the message pane gets
        // 400 - 4 - 88 = 308. The panes then span 2 to 310, 312 to 354 and 356 to 398. In a bar
        // too narrow the message pane shrinks to 0 and the others run off the right edge.
        const int w = p.id == ID_SEPARATOR ? std::max(0, rc.Width() - 4 - fixed) : p.width;
        p.rect = CRect(x, rc.top + 3, x + w, rc.bottom - 2);
        x += w + 2;
    }
    Invalidate(FALSE);
}

void CBCGStatusBar::OnSize(UINT, int, int) { Layout(); }

void CBCGStatusBar::OnPaint()
{
    CPaintDC paint(this);
    HDC dc = paint.m_hDC;
    CRect rc;
    GetClientRect(&rc);
    ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = ::SelectObject(dc, BarFont());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    for (const Pane& p : m_panes) {
        CRect r = p.rect;
        ::DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        // The frame is already drawn, so a pane that is off stays visible as an empty box.
        if (p.id != ID_SEPARATOR && !p.on)
            continue;
        r.DeflateRect(4, 0);
        ::DrawTextA(dc, p.text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                                           (p.id == ID_SEPARATOR ? DT_LEFT : DT_CENTER));
    }
    ::SelectObject(dc, old);
}

// Handled here without the default procedure, so the text lives in the pane alone. Without a
// message pane it is dropped, and the result is still TRUE.
LRESULT CBCGStatusBar::OnSetText(WPARAM, LPARAM lParam)
{
    const int i = CommandToIndex(ID_SEPARATOR);
    if (i >= 0)
        SetPaneText(i, (LPCSTR)lParam);
    return TRUE;
}

LRESULT CBCGStatusBar::OnGetText(WPARAM wParam, LPARAM lParam)
{
    const int i = CommandToIndex(ID_SEPARATOR);
    const CString s = i >= 0 ? m_panes[(size_t)i].text : CString();
    if (!lParam || !wParam)
        return 0;
    // wParam is the buffer size with the terminator: "Ready" into a buffer of 4 gives "Rea" and a
    // result of 3.
    lstrcpynA((LPSTR)lParam, s, (int)wParam);
    return lstrlenA((LPSTR)lParam);
}

// ---- caption bar -------------------------------------------------------------------------------
BOOL CBCGCaptionBar::Create(DWORD dwStyle, CWnd* pParentWnd, UINT uID, int nHeight)
{
    // Zero or a negative height keeps the value m_nHeight already has.
    if (nHeight > 0)
        m_nHeight = nHeight;
    m_dwStyle = (dwStyle & CBRS_ALIGN_ANY) ? (dwStyle & CBRS_ALIGN_ANY) : CBRS_ALIGN_TOP;
    // A system colour plus 1 is the Win32 form of a class background brush, so the default erase
    // paints the strip.
    return CWnd::CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNSHADOW + 1)), "",
                          (dwStyle & WS_VISIBLE) | WS_CHILD, 0, 0, 10, m_nHeight,
                          pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, (HMENU)(UINT_PTR)uID);
}

CSize CBCGCaptionBar::CalcFixedLayout(BOOL, BOOL) { return CSize(32767, m_nHeight); }
