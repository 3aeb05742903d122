// Level meter and its picture.
#include "LevelPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vis {

// Measures 16-bit audio and turns the result into a picture. LevelMeter collects peaks and sums of
// squares over calls of Add, and Take scales them to 0..1 and starts over. DrawLevels paints such
// a Levels value into a buffer of 0x00RRGGBB pixels, leaving it black when Silent finds no peak
// above zero. ToYuy2 and ToRgb32 then write that buffer into a video frame, and they rely on the
// full 320x240 size DrawLevels gives it.
bool Levels::Silent() const
{
    for (int c = 0; c < channels; ++c)
        if (peak[c] > 0)
            return false;
    return true;
}

void LevelMeter::Reset(int channels)
{
    // The clamp keeps the channel loops inside the kMaxChannels arrays. Add also steps through the
    // samples by this number, so it has to equal the real channel count of the data.
    m_channels = std::clamp(channels, 1, kMaxChannels);
    m_count = 0;
    std::memset(m_peak, 0, sizeof(m_peak));
    std::memset(m_sum, 0, sizeof(m_sum));
}

// The count is in sample frames, so the data must hold count * m_channels values.
void LevelMeter::Add(const int16_t* frames, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < m_channels; ++c) {
            const int v = frames[i * static_cast<size_t>(m_channels) + static_cast<size_t>(c)];
            // The sample is widened to int first because 32768, the magnitude of -32768, does not
            // fit 16 bits. Divided by 32767 it comes out just above 1, which Take cuts off.
            const int a = v < 0 ? -v : v;
            if (a > m_peak[c])
                m_peak[c] = a;
            // A square can reach 2^30, so two of them would already overflow an int.
            m_sum[c] += static_cast<double>(v) * v;
        }
    }
    m_count += count;
}

Levels LevelMeter::Take()
{
    Levels l;
    l.channels = m_channels;
    for (int c = 0; c < m_channels; ++c) {
        l.peak[c] = std::min(1.0, m_peak[c] / 32767.0);
        // With nothing collected the level is 0, which avoids dividing by a zero count.
        l.rms[c] = m_count ? std::min(1.0, std::sqrt(m_sum[c] / static_cast<double>(m_count)) / 32767.0) : 0.0;
    }
    Reset(m_channels);
    return l;
}

namespace {

// Position 0..1 on a meter from -60 dB to 0 dB.
double MeterPosition(double level)
{
    // 0.001 is -60 dB, the foot of the scale; returning here also keeps zero away from the
    // logarithm. A level of 0.5 is about -6 dB and lands at 1 - 6/60 = 0.9.
    if (level <= 0.001)
        return 0;
    return std::clamp(1.0 + 20.0 * std::log10(level) / 60.0, 0.0, 1.0);
}

// The right and bottom edges are exclusive. Parts outside the picture are clipped, and an empty or
// reversed range draws nothing.
void FillRect(std::vector<uint32_t>* p, int x0, int y0, int x1, int y1, uint32_t color)
{
    x0 = std::clamp(x0, 0, kWidth);
    x1 = std::clamp(x1, 0, kWidth);
    y0 = std::clamp(y0, 0, kHeight);
    y1 = std::clamp(y1, 0, kHeight);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            (*p)[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = color;
}

// Green up to -12 dB, yellow up to -3 dB, red above.
uint32_t MeterColor(double position, bool dim)
{
    // On the 60 dB scale -12 dB is 48/60 = 0.8 and -3 dB is 57/60 = 0.95.
    uint32_t c = position < 0.8 ? 0x00C040 : position < 0.95 ? 0xE0C000 : 0xE02020;
    if (dim)
        c = (c >> 1) & 0x7F7F7F;
    return c;
}

} // namespace

void DrawLevels(const Levels& levels, std::vector<uint32_t>* pixels)
{
    pixels->assign(static_cast<size_t>(kWidth) * kHeight, 0);
    // This also catches zero channels, so shown is at least 1 in the division below.
    if (levels.Silent())
        return;
    // One vertical meter per channel (at most two shown: left and right, or the first two).
    const int shown = std::min(levels.channels, 2);
    const int margin = 40, gap = 40;
    // Two channels give bars of (320 - 80 - 40) / 2 = 100 pixels at x = 40 and x = 180; a single
    // one gets 240 pixels.
    const int barWidth = (kWidth - 2 * margin - (shown - 1) * gap) / shown;
    const int top = 20, bottom = kHeight - 20, span = bottom - top;
    for (int c = 0; c < shown; ++c) {
        const int x0 = margin + c * (barWidth + gap);
        // The scale: a faint frame around each meter, a tick every 6 dB.
        FillRect(pixels, x0 - 2, top - 2, x0 + barWidth + 2, top, 0x303030);
        FillRect(pixels, x0 - 2, bottom, x0 + barWidth + 2, bottom + 2, 0x303030);
        for (int db = 6; db < 60; db += 6) {
            // With a span of 200 rows, the -6 dB tick lies at 220 - 200 * 54 / 60 = 40.
            const int y = bottom - span * (60 - db) / 60;
            FillRect(pixels, x0 - 6, y, x0 - 2, y + 1, 0x505050);
        }
        const int rmsTop = bottom - static_cast<int>(span * MeterPosition(levels.rms[c]));
        const int peakTop = bottom - static_cast<int>(span * MeterPosition(levels.peak[c]));
        // The RMS level as a solid column, the rest up to the peak dimmed, in bands of colour.
        for (int y = std::min(rmsTop, peakTop); y < bottom; ++y) {
            const double pos = static_cast<double>(bottom - y) / span;
            FillRect(pixels, x0, y, x0 + barWidth, y + 1, MeterColor(pos, y < rmsTop));
        }
        // The peak line.
        if (peakTop < bottom)
            FillRect(pixels, x0, peakTop, x0 + barWidth, peakTop + 2, 0xF0F0F0);
    }
}

void ToYuy2(const std::vector<uint32_t>& pixels, uint8_t* out, size_t stride)
{
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = out + static_cast<size_t>(y) * stride;
        // Two neighbouring pixels share one U and one V, so the row is taken in pairs; the even
        // width keeps x + 1 inside it.
        for (int x = 0; x < kWidth; x += 2) {
            int yy[2], u = 0, v = 0;
            for (int k = 0; k < 2; ++k) {
                const uint32_t p = pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x + k)];
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // BT.601, studio range.
                yy[k] = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
                // The sums over both pixels are halved when stored. For greys the factors add up
                // to zero, which leaves the neutral value 128.
                u += ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
                v += ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
            }
            row[x * 2 + 0] = static_cast<uint8_t>(yy[0]);
            row[x * 2 + 1] = static_cast<uint8_t>(u / 2);
            row[x * 2 + 2] = static_cast<uint8_t>(yy[1]);
            row[x * 2 + 3] = static_cast<uint8_t>(v / 2);
        }
    }
}

void ToRgb32(const std::vector<uint32_t>& pixels, uint8_t* out, size_t stride, bool topDown)
{
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = out + static_cast<size_t>(topDown ? y : kHeight - 1 - y) * stride;
        // On a little-endian machine 0x00RRGGBB lies in memory as blue, green, red, zero, which is
        // the RGB32 order, so whole rows can be copied. Padding beyond 320 pixels is left
        // untouched.
        std::memcpy(row, &pixels[static_cast<size_t>(y) * kWidth], static_cast<size_t>(kWidth) * 4);
    }
}

} // namespace vis
