// Decodes one stream of a DVD title through our decoder modules in the system's filter
// graph manager and writes what comes out, for comparisons with ffmpeg's decodes.
//   DvdDecodeCapture <navigation file> <output file> title=N
//       audio [type=default|2|1|44100]     AC-3 pin -> KwAc3Decoder -> capture sink
//       video [spu] [unspu]                video pin -> KwMpegVideoDecoder -> sample grabber
//                                           (RGB24) -> null renderer; spu: sub-pictures on
//                                           input 1; unspu: input 1 connected, then removed
//       [seek=seconds]
// Prints the connection (format, channels, mask, first offered video type) and the count.
#include <initguid.h>

#include "DvdGraph.h"
#include <KwAc3Decoder.h>
#include "MpegVideoDecoder.h"

#include <dvdmedia.h>
#include <qedit.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Decodes a title's first matching pin and writes the result to the output file. main reads the
// options, has DvdGraph create and load the source, connects the pin found by FirstPinOf to a
// decoder, and ends the chain in one of three ways: a capture sink for audio, a sample grabber
// calling GrabberCB for video, or a renderer window that ShowInVmr copies from the screen. The two
// video endings write through the shared g_out and g_times, while the audio sink gets the same
// paths and those handles are closed. Connections come first, then the optional seek, then the
// run.
static const CLSID kClsidSampleGrabber = {0xc1f400a0, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
static const CLSID kClsidNullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

namespace {

FILE* g_out = nullptr;
// Receives one line per grabbed sample; it stays empty when the picture is taken from the
// renderer's window.
FILE* g_times = nullptr;
// Raised in SampleCB and printed by main once RunToEnd has stopped the graph.
long g_frames = 0;

// The one instance is a local of main, so the reference counting is a formality: AddRef and
// Release return fixed numbers, and no release can delete the object.
class GrabberCB : public ISampleGrabberCB {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
            *ppv = this;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Reached because main passes 0 to SetCallback. It writes the valid bytes, not the buffer's
    // capacity, so frames follow one another without separators; the text line's length is what
    // lets a reader split them. A 720x480 RGB24 frame starting at half a second gives 1036800
    // bytes and the line "1036800 5000000", the start being in units of 100 ns.
    STDMETHODIMP SampleCB(double, IMediaSample* s) override
    {
        BYTE* p = NULL;
        s->GetPointer(&p);
        LONG n = s->GetActualDataLength();
        // Preset so that a sample for which GetTime fills in nothing is logged with start 0.
        REFERENCE_TIME a = 0, b = 0;
        s->GetTime(&a, &b);
        fwrite(p, 1, size_t(n), g_out);
        fprintf(g_times, "%ld %lld\n", (long)n, (long long)a);
        ++g_frames;
        return S_OK;
    }
    // The grabber calls this in mode 1, which main does not choose, but the interface requires it
    // to exist.
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return S_OK; }
};

// Judges each pin by the first media type it offers. When audio is set, spu is ignored; when both
// are false, the first video pin that is not a sub-picture pin matches. The pin comes back with a
// reference that belongs to the caller, and E_FAIL means that no pin matched.
HRESULT FirstPinOf(IBaseFilter* source, bool audio, bool spu, IPin** pp)
{
    *pp = NULL;
    IEnumPins* e = NULL;
    source->EnumPins(&e);
    IPin* p = NULL;
    while (e->Next(1, &p, NULL) == S_OK) {
        // Stays NULL for a pin that offers no type, which then cannot match.
        AM_MEDIA_TYPE* mt = NULL;
        IEnumMediaTypes* em = NULL;
        p->EnumMediaTypes(&em);
        em->Next(1, &mt, NULL);
        em->Release();
        bool match = false;
        if (mt) {
            // Tested by subtype and also excluded from the video case, so that a sub-picture type
            // with a video major type is not taken for the picture.
            bool isSpu = IsEqualGUID(mt->subtype, SV_MEDIASUBTYPE_DVD_SUBPICTURE) != FALSE;
            if (audio)
                match = IsEqualGUID(mt->subtype, SV_MEDIASUBTYPE_DOLBY_AC3) != FALSE;
            else if (spu)
                match = isSpu;
            else
                match = IsEqualGUID(mt->majortype, MEDIATYPE_Video) && !isSpu;
            DeleteMediaType(mt);
        }
        // Skipping the Release hands the enumerator's reference to the caller. The loop still goes
        // on to the end, and later matches are released because *pp is already set.
        if (match && !*pp) {
            *pp = p;
            continue;
        }
        p->Release();
    }
    e->Release();
    return *pp ? S_OK : E_FAIL;
}

// Builds a complete 16-bit PCM type to demand from the decoder's output. Two channels at 44100
// give a block of 4 bytes and 176400 bytes per second; six channels at 48000 give 12 and 576000.
CMediaType PcmType(int channels, int rate)
{
    CMediaType mt;
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = MEDIASUBTYPE_PCM;
    mt.formattype = FORMAT_WaveFormatEx;
    WAVEFORMATEX* w = reinterpret_cast<WAVEFORMATEX*>(mt.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    // Also sets cbSize to 0, as plain PCM has no extra format bytes.
    ZeroMemory(w, sizeof(*w));
    w->wFormatTag = WAVE_FORMAT_PCM;
    w->nChannels = WORD(channels);
    w->nSamplesPerSec = DWORD(rate);
    w->wBitsPerSample = 16;
    w->nBlockAlign = WORD(2 * channels);
    w->nAvgBytesPerSec = DWORD(rate) * w->nBlockAlign;
    mt.bFixedSizeSamples = TRUE;
    mt.lSampleSize = w->nBlockAlign;
    return mt;
}

// {B87BEB7B-8D29-423F-AE4D-6582C10175AC}
const CLSID kClsidVmr7 = {0xb87beb7b, 0x8d29, 0x423f, {0xae, 0x4d, 0x65, 0x82, 0xc1, 0x01, 0x75, 0xac}};

// The picture in the video mixing renderer's window: connects, plays to the end (the last
// picture stays shown), then copies the window's client area from the screen.
int ShowInVmr(DvdGraph& g, IPin* dout, const std::string& outPath)
{
    IBaseFilter* vmr = NULL;
    HRESULT hr = CoCreateInstance(kClsidVmr7, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&vmr));
    if (FAILED(hr) || FAILED(g.graph->AddFilter(vmr, L"VMR-7"))) {
        printf("no VMR-7: 0x%08lx\n", (unsigned long)hr);
        return 1;
    }
    IPin* vin = NULL;
    DvdGraph::FindPin(vmr, PINDIR_INPUT, &vin);
    // The NULL type leaves the choice to the two pins; the line printed below shows what they
    // agreed on, and it is printed before the failure check so that a refusal is reported too.
    hr = g.graph->ConnectDirect(dout, vin, NULL);
    AM_MEDIA_TYPE mt = {};
    dout->ConnectionMediaType(&mt);
    printf("vmr connect 0x%08lx %s %s\n", (unsigned long)hr, IsEqualGUID(mt.subtype, MEDIASUBTYPE_YUY2) ? "YUY2" : "other",
           IsEqualGUID(mt.formattype, FORMAT_VideoInfo2) ? "VIH2" : "VIH");
    FreeMediaType(mt);
    if (FAILED(hr))
        return 1;
    IVideoWindow* vw = NULL;
    g.graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&vw));
    // The picture is read back from the screen, so the window is moved to the corner of the
    // display where its client area is visible.
    vw->put_Left(0);
    vw->put_Top(0);
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // main clears the graph's clock only after the point where it calls this function, so the
    // picture plays at its normal pace here.
    g.control->Run();
    DWORD t0 = GetTickCount();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 it
    // gives 0x200, or 512 ms.
    while (GetTickCount() - t0 < kHangGuardMs) {
        long ev = 0;
        MSG msg;
        // RunToEnd dispatches no window messages, so this function has its own loop, which pumps
        // them between event waits of at most 50 ms.
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        if (g.events->GetEvent(&ev, &p1, &p2, 50) != S_OK)
            continue;
        g.events->FreeEventParams(ev, p1, p2);
        // Other events are dropped. If the time runs out, code stays 0, the window is still
        // copied, and the function returns 1.
        if (ev == EC_COMPLETE || ev == EC_ERRORABORT || ev == EC_USERABORT) {
            code = ev;
            break;
        }
    }
    // Above every other window on the display (tests may run side by side), then repainted.
    HWND wnd = FindWindowA(NULL, "ActiveMovie Window");
    SetWindowPos(wnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    RedrawWindow(wnd, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    // Keeps dispatching messages for half a second, so that the repaint can reach the screen
    // before it is copied.
    for (DWORD t1 = GetTickCount(); GetTickCount() - t1 < 500;) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(20);
    }
    // A client rectangle starts at 0,0, so right and bottom are its width and height;
    // ClientToScreen supplies the offset needed to copy from the whole screen.
    RECT rc = {};
    GetClientRect(wnd, &rc);
    POINT org = {0, 0};
    ClientToScreen(wnd, &org);
    int w = rc.right, h = rc.bottom;
    printf("window %dx%d at %ld,%ld\n", w, h, org.x, org.y);
    HDC screen = GetDC(NULL);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, so the first row written to the file is the top
    // of the picture.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = NULL;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, org.x, org.y, SRCCOPY);
    // GDI may batch drawing calls; the flush completes the copy before the bits are read directly.
    GdiFlush();
    // Bitmap rows are padded to a multiple of 4 bytes and are written with the padding: a width of
    // 722 needs 2166 bytes and takes 2168.
    fwrite(bits, 1, size_t((w * 3 + 3) & ~3) * size_t(h), g_out);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
    g.control->Stop();
    // The window is hidden and detached from any owner before its interface is released, while the
    // renderer is still in the graph.
    vw->put_Visible(OAFALSE);
    vw->put_Owner(0);
    vw->Release();
    // main returns this function's result directly, so the files are closed here.
    fclose(g_out);
    fclose(g_times);
    vin->Release();
    g.graph->RemoveFilter(vmr);
    vmr->Release();
    printf("result code %ld\n", code);
    return code == EC_COMPLETE ? 0 : 1;
}

// Needs an hr variable in scope and a function returning int, which it leaves with 1 on failure.
// The argument is evaluated once, and success codes such as S_FALSE pass. The do-while form makes
// it one statement, so it can stand in an if/else without braces.
#define CHECK(x)                                                                  \
    do {                                                                          \
        hr = (x);                                                                 \
        if (FAILED(hr)) {                                                         \
            printf("failed 0x%08lx at line %d: %s\n", (unsigned long)hr, __LINE__, #x); \
            return 1;                                                             \
        }                                                                         \
    } while (0)

}  // namespace

// Returns 2 for bad usage or output files that cannot be opened, 1 for a failed step or a run that
// does not end in EC_COMPLETE, and 0 for a complete run or a requested audio type that the decoder
// refuses.
int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: DvdDecodeCapture <ifo> <out> title=N audio|video [type=..] [spu] [unspu] [seek=s]\n");
        return 2;
    }
    // Goes to SelectTitle unchanged, so it counts from 0, unlike title= in DvdCapture: title=1
    // here is title=2 there.
    int title = 0;
    bool audio = false, spu = false, unspu = false, vmr = false;
    std::string type = "default";
    // Negative means no seek; seek=0 still sends an explicit seek to the start.
    double seek = -1;
    // Unknown options are ignored and a later one overrides an earlier one. unspu implies spu, and
    // vmr is looked at only on the video path.
    for (int i = 3; i < argc; ++i) {
        if (!strncmp(argv[i], "title=", 6)) title = atoi(argv[i] + 6);
        else if (!strcmp(argv[i], "audio")) audio = true;
        else if (!strcmp(argv[i], "video")) audio = false;
        else if (!strncmp(argv[i], "type=", 5)) type = argv[i] + 5;
        else if (!strcmp(argv[i], "spu")) spu = true;
        else if (!strcmp(argv[i], "unspu")) spu = unspu = true;
        else if (!strncmp(argv[i], "seek=", 5)) seek = atof(argv[i] + 5);
        else if (!strcmp(argv[i], "vmr")) vmr = true;
    }
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    HRESULT hr = S_OK;
    wchar_t wpath[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, wpath, MAX_PATH);
    std::string outPath = argv[2];
    g_out = fopen(outPath.c_str(), "wb");
    g_times = fopen((outPath + ".txt").c_str(), "w");
    if (!g_out || !g_times)
        return 2;

    DvdGraph g;
    CHECK(g.Create());
    CHECK(g.Load(wpath));
    {
        IDvdPlusControls2* c = g.Source<IDvdPlusControls2>(IID_IDvdPlusControls2);
        CHECK(c->SelectTitle(title));
        CHECK(c->ApplySelection());
        REFERENCE_TIME duration = 0;
        c->GetSelectionDuration(&duration);
        printf("duration %lld\n", (long long)duration);
        c->Release();
    }
    IPin* srcPin = NULL;
    CHECK(FirstPinOf(g.source, audio, false, &srcPin));
    IBaseFilter* dec = NULL;
    IPin *din = NULL, *dout = NULL;
    // Set only on the audio path, so it also tells the end of main which counters to print and
    // what to release.
    CCaptureSink* sink = NULL;
    GrabberCB cb;
    if (audio) {
        CHECK(CreateFromModule("KwAc3Decoder.ax", CLSID_KwAc3Decoder, &dec));
        CHECK(g.graph->AddFilter(dec, L"AC3 Decoder"));
        CHECK(DvdGraph::FindPin(dec, PINDIR_INPUT, &din));
        CHECK(DvdGraph::FindPin(dec, PINDIR_OUTPUT, &dout));
        CHECK(g.graph->ConnectDirect(srcPin, din, NULL));
        HRESULT hrSink = S_OK;
        sink = new CCaptureSink(outPath, outPath + ".txt", &hrSink);
        // This reference keeps the sink's counters readable after the run; it is given back after
        // RemoveFilter at the end.
        sink->AddRef();
        fclose(g_out);
        fclose(g_times);
        g_out = g_times = nullptr;
        CHECK(g.graph->AddFilter(sink, L"Sink"));
        if (type == "default") {
            CHECK(g.graph->ConnectDirect(dout, sink->InputPin(), NULL));
        } else {
            // 44100 is read as a rate, with two channels; any other value is a channel count at
            // 48000, so type=1 asks for mono at 48 kHz.
            int ch = type == "44100" ? 2 : atoi(type.c_str());
            CMediaType mt = PcmType(ch, type == "44100" ? 44100 : 48000);
            // A full type leaves the pins no alternative: they take it or the connection fails. A
            // refusal is a result to report, hence the exit code 0 below.
            hr = g.graph->ConnectDirect(dout, sink->InputPin(), &mt);
            printf("connect %s: 0x%08lx\n", type.c_str(), (unsigned long)hr);
            if (FAILED(hr))
                return 0;
        }
        AM_MEDIA_TYPE mt = {};
        dout->ConnectionMediaType(&mt);
        const WAVEFORMATEX* w = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
        // The mask exists only in the extensible format, so the tag is tested before the cast; 0
        // is printed for a plain one.
        DWORD mask = w->wFormatTag == WAVE_FORMAT_EXTENSIBLE ? reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(w)->dwChannelMask : 0;
        printf("format tag %u channels %u rate %lu bits %u mask 0x%lx size %lu\n", w->wFormatTag, w->nChannels,
               (unsigned long)w->nSamplesPerSec, w->wBitsPerSample, (unsigned long)mask, (unsigned long)mt.cbFormat);
        FreeMediaType(mt);
    } else {
        CHECK(CreateFromModule("KwMpegVideoDecoder.ax", CLSID_KwMpegVideoDecoder, &dec));
        CHECK(g.graph->AddFilter(dec, L"Video decoder"));
        CHECK(DvdGraph::FindPin(dec, PINDIR_INPUT, &din));
        CHECK(DvdGraph::FindPin(dec, PINDIR_OUTPUT, &dout));
        CHECK(g.graph->ConnectDirect(srcPin, din, NULL));
        {
            // Asked after the input is connected but before the output is, so the line shows what
            // the decoder offers first, not what a renderer settles for.
            IEnumMediaTypes* em = NULL;
            AM_MEDIA_TYPE* mt = NULL;
            dout->EnumMediaTypes(&em);
            em->Next(1, &mt, NULL);
            em->Release();
            printf("first type %s %s\n", IsEqualGUID(mt->subtype, MEDIASUBTYPE_YUY2) ? "YUY2" : "other",
                   IsEqualGUID(mt->formattype, FORMAT_VideoInfo2) ? "VIH2" : "VIH");
            DeleteMediaType(mt);
        }
        IPin* spuIn = NULL;
        IPin* spuPin = NULL;
        if (spu) {
            CHECK(FirstPinOf(g.source, false, true, &spuPin));
            IEnumPins* e = NULL;
            dec->EnumPins(&e);
            IPin* p = NULL;
            // Counts all the decoder's pins in enumeration order, outputs included. The second is
            // taken as the sub-picture input and keeps its reference; the others are released.
            int k = 0;
            while (e->Next(1, &p, NULL) == S_OK) {
                if (k++ == 1)
                    spuIn = p;
                else
                    p->Release();
            }
            e->Release();
            CHECK(g.graph->ConnectDirect(spuPin, spuIn, NULL));
            // The graph's Disconnect works on one pin at a time, so both ends of the connection
            // need a call.
            if (unspu) {
                CHECK(g.graph->Disconnect(spuPin));
                CHECK(g.graph->Disconnect(spuIn));
            }
        }
        // Leaves main after the sub-picture connection, so the window can show sub-pictures too;
        // the grabber, the clock change and the seek below belong to the other path.
        if (vmr)
            return ShowInVmr(g, dout, outPath);
        IBaseFilter* grabber = NULL;
        IBaseFilter* nullr = NULL;
        CHECK(CoCreateInstance(kClsidSampleGrabber, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&grabber)));
        CHECK(CoCreateInstance(kClsidNullRenderer, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&nullr)));
        CHECK(g.graph->AddFilter(grabber, L"Grabber"));
        CHECK(g.graph->AddFilter(nullr, L"Null"));
        ISampleGrabber* sg = NULL;
        grabber->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&sg));
        // Only the major type and subtype are set, which leaves the picture size and format block
        // open. The grabber must have this before it is connected, since it decides which types it
        // accepts.
        AM_MEDIA_TYPE want = {};
        want.majortype = MEDIATYPE_Video;
        want.subtype = MEDIASUBTYPE_RGB24;
        CHECK(sg->SetMediaType(&want));
        CHECK(sg->SetCallback(&cb, 0));
        IPin *gin = NULL, *gout = NULL, *nin = NULL;
        CHECK(DvdGraph::FindPin(grabber, PINDIR_INPUT, &gin));
        CHECK(DvdGraph::FindPin(grabber, PINDIR_OUTPUT, &gout));
        CHECK(DvdGraph::FindPin(nullr, PINDIR_INPUT, &nin));
        // Direct connections let the graph insert no converter, so the decoder itself has to
        // deliver RGB24.
        CHECK(g.graph->ConnectDirect(dout, gin, NULL));
        CHECK(g.graph->ConnectDirect(gout, nin, NULL));
        AM_MEDIA_TYPE mt = {};
        dout->ConnectionMediaType(&mt);
        // The two format blocks hold the bitmap header at different offsets, so the format type
        // decides which cast is valid.
        const BITMAPINFOHEADER* bmi = IsEqualGUID(mt.formattype, FORMAT_VideoInfo2)
                                          ? &reinterpret_cast<VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader
                                          : &reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
        printf("video %ldx%ld bits %u\n", (long)bmi->biWidth, (long)bmi->biHeight, bmi->biBitCount);
        FreeMediaType(mt);
        // No clock: decode as fast as the graph runs.
        IMediaFilter* mf = NULL;
        g.graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mf));
        mf->SetSyncSource(NULL);
        mf->Release();
    }
    if (audio) {
        IMediaFilter* mf = NULL;
        g.graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mf));
        mf->SetSyncSource(NULL);
        mf->Release();
    }
    if (seek >= 0) {
        // Video: the graph's seek (the null renderer passes it up); audio: through the
        // decoder's output pin (the capture sink has no seeking of its own).
        IMediaSeeking* ms = NULL;
        if (audio)
            CHECK(dout->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&ms)));
        else
            CHECK(g.graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&ms)));
        // Positions are in units of 100 ns: seek=1.5 becomes 15000000. The stop position is left
        // as it is, and the run below starts from the new place.
        LONGLONG pos = LONGLONG(seek * 1e7);
        CHECK(ms->SetPositions(&pos, AM_SEEKING_AbsolutePositioning, NULL, AM_SEEKING_NoPositioning));
        ms->Release();
    }
    long code = 0;
    // Stops the graph before returning, so the counters are final and the files can be closed.
    CHECK(g.RunToEnd(kHangGuardMs, &code));
    if (sink) {
        printf("samples %lld bytes %lld\n", (long long)sink->Samples(), (long long)sink->TotalBytes());
        // ConnectAll was not used, so the sink is not in g.pins and DvdGraph's own cleanup does
        // not cover it.
        g.graph->RemoveFilter(sink);
        sink->Release();
    } else {
        printf("frames %ld\n", g_frames);
        fclose(g_out);
        fclose(g_times);
    }
    printf("result code %ld\n", code);
    return code == EC_COMPLETE ? 0 : 1;
}

// The DirectShow base classes' module code refers to these two names at link time. The count of 0
// offers no class; the single entry is there because an array needs at least one.
CFactoryTemplate g_Templates[1] = {{L"", &GUID_NULL, NULL, NULL, NULL}};
int g_cTemplates = 0;
