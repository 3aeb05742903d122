// Stream description records that the DVD source fills for its callers. They cross
// module boundaries: exact byte layout, little-endian, no pointers.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)

struct DvdVideoStreamInfo {
    uint32_t dwSize;          // 120
    uint32_t dwStreamId;      // pin's stream id; 0 when filled from the title set
    uint8_t reserved1[80];
    uint32_t dwCodingMode;    // 1 = MPEG-1, 2 = MPEG-2
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint32_t dwAspectX;       // 4, 16 or 1
    uint32_t dwAspectY;       // 3, 9 or 1
    uint32_t reserved2;
    double dFrameRate;        // 30.0 or 25.0
};

struct DvdAudioStreamInfo {
    uint32_t dwSize;          // 188
    uint32_t dwStreamId;
    char szDescription[80];
    uint16_t wLanguageCode;   // first letter in the low byte
    uint16_t reserved1;
    uint32_t reserved2;
    char szLanguage[80];
    uint32_t dwCodingMode;    // 0 AC-3, 2 MPEG-1, 3 MPEG-2 extension, 4 LPCM, 6 DTS
    uint32_t dwChannels;
    uint32_t reserved3;
};

struct DvdSubpictureInfo {
    uint32_t dwSize;          // 180
    uint32_t dwStreamId;      // 0x20 + n
    uint8_t reserved1[80];
    uint32_t dwLanguageCode;  // first letter in the low byte
    uint32_t reserved2;
    char szLanguage[80];
    uint32_t reserved3;
};

#pragma pack(pop)

static_assert(sizeof(DvdVideoStreamInfo) == 120, "DvdVideoStreamInfo layout");
static_assert(offsetof(DvdVideoStreamInfo, dwCodingMode) == 88, "DvdVideoStreamInfo layout");
static_assert(offsetof(DvdVideoStreamInfo, dFrameRate) == 112, "DvdVideoStreamInfo layout");
static_assert(sizeof(DvdAudioStreamInfo) == 188, "DvdAudioStreamInfo layout");
static_assert(offsetof(DvdAudioStreamInfo, wLanguageCode) == 88, "DvdAudioStreamInfo layout");
static_assert(offsetof(DvdAudioStreamInfo, szLanguage) == 96, "DvdAudioStreamInfo layout");
static_assert(offsetof(DvdAudioStreamInfo, dwCodingMode) == 176, "DvdAudioStreamInfo layout");
static_assert(sizeof(DvdSubpictureInfo) == 180, "DvdSubpictureInfo layout");
static_assert(offsetof(DvdSubpictureInfo, dwLanguageCode) == 88, "DvdSubpictureInfo layout");
static_assert(offsetof(DvdSubpictureInfo, szLanguage) == 96, "DvdSubpictureInfo layout");
