// CWinApp: application object and its profile.
#include "afxwin_app.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Keeps one process-wide application object and gives it a small settings store backed by either
// an INI file or the registry. The constructor names the program after its executable and points
// the profile at an INI file; SetRegistryKey switches later calls to the registry. The profile
// methods test m_pszRegistryKey to choose the backend, so the switch has to come before settings
// are read or written. On the registry path a section is a key below Software, opened for each
// call and closed again on return.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

static CWinApp* g_pApp = nullptr;

CWinApp* AFXAPI AfxGetApp() { return g_pApp; }
LPCSTR AFXAPI AfxGetAppName() { return g_pApp ? g_pApp->m_pszAppName : nullptr; }

// The old string is freed first, so value must not point into member's own buffer. Each member
// handed in has to be null or own a malloc-style block, never a literal.
static void replaceString(LPCSTR& member, LPCSTR value)
{
    std::free(const_cast<char*>(member));
    member = value ? _strdup(value) : nullptr;
}

CWinApp::CWinApp(LPCSTR lpszAppName)
{
    g_pApp = this;
    m_hInstance = GetModuleHandleA(nullptr);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    char* name = std::strrchr(path, '\\');
    name = name ? name + 1 : path;
    // The search starts at the file name, so a dot in a directory name is left alone. The cut
    // happens inside path itself: "C:\Tools\Edit.exe" becomes "C:\Tools\Edit", name reads "Edit",
    // and the INI path built below is "C:\Tools\Edit.INI".
    if (char* dot = std::strrchr(name, '.'))
        *dot = 0;
    replaceString(m_pszExeName, name);
    replaceString(m_pszAppName, lpszAppName ? lpszAppName : name);
    // Without a registry key the profile is an INI file next to the program.
    CString ini(path);
    int slash = ini.ReverseFind('\\');
    ini = ini.Left(slash + 1) + name + ".INI";
    replaceString(m_pszProfileName, ini);
}

CWinApp::~CWinApp()
{
    replaceString(m_pszAppName, nullptr);
    replaceString(m_pszRegistryKey, nullptr);
    replaceString(m_pszProfileName, nullptr);
    replaceString(m_pszExeName, nullptr);
    replaceString(m_pszHelpFilePath, nullptr);
    // A later application object may have taken over the global pointer; only the current holder
    // clears it.
    if (g_pApp == this)
        g_pApp = nullptr;
}

void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey)
{
    if (!lpszRegistryKey)
        return;
    replaceString(m_pszRegistryKey, lpszRegistryKey);
    // The profile name changes meaning here, from an INI path to the last component of the
    // registry path.
    replaceString(m_pszProfileName, m_pszAppName);
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey)
{
    CString key;
    key.LoadString(nIDRegistryKey);
    SetRegistryKey(key);
}

// With registry key "MyKey" and profile name "Edit" this opens
// HKEY_CURRENT_USER\Software\MyKey\Edit, creating missing levels. The caller owns the returned
// handle and must close it; null means no registry key is set or the open failed.
HKEY CWinApp::GetAppRegistryKey()
{
    if (!m_pszRegistryKey || !m_pszProfileName)
        return nullptr;
    CString path;
    path.Format("Software\\%s\\%s", m_pszRegistryKey, m_pszProfileName);
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                        &key, &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Opens the section below the application key and creates it if absent, so even a read leaves an
// empty section behind. The application handle can be closed at once because the section handle
// doesn't depend on it. The caller closes the result.
HKEY CWinApp::GetSectionKey(LPCSTR lpszSection)
{
    if (!lpszSection)
        return nullptr;
    HKEY app = GetAppRegistryKey();
    if (!app)
        return nullptr;
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG r = RegCreateKeyExA(app, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                             &disposition);
    RegCloseKey(app);
    return r == ERROR_SUCCESS ? key : nullptr;
}

namespace {
// Closes the key on every return path. Copying a holder would close the same handle twice.
struct KeyHolder {
    HKEY key;
    ~KeyHolder()
    {
        if (key)
            RegCloseKey(key);
    }
};
}  // namespace

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    if (!lpszSection || !lpszEntry)
        return UINT(nDefault);
    if (!m_pszRegistryKey)
        return GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);
    KeyHolder sec{GetSectionKey(lpszSection)};
    if (!sec.key)
        return UINT(nDefault);
    DWORD type = 0, value = 0, size = sizeof value;
    // A value of another type or width counts as missing, so the default comes back instead of
    // partly filled data.
    if (RegQueryValueExA(sec.key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return UINT(nDefault);
    return UINT(value);
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    if (!lpszSection || !lpszEntry)
        return FALSE;
    if (!m_pszRegistryKey) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", nValue);
        return WritePrivateProfileStringA(lpszSection, lpszEntry, text, m_pszProfileName);
    }
    KeyHolder sec{GetSectionKey(lpszSection)};
    if (!sec.key)
        return FALSE;
    // Negative numbers keep their bit pattern: -1 is stored as 0xFFFFFFFF, and GetProfileInt
    // returns that as a UINT which the caller casts back to int.
    DWORD value = DWORD(nValue);
    return RegSetValueExA(sec.key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    if (!lpszSection || !lpszEntry)
        return CString(lpszDefault);
    if (!m_pszRegistryKey) {
        std::vector<char> buf(4096);
        for (;;) {
            DWORD n = GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault ? lpszDefault : "", buf.data(),
                                               DWORD(buf.size()), m_pszProfileName);
            // A truncated read returns the buffer size minus one, so a result close to the limit
            // is retried with four times the room. With 4096 bytes, 4093 characters are accepted
            // and 4094 cause another pass. Growth ends at 1 MB, where whatever fitted is returned.
            if (n + 2 < buf.size() || buf.size() >= 1u << 20)
                return CString(buf.data(), int(n));
            buf.resize(buf.size() * 4);
        }
    }
    KeyHolder sec{GetSectionKey(lpszSection)};
    if (!sec.key)
        return CString(lpszDefault);
    DWORD type = 0, size = 0;
    // This first query only asks for type and size. REG_EXPAND_SZ is accepted, but its environment
    // variables are returned unexpanded.
    if (RegQueryValueExA(sec.key, lpszEntry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return CString(lpszDefault);
    // Room for a terminator the stored value may lack.
    std::vector<char> buf(size_t(size) + 1, '\0');
    DWORD got = size;
    if (RegQueryValueExA(sec.key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &got) !=
        ERROR_SUCCESS)
        return CString(lpszDefault);
    buf[std::min<size_t>(got, size)] = 0;
    return CString(buf.data());
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    if (!lpszSection)
        return FALSE;
    if (!m_pszRegistryKey)
        return WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
    // A null entry removes the whole section, as the INI call does. The parent key is opened
    // because GetSectionKey would create the very section to be deleted. Deleting something absent
    // counts as success.
    if (!lpszEntry) {
        KeyHolder app{GetAppRegistryKey()};
        if (!app.key)
            return FALSE;
        LONG r = RegDeleteTreeA(app.key, lpszSection);
        return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
    }
    KeyHolder sec{GetSectionKey(lpszSection)};
    if (!sec.key)
        return FALSE;
    if (!lpszValue) {
        LONG r = RegDeleteValueA(sec.key, lpszEntry);
        return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
    }
    // The stored size includes the terminator, so "abc" takes four bytes.
    return RegSetValueExA(sec.key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                          DWORD(std::strlen(lpszValue) + 1)) == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE* ppData, UINT* pBytes)
{
    if (!ppData || !pBytes)
        return FALSE;
    *ppData = nullptr;
    *pBytes = 0;
    if (!lpszSection || !lpszEntry)
        return FALSE;
    if (!m_pszRegistryKey) {
        // INI form: two hex-like letters per byte ('A' + nibble), as the INI writer stores it.
        CString text = GetProfileString(lpszSection, lpszEntry, nullptr);
        // Each byte needs two letters, so an odd length can't be valid data. An empty entry also
        // gives FALSE, whereas an empty registry value gives TRUE with zero bytes.
        if (text.IsEmpty() || text.GetLength() % 2)
            return FALSE;
        UINT n = UINT(text.GetLength() / 2);
        LPBYTE data = new BYTE[n];
        for (UINT i = 0; i < n; ++i)
            data[i] = BYTE(((text[int(2 * i)] - 'A') << 4) | ((text[int(2 * i + 1)] - 'A') & 0x0F));
        *ppData = data;
        *pBytes = n;
        return TRUE;
    }
    KeyHolder sec{GetSectionKey(lpszSection)};
    if (!sec.key)
        return FALSE;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(sec.key, lpszEntry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_BINARY)
        return FALSE;
    // At least one byte is allocated, so success hands back a real pointer even for an empty
    // value. The caller releases it with delete[].
    LPBYTE data = new BYTE[size ? size : 1];
    DWORD got = size;
    if (RegQueryValueExA(sec.key, lpszEntry, nullptr, &type, data, &got) != ERROR_SUCCESS || got > size) {
        delete[] data;
        return FALSE;
    }
    *ppData = data;
    *pBytes = UINT(got);
    return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE pData, UINT nBytes)
{
    if (!lpszSection || !lpszEntry || (!pData && nBytes))
        return FALSE;
    if (!m_pszRegistryKey) {
        std::string text;
        for (UINT i = 0; i < nBytes; ++i) {
            // High nibble first, matching GetProfileBinary: 0x3F becomes 'A' + 3 and 'A' + 15,
            // stored as "DP".
            text += char('A' + (pData[i] >> 4));
            text += char('A' + (pData[i] & 0x0F));
        }
        return WritePrivateProfileStringA(lpszSection, lpszEntry, text.c_str(), m_pszProfileName);
    }
    KeyHolder sec{GetSectionKey(lpszSection)};
    if (!sec.key)
        return FALSE;
    return RegSetValueExA(sec.key, lpszEntry, 0, REG_BINARY, pData, nBytes) == ERROR_SUCCESS;
}
