// JPEG decoding through libjpeg into bottom-up DIB rows. Pure logic (no Windows headers), so
// it is also fuzzed natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedJpeg {
    int width = 0;
    int height = 0;
    int bpp = 0;                 // 1, 4, 8 or 24
    int colors = 0;              // colour table entries (2, 16, 256 or 0)
    std::vector<uint8_t> table;  // colors x (blue, green, red, 0)
    std::vector<uint8_t> bits;   // rows bottom-up, each padded to 4 bytes
    std::string message;         // why decoding failed
};

// From a file opened for binary reading, or from memory. False when the data cannot be
// decoded (the message says why) or the picture is larger than 65500 pixels a side or 512 MB.
bool DecodeJpegFile(const char* path, DecodedJpeg& out);
bool DecodeJpegMemory(const uint8_t* data, size_t size, DecodedJpeg& out);
