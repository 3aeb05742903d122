/*
 * Builds a DirectShow chain that plays an audio CD: a CD source filter feeds a wave parser, which
 * feeds a visualisation filter whose video and audio outputs become the output pins of this
 * object. Open picks the track file and leaves the wiring to BuildChain, which first clears the
 * previous graph and so can run again. Track selection is passed on to the source filter, and
 * ApplySelection then reconnects the existing filters. The three filter pointers are the shared
 * state; they are null until their filter has been added, and the methods that use them check them
 * under m_lock.
 */
#include "DSLibAudioCdSource.h"
#include "DSLibGuids.h"

using dslib::SafeRelease;

namespace {

// Gives back its pin reference when the scope ends, which covers the many early returns below. It
// must not be copied, as both copies would release the same reference.
struct PinRef {
    IPin* p = nullptr;
    ~PinRef() { SafeRelease(p); }
};

} // namespace

CDSLibAudioCDSource::CDSLibAudioCDSource(int unused, CDSLibGraph* graph)
    : CDSLibBaseFileSource(nullptr, graph), m_unused(unused), m_pCdSource(nullptr), m_pParser(nullptr),
      m_pVisualisation(nullptr)
{
}

CDSLibAudioCDSource::~CDSLibAudioCDSource()
{
    // The graph is cleared first, while this object still holds its own references to the filters.
    ClearGraph();
    SafeRelease(m_pVisualisation);
    SafeRelease(m_pParser);
    SafeRelease(m_pCdSource);
}

STDMETHODIMP CDSLibAudioCDSource::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    return CDSLibBaseFileSource::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CDSLibAudioCDSource::Open(LPCWSTR path)
{
    if (path == nullptr)
        return E_POINTER;
    // BuildChain takes the same lock again, so m_lock must let the owning thread re-enter it.
    Lock lock(&m_lock);
    HRESULT hr = CDSLibBaseFileSource::Open(path);
    if (FAILED(hr))
        return hr;
    // A disc folder or drive is opened at the track file its classification names.
    GUID kind = GUID_NULL;
    WCHAR track[MAX_PATH] = {};
    // A failed classification is not an error: the path is then loaded as it was given, as it is
    // when no track is named.
    if (SUCCEEDED(ClassifyMediaPath(path, &kind, track, MAX_PATH)) && IsEqualGUID(kind, DSLIB_SOURCEKIND_AUDIOCD) &&
        track[0] != L'\0')
        return BuildChain(track);
    return BuildChain(path);
}

HRESULT CDSLibAudioCDSource::BuildChain(LPCWSTR path)
{
    Lock lock(&m_lock);
    ClearGraph();
    m_outputPins.Clear();
    m_sourcePins.Clear();
    if (m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr)
        return E_POINTER;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    SafeRelease(m_pCdSource);
    SafeRelease(m_pParser);
    SafeRelease(m_pVisualisation);
    HRESULT hr = m_pGraph->AddFilterByClsid(&m_pCdSource, CLSID_DSLibCdAudioSource, L"KW CD Audio Source");
    if (FAILED(hr))
        return hr;
    // Each filter is listed as soon as it is in the graph, so the list is right even when a later
    // step fails.
    m_filters.Add(m_pCdSource);
    IFileSourceFilter* file = nullptr;
    if (FAILED(hr = m_pCdSource->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file))))
        return hr;
    // The track is loaded before the pins are connected, since connecting agrees on a media type
    // that depends on it.
    hr = file->Load(path, nullptr);
    file->Release();
    if (FAILED(hr))
        return hr;
    PinRef sourceOut, parserIn, parserOut, visIn, video, audio;
    if (FAILED(hr = GetOutputPin(m_pCdSource, 0, &sourceOut.p)))
        return hr;
    CDSLibCnPin record;
    // A failure here does not stop the build; the chain then goes without a source pin record.
    if (SUCCEEDED(record.Attach(sourceOut.p, -1)))
        AppendPinRecord(&m_sourcePins, record);
    if (FAILED(hr = m_pGraph->AddFilterByClsid(&m_pParser, CLSID_WAVEParser, L"MS Wave parser")))
        return hr;
    m_filters.Add(m_pParser);
    if (FAILED(hr = GetInputPin(m_pParser, 0, &parserIn.p)) || FAILED(hr = graph->Connect(sourceOut.p, parserIn.p)))
        return hr;
    if (FAILED(hr = m_pGraph->AddFilterByClsid(&m_pVisualisation, CLSID_DSLibAudioVisualisation, L"KW Visualization")))
        return hr;
    m_filters.Add(m_pVisualisation);
    if (FAILED(hr = GetOutputPin(m_pParser, 0, &parserOut.p)) || FAILED(hr = GetInputPin(m_pVisualisation, 0, &visIn.p)) ||
        FAILED(hr = graph->Connect(parserOut.p, visIn.p)))
        return hr;
    // Both streams leave the same filter, so the pins are found by media type instead of position.
    if (FAILED(hr = FindPinByMediaType(m_pVisualisation, PINDIR_OUTPUT, 0, &video.p, MEDIATYPE_Video, nullptr)) ||
        FAILED(hr = FindPinByMediaType(m_pVisualisation, PINDIR_OUTPUT, 0, &audio.p, MEDIATYPE_Audio, nullptr)))
        return hr;
    CDSLibCnPin videoEntry, audioEntry;
    if (FAILED(hr = videoEntry.Attach(video.p, -1)) || FAILED(hr = m_outputPins.AddPin(videoEntry)) ||
        FAILED(hr = audioEntry.Attach(audio.p, -1)) || FAILED(hr = m_outputPins.AddPin(audioEntry)))
        return hr;
    m_bLoaded = true;
    return S_OK;
}

// Forms the whole body of a method, since it declares its own locals and returns. The control
// interface is queried and released on every call, so no pointer to it can outlive a rebuilt
// chain. Without a source filter the result is E_POINTER.
#define DSLIB_CD_FORWARD(call)                                                                  \
    Lock lock(&m_lock);                                                                         \
    if (m_pCdSource == nullptr)                                                                 \
        return E_POINTER;                                                                       \
    IDvdPlusControls2* controls = nullptr;                                                      \
    HRESULT hr = m_pCdSource->QueryInterface(IID_IDvdPlusControls2, reinterpret_cast<void**>(&controls)); \
    if (FAILED(hr))                                                                             \
        return hr;                                                                              \
    hr = controls->call;                                                                        \
    controls->Release();                                                                        \
    return hr;

HRESULT CDSLibAudioCDSource::GetCurrentTitle(int* title) { DSLIB_CD_FORWARD(GetCurrentTitle(title)) }
// This reaches only the source filter; ApplySelection has to follow before the parser starts on
// the new track.
HRESULT CDSLibAudioCDSource::SelectTitle(int title) { DSLIB_CD_FORWARD(SelectTitle(title)) }
HRESULT CDSLibAudioCDSource::SelectChapter(int title, int chapter) { DSLIB_CD_FORWARD(SelectChapter(title, chapter)) }
HRESULT CDSLibAudioCDSource::Reserved1(DWORD a, DWORD b, DWORD c, DWORD d) { DSLIB_CD_FORWARD(Reserved1(a, b, c, d)) }
HRESULT CDSLibAudioCDSource::Reserved2(DWORD a, DWORD b) { DSLIB_CD_FORWARD(Reserved2(a, b)) }
HRESULT CDSLibAudioCDSource::Reserved3(DWORD a, DWORD b) { DSLIB_CD_FORWARD(Reserved3(a, b)) }
HRESULT CDSLibAudioCDSource::Reserved4(DWORD a, DWORD b) { DSLIB_CD_FORWARD(Reserved4(a, b)) }
HRESULT CDSLibAudioCDSource::Reserved5(DWORD a, DWORD b) { DSLIB_CD_FORWARD(Reserved5(a, b)) }
HRESULT CDSLibAudioCDSource::GetSelectionSize(LONGLONG* size) { DSLIB_CD_FORWARD(GetSelectionSize(size)) }
HRESULT CDSLibAudioCDSource::GetSelectionDuration(REFERENCE_TIME* duration) { DSLIB_CD_FORWARD(GetSelectionDuration(duration)) }

// The parser goes out and back in, so that it reads the newly selected track from the start.
HRESULT CDSLibAudioCDSource::ApplySelection()
{
    Lock lock(&m_lock);
    if (m_pVisualisation == nullptr || m_pParser == nullptr || m_pCdSource == nullptr)
        return E_POINTER;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    // Removing the parser breaks its connections on both sides, so both are made again below. The
    // reference in m_pParser keeps the filter alive while it is outside the graph.
    HRESULT hr = graph->RemoveFilter(m_pParser);
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(m_pParser, L"MS Wave parser");
    PinRef sourceOut, parserIn, parserOut, visIn;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = GetOutputPin(m_pCdSource, 0, &sourceOut.p)) &&
        SUCCEEDED(hr = GetInputPin(m_pParser, 0, &parserIn.p)) && SUCCEEDED(hr = graph->Connect(sourceOut.p, parserIn.p)) &&
        SUCCEEDED(hr = GetOutputPin(m_pParser, 0, &parserOut.p)) && SUCCEEDED(hr = GetInputPin(m_pVisualisation, 0, &visIn.p)))
        hr = graph->Connect(parserOut.p, visIn.p);
    return FAILED(hr) ? hr : S_OK;
}

STDMETHODIMP CDSLibAudioCDSource::GetVideoStreamInfo(int index, MediaVideoStreamInfo* info)
{
    HRESULT hr = CDSLibBaseFileSource::GetVideoStreamInfo(index, info);
    // Rates below 1 are replaced, so 0 becomes 25 while 23.976 stays as it is.
    if (SUCCEEDED(hr) && info->frameRate < 1)
        info->frameRate = 25;
    return FAILED(hr) ? hr : S_OK;
}

STDMETHODIMP CDSLibAudioCDSource::GetSourceVideoStreamInfo(int index, MediaVideoStreamInfo* info)
{
    return GetVideoStreamInfo(index, info);
}
