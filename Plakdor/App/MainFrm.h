// The label editor's main frame: menu bar, standard toolbar, format bar, status bar and the
// outlook bar whose buttons switch the label's parts; the toolbar menu; the keyboard route of
// Copy, Cut and Paste into the format bar's combos.
#pragma once

#include <BCGKit.h>

#include "FormatBar.h"

class CMainFrame : public CBCGFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    CFormatBar& GetFormatBar() { return m_wndFormatBar; }
    CBCGStatusBar& GetStatusBar() { return m_wndStatusBar; }
    CBCGOutlookBar& GetOutlookBar() { return m_wndOutlookBar; }

    BOOL OnShowPopupMenu(HMENU hMenuPopup) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The document's name goes before the program's in the title.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The label's name stays in the title while a text is edited in place (the text's own
    // view, active meanwhile, belongs to no document).
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;

protected:
    BOOL CreateOutlookBar();
    // Menu 131 with the user toolbars (a new popup the caller destroys).
    HMENU MakeToolbarMenu();
    void ToggleBar(CBCGControlBar& bar);

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnToolbarMenu(WPARAM, LPARAM lParam);
    afx_msg LRESULT OnToolbarReset(WPARAM wParam, LPARAM);
    afx_msg LRESULT OnSetBigIcon(WPARAM wParam, LPARAM lParam);
    afx_msg void OnFontCombo();
    afx_msg void OnSizeCombo();
    afx_msg void OnUpdateFormatCombo(CCmdUI* pCmdUI);
    afx_msg void OnViewBar(UINT nID);
    afx_msg void OnUpdateViewBar(CCmdUI* pCmdUI);
    afx_msg void OnViewUserToolbar(UINT nID);
    afx_msg void OnUpdateViewUserToolbar(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    CBCGMenuBar m_wndMenuBar;
    CBCGToolBar m_wndToolBar;
    CFormatBar m_wndFormatBar;
    CBCGStatusBar m_wndStatusBar;
    CBCGCaptionBar m_wndCaptionBar;  // declared; the frame does not create it
    CBCGOutlookBar m_wndOutlookBar;
};
