/*
 * Runs a pop-up list under a cell. Create builds the window and, through OnCreate, its child
 * controls; the list box is then filled from outside, and the first ShowDropDown sizes everything
 * to the items and starts the hover timer. From then on the timer makes the selection follow the
 * mouse, while keys pass through PreTranslateMessage. The list box and the separate scroll bar do
 * not know each other, so key and scroll handlers keep the bar in step through
 * SetScrollPosLimited. Results leave through SendToOwner; nothing here commits a choice.
 */
#include "XComboList.h"

#include <algorithm>

#include "KWFFontTool.h"

// Registered ids are values obtained at run time, the same for the same string in the whole
// session. They cannot be case labels, so handlers must compare them or map them with
// ON_REGISTERED_MESSAGE.
const UINT WM_XCOMBOLIST_VK_RETURN = ::RegisterWindowMessageA("WM_XCOMBOLIST_VK_RETURN");
const UINT WM_XCOMBOLIST_VK_ESCAPE = ::RegisterWindowMessageA("WM_XCOMBOLIST_VK_ESCAPE");
const UINT WM_XCOMBOLIST_KEYDOWN = ::RegisterWindowMessageA("WM_XCOMBOLIST_KEYDOWN");
const UINT WM_XCOMBOLIST_LBUTTONUP = ::RegisterWindowMessageA("WM_XCOMBOLIST_LBUTTONUP");

namespace {
constexpr UINT_PTR kHoverTimer = 1;
constexpr UINT kHoverMs = 80;
}  // namespace

BEGIN_MESSAGE_MAP(CXComboList, CWnd)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_WM_VSCROLL()
    ON_WM_SIZE()
    ON_WM_NCHITTEST()
    ON_WM_KILLFOCUS()
    ON_WM_LBUTTONDOWN()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CXComboList::CXComboList() : m_nScrollBarWidth(::GetSystemMetrics(SM_CXVSCROLL)) {}

CXComboList::~CXComboList()
{
    // The window must go while this class's message map still applies: in the base destructor
    // OnDestroy would no longer be reached.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CXComboList::Create(CWnd* pParent, int nScrollBarWidth, int nRows, const CRect& cellRect)
{
    if (!pParent || !pParent->GetSafeHwnd())
        return FALSE;
    // Set before CreateEx, because OnCreate runs inside that call and takes the font from
    // m_pParent.
    m_pParent = pParent;
    if (nScrollBarWidth > 5)
        m_nScrollBarWidth = nScrollBarWidth;
    m_nRows = std::max(1, nRows);
    CRect rect(cellRect.left, cellRect.bottom - 1, cellRect.right - 1, 0);
    // A first guess from the cell's size, used until ArrangeDropDown measures the items: a cell 20
    // high with 5 rows gives (20 - 2) * 5 = 90 pixels.
    rect.bottom = rect.top + (cellRect.Height() - 2) * m_nRows;
    pParent->ClientToScreen(&rect);
    LPCSTR cls = AfxRegisterWndClass(CS_SAVEBITS | CS_CLASSDC, ::LoadCursor(nullptr, IDC_ARROW),
                                     (HBRUSH)(COLOR_WINDOW + 1));
    return CreateEx(0, cls, "", WS_POPUP | WS_VISIBLE | WS_BORDER, rect, pParent, 0);
}

int CXComboList::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    CRect none(0, 0, 0, 0);
    if (!m_ListBox.Create(WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT, none, this, 0))
        return -1;
    if (!m_wndSBVert.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, none, this, 1))
        return -1;
    if (CFont* pFont = m_pParent ? m_pParent->GetFont() : nullptr) {
        m_ListBox.SetFont(pFont, FALSE);
        m_wndSBVert.SetFont(pFont, FALSE);
    }
    // A missing tooltip does not fail the creation; later uses check its handle first. The tool
    // starts with an empty text, which OnTimer replaces.
    if (m_ToolTip.Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX)) {
        m_ToolTip.Activate(TRUE);
        m_ToolTip.AddTool(&m_ListBox, "");
    }
    return 0;
}

void CXComboList::ShowDropDown()
{
    if (!m_ListBox.GetSafeHwnd())
        return;
    m_ListBox.SetFocus();
    if (m_bFirstTime) {
        m_bFirstTime = FALSE;
        ArrangeDropDown();
    }
}

void CXComboList::ArrangeDropDown()
{
    CStringArray texts;
    const int count = m_ListBox.GetCount();
    for (int i = 0; i < count; ++i) {
        CString s;
        m_ListBox.GetText(i, s);
        texts.Add(s);
    }
    const int cxScreen = ::GetSystemMetrics(SM_CXSCREEN);
    const int cyScreen = ::GetSystemMetrics(SM_CYSCREEN);
    CRect rectWnd;
    GetWindowRect(&rectWnd);
    int width = std::min(std::max(GetMaxTextWidth(&m_ListBox, texts), rectWnd.Width()), cxScreen);
    // GetItemHeight returns LB_ERR (-1) on failure; a height of at least 1 keeps the rectangles
    // from turning negative.
    const int itemHeight = std::max(1, m_ListBox.GetItemHeight(0));

    m_ListBoxRect.SetRect(1, 1, 1 + width, 1 + m_nRows * itemHeight);
    CRect rectPopup = rectWnd;
    rectPopup.bottom = std::min<int>(rectPopup.top + m_nRows * itemHeight + 6, cyScreen);
    rectPopup.right = std::min<int>(rectPopup.left + width + m_nScrollBarWidth, cxScreen);
    // Cuts the list at the screen's right edge and leaves room for the bar. With a screen of 1920,
    // the pop-up at 1800, width 200 and a 17 pixel bar, the right side becomes 1920 - 1800 - 17 =
    // 103.
    if (rectWnd.left + m_ListBoxRect.right > cxScreen)
        m_ListBoxRect.right = std::max(m_ListBoxRect.left, cxScreen - rectWnd.left - m_nScrollBarWidth);

    // Moving the pop-up runs OnSize at once, which reads m_ListBoxRect and places the children by
    // its own rule. So the rectangle is set before this call and the children are placed after it.
    MoveWindow(&rectPopup);
    m_ListBox.MoveWindow(&m_ListBoxRect);
    m_ListBox.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_wndSBVert.MoveWindow(m_ListBoxRect.right, m_ListBoxRect.top, m_nScrollBarWidth, m_ListBoxRect.Height());
    // With 5 rows of 16 pixels the list is 80 high and the pop-up 86, so the list takes over the
    // bar's width and the bar shrinks to nothing. The bar stays only if the bottom of the screen
    // cut the pop-up below the list's height.
    if (rectPopup.Height() >= m_ListBoxRect.Height()) {
        m_ListBoxRect.right += m_nScrollBarWidth;
        m_ListBox.MoveWindow(&m_ListBoxRect);
        m_wndSBVert.MoveWindow(0, 0, 0, 0);
    }

    const int sel = std::max(0, m_ListBox.GetCurSel());
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = count < 0 ? 1 : count;
    si.nPage = (UINT)m_nRows;
    si.nPos = sel;
    m_wndSBVert.SetScrollInfo(&si);
    // Starts one row above the selection, so that the item before it is visible too: selection 7
    // puts item 6 on top.
    m_ListBox.SetTopIndex(std::max(0, sel - 1));
    if (count <= 1)
        m_wndSBVert.EnableWindow(FALSE);
    SetTimer(kHoverTimer, kHoverMs, nullptr);
}

void CXComboList::SendToOwner(UINT nMessage)
{
    if (m_pParent && m_pParent->GetSafeHwnd())
        m_pParent->SendMessage(nMessage, 0, 0);
}

// Clamps to 0 and the bar's own maximum, so callers may pass a position computed past either end.
void CXComboList::SetScrollPosLimited(int nPos)
{
    SCROLLINFO si{};
    m_wndSBVert.GetScrollInfo(&si, SIF_RANGE);
    m_wndSBVert.SetScrollPos(std::clamp(nPos, 0, std::max(0, si.nMax)));
}

// Polls the cursor, since mouse moves over the list box go to that child and not to this window.
// Outside the list's client area the selection and the tip stay as they are.
void CXComboList::OnTimer(UINT_PTR)
{
    if (!m_ListBox.GetSafeHwnd())
        return;
    CPoint pt;
    ::GetCursorPos(&pt);
    m_ListBox.ScreenToClient(&pt);
    CRect client;
    m_ListBox.GetClientRect(&client);
    if (!client.PtInRect(pt))
        return;
    BOOL bOutside = TRUE;
    const int item = (int)m_ListBox.ItemFromPoint(pt, bOutside);
    if (bOutside || item < 0 || item >= m_ListBox.GetCount())
        return;
    if (item != m_ListBox.GetCurSel())
        m_ListBox.SetCurSel(item);
    if (!m_ToolTip.GetSafeHwnd())
        return;
    // The full text as the tip only for an item the list box cuts off.
    CString text;
    m_ListBox.GetText(item, text);
    CClientDC dc(&m_ListBox);
    // A fresh DC holds the system font; measuring needs the list box's own. The old font goes back
    // before the DC is released.
    CFont* pOld = dc.SelectObject(m_ListBox.GetFont());
    const int textWidth = dc.GetTextExtent(text).cx;
    dc.SelectObject(pOld);
    // With a client width of 120 and a 17 pixel bar, a text of 110 gets a tip (127 > 120) and one
    // of 100 does not (117).
    if (client.Width() < textWidth + m_nScrollBarWidth) {
        m_ToolTip.UpdateTipText(text, &m_ListBox);
        m_ToolTip.Activate(TRUE);
    } else {
        m_ToolTip.Activate(FALSE);
        m_ToolTip.Pop();
    }
}

BOOL CXComboList::PreTranslateMessage(MSG* pMsg)
{
    if (m_ToolTip.GetSafeHwnd())
        m_ToolTip.RelayEvent(pMsg);
    if (pMsg->message == WM_LBUTTONUP) {
        SendToOwner(WM_XCOMBOLIST_LBUTTONUP);
        return CWnd::PreTranslateMessage(pMsg);
    }
    if (pMsg->message != WM_KEYDOWN || !m_ListBox.GetSafeHwnd())
        return CWnd::PreTranslateMessage(pMsg);

    // No selection counts as row 0, so the first Down gives position 1.
    const int p = std::max(0, m_ListBox.GetCurSel());
    SCROLLINFO si{};
    m_wndSBVert.GetScrollInfo(&si, SIF_PAGE | SIF_RANGE);
    const int page = (int)si.nPage;
    int pos;
    const WPARAM key = pMsg->wParam;
    switch (key) {
    case VK_RETURN:
        SendToOwner(WM_XCOMBOLIST_VK_RETURN);
        return TRUE;
    case VK_ESCAPE:
        SendToOwner(WM_XCOMBOLIST_VK_ESCAPE);
        return TRUE;
    // Paging moves one row less than a page, keeping one row of the old view: from 10 with a page
    // of 5, up gives 6 and down gives 14.
    case VK_PRIOR: pos = p - page + 1; break;
    case VK_DOWN: pos = p + 1; break;
    case VK_NEXT: pos = p + page - 1; break;
    case VK_END: pos = si.nMax; break;
    case VK_HOME: pos = 0; break;
    case VK_UP: pos = p - 1; break;
    default:
        if (key >= 'A' && key <= 'Z') {
            const char prefix[2] = {(char)key, 0};
            // Virtual key codes of letters equal their capitals in ASCII. FindString ignores case
            // and starts after the given item, wrapping at the end, so repeating a letter steps
            // through its matches.
            pos = m_ListBox.FindString(m_ListBox.GetCurSel(), prefix);
            if (pos == LB_ERR)
                return CWnd::PreTranslateMessage(pMsg);
            break;
        }
        return CWnd::PreTranslateMessage(pMsg);
    }
    SendToOwner(WM_XCOMBOLIST_KEYDOWN);
    SetScrollPosLimited(pos);
    return FALSE;  // the list box moves its selection itself
}

void CXComboList::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    if (!m_ListBox.GetSafeHwnd())
        return;
    // The list box scrolls itself from the forwarded message; the code below then works out the
    // same step for the separate bar, which does not move its thumb on its own.
    m_ListBox.SendMessage(WM_VSCROLL, MAKEWPARAM(nSBCode, nPos), 0);
    SCROLLINFO si{};
    m_wndSBVert.GetScrollInfo(&si, SIF_ALL);
    int pos = si.nPos;
    switch (nSBCode) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= (int)si.nPage; break;
    case SB_PAGEDOWN: pos += (int)si.nPage; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = si.nMax; break;
    case SB_ENDSCROLL: return;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = (int)nPos; break;
    default: return;
    }
    SetScrollPosLimited(pos);
}

void CXComboList::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (!m_ListBox.GetSafeHwnd() || m_nScrollBarWidth >= cx || cy <= 2)
        return;
    // Too low for all rows: the bar gets its strip at the right. Otherwise the list fills the
    // client area and the bar is shrunk to nothing.
    if (cy < m_ListBoxRect.Height()) {
        m_ListBox.MoveWindow(0, 0, cx - m_nScrollBarWidth, cy - 2);
        m_wndSBVert.MoveWindow(cx - m_nScrollBarWidth, 0, m_nScrollBarWidth, cy - 2);
    } else {
        m_ListBox.MoveWindow(0, 0, cx, cy);
        m_wndSBVert.MoveWindow(0, 0, 0, 0);
    }
}

LRESULT CXComboList::OnNcHitTest(CPoint point)
{
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    if (client.PtInRect(point))
        return HTCLIENT;
    CRect window;
    GetWindowRect(&window);
    if (!window.PtInRect(point))
        return HTNOWHERE;
    const int cxFrame = ::GetSystemMetrics(SM_CXFRAME);
    const int cyFrame = ::GetSystemMetrics(SM_CYFRAME);
    const int cyCaption = ::GetSystemMetrics(SM_CYCAPTION);
    // The user resizes the pop-up at its right and bottom edges.
    if (point.x >= window.right - cxFrame && point.y >= window.top + cyCaption && point.y < window.bottom - cyFrame)
        return HTRIGHT;
    if (point.x >= window.right - m_nScrollBarWidth && point.y >= window.bottom - cyFrame)
        return HTBOTTOMRIGHT;
    int left = window.left, right = window.right;
    // Keeps the corners out of the bottom edge when the window is wide enough. With x from 0 to
    // 100 and a 17 pixel bar, HTBOTTOM covers 17 to 82.
    if (window.Width() > 2 * m_nScrollBarWidth) {
        left += m_nScrollBarWidth;
        right -= m_nScrollBarWidth;
    }
    if (point.y >= window.bottom - cyFrame && point.x >= left && point.x < right)
        return HTBOTTOM;
    return HTNOWHERE;
}

void CXComboList::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    // Opening moves the focus around twice; a later loss closes the list.
    if (++m_nCount >= 3)
        SendToOwner(WM_XCOMBOLIST_VK_ESCAPE);
}

void CXComboList::OnLButtonDown(UINT nFlags, CPoint point)
{
    SendToOwner(WM_XCOMBOLIST_LBUTTONUP);
    CWnd::OnLButtonDown(nFlags, point);
}

void CXComboList::OnDestroy()
{
    // The timer and the list box end here, before the base class handles the message.
    KillTimer(kHoverTimer);
    if (m_ListBox.GetSafeHwnd())
        m_ListBox.DestroyWindow();
    CWnd::OnDestroy();
}
