// Encoder preview under Xvfb, on the pins that probe rendering gives a raw AVI: direct mode,
// and encoder mode through the tee double of the test doubles module.
#include "dslib_media_test.h"

#include "DSLibDecoderChoice.h"
#include "DSLibEncoderPreview.h"
#include "DSLibFiltersManager.h"
#include "DSLibGuids.h"

#include <algorithm>

using namespace dslibtest;

namespace {

// ConnectedTo hands back its peer with a reference of its own, so the peer is released at once and
// only the answer is kept. A failing call counts as not connected.
bool Connected(IPin* pin)
{
    IPin* peer = nullptr;
    if (pin->ConnectedTo(&peer) != S_OK)
        return false;
    peer->Release();
    return true;
}

TEST_F(ComTest, DirectModeConnectsBothRenderersAndRefusesTwoVideoPins)
{
    // The graph is declared first so that it is destroyed last, after the pin list and the filter
    // list that refer to its contents.
    CDSLibGraph graph;
    CDSLibCnManager pins;
    CDSLibFilterList filters;
    ASSERT_EQ(S_OK, RenderFileThroughProbe(Media("raw.avi").c_str(), graph.GetGraph(), &pins, &filters));
    ASSERT_EQ(1, pins.GetCount(DSLIB_PINKIND_VIDEO));
    ASSERT_EQ(1, pins.GetCount(DSLIB_PINKIND_AUDIO));
    HRESULT hr = E_FAIL;
    {
        // The inner block ends the preview before the pin list is cleared and the source filters
        // are taken out of the graph.
        CDSLibEncoderPreview preview(&hr, &graph, nullptr, 0);
        ASSERT_EQ(S_OK, hr);
        // Mode 0 is already in force in a new preview, so setting it again changes nothing and
        // gives S_FALSE.
        EXPECT_EQ(S_FALSE, preview.SetConnectMode(0));
        // The selection is taken before any pins are known. With one audio pin, index 5 is out of
        // range, and Connect settles it to 0.
        preview.SetSelectedAudioStream(5);
        ASSERT_EQ(S_OK, preview.Connect(&pins, 0));
        std::vector<std::string> names = FilterNames(graph.GetGraph());
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "VideoRnd"));
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "AudioRnd"));
        EXPECT_TRUE(Connected(pins.GetPin(DSLIB_PINKIND_VIDEO, 0)));
        EXPECT_TRUE(Connected(pins.GetPin(DSLIB_PINKIND_AUDIO, 0)));
        int stream = -1;
        EXPECT_EQ(S_OK, preview.GetSelectedAudioStream(&stream));
        EXPECT_EQ(0, stream) << "a selection beyond the pins falls back to the first";
        int count = -1;
        EXPECT_EQ(S_OK, preview.GetAudioStreamCount(&count));
        EXPECT_EQ(1, count);
        EXPECT_EQ(S_OK, preview.HasAudioRenderer());

        // One record of the same video pin, added twice, stands in for a second video source.
        // Connect has to refuse such a list as an argument error.
        CDSLibCnManager twoVideo;
        CDSLibCnPin record;
        ASSERT_EQ(S_OK, record.Attach(pins.GetPin(DSLIB_PINKIND_VIDEO, 0), -1));
        twoVideo.AddPin(record);
        twoVideo.AddPin(record);
        EXPECT_EQ(E_INVALIDARG, preview.Connect(&twoVideo, 0));
        // The refused list must not keep the preview from undoing its connections: after this call
        // the audio pin from the first list is free.
        EXPECT_EQ(S_OK, preview.DisconnectAll());
        EXPECT_FALSE(Connected(pins.GetPin(DSLIB_PINKIND_AUDIO, 0)));
    }
    pins.Clear();
    filters.RemoveAllFromGraph(graph.GetGraph());
}


// The tee double made known to this process under the system tee's class id.
class TeeDouble {
public:
    // A step that fails only leaves registered false; nothing is thrown or reported here, so the
    // test has to check that flag before relying on the double.
    TeeDouble()
    {
        module = LoadLibraryA(CDSLibFiltersManager::GetProgramFolder() + "DSLibTestDoubles.ax");
        if (module == nullptr)
            return;
        auto get = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
            GetProcAddress(module, "DllGetClassObject"));
        if (get == nullptr || FAILED(get(CLSID_InfTee, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
            return;
        // The cookie has a meaning only when this succeeds, which is why the destructor goes by
        // registered and not by the cookie's value.
        registered = SUCCEEDED(CoRegisterClassObject(CLSID_InfTee, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
    }
    ~TeeDouble()
    {
        // The class is revoked before the factory reference is dropped, so COM can no longer hand
        // the factory out. The factory is tested separately because it may exist although the
        // registration failed.
        if (registered)
            CoRevokeClassObject(cookie);
        if (factory != nullptr)
            factory->Release();
        // The module stays loaded: filters made from it may still be released late.
    }
    HMODULE module = nullptr;
    IClassFactory* factory = nullptr;
    DWORD cookie = 0;
    bool registered = false;
};

// The pointer returned is borrowed: the caller must not release it, and it is good only while the
// peer's filter exists. Null means that the pin has no peer.
IPin* PeerOf(IPin* pin)
{
    IPin* peer = nullptr;
    if (pin->ConnectedTo(&peer) != S_OK)
        return nullptr;
    peer->Release();   // the filter keeps it
    return peer;
}

TEST_F(ComTest, ThreeAudioStreamsDirectlyAndInEncoderMode)
{
    // A source of one video and three audio pins: the raw AVI rendered three times into the
    // graph, the first video pin and the three audio pins.
    CDSLibGraph graph;
    // Each rendering keeps its own pin and filter lists for the cleanup at the end, while pins is
    // the merged list given to the preview.
    CDSLibCnManager probed[3];
    CDSLibFilterList filters[3];
    CDSLibCnManager pins;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(S_OK, RenderFileThroughProbe(Media("raw.avi").c_str(), graph.GetGraph(), &probed[i], &filters[i]));
        ASSERT_EQ(1, probed[i].GetCount(DSLIB_PINKIND_AUDIO));
        CDSLibCnPin record;
        // Only the first rendering gives its video pin, but each gives its audio pin. That makes 1
        // + 3 = 4 entries, with audio entry i coming from rendering i.
        if (i == 0) {
            ASSERT_EQ(S_OK, record.Attach(probed[0].GetPin(DSLIB_PINKIND_VIDEO, 0), -1));
            ASSERT_EQ(S_OK, pins.AddPin(record));
        }
        CDSLibCnPin audio;
        ASSERT_EQ(S_OK, audio.Attach(probed[i].GetPin(DSLIB_PINKIND_AUDIO, 0), -1));
        ASSERT_EQ(S_OK, pins.AddPin(audio));
    }
    ASSERT_EQ(1, pins.GetCount(DSLIB_PINKIND_VIDEO));
    ASSERT_EQ(3, pins.GetCount(DSLIB_PINKIND_AUDIO));
    // Declared outside the preview's block, so the class stays registered for as long as the
    // preview may create a tee.
    TeeDouble tee;
    ASSERT_TRUE(tee.registered);
    HRESULT hr = E_FAIL;
    {
        CDSLibEncoderPreview preview(&hr, &graph, nullptr, 0);
        ASSERT_EQ(S_OK, hr);
        // Direct: a selected stream beyond the pins connects the first audio pin.
        preview.SetSelectedAudioStream(5);
        ASSERT_EQ(S_OK, preview.Connect(&pins, 0));
        EXPECT_TRUE(Connected(pins.GetPin(DSLIB_PINKIND_AUDIO, 0)));
        EXPECT_FALSE(Connected(pins.GetPin(DSLIB_PINKIND_AUDIO, 1)));
        EXPECT_FALSE(Connected(pins.GetPin(DSLIB_PINKIND_AUDIO, 2)));
        int stream = -1, count = -1;
        EXPECT_EQ(S_OK, preview.GetSelectedAudioStream(&stream));
        EXPECT_EQ(0, stream);
        EXPECT_EQ(S_OK, preview.GetAudioStreamCount(&count));
        EXPECT_EQ(3, count);

        // Encoder mode: the video through the tee, one branch to the renderer; the other
        // branch and every audio pin offered to the encoder, in order.
        ASSERT_EQ(S_OK, preview.SetConnectMode(1));
        EXPECT_FALSE(Connected(pins.GetPin(DSLIB_PINKIND_AUDIO, 0))) << "the change of mode disconnects";
        ASSERT_EQ(S_OK, preview.Connect(&pins, 1));
        std::vector<std::string> names = FilterNames(graph.GetGraph());
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "Video Tee"));
        IDSLibCnManager* offered = nullptr;
        ASSERT_EQ(S_OK, preview.GetCnManager(&offered));
        // A kind of -1 counts pins of every kind: one video and three audio.
        ASSERT_EQ(4, offered->GetCount(-1));
        ASSERT_EQ(1, offered->GetCount(DSLIB_PINKIND_VIDEO));
        ASSERT_EQ(3, offered->GetCount(DSLIB_PINKIND_AUDIO));
        IPin* branch = offered->GetPin(DSLIB_PINKIND_VIDEO, 0);
        ASSERT_NE(nullptr, branch);
        EXPECT_FALSE(Connected(branch)) << "left for the encoder";
        // QueryPinInfo adds a reference to the owning filter. It is kept in info.pFilter for the
        // checks below and released after them.
        PIN_INFO info = {};
        ASSERT_EQ(S_OK, branch->QueryPinInfo(&info));
        FILTER_INFO filterInfo = {};
        info.pFilter->QueryFilterInfo(&filterInfo);
        EXPECT_EQ("Video Tee", Narrow(filterInfo.achName));
        // QueryFilterInfo also adds a reference to the graph, which is null for a filter that is
        // in no graph.
        if (filterInfo.pGraph != nullptr)
            filterInfo.pGraph->Release();
        // The video pin feeds the tee, whose other branch feeds the renderer.
        IPin* teeIn = PeerOf(pins.GetPin(DSLIB_PINKIND_VIDEO, 0));
        ASSERT_NE(nullptr, teeIn);
        PIN_INFO teeInInfo = {};
        teeIn->QueryPinInfo(&teeInInfo);
        // The pin fed by the source and the branch offered to the encoder must belong to one and
        // the same filter.
        EXPECT_TRUE(IsEqualObject(teeInInfo.pFilter, info.pFilter));
        Ptr<IPin> other;
        // Indexes start at 0, so this is the tee's second output. It is connected and the offered
        // branch is not, so the two are different pins.
        ASSERT_EQ(S_OK, GetOutputPin(info.pFilter, 1, &other));
        EXPECT_TRUE(Connected(other));
        teeInInfo.pFilter->Release();
        info.pFilter->Release();
        // Audio takes no tee: the offered entries must be the source's own pins, compared by
        // pointer and in the same order.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pins.GetPin(DSLIB_PINKIND_AUDIO, i), offered->GetPin(DSLIB_PINKIND_AUDIO, i));
        // The last reference held here to a pin of the tee is dropped before DisconnectAll takes
        // the tee out of the graph.
        other.Reset();
        EXPECT_EQ(S_OK, preview.DisconnectAll());
        names = FilterNames(graph.GetGraph());
        EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "Video Tee")) << "the tee leaves the graph";
    }
    pins.Clear();
    // Each rendering is undone through its own lists, first the pins and then the filters they
    // belong to.
    for (int i = 0; i < 3; ++i) {
        probed[i].Clear();
        filters[i].RemoveAllFromGraph(graph.GetGraph());
    }
}

} // namespace
