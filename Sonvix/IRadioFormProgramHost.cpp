// The radio page's host in the main program (see IRadioFormProgramHost.h).
#include "IRadioFormProgramHost.h"

#include "MainFrm.h"
#include "SonvixApp.h"

namespace {

CProgramRadioHost* g_programHost = nullptr;

}  // namespace

void CProgramRadioHost::SetTrayState(int state)
{
    m_nTrayState = state;
    if (CSonvixApp* app = GetSonvixApp())
        app->m_nTrayState = state;
}

int CProgramRadioHost::GetTrayState() const
{
    CSonvixApp* app = GetSonvixApp();
    return app != nullptr ? app->m_nTrayState : m_nTrayState;
}

void CProgramRadioHost::SetTrayRecording(bool on)
{
    m_bTrayRecording = on;
    if (CSonvixApp* app = GetSonvixApp())
        app->SetTrayIcon(on);
}

void CProgramRadioHost::SetPendingCloseQuestion(LPCSTR text)
{
    m_strCloseQuestion = text;
    m_pFrame->m_strCloseQuestion = text;
}

CString CProgramRadioHost::GetPendingCloseQuestion() const { return m_pFrame->m_strCloseQuestion; }

// The frame has no system caption: its window text (task bar) and the bitmap title bar both
// show the caption; the tray icon gets the tip.
void CProgramRadioHost::SetCaptionAndTip(LPCSTR caption, LPCSTR tip)
{
    m_strCaption = caption;
    m_strTip = tip;
    if (m_pFrame->GetSafeHwnd() != nullptr)
        m_pFrame->SetWindowText(caption);
    if (g_pMainTitleBar != nullptr) {
        g_pMainTitleBar->SetTitle(caption);
        if (g_pMainTitleBar->GetSafeHwnd() != nullptr)
            g_pMainTitleBar->Invalidate();  // the band is drawn with the background
    }
    if (CSonvixApp* app = GetSonvixApp()) {
        lstrcpynA(app->m_trayData.szTip, tip, sizeof app->m_trayData.szTip);
        if (app->m_trayData.hWnd != nullptr)
            ::Shell_NotifyIconA(NIM_MODIFY, &app->m_trayData);
    }
}

CString CProgramRadioHost::GetApplicationTitle() const
{
    CSonvixApp* app = GetSonvixApp();
    return app != nullptr && !app->m_strTitle.IsEmpty() ? app->m_strTitle : IRadioFormHost::GetApplicationTitle();
}

// As a file the user opens: the program switches to the radio task and the page imports it.
BOOL CProgramRadioHost::OpenFile(LPCSTR path)
{
    CSonvixApp* app = GetSonvixApp();
    if (app == nullptr || app->m_pMainFrame == nullptr)
        return FALSE;
    app->OnInstanceArguments(path);
    return TRUE;
}

void CProgramRadioHost::SwitchToTask(int task)
{
    m_nLastTask = task;
    if (CSonvixApp* app = GetSonvixApp())
        app->SwitchTask(task);
}

void InstallProgramRadioHost(CMainFrame* frame)
{
    RemoveProgramRadioHost(nullptr);
    g_programHost = new CProgramRadioHost(frame);
    SetRadioFormHost(g_programHost);
}

// Null: whichever frame installed it.
void RemoveProgramRadioHost(CMainFrame* frame)
{
    if (g_programHost == nullptr)
        return;
    (void)frame;
    SetRadioFormHost(nullptr);
    delete g_programHost;
    g_programHost = nullptr;
}
