// The main window and its title bar (see MainFrm.h).
#include "MainFrm.h"

#include <dde.h>

#include <algorithm>
#include <vector>

#include "IRadioFormProgramHost.h"
#include "KWFTrace.h"
#include "SonvixApp.h"
#include "SonvixGlobals.h"
#include "SonvixHooks.h"
#include "SonvixResource.h"
#include "TasksPaneView.h"

namespace {
// Builds the main window and routes messages between its parts. CMainFrame creates an outer
// splitter with the title bar in its first pane, and a nested splitter that holds the tasks pane
// and the task pages. Messages of both the frame and the title bar are offered first to the title
// bar's caption manager, which the frame reaches through g_pMainTitleBar; what it does not take
// goes on to the framework. The tray data lives in the application object: the frame's constructor
// clears it and OnCreateClient completes it before calling SetTrayIcon.
const char kSource[] = ".\\MainFrm";
}  // namespace

CMainTitleBar* g_pMainTitleBar = nullptr;

// ---- title bar ------------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CMainTitleBar, CFormView)

BEGIN_MESSAGE_MAP(CMainTitleBar, CFormView)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEACTIVATE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CMainTitleBar::CMainTitleBar() : CFormView(IDD_MAIN_TITLEBAR), CKwfBmpCaptionMgr(nullptr, this, true)
{
    g_pMainTitleBar = this;
}

CMainTitleBar::~CMainTitleBar()
{
    // Clears the global only if it still points here, so a newer title bar would keep its
    // registration.
    if (g_pMainTitleBar == this)
        g_pMainTitleBar = nullptr;
}

void CMainTitleBar::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    CSonvixApp* app = GetSonvixApp();
    HRESULT hr = Initialize(1, 1, 0, 1, 0, app ? &app->m_trayData : nullptr, false, true);
    if (FAILED(hr))
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, hr);
    if (app)
        SetTitle(app->m_strTitle);
    // Set last: until then neither this class nor the frame passes messages to the caption manager
    // through OnWndMsg.
    m_bInitialised = true;
}

BOOL CMainTitleBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // WM_NCHITTEST goes to the form view, so the bar counts as client area and receives ordinary
    // client mouse messages. The button handlers below depend on that; HitTestAt asks the caption
    // manager for the hit code itself.
    if (m_bInitialised && message != WM_NCHITTEST) {
        LRESULT result = 0;
        if (CKwfBmpCaptionMgr::OnWndMsg(message, wParam, lParam, &result)) {
            if (pResult)
                *pResult = result;
            return TRUE;
        }
    }
    return CFormView::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CMainTitleBar::OnEraseBkgnd(CDC* pDC)
{
    Default();
    Draw(pDC);
    return TRUE;
}

LRESULT CMainTitleBar::HitTestAt(CPoint client)
{
    // The hit test expects screen coordinates, while the mouse handlers have client ones. The
    // manager is called directly because this class's own OnWndMsg withholds WM_NCHITTEST from it.
    // An unhandled message or a code of 0 becomes HTCAPTION, so empty parts of the bar act as a
    // caption.
    CPoint screen = client;
    ClientToScreen(&screen);
    LRESULT hit = 0;
    if (!CKwfBmpCaptionMgr::OnWndMsg(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y), &hit) || !hit)
        hit = HTCAPTION;
    return hit;
}

void CMainTitleBar::OnLButtonDown(UINT, CPoint point)
{
    CWnd* main = AfxGetMainWnd();
    if (!main)
        return;
    CPoint screen = point;
    ClientToScreen(&screen);
    // On a caption hit, Windows runs its move loop inside this SendMessage and takes the button
    // release itself. The WM_LBUTTONUP is therefore posted afterwards, in client coordinates, so
    // that this window sees the click end.
    main->SendMessage(WM_NCLBUTTONDOWN, (WPARAM)HitTestAt(point), MAKELPARAM(screen.x, screen.y));
    PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
}

void CMainTitleBar::OnRButtonDown(UINT, CPoint point)
{
    CWnd* main = AfxGetMainWnd();
    if (!main)
        return;
    CPoint screen = point;
    ClientToScreen(&screen);
    main->SendMessage(WM_NCRBUTTONDOWN, (WPARAM)HitTestAt(point), MAKELPARAM(screen.x, screen.y));
    PostMessage(WM_RBUTTONUP, 0, MAKELPARAM(point.x, point.y));
}

void CMainTitleBar::OnLButtonDblClk(UINT, CPoint point)
{
    CWnd* main = AfxGetMainWnd();
    if (!main)
        return;
    CPoint screen = point;
    ClientToScreen(&screen);
    main->SendMessage(WM_NCLBUTTONDBLCLK, (WPARAM)HitTestAt(point), MAKELPARAM(screen.x, screen.y));
}

// Goes to the default window procedure instead of CView's handler, which would make the title bar
// the active view; a click on the caption leaves the current page active.
int CMainTitleBar::OnMouseActivate(CWnd*, UINT, UINT) { return (int)Default(); }

void CMainTitleBar::OnSize(UINT nType, int cx, int cy)
{
    CFormView::OnSize(nType, cx, cy);
    // The form view's own sizing can bring scroll bars back, so they are hidden after it on each
    // size change.
    ShowScrollBar(SB_BOTH, FALSE);
}

// ---- frame ----------------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CMainFrame, CBCGFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CBCGFrameWnd)
    ON_MESSAGE(WM_QUERYDRAGICON, OnQueryDragIcon)
    ON_MESSAGE(WM_TRAY_NOTIFY, OnTrayNotify)
    ON_MESSAGE(WM_DDE_EXECUTE, OnDdeExecuteCommand)
    ON_WM_GETMINMAXINFO()
    ON_WM_CLOSE()
    ON_WM_TIMER()
    ON_COMMAND(ID_TRAY_RESTORE, OnTrayRestore)
    ON_COMMAND(ID_TRAY_HELP, OnTrayHelp)
    ON_COMMAND(ID_TRAY_EXIT, OnTrayExit)
    ON_COMMAND(ID_TRAY_SAVE_TITLE, OnTrayRecording)
    ON_COMMAND(ID_TRAY_STOP_SAVING, OnTrayRecording)
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
    // Only the fixed fields are filled here, since there is no window handle yet; OnCreateClient
    // adds the window, the callback message and the tip.
    if (CSonvixApp* app = GetSonvixApp()) {
        app->m_trayData = {};
        app->m_trayData.cbSize = sizeof(NOTIFYICONDATAA);
        app->m_trayData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    }
}

CMainFrame::~CMainFrame()
{
    if (CSonvixApp* app = GetSonvixApp()) {
        app->m_trayData.hIcon = nullptr;
        if (app->m_pMainFrame == this)
            app->m_pMainFrame = nullptr;
    }
    // Undoes InstallProgramRadioHost from OnCreateClient, so the radio page's host no longer
    // refers to this frame.
    RemoveProgramRadioHost(this);
    delete m_pOuterSplitter;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // Returning FALSE from any step makes the framework give up creating the frame. The order
    // matters: the tasks pane must exist before it can create the pages, and the pages before one
    // can be activated.
    CSonvixApp* app = GetSonvixApp();
    CCreateContext local;
    CCreateContext* ctx = pContext ? pContext : &local;
    // 1. - 2.
    if (app) {
        SendMessage(WM_SETICON, ICON_BIG, (LPARAM)app->m_hMainIcon);
        SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)app->m_hMainIcon);
        app->m_trayData.hWnd = m_hWnd;
        app->m_trayData.uCallbackMessage = WM_TRAY_NOTIFY;
        // Copies at most the size of the tip field, terminator included; a longer title is cut.
        lstrcpynA(app->m_trayData.szTip, app->m_strTitle, sizeof app->m_trayData.szTip);
        app->SetTrayIcon(false);
    }
    // The radio page reaches the tray, the close question and the caption through its host.
    InstallProgramRadioHost(this);
    // 3.
    CBCGToolBar::AddToolBarForImageCollection(IDB_TOOLBAR_IMAGES);
    CBCGToolBar::AddToolBarForImageCollection(IDB_TOOLBAR_IMAGES2);
    // 4.
    m_pOuterSplitter = new CKWFSplitterWnd(1, 1, 0, 1, 0);
    if (!m_pOuterSplitter->CreateSplit(ctx, this, RUNTIME_CLASS(CMainTitleBar), nullptr,
                                       CKWFSplitterWnd::orientStacked, AFX_IDW_PANE_FIRST))
        return FALSE;
    // 5.
    m_pNestedSplitter = CKWFSplitterWnd::CreateNestedSplitter(1, m_pOuterSplitter, RUNTIME_CLASS(CTasksPaneView),
                                                              nullptr, ctx, CKWFSplitterWnd::orientSideBySide);
    if (!m_pNestedSplitter)
        return FALSE;
    // The first pane was created from the runtime class CTasksPaneView; the cast confirms that
    // before the frame relies on it.
    m_pTasksPaneView = dynamic_cast<CTasksPaneView*>(m_pNestedSplitter->GetFirstPane());
    if (!m_pTasksPaneView)
        return FALSE;
    // 6.
    m_pTasksPaneView->CreateTasks(m_pNestedSplitter, ctx);
    // 7.
    const int commandLineTask = app ? app->GetCommandLineStartTask() : -1;
    // A task number of 0 or more from the command line locks the nested splitter before that task
    // is activated. -1 means there is none, and is also used when there is no application object;
    // the splitter then stays as it is.
    if (commandLineTask >= 0)
        m_pNestedSplitter->SetLocked(TRUE);
    m_pTasksPaneView->ActivateStartTask(commandLineTask);
    // 8.
    m_pOuterSplitter->SetLocked(TRUE);
    m_pOuterSplitter->LoadPaneState(-1);
    return TRUE;
}

void CMainFrame::InitialUpdate()
{
    // Must come before the loop below: pages bind their controls in their initial update, as
    // CManageViewsForm does, and a WM_SIZE sent earlier would find nothing bound.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    // The pages got their places before they bound their controls to the layout: each lays
    // its controls out once for the size it has (the start page would keep the template's).
    if (m_pNestedSplitter)
        for (int i = 0; i < m_pNestedSplitter->GetViewCount(1); ++i)
            if (CWnd* page = m_pNestedSplitter->GetView(1, i)) {
                CRect rc;
                page->GetClientRect(&rc);
                // A page that has no area yet is skipped, so its layout is not computed for a size
                // of zero.
                if (!rc.IsRectEmpty())
                    page->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.Width(), rc.Height()));
            }
}

BOOL CMainFrame::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // While the panes are being built, and again once the title bar is gone, one of these
    // conditions fails and messages go straight to the base class. The qualified call below
    // bypasses CMainTitleBar::OnWndMsg, so the manager sees the frame's WM_NCHITTEST too.
    if (m_pOuterSplitter && m_pNestedSplitter && g_pMainTitleBar && g_pMainTitleBar->IsInitialised()) {
        LRESULT result = 0;
        if (g_pMainTitleBar->CKwfBmpCaptionMgr::OnWndMsg(message, wParam, lParam, &result)) {
            if (pResult)
                *pResult = result;
            return TRUE;
        }
    }
    return CBCGFrameWnd::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The base class already routes commands through the active view. Comparing with GetActiveView
    // keeps the tasks pane from being offered the same command twice.
    if (CBCGFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Task commands sent to the frame reach the tasks pane, which is never the active view.
    return m_pTasksPaneView && reinterpret_cast<CView*>(m_pTasksPaneView) != GetActiveView() &&
           m_pTasksPaneView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CMainFrame::OnQueryDragIcon(WPARAM, LPARAM)
{
    CSonvixApp* app = GetSonvixApp();
    return app ? (LRESULT)app->m_hMainIcon : 0;
}

void CMainFrame::ToggleRecording()
{
    // The radio task is activated first, so its page is in front when the hook runs. With no hook
    // set, only the switch happens.
    if (CSonvixApp* app = GetSonvixApp())
        app->SwitchTask(sonvix::kInternetRadioTask);
    TraceMessage(g_Trace, KWF_TRACE_GENERAL, "CMainFrame: toggle recording\n");
    if (sonvix::Hooks().toggleRecording)
        sonvix::Hooks().toggleRecording();
}

LRESULT CMainFrame::OnTrayNotify(WPARAM, LPARAM lParam)
{
    // The tray icon passes the mouse message in lParam. Handled messages return 1, others 0.
    switch ((UINT)lParam) {
    case WM_LBUTTONUP:
        // A left click does not toggle at once but starts a 500 ms timer, and OnTimer does the
        // toggling. A further release within that time starts the wait again.
        KillTimer(IDT_TRAY_CLICK);
        SetTimer(IDT_TRAY_CLICK, 500, nullptr);
        return 1;
    case WM_LBUTTONDBLCLK:
        KillTimer(IDT_TRAY_CLICK);
        if (CSonvixApp* app = GetSonvixApp())
            app->ActivateMainWindow();
        return 1;
    case WM_RBUTTONUP:
        ShowTrayMenu();
        return 1;
    case WM_RBUTTONDBLCLK:
        // Drops a toggle still pending from a left click, which would otherwise reverse the one
        // made here.
        KillTimer(IDT_TRAY_CLICK);
        // The release that ends the double click arrives as another WM_RBUTTONUP; the flag makes
        // ShowTrayMenu swallow that one.
        m_bSuppressTrayMenu = true;
        ToggleRecording();
        return 1;
    default:
        return 0;
    }
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != IDT_TRAY_CLICK) {
        CBCGFrameWnd::OnTimer(nIDEvent);
        return;
    }
    // A window timer repeats until it is killed. Without this line, recording would toggle every
    // 500 ms after one click.
    KillTimer(IDT_TRAY_CLICK);
    ToggleRecording();
}

HMENU CMainFrame::BuildTrayMenu() const
{
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_TRAYMENU));
    HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu)
            ::DestroyMenu(menu);
        return nullptr;
    }
    ::RemoveMenu(menu, 0, MF_BYPOSITION);  // the popup is the caller's now
    ::DestroyMenu(menu);
    CSonvixApp* app = GetSonvixApp();
    const int state = app ? app->m_nTrayState : RADIO_TRAY_NOTHING;
    // At most one of the two recording items survives: RADIO_TRAY_TITLE_PLAYS keeps the save item,
    // RADIO_TRAY_TITLE_SAVING keeps the stop item, and any other state, or no application object,
    // removes both.
    if (state != RADIO_TRAY_TITLE_PLAYS)
        ::DeleteMenu(popup, ID_TRAY_SAVE_TITLE, MF_BYCOMMAND);
    if (state != RADIO_TRAY_TITLE_SAVING)
        ::DeleteMenu(popup, ID_TRAY_STOP_SAVING, MF_BYCOMMAND);
    CString help;
    if (!app || !app->FindHelpFile(help))
        ::DeleteMenu(popup, ID_TRAY_HELP, MF_BYCOMMAND);
    return popup;
}

void CMainFrame::ShowTrayMenu()
{
    // The flag works once: it is cleared here, so the next right click shows the menu again.
    if (m_bSuppressTrayMenu) {
        m_bSuppressTrayMenu = false;
        return;
    }
    HMENU popup = BuildTrayMenu();
    if (!popup)
        return;
    CPoint pt;
    ::GetCursorPos(&pt);
    // A tray menu's owner must be in the foreground, or Windows leaves the menu open when the user
    // clicks elsewhere.
    SetForegroundWindow();
    if (g_pContextMenuManager) {
        if (CBCGPopupMenu* shown = g_pContextMenuManager->ShowPopupMenu(popup, pt.x, pt.y, this))
            if (shown->m_hWnd)
                ::SetForegroundWindow(shown->m_hWnd);
    } else {
        ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr);
    }
    ::DestroyMenu(popup);
}

// The command is acknowledged at once; one of kMaxDdeCommand characters or more gets a
// negative acknowledgement (the client waits for one and frees its data then) and is not run.
LRESULT CMainFrame::OnDdeExecuteCommand(WPARAM wParam, LPARAM lParam)
{
    UINT_PTR unused = 0, uData = 0;
    if (!::UnpackDDElParam(WM_DDE_EXECUTE, lParam, &unused, &uData))
        return 0;
    HGLOBAL hData = (HGLOBAL)uData;
    std::vector<char> command;
    bool fits = false;
    if (const char* p = static_cast<const char*>(::GlobalLock(hData))) {
        const size_t size = ::GlobalSize(hData);
        // The length is bounded by both the block and the limit. A text of 519 characters in a
        // block of 520 bytes gives n = 519 and passes. One of 600 gives n = 520 and is refused, as
        // is an 8-byte block without a terminator, where n equals size.
        const size_t n = ::strnlen(p, std::min(size, kMaxDdeCommand));
        fits = n < kMaxDdeCommand && n < size;
        // The text is copied with its terminator before the acknowledgement is posted, because the
        // client may free its data after that. If the lock failed, fits is still false and the
        // command is refused.
        if (fits)
            command.assign(p, p + n + 1);
        ::GlobalUnlock(hData);
    }
    ::PostMessage((HWND)wParam, WM_DDE_ACK, (WPARAM)m_hWnd,
                  ::ReuseDDElParam(lParam, WM_DDE_EXECUTE, WM_DDE_ACK, fits ? 0x8000 : 0, (UINT_PTR)hData));
    if (!fits) {
        TraceMessage(g_Trace, KWF_TRACE_ERRORS, "CMainFrame: DDE command refused (too long or not text)\n");
        return 0;
    }
    // A frame disabled by a modal dialog does not run the command, although it has been
    // acknowledged by now. OnDDECommand takes a writable string, which the private copy provides.
    if (IsWindowEnabled())
        if (CWinApp* app = AfxGetApp())
            app->OnDDECommand(command.data());
    return 0;
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    HDC screen = ::GetDC(nullptr);
    const int dpiX = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    const int dpiY = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    // Scales the minimum size from 96 dpi: at 144 dpi, 800 x 600 becomes 1200 x 900.
    lpMMI->ptMinTrackSize.x = 800 * dpiX / 96;
    lpMMI->ptMinTrackSize.y = 600 * dpiY / 96;
    RECT work;
    // A window without a caption would be maximised over the taskbar, so the work area is used
    // instead. With a 40-pixel taskbar on top of a 1920 x 1080 screen, the position is (0, 40) and
    // the size 1920 x 1040.
    if (::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
        lpMMI->ptMaxPosition = {work.left, work.top};
        lpMMI->ptMaxSize = {work.right - work.left, work.bottom - work.top};
    } else {
        lpMMI->ptMaxPosition = {0, 0};
        lpMMI->ptMaxSize = {::GetSystemMetrics(SM_CXMAXIMIZED), ::GetSystemMetrics(SM_CYMAXIMIZED)};
    }
}

void CMainFrame::OnClose()
{
    // A running job refuses the close outright, before any question is asked. The stop hooks come
    // only after every chance to cancel, so answering No leaves the recording and the
    // visualisation untouched.
    if (g_bDiscJobRunning || g_bConversionRunning) {
        AfxMessageBox(IDS_MSG_JOB_RUNNING, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!m_strCloseQuestion.IsEmpty() &&
        AfxMessageBox(m_strCloseQuestion, MB_YESNO | MB_ICONINFORMATION) == IDNO)
        return;
    if (CSonvixApp* app = GetSonvixApp())
        app->m_bMessageFilterOpen = false;
    if (sonvix::Hooks().stopOnClose)
        sonvix::Hooks().stopOnClose();
    if (sonvix::Hooks().stopVisualisation)
        sonvix::Hooks().stopVisualisation();
    CBCGFrameWnd::OnClose();
}

void CMainFrame::OnTrayRestore()
{
    if (CSonvixApp* app = GetSonvixApp())
        app->ActivateMainWindow();
}

void CMainFrame::OnTrayHelp()
{
    if (CSonvixApp* app = GetSonvixApp())
        app->OnHelp();
}

// Goes through OnClose like any other close, so the same refusals and question apply. Posting lets
// the menu command finish before the window is destroyed.
void CMainFrame::OnTrayExit() { PostMessage(WM_CLOSE); }

// Serves both recording items. The menu offers only the one that fits the state, so a plain toggle
// does for either.
void CMainFrame::OnTrayRecording() { ToggleRecording(); }
