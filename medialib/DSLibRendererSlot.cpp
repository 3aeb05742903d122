/*
 * Holds references to a renderer, the filter in between and two upstream pins, and takes them out
 * of a graph that others own. The free test, disconnecting and chain removal all start from the
 * pin RendererInputPin finds. ClearSlot undoes the whole slot. No method here enters m_lock.
 */
#include "DSLibRenderers.h"
#include "DSLibTrace.h"
#include "DSLibLock.h"

using dslib::SafeRelease;

CDSLibRendererSlot::CDSLibRendererSlot(CDSLibGraph* graph)
    : m_pGraph(graph), m_pRenderer(nullptr), m_pBetween(nullptr), m_pSavedPin(nullptr), m_pDetachedPin(nullptr)
{
    InitializeCriticalSection(&m_lock);
}

CDSLibRendererSlot::~CDSLibRendererSlot()
{
    // Releases no filter or pin; that is the work of ClearSlot.
    DeleteCriticalSection(&m_lock);
}

IGraphBuilder* CDSLibRendererSlot::Graph() const
{
    return m_pGraph != nullptr ? m_pGraph->GetGraph() : nullptr;
}

HRESULT CDSLibRendererSlot::RendererInputPin(IPin** ppPin)
{
    if (m_pRenderer == nullptr)
        return E_POINTER;
    return GetInputPin(m_pRenderer, 0, ppPin);
}

HRESULT CDSLibRendererSlot::FreeInputPin(IPin** ppInput)
{
    *ppInput = nullptr;
    IPin* input = nullptr;
    HRESULT hr = RendererInputPin(&input);
    if (FAILED(hr))
        return hr;
    IPin* connected = nullptr;
    // ConnectedTo succeeds only on a connected pin; the reference it hands out is not needed here.
    if (SUCCEEDED(input->ConnectedTo(&connected))) {
        connected->Release();
        input->Release();
        return S_FALSE;
    }
    *ppInput = input;
    return S_OK;
}

HRESULT CDSLibRendererSlot::DisconnectInput()
{
    IGraphBuilder* graph = Graph();
    IPin* input = nullptr;
    HRESULT hr = RendererInputPin(&input);
    if (FAILED(hr))
        return hr;
    SafeRelease(m_pSavedPin);
    // The upstream pin must be fetched while the connection stands. Disconnect breaks only the
    // side it is given, so both pins are passed to it.
    input->ConnectedTo(&m_pSavedPin);
    if (m_pSavedPin != nullptr)
        graph->Disconnect(m_pSavedPin);
    graph->Disconnect(input);
    input->Release();
    return S_OK;
}

HRESULT CDSLibRendererSlot::RemoveChain()
{
    if (m_pGraph == nullptr || m_pRenderer == nullptr)
        return E_FAIL;
    IPin* input = nullptr;
    HRESULT hr = RendererInputPin(&input);
    if (FAILED(hr))
        return hr;
    hr = RemoveDownstream(input, m_pGraph);
    input->Release();
    return hr;
}

void CDSLibRendererSlot::DropSavedPins()
{
    SafeRelease(m_pSavedPin);
    SafeRelease(m_pDetachedPin);
}

void CDSLibRendererSlot::RemoveBetweenFilter()
{
    if (m_pBetween == nullptr)
        return;
    // A result of 0 means the filter is in the graph; one that has already left it is only
    // released.
    if (Graph() != nullptr && IsFilterInGraph(m_pBetween, Graph()) == 0)
        Graph()->RemoveFilter(m_pBetween);
    SafeRelease(m_pBetween);
}

void CDSLibRendererSlot::ClearSlot()
{
    if (m_pRenderer != nullptr && Graph() != nullptr && IsFilterInGraph(m_pRenderer, Graph()) == 0)
        Graph()->RemoveFilter(m_pRenderer);
    SafeRelease(m_pRenderer);
    RemoveBetweenFilter();
    DropSavedPins();
}
