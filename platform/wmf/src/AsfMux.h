// ASF file layout: a Header object (File Properties, one Stream Properties per stream, an
// empty Header Extension, Codec List), a Data object of fixed-size packets with several
// payloads each, and a Simple Index for the first video stream. Sizes, counts and the
// duration are fixed up when the file is finished. Free of Windows headers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kwasf {

// Where the bytes go: appends, and overwrites of bytes already written. Packets are built
// in place: Reserve hands out room at the end, Commit appends what was written there (no
// other append comes between the two).
class Output {
public:
    virtual bool Append(const void* data, size_t size) = 0;
    virtual bool WriteAt(uint64_t offset, const void* data, size_t size) = 0;
    virtual uint8_t* Reserve(size_t size)
    {
        m_room.resize(size);
        return m_room.data();
    }
    virtual bool Commit(size_t size) { return Append(m_room.data(), size); }
    virtual ~Output() = default;

private:
    std::vector<uint8_t> m_room;
};

struct StreamDesc {
    uint16_t number = 0;            // 1..127
    bool video = false;
    uint32_t width = 0, height = 0; // video
    // Audio: the WAVEFORMATEX (18 + cbSize bytes). Video: the BITMAPINFOHEADER and the
    // codec data after it.
    std::vector<uint8_t> format;
    uint32_t bitrate = 0;           // bits per second
    uint64_t frameDuration = 0;     // video, 100-ns units (0: unknown)
    uint32_t avgBytesPerSec = 0;    // audio
};

struct CodecEntry {
    uint16_t type = 0;              // 1 video, 2 audio
    std::u16string name;
    std::u16string description;
    std::vector<uint8_t> info;      // FOURCC or format tag
};

class Muxer {
public:
    static constexpr uint32_t kDefaultPacketSize = 16384;
    static constexpr uint64_t kIndexInterval = 10000000;   // one second

    explicit Muxer(uint32_t packetSize = kDefaultPacketSize);
    // Writes the header and the data object's start. fileId: 16 bytes.
    bool Begin(Output* out, const std::vector<StreamDesc>& streams, const std::vector<CodecEntry>& codecs,
               uint32_t prerollMs, const uint8_t fileId[16], uint64_t creationTime);
    // One media object (sample) of a stream, presentation time in 100-ns units.
    bool AddSample(uint16_t stream, uint64_t time, bool key, const uint8_t* data, size_t size);
    // Last packet, index and the header's sizes, counts and duration.
    bool Finish();
    uint64_t BytesWritten() const { return m_bytes; }
    uint64_t Duration() const { return m_end; }
    uint64_t PacketCount() const { return m_packets; }

private:
    struct KeyFrame { uint64_t time; uint32_t packet; uint32_t count; };
    bool FlushPacket();
    bool Put(const std::vector<uint8_t>& b);
    const StreamDesc* Find(uint16_t number) const;

    uint32_t m_packetSize;
    Output* m_out = nullptr;
    std::vector<StreamDesc> m_streams;
    uint32_t m_preroll = 0;
    uint8_t m_fileId[16] = {};
    uint64_t m_bytes = 0;
    uint64_t m_filePropsOffset = 0;   // of the File Properties object
    uint64_t m_dataOffset = 0;        // of the Data object
    uint64_t m_packets = 0;
    uint64_t m_end = 0;               // largest end time of a sample, 100-ns units
    uint32_t m_maxBitrate = 0;
    uint8_t* m_packet = nullptr;      // the open packet, in the output's room
    size_t m_used = 0;
    unsigned m_payloads = 0;
    uint32_t m_sendTime = 0;
    bool m_packetOpen = false;
    uint8_t m_objectNumber[128] = {};
    int m_indexStream = -1;
    std::vector<KeyFrame> m_keys;
    bool m_failed = false;
};

} // namespace kwasf
