#include "KwMultiPinPosPassThru.h"
#include "KwAviWriterMSFilter.h"
#include "KwAviWriterMSInputPin.h"

#include <uuids.h>

#include <algorithm>

namespace {

constexpr LONGLONG kNoWriterValue = LONGLONG(LONG(E_POINTER));

} // namespace

CKwMultiPinPosPassThru::CKwMultiPinPosPassThru(CKwAviWriterMSFilter* filter, LPUNKNOWN pUnk, HRESULT* phr)
    : CMediaPosition(NULL, pUnk), m_filter(filter), m_timeFormat(TIME_FORMAT_MEDIA_TIME)
{
    if (phr)
        *phr = filter ? S_OK : E_POINTER;
}

STDMETHODIMP CKwMultiPinPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (riid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    if (riid == IID_IMediaPosition)
        return GetInterface(static_cast<IMediaPosition*>(this), ppv);
    if (riid == IID_IUnknown)
        return GetInterface(reinterpret_cast<LPUNKNOWN>(static_cast<INonDelegatingUnknown*>(this)), ppv);
    *ppv = NULL;
    return E_NOINTERFACE;
}

// Every pin but the last, which is the spare unconnected one.
template <class I, class Fn> int CKwMultiPinPosPassThru::ForEachPin(REFIID iid, Fn fn)
{
    const int asked = m_filter->GetPinCount() - 1;
    for (int i = 0; i < asked; ++i) {
        CKwAviWriterMSInputPin* pin = m_filter->InputPin(i);
        I* itf = NULL;
        HRESULT hr;
        if (!pin) {
            hr = E_POINTER;
        } else {
            IPin* up = NULL;
            hr = pin->ConnectedTo(&up);
            if (FAILED(hr) || !up) {
                hr = E_FAIL;
            } else {
                hr = up->QueryInterface(iid, reinterpret_cast<void**>(&itf));
                up->Release();
            }
        }
        fn(hr, itf);
        if (itf)
            itf->Release();
    }
    return asked > 0 ? asked : 0;
}

// ---- IMediaSeeking ------------------------------------------------------------------------

STDMETHODIMP CKwMultiPinPosPassThru::GetCapabilities(DWORD* pCapabilities)
{
    CheckPointer(pCapabilities, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    *pCapabilities = m_capabilities;
    return S_OK;
}

STDMETHODIMP CKwMultiPinPosPassThru::CheckCapabilities(DWORD* pCapabilities)
{
    CheckPointer(pCapabilities, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    if (*pCapabilities == m_capabilities)
        return S_OK;
    return (*pCapabilities & m_capabilities) ? S_FALSE : E_FAIL;
}

STDMETHODIMP CKwMultiPinPosPassThru::IsFormatSupported(const GUID* pFormat)
{
    CheckPointer(pFormat, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    HRESULT first = S_OK;
    bool allAnswered = true;
    ForEachPin<IMediaSeeking>(IID_IMediaSeeking, [&](HRESULT hr, IMediaSeeking* s) {
        if (first != S_OK)
            return;
        if (!s) {
            allAnswered = false;
            return;
        }
        hr = s->IsFormatSupported(pFormat);
        if (hr != S_OK)
            first = hr;
    });
    if (first != S_OK)
        return first;
    return allAnswered ? S_OK : E_FAIL;
}

STDMETHODIMP CKwMultiPinPosPassThru::QueryPreferredFormat(GUID* pFormat) { return GetTimeFormat(pFormat); }

STDMETHODIMP CKwMultiPinPosPassThru::GetTimeFormat(GUID* pFormat)
{
    CheckPointer(pFormat, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    *pFormat = m_timeFormat;
    return S_OK;
}

STDMETHODIMP CKwMultiPinPosPassThru::IsUsingTimeFormat(const GUID* pFormat)
{
    CheckPointer(pFormat, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    return *pFormat == m_timeFormat ? S_OK : S_FALSE;
}

STDMETHODIMP CKwMultiPinPosPassThru::SetTimeFormat(const GUID* pFormat)
{
    CheckPointer(pFormat, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    if (*pFormat != TIME_FORMAT_MEDIA_TIME && *pFormat != TIME_FORMAT_FRAME)
        return E_INVALIDARG;
    m_timeFormat = *pFormat;
    bool anyOk = false;
    HRESULT last = S_OK;
    const int asked = ForEachPin<IMediaSeeking>(IID_IMediaSeeking, [&](HRESULT hr, IMediaSeeking* s) {
        if (s)
            hr = s->SetTimeFormat(pFormat);
        if (SUCCEEDED(hr))
            anyOk = true;
        else
            last = hr;
    });
    return anyOk || asked == 0 ? S_OK : last;
}

STDMETHODIMP CKwMultiPinPosPassThru::GetDuration(LONGLONG* pDuration)
{
    CheckPointer(pDuration, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    bool any = false;
    LONGLONG best = 0;
    HRESULT last = S_OK;
    ForEachPin<IMediaSeeking>(IID_IMediaSeeking, [&](HRESULT hr, IMediaSeeking* s) {
        LONGLONG v = 0;
        if (s)
            hr = s->GetDuration(&v);
        if (FAILED(hr)) {
            last = hr;
        } else if (!any || v > best) {
            best = v;
            any = true;
        }
    });
    *pDuration = any ? best : 0;
    return any ? S_OK : last;
}

STDMETHODIMP CKwMultiPinPosPassThru::GetStopPosition(LONGLONG* pStop)
{
    CheckPointer(pStop, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    bool any = false;
    LONGLONG best = 0;
    HRESULT last = S_OK;
    ForEachPin<IMediaSeeking>(IID_IMediaSeeking, [&](HRESULT hr, IMediaSeeking* s) {
        LONGLONG v = 0;
        if (s)
            hr = s->GetStopPosition(&v);
        if (FAILED(hr)) {
            last = hr;
        } else if (!any || v < best) {
            best = v;
            any = true;
        }
    });
    *pStop = any ? best : 0;
    return any ? S_OK : last;
}

STDMETHODIMP CKwMultiPinPosPassThru::GetCurrentPosition(LONGLONG* pCurrent)
{
    CheckPointer(pCurrent, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    if (!m_filter->Controller().GetPosition(pCurrent))
        *pCurrent = kNoWriterValue;
    return S_OK;
}

STDMETHODIMP CKwMultiPinPosPassThru::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                                  DWORD dwStopFlags)
{
    CheckPointer(m_filter, E_POINTER);
    const LONGLONG current = pCurrent ? *pCurrent : 0;
    const LONGLONG stop = pStop ? *pStop : 0;
    bool anyOk = false;
    HRESULT last = S_OK;
    const int asked = ForEachPin<IMediaSeeking>(IID_IMediaSeeking, [&](HRESULT hr, IMediaSeeking* s) {
        if (s) {
            // Every pin gets the values as the caller passed them; the caller keeps what the
            // last one wrote back.
            LONGLONG c = current, e = stop;
            hr = s->SetPositions(pCurrent ? &c : NULL, dwCurrentFlags, pStop ? &e : NULL, dwStopFlags);
            if (pCurrent)
                *pCurrent = c;
            if (pStop)
                *pStop = e;
        }
        if (SUCCEEDED(hr))
            anyOk = true;
        else
            last = hr;
    });
    return anyOk || asked == 0 ? S_OK : last;
}

STDMETHODIMP CKwMultiPinPosPassThru::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop)
{
    CheckPointer(pCurrent, E_POINTER);
    CheckPointer(pStop, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    bool any = false;
    LONGLONG cur = 0, stop = 0;
    HRESULT last = S_OK;
    ForEachPin<IMediaSeeking>(IID_IMediaSeeking, [&](HRESULT hr, IMediaSeeking* s) {
        LONGLONG c = 0, e = 0;
        if (s)
            hr = s->GetPositions(&c, &e);
        if (FAILED(hr)) {
            last = hr;
            return;
        }
        cur = any ? std::min(cur, c) : c;
        stop = any ? std::min(stop, e) : e;
        any = true;
    });
    *pCurrent = any ? cur : 0;
    *pStop = any ? stop : 0;
    return any ? S_OK : last;
}

STDMETHODIMP CKwMultiPinPosPassThru::GetRate(double* pdRate)
{
    CheckPointer(pdRate, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    bool any = false;
    double rate = 0;
    HRESULT last = S_OK;
    ForEachPin<IMediaSeeking>(IID_IMediaSeeking, [&](HRESULT hr, IMediaSeeking* s) {
        double r = 0;
        if (s)
            hr = s->GetRate(&r);
        if (FAILED(hr)) {
            last = hr;
        } else {
            rate = r;
            any = true;
        }
    });
    *pdRate = any ? rate : 0;
    return any ? S_OK : last;
}

STDMETHODIMP CKwMultiPinPosPassThru::GetPreroll(LONGLONG* pllPreroll)
{
    CheckPointer(pllPreroll, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    *pllPreroll = 0;
    return S_OK;
}

// ---- IMediaPosition -----------------------------------------------------------------------

STDMETHODIMP CKwMultiPinPosPassThru::get_Duration(REFTIME* plength)
{
    CheckPointer(plength, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    bool any = false;
    REFTIME best = 0;
    HRESULT last = S_OK;
    ForEachPin<IMediaPosition>(IID_IMediaPosition, [&](HRESULT hr, IMediaPosition* p) {
        REFTIME v = 0;
        if (p)
            hr = p->get_Duration(&v);
        if (FAILED(hr)) {
            last = hr;
        } else if (!any || v > best) {
            best = v;
            any = true;
        }
    });
    *plength = any ? best : 0;
    return any ? S_OK : last;
}

STDMETHODIMP CKwMultiPinPosPassThru::put_CurrentPosition(REFTIME llTime)
{
    CheckPointer(m_filter, E_POINTER);
    bool anyOk = false;
    HRESULT last = S_OK;
    const int asked = ForEachPin<IMediaPosition>(IID_IMediaPosition, [&](HRESULT hr, IMediaPosition* p) {
        if (p)
            hr = p->put_CurrentPosition(llTime);
        if (SUCCEEDED(hr))
            anyOk = true;
        else
            last = hr;
    });
    return anyOk || asked == 0 ? S_OK : last;
}

STDMETHODIMP CKwMultiPinPosPassThru::get_CurrentPosition(REFTIME* pllTime)
{
    CheckPointer(pllTime, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    LONGLONG pos = 0;
    if (m_filter->Controller().GetPosition(&pos))
        *pllTime = double(pos) / 10000000.0;
    else
        *pllTime = double(LONG(E_POINTER));
    return S_OK;
}

STDMETHODIMP CKwMultiPinPosPassThru::get_StopTime(REFTIME* pllTime)
{
    CheckPointer(pllTime, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    bool any = false;
    REFTIME best = 0;
    HRESULT last = S_OK;
    ForEachPin<IMediaPosition>(IID_IMediaPosition, [&](HRESULT hr, IMediaPosition* p) {
        REFTIME v = 0;
        if (p)
            hr = p->get_StopTime(&v);
        if (FAILED(hr)) {
            last = hr;
        } else if (!any || v < best) {
            best = v;
            any = true;
        }
    });
    *pllTime = any ? best : 0;
    return any ? S_OK : last;
}

STDMETHODIMP CKwMultiPinPosPassThru::put_StopTime(REFTIME llTime)
{
    CheckPointer(m_filter, E_POINTER);
    bool anyOk = false;
    HRESULT last = S_OK;
    const int asked = ForEachPin<IMediaPosition>(IID_IMediaPosition, [&](HRESULT hr, IMediaPosition* p) {
        if (p)
            hr = p->put_StopTime(llTime);
        if (SUCCEEDED(hr))
            anyOk = true;
        else
            last = hr;
    });
    return anyOk || asked == 0 ? S_OK : last;
}

STDMETHODIMP CKwMultiPinPosPassThru::get_PrerollTime(REFTIME* pllTime)
{
    CheckPointer(pllTime, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    *pllTime = 0;
    return S_OK;
}

STDMETHODIMP CKwMultiPinPosPassThru::get_Rate(double* pdRate)
{
    CheckPointer(pdRate, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    bool any = false;
    double rate = 0;
    HRESULT last = S_OK;
    ForEachPin<IMediaPosition>(IID_IMediaPosition, [&](HRESULT hr, IMediaPosition* p) {
        double r = 0;
        if (p)
            hr = p->get_Rate(&r);
        if (FAILED(hr)) {
            last = hr;
        } else {
            rate = r;
            any = true;
        }
    });
    *pdRate = any ? rate : 0;
    return any ? S_OK : last;
}

STDMETHODIMP CKwMultiPinPosPassThru::CanSeekForward(LONG* pCanSeekForward)
{
    CheckPointer(pCanSeekForward, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    HRESULT first = S_OK;
    LONG all = OATRUE;
    ForEachPin<IMediaPosition>(IID_IMediaPosition, [&](HRESULT hr, IMediaPosition* p) {
        if (FAILED(first))
            return;
        LONG v = 0;
        if (p)
            hr = p->CanSeekForward(&v);
        if (FAILED(hr))
            first = hr;
        else if (!v)
            all = OAFALSE;
    });
    if (FAILED(first))
        return first;
    *pCanSeekForward = all;
    return S_OK;
}

STDMETHODIMP CKwMultiPinPosPassThru::CanSeekBackward(LONG* pCanSeekBackward)
{
    CheckPointer(pCanSeekBackward, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    HRESULT first = S_OK;
    LONG all = OATRUE;
    ForEachPin<IMediaPosition>(IID_IMediaPosition, [&](HRESULT hr, IMediaPosition* p) {
        if (FAILED(first))
            return;
        LONG v = 0;
        if (p)
            hr = p->CanSeekBackward(&v);
        if (FAILED(hr))
            first = hr;
        else if (!v)
            all = OAFALSE;
    });
    if (FAILED(first))
        return first;
    *pCanSeekBackward = all;
    return S_OK;
}
