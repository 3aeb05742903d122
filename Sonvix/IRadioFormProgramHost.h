// The internet radio page's host inside the main program: the tray state and icon, the close
// question and the caption belong to the application object and the main frame. The frame
// installs it when it builds its client area and removes it when it goes.
#pragma once

#include "RadioFormHost.h"

class CMainFrame;

class CProgramRadioHost : public IRadioFormHost {
public:
    explicit CProgramRadioHost(CMainFrame* frame) : m_pFrame(frame) {}

    void SetTrayState(int state) override;
    int GetTrayState() const override;
    void SetTrayRecording(bool on) override;
    void SetPendingCloseQuestion(LPCSTR text) override;
    CString GetPendingCloseQuestion() const override;
    void SetCaptionAndTip(LPCSTR caption, LPCSTR tip) override;
    CString GetApplicationTitle() const override;
    BOOL OpenFile(LPCSTR path) override;
    void SwitchToTask(int task) override;

private:
    CMainFrame* m_pFrame;
};

// Called by the main frame: makes the frame's host the page's host (and forgets it again).
void InstallProgramRadioHost(CMainFrame* frame);
void RemoveProgramRadioHost(CMainFrame* frame);
