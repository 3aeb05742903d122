// CBaseDispatch, CMediaPosition, CPosPassThru.
#include "streams.h"

// ======================================================================================
// CBaseDispatch
// ======================================================================================
CBaseDispatch::~CBaseDispatch()
{
    // m_pti stays NULL until the first successful GetTypeInfo, so there may be nothing to release.
    if (m_pti)
        m_pti->Release();
}

STDMETHODIMP CBaseDispatch::GetTypeInfoCount(UINT* pctinfo)
{
    CheckPointer(pctinfo, E_POINTER);
    *pctinfo = 1;
    return S_OK;
}

// Loads the type information on the first call and keeps it in m_pti for the object's life. The
// cache does not record riid or lcid: later calls get the first result whatever they pass, so one
// CBaseDispatch must serve one interface only.
STDMETHODIMP CBaseDispatch::GetTypeInfo(REFIID riid, UINT itinfo, LCID lcid, ITypeInfo** pptinfo)
{
    CheckPointer(pptinfo, E_POINTER);
    *pptinfo = NULL;
    if (itinfo != 0)
        return TYPE_E_ELEMENTNOTFOUND;
    if (m_pti == NULL) {
        ITypeLib* ptlib = NULL;
        // The registered type library comes first; control.tlb, found by file name, is the
        // fallback when the registry has no usable entry.
        HRESULT hr = LoadRegTypeLib(LIBID_QuartzTypeLib, 1, 0, lcid, &ptlib);
        if (FAILED(hr)) {
            hr = LoadTypeLib(L"control.tlb", &ptlib);
            if (FAILED(hr))
                return hr;
        }
        hr = ptlib->GetTypeInfoOfGuid(riid, &m_pti);
        // The type info remains valid by its own reference, so the library can be let go whether
        // or not the lookup worked.
        ptlib->Release();
        if (FAILED(hr))
            return hr;
    }
    *pptinfo = m_pti;
    // One reference stays with the cache and this one belongs to the caller.
    m_pti->AddRef();
    return S_OK;
}

// Here riid names the interface whose type info is searched, unlike the reserved riid of
// IDispatch::GetIDsOfNames.
STDMETHODIMP CBaseDispatch::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgdispid)
{
    ITypeInfo* pti = NULL;
    HRESULT hr = GetTypeInfo(riid, 0, lcid, &pti);
    if (SUCCEEDED(hr)) {
        hr = pti->GetIDsOfNames(rgszNames, cNames, rgdispid);
        pti->Release();
    }
    return hr;
}

// ======================================================================================
// CMediaPosition
// ======================================================================================
CMediaPosition::CMediaPosition(LPCTSTR pName, LPUNKNOWN pUnk) : CUnknown(pName, pUnk) {}
// The HRESULT argument is ignored, since nothing in this construction can fail.
CMediaPosition::CMediaPosition(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT*) : CUnknown(pName, pUnk) {}

STDMETHODIMP CMediaPosition::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    // IDispatch is answered with the IMediaPosition pointer, which works because IMediaPosition
    // derives from IDispatch.
    if (IsEqualIID(riid, IID_IMediaPosition) || IsEqualIID(riid, IID_IDispatch))
        return GetInterface(static_cast<IMediaPosition*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CMediaPosition::GetTypeInfoCount(UINT* pctinfo) { return m_basedisp.GetTypeInfoCount(pctinfo); }

STDMETHODIMP CMediaPosition::GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo)
{
    // Passing the same interface id here and in GetIDsOfNames keeps the single cached entry of
    // m_basedisp correct.
    return m_basedisp.GetTypeInfo(IID_IMediaPosition, itinfo, lcid, pptinfo);
}

STDMETHODIMP CMediaPosition::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgdispid)
{
    (void)riid;
    return m_basedisp.GetIDsOfNames(IID_IMediaPosition, rgszNames, cNames, lcid, rgdispid);
}

STDMETHODIMP CMediaPosition::Invoke(DISPID dispidMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pdispparams,
                                    VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr)
{
    // IDispatch reserves this riid, and it must be IID_NULL.
    if (!IsEqualIID(riid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* pti = NULL;
    HRESULT hr = GetTypeInfo(0, lcid, &pti);
    if (FAILED(hr))
        return hr;
    // The type info turns the DISPID and the packed arguments into a call on this object's own
    // IMediaPosition vtable, so a derived class's overrides are what scripts reach.
    hr = pti->Invoke(static_cast<IMediaPosition*>(this), dispidMember, wFlags, pdispparams, pvarResult, pexcepinfo,
                     puArgErr);
    pti->Release();
    return hr;
}

// ======================================================================================
// CPosPassThru
// ======================================================================================
CPosPassThru::CPosPassThru(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, IPin* pPin)
    : CMediaPosition(pName, pUnk), m_pPin(pPin)
{
    // GetPeer and GetPeerSeeking use m_pPin without a check, so an object built without a pin must
    // be discarded. CreatePosPassThru does that on this error.
    if (pPin == NULL && phr != NULL)
        *phr = E_POINTER;
}

STDMETHODIMP CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    // Only IMediaSeeking is added here; the base classes answer for IMediaPosition, IDispatch and
    // IUnknown.
    if (IsEqualIID(riid, IID_IMediaSeeking))
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CMediaPosition::NonDelegatingQueryInterface(riid, ppv);
}

// Finds IMediaPosition on the pin that m_pPin is connected to. The lookup is repeated on each call
// and nothing is cached, so a reconnected pin is followed without further work. On success the
// caller must release *ppMP; on failure it is NULL.
HRESULT CPosPassThru::GetPeer(IMediaPosition** ppMP)
{
    *ppMP = NULL;
    IPin* pConnected = NULL;
    HRESULT hr = m_pPin->ConnectedTo(&pConnected);
    // An unconnected pin and a peer without the interface give the same E_NOTIMPL, so callers
    // cannot tell them apart.
    if (FAILED(hr))
        return E_NOTIMPL;
    IMediaPosition* pMP = NULL;
    hr = pConnected->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&pMP));
    // The interface just obtained holds its own reference, so the pin's is dropped on success and
    // failure alike.
    pConnected->Release();
    if (FAILED(hr))
        return E_NOTIMPL;
    *ppMP = pMP;
    return S_OK;
}

// The IMediaSeeking twin of GetPeer, with the same ownership and error rules.
HRESULT CPosPassThru::GetPeerSeeking(IMediaSeeking** ppMS)
{
    *ppMS = NULL;
    IPin* pConnected = NULL;
    HRESULT hr = m_pPin->ConnectedTo(&pConnected);
    if (FAILED(hr))
        return E_NOTIMPL;
    IMediaSeeking* pMS = NULL;
    hr = pConnected->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&pMS));
    pConnected->Release();
    if (FAILED(hr))
        return E_NOTIMPL;
    *ppMS = pMS;
    return S_OK;
}

// Forwards one call to the peer and returns its result. The macro declares pMS and hr and ends in
// a return, so it must be the last thing in a function body, used once, and its arguments must not
// be named pMS or hr.
#define PEER_SEEKING_CALL(call)              \
    IMediaSeeking* pMS = NULL;               \
    HRESULT hr = GetPeerSeeking(&pMS);       \
    if (FAILED(hr))                          \
        return hr;                           \
    hr = pMS->call;                          \
    pMS->Release();                          \
    return hr;

// Same rules as PEER_SEEKING_CALL, with pMP as the local name.
#define PEER_POSITION_CALL(call)             \
    IMediaPosition* pMP = NULL;              \
    HRESULT hr = GetPeer(&pMP);              \
    if (FAILED(hr))                          \
        return hr;                           \
    hr = pMP->call;                          \
    pMP->Release();                          \
    return hr;

// In these forwarders the pointer is checked before the peer is looked up, so a null argument
// gives E_POINTER even when the pin is not connected.
STDMETHODIMP CPosPassThru::GetCapabilities(DWORD* p) { CheckPointer(p, E_POINTER); PEER_SEEKING_CALL(GetCapabilities(p)) }
STDMETHODIMP CPosPassThru::CheckCapabilities(DWORD* p) { CheckPointer(p, E_POINTER); PEER_SEEKING_CALL(CheckCapabilities(p)) }
STDMETHODIMP CPosPassThru::IsFormatSupported(const GUID* p) { CheckPointer(p, E_POINTER); PEER_SEEKING_CALL(IsFormatSupported(p)) }
STDMETHODIMP CPosPassThru::QueryPreferredFormat(GUID* p) { CheckPointer(p, E_POINTER); PEER_SEEKING_CALL(QueryPreferredFormat(p)) }
STDMETHODIMP CPosPassThru::GetTimeFormat(GUID* p) { CheckPointer(p, E_POINTER); PEER_SEEKING_CALL(GetTimeFormat(p)) }
STDMETHODIMP CPosPassThru::IsUsingTimeFormat(const GUID* p) { CheckPointer(p, E_POINTER); PEER_SEEKING_CALL(IsUsingTimeFormat(p)) }
STDMETHODIMP CPosPassThru::SetTimeFormat(const GUID* p) { CheckPointer(p, E_POINTER); PEER_SEEKING_CALL(SetTimeFormat(p)) }
STDMETHODIMP CPosPassThru::GetDuration(LONGLONG* p) { CheckPointer(p, E_POINTER); PEER_SEEKING_CALL(GetDuration(p)) }
STDMETHODIMP CPosPassThru::GetStopPosition(LONGLONG* p) { CheckPointer(p, E_POINTER); PEER_SEEKING_CALL(GetStopPosition(p)) }
STDMETHODIMP CPosPassThru::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                             const GUID* pSourceFormat)
{
    // Only the target is checked here; both format pointers go to the peer as they are.
    CheckPointer(pTarget, E_POINTER);
    PEER_SEEKING_CALL(ConvertTimeFormat(pTarget, pTargetFormat, Source, pSourceFormat))
}
STDMETHODIMP CPosPassThru::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags)
{
    // Positions and flags pass through unchanged, so their meaning depends on the peer's current
    // time format. Null pointers are left for the peer to judge.
    PEER_SEEKING_CALL(SetPositions(pCurrent, dwCurrentFlags, pStop, dwStopFlags))
}
STDMETHODIMP CPosPassThru::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) { PEER_SEEKING_CALL(GetPositions(pCurrent, pStop)) }
STDMETHODIMP CPosPassThru::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) { PEER_SEEKING_CALL(GetAvailable(pEarliest, pLatest)) }
STDMETHODIMP CPosPassThru::SetRate(double dRate)
{
    // A rate of zero is refused here and never reaches the peer. Negative rates are passed on, and
    // the peer decides.
    if (dRate == 0.0)
        return E_INVALIDARG;
    PEER_SEEKING_CALL(SetRate(dRate))
}
STDMETHODIMP CPosPassThru::GetRate(double* pdRate) { CheckPointer(pdRate, E_POINTER); PEER_SEEKING_CALL(GetRate(pdRate)) }
STDMETHODIMP CPosPassThru::GetPreroll(LONGLONG* p) { CheckPointer(p, E_POINTER); PEER_SEEKING_CALL(GetPreroll(p)) }

// Prefers the object's own media time and asks the peer only when GetMediaTime fails. The stop
// value is fetched because the call needs a place for it, then dropped.
STDMETHODIMP CPosPassThru::GetCurrentPosition(LONGLONG* pCurrent)
{
    CheckPointer(pCurrent, E_POINTER);
    // A renderer knows best where it is.
    LONGLONG llStop = 0;
    if (SUCCEEDED(GetMediaTime(pCurrent, &llStop)))
        return S_OK;
    PEER_SEEKING_CALL(GetCurrentPosition(pCurrent))
}

STDMETHODIMP CPosPassThru::get_Duration(REFTIME* p) { CheckPointer(p, E_POINTER); PEER_POSITION_CALL(get_Duration(p)) }
// The put methods send the value on unchecked, apart from put_Rate, which refuses zero as SetRate
// does.
STDMETHODIMP CPosPassThru::put_CurrentPosition(REFTIME t) { PEER_POSITION_CALL(put_CurrentPosition(t)) }
STDMETHODIMP CPosPassThru::get_StopTime(REFTIME* p) { CheckPointer(p, E_POINTER); PEER_POSITION_CALL(get_StopTime(p)) }
STDMETHODIMP CPosPassThru::put_StopTime(REFTIME t) { PEER_POSITION_CALL(put_StopTime(t)) }
STDMETHODIMP CPosPassThru::get_PrerollTime(REFTIME* p) { CheckPointer(p, E_POINTER); PEER_POSITION_CALL(get_PrerollTime(p)) }
STDMETHODIMP CPosPassThru::put_PrerollTime(REFTIME t) { PEER_POSITION_CALL(put_PrerollTime(t)) }
STDMETHODIMP CPosPassThru::get_Rate(double* p) { CheckPointer(p, E_POINTER); PEER_POSITION_CALL(get_Rate(p)) }
STDMETHODIMP CPosPassThru::put_Rate(double d)
{
    if (d == 0.0)
        return E_INVALIDARG;
    PEER_POSITION_CALL(put_Rate(d))
}
STDMETHODIMP CPosPassThru::CanSeekForward(LONG* p) { CheckPointer(p, E_POINTER); PEER_POSITION_CALL(CanSeekForward(p)) }
STDMETHODIMP CPosPassThru::CanSeekBackward(LONG* p) { CheckPointer(p, E_POINTER); PEER_POSITION_CALL(CanSeekBackward(p)) }

// The same choice as in GetCurrentPosition, but the answer is in seconds: a start of 25,000,000
// divided by UNITS (10,000,000) gives 2.5. The peer's own answer is already a REFTIME and is not
// converted.
STDMETHODIMP CPosPassThru::get_CurrentPosition(REFTIME* pllTime)
{
    CheckPointer(pllTime, E_POINTER);
    LONGLONG llStart = 0, llStop = 0;
    if (SUCCEEDED(GetMediaTime(&llStart, &llStop))) {
        *pllTime = (REFTIME)llStart / (REFTIME)UNITS;
        return S_OK;
    }
    PEER_POSITION_CALL(get_CurrentPosition(pllTime))
}

// Creates the pass-through for aggregation into pAgg, or standing alone when pAgg is NULL. The
// BOOL argument is ignored. The caller gets one reference on the inner unknown.
STDAPI CreatePosPassThru(LPUNKNOWN pAgg, BOOL, IPin* pPin, IUnknown** ppPassThru)
{
    CheckPointer(ppPassThru, E_POINTER);
    *ppPassThru = NULL;
    HRESULT hr = S_OK;
    CPosPassThru* p = new (std::nothrow) CPosPassThru(NAME("Seeking pass-through"), pAgg, &hr, pPin);
    if (p == NULL)
        return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        // The reference count is still zero here, so the object is deleted directly and not
        // released.
        delete p;
        return hr;
    }
    // The inner unknown of the aggregate.
    *ppPassThru = reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(p));
    // Counts on the object itself. A plain AddRef would go to the outer unknown and leave the
    // inner count at zero.
    p->NonDelegatingAddRef();
    return S_OK;
}
