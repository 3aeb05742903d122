// MPEG audio frame header check used by the stream format detection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Mp3FrameInfo
{
    int version = 0;      // version bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 0;        // 1, 2 or 3
    int bitrate = 0;      // kbit/s
    int sampleRate = 0;   // Hz
    int channels = 0;
};

// Reads the four bytes at p as a big-endian header word; true when it is a valid header.
bool ParseMp3FrameHeader(const uint8_t* p, Mp3FrameInfo* out);
bool ParseMp3FrameHeaderWord(uint32_t word, Mp3FrameInfo* out);

// Offset of the first valid header at 0 .. length-5, or -1.
long FindMp3FrameHeader(const uint8_t* data, size_t length, Mp3FrameInfo* out);

// Length in bytes (padding included) of the frame that starts with the given valid header word.
int Mp3FrameLength(uint32_t word);

// Frame sync: the first header that is followed by further headers of the same stream (version,
// layer, sample rate, mono or not) at the computed frame lengths, `frames` headers in all.
// A lone header pattern inside audio or tag bytes is passed over.
enum class Mp3Sync
{
    kFound,      // *offset (and *out) give the first header of the run
    kNeedMore,   // a candidate (at *offset) runs past the end of the data: decide with more data
    kNone,       // no candidate in the data
};
Mp3Sync FindMp3FrameSync(const uint8_t* data, size_t length, int frames, long* offset, Mp3FrameInfo* out);

// The fields that stay the same over all frames of one stream (version, layer, sample rate,
// mono or not), as one value to compare.
uint32_t Mp3StreamKey(uint32_t word);

// Longest frame of any version, layer and rate (MPEG-2.5 layer II at 160 kbit/s and 8 kHz, padded).
constexpr size_t kMp3MaxFrameLength = 2881;

// For data that ends where a frame ends: the first offset (within the first frame's length)
// from which whole frames follow each other up to exactly the end; length when there is none.
size_t Mp3AlignedStart(const uint8_t* data, size_t length);

// Frame boundaries of a byte stream handed over in arbitrary pieces: passes on whole frames
// only. Bytes before the first frame (a cut frame, tag or header bytes) and bytes where the
// frames break off until the next run of frames are dropped; an incomplete frame at the end
// waits for the next piece.
class CMp3FrameAligner
{
public:
    // Appends the whole frames that the new bytes complete to *frames.
    void Feed(const uint8_t* bytes, size_t count, std::vector<uint8_t>* frames);
    void Reset();
    size_t Pending() const { return m_pending.size(); }

private:
    std::vector<uint8_t> m_pending;
    bool m_synced = false;
    uint32_t m_key = 0;
};
