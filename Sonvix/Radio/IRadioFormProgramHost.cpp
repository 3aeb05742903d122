// The radio page's host in the main program and the program hooks that reach the page (see
// IRadioFormProgramHost.h).
#include "IRadioFormProgramHost.h"

#include "IRadioForm.h"
#include "MainFrm.h"
#include "RadioFormResource.h"
#include "RadioStation.h"
#include "SonvixApp.h"
#include "SonvixHooks.h"
#include "TaskActions.h"

namespace {

CProgramRadioHost* g_programHost = nullptr;

// The page's radio object that the visualisation shows: the current station's, else the
// first running one's.
CDSLibHttpRadio2* RadioSamplesSource()
{
    if (g_pRadioForm == nullptr)
        return nullptr;
    if (RadioStation* current = g_pRadioForm->GetCurrentStation())
        if (current->GetRadio() != nullptr)
            return current->GetRadio();
    for (RadioStation* station : g_pRadioForm->GetRecordingStations())
        if (station != nullptr && station->GetRadio() != nullptr)
            return station->GetRadio();
    return nullptr;
}

// The program's hooks lead to the page once it exists (it lives as long as the main frame).
const bool g_hooksBound = [] {
    sonvix::ProgramHooks& hooks = sonvix::Hooks();
    hooks.idleSave = [] {
        if (g_pRadioForm != nullptr)
            g_pRadioForm->IdleSave();
    };
    hooks.openLocation = [](const char* path) {
        if (g_pRadioForm != nullptr)
            g_pRadioForm->OpenLocation(path);
    };
    hooks.toggleRecording = [] {
        if (g_pRadioForm != nullptr)
            g_pRadioForm->ToggleSaveTitle();
    };
    hooks.stopOnClose = [] {
        if (g_pRadioForm != nullptr)
            g_pRadioForm->StopPlayback();
    };
    hooks.onlineSearch = [] {
        if (g_pRadioForm != nullptr && g_pRadioForm->GetSafeHwnd() != nullptr)
            g_pRadioForm->SendMessage(WM_COMMAND, ID_RADIO_ONLINE_SEARCH, 0);
    };
    hooks.visualisationSource = RadioSamplesSource;
    return true;
}();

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
    (void)g_hooksBound;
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
