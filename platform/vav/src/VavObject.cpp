/*
 * Gives a COM object an interface whose function table is put together at run time from slot
 * numbers. A client's call enters a static stub with the PrimaryItf pointer as its first argument,
 * and the stub goes through `owner` to the VavObject, where values are kept by slot. The derived
 * class says which slots are puts, data or format, and BuildTable must run before the primary
 * interface is handed out, as its table pointer is null until then. Events go the other way: sinks
 * join through the connection point and FireEvent calls them. The object, its primary interface
 * and its connection point share one reference count.
 */
#include "VavObject.h"

#include <array>
#include <cstdio>
#include <utility>

namespace vav {

LONG g_objects = 0;

namespace {

VavObject* Owner(PrimaryItf* self) { return self->owner; }

HRESULT STDMETHODCALLTYPE PQueryInterface(PrimaryItf* s, REFIID riid, void** ppv)
{
    return Owner(s)->QueryInterface(riid, ppv);
}
ULONG STDMETHODCALLTYPE PAddRef(PrimaryItf* s) { return Owner(s)->AddRef(); }
ULONG STDMETHODCALLTYPE PRelease(PrimaryItf* s) { return Owner(s)->Release(); }
// The IDispatch part is there only to fill its places in the table: it offers no type information
// and resolves no names, so clients have to call the slots directly.
HRESULT STDMETHODCALLTYPE PGetTypeInfoCount(PrimaryItf*, UINT* pc)
{
    if (!pc) return E_POINTER;
    *pc = 0;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE PGetTypeInfo(PrimaryItf*, UINT, LCID, ITypeInfo** pp)
{
    if (pp) *pp = nullptr;
    return DISP_E_BADINDEX;
}
HRESULT STDMETHODCALLTYPE PGetIDsOfNames(PrimaryItf*, REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return DISP_E_UNKNOWNNAME;
}
HRESULT STDMETHODCALLTYPE PInvoke(PrimaryItf*, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                                  EXCEPINFO*, UINT*)
{
    return DISP_E_MEMBERNOTFOUND;
}
HRESULT STDMETHODCALLTYPE PReserved(PrimaryItf*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE PSetData(PrimaryItf* s, SAFEARRAY* psa) { return Owner(s)->SetData(psa); }
HRESULT STDMETHODCALLTYPE PSetFormat(PrimaryItf* s, long rate, long channels)
{
    return Owner(s)->SetFormat(rate, channels);
}

// The put of slot N stores the value; the get at N - 1 reads it back.
template <int N>
HRESULT STDMETHODCALLTYPE PPut(PrimaryItf* s, long v)
{
    // Stored before the notification, so that OnValueChanged can already read the new value with
    // Value(N).
    Owner(s)->StoreValue(N, v);
    Owner(s)->OnValueChanged(N);
    return S_OK;
}
template <int N>
HRESULT STDMETHODCALLTYPE PGet(PrimaryItf* s, long* v)
{
    if (!v) return E_POINTER;
    *v = Owner(s)->Value(N + 1);
    return S_OK;
}

// A call through the table does not carry its slot number, so each slot needs a function of its
// own; the index sequence instantiates one for each N.
template <size_t... I>
constexpr std::array<void*, sizeof...(I)> PutTable(std::index_sequence<I...>)
{
    return {reinterpret_cast<void*>(&PPut<int(I)>)...};
}
template <size_t... I>
constexpr std::array<void*, sizeof...(I)> GetTable(std::index_sequence<I...>)
{
    return {reinterpret_cast<void*>(&PGet<int(I)>)...};
}

}  // namespace

// The count starts at 1, so the creator owns the first reference and has to release it.
VavObject::VavObject(const CLSID& clsid, const IID& iid, const IID* events, int lastSlot)
    : m_clsid(clsid), m_iid(iid), m_events(events), m_lastSlot(lastSlot)
{
    InterlockedIncrement(&g_objects);
    m_primary.vtbl = nullptr;
    m_primary.owner = this;
}

VavObject::~VavObject()
{
    for (auto& s : m_sinks) s.second->Release();
    InterlockedDecrement(&g_objects);
}

// Asks the virtual slot methods, so it has to be called from the derived class or later: in this
// base's constructor they would give the defaults. `m_lastSlot` must be at least 6, because the
// IDispatch entries are written without a check.
void VavObject::BuildTable()
{
    static const std::array<void*, kMaxSlot + 2> puts = PutTable(std::make_index_sequence<kMaxSlot + 2>());
    static const std::array<void*, kMaxSlot + 2> gets = GetTable(std::make_index_sequence<kMaxSlot + 2>());
    // Slots that no rule below claims keep this stub, so the table has no null entries.
    m_table.assign(size_t(m_lastSlot + 1), reinterpret_cast<void*>(&PReserved));
    m_table[0] = reinterpret_cast<void*>(&PQueryInterface);
    m_table[1] = reinterpret_cast<void*>(&PAddRef);
    m_table[2] = reinterpret_cast<void*>(&PRelease);
    m_table[3] = reinterpret_cast<void*>(&PGetTypeInfoCount);
    m_table[4] = reinterpret_cast<void*>(&PGetTypeInfo);
    m_table[5] = reinterpret_cast<void*>(&PGetIDsOfNames);
    m_table[6] = reinterpret_cast<void*>(&PInvoke);
    // The first match wins: the class's own entry, data, format, put, then get. With slot 9 as a
    // put, slot 9 gets PPut<9> and slot 8 gets PGet<8>, which reads value 9; if slot 8 is a put as
    // well, it stays one.
    for (int n = 7; n <= m_lastSlot; ++n) {
        if (void* entry = SlotEntry(n))
            m_table[size_t(n)] = entry;
        else if (n == DataSlot())
            m_table[size_t(n)] = reinterpret_cast<void*>(&PSetData);
        else if (n == FormatSlot())
            m_table[size_t(n)] = reinterpret_cast<void*>(&PSetFormat);
        else if (IsPutSlot(n))
            m_table[size_t(n)] = puts[size_t(n)];
        else if (n < m_lastSlot && IsPutSlot(n + 1))
            m_table[size_t(n)] = gets[size_t(n)];
    }
    // The table must not be resized after this, since clients call through the vector's own
    // storage.
    m_primary.vtbl = m_table.data();
}

// IUnknown is answered with the primary interface whichever interface was asked, which keeps the
// object's COM identity the same.
STDMETHODIMP VavObject::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == m_iid)
        *ppv = &m_primary;
    else if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2)
        *ppv = static_cast<IProvideClassInfo2*>(this);
    else if (riid == IID_IConnectionPointContainer && m_events)
        *ppv = static_cast<IConnectionPointContainer*>(this);
    else
        *ppv = QueryMore(riid);
    if (!*ppv) return E_NOINTERFACE;
    // Counts the reference for a pointer from QueryMore too, so an override must not add one
    // itself.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) VavObject::AddRef() { return ULONG(InterlockedIncrement(&m_ref)); }

STDMETHODIMP_(ULONG) VavObject::Release()
{
    LONG r = InterlockedDecrement(&m_ref);
    if (r == 0) delete this;
    return ULONG(r);
}

STDMETHODIMP VavObject::GetClassInfo(ITypeInfo** ppTI)
{
    if (ppTI) *ppTI = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP VavObject::GetGUID(DWORD kind, GUID* pGuid)
{
    if (!pGuid) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    if (!m_events) {
        *pGuid = GUID_NULL;
        return E_UNEXPECTED;
    }
    *pGuid = *m_events;
    return S_OK;
}

STDMETHODIMP VavObject::EnumConnectionPoints(IEnumConnectionPoints** pp)
{
    if (pp) *pp = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP VavObject::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    if (!m_events || riid != *m_events) return CONNECT_E_NOCONNECTION;
    *ppCP = &m_point;
    // The point has no count of its own; a reference to it keeps the whole object alive.
    AddRef();
    return S_OK;
}

void VavObject::FireEvent(DISPID id, VARIANTARG* args, UINT count)
{
    auto sinks = m_sinks;  // a sink may unadvise during its call
    // All sinks are held before the first call, so one that is unadvised by an earlier sink stays
    // alive until its turn and still gets this event. A sink advised meanwhile is not in the copy
    // and waits for the next event.
    for (auto& s : sinks) s.second->AddRef();
    for (auto& s : sinks) {
        DISPPARAMS dp = {args, nullptr, count, 0};
        s.second->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
        s.second->Release();
    }
}

STDMETHODIMP VavObject::Point::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IConnectionPoint) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
}

// Relies on `m_events` being set; FindConnectionPoint gives out the point only in that case.
STDMETHODIMP VavObject::Point::GetConnectionInterface(IID* piid)
{
    if (!piid) return E_POINTER;
    *piid = *m_owner->m_events;
    return S_OK;
}

STDMETHODIMP VavObject::Point::GetConnectionPointContainer(IConnectionPointContainer** pp)
{
    if (!pp) return E_POINTER;
    *pp = m_owner;
    m_owner->AddRef();
    return S_OK;
}

STDMETHODIMP VavObject::Point::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    IDispatch* disp = nullptr;
    // A sink that does not know the event interface by its IID may still take events through plain
    // IDispatch. The reference gained here is kept in the list until Unadvise or the destructor
    // releases it.
    if (FAILED(sink->QueryInterface(*m_owner->m_events, (void**)&disp)) &&
        FAILED(sink->QueryInterface(IID_IDispatch, (void**)&disp)))
        return CONNECT_E_CANNOTCONNECT;
    *cookie = m_owner->m_nextCookie++;
    m_owner->m_sinks.emplace_back(*cookie, disp);
    return S_OK;
}

STDMETHODIMP VavObject::Point::Unadvise(DWORD cookie)
{
    auto& v = m_owner->m_sinks;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->first == cookie) {
            IDispatch* d = it->second;
            // Erased before the release, because releasing the sink can run foreign code that
            // comes back to this list.
            v.erase(it);
            d->Release();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

HINSTANCE ModuleInstance();

HWND CreateMessageWindow(const char* className, WNDPROC proc, void* owner)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = ModuleInstance();
    wc.lpszClassName = className;
    RegisterClassA(&wc);  // fails harmlessly when registered already
    HWND w = CreateWindowA(className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ModuleInstance(), nullptr);
    // The owner is attached only after creation, so `proc` gets the messages sent during
    // CreateWindowA with null user data and must allow for that.
    if (w) SetWindowLongPtrA(w, GWLP_USERDATA, LONG_PTR(owner));
    else VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
    return w;
}

// `out` is emptied first, so it holds no old samples after a failure.
HRESULT CopySamples(SAFEARRAY* psa, std::vector<short>& out)
{
    out.clear();
    if (!psa) return S_OK;
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(psa, &vt)) || vt != VT_I2 || SafeArrayGetDim(psa) != 1)
        return VAV_TRACE_HR(E_INVALIDARG);
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(psa, 1, &lo);
    SafeArrayGetUBound(psa, 1, &hi);
    // Counted in 64 bits, as the bounds may span more than a LONG holds. Bounds 1 to 480 give 480
    // samples; an empty array, 0 to -1, gives none.
    LONGLONG n = LONGLONG(hi) - LONGLONG(lo) + 1;
    if (n <= 0) return S_OK;
    if (n > 1 << 20) return VAV_TRACE_HR(E_INVALIDARG);  // far beyond any block the program sends
    void* p = nullptr;
    HRESULT hr = SafeArrayAccessData(psa, &p);
    if (FAILED(hr)) return VAV_TRACE_HR(hr);
    const short* s = static_cast<const short*>(p);
    out.assign(s, s + n);
    SafeArrayUnaccessData(psa);
    return S_OK;
}

}  // namespace vav
