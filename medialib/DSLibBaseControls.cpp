#include "DSLibBaseControls.h"

CDSLibBaseControls::CDSLibBaseControls(IUnknown* outer, CDSLibGraph* graph)
    : CDSLibBaseObject(nullptr, outer), m_pGraph(graph), m_bAbort(false)
{
}

STDMETHODIMP CDSLibBaseControls::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IDSLibBaseControls)) {
        *ppv = static_cast<IDSLibBaseControls*>(this);
        AddRef();
        return S_OK;
    }
    return CDSLibBaseObject::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CDSLibBaseControls::Run()
{
    IMediaControl* control = Control();
    return control != nullptr ? control->Run() : E_POINTER;
}

STDMETHODIMP CDSLibBaseControls::Stop()
{
    IMediaControl* control = Control();
    return control != nullptr ? control->Stop() : E_POINTER;
}

STDMETHODIMP CDSLibBaseControls::StopWhenReady()
{
    IMediaControl* control = Control();
    return control != nullptr ? control->StopWhenReady() : E_POINTER;
}

STDMETHODIMP CDSLibBaseControls::StopAndNotify(long code, LONG_PTR param1, LONG_PTR param2)
{
    IMediaControl* control = Control();
    if (control == nullptr)
        return E_POINTER;
    HRESULT hr = control->Stop();
    if (FAILED(hr))
        return hr;
    IFilterGraph2* graph = m_pGraph->GetFilterGraph2();
    if (graph == nullptr)
        return E_POINTER;
    IMediaEventSink* sink = nullptr;
    hr = graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink));
    if (FAILED(hr))
        return hr;
    hr = sink->Notify(code, param1, param2);
    sink->Release();
    return hr;
}

STDMETHODIMP CDSLibBaseControls::Pause()
{
    IMediaControl* control = Control();
    return control != nullptr ? control->Pause() : E_POINTER;
}

STDMETHODIMP CDSLibBaseControls::GetState(OAFilterState* state)
{
    IMediaControl* control = Control();
    return control != nullptr ? control->GetState(0, state) : E_POINTER;
}

STDMETHODIMP CDSLibBaseControls::GetCurrentPosition(REFERENCE_TIME* position)
{
    IMediaSeeking* seeking = Seeking();
    return seeking != nullptr ? seeking->GetCurrentPosition(position) : E_POINTER;
}

STDMETHODIMP CDSLibBaseControls::SetCurrentPosition(REFERENCE_TIME position)
{
    IMediaSeeking* seeking = Seeking();
    if (seeking == nullptr)
        return E_POINTER;
    REFERENCE_TIME stop = 0;
    return seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_NoPositioning);
}

STDMETHODIMP CDSLibBaseControls::SetStopPosition(REFERENCE_TIME stop)
{
    IMediaSeeking* seeking = Seeking();
    if (seeking == nullptr)
        return E_POINTER;
    REFERENCE_TIME current = 0;
    return seeking->SetPositions(&current, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning);
}

STDMETHODIMP CDSLibBaseControls::SetPositions(REFERENCE_TIME current, REFERENCE_TIME stop)
{
    IMediaSeeking* seeking = Seeking();
    if (seeking == nullptr)
        return E_POINTER;
    return seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning);
}

STDMETHODIMP CDSLibBaseControls::SetNotifyWindow(OAHWND window, long message, LONG_PTR instanceData)
{
    IMediaEventEx* events = m_pGraph != nullptr ? m_pGraph->GetEventEx() : nullptr;
    return events != nullptr ? events->SetNotifyWindow(window, message, instanceData) : E_POINTER;
}

STDMETHODIMP CDSLibBaseControls::Reserved1(DWORD, DWORD, DWORD) { return E_NOTIMPL; }

STDMETHODIMP CDSLibBaseControls::WaitForCompletion(long* code, long timeoutMs)
{
    IMediaEventEx* events = m_pGraph != nullptr ? m_pGraph->GetEventEx() : nullptr;
    if (events == nullptr || Control() == nullptr)
        return E_POINTER;
    return events->WaitForCompletion(timeoutMs, code);
}

STDMETHODIMP CDSLibBaseControls::SetAbort()
{
    m_bAbort = true;
    return S_OK;
}

STDMETHODIMP CDSLibBaseControls::SetRate(double rate)
{
    IMediaSeeking* seeking = Seeking();
    return seeking != nullptr ? seeking->SetRate(rate) : E_POINTER;
}

STDMETHODIMP CDSLibBaseControls::GetRate(double* rate)
{
    IMediaSeeking* seeking = Seeking();
    return seeking != nullptr ? seeking->GetRate(rate) : E_POINTER;
}

STDMETHODIMP CDSLibBaseControls::RemoveClock()
{
    if (Control() == nullptr || m_pGraph->GetFilterGraph2() == nullptr)
        return E_POINTER;
    IMediaFilter* filter = nullptr;
    HRESULT hr = m_pGraph->GetFilterGraph2()->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&filter));
    if (FAILED(hr))
        return hr;
    hr = filter->SetSyncSource(nullptr);
    filter->Release();
    return SUCCEEDED(hr) ? S_OK : hr;
}

STDMETHODIMP CDSLibBaseControls::SetTimeFormat(const GUID* format)
{
    IMediaSeeking* seeking = Seeking();
    return seeking != nullptr ? seeking->SetTimeFormat(format) : E_POINTER;
}

STDMETHODIMP CDSLibBaseControls::GetTimeFormat(GUID* format)
{
    if (format == nullptr)
        return E_POINTER;
    IMediaSeeking* seeking = Seeking();
    return seeking != nullptr ? seeking->GetTimeFormat(format) : E_POINTER;
}

STDMETHODIMP CDSLibBaseControls::GetDuration(REFERENCE_TIME* duration)
{
    if (duration == nullptr)
        return E_POINTER;
    IMediaSeeking* seeking = Seeking();
    return seeking != nullptr ? seeking->GetDuration(duration) : E_POINTER;
}
