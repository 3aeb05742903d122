// The CD audio tests' virtual disc and CD-ROM drive letters, without the DirectShow base
// classes (for tests of programs that use the disc as a user's CD).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cdtest {

// The disc: its folder (with disc.cue, disc.bin, Track01..03.cda) and each track's PCM as it
// lies on the disc (the source's samples, padded with silence to whole sectors).
struct Disc {
    std::wstring folder;          // ends in a backslash
    std::string cueText;
    std::vector<BYTE> track[3];
    std::vector<BYTE> whole;      // track 1 start to the end: with the pregap's silence
    uint32_t start[3] = {};       // sectors
    uint32_t length[3] = {};
};

// Makes the disc once per test program (a failure is returned as text).
const Disc& TheDisc(std::string* error);
// Burns a disc of three tracks from WAV files (44.1 kHz, 16-bit stereo) with the disc library
// into a new folder below the temporary folder, with the pregaps (1/75-second frames) before
// them, and writes the track stubs; a failure is returned as text.
std::string BurnDisc(const std::string wavs[3], const int pregapFrames[3], Disc* d);
std::string BinDir();
std::wstring Wide(const std::string& s);

// Writes a 44-byte track stub by hand (the layout the system uses for CD tracks).
std::vector<BYTE> StubBytes(int track, uint32_t start, uint32_t length);
bool WriteFileBytes(const std::wstring& path, const void* data, size_t size);

// Maps a drive letter of type CD-ROM onto a folder through Wine's mount manager (a
// dosdevices link and the drive-type value, as the configuration tool makes them).
// Returns the letter, or 0 with `error` set.
wchar_t MapCdDrive(const std::wstring& folder, std::string* error);
// The same for a hard-disk volume; a letter that already shows the folder is used again.
wchar_t MapDiskDrive(const std::wstring& folder, std::string* error);
void UnmapDrive(wchar_t letter);

} // namespace cdtest
