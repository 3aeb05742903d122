// The framework's application classes: the start of the process before the program's own
// InitInstance (thread name, OLE, single instance and the hand-over of the first argument
// to a running instance, registry key and profile, per-user probes, splash, trace
// settings), the activation protocol while it runs, and the shutdown.
#pragma once

#include <BCGKit.h>
#include <afxdoc.h>

#include <vector>

#include <memory>

#include "KWFDeviceChangeHandler.h"
#include "KWFFontTool.h"
#include "KWFMessageBoxTable.h"
#include "KWFSubclassWnd.h"

class CSplashThread;
namespace Optavo {
class OptavoTaskManager;
class TaskFindDevices;
}

class CKWFWinAppBase : public CWinApp, public CKWFSubclassWnd {
    DECLARE_DYNAMIC(CKWFWinAppBase)
public:
    class CCommandLineInfoEx : public CCommandLineInfo {
    public:
        int m_bRegServer = 0;
        int m_bUnregServer = 0;
    };

    explicit CKWFWinAppBase(LPCSTR lpszAppName = nullptr);
    ~CKWFWinAppBase() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    int ExitInstance() override;
    // Exceptions thrown in message handlers are swallowed without a message.
    void ProcessWndProcException(CException* e, const MSG* pMsg) override;
    BOOL InitApplication() override;
    // A second start handed this text over (anything but "close"); the base opens it as a
    // document when there is a document manager.
    virtual void OpenHandedOverArgument(LPCSTR lpszArgument);
    // A start item that the permitted list does not hold: non-zero lets the start go on.
    virtual int AcceptUnlistedStartItem() { return 0; }

    using CWinApp::ParseCommandLine;
    using CWinApp::ProcessShellCommand;
    void ParseCommandLine();
    BOOL ProcessShellCommand() { return CWinApp::ProcessShellCommand(m_cmdInfo); }

    CString GetKernelObjectName(LPCSTR lpszSuffix) const;
    CString GetAppRegistryPath() const;
    CString GetModuleFolder() const;
    CString GetAppTitle() const;
    void ActivateMainWindow();
    void ShowSplashWindow();
    void CloseSplash();
    // Called by the framework's dialogs before their own system-command handling: true when
    // the command was handled (minimising the companion with the main window).
    bool OnDialogSysCommand(UINT nID);
    // Brings the main window up and takes the handed-over argument; virtual so that a
    // program (or a probe) can watch the activations it handles.
    virtual void OnActivationMessage();
    bool IsSplashWanted();
    bool IsSilentStart() const { return false; }
    void RegisterMessageBox(UINT nId, UINT nFlags, int nForcedAnswer);
    bool IsUserMode() const { return m_bUserMode != 0; }
    UINT GetActivationMessage() const;
    // The application's GUI font record (filled at start-up).
    KWFFontRecord& GetGuiFontRecord() { return m_guiFont; }

    // The hidden window that receives device changes (created at start-up) and the manager
    // that runs the background drive discovery.
    CKWFDeviceChangeHandler& GetDeviceChangeWnd() { return m_deviceChangeWnd; }
    Optavo::OptavoTaskManager* GetDiscoveryManager();

    // ---- settings and state (the program sets the ids and flags in its constructor)
    CKWFDeviceChangeHandler m_deviceChangeWnd;
    KWFFontRecord m_guiFont = {};
    bool m_bDiscoveryEnabled = true;
    bool m_bDebuggerAttached = false;
    bool m_bDeviceRefreshEnabled = true;
    bool m_bTabThemeHook = true;
    bool m_bSubclassMainWnd = false;
    bool m_bMessageFilterOpen = true;
    bool m_bUserMode = true;
    bool m_bMachineKeyWritable = false;
    bool m_bProgramFolderWritable = false;
    CCommandLineInfoEx m_cmdInfo;
    UINT m_nTitleStringId = 0xE000;
    bool m_bTraceSinkOff = false;
    CString m_strImagePath;
    UINT m_nRegistryKeyId = 0;
    UINT m_nProfileNameId = 0;
    UINT m_nAlreadyRunningId = 0;
    bool m_bSingleInstanceByActivation = false;
    UINT m_nSplashBitmapId = 0;
    BYTE m_bSplashVisible = 1;
    BYTE m_bSplashColorKey = 0;
    BYTE m_bSplashDropShadow = 1;
    std::vector<int> m_permittedStartItems;
    int m_nStartItem = -1;
    CString m_strStartItem;
    BYTE m_bMainWndHooked = 0;
    CSplashThread* m_pSplashThread = nullptr;
    CString m_strRegistryKey;
    CString m_strProfileName;
    CString m_strAppTitle;
    CWnd* m_pMinimizeCompanion = nullptr;
    BYTE m_bRegisterOnly = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void RunProbes();
    BOOL StartDiscovery();
    void StopDiscovery();

    class CDiscoveryManager;
    std::unique_ptr<CDiscoveryManager> m_pDiscovery;       // "TaskManager-FindDevices"
    Optavo::TaskFindDevices* m_pDiscoveryTask = nullptr;       // owned by the manager

    CKwfMessageBoxTable m_messageBoxes;
    friend CKwfMessageBoxTable* KwfGetAppMessageBoxTable();
};

class CKWFWinApp : public CKWFWinAppBase, public CBCGWorkspace {
    DECLARE_DYNAMIC(CKWFWinApp)
public:
    explicit CKWFWinApp(LPCSTR lpszAppName = nullptr);
    ~CKWFWinApp() override;

    BOOL InitApplication() override;
    int ExitInstance() override;
    int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;

    bool FindHelpFile(CString& path) const;
    CString GetHelpChmPath() const;
    CString GetHelpPdfPath() const;
    afx_msg void OnHelp();

    bool m_bFrameworkMessageBox = true;

    DECLARE_MESSAGE_MAP()
};

// The application object as the framework's (null when it is none), its message-box table,
// its title (else the program's name) and its splash.
CKWFWinAppBase* KwfGetAppBase();
// Called by the application base's constructor (alive) and destructor (not alive).
void KwfRegisterAppBase(CKWFWinAppBase* app, bool alive);
CKwfMessageBoxTable* KwfGetAppMessageBoxTable();
CString KwfGetAppTitle();
void KwfCloseSplash();

CString GetModuleVersionString(bool bProduct);
// Depth first over all descendants: SendMessage to each window of the class.
void SendMessageToDescendantsOfClass(HWND hWnd, CRuntimeClass* pClass, UINT message, WPARAM wParam, LPARAM lParam);
CString GetFolderOfPath(LPCSTR path);
CString GetFileNameOfPath(LPCSTR path);
