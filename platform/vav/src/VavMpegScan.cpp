// Finding the MPEG audio stream of a file: see VavMpegScan.h.
#include "VavMpegScan.h"

namespace vav {

namespace {

// kbit/s by bitrate index 1..14: MPEG-1 layers 1, 2, 3; MPEG-2/2.5 layer 1, layers 2 and 3.
const int kBitrates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
// MPEG-1 sample rates by index; the parser halves them for MPEG-2 and quarters them for MPEG-2.5,
// so 44100 becomes 22050 or 11025.
const int kRates[3] = {44100, 48000, 32000};

uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

// `out` is written only on success, so a caller's struct keeps its old contents when the header is
// refused.
bool ParseMpegFrameHeader(const uint8_t* p, size_t size, MpegFrameHeader* out)
{
    if (size < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int versionBits = (p[1] >> 3) & 3, layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3;
    // Reserved version, layer, rate and emphasis codes are refused, and so is bitrate index 0
    // (free format), whose frame length cannot be worked out from the header.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 ||
        (p[3] & 3) == 2)
        return false;
    MpegFrameHeader h;
    h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    h.layer = 4 - layerBits;
    h.rate = kRates[rateIndex] / (h.version == 1 ? 1 : h.version == 2 ? 2 : 4);
    const int table = h.version == 1 ? h.layer - 1 : h.layer == 1 ? 3 : 4;
    h.bitrate = kBitrates[table][bitrateIndex];
    h.channels = (p[3] >> 6) == 3 ? 1 : 2;
    const int padding = (p[2] >> 1) & 1;
    if (h.layer == 1) {
        h.samplesPerFrame = 384;
        // Layer 1 counts in slots of four bytes, so the division rounds down to whole slots before
        // the multiplication: 128 kbit/s at 44100 Hz gives 34 slots, 136 bytes, or 140 with
        // padding.
        h.frameBytes = (12 * h.bitrate * 1000 / h.rate + padding) * 4;
    } else {
        h.samplesPerFrame = h.layer == 3 && h.version != 1 ? 576 : 1152;
        // The order of the operations matters for rounding: 1152 / 8 * 128 * 1000 / 44100 gives
        // 417 bytes, 418 with padding.
        h.frameBytes = h.samplesPerFrame / 8 * h.bitrate * 1000 / h.rate + padding;
    }
    // Guarantees that FindMpegStream moves on by at least a header's length with each link.
    if (h.frameBytes < 4)
        return false;
    *out = h;
    return true;
}

// Tries each byte offset as a start and hops from there by the computed frame lengths. Each header
// is compared with the first one, not with its neighbour, so bitrate and channel mode may vary
// along the run.
int64_t FindMpegStream(const uint8_t* data, size_t size, bool atEnd, int runFrames, MpegFrameHeader* first)
{
    if (!data || runFrames < 1)
        return -1;
    for (size_t start = 0; start + 4 <= size; ++start) {
        MpegFrameHeader head;
        if (!ParseMpegFrameHeader(data + start, size - start, &head))
            continue;
        size_t at = start + size_t(head.frameBytes);
        int chained = 1;
        bool found = false;
        for (;;) {
            if (chained >= runFrames) {
                found = true;
                break;
            }
            if (at == size && atEnd) {
                found = true;   // the stream ends here: the frames of a short file
                break;
            }
            MpegFrameHeader next;
            if (at + 4 > size || !ParseMpegFrameHeader(data + at, size - at, &next) || !next.SameStream(head))
                break;
            at += size_t(next.frameBytes);
            // Short of the audio's end, a run must fit in the data given. The longest frame is
            // 2881 bytes (MPEG-2.5 layer 2, 160 kbit/s, 8000 Hz), so the 16 KB the MP3 reader adds
            // to its window holds four.
            if (at > size && !atEnd)
                break;
            if (at > size)
                at = size;   // a last frame cut off by the end of the file still counts
            ++chained;
        }
        if (found) {
            if (first)
                *first = head;
            return int64_t(start);
        }
    }
    return -1;
}

MpegXingHeader ReadMpegXingHeader(const uint8_t* frame, size_t size, const MpegFrameHeader& header)
{
    MpegXingHeader x;
    if (header.layer != 3)
        return x;
    // The tag follows the four header bytes and the layer 3 side information, so it sits at offset
    // 36 in an MPEG-1 stereo frame and at 21 in a mono one.
    const size_t side = header.version == 1 ? (header.channels == 1 ? 17 : 32) : (header.channels == 1 ? 9 : 17);
    size_t at = 4 + side;
    if (size < at + 8 || size_t(header.frameBytes) < at + 8)
        return x;
    const bool xing = frame[at] == 'X' && frame[at + 1] == 'i' && frame[at + 2] == 'n' && frame[at + 3] == 'g';
    const bool info = frame[at] == 'I' && frame[at + 1] == 'n' && frame[at + 2] == 'f' && frame[at + 3] == 'o';
    if (!xing && !info)
        return x;
    x.present = true;
    x.vbr = xing;
    const uint32_t flags = BigEndian32(frame + at + 4);
    at += 8;
    if (flags & 1) {
        if (size < at + 4)
            return x;
        x.frames = BigEndian32(frame + at);
        at += 4;
    }
    // The fields are packed: the byte count follows the frame count if there is one, else it comes
    // straight after the flags.
    if (flags & 2) {
        if (size < at + 4)
            return x;
        x.bytes = BigEndian32(frame + at);
    }
    return x;
}

}  // namespace vav
