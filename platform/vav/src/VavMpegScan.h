// Finding the MPEG audio stream of a file by its frame headers, free of Windows headers (the
// MP3 reader uses it; it also builds natively for fuzzing). A stream begins where several
// frames follow one another exactly, each header agreeing with the first in version, layer
// and rate: a single header-like pattern in random data or in a damaged file's junk is not
// taken for one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vav {

struct MpegFrameHeader {
    int version = 0;            // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
    int layer = 0;              // 1 to 3
    int rate = 0;               // Hz
    int bitrate = 0;            // kbit/s
    int channels = 0;           // 1 or 2
    int frameBytes = 0;         // header included
    int samplesPerFrame = 0;
    bool SameStream(const MpegFrameHeader& o) const
    {
        return version == o.version && layer == o.layer && rate == o.rate;
    }
};

// The header in the four bytes at `p`; false for anything that is not a complete frame header
// (free-format and reserved values included).
bool ParseMpegFrameHeader(const uint8_t* p, size_t size, MpegFrameHeader* out);

// The offset of the first frame in `data` that begins a run of `runFrames` chained frames, or of
// fewer that end exactly at `dataEnd` (a short file); -1 when there is none. `atEnd` tells
// whether `data` reaches the end of the file's audio.
int64_t FindMpegStream(const uint8_t* data, size_t size, bool atEnd, int runFrames, MpegFrameHeader* first);

// The LAME/Xing header a stream's first frame may hold in place of audio: "Xing" (variable
// bitrate) or "Info" (constant), with the fields it has (0 where absent).
struct MpegXingHeader {
    bool present = false;
    bool vbr = false;           // "Xing"
    uint32_t frames = 0;
    uint32_t bytes = 0;
};
MpegXingHeader ReadMpegXingHeader(const uint8_t* frame, size_t size, const MpegFrameHeader& header);

}  // namespace vav
