// The kit's outlook bar: a bar at the frame's side with one page (its name on a caption
// button at the top) and large buttons, each an image with a text label below, sending a
// command; the command UI checks a button. Background: a picture tiled (a missing picture
// gives the default look, the button shadow colour), text colour of the labels.
#pragma once

#include <vector>

#include "BCGToolBar.h"

class CBCGOutlookBar : public CBCGControlBar {
    DECLARE_DYNAMIC(CBCGOutlookBar)
public:
    CBCGOutlookBar();
    ~CBCGOutlookBar() override;

    virtual BOOL Create(LPCSTR lpszName, CWnd* pParentWnd, const RECT& rect, UINT nID,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_LEFT);
    // The picture under the buttons (bitmap resource); FALSE and the default look when the
    // program has no such picture.
    BOOL SetBackImage(UINT uiImageID);
    BOOL HasBackImage() const { return m_bmpBack.GetSafeHandle() != nullptr; }
    void SetTextColor(COLORREF clrText) { m_clrText = clrText; if (m_hWnd) Invalidate(); }
    COLORREF GetTextColor() const { return m_clrText; }
    // The page's name (the bar shows one page).
    int AddPage(LPCSTR lpszName);
    CString GetPageName() const { return m_strPage; }
    // A button: picture resource, label (text or string resource) and command; its index.
    int AddButton(UINT uiImage, LPCSTR lpszLabel, UINT iIdCommand);
    int AddButton(UINT uiImage, UINT uiLabel, UINT iIdCommand);
    int GetButtonCount() const { return (int)m_buttons.size(); }
    UINT GetButtonCommand(int i) const { return m_buttons[(size_t)i].cmd; }
    CString GetButtonLabel(int i) const { return m_buttons[(size_t)i].label; }
    BOOL IsButtonChecked(int i) const { return m_buttons[(size_t)i].checked; }
    CRect GetButtonRect(int i) const { return m_buttons[(size_t)i].rect; }
    void EnableTextLabels(BOOL bEnable = TRUE) { m_bTextLabels = bEnable; Layout(); }
    void EnableSplitter(BOOL bEnable = TRUE) { m_bSplitter = bEnable; }
    BOOL IsSplitterEnabled() const { return m_bSplitter; }
    // The bar's width and look as created.
    void SetDefaultState();

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    void Layout();
    int HitTest(CPoint pt) const;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint pt);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint pt);
    afx_msg void OnMouseMove(UINT nFlags, CPoint pt);
    DECLARE_MESSAGE_MAP()

    struct Button {
        UINT cmd = 0;
        CString label;
        HBITMAP image = nullptr;
        SIZE size{0, 0};
        BOOL checked = FALSE;
        BOOL enabled = TRUE;
        CRect rect;
    };
    std::vector<Button> m_buttons;
    CString m_strPage;
    CBitmap m_bmpBack;
    COLORREF m_clrText = RGB(0, 0, 0);
    BOOL m_bTextLabels = FALSE;
    BOOL m_bSplitter = FALSE;
    int m_cxBar = 96;
    int m_cyCaption = 22;
    int m_iHot = -1;
    int m_iPressed = -1;
};
