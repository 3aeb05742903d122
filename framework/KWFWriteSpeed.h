// Write speed of disc work: speed samples from successive block-count readings, and the
// speed axis (caption, range, unit) that shows them. No window code: the progress dialog
// feeds readings in and applies what comes out.
#pragma once

#include <cstdint>

namespace KWF {

// Speed in KB/s from (written blocks, time) readings. A reading only becomes the base of
// the next speed when its block count is positive; two readings at the same clock reading
// give no speed, and the older one stays the base.
class WriteSpeedMeter {
public:
    enum Result {
        NO_BASE = 0,  // there was no usable previous reading (the reading is kept)
        NO_SAMPLE,    // a base exists, but no bytes were added or no time passed
        SAMPLE,       // *kbps holds the speed
    };

    explicit WriteSpeedMeter(uint32_t blockSize = 2048) : m_blockSize(blockSize) {}

    // done: written blocks; time: 100-ns units.
    Result Take(uint64_t done, int64_t time, double* kbps);
    void Reset() { m_lastDone = -1; m_lastTime = 0; }

    uint32_t m_blockSize;
    int64_t m_lastDone = -1;  // -1: no reading yet
    int64_t m_lastTime = 0;
};

// True for the medium types that count in DVD speed multiples.
bool IsDvdMediumType(uint32_t mediumType);

// The speed axis: in multiples of the medium's single speed (the default) or in KB/s.
class SpeedAxis {
public:
    enum Caption { CAPTION_NONE = 0, CAPTION_CD_X, CAPTION_DVD_X, CAPTION_KBS, CAPTION_MBS };

    struct Change {
        Caption caption = CAPTION_NONE;  // the caption to show, CAPTION_NONE: unchanged
        double rangeMax = 0;             // the new upper end of the range, 0: unchanged
    };

    // Turns a speed in KB/s into the axis's unit, in place; says what the axis must show.
    Change Adjust(double& value);
    // After a run: the medium is unknown again, the unit is 1.0 and nothing was shown yet.
    void Reset();

    bool m_bMultiples = true;
    uint32_t m_mediumType = 0;  // 0: not known yet
    bool m_bCaptionSet = false;
    double m_unit = 1.0;        // KB/s of single speed
    double m_highest = 0;
    double m_step = 0;          // the current upper end of the range
    Caption m_caption = CAPTION_NONE;

private:
    Change Show(Caption caption, double rangeMax);
};

}  // namespace KWF
