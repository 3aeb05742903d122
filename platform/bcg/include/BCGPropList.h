// The UI kit's property list: a two-column grid of named values (CBCGProp) in groups that
// expand and collapse. A value is edited in place: in an edit (optionally with an edit mask and
// template), or picked from a drop-down list of options, which is the only way to change it
// while the item does not allow editing. A change made by the user reaches the list's
// OnPropertyChanged, which tells the owner window (BCGM_PROPERTY_CHANGED). Items draw and
// answer clicks through virtual operations that subclasses override.
#pragma once

#include <afxwin.h>

#include <afxdisp.h>

#include <vector>

class CBCGPropList;

// Sent to the list's owner when the user changed a value: wParam the list's control id,
// lParam the item (CBCGProp*).
extern const UINT BCGM_PROPERTY_CHANGED;

class CBCGProp : public CObject {
    DECLARE_DYNAMIC(CBCGProp)
    friend class CBCGPropList;

public:
    // Where a point of a row lies.
    enum ClickArea { ClickNone = 0, ClickExpandBox, ClickName, ClickValue, ClickButton };

    // A group: a name and its sub-items, no value. bIsValueList is kept for the kit's
    // signature (a group whose value lists its sub-items' values is not supported).
    explicit CBCGProp(const CString& strGroupName, DWORD_PTR dwData = 0, BOOL bIsValueList = FALSE);
    // A value item. With an edit mask, the in-place edit takes only what the mask allows at
    // each position: 'D' a digit, 'd' a digit or blank, 'C' a letter, 'c' a letter or blank,
    // 'A' a letter or digit, 'a' the same or blank, '*' any printable character; the template
    // shows '_' where a character goes. lpszValidChars narrows what may be typed at all.
    CBCGProp(const CString& strName, const COleVariant& varValue, LPCSTR lpszDescr = nullptr, DWORD_PTR dwData = 0,
             LPCSTR lpszEditMask = nullptr, LPCSTR lpszEditTemplate = nullptr, LPCSTR lpszValidChars = nullptr);
    ~CBCGProp() override;
    CBCGProp(const CBCGProp&) = delete;
    CBCGProp& operator=(const CBCGProp&) = delete;

    // Sub-items (owned; deleted with the item).
    BOOL AddSubItem(CBCGProp* pProp);
    int GetSubItemsCount() const { return static_cast<int>(m_lstSubItems.size()); }
    CBCGProp* GetSubItem(int nIndex) const;
    CBCGProp* GetParent() const { return m_pParent; }
    BOOL IsGroup() const { return m_bGroup; }

    // Options offered in the drop-down list.
    BOOL AddOption(LPCSTR lpszOption, BOOL bInsertUnique = TRUE);
    void RemoveAllOptions() { m_lstOptions.clear(); }
    int GetOptionCount() const { return static_cast<int>(m_lstOptions.size()); }
    LPCSTR GetOption(int nIndex) const;

    LPCSTR GetName() const { return m_strName; }
    void SetName(LPCSTR lpszName, BOOL bRedraw = TRUE);
    LPCSTR GetDescription() const { return m_strDescr; }
    void SetDescription(LPCSTR lpszDescr) { m_strDescr = lpszDescr; }
    const COleVariant& GetValue() const { return m_varValue; }
    // Sets the value (of the value's own type) and redraws it; no change notification.
    virtual void SetValue(const COleVariant& varValue);
    // The value as it is shown.
    virtual CString FormatProperty();
    DWORD_PTR GetData() const { return m_dwData; }
    void SetData(DWORD_PTR dwData) { m_dwData = dwData; }

    void Enable(BOOL bEnable = TRUE);
    BOOL IsEnabled() const { return m_bEnabled; }
    // Off: the value can only be picked from the options (or not changed at all without any).
    void AllowEdit(BOOL bAllow = TRUE) { m_bAllowEdit = bAllow; }
    BOOL IsAllowEdit() const { return m_bAllowEdit; }
    void Expand(BOOL bExpand = TRUE);
    BOOL IsExpanded() const { return m_bExpanded; }
    // True while every parent is expanded (the item has a row).
    BOOL IsVisible() const;
    BOOL IsSelected() const;
    BOOL IsInPlaceEditing() const { return m_bInPlaceEdit; }
    // Repaints the item's row.
    void Redraw();
    const CRect& GetRect() const { return m_Rect; }

    // ---- overridables --------------------------------------------------------------------
    // The name cell (a group's whole row right of its expand box) and the value cell; the
    // list has selected the font and text colour.
    virtual void OnDrawName(CDC* pDC, CRect rect);
    virtual void OnDrawValue(CDC* pDC, CRect rect);
    virtual void OnDrawExpandBox(CDC* pDC, CRect rectExpand);
    virtual void OnDrawButton(CDC* pDC, CRect rectButton);
    // Points are in the list's client coordinates.
    virtual void OnClickName(CPoint point);
    virtual void OnRClickName(CPoint point);
    virtual void OnRClickValue(CPoint point, BOOL bSelChanged);
    // A click on the value cell while the item is edited in place; TRUE when handled.
    virtual BOOL OnClickValue(UINT uiMsg, CPoint point);
    virtual void OnClickButton(CPoint point);
    // TRUE when the double click was handled (the list then does nothing more with it). The
    // default picks the next option of an item that offers options.
    virtual BOOL OnDblClick(CPoint point);
    // Starts the in-place editing (m_pWndInPlace then exists); FALSE when the item cannot be
    // edited. lptClick is the click that asked for it, or null.
    virtual BOOL OnEdit(LPPOINT lptClick);
    // Takes the in-place editor's text as the value; TRUE when it was accepted.
    virtual BOOL OnUpdateValue();
    virtual BOOL OnEndEdit();
    // An option was picked in the drop-down list.
    virtual void OnSelectCombo();
    virtual CWnd* CreateInPlaceEdit(CRect rectEdit, BOOL& bDefaultFormat);
    virtual CComboBox* CreateCombo(CWnd* pWndParent, CRect rect);
    virtual BOOL HasButton() const { return !m_bGroup && !m_lstOptions.empty(); }

protected:
    // Makes the text a value of the current value's type; false when it cannot be.
    bool TextToValue(const CString& text, COleVariant& value) const;
    void SetOwnerList(CBCGPropList* pWndList);
    void Reposition(int& y, int nLevel, int nRowHeight, const CRect& rectList, BOOL bParentShown);

    CString m_strName;
    CString m_strDescr;
    COleVariant m_varValue;
    COleVariant m_varValueOrig;
    DWORD_PTR m_dwData = 0;
    CString m_strEditMask;
    CString m_strEditTempl;
    CString m_strValidChars;
    std::vector<CString> m_lstOptions;
    std::vector<CBCGProp*> m_lstSubItems;
    BOOL m_bGroup = FALSE;
    BOOL m_bIsValueList = FALSE;
    BOOL m_bEnabled = TRUE;
    BOOL m_bAllowEdit = TRUE;
    BOOL m_bExpanded = TRUE;
    BOOL m_bInPlaceEdit = FALSE;
    int m_nLevel = 0;

public:
    CBCGProp* m_pParent = nullptr;
    CBCGPropList* m_pWndList = nullptr;
    // The in-place editor while the item is edited: an edit, or the drop-down list.
    CWnd* m_pWndInPlace = nullptr;
    CComboBox* m_pWndCombo = nullptr;
    // The row in the list's client coordinates; empty while the item has no row.
    CRect m_Rect;
    CRect m_rectButton;
};

class CBCGPropList : public CWnd {
    DECLARE_DYNAMIC(CBCGPropList)
    friend class CBCGProp;

public:
    CBCGPropList();
    ~CBCGPropList() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Top-level items (owned; deleted by RemoveAll and with the list). Returns the index.
    int AddProperty(CBCGProp* pProp, BOOL bRedraw = TRUE, BOOL bAdjustLayout = TRUE);
    void RemoveAll();
    int GetPropertyCount() const { return static_cast<int>(m_lstProps.size()); }
    CBCGProp* GetProperty(int nIndex) const;

    CBCGProp* GetCurSel() const { return m_pSel; }
    void SetCurSel(CBCGProp* pProp, BOOL bRedraw = TRUE);
    // The item whose row holds the point (client coordinates) and where in the row.
    CBCGProp* HitTest(CPoint pt, CBCGProp::ClickArea* pnArea = nullptr) const;
    void EnsureVisible(CBCGProp* pProp);
    void ExpandAll(BOOL bExpand = TRUE);

    // Editing in place.
    BOOL EditItem(CBCGProp* pProp, LPPOINT lptClick = nullptr);
    // Ends the editing, taking the new value when bUpdateData is set; FALSE when the value
    // was refused (the editing then goes on).
    BOOL EndEditItem(BOOL bUpdateData = TRUE);

    // Looks and parts.
    void EnableHeaderCtrl(BOOL bEnable = TRUE, LPCSTR lpszLeftColumn = "Eigenschaft", LPCSTR lpszRightColumn = "Wert");
    BOOL IsHeaderCtrl() const { return m_bHeaderCtrl; }
    void SetVSDotNetLook(BOOL bSet = TRUE);
    BOOL IsVSDotNetLook() const { return m_bVSDotNetLook; }
    void EnableDescriptionArea(BOOL bEnable = TRUE);
    BOOL IsDescriptionArea() const { return m_bDescriptionArea; }
    void SetLeftColumnWidth(int cx);
    int GetLeftColumnWidth() const { return m_nLeftColumnWidth; }
    int GetRowHeight() const { return m_nRowHeight; }
    // The area the rows take (client area without header and description).
    CRect GetListRect() const { return m_rectList; }
    // Lays the rows out again (after a size or content change) and repaints.
    void AdjustLayout();

    // The user changed the item's value: tells the owner (BCGM_PROPERTY_CHANGED).
    virtual void OnPropertyChanged(CBCGProp* pProp) const;

    // Colours (-1: the system's).
    COLORREF m_clrBackground = (COLORREF)-1;
    COLORREF m_clrText = (COLORREF)-1;
    COLORREF m_clrGroupBackground = (COLORREF)-1;
    COLORREF m_clrLine = (COLORREF)-1;

protected:
    void ReposProperties();
    void CollectVisible(std::vector<CBCGProp*>& out) const;
    void UpdateScrollBar();
    void SetScrollTop(int nTop);
    void DrawRows(CDC* pDC);
    void DrawRow(CDC* pDC, CBCGProp* pProp);
    void DrawHeader(CDC* pDC);
    void DrawDescription(CDC* pDC);
    CFont* ListFont() const;
    CFont* BoldFont();
    void MoveSelection(int nStep);
    void OnInPlaceKey(UINT nChar);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSysColorChange();
    DECLARE_MESSAGE_MAP()

    std::vector<CBCGProp*> m_lstProps;
    CBCGProp* m_pSel = nullptr;
    BOOL m_bHeaderCtrl = TRUE;
    CString m_strHeaderLeft = "Eigenschaft";
    CString m_strHeaderRight = "Wert";
    BOOL m_bVSDotNetLook = FALSE;
    BOOL m_bDescriptionArea = TRUE;
    int m_nLeftColumnWidth = 0;   // 0: half the width
    int m_nRowHeight = 16;
    int m_nHeaderHeight = 0;
    int m_nDescrHeight = 0;
    int m_nScrollTop = 0;         // pixels scrolled off above the first row
    int m_nTotalHeight = 0;
    CRect m_rectList;
    HFONT m_hFont = nullptr;      // set with WM_SETFONT; null: the kit's font
    CFont m_fontBold;
    BOOL m_bFocused = FALSE;
    BOOL m_bEnding = FALSE;       // EndEditItem is under way
};
