// Base of every audio component: reference counting, the slot table of the component's
// interface (values stored per slot, get partner below each put slot), dispatch stubs,
// class information and the event connection point.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <vector>

#include "VavTrace.h"

namespace vav {

extern LONG g_objects;  // living objects and server locks

constexpr int kMaxSlot = 72;

class VavObject;

// The component's own interface: a table of slots built per class.
struct PrimaryItf {
    void* const* vtbl;
    VavObject* owner;
};

class VavObject : public IProvideClassInfo2, public IConnectionPointContainer {
public:
    VavObject(const CLSID& clsid, const IID& iid, const IID* events, int lastSlot);
    virtual ~VavObject();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IProvideClassInfo2
    STDMETHODIMP GetClassInfo(ITypeInfo** ppTI) override;
    STDMETHODIMP GetGUID(DWORD kind, GUID* pGuid) override;
    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // Slot kinds of the class: a put slot stores a value (its get partner sits below).
    virtual bool IsPutSlot(int) const { return false; }
    // Special slots (data, format): the class answers; others E_NOTIMPL.
    virtual HRESULT SetData(SAFEARRAY*) { return E_NOTIMPL; }
    virtual HRESULT SetFormat(long, long) { return E_NOTIMPL; }
    virtual int DataSlot() const { return -1; }
    virtual int FormatSlot() const { return -1; }
    // A class's own entry for a slot (a function taking the PrimaryItf* first); null
    // leaves the slot to the rules above.
    virtual void* SlotEntry(int) const { return nullptr; }
    // Called after a put slot took a new value.
    virtual void OnValueChanged(int) {}

    long Value(int slot) const { return slot >= 0 && slot <= kMaxSlot ? m_values[slot] : 0; }
    void StoreValue(int slot, long v) { if (slot >= 0 && slot <= kMaxSlot) m_values[slot] = v; }
    int LastSlot() const { return m_lastSlot; }

    // Sends an event to every advised sink (on the calling thread).
    void FireEvent(DISPID id, VARIANTARG* args, UINT count);

protected:
    virtual void* QueryMore(REFIID) { return nullptr; }
    void BuildTable();

    LONG m_ref = 1;
    CLSID m_clsid;
    IID m_iid;
    const IID* m_events;
    int m_lastSlot;
    long m_values[kMaxSlot + 1] = {};
    std::vector<void*> m_table;
    PrimaryItf m_primary;

    class Point : public IConnectionPoint {
    public:
        explicit Point(VavObject* o) : m_owner(o) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
        STDMETHODIMP_(ULONG) AddRef() override { return m_owner->AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_owner->Release(); }
        STDMETHODIMP GetConnectionInterface(IID* piid) override;
        STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** pp) override;
        STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
        STDMETHODIMP Unadvise(DWORD cookie) override;
        STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
        VavObject* m_owner;
    } m_point{this};
    std::vector<std::pair<DWORD, IDispatch*>> m_sinks;
    DWORD m_nextCookie = 1;
};

// A message-only window of the module's class `className` (registered on first use) that
// carries `owner` in its user data; null (traced) when it cannot be made.
HWND CreateMessageWindow(const char* className, WNDPROC proc, void* owner);

// Copies a one-dimensional VT_I2 array (bounded) into `out`; null gives an empty block.
HRESULT CopySamples(SAFEARRAY* psa, std::vector<short>& out);

}  // namespace vav
