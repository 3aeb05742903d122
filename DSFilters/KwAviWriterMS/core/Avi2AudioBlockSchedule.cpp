#include "Avi2AudioBlockSchedule.h"

bool Avi2AudioBlockSchedule::Setup(int64_t duration, uint32_t byteRate, uint32_t align)
{
    if (duration <= 0 || byteRate == 0 || align == 0)
        return false;
    std::lock_guard<std::mutex> g(m_lock);
    m_duration = duration;
    m_rate = byteRate;
    m_align = align;
    const uint64_t e = uint64_t(double(duration) * 1e-7 * byteRate);
    const uint64_t maxBlock = e - (e % align) + 2ull * align;
    m_maxBlock = maxBlock > 0xFFFFFFFFull ? 0xFFFFFFFFu - (0xFFFFFFFFu % align) : uint32_t(maxBlock);
    m_frames = 0;
    m_total = 0;
    return true;
}

uint32_t Avi2AudioBlockSchedule::NextBlockSize(uint32_t* frames)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (frames)
        *frames = 1;
    if (!m_align)
        return 0;
    // The bytes due after the next frame (exact, in 128 bits), in whole units; while that
    // adds no unit the block takes in the following frame too. A unit is due after at most
    // align * 10^7 / (duration * rate) + 1 frames; the bound is only a guard.
    const int64_t align = m_align;
    const int64_t limit = int64_t(double(align) * 1e7 / (double(m_duration) * m_rate)) + 2;
    int64_t block = 0;
    uint32_t n = 0;
    while (block <= 0) {
        ++m_frames;
        ++n;
        const unsigned __int128 ideal = (unsigned __int128)m_frames * uint64_t(m_duration) * m_rate / 10000000u;
        int64_t due = int64_t(ideal);
        due -= due % align;
        block = due - m_total;
        if (block <= 0 && n >= limit)
            block = align;
    }
    if (block > int64_t(m_maxBlock))
        block = m_maxBlock;   // behind by the rest: later blocks catch up
    m_total += block;
    if (frames)
        *frames = n;
    return uint32_t(block);
}
