// The writer filter in Wine's filter graph manager: its interfaces, the connection and state
// rules, the pin limit, seeking through the graph, frame rates, settings while writing,
// stopping a blocked graph and the completion of a graph that writes nothing.
#include <initguid.h>

#include <gtest/gtest.h>

#include "WriterGraph.h"

#include <cmath>
#include <cstdlib>
#include <string>

CFactoryTemplate g_Templates[1] = {};
int g_cTemplates = 0;

namespace {

// The bound of a wait for a graph's end or for the writer's thread to get somewhere: only a hang
// reaches it (on a machine loaded several times over a run can take many times as long).
constexpr DWORD kHangGuardMs = 180000;

std::string Fixture(const char* name)
{
    const char* b = getenv("SV_BINARY_DIR");
    std::string dir = b ? std::string("Z:") + b : std::string("Z:/work/build");
    for (char& c : dir)
        if (c == '/')
            c = '\\';
    return dir + "\\aviwriter_fx\\" + name;
}

std::string OutFile(const char* name)
{
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string dir = std::string(tmp) + "aviwriter_filter_tests";
    CreateDirectoryA(dir.c_str(), NULL);
    return dir + "\\" + name;
}

LONGLONG FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d))
        return -1;
    return (LONGLONG(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

int PinCount(IBaseFilter* f)
{
    int n = 0;
    Ptr<IEnumPins> e;
    f->EnumPins(&e);
    IPin* p = NULL;
    while (e->Next(1, &p, NULL) == S_OK) {
        p->Release();
        ++n;
    }
    return n;
}

std::wstring PinName(IPin* pin)
{
    PIN_INFO info = {};
    pin->QueryPinInfo(&info);
    if (info.pFilter)
        info.pFilter->Release();
    return info.achName;
}

// A tone source of the base classes' test module that ends after the given bytes.
HRESULT AddTone(WriterGraph& g, LONGLONG bytes, IPin** out)
{
    Ptr<IBaseFilter> tone;
    HRESULT hr = CreateFromModule(CLSID_SvToneSource, NULL, IID_IBaseFilter, tone.PPV());
    if (FAILED(hr))
        return hr;
    Ptr<ISvToneSource> ctl;
    SvToneConfig cfg = {bytes, SV_TONE_BYTES_PER_SEC / 10, 4, TRUE, FALSE};
    if (FAILED(hr = tone.As(IID_ISvToneSource, ctl)) || FAILED(hr = ctl->SetConfig(&cfg)))
        return hr;
    if (FAILED(hr = g.AddSource(tone.Get(), NULL)))
        return hr;
    return FindPinDir(tone.Get(), PINDIR_OUTPUT, 0, out);
}

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED)));
        ASSERT_NE(WriterModule(), (HMODULE)NULL);
        ASSERT_NE(PacketModule(), (HMODULE)NULL);
        ASSERT_NE(TestModule(), (HMODULE)NULL);
        ASSERT_EQ(g.Init(), S_OK);
        ASSERT_EQ(g.NoClock(), S_OK);
    }
    void TearDown() override
    {
        g.Release();
        CoUninitialize();
    }
    // One of the writer's interfaces (with a reference, released with the holder).
    template <class I> class Own {
        I* p_ = nullptr;

    public:
        explicit Own(I* p) : p_(p) {}
        Own(Own&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
        Own(const Own&) = delete;
        Own& operator=(const Own&) = delete;
        ~Own()
        {
            if (p_)
                p_->Release();
        }
        I* operator->() const { return p_; }
        I* Get() const { return p_; }
        template <class U> HRESULT As(REFIID iid, Ptr<U>& out) const { return p_->QueryInterface(iid, out.PPV()); }
    };
    template <class I> Own<I> Writer(REFIID iid)
    {
        I* p = nullptr;
        EXPECT_EQ(g.writer->QueryInterface(iid, reinterpret_cast<void**>(&p)), S_OK);
        return Own<I>(p);
    }
    WriterGraph g;
};

// ---- interfaces ---------------------------------------------------------------------------

TEST_F(WriterTest, InterfacesAndTheirAnswersBeforeAnyConnection)
{
    const IID* all[] = {&IID_IFileSinkFilter, &IID_IFileSinkFilter2, &IID_IAMFilterMiscFlags,
                        &IID_IAviWriterMSAsfConfig, &IID_IAviWriterMSConfig, &IID_IDSAviWriterEx,
                        &IID_IDSAviWriterExPassThru, &IID_IDSAviWriterExPassThru_2, &IID_IConfigAviMux,
                        &IID_IConfigInterleaving, &IID_IDSAviWriterExControls, &IID_IAviWriterMSControl,
                        &IID_IMediaSeeking, &IID_IMediaFilter, &IID_IPersist};
    for (const IID* iid : all) {
        Ptr<IUnknown> p;
        EXPECT_EQ(g.writer->QueryInterface(*iid, p.PPV()), S_OK);
    }
    // The seeking object is made once and then handed out again.
    auto s1 = Writer<IMediaSeeking>(IID_IMediaSeeking);
    auto s2 = Writer<IMediaSeeking>(IID_IMediaSeeking);
    EXPECT_EQ(s1.Get(), s2.Get());
    Ptr<IMediaPosition> pos;
    EXPECT_EQ(s1.As(IID_IMediaPosition, pos), S_OK);

    // One pin, "Video Input"; the filter is a renderer.
    ASSERT_EQ(PinCount(g.writer.Get()), 1);
    Ptr<IPin> pin;
    ASSERT_EQ(g.WriterPin(0, &pin), S_OK);
    EXPECT_EQ(PinName(pin.Get()), L"Video Input");
    EXPECT_EQ(Writer<IAMFilterMiscFlags>(IID_IAMFilterMiscFlags)->GetMiscFlags(), ULONG(AM_FILTER_MISC_FLAGS_IS_RENDERER));
    LPWSTR vendor = NULL;
    EXPECT_EQ(g.writer->QueryVendorInfo(&vendor), E_NOTIMPL);

    // No name yet: the caller's pointer stays as it was.
    LPOLESTR name = reinterpret_cast<LPOLESTR>(0x1234);
    EXPECT_EQ(Writer<IFileSinkFilter>(IID_IFileSinkFilter)->GetCurFile(&name, NULL), S_OK);
    EXPECT_EQ(name, reinterpret_cast<LPOLESTR>(0x1234));
    const std::string file = OutFile("names.avi");
    ASSERT_EQ(g.SetFileName(file), S_OK);
    name = NULL;
    EXPECT_EQ(Writer<IFileSinkFilter>(IID_IFileSinkFilter)->GetCurFile(&name, NULL), S_OK);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::wstring(name), Wide(file));
    CoTaskMemFree(name);

    // In AVI mode every Windows Media call is refused.
    auto asf = Writer<IAviWriterMSAsfConfig>(IID_IAviWriterMSAsfConfig);
    int count = 0;
    BYTE video[408] = {}, audio[384] = {};
    EXPECT_EQ(asf->ResetProfile(), VFW_E_WRONG_STATE);
    EXPECT_EQ(asf->GetStreamConfigCount(&count), VFW_E_WRONG_STATE);
    EXPECT_EQ(asf->SetVideoStreamConfig(video), VFW_E_WRONG_STATE);
    EXPECT_EQ(asf->SetAudioStreamConfig(audio), VFW_E_WRONG_STATE);
    EXPECT_EQ(asf->Reserved1(), VFW_E_WRONG_STATE);
    EXPECT_EQ(asf->Reserved2(&count), VFW_E_WRONG_STATE);

    auto mux = Writer<IConfigAviMux>(IID_IConfigAviMux);
    EXPECT_EQ(mux->SetMasterStream(0), E_NOTIMPL);
    auto controls = Writer<IDSAviWriterExControls>(IID_IDSAviWriterExControls);
    EXPECT_EQ(controls->ControlsReserved1(0), S_FALSE);
    EXPECT_EQ(Writer<IAviWriterMSControl>(IID_IAviWriterMSControl)->ControlReserved(), S_OK);

    // The extended interface with and without a writer.
    auto ex = Writer<IDSAviWriterEx>(IID_IDSAviWriterEx);
    auto cfg = Writer<IAviWriterMSConfig>(IID_IAviWriterMSConfig);
    LONGLONG v = -1;
    EXPECT_EQ(ex->GetMaxVolumeSize(&v), S_OK);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(ex->SetMaxVolumeSize(0xFFFFE), S_FALSE);
    EXPECT_EQ(ex->SetMaxVolumeSize(0xFFFFF), S_OK);
    EXPECT_EQ(ex->Reserved9(0, 0), S_FALSE);
    double fps = 0;
    EXPECT_EQ(ex->GetFrameRate(&fps), S_FALSE);
    EXPECT_EQ(fps, 25.0);
    int mode = 0;
    EXPECT_EQ(cfg->GetOutputMode(&mode), S_OK);
    EXPECT_EQ(mode, 1);
    // The Windows Media modes: a profile is needed before any stream record.
    for (int wm = 2; wm <= 4; ++wm) {
        ASSERT_EQ(cfg->SetOutputMode(wm), S_OK) << wm;
        EXPECT_EQ(cfg->GetOutputMode(&mode), S_OK);
        EXPECT_EQ(mode, wm);
        count = -1;
        EXPECT_EQ(asf->GetStreamConfigCount(&count), S_OK);
        EXPECT_EQ(count, 0);
        reinterpret_cast<DWORD*>(video)[0] = 408;
        EXPECT_EQ(asf->SetVideoStreamConfig(video), VFW_E_WRONG_STATE);
        reinterpret_cast<DWORD*>(video)[0] = 0;
        EXPECT_EQ(asf->SetVideoStreamConfig(video), E_INVALIDARG);
        EXPECT_EQ(asf->Reserved1(), E_NOTIMPL);
    }
    EXPECT_EQ(cfg->SetOutputMode(5), E_INVALIDARG);
    EXPECT_EQ(cfg->GetOutputMode(&mode), S_OK);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(ex->GetMaxVolumeSize(&v), S_FALSE);
    EXPECT_EQ(v, LONGLONG(LONG(E_POINTER)));
    EXPECT_EQ(ex->SetMaxVolumeSize(1 << 21), E_POINTER);
    EXPECT_EQ(ex->StopWriting(), S_FALSE);
    EXPECT_EQ(Writer<IDSAviWriterExPassThru>(IID_IDSAviWriterExPassThru)->GetBytesWritten(&v), S_OK);
    EXPECT_EQ(v, LONGLONG(LONG(E_POINTER)));
    EXPECT_EQ(Writer<IDSAviWriterExPassThru_2>(IID_IDSAviWriterExPassThru_2)->GetFramesWritten(&v, 0), S_FALSE);
    EXPECT_EQ(v, LONGLONG(LONG(E_POINTER)));
    EXPECT_EQ(s1->GetCurrentPosition(&v), S_OK);
    EXPECT_EQ(v, LONGLONG(LONG(E_POINTER)));
    EXPECT_EQ(cfg->SetOutputMode(1), S_OK);
    EXPECT_EQ(ex->GetMaxVolumeSize(&v), S_OK);
    EXPECT_EQ(v, 0);   // a new writer
    // Stopping the writing drops the writer (it had no open file to close) until the mode
    // is set again; the mode itself stays.
    EXPECT_EQ(ex->StopWriting(), S_FALSE);
    EXPECT_EQ(ex->GetMaxVolumeSize(&v), S_FALSE);
    EXPECT_EQ(cfg->GetOutputMode(&mode), S_OK);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(cfg->SetOutputMode(1), S_OK);
    EXPECT_EQ(ex->GetMaxVolumeSize(&v), S_OK);
}

TEST_F(WriterTest, SeekingWithOnlyTheFirstPin)
{
    auto s = Writer<IMediaSeeking>(IID_IMediaSeeking);
    LONGLONG d = -1;
    EXPECT_EQ(s->GetDuration(&d), S_OK);
    EXPECT_EQ(d, 0);
    Ptr<IMediaPosition> p;
    ASSERT_EQ(s.As(IID_IMediaPosition, p), S_OK);
    LONG can = 0;
    EXPECT_EQ(p->CanSeekForward(&can), S_OK);
    EXPECT_EQ(can, OATRUE);
    struct { DWORD caps; HRESULT hr; } table[] = {{0x3F, S_OK}, {0x01, S_FALSE}, {0x40, E_FAIL}};
    for (auto& row : table) {
        DWORD c = row.caps;
        EXPECT_EQ(s->CheckCapabilities(&c), row.hr) << row.caps;
        EXPECT_EQ(c, row.caps);
    }
    EXPECT_EQ(s->SetTimeFormat(&TIME_FORMAT_BYTE), E_INVALIDARG);
    GUID f = GUID_NULL;
    EXPECT_EQ(s->GetTimeFormat(&f), S_OK);
    EXPECT_EQ(f, TIME_FORMAT_MEDIA_TIME);
    EXPECT_EQ(s->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
    EXPECT_EQ(s->IsUsingTimeFormat(&TIME_FORMAT_FRAME), S_OK);
}

// ---- connections and states ---------------------------------------------------------------

TEST_F(WriterTest, ConnectionRules)
{
    Ptr<ISvPacketSource> src;
    Ptr<IBaseFilter> packets;
    ASSERT_EQ(CreateFrom(PacketModule(), CLSID_SvPacketSource, IID_IBaseFilter, packets.PPV()), S_OK);
    ASSERT_EQ(packets.As(IID_ISvPacketSource, src), S_OK);
    ASSERT_EQ(src->SetFile(Fixture("mjpeg_mp3.avi").c_str()), S_OK);
    ASSERT_EQ(g.AddSource(packets.Get(), L"Packets"), S_OK);
    Ptr<IPin> videoOut, audioOut;
    ASSERT_EQ(FindPinDir(packets.Get(), PINDIR_OUTPUT, 0, &videoOut), S_OK);
    ASSERT_EQ(FindPinDir(packets.Get(), PINDIR_OUTPUT, 1, &audioOut), S_OK);
    ASSERT_EQ(PinMajorType(videoOut.Get()), MEDIATYPE_Video);

    // Audio on "Video Input" is taken (as audio); a pin "Input [1]" appears.
    ASSERT_EQ(g.ConnectToWriter(audioOut.Get(), 0), S_OK);
    ASSERT_EQ(PinCount(g.writer.Get()), 2);
    Ptr<IPin> second;
    ASSERT_EQ(g.WriterPin(1, &second), S_OK);
    EXPECT_EQ(PinName(second.Get()), L"Input [1]");

    // Video on "Input [1]" is refused by the pin and so by the graph.
    AM_MEDIA_TYPE* vt = NULL;
    Ptr<IEnumMediaTypes> e;
    ASSERT_EQ(videoOut->EnumMediaTypes(&e), S_OK);
    ASSERT_EQ(e->Next(1, &vt, NULL), S_OK);
    EXPECT_EQ(second->ReceiveConnection(videoOut.Get(), vt), E_FAIL);
    EXPECT_TRUE(FAILED(g.graph->ConnectDirect(videoOut.Get(), second.Get(), NULL)));
    EXPECT_EQ(PinCount(g.writer.Get()), 2);

    // Text is refused at completion, yet the pin list has grown.
    CMediaType text;
    text.SetType(&MEDIATYPE_Text);
    text.SetSubtype(&GUID_NULL);
    text.SetFormatType(&GUID_NULL);
    EXPECT_EQ(second->ReceiveConnection(videoOut.Get(), &text), E_FAIL);
    EXPECT_EQ(PinCount(g.writer.Get()), 3);
    Ptr<IPin> peer;
    EXPECT_EQ(second->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    DeleteMediaType(vt);

    // Paused or running: no new file name, no new output mode.
    auto cfg = Writer<IAviWriterMSConfig>(IID_IAviWriterMSConfig);
    ASSERT_EQ(g.SetFileName(OutFile("rules.avi")), S_OK);
    ASSERT_EQ(g.control->Pause(), S_OK);
    EXPECT_EQ(g.SetFileName(OutFile("rules2.avi")), E_ACCESSDENIED);
    EXPECT_EQ(Writer<IFileSinkFilter2>(IID_IFileSinkFilter2)->SetMode(0), E_ACCESSDENIED);
    EXPECT_EQ(cfg->SetOutputMode(1), VFW_E_FILTER_ACTIVE);
    ASSERT_EQ(g.control->Run(), S_OK);
    EXPECT_EQ(cfg->SetOutputMode(1), VFW_E_FILTER_ACTIVE);
    auto asf = Writer<IAviWriterMSAsfConfig>(IID_IAviWriterMSAsfConfig);
    EXPECT_EQ(asf->ResetProfile(), VFW_E_WRONG_STATE);
    // Only audio is connected: nothing is written, and the run ends with an error.
    EXPECT_EQ(g.WaitFor(EC_COMPLETE, kHangGuardMs), EC_ERRORABORT) << "the end of an audio-only graph";
    ASSERT_EQ(g.control->Stop(), S_OK);
    EXPECT_EQ(g.SetFileName(OutFile("rules.avi")), S_OK);
    g.Release();
    EXPECT_EQ(FileSize(OutFile("rules.avi")), 0);
}

// Without a video stream nothing can be written: the run ends with an error event, not with
// a completion.
TEST_F(WriterTest, AudioOnTheFirstPinEndsWithAnErrorAndWritesNothing)
{
    const std::string file = OutFile("audio_only.avi");
    ASSERT_EQ(g.SetFileName(file), S_OK);
    Ptr<IPin> tone;
    ASSERT_EQ(AddTone(g, SV_TONE_BYTES_PER_SEC * 2, &tone), S_OK);
    ASSERT_EQ(g.ConnectToWriter(tone.Get(), 0), S_OK);
    ASSERT_EQ(g.control->Run(), S_OK);
    EXPECT_EQ(g.WaitFor(EC_COMPLETE, kHangGuardMs), EC_ERRORABORT) << "the end of 2 s of tone on \"Video Input\"";
    LONGLONG bytes = -1;
    EXPECT_EQ(Writer<IDSAviWriterExPassThru>(IID_IDSAviWriterExPassThru)->GetBytesWritten(&bytes), S_OK);
    EXPECT_EQ(bytes, 0);
    g.Release();
    EXPECT_EQ(FileSize(file), 0);
}

TEST_F(WriterTest, PinsStopAtSixtyFour)
{
    for (int i = 0; i < 64; ++i) {
        Ptr<IPin> tone;
        ASSERT_EQ(AddTone(g, -1, &tone), S_OK);
        ASSERT_EQ(g.ConnectToWriter(tone.Get(), i), S_OK) << "pin " << i;
        ASSERT_EQ(PinCount(g.writer.Get()), i < 63 ? i + 2 : 64) << "after pin " << i;
    }
    Ptr<IPin> last;
    ASSERT_EQ(g.WriterPin(63, &last), S_OK);
    EXPECT_EQ(PinName(last.Get()), L"Input [63]");
}

// ---- seeking through the graph ------------------------------------------------------------

TEST_F(WriterTest, SeekingCombinesThePinsAndReportsTheWritersPosition)
{
    int connected = 0;
    ASSERT_EQ(g.BuildSplitter(Fixture("raw12.avi"), &connected), S_OK);
    ASSERT_EQ(connected, 2);
    Ptr<IMediaSeeking> graphSeeking;
    ASSERT_EQ(g.graph.As(IID_IMediaSeeking, graphSeeking), S_OK);
    auto own = Writer<IMediaSeeking>(IID_IMediaSeeking);
    LONGLONG d = 0, stop = 0;
    EXPECT_EQ(graphSeeking->GetDuration(&d), S_OK);
    EXPECT_EQ(d, 120000000);   // the longer audio
    EXPECT_EQ(own->GetStopPosition(&stop), S_OK);
    EXPECT_EQ(stop, 100000000);   // the earlier stop, the video's
    LONGLONG graphStop = 0;
    EXPECT_EQ(graphSeeking->GetStopPosition(&graphStop), S_OK);
    EXPECT_EQ(graphStop, 100000000);
    // Wine's graph combines the capabilities itself; the filter's own answers:
    struct { DWORD caps; HRESULT hr; } table[] = {{0x3F, S_OK}, {0x01, S_FALSE}, {0x40, E_FAIL}};
    for (auto& row : table) {
        DWORD c = row.caps;
        EXPECT_EQ(own->CheckCapabilities(&c), row.hr) << row.caps;
    }
    EXPECT_EQ(graphSeeking->SetTimeFormat(&TIME_FORMAT_BYTE), E_INVALIDARG);
    GUID f = GUID_NULL;
    EXPECT_EQ(own->GetTimeFormat(&f), S_OK);
    EXPECT_EQ(f, TIME_FORMAT_MEDIA_TIME);

    ASSERT_EQ(g.SetFileName(OutFile("seeking.avi")), S_OK);
    ASSERT_EQ(g.control->Run(), S_OK);
    ASSERT_EQ(g.WaitFor(EC_COMPLETE, kHangGuardMs), EC_COMPLETE) << "EC_COMPLETE of 10 s video and 12 s audio";
    LONGLONG frames = 0, pos = 0;
    Writer<IDSAviWriterExPassThru_2>(IID_IDSAviWriterExPassThru_2)->GetFramesWritten(&frames, 0);
    EXPECT_EQ(frames, 250);
    EXPECT_EQ(own->GetCurrentPosition(&pos), S_OK);
    EXPECT_EQ(pos, frames * 400000);
    Ptr<IMediaPosition> mp;
    ASSERT_EQ(own.As(IID_IMediaPosition, mp), S_OK);
    REFTIME t = 0;
    EXPECT_EQ(mp->get_CurrentPosition(&t), S_OK);
    EXPECT_DOUBLE_EQ(t, 10.0);
}

// ---- frame rates --------------------------------------------------------------------------

// A video type on "Video Input" with the given AvgTimePerFrame (the pin is then
// disconnected again); returns the frame rate the filter took.
double RateFromSource(WriterGraph& g, IPin* connector, LONGLONG avgTimePerFrame)
{
    VIDEOINFOHEADER vih = {};
    vih.AvgTimePerFrame = avgTimePerFrame;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = 64;
    vih.bmiHeader.biHeight = 48;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 24;
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_RGB24);
    mt.SetFormatType(&FORMAT_VideoInfo);
    mt.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof vih);
    Ptr<IPin> in;
    g.WriterPin(0, &in);
    double fps = -1;
    if (in->ReceiveConnection(connector, &mt) == S_OK) {
        Ptr<IDSAviWriterEx> ex;
        g.writer.As(IID_IDSAviWriterEx, ex);
        ex->GetFrameRate(&fps);
        in->Disconnect();
    }
    return fps;
}

TEST_F(WriterTest, FrameRates)
{
    Ptr<IPin> tone;
    ASSERT_EQ(AddTone(g, -1, &tone), S_OK);
    auto ex = Writer<IDSAviWriterEx>(IID_IDSAviWriterEx);
    // Without a video stream first, no rate is taken.
    EXPECT_EQ(ex->SetFrameRate(30.0), E_FAIL);

    struct { LONGLONG t; double fps; } fromSource[] = {
        {400000, 25.0}, {333667, 10000000.0 / 333667}, {100, 25.0}, {101, 25.0}, {1000000000LL, 25.0},
        {83334, 10000000.0 / 83334}};
    for (auto& row : fromSource)
        EXPECT_DOUBLE_EQ(RateFromSource(g, tone.Get(), row.t), row.fps) << "AvgTimePerFrame " << row.t;

    // The user's rate, with a video stream in place.
    int connected = 0;
    ASSERT_EQ(g.BuildSplitter(Fixture("raw10.avi"), &connected), S_OK);
    struct { double set; HRESULT hr; double fps; } user[] = {
        {0.1, S_FALSE, 25.0}, {121.0, S_FALSE, 25.0}, {0.11, S_OK, 0.11}, {120.5, S_OK, 120.5}, {29.97, S_OK, 29.97}};
    for (auto& row : user) {
        double fps = 0;
        EXPECT_EQ(ex->SetFrameRate(row.set), row.hr) << row.set;
        ex->GetFrameRate(&fps);
        EXPECT_DOUBLE_EQ(fps, row.fps) << row.set;
    }
    // 29.97 stays (a user rate wins over the source's): each frame lasts the truncated
    // 10,000,000 / 29.97.
    ASSERT_EQ(g.SetFileName(OutFile("ntsc.avi")), S_OK);
    ASSERT_EQ(g.control->Run(), S_OK);
    ASSERT_EQ(g.WaitFor(EC_COMPLETE, kHangGuardMs), EC_COMPLETE);
    LONGLONG frames = 0, pos = 0;
    Writer<IDSAviWriterExPassThru_2>(IID_IDSAviWriterExPassThru_2)->GetFramesWritten(&frames, 0);
    Writer<IMediaSeeking>(IID_IMediaSeeking)->GetCurrentPosition(&pos);
    EXPECT_GT(frames, 0);
    EXPECT_EQ(pos, frames * LONGLONG(10000000.0 / 29.97));
    EXPECT_EQ(LONGLONG(10000000.0 / 29.97), 333667);
}

// ---- settings while writing, stopping a blocked graph -------------------------------------

TEST_F(WriterTest, SettingsWaitForTheThreadAndStopReleasesABlockedSource)
{
    Ptr<ISvPacketSource> ctl;
    int connected = 0;
    ASSERT_EQ(g.BuildPackets(Fixture("mpeg4_mp3.avi"), &connected, &ctl), S_OK);
    ASSERT_EQ(connected, 2);
    ASSERT_EQ(ctl->SetHoldAudio(TRUE), S_OK);
    ASSERT_EQ(g.SetFileName(OutFile("blocked.avi")), S_OK);
    ASSERT_EQ(g.control->Run(), S_OK);

    // The writer waits for audio; the video queue fills and the source blocks in Deliver. A
    // source caught inside Deliver may still be handing over a sample the queue takes, so it
    // counts as blocked once its count also stays the same between two looks.
    LONG delivered = 0, before = -1;
    HRESULT state = S_OK;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kHangGuardMs) {
        before = delivered;
        state = ctl->GetDelivered(0, &delivered);
        if (state == S_FALSE && delivered >= 150 && delivered == before)
            break;
        Sleep(100);
    }
    ASSERT_EQ(state, S_FALSE) << "the video source blocked in Deliver (delivered " << delivered << ")";
    ASSERT_EQ(delivered, before) << "the video source still delivers";
    Sleep(200);
    LONG again = 0;
    EXPECT_EQ(ctl->GetDelivered(0, &again), S_FALSE);
    EXPECT_EQ(again, delivered) << "still blocked";

    auto ex = Writer<IDSAviWriterEx>(IID_IDSAviWriterEx);
    EXPECT_EQ(ex->SetFrameRate(30.0), E_ACCESSDENIED);
    EXPECT_EQ(ex->SetMaxVolumeSize(1 << 21), E_ACCESSDENIED);

    const DWORD t0 = GetTickCount();
    EXPECT_EQ(g.control->Stop(), S_OK);
    const DWORD took = GetTickCount() - t0;
    EXPECT_LT(took, 1000u) << "Stop with a blocked source";

    // The thread has ended: the settings are taken again.
    const DWORD t1 = GetTickCount();
    HRESULT hr = E_ACCESSDENIED;
    while (hr == E_ACCESSDENIED && GetTickCount() - t1 < kHangGuardMs) {
        hr = ex->SetFrameRate(30.0);
        Sleep(10);
    }
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(ex->SetMaxVolumeSize(1 << 21), S_OK);
}

} // namespace
