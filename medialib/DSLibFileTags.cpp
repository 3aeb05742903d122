// Tag readers: see DSLibFileTags.h. Every length read from the data is checked against the
// bytes that are there before it is used.
#include "DSLibFileTags.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace dslibtags {

namespace {

// Appends one code point as one to four UTF-8 bytes. Surrogates and values above 0x10FFFF are
// replaced by U+FFFD first, so the callers can pass on whatever they decoded. For example 0xE9
// takes the two-byte branch: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Latin-1 byte values equal the first 256 Unicode code points, so each byte goes straight to
// AppendUtf8. The text ends at a zero or after n bytes, which suits fixed fields that have no
// terminator when full.
std::string Latin1(const uint8_t* p, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n && p[i] != 0; ++i)
        AppendUtf8(out, p[i]);
    return out;
}

// Decodes 16-bit units up to a zero unit or the end; an odd last byte is ignored.
std::string Utf16(const uint8_t* p, size_t n, bool bigEndian)
{
    std::string out;
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint32_t u = bigEndian ? (uint32_t(p[i]) << 8 | p[i + 1]) : (uint32_t(p[i + 1]) << 8 | p[i]);
        if (u == 0)
            break;
        // A high surrogate joins with the low one after it: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600. A surrogate without its partner stays as it is and AppendUtf8 turns
        // it into U+FFFD.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
            const uint32_t lo = bigEndian ? (uint32_t(p[i + 2]) << 8 | p[i + 3]) : (uint32_t(p[i + 3]) << 8 | p[i + 2]);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, u);
    }
    return out;
}

// UTF-8 as it is up to the first zero; malformed sequences become U+FFFD.
std::string Utf8(const uint8_t* p, size_t n)
{
    std::string out;
    size_t i = 0;
    while (i < n && p[i] != 0) {
        const uint8_t b = p[i];
        // The number of continuation bytes the lead byte announces; -1 for a byte that cannot
        // lead, such as a stray continuation byte.
        int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0 || (more > 0 && i + size_t(more) >= n)) {
            AppendUtf8(out, 0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three continuation bytes.
        uint32_t cp = more == 0 ? b : b & (0x3F >> more);
        bool ok = true;
        for (int k = 1; k <= more; ++k) {
            if (i + size_t(k) >= n || (p[i + size_t(k)] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = cp << 6 | (p[i + size_t(k)] & 0x3F);
        }
        // Only the lead byte is passed over, so the byte that broke the sequence is looked at
        // again: C3 41 gives U+FFFD and then "A".
        if (!ok) {
            AppendUtf8(out, 0xFFFD);
            ++i;
            continue;
        }
        AppendUtf8(out, cp);
        i += size_t(more) + 1;
    }
    return out;
}

void TrimRight(std::string& s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
}

// ID3v2 text frame: an encoding byte, then the text (the first of several strings).
std::string Id3Text(const uint8_t* p, size_t n)
{
    // An empty frame has no encoding byte; this test also covers the null pointer an empty
    // resynced buffer may give.
    if (n < 1)
        return {};
    const uint8_t enc = p[0];
    ++p, --n;
    std::string s;
    switch (enc) {
    case 0:
        s = Latin1(p, n);
        break;
    // UTF-16 with a byte order mark, which is stripped. Without a mark the text is read as little
    // endian.
    case 1:
        if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF)
            s = Utf16(p + 2, n - 2, true);
        else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE)
            s = Utf16(p + 2, n - 2, false);
        else
            s = Utf16(p, n, false);
        break;
    case 2:
        s = Utf16(p, n, true);
        break;
    case 3:
        s = Utf8(p, n);
        break;
    // An unknown encoding gives an empty text, not a guess at the bytes.
    default:
        break;
    }
    TrimRight(s);
    return s;
}

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t Be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

// Reads a 28-bit size stored as seven bits per byte: 00 00 02 01 is 2 * 128 + 1 = 257. A set top
// bit means the bytes are not in this form; the result is then false and the value is left
// untouched.
bool SyncSafe(const uint8_t* p, uint32_t* value)
{
    if ((p[0] | p[1] | p[2] | p[3]) & 0x80)
        return false;
    *value = uint32_t(p[0]) << 21 | uint32_t(p[1]) << 14 | uint32_t(p[2]) << 7 | p[3];
    return true;
}

// Undoes the unsynchronisation scheme: every 0xFF 0x00 pair loses its zero.
std::vector<uint8_t> Resync(const uint8_t* p, size_t n)
{
    std::vector<uint8_t> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(p[i]);
        // One zero is dropped for each 0xFF, so FF 00 00 becomes FF 00.
        if (p[i] == 0xFF && i + 1 < n && p[i + 1] == 0x00)
            ++i;
    }
    return out;
}

// Tests a "KEY=value" field, ignoring the case of ASCII letters in the data; the key itself has to
// be given in upper case. True guarantees that the "=" lies within n, so the caller may take the
// value from k + 1 on: "Title=Abc" matches TITLE and leaves 9 - 6 = 3 bytes.
bool KeyIs(const uint8_t* p, size_t n, const char* key)
{
    const size_t k = strlen(key);
    if (n <= k || p[k] != '=')
        return false;
    for (size_t i = 0; i < k; ++i) {
        uint8_t c = p[i];
        if (c >= 'a' && c <= 'z')
            c = uint8_t(c - 'a' + 'A');
        if (c != uint8_t(key[i]))
            return false;
    }
    return true;
}

// A Vorbis comment packet (possibly cut short): the fields it holds.
bool ParseCommentPacket(const std::vector<uint8_t>& pk, TagTexts* out)
{
    if (pk.size() < 7 || pk[0] != 3 || memcmp(&pk[1], "vorbis", 6) != 0)
        return false;
    // Past the signature the packet counts as a comment packet, so running out of bytes from here
    // on still returns true with the fields read so far.
    size_t pos = 7;
    if (pos + 4 > pk.size())
        return true;
    const uint32_t vendor = Le32(&pk[pos]);
    pos += 4;
    // The length is compared with the bytes left rather than added to pos, where a huge value
    // could wrap around.
    if (vendor > pk.size() - pos)
        return true;
    pos += vendor;
    if (pos + 4 > pk.size())
        return true;
    uint32_t count = Le32(&pk[pos]);
    pos += 4;
    bool title = false, artist = false, album = false;
    // The count comes from the file, but each round uses up at least four bytes, so the packet's
    // size bounds the loop.
    while (count-- > 0 && pos + 4 <= pk.size()) {
        const uint32_t len = Le32(&pk[pos]);
        pos += 4;
        if (len > pk.size() - pos)
            break;
        const uint8_t* e = &pk[pos];
        // The first field of each kind wins; a second TITLE is passed over.
        if (!title && KeyIs(e, len, "TITLE")) {
            out->title = Utf8(e + 6, len - 6);
            title = true;
        } else if (!artist && KeyIs(e, len, "ARTIST")) {
            out->author = Utf8(e + 7, len - 7);
            artist = true;
        } else if (!album && KeyIs(e, len, "ALBUM")) {
            out->album = Utf8(e + 6, len - 6);
            album = true;
        }
        pos += len;
    }
    return true;
}

}  // namespace

// Checks the ten-byte tag header, undoes tag-wide unsynchronisation, steps over an extended header
// and then walks the frames until padding, a bad size or the end. True means that a tag was
// recognised, even if no text was found in it.
bool ReadId3v2(const uint8_t* data, size_t size, TagTexts* out)
{
    if (!data || !out || size < 10 || memcmp(data, "ID3", 3) != 0)
        return false;
    const int major = data[3];
    const uint8_t flags = data[5];
    uint32_t tagSize = 0;
    if (major < 2 || major > 4 || !SyncSafe(data + 6, &tagSize))
        return false;
    if (major == 2 && (flags & 0x40))
        return true;   // a compressed version 2.2 tag: no scheme is defined for it
    // The tag may be longer than the data at hand; the frames that fit are still read.
    const size_t n = std::min<size_t>(tagSize, size - 10);
    // Before version 2.4 the flag covers the whole tag, so it is undone here; version 2.4 marks
    // frames one by one and they are handled in the loop.
    std::vector<uint8_t> body((flags & 0x80) && major < 4 ? Resync(data + 10, n) : std::vector<uint8_t>(data + 10, data + 10 + n));
    size_t pos = 0;
    if ((flags & 0x40) && major >= 3 && body.size() >= 4) {
        uint32_t ext = 0;
        // The version 2.3 size leaves out its own four bytes, hence the + 4; the version 2.4 size
        // is sync-safe and includes them.
        if (major == 3)
            ext = Be32(&body[0]) + 4;
        else if (!SyncSafe(&body[0], &ext))
            return true;
        pos = ext;
    }
    // Version 2.2 has a 3-byte id and a 3-byte size; later versions have a 4-byte id, a 4-byte
    // size and two flag bytes.
    const size_t header = major == 2 ? 6 : 10;
    bool haveTitle = false, haveAuthor = false, haveAlbum = false;
    // A zero where a frame id should start marks the padding after the last frame.
    while (pos + header <= body.size() && body[pos] != 0) {
        const uint8_t* h = &body[pos];
        uint32_t frameSize = 0;
        if (major == 2)
            frameSize = Be24(h + 3);
        else if (major == 3 || !SyncSafe(h + 4, &frameSize))
            frameSize = Be32(h + 4);
        if (frameSize > body.size() - pos - header)
            break;
        const uint8_t* fdata = h + header;
        size_t flen = frameSize;
        // Declared outside the flag handling because fdata may point into it until the text has
        // been read.
        std::vector<uint8_t> resynced;
        bool skip = false;
        if (major == 3) {
            if (h[9] & 0xC0)
                skip = true;   // compressed or encrypted
            else if ((h[9] & 0x20) && flen > 0)
                ++fdata, --flen;   // group identifier
        } else if (major == 4) {
            // Compressed or encrypted version 2.4 frames are passed over.
            if (h[9] & 0x0C)
                skip = true;
            // The extra fields come off in their stored order: the group byte, then the four-byte
            // data length; only what remains is resynchronised.
            if (!skip && (h[9] & 0x40) && flen > 0)
                ++fdata, --flen;
            if (!skip && (h[9] & 0x01)) {
                if (flen < 4)
                    skip = true;
                else
                    fdata += 4, flen -= 4;
            }
            if (!skip && (h[9] & 0x02)) {
                resynced = Resync(fdata, flen);
                fdata = resynced.data();
                flen = resynced.size();
            }
        }
        if (!skip) {
            const bool isTitle = major == 2 ? memcmp(h, "TT2", 3) == 0 : memcmp(h, "TIT2", 4) == 0;
            const bool isAuthor = major == 2 ? memcmp(h, "TP1", 3) == 0 : memcmp(h, "TPE1", 4) == 0;
            const bool isAlbum = major == 2 ? memcmp(h, "TAL", 3) == 0 : memcmp(h, "TALB", 4) == 0;
            if (isAlbum && !haveAlbum) {
                out->album = Id3Text(fdata, flen);
                haveAlbum = true;
            } else if (isTitle && !haveTitle) {
                out->title = Id3Text(fdata, flen);
                haveTitle = true;
            } else if (isAuthor && !haveAuthor) {
                out->author = Id3Text(fdata, flen);
                haveAuthor = true;
            }
        }
        // Steps by the stored size, since flen may have been shortened above.
        pos += header + frameSize;
    }
    return true;
}

// The fields are 30 bytes each, at offsets 3, 33 and 63. Once the "TAG" mark is found all three
// texts are overwritten, empty ones included.
bool ReadId3v1(const uint8_t* last128, size_t size, TagTexts* out)
{
    if (!last128 || !out || size < 128 || memcmp(last128, "TAG", 3) != 0)
        return false;
    out->title = Latin1(last128 + 3, 30);
    out->author = Latin1(last128 + 33, 30);
    out->album = Latin1(last128 + 63, 30);
    TrimRight(out->title);
    TrimRight(out->author);
    TrimRight(out->album);
    return true;
}

// Walks the Ogg pages and rebuilds packets from their segments, following only the serial number
// of the first page. The first packet must be the Vorbis identification, the second is handed to
// ParseCommentPacket, and nothing after that is read.
bool ReadVorbisComments(const uint8_t* data, size_t size, TagTexts* out)
{
    if (!data || !out)
        return false;
    size_t pos = 0;
    bool haveSerial = false;
    uint32_t serial = 0;
    int packets = 0;
    std::vector<uint8_t> packet;
    while (pos + 27 <= size && memcmp(data + pos, "OggS", 4) == 0 && data[pos + 4] == 0) {
        const uint32_t pageSerial = Le32(data + pos + 14);
        const size_t segments = data[pos + 26];
        if (pos + 27 + segments > size)
            return false;
        const uint8_t* lacing = data + pos + 27;
        size_t body = pos + 27 + segments;
        if (!haveSerial) {
            serial = pageSerial;
            haveSerial = true;
        }
        // The body size is summed for every page, so pages of other streams can be stepped over
        // too.
        size_t pageBytes = 0;
        for (size_t s = 0; s < segments; ++s)
            pageBytes += lacing[s];
        if (pageSerial == serial) {
            for (size_t s = 0; s < segments; ++s) {
                // Limits the copy to the bytes present; a shorter take means the data ends inside
                // this segment.
                const size_t take = std::min<size_t>(lacing[s], size > body ? size - body : 0);
                packet.insert(packet.end(), data + body, data + body + take);
                body += lacing[s];
                if (take < lacing[s])
                    return packets == 1 && ParseCommentPacket(packet, out);   // cut off: what is there
                // A segment below 255 ends a packet: 600 bytes are stored as 255, 255, 90 and 510
                // bytes as 255, 255, 0. A packet whose last segment is 255 goes on in the next
                // page, so it is kept across pages.
                if (lacing[s] < 255) {
                    if (packets == 0 && (packet.size() < 7 || packet[0] != 1 || memcmp(&packet[1], "vorbis", 6) != 0))
                        return false;   // not a Vorbis stream
                    if (packets == 1)
                        return ParseCommentPacket(packet, out);
                    ++packets;
                    packet.clear();
                }
            }
        }
        pos = pos + 27 + segments + pageBytes;
    }
    // The data ended between pages; a comment packet begun by then still gives its fields.
    return packets == 1 && ParseCommentPacket(packet, out);
}

namespace {

struct MpegFrame {
    StreamHeader header;
    size_t length = 0;
};

// The header at p (4 bytes): false unless it is a valid MPEG audio frame header.
bool ParseMpegFrame(const uint8_t* p, MpegFrame* frame)
{
    static const uint16_t kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    static const uint16_t kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},   // version 1, layer 1
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},      // version 1, layer 2
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},       // version 1, layer 3
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},      // versions 2 and 2.5, layer 1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},           // versions 2 and 2.5, layers 2, 3
    };
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 3;   // 3: 1, 2: 2, 0: 2.5
    // The two bits count downwards: 3 is layer 1, 1 is layer 3, and 0 is reserved and becomes 4.
    const int layer = 4 - ((p[1] >> 1) & 3);
    const int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3;
    // Bitrate index 0 (free format) names no rate, so no frame length could be computed from it;
    // the other values refused are reserved or invalid.
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    const int row = version == 3 ? layer - 1 : (layer == 1 ? 3 : 4);
    const uint32_t bitrate = kBitrates[row][bitrateIndex] * 1000u;
    const uint32_t rate = kRates[version == 3 ? 0 : version == 2 ? 1 : 2][rateIndex];
    const uint32_t padding = (p[2] >> 1) & 1;
    // Layer 1 counts in four-byte slots, the others in bytes. Layer 3 at 128000 bit/s and 44100 Hz
    // gives 144 * 128000 / 44100 = 417 bytes, or 418 with padding; below version 1 its frames hold
    // half the samples, hence 72.
    if (layer == 1)
        frame->length = (12 * bitrate / rate + padding) * 4;
    else
        frame->length = (layer == 3 && version != 3 ? 72 : 144) * bitrate / rate + padding;
    frame->header.formatTag = layer == 3 ? 0x55 : 0x50;
    frame->header.channels = (p[3] >> 6) == 3 ? 1 : 2;
    frame->header.sampleRate = rate;
    frame->header.bitsPerSecond = bitrate;
    return true;
}

}  // namespace

bool ReadMpegAudioHeader(const uint8_t* data, size_t size, StreamHeader* out)
{
    if (!data || !out)
        return false;
    size_t pos = 0;
    uint32_t tagSize = 0;
    // The tag size leaves out the ten-byte header and, where flag 0x10 is set, the ten-byte
    // footer.
    if (size >= 10 && memcmp(data, "ID3", 3) == 0 && SyncSafe(data + 6, &tagSize))
        pos = 10 + size_t(tagSize) + ((data[5] & 0x10) ? 10 : 0);
    for (; pos + 4 <= size; ++pos) {
        MpegFrame frame, next;
        if (!ParseMpegFrame(data + pos, &frame))
            continue;
        // The computed length tells where the next header must be. If that lies beyond the data,
        // the frame is accepted on its own header alone.
        const size_t at = pos + frame.length;
        if (at + 4 <= size && (!ParseMpegFrame(data + at, &next) ||
                               next.header.sampleRate != frame.header.sampleRate ||
                               next.header.formatTag != frame.header.formatTag))
            continue;   // a chance sync pattern inside other data
        *out = frame.header;
        // A Xing header in place of the first frame's audio: a variable bitrate stream, whose
        // average its frame and byte counts give (the first frame's rate says nothing of it).
        const int version = (data[pos + 1] >> 3) & 3;
        // The Xing mark follows the side information, whose size depends on version and channel
        // count.
        const size_t side = version == 3 ? (out->channels == 1 ? 17 : 32) : (out->channels == 1 ? 9 : 17);
        const size_t x = pos + 4 + side;
        if (out->formatTag == 0x55 && x + 16 <= size && x + 16 <= pos + frame.length && memcmp(data + x, "Xing", 4) == 0) {
            const uint32_t flags = Be32(data + x + 4), frames = Be32(data + x + 8), bytes = Be32(data + x + 12);
            // A layer 3 frame holds 1152 samples in version 1 and 576 otherwise. With 1000 frames,
            // 480000 bytes and 48000 Hz the average is 480000 * 8 * 48000 / 1152000 = 160000
            // bit/s; the product needs 64 bits.
            const uint64_t samples = uint64_t(frames) * (version == 3 ? 1152 : 576);
            // Flag bits 1 and 2 say that the frame count and the byte count are present; both are
            // needed.
            if ((flags & 3) == 3 && frames > 0 && bytes > 0 && samples > 0)
                out->bitsPerSecond = uint32_t(uint64_t(bytes) * 8 * out->sampleRate / samples);
        }
        return true;
    }
    return false;
}

bool ReadVorbisHeader(const uint8_t* data, size_t size, StreamHeader* out)
{
    if (!data || !out || size < 27 || memcmp(data, "OggS", 4) != 0 || data[4] != 0)
        return false;
    const size_t segments = data[26];
    const size_t body = 27 + segments;
    // The identification packet is 30 bytes, alone on the stream's first page.
    if (segments == 0 || data[27] < 30 || body + 30 > size)
        return false;
    const uint8_t* p = data + body;
    // Requires packet type 1, version 0, and a channel count and sample rate that are not zero.
    if (p[0] != 1 || memcmp(p + 1, "vorbis", 6) != 0 || Le32(p + 7) != 0 || p[11] == 0 || Le32(p + 12) == 0)
        return false;
    // The rates are signed, and zero or less counts as not given. With no nominal rate, bounds of
    // 192000 and 64000 give 128000.
    const int32_t maximum = int32_t(Le32(p + 16)), nominal = int32_t(Le32(p + 20)), minimum = int32_t(Le32(p + 24));
    out->formatTag = 0x674F;
    out->channels = p[11];
    out->sampleRate = Le32(p + 12);
    // Without a nominal rate the bounds tell what there is.
    out->bitsPerSecond = uint32_t(nominal > 0 ? nominal : maximum > 0 && minimum > 0 ? (maximum + minimum) / 2
                                                              : maximum > 0 ? maximum : 0);
    return true;
}

}  // namespace dslibtags
