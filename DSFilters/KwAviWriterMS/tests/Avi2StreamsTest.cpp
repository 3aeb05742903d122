// Stream queues: repeated video frames and their cap, producers that wait and every way
// they are released, audio deliveries split over the buffer, the last short block, media
// types and format copies bounded by the real block, the block schedule.
#include "FakeMediaSample.h"
#include "SimpleWriterHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

constexpr LONGLONG D = 400000;   // 25 fps

HRESULT Push(CKwAvi2VideoStream& s, LONGLONG stop, bool withStop = true)
{
    BYTE b[16] = {1, 2, 3};
    auto* smp = new FakeMediaSample(b, sizeof b, true, stop - D, withStop, stop);
    HRESULT hr = s.PushSample(smp, kAvi2KeyFrame, stop);
    smp->Release();
    return hr;
}

std::unique_ptr<CKwAvi2VideoStream> MakeVideo()
{
    OwnedMediaType t = MakeVideoType(32, 16, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), D);
    HRESULT hr = E_FAIL;
    auto s = std::make_unique<CKwAvi2VideoStream>(&t.mt, 0, -1, -1, 25.0, &hr);
    EXPECT_EQ(S_OK, hr);
    return s;
}

std::unique_ptr<CKwAvi2AudioStream> MakePcm(DWORD rate = 44100)
{
    OwnedMediaType t = MakePcmType(rate, 2, 16);
    HRESULT hr = E_FAIL;
    auto s = std::make_unique<CKwAvi2AudioStream>(&t.mt, 1, -1, -1, &hr);
    EXPECT_EQ(S_OK, hr);
    return s;
}

TEST(Avi2VideoStream, GapsAreFilledWithRepeatsUpToTheCap)
{
    struct Case {
        const char* name;
        std::vector<LONGLONG> stops;   // in frame durations x 10 (so 115 is 11.5 d)
        LONG queued;
        LONGLONG skipped;
    } cases[] = {
        {"regular frames get no repeats", {10, 20, 30, 40}, 4, 0},
        {"stop at 14 d after 10 frames: three repeats", {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 140}, 14, 0},
        {"stop at 11.5 d after 10 frames: none", {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 115}, 11, 0},
        {"a late first frame is padded from zero", {50}, 5, 0},
        {"a huge gap is capped and the time line follows it", {10, 10000, 10010, 10020}, 1 + 151 + 2, 998 - 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = MakeVideo();
        for (LONGLONG st : c.stops)
            ASSERT_EQ(S_OK, Push(*s, st * D / 10));
        EXPECT_EQ(c.queued, s->GetCount());
        EXPECT_EQ(c.skipped, s->GetFramesSkipped());
    }
    auto s = MakeVideo();
    EXPECT_EQ(E_FAIL, Push(*s, D, /*withStop*/ false));
    EXPECT_EQ(-1, s->GetCount());   // nothing queued, not running
}

TEST(Avi2VideoStream, AFullQueueHoldsTheProducerUntilReleased)
{
    struct Case {
        const char* name;
        std::function<void(CKwAvi2VideoStream&)> release;
        HRESULT expect;
    } cases[] = {
        {"the consumer empties the queue",
         [](CKwAvi2VideoStream& s) {
             while (s.GetCount() > 0)
                 s.ReleaseFrame();
             s.GetCount();
         },
         S_OK},
        {"Stop", [](CKwAvi2VideoStream& s) { s.Stop(); }, S_OK},
        {"end of stream", [](CKwAvi2VideoStream& s) { s.SetEnded(TRUE); }, S_OK},
        {"the consumer's exit", [](CKwAvi2VideoStream& s) { s.ReleaseProducers(); }, S_FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = MakeVideo();
        s->Start();
        for (int i = 0; i < 150; ++i)
            ASSERT_EQ(S_OK, Push(*s, (i + 1) * D));
        std::atomic<bool> done{false};
        HRESULT hr = E_UNEXPECTED;
        std::thread producer([&] {
            hr = Push(*s, 151 * D);
            done = true;
        });
        Sleep(150);
        EXPECT_FALSE(done) << "the 151st frame must wait";
        c.release(*s);
        producer.join();
        EXPECT_EQ(c.expect, hr);
    }
}

TEST(Avi2VideoStream, RepeatsWaitOneAtATimeUnderTheQueueLimit)
{
    auto s = MakeVideo();
    s->Start();
    ASSERT_EQ(S_OK, Push(*s, D));
    std::atomic<LONG> most{0};
    std::atomic<bool> finished{false};
    std::thread producer([&] {
        EXPECT_EQ(S_OK, Push(*s, 140 * D));   // 138 repeats + the frame
        EXPECT_EQ(S_OK, Push(*s, 300 * D));   // 150 repeats (capped) + the frame
        finished = true;
    });
    LONG taken = 0;
    while (!finished || s->GetCount() > 0) {
        s->Lock();
        LONG n = s->GetCount();
        most = std::max<LONG>(most, n);
        if (n > 0) {
            s->ReleaseFrame();
            ++taken;
        }
        s->Unlock();
        if (n <= 0)
            Sleep(1);
    }
    producer.join();
    EXPECT_LE(most.load(), 150);
    EXPECT_EQ(1 + 139 + 151, taken);
}

// Takes every block the consumer would write until the stream reports its end.
std::vector<BYTE> Drain(CKwAvi2AudioStream& s, const std::function<bool()>& producerDone, std::vector<DWORD>* sizes = nullptr)
{
    std::vector<BYTE> out;
    for (;;) {
        s.Lock();
        LONG n = s.GetCount();
        if (n > 0) {
            IDataFrame* f = s.GetFrame(D);
            if (f) {
                out.insert(out.end(), f->GetData(), f->GetData() + f->GetSize());
                if (sizes)
                    sizes->push_back(f->GetSize());
                s.ReleaseFrame();
            }
        }
        s.Unlock();
        if (n < 0 && producerDone())
            break;
        if (n <= 0)
            Sleep(1);
    }
    return out;
}

TEST(Avi2AudioStream, DeliveriesLargerThanTheBufferAreSplitWhileRunning)
{
    auto s = MakePcm();
    s->Start();
    std::vector<BYTE> in(9 * 1024 * 1024 + 12);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = BYTE(i * 7 + (i >> 11));
    std::atomic<bool> pushed{false};
    HRESULT hr = E_UNEXPECTED;
    std::thread producer([&] {
        hr = s->PushData(in.data(), DWORD(in.size()), kAvi2KeyFrame, 0);
        s->SetEnded(TRUE);
        pushed = true;
    });
    std::vector<BYTE> out = Drain(*s, [&] { return pushed.load(); });
    producer.join();
    EXPECT_EQ(S_OK, hr);
    EXPECT_TRUE(out == in) << out.size() << " of " << in.size() << " bytes";

    auto idle = MakePcm();   // not running: nobody to wait for, refused whole
    EXPECT_EQ(S_FALSE, idle->PushData(in.data(), DWORD(in.size()), kAvi2KeyFrame, 0));
    EXPECT_EQ(-1, idle->GetCount());
}

TEST(Avi2AudioStream, TheTailIsWrittenAsALastShortBlockOfWholeUnits)
{
    auto s = MakePcm(44100);   // 4-byte units
    s->Start();
    std::vector<BYTE> in(100002, 0x5A);
    ASSERT_EQ(S_OK, s->PushData(in.data(), DWORD(in.size()), kAvi2KeyFrame, 0));
    s->SetFrameDuration(D);
    s->SetEnded(TRUE);
    std::vector<DWORD> sizes;
    std::vector<BYTE> out = Drain(*s, [] { return true; }, &sizes);
    // 7,056 bytes per frame: 14 full blocks, then the 1,216 bytes of whole units left
    ASSERT_EQ(15u, sizes.size());
    EXPECT_EQ(100000u, out.size());
    EXPECT_EQ(0u, sizes.back() % 4);
    EXPECT_LT(sizes.back(), s->GetMinBlockSize());
}

// MP3 as files describe it: a block alignment of 1152 is more than the 640 bytes of one
// 25 fps frame at 128 kbit/s. Every count the consumer sees yields a block of whole units
// (never an empty one), the blocks span the frames their bytes last, and every byte comes
// out, the bytes after the last whole unit of this compressed stream included.
TEST(Avi2AudioStream, ABlockAlignmentLargerThanOneFrameGivesBlocksSpanningFrames)
{
    WAVEFORMATEX w{0x55, 2, 44100, 16000, 1152, 0, 0};
    OwnedMediaType t = MakeAudioType(&w, sizeof w);
    HRESULT hr = E_FAIL;
    CKwAvi2AudioStream s(&t.mt, 1, -1, -1, &hr);
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(1152u, s.GetBlockAlign());
    ASSERT_EQ(S_OK, s.SetFrameDuration(D));
    s.Start();
    std::vector<BYTE> in(160417);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = BYTE(i * 13 + (i >> 9));
    ASSERT_EQ(S_OK, s.PushData(in.data(), DWORD(in.size()), kAvi2KeyFrame, 0));
    s.SetEnded(TRUE);
    std::vector<BYTE> out;
    std::vector<DWORD> sizes;
    LONGLONG frames = 0, duration = 0;
    for (int guard = 0; guard < 10000; ++guard) {
        s.Lock();
        const LONG n = s.GetCount();
        if (n > 0) {
            IDataFrame* f = s.GetFrame(D);
            if (!f) {
                s.Unlock();
                FAIL() << "a count of " << n << " but no block after " << sizes.size() << " blocks";
            }
            out.insert(out.end(), f->GetData(), f->GetData() + f->GetSize());
            sizes.push_back(f->GetSize());
            frames += s.GetLastBlockFrames();
            duration += f->GetTime();
            s.ReleaseFrame();
        }
        s.Unlock();
        if (n < 0)
            break;
        ASSERT_NE(0, n) << "the ended stream still waits for data";
    }
    EXPECT_TRUE(out == in) << out.size() << " of " << in.size() << " bytes";
    ASSERT_GE(sizes.size(), 2u);
    for (size_t i = 0; i + 1 < sizes.size(); ++i) {
        ASSERT_NE(0u, sizes[i]) << "block " << i;
        ASSERT_EQ(0u, sizes[i] % 1152) << "block " << i;
    }
    // The tail: less than a full block, the bytes after the last whole unit included.
    EXPECT_LT(sizes.back(), s.GetMinBlockSize());
    EXPECT_EQ(in.size() % 1152, sizes.back() % 1152);
    // The blocks before the tail cover their bytes' playing time in frames: 640 bytes each.
    const double full = double(in.size() - sizes.back());
    EXPECT_NEAR(full / 640.0, double(frames - 1), 2.0);
    EXPECT_EQ(frames * D, duration);
}

TEST(Avi2AudioStream, AWaitingProducerIsReleasedWhenTheConsumerGoes)
{
    auto s = MakePcm();
    s->Start();
    std::vector<BYTE> fill(0x800000);
    ASSERT_EQ(S_OK, s->PushData(fill.data(), DWORD(fill.size()), kAvi2KeyFrame, 0));
    HRESULT hr = E_UNEXPECTED;
    std::thread producer([&] { hr = s->PushData(fill.data(), 4096, kAvi2KeyFrame, 0); });
    Sleep(100);
    s->ReleaseProducers();
    producer.join();
    EXPECT_EQ(S_FALSE, hr);
}

// Runs f on a thread of its own; false when it has not ended within the bound (the thread is
// then left blocked, and what it uses must be left alone).
bool EndsWithin(std::function<void()> f, DWORD ms)
{
    auto* job = new std::function<void()>(std::move(f));
    HANDLE h = CreateThread(nullptr, 0, [](void* p) -> DWORD {
        (*static_cast<std::function<void()>*>(p))();
        return 0;
    }, job, 0, nullptr);
    const bool ended = WaitForSingleObject(h, ms) == WAIT_OBJECT_0;
    CloseHandle(h);
    if (ended)
        delete job;
    return ended;
}

TEST(Avi2Streams, TheWriterThreadsExitLeavesTheStreamToTheOtherThreads)
{
    // The writer thread's last pass and exit as the controller makes them; afterwards the
    // waiting producer returns and any other thread takes the stream's lock. The bounds
    // only guard against a lock the ended thread kept (a hang guard).
    constexpr DWORD kBound = 180000;
    struct Case {
        const char* name;
        std::function<CKwAvi2BaseStream*(std::vector<BYTE>&, std::function<HRESULT()>&)> fill;
    } cases[] = {
        {"video",
         [](std::vector<BYTE>&, std::function<HRESULT()>& next) -> CKwAvi2BaseStream* {
             CKwAvi2VideoStream* s = MakeVideo().release();
             s->Start();
             for (int i = 0; i < 150; ++i)
                 EXPECT_EQ(S_OK, Push(*s, (i + 1) * D));
             next = [s] { return Push(*s, 151 * D); };
             return s;
         }},
        {"audio",
         [](std::vector<BYTE>& fill, std::function<HRESULT()>& next) -> CKwAvi2BaseStream* {
             CKwAvi2AudioStream* s = MakePcm().release();
             s->Start();
             fill.assign(0x800000, 0);
             EXPECT_EQ(S_OK, s->PushData(fill.data(), DWORD(fill.size()), kAvi2KeyFrame, 0));
             next = [s, &fill] { return s->PushData(fill.data(), 4096, kAvi2KeyFrame, 0); };
             return s;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> fill;
        std::function<HRESULT()> next;
        CKwAvi2BaseStream* out = c.fill(fill, next);
        std::atomic<HRESULT> pushed{E_UNEXPECTED};
        std::thread producer([&] { pushed = next(); });
        bool ok = EndsWithin(
            [out] {
                out->Lock();
                out->GetCount();
                out->Unlock();
                out->ReleaseProducers();
            },
            kBound);
        EXPECT_TRUE(ok) << "the writer thread's exit did not end";
        ok = ok && EndsWithin([&] { producer.join(); }, kBound);
        EXPECT_TRUE(ok) << "the waiting producer was not released";
        ok = ok && EndsWithin([out] { out->Lock(); out->Unlock(); }, kBound);
        EXPECT_TRUE(ok) << "another thread could not take the stream afterwards";
        if (!ok) {
            producer.detach();
            continue;  // a thread may still be blocked inside the stream: it stays
        }
        EXPECT_EQ(S_FALSE, HRESULT(pushed));
        delete out;
    }
}

TEST(Avi2Streams, MediaTypesAndFormatCopiesBoundedByTheRealBlock)
{
    // MPEG-1 audio: the byte rate comes from the real bit rate; zero rates are refused.
    MPEG1WAVEFORMAT m{};
    m.wfx.wFormatTag = WAVE_FORMAT_MPEG;
    m.wfx.nChannels = 2;
    m.wfx.nSamplesPerSec = 44100;
    m.fwHeadLayer = ACM_MPEG_LAYER2;
    m.dwHeadBitrate = 192000;
    {
        OwnedMediaType t = MakeAudioType(&m, sizeof m, true);
        HRESULT hr;
        CKwAvi2AudioStream s(&t.mt, 1, -1, -1, &hr);
        ASSERT_EQ(S_OK, hr);
        EXPECT_EQ(24000u, s.GetByteRate());
        EXPECT_EQ(1u, s.GetBlockAlign());
        EXPECT_EQ(40u, s.GetFormatSize());
        EXPECT_EQ(0x50, reinterpret_cast<const WAVEFORMATEX*>(s.GetFormat())->wFormatTag);
    }
    m.dwHeadBitrate = 0;
    {
        OwnedMediaType t = MakeAudioType(&m, sizeof m, true);
        HRESULT hr;
        CKwAvi2AudioStream s(&t.mt, 1, -1, -1, &hr);
        EXPECT_EQ(E_INVALIDARG, hr);
        OwnedMediaType shortBlock = MakeAudioType(&m, 30, true);
        CKwAvi2AudioStream s2(&shortBlock.mt, 1, -1, -1, &hr);
        EXPECT_EQ(E_FAIL, hr);
    }
    // A WAVEFORMATEX whose cbSize claims more than arrived: only what arrived is copied.
    {
        BYTE raw[24] = {};
        WAVEFORMATEX w{0x55, 2, 44100, 16000, 0, 0, 1000};
        memcpy(raw, &w, sizeof w);
        OwnedMediaType t = MakeAudioType(raw, sizeof raw);
        HRESULT hr;
        CKwAvi2AudioStream s(&t.mt, 1, -1, -1, &hr);
        ASSERT_EQ(S_OK, hr);
        EXPECT_EQ(24u, s.GetFormatSize());
        EXPECT_EQ(6, reinterpret_cast<const WAVEFORMATEX*>(s.GetFormat())->cbSize);
        EXPECT_EQ(1u, s.GetBlockAlign());   // 0 becomes 1
        w.nAvgBytesPerSec = 0;
        memcpy(raw, &w, sizeof w);
        OwnedMediaType z = MakeAudioType(raw, sizeof raw);
        CKwAvi2AudioStream s2(&z.mt, 1, -1, -1, &hr);
        EXPECT_EQ(E_INVALIDARG, hr);
    }
    // Video: biSize larger than the block is cut to the block; short blocks, missing blocks,
    // video on another input.
    {
        OwnedMediaType t = MakeVideoType(32, 16, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), D);
        reinterpret_cast<VIDEOINFOHEADER*>(t.format.data())->bmiHeader.biSize = 100000;
        HRESULT hr;
        CKwAvi2VideoStream s(&t.mt, 0, -1, -1, 25.0, &hr);
        ASSERT_EQ(S_OK, hr);
        EXPECT_EQ(40u, s.GetFormatSize());
        EXPECT_EQ(40u, reinterpret_cast<const BITMAPINFOHEADER*>(s.GetFormat())->biSize);
        EXPECT_EQ(kAvi2Video, s.GetKind());
        EXPECT_EQ(25000u, s.GetStreamHeader().dwRate);

        t.mt.cbFormat = 60;
        CKwAvi2VideoStream shortBlock(&t.mt, 0, -1, -1, 25.0, &hr);
        EXPECT_EQ(E_FAIL, hr);
        t.mt.pbFormat = nullptr;
        CKwAvi2VideoStream none(&t.mt, 0, -1, -1, 25.0, &hr);
        EXPECT_EQ(E_POINTER, hr);
        OwnedMediaType t2 = MakeVideoType(32, 16, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), D);
        CKwAvi2VideoStream second(&t2.mt, 1, -1, -1, 25.0, &hr);
        EXPECT_EQ(E_INVALIDARG, hr);
    }
}

TEST(Avi2AudioBlockSchedule, BlocksAreWholeUnitsAndKeepTheByteRate)
{
    // The last rows have a block alignment larger than one frame's bytes (MP3 as files carry
    // it: 1152; 640 bytes per 25 fps frame at 128 kbit/s): blocks then span several frames.
    struct Case {
        uint32_t rate, align;
        int64_t duration;
    } cases[] = {{176400, 4, 400000}, {192000, 4, 333666}, {16000, 1, 417083}, {48000 * 6, 6, 400000},
                 {8000, 1, 400000}, {11025 * 3, 3, 333667}, {16000, 1152, 400000}, {4000, 1152, 333667},
                 {24000, 1152, 400000}, {8000, 4096, 166833}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << "/" << c.align << "/" << c.duration);
        Avi2AudioBlockSchedule s;
        ASSERT_TRUE(s.Setup(c.duration, c.rate, c.align));
        uint64_t total = 0, spanned = 0;
        const int n = 2000;
        for (int i = 0; i < n; ++i) {
            uint32_t frames = 0;
            uint32_t b = s.NextBlockSize(&frames);
            ASSERT_NE(0u, b) << "block " << i;
            EXPECT_EQ(0u, b % c.align);
            EXPECT_LE(b, s.MaxBlockSize());
            ASSERT_GE(frames, 1u);
            // A block spans no more frames than it takes for one unit to be due.
            EXPECT_LE(double(frames - 1) * c.duration * 1e-7 * c.rate, double(c.align));
            total += b;
            spanned += frames;
        }
        const double ideal = double(spanned) * c.duration * 1e-7 * c.rate;
        EXPECT_NEAR(ideal, double(total), 2.0 * c.align);
        if (c.align < c.duration * 1e-7 * c.rate) {
            EXPECT_EQ(uint64_t(n), spanned);   // one block per frame
        }
    }
    Avi2AudioBlockSchedule z;
    EXPECT_FALSE(z.Setup(400000, 0, 4));
    EXPECT_FALSE(z.Setup(400000, 16000, 0));
}

} // namespace
