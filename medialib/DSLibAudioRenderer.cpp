/*
 * Keeps one audio renderer filter in the owner's graph and connects, removes, parks and restores
 * it while carrying volume and balance across. EnsureRenderer creates the filter on demand, and
 * ConnectRenderer and ReattachRenderer build on it. There are two ways to take it out for a while:
 * DetachRenderer gives the filter up and ReattachRenderer makes a new one, whereas
 * DisconnectRenderer normally keeps the filter object for ReconnectRenderer. Methods holding the
 * lock call others that take it again, so the lock has to be re-entrant.
 */
#include "DSLibRenderers.h"
#include "DSLibTrace.h"
#include "DSLibLock.h"

using dslib::Lock;
using dslib::SafeRelease;

// Construction reports S_OK even without a graph; a missing graph shows up later, as E_POINTER
// from EnsureRenderer. The saved levels start at 0, which IBasicAudio reads as full volume and
// centred balance.
CDSLibBaseAudioRenderer::CDSLibBaseAudioRenderer(LPCSTR name, IUnknown* outer, HRESULT* phr, CDSLibGraph* graph,
                                                 CRITICAL_SECTION* ownerLock)
    : CDSLibBaseObject(name, outer), CDSLibRendererSlot(graph), m_pOwnerLock(ownerLock), m_clsid(CLSID_DSoundRender),
      m_savedVolume(0), m_savedBalance(0)
{
    if (phr != nullptr)
        *phr = S_OK;
}

CDSLibBaseAudioRenderer::~CDSLibBaseAudioRenderer()
{
    Lock lock(&m_lock);
    ClearSlot();
}

STDMETHODIMP CDSLibBaseAudioRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    if (IsEqualIID(riid, IID_IDSLibBaseAudioRenderer)) {
        *ppv = static_cast<IDSLibBaseAudioRenderer*>(this);
        AddRef();
        return S_OK;
    }
    return CDSLibBaseObject::NonDelegatingQueryInterface(riid, ppv);
}

// Leaves a renderer in the graph, creating one only when none is held. DirectSound is tried first
// and the waveOut renderer second, and m_clsid records which one was made. If AddFilter fails, the
// new filter is still held, so the next call skips creation and only tries to add it again.
HRESULT CDSLibBaseAudioRenderer::EnsureRenderer()
{
    Lock lock(&m_lock);
    if (m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr)
        return E_POINTER;
    if (m_pGraph->GetFilterGraph2() == nullptr)
        return E_NOINTERFACE;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    if (m_pRenderer == nullptr) {
        HRESULT hr = CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                      reinterpret_cast<void**>(&m_pRenderer));
        if (SUCCEEDED(hr)) {
            m_clsid = CLSID_DSoundRender;
        } else {
            m_pRenderer = nullptr;
            hr = CoCreateInstance(CLSID_AudioRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&m_pRenderer));
            if (FAILED(hr)) {
                m_pRenderer = nullptr;
                return DSLIB_TRACEHR(hr);
            }
            m_clsid = CLSID_AudioRender;
        }
        hr = graph->AddFilter(m_pRenderer, L"AudioRnd");
        if (FAILED(hr))
            return DSLIB_TRACEHR(hr);
    }
    // A result of 1 is treated as not in the graph and 0 as present. This adds back a renderer
    // that DisconnectRenderer took out but kept; one added just above is found present and not
    // added twice.
    if (IsFilterInGraph(m_pRenderer, graph) == 1) {
        HRESULT hr = graph->AddFilter(m_pRenderer, L"AudioRnd");
        if (FAILED(hr))
            return DSLIB_TRACEHR(hr);
    }
    return S_OK;
}

HRESULT CDSLibBaseAudioRenderer::ConnectRenderer(IPin* pin, DWORD)
{
    Lock lock(&m_lock);
    if (m_pGraph == nullptr || m_pGraph->GetFilterGraph2() == nullptr || pin == nullptr)
        return E_POINTER;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    DropSavedPins();
    HRESULT hr = EnsureRenderer();
    if (FAILED(hr))
        return hr;
    IPin* input = nullptr;
    hr = RendererInputPin(&input);
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    IPin* connected = nullptr;
    // There are three cases: already linked to this pin, where the link is only renewed; linked to
    // another pin, where the old link must go first; and not linked, where ConnectedTo fails and a
    // plain Connect is enough.
    if (SUCCEEDED(input->ConnectedTo(&connected))) {
        if (IsEqualObject(connected, pin)) {
            hr = graph->Reconnect(input);
        } else {
            graph->Disconnect(connected);
            graph->Disconnect(input);
            // The results of the two Disconnect calls are not used; asking the input pin again
            // shows whether the link is really gone, since connecting an occupied pin would fail.
            IPin* still = nullptr;
            if (SUCCEEDED(input->ConnectedTo(&still))) {
                still->Release();
                hr = E_FAIL;
            } else {
                hr = graph->Connect(pin, input);
            }
        }
        connected->Release();
    } else {
        hr = graph->Connect(pin, input);
    }
    input->Release();
    return FAILED(hr) ? DSLIB_TRACEHR(hr) : hr;
}

HRESULT CDSLibBaseAudioRenderer::HasRenderer()
{
    Lock lock(&m_lock);
    return m_pRenderer != nullptr ? S_OK : E_POINTER;
}

HRESULT CDSLibBaseAudioRenderer::UseRendererClock()
{
    Lock lock(&m_lock);
    if (m_pGraph == nullptr || m_pRenderer == nullptr)
        return E_POINTER;
    IFilterGraph2* graph = m_pGraph->GetFilterGraph2();
    if (graph == nullptr)
        return E_NOINTERFACE;
    IMediaFilter* filter = nullptr;
    IReferenceClock* clock = nullptr;
    HRESULT hr = graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&filter));
    if (SUCCEEDED(hr))
        hr = m_pRenderer->QueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&clock));
    // The graph takes its own reference on the clock, so both local ones can be released below.
    // They start as null because a failed first query leaves the clock unset.
    if (SUCCEEDED(hr))
        hr = filter->SetSyncSource(clock);
    SafeRelease(clock);
    SafeRelease(filter);
    return FAILED(hr) ? DSLIB_TRACEHR(hr) : hr;
}

HRESULT CDSLibBaseAudioRenderer::RemoveRendererChain()
{
    Lock lock(&m_lock);
    return RemoveChain();
}

HRESULT CDSLibBaseAudioRenderer::RemoveRenderer()
{
    Lock lock(&m_lock);
    if (m_pGraph == nullptr || m_pGraph->GetFilterGraph2() == nullptr)
        return E_NOINTERFACE;
    if (m_pRenderer == nullptr)
        return S_FALSE;
    DropSavedPins();
    // On failure the renderer pointer is kept, so the removal can be tried again; it is released
    // only once the graph has let the filter go.
    HRESULT hr = m_pGraph->GetGraph()->RemoveFilter(m_pRenderer);
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    SafeRelease(m_pRenderer);
    RemoveBetweenFilter();
    return S_OK;
}

// Has to run while the renderer is still in the graph, because the graph's IBasicAudio passes
// these calls on to it. It takes no lock itself; its callers here hold it.
void CDSLibBaseAudioRenderer::SaveLevels()
{
    IBasicAudio* audio = m_pGraph != nullptr ? m_pGraph->GetBasicAudio() : nullptr;
    if (m_pRenderer == nullptr || audio == nullptr)
        return;
    audio->get_Balance(&m_savedBalance);
    audio->get_Volume(&m_savedVolume);
}

// Only the result of setting the volume is returned. The callers here ignore it, so a renderer
// that refuses the levels still counts as restored.
HRESULT CDSLibBaseAudioRenderer::RestoreLevels()
{
    IBasicAudio* audio = m_pGraph != nullptr ? m_pGraph->GetBasicAudio() : nullptr;
    if (m_pRenderer == nullptr)
        return S_FALSE;
    if (audio == nullptr)
        return E_FAIL;
    audio->put_Balance(m_savedBalance);
    return audio->put_Volume(m_savedVolume);
}

HRESULT CDSLibBaseAudioRenderer::DetachRenderer()
{
    Lock lock(&m_lock);
    if (m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr)
        return E_POINTER;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    if (m_pRenderer == nullptr || IsFilterInGraph(m_pRenderer, graph) != 0)
        return S_OK;
    IPin* input = nullptr;
    if (SUCCEEDED(RendererInputPin(&input))) {
        // The upstream pin must be read before RemoveFilter, which breaks the connection. A pin
        // left from an earlier detach is released first, as ConnectedTo overwrites the pointer.
        SafeRelease(m_pDetachedPin);
        input->ConnectedTo(&m_pDetachedPin);   // an unconnected renderer leaves no pin
        input->Release();
    }
    SaveLevels();
    graph->RemoveFilter(m_pRenderer);
    SafeRelease(m_pRenderer);
    RemoveBetweenFilter();
    return S_OK;
}

HRESULT CDSLibBaseAudioRenderer::ReattachRenderer()
{
    Lock lock(&m_lock);
    if (m_pDetachedPin == nullptr)
        return S_FALSE;
    HRESULT hr = EnsureRenderer();
    if (SUCCEEDED(hr)) {
        IPin* input = nullptr;
        if (SUCCEEDED(RendererInputPin(&input))) {
            m_pGraph->GetGraph()->Connect(m_pDetachedPin, input);
            input->Release();
        }
        RestoreLevels();
    }
    // The remembered pin is dropped whatever the outcome, so a second call without a new detach
    // returns S_FALSE.
    SafeRelease(m_pDetachedPin);
    return SUCCEEDED(hr) ? S_OK : hr;
}

// Tries the given type first and then the type in use before the call, so a refused type does not
// leave the renderer unconnected if the old one still works. S_OK covers both outcomes. With a
// null type the current one is simply negotiated again.
HRESULT CDSLibBaseAudioRenderer::ReconnectWithType(const AM_MEDIA_TYPE* mt)
{
    Lock lock(&m_lock);
    if (m_pRenderer == nullptr || m_pGraph == nullptr || m_pGraph->GetFilterGraph2() == nullptr)
        return E_POINTER;
    IPin* input = nullptr;
    HRESULT hr = RendererInputPin(&input);
    if (FAILED(hr))
        return hr;
    IPin* upstream = nullptr;
    hr = input->ConnectedTo(&upstream);
    AM_MEDIA_TYPE current = {};
    bool haveCurrent = SUCCEEDED(hr) && SUCCEEDED(input->ConnectionMediaType(&current));
    input->Release();
    if (FAILED(hr))
        return hr;
    hr = E_FAIL;
    if (mt != nullptr)
        hr = m_pGraph->GetFilterGraph2()->ReconnectEx(upstream, mt);
    if (FAILED(hr))
        hr = m_pGraph->GetFilterGraph2()->ReconnectEx(upstream, haveCurrent ? &current : nullptr);
    // ConnectionMediaType filled this copy with its own format block, which the caller has to
    // free.
    if (haveCurrent)
        DSLibFreeMediaType(&current);
    upstream->Release();
    return SUCCEEDED(hr) ? S_OK : DSLIB_TRACEHR(hr);
}

HRESULT CDSLibBaseAudioRenderer::DisconnectRenderer()
{
    Lock lock(&m_lock);
    if (m_pRenderer == nullptr)
        return S_FALSE;
    if (m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr)
        return E_POINTER;
    // The levels are read before the input is disconnected and the filter removed, while the
    // renderer can still answer.
    SaveLevels();
    HRESULT hr = DisconnectInput();
    if (FAILED(hr))
        return hr;
    hr = Graph()->RemoveFilter(m_pRenderer);
    // If the graph will not release the filter, both the renderer and the saved pin are given up,
    // and a later ReconnectRenderer returns S_FALSE.
    if (FAILED(hr)) {
        DSLIB_TRACEHR(hr);
        SafeRelease(m_pRenderer);
        SafeRelease(m_pSavedPin);
    }
    return S_OK;
}

HRESULT CDSLibBaseAudioRenderer::ReconnectRenderer()
{
    Lock lock(&m_lock);
    if (m_pRenderer == nullptr || m_pSavedPin == nullptr || m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr)
        return S_FALSE;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    // Only a renderer that is held but outside the graph is put back; one already present needs
    // nothing.
    if (IsFilterInGraph(m_pRenderer, graph) == 0)
        return S_FALSE;
    IPin* input = nullptr;
    HRESULT hr = FreeInputPin(&input);
    if (hr != S_OK)
        return hr;
    // The filter has to be in the graph before the graph can connect its pins. From here on the
    // saved pin is used up, even when adding or connecting fails.
    hr = graph->AddFilter(m_pRenderer, L"AudioRnd");
    if (SUCCEEDED(hr))
        hr = graph->Connect(m_pSavedPin, input);
    input->Release();
    if (SUCCEEDED(hr))
        RestoreLevels();
    SafeRelease(m_pSavedPin);
    return FAILED(hr) ? DSLIB_TRACEHR(hr) : S_OK;
}

HRESULT CDSLibBaseAudioRenderer::CheckState()
{
    Lock lock(&m_lock);
    return S_FALSE;
}

// ---- IDSLibBaseAudioRenderer --------------------------------------------------------------

STDMETHODIMP CDSLibBaseAudioRenderer::GetVolume(long* volume)
{
    if (volume == nullptr)
        return E_POINTER;
    IBasicAudio* audio = m_pGraph != nullptr ? m_pGraph->GetBasicAudio() : nullptr;
    return audio != nullptr ? audio->get_Volume(volume) : E_FAIL;
}

STDMETHODIMP CDSLibBaseAudioRenderer::SetVolume(long volume)
{
    // Writes to the graph only. The saved volume changes at the next SaveLevels, so a level set
    // here is carried over a detach made afterwards.
    IBasicAudio* audio = m_pGraph != nullptr ? m_pGraph->GetBasicAudio() : nullptr;
    return audio != nullptr ? audio->put_Volume(volume) : E_FAIL;
}

STDMETHODIMP CDSLibBaseAudioRenderer::GetBalance(long* balance)
{
    if (balance == nullptr)
        return E_POINTER;
    IBasicAudio* audio = m_pGraph != nullptr ? m_pGraph->GetBasicAudio() : nullptr;
    return audio != nullptr ? audio->get_Balance(balance) : E_FAIL;
}

STDMETHODIMP CDSLibBaseAudioRenderer::SetBalance(long balance)
{
    IBasicAudio* audio = m_pGraph != nullptr ? m_pGraph->GetBasicAudio() : nullptr;
    return audio != nullptr ? audio->put_Balance(balance) : E_FAIL;
}
