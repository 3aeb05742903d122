// Decodes an MP3 or Ogg Vorbis file the way the radio reader does (chunks of 4096 bytes)
// and writes the raw 16-bit PCM; with "bench" it times repeated decoding instead.
//   KwHttpRadioDecode mp3|mp3:<chunk bytes>|mp3x<threads>|ogg <input> <output.raw> [more triples]
//   KwHttpRadioDecode bench mp3|ogg <input> [seconds]
#include "HttpInfo.h"
#include "HttpMp3AcmDecoder.h"
#include "HttpOggVorbisDecoder.h"
#include "Mp3FrameHeader.h"
#include "StubInfo.h"
#ifdef KWHTTPRADIO_COPY_COUNT
#include "copy_counter.h"
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool ReadFile(const char* path, std::vector<uint8_t>& data)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

constexpr size_t kChunk = 4096;

// Where the decoded sound goes: written block by block (a whole-process timing then sees
// the decoder's copies, not a growing buffer's), or only counted.
struct Output
{
    FILE* file = nullptr;
    size_t bytes = 0;
    std::vector<uint8_t>* kept = nullptr;   // or gathered here
    void Put(const uint8_t* data, size_t size)
    {
        if (file && size)
            std::fwrite(data, 1, size, file);
        if (kept && size)
            kept->insert(kept->end(), data, data + size);
        bytes += size;
    }
    void Put(const std::vector<uint8_t>& block) { Put(block.data(), block.size()); }
};

// Time spent decoding chunks (set-up and probing excluded), for the benchmark.
thread_local double g_decodeSeconds = 0;

// Processor time of this thread (the converter runs on the calling thread), so that other
// load on the machine does not count.
double Now()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7; };
    return seconds(kernel) + seconds(user);
}

// Decodes the whole file, handed over in chunks of the given size (the converter takes
// blocks of kChunk bytes); returns the PCM and the output format.
bool DecodeMp3(const std::vector<uint8_t>& data, size_t chunk, Output& pcm, WAVEFORMATEX& fmt)
{
    StubInfo info;
    Mp3FrameInfo frame;
    if (FindMp3FrameHeader(data.data(), data.size(), &frame) < 0)
    {
        std::fprintf(stderr, "no MP3 frame header\n");
        return false;
    }
    info.Info().nBitrate = frame.bitrate;
    info.Info().nChannels = frame.channels;
    info.Info().nSampleRate = frame.sampleRate;
    CHttpMp3AcmDecoder dec(&info);
    if (FAILED(dec.Prepare(kChunk)))
    {
        std::fprintf(stderr, "Prepare failed (%u)\n", dec.LastResult());
        return false;
    }
    fmt = dec.OutputFormat();
    const double t0 = Now();
    for (size_t off = 0; off < data.size(); off += chunk)
    {
        const uint8_t* block = nullptr;
        size_t size = 0;
        dec.Convert(data.data() + off, std::min(chunk, data.size() - off), &block, &size);
        pcm.Put(block, size);
    }
    g_decodeSeconds += Now() - t0;
    return true;
}

// Rounds done on all threads of DecodeMp3Threads (each set-up and close, each whole
// decoding): the sign that they still get on.
std::atomic<long> g_roundsDone{0};
constexpr int kSetupRounds = 40;   // per thread, before it decodes

// Sets a decoder up for the stream and closes it again, many times over.
bool ChurnSetups(const std::vector<uint8_t>& data, int rounds)
{
    StubInfo info;
    Mp3FrameInfo frame;
    if (FindMp3FrameHeader(data.data(), data.size(), &frame) < 0)
        return false;
    info.Info().nBitrate = frame.bitrate;
    info.Info().nChannels = frame.channels;
    info.Info().nSampleRate = frame.sampleRate;
    CHttpMp3AcmDecoder dec(&info);
    for (int i = 0; i < rounds; ++i)
    {
        if (FAILED(dec.Prepare(kChunk)))
            return false;
        dec.Close();
        ++g_roundsDone;
    }
    return true;
}

// The same stream on several threads at once, each with a decoder of its own, as stations
// side by side in one process decode: first many set-ups and closes on all threads at once
// (stations started and stopped together), then the decoding. Every thread must give the
// same PCM and the process must still end (the converter manager's state intact). The set-ups
// take turns under one lock and each loads the codecs anew, so a busy machine makes the whole
// as slow as it likes: only a stall, no round done on any thread for two minutes, is a hang.
bool DecodeMp3Threads(const std::vector<uint8_t>& data, int threads, Output& pcm, WAVEFORMATEX& fmt)
{
    struct Job
    {
        const std::vector<uint8_t>* data = nullptr;
        std::vector<uint8_t> pcm;
        WAVEFORMATEX fmt{};
        bool ok = false;
    };
    std::vector<Job> jobs(static_cast<size_t>(threads));
    std::vector<HANDLE> handles;
    for (Job& job : jobs)
    {
        job.data = &data;
        const HANDLE h = CreateThread(
            nullptr, 0,
            [](void* p) -> DWORD {
                Job& j = *static_cast<Job*>(p);
                Output out;
                out.kept = &j.pcm;
                j.ok = ChurnSetups(*j.data, kSetupRounds) && DecodeMp3(*j.data, kChunk, out, j.fmt);
                ++g_roundsDone;
                return 0;
            },
            &job, 0, nullptr);
        if (!h)
            break;
        handles.push_back(h);
    }
    constexpr DWORD kStallMs = 120000;
    DWORD waited = WAIT_FAILED;
    for (long seen = g_roundsDone; !handles.empty();)
    {
        waited = WaitForMultipleObjects(DWORD(handles.size()), handles.data(), TRUE, kStallMs);
        const long done = g_roundsDone;
        if (waited != WAIT_TIMEOUT || done == seen)
            break;
        seen = done;
    }
    if (waited == WAIT_TIMEOUT)
    {
        // The threads are left behind; the process ends with the answer.
        std::fprintf(stderr, "%d decoding threads: no round done for %lu s (%ld of %d done)\n", threads,
                     kStallMs / 1000, long(g_roundsDone), threads * (kSetupRounds + 1));
        return false;
    }
    for (HANDLE h : handles)
        CloseHandle(h);
    if (handles.size() != jobs.size() || waited == WAIT_FAILED)
    {
        std::fprintf(stderr, "could not run %d decoding threads\n", threads);
        return false;
    }
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        if (!jobs[i].ok || jobs[i].pcm != jobs[0].pcm)
        {
            std::fprintf(stderr, "decoding thread %zu: %s\n", i, jobs[i].ok ? "other PCM than thread 0" : "failed");
            return false;
        }
    }
    fmt = jobs[0].fmt;
    pcm.Put(jobs[0].pcm.data(), jobs[0].pcm.size());
    return true;
}

bool g_printComments = false;

void PrintComments(StubInfo& info)
{
    if (g_printComments)
        std::printf("comments: %s - %s\n", info.Info().szTags[HTTPRADIO_TAG_ARTIST], info.Info().szTags[HTTPRADIO_TAG_TITLE]);
}

// Probes the chunks as format detection collects them, then decodes the stream from its
// start in chunks.
bool DecodeOgg(const std::vector<uint8_t>& data, Output& pcm, WAVEFORMATEX& fmt)
{
    StubInfo info;
    CHttpOggVorbisDecoder dec(&info);
    dec.SetPagePause(0);
    HRESULT hr = S_FALSE;
    size_t probed = 0;
    while (hr == S_FALSE && probed < data.size() && probed < 65536)
    {
        probed = std::min(probed + kChunk, data.size());
        hr = dec.Probe(data.data(), probed);
    }
    if (hr != S_OK)
    {
        std::fprintf(stderr, "Ogg probe failed (0x%lx)\n", hr);
        return false;
    }
    if (dec.TakeNewComments())
        PrintComments(info);
    fmt = dec.OutputFormat();
    dec.SetOutputActive(true);
    std::vector<uint8_t> block;
    struct Timer
    {
        double t0 = Now();
        ~Timer() { g_decodeSeconds += Now() - t0; }
    } timer;
    for (size_t off = 0; off < data.size(); off += kChunk)
    {
        hr = dec.Decode(data.data() + off, std::min(kChunk, data.size() - off), block);
        if (FAILED(hr))
        {
            std::fprintf(stderr, "Ogg decode failed (0x%lx)\n", hr);
            return false;
        }
        if (dec.TakeNewComments())
            PrintComments(info);
        dec.ReleasePages();   // the reader hands the cut pages to the saver after each chunk
        pcm.Put(block);
    }
    return true;
}

bool Decode(const std::string& kind, const std::vector<uint8_t>& data, Output& pcm, WAVEFORMATEX& fmt)
{
    if (kind == "mp3")
        return DecodeMp3(data, kChunk, pcm, fmt);
    // "mp3:<bytes>": other chunk sizes than the reader's, as a short read hands them over.
    if (kind.rfind("mp3:", 0) == 0)
    {
        const long chunk = std::strtol(kind.c_str() + 4, nullptr, 10);
        if (chunk > 0 && chunk <= (1 << 20))
            return DecodeMp3(data, size_t(chunk), pcm, fmt);
    }
    // "mp3x<threads>": on several threads at once.
    if (kind.rfind("mp3x", 0) == 0)
    {
        const long threads = std::strtol(kind.c_str() + 4, nullptr, 10);
        if (threads > 0 && threads <= 64)
            return DecodeMp3Threads(data, int(threads), pcm, fmt);
    }
    if (kind == "ogg")
        return DecodeOgg(data, pcm, fmt);
    std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "bench") == 0)
    {
        std::vector<uint8_t> data;
        if (!ReadFile(argv[3], data))
            return 2;
        const double minSeconds = argc > 4 ? std::atof(argv[4]) : 3.0;
        LARGE_INTEGER freq, t0, t1;
        QueryPerformanceFrequency(&freq);
        QueryPerformanceCounter(&t0);
        double elapsed = 0, audio = 0;
        int runs = 0;
        do
        {
            Output pcm;
            WAVEFORMATEX fmt{};
            if (!Decode(argv[2], data, pcm, fmt))
                return 1;
            audio += double(pcm.bytes) / fmt.nAvgBytesPerSec;
            ++runs;
            QueryPerformanceCounter(&t1);
            elapsed = double(t1.QuadPart - t0.QuadPart) / freq.QuadPart;
        } while (elapsed < minSeconds);
        std::printf("%s %s: %d runs, %.1f s audio in %.3f s: %.0fx real time including set-up, "
                    "%.0fx decoding alone (thread time)\n",
                    argv[2], argv[3], runs, audio, elapsed, audio / elapsed, audio / g_decodeSeconds);
        return 0;
    }
    if (argc < 4 || (argc - 1) % 3 != 0)
    {
        std::fprintf(stderr, "usage: KwHttpRadioDecode mp3|ogg <input> <output.raw> [mp3|ogg <input> <output.raw> ...]\n");
        return 2;
    }
    g_printComments = true;
    int result = 0;
    for (int i = 1; i + 2 < argc; i += 3)
    {
        std::vector<uint8_t> data;
        std::printf("%s:\n", argv[i + 1]);
        WAVEFORMATEX fmt{};
        Output pcm;
        pcm.file = std::fopen(argv[i + 2], "wb");
        if (!pcm.file)
        {
            result = 2;
            continue;
        }
        bool ok = ReadFile(argv[i + 1], data);
#ifdef KWHTTPRADIO_COPY_COUNT
        // The counting build: what decoding copied (reading the file excluded).
        const CopyCount before = CopyCounterNow();
#endif
        ok = ok && Decode(argv[i], data, pcm, fmt);
#ifdef KWHTTPRADIO_COPY_COUNT
        const CopyCount after = CopyCounterNow();
        const uint64_t copied = after.bytes - before.bytes;
        std::printf("copied %llu bytes in %llu memcpy/memmove calls for %zu bytes of PCM: %.3f per PCM byte\n",
                    static_cast<unsigned long long>(copied), static_cast<unsigned long long>(after.calls - before.calls),
                    pcm.bytes, pcm.bytes ? double(copied) / double(pcm.bytes) : 0.0);
#endif
        std::fclose(pcm.file);
        if (!ok)
        {
            result = 1;
            continue;
        }
        std::printf("%lu Hz %u ch %zu bytes\n", fmt.nSamplesPerSec, fmt.nChannels, pcm.bytes);
    }
    return result;
}
