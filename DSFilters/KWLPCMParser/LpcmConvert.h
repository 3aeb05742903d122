// DVD linear PCM to 16-bit little-endian PCM: the high 16 bits of every sample.
// DVD LPCM stores its 20- and 24-bit samples (in frame and channel order) in groups: four
// samples, or two for a single channel. A group holds the high 16 bits of its samples
// (big-endian) first, then their low-order bits (4 bits each for 20-bit, 8 bits each for
// 24-bit samples). 16-bit samples are plain big-endian values, taken a frame at a time: a
// packet may end after any frame, and a frame carried over to the next packet would move
// every later sample out of the packet it came in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lpcm {

inline size_t SamplesPerGroup(int bits, int channels) { return bits == 16 ? size_t(channels) : channels == 1 ? 2 : 4; }

// Bytes of one group; 0 for a layout this code does not convert.
inline size_t GroupBytes(int bits, int channels)
{
    if (channels < 1 || channels > 8)
        return 0;
    size_t n = SamplesPerGroup(bits, channels);
    switch (bits) {
    case 16: return n * 2;
    case 20: return n * 5 / 2;
    case 24: return n * 3;
    default: return 0;
    }
}

// Converts whole groups of in (inBytes) into out (outCapacity bytes); returns the input
// bytes used. *outBytes receives the bytes written; never more than outCapacity.
inline size_t Convert(const uint8_t* in, size_t inBytes, int bits, int channels, uint8_t* out, size_t outCapacity,
                      size_t* outBytes)
{
    *outBytes = 0;
    size_t group = GroupBytes(bits, channels);
    if (!group)
        return 0;
    size_t high = SamplesPerGroup(bits, channels) * 2;   // the high parts of a group
    size_t groups = inBytes / group;
    if (groups > outCapacity / high)
        groups = outCapacity / high;
    for (size_t g = 0; g < groups; ++g) {
        const uint8_t* s = in + g * group;
        uint8_t* d = out + g * high;
        for (size_t i = 0; i < high; i += 2) {
            d[i] = s[i + 1];
            d[i + 1] = s[i];
        }
    }
    *outBytes = groups * high;
    return groups * group;
}

}  // namespace lpcm
