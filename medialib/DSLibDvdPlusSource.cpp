/*
 * Builds and maintains the playback chain of a DVD: source filter, video decoder and, where there
 * is sound, an audio decoder. Open leads to Build, which creates the filters; Rebuild keeps the
 * same filters but takes them out of the graph, applies the new selection and connects them again.
 * m_sourcePins records the source's streams and which of them are enabled, and the stream switches
 * read and write those flags; m_outputPins holds the decoder outputs offered to the rest of the
 * graph. Connections are changed only with the graph stopped by the selector methods, which do not
 * start it again.
 */
#include "DSLibDvdPlusSource.h"
#include "DSLibDecoderChoice.h"
#include "DSLibGuids.h"

using dslib::SafeRelease;

namespace {

// Owns one pin reference for the length of a scope, so that the many early returns need no release
// of their own. The pointer is filled as an out parameter and must be empty at that time, since
// the old value would be overwritten without a release. A copy would release the same pin twice.
struct PinRef {
    IPin* p = nullptr;
    ~PinRef() { SafeRelease(p); }
};

constexpr int kMaxSubpictures = 33;

} // namespace

// Creates no filters; that is left to Open. The decoder class set here is the one SwitchSubpicture
// insists on, so a call of SetVideoDecoderClsid has to come before Open to affect the chain.
CDLibDVDPlusSource::CDLibDVDPlusSource(CDSLibGraph* graph, HRESULT* phr)
    : CDSLibBaseFileSource(nullptr, graph), m_pDvdSource(nullptr), m_pVideoDecoder(nullptr),
      m_pAudioDecoder(nullptr), m_videoDecoderClsid(CLSID_DSLibMpegVideoDecoderAlt), m_oldControl(this)
{
    if (phr != nullptr)
        *phr = S_OK;
}

CDLibDVDPlusSource::~CDLibDVDPlusSource()
{
    // The graph is cleared while the three members still hold their own references to the filters.
    ClearGraph();
    SafeRelease(m_pAudioDecoder);
    SafeRelease(m_pVideoDecoder);
    SafeRelease(m_pDvdSource);
}

STDMETHODIMP CDLibDVDPlusSource::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    Lock lock(&m_lock);
    if (ppv == nullptr)
        return E_POINTER;
    // The older interface is an embedded part without a count of its own: its AddRef and Release
    // go to this object. The reference is therefore taken here, and the part lives exactly as long
    // as its owner.
    if (IsEqualIID(riid, IID_IOldEncoderDVDControl)) {
        *ppv = static_cast<IOldEncoderDVDControl*>(&m_oldControl);
        AddRef();
        return S_OK;
    }
    return CDSLibBaseFileSource::NonDelegatingQueryInterface(riid, ppv);
}

// The caller gets a reference and must release it. Null stands both for a missing source filter
// and for one without the interface.
IDvdPlusControls2* CDLibDVDPlusSource::Controls()
{
    IDvdPlusControls2* controls = nullptr;
    if (m_pDvdSource == nullptr ||
        FAILED(m_pDvdSource->QueryInterface(IID_IDvdPlusControls2, reinterpret_cast<void**>(&controls))))
        return nullptr;
    return controls;
}

// The ten forwarded operations: E_POINTER without a DVD source, else the filter's method.
#define DSLIB_DVD_FORWARD(call)                                                                 \
    Lock lock(&m_lock);                                                                         \
    if (m_pDvdSource == nullptr)                                                                \
        return E_POINTER;                                                                       \
    IDvdPlusControls2* controls = nullptr;                                                      \
    HRESULT hr = m_pDvdSource->QueryInterface(IID_IDvdPlusControls2, reinterpret_cast<void**>(&controls)); \
    if (FAILED(hr))                                                                             \
        return hr;                                                                              \
    hr = controls->call;                                                                        \
    controls->Release();                                                                        \
    return hr;

HRESULT CDLibDVDPlusSource::GetCurrentTitle(int* title) { DSLIB_DVD_FORWARD(GetCurrentTitle(title)) }
// Selecting a title or chapter only informs the source filter. The chain keeps its present pins
// and connections until ApplySelection rebuilds it.
HRESULT CDLibDVDPlusSource::SelectTitle(int title) { DSLIB_DVD_FORWARD(SelectTitle(title)) }
HRESULT CDLibDVDPlusSource::SelectChapter(int title, int chapter) { DSLIB_DVD_FORWARD(SelectChapter(title, chapter)) }
HRESULT CDLibDVDPlusSource::Reserved1(DWORD a, DWORD b, DWORD c, DWORD d) { DSLIB_DVD_FORWARD(Reserved1(a, b, c, d)) }
HRESULT CDLibDVDPlusSource::Reserved2(DWORD a, DWORD b) { DSLIB_DVD_FORWARD(Reserved2(a, b)) }
HRESULT CDLibDVDPlusSource::Reserved3(DWORD a, DWORD b) { DSLIB_DVD_FORWARD(Reserved3(a, b)) }
HRESULT CDLibDVDPlusSource::Reserved4(DWORD a, DWORD b) { DSLIB_DVD_FORWARD(Reserved4(a, b)) }
HRESULT CDLibDVDPlusSource::Reserved5(DWORD a, DWORD b) { DSLIB_DVD_FORWARD(Reserved5(a, b)) }
HRESULT CDLibDVDPlusSource::GetSelectionSize(LONGLONG* size) { DSLIB_DVD_FORWARD(GetSelectionSize(size)) }
HRESULT CDLibDVDPlusSource::GetSelectionDuration(REFERENCE_TIME* duration) { DSLIB_DVD_FORWARD(GetSelectionDuration(duration)) }

HRESULT CDLibDVDPlusSource::ApplySelection()
{
    // Rebuild takes the same lock again, as do other methods that call each other here, so m_lock
    // must allow re-entry by the thread that holds it.
    Lock lock(&m_lock);
    return Rebuild();
}

HRESULT CDLibDVDPlusSource::Open(LPCWSTR path)
{
    if (path == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    // The video decoder is the last filter Build creates, so its pointer serves as the mark of an
    // opened source. If an earlier step failed it is still null, and this check lets another
    // attempt through.
    if (m_pVideoDecoder != nullptr)
        return E_ACCESSDENIED;
    HRESULT hr = CDSLibBaseFileSource::Open(path);
    if (FAILED(hr))
        return hr;
    GUID kind = GUID_NULL;
    WCHAR navigation[MAX_PATH] = {};
    if (FAILED(hr = ClassifyMediaPath(path, &kind, navigation, MAX_PATH)))
        return hr;
    // The filter is given the navigation path found by the classification, not the path the caller
    // passed in.
    hr = Build(navigation);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CDLibDVDPlusSource::FindVideoPin(IPin** ppVideo)
{
    return FindPinByMediaType(m_pDvdSource, PINDIR_OUTPUT, 0, ppVideo, MEDIATYPE_Video, nullptr);
}

HRESULT CDLibDVDPlusSource::ListPins(IPin** ppVideo, IPin** ppAudio)
{
    HRESULT hr = FindVideoPin(ppVideo);
    if (FAILED(hr))
        return hr;
    // A title without sound is no error: the audio pin is returned as null and the callers leave
    // out the audio decoder.
    if (FAILED(FindPinByMediaType(m_pDvdSource, PINDIR_OUTPUT, 0, ppAudio, MEDIATYPE_Audio, nullptr)))
        *ppAudio = nullptr;
    CDSLibCnPin record;
    if (SUCCEEDED(record.Attach(*ppVideo, -1)))
        AppendPinRecord(&m_sourcePins, record);
    // The search goes on until an index finds no pin. Only the first audio stream is enabled,
    // which matches the pin that Build and Rebuild connect to the decoder.
    for (int i = 0; *ppAudio != nullptr; ++i) {
        PinRef pin;
        if (FAILED(FindPinByMediaType(m_pDvdSource, PINDIR_OUTPUT, i, &pin.p, MEDIATYPE_Audio, nullptr)))
            break;
        CDSLibCnPin audio;
        if (SUCCEEDED(audio.Attach(pin.p, -1))) {
            audio.SetEnabled(i == 0);
            AppendPinRecord(&m_sourcePins, audio);
        }
    }
    // Sub-pictures are looked for as video pins with their own subtype. They are recorded as
    // disabled, since none is connected until SwitchSubpicture is called.
    for (int i = 0; i < kMaxSubpictures; ++i) {
        PinRef pin;
        if (FAILED(FindPinByMediaType(m_pDvdSource, PINDIR_OUTPUT, i, &pin.p, MEDIATYPE_Video, &MEDIASUBTYPE_DVD_SUBPICTURE)))
            break;
        CDSLibCnPin sub;
        if (SUCCEEDED(sub.Attach(pin.p, -1))) {
            sub.SetEnabled(false);
            AppendPinRecord(&m_sourcePins, sub);
        }
    }
    return S_OK;
}

HRESULT CDLibDVDPlusSource::ChooseAndConnectAudio(IPin* audio, bool configure)
{
    IBaseFilter* decoder = nullptr;
    if (FAILED(AddAudioDecoder(&decoder, audio)) || decoder == nullptr)
        return E_FAIL;
    // The former decoder is given up only once a new one has been found. The member takes over the
    // reference that AddAudioDecoder returned, so there is no further AddRef.
    SafeRelease(m_pAudioDecoder);
    m_pAudioDecoder = decoder;
    m_filters.Add(decoder);
    if (configure)
        ConfigureAc3Decoder(decoder, 0);
    PinRef in;
    HRESULT hr = GetInputPin(decoder, 0, &in.p);
    // Connect may put other filters between the two pins if they do not agree on a type directly.
    return FAILED(hr) ? hr : m_pGraph->GetGraph()->Connect(audio, in.p);
}

// The kept audio decoder back into the graph and onto the pin; a decoder that cannot take the
// pin's stream is replaced by a newly chosen one.
HRESULT CDLibDVDPlusSource::ReconnectAudioDecoder(IPin* audio, bool configure)
{
    // The decoder was taken out of the graph by the caller but kept alive by the member, so it can
    // be added again without creating a new one.
    IGraphBuilder* graph = m_pGraph->GetGraph();
    HRESULT hr = graph->AddFilter(m_pAudioDecoder, L"AudioDecoder");
    PinRef in;
    if (SUCCEEDED(hr)) {
        if (configure)
            ConfigureAc3Decoder(m_pAudioDecoder, 0);
        hr = GetInputPin(m_pAudioDecoder, 0, &in.p);
        if (SUCCEEDED(hr))
            hr = graph->Connect(audio, in.p);
    }
    if (SUCCEEDED(hr))
        return S_OK;
    // The list entry and the graph membership go before the release, as both need a valid pointer.
    // ChooseAndConnectAudio then sets the member anew, so callers must read m_pAudioDecoder again
    // afterwards.
    m_filters.Remove(graph, m_pAudioDecoder);
    graph->RemoveFilter(m_pAudioDecoder);
    SafeRelease(m_pAudioDecoder);
    return ChooseAndConnectAudio(audio, false);
}

HRESULT CDLibDVDPlusSource::Build(LPCWSTR navigationPath)
{
    Lock lock(&m_lock);
    ClearGraph();
    IGraphBuilder* graph = m_pGraph != nullptr ? m_pGraph->GetGraph() : nullptr;
    if (graph == nullptr)
        return E_POINTER;
    SafeRelease(m_pDvdSource);
    HRESULT hr = m_pGraph->AddFilterByClsid(&m_pDvdSource, CLSID_KWDvdPlusSource, L"KW DVD Source");
    if (FAILED(hr))
        return hr;
    m_filters.Add(m_pDvdSource);
    IFileSourceFilter* file = nullptr;
    if (FAILED(hr = m_pDvdSource->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file))))
        return hr;
    // The file is loaded before any pin is looked for, because the source's streams depend on what
    // it has opened.
    hr = file->Load(navigationPath, nullptr);
    file->Release();
    if (FAILED(hr))
        return hr;
    PinRef video, audio, audioOut, in, videoOut;
    if (FAILED(hr = ListPins(&video.p, &audio.p)))
        return hr;
    // Without an audio pin audioOut stays null and only the video output is offered. Where there
    // is a pin, failing to find or connect a decoder fails the whole build.
    if (audio.p != nullptr) {
        if (FAILED(hr = ChooseAndConnectAudio(audio.p, true)) || FAILED(hr = GetOutputPin(m_pAudioDecoder, 0, &audioOut.p)))
            return hr;
    }
    SafeRelease(m_pVideoDecoder);
    if (FAILED(hr = m_pGraph->AddFilterByClsid(&m_pVideoDecoder, m_videoDecoderClsid, L"KJ Mpeg Video decoder")))
        return hr;
    m_filters.Add(m_pVideoDecoder);
    if (FAILED(hr = GetInputPin(m_pVideoDecoder, 0, &in.p)) || FAILED(hr = graph->Connect(video.p, in.p)) ||
        FAILED(hr = GetOutputPin(m_pVideoDecoder, 0, &videoOut.p)))
        return hr;
    if (FAILED(hr = OfferDecoderOutputs(videoOut.p, audioOut.p)))
        return hr;
    // Set only after the last step, so a chain that failed halfway does not count as loaded.
    m_bLoaded = true;
    return S_OK;
}

// Applies a new selection with the filters that Build created. They leave the graph, which breaks
// their connections, but stay referenced by the members and listed in m_filters, so adding them
// back needs no new list entry. Build must have got as far as the video decoder, otherwise the
// call is refused with E_POINTER.
HRESULT CDLibDVDPlusSource::Rebuild()
{
    Lock lock(&m_lock);
    if (m_pDvdSource == nullptr || m_pVideoDecoder == nullptr || m_pGraph == nullptr)
        return E_POINTER;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    // The records describe pins of the old selection, and ListPins only appends, so they have to
    // be emptied before the streams are listed again.
    m_sourcePins.Clear();
    m_outputPins.Clear();
    HRESULT hr = graph->RemoveFilter(m_pVideoDecoder);
    if (SUCCEEDED(hr) && m_pAudioDecoder != nullptr)
        hr = graph->RemoveFilter(m_pAudioDecoder);
    if (SUCCEEDED(hr))
        hr = graph->RemoveFilter(m_pDvdSource);
    if (FAILED(hr))
        return hr;
    IDvdPlusControls2* controls = Controls();
    if (controls == nullptr)
        return E_NOINTERFACE;
    // The source takes over the selection while it is outside the graph and unconnected. Its pins
    // are looked up again afterwards, as the new title may have other streams.
    hr = controls->ApplySelection();
    controls->Release();
    if (FAILED(hr) || FAILED(hr = graph->AddFilter(m_pDvdSource, L"DVD Source")))
        return hr;
    PinRef video, audio, in, videoOut, audioOut;
    if (FAILED(hr = FindVideoPin(&video.p)) || FAILED(hr = graph->AddFilter(m_pVideoDecoder, L"KJ Mpeg Video decoder")) ||
        FAILED(hr = GetInputPin(m_pVideoDecoder, 0, &in.p)) || FAILED(hr = GetOutputPin(m_pVideoDecoder, 0, &videoOut.p)) ||
        FAILED(hr = graph->Connect(video.p, in.p)))
        return hr;
    if (FAILED(FindPinByMediaType(m_pDvdSource, PINDIR_OUTPUT, 0, &audio.p, MEDIATYPE_Audio, nullptr)))
        audio.p = nullptr;
    if (audio.p != nullptr) {
        // The new selection decides what happens to the decoder: one that exists is reused, a
        // missing one is chosen now, and one without a pin to feed it is dropped in the branch
        // below.
        hr = m_pAudioDecoder != nullptr ? ReconnectAudioDecoder(audio.p, true) : ChooseAndConnectAudio(audio.p, true);
        if (FAILED(hr) || FAILED(hr = GetOutputPin(m_pAudioDecoder, 0, &audioOut.p)))
            return hr;
    } else if (m_pAudioDecoder != nullptr) {
        // The decoder already left the graph above, so what remains is its list entry and the
        // member's reference.
        m_filters.Remove(graph, m_pAudioDecoder);
        SafeRelease(m_pAudioDecoder);
    }
    // Separate holders are used because video and audio already own references that ListPins would
    // overwrite. The listing also resets the flags: after a rebuild the first audio stream is
    // enabled and no sub-picture is.
    PinRef listedVideo, listedAudio;
    if (FAILED(hr = ListPins(&listedVideo.p, &listedAudio.p)))
        return hr;
    return OfferDecoderOutputs(videoOut.p, audioOut.p);
}

HRESULT CDLibDVDPlusSource::OfferDecoderOutputs(IPin* videoOut, IPin* audioOut)
{
    CDSLibCnPin entry;
    HRESULT hr = entry.Attach(videoOut, -1);
    if (FAILED(hr) || FAILED(hr = m_outputPins.AddPin(entry)))
        return hr;
    if (audioOut != nullptr) {
        CDSLibCnPin audioEntry;
        if (FAILED(hr = audioEntry.Attach(audioOut, -1)) || FAILED(hr = m_outputPins.AddPin(audioEntry)))
            return hr;
    }
    return S_OK;
}

// ---- stream switching ------------------------------------------------------------------------

HRESULT CDLibDVDPlusSource::StopGraph()
{
    IMediaControl* control = m_pGraph != nullptr ? m_pGraph->GetControl() : nullptr;
    return control == nullptr ? E_POINTER : control->Stop();
}

// Moves the audio decoder to the enabled audio pin and joins its output to the same downstream pin
// as before. The caller sets the enabled flags first, and the decoder's output must already be
// connected, since the downstream pin and its type are taken from that connection.
HRESULT CDLibDVDPlusSource::SwitchAudioStream()
{
    HRESULT hr = StopGraph();
    if (FAILED(hr))
        return hr;
    if (m_pAudioDecoder == nullptr)
        return E_POINTER;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    PinRef out, downstream, selected, newOut;
    AM_MEDIA_TYPE type = {};
    // Both are read before the decoder is removed, because removal breaks the connection and the
    // peer could no longer be found. The type owns a format block, so each path after this has to
    // free it.
    if (FAILED(hr = GetOutputPin(m_pAudioDecoder, 0, &out.p)) || FAILED(hr = out.p->ConnectedTo(&downstream.p)) ||
        FAILED(hr = out.p->ConnectionMediaType(&type)))
        return hr;
    if (FAILED(hr = graph->RemoveFilter(m_pAudioDecoder))) {
        DSLibFreeMediaType(&type);
        return hr;
    }
    const int count = m_sourcePins.GetCount(DSLIB_PINKIND_AUDIO);
    for (int i = 0; i < count && selected.p == nullptr; ++i) {
        if (m_sourcePins.IsEnabled(DSLIB_PINKIND_AUDIO, i)) {
            selected.p = m_sourcePins.GetPin(DSLIB_PINKIND_AUDIO, i);
            // The list keeps its own reference to the pin; this one balances the release in
            // PinRef.
            if (selected.p != nullptr)
                selected.p->AddRef();
        }
    }
    // With no enabled stream there is nothing to decode, so the decoder is given up and S_FALSE
    // reports that no audio is connected.
    if (selected.p == nullptr) {
        m_filters.Remove(graph, m_pAudioDecoder);
        SafeRelease(m_pAudioDecoder);
        DSLibFreeMediaType(&type);
        return S_FALSE;
    }
    hr = ReconnectAudioDecoder(selected.p, false);
    // The output pin is fetched anew because ReconnectAudioDecoder may have put another decoder in
    // the member.
    if (SUCCEEDED(hr))
        hr = GetOutputPin(m_pAudioDecoder, 0, &newOut.p);
    // The former type is tried first, so that the downstream filter sees no change of format and
    // no extra filter is inserted. Only if that is refused are the pins left to negotiate.
    if (SUCCEEDED(hr) && FAILED(m_pGraph->GetFilterGraph2()->ConnectDirect(newOut.p, downstream.p, &type)))
        hr = graph->Connect(newOut.p, downstream.p);
    DSLibFreeMediaType(&type);
    if (FAILED(hr))
        return hr;
    // The connection pins follow the decoder: its output is the audio pin offered now.
    m_outputPins.Clear();
    PinRef videoOut;
    CDSLibCnPin videoEntry, audioEntry;
    if (SUCCEEDED(GetOutputPin(m_pVideoDecoder, 0, &videoOut.p)) && SUCCEEDED(videoEntry.Attach(videoOut.p, -1)))
        m_outputPins.AddPin(videoEntry);
    if (SUCCEEDED(audioEntry.Attach(newOut.p, -1)))
        m_outputPins.AddPin(audioEntry);
    return S_OK;
}

// Shows one sub-picture stream through the video decoder's second input, or none. The old
// connection is always taken down first, so an index outside the list serves to switch
// sub-pictures off. With three streams, 0 to 2 show one, while -1 or 3 leaves all disabled and
// returns S_FALSE.
HRESULT CDLibDVDPlusSource::SwitchSubpicture(int index)
{
    if (!IsEqualGUID(m_videoDecoderClsid, CLSID_DSLibMpegVideoDecoderAlt))
        return S_FALSE;
    if (m_pVideoDecoder == nullptr)
        return E_POINTER;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    PinRef input, peer;
    HRESULT hr = GetInputPin(m_pVideoDecoder, 1, &input.p);
    if (FAILED(hr))
        return hr;
    // Disconnect acts on a single pin, so it is called for both ends; otherwise one side would
    // still believe it is connected.
    if (SUCCEEDED(input.p->ConnectedTo(&peer.p)) && peer.p != nullptr) {
        graph->Disconnect(peer.p);
        graph->Disconnect(input.p);
    }
    const int count = m_sourcePins.GetCount(DSLIB_PINKIND_SUBPICTURE);
    for (int i = 0; i < count; ++i)
        m_sourcePins.SetEnabled(DSLIB_PINKIND_SUBPICTURE, false, i);
    if (index < 0 || index >= count)
        return S_FALSE;
    m_sourcePins.SetEnabled(DSLIB_PINKIND_SUBPICTURE, true, index);
    // This pin is borrowed from the list and therefore not released here.
    IPin* pin = m_sourcePins.GetPin(DSLIB_PINKIND_SUBPICTURE, index);
    if (pin == nullptr)
        return E_POINTER;
    if (FAILED(m_pGraph->GetFilterGraph2()->ConnectDirect(pin, input.p, m_sourcePins.GetMediaType(DSLIB_PINKIND_SUBPICTURE, index))))
        hr = graph->Connect(pin, input.p);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CDLibDVDPlusSource::SelectorGetAudioStreamCount(int* count)
{
    Lock lock(&m_lock);
    if (m_pDvdSource == nullptr || count == nullptr)
        return E_POINTER;
    *count = m_sourcePins.GetCount(DSLIB_PINKIND_AUDIO);
    return S_OK;
}

HRESULT CDLibDVDPlusSource::SelectorGetSubpictureCount(int* count)
{
    Lock lock(&m_lock);
    if (m_pDvdSource == nullptr || count == nullptr)
        return E_POINTER;
    *count = m_sourcePins.GetCount(DSLIB_PINKIND_SUBPICTURE);
    return S_OK;
}

namespace {

// Shared by the audio and sub-picture queries, which differ only in the pin method passed as get.
// The index counts the recorded pins of one kind, and the selected flag is written only when the
// pin has delivered its details.
template <class Info, class Get>
HRESULT PinInfo(CDSLibCnManager& pins, int kind, int index, BYTE* selected, Info* info, Get get)
{
    if (selected == nullptr || info == nullptr)
        return E_POINTER;
    if (index < 0 || index >= pins.GetCount(kind))
        return E_INVALIDARG;
    IPin* pin = pins.GetPin(kind, index);
    if (pin == nullptr)
        return E_POINTER;
    IDvdPlusPinInfo* pinInfo = nullptr;
    HRESULT hr = pin->QueryInterface(IID_IDvdPlusPinInfo, reinterpret_cast<void**>(&pinInfo));
    if (FAILED(hr))
        return hr;
    hr = get(pinInfo, info);
    pinInfo->Release();
    if (FAILED(hr))
        return hr;
    *selected = pins.IsEnabled(kind, index) ? 1 : 0;
    return S_OK;
}

} // namespace

HRESULT CDLibDVDPlusSource::SelectorGetAudioStreamInfo(int index, BYTE* selected, DvdAudioStreamInfo* info)
{
    Lock lock(&m_lock);
    return PinInfo(m_sourcePins, DSLIB_PINKIND_AUDIO, index, selected, info,
                   [](IDvdPlusPinInfo* p, DvdAudioStreamInfo* i) { return p->GetAudioInfo(i); });
}

HRESULT CDLibDVDPlusSource::SelectorGetSubpictureInfo(int index, BYTE* selected, DvdSubpictureInfo* info)
{
    Lock lock(&m_lock);
    return PinInfo(m_sourcePins, DSLIB_PINKIND_SUBPICTURE, index, selected, info,
                   [](IDvdPlusPinInfo* p, DvdSubpictureInfo* i) { return p->GetSubpictureInfo(i); });
}

HRESULT CDLibDVDPlusSource::SelectorSelectAudioStream(int index, int)
{
    Lock lock(&m_lock);
    if (m_pDvdSource == nullptr)
        return E_POINTER;
    HRESULT hr = StopGraph();
    if (FAILED(hr))
        return hr;
    const int count = m_sourcePins.GetCount(DSLIB_PINKIND_AUDIO);
    if (index < 0 || index >= count)
        return E_INVALIDARG;
    // Exactly one flag is left set, and it has to be set before the switch, because
    // SwitchAudioStream finds its pin by looking for the enabled record.
    for (int i = 0; i < count; ++i)
        m_sourcePins.SetEnabled(DSLIB_PINKIND_AUDIO, i == index, i);
    hr = SwitchAudioStream();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CDLibDVDPlusSource::SelectorSelectAudioStreamById(int streamId, int unused)
{
    Lock lock(&m_lock);
    if (m_pDvdSource == nullptr)
        return E_POINTER;
    HRESULT hr = StopGraph();
    if (FAILED(hr))
        return hr;
    const int count = m_sourcePins.GetCount(DSLIB_PINKIND_AUDIO);
    for (int i = 0; i < count; ++i) {
        DvdAudioStreamInfo info = {};
        // The size is filled in before the call, so that the pin can tell which structure it is
        // given.
        info.dwSize = sizeof info;
        BYTE selected = 0;
        if (SUCCEEDED(SelectorGetAudioStreamInfo(i, &selected, &info)) && static_cast<int>(info.dwStreamId) == streamId)
            return SelectorSelectAudioStream(i, unused);
    }
    // No stream has this id: the flags and the connected audio stay as they were, though the graph
    // has been stopped.
    return S_FALSE;
}

HRESULT CDLibDVDPlusSource::SelectorSelectSubpicture(int index, int)
{
    Lock lock(&m_lock);
    if (m_pDvdSource == nullptr)
        return E_POINTER;
    HRESULT hr = StopGraph();
    if (FAILED(hr))
        return hr;
    // Switching off counts as success: for index -1 the S_FALSE of SwitchSubpicture becomes S_OK
    // here. S_FALSE from this method means that the switch failed.
    return FAILED(SwitchSubpicture(index)) ? S_FALSE : S_OK;
}

HRESULT CDLibDVDPlusSource::SelectorSelectSubpictureById(int streamId, int)
{
    Lock lock(&m_lock);
    if (m_pDvdSource == nullptr)
        return E_POINTER;
    HRESULT hr = StopGraph();
    if (FAILED(hr))
        return hr;
    // If no stream has the id, the index stays -1 and the call below switches the shown
    // sub-picture off. An unknown audio id, by contrast, leaves the audio alone.
    int index = -1;
    const int count = m_sourcePins.GetCount(DSLIB_PINKIND_SUBPICTURE);
    for (int i = 0; i < count && index < 0; ++i) {
        DvdSubpictureInfo info = {};
        info.dwSize = sizeof info;
        BYTE selected = 0;
        if (SUCCEEDED(SelectorGetSubpictureInfo(i, &selected, &info)) && static_cast<int>(info.dwStreamId) == streamId)
            index = i;
    }
    hr = SwitchSubpicture(index);
    // Here S_FALSE stands both for an unknown id and for a failed switch; S_OK means that the
    // stream is connected.
    return FAILED(hr) ? S_FALSE : hr;
}

// ---- the older control part -------------------------------------------------------------------

STDMETHODIMP CDLibDVDPlusSource::OldControlPart::SelectTitle(int title)
{
    Lock lock(&m_owner->m_lock);
    return m_owner->SelectTitle(title);
}

STDMETHODIMP CDLibDVDPlusSource::OldControlPart::SelectChapter(int chapter)
{
    // This interface names a chapter without a title, so the current one is added: with title 2
    // current, chapter 5 becomes SelectChapter(2, 5). The lock covers both steps, so the title
    // cannot be changed through this object in between. If the title cannot be read, 0 is passed
    // on.
    Lock lock(&m_owner->m_lock);
    int title = 0;
    if (FAILED(m_owner->GetCurrentTitle(&title)))
        title = 0;
    return m_owner->SelectChapter(title, chapter);
}

STDMETHODIMP CDLibDVDPlusSource::OldControlPart::ApplySelection()
{
    // Title and chapter calls made through this part take effect in the chain only here, by the
    // same rebuild that the owner's ApplySelection runs.
    Lock lock(&m_owner->m_lock);
    return m_owner->Rebuild();
}
