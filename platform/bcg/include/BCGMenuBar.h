// The kit's menu bar: the frame's menu as a bar of drawn top-level items; a click (or Alt
// with an item's letter, or F10) drops the item's menu as the kit's popup menu, whose
// commands go to the frame. The window's own menu goes away while the bar holds it.
#pragma once

#include "BCGToolBar.h"

class CBCGMenuBar : public CBCGToolBar {
    DECLARE_DYNAMIC(CBCGMenuBar)
public:
    CBCGMenuBar();
    ~CBCGMenuBar() override;

    // Creates the bar and takes the parent frame's menu (its default menu when the window
    // has none).
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = 0xE806) override;
    // Shows the menu's top-level items (the menu is copied).
    void CreateFromMenu(HMENU hMenu, BOOL bDefaultMenu = FALSE, BOOL bForceUpdate = FALSE);
    // A copy of the bar's menu (the caller destroys it).
    HMENU GetMenu() const;
    // Recently used menus: off (all items always shown); kept for callers.
    static void SetRecentlyUsedMenus(BOOL bOn = TRUE) { s_bRecentlyUsedMenus = bOn; }
    static BOOL IsRecentlyUsedMenus() { return s_bRecentlyUsedMenus; }

    // Drops the menu of item iIndex; the shown popup or null.
    class CBCGPopupMenu* DropItem(int iIndex);

    void AdjustLayout() override;
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Alt+letter and F10 of the frame's message loop (called by the frame).
    BOOL TranslateFrameMessage(MSG* pMsg);

protected:
    void OnButtonClicked(int iIndex) override;
    void DrawBar(CDC* pDC, const CRect& rectClient) override;
    CSize ItemSize(CDC* pDC, const CString& text) const;

    HMENU m_hMenu = nullptr;  // the bar's copy
    static BOOL s_bRecentlyUsedMenus;
};
