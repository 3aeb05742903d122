// The main program's application object (see SonvixApp.h).
#include "SonvixApp.h"

#include <afxdisp.h>
#include <shlwapi.h>

#include "KWFAppUtil.h"
#include "KWFBmpCaptionMgr.h"
#include "KWFRegistry.h"
#include "KWFTrace.h"
#include "KWFVisualManager.h"
#include "MainFrm.h"
#include "QuietTimer.h"
#include "RadioStation.h"
#include "SonvixDoc.h"
#include "SonvixHooks.h"
#include "SonvixResource.h"
#include "TasksPaneView.h"
#include "VixFormView.h"
#include "resource.h"

namespace {
const char kSource[] = ".\\SonvixApp";

// Milliseconds since this process was created (start-up timing in the trace).
unsigned long MsSinceProcessStart()
{
    // FILETIME counts in units of 100 nanoseconds, so the difference is divided by 10000:
    // 2,500,000 units give 250 ms. The result is 0 when the process times can't be read or the
    // system clock now stands at or before the creation time.
    FILETIME created, exited, kernel, user, now;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER a{{created.dwLowDateTime, created.dwHighDateTime}}, b{{now.dwLowDateTime, now.dwHighDateTime}};
    return b.QuadPart > a.QuadPart ? (unsigned long)((b.QuadPart - a.QuadPart) / 10000) : 0;
}
// Filled in by the constructor and read only by the first trace line of InitInstance, because the
// probe runs before that function is entered.
unsigned long g_msConstructed = 0, g_msProbe = 0;
const UINT kRememberedWarning = 0x22000030;  // exclamation, answer kept in "MessageBoxes"
}  // namespace

namespace sonvix {
ProgramHooks& Hooks()
{
    // A function-local static is built on the first call, so other files can register hooks during
    // their own static initialisation, whatever order the files are initialised in. A hook may
    // stay unset, which is why the callers here test each one before calling it.
    static ProgramHooks hooks;
    return hooks;
}

// The forms' colours are the application's record once the program's application exists.
FormLook& ProgramFormLook()
{
    if (CSonvixApp* app = GetSonvixApp())
        return app->m_formLook;
    // This fallback is an object separate from m_formLook. Values written to it before the
    // application exists are not carried over, and a reference kept from that time does not follow
    // the later switch.
    static FormLook look;
    return look;
}
}  // namespace sonvix

// Null both when there is no application object yet and when the running one is of another class,
// so callers have to test the result.
CSonvixApp* GetSonvixApp() { return dynamic_cast<CSonvixApp*>(AfxGetApp()); }

IMPLEMENT_DYNAMIC(CSonvixApp, CKWFWinApp)

BEGIN_MESSAGE_MAP(CSonvixApp, CKWFWinApp)
    ON_COMMAND(ID_HELP, CKWFWinApp::OnHelp)
END_MESSAGE_MAP()

CSonvixApp::CSonvixApp()
{
    m_nRegistryKeyId = IDS_REGISTRY_KEY;
    m_nProfileNameId = IDS_PROFILE_NAME;
    m_nTitleStringId = IDS_APP_TITLE;
    m_bSingleInstanceByActivation = true;
    m_nSplashBitmapId = IDB_SPLASH;
    m_bSplashColorKey = 0;
    m_bSplashVisible = 0;
    m_bSplashDropShadow = 0;
    // The task numbers with a name can be given as the start task ("/fN").
    m_permittedStartItems = {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19};
    // Taken right before the probe so that its cost can be separated from the rest: 40 ms before
    // and 55 ms after give a probe time of 15 ms.
    const unsigned long before = MsSinceProcessStart();
    m_codecProbe.Run();
    g_msConstructed = MsSinceProcessStart();
    g_msProbe = g_msConstructed - before;
}

CSonvixApp::~CSonvixApp() = default;

// A start without a start task is always welcome; an unknown task number ends the start.
int CSonvixApp::AcceptUnlistedStartItem() { return m_nStartItem == -1 ? 1 : 0; }

BOOL CSonvixApp::InitInstance()
{
    TraceMessage(g_Trace, KWF_TRACE_GENERAL,
                 "CSonvixApp::InitInstance(): enter %lu ms after the process start (constructed at %lu ms, "
                 "codec probe %lu ms)\n",
                 MsSinceProcessStart(), g_msConstructed, g_msProbe);
    // 1.
    ::InitCommonControls();
    // Calls the MFC base directly and so passes over any InitInstance of CKWFWinApp; the steps
    // that follow do the start-up work here in their own order.
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    // 2.
    m_hMainIcon = LoadIcon(IDR_MAINFRAME);
    LoadStdProfileSettings(4);
    // 3.
    RegisterMessageBox(IDS_MSG_NO_MP3_XP, kRememberedWarning, 1);
    // Both message IDs are registered with the same style value that step 23 passes to
    // AfxMessageBox; keep the two places in step.
    RegisterMessageBox(IDS_MSG_NO_MP3, kRememberedWarning, 1);
    // 4.
    m_strTitle.LoadString(IDS_APP_TITLE);
    m_strAppTitle = m_strTitle;
    // 5.
    m_nUpdateCheck = (int)GetProfileInt("Settings", "UpdateCheck", 0);
    // 6.
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CSonvixDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CTasksPaneView)));
    // 7.
    m_formLook.ApplyStartValues();
    // 8.
    StyleVisualManager();
    // 9.
    DWORD hide = 0;
    // If the entry can't be read, the member keeps the value it had. This has to come before
    // RunUpdateCheck, which tests m_nHideUpdates first.
    if (SUCCEEDED(CKWFRegistry::GetEntry(HKEY_LOCAL_MACHINE, GetAppRegistryPath(), "HideUpdates", &hide)))
        m_nHideUpdates = (int)hide;
    CString version;
    if (SUCCEEDED(CKWFRegistry::GetEntry(HKEY_LOCAL_MACHINE, GetAppRegistryPath(), "VersionNo", &version)))
        m_strVersionNo = version;
    // 10.
    WriteMin2TraySetting(true);
    // 11.
    RunUpdateCheck();
    // 12. - 14.
    ShowSplashWindow();
    EnableShellOpen();
    WriteSplitterLayout();
    // 15.
    m_nBandwidth = (int)GetProfileInt("Settings", "Bandwidth", 1000);
    RadioStation::SetBandwidthLimit(m_nBandwidth);   // the stations' process-wide limit
    // Only a stored value of exactly 1 turns the protection on. A missing entry yields the default
    // 1 and so means on, while 0 or 2 means off.
    m_bBufferUnderrunProtection = GetProfileInt("Settings", "BUP", 1) == 1;
    m_nTrackPregap = (int)GetProfileInt("Settings", "AudioCDTrackPregap", 2);
    // 16. - 17.
    auto* frame = new CMainFrame;
    // Both pointers are set before Create, so code that runs while the window is being created can
    // already reach the frame through the application.
    m_pMainFrame = frame;
    m_pMainWnd = frame;
    if (!frame->Create(nullptr, nullptr, 0x800F0000, CRect(0, 0, 10, 10), nullptr, nullptr)) {
        m_pMainFrame = nullptr;  // the frame freed itself
        // With both pointers cleared, the null tests in OnIdle, SwitchTask and OnInstanceArguments
        // hold and nothing uses the freed frame.
        m_pMainWnd = nullptr;
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
        CloseSplash();
        // Returning FALSE makes MFC skip the message loop and go on to ExitInstance. The splash
        // was shown earlier, so this path has to close it too.
        return FALSE;
    }
    frame->SetWindowText(m_strTitle);
    TraceMessage(g_Trace, KWF_TRACE_GENERAL, "CSonvixApp::InitInstance(): frame created\n");
    frame->InitialUpdate();
    TraceMessage(g_Trace, KWF_TRACE_GENERAL, "CSonvixApp::InitInstance(): pages initialised\n");
    // 18. - 19.
    if (sonvix::Hooks().restoreVisualisation)
        sonvix::Hooks().restoreVisualisation();
    if (CTasksPaneView* pane = frame->GetTasksPaneView()) {
        // Sends the pane its own current client size, so that it lays itself out once more before
        // the main window is activated. SendMessage returns only after the handler has run.
        CRect rc;
        pane->GetClientRect(&rc);
        pane->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.Width(), rc.Height()));
    }
    // 20. - 22.
    ActivateMainWindow();
    TraceMessage(g_Trace, KWF_TRACE_GENERAL, "CSonvixApp::InitInstance(): main window shown at %lu ms\n",
                 MsSinceProcessStart());
    // For a file on the command line, MFC's ProcessShellCommand calls OpenDocumentFile, which
    // needs the frame and its tasks pane to exist. That function returns null even on success, so
    // the result is ignored and the start goes on.
    if (m_cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen)
        ProcessShellCommand();
    // Closed before the codec warning, so the splash is gone while the modal box waits for an
    // answer. The warning appears only if neither codec was found.
    CloseSplash();
    // 23.
    if (!m_codecProbe.l3CodecpInstalled && !m_codecProbe.lameFound)
        AfxMessageBox(IsWindowsXP() ? IDS_MSG_NO_MP3_XP : IDS_MSG_NO_MP3, kRememberedWarning);
    // 24.
    return TRUE;
}

void CSonvixApp::StyleVisualManager()
{
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    if (!vm) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
        // Without the manager the program still starts; only the styling is left out.
        return;
    }
    vm->SetDialogBackground(0xFEFCFC, 0xEEF3F4, 1);
    vm->SetTextProgressColors(0x13B8FD, 0xC1C1C1, 0);
    // Active: the main variant; inactive: the second one. No bottom band; the frame shape and
    // its lines are on.
    vm->SetCaptionBitmaps(true, IDB_CAPTION_LEFT, IDB_CAPTION_MIDDLE, IDB_CAPTION_RIGHT, 0.0, 0, 0, 0, 2, 1);
    vm->SetCaptionBitmaps(false, IDB_CAPTION2_LEFT, IDB_CAPTION2_MIDDLE, IDB_CAPTION2_RIGHT, 0.0, 0, 0, 0, 2, 1);
    vm->SetPopupMenuBarColors(0xFFFFFF, 0xC1C1C1);
    vm->m_nTitlePosMain = 230;
    vm->m_nTitlePosSecond = 44;
    vm->m_clrTitleMain = 0;
    vm->m_clrTitleSecond = 0;
    vm->m_bShowIconMain = 0;
    vm->m_bShowIconSecond = 0;
    vm->m_dBrightnessMain = 50;
    vm->m_dBrightnessSecond = 42;
    vm->SetCaptionButtonImages(IDP_CAPBTN_CLOSE, IDP_CAPBTN_MINIMIZE, IDP_CAPBTN_MAXIMIZE, IDP_CAPBTN_RESTORE,
                               IDP_CAPBTN_TRAY, 0);
    vm->m_nPushButtonPngId = IDP_DIALOG_SKIN;
    // Face colours: the kit's cached brush goes with the old colour.
    globalData.clrBtnFace = globalData.clrBarFace = globalData.clrBarLight = 0xF0F0F0;
    // The old brush must be deleted first: the MFC wrapper holds one handle, and creating a new
    // brush over it would trip an assertion in debug builds and lose the old handle.
    globalData.brBarFace.DeleteObject();
    globalData.brBarFace.CreateSolidBrush(0xF0F0F0);
    vm->SetTasksPaneBackgroundColors(0xCDCDCD, 0xCDCDCD);
    // COLORREF values hold blue, green and red from the high byte down, so 0x1D94F7 is red F7,
    // green 94, blue 1D: an orange, not a blue.
    vm->SetTasksGroupBorderColors(0x1D94F7, (COLORREF)-1, (COLORREF)-1, (COLORREF)-1);
    vm->SetTasksGroupInteriorColors(0xFFFFFF, 0xE2DAD8);
    vm->m_clrGroupCaptionText = 0xFFFFFF;
    vm->m_clrGroupCaptionTextSpecial = 0xFFFFFF;
    vm->m_clrGroupCaptionBk = 0xCDCDCD;
    vm->m_clrGroupCaptionBkSpecial = 0xDCDCDC;
    vm->m_nGroupCaptionStyle = 0;
    vm->m_nGroupBorderLines = -1;
    vm->m_clrSplitter = 0xC1C1C1;
    vm->m_clrFrame = 0xC1C1C1;
}

void CSonvixApp::RunUpdateCheck()
{
    // The machine-wide setting wins over everything else: neither the first-run question nor the
    // regular check is reached, and FirstTimeRun stays untouched.
    if (m_nHideUpdates != 0) {
        WriteProfileInt("", "HideUpdate", 1);
        return;
    }
    auto& hook = sonvix::Hooks().runUpdateDialog;
    if (GetProfileInt("Settings", "FirstTimeRun", 1) != 0) {
        // Cleared before the question is shown, so it is asked once even if the program ends while
        // the box is open. On this first run m_nUpdateCheck is not consulted, whatever the answer.
        WriteProfileInt("Settings", "FirstTimeRun", 0);
        if (AfxMessageBox(IDS_MSG_ASK_UPDATES, MB_YESNO | MB_ICONQUESTION) == IDYES && hook)
            hook(true);
    } else if (m_nUpdateCheck != 0 && hook) {
        hook(false);
    }
}

// Row 0 is the 33-pixel title bar; column 0 the 205-pixel tasks pane, none with a start task.
void CSonvixApp::WriteSplitterLayout()
{
    const CString path = GetAppRegistryPath() + "\\SplitterWnd";
    // Task 0 is a real start task, so the test is for zero or more; -1 stands for no start task.
    const bool startTask = m_nStartItem >= 0;
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                          &disposition) != ERROR_SUCCESS) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
        return;
    }
    // The size passed for a REG_SZ value includes the terminating zero: "-1 33 -1 561" has 12
    // characters and is written as 13 bytes.
    auto put = [&](const char* name, const char* value) {
        ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), (DWORD)strlen(value) + 1);
    };
    // The title bar row is rewritten at every start, whatever was stored before.
    put("Panes_0", "-1 33 -1 561");
    // A new key gets a column width in either case: 0 with a start task, otherwise 205. In an
    // existing key the width is overwritten only for a start task; without one the stored value
    // stays.
    if (disposition == REG_CREATED_NEW_KEY)
        put("Panes_1_1", startTask ? "-1 0 -1 584" : "-1 205 -1 584");
    else if (startTask)
        put("Panes_1_1", "-1 0 -1 584");
    ::RegCloseKey(key);
}

BOOL CSonvixApp::OnIdle(LONG lCount)
{
    // Runs on every idle call, whatever lCount is, so the hook should be quick. The base class
    // alone decides whether more idle time is wanted.
    if (m_pMainFrame && sonvix::Hooks().idleSave)
        sonvix::Hooks().idleSave();
    return CKWFWinApp::OnIdle(lCount);
}

BOOL CSonvixApp::IsIdleMessage(MSG* pMsg)
{
    // A message for which this returns FALSE does not restart MFC's idle cycle. Quiet timers and
    // messages therefore don't set off OnIdle, and with it idleSave, each time they arrive.
    return !sonvix::IsQuietTimer(*pMsg) && !sonvix::IsQuietMessage(*pMsg) && CKWFWinApp::IsIdleMessage(pMsg);
}

int CSonvixApp::ExitInstance()
{
    // Cleared before the base class shuts down, so that later calls find no frame instead of a
    // stale pointer.
    m_pMainFrame = nullptr;
    return CKWFWinApp::ExitInstance();
}

bool CSonvixApp::IsFileArgument(LPCSTR text) const
{
    // MAX_PATH counts the terminating zero, so a path of up to 259 characters passes. Null and
    // empty text are refused before the file system is asked.
    if (!text || !*text || strlen(text) >= MAX_PATH)
        return false;
    DWORD attributes = ::GetFileAttributesA(text);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

CDocument* CSonvixApp::OpenDocumentFile(LPCSTR lpszFileName)
{
    // MFC's open request is turned into the same path as instance arguments. Null tells the caller
    // that no document was created, not that opening failed.
    OnInstanceArguments(lpszFileName);
    return nullptr;
}

void CSonvixApp::OnInstanceArguments(LPCSTR lpszArguments)
{
    if (!IsFileArgument(lpszArguments))
        return;
    if (!m_pMainFrame) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
        return;
    }
    // The radio task has to be active before the location is handed over; if the switch fails, the
    // request is dropped.
    if (FAILED(SwitchTask(sonvix::kInternetRadioTask)))
        return;
    TraceMessage(g_Trace, KWF_TRACE_GENERAL, "CSonvixApp: open location '%s'\n", lpszArguments);
    if (sonvix::Hooks().openLocation)
        sonvix::Hooks().openLocation(lpszArguments);
}

void CSonvixApp::SetTrayIcon(bool bRecording)
{
    HICON icon = m_hMainIcon;
    if (bRecording) {
        // The braces set the structure's size member, without which GetVersionExA fails, and zero
        // the rest. If the call fails, the version stays 0.0 and the ordinary recording icon is
        // used.
        OSVERSIONINFOA vi = {sizeof vi};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        ::GetVersionExA(&vi);
#pragma GCC diagnostic pop
        // Version 5.0 is Windows 2000; XP reports 5.1 and gets the other icon.
        const bool win2000 = vi.dwMajorVersion == 5 && vi.dwMinorVersion == 0;
        icon = LoadIcon(win2000 ? IDI_TRAY_RECORDING_2000 : IDI_TRAY_RECORDING);
    }
    // NIM_MODIFY changes an icon that was added earlier under the same window and ID, and it uses
    // hIcon only if uFlags contains NIF_ICON. m_trayData must therefore be filled in before this
    // is called.
    m_trayData.hIcon = icon;
    ::Shell_NotifyIconA(NIM_MODIFY, &m_trayData);
}

HRESULT CSonvixApp::SwitchTask(int nProjectType)
{
    // The pane is looked up on each call, so a request made before the frame exists or after
    // ExitInstance is traced as E_FAIL instead of using a null pointer.
    CTasksPaneView* pane = m_pMainFrame ? m_pMainFrame->GetTasksPaneView() : nullptr;
    if (!pane)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
    return pane->SetProjectType(nProjectType);
}

HRESULT CSonvixApp::SwitchToPreviousTask()
{
    CTasksPaneView* pane = m_pMainFrame ? m_pMainFrame->GetTasksPaneView() : nullptr;
    if (!pane)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
    return pane->SwitchToPreviousTask();
}
