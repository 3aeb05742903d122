// Decoding an audio file into blocks: see VavDecoder.h.
#include "VavDecoder.h"

#include <algorithm>
#include <cstring>

#include "VavTargetFormat.h"
#include "VavTrace.h"

namespace vav {

namespace {

// The file's first bytes, as many as it has of `n`.
size_t ReadHead(const std::wstring& path, BYTE* head, DWORD n)
{
    HANDLE f =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return 0;
    DWORD got = 0;
    if (!ReadFile(f, head, n, &got, nullptr))
        got = 0;
    CloseHandle(f);
    return got;
}

// The media reader's failure to open a file, as the decoder's, when the media library found no
// stream it could read in it (it did not know the bytes for any kind of file, or its parser
// refused them). A wave file whose header the wave reader found whole is of a coding nothing
// here decodes; a file named as a kind the components' own readers take, or one without any
// bytes, holds no valid audio; a file of another name is of a kind nothing here decodes. Its
// other failures (the file cannot be read, no decoder for a kind it knows) are passed on.
HRESULT MediaReaderFailure(const std::wstring& path, HRESULT hr)
{
    const bool filterGraph = HRESULT_FACILITY(hr) == FACILITY_ITF && (HRESULT_CODE(hr) & 0xFF00) == 0x0200;
    if (hr != E_FAIL && !filterGraph)
        return hr;
    BYTE head[12] = {};
    const size_t n = ReadHead(path, head, sizeof head);
    if (n == sizeof head && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVE", 4) == 0)
        return VAV_TRACE_HR(VAV_E_NO_DECODER);
    const std::wstring ext = LowerExtension(path);
    const bool ownKind =
        ext == L".wav" || ext == L".ogg" || ext == L".mp3" || ext == L".mp2" || ext == L".mp1" || ext == L".mpa";
    return VAV_TRACE_HR(ownKind || n == 0 ? VAV_E_NOT_AUDIO : VAV_E_NO_DECODER);
}

}  // namespace

AudioDecoder::~AudioDecoder() { Close(); }

HRESULT AudioDecoder::Open(const std::wstring& path)
{
    Close();
    // Each reader answers S_FALSE for a file that is not its kind; the first that takes the
    // file decides (its failure says why the file cannot be read).
    std::unique_ptr<SourceReader> reader;
    bool isOgg = false;
    HRESULT hr = OpenWaveReader(path, &reader);
    if (hr == S_FALSE)
        hr = OpenMp3Reader(path, &reader);
    if (hr == S_FALSE)
        hr = OpenVorbisReader(path, &reader);
    if (hr == S_FALSE) {
        hr = OpenMediaReader(path, &reader, &isOgg);
        if (FAILED(hr))
            hr = MediaReaderFailure(path, hr);
    }
    if (FAILED(hr))
        return hr;
    if (!reader)
        return VAV_E_NO_DECODER;
    if (!m_converter.Configure(reader->Layout(), reader->Layout()))
        return VAV_E_NO_DECODER;
    m_reader = std::move(reader);
    return S_OK;
}

void AudioDecoder::Close()
{
    m_reader.reset();
    m_pending.clear();
    m_raw.clear();
    m_sourceDone = false;
    m_decodedFrames = 0;
}

PcmLayout AudioDecoder::SourceLayout() const { return m_reader ? m_reader->Layout() : PcmLayout{}; }

HRESULT AudioDecoder::SetOutputLayout(PcmLayout layout)
{
    if (!m_reader)
        return E_UNEXPECTED;
    if (layout == m_converter.Output())
        return S_OK;
    if (!layout.Valid())
        return E_INVALIDARG;
    // Samples already converted for the old layout would not fit the new one.
    if (!m_pending.empty())
        return E_UNEXPECTED;
    return m_converter.Configure(m_reader->Layout(), layout) ? S_OK : E_INVALIDARG;
}

int64_t AudioDecoder::OutputFrames() const
{
    if (!m_reader || m_reader->Frames() < 0)
        return -1;
    const PcmLayout in = m_reader->Layout(), out = m_converter.Output();
    return (m_reader->Frames() * out.rate + in.rate / 2) / in.rate;
}

std::string AudioDecoder::FormatName() const { return m_reader ? m_reader->FormatName() : std::string(); }

HRESULT AudioDecoder::Read(size_t maxSamples, std::vector<int16_t>& out)
{
    const size_t at = out.size();
    out.resize(at + maxSamples);
    size_t got = 0;
    const HRESULT hr = Read(out.data() + at, maxSamples, &got);
    out.resize(at + (SUCCEEDED(hr) ? got : 0));
    return hr;
}

HRESULT AudioDecoder::Read(int16_t* dst, size_t maxSamples, size_t* got)
{
    *got = 0;
    if (!m_reader)
        return E_UNEXPECTED;
    const size_t channels = size_t(m_converter.Output().channels);
    const size_t want = maxSamples / channels * channels;
    const size_t inChannels = size_t(m_reader->Layout().channels);
    size_t done = 0;
    for (;;) {
        // What was converted before goes first.
        if (!m_pending.empty()) {
            const size_t n = std::min(want - done, m_pending.size());
            std::copy_n(m_pending.begin(), n, dst + done);
            m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(n));
            done += n;
        }
        if (done >= want || m_sourceDone)
            break;
        // Samples that pass unchanged are read straight into the caller's block.
        const bool direct = m_converter.Passthrough();
        const size_t frames = direct ? (want - done) / channels : std::max<size_t>(4096, (want - done) / channels);
        if (!direct)
            m_raw.resize(frames * inChannels);
        size_t read = 0;
        HRESULT hr = m_reader->Read(direct ? dst + done : m_raw.data(), frames, &read);
        if (FAILED(hr))
            return hr;
        if (read == 0) {
            // A source that is not known to be empty but gave no sound at all was not
            // decoded (a damaged file, a stream nothing here takes): that is a failure, not
            // an empty target.
            if (m_decodedFrames == 0 && m_reader->Frames() != 0)
                return VAV_E_NO_SOUND;
            m_sourceDone = true;
            m_converter.Flush(m_pending);
            continue;
        }
        m_decodedFrames += read;
        if (direct)
            done += read * channels;
        else
            m_converter.Process(m_raw.data(), read * inChannels, m_pending);
    }
    *got = done;
    return S_OK;
}

}  // namespace vav
