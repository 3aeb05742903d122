// AC-3 elementary stream to 16-bit PCM in WAVE channel order (liba52 underneath).
// Plain C++: bytes go in as they arrive, whole frames come out.
#pragma once

#include <cstdint>
#include <vector>


class Ac3Stream {
public:
    // Output layouts: 1 mono, 2 stereo, 3 L R C, 4 L R BL BR, 5 L R C BL BR, 6 5.1.
    static bool LayoutForChannels(int channels, uint32_t* speakerMask);

    Ac3Stream();
    ~Ac3Stream();
    Ac3Stream(const Ac3Stream&) = delete;
    Ac3Stream& operator=(const Ac3Stream&) = delete;

    bool Ok() const { return m_state != nullptr; }
    void SetOutputChannels(int channels) { m_outChannels = channels; }
    // Forgets buffered bytes: decoding resumes at the next sync frame.
    void Reset();
    void Append(const uint8_t* data, size_t cb);
    // Decodes the next whole frame. 1: a frame (1536 samples a channel) in pcm, its first
    // byte's position in the stream in *frameStart, the stream's rate in *rate; 0: more
    // bytes needed. Broken frames are skipped (resynchronising on the next sync word).
    int NextFrame(std::vector<int16_t>& pcm, uint64_t* frameStart, int* rate);
    // Stream position (bytes appended so far).
    uint64_t Appended() const { return m_appended; }
    // Frames skipped as broken since the last reset.
    unsigned BrokenFrames() const { return m_broken; }

    // Parses a sync frame header: frame length in bytes (0 when not a header), rate,
    // channel count of the coded layout (with LFE).
    static int SyncInfo(const uint8_t* h, int* rate, int* channels);

private:
    void* m_state = nullptr;   // liba52's decoder state
    std::vector<uint8_t> m_buf;
    size_t m_pos = 0;          // read position in m_buf
    uint64_t m_bufBase = 0;    // stream position of m_buf[0]
    uint64_t m_appended = 0;
    int m_outChannels = 2;
    unsigned m_broken = 0;
};
