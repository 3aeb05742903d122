// Task framework: tasks run in order on a manager's worker thread.
#include "KWFTaskManager.h"
#include "KWFAppUtil.h"
#include "KWFTimeUtil.h"
#include "KWFTrace.h"

#include <afxwin.h>
#include <commdlg.h>
#include <objbase.h>
#include <process.h>

#include <cstdio>

namespace {

CString AppName()
{
    // A null name becomes an empty string, so the result can go straight to MessageBoxA as a
    // caption.
    LPCSTR name = AfxGetAppName();
    return name ? CString(name) : CString();
}

// Names the calling thread for debuggers where the system offers it.
void NameThread(LPCSTR name)
{
    // The function is looked up at run time because linking to it directly would keep the program
    // from loading on a Windows whose kernel32 lacks the export.
    typedef HRESULT(WINAPI * SetDescriptionFn)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    SetDescriptionFn fn = kernel ? reinterpret_cast<SetDescriptionFn>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetThreadDescription"))) : nullptr;
    if (!fn || !name || !*name)
        return;
    // The length -1 converts the terminator too, so the result is a complete string. A name that
    // needs more than 256 wide characters makes the conversion return 0, and the thread then stays
    // unnamed.
    WCHAR wide[256];
    if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 256) > 0)
        fn(GetCurrentThread(), wide);
}

} // namespace

// ---- CComInitScope ----------------------------------------------------------------------

CComInitScope::CComInitScope(int mode) : m_mode(mode)
{
    // S_FALSE (COM was already set up on this thread in the same mode) counts as success here and
    // needs its own CoUninitialize. A refused mode change is a failure and must not be balanced,
    // hence the flag.
    if (mode != -1)
        m_initialised = SUCCEEDED(CoInitializeEx(nullptr, (DWORD)mode));
}

CComInitScope::~CComInitScope()
{
    // COM is initialised per thread, so the object has to be destroyed on the thread that
    // initialised it.
    if (m_initialised)
        CoUninitialize();
}

// Call it on an object that has not initialised COM yet: the single flag can balance only one
// successful call. If both modes fail, m_mode stays -1 and the destructor does nothing.
void CComInitScope::InitWithFallback(int mode)
{
    m_mode = -1;
    if (SUCCEEDED(CoInitializeEx(nullptr, (DWORD)mode))) {
        m_mode = mode;
        m_initialised = true;
        return;
    }
    int other = mode == COINIT_APARTMENTTHREADED ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED;
    if (SUCCEEDED(CoInitializeEx(nullptr, (DWORD)other))) {
        m_mode = other;
        m_initialised = true;
    }
}

namespace KWF {

// ---- ReportingObject --------------------------------------------------------------------

HRESULT ReportingObject::AttachReporter(ReportingObject* reporter)
{
    // The list holds plain pointers and does not own them, so a reporter must outlive its use
    // here. A second attach of the same one is refused, as it would otherwise receive every entry
    // twice.
    std::lock_guard<std::mutex> lock(m_lock);
    for (ReportingObject* r : m_reporters)
        if (r == reporter)
            return E_INVALIDARG;
    m_reporters.push_back(reporter);
    return S_OK;
}

// Takes m_lock itself, and a std::mutex is not recursive: a caller that already holds this
// object's lock would deadlock.
void ReportingObject::AppendLog(const LogEntry& entry)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_log.push_back(entry);
}

std::vector<LogEntry> ReportingObject::GetLog() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_log;
}

// Logs and announces the entry on this object first, then on each attached reporter. Reporters get
// AppendLog and OnReport, not ReportMessage, so an entry travels one level only and is not passed
// on to the reporters' own reporters.
void ReportingObject::ReportMessage(LPCSTR text, int type)
{
    LogEntry entry;
    entry.type = type;
    GetSystemTimeAsFileTime(&entry.time);
    entry.text = text ? text : "";
    AppendLog(entry);
    OnReport(entry);
    // The list is copied so that no lock is held during the callbacks. An OnReport override may
    // block on another thread that is calling GetLog, or call back into this object itself.
    std::list<ReportingObject*> reporters;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        reporters = m_reporters;
    }
    for (ReportingObject* r : reporters) {
        r->AppendLog(entry);
        r->OnReport(entry);
    }
}

void ReportingObject::ReportMessageId(UINT id, int type)
{
    CString text;
    // If the id cannot be loaded the text stays empty, and an entry without text is still logged.
    text.LoadString(id);
    ReportMessage(text, type);
}

// Calls the object's own OnProgress and then that of its reporters, ignoring their results. For a
// task the manager attached by AddTask is such a reporter, and its OnProgress turns the task's
// percentage into the overall one.
void ReportingObject::ReportProgress(double percent, double secondValue)
{
    OnProgress(percent, secondValue);
    std::list<ReportingObject*> reporters;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        reporters = m_reporters;
    }
    for (ReportingObject* r : reporters)
        r->OnProgress(percent, secondValue);
}

HRESULT ReportingObject::SaveLog(LPCSTR path, const ReportingObject* object)
{
    if (!object)
        return E_POINTER;
    char chosen[MAX_PATH] = "";
    if (!path || !*path) {
        // The filter list must end with two null characters; the second one is the literal's own
        // terminator.
        OPENFILENAMEA ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = "Log Files\0*.log\0";
        ofn.lpstrFile = chosen;
        ofn.nMaxFile = MAX_PATH;
        ofn.lpstrDefExt = "log";
        ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
        // A closed dialog gives S_FALSE, which is no failure: nothing was written because no file
        // was chosen.
        if (!GetSaveFileNameA(&ofn))
            return S_FALSE;
        path = chosen;
    }
    FILE* file = fopen(path, "w");
    if (!file)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, HRESULT_FROM_WIN32(ERROR_OPEN_FAILED));
    // GetLog returns a copy that lives as long as the loop, so the slow file writing runs without
    // the object's lock and a worker can go on reporting.
    for (const LogEntry& entry : object->GetLog()) {
        CString when;
        FormatDateTime(when, entry.time, 43);
        fprintf(file, "%s %s\n", (LPCSTR)when, (LPCSTR)entry.text);
    }
    // The error flag belongs to the stream and has to be read before fclose releases it.
    bool ok = !ferror(file);
    fclose(file);
    return ok ? S_OK : TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_FAIL);
}

// ---- Task -----------------------------------------------------------------------------

int Task::MessageBox(UINT textId, UINT flags)
{
    // A task that was not added to a manager shows nothing and answers as if the user had
    // cancelled.
    return m_pManager ? m_pManager->MessageBox(textId, flags) : IDCANCEL;
}

int Task::MessageBox(LPCSTR text, UINT flags)
{
    return m_pManager ? m_pManager->MessageBox(text, flags) : IDCANCEL;
}

// Run is expected to poll this, as Cancel only sets a flag and calls Abort. Without a manager the
// task counts as cancelled.
bool Task::IsCancelled() const
{
    return m_pManager ? m_pManager->IsCancelRequested() : true;
}

// ---- TaskManager ------------------------------------------------------------------------

TaskManager::TaskManager(HWND ownerWindow, LPCSTR name, int comMode)
    : m_strName(name ? name : ""), m_hOwner(ownerWindow), m_comMode(comMode)
{
}

TaskManager::~TaskManager()
{
    // The worker walks m_tasks and uses the tasks, so it has to be gone before they are deleted.
    // The manager owns every task that AddTask accepted.
    if (m_hThread) {
        StopWorker();
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    for (Task* task : m_tasks)
        delete task;
    m_tasks.clear();
}

// Cancels the run and waits for the worker while keeping this thread's windows alive.
// Only a worker that ignores the cancel for kStopWaitMs is terminated.
bool TaskManager::StopWorker()
{
    DWORD code = 0;
    // Without a thread, or with one that has already returned, there is nothing to stop and that
    // counts as a normal end.
    if (!m_hThread || !GetExitCodeThread(m_hThread, &code) || code != STILL_ACTIVE)
        return true;
    Cancel();
    DWORD start = GetTickCount();
    bool quit = false;
    WPARAM quitCode = 0;
    bool ended = false;
    for (;;) {
        // Unsigned subtraction stays right when the tick counter wraps: start 0xFFFFFF00 and now
        // 0x00000064 give 0x164, which is 356 ms.
        DWORD spent = GetTickCount() - start;
        if (spent >= kStopWaitMs)
            break;
        DWORD left = kStopWaitMs - spent;
        // Waiting for messages as well as for the thread matters because the worker may sit in a
        // SendMessage to a window of this thread and could not end otherwise. After WM_QUIT only
        // the thread is waited for.
        DWORD r = quit ? WaitForSingleObject(m_hThread, left)
                       : MsgWaitForMultipleObjectsEx(1, &m_hThread, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (r == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
        if (r == WAIT_OBJECT_0 + 1 && !quit) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    quit = true;
                    quitCode = msg.wParam;
                    break;
                }
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            // The next round computes the time left anew, so handled messages do not start the
            // wait again.
            continue;
        }
        if (r != WAIT_TIMEOUT)
            break;
    }
    if (!ended) {
        TraceMessage(g_Trace, KWF_TRACE_ERRORS, "TaskManager '%s': worker did not stop within %lu ms, terminating it\n",
                          (LPCSTR)m_strName, (unsigned long)kStopWaitMs);
        TerminateThread(m_hThread, 42);
        // TerminateThread only requests the end. The wait lets the thread really disappear before
        // the caller frees what it was using.
        WaitForSingleObject(m_hThread, 1000);
    }
    // The loop removed WM_QUIT from the queue; without posting it again the application's own
    // message loop would never see it.
    if (quit)
        PostQuitMessage((int)quitCode);
    return ended;
}

// On S_OK the manager owns the task and deletes it in its destructor; on an error the caller keeps
// it. Add tasks only while no run is active, since the worker iterates over m_tasks without a
// lock.
HRESULT TaskManager::AddTask(Task* task, int weight, LPCSTR name, LPCSTR description)
{
    if (!task)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_POINTER);
    // The same pointer twice would be deleted twice.
    for (Task* t : m_tasks)
        if (t == task)
            return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_UNEXPECTED);
    task->AttachReporter(this);
    task->m_pManager = this;
    task->m_weight = weight;
    task->m_name = name ? name : "";
    task->m_description = description ? description : "";
    task->m_state = SCHED_S_TASK_HAS_NOT_RUN;
    m_tasks.push_back(task);
    return S_OK;
}

int TaskManager::MessageBox(UINT textId, UINT flags)
{
    CString text;
    text.LoadString(textId);
    return MessageBox((LPCSTR)text, flags);
}

int TaskManager::MessageBox(LPCSTR text, UINT flags)
{
    return ::MessageBoxA(m_hOwner, text, AppName(), flags);
}

HRESULT TaskManager::Start()
{
    // The weights are each task's share of the overall percentage and must add up to exactly 100:
    // 30 and 70 start, 30 and 60 give E_FAIL.
    int sum = 0;
    for (Task* t : m_tasks)
        sum += t->m_weight;
    if (m_tasks.empty() || sum != 100)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_FAIL);
    for (Task* t : m_tasks)
        t->m_state = SCHED_S_TASK_HAS_NOT_RUN;
    if (m_hThread) {
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    // These are reset after the old worker has ended and before the new one exists, because the
    // new thread reads them at once.
    m_cancel = false;
    m_pCurrentTask = nullptr;
    GetSystemTimeAsFileTime(&m_startTime);
    // _beginthreadex returns 0 on failure, so the null test is enough, and its handle stays open
    // until this class closes it.
    m_hThread = (HANDLE)_beginthreadex(nullptr, 0, &TaskManager::ThreadProc, this, 0, nullptr);
    if (!m_hThread)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_UNEXPECTED);
    return S_OK;
}

// Returns what Abort returns, or 1 when no task is running. Abort is called on the caller's thread
// while Run is still busy on the worker, so overrides must cope with that.
HRESULT TaskManager::Cancel()
{
    m_cancel = true;
    // Read once into a local, because the worker may set the member to null between the test and
    // the call.
    Task* task = m_pCurrentTask;
    if (task && task->m_state == SCHED_S_TASK_RUNNING)
        return task->Abort();
    return 1;
}

HRESULT TaskManager::WaitForCompletion(DWORD timeoutMs)
{
    if (!m_hThread)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_UNEXPECTED);
    for (;;) {
        // Each round passes the full time-out again, so it limits the time without messages rather
        // than the total.
        DWORD r = MsgWaitForMultipleObjectsEx(1, &m_hThread, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (r == WAIT_OBJECT_0) {
            // With the handle gone, a second call returns E_UNEXPECTED until Start is called
            // again.
            CloseHandle(m_hThread);
            m_hThread = nullptr;
            return 0;
        }
        if (r == WAIT_OBJECT_0 + 1) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    // The worker still runs: leave the quit to the caller's loop.
                    PostQuitMessage((int)msg.wParam);
                    return 1;
                }
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            continue;
        }
        if (r == WAIT_TIMEOUT) {
            TraceMessage(g_Trace, KWF_TRACE_ERRORS, "TaskManager::WaitForCompletion(): Timeout in TaskManager '%s'\n", (LPCSTR)m_strName);
            return 1;
        }
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_UNEXPECTED);
    }
}

HRESULT TaskManager::OnProgress(double percent, double secondValue)
{
    Task* task = m_pCurrentTask;
    if (!task)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_POINTER);
    // The weights of the tasks before the current one are already done. With weights 20, 50 and
    // 30, the second task at 40 % gives 20 + 50 * 40 * 0.01 = 40 overall.
    double base = 0;
    bool found = false;
    for (Task* t : m_tasks) {
        if (t == task) {
            found = true;
            break;
        }
        base += t->m_weight;
    }
    if (!found || task->m_weight < 0 || task->m_weight > 100)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_UNEXPECTED);
    double overall, taskPercent;
    if (task->m_stepCount > 1) {
        overall = base + task->m_weight * 0.01 * ((double)task->m_currentStep / task->m_stepCount) * percent;
        taskPercent = secondValue;
    } else {
        overall = base + task->m_weight * percent * 0.01;
        taskPercent = percent;
    }
    LONGLONG remaining = KWF_TIME_INVALID;
    // The estimate assumes an even pace: 30 s spent at 25 % gives 30 * (100 / 25 - 1) = 90 s left.
    // At 0 the division is impossible and the time stays invalid.
    if (overall > 0) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        double elapsed = (double)(FileTimeToTime(now) - FileTimeToTime(m_startTime));
        remaining = (LONGLONG)(elapsed * (100.0 / overall - 1.0));
    }
    OnOverallProgress(taskPercent, overall, &remaining);
    return S_OK;
}

unsigned __stdcall TaskManager::ThreadProc(void* param)
{
    // An exception that left the thread function would end the whole process. Those from Run are
    // caught earlier, so this covers the reporting and the hooks.
    try {
        return static_cast<TaskManager*>(param)->RunTasks();
    } catch (...) {
        return (unsigned)-1;
    }
}

// Returns 0 when all tasks are done, otherwise the number, counted from 1, of the task that
// stopped the run; ThreadProc makes it the thread's exit code. Later tasks then keep
// SCHED_S_TASK_HAS_NOT_RUN.
unsigned TaskManager::RunTasks()
{
    CComInitScope com(m_comMode);
    NameThread(m_strName);
    int number = 0;
    for (Task* task : m_tasks) {
        ++number;
        // Set before the task runs, as OnProgress and Cancel find the task through this member.
        m_pCurrentTask = task;
        task->m_state = SCHED_S_TASK_RUNNING;
        CString text;
        if (!task->m_name.IsEmpty()) {
            // Whatever text is loaded must hold two %s, since Format takes its arguments by the
            // placeholders alone.
            text.Format(LoadText(30228, "Starte %s: %s"), (LPCSTR)task->m_name, (LPCSTR)task->m_description);
            task->ReportMessage(text, KWF_LOG_START);
        }
        HRESULT state;
        try {
            state = task->Run();
        } catch (...) {
            state = E_UNEXPECTED;
        }
        task->m_state = state;
        CString name = task->m_name.IsEmpty() ? LoadText(30233, "Operation") : task->m_name;
        // Failure is tested before cancelling, so a task that returns an error after a cancel is
        // reported as failed.
        if (FAILED(state)) {
            text.Format(LoadText(30232, "%s fehlgeschlagen!"), (LPCSTR)name);
            task->ReportMessage(text, KWF_LOG_FAILED);
            OnTaskFailed(number, state);
            // Cleared only after the hook, so OnTaskFailed can still ask for the current task.
            m_pCurrentTask = nullptr;
            return (unsigned)number;
        }
        // SCHED_S_TASK_TERMINATED is a success code that FAILED lets through. The flag is tested
        // too, so a task that succeeds although a cancel was requested still ends the run as
        // cancelled.
        if (state == SCHED_S_TASK_TERMINATED || m_cancel) {
            text.Format(LoadText(30249, "%s abgebrochen!"), (LPCSTR)name);
            task->ReportMessage(text, KWF_LOG_FAILED);
            OnTasksCancelled(number);
            m_pCurrentTask = nullptr;
            return (unsigned)number;
        }
        if (!task->m_name.IsEmpty()) {
            // S_FALSE means done with errors: the message differs, but the next task still runs.
            if (state == S_FALSE) {
                text.Format(LoadText(30230, "%s fertiggestellt mit Fehlern! Bitte das Log für Details einsehen."),
                            (LPCSTR)task->m_name);
                task->ReportMessage(text, KWF_LOG_FINISHED_WITH_ERRORS);
            } else {
                text.Format(LoadText(30229, "%s fertiggestellt!"), (LPCSTR)task->m_name);
                task->ReportMessage(text, KWF_LOG_FINISHED);
            }
        }
        task->ReportProgress(100, 0);
    }
    LONGLONG remaining = 0;
    // Called directly rather than through OnProgress, so the run ends at exactly 100 with no time
    // left, whatever the tasks reported.
    OnOverallProgress(100, 100, &remaining);
    OnAllTasksCompleted();
    m_pCurrentTask = nullptr;
    return 0;
}

} // namespace KWF
