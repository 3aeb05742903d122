/*
 * Draws picture buttons with optional labels below one caption and posts a button's command when
 * it is clicked. AddPage and AddButton fill the bar, and Layout gives each button its rectangle;
 * HitTest and OnPaint work from those rectangles, so Layout has to run after a change of buttons
 * or size. The mouse handlers keep m_iHot and m_iPressed, indexes where -1 means none.
 * OnUpdateCmdUI brings the enabled and checked state from the command handlers into the buttons,
 * where painting and clicking read it.
 */
#include "BCGOutlookBar.h"

#include <algorithm>

#include "BCGGlobals.h"

IMPLEMENT_DYNAMIC(CBCGOutlookBar, CBCGControlBar)

BEGIN_MESSAGE_MAP(CBCGOutlookBar, CBCGControlBar)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

namespace {
constexpr int kButtonGap = 8;
constexpr int kLabelHeight = 16;

// Gives the shared font, or a stock font while there is none. Neither belongs to the caller, so it
// must not be deleted.
HFONT BarFont()
{
    return globalData.fontRegular.GetSafeHandle() ? (HFONT)globalData.fontRegular.GetSafeHandle()
                                                  : (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
}
}  // namespace

CBCGOutlookBar::CBCGOutlookBar() = default;

CBCGOutlookBar::~CBCGOutlookBar()
{
    // The bitmaps loaded by AddButton belong to the bar.
    for (Button& b : m_buttons)
        if (b.image)
            ::DeleteObject(b.image);
}

BOOL CBCGOutlookBar::Create(LPCSTR lpszName, CWnd* pParentWnd, const RECT& rect, UINT nID, DWORD dwStyle)
{
    // Only these bar styles are kept in m_dwStyle; visibility goes directly to CreateEx below.
    m_dwStyle = dwStyle & (CBRS_ALIGN_ANY | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    if (!(m_dwStyle & CBRS_ALIGN_ANY))
        m_dwStyle |= CBRS_ALIGN_LEFT;
    // A rectangle without a width keeps the m_cxBar already set.
    if (rect.right - rect.left > 0)
        m_cxBar = rect.right - rect.left;
    return CWnd::CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW)), lpszName ? lpszName : "",
                          (dwStyle & WS_VISIBLE) | WS_CHILD | WS_CLIPSIBLINGS, rect.left, rect.top, m_cxBar,
                          std::max<int>(rect.bottom - rect.top, 10), pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr,
                          (HMENU)(UINT_PTR)nID);
}

BOOL CBCGOutlookBar::SetBackImage(UINT uiImageID)
{
    // The old image goes first: Attach needs an object without a handle, and after a failed load
    // the bar falls back to its plain background.
    m_bmpBack.DeleteObject();
    HBITMAP h = (HBITMAP)::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(uiImageID), IMAGE_BITMAP, 0, 0, 0);
    if (m_hWnd)
        Invalidate();
    if (!h)
        return FALSE;
    m_bmpBack.Attach(h);
    return TRUE;
}

// There is a single page: another call replaces its name, and the index is 0 each time.
int CBCGOutlookBar::AddPage(LPCSTR lpszName)
{
    m_strPage = lpszName ? lpszName : "";
    Layout();
    return 0;
}

// Returns the new button's index, which is also its position from the top.
int CBCGOutlookBar::AddButton(UINT uiImage, LPCSTR lpszLabel, UINT iIdCommand)
{
    Button b;
    b.cmd = iIdCommand;
    b.label = lpszLabel ? lpszLabel : "";
    b.image = (HBITMAP)::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(uiImage), IMAGE_BITMAP, 0, 0, 0);
    if (b.image) {
        BITMAP bm{};
        ::GetObjectA(b.image, sizeof bm, &bm);
        b.size = SIZE{bm.bmWidth, bm.bmHeight};
    } else {
        // Without an image the button still gets an area that can be seen as a gap and clicked.
        b.size = SIZE{32, 32};
    }
    m_buttons.push_back(b);
    Layout();
    return (int)m_buttons.size() - 1;
}

int CBCGOutlookBar::AddButton(UINT uiImage, UINT uiLabel, UINT iIdCommand)
{
    // Zeroed first, so a string that cannot be loaded gives an empty label.
    char text[256] = {};
    ::LoadStringA(AfxGetResourceHandle(), uiLabel, text, sizeof text);
    return AddButton(uiImage, text, iIdCommand);
}

void CBCGOutlookBar::SetDefaultState() { Layout(); }

// The thickness is m_cxBar either way; 32767 along the bar is how MFC bars ask for the full
// length.
CSize CBCGOutlookBar::CalcFixedLayout(BOOL, BOOL bHorz)
{
    return bHorz ? CSize(32767, m_cxBar) : CSize(m_cxBar, 32767);
}

void CBCGOutlookBar::Layout()
{
    // Before the window exists there is no width to lay out in; OnSize does it later.
    if (!m_hWnd)
        return;
    CRect rc;
    GetClientRect(&rc);
    int y = m_cyCaption + kButtonGap;
    for (Button& b : m_buttons) {
        // The 8 is 4 above and 4 below the image. With labels, a 32 high image gives 32 + 8 + 16 =
        // 56, and the next button starts 64 further down.
        const int h = b.size.cy + 8 + (m_bTextLabels ? kLabelHeight : 0);
        b.rect = CRect(rc.left + 2, y, rc.right - 2, y + h);
        y += h + kButtonGap;
    }
    Invalidate(FALSE);
}

void CBCGOutlookBar::OnSize(UINT, int, int) { Layout(); }

// The caption and the gaps between the buttons give -1.
int CBCGOutlookBar::HitTest(CPoint pt) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].rect.PtInRect(pt))
            return (int)i;
    return -1;
}

void CBCGOutlookBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    if (!pTarget)
        return;
    // Sends the handlers' answers into a Button instead of a menu item or a child window, and
    // notes whether anything changed, so an idle pass without changes causes no repaint.
    class CButtonCmdUI : public CCmdUI {
    public:
        Button* b = nullptr;
        BOOL changed = FALSE;
        void Enable(BOOL bOn) override
        {
            // Tells DoUpdate that a handler has set the state; otherwise it could enable or
            // disable the button by itself.
            m_bEnableChanged = TRUE;
            if (b->enabled != bOn) {
                b->enabled = bOn;
                changed = TRUE;
            }
        }
        void SetCheck(int nCheck) override
        {
            // The undetermined state 2 counts as checked too.
            if (b->checked != (nCheck != 0)) {
                b->checked = nCheck != 0;
                changed = TRUE;
            }
        }
        void SetText(LPCSTR) override {}
    };
    BOOL changed = FALSE;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        CButtonCmdUI ui;
        ui.b = &m_buttons[i];
        ui.m_nID = m_buttons[i].cmd;
        ui.m_nIndex = (UINT)i;
        ui.m_nIndexMax = (UINT)m_buttons.size();
        ui.m_pOther = this;
        ui.DoUpdate(pTarget, bDisableIfNoHndler);
        changed |= ui.changed;
    }
    if (changed)
        Invalidate(FALSE);
}

void CBCGOutlookBar::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    // Off screen, then in one go.
    HDC mem = ::CreateCompatibleDC(paint.m_hDC);
    // A size of 0 would give no usable bitmap, hence at least 1 by 1.
    HBITMAP bmp = ::CreateCompatibleBitmap(paint.m_hDC, std::max(1, rc.Width()), std::max(1, rc.Height()));
    // The former bitmap is kept because bmp has to be selected out again before it can be deleted.
    HGDIOBJ oldBmp = ::SelectObject(mem, bmp);
    if (m_bmpBack.GetSafeHandle()) {
        BITMAP bm{};
        ::GetObjectA(m_bmpBack.GetSafeHandle(), sizeof bm, &bm);
        HDC src = ::CreateCompatibleDC(mem);
        HGDIOBJ o = ::SelectObject(src, m_bmpBack.GetSafeHandle());
        // Tiles from the top left corner. The size tests keep a bitmap of height or width 0 from
        // looping without end.
        for (int y = 0; bm.bmHeight > 0 && y < rc.bottom; y += bm.bmHeight)
            for (int x = 0; bm.bmWidth > 0 && x < rc.right; x += bm.bmWidth)
                ::BitBlt(mem, x, y, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCCOPY);
        ::SelectObject(src, o);
        ::DeleteDC(src);
    } else {
        ::FillRect(mem, &rc, ::GetSysColorBrush(COLOR_BTNSHADOW));
    }
    HGDIOBJ oldFont = ::SelectObject(mem, BarFont());
    ::SetBkMode(mem, TRANSPARENT);
    // The page's caption button.
    CRect cap(rc.left, rc.top, rc.right, rc.top + m_cyCaption);
    ::FillRect(mem, &cap, ::GetSysColorBrush(COLOR_BTNFACE));
    ::DrawEdge(mem, &cap, EDGE_RAISED, BF_RECT);
    ::SetTextColor(mem, ::GetSysColor(COLOR_BTNTEXT));
    ::DrawTextA(mem, m_strPage, -1, &cap, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& b = m_buttons[i];
        // Centred: an image of 32 in a button from 2 to 98 starts at 2 + (96 - 32) / 2 = 34.
        const int ix = b.rect.left + (b.rect.Width() - b.size.cx) / 2;
        const int iy = b.rect.top + 4;
        CRect frame(ix - 3, iy - 3, ix + b.size.cx + 3, iy + b.size.cy + 3);
        // Checked comes before hot, so a checked button looks the same under the mouse.
        if (b.checked) {
            ::FillRect(mem, &frame, ::GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            ::DrawEdge(mem, &frame, BDR_SUNKENOUTER, BF_RECT);
        } else if ((int)i == m_iHot) {
            ::DrawEdge(mem, &frame, (int)i == m_iPressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        }
        if (b.image) {
            HDC src = ::CreateCompatibleDC(mem);
            HGDIOBJ o = ::SelectObject(src, b.image);
            // Light grey 192,192,192 is transparent.
            ::TransparentBlt(mem, ix, iy, b.size.cx, b.size.cy, src, 0, 0, b.size.cx, b.size.cy, RGB(192, 192, 192));
            ::SelectObject(src, o);
            ::DeleteDC(src);
        }
        if (m_bTextLabels) {
            CRect t(b.rect.left, iy + b.size.cy + 4, b.rect.right, iy + b.size.cy + 4 + kLabelHeight);
            ::SetTextColor(mem, b.enabled ? m_clrText : ::GetSysColor(COLOR_GRAYTEXT));
            ::DrawTextA(mem, b.label, -1, &t, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
    }
    ::SelectObject(mem, oldFont);
    ::BitBlt(paint.m_hDC, 0, 0, rc.Width(), rc.Height(), mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, oldBmp);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
}

void CBCGOutlookBar::OnMouseMove(UINT, CPoint pt)
{
    const int hot = HitTest(pt);
    if (hot != m_iHot) {
        m_iHot = hot;
        Invalidate(FALSE);
        if (hot >= 0) {
            TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&tme);
        }
    }
}

void CBCGOutlookBar::OnLButtonDown(UINT, CPoint pt)
{
    m_iPressed = HitTest(pt);
    if (m_iPressed >= 0) {
        // With the capture the button-up arrives here even when the mouse is released outside the
        // bar.
        SetCapture();
        Invalidate(FALSE);
    }
}

void CBCGOutlookBar::OnLButtonUp(UINT, CPoint pt)
{
    // Kept in a local, because m_iPressed is cleared before the repaint and the test below.
    const int pressed = m_iPressed;
    m_iPressed = -1;
    if (GetCapture() == this)
        ReleaseCapture();
    Invalidate(FALSE);
    // Releasing anywhere but on the pressed button cancels the click. The negative index has to be
    // ruled out before it is used on m_buttons.
    if (pressed < 0 || HitTest(pt) != pressed || !m_buttons[(size_t)pressed].enabled)
        return;
    // Posted, so the command runs after this handler has returned.
    if (CWnd* target = GetCommandTarget())
        target->PostMessage(WM_COMMAND, MAKEWPARAM(m_buttons[(size_t)pressed].cmd, 0), 0);
}
