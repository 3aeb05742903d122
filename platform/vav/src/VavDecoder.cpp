// Decoding an audio file into blocks: see VavDecoder.h.
#include "VavDecoder.h"

#include <algorithm>

namespace vav {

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
    if (hr == S_FALSE)
        hr = OpenMediaReader(path, &reader, &isOgg);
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
