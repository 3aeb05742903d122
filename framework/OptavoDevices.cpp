// The device list, its device-change worker, the shared drive objects and the disc prompt.
#include "OptavoDevices.h"

#include <process.h>
#include <shlwapi.h>

#include <algorithm>

#include "KWFAppUtil.h"
#include "KWFTaskManager.h"
#include "KWFTrace.h"

namespace Optavo {

// The constructor starts the worker thread, so that thread already runs from static initialisation
// on.
Devices g_Devices(nullptr, nullptr);

namespace {
bool SameAddress(const OptavoDeviceAddress& a, const OptavoDeviceAddress& b) { return memcmp(&a, &b, sizeof a) == 0; }

// Holds a protected object's lock for a scope.
template <class T>
struct ScopedLock {
    // The lock must be re-entrant within a thread: GetBurnerGrabber holds the list's lock while
    // ReleaseBurnerGrabber takes it again, and HandleQueue holds it across EnumerateDevices.
    T& obj;
    explicit ScopedLock(T& o) : obj(o) { obj.Lock(); }
    ~ScopedLock() { obj.Unlock(); }
};
}  // namespace

// ---- BurnerGrabberEx ----------------------------------------------------------------------
BurnerGrabberEx::BurnerGrabberEx(Devices* list) : BurnerGrabber(nullptr, nullptr), m_pList(list) {}

// Answers from the list's records where it can, so that a known drive need not be probed again.
// GetDevices may enumerate first if the list is stale. An address the list does not have goes to
// the base class.
HRESULT BurnerGrabberEx::RefreshDeviceInfo(const OptavoDeviceAddress& address)
{
    // The list's lock before the drive's own: the order the device-change worker keeps.
    ScopedLock<KWF::ProtectedObj> list(*m_pList);
    ScopedLock<KWF::ProtectedObj> self(*static_cast<KWF::ProtectedObj*>(this));
    std::vector<DeviceInfo> records;
    m_pList->GetDevices(records, kAllDevices);
    for (const DeviceInfo& r : records) {
        if (r.HasAddress(address)) {
            m_DeviceInfo = r;
            // The copy brought along the cancel pointer of the list's record. This object must
            // follow its own running operation instead.
            m_DeviceInfo.m_pCancel = m_pActiveOp;
            return S_OK;
        }
    }
    return BurnerGrabber::RefreshDeviceInfo(address);
}

// Ends with S_OK, kCancelled or E_FAIL. S_OK does not prove a blank disc: it also comes back when
// the disc needs erasing but offerErase is false, or when the user agreed and *eraseRequested was
// set. In the latter case the caller has to call again with eraseWithoutAsking.
HRESULT BurnerGrabberEx::EnsureBlankDisc(bool offerErase, bool eraseWithoutAsking, bool* eraseRequested, bool quick,
                                         bool eraseFinishedMounted)
{
    // This is a success code, so SUCCEEDED() is true for it. Callers must compare with the value
    // itself to notice a cancel.
    constexpr HRESULT kCancelled = SCHED_S_TASK_TERMINATED;
    ScopedLock<KWF::ProtectedObj> self(*static_cast<KWF::ProtectedObj*>(this));
    if (eraseRequested)
        *eraseRequested = false;
    // A full erase only when the caller already decided to erase: a first, asking call must
    // never wipe a written disc (nor fail on a blank write-once one).
    // An erase the user stopped is a cancel; one the drive refused is a failure.
    auto erase = [&](DWORD mode) -> HRESULT {
        if (EraseDisc(mode))
            return S_OK;
        if (GetErrorNumber() == OPTAVO_EN_USER_EXCEPTION || (m_pActiveOp && m_pActiveOp->IsCancelled()))
            return kCancelled;
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_FAIL);
    };
    // This path skips the loop, so neither the disc's state nor its type is looked at before the
    // erase.
    if (!quick && eraseWithoutAsking)
        return erase(0);

    // The user's answer to "erase the disc?" when erasing is not decided yet: 0 to go on
    // erasing, else the result to return.
    enum { kGoOn = 1 };
    // Only kGoOn lets the caller carry on to the erase; any other value, S_OK included, is
    // returned from EnsureBlankDisc as it is. kGoOn comes back only when the user agreed and there
    // is no eraseRequested to report through.
    auto askErase = [&]() -> HRESULT {
        if (!offerErase)
            return S_OK;
        if (AfxMessageBox(30020, MB_OKCANCEL | MB_ICONQUESTION, 0) != IDOK)
            return kCancelled;
        if (eraseRequested) {
            *eraseRequested = true;
            return S_OK;
        }
        return kGoOn;
    };

    // A further round happens only after Retry in the last prompt, when the user may have changed
    // the disc. For that reason the state and type are read afresh each time.
    for (;;) {
        if (m_pActiveOp && m_pActiveOp->IsCancelled())
            return kCancelled;
        if (!TestUnitReady() && AfxMessageBox(30066, MB_RETRYCANCEL | MB_ICONEXCLAMATION, 0) != IDRETRY)
            return kCancelled;
        OptavoDiscInformation info;
        memset(&info, 0, sizeof info);
        if (!ReadDiscInformation(&info))
            return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_FAIL);
        const DWORD type = GetMediumType();
        if (type == 9 && info.discStatus == 2) {
            if (!eraseWithoutAsking) {
                HRESULT hr = askErase();
                if (hr != kGoOn)
                    return hr;
            }
            // Medium type 9 with disc status 2 is left as it is unless eraseFinishedMounted is
            // set; then it goes on to the erasable test below.
            if (!eraseFinishedMounted)
                return S_OK;
        } else if (type == 8) {
            if (info.discStatus == 0)
                return S_OK;
            if (!eraseWithoutAsking) {
                HRESULT hr = askErase();
                if (hr != kGoOn)
                    return hr;
            }
        }
        // Status 0 is an empty disc. Status 3 is accepted without an erase as well.
        if (info.discStatus == 0 || info.discStatus == 3)
            return S_OK;
        if (info.erasable) {
            if (!eraseWithoutAsking) {
                HRESULT hr = askErase();
                if (hr != kGoOn)
                    return hr;
            }
            return erase(1);
        }
        if (AfxMessageBox(30100, MB_RETRYCANCEL | MB_ICONEXCLAMATION, 0) != IDRETRY)
            return kCancelled;
    }
}

// ---- BurnerGrabberRef ---------------------------------------------------------------------
void BurnerGrabberRef::Attach(BurnerGrabberEx* grabber, ActiveOperation* op, CallbackObject* callback)
{
    // A holder keeps one drive at a time. Attaching over a held one would lose the saved operation
    // and leave a reference that is never given back.
    if (m_pGrabber || !grabber)
        return;
    m_pGrabber = grabber;
    InterlockedIncrement(&grabber->m_nRefCount);
    if (!op && !callback)
        return;  // nothing to swap: no need to wait for a running call
    grabber->Lock();
    if (op) {
        // Kept for Detach to put back. The flag is separate because the previous operation may
        // itself be null. Holders that swap the operation of the same drive must let go in reverse
        // order, or an older operation returns too early.
        m_pPreviousOp = grabber->GetActiveOperation();
        m_bSwappedOp = true;
        grabber->SetActiveOperation(op);
    }
    if (callback) {
        m_pCallback = callback;
        grabber->AddChainedCallback(callback);
    }
    grabber->Unlock();
}

void BurnerGrabberRef::Detach()
{
    BurnerGrabberEx* g = m_pGrabber;
    if (!g)
        return;
    if (m_bSwappedOp || m_pCallback) {
        g->Lock();
        if (m_bSwappedOp)
            g->SetActiveOperation(m_pPreviousOp);
        if (m_pCallback)
            g->RemoveChainedCallback(m_pCallback);
        g->Unlock();
    }
    m_pGrabber = nullptr;
    m_pPreviousOp = nullptr;
    m_bSwappedOp = false;
    m_pCallback = nullptr;
}

void BurnerGrabberRef::Release()
{
    BurnerGrabberEx* g = m_pGrabber;
    if (!g)
        return;
    // Detach clears m_pGrabber, hence the local copy. It also gives up the drive's lock before the
    // list's lock is taken below, which keeps the order list first, drive second. The reference
    // count is lowered only in ReleaseBurnerGrabber.
    Detach();
    g->m_pList->ReleaseBurnerGrabber(g);
}

// ---- Devices ------------------------------------------------------------------------------
Devices::Devices(CallbackObject* forward, ActiveOperation* cancel) : CallbackObject(forward), m_pCancel(cancel)
{
    // Both events reset themselves when the worker's wait ends. Several Queue calls can thus melt
    // into one wake-up, which is enough because HandleQueue takes the whole queue. They must exist
    // before the thread starts, since it copies the handles first.
    m_hQuit = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hQueued = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Devices::ThreadProc, this, 0, nullptr));
    if (!m_hThread)
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_UNEXPECTED);
}

Devices::~Devices()
{
    DWORD code = 0;
    if (m_hThread && GetExitCodeThread(m_hThread, &code) && code == STILL_ACTIVE) {
        SetEvent(m_hQuit);
        while (WaitForSingleObject(m_hThread, 5000) == WAIT_TIMEOUT) {
            TraceMessage(g_Trace, KWF_TRACE_GENERAL, "Devices::~Devices(): Timeout\n");
            TerminateThread(m_hThread, 42);
        }
    }
    if (m_hThread)
        CloseHandle(m_hThread);
    if (m_hQuit)
        CloseHandle(m_hQuit);
    if (m_hQueued)
        CloseHandle(m_hQueued);
    // Grabbers still listed are deleted whatever their reference count, so no BurnerGrabberRef may
    // still hold one when the list goes away.
    for (BurnerGrabberEx* g : m_Grabbers)
        delete g;
    m_Grabbers.clear();
}

unsigned __stdcall Devices::ThreadProc(void* param)
{
    auto* self = static_cast<Devices*>(param);
    CComInitScope com(COINIT_APARTMENTTHREADED);
    SetThreadName("Devices::DeviceChangeThread");
    HANDLE waits[2] = {self->m_hQuit, self->m_hQueued};
    for (;;) {
        // If both events are set, the wait reports the lower index. Quit comes first in the array
        // and so wins over queued work.
        DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0)
            return 0;
        if (r != WAIT_OBJECT_0 + 1)
            return 42;
        self->HandleQueue();
    }
}

void Devices::Queue(DWORD kind, LPCSTR drive)
{
    {
        // The queue has a lock of its own because HandleQueue holds the list's lock during slow
        // probes; whoever reports a device change need not wait for them.
        std::lock_guard<std::mutex> g(m_QueueLock);
        m_Queue.push_back(DeviceEvent{kind, drive ? drive : ""});
    }
    // Set after the entry is in, so that the woken worker finds it.
    SetEvent(m_hQueued);
}

// A new volume or device may be a new drive: the list is stale from now on, so that a
// query made before the worker comes round enumerates instead of answering the old list.
void Devices::OnVolumeArrived(LPCSTR drive)
{
    m_bValid = false;
    Queue(2, drive);
}

void Devices::OnDevNodesChanged()
{
    m_bValid = false;
    Queue(4, "");
}

void Devices::HandleQueue()
{
    // The list's lock comes first, then that of every grabber, so no other thread uses a shared
    // drive object while records are probed and replaced. The copy of the list makes the unlocking
    // at the end meet the same objects.
    Lock();
    const std::vector<BurnerGrabberEx*> grabbers = m_Grabbers;
    for (BurnerGrabberEx* g : grabbers)
        g->Lock();
    std::list<DeviceEvent> batch;
    {
        std::lock_guard<std::mutex> q(m_QueueLock);
        // Takes all waiting events in one step and frees the queue at once. Events that arrive
        // later set m_hQueued again and get a pass of their own.
        batch.swap(m_Queue);
    }
    bool enumerated = false;
    for (const DeviceEvent& e : batch) {
        switch (e.kind) {
        case 0:
        case 1:
            for (DeviceInfo& r : m_Records) {
                if (r.m_strDrive != e.drive)
                    continue;
                // Kinds 0 and 1 concern one drive, whose record is probed again in place. This
                // comes before the refresh because the grabber copies its data from the list's
                // record.
                ProbeDrive(r, true, true, true, true, true);
                for (BurnerGrabberEx* g : m_Grabbers)
                    if (g->IsOpen() && SameAddress(g->GetAddress(), r.m_Address)) {
                        g->RefreshDeviceInfo(r.m_Address);
                        break;
                    }
                break;
            }
            break;
        case 2:
        case 4:
            // One enumeration covers every kind 2 or 4 event of the batch.
            if (!enumerated) {
                EnumerateDevices();
                enumerated = true;
            }
            break;
        case 3: {
            OptavoDeviceAddress a;
            // Kind 3 leaves the record in the list and only marks the drive object as not open.
            // GetBurnerGrabber passes over such objects and opens a new one.
            if (FindDeviceByDrive(e.drive, &a))
                for (BurnerGrabberEx* g : m_Grabbers)
                    if (SameAddress(g->GetAddress(), a)) {
                        g->MarkNotOpen();
                        break;
                    }
            break;
        }
        }
    }
    for (BurnerGrabberEx* g : grabbers)
        g->Unlock();
    Unlock();
}

void Devices::EnumerateDevices()
{
    // A call made while an enumeration runs returns at once, without a new list.
    if (m_bBusy.exchange(true))
        return;
    m_bValid = false;
    Lock();
    m_Records.clear();
    // Without the library the list ends up empty but still counts as valid, so GetDevices does not
    // try again until a device event makes it stale.
    if (const LibraryFunctions* lib = Library())
        lib->Optavo_EnumerateDevices(5, 0, &CallbackObject::OnLibraryCallback, static_cast<CallbackObject*>(this));
    Unlock();
    m_bValid = true;
    m_bBusy = false;
}

void Devices::OnDeviceFound(const OptavoDeviceRecord* record)
{
    if (!record)
        return;
    // The record carries the list's cancel pointer, so a cancel also stops the probe. A drive
    // whose probe fails does not enter the list.
    DeviceInfo info(record->address, m_pCancel);
    if (SUCCEEDED(ProbeDrive(info, true, true, true, true, true))) {
        Lock();
        m_Records.push_back(info);
        Unlock();
    }
}

void Devices::GetDevices(std::vector<DeviceInfo>& out, int filter)
{
    // The result consists of copies, so the caller can use it without the lock. An unknown filter
    // value gives an empty result.
    if (!m_bValid)
        EnumerateDevices();
    ScopedLock<KWF::ProtectedObj> lock(*this);
    out.clear();
    for (const DeviceInfo& r : m_Records) {
        bool take = false;
        switch (filter) {
        case kAllDevices: take = true; break;
        case kRecorders: take = r.IsRecorder(); break;
        case kDvdDevices: take = r.HasDvdCapability(); break;
        case kDvdRecorders: take = r.IsDvdRecorder(); break;
        default: break;
        }
        if (take)
            out.push_back(r);
    }
}

HRESULT Devices::GetDeviceInfo(const OptavoDeviceAddress& address, DeviceInfo& out)
{
    Lock();
    const bool empty = m_Records.empty();
    Unlock();
    // Unlike GetDevices this looks only at whether there are records, so a stale list that is not
    // empty still answers.
    if (empty)
        EnumerateDevices();
    ScopedLock<KWF::ProtectedObj> lock(*this);
    for (const DeviceInfo& r : m_Records)
        if (r.HasAddress(address)) {
            out = r;
            return S_OK;
        }
    return E_FAIL;
}

CString Devices::GetDriveOfDevice(const OptavoDeviceAddress& address)
{
    // Never enumerates: an empty text means that the address is not in the current records.
    ScopedLock<KWF::ProtectedObj> lock(*this);
    for (const DeviceInfo& r : m_Records)
        if (r.HasAddress(address))
            return r.m_strDrive;
    return CString();
}

bool Devices::FindDeviceByDrive(LPCSTR path, OptavoDeviceAddress* address)
{
    CString p = path ? path : "";
    // Longer texts are cut to their root: "D:\dir\file" becomes "D:\", whose start matches the
    // record's "D". A single letter is compared as it stands.
    if (p.GetLength() > 1) {
        char root[MAX_PATH];
        lstrcpynA(root, p, sizeof root);
        PathStripToRootA(root);
        p = root;
    }
    ScopedLock<KWF::ProtectedObj> lock(*this);
    for (const DeviceInfo& r : m_Records) {
        const int n = r.m_strDrive.GetLength();
        // The comparison ignores case. A record without a drive text is skipped, as zero
        // characters would match every path.
        if (n > 0 && p.GetLength() >= n && _strnicmp(p, r.m_strDrive, n) == 0) {
            if (address)
                *address = r.m_Address;
            return true;
        }
    }
    return false;
}

bool Devices::GetLastDevice(DeviceInfo& out)
{
    ScopedLock<KWF::ProtectedObj> lock(*this);
    if (m_Records.empty())
        return false;
    out = m_Records.back();
    return true;
}

DWORD Devices::GetMediumType(const OptavoDeviceAddress& address)
{
    BurnerGrabberRef holder;
    // With no callback and no operation the holder changes nothing in the drive object, so
    // attaching does not wait for a running call. A drive that cannot be opened gives 0.
    if (!GetBurnerGrabber(address, holder, nullptr, nullptr))
        return 0;
    return holder->GetMediumType();
}

bool Devices::GetBurnerGrabber(const OptavoDeviceAddress& address, BurnerGrabberRef& holder, CallbackObject* callback,
                               ActiveOperation* op)
{
    // Held from the search until Attach has counted the reference; otherwise another thread could
    // release the last one and delete the object in between.
    ScopedLock<KWF::ProtectedObj> lock(*this);
    // A holder that still holds a drive lets it go first, so that it ends up holding the
    // drive asked for.
    holder.Release();
    BurnerGrabberEx* grabber = nullptr;
    for (BurnerGrabberEx* g : m_Grabbers)
        if (g->IsOpen() && SameAddress(g->GetAddress(), address)) {
            grabber = g;
            break;
        }
    if (!grabber) {
        grabber = new BurnerGrabberEx(this);
        if (!grabber->Open(address, 0, true)) {
            delete grabber;  // nobody holds it; left in the list it would shadow a later open one
            return false;
        }
        m_Grabbers.push_back(grabber);
    }
    holder.Attach(grabber, op, callback);
    return true;
}

void Devices::ReleaseBurnerGrabber(BurnerGrabberEx* grabber)
{
    if (!grabber)
        return;
    // The count is lowered under the list's lock, so GetBurnerGrabber cannot hand out an object
    // that is about to be deleted. The last release removes it from the list before deleting it.
    ScopedLock<KWF::ProtectedObj> lock(*this);
    if (InterlockedDecrement(&grabber->m_nRefCount) > 0)
        return;
    auto it = std::find(m_Grabbers.begin(), m_Grabbers.end(), grabber);
    if (it != m_Grabbers.end())
        m_Grabbers.erase(it);
    delete grabber;
}

}  // namespace Optavo
