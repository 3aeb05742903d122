/*
 * Repaints a push button after input and draws a bitmap in a static control. The button decides
 * once, at construction, whether it needs the extra repaints. Its input handlers let the system
 * control act first through Default, then invalidate the window, so that EraseBackground runs
 * again. The bitmap control works in OnPaint, which may resize the window once before drawing, so
 * its flags must be set before the first paint.
 */
#include "KWFButton.h"

#include "KWFGdiPlus.h"
#include "KWFUxTheme.h"

IMPLEMENT_DYNCREATE(CKWFButton, CButton)

// ---- CKWFButton -----------------------------------------------------------------------

CKWFButton::CKWFButton() : m_bRepaint(IsClearTypeEnabled() && !IsThemed()) {}

bool CKWFButton::EraseBackground(CDC* pDC)
{
    if (!m_bRepaint)
        return Default() != 0;
    DrawParentBackground(this, pDC, nullptr);
    return true;
}

BOOL CKWFButton::OnEraseBkgnd(CDC* pDC) { return EraseBackground(pDC); }

void CKWFButton::OnLButtonDown(UINT, CPoint)
{
    // Default can run code that destroys the window, hence the handle test that follows.
    Default();
    if (!m_bRepaint || !m_hWnd)
        return;
    // The pressed look settles before the background is drawn again.
    ::Sleep(250);
    Invalidate(TRUE);
    KillTimer(REPAINT_TIMER);
    // A second repaint comes about 100 ms later; OnTimer kills the timer on its first tick, so it
    // fires once per press.
    SetTimer(REPAINT_TIMER, 100, nullptr);
}

void CKWFButton::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != REPAINT_TIMER) {
        Default();
        return;
    }
    KillTimer(REPAINT_TIMER);
    Invalidate();
}

void CKWFButton::OnKeyDown(UINT, UINT, UINT)
{
    Default();
    if (!m_bRepaint)
        return;
    ::Sleep(250);
    Invalidate();
}

void CKWFButton::OnSetFocus(CWnd*)
{
    Default();
    if (m_bRepaint)
        Invalidate();
}

void CKWFButton::OnKillFocus(CWnd*)
{
    Default();
    if (m_bRepaint)
        Invalidate();
}

BEGIN_MESSAGE_MAP(CKWFButton, CButton)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_TIMER()
    ON_WM_KEYDOWN()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

// ---- CKWFStaticBmp --------------------------------------------------------------------

HRESULT CKWFStaticBmp::LoadBitmap(UINT nBitmapId)
{
    // The old bitmap goes first because LoadBitmap attaches to an empty object; a failed load
    // leaves none.
    m_bitmap.DeleteObject();
    if (!m_bitmap.LoadBitmap(nBitmapId))
        return E_FAIL;
    return S_OK;
}

void CKWFStaticBmp::OnPaint()
{
    // Constructed ahead of the early returns because it validates the update region; without it
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (!m_bitmap.GetSafeHandle())
        return;
    BITMAP bm{};
    if (!m_bitmap.GetBitmap(&bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return;
    CDC mem;
    if (!mem.CreateCompatibleDC(&dc))
        return;
    CBitmap* old = mem.SelectObject(&m_bitmap);
    dc.SetStretchBltMode(COLORONCOLOR);
    CWnd* parent = GetParent();
    if (m_bNaturalSize) {
        if (!m_bSized && parent) {
            SetWindowPos(nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            m_bSized = TRUE;
        }
        if (m_bTransparent)
            ::TransparentBlt(dc.m_hDC, 0, 0, bm.bmWidth, bm.bmHeight, mem.m_hDC, 0, 0, bm.bmWidth, bm.bmHeight,
                             m_transparentColor);
        else
            dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
        return;
    }
    CRect client;
    GetClientRect(&client);
    if (m_bFit && !m_bFitted && parent) {
        RECT fit = {0, 0, bm.bmWidth, bm.bmHeight};
        FitRectKeepAspectRect(client, &fit, m_nAlignment, 0);
        CRect rc(fit);
        // SetWindowPos places a child window in its parent's coordinates.
        ClientToScreen(&rc);
        parent->ScreenToClient(&rc);
        // Room for the control's own border around the fitted picture.
        int border = 0;
        if (GetExStyle() & WS_EX_CLIENTEDGE)
            border += 2;
        if (GetStyle() & SS_SUNKEN)
            border += 1;
        // With both styles the border is 3: a picture spanning 10 to 110 becomes 7 to 113. An edge
        // nearer the origin than the border is not moved.
        if (rc.left >= border)
            rc.left -= border;
        if (rc.top >= border)
            rc.top -= border;
        rc.right += border;
        rc.bottom += border;
        SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        m_bFitted = TRUE;
        // The resize changed the client area, and the stretch below fills the new one.
        GetClientRect(&client);
    }
    dc.StretchBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    mem.SelectObject(old);
}

BEGIN_MESSAGE_MAP(CKWFStaticBmp, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()
