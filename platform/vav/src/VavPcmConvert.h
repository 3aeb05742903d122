// Conversion of interleaved 16-bit PCM between layouts: channels are mixed first (mono to
// stereo duplicates, more channels fold down), then the rate is changed by a polyphase
// windowed-sinc filter. A stream of any length goes through in pieces; Flush gives the
// filter's tail, so a stream of n frames comes out as round(n * out / in) frames, aligned
// with its input (the filter's delay is taken out).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vav {

struct PcmLayout {
    int rate = 0;
    int channels = 0;
    bool operator==(const PcmLayout&) const = default;
    bool Valid() const { return rate > 0 && rate <= 384000 && channels > 0 && channels <= 8; }
};

class PcmConverter {
public:
    PcmConverter() = default;
    PcmConverter(const PcmConverter&) = delete;
    PcmConverter& operator=(const PcmConverter&) = delete;

    // Starts a new stream; false for a layout outside what Valid() allows.
    bool Configure(PcmLayout in, PcmLayout out);
    PcmLayout Input() const { return m_in; }
    PcmLayout Output() const { return m_out; }
    // True when samples pass unchanged.
    bool Passthrough() const { return m_in == m_out; }

    // Converts `samples` input samples (whole frames; a partial frame at the end is kept
    // for the next call) and appends the output samples to `out`.
    void Process(const int16_t* samples, size_t count, std::vector<int16_t>& out);
    // Appends the rest of the stream (the filter's tail) and starts over.
    void Flush(std::vector<int16_t>& out);

private:
    void MixInto(const int16_t* frames, size_t count);
    void Resample(std::vector<int16_t>& out, bool final);
    void BuildFilter();
    void Reset();

    PcmLayout m_in, m_out;
    // Rate ratio out/in reduced to L/M; positions advance by M in units of 1/L input frame.
    uint64_t m_up = 1, m_down = 1;
    int m_phases = 1;       // coefficient sets in the table (L, or fewer for a huge L)
    int m_taps = 0;         // per phase, a multiple of 4
    int m_half = 0;         // taps before the centre
    std::vector<float> m_coeffs;               // m_phases x m_taps
    std::vector<std::vector<float>> m_buffer;  // per output channel, mixed input frames
    size_t m_start = 0;     // buffer index of input frame m_pos
    uint64_t m_pos = 0;     // integer part of the next output's input position
    uint64_t m_frac = 0;    // its fraction, in 1/L
    uint64_t m_inFrames = 0, m_outFrames = 0;  // counted since the stream began
    std::vector<int16_t> m_partial;            // an input frame not yet whole
    std::vector<float> m_mix;                  // the fold-down matrix, out x in
};

}  // namespace vav
