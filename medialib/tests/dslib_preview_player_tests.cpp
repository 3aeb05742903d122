// The DVD and audio CD preview: the authored PAL folder (checked against lsdvd) and the disc
// made by the CD tests' fixture, through the media detector, the DVD front end or the CD
// source, and the preview's own renderers; plus the opening rules (DVD-VR, neither, close).
#include "dslib_player_test.h"

#include "DSLibDvdSimplePreview.h"

#include <CdFixture.h>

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
    ASSERT_EQ(S_OK, preview->GetGraph()->GetControl()->GetState(5000, &state)) << "the graph did not finish starting in 5 s";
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

} // namespace
