// Encoder preview in direct mode under Xvfb, on the pins that probe rendering gives a raw AVI.
#include "dslib_media_test.h"

#include "DSLibDecoderChoice.h"
#include "DSLibEncoderPreview.h"
#include "DSLibGuids.h"

#include <algorithm>

using namespace dslibtest;

namespace {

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
    CDSLibGraph graph;
    CDSLibCnManager pins;
    CDSLibFilterList filters;
    ASSERT_EQ(S_OK, RenderFileThroughProbe(Media("raw.avi").c_str(), graph.GetGraph(), &pins, &filters));
    ASSERT_EQ(1, pins.GetCount(DSLIB_PINKIND_VIDEO));
    ASSERT_EQ(1, pins.GetCount(DSLIB_PINKIND_AUDIO));
    HRESULT hr = E_FAIL;
    {
        CDSLibEncoderPreview preview(&hr, &graph, nullptr, 0);
        ASSERT_EQ(S_OK, hr);
        EXPECT_EQ(S_FALSE, preview.SetConnectMode(0));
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

        CDSLibCnManager twoVideo;
        CDSLibCnPin record;
        ASSERT_EQ(S_OK, record.Attach(pins.GetPin(DSLIB_PINKIND_VIDEO, 0), -1));
        twoVideo.AddPin(record);
        twoVideo.AddPin(record);
        EXPECT_EQ(E_INVALIDARG, preview.Connect(&twoVideo, 0));
        EXPECT_EQ(S_OK, preview.DisconnectAll());
        EXPECT_FALSE(Connected(pins.GetPin(DSLIB_PINKIND_AUDIO, 0)));
    }
    pins.Clear();
    filters.RemoveAllFromGraph(graph.GetGraph());
}

} // namespace
