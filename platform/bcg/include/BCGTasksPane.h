// The UI kit's tasks pane: groups of tasks (one line each, with an icon from the pane's
// list) on pages, drawn through the visual manager. A click on a task sends its command to
// the pane's owner; a click on a group caption folds the group.
#pragma once

#include <afxwin.h>

#include <vector>

class CBCGTasksPane;
class CBCGTask;

class CBCGTasksGroup : public CObject {
public:
    CBCGTasksGroup(LPCSTR lpszName = "", BOOL bIsSpecial = FALSE, HICON hIcon = nullptr)
        : m_strName(lpszName), m_hIcon(hIcon), m_bIsSpecial(bIsSpecial) {
        if (hIcon) {
            ICONINFO ii{};
            if (::GetIconInfo(hIcon, &ii)) {
                BITMAP bm{};
                ::GetObject(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof bm, &bm);
                m_sizeIcon = CSize(bm.bmWidth, ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2);
                if (ii.hbmColor)
                    ::DeleteObject(ii.hbmColor);
                if (ii.hbmMask)
                    ::DeleteObject(ii.hbmMask);
            }
        }
    }

    CBCGTasksPane* m_pPane = nullptr;
    CString m_strName;
    HICON m_hIcon = nullptr;  // not owned
    CSize m_sizeIcon;
    BOOL m_bIsSpecial = FALSE;
    BOOL m_bIsCollapsed = FALSE;
    CRect m_rect;       // caption
    CRect m_rectGroup;  // interior
    // Splitter and tasks pane: the page the group is on and its tasks (owned).
    int m_nPageID = 0;
    std::vector<CBCGTask*> m_lstTasks;
    ~CBCGTasksGroup() override;
};

class CBCGTask : public CObject {
public:
    CBCGTask(CBCGTasksGroup* pGroup = nullptr, LPCSTR lpszName = "", int nIcon = -1, UINT uiCommandID = 0)
        : m_pGroup(pGroup), m_strName(lpszName), m_nIcon(nIcon), m_uiCommandID(uiCommandID) {}

    CBCGTasksGroup* m_pGroup;
    CString m_strName;
    int m_nIcon;
    UINT m_uiCommandID;
    BOOL m_bEnabled = TRUE;
    BOOL m_bIsBold = FALSE;
    BOOL m_bVisible = TRUE;
    CRect m_rect;
};

class CBCGTasksPane : public CWnd {
    DECLARE_DYNAMIC(CBCGTasksPane)
public:
    // Caption text offsets of the groups; -1 takes the visual manager's.
    int m_nGroupCaptionHorzOffset = -1;
    int m_nGroupCaptionVertOffset = -1;
    int m_nGroupCaptionHeight = 25;

    // ---- splitter and tasks pane
    CBCGTasksPane();
    ~CBCGTasksPane() override;

    // The low word of dwStyle holds the kit's bar style bits (kept, not given to the window).
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Task icons: a bitmap resource cut into images cx pixels wide, clrTransparent seen through.
    BOOL SetIconsList(UINT uiImageListResID, int cx, COLORREF clrTransparent = RGB(255, 0, 255));
    CImageList* GetIconsList() { return &m_lstIcons; }

    // Pages: page 0 always exists; AddPage returns the new page's index.
    int AddPage(LPCSTR lpszName);
    int GetPageCount() const { return int(m_lstPages.size()); }
    void SetActivePage(int nPage);
    int GetActivePage() const { return m_nActivePage; }

    // A group on page 0 (or the given page); its index among all groups, -1 on failure.
    int AddGroup(LPCSTR lpszName, BOOL bBottomLocation = FALSE, BOOL bSpecial = FALSE, HICON hIcon = nullptr);
    int AddGroup(int nPageIdx, LPCSTR lpszName, BOOL bBottomLocation = FALSE, BOOL bSpecial = FALSE,
                 HICON hIcon = nullptr);
    // A task at the end of the group; its index in the group, -1 when there is no such group.
    int AddTask(int nGroup, LPCSTR lpszName, int nIcon = -1, UINT uiCommandID = 0);
    // Removes the groups of the page (and their tasks).
    void RemoveAllGroups(int nPageIdx = 0);
    int GetGroupCount() const { return int(m_lstTaskGroups.size()); }
    CBCGTasksGroup* GetGroup(int nGroup) const;
    int GetTaskCount(int nGroup) const;
    CBCGTask* GetTask(int nGroup, int nTask) const;
    // The task's rectangle in client coordinates; FALSE when there is no such task.
    BOOL GetTaskRect(int nGroup, int nTask, CRect& rect) const;
    BOOL GetGroupRect(int nGroup, CRect& rectCaption, CRect& rectInterior) const;

    CBCGTasksGroup* GetHotGroup() const { return m_pHotGroupCaption; }
    CBCGTask* GetHotTask() const { return m_pHotTask; }
    // Scroll buttons: shown when the pane is scrolled down / more content lies below.
    BOOL IsScrollUpAvailable() const { return m_nScrollOffset > 0; }
    BOOL IsScrollDnAvailable() const { return m_bScrollDn; }
    int GetScrollOffset() const { return m_nScrollOffset; }
    void EnableAnimation(BOOL bEnable = TRUE) { m_bAnimationEnabled = bEnable; }
    BOOL IsAnimationEnabled() const { return m_bAnimationEnabled; }
    void EnableGroupCollapse(BOOL bEnable = TRUE) { m_bCanCollapse = bEnable; }
    BOOL IsGroupCollapseEnabled() const { return m_bCanCollapse; }
    // Places groups and tasks again (after adding or removing them).
    void RecalcLayout(BOOL bRedraw = TRUE);

    // Paints the whole work area: background, groups of the active page, tasks, scroll buttons.
    virtual void OnEraseWorkArea(CDC* pDC, CRect rectWorkArea);
    // Enables the tasks by the command handlers of the target (the pane's frame).
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);

protected:
    void DrawScrollButtons(CDC* pDC);
    CBCGTask* TaskFromPoint(CPoint pt) const;
    CBCGTasksGroup* CaptionFromPoint(CPoint pt) const;
    void SetHot(CBCGTasksGroup* pGroup, CBCGTask* pTask);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMouseMove(UINT nFlags, CPoint pt);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint pt);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint pt);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    std::vector<CBCGTasksGroup*> m_lstTaskGroups;  // owned, all pages
    std::vector<CString> m_lstPages;
    int m_nActivePage = 0;
    CImageList m_lstIcons;
    CSize m_sizeIcon = CSize(0, 0);
    DWORD m_dwBarStyle = 0;
    CBCGTasksGroup* m_pHotGroupCaption = nullptr;
    CBCGTask* m_pHotTask = nullptr;
    CBCGTask* m_pClickedTask = nullptr;
    CBCGTasksGroup* m_pClickedGroup = nullptr;
    CBCGTasksGroup* m_pAnimatedGroup = nullptr;  // none: groups open at once
    BOOL m_bAnimationEnabled = FALSE;
    BOOL m_bCanCollapse = TRUE;
    BOOL m_bTracking = FALSE;
    // Metrics in pixels.
    int m_nVertMargin = 12;
    int m_nHorzMargin = 12;
    int m_nGroupVertOffset = 15;
    int m_nTasksHorzOffset = 12;
    int m_nTasksIconHorzOffset = 5;
    int m_nTasksIconVertOffset = 4;
    int m_nGroupPadding = 6;
    int m_nScrollButtonHeight = 12;
    int m_nScrollOffset = 0;
    BOOL m_bScrollDn = FALSE;
    CRect m_rectScrollUp, m_rectScrollDn;
};
