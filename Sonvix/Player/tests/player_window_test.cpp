// The preview player window as a user meets it: a real window under Xvfb, real clicks on its
// buttons and timeline through the UI driver, real media files played by the media library,
// the shown picture read from the renderer and compared with ffmpeg's frame.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DSGMediaPlayer.h"
#include "DSLibGraph.h"
#include "DSLibUniPlayer.h"
#include "uidriver.h"

namespace {

const REFERENCE_TIME kSecond = 10000000;

std::string WinPath(const std::string& unix)
{
    std::string p = "Z:" + unix;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
}

std::string Clip(const char* name) { return WinPath(std::string(SONVIX_PLAYER_FIXTURES) + "/" + name); }

void PumpApp()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (AfxPreTranslateMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool WaitApp(const std::function<bool()>& cond, DWORD ms)
{
    const DWORD start = GetTickCount();
    for (;;) {
        PumpApp();
        if (cond())
            return true;
        if (GetTickCount() - start > ms)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

LRESULT CALLBACK HostProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(wnd, msg, wp, lp); }

struct Events {
    std::vector<MediaPlayerEvent> seen;
    static HRESULT Callback(const MediaPlayerEvent* e, void* user)
    {
        static_cast<Events*>(user)->seen.push_back(*e);
        return S_OK;
    }
};

CPoint Centre(const CRect& r) { return r.CenterPoint(); }

// The picture the renderer shows, as rows of 32-bit BGRX pixels in the order it hands them out
// (Wine's renderer names its input's top-down rows in the header, but hands out its surface
// bottom-up: the caller compares both orders); empty when it hands out no picture of that
// size and format.
std::vector<unsigned char> ShownPicture(CDSGMediaPlayer* player, int width, int height)
{
    IDSLibBaseVideoRenderer* video = player->GetBatchPlayer() != nullptr ? player->GetBatchPlayer()->GetVideoRenderer() : nullptr;
    if (video == nullptr)
        return {};
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<long> image((sizeof(BITMAPINFOHEADER) + rowBytes * height) / sizeof(long) + 64);
    long size = static_cast<long>(image.size() * sizeof(long));
    if (video->GetCurrentImage(&size, image.data()) != S_OK)
        return {};
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
    if (header->biWidth != width || std::abs(header->biHeight) != height || header->biBitCount != 32 ||
        static_cast<size_t>(size) < header->biSize + rowBytes * height)
        return {};
    const auto* bits = reinterpret_cast<const unsigned char*>(image.data()) + header->biSize;
    return std::vector<unsigned char>(bits, bits + rowBytes * height);
}

// PSNR of a BGRX picture against BGR bytes of the same size.
double Psnr(const std::vector<unsigned char>& bgrx, const unsigned char* bgr, int width, int height)
{
    double sum = 0;
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 3; ++c) {
            const double d = double(bgrx[i * 4 + c]) - bgr[i * 3 + c];
            sum += d * d;
        }
    const double mse = sum / (3.0 * width * height);
    return mse <= 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class PlayerWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    static void TearDownTestSuite() { CoUninitialize(); }

    // A host with one static control of that client size the player attaches to.
    void Open(int width, int height, const MediaPlayerSettings* settings = nullptr)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PlayerTestHost";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClassA(&wc);
        RECT r = {0, 0, width + 40, height + 40};
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
        host = CreateWindowExA(0, "PlayerTestHost", "Vorschau", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 40,
                               40, r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(host);
        HWND stat = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 20, 20, width, height, host, (HMENU)100,
                                    wc.hInstance, nullptr);
        ASSERT_TRUE(stat);
        player = new CDSGMediaPlayer;
        player->SetCallback(&Events::Callback, &events);
        ASSERT_TRUE((player->SubclassWindow)(stat));
        if (settings != nullptr)
            player->ApplySettings(*settings, true);
        ASSERT_TRUE(uid::Activate(host));
        WaitApp([] { return false; }, 100);
    }
    void TearDown() override
    {
        if (player != nullptr) {
            if (player->m_hWnd != nullptr)
                player->DestroyWindow();
            delete player;
        }
        if (host != nullptr)
            DestroyWindow(host);
        PumpApp();
    }
    bool ClickButton(int kind)
    {
        const CRect r = player->GetButtonRect(kind);
        return !r.IsRectEmpty() && uid::Click(player->m_hWnd, Centre(r));
    }
    bool WaitState(int state, DWORD ms = uid::kHangGuardMs)
    {
        return WaitApp([&] { return player->GetPlayState() == state; }, ms);
    }

    HWND host = nullptr;
    CDSGMediaPlayer* player = nullptr;
    Events events;
};

TEST_F(PlayerWindow, AreasFromTheTopAndButtonsFromTheLeftEdge)
{
    struct Case {
        int width, height;
        bool video;
    } cases[] = {{320, 240, true}, {60, 240, true}, {320, 240, false}};
    for (const Case& c : cases) {
        MediaPlayerSettings settings;
        settings.showVideo = c.video;
        Open(c.width, c.height, &settings);
        SCOPED_TRACE(testing::Message() << c.width << " video " << c.video);
        EXPECT_EQ(player->GetCaptionRect(), CRect(0, 0, c.width, 16));
        if (c.video) {
            EXPECT_EQ(player->GetBarRect(), CRect(0, c.height - 33, c.width, c.height));
            EXPECT_EQ(player->GetTimelineRect(), CRect(0, c.height - 44, c.width, c.height - 33));
            EXPECT_EQ(player->GetStatusRect(), CRect(0, c.height - 62, c.width, c.height - 44));
            EXPECT_EQ(player->GetVideoRect(), CRect(0, 16, c.width, c.height - 62));
        } else {
            EXPECT_EQ(player->GetStatusRect(), CRect(0, 16, c.width, 34));
            EXPECT_EQ(player->GetTimelineRect(), CRect(0, 34, c.width, 45));
            EXPECT_EQ(player->GetBarRect(), CRect(0, 45, c.width, 78));
            CRect client;
            player->GetClientRect(&client);
            EXPECT_EQ(client.Height(), 78);   // shrunk to the stacked height
        }
        // The layout starts with a spacer: play at x = 10, whatever the width; then stop, pause.
        const CRect play = player->GetButtonRect(MediaPlayerSettings::KIND_PLAY);
        EXPECT_EQ(play.left, 10);
        EXPECT_EQ(player->GetButtonRect(MediaPlayerSettings::KIND_STOP).left, play.right);
        EXPECT_EQ(player->GetButtonRect(MediaPlayerSettings::KIND_PAUSE).left, play.right + play.Width());
        EXPECT_EQ(player->GetButtonRect(MediaPlayerSettings::KIND_SNAPSHOT), CRect());   // kept hidden
        // The full-screen button sits in the status line, 2 pixels from its left.
        EXPECT_EQ(player->GetButtonRect(MediaPlayerSettings::KIND_FULLSCREEN).left, 2);
        EXPECT_GE(player->GetButtonRect(MediaPlayerSettings::KIND_FULLSCREEN).top, player->GetStatusRect().top);
        TearDown();
        player = nullptr;
        host = nullptr;
    }
}

TEST_F(PlayerWindow, TransportButtonsByStateAndPlayAtTheEndStartsAgain)
{
    Open(320, 240);
    uid::CaptureWindow(player->m_hWnd).SavePng(uid::ArtifactPath("player_no_media.png"));
    using S = MediaPlayerSettings;
    auto enabled = [&] {
        std::string s;
        for (int kind : {S::KIND_PLAY, S::KIND_PAUSE, S::KIND_STOP, S::KIND_STEP_BACK, S::KIND_STEP_FORWARD})
            s += player->IsButtonEnabled(kind) ? '1' : '0';
        return s;
    };
    EXPECT_EQ(player->GetPlayState(), CDSGMediaPlayer::STATE_NO_MEDIA);
    EXPECT_EQ(enabled(), "11111");
    // Without an engine the buttons do nothing.
    ASSERT_TRUE(ClickButton(S::KIND_PLAY));
    WaitApp([] { return false; }, 200);
    EXPECT_EQ(player->GetPlayState(), CDSGMediaPlayer::STATE_NO_MEDIA);

    // A clip long enough to be clicked at while it plays, however slowly the clicks come.
    ASSERT_HRESULT_SUCCEEDED(player->SetSource(Clip("long.avi").c_str()));
    EXPECT_EQ(player->GetPlayState(), CDSGMediaPlayer::STATE_STOPPED);
    EXPECT_EQ(enabled(), "10011");
    EXPECT_NEAR(static_cast<double>(player->GetDuration()), 20.0 * kSecond, kSecond / 10.0);

    ASSERT_TRUE(ClickButton(S::KIND_PLAY));
    ASSERT_TRUE(WaitState(CDSGMediaPlayer::STATE_PLAYING));
    EXPECT_EQ(enabled(), "01100");
    uid::CaptureWindow(player->m_hWnd).SavePng(uid::ArtifactPath("player_playing.png"));
    ASSERT_TRUE(ClickButton(S::KIND_PAUSE));
    ASSERT_TRUE(WaitState(CDSGMediaPlayer::STATE_PAUSED));
    EXPECT_EQ(enabled(), "10111");
    ASSERT_TRUE(ClickButton(S::KIND_PLAY));
    ASSERT_TRUE(WaitState(CDSGMediaPlayer::STATE_PLAYING));
    ASSERT_TRUE(ClickButton(S::KIND_STOP));
    ASSERT_TRUE(WaitState(CDSGMediaPlayer::STATE_STOPPED));
    EXPECT_EQ(player->GetPosition(), 0);
    // Played to its end a clip stops by itself; play then starts it again from 0.
    ASSERT_HRESULT_SUCCEEDED(player->SetSource(Clip("clip1.avi").c_str()));
    EXPECT_NEAR(static_cast<double>(player->GetDuration()), static_cast<double>(kSecond), kSecond / 10.0);
    ASSERT_TRUE(ClickButton(S::KIND_PLAY));
    ASSERT_TRUE(WaitState(CDSGMediaPlayer::STATE_PLAYING));
    ASSERT_TRUE(WaitState(CDSGMediaPlayer::STATE_STOPPED));
    events.seen.clear();
    ASSERT_TRUE(ClickButton(S::KIND_PLAY));
    ASSERT_TRUE(WaitState(CDSGMediaPlayer::STATE_PLAYING));
    ASSERT_TRUE(WaitApp([&] {
        for (const MediaPlayerEvent& e : events.seen)
            if (e.kind == 1)
                return true;
        return false;
    }, uid::kHangGuardMs));
    for (const MediaPlayerEvent& e : events.seen) {
        if (e.kind == 1 && player->GetPlayState() == CDSGMediaPlayer::STATE_PLAYING) {
            EXPECT_LT(e.position, kSecond);
        }
    }
    ASSERT_TRUE(ClickButton(S::KIND_STOP));
    ASSERT_TRUE(WaitState(CDSGMediaPlayer::STATE_STOPPED));
}

// The picture after a click on the timeline while paused is ffmpeg's frame of that time, read
// from the renderer (under Xvfb its picture goes through the 3D driver, which a capture of the
// screen does not see).
TEST_F(PlayerWindow, SeekByClickShowsFfmpegsFrame)
{
    constexpr int kWidth = 160, kHeight = 120, kFrames = 50;
    std::vector<unsigned char> frames;
    {
        FILE* f = std::fopen((std::string(SONVIX_PLAYER_FIXTURES) + "/rgb32.bgr").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        unsigned char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            frames.insert(frames.end(), buffer, buffer + n);
        std::fclose(f);
    }
    const size_t frameBytes = kWidth * kHeight * 3;
    ASSERT_EQ(frames.size(), frameBytes * kFrames);
    // The frame of ffmpeg's decode a picture (in either row order) is closest to, and how close.
    auto closest = [&](const std::vector<unsigned char>& shown, double* psnr) {
        std::vector<unsigned char> flipped(shown.size());
        const size_t rowBytes = kWidth * 4;
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(shown.begin() + y * rowBytes, rowBytes, flipped.begin() + (kHeight - 1 - y) * rowBytes);
        const std::vector<unsigned char>* orders[] = {&shown, &flipped};
        int best = -1;
        *psnr = 0;
        for (int i = 0; i < kFrames; ++i)
            for (const std::vector<unsigned char>* rows : orders) {
                const double p = Psnr(*rows, &frames[i * frameBytes], kWidth, kHeight);
                if (p > *psnr) {
                    *psnr = p;
                    best = i;
                }
            }
        return best;
    };

    Open(320, 240);
    ASSERT_HRESULT_SUCCEEDED(player->SetSource(Clip("rgb32.avi").c_str()));
    ASSERT_TRUE(ClickButton(MediaPlayerSettings::KIND_PLAY));
    ASSERT_TRUE(WaitState(CDSGMediaPlayer::STATE_PLAYING));
    ASSERT_TRUE(ClickButton(MediaPlayerSettings::KIND_PAUSE));
    ASSERT_TRUE(WaitState(CDSGMediaPlayer::STATE_PAUSED));

    const CRect line = player->GetTimelineRect();
    for (double fraction : {0.3, 0.71}) {
        const int x = line.left + 6 + static_cast<int>((line.Width() - 12) * fraction);
        const REFERENCE_TIME target = player->TimeAtX(x, 1);
        const int index = static_cast<int>(target / 400000);
        ASSERT_EQ(target % 400000, 0);   // a whole frame
        ASSERT_TRUE(uid::Click(player->m_hWnd, CPoint(x, line.CenterPoint().y)));
        ASSERT_TRUE(WaitApp([&] { return player->GetPosition() == target; }, uid::kHangGuardMs));
        EXPECT_EQ(player->GetPlayState(), CDSGMediaPlayer::STATE_PAUSED);
        // The renderer has the new picture once the paused graph has cued it again.
        double psnr = 0;
        int shown = -1;
        WaitApp([&] {
            const std::vector<unsigned char> picture = ShownPicture(player, kWidth, kHeight);
            shown = picture.empty() ? -1 : closest(picture, &psnr);
            return shown == index;
        }, uid::kHangGuardMs);
        EXPECT_EQ(shown, index) << "at " << fraction << " of the line";
        EXPECT_GE(psnr, 30) << "frame " << index;
    }
    uid::CaptureWindow(player->m_hWnd).SavePng(uid::ArtifactPath("player_seek.png"));
}

// A click left of the timeline's cap goes to 0; dragging the thumb with Shift held moves the
// time ten times slower than the mouse, from where Shift was first held.
TEST_F(PlayerWindow, ClickLeftOfTheCapGoesToZeroAndShiftDragsTenTimesSlower)
{
    Open(162, 200);
    ASSERT_HRESULT_SUCCEEDED(player->SetSource(Clip("rgb24.avi").c_str()));
    ASSERT_TRUE(ClickButton(MediaPlayerSettings::KIND_PLAY));
    ASSERT_TRUE(WaitState(CDSGMediaPlayer::STATE_PLAYING));
    ASSERT_TRUE(ClickButton(MediaPlayerSettings::KIND_PAUSE));
    ASSERT_TRUE(WaitState(CDSGMediaPlayer::STATE_PAUSED));
    const CRect line = player->GetTimelineRect();
    ASSERT_TRUE(uid::Click(player->m_hWnd, CPoint(line.left + 80, line.CenterPoint().y)));
    ASSERT_TRUE(WaitApp([&] { return player->GetPosition() > 0; }, uid::kHangGuardMs));
    uid::CaptureWindow(player->m_hWnd).SavePng(uid::ArtifactPath("player_narrow_paused.png"));

    // Left of the left cap: 0.
    ASSERT_TRUE(uid::Click(player->m_hWnd, CPoint(line.left + 1, line.CenterPoint().y)));
    EXPECT_TRUE(WaitApp([&] { return player->GetPosition() == 0; }, uid::kHangGuardMs));

    // Shift held from the start of the move: 100 pixels of mouse move the time as 10 do.
    ASSERT_TRUE(uid::Click(player->m_hWnd, CPoint(line.left + 40, line.CenterPoint().y)));
    ASSERT_TRUE(WaitApp([&] { return !player->GetThumbRect().IsRectEmpty(); }, uid::kHangGuardMs));
    const CRect thumb = player->GetThumbRect();
    const REFERENCE_TIME start = player->GetPosition();
    const CPoint from = thumb.CenterPoint();
    ASSERT_TRUE(uid::MoveTo(player->m_hWnd, from));
    ASSERT_TRUE(uid::ButtonDown());
    for (int step = 0; step <= 10; ++step)
        ASSERT_TRUE(uid::KeyDownAndMoveTo(VK_SHIFT, player->m_hWnd, CPoint(from.x + 1 + 10 * step, from.y)));
    ASSERT_TRUE(uid::ButtonUp());
    ASSERT_TRUE(uid::KeyUp(VK_SHIFT));
    ASSERT_TRUE(WaitApp([&] { return player->GetPosition() != start; }, uid::kHangGuardMs)) << "not moved on release";
    const double perPixel = static_cast<double>(player->GetDuration()) / (line.Width() - 12);
    const double moved = static_cast<double>(player->GetPosition() - start);
    EXPECT_NEAR(moved, 10 * perPixel, 2 * perPixel + 400000) << moved / perPixel << " pixels' worth";
    EXPECT_GT(moved, 0);
}

TEST_F(PlayerWindow, MuteKeepsTheFirstReadVolumeAndUnmuteRestoresIt)
{
    Open(320, 240);
    ASSERT_HRESULT_SUCCEEDED(player->SetSource(Clip("clip2.avi").c_str()));
    const long initial = player->GetStoredVolume();
    ASSERT_NE(initial, 1);   // read from the renderer when the clip was set
    ASSERT_TRUE(ClickButton(MediaPlayerSettings::KIND_SOUND));
    ASSERT_TRUE(WaitApp([&] { return player->IsMuted(); }, uid::kHangGuardMs));
    // The muted button now stands in the sound button's place.
    EXPECT_EQ(player->GetButtonRect(MediaPlayerSettings::KIND_SOUND), CRect());
    EXPECT_FALSE(player->GetButtonRect(MediaPlayerSettings::KIND_MUTED).IsRectEmpty());
    // A second mute (the renderer reads -10000 now) keeps the volume of the first.
    ASSERT_HRESULT_SUCCEEDED(player->DoAction(MediaPlayerSettings::KIND_SOUND));
    EXPECT_EQ(player->GetStoredVolume(), initial);
    ASSERT_TRUE(ClickButton(MediaPlayerSettings::KIND_MUTED));
    ASSERT_TRUE(WaitApp([&] { return !player->IsMuted(); }, uid::kHangGuardMs));
    EXPECT_EQ(player->GetStoredVolume(), initial);
}

// The sound renderer of the segment player's graph, with a reference of the caller's (it
// outlives the graph); null when the graph has none.
IBasicAudio* SoundRenderer(CDSGMediaPlayer* player)
{
    CDSGBatchPlayer* batch = player->GetBatchPlayer();
    CDSLibUniPlayer* uni = batch != nullptr ? batch->GetUniPlayer() : nullptr;
    CDSLibGraph* graph = uni != nullptr ? uni->GetGraph() : nullptr;
    IEnumFilters* filters = nullptr;
    if (graph == nullptr || graph->GetGraph() == nullptr || FAILED(graph->GetGraph()->EnumFilters(&filters)))
        return nullptr;
    IBasicAudio* audio = nullptr;
    IBaseFilter* filter = nullptr;
    while (audio == nullptr && filters->Next(1, &filter, nullptr) == S_OK) {
        filter->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio));
        filter->Release();
    }
    filters->Release();
    return audio;
}

// Closing the window's host by the keyboard ends the window, which gives the renderer back
// the volume first read from it, though its sound button had muted it.
TEST_F(PlayerWindow, EndingTheWindowRestoresTheInitialVolume)
{
    Open(320, 240);
    ASSERT_HRESULT_SUCCEEDED(player->SetSource(Clip("clip2.avi").c_str()));
    IBasicAudio* renderer = SoundRenderer(player);
    ASSERT_NE(renderer, nullptr);
    const long initial = player->GetStoredVolume();
    long volume = 1;
    ASSERT_HRESULT_SUCCEEDED(renderer->get_Volume(&volume));
    EXPECT_EQ(volume, initial);
    ASSERT_TRUE(ClickButton(MediaPlayerSettings::KIND_SOUND));
    ASSERT_TRUE(WaitApp([&] { return player->IsMuted(); }, uid::kHangGuardMs));
    renderer->get_Volume(&volume);
    EXPECT_EQ(volume, -10000);

    // Alt+F4 on the host: the host's end takes the window with it; its owner then deletes it.
    ASSERT_TRUE(uid::Activate(host));
    ASSERT_TRUE(uid::Key(VK_F4, {VK_MENU}));
    ASSERT_TRUE(WaitApp([&] { return !IsWindow(host); }, uid::kHangGuardMs));
    host = nullptr;
    delete player;
    player = nullptr;
    volume = 1;
    EXPECT_HRESULT_SUCCEEDED(renderer->get_Volume(&volume));
    EXPECT_EQ(volume, initial);
    renderer->Release();
}

TEST(PlayerDrop, AFileNeedsAnExtensionAndOneOfTheFilter)
{
    struct Case {
        const char* filter;
        const char* path;
        bool accepted;
    } cases[] = {
        {"", "C:\\clips\\a.avi", true},        {"", "C:\\clips\\README", false},
        {"", "C:\\clips.d\\README", false},    {"", "C:\\clips\\a.", false},
        {"avi;mpg", "C:\\x\\A.AVI", true},     {"avi;mpg", "C:\\x\\a.wav", false},
        {"AVI", "C:\\x\\a.avi", true},         {"avi", "C:\\x\\a.avix", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDSGMediaPlayerFileDropTarget::Accepts(c.filter, c.path), c.accepted) << c.filter << " " << c.path;
}

}  // namespace

// A chapter chosen for the preview is what is loaded: the selection is the chapter, shorter
// than its title, not the title from its start.
TEST_F(PlayerWindow, DvdChapterChosenIsTheSelection)
{
    Open(480, 360);
    const CString ifo = WinPath(std::string(SONVIX_DVD_FIXTURES) + "/pal/VIDEO_TS/VIDEO_TS.IFO").c_str();
    ASSERT_EQ(S_OK, player->SelectDvdTitle(0xFFFF, ifo, 0));
    const REFERENCE_TIME title = player->GetDuration();
    ASSERT_EQ(S_OK, player->SelectDvdTitle(1, ifo, 0));
    const REFERENCE_TIME chapter = player->GetDuration();
    EXPECT_GT(chapter, 0);
    EXPECT_LT(chapter, title) << "the title was loaded from its start, not its second chapter";
}
