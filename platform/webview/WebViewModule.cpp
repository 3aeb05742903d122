// Module entry of the browser control: class factory and COM exports. The class is not
// registered by the module itself; the test prefixes name it under the browser's class
// with a TreatAs key (scripts/wine-prefix.sh).
#include "WebView.h"

namespace webview {
namespace {

LONG g_locks = 0;

class CFactory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* p = new (std::nothrow) CWebView();
        if (!p)
            return E_OUTOFMEMORY;
        HRESULT hr = static_cast<IWebBrowser2*>(p)->QueryInterface(iid, ppv);
        static_cast<IWebBrowser2*>(p)->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        if (lock)
            InterlockedIncrement(&g_locks);
        else
            InterlockedDecrement(&g_locks);
        return S_OK;
    }
};

CFactory g_factory;

}  // namespace
}  // namespace webview

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (clsid != webview::CLSID_SvWebView && clsid != CLSID_WebBrowser)
        return CLASS_E_CLASSNOTAVAILABLE;
    return webview::g_factory.QueryInterface(iid, ppv);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return (webview::g_objects == 0 && webview::g_locks == 0) ? S_OK : S_FALSE;
}
