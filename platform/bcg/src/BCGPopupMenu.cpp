/*
 * Shows menus in windows of their own: CBCGPopupMenu is the window with frame and shadow, and the
 * CBCGPopupMenuBar inside it holds and draws the items. Create opens the top level and takes the
 * focus; OpenSubMenu links further levels through m_pParentPopup and m_pSubPopup and shows them
 * without activation, so the top level gets the keys and applies them to the deepest one. A choice
 * is stored in the root's m_nChosen and WM_CLOSE is posted; OnClose then destroys the chain and
 * posts the command to the owner. Levels delete themselves with their windows, so pointers to them
 * end there.
 */
#include "BCGPopupMenu.h"

#include <algorithm>
#include <cctype>

#include "BCGGlobals.h"
#include "BCGVisualManager.h"
#include "BCGWorkspace.h"

IMPLEMENT_DYNAMIC(CBCGPopupMenu, CWnd)

BOOL CBCGPopupMenu::s_bForceShadow = FALSE;
// The open top-level menu, at most one at a time; sub-menus are not entered here.
CBCGPopupMenu* CBCGPopupMenu::s_pActiveMenu = nullptr;

namespace {
// Measuring and placing both use these heights, so the rows fill the computed window height.
const int kItemHeight = 22;
const int kSeparatorHeight = 7;
const int kBorder = 1;  // frame line round the items
}  // namespace

// ---- the bar of a popup menu --------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CBCGPopupMenuBar, CBCGToolBar)
    ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

void CBCGPopupMenuBar::ImportFromMenu(HMENU hMenu)
{
    // Replaces the former items; a null menu leaves the bar empty.
    RemoveAllButtons();
    int n = hMenu ? ::GetMenuItemCount(hMenu) : 0;
    for (int i = 0; i < n; i++) {
        char text[256] = {};
        MENUITEMINFOA mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        mii.dwTypeData = text;
        mii.cch = sizeof text - 1;
        // An unreadable item is left out, so a button's index can be lower than its position in
        // the menu.
        if (!::GetMenuItemInfoA(hMenu, (UINT)i, TRUE, &mii))
            continue;
        CBCGToolbarMenuButton* p;
        if (mii.fType & MFT_SEPARATOR) {
            p = new CBCGToolbarMenuButton();
            p->m_nStyle = TBBS_SEPARATOR;
        } else {
            // Command 0 marks an item with a sub-menu: it has no command image and cannot be
            // chosen, only opened.
            p = new CBCGToolbarMenuButton(mii.hSubMenu ? 0 : mii.wID, mii.hSubMenu, -1, text);
            if (mii.fState & MFS_DISABLED)
                p->m_nStyle |= TBBS_DISABLED;
            if (mii.fState & MFS_CHECKED)
                p->m_nStyle |= TBBS_CHECKED;
        }
        m_buttons.push_back(p);
    }
    AdjustLayout();
}

// Labels and accelerators are measured separately, so each kind gets a column as wide as its
// widest text. With a label of 80 and an accelerator of 40 the width is m_cxImageColumn + 8 + 80 +
// (40 + 24) + 24.
CSize CBCGPopupMenuBar::CalcFixedLayout(BOOL, BOOL)
{
    HDC hdc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(hdc, globalData.fontRegular.GetSafeHandle());
    int label = 0, accel = 0, height = 0;
    for (CBCGToolbarButton* b : m_buttons) {
        auto* p = static_cast<CBCGToolbarMenuButton*>(b);
        if (p->IsSeparator()) {
            height += kSeparatorHeight;
            continue;
        }
        height += kItemHeight;
        RECT r{};
        CString l = p->GetLabel(), a = p->GetAccelText();
        ::DrawTextA(hdc, l, l.GetLength(), &r, DT_SINGLELINE | DT_CALCRECT);
        label = std::max<int>(label, r.right);
        r = RECT{};
        if (!a.IsEmpty()) {
            ::DrawTextA(hdc, a, a.GetLength(), &r, DT_SINGLELINE | DT_CALCRECT);
            accel = std::max<int>(accel, r.right);
        }
    }
    ::SelectObject(hdc, old);
    ::ReleaseDC(nullptr, hdc);
    int width = m_cxImageColumn + 8 + label + (accel ? accel + 24 : 0) + 24;
    // The minimum keeps a menu without items visible, one row high.
    return CSize(std::max(width, 100), std::max(height, kItemHeight));
}

void CBCGPopupMenuBar::AdjustLayout()
{
    int width = CalcFixedLayout(FALSE, FALSE).cx;
    if (m_hWnd) {
        CRect rc;
        GetClientRect(&rc);
        // CreatePopup creates the bar with an empty rectangle, so a width of 0 has to fall back to
        // the computed one.
        if (rc.Width() > 0)
            width = rc.Width();
    }
    int y = 0;
    for (CBCGToolbarButton* p : m_buttons) {
        int h = p->IsSeparator() ? kSeparatorHeight : kItemHeight;
        p->SetRect(CRect(0, y, width, y + h));
        y += h;
    }
    if (m_hWnd)
        Invalidate();
}

void CBCGPopupMenuBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
    // Items without a handler keep the state their menu gave them.
    CBCGToolBar::OnUpdateCmdUI(pTarget, FALSE);
}

// Moves to the next item that can be chosen, wrapping at the ends: of 4 items, down from 3 gives
// (3 + 1) % 4 = 0, and up from 0 gives (0 + 4 - 1) % 4 = 3. It takes at most n steps, so a menu
// with nothing to choose keeps its highlight.
void CBCGPopupMenuBar::MoveHighlight(BOOL bDown)
{
    int n = GetCount();
    if (n == 0)
        return;
    int i = m_iHighlighted;
    for (int step = 0; step < n; step++) {
        // With nothing highlighted, down starts at the first item and up at the last.
        if (i < 0)
            i = bDown ? 0 : n - 1;
        else
            i = bDown ? (i + 1) % n : (i + n - 1) % n;
        CBCGToolbarButton* p = m_buttons[i];
        if (!p->IsSeparator() && !(p->m_nStyle & TBBS_DISABLED)) {
            // Tells OnHighlightChanged that a key moved the highlight, so walking past an item
            // does not open its sub-menu. It has to be reset at once, or the mouse would stop
            // opening them too.
            m_bKeyboard = TRUE;
            SetHighlighted(i);
            m_bKeyboard = FALSE;
            return;
        }
    }
}

void CBCGPopupMenuBar::OnHighlightChanged(int)
{
    // Without a highlighted item nothing is closed, so an open sub-menu stays while the mouse is
    // on its way there.
    if (!m_pPopup || m_bKeyboard || m_iHighlighted < 0)
        return;
    // The mouse opens the sub-menu under it and closes another one.
    auto* p = static_cast<CBCGToolbarMenuButton*>(GetButton(m_iHighlighted));
    if (p && p->GetMenu() && !(p->m_nStyle & TBBS_DISABLED))
        m_pPopup->OpenSubMenu(m_iHighlighted, FALSE);
    else
        m_pPopup->CloseSubMenu();
}

// While a sub-menu is open, the item it belongs to can stay marked although the mouse has left
// this bar.
BOOL CBCGPopupMenuBar::KeepHighlightOnLeave() const { return m_pPopup && m_pPopup->GetOpenSubMenu(); }

// Separators and disabled items need no test here: OpenSubMenu and ChooseItem refuse them.
void CBCGPopupMenuBar::OnButtonClicked(int iIndex)
{
    auto* p = static_cast<CBCGToolbarMenuButton*>(GetButton(iIndex));
    if (!m_pPopup || !p)
        return;
    if (p->GetMenu())
        m_pPopup->OpenSubMenu(iIndex, FALSE);
    else
        m_pPopup->ChooseItem(iIndex);
}

void CBCGPopupMenuBar::DrawBar(CDC* pDC, const CRect& rectClient)
{
    CBCGVisualManager::GetInstance()->OnFillBarBackground(pDC, this, rectClient, rectClient);
    for (size_t i = 0; i < m_buttons.size(); i++)
        DrawItem(pDC, static_cast<CBCGToolbarMenuButton*>(m_buttons[i]), m_buttons[i]->Rect(),
                 (int)i == m_iHighlighted);
}

// Draws from the back forward: highlight, image or check mark, texts, then the sub-menu arrow.
void CBCGPopupMenuBar::DrawItem(CDC* pDC, CBCGToolbarMenuButton* pItem, const CRect& rect, BOOL bHighlight)
{
    if (pItem->IsSeparator()) {
        int y = rect.CenterPoint().y;
        pDC->FillSolidRect(rect.left + m_cxImageColumn + 4, y, rect.Width() - m_cxImageColumn - 8, 1,
                           globalData.clrBarShadow);
        return;
    }
    const BOOL bDisabled = (pItem->m_nStyle & TBBS_DISABLED) != 0;
    if (bHighlight && !bDisabled) {
        CRect r = rect;
        r.DeflateRect(2, 1);
        pDC->FillSolidRect(&r, globalData.clrHilite);
    } else if (bHighlight) {
        // A disabled item gets only an outline, so the keyboard or mouse position shows without
        // looking available.
        CRect r = rect;
        r.DeflateRect(2, 1);
        pDC->Draw3dRect(&r, globalData.clrBarShadow, globalData.clrBarShadow);
    }
    // The command's image from the image collection, else the check mark when checked.
    CRect rectImage(rect.left + 2, rect.top, rect.left + m_cxImageColumn, rect.bottom);
    CImageList* pImages = nullptr;
    int iImage = -1;
    // A command image takes the place of the check mark, so a checked item with an image gets a
    // frame round it instead.
    if (pItem->m_nID && CBCGToolBar::GetCommandImage(pItem->m_nID, pImages, iImage)) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(pImages->GetSafeHandle(), &cx, &cy);
        if (pItem->m_nStyle & TBBS_CHECKED)
            pDC->Draw3dRect(rectImage.left + 1, rectImage.top + 1, rectImage.Width() - 2, rectImage.Height() - 2,
                            globalData.clrHilite, globalData.clrHilite);
        CBCGToolbarButton::DrawImage(pDC, pImages, iImage,
                                     CPoint(rectImage.left + (rectImage.Width() - cx) / 2,
                                            rectImage.top + (rectImage.Height() - cy) / 2),
                                     bDisabled);
    } else if (pItem->m_nStyle & TBBS_CHECKED) {
        CMenuImages::Draw(pDC, CMenuImages::IdCheck, rectImage,
                          bHighlight && !bDisabled ? globalData.clrTextHilite : globalData.clrBarText);
    }
    COLORREF text = bDisabled ? globalData.clrGrayedText
                              : (bHighlight ? globalData.clrTextHilite : globalData.clrBarText);
    CFont* pOld = pDC->SelectObject(&globalData.fontRegular);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(text);
    // Label and accelerator share this rectangle, one aligned left and the other right. The 20
    // pixels kept at the right are for the arrow.
    CRect rt(rect.left + m_cxImageColumn + 6, rect.top, rect.right - 20, rect.bottom);
    pDC->DrawText(pItem->GetLabel(), &rt, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    CString accel = pItem->GetAccelText();
    if (!accel.IsEmpty())
        pDC->DrawText(accel, &rt, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    pDC->SelectObject(pOld);
    if (pItem->GetMenu())
        CMenuImages::Draw(pDC, CMenuImages::IdArowRight, CRect(rect.right - 18, rect.top, rect.right - 4, rect.bottom),
                          text);
}

// ---- the popup window ------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CBCGPopupMenu, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_ACTIVATE()
    ON_WM_MOUSEACTIVATE()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_GETDLGCODE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CBCGPopupMenu::CBCGPopupMenu() { m_wndMenuBar.m_pPopup = this; }

CBCGPopupMenu::~CBCGPopupMenu()
{
    // OnDestroy does not run for a popup deleted without a window, so the pointer is cleared here
    // as well.
    if (s_pActiveMenu == this)
        s_pActiveMenu = nullptr;
}

// The cast holds because ImportFromMenu puts only CBCGToolbarMenuButton objects into the bar.
CBCGToolbarMenuButton* CBCGPopupMenu::GetMenuItem(int iIndex) const
{
    return static_cast<CBCGToolbarMenuButton*>(m_wndMenuBar.GetButton(iIndex));
}

// Opens a top-level menu and returns while it is still showing; the choice reaches the owner later
// as a posted WM_COMMAND.
BOOL CBCGPopupMenu::Create(CWnd* pWndParent, int x, int y, HMENU hMenu, BOOL, BOOL)
{
    if (!hMenu || !::IsMenu(hMenu))
        return FALSE;
    // The former menu goes without giving the activation back, as this one is about to take it.
    if (s_pActiveMenu && s_pActiveMenu != this)
        s_pActiveMenu->CloseAll(FALSE);
    CWnd* pOwner = pWndParent ? pWndParent : AfxGetMainWnd();
    m_hwndCmdOwner = pOwner ? pOwner->GetSafeHwnd() : nullptr;
    // Both have to be read before the new window takes the foreground and the focus; CloseAll uses
    // them to put things back.
    m_hwndPrevActive = ::GetForegroundWindow();
    m_hwndPrevFocus = ::GetFocus();
    // The owner may be a child window. Its top-level window owns the popup, while the commands
    // still go to the owner itself.
    CWnd* pOwnerTop = pOwner && pOwner->GetSafeHwnd() ? CWnd::FromHandle(::GetAncestor(pOwner->m_hWnd, GA_ROOT)) : nullptr;
    if (!CreatePopup(pOwnerTop, x, y, hMenu))
        return FALSE;
    // Set only after the window exists, so a failed creation leaves no pointer behind.
    s_pActiveMenu = this;
    ShowWindow(SW_SHOWNORMAL);
    ::SetForegroundWindow(m_hWnd);
    SetFocus();
    UpdateWindow();
    return TRUE;
}

// Serves the top level and the sub-menus. The order is fixed: the items determine the size, the
// size the position, and the shadow needs the screen at that position before the window covers it.
BOOL CBCGPopupMenu::CreatePopup(CWnd* pOwnerTop, int x, int y, HMENU hMenu)
{
    m_wndMenuBar.ImportFromMenu(hMenu);
    // Item states from the owner's command UI, before the menu shows.
    m_wndMenuBar.SetRouteCommandsViaFrame(FALSE);
    if (CWnd* pOwner = m_hwndCmdOwner ? CWnd::FromHandle(m_hwndCmdOwner) : nullptr)
        m_wndMenuBar.OnUpdateCmdUI(static_cast<CFrameWnd*>(pOwner), FALSE);

    m_sizeMenu = m_wndMenuBar.CalcFixedLayout(FALSE, FALSE) + CSize(2 * kBorder, 2 * kBorder);
    BOOL bSystemShadow = FALSE;
    ::SystemParametersInfoA(SPI_GETDROPSHADOW, 0, &bSystemShadow, 0);
    m_bShadow = s_bForceShadow || bSystemShadow;
    // The window is larger than the menu by the shadow strips at the right and bottom; m_sizeMenu
    // stays the menu alone.
    CSize sizeWnd = m_sizeMenu + (m_bShadow ? CSize(kShadowDepth, kShadowDepth) : CSize(0, 0));

    // On the screen of the point: right-aligned menus end at x; a menu that would leave the
    // screen is moved back onto it (a sub-menu opens to the left of its parent then).
    HMONITOR mon = ::MonitorFromPoint(CPoint(x, y), MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi{sizeof mi};
    ::GetMonitorInfoA(mon, &mi);
    CRect work = mi.rcWork;
    // Moves by the menu's width without the shadow, so the frame itself ends at x.
    if (m_bRightAlign)
        x -= m_sizeMenu.cx;
    if (x + sizeWnd.cx > work.right) {
        if (m_pParentPopup) {
            CRect rp;
            m_pParentPopup->GetWindowRect(&rp);
            // The sub-menu's frame then ends where its parent begins.
            x = rp.left - m_sizeMenu.cx;
        } else {
            // With a work area ending at 1920 and a window 204 wide, x = 1850 becomes 1716.
            x = work.right - sizeWnd.cx;
        }
    }
    // Comes after the shift to the left, so a menu too wide for the screen still shows its left
    // side.
    x = std::max<int>(x, work.left);
    // A menu taller than the work area starts at its top and loses its lower end.
    if (y + sizeWnd.cy > work.bottom)
        y = std::max<int>(work.top, work.bottom - sizeWnd.cy);
    CRect rectWnd(CPoint(x, y), sizeWnd);
    // Has to happen before CreateEx: afterwards the copy could contain the menu's own window.
    if (m_bShadow)
        CaptureShadow(rectWnd);

    LPCSTR cls = AfxRegisterWndClass(CS_SAVEBITS, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    if (!CWnd::CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, cls, "", WS_POPUP | WS_CLIPCHILDREN, rectWnd.left,
                        rectWnd.top, rectWnd.Width(), rectWnd.Height(), pOwnerTop ? pOwnerTop->m_hWnd : nullptr,
                        nullptr))
        return FALSE;
    // From here on PostNcDestroy deletes the object. While there is no window, the one who created
    // the object has to delete it.
    m_bAutoDelete = TRUE;
    if (m_bShadow) {
        // The window is the menu and the shadow strips; the corners beside them stay the screen's.
        HRGN rgn = ::CreateRectRgn(0, 0, m_sizeMenu.cx, m_sizeMenu.cy);
        // The menu rectangle and the same rectangle shifted by the shadow depth are joined, which
        // leaves out the top right and bottom left corners.
        HRGN rgnShadow = ::CreateRectRgn(kShadowDepth, kShadowDepth, sizeWnd.cx, sizeWnd.cy);
        ::CombineRgn(rgn, rgn, rgnShadow, RGN_OR);
        ::DeleteObject(rgnShadow);
        ::SetWindowRgn(m_hWnd, rgn, FALSE);  // the window owns the region now
    }
    if (!m_wndMenuBar.CreateEx(this, 0, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT,
                               CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR))
        return FALSE;
    // The bar is set in by kBorder on each side, which leaves the frame line drawn in OnPaint
    // uncovered.
    m_wndMenuBar.MoveWindow(kBorder, kBorder, m_sizeMenu.cx - 2 * kBorder, m_sizeMenu.cy - 2 * kBorder, FALSE);
    m_wndMenuBar.SetOwner(m_hwndCmdOwner ? CWnd::FromHandle(m_hwndCmdOwner) : nullptr);
    // The rectangles from ImportFromMenu used the computed width; now the bar has its real one.
    m_wndMenuBar.AdjustLayout();
    return TRUE;
}

// Copies the screen under the coming window and darkens the strips beside the menu, so the shadow
// needs no transparent window. It is a snapshot: what changes below the menu later does not show
// in it.
void CBCGPopupMenu::CaptureShadow(const CRect& rectWindow)
{
    const int w = rectWindow.Width(), h = rectWindow.Height();
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = w;
    // A negative height makes the rows run from the top down, so px[y * w + x] is the pixel at x,
    // y.
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HBITMAP hbm = ::CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!hbm) {
        ::ReleaseDC(nullptr, screen);
        m_bShadow = FALSE;
        return;
    }
    HDC mem = ::CreateCompatibleDC(screen);
    // The copy may still be queued in GDI; the flush after it completes it before the pixels are
    // changed through the pointer.
    HGDIOBJ old = ::SelectObject(mem, hbm);
    ::BitBlt(mem, 0, 0, w, h, screen, rectWindow.left, rectWindow.top, SRCCOPY);
    ::GdiFlush();
    // Darker towards the menu: depth 1 (outer) to kShadowDepth (next to the menu).
    auto* px = static_cast<DWORD*>(bits);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            // Distances from the menu's last column and row: 1 is the first pixel outside, 0 or
            // less is inside.
            int dx = x - (m_sizeMenu.cx - 1), dy = y - (m_sizeMenu.cy - 1);
            // Each strip starts kShadowDepth in from the corner, matching the window region.
            bool right = dx > 0 && y >= kShadowDepth, bottom = dy > 0 && x >= kShadowDepth;
            if (!right && !bottom)
                continue;
            // In the bottom right corner the larger distance counts, which continues both strips
            // evenly. With a depth of 4, distance 1 gives 4 and thus 60 %, distance 4 gives 1 and
            // thus 90 %; a channel of 200 becomes 120 or 180.
            int depth = kShadowDepth + 1 - std::max(right ? dx : 0, bottom ? dy : 0);
            if (depth < 1)
                continue;
            int pct = 100 - depth * 10;  // 60 % .. 90 % of the colour
            DWORD c = px[y * w + x];
            int r = (c >> 16 & 255) * pct / 100, g = (c >> 8 & 255) * pct / 100, b = (c & 255) * pct / 100;
            px[y * w + x] = DWORD(r << 16 | g << 8 | b);
        }
    }
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    // The old bitmap has to go first, as Attach needs an empty object; from then on m_bmpShadow
    // owns the new one.
    m_bmpShadow.DeleteObject();
    m_bmpShadow.Attach(hbm);
}

void CBCGPopupMenu::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // The copy covers the whole window, so it is drawn before the frame line, which would
    // otherwise vanish under it.
    if (m_bShadow && m_bmpShadow.GetSafeHandle()) {
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* pOld = mem.SelectObject(&m_bmpShadow);
        dc.BitBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, 0, SRCCOPY);
        mem.SelectObject(pOld);
    }
    CRect frame(0, 0, m_sizeMenu.cx, m_sizeMenu.cy);
    dc.Draw3dRect(&frame, globalData.clrBarShadow, globalData.clrBarShadow);
}

// The root holds what concerns the whole chain: the choice, the former focus and the closing
// state.
CBCGPopupMenu* CBCGPopupMenu::Root()
{
    CBCGPopupMenu* p = this;
    while (p->m_pParentPopup)
        p = p->m_pParentPopup;
    return p;
}

// The level opened last, which is where the keys apply.
CBCGPopupMenu* CBCGPopupMenu::Deepest()
{
    CBCGPopupMenu* p = this;
    while (p->m_pSubPopup)
        p = p->m_pSubPopup;
    return p;
}

// bSelectFirst is set for the keyboard, which needs a starting item; the mouse brings its own
// highlight.
void CBCGPopupMenu::OpenSubMenu(int iIndex, BOOL bSelectFirst)
{
    CBCGToolbarMenuButton* pItem = GetMenuItem(iIndex);
    if (!pItem || !pItem->GetMenu() || (pItem->m_nStyle & TBBS_DISABLED))
        return;
    // An open sub-menu is kept instead of built again. A key press only moves the highlight into
    // it if it has none.
    if (m_pSubPopup && m_iSubItem == iIndex) {
        if (bSelectFirst && m_pSubPopup->m_wndMenuBar.GetHighlightedButton() < 0)
            m_pSubPopup->m_wndMenuBar.MoveHighlight(TRUE);
        return;
    }
    // A level has at most one open sub-menu.
    CloseSubMenu();
    CRect rItem = pItem->Rect();
    m_wndMenuBar.ClientToScreen(&rItem);
    auto* pSub = new CBCGPopupMenu;
    pSub->m_pParentPopup = this;
    // A choice on any level goes to the same owner.
    pSub->m_hwndCmdOwner = m_hwndCmdOwner;
    pSub->m_hwndPrevActive = nullptr;
    CRect rSelf;
    GetWindowRect(&rSelf);
    // The sub-menu overlaps this menu's right edge by 2. Its top is raised by the border, so its
    // first item lines up with the parent item: at 300 the window starts at 299 and the item at
    // 300.
    if (!pSub->CreatePopup(Root(), rSelf.left + m_sizeMenu.cx - 2, rItem.top - kBorder, pItem->GetMenu())) {
        if (pSub->m_hWnd)
            pSub->DestroyWindow();  // deletes the object
        else
            delete pSub;
        return;
    }
    // Linked only after success, so the OnDestroy of a failed popup finds nothing to undo here.
    m_pSubPopup = pSub;
    m_iSubItem = iIndex;
    m_wndMenuBar.HighlightItem(iIndex);
    // The root keeps the activation and with it the keyboard.
    pSub->ShowWindow(SW_SHOWNOACTIVATE);
    pSub->UpdateWindow();
    if (bSelectFirst)
        pSub->m_wndMenuBar.MoveHighlight(TRUE);
}

// The links are cleared before the window goes, so neither OnDestroy nor a nested call meets a
// half-closed level. Deeper levels close first, and pSub is gone after DestroyWindow.
void CBCGPopupMenu::CloseSubMenu()
{
    if (!m_pSubPopup)
        return;
    CBCGPopupMenu* pSub = m_pSubPopup;
    m_pSubPopup = nullptr;
    m_iSubItem = -1;
    pSub->CloseSubMenu();
    pSub->m_pParentPopup = nullptr;
    pSub->m_bClosing = TRUE;
    pSub->DestroyWindow();
}

void CBCGPopupMenu::ChooseItem(int iIndex)
{
    CBCGToolbarMenuButton* pItem = GetMenuItem(iIndex);
    if (!pItem || pItem->IsSeparator() || pItem->GetMenu() || (pItem->m_nStyle & TBBS_DISABLED))
        return;
    // The menu closes outside the handler that chose (it deletes the windows), then the
    // command goes to the owner.
    CBCGPopupMenu* pRoot = Root();
    // The first choice wins: a second one before WM_CLOSE arrives changes nothing.
    if (pRoot->m_nChosen == 0)
        pRoot->m_nChosen = pItem->m_nID;
    pRoot->PostMessage(WM_CLOSE);
}

// Works from any level and closes the whole chain. The caller has to treat its popup pointers as
// gone afterwards, including its own this.
void CBCGPopupMenu::CloseAll(BOOL bRestore)
{
    CBCGPopupMenu* pRoot = Root();
    if (pRoot->m_bClosing)
        return;
    // Destroying the window also deactivates it; the flag keeps OnActivate from posting another
    // close and this method from being entered twice.
    pRoot->m_bClosing = TRUE;
    // The activation goes back only if the menu still has it; a window the user has turned to
    // meanwhile keeps it. Both handles are taken now because pRoot is deleted below.
    HWND hRestore = bRestore && ::GetForegroundWindow() == pRoot->m_hWnd ? pRoot->m_hwndPrevActive : nullptr;
    const HWND hFocus = pRoot->m_hwndPrevFocus;
    pRoot->CloseSubMenu();
    if (pRoot->m_hWnd)
        pRoot->DestroyWindow();
    else
        delete pRoot;
    if (hRestore && ::IsWindow(hRestore)) {
        ::SetForegroundWindow(hRestore);
        // The focus goes back where it was (the list the menu was opened for).
        if (hFocus && ::IsWindow(hFocus) && ::IsChild(hRestore, hFocus))
            ::SetFocus(hFocus);
    }
}

void CBCGPopupMenu::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CWnd::OnActivate(nState, pWndOther, bMinimized);
    if (nState != WA_INACTIVE || m_pParentPopup || m_bClosing)
        return;
    // Another window took the activation (a click elsewhere): the menu goes without a command.
    HWND hOther = pWndOther ? pWndOther->GetSafeHwnd() : nullptr;
    // An activation that goes to one of the menu's own levels does not count as leaving.
    for (CBCGPopupMenu* p = m_pSubPopup; p; p = p->m_pSubPopup)
        if (p->m_hWnd == hOther)
            return;
    // Keeps CloseAll from taking the foreground away from the window that was just activated.
    m_bNoRestore = TRUE;
    m_nChosen = 0;
    PostMessage(WM_CLOSE);
}

// A click is still delivered but activates nothing, so a sub-menu cannot take the activation from
// the root.
int CBCGPopupMenu::OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }

// The window with the focus is the root, yet the key applies to the deepest open level and its
// highlighted item.
void CBCGPopupMenu::OnKeyDown(UINT nChar, UINT, UINT)
{
    CBCGPopupMenu* pLevel = Deepest();
    CBCGPopupMenuBar& bar = pLevel->m_wndMenuBar;
    if (m_nChosen)
        return;  // closing
    int i = bar.GetHighlightedButton();
    CBCGToolbarMenuButton* pItem = pLevel->GetMenuItem(i);
    switch (nChar) {
    case VK_DOWN:
    case VK_UP:
        bar.MoveHighlight(nChar == VK_DOWN);
        break;
    case VK_RIGHT:
        if (pItem && pItem->GetMenu())
            pLevel->OpenSubMenu(i, TRUE);
        break;
    // Closes one level; on the top level there is nothing to the left to go to.
    case VK_LEFT:
        if (pLevel->m_pParentPopup)
            pLevel->m_pParentPopup->CloseSubMenu();
        break;
    // Each press closes one level. On the top level WM_CLOSE arrives with m_nChosen still 0, so no
    // command follows.
    case VK_ESCAPE:
        if (pLevel->m_pParentPopup)
            pLevel->m_pParentPopup->CloseSubMenu();
        else
            PostMessage(WM_CLOSE);
        break;
    case VK_RETURN:
    case VK_SPACE:
        if (pItem && pItem->GetMenu())
            pLevel->OpenSubMenu(i, TRUE);
        else if (pItem)
            pLevel->ChooseItem(i);
        break;
    }
}

void CBCGPopupMenu::OnChar(UINT nChar, UINT, UINT)
{
    CBCGPopupMenu* pLevel = Deepest();
    // Control characters such as those of Enter and Escape have been dealt with in OnKeyDown.
    if (m_nChosen || nChar < 0x20)
        return;
    const int ch = tolower((int)(unsigned char)nChar);
    for (int i = 0; i < pLevel->m_wndMenuBar.GetCount(); ++i) {
        CBCGToolbarMenuButton* pItem = pLevel->GetMenuItem(i);
        if (!pItem || pItem->IsSeparator() || (pItem->m_nStyle & TBBS_DISABLED))
            continue;
        const CString label = pItem->GetLabel();
        int amp = label.Find('&');
        // In "A&&B &Copy" the first '&' at 1 is doubled, so the search goes on from 3 and finds
        // the one at 5, which makes C the key.
        while (amp >= 0 && amp + 1 < label.GetLength() && label[amp + 1] == '&')
            amp = label.Find('&', amp + 2);  // "&&" is a plain "&"
        if (amp < 0 || amp + 1 >= label.GetLength() || tolower((unsigned char)label[amp + 1]) != ch)
            continue;
        if (pItem->GetMenu())
            pLevel->OpenSubMenu(i, TRUE);
        else
            pLevel->ChooseItem(i);
        // The first match from the top is taken; later items with the same letter are not reached.
        return;
    }
}

LRESULT CBCGPopupMenu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The system asks every menu to go (a modal window, a system key).
    if (message == WM_CANCELMODE && !m_pParentPopup && !m_bClosing) {
        // Drops a choice that is still waiting. The close is posted, as it deletes this object and
        // must not do so inside the current message.
        m_nChosen = 0;
        PostMessage(WM_CLOSE);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CBCGPopupMenu::OnClose()
{
    if (m_pParentPopup) {
        // Closing through the parent also clears the parent's links to this level.
        m_pParentPopup->CloseSubMenu();
        return;
    }
    // Choice and owner are copied because CloseAll deletes this object.
    UINT nID = m_nChosen;
    HWND hOwner = m_hwndCmdOwner;
    CloseAll(!m_bNoRestore);  // this object is gone now
    // Posted after the focus has gone back, so a command that opens a dialog starts from the
    // former window. An ID of 0 means nothing was chosen.
    if (nID && hOwner && ::IsWindow(hOwner))
        ::PostMessage(hOwner, WM_COMMAND, MAKEWPARAM(nID, 0), 0);
}

void CBCGPopupMenu::OnDestroy()
{
    if (s_pActiveMenu == this)
        s_pActiveMenu = nullptr;
    // Covers a window destroyed other than through CloseSubMenu: the parent must not keep a
    // pointer to an object about to be deleted.
    if (m_pParentPopup && m_pParentPopup->m_pSubPopup == this) {
        m_pParentPopup->m_pSubPopup = nullptr;
        m_pParentPopup->m_iSubItem = -1;
    }
    CWnd::OnDestroy();
}

// The last call a window makes on its object, so deleting is possible here; nothing may touch a
// member afterwards.
void CBCGPopupMenu::PostNcDestroy()
{
    if (m_bAutoDelete)
        delete this;
}

// ---- the context menu manager's popup --------------------------------------------------------
CBCGPopupMenu* CBCGContextMenuManager::ShowPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bOwnMessage,
                                                     BOOL, BOOL bRightAlign)
{
    if (!hmenuPopup || !::IsMenu(hmenuPopup))
        return nullptr;
    auto* pPopup = new CBCGPopupMenu;
    // Has to come before Create, which works out the position from it.
    pPopup->SetRightAlign(bRightAlign);
    if (!pPopup->Create(pWndOwner, x, y, hmenuPopup, FALSE, bOwnMessage)) {
        // A window that came up deleted itself when it went.
        if (!pPopup->GetSafeHwnd())
            delete pPopup;
        else
            pPopup->DestroyWindow();
        return nullptr;
    }
    return pPopup;
}

BOOL CBCGContextMenuManager::ShowPopupMenu(UINT uiMenuResId, const CPoint& point, CWnd* pWndOwner)
{
    HMENU menu = GetMenuById(uiMenuResId);
    // The top level of a menu resource is a menu bar; the menu to show is its first entry.
    HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
    return popup && ShowPopupMenu(popup, point.x, point.y, pWndOwner) != nullptr;
}
