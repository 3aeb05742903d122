/*
 * Turns interleaved 16-bit samples into the levels a frequency picture is drawn from.
 * SampleBlock::Channel gives floats for one channel or the mix, Spectrum windows them and runs Fft
 * in place, BandMagnitude takes the peak between two frequencies, such as those AxisFrequency
 * yields, and Level scales a magnitude to 0..1. The functions share no state: the caller passes
 * BandMagnitude the rate and the FFT size, which is twice the number of magnitudes.
 */
#include "VavFrequency.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace vav {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> SampleBlock::Channel(int channel) const
{
    std::vector<float> out;
    int n = Frames();
    if (n <= 0 || channel >= channels) return out;
    out.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int16_t* f = &data[size_t(i) * size_t(channels)];
        if (channel >= 0) {
            out[size_t(i)] = f[channel] / 32768.0f;
        } else {
            // The mean of the channels: 16384 and 0 in a stereo frame give 16384 / 65536 = 0.25.
            float s = 0;
            for (int c = 0; c < channels; ++c) s += f[c];
            out[size_t(i)] = s / (32768.0f * float(channels));
        }
    }
    return out;
}

static void Fft(std::vector<std::complex<float>>& a)
{
    const size_t n = a.size();
    // Bit-reversed reordering for the passes below: with n = 8, index 1 trades places with 4.
    // Without the test i < j the second visit to a pair would undo its swap.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * kPi / double(len);
        const std::complex<float> wl(float(std::cos(ang)), float(std::sin(ang)));
        for (size_t i = 0; i < n; i += len) {
            std::complex<float> w(1.0f, 0.0f);
            for (size_t k = 0; k < len / 2; ++k) {
                std::complex<float> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

std::vector<float> Spectrum(const std::vector<float>& x, int maxSize)
{
    size_t n = 1;
    while (n * 2 <= x.size() && n * 2 <= size_t(std::max(maxSize, 2))) n *= 2;
    if (n < 2) return {};
    std::vector<std::complex<float>> a(n);
    for (size_t i = 0; i < n; ++i) {
        float w = 0.5f - 0.5f * float(std::cos(2.0 * kPi * double(i) / double(n)));
        a[i] = std::complex<float>(x[i] * w, 0.0f);
    }
    Fft(a);
    std::vector<float> mag(n / 2);
    const float scale = 4.0f / float(n);  // Hann window's coherent gain 1/2, one-sided spectrum
    for (size_t k = 0; k < n / 2; ++k) mag[k] = std::abs(a[k]) * scale;
    return mag;
}

double AxisFrequency(double t, double nyquist, bool logScale)
{
    t = std::clamp(t, 0.0, 1.0);
    if (!logScale || nyquist <= 20.0) return t * nyquist;
    return 20.0 * std::pow(nyquist / 20.0, t);
}

float BandMagnitude(const std::vector<float>& magnitudes, int fftSize, int rate, double f0, double f1)
{
    if (magnitudes.empty() || fftSize <= 0 || rate <= 0) return 0.0f;
    const double binHz = double(rate) / double(fftSize);
    // At 44100 Hz and size 4096 a bin is about 10.77 Hz wide, so 100..120 Hz gives k0 = 9 and k1 =
    // 12, that is bins 9 to 11. The clamps keep at least one bin when the band is narrower or lies
    // above the last.
    long k0 = long(std::floor(f0 / binHz + 0.5)), k1 = long(std::ceil(f1 / binHz));
    k0 = std::clamp(k0, 0L, long(magnitudes.size()) - 1);
    k1 = std::clamp(k1, k0 + 1, long(magnitudes.size()));
    float m = 0.0f;
    for (long k = k0; k < k1; ++k) m = std::max(m, magnitudes[size_t(k)]);
    return m;
}

float Level(float magnitude, bool decibel, double rangeDb)
{
    if (!decibel) return std::clamp(magnitude, 0.0f, 1.0f);
    if (rangeDb <= 0) rangeDb = 60;
    if (magnitude <= 0) return 0.0f;
    // With a range of 60 dB, 0.1 is -20 dB and gives 40 / 60 = 0.67.
    double db = 20.0 * std::log10(double(magnitude));
    return float(std::clamp((db + rangeDb) / rangeDb, 0.0, 1.0));
}

}  // namespace vav
