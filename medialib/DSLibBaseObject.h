// Base of the media library's COM-style objects: a non-delegating IUnknown, an optional
// outer object for aggregation and a short object name. Library objects are created with
// new and deleted by their owner; their reference count never deletes them.
#pragma once

#include "DSLibSystem.h"
#include <combase.h>   // INonDelegatingUnknown of the filter base classes

class CDSLibBaseObject : public INonDelegatingUnknown {
public:
    enum { NAME_SIZE = 128 };

    // name null: "????"; longer names are cut to 127 characters. outer null: the object
    // is its own outer unknown.
    CDSLibBaseObject(LPCSTR name, IUnknown* outer);
    CDSLibBaseObject(const CDSLibBaseObject&) = delete;
    CDSLibBaseObject& operator=(const CDSLibBaseObject&) = delete;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;
    virtual ~CDSLibBaseObject();

    IUnknown* GetOwner() const { return m_pUnkOuter; }
    LPCSTR GetObjectName() const { return m_szName; }
    ULONG GetRefCount() const { return m_cRef; }

protected:
    // The object's own non-delegating unknown, seen as an IUnknown (same slot order).
    IUnknown* GetNonDelegatingUnknown() { return reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this)); }

    IUnknown* m_pUnkOuter;
    char m_szName[NAME_SIZE];
    ULONG m_cRef;
};

// The IUnknown methods of an interface part of a library object: all go to the owner.
#define DSLIB_DECLARE_IUNKNOWN                                                        \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override                     \
    {                                                                                 \
        return GetOwner()->QueryInterface(riid, ppv);                                 \
    }                                                                                 \
    STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); }           \
    STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }
