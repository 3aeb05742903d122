// The recorder object capturing real sound: vav_recorder.sh runs this program against a
// PulseAudio server whose default source is fed a 1 kHz sine at -6 dBFS.
#include <ocidl.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "vav_fixture.h"

using namespace vavtest;

namespace {

// Records the events it gets: which, on which thread, and the data the data event fetches.
class RecordingSink : public IDispatch {
public:
    IUnknown* recorder = nullptr;
    int dataEvents = 0, sampleEvents = 0;
    bool foreignThread = false;
    DWORD thread = GetCurrentThreadId();
    std::vector<short> data;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_IVavRecorderEvents
                   ? static_cast<IDispatch*>(this) : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        foreignThread |= GetCurrentThreadId() != thread;
        if (id == VAV_REC_EV_SAMPLES) ++sampleEvents;
        if (id != VAV_REC_EV_DATA) return S_OK;
        ++dataEvents;
        SAFEARRAY* psa = nullptr;
        if (SUCCEEDED(VavCallSlot(recorder, VAV_REC_DATA, &psa)) && psa) {
            LONG hi = -1;
            SafeArrayGetUBound(psa, 1, &hi);
            short* p = nullptr;
            SafeArrayAccessData(psa, (void**)&p);
            data.insert(data.end(), p, p + hi + 1);
            SafeArrayUnaccessData(psa);
            SafeArrayDestroy(psa);
        }
        return S_OK;
    }
};

// Dispatches this thread's messages until `done` or the hang guard.
template <class F>
bool PumpUntil(F done, DWORD guardMs = kHangGuardMs)
{
    const ULONGLONG end = GetTickCount64() + guardMs;
    while (!done()) {
        if (GetTickCount64() > end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    return true;
}

std::string Text(BSTR b)
{
    char buf[256] = {};
    if (b) WideCharToMultiByte(CP_ACP, 0, b, -1, buf, sizeof buf - 1, nullptr, nullptr);
    SysFreeString(b);
    return buf;
}

class Recorder : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_VavRecorder, nullptr, CLSCTX_INPROC_SERVER, IID_IVavRecorder, (void**)&rec));
    }
    void TearDown() override
    {
        if (rec) rec->Release();
        ComTest::TearDown();
    }
    long Get(int slot)
    {
        long v = -12345;
        EXPECT_EQ(S_OK, VavCallSlot(rec, slot, &v)) << "slot " << slot;
        return v;
    }
    IUnknown* rec = nullptr;
};

}  // namespace

// Device 0 is the wave mapper, the others the wave-in devices; each has at least one source,
// selectable and, for a device without mixer lines, selected.
TEST_F(Recorder, DevicesAndSources)
{
    const long n = Get(VAV_REC_DEVICE_COUNT);
    ASSERT_EQ(long(waveInGetNumDevs()), n);
    ASSERT_GE(n, 1);
    for (long d = 0; d <= n; ++d) {
        SCOPED_TRACE("device " + std::to_string(d));
        ASSERT_EQ(S_OK, VavCallSlot(rec, VAV_REC_DEVICE, d));
        BSTR name = nullptr;
        ASSERT_EQ(S_OK, VavCallSlot(rec, VAV_REC_DEVICE_NAME, &name));
        const std::string text = Text(name);
        std::printf("device %ld: %s\n", d, text.c_str());
        if (d == 0) EXPECT_EQ("Microsoft Sound Mapper", text);
        else EXPECT_FALSE(text.empty());
        EXPECT_EQ(-1, Get(VAV_REC_DEVICE_ENABLED));
        const long sources = Get(VAV_REC_SOURCE_COUNT);
        ASSERT_GE(sources, 1);
        for (long s = 0; s < sources; ++s) {
            ASSERT_EQ(S_OK, VavCallSlot(rec, VAV_REC_SOURCE, s));
            BSTR src = nullptr;
            ASSERT_EQ(S_OK, VavCallSlot(rec, VAV_REC_SOURCE_NAME, &src));
            EXPECT_FALSE(Text(src).empty());
            EXPECT_EQ(-1, Get(VAV_REC_SOURCE_SELECTABLE));
            EXPECT_EQ(S_OK, VavCallSlot(rec, VAV_REC_SOURCE_ON, -1L));
            EXPECT_EQ(-1, Get(VAV_REC_SOURCE_ON - 1));
        }
    }
    // Beyond the table: no device, no source, no capture.
    ASSERT_EQ(S_OK, VavCallSlot(rec, VAV_REC_DEVICE, n + 1));
    BSTR none = nullptr;
    EXPECT_EQ(E_INVALIDARG, VavCallSlot(rec, VAV_REC_DEVICE_NAME, &none));
    EXPECT_EQ(0, Get(VAV_REC_SOURCE_COUNT));
    EXPECT_EQ(S_OK, VavCallSlot(rec, VAV_REC_START));
    EXPECT_NE(0, Get(VAV_REC_STATE));
    EXPECT_EQ(E_INVALIDARG, VavCallSlot(rec, VAV_REC_SET_FORMAT, 44100L, 3L));
}

// Capture of the fed tone through the mapper and through device 1, at two formats: the data
// holds the tone at its frequency and level, as long as the capture ran, delivered on this
// thread, the last block before the stop returns.
TEST_F(Recorder, CapturesTheFedTone)
{
    struct Case { long device, rate, channels; } cases[] = {{0, 44100, 2}, {1, 22050, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("device " + std::to_string(c.device) + ", " + std::to_string(c.rate) + " Hz, " +
                     std::to_string(c.channels) + " channels");
        RecordingSink sink;
        sink.recorder = rec;
        IConnectionPointContainer* cpc = nullptr;
        IConnectionPoint* cp = nullptr;
        DWORD cookie = 0;
        ASSERT_EQ(S_OK, rec->QueryInterface(IID_IConnectionPointContainer, (void**)&cpc));
        ASSERT_EQ(S_OK, cpc->FindConnectionPoint(DIID_IVavRecorderEvents, &cp));
        ASSERT_EQ(S_OK, cp->Advise(&sink, &cookie));
        ASSERT_EQ(S_OK, VavCallSlot(rec, VAV_REC_DEVICE, c.device));
        ASSERT_EQ(S_OK, VavCallSlot(rec, VAV_REC_SET_FORMAT, c.rate, c.channels));
        ASSERT_EQ(S_OK, VavCallSlot(rec, VAV_REC_INTERVAL, 50L));
        EXPECT_EQ(1, Get(VAV_REC_STATE));
        ASSERT_EQ(S_OK, VavCallSlot(rec, VAV_REC_START));
        const ULONGLONG t0 = GetTickCount64();  // the device is open and running
        ASSERT_EQ(0, Get(VAV_REC_STATE));
        // Two seconds of data have come (the hang guard only bounds a dead capture).
        const size_t want = size_t(2 * c.rate * c.channels);
        ASSERT_TRUE(PumpUntil([&] { return sink.data.size() >= want; })) << sink.data.size() << " samples";
        SAFEARRAY* latest = nullptr;
        ASSERT_EQ(S_OK, VavCallSlot(rec, VAV_REC_SAMPLES, 1024L * c.channels, &latest));
        LONG hi = -1;
        SafeArrayGetUBound(latest, 1, &hi);
        EXPECT_EQ(1024 * c.channels - 1, hi);
        SafeArrayDestroy(latest);
        const double wall = double(GetTickCount64() - t0) / 1000.0;
        ASSERT_EQ(S_OK, VavCallSlot(rec, VAV_REC_STOP));
        EXPECT_EQ(1, Get(VAV_REC_STATE));
        EXPECT_FALSE(sink.foreignThread);
        EXPECT_GT(sink.sampleEvents, 10);
        // Nothing arrives after the stop.
        const size_t atStop = sink.data.size();
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(atStop, sink.data.size());
        cp->Unadvise(cookie);
        cp->Release();
        cpc->Release();

        // No more data than the capture ran for. Less may come on a machine loaded so far that
        // the sound server overruns its capture buffer; the recorder's own losses are measured
        // over long runs by the recording soak.
        const double length = double(sink.data.size()) / double(c.rate * c.channels);
        EXPECT_LE(length, wall + 0.3);
        // The first channel's rising zero crossings and its level (skipping the first 0.2 s).
        const size_t skip = size_t(c.rate / 5) * size_t(c.channels);
        int crossings = 0;
        double sum = 0;
        size_t frames = 0;
        for (size_t i = skip + size_t(c.channels); i < sink.data.size(); i += size_t(c.channels), ++frames) {
            crossings += sink.data[i - size_t(c.channels)] < 0 && sink.data[i] >= 0;
            sum += double(sink.data[i]) * sink.data[i];
        }
        ASSERT_GT(frames, size_t(c.rate));
        const double hz = crossings * double(c.rate) / double(frames);
        EXPECT_NEAR(1000.0, hz, 10.0);
        const double peakDb = 20 * std::log10(std::sqrt(2 * sum / double(frames)) / 32768.0);
        EXPECT_NEAR(-6.0, peakDb, 1.0);
        std::printf("captured %.3f s in %.3f s: %.2f Hz, %.2f dBFS peak\n", length, wall, hz, peakDb);
    }
}
