// DVD audio encoder in real graphs under Wine: the DVD source on authored DVD-Video folders,
// the LPCM, MPEG audio and AC-3 decoders, the audio writer and encoders; the CD audio source
// on a burned virtual disc. Outside tools check the encoded files in check_dvd_audio.py.
#include "DvdAudioTestSupport.h"

#include <CdFixture.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace dvdtest;

namespace {

// The bound of a wait for an encoder run, a stop or a delete to end and of a box to come up: only
// a hang reaches it (on a machine loaded several times over a run can take many times as long).
const DWORD kHangGuardMs = 180000;

class DvdAudioEncoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        HRESULT hr = E_FAIL;
        encoder = new CDSLibDvdAudioEncoder(&hr);
        ASSERT_EQ(hr, S_OK);
        rec.Attach(*encoder);
    }
    void TearDown() override
    {
        {
            Watchdog watchdog(kHangGuardMs, "deleting the encoder at the end of the test");
            delete encoder;
        }
        CoUninitialize();
    }
    // Starts and waits for the finished callback.
    void RunAll()
    {
        rec.Reset();
        ASSERT_EQ(encoder->Start(), S_OK);
        ASSERT_TRUE(rec.WaitFinished(kHangGuardMs)) << "finished callback";
        ASSERT_EQ(encoder->Stop(), S_FALSE) << "a finished run needs no stop";
    }
    static std::vector<unsigned char> Pcm(const std::string& wav, WAVEFORMATEX* fmt = nullptr)
    {
        WAVEFORMATEX f = {};
        std::vector<unsigned char> data;
        EXPECT_TRUE(WavData(ReadAll(wav), &f, &data)) << wav;
        if (fmt)
            *fmt = f;
        return data;
    }

    CDSLibDvdAudioEncoder* encoder = nullptr;
    Recorder rec;
};

TEST(DvdAudioRecords, ResetCopyAndTotals)
{
    DvdAudioSegment s;
    EXPECT_TRUE(s.m_enabled);
    EXPECT_FALSE(s.m_excluded);
    EXPECT_EQ(s.m_title, -1);
    EXPECT_EQ(s.m_streamIndex, -1);
    EXPECT_EQ(s.m_streamId, 0);
    EXPECT_EQ(s.m_start, -1);
    EXPECT_EQ(s.m_codec.nKind, -1);
    s.AddChapter(4);
    s.AddChapter(7);
    EXPECT_EQ(s.GetChapter(1), 7);
    EXPECT_EQ(s.GetChapter(2), -1);
    EXPECT_EQ(s.GetChapter(-1), -1);
    s.SetSourcePath(nullptr);
    EXPECT_STREQ(s.GetSourcePath(), "");

    DvdAudioJob j;
    EXPECT_EQ(j.m_totalDuration, -1);
    EXPECT_EQ(j.m_quality, 1000);
    EXPECT_EQ(j.SetOutputPath(nullptr), E_POINTER);
    struct {
        int in, want;
    } clamp[] = {{50, 100}, {100, 100}, {500, 500}, {1000, 1000}, {5000, 1000}};
    for (auto c : clamp) {
        j.SetQuality(c.in);
        EXPECT_EQ(j.m_quality, c.want) << c.in;
    }
    DvdAudioSegment a = DvdSegment("x", 0, 0xC0, 2.0), b = DvdSegment("y", 1, 0xC0, 3.0);
    b.m_start = 10000000;
    b.m_stop = 40000000;
    j.AddSegment(a);
    EXPECT_EQ(j.m_totalDuration, 20000000);
    j.AddSegment(b);
    EXPECT_EQ(j.m_totalDuration, 50000000);
    j.m_tags.SetTag("title", "T");
    int br = 0, ch = 0, rate = 0;
    j.SetAudioFormat(192, 2, 48000);
    j.GetAudioFormat(&br, nullptr, &rate);
    EXPECT_EQ(br, 192);
    EXPECT_EQ(rate, 48000);

    // A copy owns its segments and tags.
    DvdAudioJob copy(j);
    j.GetSegment(0)->m_title = 9;
    j.m_tags.SetTag("title", "changed");
    EXPECT_EQ(copy.GetSegment(0)->m_title, 0);
    char k[20], v[20];
    ASSERT_EQ(copy.m_tags.GetTag(k, 0, 20, v, 20), S_OK);
    EXPECT_STREQ(v, "T");
    EXPECT_EQ(copy.GetSegment(2), nullptr);

    j.Reset();
    unsigned n = 1;
    j.m_tags.GetCount(&n);
    EXPECT_EQ(n, 0u);
    j.GetAudioFormat(&br, &ch, &rate);
    EXPECT_EQ(br, -1);
    EXPECT_EQ(j.GetSegmentCount(), 2) << "Reset keeps the segments";
    j.ClearSegments();
    EXPECT_EQ(j.m_totalDuration, -1);
}

// The three decoding roads into WAV (the script compares the samples with ffmpeg's).
TEST_F(DvdAudioEncoderTest, DecodingRoadsWriteWavOfTheSourceFormat)
{
    const std::string dir = OutDir("roads");
    struct Case {
        const char* name;
        std::string ifo;
        int stream;
        double seconds;
    } cases[] = {{"lpcm", NtscIfo(), kLpcmStream, 2.0}, {"mp2", PalIfo(), kMp2Stream, 3.0},
                 {"ac3", PalIfo(), kAc3Stream, 3.0}};
    for (const Case& c : cases)
        ASSERT_EQ(encoder->AddJob(Job(OutputFormatWav, dir + c.name + ".wav", DvdSegment(c.ifo, 0, c.stream, c.seconds))),
                  S_OK);
    RunAll();
    EXPECT_EQ(rec.Of('e').size(), 0u);
    ASSERT_EQ(rec.Of('f').size(), 1u);
    EXPECT_EQ(rec.Of('f')[0].hr, S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WAVEFORMATEX f = {};
        std::vector<unsigned char> pcm = Pcm(dir + c.name + ".wav", &f);
        EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f.nSamplesPerSec, 48000u);
        EXPECT_EQ(f.nChannels, 2);
        EXPECT_EQ(f.wBitsPerSample, 16);
        // The whole title: its playing time, and at most the rest of a codec frame (AC-3:
        // 1536 samples) that its cells hold beyond it.
        EXPECT_GE(pcm.size(), static_cast<size_t>(c.seconds * 48000 * 4));
        EXPECT_LE(pcm.size(), static_cast<size_t>((c.seconds * 48000 + 1536) * 4));
    }
}

TEST_F(DvdAudioEncoderTest, CallbacksComeInOrderOnTheWorkerAndRunsRepeat)
{
    const std::string dir = OutDir("order");
    encoder->SetProgressInterval(1);
    ASSERT_EQ(encoder->AddJob(Job(OutputFormatOgg, dir + "a.ogg", DvdSegment(PalIfo(), 1, kMp2Stream, 5.0))), S_OK);
    ASSERT_EQ(encoder->AddJob(Job(OutputFormatWav, dir + "b.wav", DvdSegment(PalIfo(), 2, kMp2Stream, 2.0))), S_OK);
    RunAll();
    EXPECT_EQ(rec.Kinds(), "spf");
    std::vector<Recorder::Event> p = rec.Of('p');
    ASSERT_GE(p.size(), 2u);  // at least each job's end: a quick encoder finishes within one interval
    const DWORD worker = rec.Of('s')[0].thread;
    EXPECT_NE(worker, GetCurrentThreadId());
    for (const auto& e : rec.events)
        EXPECT_EQ(e.thread, worker) << e.kind;
    EXPECT_EQ(rec.Of('f')[0].hr, S_OK);
    // Progress grows; the last report of each job is its whole; total bytes add up.
    LONG last = -1;
    for (const auto& e : p) {
        EXPECT_GE(e.progress.nProgress, last);
        last = e.progress.nProgress;
        EXPECT_EQ(e.progress.nJobCount, 2);
    }
    EXPECT_EQ(p.back().progress.nProgress, 1000);
    EXPECT_EQ(p.back().progress.nJob, 1);
    EXPECT_EQ(p.back().progress.nSegmentProgress, 1000);
    EXPECT_STREQ(p.back().progress.szOutputPath, (dir + "b.wav").c_str());
    EXPECT_STREQ(p.back().progress.szSourcePath, PalIfo().c_str());
    LONGLONG firstJobBytes = 0;
    for (const auto& e : p)
        if (e.progress.nJob == 0)
            firstJobBytes = e.progress.llJobBytes;
    EXPECT_GT(firstJobBytes, 0);
    EXPECT_EQ(p.back().progress.llTotalBytes, firstJobBytes + p.back().progress.llJobBytes);
    int state = 0;
    encoder->GetState(&state);
    EXPECT_EQ(state, CDSLibDvdAudioEncoder::StateDone);

    // A done encoder takes new jobs and runs again; a job without segments (total unknown)
    // leaves no field of the last run in the record.
    ASSERT_EQ(encoder->ClearJobs(), S_OK);
    DvdAudioJob empty;
    empty.m_outputFormat = OutputFormatWav;
    empty.SetOutputPath((dir + "empty.wav").c_str());
    empty.SetAudioFormat(128, 2, 48000);
    ASSERT_EQ(encoder->AddJob(empty), S_OK);
    ASSERT_EQ(encoder->AddJob(Job(OutputFormatWav, dir + "c.wav", DvdSegment(PalIfo(), 2, kMp2Stream, 2.0))), S_OK);
    RunAll();
    EXPECT_EQ(rec.Kinds(), "spf");
    p = rec.Of('p');
    ASSERT_FALSE(p.empty());
    for (const auto& e : p) {
        EXPECT_EQ(e.progress.nJobCount, 2);
        EXPECT_EQ(e.progress.nJob, 1);
        EXPECT_EQ(e.progress.nProgress, 0) << "total unknown";
        EXPECT_EQ(e.progress.llTotalBytes, e.progress.llJobBytes) << "the empty job wrote nothing";
    }
}

TEST_F(DvdAudioEncoderTest, StartAndJobListGuards)
{
    EXPECT_EQ(encoder->Start(), E_INVALIDARG);
    int state = 0;
    encoder->GetState(&state);
    EXPECT_EQ(state, CDSLibDvdAudioEncoder::StateIdle);
    EXPECT_EQ(encoder->Stop(), S_FALSE);
    EXPECT_EQ(encoder->GetJobCount(nullptr), E_POINTER);
    EXPECT_EQ(encoder->GetJob(0, nullptr), E_POINTER);
    DvdAudioJob got;
    EXPECT_EQ(encoder->GetJob(0, &got), E_INVALIDARG);

    // A refused start: no job runs, no finished callback, and the encoder can start again.
    const std::string dir = OutDir("guards");
    ASSERT_EQ(encoder->AddJob(Job(OutputFormatWav, dir + "r.wav", DvdSegment(LongIfo(), 0, kMp2Stream, 60.0))), S_OK);
    rec.startedResult = -1;
    rec.Reset();
    ASSERT_EQ(encoder->Start(), S_OK);
    for (const DWORD t0 = GetTickCount(); encoder->IsRunning() && GetTickCount() - t0 < kHangGuardMs;)
        Sleep(10);
    EXPECT_FALSE(encoder->IsRunning()) << "the refused worker ends";
    EXPECT_EQ(rec.Kinds(), "s");
    encoder->GetState(&state);
    EXPECT_EQ(state, CDSLibDvdAudioEncoder::StateIdle);
    EXPECT_EQ(GetFileAttributesA((dir + "r.wav").c_str()), INVALID_FILE_ATTRIBUTES);

    // Enough work that the run is still going when Stop comes, however fast the machine.
    for (int j = 0; j < 4; ++j)
        ASSERT_EQ(encoder->AddJob(Job(OutputFormatOgg, dir + "g" + std::to_string(j) + ".ogg",
                                      DvdSegment(LongIfo(), 0, kMp2Stream, 60.0))),
                  S_OK);
    rec.startedResult = 0;
    rec.Reset();
    ASSERT_EQ(encoder->Start(), S_OK);
    EXPECT_EQ(encoder->Start(), E_ACCESSDENIED);
    EXPECT_EQ(encoder->AddJob(DvdAudioJob()), E_ACCESSDENIED);
    EXPECT_EQ(encoder->ClearJobs(), E_ACCESSDENIED);
    encoder->GetState(&state);
    EXPECT_EQ(state, CDSLibDvdAudioEncoder::StateRunning);
    // Stop answers during a run (well within a second on an idle machine: the bound only
    // catches a stop that waits for the run's end); the finished callback says the run was cut.
    Sleep(300);
    const DWORD t0 = GetTickCount();
    EXPECT_EQ(encoder->Stop(), S_OK);
    const DWORD stopMs = GetTickCount() - t0;
    EXPECT_LT(stopMs, 10000u) << "Stop waited for the run instead of cutting it";
    RecordProperty("stop_ms", static_cast<int>(stopMs));
    printf("Stop during a run: %lu ms\n", stopMs);
    ASSERT_TRUE(rec.WaitFinished(0));
    EXPECT_EQ(rec.Of('f')[0].hr, S_FALSE);
    encoder->GetState(&state);
    EXPECT_EQ(state, CDSLibDvdAudioEncoder::StateDone);
    EXPECT_EQ(encoder->GetJobCount(nullptr), E_POINTER);
    int count = 0;
    EXPECT_EQ(encoder->GetJobCount(&count), S_OK);
    EXPECT_EQ(count, 5);
}

// Deleting a running encoder ends its worker first (it uses the encoder's members).
TEST_F(DvdAudioEncoderTest, DeletingARunningEncoderEndsItsWorker)
{
    const std::string dir = OutDir("delete");
    ASSERT_EQ(encoder->AddJob(Job(OutputFormatOgg, dir + "d.ogg", DvdSegment(LongIfo(), 0, kMp2Stream, 60.0))), S_OK);
    rec.Reset();
    ASSERT_EQ(encoder->Start(), S_OK);
    Sleep(300);
    const DWORD t0 = GetTickCount();
    delete encoder;
    encoder = nullptr;
    const DWORD deleteMs = GetTickCount() - t0;
    printf("Delete during a run: %lu ms\n", deleteMs);
    ASSERT_TRUE(rec.WaitFinished(0)) << "the finished callback came before the delete returned";
    EXPECT_EQ(rec.Of('f')[0].hr, S_FALSE);
}

TEST_F(DvdAudioEncoderTest, FailuresInsideJobs)
{
    const std::string dir = OutDir("failures");
    // Job 0: WMA (no encoder here), job 1: an unknown format: both skipped, each reported.
    // Job 2: a title outside the disc, then a good segment: one report, both skipped.
    // Job 3: written.
    ASSERT_EQ(encoder->AddJob(Job(OutputFormatWma, dir + "0.wma", DvdSegment(PalIfo(), 2, kMp2Stream, 2.0))), S_OK);
    ASSERT_EQ(encoder->AddJob(Job(CLSID_NULL, dir + "1.xyz", DvdSegment(PalIfo(), 2, kMp2Stream, 2.0))), S_OK);
    DvdAudioJob bad = Job(OutputFormatWav, dir + "2.wav", DvdSegment(PalIfo(), 7, kMp2Stream, 2.0));
    bad.GetSegment(0)->m_reserved = 42;
    bad.AddSegment(DvdSegment(PalIfo(), 2, kMp2Stream, 2.0));
    ASSERT_EQ(encoder->AddJob(bad), S_OK);
    ASSERT_EQ(encoder->AddJob(Job(OutputFormatWav, dir + "3.wav", DvdSegment(PalIfo(), 2, kMp2Stream, 2.0))), S_OK);
    RunAll();
    std::vector<Recorder::Event> errors = rec.Of('e');
    ASSERT_EQ(errors.size(), 3u);
    for (int j = 0; j < 2; ++j) {
        EXPECT_TRUE(FAILED(errors[j].error.hr)) << j;
        EXPECT_EQ(errors[j].error.nJob, j);
        EXPECT_STREQ(errors[j].error.szMessage, "Can't start convertion...");
        EXPECT_STREQ(errors[j].error.szOutputPath, (dir + (j == 0 ? "0.wma" : "1.xyz")).c_str());
    }
    const DvdAudioError& e = errors[2].error;
    EXPECT_TRUE(FAILED(e.hr));
    EXPECT_STREQ(e.szMessage, "Can't open segments source part segment...");
    EXPECT_STRNE(e.szErrorText, "");
    EXPECT_STREQ(e.szOutputPath, (dir + "2.wav").c_str());
    EXPECT_STREQ(e.szSourcePath, PalIfo().c_str());
    EXPECT_EQ(e.nJob, 2);
    EXPECT_EQ(e.nSegment, 0);
    EXPECT_EQ(e.bDvd, 1);
    EXPECT_EQ(e.nTitle, 7);
    EXPECT_EQ(e.nReserved, 42);
    EXPECT_EQ(rec.Of('f')[0].hr, S_OK);
    for (const char* name : {"0.wma", "1.xyz"})
        EXPECT_EQ(GetFileAttributesA((dir + name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
    EXPECT_GT(Pcm(dir + "3.wav").size(), 48000u * 4);

    // An error callback answering -1 ends the run after the failing segment.
    ASSERT_EQ(encoder->ClearJobs(), S_OK);
    ASSERT_EQ(encoder->AddJob(bad), S_OK);
    ASSERT_EQ(encoder->AddJob(Job(OutputFormatWav, dir + "4.wav", DvdSegment(PalIfo(), 2, kMp2Stream, 2.0))), S_OK);
    rec.errorResult = -1;
    RunAll();
    EXPECT_EQ(rec.Kinds(), "sef");
    EXPECT_EQ(rec.Of('f')[0].hr, S_FALSE);
    EXPECT_EQ(GetFileAttributesA((dir + "4.wav").c_str()), INVALID_FILE_ATTRIBUTES);

    // An enabled segment of an unknown kind ends the whole run.
    ASSERT_EQ(encoder->ClearJobs(), S_OK);
    DvdAudioJob odd = Job(OutputFormatWav, dir + "5.wav", DvdSegment(PalIfo(), 2, kMp2Stream, 2.0));
    odd.GetSegment(0)->m_sourceKind = DSLIB_SOURCEKIND_MP4;
    ASSERT_EQ(encoder->AddJob(odd), S_OK);
    rec.errorResult = 0;
    RunAll();
    EXPECT_EQ(rec.Kinds(), "sf");
    EXPECT_EQ(rec.Of('f')[0].hr, E_INVALIDARG);
}

// A file that cannot be written is an error, never a success, found when the run starts: a
// folder in the file's place (the finished file could not replace it) and a missing output
// folder. The encoder then goes away at once (its graph's filters all stopped), on the AC-3 and
// the MPEG audio road.
TEST_F(DvdAudioEncoderTest, AFileNotWrittenIsReportedAndTheEncoderStillGoes)
{
    const std::string dir = OutDir("unwritten");
    CreateDirectoryA((dir + "folder.wav").c_str(), nullptr);
    const struct {
        std::string out;
        int stream;
        const char* message;
    } cases[] = {{dir + "folder.wav", kMp2Stream, "Can't start convertion..."},
                 {dir + "missing\\ac3.wav", kAc3Stream, "Can't start convertion..."},
                 {dir + "missing\\mp2.wav", kMp2Stream, "Can't start convertion..."}};
    for (const auto& c : cases)
        ASSERT_EQ(encoder->AddJob(Job(OutputFormatWav, c.out, DvdSegment(PalIfo(), 0, c.stream, 3.0))), S_OK);
    RunAll();
    std::vector<Recorder::Event> errors = rec.Of('e');
    ASSERT_EQ(errors.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(cases[j].out);
        EXPECT_TRUE(FAILED(errors[j].error.hr));
        EXPECT_EQ(errors[j].error.nJob, j);
        EXPECT_STREQ(errors[j].error.szMessage, cases[j].message);
        DvdAudioJob job;
        ASSERT_EQ(encoder->GetJob(static_cast<unsigned>(j), &job), S_OK);
        EXPECT_EQ(job.m_bytesWritten, 0) << "no file, no bytes";
    }
    EXPECT_EQ(GetFileAttributesA((dir + "folder.wav").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((dir + "*").c_str(), &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    int entries = 0;
    do {
        entries += strcmp(fd.cFileName, ".") && strcmp(fd.cFileName, "..") ? 1 : 0;
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    EXPECT_EQ(entries, 1) << "nothing left beside the folder";

    const DWORD t0 = GetTickCount();
    {
        Watchdog watchdog(kHangGuardMs, "deleting the encoder");
        delete encoder;
        encoder = nullptr;
    }
    EXPECT_LT(GetTickCount() - t0, 5000u);
}

TEST_F(DvdAudioEncoderTest, RefusedFormatFallsBackTo128kStereo48k)
{
    const std::string dir = OutDir("refused");
    // A job whose format was never set: the encoders refuse it.
    for (const GUID& format : {OutputFormatOgg, OutputFormatMp3})
        ASSERT_EQ(encoder->AddJob(Job(format, dir + (format == OutputFormatOgg ? "x.ogg" : "x.mp3"),
                                      DvdSegment(PalIfo(), 2, kMp2Stream, 2.0), -1, -1, -1)),
                  S_OK);
    RunAll();
    EXPECT_EQ(rec.Of('e').size(), 0u);
    std::vector<Recorder::Event> p = rec.Of('p');
    for (unsigned j = 0; j < 2; ++j) {
        SCOPED_TRACE(j);
        DvdAudioJob job;
        ASSERT_EQ(encoder->GetJob(j, &job), S_OK);
        int br = 0, ch = 0, rate = 0;
        job.GetAudioFormat(&br, &ch, &rate);
        EXPECT_EQ(br, 128);
        EXPECT_EQ(ch, 2);
        EXPECT_EQ(rate, 48000);
        int reports = 0;
        for (const auto& e : p) {
            if (e.progress.nJob != static_cast<LONG>(j))
                continue;
            ++reports;
            EXPECT_EQ(e.progress.nBitrate, 128);
            EXPECT_EQ(e.progress.nChannels, 2);
            EXPECT_EQ(e.progress.nSampleRate, 48000);
        }
        EXPECT_GT(reports, 0);
    }
    EXPECT_GT(ReadAll(dir + "x.ogg").size(), 4000u);
    EXPECT_GT(ReadAll(dir + "x.mp3").size(), 4000u);
}

TEST_F(DvdAudioEncoderTest, ProgressIntervalPacesTheReports)
{
    const std::string dir = OutDir("interval");
    encoder->SetProgressInterval(3);
    ASSERT_EQ(encoder->AddJob(Job(OutputFormatOgg, dir + "l.ogg", DvdSegment(LongIfo(), 0, kMp2Stream, 60.0))), S_OK);
    RunAll();
    std::vector<Recorder::Event> p = rec.Of('p');
    ASSERT_FALSE(p.empty());
    // Never more reports than the interval allows, however quick the encoder is; and a run
    // that lasts several intervals reports during it (a loaded machine may only stretch the gaps,
    // so no lower bound on their number is drawn from the run's length).
    const DWORD run = rec.Of('f')[0].tick - rec.Of('s')[0].tick;
    EXPECT_LE(p.size(), run / 250 + 2) << run << " ms";
    if (run >= 2000)
        EXPECT_GE(p.size(), 2u) << run << " ms";
    // Every gap but the last (the end of the run comes when it comes): none shorter than the
    // interval allows.
    std::vector<DWORD> gaps;
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        gaps.push_back(p[i].tick - p[i - 1].tick);
        EXPECT_GE(gaps.back(), 250u) << i;
    }
    if (gaps.size() >= 3) {
        // The segment's progress moves during the run, not only at its end.
        EXPECT_GT(p[p.size() / 2].progress.nSegmentProgress, 0);
        EXPECT_LT(p[p.size() / 2].progress.nSegmentProgress, 1000);
    }
}

// The error callback shows a box owned by a window of this thread while this thread stops
// the encoder: the box comes up, is answered, and Stop returns.
TEST_F(DvdAudioEncoderTest, StopWhileTheErrorBoxOfThisWindowIsUp)
{
    HWND owner = CreateWindowA("STATIC", "DvdAudioOwner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                               GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    rec.errorBoxOwner = owner;
    const std::string dir = OutDir("box");
    ASSERT_EQ(encoder->AddJob(Job(OutputFormatWav, dir + "a.wav", DvdSegment(PalIfo(), 9, kMp2Stream, 2.0))), S_OK);
    ASSERT_EQ(encoder->AddJob(Job(OutputFormatWav, dir + "b.wav", DvdSegment(LongIfo(), 0, kMp2Stream, 60.0))), S_OK);
    rec.Reset();
    ASSERT_EQ(encoder->Start(), S_OK);
    // Serve this thread's messages until the box is up (the worker needs them to show it).
    HWND box = nullptr;
    for (DWORD t0 = GetTickCount(); !box && GetTickCount() - t0 < kHangGuardMs;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        box = FindWindowA("#32770", "DvdAudioTestError");
        if (!box)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    ASSERT_NE(box, nullptr) << "error box came up";
    // Answered "No" 300 ms after Stop began.
    HANDLE answer = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            Sleep(300);
            PostMessageA(static_cast<HWND>(p), WM_COMMAND, IDNO, 0);
            return 0;
        },
        box, 0, nullptr);
    const DWORD t0 = GetTickCount();
    {
        Watchdog watchdog(kHangGuardMs, "Stop while the error box was up");
        EXPECT_EQ(encoder->Stop(), S_OK);
    }
    const DWORD spent = GetTickCount() - t0;
    WaitForSingleObject(answer, kHangGuardMs);
    CloseHandle(answer);
    EXPECT_GE(spent, 250u) << "Stop waited for the answer";
    EXPECT_LT(spent, 5000u);
    EXPECT_FALSE(IsWindow(box));
    ASSERT_TRUE(rec.WaitFinished(0));
    EXPECT_EQ(rec.Of('f')[0].hr, S_FALSE);
    EXPECT_EQ(GetFileAttributesA((dir + "b.wav").c_str()), INVALID_FILE_ATTRIBUTES);
    DestroyWindow(owner);
}

// The calls of the DVD conversion form, in its order: stop, clear, one job per output file
// (reset, tags, format, quality, kind, path, one segment), count, start; callbacks once.
TEST_F(DvdAudioEncoderTest, ConversionFormSequence)
{
    const std::string dir = OutDir("form");
    rec.Reset();
    EXPECT_EQ(encoder->Stop(), S_FALSE);
    EXPECT_EQ(encoder->ClearJobs(), S_OK);
    DvdAudioJob job;
    DvdAudioSegment seg;
    const char* tags[][2] = {{"title", "Titel 1"}, {"artist", "K\xfcnstler"}, {"album", "Album"}, {"year", "2024"},
                             {"comment", "Kommentar"}};
    for (int chapter = 0; chapter < 2; ++chapter) {
        job.Reset();
        job.ClearSegments();
        job.m_tags.Clear();
        for (auto& t : tags)
            job.m_tags.SetTag(t[0], t[1]);
        job.SetAudioFormat(128, 2, 48000);
        job.m_qualityFlag = 1;
        job.SetQuality(700);
        job.m_outputFormat = OutputFormatOgg;
        job.SetOutputPath((dir + "0" + std::to_string(chapter + 1) + "-Titel.ogg").c_str());
        seg.Reset();
        seg.SetSourcePath(PalIfo().c_str());
        seg.m_sourceKind = DSLIB_SOURCEKIND_DVD;
        seg.m_title = 0;
        seg.m_streamId = kMp2Stream;
        seg.m_start = chapter * 10000000LL;
        seg.m_stop = seg.m_start + 10000000LL;
        seg.AddChapter(chapter);
        job.AddSegment(seg);
        DvdAudioJob copy;
        copy.Copy(job);
        EXPECT_EQ(encoder->AddJob(copy), S_OK);
    }
    int count = 0;
    ASSERT_EQ(encoder->GetJobCount(&count), S_OK);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(encoder->Start(), S_OK);
    ASSERT_TRUE(rec.WaitFinished(kHangGuardMs));
    EXPECT_EQ(rec.Kinds(), "spf");
    EXPECT_EQ(rec.Of('f')[0].hr, S_OK);
    for (int chapter = 0; chapter < 2; ++chapter) {
        std::vector<unsigned char> file = ReadAll(dir + "0" + std::to_string(chapter + 1) + "-Titel.ogg");
        ASSERT_GT(file.size(), 4000u);
        EXPECT_EQ(memcmp(file.data(), "OggS", 4), 0);
    }
}

// One whole track of the burned disc.
DvdAudioSegment CdSegment(const cdtest::Disc& disc, int track)
{
    std::string folder;
    for (wchar_t c : disc.folder)
        folder += static_cast<char>(c);
    DvdAudioSegment s;
    char name[16];
    sprintf(name, "Track%02d.cda", track + 1);
    s.SetSourcePath((folder + name).c_str());
    s.m_sourceKind = DSLIB_SOURCEKIND_AUDIOCD;
    s.AddChapter(track);
    s.m_start = 0;
    s.m_stop = static_cast<LONGLONG>(disc.track[track].size()) * 10000000 / (44100 * 4);
    return s;
}

// Two CD tracks into one WAV: exactly both tracks' PCM, joined. A chapter list longer than
// the disc's track count is reported.
TEST_F(DvdAudioEncoderTest, CdSegmentsJoinBitExact)
{
    std::string error;
    const cdtest::Disc& disc = cdtest::TheDisc(&error);
    ASSERT_TRUE(error.empty()) << error;
    auto cd = [&](int track) { return CdSegment(disc, track); };
    const std::string dir = OutDir("cd");
    DvdAudioJob job = Job(OutputFormatWav, dir + "cd.wav", cd(0), 44100, 2);
    job.AddSegment(cd(2));
    ASSERT_EQ(encoder->AddJob(job), S_OK);
    DvdAudioSegment tooMany = cd(1);
    for (int i = 0; i < 3; ++i)
        tooMany.AddChapter(i);
    ASSERT_EQ(encoder->AddJob(Job(OutputFormatWav, dir + "bad.wav", tooMany, 44100, 2)), S_OK);
    RunAll();
    WAVEFORMATEX f = {};
    std::vector<unsigned char> pcm = Pcm(dir + "cd.wav", &f);
    EXPECT_EQ(f.nSamplesPerSec, 44100u);
    EXPECT_EQ(f.nChannels, 2);
    std::vector<unsigned char> want = disc.track[0];
    want.insert(want.end(), disc.track[2].begin(), disc.track[2].end());
    EXPECT_EQ(pcm.size(), want.size());
    EXPECT_TRUE(pcm == want) << "bytes equal both tracks joined";
    std::vector<Recorder::Event> errors = rec.Of('e');
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error.hr, E_INVALIDARG);
    EXPECT_EQ(errors[0].error.bDvd, 0);
    EXPECT_STREQ(errors[0].error.szMessage, "Can't open segments source part segment...");
}


// The first channel of interleaved 16-bit PCM: its tone's frequency (rising zero crossings,
// the first and last tenth of a second left out) and its RMS level in dB of full scale.
void ToneOf(const std::vector<unsigned char>& pcm, int rate, int channels, double* hz, double* db)
{
    std::vector<int16_t> s(pcm.size() / (2 * channels));
    for (size_t i = 0; i < s.size(); ++i)
        memcpy(&s[i], &pcm[i * 2 * channels], 2);
    const size_t lo = rate / 10, hi = s.size() > lo ? s.size() - lo : 0;
    size_t first = 0, last = 0, rising = 0;
    double sum = 0;
    for (size_t i = lo + 1; i < hi; ++i) {
        sum += double(s[i]) * s[i];
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (!rising++)
                first = i;
            last = i;
        }
    }
    *hz = rising > 1 ? double(rising - 1) * rate / double(last - first) : 0;
    *db = hi > lo + 1 ? 10 * std::log10(sum / double(hi - lo - 1) / (32768.0 * 32768.0)) : -200;
}

// CD tracks (44.1 kHz stereo) into other layouts: the converter in the chain gives exactly
// round(n * rate / 44100) frames per track, the tone and its level unchanged. The job of two
// tracks joins them in one file.
TEST_F(DvdAudioEncoderTest, CdTracksIntoOtherRatesAndChannels)
{
    std::string error;
    const cdtest::Disc& disc = cdtest::TheDisc(&error);
    ASSERT_TRUE(error.empty()) << error;
    auto cd = [&](int track) { return CdSegment(disc, track); };
    struct Case {
        const char* name;
        int rate, channels;
        bool both;   // tracks 1 and 3, else track 1
    } cases[] = {{"48k2", 48000, 2, false}, {"22k1", 22050, 1, false}, {"8k2", 8000, 2, false},
                 {"32k1both", 32000, 1, true}};
    const std::string dir = OutDir("cdlayout");
    for (const Case& c : cases) {
        DvdAudioJob job = Job(OutputFormatWav, dir + c.name + ".wav", cd(0), c.rate, c.channels);
        if (c.both)
            job.AddSegment(cd(2));
        ASSERT_EQ(encoder->AddJob(job), S_OK);
    }
    RunAll();
    EXPECT_EQ(rec.Of('e').size(), 0u);
    double refHz = 0, refDb = 0;
    ToneOf(disc.track[0], 44100, 2, &refHz, &refDb);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WAVEFORMATEX f = {};
        const std::vector<unsigned char> pcm = Pcm(dir + c.name + ".wav", &f);
        EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f.nSamplesPerSec, DWORD(c.rate));
        EXPECT_EQ(f.nChannels, c.channels);
        EXPECT_EQ(f.wBitsPerSample, 16);
        auto frames = [&](int track) {
            return llround(double(disc.track[track].size() / 4) * c.rate / 44100.0);
        };
        const long long want = frames(0) + (c.both ? frames(2) : 0);
        const long long got = static_cast<long long>(pcm.size() / (2 * c.channels));
        EXPECT_LE(std::llabs(got - want), 1) << got << " frames, " << want << " expected";
        // The first track alone: its tone and level.
        std::vector<unsigned char> first(pcm.begin(), pcm.begin() + std::min<size_t>(pcm.size(),
                                                                                    size_t(frames(0)) * 2 * c.channels));
        double hz = 0, db = 0;
        ToneOf(first, c.rate, c.channels, &hz, &db);
        EXPECT_NEAR(hz, refHz, refHz * 0.01) << "tone";
        EXPECT_NEAR(db, refDb, 1.0) << "level";
    }
}

} // namespace
