/*
 * Answers seek and position requests for the whole writer by walking the pins connected upstream
 * of its inputs. ForEachPin does the walk and the reference counting, while SetOnAllPins,
 * CombinePins and AllPinsAgree turn the separate results into one; the public methods mostly pick
 * an interface, a call and a rule of preference. The current position comes from the filter's
 * controller instead, and the time format and capabilities are kept here. The filter pointer is
 * held without a reference, so the filter must outlive this object.
 */
#include "KwMultiPinPosPassThru.h"
#include "KwAviWriterMSFilter.h"
#include "KwAviWriterMSInputPin.h"

#include <uuids.h>

#include <algorithm>

namespace {

// E_POINTER as a signed number, -2147467261. GetCurrentPosition hands it out as the position, with
// S_OK, when the writer has none, so a caller sees a negative value and not an error code.
constexpr LONGLONG kNoWriterValue = LONGLONG(LONG(E_POINTER));

} // namespace

CKwMultiPinPosPassThru::CKwMultiPinPosPassThru(CKwAviWriterMSFilter* filter, LPUNKNOWN pUnk, HRESULT* phr)
    : CMediaPosition(NULL, pUnk), m_filter(filter), m_timeFormat(TIME_FORMAT_MEDIA_TIME)
{
    // A null filter is reported through phr, but the object still exists afterwards; this is why
    // the methods test m_filter before they use it.
    if (phr)
        *phr = filter ? S_OK : E_POINTER;
}

STDMETHODIMP CKwMultiPinPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    // IMediaSeeking and IMediaPosition come from separate bases, so each answer needs its own cast
    // to reach the right vtable.
    if (riid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    if (riid == IID_IMediaPosition)
        return GetInterface(static_cast<IMediaPosition*>(this), ppv);
    // INonDelegatingUnknown has the same vtable layout as IUnknown, which makes this cast work. It
    // gives an outer object the inner, non-delegating unknown.
    if (riid == IID_IUnknown)
        return GetInterface(reinterpret_cast<LPUNKNOWN>(static_cast<INonDelegatingUnknown*>(this)), ppv);
    *ppv = NULL;
    return E_NOINTERFACE;
}

// Every pin but the last, which is the spare unconnected one.
template <class I, class Fn> int CKwMultiPinPosPassThru::ForEachPin(REFIID iid, Fn fn)
{
    // With three pins, pins 0 and 1 are asked. With no pins this is -1: the loop does not run and
    // the return below turns it into 0.
    const int asked = m_filter->GetPinCount() - 1;
    for (int i = 0; i < asked; ++i) {
        CKwAviWriterMSInputPin* pin = m_filter->InputPin(i);
        I* itf = NULL;
        HRESULT hr;
        if (!pin) {
            // A missing or unconnected pin is still passed to fn with a failure code, so it counts
            // as asked and can affect the combined result.
            hr = E_POINTER;
        } else {
            IPin* up = NULL;
            hr = pin->ConnectedTo(&up);
            if (FAILED(hr) || !up) {
                hr = E_FAIL;
            } else {
                hr = up->QueryInterface(iid, reinterpret_cast<void**>(&itf));
                // The interface obtained from the upstream pin holds its own reference, so the pin
                // itself can go at once.
                up->Release();
            }
        }
        // fn only borrows itf: the reference is dropped right after the call, so fn must not keep
        // the pointer.
        fn(hr, itf);
        if (itf)
            itf->Release();
    }
    return asked > 0 ? asked : 0;
}

// Asks every pin to take a setting: S_OK when one took it (or no pin was asked), else the
// last refusal.
template <class I, class Fn> HRESULT CKwMultiPinPosPassThru::SetOnAllPins(REFIID iid, Fn set)
{
    // Every pin is tried, even after one has accepted. If the first fails and the second succeeds
    // the result is S_OK; if both fail it is the second one's code. A success code such as S_FALSE
    // counts as taken.
    bool anyOk = false;
    HRESULT last = S_OK;
    const int asked = ForEachPin<I>(iid, [&](HRESULT hr, I* itf) {
        if (itf)
            hr = set(itf);
        if (SUCCEEDED(hr))
            anyOk = true;
        else
            last = hr;
    });
    return anyOk || asked == 0 ? S_OK : last;
}

// Reads one value from every pin and keeps the one `better(value, kept)` prefers: S_OK
// with it when one pin answered, else 0 and the last failure.
template <class I, class T, class Get, class Better>
HRESULT CKwMultiPinPosPassThru::CombinePins(REFIID iid, T* out, Get get, Better better)
{
    // Marks that kept holds a real answer. Without it the initial 0 would be compared too, and
    // Smaller could never replace it with a positive stop time. With Larger, the answers 50,
    // failure, 80 give 80 and S_OK.
    bool any = false;
    T kept = 0;
    HRESULT last = S_OK;
    ForEachPin<I>(iid, [&](HRESULT hr, I* itf) {
        T v = 0;
        if (itf)
            hr = get(itf, &v);
        if (FAILED(hr)) {
            last = hr;
        } else if (!any || better(v, kept)) {
            kept = v;
            any = true;
        }
    });
    *out = any ? kept : 0;
    // When no pin is asked nothing has failed, so the caller gets 0 with S_OK.
    return any ? S_OK : last;
}

// OATRUE when every pin says yes; the first failure ends the question.
template <class Get> HRESULT CKwMultiPinPosPassThru::AllPinsAgree(LONG* out, Get get)
{
    // On failure *out is left untouched. With no pins to ask, the answer is OATRUE.
    HRESULT first = S_OK;
    LONG all = OATRUE;
    ForEachPin<IMediaPosition>(IID_IMediaPosition, [&](HRESULT hr, IMediaPosition* p) {
        // ForEachPin cannot be stopped early, so the remaining pins are still visited and skipped
        // here.
        if (FAILED(first))
            return;
        LONG v = 0;
        if (p)
            hr = get(p, &v);
        if (FAILED(hr))
            first = hr;
        else if (!v)
            all = OAFALSE;
    });
    if (FAILED(first))
        return first;
    *out = all;
    return S_OK;
}

namespace {

template <class T> bool Larger(T v, T kept) { return v > kept; }
template <class T> bool Smaller(T v, T kept) { return v < kept; }
// Replaces the kept value each time, so the last pin that answers wins. Used for the rates, where
// neither the larger nor the smaller is preferred.
template <class T> bool Latest(T, T) { return true; }

} // namespace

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
    // Holds the first answer other than S_OK, which includes S_FALSE; once it is set, later pins
    // are not questioned.
    HRESULT first = S_OK;
    bool allAnswered = true;
    ForEachPin<IMediaSeeking>(IID_IMediaSeeking, [&](HRESULT hr, IMediaSeeking* s) {
        if (first != S_OK)
            return;
        if (!s) {
            // An unreachable pin does not end the walk. If a later pin answers S_FALSE, that is
            // returned; if all the others say S_OK, the result is E_FAIL.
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
    // Only media time and frames are accepted; other formats are refused before any state changes
    // or any pin is called.
    if (*pFormat != TIME_FORMAT_MEDIA_TIME && *pFormat != TIME_FORMAT_FRAME)
        return E_INVALIDARG;
    // Stored before the pins are asked, so GetTimeFormat reports the new format whatever they
    // answer.
    m_timeFormat = *pFormat;
    return SetOnAllPins<IMediaSeeking>(IID_IMediaSeeking,
                                       [&](IMediaSeeking* s) { return s->SetTimeFormat(pFormat); });
}

STDMETHODIMP CKwMultiPinPosPassThru::GetDuration(LONGLONG* pDuration)
{
    CheckPointer(pDuration, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    return CombinePins<IMediaSeeking, LONGLONG>(
        IID_IMediaSeeking, pDuration, [](IMediaSeeking* p, LONGLONG* v) { return p->GetDuration(v); }, Larger<LONGLONG>);
}

STDMETHODIMP CKwMultiPinPosPassThru::GetStopPosition(LONGLONG* pStop)
{
    CheckPointer(pStop, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    return CombinePins<IMediaSeeking, LONGLONG>(
        IID_IMediaSeeking, pStop, [](IMediaSeeking* p, LONGLONG* v) { return p->GetStopPosition(v); }, Smaller<LONGLONG>);
}

STDMETHODIMP CKwMultiPinPosPassThru::GetCurrentPosition(LONGLONG* pCurrent)
{
    CheckPointer(pCurrent, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    // The position is what the writer has reached, not what the upstream pins report; compare
    // GetPositions, which asks the pins.
    if (!m_filter->Controller().GetPosition(pCurrent))
        *pCurrent = kNoWriterValue;
    return S_OK;
}

STDMETHODIMP CKwMultiPinPosPassThru::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                                  DWORD dwStopFlags)
{
    CheckPointer(m_filter, E_POINTER);
    // Read before the walk because the caller's variables are overwritten after each pin. A null
    // argument becomes 0 here but is still passed on as null below.
    const LONGLONG current = pCurrent ? *pCurrent : 0;
    const LONGLONG stop = pStop ? *pStop : 0;
    return SetOnAllPins<IMediaSeeking>(IID_IMediaSeeking, [&](IMediaSeeking* s) {
        // Every pin gets the values as the caller passed them; the caller keeps what the
        // last one wrote back.
        LONGLONG c = current, e = stop;
        const HRESULT hr = s->SetPositions(pCurrent ? &c : NULL, dwCurrentFlags, pStop ? &e : NULL, dwStopFlags);
        // Written back even when the pin refused, so after the walk the caller holds the last
        // reached pin's values whatever its result.
        if (pCurrent)
            *pCurrent = c;
        if (pStop)
            *pStop = e;
        return hr;
    });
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
        // The two minima are taken independently and may come from different pins: (10, 90) and
        // (20, 70) give 10 and 70. The first answer is taken as it is, since the initial zeros are
        // not real values.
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
    return CombinePins<IMediaSeeking, double>(
        IID_IMediaSeeking, pdRate, [](IMediaSeeking* p, double* v) { return p->GetRate(v); }, Latest<double>);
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
    return CombinePins<IMediaPosition, REFTIME>(
        IID_IMediaPosition, plength, [](IMediaPosition* p, REFTIME* v) { return p->get_Duration(v); }, Larger<REFTIME>);
}

STDMETHODIMP CKwMultiPinPosPassThru::put_CurrentPosition(REFTIME llTime)
{
    CheckPointer(m_filter, E_POINTER);
    // This goes to the upstream pins while get_CurrentPosition reads the writer, so the value set
    // here is not simply read back.
    return SetOnAllPins<IMediaPosition>(IID_IMediaPosition,
                                        [&](IMediaPosition* p) { return p->put_CurrentPosition(llTime); });
}

STDMETHODIMP CKwMultiPinPosPassThru::get_CurrentPosition(REFTIME* pllTime)
{
    CheckPointer(pllTime, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    LONGLONG pos = 0;
    // The writer counts in 100 ns units and REFTIME is in seconds: 25000000 becomes 2.5. Without a
    // position the caller gets the number of E_POINTER, again with S_OK.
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
    return CombinePins<IMediaPosition, REFTIME>(
        IID_IMediaPosition, pllTime, [](IMediaPosition* p, REFTIME* v) { return p->get_StopTime(v); }, Smaller<REFTIME>);
}

STDMETHODIMP CKwMultiPinPosPassThru::put_StopTime(REFTIME llTime)
{
    CheckPointer(m_filter, E_POINTER);
    return SetOnAllPins<IMediaPosition>(IID_IMediaPosition,
                                        [&](IMediaPosition* p) { return p->put_StopTime(llTime); });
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
    return CombinePins<IMediaPosition, double>(
        IID_IMediaPosition, pdRate, [](IMediaPosition* p, double* v) { return p->get_Rate(v); }, Latest<double>);
}

STDMETHODIMP CKwMultiPinPosPassThru::CanSeekForward(LONG* pCanSeekForward)
{
    CheckPointer(pCanSeekForward, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    // A pin without IMediaPosition makes the call fail; it is not counted as a "no".
    return AllPinsAgree(pCanSeekForward, [](IMediaPosition* p, LONG* v) { return p->CanSeekForward(v); });
}

STDMETHODIMP CKwMultiPinPosPassThru::CanSeekBackward(LONG* pCanSeekBackward)
{
    CheckPointer(pCanSeekBackward, E_POINTER);
    CheckPointer(m_filter, E_POINTER);
    return AllPinsAgree(pCanSeekBackward, [](IMediaPosition* p, LONG* v) { return p->CanSeekBackward(v); });
}
