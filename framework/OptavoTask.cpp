// Disc tasks, their manager and the drive discovery task.
#include "OptavoTask.h"

#include "KWFTrace.h"

namespace Optavo {

HRESULT OptavoTask::Abort()
{
    m_Operation.cancel = true;
    if (BurnerGrabber* g = m_Operation.grabber.load())
        return g->Abort() ? S_OK : E_FAIL;
    if (FileTree* t = m_Operation.tree.load())
        return t->Abort() ? S_OK : E_FAIL;
    return 1;
}

OptavoTaskManager::OptavoTaskManager(HWND ownerWindow, LPCSTR name)
    : KWF::TaskManager(ownerWindow, name, COINIT_APARTMENTTHREADED), CallbackObject(nullptr)
{}

OptavoTaskManager::~OptavoTaskManager()
{
    // The worker dispatches into this object's callback part: it ends before that goes.
    StopWorker();
}

HRESULT OptavoTaskManager::AddTask(KWF::Task* task, int weight, LPCSTR name, LPCSTR description)
{
    if (auto* disc = dynamic_cast<OptavoTask*>(task)) {
        HRESULT hr = static_cast<CallbackObject*>(disc)->AddChainedCallback(static_cast<CallbackObject*>(this));
        if (FAILED(hr))
            return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, hr);
    }
    return KWF::TaskManager::AddTask(task, weight, name, description);
}

BurnerGrabber* GetRunningBurnerGrabber(KWF::TaskManager* manager)
{
    if (!manager)
        return nullptr;
    auto* task = dynamic_cast<OptavoTask*>(manager->GetCurrentTask());
    return task ? task->GetActiveOperation()->grabber.load() : nullptr;
}

HRESULT TaskFindDevices::Run()
{
    CallbackObject* self = this;
    m_pDevices->AddChainedCallback(self);
    m_pDevices->EnumerateDevices();
    m_pDevices->RemoveChainedCallback(self);
    return S_OK;
}

// The list handles the event before it passes it on, so its last record is the drive just
// found (or, when that probe failed, the one before).
void TaskFindDevices::OnDeviceFound(const OptavoDeviceRecord*)
{
    DeviceInfo last;
    if (m_pDevices->GetLastDevice(last))
        TraceMessage(g_Trace, KWF_TRACE_GENERAL, "Found device '%s' FW:'%s'\n", last.m_strDisplayName.GetString(),
                     last.m_strRevision.GetString());
}

}  // namespace Optavo
