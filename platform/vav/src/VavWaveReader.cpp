// Reading a WAV file straight from its data chunk: 16-bit PCM as it is, 32- and 64-bit float
// scaled to 16 bits (rounded to nearest, clipped), A-law and mu-law expanded by the G.711
// tables. Their samples need no decoder, and the decoding graph would hand them over in small
// buffers through threads of its own. A well-formed file of another kind (another sample format,
// a data size the file does not hold) is left to the media reader; a header no valid file has
// (no channels, no rate, a block align that cannot be, a format chunk larger than the file ...)
// holds no audio.
#include "VavDecoder.h"

#include <emmintrin.h>
#include <mmreg.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "VavTrace.h"
#include "VavWaveTags.h"

namespace vav {

namespace {

uint32_t Le32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const BYTE* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint16_t kTagALaw = 0x0006;
constexpr uint16_t kTagMuLaw = 0x0007;

// How the data chunk's samples are stored.
enum class Coding { Pcm16, Float32, Float64, ALaw, MuLaw };

// The 16-bit values of the 256 A-law and mu-law codes (ITU-T G.711), as the common decoders
// give them.
struct G711Tables {
    int16_t alaw[256];
    int16_t mulaw[256];
    G711Tables()
    {
        for (int code = 0; code < 256; ++code) {
            const int a = code ^ 0x55;
            const int segment = (a & 0x70) >> 4;
            int t = (a & 0x0F) * 2 + 1;
            t = segment ? (t + 32) << (segment + 2) : t << 3;
            alaw[code] = int16_t(a & 0x80 ? t : -t);
            const int u = ~code & 0xFF;
            const int m = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
            mulaw[code] = int16_t(u & 0x80 ? 0x84 - m : m - 0x84);
        }
    }
};
const G711Tables kG711;

// A float sample scaled to 16 bits: rounded to nearest (ties to even, as lrint rounds, without
// its library call per sample), clipped (no sound where it is not a number).
int16_t FromFloat(double v)
{
    const double s = v * 32768.0;
    if (s >= 32767.0)
        return 32767;
    if (s <= -32768.0)
        return -32768;
    return s == s ? int16_t(_mm_cvtsd_si32(_mm_set_sd(s))) : 0;
}

class WaveReader : public SourceReader {
public:
    ~WaveReader() override
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }

    // S_OK when the file is a WAV of a coding read here, S_FALSE when it is something else.
    HRESULT Open(const std::wstring& path);

    PcmLayout Layout() const override { return m_layout; }
    int64_t Frames() const override { return int64_t(m_dataBytes / m_blockAlign); }
    std::string FormatName() const override { return WaveTagName(m_tag); }

    HRESULT Read(int16_t* dst, size_t maxFrames, size_t* got) override
    {
        *got = 0;
        if (m_coding == Coding::Pcm16)
            return ReadFrames(reinterpret_cast<BYTE*>(dst), maxFrames, got);
        // The stored frames go through a buffer of their own, a piece at a time.
        const size_t channels = size_t(m_layout.channels);
        const size_t piece = std::max<size_t>(1, (size_t(1) << 20) / m_blockAlign);
        while (*got < maxFrames) {
            const size_t want = std::min(maxFrames - *got, piece);
            m_bytes.resize(want * m_blockAlign);
            size_t frames = 0;
            const HRESULT hr = ReadFrames(m_bytes.data(), want, &frames);
            if (FAILED(hr))
                return hr;
            Convert(m_bytes.data(), frames * channels, dst + *got * channels);
            *got += frames;
            if (frames < want)
                break;
        }
        return S_OK;
    }

private:
    // Up to maxFrames whole frames of the data chunk as stored.
    HRESULT ReadFrames(BYTE* dst, size_t maxFrames, size_t* got)
    {
        *got = 0;
        // Whole frames only: a partial one at the end of the data is not sound.
        uint64_t want = std::min<uint64_t>(uint64_t(maxFrames) * m_blockAlign, m_left / m_blockAlign * m_blockAlign);
        BYTE* p = dst;
        while (want > 0) {
            DWORD n = 0;
            if (!ReadFile(m_file, p, DWORD(std::min<uint64_t>(want, 1u << 24)), &n, nullptr))
                return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
            if (n == 0) {   // the file got shorter since it was opened
                m_left = 0;
                break;
            }
            p += n;
            want -= n;
            m_left -= n;
        }
        // A file cut short since it was opened ends with its last whole frame.
        *got = size_t(p - dst) / m_blockAlign;
        return S_OK;
    }

    void Convert(const BYTE* from, size_t samples, int16_t* to) const
    {
        switch (m_coding) {
        case Coding::Float32:
            for (size_t i = 0; i < samples; ++i) {
                float v;
                std::memcpy(&v, from + i * 4, 4);
                to[i] = FromFloat(v);
            }
            break;
        case Coding::Float64:
            for (size_t i = 0; i < samples; ++i) {
                double v;
                std::memcpy(&v, from + i * 8, 8);
                to[i] = FromFloat(v);
            }
            break;
        case Coding::ALaw:
            for (size_t i = 0; i < samples; ++i)
                to[i] = kG711.alaw[from[i]];
            break;
        case Coding::MuLaw:
            for (size_t i = 0; i < samples; ++i)
                to[i] = kG711.mulaw[from[i]];
            break;
        case Coding::Pcm16:
            std::memcpy(to, from, samples * 2);
            break;
        }
    }

    HANDLE m_file = INVALID_HANDLE_VALUE;
    PcmLayout m_layout;
    Coding m_coding = Coding::Pcm16;
    uint16_t m_tag = WAVE_FORMAT_PCM;   // the coding's format tag, for its name
    uint32_t m_blockAlign = 1;
    uint64_t m_dataBytes = 0;
    uint64_t m_left = 0;
    std::vector<BYTE> m_bytes;          // stored frames on their way to 16 bits
};

// A format block's fields that no valid file has: no channels, no rate (or one beyond any
// count of samples a second), no block align, an extensible block whose extra bytes do not fit
// it, or, for plain PCM, a sample size or block align that contradicts the channels.
bool DamagedFormat(const BYTE* f, uint32_t bytes)
{
    const uint16_t tag = Le16(f), channels = Le16(f + 2), align = Le16(f + 12), bits = Le16(f + 14);
    const uint32_t rate = Le32(f + 4);
    if (channels == 0 || rate == 0 || rate > 0x7FFFFFFF || align == 0)
        return true;
    uint16_t coding = tag;
    if (tag == WAVE_FORMAT_EXTENSIBLE) {
        if (bytes < 40 || Le16(f + 16) < 22 || Le16(f + 16) > bytes - 18)
            return true;
        coding = Le16(f + 24);
    }
    if (coding == WAVE_FORMAT_PCM || coding == WAVE_FORMAT_IEEE_FLOAT)
        return bits == 0 || bits > 64 || uint32_t(align) != uint32_t(channels) * ((bits + 7u) / 8u);
    return false;
}

// The coding of a whole format block that is read here; false for any other.
bool CodingOf(const BYTE* f, Coding* coding, uint16_t* tag)
{
    const uint16_t channels = Le16(f + 2), align = Le16(f + 12), bits = Le16(f + 14);
    // The extensible block (40 bytes) names the encoding in its sub-format's first two bytes.
    const bool extensible = Le16(f) == WAVE_FORMAT_EXTENSIBLE;
    *tag = extensible ? Le16(f + 24) : Le16(f);
    const uint32_t frame = uint32_t(channels) * (bits / 8u);
    if (align != frame || bits % 8 != 0)
        return false;
    switch (*tag) {
    case WAVE_FORMAT_PCM:
        *coding = Coding::Pcm16;
        return bits == 16 && (!extensible || Le16(f + 18) == 16);
    case WAVE_FORMAT_IEEE_FLOAT:
        *coding = bits == 32 ? Coding::Float32 : Coding::Float64;
        return bits == 32 || bits == 64;
    case kTagALaw:
    case kTagMuLaw:
        *coding = *tag == kTagALaw ? Coding::ALaw : Coding::MuLaw;
        return bits == 8;
    default:
        return false;
    }
}

HRESULT WaveReader::Open(const std::wstring& path)
{
    m_file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                         nullptr);
    if (m_file == INVALID_HANDLE_VALUE)
        return S_FALSE;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(m_file, &size))
        return S_FALSE;
    const uint64_t fileSize = uint64_t(size.QuadPart);
    BYTE riff[12];
    DWORD n = 0;
    if (!ReadFile(m_file, riff, sizeof riff, &n, nullptr) || n != sizeof riff || memcmp(riff, "RIFF", 4) != 0 ||
        memcmp(riff + 8, "WAVE", 4) != 0)
        return S_FALSE;
    // From here on the file is a wave file: a header that does not lead to its samples is
    // damaged, not of another kind.
    bool haveFormat = false, readHere = false;
    uint64_t at = sizeof riff;
    // The chunks up to the data: a format block first, anything else skipped.
    for (int chunk = 0; chunk < 64 && at + 8 <= fileSize; ++chunk) {
        BYTE head[8];
        LARGE_INTEGER to;
        to.QuadPart = LONGLONG(at);
        if (!SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN) || !ReadFile(m_file, head, 8, &n, nullptr) || n != 8)
            return S_FALSE;
        const uint32_t bytes = Le32(head + 4);
        if (memcmp(head, "fmt ", 4) == 0) {
            // The plain block, or the extensible one (40 bytes), as files of more than two
            // channels have it.
            BYTE f[40] = {};
            const DWORD want = bytes < sizeof f ? bytes : DWORD(sizeof f);
            if (haveFormat || bytes < 16 || uint64_t(bytes) > fileSize - at - 8)
                return VAV_TRACE_HR(VAV_E_NOT_AUDIO);
            if (!ReadFile(m_file, f, want, &n, nullptr) || n != want)
                return S_FALSE;
            if (DamagedFormat(f, bytes))
                return VAV_TRACE_HR(VAV_E_NOT_AUDIO);
            m_layout = {int(Le32(f + 4)), int(Le16(f + 2))};
            readHere = CodingOf(f, &m_coding, &m_tag) && m_layout.Valid();
            m_blockAlign = Le16(f + 12);
            haveFormat = true;
        } else if (memcmp(head, "data", 4) == 0) {
            if (!haveFormat)
                return VAV_TRACE_HR(VAV_E_NOT_AUDIO);
            if (!readHere || bytes == 0 || uint64_t(bytes) > fileSize - at - 8)
                return S_FALSE;
            m_dataBytes = m_left = bytes;
            return S_OK;   // the file pointer is at the first sample
        }
        at += 8 + uint64_t(bytes) + (bytes & 1);
    }
    // More chunks before the data than a wave file has: the media reader may go on; the file
    // ended without a data chunk: nothing in it is sound.
    if (at + 8 <= fileSize)
        return S_FALSE;
    return VAV_TRACE_HR(VAV_E_NOT_AUDIO);
}

}  // namespace

HRESULT OpenWaveReader(const std::wstring& path, std::unique_ptr<SourceReader>* reader)
{
    auto r = std::make_unique<WaveReader>();
    const HRESULT hr = r->Open(path);
    if (hr != S_OK)
        return hr;
    *reader = std::move(r);
    return S_OK;
}

}  // namespace vav
