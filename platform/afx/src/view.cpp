// CView, CScrollView and CFormView.
#include "afxwin.h"

#include <vector>

#include "wndstate.h"

// Implements views that show a document, scroll over content larger than the window, or are built
// from a dialog template. A view is tied to its document in Create and released from it in the
// destructor, and it deletes itself after its window is destroyed. Painting goes from OnPaint
// through OnPrepareDC to OnDraw, where the scrolling class shifts the origin. The scroll bars
// themselves hold the scroll position, so scrolling, resizing and painting all read it from there.
// A form takes its scroll size from its template and otherwise relies on the scrolling class.
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)
IMPLEMENT_DYNAMIC(CFormView, CScrollView)

// ---- CView ---------------------------------------------------------------------------------
CView::CView() : m_pDocument(nullptr) {}
CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    // Fills in a class only if the caller chose none.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
    cs.style |= WS_CLIPSIBLINGS;
    // A view's border is the sunken client edge.
    if (cs.style & WS_BORDER) {
        cs.dwExStyle |= WS_EX_CLIENTEDGE;
        cs.style &= ~WS_BORDER;
    }
    return TRUE;
}

BOOL CView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                   UINT nID, CCreateContext* pContext)
{
    // Set before the window exists, so that handlers running during creation can already reach the
    // document. The document learns of the view only after creation succeeded.
    if (pContext && pContext->m_pCurrentDoc)
        m_pDocument = pContext->m_pCurrentDoc;
    if (!CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext))
        return FALSE;
    if (pContext && pContext->m_pCurrentDoc)
        pContext->m_pCurrentDoc->AddView(this);
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpcs) { return CWnd::OnCreate(lpcs); }

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

// An override that decides by itself when printing ends must set m_bContinuePrinting after calling
// this, since the value is overwritten here.
void CView::OnPrepareDC(CDC*, CPrintInfo* pInfo)
{
    // Without a known last page only page 1 prints.
    if (pInfo)
        pInfo->m_bContinuePrinting = pInfo->GetMaxPage() != 0xFFFF || pInfo->m_nCurPage == 1;
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*)
{
    // The activated view takes the focus when its frame is the active window.
    if (bActivate && pActivateView == this && m_hWnd) {
        HWND hTop = ::GetAncestor(m_hWnd, GA_ROOT);
        // Focus already inside the view, for example in an edit control, is left where it is.
        if (hTop && ::GetActiveWindow() == hTop && ::GetFocus() != m_hWnd && !::IsChild(m_hWnd, ::GetFocus()))
            ::SetFocus(m_hWnd);
    }
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    // The default handling comes first, because an answer that refuses activation must also leave
    // the active view unchanged.
    int nResult = (int)Default();
    if (nResult == MA_NOACTIVATE || nResult == MA_NOACTIVATEANDEAT)
        return nResult;
    (void)pDesktopWnd;
    (void)nHitTest;
    (void)message;
    // A click makes this the frame's active view.
    if (CFrameWnd* pFrame = GetParentFrame())
        if (pFrame->GetActiveView() != this)
            pFrame->SetActiveView(this);
    return nResult;
}

// Takes the view out of its frame while the window still exists; otherwise the frame would keep a
// pointer to an object that is about to be deleted.
void CView::OnDestroy()
{
    if (CFrameWnd* pFrame = GetParentFrame())
        if (pFrame->GetActiveView() == this)
            pFrame->SetActiveView(nullptr, FALSE);
    Default();
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    // Must come before OnDraw, so that drawing code can use document coordinates whatever the
    // scroll position.
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

LRESULT CView::OnInitialUpdateMsg(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The view first, then its document.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The view must therefore be allocated with new, and nobody may use it once its window has been
// destroyed.
void CView::PostNcDestroy() { delete this; }

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_PAINT()
    ON_WM_MOUSEACTIVATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMsg)
END_MESSAGE_MAP()

// ---- CScrollView ---------------------------------------------------------------------------
// Scrolls the client area and moves every child window with it (all of them, also those
// outside the visible part, which not every ScrollWindow implementation moves).
static void ScrollContent(HWND hWnd, int dx, int dy)
{
    ::ScrollWindowEx(hWnd, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
    // Counts the children first to size the deferred batch, which then moves them all together.
    int n = 0;
    for (HWND h = ::GetTopWindow(hWnd); h; h = ::GetWindow(h, GW_HWNDNEXT))
        ++n;
    HDWP hdwp = ::BeginDeferWindowPos(n);
    // DeferWindowPos may return a different handle, or null on failure, so each result replaces
    // the last and a null ends the loop.
    for (HWND h = ::GetTopWindow(hWnd); h && hdwp; h = ::GetWindow(h, GW_HWNDNEXT)) {
        RECT r;
        ::GetWindowRect(h, &r);
        ::MapWindowPoints(nullptr, hWnd, (LPPOINT)&r, 2);
        hdwp = ::DeferWindowPos(hdwp, h, nullptr, r.left + dx, r.top + dy, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (hdwp)
        ::EndDeferWindowPos(hdwp);
}

const SIZE CScrollView::sizeDefault = {0, 0};

CScrollView::CScrollView() : m_nMapMode(0), m_bInsideUpdate(FALSE) {}

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    // Only MM_TEXT is used by the system: logical units are pixels.
    m_totalDev = sizeTotal;
    m_pageDev = sizePage;
    m_lineDev = sizeLine;
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    if (m_hWnd)
        UpdateBars();
}

// An axis without a scroll bar counts as position 0.
CPoint CScrollView::GetDeviceScrollPosition() const
{
    CPoint pt(0, 0);
    if (GetStyle() & WS_HSCROLL)
        pt.x = ::GetScrollPos(m_hWnd, SB_HORZ);
    if (GetStyle() & WS_VSCROLL)
        pt.y = ::GetScrollPos(m_hWnd, SB_VERT);
    return pt;
}

CPoint CScrollView::GetScrollPosition() const { return GetDeviceScrollPosition(); }

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const
{
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

void CScrollView::UpdateBars()
{
    // Showing or hiding a bar changes the client area, which sends WM_SIZE and leads back here
    // through OnSize. The flag stops that recursion.
    if (m_bInsideUpdate || !m_hWnd)
        return;
    m_bInsideUpdate = TRUE;
    // Client size without the scroll bars.
    CRect rc;
    GetClientRect(&rc);
    CSize client = rc.Size();
    DWORD style = GetStyle();
    // Adds the present bars back, so that the decision does not depend on which bars happen to be
    // showing.
    if (style & WS_VSCROLL)
        client.cx += ::GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL)
        client.cy += ::GetSystemMetrics(SM_CYHSCROLL);
    bool needH = m_totalDev.cx > client.cx;
    bool needV = m_totalDev.cy > client.cy;
    // One bar takes space from the other axis and can make the second necessary. With 17 pixel
    // bars, a 300 by 200 area and content of 290 by 400, the vertical bar leaves 283 pixels of
    // width, so a horizontal bar is needed too.
    if (needH && !needV)
        needV = m_totalDev.cy > client.cy - ::GetSystemMetrics(SM_CYHSCROLL);
    if (needV && !needH)
        needH = m_totalDev.cx > client.cx - ::GetSystemMetrics(SM_CXVSCROLL);
    if (needV)
        client.cx -= ::GetSystemMetrics(SM_CXVSCROLL);
    if (needH)
        client.cy -= ::GetSystemMetrics(SM_CYHSCROLL);

    // Read before the ranges change below, since SetScrollInfo may adjust the stored position.
    CPoint oldPos = GetDeviceScrollPosition();
    CPoint newPos = oldPos;
    int maxX = needH ? m_totalDev.cx - client.cx : 0;
    int maxY = needV ? m_totalDev.cy - client.cy : 0;
    if (newPos.x > maxX) newPos.x = maxX;
    if (newPos.y > maxY) newPos.y = maxY;
    if (newPos.x < 0) newPos.x = 0;
    if (newPos.y < 0) newPos.y = 0;
    // When the window grows, the old position can lie past the new limit. Going from 217 to 100
    // moves the content down by 117 pixels, in step with the new bar position.
    if (newPos != oldPos)
        ScrollContent(m_hWnd, oldPos.x - newPos.x, oldPos.y - newPos.y);

    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_PAGE | SIF_RANGE | SIF_POS;
    si.nMin = 0;
    // The range is inclusive. With a total of 290 and a page of 283, the highest position is 289 -
    // 283 + 1 = 7, the same as maxX.
    si.nMax = needH ? m_totalDev.cx - 1 : 0;
    si.nPage = needH ? (UINT)client.cx : 0;
    si.nPos = newPos.x;
    ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
    ::ShowScrollBar(m_hWnd, SB_HORZ, needH);
    si.nMax = needV ? m_totalDev.cy - 1 : 0;
    si.nPage = needV ? (UINT)client.cy : 0;
    si.nPos = newPos.y;
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    ::ShowScrollBar(m_hWnd, SB_VERT, needV);
    m_bInsideUpdate = FALSE;
}

// Positions outside the range are clamped by OnScrollBy.
void CScrollView::ScrollToPosition(POINT pt)
{
    CPoint cur = GetDeviceScrollPosition();
    OnScrollBy(CSize(pt.x - cur.x, pt.y - cur.y), TRUE);
}

// The code packs both axes: the horizontal action in the low byte, the vertical one in the high
// byte, and 0xFF for an axis that stays put.
BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll)
{
    CPoint cur = GetDeviceScrollPosition();
    CSize delta(0, 0);
    auto step = [&](UINT code, int bar, int cur1, int line, int page) -> int {
        switch (code) {
        case SB_TOP: return -cur1;
        // Larger than any normal range, yet small enough that adding the current position does not
        // overflow; OnScrollBy cuts it down to the limit.
        case SB_BOTTOM: return 0x7FFFFFFF / 2;
        case SB_LINEUP: return -line;
        case SB_LINEDOWN: return line;
        case SB_PAGEUP: return -page;
        case SB_PAGEDOWN: return page;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_TRACKPOS;
            // The position in the scroll message has only 16 bits, so the full tracking position
            // is read from the bar. The message's value is the fallback.
            if (::GetScrollInfo(m_hWnd, bar, &si))
                return si.nTrackPos - cur1;
            return (int)nPos - cur1;
        }
        default: return 0;
        }
    };
    UINT hCode = LOBYTE(nScrollCode), vCode = HIBYTE(nScrollCode);
    if (hCode != 0xFF)
        delta.cx = step(hCode, SB_HORZ, cur.x, m_lineDev.cx, m_pageDev.cx);
    if (vCode != 0xFF)
        delta.cy = step(vCode, SB_VERT, cur.y, m_lineDev.cy, m_pageDev.cy);
    return OnScrollBy(delta, bDoScroll);
}

// Returns whether the position changes, and with bDoScroll FALSE only tests that. At position 90
// with a limit of 100, a request for 30 ends at 100 and moves the content by -10.
BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    CPoint cur = GetDeviceScrollPosition();
    CPoint pos = cur;
    if (GetStyle() & WS_HSCROLL) {
        int maxX = GetScrollLimit(SB_HORZ);
        pos.x = std::max(0, std::min(maxX, (int)(cur.x + sizeScroll.cx)));
    }
    if (GetStyle() & WS_VSCROLL) {
        int maxY = GetScrollLimit(SB_VERT);
        pos.y = std::max(0, std::min(maxY, (int)(cur.y + sizeScroll.cy)));
    }
    if (pos == cur)
        return FALSE;
    if (bDoScroll) {
        ScrollContent(m_hWnd, cur.x - pos.x, cur.y - pos.y);
        if (pos.x != cur.x)
            SetScrollPos(SB_HORZ, pos.x);
        if (pos.y != cur.y)
            SetScrollPos(SB_VERT, pos.y);
    }
    return TRUE;
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    CView::OnPrepareDC(pDC, pInfo);
    if (pInfo)
        return;  // a printed page is not scrolled
    CPoint pt = GetDeviceScrollPosition();
    // At scroll position 120, logical y 120 lands on the top row of the client area.
    pDC->SetViewportOrg(-pt.x, -pt.y);
}

void CScrollView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    UpdateBars();
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // A non-null pScrollBar means a scroll bar control rather than the view's own bar, so the view
    // must not scroll.
    if (pScrollBar) {
        CWnd::OnHScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    OnScroll(MAKEWORD(nSBCode, 0xFF), nPos);
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (pScrollBar) {
        CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    OnScroll(MAKEWORD(0xFF, nSBCode), nPos);
}

BOOL CScrollView::OnMouseWheel(UINT, short zDelta, CPoint)
{
    if (!(GetStyle() & (WS_VSCROLL | WS_HSCROLL)))
        return FALSE;
    // Three lines per notch; a positive delta turns away from the user and scrolls up. A delta of
    // 120 gives -3 lines, -240 gives 6.
    int lines = -zDelta / WHEEL_DELTA * 3;
    // The wheel moves the content sideways only when there is no vertical bar.
    if (GetStyle() & WS_VSCROLL)
        return OnScrollBy(CSize(0, lines * m_lineDev.cy), TRUE);
    return OnScrollBy(CSize(lines * m_lineDev.cx, 0), TRUE);
}

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

// ---- CFormView -----------------------------------------------------------------------------
CFormView::CFormView(UINT nIDTemplate) : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_hWndFocus(nullptr) {}

CFormView::CFormView(LPCSTR lpszTemplateName) : m_lpszTemplateName(lpszTemplateName), m_hWndFocus(nullptr) {}

BOOL CFormView::Create(LPCSTR, LPCSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                       CCreateContext* pContext)
{
    if (m_hWnd)
        return FALSE;
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRes = ::FindResource(hInst, m_lpszTemplateName, RT_DIALOG);
    if (!hRes) {
        // Falls back to the program's own module when the resource module lacks the template.
        hInst = AfxGetInstanceHandle();
        hRes = ::FindResource(hInst, m_lpszTemplateName, RT_DIALOG);
    }
    if (!hRes)
        return FALSE;
    DWORD size = ::SizeofResource(hInst, hRes);
    const BYTE* p = (const BYTE*)::LockResource(::LoadResource(hInst, hRes));
    if (!p || size < sizeof(DLGTEMPLATE))
        return FALSE;
    // A form is a child dialog: take away what makes the template a top-level window.
    std::vector<BYTE> tmpl(p, p + size);
    // An extended template starts with version 1 and signature 0xFFFF and has its style at byte
    // 12; in the plain format the style comes first. The copy is needed because resource memory is
    // not to be written to.
    bool isEx = size >= 16 && ((const WORD*)p)[0] == 1 && ((const WORD*)p)[1] == 0xFFFF;
    DWORD* pStyle = (DWORD*)(tmpl.data() + (isEx ? 12 : 0));
    DWORD style = *pStyle;
    style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE |
               DS_MODALFRAME | DS_CENTER | DS_SYSMODAL);
    // Only these styles are taken from the caller; the rest come from the template. WS_VISIBLE was
    // removed above, so the form appears only after it has its final place.
    style |= WS_CHILD | DS_CONTROL | (dwStyle & (WS_BORDER | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP));
    *pStyle = style;

    if (pContext && pContext->m_pCurrentDoc)
        m_pDocument = pContext->m_pCurrentDoc;
    // Connects the window being created to this object, so its first messages already arrive here.
    // The hook must come off right after the call, or the next window created would be caught.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParam(hInst, (LPCDLGTEMPLATE)tmpl.data(), pParentWnd ? pParentWnd->m_hWnd : nullptr,
                                            AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (!hWnd) {
        if (m_hWnd)
            Detach();
        return FALSE;
    }
    SetDlgCtrlID((int)nID);
    // The template's size is the scroll size.
    CRect rcTemplate;
    // The size has to be read before SetWindowPos fits the form into its pane, because the
    // template's size is lost after that.
    GetWindowRect(&rcTemplate);
    SetScrollSizes(MM_TEXT, rcTemplate.Size());
    SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (dwStyle & WS_VISIBLE)
        ShowWindow(SW_SHOWNORMAL);
    if (pContext && pContext->m_pCurrentDoc)
        pContext->m_pCurrentDoc->AddView(this);
    return TRUE;
}

LRESULT CFormView::HandleInitDialog(WPARAM, LPARAM) { return Default(); }

void CFormView::OnInitialUpdate()
{
    // Fills the controls from the members before the base class triggers the first OnUpdate.
    UpdateData(FALSE);
    CScrollView::OnInitialUpdate();
}

void CFormView::OnSetFocus(CWnd*) { Default(); }

BOOL CFormView::PreTranslateMessage(MSG* pMsg)
{
    if (CScrollView::PreTranslateMessage(pMsg))
        return TRUE;
    // Messages for windows outside the form are left alone, so its dialog key handling does not
    // take their input.
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    return PreTranslateInput(pMsg);
}

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()
