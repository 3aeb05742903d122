/*
 * Turns AC-3 bytes that arrive in pieces of any size into interleaved 16-bit PCM, one frame of
 * 1536 samples a channel at a time. Append queues bytes; NextFrame, called until it returns 0,
 * looks for a sync word, lets liba52 decode the frame and sorts the channels into the output
 * layout. The buffer, the read position and the stream base move together, so a frame's start is a
 * position in the whole stream, even after Reset.
 */
#include "Ac3Stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <a52dec/a52.h>
}

namespace {

// Speaker bits of the WAVE channel mask.
enum : uint32_t { FL = 0x1, FR = 0x2, FC = 0x4, LFE = 0x8, BL = 0x10, BR = 0x20, BC = 0x100 };

// liba52's channel order for each channel mode (its LFE channel, when present, comes first).
int ModeChannels(int mode, uint32_t out[5])
{
    switch (mode & A52_CHANNEL_MASK) {
    case A52_CHANNEL:
    // In this mode the two channels are independent mono programmes; they go out as left and
    // right.
    case A52_STEREO:
    case A52_DOLBY: out[0] = FL; out[1] = FR; return 2;
    case A52_MONO:
    case A52_CHANNEL1:
    case A52_CHANNEL2: out[0] = FC; return 1;
    case A52_3F: out[0] = FL; out[1] = FC; out[2] = FR; return 3;
    case A52_2F1R: out[0] = FL; out[1] = FR; out[2] = BC; return 3;
    case A52_3F1R: out[0] = FL; out[1] = FC; out[2] = FR; out[3] = BC; return 4;
    case A52_2F2R: out[0] = FL; out[1] = FR; out[2] = BL; out[3] = BR; return 4;
    case A52_3F2R: out[0] = FL; out[1] = FC; out[2] = FR; out[3] = BL; out[4] = BR; return 5;
    default: return 0;
    }
}

int FlagsForChannels(int channels)
{
    switch (channels) {
    case 1: return A52_MONO;
    case 2: return A52_STEREO;
    case 3: return A52_3F;
    case 4: return A52_2F2R;
    case 5: return A52_3F2R;
    default: return A52_3F2R | A52_LFE;
    }
}

// Scales, rounds and saturates: 0.5 gives 16384, while 1.0 would give 32768 and is held at 32767.
// Without the limits a loud peak would wrap to the opposite sign.
inline int16_t ToPcm16(float v)
{
    float s = v * 32768.0f;
    if (s >= 32767.0f)
        return 32767;
    if (s <= -32768.0f)
        return -32768;
    return int16_t(lrintf(s));
}

inline a52_state_t* A52(void* p) { return static_cast<a52_state_t*>(p); }

}  // namespace

bool Ac3Stream::LayoutForChannels(int channels, uint32_t* mask)
{
    static const uint32_t kMasks[7] = {0, FC, FL | FR, FL | FR | FC, FL | FR | BL | BR, FL | FR | FC | BL | BR,
                                       FL | FR | FC | LFE | BL | BR};
    if (channels < 1 || channels > 6)
        return false;
    if (mask)
        *mask = kMasks[channels];
    return true;
}

Ac3Stream::Ac3Stream() : m_state(a52_init(0)) {}

Ac3Stream::~Ac3Stream()
{
    if (m_state)
        a52_free(A52(m_state));
}

// The base takes in the discarded bytes, so m_bufBase plus the buffer size still equals m_appended
// and later frame positions stay right.
void Ac3Stream::Reset()
{
    m_bufBase += m_buf.size();
    m_buf.clear();
    m_pos = 0;
    m_broken = 0;
}

void Ac3Stream::Append(const uint8_t* data, size_t cb)
{
    // Drop what has been read before growing the buffer.
    if (m_pos > 0 && m_pos >= m_buf.size() / 2) {
        // With 1000 bytes held and 600 read, 400 move to the front, the base grows by 600 and
        // m_pos returns to 0: the sum of base and position is unchanged. Waiting for half keeps
        // such moves rare.
        m_buf.erase(m_buf.begin(), m_buf.begin() + ptrdiff_t(m_pos));
        m_bufBase += m_pos;
        m_pos = 0;
    }
    m_buf.insert(m_buf.end(), data, data + cb);
    m_appended += cb;
}

// Needs 7 readable bytes at h. Either pointer may be null, and neither target is written when 0 is
// returned. A 3F2R stream with LFE counts as 5 + 1 = 6 channels.
int Ac3Stream::SyncInfo(const uint8_t* h, int* rate, int* channels)
{
    int flags = 0, sr = 0, br = 0;
    int len = a52_syncinfo(const_cast<uint8_t*>(h), &flags, &sr, &br);
    if (len <= 0)
        return 0;
    uint32_t order[5];
    int n = ModeChannels(flags, order);
    if (rate)
        *rate = sr;
    if (channels)
        *channels = n + ((flags & A52_LFE) ? 1 : 0);
    return len;
}

int Ac3Stream::NextFrame(std::vector<int16_t>& pcm, uint64_t* frameStart, int* rate)
{
    if (!m_state)
        return 0;
    for (;;) {
        // Find a sync frame whose header parses and whose whole length is buffered.
        while (m_pos + 7 <= m_buf.size() && !(m_buf[m_pos] == 0x0B && m_buf[m_pos + 1] == 0x77))
            ++m_pos;
        // The header takes 7 bytes. m_pos stays where it is, so the next Append can complete a
        // header or frame that was cut off.
        if (m_pos + 7 > m_buf.size())
            return 0;
        int flags = 0, sr = 0, br = 0;
        int len = a52_syncinfo(&m_buf[m_pos], &flags, &sr, &br);
        if (len <= 0) {
            ++m_pos;
            continue;
        }
        if (m_pos + size_t(len) > m_buf.size())
            return 0;
        uint8_t* frame = &m_buf[m_pos];
        uint64_t start = m_bufBase + m_pos;

        int want = FlagsForChannels(m_outChannels) | A52_ADJUST_LEVEL;
        if (m_outChannels > 2)
            want &= ~A52_ADJUST_LEVEL;   // no downmix: full-scale channels
        // In and out: liba52 replaces the wanted mode with the one it really delivers, for example
        // mono for a mono stream when stereo was asked for. The channel mapping below must
        // therefore use got, not want.
        int got = want;
        sample_t level = 1.0f;
        if (a52_frame(A52(m_state), frame, &got, &level, 0.0f) != 0) {
            ++m_broken;
            ++m_pos;   // resynchronise inside the broken frame's bytes
            continue;
        }
        a52_dynrng(A52(m_state), nullptr, nullptr);   // no dynamic-range compression

        // Where each decoded channel goes in the output layout.
        uint32_t outMask = 0;
        LayoutForChannels(m_outChannels, &outMask);
        int outIndex[6];
        int nIn = 0;
        uint32_t order[5];
        int nMode = ModeChannels(got, order);
        // The slot is the number of layout speakers with a lower mask bit. In 5.1 (0x3F), BL is
        // 0x10 with four bits set below it, so it gets slot 4; a speaker outside the layout gives
        // -1 and is skipped.
        auto slotOf = [&](uint32_t bit) -> int {
            if (!(outMask & bit))
                return -1;
            int k = 0;
            for (uint32_t b = 1; b < bit; b <<= 1)
                if (outMask & b)
                    ++k;
            return k;
        };
        if (got & A52_LFE)
            outIndex[nIn++] = slotOf(LFE);
        for (int i = 0; i < nMode; ++i) {
            int k = slotOf(order[i]);
            // A mono stream into a stereo or wider layout feeds both fronts.
            if (k < 0 && order[i] == FC)
                k = slotOf(FL);
            outIndex[nIn++] = k;
        }
        bool monoToBoth = nMode == 1 && !(outMask & FC) && (outMask & FR);

        const int nOut = m_outChannels;
        // Starting from silence matters: a stereo stream in a 5.1 layout writes two slots and
        // leaves the other four at zero.
        pcm.assign(size_t(1536) * size_t(nOut), 0);
        sample_t* s = a52_samples(A52(m_state));
        bool ok = true;
        for (int block = 0; block < 6; ++block) {
            if (a52_block(A52(m_state)) != 0) {
                ok = false;
                break;
            }
            for (int c = 0; c < nIn; ++c) {
                int k = outIndex[c];
                if (k < 0)
                    continue;
                const sample_t* src = s + 256 * c;
                // liba52 holds 256 samples per channel one after another, the output is
                // interleaved: block 2, six channels, slot 3 starts at 2 * 256 * 6 + 3 = 3075.
                int16_t* dst = pcm.data() + size_t(block) * 256 * size_t(nOut) + size_t(k);
                for (int i = 0; i < 256; ++i)
                    dst[size_t(i) * size_t(nOut)] = ToPcm16(src[i]);
                if (monoToBoth && c == nIn - 1) {
                    int16_t* dst2 = dst + 1;
                    for (int i = 0; i < 256; ++i)
                        dst2[size_t(i) * size_t(nOut)] = dst[size_t(i) * size_t(nOut)];
                }
            }
        }
        // The header was good, so a frame with a bad block is skipped by its full length. pcm then
        // holds partial data, which counts only when 1 is returned.
        m_pos += size_t(len);
        if (!ok) {
            ++m_broken;
            continue;
        }
        if (frameStart)
            *frameStart = start;
        if (rate)
            *rate = sr;
        return 1;
    }
}
