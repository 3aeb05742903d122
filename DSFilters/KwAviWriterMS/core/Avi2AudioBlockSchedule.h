// Sizes of the audio blocks that go with each video frame: over time the blocks add up to
// the byte rate, each one a whole number of alignment units.
#pragma once
#include <cstdint>
#include <mutex>

class Avi2AudioBlockSchedule {
public:
    // duration in 100-ns units; every value must be non-zero (false otherwise).
    bool Setup(int64_t duration, uint32_t byteRate, uint32_t align);
    uint32_t NextBlockSize();

    uint32_t MaxBlockSize() const { return m_maxBlock; }
    uint32_t SamplesPerBlock() const { return m_align ? m_maxBlock / m_align : 0; }

private:
    std::mutex m_lock;
    double m_T = 0;            // frame duration in seconds
    uint32_t m_rate = 0;
    uint32_t m_align = 0;
    double m_tolerance = 0;
    uint32_t m_maxBlock = 0;
    double m_accTime = 0;
    double m_ideal = 0;
    double m_error = 0;
    int64_t m_total = 0;
    int64_t m_prevTotal = 0;
};
