/*
 * Answers small questions about the process and the system it runs on. The platform tests read one
 * version record that is filled on first use, and the object name prefix follows from it. The rest
 * names threads, tests paths and loads strings, either from this code's own module or through
 * MFC's resource lookup.
 */
#include "KWFAppUtil.h"

#include "KWFTimeUtil.h"

#include <winternl.h>

void FormatTimeSpan(CString& out, LONGLONG span, DWORD flags, LCID locale)
{
    char buffer[100];
    out = PrintTimeSpan(span, buffer, sizeof buffer, flags, locale);
}

namespace {

OSVERSIONINFOA& Version()
{
    // Filled once, even when several threads arrive together. If GetVersionExA fails, the zeroed
    // platform id stays and the NT tests are false.
    static OSVERSIONINFOA info = [] {
        OSVERSIONINFOA v = {};
        v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        GetVersionExA(&v);
#pragma GCC diagnostic pop
        return v;
    }();
    return info;
}

}  // namespace

DWORD GetPlatformId()
{
    return Version().dwPlatformId;
}

bool IsWindowsXP()
{
    static const bool xp = GetPlatformId() == VER_PLATFORM_WIN32_NT && Version().dwMajorVersion == 5 &&
                           Version().dwMinorVersion == 1;
    return xp;
}

bool IsRemoteSession()
{
    return GetPlatformId() == VER_PLATFORM_WIN32_NT && GetSystemMetrics(SM_REMOTESESSION) != 0;
}

CString GetGlobalNamePrefix()
{
    if (GetPlatformId() == VER_PLATFORM_WIN32_NT && Version().dwMajorVersion >= 5)
        return "Global\\";
    return "";
}

bool SetThreadName(const char* name)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    NT_TIB* tib = reinterpret_cast<NT_TIB*>(NtCurrentTeb());
#pragma GCC diagnostic pop
    // A taken slot ends the call before the description is touched. A null name leaves the slot
    // empty, so a later call can still set one.
    if (tib->ArbitraryUserPointer != nullptr)
        return false;
    tib->ArbitraryUserPointer = const_cast<char*>(name);

    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    // Looked up at run time because older Windows versions lack SetThreadDescription; there just
    // the slot is filled.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto set = kernel ? reinterpret_cast<SetDescription>(
                            reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetThreadDescription")))
                      : nullptr;
    if (set && name) {
        wchar_t wide[128];
        if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 128) > 0) {
            wide[127] = 0;
            set(GetCurrentThread(), wide);
        }
    }
    return true;
}

bool FileExists(LPCSTR path)
{
    return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsExistingFile(LPCSTR path)
{
    if (!path)
        return false;
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

CString LoadStringFromOwnModule(UINT id)
{
    MEMORY_BASIC_INFORMATION info = {};
    HMODULE module = nullptr;
    static const char marker = 0;  // lies in this code's module
    // For an address inside a loaded image the allocation base is its load address, which is also
    // its HMODULE, in a DLL as in a program.
    if (VirtualQuery(&marker, &info, sizeof info))
        module = static_cast<HMODULE>(info.AllocationBase);
    char text[1024];
    int n = LoadStringA(module, id, text, sizeof text);
    return n > 0 ? CString(text) : CString();
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

CString LoadText(UINT id, LPCSTR fallback)
{
    CString text;
    // A string that exists but is empty counts as missing.
    if (!text.LoadString(id) || text.IsEmpty())
        text = fallback;
    return text;
}
