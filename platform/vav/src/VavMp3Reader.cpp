// Decoding an MPEG audio file (layers 1 to 3) with libmpg123. The file is read in large pieces
// and fed to the decoder; the encoder's delay and padding that a LAME/Xing header names are
// cut off, so the file gives the frames it was made of. A file with another extension, or with
// no MPEG frame near its start, is left to the graph reader.
#include "VavDecoder.h"

#include <DSLibWaveFormatTagTable.h>
#include <mmreg.h>

#include <mpg123.h>

#include <vector>

#include "VavTargetFormat.h"
#include "VavTrace.h"

namespace vav {

namespace {

constexpr DWORD kFeedBytes = 256 * 1024;
// How far into the file the first frame must show (after an ID3v2 tag, which libmpg123 skips
// as a whole): beyond that the file is not taken for MPEG audio.
constexpr int64_t kFirstFrameWithin = 1024 * 1024;

bool HasMpegExtension(const std::wstring& path)
{
    const std::wstring ext = LowerExtension(path);
    return ext == L".mp3" || ext == L".mp2" || ext == L".mp1" || ext == L".mpa";
}

class Mp3Reader : public SourceReader {
public:
    ~Mp3Reader() override
    {
        if (m_handle)
            mpg123_delete(m_handle);
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }

    // S_OK with the file's first frame read, S_FALSE when the file is not MPEG audio.
    HRESULT Open(const std::wstring& path)
    {
        m_file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (m_file == INVALID_HANDLE_VALUE)
            return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
        LARGE_INTEGER size = {};
        GetFileSizeEx(m_file, &size);
        int err = MPG123_OK;
        m_handle = mpg123_new(nullptr, &err);
        if (!m_handle)
            return VAV_TRACE_HR(E_OUTOFMEMORY);
        mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
        // 16-bit output at the file's own rate and channels.
        mpg123_format_none(m_handle);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_open_feed(m_handle) != MPG123_OK)
            return VAV_TRACE_HR(E_FAIL);
        long rate = 0;
        int channels = 0, encoding = 0;
        for (;;) {
            const int r = mpg123_getformat(m_handle, &rate, &channels, &encoding);
            if (r == MPG123_OK)
                break;
            if (r != MPG123_NEED_MORE || m_eof || m_fed > kFirstFrameWithin + m_id3v2Bytes)
                return S_FALSE;
            HRESULT hr = Feed();
            if (FAILED(hr))
                return hr;
        }
        if (channels < 1 || channels > 2 || encoding != MPG123_ENC_SIGNED_16)
            return S_FALSE;
        m_layout = {int(rate), channels};
        mpg123_frameinfo info = {};
        mpg123_info(m_handle, &info);
        m_formatName = WaveFormatTagTable::GetName(info.layer == 3 ? WAVE_FORMAT_MPEGLAYER3 : WAVE_FORMAT_MPEG);
        // The length a LAME/Xing header gives; without one, the file's size at the first
        // frame's bit rate (exact for a constant rate, the usual case without a header).
        const off_t length = mpg123_length(m_handle);
        if (length > 0)
            m_frames = int64_t(length);
        else if (info.bitrate > 0)
            m_frames = (size.QuadPart - m_id3v2Bytes) * 8 * rate / (int64_t(info.bitrate) * 1000);
        return S_OK;
    }

    PcmLayout Layout() const override { return m_layout; }
    int64_t Frames() const override { return m_frames; }
    std::string FormatName() const override { return m_formatName; }

    HRESULT Read(int16_t* dst, size_t maxFrames, size_t* got) override
    {
        *got = 0;
        const size_t frameBytes = size_t(m_layout.channels) * sizeof(int16_t);
        while (*got < maxFrames && !m_done) {
            size_t bytes = 0;
            const int r = mpg123_read(m_handle, reinterpret_cast<unsigned char*>(dst + *got * size_t(m_layout.channels)),
                                      (maxFrames - *got) * frameBytes, &bytes);
            *got += bytes / frameBytes;
            if (r == MPG123_OK)
                continue;
            if (r == MPG123_NEED_MORE) {
                if (m_eof) {
                    m_done = true;   // a cut-off last frame is not sound
                    break;
                }
                HRESULT hr = Feed();
                if (FAILED(hr))
                    return hr;
                continue;
            }
            if (r == MPG123_NEW_FORMAT) {
                // A later part in another layout ends the file here.
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(m_handle, &rate, &channels, &encoding);
                if (rate != m_layout.rate || channels != m_layout.channels)
                    m_done = true;
                continue;
            }
            if (r == MPG123_DONE) {
                m_done = true;
                break;
            }
            // Damage the decoder cannot step over.
            VAV_TRACE_HR(E_FAIL);
            m_done = true;
            break;
        }
        return S_OK;
    }

private:
    HRESULT Feed()
    {
        m_buffer.resize(kFeedBytes);
        DWORD read = 0;
        if (!ReadFile(m_file, m_buffer.data(), kFeedBytes, &read, nullptr))
            return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
        if (m_fed == 0 && read >= 10 && m_buffer[0] == 'I' && m_buffer[1] == 'D' && m_buffer[2] == '3')
            m_id3v2Bytes = 10 + (int64_t(m_buffer[6] & 0x7F) << 21 | int64_t(m_buffer[7] & 0x7F) << 14 |
                                 int64_t(m_buffer[8] & 0x7F) << 7 | int64_t(m_buffer[9] & 0x7F));
        m_fed += read;
        if (read == 0) {
            m_eof = true;
            return S_OK;
        }
        return mpg123_feed(m_handle, m_buffer.data(), read) == MPG123_OK ? S_OK : VAV_TRACE_HR(E_OUTOFMEMORY);
    }

    HANDLE m_file = INVALID_HANDLE_VALUE;
    mpg123_handle* m_handle = nullptr;
    std::vector<unsigned char> m_buffer;
    int64_t m_fed = 0;
    int64_t m_id3v2Bytes = 0;
    bool m_eof = false;
    bool m_done = false;
    PcmLayout m_layout;
    int64_t m_frames = -1;
    std::string m_formatName;
};

}  // namespace

HRESULT OpenMp3Reader(const std::wstring& path, std::unique_ptr<SourceReader>* reader)
{
    if (!HasMpegExtension(path))
        return S_FALSE;
    auto r = std::make_unique<Mp3Reader>();
    const HRESULT hr = r->Open(path);
    if (hr != S_OK)
        return hr;
    *reader = std::move(r);
    return S_OK;
}

}  // namespace vav
