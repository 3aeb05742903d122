/*
 * Creates DirectShow filters by class id, from module files listed in a process-wide table or
 * through COM registration. Managers share that table: the constructor adds the built-in rows that
 * are missing, and the destructor of the last manager unloads the modules that agree to go.
 * CreateFilter looks up the row, loads its module on first use, keeps the handle in the row and
 * asks the module's class factory for the filter. Where several locks are held, they are taken in
 * the order manager, table, row; new code has to keep that order to avoid deadlock.
 */
#include "DSLibFiltersManager.h"
#include "DSLibTrace.h"

#include <memory>
#include <vector>

namespace {

// ---- the built-in table --------------------------------------------------------------------
// Rows whose filter is a system component carry the standard class id and no module file:
// they are created through their registration. Outside modules that are not shipped carry
// an id of their own and no module file, so creating one fails cleanly unless such a
// module was installed and registered.
struct BuiltInRow {
    const CLSID* clsid;
    const char* fileName;
    const wchar_t* friendlyName;
};

// The array size comes from the class. A count larger than the number of rows here would leave
// null class id pointers at the end, which AddMissingRows dereferences, so change both together.
const BuiltInRow kBuiltInRows[CDSLibFiltersManager::BuiltInRows] = {
    {&CLSID_DSLibVideoEncoderMpeg4Asp, "", L"KW MPEG-4 ASP Video Encoder"},
    {&CLSID_DSLibVideoDecoderMpeg4Asp, "", L"KW MPEG-4 ASP Video Decoder"},
    {&CLSID_DSLibAviWriterOld, "", L"KW AVI Writer"},
    {&CLSID_KwAviWriterMS, "KwAviWriterMS.ax", L"KW AVI WriterMs"},
    {&CLSID_InfTee, "", L"Infinite Pin Tee Filter"},
    {&CLSID_DSLibMp3EncoderLib, "KwMp3Encoder.ax", L"KW MP3 Encoder"},
    {&CLSID_DSLibAudioFileWriter, "KwAudioWriter.ax", L"KW Audio File Writer"},
    {&CLSID_KwHttpRadio, "KwHttpRadio.ax", L"Http Ogg and Mp3 radio source"},
    {&CLSID_DSLibMpegVideoDecoderAlt, "KwMpegVideoDecoder.ax", L"KW MPEG Video Decoder"},
    {&CLSID_DSLibMvrSource, "", L"KW DVD-VR Source"},
    {&CLSID_KWDvdPlusSource, "KWDvdPlusSource.ax", L"KW DVD(Plus) Source Filter"},
    {&CLSID_DSLibStreamPuller, "", L"KW Stream Puller"},
    {&CLSID_DSLibMpeg4VideoEncoder, "", L"KW MPEG-4 Video Encoder"},
    {&CLSID_DSLibMpeg4VideoDecoder, "", L"KW MPEG-4 Video Decoder"},
    {&CLSID_DSLibAc3Decoder, "KwAc3Decoder.ax", L"KW AC-3 Audio Decoder"},
    {&CLSID_DSLibAviKeyFinder, "", L"KW AVI Key Finder"},
    {&CLSID_DSLibAudioTimeShifter, "", L"KW Audio Time Shifter"},
    {&CLSID_ACMWrapper, "", L"ACM Wrapper"},
    {&CLSID_DSLibVorbisEncoder, "KwOggVorbisEncoder.ax", L"KW Ogg Vorbis Encoder"},
    {&CLSID_DSLibWmFrameRateCorrector, "", L"KW WM Frame Rate Corrector"},
    {&CLSID_DSLibMp3EncoderAcm, "KwMp3AcmEncoder.ax", L"KW MP3 ACM Encoder"},
    {&CLSID_DSLibAmrDecoder, "", L"KW AMR Audio Decoder"},
    {&CLSID_DSLibAmrEncoder, "", L"KW AMR Audio Encoder"},
    {&CLSID_DSLibMp4Source, "", L"KW MP4 Source"},
    {&CLSID_DSLibMp4Writer, "", L"KW MP4 Writer"},
    {&CLSID_DSLibCdAudioSource, "KwCdAudioSource.ax", L"KW CD Audio Source"},
    {&CLSID_DSLibAudioVisualisation, "KwVisualization.ax", L"KW Audio Visualisation"},
    {&CLSID_DSLibTestRenderer, "KwTestRenderer.ax", L"KW Test Renderer"},
    {&CLSID_DSLibAacEncoder, "", L"KW AAC Audio Encoder"},
    {&CLSID_DSLibAacDecoder, "", L"KW AAC Audio Decoder"},
    {&CLSID_DSLibG726Codec, "", L"KW G.726 Audio Codec"},
    {&CLSID_KVR9LPCMDecoder, "KVR9LPCMDecoder.ax", L"KW LPCM DVD Audio decoder"},
    {&CLSID_DSLibDeinterlacer, "", L"KW Video Deinterlacer"},
    {&CLSID_MPEG1Splitter, "", L"MPEG-I Stream Splitter"},
    {&CLSID_CMpegAudioCodec, "", L"MPEG Audio Decoder"},
    {&CLSID_CMpegVideoCodec, "", L"MPEG Video Decoder"},
    {&CLSID_DSLibMpegMuxEncoder, "", L"KW MPEG Multiplexer"},
    {&CLSID_DSLibMpegVideoEncoder, "", L"KW MPEG Video Encoder"},
    {&CLSID_DSLibMpegAudioEncoder, "", L"KW MPEG Audio Encoder"},
};

// ---- the process-wide table, guarded by one lock -------------------------------------------
struct FilterTable {
    FilterTable() { InitializeCriticalSection(&lock); }
    ~FilterTable() { DeleteCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    // Rows are held by pointer because each contains a critical section, which must not move in
    // memory when the vector grows or shrinks.
    std::vector<std::unique_ptr<FilterModuleEntry>> rows;
    // Empty until computed, or when the last attempt failed; otherwise it ends with a backslash.
    CString programFolder;
    // The number of live managers; the modules are unloaded when it returns to zero.
    unsigned long long users = 0;
};

FilterTable& Table()
{
    // Built on first use, so a manager that is itself a static object in another source file still
    // finds the table ready.
    static FilterTable table;
    return table;
}

// Holds the table's lock for a scope. Critical sections can be entered again by the thread that
// owns them, so methods holding this lock may call others that take it.
class TableLock {
public:
    TableLock() { EnterCriticalSection(&Table().lock); }
    ~TableLock() { LeaveCriticalSection(&Table().lock); }
};

// The same for a lock given by pointer; it serves both the managers and the single rows.
class ObjectLock {
public:
    explicit ObjectLock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
    ~ObjectLock() { LeaveCriticalSection(m_cs); }

private:
    CRITICAL_SECTION* m_cs;
};

CString ComputeProgramFolder()
{
    char path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    // A return value equal to the buffer size means the path was cut; an empty folder is returned
    // instead of a wrong one.
    if (n == 0 || n >= sizeof(path))
        return CString();
    char drive[_MAX_DRIVE], dir[_MAX_DIR * 2];
    _splitpath(path, drive, dir, nullptr, nullptr);
    // Drive and directory without the file name: C:\Apps\Player\player.exe gives C:\Apps\Player\,
    // and the kept backslash lets LoadTableModule append a file name directly.
    CString folder;
    folder.Format("%s%s", drive, dir);
    return folder;
}

// A module file name of the table is a plain file name; anything with a folder part or a
// drive is refused.
bool IsPlainFileName(const CString& name)
{
    return name.FindOneOf("\\/:") < 0 && name != "." && name != "..";
}

// Loads a module of the table: first by full path from the program's folder, then from the
// safe search directories (application folder, system folder, folders added by the
// program); never from the current folder or PATH.
HMODULE LoadTableModule(const CString& folder, const CString& fileName)
{
    // Has to come before the name is joined to any folder, since a name like ..\x.ax would lead
    // out of it.
    if (!IsPlainFileName(fileName))
        return nullptr;
    if (!folder.IsEmpty()) {
        // With this flag and a full path, the DLLs the module depends on are looked for in the
        // module's own folder first.
        HMODULE h = LoadLibraryExA(folder + fileName, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (h != nullptr)
            return h;
    }
    HMODULE h = LoadLibraryExA(fileName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // Only this error leads to the fallback; a module that is simply not found returns null at
    // once.
    if (h == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
        // The search flags are not available: the system folder by full path.
        char system[MAX_PATH];
        UINT n = GetSystemDirectoryA(system, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            CString full;
            full.Format("%s\\%s", system, (LPCSTR)fileName);
            h = LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        }
    }
    return h;
}

FARPROC ModuleExport(HMODULE module, const char* name)
{
    return GetProcAddress(module, name);
}

} // namespace

// ---- FilterModuleEntry ----------------------------------------------------------------------

FilterModuleEntry::FilterModuleEntry() : m_clsid(GUID_NULL), m_hModule(nullptr)
{
    InitializeCriticalSection(&m_lock);
}

// Delegating to the default constructor initialises this object's own lock; the lock of the other
// entry is used but not copied. The module handle is copied without adding a load reference.
FilterModuleEntry::FilterModuleEntry(const FilterModuleEntry& other) : FilterModuleEntry()
{
    ObjectLock lock(&other.m_lock);
    m_clsid = other.m_clsid;
    m_fileName = other.m_fileName;
    m_friendlyName = other.m_friendlyName;
    m_hModule = other.m_hModule;
}

FilterModuleEntry& FilterModuleEntry::operator=(const FilterModuleEntry& other)
{
    if (this == &other)
        return *this;
    // The values are read into locals first, so the two entries' locks are not held together;
    // otherwise a = b on one thread and b = a on another could deadlock.
    CLSID clsid = other.GetClsid();
    CString fileName = other.GetFileName();
    std::wstring friendly;
    HMODULE module;
    {
        ObjectLock lock(&other.m_lock);
        friendly = other.m_friendlyName;
        module = other.m_hModule;
    }
    ObjectLock lock(&m_lock);
    m_clsid = clsid;
    m_fileName = fileName;
    m_friendlyName = friendly;
    m_hModule = module;
    return *this;
}

FilterModuleEntry::~FilterModuleEntry()
{
    DeleteCriticalSection(&m_lock);
}

HRESULT FilterModuleEntry::Set(REFCLSID clsid, LPCSTR fileName, LPCWSTR friendlyName)
{
    ObjectLock lock(&m_lock);
    // Cleared before the arguments are checked, so a refused call leaves an empty entry and not
    // the old one. The module handle is only forgotten, not freed. An empty file name is accepted
    // and means a registered class; only a null one is refused.
    m_clsid = GUID_NULL;
    m_fileName.Empty();
    m_friendlyName.clear();
    m_hModule = nullptr;
    if (IsEqualGUID(clsid, GUID_NULL) || fileName == nullptr || friendlyName == nullptr)
        return E_INVALIDARG;
    m_clsid = clsid;
    m_fileName = fileName;
    m_friendlyName = friendlyName;
    return S_OK;
}

void FilterModuleEntry::Clear()
{
    // Like Set, this drops the module handle without freeing the library.
    ObjectLock lock(&m_lock);
    m_clsid = GUID_NULL;
    m_fileName.Empty();
    m_friendlyName.clear();
    m_hModule = nullptr;
}

CLSID FilterModuleEntry::GetClsid() const
{
    ObjectLock lock(&m_lock);
    return m_clsid;
}

CString FilterModuleEntry::GetFileName() const
{
    ObjectLock lock(&m_lock);
    return m_fileName;
}

LPCWSTR FilterModuleEntry::GetFriendlyName() const
{
    // The lock covers only the fetching of the pointer. It points into the entry's own string, so
    // it is good only until the entry is changed or destroyed.
    ObjectLock lock(&m_lock);
    return m_friendlyName.c_str();
}

HMODULE FilterModuleEntry::GetModule() const
{
    ObjectLock lock(&m_lock);
    return m_hModule;
}

void FilterModuleEntry::SetModule(HMODULE module)
{
    // Stores the handle as given; neither the old nor the new module is freed or referenced here,
    // which is left to CreateFilter and UnloadModules.
    ObjectLock lock(&m_lock);
    m_hModule = module;
}

// ---- CDSLibFiltersManager -------------------------------------------------------------------

CDSLibFiltersManager::CDSLibFiltersManager()
{
    InitializeCriticalSection(&m_lock);
    // Both locks stay held to the end, so another manager cannot drop to zero users and unload
    // between adding the rows and counting this one. AddMissingRows takes the same locks again on
    // this thread.
    ObjectLock own(&m_lock);
    TableLock table;
    AddMissingRows();
    if (Table().programFolder.IsEmpty())
        Table().programFolder = ComputeProgramFolder();
    ++Table().users;
}

CDSLibFiltersManager::~CDSLibFiltersManager()
{
    {
        // The inner block makes both guards let go before the critical section is deleted below.
        ObjectLock own(&m_lock);
        TableLock table;
        // Only the last manager unloads, since the others still rely on the shared rows.
        if (Table().users > 0 && --Table().users == 0)
            UnloadModules();
    }
    DeleteCriticalSection(&m_lock);
}

void CDSLibFiltersManager::AddMissingRows()
{
    // Rows already present are kept, with any module they have loaded, because AddEntry does not
    // replace them.
    for (const BuiltInRow& row : kBuiltInRows)
        AddEntry(*row.clsid, row.fileName, row.friendlyName);
}

// Returns 0 for a row added and 1 for a class id already in the table. Both are success codes, so
// a caller that cares must compare the value and not use SUCCEEDED.
HRESULT CDSLibFiltersManager::AddEntry(REFCLSID clsid, LPCSTR fileName, LPCWSTR friendlyName)
{
    ObjectLock own(&m_lock);
    // Built and checked before the table is locked; an invalid row fails without touching the
    // table.
    auto row = std::make_unique<FilterModuleEntry>();
    HRESULT hr = row->Set(clsid, fileName, friendlyName);
    if (FAILED(hr))
        return hr;
    TableLock table;
    // Searched under the same lock as the insertion, so two managers cannot both add the same
    // class id. The existing row keeps its file and friendly name.
    if (FindEntry(clsid) == S_OK)
        return 1;
    Table().rows.push_back(std::move(row));
    return 0;
}

// Linear search by class id; the index may be omitted to test for presence only. An index stays
// valid only while the caller holds the table's lock, because UnloadModules erases rows; the
// callers that use one take the lock first.
HRESULT CDSLibFiltersManager::FindEntry(REFCLSID clsid, size_t* index)
{
    TableLock table;
    const auto& rows = Table().rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (IsEqualGUID(rows[i]->GetClsid(), clsid)) {
            if (index != nullptr)
                *index = i;
            return S_OK;
        }
    }
    return E_FAIL;
}

LPCWSTR CDSLibFiltersManager::GetFriendlyName(REFCLSID clsid)
{
    ObjectLock own(&m_lock);
    TableLock table;
    size_t index;
    if (FindEntry(clsid, &index) != S_OK)
        return nullptr;
    // The pointer belongs to the row, so it ends with the row when UnloadModules erases it. An
    // unknown class id gives null.
    return Table().rows[index]->GetFriendlyName();
}

// Does by hand what COM does for a registered class: asks the module's DllGetClassObject for a
// class factory and the factory for the filter. On success the caller owns one reference; on
// failure after the argument check the output is null. The module must stay loaded as long as the
// filter lives.
HRESULT CreateFilterFromModule(IBaseFilter** ppFilter, HMODULE module, REFCLSID clsid)
{
    if (ppFilter == nullptr || module == nullptr)
        return E_POINTER;
    *ppFilter = nullptr;
    typedef HRESULT(STDAPICALLTYPE * GetClassObjectFn)(REFCLSID, REFIID, void**);
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void (*)()>(ModuleExport(module, "DllGetClassObject")));
    // DllCanUnloadNow is not called here, but UnloadModules needs it to learn when the module may
    // go, so a module without it is refused.
    if (getClassObject == nullptr || ModuleExport(module, "DllCanUnloadNow") == nullptr)
        return E_INVALIDARG;
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    // Covers a module that reports success without giving an object; the filter is checked in the
    // same way below.
    if (factory == nullptr)
        return E_FAIL;
    IBaseFilter* filter = nullptr;
    hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    // The factory is needed for this one call only, so it is released before the result is
    // examined and no path leaks it.
    factory->Release();
    if (FAILED(hr)) {
        if (filter != nullptr)
            filter->Release();
        return hr;
    }
    if (filter == nullptr)
        return E_FAIL;
    *ppFilter = filter;
    return S_OK;
}

// Tries the module named by the table row first and the registered class second. The output is set
// to null before anything else can fail, and any success code is returned as plain S_OK.
HRESULT CDSLibFiltersManager::CreateFilter(REFCLSID clsid, IBaseFilter** ppFilter)
{
    if (ppFilter == nullptr)
        return E_POINTER;
    *ppFilter = nullptr;
    if (IsEqualGUID(clsid, GUID_NULL))
        return E_INVALIDARG;

    // Held to the end, through the registered class as well, so creations on one manager run one
    // after another.
    ObjectLock own(&m_lock);
    {
        // The table's lock covers the module load and the module's class factory, not the
        // registered class below (which may wait for another apartment).
        TableLock table;
        size_t index;
        FilterModuleEntry* row = nullptr;
        if (FindEntry(clsid, &index) == S_OK)
            row = Table().rows[index].get();

        // A row without a module file stands for a registered class.
        if (row != nullptr && !row->GetFileName().IsEmpty()) {
            CString fileName = row->GetFileName();
            // Too short to be a module name; refused outright, without trying the registered
            // class.
            if (fileName.GetLength() < 3)
                return DSLIB_TRACEHR(E_INVALIDARG);
            HMODULE module = row->GetModule();
            // Already loaded by an earlier call. If creation fails now, the module stays recorded,
            // since other filters may be running from it.
            if (module != nullptr) {
                HRESULT hr = CreateFilterFromModule(ppFilter, module, clsid);
                return SUCCEEDED(hr) ? S_OK : DSLIB_TRACEHR(hr);
            }
            // If no file can be loaded, control leaves the block and the class id is tried through
            // its registration.
            module = LoadTableModule(Table().programFolder, fileName);
            if (module != nullptr) {
                HRESULT hr = CreateFilterFromModule(ppFilter, module, clsid);
                if (FAILED(hr)) {
                    // Not recorded; the load is undone so a later attempt starts afresh.
                    FreeLibrary(module);
                    return DSLIB_TRACEHR(hr);
                }
                // Recorded only after a filter was created. The row now stands for one load
                // reference, which UnloadModules gives back.
                row->SetModule(module);
                return S_OK;
            }
        }
    }
    // Reached for a class id not in the table, a row without a file name, or a module that could
    // not be loaded.
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(ppFilter));
    if (FAILED(hr)) {
        *ppFilter = nullptr;
        return DSLIB_TRACEHR(hr);
    }
    return S_OK;
}

// Asks each loaded module whether it may go and frees those that answer S_OK, then erases the rows
// that have no module, including those that never loaded one. A module still in use keeps its row
// and handle, so a later manager finds it again. S_OK means the table is now empty, S_FALSE that
// some modules remain.
HRESULT CDSLibFiltersManager::UnloadModules()
{
    ObjectLock own(&m_lock);
    TableLock table;
    auto& rows = Table().rows;
    bool stays = false;
    for (auto& row : rows) {
        HMODULE module = row->GetModule();
        if (module == nullptr)
            continue;
        typedef HRESULT(STDAPICALLTYPE * CanUnloadFn)();
        auto canUnload = reinterpret_cast<CanUnloadFn>(reinterpret_cast<void (*)()>(ModuleExport(module, "DllCanUnloadNow")));
        // Without the export there is no way to ask, so the module stays loaded.
        if (canUnload == nullptr) {
            stays = true;
        } else if (canUnload() == S_OK) {
            FreeLibrary(module);
            row->SetModule(nullptr);
        }
    }
    // Runs from the end so that erasing a row does not shift those still to be visited.
    for (size_t i = rows.size(); i-- > 0;) {
        if (rows[i]->GetModule() == nullptr)
            rows.erase(rows.begin() + (ptrdiff_t)i);
    }
    return (!rows.empty() || stays) ? S_FALSE : S_OK;
}

CString CDSLibFiltersManager::GetProgramFolder()
{
    TableLock table;
    // Tries again if the constructor could not determine the folder; the result may still be
    // empty.
    if (Table().programFolder.IsEmpty())
        Table().programFolder = ComputeProgramFolder();
    return Table().programFolder;
}

size_t CDSLibFiltersManager::GetEntryCount()
{
    // The count is a snapshot; it may change as soon as the lock is released.
    TableLock table;
    return Table().rows.size();
}
