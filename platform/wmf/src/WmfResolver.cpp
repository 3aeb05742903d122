// Picks the Windows Media Format run time once per process (see WmfApi.h).
#include "WmfApi.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Chooses one DLL, loads it and hands out its three entry points as a table. The first
// WmfGetFunctions call runs Resolve under the lock, and its outcome, success or failure, is kept
// for later calls. A table set by WmfSetFunctionsForTest takes precedence without disturbing that
// stored outcome. The globals are read and written under the critical section returned here, which
// is created on first use and so also works for callers running during static initialisation.
CRITICAL_SECTION* Lock()
{
    static CRITICAL_SECTION cs;
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    InitOnceExecuteOnce(
        &once, [](PINIT_ONCE, PVOID, PVOID*) -> BOOL { InitializeCriticalSection(&cs); return TRUE; }, nullptr,
        nullptr);
    return &cs;
}

// Set once Resolve has run, whatever the result. Changing SONVIX_WMF after that has no effect in
// this process.
bool g_resolved = false;
HRESULT g_result = E_FAIL;
WmfFunctions g_functions{};
WmfRuntimeKind g_kind = kWmfRuntimeNone;
bool g_injected = false;
WmfFunctions g_injectedFunctions{};

// The format must consume one string and one unsigned long, in that order. Longer output is cut to
// fit the buffer.
void Trace(const char* fmt, const char* a, unsigned long b)
{
    char line[600];
    snprintf(line, sizeof line, fmt, a, b);
    OutputDebugStringA(line);
}

// The folder of the module this code is linked into, with a trailing backslash.
std::string OwnFolder()
{
    // Looks the module up by an address inside it, so this gives the DLL's folder when the code is
    // linked into a DLL, not the program's. The reference count is left unchanged, so there is
    // nothing to free.
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&WmfGetFunctions), &self))
        return {};
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    // A result equal to the buffer size means the path was cut off.
    if (n == 0 || n >= MAX_PATH)
        return {};
    std::string s(path, n);
    size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

std::string SystemModule()
{
    char dir[MAX_PATH];
    UINT n = GetSystemDirectoryA(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return {};
    return std::string(dir, n) + "\\wmvcore.dll";
}

bool IsFullPath(const std::string& p)
{
    // Accepts a drive path such as C:\x or a path starting with two slashes. "C:x" fails, since it
    // depends on the drive's current folder.
    return (p.size() > 2 && p[1] == ':' && (p[2] == '\\' || p[2] == '/')) ||
           (p.size() > 2 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/'));
}

bool UnderWine()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // Wine's ntdll exports this function and that of Windows doesn't, so its presence is enough;
    // it is not called.
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

HRESULT Resolve()
{
    char setting[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("SONVIX_WMF", setting, sizeof setting);
    // When the value doesn't fit, the call returns the size it needs, so n is then at least the
    // buffer size. An unset or empty variable gives 0 and leads to the automatic choice.
    if (n >= sizeof setting) {
        Trace("WmfResolver: SONVIX_WMF is too long%s (%lu)\n", "", n);
        return E_INVALIDARG;
    }
    std::string choice = n ? std::string(setting, n) : std::string();
    std::string module;
    if (choice == "system") {
        g_kind = kWmfRuntimeSystem;
    } else if (choice == "standin") {
        g_kind = kWmfRuntimeStandIn;
    } else if (!choice.empty()) {
        if (!IsFullPath(choice)) {
            Trace("WmfResolver: SONVIX_WMF=\"%s\" is neither system, standin nor a full path (%lu)\n",
                  choice.c_str(), 0);
            return E_INVALIDARG;
        }
        g_kind = kWmfRuntimePath;
        module = choice;
    } else {
        g_kind = UnderWine() ? kWmfRuntimeStandIn : kWmfRuntimeSystem;
    }
    if (g_kind == kWmfRuntimeSystem)
        module = SystemModule();
    else if (g_kind == kWmfRuntimeStandIn)
        module = OwnFolder() + "kwwmf.dll";
    // If OwnFolder failed, module is the bare name "kwwmf.dll", and the full-path test stops it
    // from being searched for along the loader's path.
    if (module.empty() || !IsFullPath(module))
        return E_FAIL;
    // With this flag the DLL's own dependencies are looked up from its folder. The flag requires
    // an absolute path, which the check above ensures.
    HMODULE h = LoadLibraryExA(module.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!h) {
        DWORD err = GetLastError();
        Trace("WmfResolver: cannot load \"%s\" (error %lu)\n", module.c_str(), err);
        return HRESULT_FROM_WIN32(err ? err : ERROR_MOD_NOT_FOUND);
    }
    // Collected in a local first, so g_functions is filled only when the three entry points are
    // present.
    WmfFunctions f{};
    f.CreateProfileManager = reinterpret_cast<PFN_WMCreateProfileManager>(
        reinterpret_cast<void*>(GetProcAddress(h, "WMCreateProfileManager")));
    f.CreateWriter = reinterpret_cast<PFN_WMCreateWriter>(reinterpret_cast<void*>(GetProcAddress(h, "WMCreateWriter")));
    f.CreateWriterFileSink = reinterpret_cast<PFN_WMCreateWriterFileSink>(
        reinterpret_cast<void*>(GetProcAddress(h, "WMCreateWriterFileSink")));
    if (!f.CreateProfileManager || !f.CreateWriter || !f.CreateWriterFileSink) {
        Trace("WmfResolver: \"%s\" lacks an entry point%lu\n", module.c_str(), 0);
        FreeLibrary(h);
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    }
    g_functions = f;   // the module stays loaded for the process
    return S_OK;
}

} // namespace

HRESULT WmfGetFunctions(const WmfFunctions** ppFunctions)
{
    if (!ppFunctions)
        return E_POINTER;
    *ppFunctions = nullptr;
    EnterCriticalSection(Lock());
    HRESULT hr;
    // An injected table skips Resolve and leaves g_resolved alone, so taking it away later still
    // allows the normal choice.
    if (g_injected) {
        *ppFunctions = &g_injectedFunctions;
        hr = S_OK;
    } else {
        if (!g_resolved) {
            g_result = Resolve();
            // Resolve sets g_kind before it tries to load, so a failure has to reset it.
            if (FAILED(g_result))
                g_kind = kWmfRuntimeNone;
            g_resolved = true;
        }
        hr = g_result;
        if (SUCCEEDED(hr))
            *ppFunctions = &g_functions;
    }
    LeaveCriticalSection(Lock());
    return hr;
}

// Doesn't trigger the choice: before the first WmfGetFunctions call it reports kWmfRuntimeNone,
// unless a table is injected.
WmfRuntimeKind WmfGetRuntimeKind()
{
    EnterCriticalSection(Lock());
    WmfRuntimeKind k = g_injected ? kWmfRuntimeInjected : g_kind;
    LeaveCriticalSection(Lock());
    return k;
}

// Copies the table, so the caller's structure needn't outlive the call. Null ends the injection.
void WmfSetFunctionsForTest(const WmfFunctions* pFunctions)
{
    EnterCriticalSection(Lock());
    g_injected = pFunctions != nullptr;
    g_injectedFunctions = pFunctions ? *pFunctions : WmfFunctions{};
    LeaveCriticalSection(Lock());
}
