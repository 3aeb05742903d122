// The UI kit's toolbar buttons: the plain command button (image, text, state), the button
// that holds a combo box, and the item of a popup menu. A bar owns its buttons; a button
// given to a bar from outside is copied (through its run-time class and CopyFrom).
#pragma once

#include <afxwin.h>

#include <vector>

// Button styles (in m_nStyle).
#ifndef TBBS_BUTTON
#define TBBS_BUTTON 0x0000
#define TBBS_SEPARATOR 0x0001
#define TBBS_CHECKBOX 0x0002
#define TBBS_CHECKED 0x00010000
#define TBBS_PRESSED 0x00020000
#define TBBS_DISABLED 0x00040000
#define TBBS_HIDDEN 0x00080000
#define TBBS_INDETERMINATE 0x00100000
#endif

class CBCGToolBar;

class CBCGToolbarButton : public CObject {
    DECLARE_SERIAL(CBCGToolbarButton)
public:
    CBCGToolbarButton();
    CBCGToolbarButton(UINT uiID, int iImage, LPCSTR lpszText = nullptr, BOOL bUserButton = FALSE,
                      BOOL bLocked = FALSE);
    ~CBCGToolbarButton() override;
    CBCGToolbarButton(const CBCGToolbarButton&) = delete;
    CBCGToolbarButton& operator=(const CBCGToolbarButton&) = delete;

    // Takes over command, image, text and style of another button.
    virtual void CopyFrom(const CBCGToolbarButton& src);

    // Draws the button in rect: its image (greyed when disabled), a frame when highlighted,
    // pressed or checked.
    virtual void OnDraw(CDC* pDC, const CRect& rect, CImageList* pImages, BOOL bHorz = TRUE,
                        BOOL bCustomizeMode = FALSE, BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE,
                        BOOL bGrayDisabledButtons = TRUE);
    // The button's size on a bar whose plain buttons are sizeDefault.
    virtual SIZE OnCalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz);
    // The button was put on a bar window (null: taken off); buttons with a control make it here.
    virtual void OnChangeParentWnd(CWnd* pWndParent);
    // The rectangle moved (controls follow).
    virtual void OnMove() {}
    virtual void OnShow(BOOL /*bShow*/) {}
    // A notification of the button's own control; TRUE when the bar should deliver the
    // button's command.
    virtual BOOL NotifyCommand(int /*iNotifyCode*/) { return FALSE; }
    // The window of the button's control, or null.
    virtual HWND GetHwnd() { return nullptr; }
    // Label editor pieces: a button that opens its own popup (the colour button) takes the
    // click on its bar; TRUE: no command is delivered.
    virtual BOOL OnClick(CWnd* /*pWndBar*/) { return FALSE; }

    void SetRect(const CRect& rect) { m_rect = rect; OnMove(); }
    const CRect& Rect() const { return m_rect; }
    int GetImage() const { return m_iImage; }
    void SetImage(int iImage) { m_iImage = iImage; }
    BOOL IsSeparator() const { return (m_nStyle & TBBS_SEPARATOR) != 0; }
    CWnd* GetParentWnd() const { return m_pWndParent; }

    UINT m_nID;
    UINT m_nStyle;
    CString m_strText;
    BOOL m_bText;   // the text is drawn beside the image
    BOOL m_bImage;  // the image is drawn
    BOOL m_bUserButton;
    BOOL m_bLocked;

    // Draws image iImage of the list at pt; greyed: only the image's own pixels are turned
    // into light greys (the background stays as it is).
    static void DrawImage(CDC* pDC, CImageList* pImages, int iImage, CPoint pt, BOOL bGreyed);

protected:
    CRect m_rect;
    int m_iImage;
    CWnd* m_pWndParent;
};

// A button holding a combo box (made by the virtual CreateCombo when the button comes onto a
// bar window). The items live in the button, so a copy carries them and a new combo is filled
// from them. Choosing an item, or Enter in the box, delivers the button's command.
class CBCGToolbarComboBoxButton : public CBCGToolbarButton {
    DECLARE_SERIAL(CBCGToolbarComboBoxButton)
public:
    CBCGToolbarComboBoxButton();
    CBCGToolbarComboBoxButton(UINT uiID, int iImage, DWORD dwStyle = CBS_DROPDOWNLIST, int iWidth = 0);
    ~CBCGToolbarComboBoxButton() override;

    // Makes the combo box (a new object the button deletes); subclasses return their own.
    virtual CComboBox* CreateCombo(CWnd* pWndParent, const CRect& rect);
    CComboBox* GetComboBox() const { return m_pWndCombo; }

    INT_PTR AddItem(LPCSTR lpszItem, DWORD_PTR dwData = 0);
    void RemoveAllItems();
    INT_PTR GetCount() const { return (INT_PTR)m_items.size(); }
    // Selects without delivering the command; FALSE for an index out of range.
    BOOL SelectItem(int iIndex, BOOL bNotify = TRUE);
    BOOL SelectItem(DWORD_PTR dwData);
    BOOL SelectItem(LPCSTR lpszText);
    int GetCurSel() const;
    // The data of item iIndex (-1: the selected item); 0 when there is none.
    DWORD_PTR GetItemData(int iIndex = -1) const;
    LPCSTR GetItem(int iIndex = -1) const;
    // Height of the opened list in pixels.
    void SetDropDownHeight(int nHeight);
    int GetDropDownHeight() const { return m_nDropDownHeight; }
    int GetWidth() const { return m_iWidth; }
    DWORD GetComboStyle() const { return m_dwStyle; }
    // Label editor pieces: combo boxes on toolbars drawn flat.
    static void SetFlatMode(BOOL bFlat = TRUE) { s_bFlat = bFlat; }
    static BOOL IsFlatMode() { return s_bFlat; }
    static BOOL s_bFlat;

    void CopyFrom(const CBCGToolbarButton& src) override;
    void OnDraw(CDC* pDC, const CRect& rect, CImageList* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
                BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
    SIZE OnCalculateSize(CDC* pDC, const CSize& sizeDefault, BOOL bHorz) override;
    void OnChangeParentWnd(CWnd* pWndParent) override;
    void OnMove() override;
    void OnShow(BOOL bShow) override;
    BOOL NotifyCommand(int iNotifyCode) override;
    HWND GetHwnd() override { return m_pWndCombo ? m_pWndCombo->GetSafeHwnd() : nullptr; }

protected:
    void DestroyCombo();

    std::vector<CString> m_items;
    std::vector<DWORD_PTR> m_data;
    int m_iSelIndex = -1;
    DWORD m_dwStyle = CBS_DROPDOWNLIST;
    int m_iWidth = 150;
    int m_nDropDownHeight = 150;
    CComboBox* m_pWndCombo = nullptr;
};

// One item of a popup menu: a command, a separator or a sub-menu (a copy of the menu the
// item was made from, owned by the item).
class CBCGToolbarMenuButton : public CBCGToolbarButton {
    DECLARE_SERIAL(CBCGToolbarMenuButton)
public:
    CBCGToolbarMenuButton();
    CBCGToolbarMenuButton(UINT uiID, HMENU hMenu, int iImage, LPCSTR lpszText = nullptr);
    ~CBCGToolbarMenuButton() override;

    void CopyFrom(const CBCGToolbarButton& src) override;
    // The sub-menu (owned by the item) or null.
    HMENU GetMenu() const { return m_hMenu; }
    // The text before the tab and the accelerator text after it.
    CString GetLabel() const;
    CString GetAccelText() const;

    // A deep copy of a menu (items, states, sub-menus); null for null.
    static HMENU CopyMenuTree(HMENU hMenu);

protected:
    HMENU m_hMenu = nullptr;
};
