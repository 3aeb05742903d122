// Values of the general settings page, free of window code: the bandwidth choices, the
// profile keys with their defaults, the track pause bounds and the shortened music folder
// the naming choices show.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace sonvix {

struct BandwidthChoice {
    const char* text;  // nullptr: the "Benutzerdefiniert" string of the string table
    int kbit;          // 0 for the user's own value
};
// The bandwidth combo's items in order; the last is the user's own value.
constexpr BandwidthChoice kBandwidthChoices[] = {
    {"Modem (56 Kbit)", 56},       {"ISDN (64 Kbit)", 64},         {"ISDN 2x (128 Kbit)", 128},
    {"DSL (256 Kbit)", 256},       {"DSL (384 Kbit)", 384},        {"DSL (512 Kbit)", 512},
    {"DSL (768 Kbit)", 768},       {"DSL (1000 Kbit)", 1000},      {"DSL (1500 Kbit)", 1500},
    {"DSL (2000 Kbit)", 2000},     {"DSL (3000 Kbit)", 3000},      {"T1 (1.544 Mbit)", 1544},
    {"T3+ (44 Mbit)", 44000},      {nullptr, 0},
};
constexpr std::size_t kBandwidthChoiceCount = sizeof kBandwidthChoices / sizeof kBandwidthChoices[0];
// The item whose value is kbit, else the last ("Benutzerdefiniert").
std::size_t BandwidthChoiceOf(int kbit);

// The seven values of the page (profile section "Settings").
struct GeneralSettings {
    int pathNaming = 1;          // "PathNaming", combo index
    int bandwidth = 1000;        // "Bandwidth", kbit/s
    int bup = 1;                 // "BUP"
    int skipErrorMessages = 0;   // "SkipErrorMessages"
    int hidePreview = 0;         // "HidePreview"
    int trackPregap = 2;         // "AudioCDTrackPregap", seconds
    int ripperPathNaming = 0;    // "RipperPathNaming", combo index
};

// The track pause as typed: below 0 becomes 0, 100 or more becomes 99.
int ClampTrackPregap(int seconds);

// The folder as the naming choices show it: with at least two backslashes, "..." and the
// part from the second-to-last backslash on; else unchanged.
std::string ShortenFolderForChoice(std::string_view folder);

} // namespace sonvix
