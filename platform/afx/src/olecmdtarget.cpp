// COM side of CCmdTarget: interface-map lookup, reference counting with aggregation,
// automation over an empty dispatch map, event-sink map dispatch; the module state.
#include "afxwin.h"

#include <cstring>

// Lets a C++ object answer COM calls through static interface maps, one shared reference count and
// an optional IDispatch, and sends control events to handlers through a similar map.
// QueryInterface on a part ends in ExternalQueryInterface, which asks the outer unknown when the
// object is aggregated and otherwise walks the interface maps from the derived class down to its
// base. The External calls respect that outer object, while the Internal calls work on m_dwRef
// itself, and the last InternalRelease leads to OnFinalRelease, which deletes the object. The
// three module state accessors share one static, built on first use.
AFX_MODULE_STATE* AFXAPI AfxGetModuleState()
{
    static AFX_MODULE_STATE state;
    return &state;
}
AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState() { return AfxGetModuleState(); }
AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState() { return AfxGetModuleState(); }

// ---- maps of CCmdTarget itself (empty) --------------------------------------------------------
const AFX_INTERFACEMAP* PASCAL CCmdTarget::GetThisInterfaceMap()
{
    // The null piid ends the walk over the entries, and the null base function in the map ends the
    // walk over the classes.
    static const AFX_INTERFACEMAP_ENTRY entries[] = {{nullptr, nullptr}};
    static const AFX_INTERFACEMAP map = {nullptr, &entries[0]};
    return &map;
}
const AFX_INTERFACEMAP* CCmdTarget::GetInterfaceMap() const { return GetThisInterfaceMap(); }

const AFX_DISPMAP* PASCAL CCmdTarget::GetThisDispatchMap()
{
    static const AFX_DISPMAP map = {nullptr, nullptr};
    return &map;
}
const AFX_DISPMAP* CCmdTarget::GetDispatchMap() const { return GetThisDispatchMap(); }

const AFX_EVENTSINKMAP* PASCAL CCmdTarget::GetThisEventSinkMap()
{
    static const AFX_EVENTSINKMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_EVENTSINKMAP map = {nullptr, &entries[0]};
    return &map;
}
const AFX_EVENTSINKMAP* CCmdTarget::GetEventSinkMap() const { return GetThisEventSinkMap(); }

// ---- interfaces and reference counts ---------------------------------------------------------
LPUNKNOWN CCmdTarget::GetInterface(const void* iid)
{
    const IID& riid = *static_cast<const IID*>(iid);
    const bool wantUnknown = IsEqualIID(riid, IID_IUnknown);
    for (const AFX_INTERFACEMAP* map = GetInterfaceMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_INTERFACEMAP_ENTRY* e = map->pEntry; e && e->piid; ++e) {
            // IUnknown matches the first entry found, so repeated queries return the same pointer,
            // as COM identity requires. For COleControlContainer that is the OleIPFrame part,
            // listed first; reordering a map changes the identity pointer.
            if (wantUnknown || IsEqualIID(*e->piid, riid))
                return e->pfnGetPart(this);
        }
    }
    // Checked after the maps, so a class that maps IID_IDispatch itself takes precedence over the
    // built-in part.
    if (m_bAutomation && (wantUnknown || IsEqualIID(riid, IID_IDispatch)))
        return &m_xAutoDispatch;
    return nullptr;
}

DWORD CCmdTarget::InternalQueryInterface(const void* iid, LPVOID* ppvObj)
{
    if (!ppvObj)
        return (DWORD)E_POINTER;
    *ppvObj = GetInterface(iid);
    if (!*ppvObj)
        return (DWORD)E_NOINTERFACE;
    // The reference goes to the outer object under aggregation, since that is where the caller's
    // later Release will arrive.
    ExternalAddRef();
    return S_OK;
}

DWORD CCmdTarget::InternalAddRef() { return (DWORD)::InterlockedIncrement(&m_dwRef); }

DWORD CCmdTarget::InternalRelease()
{
    // A release at zero does nothing, so one that arrives while the destructor runs cannot start a
    // second delete.
    if (m_dwRef <= 0)
        return 0;
    long n = ::InterlockedDecrement(&m_dwRef);
    if (n == 0)
        OnFinalRelease();
    // The object may be gone by now, so only the local count is read.
    return (DWORD)n;
}

DWORD CCmdTarget::ExternalQueryInterface(const void* iid, LPVOID* ppvObj)
{
    // An outer object must reach the inner one through InternalQueryInterface; this path would
    // only lead back to itself.
    if (m_pOuterUnknown)
        return (DWORD)m_pOuterUnknown->QueryInterface(*static_cast<const IID*>(iid), ppvObj);
    return InternalQueryInterface(iid, ppvObj);
}

DWORD CCmdTarget::ExternalAddRef()
{
    return m_pOuterUnknown ? m_pOuterUnknown->AddRef() : InternalAddRef();
}

DWORD CCmdTarget::ExternalRelease()
{
    return m_pOuterUnknown ? m_pOuterUnknown->Release() : InternalRelease();
}

// Neither path adds a reference: the caller borrows the pointer.
LPUNKNOWN CCmdTarget::GetControllingUnknown()
{
    if (m_pOuterUnknown)
        return m_pOuterUnknown;
    return GetInterface(&IID_IUnknown);
}

// Requires an object made with new, and nothing may touch it afterwards.
void CCmdTarget::OnFinalRelease() { delete this; }

// ---- automation with an empty dispatch map ------------------------------------------------------
void CCmdTarget::EnableAutomation() { m_bAutomation = TRUE; }

LPDISPATCH CCmdTarget::GetIDispatch(BOOL bAddRef)
{
    if (!m_bAutomation)
        return nullptr;
    if (bAddRef)
        ExternalAddRef();
    return &m_xAutoDispatch;
}

STDMETHODIMP CCmdTarget::XAutoDispatch::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    return (HRESULT)m_pOwner->ExternalQueryInterface(&iid, ppvObj);
}
STDMETHODIMP_(ULONG) CCmdTarget::XAutoDispatch::AddRef() { return m_pOwner->ExternalAddRef(); }
STDMETHODIMP_(ULONG) CCmdTarget::XAutoDispatch::Release() { return m_pOwner->ExternalRelease(); }

STDMETHODIMP CCmdTarget::XAutoDispatch::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 0;
    // A count of zero means no type information, which is why GetTypeInfo rejects every index.
    return S_OK;
}

STDMETHODIMP CCmdTarget::XAutoDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo)
        *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
}

STDMETHODIMP CCmdTarget::XAutoDispatch::GetIDsOfNames(REFIID, LPOLESTR*, UINT cNames, LCID, DISPID* rgDispId)
{
    for (UINT i = 0; rgDispId && i < cNames; i++)
        rgDispId[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP CCmdTarget::XAutoDispatch::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return DISP_E_MEMBERNOTFOUND;
}

// ---- events of hosted controls ------------------------------------------------------------------
BOOL CCmdTarget::OnEvent(UINT idCtrl, AFX_EVENT* pEvent, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (!pEvent)
        return FALSE;
    for (const AFX_EVENTSINKMAP* map = GetEventSinkMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_EVENTSINKMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e) {
            // Both ends of the id range are included: an entry from 100 to 102 serves controls
            // 100, 101 and 102.
            if (e->dispid != pEvent->m_dispid || idCtrl < e->nCtrlIDFirst || idCtrl > e->nCtrlIDLast)
                continue;
            // With pHandlerInfo the call only asks who would handle the event, so the handler does
            // not run.
            if (pHandlerInfo) {
                pHandlerInfo->pTarget = this;
                pHandlerInfo->pEntry = nullptr;
                return TRUE;
            }
            // A handler that returns FALSE lets the search go on to later entries and base class
            // maps.
            if (e->pfn(this, pEvent))
                return TRUE;
        }
    }
    return FALSE;
}
