// The list of disc drives the program knows, kept up to date on device changes, and the
// shared, opened drive objects through which forms and disc tasks use a drive.
//
// Lock order: the device-list lock, then the drive objects' locks in array order.
#pragma once

#include <afx.h>

#include <atomic>
#include <list>
#include <mutex>
#include <vector>

#include "KWFDeviceChangeHandler.h"
#include "OptavoWrap.h"

namespace Optavo {

class Devices;

// A drive object shared by everyone who uses the drive, counted by its holders.
class BurnerGrabberEx : public BurnerGrabber {
public:
    explicit BurnerGrabberEx(Devices* list);

    // Takes the record of the device list when it has one for the address, else probes.
    // Takes the device-list lock before its own.
    HRESULT RefreshDeviceInfo(const OptavoDeviceAddress& address) override;

    // Makes sure the disc may be written, asking the user where needed: 0 (erased first
    // where needed), SCHED_S_TASK_TERMINATED when the user cancels, E_FAIL when the disc
    // information cannot be read or the drive fails to erase the disc.
    HRESULT EnsureBlankDisc(bool offerErase, bool eraseWithoutAsking, bool* eraseRequested, bool quick,
                            bool eraseFinishedMounted);

    void SetActiveOperation(ActiveOperation* op) { m_pActiveOp = op; }
    // Makes the next user open the drive again (its volume went away).
    void MarkNotOpen() { m_bOpen = false; }

    LONG m_nRefCount = 0;
    Devices* m_pList;
};

// A caller's hold on a shared drive object; releases it when destroyed.
class BurnerGrabberRef {
public:
    BurnerGrabberRef() = default;
    ~BurnerGrabberRef() { Release(); }
    BurnerGrabberRef(const BurnerGrabberRef&) = delete;
    BurnerGrabberRef& operator=(const BurnerGrabberRef&) = delete;

    // Only when empty: holds the object (one reference), swaps in the task's operation and
    // chains the callback object to the drive's events.
    void Attach(BurnerGrabberEx* grabber, ActiveOperation* op, CallbackObject* callback);
    // Gives back what Attach swapped in and lets go without dropping the reference.
    void Detach();
    // Detach, then drop the reference.
    void Release();

    BurnerGrabberEx* Get() const { return m_pGrabber; }
    BurnerGrabberEx* operator->() const { return m_pGrabber; }
    explicit operator bool() const { return m_pGrabber != nullptr; }

private:
    BurnerGrabberEx* m_pGrabber = nullptr;
    ActiveOperation* m_pPreviousOp = nullptr;
    bool m_bSwappedOp = false;
    CallbackObject* m_pCallback = nullptr;
};

// Filters of GetDevices.
enum : int { kAllDevices = 0, kRecorders = 1, kDvdDevices = 2, kDvdRecorders = 3 };

class Devices : public CallbackObject, public KWF::ProtectedObj, public DeviceChangeObserver {
public:
    Devices(CallbackObject* forward, ActiveOperation* cancel);
    ~Devices() override;

    // Builds the records anew from the library (returns at once while one runs).
    void EnumerateDevices();
    void OnDeviceFound(const OptavoDeviceRecord* record) override;

    void GetDevices(std::vector<DeviceInfo>& out, int filter);
    HRESULT GetDeviceInfo(const OptavoDeviceAddress& address, DeviceInfo& out);
    CString GetDriveOfDevice(const OptavoDeviceAddress& address);
    bool FindDeviceByDrive(LPCSTR path, OptavoDeviceAddress* address);
    DWORD GetMediumType(const OptavoDeviceAddress& address);
    // The record appended last (false when the list is empty).
    bool GetLastDevice(DeviceInfo& out);

    bool GetBurnerGrabber(const OptavoDeviceAddress& address, BurnerGrabberRef& holder, CallbackObject* callback,
                          ActiveOperation* op);
    void ReleaseBurnerGrabber(BurnerGrabberEx* grabber);

    bool IsValid() const { return m_bValid.load(); }

    // Device changes (main thread): queued for the worker.
    void OnMediaArrived(LPCSTR drive) override { Queue(0, drive); }
    void OnMediaRemoved(LPCSTR drive) override { Queue(1, drive); }
    void OnVolumeArrived(LPCSTR drive) override;
    void OnVolumeRemoved(LPCSTR drive) override { Queue(3, drive); }
    void OnDevNodesChanged() override;

private:
    struct DeviceEvent {
        DWORD kind;  // 0 media arrived, 1 media removed, 2 volume arrived, 3 volume removed, 4 device nodes
        CString drive;
    };

    void Queue(DWORD kind, LPCSTR drive);
    void HandleQueue();
    static unsigned __stdcall ThreadProc(void* param);

    std::vector<DeviceInfo> m_Records;
    ActiveOperation* m_pCancel;
    std::atomic<bool> m_bBusy{false};
    std::vector<BurnerGrabberEx*> m_Grabbers;
    std::list<DeviceEvent> m_Queue;
    std::mutex m_QueueLock;
    HANDLE m_hThread = nullptr;
    HANDLE m_hQuit = nullptr;
    HANDLE m_hQueued = nullptr;
    std::atomic<bool> m_bValid{false};
};

// The program's device list.
extern Devices g_Devices;

}  // namespace Optavo
