// Media detector on real media: authored DVD-Video folders against lsdvd, a raw AVI and a
// WAV file through Wine's media detector, an audio CD made by the disc library, and the
// stand-ins of the DVD-VR and MP4 source modules.
#include "dslib_media_test.h"

#include "CdFixture.h"
#include "DSLibFiltersManager.h"
#include "DSLibGuids.h"
#include "DSLibMediaDetector.h"

#include <cmath>
#include <map>

using namespace dslibtest;

namespace {

// What lsdvd said of a DVD folder (lsdvd_expect.py).
struct DvdTitle {
    // Times stay in milliseconds as the text gives them, while the detector answers in 100 ns
    // units. The comparison therefore divides the detector's values by 10000.
    int lengthMs = 0;
    std::vector<int> chapterMs;
    std::vector<int> audioIds;
};

// Reads the text line by line, and the first word decides how the rest is taken. For example
// "title 1 5000 2 128 129" gives a title of 5000 ms with the audio ids 128 and 129; its chapter
// count 2 is read only to get past it. A file that cannot be opened gives an empty list, which the
// caller has to check.
std::vector<DvdTitle> LsdvdOf(const char* disc)
{
    std::vector<DvdTitle> titles;
    std::ifstream in(std::string(DSLIB_LSDVD_DIR) + "/" + disc + ".txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string what;
        f >> what;
        if (what == "title") {
            DvdTitle t;
            int index = 0, chapters = 0, id = 0;
            f >> index >> t.lengthMs >> chapters;
            // The ids run to the end of the line, so the failing read ends the loop. A title
            // without audio keeps an empty list.
            while (f >> id)
                t.audioIds.push_back(id);
            titles.push_back(t);
        } else if (what == "chapter" && !titles.empty()) {
            // The title number on a chapter line is not used: the chapter goes to the title read
            // last. Chapter lines must therefore follow their own title line, and one before any
            // title is dropped.
            int title = 0, chapter = 0, ms = 0;
            f >> title >> chapter >> ms;
            titles.back().chapterMs.push_back(ms);
        }
    }
    return titles;
}

class Detector : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        HRESULT hr = E_FAIL;
        // hr starts as a failure, so a constructor that never writes it cannot pass the check.
        detector = new CDSLibPlayerMediaDetector(nullptr, &hr);
        ASSERT_EQ(S_OK, hr);
        ASSERT_EQ(S_OK, detector->QueryInterface(IID_IPlayerMediaAnalyzer, analyzer.ppv()));
        ASSERT_EQ(S_OK, detector->QueryInterface(IID_IPlayerDVDInfo, dvd.ppv()));
        ASSERT_EQ(S_OK, detector->QueryInterface(IID_IDSLibSourceMediaInfo, info.ppv()));
    }
    // The detector ends by the explicit delete, not by its last Release. The three interface
    // pointers must go first, since releasing them afterwards would call into a destroyed object.
    void TearDown() override
    {
        analyzer.Reset();
        dvd.Reset();
        info.Reset();
        delete detector;
        ComTest::TearDown();
    }
    // The buffer and the length start with values no right answer has, so an output left unwritten
    // shows up. The length counts characters without the terminating zero: "DVD Source" gives 10.
    std::string KindName()
    {
        char name[64] = "?";
        int length = -1;
        EXPECT_EQ(S_OK, analyzer->GetSourceKindName(name, sizeof name, &length));
        EXPECT_EQ((int)strlen(name), length);
        return name;
    }
    int AudioCount()
    {
        // Starting at -1 keeps an untouched output from passing as "no streams".
        int n = -1;
        EXPECT_EQ(S_OK, info->GetAudioStreamCount(&n));
        return n;
    }
    int VideoCount()
    {
        int n = -1;
        EXPECT_EQ(S_OK, info->GetVideoStreamCount(&n));
        return n;
    }

    CDSLibPlayerMediaDetector* detector = nullptr;
    Ptr<IPlayerMediaAnalyzer> analyzer;
    Ptr<IPlayerDVDInfo> dvd;
    Ptr<IDSLibSourceMediaInfo> info;
};

TEST_F(Detector, BeforeAnyAnalysisNothingIsKnown)
{
    int count = -1;
    EXPECT_EQ(E_FAIL, dvd->GetTitleCount(&count));
    int length = -1;
    // No buffer and size 0 is a pure length query, and it succeeds even while there is no name.
    EXPECT_EQ(S_OK, analyzer->GetSourceKindName(nullptr, 0, &length));
    EXPECT_EQ(0, length);
    // Yes is S_OK and no is S_FALSE. Both are success codes, so a caller must compare with S_OK;
    // SUCCEEDED would take a no for a yes.
    EXPECT_EQ(S_OK, analyzer->IsMediaFile());
    EXPECT_EQ(S_FALSE, analyzer->IsDvd());
    EXPECT_EQ(E_POINTER, analyzer->AnalyzeW(nullptr));
    void* none = nullptr;
    // The query hands out a reference, which is given back at once because TearDown deletes the
    // object whatever its count.
    EXPECT_EQ(S_OK, detector->NonDelegatingQueryInterface(IID_IUnknown, &none));
    static_cast<IUnknown*>(none)->Release();
}

// Pairs the lsdvd text with a folder to open; two folders may share one text.
struct DvdCase {
    const char* disc;
    const char* folder;   // below the fixture folder
};

// Each disc is opened by its root and by its VIDEO_TS folder, and both must give the same titles.
// One detector takes all four in turn, so each analysis also has to replace the one before.
TEST_F(Detector, DvdFoldersAgreeWithLsdvd)
{
    const DvdCase cases[] = {{"pal", "/pal"}, {"pal", "/pal/VIDEO_TS"}, {"ntsc", "/ntsc"}, {"ntsc", "/ntsc/VIDEO_TS"}};
    for (const DvdCase& c : cases) {
        SCOPED_TRACE(c.folder);
        std::vector<DvdTitle> expected = LsdvdOf(c.disc);
        // A missing text would otherwise turn into an expectation of zero titles.
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(S_OK, analyzer->AnalyzeW(WinPath(std::string(DSLIB_DVD_DIR) + c.folder).c_str(), 0));
        GUID kind = GUID_NULL;
        ASSERT_EQ(S_OK, analyzer->GetSourceKind(&kind));
        EXPECT_TRUE(IsEqualGUID(DSLIB_SOURCEKIND_DVD, kind));
        EXPECT_EQ("DVD Source", KindName());
        EXPECT_EQ(S_OK, analyzer->IsDvd());
        EXPECT_EQ(S_FALSE, analyzer->IsMediaFile());
        LONG result = -1;
        EXPECT_EQ(S_OK, analyzer->GetResult(&result));
        EXPECT_EQ(0, result);
        BOOL open = FALSE;
        EXPECT_EQ(S_OK, dvd->IsDvdOpen(&open));
        EXPECT_TRUE(open);
        int titles = -1;
        ASSERT_EQ(S_OK, dvd->GetTitleCount(&titles));
        ASSERT_EQ((int)expected.size(), titles);
        // Titles and chapters are addressed from 0 by their place in the list, not by lsdvd's own
        // numbers.
        for (int t = 0; t < titles; ++t) {
            SCOPED_TRACE("title " + std::to_string(t));
            int playback = 0, rate = 0;
            LONGLONG duration = 0;
            ASSERT_EQ(S_OK, dvd->GetTitleInfo(t, &playback, &duration, &rate));
            // 10000 units of 100 ns make a millisecond, so 50000000 becomes 5000.0. The margin of
            // 1.5 ms leaves room for rounding on either side.
            EXPECT_NEAR(expected[t].lengthMs, duration / 10000.0, 1.5);
            int chapters = -1;
            ASSERT_EQ(S_OK, dvd->GetChapterCount(t, &chapters));
            ASSERT_EQ((int)expected[t].chapterMs.size(), chapters);
            for (int k = 0; k < chapters; ++k) {
                REFERENCE_TIME length = 0;
                ASSERT_EQ(S_OK, dvd->GetChapterDuration(t, k, 0, &length));
                EXPECT_NEAR(expected[t].chapterMs[k], length / 10000.0, 1.5) << "chapter " << k;
            }
            int streams = -1;
            ASSERT_EQ(S_OK, dvd->GetAudioStreamCount(t, &streams));
            ASSERT_EQ((int)expected[t].audioIds.size(), streams);
            for (int a = 0; a < streams; ++a) {
                DvdAudioStreamInfo stream = {};
                ASSERT_EQ(S_OK, dvd->GetAudioStreamInfo(t, a, &stream));
                // Only the low byte of the stream id is compared: 0xBD80 would count as 0x80,
                // which is 128 in the text.
                EXPECT_EQ((DWORD)expected[t].audioIds[a], stream.dwStreamId & 0xFF) << "audio " << a;
            }
        }
        // A DVD's audio streams are told per title through the DVD interface, and the flat stream
        // list stays empty.
        EXPECT_EQ(0, AudioCount());
    }
}

TEST_F(Detector, MediaFilesAreListedByStream)
{
    ASSERT_EQ(S_OK, analyzer->AnalyzeW(Media("raw.avi").c_str()));
    EXPECT_EQ("Media file", KindName());
    EXPECT_EQ(S_OK, analyzer->IsMediaFile());
    ASSERT_EQ(1, VideoCount());
    ASSERT_EQ(1, AudioCount());
    MediaVideoStreamInfo video = {};
    ASSERT_EQ(S_OK, info->GetVideoStreamInfo(0, &video));
    EXPECT_EQ(584u, video.size);
    EXPECT_EQ(160, video.width);
    EXPECT_EQ(120, video.height);
    EXPECT_NEAR(25.0, video.frameRate, 0.01);
    EXPECT_NEAR(2.0, video.durationSeconds, 0.05);
    // The same two seconds in 100 ns units; 500000 units are the 0.05 s allowed above.
    EXPECT_NEAR(20000000, video.duration, 500000);
    MediaAudioStreamInfo audio = {};
    ASSERT_EQ(S_OK, info->GetSourceAudioStreamInfo(0, &audio));
    EXPECT_EQ(22050u, audio.samplesPerSec);
    // With one audio stream, index 1 is the first one past the end.
    EXPECT_EQ(E_INVALIDARG, info->GetAudioStreamInfo(1, &audio));
    int count = -1;
    EXPECT_EQ(E_FAIL, dvd->GetTitleCount(&count));

    // The narrow-character entry, with the path put together by hand: Wine maps drive Z: to the
    // Unix root. The WAV file replaces the AVI's records, so the video stream must be gone.
    ASSERT_EQ(S_OK, analyzer->AnalyzeA((std::string("Z:") + DSLIB_MEDIA_DIR + "/pcm.wav").c_str()));
    EXPECT_EQ(0, VideoCount());
    ASSERT_EQ(1, AudioCount());
    ASSERT_EQ(S_OK, info->GetAudioStreamInfo(0, &audio));
    EXPECT_EQ(552u, audio.size);
    EXPECT_EQ(WAVE_FORMAT_PCM, audio.formatTag);
    EXPECT_EQ(2, audio.channels);
    EXPECT_TRUE(ProbeOf("pcm.wav").Matches(audio.durationSeconds)) << audio.durationSeconds;
    EXPECT_EQ(E_FAIL, dvd->GetTitleCount(&count));
    MediaSourceInfo source;
    // The non-zero pattern tells a record the call has cleared from one it has not touched.
    memset(&source, 0x5a, sizeof source);
    ASSERT_EQ(S_OK, info->GetSourceInfo(&source));
    EXPECT_EQ(0u, source.size);   // cleared, never filled
}

TEST_F(Detector, AnAudioCdIsTheCdSourceWithTracksAsChapters)
{
    std::string error;
    const cdtest::Disc& disc = cdtest::TheDisc(&error);
    // Making the disc reports failure by text, so the test stops here before it uses the folder.
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(S_OK, analyzer->AnalyzeW(disc.folder.c_str()));
    EXPECT_EQ("Audio-CD Source", KindName());
    EXPECT_EQ(S_OK, analyzer->IsAudioCd());
    EXPECT_EQ(S_FALSE, analyzer->IsMediaFile());
    int chapters = -1;
    // The CD answers as a single title 0.
    ASSERT_EQ(S_OK, dvd->GetChapterCount(0, &chapters));
    EXPECT_EQ(3, chapters);
}

// The stand-ins of the DVD-VR and MP4 source modules, registered while a test runs.
class DetectorWithDoubles : public Detector {
protected:
    void SetUp() override
    {
        Detector::SetUp();
        module = LoadLibraryA(CDSLibFiltersManager::GetProgramFolder() + "DSLibTestDoubles.ax");
        ASSERT_NE(nullptr, module);
        auto reg = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(module, "DllRegisterServer"));
        ASSERT_TRUE(reg != nullptr);
        ASSERT_EQ(S_OK, reg());
    }
    // Unregistering needs the module still loaded. The module is freed only after the base
    // TearDown has deleted the detector, which may still hold objects whose code lies in it. If
    // loading failed, module is null and both steps are skipped.
    void TearDown() override
    {
        if (module != nullptr) {
            auto unreg = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(module, "DllUnregisterServer"));
            EXPECT_EQ(S_OK, unreg());
        }
        Detector::TearDown();
        if (module != nullptr)
            FreeLibrary(module);
    }
    HMODULE module = nullptr;
};

TEST_F(DetectorWithDoubles, Mp4PinsGiveRecordsAndNoPinsCloseTheAnalysis)
{
    ASSERT_EQ(S_OK, analyzer->AnalyzeW(Media("pins.mp4").c_str()));
    EXPECT_EQ("Media file", KindName());
    ASSERT_EQ(1, VideoCount());
    ASSERT_EQ(1, AudioCount());
    MediaVideoStreamInfo video = {};
    ASSERT_EQ(S_OK, info->GetVideoStreamInfo(0, &video));
    EXPECT_EQ(320, video.width);
    EXPECT_EQ(240, video.height);
    EXPECT_EQ(16u, video.aspectX);
    EXPECT_EQ(9u, video.aspectY);
    EXPECT_DOUBLE_EQ(25.0, video.frameRate);
    // 30000000 units of 100 ns are exactly the 3.0 s expected below.
    EXPECT_EQ(30000000, video.duration);
    EXPECT_DOUBLE_EQ(3.0, video.durationSeconds);
    MediaAudioStreamInfo audio = {};
    ASSERT_EQ(S_OK, info->GetAudioStreamInfo(0, &audio));
    EXPECT_EQ(48000u, audio.samplesPerSec);
    EXPECT_EQ(2, audio.channels);
    EXPECT_DOUBLE_EQ(3.0, audio.durationSeconds);
    EXPECT_EQ(1u, audio.reserved) << "streams are numbered in pin order, video first";

    // A failing analysis must not leave the previous file's answers standing: kind, name and both
    // stream counts go back to empty.
    EXPECT_EQ(E_INVALIDARG, analyzer->AnalyzeW(Media("nopins.mp4").c_str()));
    // Starts as a real kind, so that GUID_NULL afterwards proves the call wrote it.
    GUID kind = DSLIB_SOURCEKIND_DVD;
    EXPECT_EQ(S_OK, analyzer->GetSourceKind(&kind));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, kind));
    EXPECT_EQ("", KindName());
    EXPECT_EQ(0, VideoCount());
    EXPECT_EQ(0, AudioCount());
}

TEST_F(DetectorWithDoubles, ADvdVrFolderLoadsTheDvdVrSource)
{
    std::string folder = std::string(DSLIB_MEDIA_DIR) + "/mvr";
    // The result is not checked, because the folder may be there from an earlier run. If it is
    // really missing, creating the file below fails and ends the test.
    CreateDirectoryW(WinPath(folder).c_str(), nullptr);
    // The file is left empty: its name in the folder is enough for the detector to choose this
    // source.
    HANDLE file = CreateFileW(WinPath(folder + "/VR_MANGR.IFO").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // The handle was opened without sharing, so while it is open nobody else could open the file.
    CloseHandle(file);
    ASSERT_EQ(S_OK, analyzer->AnalyzeW(WinPath(folder).c_str()));
    EXPECT_EQ("MVR Source", KindName());
    EXPECT_EQ(S_OK, analyzer->IsMvr());
    EXPECT_EQ(S_FALSE, analyzer->IsMediaFile());
    int count = -1;
    EXPECT_EQ(E_FAIL, dvd->GetTitleCount(&count)) << "only a DVD or an audio CD answers disc questions";
}

} // namespace
