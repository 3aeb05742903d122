// The level picture of the audio visualisation: a meter of each channel's peak and RMS level
// over one video frame's span of audio, drawn into 320x240 pixels. No Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vis {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFramesPerSecond = 25;
constexpr int kMaxChannels = 8;

// Levels of one frame's audio, 0..1 of full scale.
struct Levels {
    int channels = 0;
    double peak[kMaxChannels] = {};
    double rms[kMaxChannels] = {};
    bool Silent() const;
};

// Collects 16-bit samples (interleaved) into the levels of one frame.
class LevelMeter {
public:
    explicit LevelMeter(int channels = 2) { Reset(channels); }
    void Reset(int channels);
    void Add(const int16_t* frames, size_t count);
    size_t Count() const { return m_count; }
    Levels Take();   // the levels so far; starts a new frame

private:
    int m_channels = 2;
    size_t m_count = 0;
    int m_peak[kMaxChannels] = {};
    double m_sum[kMaxChannels] = {};
};

// The picture of the levels as 0x00RRGGBB pixels, top row first. Black where nothing sounds.
void DrawLevels(const Levels& levels, std::vector<uint32_t>* pixels);

// Writes the picture into a frame buffer. YUY2: 2 bytes a pixel, rows top first. RGB32:
// 4 bytes a pixel, rows bottom first unless `topDown`. `stride` in bytes.
void ToYuy2(const std::vector<uint32_t>& pixels, uint8_t* out, size_t stride);
void ToRgb32(const std::vector<uint32_t>& pixels, uint8_t* out, size_t stride, bool topDown);

} // namespace vis
