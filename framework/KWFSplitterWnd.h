// The framework's two-pane splitter: flat or narrow bars, a further splitter nested in a
// pane, several views per pane (one shown), a pane that can be hidden and shown again, a
// bar that can be locked, and pane sizes kept in the profile.
#pragma once

#include <BCGKit.h>

#include <vector>

class CKWFSplitterWnd : public CBCGSplitterWnd {
    DECLARE_DYNAMIC(CKWFSplitterWnd)
public:
    // bNarrowBar implies the flat look: a 2-pixel bar, a 1-pixel gap between side-by-side
    // panes, none between stacked ones, no borders. bNoBar: no bars, gaps or borders.
    CKWFSplitterWnd(BOOL bFlat = TRUE, BOOL bSaveOnDestroy = FALSE, int nLevel = 0, BOOL bNarrowBar = FALSE,
                    BOOL bNoBar = FALSE);
    ~CKWFSplitterWnd() override;

    enum { orientStacked = 0, orientSideBySide = 1 };

    // A static splitter of two columns (side by side) or two rows (stacked) with a view of
    // each given class (either may be null) in pane 0 and pane 1. FALSE when the splitter
    // window cannot be made.
    BOOL CreateSplit(CCreateContext* pContext, CWnd* pParent, CRuntimeClass* pFirstView, CRuntimeClass* pSecondView,
                     int nOrientation, UINT nID);
    // Builds a splitter in pane nPane of pParent (in the pane's place, with its id), one
    // nesting level deeper, with the parent's look and without saving on destroy. The new
    // splitter frees itself when its window goes.
    static CKWFSplitterWnd* CreateNestedSplitter(int nPane, CKWFSplitterWnd* pParent, CRuntimeClass* pFirstView,
                                                 CRuntimeClass* pSecondView, CCreateContext* pContext,
                                                 int nOrientation);

    // Creates a view of the class in pane 0 or 1 and shows it in place of the pane's window;
    // its index in the pane's view list, -1 when it cannot be made (or the pane index is not
    // 0 or 1).
    int AddView(int nPane, CRuntimeClass* pViewClass, CCreateContext* pContext);
    // Shows view nView of the pane's list (-1: the next one, wrapping to the first).
    void SwitchView(int nView, int nPane);
    int GetViewCount(int nPane) const;
    int GetCurrentView(int nPane) const;
    CWnd* GetView(int nPane, int nView) const;

    CWnd* GetFirstPane() const;
    CWnd* GetSecondPane() const;
    CKWFSplitterWnd* GetNestedSplitter(int nPane) const;

    // Hides column (row) nIndex in the splitter's direction when none is hidden, shows it
    // again when it is the hidden one; otherwise nothing.
    void TogglePane(int nIndex);
    void HideColumn(int nCol);
    void ShowColumn();
    void HideRow(int nRow);
    void ShowRow();
    int GetHiddenColumn() const { return m_nHiddenCol; }
    int GetHiddenRow() const { return m_nHiddenRow; }
    int GetOrientation() const { return m_nOrientation; }

    // Profile state of this splitter and the splitters nested in it. nPosition: -1 for the
    // outermost splitter, else the parent's pane that holds it.
    void LoadPaneState(int nPosition);
    void SavePaneState(int nPosition);
    // The profile value's name ("Panes_<level>" plus "_<position>" below the outermost).
    CString GetProfileKey(int nPosition) const;

    // While locked the bar cannot be dragged and shows no split cursor.
    void SetLocked(BOOL bLocked) { m_nLocked = bLocked ? 1 : 0; }
    BOOL IsLocked() const { return m_nLocked != 0; }

    void RecalcLayout() override;
    void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) override;
    BOOL CreateScrollBarCtrl(DWORD dwStyle, UINT nID) override;

    BOOL m_bFlat;
    BOOL m_bNarrowBar;
    BOOL m_bNoBar;
    BOOL m_bSaveOnDestroy;
    int m_nLevel;
    int m_nOrientation;
    int m_nHiddenCol;
    int m_nHiddenRow;
    int m_nPaneSize[2];
    int m_nPaneMinSize[2];
    CString m_strSection;
    int m_nLocked;

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint pt);
    afx_msg void OnMouseMove(UINT nFlags, CPoint pt);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnDestroy();
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    // Where pane nPane is now: its window id and whether it is the hidden one.
    UINT PaneId(int nPane, bool* pHidden = nullptr) const;
    // Reads the current sizes into the pane sizes, for the whole tree.
    void ReadPaneSizes();

    std::vector<HWND> m_views[2];  // windows, so a view gone on its own is noticed
    int m_nCurView[2];
    CKWFSplitterWnd* m_pNested[2];
    CKWFSplitterWnd* m_pParentSplitter;
    int m_nPosition;      // the parent's pane that holds this splitter, -1 outermost
    BOOL m_bAutoDelete;   // made by CreateNestedSplitter
};
