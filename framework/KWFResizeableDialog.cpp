/*
 * Connects the layout engine CResizeableWnd to two MFC window kinds, a dialog and a form view,
 * which both inherit from it. Each records its initial layout once its controls exist, then
 * applies it on size changes against the initial client size m_rcInitial and keeps the latest size
 * in m_rcLast. Messages pass through the engine's filter before the message map, while
 * notifications reach it after the base class. The dialog also limits how small it can be dragged;
 * the form view scrolls instead when it gets smaller than its template.
 */
#include "KWFResizeableDialog.h"

#include "KWFApp.h"

// ---- dialog --------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CKWFResizeableDialog, CBCGDialog)

CKWFResizeableDialog::CKWFResizeableDialog(UINT nIDTemplate, CWnd* pParentWnd, BYTE bSizeGrip)
    : CBCGDialog(nIDTemplate, pParentWnd), CResizeableWnd(this, nIDTemplate, bSizeGrip)
{
}

CKWFResizeableDialog::~CKWFResizeableDialog() = default;

BOOL CKWFResizeableDialog::OnInitDialog()
{
    CBCGDialog::OnInitDialog();
    // Runs after the base call, whose data exchange attaches the control members to their windows.
    InitLayout();
    return TRUE;
}

BOOL CKWFResizeableDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The base and its handlers go first; the engine then sees the same notification but cannot
    // change the result.
    BOOL bResult = CBCGDialog::OnNotify(wParam, lParam, pResult);
    CResizeableWnd::OnNotify((NMHDR*)lParam);
    return bResult;
}

BOOL CKWFResizeableDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // A filtered message ends here: neither the message map nor the base class sees it. pResult
    // may be null when the caller wants no result.
    if (FilterMessage(message, wParam)) {
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    return CBCGDialog::OnWndMsg(message, wParam, lParam, pResult);
}

// Calls past CBCGDialog on purpose of the code path: only CDialog's painting runs.
void CKWFResizeableDialog::OnPaint() { CDialog::OnPaint(); }

void CKWFResizeableDialog::OnSize(UINT nType, int cx, int cy)
{
    CBCGDialog::OnSize(nType, cx, cy);
    // A minimised window has no useful client size, so controls and m_rcLast keep their state
    // until it is restored.
    if (nType == SIZE_MINIMIZED || !m_hWnd)
        return;
    CaptureBackground();
    ApplyLayout(cx, cy, m_rcInitial.Width(), m_rcInitial.Height());
    GetClientRect(&m_rcLast);
}

void CKWFResizeableDialog::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    if (m_hWnd) {
        HDC hdc = ::GetDC(nullptr);
        int dpiX = ::GetDeviceCaps(hdc, LOGPIXELSX);
        int dpiY = ::GetDeviceCaps(hdc, LOGPIXELSY);
        ::ReleaseDC(nullptr, hdc);

        DWORD style = GetStyle();
        int frameW = 0, frameH = 0;
        // WS_CAPTION consists of two bits, one of them WS_BORDER, so the whole mask is compared; a
        // window with just a border must not count as captioned.
        if ((style & WS_CAPTION) == WS_CAPTION)
            frameH += ::GetSystemMetrics(SM_CYCAPTION);
        if (style & WS_THICKFRAME) {
            frameW += 2 * ::GetSystemMetrics(SM_CXFRAME);
            frameH += 2 * ::GetSystemMetrics(SM_CYFRAME);
        }
        // m_rcInitial holds a client size, while tracking sizes measure the whole window, so the
        // frame is added. Pending growth is merged once and then zeroed, because this message
        // arrives many times: 400 with 50 pending becomes 450 and stays there. While the initial
        // width is still 0, the growth remains pending.
        if (m_rcInitial.Width() != 0) {
            m_rcInitial.right += m_nPendingWidthGrowth;
            m_nPendingWidthGrowth = 0;
            lpMMI->ptMinTrackSize.x = m_rcInitial.Width() + frameW;
        }
        if (m_rcInitial.Height() != 0) {
            m_rcInitial.bottom += m_nPendingHeightGrowth;
            m_nPendingHeightGrowth = 0;
            lpMMI->ptMinTrackSize.y = m_rcInitial.Height() + frameH;
        }
        RECT work;
        // The work area leaves out the taskbar, so a maximised dialog does not cover it; the
        // system metrics serve only if the query fails.
        if (::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) {
            lpMMI->ptMaxPosition.x = work.left;
            lpMMI->ptMaxPosition.y = work.top;
            lpMMI->ptMaxSize.x = work.right - work.left;
            lpMMI->ptMaxSize.y = work.bottom - work.top;
        } else {
            lpMMI->ptMaxPosition.x = 0;
            lpMMI->ptMaxPosition.y = 0;
            lpMMI->ptMaxSize.x = ::GetSystemMetrics(SM_CXMAXIMIZED);
            lpMMI->ptMaxSize.y = ::GetSystemMetrics(SM_CYMAXIMIZED);
        }
        if (m_nSizeFlags & SIZE_FIX_WIDTH)
            lpMMI->ptMaxTrackSize.x = m_rcInitial.Width();
        if (m_nSizeFlags & SIZE_FIX_HEIGHT)
            lpMMI->ptMaxTrackSize.y = m_rcInitial.Height();
        lpMMI->ptMinTrackSize.x *= dpiX / 96;
        lpMMI->ptMinTrackSize.y *= dpiY / 96;
    }
    CBCGDialog::OnGetMinMaxInfo(lpMMI);
}

void CKWFResizeableDialog::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The application may minimise this dialog together with its main window.
    if (CKWFWinAppBase* app = KwfGetAppBase())
        if (app->OnDialogSysCommand(nID))
            return;
    CBCGDialog::OnSysCommand(nID, lParam);
}

HBRUSH CKWFResizeableDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // A null brush means that the engine has no say in this control, and the base class chooses.
    // Note the swapped order of window and device context.
    if (HBRUSH h = CResizeableWnd::OnCtlColor(pWnd, pDC, nCtlColor))
        return h;
    return CBCGDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

BEGIN_MESSAGE_MAP(CKWFResizeableDialog, CBCGDialog)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_SYSCOMMAND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// ---- form view -----------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CKWFResizeableFormView, CFormView)

CKWFResizeableFormView::CKWFResizeableFormView() : CFormView((UINT)0), CResizeableWnd(this, 0, FALSE) {}

CKWFResizeableFormView::CKWFResizeableFormView(UINT nIDTemplate, BYTE bSizeGrip)
    : CFormView(nIDTemplate), CResizeableWnd(this, nIDTemplate, bSizeGrip)
{
}

CKWFResizeableFormView::~CKWFResizeableFormView() = default;

BOOL CKWFResizeableFormView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    BOOL bResult = CFormView::OnNotify(wParam, lParam, pResult);
    CResizeableWnd::OnNotify((NMHDR*)lParam);
    return bResult;
}

BOOL CKWFResizeableFormView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Same filter as in the dialog: a message it takes never reaches the form view's handlers.
    if (FilterMessage(message, wParam)) {
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    return CFormView::OnWndMsg(message, wParam, lParam, pResult);
}

// CView's version prepares the device context and calls OnDraw, so drawing still goes through the
// virtual functions.
void CKWFResizeableFormView::OnPaint() { CView::OnPaint(); }

void CKWFResizeableFormView::OnSize(UINT nType, int cx, int cy)
{
    CScrollView::OnSize(nType, cx, cy);
    // A size message can arrive before HandleInitDialog has recorded the initial size. The
    // placement arithmetic divides by that size, so a zero width must not get any further.
    if (nType == SIZE_MINIMIZED || !m_hWnd || m_rcInitial.Width() == 0 || cx == 0 || cy == 0)
        return;
    CaptureBackground();
    // A form smaller than its template scrolls and keeps its controls; one more pass when
    // it was larger at the last size change puts them back at their initial places.
    if (cx > m_rcInitial.Width() || m_rcLast.Width() > m_rcInitial.Width() || cy > m_rcInitial.Height() ||
        m_rcLast.Height() > m_rcInitial.Height())
        ApplyLayout(cx, cy, m_rcInitial.Width(), m_rcInitial.Height());
    GetClientRect(&m_rcLast);
    // Stored as no smaller than the template. With an initial width of 400, going from 500 to 300
    // runs one last pass and stores 400; going on to 280 then runs none, provided the height is
    // not larger either.
    if (m_rcLast.right < m_rcInitial.right)
        m_rcLast.right = m_rcInitial.right;
    if (m_rcLast.bottom < m_rcInitial.bottom)
        m_rcLast.bottom = m_rcInitial.bottom;
}

HBRUSH CKWFResizeableFormView::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (HBRUSH h = CResizeableWnd::OnCtlColor(pWnd, pDC, nCtlColor))
        return h;
    return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
}

LRESULT CKWFResizeableFormView::HandleInitDialog(WPARAM wParam, LPARAM lParam)
{
    // The base goes first here too, so data exchange is done before InitLayout records the
    // controls.
    CFormView::HandleInitDialog(wParam, lParam);
    InitLayout();
    return TRUE;
}

// WM_INITDIALOG is mapped by hand because a form view derives from CView and has no OnInitDialog
// to override.
BEGIN_MESSAGE_MAP(CKWFResizeableFormView, CFormView)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_CTLCOLOR()
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()
