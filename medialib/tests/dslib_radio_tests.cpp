// Network radio wrapper against stations on loopback (started by radio_station.sh):
// SV_RADIO_MP3 an icecast2 MP3 mount playing a sine of SV_RADIO_FREQ Hz, SV_RADIO_SILENT a
// server that accepts connections and never answers; SV_RADIO_SAVER=1 when the filter
// records to files (it then reports recording on and off).
#include <gtest/gtest.h>

#include "DSLibHttpRadio2.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The bound of a wait for the station, the worker or Wine's graph to get somewhere: only a hang
// reaches it (on a machine loaded several times over a start can take many seconds).
constexpr DWORD kHangGuardMs = 180000;

std::string Env(const char* name)
{
    const char* v = getenv(name);
    return v != nullptr ? v : "";
}

// Notification codes in the order they came.
struct Recorder {
    static LONG STDMETHODCALLTYPE Callback(const HttpRadioStationInfo* info, void* user)
    {
        auto* self = static_cast<Recorder*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->codes.push_back(info->nNotifyCode);
        return 0;
    }
    int IndexOf(int code)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == code)
                return static_cast<int>(i);
        return -1;
    }
    std::mutex mutex;
    std::vector<int> codes;
};

class Radio : public ::testing::Test {
protected:
    // The sample rate the DirectSound renderer of the radio's graph is connected with, or 0.
    int RendererRate()
    {
        int rate = 0;
        IEnumFilters* filters = nullptr;
        if (FAILED(radio->GetGraph().GetGraph()->EnumFilters(&filters)))
            return 0;
        IBaseFilter* filter = nullptr;
        while (rate == 0 && filters->Next(1, &filter, nullptr) == S_OK) {
            CLSID clsid = {};
            IEnumPins* pins = nullptr;
            IPin* pin = nullptr;
            AM_MEDIA_TYPE mt = {};
            if (SUCCEEDED(filter->GetClassID(&clsid)) && IsEqualCLSID(clsid, CLSID_DSoundRender) &&
                SUCCEEDED(filter->EnumPins(&pins)) && pins->Next(1, &pin, nullptr) == S_OK &&
                SUCCEEDED(pin->ConnectionMediaType(&mt))) {
                if (mt.pbFormat != nullptr && mt.cbFormat >= sizeof(WAVEFORMAT))
                    rate = (int)reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat)->nSamplesPerSec;
                CoTaskMemFree(mt.pbFormat);
                if (mt.pUnk != nullptr)
                    mt.pUnk->Release();
            }
            if (pin != nullptr)
                pin->Release();
            if (pins != nullptr)
                pins->Release();
            filter->Release();
        }
        filters->Release();
        return rate;
    }

    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        HRESULT hr = E_FAIL;
        radio = new CDSLibHttpRadio2(&hr);
        ASSERT_EQ(S_OK, hr);
        ASSERT_EQ(S_OK, radio->SetCallback(nullptr, nullptr, &recorder, &Recorder::Callback));
        ASSERT_EQ(S_OK, radio->SetAllowedFormats(HTTPRADIO_FORMAT_MP3 | HTTPRADIO_FORMAT_OGG));
    }
    void TearDown() override
    {
        if (radio != nullptr) {
            radio->Stop();
            radio->SetCallback(nullptr, nullptr, nullptr, nullptr);
            delete radio;
        }
        CoUninitialize();
    }
    bool IsPlaying()
    {
        IBaseFilter* renderer = nullptr;
        if (radio->GetGraph().GetGraph()->FindFilterByName(L"DSound Renderer", &renderer) != S_OK)
            return false;
        renderer->Release();
        OAFilterState state = State_Stopped;
        return SUCCEEDED(radio->GetGraph().GetControl()->GetState(10, &state)) && state == State_Running;
    }
    template <class F>
    bool WaitFor(F condition, DWORD ms)
    {
        for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(20))
            if (condition())
                return true;
        return condition();
    }
    CDSLibHttpRadio2* radio = nullptr;
    Recorder recorder;
};

// The dominant frequency of the first channel (Goertzel over 10 Hz steps).
double DominantFrequency(const short* samples, int frames, int channels, int rate)
{
    double best = 0, bestPower = -1;
    for (int f = 100; f <= 5000; f += 10) {
        double w = 2 * 3.14159265358979 * f / rate, coeff = 2 * cos(w), s1 = 0, s2 = 0;
        for (int i = 0; i < frames; ++i) {
            double s = samples[i * channels] + coeff * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

TEST_F(Radio, MuteFlagInStateAndUnconnectedCalls)
{
    HttpRadioState state = {};
    ASSERT_EQ(S_OK, radio->GetState(&state));
    EXPECT_EQ(0, state.state[HTTPRADIO_STATE_RUNNING]);
    EXPECT_EQ(0, state.state[HTTPRADIO_STATE_OWNER]);
    radio->SetMute(true);
    ASSERT_EQ(S_OK, radio->GetState(&state));
    EXPECT_EQ(1, state.state[HTTPRADIO_STATE_OWNER]);
    radio->SetMute(false);
    ASSERT_EQ(S_OK, radio->GetState(&state));
    EXPECT_EQ(0, state.state[HTTPRADIO_STATE_OWNER]);
    EXPECT_EQ(E_POINTER, radio->GetState(nullptr));

    WAVEFORMATEX wfx;
    short buffer[16];
    int count = 0;
    EXPECT_EQ(E_POINTER, radio->GetLevelSamples(&wfx, buffer, 16, &count));   // no connection yet
    EXPECT_EQ(E_POINTER, radio->SetUrl(nullptr));
    EXPECT_EQ(S_OK, radio->StopPlayback());
    EXPECT_EQ(S_OK, radio->Stop());
}

TEST_F(Radio, StopWhileConnectingReturnsPromptly)
{
    std::string silent = Env("SV_RADIO_SILENT");
    if (silent.empty())
        GTEST_SKIP() << "no silent server";
    ASSERT_EQ(S_OK, radio->SetUrl(silent.c_str()));
    EXPECT_EQ(S_OK, radio->StartRecording(true));   // starts the worker
    EXPECT_EQ(S_FALSE, radio->StartRecording(false));
    EXPECT_EQ(S_FALSE, radio->StartPlayback());
    Sleep(300);
    DWORD start = GetTickCount();
    EXPECT_EQ(S_OK, radio->Stop());
    EXPECT_LT(GetTickCount() - start, 3000u);
    HttpRadioState state = {};
    ASSERT_EQ(S_OK, radio->GetState(&state));
    EXPECT_EQ(0, state.state[HTTPRADIO_STATE_CONNECTING]);
    EXPECT_FALSE(IsPlaying());

    // Started again and stopped at once, before the worker got going.
    EXPECT_EQ(S_OK, radio->StartPlayback());
    start = GetTickCount();
    EXPECT_EQ(S_OK, radio->Stop());
    EXPECT_LT(GetTickCount() - start, 3000u);
}

TEST_F(Radio, UnreachableStationEndsTheStartWithoutTimeout)
{
    // Nothing listens on the discard port: the reception fails at once and the queued
    // playback is dropped well before the start time-out.
    ASSERT_EQ(S_OK, radio->SetUrl("http://127.0.0.1:9/none"));
    DWORD start = GetTickCount();
    EXPECT_EQ(S_OK, radio->StartPlayback());
    EXPECT_TRUE(WaitFor([&] { return !radio->IsRunning(); }, kHangGuardMs)) << "the worker did not end";
    EXPECT_LT(GetTickCount() - start, 10000u);
    EXPECT_FALSE(IsPlaying());
}

TEST_F(Radio, QueuedRecordingAndPlaybackRunInOrderWithLevelSamples)
{
    std::string url = Env("SV_RADIO_MP3");
    if (url.empty())
        GTEST_SKIP() << "no station";
    int freq = atoi(Env("SV_RADIO_FREQ").c_str());
    bool saver = Env("SV_RADIO_SAVER") == "1";
    std::string out = Env("SV_RADIO_OUT");
    ASSERT_EQ(S_OK, radio->SetUrl(url.c_str()));
    if (!out.empty())
        radio->SetPathForSaving(out.c_str(), "%1 - %2");
    radio->SetStreamTitlePattern("%1 - %2");
    radio->SetDefFileName("Sine");

    WAVEFORMATEX wfx;
    std::vector<short> buffer(8192 * 2);
    int count = 0;
    EXPECT_EQ(S_OK, radio->StartRecording(false));
    EXPECT_EQ(S_FALSE, radio->StartPlayback());
    ASSERT_TRUE(WaitFor([&] { return IsPlaying(); }, kHangGuardMs)) << "playback did not start";
    HttpRadioState state = {};
    ASSERT_EQ(S_OK, radio->GetState(&state));
    EXPECT_EQ(1, state.state[HTTPRADIO_STATE_RUNNING]);
    if (saver) {
        EXPECT_EQ(1, state.state[HTTPRADIO_STATE_RECORDING]);
        int on = recorder.IndexOf(HTTPRADIO_RECORD_ON), run = recorder.IndexOf(HTTPRADIO_FILTER_RUN);
        ASSERT_GE(on, 0);
        ASSERT_GE(run, 0);
        EXPECT_LT(on, run) << "recording was asked for first";
    }
    // Already running: no rebuild.
    EXPECT_EQ(S_OK, radio->StartPlayback());
    // The renderer is given the sound device's rate (the level samples below keep the
    // station's own).
    const int deviceRate = atoi(Env("SV_RADIO_DEVICE_RATE").c_str());
    if (deviceRate > 0) {
        EXPECT_EQ(deviceRate, RendererRate());
        Sleep(1500);   // sound enough for the script to tell its pitch
    }

    // Level samples: none until 4096 frames have arrived, then the station's sine.
    HRESULT hr = radio->GetLevelSamples(&wfx, buffer.data(), (int)buffer.size(), &count);
    if (hr == E_FAIL) {
        EXPECT_EQ(WAVE_FORMAT_PCM, wfx.wFormatTag);
    }
    ASSERT_TRUE(WaitFor([&] { return radio->GetLevelSamples(&wfx, buffer.data(), (int)buffer.size(), &count) == S_OK; },
                        kHangGuardMs))
        << "no 4096 frames of level samples";
    ASSERT_EQ(WAVE_FORMAT_PCM, wfx.wFormatTag);
    ASSERT_EQ(16, wfx.wBitsPerSample);
    EXPECT_EQ(4096 * wfx.nChannels, count);   // the whole buffer: the newest 4096 frames
    if (freq > 0) {
        // The station plays a 44.1 kHz stereo sine.
        EXPECT_EQ(44100u, wfx.nSamplesPerSec);
        EXPECT_EQ(2, wfx.nChannels);
        // The station's loop has a short gap where the file starts again: a window that
        // falls on it is looked at again a little later.
        double f = 0;
        for (int attempt = 0; attempt < 5; ++attempt, Sleep(300)) {
            ASSERT_EQ(S_OK, radio->GetLevelSamples(&wfx, buffer.data(), (int)buffer.size(), &count));
            f = DominantFrequency(buffer.data(), count / wfx.nChannels, wfx.nChannels, (int)wfx.nSamplesPerSec);
            if (fabs(f - freq) <= 20.0)
                break;
        }
        EXPECT_NEAR(freq, f, 20.0);
    }
    // Whether the reception goes on without an output is the filter's business.
    EXPECT_EQ(S_OK, radio->StopPlayback());
    EXPECT_FALSE(IsPlaying());
    EXPECT_TRUE(SUCCEEDED(radio->StopRecording()));   // 0 or 1, as the filter answers
    DWORD start = GetTickCount();
    EXPECT_EQ(S_OK, radio->Stop());
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_FALSE(IsPlaying());
}

TEST_F(Radio, PlaybackBeforeRecordingRunsInThatOrder)
{
    std::string url = Env("SV_RADIO_MP3");
    if (url.empty() || Env("SV_RADIO_SAVER") != "1")
        GTEST_SKIP() << "needs a station and the file savers";
    std::string out = Env("SV_RADIO_OUT");
    ASSERT_EQ(S_OK, radio->SetUrl(url.c_str()));
    radio->SetPathForSaving(out.c_str(), "%1 - %2");
    EXPECT_EQ(S_OK, radio->StartPlayback());
    EXPECT_EQ(S_FALSE, radio->StartRecording(false));
    ASSERT_TRUE(WaitFor([&] { return recorder.IndexOf(HTTPRADIO_RECORD_ON) >= 0; }, kHangGuardMs))
        << "recording was not reported on";
    int on = recorder.IndexOf(HTTPRADIO_RECORD_ON), run = recorder.IndexOf(HTTPRADIO_FILTER_RUN);
    ASSERT_GE(run, 0);
    EXPECT_LT(run, on);
    EXPECT_EQ(S_OK, radio->Stop());
}

// Renderers in the wrapper's graph (a second one would be an orphan).
int CountRenderers(CDSLibHttpRadio2* radio)
{
    IEnumFilters* e = nullptr;
    if (FAILED(radio->GetGraph().GetGraph()->EnumFilters(&e)))
        return -1;
    int n = 0;
    IBaseFilter* f = nullptr;
    while (e->Next(1, &f, nullptr) == S_OK) {
        CLSID clsid = GUID_NULL;
        if (SUCCEEDED(f->GetClassID(&clsid)) && clsid == CLSID_DSoundRender)
            ++n;
        f->Release();
    }
    e->Release();
    return n;
}

// The owner starts playback again while the worker carries out the start it queued: the
// check and the build are one step, so the graph holds one renderer whoever comes first.
// A second mute keeps the volume that the first one saved.
TEST_F(Radio, StartsThatMeetBuildOnePlaybackAndMuteKeepsTheVolume)
{
    std::string url = Env("SV_RADIO_MP3");
    if (url.empty())
        GTEST_SKIP() << "no station";
    ASSERT_EQ(S_OK, radio->SetUrl(url.c_str()));
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(S_OK, radio->StartPlayback()) << round;
        bool running = false;
        for (DWORD t0 = GetTickCount(); !running && GetTickCount() - t0 < kHangGuardMs; Sleep(1)) {
            HttpRadioState state = {};
            running = SUCCEEDED(radio->GetState(&state)) && state.state[HTTPRADIO_STATE_RUNNING];
        }
        ASSERT_TRUE(running) << "round " << round << ": the stream did not start";
        std::thread other([&] { radio->StartPlayback(); });
        radio->StartPlayback();
        other.join();
        ASSERT_TRUE(WaitFor([&] { return IsPlaying(); }, kHangGuardMs)) << round;
        Sleep(300);   // the worker's queued start has run by now
        EXPECT_EQ(1, CountRenderers(radio)) << "round " << round;
        if (round == 0) {
            IBasicAudio* audio = radio->GetGraph().GetBasicAudio();
            ASSERT_NE(nullptr, audio);
            ASSERT_EQ(S_OK, audio->put_Volume(-500));
            EXPECT_EQ(S_OK, radio->SetMute(true));
            EXPECT_EQ(S_OK, radio->SetMute(true));
            long volume = 0;
            EXPECT_EQ(S_OK, audio->get_Volume(&volume));
            EXPECT_EQ(-10000, volume);
            EXPECT_EQ(S_OK, radio->SetMute(false));
            EXPECT_EQ(S_OK, audio->get_Volume(&volume));
            EXPECT_EQ(-500, volume);
        }
        EXPECT_EQ(S_OK, radio->Stop()) << round;
        EXPECT_EQ(0, CountRenderers(radio)) << round;
    }
}

TEST_F(Radio, StartStopCycles)
{
    std::string url = Env("SV_RADIO_MP3");
    if (url.empty())
        GTEST_SKIP() << "no station";
    int cycles = atoi(Env("SV_RADIO_CYCLES").c_str());
    if (cycles <= 0)
        cycles = 5;
    ASSERT_EQ(S_OK, radio->SetUrl(url.c_str()));
    for (int i = 0; i < cycles; ++i) {
        EXPECT_EQ(S_OK, radio->StartPlayback()) << i;
        // Stopped at different points: while connecting, while building, while playing.
        if (i % 3 == 1)
            Sleep(100);
        else if (i % 3 == 2)
            EXPECT_TRUE(WaitFor([&] { return IsPlaying(); }, kHangGuardMs)) << i << ": playback did not start";
        DWORD start = GetTickCount();
        EXPECT_EQ(S_OK, radio->Stop()) << i;
        EXPECT_LT(GetTickCount() - start, 5000u) << i;
        EXPECT_FALSE(IsPlaying()) << i;
    }
}

} // namespace
