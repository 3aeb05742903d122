// The main window: a caption-less frame whose top row is a bitmap title bar, a nested
// splitter with the tasks pane on the left and the stack of task pages on the right, the tray
// icon's callback, the close rules, the size limits and the shell's DDE commands.
#pragma once
#include <BCGKit.h>

#include "KWFBmpCaptionMgr.h"
#include "KWFSplitterWnd.h"

class CTasksPaneView;

#define WM_TRAY_NOTIFY 0x1389
#define IDT_TRAY_CLICK 32822

// The title bar: a form view on the empty template 162 that draws the bitmap caption and hands
// clicks on it to the frame as clicks on a caption.
class CMainTitleBar : public CFormView, public CKwfBmpCaptionMgr {
    DECLARE_DYNCREATE(CMainTitleBar)
public:
    CMainTitleBar();
    ~CMainTitleBar() override;

    void OnInitialUpdate() override;
    bool IsInitialised() const { return m_bInitialised; }

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // The caption manager's hit code at a client point (HTCAPTION when it has none).
    LRESULT HitTestAt(CPoint client);

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    bool m_bInitialised = false;
};

// The title bar while it exists.
extern CMainTitleBar* g_pMainTitleBar;

class CMainFrame : public CBCGFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    CTasksPaneView* GetTasksPaneView() const { return m_pTasksPaneView; }
    CKWFSplitterWnd* GetOuterSplitter() const { return m_pOuterSplitter; }
    CKWFSplitterWnd* GetNestedSplitter() const { return m_pNestedSplitter; }
    // The stack of task pages: pane 1 of the nested splitter.
    CKWFSplitterWnd* GetViewStack() const { return m_pNestedSplitter; }

    // Every view gets its initial update once the frame is built (before it is shown).
    void InitialUpdate();
    // The tray menu as it would be shown now (menu 163 with the items the state allows);
    // the caller destroys it.
    HMENU BuildTrayMenu() const;

    // While not empty, closing asks this question (the radio form sets it while it records).
    CString m_strCloseQuestion;
    bool m_bSuppressTrayMenu = false;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // Switches to the internet radio and lets its page start or stop saving the title.
    void ToggleRecording();
    void ShowTrayMenu();

    afx_msg LRESULT OnQueryDragIcon(WPARAM, LPARAM);
    afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDdeExecuteCommand(WPARAM wParam, LPARAM lParam);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg void OnClose();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnTrayRestore();
    afx_msg void OnTrayHelp();
    afx_msg void OnTrayExit();
    afx_msg void OnTrayRecording();
    DECLARE_MESSAGE_MAP()

    CKWFSplitterWnd* m_pOuterSplitter = nullptr;
    CKWFSplitterWnd* m_pNestedSplitter = nullptr;
    CTasksPaneView* m_pTasksPaneView = nullptr;
};

// Commands of 520 characters or more are refused (negative acknowledgement, not run).
constexpr size_t kMaxDdeCommand = 520;
