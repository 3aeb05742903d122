// What the internet radio's form, list and dialogs need of the application and its main
// frame: the tray state and icon, the pending close question, the main window's caption and
// tray tip, message boxes, opening a file, switching tasks, the highlight colour and the
// context menu. The application installs its own host; until then (and in tests) a default
// host keeps the values and shows plain message boxes.
#pragma once

#include <afxwin.h>

// The application's tray state, which the main frame's tray menu reads.
enum RadioTrayState : int {
    RADIO_TRAY_NOTHING = 0,       // nothing to offer
    RADIO_TRAY_TITLE_PLAYS = 1,   // a title plays that can be saved
    RADIO_TRAY_TITLE_SAVING = 2,  // a title is being saved
};

class IRadioFormHost {
public:
    virtual ~IRadioFormHost() = default;

    // One of RadioTrayState.
    virtual void SetTrayState(int state) { m_nTrayState = state; }
    virtual int GetTrayState() const { return m_nTrayState; }
    // The tray icon shows the recording icon (on) or the normal one.
    virtual void SetTrayRecording(bool on) { m_bTrayRecording = on; }
    // Asked before the main frame closes; empty: no question.
    virtual void SetPendingCloseQuestion(LPCSTR text) { m_strCloseQuestion = text; }
    virtual CString GetPendingCloseQuestion() const { return m_strCloseQuestion; }
    // The main window's caption and the tray icon's tip.
    virtual void SetCaptionAndTip(LPCSTR caption, LPCSTR tip);
    virtual CString GetApplicationTitle() const { return "Sonvix 2"; }
    // The application's message box (a string id, MB_ flags); the answer.
    virtual int MessageBox(UINT stringId, UINT type);
    // The same with a text made by the caller.
    virtual int MessageBoxText(LPCSTR text, UINT type);
    // Opens a file as the user would (the radio task takes station lists).
    virtual BOOL OpenFile(LPCSTR path);
    // Shows a task of the tasks pane (13: general settings).
    virtual void SwitchToTask(int task) { m_nLastTask = task; }
    // The selected row's background in the station list.
    virtual COLORREF GetHighlightColor() const { return ::GetSysColor(COLOR_HIGHLIGHT); }
    // Shows a popup menu at a screen point; its commands go to owner.
    virtual void ShowContextMenu(HMENU popup, CPoint point, CWnd* owner);

    // Kept by the default host (tests read them).
    int m_nTrayState = 0;
    bool m_bTrayRecording = false;
    CString m_strCloseQuestion;
    CString m_strCaption;
    CString m_strTip;
    int m_nLastTask = -1;
    int m_nLastBoxId = 0;
    CString m_strLastBoxText;
};

// The host in use (the default one until SetRadioFormHost names another; null restores it).
IRadioFormHost& RadioFormHost();
void SetRadioFormHost(IRadioFormHost* host);
