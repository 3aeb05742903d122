/*
 * Shows the picture of an encoder's source, and in one mode plays its sound, on a graph owned
 * elsewhere. Connect works in two modes: mode 0 joins the source's pins straight to the renderers,
 * while mode 1 puts a tee into the video path, gives one branch to the video renderer and
 * publishes the other in m_pins, together with the source's audio pins, for the encoder.
 * Disconnect undoes either mode, and SetConnectMode calls it before switching. Detach and Reattach
 * break and restore the preview, lightly or completely. m_lock is a critical section, which its
 * owning thread may enter again, so locked methods can call each other.
 */
#include "DSLibEncoderPreview.h"
#include "DSLibBaseEncoder.h"
#include "DSLibTrace.h"
#include "DSLibLock.h"

#include <cstring>
#include <new>

using dslib::Lock;

namespace {

} // namespace

// The video renderer's window shows itself on a run only while the preview connected it:
// an encoding graph that runs without a picture shows no empty window.
void CDSLibEncoderPreview::SetAutoShow(bool on)
{
    // Without a renderer filter, or with one that has no IVideoWindow, this does nothing, so it
    // can be called at any stage. Only the window interface is released, as the filter pointer is
    // borrowed from the wrapper.
    IBaseFilter* renderer = m_pVideo != nullptr ? m_pVideo->GetRendererFilter() : nullptr;
    IVideoWindow* window = nullptr;
    if (renderer == nullptr || FAILED(renderer->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window))))
        return;
    window->put_AutoShow(on ? OATRUE : OAFALSE);
    window->Release();
}

CDSLibEncoderPreview::CDSLibEncoderPreview(HRESULT* phr, CDSLibGraph* graph, CDSLibBaseEncoder* encoder, int connectMode)
    : CDSLibBaseObject(nullptr, nullptr), m_pGraph(graph), m_pEncoder(encoder), m_value(0), m_selectedAudio(-1),
      m_audioCount(0), m_pVideo(nullptr), m_pAudio(nullptr), m_pSplitter(nullptr), m_splitterClsid(CLSID_InfTee),
      m_pair{0, 0}, m_value20(20), m_mode(connectMode)
{
    // The audio wrapper receives the address of this lock, so it must be initialized before that
    // wrapper is built.
    InitializeCriticalSection(&m_lock);
    memset(m_record24, 0, sizeof m_record24);
    memset(m_record40, 0, sizeof m_record40);
    // Two result variables keep the second constructor from overwriting a failure of the first. If
    // video fails and audio succeeds, hr still holds the video error.
    HRESULT hr = S_OK, hrAudio = S_OK;
    m_pVideo = new (std::nothrow) CDSLibBaseVideoRenderer("Video", nullptr, &hr, graph);
    m_pAudio = new (std::nothrow) CDSLibBaseAudioRenderer("Audio", nullptr, &hrAudio, graph, &m_lock);
    if (m_pVideo == nullptr || m_pAudio == nullptr)
        hr = E_OUTOFMEMORY;
    else if (SUCCEEDED(hr))
        hr = hrAudio;
    // A null graph counts as a failure, but an earlier error code is kept in preference to E_FAIL.
    if (SUCCEEDED(hr) && graph == nullptr)
        hr = E_FAIL;
    SetAutoShow(false);
    if (phr != nullptr)
        *phr = hr;
}

CDSLibEncoderPreview::~CDSLibEncoderPreview()
{
    // The tee leaves the graph first, then the wrappers go, then the remaining filters. The lock
    // is deleted last because the audio wrapper was given its address.
    DropSplitter();
    delete m_pAudio;
    delete m_pVideo;
    if (m_pGraph != nullptr && m_pGraph->GetGraph() != nullptr)
        m_filters.RemoveAllFromGraph(m_pGraph->GetGraph());
    m_pins.Clear();
    DeleteCriticalSection(&m_lock);
}

STDMETHODIMP CDSLibEncoderPreview::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *ppv = nullptr;
    if (m_pVideo == nullptr || m_pAudio == nullptr)
        return E_FAIL;
    // The two renderer interfaces are answered by the wrapper objects themselves and only the
    // preview controls by this class, so those calls do not pass through the methods below.
    if (IsEqualIID(riid, IID_IDSLibBaseVideoRenderer))
        return m_pVideo->NonDelegatingQueryInterface(riid, ppv);
    if (IsEqualIID(riid, IID_IDSLibBaseAudioRenderer))
        return m_pAudio->NonDelegatingQueryInterface(riid, ppv);
    if (IsEqualIID(riid, IID_IDSLibPreviewContols)) {
        *ppv = static_cast<IDSLibPreviewContols*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

void CDSLibEncoderPreview::DropSplitter()
{
    if (m_pSplitter == nullptr)
        return;
    // The tee is removed from the graph before the reference held here is given up. Setting the
    // member to null makes a repeated call harmless and leaves it free for the next tee.
    if (m_pGraph != nullptr && m_pGraph->GetGraph() != nullptr)
        m_pGraph->GetGraph()->RemoveFilter(m_pSplitter);
    m_pSplitter->Release();
    m_pSplitter = nullptr;
}

HRESULT CDSLibEncoderPreview::ApplyVideoWindow()
{
    Lock lock(&m_lock);
    return m_pVideo != nullptr ? m_pVideo->ApplyVideoWindow() : S_FALSE;
}

HRESULT CDSLibEncoderPreview::SetConnectMode(int mode)
{
    Lock lock(&m_lock);
    if (mode == m_mode)
        return S_FALSE;
    // Connections made for one mode do not fit the other, so they are all removed before the mode
    // changes. The caller has to call Connect again. Any number is stored, but Connect answers
    // E_FAIL for values other than 0 and 1.
    HRESULT hr = Disconnect();
    if (FAILED(hr))
        return hr;
    m_mode = mode;
    return S_OK;
}

HRESULT CDSLibEncoderPreview::GetCnManager(IDSLibCnManager** ppManager)
{
    if (ppManager == nullptr)
        return E_POINTER;
    // The caller gets a pointer to a member, valid only as long as the preview lives. Its contents
    // change with each Connect and Disconnect, and a direct connection leaves it empty.
    Lock lock(&m_lock);
    *ppManager = &m_pins;
    return S_OK;
}

HRESULT CDSLibEncoderPreview::Connect(IDSLibCnManager* source, BYTE value)
{
    Lock lock(&m_lock);
    // The value argument matters only in encoder mode; the direct mode ignores it.
    if (m_mode == 0)
        return ConnectDirect(source);
    if (m_mode == 1)
        return ConnectInEncoderMode(source, value);
    return E_FAIL;
}

HRESULT CDSLibEncoderPreview::Prepare(IDSLibCnManager* source)
{
    // Common checks for both modes, run under the lock taken by Connect. The null tests come
    // first, so a call without a source or graph leaves the published pins as they were.
    if (source == nullptr || m_pGraph == nullptr || m_pGraph->GetFilterGraph2() == nullptr)
        return E_POINTER;
    m_pins.Clear();
    if (source->GetCount(DSLIB_PINKIND_VIDEO) == 0)
        return E_INVALIDARG;
    HRESULT hr = m_pAudio->CheckState();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CDSLibEncoderPreview::ConnectDirect(IDSLibCnManager* source)
{
    HRESULT hr = Prepare(source);
    if (FAILED(hr))
        return hr;
    // A tee may be left from an earlier connection in encoder mode, and the direct mode has no use
    // for it.
    DropSplitter();
    // Prepare has already refused a count of 0, so this turns away sources with two or more video
    // pins.
    if (source->GetCount(DSLIB_PINKIND_VIDEO) != 1)
        return E_INVALIDARG;
    hr = m_pVideo->ConnectRenderer(source->GetPin(DSLIB_PINKIND_VIDEO, 0), nullptr);
    if (FAILED(hr))
        return hr;
    // The window may show itself only now that the renderer has a picture to receive.
    SetAutoShow(true);
    m_filters.RemoveAllFromGraph(m_pGraph->GetGraph());
    m_audioCount = source->GetCount(DSLIB_PINKIND_AUDIO);
    // A silent source needs no audio renderer, so it is removed and the picture alone counts as
    // success.
    if (m_audioCount == 0)
        return m_pAudio->RemoveRenderer();
    // A choice that does not fit this source falls back to the first stream: the initial -1
    // becomes 0, and so does a stored 3 when the source has two streams.
    if (m_selectedAudio < 0 || m_selectedAudio >= m_audioCount)
        m_selectedAudio = 0;
    hr = m_pAudio->ConnectRenderer(source->GetPin(DSLIB_PINKIND_AUDIO, m_selectedAudio));
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CDSLibEncoderPreview::ConnectInEncoderMode(IDSLibCnManager* source, BYTE value)
{
    HRESULT hr = Prepare(source);
    if (FAILED(hr))
        return hr;
    m_value = value;
    DropSplitter();
    IGraphBuilder* graph = m_pGraph->GetGraph();
    hr = CreateAndAddFilter(graph, &m_pSplitter, m_splitterClsid, L"Video Tee");
    if (FAILED(hr))
        return hr;
    // The maker's own splitter takes settings through its control interface; the class id
    // in use is the system tee, which needs none.
    if (source->GetCount(DSLIB_PINKIND_VIDEO) != 1)
        return E_INVALIDARG;
    // video and type belong to the source's manager and are not released here. The three pins
    // below carry references of their own and are released at the end on success and failure
    // alike.
    IPin* video = source->GetPin(DSLIB_PINKIND_VIDEO, 0);
    const AM_MEDIA_TYPE* type = source->GetMediaType(DSLIB_PINKIND_VIDEO, 0);
    IPin* in = nullptr;
    IPin* out0 = nullptr;
    IPin* out1 = nullptr;
    hr = GetInputPin(m_pSplitter, 0, &in);
    if (SUCCEEDED(hr)) {
        hr = E_FAIL;
        // Connecting directly with the known media type keeps other filters out of the path. If
        // there is no type or the tee refuses it, Connect lets the graph find a way, which may
        // insert filters in between.
        if (type != nullptr)
            hr = m_pGraph->GetFilterGraph2()->ConnectDirect(video, in, type);
        if (FAILED(hr))
            hr = graph->Connect(video, in);
    }
    // A tee offers its next output pin once the one before is connected.
    if (SUCCEEDED(hr))
        hr = GetOutputPin(m_pSplitter, 0, &out0);
    if (SUCCEEDED(hr)) {
        m_pGraph->GetLog().Print("CDSLibEncoderPreview::ConnectInEncoderMode() Connect Video renderer.");
        hr = GetOutputPin(m_pSplitter, 1, &out1);
        if (FAILED(hr)) {
            // The system tee adds its second output pin once the first one is connected:
            // the renderer takes the first branch then, and the encoder the second.
            hr = m_pVideo->ConnectRenderer(out0, type);
            if (SUCCEEDED(hr))
                hr = GetOutputPin(m_pSplitter, 1, &out1);
            // After the swap out0 is the free branch again, as in the other case. Example: the
            // renderer took output 0, output 1 then appeared, and the swap puts output 1 into out0
            // for the encoder.
            if (SUCCEEDED(hr))
                std::swap(out0, out1);
        } else {
            hr = m_pVideo->ConnectRenderer(out1, type);
        }
    }
    if (SUCCEEDED(hr)) {
        // The free branch is recorded before the local references are released below.
        CDSLibCnPin record;
        hr = record.Attach(out0, -1);
        if (SUCCEEDED(hr))
            hr = m_pins.AddPin(record);
    }
    if (in != nullptr)
        in->Release();
    if (out0 != nullptr)
        out0->Release();
    if (out1 != nullptr)
        out1->Release();
    // On failure the tee stays in m_pSplitter until DropSplitter next runs.
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    SetAutoShow(true);
    m_filters.RemoveAllFromGraph(graph);
    // Audio is not previewed in this mode: the source's pins go directly into m_pins for the
    // encoder. A source with one video and two audio pins gives three entries. A null pin or a
    // failed record ends the loop with its error.
    m_audioCount = source->GetCount(DSLIB_PINKIND_AUDIO);
    for (int i = 0; i < m_audioCount && SUCCEEDED(hr); ++i) {
        CDSLibCnPin record;
        IPin* pin = source->GetPin(DSLIB_PINKIND_AUDIO, i);
        hr = pin != nullptr ? record.Attach(pin, -1) : E_POINTER;
        if (SUCCEEDED(hr))
            hr = m_pins.AddPin(record);
    }
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CDSLibEncoderPreview::Disconnect()
{
    Lock lock(&m_lock);
    // The published pins are cleared before the tee is dropped, since in encoder mode one of them
    // is the tee's output.
    m_pins.Clear();
    DropSplitter();
    if (m_pGraph != nullptr && m_pGraph->GetGraph() != nullptr)
        m_filters.RemoveAllFromGraph(m_pGraph->GetGraph());
    if (m_pAudio != nullptr)
        m_pAudio->DetachRenderer();
    if (m_pVideo != nullptr)
        m_pVideo->DetachRenderer();
    // With the picture gone, a later run of the graph must not open an empty window.
    SetAutoShow(false);
    return S_OK;
}

HRESULT CDSLibEncoderPreview::SetPlacement(const BYTE* record24, const BYTE* record40)
{
    Lock lock(&m_lock);
    // A null record resets the stored one to zeros. Otherwise the full size of the member is
    // copied, so the caller's buffer must be at least that long.
    if (record24 != nullptr)
        memcpy(m_record24, record24, sizeof m_record24);
    else
        memset(m_record24, 0, sizeof m_record24);
    if (record40 != nullptr)
        memcpy(m_record40, record40, sizeof m_record40);
    else
        memset(m_record40, 0, sizeof m_record40);
    return S_OK;
}

HRESULT CDSLibEncoderPreview::GetPlacement(BYTE* record24, BYTE* record40)
{
    if (record24 != nullptr)
        memcpy(record24, m_record24, sizeof m_record24);
    if (record40 != nullptr)
        memcpy(record40, m_record40, sizeof m_record40);
    return S_OK;
}

HRESULT CDSLibEncoderPreview::HasAudioRenderer()
{
    Lock lock(&m_lock);
    if (m_pVideo == nullptr)
        return S_FALSE;
    return m_pAudio != nullptr ? m_pAudio->HasRenderer() : E_FAIL;
}

HRESULT CDSLibEncoderPreview::Detach(int* reason)
{
    Lock lock(&m_lock);
    if (m_pVideo == nullptr)
        return S_FALSE;
    // No reason means a light break: only the renderers are disconnected, while the tee and the
    // published pins stay. Reason 2 takes everything down through Disconnect, and other reasons
    // succeed without doing anything.
    if (reason == nullptr) {
        HRESULT hr = m_pVideo->DisconnectRenderer();
        if (FAILED(hr))
            return hr;
        hr = m_pAudio->DisconnectRenderer();
        return FAILED(hr) ? hr : S_OK;
    }
    return *reason == 2 ? Disconnect() : S_OK;
}

HRESULT CDSLibEncoderPreview::Reattach(int* reason)
{
    Lock lock(&m_lock);
    if (m_pVideo == nullptr)
        return S_FALSE;
    // The counterpart of Detach, to be called with the same reason: null rejoins the renderers to
    // what was kept, and 2 builds the connections again from the encoder's source.
    if (reason == nullptr) {
        m_pVideo->ReconnectRenderer();
        m_pAudio->ReconnectRenderer();
        return S_OK;
    }
    if (*reason != 2)
        return S_OK;
    CDSLibBaseFileSource* source = m_pEncoder != nullptr ? m_pEncoder->GetSource() : nullptr;
    IDSLibCnManager* pins = nullptr;
    if (source == nullptr || FAILED(source->GetCnManager(&pins)))
        return E_POINTER;
    // The pins are fetched afresh from the source, and its flag becomes the 1 or 0 that encoder
    // mode stores. Connect follows the current mode.
    HRESULT hr = Connect(pins, source->GetReservedFlag() ? 1 : 0);
    if (FAILED(hr))
        return hr;
    // The window settings are applied again once the renderer is connected.
    m_pVideo->ApplyVideoWindow();
    return S_OK;
}

HRESULT CDSLibEncoderPreview::DisconnectAll()
{
    HRESULT hr = Disconnect();
    return FAILED(hr) ? hr : S_OK;
}

bool CDSLibEncoderPreview::HasNoVideoRenderer() { return m_pVideo == nullptr; }

HRESULT CDSLibEncoderPreview::RebuildVideo()
{
    if (m_pVideo == nullptr)
        return S_OK;
    HRESULT hr = m_pVideo->RebuildRenderer();
    return FAILED(hr) ? hr : S_OK;
}

// ---- IDSLibPreviewContols ------------------------------------------------------------------

STDMETHODIMP CDSLibEncoderPreview::GetPair(LONG* first, LONG* second)
{
    Lock lock(&m_lock);
    // Both pointers are checked before either is written, so a failed call leaves the caller's
    // values unchanged.
    if (first == nullptr || second == nullptr)
        return E_POINTER;
    *first = m_pair[0];
    *second = m_pair[1];
    return S_OK;
}

STDMETHODIMP CDSLibEncoderPreview::Reserved1(void* value)
{
    Lock lock(&m_lock);
    return value == nullptr ? E_POINTER : S_FALSE;
}

STDMETHODIMP CDSLibEncoderPreview::GetAudioStreamCount(int* count)
{
    Lock lock(&m_lock);
    // A null pointer gives S_FALSE here, which passes a SUCCEEDED test. The count is that of the
    // last connection and is not reset by Disconnect.
    if (count == nullptr)
        return S_FALSE;
    *count = m_audioCount;
    return S_OK;
}

STDMETHODIMP CDSLibEncoderPreview::Reserved2(DWORD)
{
    Lock lock(&m_lock);
    return S_OK;
}

STDMETHODIMP CDSLibEncoderPreview::GetSelectedAudioStream(int* stream)
{
    Lock lock(&m_lock);
    // The value starts at -1 and becomes a valid index when a direct connection with audio is
    // made.
    if (m_pVideo == nullptr || stream == nullptr)
        return S_FALSE;
    *stream = m_selectedAudio;
    return S_OK;
}
