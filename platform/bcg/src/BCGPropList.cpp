// The UI kit's property list window (see BCGPropList.h): layout, drawing, mouse and keys.
#include "BCGPropList.h"

#include "BCGGlobals.h"

#include <algorithm>

// Registering the name yields the same message number wherever the same string is registered, so
// an owner window can compare against it without a clash with its own messages.
const UINT BCGM_PROPERTY_CHANGED = ::RegisterWindowMessageA("BCGM_PROPERTY_CHANGED");

namespace {

// Posted by the in-place editors when they lose the focus or their list closes: lParam the
// editor's window; the editing ends if that editor is still the current one.
constexpr UINT kMsgEndInPlace = WM_USER + 0x3A1;
// CreateCombo in BCGProp.cpp gives the combo this id as a plain number, and the in-place edit
// posts the two messages here by number as well. Both places have to change together.
constexpr UINT kComboId = 0x3A2;
// Posted by the in-place edit for Enter, Escape and Tab: wParam the key, lParam the edit.
constexpr UINT kMsgInPlaceKey = WM_USER + 0x3A3;

COLORREF Pick(COLORREF chosen, COLORREF system)
{
    // All bits set stands for no chosen colour, so the item follows the system colour and its
    // changes.
    return chosen == (COLORREF)-1 ? system : chosen;
}

COLORREF LineColour()
{
    // Between the window and the face colour: light lines on white.
    const COLORREF a = globalData.clrWindow, b = globalData.clrBtnFace;
    // Each channel is one quarter window colour and three quarters face colour: 255 and 240 give
    // (255 + 720) / 4 = 243.
    return RGB((GetRValue(a) + 3 * GetRValue(b)) / 4, (GetGValue(a) + 3 * GetGValue(b)) / 4,
               (GetBValue(a) + 3 * GetBValue(b)) / 4);
}

} // namespace

IMPLEMENT_DYNAMIC(CBCGPropList, CWnd)

BEGIN_MESSAGE_MAP(CBCGPropList, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_KEYDOWN()
    ON_WM_GETDLGCODE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_SYSCOLORCHANGE()
    ON_MESSAGE(WM_SETFONT, OnSetFont)
    ON_MESSAGE(WM_GETFONT, OnGetFont)
END_MESSAGE_MAP()

CBCGPropList::CBCGPropList() = default;

CBCGPropList::~CBCGPropList()
{
    // Only the top-level items are deleted here; each deletes its own sub-items.
    for (CBCGProp* p : m_lstProps)
        delete p;
}

BOOL CBCGPropList::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // CS_DBLCLKS is needed for the window to receive double clicks at all. There is no background
    // brush because OnPaint fills the whole client area.
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    DWORD exStyle = 0;
    // A plain border is exchanged for the sunken client edge, so callers asking for WS_BORDER get
    // the edge instead of both.
    if (dwStyle & WS_BORDER) {
        dwStyle &= ~WS_BORDER;
        exStyle |= WS_EX_CLIENTEDGE;
    }
    // WS_CLIPCHILDREN keeps the list's painting off the in-place editor, which is a child window
    // lying over its row.
    return CWnd::CreateEx(exStyle, cls, "", dwStyle | WS_CLIPCHILDREN | WS_VSCROLL, rect, pParentWnd, nID);
}

int CBCGPropList::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    AdjustLayout();
    return 0;
}

void CBCGPropList::OnDestroy()
{
    // The editor is closed without storing while its window still exists, before the list's own
    // destruction takes the children down.
    EndEditItem(FALSE);
    CWnd::OnDestroy();
}

// ---- content -------------------------------------------------------------------------------

int CBCGPropList::AddProperty(CBCGProp* pProp, BOOL bRedraw, BOOL bAdjustLayout)
{
    // The list takes ownership. The result is the index of the new top-level item, or -1 for null.
    if (pProp == nullptr)
        return -1;
    pProp->m_pParent = nullptr;
    // Reaches the whole tree, including sub-items added before the item had a list.
    pProp->SetOwnerList(this);
    m_lstProps.push_back(pProp);
    // Without the layout step the new item has no rectangle and is not drawn until the next
    // AdjustLayout, which suits adding many items and laying them out once.
    if (bAdjustLayout)
        AdjustLayout();
    else if (bRedraw && GetSafeHwnd())
        Invalidate();
    return GetPropertyCount() - 1;
}

void CBCGPropList::RemoveAll()
{
    // EndEditItem works on m_pSel, so it has to run while the selected item still exists. The
    // selection is cleared before the deletion so that nothing can follow a stale pointer.
    EndEditItem(FALSE);
    m_pSel = nullptr;
    for (CBCGProp* p : m_lstProps)
        delete p;
    m_lstProps.clear();
    m_nScrollTop = 0;
    AdjustLayout();
}

CBCGProp* CBCGPropList::GetProperty(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetPropertyCount() ? m_lstProps[static_cast<size_t>(nIndex)] : nullptr;
}

void CBCGPropList::SetCurSel(CBCGProp* pProp, BOOL bRedraw)
{
    if (pProp == m_pSel)
        return;
    // Ending the edit comes before the change of m_pSel, because EndEditItem finds the item to end
    // through it. bRedraw FALSE is for callers that repaint everything themselves, such as Expand.
    CBCGProp* old = m_pSel;
    if (old != nullptr && old->m_bInPlaceEdit)
        EndEditItem(TRUE);
    m_pSel = pProp;
    if (bRedraw && GetSafeHwnd()) {
        if (old != nullptr)
            old->Redraw();
        if (pProp != nullptr) {
            // May scroll, so the item is brought into view before its rectangle is used for the
            // redraw.
            EnsureVisible(pProp);
            pProp->Redraw();
        }
        // The description panel shows the selected item's texts, so it is repainted from the end
        // of the rows down.
        if (m_bDescriptionArea) {
            CRect client;
            GetClientRect(&client);
            client.top = m_rectList.bottom;
            InvalidateRect(&client, FALSE);
        }
    }
}

void CBCGPropList::CollectVisible(std::vector<CBCGProp*>& out) const
{
    // Lists each parent before its sub-items and does not enter a collapsed item. This is the
    // order in which Reposition hands out rows, so position in the result times the row height
    // gives a row's offset.
    struct Walk {
        static void Add(CBCGProp* p, std::vector<CBCGProp*>& o)
        {
            o.push_back(p);
            if (p->m_bExpanded)
                for (CBCGProp* s : p->m_lstSubItems)
                    Add(s, o);
        }
    };
    for (CBCGProp* p : m_lstProps)
        Walk::Add(p, out);
}

CBCGProp* CBCGPropList::HitTest(CPoint pt, CBCGProp::ClickArea* pnArea) const
{
    if (pnArea)
        *pnArea = CBCGProp::ClickNone;
    // Rows scrolled partly under the header or the description panel keep rectangles reaching
    // outside the list area; this test keeps clicks there from hitting them.
    if (!m_rectList.PtInRect(pt))
        return nullptr;
    std::vector<CBCGProp*> rows;
    CollectVisible(rows);
    for (CBCGProp* p : rows) {
        if (!p->m_Rect.PtInRect(pt))
            continue;
        if (pnArea) {
            // With rows of 20 and a left edge of 0, an item on level 1 has its expand box from 20
            // to 39. The box is tested first because it lies inside the name column. A group has
            // no value cell, so the rest of its row counts as the name.
            const int indent = p->m_Rect.left + p->m_nLevel * m_nRowHeight;
            if (!p->m_lstSubItems.empty() && pt.x >= indent && pt.x < indent + m_nRowHeight)
                *pnArea = CBCGProp::ClickExpandBox;
            else if (!p->m_rectButton.IsRectEmpty() && p->m_rectButton.PtInRect(pt))
                *pnArea = CBCGProp::ClickButton;
            else if (p->m_bGroup || pt.x < p->m_Rect.left + m_nLeftColumnWidth)
                *pnArea = CBCGProp::ClickName;
            else
                *pnArea = CBCGProp::ClickValue;
        }
        return p;
    }
    return nullptr;
}

void CBCGPropList::ExpandAll(BOOL bExpand)
{
    struct Walk {
        static void Set(CBCGProp* p, BOOL e)
        {
            // The flag is set directly instead of through Expand, which would lay out the list
            // again for every item; one AdjustLayout at the end covers them all.
            if (!p->m_lstSubItems.empty())
                p->m_bExpanded = e;
            for (CBCGProp* s : p->m_lstSubItems)
                Set(s, e);
        }
    };
    for (CBCGProp* p : m_lstProps)
        Walk::Set(p, bExpand);
    AdjustLayout();
}

// ---- layout --------------------------------------------------------------------------------

CFont* CBCGPropList::ListFont() const
{
    return m_hFont != nullptr ? CFont::FromHandle(m_hFont) : &globalData.fontRegular;
}

CFont* CBCGPropList::BoldFont()
{
    // Made on first use from the list's font and kept. OnSetFont deletes it, and the empty handle
    // makes the next call build it from the new font.
    if (m_fontBold.GetSafeHandle() == nullptr) {
        LOGFONT lf{};
        ListFont()->GetLogFont(&lf);
        lf.lfWeight = FW_BOLD;
        m_fontBold.CreateFontIndirect(&lf);
    }
    return &m_fontBold;
}

void CBCGPropList::AdjustLayout()
{
    // Before the window exists there is nothing to measure; OnCreate runs the layout once it does.
    // Setters can therefore be called at any time.
    if (GetSafeHwnd() == nullptr)
        return;
    {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(ListFont());
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        dc.SelectObject(old);
        // The row height also serves as the indent per level, the width of the expand box cell and
        // the width of the drop-down button, so the font scales all of them.
        m_nRowHeight = tm.tmHeight + 4;
    }
    CRect client;
    GetClientRect(&client);
    m_nHeaderHeight = m_bHeaderCtrl ? m_nRowHeight + 2 : 0;
    // Three text rows and a margin, but at most a third of the window: with rows of 20 and a
    // client height of 150, 68 is cut to 50.
    m_nDescrHeight = m_bDescriptionArea ? std::min(m_nRowHeight * 3 + 8, client.Height() / 3) : 0;
    m_rectList = client;
    m_rectList.top += m_nHeaderHeight;
    m_rectList.bottom -= m_nDescrHeight;
    // In a very low window the header and panel could cross; an empty list area is kept instead of
    // an inverted one.
    if (m_rectList.bottom < m_rectList.top)
        m_rectList.bottom = m_rectList.top;
    // The first layout splits the window in half. After that the width is at least 1 and stays as
    // it is when the window is resized.
    if (m_nLeftColumnWidth <= 0)
        m_nLeftColumnWidth = std::max(client.Width() / 2, 1);
    ReposProperties();
    Invalidate(FALSE);
}

void CBCGPropList::ReposProperties()
{
    std::vector<CBCGProp*> rows;
    CollectVisible(rows);
    m_nTotalHeight = static_cast<int>(rows.size()) * m_nRowHeight;
    // 30 rows of 20 in an area of 200 can scroll by at most 600 - 200 = 400. Clamping here brings
    // the rows back down when a collapse or a larger window leaves the old position too far.
    const int maxTop = std::max(0, m_nTotalHeight - m_rectList.Height());
    m_nScrollTop = std::clamp(m_nScrollTop, 0, maxTop);
    // The first row starts above the list area by the scrolled distance, so the rectangles are
    // already in client coordinates.
    int y = m_rectList.top - m_nScrollTop;
    for (CBCGProp* p : m_lstProps)
        p->Reposition(y, 0, m_nRowHeight, m_rectList, TRUE);
    // Only the selected item shows a button, a cell as wide as a row is high at the right end.
    // Reposition has just cleared all the others.
    if (m_pSel != nullptr && m_pSel->HasButton() && !m_pSel->m_Rect.IsRectEmpty()) {
        CRect& b = m_pSel->m_rectButton;
        b = m_pSel->m_Rect;
        b.left = b.right - m_nRowHeight;
        b.DeflateRect(0, 1, 1, 1);
    }
    if (m_pSel != nullptr && m_pSel->m_pWndInPlace != nullptr) {
        // An editor whose row is now hidden is closed without storing; otherwise it follows its
        // row. The margins must equal those in OnEdit, or the editor would jump at the first
        // scroll.
        if (m_pSel->m_Rect.IsRectEmpty()) {
            EndEditItem(FALSE);
        } else {
            CRect r = m_pSel->m_Rect;
            r.left += m_nLeftColumnWidth + 1;
            if (m_pSel->m_pWndCombo == nullptr)
                r.DeflateRect(3, 1, 0, 1);
            else
                r.bottom = r.top + 200;
            m_pSel->m_pWndInPlace->MoveWindow(&r);
        }
    }
    UpdateScrollBar();
}

void CBCGPropList::UpdateScrollBar()
{
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range includes its end and the bar subtracts the page: with 600 in all and 200 shown,
    // the last position is 599 - 200 + 1 = 400, the same limit the clamping uses.
    si.nMax = std::max(m_nTotalHeight - 1, 0);
    si.nPage = static_cast<UINT>(std::max(m_rectList.Height(), 0));
    si.nPos = m_nScrollTop;
    SetScrollInfo(SB_VERT, &si, TRUE);
}

void CBCGPropList::SetScrollTop(int nTop)
{
    const int maxTop = std::max(0, m_nTotalHeight - m_rectList.Height());
    // Callers may pass a position out of range, such as the total height for the bottom. The rows
    // are laid out again because their rectangles include the scroll offset.
    nTop = std::clamp(nTop, 0, maxTop);
    if (nTop == m_nScrollTop)
        return;
    m_nScrollTop = nTop;
    ReposProperties();
    Invalidate(FALSE);
}

void CBCGPropList::EnsureVisible(CBCGProp* pProp)
{
    if (pProp == nullptr || pProp->m_Rect.IsRectEmpty())
        return;
    // Scrolls by just the hidden part: a row whose top is 20 above the list area moves the list by
    // 20. A row already inside causes no movement.
    if (pProp->m_Rect.top < m_rectList.top)
        SetScrollTop(m_nScrollTop - (m_rectList.top - pProp->m_Rect.top));
    else if (pProp->m_Rect.bottom > m_rectList.bottom)
        SetScrollTop(m_nScrollTop + (pProp->m_Rect.bottom - m_rectList.bottom));
}

void CBCGPropList::EnableHeaderCtrl(BOOL bEnable, LPCSTR lpszLeftColumn, LPCSTR lpszRightColumn)
{
    m_bHeaderCtrl = bEnable;
    m_strHeaderLeft = lpszLeftColumn;
    m_strHeaderRight = lpszRightColumn;
    AdjustLayout();
}

void CBCGPropList::SetVSDotNetLook(BOOL bSet)
{
    m_bVSDotNetLook = bSet;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CBCGPropList::EnableDescriptionArea(BOOL bEnable)
{
    m_bDescriptionArea = bEnable;
    AdjustLayout();
}

void CBCGPropList::SetLeftColumnWidth(int cx)
{
    // At least 1, because AdjustLayout reads zero or less as not set and would choose half the
    // window.
    m_nLeftColumnWidth = std::max(cx, 1);
    AdjustLayout();
}

void CBCGPropList::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    AdjustLayout();
}

LRESULT CBCGPropList::OnSetFont(WPARAM wParam, LPARAM lParam)
{
    // The handle is only remembered, so the caller keeps the font alive while the list uses it.
    // The bold copy goes before the layout, and the row height is then measured with the new font.
    m_hFont = reinterpret_cast<HFONT>(wParam);
    m_fontBold.DeleteObject();
    AdjustLayout();
    if (LOWORD(lParam) && GetSafeHwnd())
        Invalidate();
    return 0;
}

LRESULT CBCGPropList::OnGetFont(WPARAM, LPARAM)
{
    // Answers with the font really in use, also when that is the default one, so children that ask
    // for it match the rows.
    return reinterpret_cast<LRESULT>(ListFont()->GetSafeHandle());
}

void CBCGPropList::OnSysColorChange()
{
    CWnd::OnSysColorChange();
    Invalidate();
}

// ---- drawing -------------------------------------------------------------------------------

BOOL CBCGPropList::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased. OnPaint covers the whole client area itself, and erasing
    // first would flicker.
    return TRUE;
}

void CBCGPropList::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CDC mem;
    CBitmap bitmap;
    CDC* dc = &paint;
    CBitmap* oldBitmap = nullptr;
    // Drawing goes to a bitmap and is copied in one step. If the bitmap cannot be made, the same
    // code draws straight to the window.
    if (mem.CreateCompatibleDC(&paint) && bitmap.CreateCompatibleBitmap(&paint, client.Width(), client.Height())) {
        oldBitmap = mem.SelectObject(&bitmap);
        dc = &mem;
    }
    dc->FillSolidRect(&client, Pick(m_clrBackground, globalData.clrWindow));
    CFont* oldFont = dc->SelectObject(ListFont());
    dc->SetBkMode(TRANSPARENT);
    // Rows come first; the header and the description panel lie outside their clipping and are
    // drawn afterwards.
    DrawRows(dc);
    DrawHeader(dc);
    DrawDescription(dc);
    dc->SelectObject(oldFont);
    if (dc == &mem) {
        paint.BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory context before both are destroyed at the end of the
        // method.
        mem.SelectObject(oldBitmap);
    }
}

void CBCGPropList::DrawRows(CDC* pDC)
{
    // The clip region is limited only for the rows and restored for what is drawn next. Rows cut
    // by the edge of the area are drawn and clipped; those wholly outside are skipped.
    const int saved = pDC->SaveDC();
    pDC->IntersectClipRect(&m_rectList);
    std::vector<CBCGProp*> rows;
    CollectVisible(rows);
    for (CBCGProp* p : rows)
        if (p->m_Rect.bottom > m_rectList.top && p->m_Rect.top < m_rectList.bottom)
            DrawRow(pDC, p);
    pDC->RestoreDC(saved);
}

void CBCGPropList::DrawRow(CDC* pDC, CBCGProp* p)
{
    const CRect row = p->m_Rect;
    const COLORREF line = Pick(m_clrLine, LineColour());
    const COLORREF face = Pick(m_clrGroupBackground, globalData.clrBtnFace);
    const int indent = row.left + p->m_nLevel * m_nRowHeight;
    const bool selected = p == m_pSel;
    // While an editor is open the focus is in the editor and not in the list, yet its row should
    // keep the active highlight.
    const bool focused = m_bFocused || (p->m_pWndInPlace != nullptr);

    if (m_bVSDotNetLook) {
        // The strip on the left takes the face colour up to the end of the expand box cell, and a
        // group's row takes it over its full width.
        pDC->FillSolidRect(row.left, row.top, indent + m_nRowHeight - row.left, row.Height(), face);
        if (p->m_bGroup)
            pDC->FillSolidRect(&row, face);
    }
    if (!p->m_lstSubItems.empty())
        p->OnDrawExpandBox(pDC, CRect(indent, row.top, indent + m_nRowHeight, row.bottom));

    // The cell for the expand box is left free even without sub-items, so names on one level line
    // up.
    CRect name(indent + m_nRowHeight, row.top, p->m_bGroup ? row.right : row.left + m_nLeftColumnWidth, row.bottom);
    if (selected) {
        CRect mark = name;
        // The lowest pixel is left out for the line under the row.
        mark.bottom -= 1;
        pDC->FillSolidRect(&mark, focused ? globalData.clrHilite : face);
    }
    const COLORREF text = Pick(m_clrText, globalData.clrWindowText);
    pDC->SetTextColor(!p->m_bEnabled ? globalData.clrGrayedText
                      : selected && focused ? globalData.clrTextHilite
                                            : text);
    CFont* oldFont = p->m_bGroup ? pDC->SelectObject(BoldFont()) : nullptr;
    p->OnDrawName(pDC, name);
    if (oldFont != nullptr)
        pDC->SelectObject(oldFont);

    if (!p->m_bGroup) {
        CRect value(row.left + m_nLeftColumnWidth + 1, row.top, row.right, row.bottom);
        pDC->SetTextColor(p->m_bEnabled ? text : globalData.clrGrayedText);
        // The value and the button are not drawn beneath an open editor, which covers their place.
        if (p->m_pWndInPlace == nullptr) {
            CRect v = value;
            if (!p->m_rectButton.IsRectEmpty())
                v.right = p->m_rectButton.left;
            p->OnDrawValue(pDC, v);
        }
        if (!p->m_rectButton.IsRectEmpty() && p->m_pWndInPlace == nullptr)
            p->OnDrawButton(pDC, p->m_rectButton);
        pDC->FillSolidRect(row.left + m_nLeftColumnWidth, row.top, 1, row.Height(), line);
    }
    // From an indented start the full row width runs past the right edge; the clipping set in
    // DrawRows cuts it there.
    pDC->FillSolidRect(p->m_bGroup && !m_bVSDotNetLook ? row.left : indent + m_nRowHeight, row.bottom - 1,
                       row.Width(), 1, line);
}

void CBCGPropList::DrawHeader(CDC* pDC)
{
    if (!m_bHeaderCtrl)
        return;
    CRect client;
    GetClientRect(&client);
    // Uses the same column width as the rows, so the header's division stands over the line
    // between name and value.
    CRect left(client.left, client.top, client.left + m_nLeftColumnWidth, client.top + m_nHeaderHeight);
    CRect right(left.right, left.top, client.right, left.bottom);
    pDC->SetTextColor(globalData.clrBtnText);
    for (const CRect& r : {left, right}) {
        pDC->FillSolidRect(&r, globalData.clrBtnFace);
        pDC->Draw3dRect(&r, globalData.clrBtnHilite, globalData.clrBtnShadow);
    }
    CRect t = left;
    t.DeflateRect(4, 0);
    pDC->DrawText(m_strHeaderLeft, &t, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    t = right;
    t.DeflateRect(4, 0);
    pDC->DrawText(m_strHeaderRight, &t, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CBCGPropList::DrawDescription(CDC* pDC)
{
    if (!m_bDescriptionArea)
        return;
    CRect client;
    GetClientRect(&client);
    // The panel begins where the list area ends and fills the rest. With no selection only the
    // empty frame is drawn.
    CRect area(client.left, m_rectList.bottom, client.right, client.bottom);
    pDC->FillSolidRect(&area, globalData.clrBtnFace);
    area.DeflateRect(1, 3, 1, 1);
    pDC->Draw3dRect(&area, globalData.clrBtnShadow, globalData.clrBtnHilite);
    if (m_pSel == nullptr)
        return;
    area.DeflateRect(4, 2);
    pDC->SetTextColor(globalData.clrBtnText);
    CFont* old = pDC->SelectObject(BoldFont());
    CRect title = area;
    title.bottom = title.top + m_nRowHeight;
    pDC->DrawText(m_pSel->m_strName, &title, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    pDC->SelectObject(ListFont());
    area.top = title.bottom;
    pDC->DrawText(m_pSel->m_strDescr, &area, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
    // Restores the font that was selected on entry, not the one chosen for the last text.
    pDC->SelectObject(old);
}

// ---- editing -------------------------------------------------------------------------------

BOOL CBCGPropList::EditItem(CBCGProp* pProp, LPPOINT lptClick)
{
    // An empty rectangle means the row is hidden, so an editor would have no place.
    if (pProp == nullptr || pProp->m_Rect.IsRectEmpty())
        return FALSE;
    // Selecting another item ends that item's predecessor's editing on the way. For the same item
    // it has to be ended here, and text that is refused keeps the present editor.
    if (m_pSel != pProp)
        SetCurSel(pProp);
    else if (!EndEditItem(TRUE))
        return FALSE;
    // Scrolling comes before OnEdit, which places the editor by the row's rectangle.
    EnsureVisible(pProp);
    if (!pProp->OnEdit(lptClick))
        return FALSE;
    pProp->Redraw();
    return TRUE;
}

BOOL CBCGPropList::EndEditItem(BOOL bUpdateData)
{
    CBCGProp* p = m_pSel;
    // TRUE means that nothing stands in the way of going on, also when nothing was being edited.
    // m_bEnding stops nested calls: storing a value notifies the owner and destroying the editor
    // moves the focus, and either can lead back here.
    if (p == nullptr || !p->m_bInPlaceEdit || m_bEnding)
        return TRUE;
    m_bEnding = TRUE;
    if (bUpdateData && !p->OnUpdateValue()) {
        // The text was refused: the editor stays with the typed text and gets the focus back, and
        // the caller learns it must not go on.
        m_bEnding = FALSE;
        ::MessageBeep(MB_ICONEXCLAMATION);
        if (p->m_pWndInPlace != nullptr)
            p->m_pWndInPlace->SetFocus();
        return FALSE;
    }
    // Asked before OnEndEdit destroys the editor. The child test covers the edit field inside a
    // combo.
    const bool hadFocus = p->m_pWndInPlace != nullptr && (::GetFocus() == p->m_pWndInPlace->m_hWnd ||
                                                          ::IsChild(p->m_pWndInPlace->m_hWnd, ::GetFocus()));
    p->OnEndEdit();
    m_bEnding = FALSE;
    // The focus returns to the list only if the editor had it. When the user has moved to another
    // control, taking it would pull them back.
    if (hadFocus && GetSafeHwnd())
        SetFocus();
    return TRUE;
}

BOOL CBCGPropList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Both the id and the window must match, so a late notification from a combo already replaced
    // is not applied to the current one.
    if (LOWORD(wParam) == kComboId && m_pSel != nullptr && m_pSel->m_pWndCombo != nullptr &&
        reinterpret_cast<HWND>(lParam) == m_pSel->m_pWndCombo->m_hWnd) {
        CComboBox* combo = m_pSel->m_pWndCombo;
        switch (HIWORD(wParam)) {
        case CBN_SELENDOK:
            m_pSel->OnSelectCombo();
            break;
        case CBN_SELCHANGE:
            // While the list is open a change is only browsing; the choice then counts when
            // CBN_SELENDOK arrives.
            if (!combo->GetDroppedState())
                m_pSel->OnSelectCombo();   // changed by keys with the list closed
            break;
        case CBN_CLOSEUP:
        case CBN_KILLFOCUS:
            // Posted because the combo is still inside its own message handling, and ending the
            // editing would delete it there.
            PostMessage(kMsgEndInPlace, 0, reinterpret_cast<LPARAM>(combo->m_hWnd));
            break;
        default:
            break;
        }
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

LRESULT CBCGPropList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kMsgInPlaceKey) {
        // The editor may have ended between posting and arrival; the handle comparison drops such
        // a message.
        if (m_pSel != nullptr && m_pSel->m_pWndInPlace != nullptr &&
            m_pSel->m_pWndInPlace->m_hWnd == reinterpret_cast<HWND>(lParam))
            OnInPlaceKey(static_cast<UINT>(wParam));
        return 0;
    }
    if (message == kMsgEndInPlace) {
        // Only the editor that asked, and only when the focus went elsewhere.
        CBCGProp* p = m_pSel;
        if (p != nullptr && p->m_pWndInPlace != nullptr && p->m_pWndInPlace->m_hWnd == reinterpret_cast<HWND>(lParam)) {
            const HWND focus = ::GetFocus();
            const HWND editor = p->m_pWndInPlace->m_hWnd;
            const bool stillThere = focus == editor || ::IsChild(editor, focus);
            const bool comboOpen = p->m_pWndCombo != nullptr && p->m_pWndCombo->GetDroppedState();
            // Editing ends when the focus has left. A pick-only combo also ends once its list is
            // closed, even with the focus still in it, while an editable one stays open for
            // typing.
            if (!stillThere || (p->m_pWndCombo != nullptr && !comboOpen && !p->m_bAllowEdit))
                EndEditItem(TRUE);
        }
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CBCGPropList::PreTranslateMessage(MSG* pMsg)
{
    // Keys that end the in-place editing, before the dialog's own keys take them.
    if (pMsg->message == WM_KEYDOWN && m_pSel != nullptr && m_pSel->m_pWndInPlace != nullptr &&
        (pMsg->hwnd == m_pSel->m_pWndInPlace->m_hWnd || ::IsChild(m_pSel->m_pWndInPlace->m_hWnd, pMsg->hwnd))) {
        const bool comboOpen = m_pSel->m_pWndCombo != nullptr && m_pSel->m_pWndCombo->GetDroppedState();
        // With its list open the combo needs Enter and Escape to accept or close the list, so the
        // keys are left to it.
        if (!comboOpen && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_TAB)) {
            OnInPlaceKey(static_cast<UINT>(pMsg->wParam));
            return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CBCGPropList::OnInPlaceKey(UINT nChar)
{
    // Escape drops the typed text; Enter and Tab try to store it.
    EndEditItem(nChar != VK_ESCAPE);
}

// ---- mouse and keys ------------------------------------------------------------------------

void CBCGPropList::OnLButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDown(nFlags, point);
    // If the edited text is refused, the click is ignored and the editor keeps the focus.
    if (!EndEditItem(TRUE))
        return;
    SetFocus();
    CBCGProp::ClickArea area = CBCGProp::ClickNone;
    CBCGProp* p = HitTest(point, &area);
    if (p == nullptr)
        return;
    if (area == CBCGProp::ClickExpandBox) {
        // Opening or closing an item does not select it.
        p->Expand(!p->m_bExpanded);
        return;
    }
    SetCurSel(p);
    switch (area) {
    case CBCGProp::ClickName:
        p->OnClickName(point);
        break;
    case CBCGProp::ClickButton:
        p->OnClickButton(point);
        break;
    case CBCGProp::ClickValue:
        // OnClickValue is called only after the editor has opened.
        if (p->m_bEnabled && EditItem(p, &point))
            p->OnClickValue(WM_LBUTTONDOWN, point);
        break;
    default:
        break;
    }
}

void CBCGPropList::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDblClk(nFlags, point);
    CBCGProp::ClickArea area = CBCGProp::ClickNone;
    CBCGProp* p = HitTest(point, &area);
    if (p == nullptr || area == CBCGProp::ClickExpandBox) {
        if (p != nullptr)
            p->Expand(!p->m_bExpanded);
        return;
    }
    SetCurSel(p);
    // An item with options steps to the next one and is done. Otherwise sub-items are expanded or
    // collapsed, and only an item without them goes on to editing.
    if (p->OnDblClick(point))
        return;
    if (!p->m_lstSubItems.empty())
        p->Expand(!p->m_bExpanded);
    else if (area == CBCGProp::ClickValue && p->m_bEnabled && !p->m_bInPlaceEdit)
        EditItem(p, &point);   // the second click of a pair on a value cell edits it too
}

void CBCGPropList::OnRButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnRButtonDown(nFlags, point);
    if (!EndEditItem(TRUE))
        return;
    SetFocus();
    CBCGProp::ClickArea area = CBCGProp::ClickNone;
    CBCGProp* p = HitTest(point, &area);
    if (p == nullptr)
        return;
    // Compared before SetCurSel, after which the two would be equal.
    const bool changed = p != m_pSel;
    SetCurSel(p);
    if (area == CBCGProp::ClickValue || area == CBCGProp::ClickButton)
        p->OnRClickValue(point, changed);
    else
        p->OnRClickName(point);
}

void CBCGPropList::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    (void)pScrollBar;
    EndEditItem(TRUE);
    int top = m_nScrollTop;
    switch (nSBCode) {
    case SB_LINEUP: top -= m_nRowHeight; break;
    case SB_LINEDOWN: top += m_nRowHeight; break;
    // A page keeps one row of overlap: with an area of 200 and rows of 20 it moves by 180. In a
    // very low window it still moves by one row.
    case SB_PAGEUP: top -= std::max(m_rectList.Height() - m_nRowHeight, m_nRowHeight); break;
    case SB_PAGEDOWN: top += std::max(m_rectList.Height() - m_nRowHeight, m_nRowHeight); break;
    case SB_TOP: top = 0; break;
    // Beyond the last valid position on purpose; SetScrollTop cuts it to the limit.
    case SB_BOTTOM: top = m_nTotalHeight; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        GetScrollInfo(SB_VERT, &si);
        top = nSBCode == SB_THUMBTRACK ? si.nTrackPos : static_cast<int>(nPos);
        break;
    }
    default: return;
    }
    SetScrollTop(top);
}

BOOL CBCGPropList::OnMouseWheel(UINT, short zDelta, CPoint)
{
    // The wheel is left alone while a combo list is open, since ending the edit would close the
    // list under the pointer.
    if (m_pSel != nullptr && m_pSel->m_pWndCombo != nullptr && m_pSel->m_pWndCombo->GetDroppedState())
        return FALSE;
    EndEditItem(TRUE);
    // One notch moves three rows: a delta of 120 with rows of 20 takes 60 off the scroll position.
    SetScrollTop(m_nScrollTop - zDelta / WHEEL_DELTA * 3 * m_nRowHeight);
    return TRUE;
}

void CBCGPropList::MoveSelection(int nStep)
{
    std::vector<CBCGProp*> rows;
    CollectVisible(rows);
    if (rows.empty())
        return;
    auto it = std::find(rows.begin(), rows.end(), m_pSel);
    // Without a selection the start lies just outside the rows: a step down gives -1 + 1 = 0, the
    // first row, and a step up gives the last. The clamp stops at both ends instead of wrapping
    // round.
    int index = it == rows.end() ? (nStep > 0 ? -1 : static_cast<int>(rows.size())) : static_cast<int>(it - rows.begin());
    index = std::clamp(index + nStep, 0, static_cast<int>(rows.size()) - 1);
    SetCurSel(rows[static_cast<size_t>(index)]);
}

void CBCGPropList::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // One row less than fits, so a page keeps some context: 200 / 20 - 1 = 9. The inner limit
    // avoids a division by zero before the first layout.
    const int page = std::max(m_rectList.Height() / std::max(m_nRowHeight, 1) - 1, 1);
    switch (nChar) {
    case VK_UP: MoveSelection(-1); return;
    case VK_DOWN: MoveSelection(1); return;
    case VK_PRIOR: MoveSelection(-page); return;
    case VK_NEXT: MoveSelection(page); return;
    // A step larger than any real list, which the clamp turns into the first or last row, yet
    // small enough that adding an index does not overflow.
    case VK_HOME: MoveSelection(-0x7FFFFFF); return;
    case VK_END: MoveSelection(0x7FFFFFF); return;
    case VK_LEFT:
    case VK_SUBTRACT:
        // Left first collapses an open item and, pressed again, goes to its parent; the minus key
        // only collapses.
        if (m_pSel != nullptr && !m_pSel->m_lstSubItems.empty() && m_pSel->m_bExpanded)
            m_pSel->Expand(FALSE);
        else if (m_pSel != nullptr && m_pSel->m_pParent != nullptr && nChar == VK_LEFT)
            SetCurSel(m_pSel->m_pParent);
        return;
    case VK_RIGHT:
    case VK_ADD:
        if (m_pSel != nullptr && !m_pSel->m_lstSubItems.empty())
            m_pSel->Expand(TRUE);
        return;
    case VK_RETURN:
    case VK_F2:
        if (m_pSel != nullptr) {
            // Enter opens or closes a group. F2 on a group passes to EditItem, where OnEdit
            // refuses it.
            if (m_pSel->m_bGroup && nChar == VK_RETURN)
                m_pSel->Expand(!m_pSel->m_bExpanded);
            else
                EditItem(m_pSel, nullptr);
        }
        return;
    default:
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
    }
}

UINT CBCGPropList::OnGetDlgCode()
{
    // Arrow keys would otherwise move between a dialog's controls. Tab is not requested, so it
    // still leaves the list.
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
}

void CBCGPropList::OnSetFocus(CWnd* pOldWnd)
{
    CWnd::OnSetFocus(pOldWnd);
    m_bFocused = TRUE;
    // The highlight colour of the selected row depends on the focus, so that row alone is
    // repainted here and when the focus goes.
    if (m_pSel != nullptr)
        m_pSel->Redraw();
}

void CBCGPropList::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    m_bFocused = FALSE;
    if (m_pSel != nullptr)
        m_pSel->Redraw();
}

void CBCGPropList::OnPropertyChanged(CBCGProp* pProp) const
{
    CWnd* owner = GetOwner();
    // Sent and not posted, so the owner has handled the change before the editing code continues.
    // It gets the list's control id and the item, which remains the property of the list.
    if (owner != nullptr && owner->GetSafeHwnd() != nullptr)
        owner->SendMessage(BCGM_PROPERTY_CHANGED, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(pProp));
}
