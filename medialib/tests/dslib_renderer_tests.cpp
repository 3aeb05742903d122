// Video and audio renderers in a real graph under Xvfb: a raw YUY2 AVI (160x120, 25 fps)
// into Wine's video mixing renderer inside a window of the test, its PCM audio into the
// DirectSound renderer (ALSA null device); a Cinepak AVI for the converter that intelligent
// connection puts in between (never run: Wine's AVI splitter does not survive that).
#include "dslib_media_test.h"

#include "DSLibGuids.h"
#include "DSLibRenderers.h"

#include <algorithm>
#include <cstdlib>

using namespace dslibtest;

namespace {

// The AVI file's splitter in a graph, with its first video and audio pins.
struct AviChain {
    // A step runs only if those before it succeeded, so the first failure is what the caller gets.
    // The members filled up to then stay set until Reset or destruction.
    HRESULT Build(CDSLibGraph* graph, const char* file)
    {
        IGraphBuilder* g = graph->GetGraph();
        HRESULT hr = CreateAndAddFilter(g, &reader, CLSID_AsyncReader, L"Reader");
        Ptr<IFileSourceFilter> load;
        if (SUCCEEDED(hr))
            hr = reader->QueryInterface(IID_IFileSourceFilter, load.ppv());
        // The file must be loaded before the reader's output pin is asked for, since the reader
        // has no stream to offer until then.
        if (SUCCEEDED(hr))
            hr = load->Load(Media(file).c_str(), nullptr);
        if (SUCCEEDED(hr))
            hr = CreateAndAddFilter(g, &splitter, CLSID_AviSplitter, L"Splitter");
        Ptr<IPin> out, in;
        if (SUCCEEDED(hr))
            hr = GetOutputPin(reader, 0, &out);
        if (SUCCEEDED(hr))
            hr = GetInputPin(splitter, 0, &in);
        if (SUCCEEDED(hr))
            hr = g->Connect(out, in);
        // The splitter makes its output pins from the file's headers once its input is connected,
        // so they can be looked for only after Connect.
        if (SUCCEEDED(hr))
            hr = FindPinByMediaType(splitter, PINDIR_OUTPUT, 0, &video, MEDIATYPE_Video, nullptr);
        // The result is not kept: a file without sound still builds, with audio left empty. A
        // caller that needs the audio pin must test it.
        if (SUCCEEDED(hr))
            FindPinByMediaType(splitter, PINDIR_OUTPUT, 0, &audio, MEDIATYPE_Audio, nullptr);
        return hr;
    }
    // Pins are let go before the filters that own them. The fixture calls this before it deletes
    // the graph.
    void Reset()
    {
        video.Reset();
        audio.Reset();
        splitter.Reset();
        reader.Reset();
    }
    Ptr<IBaseFilter> reader, splitter;
    Ptr<IPin> video, audio;
};

// Handles this thread's window messages for the given time, since a window is painted only if its
// messages are dispatched. A plain Sleep would leave the renderer's window without them.
void Pump(DWORD ms)
{
    DWORD end = GetTickCount() + ms;
    // The signed difference stays right when the tick count wraps: with end at 0x10 and the
    // present tick at 0xFFFFFFF0 it is 0x20, so 32 ms remain.
    while ((LONG)(end - GetTickCount()) > 0) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

// Each test starts with a visible owner window and a graph holding the reader and splitter of the
// raw AVI, their outputs still unconnected. The tests make the renderers they need, and TearDown
// deletes those still set.
class Renderers : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "DSLibRendererTestOwner";
        wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
        // The result is not checked because the class stays registered in the process: from the
        // second test on this call fails, and the window is created from the class already there.
        RegisterClassA(&wc);
        // WS_CLIPCHILDREN keeps the owner's black background from being painted over the
        // renderer's child window.
        owner = CreateWindowExA(0, wc.lpszClassName, "Renderer", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 320, 240,
                                nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(nullptr, owner);
        graph = new CDSLibGraph();
        ASSERT_EQ(S_OK, chain.Build(graph, "raw.avi"));
        ASSERT_TRUE(chain.audio.p != nullptr);
    }
    // The order matters: the graph stops first, the renderers go while their graph still exists,
    // then the chain's references, the graph and last the window that is parent to the video
    // window. It also runs after a failed SetUp, hence the null checks.
    void TearDown() override
    {
        if (graph != nullptr)
            graph->GetControl()->Stop();
        delete audio;
        delete video;
        chain.Reset();
        delete graph;
        if (owner != nullptr)
            DestroyWindow(owner);
        ComTest::TearDown();
    }
    void MakeVideo()
    {
        // Starting from E_FAIL makes the check below fail too if the constructor never sets the
        // result.
        HRESULT hr = E_FAIL;
        video = new CDSLibBaseVideoRenderer("Video", nullptr, &hr, graph);
        ASSERT_EQ(S_OK, hr);
    }

    HWND owner = nullptr;
    CDSLibGraph* graph = nullptr;
    AviChain chain;
    CDSLibBaseVideoRenderer* video = nullptr;
    CDSLibBaseAudioRenderer* audio = nullptr;
    // Initialised only by the audio test, which also deletes it. The renderer holds its address,
    // so it must outlive the renderer.
    CRITICAL_SECTION ownerLock;
};

TEST_F(Renderers, VideoWindowIsTheOwnersChildFoundByItsCaption)
{
    MakeVideo();
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(S_OK, video->GetRendererClsid(&clsid));
    EXPECT_TRUE(IsEqualGUID(CLSID_VideoMixingRenderer, clsid)) << "the Video Mixing Renderer 7 is tried first";
    // The window is placed once the renderer is connected.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, video->SetVideoWindow(owner, 0, 0, 0, 160, 120));
    ASSERT_EQ(S_OK, video->ConnectRenderer(chain.video, nullptr));
    ASSERT_EQ(S_OK, video->SetVideoWindow(owner, 0, 0, 0, 160, 120));
    HWND window = nullptr;
    ASSERT_EQ(S_OK, video->GetVideoWindow(&window));
    EXPECT_EQ(owner, GetParent(window));
    // 0x46000000 is WS_CHILD (0x40000000), WS_CLIPSIBLINGS (0x04000000) and WS_CLIPCHILDREN
    // (0x02000000), with no caption or border. WS_VISIBLE is masked out, so either state of it
    // passes.
    EXPECT_EQ(0x46000000u, (DWORD)GetWindowLongA(window, GWL_STYLE) & ~(DWORD)WS_VISIBLE);
    EXPECT_EQ(E_HANDLE, video->SetFullScreen(TRUE, nullptr)) << "no full-screen message drain was ever given";
    // Set to TRUE beforehand, so that FALSE can only come from the call.
    BOOL full = TRUE;
    EXPECT_EQ(S_OK, video->IsFullScreen(&full));
    EXPECT_FALSE(full);

    // Pause may answer S_FALSE while the change is still under way, so any success passes here and
    // GetState waits for the end of it.
    ASSERT_TRUE(SUCCEEDED(graph->GetControl()->Pause()));
    OAFilterState state = -1;
    ASSERT_EQ(S_OK, graph->GetControl()->GetState(kHangGuardMs, &state)) << "waited for the pause";
    Pump(500);   // the paused frame is painted
    RECT r;
    GetWindowRect(window, &r);
    ASSERT_EQ(160, r.right - r.left);
    ASSERT_EQ(120, r.bottom - r.top);
    // The paused frame reached the renderer. (Its picture is not compared with ffmpeg's
    // frame: under Xvfb Wine's GL presentation of a child window leaves the screen black,
    // and the renderer's GetCurrentImage bytes do not follow the YUY2 layout it reports.)
    std::vector<long> image(200000 / sizeof(long));
    // The size goes in as bytes, not elements. The 200000 bytes leave ample room: a 160x120
    // picture at 2 bytes a pixel takes 38400 and its header 40.
    long size = (long)(image.size() * sizeof(long));
    ASSERT_EQ(S_OK, video->GetCurrentImage(&size, image.data()));
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
    EXPECT_EQ(160, header->biWidth);
    // The height in a bitmap header is negative when the rows run from the top down, so only its
    // size is compared.
    EXPECT_EQ(120, std::abs(header->biHeight));
}

TEST_F(Renderers, AFailedRebuildLeavesARendererThatTheNextCallReplaces)
{
    MakeVideo();
    ASSERT_TRUE(SUCCEEDED(video->ConnectRenderer(chain.video, nullptr)));
    ASSERT_EQ(S_OK, video->SetVideoWindow(owner, 0, 0, 0, 160, 120));
    // The 1 is S_FALSE, a success code. The detached renderer is what makes the next call fail.
    EXPECT_EQ(1, video->DetachRenderer()) << "out of the graph, object kept";
    EXPECT_TRUE(FAILED(video->RebuildRenderer())) << "a renderer in no graph cannot be taken out of it";
    EXPECT_EQ(S_FALSE, video->RebuildRenderer()) << "the renderer given up is gone";
    // With nothing left to reuse, connecting makes a new renderer. It knows nothing of the earlier
    // placement, so the window has to be set again.
    ASSERT_EQ(S_OK, video->ConnectRenderer(chain.video, nullptr));
    ASSERT_EQ(S_OK, video->SetVideoWindow(owner, 0, 0, 0, 160, 120));
    HWND window = nullptr;
    EXPECT_EQ(S_OK, video->GetVideoWindow(&window));
    EXPECT_EQ(S_OK, video->DisconnectRenderer());
    EXPECT_EQ(S_OK, video->ReconnectRenderer());
    // The reconnection is checked from the splitter's side, independently of what the renderer
    // object reports.
    IPin* peer = nullptr;
    ASSERT_EQ(S_OK, chain.video->ConnectedTo(&peer));
    peer->Release();
    EXPECT_EQ(S_OK, video->RemoveRenderer());
    // Removing twice is no error: the second call finds nothing to remove and says so with
    // S_FALSE.
    EXPECT_EQ(S_FALSE, video->RemoveRenderer());
}

TEST_F(Renderers, AnInsertedConverterIsRecordedAndRemovedWithTheRenderer)
{
    // This test uses a graph of its own beside the fixture's. It is declared before the chain and
    // the renderer, so both are destroyed before it.
    CDSLibGraph cinepakGraph;
    AviChain cinepak;
    ASSERT_EQ(S_OK, cinepak.Build(&cinepakGraph, "cinepak.avi"));
    HRESULT hr = E_FAIL;
    CDSLibBaseVideoRenderer renderer("Video", nullptr, &hr, &cinepakGraph);
    AM_MEDIA_TYPE own = {};
    ASSERT_EQ(S_OK, GetPinMediaType(cinepak.video, &own));
    // The renderer refuses the compressed type: intelligent connection puts a decoder between.
    ASSERT_TRUE(SUCCEEDED(renderer.ConnectRenderer(cinepak.video, &own)));
    // GetPinMediaType filled a type that this test owns, and it has to stay valid until
    // ConnectRenderer has returned.
    DSLibFreeMediaType(&own);
    std::vector<std::string> names = FilterNames(cinepakGraph.GetGraph());
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "AVI Decompressor"));
    ASSERT_EQ(S_OK, renderer.RemoveRenderer());
    // The whole list is compared, not just the renderer's name, so a decoder left behind in the
    // graph would fail the test.
    EXPECT_EQ((std::vector<std::string>{"Reader", "Splitter"}), FilterNames(cinepakGraph.GetGraph()));
    cinepak.Reset();
}

TEST_F(Renderers, AudioLevelsSurviveDetachingAndTheRenderersClockCanRunTheGraph)
{
    InitializeCriticalSection(&ownerLock);
    HRESULT hr = E_FAIL;
    audio = new CDSLibBaseAudioRenderer("Audio", nullptr, &hr, graph, &ownerLock);
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(&ownerLock, audio->GetOwnerLock());
    // The constructor makes no filter yet: there is a renderer only after ConnectRenderer.
    EXPECT_EQ(E_POINTER, audio->HasRenderer());
    ASSERT_EQ(S_OK, audio->ConnectRenderer(chain.audio));
    EXPECT_EQ(S_OK, audio->HasRenderer());
    // In hundredths of a decibel, -1200 is 12 dB down. Neither level is the default 0, so a level
    // lost in detaching would show below.
    EXPECT_EQ(S_OK, audio->SetVolume(-1200));
    EXPECT_EQ(S_OK, audio->SetBalance(500));
    EXPECT_EQ(S_OK, audio->DetachRenderer());
    std::vector<std::string> names = FilterNames(graph->GetGraph());
    EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "AudioRnd"));
    EXPECT_EQ(S_OK, audio->ReattachRenderer());
    long volume = 0, balance = 0;
    EXPECT_EQ(S_OK, audio->GetVolume(&volume));
    EXPECT_EQ(S_OK, audio->GetBalance(&balance));
    EXPECT_EQ(-1200, volume);
    EXPECT_EQ(500, balance);
    // The renderer is already back in the graph, so a second reattachment has nothing to do.
    EXPECT_EQ(S_FALSE, audio->ReattachRenderer());

    ASSERT_EQ(S_OK, audio->UseRendererClock());
    Ptr<IMediaFilter> filter;
    ASSERT_EQ(S_OK, graph->GetGraph()->QueryInterface(IID_IMediaFilter, filter.ppv()));
    Ptr<IReferenceClock> clock, rendererClock;
    ASSERT_EQ(S_OK, filter->GetSyncSource(&clock));
    ASSERT_EQ(S_OK, audio->GetRendererFilter()->QueryInterface(IID_IReferenceClock, rendererClock.ppv()));
    // The graph's sync source must be the clock of this very renderer, not merely some clock.
    EXPECT_TRUE(IsEqualObject(clock, rendererClock));

    EXPECT_EQ(S_OK, audio->DisconnectRenderer());
    EXPECT_EQ(S_OK, audio->ReconnectRenderer());
    EXPECT_EQ(S_OK, audio->GetVolume(&volume));
    EXPECT_EQ(-1200, volume);
    EXPECT_EQ(S_OK, audio->ReconnectWithType(nullptr));
    // Deleted here and not in TearDown, because the lock it was given is destroyed at the end of
    // this test. The null that follows keeps TearDown from deleting it again.
    delete audio;
    audio = nullptr;
    names = FilterNames(graph->GetGraph());
    EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "AudioRnd"));
    DeleteCriticalSection(&ownerLock);
}

} // namespace
