// What a filter module does by its class template list (g_Templates): class factories by
// class id, unloading, the process attach and detach, and the registration of every class.
#include "streams.h"

#include <new>

namespace {

// Asks the loader which module holds this function's own address, so the answer does not depend on
// DllEntryPoint having set g_hInst; that value is only the fallback. The module's reference count
// is left alone, so the handle must not be freed.
HMODULE ThisModule()
{
    HMODULE h = NULL;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ThisModule), &h))
        h = g_hInst;
    return h;
}

// COM may or may not be set up on the caller's thread (regsvr32 does it).
struct CComScope {
    // S_FALSE (COM already set up on this thread) is a success and still needs its CoUninitialize.
    // A failure, such as a different threading model already in force, must not be balanced.
    HRESULT hr;
    CComScope() : hr(CoInitialize(NULL)) {}
    ~CComScope() { if (SUCCEEDED(hr)) CoUninitialize(); }
};

}  // namespace

STDAPI DllGetClassObject(REFCLSID rClsID, REFIID riid, void** pv)
{
    CheckPointer(pv, E_POINTER);
    *pv = NULL;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; i++) {
        const CFactoryTemplate* pT = &g_Templates[i];
        // Entries without a creation function cannot make objects and are passed over.
        if (pT->m_lpfnNew != NULL && pT->IsClassID(rClsID)) {
            CClassFactory* pFactory = new (std::nothrow) CClassFactory(pT);
            if (pFactory == NULL)
                return E_OUTOFMEMORY;
            // The factory starts at zero. Holding a reference across QueryInterface means the
            // Release below either leaves the caller's single reference or, if the query failed,
            // deletes the factory.
            pFactory->AddRef();
            HRESULT hr = pFactory->QueryInterface(riid, pv);
            pFactory->Release();
            return hr;
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow()
{
    // Factories are CBaseObjects too, so an outstanding factory keeps the module loaded even
    // without a LockServer call.
    return (CClassFactory::IsLocked() || CBaseObject::ObjectsActive() != 0) ? S_FALSE : S_OK;
}

extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID)
{
    switch (ulReason) {
    case DLL_PROCESS_ATTACH:
        // Set before the init routines run, so that they can use it.
        g_hInst = hInstance;
        for (int i = 0; i < g_cTemplates; i++)
            if (g_Templates[i].m_lpfnInit != NULL)
                g_Templates[i].m_lpfnInit(TRUE, g_Templates[i].m_ClsID);
        break;
    case DLL_PROCESS_DETACH:
        for (int i = 0; i < g_cTemplates; i++)
            if (g_Templates[i].m_lpfnInit != NULL)
                g_Templates[i].m_lpfnInit(FALSE, g_Templates[i].m_ClsID);
        break;
    default:
        break;
    }
    return TRUE;
}

STDAPI AMovieDllRegisterServer2(BOOL bRegister)
{
    WCHAR achFileName[MAX_PATH];
    DWORD n = GetModuleFileNameW(ThisModule(), achFileName, MAX_PATH);
    // A return equal to the buffer size means the path was cut short, and a truncated path must
    // not be registered.
    if (n == 0 || n >= MAX_PATH)
        return E_FAIL;

    // Declared before the mapper is created and alive until the function returns, so COM outlasts
    // pFM2.
    CComScope com;
    HRESULT hr = S_OK;

    // Servers before filters when registering; filters before servers when removing.
    if (bRegister) {
        // The first class that fails ends the registration, before any filter is entered.
        for (int i = 0; i < g_cTemplates && SUCCEEDED(hr); i++)
            hr = AMovieSetupRegisterServer(*g_Templates[i].m_ClsID, g_Templates[i].m_Name, achFileName);
        if (FAILED(hr))
            return hr;
    }

    IFilterMapper2* pFM2 = NULL;
    hr = CoCreateInstance(CLSID_FilterMapper2, NULL, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                          reinterpret_cast<void**>(&pFM2));
    if (SUCCEEDED(hr)) {
        for (int i = 0; i < g_cTemplates; i++) {
            const AMOVIESETUP_FILTER* pSetup = g_Templates[i].m_pAMovieSetup_Filter;
            if (pSetup == NULL)
                continue;
            HRESULT hr2 = AMovieSetupRegisterFilter2(pSetup, pFM2, bRegister);
            // One failing filter does not stop the others; the first error is the one returned.
            if (FAILED(hr2) && SUCCEEDED(hr))
                hr = hr2;
        }
        pFM2->Release();
    }

    // Runs even when the filter mapper could not be created, so the COM entries are still removed;
    // the mapper's error remains the result.
    if (!bRegister) {
        for (int i = 0; i < g_cTemplates; i++) {
            HRESULT hr2 = AMovieSetupUnregisterServer(*g_Templates[i].m_ClsID);
            if (FAILED(hr2) && SUCCEEDED(hr))
                hr = hr2;
        }
    }
    return hr;
}
