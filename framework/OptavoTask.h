// Disc work as tasks: a task that receives the disc library's events and can abort the
// library call it waits in, a task manager that receives its disc tasks' events, and the
// task that finds the drives.
#pragma once

#include "KWFTaskManager.h"
#include "OptavoDevices.h"

namespace Optavo {

class OptavoTask : public KWF::Task, public CallbackObject {
public:
    OptavoTask() : CallbackObject(nullptr) {}
    ~OptavoTask() override = default;

    // Sets the cancel flag for good and asks the running library call to stop: 0 or E_FAIL
    // from the running drive or tree call, 1 when no call runs.
    HRESULT Abort() override;

    ActiveOperation* GetActiveOperation() { return &m_Operation; }

protected:
    ActiveOperation m_Operation;
};

class OptavoTaskManager : public KWF::TaskManager, public CallbackObject {
public:
    OptavoTaskManager(HWND ownerWindow, LPCSTR name);
    ~OptavoTaskManager() override;

    // A disc task's library events also reach the manager.
    HRESULT AddTask(KWF::Task* task, int weight, LPCSTR name, LPCSTR description) override;
    void OnOverallProgress(double, double, LONGLONG*) override {}
};

// The drive object whose library call the manager's current disc task is running, or null.
BurnerGrabber* GetRunningBurnerGrabber(KWF::TaskManager* manager);

// Enumerates the drives of a device list, tracing each drive found.
class TaskFindDevices : public OptavoTask {
public:
    explicit TaskFindDevices(Devices* devices) : m_pDevices(devices) {}

    HRESULT Run() override;
    void OnDeviceFound(const OptavoDeviceRecord* record) override;

private:
    Devices* m_pDevices;
};

}  // namespace Optavo
