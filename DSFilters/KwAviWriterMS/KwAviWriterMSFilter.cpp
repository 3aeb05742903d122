/*
 * Implements a DirectShow sink filter that hands file, mode, rate and volume settings to a writer
 * controller and turns its connected input pins into the controller's streams. A pin that connects
 * calls AddPin, which keeps a free input available up to the limit, and then RebuildStreams; a pin
 * that disconnects rebuilds again. Pause activates the pins through the base class, and the first
 * pin's activation starts the writing. SignalEndOfStream and SignalError carry the outcome back to
 * the graph. The setters hold m_lock, which the base filter and the pins share.
 */
#include "KwAviWriterMSFilter.h"
#include "Avi2Helpers.h"
#include "KwAviWriterMSInputPin.h"
#include "KwMultiPinPosPassThru.h"

#include <cstdio>
#include <new>

// A macro rather than a function, so that __LINE__ gives the place where the error was raised. The
// result passes through, which lets it stand in a return statement or an argument.
#define TRACED(hr) avi2::Traced((hr), "KwAviWriterMSFilter.cpp", __LINE__)

namespace {

// E_POINTER widened with its sign: what the counters read without a writer.
constexpr LONGLONG kNoWriterValue = LONGLONG(LONG(E_POINTER));

} // namespace

// A failed construction still returns the object, with the failure in *phr, so the caller has to
// look at both. NULL means the allocation itself failed.
CUnknown* WINAPI CKwAviWriterMSFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CKwAviWriterMSFilter* f = new (std::nothrow) CKwAviWriterMSFilter(pUnk, phr);
    if (!f) {
        if (phr)
            *phr = E_OUTOFMEMORY;
        return NULL;
    }
    return f;
}

CKwAviWriterMSFilter::CKwAviWriterMSFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseFilter(NULL, pUnk, &m_lock, CLSID_KwAviWriterMSFilter), m_controller(this)
{
    HRESULT hr = S_OK;
    m_pins[0] = new (std::nothrow) CKwAviWriterMSInputPin(L"Video Input", this, &m_lock, &hr, 0);
    if (!m_pins[0]) {
        if (phr)
            *phr = E_OUTOFMEMORY;
        return;
    }
    // Counted only once the pin exists: after the early return above, the destructor finds a count
    // of 0 and deletes no pin.
    m_pinCount = 1;
    hr = m_controller.SetOutputMode(kAviWriterModeAvi);
    if (phr)
        *phr = hr;
}

CKwAviWriterMSFilter::~CKwAviWriterMSFilter()
{
    // The writer thread ends before the pins it signals through go away; the controller
    // then closes the file.
    m_controller.StopAndClear();
    for (int i = 0; i < m_pinCount; ++i) {
        delete m_pins[i];
        m_pins[i] = nullptr;
    }
    delete m_passThru;
    m_passThru = nullptr;
}

// Each cast picks the base subobject whose vtable the caller expects, since the interfaces all
// carry their own IUnknown part. IFileSinkFilter2 extends IFileSinkFilter, so one pointer serves
// both ids. A new interface on the class needs its own branch here, or callers cannot reach it.
STDMETHODIMP CKwAviWriterMSFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    CAutoLock l(&m_lock);
    if (riid == IID_IFileSinkFilter || riid == IID_IFileSinkFilter2)
        return GetInterface(static_cast<IFileSinkFilter2*>(this), ppv);
    if (riid == IID_IAMFilterMiscFlags)
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    if (riid == IID_IAviWriterMSAsfConfig)
        return GetInterface(static_cast<IAviWriterMSAsfConfig*>(this), ppv);
    if (riid == IID_IAviWriterMSConfig)
        return GetInterface(static_cast<IAviWriterMSConfig*>(this), ppv);
    if (riid == IID_IDSAviWriterEx)
        return GetInterface(static_cast<IDSAviWriterEx*>(this), ppv);
    if (riid == IID_IDSAviWriterExPassThru)
        return GetInterface(static_cast<IDSAviWriterExPassThru*>(this), ppv);
    if (riid == IID_IDSAviWriterExPassThru_2)
        return GetInterface(static_cast<IDSAviWriterExPassThru_2*>(this), ppv);
    if (riid == IID_IConfigAviMux)
        return GetInterface(static_cast<IConfigAviMux*>(this), ppv);
    if (riid == IID_IConfigInterleaving)
        return GetInterface(static_cast<IConfigInterleaving*>(this), ppv);
    if (riid == IID_IDSAviWriterExControls)
        return GetInterface(static_cast<IDSAviWriterExControls*>(this), ppv);
    if (riid == IID_IAviWriterMSControl)
        return GetInterface(static_cast<IAviWriterMSControl*>(this), ppv);
    // The pass-through answers seeking; IMediaPosition, which it also implements, is asked
    // for after IMediaSeeking.
    if (riid == IID_IMediaSeeking || riid == IID_IMediaPosition) {
        // Created on the first request and kept until the destructor, so later requests reach the
        // same object. m_lock keeps two callers from creating one each.
        if (!m_passThru) {
            HRESULT hr = S_OK;
            m_passThru = new (std::nothrow) CKwMultiPinPosPassThru(this, GetOwner(), &hr);
            if (!m_passThru)
                return E_OUTOFMEMORY;
            if (FAILED(hr)) {
                delete m_passThru;
                m_passThru = nullptr;
                return hr;
            }
        }
        // The non-delegating form is needed: the delegating one goes to the owner, which would
        // lead back into this method.
        return m_passThru->NonDelegatingQueryInterface(riid, ppv);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// ---- pins ---------------------------------------------------------------------------------

int CKwAviWriterMSFilter::GetPinCount()
{
    CAutoLock l(&m_lock);
    return m_pinCount;
}

// Returns the pointer without adding a reference, as the base classes expect of GetPin; an index
// out of range gives NULL.
CBasePin* CKwAviWriterMSFilter::GetPin(int n)
{
    CAutoLock l(&m_lock);
    return n >= 0 && n < m_pinCount ? m_pins[n] : NULL;
}

CKwAviWriterMSInputPin* CKwAviWriterMSFilter::InputPin(int n)
{
    CAutoLock l(&m_lock);
    return n >= 0 && n < m_pinCount ? m_pins[n] : NULL;
}

// Only the last pin is examined: with pin 1 still free, reconnecting pin 0 adds nothing. S_FALSE
// is a success code, so CompleteConnect, which tests with FAILED, lets the connection stand even
// when no pin could be added. The base class has already recorded the peer when it calls
// CompleteConnect, so the connecting pin counts as connected here.
HRESULT CKwAviWriterMSFilter::AddPin()
{
    CAutoLock l(&m_lock);
    if (m_pinCount >= kMaxPins || !m_pins[m_pinCount - 1]->IsConnected())
        return S_FALSE;
    WCHAR name[32];
    // The count before the increment is the new pin's index, so the second pin is "Input [1]" with
    // index 1. The highest, "Input [63]", takes 11 characters with its terminator and fits the 32.
    swprintf(name, sizeof name / sizeof name[0], L"Input [%d]", m_pinCount);
    HRESULT hr = S_OK;
    CKwAviWriterMSInputPin* pin = new (std::nothrow) CKwAviWriterMSInputPin(name, this, &m_lock, &hr, m_pinCount);
    if (!pin)
        return S_FALSE;
    m_pins[m_pinCount++] = pin;
    // Makes existing pin enumerators report that they are out of date, so that callers list the
    // pins again and find the new one.
    IncrementPinVersion();
    return S_OK;
}

// Starts from nothing each time instead of patching the stream list, so the streams follow pin
// order whatever the order of connecting. With no usable pin it returns E_FAIL, which
// CompleteConnect passes on and BreakConnect ignores.
HRESULT CKwAviWriterMSFilter::RebuildStreams()
{
    CAutoLock l(&m_lock);
    m_controller.StopAndClear();
    bool any = false;
    for (int i = 0; i < m_pinCount; ++i) {
        CKwAviWriterMSInputPin* pin = m_pins[i];
        // The kind is tested as well as the connection, because a pin inside BreakConnect still
        // counts as connected while its kind is already cleared.
        if (!pin || !pin->IsConnected() || pin->Kind() == kAvi2None)
            continue;
        CMediaType mt;
        HRESULT hr = pin->ConnectionMediaType(&mt);
        if (FAILED(hr))
            return TRACED(hr);
        hr = m_controller.AddStream(&mt, pin->Index(), pin->UpstreamDuration(), pin->UpstreamStop());
        if (FAILED(hr))
            return hr;
        any = true;
    }
    return any ? S_OK : E_FAIL;
}

// Returns after one pin, so that several connected inputs do not each report completion. It takes
// no lock of its own: RebuildStreams holds m_lock while it stops the writer, and waiting for that
// lock here could block both sides.
void CKwAviWriterMSFilter::SignalEndOfStream()
{
    // The first connected pin (the first pin, whenever anything is connected).
    for (int i = 0; i < m_pinCount; ++i) {
        CKwAviWriterMSInputPin* pin = m_pins[i];
        if (pin && pin->IsConnected()) {
            pin->NotifyRenderedEnd();
            return;
        }
    }
}

void CKwAviWriterMSFilter::SignalError(HRESULT hr)
{
    NotifyEvent(EC_ERRORABORT, hr, 0);
}

// ---- state --------------------------------------------------------------------------------

STDMETHODIMP CKwAviWriterMSFilter::Stop()
{
    CAutoLock l(&m_lock);
    // The base class takes the same lock again, which a Windows critical section allows its owning
    // thread, and calls Inactive on the pins while it is held.
    return CBaseFilter::Stop();
}

// The base class activates the connected pins only when coming from the stopped state, so going
// from running to paused skips the check for a started writer.
STDMETHODIMP CKwAviWriterMSFilter::Pause()
{
    CAutoLock l(&m_lock);
    const bool starting = m_State == State_Stopped;
    // Has to come before the base call, in which the first pin's Active may start the thread; a
    // reset afterwards would wipe out the sign of that start.
    if (starting)
        m_controller.ResetRunFlag();
    HRESULT hr = CBaseFilter::Pause();
    if (FAILED(hr) || !starting || m_controller.ThreadStartedThisRun())
        return hr;
    // Only a video stream on the first pin starts the writing. Without one nothing would be
    // written, so the run ends with an error rather than a completion, and the inputs take
    // their samples without waiting for a writer that never comes.
    for (int i = 0; i < m_pinCount; ++i) {
        if (m_pins[i] && m_pins[i]->IsConnected()) {
            KwAviTrace("no video stream on the first pin: nothing can be written");
            // The error travels as an event while Pause still returns the base result, so the
            // state change itself stands. With no pin connected at all, the loop ends without any
            // error.
            SignalError(TRACED(VFW_E_NOT_CONNECTED));
            m_controller.ReleaseProducers();
            break;
        }
    }
    return hr;
}

STDMETHODIMP CKwAviWriterMSFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

// Marks the filter as a renderer, so the graph counts it among those whose EC_COMPLETE it waits
// for.
STDMETHODIMP_(ULONG) CKwAviWriterMSFilter::GetMiscFlags() { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

// ---- IFileSinkFilter2 ---------------------------------------------------------------------

STDMETHODIMP CKwAviWriterMSFilter::SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*)
{
    CAutoLock l(&m_lock);
    if (m_State != State_Stopped)
        return E_ACCESSDENIED;
    return m_controller.SetFileName(pszFileName);
}

STDMETHODIMP CKwAviWriterMSFilter::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE*)
{
    CAutoLock l(&m_lock);
    CheckPointer(ppszFileName, E_POINTER);
    const std::wstring name = m_controller.GetFileName();
    if (name.size() > 1) {
        // The size is in bytes and includes the terminator: "a.avi" has 5 characters and takes (5
        // + 1) * 2 = 12. The caller owns the copy and releases it with CoTaskMemFree.
        const size_t bytes = (name.size() + 1) * sizeof(WCHAR);
        LPOLESTR copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!copy)
            return E_OUTOFMEMORY;
        memcpy(copy, name.c_str(), bytes);
        *ppszFileName = copy;
    }
    return S_OK;
}

STDMETHODIMP CKwAviWriterMSFilter::SetMode(DWORD dwFlags)
{
    CAutoLock l(&m_lock);
    if (m_State != State_Stopped)
        return E_ACCESSDENIED;
    return m_controller.SetMode(int(dwFlags));
}

STDMETHODIMP CKwAviWriterMSFilter::GetMode(DWORD* pdwFlags)
{
    CheckPointer(pdwFlags, E_POINTER);
    int mode = 0;
    HRESULT hr = m_controller.GetMode(&mode);
    // Written only on success, so a failure leaves the caller's value as it was.
    if (SUCCEEDED(hr))
        *pdwFlags = DWORD(mode);
    return hr;
}

// ---- IAviWriterMSConfig -------------------------------------------------------------------

STDMETHODIMP CKwAviWriterMSFilter::GetOutputMode(int* pMode)
{
    CAutoLock l(&m_lock);
    CheckPointer(pMode, E_POINTER);
    *pMode = m_controller.GetOutputMode();
    return S_OK;
}

STDMETHODIMP CKwAviWriterMSFilter::SetOutputMode(int mode)
{
    CAutoLock l(&m_lock);
    if (m_State != State_Stopped)
        return VFW_E_FILTER_ACTIVE;
    HRESULT hr = m_controller.SetOutputMode(mode);
    // Success codes other than S_OK are folded into S_OK.
    return FAILED(hr) ? hr : S_OK;
}

// ---- IAviWriterMSAsfConfig ----------------------------------------------------------------

#define ASF_MODE_REQUIRED()                                  \
    if (m_controller.GetOutputMode() <= kAviWriterModeAvi)   \
        return VFW_E_WRONG_STATE
// Both macros can return from the method that uses them, so they belong after the CAutoLock:
// m_State and the output mode are then read under the lock, and the lock is released on that
// hidden return. The mode check above turns away 0 and 1 and lets 2, 3 and 4 through.
#define STOPPED_REQUIRED()             \
    if (m_State != State_Stopped)      \
        return VFW_E_FILTER_ACTIVE

// The mode is tested before the state, so a call in AVI mode on a running filter gets
// VFW_E_WRONG_STATE, not VFW_E_FILTER_ACTIVE.
STDMETHODIMP CKwAviWriterMSFilter::ResetProfile()
{
    CAutoLock l(&m_lock);
    ASF_MODE_REQUIRED();
    STOPPED_REQUIRED();
    return m_controller.ResetProfile();
}

STDMETHODIMP CKwAviWriterMSFilter::GetStreamConfigCount(int* pCount)
{
    CAutoLock l(&m_lock);
    ASF_MODE_REQUIRED();
    // Reading the count needs no stopped filter, unlike the calls that change the profile.
    return m_controller.GetStreamConfigCount(pCount);
}

STDMETHODIMP CKwAviWriterMSFilter::SetVideoStreamConfig(const void* pConfig)
{
    CAutoLock l(&m_lock);
    ASF_MODE_REQUIRED();
    STOPPED_REQUIRED();
    return m_controller.SetVideoStreamConfig(pConfig);
}

STDMETHODIMP CKwAviWriterMSFilter::SetAudioStreamConfig(const void* pConfig)
{
    CAutoLock l(&m_lock);
    ASF_MODE_REQUIRED();
    STOPPED_REQUIRED();
    return m_controller.SetAudioStreamConfig(pConfig);
}

STDMETHODIMP CKwAviWriterMSFilter::Reserved1()
{
    CAutoLock l(&m_lock);
    ASF_MODE_REQUIRED();
    STOPPED_REQUIRED();
    return E_NOTIMPL;
}

STDMETHODIMP CKwAviWriterMSFilter::Reserved2(void* pArg)
{
    CAutoLock l(&m_lock);
    ASF_MODE_REQUIRED();
    CheckPointer(pArg, E_POINTER);
    return E_NOTIMPL;
}

// ---- the extended interfaces --------------------------------------------------------------

STDMETHODIMP CKwAviWriterMSFilter::SetMaxVolumeSize(LONGLONG bytes)
{
    CAutoLock l(&m_lock);
    return m_controller.SetMaxVolumeSize(bytes);
}

// S_FALSE also passes a SUCCEEDED test, so a caller has to compare with S_OK to know that the size
// is real. Otherwise *pBytes holds -2147467261.
STDMETHODIMP CKwAviWriterMSFilter::GetMaxVolumeSize(LONGLONG* pBytes)
{
    CAutoLock l(&m_lock);
    CheckPointer(pBytes, E_POINTER);
    if (m_controller.GetMaxVolumeSize(pBytes))
        return S_OK;
    *pBytes = kNoWriterValue;
    return S_FALSE;
}

STDMETHODIMP CKwAviWriterMSFilter::SetFrameRate(double fps)
{
    CAutoLock l(&m_lock);
    return m_controller.SetFrameRate(fps);
}

STDMETHODIMP CKwAviWriterMSFilter::GetFrameRate(double* pFps)
{
    CAutoLock l(&m_lock);
    CheckPointer(pFps, E_POINTER);
    *pFps = m_controller.GetFrameRate();
    // S_FALSE comes back although the rate was filled in; callers should test with SUCCEEDED, not
    // for S_OK.
    return S_FALSE;
}

STDMETHODIMP CKwAviWriterMSFilter::StopWriting()
{
    CAutoLock l(&m_lock);
    return m_controller.StopWriting();
}

STDMETHODIMP CKwAviWriterMSFilter::GetBytesWritten(LONGLONG* pBytes)
{
    CAutoLock l(&m_lock);
    CheckPointer(pBytes, E_POINTER);
    if (!m_controller.GetBytesWritten(pBytes))
        *pBytes = kNoWriterValue;
    return S_OK;
}

STDMETHODIMP CKwAviWriterMSFilter::GetFramesWritten(LONGLONG* pFrames, DWORD_PTR)
{
    CAutoLock l(&m_lock);
    CheckPointer(pFrames, E_POINTER);
    if (!m_controller.GetFramesWritten(pFrames))
        *pFrames = kNoWriterValue;
    // Unlike GetBytesWritten this answers S_FALSE, with or without a count; the value tells the
    // two cases apart.
    return S_FALSE;
}
