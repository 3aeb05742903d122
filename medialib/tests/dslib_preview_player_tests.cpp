// The DVD and audio CD preview: the authored PAL folder (checked against lsdvd) and the disc
// made by the CD tests' fixture, through the media detector, the DVD front end or the CD
// source, and the preview's own renderers; plus the opening rules (DVD-VR, neither, close).
#include "dslib_player_test.h"

#include "DSLibAudioCdSource.h"
#include "DSLibDvdSimplePreview.h"

#include <CdFixture.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

using namespace dslibtest;

namespace {

constexpr REFERENCE_TIME kSecond = 10000000;

long LsdvdTitleMs(int title)
{
    std::ifstream in(std::string(DSLIB_LSDVD_DIR) + "/pal.txt");
    std::string word;
    int number = -1;
    long ms = -1;
    while (in >> word) {
        if (word == "title" && in >> number >> ms && number == title)
            return ms;
    }
    return -1;
}

bool Has(const std::vector<std::string>& names, const char* name)
{
    return std::count(names.begin(), names.end(), name) == 1;
}

class Preview : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        HRESULT hr = E_FAIL;
        preview = new CDSLibDVDSimplePreview(nullptr, &hr);
        ASSERT_EQ(S_OK, hr);
        ASSERT_EQ(S_OK, preview->QueryInterface(IID_ISourceStreamSelector, selector.ppv()));
    }
    void TearDown() override
    {
        selector.Reset();
        delete preview;
        ComTest::TearDown();
    }
    std::vector<std::string> Names() { return FilterNames(preview->GetGraph()->GetGraph()); }

    CDSLibDVDSimplePreview* preview = nullptr;
    Ptr<ISourceStreamSelector> selector;
};

TEST_F(Preview, DvdTitlePlaysAndReselects)
{
    EXPECT_EQ(S_OK, preview->GetPositions(nullptr, nullptr));
    ASSERT_EQ(S_OK, preview->Open(WinPath(std::string(DSLIB_DVD_DIR) + "/pal").c_str()));
    EXPECT_TRUE(preview->IsReady());
    std::vector<std::string> names = Names();
    for (const std::string& name : names)
        printf("graph filter: %s\n", name.c_str());
    EXPECT_TRUE(Has(names, "DVD Source") && Has(names, "AudioDecoder") && Has(names, "KJ Mpeg Video decoder") &&
                Has(names, "VideoRnd") && Has(names, "AudioRnd"));

    // One second of playing moves the position by about a second.
    REFERENCE_TIME start = -1, now = -1, duration = 0;
    ASSERT_TRUE(SUCCEEDED(preview->Run()));
    OAFilterState state = State_Stopped;
    ASSERT_EQ(S_OK, preview->GetGraph()->GetControl()->GetState(kHangGuardMs, &state))
        << "the graph did not finish starting";
    ASSERT_EQ(State_Running, state);
    ASSERT_EQ(S_OK, preview->GetPositions(&start, &duration));
    Sleep(1000);
    ASSERT_EQ(S_OK, preview->GetPositions(&now, nullptr));
    EXPECT_NEAR(1.0, (now - start) / double(kSecond), 0.3);
    ASSERT_EQ(S_OK, preview->Stop());

    // A new title: streams cannot be switched until the selection is applied.
    ASSERT_EQ(S_OK, preview->SelectTitle(1));
    EXPECT_FALSE(preview->IsReady());
    EXPECT_EQ(E_ACCESSDENIED, selector->SelectAudioStream(1, 1));
    ASSERT_EQ(S_OK, preview->ApplySelection());
    REFERENCE_TIME selection = 0;
    ASSERT_EQ(S_OK, preview->GetSelectionDuration(&selection));
    EXPECT_NEAR(LsdvdTitleMs(1), selection / 10000, 40);
    EXPECT_EQ(S_OK, selector->SelectAudioStream(1, 1));
    int subpictures = 0;
    EXPECT_EQ(S_OK, selector->GetSubpictureCount(&subpictures));
    EXPECT_GE(subpictures, 1);

    // Closing takes the DVD front end's filters out of the graph.
    ASSERT_EQ(S_OK, preview->Open(nullptr));
    names = Names();
    EXPECT_FALSE(Has(names, "DVD Source") || Has(names, "KW DVD Source") || Has(names, "KJ Mpeg Video decoder"));
    EXPECT_EQ(E_POINTER, preview->SelectTitle(0));
}

TEST_F(Preview, AudioCdTrackThroughTheVisualisation)
{
    std::string error;
    const cdtest::Disc& disc = cdtest::TheDisc(&error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(S_OK, preview->Open(disc.folder.c_str()));
    const std::vector<std::string> names = Names();
    for (const std::string& name : names)
        printf("graph filter: %s\n", name.c_str());
    EXPECT_TRUE(Has(names, "KW CD Audio Source") && Has(names, "MS Wave parser") && Has(names, "KW Visualization"));
    int count = 0;
    EXPECT_EQ(S_OK, preview->GetVideoStreamCount(&count));
    EXPECT_EQ(1, count);
    EXPECT_EQ(S_OK, preview->GetAudioStreamCount(&count));
    EXPECT_EQ(1, count);
    MediaVideoStreamInfo video = {};
    video.size = sizeof video;
    ASSERT_EQ(S_OK, preview->GetVideoStreamInfo(0, &video));
    EXPECT_EQ(25.0, video.frameRate);

    // Track 3 as chapter 2 of title 0: its length on the disc (75 sectors per second).
    ASSERT_EQ(S_OK, preview->SelectChapter(0, 2));
    ASSERT_EQ(S_OK, preview->ApplySelection());
    REFERENCE_TIME selection = 0;
    ASSERT_EQ(S_OK, preview->GetSelectionDuration(&selection));
    EXPECT_NEAR(disc.length[2] / 75.0, selection / double(kSecond), 0.02);
}

// The audio CD source alone: track 3 chosen as chapter 2 and applied reaches the
// visualisation's audio pin byte for byte as it lies on the disc.
TEST(AudioCdSource, Track3ReachesTheAudioPinUnchanged)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    std::string error;
    const cdtest::Disc& disc = cdtest::TheDisc(&error);
    ASSERT_TRUE(error.empty()) << error;
    cdtest::Captured captured;
    {
        CDSLibGraph graph;
        CDSLibAudioCDSource source(0, &graph);
        ASSERT_EQ(S_OK, source.Open((disc.folder + L"Track01.cda").c_str()));
        ASSERT_EQ(S_OK, source.SelectChapter(0, 2));
        ASSERT_EQ(S_OK, source.ApplySelection());
        IDSLibCnManager* pins = nullptr;
        ASSERT_EQ(S_OK, source.GetCnManager(&pins));
        ASSERT_NE(nullptr, pins);
        IPin* audio = pins->GetPin(DSLIB_PINKIND_AUDIO, 0);
        ASSERT_NE(nullptr, audio);
        cdtest::Ptr<IBaseFilter> sink;
        cdtest::CCaptureSink* capture = nullptr;
        ASSERT_EQ(S_OK, cdtest::CreateCaptureSink(MEDIATYPE_Audio, &sink, &capture));
        ASSERT_EQ(S_OK, graph.GetGraph()->AddFilter(sink.Get(), L"Capture"));
        cdtest::Ptr<IPin> in;
        ASSERT_EQ(S_OK, cdtest::FindPin(sink.Get(), PINDIR_INPUT, 0, &in));
        ASSERT_EQ(S_OK, graph.GetGraph()->Connect(audio, in.Get()));
        ASSERT_EQ(S_OK, cdtest::RunToEnd(graph.GetGraph(), kHangGuardMs)) << "track 3 did not play to its end";
        captured = cdtest::Snapshot(capture);
        graph.GetGraph()->RemoveFilter(sink.Get());
    }
    CoUninitialize();
    ASSERT_EQ(disc.track[2].size(), captured.bytes.size());
    size_t first = 0;
    while (first < captured.bytes.size() && captured.bytes[first] == disc.track[2][first])
        ++first;
    EXPECT_EQ(captured.bytes.size(), first) << "first difference at byte " << first;
    EXPECT_EQ(1, captured.endOfStream);
}

TEST_F(Preview, OpeningRules)
{
    // A DVD-VR folder (its source is the test double, known to this process only).
    InProcessDoubles mvr{{0xa87a0a93, 0x65ed, 0x4cd4, {0x83, 0x23, 0x04, 0x5a, 0x28, 0x9c, 0x49, 0x60}}};
    ASSERT_TRUE(mvr.ok);
    const std::string folder = std::string(DSLIB_PLAYER_DIR) + "/mvr";
    CreateDirectoryW(WinPath(folder).c_str(), nullptr);
    HANDLE file = CreateFileW(WinPath(folder + "/VR_MANGR.IFO").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    EXPECT_EQ(E_NOTIMPL, preview->Open(WinPath(folder).c_str()));
    EXPECT_FALSE(preview->IsReady());
    for (const std::string& name : Names())
        printf("left after the DVD-VR folder: %s\n", name.c_str());
    EXPECT_FALSE(Has(Names(), "DVD Source") || Has(Names(), "KW DVD Source"));
    // A media file is neither a DVD nor an audio CD.
    EXPECT_EQ(E_FAIL, preview->Open(Player("clip1.avi").c_str()));
    EXPECT_TRUE(Names().empty() || !Has(Names(), "DVD Source"));
    EXPECT_EQ(E_POINTER, preview->GetCurrentTitle(nullptr));
}

// The paused picture, as Wine's VMR-7 hands it through GetCurrentImage: the connection's YUY2
// header, but the bytes are its X8R8G8B8 surface cut to the header's row length, so each row
// of width * 2 bytes carries the left half of the picture as BGRX pixels.
struct Picture {
    int width = 0;    // pixels per row carried
    int height = 0;
    std::vector<BYTE> bgrx;
};

bool Grab(CDSLibDVDSimplePreview* preview, Picture* picture)
{
    std::vector<long> image((40 + 720 * 576 * 4) / sizeof(long));
    long size = static_cast<long>(image.size() * sizeof(long));
    if (preview->GetCurrentImage(&size, image.data()) != S_OK)
        return false;
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
    if (header->biWidth != 720 || std::abs(header->biHeight) != 576 || header->biBitCount != 16)
        return false;
    picture->width = 360;
    picture->height = 576;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(image.data()) + header->biSize;
    picture->bgrx.assign(bytes, bytes + 720 * 576 * 2);
    return true;
}

// ffmpeg's YUY2 pixel as the renderer shows it (BT.601, video levels kept).
void Yuy2ToBgr(const BYTE* frame, int x, int y, int out[3])
{
    const BYTE* pair = frame + (y * 720 + (x & ~1)) * 2;
    const double luma = pair[(x & 1) * 2], u = pair[1] - 128.0, v = pair[3] - 128.0;
    const double bgr[3] = {luma + 1.772 * u, luma - 0.344 * u - 0.714 * v, luma + 1.402 * v};
    for (int c = 0; c < 3; ++c)
        out[c] = std::clamp(static_cast<int>(std::lround(bgr[c])), 0, 255);
}

// The share of sampled channel values within 12 of ffmpeg's, outside the box if one is given.
double Agreement(const Picture& picture, const BYTE* reference, const RECT* skip = nullptr)
{
    int within = 0, total = 0;
    for (int y = 0; y < picture.height; y += 3) {
        for (int x = 0; x < picture.width; x += 3) {
            if (skip != nullptr && x >= skip->left && x < skip->right && y >= skip->top && y < skip->bottom)
                continue;
            int want[3];
            Yuy2ToBgr(reference, x, y, want);
            for (int c = 0; c < 3; ++c) {
                within += std::abs(picture.bgrx[(y * picture.width + x) * 4 + c] - want[c]) <= 12;
                ++total;
            }
        }
    }
    return total == 0 ? 0 : within / double(total);
}

// The sub-picture's box (authored at 40,40 with its rectangle 4..60 x 4..36): all bright.
bool BoxShown(const Picture& picture)
{
    for (int y = 48; y < 72; y += 4)
        for (int x = 48; x < 96; x += 4)
            for (int c = 0; c < 3; ++c)
                if (picture.bgrx[(y * picture.width + x) * 4 + c] < 200)
                    return false;
    return true;
}

HRESULT PausedAt(CDSLibDVDSimplePreview* preview, REFERENCE_TIME position)
{
    HRESULT hr = preview->Pause();
    if (SUCCEEDED(hr))
        hr = preview->SetPosition(position);
    OAFilterState state = State_Stopped;
    if (SUCCEEDED(hr))   // the paused picture reached the renderer
        hr = preview->GetGraph()->GetControl()->GetState(kHangGuardMs, &state);
    return hr;
}

TEST_F(Preview, DvdPictureMatchesFfmpegAndShowsTheSubpicture)
{
    std::vector<BYTE> reference;
    {
        std::ifstream in(std::string(DSLIB_DVD_FRAMES), std::ios::binary);
        reference.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    constexpr size_t kFrame = 720 * 576 * 2;
    ASSERT_EQ(2 * kFrame, reference.size()) << "ffmpeg's reference pictures";
    ASSERT_EQ(S_OK, preview->Open(WinPath(std::string(DSLIB_DVD_DIR) + "/pal").c_str()));

    // The first title at 1.0 s: ffmpeg's 26th picture, give or take the decoders' rounding.
    ASSERT_EQ(S_OK, PausedAt(preview, kSecond)) << "the graph did not pause at 1 s";
    Picture picture;
    ASSERT_TRUE(Grab(preview, &picture));
    EXPECT_GE(Agreement(picture, reference.data()), 0.97);

    // The second title carries the sub-picture: its box is on the picture at 1.0 s while the
    // stream is chosen, and gone once it is switched off.
    ASSERT_EQ(S_OK, preview->Stop());
    ASSERT_EQ(S_OK, preview->SelectTitle(1));
    ASSERT_EQ(S_OK, preview->ApplySelection());
    const BYTE* second = reference.data() + kFrame;
    const RECT box = {40, 40, 104, 80};
    ASSERT_EQ(S_OK, selector->SelectSubpicture(0, 1));
    // The box is blended into the pictures decoded once its unit has reached the decoder. The
    // unit and the pictures leave the source on two threads (an output queue a pin): on a busy
    // machine the paused picture can be decoded first and then stays without the box while the
    // graph is paused. Paused anew, the source delivers both again.
    bool shown = false;
    int pause = 0;
    for (; pause < 5 && !shown; ++pause) {
        if (pause > 0) {
            ASSERT_EQ(S_OK, preview->Stop());
        }
        ASSERT_EQ(S_OK, PausedAt(preview, kSecond)) << "the graph did not pause at 1 s";
        ASSERT_TRUE(Grab(preview, &picture));
        shown = BoxShown(picture);
    }
    EXPECT_TRUE(shown) << "no box on the paused picture in five pauses";
    if (shown && pause > 1)
        std::printf("the box came with pause %d\n", pause);
    EXPECT_GE(Agreement(picture, second, &box), 0.97) << "around the box, the title's own picture";

    ASSERT_EQ(S_OK, preview->Stop());
    EXPECT_EQ(S_OK, selector->SelectSubpicture(-1, 1));
    EXPECT_EQ(S_FALSE, selector->SelectSubpictureById(0x3f, 1)) << "no sub-picture stream has that id";
    ASSERT_EQ(S_OK, PausedAt(preview, kSecond)) << "the graph did not pause at 1 s";
    ASSERT_TRUE(Grab(preview, &picture));
    EXPECT_FALSE(BoxShown(picture));
    EXPECT_GE(Agreement(picture, second), 0.97);
    ASSERT_EQ(S_OK, preview->Stop());
}

} // namespace
