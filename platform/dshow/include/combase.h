// COM object support of the filter base classes: object counting, the non-delegating
// unknown for aggregation, the class factory templates and the module entry points.
#pragma once
#include <windows.h>
#include <ole2.h>

// Every object of the module counts itself, so DllCanUnloadNow can tell.
class CBaseObject {
    static volatile LONG m_cObjects;

public:
    explicit CBaseObject(LPCSTR pName);
    explicit CBaseObject(LPCWSTR pName);
    virtual ~CBaseObject();
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    static LONG ObjectsActive() { return m_cObjects; }
};

// IUnknown under other names, so an object can be the inner part of an aggregate.
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};
typedef INonDelegatingUnknown* PNDUNKNOWN;

class CUnknown : public INonDelegatingUnknown, public CBaseObject {
    const LPUNKNOWN m_pUnknown;   // the outer unknown, or this object's own

protected:
    volatile LONG m_cRef;

public:
    CUnknown(LPCTSTR pName, LPUNKNOWN pUnk);
    CUnknown(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CUnknown() override {}

    LPUNKNOWN GetOwner() const { return m_pUnknown; }

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;
};

// Hands out pUnk as *ppv with a reference.
STDAPI GetInterface(LPUNKNOWN pUnk, void** ppv);

// The IUnknown methods of a class derived from CUnknown: all go to the owner.
#define DECLARE_IUNKNOWN                                                       \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override              \
    {                                                                          \
        return GetOwner()->QueryInterface(riid, ppv);                          \
    }                                                                          \
    STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); }    \
    STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }

// ---- class factories -------------------------------------------------------------------
struct AMOVIESETUP_FILTER;
typedef CUnknown*(WINAPI* LPFNNewCOMObject)(LPUNKNOWN pUnkOuter, HRESULT* phr);
typedef void(WINAPI* LPFNInitRoutine)(BOOL bLoading, const CLSID* rclsid);

class CFactoryTemplate {
public:
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;

    BOOL IsClassID(REFCLSID rclsid) const { return IsEqualCLSID(*m_ClsID, rclsid); }
    CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) const { return m_lpfnNew(pUnk, phr); }
};

// Defined by each filter module.
extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

// The module instance, set by DllEntryPoint.
extern HINSTANCE g_hInst;

class CClassFactory : public IClassFactory, public CBaseObject {
    const CFactoryTemplate* const m_pTemplate;
    volatile LONG m_cRef;
    static volatile LONG m_cLocked;

public:
    explicit CClassFactory(const CFactoryTemplate* pTemplate);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** pv) override;
    STDMETHODIMP LockServer(BOOL fLock) override;

    static BOOL IsLocked() { return m_cLocked > 0; }
};

extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID pv);
