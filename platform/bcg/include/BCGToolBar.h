// The UI kit's bars: the control bar base, toolbars (the kit's own drawn buttons on one bar
// window, loaded from a toolbar resource and the bitmap of the same id), the menu bar and the
// bar of a popup menu.
#pragma once

#include <afxwin.h>

#include <afxcoll.h>
#include <afxtempl.h>

#include <vector>

#include "BCGToolbarButton.h"

// Bar styles (the bar's own style word, not the window's).
#ifndef CBRS_TOOLTIPS
#define CBRS_NOALIGN 0x00000000L
#define CBRS_FLOATING 0x00000001L
#define CBRS_HIDE_INPLACE 0x00000008L
#define CBRS_TOOLTIPS 0x00000010L
#define CBRS_FLYBY 0x00000020L
#define CBRS_SIZE_DYNAMIC 0x00000040L
#define CBRS_SIZE_FIXED 0x00000080L
#define CBRS_BORDER_LEFT 0x00000100L
#define CBRS_BORDER_TOP 0x00000200L
#define CBRS_BORDER_RIGHT 0x00000400L
#define CBRS_BORDER_BOTTOM 0x00000800L
#define CBRS_ALIGN_TOP 0x00001000L
#define CBRS_ALIGN_LEFT 0x00002000L
#define CBRS_ALIGN_BOTTOM 0x00004000L
#define CBRS_ALIGN_RIGHT 0x00008000L
#define CBRS_ALIGN_ANY 0x0000F000L
#define CBRS_GRIPPER 0x00400000L
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#endif
#ifndef AFX_IDW_TOOLBAR
#define AFX_IDW_TOOLBAR 0xE800
#endif

class CFrameWnd;

// Sent to a toolbar's owner after each load of a toolbar resource; wParam: the resource id.
// The owner may replace buttons (ReplaceButton) there.
extern UINT BCGM_RESETTOOLBAR;

class CBCGControlBar : public CWnd {
    DECLARE_DYNAMIC(CBCGControlBar)
public:
    // A bar docked at the left or right (taller than wide).
    virtual BOOL IsVertical() const;

    virtual void SetBarStyle(DWORD dwStyle);
    DWORD GetBarStyle() const { return m_dwStyle; }

    // The size the bar needs (horizontal or vertical).
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // The states of the bar's items from pTarget's command UI.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);
    // Where commands and command UI go: the owner, or (routing through the frame) the owner's
    // frame; a bar without a frame falls back to its owner.
    virtual CWnd* GetCommandTarget() const;
    void SetRouteCommandsViaFrame(BOOL bValue) { m_bRouteCommandsViaFrame = bValue; }
    BOOL GetRouteCommandsViaFrame() const { return m_bRouteCommandsViaFrame; }
    // Label editor pieces: the sides the bar may dock at (the frame keeps creation order).
    void EnableDocking(DWORD dwAlign) { m_dwDockAlign = dwAlign & CBRS_ALIGN_ANY; }
    DWORD GetEnabledAlignment() const { return m_dwDockAlign; }
    DWORD m_dwDockAlign = 0;

protected:
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM);
    afx_msg LRESULT OnSizeParent(WPARAM, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    DWORD m_dwStyle = 0;
    BOOL m_bRouteCommandsViaFrame = TRUE;
};

class CBCGToolBar : public CBCGControlBar {
    DECLARE_DYNAMIC(CBCGToolBar)
public:
    CBCGToolBar();
    ~CBCGToolBar() override;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                        UINT nID = AFX_IDW_TOOLBAR);
    virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                          DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect rcBorders = CRect(1, 1, 1, 1),
                          UINT nID = AFX_IDW_TOOLBAR);

    // Buttons from toolbar resource uiResID and images from the bitmap of the same id
    // (uiHotResID: the bitmap shown under the mouse; uiColdResID: the bitmap shown
    // otherwise). Sends BCGM_RESETTOOLBAR to the owner afterwards.
    virtual BOOL LoadToolBar(UINT uiResID, UINT uiColdResID = 0, UINT uiMenuResID = 0, BOOL bLocked = FALSE,
                             UINT uiDisabledResID = 0, UINT uiMenuDisabledResID = 0, UINT uiHotResID = 0);
    UINT GetResourceID() const { return m_uiResID; }

    int GetCount() const { return (int)m_buttons.size(); }
    CBCGToolbarButton* GetButton(int iIndex) const;
    int CommandToIndex(UINT nIDFind, int iIndexFirst = 0) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    // Puts a copy of the button at the end (or at iInsertAt); its index or -1.
    int InsertButton(const CBCGToolbarButton& button, int iInsertAt = -1);
    void RemoveAllButtons();
    // Replaces the (first or every) button with command uiCmd by a copy of `button`; the
    // number replaced.
    int ReplaceButton(UINT uiCmd, const CBCGToolbarButton& button, BOOL bAll = FALSE);
    // All buttons with the command on all toolbars.
    static int GetCommandButtons(UINT uiCmd, CObList& listButtons);

    virtual void AdjustLayout();
    // Docked at the left or right (by the bar style, whatever its shape).
    BOOL IsVertical() const override { return (m_dwStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) != 0; }
    // Tooltips follow CBRS_TOOLTIPS.
    void SetBarStyle(DWORD dwStyle) override;
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    CSize GetButtonSize() const { return m_sizeButton; }
    CSize GetImageSize() const { return m_sizeImage; }
    // The button under the mouse (-1: none).
    int GetHighlightedButton() const { return m_iHighlighted; }

    // Images of command buttons that popup menus show beside their items: the toolbar
    // resource's commands get the images of its bitmap.
    static BOOL AddToolBarForImageCollection(UINT uiResID, UINT uiBmpResID = 0, UINT uiColdResID = 0,
                                             UINT uiMenuResID = 0, UINT uiDisabledResID = 0,
                                             UINT uiMenuDisabledResID = 0);
    // The collection's image of a command: its list and index; FALSE when it has none.
    static BOOL GetCommandImage(UINT uiCmd, CImageList*& pImages, int& iImage);
    // Frees the image collection (the kit's clean-up).
    static void CleanUpImages();
    // Label editor pieces: commands always shown in menus (recently used menus are off, so
    // every item shows anyway); Alt+drag customisation switch.
    static void SetBasicCommands(const CList<UINT, UINT>& lstCommands);
    static BOOL IsBasicCommand(UINT uiCmd);
    static BOOL m_bAltCustomization;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    // Reads a toolbar resource: the image size and the command of each button (0: separator).
    static BOOL ReadToolBarResource(UINT uiResID, CSize& sizeImage, std::vector<UINT>& commands);
    static BOOL LoadImages(UINT uiBmpResID, CSize sizeImage, CImageList& images);
    virtual CImageList* ImagesFor(const CBCGToolbarButton* pButton, BOOL bHighlight);
    // A button was clicked (enabled, not a separator).
    virtual void OnButtonClicked(int iIndex);
    virtual void OnHighlightChanged(int /*iOld*/) {}
    // The highlight stays when the mouse leaves (a popup menu with an open sub-menu).
    virtual BOOL KeepHighlightOnLeave() const { return FALSE; }
    void DeliverCommand(UINT nID);
    int HitTest(CPoint pt) const;
    void SetHighlighted(int iIndex);
    void UpdateTooltips();
    void InvalidateButton(int iIndex);
    virtual void DrawBar(CDC* pDC, const CRect& rectClient);

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMouseMove(UINT nFlags, CPoint pt);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint pt);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint pt);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnSysColorChange();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    std::vector<CBCGToolbarButton*> m_buttons;
    CImageList m_images;      // normal (and hot) images
    CImageList m_imagesCold;  // shown when not under the mouse, when loaded
    CSize m_sizeImage{16, 15};
    CSize m_sizeButton{23, 22};
    CRect m_rectBorders{1, 1, 1, 1};
    UINT m_uiResID = 0;
    int m_iHighlighted = -1;
    int m_iPressed = -1;
    BOOL m_bTracking = FALSE;
    CToolTipCtrl m_wndToolTip;
};

// The menu bar (label editor pieces): its own header.
#include "BCGMenuBar.h"

class CBCGPopupMenu;

// The bar inside a popup menu: one item per row, image column at the left, sub-menu arrow at
// the right. Items are highlighted with the mouse or the arrow keys.
class CBCGPopupMenuBar : public CBCGToolBar {
    DECLARE_DYNAMIC(CBCGPopupMenuBar)
public:
    BOOL IsVertical() const override { return TRUE; }

    // Fills the bar with the items of hMenu (copied).
    void ImportFromMenu(HMENU hMenu);
    void AdjustLayout() override;
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    // Moves the highlight to the next (or previous) item that can be chosen.
    void MoveHighlight(BOOL bDown);
    void HighlightItem(int iIndex) { SetHighlighted(iIndex); }
    CBCGPopupMenu* GetPopupMenu() const { return m_pPopup; }

    CBCGPopupMenu* m_pPopup = nullptr;

protected:
    void OnButtonClicked(int iIndex) override;
    void OnHighlightChanged(int iOld) override;
    BOOL KeepHighlightOnLeave() const override;
    void DrawBar(CDC* pDC, const CRect& rectClient) override;
    void DrawItem(CDC* pDC, CBCGToolbarMenuButton* pItem, const CRect& rect, BOOL bHighlight);
    afx_msg int OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }
    DECLARE_MESSAGE_MAP()

    int m_cxImageColumn = 26;
    BOOL m_bKeyboard = FALSE;  // the highlight moves by key (sub-menus stay closed)
};
