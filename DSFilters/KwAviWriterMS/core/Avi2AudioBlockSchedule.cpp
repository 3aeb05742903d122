#include "Avi2AudioBlockSchedule.h"

bool Avi2AudioBlockSchedule::Setup(int64_t duration, uint32_t byteRate, uint32_t align)
{
    if (duration <= 0 || byteRate == 0 || align == 0)
        return false;
    std::lock_guard<std::mutex> g(m_lock);
    m_T = double(duration) * 1e-7;
    m_rate = byteRate;
    m_align = align;
    m_tolerance = 0.99 * align;
    const uint64_t e = uint64_t(m_T * byteRate);
    const uint64_t maxBlock = e - (e % align) + 2ull * align;
    m_maxBlock = maxBlock > 0xFFFFFFFFull ? 0xFFFFFFFFu - (0xFFFFFFFFu % align) : uint32_t(maxBlock);
    m_accTime = m_ideal = m_error = 0;
    m_total = m_prevTotal = 0;
    return true;
}

uint32_t Avi2AudioBlockSchedule::NextBlockSize()
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_align)
        return 0;
    m_accTime += m_T;
    m_ideal = m_accTime * m_rate;
    int64_t total = int64_t(m_ideal);
    if (m_align > 1)
        total -= total % m_align;
    m_error += m_ideal - double(total);
    if (m_error > m_tolerance) {
        total += m_align;
        m_error = -(m_error - m_tolerance);
    }
    int64_t block = total - m_prevTotal;
    if (block < 0)
        block = 0;
    if (block > int64_t(m_maxBlock)) {
        total -= block - m_maxBlock;
        block = m_maxBlock;
    }
    m_prevTotal = total;
    m_total = total;
    return uint32_t(block);
}
