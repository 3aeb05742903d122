// The table of contents of an audio CD and the records around it: the ".cda" track stub
// that the system shows for each track, the CUE sheet of a disc image and the raw table of
// contents that a drive reports. Everything here is outside input: each parser is bounded
// and cross-checks what it reads. No Windows headers: built natively for the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cdda {

constexpr uint32_t kSectorBytes = 2352;        // one CD-DA sector: 1/75 s of 16-bit stereo
constexpr uint32_t kSectorsPerSecond = 75;
constexpr int kMaxTracks = 99;
constexpr size_t kStubBytes = 44;
constexpr size_t kWaveHeaderBytes = 44;
constexpr size_t kMaxCueBytes = 64 * 1024;
// The longest disc a table may describe: 100 minutes (beyond any real medium).
constexpr uint32_t kMaxDiscSectors = 100 * 60 * kSectorsPerSecond;

struct Track {
    int number = 0;            // 1..99
    bool audio = true;
    uint32_t start = 0;        // first sector (INDEX 01), counted from the disc's first sector
    uint32_t length = 0;       // sectors of the track itself
};

struct Toc {
    std::vector<Track> tracks; // consecutive numbers, ascending starts
    uint32_t leadOut = 0;      // first sector after the last track
};

// A span of sectors: what the source plays.
struct Range {
    uint32_t start = 0;
    uint32_t length = 0;
};

// The 44-byte stub: RIFF "CDDA" with a "fmt " chunk of 24 bytes.
struct CdaStub {
    int track = 0;
    uint32_t serial = 0;
    uint32_t start = 0;        // sector of the track on the disc
    uint32_t length = 0;       // sectors
};

// Reads a stub; false unless it is exactly a well-formed stub of a track 1..99.
bool ParseCdaStub(const uint8_t* data, size_t size, CdaStub* stub);
// Writes the stub of a track (44 bytes).
void WriteCdaStub(const CdaStub& stub, uint8_t out[kStubBytes]);

// Reads a CUE sheet of one binary file of raw CD-DA sectors whose size is `binBytes`.
// Pregaps are INDEX 00 lines: a track ends where the next track's INDEX 00 (or, without one,
// its INDEX 01) begins; the last one at the end of the file. `binName` gets the FILE name,
// which must be a bare file name. On failure `error` says why.
bool ParseCueSheet(const char* text, size_t size, uint64_t binBytes, Toc* toc, std::string* binName,
                   std::string* error);

// The image file that a CUE sheet names in its (single) FILE line: a bare file name, BINARY.
bool CueImageName(const char* text, size_t size, std::string* name);

// Reads the table of contents in the layout of the drive's READ_TOC answer: a big-endian
// length, first and last track, then 8-byte entries (reserved, control/address, track number,
// reserved, address as 0/M/S/F with the 2-second lead-in) ending in the lead-out (0xAA).
// Each track runs to the next one's start.
bool ParseRawToc(const uint8_t* data, size_t size, Toc* toc);

// Checks the table: 1..99 consecutive tracks, ascending starts, lengths inside the disc.
bool TocIsValid(const Toc& toc);

// The whole disc (first track's start to the end of the last audio track) and one track.
Range DiscRange(const Toc& toc);
Range TrackRange(const Toc& toc, size_t index);

// 100-ns units of a number of sectors.
inline int64_t SectorsToTime(uint64_t sectors) { return static_cast<int64_t>(sectors * 10000000ull / kSectorsPerSecond); }

// The canonical 44-byte RIFF/WAVE header of 44.1 kHz 16-bit stereo PCM with `dataBytes` of data.
void WriteWaveHeader(uint64_t dataBytes, uint8_t out[kWaveHeaderBytes]);

} // namespace cdda
