// The UI kit's frame window: the framework's frame whose commands also reach its bars and
// whose closing takes a popup menu shown for it along.
#pragma once

#include <afxwin.h>
#include <afxframe.h>

class CBCGFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CBCGFrameWnd)
public:
    CBCGFrameWnd() = default;

    // View, frame and application first (the framework's order), then the frame's bars.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // ---- Label editor pieces: docking as a stacked layout, user toolbars, the toolbar menu,
    // popup menus and the bars' visibility in the registry.
    // Docked bars take their side in the order they were docked, before the other bars
    // (no floating, no dragging).
    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
    DWORD GetDockStyle() const { return m_dwDockStyle; }
    void DockControlBar(class CBCGControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    void ShowControlBar(class CBCGControlBar* pBar, BOOL bShow, BOOL bDelay = FALSE, BOOL bActivate = FALSE);
    // User toolbars take the ids first..last; none exist until the user makes one.
    BOOL InitUserToobars(LPCSTR lpszRegEntry, UINT uiUserToolbarFirstID, UINT uiUserToolbarLastID);
    class CBCGToolBar* GetUserBarByIndex(int iIndex) const;
    // Adds one item per existing user toolbar (commands first..last) to the menu.
    void SetupToolbarMenu(CMenu& menu, UINT uiViewUserToolbarCmdFirst, UINT uiViewUserToolbarCmdLast);
    // A popup menu of the menu bar is about to show (the menu and each of its sub-menus, a
    // copy the frame may change); FALSE: do not show it.
    virtual BOOL OnShowPopupMenu(HMENU /*hMenuPopup*/) { return TRUE; }
    // The bars' visibility under the application's profile, section "<base>-Bar<id>".
    void LoadBarState(LPCSTR lpszProfileName);
    void SaveBarState(LPCSTR lpszProfileName) const;
    // Alt+letter and F10 reach the menu bar.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnClose();
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    DECLARE_MESSAGE_MAP()

    DWORD m_dwDockStyle = 0;
    HWND m_hwndLastDocked = nullptr;  // docked bars stack in the order they were docked
    UINT m_uiUserToolbarFirst = 0;
    UINT m_uiUserToolbarLast = 0;
};

// Sent to the frame when the user asks for the toolbar menu (a right click on a bar):
// wParam the bar's window, lParam the screen point.
extern UINT BCGM_TOOLBARMENU;
