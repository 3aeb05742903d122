// The visualisation filter behind the CD audio source and Wine's wave parser: the audio goes
// through bit-exact, the picture comes at 25 frames a second, black while the disc is silent;
// Wine's VMR-7 shows it under Xvfb.
#include <gtest/gtest.h>

#include "DSLibFiltersManager.h"
#include "DSLibGuids.h"
// The media library first: its headers bring tchar.h, which must come before strsafe.h.
#include "CdFixture.h"
#include "DvdPlusInterfaces.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace cdtest;

namespace {

// The bound of a wait for a graph to run or for the renderer's window to show a picture: only a
// hang reaches it (Wine can take many seconds for either on a machine loaded several times over).
constexpr DWORD kHangGuardMs = 180000;

// {B87BEB7B-8D29-423F-AE4D-6582C10175AC}
const CLSID CLSID_Vmr7 = {0xb87beb7b, 0x8d29, 0x423f, {0xae, 0x4d, 0x65, 0x82, 0xc1, 0x01, 0x75, 0xac}};

// The client area of a window as 0x00RRGGBB pixels, top row first.
std::vector<uint32_t> CaptureClient(HWND hwnd, int w, int h)
{
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    HDC screen = GetDC(hwnd);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    if (bits != nullptr)
        std::memcpy(out.data(), bits, out.size() * 4);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(hwnd, screen);
    return out;
}

void SaveBitmap(const std::string& path, const std::vector<uint32_t>& pixels, int w, int h)
{
    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof(bih);
    bih.biWidth = w;
    bih.biHeight = -h;
    bih.biPlanes = 1;
    bih.biBitCount = 32;
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(bih);
    fh.bfSize = fh.bfOffBits + static_cast<DWORD>(pixels.size() * 4);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(&fh, sizeof(fh), 1, f);
        std::fwrite(&bih, sizeof(bih), 1, f);
        std::fwrite(pixels.data(), 4, pixels.size(), f);
        std::fclose(f);
    }
}

// Answers this thread's window messages for `ms`, or until `done` (when given) is signalled.
void PumpFor(DWORD ms, HANDLE done = nullptr)
{
    const DWORD begin = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const DWORD elapsed = GetTickCount() - begin;
        if (elapsed >= ms ||
            MsgWaitForMultipleObjects(done ? 1 : 0, &done, FALSE, ms - elapsed, QS_ALLINPUT) == WAIT_OBJECT_0)
            return;
    }
}

// The renderer's window belongs to the thread that made the renderer, and its streaming
// thread may send that window messages while it renders: a graph call that waits for the
// streaming thread runs on a thread of its own while this one answers the window.
HRESULT CallAnswering(const std::function<HRESULT()>& call)
{
    HRESULT hr = E_FAIL;
    HANDLE done = CreateEventW(NULL, TRUE, FALSE, NULL);
    std::thread worker([&] {
        if (SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED))) {
            hr = call();
            CoUninitialize();
        }
        SetEvent(done);
    });
    PumpFor(INFINITE, done);
    worker.join();
    CloseHandle(done);
    return hr;
}

class VisualizationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED)));
        std::string error;
        disc = &TheDisc(&error);
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PPV()), S_OK);
        // The chain as the audio CD source object builds it.
        ASSERT_EQ(manager.CreateFilter(CLSID_DSLibCdAudioSource, &source), S_OK);
        ASSERT_EQ(graph->AddFilter(source.Get(), L"KW CD Audio Source"), S_OK);
        Ptr<IFileSourceFilter> file;
        ASSERT_EQ(source.As(IID_IFileSourceFilter, file), S_OK);
        ASSERT_EQ(file->Load((disc->folder + L"Track01.cda").c_str(), NULL), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_WaveParserFilter, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter, parser.PPV()), S_OK);
        ASSERT_EQ(graph->AddFilter(parser.Get(), L"MS Wave parser"), S_OK);
        ASSERT_EQ(manager.CreateFilter(CLSID_DSLibAudioVisualisation, &vis), S_OK);
        ASSERT_EQ(graph->AddFilter(vis.Get(), L"KW Visualization"), S_OK);
    }
    void TearDown() override
    {
        // Releasing the graph stops it and ends the renderer's window: this thread answers
        // the window meanwhile.
        CallAnswering([&] {
            videoSink.Reset();
            audioSink.Reset();
            vis.Reset();
            parser.Reset();
            source.Reset();
            graph.Reset();
            return S_OK;
        });
        CoUninitialize();
    }
    HRESULT Connect(IBaseFilter* from, IBaseFilter* to)
    {
        Ptr<IPin> out, in;
        HRESULT hr = FindPin(from, PINDIR_OUTPUT, 0, &out);
        if (SUCCEEDED(hr))
            hr = FindPin(to, PINDIR_INPUT, 0, &in);
        if (SUCCEEDED(hr))
            hr = graph->Connect(out.Get(), in.Get());
        return hr;
    }
    HRESULT ConnectVisOutput(const GUID& major, IBaseFilter* to)
    {
        Ptr<IPin> out, in;
        HRESULT hr = FindOutputOfType(vis.Get(), major, &out);
        if (SUCCEEDED(hr))
            hr = FindPin(to, PINDIR_INPUT, 0, &in);
        if (SUCCEEDED(hr))
            hr = graph->Connect(out.Get(), in.Get());
        return hr;
    }

    const Disc* disc = nullptr;
    CDSLibFiltersManager manager;
    Ptr<IGraphBuilder> graph;
    Ptr<IBaseFilter> source, parser, vis, videoSink, audioSink;
    CCaptureSink* videoCapture = nullptr;
    CCaptureSink* audioCapture = nullptr;
};

TEST_F(VisualizationTest, AudioBitExactAndFramesFollowTheAudio)
{
    Ptr<IDvdPlusControls2> controls;
    ASSERT_EQ(source.As(IID_IDvdPlusControls2, controls), S_OK);
    ASSERT_EQ(controls->SelectTitle(0), S_OK);   // the whole disc: tone, pregap, silence, tone
    ASSERT_EQ(controls->ApplySelection(), S_OK);
    ASSERT_EQ(Connect(source.Get(), parser.Get()), S_OK);
    ASSERT_EQ(Connect(parser.Get(), vis.Get()), S_OK);
    ASSERT_EQ(CreateCaptureSink(MEDIATYPE_Video, &videoSink, &videoCapture), S_OK);
    ASSERT_EQ(CreateCaptureSink(MEDIATYPE_Audio, &audioSink, &audioCapture), S_OK);
    ASSERT_EQ(graph->AddFilter(videoSink.Get(), L"Video capture"), S_OK);
    ASSERT_EQ(graph->AddFilter(audioSink.Get(), L"Audio capture"), S_OK);
    ASSERT_EQ(ConnectVisOutput(MEDIATYPE_Video, videoSink.Get()), S_OK);
    ASSERT_EQ(ConnectVisOutput(MEDIATYPE_Audio, audioSink.Get()), S_OK);
    // Seeking on either output is the parser's, upstream.
    for (const GUID* major : {&MEDIATYPE_Video, &MEDIATYPE_Audio}) {
        Ptr<IPin> out;
        ASSERT_EQ(FindOutputOfType(vis.Get(), *major, &out), S_OK);
        Ptr<IMediaSeeking> seeking;
        ASSERT_EQ(out.As(IID_IMediaSeeking, seeking), S_OK);
        LONGLONG duration = 0;
        ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
        EXPECT_NEAR(static_cast<double>(duration), disc->whole.size() / 176400.0 * 1e7, 1e7 / 75);
    }
    ASSERT_EQ(RunToEnd(graph.Get(), kHangGuardMs), S_OK) << "the graph did not complete";

    const Captured audio = Snapshot(audioCapture);
    const Captured video = Snapshot(videoCapture);
    ASSERT_EQ(audio.bytes.size(), disc->whole.size());
    EXPECT_TRUE(audio.bytes == disc->whole) << "the audio changed on its way through";
    EXPECT_EQ(audio.endOfStream, 1);
    EXPECT_EQ(video.endOfStream, 1);
    EXPECT_TRUE(IsEqualGUID(*video.type.Subtype(), MEDIASUBTYPE_YUY2)) << "YUY2 is offered first";

    const double seconds = disc->whole.size() / 176400.0;
    ASSERT_NEAR(static_cast<double>(video.starts.size()), seconds * 25, 1.0);
    for (size_t k = 0; k < video.starts.size(); ++k) {
        ASSERT_EQ(video.starts[k], static_cast<REFERENCE_TIME>(k) * 400000) << "frame " << k;
        ASSERT_EQ(video.stops[k], static_cast<REFERENCE_TIME>(k + 1) * 400000) << "frame " << k;
    }
    // Frame k shows [k * 40 ms, (k + 1) * 40 ms): track 1 sounds until 2 s, then the pregap and
    // track 2 are silent until track 3 begins.
    const double track3 = disc->start[2] / 75.0;
    int blackWrong = 0, toneWrong = 0;
    for (size_t k = 0; k < video.black.size(); ++k) {
        const double a = k * 0.04, b = (k + 1) * 0.04;
        if (b <= 2.0 || a >= track3)
            toneWrong += video.black[k] ? 1 : 0;
        else if (a >= 2.0 && b <= track3)
            blackWrong += video.black[k] ? 0 : 1;
    }
    EXPECT_EQ(toneWrong, 0) << "tone frames drawn black";
    EXPECT_EQ(blackWrong, 0) << "silent frames not black";
}

// The picture in Wine's VMR-7 under Xvfb: it takes YUY2, and the window shows the meter.
TEST_F(VisualizationTest, Vmr7ShowsThePicture)
{
    ASSERT_EQ(Connect(source.Get(), parser.Get()), S_OK);
    ASSERT_EQ(Connect(parser.Get(), vis.Get()), S_OK);
    Ptr<IBaseFilter> vmr;
    ASSERT_EQ(CoCreateInstance(CLSID_Vmr7, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter, vmr.PPV()), S_OK);
    ASSERT_EQ(graph->AddFilter(vmr.Get(), L"Video Mixing Renderer"), S_OK);
    ASSERT_EQ(ConnectVisOutput(MEDIATYPE_Video, vmr.Get()), S_OK);
    Ptr<IPin> visVideo;
    ASSERT_EQ(FindOutputOfType(vis.Get(), MEDIATYPE_Video, &visVideo), S_OK);
    AM_MEDIA_TYPE mt = {};
    ASSERT_EQ(visVideo->ConnectionMediaType(&mt), S_OK);
    EXPECT_TRUE(IsEqualGUID(mt.subtype, MEDIASUBTYPE_YUY2));
    FreeMediaType(mt);

    Ptr<IVideoWindow> window;
    ASSERT_EQ(graph.As(IID_IVideoWindow, window), S_OK);
    window->SetWindowPosition(40, 40, 480, 360);
    window->put_Caption(const_cast<BSTR>(L"Visualisierung"));
    Ptr<IMediaControl> control;
    ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
    ASSERT_TRUE(SUCCEEDED(CallAnswering([&] { return control->Run(); })));
    // Played in real time: track 1's 2-s tone.
    OAFilterState state = State_Stopped;
    // A bounded wait for the transition to running.
    EXPECT_TRUE(SUCCEEDED(CallAnswering([&] { return control->GetState(kHangGuardMs, &state); })));
    // The renderer's window: the top-level window with our caption.
    HWND hwnd = FindWindowW(NULL, L"Visualisierung");
    ASSERT_NE(hwnd, (HWND)NULL);
    // Waits until the window shows a lit picture; keeps the last capture.
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    long lit = 0;
    const DWORD begin = GetTickCount();
    for (bool first = true; lit <= static_cast<long>(w) * h / 50 && GetTickCount() - begin < kHangGuardMs;
         first = false) {
        if (!first)
            PumpFor(100);
        RECT rc;
        GetClientRect(hwnd, &rc);
        w = rc.right;
        h = rc.bottom;
        if (w <= 0 || h <= 0)
            continue;
        pixels = CaptureClient(hwnd, w, h);
        lit = 0;
        for (uint32_t p : pixels)
            if (((p >> 8) & 0xFF) > 0x40)
                ++lit;
    }
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    // Kept for a look: the window's picture as a bitmap file in the temporary folder.
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string shot = std::string(tmp) + "cdvis_vmr7.bmp";
    SaveBitmap(shot, pixels, w, h);
    EXPECT_TRUE(SUCCEEDED(CallAnswering([&] { return control->Stop(); })));
    CallAnswering([&] { return window->put_Visible(OAFALSE); });
    EXPECT_GT(lit, static_cast<long>(w) * h / 50) << "the window is black (screenshot " << shot << ")";
}

} // namespace
