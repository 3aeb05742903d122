// Decodes an MP3 or Ogg Vorbis file the way the radio reader does (chunks of 4096 bytes)
// and writes the raw 16-bit PCM; with "bench" it times repeated decoding instead.
//   KwHttpRadioDecode mp3|ogg <input> <output.raw>
//   KwHttpRadioDecode bench mp3|ogg <input> [seconds]
#include "HttpInfo.h"
#include "HttpMp3AcmDecoder.h"
#include "HttpOggVorbisDecoder.h"
#include "Mp3FrameHeader.h"
#include "StubInfo.h"

#include <cstdio>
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

// Decodes the whole file; returns the PCM and the output format.
bool DecodeMp3(const std::vector<uint8_t>& data, std::vector<uint8_t>& pcm, WAVEFORMATEX& fmt)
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
    std::vector<uint8_t> block;
    for (size_t off = 0; off < data.size(); off += kChunk)
    {
        dec.Convert(data.data() + off, std::min(kChunk, data.size() - off), block);
        pcm.insert(pcm.end(), block.begin(), block.end());
    }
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
bool DecodeOgg(const std::vector<uint8_t>& data, std::vector<uint8_t>& pcm, WAVEFORMATEX& fmt)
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
        pcm.insert(pcm.end(), block.begin(), block.end());
    }
    return true;
}

bool Decode(const std::string& kind, const std::vector<uint8_t>& data, std::vector<uint8_t>& pcm, WAVEFORMATEX& fmt)
{
    if (kind == "mp3")
        return DecodeMp3(data, pcm, fmt);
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
        SetThreadAffinityMask(GetCurrentThread(), 1);
        LARGE_INTEGER freq, t0, t1;
        QueryPerformanceFrequency(&freq);
        QueryPerformanceCounter(&t0);
        double elapsed = 0, audio = 0;
        int runs = 0;
        do
        {
            std::vector<uint8_t> pcm;
            WAVEFORMATEX fmt{};
            if (!Decode(argv[2], data, pcm, fmt))
                return 1;
            audio += double(pcm.size()) / fmt.nAvgBytesPerSec;
            ++runs;
            QueryPerformanceCounter(&t1);
            elapsed = double(t1.QuadPart - t0.QuadPart) / freq.QuadPart;
        } while (elapsed < minSeconds);
        std::printf("%s %s: %d runs, %.1f s audio in %.3f s: %.0fx real time\n", argv[2], argv[3], runs, audio,
                    elapsed, audio / elapsed);
        return 0;
    }
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: KwHttpRadioDecode mp3|ogg <input> <output.raw>\n");
        return 2;
    }
    std::vector<uint8_t> data, pcm;
    g_printComments = true;
    if (!ReadFile(argv[2], data))
        return 2;
    WAVEFORMATEX fmt{};
    if (!Decode(argv[1], data, pcm, fmt))
        return 1;
    FILE* f = std::fopen(argv[3], "wb");
    if (!f)
        return 2;
    std::fwrite(pcm.data(), 1, pcm.size(), f);
    std::fclose(f);
    std::printf("%lu Hz %u ch %zu bytes\n", fmt.nSamplesPerSec, fmt.nChannels, pcm.size());
    return 0;
}
