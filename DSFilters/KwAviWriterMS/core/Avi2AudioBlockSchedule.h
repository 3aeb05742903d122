// Sizes of the audio blocks that go with the video frames: over time the blocks add up to
// the byte rate, each one a whole number of alignment units and never empty. When one
// frame's duration holds less than one unit, a block spans several frames.
#pragma once
#include <cstdint>
#include <mutex>

class Avi2AudioBlockSchedule {
public:
    // duration in 100-ns units; every value must be non-zero (false otherwise).
    bool Setup(int64_t duration, uint32_t byteRate, uint32_t align);
    // The next block's size (a non-zero multiple of the alignment; 0 only before Setup)
    // and, in frames, how many frame durations it spans (at least 1).
    uint32_t NextBlockSize(uint32_t* frames = nullptr);

    uint32_t MaxBlockSize() const { return m_maxBlock; }
    uint32_t SamplesPerBlock() const { return m_align ? m_maxBlock / m_align : 0; }

private:
    std::mutex m_lock;
    int64_t m_duration = 0;
    uint32_t m_rate = 0;
    uint32_t m_align = 0;
    uint32_t m_maxBlock = 0;
    int64_t m_frames = 0;      // frame durations covered by the blocks handed out so far
    int64_t m_total = 0;       // bytes handed out so far
};
