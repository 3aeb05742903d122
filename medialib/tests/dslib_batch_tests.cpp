// The batch player on ffmpeg-made 1 s clips: the list plays as one medium through the batch
// player control, the segment thread moves from segment to segment and ends after the last,
// the list is locked while it plays, switching inside one file opens nothing, and Play,
// SetPosition and Stop in quick cycles never deadlock.
#include "dslib_player_test.h"

#include "DSLibBatchPlayer.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace dslibtest;

namespace {

constexpr REFERENCE_TIME kSecond = 10000000;

struct Change {
    int index;
    DWORD thread;
};

struct Changes {
    std::mutex lock;
    std::vector<Change> seen;
};

int CALLBACK OnChange(int index, void* user)
{
    auto* changes = static_cast<Changes*>(user);
    std::lock_guard<std::mutex> guard(changes->lock);
    changes->seen.push_back({index, GetCurrentThreadId()});
    return 0;
}

// Polls a condition up to a bound; true when it held in time.
template <class F>
bool WaitFor(F condition, int boundMs)
{
    for (int waited = 0; waited < boundMs; waited += 20) {
        if (condition())
            return true;
        Sleep(20);
    }
    return condition();
}

class Batch : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        player = new CDSLibBatchPlayer(nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(S_OK, player->QueryInterface(IID_IDSLibBaseControls, controls.ppv()));
        ASSERT_EQ(S_OK, player->QueryInterface(IID_IDSLibSegmentsContols, segments.ppv()));
        ASSERT_EQ(S_OK, segments->SetCallback(OnChange, &changes));
    }
    void TearDown() override
    {
        controls.Reset();
        segments.Reset();
        delete player;
        ComTest::TearDown();
    }
    HRESULT Add(const char* file, REFERENCE_TIME* start = nullptr, REFERENCE_TIME* stop = nullptr)
    {
        return segments->AddSegment(start, stop, Player(file).c_str(), nullptr);
    }
    LONG State()
    {
        OAFilterState state = 99;
        return SUCCEEDED(controls->GetState(&state)) ? state : 99;
    }

    CDSLibBatchPlayer* player = nullptr;
    Ptr<IDSLibBaseControls> controls;
    Ptr<IDSLibSegmentsContols> segments;
    Changes changes;
};

TEST_F(Batch, ThreeClipsPlayAsOneMedium)
{
    EXPECT_EQ(-1, State());   // before the first stop
    EXPECT_TRUE(FAILED(controls->Run()));   // an empty list
    for (const char* clip : {"clip1.avi", "clip2.avi", "clip3.avi"})
        ASSERT_EQ(S_OK, Add(clip));
    REFERENCE_TIME total = 0;
    ASSERT_EQ(S_OK, controls->GetDuration(&total));
    EXPECT_NEAR(3.0, total / double(kSecond), 0.05);

    ASSERT_EQ(S_OK, controls->Run());
    EXPECT_EQ(2, State());
    EXPECT_EQ(S_FALSE, controls->Run());   // the segment thread already runs
    EXPECT_EQ(E_FAIL, Add("clip1.avi"));   // the list is locked while it plays
    EXPECT_EQ(E_FAIL, segments->Clear());
    // The thread moves on by itself and ends after the last clip (bound: the clips' 3 s and
    // Wine's set-up of each file); each clip plays in real time, so the list position gets into
    // the last clip and the whole list takes its 3 s.
    const DWORD started = GetTickCount();
    REFERENCE_TIME furthest = 0;
    ASSERT_TRUE(WaitFor([&] {
        REFERENCE_TIME position = 0;
        if (SUCCEEDED(controls->GetCurrentPosition(&position)) && position > furthest)
            furthest = position;
        return !player->IsRunning();
    }, kHangGuardMs)) << "the segment thread did not end";
    EXPECT_GT(furthest, 2 * kSecond + kSecond / 2) << "the list position never got far into the last clip";
    EXPECT_GE(GetTickCount() - started, 2700u) << "the clips did not play in real time";
    EXPECT_EQ(0, State());
    {
        std::lock_guard<std::mutex> guard(changes.lock);
        ASSERT_GE(changes.seen.size(), 3u);
        const DWORD caller = GetCurrentThreadId();
        EXPECT_EQ(0, changes.seen[changes.seen.size() - 3].index);
        EXPECT_EQ(1, changes.seen[changes.seen.size() - 2].index);
        EXPECT_EQ(2, changes.seen[changes.seen.size() - 1].index);
        EXPECT_NE(caller, changes.seen[changes.seen.size() - 2].thread);   // the segment thread
        EXPECT_EQ(changes.seen[changes.seen.size() - 2].thread, changes.seen[changes.seen.size() - 1].thread);
    }
    EXPECT_EQ(E_FAIL, Add("clip1.avi"));   // still locked until Stop
    EXPECT_EQ(S_OK, controls->Stop());
    EXPECT_EQ(0, State());
    EXPECT_EQ(S_OK, Add("clip1.avi"));
    EXPECT_EQ(3, player->GetOpenCount());
}

TEST_F(Batch, TwoSegmentsOfOneFileOpenItOnce)
{
    REFERENCE_TIME a0 = 0, a1 = kSecond / 2, b0 = kSecond / 2, b1 = kSecond;
    ASSERT_EQ(S_OK, Add("clip1.avi", &a0, &a1));
    ASSERT_EQ(S_OK, Add("clip1.avi", &b0, &b1));
    ASSERT_EQ(S_OK, controls->Run());
    ASSERT_TRUE(WaitFor([&] { return !player->IsRunning(); }, kHangGuardMs)) << "the segment thread did not end";
    int current = -1;
    EXPECT_EQ(S_OK, segments->GetCurrentSegment(&current));
    EXPECT_EQ(1, current);
    EXPECT_EQ(1, player->GetOpenCount());
    EXPECT_EQ(S_OK, controls->Stop());
}

TEST_F(Batch, PositionsPauseAndSwitchWhilePlaying)
{
    for (const char* clip : {"clip1.avi", "clip2.avi"})
        ASSERT_EQ(S_OK, Add(clip));
    ASSERT_EQ(S_OK, controls->Run());
    // Into the other segment while playing: still playing, the thread restarted.
    ASSERT_EQ(S_OK, controls->SetCurrentPosition(kSecond + kSecond / 4));
    EXPECT_EQ(2, State());
    int current = -1;
    EXPECT_EQ(S_OK, segments->GetCurrentSegment(&current));
    EXPECT_EQ(1, current);
    EXPECT_TRUE(player->IsRunning());
    EXPECT_EQ(2, player->GetOpenCount());

    // Pause: the position reached is kept, and GetPosition answers it with S_FALSE.
    Sleep(200);
    ASSERT_EQ(S_OK, controls->Pause());
    EXPECT_EQ(1, State());
    REFERENCE_TIME paused = -1;
    EXPECT_EQ(S_FALSE, controls->GetCurrentPosition(&paused));
    EXPECT_GE(paused, kSecond + kSecond / 4);
    EXPECT_LT(paused, 2 * kSecond);
    EXPECT_EQ(E_FAIL, Add("clip3.avi"));   // paused: still locked
    EXPECT_EQ(S_OK, controls->Stop());
    EXPECT_EQ(0, State());
    EXPECT_FALSE(player->IsRunning());
}

// Play, SetPosition into the other segment and Stop in quick cycles: a watchdog ends the
// process when one cycle hangs (a deadlock between the caller and the segment thread). It
// watches each cycle, not the whole run, so a busy machine that slows every cycle is no deadlock.
TEST_F(Batch, QuickCyclesEndWithoutDeadlock)
{
    for (const char* clip : {"clip1.avi", "clip2.avi"})
        ASSERT_EQ(S_OK, Add(clip));
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> cycles{0};
    std::thread watchdog([done, &cycles] {
        int seen = -1;
        while (WaitForSingleObject(done, kHangGuardMs) != WAIT_OBJECT_0) {
            const int now = cycles;
            if (now == seen) {
                fprintf(stderr, "cycle %d of Play, SetPosition and Stop did not end: deadlock\n", now);
                fflush(stderr);
                ExitProcess(3);
            }
            seen = now;
        }
    });
    const auto start = std::chrono::steady_clock::now();
    // A failed cycle ends the cycles, not the test, so the watchdog is still stopped.
    [&] {
        for (int cycle = 0; cycle < 50; ++cycle) {
            ASSERT_EQ(S_OK, controls->Run()) << cycle;
            ASSERT_EQ(S_OK, controls->SetCurrentPosition((cycle % 2) ? kSecond / 2 : kSecond + kSecond / 2)) << cycle;
            ASSERT_EQ(S_OK, controls->Stop()) << cycle;
            ASSERT_FALSE(player->IsRunning()) << cycle;
            ++cycles;
        }
    }();
    SetEvent(done);
    watchdog.join();
    CloseHandle(done);
    printf("%d cycles: %.1f s\n", cycles.load(), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

} // namespace
