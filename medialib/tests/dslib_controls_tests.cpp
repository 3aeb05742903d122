// Base controls over a real graph: a 2 s WAV file into Wine's null renderer.
#include "dslib_media_test.h"

#include "DSLibAudioFileSource.h"
#include "DSLibBaseControls.h"
#include "DSLibGuids.h"

using namespace dslibtest;

namespace {

// Each test gets its own graph with the file source connected to a null renderer, and the controls
// under test on top. The fixture owns the three raw pointers. They start as null because
// googletest runs TearDown even when an assertion in SetUp has failed part of the way.
class BaseControls : public ComTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first and the base tear-down last, so everything created here lives
        // between the two.
        ComTest::SetUp();
        graph = new CDSLibGraph();
        source = new CDSLibAudioFileSource(graph);
        ASSERT_EQ(S_OK, source->Open(Media("long.wav").c_str()));
        // The source must leave exactly one unconnected output pin. The pins in the vector carry
        // references, which is why the one used is released after the connection.
        std::vector<IPin*> open = OpenOutputPins(graph->GetGraph());
        ASSERT_EQ(1u, open.size());
        Ptr<IBaseFilter> renderer;
        ASSERT_EQ(S_OK, CreateAndAddFilter(graph->GetGraph(), &renderer, CLSID_NullRenderer, L"Null"));
        Ptr<IPin> in;
        ASSERT_EQ(S_OK, GetInputPin(renderer, 0, &in));
        // Connect, unlike ConnectDirect, lets the graph place other filters between the two pins
        // if they do not agree on a format directly.
        ASSERT_EQ(S_OK, graph->GetGraph()->Connect(open[0], in));
        open[0]->Release();
        controls = new CDSLibBaseControls(nullptr, graph);
    }
    void TearDown() override
    {
        // The graph is stopped before anything is deleted, so no data is flowing while its parts
        // disappear. The controls and the source go before the graph they were built on.
        if (graph != nullptr)
            graph->GetControl()->Stop();
        delete controls;
        delete source;
        delete graph;
        ComTest::TearDown();
    }
    // Reads both positions from the graph's own seeking interface, so the controls are not checked
    // against their own answers. A failed assertion leaves only this helper, and the calling test
    // continues.
    void Positions(REFERENCE_TIME* current, REFERENCE_TIME* stop)
    {
        ASSERT_EQ(S_OK, graph->GetSeeking()->GetPositions(current, stop));
    }

    CDSLibGraph* graph = nullptr;
    CDSLibAudioFileSource* source = nullptr;
    CDSLibBaseControls* controls = nullptr;
};

TEST_F(BaseControls, PositionsAreSetOneAtATime)
{
    // A pause may still be in progress and return S_FALSE, so any success code is accepted.
    ASSERT_TRUE(SUCCEEDED(controls->Pause()));
    REFERENCE_TIME duration = 0;
    ASSERT_EQ(S_OK, controls->GetDuration(&duration));
    // Times are in units of 100 ns: 2 s is 20000000, and the tolerance of 10000 is 1 ms.
    EXPECT_NEAR(20000000, duration, 10000);
    // Setting the stop to 1.5 s and then the current position to 0.5 s must leave both in place.
    // Moving the stop again to 1.2 s must not disturb the 0.5 s. Only SetPositions changes the two
    // together.
    ASSERT_EQ(S_OK, controls->SetStopPosition(15000000));
    ASSERT_EQ(S_OK, controls->SetCurrentPosition(5000000));
    REFERENCE_TIME current = 0, stop = 0;
    Positions(&current, &stop);
    EXPECT_EQ(5000000, current);
    EXPECT_EQ(15000000, stop);
    ASSERT_EQ(S_OK, controls->SetStopPosition(12000000));
    Positions(&current, &stop);
    EXPECT_EQ(5000000, current);
    EXPECT_EQ(12000000, stop);
    ASSERT_EQ(S_OK, controls->SetPositions(1000000, 8000000));
    Positions(&current, &stop);
    EXPECT_EQ(1000000, current);
    EXPECT_EQ(8000000, stop);
    GUID format = GUID_NULL;
    ASSERT_EQ(S_OK, controls->GetTimeFormat(&format));
    EXPECT_TRUE(IsEqualGUID(TIME_FORMAT_MEDIA_TIME, format));
    EXPECT_EQ(E_POINTER, controls->GetTimeFormat(nullptr));
    EXPECT_EQ(E_POINTER, controls->GetDuration(nullptr));
    EXPECT_EQ(E_NOTIMPL, controls->Reserved1(1, 2, 3));
    EXPECT_EQ(S_OK, controls->SetAbort());
    EXPECT_TRUE(controls->IsAbortSet());
}

TEST_F(BaseControls, RunsToCompletionWithAndWithoutTheClock)
{
    ASSERT_TRUE(SUCCEEDED(controls->Run()));
    // A state question never waits for the transition.
    DWORD before = GetTickCount();
    OAFilterState state = -1;
    HRESULT hr = controls->GetState(&state);
    // The subtraction is unsigned, so it stays correct when the tick counter wraps round to 0.
    EXPECT_LT(GetTickCount() - before, 100u);
    // The run may still be starting, so both a settled state and the intermediate success code are
    // valid answers.
    EXPECT_TRUE(hr == S_OK || hr == VFW_S_STATE_INTERMEDIATE) << std::hex << hr;
    long code = -1;
    // A timeout gives E_ABORT but does not end the run, so the longer wait below can still see the
    // same playback complete.
    EXPECT_EQ(E_ABORT, controls->WaitForCompletion(&code, 200));   // a 2 s file is not done yet
    ASSERT_EQ(S_OK, controls->WaitForCompletion(&code, kHangGuardMs)) << "waited for the 2 s file to complete";
    EXPECT_EQ(EC_COMPLETE, code);

    ASSERT_EQ(S_OK, controls->Stop());
    // Stopping does not rewind. Without this seek the second run would begin at the end of the
    // file and prove nothing about speed.
    ASSERT_EQ(S_OK, controls->SetCurrentPosition(0));
    ASSERT_EQ(S_OK, controls->RemoveClock());
    before = GetTickCount();
    ASSERT_TRUE(SUCCEEDED(controls->Run()));
    ASSERT_EQ(S_OK, controls->WaitForCompletion(&code, kHangGuardMs)) << "waited for the clock-less run to complete";
    // Finishing 2 s of sound in under 500 ms means more than four times real time, which is
    // impossible while the renderer waits for a clock.
    EXPECT_LT(GetTickCount() - before, 500u) << "without a clock the file runs as fast as it is read";
    EXPECT_EQ(EC_COMPLETE, code);
}

TEST_F(BaseControls, StopAndNotifyPutsTheCodeIntoTheGraphsEvents)
{
    ASSERT_TRUE(SUCCEEDED(controls->Pause()));
    IMediaEventEx* events = graph->GetEventEx();
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // With a timeout of 0 the loop ends as soon as the queue is empty. Each event taken out must
    // have its parameters freed.
    while (events->GetEvent(&code, &p1, &p2, 0) == S_OK)   // what the pause left
        events->FreeEventParams(code, p1, p2);
    // Codes from EC_USER upwards are reserved for applications, so this one cannot be confused
    // with an event the system sends.
    ASSERT_EQ(S_OK, controls->StopAndNotify(EC_USER + 7, 11, 22));
    OAFilterState state = -1;
    ASSERT_EQ(S_OK, controls->GetState(&state));
    EXPECT_EQ(State_Stopped, state);
    bool found = false;
    // Other events may come first, so the code and both parameters are compared each time, before
    // they are freed. The loop ends at the match or when a second passes without an event.
    while (!found && events->GetEvent(&code, &p1, &p2, 1000) == S_OK) {   // at most 1 s per event
        found = code == EC_USER + 7 && p1 == 11 && p2 == 22;
        events->FreeEventParams(code, p1, p2);
    }
    EXPECT_TRUE(found);
}

TEST(BaseControlsWithoutGraph, AnswerEPointer)
{
    // Controls can be built without a graph. The calls below must then answer E_POINTER, and the
    // uninitialised output variables are never read.
    CDSLibBaseControls controls(nullptr, nullptr);
    OAFilterState state;
    REFERENCE_TIME t;
    double rate;
    long code;
    EXPECT_EQ(E_POINTER, controls.Run());
    EXPECT_EQ(E_POINTER, controls.GetState(&state));
    EXPECT_EQ(E_POINTER, controls.GetCurrentPosition(&t));
    EXPECT_EQ(E_POINTER, controls.GetRate(&rate));
    EXPECT_EQ(E_POINTER, controls.WaitForCompletion(&code, 0));
    EXPECT_EQ(E_POINTER, controls.StopAndNotify(1, 0, 0));
    EXPECT_EQ(E_POINTER, controls.RemoveClock());
    Ptr<IDSLibBaseControls> part;
    // Asking for interfaces does not depend on a graph, so these queries succeed where the
    // playback calls fail.
    ASSERT_EQ(S_OK, controls.NonDelegatingQueryInterface(IID_IDSLibBaseControls, part.ppv()));
    Ptr<IUnknown> unknown;
    EXPECT_EQ(S_OK, part->QueryInterface(IID_IUnknown, unknown.ppv()));
    EXPECT_STREQ("????", controls.GetObjectName());
}

} // namespace
