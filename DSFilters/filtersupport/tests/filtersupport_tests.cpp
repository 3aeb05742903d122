// Worker-thread object and byte buffer.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "DSFSimpleBuffer.h"
#include "DSFThread.h"

// Lets a test make the next array allocation fail.
static std::atomic<bool> g_failNextArrayAlloc{false};
void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
    if (g_failNextArrayAlloc.exchange(false))
        return nullptr;
    return std::malloc(n ? n : 1);
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

// A worker that waits for a release event and counts its calls.
class TestThread : public CDSFThread {
public:
    HANDLE hRelease = CreateEventW(NULL, TRUE, FALSE, NULL);
    std::atomic<int> procCalls{0}, exitCalls{0};
    HRESULT startResult = S_FALSE;
    DWORD procResult = 7;
    bool mapExit = false;

    ~TestThread() override
    {
        SetEvent(hRelease);   // stop our thread before the base joins it
        WaitForExit();
        CloseHandle(hRelease);
    }
    DWORD ThreadProc() override
    {
        procCalls++;
        WaitForSingleObject(hRelease, INFINITE);
        return procResult;
    }
    HRESULT OnThreadStart() override { return startResult; }
    DWORD OnThreadExit(DWORD r) override
    {
        exitCalls++;
        return mapExit ? r + 100 : CDSFThread::OnThreadExit(r);
    }
    // Exit code of the thread that ended, read before it is joined.
    DWORD ExitCode()
    {
        HANDLE h = GetThreadHandle();
        EXPECT_NE(h, (HANDLE)NULL);
        WaitForSingleObject(h, INFINITE);
        DWORD code = 0xDEAD;
        GetExitCodeThread(h, &code);
        return code;
    }
};

TEST(DSFThread, LifeCycleSecondCreateRefusedAndJoinOnIsRunning)
{
    TestThread t;
    EXPECT_FALSE(t.IsRunning());
    ASSERT_TRUE(t.Create());
    HANDLE hFirst = t.GetThreadHandle();
    EXPECT_TRUE(t.IsRunning());
    EXPECT_FALSE(t.Create());                      // refused, the running thread is left alone
    EXPECT_EQ(t.GetThreadHandle(), hFirst);
    SetEvent(t.hRelease);
    t.ExitCode();
    EXPECT_FALSE(t.IsRunning());                   // ended: joined here
    EXPECT_EQ(t.GetThreadHandle(), (HANDLE)NULL);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.procCalls, 1);

    // A new run after the old thread ended (and before anyone joined it).
    ASSERT_TRUE(t.Create());
    t.ExitCode();
    ASSERT_NE(t.GetThreadHandle(), (HANDLE)NULL);
    ASSERT_TRUE(t.Create());                       // joins the ended thread, starts the next
    t.WaitForExit();
    EXPECT_EQ(t.procCalls, 3);
    EXPECT_EQ(t.GetThreadHandle(), (HANDLE)NULL);
}

TEST(DSFThread, ExitCodes)
{
    struct Case {
        HRESULT start;
        bool mapExit;
        DWORD expectedExit;
        int procCalls;
    } cases[] = {
        {S_FALSE, false, 7, 1},               // default hooks: ThreadProc's result
        {S_OK, false, 7, 1},
        {S_OK, true, 107, 1},                  // OnThreadExit decides the exit code
        {E_ABORT, true, (DWORD)E_ABORT, 0},    // failed start: neither ThreadProc nor OnThreadExit
    };
    for (const Case& c : cases) {
        TestThread t;
        t.startResult = c.start;
        t.mapExit = c.mapExit;
        SetEvent(t.hRelease);
        ASSERT_TRUE(t.Create());
        EXPECT_EQ(t.ExitCode(), c.expectedExit);
        EXPECT_EQ(t.procCalls, c.procCalls);
        EXPECT_EQ(t.exitCalls, c.procCalls);
        EXPECT_FALSE(t.IsRunning());
    }
}

// A thread that has not yet reached its routine counts as running: IsRunning must not
// try to join it and Create must not start a second one.
TEST(DSFThread, FreshThreadCountsAsRunning)
{
    TestThread t;
    for (int i = 0; i < 200; i++) {
        ResetEvent(t.hRelease);
        ASSERT_TRUE(t.Create());
        ASSERT_TRUE(t.IsRunning());
        ASSERT_FALSE(t.Create());
        SetEvent(t.hRelease);
        t.WaitForExit();
    }
    EXPECT_EQ(t.procCalls, 200);
}

TEST(DSFThread, SeveralJoinersAtOnce)
{
    TestThread t;
    ASSERT_TRUE(t.Create());
    ASSERT_NE(t.GetThreadHandle(), (HANDLE)NULL);
    std::atomic<int> done{0};
    std::vector<std::thread> joiners;
    for (int i = 0; i < 8; i++)
        joiners.emplace_back([&, i] {
            if (i % 2)
                t.WaitForExit();
            else
                while (t.IsRunning())
                    Sleep(1);
            done++;
        });
    // Only the joiner that took the handle waits; the others find none and go on.
    Sleep(50);
    EXPECT_LE(done, 7);
    SetEvent(t.hRelease);
    for (auto& j : joiners)
        j.join();
    EXPECT_EQ(done, 8);
    // The handle was taken out by exactly one joiner. (Whether its value is still
    // valid afterwards says nothing: the system may hand the value out again.)
    EXPECT_EQ(t.GetThreadHandle(), (HANDLE)NULL);
}

TEST(DSFThread, DestroyWithoutThreadDoesNotWait)
{
    DWORD t0 = GetTickCount();
    for (int i = 0; i < 100; i++) {
        TestThread* p = new TestThread;
        delete p;
    }
    EXPECT_LT(GetTickCount() - t0, 1000u);
}

// ---- byte buffer -----------------------------------------------------------------------
TEST(DSFSimpleBuffer, ReserveAndAllocate)
{
    CDSFSimpleBuffer b;
    EXPECT_EQ(b.GetData(), (BYTE*)NULL);
    EXPECT_EQ(b.GetCapacity(), 0u);
    EXPECT_EQ(b.GetUsedSize(), 0u);
    EXPECT_EQ(b.Reserve(0), S_FALSE);              // nothing asked, nothing held
    EXPECT_EQ(b.GetData(), (BYTE*)NULL);

    ASSERT_EQ(b.Reserve(100), S_OK);
    BYTE* p = b.GetData();
    ASSERT_NE(p, (BYTE*)NULL);
    EXPECT_EQ(b.GetCapacity(), 100u);
    memset(p, 0xA5, 100);
    b.SetUsedSize(60);

    // Not larger than the capacity: same block, old bytes, used size reset.
    for (UINT32 size : {80u, 100u, 0u}) {
        b.SetUsedSize(60);
        EXPECT_EQ(b.Reserve(size), S_OK) << size;
        EXPECT_EQ(b.GetData(), p);
        EXPECT_EQ(b.GetCapacity(), 100u);
        EXPECT_EQ(b.GetUsedSize(), 0u);
        EXPECT_EQ(p[99], 0xA5);
    }

    // Larger: a new block of exactly that size.
    b.SetUsedSize(10);
    EXPECT_EQ(b.Reserve(101), S_OK);
    EXPECT_EQ(b.GetCapacity(), 101u);
    EXPECT_EQ(b.GetUsedSize(), 0u);

    // Allocate always starts afresh, even when the block would do.
    b.SetUsedSize(10);
    EXPECT_EQ(b.Allocate(50), S_OK);
    EXPECT_EQ(b.GetCapacity(), 50u);
    EXPECT_EQ(b.GetUsedSize(), 0u);
    EXPECT_EQ(b.Allocate(0), S_FALSE);
    EXPECT_EQ(b.GetData(), (BYTE*)NULL);
    EXPECT_EQ(b.GetCapacity(), 0u);
}

TEST(DSFSimpleBuffer, FailedAllocationLeavesBufferEmpty)
{
    for (int useAllocate = 0; useAllocate < 2; useAllocate++) {
        CDSFSimpleBuffer b;
        ASSERT_EQ(b.Reserve(16), S_OK);
        b.SetUsedSize(16);
        g_failNextArrayAlloc = true;
        HRESULT hr = useAllocate ? b.Allocate(64) : b.Reserve(64);
        EXPECT_EQ(hr, E_OUTOFMEMORY);
        EXPECT_EQ(b.GetData(), (BYTE*)NULL);
        EXPECT_EQ(b.GetCapacity(), 0u);
        EXPECT_EQ(b.GetUsedSize(), 0u);
        EXPECT_EQ(b.Reserve(8), S_OK);             // usable again
    }
}

}  // namespace
