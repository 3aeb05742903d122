// The editor's effects: see VavEditEffects.h.
#include "VavEditEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vav {

namespace {

constexpr size_t kPiece = size_t(1) << 18;  // frames between progress reports

// Rounds half away from zero, as lround does, without its call per sample: the cut-off
// fraction of a value below 2^15 is exact.
inline int16_t Saturate(double v)
{
    if (v >= 32767.0) return 32767;
    if (v <= -32768.0) return -32768;
    const int t = int(v);
    const double f = v - double(t);
    return int16_t(t + int(f >= 0.5) - int(f <= -0.5));  // no branch: the fraction is random
}

template <class F>
void Pieces(size_t frames, const std::function<void(int)>& progress, int from, int to, F f)
{
    for (size_t at = 0; at < frames; at += kPiece) {
        const size_t n = std::min(kPiece, frames - at);
        f(at, n);
        if (progress) progress(from + int((to - from) * double(at + n) / double(frames)));
    }
}

// One gain for every sample: the 65536 results are worked out once.
void ApplyGain(int16_t* data, size_t frames, size_t ch, double g, const std::function<void(int)>& progress, int from,
               int to)
{
    std::vector<int16_t> table(65536);
    for (int v = -32768; v <= 32767; ++v) table[size_t(v + 32768)] = Saturate(v * g);
    const int16_t* map = table.data() + 32768;
    Pieces(frames, progress, from, to, [&](size_t at, size_t n) {
        for (int16_t *s = data + at * ch, *e = s + n * ch; s != e; ++s) *s = map[*s];
    });
}

}  // namespace

void ApplyEffect(int16_t* data, size_t frames, int channels, const EffectParams& p,
                 const std::function<void(int)>& progress)
{
    const size_t ch = size_t(channels);
    switch (p.effect) {
    case EditEffect::Silence:
        Pieces(frames, progress, 0, 100, [&](size_t at, size_t n) { std::fill_n(data + at * ch, n * ch, int16_t(0)); });
        break;
    case EditEffect::Invert:
        Pieces(frames, progress, 0, 100, [&](size_t at, size_t n) {
            for (int16_t *s = data + at * ch, *e = s + n * ch; s != e; ++s) *s = *s == -32768 ? 32767 : int16_t(-*s);
        });
        break;
    case EditEffect::Reverse: {
        // Frames change places from both ends; the channels of a frame keep their order.
        const size_t half = frames / 2;
        Pieces(half, progress, 0, 100, [&](size_t at, size_t n) {
            for (size_t i = at; i < at + n; ++i) std::swap_ranges(data + i * ch, data + (i + 1) * ch, data + (frames - 1 - i) * ch);
        });
        break;
    }
    case EditEffect::Level:
        ApplyGain(data, frames, ch, p.a / 100.0, progress, 0, 100);
        break;
    case EditEffect::Fade: {
        // Frame k of n gets start + (end - start) * k / n.
        const double g0 = p.a / 100.0, dg = (p.b - p.a) / 100.0, n = double(frames);
        Pieces(frames, progress, 0, 100, [&](size_t at, size_t cnt) {
            for (size_t k = at; k < at + cnt; ++k) {
                const double g = g0 + dg * double(k) / n;
                for (int16_t *s = data + k * ch, *e = s + ch; s != e; ++s) *s = Saturate(*s * g);
            }
        });
        break;
    }
    case EditEffect::Normalise: {
        int peak = 0;
        Pieces(frames, progress, 0, 50, [&](size_t at, size_t n) {
            for (const int16_t *s = data + at * ch, *e = s + n * ch; s != e; ++s) peak = std::max(peak, std::abs(int(*s)));
        });
        if (peak == 0) {
            if (progress) progress(100);
            break;
        }
        ApplyGain(data, frames, ch, p.a / 100.0 * 32767.0 / peak, progress, 50, 100);
        break;
    }
    }
}

}  // namespace vav
