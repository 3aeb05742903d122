// Decoding an Ogg Vorbis file with libvorbisfile. Frames come in Vorbis channel order and
// leave in wave order; a chained file whose later part changes its layout ends there.
#include "VavDecoder.h"

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>

#include "VavTrace.h"

namespace vav {

namespace {

// Vorbis channel of each wave channel, by channel count (the reverse of an encoder's map).
const int kWaveFromVorbis[9][8] = {
    {}, {0}, {0, 1}, {0, 2, 1}, {0, 1, 2, 3}, {0, 2, 1, 3, 4}, {0, 2, 1, 5, 3, 4}, {0, 2, 1, 6, 5, 3, 4},
    {0, 2, 1, 7, 5, 6, 3, 4}};

size_t ReadFile_(void* ptr, size_t size, size_t count, void* source)
{
    const size_t bytes = size * count;
    if (bytes == 0)
        return 0;
    DWORD got = 0;
    if (bytes > 0x40000000 || !ReadFile(static_cast<HANDLE>(source), ptr, DWORD(bytes), &got, nullptr))
        return 0;
    return got / size;
}

int SeekFile(void* source, ogg_int64_t offset, int whence)
{
    LARGE_INTEGER to;
    to.QuadPart = offset;
    const DWORD method = whence == SEEK_SET ? FILE_BEGIN : whence == SEEK_CUR ? FILE_CURRENT : FILE_END;
    return SetFilePointerEx(static_cast<HANDLE>(source), to, nullptr, method) ? 0 : -1;
}

long TellFile(void* source)
{
    LARGE_INTEGER zero = {}, at = {};
    if (!SetFilePointerEx(static_cast<HANDLE>(source), zero, &at, FILE_CURRENT))
        return -1;
    return at.QuadPart > 0x7FFFFFFF ? -1 : long(at.QuadPart);
}

// Why a file that begins with "OggS" gave no Vorbis stream: VAV_E_NO_DECODER when its first
// pages are whole (their checksums hold) and begin streams of another codec only; anything
// else (a damaged first page, a Vorbis stream whose headers do not follow) is damage.
HRESULT WhyNoVorbis(HANDLE file)
{
    LARGE_INTEGER zero = {};
    if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN))
        return VAV_E_NOT_AUDIO;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The pages that begin the streams come first; a few of them fit in this much.
    constexpr long kHead = 256 * 1024;
    char* buffer = ogg_sync_buffer(&sync, kHead);
    DWORD got = 0;
    if (!buffer || !ReadFile(file, buffer, DWORD(kHead), &got, nullptr))
        got = 0;
    ogg_sync_wrote(&sync, long(got));
    // A Vorbis stream among them is one whose headers did not follow: damaged.
    bool otherCodec = false, vorbis = false;
    for (;;) {
        ogg_page page;
        // Each page in turn from the first byte on (bytes skipped before the first page mean
        // damage), as long as they begin streams.
        if (ogg_sync_pageseek(&sync, &page) <= 0 || !ogg_page_bos(&page))
            break;
        if (page.body_len >= 7 && memcmp(page.body, "\x01vorbis", 7) == 0)
            vorbis = true;
        else
            otherCodec = true;
    }
    ogg_sync_clear(&sync);
    return otherCodec && !vorbis ? VAV_E_NO_DECODER : VAV_E_NOT_AUDIO;
}

class VorbisReader : public SourceReader {
public:
    ~VorbisReader() override
    {
        if (m_open)
            ov_clear(&m_file);   // closes the handle through the callbacks
        else if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }

    // S_FALSE when the file does not begin with an Ogg page.
    HRESULT Open(const std::wstring& path)
    {
        m_handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (m_handle == INVALID_HANDLE_VALUE)
            return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
        char magic[4] = {};
        DWORD read = 0;
        if (!ReadFile(m_handle, magic, sizeof magic, &read, nullptr))
            return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
        if (read < sizeof magic || memcmp(magic, "OggS", 4) != 0)
            return S_FALSE;
        LARGE_INTEGER zero = {};
        SetFilePointerEx(m_handle, zero, nullptr, FILE_BEGIN);
        ov_callbacks callbacks = {ReadFile_, SeekFile, [](void* h) { return CloseHandle(h) ? 0 : EOF; }, TellFile};
        const int r = ov_open_callbacks(m_handle, &m_file, nullptr, 0, callbacks);
        if (r != 0) {
            // Another codec in Ogg pages has no decoder here; anything else is a damaged
            // stream (the file stays ours to close).
            return VAV_TRACE_HR(r == OV_ENOTVORBIS ? WhyNoVorbis(m_handle) : VAV_E_NOT_AUDIO);
        }
        m_open = true;
        const vorbis_info* vi = ov_info(&m_file, -1);
        // A header with values no encoder writes is damaged.
        if (!vi || vi->channels < 1 || vi->channels > 8 || vi->rate < 1000 || vi->rate > 384000)
            return VAV_TRACE_HR(VAV_E_NOT_AUDIO);
        m_layout = {int(vi->rate), vi->channels};
        // A length of 0 says no audio page was found, not that the file is known to be silent.
        const ogg_int64_t total = ov_pcm_total(&m_file, -1);
        m_frames = total > 0 ? total : -1;
        return S_OK;
    }

    PcmLayout Layout() const override { return m_layout; }
    int64_t Frames() const override { return m_frames; }
    std::string FormatName() const override { return "Ogg Vorbis"; }

    HRESULT Read(int16_t* dst, size_t maxFrames, size_t* got) override
    {
        *got = 0;
        const int channels = m_layout.channels;
        while (*got < maxFrames && !m_done) {
            float** pcm = nullptr;
            int link = 0;
            const int want = int(std::min<size_t>(maxFrames - *got, 65536));
            const long n = ov_read_float(&m_file, &pcm, want, &link);
            if (n == OV_HOLE)
                continue;   // a gap in the data (damaged pages): the decoder goes on after it
            if (n < 0) {
                // The stream cannot go on: what was decoded is the file.
                VAV_TRACE_HR(E_FAIL);
                m_done = true;
                break;
            }
            const vorbis_info* vi = ov_info(&m_file, link);
            if (n == 0 || !vi || vi->channels != channels || vi->rate != m_layout.rate) {
                m_done = true;
                break;
            }
            const int* map = kWaveFromVorbis[channels];
            for (long f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c) {
                    const float v = pcm[map[c]][f] * 32768.0f;
                    dst[(*got + size_t(f)) * size_t(channels) + size_t(c)] =
                        int16_t(v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : std::lrint(v));
                }
            *got += size_t(n);
        }
        return S_OK;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    OggVorbis_File m_file = {};
    bool m_open = false;
    bool m_done = false;
    PcmLayout m_layout;
    int64_t m_frames = -1;
};

}  // namespace

HRESULT OpenVorbisReader(const std::wstring& path, std::unique_ptr<SourceReader>* reader)
{
    auto r = std::make_unique<VorbisReader>();
    HRESULT hr = r->Open(path);
    if (hr != S_OK)
        return hr;
    *reader = std::move(r);
    return S_OK;
}

}  // namespace vav
