/*
 * Builds an ASF file through an Output in three stages that must run in order: Begin, any number
 * of AddSample calls, then Finish. Begin assembles the header in memory and remembers where the
 * fields live that are not known yet. AddSample cuts each sample into payloads and fills the one
 * open packet, which FlushPacket pads and commits when it is full. Finish flushes the last packet,
 * appends the index from the collected key frames and overwrites the placeholders. Counters and
 * m_failed carry over between calls and Begin does not reset them, so each file needs a fresh
 * Muxer.
 */
#include "AsfMux.h"

#include <algorithm>
#include <cstring>

namespace kwasf {
namespace {

// d1, d2 and d3 are numbers that Buf::guid writes low byte first; d4 is copied byte for byte.
struct G {
    uint32_t d1;
    uint16_t d2, d3;
    uint8_t d4[8];
};

constexpr G kHeader{0x75B22630, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};
constexpr G kFileProps{0x8CABDCA1, 0xA947, 0x11CF, {0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
constexpr G kStreamProps{0xB7DC0791, 0xA9B7, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
constexpr G kHeaderExt{0x5FBF03B5, 0xA92E, 0x11CF, {0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
constexpr G kReserved1{0xABD3D211, 0xA9BA, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
constexpr G kCodecList{0x86D15240, 0x311D, 0x11D0, {0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6}};
constexpr G kReserved2{0x86D15241, 0x311D, 0x11D0, {0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6}};
constexpr G kData{0x75B22636, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};
constexpr G kSimpleIndex{0x33000890, 0xE5B1, 0x11CF, {0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB}};
constexpr G kAudioMedia{0xF8699E40, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
constexpr G kVideoMedia{0xBC19EFC0, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
constexpr G kNoErrorCorrection{0x20FB5700, 0x5B55, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};

// Packet layout: error correction (3 bytes), length type flags, property flags, padding
// length (WORD), send time (DWORD), duration (WORD), payload flags.
constexpr size_t kPacketHeader = 14;
// Payload: stream, object number (BYTE), offset (DWORD), replicated length (BYTE), object
// size and presentation time (8 bytes), payload length (WORD).
constexpr size_t kPayloadHeader = 17;
// The count shares a byte with the length type in the payload flags and has six bits there, so 63
// is the largest value.
constexpr unsigned kMaxPayloads = 63;
constexpr size_t kFilePropsSize = 104;
constexpr size_t kDataHeaderSize = 50;

// Growing byte buffer for objects whose size is known only once their body is complete. Numbers
// are written low byte first whatever the host order: u16(0x1234) gives 34 12.
class Buf {
public:
    std::vector<uint8_t> b;
    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint16_t v) { for (int i = 0; i < 2; ++i) b.push_back(uint8_t(v >> (8 * i))); }
    void u32(uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); }
    void u64(uint64_t v) { for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i))); }
    void guid(const G& g) { u32(g.d1); u16(g.d2); u16(g.d3); b.insert(b.end(), g.d4, g.d4 + 8); }
    void bytes(const void* p, size_t n) { b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
    // Writes a terminating zero, so a length field in front of the string has to count size() + 1
    // characters.
    void wstr(const std::u16string& s) { for (char16_t c : s) u16(uint16_t(c)); u16(0); }
    void add(const Buf& o) { b.insert(b.end(), o.b.begin(), o.b.end()); }
};

void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
void Put64(uint8_t* p, uint64_t v) { for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i)); }

// An object: GUID, 64-bit size of the whole object, body.
Buf Object(const G& id, const Buf& body)
{
    Buf o;
    o.guid(id);
    // The size covers the 16-byte GUID and the 8-byte size field itself, so a 100-byte body gives
    // 124. The body must be complete by now, as nothing corrects the size later.
    o.u64(24 + body.b.size());
    o.add(body);
    return o;
}

} // namespace

// The lower limit leaves room for data in a fresh packet: 256 - 14 - 17 = 225 bytes. AddSample
// relies on this to make progress.
Muxer::Muxer(uint32_t packetSize) : m_packetSize(std::max<uint32_t>(packetSize, 256)) {}

const StreamDesc* Muxer::Find(uint16_t number) const
{
    for (const StreamDesc& s : m_streams)
        if (s.number == number)
            return &s;
    return nullptr;
}

// Appends bytes outside the packets and counts them in m_bytes, which becomes the file size. A
// failed append sets m_failed, and the expression returns false at the same time.
bool Muxer::Put(const std::vector<uint8_t>& b)
{
    if (m_failed || !m_out->Append(b.data(), b.size()))
        return !(m_failed = true);
    m_bytes += b.size();
    return true;
}

bool Muxer::Begin(Output* out, const std::vector<StreamDesc>& streams, const std::vector<CodecEntry>& codecs,
                  uint32_t prerollMs, const uint8_t fileId[16], uint64_t creationTime)
{
    if (!out || streams.empty() || streams.size() > 127)
        return false;
    m_out = out;
    m_streams = streams;
    m_preroll = prerollMs;
    memcpy(m_fileId, fileId, 16);
    m_maxBitrate = 0;
    for (const StreamDesc& s : streams) {
        // Stream numbers have seven bits in a payload, where the top bit marks a key frame, and
        // they index m_objectNumber. The format size must fit the WORD written before the video
        // format.
        if (s.number == 0 || s.number > 127 || s.format.size() > 0xFFFF)
            return false;
        m_maxBitrate += s.bitrate;
        // The first video stream in the list gets the index; with audio alone m_indexStream stays
        // -1 and Finish writes none.
        if (s.video && m_indexStream < 0)
            m_indexStream = s.number;
    }

    Buf fp;   // File Properties; sizes, counts and duration are fixed up in Finish
    fp.bytes(fileId, 16);
    fp.u64(0);              // file size
    fp.u64(creationTime);
    fp.u64(0);              // data packets
    fp.u64(0);              // play duration
    fp.u64(0);              // send duration
    fp.u64(prerollMs);
    fp.u32(1);              // broadcast until finished: sizes and counts not yet valid
    // Minimum and maximum packet size are equal because packets are padded to one fixed size.
    fp.u32(m_packetSize);
    fp.u32(m_packetSize);
    fp.u32(m_maxBitrate);
    Buf body;
    body.add(Object(kFileProps, fp));

    for (const StreamDesc& s : streams) {
        Buf ts;   // type-specific data
        // Video data starts with 11 bytes of its own before the format, so a 40-byte format gives
        // 51 bytes; audio data is the format alone.
        if (s.video) {
            ts.u32(s.width);
            ts.u32(s.height);
            ts.u8(2);
            ts.u16(uint16_t(s.format.size()));
            ts.bytes(s.format.data(), s.format.size());
        } else {
            ts.bytes(s.format.data(), s.format.size());
        }
        Buf sp;
        sp.guid(s.video ? kVideoMedia : kAudioMedia);
        sp.guid(kNoErrorCorrection);
        sp.u64(0);          // time offset
        sp.u32(uint32_t(ts.b.size()));
        sp.u32(0);          // error correction data
        sp.u16(s.number);
        sp.u32(0);
        sp.add(ts);
        body.add(Object(kStreamProps, sp));
    }

    Buf ext;
    ext.guid(kReserved1);
    ext.u16(6);
    ext.u32(0);
    body.add(Object(kHeaderExt, ext));

    Buf cl;
    cl.guid(kReserved2);
    cl.u32(uint32_t(codecs.size()));
    for (const CodecEntry& c : codecs) {
        cl.u16(c.type);
        cl.u16(uint16_t(c.name.size() + 1));
        cl.wstr(c.name);
        cl.u16(uint16_t(c.description.size() + 1));
        cl.wstr(c.description);
        cl.u16(uint16_t(c.info.size()));
        cl.bytes(c.info.data(), c.info.size());
    }
    body.add(Object(kCodecList, cl));

    Buf h;
    h.guid(kHeader);
    // 30 is the fixed part of the header object: GUID 16, size 8, object count 4 and two single
    // bytes. File Properties comes first in the body and so starts at offset 30.
    h.u64(30 + body.b.size());
    // The three extra objects are File Properties, Header Extension and Codec List.
    h.u32(uint32_t(streams.size() + 3));
    h.u8(1);
    h.u8(2);
    m_filePropsOffset = 30;
    h.add(body);
    // Taken before the Data object is added, so it is that object's offset. It counts from the
    // start of the output, which must therefore be empty when Begin runs.
    m_dataOffset = h.b.size();

    Buf d;
    d.guid(kData);
    d.u64(0);               // size, fixed up
    d.bytes(fileId, 16);
    d.u64(0);               // packets, fixed up
    d.u16(0x0101);
    h.add(d);
    return Put(h.b);
}

// Completes the open packet: the header goes in last because padding and payload count are known
// only now. Does nothing when no packet is open, so Finish can call it unconditionally.
bool Muxer::FlushPacket()
{
    if (!m_packetOpen)
        return true;
    uint8_t* p = m_packet;
    p[0] = 0x82;            // error correction data present, 2 bytes
    p[1] = 0;
    p[2] = 0;
    p[3] = 0x11;            // several payloads; padding length as WORD; no packet length or sequence
    p[4] = 0x5D;            // replicated BYTE, offset DWORD, object number BYTE, stream BYTE
    // Padding fills the packet to its fixed size: with one payload of 1000 bytes, m_used is 14 +
    // 17 + 1000 = 1031 and a 16384-byte packet gets 15353.
    Put16(p + 5, uint16_t(m_packetSize - m_used));
    Put32(p + 7, m_sendTime);
    Put16(p + 11, 0);
    p[13] = uint8_t(0x80 | m_payloads);   // payload lengths as WORD
    // The reserved room can still hold bytes of earlier output, so the padding is cleared
    // explicitly.
    memset(p + m_used, 0, m_packetSize - m_used);
    m_packet = nullptr;
    if (m_failed || !m_out->Commit(m_packetSize))
        return !(m_failed = true);
    m_bytes += m_packetSize;
    ++m_packets;
    m_packetOpen = false;
    return true;
}

// Splits a sample over as many packets as it needs and leaves the last one open for the next
// sample. With 16384-byte packets a payload holds up to 16353 bytes, so 40000 bytes starting in a
// fresh packet become fragments at offsets 0, 16353 and 32706.
bool Muxer::AddSample(uint16_t stream, uint64_t time, bool key, const uint8_t* data, size_t size)
{
    const StreamDesc* s = Find(stream);
    if (!m_out || m_failed || !s || (size && !data) || size > 0xFFFFFFFFu)
        return false;
    const uint64_t pts = time / 10000 + m_preroll;   // milliseconds, preroll included
    // Audio length follows from the byte rate: 17640 bytes at 176400 bytes per second are 1000000
    // units, or 100 ms. An unknown rate counts as zero length.
    uint64_t duration = s->video ? s->frameDuration
                                 : (s->avgBytesPerSec ? uint64_t(size) * 10000000 / s->avgBytesPerSec : 0);
    m_end = std::max(m_end, time + duration);
    // One number for all fragments of the sample, which lets a reader join them; it wraps from 255
    // to 0.
    const uint8_t number = m_objectNumber[stream]++;
    size_t offset = 0;
    bool first = true;
    uint32_t firstPacket = 0;
    // The test is at the end so that an empty sample still gets one payload, of length 0.
    do {
        // The extra 1 asks for at least one data byte after the payload header; without it a full
        // packet would take empty payloads and the loop would not advance.
        if (m_packetOpen && (m_payloads >= kMaxPayloads || m_used + kPayloadHeader + 1 > m_packetSize))
            if (!FlushPacket())
                return false;
        if (!m_packetOpen) {
            if (!(m_packet = m_out->Reserve(m_packetSize)))
                return !(m_failed = true);
            m_packetOpen = true;
            m_used = kPacketHeader;
            m_payloads = 0;
            // The packet's send time comes from the first sample placed in it, without the
            // preroll.
            m_sendTime = uint32_t(pts > m_preroll ? pts - m_preroll : 0);
        }
        if (first) {
            // Read only after a possible flush: m_packets counts committed packets, so it is also
            // the zero-based number of the open one.
            firstPacket = uint32_t(m_packets);
            first = false;
        }
        const size_t room = m_packetSize - m_used - kPayloadHeader;
        const size_t n = std::min(room, size - offset);
        uint8_t* p = m_packet + m_used;
        p[0] = uint8_t(stream | (key ? 0x80 : 0));
        p[1] = number;
        Put32(p + 2, uint32_t(offset));
        p[6] = 8;
        // Whole sample size and presentation time are repeated in every fragment, as the 8
        // replicated bytes announced above.
        Put32(p + 7, uint32_t(size));
        Put32(p + 11, uint32_t(pts));
        Put16(p + 15, uint16_t(n));
        if (n)
            memcpy(p + kPayloadHeader, data + offset, n);
        m_used += kPayloadHeader + n;
        ++m_payloads;
        offset += n;
    } while (offset < size);
    if (key && int(stream) == m_indexStream) {
        const uint32_t last = uint32_t(m_packets);   // the open packet holds the last fragment
        m_keys.push_back({time, firstPacket, last - firstPacket + 1});
    }
    return true;
}

bool Muxer::Finish()
{
    // The flush has to precede the index, because an append may not come between Reserve and
    // Commit.
    if (!m_out)
        return false;
    if (!FlushPacket())
        return false;
    // Three packets of 16384 bytes give 50 + 49152 = 49202. The index is a separate object and is
    // not included.
    const uint64_t dataSize = kDataHeaderSize + m_packets * m_packetSize;
    if (m_indexStream >= 0) {
        const uint64_t play = m_end + uint64_t(m_preroll) * 10000;
        // One entry per second of play time, preroll included: an end at 2.5 s with 3 s of preroll
        // gives 5.5 s and 6 entries, for 0 to 5 s.
        const uint64_t entries = play / kIndexInterval + 1;
        Buf ix;
        ix.bytes(m_fileId, 16);
        ix.u64(kIndexInterval);
        uint32_t maxCount = 1;
        for (const KeyFrame& k : m_keys)
            maxCount = std::max(maxCount, k.count);
        ix.u32(maxCount);
        ix.u32(uint32_t(entries));
        // k only moves forward, which relies on key frames having been added in ascending time.
        // With keys at 0 s and 1 s and 3 s of preroll, entries 0 to 3 name the first key and entry
        // 4 the second.
        size_t k = 0;
        for (uint64_t i = 0; i < entries; ++i) {
            const uint64_t t = i * kIndexInterval;
            // The last key frame that starts at or before this time (the first one before it).
            while (k + 1 < m_keys.size() && m_keys[k + 1].time + uint64_t(m_preroll) * 10000 <= t)
                ++k;
            ix.u32(m_keys.empty() ? 0 : m_keys[k].packet);
            ix.u16(uint16_t(m_keys.empty() ? 1 : std::min<uint32_t>(m_keys[k].count, 0xFFFF)));
        }
        if (!Put(Object(kSimpleIndex, ix).b))
            return false;
    }
    uint8_t fp[48];
    // Taken after the index was appended, so the size includes it.
    Put64(fp, m_bytes);                                    // file size
    Put64(fp + 8, 0);                                      // creation date stays as written
    Put64(fp + 16, m_packets);
    Put64(fp + 24, m_end + uint64_t(m_preroll) * 10000);   // play duration
    Put64(fp + 32, m_end);                                 // send duration
    Put64(fp + 40, m_preroll);
    uint8_t flags[4];
    Put32(flags, 2);                                       // seekable
    uint8_t d[8];
    Put64(d, dataSize);
    uint8_t n[8];
    Put64(n, m_packets);
    // With File Properties at 30 this is 70. The writes follow the field order of Begin: file size
    // at 70, creation time at 78 skipped, packet count to preroll from 86, flags at 118.
    const uint64_t fpBody = m_filePropsOffset + 24 + 16;   // after GUID, size and file id
    bool ok = m_out->WriteAt(fpBody, fp, 8) && m_out->WriteAt(fpBody + 16, fp + 16, 32) &&
              m_out->WriteAt(fpBody + 48, flags, 4) && m_out->WriteAt(m_dataOffset + 16, d, 8) &&
              m_out->WriteAt(m_dataOffset + 40, n, 8);
    if (!ok)
        m_failed = true;
    return ok;
}

} // namespace kwasf
