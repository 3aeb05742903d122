// The media library as the player window uses it: the DVD and audio CD preview and the batch
// player, reached through the interfaces the window asks them for and called with the
// window's argument shapes. The preview road is compiled only (its own tests run it on the
// authored discs); the batch road also runs on a raw AVI.
#include "dslib_media_test.h"

#include "DSLibBatchPlayer.h"
#include "DSLibBaseControls.h"
#include "DSLibDvdSimplePreview.h"

using namespace dslibtest;

namespace {

// The DVD player window's road (never called here).
[[maybe_unused]] void DvdPlayerWindowUses(HWND window)
{
    HRESULT hr = E_FAIL;
    CDSLibDVDSimplePreview* preview = new CDSLibDVDSimplePreview(nullptr, &hr);
    if (FAILED(hr)) {
        delete preview;
        return;
    }
    preview->Open(L"D:\\");
    IDvdPlusControls2* controls = nullptr;
    ISourceStreamSelector* selector = nullptr;
    IDSLibSourceMediaInfo* info = nullptr;
    IDSLibBaseAudioRenderer* audio = nullptr;
    IDSLibBaseVideoRenderer* video = nullptr;
    preview->QueryInterface(IID_IDvdPlusControls2, reinterpret_cast<void**>(&controls));
    preview->QueryInterface(IID_ISourceStreamSelector, reinterpret_cast<void**>(&selector));
    preview->QueryInterface(IID_IDSLibSourceMediaInfo, reinterpret_cast<void**>(&info));
    preview->QueryInterface(IID_IDSLibBaseAudioRenderer, reinterpret_cast<void**>(&audio));
    preview->QueryInterface(IID_IDSLibBaseVideoRenderer, reinterpret_cast<void**>(&video));
    preview->Stop();
    controls->SelectTitle(1);
    controls->SelectChapter(1, 2);
    controls->ApplySelection();
    preview->Run();
    preview->Pause();
    preview->SetPosition(10000000);
    REFERENCE_TIME position = 0, duration = 0;
    preview->GetPositions(&position, &duration);
    int count = 0;
    BYTE selected = 0;
    DvdAudioStreamInfo stream = {};
    selector->GetAudioStreamCount(&count);
    selector->GetAudioStreamInfo(0, &selected, &stream);
    selector->SelectAudioStream(0, 1);
    MediaVideoStreamInfo picture = {};
    info->GetVideoStreamInfo(0, &picture);
    long volume = 0;
    audio->GetVolume(&volume);
    audio->SetVolume(-10000);
    video->SetVideoWindow(window, WS_CHILD, 0, 0, 320, 240);
    video->SetFullScreen(TRUE, window);
    BOOL full = FALSE;
    video->IsFullScreen(&full);
    for (IUnknown* part : {static_cast<IUnknown*>(controls), static_cast<IUnknown*>(selector),
                           static_cast<IUnknown*>(info), static_cast<IUnknown*>(audio), static_cast<IUnknown*>(video)})
        part->Release();
    preview->Open(nullptr);
    delete preview;
}

int CALLBACK SegmentChanged(int index, void* user)
{
    *static_cast<int*>(user) = index;
    return 0;
}

TEST(Consumer, PlayerWindowKeepsAStoryboard)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        // The window passes its video child window as the owner, with its style, place and size.
        const long style = WS_CHILD | WS_CLIPSIBLINGS;
        const POINT at = {0, 0};
        const SIZE size = {320, 240};
        CDSLibBatchPlayer player(nullptr, &style, &at, &size);
        Ptr<IDSLibBaseControls> controls;
        Ptr<IDSLibSegmentsContols> segments;
        Ptr<IDSLibBaseAudioRenderer> audio;
        Ptr<IDSLibBaseVideoRenderer> video;
        ASSERT_EQ(S_OK, player.QueryInterface(IID_IDSLibBaseControls, controls.ppv()));
        ASSERT_EQ(S_OK, player.QueryInterface(IID_IDSLibSegmentsContols, segments.ppv()));
        ASSERT_EQ(S_OK, player.QueryInterface(IID_IDSLibBaseAudioRenderer, audio.ppv()));
        ASSERT_EQ(S_OK, player.QueryInterface(IID_IDSLibBaseVideoRenderer, video.ppv()));
        int changed = -1;
        EXPECT_EQ(S_OK, segments->SetCallback(SegmentChanged, &changed));
        REFERENCE_TIME start = 5000000, stop = 15000000;
        ASSERT_EQ(S_OK, segments->AddSegment(&start, &stop, Media("raw.avi").c_str(), nullptr));
        ASSERT_EQ(S_OK, segments->AddSegment(nullptr, nullptr, Media("raw.avi").c_str(), nullptr));
        REFERENCE_TIME total = 0, duration = 0;
        EXPECT_EQ(S_OK, segments->GetTotalDuration(&total));
        EXPECT_EQ(S_OK, controls->GetDuration(&duration));
        EXPECT_EQ(total, duration);
        EXPECT_NEAR(3.0, total / 1e7, 0.05);   // 1 s of the 2 s file, then all of it
        wchar_t* path = nullptr;
        REFERENCE_TIME s = 0, e = 0;
        ASSERT_EQ(S_OK, segments->GetSegment(0, &s, &e, &path));
        EXPECT_EQ(Media("raw.avi"), std::wstring(path));
        CoTaskMemFree(path);
        int current = -1;
        EXPECT_EQ(S_OK, segments->GetCurrentSegment(&current));
        EXPECT_EQ(0, current);

        // Positioned into the second segment while stopped: paused there, the window told.
        ASSERT_TRUE(SUCCEEDED(controls->SetCurrentPosition(15000000)));   // S_FALSE: still pausing
        EXPECT_EQ(1, changed);
        int segment = -1;
        REFERENCE_TIME file = 0, inside = 0;
        EXPECT_EQ(S_OK, segments->GetCurrentPosition(&segment, &file, &inside));
        EXPECT_EQ(1, segment);
        long volume = 1;
        EXPECT_EQ(S_OK, audio->GetVolume(&volume));
        EXPECT_EQ(S_OK, audio->SetVolume(-10000));
        BOOL full = TRUE;
        video->IsFullScreen(&full);
        EXPECT_FALSE(full);
        EXPECT_EQ(S_OK, controls->Stop());
        EXPECT_EQ(S_OK, segments->Clear());
    }
    CoUninitialize();
}

} // namespace
