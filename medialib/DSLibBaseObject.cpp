/*
 * Gives library objects their identity, name and reference count. Without an outer object, the
 * object's own non-delegating unknown serves as its owner, so forwarded IUnknown calls end in the
 * methods here.
 */
#include "DSLibBaseObject.h"

#include <cstring>

CDSLibBaseObject::CDSLibBaseObject(LPCSTR name, IUnknown* outer) : m_cRef(0)
{
    m_pUnkOuter = outer != nullptr ? outer : GetNonDelegatingUnknown();
    if (name == nullptr)
        name = "????";
    strncpy(m_szName, name, NAME_SIZE - 1);
    m_szName[NAME_SIZE - 1] = '\0';
}

CDSLibBaseObject::~CDSLibBaseObject() = default;

STDMETHODIMP CDSLibBaseObject::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown)) {
        *ppv = static_cast<INonDelegatingUnknown*>(this);
        NonDelegatingAddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CDSLibBaseObject::NonDelegatingAddRef()
{
    ++m_cRef;
    return m_cRef != 0 ? m_cRef : 1;
}

STDMETHODIMP_(ULONG) CDSLibBaseObject::NonDelegatingRelease()
{
    // The owner deletes the object; the count only tells the clients' view.
    if (m_cRef <= 1) {
        // The count stays at 1 while 0 is reported: from 2, two releases return 1 and then 0, and
        // a further one returns 0 again.
        m_cRef = 1;
        return 0;
    }
    --m_cRef;
    return m_cRef;
}
