// The DVD source front end on the authored PAL folder (two audio streams, MP2 and AC-3; title 1
// carries a sub-picture stream), by graph inspection: the chain it builds, a new title
// selection against lsdvd, the audio stream switch that replaces the decoder behind the same
// renderer pin, and sub-picture selection.
#include "dslib_media_test.h"

#include "DSLibDvdPlusSource.h"

using namespace dslibtest;

namespace {

// lsdvd's length of a title in milliseconds (lsdvd_expect.py: "title <n> <ms> ...").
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

IPin* PeerOf(IPin* pin)
{
    IPin* peer = nullptr;
    return pin != nullptr && pin->ConnectedTo(&peer) == S_OK ? peer : nullptr;
}

class DvdFront : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        graph = new CDSLibGraph();
        HRESULT hr = E_FAIL;
        source = new CDLibDVDPlusSource(graph, &hr);
        ASSERT_EQ(S_OK, hr);
        ASSERT_EQ(S_OK, source->QueryInterface(IID_ISourceStreamSelector, selector.ppv()));
    }
    void TearDown() override
    {
        selector.Reset();
        delete source;
        if (renderer.p != nullptr)
            graph->GetGraph()->RemoveFilter(renderer);
        renderer.Reset();
        delete graph;
        ComTest::TearDown();
    }
    std::wstring Pal() { return WinPath(std::string(DSLIB_DVD_DIR) + "/pal"); }
    IPin* ConnectionPin(int kind)
    {
        IDSLibCnManager* pins = nullptr;
        return SUCCEEDED(source->GetCnManager(&pins)) && pins->GetCount(kind) > 0 ? pins->GetPin(kind, 0) : nullptr;
    }

    CDSLibGraph* graph = nullptr;
    CDLibDVDPlusSource* source = nullptr;
    Ptr<ISourceStreamSelector> selector;
    Ptr<IBaseFilter> renderer;
};

TEST_F(DvdFront, OpensOnceAndSwitchesStreams)
{
    int count = -1;
    EXPECT_EQ(E_POINTER, selector->GetAudioStreamCount(&count));   // before Open
    EXPECT_EQ(E_POINTER, source->SelectChapter(0, 1));
    ASSERT_EQ(S_OK, source->Open(Pal().c_str()));
    const std::vector<std::string> names = FilterNames(graph->GetGraph());
    EXPECT_EQ((std::vector<std::string>{"AudioDecoder", "KJ Mpeg Video decoder", "KW DVD Source"}), names);
    EXPECT_NE(nullptr, ConnectionPin(DSLIB_PINKIND_VIDEO));
    EXPECT_NE(nullptr, ConnectionPin(DSLIB_PINKIND_AUDIO));
    EXPECT_EQ(E_ACCESSDENIED, source->Open(Pal().c_str()));
    ASSERT_EQ(S_OK, selector->GetAudioStreamCount(&count));
    EXPECT_EQ(2, count);

    // Title 1 through a new selection: lsdvd's length.
    ASSERT_EQ(S_OK, source->SelectTitle(1));
    ASSERT_EQ(S_OK, source->ApplySelection());
    REFERENCE_TIME duration = 0;
    ASSERT_EQ(S_OK, source->GetSelectionDuration(&duration));
    EXPECT_NEAR(LsdvdTitleMs(1), duration / 10000, 40);
    const std::vector<std::string> rebuilt = FilterNames(graph->GetGraph());
    EXPECT_EQ((std::vector<std::string>{"AudioDecoder", "DVD Source", "KJ Mpeg Video decoder"}), rebuilt);

    // The audio decoder's output goes to a renderer; switching to the AC-3 stream brings a
    // decoder that reconnects to that same renderer pin with the same type.
    ASSERT_EQ(S_OK, graph->AddFilterByClsid(&renderer, CLSID_NullRenderer, L"AudioRnd"));
    Ptr<IPin> rendererIn;
    ASSERT_EQ(S_OK, GetInputPin(renderer, 0, &rendererIn));
    ASSERT_EQ(S_OK, graph->GetGraph()->Connect(ConnectionPin(DSLIB_PINKIND_AUDIO), rendererIn));
    AM_MEDIA_TYPE before = {};
    ASSERT_EQ(S_OK, rendererIn->ConnectionMediaType(&before));
    IBaseFilter* firstDecoder = source->GetAudioDecoder();
    BYTE selected = 0;
    DvdAudioStreamInfo info = {};
    info.dwSize = sizeof info;
    ASSERT_EQ(S_OK, selector->GetAudioStreamInfo(1, &selected, &info));
    EXPECT_EQ(0, selected);
    printf("stream 1 id %#x, coding %u\n", (unsigned)info.dwStreamId, (unsigned)info.dwCodingMode);
    ASSERT_EQ(S_OK, selector->SelectAudioStream(1, 1));
    ASSERT_EQ(S_OK, selector->GetAudioStreamInfo(1, &selected, &info));
    EXPECT_EQ(1, selected);
    EXPECT_NE(firstDecoder, source->GetAudioDecoder()) << "the MP2 decoder cannot take AC-3";
    Ptr<IPin> peer;
    peer.p = PeerOf(rendererIn);
    ASSERT_NE(nullptr, peer.p);
    EXPECT_TRUE(IsEqualObject(peer.p, ConnectionPin(DSLIB_PINKIND_AUDIO)));
    AM_MEDIA_TYPE after = {};
    ASSERT_EQ(S_OK, rendererIn->ConnectionMediaType(&after));
    EXPECT_TRUE(IsEqualGUID(before.subtype, after.subtype) && before.cbFormat == after.cbFormat &&
                memcmp(before.pbFormat, after.pbFormat, before.cbFormat) == 0);
    DSLibFreeMediaType(&before);
    DSLibFreeMediaType(&after);
    EXPECT_EQ(S_FALSE, selector->SelectAudioStreamById(0x7f, 0));

    // Sub-pictures: shown, hidden, an unknown id.
    ASSERT_EQ(S_OK, selector->GetSubpictureCount(&count));
    ASSERT_GE(count, 1);
    Ptr<IBaseFilter> video;
    video.p = nullptr;
    ASSERT_EQ(S_OK, graph->GetGraph()->FindFilterByName(L"KJ Mpeg Video decoder", &video));
    Ptr<IPin> subInput;
    ASSERT_EQ(S_OK, GetInputPin(video, 1, &subInput));
    EXPECT_EQ(S_OK, selector->SelectSubpicture(0, 0));
    peer.p = PeerOf(subInput);
    EXPECT_NE(nullptr, peer.p);
    DvdSubpictureInfo sub = {};
    sub.dwSize = sizeof sub;
    ASSERT_EQ(S_OK, selector->GetSubpictureInfo(0, &selected, &sub));
    EXPECT_EQ(1, selected);
    EXPECT_EQ(S_OK, selector->SelectSubpicture(-1, 0));
    peer.p = PeerOf(subInput);
    EXPECT_EQ(nullptr, peer.p);
    ASSERT_EQ(S_OK, selector->GetSubpictureInfo(0, &selected, &sub));
    EXPECT_EQ(0, selected);
    EXPECT_EQ(S_FALSE, selector->SelectSubpictureById(0x3f, 0));
}

} // namespace
