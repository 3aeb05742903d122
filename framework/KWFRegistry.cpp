// Registry access, change watcher, registry functions with defaults, message pump.
#include "KWFRegistry.h"
#include "KWFTrace.h"

#include <process.h>

#include <algorithm>
#include <type_traits>
#include <vector>

namespace {
// Function-local, so static objects of other files may use it during their construction.
CString& basePath()
{
    // The trailing backslash lets SetBasePath append its first part directly.
    static CString path = "SOFTWARE\\";
    return path;
}
// Being a plain constant, this is set before dynamic constructors run, so a static object that
// asks early reads a valid false.
bool g_basePathSet = false;

// Only null is refused; an empty string passes, so "" can address the key itself or its default
// value.
bool validString(LPCSTR s)
{
    return s != nullptr;
}

// A string value read with room for a terminator the stored data may lack.
LONG queryString(HKEY key, LPCSTR valueName, DWORD size, CString& out)
{
    // The buffer starts zeroed and is two bytes longer than the stored size. For "abc" stored
    // without a terminator, size is 3, the buffer has 5 bytes and buf[3] ends the text.
    std::vector<char> buf(size_t(size) + 2, '\0');
    DWORD type = 0, got = size;
    // The call may write no more than size bytes. If the value grew since the caller asked for its
    // size, this fails with ERROR_MORE_DATA and out stays untouched.
    LONG r = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &got);
    if (r != ERROR_SUCCESS)
        return r;
    buf[std::min<size_t>(got, size)] = 0;
    out = CString(buf.data());
    return ERROR_SUCCESS;
}
}  // namespace

// ---- CKWFRegistry --------------------------------------------------------------------
HRESULT CKWFRegistry::SetBasePath(LPCSTR registryKey, LPCSTR profileName)
{
    // A repeated call reports S_OK without looking at its arguments; appending again would
    // lengthen the path that the entry functions already use.
    if (g_basePathSet)
        return S_OK;
    // The parts are appended to the "SOFTWARE\" start: "A" and "B" give "SOFTWARE\A\B\". The
    // closing backslash matters, because SV_KWF_ENTRY joins the subkey without adding one.
    basePath() += registryKey ? registryKey : "";
    basePath() += "\\";
    basePath() += profileName ? profileName : "";
    basePath() += "\\";
    g_basePathSet = true;
    return S_OK;
}

// Before SetBasePath this gives just "SOFTWARE\", so a caller that needs the full path checks
// IsBasePathSet first.
CString CKWFRegistry::GetBasePath() { return basePath(); }
bool CKWFRegistry::IsBasePathSet() { return g_basePathSet; }

// Expands to the whole body of a function and returns from it, so the function must have a
// parameter named subkey. Without a base path it gives E_FAIL rather than reach into "SOFTWARE\"
// itself. A null subkey means the base key. The joined path is a temporary that lives until fn
// returns, and the type of the last argument picks the string or the DWORD overload.
#define SV_KWF_ENTRY(root, fn, ...)                                                   \
    if (!g_basePathSet)                                                               \
        return E_FAIL;                                                                \
    return fn(root, basePath() + (subkey ? subkey : ""), __VA_ARGS__)

HRESULT CKWFRegistry::GetMachineEntry(LPCSTR subkey, LPCSTR valueName, CString* value)
{
    SV_KWF_ENTRY(HKEY_LOCAL_MACHINE, GetEntry, valueName, value);
}
HRESULT CKWFRegistry::GetMachineEntry(LPCSTR subkey, LPCSTR valueName, DWORD* value)
{
    SV_KWF_ENTRY(HKEY_LOCAL_MACHINE, GetEntry, valueName, value);
}
HRESULT CKWFRegistry::SetMachineEntry(LPCSTR subkey, LPCSTR valueName, DWORD value)
{
    SV_KWF_ENTRY(HKEY_LOCAL_MACHINE, SetEntry, valueName, value);
}
HRESULT CKWFRegistry::GetUserEntry(LPCSTR subkey, LPCSTR valueName, CString* value)
{
    SV_KWF_ENTRY(HKEY_CURRENT_USER, GetEntry, valueName, value);
}
HRESULT CKWFRegistry::GetUserEntry(LPCSTR subkey, LPCSTR valueName, DWORD* value)
{
    SV_KWF_ENTRY(HKEY_CURRENT_USER, GetEntry, valueName, value);
}
HRESULT CKWFRegistry::SetUserEntry(LPCSTR subkey, LPCSTR valueName, LPCSTR value)
{
    SV_KWF_ENTRY(HKEY_CURRENT_USER, SetEntry, valueName, value);
}
HRESULT CKWFRegistry::SetUserEntry(LPCSTR subkey, LPCSTR valueName, DWORD value)
{
    SV_KWF_ENTRY(HKEY_CURRENT_USER, SetEntry, valueName, value);
}

// Makes a root readable for the trace lines of getEntry. Roots other than the three tested here,
// such as HKEY_USERS, appear as their handle value.
CString CKWFRegistry::GetRootKeyName(HKEY root)
{
    if (root == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (root == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (root == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    CString s;
    s.Format("HKEY: %p", static_cast<void*>(root));
    return s;
}

namespace {
// Shared body of both GetEntry overloads; T decides at compile time which registry types are
// accepted. *value is written only when the read succeeds, so a caller may preset a default and
// ignore the result.
template <class T>
HRESULT getEntry(HKEY root, LPCSTR path, LPCSTR valueName, T* value)
{
    // Unlike SetEntry, this refuses a null value name; the default value is read with "".
    if (!validString(path) || !validString(valueName) || !value)
        return E_INVALIDARG;
    HKEY key = nullptr;
    LONG r = RegOpenKeyExA(root, path, 0, KEY_READ, &key);
    if (r != ERROR_SUCCESS) {
        TraceMessage(g_Trace, KWF_TRACE_REGISTRY, "###CKWFRegistry::GetEntry(%s, %s, %s) RegOpenKeyEx => %lu\n",
                     (LPCSTR)CKWFRegistry::GetRootKeyName(root), path, valueName, (unsigned long)r);
        return E_FAIL;
    }
    DWORD type = 0, size = 0;
    // This first query fetches type and size only, so that a value of the wrong type is turned
    // down before its data is read.
    r = RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size);
    if (r == ERROR_SUCCESS) {
        if constexpr (std::is_same_v<T, CString>) {
            if (type != REG_SZ && type != REG_EXPAND_SZ) {
                // The early returns for a wrong type must close the key themselves, as they skip
                // the common close below. They also leave no trace line, unlike a failed registry
                // call.
                RegCloseKey(key);
                return E_FAIL;
            }
            r = queryString(key, valueName, size, *value);
        } else {
            if (type != REG_DWORD || size != sizeof(DWORD)) {
                RegCloseKey(key);
                return E_FAIL;
            }
            // Read into a local first, so a failing call cannot leave half a result in *value.
            DWORD v = 0;
            size = sizeof v;
            r = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(&v), &size);
            if (r == ERROR_SUCCESS)
                *value = v;
        }
    }
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) {
        TraceMessage(g_Trace, KWF_TRACE_REGISTRY, "###CKWFRegistry::GetEntry(%s, %s, %s) RegQueryValueEx => %lu\n",
                     (LPCSTR)CKWFRegistry::GetRootKeyName(root), path, valueName, (unsigned long)r);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT setEntry(HKEY root, LPCSTR path, LPCSTR valueName, DWORD type, const BYTE* data, DWORD size)
{
    HKEY key = nullptr;
    // Opens the key or creates it with its missing parents, so writing needs no earlier set-up.
    if (RegCreateKeyA(root, path, &key) != ERROR_SUCCESS)
        return E_FAIL;
    LONG r = RegSetValueExA(key, valueName, 0, type, data, size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? S_OK : E_FAIL;
}
}  // namespace

HRESULT CKWFRegistry::GetEntry(HKEY root, LPCSTR path, LPCSTR valueName, CString* value)
{
    return getEntry(root, path, valueName, value);
}

HRESULT CKWFRegistry::GetEntry(HKEY root, LPCSTR path, LPCSTR valueName, DWORD* value)
{
    return getEntry(root, path, valueName, value);
}

HRESULT CKWFRegistry::SetEntry(HKEY root, LPCSTR path, LPCSTR valueName, LPCSTR value)
{
    // A null value name gets through and reaches the registry as the key's default value, while a
    // null path or text gives E_INVALIDARG.
    if (!validString(path) || !validString(value) || (valueName && !validString(valueName)))
        return E_INVALIDARG;
    // The size counts the terminator, as REG_SZ data should: "abc" is stored as 4 bytes and "" as
    // 1.
    return setEntry(root, path, valueName, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1));
}

HRESULT CKWFRegistry::SetEntry(HKEY root, LPCSTR path, LPCSTR valueName, DWORD value)
{
    if (!validString(path) || (valueName && !validString(valueName)))
        return E_INVALIDARG;
    return setEntry(root, path, valueName, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// ---- registry watcher ----------------------------------------------------------------
CKwfRegKeyMonitor::~CKwfRegKeyMonitor()
{
    Stop();
}

HRESULT CKwfRegKeyMonitor::Start(HKEY root, LPCSTR subkey, bool watchSubtree, bool createIfMissing)
{
    // A running watcher is ended first, so an object never serves two threads and can be started
    // again on another key.
    if (m_thread)
        Stop();
    m_watchSubtree = watchSubtree ? 1 : 0;
    if (m_key) {
        RegCloseKey(m_key);
        m_key = nullptr;
    }
    HKEY key = nullptr;
    LONG r = RegOpenKeyExA(root, subkey, 0, KEY_NOTIFY, &key);
    if (r != ERROR_SUCCESS) {
        if (!createIfMissing) {
            TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, HRESULT_FROM_WIN32(r));
            return E_FAIL;
        }
        // The creating handle is closed and the key opened again, so that m_key holds a handle
        // with KEY_NOTIFY rights alone, whether or not the key existed.
        HKEY created = nullptr;
        r = RegCreateKeyExA(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &created,
                            nullptr);
        if (r != ERROR_SUCCESS) {
            TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, HRESULT_FROM_WIN32(r));
            return E_FAIL;
        }
        RegCloseKey(created);
        r = RegOpenKeyExA(root, subkey, 0, KEY_NOTIFY, &key);
        if (r != ERROR_SUCCESS) {
            TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, HRESULT_FROM_WIN32(r));
            return E_FAIL;
        }
    }
    // Key and stop flag must be set before the thread starts, because ThreadProc tests both at
    // once and would otherwise end without watching.
    m_key = key;
    m_stop = 0;
    m_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadProc, this, 0, nullptr));
    // _beginthreadex reports failure as 0. Giving the key back here leaves the object as if it had
    // never been started.
    if (!m_thread) {
        RegCloseKey(m_key);
        m_key = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

unsigned __stdcall CKwfRegKeyMonitor::ThreadProc(void* param)
{
    auto* self = static_cast<CKwfRegKeyMonitor*>(param);
    while (self->m_key && !self->m_stop) {
        // LAST_SET reports changed values; NAME adds subkeys created or deleted, which matter only
        // when the subtree is watched.
        DWORD filter = REG_NOTIFY_CHANGE_LAST_SET;
        if (self->m_watchSubtree)
            filter |= REG_NOTIFY_CHANGE_NAME;
        // With no event and FALSE for asynchronous, the call blocks until something changes. One
        // call reports one change, hence the loop.
        LONG r = RegNotifyChangeKeyValue(self->m_key, self->m_watchSubtree, filter, nullptr, FALSE);
        // Checked again after the wait, since Stop may have caused the wake-up; in that case
        // OnKeyChanged must not run.
        if (self->m_key && !self->m_stop) {
            if (r != ERROR_SUCCESS)
                break;  // the key went away
            self->OnKeyChanged();
        }
    }
    return 0;
}

void CKwfRegKeyMonitor::Stop()
{
    // The flag is set and m_key cleared before the handle is closed, so a watcher that wakes up
    // finds both and leaves its loop. Call this from another thread than the watcher's, as it
    // waits for that thread to end. A second call finds key and thread null and does nothing.
    m_stop = 1;
    if (HKEY key = m_key) {
        m_key = nullptr;
        RegCloseKey(key);
    }
    if (m_thread) {
        if (WaitForSingleObject(m_thread, 1000) != WAIT_OBJECT_0)
            TerminateThread(m_thread, 42);
        // A handle from _beginthreadex belongs to the caller and does not close itself when the
        // thread ends.
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
}

// ---- functions with defaults ---------------------------------------------------------
CString RegGetStringValue(HKEY root, LPCSTR subkey, LPCSTR valueName, LPCSTR defaultValue)
{
    // The default is copied first, and only a complete read replaces it. A stored empty string
    // counts as a value and is returned as such.
    CString result(defaultValue);
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return result;
    DWORD type = 0, size = 0;
    CString text;
    if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) &&
        queryString(key, valueName, size, text) == ERROR_SUCCESS)
        result = text;
    RegCloseKey(key);
    return result;
}

DWORD RegGetDwordValue(HKEY root, LPCSTR subkey, LPCSTR valueName, DWORD defaultValue)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return defaultValue;
    // One query is enough for a fixed size: longer data fails with ERROR_MORE_DATA, and the checks
    // on type and size turn down shorter data or a four-byte value of another type.
    DWORD type = 0, value = 0, size = sizeof value;
    LONG r = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : defaultValue;
}

bool RegSetDwordValue(HKEY root, LPCSTR subkey, LPCSTR valueName, DWORD value)
{
    HKEY key = nullptr;
    // Creates the key when it is missing, so false means that access was denied or the write
    // failed, not that the key was absent.
    if (RegCreateKeyExA(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG r = RegSetValueExA(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

// ---- message pump --------------------------------------------------------------------
void PumpWaitingMessages(HWND dialog, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    MSG msg;
    for (;;) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms. The time is checked between messages only, so a slow handler can overrun
        // it, and a timeout of 0 dispatches nothing.
        if (timeoutMs != DWORD(-1) && GetTickCount() - start >= timeoutMs)
            break;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            break;
        if (msg.message == WM_QUIT) {
            // Leave it for the caller's loop.
            PostQuitMessage(int(msg.wParam));
            // Leaving at once is essential: the next PeekMessageA would fetch the quit message
            // just posted, and the loop would go round for ever.
            break;
        }
        // IsDialogMessageA has already translated and dispatched what it accepts, such as Tab or
        // Enter; passing it on would handle it twice.
        if (dialog && IsDialogMessageA(dialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
