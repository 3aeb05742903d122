// Tag texts and file headers of the audio writing filters, free of Windows headers: code
// page 1252 to UTF-8/UTF-16, ID3v2.3 and ID3v1 tags, Vorbis comment names, the RIFF WAVE
// header, the default speaker masks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kwaudio {

// Ordered tag pairs as the caller set them (code page 1252); a key set again keeps its
// place and takes the new value.
class TagList {
public:
    void Set(const std::string& key, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& Items() const { return m_items; }
    // The value of a key compared without regard to ASCII case, or null.
    const std::string* Find(const char* key) const;
    bool Empty() const { return m_items.empty(); }

private:
    std::vector<std::pair<std::string, std::string>> m_items;
};

std::u16string Cp1252ToUtf16(const std::string& text);
std::string Cp1252ToUtf8(const std::string& text);

// Vorbis comment field name for a tag key: "year" becomes DATE, every other key its
// upper-case form ("title" -> TITLE). Characters outside 0x20..0x7D except '=' are dropped.
std::string VorbisFieldName(const std::string& key);

// ID3v2.3 tag of the five known keys (title TIT2, artist TPE1, album TALB, year TYER,
// comment COMM); text frames are ISO-8859-1 when every character fits, else UTF-16 with a
// byte-order mark. Empty when no known key has a value.
std::vector<uint8_t> BuildId3v2(const TagList& tags);
// ID3v1 tag (128 bytes): the same five fields cut to their widths, genre 255.
std::vector<uint8_t> BuildId3v1(const TagList& tags);

// RIFF WAVE header ("RIFF", "WAVE", "fmt " with the given format block, "data" header) for
// a data chunk of the given size; sizes are clamped at the 32-bit limit.
std::vector<uint8_t> BuildWavHeader(const std::vector<uint8_t>& formatBlock, uint64_t dataBytes);
// Offsets inside that header: of the RIFF size and of the data size.
inline constexpr size_t kWavRiffSizeOffset = 4;
inline size_t WavDataSizeOffset(size_t formatBlockBytes) { return 12 + 8 + formatBlockBytes + (formatBlockBytes & 1) + 4; }

// Default speaker mask for a channel count (1: centre; 2: front pair; 6: 5.1; 8: 7.1).
uint32_t DefaultChannelMask(int channels);

} // namespace kwaudio
