// Decoding an Ogg Vorbis file with libvorbisfile. Frames come in Vorbis channel order and
// leave in wave order. Every link of a chained file is read: one whose rate or channels differ
// from the first link's is converted to the first link's layout, a link at a time.
#include "VavDecoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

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

// A layout a Vorbis header may name that no encoder writes, or that nothing here converts.
bool UsableLayout(const vorbis_info* vi)
{
    return vi && vi->channels >= 1 && vi->channels <= 8 && vi->rate >= 1000 && vi->rate <= 384000;
}

// `frames` at `from` Hz as the converter gives them at `to` Hz (rounded to the nearest frame);
// -1 for a count beyond what a file can hold.
int64_t FramesAt(int64_t frames, long from, long to)
{
    if (from == to)
        return frames;
    const int64_t g = std::gcd(int64_t(from), int64_t(to)), up = to / g, down = from / g;
    const int64_t whole = frames / down, rest = frames % down;
    if (whole > (INT64_MAX / 2) / up)
        return -1;
    return whole * up + (rest * up + down / 2) / down;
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
        if (!UsableLayout(vi))
            return VAV_TRACE_HR(VAV_E_NOT_AUDIO);
        m_layout = {int(vi->rate), vi->channels};
        m_frames = FileFrames();
        return S_OK;
    }

    PcmLayout Layout() const override { return m_layout; }
    int64_t Frames() const override { return m_frames; }
    std::string FormatName() const override { return "Ogg Vorbis"; }

    // The frames of each link go out in the first link's layout. A link that cannot be read
    // (a stream error other than a gap, a layout nothing here converts) fails the read after
    // the frames before it; every read after that fails too.
    HRESULT Read(int16_t* dst, size_t maxFrames, size_t* got) override
    {
        *got = 0;
        const size_t channels = size_t(m_layout.channels);
        for (;;) {
            // Frames converted before go first.
            if (m_pendingAt < m_pending.size()) {
                const size_t n = std::min(maxFrames - *got, (m_pending.size() - m_pendingAt) / channels);
                std::copy_n(m_pending.begin() + std::ptrdiff_t(m_pendingAt), n * channels, dst + *got * channels);
                m_pendingAt += n * channels;
                *got += n;
                if (m_pendingAt == m_pending.size())
                    m_pending.clear(), m_pendingAt = 0;
            }
            if (*got >= maxFrames || m_done)
                break;
            if (FAILED(m_failure))
                return *got > 0 ? S_OK : m_failure;
            float** pcm = nullptr;
            int link = 0;
            // A converted link is read about as far as the frames asked for reach.
            size_t want = maxFrames - *got;
            if (m_converting)
                want = size_t(FramesAt(int64_t(want), m_layout.rate, m_linkLayout.rate)) + 1;
            const long n = ov_read_float(&m_file, &pcm, int(std::min<size_t>(want, 65536)), &link);
            if (n == OV_HOLE)
                continue;   // a gap in the data (damaged pages): the decoder goes on after it
            if (n < 0) {
                m_failure = VAV_TRACE_HR(VAV_E_NOT_AUDIO);
                continue;
            }
            if (n == 0) {
                EndLink();
                m_done = true;
                continue;
            }
            if (link != m_link) {
                m_failure = BeginLink(link);
                if (FAILED(m_failure))
                    continue;
            }
            const int linkChannels = m_linkLayout.channels;
            const int* map = kWaveFromVorbis[linkChannels];
            int16_t* to = dst + *got * channels;
            if (m_converting) {
                m_raw.resize(size_t(n) * size_t(linkChannels));
                to = m_raw.data();
            }
            for (long f = 0; f < n; ++f)
                for (int c = 0; c < linkChannels; ++c) {
                    const float v = pcm[map[c]][f] * 32768.0f;
                    to[size_t(f) * size_t(linkChannels) + size_t(c)] =
                        int16_t(v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : std::lrint(v));
                }
            if (m_converting)
                m_converter.Process(m_raw.data(), m_raw.size(), m_pending);
            else
                *got += size_t(n);
        }
        return S_OK;
    }

private:
    // The whole file's frames at the first link's rate, -1 when not known. A length of 0 says
    // no audio page was found, not that the file is known to be silent.
    int64_t FileFrames()
    {
        int64_t total = 0;
        const long links = ov_streams(&m_file);
        for (long i = 0; i < links; ++i) {
            const vorbis_info* vi = ov_info(&m_file, int(i));
            const ogg_int64_t n = ov_pcm_total(&m_file, int(i));
            if (!vi || vi->rate < 1 || n < 0)
                return -1;
            const int64_t at = FramesAt(n, vi->rate, m_layout.rate);
            if (at < 0 || at > INT64_MAX / 2 - total)
                return -1;
            total += at;
        }
        return total > 0 ? total : -1;
    }

    // The next link's frames: passed as they are in the first link's layout, else converted.
    HRESULT BeginLink(int link)
    {
        EndLink();
        m_link = link;
        const vorbis_info* vi = ov_info(&m_file, link);
        if (!UsableLayout(vi))
            return VAV_TRACE_HR(VAV_E_NOT_AUDIO);
        m_linkLayout = {int(vi->rate), vi->channels};
        m_converting = !(m_linkLayout == m_layout);
        if (m_converting && !m_converter.Configure(m_linkLayout, m_layout))
            return VAV_TRACE_HR(VAV_E_NOT_AUDIO);
        return S_OK;
    }

    // The converted link's last frames (the filter's tail).
    void EndLink()
    {
        if (m_converting)
            m_converter.Flush(m_pending);
        m_converting = false;
    }

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    OggVorbis_File m_file = {};
    bool m_open = false;
    bool m_done = false;
    HRESULT m_failure = S_OK;
    PcmLayout m_layout;                 // the first link's
    int64_t m_frames = -1;
    int m_link = -1;                    // the link being read
    PcmLayout m_linkLayout;
    bool m_converting = false;          // its frames go through the converter
    PcmConverter m_converter;
    std::vector<int16_t> m_raw;         // its decoded frames before the conversion
    std::vector<int16_t> m_pending;     // converted frames not handed out yet
    size_t m_pendingAt = 0;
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
