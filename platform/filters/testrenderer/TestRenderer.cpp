// Test renderer filter module: see TestRenderer.h.
#include <streams.h>

#include "TestRenderer.h"

#include <new>

namespace {

// A sink filter with one input pin, whose accepted media type can be set from outside.
// CTestRenderer hands ITestRendererSettings out and passes the setting on to CTestRendererPin,
// which stores it and compares proposed types with it while a connection is negotiated. The type
// has to be set before connecting, as SetAccepted refuses a connected pin. Setting and checking
// take the same filter lock, so a check does not see a half-written type.
class CTestRenderer;

class CTestRendererPin : public CRenderedInputPin {
public:
    CTestRendererPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CRenderedInputPin(NAME("Test renderer input"), filter, lock, phr, L"In")
    {
    }

    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        CAutoLock lock(m_pLock);
        if (pmt == nullptr)
            return E_POINTER;
        if (!m_bHasAccepted)
            return IsEqualGUID(*pmt->Type(), MEDIATYPE_Stream) ? VFW_E_TYPE_NOT_ACCEPTED : S_OK;
        // The major type has no wildcard: GUID_NULL stored here matches just a type whose own
        // major type is GUID_NULL.
        if (!IsEqualGUID(*pmt->Type(), m_accepted.majortype))
            return VFW_E_TYPE_NOT_ACCEPTED;
        if (!IsEqualGUID(m_accepted.subtype, GUID_NULL) && !IsEqualGUID(*pmt->Subtype(), m_accepted.subtype))
            return VFW_E_TYPE_NOT_ACCEPTED;
        if (!IsEqualGUID(m_accepted.formattype, GUID_NULL) && !IsEqualGUID(*pmt->FormatType(), m_accepted.formattype))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }

    STDMETHODIMP Receive(IMediaSample* sample) override
    {
        // The base class checks the streaming state and any type change attached to the sample;
        // its failures go back upstream. No reference to the sample is kept, so its buffer is free
        // again once the caller releases it.
        HRESULT hr = CBaseInputPin::Receive(sample);
        return FAILED(hr) ? hr : S_OK;   // dropped
    }

    HRESULT SetAccepted(const AM_MEDIA_TYPE* pmt)
    {
        CAutoLock lock(m_pLock);
        if (IsConnected())
            return E_FAIL;
        if (pmt == nullptr) {
            m_bHasAccepted = false;
            return S_OK;
        }
        // The three GUIDs are all that is kept. The format block is not copied or compared, and
        // the caller keeps ownership of pmt.
        m_accepted.majortype = pmt->majortype;
        m_accepted.subtype = pmt->subtype;
        m_accepted.formattype = pmt->formattype;
        m_bHasAccepted = true;
        return S_OK;
    }

private:
    bool m_bHasAccepted = false;
    CMediaType m_accepted;
};

class CTestRenderer : public CBaseFilter, public ITestRendererSettings {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr)
    {
        CTestRenderer* filter = new (std::nothrow) CTestRenderer(outer, phr);
        if (filter == nullptr && phr != nullptr)
            *phr = E_OUTOFMEMORY;
        return filter;
    }

    CTestRenderer(LPUNKNOWN outer, HRESULT* phr)
        : CBaseFilter(NAME("Test renderer"), outer, &m_lock, CLSID_TestRenderer), m_pin(this, &m_lock, phr)
    {
    }

    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        // GetInterface adds the reference that the caller must release.
        if (IsEqualIID(riid, IID_ITestRendererSettings))
            return GetInterface(static_cast<ITestRendererSettings*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    HRESULT STDMETHODCALLTYPE SetAcceptedType(const AM_MEDIA_TYPE* pmt) override { return m_pin.SetAccepted(pmt); }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }

private:
    // Declared before m_pin, which is given its address, so the lock is built first and destroyed
    // last.
    CCritSec m_lock;
    CTestRendererPin m_pin;
};

// Null types register the pin for any input; the real choice is made by CheckMediaType when a pin
// connects.
const AMOVIESETUP_MEDIATYPE sudAny = {&MEDIATYPE_NULL, &MEDIASUBTYPE_NULL};
const AMOVIESETUP_PIN sudPins[] = {{L"", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudAny}};
const AMOVIESETUP_FILTER sudRenderer = {&CLSID_TestRenderer, L"KW Test Renderer", MERIT_DO_NOT_USE, 1, sudPins};

} // namespace

CFactoryTemplate g_Templates[] = {
    {L"KW Test Renderer", &CLSID_TestRenderer, CTestRenderer::CreateInstance, NULL, &sudRenderer},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
