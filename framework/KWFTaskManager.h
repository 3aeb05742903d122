// Task framework: tasks run in order on a manager's worker thread, with log messages,
// overall progress, remaining time and cancelling.
#pragma once

#include <afx.h>

#include <atomic>
#include <list>
#include <mutex>
#include <vector>

#ifndef SCHED_S_TASK_RUNNING
#define SCHED_S_TASK_RUNNING ((HRESULT)0x00041301L)
#endif
#ifndef SCHED_S_TASK_HAS_NOT_RUN
#define SCHED_S_TASK_HAS_NOT_RUN ((HRESULT)0x00041303L)
#endif
#ifndef SCHED_S_TASK_TERMINATED
#define SCHED_S_TASK_TERMINATED ((HRESULT)0x00041306L)
#endif

// COM set-up for the length of a scope.
class CComInitScope {
public:
    CComInitScope() = default;
    // CoInitializeEx with the mode unless it is -1.
    explicit CComInitScope(int mode);
    ~CComInitScope();
    CComInitScope(const CComInitScope&) = delete;
    CComInitScope& operator=(const CComInitScope&) = delete;

    // Tries the mode, then the other threading mode; records the one that worked.
    void InitWithFallback(int mode);

    int m_mode = -1;
    bool m_initialised = false;
};

// Message types of log entries.
enum : int {
    KWF_LOG_FINISHED_WITH_ERRORS = 0,
    KWF_LOG_START = 1,
    KWF_LOG_FAILED = 2,
    KWF_LOG_FINISHED = 4,
};

namespace KWF {

class TaskManager;

struct LogEntry {
    int type = 0;
    FILETIME time = {0, 0};
    CString text;
};

// The reporting slots come first; each class that derives from it declares its virtual
// destructor as its first further slot. Never delete a derived object through this base
// (the compiler warns where that is tried).
class ReportingObject {
public:
    ReportingObject() = default;
    ~ReportingObject() = default;
    ReportingObject(const ReportingObject&) = delete;
    ReportingObject& operator=(const ReportingObject&) = delete;

    virtual void OnReport(const LogEntry& entry) { (void)entry; }
    virtual void OnNotify(LPARAM value) { (void)value; }
    virtual HRESULT OnProgress(double percent, double secondValue) { (void)percent; (void)secondValue; return S_OK; }
    virtual void OnAllTasksCompleted() {}
    virtual void OnTasksCancelled(int taskNumber) { (void)taskNumber; }
    virtual void OnTaskFailed(int taskNumber, HRESULT code) { (void)taskNumber; (void)code; }

    HRESULT AttachReporter(ReportingObject* reporter);
    void ReportMessage(LPCSTR text, int type);
    void ReportMessageId(UINT id, int type);
    void ReportProgress(double percent, double secondValue);
    // A copy of the log, safe to take while the worker thread reports.
    std::vector<LogEntry> GetLog() const;
    // Writes the object's log as "<date time> <text>" lines; an empty path asks for one.
    static HRESULT SaveLog(LPCSTR path, const ReportingObject* object);

private:
    void AppendLog(const LogEntry& entry);

    mutable std::mutex m_lock;
    std::vector<LogEntry> m_log;
    std::list<ReportingObject*> m_reporters;
};

class Task : public ReportingObject {
public:
    Task() = default;
    virtual ~Task() = default;

    virtual HRESULT Run() = 0;
    virtual HRESULT Abort() { return 0; }
    virtual int MessageBox(UINT textId, UINT flags);
    virtual int MessageBox(LPCSTR text, UINT flags);

    bool IsCancelled() const;
    HRESULT GetState() const { return m_state; }

    TaskManager* m_pManager = nullptr;
    int m_weight = 0;
    int m_stepCount = 1;
    int m_currentStep = 1;
    CString m_name;
    CString m_description;
    std::atomic<HRESULT> m_state{SCHED_S_TASK_HAS_NOT_RUN};
};

class TaskManager : public ReportingObject {
public:
    // ownerWindow null: message boxes without owner; comMode -1: no COM on the worker.
    TaskManager(HWND ownerWindow, LPCSTR name, int comMode);
    virtual ~TaskManager();

    HRESULT OnProgress(double percent, double secondValue) override;

    virtual HRESULT AddTask(Task* task, int weight, LPCSTR name, LPCSTR description);
    virtual int MessageBox(UINT textId, UINT flags);
    virtual int MessageBox(LPCSTR text, UINT flags);
    // remaining: 100-ns units, or KWF_TIME_INVALID while nothing is done yet.
    virtual void OnOverallProgress(double taskPercent, double overallPercent, LONGLONG* remaining)
    {
        (void)taskPercent; (void)overallPercent; (void)remaining;
    }

    HRESULT Start();
    HRESULT Cancel();
    // 0 when the run has finished; 1 when it has not (time-out, or WM_QUIT arrived, which
    // is posted again for the caller's loop); E_UNEXPECTED without a run.
    HRESULT WaitForCompletion(DWORD timeoutMs);

    bool IsCancelRequested() const { return m_cancel; }
    Task* GetCurrentTask() const { return m_pCurrentTask; }
    const CString& GetName() const { return m_strName; }
    size_t GetTaskCount() const { return m_tasks.size(); }
    Task* GetTask(size_t index) const { return index < m_tasks.size() ? m_tasks[index] : nullptr; }

    // How long destruction waits for a running worker after cancelling it.
    static constexpr DWORD kStopWaitMs = 1000;

protected:
    FILETIME m_startTime = {0, 0};
    std::vector<Task*> m_tasks;
    HANDLE m_hThread = nullptr;
    std::atomic<Task*> m_pCurrentTask{nullptr};
    std::atomic<bool> m_cancel{false};
    CString m_strName;
    HWND m_hOwner = nullptr;
    int m_comMode = -1;

    // Cancels a running worker and waits for it (terminating it only when it ignores the
    // cancel); true when it ended by itself. A derived manager whose overrides the worker
    // calls should call this first in its own destructor.
    bool StopWorker();

private:
    static unsigned __stdcall ThreadProc(void* param);
    unsigned RunTasks();
};

} // namespace KWF
