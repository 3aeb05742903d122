// Object counting, the non-delegating unknown, class factories and module entry points.
#include "streams.h"

volatile LONG CBaseObject::m_cObjects = 0;
volatile LONG CClassFactory::m_cLocked = 0;
HINSTANCE g_hInst = NULL;

CBaseObject::CBaseObject(LPCSTR) { InterlockedIncrement(&m_cObjects); }
CBaseObject::CBaseObject(LPCWSTR) { InterlockedIncrement(&m_cObjects); }
CBaseObject::~CBaseObject() { InterlockedDecrement(&m_cObjects); }

// ---- CUnknown --------------------------------------------------------------------------
// Without an outer unknown the object is its own owner: INonDelegatingUnknown has the
// vtable layout of IUnknown.
CUnknown::CUnknown(LPCTSTR pName, LPUNKNOWN pUnk)
    : CBaseObject(pName),
      m_pUnknown(pUnk ? pUnk : reinterpret_cast<LPUNKNOWN>(static_cast<PNDUNKNOWN>(this))),
      m_cRef(0) {}

CUnknown::CUnknown(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT*) : CUnknown(pName, pUnk) {}

STDMETHODIMP CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IUnknown))
        return GetInterface(reinterpret_cast<LPUNKNOWN>(static_cast<PNDUNKNOWN>(this)), ppv);
    *ppv = NULL;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingAddRef()
{
    return (ULONG)InterlockedIncrement(&m_cRef);
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingRelease()
{
    LONG lRef = InterlockedDecrement(&m_cRef);
    if (lRef == 0) {
        // Guard against a QueryInterface/Release pair inside the destructor.
        m_cRef = 1;
        delete this;
        return 0;
    }
    return (ULONG)(lRef > 0 ? lRef : 0);
}

STDAPI GetInterface(LPUNKNOWN pUnk, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    *ppv = pUnk;
    pUnk->AddRef();
    return S_OK;
}

// ---- class factory ---------------------------------------------------------------------
CClassFactory::CClassFactory(const CFactoryTemplate* pTemplate)
    : CBaseObject(NAME("Class factory")), m_pTemplate(pTemplate), m_cRef(0) {}

STDMETHODIMP CClassFactory::QueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    *ppv = NULL;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CClassFactory::AddRef() { return (ULONG)InterlockedIncrement(&m_cRef); }

STDMETHODIMP_(ULONG) CClassFactory::Release()
{
    LONG l = InterlockedDecrement(&m_cRef);
    if (l == 0) {
        delete this;
        return 0;
    }
    return (ULONG)l;
}

STDMETHODIMP CClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** pv)
{
    CheckPointer(pv, E_POINTER);
    *pv = NULL;
    // An aggregated object hands out its inner unknown only.
    if (pUnkOuter != NULL && !IsEqualIID(riid, IID_IUnknown))
        return E_NOINTERFACE;

    HRESULT hr = S_OK;
    CUnknown* pObj = m_pTemplate->CreateInstance(pUnkOuter, &hr);
    if (pObj == NULL)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete pObj;
        return hr;
    }
    pObj->NonDelegatingAddRef();
    hr = pObj->NonDelegatingQueryInterface(riid, pv);
    pObj->NonDelegatingRelease();   // the interface (if any) keeps the object
    return hr;
}

STDMETHODIMP CClassFactory::LockServer(BOOL fLock)
{
    if (fLock)
        InterlockedIncrement(&m_cLocked);
    else
        InterlockedDecrement(&m_cLocked);
    return S_OK;
}

// ---- module entry points ---------------------------------------------------------------
STDAPI DllGetClassObject(REFCLSID rClsID, REFIID riid, void** pv)
{
    CheckPointer(pv, E_POINTER);
    *pv = NULL;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; i++) {
        const CFactoryTemplate* pT = &g_Templates[i];
        if (pT->m_lpfnNew != NULL && pT->IsClassID(rClsID)) {
            CClassFactory* pFactory = new (std::nothrow) CClassFactory(pT);
            if (pFactory == NULL)
                return E_OUTOFMEMORY;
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
    return (CClassFactory::IsLocked() || CBaseObject::ObjectsActive() != 0) ? S_FALSE : S_OK;
}

extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID)
{
    switch (ulReason) {
    case DLL_PROCESS_ATTACH:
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
