// The batch player's segment list: position arithmetic over segments laid end to end,
// the rules of AddSegment, the one-time analysis of a file, and the current position.
#include "dslib_media_test.h"

#include "DSLibSegmentsControl.h"

using namespace dslibtest;

namespace {

constexpr REFERENCE_TIME kSecond = 10000000;

class Segments : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        list = new CDSLibSegmentsControl(nullptr, nullptr);
    }
    void TearDown() override
    {
        delete list;
        ComTest::TearDown();
    }
    HRESULT Add(REFERENCE_TIME start, REFERENCE_TIME stop, const wchar_t* path, REFERENCE_TIME known)
    {
        return list->AddSegment(&start, &stop, path, &known);
    }

    CDSLibSegmentsControl* list = nullptr;
};

// Two ranges of file A (5 s and 2 s) and all of B (4 s): the list is 11 s long.
TEST_F(Segments, ListPositionsMapToSegmentsAndBack)
{
    ASSERT_EQ(S_OK, Add(10 * kSecond, 15 * kSecond, L"C:\\a.avi", 60 * kSecond));
    ASSERT_EQ(S_OK, Add(30 * kSecond, 32 * kSecond, L"C:\\a.avi", 60 * kSecond));
    REFERENCE_TIME durationB = 4 * kSecond;
    ASSERT_EQ(S_OK, list->AddSegment(nullptr, nullptr, L"C:\\b.avi", &durationB));
    REFERENCE_TIME total = 0;
    ASSERT_EQ(S_OK, list->GetTotalDuration(&total));
    EXPECT_EQ(11 * kSecond, total);

    struct Case {
        REFERENCE_TIME listPosition;
        HRESULT hr;
        int index;
        REFERENCE_TIME filePosition;
    };
    const Case cases[] = {
        {0, S_OK, 0, 10 * kSecond},
        {5 * kSecond - 1, S_OK, 0, 15 * kSecond - 1},
        {5 * kSecond, S_OK, 1, 30 * kSecond},
        {7 * kSecond - 1, S_OK, 1, 32 * kSecond - 1},
        {7 * kSecond, S_OK, 2, 0},
        {11 * kSecond - 1, S_OK, 2, 4 * kSecond - 1},
        {11 * kSecond, E_INVALIDARG, -1, -1},
        {-1, E_INVALIDARG, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listPosition);
        int index = -1;
        REFERENCE_TIME file = -1;
        ASSERT_EQ(c.hr, list->FindSegment(c.listPosition, &index, &file));
        EXPECT_EQ(c.index, index);
        EXPECT_EQ(c.filePosition, file);
        if (c.hr == S_OK) {
            REFERENCE_TIME back = -1;
            ASSERT_EQ(S_OK, list->ToListPosition(index, file, &back));
            EXPECT_EQ(c.listPosition, back);
        }
    }
    REFERENCE_TIME back = 0;
    EXPECT_EQ(E_INVALIDARG, list->ToListPosition(3, 0, &back));
    EXPECT_EQ(E_POINTER, list->FindSegment(0, nullptr, nullptr));

    ASSERT_EQ(S_OK, list->Clear());
    int index = 0;
    EXPECT_EQ(E_INVALIDARG, list->FindSegment(0, &index, nullptr));   // an empty list is 0 long
    ASSERT_EQ(S_OK, list->GetTotalDuration(&total));
    EXPECT_EQ(0, total);
}

TEST_F(Segments, AddSegmentRules)
{
    int count = -1;
    EXPECT_EQ(E_FAIL, list->GetCount(&count));
    EXPECT_EQ(0, count);

    // A stop at or before the start makes the segment the whole file.
    ASSERT_EQ(S_OK, Add(8 * kSecond, 8 * kSecond, L"C:\\a.avi", 60 * kSecond));
    // A second segment of the file takes the first one's duration: no analysis of a file
    // that does not even exist.
    ASSERT_EQ(S_OK, list->AddSegment(nullptr, nullptr, L"C:\\a.avi", nullptr));
    EXPECT_EQ(0, list->GetAnalysisCount());
    REFERENCE_TIME start = 0, stop = 0;
    wchar_t* path = nullptr;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(S_OK, list->GetSegment(i, &start, &stop, &path));
        EXPECT_EQ(0, start);
        EXPECT_EQ(60 * kSecond, stop);
        ASSERT_NE(nullptr, path);
        EXPECT_STREQ(L"C:\\a.avi", path);
        CoTaskMemFree(path);
    }

    // A known duration of 1 counts as unknown: the missing file is analysed and refused.
    EXPECT_EQ(E_FAIL, Add(0, 0, L"C:\\missing.avi", 1));
    EXPECT_EQ(1, list->GetAnalysisCount());
    // A path longer than the record is refused, not cut.
    std::wstring longPath = L"C:\\" + std::wstring(MAX_PATH, L'x') + L".avi";
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), Add(0, 0, longPath.c_str(), 60 * kSecond));
    EXPECT_EQ(E_POINTER, Add(0, 0, nullptr, 60 * kSecond));
    ASSERT_EQ(S_OK, list->GetCount(&count));
    EXPECT_EQ(2, count);

    // Playing or paused locks the list.
    for (LONG state : {2L, 1L}) {
        list->SetPlayState(state);
        EXPECT_EQ(E_FAIL, Add(0, kSecond, L"C:\\a.avi", 60 * kSecond));
        EXPECT_EQ(E_FAIL, list->Clear());
    }
    list->SetPlayState(0);
    EXPECT_EQ(S_OK, list->Clear());
}

// A real file is analysed once; its stream information serves every later segment of it.
TEST_F(Segments, FileIsAnalysedOnce)
{
    const std::wstring raw = Media("raw.avi");
    ASSERT_EQ(S_OK, list->AddSegment(nullptr, nullptr, raw.c_str(), nullptr));
    EXPECT_EQ(1, list->GetAnalysisCount());
    EXPECT_EQ(2 * kSecond, list->GetKnownDuration(raw.c_str()));
    REFERENCE_TIME start = kSecond / 2, stop = kSecond;
    ASSERT_EQ(S_OK, list->AddSegment(&start, &stop, raw.c_str(), nullptr));
    ASSERT_EQ(S_OK, list->Clear());
    ASSERT_EQ(S_OK, list->AddSegment(nullptr, nullptr, raw.c_str(), nullptr));   // from the cache
    MediaVideoStreamInfo video{};
    MediaAudioStreamInfo audio{};
    ASSERT_EQ(S_OK, list->GetSegmentInfo(0, &video, &audio));
    EXPECT_EQ(1, list->GetAnalysisCount());
    EXPECT_EQ(160, video.width);
    EXPECT_EQ(120, video.height);
    EXPECT_EQ(22050u, audio.samplesPerSec);
    EXPECT_EQ(E_INVALIDARG, list->GetSegmentInfo(0, nullptr, nullptr));
    EXPECT_EQ(E_INVALIDARG, list->GetSegmentInfo(1, &video, nullptr));
}

// Inner controls that report a fixed file position.
class FixedPosition : public CDSLibBaseControls {
public:
    FixedPosition() : CDSLibBaseControls(nullptr, nullptr) {}
    STDMETHODIMP GetCurrentPosition(REFERENCE_TIME* position) override
    {
        *position = value;
        return S_OK;
    }
    REFERENCE_TIME value = 0;
};

int CALLBACK Remember(int index, void* userData)
{
    *static_cast<int*>(userData) = index;
    return 7;
}

TEST(SegmentsControl, CurrentPositionLoadedFlagsAndHandler)
{
    FixedPosition inner;
    CDSLibSegmentsControl list(nullptr, &inner);
    REFERENCE_TIME start = 10 * kSecond, stop = 15 * kSecond, known = 60 * kSecond;
    ASSERT_EQ(S_OK, list.AddSegment(&start, &stop, L"C:\\a.avi", &known));
    ASSERT_EQ(S_OK, list.AddSegment(nullptr, nullptr, L"C:\\b.avi", &known));
    start = 30 * kSecond;
    stop = 32 * kSecond;
    ASSERT_EQ(S_OK, list.AddSegment(&start, &stop, L"C:\\a.avi", &known));

    ASSERT_EQ(S_OK, list.SetCurrentSegment(2));
    EXPECT_EQ(E_INVALIDARG, list.SetCurrentSegment(3));
    inner.value = 31 * kSecond;
    int segment = -1;
    REFERENCE_TIME file = 0, inside = 0;
    ASSERT_EQ(S_OK, list.GetCurrentPosition(&segment, &file, &inside));
    EXPECT_EQ(2, segment);
    EXPECT_EQ(31 * kSecond, file);
    EXPECT_EQ(kSecond, inside);   // the position inside the segment, not on the list

    BYTE loaded = 9;
    ASSERT_EQ(S_OK, list.MarkLoaded(2));
    const BYTE expected[] = {1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(S_OK, list.IsSegmentLoaded(i, &loaded));
        EXPECT_EQ(expected[i], loaded) << i;
    }
    ASSERT_EQ(S_OK, list.ClearLoaded());
    ASSERT_EQ(S_OK, list.IsSegmentLoaded(0, &loaded));
    EXPECT_EQ(0, loaded);
    EXPECT_EQ(-2, list.GetSegmentStart(3));

    EXPECT_EQ(1, list.NotifySegmentChanged(1));
    int seen = -1;
    ASSERT_EQ(S_OK, list.SetCallback(Remember, &seen));
    EXPECT_EQ(7, list.NotifySegmentChanged(1));
    EXPECT_EQ(1, seen);

    ASSERT_EQ(S_OK, list.Clear());
    ASSERT_EQ(S_OK, list.GetCurrentSegment(&segment));
    EXPECT_EQ(0, segment);
    ASSERT_EQ(S_OK, list.GetCurrentPosition(nullptr, nullptr, &inside));
    EXPECT_EQ(0, inside);
}

} // namespace
