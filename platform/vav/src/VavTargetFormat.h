// What the format object writes: the kind of target with its parameters, the names it gives
// them, and the table of Windows Media Audio profiles it lists.
#pragma once

#include <string>

#include "VavPcmConvert.h"

namespace vav {

enum class TargetKind { None, Pcm, Mp2, Mp3, Ogg, Wma };

struct TargetFormat {
    TargetKind kind = TargetKind::None;
    PcmLayout layout{44100, 2};
    int bitrate = 128;      // kbit/s (MP2, MP3, Ogg Vorbis)
    int minBitrate = 0;     // kbit/s, 0 = none (Ogg Vorbis)
    int maxBitrate = 0;
    int wmaProfile = 1;     // 1 .. WmaProfileCount()
};

// A file name's extension with its dot, in lower case ("" when the name has none).
std::wstring LowerExtension(const std::wstring& path);
// The kind a file name asks for by its extension (".wav", ".mp3", ".ogg", ".mp2", ".wma");
// None for any other.
TargetKind KindFromExtension(const std::wstring& path);
// The defaults of a kind chosen by extension alone: 44.1 kHz stereo, 128 kbit/s.
TargetFormat DefaultTarget(TargetKind kind);

// True for the kinds an encoder exists for here (WAV, MP3, Ogg Vorbis).
bool KindHasEncoder(TargetKind kind);

// A description such as "MPEG Layer-3, 192 kBit/s, 44100 Hz, Stereo" (code page 1252).
std::string DescribeTarget(const TargetFormat& target);
// A decoded source: its wave format's name with rate and channels.
std::string DescribeSource(const char* formatName, PcmLayout layout);

int WmaProfileCount();
// Profile n (1-based) and its name; an index outside the table gives the first profile.
std::string WmaProfileName(int n);
PcmLayout WmaProfileLayout(int n);

// The MPEG audio sample rates.
bool IsMpegRate(int rate);

}  // namespace vav
