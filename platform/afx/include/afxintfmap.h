// COM side of command targets: interface maps (nested interface parts of a CCmdTarget),
// dispatch maps (empty ones: automation without members), event-sink maps (events of
// hosted controls handed to the container window) and the module state, which has no
// effect in this layer (one module state for everything).
//
//   class CMySource : public CCmdTarget {
//       BEGIN_INTERFACE_PART(Thing, IThing)
//           STDMETHOD(DoIt)();
//       END_INTERFACE_PART(Thing)
//       DECLARE_INTERFACE_MAP()
//   };
//   BEGIN_INTERFACE_MAP(CMySource, CCmdTarget)
//       INTERFACE_PART(CMySource, IID_IThing, Thing)
//   END_INTERFACE_MAP()
//   STDMETHODIMP CMySource::XThing::DoIt() { METHOD_PROLOGUE(CMySource, Thing) ... pThis ... }
//
// Lookup walks the class's map, then its base's; the first entry for the interface id wins,
// so a derived class replaces a base class's part by listing the same id.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <ole2.h>

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

// Builds static lookup tables for a command target and unpacks the arguments of control events.
// Each map macro set defines a getter whose function-local static holds a class's entries and a
// pointer to the base class's getter, so tables chain upward. Interface entries return a part
// nested in the object, and a part's methods get back to the owner by subtracting the part's
// offset. Event entries carry a thunk that calls AfxInvokeEventHandler, which loads one typed
// holder per handler parameter, calls the handler with their values, then lets the holders write
// results back.
class CCmdTarget;

// ---- module state (no effect: one state for the whole program) -------------------------------
struct AFX_MODULE_STATE {
    int nReserved = 0;
};
AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState();
AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState();
// The argument is still evaluated, so a getter call passed here really runs, and a member named
// here must exist.
#define AFX_MANAGE_STATE(p) ((void)(p))

// ---- interface maps ----------------------------------------------------------------------------
struct AFX_INTERFACEMAP_ENTRY {
    const IID* piid;                         // nullptr ends the table
    LPUNKNOWN (*pfnGetPart)(CCmdTarget* p);  // the part inside the object
};

struct AFX_INTERFACEMAP {
    // Holds the base's getter, not its table, so a derived table does not depend on the base's
    // table having been built first.
    const AFX_INTERFACEMAP* (PASCAL* pfnGetBaseMap)();
    const AFX_INTERFACEMAP_ENTRY* pEntry;
};

// Leaves the class in its protected section, so members declared after it need their own access
// label. The override needs a base that declares GetInterfaceMap as virtual.
#define DECLARE_INTERFACE_MAP()                                                          \
protected:                                                                              \
    static const AFX_INTERFACEMAP* PASCAL GetThisInterfaceMap();                        \
    const AFX_INTERFACEMAP* GetInterfaceMap() const override;

// Goes at file scope in one source file and leaves the entry array open for INTERFACE_PART lines
// until END_INTERFACE_MAP closes it. The sizeof counts as a use of ThisClass, which these entries
// do not otherwise mention.
#define BEGIN_INTERFACE_MAP(theClass, theBase)                                          \
    const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const { return GetThisInterfaceMap(); } \
    const AFX_INTERFACEMAP* PASCAL theClass::GetThisInterfaceMap() {                    \
        typedef theClass ThisClass;                                                     \
        typedef theBase TheBaseClass;                                                   \
        (void)sizeof(ThisClass*);                                                       \
        static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = {

// The downcast runs before the member is taken, so the table works for an object known only as
// CCmdTarget. The cast to LPUNKNOWN relies on the part's vtable starting with the three IUnknown
// methods. No reference is added here. The entry keeps the address of iid, so iid must be an
// object with static lifetime.
#define INTERFACE_PART(theClass, iid, localClass)                                       \
    { &(iid), [](CCmdTarget* _t) -> LPUNKNOWN {                                         \
          return reinterpret_cast<LPUNKNOWN>(&static_cast<theClass*>(_t)->m_x##localClass); } },

// The null entry stops a walk through the array, which stores no count; entries placed after it
// would not be found.
#define END_INTERFACE_MAP()                                                             \
            { nullptr, nullptr } };                                                     \
        static const AFX_INTERFACEMAP interfaceMap = { &TheBaseClass::GetThisInterfaceMap, &_interfaceEntries[0] }; \
        return &interfaceMap;                                                           \
    }

// A nested class implementing one interface; its IUnknown methods are written by the
// owner (usually forwarding to External...). The part is the member m_x<localClass>.
#define BEGIN_INTERFACE_PART(localClass, baseClass)                                     \
    class X##localClass : public baseClass {                                            \
    public:                                                                             \
        STDMETHOD_(ULONG, AddRef)();                                                    \
        STDMETHOD_(ULONG, Release)();                                                   \
        STDMETHOD(QueryInterface)(REFIID iid, LPVOID* ppvObj);

#define BEGIN_INTERFACE_PART_DERIVE(localClass, baseClass) BEGIN_INTERFACE_PART(localClass, baseClass)
// Nothing needs setting up at run time: METHOD_PROLOGUE works out the part's offset from the
// member itself, so the part stores none.
#define INIT_INTERFACE_PART(theClass, localClass)
#define INIT_INTERFACE_PART_DERIVE(theClass, localClass)

// Closes the nested class and declares its one instance as a member, so a part is created and
// destroyed with its owner and has no lifetime of its own.
#define END_INTERFACE_PART(localClass)                                                  \
    } m_x##localClass;                                                                  \
    friend class X##localClass;

#define END_INTERFACE_PART_OPTIONAL(localClass) END_INTERFACE_PART(localClass)
// Despite the name, the part is an ordinary member of each object, as with END_INTERFACE_PART.
#define END_INTERFACE_PART_STATIC(localClass) END_INTERFACE_PART(localClass)

// Offset of a part inside its owner (owners are single, non-virtual inheritance classes).
#define AFX_PART_OFFSET(theClass, member)                                               \
    (__extension__({                                                                    \
        _Pragma("GCC diagnostic push")                                                  \
        _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")                        \
        size_t _afxOff = offsetof(theClass, member);                                    \
        _Pragma("GCC diagnostic pop")                                                   \
        _afxOff;                                                                        \
    }))

// Inside a part's method: pThis is the owning object.
#define METHOD_PROLOGUE(theClass, localClass)                                           \
    theClass* pThis = reinterpret_cast<theClass*>(reinterpret_cast<BYTE*>(this) -       \
                                                  AFX_PART_OFFSET(theClass, m_x##localClass)); \
    AFX_MANAGE_STATE(pThis->m_pModuleState);                                            \
    (void)pThis;
// Same as METHOD_PROLOGUE: with m_xThing at offset 24 and this at 0x1018, pThis becomes 0x1000. It
// declares a variable, so it can appear once per scope, and it works only on a part that sits
// inside its owner as m_x plus the local name.
#define METHOD_PROLOGUE_EX(theClass, localClass) METHOD_PROLOGUE(theClass, localClass)
#define METHOD_PROLOGUE_EX_(theClass, localClass) METHOD_PROLOGUE(theClass, localClass)

// ---- dispatch maps (automation with an empty member table) ---------------------------------
struct AFX_DISPMAP {
    const AFX_DISPMAP* (PASCAL* pfnGetBaseMap)();
    const void* lpEntries;  // always empty in this layer
};

#define DECLARE_DISPATCH_MAP()                                                          \
protected:                                                                              \
    static const AFX_DISPMAP* PASCAL GetThisDispatchMap();                              \
    const AFX_DISPMAP* GetDispatchMap() const override;

// Opens only the function body, not an entry array, so there is no place for member entries before
// END_DISPATCH_MAP.
#define BEGIN_DISPATCH_MAP(theClass, baseClass)                                         \
    const AFX_DISPMAP* theClass::GetDispatchMap() const { return GetThisDispatchMap(); } \
    const AFX_DISPMAP* PASCAL theClass::GetThisDispatchMap() {                          \
        typedef baseClass TheBaseClass;

#define END_DISPATCH_MAP()                                                              \
        static const AFX_DISPMAP dispatchMap = { &TheBaseClass::GetThisDispatchMap, nullptr }; \
        return &dispatchMap;                                                            \
    }

// ---- event-sink maps -------------------------------------------------------------------------
// One event of a hosted control as it reaches the container window.
struct AFX_EVENT {
    DISPID m_dispid = 0;
    // The pointers are borrowed from whoever raises the event and are used only while the handler
    // runs.
    DISPPARAMS* m_pDispParams = nullptr;
    EXCEPINFO* m_pExcepInfo = nullptr;
    UINT* m_puArgError = nullptr;
    HRESULT m_hResult = S_OK;  // DISP_E_... when the arguments did not fit the handler
};

struct AFX_EVENTSINKMAP_ENTRY {
    // The range includes both ends; ON_EVENT stores the same id twice to match a single control.
    UINT nCtrlIDFirst;
    UINT nCtrlIDLast;
    DISPID dispid;
    BOOL (*pfn)(CCmdTarget* pTarget, AFX_EVENT* pEvent);  // nullptr ends the table
};

struct AFX_EVENTSINKMAP {
    const AFX_EVENTSINKMAP* (PASCAL* pfnGetBaseMap)();
    const AFX_EVENTSINKMAP_ENTRY* lpEntries;
};

#define DECLARE_EVENTSINK_MAP()                                                         \
protected:                                                                              \
    static const AFX_EVENTSINKMAP* PASCAL GetThisEventSinkMap();                        \
    const AFX_EVENTSINKMAP* GetEventSinkMap() const override;

// The thunks written between this and END_EVENTSINK_MAP are lambdas inside a member function of
// theClass, so they can name its protected handlers.
#define BEGIN_EVENTSINK_MAP(theClass, baseClass)                                        \
    const AFX_EVENTSINKMAP* theClass::GetEventSinkMap() const { return GetThisEventSinkMap(); } \
    const AFX_EVENTSINKMAP* PASCAL theClass::GetThisEventSinkMap() {                    \
        typedef theClass ThisClass;                                                     \
        typedef baseClass TheBaseClass;                                                 \
        (void)sizeof(ThisClass*);                                                       \
        static const AFX_EVENTSINKMAP_ENTRY _eventsinkEntries[] = {

// The handler's own parameter types say how each argument is taken (the VTS_ string is
// documentation only); a handler returning BOOL says whether it handled the event.
#define ON_EVENT(theClass, id, dispid, pfnHandler, vtsParams)                           \
    { (UINT)(id), (UINT)(id), (DISPID)(dispid), [](CCmdTarget* _t, AFX_EVENT* _e) -> BOOL { \
          return AfxInvokeEventHandler(static_cast<theClass*>(_t), &theClass::pfnHandler, _e); } },
// The handler gets the event's arguments alone, as with ON_EVENT; the id of the control that fired
// is not passed to it.
#define ON_EVENT_RANGE(theClass, idFirst, idLast, dispid, pfnHandler, vtsParams)        \
    { (UINT)(idFirst), (UINT)(idLast), (DISPID)(dispid), [](CCmdTarget* _t, AFX_EVENT* _e) -> BOOL { \
          return AfxInvokeEventHandler(static_cast<theClass*>(_t), &theClass::pfnHandler, _e); } },

// The null pfn is what marks the end, because 0 can also be a real dispid.
#define END_EVENTSINK_MAP()                                                             \
            { 0, 0, 0, nullptr } };                                                     \
        static const AFX_EVENTSINKMAP eventsinkMap = { &TheBaseClass::GetThisEventSinkMap, &_eventsinkEntries[0] }; \
        return &eventsinkMap;                                                           \
    }

// These are string literals so that several can be written side by side and join into one.
// ON_EVENT takes the string and drops it, so changing it does not change how arguments are
// converted. The pointer forms add 0x40: VTS_I4 is 3 and VTS_PI4 is 0x43.
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_PI2 "\x42"
#define VTS_PI4 "\x43"
#define VTS_PBSTR "\x48"
#define VTS_PBOOL "\x4B"
#define VTS_PVARIANT "\x4C"

// ---- unpacking event arguments -------------------------------------------------------------
// A holder per parameter type: load() takes the argument (converting where needed),
// value() gives what the handler gets, store() writes a by-reference result back.
template <class T> struct AfxEventArg;

#define AFX_EVENT_ARG_BY_VALUE(T, VT, field)                                            \
    template <> struct AfxEventArg<T> {                                                 \
        VARIANT v;                                                                      \
        AfxEventArg() { ::VariantInit(&v); }                                            \
        ~AfxEventArg() { ::VariantClear(&v); }                                          \
        AfxEventArg(const AfxEventArg&) = delete;                                       \
        bool load(VARIANTARG* a) { return SUCCEEDED(::VariantChangeType(&v, a, 0, VT)); } \
        T value() { return v.field; }                                                   \
        void store() {}                                                                 \
    };
// Each holder owns a converted copy, so a long handler also accepts a VT_I2 argument or a numeric
// string. The destructor clears the copy after the call: a handler that keeps a BSTR must copy it,
// and one that keeps an interface pointer must AddRef it.
AFX_EVENT_ARG_BY_VALUE(short, VT_I2, iVal)
AFX_EVENT_ARG_BY_VALUE(long, VT_I4, lVal)
AFX_EVENT_ARG_BY_VALUE(float, VT_R4, fltVal)
AFX_EVENT_ARG_BY_VALUE(double, VT_R8, dblVal)
AFX_EVENT_ARG_BY_VALUE(BSTR, VT_BSTR, bstrVal)
AFX_EVENT_ARG_BY_VALUE(IDispatch*, VT_DISPATCH, pdispVal)
AFX_EVENT_ARG_BY_VALUE(IUnknown*, VT_UNKNOWN, punkVal)
template <> struct AfxEventArg<int> {  // BOOL
    AfxEventArg<long> l;
    bool load(VARIANTARG* a) {
        // Booleans are taken apart by hand because VariantChangeType would turn VARIANT_TRUE into
        // -1, and a handler comparing with TRUE expects 1. Masking VT_BYREF lets one test cover
        // both the direct and the by-reference form.
        if ((a->vt & ~VT_BYREF) == VT_BOOL) {
            VARIANT_BOOL b = (a->vt & VT_BYREF) ? *a->pboolVal : a->boolVal;
            // Writing the fields directly leaks nothing, since the holder's VARIANT is still empty
            // from VariantInit.
            l.v.vt = VT_I4;
            l.v.lVal = b ? TRUE : FALSE;
            return true;
        }
        return l.load(a);
    }
    int value() { return int(l.value()); }
    void store() {}
};
template <> struct AfxEventArg<bool> {
    AfxEventArg<int> i;
    bool load(VARIANTARG* a) { return i.load(a); }
    bool value() { return i.value() != 0; }
    void store() {}
};
template <> struct AfxEventArg<LPCSTR> {  // a string argument in the system code page
    AfxEventArg<BSTR> b;
    std::string s;
    bool load(VARIANTARG* a) {
        if (!b.load(a))
            return false;
        // A null BSTR is a valid empty string. The explicit length leaves the terminator out of
        // the conversion, and zero must skip it, because WideCharToMultiByte treats a zero length
        // as an error.
        int n = b.v.bstrVal ? (int)::SysStringLen(b.v.bstrVal) : 0;
        int len = n ? ::WideCharToMultiByte(CP_ACP, 0, b.v.bstrVal, n, nullptr, 0, nullptr, nullptr) : 0;
        s.assign(size_t(len), '\0');
        if (len)
            ::WideCharToMultiByte(CP_ACP, 0, b.v.bstrVal, n, &s[0], len, nullptr, nullptr);
        return true;
    }
    // Points into the holder, so it is valid only until the event call returns. Embedded zeros are
    // kept in s, but a handler reading a C string stops at the first.
    LPCSTR value() { return s.c_str(); }
    void store() {}
};
template <> struct AfxEventArg<VARIANT*> {
    VARIANT* p = nullptr;
    bool load(VARIANTARG* a) {
        // A by-reference VARIANT is unwrapped so the handler writes straight into the caller's
        // variable; any other argument is passed as it stands, without conversion.
        p = a->vt == (VT_BYREF | VT_VARIANT) ? a->pvarVal : a;
        return p != nullptr;
    }
    VARIANT* value() { return p; }
    void store() {}
};
// The type must match exactly, with no conversion, because the handler writes through the caller's
// own pointer and a converted copy would lose the result. A null pointer is refused and reported
// as a type mismatch.
#define AFX_EVENT_ARG_BY_REF(T, VT, field)                                              \
    template <> struct AfxEventArg<T*> {                                                \
        T* p = nullptr;                                                                 \
        bool load(VARIANTARG* a) {                                                      \
            if (a->vt != (VT | VT_BYREF))                                               \
                return false;                                                           \
            p = a->field;                                                               \
            return p != nullptr;                                                        \
        }                                                                               \
        T* value() { return p; }                                                        \
        void store() {}                                                                 \
    };
AFX_EVENT_ARG_BY_REF(long, VT_I4, plVal)
AFX_EVENT_ARG_BY_REF(BSTR, VT_BSTR, pbstrVal)
template <> struct AfxEventArg<short*> {  // VARIANT_BOOL* or SHORT*
    SHORT* p = nullptr;
    bool load(VARIANTARG* a) {
        // VARIANT_BOOL and SHORT are both 16 bits wide, so one pointer serves either type.
        if (a->vt == (VT_BOOL | VT_BYREF))
            p = a->pboolVal;
        else if (a->vt == (VT_I2 | VT_BYREF))
            p = a->piVal;
        return p != nullptr;
    }
    SHORT* value() { return p; }
    void store() {}
};
template <> struct AfxEventArg<int*> {  // BOOL* over a VARIANT_BOOL* (written back after the call)
    VARIANT_BOOL* p = nullptr;
    // The handler works on this 32-bit copy, since writing a BOOL through the 16-bit VARIANT_BOOL
    // would overwrite the bytes after it.
    BOOL b = FALSE;
    bool load(VARIANTARG* a) {
        if (a->vt != (VT_BOOL | VT_BYREF) || !a->pboolVal)
            return false;
        p = a->pboolVal;
        b = *p ? TRUE : FALSE;
        return true;
    }
    BOOL* value() { return &b; }
    // Turns any nonzero value into VARIANT_TRUE, so a handler that sets 1 gives the control -1. p
    // is not null here, because store runs only after every load has succeeded.
    void store() { *p = b ? VARIANT_TRUE : VARIANT_FALSE; }
};

// Strips references and top-level const, so const long& uses the long holder. A parameter type
// without a specialization fails to compile.
template <class T>
using AfxEventArgOf = AfxEventArg<std::remove_cv_t<std::remove_reference_t<T>>>;

template <class C, class R, class... Args>
BOOL AfxInvokeEventHandler(C* pThis, R (C::*pfn)(Args...), AFX_EVENT* pEvent)
{
    DISPPARAMS* dp = pEvent->m_pDispParams;
    const UINT nArgs = dp ? dp->cArgs : 0;
    // Only too few arguments is an error. A handler may declare fewer than the event sends and
    // gets the leading ones. TRUE marks the event as dealt with, and the error travels in
    // m_hResult.
    if (nArgs < sizeof...(Args)) {
        pEvent->m_hResult = DISP_E_BADPARAMCOUNT;
        return TRUE;
    }
    std::tuple<AfxEventArgOf<Args>...> holders;
    // With three arguments, parameter 0 loads rgvarg[2] and parameter 2 loads rgvarg[0]. Once a
    // load fails, the later ones are skipped and the handler is not called. With no parameters the
    // pack is empty, so a null dp is not touched.
    bool ok = true;
    // Arguments come last-to-first in DISPPARAMS.
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((ok = ok && std::get<I>(holders).load(&dp->rgvarg[nArgs - 1 - I])), ...);
    }(std::index_sequence_for<Args...>{});
    if (!ok) {
        pEvent->m_hResult = DISP_E_TYPEMISMATCH;
        return TRUE;
    }
    // Stays TRUE for a handler returning void, which has no way to decline the event.
    BOOL handled = TRUE;
    // The holders outlive the call, so the pointers and strings passed stay valid throughout it.
    // store runs after the handler returns, even when it returns FALSE; an exception from the
    // handler skips it.
    [&]<size_t... I>(std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>)
            (pThis->*pfn)(std::get<I>(holders).value()...);
        else
            handled = (pThis->*pfn)(std::get<I>(holders).value()...) ? TRUE : FALSE;
        (std::get<I>(holders).store(), ...);
    }(std::index_sequence_for<Args...>{});
    return handled;
}
