// PCM layout conversion: see VavPcmConvert.h.
#include "VavPcmConvert.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define VAV_HAVE_SSE 1
#endif

namespace vav {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kZeroCrossings = 16;   // each side of the centre, at the lower of the two rates
constexpr double kPassband = 0.94;   // cut-off as a share of the lower rate's Nyquist frequency
constexpr double kBeta = 8.6;        // Kaiser window: about 90 dB of stop-band attenuation
constexpr int kMaxPhases = 4096;     // a finer ratio takes the nearest of this many phases

// Sums the power series of the modified Bessel function I0, making each term from the one before.
// It stops once a term no longer matters to the sum, well before the limit of 40 for arguments up
// to kBeta. At x = 0 the result is exactly 1.
double BesselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-12)
            break;
    }
    return sum;
}

// Turns a float with full scale at 1.0 into a 16-bit sample. 0.5 gives 16384 and -1.0 gives
// -32768, but 1.0 scales to 32768, one more than int16_t holds, so the limits are tested before
// the conversion.
inline int16_t Clip(float v)
{
    const float s = v * 32768.0f;
    if (s >= 32767.0f)
        return 32767;
    if (s <= -32768.0f)
        return -32768;
#ifdef VAV_HAVE_SSE
    // Rounded to nearest as lrint does, without the library call.
    return int16_t(_mm_cvt_ss2si(_mm_set_ss(s)));
#else
    return int16_t(std::lrint(s));
#endif
}

// Sum of products over n floats. n must be a multiple of 4, since no loop handles a remainder;
// BuildFilter rounds m_taps up for this. The loads are unaligned because the window starts at
// whatever buffer index the position has reached.
float Dot(const float* a, const float* b, int n)
{
#ifdef VAV_HAVE_SSE
    __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
        s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_loadu_ps(a + i + 4), _mm_loadu_ps(b + i + 4)));
    }
    for (; i + 4 <= n; i += 4)
        s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
    s0 = _mm_add_ps(s0, s1);
    float lanes[4];
    _mm_storeu_ps(lanes, s0);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#else
    float s[4] = {};
    for (int i = 0; i < n; i += 4)
        for (int j = 0; j < 4; ++j)
            s[j] += a[i + j] * b[i + j];
    return (s[0] + s[1]) + (s[2] + s[3]);
#endif
}

// Two channels through the same coefficients at once: each coefficient is loaded once.
void DotPair(const float* c, const float* a, const float* b, int n, float* ra, float* rb)
{
#ifdef VAV_HAVE_SSE
    __m128 sa0 = _mm_setzero_ps(), sa1 = _mm_setzero_ps(), sb0 = _mm_setzero_ps(), sb1 = _mm_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128 c0 = _mm_loadu_ps(c + i), c1 = _mm_loadu_ps(c + i + 4);
        sa0 = _mm_add_ps(sa0, _mm_mul_ps(c0, _mm_loadu_ps(a + i)));
        sa1 = _mm_add_ps(sa1, _mm_mul_ps(c1, _mm_loadu_ps(a + i + 4)));
        sb0 = _mm_add_ps(sb0, _mm_mul_ps(c0, _mm_loadu_ps(b + i)));
        sb1 = _mm_add_ps(sb1, _mm_mul_ps(c1, _mm_loadu_ps(b + i + 4)));
    }
    for (; i + 4 <= n; i += 4) {
        const __m128 c0 = _mm_loadu_ps(c + i);
        sa0 = _mm_add_ps(sa0, _mm_mul_ps(c0, _mm_loadu_ps(a + i)));
        sb0 = _mm_add_ps(sb0, _mm_mul_ps(c0, _mm_loadu_ps(b + i)));
    }
    sa0 = _mm_add_ps(sa0, sa1);
    sb0 = _mm_add_ps(sb0, sb1);
    float la[4], lb[4];
    _mm_storeu_ps(la, sa0);
    _mm_storeu_ps(lb, sb0);
    *ra = (la[0] + la[1]) + (la[2] + la[3]);
    *rb = (lb[0] + lb[1]) + (lb[2] + lb[3]);
#else
    *ra = Dot(c, a, n);
    *rb = Dot(c, b, n);
#endif
}

}  // namespace

// Checks both layouts before changing anything, so a refused call leaves the running stream as it
// was. A successful one builds the matrix and the filter, then drops what was buffered.
bool PcmConverter::Configure(PcmLayout in, PcmLayout out)
{
    if (!in.Valid() || !out.Valid())
        return false;
    m_in = in;
    m_out = out;
    // The fold-down matrix. Wave channel order: front left, front right, centre, low
    // frequency, back left, back right, side left, side right.
    m_mix.assign(size_t(out.channels) * size_t(in.channels), 0.0f);
    auto w = [&](int o, int i) -> float& { return m_mix[size_t(o) * size_t(in.channels) + size_t(i)]; };
    if (in.channels == out.channels) {
        for (int c = 0; c < in.channels; ++c)
            w(c, c) = 1;
    } else if (out.channels == 1) {
        for (int c = 0; c < in.channels; ++c)
            w(0, c) = 1.0f / float(in.channels);
    } else if (in.channels == 1) {
        for (int c = 0; c < out.channels; ++c)
            w(c, 0) = 1;
    } else if (out.channels == 2) {
        const float side = 0.7071f;
        static const int kLeftOf[8] = {1, 0, 2, -1, 1, 0, 1, 0};  // 1 left, 0 right, 2 both, -1 none
        float sums[2] = {};
        for (int c = 0; c < in.channels; ++c) {
            const int where = kLeftOf[c];
            const float gain = c < 2 ? 1.0f : side;
            if (where == 1 || where == 2)
                w(0, c) = gain, sums[0] += gain;
            if (where == 0 || where == 2)
                w(1, c) = gain, sums[1] += gain;
        }
        // Makes the weights of an output add up to 1, so loud input cannot exceed full scale. With
        // six channels the left sum is 1 + 0.7071 + 0.7071 = 2.4142, giving weights of about
        // 0.414, 0.293 and 0.293. The sums are not 0 here, because the first two channels are
        // present whenever this branch runs.
        for (int o = 0; o < 2; ++o)
            for (int c = 0; c < in.channels; ++c)
                w(o, c) /= sums[o];
    } else {
        // Other combinations keep the channels both sides have; extra inputs are dropped and extra
        // outputs stay silent.
        for (int c = 0; c < std::min(in.channels, out.channels); ++c)
            w(c, c) = 1;
    }
    if (in.rate != out.rate) {
        // 44100 to 48000 has a greatest common divisor of 300 and so becomes 160 / 147.
        const uint64_t g = std::gcd(uint64_t(in.rate), uint64_t(out.rate));
        m_up = uint64_t(out.rate) / g;
        m_down = uint64_t(in.rate) / g;
        BuildFilter();
    } else {
        // Process and Flush take m_taps = 0 as the sign to skip the resampler.
        m_up = m_down = 1;
        m_coeffs.clear();
        m_taps = m_half = 0;
    }
    // Has to come last: the number of buffers and the length of their silent lead-in depend on
    // m_out, m_taps and m_half set above.
    Reset();
    return true;
}

// Builds one row of coefficients per phase, a phase being the output's place between two input
// frames. A row is a low-pass sinc, shifted by that fraction and shaped by a Kaiser window.
void PcmConverter::BuildFilter()
{
    const double ratio = double(m_up) / double(m_down);
    // When the rate goes down, the output's Nyquist frequency is the limit, so the cut-off shrinks
    // with the ratio; otherwise the input's own limit applies.
    const double cutoff = 0.5 * kPassband * std::min(1.0, ratio);   // cycles per input frame
    // A lower cut-off widens the sinc, which then needs more frames. 48000 to 44100 has a ratio of
    // 0.91875, so m_half is ceil(16 / 0.91875) = 18 and m_taps is 36.
    m_half = int(std::ceil(kZeroCrossings * std::max(1.0, 1.0 / ratio)));
    // Rounded up to the multiple of 4 that Dot needs; taps past 2 * m_half keep the zero they were
    // assigned.
    m_taps = (2 * m_half + 3) / 4 * 4;
    m_phases = int(std::min<uint64_t>(m_up, kMaxPhases));
    m_coeffs.assign(size_t(m_phases) * size_t(m_taps), 0.0f);
    const double i0Beta = BesselI0(kBeta);
    for (int p = 0; p < m_phases; ++p) {
        const double frac = double(p) / m_phases;
        float* c = &m_coeffs[size_t(p) * size_t(m_taps)];
        double sum = 0;
        for (int k = 0; k < 2 * m_half; ++k) {
            const double t = double(k - m_half + 1) - frac;   // input frame offset from the output
            const double x = 2 * cutoff * t;
            const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(kPi * x) / (kPi * x);
            const double r = t / m_half;
            const double window = std::fabs(r) >= 1 ? 0.0 : BesselI0(kBeta * std::sqrt(1 - r * r)) / i0Beta;
            c[k] = float(2 * cutoff * sinc * window);
            sum += c[k];
        }
        for (int k = 0; k < 2 * m_half; ++k)
            c[k] = float(c[k] / sum);   // each phase passes a constant level unchanged
    }
}

// Starts a stream while keeping the layouts, matrix and coefficients. With m_half = 16, 15 zero
// frames come first, so the filter's centre tap, index 15, falls on the first real frame and the
// output is not delayed.
void PcmConverter::Reset()
{
    m_buffer.assign(size_t(m_out.channels), {});
    // The first output frame looks back (m_half - 1) frames before the stream's start.
    if (m_taps > 0)
        for (auto& b : m_buffer)
            b.assign(size_t(m_half - 1), 0.0f);
    m_start = 0;
    m_pos = m_frac = 0;
    m_inFrames = m_outFrames = 0;
    m_partial.clear();
}

void PcmConverter::MixInto(const int16_t* frames, size_t count)
{
    const int ic = m_in.channels, oc = m_out.channels;
    if (ic == oc) {
        // The channels as they are (the matrix is the identity): only taken apart.
        for (int o = 0; o < oc; ++o) {
            std::vector<float>& b = m_buffer[size_t(o)];
            const size_t at = b.size();
            b.resize(at + count);
            float* d = b.data() + at;
            const int16_t* s = frames + o;
            for (size_t f = 0; f < count; ++f)
                d[f] = float(s[f * size_t(ic)]) * (1.0f / 32768.0f);
        }
        return;
    }
    for (int o = 0; o < oc; ++o) {
        std::vector<float>& b = m_buffer[size_t(o)];
        const size_t at = b.size();
        b.resize(at + count);
        const float* w = &m_mix[size_t(o) * size_t(ic)];
        for (size_t f = 0; f < count; ++f) {
            const int16_t* s = frames + f * size_t(ic);
            float v = 0;
            for (int i = 0; i < ic; ++i)
                v += w[i] * float(s[i]);
            b[at + f] = v * (1.0f / 32768.0f);
        }
    }
}

// count is in samples, not frames. With a rate change a call may append nothing until enough
// frames have gathered for a whole filter window.
void PcmConverter::Process(const int16_t* samples, size_t count, std::vector<int16_t>& out)
{
    if (!m_in.Valid() || count == 0)
        return;
    const size_t ic = size_t(m_in.channels);
    // A frame split between two calls is put together first.
    if (!m_partial.empty()) {
        while (m_partial.size() < ic && count > 0)
            m_partial.push_back(*samples++), --count;
        if (m_partial.size() < ic)
            return;
        // Swapped into a local vector first, so that the nested call finds m_partial empty and
        // goes no deeper.
        std::vector<int16_t> whole;
        whole.swap(m_partial);
        Process(whole.data(), whole.size(), out);
    }
    const size_t frames = count / ic;
    if (Passthrough()) {
        out.insert(out.end(), samples, samples + frames * ic);
    } else if (m_taps == 0) {
        // Channels only.
        const int oc = m_out.channels;
        const size_t at = out.size();
        out.resize(at + frames * size_t(oc));
        for (size_t f = 0; f < frames; ++f)
            for (int o = 0; o < oc; ++o) {
                const float* w = &m_mix[size_t(o) * ic];
                float v = 0;
                for (size_t i = 0; i < ic; ++i)
                    v += w[i] * float(samples[f * ic + i]);
                out[at + f * size_t(oc) + size_t(o)] = Clip(v * (1.0f / 32768.0f));
            }
    } else {
        MixInto(samples, frames);
        m_inFrames += frames;
        Resample(out, false);
    }
    m_partial.assign(samples + frames * ic, samples + count);
}

// Produces output frames until the next one would need input that has not arrived or, when final,
// until the stream's length is reached. Position and counters carry over to the next call, so the
// sizes of the pieces do not affect the result.
void PcmConverter::Resample(std::vector<int16_t>& out, bool final)
{
    const int oc = m_out.channels;
    // 1000 frames from 44100 to 48000 end as (160000 + 73) / 147 = 1088 frames.
    const uint64_t target = final ? (m_inFrames * m_up + m_down / 2) / m_down : UINT64_MAX;
    const size_t have = m_buffer[0].size();
    // Room for every output the frames at hand can give; what is not used goes again below.
    const size_t at = out.size();
    const uint64_t most = have > m_start ? (uint64_t(have - m_start) * m_up) / m_down + 2 : 0;
    out.resize(at + size_t(std::min<uint64_t>(most, target - m_outFrames)) * size_t(oc));
    int16_t* dst = out.data() + at;
    int16_t* const end = out.data() + out.size();
    const float* b0 = m_buffer[0].data();
    const float* b1 = oc > 1 ? m_buffer[1].data() : nullptr;
    // From 48000 to 44100 a step is 160 / 147: one whole frame and 13 left over. After 12 outputs
    // the remainder is 156, which takes an extra frame and leaves 9.
    const uint64_t wholeStep = m_down / m_up, restStep = m_down % m_up;

    while (m_outFrames < target && dst < end) {
        size_t first = m_start;
        int phase;
        if (m_phases == int(m_up)) {
            phase = int(m_frac);
        } else {
            // Rounds to the nearest stored phase. A fraction close to 1 gives m_phases, which is
            // phase 0 one frame later.
            phase = int((m_frac * uint64_t(m_phases) + m_up / 2) / m_up);
            if (phase == m_phases)
                phase = 0, ++first;
        }
        // Nothing has been advanced yet, so the next call tries this same output again with more
        // input.
        if (first + size_t(m_taps) > have)
            break;
        const float* c = &m_coeffs[size_t(phase) * size_t(m_taps)];
        if (oc == 2) {
            float l, r;
            DotPair(c, b0 + first, b1 + first, m_taps, &l, &r);
            dst[0] = Clip(l);
            dst[1] = Clip(r);
        } else {
            for (int o = 0; o < oc; ++o)
                dst[o] = Clip(Dot(c, m_buffer[size_t(o)].data() + first, m_taps));
        }
        dst += oc;
        ++m_outFrames;
        // m_frac + m_down split into whole frames and the rest, without a division per frame.
        uint64_t step = wholeStep;
        m_frac += restStep;
        if (m_frac >= m_up)
            m_frac -= m_up, ++step;
        m_pos += step;
        m_start += size_t(step);
    }
    out.resize(size_t(dst - out.data()));
    // Frames no output needs any more go.
    if (m_start > 8192) {
        for (auto& b : m_buffer)
            b.erase(b.begin(), b.begin() + std::ptrdiff_t(m_start));
        m_start = 0;
    }
}

void PcmConverter::Flush(std::vector<int16_t>& out)
{
    // The window needs m_taps frames and a rounded phase may start one frame later, hence the
    // extra 1. The target in Resample keeps this padding from lengthening the output.
    if (m_taps > 0) {
        // Silence after the end lets the last frames through the filter.
        for (auto& b : m_buffer)
            b.resize(b.size() + size_t(m_taps) + 1, 0.0f);
        Resample(out, true);
    }
    Reset();
}

}  // namespace vav
