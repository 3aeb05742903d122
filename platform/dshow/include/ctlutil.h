// IMediaPosition over OLE Automation, and the seeking pass-through to an upstream pin.
#pragma once
#include <windows.h>
#include <control.h>
#include "combase.h"

// The IDispatch part of the control interfaces, from the interface type library.
class CBaseDispatch {
    // Starts NULL, so a new object holds no type information. Copying is deleted, so a copy can
    // never leave two objects with the same pointer.
    ITypeInfo* m_pti;

public:
    CBaseDispatch() : m_pti(NULL) {}
    ~CBaseDispatch();
    CBaseDispatch(const CBaseDispatch&) = delete;
    CBaseDispatch& operator=(const CBaseDispatch&) = delete;

    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo);
    // Unlike IDispatch::GetTypeInfo, this takes the interface IID first, so the helper is not tied
    // to one control interface; the class that owns it names the interface.
    STDMETHODIMP GetTypeInfo(REFIID riid, UINT itinfo, LCID lcid, ITypeInfo** pptinfo);
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgdispid);
};

// Still abstract: it supplies the IDispatch and IUnknown side of IMediaPosition and leaves the
// property methods, such as get_Duration and put_Rate, to the derived class.
class CMediaPosition : public IMediaPosition, public CUnknown {
    CBaseDispatch m_basedisp;

public:
    CMediaPosition(LPCTSTR pName, LPUNKNOWN pUnk);
    CMediaPosition(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);

    // Sends the IUnknown calls to the owner, so an aggregated object shares the outer object's
    // identity and reference count.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgdispid) override;
    // CBaseDispatch has no counterpart for this one, unlike the three methods above, so the class
    // has to carry out the call itself.
    STDMETHODIMP Invoke(DISPID dispidMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pdispparams,
                        VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr) override;
};

// Forwards seeking to the pin connected to the given input pin.
class CPosPassThru : public IMediaSeeking, public CMediaPosition {
    // Nothing here keeps the pin alive, so it must outlive this object.
    IPin* m_pPin;                    // our input pin, no reference

    // No member stores the peer's interface, so it has to be found through m_pPin again, and a
    // reconnected pin leaves no stale pointer here.
    HRESULT GetPeer(IMediaPosition** ppMP);
    HRESULT GetPeerSeeking(IMediaSeeking** ppMS);

public:
    CPosPassThru(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, IPin* pPin);

    // Repeated although CMediaPosition has it: IMediaSeeking brings a second IUnknown base that
    // those overrides do not reach, and without this line the class would stay abstract.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // There is no cached position to refresh, so success is the whole answer.
    HRESULT ForceRefresh() { return S_OK; }
    // A renderer may know the current position itself.
    virtual HRESULT GetMediaTime(LONGLONG* pStartTime, LONGLONG* pEndTime) { (void)pStartTime; (void)pEndTime; return E_FAIL; }

    // IMediaSeeking
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double* pdRate) override;
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;

    // IMediaPosition
    STDMETHODIMP get_Duration(REFTIME* plength) override;
    // IMediaPosition counts in seconds as a double, while the IMediaSeeking methods above use
    // LONGLONG values in the current time format: 1.5 here is 15,000,000 there in 100-ns units.
    STDMETHODIMP put_CurrentPosition(REFTIME llTime) override;
    STDMETHODIMP get_StopTime(REFTIME* pllTime) override;
    STDMETHODIMP put_StopTime(REFTIME llTime) override;
    STDMETHODIMP get_PrerollTime(REFTIME* pllTime) override;
    STDMETHODIMP put_PrerollTime(REFTIME llTime) override;
    STDMETHODIMP get_Rate(double* pdRate) override;
    STDMETHODIMP put_Rate(double dRate) override;
    STDMETHODIMP get_CurrentPosition(REFTIME* pllTime) override;
    // The answer is an Automation boolean, where true is -1, so test it against zero and not
    // against TRUE.
    STDMETHODIMP CanSeekForward(LONG* pCanSeekForward) override;
    STDMETHODIMP CanSeekBackward(LONG* pCanSeekBackward) override;
};

// Makes a CPosPassThru for pPin, aggregated by pAgg; *ppPassThru gets its inner unknown.
STDAPI CreatePosPassThru(LPUNKNOWN pAgg, BOOL bRenderer, IPin* pPin, IUnknown** ppPassThru);
