// The radio filter on stations of other bitrates and rates (started by reader_station.sh):
// the output pin's buffer request, the acceptance of an unusual bitrate, and the sound
// blocks longer than a buffer.
#include "station_radio.h"

// The base classes' module table (this program registers nothing).
CFactoryTemplate g_Templates[1] = {{L"", &GUID_NULL, nullptr, nullptr, nullptr}};
int g_cTemplates = 0;

namespace {

// A PCM sink that keeps what its pin was given: the allocator's properties and every sample.
class PcmSink : public CBaseFilter
{
    class Pin : public CBaseInputPin
    {
    public:
        Pin(PcmSink* f, HRESULT* phr) : CBaseInputPin(NAME("PCM sink pin"), f, &f->m_filterLock, phr, L"In"), m_sink(f) {}
        HRESULT CheckMediaType(const CMediaType* mt) override
        {
            return *mt->Type() == MEDIATYPE_Audio && *mt->Subtype() == MEDIASUBTYPE_PCM ? S_OK : S_FALSE;
        }
        STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override
        {
            ALLOCATOR_PROPERTIES p{};
            if (allocator)
                allocator->GetProperties(&p);
            {
                std::lock_guard<std::mutex> lock(m_sink->mutex);
                m_sink->props = p;
            }
            return CBaseInputPin::NotifyAllocator(allocator, readOnly);
        }
        STDMETHODIMP Receive(IMediaSample* s) override
        {
            HRESULT hr = CBaseInputPin::Receive(s);
            if (hr != S_OK)
                return hr;
            BYTE* p = nullptr;
            s->GetPointer(&p);
            Sample one;
            one.size = s->GetActualDataLength();
            one.timed = s->GetTime(&one.start, &one.stop) == S_OK;
            one.discontinuity = s->IsDiscontinuity() == S_OK;
            std::lock_guard<std::mutex> lock(m_sink->mutex);
            m_sink->samples.push_back(one);
            m_sink->pcm.insert(m_sink->pcm.end(), p, p + one.size);
            return S_OK;
        }

    private:
        PcmSink* m_sink;
    };

public:
    struct Sample
    {
        long size = 0;
        REFERENCE_TIME start = 0, stop = 0;
        bool timed = false, discontinuity = false;
    };
    explicit PcmSink(HRESULT* phr) : CBaseFilter(NAME("PCM sink"), nullptr, &m_filterLock, GUID_NULL), m_pin(this, phr) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }
    IPin* InputPin() { return &m_pin; }

    std::mutex mutex;
    ALLOCATOR_PROPERTIES props{};
    std::vector<Sample> samples;
    std::vector<uint8_t> pcm;

private:
    CCritSec m_filterLock;
    Pin m_pin;
};

// A started filter connected to a PCM sink in a graph without a clock.
struct SinkGraph
{
    Com<IGraphBuilder> graph;
    Com<IMediaControl> control;
    PcmSink* sink = nullptr;
    WAVEFORMATEX wfx{};

    ~SinkGraph()
    {
        if (control.p)
            control->Stop();
        control.reset();
        graph.reset();
        if (sink)
            sink->Release();
    }
    void Build(Radio& r)
    {
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.ppv()), S_OK);
        HRESULT hr = S_OK;
        sink = new PcmSink(&hr);
        sink->AddRef();
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(graph->AddFilter(r.filter.p, L"KW Http Radio"), S_OK);
        ASSERT_EQ(graph->AddFilter(sink, L"PCM sink"), S_OK);
        Com<IPin> out;
        ASSERT_EQ(FindPin(r.filter.p, PINDIR_OUTPUT, reinterpret_cast<IPin**>(out.ppv())), S_OK);
        ASSERT_EQ(graph->ConnectDirect(out.p, sink->InputPin(), nullptr), S_OK);
        AM_MEDIA_TYPE connected{};
        ASSERT_EQ(out->ConnectionMediaType(&connected), S_OK);
        wfx = *reinterpret_cast<WAVEFORMATEX*>(connected.pbFormat);
        FreeMediaType(connected);
        Com<IMediaFilter> mf;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaFilter, mf.ppv()), S_OK);
        mf->SetSyncSource(nullptr);
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.ppv()), S_OK);
    }
};

class RadioRates : public RadioTest
{
};

// The pin asks for ten buffers of half a second of the station's own sound.
TEST_F(RadioRates, BufferRequestIsHalfASecondOfTheStationsSound)
{
    struct Row
    {
        const char* env;
        DWORD rate;
        WORD channels;
    } rows[] = {{"SV_RADIO_MP3", 44100, 2}, {"SV_RADIO_MP3_48K", 48000, 2}, {"SV_RADIO_OGG_MONO", 22050, 1}};
    for (const Row& row : rows)
    {
        const std::string url = Env(row.env);
        if (url.empty())
            GTEST_SKIP() << "no station " << row.env;
        Radio r;
        ASSERT_TRUE(r.Ok());
        ASSERT_EQ(r.Start(url), S_OK);
        ASSERT_EQ(WaitForSingleObject(r.started, kHangGuardMs), WAIT_OBJECT_0) << url;
        SinkGraph g;
        g.Build(r);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(g.wfx.nSamplesPerSec, row.rate) << url;
        EXPECT_EQ(g.wfx.nChannels, row.channels) << url;
        std::lock_guard<std::mutex> lock(g.sink->mutex);
        EXPECT_EQ(g.sink->props.cBuffers, 10) << url;
        EXPECT_EQ(g.sink->props.cbBuffer, long(row.rate * row.channels * 2 / 2)) << url;
    }
}

// A stream is taken at once when its bitrate is usual (22..256 kbit/s) and the owner expects
// no other; otherwise (an expected bitrate does not lift the bound) at the fourth chunk in
// which its format was found. The scripted station sends one piece of 4096 bytes per read
// with pauses between them, so the bytes read when the stream is accepted tell the chunk.
TEST_F(RadioRates, UnusualOrUnexpectedBitrateIsTakenAtTheFourthChunk)
{
    if (Env("SV_RADIO_FAULT").empty())
        GTEST_SKIP() << "no scripted server";
    struct Row
    {
        const char* name;
        LONG expected;
        uint64_t chunk;
    } rows[] = {{"s256", 0, 1}, {"s320", 0, 4}, {"s256", 128, 4}, {"s320", 320, 4}};
    for (const Row& row : rows)
    {
        Radio r;
        ASSERT_TRUE(r.Ok());
        ASSERT_EQ(r.radio->SetExpectedBitrate(row.expected), S_OK);
        ASSERT_EQ(r.Start(Fault("/steps/") + row.name + "/250"), S_OK);
        ASSERT_EQ(WaitForSingleObject(r.started, kHangGuardMs), WAIT_OBJECT_0) << row.name;
        const uint64_t got = r.bytesAtStart;
        r.radio->Stop();
        // The reply header (about 150 bytes) comes before the first piece or within it.
        EXPECT_GT(got, (row.chunk - 1) * 4096 + 256) << row.name << " expected " << row.expected;
        EXPECT_LE(got, row.chunk * 4096 + 512) << row.name << " expected " << row.expected;
    }
}

// 32 kbit/s: every 4 KiB read decodes to about a second of sound, more than one buffer. The
// first block after the start keeps its end (the newest sound) in one buffer; later blocks
// are split over buffers and nothing is lost: the first second of what arrived is one
// stretch of the source.
TEST_F(RadioRates, OverlongBlocksKeepTheFirstOnesEndAndSplitTheRest)
{
    const std::string refPath = Env("SV_RADIO_N32_REF");
    if (Env("SV_RADIO_FAULT").empty() || refPath.empty())
        GTEST_SKIP() << "no scripted server";
    Radio r;
    ASSERT_TRUE(r.Ok());
    ASSERT_EQ(r.Start(Fault("/steps/n32/250")), S_OK);
    ASSERT_EQ(WaitForSingleObject(r.started, kHangGuardMs), WAIT_OBJECT_0);
    SinkGraph g;
    g.Build(r);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    // Wait for three seconds of sound (the station sends 4 s of sound per second).
    const DWORD t0 = GetTickCount();
    const size_t want = size_t(g.wfx.nAvgBytesPerSec) * 3;
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(g.sink->mutex);
            if (g.sink->pcm.size() >= want)
                break;
        }
        ASSERT_LT(GetTickCount() - t0, kHangGuardMs) << "no three seconds of sound";
        Sleep(20);
    }
    g.control->Stop();
    r.radio->Stop();
    std::lock_guard<std::mutex> lock(g.sink->mutex);
    const long buffer = g.sink->props.cbBuffer;
    ASSERT_EQ(buffer, 88200);
    const std::vector<PcmSink::Sample>& s = g.sink->samples;
    ASSERT_GE(s.size(), 4u);
    EXPECT_TRUE(s[0].discontinuity);
    EXPECT_EQ(s[0].size, buffer) << "the first block fills one buffer with its end";
    EXPECT_EQ(s[0].start, 0);
    EXPECT_NEAR(double(s[0].stop), 5e6, 2.0) << "half a second";
    int split = 0;
    for (size_t i = 1; i < s.size(); ++i)
    {
        EXPECT_LE(s[i].size, buffer) << "sample " << i;
        EXPECT_EQ(s[i].size % 4, 0) << "sample " << i;
        EXPECT_EQ(s[i].start, s[i - 1].stop) << "sample " << i;
        split += s[i].size < buffer;
    }
    EXPECT_GE(split, 2) << "later blocks were split over buffers";
    const std::vector<uint8_t> ref = ReadAll(refPath);
    ASSERT_FALSE(ref.empty()) << refPath;
    const std::vector<float> mono = Mono(g.sink->pcm), refMono = Mono(ref);
    const double first = BestCorrelation(mono, 0, refMono, 44100);
    const double later = BestCorrelation(mono, 44100, refMono, 44100);
    std::printf("n32: %zu samples, correlation of the first second %.3f, of the second %.3f\n", s.size(), first,
                later);
    EXPECT_GT(first, 0.9) << "the first buffer and what follows it are one stretch of the source";
    EXPECT_GT(later, 0.9);
}

} // namespace
