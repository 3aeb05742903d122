// Shared argument block, process image path, version resources, single-instance mutex.
#include "KWFSharedMem.h"
#include "KWFTrace.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <cstring>
#include <mutex>
#include <vector>

// ---- shared memory -------------------------------------------------------------------
CKWFSharedMemBase::~CKWFSharedMemBase()
{
    Unmap();
}

// Needs a name and a size and refuses to map twice, so an object holds at most one mapping and one
// view. The members are set only after both steps succeed.
HRESULT CKWFSharedMemBase::Map()
{
    if (m_view || m_mapping || m_size == 0 || m_name.IsEmpty())
        return E_FAIL;
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, m_size, m_name);
    if (!mapping)
        return E_FAIL;
    // Must be read straight after the creation: an existing mapping of that name also gives a
    // valid handle, and the error code alone tells the difference.
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view) {
        CloseHandle(mapping);
        return E_FAIL;
    }
    // Only the process that created the block clears it; one that joins must not wipe what others
    // have stored.
    if (!existed)
        std::memset(view, 0, m_size);
    m_mapping = mapping;
    m_view = view;
    return S_OK;
}

HRESULT CKWFSharedMemBase::Unmap()
{
    if (!m_mapping && !m_view)
        return E_FAIL;
    // The view keeps the mapping object alive by itself, so the handle may be closed before the
    // view.
    if (m_mapping)
        CloseHandle(m_mapping);
    if (m_view)
        UnmapViewOfFile(m_view);
    m_mapping = nullptr;
    m_view = nullptr;
    return S_OK;
}

CString CKWFGlobalSharedMem::GetGlobalName()
{
    CString path = GetProcessImagePath();
    // "C:\App\Tool.EXE" gives "tool.exe". When there is no backslash, ReverseFind returns -1 and
    // the whole text is kept. Lower case matters because names of kernel objects are
    // case-sensitive.
    CString name = path.Mid(path.ReverseFind('\\') + 1);
    name.MakeLower();
    return name + "_KWF_MMF_SMEM_GLOBAL";
}

CKWFGlobalSharedMem::CKWFGlobalSharedMem() : CKWFSharedMemBase(GetGlobalName(), KWF_SMEM_SIZE)
{
    // The result is dropped: after a failure the view stays null, and the accessors below answer
    // with null or an empty string.
    Map();
}

volatile LONG* CKWFGlobalSharedMem::GetRotationCounter() const
{
    return m_view ? reinterpret_cast<volatile LONG*>(GetView() + KWF_SMEM_COUNTER_OFFSET) : nullptr;
}

CString CKWFGlobalSharedMem::GetArgument(int slot) const
{
    if (!m_view || slot < 0 || slot >= int(KWF_SMEM_SLOTS))
        return CString();
    const char* p = reinterpret_cast<const char*>(GetView() + KWF_SMEM_SLOT_OFFSET + slot * KWF_SMEM_SLOT_SIZE);
    // The length is capped at the slot size, so a slot without a terminator is not read into its
    // neighbour.
    return CString(p, int(strnlen(p, KWF_SMEM_SLOT_SIZE)));
}

// Constructed during static initialisation. GetProcessImagePath keeps its state in function-local
// statics, so it already works at that time.
CKWFGlobalSharedMem g_GlobalSharedMem;

void ClearArgumentBlock(CKWFSharedMemBase& block)
{
    // Bytes before the slot area are left as they are.
    if (BYTE* view = block.GetView())
        std::memset(view + KWF_SMEM_SLOT_OFFSET, 0, KWF_SMEM_SIZE - KWF_SMEM_SLOT_OFFSET);
}

void StoreArgument(int slot, CKWFSharedMemBase& block, LPCSTR text)
{
    BYTE* view = block.GetView();
    if (!view || slot < 0 || slot >= int(KWF_SMEM_SLOTS) || block.GetSize() < KWF_SMEM_SIZE)
        return;
    char* dst = reinterpret_cast<char*>(view + KWF_SMEM_SLOT_OFFSET + slot * KWF_SMEM_SLOT_SIZE);
    // strncpy fills the rest of the slot with zeros, so nothing of a longer earlier text remains.
    // Text that fills the slot gets no terminator from it, which is why the last byte is set
    // below. Null is stored as empty text.
    std::strncpy(dst, text ? text : "", KWF_SMEM_SLOT_SIZE);
    dst[KWF_SMEM_SLOT_SIZE - 1] = 0;
}

// Succeeds only for the first holder of the name. The caller must keep the handle open, because
// the mutex vanishes with its last handle and the next process would then count as first.
bool CreateSingleInstanceMutex(HANDLE* handle, LPCSTR name)
{
    if (!handle)
        return false;
    *handle = CreateMutexA(nullptr, TRUE, name);
    if (!*handle)
        return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // The name is taken: our extra handle is closed so that it does not keep the mutex alive
        // after the first holder has ended.
        CloseHandle(*handle);
        *handle = nullptr;
        return false;
    }
    return true;
}

// ---- process image path --------------------------------------------------------------
namespace {
CString longPath(const char* path)
{
    char buf[MAX_PATH];
    DWORD n = GetLongPathNameA(path, buf, MAX_PATH);
    // The call returns 0 on failure and the needed size when the buffer is too small; in both
    // cases the path is kept as given.
    return n && n < MAX_PATH ? CString(buf) : CString(path);
}

// Walks the process list with PSAPI until the current process; empty when that fails.
bool imagePathByPsapi(CString& out)
{
    HMODULE psapi = LoadLibraryA("PSAPI.DLL");
    if (!psapi)
        return false;
    using EnumProcessesFn = BOOL(WINAPI*)(DWORD*, DWORD, DWORD*);
    using EnumProcessModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
    using GetModuleFileNameExFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);
    auto enumProcesses = reinterpret_cast<EnumProcessesFn>(GetProcAddress(psapi, "EnumProcesses"));
    auto enumModules = reinterpret_cast<EnumProcessModulesFn>(GetProcAddress(psapi, "EnumProcessModules"));
    auto moduleFileName = reinterpret_cast<GetModuleFileNameExFn>(GetProcAddress(psapi, "GetModuleFileNameExA"));
    bool found = false;
    if (enumProcesses && enumModules && moduleFileName) {
        std::vector<DWORD> pids(1024);
        DWORD bytes = 0;
        // A completely filled buffer may mean a cut-off list, so it is doubled and asked again:
        // 1024 ids take 4096 bytes, and if 4096 come back the next try has room for 2048. The
        // growth stops at 65536 ids.
        while (enumProcesses(pids.data(), DWORD(pids.size() * sizeof(DWORD)), &bytes) &&
               bytes == pids.size() * sizeof(DWORD) && pids.size() < 65536)
            pids.resize(pids.size() * 2);
        const DWORD self = GetCurrentProcessId();
        for (size_t i = 0; i < bytes / sizeof(DWORD) && !found; ++i) {
            if (pids[i] != self)
                continue;
            // Finding the process counts as success even when its path cannot be read. The result
            // is then "UNKNOWN", and the toolhelp walk is not tried.
            found = true;
            CString name = "UNKNOWN";
            if (HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, self)) {
                HMODULE first = nullptr;
                DWORD needed = 0;
                char path[MAX_PATH];
                // There is room for one module only, which is enough because the first one listed
                // is the executable.
                if (enumModules(process, &first, sizeof first, &needed) && first &&
                    moduleFileName(process, first, path, MAX_PATH))
                    name = path;
                CloseHandle(process);
            }
            out = name;
        }
    }
    FreeLibrary(psapi);
    return found;
}

// The same walk with the toolhelp functions (systems without PSAPI).
bool imagePathByToolhelp(CString& out)
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32 entry{};
    // Process32First fails unless the structure size is filled in.
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL ok = Process32First(snap, &entry); ok && !found; ok = Process32Next(snap, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) {
            out = entry.szExeFile;
            found = true;
        }
    }
    CloseHandle(snap);
    return found;
}
}  // namespace

// The path is looked up once per process and kept; call_once makes other threads wait for that
// first run. If both walks fail, the static buffer stays empty and later calls return an empty
// string without trying again.
CString GetProcessImagePath()
{
    static char s_path[MAX_PATH];
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        CString path;
        if (imagePathByPsapi(path) || imagePathByToolhelp(path)) {
            // "UNKNOWN" is a marker and not a path, so it is not expanded.
            CString full = path == "UNKNOWN" ? path : longPath(path);
            lstrcpynA(s_path, full, MAX_PATH);
        }
    });
    return CString(s_path);
}

// ---- version resource ----------------------------------------------------------------
CKWFVersionResource::CKWFVersionResource() = default;

CKWFVersionResource::~CKWFVersionResource()
{
    delete[] m_block;
}

bool CKWFVersionResource::Load(LPCSTR filePath)
{
    // The fields are reset before anything can fail, so a failed load shows no values from the
    // file before. Code page 1252 and language 0 stay in force when the file names no translation.
    m_codePage = 1252;
    m_language = 0;
    std::memset(&m_fixed, 0, sizeof m_fixed);
    std::memset(m_productParts, 0, sizeof m_productParts);
    m_productVersion = m_fileVersion = 0;
    m_buildTime.Empty();
    delete[] m_block;
    m_block = nullptr;
    if (!filePath)
        return false;

    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(filePath, &handle);
    if (!size)
        return false;
    m_block = new BYTE[size];
    if (!GetFileVersionInfoA(filePath, 0, size, m_block)) {
        delete[] m_block;
        m_block = nullptr;
        return false;
    }
    void* p = nullptr;
    UINT len = 0;
    if (VerQueryValueA(m_block, "\\", &p, &len) && p && len >= sizeof(VS_FIXEDFILEINFO))
        std::memcpy(&m_fixed, p, sizeof m_fixed);
    if (VerQueryValueA(m_block, "\\VarFileInfo\\Translation", &p, &len) && p && len >= 4) {
        // The first translation pair is used, language before code page; further pairs are
        // ignored.
        const WORD* t = static_cast<const WORD*>(p);
        m_language = t[0];
        m_codePage = t[1];
    }
    // m_fixed was zeroed above, so this also catches a block without fixed version information.
    if (m_fixed.dwSignature != 0xFEEF04BD)
        return false;
    m_productParts[0] = HIWORD(m_fixed.dwProductVersionMS);
    m_productParts[1] = LOWORD(m_fixed.dwProductVersionMS);
    m_productParts[2] = LOWORD(m_fixed.dwProductVersionLS);
    m_productParts[3] = HIWORD(m_fixed.dwProductVersionLS);
    // The widening before the shift keeps the upper half. 0x00010002 and 0x00030004 become
    // 0x0001000200030004, so two versions can be compared as plain numbers.
    m_productVersion = (ULONGLONG(m_fixed.dwProductVersionMS) << 32) | m_fixed.dwProductVersionLS;
    m_fileVersion = (ULONGLONG(m_fixed.dwFileVersionMS) << 32) | m_fixed.dwFileVersionLS;
    // Comes after the translation was read, because GetString builds its query from the language
    // and code page.
    m_buildTime = GetString("buildtime");
    return true;
}

bool CKWFVersionResource::LoadFromModule(LPCSTR moduleName)
{
    HMODULE module = GetModuleHandleA(moduleName);
    if (!module)
        return false;
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    // A length of MAX_PATH means that the path was cut off, and a cut path would name the wrong
    // file.
    if (!n || n >= MAX_PATH)
        return false;
    return Load(longPath(path));
}

bool CKWFVersionResource::LoadOwn()
{
    return Load(GetProcessImagePath());
}

CString CKWFVersionResource::GetString(LPCSTR key) const
{
    if (!m_block || !key)
        return CString();
    CString query;
    // The table name is language and code page as four hex digits each: 0x0409 and 0x04b0 give
    // "\StringFileInfo\040904b0\" followed by the key. The defaults give "000004e4".
    query.Format("\\StringFileInfo\\%04x%04x\\%s", m_language, m_codePage, key);
    void* p = nullptr;
    UINT len = 0;
    if (!VerQueryValueA(m_block, query, &p, &len) || !p || !len)
        return CString();
    const char* text = static_cast<const char*>(p);
    // The reported length can include the terminator, so the text ends at the first zero or at
    // that length, whichever comes first.
    return CString(text, int(strnlen(text, len)));
}

CString CKWFVersionResource::GetVersionText(bool product) const
{
    return GetString(product ? "ProductVersion" : "FileVersion");
}

IMPLEMENT_DYNCREATE(CDWordArrayEx, CDWordArray)
IMPLEMENT_DYNCREATE(CStringArrayEx, CStringArray)
