/*
 * Turns write progress into a speed and fits that speed to a display axis. WriteSpeedMeter keeps
 * the previous count and clock reading and derives KB/s from the difference. SpeedAxis rescales
 * such a value in place and reports a caption or range only when it differs from the one last
 * reported.
 */
#include "KWFWriteSpeed.h"

namespace KWF {

WriteSpeedMeter::Result WriteSpeedMeter::Take(uint64_t done, int64_t time, double* kbps)
{
    Result result = NO_BASE;
    if (m_lastDone > 0) {
        const int64_t elapsed = time - m_lastTime;
        if (elapsed <= 0)
            return NO_SAMPLE;  // same clock reading (or the clock went back): keep the base
        result = NO_SAMPLE;
        // Subtracting as signed doubles makes a falling count negative instead of a huge unsigned
        // number. Time is in 100 ns ticks: 512 blocks of 2048 bytes in 5,000,000 ticks give 2048
        // KB/s.
        const double bytes = ((double)(int64_t)done - (double)m_lastDone) * m_blockSize;
        if (bytes > 0) {
            if (kbps)
                *kbps = bytes / ((double)elapsed * 1e-7) / 1024.0;
            result = SAMPLE;
        }
    }
    m_lastDone = (int64_t)done;
    m_lastTime = time;
    return result;
}

bool IsDvdMediumType(uint32_t t)
{
    return (t >= 4 && t <= 9) || t == 13 || t == 14 || t == 20 || t == 21;
}

SpeedAxis::Change SpeedAxis::Show(Caption caption, double rangeMax)
{
    Change change;
    if (caption != CAPTION_NONE && caption != m_caption) {
        m_caption = caption;
        change.caption = caption;
    }
    if (rangeMax > 0 && rangeMax != m_step) {
        m_step = rangeMax;
        change.rangeMax = rangeMax;
    }
    return change;
}

SpeedAxis::Change SpeedAxis::Adjust(double& value)
{
    if (m_bMultiples) {
        Caption caption = CAPTION_NONE;
        // An unknown medium does not set the flag, so the caption can still be chosen once the
        // type is known.
        if (m_mediumType == 0) {
            caption = CAPTION_CD_X;
        } else if (!m_bCaptionSet) {
            caption = IsDvdMediumType(m_mediumType) ? CAPTION_DVD_X : CAPTION_CD_X;
            m_bCaptionSet = true;
        }
        if (m_unit > 0)
            value /= m_unit;
        // Zero tells Show to keep the range. Only a new peak changes it: 10 selects 10, while 10.5
        // selects 20.
        double rangeMax = 0;
        if (value > m_highest) {
            m_highest = value;
            const double v = value;
            rangeMax = v > 200 ? 500 : v > 100 ? 200 : v > 50 ? 100 : v > 20 ? 50 : v > 10 ? 20 : v > 5 ? 10
                     : v > 2 ? 5 : v > 1 ? 2 : 1;
        }
        return Show(caption, rangeMax);
    }
    Change change;
    if (value > m_highest) {
        m_highest = value;
        if (m_highest > 1000) {
            const double h = m_highest;
            const double rangeMax = h > 51200 ? 100 : h > 20480 ? 50 : h > 10240 ? 20 : h > 5120 ? 10 : h > 2048 ? 5 : 2;
            change = Show(CAPTION_MBS, rangeMax);
        } else {
            change = Show(CAPTION_KBS, 1000);
        }
    }
    // The caption decides, not this value: after a peak above 1000, a drop to 512 is still shown
    // as 0.5.
    if (m_caption == CAPTION_MBS)
        value /= 1024.0;
    return change;
}

void SpeedAxis::Reset()
{
    m_mediumType = 0;
    m_bCaptionSet = false;
    m_highest = 0;
    m_unit = 1.0;
}

}  // namespace KWF
