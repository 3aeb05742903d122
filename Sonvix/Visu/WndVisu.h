// The visualisation window under the tasks pane: hosts the control trio (VAVAudioVisu), feeds
// it the samples of the station that plays every 30 or 80 ms, offers the presets, "none" and
// full screen in its context menu. In full screen Escape or a click goes back, Space shows the
// next preset.
#pragma once
#include <afxwin.h>

#include <functional>

#include "VAVAudioVisu.h"

class CDSLibHttpRadio2;

class CWndVisu : public CWnd, public VAVAudioVisu {
public:
    using SourceCallback = std::function<CDSLibHttpRadio2*()>;
    enum { kTimerId = 42, kDisplayId = 42, kVisualizationId = 43, kExId = 44 };
    // While no station gives samples the timer only looks once a second whether one does.
    enum { kWaitInterval = 1000 };

    CWndVisu();
    ~CWndVisu() override;

    // Creates the window as a child of `owner` (see the class comment); false on failure.
    BOOL Create(CWnd* owner, const RECT& rect, UINT id, SourceCallback source);
    // Stops the timer; size and timer messages are ignored from then on. Unless quick, waits
    // 10 ms for a tick that may be running.
    void Stop(bool quick);

    bool IsFullScreen() const { return m_bFullScreen; }
    bool IsStopped() const { return m_bStopped; }
    // The interval the timer was last started with (0: not running); while it waits for
    // samples it runs at kWaitInterval instead.
    UINT GetTimerInterval() const { return m_nTimerInterval; }
    bool IsWaiting() const { return m_bWaiting; }
    // The context menu shown now, or null.
    HWND GetContextMenuWnd() const;
    // Builds the context menu (the caller destroys it).
    HMENU BuildContextMenu() const;
    // Where the controls go in a client area of cx x cy.
    CRect ControlRect(int cx, int cy) const;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void StartTimer();
    // Slows the timer down while no samples come, back to the preset's rate when they do.
    void Wait(bool waiting);
    void ToggleFullScreen();
    void CloseContextMenu();
    void LayOutTasksPane();
    void Tick();

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg LRESULT OnParentNotify(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    afx_msg void OnFullScreen();
    afx_msg void OnNoVisualisation();
    afx_msg void OnPreset(UINT nID);
    DECLARE_MESSAGE_MAP()

    bool m_bFullScreen = false;
    bool m_bStopped = false;
    CWnd* m_pOwner = nullptr;
    CRect m_rcBeforeFullScreen;
    LONG_PTR m_nChildId = 0;  // the child window's id, put aside while it is a pop-up
    CBrush m_brBackground;
    HWND m_hwndMenu = nullptr;
    SourceCallback m_source;
    UINT m_nTimerInterval = 0;
    bool m_bWaiting = false;
};

namespace sonvix {
// Fills the program's hooks (create, restore, stop, full screen, preset) with the window.
void InstallVisualisationHooks();
// The window the hooks made, while it exists.
CWndVisu* ProgramVisualisation();
}  // namespace sonvix
