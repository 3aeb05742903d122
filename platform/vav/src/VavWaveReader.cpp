// Reading a plain 16-bit PCM WAV file straight from its data chunk. Its samples need no
// decoding, and the decoding graph would hand them over in small buffers through threads of
// its own. A well-formed file of another kind (another sample format, a data size the file does
// not hold) is left to the media reader; a header no valid file has (no channels, no rate, a
// block align that cannot be, a format chunk larger than the file ...) holds no audio.
#include "VavDecoder.h"

#include <mmreg.h>

#include <algorithm>
#include <cstring>

#include "VavTrace.h"
#include "VavWaveTags.h"

namespace vav {

namespace {

uint32_t Le32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const BYTE* p) { return uint16_t(p[0] | p[1] << 8); }

class WaveReader : public SourceReader {
public:
    ~WaveReader() override
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }

    // S_OK when the file is a plain 16-bit PCM WAV, S_FALSE when it is something else.
    HRESULT Open(const std::wstring& path);

    PcmLayout Layout() const override { return m_layout; }
    int64_t Frames() const override { return int64_t(m_dataBytes / m_blockAlign); }
    std::string FormatName() const override { return WaveTagName(WAVE_FORMAT_PCM); }

    HRESULT Read(int16_t* dst, size_t maxFrames, size_t* got) override
    {
        *got = 0;
        // Whole frames only: a partial one at the end of the data is not sound.
        uint64_t want = std::min<uint64_t>(uint64_t(maxFrames) * m_blockAlign, m_left / m_blockAlign * m_blockAlign);
        BYTE* p = reinterpret_cast<BYTE*>(dst);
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
        *got = size_t(p - reinterpret_cast<BYTE*>(dst)) / m_blockAlign;
        return S_OK;
    }

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    PcmLayout m_layout;
    uint32_t m_blockAlign = 1;
    uint64_t m_dataBytes = 0;
    uint64_t m_left = 0;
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
    bool haveFormat = false, plain = false;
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
            // The plain block, or the extensible one (40 bytes) whose sub-format names the
            // encoding in its first two bytes, as files of more than two channels have it.
            BYTE f[40] = {};
            const DWORD want = bytes < sizeof f ? bytes : DWORD(sizeof f);
            if (haveFormat || bytes < 16 || uint64_t(bytes) > fileSize - at - 8)
                return VAV_TRACE_HR(VAV_E_NOT_AUDIO);
            if (!ReadFile(m_file, f, want, &n, nullptr) || n != want)
                return S_FALSE;
            if (DamagedFormat(f, bytes))
                return VAV_TRACE_HR(VAV_E_NOT_AUDIO);
            const uint16_t tag = Le16(f), channels = Le16(f + 2), align = Le16(f + 12), bits = Le16(f + 14);
            m_layout = {int(Le32(f + 4)), int(channels)};
            const bool pcm = tag == WAVE_FORMAT_PCM ||
                             (tag == WAVE_FORMAT_EXTENSIBLE && Le16(f + 18) == 16 && Le16(f + 24) == WAVE_FORMAT_PCM);
            plain = pcm && bits == 16 && m_layout.Valid() && align == channels * 2;
            m_blockAlign = align;
            haveFormat = true;
        } else if (memcmp(head, "data", 4) == 0) {
            if (!haveFormat)
                return VAV_TRACE_HR(VAV_E_NOT_AUDIO);
            if (!plain || bytes == 0 || uint64_t(bytes) > fileSize - at - 8)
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
