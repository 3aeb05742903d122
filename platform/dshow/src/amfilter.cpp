// CBaseFilter, the pin and media type enumerators, and the pins.
#include "streams.h"

namespace {

// Returns a copy made with new[], to be freed with delete[]. NULL comes back for a NULL name and
// also when memory runs out, so code that reads a stored name has to test it first.
WCHAR* CopyWide(LPCWSTR p)
{
    if (p == NULL)
        return NULL;
    size_t n = wcslen(p) + 1;
    WCHAR* q = new (std::nothrow) WCHAR[n];
    if (q)
        CopyMemory(q, p, n * sizeof(WCHAR));
    return q;
}

// Failures that only say "not this type" while agreeing a type.
bool IsTypeRefusal(HRESULT hr)
{
    // TryMediaTypes uses the answer to tell a plain refusal from a failure worth reporting, such
    // as E_OUTOFMEMORY.
    return hr == E_FAIL || hr == E_INVALIDARG || hr == S_FALSE || hr == VFW_E_TYPE_NOT_ACCEPTED ||
           hr == VFW_E_NO_ACCEPTABLE_TYPES || hr == VFW_E_INVALIDMEDIATYPE || hr == VFW_E_INVALIDSUBTYPE;
}

// What the pin and the media type enumerators share: a reference count, QueryInterface for
// their one interface, the argument checks at the head of Next, and Clone.
template <class Interface>
HRESULT EnumQueryInterface(Interface* self, REFIID own, REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, own) || IsEqualIID(riid, IID_IUnknown)) {
        *ppv = self;
        self->AddRef();
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}

template <class Enum>
ULONG EnumRelease(Enum* self, volatile LONG& ref)
{
    // The count is taken into a local because ref is a member of the object that the delete
    // destroys.
    LONG l = InterlockedDecrement(&ref);
    if (l == 0)
        delete self;
    return (ULONG)l;
}

// S_OK when Next may go on: an array, a count for more than one item, the enumerator in step.
HRESULT EnumNextArgs(const void* items, ULONG count, ULONG* pcFetched, BOOL outOfSync)
{
    CheckPointer(items, E_POINTER);
    // A caller that asks for more than one item must pass pcFetched, or it could not tell how many
    // came; for a single item the result code says it.
    if (pcFetched != NULL)
        *pcFetched = 0;
    else if (count > 1)
        return E_INVALIDARG;
    // Tested after the count was zeroed, so a caller that gets this error also sees that no items
    // came.
    if (outOfSync)
        return VFW_E_ENUM_OUT_OF_SYNC;
    return S_OK;
}

// A copy at the same place: `make` builds it.
template <class Interface, class Make>
HRESULT EnumClone(Interface** ppEnum, BOOL outOfSync, Make make)
{
    CheckPointer(ppEnum, E_POINTER);
    *ppEnum = NULL;
    if (outOfSync)
        return VFW_E_ENUM_OUT_OF_SYNC;
    Interface* p = make();
    if (p == NULL)
        return E_OUTOFMEMORY;
    // The new enumerator starts with a count of zero, so this gives the caller its one reference.
    p->AddRef();
    *ppEnum = p;
    return S_OK;
}

}  // namespace

// ======================================================================================
// CBaseFilter
// ======================================================================================
CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid)
    : CUnknown(pName, pUnk),
      m_State(State_Stopped),
      m_pClock(NULL),
      m_clsid(clsid),
      m_pLock(pLock),
      m_pName(NULL),
      m_pGraph(NULL),
      m_pSink(NULL),
      m_PinVersion(1) {}

CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT*)
    : CBaseFilter(pName, pUnk, pLock, clsid) {}

// Of the clock, the graph and the sink, the clock is the one held with a reference, so it is the
// one released here.
CBaseFilter::~CBaseFilter()
{
    delete[] m_pName;
    if (m_pClock)
        m_pClock->Release();
}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    // IBaseFilter derives from IMediaFilter, which derives from IPersist, so one pointer serves
    // all three.
    if (IsEqualIID(riid, IID_IBaseFilter) || IsEqualIID(riid, IID_IMediaFilter) || IsEqualIID(riid, IID_IPersist))
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    if (IsEqualIID(riid, IID_IAMovieSetup))
        return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID)
{
    CheckPointer(pClsID, E_POINTER);
    *pClsID = m_clsid;
    return S_OK;
}

// Takes no lock: CRenderedInputPin::EndOfStream calls this with m_csComplete held, while Run holds
// the filter lock and then takes m_csComplete in the pin. Locking here could make the two threads
// wait for each other.
STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* State)
{
    CheckPointer(State, E_POINTER);
    *State = m_State;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock)
{
    CAutoLock cObjectLock(m_pLock);
    // The new clock gets its reference before the old one loses its own, so setting the same clock
    // again cannot free it in between. NULL just drops the clock.
    if (pClock)
        pClock->AddRef();
    if (m_pClock)
        m_pClock->Release();
    m_pClock = pClock;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock)
{
    CheckPointer(pClock, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    *pClock = m_pClock;
    if (m_pClock)
        m_pClock->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::Stop()
{
    CAutoLock cObjectLock(m_pLock);
    HRESULT hr = S_OK;
    // Every connected pin gets Inactive, even after one failed.
    if (m_State != State_Stopped) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin == NULL || !pPin->IsConnected())
                continue;
            HRESULT hrTmp = pPin->Inactive();
            if (FAILED(hrTmp) && SUCCEEDED(hr))
                hr = hrTmp;
        }
    }
    // Set even when a pin failed: the caller gets the first error, and the filter still counts as
    // stopped.
    m_State = State_Stopped;
    return hr;
}

STDMETHODIMP CBaseFilter::Pause()
{
    CAutoLock cObjectLock(m_pLock);
    // Pins are activated on the way up from stopped. Coming from running, just the state changes,
    // since the pins are already active.
    if (m_State == State_Stopped) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin == NULL || !pPin->IsConnected())
                continue;
            HRESULT hr = pPin->Active();
            if (FAILED(hr))
                return hr;
        }
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart)
{
    CAutoLock cObjectLock(m_pLock);
    // Stored before the pins run, so StreamTime already counts from the new start if a pin asks
    // for it.
    m_tStart = tStart;
    if (m_State == State_Stopped) {
        // A stopped filter goes through Pause first, so a pin sees Active before Run. Pause takes
        // the filter lock a second time, which a critical section allows on the same thread.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    if (m_State != State_Running) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin == NULL || !pPin->IsConnected())
                continue;
            HRESULT hr = pPin->Run(tStart);
            if (FAILED(hr))
                return hr;
        }
    }
    m_State = State_Running;
    return S_OK;
}

// Stream time is clock time minus the start given to Run: with the clock at 5000 and a start of
// 3000 the result is 2000.
HRESULT CBaseFilter::StreamTime(CRefTime& rtStream)
{
    if (m_pClock == NULL)
        return VFW_E_NO_CLOCK;
    REFERENCE_TIME rt = 0;
    HRESULT hr = m_pClock->GetTime(&rt);
    if (FAILED(hr))
        return hr;
    rtStream = rt - m_tStart.m_time;
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum)
{
    CheckPointer(ppEnum, E_POINTER);
    *ppEnum = new (std::nothrow) CEnumPins(this, NULL);
    if (*ppEnum == NULL)
        return E_OUTOFMEMORY;
    (*ppEnum)->AddRef();
    return S_OK;
}

// Compares with the pin's stored name exactly, case included. The pin found goes out with a
// reference for the caller to release.
STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin)
{
    CheckPointer(ppPin, E_POINTER);
    CheckPointer(Id, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    int iCount = GetPinCount();
    for (int i = 0; i < iCount; i++) {
        CBasePin* pPin = GetPin(i);
        if (pPin != NULL && pPin->Name() != NULL && wcscmp(pPin->Name(), Id) == 0) {
            *ppPin = pPin;
            pPin->AddRef();
            return S_OK;
        }
    }
    *ppPin = NULL;
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo)
{
    CheckPointer(pInfo, E_POINTER);
    if (m_pName) {
        wcsncpy(pInfo->achName, m_pName, MAX_FILTER_NAME - 1);
        // wcsncpy adds no terminator when the name fills the space, so the last character is set
        // by hand.
        pInfo->achName[MAX_FILTER_NAME - 1] = 0;
    } else {
        pInfo->achName[0] = 0;
    }
    pInfo->pGraph = m_pGraph;
    if (m_pGraph)
        m_pGraph->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName)
{
    CAutoLock cObjectLock(m_pLock);
    // The graph holds the filter; the filter keeps the graph without a reference.
    m_pGraph = pGraph;
    m_pSink = NULL;
    // A NULL graph means the filter is leaving: the sink then stays NULL and NotifyEvent answers
    // E_NOTIMPL.
    if (m_pGraph) {
        IMediaEventSink* pSink = NULL;
        if (SUCCEEDED(m_pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&pSink)))) {
            m_pSink = pSink;
            // The reference from the query is dropped at once. The sink is an interface of the
            // graph itself, and keeping it would hold graph and filter alive in a circle.
            pSink->Release();
        }
    }
    delete[] m_pName;
    m_pName = CopyWide(pName);
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

HRESULT CBaseFilter::NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2)
{
    IMediaEventSink* pSink = m_pSink;
    if (pSink == NULL)
        return E_NOTIMPL;
    // EC_COMPLETE carries the filter that sends it, so whatever the caller passed as the second
    // parameter is replaced.
    if (EventCode == EC_COMPLETE)
        EventParam2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    return pSink->Notify(EventCode, EventParam1, EventParam2);
}

// IFilterGraph2 is preferred because ReconnectEx can be given a type. The older Reconnect has no
// place for one, so pmt is dropped on that path.
HRESULT CBaseFilter::ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt)
{
    CAutoLock cObjectLock(m_pLock);
    if (m_pGraph == NULL)
        return E_NOINTERFACE;
    IFilterGraph2* pGraph2 = NULL;
    if (SUCCEEDED(m_pGraph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&pGraph2)))) {
        HRESULT hr = pGraph2->ReconnectEx(pPin, pmt);
        pGraph2->Release();
        return hr;
    }
    return m_pGraph->Reconnect(pPin);
}

// S_FALSE means there is no setup data to register. COM must already be initialised on the calling
// thread, as CoCreateInstance is called without doing so here.
STDMETHODIMP CBaseFilter::Register()
{
    const AMOVIESETUP_FILTER* psetupdata = GetSetupData();
    if (psetupdata == NULL)
        return S_FALSE;
    IFilterMapper2* pFM2 = NULL;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, NULL, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&pFM2));
    if (FAILED(hr))
        return hr;
    hr = AMovieSetupRegisterFilter2(psetupdata, pFM2, TRUE);
    pFM2->Release();
    return hr;
}

// Takes the same path as Register; the FALSE in the last call is what removes the entry instead of
// adding it.
STDMETHODIMP CBaseFilter::Unregister()
{
    const AMOVIESETUP_FILTER* psetupdata = GetSetupData();
    if (psetupdata == NULL)
        return S_FALSE;
    IFilterMapper2* pFM2 = NULL;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, NULL, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&pFM2));
    if (FAILED(hr))
        return hr;
    hr = AMovieSetupRegisterFilter2(psetupdata, pFM2, FALSE);
    pFM2->Release();
    return hr;
}

// ======================================================================================
// CEnumPins
// ======================================================================================
CEnumPins::CEnumPins(CBaseFilter* pFilter, CEnumPins* pEnumPins)
    : m_Position(0), m_PinCount(0), m_pFilter(pFilter), m_Version(0), m_cRef(0)
{
    // Keeps the filter alive as long as the enumerator exists; the destructor gives the reference
    // back.
    m_pFilter->AddRef();
    if (pEnumPins == NULL) {
        m_Version = m_pFilter->GetPinVersion();
        m_PinCount = m_pFilter->GetPinCount();
    } else {
        // A clone takes over the version as well as the place, so it goes out of sync at the same
        // moment as its source.
        m_Position = pEnumPins->m_Position;
        m_PinCount = pEnumPins->m_PinCount;
        m_Version = pEnumPins->m_Version;
    }
}

CEnumPins::~CEnumPins() { m_pFilter->Release(); }

STDMETHODIMP CEnumPins::QueryInterface(REFIID riid, void** ppv)
{
    return EnumQueryInterface(static_cast<IEnumPins*>(this), IID_IEnumPins, riid, ppv);
}

STDMETHODIMP_(ULONG) CEnumPins::AddRef() { return (ULONG)InterlockedIncrement(&m_cRef); }

STDMETHODIMP_(ULONG) CEnumPins::Release() { return EnumRelease(this, m_cRef); }

// Fills ppPins with references the caller must release. Asking for 3 pins when 2 are left returns
// those 2, sets *pcFetched to 2 and answers S_FALSE.
STDMETHODIMP CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched)
{
    HRESULT hr = EnumNextArgs(ppPins, cPins, pcFetched, AreWeOutOfSync());
    if (hr != S_OK)
        return hr;

    ULONG cFetched = 0;
    while (cFetched < cPins && m_Position < m_PinCount) {
        CBasePin* pPin = m_pFilter->GetPin(m_Position++);
        if (pPin == NULL)
            break;
        ppPins[cFetched] = pPin;
        pPin->AddRef();
        cFetched++;
    }
    if (pcFetched != NULL)
        *pcFetched = cFetched;
    return cFetched == cPins ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG cPins)
{
    if (AreWeOutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    // The position does not pass m_PinCount, so the difference cannot be negative. With 2 pins
    // left, skipping 3 moves to the end and gives S_FALSE.
    ULONG left = (ULONG)(m_PinCount - m_Position);
    if (cPins > left) {
        m_Position = m_PinCount;
        return S_FALSE;
    }
    m_Position += (int)cPins;
    return S_OK;
}

// Takes the filter's present version and count, so an enumerator that was out of sync works again,
// from the first pin.
STDMETHODIMP CEnumPins::Refresh()
{
    m_Version = m_pFilter->GetPinVersion();
    m_PinCount = m_pFilter->GetPinCount();
    m_Position = 0;
    return S_OK;
}

STDMETHODIMP CEnumPins::Reset() { return Refresh(); }

STDMETHODIMP CEnumPins::Clone(IEnumPins** ppEnum)
{
    return EnumClone(ppEnum, AreWeOutOfSync(), [this]() -> IEnumPins* { return new (std::nothrow) CEnumPins(m_pFilter, this); });
}

// ======================================================================================
// CEnumMediaTypes
// ======================================================================================
CEnumMediaTypes::CEnumMediaTypes(CBasePin* pPin, CEnumMediaTypes* pEnumMediaTypes)
    : m_Position(0), m_pPin(pPin), m_Version(0), m_cRef(0)
{
    // A pin passes its references on to its filter, so this holds the filter as well.
    m_pPin->AddRef();
    if (pEnumMediaTypes == NULL) {
        m_Version = m_pPin->GetMediaTypeVersion();
    } else {
        m_Position = pEnumMediaTypes->m_Position;
        m_Version = pEnumMediaTypes->m_Version;
    }
}

CEnumMediaTypes::~CEnumMediaTypes() { m_pPin->Release(); }

// A difference means the pin's version has changed since this enumerator took it; Next, Skip and
// Clone then refuse until Reset takes the new one.
BOOL CEnumMediaTypes::AreWeOutOfSync() { return m_pPin->GetMediaTypeVersion() != m_Version; }

STDMETHODIMP CEnumMediaTypes::QueryInterface(REFIID riid, void** ppv)
{
    return EnumQueryInterface(static_cast<IEnumMediaTypes*>(this), IID_IEnumMediaTypes, riid, ppv);
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::AddRef() { return (ULONG)InterlockedIncrement(&m_cRef); }

STDMETHODIMP_(ULONG) CEnumMediaTypes::Release() { return EnumRelease(this, m_cRef); }

// The pin gives no count: types are fetched by index until GetMediaType answers something other
// than S_OK. The usual end, VFW_S_NO_MORE_ITEMS, is a success code, so a test with SUCCEEDED would
// not stop there. The types handed out are copies for the caller to free.
STDMETHODIMP CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched)
{
    HRESULT hr = EnumNextArgs(ppMediaTypes, cMediaTypes, pcFetched, AreWeOutOfSync());
    if (hr != S_OK)
        return hr;

    ULONG cFetched = 0;
    while (cFetched < cMediaTypes) {
        CMediaType cmt;
        hr = m_pPin->GetMediaType(m_Position, &cmt);
        if (hr != S_OK)
            break;
        m_Position++;
        AM_MEDIA_TYPE* pmt = CreateMediaType(&cmt);
        if (pmt == NULL)
            break;
        ppMediaTypes[cFetched++] = pmt;
    }
    if (pcFetched != NULL)
        *pcFetched = cFetched;
    return cFetched == cMediaTypes ? S_OK : S_FALSE;
}

// Walks by fetching the types one at a time, as there is no count to compare with. When the list
// ends early, the steps already taken are kept.
STDMETHODIMP CEnumMediaTypes::Skip(ULONG cMediaTypes)
{
    if (AreWeOutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    while (cMediaTypes > 0) {
        CMediaType cmt;
        if (m_pPin->GetMediaType(m_Position, &cmt) != S_OK)
            return S_FALSE;
        m_Position++;
        cMediaTypes--;
    }
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset()
{
    m_Position = 0;
    m_Version = m_pPin->GetMediaTypeVersion();
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum)
{
    return EnumClone(ppEnum, AreWeOutOfSync(),
                     [this]() -> IEnumMediaTypes* { return new (std::nothrow) CEnumMediaTypes(m_pPin, this); });
}

// ======================================================================================
// CBasePin
// ======================================================================================
CBasePin::CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT*, LPCWSTR pName,
                   PIN_DIRECTION dir)
    : CUnknown(pObjectName, NULL),
      m_pName(CopyWide(pName)),
      m_Connected(NULL),
      m_dir(dir),
      m_pLock(pLock),
      m_bRunTimeError(false),
      m_bCanReconnectWhenActive(false),
      m_bTryMyTypesFirst(false),
      m_pFilter(pFilter),
      m_pQSink(NULL),
      m_TypeVersion(1),
      m_tStart(),
      m_tStop((REFERENCE_TIME)MAXLONGLONG),
      m_dRate(1.0) {}

CBasePin::~CBasePin()
{
    // The owner disconnects before deleting; a reference left here is dropped.
    if (m_Connected) {
        m_Connected->Release();
        m_Connected = NULL;
    }
    delete[] m_pName;
}

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IPin))
        return GetInterface(static_cast<IPin*>(this), ppv);
    if (IsEqualIID(riid, IID_IQualityControl))
        return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// A pin lives as long as its filter.
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef()
{
    // The pin's own count is kept up but decides nothing here: the reference goes to the filter,
    // whose count is also what is returned. A pin is therefore deleted by its owner and not by its
    // last Release.
    InterlockedIncrement(&m_cRef);
    return m_pFilter->AddRef();
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease()
{
    InterlockedDecrement(&m_cRef);
    return m_pFilter->Release();
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt)
{
    return m_mt.Set(*pmt);
}

// A connection needs one input and one output, so a pin of the same direction is refused. pPin
// must not be NULL; Connect and ReceiveConnection have tested it before.
HRESULT CBasePin::CheckConnect(IPin* pPin)
{
    PIN_DIRECTION pd;
    HRESULT hr = pPin->QueryDirection(&pd);
    if (FAILED(hr))
        return hr;
    if (pd == m_dir)
        return VFW_E_INVALID_DIRECTION;
    return S_OK;
}

// The base pin offers no types of its own. Position 0 already gives VFW_S_NO_MORE_ITEMS, which
// ends an enumeration; a negative position is an error.
HRESULT CBasePin::GetMediaType(int iPosition, CMediaType*)
{
    return iPosition < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

// Tries one type from start to finish: check the other pin, check and set the type, let the other
// pin accept, then complete. A failure ends with BreakConnect and m_Connected empty, so the caller
// can go on to the next type.
HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt)
{
    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr)) {
        // CheckConnect may already have picked something up, such as the output pin's
        // IMemInputPin, so it is undone even though nothing was connected.
        BreakConnect();
        return hr;
    }

    hr = CheckMediaType(pmt);
    if (hr == S_OK) {
        hr = SetMediaType(pmt);
        if (SUCCEEDED(hr)) {
            // Set before ReceiveConnection, so this pin already counts as connected while the
            // other pin and CompleteConnect do their part.
            m_Connected = pReceivePin;
            m_Connected->AddRef();
            hr = pReceivePin->ReceiveConnection(static_cast<IPin*>(this), pmt);
            if (SUCCEEDED(hr)) {
                hr = CompleteConnect(pReceivePin);
                if (SUCCEEDED(hr))
                    return hr;
                // The other pin has accepted by now and must be told to let go; the steps further
                // down undo just this side.
                pReceivePin->Disconnect();
            }
        }
    } else if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) {
        // S_FALSE from CheckMediaType is a success code but no acceptance. Without this change the
        // caller would take it for a finished connection.
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    }

    if (m_Connected) {
        m_Connected->Release();
        m_Connected = NULL;
    }
    BreakConnect();
    return hr;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum)
{
    HRESULT hr = pEnum->Reset();
    if (FAILED(hr))
        return hr;

    HRESULT hrFailure = S_OK;
    for (;;) {
        AM_MEDIA_TYPE* pMediaType = NULL;
        ULONG ulFetched = 0;
        hr = pEnum->Next(1, &pMediaType, &ulFetched);
        if (hr != S_OK || ulFetched != 1 || pMediaType == NULL) {
            if (pMediaType)
                DeleteMediaType(pMediaType);
            break;
        }
        const CMediaType* pCandidate = static_cast<const CMediaType*>(pMediaType);
        // A partly specified type from the caller narrows the list; with NULL each listed type is
        // tried.
        if (pmt == NULL || pCandidate->MatchesPartial(pmt)) {
            hr = AttemptConnection(pReceivePin, pCandidate);
            if (SUCCEEDED(hr)) {
                DeleteMediaType(pMediaType);
                return S_OK;
            }
            // Remember the first failure that was about more than the type.
            if (hrFailure == S_OK && !IsTypeRefusal(hr))
                hrFailure = hr;
        }
        DeleteMediaType(pMediaType);
    }
    // If several types were refused and one try ended in E_OUTOFMEMORY, the caller gets
    // E_OUTOFMEMORY and not the general answer that no type fits.
    return hrFailure != S_OK ? hrFailure : VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt)
{
    // A fully specified type leaves nothing to agree on, so it is tried alone and neither pin's
    // list is used.
    if (pmt != NULL && !pmt->IsPartiallySpecified())
        return AttemptConnection(pReceivePin, pmt);

    HRESULT hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
    // Two rounds, one for each pin's list. With m_bTryMyTypesFirst false, own is false in round 0
    // and true in round 1; with it true the order is reversed.
    for (int i = 0; i < 2; i++) {
        // The receiving pin's types first, unless this pin wants its own first.
        bool own = (i == 0) == m_bTryMyTypesFirst;
        IEnumMediaTypes* pEnum = NULL;
        HRESULT hr = own ? EnumMediaTypes(&pEnum) : pReceivePin->EnumMediaTypes(&pEnum);
        if (SUCCEEDED(hr) && pEnum != NULL) {
            hr = TryMediaTypes(pReceivePin, pmt, pEnum);
            pEnum->Release();
            if (SUCCEEDED(hr))
                return S_OK;
            // An empty-handed second round does not overwrite a more telling error from the first.
            if (hr != VFW_E_NO_ACCEPTABLE_TYPES)
                hrFailure = hr;
        }
    }
    return hrFailure;
}

STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt)
{
    CheckPointer(pReceivePin, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive)
        return VFW_E_NOT_STOPPED;
    // The cast works on a plain AM_MEDIA_TYPE because CMediaType adds no data to it. A NULL pmt
    // stays NULL and means that any type will do.
    HRESULT hr = AgreeMediaType(pReceivePin, static_cast<const CMediaType*>(pmt));
    if (FAILED(hr))
        return hr;
    return S_OK;
}

// The other half of AttemptConnection, run on the receiving pin. It takes the one type offered or
// refuses it; the search for a type is the connecting pin's work.
STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt)
{
    CheckPointer(pConnector, E_POINTER);
    CheckPointer(pmt, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive)
        return VFW_E_NOT_STOPPED;

    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    const CMediaType* pcmt = static_cast<const CMediaType*>(pmt);
    hr = CheckMediaType(pcmt);
    if (hr != S_OK) {
        BreakConnect();
        // A mere S_FALSE has to become a failure here, or the connecting pin, which tests with
        // SUCCEEDED, would go on as if the type were accepted.
        if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG)
            hr = VFW_E_TYPE_NOT_ACCEPTED;
        return hr;
    }

    m_Connected = pConnector;
    m_Connected->AddRef();
    hr = SetMediaType(pcmt);
    if (SUCCEEDED(hr))
        hr = CompleteConnect(pConnector);
    if (FAILED(hr)) {
        m_Connected->Release();
        m_Connected = NULL;
        BreakConnect();
        return hr;
    }
    return S_OK;
}

// Ends this pin's side alone; the pin at the other end needs its own Disconnect call.
STDMETHODIMP CBasePin::Disconnect()
{
    CAutoLock cObjectLock(m_pLock);
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
}

// S_FALSE means there was no connection to end. If BreakConnect fails, m_Connected is kept and the
// pin still counts as connected.
HRESULT CBasePin::DisconnectInternal()
{
    if (m_Connected) {
        HRESULT hr = BreakConnect();
        if (FAILED(hr))
            return hr;
        m_Connected->Release();
        m_Connected = NULL;
        return S_OK;
    }
    return S_FALSE;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** ppPin)
{
    CheckPointer(ppPin, E_POINTER);
    IPin* pPin = m_Connected;
    *ppPin = pPin;
    if (pPin == NULL)
        return VFW_E_NOT_CONNECTED;
    pPin->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt)
{
    CheckPointer(pmt, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    if (IsConnected())
        return CopyMediaType(pmt, &m_mt);
    // Zeroed so that a caller who frees the type in spite of the error finds no format block in
    // it.
    ZeroMemory(pmt, sizeof(AM_MEDIA_TYPE));
    return VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo)
{
    CheckPointer(pInfo, E_POINTER);
    // The filter goes out with a reference that the caller has to release.
    pInfo->pFilter = m_pFilter;
    if (m_pFilter)
        m_pFilter->AddRef();
    if (m_pName) {
        wcsncpy(pInfo->achName, m_pName, MAX_PIN_NAME - 1);
        pInfo->achName[MAX_PIN_NAME - 1] = 0;
    } else {
        pInfo->achName[0] = 0;
    }
    pInfo->dir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir)
{
    CheckPointer(pPinDir, E_POINTER);
    *pPinDir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id)
{
    CheckPointer(Id, E_POINTER);
    // A pin without a name gives an empty string. The copy comes from CoTaskMemAlloc because the
    // caller frees it with CoTaskMemFree.
    LPCWSTR p = m_pName ? m_pName : L"";
    size_t cb = (wcslen(p) + 1) * sizeof(WCHAR);
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(cb));
    if (*Id == NULL)
        return E_OUTOFMEMORY;
    CopyMemory(*Id, p, cb);
    return S_OK;
}

// An answer other than S_OK becomes S_FALSE, so an error in CheckMediaType reaches the caller as a
// plain no.
STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt)
{
    CheckPointer(pmt, E_POINTER);
    HRESULT hr = CheckMediaType(static_cast<const CMediaType*>(pmt));
    return hr == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    CheckPointer(ppEnum, E_POINTER);
    CEnumMediaTypes* p = new (std::nothrow) CEnumMediaTypes(this, NULL);
    *ppEnum = p;
    if (p == NULL)
        return E_OUTOFMEMORY;
    p->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

STDMETHODIMP CBasePin::EndOfStream() { return S_OK; }

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter*, Quality) { return E_NOTIMPL; }

// The sink is stored without a reference, so it has to outlive its use here or be replaced with
// NULL first.
STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc)
{
    CAutoLock cObjectLock(m_pLock);
    m_pQSink = piqc;
    return S_OK;
}

// ======================================================================================
// CBaseOutputPin
// ======================================================================================
CBaseOutputPin::CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                               LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT), m_pAllocator(NULL), m_pInputPin(NULL) {}

CBaseOutputPin::~CBaseOutputPin()
{
    // Normally gone with the connection; a pin deleted while connected lets go here.
    if (m_pAllocator)
        m_pAllocator->Release();
    if (m_pInputPin)
        m_pInputPin->Release();
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*)
{
    // Relies on CheckConnect having fetched m_pInputPin earlier in the same attempt.
    return DecideAllocator(m_pInputPin, &m_pAllocator);
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pPin)
{
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr))
        return hr;
    // Releases a pointer left by an earlier call before the query writes over it.
    if (m_pInputPin) {
        m_pInputPin->Release();
        m_pInputPin = NULL;
    }
    // This makes IMemInputPin a condition of connecting: a pin without it is turned down before
    // any type is discussed.
    hr = pPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
    if (FAILED(hr)) {
        m_pInputPin = NULL;
        return hr;
    }
    return S_OK;
}

HRESULT CBaseOutputPin::BreakConnect()
{
    // Both members may be NULL, because AttemptConnection also calls this after a try that failed
    // early.
    if (m_pAllocator) {
        // Decommit comes before the release so that threads waiting in GetBuffer are let out. If
        // it fails, the allocator and the input pin are both kept.
        HRESULT hr = m_pAllocator->Decommit();
        if (FAILED(hr))
            return hr;
        m_pAllocator->Release();
        m_pAllocator = NULL;
    }
    if (m_pInputPin) {
        m_pInputPin->Release();
        m_pInputPin = NULL;
    }
    return S_OK;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** ppAlloc)
{
    return CreateMemoryAllocator(ppAlloc);
}

// Settles which allocator the connection uses. On success *ppAlloc holds a reference and the input
// pin has been told through NotifyAllocator; when both tries fail, *ppAlloc is NULL and the error
// of the second try is returned.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc)
{
    CheckPointer(pPin, E_POINTER);
    CheckPointer(ppAlloc, E_POINTER);
    *ppAlloc = NULL;

    ALLOCATOR_PROPERTIES prop;
    ZeroMemory(&prop, sizeof prop);
    // The result is ignored because a pin may answer E_NOTIMPL, as CBaseInputPin does; prop then
    // keeps its zeros and just the alignment becomes 1.
    pPin->GetAllocatorRequirements(&prop);   // the reader's wishes, if it has any
    if (prop.cbAlign == 0)
        prop.cbAlign = 1;

    // The input pin's allocator first.
    HRESULT hr = pPin->GetAllocator(ppAlloc);
    if (SUCCEEDED(hr) && *ppAlloc != NULL) {
        // The size is settled before NotifyAllocator, so the input pin hears of an allocator whose
        // properties are already set.
        hr = DecideBufferSize(*ppAlloc, &prop);
        if (SUCCEEDED(hr)) {
            hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
            if (SUCCEEDED(hr))
                return S_OK;
        }
    }
    if (*ppAlloc) {
        (*ppAlloc)->Release();
        *ppAlloc = NULL;
    }

    // Then one of our own.
    hr = InitAllocator(ppAlloc);
    if (SUCCEEDED(hr)) {
        hr = DecideBufferSize(*ppAlloc, &prop);
        if (SUCCEEDED(hr)) {
            hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
            if (SUCCEEDED(hr))
                return S_OK;
        }
    }
    if (*ppAlloc) {
        (*ppAlloc)->Release();
        *ppAlloc = NULL;
    }
    return hr;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                          REFERENCE_TIME* pEndTime, DWORD dwFlags)
{
    CheckPointer(ppSample, E_POINTER);
    if (m_pAllocator == NULL)
        return E_NOINTERFACE;
    // With a CBaseAllocator behind it this can block until a sample comes back, unless dwFlags has
    // AM_GBF_NOWAIT.
    return m_pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
}

// Calls the other pin's Receive directly, on the caller's thread. The caller's reference on the
// sample is not released here.
HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample)
{
    if (m_pInputPin == NULL)
        return VFW_E_NOT_CONNECTED;
    return m_pInputPin->Receive(pSample);
}

// Until the allocator is committed GetBuffer refuses, so this has to succeed before the first
// sample; a failure here makes CBaseFilter::Pause fail.
HRESULT CBaseOutputPin::Active()
{
    if (m_pAllocator == NULL)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive()
{
    m_bRunTimeError = false;
    if (m_pAllocator == NULL)
        return VFW_E_NO_ALLOCATOR;
    // Lets out a thread that is waiting in GetBuffer, so streaming can come to an end.
    return m_pAllocator->Decommit();
}

// These calls travel downstream and arrive at input pins, so an output pin has no use for them;
// the Deliver functions send them on to the connected pin.
STDMETHODIMP CBaseOutputPin::EndOfStream() { return E_UNEXPECTED; }
STDMETHODIMP CBaseOutputPin::BeginFlush() { return E_UNEXPECTED; }
STDMETHODIMP CBaseOutputPin::EndFlush() { return E_UNEXPECTED; }

HRESULT CBaseOutputPin::DeliverEndOfStream()
{
    IPin* pPin = m_Connected;
    if (pPin == NULL)
        return VFW_E_NOT_CONNECTED;
    return pPin->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush()
{
    IPin* pPin = m_Connected;
    if (pPin == NULL)
        return VFW_E_NOT_CONNECTED;
    return pPin->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush()
{
    IPin* pPin = m_Connected;
    if (pPin == NULL)
        return VFW_E_NOT_CONNECTED;
    return pPin->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    IPin* pPin = m_Connected;
    if (pPin == NULL)
        return VFW_E_NOT_CONNECTED;
    return pPin->NewSegment(tStart, tStop, dRate);
}

// ======================================================================================
// CBaseInputPin
// ======================================================================================
CBaseInputPin::CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                             LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT),
      m_pAllocator(NULL),
      m_bReadOnly(FALSE),
      m_bFlushing(FALSE)
{
    ZeroMemory(&m_SampleProps, sizeof m_SampleProps);
}

CBaseInputPin::~CBaseInputPin()
{
    FreeSampleTypeCopy();
    if (m_pAllocator) {
        m_pAllocator->Release();
        m_pAllocator = NULL;
    }
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IMemInputPin))
        return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

// Makes the allocator on the first request and keeps it, so later calls give the same one until
// NotifyAllocator replaces it or BreakConnect drops it.
STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator)
{
    CheckPointer(ppAllocator, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    if (m_pAllocator == NULL) {
        HRESULT hr = CreateMemoryAllocator(&m_pAllocator);
        if (FAILED(hr))
            return hr;
    }
    *ppAllocator = m_pAllocator;
    m_pAllocator->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly)
{
    CheckPointer(pAllocator, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    IMemAllocator* pOld = m_pAllocator;
    // The new reference comes before the old one is released, because DecideAllocator may hand
    // back the very allocator it got from GetAllocator.
    pAllocator->AddRef();
    m_pAllocator = pAllocator;
    if (pOld)
        pOld->Release();
    m_bReadOnly = (BYTE)(bReadOnly != FALSE);
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

// S_FALSE during a flush is a success code that still means the sample is refused, so callers have
// to compare with S_OK and not use SUCCEEDED.
HRESULT CBaseInputPin::CheckStreaming()
{
    if (!IsConnected())
        return VFW_E_NOT_CONNECTED;
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    if (m_bFlushing)
        return S_FALSE;
    if (m_bRunTimeError)
        return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

void CBaseInputPin::FreeSampleTypeCopy()
{
    if (m_pSampleTypeCopy != NULL) {
        // m_SampleProps may point at the same copy and must not keep the address once it is freed.
        // A type borrowed through IMediaSample2 is not in m_pSampleTypeCopy and is left alone.
        if (m_SampleProps.pMediaType == m_pSampleTypeCopy)
            m_SampleProps.pMediaType = NULL;
        DeleteMediaType(m_pSampleTypeCopy);
        m_pSampleTypeCopy = NULL;
    }
}

// Checks the state, fills m_SampleProps and tests a type change, but does not touch the data; a
// derived Receive can call it first and go on when the answer is S_OK.
STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample)
{
    CheckPointer(pSample, E_POINTER);
    FreeSampleTypeCopy();
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;

    // Take the sample's properties, through IMediaSample2 where the sample has it.
    IMediaSample2* pSample2 = NULL;
    if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&pSample2)))) {
        // With a CMediaSample the type pointer in the properties is the sample's own, so it holds
        // good no longer than the sample keeps it, and there is nothing to free.
        hr = pSample2->GetProperties(sizeof(m_SampleProps), reinterpret_cast<BYTE*>(&m_SampleProps));
        pSample2->Release();
        if (FAILED(hr))
            return hr;
    } else {
        ZeroMemory(&m_SampleProps, sizeof m_SampleProps);
        m_SampleProps.cbData = sizeof(m_SampleProps);
        // The answer decides the flags: S_OK sets both, VFW_S_NO_STOP_TIME the start alone, and a
        // failure neither.
        hr = pSample->GetTime(&m_SampleProps.tStart, &m_SampleProps.tStop);
        if (SUCCEEDED(hr)) {
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
            if (hr == S_OK)
                m_SampleProps.dwSampleFlags |= AM_SAMPLE_STOPVALID;
        }
        // The sample hands out a copy of its new type: ours to free.
        if (pSample->GetMediaType(&m_SampleProps.pMediaType) == S_OK) {
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
            m_pSampleTypeCopy = m_SampleProps.pMediaType;
        } else {
            m_SampleProps.pMediaType = NULL;
        }
        if (pSample->IsDiscontinuity() == S_OK)
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
        if (pSample->IsPreroll() == S_OK)
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_PREROLL;
        if (pSample->IsSyncPoint() == S_OK)
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
        pSample->GetPointer(&m_SampleProps.pbBuffer);
        m_SampleProps.lActual = pSample->GetActualDataLength();
        m_SampleProps.cbBuffer = pSample->GetSize();
        // Drops a failure left over from GetTime: a sample without times is still accepted.
        hr = S_OK;
    }

    // A type change must be one this pin accepts.
    if (m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) {
        bool ok = m_SampleProps.pMediaType != NULL &&
                  CheckMediaType(static_cast<const CMediaType*>(m_SampleProps.pMediaType)) == S_OK;
        if (!ok) {
            FreeSampleTypeCopy();
            // EndOfStream runs before m_bRunTimeError is set, because an override that begins with
            // CheckStreaming, as CRenderedInputPin's does, would otherwise turn back with
            // VFW_E_RUNTIME_ERROR.
            EndOfStream();
            m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
            // From here CheckStreaming refuses further samples until EndFlush or Inactive clears
            // the flag.
            m_bRunTimeError = true;
            return VFW_E_INVALIDMEDIATYPE;
        }
    }
    return S_OK;
}

// The processed count doubles as the index of the next sample: if the third of five is refused, it
// ends at 2 and the third one's result is returned. With no samples the answer is S_OK.
STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed)
{
    CheckPointer(pSamples, E_POINTER);
    CheckPointer(nSamplesProcessed, E_POINTER);
    HRESULT hr = S_OK;
    *nSamplesProcessed = 0;
    while (nSamples-- > 0) {
        hr = Receive(pSamples[*nSamplesProcessed]);
        if (hr != S_OK)
            break;
        (*nSamplesProcessed)++;
    }
    return hr;
}

// S_OK when a Receive may wait: the filter renders (has no output pins), or a pin
// connected downstream may block or cannot say.
STDMETHODIMP CBaseInputPin::ReceiveCanBlock()
{
    int cPins = m_pFilter->GetPinCount();
    int nOutputPins = 0;
    for (int c = 0; c < cPins; c++) {
        CBasePin* pPin = m_pFilter->GetPin(c);
        if (pPin == NULL)
            continue;
        PIN_DIRECTION pd;
        if (FAILED(pPin->QueryDirection(&pd)) || pd != PINDIR_OUTPUT)
            continue;
        nOutputPins++;
        IPin* pConnected = pPin->GetConnected();
        // An unconnected output cannot hold anything up but has been counted, so a filter with no
        // other outputs answers S_FALSE.
        if (pConnected == NULL)
            continue;
        IMemInputPin* pInputPin = NULL;
        if (FAILED(pConnected->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pInputPin))))
            return S_OK;
        // The next pin may ask its own filter's outputs in turn, so the question can run down the
        // whole chain.
        HRESULT hr = pInputPin->ReceiveCanBlock();
        pInputPin->Release();
        if (hr != S_FALSE)
            return S_OK;
    }
    return nOutputPins == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CBaseInputPin::BeginFlush()
{
    CAutoLock cObjectLock(m_pLock);
    // From now on CheckStreaming answers S_FALSE and Receive turns samples away until EndFlush.
    m_bFlushing = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush()
{
    CAutoLock cObjectLock(m_pLock);
    m_bFlushing = FALSE;
    // A flush also ends the run-time error, so after a refused type the pin can take samples
    // again.
    m_bRunTimeError = false;
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect()
{
    if (m_pAllocator) {
        // The result is not looked at, so unlike the output pin's version this one does not fail.
        m_pAllocator->Decommit();
        m_pAllocator->Release();
        m_pAllocator = NULL;
    }
    return S_OK;
}

HRESULT CBaseInputPin::Inactive()
{
    FreeSampleTypeCopy();
    m_bRunTimeError = false;
    if (m_pAllocator == NULL)
        return VFW_E_NO_ALLOCATOR;
    // A flush still open when the filter stops does not carry over into the next start.
    m_bFlushing = FALSE;
    return m_pAllocator->Decommit();
}

// The message goes to the sink set with SetSink if there is one, and otherwise to the connected
// pin. VFW_E_NOT_FOUND says that there was no one to pass it to.
HRESULT CBaseInputPin::PassNotify(Quality& q)
{
    if (m_pQSink != NULL)
        return m_pQSink->Notify(m_pFilter, q);
    if (m_Connected == NULL)
        return VFW_E_NOT_FOUND;
    IQualityControl* pIQC = NULL;
    HRESULT hr = m_Connected->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&pIQC));
    if (FAILED(hr))
        return VFW_E_NOT_FOUND;
    hr = pIQC->Notify(m_pFilter, q);
    pIQC->Release();
    return hr;
}

// ======================================================================================
// CRenderedInputPin
// ======================================================================================
CRenderedInputPin::CRenderedInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                                     LPCWSTR pName)
    : CBaseInputPin(pObjectName, pFilter, pLock, phr, pName),
      m_bAtEndOfStream(FALSE),
      m_bCompleteNotified(FALSE),
      m_bRunSeen(FALSE) {}

STDMETHODIMP CRenderedInputPin::EndOfStream()
{
    // During a flush or after a run-time error the end of stream is not recorded, and the caller
    // gets the reason back.
    HRESULT hr = CheckStreaming();
    if (hr == S_OK) {
        // This lock keeps EndOfStream and Run apart: whichever comes second sees the flag the
        // other has set and sends the notice, so it is not lost between them.
        CAutoLock lck(&m_csComplete);
        m_bAtEndOfStream = TRUE;
        FILTER_STATE fs;
        m_pFilter->GetState(0, &fs);
        // While paused the notice waits for Run. The filter enters the running state
        // only after its pins ran, so a pin that saw Run counts as running.
        if (fs == State_Running || m_bRunSeen)
            DoCompleteHandling();
    }
    return hr;
}

STDMETHODIMP CRenderedInputPin::EndFlush()
{
    {
        // The flush discards the old stream together with its end, so the next end of stream must
        // notify again. The block closes before the base call, so m_csComplete is not held while
        // the filter lock is taken.
        CAutoLock lck(&m_csComplete);
        m_bAtEndOfStream = FALSE;
        m_bCompleteNotified = FALSE;
    }
    return CBaseInputPin::EndFlush();
}

// Called as the filter leaves the stopped state, so the three marks of the last run start afresh.
HRESULT CRenderedInputPin::Active()
{
    {
        CAutoLock lck(&m_csComplete);
        m_bAtEndOfStream = FALSE;
        m_bCompleteNotified = FALSE;
        m_bRunSeen = FALSE;
    }
    return CBaseInputPin::Active();
}

HRESULT CRenderedInputPin::Run(REFERENCE_TIME)
{
    CAutoLock lck(&m_csComplete);
    m_bRunSeen = TRUE;
    // Cleared so that a stream already at its end reports completion again when the filter is set
    // running once more.
    m_bCompleteNotified = FALSE;
    if (m_bAtEndOfStream)
        DoCompleteHandling();
    return S_OK;
}

// Both callers hold m_csComplete, which makes testing and setting the flag one step. The flag
// limits the notice to one until Run, EndFlush or Active clears it.
void CRenderedInputPin::DoCompleteHandling()
{
    if (!m_bCompleteNotified) {
        m_bCompleteNotified = TRUE;
        m_pFilter->NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(m_pFilter)));
    }
}
