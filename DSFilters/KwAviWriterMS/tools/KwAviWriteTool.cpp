// Writes AVI files through the stream objects and the AVI file writer, outside a filter
// graph: producers push on their own threads, the writing loop runs on this thread.
//
//   KwAviWriteTool write <packets.kwpk> <out.avi> [options]
//   KwAviWriteTool synth <out.avi> <width> <height> <frames> [--audio] [options]
// options: --riff-limit <bytes>  --volume <bytes>
//
// A packet file: "KWPK", u32 width, i32 height, u16 bit count, u32 compression,
// i64 AvgTimePerFrame, u32 audio count, per audio {u8 MPEG-1 stream type, u32 length,
// format bytes}, then records {u8 stream (0 video, 1.. audio), u8 flags (1 key frame),
// i64 stop time, u32 size, data} to the end.
// Synthetic video frames are YUY2 filled with the frame number's low byte, the frame number
// in their first four bytes; synthetic audio is 48 kHz 16-bit stereo PCM whose byte k is
// (k ^ (k >> 8)) & 0xFF.
#include "FakeMediaSample.h"
#include "SimpleWriterHost.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Feeds video and audio to the file writer from one producer thread per stream, while the calling
// thread runs the host's writing loop. Each command adds its streams to the host, lets Prepare
// open the writer and start them, launches the producers and hands over to Finish, which writes,
// joins and closes. A producer stops at the first push that does not return S_OK and marks its
// stream as ended either way. The exit code is 0 for success, 1 when opening, writing or closing
// fails, and 2 for unusable arguments, input or stream formats.
struct Record {
    int stream;
    bool key;
    LONGLONG stop;
    std::vector<BYTE> data;
};

// A riffLimit or volume of 0 leaves the writer's own setting alone, because Prepare then makes no
// call for it.
struct Options {
    unsigned long long riffLimit = 0;
    long long volume = 0;
    bool audio = false;
};

// Loads the whole file in one read, sized by seeking to the end. An empty file is a success with
// an empty vector; fewer bytes than measured is a failure.
bool ReadFile(const char* path, std::vector<BYTE>& out)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    out.resize(size_t(n));
    bool ok = n == 0 || fread(out.data(), 1, size_t(n), f) == size_t(n);
    fclose(f);
    return ok;
}

// A cursor over a buffer that it does not own, so the buffer has to outlive it. A read that would
// pass the end returns false and leaves both the position and the output as they were.
class Reader {
public:
    explicit Reader(const std::vector<BYTE>& b) : m_b(b) {}
    // Copies raw bytes, so fields need no alignment in the file and are taken in the machine's
    // byte order. T must be trivially copyable; an array such as char[4] works too.
    template <class T> bool get(T& v)
    {
        if (m_pos + sizeof(T) > m_b.size())
            return false;
        memcpy(&v, m_b.data() + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return true;
    }
    bool bytes(std::vector<BYTE>& out, size_t n)
    {
        if (m_pos + n > m_b.size())
            return false;
        out.assign(m_b.begin() + long(m_pos), m_b.begin() + long(m_pos + n));
        m_pos += n;
        return true;
    }
    bool atEnd() const { return m_pos >= m_b.size(); }

private:
    const std::vector<BYTE>& m_b;
    size_t m_pos = 0;
};

// Passing -1 as the length makes both calls count the terminator, which the last resize cuts off:
// "a.avi" gives n = 6 and a string of 5 characters.
std::wstring Wide(const char* s)
{
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
    w.resize(size_t(n - 1));
    return w;
}

// Wraps the data in a new sample that starts one frame duration d before its stop time. Release
// gives up only the reference held here, so the sample lives on while the stream holds its own.
HRESULT PushVideo(CKwAvi2VideoStream* s, const BYTE* data, DWORD size, bool key, LONGLONG stop, LONGLONG d)
{
    auto* sample = new FakeMediaSample(data, long(size), true, stop - d, true, stop, key);
    HRESULT hr = s->PushSample(sample, key ? kAvi2KeyFrame : 0, stop);
    sample->Release();
    return hr;
}

int Finish(SimpleWriterHost& host, CKWAvi2FileWriter& writer, std::vector<std::thread>& producers,
           std::chrono::steady_clock::time_point t0)
{
    // Nothing sets this flag, so the loop ends only when all streams have finished or a write
    // fails.
    std::atomic<bool> stop{false};
    HRESULT hr = host.Run(writer, stop);
    // Has to follow Run, which releases waiting producers on its way out; joining earlier could
    // wait for threads that need the loop to take their data.
    for (std::thread& t : producers)
        t.join();
    // The counters are read before Close but the clock after it, so the printed rate includes the
    // time for closing.
    LONGLONG frames = writer.GetFramesWritten(), bytes = writer.GetBytesWritten();
    int volumes = writer.GetVolumeCount();
    HRESULT hrClose = writer.Close(FALSE);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    printf("result 0x%08lx close 0x%08lx frames %lld bytes %lld volumes %d seconds %.3f MBps %.1f\n",
           (unsigned long)hr, (unsigned long)hrClose, frames, bytes, volumes, secs,
           secs > 0 ? double(bytes) / secs / 1e6 : 0.0);
    return FAILED(hr) || FAILED(hrClose) ? 1 : 0;
}

// The streams must already be in the host, since only those listed there are started. Name and
// limits are set before Open, and a failure returns before any stream has started.
bool Prepare(CKWAvi2FileWriter& writer, SimpleWriterHost& host, const char* out, const Options& o)
{
    if (FAILED(writer.SetFileName(Wide(out).c_str()))) {
        fprintf(stderr, "cannot create %s\n", out);
        return false;
    }
    if (o.volume)
        writer.SetMaxVolumeSize(o.volume);
    if (o.riffLimit)
        writer.SetRiffLimit(o.riffLimit);
    HRESULT hr = writer.Open(FALSE);
    if (FAILED(hr)) {
        fprintf(stderr, "open failed 0x%08lx\n", (unsigned long)hr);
        return false;
    }
    for (CKwAvi2BaseStream* s : host.streams)
        s->Start();
    return true;
}

// Parses the complete packet file into memory before the writer exists. A malformed file therefore
// ends the command before any output is created, and the measured time leaves out reading the
// input.
int CmdWrite(const char* in, const char* out, const Options& o)
{
    std::vector<BYTE> file;
    if (!ReadFile(in, file)) {
        fprintf(stderr, "cannot read %s\n", in);
        return 2;
    }
    Reader r(file);
    char magic[4];
    DWORD width = 0, compression = 0, nAudio = 0;
    LONG height = 0;
    WORD bits = 0;
    LONGLONG avg = 0;
    // The order of these reads is the field order of the header; the chain stops at the first
    // field that is missing.
    if (!r.get(magic) || memcmp(magic, "KWPK", 4) || !r.get(width) || !r.get(height) || !r.get(bits) ||
        !r.get(compression) || !r.get(avg) || !r.get(nAudio)) {
        fprintf(stderr, "bad packet file\n");
        return 2;
    }
    SimpleWriterHost host;
    // Comes before the streams are added, because they take their rate and frame duration from the
    // host. The unit is 100 ns, so 400000 gives 25 frames per second.
    host.SetFrameRate(10000000.0 / double(avg));
    OwnedMediaType vt = MakeVideoType(int(width), int(height), bits, compression, avg);
    HRESULT hr;
    CKwAvi2VideoStream* video = host.AddVideo(vt.mt, &hr);
    if (!video) {
        fprintf(stderr, "video stream refused 0x%08lx\n", (unsigned long)hr);
        return 2;
    }
    std::vector<CKwAvi2AudioStream*> audio;
    for (DWORD i = 0; i < nAudio; ++i) {
        BYTE mpeg = 0;
        DWORD len = 0;
        std::vector<BYTE> fmt;
        if (!r.get(mpeg) || !r.get(len) || !r.bytes(fmt, len))
            return 2;
        OwnedMediaType at = MakeAudioType(fmt.data(), fmt.size(), mpeg != 0);
        CKwAvi2AudioStream* a = host.AddAudio(at.mt, int(i) + 1, &hr);
        if (!a) {
            fprintf(stderr, "audio stream refused 0x%08lx\n", (unsigned long)hr);
            return 2;
        }
        audio.push_back(a);
    }
    // Slot 0 is video and slot i + 1 is audio stream i. Order is kept within a stream, but the
    // interleaving between streams in the packet file is not.
    std::vector<std::vector<Record>> perStream(nAudio + 1);
    while (!r.atEnd()) {
        Record rec;
        BYTE stream = 0, flags = 0;
        DWORD size = 0;
        // The stream number is checked before it serves as an index below. One bad or truncated
        // record rejects the whole file.
        if (!r.get(stream) || !r.get(flags) || !r.get(rec.stop) || !r.get(size) || !r.bytes(rec.data, size) ||
            stream > nAudio) {
            fprintf(stderr, "bad record\n");
            return 2;
        }
        rec.stream = stream;
        rec.key = flags & 1;
        perStream[stream].push_back(std::move(rec));
    }

    // Declared after the host, so it is destroyed first, while the host's streams still exist.
    CKWAvi2FileWriter writer(&host);
    if (!Prepare(writer, host, out, o))
        return 1;
    auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> producers;
    const LONGLONG d = host.rate.frameDuration;
    // Capturing by reference works because Finish joins the threads before these locals go away.
    producers.emplace_back([&] {
        for (const Record& rec : perStream[0])
            if (PushVideo(video, rec.data.data(), DWORD(rec.data.size()), rec.key, rec.stop, d) != S_OK)
                break;
        video->SetEnded(TRUE);
    });
    for (DWORD i = 0; i < nAudio; ++i) {
        // The index is captured by value, as the loop changes i while the thread may still be
        // starting.
        producers.emplace_back([&, i] {
            for (const Record& rec : perStream[i + 1])
                if (audio[i]->PushData(rec.data.data(), DWORD(rec.data.size()), kAvi2KeyFrame, rec.stop) != S_OK)
                    break;
            audio[i]->SetEnded(TRUE);
        });
    }
    return Finish(host, writer, producers, t0);
}

int CmdSynth(const char* out, int width, int height, long long frames, const Options& o)
{
    SimpleWriterHost host;
    host.SetFrameRate(25.0);
    OwnedMediaType vt = MakeVideoType(width, height, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), 400000);
    HRESULT hr;
    CKwAvi2VideoStream* video = host.AddVideo(vt.mt, &hr);
    if (!video)
        return 2;
    CKwAvi2AudioStream* audio = nullptr;
    if (o.audio) {
        OwnedMediaType at = MakePcmType(48000, 2, 16);
        audio = host.AddAudio(at.mt, 1, &hr);
        if (!audio)
            return 2;
    }
    CKWAvi2FileWriter writer(&host);
    if (!Prepare(writer, host, out, o))
        return 1;
    auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> producers;
    const LONGLONG d = host.rate.frameDuration;
    // YUY2 takes 2 bytes per pixel: 320 x 240 gives 153600.
    const DWORD frameBytes = DWORD(width * height * 2);
    producers.emplace_back([=] {
        // A pool of samples, as an allocator would hand them out: one is reused once the
        // writer has released it. 16 frames, the order of an upstream allocator's count (a
        // larger pool only measures this tool's own memory).
        std::vector<FakeMediaSample*> pool;
        std::vector<BYTE> init(frameBytes);
        for (int i = 0; i < 16; ++i)
            pool.push_back(new FakeMediaSample(init.data(), long(frameBytes), true, 0, true, 0, true));
        size_t next = 0;
        for (long long i = 0; i < frames; ++i) {
            FakeMediaSample* smp = nullptr;
            while (!smp) {
                // A count of 1 means that only the pool still holds the sample. The step also runs
                // after a hit, so the next search starts behind the sample just taken. With all 16
                // in use, the thread sleeps and tries again.
                for (size_t k = 0; k < pool.size() && !smp; ++k, next = (next + 1) % pool.size())
                    if (pool[next]->refs() == 1)
                        smp = pool[next];
                if (!smp)
                    Sleep(1);
            }
            BYTE* buf = smp->data();
            memset(buf, int(i & 0xFF), frameBytes);
            uint32_t n = uint32_t(i);
            // Must follow the memset, which would overwrite it. Frame 300 is filled with 0x2C and
            // begins with 2C 01 00 00.
            memcpy(buf, &n, 4);
            smp->setTimes(i * d, (i + 1) * d);
            if (video->PushSample(smp, kAvi2KeyFrame, (i + 1) * d) != S_OK)
                break;
        }
        video->SetEnded(TRUE);
        // Drops the pool's own references; samples that the writer still holds stay alive until it
        // releases them.
        for (FakeMediaSample* smp : pool)
            smp->Release();
    });
    if (audio) {
        producers.emplace_back([=] {
            // 192000 bytes per second over 25 frames gives 7680 bytes.
            const size_t per = 48000 * 4 / 25;   // one frame's worth
            std::vector<BYTE> buf(per);
            unsigned long long k = 0;
            for (long long i = 0; i < frames; ++i) {
                // k is not reset between buffers, so the pattern runs on through the whole stream.
                // Byte 258 is (258 ^ 1) & 0xFF = 3.
                for (size_t j = 0; j < per; ++j, ++k)
                    buf[j] = BYTE((k ^ (k >> 8)) & 0xFF);
                if (audio->PushData(buf.data(), DWORD(per), kAvi2KeyFrame, (i + 1) * d) != S_OK)
                    break;
            }
            audio->SetEnded(TRUE);
        });
    }
    return Finish(host, writer, producers, t0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: KwAviWriteTool write <packets> <out.avi> | synth <out.avi> <w> <h> <frames> [opts]\n");
        return 2;
    }
    Options o;
    std::vector<const char*> pos;
    // Options may stand anywhere after the command. One that lacks its value lands among the
    // positional arguments, and the count checks below then normally turn the call down. Base 0
    // also accepts hexadecimal numbers.
    for (int i = 2; i < argc; ++i) {
        if (!strcmp(argv[i], "--riff-limit") && i + 1 < argc)
            o.riffLimit = strtoull(argv[++i], nullptr, 0);
        else if (!strcmp(argv[i], "--volume") && i + 1 < argc)
            o.volume = strtoll(argv[++i], nullptr, 0);
        else if (!strcmp(argv[i], "--audio"))
            o.audio = true;
        else
            pos.push_back(argv[i]);
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int rc = 2;
    if (!strcmp(argv[1], "write") && pos.size() == 2)
        rc = CmdWrite(pos[0], pos[1], o);
    else if (!strcmp(argv[1], "synth") && pos.size() == 4)
        rc = CmdSynth(pos[0], atoi(pos[1]), atoi(pos[2]), atoll(pos[3]), o);
    CoUninitialize();
    return rc;
}
