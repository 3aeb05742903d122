// A sink filter that takes any media type and drops what it receives; the media
// library's tests load it from the program's folder through the filter module table. It
// counts as a renderer but never reports the end of its stream, so a graph that runs it
// never completes.
#include <initguid.h>
#include <streams.h>

#include "dslib_testsink.h"

namespace {

class CTestSink;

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
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IAMFilterMiscFlags)
            return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr)
    {
        CTestSink* sink = new (std::nothrow) CTestSink(outer, phr);
        if (sink == nullptr && phr != nullptr)
            *phr = E_OUTOFMEMORY;
        return sink;
    }

    CTestSink(LPUNKNOWN outer, HRESULT* phr)
        : CBaseFilter(NAME("DSLib test sink"), outer, &m_lock, CLSID_DSLibTestSink), m_pin(this, &m_lock, phr)
    {
    }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }

private:
    CCritSec m_lock;
    CTestSinkPin m_pin;
};

const AMOVIESETUP_MEDIATYPE sudAny = {&MEDIATYPE_NULL, &MEDIASUBTYPE_NULL};
const AMOVIESETUP_PIN sudPins[] = {{L"", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudAny}};
const AMOVIESETUP_FILTER sudSink = {&CLSID_DSLibTestSink, L"DSLib Test Sink", MERIT_DO_NOT_USE, 1, sudPins};

} // namespace

CFactoryTemplate g_Templates[] = {
    {L"DSLib Test Sink", &CLSID_DSLibTestSink, CTestSink::CreateInstance, NULL, &sudSink},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
