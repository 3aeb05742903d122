// Application object of the MFC-compatible layer: CWinApp with its message loop and its
// profile (registry below HKCU\Software\<registry key>\<profile name>, or an INI file when
// no registry key is set). CCmdTarget and CWinThread come from afxwnd.h.
#pragma once

#include "afx.h"

#include "afxwnd.h"

class CDocManager;
class CDocTemplate;
class CDocument;
class CRecentFileList;
class CCommandLineInfo;
class CPrintDialog;

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    // Message loop (CWinThread::Run) and idle processing; AfxMessageBox ends here.
    int Run() override;
    BOOL OnIdle(LONG lCount) override;
    virtual int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    // Profile. The strings below are owned (malloc'ed) by the application object; code
    // that replaces one frees the old value and stores a strdup'ed copy.
    void SetRegistryKey(LPCSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);
    // HKCU\Software\<registry key>\<profile name>, created when missing; the caller
    // closes it. Null without a registry key.
    HKEY GetAppRegistryKey();
    // The section's key below the application key, created when missing.
    HKEY GetSectionKey(LPCSTR lpszSection);

    virtual UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    virtual BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    virtual CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    // A null entry deletes the whole section, a null value deletes the entry.
    virtual BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);
    // *ppData is new[]'ed; the caller deletes it with delete[].
    virtual BOOL GetProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
    virtual BOOL WriteProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE pData, UINT nBytes);

    // ---- life cycle, documents, shell, printing ----
    // Called by AfxWinMain in this order: InitApplication, InitInstance, then Run (which
    // ends in ExitInstance) or, after a FALSE InitInstance, ExitInstance; its result is
    // the program's exit code.
    virtual BOOL InitApplication();
    BOOL InitInstance() override { return TRUE; }
    // Saves the recent file list, frees the document manager; the exit code.
    int ExitInstance() override;
    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadIcon(LPCSTR lpszResourceName) const;
    HICON LoadStandardIcon(LPCSTR lpszIconName) const { return ::LoadIcon(nullptr, lpszIconName); }
    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const { return ::LoadCursor(nullptr, lpszCursorName); }
    // Reads the recent file list (section "Recent File List", entries "File1"...;
    // commands from ID_FILE_MRU_FILE1) with nMaxMRU entries (none for 0).
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    void SaveStdProfileSettings();
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
    virtual void AddToRecentFileList(LPCSTR lpszPathName);
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);
    int GetOpenDocumentCount();
    // Shell: EnableShellOpen lets the main frame answer DDE from the shell (service = the
    // program's name, topic "system"); OnDDECommand runs [open("path")], [print("path")],
    // [printto("path","printer","driver","port")]. FALSE for anything else.
    void EnableShellOpen();
    void RegisterShellFileTypes(BOOL bCompat = FALSE);
    void UnregisterShellFileTypes();
    virtual BOOL OnDDECommand(LPSTR lpszCommand);
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // New, open, print, print to, DDE, register, unregister as the command asks; FALSE
    // when the program should end (nothing opened, printed, registered).
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    virtual void EnableModeless(BOOL bEnable);
    // Wait cursor: 1 shows it (counted), -1 takes one back (the cursor before the first
    // comes back), 0 shows it again after something changed it.
    virtual void DoWaitCursor(int nCode);
    // Printer defaults (m_hDevMode, m_hDevNames): the system default the first time.
    BOOL GetPrinterDeviceDefaults(PRINTDLGA* pPrintDlg);
    void SelectPrinter(HANDLE hDevNames, HANDLE hDevMode, BOOL bFreeOld = TRUE);
    void UpdatePrinterSelection(BOOL bForceDefaults);
    virtual INT_PTR DoPrintDialog(CPrintDialog* pPD);
    // The help file (m_pszHelpFilePath) through the system's help call.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    afx_msg void OnFilePrintSetup();
    afx_msg void OnAppExit();
    afx_msg void OnHelp();
    afx_msg BOOL OnOpenRecentFile(UINT nID);
    afx_msg void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);

    CDocManager* m_pDocManager = nullptr;
    CRecentFileList* m_pRecentFileList = nullptr;
    CCommandLineInfo* m_pCmdInfo = nullptr;
    HANDLE m_hDevMode = nullptr;
    HANDLE m_hDevNames = nullptr;
    DWORD m_dwPromptContext = 0;  // help context while a message box is up
    ATOM m_atomApp = 0;
    ATOM m_atomSystemTopic = 0;
    UINT m_nNumPreviewPages = 1;
    int m_nWaitCursorCount = 0;
    HCURSOR m_hcurWaitCursorRestore = nullptr;
    HINSTANCE m_hPrevInstance = nullptr;
    int m_nCmdShowDDE = -1;    // the show command kept while a /dde start waits hidden
    int m_nModelessDisabled = 0;

    DECLARE_MESSAGE_MAP()

public:
    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszRegistryKey = nullptr;
    LPCSTR m_pszProfileName = nullptr;
    LPCSTR m_pszExeName = nullptr;
    LPCSTR m_pszHelpFilePath = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
};

CWinApp* AFXAPI AfxGetApp();
LPCSTR AFXAPI AfxGetAppName();
