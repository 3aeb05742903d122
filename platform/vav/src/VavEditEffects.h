// The editor's effects on a run of interleaved 16-bit frames. Results saturate at full
// scale; fades are linear in amplitude.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vav {

enum class EditEffect { Silence, Reverse, Invert, Level, Fade, Normalise };

struct EffectParams {
    EditEffect effect = EditEffect::Silence;
    double a = 100.0;  // level: percent; fade: start percent; normalise: peak percent of full scale
    double b = 100.0;  // fade: end percent
};

// Applies the effect to `frames` frames of `channels` at `data`; `progress` (0..100) is told
// between pieces of the work.
void ApplyEffect(int16_t* data, size_t frames, int channels, const EffectParams& p,
                 const std::function<void(int)>& progress);

}  // namespace vav
