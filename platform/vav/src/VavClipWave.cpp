// Wave data as the clipboard hands it over (see VavClipWave.h).
#include "VavClipWave.h"

#include <algorithm>
#include <cstring>

#include "VavTrace.h"

namespace vav {

namespace {

// Little-endian and read by bytes, so the address needs no alignment. The top byte is made
// unsigned before the shift, as 0x80 or more would not fit a signed int.
uint32_t Get32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

HRESULT ParseWave(const unsigned char* p, size_t size, PcmLayout* layout, std::vector<int16_t>& out)
{
    if (size < 12 || std::memcmp(p, "RIFF", 4) || std::memcmp(p + 8, "WAVE", 4)) return VAV_TRACE_HR(E_FAIL);
    size_t at = 12;
    int bits = 0;
    bool haveFmt = false;
    while (at + 8 <= size) {
        const unsigned char* c = p + at;
        const size_t len = Get32(c + 4);
        const size_t body = at + 8;
        // A chunk may claim more bytes than the block holds, so reads stay within what is there.
        const size_t avail = std::min(len, size - body);
        if (!std::memcmp(c, "fmt ", 4)) {
            if (avail < 16) return VAV_TRACE_HR(E_FAIL);
            const uint16_t tag = Get16(c + 8);
            layout->channels = Get16(c + 10);
            layout->rate = int(std::min<uint32_t>(Get32(c + 12), 0x7FFFFFFF));
            bits = Get16(c + 22);
            bool pcm = tag == 1;
            // Offset 24 of the chunk's body, where the sub-format's GUID begins with the format
            // tag.
            if (tag == 0xFFFE && avail >= 40) pcm = Get16(c + 32) == 1;  // extensible: its sub-format
            if (!pcm || (bits != 16 && bits != 8) || !layout->Valid()) return VAV_TRACE_HR(E_FAIL);
            haveFmt = true;
        } else if (!std::memcmp(c, "data", 4)) {
            if (!haveFmt) return VAV_TRACE_HR(E_FAIL);
            const size_t frameBytes = size_t(layout->channels) * size_t(bits / 8);
            // Whole frames only: 10 bytes of 16-bit stereo give 10 / 4 = 2 frames, so 4 samples.
            const size_t n = avail / frameBytes * size_t(layout->channels);
            out.resize(n);
            const unsigned char* d = c + 8;
            if (bits == 16 && n) std::memcpy(out.data(), d, n * 2);
            else for (size_t i = 0; i < n; ++i) out[i] = int16_t((int(d[i]) - 128) << 8);
            return S_OK;
        }
        if (len > size - body) break;
        // Chunks start at even offsets, so a body of 17 bytes is followed by one byte of padding.
        at = body + len + (len & 1);
    }
    return VAV_TRACE_HR(E_FAIL);
}

}  // namespace vav
