/*
 * Keeps one video renderer filter in a DirectShow graph, connects it to an upstream output pin and
 * places its window inside the caller's window. EnsureRenderer makes and adds the filter on
 * demand, and connecting ends in ApplyVideoWindow, which pushes the owner, style and position held
 * in m_window. Two pairs take the filter out of the graph and bring it back, Detach with Reattach
 * and Disconnect with Reconnect, each pair with its own field for the upstream pin. Methods that
 * take m_lock call one another while holding it, so the lock has to be recursive.
 */
#include "DSLibRenderers.h"
#include "DSLibTrace.h"
#include "DSLibLock.h"

#include <cstdio>

using dslib::Lock;
using dslib::SafeRelease;

namespace {

// Tried from first to last; the first class that can be created wins, so the older
// CLSID_VideoRenderer is only the fallback.
const CLSID* const kVideoRenderers[] = {&CLSID_VideoMixingRenderer, &CLSID_VideoMixingRenderer9, &CLSID_VideoRenderer};

// The filter that owns a pin (one reference), or null.
IBaseFilter* OwnerOf(IPin* pin)
{
    PIN_INFO info = {};
    if (pin == nullptr || FAILED(pin->QueryPinInfo(&info)))
        return nullptr;
    return info.pFilter;
}

} // namespace

CDSLibBaseVideoRenderer::CDSLibBaseVideoRenderer(LPCSTR name, IUnknown* outer, HRESULT* phr, CDSLibGraph* graph)
    : CDSLibBaseObject(name, outer), CDSLibRendererSlot(graph), m_bConnected(false), m_savedDrain(nullptr),
      m_fullScreenDrain(nullptr)
{
    m_window = {GUID_NULL, nullptr, 0x44000000, 0, 0, 0, 0, -1};
    m_wszCaption[0] = L'\0';
    m_szCaption[0] = '\0';
    // A failure here is not reported: *phr is S_OK either way, and EnsureRenderer runs again on
    // the next connect or window call.
    EnsureRenderer();
    if (phr != nullptr)
        *phr = S_OK;
}

CDSLibBaseVideoRenderer::~CDSLibBaseVideoRenderer()
{
    Lock lock(&m_lock);
    IVideoWindow* window = m_pGraph != nullptr ? m_pGraph->GetVideoWindow() : nullptr;
    // Messages go back to the window that received them before full screen. HideWindow does
    // nothing once m_pRenderer is null, so it has to run before the slot is cleared.
    if (window != nullptr && m_savedDrain != nullptr)
        window->put_MessageDrain((OAHWND)m_savedDrain);
    HideWindow();
    ClearSlot();
}

STDMETHODIMP CDSLibBaseVideoRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    if (IsEqualIID(riid, IID_IDSLibBaseVideoRenderer)) {
        *ppv = static_cast<IDSLibBaseVideoRenderer*>(this);
        AddRef();
        return S_OK;
    }
    return CDSLibBaseObject::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CDSLibBaseVideoRenderer::EnsureRenderer()
{
    if (m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr)
        return E_POINTER;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    if (m_pRenderer == nullptr) {
        HRESULT hr = E_FAIL;
        for (const CLSID* clsid : kVideoRenderers) {
            hr = CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&m_pRenderer));
            if (SUCCEEDED(hr)) {
                m_window.clsid = *clsid;
                break;
            }
            m_pRenderer = nullptr;
        }
        if (m_pRenderer == nullptr) {
            m_window.clsid = GUID_NULL;
            return DSLIB_TRACEHR(hr);
        }
        // If adding fails, the filter stays in m_pRenderer; the next call then skips creation and
        // tries to add it again at the graph test below.
        hr = graph->AddFilter(m_pRenderer, L"VideoRnd");
        m_bConnected = false;
        if (FAILED(hr))
            return DSLIB_TRACEHR(hr);
    }
    // A result of 1 is taken as not in the graph. This puts back a renderer that DetachRenderer or
    // DisconnectRenderer had taken out.
    if (IsFilterInGraph(m_pRenderer, graph) == 1) {
        HRESULT hr = graph->AddFilter(m_pRenderer, L"VideoRnd");
        if (FAILED(hr))
            return DSLIB_TRACEHR(hr);
    }
    return S_OK;
}

void CDSLibBaseVideoRenderer::HideWindow()
{
    IVideoWindow* window = m_pGraph != nullptr ? m_pGraph->GetVideoWindow() : nullptr;
    if (window == nullptr || m_pRenderer == nullptr)
        return;
    // Callers that remove the filter hide first, so that the video window has left the caller's
    // window before the filter goes.
    window->put_Visible(OAFALSE);
    window->put_Owner((OAHWND) nullptr);
}

void CDSLibBaseVideoRenderer::ReleaseRenderer()
{
    SafeRelease(m_pRenderer);
    m_bConnected = false;
}

// Tries a direct connection if a media type is given, then falls back to Connect, which may insert
// filters in between. S_FALSE from ApplyVideoWindow, meaning that no owner window is set, still
// counts as connected.
HRESULT CDSLibBaseVideoRenderer::ConnectRenderer(IPin* pin, const AM_MEDIA_TYPE* mt)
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
    RemoveBetweenFilter();
    if (IsFilterInGraph(m_pRenderer, graph) == 1)
        graph->AddFilter(m_pRenderer, L"VideoRnd");
    hr = E_FAIL;
    if (mt != nullptr)
        hr = m_pGraph->GetFilterGraph2()->ConnectDirect(pin, input, mt);
    if (FAILED(hr))
        hr = graph->Connect(pin, input);
    if (FAILED(hr)) {
        input->Release();
        return DSLIB_TRACEHR(hr);
    }
    IPin* upstream = nullptr;
    // If the pin now feeding the renderer is not the one passed in, Connect inserted something.
    // The filter next to the renderer is then kept in m_pBetween, with the reference that OwnerOf
    // returns.
    if (SUCCEEDED(input->ConnectedTo(&upstream)) && !IsEqualObject(upstream, pin))
        m_pBetween = OwnerOf(upstream);
    SafeRelease(upstream);
    input->Release();
    hr = ApplyVideoWindow();
    if (SUCCEEDED(hr))
        m_bConnected = true;
    return hr;
}

HRESULT CDSLibBaseVideoRenderer::RemoveRendererChain()
{
    Lock lock(&m_lock);
    return RemoveChain();
}

// Unlike DetachRenderer, this gives up the filter object as well, so the next EnsureRenderer
// creates a new one. If the graph refuses the removal, m_pRenderer is kept and the failure
// returned.
HRESULT CDSLibBaseVideoRenderer::RemoveRenderer()
{
    Lock lock(&m_lock);
    if (m_pGraph == nullptr || m_pGraph->GetFilterGraph2() == nullptr)
        return E_NOINTERFACE;
    if (m_pRenderer == nullptr)
        return S_FALSE;
    DropSavedPins();
    HideWindow();
    HRESULT hr = m_pGraph->GetGraph()->RemoveFilter(m_pRenderer);
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    ReleaseRenderer();
    RemoveBetweenFilter();
    return S_OK;
}

// Takes the renderer out of the graph but keeps the object and the upstream pin for
// ReattachRenderer. The result is the filter's state after the removal, so a renderer that has
// left the graph gives 1, the value of S_FALSE, and not S_OK.
HRESULT CDSLibBaseVideoRenderer::DetachRenderer()
{
    Lock lock(&m_lock);
    if (m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr)
        return E_POINTER;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    int where = IsFilterInGraph(m_pRenderer, graph);
    if (where != 0)
        return where;
    IPin* input = nullptr;
    HRESULT hr = RendererInputPin(&input);
    if (FAILED(hr))
        return hr;
    SafeRelease(m_pDetachedPin);
    // Must be read before RemoveFilter, which breaks the connection.
    hr = input->ConnectedTo(&m_pDetachedPin);
    input->Release();
    // An unconnected input is no error here: the renderer is still removed, and with
    // m_pDetachedPin null ReattachRenderer returns S_FALSE.
    if (FAILED(hr) && hr != VFW_E_NOT_CONNECTED)
        return DSLIB_TRACEHR(hr);
    HideWindow();
    graph->RemoveFilter(m_pRenderer);
    RemoveBetweenFilter();
    m_bConnected = false;
    return IsFilterInGraph(m_pRenderer, graph);
}

HRESULT CDSLibBaseVideoRenderer::ReattachRenderer()
{
    Lock lock(&m_lock);
    if (m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr || m_pDetachedPin == nullptr || m_pRenderer == nullptr ||
        IsFilterInGraph(m_pRenderer, m_pGraph->GetGraph()) == 0)
        return S_FALSE;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    IPin* input = nullptr;
    HRESULT hr = FreeInputPin(&input);
    if (hr != S_OK)
        return hr;
    hr = graph->AddFilter(m_pRenderer, L"VideoRnd");
    if (SUCCEEDED(hr))
        hr = graph->Connect(m_pDetachedPin, input);
    input->Release();
    if (FAILED(hr)) {
        DSLIB_TRACEHR(hr);
        hr = graph->RemoveFilter(m_pRenderer);
        // The renderer and the pin are gone: so are the pointers to them.
        ReleaseRenderer();
        SafeRelease(m_pDetachedPin);
        return hr;
    }
    ApplyVideoWindow();
    m_bConnected = true;
    SafeRelease(m_pDetachedPin);
    return S_OK;
}

HRESULT CDSLibBaseVideoRenderer::ApplyVideoWindow()
{
    Lock lock(&m_lock);
    if (m_pGraph == nullptr || m_pGraph->GetVideoWindow() == nullptr)
        return E_POINTER;
    HRESULT hr = EnsureRenderer();
    if (FAILED(hr))
        return hr;
    IPin* input = nullptr;
    hr = RendererInputPin(&input);
    if (FAILED(hr))
        return hr;
    IPin* connected = nullptr;
    hr = input->ConnectedTo(&connected);
    input->Release();
    // An unconnected input ends the call with the error from ConnectedTo. The settings stay in
    // m_window, and ConnectRenderer applies them once there is a connection.
    if (FAILED(hr))
        return hr;
    connected->Release();
    if (m_window.owner == nullptr)
        return S_FALSE;
    IVideoWindow* window = m_pGraph->GetVideoWindow();
    // Owner and style come before the position, because a child window's coordinates count from
    // its parent's client area; showing it last keeps it from appearing at the old place.
    hr = window->put_Owner((OAHWND)m_window.owner);
    if (SUCCEEDED(hr))
        hr = window->put_WindowStyle(m_window.style);
    if (SUCCEEDED(hr))
        hr = window->SetWindowPosition(m_window.x, m_window.y, m_window.width, m_window.height);
    if (SUCCEEDED(hr))
        hr = window->put_Visible(OATRUE);
    return FAILED(hr) ? DSLIB_TRACEHR(hr) : S_OK;
}

// Removes the filter and adds the same object again, then reconnects it to the pin that fed it.
// The outcome of that connection shows only through ApplyVideoWindow, which fails if the input is
// unconnected.
HRESULT CDSLibBaseVideoRenderer::RebuildRenderer()
{
    Lock lock(&m_lock);
    if (m_pRenderer == nullptr)
        return S_FALSE;
    if (m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr)
        return E_POINTER;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    IPin* input = nullptr;
    IPin* upstream = nullptr;
    if (SUCCEEDED(RendererInputPin(&input)))
        input->ConnectedTo(&upstream);
    SafeRelease(input);
    HideWindow();
    HRESULT hr = graph->RemoveFilter(m_pRenderer);
    if (FAILED(hr)) {
        // The renderer is given up: the next call makes a new one.
        ReleaseRenderer();
        SafeRelease(upstream);
        return DSLIB_TRACEHR(hr);
    }
    graph->AddFilter(m_pRenderer, L"VideoRnd");
    if (upstream != nullptr && SUCCEEDED(RendererInputPin(&input))) {
        graph->Connect(upstream, input);
        input->Release();
    }
    SafeRelease(upstream);
    return ApplyVideoWindow();
}

// Keeps the renderer object outside the graph, because ReconnectRenderer needs both it and
// m_pSavedPin. If the removal fails, both are released, and a later ReconnectRenderer returns
// S_FALSE.
HRESULT CDSLibBaseVideoRenderer::DisconnectRenderer()
{
    Lock lock(&m_lock);
    if (m_pRenderer == nullptr)
        return S_FALSE;
    if (m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr)
        return E_POINTER;
    HRESULT hr = DisconnectInput();
    if (FAILED(hr))
        return hr;
    hr = Graph()->RemoveFilter(m_pRenderer);
    if (FAILED(hr)) {
        DSLIB_TRACEHR(hr);
        ReleaseRenderer();
        SafeRelease(m_pSavedPin);
    }
    m_bConnected = false;
    return S_OK;
}

HRESULT CDSLibBaseVideoRenderer::ReconnectRenderer()
{
    Lock lock(&m_lock);
    if (m_pRenderer == nullptr || m_pSavedPin == nullptr || m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr)
        return S_FALSE;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    IPin* input = nullptr;
    HRESULT hr = FreeInputPin(&input);
    // Any result but S_OK ends the call here, S_FALSE included, with the saved pin still held for
    // another try.
    if (hr != S_OK)
        return hr;
    graph->AddFilter(m_pRenderer, L"VideoRnd");
    hr = graph->Connect(m_pSavedPin, input);
    input->Release();
    if (FAILED(hr)) {
        DSLIB_TRACEHR(hr);
        graph->RemoveFilter(m_pRenderer);
        ReleaseRenderer();
        SafeRelease(m_pSavedPin);
        return S_FALSE;
    }
    ApplyVideoWindow();
    m_bConnected = true;
    SafeRelease(m_pSavedPin);
    return S_OK;
}

// ---- IDSLibBaseVideoRenderer --------------------------------------------------------------

STDMETHODIMP CDSLibBaseVideoRenderer::GetRendererClsid(CLSID* clsid)
{
    if (clsid == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *clsid = m_window.clsid;
    return IsEqualGUID(m_window.clsid, GUID_NULL) ? S_FALSE : S_OK;
}

STDMETHODIMP CDSLibBaseVideoRenderer::SetVideoWindow(HWND owner, long style, int x, int y, int width, int height)
{
    Lock lock(&m_lock);
    if (m_pGraph == nullptr || m_pGraph->GetVideoWindow() == nullptr)
        return E_FAIL;
    // The values are stored before the renderer is touched, so a call made before the input is
    // connected returns an error but still sets what ConnectRenderer applies.
    m_window.owner = owner;
    m_window.style = style != 0 ? style : (long)(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    m_window.x = x;
    m_window.y = y;
    m_window.width = width;
    m_window.height = height;
    HRESULT hr = EnsureRenderer();
    if (FAILED(hr))
        return hr;
    hr = ApplyVideoWindow();
    if (FAILED(hr))
        return hr;
    // Gives the video window a new unique caption by which GetVideoWindow finds it again. The
    // braces, 32 hex digits and four hyphens make 38 characters, 39 with the terminator, within
    // the 40 passed to MultiByteToWideChar.
    UUID id;
    UuidCreate(&id);
    snprintf(m_szCaption, sizeof m_szCaption, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", (unsigned long)id.Data1,
             id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
             id.Data4[7]);
    MultiByteToWideChar(CP_ACP, 0, m_szCaption, -1, m_wszCaption, 40);
    BSTR caption = SysAllocString(m_wszCaption);
    if (caption != nullptr) {
        m_pGraph->GetVideoWindow()->put_Caption(caption);
        SysFreeString(caption);
    }
    return S_OK;
}

STDMETHODIMP CDSLibBaseVideoRenderer::SetFullScreen(BOOL on, HWND messageDrain)
{
    Lock lock(&m_lock);
    IVideoWindow* window = m_pGraph != nullptr ? m_pGraph->GetVideoWindow() : nullptr;
    if (window == nullptr)
        return E_POINTER;
    long mode = OAFALSE;
    if (FAILED(window->get_FullScreenMode(&mode)))
        mode = OAFALSE;
    if (!on) {
        HRESULT hr = window->put_FullScreenMode(OAFALSE);
        if (m_savedDrain != nullptr) {
            window->put_MessageDrain((OAHWND)m_savedDrain);
            m_savedDrain = nullptr;
        } else {
            window->put_MessageDrain((OAHWND)messageDrain);
            m_savedDrain = messageDrain;
        }
        return hr;
    }
    // Returning before the drains are touched matters: otherwise get_MessageDrain would return the
    // full-screen drain, and m_savedDrain would lose the window to be restored.
    if (mode == OATRUE)
        return S_FALSE;
    // A drain window is needed once; m_fullScreenDrain remembers it, so later calls may pass null.
    if (messageDrain == nullptr && m_fullScreenDrain == nullptr)
        return E_HANDLE;
    OAHWND current = 0;
    if (SUCCEEDED(window->get_MessageDrain(&current)))
        m_savedDrain = (HWND)current;
    if (messageDrain != nullptr)
        m_fullScreenDrain = messageDrain;
    window->put_MessageDrain((OAHWND)m_fullScreenDrain);
    return window->put_FullScreenMode(OATRUE);
}

STDMETHODIMP CDSLibBaseVideoRenderer::IsFullScreen(BOOL* on)
{
    if (on == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    IVideoWindow* window = m_pGraph != nullptr ? m_pGraph->GetVideoWindow() : nullptr;
    if (window == nullptr)
        return E_FAIL;
    long mode = OAFALSE;
    *on = SUCCEEDED(window->get_FullScreenMode(&mode)) && mode == OATRUE;
    return S_OK;
}

STDMETHODIMP CDSLibBaseVideoRenderer::GetVideoWindow(HWND* window)
{
    if (window == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *window = nullptr;
    // The caption exists only after a SetVideoWindow call made with a connected input. The search
    // covers just the direct children of the owner.
    if (m_window.owner == nullptr || m_szCaption[0] == '\0')
        return E_FAIL;
    *window = FindWindowExA(m_window.owner, nullptr, nullptr, m_szCaption);
    return *window != nullptr ? S_OK : E_FAIL;
}

STDMETHODIMP CDSLibBaseVideoRenderer::GetCurrentImage(long* size, long* image)
{
    Lock lock(&m_lock);
    if (m_pRenderer == nullptr || size == nullptr)
        return E_POINTER;
    IBasicVideo* video = nullptr;
    HRESULT hr = m_pRenderer->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&video));
    if (FAILED(hr))
        return hr;
    // A null image asks only for the buffer size, which comes back in size; a caller does this
    // first, then calls again with a buffer of that many bytes.
    hr = video->GetCurrentImage(size, image);
    video->Release();
    return hr;
}
