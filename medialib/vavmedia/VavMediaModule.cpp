// Module "KwVavMedia.dll" (VavMediaReader.h): the audio components' decoding through the media
// library. The audio file source builds its chain in a graph of this reader's own, the decoded
// pin feeds the components' PCM sink, and the graph runs without a clock (as fast as the
// decoders go) while the reader takes the queued frames.
#include <DSLibAudioFileSource.h>
#include <DSLibGraph.h>
#include <DSLibWaveFormatTagTable.h>
#include <VavErrors.h>
#include <VavMediaReader.h>

#include <string>

#include "VavPcmConvert.h"
#include "VavPcmFilterModule.h"
#include "VavTrace.h"

namespace vav {

namespace {

// How long a read waits for the decoders without getting a frame before it gives up.
constexpr DWORD kStallMs = 60000;

class GraphReader : public IVavMediaReader {
public:
    virtual ~GraphReader() { Teardown(); }

    void STDMETHODCALLTYPE Release() override { delete this; }
    HRESULT STDMETHODCALLTYPE Open(LPCWSTR path, BOOL* isOgg) override;
    void STDMETHODCALLTYPE GetLayout(int* rate, int* channels) override
    {
        *rate = m_layout.rate;
        *channels = m_layout.channels;
    }
    LONGLONG STDMETHODCALLTYPE Frames() override { return m_frames; }
    LPCSTR STDMETHODCALLTYPE FormatName() override { return m_formatName.c_str(); }
    HRESULT STDMETHODCALLTYPE Read(short* dst, SIZE_T maxFrames, SIZE_T* got) override;

private:
    void Teardown();
    // Looks at the graph's events: S_FALSE when the decoders finished with an error (the
    // code in *error), S_OK otherwise.
    HRESULT CheckEvents(HRESULT* error);

    CDSLibGraph* m_graph = nullptr;
    CDSLibAudioFileSource* m_source = nullptr;
    IBaseFilter* m_sinkFilter = nullptr;
    IVavPcmSink* m_sink = nullptr;
    PcmLayout m_layout;
    int64_t m_frames = -1;
    std::string m_formatName;
    bool m_done = false;
};

HRESULT GraphReader::Open(LPCWSTR path, BOOL* isOgg)
{
    *isOgg = FALSE;
    try {
        m_graph = new CDSLibGraph;
    } catch (bad_hresult* e) {
        const HRESULT hr = e->hr;
        delete e;
        return VAV_TRACE_HR(hr);
    } catch (...) {
        return VAV_TRACE_HR(E_OUTOFMEMORY);
    }
    m_source = new (std::nothrow) CDSLibAudioFileSource(m_graph);
    if (!m_source)
        return E_OUTOFMEMORY;
    HRESULT hr = m_source->Open(path);
    MediaSourceInfo info = {};
    info.size = sizeof info;
    m_source->GetSourceInfo(&info);
    *isOgg = IsEqualGUID(info.kind, MEDIASUBTYPE_DSLibOggStream);
    if (FAILED(hr))
        return hr;
    IPin* decoded = m_source->GetDecodedPin();
    if (!decoded)
        return VAV_E_NO_DECODER;   // a kind the library describes but builds no chain for
    MediaAudioStreamInfo stream = {};
    stream.size = sizeof stream;
    if (SUCCEEDED(m_source->GetAudioStreamInfo(0, &stream))) {
        m_formatName = WaveFormatTagTable::GetName(stream.formatTag);
        m_frames = stream.durationSeconds > 0 ? int64_t(stream.durationSeconds * stream.samplesPerSec + 0.5) : -1;
    }
    hr = CreatePcmFilter(CLSID_VavPcmSink, &m_sinkFilter);
    if (SUCCEEDED(hr))
        hr = m_sinkFilter->QueryInterface(IID_IVavPcmSink, reinterpret_cast<void**>(&m_sink));
    IGraphBuilder* graph = m_graph->GetGraph();
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(m_sinkFilter, L"PCM sink");
    IPin* sinkIn = nullptr;
    if (SUCCEEDED(hr))
        hr = GetInputPin(m_sinkFilter, 0, &sinkIn);
    if (SUCCEEDED(hr))
        hr = graph->Connect(decoded, sinkIn);
    if (sinkIn)
        sinkIn->Release();
    decoded->Release();
    if (FAILED(hr))
        return VAV_TRACE_HR(hr == VFW_E_CANNOT_CONNECT || hr == VFW_E_NO_ACCEPTABLE_TYPES ? VAV_E_NO_DECODER : hr);
    m_sink->GetLayout(&m_layout.rate, &m_layout.channels);
    if (m_frames >= 0 && int(stream.samplesPerSec) != m_layout.rate && stream.samplesPerSec > 0)
        m_frames = m_frames * m_layout.rate / int64_t(stream.samplesPerSec);
    // No clock: nothing waits for a presentation time.
    IMediaFilter* mf = nullptr;
    if (SUCCEEDED(graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mf)))) {
        mf->SetSyncSource(nullptr);
        mf->Release();
    }
    hr = m_graph->GetControl()->Run();
    return FAILED(hr) ? VAV_TRACE_HR(hr) : S_OK;
}

void GraphReader::Teardown()
{
    if (m_graph)
        StopGraphAndFilters(m_graph->GetGraph(), m_graph->GetControl());   // the sink lets a waiting decoder go
    delete m_source;                     // takes its chain out of the graph
    m_source = nullptr;
    if (m_sink) {
        m_sink->Release();
        m_sink = nullptr;
    }
    if (m_sinkFilter) {
        if (m_graph && m_graph->GetGraph())
            m_graph->GetGraph()->RemoveFilter(m_sinkFilter);
        m_sinkFilter->Release();
        m_sinkFilter = nullptr;
    }
    delete m_graph;
    m_graph = nullptr;
}

HRESULT GraphReader::CheckEvents(HRESULT* error)
{
    IMediaEvent* events = m_graph->GetEvent();
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    while (events && events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        events->FreeEventParams(code, p1, p2);
        if (code == EC_ERRORABORT || code == EC_USERABORT || code == EC_STREAM_ERROR_STOPPED) {
            *error = code == EC_ERRORABORT && FAILED(HRESULT(p1)) ? HRESULT(p1) : E_FAIL;
            return S_FALSE;
        }
    }
    return S_OK;
}

HRESULT GraphReader::Read(short* dst, SIZE_T maxFrames, SIZE_T* got)
{
    *got = 0;
    if (m_done || maxFrames == 0)
        return S_OK;
    HANDLE events = nullptr;
    if (IMediaEvent* e = m_graph->GetEvent()) {
        OAEVENT h = 0;
        if (SUCCEEDED(e->GetEventHandle(&h)))
            events = reinterpret_cast<HANDLE>(h);
    }
    // The sink's event is set once a good piece of audio waits (or at the end), so the reader
    // waits for it before it takes: taking whatever is there would meet the decoder at each of
    // its small buffers. At the time-out whatever came is taken.
    const HANDLE handles[2] = {m_sink->DataEvent(), events};
    DWORD waited = 0;
    for (;;) {
        const DWORD woke = WaitForMultipleObjects(events ? 2 : 1, handles, FALSE, 500);
        HRESULT error = S_OK;
        if (woke == WAIT_OBJECT_0 + 1 && CheckEvents(&error) == S_FALSE)
            return VAV_TRACE_HR(error);
        size_t frames = 0;
        HRESULT hr = m_sink->Take(dst, maxFrames, &frames);
        if (FAILED(hr))
            return VAV_TRACE_HR(hr);
        if (frames > 0) {
            *got = frames;
            return S_OK;
        }
        if (hr == S_FALSE) {
            m_done = true;
            return S_OK;
        }
        if (CheckEvents(&error) == S_FALSE)
            return VAV_TRACE_HR(error);
        waited += 500;   // a bound on a stall, not a measure of time
        if (waited >= kStallMs)
            return VAV_TRACE_HR(VFW_E_TIMEOUT);
    }
}

}  // namespace

}  // namespace vav

// The start-up code calls DllEntryPoint before DllMain; the runtime's own one does nothing.
// Defined here, it is not taken from the filter base classes the media library brings in,
// whose entry comes with a class factory of their own.
extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" __declspec(dllexport) HRESULT WINAPI VavCreateMediaReader(IVavMediaReader** reader)
{
    if (!reader)
        return E_POINTER;
    *reader = new (std::nothrow) vav::GraphReader;
    return *reader ? S_OK : E_OUTOFMEMORY;
}
