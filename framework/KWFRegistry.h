// Registry access below the application's own key (HKCU and HKLM), the registry change
// watcher, small registry functions with defaults and the message pump.
#pragma once

#include <afx.h>

class CKWFRegistry {
public:
    CKWFRegistry() = delete;

    // Base path "SOFTWARE\<registry key>\<profile name>\"; only the first call counts.
    static HRESULT SetBasePath(LPCSTR registryKey, LPCSTR profileName);
    static CString GetBasePath();
    static bool IsBasePathSet();

    static HRESULT GetMachineEntry(LPCSTR subkey, LPCSTR valueName, CString* value);
    static HRESULT GetMachineEntry(LPCSTR subkey, LPCSTR valueName, DWORD* value);
    static HRESULT SetMachineEntry(LPCSTR subkey, LPCSTR valueName, DWORD value);
    static HRESULT GetUserEntry(LPCSTR subkey, LPCSTR valueName, CString* value);
    static HRESULT GetUserEntry(LPCSTR subkey, LPCSTR valueName, DWORD* value);
    static HRESULT SetUserEntry(LPCSTR subkey, LPCSTR valueName, LPCSTR value);
    static HRESULT SetUserEntry(LPCSTR subkey, LPCSTR valueName, DWORD value);

    // String form: REG_SZ or REG_EXPAND_SZ (left unexpanded); DWORD form: REG_DWORD.
    static HRESULT GetEntry(HKEY root, LPCSTR path, LPCSTR valueName, CString* value);
    static HRESULT GetEntry(HKEY root, LPCSTR path, LPCSTR valueName, DWORD* value);
    // A null value name addresses the key's default value.
    static HRESULT SetEntry(HKEY root, LPCSTR path, LPCSTR valueName, LPCSTR value);
    static HRESULT SetEntry(HKEY root, LPCSTR path, LPCSTR valueName, DWORD value);

    static CString GetRootKeyName(HKEY root);
};

// Watches a key on a thread of its own and calls OnKeyChanged (on that thread) after each
// change. Implementations post to their window, and call Stop() in their own destructor
// (the watcher may not call into a half-destroyed object).
class CKwfRegKeyMonitor {
public:
    CKwfRegKeyMonitor() = default;
    virtual void OnKeyChanged() = 0;
    virtual ~CKwfRegKeyMonitor();
    CKwfRegKeyMonitor(const CKwfRegKeyMonitor&) = delete;
    CKwfRegKeyMonitor& operator=(const CKwfRegKeyMonitor&) = delete;

    HRESULT Start(HKEY root, LPCSTR subkey, bool watchSubtree, bool createIfMissing);
    // Stops the watcher; a watcher that does not end within 1000 ms is terminated (42).
    void Stop();

protected:
    HANDLE m_thread = nullptr;
    volatile HKEY m_key = nullptr;
    BYTE m_watchSubtree = 0;
    volatile BYTE m_stop = 0;

private:
    static unsigned __stdcall ThreadProc(void* param);
};

CString RegGetStringValue(HKEY root, LPCSTR subkey, LPCSTR valueName, LPCSTR defaultValue);
DWORD RegGetDwordValue(HKEY root, LPCSTR subkey, LPCSTR valueName, DWORD defaultValue);
bool RegSetDwordValue(HKEY root, LPCSTR subkey, LPCSTR valueName, DWORD value);

// Dispatches waiting messages until the queue is empty or timeoutMs (-1 = none) passed. A
// WM_QUIT taken out is posted again, so the caller's message loop still ends.
void PumpWaitingMessages(HWND dialog, DWORD timeoutMs);
