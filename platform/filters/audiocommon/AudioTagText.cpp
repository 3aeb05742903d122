// Tag texts and file headers: see AudioTagText.h.
#include "AudioTagText.h"

#include <algorithm>
#include <cstring>

namespace kwaudio {

namespace {

// Code page 1252 at 0x80..0x9F; 0 marks the five unassigned bytes (kept as the C1 control).
const char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// 0x80 becomes 0x20AC from the table; bytes outside 0x80..0x9F already equal their Unicode value,
// so 0xE4 stays 0xE4.
char16_t Cp1252Char(unsigned char c)
{
    if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] != 0)
        return kCp1252High[c - 0x80];
    return c;
}

// Folds A to Z by hand, so the result doesn't depend on the locale; bytes above 0x7F must match
// exactly.
bool EqualNoCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// ID3v2 stores its numbers high byte first, RIFF (PutLe32) low byte first; mixing the two up makes
// the sizes unreadable.
void PutBe32(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x >> 24)); v.push_back(uint8_t(x >> 16)); v.push_back(uint8_t(x >> 8)); v.push_back(uint8_t(x));
}

void PutLe32(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); v.push_back(uint8_t(x >> 16)); v.push_back(uint8_t(x >> 24));
}

// Encoded text of an ID3v2 frame: encoding byte, then the text (no terminator).
std::vector<uint8_t> Id3Text(const std::string& text, bool withEncoding = true)
{
    std::u16string w = Cp1252ToUtf16(text);
    // One character above 0xFF, such as the euro sign (0x20AC), moves the whole text to UTF-16,
    // because a frame has a single encoding byte.
    bool latin1 = std::all_of(w.begin(), w.end(), [](char16_t c) { return c < 0x100; });
    std::vector<uint8_t> out;
    if (withEncoding)
        out.push_back(latin1 ? 0 : 1);
    if (latin1) {
        for (char16_t c : w)
            out.push_back(uint8_t(c));
    } else {
        // The mark FF FE announces low byte first and must agree with the byte order in the loop:
        // 0x20AC is written as AC 20.
        out.push_back(0xFF); out.push_back(0xFE);
        for (char16_t c : w) {
            out.push_back(uint8_t(c)); out.push_back(uint8_t(c >> 8));
        }
    }
    return out;
}

// The id must have four characters. The size counts the body without the 10-byte frame header and,
// in version 2.3, is a plain 32-bit number, unlike the tag size in BuildId3v2. The two zero bytes
// are the frame flags.
void PutFrame(std::vector<uint8_t>& tag, const char* id, const std::vector<uint8_t>& body)
{
    tag.insert(tag.end(), id, id + 4);
    PutBe32(tag, uint32_t(body.size()));
    tag.push_back(0); tag.push_back(0);
    tag.insert(tag.end(), body.begin(), body.end());
}

// Writes exactly width bytes: long text is cut without a terminator, short or null text is filled
// up with zeros. The bytes stay in code page 1252.
void PutFixed(std::vector<uint8_t>& v, const std::string* text, size_t width)
{
    size_t n = text ? std::min(text->size(), width) : 0;
    for (size_t i = 0; i < width; ++i)
        v.push_back(i < n ? uint8_t((*text)[i]) : 0);
}

} // namespace

// Keys must match exactly here, while Find ignores ASCII case: "Title" and "title" are two
// entries, and Find returns the one set first.
void TagList::Set(const std::string& key, const std::string& value)
{
    for (auto& item : m_items) {
        if (item.first == key) {
            item.second = value;
            return;
        }
    }
    m_items.emplace_back(key, value);
}

// The pointer leads into m_items, so a later Set can change the text or leave the pointer
// dangling.
const std::string* TagList::Find(const char* key) const
{
    for (const auto& item : m_items)
        if (EqualNoCase(item.first, key))
            return &item.second;
    return nullptr;
}

std::u16string Cp1252ToUtf16(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        out.push_back(Cp1252Char(c));
    return out;
}

// All mapped characters lie below 0x10000, so three bytes are the most one needs: 0xFC becomes C3
// BC, and 0x80 (0x20AC) becomes E2 82 AC.
std::string Cp1252ToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (unsigned char b : text) {
        char16_t c = Cp1252Char(b);
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string VorbisFieldName(const std::string& key)
{
    if (EqualNoCase(key, "year"))
        return "DATE";
    std::string out;
    for (char c : key) {
        // A byte above 0x7F is dropped whether char is signed (negative, so below 0x20) or not
        // (above 0x7D). The equals sign separates name and value in a Vorbis comment. A key of
        // nothing but such characters gives an empty name.
        if (c < 0x20 || c > 0x7D || c == '=')
            continue;
        out.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    }
    return out;
}

std::vector<uint8_t> BuildId3v2(const TagList& tags)
{
    static const struct { const char* key; const char* frame; } kFrames[] = {
        {"title", "TIT2"}, {"artist", "TPE1"}, {"album", "TALB"}, {"year", "TYER"}};
    std::vector<uint8_t> frames;
    for (const auto& f : kFrames) {
        const std::string* v = tags.Find(f.key);
        if (v != nullptr && !v->empty())
            PutFrame(frames, f.frame, Id3Text(*v));
    }
    if (const std::string* c = tags.Find("comment"); c != nullptr && !c->empty()) {
        std::vector<uint8_t> body = Id3Text(*c);
        bool utf16 = body[0] == 1;
        // language, then an empty description in the frame's encoding, then the text
        std::vector<uint8_t> comm = {body[0], 'd', 'e', 'u'};
        // The empty description needs its own byte-order mark and a two-byte terminator in UTF-16,
        // a single zero otherwise. The text from Id3Text follows without its encoding byte, which
        // already stands at the front, but with its own mark.
        if (utf16) {
            comm.insert(comm.end(), {0xFF, 0xFE, 0, 0});
        } else {
            comm.push_back(0);
        }
        comm.insert(comm.end(), body.begin() + 1, body.end());
        PutFrame(frames, "COMM", comm);
    }
    if (frames.empty())
        return {};
    // Room after the frames, so that an editor can grow the tag in place.
    frames.resize(frames.size() + 256, 0);
    // The tag size covers frames and padding, not the 10-byte header, and is stored in four bytes
    // of 7 bits. A title of three Latin-1 letters makes a 14-byte frame; with the padding that is
    // 270, stored as 00 00 02 0E.
    uint32_t size = uint32_t(frames.size());
    std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0,
                                uint8_t((size >> 21) & 0x7F), uint8_t((size >> 14) & 0x7F),
                                uint8_t((size >> 7) & 0x7F), uint8_t(size & 0x7F)};
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

// The widths must add up to 128 with the mark and the genre: 3 + 30 + 30 + 30 + 4 + 30 + 1. A
// missing field is all zeros.
std::vector<uint8_t> BuildId3v1(const TagList& tags)
{
    std::vector<uint8_t> v = {'T', 'A', 'G'};
    PutFixed(v, tags.Find("title"), 30);
    PutFixed(v, tags.Find("artist"), 30);
    PutFixed(v, tags.Find("album"), 30);
    PutFixed(v, tags.Find("year"), 4);
    PutFixed(v, tags.Find("comment"), 30);
    v.push_back(255);   // no genre
    return v;
}

std::vector<uint8_t> BuildWavHeader(const std::vector<uint8_t>& formatBlock, uint64_t dataBytes)
{
    const uint64_t limit = 0xFFFFFFFFull;
    size_t fmtPadded = formatBlock.size() + (formatBlock.size() & 1);
    // The RIFF size counts everything after its own field, including the pad byte of odd data,
    // which the writer of the data has to append. A 16-byte format block and 1000 data bytes give
    // 4 + 24 + 8 + 1000 = 1036.
    uint64_t riff = 4 + 8 + fmtPadded + 8 + dataBytes + (dataBytes & 1);
    std::vector<uint8_t> h = {'R', 'I', 'F', 'F'};
    // The limit is applied in 64 bits before the cast; a plain cast would wrap a large size to a
    // small one. This field and the data size must stay at the offsets given by kWavRiffSizeOffset
    // and WavDataSizeOffset.
    PutLe32(h, uint32_t(std::min(riff, limit)));
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // Chunk sizes are written without the pad byte, which only fills up to an even offset.
    PutLe32(h, uint32_t(formatBlock.size()));
    h.insert(h.end(), formatBlock.begin(), formatBlock.end());
    if (formatBlock.size() & 1)
        h.push_back(0);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    PutLe32(h, uint32_t(std::min(dataBytes, limit)));
    return h;
}

// Each mask has as many bits set as there are channels: 0x63F is 5.1 (0x3F) plus the two side
// speakers. Counts without a default give 0.
uint32_t DefaultChannelMask(int channels)
{
    switch (channels) {
    case 1: return 0x4;     // front centre
    case 2: return 0x3;     // front left, right
    case 3: return 0x7;     // + centre
    case 4: return 0x33;    // front pair, back pair
    case 5: return 0x37;    // + centre
    case 6: return 0x3F;    // 5.1
    case 7: return 0x13F;   // 6.1
    case 8: return 0x63F;   // 7.1
    default: return 0;
    }
}

} // namespace kwaudio
