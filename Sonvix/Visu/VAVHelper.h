// Creating and binding the outside audio components (editor, display and visualisation
// controls, recorder and format objects): a control in place of a dialog item, objects by
// class id, event subscriptions, and method calls by interface slot. A negative result of
// a slot call is raised as _com_error; every caller catches it (no exception may leave a
// window procedure or a COM method).
#pragma once
#include <afxwin.h>

#include <comdef.h>

#include "VavComponents.h"

class VAVHelper {
public:
    // Creates the control `clsid` as a child of `parent` with id `controlId`: when the parent
    // has a child with `placeholderId` its rectangle (client coordinates) is taken and the
    // placeholder destroyed, else the parent's client rectangle is used. `host` becomes the
    // control's window; *ppv gets `iid` (one reference). E_FAIL when the control cannot be
    // created, the query's code when the interface is missing (both traced).
    static HRESULT CreateControlInPlace(CWnd* parent, UINT placeholderId, UINT controlId, REFCLSID clsid, REFIID iid,
                                        CWnd& host, void** ppv);
    // CoCreateInstance for the interface; for a local or remote server: IUnknown, OleRun,
    // then the interface. Failures traced.
    static HRESULT CreateObject(REFCLSID clsid, REFIID iid, DWORD clsContext, void** ppv);
    // Subscribes `sink` to the object's event interface; *cookie for Unadvise.
    static HRESULT Advise(IUnknown* object, REFIID eventIid, IUnknown* sink, DWORD* cookie);
    // Ends the subscription (call it before the interface is released); a zero cookie: S_FALSE.
    static HRESULT Unadvise(IUnknown* object, REFIID eventIid, DWORD* cookie);

    // Calls the method in `slot` of the interface; a negative result is traced and raised
    // as _com_error.
    template <class... A>
    static HRESULT Call(IUnknown* itf, int slot, A... args)
    {
        if (!itf)
            Raise(E_POINTER, __LINE__);
        const HRESULT hr = VavCallSlot(itf, slot, args...);
        if (FAILED(hr))
            Raise(hr, slot);
        return hr;
    }
    // A put slot with a long value.
    static void Put(IUnknown* itf, int slot, long value) { Call(itf, slot, value); }
    // The long value of a get slot.
    static long Get(IUnknown* itf, int slot)
    {
        long value = 0;
        Call(itf, slot, &value);
        return value;
    }

    // Traces the code with the source name and raises it.
    [[noreturn]] static void Raise(HRESULT hr, int where);
    // Traces the code with the source name; returns it.
    static HRESULT Trace(HRESULT hr, int line);
};

// A block of 16-bit samples handed out by a component; destroyed when it goes.
struct VAVSamples {
    SAFEARRAY* psa = nullptr;
    VAVSamples() = default;
    ~VAVSamples()
    {
        if (psa)
            ::SafeArrayDestroy(psa);
    }
    VAVSamples(const VAVSamples&) = delete;
    VAVSamples& operator=(const VAVSamples&) = delete;
    long Count() const
    {
        if (!psa)
            return 0;
        LONG lo = 0, hi = -1;
        ::SafeArrayGetLBound(psa, 1, &lo);
        ::SafeArrayGetUBound(psa, 1, &hi);
        return hi - lo + 1;
    }
};

// A path as the components take it; freed when it goes.
struct VAVBstr {
    BSTR text = nullptr;
    explicit VAVBstr(const CString& s)
    {
        const int n = ::MultiByteToWideChar(CP_ACP, 0, s, s.GetLength(), nullptr, 0);
        text = ::SysAllocStringLen(nullptr, UINT(n));
        if (text)
            ::MultiByteToWideChar(CP_ACP, 0, s, s.GetLength(), text, n);
    }
    ~VAVBstr() { ::SysFreeString(text); }
    VAVBstr(const VAVBstr&) = delete;
    VAVBstr& operator=(const VAVBstr&) = delete;
};

// The sink of a component's events (`Events`, its event interface): the page that holds it
// outlives the subscription, so nothing is counted. The page answers Invoke.
template <const IID& Events>
class VAVEventSink : public IDispatch {
public:
    virtual ~VAVEventSink() = default;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = riid == IID_IUnknown || riid == IID_IDispatch || riid == Events ? static_cast<IDispatch*>(this)
                                                                               : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override
    {
        if (!n)
            return E_POINTER;
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** pp) override
    {
        if (pp)
            *pp = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
};
