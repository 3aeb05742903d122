// Records of the RIFF AVI format and its OpenDML extension, as they lie in the file
// (little-endian, packed). Free of Windows headers so the writer core builds anywhere.
#pragma once
#include <cstddef>
#include <cstdint>

namespace KwAvi {

// Puts the first character in the lowest byte, so a little-endian write stores the letters in
// reading order: 'RIFF' is 0x46464952. The casts through uint8_t keep a negative char from
// spreading its sign into the other bytes.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

constexpr uint32_t kFccRIFF = MakeFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kFccLIST = MakeFourCC('L', 'I', 'S', 'T');
// The trailing space is part of the code, which must have four characters; case matters too.
constexpr uint32_t kFccAVI  = MakeFourCC('A', 'V', 'I', ' ');
constexpr uint32_t kFccAVIX = MakeFourCC('A', 'V', 'I', 'X');
constexpr uint32_t kFcchdrl = MakeFourCC('h', 'd', 'r', 'l');
constexpr uint32_t kFccavih = MakeFourCC('a', 'v', 'i', 'h');
constexpr uint32_t kFccstrl = MakeFourCC('s', 't', 'r', 'l');
constexpr uint32_t kFccstrh = MakeFourCC('s', 't', 'r', 'h');
constexpr uint32_t kFccstrf = MakeFourCC('s', 't', 'r', 'f');
constexpr uint32_t kFccJUNK = MakeFourCC('J', 'U', 'N', 'K');
constexpr uint32_t kFccodml = MakeFourCC('o', 'd', 'm', 'l');
constexpr uint32_t kFccdmlh = MakeFourCC('d', 'm', 'l', 'h');
constexpr uint32_t kFccmovi = MakeFourCC('m', 'o', 'v', 'i');
constexpr uint32_t kFccidx1 = MakeFourCC('i', 'd', 'x', '1');
constexpr uint32_t kFccindx = MakeFourCC('i', 'n', 'd', 'x');
constexpr uint32_t kFccvids = MakeFourCC('v', 'i', 'd', 's');
constexpr uint32_t kFccauds = MakeFourCC('a', 'u', 'd', 's');
// The two digits are the stream number, so these identifiers fit stream 0 only; 'dc' marks
// compressed pictures and 'db' uncompressed ones.
constexpr uint32_t kFcc00dc = MakeFourCC('0', '0', 'd', 'c');
constexpr uint32_t kFcc00db = MakeFourCC('0', '0', 'd', 'b');
constexpr uint32_t kFccDIVX = MakeFourCC('D', 'I', 'V', 'X');

constexpr uint32_t kAvifHasIndex   = 0x10;
constexpr uint32_t kAvifIsInterleaved = 0x100;
// Belongs in the flags of an index entry. It has the same value as kAvifHasIndex, which belongs in
// the main header, so the two are easily confused.
constexpr uint32_t kAviifKeyFrame  = 0x10;

#pragma pack(push, 1)
// Holds the chunk's content only; the identifier and size that precede it in the file are not
// members.
struct AVISTREAMHEADER {
    uint32_t fccType;
    uint32_t fccHandler;
    uint32_t dwFlags;
    uint16_t wPriority;
    uint16_t wLanguage;
    uint32_t dwInitialFrames;
    // dwRate divided by dwScale gives the units per second, for example 25000 / 1000 = 25 frames.
    uint32_t dwScale;
    uint32_t dwRate;
    uint32_t dwStart;
    uint32_t dwLength;
    uint32_t dwSuggestedBufferSize;
    uint32_t dwQuality;
    uint32_t dwSampleSize;
    // Four 16-bit values, 8 bytes in all. A Windows RECT has 32-bit members and would make the
    // record 64 bytes instead of 56.
    struct {
        int16_t left, top, right, bottom;
    } rcFrame;
};

struct MainAVIHeader {
    uint32_t dwMicroSecPerFrame;
    uint32_t dwMaxBytesPerSec;
    uint32_t dwPaddingGranularity;
    uint32_t dwFlags;
    uint32_t dwTotalFrames;
    uint32_t dwInitialFrames;
    uint32_t dwStreams;
    uint32_t dwSuggestedBufferSize;
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint32_t dwReserved[4];
};

struct AVIINDEXENTRY {
    uint32_t ckid;
    uint32_t dwFlags;
    // Only 32 bits wide, so this index cannot reach past 4 GiB; the OpenDML records below use
    // 64-bit offsets for that.
    uint32_t dwChunkOffset;
    uint32_t dwChunkLength;
};

// OpenDML super index ('indx', index of indexes) header and entry.
struct AVISUPERINDEXHEADER {
    uint32_t fcc;
    uint32_t cb;
    // Entry size in 32-bit words: 4 for the 16-byte super index entry, 2 for the 8-byte standard
    // one.
    uint16_t wLongsPerEntry;
    uint8_t  bIndexSubType;
    uint8_t  bIndexType;
    uint32_t nEntriesInUse;
    uint32_t dwChunkId;
    uint32_t dwReserved[3];
};
struct AVISUPERINDEXENTRY {
    // Absolute file position of a standard index chunk, with dwSize giving the size of that chunk
    // and not of the media data it lists.
    uint64_t qwOffset;
    uint32_t dwSize;
    uint32_t dwDuration;
};

// OpenDML standard index ('ix##', index of chunks) header and entry.
struct AVISTDINDEXHEADER {
    uint32_t fcc;
    uint32_t cb;
    uint16_t wLongsPerEntry;
    uint8_t  bIndexSubType;
    uint8_t  bIndexType;
    uint32_t nEntriesInUse;
    uint32_t dwChunkId;
    // Added to each entry's 32-bit dwOffset to get a file position. It lies at offset 20, which is
    // not a multiple of 8, so without the packing it would move to 24.
    uint64_t qwBaseOffset;
    uint32_t dwReserved;
};
struct AVISTDINDEXENTRY {
    uint32_t dwOffset;
    // The top bit is set for a chunk that is not a key frame; the lower 31 bits are the size.
    uint32_t dwSize;
};
#pragma pack(pop)

// The records are laid out as in the file, so a changed member or lost packing must stop the build
// rather than produce unreadable files.
static_assert(sizeof(AVISTREAMHEADER) == 56 && offsetof(AVISTREAMHEADER, dwScale) == 20 &&
              offsetof(AVISTREAMHEADER, rcFrame) == 48);
static_assert(sizeof(MainAVIHeader) == 56 && offsetof(MainAVIHeader, dwWidth) == 32);
static_assert(sizeof(AVIINDEXENTRY) == 16);
static_assert(sizeof(AVISUPERINDEXHEADER) == 32 && sizeof(AVISUPERINDEXENTRY) == 16);
static_assert(sizeof(AVISTDINDEXHEADER) == 32 && offsetof(AVISTDINDEXHEADER, qwBaseOffset) == 20);
static_assert(sizeof(AVISTDINDEXENTRY) == 8);

// Values for bIndexType: the first marks an index whose entries point to other indexes, the second
// one whose entries point to chunks.
constexpr uint32_t kIndexTypeIndexes = 0x00;
constexpr uint32_t kIndexTypeChunks  = 0x01;

} // namespace KwAvi
