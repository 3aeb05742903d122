// The universal player on real files: grab mode copies each frame while the sample is held
// (the last one equals ffmpeg's decode bit for bit) and describes the file; with an owner
// window the video window sits in it; closing and files without video leave an empty graph.
#include "dslib_player_test.h"

#include "DSLibUniPlayer.h"

#include <vector>

using namespace dslibtest;

namespace {

std::vector<BYTE> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the player's graph to its end (bounded) and answers the completion's event code.
long RunToEnd(CDSLibUniPlayer* player, long boundMs)
{
    Ptr<IDSLibBaseControls> controls;
    if (FAILED(player->QueryInterface(IID_IDSLibBaseControls, controls.ppv())) || FAILED(controls->Run()))
        return -1;
    long code = 0;
    const HRESULT hr = controls->WaitForCompletion(&code, boundMs);   // waits for the end of the stream
    controls->Stop();
    return hr == S_OK ? code : -2;
}

class UniPlayer : public ComTest {};

TEST_F(UniPlayer, GrabModeCopiesTheLastFrame)
{
    HRESULT hr = E_FAIL;
    CDSLibUniPlayer player(nullptr, &hr, nullptr, nullptr, nullptr, nullptr, true);
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(S_OK, player.SetFileName(Player("rgb24.avi").c_str(), nullptr));
    const std::vector<std::string> names = FilterNames(player.GetGraph()->GetGraph());
    for (const std::string& name : names)
        printf("graph filter: %s\n", name.c_str());
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "Sample Grabber"));
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "Null Video"));

    const size_t frame = 160 * 120 * 3;
    std::vector<BYTE> snapshot(40 + frame);
    size_t size = 0, latest = 0;
    ASSERT_EQ(S_OK, player.CopySnapshot(snapshot.data(), snapshot.size(), &size, &latest));
    EXPECT_EQ(40 + frame, size);
    EXPECT_EQ(0u, latest);

    MediaVideoStreamInfo video = {};
    MediaAudioStreamInfo audio = {};
    ASSERT_EQ(S_OK, player.GetStreamRecords(&video, &audio));
    EXPECT_EQ(584u, video.size);
    EXPECT_EQ(552u, audio.size);
    EXPECT_EQ(160, video.width);
    EXPECT_EQ(120, std::abs(video.height));
    EXPECT_NEAR(25.0, video.frameRate, 0.01);
    EXPECT_NEAR(2.0, video.durationSeconds, 0.05);
    EXPECT_EQ(video.durationSeconds, audio.durationSeconds);
    EXPECT_EQ(0, audio.formatTag);   // no audio in the file

    ASSERT_EQ(EC_COMPLETE, RunToEnd(&player, kHangGuardMs));
    ASSERT_EQ(S_OK, player.CopySnapshot(snapshot.data(), snapshot.size(), &size, &latest));
    ASSERT_EQ(frame, latest);
    const std::vector<BYTE> reference = ReadFile(std::string(DSLIB_PLAYER_DIR) + "/rgb24.bgr");
    ASSERT_EQ(frame * 50, reference.size());
    // The header in front is the grabber's connected one; a positive height means the rows
    // run bottom-up, as a DIB's do (ffmpeg's reference runs top-down).
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(snapshot.data());
    const size_t row = 160 * 3;
    size_t differing = 0;
    for (size_t r = 0; r < 120; ++r) {
        const size_t source = header->biHeight > 0 ? 119 - r : r;
        const BYTE* got = snapshot.data() + 40 + r * row;
        const BYTE* want = reference.data() + reference.size() - frame + source * row;
        differing += memcmp(got, want, row) != 0;
    }
    EXPECT_EQ(0u, differing) << "rows of the latest frame differ from ffmpeg's last frame";
    EXPECT_EQ(160, header->biWidth);
    EXPECT_EQ(24, header->biBitCount);
}

TEST_F(UniPlayer, OwnerWindowHoldsTheVideoWindow)
{
    HWND owner = CreateWindowExA(0, "STATIC", "Spieler", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 360, 300, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, owner);
    {
        HRESULT hr = E_FAIL;
        const long style = WS_CHILD | WS_CLIPSIBLINGS;
        const POINT at = {0, 0};
        const SIZE size = {320, 240};
        CDSLibUniPlayer player(nullptr, &hr, owner, &style, &at, &size, false);
        ASSERT_EQ(S_OK, hr);
        ASSERT_EQ(S_OK, player.SetFileName(Player("rgb24.avi").c_str(), nullptr));
        HWND window = nullptr;
        ASSERT_EQ(S_OK, player.GetVideoWindow(&window));   // found in the owner by its caption
        EXPECT_EQ(owner, GetParent(window));
        RECT rect = {};
        GetClientRect(window, &rect);
        EXPECT_EQ(320, rect.right - rect.left);
        // A file without audio: no audio renderer in the graph.
        CLSID renderer = GUID_NULL;
        EXPECT_EQ(S_OK, player.GetRendererClsid(&renderer));
        const std::vector<std::string> names = FilterNames(player.GetGraph()->GetGraph());
        for (const std::string& name : names)
            printf("graph filter: %s\n", name.c_str());
        EXPECT_EQ(0, std::count(names.begin(), names.end(), "Sample Grabber"));
        long volume = 1;
        EXPECT_NE(S_OK, player.GetVolume(&volume));   // no audio renderer to ask

        // Closing: S_FALSE and an empty graph; a WAV file (no video) builds nothing.
        EXPECT_EQ(S_FALSE, player.SetFileName(nullptr, nullptr));
        EXPECT_TRUE(FilterNames(player.GetGraph()->GetGraph()).empty());
        EXPECT_EQ(S_OK, player.SetFileName(Media("pcm.wav").c_str(), nullptr));
        EXPECT_TRUE(FilterNames(player.GetGraph()->GetGraph()).empty());
        // A path longer than the kept path is refused, never cut.
        const std::wstring longPath = L"Z:\\" + std::wstring(300, L'a') + L".avi";
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), player.SetFileName(longPath.c_str(), nullptr));
    }
    DestroyWindow(owner);
}

// Without an owner window and without grab mode no video is rendered; the audio is.
TEST_F(UniPlayer, NoOwnerRendersAudioOnly)
{
    HRESULT hr = E_FAIL;
    CDSLibUniPlayer player(nullptr, &hr, nullptr, nullptr, nullptr, nullptr, false);
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(S_OK, player.SetFileName(Media("raw.avi").c_str(), nullptr));
    HWND window = nullptr;
    EXPECT_NE(S_OK, player.GetVideoWindow(&window));
    long volume = 1;
    EXPECT_EQ(S_OK, player.GetVolume(&volume));
    const std::vector<IPin*> open = OpenOutputPins(player.GetGraph()->GetGraph());
    EXPECT_EQ(1u, open.size());   // the video output stays unconnected
    for (IPin* pin : open)
        pin->Release();
}

} // namespace
