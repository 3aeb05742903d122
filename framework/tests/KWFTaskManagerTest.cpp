// Task framework: weights, messages, progress and remaining time, cancelling, a hanging task.
#include "KWFTaskManager.h"
#include "KWFTimeUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

// The bound of a wait for the worker thread to come to a step or to end: only a hang reaches
// it (on a machine loaded several times over a thread can wait many seconds for its turn);
// the test's time-out ends a test that no longer moves.
constexpr DWORD kHangGuardMs = 180000;

// One recorded call of OnOverallProgress; remaining is -1 when the caller passed a null pointer.
struct Progress {
    double task, overall;
    LONGLONG remaining;
};

// Records what the run reports so that a test can compare it afterwards. The vector is guarded by
// m and the single values are atomic, because the overrides run on the worker thread. The tests
// read progress without the lock, which is sound only after WaitForCompletion has returned 0.
class Manager : public KWF::TaskManager {
public:
    Manager() : TaskManager(nullptr, "TaskManager-Test", -1) {}
    // Leaving the stop to the base destructor would be too late: by then this class's members are
    // destroyed and its overrides no longer apply, while the worker could still call them.
    ~Manager() override { StopWorker(); } // the worker calls the overrides below

    void OnOverallProgress(double task, double overall, LONGLONG* remaining) override
    {
        std::lock_guard<std::mutex> lock(m);
        progress.push_back({task, overall, remaining ? *remaining : -1});
    }
    void OnTasksCancelled(int n) override { cancelled = n; }
    void OnTaskFailed(int n, HRESULT hr) override
    {
        failed = n;
        failedCode = hr;
    }
    void OnAllTasksCompleted() override { completed = true; }
    // Moves the run's start into the past, as if the run had been going for a while.
    void ShiftStart(LONGLONG by) { m_startTime = TimeToFileTime(FileTimeToTime(m_startTime) + by); }

    std::mutex m;
    std::vector<Progress> progress;
    std::atomic<int> cancelled{0}, failed{0};
    std::atomic<HRESULT> failedCode{0};
    std::atomic<bool> completed{false};
};

// A task whose work is a function passed in by the test, so each test states its behaviour in
// place. Some tests look at a task after its run has ended, so they need it to outlive the run.
class FnTask : public KWF::Task {
public:
    explicit FnTask(std::function<HRESULT(FnTask&)> body, std::atomic<bool>* ran = nullptr)
        : m_body(std::move(body)), m_ran(ran)
    {
    }
    HRESULT Run() override
    {
        // Set before the body starts, so the flag tells that the task was begun whatever the body
        // then returns.
        if (m_ran)
            *m_ran = true;
        return m_body(*this);
    }
    // Only signals the event; a body that neither waits for it nor asks IsCancelled goes on
    // running. The value 7 is arbitrary but distinctive, so a test can recognise it as the result
    // of Manager::Cancel.
    HRESULT Abort() override
    {
        SetEvent(abortEvent);
        return 7;
    }
    // The unchecked cast holds only for a task that was added to a Manager of this test.
    Manager& Owner() { return *static_cast<Manager*>(m_pManager); }

    // Manual-reset, so it stays signalled: a body that begins to wait after Abort was called still
    // gets through at once.
    HANDLE abortEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~FnTask() override { CloseHandle(abortEvent); }

private:
    std::function<HRESULT(FnTask&)> m_body;
    std::atomic<bool>* m_ran;
};

// The lambda holds its own copy of hr, since it runs on the worker long after this function has
// returned.
FnTask* Returning(HRESULT hr, std::atomic<bool>* ran = nullptr)
{
    return new FnTask([hr](FnTask&) { return hr; }, ran);
}

// Reduces a log to type and text, leaving out the time, which differs from run to run. The result
// can then be compared with a literal list by a single ==.
std::vector<std::pair<int, std::string>> Messages(const KWF::ReportingObject& o)
{
    std::vector<std::pair<int, std::string>> out;
    for (const KWF::LogEntry& e : o.GetLog())
        out.emplace_back(e.type, std::string(e.text));
    return out;
}

} // namespace

TEST(KwfTasks, WeightsMustAddUpTo100)
{
    // The sum has to be exactly 100: 60 + 30 = 90 and 50 + 50 + 1 = 101 are both refused, and so
    // is an empty list with its sum of 0. A single weight of 0 is fine, as in 0 + 100.
    struct Case {
        std::vector<int> weights;
        HRESULT start;
    } cases[] = {
        {{60, 30}, E_FAIL}, {{60, 40}, S_OK}, {{}, E_FAIL}, {{100}, S_OK}, {{50, 50, 1}, E_FAIL}, {{0, 100}, S_OK},
    };
    for (const Case& c : cases) {
        Manager manager;
        // Each AddTask succeeds even in the cases with a wrong sum, because the sum is judged only
        // by Start.
        for (int w : c.weights)
            ASSERT_EQ(manager.AddTask(Returning(S_OK), w, nullptr, nullptr), S_OK);
        EXPECT_EQ(manager.Start(), c.start) << c.weights.size() << " tasks";
        if (c.start == S_OK) {
            EXPECT_EQ(manager.WaitForCompletion(kHangGuardMs), 0);
            EXPECT_TRUE(manager.completed);
        } else {
            // After a refused Start there is nothing to wait for, and the wait says so with an
            // error instead of 0 (ended) or 1 (still running).
            EXPECT_EQ(manager.WaitForCompletion(10), E_UNEXPECTED) << "no run";
        }
    }

    Manager manager;
    // The refused calls leave the list as it was: after a null task, one good task and the same
    // task again, the count is 1.
    EXPECT_EQ(manager.AddTask(nullptr, 100, "x", ""), E_POINTER);
    FnTask* task = Returning(S_OK);
    EXPECT_EQ(manager.AddTask(task, 100, "x", ""), S_OK);
    EXPECT_EQ(manager.AddTask(task, 100, "x", ""), E_UNEXPECTED);
    EXPECT_EQ(manager.GetTaskCount(), 1u);
}

TEST(KwfTasks, MessagesAndStatesOfARun)
{
    Manager manager;
    FnTask* one = Returning(S_OK);
    // S_FALSE is a success code, so the run goes on to the third task, but it is reported as
    // finished with errors.
    FnTask* two = Returning(S_FALSE);
    FnTask* three = Returning(S_OK);
    manager.AddTask(one, 30, "Eins", "erste Aufgabe");
    manager.AddTask(two, 30, "Zwei", "zweite");
    manager.AddTask(three, 40, nullptr, nullptr); // no name: no messages
    ASSERT_EQ(manager.Start(), S_OK);
    ASSERT_EQ(manager.WaitForCompletion(kHangGuardMs), 0);

    // Two entries for each named task and none for the unnamed third. A clean end is logged with
    // type 4, an end with S_FALSE with type 0.
    std::vector<std::pair<int, std::string>> expected = {
        {1, "Starte Eins: erste Aufgabe"},
        {4, "Eins fertiggestellt!"},
        {1, "Starte Zwei: zweite"},
        {0, "Zwei fertiggestellt mit Fehlern! Bitte das Log für Details einsehen."},
    };
    EXPECT_EQ(Messages(manager), expected);
    // A task's message lands both in its own log and in the manager's: two entries here against
    // four there.
    EXPECT_EQ(Messages(*one).size(), 2u) << "each task keeps its own messages";
    EXPECT_EQ(one->GetState(), S_OK);
    EXPECT_EQ(two->GetState(), S_FALSE);
    EXPECT_EQ(three->GetState(), S_OK);
    EXPECT_TRUE(manager.completed);
    EXPECT_EQ(manager.GetCurrentTask(), nullptr);
    ASSERT_FALSE(manager.progress.empty());
    // The last report stands at the full sum of the weights, 30 + 30 + 40, with no time left.
    EXPECT_EQ(manager.progress.back().overall, 100);
    EXPECT_EQ(manager.progress.back().remaining, 0);

    // A second run resets the states and runs again.
    ASSERT_EQ(manager.Start(), S_OK);
    ASSERT_EQ(manager.WaitForCompletion(kHangGuardMs), 0);
    // Starting again does not empty the log: the four entries of the first run are followed by
    // four of the second.
    EXPECT_EQ(Messages(manager).size(), 8u);

    // The log written to a file: one "<date time> <text>" line per entry.
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // The process id keeps test processes that run at the same time from writing to the same file.
    std::string path = std::string(folder) + "kwftasks" + std::to_string(GetCurrentProcessId()) + ".log";
    ASSERT_EQ(KWF::ReportingObject::SaveLog(path.c_str(), &manager), S_OK);
    std::ifstream in(path);
    std::string line;
    size_t i = 0;
    std::vector<KWF::LogEntry> log = manager.GetLog();
    while (std::getline(in, line)) {
        // Stops before log[i] is read past its end, should the file hold more lines than the log
        // has entries.
        ASSERT_LT(i, log.size());
        CString when;
        // The expected time comes from the entry itself, so the comparison does not depend on when
        // the test runs.
        FormatDateTime(when, log[i].time, 43);
        EXPECT_EQ(line, std::string(when) + " " + std::string(log[i].text));
        ++i;
    }
    // The loop alone would accept a file that ends too early; this catches missing lines.
    EXPECT_EQ(i, log.size());
    // Windows does not delete a file that is still open without delete sharing, so the stream is
    // closed first.
    in.close();
    DeleteFileA(path.c_str());
}

TEST(KwfTasks, AFailedTaskEndsTheRun)
{
    Manager manager;
    std::atomic<bool> secondRan{false};
    manager.AddTask(Returning(E_ACCESSDENIED), 50, nullptr, nullptr);
    manager.AddTask(Returning(S_OK, &secondRan), 50, "Zwei", "");
    ASSERT_EQ(manager.Start(), S_OK);
    // 0 means that the run has ended, not that it succeeded; the failure shows in the values
    // recorded by OnTaskFailed.
    ASSERT_EQ(manager.WaitForCompletion(kHangGuardMs), 0);
    EXPECT_EQ(manager.failed, 1);
    EXPECT_EQ(manager.failedCode, E_ACCESSDENIED);
    EXPECT_FALSE(secondRan);
    EXPECT_FALSE(manager.completed);
    // The failing task has no name, so there is no start message, yet its failure is logged with
    // type 2 and a general text.
    std::vector<std::pair<int, std::string>> expected = {{2, "Operation fehlgeschlagen!"}};
    EXPECT_EQ(Messages(manager), expected);
}

TEST(KwfTasks, OverallProgressAndRemainingTime)
{
    Manager manager;
    FnTask* first = new FnTask([](FnTask& t) {
        t.ReportProgress(0, 0); // nothing done yet: no estimate
        return S_OK;
    });
    FnTask* second = new FnTask([](FnTask& t) {
        // Done before the report, because the estimate is worked out from the time elapsed when
        // ReportProgress is called.
        t.Owner().ShiftStart(-10 * 10000000LL); // the run has taken 10 s so far
        // With a single step the overall value is 40 for the finished first task plus 60 * 0.5 for
        // half of this one, which makes 70.
        t.ReportProgress(50, 0);
        t.m_stepCount = 2; // step 1 of 2 at 50 %, task percent from the second value
        t.ReportProgress(50, 25);
        return S_OK;
    });
    manager.AddTask(first, 40, "Eins", "");
    manager.AddTask(second, 60, "Zwei", "");
    ASSERT_EQ(manager.Start(), S_OK);
    ASSERT_EQ(manager.WaitForCompletion(kHangGuardMs), 0);

    // The four reports checked first are the 0 from the first task, its end at 40, and the second
    // task's two reports. The last one is the end at 100.
    ASSERT_EQ(manager.progress.size(), 6u);
    EXPECT_EQ(manager.progress[0].overall, 0);
    // With 0 % done there is no rate to project from, so the time is marked invalid instead of
    // being a number.
    EXPECT_TRUE(IsTimeInvalid(manager.progress[0].remaining));
    EXPECT_EQ(manager.progress[1].overall, 40) << "first task done";
    const Progress& half = manager.progress[2];
    EXPECT_DOUBLE_EQ(half.overall, 70);
    EXPECT_DOUBLE_EQ(half.task, 50);
    // 70 % took 10 s, so the other 30 % should take 10 * 30 / 70 s. Dividing by 1e7 turns 100 ns
    // units into seconds, and the tolerance absorbs the real time that passes between the shift
    // and the report.
    EXPECT_NEAR(half.remaining / 1e7, 10.0 * 3 / 7, 0.3); // about 4.29 s
    const Progress& step = manager.progress[3];
    // Half of step 1 of 2 is a quarter of the task: 40 + 60 * 0.25 = 55. It lies below the 70
    // reported before, as the step count was raised in between.
    EXPECT_DOUBLE_EQ(step.overall, 40 + 60 * 0.01 * 0.5 * 50);
    EXPECT_DOUBLE_EQ(step.task, 25);
    EXPECT_EQ(manager.progress[5].overall, 100);
}

TEST(KwfTasks, CancelInTheFirstTask)
{
    Manager manager;
    // Set by the task's body, so that Cancel below is certain to meet the first task while it runs
    // and not a worker still starting up.
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> secondRan{false};
    FnTask* first = new FnTask([started](FnTask& t) {
        SetEvent(started);
        WaitForSingleObject(t.abortEvent, kHangGuardMs);
        // Returns S_OK although it was aborted; the run still counts as cancelled, because Cancel
        // was called and not because of this result.
        return S_OK;
    });
    manager.AddTask(first, 40, "Eins", "");
    manager.AddTask(Returning(S_OK, &secondRan), 60, "Zwei", "");
    // Without a running task the answer is 1, and the call leaves nothing behind that would stop
    // the run started next.
    EXPECT_EQ(manager.Cancel(), 1) << "no task running";
    ASSERT_EQ(manager.Start(), S_OK);
    ASSERT_EQ(WaitForSingleObject(started, kHangGuardMs), WAIT_OBJECT_0);
    EXPECT_EQ(manager.Cancel(), 7) << "the running task's Abort answers";
    ASSERT_EQ(manager.WaitForCompletion(kHangGuardMs), 0);
    EXPECT_EQ(manager.cancelled, 1);
    EXPECT_FALSE(secondRan);
    EXPECT_FALSE(manager.completed);
    EXPECT_TRUE(first->IsCancelled());
    // Type 2 marks a cancelled task just as it marks a failed one; the empty description leaves
    // the start message ending in a colon and a space.
    std::vector<std::pair<int, std::string>> expected = {{1, "Starte Eins: "}, {2, "Eins abgebrochen!"}};
    EXPECT_EQ(Messages(manager), expected);
    // The body uses this handle, so it may be closed only once the run has ended.
    CloseHandle(started);

    // A task that reports itself terminated cancels the run the same way.
    Manager other;
    // This is a success code by its sign, so a check with FAILED alone would take the run for a
    // completed one.
    other.AddTask(Returning(SCHED_S_TASK_TERMINATED), 100, "Drei", "");
    ASSERT_EQ(other.Start(), S_OK);
    ASSERT_EQ(other.WaitForCompletion(kHangGuardMs), 0);
    EXPECT_EQ(other.cancelled, 1);
}

namespace {
// Both flags have static storage, so the worker can write them and the test can read them after
// the manager has been deleted.
std::atomic<bool> g_sawCancel{false};
std::atomic<bool> g_returned{false};
} // namespace

TEST(KwfTasks, AHangingTask)
{
    // Created with new so that the test decides when the destructor runs and can measure how long
    // it takes.
    auto* manager = new Manager;
    g_sawCancel = false;
    manager->AddTask(new FnTask([](FnTask& t) {
                         for (;;) { // ignores every request to stop
                             // Cancelling is noticed but not obeyed. The flag proves later that
                             // the worker was asked to stop before it was terminated.
                             if (t.IsCancelled())
                                 g_sawCancel = true;
                             Sleep(20);
                         }
                         return S_OK;
                     }),
                     100, "Hängt", "");
    ASSERT_EQ(manager->Start(), S_OK);

    // The lower bounds are 900 and not 1000 because GetTickCount moves in steps of several
    // milliseconds. The unsigned difference stays right even if the counter wraps to 0 in between.
    DWORD t0 = GetTickCount();
    EXPECT_EQ(manager->WaitForCompletion(1000), 1);
    DWORD waited = GetTickCount() - t0;
    EXPECT_GE(waited, 900u);
    EXPECT_LT(waited, 3000u);

    // WM_QUIT during the wait: not finished, and the quit stays for the caller's loop.
    PostQuitMessage(5);
    t0 = GetTickCount();
    // Returns far sooner than the 10 s allowed, since the quit message ends the wait while the
    // task is still running.
    EXPECT_EQ(manager->WaitForCompletion(10000), 1);
    EXPECT_LT(GetTickCount() - t0, 1000u);
    MSG msg;
    // Taking the message out of the queue also keeps it from disturbing later waits and message
    // loops on this thread.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);

    // Destruction cancels first, waits one second, and only then terminates the worker.
    t0 = GetTickCount();
    delete manager;
    DWORD took = GetTickCount() - t0;
    EXPECT_GE(took, 900u);
    EXPECT_LT(took, 3000u) << "a hung worker is given 1000 ms";
    EXPECT_TRUE(g_sawCancel);
}

// The counterpart to the hanging task: the body ends by itself once it sees the cancel. g_returned
// is set only after its loop, so it stays false if the worker is terminated inside the loop.
TEST(KwfTasks, DestructionStopsACooperativeTaskWithoutTerminating)
{
    auto* manager = new Manager;
    g_returned = false;
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    manager->AddTask(new FnTask([started](FnTask& t) {
                         SetEvent(started);
                         while (!t.IsCancelled())
                             Sleep(10);
                         g_returned = true;
                         return S_OK;
                     }),
                     100, "Wartet", "");
    ASSERT_EQ(manager->Start(), S_OK);
    // Without this wait the delete could come before the body has begun, and g_returned would then
    // say nothing about how it ended.
    ASSERT_EQ(WaitForSingleObject(started, kHangGuardMs), WAIT_OBJECT_0);
    DWORD t0 = GetTickCount();
    delete manager;
    EXPECT_LT(GetTickCount() - t0, 2000u);
    EXPECT_TRUE(g_returned);
    CloseHandle(started);
}

TEST(KwfTasks, ReportersAndComScopes)
{
    KWF::ReportingObject source, reporter;
    EXPECT_EQ(source.AttachReporter(&reporter), S_OK);
    // Attaching the same reporter twice is refused, so the message below arrives there once and
    // not twice.
    EXPECT_EQ(source.AttachReporter(&reporter), E_INVALIDARG);
    source.ReportMessage("Hallo", 1);
    ASSERT_EQ(reporter.GetLog().size(), 1u);
    EXPECT_STREQ(reporter.GetLog()[0].text, "Hallo");
    // Passing a message on does not take it from the source, which keeps its own entry.
    EXPECT_EQ(source.GetLog().size(), 1u);

    // COM is initialised per thread, so a new thread starts without an apartment, and the test's
    // own thread is left as it was.
    std::thread([] {
        {
            // The mode -1 asks for no initialisation at all, and the scope reports that it did
            // none.
            CComInitScope none(-1);
            EXPECT_FALSE(none.m_initialised);
        }
        CComInitScope sta(COINIT_APARTMENTTHREADED);
        EXPECT_TRUE(sta.m_initialised);
        CComInitScope fallback;
        // COM refuses to change the mode of a thread that already has one. The scope then joins
        // the existing mode and reports that one in m_mode, not the one asked for.
        fallback.InitWithFallback(COINIT_MULTITHREADED); // the thread is already apartment-threaded
        EXPECT_TRUE(fallback.m_initialised);
        EXPECT_EQ(fallback.m_mode, COINIT_APARTMENTTHREADED);
    }).join();
}
