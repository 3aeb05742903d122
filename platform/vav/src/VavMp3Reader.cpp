// Decoding an MPEG audio file (layers 1 to 3) with libmpg123. The stream begins at the first run
// of chained frame headers after an ID3v2 tag (junk or a false header before it is skipped) and
// is fed to the decoder in large pieces from there; the encoder's delay and padding that a
// LAME/Xing header names are cut off, so the file gives the frames it was made of. Damage in the
// middle is stepped over as decoders do: the decoder looks for the next valid frame. A file
// with another extension, or MPEG by name but holding another container, is left to the graph
// reader; one named as MPEG audio without any such stream is not audio.
#include "VavDecoder.h"

#include <mmreg.h>

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "VavMpegScan.h"
#include "VavTargetFormat.h"
#include "VavTrace.h"
#include "VavWaveTags.h"

namespace vav {

namespace {

constexpr DWORD kFeedBytes = 256 * 1024;
// How far into the file (after an ID3v2 tag) the stream must begin.
constexpr int64_t kFirstFrameWithin = 1024 * 1024;
// Frames in a row that make a stream.
constexpr int kStreamFrames = 4;
// Decoding errors in a row after which the rest of the file is taken for junk.
constexpr int kMaxErrorsInRow = 64;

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

    // S_OK with the stream's first frame read; S_FALSE when the file is another container;
    // VAV_E_NOT_AUDIO when it holds no MPEG audio stream.
    HRESULT Open(const std::wstring& path)
    {
        m_file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (m_file == INVALID_HANDLE_VALUE)
            return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
        LARGE_INTEGER size = {};
        if (!GetFileSizeEx(m_file, &size))
            return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
        HRESULT hr = FindStream(size.QuadPart);
        if (hr != S_OK)
            return hr;
        int err = MPG123_OK;
        m_handle = mpg123_new(nullptr, &err);
        if (!m_handle)
            return VAV_TRACE_HR(E_OUTOFMEMORY);
        mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
        // Past damage of any size to the next frame, as a player does.
        mpg123_param(m_handle, MPG123_RESYNC_LIMIT, -1, 0);
        // 16-bit output at the file's own rate and channels.
        mpg123_format_none(m_handle);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_open_feed(m_handle) != MPG123_OK)
            return VAV_TRACE_HR(E_FAIL);
        LARGE_INTEGER at = {};
        at.QuadPart = m_streamStart;
        if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN))
            return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
        long rate = 0;
        int channels = 0, encoding = 0;
        for (;;) {
            const int r = mpg123_getformat(m_handle, &rate, &channels, &encoding);
            if (r == MPG123_OK)
                break;
            if (r != MPG123_NEED_MORE || m_eof)
                return VAV_TRACE_HR(VAV_E_NOT_AUDIO);
            hr = Feed();
            if (FAILED(hr))
                return hr;
        }
        if (channels < 1 || channels > 2 || encoding != MPG123_ENC_SIGNED_16)
            return VAV_TRACE_HR(VAV_E_NO_DECODER);
        m_layout = {int(rate), channels};
        // From here on the output keeps this layout: a frame header damaged into another rate
        // or channel mode is decoded into it (as a player does) instead of ending the stream.
        mpg123_format_none(m_handle);
        mpg123_format(m_handle, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
        mpg123_frameinfo info = {};
        mpg123_info(m_handle, &info);
        m_formatName = WaveTagName(info.layer == 3 ? WAVE_FORMAT_MPEGLAYER3 : WAVE_FORMAT_MPEG);
        // The length a LAME/Xing header gives, less what a cut-off file lacks of the bytes it
        // names; without one, the stream's size at the first frame's bit rate (exact for a
        // constant rate, the usual case without a header).
        const off_t length = mpg123_length(m_handle);
        if (m_xing.present && length > 0) {
            m_frames = int64_t(length);
            if (m_xing.bytes > 0 && m_audioBytes < int64_t(m_xing.bytes))
                m_frames = m_frames * m_audioBytes / int64_t(m_xing.bytes);
        } else if (info.bitrate > 0) {
            m_frames = m_audioBytes * 8 * rate / (int64_t(info.bitrate) * 1000);
        }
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
            if (bytes > 0)
                m_errorsInRow = 0;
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
                // A later part in another layout ends the file here (a false frame header in
                // damaged data says the same; the decoder is not asked to change its output).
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
            // A damaged frame: the decoder goes on with the next one it finds, as long as
            // the errors do not run on without any sound between them.
            if (++m_errorsInRow > kMaxErrorsInRow) {
                VAV_TRACE_HR(E_FAIL);
                m_done = true;
                break;
            }
        }
        return S_OK;
    }

private:
    // Where the stream begins (after an ID3v2 tag, and junk before its first frames), its
    // LAME/Xing header, and the bytes of audio up to a trailing ID3v1 tag.
    HRESULT FindStream(int64_t fileSize)
    {
        std::vector<uint8_t> head(10);
        DWORD read = 0;
        if (!ReadFile(m_file, head.data(), DWORD(head.size()), &read, nullptr))
            return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
        int64_t skip = 0;
        if (read == 10 && head[0] == 'I' && head[1] == 'D' && head[2] == '3')
            skip = 10 + (int64_t(head[6] & 0x7F) << 21 | int64_t(head[7] & 0x7F) << 14 | int64_t(head[8] & 0x7F) << 7 |
                         int64_t(head[9] & 0x7F));
        else if (read >= 4 && memcmp(head.data(), "RIFF", 4) == 0)
            return S_FALSE;   // MPEG audio in a wave file: the media reader's
        int64_t end = fileSize;
        if (end - skip >= 128) {
            uint8_t tag[3] = {};
            LARGE_INTEGER at = {};
            at.QuadPart = end - 128;
            if (SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN) && ReadFile(m_file, tag, 3, &read, nullptr) &&
                read == 3 && memcmp(tag, "TAG", 3) == 0)
                end -= 128;
        }
        if (skip >= end)
            return VAV_TRACE_HR(VAV_E_NOT_AUDIO);
        const int64_t window = std::min<int64_t>(end - skip, kFirstFrameWithin + 16 * 1024);
        std::vector<uint8_t> data(static_cast<size_t>(window));
        LARGE_INTEGER at = {};
        at.QuadPart = skip;
        if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN) ||
            !ReadFile(m_file, data.data(), DWORD(data.size()), &read, nullptr))
            return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
        data.resize(read);
        MpegFrameHeader first;
        const int64_t found = FindMpegStream(data.data(), data.size(), skip + int64_t(read) >= end, kStreamFrames, &first);
        if (found < 0 || found > kFirstFrameWithin)
            return VAV_TRACE_HR(VAV_E_NOT_AUDIO);
        m_xing = ReadMpegXingHeader(data.data() + found, data.size() - size_t(found), first);
        m_streamStart = skip + found;
        m_audioBytes = end - m_streamStart;
        m_audioEnd = end;
        return S_OK;
    }

    HRESULT Feed()
    {
        m_buffer.resize(kFeedBytes);
        // Only the stream: a trailing ID3v1 tag is not fed (its bytes could pass for a frame).
        const int64_t left = m_audioEnd - (m_streamStart + m_fed);
        const DWORD want = DWORD(std::max<int64_t>(0, std::min<int64_t>(left, kFeedBytes)));
        DWORD read = 0;
        if (want > 0 && !ReadFile(m_file, m_buffer.data(), want, &read, nullptr))
            return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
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
    int64_t m_streamStart = 0;
    int64_t m_audioBytes = 0;
    int64_t m_audioEnd = 0;
    int64_t m_fed = 0;
    MpegXingHeader m_xing;
    int m_errorsInRow = 0;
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
