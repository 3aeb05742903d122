// The tasks pane view (see TasksPaneView.h).
#include "TasksPaneView.h"

#include <shellapi.h>

#include "KWFTrace.h"
#include "MainFrm.h"
#include "SonvixApp.h"
#include "SonvixHooks.h"
#include "SonvixResource.h"
#include "TaskActions.h"
#include "TaskPages.h"

// Keeps the task list on screen and turns a click or a call into a page switch or a program start.
// The constructor wires the task table to the view, CreateTasks fills table and pane, and
// RebuildTasks copies the visible tasks into the pane. Clicks arrive in OnTaskCommand; page tasks
// go on to SetProjectType, which asks the table and carries its answer out on the registry, the
// stack and the highlight. Pane indices kept in the table's records link the two and hold only
// until the next rebuild.
CTasksPaneView* g_pTasksPaneView = nullptr;
// The task whose page is being constructed (its constructor may read it); -1 otherwise.
int g_nProjectTypeBeingAdded = -1;

namespace {
const char kSource[] = ".\\TasksPaneView";
const UINT kPaneId = 0xE000;
const UINT kVisualisationId = 111;

CString ProgramFolder()
{
    CKWFWinAppBase* app = KwfGetAppBase();
    return app ? app->GetModuleFolder() : CString();
}

// The visualisation window reaches the view through the program's hooks.
const bool g_paneHooksBound = [] {
    // The hooks are filled before a view exists, so the lambdas look at g_pTasksPaneView when
    // called and do nothing, or return null, without one.
    sonvix::ProgramHooks& hooks = sonvix::Hooks();
    hooks.layOutTasksPane = [] {
        if (g_pTasksPaneView && g_pTasksPaneView->m_hWnd) {
            CRect rc;
            g_pTasksPaneView->GetClientRect(&rc);
            // Sending the present size makes OnSize place both windows again although the view's
            // own size is unchanged; a MoveWindow to the same size would bring no WM_SIZE.
            g_pTasksPaneView->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.Width(), rc.Height()));
        }
    };
    hooks.tasksPaneVisualisation = [] { return g_pTasksPaneView ? g_pTasksPaneView->GetVisualisationWnd() : nullptr; };
    return true;
}();

CDSLibHttpRadio2* VisualisationSourceOfView()
{
    return g_pTasksPaneView ? g_pTasksPaneView->GetVisualisationSource() : nullptr;
}
}  // namespace

IMPLEMENT_DYNCREATE(CTasksPaneView, CView)

BEGIN_MESSAGE_MAP(CTasksPaneView, CView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_MOUSEACTIVATE()
    ON_COMMAND_RANGE(2067, 2084, OnTaskCommand)
END_MESSAGE_MAP()

CTasksPaneView::CTasksPaneView()
{
    g_pTasksPaneView = this;
    m_table.isHidden = [this](int type) { return IsTaskHidden(type); };
    // Makes a task's page as a view in pane 1 of the stack and returns its index there; -1 stands
    // for a task without a page class or a call before CreateTasks has set the stack.
    m_table.addFormView = [this](int type) {
        CRuntimeClass* cls = sonvix::TaskPageClass(type);
        if (!cls || !m_pStack)
            return -1;
        g_nProjectTypeBeingAdded = type;
        TraceMessage(g_Trace, KWF_TRACE_GENERAL, "adding task %d \n", type);
        const int index = m_pStack->AddView(1, cls, m_pContext);
        g_nProjectTypeBeingAdded = -1;
        return index;
    };
}

CTasksPaneView::~CTasksPaneView()
{
    // Another view may have taken the global over, so it is cleared only if it still points here.
    if (g_pTasksPaneView == this)
        g_pTasksPaneView = nullptr;
}

int CTasksPaneView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    CSonvixApp* app = GetSonvixApp();
    // Without a start task the application returns -1, so task 0 counts as given. CreateTasks
    // reads the flag for the pane's width and to leave out the visualisation window.
    m_bStartTaskGiven = app && app->GetCommandLineStartTask() >= 0;
    return 0;
}

void CTasksPaneView::CreateTasks(CKWFSplitterWnd* pStack, CCreateContext* pContext)
{
    // The pane's window marks the work as done; a second call must not fill the table again.
    if (m_pane.m_hWnd)
        return;
    // Stored before AddAllTasks, because addFormView takes the stack and the context from these
    // members.
    m_pStack = pStack;
    m_pContext = pContext;
    // 1.
    CRect rc(0, 0, m_bStartTaskGiven ? 0 : 205, 100);
    if (!m_pane.Create(0x50001408, rc, this, kPaneId))
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
    m_pane.SetIconsList(IDB_TASK_ICONS, 16, RGB(255, 0, 255));
    // 2.
    if (!m_bStartTaskGiven && sonvix::Hooks().createVisualisation)
        m_pVisualisation = sonvix::Hooks().createVisualisation(this, kVisualisationId, CRect(0, 0, 10, 10),
                                                               VisualisationSourceOfView);
    // 3. - 4.
    m_table.AddAllTasks();
    m_pContext = nullptr;
    RebuildTasks();
}

HRESULT CTasksPaneView::AddTask(int nGroup, int nProjectType) { return m_table.AddTask(nGroup, nProjectType); }

bool CTasksPaneView::IsTaskHidden(int nProjectType) const
{
    const sonvix::ProjectTypeInfo* info = sonvix::FindProjectType(nProjectType);
    CSonvixApp* app = GetSonvixApp();
    if (!info || !app)
        return false;
    const int missing = 0x7FFFFFF0;
    // The default serves as a mark for "no value": it becomes nullopt, which keeps a missing entry
    // apart from the 0 or 1 that SetTaskHidden stores.
    const int value = (int)app->GetProfileInt("", info->hideKey, missing);
    const bool helpExists = !app->GetHelpChmPath().IsEmpty() || !app->GetHelpPdfPath().IsEmpty();
    return sonvix::IsTaskHiddenBy(nProjectType, value == missing ? std::nullopt : std::optional<int>(value),
                                  helpExists);
}

// Changes only the registry; the pane follows at the next RebuildTasks.
void CTasksPaneView::SetTaskHidden(int nProjectType, bool bHidden)
{
    const sonvix::ProjectTypeInfo* info = sonvix::FindProjectType(nProjectType);
    if (CSonvixApp* app = GetSonvixApp(); info && app)
        app->WriteProfileInt("", info->hideKey, bHidden ? 1 : 0);
}

void CTasksPaneView::RebuildTasks()
{
    if (!m_pane.m_hWnd)
        return;
    ShowWindow(SW_HIDE);
    m_pane.RemoveAllGroups();
    for (size_t i = 0; auto* group = m_table.MutableGroup(i); i++) {
        // Old indices are wiped first, so that a task left out of the new layout reports -1 from
        // FindTask rather than its former place.
        group->paneGroupIndex = -1;
        for (auto& task : group->tasks)
            task.paneTaskIndex = -1;
    }
    for (const auto& shown : m_table.VisibleLayout()) {
        // The layout hands out const pointers; the cast lets the new pane indices be written into
        // the records that FindTask reads.
        auto* group = const_cast<sonvix::TaskGroupRecord*>(shown.group);
        group->paneGroupIndex = m_pane.AddGroup(group->text.c_str());
        for (const sonvix::TaskRecord* t : shown.tasks) {
            auto* task = const_cast<sonvix::TaskRecord*>(t);
            task->paneTaskIndex =
                m_pane.AddTask(group->paneGroupIndex, task->name.c_str(), task->iconIndex, task->nameId);
        }
    }
    m_pane.RecalcLayout();
    // The highlight follows the current task into the new layout.
    if (m_table.Current() >= 0) {
        const sonvix::ProjectTypeInfo* info = sonvix::FindProjectType(m_table.Current());
        int g = -1, t = -1;
        // When the current task is not a page task, the radio task is highlighted in its place.
        FindTask(info && info->action == sonvix::TaskAction::Form ? m_table.Current() : sonvix::kInternetRadioTask,
                 &g, &t);
        m_pane.SetHighlightedTask(g, t, 2);
    }
    ShowWindow(SW_SHOW);
}

const sonvix::TaskRecord* CTasksPaneView::FindTask(int nProjectType, int* pPaneGroup, int* pPaneTask) const
{
    const auto found = m_table.FindTask(nProjectType);
    if (pPaneGroup)
        *pPaneGroup = found.group ? found.group->paneGroupIndex : -1;
    if (pPaneTask)
        *pPaneTask = found.task ? found.task->paneTaskIndex : -1;
    return found.task;
}

HRESULT CTasksPaneView::SetProjectType(int nProjectType)
{
    // The table decides and the steps below act on its answer. A result of 1 is no failure and
    // still reaches the highlight.
    const auto r = m_table.SetProjectType(nProjectType);
    if (r.hr == sonvix::kTaskFail)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
    CSonvixApp* app = GetSonvixApp();
    if (r.writeLastType && app)
        app->WriteProfileInt("", "LastProjectType", nProjectType);
    if (r.showView >= 0 && m_pStack) {
        m_pStack->SwitchView(r.showView, 1);
        auto* frame = dynamic_cast<CFrameWnd*>(GetParentFrame());
        CWnd* shown = m_pStack->GetView(1, r.showView);
        // Making the page the frame's active view brings OnActivateView to the old and the new
        // page; CUpdateForm, for one, saves and loads its setting there.
        if (frame && shown && shown->IsKindOf(RUNTIME_CLASS(CView)))
            frame->SetActiveView(static_cast<CView*>(shown));
    }
    int g = -1, t = -1;
    FindTask(r.highlight, &g, &t);
    m_pane.SetHighlightedTask(g, t, 2);
    return (HRESULT)r.hr;
}

HRESULT CTasksPaneView::SwitchToPreviousTask()
{
    if (m_table.Previous() < 0)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
    return SetProjectType(m_table.Previous());
}

void CTasksPaneView::ActivateStartTask(int nCommandLineTask)
{
    CSonvixApp* app = GetSonvixApp();
    auto profileInt = [&](const char* name) -> std::optional<int> {
        const int missing = 0x7FFFFFF0;
        const int v = app ? (int)app->GetProfileInt("", name, missing) : missing;
        return v == missing ? std::nullopt : std::optional<int>(v);
    };
    const int type = sonvix::ResolveStartTask(nCommandLineTask >= 0 ? std::optional<int>(nCommandLineTask)
                                                                     : std::nullopt,
                                              profileInt("StartWithProjectType"), profileInt("LastProjectType"));
    SetProjectType(type);
}

CDSLibHttpRadio2* CTasksPaneView::GetVisualisationSource() const
{
    return sonvix::Hooks().visualisationSource ? sonvix::Hooks().visualisationSource() : nullptr;
}

void CTasksPaneView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    if (!m_pane.m_hWnd)
        return;
    const auto& hooks = sonvix::Hooks();
    const bool fullScreen = hooks.visualisationFullScreen && hooks.visualisationFullScreen();
    // In full screen the visualisation window is left where it is and the pane fills the view, as
    // it does when there is no such window.
    if (!m_pVisualisation || !m_pVisualisation->m_hWnd || fullScreen) {
        m_pane.MoveWindow(0, 0, cx, cy);
        return;
    }
    const bool preset = hooks.visualisationPresetSelected && hooks.visualisationPresetSelected();
    if (!preset) {
        // Without a preset the window is 100 high but starts 20 above the bottom edge, so just its
        // top 20 pixels lie inside the view. With cy = 600 the pane gets 580.
        m_pane.MoveWindow(0, 0, cx, cy - 20);
        m_pVisualisation->MoveWindow(0, cy - 20, cx, 100);
    } else {
        // A preset gets a 4:3 picture across the full width: at 200 x 600, h is 150 and the pane
        // keeps 450.
        const int h = cx * 3 / 4;
        m_pane.MoveWindow(0, 0, cx, cy - h);
        m_pVisualisation->MoveWindow(0, cy - h, cx, h);
    }
}

// Bypasses CView's handler, which would make this view the frame's active one; a click in the pane
// alone leaves the task page active.
int CTasksPaneView::OnMouseActivate(CWnd*, UINT, UINT) { return (int)Default(); }

void CTasksPaneView::OnTaskCommand(UINT nID)
{
    const int type = sonvix::ProjectTypeOfCommand(nID);
    const sonvix::ProjectTypeInfo* info = sonvix::FindProjectType(type);
    if (!info)
        return;
    switch (info->action) {
    case sonvix::TaskAction::Form:
        SetProjectType(type);
        break;
    case sonvix::TaskAction::Player:
        StartPlayer();
        break;
    case sonvix::TaskAction::OnlineSearch:
        ShowOnlineSearch();
        break;
    case sonvix::TaskAction::LabelEditor:
        StartLabelEditor();
        break;
    case sonvix::TaskAction::Help:
        OpenHelp();
        break;
    case sonvix::TaskAction::None:
        break;
    }
}

void CTasksPaneView::StartPlayer()
{
    const auto player = sonvix::FindPlayerProgram(std::string(ProgramFolder()));
    // Neither a player file nor a CD play command was found, so the click has no effect.
    if (!player)
        return;
    ::ShellExecuteA(m_hWnd, "open", player->program.c_str(), nullptr, player->folder.c_str(), SW_SHOWNORMAL);
}

void CTasksPaneView::StartLabelEditor()
{
    const CString folder = ProgramFolder();
    ::ShellExecuteA(m_hWnd, "open", folder + "Plakdor.exe", nullptr, folder, SW_SHOWNORMAL);
}

void CTasksPaneView::OpenHelp()
{
    if (CSonvixApp* app = GetSonvixApp())
        app->OnHelp();
}

void CTasksPaneView::ShowOnlineSearch()
{
    if (sonvix::Hooks().onlineSearch)
        sonvix::Hooks().onlineSearch();
}
