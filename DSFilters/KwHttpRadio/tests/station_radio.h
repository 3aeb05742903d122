// The loopback station tests' common parts: the filter loaded by path with its owner
// callback, a sample collector and the correlation with the source (one test program).
#pragma once
#include <streams.h>
#include <qedit.h>
#include <psapi.h>

#include "KwHttpRadio2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The bound of a wait for the reader to start or end or for sound to arrive: only a hang reaches
// it (on a machine loaded several times over WinINet and the graph can take many seconds). The
// test's time-out ends a test that no longer moves.
constexpr DWORD kHangGuardMs = 180000;

// {C1F400A0-3F08-11D3-9F0B-006008039E37}, {C1F400A4-3F08-11D3-9F0B-006008039E37}
const CLSID kGrabber = {0xc1f400a0, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
const CLSID kNullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

inline std::string Env(const char* name)
{
    // getenv gives null for an unset variable, and a std::string must not be built from null;
    // unset and empty therefore look the same to the caller.
    const char* v = std::getenv(name);
    return v ? v : "";
}

inline std::string BinDir()
{
    char path[MAX_PATH];
    // A null module means the running executable, so the filter is looked for beside the test
    // program and not in the current directory.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    // The separator is kept so that a file name can be appended directly: "C:\t\a.exe" gives
    // "C:\t\". Without a separator find_last_of gives npos, npos + 1 wraps to 0 and the result is
    // empty.
    return s.substr(0, s.find_last_of("\\/") + 1);
}

inline HMODULE Module()
{
    // Loaded at the first call and kept for the whole process, since there is no FreeLibrary: the
    // filter's code stays mapped while objects or threads may still run in it.
    static HMODULE h = LoadLibraryA((BinDir() + "KwHttpRadio.ax").c_str());
    return h;
}

// Owns one reference and releases it at the end of its scope. Keep it in place: a copy would take
// no reference of its own, yet both would release.
template <class T> struct Com
{
    T* p = nullptr;
    ~Com() { reset(); }
    void reset()
    {
        if (p)
            p->Release();
        p = nullptr;
    }
    T* operator->() const { return p; }
    // For out parameters: the old reference is released and nulled first, as the call that fills
    // the pointer would otherwise overwrite and leak it.
    void** ppv() { reset(); return reinterpret_cast<void**>(&p); }
};

// Drives one filter instance and records what it reports. The callback fills the lists under
// m_mutex, and the accessors return copies, so a test can look at them while notifications still
// arrive. Check Ok() before Start(), which uses the interface unchecked.
class Radio
{
public:
    Radio()
    {
        // The class factory is taken straight from the loaded module, so the filter needs no COM
        // registration on the test machine.
        auto get = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
            GetProcAddress(Module(), "DllGetClassObject"));
        Com<IClassFactory> cf;
        if (!get || FAILED(get(CLSID_KWHttpRadio, IID_IClassFactory, cf.ppv())))
            return;
        cf->CreateInstance(nullptr, IID_IBaseFilter, filter.ppv());
        if (filter.p)
            filter->QueryInterface(IID_IKWHttpRadio2, radio.ppv());
        // Manual-reset events stay signalled until Clear(), so a wait that begins after the event
        // has happened still succeeds.
        ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        failed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (radio.p)
        {
            radio->SetCallback(nullptr, nullptr, this, &Radio::Callback);
            radio->SetEvents(started, failed);
            radio->SetAllowedFormats(HTTPRADIO_FORMAT_MP3 | HTTPRADIO_FORMAT_OGG);
        }
    }
    ~Radio()
    {
        if (radio.p)
        {
            // Stop comes before the callback is removed, so notifications sent while stopping
            // still reach a live object. The interfaces are released next and the event handles
            // closed last, because the filter was given two of them.
            radio->Stop();
            radio->SetCallback(nullptr, nullptr, nullptr, nullptr);
        }
        radio.reset();
        filter.reset();
        for (HANDLE h : {ended, started, failed})
            if (h)
                CloseHandle(h);
    }
    bool Ok() const { return radio.p != nullptr; }

    HRESULT Start(const std::string& url)
    {
        // Cleared before the reader starts; clearing afterwards could wipe out the first
        // notifications of the new run.
        Clear();
        HRESULT hr = radio->SetUrl(url.c_str());
        return SUCCEEDED(hr) ? radio->Start() : hr;
    }
    void Clear()
    {
        // Lists and events are emptied together under the lock that Record() runs under.
        // recordOnStart and bytesAtStart keep their values across runs.
        std::lock_guard<std::mutex> lock(m_mutex);
        codes.clear();
        titles.clear();
        files.clear();
        tagTitles.clear();
        ResetEvent(ended);
        ResetEvent(started);
        ResetEvent(failed);
    }
    bool WaitEnded(DWORD ms) { return WaitForSingleObject(ended, ms) == WAIT_OBJECT_0; }
    // The codes without the title changes.
    std::vector<int> Codes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int> out;
        for (int c : codes)
            if (c != HTTPRADIO_TITLE_CHANGED)
                out.push_back(c);
        return out;
    }
    std::vector<std::string> Titles()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return titles;
    }
    std::string Url()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return lastUrl;
    }
    // "artist - title" from the tag texts at each title change.
    std::vector<std::string> TagTitles()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return tagTitles;
    }
    // Paths of the files reported closed (1237).
    std::vector<std::string> Files()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return files;
    }

    Com<IBaseFilter> filter;
    Com<IKWHttpRadio2> radio;
    HANDLE ended = nullptr, started = nullptr, failed = nullptr;

private:
    static LONG STDMETHODCALLTYPE Callback(const HttpRadioStationInfo* info, void* user)
    {
        Radio* self = static_cast<Radio*>(user);
        {
            // Held for the recording only. The mutex is not recursive, so if SetRecording below
            // led to a notification on the same thread while it was held, that thread would
            // deadlock.
            std::lock_guard<std::mutex> lock(self->m_mutex);
            self->Record(info);
        }
        // An owner that switches recording on when the stream starts does it here, before
        // the first chunk is handled (the notification comes first).
        if (info->nNotifyCode == HTTPRADIO_STARTED && self->recordOnStart)
            self->radio->SetRecording(TRUE, FALSE);
        return 0;
    }
    // Runs with m_mutex held by Callback(). The texts are copied into strings of the test's own,
    // so nothing here points into the record afterwards.
    void Record(const HttpRadioStationInfo* info)
    {
        Radio* self = this;
        self->codes.push_back(info->nNotifyCode);
        if (info->nNotifyCode == HTTPRADIO_TITLE_CHANGED)
        {
            self->titles.emplace_back(info->szStreamTitle);
            self->tagTitles.push_back(std::string(info->szTags[HTTPRADIO_TAG_ARTIST]) + " - " +
                                      info->szTags[HTTPRADIO_TAG_TITLE]);
        }
        if (info->nNotifyCode == HTTPRADIO_FILE_CLOSED)
            self->files.emplace_back(info->szFilePath);
        // Signalled after the code is stored, so a test woken by WaitEnded() finds this code in
        // Codes().
        if (info->nNotifyCode == HTTPRADIO_THREAD_ENDED)
            SetEvent(self->ended);
        if (info->nNotifyCode == HTTPRADIO_STARTED)
            self->bytesAtStart = info->nBytesReceived;
    }

public:
    // Set this before Start(): Callback() reads it without the lock.
    bool recordOnStart = false;
    uint64_t bytesAtStart = 0;   // bytes read when the stream was accepted (1228)

private:

    std::mutex m_mutex;
    std::vector<int> codes;
    std::vector<std::string> titles;
    std::vector<std::string> files;
    std::vector<std::string> tagTitles;
    std::string lastUrl;
};

// Each test runs in the multithreaded apartment. Keep COM holders local to the test body, since
// fixture members would be destroyed only after CoUninitialize.
class RadioTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

inline std::vector<uint8_t> ReadAll(const std::string& path);

inline std::string Fault(const char* path)
{
    return Env("SV_RADIO_FAULT") + path;
}


// Gathers the sound and the times of each sample from the sample grabber. It is not reference
// counted, so its creator must keep it alive until the graph has let go of it.
class Collector : public ISampleGrabberCB
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB)
        {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SampleCB(double, IMediaSample* sample) override
    {
        REFERENCE_TIME s = 0, e = 0;
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        const long n = sample->GetActualDataLength();
        std::lock_guard<std::mutex> lock(mutex);
        // Only S_OK means that both times are set; a sample without a stop time gives another
        // success code. The -1 pair keeps one entry per sample, so indexes still match the sample
        // order.
        if (sample->GetTime(&s, &e) == S_OK)
            times.push_back({s, e});
        else
            times.push_back({-1, -1});
        pcm.insert(pcm.end(), p, p + n);
        return S_OK;
    }
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return S_OK; }

    std::mutex mutex;
    std::vector<std::pair<REFERENCE_TIME, REFERENCE_TIME>> times;
    std::vector<uint8_t> pcm;
};

// Finds the first pin of the direction, connected or not. The reference from Next passes to the
// caller, who must release it; pins that do not match are released here.
inline HRESULT FindPin(IBaseFilter* f, PIN_DIRECTION dir, IPin** out)
{
    Com<IEnumPins> e;
    HRESULT hr = f->EnumPins(reinterpret_cast<IEnumPins**>(e.ppv()));
    if (FAILED(hr))
        return hr;
    IPin* p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK)
    {
        PIN_DIRECTION d;
        p->QueryDirection(&d);
        if (d == dir)
        {
            *out = p;
            return S_OK;
        }
        p->Release();
    }
    return VFW_E_NOT_FOUND;
}

inline std::vector<float> Mono(const std::vector<uint8_t>& pcm)
{
    // Four bytes are one frame of 16-bit stereo; an incomplete frame at the end is dropped.
    std::vector<float> m(pcm.size() / 4);
    const int16_t* s = reinterpret_cast<const int16_t*>(pcm.data());
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = (float(s[2 * i]) + float(s[2 * i + 1])) / 65536.0f;
    return m;
}

inline double Ncc(const float* a, const float* b, size_t n)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i)
    {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    // Dividing by both energies makes the result independent of volume, from -1 to 1. Silence on
    // either side gives 0 instead of a division by zero.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// Best normalised correlation of one second of the received sound, from `from` on, with
// the reference (which the station loops): coarse on averages of 16 samples, then exact.
inline double BestCorrelation(const std::vector<float>& got, size_t from, const std::vector<float>& ref, size_t rate)
{
    const size_t window = rate;
    if (got.size() < from + window || ref.size() < 2 * window)
        return 0;
    std::vector<float> ref2(ref);
    ref2.insert(ref2.end(), ref.begin(), ref.begin() + long(window));   // the loop wraps
    // Averaging cuts both the offsets and the terms per offset by 16, about 256 times less work.
    // At 44100 Hz a window becomes 2756 values and the last 4 samples are left out.
    const size_t d = 16;
    auto decimate = [d](const float* p, size_t n) {
        std::vector<float> out(n / d);
        for (size_t i = 0; i < out.size(); ++i)
        {
            float s = 0;
            for (size_t k = 0; k < d; ++k)
                s += p[i * d + k];
            out[i] = s / float(d);
        }
        return out;
    };
    const std::vector<float> g = decimate(got.data() + from, window);
    const std::vector<float> r = decimate(ref2.data(), ref2.size());
    double best = -1;
    size_t bestAt = 0;
    for (size_t off = 0; off + g.size() <= r.size(); ++off)
    {
        const double c = Ncc(g.data(), r.data() + off, g.size());
        if (c > best)
            best = c, bestAt = off;
    }
    double fine = -1;
    const size_t centre = bestAt * d;
    // The coarse peak is only good to about a block, so three blocks on each side are tried sample
    // by sample: block 100 gives offsets 1552 to 1648. Near the start the lower end is clamped to
    // 0, because the unsigned subtraction would wrap.
    for (size_t off = centre > 3 * d ? centre - 3 * d : 0; off <= centre + 3 * d && off + window <= ref2.size(); ++off)
        fine = std::max(fine, Ncc(got.data() + from, ref2.data() + off, window));
    return fine;
}

inline std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!f)
        return data;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}


} // namespace
