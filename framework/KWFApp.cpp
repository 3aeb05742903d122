/*
 * Runs an application's start, single-instance check, message filtering and shutdown on top of
 * MFC, with a second class that adds the BCG library and help lookup. InitApplication publishes
 * the command line in shared memory before it tests the instance mutex, so a second start can
 * broadcast a registered message and leave, while the running instance reads the argument from
 * there and acts on it. The start can be entered repeatedly; a process-wide flag guards the
 * one-time steps. Drive discovery runs on a worker thread that ExitInstance and the destructor
 * both stop, so each teardown step checks whether it still has work to do.
 */
#include "KWFApp.h"
#include "KWFDefaultGuiFont.h"

#include <afxdisp.h>
#include <shellapi.h>
#include <shlwapi.h>

#include "KWFAppUtil.h"
#include "KWFFileTool.h"
#include "KWFMessageBox.h"
#include "OptavoTask.h"
#include "KWFRegistry.h"
#include "KWFSharedMem.h"
#include "KWFSplash.h"
#include "KWFTrace.h"
#include "KWFUxTheme.h"
#include "KWFVisualManager.h"
#include "res/KWFResource.h"

namespace {

// Process-wide state of the start and of the activation protocol.
bool g_bInitialised = false;
// Zero until the first InitApplication registers it; while it is zero, activation handling is off.
UINT g_nActivationMessage = 0;
// Tick count of the latest activation message, including the ones that were ignored.
DWORD g_dwLastActivation = 0;
// Set while OnActivationMessage runs. Opening a document may pump messages, and this keeps a
// second activation from nesting inside the first.
bool g_bHandlingActivation = false;
HANDLE g_hSingleInstanceMutex = nullptr;  // owned for the life of the process

const DWORD kActivationDebounceMs = 1000;
// How long the discovery worker may take to end once cancelled at exit.
const DWORD kDiscoveryStopMs = 1000;

const char s_anchor = 0;  // an address inside this module

// Compares the module that holds s_anchor with the process's executable. The lookup leaves the
// reference count alone, so there is nothing to free; if it fails, the answer is false and the
// code behaves as in an executable.
bool IsDll()
{
    HMODULE self = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         &s_anchor, &self);
    return self && self != ::GetModuleHandleA(nullptr);
}

}  // namespace

// ---- free helpers ------------------------------------------------------------------------------
CKwfMessageBoxTable* KwfGetAppMessageBoxTable()
{
    // Null while no application object is registered, so callers must check.
    CKWFWinAppBase* app = KwfGetAppBase();
    return app ? &app->m_messageBoxes : nullptr;
}

CString KwfGetAppTitle()
{
    if (CKWFWinAppBase* app = KwfGetAppBase())
        return app->GetAppTitle();
    return AfxGetAppName() ? CString(AfxGetAppName()) : CString();
}

void KwfCloseSplash()
{
    if (CKWFWinAppBase* app = KwfGetAppBase())
        app->CloseSplash();
}

CString GetModuleVersionString(bool bProduct)
{
    CKWFVersionResource version;
    if (!version.Load(GetProcessImagePath()))
        return CString();
    return version.GetString(bProduct ? "ProductVersion" : "FileVersion");
}

// Walks the tree depth first; a window gets the message before its children, and hWnd itself gets
// none. FromHandlePermanent finds only windows with a lasting CWnd in this thread's map and
// creates no temporary wrappers. A receiver must not destroy its own window, because the handle is
// still used to find the next sibling.
void SendMessageToDescendantsOfClass(HWND hWnd, CRuntimeClass* pClass, UINT message, WPARAM wParam, LPARAM lParam)
{
    for (HWND child = ::GetTopWindow(hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        CWnd* wnd = CWnd::FromHandlePermanent(child);
        if (wnd && wnd->IsKindOf(pClass))
            ::SendMessage(child, message, wParam, lParam);
        SendMessageToDescendantsOfClass(child, pClass, message, wParam, lParam);
    }
}

CString GetFolderOfPath(LPCSTR path) { return GetPathPart(path, KWF_PATH_DRIVE | KWF_PATH_DIRECTORY); }
CString GetFileNameOfPath(LPCSTR path) { return GetPathPart(path, KWF_PATH_NAME | KWF_PATH_EXTENSION); }

// ---- CKWFWinAppBase ------------------------------------------------------------------------------
// The discovery manager: a disc task manager whose worker can be given a bounded time to end.
class CKWFWinAppBase::CDiscoveryManager : public Optavo::OptavoTaskManager {
public:
    CDiscoveryManager() : Optavo::OptavoTaskManager(nullptr, "TaskManager-FindDevices") {}

    // Cancels; true when the worker ended (or none ran) within the time, else it is ended.
    bool StopWithin(DWORD ms)
    {
        // Also the answer on a repeated call, since the handle is cleared below. ExitInstance and
        // the destructor can therefore both stop the discovery.
        if (!m_hThread)
            return true;
        Cancel();
        bool ended = ::WaitForSingleObject(m_hThread, ms) == WAIT_OBJECT_0;
        if (!ended) {
            TraceMessage(g_Trace, KWF_TRACE_ERRORS, "TaskManager '%s': worker did not stop within %lu ms\n",
                         (LPCSTR)GetName(), (unsigned long)ms);
            ::TerminateThread(m_hThread, 42);
            ::WaitForSingleObject(m_hThread, 1000);
        }
        ::CloseHandle(m_hThread);
        m_hThread = nullptr;
        return ended;
    }
};

IMPLEMENT_DYNAMIC(CKWFWinAppBase, CWinApp)

CKWFWinAppBase::CKWFWinAppBase(LPCSTR lpszAppName) : CWinApp(lpszAppName)
{
    KwfRegisterAppBase(this, true);
    m_bDebuggerAttached = ::IsDebuggerPresent() != FALSE;
    // Built statically on the primary thread: that is the application's thread.
    m_nThreadID = ::GetCurrentThreadId();
    m_pDiscovery = std::make_unique<CDiscoveryManager>();
}

// Takes back each pointer to a member that was given out, but only if it is still ours: another
// owner may have replaced the font record or the device handler. The worker is stopped before its
// manager is deleted. Unregistering comes last, so KwfGetAppBase still finds the object during the
// steps before it.
CKWFWinAppBase::~CKWFWinAppBase()
{
    if (&KWFGetDefaultGuiFont() == &m_guiFont)
        KWFSetDefaultGuiFontRecord(nullptr);
    if (m_pSplashThread)
        CloseSplashThread(nullptr, &m_pSplashThread);
    m_messageBoxes.Persist(this);
    HookWindow(nullptr);
    StopDiscovery();
    m_pDiscovery.reset();
    if (GetDeviceChangeHandler() == &m_deviceChangeWnd)
        SetDeviceChangeHandler(nullptr);
    KwfRegisterAppBase(this, false);
}

// The manager stays owned by the application object; callers must not delete it.
Optavo::OptavoTaskManager* CKWFWinAppBase::GetDiscoveryManager() { return m_pDiscovery.get(); }

// A background enumeration of the drives: start-up does not wait for it.
BOOL CKWFWinAppBase::StartDiscovery()
{
    if (m_pDiscoveryTask)
        return TRUE;  // already started by an earlier InitApplication
    auto* task = new Optavo::TaskFindDevices(&Optavo::g_Devices);
    // A task that was refused still belongs to this method and is deleted here. Once it is
    // accepted, this class keeps just the pointer.
    HRESULT hr = m_pDiscovery->AddTask(task, 100, "", "");
    if (FAILED(hr)) {
        delete task;
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, hr);
        return FALSE;
    }
    m_pDiscoveryTask = task;
    hr = m_pDiscovery->Start();
    if (FAILED(hr)) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, hr);
        return FALSE;
    }
    return TRUE;
}

// The discovery task is cancelled and its worker gets a short time to end. The library call
// it waits in cannot be interrupted, so a worker still inside it is ended: the device list
// it works on is a global that may go before the application object does.
void CKWFWinAppBase::StopDiscovery()
{
    if (!m_pDiscovery)
        return;
    // StopWithin runs in any case; the callback is removed only after a forced end, because a
    // terminated thread runs no cleanup of its own.
    if (!m_pDiscovery->StopWithin(kDiscoveryStopMs) && m_pDiscoveryTask) {
        // The ended worker left its task chained to the device list.
        Optavo::g_Devices.RemoveChainedCallback(static_cast<Optavo::CallbackObject*>(m_pDiscoveryTask));
    }
}

UINT CKWFWinAppBase::GetActivationMessage() const { return g_nActivationMessage; }

void CKWFWinAppBase::ProcessWndProcException(CException*, const MSG*) {}

void CKWFWinAppBase::OpenHandedOverArgument(LPCSTR lpszArgument)
{
    if (m_pDocManager)
        OpenDocumentFile(lpszArgument);
}

// For an image "C:\Apps\Player.exe" started with "/f2" and the suffix " is running", the name is
// the global prefix followed by "player.exe/f2 is running". Different start items thus get
// different mutexes and can run side by side. Lower case is needed because kernel object names are
// case-sensitive, while the spelling of the path may vary.
CString CKWFWinAppBase::GetKernelObjectName(LPCSTR lpszSuffix) const
{
    CString image = m_strImagePath.IsEmpty() ? GetProcessImagePath() : m_strImagePath;
    CString name = GetFileNameOfPath(image);
    name.MakeLower();
    return GetGlobalNamePrefix() + name + m_strStartItem + (lpszSuffix ? lpszSuffix : "");
}

CString CKWFWinAppBase::GetAppRegistryPath() const
{
    return "SOFTWARE\\" + m_strRegistryKey + "\\" + m_strProfileName;
}

// Callers append file names directly, so the result has to keep its final backslash.
CString CKWFWinAppBase::GetModuleFolder() const
{
    return GetFolderOfPath(m_strImagePath.IsEmpty() ? GetProcessImagePath() : m_strImagePath);
}

void CKWFWinAppBase::RegisterMessageBox(UINT nId, UINT nFlags, int nForcedAnswer)
{
    m_messageBoxes.Register(nId, nFlags, nForcedAnswer, this);
}

void CKWFWinAppBase::ActivateMainWindow()
{
    CWnd* main = m_pMainWnd;
    if (!main || !main->m_hWnd)
        return;
    main->ShowWindow(main->IsIconic() ? SW_RESTORE : SW_SHOW);
    // Going topmost and straight back lifts the window above the others without leaving it pinned
    // there.
    main->SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    main->SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// The splash belongs to another thread, so its object, handle and window are each checked before
// use.
void CKWFWinAppBase::ShowSplashWindow()
{
    if (m_pSplashThread && m_pSplashThread->m_pSplashWnd) {
        HWND h = m_pSplashThread->m_pSplashWnd->m_hWnd;
        if (h && ::IsWindow(h))
            ::ShowWindow(h, SW_SHOW);
    }
}

void CKWFWinAppBase::CloseSplash()
{
    // InitApplication sets the bitmap id to 0 when no splash is wanted, which makes this call do
    // nothing.
    if (m_nSplashBitmapId && m_pSplashThread)
        CloseSplashThread(nullptr, &m_pSplashThread);
}

bool CKWFWinAppBase::OnDialogSysCommand(UINT nID)
{
    // Windows uses the low four bits of a system command itself, so they are masked off: 0xF022
    // still counts as SC_MINIMIZE (0xF020). A true result means both windows were handled here.
    if ((nID & 0xFFF0) != SC_MINIMIZE || !m_pMinimizeCompanion || !::IsWindow(m_pMinimizeCompanion->m_hWnd))
        return false;
    m_pMinimizeCompanion->ShowWindow(SW_MINIMIZE);
    if (m_pMainWnd && m_pMainWnd->m_hWnd)
        m_pMainWnd->ShowWindow(SW_MINIMIZE);
    return true;
}

// Reads the profile, so InitApplication must have set the registry key and profile name first.
bool CKWFWinAppBase::IsSplashWanted()
{
    return GetProfileInt("Settings", "Splash", 1) != 0 && m_nSplashBitmapId != 0 && m_cmdInfo.m_bShowSplash;
}

// Copies the arguments to shared memory, where an already running instance picks them up. This
// must precede the broadcast in InitApplication.
void CKWFWinAppBase::ParseCommandLine()
{
    CWinApp::ParseCommandLine(m_cmdInfo);
    // Clears what an earlier start left, so a start with fewer arguments does not show old ones in
    // the remaining slots.
    ClearArgumentBlock(g_GlobalSharedMem);
    for (int i = 0; i < __argc; i++) {
        LPCSTR arg = __argv[i] ? __argv[i] : "";
        // Arguments beyond the last slot are not shared, but they are still parsed below.
        if (i < (int)KWF_SMEM_SLOTS)
            StoreArgument(i, g_GlobalSharedMem, arg);
        TraceMessage(g_Trace, 1, "cmdline para(%d) = %s\n", i, arg);
        if (i == 0)
            continue;
        if (!m_permittedStartItems.empty()) {
            if (i == 1)
                m_nStartItem = -1;
            // The first "/f<number>" wins, because m_nStartItem is then no longer -1. "/f3" gives
            // item 3 and the text "/f3" for the mutex name; "/f-2" is passed over. The length test
            // demands at least one character after "/f".
            if (m_nStartItem == -1 && strlen(arg) >= 3 && arg[0] == '/' && arg[1] == 'f' && atoi(arg + 2) >= 0) {
                m_nStartItem = atoi(arg + 2);
                m_strStartItem = arg;
            }
        }
        if (arg[0] == '-' || arg[0] == '/') {
            if (lstrcmpiA(arg + 1, "RegServer") == 0)
                m_cmdInfo.m_bRegServer = 1;
            else if (lstrcmpiA(arg + 1, "Unregserver") == 0)
                m_cmdInfo.m_bUnregServer = 1;
        }
    }
    // Registration runs, remote sessions and debugging all go without a splash, whatever the
    // command line asked for.
    if (m_cmdInfo.m_bRegServer || m_cmdInfo.m_bUnregServer)
        m_cmdInfo.m_bShowSplash = FALSE;
    if (IsRemoteSession()) {
        TraceMessage(g_Trace, 1, "Running in a Terminal Services remote client session\n");
        m_cmdInfo.m_bShowSplash = FALSE;
    }
    if (m_bDebuggerAttached) {
        TraceMessage(g_Trace, 1, "Running under debugger control\n");
        m_cmdInfo.m_bShowSplash = FALSE;
    }
}

// Finds out by trying whether the machine registry key and the program folder can be written. The
// probes run after the registry entry is read, so a failed probe overrides it.
void CKWFWinAppBase::RunProbes()
{
    DWORD userMode = 0;
    if (SUCCEEDED(CKWFRegistry::GetMachineEntry(nullptr, "UserMode", &userMode)) && userMode != 0)
        m_bUserMode = false;
    if (SUCCEEDED(CKWFRegistry::SetMachineEntry("init", "init", 1))) {
        m_bMachineKeyWritable = true;
    } else {
        m_bMachineKeyWritable = false;
        m_bUserMode = true;
    }
    CString folder = GetModuleFolder() + "init";
    CKWFFileTool::CreateDirectoryPath(folder);
    DWORD attributes = ::GetFileAttributesA(folder);
    // INVALID_FILE_ATTRIBUTES has all bits set and would pass the directory test alone, so it is
    // ruled out first.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        m_bProgramFolderWritable = true;
        ::RemoveDirectoryA(folder);
    } else {
        m_bProgramFolderWritable = false;
        m_bUserMode = true;
    }
}

// May be called again in the same process; then the firstRun blocks are skipped and the checks and
// settings below run once more. FALSE means the start must not go on. Inside a DLL the thread is
// not named and the command line is not parsed.
BOOL CKWFWinAppBase::InitApplication()
{
    const bool dll = IsDll();
    const bool firstRun = !g_bInitialised;
    if (!firstRun) {
        TraceMessage(g_Trace, 1, "CKWFWinAppBase::InitApplication(): enter(is init)\n");
    } else {
        ::InitCommonControls();
        if (!dll)
            SetThreadName("Primary");
        if (!AfxOleInit()) {
            CString text;
            text.LoadString(IDS_KWF_OLE_INIT_FAILED);
            AfxMessageBox(text, MB_OK);
            return FALSE;
        }
        if (m_bTabThemeHook)
            InstallThemedTabHook();
        // Must be set before the message name and GetKernelObjectName use it.
        m_strImagePath = GetProcessImagePath();
        // Every process started from an executable of this file name registers the same text and
        // so gets the same message number.
        g_nActivationMessage = ::RegisterWindowMessageA(GetFileNameOfPath(m_strImagePath) + "_activation_message");
        if (!m_bTraceSinkOff)
            InstallTraceSink();
        TraceMessage(g_Trace, 1, "CKWFWinAppBase::InitApplication(): enter(not init)\n");
        if (!dll)
            ParseCommandLine();
    }

    // Single instance.
    CString first = g_GlobalSharedMem.GetArgument(1);
    first.MakeLower();
    // Two ways to keep a single instance. This one waits for the earlier instance to go, with five
    // attempts and a second's pause after each failure, about 5 seconds in all, and then reports
    // that the program is running. The other one does not wait: it broadcasts the activation
    // message and leaves.
    if (m_nAlreadyRunningId && m_nTitleStringId) {
        CString name = GetKernelObjectName(" is running");
        bool created = false;
        for (int attempt = 0; attempt < 5 && !created; attempt++) {
            created = CreateSingleInstanceMutex(&g_hSingleInstanceMutex, name);
            if (!created)
                ::Sleep(1000);
        }
        if (!created) {
            CString text;
            AfxFormatString1(text, m_nAlreadyRunningId, LoadStringFromOwnModule(m_nTitleStringId));
            TraceMessage(g_Trace, (DWORD)-1, "%s\n", (LPCSTR)text);
            if (!IsSilentStart())
                AfxMessageBox(text, MB_OK);
            return FALSE;
        }
    } else if (g_nActivationMessage && m_bSingleInstanceByActivation) {
        CString name = GetKernelObjectName(" is running");
        // With a permitted list of 1 and 2, a start with "/f3" goes on only if
        // AcceptUnlistedStartItem agrees.
        if (!m_permittedStartItems.empty()) {
            bool listed = false;
            for (int item : m_permittedStartItems)
                listed = listed || item == m_nStartItem;
            if (!listed && !AcceptUnlistedStartItem())
                return FALSE;
        }
        // Whole arguments only: a file whose name holds the word is still a file.
        if (first == "regonly") {
            m_bRegisterOnly = 1;
        } else if (!g_hSingleInstanceMutex && !CreateSingleInstanceMutex(&g_hSingleInstanceMutex, name)) {
            ::PostMessage(HWND_BROADCAST, g_nActivationMessage, 0, 0);
            return FALSE;
        }
    }
    // A start with "close" only hands it over.
    if (first == "close")
        return FALSE;

    // A string resource replaces the key or profile name only when it is not empty; otherwise the
    // value set before stays.
    if (m_nRegistryKeyId) {
        CString text = LoadStringFromOwnModule(m_nRegistryKeyId);
        if (!text.IsEmpty())
            m_strRegistryKey = text;
    }
    if (m_nProfileNameId) {
        CString text = LoadStringFromOwnModule(m_nProfileNameId);
        if (!text.IsEmpty())
            m_strProfileName = text;
    }
    if (m_strRegistryKey.IsEmpty() || m_strProfileName.IsEmpty()) {
        TraceMessage(g_Trace, 1, "CKWFWinAppBase::InitApplication(): registry path not init ('%s' '%s')\n",
                     (LPCSTR)m_strRegistryKey, (LPCSTR)m_strProfileName);
        return FALSE;
    }
    if (firstRun) {
        // The base path comes first, since the probes go through CKWFRegistry.
        CKWFRegistry::SetBasePath(m_strRegistryKey, m_strProfileName);
        RunProbes();
        CKWFFontTool::GetDefaultGuiFont(m_guiFont);
        // The record points at a member of this object, which is why the destructor withdraws it.
        KWFSetDefaultGuiFontRecord(&m_guiFont);
    }
    // MFC releases these two strings with free(), so they must come from the C heap. GetProfileInt
    // depends on them, and IsSplashWanted below is the first to need them.
    free((void*)m_pszRegistryKey);
    m_pszRegistryKey = _strdup(m_strRegistryKey);
    free((void*)m_pszProfileName);
    m_pszProfileName = _strdup(m_strProfileName);
    TraceMessage(g_Trace, 1, "CKWFWinAppBase::InitApplication(): RegKey:'%s' Profile:'%s'\n",
                 (LPCSTR)m_strRegistryKey, (LPCSTR)m_strProfileName);

    if (IsSplashWanted()) {
        if (!m_pSplashThread)
            StartSplashThread(&m_pSplashThread, RUNTIME_CLASS(CKWFSplashWnd));
    } else {
        m_nSplashBitmapId = 0;
    }
    if (firstRun)
        CKWFTrace::ReadSettings();

    if (m_bDeviceRefreshEnabled && m_bDiscoveryEnabled && !StartDiscovery())
        return FALSE;
    // The window handle guards against a second creation. The observer is added only with
    // discovery enabled, matching its removal in ExitInstance.
    if (!m_deviceChangeWnd.m_hWnd) {
        m_deviceChangeWnd.Create();  // never shown
        SetDeviceChangeHandler(&m_deviceChangeWnd);
        if (m_bDiscoveryEnabled)
            m_deviceChangeWnd.AddObserver(&Optavo::g_Devices);
    }

    // Set only on success: a start that failed earlier repeats the one-time steps when it is
    // called again.
    g_bInitialised = true;
    TraceMessage(g_Trace, 1, "CKWFWinAppBase::InitApplication(): exit\n");
    return TRUE;
}

BOOL CKWFWinAppBase::PreTranslateMessage(MSG* pMsg)
{
    // Other threads whose loops land here (a box of a worker) get the plain thread's
    // behaviour: no hooking and no activation across threads.
    if (m_nThreadID && ::GetCurrentThreadId() != m_nThreadID)
        return CWinThread::PreTranslateMessage(pMsg);
    // TRUE tells MFC the message is dealt with, so while the filter is closed messages of this
    // thread are dropped undispatched.
    if (!m_bMessageFilterOpen)
        return TRUE;
    // The main window does not exist yet during InitApplication, so it is hooked here, once, on
    // the first message after it appears.
    if (m_bSubclassMainWnd && !m_bMainWndHooked && m_pMainWnd && m_pMainWnd->m_hWnd) {
        HookWindow(m_pMainWnd->m_hWnd);
        m_bMainWndHooked = 1;
    }
    if (g_nActivationMessage && pMsg->message == g_nActivationMessage) {
        DWORD now = ::GetTickCount();
        // The unsigned difference stays correct when the tick count wraps. The time is stored for
        // ignored messages too: after one at 5000, those at 5800 and 6700 are ignored, and one at
        // 7900 is handled because 1200 ms have passed.
        if (!g_bHandlingActivation && now - g_dwLastActivation > kActivationDebounceMs)
            OnActivationMessage();
        g_dwLastActivation = now;
        return TRUE;
    }
    // The message is not consumed; both windows are restored and it then goes on to the base
    // class.
    if (pMsg->message == WM_SYSCOMMAND && (pMsg->wParam & 0xFFF0) == SC_RESTORE && m_pMinimizeCompanion) {
        if (m_pMainWnd && m_pMainWnd->m_hWnd)
            m_pMainWnd->ShowWindow(SW_RESTORE);
        if (::IsWindow(m_pMinimizeCompanion->m_hWnd))
            m_pMinimizeCompanion->ShowWindow(SW_RESTORE);
    }
    // F5 imitates a device change so that the device window refreshes; the key still reaches the
    // focused window.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F5 && m_bDeviceRefreshEnabled && m_deviceChangeWnd.m_hWnd)
        m_deviceChangeWnd.PostMessage(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    return CWinThread::PreTranslateMessage(pMsg);
}

// Runs in the instance that was already there, and reads the argument the second start put into
// shared memory.
void CKWFWinAppBase::OnActivationMessage()
{
    g_bHandlingActivation = true;
    ActivateMainWindow();
    CString argument = g_GlobalSharedMem.GetArgument(1);
    if (!argument.IsEmpty()) {
        if (argument.CompareNoCase("close") == 0) {
            // Posted, not sent, so the window closes after this handler has returned and cleared
            // its flag.
            if (m_pMainWnd && m_pMainWnd->m_hWnd)
                m_pMainWnd->PostMessage(WM_CLOSE);
        } else {
            OpenHandedOverArgument(argument);
            // With the user in control, MFC does not shut the program down when the last
            // automation client lets go.
            if (!AfxOleGetUserCtrl())
                AfxOleSetUserCtrl(TRUE);
        }
    }
    g_bHandlingActivation = false;
}

// Receives the main window's messages once PreTranslateMessage has hooked it. Views are child
// windows and get no notice of a move or resize of the frame, so its start and end are passed on
// to them.
LRESULT CKWFWinAppBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((message == WM_ENTERSIZEMOVE || message == WM_EXITSIZEMOVE) && m_pMainWnd &&
        m_pMainWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        SendMessageToDescendantsOfClass(m_pMainWnd->m_hWnd, RUNTIME_CLASS(CView), message, wParam, lParam);
    return CKWFSubclassWnd::WindowProc(message, wParam, lParam);
}

// Stops the worker before its device list loses the observer, and destroys the device window only
// after MFC's own exit. The exit code is MFC's.
int CKWFWinAppBase::ExitInstance()
{
    if (m_bDiscoveryEnabled) {
        StopDiscovery();
        if (m_deviceChangeWnd.m_hWnd)
            m_deviceChangeWnd.RemoveObserver(&Optavo::g_Devices);
    }
    if (!m_bTraceSinkOff)
        RemoveTraceSink();
    int code = CWinApp::ExitInstance();
    if (m_deviceChangeWnd.m_hWnd)
        m_deviceChangeWnd.DestroyWindow();
    if (GetDeviceChangeHandler() == &m_deviceChangeWnd)
        SetDeviceChangeHandler(nullptr);
    return code;
}

// ---- CKWFWinApp ----------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CKWFWinApp, CKWFWinAppBase)

BEGIN_MESSAGE_MAP(CKWFWinApp, CKWFWinAppBase)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CKWFWinApp::CKWFWinApp(LPCSTR lpszAppName) : CKWFWinAppBase(lpszAppName) {}

CKWFWinApp::~CKWFWinApp() = default;

// The base start comes first, and its refusal ends the start before the BCG library is touched.
BOOL CKWFWinApp::InitApplication()
{
    if (!CKWFWinAppBase::InitApplication())
        return FALSE;
    HMODULE self = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         &s_anchor, &self);
    // Points the library at the module that holds this code, which may be a DLL and not the
    // executable.
    BCGCBSetResourceHandle(self);
    SetRegistryBase("Settings");
    InitShellManager();
    InitContextMenuManager();
    InitKeyboardManager();
    // The class has to be set before the instance is fetched below, otherwise that would not be a
    // CKWFVisualManager.
    CBCGVisualManager::SetDefaultManager(RUNTIME_CLASS(CKWFVisualManager));
    if (CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance())
        vm->LoadTasksGroupImages(IDB_KWF_TASKS_COLLAPSE, RGB(255, 0, 255));
    CBCGButton::EnableWinXPTheme(TRUE);
    return TRUE;
}

int CKWFWinApp::ExitInstance()
{
    // Messages still queued are handled while the library's managers exist; after the cleanup they
    // would be gone.
    PumpWaitingMessages(nullptr, (DWORD)-1);  // all waiting, no time limit
    BCGCBCleanUp();
    return CKWFWinAppBase::ExitInstance();
}

// AfxMessageBox ends up in this virtual method, so the flag switches those boxes as well.
int CKWFWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt)
{
    if (m_bFrameworkMessageBox)
        return KwfDoMessageBox(lpszPrompt, nType, nIDPrompt);
    return CWinApp::DoMessageBox(lpszPrompt, nType, nIDPrompt);
}

// "Player.exe" becomes "Player.chm" in the same folder; the result is empty if there is no such
// file. The rename works in place, which is why the buffer is widened to MAX_PATH first.
CString CKWFWinApp::GetHelpChmPath() const
{
    CString path = GetProcessImagePath();
    ::PathRenameExtensionA(path.GetBuffer(MAX_PATH), ".chm");
    path.ReleaseBuffer();
    return IsExistingFile(path) ? path : CString();
}

CString CKWFWinApp::GetHelpPdfPath() const
{
    CString path = GetProcessImagePath();
    ::PathRenameExtensionA(path.GetBuffer(MAX_PATH), ".pdf");
    path.ReleaseBuffer();
    return IsExistingFile(path) ? path : CString();
}

// Looks for a CHM named like the program, then such a PDF, then any CHM and at last any PDF in the
// module's folder. On failure path is left unchanged.
bool CKWFWinApp::FindHelpFile(CString& path) const
{
    CString found = GetHelpChmPath();
    if (found.IsEmpty())
        found = GetHelpPdfPath();
    for (LPCSTR pattern : {"*.chm", "*.pdf"}) {
        if (!found.IsEmpty())
            break;
        WIN32_FIND_DATAA fd;
        CString folder = GetModuleFolder();
        HANDLE h = ::FindFirstFileA(folder + pattern, &fd);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        do {
            // A folder whose name ends in ".chm" or ".pdf" is passed over.
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                found = folder + fd.cFileName;
                break;
            }
        } while (::FindNextFileA(h, &fd));
        ::FindClose(h);
    }
    if (found.IsEmpty())
        return false;
    path = found;
    return true;
}

// Without a help file the command does nothing.
void CKWFWinApp::OnHelp()
{
    CString path;
    if (!FindHelpFile(path))
        return;
    ::ShellExecuteA(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, "open", path, nullptr, nullptr, SW_SHOW);
}
