// CSplitterWnd: the static splitter (a fixed grid of panes) with bar tracking.
#include "afxwin.h"

#include <algorithm>
#include <climits>

// Lays out a fixed grid of child panes and lets the user drag the bars between them. Each row and
// column has an ideal, a minimum and a current size; RecalcLayout derives the current sizes from
// the other two and moves the panes. Drawing and hit testing work out bar positions from the
// current sizes, so they agree with the last layout. A drag runs from StartTracking through
// OnMouseMove to StopTracking, which turns the bar's final place into a new ideal size and lays
// out again.
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CSplitterWnd::CSplitterWnd()
    : m_cxSplitter(7), m_cySplitter(7), m_cxBorderShare(0), m_cyBorderShare(0), m_cxSplitterGap(7),
      m_cySplitterGap(7), m_cxBorder(2), m_cyBorder(2), m_nMaxRows(0), m_nMaxCols(0), m_nRows(0), m_nCols(0),
      m_bHasHScroll(FALSE), m_bHasVScroll(FALSE), m_pColInfo(nullptr), m_pRowInfo(nullptr), m_bTracking(FALSE),
      m_htTrack(noHit)
{
}

CSplitterWnd::~CSplitterWnd()
{
    delete[] m_pRowInfo;
    delete[] m_pColInfo;
}

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    // The limit of 16 keeps a row and a column packable as row * 16 + column, the form used for
    // pane ids and intersection codes. A splitter that already has a window is refused.
    if (!pParentWnd || nRows < 1 || nCols < 1 || nRows > 16 || nCols > 16 || m_hWnd)
        return FALSE;
    m_nMaxRows = m_nRows = nRows;
    m_nMaxCols = m_nCols = nCols;
    // An earlier call that failed after this point may have left arrays behind.
    delete[] m_pRowInfo;
    delete[] m_pColInfo;
    m_pRowInfo = new CRowColInfo[size_t(nRows)];
    m_pColInfo = new CRowColInfo[size_t(nCols)];
    // The arrays must be filled before CreateEx, because WM_SIZE can arrive during creation and
    // RecalcLayout reads them.
    for (int i = 0; i < nRows; ++i)
        m_pRowInfo[i] = {0, 0, 0};
    for (int i = 0; i < nCols; ++i)
        m_pColInfo[i] = {0, 0, 0};
    // Shared scroll bars are the splitter's children, not its style.
    DWORD dwCreateStyle = dwStyle & ~(WS_HSCROLL | WS_VSCROLL);
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1));
    CRect rc(0, 0, 0, 0);
    if (!CreateEx(0, cls, nullptr, dwCreateStyle | WS_CHILD | WS_CLIPCHILDREN, rc, pParentWnd, nID))
        return FALSE;
    // The flag is set only once all the bars exist; from then on GetInsideRect keeps room for
    // them.
    if (dwStyle & WS_HSCROLL) {
        for (int col = 0; col < nCols; ++col)
            if (!CreateScrollBarCtrl(SBS_HORZ, AFX_IDW_HSCROLL_FIRST + col))
                return FALSE;
        m_bHasHScroll = TRUE;
    }
    if (dwStyle & WS_VSCROLL) {
        for (int row = 0; row < nRows; ++row)
            if (!CreateScrollBarCtrl(SBS_VERT, AFX_IDW_VSCROLL_FIRST + row))
                return FALSE;
        m_bHasVScroll = TRUE;
    }
    return TRUE;
}

// The bar starts at one pixel square, and RecalcLayout gives it its place. For a child window the
// menu argument carries the id by which it is found again.
BOOL CSplitterWnd::CreateScrollBarCtrl(DWORD dwStyle, UINT nID)
{
    HWND h = ::CreateWindowExA(0, "SCROLLBAR", nullptr, dwStyle | WS_VISIBLE | WS_CHILD, 0, 0, 1, 1, m_hWnd,
                               (HMENU)(UINT_PTR)nID, AfxGetInstanceHandle(), nullptr);
    return h != nullptr;
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext)
{
    // GetPane makes an occupied cell fail, so two views cannot share one id.
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !pViewClass || GetPane(row, col))
        return FALSE;
    // The size belongs to the whole column and row, so the view created last in a column or row
    // decides it.
    m_pColInfo[col].nIdealSize = sizeInit.cx;
    m_pRowInfo[row].nIdealSize = sizeInit.cy;
    CObject* pObject = pViewClass->CreateObject();
    // The runtime class may create something that is not a window; such an object is deleted
    // below, and a null one passes harmlessly through delete.
    CWnd* pWnd = pObject && pObject->IsKindOf(RUNTIME_CLASS(CWnd)) ? static_cast<CWnd*>(pObject) : nullptr;
    if (!pWnd) {
        delete pObject;
        return FALSE;
    }
    // Panes have no border of their own: the splitter draws the edges.
    CCreateContext context;
    // Works on a copy, so the caller's context keeps its own m_pNewViewClass.
    if (pContext)
        context = *pContext;
    context.m_pNewViewClass = pViewClass;
    if (!pWnd->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW & ~WS_BORDER, CRect(0, 0, 0, 0), this,
                      UINT(IdFromRowCol(row, col)), &context))
        return FALSE;  // the view freed itself
    // While the splitter is hidden, the new pane keeps its empty rectangle until a later layout.
    if (m_hWnd && ::IsWindowVisible(m_hWnd))
        RecalcLayout();
    return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    // Zeroed first, so an index out of range yields zeros and not stale values.
    cyCur = cyMin = 0;
    if (row < 0 || row >= m_nRows)
        return;
    cyCur = m_pRowInfo[row].nCurSize;
    cyMin = m_pRowInfo[row].nMinSize;
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    if (row < 0 || row >= m_nRows)
        return;
    // Only stores the values, with negatives raised to zero; nothing moves until RecalcLayout
    // runs.
    m_pRowInfo[row].nIdealSize = std::max(0, cyIdeal);
    m_pRowInfo[row].nMinSize = std::max(0, cyMin);
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    cxCur = cxMin = 0;
    if (col < 0 || col >= m_nCols)
        return;
    cxCur = m_pColInfo[col].nCurSize;
    cxMin = m_pColInfo[col].nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    if (col < 0 || col >= m_nCols)
        return;
    m_pColInfo[col].nIdealSize = std::max(0, cxIdeal);
    m_pColInfo[col].nMinSize = std::max(0, cxMin);
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols)
        return nullptr;
    // Panes are found by child id, with no separate table to keep in step when one is created or
    // destroyed.
    HWND h = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
    return h ? CWnd::FromHandle(h) : nullptr;
}

// Accepts direct children only, so a view inside a nested splitter is not a pane of the outer one.
// The row and column are written only when the result is TRUE.
BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol)
{
    if (!pWnd || !pWnd->m_hWnd || ::GetParent(pWnd->m_hWnd) != m_hWnd)
        return FALSE;
    // The offset from the first pane id holds both indexes: 35 is row 2, column 3.
    int nID = ::GetDlgCtrlID(pWnd->m_hWnd) - AFX_IDW_PANE_FIRST;
    if (nID < 0 || nID / 16 >= m_nRows || nID % 16 >= m_nCols)
        return FALSE;
    if (pRow)
        *pRow = nID / 16;
    if (pCol)
        *pCol = nID % 16;
    return TRUE;
}

CWnd* CSplitterWnd::GetActivePane(int* pRow, int* pCol)
{
    CWnd* pView = nullptr;
    if (CFrameWnd* pFrame = GetParentFrame())
        pView = pFrame->GetActiveView();
    // The frame's active view may lie outside this splitter; the window with the focus is then
    // tried under the same test.
    if (!pView || !IsChildPane(pView, pRow, pCol)) {
        pView = CWnd::GetFocus();
        if (!pView || !IsChildPane(pView, pRow, pCol))
            return nullptr;
    }
    return pView;
}

void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd)
{
    // A given pWnd wins over the row and column.
    CWnd* pPane = pWnd ? pWnd : GetPane(row, col);
    if (!pPane)
        return;
    CFrameWnd* pFrame = GetParentFrame();
    // Views are activated through the frame so that it records which one is active; other windows
    // just get the focus.
    if (pFrame && pPane->IsKindOf(RUNTIME_CLASS(CView)))
        pFrame->SetActiveView(static_cast<CView*>(pPane));
    else
        pPane->SetFocus();
}

// ---- layout --------------------------------------------------------------------------------------
void CSplitterWnd::GetInsideRect(CRect& rect) const
{
    ::GetClientRect(m_hWnd, &rect);
    // The area left for panes and bars. A client area of 300 by 200 with a border of 2 gives 2 to
    // 298 across; a shared vertical scroll bar 17 wide moves the right edge to 281. The tests at
    // the end turn a negative extent into an empty one.
    rect.DeflateRect(m_cxBorder, m_cyBorder);
    if (m_bHasVScroll)
        rect.right -= ::GetSystemMetrics(SM_CXVSCROLL);
    if (m_bHasHScroll)
        rect.bottom -= ::GetSystemMetrics(SM_CYHSCROLL);
    if (rect.right < rect.left)
        rect.right = rect.left;
    if (rect.bottom < rect.top)
        rect.bottom = rect.top;
}

// Current sizes from the ideal and minimum sizes (see the class comment).
static void LayoutRowCol(CSplitterWnd::CRowColInfo* info, int n, int size, int gap)
{
    // Goes through the entries in order, giving each a gap, if one is visible before it, and its
    // ideal size; the last takes the rest. For size 300, gap 7 and ideals 100 and 50 before the
    // last, the sizes are 100, 50 and 136, which with two gaps make 300.
    int remaining = std::max(0, size);
    int lastVisible = -1;
    for (int i = 0; i < n; ++i) {
        CSplitterWnd::CRowColInfo& r = info[i];
        bool last = i == n - 1;
        r.nCurSize = 0;
        // The last entry is exempt from both tests, since its size comes from the remainder and
        // not from its ideal.
        if (!last && r.nIdealSize < r.nMinSize)
            continue;  // too small to be shown
        if (!last && r.nIdealSize <= 0)
            continue;
        int needGap = lastVisible >= 0 ? gap : 0;
        if (remaining <= needGap) {
            // Too little is left for a gap and a pane, so the previous entry is stretched to the
            // edge. Two columns in 105 pixels, with an ideal of 100 and a gap of 7, leave 5, and
            // the first becomes 105.
            if (last && lastVisible >= 0)
                info[lastVisible].nCurSize += remaining;
            remaining = 0;
            continue;
        }
        int avail = remaining - needGap;
        int want = last ? avail : std::min(r.nIdealSize, avail);
        // The first visible entry is shown even below its minimum, because no earlier one could
        // take the room. The amount handed over includes the unused gap: with 40 remaining and a
        // minimum of 50, the one before grows by 40.
        if (want < r.nMinSize && lastVisible >= 0) {
            // Below its minimum: not shown, the one before takes the room.
            info[lastVisible].nCurSize += remaining;
            remaining = 0;
            continue;
        }
        r.nCurSize = want;
        remaining = avail - want;
        lastVisible = i;
    }
}

void CSplitterWnd::RecalcLayout()
{
    if (!m_hWnd || m_nRows == 0 || m_nCols == 0)
        return;
    CRect inside;
    GetInsideRect(inside);
    // Columns and rows are solved independently, and the ideal sizes are left as they are, so a
    // pane squeezed out by a small window returns when there is room.
    LayoutRowCol(m_pColInfo, m_nCols, inside.Width(), m_cxSplitterGap);
    LayoutRowCol(m_pRowInfo, m_nRows, inside.Height(), m_cySplitterGap);

    // Room for all the panes plus a scroll bar for each row and column, so that the moves take
    // effect together in EndDeferWindowPos.
    HDWP hdwp = ::BeginDeferWindowPos(m_nRows * m_nCols + m_nRows + m_nCols);
    int x = inside.left;
    bool anyCol = false;
    for (int col = 0; col < m_nCols; ++col) {
        int cx = m_pColInfo[col].nCurSize;
        // A gap comes only between two visible columns. BarSpan counts the same way; a change in
        // one needs the same change in the other, or the bars will not lie between the panes.
        if (cx > 0 && anyCol)
            x += m_cxSplitterGap;
        int y = inside.top;
        bool anyRow = false;
        for (int row = 0; row < m_nRows; ++row) {
            int cy = m_pRowInfo[row].nCurSize;
            if (cy > 0 && anyRow)
                y += m_cySplitterGap;
            if (HWND h = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col))) {
                // A pane needs both its row and its column visible; otherwise it is hidden, not
                // destroyed.
                bool show = cx > 0 && cy > 0;
                hdwp = ::DeferWindowPos(hdwp, h, nullptr, x, y, std::max(cx, 0), std::max(cy, 0),
                                        SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
            }
            // Each row's scroll bar is placed once, during the pass for column 0, even when that
            // column itself is hidden.
            if (col == 0 && m_bHasVScroll)
                if (HWND hs = ::GetDlgItem(m_hWnd, AFX_IDW_VSCROLL_FIRST + row))
                    hdwp = ::DeferWindowPos(hdwp, hs, nullptr, inside.right, y, ::GetSystemMetrics(SM_CXVSCROLL), cy,
                                            SWP_NOZORDER | SWP_NOACTIVATE | (cy > 0 ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
            if (cy > 0) {
                y += cy;
                anyRow = true;
            }
        }
        if (m_bHasHScroll)
            if (HWND hs = ::GetDlgItem(m_hWnd, AFX_IDW_HSCROLL_FIRST + col))
                hdwp = ::DeferWindowPos(hdwp, hs, nullptr, x, inside.bottom, cx, ::GetSystemMetrics(SM_CYHSCROLL),
                                        SWP_NOZORDER | SWP_NOACTIVATE | (cx > 0 ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        if (cx > 0) {
            x += cx;
            anyCol = true;
        }
    }
    if (hdwp)
        ::EndDeferWindowPos(hdwp);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CSplitterWnd::OnSize(UINT nType, int, int)
{
    // Minimizing leaves no useful client area, so the current layout is kept until the window is
    // restored.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

// The bar after visible column (or row) i: from the end of i to the start of the next visible.
static bool BarSpan(const CSplitterWnd::CRowColInfo* info, int n, int start, int gap, int i, int& from, int& to)
{
    // With start 2, gap 7 and sizes 100, 0 and 60, entry 0 has its bar at 102 to 109. Entry 1 has
    // none because it is hidden, and entry 2 has none because nothing visible follows. from and to
    // are set only when the result is true.
    int pos = start;
    bool any = false;
    for (int k = 0; k < n; ++k) {
        if (info[k].nCurSize <= 0)
            continue;
        if (any)
            pos += gap;
        pos += info[k].nCurSize;
        any = true;
        if (k == i) {
            // Is there a visible one after it?
            for (int j = k + 1; j < n; ++j)
                if (info[j].nCurSize > 0) {
                    from = pos;
                    to = pos + gap;
                    return true;
                }
            return false;
        }
    }
    return false;
}

int CSplitterWnd::HitTest(CPoint pt) const
{
    CRect inside;
    GetInsideRect(inside);
    // Keeps out the border and the shared scroll bars, where no bar can be grabbed.
    if (!inside.PtInRect(pt))
        return noHit;
    int hitCol = -1, hitRow = -1;
    for (int col = 0; col < m_nCols; ++col) {
        int from, to;
        if (BarSpan(m_pColInfo, m_nCols, inside.left, m_cxSplitterGap, col, from, to) && pt.x >= from && pt.x < to)
            hitCol = col;
    }
    for (int row = 0; row < m_nRows; ++row) {
        int from, to;
        if (BarSpan(m_pRowInfo, m_nRows, inside.top, m_cySplitterGap, row, from, to) && pt.y >= from && pt.y < to)
            hitRow = row;
    }
    // Where two bars cross, the code packs both indexes: row 1 and column 2 give
    // splitterIntersection1 + 18. This is tested first, as either single bar would also match
    // there.
    if (hitCol >= 0 && hitRow >= 0)
        return splitterIntersection1 + hitRow * 16 + hitCol;
    // The h codes are bars between columns, which move sideways; the v codes are bars between
    // rows.
    if (hitCol >= 0)
        return hSplitterBar1 + hitCol;
    if (hitRow >= 0)
        return vSplitterBar1 + hitRow;
    return noHit;
}

void CSplitterWnd::GetHitRect(int ht, CRect& rect) const
{
    CRect inside;
    GetInsideRect(inside);
    // The reverse of HitTest. The rectangle stays empty when the code has no bar, such as after
    // the last visible column, and callers test for that.
    rect.SetRectEmpty();
    int from, to;
    // The ranges are tested from the highest code down, which depends on the v codes lying below
    // the h codes and those below the intersections.
    if (ht >= splitterIntersection1) {
        int row = (ht - splitterIntersection1) / 16, col = (ht - splitterIntersection1) % 16;
        int yFrom, yTo;
        if (BarSpan(m_pColInfo, m_nCols, inside.left, m_cxSplitterGap, col, from, to) &&
            BarSpan(m_pRowInfo, m_nRows, inside.top, m_cySplitterGap, row, yFrom, yTo))
            rect.SetRect(from, yFrom, to, yTo);
    } else if (ht >= hSplitterBar1) {
        if (BarSpan(m_pColInfo, m_nCols, inside.left, m_cxSplitterGap, ht - hSplitterBar1, from, to))
            rect.SetRect(from, inside.top, to, inside.bottom);
    } else if (ht >= vSplitterBar1) {
        if (BarSpan(m_pRowInfo, m_nRows, inside.top, m_cySplitterGap, ht - vSplitterBar1, from, to))
            rect.SetRect(inside.left, from, inside.right, to);
    }
}

// ---- drawing -----------------------------------------------------------------------------------------
void CSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect)
{
    if (!pDC) {
        // Asked to redraw that part.
        InvalidateRect(&rect);
        return;
    }
    HDC hdc = pDC->m_hDC;
    RECT r = rect;
    switch (nType) {
    case splitBorder:
        ::DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT);
        break;
    case splitBar:
    case splitBox:
    case splitIntersection:
        ::FillRect(hdc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
        // An intersection gets no raised edge, so no outline cuts across the bars that meet there.
        if (nType != splitIntersection)
            ::DrawEdge(hdc, &r, BDR_RAISEDINNER, BF_RECT);
        break;
    }
}

void CSplitterWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    ::FillRect(dc.m_hDC, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    CRect inside;
    GetInsideRect(inside);
    for (int col = 0; col < m_nCols; ++col) {
        CRect r;
        // Asks for every column, the last included; those without a bar come back empty and are
        // skipped.
        GetHitRect(hSplitterBar1 + col, r);
        if (!r.IsRectEmpty())
            OnDrawSplitter(&dc, splitBar, r);
    }
    for (int row = 0; row < m_nRows; ++row) {
        CRect r;
        GetHitRect(vSplitterBar1 + row, r);
        if (!r.IsRectEmpty())
            OnDrawSplitter(&dc, splitBar, r);
    }
    // Each visible pane gets a sunken edge in the room the border leaves round it.
    if (m_cxBorder > 0 && m_cyBorder > 0)
        for (int row = 0; row < m_nRows; ++row)
            for (int col = 0; col < m_nCols; ++col)
                if (HWND h = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col)))
                    if (::IsWindowVisible(h)) {
                        CRect r;
                        ::GetWindowRect(h, &r);
                        ScreenToClient(&r);
                        // The sunken edge is two pixels thick and drawn outside the pane's window,
                        // hence the growth by up to two on each side; a thinner border limits it.
                        r.InflateRect(std::min(m_cxBorder, 2), std::min(m_cyBorder, 2));
                        OnDrawSplitter(&dc, splitBorder, r);
                    }
}

// ---- tracking --------------------------------------------------------------------------------------
BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // Child windows pass WM_SETCURSOR to their parent too; only the splitter's own surface gets
    // the sizing cursors.
    if (nHitTest == HTCLIENT && pWnd == this) {
        CPoint pt;
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        int ht = m_bTracking ? m_htTrack : HitTest(pt);
        LPCSTR cursor = nullptr;
        if (ht >= splitterIntersection1)
            cursor = IDC_SIZEALL;
        else if (ht >= hSplitterBar1)
            cursor = IDC_SIZEWE;
        else if (ht >= vSplitterBar1)
            cursor = IDC_SIZENS;
        if (cursor) {
            ::SetCursor(::LoadCursor(nullptr, cursor));
            return TRUE;
        }
    }
    (void)message;
    return (BOOL)Default();
}

void CSplitterWnd::DrawTracker(const CRect& rect)
{
    // The second tracker is empty unless an intersection is dragged, so callers can pass both
    // without a test.
    if (rect.IsRectEmpty())
        return;
    // An inverted half-tone bar, drawn and taken away by the same call.
    HDC hdc = ::GetDCEx(m_hWnd, nullptr, DCX_CACHE | DCX_LOCKWINDOWUPDATE | DCX_CLIPSIBLINGS);
    static const WORD pattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    // CreateBitmap expects rows aligned to words, hence one WORD for each row of eight pixels.
    HBITMAP bmp = ::CreateBitmap(8, 8, 1, 1, pattern);
    HBRUSH brush = ::CreatePatternBrush(bmp);
    // The previous brush is selected again before deletion, because a brush still selected in a DC
    // must not be deleted.
    HGDIOBJ old = ::SelectObject(hdc, brush);
    ::PatBlt(hdc, rect.left, rect.top, rect.Width(), rect.Height(), PATINVERT);
    ::SelectObject(hdc, old);
    ::DeleteObject(brush);
    ::DeleteObject(bmp);
    ::ReleaseDC(m_hWnd, hdc);
}

void CSplitterWnd::StartTracking(int ht, CPoint pt)
{
    if (ht == noHit)
        return;
    CRect bar;
    GetHitRect(ht, bar);
    if (bar.IsRectEmpty())
        return;
    m_htTrack = ht;
    m_bTracking = TRUE;
    // The distance from the bar's corner to the mouse: pressing at x 105 on a bar starting at 102
    // stores 3, so the bar does not jump when the drag begins.
    m_ptTrackOffset = CPoint(pt.x - bar.left, pt.y - bar.top);
    GetInsideRect(m_rectLimit);
    m_rectTracker.SetRectEmpty();
    m_rectTracker2.SetRectEmpty();
    // An intersection drags two full-length bars, the column bar in m_rectTracker and the row bar
    // in m_rectTracker2. A single bar of either kind uses m_rectTracker alone.
    if (ht >= splitterIntersection1) {
        int row = (ht - splitterIntersection1) / 16, col = (ht - splitterIntersection1) % 16;
        GetHitRect(hSplitterBar1 + col, m_rectTracker);
        GetHitRect(vSplitterBar1 + row, m_rectTracker2);
    } else {
        m_rectTracker = bar;
    }
    // Capture keeps mouse moves coming when the pointer leaves the window, and focus brings Escape
    // and Enter to OnKeyDown.
    SetCapture();
    SetFocus();
    // Drawing inverts the screen, so each DrawTracker call from here on must be matched by a
    // second one with the same rectangle.
    DrawTracker(m_rectTracker);
    DrawTracker(m_rectTracker2);
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint pt)
{
    // A new press during a drag is ignored; restarting would lose the rectangles needed to erase
    // the bars on screen.
    if (m_bTracking)
        return;
    StartTracking(HitTest(pt), pt);
}

void CSplitterWnd::OnMouseMove(UINT, CPoint pt)
{
    if (!m_bTracking) {
        Default();
        return;
    }
    CRect r1 = m_rectTracker, r2 = m_rectTracker2;
    bool horz = m_htTrack >= hSplitterBar1;   // a vertical bar moves left/right
    bool vert = m_htTrack < hSplitterBar1 || m_htTrack >= splitterIntersection1;
    if (m_htTrack >= splitterIntersection1) {
        horz = vert = true;
    }
    // The bar is held wholly inside the limits: with an inside area of 2 to 298 and a bar 7 wide,
    // its left edge stays between 2 and 291.
    if (horz && !r1.IsRectEmpty()) {
        // The bar keeps the place where it was grabbed under the mouse.
        int x = std::max(int(m_rectLimit.left), std::min(int(pt.x - m_ptTrackOffset.x), int(m_rectLimit.right) - r1.Width()));
        r1.OffsetRect(x - r1.left, 0);
    }
    // The row bar is the second tracker for an intersection but the first when dragged alone.
    CRect& rowTracker = m_htTrack >= splitterIntersection1 ? r2 : r1;
    if (vert && !rowTracker.IsRectEmpty()) {
        int y = std::max(int(m_rectLimit.top),
                         std::min(int(pt.y - m_ptTrackOffset.y), int(m_rectLimit.bottom) - rowTracker.Height()));
        rowTracker.OffsetRect(0, y - rowTracker.top);
    }
    // Erases at the old rectangles before storing the new ones. If nothing moved, as when the
    // mouse is beyond the limit, drawing is skipped to avoid flicker.
    if (r1 != m_rectTracker || r2 != m_rectTracker2) {
        DrawTracker(m_rectTracker);
        DrawTracker(m_rectTracker2);
        m_rectTracker = r1;
        m_rectTracker2 = r2;
        DrawTracker(m_rectTracker);
        DrawTracker(m_rectTracker2);
    }
}

void CSplitterWnd::StopTracking(BOOL bAccept)
{
    if (!m_bTracking)
        return;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight back to this window;
    // OnCaptureChanged would otherwise start a cancel inside this call.
    m_bTracking = FALSE;
    // The bars are inverted away before RecalcLayout moves the panes, while the pixels beneath are
    // still the ones they were drawn on.
    DrawTracker(m_rectTracker);
    DrawTracker(m_rectTracker2);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (!bAccept)
        return;
    CRect inside;
    GetInsideRect(inside);
    // The bar's new place sets the ideal size of the row or column before it.
    auto startOf = [](const CRowColInfo* info, int i, int start, int gap) {
        // Finds where entry i begins, past the visible entries before it and their gaps. With
        // start 2, a first column of 100 and a gap of 7, column 1 begins at 109; dropping its bar
        // at 169 gives an ideal size of 60.
        int pos = start;
        bool any = false;
        for (int k = 0; k < i; ++k)
            if (info[k].nCurSize > 0) {
                pos += (any ? gap : 0) + info[k].nCurSize;
                any = true;
            }
        return pos + (any ? gap : 0);
    };
    if (m_htTrack >= splitterIntersection1) {
        int row = (m_htTrack - splitterIntersection1) / 16, col = (m_htTrack - splitterIntersection1) % 16;
        m_pColInfo[col].nIdealSize = std::max(0, int(m_rectTracker.left) - startOf(m_pColInfo, col, inside.left, m_cxSplitterGap));
        m_pRowInfo[row].nIdealSize = std::max(0, int(m_rectTracker2.top) - startOf(m_pRowInfo, row, inside.top, m_cySplitterGap));
    } else if (m_htTrack >= hSplitterBar1) {
        int col = m_htTrack - hSplitterBar1;
        // Only the column before the bar changes its ideal size; the later ones keep theirs and
        // the last absorbs the difference. A bar dragged back to the column's start gives 0, which
        // hides the column.
        m_pColInfo[col].nIdealSize = std::max(0, int(m_rectTracker.left) - startOf(m_pColInfo, col, inside.left, m_cxSplitterGap));
    } else if (m_htTrack >= vSplitterBar1) {
        int row = m_htTrack - vSplitterBar1;
        m_pRowInfo[row].nIdealSize = std::max(0, int(m_rectTracker.top) - startOf(m_pRowInfo, row, inside.top, m_cySplitterGap));
    }
    RecalcLayout();
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint) { StopTracking(TRUE); }

void CSplitterWnd::OnCaptureChanged(CWnd* pWnd)
{
    // Another window taking the capture ends the drag without applying it, since the button
    // release would no longer arrive here.
    if (m_bTracking && pWnd != this)
        StopTracking(FALSE);
}

void CSplitterWnd::OnKeyDown(UINT nChar, UINT, UINT)
{
    // Escape drops the drag and Enter accepts it where the bar stands; outside a drag both keys
    // get default handling.
    if (m_bTracking && nChar == VK_ESCAPE)
        StopTracking(FALSE);
    else if (m_bTracking && nChar == VK_RETURN)
        StopTracking(TRUE);
    else
        Default();
}

// ---- commands go to the frame ------------------------------------------------------------------------
BOOL CSplitterWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The splitter gets the first chance at a command; what it does not handle is sent to the
    // parent, whose nonzero answer counts as handled.
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    HWND hParent = ::GetParent(m_hWnd);
    return hParent && ::SendMessage(hParent, WM_COMMAND, wParam, lParam);
}

BOOL CSplitterWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (CWnd::OnNotify(wParam, lParam, pResult))
        return TRUE;
    HWND hParent = ::GetParent(m_hWnd);
    // Without a parent, *pResult is left alone. With one, the notification always counts as
    // handled and the parent's answer becomes the result, even when it is zero.
    if (!hParent)
        return FALSE;
    *pResult = ::SendMessage(hParent, WM_NOTIFY, wParam, lParam);
    return TRUE;
}

BOOL CSplitterWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
