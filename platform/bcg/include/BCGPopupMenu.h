// The UI kit's popup menu: its own top-level window made from a menu (copied, so the caller
// keeps its handle), with an optional shadow, the owner's command UI applied before it shows,
// keyboard and mouse tracking and sub-menus. A chosen item reaches the owner as WM_COMMAND
// after the menu has closed; Escape, a click elsewhere or the loss of activation close it
// without a command. The window deletes itself when it closes.
#pragma once

#include <afxwin.h>

#include "BCGToolBar.h"

class CBCGPopupMenu : public CWnd {
    DECLARE_DYNAMIC(CBCGPopupMenu)
public:
    CBCGPopupMenu();
    ~CBCGPopupMenu() override;

    // Shows the menu's items at the screen point (x is the right edge when right-aligned);
    // pWndParent receives the commands (null: the main window). Any other shown popup menu
    // is closed first.
    virtual BOOL Create(CWnd* pWndParent, int x, int y, HMENU hMenu, BOOL bLocked = FALSE, BOOL bOwnMessage = FALSE);
    void SetRightAlign(BOOL bRightAlign = TRUE) { m_bRightAlign = bRightAlign; }

    // Draws the shadow whatever the system setting says.
    static void SetForceShadow(BOOL bForce) { s_bForceShadow = bForce; }
    static BOOL IsForceShadow() { return s_bForceShadow; }
    // The popup menu shown now (the outermost one), or null.
    static CBCGPopupMenu* GetActiveMenu() { return s_pActiveMenu; }

    CBCGPopupMenuBar* GetMenuBar() { return &m_wndMenuBar; }
    int GetMenuItemCount() const { return m_wndMenuBar.GetCount(); }
    CBCGToolbarMenuButton* GetMenuItem(int iIndex) const;
    CBCGPopupMenu* GetParentPopupMenu() const { return m_pParentPopup; }
    // The sub-menu open from this menu, or null.
    CBCGPopupMenu* GetOpenSubMenu() const { return m_pSubPopup; }
    BOOL HasShadow() const { return m_bShadow; }
    HWND GetOwnerHwnd() const { return m_hwndCmdOwner; }

    // Used by the menu's bar.
    void OpenSubMenu(int iIndex, BOOL bSelectFirst);
    void CloseSubMenu();
    void ChooseItem(int iIndex);

    static const int kShadowDepth = 4;

protected:
    BOOL CreatePopup(CWnd* pOwnerTop, int x, int y, HMENU hMenu);
    void CaptureShadow(const CRect& rectWindow);
    CBCGPopupMenu* Root();
    CBCGPopupMenu* Deepest();
    // Closes the whole menu; bRestore gives the activation back to the window that had it.
    void CloseAll(BOOL bRestore);
    void PostNcDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    // A letter chooses the item whose label underlines it ("E&xit": x), as in any menu.
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode() { return DLGC_WANTALLKEYS; }
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CBCGPopupMenuBar m_wndMenuBar;
    CBCGPopupMenu* m_pParentPopup = nullptr;
    CBCGPopupMenu* m_pSubPopup = nullptr;
    int m_iSubItem = -1;  // the item the open sub-menu belongs to
    HWND m_hwndCmdOwner = nullptr;
    HWND m_hwndPrevActive = nullptr;
    HWND m_hwndPrevFocus = nullptr;  // the control that had the focus before the menu came
    BOOL m_bRightAlign = FALSE;
    BOOL m_bShadow = FALSE;
    BOOL m_bClosing = FALSE;
    BOOL m_bNoRestore = FALSE;
    BOOL m_bAutoDelete = FALSE;  // set once the window exists: it deletes the object when it goes
    UINT m_nChosen = 0;  // the command chosen; sent when the menu has closed
    CBitmap m_bmpShadow;  // what was under the window, the shadow strips darkened
    CSize m_sizeMenu;     // the menu without the shadow

    static BOOL s_bForceShadow;
    static CBCGPopupMenu* s_pActiveMenu;
};
