// Encoding blocks into a file: see VavEncoder.h.
#include "VavEncoder.h"

#include <KwAudioFilters.h>

#include "VavGraph.h"
#include "VavPcmFilterModule.h"
#include "VavTrace.h"

namespace vav {

namespace {

// The modules of the writer and the encoders, beside the program.
constexpr char kWriterModule[] = "KwAudioWriter.ax";
constexpr char kMp3EncoderModule[] = "KwMp3Encoder.ax";
constexpr char kOggEncoderModule[] = "KwOggVorbisEncoder.ax";

// Hands the tags to a filter of the chain that takes them (the writer puts ID3 tags into an MP3
// file, the Ogg Vorbis encoder its comments into the stream).
void ApplyTags(IBaseFilter* filter, const std::vector<std::pair<std::string, std::string>>& tags)
{
    if (tags.empty())
        return;
    IKwAudioTags* sink = nullptr;
    // A filter without the tag interface is skipped without an error, so BuildGraph can offer the
    // same tags to both the writer and the encoder. SetTag's result is not looked at either: tags
    // never make opening a file fail.
    if (FAILED(filter->QueryInterface(IID_IKwAudioTags, reinterpret_cast<void**>(&sink))))
        return;
    for (const auto& tag : tags)
        sink->SetTag(tag.first.c_str(), tag.second.c_str());
    sink->Release();
}

// The pointer is taken by reference and cleared, so a second Teardown finds nothing left to
// release, and IsOpen, which tests m_source, turns false as soon as the source is let go.
template <class T>
void SafeRelease(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// The LAME library loads from the program's folder, else from the system folder (never by
// its bare name, which would search the current folder too).
bool LameLibraryLoads()
{
    const std::string path = ProgramFolder() + "lame_enc.dll";
    // With a full path, this flag makes the loader look for the library's own dependencies in the
    // library's folder instead of the program's.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        char system[MAX_PATH];
        const UINT n = GetSystemDirectoryA(system, MAX_PATH);
        // GetSystemDirectoryA returns 0 on failure and the needed size when the buffer is too
        // small. The appended name takes 13 characters and a terminator, so the longest folder let
        // through, 243 characters, ends at 257 of the 260.
        if (n > 0 && n < MAX_PATH - 16) {
            lstrcatA(system, "\\lame_enc.dll");
            module = LoadLibraryExA(system, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        }
    }
    if (!module)
        return false;
    // The load is only a probe; its reference is given back at once.
    FreeLibrary(module);
    return true;
}

// Asks an encoder filter to take the format; *taken gets the values it settled on.
HRESULT SetEncoderFormat(IBaseFilter* encoder, const TargetFormat& t, TargetFormat* taken)
{
    IKwAudioFormat* format = nullptr;
    HRESULT hr = encoder->QueryInterface(IID_IKwAudioFormat, reinterpret_cast<void**>(&format));
    if (FAILED(hr))
        return hr;
    // These go in by address and may come back changed. The bitrate travels in bits per second:
    // 128 goes in as 128000 and is divided by 1000 again below.
    int rate = t.layout.rate, channels = t.layout.channels, bits = 16, bps = t.bitrate * 1000;
    hr = format->SetFormat(&rate, &channels, &bits, &bps, nullptr);
    format->Release();
    // Filled in even when SetFormat failed, so the result has to be checked before the values are
    // used. The minimum and maximum bitrate are copied from the request as they were.
    if (taken) {
        *taken = t;
        taken->layout = {rate, channels};
        taken->bitrate = bps / 1000;
    }
    return hr;
}

}  // namespace

bool AudioEncoder::Accepts(const TargetFormat& t)
{
    if (!t.layout.Valid())
        return false;
    switch (t.kind) {
    case TargetKind::Pcm:
        return true;
    case TargetKind::Mp3:
        // Judged by the numbers alone; whether the LAME library can be loaded is found out in
        // Open.
        return IsMpegRate(t.layout.rate) && t.layout.channels <= 2 && t.bitrate > 0;
    case TargetKind::Ogg: {
        // A limit of zero or less counts as not set. A bitrate of 128 with a minimum of 160 is
        // refused here, while a minimum of 96 and a maximum of 0 go on to the encoder's own check.
        if (t.bitrate <= 0 || (t.minBitrate > 0 && t.minBitrate > t.bitrate) ||
            (t.maxBitrate > 0 && t.maxBitrate < t.bitrate))
            return false;
        IBaseFilter* encoder = nullptr;
        // The encoder is created outside any graph, just to be asked; if it cannot be created, the
        // target counts as not accepted.
        if (FAILED(CreateFilter(kOggEncoderModule, CLSID_KwOggVorbisEncoder, &encoder)))
            return false;
        const HRESULT hr = SetEncoderFormat(encoder, t, nullptr);
        encoder->Release();
        return hr == S_OK;   // an adjusted bitrate is not the one asked for
    }
    default:
        return false;
    }
}

// Tears down without finalizing: whoever wants a complete file must call Close before the object
// goes.
AudioEncoder::~AudioEncoder() { Teardown(); }

HRESULT AudioEncoder::Open(const std::wstring& path, const TargetFormat& target, bool keepOnFailure)
{
    // A file still open from an earlier Open is dropped here, not finished. The tags outlive this
    // and apply to the new file.
    Teardown();
    m_failure = S_OK;
    m_written = false;
    m_keepOnFailure = keepOnFailure;
    if (target.kind == TargetKind::None || path.empty() || !target.layout.Valid())
        return E_INVALIDARG;
    // Checked before any part of the graph exists, so a missing encoder leaves no file behind.
    if (!KindHasEncoder(target.kind) || (target.kind == TargetKind::Mp3 && !LameLibraryLoads()))
        return VAV_E_NO_ENCODER;
    // Input and output start out alike. SetInputLayout later replaces the input side only; the
    // output stays the target's layout for as long as the file is open.
    if (!m_converter.Configure(target.layout, target.layout))
        return E_INVALIDARG;
    HRESULT hr = BuildGraph(path, target, keepOnFailure);
    // BuildGraph can return halfway with some members already set; this releases them, so a failed
    // Open leaves the object closed.
    if (FAILED(hr))
        Teardown();
    return hr;
}

HRESULT AudioEncoder::BuildGraph(const std::wstring& path, const TargetFormat& target, bool keepOnFailure)
{
    m_graph = new (std::nothrow) FilterGraph;
    if (!m_graph)
        return VAV_TRACE_HR(E_OUTOFMEMORY);
    HRESULT hr = m_graph->Create();
    if (FAILED(hr))
        return hr;
    IGraphBuilder* graph = m_graph->Graph();
    hr = CreatePcmFilter(CLSID_VavPcmSource, &m_sourceFilter);
    if (SUCCEEDED(hr))
        hr = m_sourceFilter->QueryInterface(IID_IVavPcmSource, reinterpret_cast<void**>(&m_source));
    // DirectShow settles media types when pins connect, so the source gets its layout before its
    // pin is used.
    if (SUCCEEDED(hr))
        hr = m_source->SetLayout(target.layout.rate, target.layout.channels);
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(m_sourceFilter, L"PCM source");
    IPin* sourceOut = nullptr;
    if (SUCCEEDED(hr))
        hr = GetFirstPin(m_sourceFilter, PINDIR_OUTPUT, &sourceOut);
    if (FAILED(hr))
        return VAV_TRACE_HR(hr);

    IBaseFilter* writer = nullptr;
    hr = m_graph->AddFilter(kWriterModule, CLSID_KwAudioWriter, L"Audio writer", &writer);
    // Whatever kept the writer from being added is reported as a missing encoder, which
    // FormatObject::OpenTarget turns into a state instead of an error.
    if (FAILED(hr))
        return VAV_TRACE_HR(VAV_E_NO_ENCODER);
    // Takes over the reference AddFilter returned; Teardown releases it.
    m_writer = writer;
    ApplyTags(writer, m_tags);
    // WAV is the fallback here, and Ogg the fallback when the encoder is chosen below, so a new
    // target kind needs a branch in both places.
    const GUID& format = target.kind == TargetKind::Mp3   ? OutputFormatMp3
                         : target.kind == TargetKind::Ogg ? OutputFormatOgg
                                                          : OutputFormatWav;
    IFileSinkFilter2* sink = nullptr;
    hr = writer->QueryInterface(IID_IFileSinkFilter2, reinterpret_cast<void**>(&sink));
    if (SUCCEEDED(hr)) {
        hr = sink->SetFileName(path.c_str(), nullptr);
        sink->Release();
    }
    IKwAudioWriter* kw = nullptr;
    if (SUCCEEDED(hr))
        hr = writer->QueryInterface(IID_IKwAudioWriter, reinterpret_cast<void**>(&kw));
    if (SUCCEEDED(hr)) {
        hr = kw->SetOutputFormat(format);
        if (SUCCEEDED(hr))
            hr = kw->SetKeepOnFailure(keepOnFailure);
        kw->Release();
    }
    if (FAILED(hr))
        return VAV_TRACE_HR(hr);

    IPin* writerIn = nullptr;
    hr = GetFirstPin(writer, PINDIR_INPUT, &writerIn);
    if (FAILED(hr)) {
        sourceOut->Release();
        return VAV_TRACE_HR(hr);
    }
    if (target.kind == TargetKind::Pcm) {
        // ConnectDirect joins just these two pins and lets the graph insert no converter between
        // them, so formats that do not match fail here.
        hr = graph->ConnectDirect(sourceOut, writerIn, nullptr);
    } else {
        IBaseFilter* encoder = nullptr;
        const bool mp3 = target.kind == TargetKind::Mp3;
        hr = m_graph->AddFilter(mp3 ? kMp3EncoderModule : kOggEncoderModule,
                                mp3 ? CLSID_KwMp3Encoder : CLSID_KwOggVorbisEncoder, mp3 ? L"MP3 encoder" : L"Ogg encoder",
                                &encoder);
        if (FAILED(hr)) {
            writerIn->Release();
            sourceOut->Release();
            return VAV_TRACE_HR(VAV_E_NO_ENCODER);
        }
        ApplyTags(encoder, m_tags);
        TargetFormat taken;
        hr = SetEncoderFormat(encoder, target, &taken);
        // The stream must reach the encoder as it is: only the bitrate may be adjusted.
        if (SUCCEEDED(hr) && !(taken.layout == target.layout))
            hr = E_INVALIDARG;
        IPin* encoderIn = nullptr;
        IPin* encoderOut = nullptr;
        if (SUCCEEDED(hr))
            hr = GetFirstPin(encoder, PINDIR_INPUT, &encoderIn);
        if (SUCCEEDED(hr))
            hr = GetFirstPin(encoder, PINDIR_OUTPUT, &encoderOut);
        // The input is connected before the output, because a transform filter's output type
        // usually depends on its input.
        if (SUCCEEDED(hr))
            hr = graph->ConnectDirect(sourceOut, encoderIn, nullptr);
        if (SUCCEEDED(hr))
            hr = graph->ConnectDirect(encoderOut, writerIn, nullptr);
        SafeRelease(encoderIn);
        SafeRelease(encoderOut);
        // The graph holds its own reference to the encoder, so this one is no longer needed.
        encoder->Release();
    }
    writerIn->Release();
    sourceOut->Release();
    if (FAILED(hr))
        return VAV_TRACE_HR(hr);
    // No clock: the writer writes what comes at once. It creates its file here.
    return m_graph->RunWithoutClock();
}

HRESULT AudioEncoder::SetInputLayout(PcmLayout input)
{
    if (!m_source)
        return E_UNEXPECTED;
    // Naming the current layout again succeeds even after blocks were written; a different one is
    // refused from then on, as the converter cannot change its input in the middle of a stream.
    if (input == m_converter.Input())
        return S_OK;
    if (m_written)
        return E_UNEXPECTED;
    return m_converter.Configure(input, m_converter.Output()) ? S_OK : E_INVALIDARG;
}

HRESULT AudioEncoder::Write(const int16_t* samples, size_t count)
{
    if (!m_source)
        return E_UNEXPECTED;
    // The first failure sticks: later blocks are not delivered, and Close returns the same code.
    if (FAILED(m_failure))
        return m_failure;
    // Set before the count is looked at, so even an empty block fixes the input layout.
    m_written = true;
    m_converted.clear();
    const int16_t* data = samples;
    size_t n = count;
    // Without a conversion the caller's buffer is delivered directly. Otherwise m_converted is
    // used, a member so that its memory serves again for the next block.
    if (!m_converter.Passthrough()) {
        m_converter.Process(samples, count, m_converted);
        data = m_converted.data();
        n = m_converted.size();
    }
    if (n == 0)
        return S_OK;
    HRESULT hr = m_source->Deliver(data, n);
    if (FAILED(hr))
        m_failure = VAV_TRACE_HR(hr);
    return m_failure;
}

HRESULT AudioEncoder::Close()
{
    // Nothing is open, so a repeated Close does no harm.
    if (!m_source)
        return S_FALSE;
    HRESULT hr = m_failure;
    // After a failed write neither the converter's remainder nor the end of the stream is sent.
    if (SUCCEEDED(hr)) {
        m_converted.clear();
        m_converter.Flush(m_converted);
        if (!m_converted.empty())
            hr = m_source->Deliver(m_converted.data(), m_converted.size());
        // The end goes down the chain while the graph still runs, after the converter's last
        // samples, so the filters can pass on what they still hold before Stop.
        if (SUCCEEDED(hr))
            hr = m_source->DeliverEnd();
    }
    m_graph->Control()->Stop();
    if (SUCCEEDED(hr))
        hr = FinishFile();
    else if (m_keepOnFailure)
        FinishFile();   // keeps what reached the disk; the failure stands
    // Without Finalize the writer drops its unfinished file when it goes.
    Teardown();
    return FAILED(hr) ? VAV_TRACE_HR(hr) : S_OK;
}

// Needs m_writer, so Close calls it after stopping the graph and before Teardown. The pointer is
// set whenever a file is open, since Open tears down a graph that was only partly built.
HRESULT AudioEncoder::FinishFile()
{
    IKwAudioWriter* kw = nullptr;
    HRESULT hr = m_writer->QueryInterface(IID_IKwAudioWriter, reinterpret_cast<void**>(&kw));
    if (SUCCEEDED(hr)) {
        hr = kw->Finalize();
        kw->Release();
    }
    return hr;
}

// Copes with a graph built only in part and with being called twice. The filters are stopped
// before they are removed, and m_failure and m_tags are left as they are.
void AudioEncoder::Teardown()
{
    if (m_graph) {
        StopGraphAndFilters(m_graph->Graph(), m_graph->Control());
        m_graph->RemoveAllFilters();
    }
    SafeRelease(m_writer);
    SafeRelease(m_source);
    SafeRelease(m_sourceFilter);
    delete m_graph;
    m_graph = nullptr;
    m_converted.clear();
}

}  // namespace vav
