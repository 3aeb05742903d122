// The print preview over the frame's view.
#include "afxwin.h"

#include <algorithm>

// Shows a print job page by page in a child window that takes the place of the frame's first pane.
// CView::OnFilePrintPreview prepares the job and hands it to Create, which hides the old pane and
// adds the buttons; from then on the preview owns the print information. A paint works out the
// page rectangle, lets the view draw the current page into a bitmap through CPreviewDC and copies
// the result to the window. Measuring, drawing and the view's begin and end hooks share one
// printer DC, so it must live until Close has called the last hook.
IMPLEMENT_DYNAMIC(CPreviewView, CWnd)

namespace {
// The buttons' commands and captions (standard strings: the program's own, else the layer's).
struct PreviewButton {
    UINT nID;
    UINT nIDText;
};
const PreviewButton kButtons[] = {
    {AFX_ID_PREVIEW_PRINT, AFX_IDS_PREVIEW_PRINT},
    {AFX_ID_PREVIEW_NEXT, AFX_IDS_PREVIEW_NEXT},
    {AFX_ID_PREVIEW_PREV, AFX_IDS_PREVIEW_PREV},
    {AFX_ID_PREVIEW_ZOOMIN, AFX_IDS_PREVIEW_ZOOM},
    {AFX_ID_PREVIEW_CLOSE, AFX_IDS_PREVIEW_CLOSE},
};
const int kMargin = 8;
}  // namespace

BEGIN_MESSAGE_MAP(CPreviewView, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnPreviewClose)
    ON_COMMAND(AFX_ID_PREVIEW_NEXT, OnPreviewNext)
    ON_COMMAND(AFX_ID_PREVIEW_PREV, OnPreviewPrev)
    ON_COMMAND(AFX_ID_PREVIEW_PRINT, OnPreviewPrint)
    ON_COMMAND(AFX_ID_PREVIEW_ZOOMIN, OnPreviewZoom)
    ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NEXT, OnUpdateNext)
    ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_PREV, OnUpdatePrev)
END_MESSAGE_MAP()

CPreviewView::CPreviewView()
    : m_pPrintView(nullptr), m_pFrame(nullptr), m_pPreviewInfo(nullptr), m_nCurrentPage(1), m_bZoomed(FALSE),
      m_hWndSaved(nullptr), m_nBarHeight(0)
{
}

CPreviewView::~CPreviewView() { delete m_pPreviewInfo; }

BOOL CPreviewView::Create(CFrameWnd* pFrame, CView* pPrintView, CPrintInfo* pInfo)
{
    m_pFrame = pFrame;
    m_pPrintView = pPrintView;
    m_pPreviewInfo = pInfo;
    m_nCurrentPage = std::max(1u, pInfo->GetMinPage());
    // The pane under the preview steps aside (and comes back on Close).
    m_hWndSaved = ::GetDlgItem(pFrame->m_hWnd, AFX_IDW_PANE_FIRST);
    // The new window needs the ID AFX_IDW_PANE_FIRST for itself, so the old pane gives it up
    // first; with both on the same ID, a lookup by ID could find the wrong one.
    if (m_hWndSaved) {
        ::SetWindowLongPtr(m_hWndSaved, GWLP_ID, AFX_IDW_PANE_SAVE);
        ::ShowWindow(m_hWndSaved, SW_HIDE);
    }
    CRect rc;
    pFrame->GetClientRect(&rc);
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_APPWORKSPACE + 1));
    if (!CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rc, pFrame, AFX_IDW_PANE_FIRST)) {
        if (m_hWndSaved) {
            ::SetWindowLongPtr(m_hWndSaved, GWLP_ID, AFX_IDW_PANE_FIRST);
            ::ShowWindow(m_hWndSaved, SW_SHOW);
        }
        return FALSE;
    }
    HFONT hFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    for (const PreviewButton& b : kButtons) {
        HWND h = ::CreateWindowExA(0, "BUTTON", AfxLoadStandardString(b.nIDText), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 10, 10, m_hWnd,
                                   (HMENU)(UINT_PTR)b.nID, AfxGetInstanceHandle(), nullptr);
        ::SendMessage(h, WM_SETFONT, (WPARAM)hFont, FALSE);
        m_buttons.push_back(h);
    }
    pFrame->m_pPreview = this;
    LayoutButtons();
    pFrame->RecalcLayout();
    // The job's first hook, as for printing.
    CDC dc;
    dc.Attach(pInfo->m_pPD->m_pd.hDC);
    dc.m_bPrinting = TRUE;
    pPrintView->OnBeginPrinting(&dc, pInfo);
    // The DC belongs to the print dialog and RenderPage still needs it, so the wrapper must let go
    // before it is destroyed.
    dc.Detach();
    UpdateDialogControls(this, FALSE);
    ::SetFocus(m_hWnd);
    return TRUE;
}

// Sizes each button to its caption in the button font and sets m_nBarHeight, which GetPageRect and
// OnPaint rely on. With a text height of 13 the buttons are 23 high and the bar 31.
void CPreviewView::LayoutButtons()
{
    HDC hdc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(hdc, ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    ::GetTextMetricsA(hdc, &tm);
    int height = tm.tmHeight + 10;
    int x = 4;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        SIZE sz{};
        char text[128] = {};
        ::GetWindowTextA(m_buttons[i], text, sizeof text);
        ::GetTextExtentPoint32A(hdc, text, lstrlenA(text), &sz);
        int width = std::max<int>(sz.cx + 20, 75);
        ::MoveWindow(m_buttons[i], x, 4, width, height, TRUE);
        x += width + 4;
    }
    ::SelectObject(hdc, old);
    ::ReleaseDC(m_hWnd, hdc);
    m_nBarHeight = height + 8;
}

void CPreviewView::OnSize(UINT, int, int) { Invalidate(); }

// Gives the page's place in client coordinates, below the bar and inside the margins. The result
// is empty if there is no room, and OnPaint then draws no page.
CRect CPreviewView::GetPageRect() const
{
    CRect rc;
    ::GetClientRect(m_hWnd, &rc);
    rc.top += m_nBarHeight;
    rc.DeflateRect(kMargin, kMargin);
    HDC hPrinter = m_pPreviewInfo ? m_pPreviewInfo->m_pPD->m_pd.hDC : nullptr;
    int pw = hPrinter ? ::GetDeviceCaps(hPrinter, HORZRES) : 850;
    int ph = hPrinter ? ::GetDeviceCaps(hPrinter, VERTRES) : 1100;
    if (pw <= 0 || ph <= 0 || rc.Width() <= 0 || rc.Height() <= 0)
        return CRect(rc.left, rc.top, rc.left, rc.top);
    // The whole page fits; zoomed, the page is twice as large (its top left part shows).
    double scale = std::min(double(rc.Width()) / pw, double(rc.Height()) / ph);
    // For an area of 850 by 550 and a printer page of 850 by 1100 the scale is min(1, 0.5) = 0.5,
    // so the page is 425 by 550 and starts 212 pixels in. Zoomed, the scale is 1 and the page, 850
    // by 1100, runs past the bottom edge.
    if (m_bZoomed)
        scale *= 2;
    int w = int(pw * scale), h = int(ph * scale);
    // A zoomed page can be larger than the area; centring it would give a negative offset and hide
    // its top left corner.
    int x = m_bZoomed ? rc.left : rc.left + (rc.Width() - w) / 2;
    int y = m_bZoomed ? rc.top : rc.top + (rc.Height() - h) / 2;
    return CRect(x, y, x + w, y + h);
}

namespace {
// The DC a preview page is drawn through: output into a screen-scale bitmap, the printer as
// attribute DC. Every mapping change goes to the printer and is mirrored onto the output,
// scaled from printer pixels to preview pixels, so a view draws exactly as for paper. (The
// pages are not recorded as metafiles: playing the band images of a label sheet back from
// one breaks the system's GDI.)
class CPreviewDC : public CDC {
public:
    CPreviewDC(HDC out, HDC printer, int printerW, int printerH, int pageW, int pageH)
        : m_pw(std::max(1, printerW)), m_ph(std::max(1, printerH)), m_cx(pageW), m_cy(pageH)
    {
        m_hDC = out;
        m_hAttribDC = printer;
        m_bPrinting = TRUE;
        Mirror();
    }
    // Both handles are borrowed from RenderPage, so they are cleared before the base class
    // destructor runs.
    ~CPreviewDC() override
    {
        m_hDC = nullptr;
        m_hAttribDC = nullptr;
    }
    // This and the other mapping calls below return the printer's old value, not the output's, so
    // a view that saves and restores its settings works in printer units.
    int SetMapMode(int nMapMode) override
    {
        int r = ::SetMapMode(m_hAttribDC, nMapMode);
        Mirror();
        return r;
    }
    CPoint SetViewportOrg(int x, int y) override
    {
        POINT p{};
        ::SetViewportOrgEx(m_hAttribDC, x, y, &p);
        Mirror();
        return p;
    }
    CPoint OffsetViewportOrg(int dx, int dy) override
    {
        POINT p{};
        ::OffsetViewportOrgEx(m_hAttribDC, dx, dy, &p);
        Mirror();
        return p;
    }
    CPoint SetWindowOrg(int x, int y) override
    {
        POINT p{};
        ::SetWindowOrgEx(m_hAttribDC, x, y, &p);
        Mirror();
        return p;
    }
    CPoint OffsetWindowOrg(int dx, int dy) override
    {
        POINT p{};
        ::OffsetWindowOrgEx(m_hAttribDC, dx, dy, &p);
        Mirror();
        return p;
    }
    CSize SetWindowExt(int cx, int cy) override
    {
        SIZE s{};
        ::SetWindowExtEx(m_hAttribDC, cx, cy, &s);
        Mirror();
        return s;
    }
    CSize SetViewportExt(int cx, int cy) override
    {
        SIZE s{};
        ::SetViewportExtEx(m_hAttribDC, cx, cy, &s);
        Mirror();
        return s;
    }
    CSize ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) override
    {
        SIZE s{};
        ::ScaleWindowExtEx(m_hAttribDC, xNum, xDenom, yNum, yDenom, &s);
        Mirror();
        return s;
    }
    CSize ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) override
    {
        SIZE s{};
        ::ScaleViewportExtEx(m_hAttribDC, xNum, xDenom, yNum, yDenom, &s);
        Mirror();
        return s;
    }

private:
    // The output maps logical units as the printer does, times page size / printer size.
    void Mirror()
    {
        // With a printer 5000 pixels wide, a page of 500 and extents of 1 to 1, the output gets a
        // window extent of 5000 and a viewport extent of 500, so logical 100 lands on pixel 10.
        // The viewport origin is in device pixels and is scaled too, 200 becoming 20; the window
        // origin is in logical units and is copied unchanged. MM_ANISOTROPIC has to be set before
        // the extents, because the fixed mapping modes ignore them.
        SIZE we{}, ve{};
        POINT wo{}, vo{};
        ::GetWindowExtEx(m_hAttribDC, &we);
        ::GetViewportExtEx(m_hAttribDC, &ve);
        ::GetWindowOrgEx(m_hAttribDC, &wo);
        ::GetViewportOrgEx(m_hAttribDC, &vo);
        ::SetMapMode(m_hDC, MM_ANISOTROPIC);
        ::SetWindowExtEx(m_hDC, we.cx * m_pw, we.cy * m_ph, nullptr);
        ::SetViewportExtEx(m_hDC, ve.cx * m_cx, ve.cy * m_cy, nullptr);
        ::SetWindowOrgEx(m_hDC, wo.x, wo.y, nullptr);
        ::SetViewportOrgEx(m_hDC, MulDiv(vo.x, m_cx, m_pw), MulDiv(vo.y, m_cy, m_ph), nullptr);
    }
    int m_pw, m_ph, m_cx, m_cy;
};
}  // namespace

// Returns a bitmap the size of the page rectangle, which the caller must delete, or null if a size
// is not positive or a GDI object can't be made. If the view ends the job in OnPrepareDC, the
// bitmap stays white.
HBITMAP CPreviewView::RenderPage(UINT nPage, const CRect& page)
{
    HDC hPrinter = m_pPreviewInfo->m_pPD->m_pd.hDC;
    int pw = ::GetDeviceCaps(hPrinter, HORZRES), ph = ::GetDeviceCaps(hPrinter, VERTRES);
    if (pw <= 0 || ph <= 0 || page.Width() <= 0 || page.Height() <= 0)
        return nullptr;
    HDC screen = ::GetDC(m_hWnd);
    HDC out = ::CreateCompatibleDC(screen);
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, page.Width(), page.Height());
    ::ReleaseDC(m_hWnd, screen);
    if (!out || !bmp) {
        if (out)
            ::DeleteDC(out);
        if (bmp)
            ::DeleteObject(bmp);
        return nullptr;
    }
    HGDIOBJ oldBmp = ::SelectObject(out, bmp);
    RECT all{0, 0, page.Width(), page.Height()};
    ::FillRect(out, &all, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    // Mapping changes made by the view land on the printer DC itself; saving and restoring it lets
    // each page start from the same state.
    int savedPrinter = ::SaveDC(hPrinter);
    {
        CPreviewDC dc(out, hPrinter, pw, ph, page.Width(), page.Height());
        m_pPreviewInfo->m_nCurPage = nPage;
        // Set again for each page, since the view may have cleared it for an earlier one.
        m_pPreviewInfo->m_bContinuePrinting = TRUE;
        m_pPrintView->OnPrepareDC(&dc, m_pPreviewInfo);
        if (m_pPreviewInfo->m_bContinuePrinting) {
            // OnPrepareDC has set the mapping by now, so the full printer page in pixels can be
            // turned into logical units. The rectangle is passed as its two corner points.
            m_pPreviewInfo->m_rectDraw.SetRect(0, 0, pw, ph);
            ::DPtoLP(hPrinter, (LPPOINT)&m_pPreviewInfo->m_rectDraw, 2);
            m_pPrintView->OnPrint(&dc, m_pPreviewInfo);
        }
    }
    ::RestoreDC(hPrinter, savedPrinter);
    ::SelectObject(out, oldBmp);
    ::DeleteDC(out);
    return bmp;
}

void CPreviewView::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    CRect rc;
    ::GetClientRect(m_hWnd, &rc);
    // Off-screen, then copied in one go.
    HDC mem = ::CreateCompatibleDC(hdc);
    // Made from the window DC because a fresh memory DC holds a monochrome bitmap; at least 1 by
    // 1, so that an empty client area still gives a bitmap.
    HBITMAP bmp = ::CreateCompatibleBitmap(hdc, std::max(1, rc.Width()), std::max(1, rc.Height()));
    HGDIOBJ oldBmp = ::SelectObject(mem, bmp);
    ::FillRect(mem, &rc, ::GetSysColorBrush(COLOR_APPWORKSPACE));
    CRect bar(0, 0, rc.right, m_nBarHeight);
    ::FillRect(mem, &bar, ::GetSysColorBrush(COLOR_BTNFACE));
    CRect page = GetPageRect();
    if (!page.IsRectEmpty()) {
        CRect shadow = page;
        shadow.OffsetRect(3, 3);
        ::FillRect(mem, &shadow, (HBRUSH)::GetStockObject(BLACK_BRUSH));
        ::FillRect(mem, &page, (HBRUSH)::GetStockObject(WHITE_BRUSH));
        if (HBITMAP pageBmp = RenderPage(m_nCurrentPage, page)) {
            HDC src = ::CreateCompatibleDC(mem);
            HGDIOBJ old = ::SelectObject(src, pageBmp);
            ::BitBlt(mem, page.left, page.top, page.Width(), page.Height(), src, 0, 0, SRCCOPY);
            ::SelectObject(src, old);
            ::DeleteDC(src);
            ::DeleteObject(pageBmp);
        }
        ::FrameRect(mem, &page, (HBRUSH)::GetStockObject(BLACK_BRUSH));
    }
    ::BitBlt(hdc, 0, 0, rc.Width(), rc.Height(), mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, oldBmp);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    ::EndPaint(m_hWnd, &ps);
}

void CPreviewView::SetCurrentPage(UINT nPage)
{
    UINT nMin = m_pPreviewInfo->GetMinPage(), nMax = m_pPreviewInfo->GetMaxPage();
    // With pages 1 to 5 a request for 6 gives 5, and nothing is redrawn if 5 is already shown.
    nPage = std::max(nMin, std::min(nPage, nMax));
    if (nPage == m_nCurrentPage)
        return;
    m_nCurrentPage = nPage;
    Invalidate(FALSE);
    UpdateDialogControls(this, FALSE);
}

void CPreviewView::OnPreviewNext() { SetCurrentPage(m_nCurrentPage + 1); }

void CPreviewView::OnPreviewPrev()
{
    if (m_nCurrentPage > 1)
        SetCurrentPage(m_nCurrentPage - 1);
}

void CPreviewView::OnPreviewZoom()
{
    m_bZoomed = !m_bZoomed;
    Invalidate(FALSE);
}

void CPreviewView::OnUpdateNext(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nCurrentPage < m_pPreviewInfo->GetMaxPage()); }

void CPreviewView::OnUpdatePrev(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nCurrentPage > m_pPreviewInfo->GetMinPage()); }

void CPreviewView::OnPreviewClose() { Close(); }

void CPreviewView::OnPreviewPrint()
{
    // Close destroys the window and frees this object, so both pointers are copied first and no
    // member is touched after it. Posting the command lets this handler finish before printing
    // starts.
    CFrameWnd* pFrame = m_pFrame;
    CView* pView = m_pPrintView;
    Close();
    // Printed through the view as its own command (with the print dialog).
    if (pFrame && pFrame->m_hWnd && pView && pView->m_hWnd)
        pView->PostMessage(WM_COMMAND, ID_FILE_PRINT);
}

void CPreviewView::Close()
{
    // m_pFrame doubles as the open flag: a second call, even one made while closing, finds it null
    // and returns.
    if (!m_pFrame)
        return;
    CFrameWnd* pFrame = m_pFrame;
    m_pFrame = nullptr;
    pFrame->m_pPreview = nullptr;
    if (m_hWndSaved && ::IsWindow(m_hWndSaved)) {
        ::SetWindowLongPtr(m_hWndSaved, GWLP_ID, AFX_IDW_PANE_FIRST);
        ::ShowWindow(m_hWndSaved, SW_SHOW);
    }
    // The job's last hook.
    CDC dc;
    // The view gets its end hook while the print information and the printer DC still exist; both
    // go with this object below.
    dc.Attach(m_pPreviewInfo->m_pPD->m_pd.hDC);
    dc.m_bPrinting = TRUE;
    m_pPrintView->OnEndPrintPreview(&dc, m_pPreviewInfo, CPoint(0, 0), this);
    dc.Detach();
    // The old pane has the first pane's ID again, so the preview gives it up before the frame lays
    // out its panes.
    SetDlgCtrlID(0);
    pFrame->RecalcLayout();
    if (m_pPrintView->m_hWnd)
        m_pPrintView->SetFocus();
    DestroyWindow();  // frees this object
}

// ---- the view's side ---------------------------------------------------------------------------------
void CView::OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT, CPreviewView*) { OnEndPrinting(pDC, pInfo); }

void CView::OnFilePrintPreview()
{
    CFrameWnd* pFrame = GetTopLevelFrame();
    if (!pFrame || pFrame->GetPreview())
        return;
    CPrintInfo* pInfo = new CPrintInfo;
    pInfo->m_bPreview = TRUE;
    // Marked as a preview, the job takes the default printer without a dialog if there is one.
    // Until Create succeeds the print information belongs to this function, so each failure path
    // deletes it.
    if (!OnPreparePrinting(pInfo) || !pInfo->m_pPD->m_pd.hDC) {
        delete pInfo;
        return;
    }
    CPreviewView* pPreview = new CPreviewView;
    if (!pPreview->Create(pFrame, this, pInfo)) {
        // Create has already stored the pointer, so it is cleared before the delete to keep the
        // preview's destructor from freeing the same object twice.
        pPreview->m_pPreviewInfo = nullptr;
        delete pInfo;
        if (!pPreview->m_hWnd)
            delete pPreview;
    }
}
