// A sink filter that takes any media type and drops what it receives; the media
// library's tests load it from the program's folder through the filter module table. A
// second class id makes the same sink count as a renderer that never reports the end of its
// stream, so a graph that runs it never completes.
#include <initguid.h>
#include <streams.h>

#include "dslib_testsink.h"

namespace {

class CTestSink;

// CBaseInputPin's own Receive only checks the sample and returns at once, and the inherited
// EndOfStream raises no event, so samples drop as fast as they arrive and EC_COMPLETE is not sent.
class CTestSinkPin : public CBaseInputPin {
public:
    CTestSinkPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseInputPin(NAME("Sink input"), filter, lock, phr, L"In")
    {
    }
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
};

class CTestSink : public CBaseFilter, public IAMFilterMiscFlags {
public:
    // A factory entry takes only the outer object and the result pointer, so the renderer flag
    // needs two entry points that both go through Make.
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr) { return Make(outer, phr, false); }
    static CUnknown* WINAPI CreateEndless(LPUNKNOWN outer, HRESULT* phr) { return Make(outer, phr, true); }

    CTestSink(LPUNKNOWN outer, HRESULT* phr, bool renderer)
        : CBaseFilter(NAME("DSLib test sink"), outer, &m_lock, renderer ? CLSID_DSLibEndlessSink : CLSID_DSLibTestSink),
          m_pin(this, &m_lock, phr), m_renderer(renderer)
    {
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // Only the endless variant admits to this interface. The plain one falls through to the
        // base class, so the filter graph does not wait for its EC_COMPLETE.
        if (riid == IID_IAMFilterMiscFlags && m_renderer)
            return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return m_renderer ? AM_FILTER_MISC_FLAGS_IS_RENDERER : 0; }

    int GetPinCount() override { return 1; }
    // The pin is a member of the filter and is handed out without an added reference, as the base
    // classes expect from GetPin.
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }

private:
    static CUnknown* Make(LPUNKNOWN outer, HRESULT* phr, bool renderer)
    {
        CTestSink* sink = new (std::nothrow) CTestSink(outer, phr, renderer);
        if (sink == nullptr && phr != nullptr)
            *phr = E_OUTOFMEMORY;
        return sink;
    }

    // Declared before the pin that holds its address, so it is destroyed after the pin.
    CCritSec m_lock;
    CTestSinkPin m_pin;
    bool m_renderer;
};

// ---- the paced sink ---------------------------------------------------------------------

class CPacedSink;

class CPacedSinkPin : public CBaseInputPin {
public:
    CPacedSinkPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseInputPin(NAME("Paced sink input"), filter, lock, phr, L"In")
    {
    }
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT Active() override
    {
        // Zero means no sample yet. Active runs when the filter leaves the stopped state, so each
        // new start gets a fresh time origin, while a pause and resume keeps the old one.
        m_first = 0;
        return CBaseInputPin::Active();
    }
    STDMETHODIMP Receive(IMediaSample* sample) override
    {
        // The base class checks for flushing and stopped states first; S_FALSE or an error goes
        // straight back upstream without any wait.
        HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr != S_OK)
            return hr;
        DWORD now = GetTickCount();
        // A tick count of exactly 0 is stored as 1, since 0 is the mark for "not started".
        if (m_first == 0)
            m_first = now == 0 ? 1 : now;
        REFERENCE_TIME start = 0, end = 0;
        if (SUCCEEDED(sample->GetTime(&start, &end)) && end > 0) {
            // Stamps are in 100 ns units, so dividing by 10000 gives milliseconds. With m_first
            // 5000, end 400000 and now 5010, the wait is 5000 + 40 - 5010 = 30 ms. The signed cast
            // keeps this right when the tick count wraps, and makes a late sample negative, so it
            // is not held.
            LONG wait = (LONG)(m_first + (DWORD)(end / 10000) - now);
            // Sleeping here blocks the delivering thread, which is what slows the chain upstream.
            // One sample holds it for 2 seconds at most.
            if (wait > 0)
                Sleep((DWORD)(wait < 2000 ? wait : 2000));
        }
        return S_OK;
    }
    STDMETHODIMP EndOfStream() override
    {
        // The graph collects EC_COMPLETE from its renderers before it reports completion, so a run
        // ending in this sink can finish.
        m_pFilter->NotifyEvent(EC_COMPLETE, S_OK, (LONG_PTR) static_cast<IBaseFilter*>(m_pFilter));
        return S_OK;
    }

private:
    DWORD m_first = 0;
};

class CPacedSink : public CBaseFilter, public IAMFilterMiscFlags {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr)
    {
        CPacedSink* sink = new (std::nothrow) CPacedSink(outer, phr);
        if (sink == nullptr && phr != nullptr)
            *phr = E_OUTOFMEMORY;
        return sink;
    }
    CPacedSink(LPUNKNOWN outer, HRESULT* phr)
        : CBaseFilter(NAME("DSLib paced sink"), outer, &m_lock, CLSID_DSLibPacedSink), m_pin(this, &m_lock, phr)
    {
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IAMFilterMiscFlags)
            return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }

private:
    CCritSec m_lock;
    CPacedSinkPin m_pin;
};

const AMOVIESETUP_MEDIATYPE sudAny = {&MEDIATYPE_NULL, &MEDIASUBTYPE_NULL};
// One rendered input pin, neither optional nor multiple, shared by all three registrations; the
// null GUIDs in sudAny stand for any type.
const AMOVIESETUP_PIN sudPins[] = {{L"", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudAny}};
const AMOVIESETUP_FILTER sudSink = {&CLSID_DSLibTestSink, L"DSLib Test Sink", MERIT_DO_NOT_USE, 1, sudPins};
const AMOVIESETUP_FILTER sudEndless = {&CLSID_DSLibEndlessSink, L"DSLib Endless Sink", MERIT_DO_NOT_USE, 1, sudPins};
const AMOVIESETUP_FILTER sudPaced = {&CLSID_DSLibPacedSink, L"DSLib Paced Sink", MERIT_DO_NOT_USE, 1, sudPins};

} // namespace

// The base classes' class factory code looks up this array and g_cTemplates by these exact names,
// and registration walks the same table.
CFactoryTemplate g_Templates[] = {
    {L"DSLib Test Sink", &CLSID_DSLibTestSink, CTestSink::CreateInstance, NULL, &sudSink},
    {L"DSLib Paced Sink", &CLSID_DSLibPacedSink, CPacedSink::CreateInstance, NULL, &sudPaced},
    {L"DSLib Endless Sink", &CLSID_DSLibEndlessSink, CTestSink::CreateEndless, NULL, &sudEndless},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
