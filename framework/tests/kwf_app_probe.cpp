// A framework application that writes what happens to it into a log: start-up results,
// hand-overs and activations, message-box answers, help lookup. Driven by the application
// tests through its command line and these variables:
//   KWF_PROBE_LOG    the log file (lines appended)
//   KWF_PROBE_MODE   "" run with a main window; "start" log the start-up results and end;
//                    "msgbox" show the remembered message once and end; "help" log the help file
//   KWF_PROBE_SPLASH 1: the splash bitmap with magenta colour key; the main window comes
//                    after KWF_PROBE_BUSY ms of busy start
#include <afxwin.h>

#include <string>

#include "KWFApp.h"
#include "KWFMessageBox.h"
#include "KWFWindowPlacement.h"
#include "kwf_app_test_res.h"

namespace {

std::string Env(const char* name)
{
    char value[1024] = "";
    DWORD n = ::GetEnvironmentVariableA(name, value, sizeof value);
    return n && n < sizeof value ? std::string(value) : std::string();
}

void Log(const char* format, ...)
{
    std::string path = Env("KWF_PROBE_LOG");
    if (path.empty())
        return;
    char line[1400];
    va_list args;
    va_start(args, format);
    wvsprintfA(line, format, args);
    va_end(args);
    HANDLE h = ::CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    ::WriteFile(h, line, (DWORD)strlen(line), &written, nullptr);
    ::WriteFile(h, "\n", 1, &written, nullptr);
    ::CloseHandle(h);
}

class CProbeApp : public CKWFWinApp {
public:
    CProbeApp() : CKWFWinApp("KwfAppProbe")
    {
        m_nRegistryKeyId = IDS_APPTEST_KEY;
        m_nProfileNameId = IDS_APPTEST_PROFILE;
        m_bSingleInstanceByActivation = true;
        m_bDiscoveryEnabled = false;
        if (Env("KWF_PROBE_SPLASH") == "1") {
            m_nSplashBitmapId = IDB_APPTEST_SPLASH;
            m_bSplashColorKey = 1;
        }
    }

    BOOL InitApplication() override
    {
        BOOL ok = CKWFWinApp::InitApplication();
        Log("start %d item %d splash %d regserver %d unregserver %d", ok, m_nStartItem, m_cmdInfo.m_bShowSplash,
            m_cmdInfo.m_bRegServer, m_cmdInfo.m_bUnregServer);
        return ok;
    }

    BOOL InitInstance() override
    {
        std::string mode = Env("KWF_PROBE_MODE");
        if (mode == "start") {
            Log("usermode %d machine %d folder %d", m_bUserMode, m_bMachineKeyWritable, m_bProgramFolderWritable);
            Log("registry %s", (LPCSTR)GetAppRegistryPath());
            Log("profile %s\\%s", m_pszRegistryKey, m_pszProfileName);
            Log("userdata %s", (LPCSTR)GetUserDataFilePath("probe.dat", false));
            return FALSE;
        }
        if (mode == "help") {
            CString path;
            bool found = FindHelpFile(path);
            Log("help %d %s", found, found ? (LPCSTR)GetFileNameOfPath(path) : "-");
            return FALSE;
        }
        if (mode == "msgbox") {
            RegisterMessageBox(IDS_APPTEST_REMEMBER, 0x22000030, IDOK);
            int answer = AfxMessageBox(IDS_APPTEST_REMEMBER, MB_OK | MB_ICONEXCLAMATION | 0x22000000);
            Log("answer %d", answer);
            return FALSE;
        }
        std::string busy = Env("KWF_PROBE_BUSY");
        if (!busy.empty())
            ::Sleep((DWORD)atoi(busy.c_str()));
        auto* main = new CFrameWnd;
        if (!main->Create(nullptr, "KwfAppProbe", WS_OVERLAPPEDWINDOW, CRect(60, 60, 460, 360)))
            return FALSE;
        m_pMainWnd = main;
        main->ShowWindow(SW_SHOW);
        main->UpdateWindow();
        CloseSplash();
        Log("ready %p", (void*)main->m_hWnd);
        return TRUE;
    }

    void OpenHandedOverArgument(LPCSTR argument) override { Log("open %s", argument); }

    void OnActivationMessage() override
    {
        Log("activation");
        CKWFWinApp::OnActivationMessage();
    }

    int ExitInstance() override
    {
        Log("exit");
        return CKWFWinApp::ExitInstance();
    }
};

CProbeApp theApp;

}  // namespace
