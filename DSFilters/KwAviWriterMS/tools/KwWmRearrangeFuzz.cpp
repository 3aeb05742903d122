// Fuzz target (libFuzzer, native build with sanitizers) of the MPEG-4 header rearrangement:
// the input is split into frames (a length byte and a key bit each) run through one state;
// every accepted frame's output must start at a picture start code (other frames) or with
// the saved sequence header (key frames), end with the frame's tail, and codec data found in
// a key frame must be part of that frame's output.
#include "core/Mpeg4Rearrange.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kwmp4::RearrangeState st;
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < size) {
        const uint8_t head = data[i++];
        const bool key = head & 0x80;
        size_t n = head & 0x7F;
        if (n > size - i)
            n = size - i;
        const uint8_t* frame = data + i;
        i += n;
        const bool hadNoCodecData = st.codecData.empty();
        const kwmp4::Result r = kwmp4::Rearrange(n ? frame : nullptr, n, key, st, out);
        if (r != kwmp4::Result::Ok)
            continue;
        const std::vector<uint8_t>& seq = st.sequenceHeader;
        const size_t prefix = key ? seq.size() : 0;
        if (out.size() < prefix + 4 || (key && memcmp(out.data(), seq.data(), seq.size()) != 0))
            abort();
        const uint8_t* vop = out.data() + prefix;
        if (vop[0] != 0 || vop[1] != 0 || vop[2] != 1 || vop[3] != 0xB6)
            abort();
        const size_t tail = out.size() - prefix;
        if (tail > n || memcmp(frame + (n - tail), vop, tail) != 0)
            abort();
        if (key && hadNoCodecData && !st.codecData.empty() &&
            std::search(out.begin(), out.end(), st.codecData.begin(), st.codecData.end()) == out.end())
            abort();
    }
    return 0;
}
