// Page host record and its fallbacks (see PagesHost.h).
#include "PagesHost.h"

#include <afxwin.h>

#include "InternetDlg.h"
#include "KWFApp.h"
#include "MainFrm.h"
#include "ProjectTypeTable.h"
#include "RadioStation.h"
#include "SonvixApp.h"
#include "SonvixHooks.h"
#include "TasksPaneView.h"

namespace sonvix {

PagesHost& ProgramPagesHost()
{
    // A function-local static is built on the first call, so g_boundToApplication can fill the
    // record during static initialisation, whatever order the source files are initialised in.
    static PagesHost host;
    return host;
}

PagesHost& PulledPagesHost()
{
    // This is the same record ProgramPagesHost returns, not a copy. A pull overwrites the fields
    // it copies, so a page has to push its changes before the next pull.
    PagesHost& host = ProgramPagesHost();
    if (host.pullFromApp)
        host.pullFromApp(host);
    return host;
}

void PushPagesHost()
{
    PagesHost& host = ProgramPagesHost();
    // The radio limit is set from the record itself, so it takes effect even when no pushToApp is
    // bound.
    RadioStation::SetBandwidthLimit(host.bandwidth);   // stations started from now on
    if (host.pushToApp)
        host.pushToApp(host);
}

bool PageHelpFileExists()
{
    PagesHost& host = ProgramPagesHost();
    if (host.helpFileExists)
        return host.helpFileExists();
    // The cast gives null without an application object or with one of another class; the help
    // file then counts as absent.
    if (CKWFWinApp* app = dynamic_cast<CKWFWinApp*>(AfxGetApp())) {
        CString path;
        return app->FindHelpFile(path);
    }
    return false;
}

bool PageTaskHidden(int type)
{
    PagesHost& host = ProgramPagesHost();
    return host.isTaskHidden ? host.isTaskHidden(type) : ProfileTaskHidden(type);
}

bool ProfileTaskHidden(int type)
{
    // The value stays empty for an unknown type, a type without a hide key or a missing
    // application. A key that is absent from the profile reads as 0 instead, so IsTaskHiddenBy can
    // tell the two cases apart.
    const ProjectTypeInfo* info = FindProjectType(type);
    std::optional<int> value;
    if (info && info->hideKey && AfxGetApp())
        value = static_cast<int>(AfxGetApp()->GetProfileInt("", info->hideKey, 0));
    return IsTaskHiddenBy(type, value, PageHelpFileExists());
}

void PageSetTaskHidden(int type, bool hidden)
{
    PagesHost& host = ProgramPagesHost();
    if (host.setTaskHidden)
        host.setTaskHidden(type, hidden);
    else
        ProfileSetTaskHidden(type, hidden);
}

void ProfileSetTaskHidden(int type, bool hidden)
{
    const ProjectTypeInfo* info = FindProjectType(type);
    if (info && info->hideKey && AfxGetApp())
        AfxGetApp()->WriteProfileInt("", info->hideKey, hidden ? 1 : 0);
}

} // namespace sonvix

// ---- the program's application and tasks pane ----
// The pages work on the application's values and on its tasks pane, and the application's
// start-up check runs the update dialog.
namespace sonvix {
namespace {

CTasksPaneView* ApplicationTasksPane()
{
    // Null before the application or its main frame exists; the calls bound below then use the
    // profile or do nothing.
    CSonvixApp* app = GetSonvixApp();
    return app && app->m_pMainFrame ? app->m_pMainFrame->GetTasksPaneView() : nullptr;
}

// Initialising this constant binds the callbacks. They look the application up on each call,
// because the application object may not be constructed yet when this runs.
const bool g_boundToApplication = [] {
    Hooks().runUpdateDialog = [](bool interactive) { RunUpdateDialog(interactive, AfxGetMainWnd()); };
    PagesHost& host = ProgramPagesHost();
    host.pullFromApp = [](PagesHost& h) {
        if (CSonvixApp* app = GetSonvixApp()) {
            h.versionNo = app->m_strVersionNo;
            h.updateCheck = app->m_nUpdateCheck;
            h.hideUpdates = app->m_nHideUpdates;
            h.bandwidth = app->m_nBandwidth;
            h.bufferUnderrunProtection = app->m_bBufferUnderrunProtection;
            h.trackPregap = app->m_nTrackPregap;
            h.startTask = app->GetCommandLineStartTask();
        }
    };
    // Only the four values copied here go back. The version, the hide-updates flag and the start
    // task are pulled but not pushed, so a change to them lasts until the next pull.
    host.pushToApp = [](const PagesHost& h) {
        if (CSonvixApp* app = GetSonvixApp()) {
            app->m_nUpdateCheck = h.updateCheck;
            app->m_nBandwidth = h.bandwidth;
            app->m_bBufferUnderrunProtection = h.bufferUnderrunProtection;
            app->m_nTrackPregap = h.trackPregap;
        }
    };
    host.isTaskHidden = [](int type) {
        CTasksPaneView* pane = ApplicationTasksPane();
        return pane ? pane->IsTaskHidden(type) : ProfileTaskHidden(type);
    };
    host.setTaskHidden = [](int type, bool hidden) {
        if (CTasksPaneView* pane = ApplicationTasksPane())
            pane->SetTaskHidden(type, hidden);
        else
            ProfileSetTaskHidden(type, hidden);
    };
    host.rebuildTasks = [] {
        if (CTasksPaneView* pane = ApplicationTasksPane())
            pane->RebuildTasks();
    };
    host.switchToPreviousTask = [] {
        if (CSonvixApp* app = GetSonvixApp())
            app->SwitchToPreviousTask();
    };
    return true;
}();

} // namespace
} // namespace sonvix
