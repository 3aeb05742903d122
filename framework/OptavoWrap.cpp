// The disc library wrapper: library loading, callback dispatch, drive and tree objects.
#include "OptavoWrap.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "KWFTrace.h"

namespace Optavo {

// ---- library ------------------------------------------------------------------------------
namespace {

// Loads the disc library and resolves its entry points in the constructor. The result is all or
// nothing: either ok is true and the pointers in fn are set, or ok is false, fn holds no pointers
// and error holds a system error code for the message shown later.
struct LoadedLibrary {
    LibraryFunctions fn;
    bool ok = false;
    DWORD error = 0;

    LoadedLibrary()
    {
        // By full path from the program's folder only: a DLL of that name in the current
        // folder or on PATH is never loaded.
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        // GetModuleFileNameA returns the buffer size when it has to cut the path, so n equal to
        // MAX_PATH counts as failure along with 0. A cut path would name the wrong folder.
        char* slash = n > 0 && n < MAX_PATH ? strrchr(path, '\\') : nullptr;
        static const char kName[] = "Optavo.dll";
        // sizeof kName is 11, as it includes the terminating zero, so the folder with its
        // backslash may take up to 249 of the 260 characters. "C:\App\" needs 7 + 11 = 18 and
        // passes.
        if (!slash || size_t(slash + 1 - path) + sizeof kName > sizeof path) {
            error = ERROR_FILENAME_EXCED_RANGE;
            return;
        }
        memcpy(slash + 1, kName, sizeof kName);
        // With a full path, this flag makes Windows look for the DLLs that the library itself
        // needs in the library's folder instead of the folder of the program file.
        HMODULE mod = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!mod) {
            error = GetLastError();
            return;
        }
        bool all = true;
// Expanded once for each name in OPTAVO_FUNCTION_LIST. The member of fn and the exported function
// share one name, so a new entry in that list is resolved here without further code, and an
// installed DLL that lacks it is rejected as a whole.
#define OPTAVO_LOAD(name)                                                      \
    fn.name = reinterpret_cast<decltype(fn.name)>(GetProcAddress(mod, #name)); \
    all = all && fn.name != nullptr;
        OPTAVO_FUNCTION_LIST(OPTAVO_LOAD)
#undef OPTAVO_LOAD
        if (!all) {
            // The error is set by hand because GetLastError could already belong to a later,
            // successful lookup. The table is emptied after FreeLibrary so that no pointer into
            // the unloaded module remains.
            error = ERROR_PROC_NOT_FOUND;
            FreeLibrary(mod);
            fn = LibraryFunctions{};
            return;
        }
        ok = true;  // stays loaded for the life of the process
    }
};

// The first call from any thread does the loading and the others wait for it. A failure is kept as
// well: the DLL is not tried again until the program restarts.
const LoadedLibrary& Loaded()
{
    static LoadedLibrary lib;  // initialised once, thread-safe
    return lib;
}

// Indexed by the library's error number, 0 to 20, in step with kErrorTexts. A new number needs an
// entry at the same position in both arrays, since ErrorNumberText checks its index against this
// one only.
const char* const kErrorNames[] = {"EN_SUCCESS",
                                   "EN_FAILURE",
                                   "EN_INVALID_INPUT_PARAMETER",
                                   "EN_INVALID_STATE",
                                   "EN_MEMORY_ALLOCATION_FAILED",
                                   "EN_SYSTEM_CALL_FAILED",
                                   "EN_SCSI_TRANSPORT_FAILED",
                                   "EN_SCSI_DEVICE_BUSY",
                                   "EN_SCSI_CDB_FAILED",
                                   "EN_SCSI_DEVICE_INVALID_TYPE",
                                   "EN_INVALID_RESPONSE",
                                   "EN_BUFFER_UNDERRUN",
                                   "EN_INVALID_EXCEPTION",
                                   "EN_ACCESS_TO_FEATURE_DENIED",
                                   "EN_USER_EXCEPTION",
                                   "EN_PATH_TOO_LONG",
                                   "EN_UNDER_CONSTRUCTION",
                                   "EN_NOT_FOUND",
                                   "EN_FILE_TOO_BIG",
                                   "EN_NOT_IMPLEMENTED",
                                   "EN_RANGE"};
const char* const kErrorTexts[] = {
    "Nothing really happened, operation completed successfuly",
    "Undefined error happened, something goes really wrong",
    "User input parameter is not valid",
    "The state of the object is not valid for current operation",
    "Memory allocation failed",
    "System call failed, check SystemError pointer to system error value",
    "SCSI transport internal error",
    "SCSI device is busy for a while",
    "SCSI CDB delivery failed, check CDB_FAILURE_INFORMATION for details",
    "SCSI device of this type is not supported",
    "Something really unsupposed returned",
    "Buffer underrun happened",
    "Exception was not allocated",
    "Access to feature denied b/s of the wrong version",
    "This is not a real exception just the result of user interaction",
    "File path is too long",
    "This feature is still under construction",
    "Operation could not be performed b/s either device or requested parameter not found",
    "File is too big for the requested operation",
    "Feature is not implemented yet",
    "Passed range is not valid"};

// The error record the wrapper writes when the library cannot be used.
void SetNoLibrary(DWORD& en, DWORD& se, char* et)
{
    // Gives a missing library the same shape as a failed library call, so callers need no separate
    // path for it. The 1024 must match the size of the error text buffers of BurnerGrabber and
    // FileTree, which also pass 1024 to the library.
    en = OPTAVO_EN_SYSTEM_CALL_FAILED;
    se = LibraryLoadError();
    snprintf(et, 1024, "The disc library Optavo.dll could not be loaded (system error %lu)",
             static_cast<unsigned long>(se));
}

}  // namespace

// Null means the library cannot be used. The table lives as long as the process, so callers may
// keep the pointer.
const LibraryFunctions* Library() { return Loaded().ok ? &Loaded().fn : nullptr; }
DWORD LibraryLoadError() { return Loaded().error; }

// For example, 7 gives "EN_SCSI_DEVICE_BUSY: SCSI device is busy for a while", while 21, the first
// number past the tables, gives "21: <unknown EN>".
CString ErrorNumberText(DWORD en)
{
    CString s;
    if (en < sizeof kErrorNames / sizeof kErrorNames[0])
        s.Format("%s: %s", kErrorNames[en], kErrorTexts[en]);
    else
        s.Format("%d: <unknown EN>", static_cast<int>(en));
    return s;
}

// Picks the divisor by medium type. Type 0, which GetMediumType returns when it has no answer,
// falls under the default like every other type not listed, so an unread medium gets 176.4.
double SpeedUnitOfMedium(DWORD type)
{
    switch (type) {
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 13:
    case 14:
    case 20:
    case 21: return 1385.0;
    default: return 176.4;
    }
}

// Returns the index of the new entry, or -1 with the list unchanged when it is full. A null path
// is stored as an empty string, and one that is too long is cut to fit the entry without notice to
// the caller.
int CueFileList::AddFile(LPCSTR path, bool optionA, bool optionB)
{
    if (count >= CUE_FILE_LIST_MAX)
        return -1;
    CueFileEntry& e = entries[count];
    strncpy(e.path, path ? path : "", sizeof e.path);
    // strncpy leaves out the terminating zero when the source fills the buffer, so it is set here.
    e.path[sizeof e.path - 1] = 0;
    e.optionA = optionA;
    e.optionB = optionB;
    return static_cast<int>(count++);
}

// ---- ActiveOperation ----------------------------------------------------------------------
bool ActiveOperation::Claim(BurnerGrabber* g)
{
    // Publishes the drive as the one to abort while its library call runs. A false result does not
    // stop the caller's library call; it only means that this caller did not take the slot and so
    // must not call Release.
    BurnerGrabber* none = nullptr;
    if (!grabber.compare_exchange_strong(none, g))
        return false;
    // Each Claim fills its own slot first and looks at the other one afterwards. When a drive and
    // a tree claim at the same moment, at least one of them sees the other and backs out, so the
    // two cannot both succeed. Looking first and storing later would lose that.
    if (tree.load() != nullptr) {
        grabber.store(nullptr);
        return false;
    }
    return true;
}

// Mirror image of the drive's Claim, with the slots exchanged. The order of store and check has to
// stay the same in both.
bool ActiveOperation::Claim(FileTree* t)
{
    FileTree* none = nullptr;
    if (!tree.compare_exchange_strong(none, t))
        return false;
    if (grabber.load() != nullptr) {
        tree.store(nullptr);
        return false;
    }
    return true;
}

// For the caller whose Claim returned true. An inner call whose Claim failed must leave the slots
// alone, or the outer call could no longer be aborted.
void ActiveOperation::Release()
{
    grabber.store(nullptr);
    tree.store(nullptr);
}

// Passes the abort to whichever call holds a slot and returns false when none does. Unlike
// OptavoTask::Abort it does not set the cancel flag, so it stops the running call but not a loop
// that tests IsCancelled.
bool ActiveOperation::AbortRunning()
{
    if (BurnerGrabber* g = grabber.load())
        return g->Abort();
    if (FileTree* t = tree.load())
        return t->Abort();
    return false;
}

// ---- CallbackObject -----------------------------------------------------------------------
CallbackObject::CallbackObject(CallbackObject* forward, bool throttle) : m_bThrottle(throttle), m_pForward(forward)
{
    // The forward object is an ordinary member of the chain, kept as a plain pointer. It must
    // outlive this object or be removed first, because each later event is sent on to it.
    if (forward)
        AddChainedCallback(forward);
}

CallbackObject::~CallbackObject()
{
    if (m_pForward)
        RemoveChainedCallback(m_pForward);
}

// The one function handed to the library for drives and trees alike. The context must be a pointer
// already cast to CallbackObject*, as Open and Create do: a void* carries no type, and the address
// of the callback part may differ from that of the whole object.
void OPTAVO_CALL CallbackObject::OnLibraryCallback(DWORD event, void* context, void* a, void* b)
{
    if (context)
        static_cast<CallbackObject*>(context)->Dispatch(event, a, b);
}

// Turns a numbered library event into a call of the matching virtual method, then hands the raw
// event to the chained objects. This object's own handler runs first, and TaskFindDevices depends
// on that order when it reads the record the device list has just added.
void CallbackObject::Dispatch(DWORD event, void* a, void* b)
{
    // A missing argument reads as 0, so handlers that take numbers need no null check. Handlers
    // that receive the pointer itself, such as OnDeviceFound, may get null.
    auto d = [](void* p, int i) { return p ? static_cast<const DWORD*>(p)[i] : 0u; };
    auto q = [](void* p) { return p ? *static_cast<const ULONGLONG*>(p) : 0ull; };
    // With throttling on, a progress event passes only when its ratio differs from the previous
    // one. 50 of 200 gives 0.25 and is reported, a repeat is dropped, and 51 of 200 gives 0.255
    // and is reported again.
    auto changed = [this](double& last, double ratio) {
        bool call = !m_bThrottle || ratio != last;
        last = ratio;
        return call;
    };
    switch (event) {
    case 0: OnEvent0(a); break;
    case 1: OnEvent1(a); break;
    case 2: OnEvent2(a); break;
    case 3: OnTreeEvent(a, b); break;
    case 4: OnEvent4(); break;
    case 5: OnEvent5(d(a, 0), d(a, 1), d(b, 0), d(b, 1)); break;
    case 6: OnEvent6(d(a, 0)); break;
    case 7: OnEvent7(); break;
    case 8: OnEvent8(); break;
    case 9: OnEvent9(); break;
    case 10: OnDeviceFound(static_cast<const OptavoDeviceRecord*>(a)); break;
    // For the three progress events a carries the total and b the amount done, the reverse of the
    // handlers' parameter order. Each event number keeps its own last ratio, so mixed kinds of
    // progress do not disturb each other's throttling.
    case 11: {
        ULONGLONG done = q(b), total = q(a);
        if (changed(m_LastRatio11, static_cast<double>(done) / static_cast<double>(total)))
            OnProgress64(done, total);
        break;
    }
    case 12: {
        ULONGLONG done = q(b), total = q(a);
        if (changed(m_LastRatio12, static_cast<double>(done) / static_cast<double>(total)))
            OnWriteProgress64(done, total);
        break;
    }
    case 13: {
        DWORD done = d(b, 0), total = d(a, 0);
        if (changed(m_LastRatio13, static_cast<double>(done) / static_cast<double>(total)))
            OnProgress32(done, total);
        break;
    }
    case 14: OnEvent14(); break;
    case 15: OnEvent15(); break;
    case 16: OnEvent16(); break;
    case 17: OnEvent17(); break;
    case 18: OnEvent18(d(a, 0), d(b, 0)); break;
    case 19: OnEvent19(d(a, 0), d(b, 0)); break;
    case 20: OnEvent20(d(a, 0)); break;
    case 21: OnEvent21(); break;
    case 22: OnEvent22(); break;
    case 23: OnEvent23(); break;
    case 24: OnEvent24(); break;
    case 25: OnEvent25(); break;
    case 26: OnEvent26(d(a, 0), d(b, 0)); break;
    case 27: OnEvent27(d(a, 0), b); break;
    case 28: OnEvent28(d(b, 0), d(b, 1)); break;
    default: OnUnknownEvent(event, a, b); break;
    }
    // Chained objects get the event even when the throttle dropped it here, and apply their own
    // setting. A handler must not add or remove objects on this chain during the loop, as that
    // would invalidate its iterator, and a chain that leads back to this object would recurse
    // without end.
    for (CallbackObject* c : m_Chained)
        c->Dispatch(event, a, b);
}

// Refuses an object that is already chained, since it would get each event twice and a single
// removal would leave one entry behind. The chain does not own its objects.
HRESULT CallbackObject::AddChainedCallback(CallbackObject* obj)
{
    for (CallbackObject* c : m_Chained)
        if (c == obj)
            return E_INVALIDARG;
    m_Chained.push_back(obj);
    return S_OK;
}

// Removing from an empty chain counts as success, so a second removal of the sole object does no
// harm. With other objects present, an unknown one gives E_INVALIDARG.
HRESULT CallbackObject::RemoveChainedCallback(CallbackObject* obj)
{
    if (m_Chained.empty())
        return S_OK;
    for (auto it = m_Chained.begin(); it != m_Chained.end(); ++it)
        if (*it == obj) {
            // erase invalidates the iterator, so the loop has to end here. One match is enough
            // because AddChainedCallback admits no duplicates.
            m_Chained.erase(it);
            return S_OK;
        }
    return E_INVALIDARG;
}

// ---- BurnerGrabber ------------------------------------------------------------------------
BurnerGrabber::BurnerGrabber(CallbackObject* forward, ActiveOperation* op)
    : CallbackObject(forward), m_DeviceInfo(op), m_pActiveOp(op)
{}

// Closes the handle while the callback part still exists, because the library holds that part's
// address as its context.
BurnerGrabber::~BurnerGrabber() { Close(); }

void BurnerGrabber::ClearError()
{
    m_EN = 0;
    m_SE = 0;
    m_ET[0] = 0;
    memset(&m_Cdb, 0, sizeof m_Cdb);
}

// True means that the call must be skipped and that the error record already tells why.
bool BurnerGrabber::NoLibrary()
{
    if (Library())
        return false;
    SetNoLibrary(m_EN, m_SE, m_ET);
    return true;
}

// Common frame of the drive calls: take the lock, claim the abort slot, check, clear the old
// error, call the library, give the slot back. An unmet condition ends as
// EN_INVALID_INPUT_PARAMETER without reaching the library. takeEn is false for entry points whose
// return value is not to be taken as an error number; the result is then true once the checks pass
// and the library is loaded.
template <class F>
bool BurnerGrabber::Call(bool needOpen, bool preconditions, F&& call, bool takeEn)
{
    Lock();
    const bool claimed = m_pActiveOp && m_pActiveOp->Claim(this);
    if ((needOpen && !IsOpen()) || !preconditions) {
        m_EN = OPTAVO_EN_INVALID_INPUT_PARAMETER;
    } else {
        ClearError();
        if (!NoLibrary()) {
            DWORD en = call(*Library());
            if (takeEn)
                m_EN = en;
        }
    }
    // Released only by the call that claimed it, and before the lock is dropped, so an abort is
    // not sent to a drive whose call is over.
    if (claimed)
        m_pActiveOp->Release();
    const bool ok = m_EN == 0;
    // The result is copied before Unlock because another thread's call may overwrite m_EN right
    // after it. The same holds for callers that read the error record later: they need the lock
    // around both steps.
    Unlock();
    return ok;
}

// The error arguments shared by the drive calls: text buffer, its size, system error and SCSI
// command details. They point into this object, so the record is filled in place.
#define BG_ERR m_ET, 1024, &m_SE, &m_Cdb

// Replaces whatever drive was open before. A failed refresh returns before Close, so an earlier
// handle is kept but m_bOpen is false and Abort ignores it. m_Address is set before the attempt
// and so names the drive last tried, not necessarily one that is open.
bool BurnerGrabber::Open(const OptavoDeviceAddress& a, DWORD mode, bool refresh)
{
    Lock();
    if (refresh && FAILED(RefreshDeviceInfo(a))) {
        m_bOpen = false;
        m_EN = OPTAVO_EN_FAILURE;
        Unlock();
        return false;
    }
    const bool claimed = m_pActiveOp && m_pActiveOp->Claim(this);
    // Close comes before ClearError and the new open, so an object holds at most one library
    // handle.
    Close();
    m_Address = a;
    ClearError();
    if (!NoLibrary()) {
        OPTAVO_HANDLE h = nullptr;
        m_EN = Library()->Optavo_CdvdBurnerGrabber_Open(&h, BG_ERR, &CallbackObject::OnLibraryCallback,
                                                        static_cast<CallbackObject*>(this), a.port, a.path, a.target,
                                                        a.lun, mode);
        // The handle is kept only on success; Close takes a non-null m_hDevice as something to
        // free.
        m_hDevice = m_EN == 0 ? h : nullptr;
    }
    m_bOpen = m_EN == 0;
    if (claimed)
        m_pActiveOp->Release();
    const bool ok = m_bOpen;
    Unlock();
    return ok;
}

// Does nothing without a handle, which also leaves the last error record readable. With a handle
// the record is cleared, so an error must be read before closing. The result is true in both
// cases.
bool BurnerGrabber::Close()
{
    Lock();
    OPTAVO_HANDLE h = m_hDevice.load();
    if (h) {
        if (const LibraryFunctions* lib = Library())
            lib->Optavo_CloseHandle(&h);
        m_hDevice = nullptr;
        m_bOpen = false;
        ClearError();
    }
    Unlock();
    return true;
}

HRESULT BurnerGrabber::RefreshDeviceInfo(const OptavoDeviceAddress& a)
{
    Lock();
    // The operation may have been exchanged since the record was built, so the current one is
    // copied in before each probe. Otherwise the probe would watch the cancel flag of an earlier
    // task.
    m_DeviceInfo.m_pCancel = m_pActiveOp;
    m_DeviceInfo.m_Address = a;
    HRESULT hr = ProbeDrive(m_DeviceInfo, true, true, true, true, true);
    if (FAILED(hr))
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, hr);
    Unlock();
    // Other success codes of the probe are reduced to S_OK, so callers may compare with S_OK
    // directly.
    return FAILED(hr) ? hr : S_OK;
}

// Needs no open drive, as the address goes to the library directly. The name is assigned on
// failure too, and is then empty unless the library wrote something before it failed.
bool BurnerGrabber::GetDeviceName(const OptavoDeviceAddress& a, CString& name)
{
    char buf[257] = {};
    bool ok = Call(false, true, [&](const LibraryFunctions& L) {
        return L.Optavo_GetDeviceNameOfAddress(a.port, a.path, a.target, a.lun, buf);
    });
    name = buf;
    return ok;
}

ULONGLONG BurnerGrabber::GetWavSize(LPCSTR path)
{
    // Works without an open drive. The library fills a DWORD, so the 64-bit result stays below 4
    // GB.
    DWORD size = 0;
    // The size counts only when the library reports success; 0 means "unknown".
    bool ok = Call(false, path != nullptr,
                   [&](const LibraryFunctions& L) { return L.Optavo_GetWAVSize(path, m_ET, 1024, &m_SE, &size); });
    return ok ? static_cast<ULONGLONG>(size) : 0;
}

// The three strings and the optional cache size are changed only on success; on failure the caller
// keeps its old values.
bool BurnerGrabber::Inquiry(CString& vendor, CString& product, CString& revision, DWORD* cacheSize)
{
    std::vector<char> v(1024, 0), p(1024, 0), r(1024, 0);
    DWORD cache = 0;
    bool ok = Call(true, true, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_Inquiry(m_hDevice.load(), v.data(), p.data(), r.data(), &cache);
    });
    if (ok) {
        vendor = v.data();
        product = p.data();
        revision = r.data();
        if (cacheSize)
            *cacheSize = cache;
    }
    return ok;
}

bool BurnerGrabber::GetMediaCapabilities(bool* c0, bool* c1, bool* c2, bool* c3, bool* c4, bool* c5, bool* c6, bool* c7,
                                         bool* c8, bool* c9)
{
    bool* outs[10] = {c0, c1, c2, c3, c4, c5, c6, c7, c8, c9};
    bool all = true;
    // All ten pointers are required, and one null makes Call refuse the request.
    for (bool* o : outs)
        all = all && o;
    BYTE caps[10] = {};
    bool ok = Call(
        true, all,
        [&](const LibraryFunctions& L) {
            return L.Optavo_CdvdBurnerGrabber_GetMediaCapabilities(m_hDevice.load(), BG_ERR, caps);
        },
        false);
    // Runs even when Call failed, provided that the drive is open: caps starts as zeros, so
    // capabilities the library did not report come out false. When the drive is not open, the
    // caller's variables stay untouched.
    if (all && IsOpen())
        for (int i = 0; i < 10; ++i)
            *outs[i] = caps[i] != 0;
    return ok;
}

bool BurnerGrabber::GetMediaCapabilitiesEx(bool* c0, bool* c1, bool* c2, bool* c3, bool* result)
{
    bool* outs[4] = {c0, c1, c2, c3};
    bool all = c0 && c1 && c2 && c3;
    BYTE caps[4] = {};
    DWORD res = 0;
    bool ok = Call(
        true, all,
        [&](const LibraryFunctions& L) {
            // The return value is an answer here, not an error number, so it is kept in res and
            // not taken into m_EN. The optional result receives it as true for any value but 0.
            res = L.Optavo_CdvdBurnerGrabber_GetMediaCapabilitiesEx(m_hDevice.load(), BG_ERR, caps);
            return res;
        },
        false);
    if (ok) {
        for (int i = 0; i < 4; ++i)
            *outs[i] = caps[i] != 0;
        if (result)
            *result = res != 0;
    }
    return ok;
}

bool BurnerGrabber::TestUnitReady()
{
    return Call(true, true, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_TestUnitReady(m_hDevice.load(), BG_ERR);
    });
}

// Clears the outputs before the call, so a failed query reads as "not supported, not enabled".
// Passing just one pointer clears that one and then fails, because both are needed.
bool BurnerGrabber::GetBufferUnderrunProtection(bool* enabled, bool* supported)
{
    if (enabled)
        *enabled = false;
    if (supported)
        *supported = false;
    BYTE e = 0, s = 0;
    bool ok = Call(true, enabled && supported, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_GetBufferUnderrunProtection(m_hDevice.load(), BG_ERR, &e, &s);
    });
    if (ok) {
        *enabled = e != 0;
        *supported = s != 0;
    }
    return ok;
}

bool BurnerGrabber::SetBufferUnderrunProtection(bool on)
{
    return Call(true, true, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_SetBufferUnderrunProtection(m_hDevice.load(), BG_ERR, on ? 1 : 0);
    });
}

bool BurnerGrabber::SetSpeeds(DWORD readKBs, DWORD writeKBs)
{
    return Call(true, true, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_SetSpeeds(m_hDevice.load(), BG_ERR, readKBs, writeKBs);
    });
}

bool BurnerGrabber::GetSpeeds(DWORD* curRead, DWORD* maxRead, DWORD* curWrite, DWORD* maxWrite)
{
    // The library writes straight into the caller's variables, so their contents are to be used
    // only when the result is true.
    return Call(true, curRead && maxRead && curWrite && maxWrite, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_GetSpeeds(m_hDevice.load(), BG_ERR, curRead, maxRead, curWrite, maxWrite);
    });
}

bool BurnerGrabber::OptimumPowerCalibration()
{
    return Call(true, true, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_OptimumPowerCalibration(m_hDevice.load(), BG_ERR);
    });
}

bool BurnerGrabber::WriteTrackListSessionAtOnce(const AudioTrackList* list, DWORD v1, DWORD v2, DWORD v3, DWORD v4,
                                                DWORD v5)
{
    // The list is handed over by pointer and must stay unchanged until the call returns. This
    // holds for the cue lists below as well.
    return Call(true, list != nullptr, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_SessionAtOnceFromTrackList(m_hDevice.load(), BG_ERR, list, v1, v2, v3, v4,
                                                                     v5);
    });
}

bool BurnerGrabber::BurnXmdImage(LPCSTR path, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5)
{
    // The values are passed on in another order than in the other burn calls: v3, v4, v5 come
    // first and v1, v2 last. Keep this when copying a neighbouring method.
    return Call(true, true, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_BurnXmdImage(m_hDevice.load(), BG_ERR, path, v3, v4, v5, v1, v2);
    });
}

bool BurnerGrabber::WriteTreeTrackAtOnce(FileTree* tree, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5)
{
    // Only the tree's handle goes to the library, and the slot is claimed for the drive, so an
    // abort during the write goes to the drive and not to the tree. The tree must stay open until
    // the call returns.
    return Call(true, tree != nullptr, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_TrackAtOnceFromTree(m_hDevice.load(), BG_ERR, tree->GetHandle(), v1, v2, v3,
                                                              v4, v5);
    });
}

bool BurnerGrabber::BurnImageFile(LPCSTR path, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5)
{
    return Call(true, true, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_BurnImageFile(m_hDevice.load(), BG_ERR, path, v1, v2, v3, v4, v5);
    });
}

bool BurnerGrabber::BurnCueDiscAtOncePQ(const CueFileList* list, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5,
                                        DWORD v6)
{
    return Call(true, list != nullptr, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_DiscAtOncePQfromCUE(m_hDevice.load(), BG_ERR, list, v1, v2, v3, v4, v5, v6);
    });
}

bool BurnerGrabber::BurnCueDiscAtOnceRawPW(const CueFileList* list, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5,
                                           DWORD v6)
{
    return Call(true, list != nullptr, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_DiscAtOnceRawPWfromCUE(m_hDevice.load(), BG_ERR, list, v1, v2, v3, v4, v5,
                                                                 v6);
    });
}

bool BurnerGrabber::WriteTreeDiscAtOncePQ(FileTree* tree, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5)
{
    return Call(true, tree != nullptr, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_DiscAtOncePQFromTree(m_hDevice.load(), BG_ERR, tree->GetHandle(), v1, v2, v3,
                                                               v4, v5);
    });
}

bool BurnerGrabber::WriteTreeDiscAtOnceRawPW(FileTree* tree, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5)
{
    return Call(true, tree != nullptr, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree(m_hDevice.load(), BG_ERR, tree->GetHandle(), v1, v2,
                                                                  v3, v4, v5);
    });
}

bool BurnerGrabber::BurnVcdFromCueSessionAtOnce(LPCSTR cuePath, DWORD v1, DWORD v2, DWORD v3)
{
    return Call(true, true, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_SessionAtOnceVCDfromCUE(m_hDevice.load(), BG_ERR, cuePath, v1, v2, v3);
    });
}

bool BurnerGrabber::WriteImage(LPCSTR path, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5)
{
    return Call(true, true, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_WriteImage(m_hDevice.load(), BG_ERR, path, v1, v2, v3, v4, v5);
    });
}

bool BurnerGrabber::CloseSession()
{
    return Call(true, true, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_CloseSession(m_hDevice.load(), BG_ERR);
    });
}

bool BurnerGrabber::Eject()
{
    return Call(true, true,
                [&](const LibraryFunctions& L) { return L.Optavo_CdvdBurnerGrabber_Eject(m_hDevice.load(), BG_ERR); });
}

bool BurnerGrabber::EraseDisc(DWORD mode)
{
    // Erasing does not claim the task's slot.
    ActiveOperation* op = m_pActiveOp;
    Lock();
    // Without an operation Call skips the claim, so an abort through the task finds no running
    // call here and the erase goes on to its end. The exchange happens under the lock, so a call
    // from another thread does not find the operation missing.
    m_pActiveOp = nullptr;
    bool ok = Call(true, true, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_Erase(m_hDevice.load(), BG_ERR, mode);
    });
    // Put back before Unlock and whatever the result, or later calls on this drive could no longer
    // be aborted through the task.
    m_pActiveOp = op;
    Unlock();
    return ok;
}

bool BurnerGrabber::ReadTrackInformation(DWORD track, OptavoTrackInformation* info)
{
    return Call(true, info != nullptr, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_ReadTrackInformation(m_hDevice.load(), BG_ERR, track, info);
    });
}

bool BurnerGrabber::ReadDiscInformation(OptavoDiscInformation* info)
{
    return Call(true, info != nullptr, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_ReadDiscInformation(m_hDevice.load(), BG_ERR, info);
    });
}

bool BurnerGrabber::GetWriteModes(bool* m0, bool* m1, bool* m2, bool* m3)
{
    bool* outs[4] = {m0, m1, m2, m3};
    BYTE modes[4] = {};
    bool ok = Call(true, m0 && m1 && m2 && m3, [&](const LibraryFunctions& L) {
        return L.Optavo_CdvdBurnerGrabber_GetWriteModes(m_hDevice.load(), BG_ERR, modes);
    });
    // The four outputs are written only on success, unlike those of GetMediaCapabilities.
    if (ok)
        for (int i = 0; i < 4; ++i)
            *outs[i] = modes[i] != 0;
    return ok;
}

// The library returns the type itself, so the lambda stores it and reports 0 as its error number.
// A result of 0 also comes from a drive that is not open or a library that is not loaded.
DWORD BurnerGrabber::GetMediumType()
{
    DWORD type = 0;
    Call(
        true, true,
        [&](const LibraryFunctions& L) {
            type = L.Optavo_CdvdBurnerGrabber_GetMediumType(m_hDevice.load());
            return 0u;
        },
        false);
    return type;
}

bool BurnerGrabber::IsMediumEmpty()
{
    // The lock is held over both steps so that another thread's call cannot come between reading
    // the type and examining the disc. The inner calls take it again, so it has to allow nesting.
    Lock();
    bool empty = true;
    if (GetMediumType() == 9) {
        // Type 9 is judged by its files, not its track data: with drive "E" the search is
        // "E:\*.*". Any entry other than "." and ".." means not empty. A search that finds nothing
        // to start with leaves the answer at true.
        CString pattern = m_DeviceInfo.m_strDrive + ":\\*.*";
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA(pattern, &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) {
                    empty = false;
                    break;
                }
            } while (FindNextFileA(find, &found));
            FindClose(find);
        }
    } else {
        // For the other types the disc counts as empty only if the track data can be read and show
        // no written blocks. A failed read therefore gives false.
        OptavoTrackInformation info;
        memset(&info, 0, sizeof info);
        empty = ReadTrackInformation(255, &info) && info.writtenBlocks == 0;
    }
    Unlock();
    return empty;
}

// Called from another thread while a wrapper call holds the lock: takes no lock, and keeps
// its error record to itself so that it does not race with the running call's record.
bool BurnerGrabber::Abort()
{
    // The handle is loaded once, so the check and the abort use the same value.
    OPTAVO_HANDLE h = m_hDevice.load();
    if (!h || !m_bOpen.load())
        return false;
    const LibraryFunctions* lib = Library();
    return lib && lib->Optavo_CdvdBurnerGrabber_Abort(h) == 0;
}

// Returns an empty string when the last call succeeded. It takes no lock, so call it from the
// thread that made the failed call, before that thread makes another one.
CString BurnerGrabber::FormatLastError() const
{
    if (m_EN == 0)
        return CString();
    CString detail;
    // The command details mean something only for this error number, and only if the library
    // marked them as valid.
    if (m_EN == OPTAVO_EN_SCSI_CDB_FAILED && m_Cdb.bValid) {
        CString cdb, sense;
        // The lengths come from the library, so they are capped at 16 and 32 bytes. The bytes 2A
        // and 00 appear as "2A 00 ", with a space after each.
        for (int i = 0; i < m_Cdb.bCdbLength && i < 16; ++i)
            cdb.AppendFormat("%2.2X%s", m_Cdb.Cdb[i], " ");
        for (int i = 0; i < m_Cdb.bSenseLength && i < 32; ++i)
            sense.AppendFormat("%2.2X%s", m_Cdb.Sense[i], " ");
        detail.Format(" CDB: TransportStatus:%d TargetStatus:%d HostAdapterStatus:%d CDB-Dump:'%s' Sense-Dump:'%s'",
                      m_Cdb.bTransportStatus, m_Cdb.bTargetStatus, m_Cdb.bHostAdapterStatus, cdb.GetString(),
                      sense.GetString());
    }
    CString line;
    line.Format("BurnerGrabber %p(%p) EN: '%s'(%d) SE: %lu ET: '%s'%s", static_cast<const void*>(this),
                m_hDevice.load(), ErrorNumberText(m_EN).GetString(), static_cast<int>(m_EN),
                static_cast<unsigned long>(m_SE), m_ET, detail.GetString());
    return line;
}

// ---- FileTree -----------------------------------------------------------------------------
FileTree::FileTree(CallbackObject* forward, ActiveOperation* op, int value)
    : CallbackObject(forward), m_pActiveOp(op), m_nValue(value)
{}

// As with the drive, the handle is closed before the callback part that the library calls goes
// away.
FileTree::~FileTree() { Close(); }

// Receives library event 3 and passes its two numbers to the progress function, if one is set. A
// missing number is passed as 0.
void FileTree::OnTreeEvent(const void* a, const void* b)
{
    if (m_pfnProgress)
        m_pfnProgress(a ? *static_cast<const DWORD*>(a) : 0, b ? *static_cast<const DWORD*>(b) : 0);
}

bool FileTree::NoLibrary()
{
    if (Library())
        return false;
    SetNoLibrary(m_EN, m_SE, m_ET);
    return true;
}

// The tree's version of the frame around library calls. It takes no lock, so calls on one tree
// must come from one thread at a time; Abort is the exception. Without a tree handle the result is
// EN_INVALID_INPUT_PARAMETER.
template <class F>
bool FileTree::Call(F&& call, bool takeEn)
{
    const bool claimed = m_pActiveOp && m_pActiveOp->Claim(this);
    if (!m_hTree.load()) {
        m_EN = OPTAVO_EN_INVALID_INPUT_PARAMETER;
    } else {
        m_EN = 0;
        m_SE = 0;
        m_ET[0] = 0;
        if (!NoLibrary()) {
            DWORD en = call(*Library());
            if (takeEn)
                m_EN = en;
        }
    }
    if (claimed)
        m_pActiveOp->Release();
    return m_EN == 0;
}

#define FT_ERR m_ET, 1024, &m_SE

// Closes an earlier tree first, so item numbers obtained from that one are no longer valid.
bool FileTree::Create(DWORD v1, DWORD v2, DWORD v3, DWORD v4, bool flag)
{
    Close();
    const bool claimed = m_pActiveOp && m_pActiveOp->Claim(this);
    m_EN = 0;
    m_ET[0] = 0;
    // The flag travels in the system error field, whose address the library receives: true goes in
    // as 0 and false as 1. Clearing m_SE after this line, as the other calls do, would lose it.
    m_SE = flag ? 0 : 1;
    if (!NoLibrary()) {
        OPTAVO_HANDLE h = nullptr;
        m_EN = Library()->Optavo_FileTree_Create(&h, FT_ERR, &CallbackObject::OnLibraryCallback,
                                                 static_cast<CallbackObject*>(this), v1, v2, v3, v4);
        m_hTree = m_EN == 0 ? h : nullptr;
    }
    if (claimed)
        m_pActiveOp->Release();
    return m_EN == 0;
}

bool FileTree::Close()
{
    // exchange takes the handle out in one step, so two closing threads cannot both free it and an
    // Abort that comes later finds null.
    OPTAVO_HANDLE h = m_hTree.exchange(nullptr);
    if (h) {
        if (const LibraryFunctions* lib = Library())
            lib->Optavo_CloseHandle(&h);
        m_EN = 0;
        m_SE = 0;
        m_ET[0] = 0;
    }
    return true;
}

// Hands the library the short 8.3 form of the source path when Windows can supply one, else the
// path as given. A null source stays null.
bool FileTree::AddItem(LPCSTR source, LPCSTR target, DWORD parent, DWORD kind)
{
    CString shortPath;
    if (source) {
        char buf[MAX_PATH];
        DWORD n = GetShortPathNameA(source, buf, sizeof buf);
        // GetShortPathNameA returns 0 on failure, for instance when the file does not exist, and
        // the needed size when the buffer is too small. Both cases fall back to the original path.
        shortPath = (n > 0 && n < sizeof buf) ? CString(buf) : CString(source);
    }
    // The library wants the parent by address. Anything it writes there is dropped, so the caller
    // does not learn of it.
    DWORD parentCopy = parent;
    return Call([&](const LibraryFunctions& L) {
        return L.Optavo_FileTree_AddItem(m_hTree.load(), FT_ERR, source ? shortPath.GetString() : nullptr, target, kind,
                                         &parentCopy);
    });
}

DWORD FileTree::GetDirectoryDepth()
{
    // Stays 0 when there is no tree or no library, which callers cannot tell from a depth of 0
    // without looking at the error record.
    DWORD depth = 0;
    Call(
        [&](const LibraryFunctions& L) {
            depth = L.Optavo_FileTree_GetDirectoryDepth(m_hTree.load());
            return 0u;
        },
        false);
    return depth;
}

bool FileTree::BuildImageLayout(DWORD v1, DWORD v2, DWORD v3, DWORD v4, LPCSTR identifier, LPCSTR volumeLabel)
{
    Call([&](const LibraryFunctions& L) {
        return L.Optavo_FileTree_BuildImageLayout(m_hTree.load(), FT_ERR, v1, v2, v3, v4, identifier, volumeLabel);
    });
    // The begin call decides the result and leaves its error record.
    return BeginImageRead();
}

ULONGLONG FileTree::GetImageSize()
{
    DWORD high = 0, low = 0;
    Call(
        [&](const LibraryFunctions& L) {
            low = L.Optavo_FileTree_GetImageSize(m_hTree.load(), &high);
            return 0u;
        },
        false);
    // The library returns the low half and writes the high half through the pointer: high 1 and
    // low 0 make 4294967296. The cast must come before the shift, because shifting a 32-bit value
    // by 32 is undefined.
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

bool FileTree::BeginImageRead()
{
    return Call([&](const LibraryFunctions& L) { return L.Optavo_FileTree_BeginImageRead(m_hTree.load(), FT_ERR); });
}

bool FileTree::ReadImageBlocks(DWORD count, void* buffer)
{
    // The buffer size is not passed on, so the caller must provide enough room for count.
    return Call([&](const LibraryFunctions& L) {
        return L.Optavo_FileTree_ReadImageBlocks(m_hTree.load(), FT_ERR, count, buffer);
    });
}

// Item 0 stands for "none", which is also the result without a tree. The returned reference holds
// a plain pointer to this tree and must not outlive it.
TreeItemRef FileTree::GetRootItem()
{
    DWORD item = 0;
    Call(
        [&](const LibraryFunctions& L) {
            item = L.Optavo_FileTree_GetRootItem(m_hTree.load());
            return 0u;
        },
        false);
    return {item, this};
}

// Starts a walk over the children of parent. It continues with GetNextChild, given the same parent
// and the item returned last.
TreeItemRef FileTree::GetFirstChild(DWORD parent)
{
    DWORD item = 0;
    Call(
        [&](const LibraryFunctions& L) {
            item = L.Optavo_FileTree_GetFirstChild(m_hTree.load(), parent);
            return 0u;
        },
        false);
    return {item, this};
}

TreeItemRef FileTree::GetNextChild(DWORD parent, DWORD after)
{
    DWORD item = 0;
    Call(
        [&](const LibraryFunctions& L) {
            item = L.Optavo_FileTree_GetNextChild(m_hTree.load(), parent, after);
            return 0u;
        },
        false);
    return {item, this};
}

bool FileTree::GetItemNames(DWORD item, CString& source, CString& target, CString& third)
{
    // Zeroed buffers make the three names empty when the call is not made. The result tells only
    // that a tree and the library were there, since what the library returns is not looked at.
    char a[260] = {}, b[260] = {}, c[260] = {};
    bool ok = Call(
        [&](const LibraryFunctions& L) {
            L.Optavo_FileTree_GetItemNames(m_hTree.load(), item, a, b, c);
            return 0u;
        },
        false);
    source = a;
    target = b;
    third = c;
    return ok;
}

// Called from the cancelling thread while a tree call runs: no claim, no lock.
// Called from the cancelling thread: no claim; clears the error record and asks the
// library to stop the tree's running call. True when a tree exists.
bool FileTree::Abort()
{
    OPTAVO_HANDLE h = m_hTree.load();
    if (!h)
        return false;
    m_EN = 0;
    m_SE = 0;
    m_ET[0] = 0;
    if (const LibraryFunctions* lib = Library())
        lib->Optavo_FileTree_Abort(h);
    return true;
}

// Checks the name, lays out the image, then copies it in chunks to a temporary file and renames
// that at the end. Returns S_OK, a failure code, or the cancel code. The steps depend on each
// other: the size is asked for after the layout, and reading starts after the begin call.
HRESULT FileTree::WriteIsoImage(LPCSTR path, DWORD value, LPCSTR identifier, LPCSTR volumeLabel)
{
    // This is a success code, so FAILED() is false for a cancelled image. Callers must compare
    // with it to tell a cancel from a finished file.
    constexpr HRESULT kCancelled = SCHED_S_TASK_TERMINATED;
    if (GetRootItem().item == 0)
        ReportMessageId(30058, 1);

    const CString file = path ? path : "";
    if (file.IsEmpty()) {
        ReportMessageId(30058, 1);
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_INVALIDARG);
    }
    // The length test comes first, since otherwise the pointer to the last four characters could
    // lie before the string. Case does not matter: "disc.ISO" passes and "disc.img" does not.
    if (file.GetLength() < 4 || _stricmp(file.GetString() + file.GetLength() - 4, ".iso") != 0) {
        ReportMessageId(30059, 1);
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_INVALIDARG);
    }

    const DWORD depth = GetDirectoryDepth();
    std::vector<BYTE> buffer(0x20000, 0);
    if (!BuildImageLayout(0, depth, 1, value, identifier, volumeLabel)) {
        ReportMessageId(30061, 1);
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_FAIL);
    }
    const ULONGLONG total = GetImageSize();
    ULONGLONG remaining = total;
    if (!BeginImageRead()) {
        ReportMessageId(30061, 1);
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_FAIL);
    }

    // The image is written beside the file under a name of its own and takes the file's place
    // only when complete: a failed or cancelled image leaves a file that was there as it was.
    CString folder = file;
    // "C:\out\disc.iso" gives "C:\out\" and a bare "disc.iso" gives ".\". The same folder is
    // needed because the final move is not allowed to copy, so it fails across volumes.
    const int slash = folder.ReverseFind('\\');
    folder = slash >= 0 ? folder.Left(slash + 1) : CString(".\\");
    char temp[MAX_PATH] = "";
    HANDLE out = INVALID_HANDLE_VALUE;
    // Preset so that the loop runs a first time. It goes on only while the name is taken; any
    // other error, such as a denied access, ends it at once.
    DWORD err = ERROR_FILE_EXISTS;
    for (DWORD n = GetTickCount(), tries = 0; out == INVALID_HANDLE_VALUE && err == ERROR_FILE_EXISTS && tries < 1000;
         ++n, ++tries) {
        // Uses the low 16 bits of the tick count and counts up from there: after "~isoFFFF.tmp"
        // comes "~iso0000.tmp".
        _snprintf_s(temp, sizeof temp, _TRUNCATE, "%s~iso%04lX.tmp", folder.GetString(),
                    static_cast<unsigned long>(n & 0xFFFF));
        // CREATE_NEW fails on an existing file instead of opening it, so the file deleted on
        // failure is one that this call made.
        out = CreateFileA(temp, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE) {
            err = GetLastError();
            if (err == ERROR_ALREADY_EXISTS)
                err = ERROR_FILE_EXISTS;
        }
    }
    if (out == INVALID_HANDLE_VALUE) {
        CString fmt, text;
        fmt.LoadString(30060);
        text.Format(fmt, file.GetString());
        ReportMessage(text, 2);
        // Builds the HRESULT from the system error by hand: error 5 becomes 0x80070005.
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__,
                            static_cast<HRESULT>(0x80070000u | (err & 0xFFFF)));
    }
    // The handle is closed before the deletion, because the file was opened without delete sharing
    // and could not be deleted while open.
    auto discard = [&] {
        CloseHandle(out);
        DeleteFileA(temp);
    };
    {
        CString fmt, text;
        fmt.LoadString(30028);
        text.Format(fmt, file.GetString());
        ReportMessage(text, 1);
    }

    double last = 0.0;
    for (;;) {
        if (total != 0) {
            const double percent = static_cast<double>(total - remaining) * 100.0 / static_cast<double>(total);
            // 0 is not reported, as last starts there, and 100 is left to the end branch so that
            // it comes once. A total of 150000 reports about 43.7, 87.4 and then 100.
            if (percent != last && percent != 100.0) {
                ReportProgress(percent, 0);
                last = percent;
            }
        }
        // Tested before the cancel flag, so a cancel after the last chunk no longer discards a
        // complete image. A total of 0 comes here at once and yields an empty file.
        if (remaining == 0) {
            ReportProgress(100.0, 0);
            // The file must be closed before it can be renamed, and a failed close skips the move,
            // so an image whose last data may be lost does not replace the old file.
            if (!CloseHandle(out) || !MoveFileExA(temp, file, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                // Read before DeleteFileA, which may change it. The substitute for 0 is needed
                // because HRESULT_FROM_WIN32(0) is S_OK and would report success.
                const DWORD err = GetLastError();
                DeleteFileA(temp);
                return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__,
                                    HRESULT_FROM_WIN32(err ? err : ERROR_WRITE_FAULT));
            }
            return S_OK;
        }
        if (m_pActiveOp && m_pActiveOp->IsCancelled()) {
            discard();
            return kCancelled;
        }
        // At most 0x10000, half of the buffer; the last chunk is what remains. A total of 150000
        // is copied as 65536, 65536 and 18928.
        const DWORD chunk = static_cast<DWORD>(remaining < 0x10000 ? remaining : 0x10000);
        if (!ReadImageBlocks(chunk, buffer.data())) {
            discard();
            // An abort through the task ends the read with an error: that is a cancel.
            if (m_pActiveOp && m_pActiveOp->IsCancelled())
                return kCancelled;
            ReportMessageId(30061, 1);
            return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_FAIL);
        }
        DWORD written = 0;
        if (!WriteFile(out, buffer.data(), chunk, &written, nullptr) || written != chunk) {
            // Saved at once, since the message calls and the clean-up that follow may change the
            // last error.
            DWORD err = GetLastError();
            if (err == ERROR_SUCCESS)
                err = ERROR_HANDLE_DISK_FULL;  // short write
            char sys[512];
            FormatSystemMessage(err, sys, sizeof sys);
            CString prefix, text;
            prefix.LoadString(30062);
            text.Format("%s %s", prefix.GetString(), sys);
            ReportMessage(text, 2);
            discard();
            return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, HRESULT_FROM_WIN32(err));
        }
        remaining -= chunk;
    }
}

}  // namespace Optavo
