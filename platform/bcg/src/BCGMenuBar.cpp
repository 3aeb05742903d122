/*
 * Shows a window menu as a row of text buttons and drops a popup below the one that is clicked or
 * reached with the keyboard. CreateFromMenu copies the menu tree into m_hMenu and builds the
 * buttons from the copy; AdjustLayout places them and DrawBar paints them. Clicks and keys both
 * end in DropItem, which either delivers a command or prepares a fresh copy of the item's menu and
 * gives it to a CBCGPopupMenu. Changes made by the frame and the update handlers therefore go into
 * that short-lived copy.
 */
#include "BCGMenuBar.h"

#include <algorithm>

#include "BCGFrameWnd.h"
#include "BCGGlobals.h"
#include "BCGPopupMenu.h"
#include "BCGVisualManager.h"

IMPLEMENT_DYNAMIC(CBCGMenuBar, CBCGToolBar)

BOOL CBCGMenuBar::s_bRecentlyUsedMenus = TRUE;

namespace {

// The update handlers of the menu's commands, asked with the menu itself: a handler may
// change the items (the recent-file list puts its files in place of its placeholder).
// Items whose command has no handler keep their state.
void UpdateMenuItems(CFrameWnd* frame, HMENU menu)
{
    CCmdUI state;
    state.m_pMenu = CMenu::FromHandle(menu);
    state.m_nIndexMax = (UINT)::GetMenuItemCount(menu);
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
        state.m_nID = ::GetMenuItemID(menu, (int)state.m_nIndex);
        if (state.m_nID == 0 || state.m_nID == (UINT)-1)
            continue;  // separators and sub-menus
        state.m_pSubMenu = nullptr;
        state.DoUpdate(frame, FALSE);
        // A handler may have inserted or deleted items, so the count is read again to end the loop
        // at the real last one.
        state.m_nIndexMax = (UINT)::GetMenuItemCount(menu);
    }
}

// The menu with each sub-menu shown to the frame first (it may change them).
void PrepareMenu(CBCGFrameWnd* frame, HMENU menu, int depth = 0)
{
    // A null frame leaves the menu as it is. The depth test lets levels 0 to 8 through and ends
    // the recursion there.
    if (!frame || !menu || depth > 8)
        return;
    // The frame changes the menu before the update pass, so items it adds get their state too. The
    // count for the recursion is read after both.
    frame->OnShowPopupMenu(menu);
    UpdateMenuItems(frame, menu);
    const int n = ::GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i)
        if (HMENU sub = ::GetSubMenu(menu, i))
            PrepareMenu(frame, sub, depth + 1);
}

}  // namespace

CBCGMenuBar::CBCGMenuBar() = default;

CBCGMenuBar::~CBCGMenuBar()
{
    // The bar owns this copy; DestroyMenu takes its sub-menus along.
    if (m_hMenu)
        ::DestroyMenu(m_hMenu);
}

BOOL CBCGMenuBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    if (!CBCGToolBar::Create(pParentWnd, dwStyle, nID))
        return FALSE;
    m_rectBorders = CRect(2, 2, 2, 2);
    // The parent may be the frame itself or a window inside one; in the second case the frame is
    // looked up from there.
    CFrameWnd* frame = pParentWnd ? (pParentWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? (CFrameWnd*)pParentWnd
                                                                                   : pParentWnd->GetParentFrame())
                                  : nullptr;
    if (frame) {
        HMENU hMenu = ::GetMenu(frame->m_hWnd);
        if (!hMenu)
            hMenu = frame->m_hMenuDefault;
        if (hMenu) {
            // The bar takes its own copy, so detaching the menu from the window afterwards does
            // not affect it.
            CreateFromMenu(hMenu, TRUE);
            // The bar shows the menu now; the window's own menu line goes.
            if (::GetMenu(frame->m_hWnd))
                ::SetMenu(frame->m_hWnd, nullptr);
        }
    }
    return TRUE;
}

// Can be called again to replace the menu. hMenu is only copied and stays with the caller; it must
// not be m_hMenu, which is destroyed before the copy is made. If the copy fails, the bar ends up
// empty.
void CBCGMenuBar::CreateFromMenu(HMENU hMenu, BOOL, BOOL)
{
    RemoveAllButtons();
    if (m_hMenu)
        ::DestroyMenu(m_hMenu);
    m_hMenu = CBCGToolbarMenuButton::CopyMenuTree(hMenu);
    const int n = m_hMenu ? ::GetMenuItemCount(m_hMenu) : 0;
    for (int i = 0; i < n; ++i) {
        char text[256] = {};
        MENUITEMINFOA mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        mii.dwTypeData = text;
        // Leaves room for the terminator: captions are cut at 255 characters.
        mii.cch = sizeof text - 1;
        if (!::GetMenuItemInfoA(m_hMenu, (UINT)i, TRUE, &mii) || (mii.fType & MFT_SEPARATOR))
            continue;
        // An item with a sub-menu gets command 0, because DropItem opens its menu instead of
        // delivering a command.
        CBCGToolbarMenuButton item(mii.hSubMenu ? 0 : mii.wID, mii.hSubMenu, -1, text);
        InsertButton(item);
    }
    AdjustLayout();
    // The bar's length depends on its labels, so the frame has to arrange its bars anew.
    if (CFrameWnd* f = GetParentFrame())
        f->RecalcLayout();
}

// The caller gets a new menu and has to destroy it.
HMENU CBCGMenuBar::GetMenu() const { return CBCGToolbarMenuButton::CopyMenuTree(m_hMenu); }

// Measures on the screen's device context, so it also works before the bar has a window. A text of
// 40 by 13 gives 54 by 20: 14 is added to the width, and 13 + 6 = 19 is raised to the minimum
// height.
CSize CBCGMenuBar::ItemSize(CDC*, const CString& text) const
{
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, globalData.fontRegular.GetSafeHandle() ? (HGDIOBJ)globalData.fontRegular.GetSafeHandle()
                                                                           : ::GetStockObject(DEFAULT_GUI_FONT));
    RECT r{0, 0, 0, 0};
    ::DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return CSize(r.right + 14, std::max<int>(r.bottom + 6, 20));
}

// Adds up the widths along the bar and takes the tallest item across it; a vertical bar gets the
// two swapped.
CSize CBCGMenuBar::CalcFixedLayout(BOOL, BOOL bHorz)
{
    int along = 0, across = 20;
    for (CBCGToolbarButton* p : m_buttons) {
        const CSize s = ItemSize(nullptr, static_cast<CBCGToolbarMenuButton*>(p)->GetLabel());
        along += s.cx;
        across = std::max<int>(across, s.cy);
    }
    const int b = m_rectBorders.left + m_rectBorders.right;
    return bHorz ? CSize(along + b, across + m_rectBorders.top + m_rectBorders.bottom) : CSize(across + b, along + b);
}

// Uses the same ItemSize as CalcFixedLayout, so the items fill the length reported there. With a
// border of 2, widths of 54 and 60 lie at 2..56 and 56..116.
void CBCGMenuBar::AdjustLayout()
{
    int x = m_rectBorders.left;
    for (CBCGToolbarButton* p : m_buttons) {
        const CSize s = ItemSize(nullptr, static_cast<CBCGToolbarMenuButton*>(p)->GetLabel());
        p->SetRect(CRect(x, m_rectBorders.top, x + s.cx, m_rectBorders.top + s.cy));
        x += s.cx;
    }
    if (m_hWnd)
        Invalidate();
}

void CBCGMenuBar::DrawBar(CDC* pDC, const CRect& rectClient)
{
    CBCGVisualManager::GetInstance()->OnFillBarBackground(pDC, this, rectClient, rectClient);
    HDC dc = pDC->m_hDC;
    HGDIOBJ old = ::SelectObject(dc, globalData.fontRegular.GetSafeHandle() ? (HGDIOBJ)globalData.fontRegular.GetSafeHandle()
                                                                           : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto* p = static_cast<CBCGToolbarMenuButton*>(m_buttons[i]);
        CRect r = p->Rect();
        const bool hot = (int)i == m_iHighlighted;
        if (hot) {
            CRect f = r;
            ::FillRect(dc, &f, ::GetSysColorBrush(COLOR_HIGHLIGHT));
            ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            ::SetTextColor(dc, (p->m_nStyle & TBBS_DISABLED) ? ::GetSysColor(COLOR_GRAYTEXT) : ::GetSysColor(COLOR_MENUTEXT));
        }
        ::DrawTextA(dc, p->GetLabel(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    ::SelectObject(dc, old);
}

// Returns the open popup, or null when a command was delivered or no popup could be opened.
CBCGPopupMenu* CBCGMenuBar::DropItem(int iIndex)
{
    auto* item = dynamic_cast<CBCGToolbarMenuButton*>(GetButton(iIndex));
    if (!item)
        return nullptr;
    CWnd* owner = GetTopLevelFrame();
    if (!owner)
        owner = GetParent();
    if (!item->GetMenu()) {
        // An item without a menu is a command.
        DeliverCommand(item->m_nID);
        return nullptr;
    }
    HMENU menu = CBCGToolbarMenuButton::CopyMenuTree(item->GetMenu());
    auto* frame = dynamic_cast<CBCGFrameWnd*>(owner);
    PrepareMenu(frame, menu);
    CRect r = item->Rect();
    ClientToScreen(&r);
    // After a successful Create the popup deletes itself with its window, so the returned pointer
    // is not the caller's to delete.
    auto* popup = new CBCGPopupMenu;
    const BOOL ok = popup->Create(owner, r.left, r.bottom, menu);
    ::DestroyMenu(menu);
    if (!ok) {
        delete popup;
        return nullptr;
    }
    return popup;
}

void CBCGMenuBar::OnButtonClicked(int iIndex) { DropItem(iIndex); }

BOOL CBCGMenuBar::PreTranslateMessage(MSG* pMsg) { return CBCGToolBar::PreTranslateMessage(pMsg); }

// TRUE means the key was used up here and needs no further handling.
BOOL CBCGMenuBar::TranslateFrameMessage(MSG* pMsg)
{
    if (!m_hWnd || !IsWindowVisible())
        return FALSE;
    if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_F10) {
        DropItem(0);
        return TRUE;
    }
    // Bit 29 of lParam is set while Alt is down, so only Alt with a character counts as a
    // mnemonic.
    if (pMsg->message == WM_SYSCHAR && (pMsg->lParam & (1 << 29))) {
        const char ch = (char)tolower((int)(unsigned char)pMsg->wParam);
        for (int i = 0; i < GetCount(); ++i) {
            auto* item = static_cast<CBCGToolbarMenuButton*>(GetButton(i));
            const CString label = item->GetLabel();
            const int amp = label.Find('&');
            // In "&File" the '&' is at 0 and the letter at 1, so Alt+F matches in either case. A
            // '&' at the very end has no letter and is passed over.
            if (amp >= 0 && amp + 1 < label.GetLength() && tolower((unsigned char)label[amp + 1]) == ch) {
                DropItem(i);
                return TRUE;
            }
        }
    }
    return FALSE;
}
