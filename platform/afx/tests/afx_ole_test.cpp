// COM side of command targets and OLE data transfer: interface maps (parts, derived
// replacement, identity, reference counts, aggregation), automation with an empty
// dispatch map, event-sink maps with argument unpacking, the data source's cache and
// the receiving data object.
#include <gtest/gtest.h>

#include <afxole.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- interface maps ------------------------------------------------------------------------------
// {6A1E0F01-5C2B-4E7D-9A61-0C3D5B7E9F01}, {...02}
const IID IID_IThingA = {0x6a1e0f01, 0x5c2b, 0x4e7d, {0x9a, 0x61, 0x0c, 0x3d, 0x5b, 0x7e, 0x9f, 0x01}};
const IID IID_IThingB = {0x6a1e0f01, 0x5c2b, 0x4e7d, {0x9a, 0x61, 0x0c, 0x3d, 0x5b, 0x7e, 0x9f, 0x02}};

struct IThingA : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Which(int* p) = 0;
};
// Owner hands back the raw address of the object a part belongs to, without a reference, so a test
// can check the owner the part worked out.
struct IThingB : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Owner(void** pp) = 0;
};

// Counts destructor runs of CThing, including those through CThing2. It is shared by the tests
// here, so a test that checks it must set it to 0 first.
int g_destroyed = 0;

// A command target offering two COM interfaces through nested part objects. A part keeps no count
// of its own: its three IUnknown methods forward to the External functions of the owner, so a
// reference taken on either part keeps the whole object alive.
class CThing : public CCmdTarget {
public:
    ~CThing() override { ++g_destroyed; }
    int m_value = 7;
    // The parts sit behind other members so the owner offset is not zero.
    BEGIN_INTERFACE_PART(ThingA, IThingA)
        STDMETHOD(Which)(int* p);
    END_INTERFACE_PART(ThingA)
    BEGIN_INTERFACE_PART(ThingB, IThingB)
        STDMETHOD(Owner)(void** pp);
    END_INTERFACE_PART(ThingB)
    DECLARE_INTERFACE_MAP()
};

// The map pairs an IID with the part that serves it. Naming CCmdTarget as the base lets a lookup
// that finds nothing here go on in the base class's map.
BEGIN_INTERFACE_MAP(CThing, CCmdTarget)
    INTERFACE_PART(CThing, IID_IThingA, ThingA)
    INTERFACE_PART(CThing, IID_IThingB, ThingB)
END_INTERFACE_MAP()

#define THING_UNKNOWN(cls, part)                                                                      \
    STDMETHODIMP_(ULONG) cls::X##part::AddRef() { METHOD_PROLOGUE(cls, part) return pThis->ExternalAddRef(); } \
    STDMETHODIMP_(ULONG) cls::X##part::Release() { METHOD_PROLOGUE(cls, part) return pThis->ExternalRelease(); } \
    STDMETHODIMP cls::X##part::QueryInterface(REFIID iid, LPVOID* ppv) {                              \
        METHOD_PROLOGUE(cls, part) return (HRESULT)pThis->ExternalQueryInterface(&iid, ppv);          \
    }
THING_UNKNOWN(CThing, ThingA)
THING_UNKNOWN(CThing, ThingB)
STDMETHODIMP CThing::XThingA::Which(int* p)
{
    // METHOD_PROLOGUE defines pThis by subtracting the part's offset inside CThing from the part's
    // own address. The class and part names must be the ones this method belongs to, or pThis
    // points to the wrong place.
    METHOD_PROLOGUE(CThing, ThingA)
    *p = pThis->m_value;
    return S_OK;
}
STDMETHODIMP CThing::XThingB::Owner(void** pp)
{
    METHOD_PROLOGUE(CThing, ThingB)
    *pp = pThis;
    return S_OK;
}

// Replaces IThingA by a part of its own; IThingB stays the base class's.
class CThing2 : public CThing {
public:
    // The part needs a name of its own, since the inherited ThingA member still exists in the
    // object beside it.
    BEGIN_INTERFACE_PART(ThingA2, IThingA)
        STDMETHOD(Which)(int* p);
    END_INTERFACE_PART(ThingA2)
    DECLARE_INTERFACE_MAP()
};
// Lookup starts with this map and then goes to CThing's. IID_IThingA is therefore found here and
// never reaches the base entry, while IID_IThingB falls through to the base part.
BEGIN_INTERFACE_MAP(CThing2, CThing)
    INTERFACE_PART(CThing2, IID_IThingA, ThingA2)
END_INTERFACE_MAP()
THING_UNKNOWN(CThing2, ThingA2)
STDMETHODIMP CThing2::XThingA2::Which(int* p)
{
    METHOD_PROLOGUE(CThing2, ThingA2)
    *p = pThis->m_value * 100;
    return S_OK;
}

TEST(AfxInterfaceMap, PartsShareOneIdentityAndCountAndFindTheirOwner)
{
    g_destroyed = 0;
    CThing* p = new CThing;
    IThingA* a = nullptr;
    IThingB* b = nullptr;
    // A successful query adds a reference, so the count goes from the creator's 1 to 2.
    ASSERT_EQ(S_OK, (HRESULT)p->InternalQueryInterface(&IID_IThingA, (void**)&a));
    // Crossing from one part to the other goes through the part's QueryInterface and the owner's
    // ExternalQueryInterface, not through the object directly.
    ASSERT_EQ(S_OK, a->QueryInterface(IID_IThingB, (void**)&b));
    int which = 0;
    a->Which(&which);
    EXPECT_EQ(7, which);
    void* owner = nullptr;
    b->Owner(&owner);
    EXPECT_EQ(static_cast<void*>(p), owner);

    IUnknown *u1 = nullptr, *u2 = nullptr;
    a->QueryInterface(IID_IUnknown, (void**)&u1);
    b->QueryInterface(IID_IUnknown, (void**)&u2);
    // COM requires that asking for IUnknown gives the same pointer whichever interface is asked,
    // because clients compare these pointers to tell objects apart.
    EXPECT_EQ(u1, u2);
    EXPECT_EQ(u1, p->GetControllingUnknown());
    IDispatch* d = nullptr;
    EXPECT_EQ(E_NOINTERFACE, a->QueryInterface(IID_IDispatch, (void**)&d));  // no automation
    EXPECT_EQ(nullptr, d);

    EXPECT_EQ(5, p->m_dwRef);  // creator + a + b + u1 + u2
    u1->Release();
    u2->Release();
    b->Release();
    a->Release();
    // Four releases take the count from 5 to 1, so the object must still exist here.
    EXPECT_EQ(0, g_destroyed);
    EXPECT_EQ(0u, p->InternalRelease());  // the creator's reference: OnFinalRelease deletes
    EXPECT_EQ(1, g_destroyed);
}

TEST(AfxInterfaceMap, DerivedClassReplacesAPartAndKeepsTheOthers)
{
    CThing2* p = new CThing2;
    IThingA* a = nullptr;
    IThingB* b = nullptr;
    ASSERT_EQ(S_OK, (HRESULT)p->InternalQueryInterface(&IID_IThingA, (void**)&a));
    ASSERT_EQ(S_OK, (HRESULT)p->InternalQueryInterface(&IID_IThingB, (void**)&b));
    int which = 0;
    a->Which(&which);
    // 7 from the inherited m_value times 100: the replacing part answered, as the base part would
    // have given 7.
    EXPECT_EQ(700, which);
    void* owner = nullptr;
    b->Owner(&owner);
    // Owner belongs to the base part and stores a CThing pointer as void*, so the expected address
    // is converted to CThing* before it loses its type.
    EXPECT_EQ(static_cast<void*>(static_cast<CThing*>(p)), owner);
    a->Release();
    b->Release();
    p->InternalRelease();
}

// An outer object: counts what reaches it and answers IThingA with the inner part.
struct Outer : public IUnknown {
    // Starts at 1 for the test's own hold. The object lives on the stack, so Release below just
    // counts down and deletes nothing.
    long refs = 1;
    int queries = 0;
    CThing* inner = nullptr;
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override {
        ++queries;
        // The outer object answers IUnknown with itself, which gives the aggregate one identity.
        // Other interfaces go to the inner object's InternalQueryInterface, which reads the inner
        // map. Calling ExternalQueryInterface instead would come straight back here and recurse
        // without end.
        if (IsEqualIID(iid, IID_IUnknown)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return (HRESULT)inner->InternalQueryInterface(&iid, ppv);
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)++refs; }
    STDMETHOD_(ULONG, Release)() override { return (ULONG)--refs; }
};

TEST(AfxInterfaceMap, AggregatedPartsDelegateToTheOuterObject)
{
    Outer outer;
    CThing* p = new CThing;
    outer.inner = p;
    // Set before a part is handed out, so that the references on parts are counted by the outer
    // object from the first one on. The link itself adds no reference: outer.refs is still 1 until
    // the query below.
    p->m_pOuterUnknown = &outer;
    EXPECT_EQ(&outer, p->GetControllingUnknown());
    IThingB* b = nullptr;
    // Asking the inner object directly bypasses Outer::QueryInterface, so outer.queries stays 0
    // until b is queried.
    ASSERT_EQ(S_OK, (HRESULT)p->InternalQueryInterface(&IID_IThingB, (void**)&b));
    EXPECT_EQ(2, outer.refs);  // the part's reference went to the outer object
    // The inner count still holds just the creator's reference, although a part is in use.
    EXPECT_EQ(1, p->m_dwRef);
    IUnknown* u = nullptr;
    ASSERT_EQ(S_OK, b->QueryInterface(IID_IUnknown, (void**)&u));  // through the outer object
    EXPECT_EQ(&outer, u);
    EXPECT_EQ(1, outer.queries);
    u->Release();
    b->Release();
    EXPECT_EQ(1, outer.refs);
    // The parts are released by now. The link to the outer object is cut, then the creator's
    // reference, the last one, ends the inner object.
    p->m_pOuterUnknown = nullptr;
    p->InternalRelease();
}

TEST(AfxInterfaceMap, AutomationOffersAnEmptyDispatch)
{
    CThing* p = new CThing;
    // Without EnableAutomation there is no dispatch interface to hand out. FALSE asks for the
    // pointer without adding a reference, TRUE below adds one that must be released.
    EXPECT_EQ(nullptr, p->GetIDispatch(FALSE));
    p->EnableAutomation();
    IDispatch* d = p->GetIDispatch(TRUE);
    ASSERT_NE(nullptr, d);
    IDispatch* q = nullptr;
    ASSERT_EQ(S_OK, p->GetControllingUnknown()->QueryInterface(IID_IDispatch, (void**)&q));
    EXPECT_EQ(d, q);
    // Preset to a value other than 0, so that the 0 expected below proves the call wrote it.
    UINT n = 99;
    EXPECT_EQ(S_OK, d->GetTypeInfoCount(&n));
    EXPECT_EQ(0u, n);
    LPOLESTR name = const_cast<LPOLESTR>(L"Anything");
    DISPID id = 0;
    EXPECT_EQ(DISP_E_UNKNOWNNAME, d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id));
    DISPPARAMS none{};
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, d->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
    q->Release();
    d->Release();
    // The references from GetIDispatch(TRUE) and from the query are both returned: 1 + 2 - 2 = 1.
    EXPECT_EQ(1, p->m_dwRef);
    p->InternalRelease();
}

// ---- event-sink maps ------------------------------------------------------------------------------
class CEventHost : public CCmdTarget {
public:
    // One record for a handler call that takes arguments: how is 1 from OnThree and 2 from
    // OnRange. The text is copied, but var stays a bare pointer, good for comparing addresses
    // while the caller's VARIANT lives.
    struct Seen {
        UINT how;
        long number;
        std::string text;
        VARIANT* var;
    };
    std::vector<Seen> seen;
    void OnThree(long n, LPCSTR text, BOOL* pCancel, VARIANT* v) {
        seen.push_back({1, n, text, v});
        *pCancel = TRUE;
    }
    // Takes the event's argument alone, without the control id, so a record does not tell which
    // control of the range fired.
    void OnRange(short s) { seen.push_back({2, s, {}, nullptr}); }
    // Returning FALSE declines the event. It leaves no record, so the size of seen must not
    // change.
    BOOL OnDeclined() { return FALSE; }
    DECLARE_EVENTSINK_MAP()
};
// An entry matches by control id, or a range of ids, and by the event's dispatch id. The VTS list
// must name the handler's parameters in their order, because the arguments are unpacked by that
// list and not by the handler's C++ signature.
BEGIN_EVENTSINK_MAP(CEventHost, CCmdTarget)
    ON_EVENT(CEventHost, 10, 250, OnThree, VTS_I4 VTS_BSTR VTS_PBOOL VTS_PVARIANT)
    ON_EVENT_RANGE(CEventHost, 20, 29, 5, OnRange, VTS_I2)
    ON_EVENT(CEventHost, 10, 6, OnDeclined, VTS_NONE)
END_EVENTSINK_MAP()

TEST(AfxEventSinkMap, ArgumentsArriveTypedAndResultsGoBack)
{
    CEventHost host;
    // Arguments last-to-first, as a control sends them.
    VARIANT args[4];
    for (VARIANT& v : args)
        ::VariantInit(&v);
    VARIANT inner;
    ::VariantInit(&inner);
    inner.vt = VT_I4;
    inner.lVal = 99;
    // Being first in the array, this is the handler's last parameter, v. The pointer must arrive
    // unchanged, as the comparison with &inner checks later.
    args[0].vt = VT_BYREF | VT_VARIANT;
    args[0].pvarVal = &inner;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    // VARIANT_BOOL is 16 bits with true as -1, BOOL is 32 bits with TRUE as 1. The handler's BOOL*
    // therefore cannot point at cancel itself, and its result has to be converted back after the
    // call.
    args[1].vt = VT_BYREF | VT_BOOL;
    args[1].pboolVal = &cancel;
    args[2].vt = VT_BSTR;
    args[2].bstrVal = ::SysAllocString(L"Gr\u00fc\u00dfe");
    args[3].vt = VT_I2;  // converted to the handler's long
    args[3].iVal = 42;
    DISPPARAMS dp{args, nullptr, 4, 0};

    AFX_EVENT ev;
    ev.m_dispid = 250;
    ev.m_pDispParams = &dp;
    EXPECT_TRUE(host.OnEvent(10, &ev, nullptr));
    EXPECT_EQ(S_OK, ev.m_hResult);
    ASSERT_EQ(1u, host.seen.size());
    EXPECT_EQ(42, host.seen[0].number);
    // The literal is split before the e, because e is a hex digit and would otherwise be read as
    // part of the \xdf escape.
    EXPECT_EQ("Gr\xfc\xdf" "e", host.seen[0].text);
    EXPECT_EQ(&inner, host.seen[0].var);
    EXPECT_EQ(VARIANT_TRUE, cancel);  // BOOL* written back as VARIANT_BOOL

    // Another control id, another event, too few or unfit arguments, a declining handler.
    AFX_EVENT other;
    other.m_dispid = 250;
    other.m_pDispParams = &dp;
    // No map entry names control 11, so the event goes unhandled even though its dispatch id is
    // known.
    EXPECT_FALSE(host.OnEvent(11, &other, nullptr));
    DISPPARAMS two{args, nullptr, 2, 0};
    AFX_EVENT few;
    few.m_dispid = 250;
    few.m_pDispParams = &two;
    // Control and event match OnThree, but it needs four arguments and gets two. The failure is
    // reported in m_hResult, and the handler must not run.
    host.OnEvent(10, &few, nullptr);
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, few.m_hResult);
    VARIANT bad;
    // Control 25 lies in the range 20 to 29, whose handler wants a short. This text is no number,
    // so the conversion fails with a type mismatch.
    bad.vt = VT_BSTR;
    bad.bstrVal = ::SysAllocString(L"kein Wert");
    DISPPARAMS oneBad{&bad, nullptr, 1, 0};
    AFX_EVENT unfit;
    unfit.m_dispid = 5;
    unfit.m_pDispParams = &oneBad;
    host.OnEvent(25, &unfit, nullptr);
    EXPECT_EQ(DISP_E_TYPEMISMATCH, unfit.m_hResult);
    DISPPARAMS none{};
    AFX_EVENT declined;
    declined.m_dispid = 6;
    declined.m_pDispParams = &none;
    EXPECT_FALSE(host.OnEvent(10, &declined, nullptr));
    // Still the one record from the first call: none of the failed events reached OnThree or
    // OnRange.
    EXPECT_EQ(1u, host.seen.size());

    VARIANT n;
    n.vt = VT_I2;
    n.iVal = -3;
    DISPPARAMS oneShort{&n, nullptr, 1, 0};
    AFX_EVENT ranged;
    ranged.m_dispid = 5;
    ranged.m_pDispParams = &oneShort;
    // 29 is the last id of the range, which shows that the upper end belongs to it.
    EXPECT_TRUE(host.OnEvent(29, &ranged, nullptr));
    ASSERT_EQ(2u, host.seen.size());
    EXPECT_EQ(-3, host.seen[1].number);
    ::VariantClear(&bad);
    ::VariantClear(&args[2]);
}

// ---- the data source and the data object --------------------------------------------------------
HGLOBAL GlobalText(const char* s)
{
    // The terminating zero is counted in, as CF_TEXT data ends with one.
    size_t n = std::strlen(s) + 1;
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(::GlobalLock(h), s, n);
    ::GlobalUnlock(h);
    return h;
}

// Copies the text out and leaves the block with its owner. GlobalSize may be larger than the size
// asked for, so the copy stops at the first zero, or at the block's end if there is none.
std::string GlobalString(HGLOBAL h)
{
    const char* p = static_cast<const char*>(::GlobalLock(h));
    std::string s(p, ::strnlen(p, ::GlobalSize(h)));
    ::GlobalUnlock(h);
    return s;
}

TEST(AfxDataSource, CacheOffersCopiesAndAnswersQueries)
{
    ASSERT_TRUE(AfxOleInit());
    COleDataSource* src = new COleDataSource;
    HGLOBAL cached = GlobalText("erster Text");
    // The block belongs to the source from here on, so the test neither uses nor frees the handle
    // again.
    src->CacheGlobalData(CF_TEXT, cached);
    src->CacheGlobalData(CF_TEXT, GlobalText("zweiter Text"));  // replaces the first block
    IDataObject* obj = src->GetDataObject();
    ASSERT_NE(nullptr, obj);
    // GetDataObject adds no reference. This one keeps the source alive after its creator lets go
    // further down, and is later handed to the COleDataObject.
    obj->AddRef();

    // The requested tymed is a set of bits, and one shared bit is enough: HGLOBAL with ISTREAM
    // succeeds. A known format on the wrong medium and an unknown format give different errors.
    struct Query {
        CLIPFORMAT cf;
        DWORD tymed;
        HRESULT expected;
    } const queries[] = {
        {CF_TEXT, TYMED_HGLOBAL, S_OK},
        {CF_TEXT, TYMED_HGLOBAL | TYMED_ISTREAM, S_OK},
        {CF_TEXT, TYMED_ISTREAM, DV_E_TYMED},
        {CF_BITMAP, TYMED_GDI, DV_E_FORMATETC},
    };
    for (const Query& q : queries) {
        FORMATETC f{q.cf, nullptr, DVASPECT_CONTENT, -1, q.tymed};
        EXPECT_EQ(q.expected, obj->QueryGetData(&f)) << q.cf << "/" << q.tymed;
    }

    FORMATETC f{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM stg{};
    ASSERT_EQ(S_OK, obj->GetData(&f, &stg));
    EXPECT_EQ(DWORD(TYMED_HGLOBAL), stg.tymed);
    EXPECT_EQ("zweiter Text", GlobalString(stg.hGlobal));
    ::ReleaseStgMedium(&stg);  // a copy: the source's block stays

    IEnumFORMATETC* en = nullptr;
    ASSERT_EQ(S_OK, obj->EnumFormatEtc(DATADIR_GET, &en));
    std::vector<CLIPFORMAT> offered;
    FORMATETC e;
    while (en->Next(1, &e, nullptr) == S_OK)
        offered.push_back(e.cfFormat);
    en->Release();
    // CF_TEXT was cached twice but is offered once, since the second block took the place of the
    // first.
    EXPECT_EQ(std::vector<CLIPFORMAT>{CF_TEXT}, offered);

    // The plain source refuses data it is given.
    FORMATETC other{(CLIPFORMAT)::RegisterClipboardFormatA("AfxOleTestFormat"), nullptr, DVASPECT_CONTENT, -1,
                    TYMED_HGLOBAL};
    STGMEDIUM given{};
    given.tymed = TYMED_HGLOBAL;
    given.hGlobal = GlobalText("x");
    // With FALSE as the last argument the medium stays the caller's, which is why the test
    // releases it itself.
    EXPECT_EQ(DV_E_FORMATETC, obj->SetData(&other, &given, FALSE));
    ::ReleaseStgMedium(&given);

    // The receiving side, after the creator let go of the source.
    src->InternalRelease();
    COleDataObject data;
    // TRUE passes the reference taken with AddRef on to data, so obj gets no Release of its own in
    // this test.
    data.Attach(obj, TRUE);
    EXPECT_TRUE(data.IsDataAvailable(CF_TEXT));
    EXPECT_FALSE(data.IsDataAvailable(CF_BITMAP));
    // The block returned is the caller's and has to be freed.
    HGLOBAL h = data.GetGlobalData(CF_TEXT);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ("zweiter Text", GlobalString(h));
    ::GlobalFree(h);
    EXPECT_EQ(nullptr, data.GetGlobalData(CF_BITMAP));
    // Starts the enumeration that GetNextFormat steps through. With one format cached, the second
    // step must fail.
    data.BeginEnumFormats();
    FORMATETC next;
    EXPECT_TRUE(data.GetNextFormat(&next));
    EXPECT_EQ(CF_TEXT, next.cfFormat);
    EXPECT_FALSE(data.GetNextFormat(&next));
    data.Release();  // the last reference: the source goes with its cache
}

TEST(AfxOleInit, SecondCallOnTheThreadIsHarmless)
{
    EXPECT_TRUE(AfxOleInit());
    EXPECT_TRUE(AfxOleInit());
    // OLE works (clipboard formats, drag and drop need it): a data object can be created.
    IDataObject* obj = nullptr;
    EXPECT_EQ(S_OK, ::CreateDataAdviseHolder((IDataAdviseHolder**)&obj));
    if (obj)
        obj->Release();
    EXPECT_TRUE(AfxOleGetUserCtrl());
    AfxOleSetUserCtrl(FALSE);
    EXPECT_FALSE(AfxOleGetUserCtrl());
    // The flag outlives the test, so it goes back to the TRUE found above.
    AfxOleSetUserCtrl(TRUE);
}

}  // namespace
