// The universal file source on real files: a raw AVI opens with one video and one audio
// pin; a file without video leaves nothing in the graph and is not loaded.
#include "dslib_media_test.h"

#include "DSLibUniFileSource.h"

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

} // namespace
