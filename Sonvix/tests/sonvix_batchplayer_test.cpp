// The media player window's segment player on ffmpeg-made clips: each change of segment
// reads the segment's video record and makes it current; only a window in storyboard mode
// hears of it, with the event {2, -1, index}, and from the segment thread after the first.
#include <gtest/gtest.h>

#include "DSGBatchPlayer.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

std::wstring WinPath(const std::string& linuxPath)
{
    std::wstring w = L"Z:";
    for (char c : linuxPath)
        w += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return w;
}

std::wstring Clip(const char* name) { return WinPath(std::string(SONVIX_PLAYER_FIXTURES) + "/" + name); }
std::wstring Media(const char* name) { return WinPath(std::string(SONVIX_MEDIA_FIXTURES) + "/" + name); }

struct SeenEvent {
    MediaPlayerEvent event;
    DWORD thread;
    double recordSeconds;   // the player's record when the event came
};

class FakeWindow : public CDSGMediaPlayerLink {
public:
    int GetPlayerMode() const override { return mode; }
    HRESULT SendOwnerEvent(const MediaPlayerEvent& event) override
    {
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back({event, GetCurrentThreadId(), player != nullptr ? player->GetSegmentRecord().durationSeconds : -1});
        return S_OK;
    }
    std::vector<SeenEvent> Seen()
    {
        std::lock_guard<std::mutex> guard(lock);
        return seen;
    }

    int mode = 1;
    CDSGBatchPlayer* player = nullptr;
    std::mutex lock;
    std::vector<SeenEvent> seen;
};

// The bound of a wait for the segment thread to play both clips to their end: it only catches a
// player that hangs. On a machine loaded several times over the graphs can take many seconds.
constexpr int kHangGuardMs = 180000;

// Polls a condition up to a bound, pumping this thread's messages as the window's thread
// does (the video window is this thread's: the segment thread's renderer changes send to it).
template <class F>
bool WaitFor(F condition, int boundMs)
{
    for (int waited = 0; waited < boundMs; waited += 20) {
        if (condition())
            return true;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return condition();
}

class SegmentPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    }
    void TearDown() override
    {
        delete player;
        CoUninitialize();
    }
    void Make(CDSGMediaPlayerLink* link)
    {
        player = new CDSGBatchPlayer(owner, link);
        window.player = player;
        ASSERT_NE(nullptr, player->GetControls());
        ASSERT_NE(nullptr, player->GetSegmentsInterface());
        EXPECT_NE(nullptr, player->GetAudioRenderer());
        EXPECT_NE(nullptr, player->GetVideoRenderer());
    }
    // clip1.avi (1 s) and raw.avi (2 s), both with sound: the records tell the segments apart.
    void AddTwo()
    {
        ASSERT_EQ(S_OK, player->GetSegmentsInterface()->AddSegment(nullptr, nullptr, Clip("clip1.avi").c_str(), nullptr));
        ASSERT_EQ(S_OK, player->GetSegmentsInterface()->AddSegment(nullptr, nullptr, Media("raw.avi").c_str(), nullptr));
    }

    // No video child: the segment handling is the same, and no renderer window of this
    // thread is involved in the segment thread's file changes.
    HWND owner = nullptr;
    FakeWindow window;
    CDSGBatchPlayer* player = nullptr;
};

TEST_F(SegmentPlayer, StoryboardHearsEachSegmentChange)
{
    Make(&window);
    EXPECT_EQ(-1, player->GetCurrentSegmentIndex());
    EXPECT_EQ(0.0, player->GetSegmentRecord().durationSeconds);
    EXPECT_EQ(sizeof(MediaVideoStreamInfo), player->GetSegmentRecord().size);
    AddTwo();
    EXPECT_EQ(E_INVALIDARG, player->SelectSegment(5));
    EXPECT_EQ(-1, player->GetCurrentSegmentIndex()) << "an index outside the list never becomes current";

    ASSERT_EQ(S_OK, player->GetControls()->Run());
    ASSERT_TRUE(WaitFor([&] { return !player->IsRunning(); }, kHangGuardMs)) << "the segment thread ends";
    const std::vector<SeenEvent> seen = window.Seen();
    ASSERT_EQ(2u, seen.size());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(2, seen[i].event.kind);
        EXPECT_EQ(-1, seen[i].event.reserved);
        EXPECT_EQ(i, seen[i].event.value);
        EXPECT_NEAR(i + 1.0, seen[i].recordSeconds, 0.05) << "the segment's record was read before the event";
    }
    EXPECT_EQ(GetCurrentThreadId(), seen[0].thread) << "the first segment opens on the caller's thread";
    EXPECT_NE(GetCurrentThreadId(), seen[1].thread) << "the next one on the segment thread";
    EXPECT_EQ(1, player->GetCurrentSegmentIndex());
    const MediaVideoStreamInfo record = player->GetSegmentRecord();
    EXPECT_EQ(160, record.width);
    EXPECT_EQ(120, std::abs(record.height));
    EXPECT_NEAR(25.0, record.frameRate, 0.01);
    EXPECT_EQ(S_OK, player->GetControls()->Stop());
}

TEST_F(SegmentPlayer, OtherModesAndNoWindowOnlyFollowTheSegment)
{
    window.mode = 0;
    Make(&window);
    AddTwo();
    ASSERT_EQ(S_OK, player->GetControls()->Run());
    ASSERT_TRUE(WaitFor([&] { return !player->IsRunning(); }, kHangGuardMs)) << "the segment thread ends";
    EXPECT_TRUE(window.Seen().empty());
    EXPECT_EQ(1, player->GetCurrentSegmentIndex());
    EXPECT_NEAR(2.0, player->GetSegmentRecord().durationSeconds, 0.05);
    EXPECT_EQ(S_OK, player->GetControls()->Stop());
    delete player;
    player = nullptr;

    // Without a window: the player follows the segment all the same.
    player = new CDSGBatchPlayer(owner, nullptr);
    AddTwo();
    EXPECT_EQ(S_OK, player->SelectSegment(1));
    EXPECT_EQ(1, player->GetCurrentSegmentIndex());
    EXPECT_NEAR(2.0, player->GetSegmentRecord().durationSeconds, 0.05);
}

} // namespace
