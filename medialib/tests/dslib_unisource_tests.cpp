// The universal file source on real files: a raw AVI opens with one video and one audio
// pin; a file without video leaves nothing in the graph and is not loaded; ffmpeg-made
// AVIs get the decoder their video tag asks for (by graph inspection, never run: the
// outside decoders are the test-double module's stand-ins); the MP4 chain on the MP4
// source stand-in.
#include "dslib_player_test.h"

#include "DSLibUniFileSource.h"

#include <memory>

using namespace dslibtest;

namespace {

class UniSource : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        graph = new CDSLibGraph();
        source = new CDSLibUniFileSource(graph);
    }
    void TearDown() override
    {
        delete source;
        delete graph;
        ComTest::TearDown();
    }
    int Pins(int kind)
    {
        IDSLibCnManager* pins = nullptr;
        return SUCCEEDED(source->GetCnManager(&pins)) && pins != nullptr ? pins->GetCount(kind) : -1;
    }

    CDSLibGraph* graph = nullptr;
    CDSLibUniFileSource* source = nullptr;
};

TEST_F(UniSource, RawAviOpensWithVideoAndAudio)
{
    ASSERT_EQ(S_OK, source->Open(Media("raw.avi").c_str()));
    EXPECT_TRUE(source->IsLoaded());
    EXPECT_EQ(1, Pins(DSLIB_PINKIND_VIDEO));
    EXPECT_EQ(1, Pins(DSLIB_PINKIND_AUDIO));
    const std::vector<std::string> names = FilterNames(graph->GetGraph());
    EXPECT_FALSE(names.empty());
    for (const std::string& name : names)
        printf("graph filter: %s\n", name.c_str());

    // A file without video: S_OK, not loaded, and the earlier chain and the source's own
    // filters are gone from the graph.
    ASSERT_EQ(S_OK, source->Open(Media("pcm.wav").c_str()));
    EXPECT_FALSE(source->IsLoaded());
    EXPECT_EQ(0, Pins(-1));
    EXPECT_TRUE(FilterNames(graph->GetGraph()).empty());

    // Opening the AVI again works after the failed open.
    ASSERT_EQ(S_OK, source->Open(Media("raw.avi").c_str()));
    EXPECT_TRUE(source->IsLoaded());
}

TEST_F(UniSource, DestructorTakesItsFiltersOut)
{
    ASSERT_EQ(S_OK, source->Open(Media("raw.avi").c_str()));
    ASSERT_TRUE(source->IsLoaded());
    delete source;
    source = nullptr;
    EXPECT_TRUE(FilterNames(graph->GetGraph()).empty());
    EXPECT_EQ(E_POINTER, CDSLibUniFileSource(graph).Open(nullptr));
}


// The filter whose output pin is the source's video connection pin.
std::string VideoPinOwner(CDSLibUniFileSource* source)
{
    IDSLibCnManager* pins = nullptr;
    if (FAILED(source->GetCnManager(&pins)) || pins == nullptr || pins->GetCount(DSLIB_PINKIND_VIDEO) < 1)
        return "";
    IPin* pin = pins->GetPin(DSLIB_PINKIND_VIDEO, 0);
    PIN_INFO info = {};
    if (pin == nullptr || FAILED(pin->QueryPinInfo(&info)) || info.pFilter == nullptr)
        return "";
    FILTER_INFO filter = {};
    info.pFilter->QueryFilterInfo(&filter);
    if (filter.pGraph != nullptr)
        filter.pGraph->Release();
    info.pFilter->Release();
    return Narrow(filter.achName);
}

// The AVI recipe's video decoder step, on a video pin typed as an AVI splitter types it
// (the MP4 source stand-in offers it: Wine's AVI splitter gives MPEG-4 and MJPEG streams no
// type). Decoders of the outside modules and the MJPEG decoder are the doubles.
class AviDecoderStep : public CDSLibUniFileSource {
public:
    using CDSLibUniFileSource::CDSLibUniFileSource;
    HRESULT Connect(IPin* video, IBaseFilter** decoder)
    {
        AM_MEDIA_TYPE first = {};
        HRESULT hr = GetPinMediaType(video, &first);
        if (SUCCEEDED(hr))
            hr = ConnectAviVideoDecoder(video, first, decoder);
        DSLibFreeMediaType(&first);
        return hr;
    }
};

std::string NameOf(IBaseFilter* filter)
{
    FILTER_INFO info = {};
    if (filter == nullptr || FAILED(filter->QueryFilterInfo(&info)))
        return "";
    if (info.pGraph != nullptr)
        info.pGraph->Release();
    return Narrow(info.achName);
}

TEST_F(UniSource, AviVideoTagPicksItsDecoder)
{
    struct Case {
        const char* file;
        bool mjpegDouble;
        const char* decoder;   // null: Wine's own choice (checked for leftovers only)
    } const cases[] = {
        {"tag_DIV1.mp4", false, "DIVX VideoDecoder"},
        {"tag_XVID.mp4", false, "KVR9 Video Decoder"},
        {"tag_DIVX.mp4", false, "KVR9 Video Decoder"},   // both lists: the MPEG-4 decoder comes first
        {"tag_MJPG.mp4", true, "AVI MJPEG Decoder"},
        {"tag_MJPG.mp4", false, nullptr},                // Wine has no MJPEG decoder: the fall-back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        InProcessDoubles doubles{kMp4SourceRow, kDivxDecoderRow, kMpeg4DecoderRow};
        ASSERT_TRUE(doubles.ok);
        std::unique_ptr<InProcessDoubles> mjpeg;
        if (c.mjpegDouble) {
            mjpeg = std::make_unique<InProcessDoubles>(std::initializer_list<CLSID>{CLSID_MjpegDec});
            ASSERT_TRUE(mjpeg->ok);
        }
        CDSLibGraph g;
        Ptr<IBaseFilter> stand;
        ASSERT_EQ(S_OK, g.AddFilterByClsid(&stand, kMp4SourceRow, L"Splitter"));
        Ptr<IFileSourceFilter> file;
        ASSERT_EQ(S_OK, stand->QueryInterface(IID_IFileSourceFilter, file.ppv()));
        ASSERT_EQ(S_OK, file->Load(Player(c.file).c_str(), nullptr));
        Ptr<IPin> video;
        ASSERT_EQ(S_OK, GetOutputPin(stand, 0, &video));
        AviDecoderStep step(&g);
        Ptr<IBaseFilter> decoder;
        const HRESULT hr = step.Connect(video, &decoder);
        const std::vector<std::string> names = FilterNames(g.GetGraph());
        if (c.decoder != nullptr) {
            ASSERT_EQ(S_OK, hr);
            EXPECT_EQ(c.decoder, NameOf(decoder));
            EXPECT_EQ((std::vector<std::string>{c.decoder, "Splitter"}), names);
            Ptr<IPin> peer;
            EXPECT_EQ(S_OK, video->ConnectedTo(&peer));
        } else {
            // The step ends with "AVI VideoDec", connected or (Wine's decompressor has no MJPEG
            // codec) left in the source's list for the generic path to take out.
            printf("MJPG without an MJPEG decoder: %08lx\n", (unsigned long)hr);
            EXPECT_EQ((std::vector<std::string>{"AVI VideoDec", "Splitter"}), names);
            if (SUCCEEDED(hr))
                EXPECT_EQ("AVI VideoDec", NameOf(decoder));
        }
        if (c.decoder != nullptr && strcmp(c.decoder, "KVR9 Video Decoder") == 0) {
            // Its two settings calls: option 3 with the first field 5, then option 5 with the
            // second and eighth fields cleared (the rest unchanged).
            Ptr<IDSLibDoubleCallLog> log;
            ASSERT_EQ(S_OK, decoder->QueryInterface(IID_IDSLibDoubleCallLog, log.ppv()));
            DSLibDoubleCall calls[4] = {};
            int count = 0;
            ASSERT_EQ(S_OK, log->GetCalls(calls, 4, &count));
            ASSERT_EQ(2, count);
            const DWORD expected[11] = {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            EXPECT_EQ(3, calls[0].option);
            EXPECT_EQ(5, calls[1].option);
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(0, memcmp(expected, calls[i].record, sizeof expected));
                EXPECT_EQ(0, calls[i].reserved);
            }
        }
    }
}

// The ffmpeg-made AVIs on Wine's own splitter: their video pins carry no type there, so the
// recipe fails and what is left is the generic path's. It renders Motion JPEG (through
// Wine's own decoding) with one video and one audio pin; MPEG-4 it cannot, and then the
// source leaves an empty graph behind.
TEST_F(UniSource, UntypedAviVideoTakesTheGenericPath)
{
    InProcessDoubles doubles{kDivxDecoderRow, kMpeg4DecoderRow};
    ASSERT_TRUE(doubles.ok);
    const struct {
        const char* file;
        bool loaded;
    } cases[] = {{"div1.avi", false}, {"xvid.avi", false}, {"mjpg.avi", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(S_OK, source->Open(Player(c.file).c_str()));
        EXPECT_EQ(c.loaded, source->IsLoaded());
        const std::vector<std::string> names = FilterNames(graph->GetGraph());
        for (const char* recipe : {"AVI Splitter", "AVI MJPEG Decoder", "AVI VideoDec", "KVR9 Video Decoder", "DIVX VideoDecoder"})
            EXPECT_EQ(0, std::count(names.begin(), names.end(), recipe)) << recipe;
        EXPECT_EQ(c.loaded ? 1 : 0, Pins(DSLIB_PINKIND_VIDEO));
        EXPECT_EQ(c.loaded ? 1 : 0, Pins(DSLIB_PINKIND_AUDIO));
        EXPECT_EQ(c.loaded, !names.empty());
    }
}

// The MP4 recipe on the stand-in source: decoders chosen for both pins, their outputs are the
// connection pins, and the source pins list stays empty.
TEST_F(UniSource, Mp4ChainHasConnectionPinsOnly)
{
    InProcessDoubles doubles{kMp4SourceRow, kMpeg4DecoderRow};
    ASSERT_TRUE(doubles.ok);
    ASSERT_EQ(S_OK, source->Open(Player("mp4v.mp4").c_str()));
    EXPECT_TRUE(source->IsLoaded());
    const std::vector<std::string> names = FilterNames(graph->GetGraph());
    for (const std::string& name : names)
        printf("graph filter: %s\n", name.c_str());
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "KW MP4 Source"));
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "Video Decoder"));
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "Audio Decoder"));
    EXPECT_EQ("Video Decoder", VideoPinOwner(source));
    EXPECT_EQ(1, Pins(DSLIB_PINKIND_VIDEO));
    EXPECT_EQ(1, Pins(DSLIB_PINKIND_AUDIO));
    int streams = -1;
    EXPECT_EQ(S_OK, source->GetVideoStreamCount(&streams));
    printf("video streams reported: %d\n", streams);
}

} // namespace
