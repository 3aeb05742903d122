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

// Completion is taken from the graph's event queue (see WaitForCompletion); a run that starts
// from a stop leaves the events of the run before behind, its completion among them.
void CDSLibBaseControls::DropEventsIfStopped(IMediaControl* control)
{
    OAFilterState state = State_Running;
    IMediaEventEx* events = m_pGraph->GetEventEx();
    if (events == nullptr || FAILED(control->GetState(0, &state)) || state != State_Stopped)
        return;
    long code = 0;
    LONG_PTR param1 = 0, param2 = 0;
    while (events->GetEvent(&code, &param1, &param2, 0) == S_OK)
        events->FreeEventParams(code, param1, param2);
}

STDMETHODIMP CDSLibBaseControls::Run()
{
    IMediaControl* control = Control();
    if (control == nullptr)
        return E_POINTER;
    DropEventsIfStopped(control);
    return control->Run();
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
    if (control == nullptr)
        return E_POINTER;
    DropEventsIfStopped(control);
    return control->Pause();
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
    REFERENCE_TIME stop = 0;
    return Seek(&position, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_NoPositioning);
}

STDMETHODIMP CDSLibBaseControls::SetStopPosition(REFERENCE_TIME stop)
{
    REFERENCE_TIME current = 0;
    return Seek(&current, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning);
}

STDMETHODIMP CDSLibBaseControls::SetPositions(REFERENCE_TIME current, REFERENCE_TIME stop)
{
    return Seek(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning);
}

// A seek of a paused or running graph flushes the splitter, and the platform's splitter wakes
// only one of its stream threads when the flush ends: with a picture and a sound stream the
// other sleeps on, no sample of it arrives any more and the graph's next stop waits for it
// for ever. A stopped graph only takes the positions and starts its streams from them, so a
// graph that is not stopped is stopped for the seek and brought back to its state after it.
HRESULT CDSLibBaseControls::Seek(REFERENCE_TIME* current, DWORD currentFlags, REFERENCE_TIME* stop, DWORD stopFlags)
{
    IMediaSeeking* seeking = Seeking();
    IMediaControl* control = Control();
    if (seeking == nullptr || control == nullptr)
        return E_POINTER;
    OAFilterState state = State_Stopped;
    if (FAILED(control->GetState(0, &state)) || state == State_Stopped)
        return seeking->SetPositions(current, currentFlags, stop, stopFlags);
    // The seek starts from where the graph is, as a seek of the running graph would.
    REFERENCE_TIME now = 0;
    if ((currentFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_NoPositioning &&
        SUCCEEDED(seeking->GetCurrentPosition(&now))) {
        current = &now;
        currentFlags = AM_SEEKING_AbsolutePositioning;
    }
    HRESULT hr = control->Stop();
    if (FAILED(hr))
        return hr;
    hr = seeking->SetPositions(current, currentFlags, stop, stopFlags);
    const HRESULT back = state == State_Running ? control->Run() : control->Pause();
    // The seek's own answer, unless the graph could not be brought back.
    return SUCCEEDED(hr) && FAILED(back) ? back : hr;
}

STDMETHODIMP CDSLibBaseControls::SetNotifyWindow(OAHWND window, long message, LONG_PTR instanceData)
{
    IMediaEventEx* events = m_pGraph != nullptr ? m_pGraph->GetEventEx() : nullptr;
    return events != nullptr ? events->SetNotifyWindow(window, message, instanceData) : E_POINTER;
}

STDMETHODIMP CDSLibBaseControls::Reserved1(DWORD, DWORD, DWORD) { return E_NOTIMPL; }

// The graph's own wait keeps the last run's completion signalled after a stop and answers a
// new run with it at once: it only says whether the graph runs, and this run's completion is
// read from the event queue. Other events met on the way are used up.
STDMETHODIMP CDSLibBaseControls::WaitForCompletion(long* code, long timeoutMs)
{
    IMediaEventEx* events = m_pGraph != nullptr ? m_pGraph->GetEventEx() : nullptr;
    IMediaControl* control = Control();
    if (events == nullptr || control == nullptr || code == nullptr)
        return E_POINTER;
    long graphCode = 0;
    if (events->WaitForCompletion(0, &graphCode) == VFW_E_WRONG_STATE)   // not running
        return VFW_E_WRONG_STATE;
    const DWORD start = GetTickCount();
    for (;;) {
        long wait = timeoutMs;
        if (timeoutMs != static_cast<long>(INFINITE)) {
            const DWORD spent = GetTickCount() - start;
            wait = spent >= static_cast<DWORD>(timeoutMs) ? 0 : timeoutMs - static_cast<long>(spent);
        }
        long event = 0;
        LONG_PTR param1 = 0, param2 = 0;
        const HRESULT hr = events->GetEvent(&event, &param1, &param2, wait);
        if (hr == E_ABORT && wait != 0) {
            // The queue's signal can outlast its last event: wait out the rest, without
            // spinning on a signal that stays set.
            Sleep(wait < 10 ? static_cast<DWORD>(wait) : 10);
            continue;
        }
        if (hr != S_OK)
            return FAILED(hr) ? hr : E_ABORT;
        events->FreeEventParams(event, param1, param2);
        if (event == EC_COMPLETE || event == EC_ERRORABORT || event == EC_USERABORT) {
            *code = event;
            return S_OK;
        }
    }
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
