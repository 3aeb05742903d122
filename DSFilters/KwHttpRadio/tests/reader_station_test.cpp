// The radio filter module against stations on loopback (started by reader_station.sh):
// a real icecast2 server with an MP3 and an Ogg mount, and a scripted ICY server for
// faults. The module is loaded by path through DllGetClassObject, as the main program's
// filters manager loads it.
#include "station_radio.h"

namespace {

TEST_F(RadioTest, LoadsByPathAndAnswersItsInterfaces)
{
    ASSERT_NE(Module(), nullptr);
    ASSERT_NE(GetProcAddress(Module(), "DllCanUnloadNow"), nullptr);
    Radio r;
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.radio->SetAllowedFormats(3), S_OK);   // the owner's compatibility check
    Com<IAMovieSetup> setup;
    EXPECT_EQ(r.filter->QueryInterface(IID_IAMovieSetup, setup.ppv()), S_OK);
    // No pin before a stream was accepted.
    Com<IEnumPins> pins;
    ASSERT_EQ(r.filter->EnumPins(reinterpret_cast<IEnumPins**>(pins.ppv())), S_OK);
    IPin* pin = nullptr;
    EXPECT_EQ(pins->Next(1, &pin, nullptr), S_FALSE);
    EXPECT_EQ(r.radio->Start(), E_INVALIDARG);   // no URL yet
    EXPECT_EQ(r.radio->SetUrl(("http://h/" + std::string(3000, 'a')).c_str()), E_INVALIDARG);
}

// Each fault ends with its notification sequence, and the thread ends by itself.
// Under Wine an ICY error reply reaches the reader without its status (see the reader).
const bool kWine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
const int kServerFull = kWine ? 1283 : 1287;

TEST_F(RadioTest, FaultTable)
{
    if (Env("SV_RADIO_FAULT").empty())
        GTEST_SKIP() << "no scripted server";
    const std::vector<int> kStream = {1226, 1228, 1229, 1230};
    struct Row
    {
        const char* path;
        std::vector<int> codes;
        std::vector<std::string> titles;   // expected in this order when given
        DWORD timeout;
    } rows[] = {
        // Until a title comes, the title is the default name.
        {"/ok/8192/4", kStream, {"unknown", "Artist One - Song A", "Artist Two - Song B", "Artist Three - Song C"}, 0},
        {"/ok/8192/2", kStream, {"unknown"}, 0},                // title cut: the default name
        {"/ok/8192/0", kStream, {"unknown"}, 0},
        {"/ok/8192/255", kStream, {"unknown", "Artist One - Song A", "Artist Two - Song B"}, 0},   // unterminated blocks
        {"/split", kStream, {"unknown"}, 0},
        {"/metacut", kStream, {"Artist One - Song A", "Artist Two - Song B", "Artist Three - Song C"}, 0},
        {"/close/20000", kStream, {}, 0},
        {"/close/0", {1226, 1230}, {}, 0},
        {"/icy401", {1226, 1283, 1230}, {}, 0},
        // Wine's WinINet swallows an ICY status line: 400 cannot be told from 401 there.
        {"/icy400", {1226, kServerFull, 1230}, {}, 0},
        {"/html", {1226, 1282, 1230}, {}, 0},
        {"/loop", {1226, 1245, 1230}, {}, 0},
        {"/silent", {1226, 1271, 1230}, {}, 1500},
        {":99999/x", {1226, 1265, 1230}, {}, 0},
    };
    for (const Row& row : rows)
    {
        Radio r;
        ASSERT_TRUE(r.Ok());
        if (row.timeout)
            r.radio->SetTimeout(row.timeout);
        std::string url = Fault(row.path);
        if (row.path[0] == ':')
            url = "http://127.0.0.1" + std::string(row.path);
        ASSERT_EQ(r.Start(url), S_OK) << url;
        EXPECT_TRUE(r.WaitEnded(kHangGuardMs)) << row.path;
        EXPECT_EQ(r.Codes(), row.codes) << row.path;
        if (!row.titles.empty())
        {
            std::vector<std::string> t = r.Titles();
            EXPECT_GE(t.size(), row.titles.size()) << row.path;
            t.resize(row.titles.size());
            EXPECT_EQ(t, row.titles) << row.path;
        }
        if (std::string(row.path).find("/ok/8192/") == 0 && row.titles.size() == 1)
            EXPECT_EQ(r.Titles().size(), 1u) << row.path;
        const bool failedSignalled = WaitForSingleObject(r.failed, 0) == WAIT_OBJECT_0;
        const bool isError = row.codes.size() == 3 && HttpRadioIsErrorCode(row.codes[1]);
        EXPECT_EQ(failedSignalled, isError) << row.path;
    }
}

TEST_F(RadioTest, RedirectReplacesTheUrl)
{
    if (Env("SV_RADIO_FAULT").empty())
        GTEST_SKIP() << "no scripted server";
    Radio r;
    ASSERT_EQ(r.Start(Fault("/redirect")), S_OK);
    ASSERT_TRUE(r.WaitEnded(kHangGuardMs));
    EXPECT_EQ(r.Codes(), (std::vector<int>{1226, 1245, 1230}));
    EXPECT_EQ(WaitForSingleObject(r.failed, 0), WAIT_TIMEOUT);   // a redirect is no failure
    r.Clear();
    ASSERT_EQ(r.radio->Start(), S_OK);   // to the new location
    ASSERT_EQ(WaitForSingleObject(r.started, kHangGuardMs), WAIT_OBJECT_0);
    EXPECT_EQ(r.radio->SetUrl("http://x/y"), E_ACCESSDENIED);
    EXPECT_EQ(r.radio->Stop(), S_OK);
    ASSERT_TRUE(r.WaitEnded(0));
    EXPECT_EQ(r.Codes(), (std::vector<int>{1226, 1228, 1229, 1230}));
}

// A connection that drops: every whole frame received is in a finished file with its tag.
TEST_F(RadioTest, DropLeavesEveryByteInATaggedFile)
{
    if (Env("SV_RADIO_FAULT").empty() || Env("SV_RADIO_OUT").empty())
        GTEST_SKIP() << "no scripted server";
    const std::string folder = Env("SV_RADIO_OUT") + "\\drop";
    CreateDirectoryA(folder.c_str(), nullptr);
    Radio r;
    EXPECT_EQ(r.radio->SetStreamTitlePattern("%1 - %2"), S_OK);
    EXPECT_EQ(r.radio->SetPathForSaving(folder.c_str(), "%1 - %2"), S_OK);
    EXPECT_EQ(r.radio->SetDefFileName("Dropped"), S_OK);
    // Recording goes on at 1228 in the callback: switched on later (after the event), the
    // first chunk may already be handled without it.
    r.recordOnStart = true;
    ASSERT_EQ(r.Start(Fault("/close/30000")), S_OK);
    ASSERT_EQ(WaitForSingleObject(r.started, kHangGuardMs), WAIT_OBJECT_0);
    ASSERT_TRUE(r.WaitEnded(kHangGuardMs));
    EXPECT_EQ(r.Codes(), (std::vector<int>{1226, 1228, 1233, 1235, 1237, 1229, 1230}));
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((folder + "\\*.mp3").c_str(), &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    uint64_t audio = 0;
    int files = 0;
    do
    {
        const std::vector<uint8_t> data = ReadAll(folder + "\\" + fd.cFileName);
        ASSERT_GE(data.size(), 128u);
        EXPECT_EQ(std::string(data.end() - 128, data.end() - 125), "TAG") << fd.cFileName;
        audio += data.size() - 128;
        ++files;
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    EXPECT_EQ(files, 1);
    // Every whole frame received is kept; the frame the drop cut off is left out, as a file of
    // whole frames is what players read without a fault.
    EXPECT_LE(audio, 30000u);
    EXPECT_GT(audio, 30000u - 1441u);  // less than the longest MP3 frame
}

TEST_F(RadioTest, FormatNotAllowed)
{
    if (Env("SV_RADIO_FAULT").empty())
        GTEST_SKIP() << "no scripted server";
    Radio r;
    r.radio->SetAllowedFormats(HTTPRADIO_FORMAT_OGG);
    ASSERT_EQ(r.Start(Fault("/ok/8192/4")), S_OK);
    ASSERT_TRUE(r.WaitEnded(kHangGuardMs));
    EXPECT_EQ(r.Codes(), (std::vector<int>{1226, 1288, 1230}));
}

// Stop ends any wait at once: a server that never answers, and a running stream.
TEST_F(RadioTest, StopWithinASecond)
{
    if (Env("SV_RADIO_FAULT").empty())
        GTEST_SKIP() << "no scripted server";
    for (const char* path : {"/silent", "/ok/8192/4"})
    {
        Radio r;
        ASSERT_EQ(r.Start(Fault(path)), S_OK);
        if (std::string(path) == "/silent")
            Sleep(500);
        else
            ASSERT_EQ(WaitForSingleObject(r.started, kHangGuardMs), WAIT_OBJECT_0);
        const DWORD t0 = GetTickCount();
        EXPECT_EQ(r.radio->Stop(), S_OK);
        EXPECT_LT(GetTickCount() - t0, 1000u) << path;
        EXPECT_TRUE(r.WaitEnded(0)) << path;
        const std::vector<int> codes = r.Codes();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), 1230) << path;
    }
}

// A run stopped while its read waits for data: WinINet finishes that read when the
// station sends again, long after the filter went. It may write only into memory that
// the reader left to it: blocks that take the freed memory keep their bytes, and every
// heap of the process stays sound.
TEST_F(RadioTest, ReadPendingAtStopWritesNothingOnceTheFilterWent)
{
    if (Env("SV_RADIO_FAULT").empty())
        GTEST_SKIP() << "no scripted server";
    const DWORD pauseMs = 1500;
    {
        Radio r;
        ASSERT_TRUE(r.Ok());
        ASSERT_EQ(r.Start(Fault(("/pause/32768/" + std::to_string(pauseMs)).c_str())), S_OK);
        ASSERT_EQ(WaitForSingleObject(r.started, kHangGuardMs), WAIT_OBJECT_0) << "stream start";
        Sleep(300);   // everything sent is read: the next read waits for the station
        const DWORD t0 = GetTickCount();
        ASSERT_EQ(r.radio->Stop(), S_OK);
        EXPECT_LT(GetTickCount() - t0, 1000u);
        ASSERT_TRUE(r.WaitEnded(0));
    }   // the filter goes here
    constexpr size_t kBlocks = 512, kSize = 4096;
    std::vector<uint8_t*> blocks;
    for (size_t i = 0; i < kBlocks; ++i)
    {
        uint8_t* p = static_cast<uint8_t*>(std::malloc(kSize));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5A, kSize);
        blocks.push_back(p);
    }
    Sleep(pauseMs + 1000);   // the station sends again; the pending read takes it
    size_t changed = 0;
    for (uint8_t* p : blocks)
    {
        for (size_t k = 0; k < kSize; ++k)
            if (p[k] != 0x5A)
            {
                ++changed;
                break;
            }
        std::free(p);
    }
    EXPECT_EQ(changed, 0u) << "blocks written by someone else";
    HANDLE heaps[64];
    const DWORD n = GetProcessHeaps(64, heaps);
    for (DWORD i = 0; i < n && i < 64; ++i)
        EXPECT_TRUE(HeapValidate(heaps[i], 0, nullptr)) << "heap " << i;
}

// ---- graph ---------------------------------------------------------------------------

// filter -> Sample Grabber -> Null Renderer on a live station, with recording on.
void PlayStation(const std::string& url, const std::string& refPath, const std::string& folder, DWORD seconds)
{
    Radio r;
    ASSERT_TRUE(r.Ok());
    CreateDirectoryA(folder.c_str(), nullptr);
    EXPECT_EQ(r.radio->SetStreamTitlePattern("%1 - %2"), S_OK);
    EXPECT_EQ(r.radio->SetPathForSaving(folder.c_str(), "%1 - %2"), S_OK);
    EXPECT_EQ(r.radio->SetTrackSplitting(0, 0), S_OK);
    ASSERT_EQ(r.Start(url), S_OK);
    ASSERT_EQ(WaitForSingleObject(r.started, kHangGuardMs), WAIT_OBJECT_0) << url;
    EXPECT_EQ(r.radio->SetRecording(TRUE, FALSE), S_OK);

    Com<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.ppv()), S_OK);
    Com<IBaseFilter> grabber, null;
    ASSERT_EQ(CoCreateInstance(kGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, grabber.ppv()), S_OK);
    ASSERT_EQ(CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, null.ppv()), S_OK);
    ASSERT_EQ(graph->AddFilter(r.filter.p, L"KW Http Radio"), S_OK);
    ASSERT_EQ(graph->AddFilter(grabber.p, L"Grabber"), S_OK);
    ASSERT_EQ(graph->AddFilter(null.p, L"Null"), S_OK);
    Com<ISampleGrabber> sg;
    ASSERT_EQ(grabber->QueryInterface(IID_ISampleGrabber, sg.ppv()), S_OK);
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = MEDIASUBTYPE_PCM;
    sg->SetMediaType(&mt);
    Collector collector;
    sg->SetCallback(&collector, 0);
    Com<IPin> out, gin, gout, nin;
    ASSERT_EQ(FindPin(r.filter.p, PINDIR_OUTPUT, reinterpret_cast<IPin**>(out.ppv())), S_OK);
    ASSERT_EQ(FindPin(grabber.p, PINDIR_INPUT, reinterpret_cast<IPin**>(gin.ppv())), S_OK);
    ASSERT_EQ(FindPin(grabber.p, PINDIR_OUTPUT, reinterpret_cast<IPin**>(gout.ppv())), S_OK);
    ASSERT_EQ(FindPin(null.p, PINDIR_INPUT, reinterpret_cast<IPin**>(nin.ppv())), S_OK);
    ASSERT_EQ(graph->ConnectDirect(out.p, gin.p, nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(gout.p, nin.p, nullptr), S_OK);
    AM_MEDIA_TYPE connected{};
    ASSERT_EQ(out->ConnectionMediaType(&connected), S_OK);
    const WAVEFORMATEX wfx = *reinterpret_cast<WAVEFORMATEX*>(connected.pbFormat);
    FreeMediaType(connected);
    Com<IMediaFilter> mf;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaFilter, mf.ppv()), S_OK);
    mf->SetSyncSource(nullptr);
    Com<IMediaControl> control;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.ppv()), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    Sleep(seconds * 1000);
    const DWORD t0 = GetTickCount();
    control->Stop();
    EXPECT_LT(GetTickCount() - t0, 1000u);
    HttpRadioState state{};
    r.radio->GetState(&state);
    if (state.state[HTTPRADIO_STATE_RECORDING])
        EXPECT_EQ(state.state[HTTPRADIO_STATE_RUNNING], 1) << "recording keeps the reader going";
    EXPECT_EQ(r.radio->Stop(), S_OK);
    ASSERT_TRUE(r.WaitEnded(0));
    const std::vector<int> codes = r.Codes();
    std::string list;
    for (int c : codes)
        list += std::to_string(c) + " ";
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.back(), 1230) << list;
    EXPECT_EQ(std::count_if(codes.begin(), codes.end(), [](int c) { return HttpRadioIsErrorCode(c); }), 0) << list;

    std::lock_guard<std::mutex> lock(collector.mutex);
    ASSERT_GT(collector.times.size(), 3u);
    EXPECT_EQ(collector.times.front().first, 0);
    for (size_t i = 1; i < collector.times.size(); ++i)
        ASSERT_EQ(collector.times[i].first, collector.times[i - 1].second) << "sample " << i;
    const double got = double(collector.pcm.size()) / wfx.nAvgBytesPerSec;
    EXPECT_GT(got, seconds * 0.6) << "seconds of sound";
    EXPECT_NEAR(double(collector.times.back().second) / 1e7, got, 0.01);

    const std::vector<uint8_t> ref = ReadAll(refPath);
    ASSERT_FALSE(ref.empty()) << refPath;
    ASSERT_EQ(wfx.nChannels, 2);
    // One-second windows every two seconds; a window may straddle a change of title (a
    // new logical stream), so most of them, not all, must match the source.
    const std::vector<float> mono = Mono(collector.pcm), refMono = Mono(ref);
    int windows = 0, good = 0;
    list.clear();
    for (size_t from = wfx.nSamplesPerSec; from + 2 * wfx.nSamplesPerSec <= mono.size(); from += 2 * wfx.nSamplesPerSec)
    {
        const double c = BestCorrelation(mono, from, refMono, wfx.nSamplesPerSec);
        ++windows;
        good += c > 0.9;
        char text[16];
        std::snprintf(text, sizeof(text), "%.3f ", c);
        list += text;
    }
    std::printf("%s: %.1f s of PCM, %zu samples, correlation with the source per window: %s, %zu titles\n",
                url.c_str(), got, collector.times.size(), list.c_str(), r.Titles().size());
    EXPECT_GE(windows, 2);
    EXPECT_GT(2 * good, windows) << list;
    FILE* f = std::fopen((folder + "\\received.raw").c_str(), "wb");
    if (f)
    {
        std::fwrite(collector.pcm.data(), 1, collector.pcm.size(), f);
        std::fclose(f);
    }
}

TEST_F(RadioTest, Mp3StationThroughAGraph)
{
    if (Env("SV_RADIO_MP3").empty())
        GTEST_SKIP() << "no station";
    PlayStation(Env("SV_RADIO_MP3"), Env("SV_RADIO_MP3_REF"), Env("SV_RADIO_OUT") + "\\mp3", 8);
}

TEST_F(RadioTest, OggStationThroughAGraph)
{
    if (Env("SV_RADIO_OGG").empty())
        GTEST_SKIP() << "no station";
    PlayStation(Env("SV_RADIO_OGG"), Env("SV_RADIO_OGG_REF"), Env("SV_RADIO_OUT") + "\\ogg", 8);
}

// One filter, four stations in turn: MP3 with titles, Ogg 44.1 kHz stereo, Ogg 22.05 kHz mono,
// MP3 without in-band metadata. Each run's output format, titles and file names are its own.
TEST_F(RadioTest, ReusedFilterTakesEachStationsOwnFormatTitlesAndFiles)
{
    if (Env("SV_RADIO_MP3").empty() || Env("SV_RADIO_OGG_MONO").empty())
        GTEST_SKIP() << "no stations";
    struct Run
    {
        std::string url;
        DWORD rate;
        WORD channels;
        const char* titlePrefix;   // every title and file of the run starts so; null: none
    } runs[] = {
        {Env("SV_RADIO_MP3"), 44100, 2, "Station Artist "},
        {Env("SV_RADIO_OGG"), 44100, 2, "Ogg Artist "},
        {Env("SV_RADIO_OGG_MONO"), 22050, 1, "Mono Artist - Mono Song"},
        {Fault("/close/200000"), 44100, 2, nullptr},
    };
    Radio r;
    ASSERT_TRUE(r.Ok());
    const std::string folder = Env("SV_RADIO_OUT") + "\\reused";
    CreateDirectoryA(folder.c_str(), nullptr);
    EXPECT_EQ(r.radio->SetStreamTitlePattern("%1 - %2"), S_OK);
    EXPECT_EQ(r.radio->SetPathForSaving(folder.c_str(), "%1 - %2"), S_OK);
    EXPECT_EQ(r.radio->SetTrackSplitting(0, 0), S_OK);
    for (const Run& run : runs)
    {
        SCOPED_TRACE(run.url);
        ASSERT_EQ(r.Start(run.url), S_OK);
        ASSERT_EQ(WaitForSingleObject(r.started, kHangGuardMs), WAIT_OBJECT_0);
        EXPECT_EQ(r.radio->SetRecording(TRUE, FALSE), S_OK);
        {
            Com<IGraphBuilder> graph;
            ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.ppv()), S_OK);
            Com<IBaseFilter> grabber, null;
            ASSERT_EQ(CoCreateInstance(kGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, grabber.ppv()), S_OK);
            ASSERT_EQ(CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, null.ppv()), S_OK);
            ASSERT_EQ(graph->AddFilter(r.filter.p, L"KW Http Radio"), S_OK);
            ASSERT_EQ(graph->AddFilter(grabber.p, L"Grabber"), S_OK);
            ASSERT_EQ(graph->AddFilter(null.p, L"Null"), S_OK);
            Com<ISampleGrabber> sg;
            ASSERT_EQ(grabber->QueryInterface(IID_ISampleGrabber, sg.ppv()), S_OK);
            Collector collector;
            sg->SetCallback(&collector, 0);
            Com<IPin> out, gin, gout, nin;
            ASSERT_EQ(FindPin(r.filter.p, PINDIR_OUTPUT, reinterpret_cast<IPin**>(out.ppv())), S_OK);
            ASSERT_EQ(FindPin(grabber.p, PINDIR_INPUT, reinterpret_cast<IPin**>(gin.ppv())), S_OK);
            ASSERT_EQ(FindPin(grabber.p, PINDIR_OUTPUT, reinterpret_cast<IPin**>(gout.ppv())), S_OK);
            ASSERT_EQ(FindPin(null.p, PINDIR_INPUT, reinterpret_cast<IPin**>(nin.ppv())), S_OK);
            ASSERT_EQ(graph->ConnectDirect(out.p, gin.p, nullptr), S_OK);
            ASSERT_EQ(graph->ConnectDirect(gout.p, nin.p, nullptr), S_OK);
            AM_MEDIA_TYPE connected{};
            ASSERT_EQ(out->ConnectionMediaType(&connected), S_OK);
            const WAVEFORMATEX wfx = *reinterpret_cast<WAVEFORMATEX*>(connected.pbFormat);
            FreeMediaType(connected);
            EXPECT_EQ(wfx.nSamplesPerSec, run.rate);
            EXPECT_EQ(wfx.nChannels, run.channels);
            Com<IMediaFilter> mf;
            ASSERT_EQ(graph->QueryInterface(IID_IMediaFilter, mf.ppv()), S_OK);
            mf->SetSyncSource(nullptr);
            Com<IMediaControl> control;
            ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.ppv()), S_OK);
            ASSERT_TRUE(SUCCEEDED(control->Run()));
            Sleep(2000);
            // Half a second of it, as checked below (a machine loaded several times over can be
            // late with the first samples).
            for (const DWORD t0 = GetTickCount(); GetTickCount() - t0 < kHangGuardMs; Sleep(20))
            {
                std::lock_guard<std::mutex> lock(collector.mutex);
                if (collector.pcm.size() > size_t(wfx.nAvgBytesPerSec) / 2)
                    break;
            }
            control->Stop();
            graph->RemoveFilter(r.filter.p);
            std::lock_guard<std::mutex> lock(collector.mutex);
            EXPECT_GT(collector.pcm.size(), size_t(wfx.nAvgBytesPerSec) / 2) << "sound of the run";
        }
        EXPECT_EQ(r.radio->Stop(), S_OK);
        ASSERT_TRUE(r.WaitEnded(kHangGuardMs));
        // A title change reports the stream title (MP3) or the tag texts (Ogg).
        const std::vector<std::string> streamTitles = r.Titles(), tagTitles = r.TagTitles(), files = r.Files();
        std::vector<std::string> titles;
        std::string list;
        for (size_t i = 0; i < streamTitles.size(); ++i)
        {
            titles.push_back(streamTitles[i].empty() ? tagTitles[i] : streamTitles[i]);
            list += "'" + titles.back() + "' ";
        }
        // Before the first title arrives the default name stands in ("unknown").
        if (run.titlePrefix)
            EXPECT_FALSE(titles.empty());
        for (const std::string& t : titles)
        {
            if (t == "unknown")
                continue;
            if (run.titlePrefix)
                EXPECT_EQ(t.compare(0, std::strlen(run.titlePrefix), run.titlePrefix), 0) << list;
            else
                for (const char* other : {"Station Artist", "Ogg Artist", "Mono Artist"})
                    EXPECT_EQ(t.find(other), std::string::npos) << list;
        }
        ASSERT_FALSE(files.empty()) << "no recording reported";
        for (const std::string& f : files)
        {
            const std::string name = f.substr(f.find_last_of('\\') + 1);
            if (name.compare(0, 7, "unknown") == 0)
                continue;
            if (run.titlePrefix)
                EXPECT_EQ(name.compare(0, std::strlen(run.titlePrefix), run.titlePrefix), 0) << f;
            else
                for (const char* other : {"Station Artist", "Ogg Artist", "Mono Artist"})
                    EXPECT_EQ(name.find(other), std::string::npos) << f;
        }
    }
}

// With recording off, the output going inactive (the graph stops) ends the reader by itself.
TEST_F(RadioTest, StoppingTheGraphWithRecordingOffEndsTheReader)
{
    if (Env("SV_RADIO_MP3").empty())
        GTEST_SKIP() << "no station";
    Radio r;
    ASSERT_TRUE(r.Ok());
    ASSERT_EQ(r.Start(Env("SV_RADIO_MP3")), S_OK);
    ASSERT_EQ(WaitForSingleObject(r.started, kHangGuardMs), WAIT_OBJECT_0);
    {
        Com<IGraphBuilder> graph;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.ppv()), S_OK);
        Com<IBaseFilter> null;
        ASSERT_EQ(CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, null.ppv()), S_OK);
        ASSERT_EQ(graph->AddFilter(r.filter.p, L"KW Http Radio"), S_OK);
        ASSERT_EQ(graph->AddFilter(null.p, L"Null"), S_OK);
        Com<IPin> out, nin;
        ASSERT_EQ(FindPin(r.filter.p, PINDIR_OUTPUT, reinterpret_cast<IPin**>(out.ppv())), S_OK);
        ASSERT_EQ(FindPin(null.p, PINDIR_INPUT, reinterpret_cast<IPin**>(nin.ppv())), S_OK);
        ASSERT_EQ(graph->ConnectDirect(out.p, nin.p, nullptr), S_OK);
        Com<IMediaFilter> mf;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaFilter, mf.ppv()), S_OK);
        mf->SetSyncSource(nullptr);
        Com<IMediaControl> control;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.ppv()), S_OK);
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        Sleep(1000);
        EXPECT_FALSE(r.WaitEnded(0)) << "the reader ended while the graph ran";
        control->Stop();
        graph->RemoveFilter(r.filter.p);
    }
    EXPECT_TRUE(r.WaitEnded(kHangGuardMs)) << "the reader still runs after the graph stopped";
    const std::vector<int> codes = r.Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), 1230);
}

// Start and stop many times: no hang, and handles and memory do not grow.
TEST_F(RadioTest, StartStopCycles)
{
    if (Env("SV_RADIO_MP3").empty())
        GTEST_SKIP() << "no station";
    const int cycles = std::max(3, std::atoi(Env("SV_RADIO_CYCLES").c_str()));
    Radio r;
    auto usage = [](DWORD* handles, SIZE_T* bytes) {
        if (!GetProcessHandleCount(GetCurrentProcess(), handles))
            *handles = 0;
        PROCESS_MEMORY_COUNTERS pmc{};
        pmc.cb = sizeof(pmc);
        *bytes = GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc)) ? pmc.PagefileUsage : 0;
    };
    DWORD h0 = 0, h1 = 0;
    SIZE_T m0 = 0, m1 = 0;
    for (int i = 0; i < cycles; ++i)
    {
        if (i == 1)
            usage(&h0, &m0);
        if (i % 25 == 0 && i > 0)
        {
            DWORD h;
            SIZE_T m;
            usage(&h, &m);
            std::printf("cycle %d: private bytes %zu\n", i, size_t(m));
        }
        ASSERT_EQ(r.Start(Env("SV_RADIO_MP3")), S_OK);
        ASSERT_EQ(WaitForSingleObject(r.started, kHangGuardMs), WAIT_OBJECT_0) << "cycle " << i;
        Sleep(100);
        const DWORD t0 = GetTickCount();
        ASSERT_EQ(r.radio->Stop(), S_OK);
        EXPECT_LT(GetTickCount() - t0, 1000u);
        ASSERT_TRUE(r.WaitEnded(0));
        EXPECT_EQ(r.Codes(), (std::vector<int>{1226, 1228, 1229, 1230})) << "cycle " << i;
    }
    usage(&h1, &m1);
    std::printf("%d cycles: handles %lu -> %lu, private bytes %zu -> %zu\n", cycles, h0, h1, size_t(m0), size_t(m1));
    EXPECT_LE(h1, h0 + 8);
    EXPECT_LE(m1, m0 + 4 * 1024 * 1024);
}

} // namespace
