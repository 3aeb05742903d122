// Application object of the MFC-compatible layer: CWinApp with its message loop and its
// profile (registry below HKCU\Software\<registry key>\<profile name>, or an INI file when
// no registry key is set). CCmdTarget and CWinThread come from afxwnd.h.
#pragma once

#include "afx.h"

#include "afxwnd.h"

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
