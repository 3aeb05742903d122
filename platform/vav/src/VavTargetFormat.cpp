// Target kinds, names and profiles: see VavTargetFormat.h.
#include "VavTargetFormat.h"

#include <cstdio>
#include <cwctype>

namespace vav {

namespace {

// A profile is either constant (kbps above 0, quality unused) or quality-based (kbps 0);
// WmaProfileName tells the two apart by kbps alone.
struct WmaProfile {
    int kbps;      // 0: quality-based variable bitrate
    int quality;   // only for kbps 0
    int rate;
    int channels;
};

// Highest quality first, as a profile list is read.
const WmaProfile kWmaProfiles[] = {
    {320, 0, 48000, 2}, {256, 0, 48000, 2}, {192, 0, 48000, 2}, {160, 0, 48000, 2}, {128, 0, 48000, 2},
    {96, 0, 48000, 2},  {64, 0, 48000, 2},  {320, 0, 44100, 2}, {256, 0, 44100, 2}, {192, 0, 44100, 2},
    {160, 0, 44100, 2}, {128, 0, 44100, 2}, {96, 0, 44100, 2},  {80, 0, 44100, 2},  {64, 0, 44100, 2},
    {48, 0, 44100, 2},  {40, 0, 44100, 2},  {32, 0, 44100, 2},  {0, 98, 44100, 2},  {0, 90, 44100, 2},
    {0, 75, 44100, 2},  {0, 50, 44100, 2},  {0, 25, 44100, 2},  {0, 10, 44100, 2},  {64, 0, 32000, 2},
    {48, 0, 32000, 2},  {40, 0, 32000, 2},  {32, 0, 32000, 2},  {32, 0, 22050, 2},  {24, 0, 22050, 2},
    {20, 0, 22050, 2},  {20, 0, 16000, 2},  {16, 0, 16000, 2},  {96, 0, 44100, 1},  {64, 0, 44100, 1},
    {48, 0, 44100, 1},  {32, 0, 44100, 1},  {32, 0, 32000, 1},  {24, 0, 32000, 1},  {24, 0, 22050, 1},
    {20, 0, 22050, 1},  {16, 0, 22050, 1},  {16, 0, 16000, 1},  {12, 0, 16000, 1},  {10, 0, 16000, 1},
    {10, 0, 11025, 1},  {8, 0, 11025, 1},   {8, 0, 8000, 1},    {6, 0, 8000, 1},    {5, 0, 8000, 1},
};
// Callers keep a profile as its 1-based place in the list, so an entry inserted or moved changes
// what a stored number means. This check notices a changed count, not a changed order.
static_assert(sizeof kWmaProfiles / sizeof kWmaProfiles[0] == 50, "the profile list holds 50 entries");

// Null means there is no word for the count. Layout then prints the number, but WmaProfileName
// hands the result straight to %s, so the table may hold 1 or 2 channels only.
const char* ChannelName(int channels)
{
    switch (channels) {
    case 1:
        return "Mono";
    case 2:
        return "Stereo";
    default:
        return nullptr;
    }
}

std::string Layout(PcmLayout l)
{
    char buf[64];
    // The umlaut is written as a single code page 1252 byte. The letter after such an escape must
    // not be a hex digit, or it would be read as part of it.
    if (const char* name = ChannelName(l.channels))
        std::snprintf(buf, sizeof buf, "%d Hz, %s", l.rate, name);
    else
        std::snprintf(buf, sizeof buf, "%d Hz, %d Kan\xE4le", l.rate, l.channels);
    return buf;
}

// Prints the rate with a decimal comma and one digit, cut rather than rounded: 44100 gives 44 and
// 100 / 100, so "44,1"; 48000 gives "48".
std::string KiloHertz(int rate)
{
    char buf[32];
    if (rate % 1000 == 0)
        std::snprintf(buf, sizeof buf, "%d", rate / 1000);
    else
        std::snprintf(buf, sizeof buf, "%d,%d", rate / 1000, rate % 1000 / 100);
    return buf;
}

// Every lookup by number goes through here, so name and layout fall back alike: 50 gives the last
// entry, while 0 and 51 give the first.
const WmaProfile& Profile(int n)
{
    if (n < 1 || n > WmaProfileCount())
        n = 1;
    return kWmaProfiles[n - 1];
}

}  // namespace

std::wstring LowerExtension(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    const size_t dot = path.find_last_of(L'.');
    // A dot before the last separator belongs to a folder: "C:\a.b\file" has its dot at 4 and its
    // separator at 6, so the result is empty.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return std::wstring();
    std::wstring ext = path.substr(dot);
    for (auto& c : ext)
        c = wchar_t(std::towlower(c));
    return ext;
}

TargetKind KindFromExtension(const std::wstring& path)
{
    // Only the part from the last dot on counts, so "x.wav.bak" is compared as ".bak" and gives
    // None.
    const std::wstring ext = LowerExtension(path);
    if (ext == L".wav")
        return TargetKind::Pcm;
    if (ext == L".mp3")
        return TargetKind::Mp3;
    if (ext == L".ogg")
        return TargetKind::Ogg;
    if (ext == L".mp2")
        return TargetKind::Mp2;
    if (ext == L".wma")
        return TargetKind::Wma;
    return TargetKind::None;
}

TargetFormat DefaultTarget(TargetKind kind)
{
    // Apart from the kind, all values are the member initialisers of TargetFormat, including those
    // the kind has no use for.
    TargetFormat t;
    t.kind = kind;
    return t;
}

// Narrower than KindFromExtension, which also recognises MP2 and WMA: a known kind is not yet one
// that can be written.
bool KindHasEncoder(TargetKind kind)
{
    return kind == TargetKind::Pcm || kind == TargetKind::Mp3 || kind == TargetKind::Ogg;
}

std::string DescribeTarget(const TargetFormat& t)
{
    char buf[160];
    switch (t.kind) {
    case TargetKind::Pcm:
        // The temporary string from Layout lives until the end of the full statement, so its
        // c_str() stays valid for the call.
        std::snprintf(buf, sizeof buf, "PCM, 16 Bit, %s", Layout(t.layout).c_str());
        return buf;
    case TargetKind::Mp2:
        std::snprintf(buf, sizeof buf, "MPEG Layer-2, %d kBit/s, %s", t.bitrate, Layout(t.layout).c_str());
        return buf;
    case TargetKind::Mp3:
        std::snprintf(buf, sizeof buf, "MPEG Layer-3, %d kBit/s, %s", t.bitrate, Layout(t.layout).c_str());
        return buf;
    case TargetKind::Ogg:
        std::snprintf(buf, sizeof buf, "Ogg Vorbis, %d kBit/s, %s", t.bitrate, Layout(t.layout).c_str());
        return buf;
    case TargetKind::Wma:
        // WMA takes rate, channels and bitrate from the profile; layout and bitrate in the target
        // are ignored here.
        return WmaProfileName(t.wmaProfile);
    case TargetKind::None:
        break;
    }
    return {};
}

std::string DescribeSource(const char* formatName, PcmLayout layout)
{
    // A null or empty name counts as plain PCM.
    std::string s = formatName && *formatName ? formatName : "PCM";
    return s + ", " + Layout(layout);
}

int WmaProfileCount() { return int(sizeof kWmaProfiles / sizeof kWmaProfiles[0]); }

std::string WmaProfileName(int n)
{
    // Profile 1 reads "320 kBit/s, 48 kHz, Stereo (CBR)" after the codec's name; profile 19 has
    // kbps 0 and shows its quality, 98, instead.
    const WmaProfile& p = Profile(n);
    char buf[128];
    const char* channels = ChannelName(p.channels);
    if (p.kbps > 0)
        std::snprintf(buf, sizeof buf, "Windows Media Audio, %d kBit/s, %s kHz, %s (CBR)", p.kbps, KiloHertz(p.rate).c_str(),
                      channels);
    else
        std::snprintf(buf, sizeof buf, "Windows Media Audio, Qualit\xE4t %d, %s kHz, %s (VBR)", p.quality,
                      KiloHertz(p.rate).c_str(), channels);
    return buf;
}

PcmLayout WmaProfileLayout(int n)
{
    const WmaProfile& p = Profile(n);
    return {p.rate, p.channels};
}

// Exact matches only: 32000, 44100 and 48000 belong to MPEG-1, their halves to MPEG-2 and their
// quarters to MPEG-2.5.
bool IsMpegRate(int rate)
{
    switch (rate) {
    case 8000: case 11025: case 12000: case 16000: case 22050: case 24000: case 32000: case 44100: case 48000:
        return true;
    default:
        return false;
    }
}

}  // namespace vav
