/*
 * Provides control bars that dock along a frame's edges and a toolbar built on them. A toolbar
 * fills itself from a toolbar resource and a bitmap strip, owns its button objects and gives each
 * a rectangle in AdjustLayout; painting, hit testing and tips work from those rectangles. Clicks
 * that a button does not handle itself, and input from buttons' own controls, end in
 * DeliverCommand, which posts to the window chosen by GetCommandTarget; idle updates ask that same
 * window for button states. Shared by all bars are a list of toolbars with a live window and a
 * collection of command images.
 */
#include "BCGToolBar.h"

#include <afxframe.h>

#include <algorithm>
#include <map>
#include <memory>

#include "BCGVisualManager.h"

UINT BCGM_RESETTOOLBAR = ::RegisterWindowMessageA("BCGM_RESETTOOLBAR");

namespace {

// Every toolbar window that exists (for the search by command).
std::vector<CBCGToolBar*>& AllToolBars()
{
    static std::vector<CBCGToolBar*> bars;
    return bars;
}

// The image collection: image lists of the registered bitmaps and the image of each command.
struct ImageCollection {
    // Held through unique_ptr so that an image list keeps its address when the vector grows; the
    // entries in commands point to these lists.
    std::vector<std::unique_ptr<CImageList>> lists;
    std::map<UINT, std::pair<CImageList*, int>> commands;
};

ImageCollection& Collection()
{
    static ImageCollection c;
    return c;
}

}  // namespace

// ---- control bar -------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CBCGControlBar, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

void CBCGControlBar::SetBarStyle(DWORD dwStyle)
{
    m_dwStyle = dwStyle;
    if (m_hWnd)
        Invalidate();
}

CSize CBCGControlBar::CalcFixedLayout(BOOL, BOOL) { return CSize(0, 0); }

void CBCGControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

// Commands go to the owner, unless routing via the frame is switched on and the owner is not a
// frame: then the parent frame gets them. Without a parent frame the owner is used after all, and
// it may be null.
CWnd* CBCGControlBar::GetCommandTarget() const
{
    CWnd* pOwner = GetOwner();
    if (m_bRouteCommandsViaFrame && !(pOwner && pOwner->IsKindOf(RUNTIME_CLASS(CFrameWnd)))) {
        if (CFrameWnd* pFrame = GetParentFrame())
            return pFrame;
    }
    return pOwner;
}

LRESULT CBCGControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (!IsWindowVisible())
        return 0;
    // The target need not be a frame (a dialog owning the bar); only its command routing is used.
    if (CWnd* pTarget = GetCommandTarget())
        OnUpdateCmdUI(static_cast<CFrameWnd*>(pTarget), (BOOL)wParam);
    return 0;
}

// Answers a frame's layout request: the bar cuts its strip off the free rectangle and leaves the
// rest to the bars asked after it. With a free area from 0 to 600 and a bar 28 high, a top bar
// takes 0 to 28 and leaves 28 to 600, while a bottom bar takes 572 to 600.
LRESULT CBCGControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    // The bar's own visible bit is tested, not IsWindowVisible, which is also false while a parent
    // is hidden, as when a frame lays out before it is first shown.
    if (!layout || !(m_dwStyle & CBRS_ALIGN_ANY) || !(GetStyle() & WS_VISIBLE))
        return 0;
    CRect r = layout->rect;
    BOOL bHorz = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
    CSize size = CalcFixedLayout(layout->bStretch, bHorz);
    if (bHorz) {
        size.cx = r.Width();
        if (m_dwStyle & CBRS_ALIGN_TOP) {
            layout->rect.top += size.cy;
            r.bottom = r.top + size.cy;
        } else {
            layout->rect.bottom -= size.cy;
            r.top = r.bottom - size.cy;
        }
    } else {
        size.cy = r.Height();
        if (m_dwStyle & CBRS_ALIGN_LEFT) {
            layout->rect.left += size.cx;
            r.right = r.left + size.cx;
        } else {
            layout->rect.right -= size.cx;
            r.left = r.right - size.cx;
        }
    }
    layout->sizeTotal.cx = std::max<LONG>(layout->sizeTotal.cx, size.cx);
    layout->sizeTotal.cy += size.cy;
    // Without a handle the caller only wants to know the remaining space, and no window is moved.
    if (layout->hDWP)
        layout->hDWP = ::DeferWindowPos(layout->hDWP, m_hWnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                                        SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

// ---- toolbar -----------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CBCGToolBar, CBCGControlBar)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CBCGToolBar::CBCGToolBar() = default;

// The window goes first: OnDestroy still tells the buttons that their parent is gone, so they must
// not be deleted before it.
CBCGToolBar::~CBCGToolBar()
{
    if (m_hWnd)
        DestroyWindow();
    RemoveAllButtons();
    auto& bars = AllToolBars();
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
}

BOOL CBCGToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, TBSTYLE_FLAT, dwStyle, CRect(1, 1, 1, 1), nID);
}

BOOL CBCGToolBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, CRect rcBorders, UINT nID)
{
    if (!pParentWnd || !pParentWnd->GetSafeHwnd())
        return FALSE;
    const DWORD kBarBits = 0x0040FFFF;  // the bar style bits in dwStyle
    // Style and borders are set before the window exists because OnCreate, which runs inside
    // CWnd::CreateEx, already lays out the buttons and reads the style. The masked bits are kept
    // from the window, where 0x00400000 would mean WS_DLGFRAME.
    m_dwStyle = dwStyle & kBarBits;
    m_rectBorders = rcBorders;
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    DWORD style = (dwStyle & ~kBarBits) | WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    return CWnd::CreateEx(0, cls, nullptr, style, CRect(0, 0, 0, 0), pParentWnd, nID);
}

int CBCGToolBar::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    AllToolBars().push_back(this);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&icc);
    if (m_wndToolTip.Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX))
        m_wndToolTip.Activate((m_dwStyle & CBRS_TOOLTIPS) != 0);
    for (CBCGToolbarButton* p : m_buttons)
        p->OnChangeParentWnd(this);
    AdjustLayout();
    return 0;
}

void CBCGToolBar::OnDestroy()
{
    auto& bars = AllToolBars();
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    if (m_wndToolTip.GetSafeHwnd())
        m_wndToolTip.DestroyWindow();
    for (CBCGToolbarButton* p : m_buttons)
        p->OnChangeParentWnd(nullptr);
    CWnd::OnDestroy();
}

// Use the outputs only after TRUE: sizeImage is written last, and on failure commands may be empty
// or still hold what the caller passed in. The resource data belongs to the module, so nothing is
// freed.
BOOL CBCGToolBar::ReadToolBarResource(UINT uiResID, CSize& sizeImage, std::vector<UINT>& commands)
{
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRes = ::FindResourceA(hInst, MAKEINTRESOURCEA(uiResID), MAKEINTRESOURCEA(241));
    if (!hRes)
        return FALSE;
    HGLOBAL hGlobal = ::LoadResource(hInst, hRes);
    DWORD size = ::SizeofResource(hInst, hRes);
    auto* bytes = hGlobal ? static_cast<const BYTE*>(::LockResource(hGlobal)) : nullptr;
    if (!bytes || size < 8)
        return FALSE;
    // Two layouts: words (version 1, width, height, count, commands) as the resource
    // compilers of the platform write it, or double words (width, height, count, commands)
    // as the GNU resource compiler writes it. Every count must fit the resource.
    DWORD width, height, count;
    commands.clear();
    const WORD* w = reinterpret_cast<const WORD*>(bytes);
    // In the other layout a width of 16 reads as the words 16 and 0, and a width of 1 as 1 and 0.
    // Requiring w[1] to be non-zero keeps that last case out of the version 1 branch.
    if (w[0] == 1 && w[1] != 0) {
        width = w[1];
        height = w[2];
        count = w[3];
        if (8 + size_t(count) * 2 > size)
            return FALSE;
        commands.assign(w + 4, w + 4 + count);
    } else {
        const DWORD* d = reinterpret_cast<const DWORD*>(bytes);
        if (size < 12)
            return FALSE;
        width = d[0];
        height = d[1];
        count = d[2];
        // Dividing the available room avoids the overflow that count * 4 could have with a damaged
        // count, and size is at least 12 here, so the subtraction cannot wrap. A resource of 52
        // bytes holds up to 10 commands.
        if (count > (size - 12) / 4)
            return FALSE;
        for (DWORD i = 0; i < count; i++)
            commands.push_back(d[3 + i] & 0xFFFF);
    }
    if (width == 0 || height == 0 || width > 256 || height > 256) {
        commands.clear();
        return FALSE;
    }
    sizeImage = CSize((int)width, (int)height);
    return TRUE;
}

// Cuts a bitmap strip into images: 160 pixels at 16 each give 10. On failure the list is left
// without a handle, which ImagesFor relies on to detect missing cold images.
BOOL CBCGToolBar::LoadImages(UINT uiBmpResID, CSize sizeImage, CImageList& images)
{
    images.DeleteImageList();
    // A DIB section keeps the bitmap's own colours instead of mapping them to the display, so the
    // exact match with the transparent grey works.
    HBITMAP hbm = (HBITMAP)::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(uiBmpResID), IMAGE_BITMAP, 0, 0,
                                        LR_CREATEDIBSECTION);
    if (!hbm)
        return FALSE;
    BITMAP bm{};
    ::GetObject(hbm, sizeof bm, &bm);
    int count = sizeImage.cx > 0 ? bm.bmWidth / sizeImage.cx : 0;
    BOOL ok = count > 0 && images.Create(sizeImage.cx, sizeImage.cy, ILC_COLOR24 | ILC_MASK, count, 4);
    if (ok) {
        // The light grey of the bitmap is the transparent colour.
        ok = ImageList_AddMasked(images.GetSafeHandle(), hbm, RGB(192, 192, 192)) >= 0;
    }
    ::DeleteObject(hbm);
    if (!ok)
        images.DeleteImageList();
    return ok;
}

BOOL CBCGToolBar::LoadToolBar(UINT uiResID, UINT uiColdResID, UINT, BOOL bLocked, UINT, UINT, UINT uiHotResID)
{
    CSize sizeImage;
    std::vector<UINT> commands;
    // The resource is read into locals, so if it is missing or damaged the bar keeps its buttons
    // and images.
    if (!ReadToolBarResource(uiResID, sizeImage, commands)) {
        TRACE("LoadToolBar: toolbar resource %u missing or damaged\n", uiResID);
        return FALSE;
    }
    if (!LoadImages(uiHotResID ? uiHotResID : uiResID, sizeImage, m_images)) {
        TRACE("LoadToolBar: bitmap %u missing\n", uiHotResID ? uiHotResID : uiResID);
        return FALSE;
    }
    if (!uiColdResID || !LoadImages(uiColdResID, sizeImage, m_imagesCold))
        m_imagesCold.DeleteImageList();
    m_sizeImage = sizeImage;
    // Seven pixels more than the image each way: images of 16 by 15 give buttons of 23 by 22.
    m_sizeButton = CSize(sizeImage.cx + 7, sizeImage.cy + 7);
    m_uiResID = uiResID;

    RemoveAllButtons();
    int iImage = 0;
    for (UINT cmd : commands) {
        // An id of 0 uses up no image: the ids 101, 0, 102 get the images 0, -1 and 1.
        auto* p = new CBCGToolbarButton(cmd, cmd ? iImage++ : -1, nullptr, FALSE, bLocked);
        m_buttons.push_back(p);
        if (m_hWnd)
            p->OnChangeParentWnd(this);
    }
    AdjustLayout();
    // The owner may now replace buttons.
    if (m_hWnd)
        if (CWnd* pOwner = GetOwner())
            pOwner->SendMessage(BCGM_RESETTOOLBAR, (WPARAM)uiResID);
    return TRUE;
}

CBCGToolbarButton* CBCGToolBar::GetButton(int iIndex) const
{
    return iIndex >= 0 && iIndex < (int)m_buttons.size() ? m_buttons[iIndex] : nullptr;
}

// To find the next button with the same command, pass the last result plus one; a negative start
// counts as 0.
int CBCGToolBar::CommandToIndex(UINT nIDFind, int iIndexFirst) const
{
    for (int i = std::max(iIndexFirst, 0); i < (int)m_buttons.size(); i++)
        if (m_buttons[i]->m_nID == nIDFind && !m_buttons[i]->IsSeparator())
            return i;
    return -1;
}

void CBCGToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    if (!lpRect)
        return;
    if (CBCGToolbarButton* p = GetButton(nIndex))
        *lpRect = p->Rect();
    else
        ::SetRectEmpty(lpRect);
}

// Stores a copy made through the run-time class, so the bar owns its own object and the caller
// keeps the one passed in. A position out of range appends; the result is the position used, or -1
// if no copy could be created.
int CBCGToolBar::InsertButton(const CBCGToolbarButton& button, int iInsertAt)
{
    auto* p = static_cast<CBCGToolbarButton*>(button.GetRuntimeClass()->CreateObject());
    if (!p)
        return -1;
    p->CopyFrom(button);
    if (iInsertAt < 0 || iInsertAt > (int)m_buttons.size())
        iInsertAt = (int)m_buttons.size();
    m_buttons.insert(m_buttons.begin() + iInsertAt, p);
    if (m_hWnd)
        p->OnChangeParentWnd(this);
    AdjustLayout();
    return iInsertAt;
}

void CBCGToolBar::RemoveAllButtons()
{
    for (CBCGToolbarButton* p : m_buttons)
        delete p;
    m_buttons.clear();
    m_iHighlighted = m_iPressed = -1;
}

int CBCGToolBar::ReplaceButton(UINT uiCmd, const CBCGToolbarButton& button, BOOL bAll)
{
    int nReplaced = 0;
    for (size_t i = 0; i < m_buttons.size(); i++) {
        if (m_buttons[i]->m_nID != uiCmd || m_buttons[i]->IsSeparator())
            continue;
        // A copy of the given object, made through its run-time class.
        CRuntimeClass* pClass = button.GetRuntimeClass();
        auto* p = pClass ? static_cast<CBCGToolbarButton*>(pClass->CreateObject()) : nullptr;
        if (!p) {
            TRACE("ReplaceButton: class %s cannot be created\n", pClass ? pClass->m_lpszClassName : "?");
            break;
        }
        // The copy is complete before the old button is deleted, so a class that cannot be created
        // leaves the old button in place.
        p->CopyFrom(button);
        delete m_buttons[i];
        m_buttons[i] = p;
        if (m_hWnd)
            p->OnChangeParentWnd(this);
        ++nReplaced;
        if (!bAll)
            break;
    }
    if (nReplaced)
        AdjustLayout();
    return nReplaced;
}

// Searches every toolbar that has a window. The list receives the bars' own objects, not copies,
// so its entries are valid only until a bar replaces or removes those buttons.
int CBCGToolBar::GetCommandButtons(UINT uiCmd, CObList& listButtons)
{
    listButtons.RemoveAll();
    for (CBCGToolBar* pBar : AllToolBars())
        for (CBCGToolbarButton* p : pBar->m_buttons)
            if (p->m_nID == uiCmd && !p->IsSeparator())
                listButtons.AddTail(p);
    return (int)listButtons.GetCount();
}

// Adds up the sizes along the bar, takes the largest across it and adds the borders. Three buttons
// of 23 by 22 with borders of 1 make a horizontal bar of 71 by 24.
CSize CBCGToolBar::CalcFixedLayout(BOOL, BOOL bHorz)
{
    int along = 0, across = 0;
    for (CBCGToolbarButton* p : m_buttons) {
        if (p->m_nStyle & TBBS_HIDDEN)
            continue;
        CSize s = p->OnCalculateSize(nullptr, m_sizeButton, bHorz);
        along += bHorz ? s.cx : s.cy;
        across = std::max<int>(across, bHorz ? s.cy : s.cx);
    }
    if (across == 0)
        across = bHorz ? m_sizeButton.cy : m_sizeButton.cx;
    if (bHorz)
        return CSize(along + m_rectBorders.left + m_rectBorders.right, across + m_rectBorders.top + m_rectBorders.bottom);
    return CSize(across + m_rectBorders.left + m_rectBorders.right, along + m_rectBorders.top + m_rectBorders.bottom);
}

// Places the buttons one after the other, then rebuilds the tips, which depend on the rectangles;
// it has to run after a change to the button list. With a left border of 1 and widths of 23, 8 and
// 23 the buttons start at 1, 24 and 32.
void CBCGToolBar::AdjustLayout()
{
    BOOL bHorz = !IsVertical();
    int x = m_rectBorders.left, y = m_rectBorders.top;
    for (CBCGToolbarButton* p : m_buttons) {
        if (p->m_nStyle & TBBS_HIDDEN) {
            // The empty rectangle takes a hidden button out of drawing, hit testing and tips.
            p->SetRect(CRect(0, 0, 0, 0));
            continue;
        }
        CSize s = p->OnCalculateSize(nullptr, m_sizeButton, bHorz);
        if (bHorz) {
            p->SetRect(CRect(x, y, x + s.cx, y + std::max<int>(s.cy, m_sizeButton.cy)));
            x += s.cx;
        } else {
            p->SetRect(CRect(x, y, x + std::max<int>(s.cx, m_sizeButton.cx), y + s.cy));
            y += s.cy;
        }
    }
    UpdateTooltips();
    if (m_hWnd)
        Invalidate();
}

void CBCGToolBar::SetBarStyle(DWORD dwStyle)
{
    CBCGControlBar::SetBarStyle(dwStyle);
    UpdateTooltips();
}

void CBCGToolBar::UpdateTooltips()
{
    if (!m_wndToolTip.GetSafeHwnd())
        return;
    // Tool 0 is deleted until none is left. If the enumeration fails, the loop has to stop,
    // because the count would no longer go down.
    while (m_wndToolTip.GetToolCount() > 0) {
        TTTOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        if (!m_wndToolTip.SendMessage(TTM_ENUMTOOLSA, 0, (LPARAM)&ti))
            break;
        m_wndToolTip.SendMessage(TTM_DELTOOLA, 0, (LPARAM)&ti);
    }
    for (size_t i = 0; i < m_buttons.size(); i++) {
        CBCGToolbarButton* p = m_buttons[i];
        if (p->IsSeparator() || p->m_nID == 0 || p->Rect().IsRectEmpty())
            continue;
        // The tip is the command string's part after the line break.
        CString s;
        s.LoadString(p->m_nID);
        int nl = s.Find('\n');
        // A prompt, a line break and "Open" yield the tip "Open". Text after a second line break
        // is cut off, and a string without a break gives no tip.
        CString tip = nl < 0 ? CString() : s.Mid(nl + 1);
        int nl2 = tip.Find('\n');
        if (nl2 >= 0)
            tip = tip.Left(nl2);
        if (tip.IsEmpty())
            continue;
        TTTOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_SUBCLASS;
        ti.hwnd = m_hWnd;
        ti.uId = i + 1;
        ti.rect = p->Rect();
        ti.lpszText = const_cast<LPSTR>(tip.GetString());
        m_wndToolTip.SendMessage(TTM_ADDTOOLA, 0, (LPARAM)&ti);
        // A button with its own control gets the tip there too.
        if (HWND hCtl = p->GetHwnd()) {
            // Mouse messages over a child control go to that control and not to the bar, so it is
            // registered as a tool of its own, identified by its window handle.
            ti.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
            ti.uId = (UINT_PTR)hCtl;
            m_wndToolTip.SendMessage(TTM_ADDTOOLA, 0, (LPARAM)&ti);
        }
    }
    m_wndToolTip.Activate((m_dwStyle & CBRS_TOOLTIPS) != 0);
}

void CBCGToolBar::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    Invalidate();
}

CImageList* CBCGToolBar::ImagesFor(const CBCGToolbarButton*, BOOL bHighlight)
{
    if (!bHighlight && m_imagesCold.GetSafeHandle())
        return &m_imagesCold;
    return &m_images;
}

void CBCGToolBar::DrawBar(CDC* pDC, const CRect& rectClient)
{
    CBCGVisualManager::GetInstance()->OnFillBarBackground(pDC, this, rectClient, rectClient);
    BOOL bHorz = !IsVertical();
    for (size_t i = 0; i < m_buttons.size(); i++) {
        CBCGToolbarButton* p = m_buttons[i];
        if (p->Rect().IsRectEmpty())
            continue;
        BOOL bHighlight = (int)i == m_iHighlighted;
        p->OnDraw(pDC, p->Rect(), ImagesFor(p, bHighlight), bHorz, FALSE, bHighlight);
    }
}

void CBCGToolBar::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    if (rc.IsRectEmpty())
        return;
    // Drawn off screen, then copied in one go.
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, rc.Width(), rc.Height());
    CBitmap* pOld = mem.SelectObject(&bmp);
    DrawBar(&mem, rc);
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, 0, SRCCOPY);
    mem.SelectObject(pOld);
}

int CBCGToolBar::HitTest(CPoint pt) const
{
    for (size_t i = 0; i < m_buttons.size(); i++)
        if (!m_buttons[i]->IsSeparator() && m_buttons[i]->Rect().PtInRect(pt))
            return (int)i;
    return -1;
}

// Indexes out of range, such as -1 for no button, are ignored, so SetHighlighted can pass the old
// and the new index unchecked.
void CBCGToolBar::InvalidateButton(int iIndex)
{
    if (CBCGToolbarButton* p = GetButton(iIndex))
        if (m_hWnd)
            InvalidateRect(&p->Rect(), FALSE);
}

void CBCGToolBar::SetHighlighted(int iIndex)
{
    if (iIndex == m_iHighlighted)
        return;
    int iOld = m_iHighlighted;
    m_iHighlighted = iIndex;
    InvalidateButton(iOld);
    InvalidateButton(iIndex);
    // Fly-by: the frame's status line shows the command's prompt.
    if ((m_dwStyle & CBRS_FLYBY) && m_hWnd)
        if (CFrameWnd* pFrame = GetParentFrame()) {
            CBCGToolbarButton* p = GetButton(iIndex);
            pFrame->SendMessage(WM_SETMESSAGESTRING, p ? p->m_nID : AFX_IDS_IDLEMESSAGE);
        }
    OnHighlightChanged(iOld);
}

void CBCGToolBar::OnMouseMove(UINT, CPoint pt)
{
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
        m_bTracking = ::TrackMouseEvent(&tme);
    }
    int i = HitTest(pt);
    CBCGToolbarButton* p = GetButton(i);
    if (p && (p->m_nStyle & TBBS_DISABLED) && !IsKindOf(RUNTIME_CLASS(CBCGPopupMenuBar)))
        i = -1;  // disabled buttons are not highlighted on toolbars
    // While a button is held down no other one lights up: with button 2 pressed, the mouse over
    // button 3 gives -1, and moving back highlights 2 again.
    if (m_iPressed >= 0 && i != m_iPressed)
        i = -1;
    SetHighlighted(i);
}

void CBCGToolBar::OnMouseLeave()
{
    m_bTracking = FALSE;
    if (m_iPressed < 0 && !KeepHighlightOnLeave())
        SetHighlighted(-1);
}

void CBCGToolBar::OnLButtonDown(UINT, CPoint pt)
{
    int i = HitTest(pt);
    CBCGToolbarButton* p = GetButton(i);
    if (!p || (p->m_nStyle & TBBS_DISABLED) || p->GetHwnd())
        return;
    m_iPressed = i;
    p->m_nStyle |= TBBS_PRESSED;
    // Capture brings the release to this window even if it happens outside the bar, so OnLButtonUp
    // can clear the pressed state.
    SetCapture();
    InvalidateButton(i);
}

void CBCGToolBar::OnLButtonUp(UINT, CPoint pt)
{
    int i = m_iPressed;
    if (i < 0)
        return;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; OnCaptureChanged would
    // otherwise take the release for a cancelled press. The click counts only if the mouse is
    // still over the same button.
    m_iPressed = -1;
    if (CBCGToolbarButton* p = GetButton(i))
        p->m_nStyle &= ~TBBS_PRESSED;
    if (GetCapture() == this)
        ReleaseCapture();
    InvalidateButton(i);
    CBCGToolbarButton* p = GetButton(i);
    if (p && HitTest(pt) == i && !(p->m_nStyle & TBBS_DISABLED))
        OnButtonClicked(i);
}

void CBCGToolBar::OnCaptureChanged(CWnd* pWnd)
{
    if (m_iPressed >= 0 && pWnd != this) {
        if (CBCGToolbarButton* p = GetButton(m_iPressed))
            p->m_nStyle &= ~TBBS_PRESSED;
        InvalidateButton(m_iPressed);
        m_iPressed = -1;
    }
    CWnd::OnCaptureChanged(pWnd);
}

void CBCGToolBar::OnSysColorChange()
{
    globalData.UpdateSysColors();
    Invalidate();
}

void CBCGToolBar::OnButtonClicked(int iIndex)
{
    CBCGToolbarButton* p = GetButton(iIndex);
    // A button with its own popup handles the click itself.
    if (p && !p->OnClick(this))
        DeliverCommand(p->m_nID);
}

void CBCGToolBar::DeliverCommand(UINT nID)
{
    // Posted: the command runs after the click (it may open a modal window).
    if (CWnd* pTarget = GetCommandTarget())
        pTarget->PostMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0);
}

BOOL CBCGToolBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Notifications of the buttons' own controls (combo boxes).
    HWND hCtl = (HWND)lParam;
    if (hCtl) {
        for (CBCGToolbarButton* p : m_buttons) {
            if (p->GetHwnd() != hCtl)
                continue;
            // The control's own class sees its notification first (reflection); when it
            // handles it, the button only takes the new state and delivers nothing.
            BOOL bHandledByControl = ReflectLastMsg(hCtl);
            // NotifyCommand has to stand first: with the tests swapped, a notification handled by
            // the control would not reach the button, which would miss the new state.
            if (p->NotifyCommand(HIWORD(wParam)) && !bHandledByControl)
                DeliverCommand(p->m_nID);
            return TRUE;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CBCGToolBar::PreTranslateMessage(MSG* pMsg)
{
    // Enter in a button's combo box delivers the button's command.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        for (CBCGToolbarButton* p : m_buttons) {
            HWND hCtl = p->GetHwnd();
            // The focus may be in the edit field inside a combo box, hence the IsChild test.
            if (!hCtl || (pMsg->hwnd != hCtl && !::IsChild(hCtl, pMsg->hwnd)))
                continue;
            auto* pCombo = dynamic_cast<CBCGToolbarComboBoxButton*>(p);
            if (pCombo && pCombo->GetComboBox() && pCombo->GetComboBox()->GetDroppedState())
                return FALSE;  // Enter closes the open list and chooses (CBN_SELENDOK)
            DeliverCommand(p->m_nID);
            return TRUE;
        }
    }
    return CBCGControlBar::PreTranslateMessage(pMsg);
}

// Command UI of one button.
namespace {
// Connects MFC command update handlers with the button at m_nIndex. States are written as bits
// straight into the button's style, and m_bChanged records whether that altered anything. m_pBar
// and a valid m_nIndex have to be set before DoUpdate.
class CToolbarCmdUI : public CCmdUI {
public:
    CBCGToolBar* m_pBar = nullptr;
    BOOL m_bChanged = FALSE;

    CBCGToolbarButton* Button() const { return m_pBar->GetButton((int)m_nIndex); }
    void Set(UINT bit, BOOL bOn)
    {
        CBCGToolbarButton* p = Button();
        UINT old = p->m_nStyle;
        p->m_nStyle = bOn ? (old | bit) : (old & ~bit);
        m_bChanged |= old != p->m_nStyle;
    }
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        Set(TBBS_DISABLED, !bOn);
        // A disabled button's control is disabled as well.
        if (HWND h = Button()->GetHwnd())
            if (!::IsWindowEnabled(h) != !bOn)
                ::EnableWindow(h, bOn);
    }
    void SetCheck(int nCheck) override
    {
        // Both bits are written on each call, so they never stand together: 0 clears both, 1
        // leaves only checked, 2 only indeterminate.
        Set(TBBS_CHECKED, nCheck == 1);
        Set(TBBS_INDETERMINATE, nCheck == 2);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    void SetText(LPCSTR) override {}
};
}  // namespace

void CBCGToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    if (!pTarget)
        return;
    CToolbarCmdUI state;
    state.m_pBar = this;
    state.m_pOther = this;
    state.m_nIndexMax = (UINT)m_buttons.size();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
        CBCGToolbarButton* p = m_buttons[state.m_nIndex];
        if (p->IsSeparator() || p->m_nID == 0)
            continue;
        state.m_nID = p->m_nID;
        // Reset for each button, so that only buttons whose state changed are redrawn.
        state.m_bChanged = FALSE;
        // Commands of the system menu range are not asked.
        if (p->m_nID >= 0xF000 && p->m_nID < 0xF1F0)
            continue;
        // pTarget may be a plain window that OnIdleUpdateCmdUI passed as a frame, so only its
        // CCmdTarget part is used.
        state.DoUpdate(static_cast<CCmdTarget*>(static_cast<CWnd*>(pTarget)), bDisableIfNoHndler);
        if (state.m_bChanged)
            InvalidateButton((int)state.m_nIndex);
    }
}

// ---- image collection --------------------------------------------------------------------------
BOOL CBCGToolBar::AddToolBarForImageCollection(UINT uiResID, UINT uiBmpResID, UINT, UINT, UINT, UINT)
{
    // Registers the images of a toolbar resource for lookup by command, without any toolbar
    // window. Images are counted as in LoadToolBar: ids of 0 are skipped and use none up. A
    // command registered again gets the image of the later call.
    CSize sizeImage;
    std::vector<UINT> commands;
    if (!ReadToolBarResource(uiResID, sizeImage, commands))
        return FALSE;
    auto images = std::make_unique<CImageList>();
    if (!LoadImages(uiBmpResID ? uiBmpResID : uiResID, sizeImage, *images))
        return FALSE;
    ImageCollection& c = Collection();
    int iImage = 0;
    for (UINT cmd : commands) {
        if (!cmd)
            continue;
        if (iImage < images->GetImageCount())
            c.commands[cmd] = {images.get(), iImage};
        ++iImage;
    }
    // The map already holds raw pointers to this list; moving the unique_ptr does not change the
    // list's address, so they stay valid.
    c.lists.push_back(std::move(images));
    return TRUE;
}

// The returned list still belongs to the collection and must not be used after CleanUpImages. On
// FALSE both outputs are left untouched.
BOOL CBCGToolBar::GetCommandImage(UINT uiCmd, CImageList*& pImages, int& iImage)
{
    ImageCollection& c = Collection();
    auto it = c.commands.find(uiCmd);
    if (it == c.commands.end())
        return FALSE;
    pImages = it->second.first;
    iImage = it->second.second;
    return TRUE;
}

void CBCGToolBar::CleanUpImages()
{
    ImageCollection& c = Collection();
    // The map goes first because its entries point to the lists.
    c.commands.clear();
    c.lists.clear();
}
