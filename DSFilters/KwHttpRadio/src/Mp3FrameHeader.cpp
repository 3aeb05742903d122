#include "Mp3FrameHeader.h"

namespace {

// kbit/s by [MPEG-1 ? 0 : 1][layer - 1][index]
const int kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

} // namespace

bool ParseMp3FrameHeaderWord(uint32_t w, Mp3FrameInfo* out)
{
    if (w < 0xFFE00000u)
        return false;
    const int version = (w >> 19) & 3;
    const int layerBits = (w >> 17) & 3;
    const int bitrateIndex = (w >> 12) & 15;
    const int rateIndex = (w >> 10) & 3;
    const int emphasis = w & 3;
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 ||
        emphasis == 2)
        return false;
    if (out)
    {
        // MPEG-2.5 (version bits 00) has the standard's 11025/12000/8000.
        static const int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
        out->version = version;
        out->layer = 4 - layerBits;
        out->bitrate = kBitrates[(w & 0x80000u) ? 0 : 1][out->layer - 1][bitrateIndex];
        out->sampleRate = kRates[version][rateIndex];
        out->channels = ((w >> 6) & 3) == 3 ? 1 : 2;
    }
    return true;
}

bool ParseMp3FrameHeader(const uint8_t* p, Mp3FrameInfo* out)
{
    const uint32_t w = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    return ParseMp3FrameHeaderWord(w, out);
}

long FindMp3FrameHeader(const uint8_t* data, size_t length, Mp3FrameInfo* out)
{
    if (!data || length < 5)
        return -1;
    for (size_t i = 0; i + 5 <= length; ++i)
        if (data[i] == 0xFF && ParseMp3FrameHeader(data + i, out))
            return static_cast<long>(i);
    return -1;
}
