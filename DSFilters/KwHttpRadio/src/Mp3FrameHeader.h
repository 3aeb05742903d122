// MPEG audio frame header check used by the stream format detection.
#pragma once

#include <cstddef>
#include <cstdint>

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
