// Spectrum of a block of 16-bit samples and the frequency axis of the pictures. Free of
// Windows headers.
#pragma once

#include <cstdint>
#include <vector>

namespace vav {

// Samples of one block, interleaved, bounded by the caller.
struct SampleBlock {
    std::vector<int16_t> data;
    int channels = 2;
    int rate = 44100;
    int Frames() const { return channels > 0 ? int(data.size()) / channels : 0; }
    // One channel (0-based) or, with channel < 0, all channels united; values in -1..1.
    std::vector<float> Channel(int channel) const;
};

// Magnitudes of the largest power-of-two block of `x` not longer than `maxSize` (Hann
// window); bin k covers k * rate / size. A full-scale sine in the middle of a bin gives 1.0.
std::vector<float> Spectrum(const std::vector<float>& x, int maxSize = 4096);

// Frequency at the relative position t (0..1) of the axis: linear 0..nyquist or
// logarithmic 20 Hz..nyquist.
double AxisFrequency(double t, double nyquist, bool logScale);

// Largest magnitude of the bins between the frequencies f0 and f1 (at least the bin of f0).
float BandMagnitude(const std::vector<float>& magnitudes, int fftSize, int rate, double f0, double f1);

// Level 0..1 of a magnitude: linear, or in dB over `rangeDb`.
float Level(float magnitude, bool decibel, double rangeDb);

}  // namespace vav
