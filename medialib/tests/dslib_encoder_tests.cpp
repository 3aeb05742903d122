// The audio encoder as the conversion form uses it, and the job road of the base encoder,
// on real files in Wine's filter graph.
#include "dslib_media_test.h"

#include "DSLibAudioEncoder.h"
#include "DSLibGuids.h"
#include "DSLibRenderers.h"

#include <memory>
#include <initguid.h>
#include "dslib_testsink.h"   // last: its class id is defined here

using namespace dslibtest;

namespace {

struct FormCase {
    const char* file;
};

// Each file gets a fresh encoder, and what it says of channels, rate and length is compared with
// the probe's values.
TEST_F(ComTest, ConversionFormReadsEachFilesDescription)
{
    for (const char* file : {"pcm.wav", "tone.mp3", "tone.mp2", "mp3wav.wav"}) {
        SCOPED_TRACE(file);
        // Both records are handed over by address, so they are declared before the encoder and
        // outlive it.
        EncoderStatistics statistics;
        EncoderResult result;
        HRESULT hr = E_FAIL;
        CDSLibAudioEncoder* encoder = new CDSLibAudioEncoder(&hr, &statistics, &result);
        ASSERT_EQ(S_OK, hr);
        // -2 is neither a kind nor the -1 that stands for no source, so an unwritten output is
        // noticed.
        int kind = -2;
        EXPECT_EQ(S_OK, encoder->GetSourceType(&kind));
        EXPECT_EQ(0, kind);
        EXPECT_EQ(S_OK, encoder->GetWriterType(&kind));
        EXPECT_EQ(6, kind);
        EXPECT_EQ(S_OK, encoder->SetSourceFile(Media(file).c_str()));   // the reserved value defaults to 0
        Ptr<IDSLibSourceMediaInfo> info;
        ASSERT_EQ(S_OK, encoder->NonDelegatingQueryInterface(IID_IDSLibSourceMediaInfo, info.ppv()));
        MediaAudioStreamInfo audio = {};
        ASSERT_EQ(S_OK, info->GetAudioStreamInfo(0, &audio));
        Probe probe = ProbeOf(file);
        EXPECT_EQ(probe.channels, audio.channels);
        EXPECT_EQ((DWORD)probe.rate, audio.samplesPerSec);
        Ptr<IAMMediaContent> content;
        ASSERT_EQ(S_OK, encoder->NonDelegatingQueryInterface(IID_IAMMediaContent, content.ppv()));
        // The string belongs to the caller. SysFreeString accepts null, so a file without an
        // author needs no special case.
        BSTR author = nullptr;
        EXPECT_EQ(S_OK, content->get_AuthorName(&author));
        SysFreeString(author);
        void* none = nullptr;
        // The refusal is E_NOTIMPL, not the usual E_NOINTERFACE.
        EXPECT_EQ(E_NOTIMPL, encoder->NonDelegatingQueryInterface(IID_IBaseFilter, &none));
        Ptr<IDSLibBaseAudioRenderer> audioRenderer;
        EXPECT_EQ(S_OK, encoder->NonDelegatingQueryInterface(IID_IDSLibBaseAudioRenderer, audioRenderer.ppv())) << "the preview's";
        audioRenderer.Reset();
        // The graph tells no duration without a renderer: the source's is taken.
        REFERENCE_TIME current = -1, duration = 0;
        EXPECT_EQ(S_OK, encoder->GetPositions(&current, &duration));
        // Dividing by 1e7 turns 100 ns units into seconds. For mp3wav.wav only the success of the
        // call is checked, not the length.
        if (strcmp(file, "mp3wav.wav") != 0)
            EXPECT_TRUE(probe.Matches(duration / 1e7)) << duration;
        // Released before the delete; at the end of the scope these pointers would call into an
        // encoder that is gone.
        info.Reset();
        content.Reset();
        delete encoder;
    }
}

// The two setters treat an unknown kind differently: a refused writer kind keeps the old one, a
// refused source kind leaves no source at all.
TEST_F(ComTest, KindsOtherThanTheFileSourceAndTheWaveWriterAreRefused)
{
    HRESULT hr = E_FAIL;
    CDSLibAudioEncoder encoder(&hr, nullptr, nullptr);
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(E_FAIL, encoder.SetWriterType(5));
    int kind = -2;
    encoder.GetWriterType(&kind);
    EXPECT_EQ(6, kind) << "the writer is kept";
    CodecListEntry entry;
    ASSERT_EQ(S_OK, encoder.GetWriterTypeInfo(0, &entry));
    EXPECT_STREQ("MS Wave file format", entry.name);
    // The wave writer at index 0 is the only entry.
    EXPECT_EQ(E_FAIL, encoder.GetWriterTypeInfo(1, &entry));
    EXPECT_EQ(E_POINTER, encoder.GetSourceTypeInfo(0, nullptr));
    ASSERT_EQ(S_OK, encoder.GetSourceTypeInfo(0, &entry));
    EXPECT_STREQ("File source", entry.name);
    EXPECT_EQ(E_FAIL, encoder.SetSourceType(1));
    encoder.GetSourceType(&kind);
    EXPECT_EQ(-1, kind);
    // The file itself is good; it is refused because the source kind is now -1.
    EXPECT_EQ(E_FAIL, encoder.SetSourceFile(Media("pcm.wav").c_str()));
    // The qualified name calls the base version itself, even if the derived class overrides Stop.
    EXPECT_EQ(VFW_E_WRONG_STATE, encoder.CDSLibBaseEncoder::Stop()) << "mode 0";
    // The preview runs the job as Start does; without a progress receiver: S_FALSE.
    EXPECT_EQ(S_FALSE, encoder.PreviewRun());
    EXPECT_EQ(E_NOTIMPL, encoder.PreviewPause());
    EXPECT_EQ(S_OK, encoder.PreviewStop());
    EXPECT_EQ(E_POINTER, encoder.SetCompletionCallback(nullptr, nullptr));
}

TEST_F(ComTest, TheOutputPathBecomesAWaveName)
{
    HRESULT hr = E_FAIL;
    CDSLibGraph graph;
    CDSLibWaveWriter writer(&graph, nullptr, nullptr, &graph.GetLog(), &hr);
    ASSERT_EQ(S_OK, hr);
    // Must be a writable buffer, because SetFileName changes the extension in place.
    WCHAR path[MAX_PATH] = L"C:\\Musik\\Titel.mp3";
    EXPECT_EQ(S_OK, writer.SetFileName(path, 2));
    // The writer keeps the name as it was passed in, while the caller's buffer gets the .wav name.
    // Only the second call, fed with the changed buffer, makes the kept name end in .wav too.
    EXPECT_STREQ(L"C:\\Musik\\Titel.mp3", writer.GetKeptFileName());
    EXPECT_STREQ(L"C:\\Musik\\Titel.wav", path);
    EXPECT_EQ(S_OK, writer.SetFileName(path, 2));
    EXPECT_STREQ(L"C:\\Musik\\Titel.wav", writer.GetKeptFileName());
    // The mode is the second argument of SetFileName.
    EXPECT_EQ(2, writer.GetMode());
    EXPECT_EQ(10, writer.GetLimit());
    EXPECT_EQ(E_NOTIMPL, writer.Finalize());
    int ready = 0;
    EXPECT_EQ(E_NOTIMPL, writer.IsReady(&ready));
    EXPECT_EQ(E_POINTER, writer.IsReady(nullptr));
}

// ---- the run road ----------------------------------------------------------------------------

struct Reports {
    // The callbacks get this struct through their user pointer, so it must live until the encoder
    // has ended its job.
    int completions = 0;
    int progress = 0;
    // Keeps the record the callback was given, to compare it with the one passed to the
    // constructor.
    EncoderResult* result = nullptr;
};

void CALLBACK OnProgress(EncoderStatistics*, void* user)
{
    ++static_cast<Reports*>(user)->progress;
}

void CALLBACK OnCompletion(EncoderResult* result, void* user)
{
    auto* r = static_cast<Reports*>(user);
    ++r->completions;
    r->result = result;
}

TEST_F(ComTest, StartWithoutSourceOrProgressReceiver)
{
    CDSLibBaseEncoder encoder(nullptr, nullptr, nullptr, nullptr, 1);   // neither source nor writer
    EXPECT_EQ(E_POINTER, encoder.Start());
    int state = 0;
    EXPECT_EQ(S_OK, encoder.GetState(&state));
    // The failed start leaves -1, not one of the states of a job.
    EXPECT_EQ(-1, state);
    CDSLibMpeg12EncoderProgress progress(&encoder);
    EXPECT_EQ(E_FAIL, progress.Start()) << "neither callback nor window";
    EXPECT_FALSE(progress.ThreadExists());
}

// Handles this thread's messages until the condition holds or the time is up: the preview's
// video renderer belongs to this thread, and the graph's state changes wait on its window.
template <class F>
bool PumpUntil(F done, DWORD ms)
{
    // The difference is taken unsigned and read as signed, so the wait survives the tick counter's
    // wrap. With until at 0x10 and the counter at 0xFFFFFFF0 it is 0x20, so 32 ms remain.
    DWORD until = GetTickCount() + ms;
    while (!done() && (LONG)(until - GetTickCount()) > 0) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        // Sleeps until input arrives but at most 10 ms, so a condition that changes without any
        // message is still noticed soon.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // Asked once more, so a condition met just as the time ran out still counts.
    return done();
}

TEST_F(ComTest, DeletingAStartedEncoderWhoseGraphNeverCompletesReturnsSoon)
{
    HRESULT hr = E_FAIL;
    EncoderResult result;
    std::unique_ptr<CDSLibAudioEncoder> encoder(new CDSLibAudioEncoder(&hr, nullptr, &result));
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(S_OK, encoder->SetSourceFile(Media("long.wav").c_str()));
    // The endless sink, a renderer, takes the samples and never reports the end of the
    // stream: the graph never completes.
    HMODULE module = LoadLibraryA(CDSLibFiltersManager::GetProgramFolder() + "DSLibTestSink.ax");
    ASSERT_NE(nullptr, module);
    Ptr<IBaseFilter> sink;
    // The filter is made straight from the loaded module, so its class needs no registration.
    ASSERT_EQ(S_OK, CreateFilterFromModule(&sink, module, CLSID_DSLibEndlessSink));
    IGraphBuilder* graph = encoder->GetGraph()->GetGraph();
    ASSERT_EQ(S_OK, graph->AddFilter(sink, L"Sink"));
    std::vector<IPin*> open = OpenOutputPins(graph);
    ASSERT_EQ(1u, open.size());
    Ptr<IPin> in;
    ASSERT_EQ(S_OK, GetInputPin(sink, 0, &in));
    ASSERT_EQ(S_OK, graph->Connect(open[0], in));
    // The pins in the list carry references that the test has to give back.
    open[0]->Release();
    in.Reset();
    // From here on the graph alone keeps the sink, so deleting the encoder can take it down as
    // well.
    sink.Reset();

    Reports reports;
    ASSERT_EQ(S_OK, encoder->SetCompletionCallback(OnCompletion, &reports));
    ASSERT_EQ(S_OK, encoder->SetOutputFile(L"C:\\out.mp3", 0));
    ASSERT_EQ(S_OK, encoder->SetProgressCallback(OnProgress, &reports, 200));
    ASSERT_EQ(S_OK, encoder->Start());
    int state = -1;
    // The comma expression first fetches the state and then compares it, so every round looks at a
    // fresh value.
    PumpUntil([&] { return encoder->GetState(&state), state == DSLIB_ENCODER_RUNNING; }, kHangGuardMs);
    ASSERT_EQ(DSLIB_ENCODER_RUNNING, state) << "waited for the worker to run the graph";
    // The condition never holds, so this simply handles messages for one second.
    PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(0, reports.completions) << "the graph does not complete";
    int progress = reports.progress;
    // 1000 ms at one report per 200 ms makes about 5; the bounds allow for timing.
    EXPECT_GE(progress, 4) << "a report every 200 ms";
    EXPECT_LE(progress, 8);
    DWORD before = GetTickCount();
    // The point of the test: destroying the encoder has to stop the running job, deliver the
    // completion and return within two seconds.
    encoder.reset();
    EXPECT_LT(GetTickCount() - before, 2000u);
    EXPECT_EQ(1, reports.completions);
    EXPECT_EQ(&result, reports.result);
    // A natural end would have put EC_COMPLETE here.
    EXPECT_EQ(0, result.GetCode()) << "ended by the stop";
    EXPECT_GE(result.GetElapsed(), 0);
    // One report may still come between reading the count and the stop.
    EXPECT_LE(reports.progress, progress + 1) << "no report after the job ended";
    // Last, because the sink's code lies in this module and the encoder's graph held the sink
    // until the reset.
    FreeLibrary(module);
}

// A hidden window that counts the job's messages.
struct MessageCounter {
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        auto* self = reinterpret_cast<MessageCounter*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        // The pointer is null for the messages that arrive during CreateWindowEx, as it is set
        // only afterwards; those go to the default handling.
        if (self != nullptr && msg == WM_APP + 1) {
            ++self->completions;
            // lParam carries the address of the record, which the tests compare with their own.
            self->lastCompletion = lp;
            return 0;
        }
        if (self != nullptr && msg == WM_APP + 2) {
            ++self->progress;
            self->lastProgress = lp;
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    MessageCounter()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "DSLibEncoderTestReceiver";
        // Registering again fails when a second counter is made in the same process. That does no
        // harm, as the class from the first time is still there.
        RegisterClassA(&wc);
        // A message-only window is never shown, and its messages are handled only while the
        // creating thread pumps. The counters thus change on the test's own thread.
        window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)this);
    }
    ~MessageCounter() { DestroyWindow(window); }
    // Pumps messages until the condition holds or the time is up.
    template <class F>
    bool PumpUntil(F done, DWORD ms)
    {
        DWORD until = GetTickCount() + ms;
        while (!done() && (LONG)(until - GetTickCount()) > 0) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            // A plain sleep: a message that arrives meanwhile waits up to about 10 ms.
            Sleep(10);
        }
        return done();
    }
    HWND window = nullptr;
    int completions = 0, progress = 0;
    LPARAM lastCompletion = 0, lastProgress = 0;
};

TEST_F(ComTest, AJobReportsOnceByMessageAndItsProgressMeanwhile)
{
    HRESULT hr = E_FAIL;
    EncoderResult result;
    EncoderStatistics statistics;
    std::unique_ptr<CDSLibAudioEncoder> encoder(new CDSLibAudioEncoder(&hr, &statistics, &result));
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(S_OK, encoder->SetSourceFile(Media("long.wav").c_str()));
    // The WAV file into the null renderer: without a clock the job ends at once.
    IGraphBuilder* graph = encoder->GetGraph()->GetGraph();
    Ptr<IBaseFilter> null;
    ASSERT_EQ(S_OK, CreateAndAddFilter(graph, &null, CLSID_NullRenderer, L"Null"));
    std::vector<IPin*> open = OpenOutputPins(graph);
    ASSERT_EQ(1u, open.size());
    Ptr<IPin> in;
    ASSERT_EQ(S_OK, GetInputPin(null, 0, &in));
    ASSERT_EQ(S_OK, graph->Connect(open[0], in));
    open[0]->Release();

    MessageCounter receiver;
    Reports reports;
    // Of completion callback and window, the later one set wins.
    ASSERT_EQ(S_OK, encoder->SetCompletionCallback(OnCompletion, &reports));
    ASSERT_EQ(S_OK, encoder->SetCompletionWindow(receiver.window, WM_APP + 1));
    ASSERT_EQ(S_OK, encoder->SetProgressWindow(receiver.window, WM_APP + 2, 100));
    int state = 0;
    encoder->GetState(&state);
    EXPECT_EQ(DSLIB_ENCODER_IDLE, state);
    ASSERT_EQ(S_OK, encoder->Start());
    ASSERT_TRUE(receiver.PumpUntil([&] { return receiver.completions > 0; }, kHangGuardMs))
        << "waited for the completion";
    receiver.PumpUntil([] { return false; }, 300);   // no second one comes
    EXPECT_EQ(1, receiver.completions);
    EXPECT_EQ((LPARAM)&result, receiver.lastCompletion);
    // The callback was set first and then displaced by the window, so it must stay silent.
    EXPECT_EQ(0, reports.completions);
    EXPECT_EQ(EC_COMPLETE, result.GetCode());
    EXPECT_GE(result.GetElapsed(), 0);
    encoder->GetState(&state);
    EXPECT_EQ(DSLIB_ENCODER_DONE, state);
    // The job may end before the first 100 ms have passed, so having no progress message is
    // allowed; the time format check below makes the same exception.
    if (receiver.progress > 0)
        EXPECT_EQ((LPARAM)&statistics, receiver.lastProgress);
    EXPECT_TRUE(IsEqualGUID(TIME_FORMAT_MEDIA_TIME, statistics.GetTimeFormat()) || receiver.progress == 0);
    in.Reset();
    null.Reset();
    // Ends the encoder while the window still exists. Left to the end of the scope, the receiver,
    // declared later, would be destroyed first.
    encoder.reset();
}

TEST_F(ComTest, AThreeSecondJobReportsItsProgressEverySecond)
{
    HRESULT hr = E_FAIL;
    EncoderResult result;
    EncoderStatistics statistics;
    std::unique_ptr<CDSLibAudioEncoder> encoder(new CDSLibAudioEncoder(&hr, &statistics, &result));
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(S_OK, encoder->SetSourceFile(Media("three.wav").c_str()));
    // 3 s of sound into the paced sink: the job runs without a clock, the sink takes the
    // samples at the pace of their time stamps.
    HMODULE module = LoadLibraryA(CDSLibFiltersManager::GetProgramFolder() + "DSLibTestSink.ax");
    ASSERT_NE(nullptr, module);
    IGraphBuilder* graph = encoder->GetGraph()->GetGraph();
    Ptr<IBaseFilter> sound;
    ASSERT_EQ(S_OK, CreateFilterFromModule(&sound, module, CLSID_DSLibPacedSink));
    ASSERT_EQ(S_OK, graph->AddFilter(sound, L"Paced"));
    std::vector<IPin*> open = OpenOutputPins(graph);
    ASSERT_EQ(1u, open.size());
    Ptr<IPin> in;
    ASSERT_EQ(S_OK, GetInputPin(sound, 0, &in));
    // The result is kept so that the pin is released before a failed check can leave the test.
    hr = graph->Connect(open[0], in);
    open[0]->Release();
    ASSERT_EQ(S_OK, hr);

    MessageCounter receiver;
    ASSERT_EQ(S_OK, encoder->SetCompletionWindow(receiver.window, WM_APP + 1));
    ASSERT_EQ(S_OK, encoder->SetProgressWindow(receiver.window, WM_APP + 2, 1000));
    std::vector<int> states;
    // Adds a state only when it differs from the last one, so repeated polling yields the sequence
    // of changes.
    auto note = [&] {
        int state = 0;
        encoder->GetState(&state);
        if (states.empty() || states.back() != state)
            states.push_back(state);
    };
    note();
    DWORD started = GetTickCount();
    ASSERT_EQ(S_OK, encoder->Start());
    // The state is noted on each round, roughly every 10 ms, often enough to catch the running
    // state of a job of about 3 s.
    ASSERT_TRUE(receiver.PumpUntil([&] { note(); return receiver.completions > 0; }, kHangGuardMs))
        << "waited for the completion";
    DWORD ran = GetTickCount() - started;
    receiver.PumpUntil([&] { note(); return false; }, 300);
    // The lower bound shows that the sink really paced the samples; unpaced, the job would be over
    // much sooner.
    EXPECT_GE(ran, 2500u);
    EXPECT_LE(ran, 8000u);
    EXPECT_EQ(1, receiver.completions);
    EXPECT_EQ((LPARAM)&result, receiver.lastCompletion);
    EXPECT_EQ(EC_COMPLETE, result.GetCode());
    EXPECT_GE(result.GetElapsed(), 0);
    // One report a second from the start on: 3-4 over a run of about 3 s (a run stretched by
    // a loaded machine has more).
    EXPECT_GE(receiver.progress, 2) << "one report a second over " << ran << " ms";
    // The upper bound grows with the measured time: a run of 3100 ms allows 3 + 1 = 4 reports.
    EXPECT_LE(receiver.progress, (int)(ran / 1000) + 1) << "one report a second over " << ran << " ms";
    EXPECT_EQ((LPARAM)&statistics, receiver.lastProgress);
    EXPECT_EQ((std::vector<int>{DSLIB_ENCODER_IDLE, DSLIB_ENCODER_RUNNING, DSLIB_ENCODER_DONE}), states);
    in.Reset();
    sound.Reset();
    encoder.reset();
    FreeLibrary(module);
}

} // namespace
