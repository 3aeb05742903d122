/*
 * Finds MPEG audio frames in a raw byte stream and cuts the stream at their borders. A header is
 * handled as one big-endian 32-bit word, from which come the frame's length, hence the place of
 * the next header, and a key that stays the same throughout a stream. The searches follow this
 * chain from frame to frame. CMp3FrameAligner keeps unfinished bytes between calls, so its input
 * may be split anywhere.
 */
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

// Example: 0xFFFB9064 is MPEG-1 Layer III, 128 kbit/s, 44100 Hz, two channels. out may be null
// when only the check is wanted.
bool ParseMp3FrameHeaderWord(uint32_t w, Mp3FrameInfo* out)
{
    if (w < 0xFFE00000u)
        return false;
    const int version = (w >> 19) & 3;
    const int layerBits = (w >> 17) & 3;
    const int bitrateIndex = (w >> 12) & 15;
    const int rateIndex = (w >> 10) & 3;
    const int emphasis = w & 3;
    // Reserved values are refused, and so is bitrate index 0 (free format), because the table has
    // no rate from which to compute a frame length.
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 ||
        emphasis == 2)
        return false;
    if (out)
    {
        // MPEG-2.5 (version bits 00) has the standard's 11025/12000/8000.
        static const int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
        out->version = version;
        out->layer = 4 - layerBits;
        // Version 1 is already refused, so this bit is set only for MPEG-1; MPEG-2 and 2.5 share
        // the second table.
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

namespace {

uint32_t HeaderWord(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

} // namespace

// Version, layer, sample-rate index and whether the channel mode is mono (stereo and joint
// stereo may alternate, and so may the bitrate).
uint32_t Mp3StreamKey(uint32_t w)
{
    // 0xFFFB9064 gives 0xFFFA0000, and so does the same header at another bitrate; a mono one
    // gives 0xFFFA0001. The mask leaves bit 0 free for that flag.
    return (w & 0xFFFE0C00u) | (((w >> 6) & 3) == 3 ? 1u : 0u);
}

int Mp3FrameLength(uint32_t w)
{
    Mp3FrameInfo info;
    if (!ParseMp3FrameHeaderWord(w, &info) || info.sampleRate <= 0)
        return 0;
    const int padding = (w >> 9) & 1;
    const long bits = long(info.bitrate) * 1000;
    if (info.layer == 1)
        return int((12 * bits / info.sampleRate + padding) * 4);
    // Layer III of MPEG-2 and 2.5 carries 576 samples per frame, the others 1152.
    const int factor = (info.layer == 3 && info.version != 3) ? 72 : 144;
    // 128 kbit/s at 44100 Hz gives 417 bytes, or 418 with padding, header included.
    return int(factor * bits / info.sampleRate + padding);
}

// Looks for a run of matching headers. With 3 frames of 417 bytes it needs 838 bytes from the
// first header on, as the last frame need not be complete. kNeedMore also sets offset, to the
// undecided candidate; kNone leaves it untouched, and out is filled only on kFound.
Mp3Sync FindMp3FrameSync(const uint8_t* data, size_t length, int frames, long* offset, Mp3FrameInfo* out)
{
    if (!data)
        return Mp3Sync::kNone;
    if (frames < 1)
        frames = 1;
    bool needMore = false;
    for (size_t i = 0; i + 4 <= length; ++i)
    {
        if (data[i] != 0xFF || !ParseMp3FrameHeader(data + i, nullptr))
            continue;
        const uint32_t first = HeaderWord(data + i);
        size_t at = i;
        uint32_t word = first;
        int seen = 1;
        bool broken = false;
        while (seen < frames)
        {
            at += size_t(Mp3FrameLength(word));
            if (at + 4 > length)
                break;
            word = HeaderWord(data + at);
            if (!ParseMp3FrameHeaderWord(word, nullptr) || Mp3StreamKey(word) != Mp3StreamKey(first))
            {
                broken = true;
                break;
            }
            ++seen;
        }
        if (broken)
            continue;
        if (seen < frames)
        {
            // The earliest candidate decides; a later one is only looked at once it is ruled out.
            needMore = true;
            if (offset)
                *offset = long(i);
            break;
        }
        if (offset)
            *offset = long(i);
        if (out)
            ParseMp3FrameHeaderWord(first, out);
        return Mp3Sync::kFound;
    }
    return needMore ? Mp3Sync::kNeedMore : Mp3Sync::kNone;
}

// Returns the first offset from which whole frames end exactly at length, or length if there is
// none. A 100-byte remnant before two 417-byte frames gives 100.
size_t Mp3AlignedStart(const uint8_t* data, size_t length)
{
    if (!data)
        return length;
    for (size_t start = 0; start + 4 <= length && start <= kMp3MaxFrameLength; ++start)
    {
        if (data[start] != 0xFF)
            continue;
        size_t at = start;
        while (at + 4 <= length)
        {
            const int frame = Mp3FrameLength(HeaderWord(data + at));
            if (frame <= 0)
                break;
            at += size_t(frame);
        }
        if (at == length)
            return start;
    }
    return length;
}

void CMp3FrameAligner::Reset()
{
    m_pending.clear();
    m_synced = false;
    m_key = 0;
}

// Appends whole frames to the caller's vector without clearing it; bytes outside a run are
// dropped.
void CMp3FrameAligner::Feed(const uint8_t* bytes, size_t count, std::vector<uint8_t>* frames)
{
    if (bytes && count)
        m_pending.insert(m_pending.end(), bytes, bytes + count);
    const uint8_t* data = m_pending.data();
    const size_t length = m_pending.size();
    size_t pos = 0;
    for (;;)
    {
        if (!m_synced)
        {
            // A run of three frames marks the stream; bytes before it are no frame of it.
            constexpr int kSyncFrames = 3;
            long at = -1;
            const Mp3Sync sync = FindMp3FrameSync(data + pos, length - pos, kSyncFrames, &at, nullptr);
            if (sync == Mp3Sync::kNone)
            {
                pos = length > pos + 3 ? length - 3 : pos;   // a header may begin in the last bytes
                break;
            }
            // For kNeedMore too, this is the candidate's offset, so its bytes stay pending for the
            // next call.
            pos += size_t(at);
            if (sync == Mp3Sync::kNeedMore)
                break;
            m_synced = true;
            m_key = Mp3StreamKey(HeaderWord(data + pos));
        }
        while (pos + 4 <= length)
        {
            const uint32_t word = HeaderWord(data + pos);
            const int frame = Mp3FrameLength(word);
            if (frame <= 0 || Mp3StreamKey(word) != m_key)
            {
                m_synced = false;   // the frames broke off: find the next run
                break;
            }
            if (pos + size_t(frame) > length)
                break;
            frames->insert(frames->end(), data + pos, data + pos + frame);
            pos += size_t(frame);
        }
        // While synced, only more input helps. Otherwise the search resumes at pos, and it
        // advances because a found run always holds its first frame completely.
        if (m_synced || pos + 4 > length)
            break;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + ptrdiff_t(pos));
}
