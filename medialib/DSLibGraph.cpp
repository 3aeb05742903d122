/*
 * Builds a DirectShow filter graph with its control interfaces, keeps locked lists of filters, and
 * answers questions about pins, media types and chains of filters. Pin searches and counts run
 * through a visitor that releases each pin after one call, so a pin that is handed out carries a
 * reference of its own. Video, audio and DV details are then read from a connected or offered
 * media type, whose format block is copied into a cleared record of fixed size. Many lookups
 * answer S_FALSE for "nothing found", which SUCCEEDED accepts, so compare with S_OK before using a
 * result.
 */
#include "DSLibGraph.h"
#include "DSLibTrace.h"
#include "DSLibLock.h"

#include <cfloat>
#include <cstring>
#include <cwchar>

using dslib::Lock;
using dslib::SafeRelease;

namespace {

// Calls visit(pin) for the filter's pins in order until it returns true. The pin is
// released after the call: a visitor that keeps it takes its own reference.
template <typename Visit>
HRESULT VisitPins(IBaseFilter* filter, Visit visit)
{
    IEnumPins* pins = nullptr;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr))
        return hr;
    IPin* pin = nullptr;
    hr = S_OK;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        // A success without a pin ends the walk as E_FAIL, while VisitMediaTypes just skips such
        // an entry.
        if (pin == nullptr) {
            hr = E_FAIL;
            break;
        }
        const bool stop = visit(pin);
        pin->Release();
        if (stop)
            break;
    }
    pins->Release();
    return hr;
}

// The pin's direction, or a value no pin has when the pin cannot say.
PIN_DIRECTION DirectionOf(IPin* pin)
{
    PIN_DIRECTION dir;
    return SUCCEEDED(pin->QueryDirection(&dir)) ? dir : PIN_DIRECTION(-1);
}

// Calls visit(type) for the media types the pin offers until it returns true; each type is
// freed after the call.
template <typename Visit>
HRESULT VisitMediaTypes(IPin* pin, Visit visit)
{
    IEnumMediaTypes* types = nullptr;
    HRESULT hr = pin->EnumMediaTypes(&types);
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE* pmt = nullptr;
    while (types->Next(1, &pmt, nullptr) == S_OK) {
        if (pmt == nullptr)
            continue;
        const bool stop = visit(*pmt);
        DSLibDeleteMediaType(pmt);
        if (stop)
            break;
    }
    types->Release();
    return S_OK;
}

// The index-th pin of the direction that passes the test, with a reference for the caller.
template <typename Test>
HRESULT FindPinWhere(IBaseFilter* filter, PIN_DIRECTION direction, int index, IPin** ppPin, Test passes)
{
    if (filter == nullptr || ppPin == nullptr)
        return E_POINTER;
    *ppPin = nullptr;
    int seen = 0;
    HRESULT hr = VisitPins(filter, [&](IPin* pin) {
        // The order of the tests matters: seen grows only for pins that pass the first two. With
        // index 1 and the pins In, OutA, OutB, an output search skips In, compares 0 with 1 at
        // OutA, then 1 with 1 at OutB and takes it.
        if (DirectionOf(pin) != direction || !passes(pin) || seen++ != index)
            return false;
        // VisitPins releases the pin after this call, so the caller's reference has to be taken
        // here.
        pin->AddRef();
        *ppPin = pin;
        return true;
    });
    if (*ppPin != nullptr)
        return S_OK;
    // A walk that ran to its end without a match leaves S_OK in hr. It must become a failure, so
    // that success here means a pin was set.
    return FAILED(hr) && hr != E_FAIL ? hr : E_FAIL;
}

// Hands a found filter to the caller's out-parameters (either may be null) and returns S_OK.
HRESULT HandOverFilter(IBaseFilter* found, IBaseFilter** ppFilter, CLSID* clsid)
{
    // The class id is read first because the Release below may be the last one. The reference to
    // found is used up either way: passed on to the caller or dropped.
    if (clsid != nullptr)
        found->GetClassID(clsid);
    if (ppFilter != nullptr)
        *ppFilter = found;
    else
        found->Release();
    return S_OK;
}

// Checks the arguments of the graph's filter lookups and clears the out-parameter.
HRESULT BeginFilterLookup(IFilterGraph* graph, IBaseFilter** ppFilter, CLSID* clsid)
{
    if (graph == nullptr)
        return E_POINTER;
    // One of the two outputs may be missing but not both, since the lookup would then have nothing
    // to report.
    if (ppFilter == nullptr && clsid == nullptr)
        return E_INVALIDARG;
    if (ppFilter != nullptr)
        *ppFilter = nullptr;
    return S_OK;
}

// Copies at most cb bytes of a format block into a record of size cbRecord; what the
// block does not cover stays zero.
void CopyFormat(void* record, size_t cbRecord, const AM_MEDIA_TYPE& mt, size_t offset = 0)
{
    // Leaving here when the block ends at or before the offset also keeps the unsigned subtraction
    // below from wrapping. Nothing is cleared here, so the caller zeroes the record first.
    if (mt.pbFormat == nullptr || mt.cbFormat <= offset)
        return;
    size_t available = mt.cbFormat - offset;
    memcpy(record, mt.pbFormat + offset, available < cbRecord ? available : cbRecord);
}

// The index-th filter of the graph that has output pins and no input pins.
HRESULT FindSource(IFilterGraph* graph, int index, IBaseFilter** ppFilter)
{
    *ppFilter = nullptr;
    IEnumFilters* filters = nullptr;
    HRESULT hr = graph->EnumFilters(&filters);
    if (FAILED(hr))
        return hr;
    IBaseFilter* filter = nullptr;
    int seen = 0;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        int inputs = 0, outputs = 0;
        // Both counts are needed: a filter without pins has no inputs either, but is no source.
        if (SUCCEEDED(CountFilterPins(filter, &inputs, &outputs)) && outputs > 0 && inputs == 0) {
            if (seen++ == index) {
                *ppFilter = filter;
                // Leaving the loop before the Release hands the enumerator's reference on to the
                // caller.
                break;
            }
        }
        filter->Release();
    }
    filters->Release();
    // Fewer sources than index + 1 is S_FALSE, a success code with a null filter; the callers
    // therefore test for anything other than S_OK.
    return *ppFilter != nullptr ? S_OK : S_FALSE;
}

// Kinds are 0 for video, 1 for audio and 2 for text; another number matches nothing. Interleaved
// DV, which carries sound as well, counts as video only.
bool MajorIsKind(const GUID& major, int kind)
{
    switch (kind) {
    case 0:
        return IsEqualGUID(major, MEDIATYPE_Video) || IsEqualGUID(major, MEDIATYPE_Interleaved) ||
               IsEqualGUID(major, MEDIATYPE_AnalogVideo);
    case 1:
        return IsEqualGUID(major, MEDIATYPE_Audio) || IsEqualGUID(major, MEDIATYPE_AnalogAudio);
    case 2:
        return IsEqualGUID(major, MEDIATYPE_Text);
    }
    return false;
}

} // namespace

// Frees what the structure owns but not the structure itself, so it suits one on the stack or
// inside another object.
void DSLibFreeMediaType(AM_MEDIA_TYPE* pmt)
{
    if (pmt == nullptr)
        return;
    if (pmt->pbFormat != nullptr)
        CoTaskMemFree(pmt->pbFormat);
    // Clearing the pointer and the length keeps a second call from freeing the same block again.
    pmt->pbFormat = nullptr;
    pmt->cbFormat = 0;
    SafeRelease(pmt->pUnk);
}

// For structures that were themselves allocated with the COM task allocator, as those an
// IEnumMediaTypes hands out. One on the stack goes to DSLibFreeMediaType instead.
void DSLibDeleteMediaType(AM_MEDIA_TYPE* pmt)
{
    if (pmt == nullptr)
        return;
    DSLibFreeMediaType(pmt);
    CoTaskMemFree(pmt);
}

// ---- CDSLibGraph ----------------------------------------------------------------------------

CDSLibGraph::CDSLibGraph()
{
    // COM has to be ready on this thread before the CoCreateInstance calls below.
    m_com.InitWithFallback(COINIT_APARTMENTTHREADED);
    InitializeCriticalSection(&m_lock);
    // The same value serves as new bits and as mask, so just these bits of the floating-point
    // control word are set and the others keep their state. The change outlasts the constructor.
    _control87(0x8001F, 0x8001F);

    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&m_pGraph));
    // From here each step runs only while hr is a success, so the first failure skips the rest and
    // is the code that gets thrown.
    if (SUCCEEDED(hr))
        hr = m_pGraph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&m_pGraph2));
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                              reinterpret_cast<void**>(&m_pBuilder));
    if (SUCCEEDED(hr))
        hr = m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pControl));
    if (SUCCEEDED(hr))
        hr = m_pGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&m_pEvent));
    if (SUCCEEDED(hr))
        hr = m_pGraph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&m_pEventEx));
    if (SUCCEEDED(hr))
        hr = m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking));
    if (SUCCEEDED(hr))
        hr = m_pGraph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&m_pPosition));
    if (SUCCEEDED(hr))
        hr = m_pBuilder->SetFiltergraph(m_pGraph);
    // The destructor does not run for an object whose constructor throws, so the interfaces
    // obtained so far and the critical section are given back here. The exception is thrown as a
    // pointer: a handler catches bad_hresult* and has to delete it.
    if (FAILED(hr)) {
        DSLIB_TRACEHR(hr);
        ReleaseAll();
        DeleteCriticalSection(&m_lock);
        throw new bad_hresult(hr);
    }
}

CDSLibGraph::~CDSLibGraph()
{
    ReleaseAll();
    DeleteCriticalSection(&m_lock);
}

// Serves the destructor and a constructor that failed part way, when some interfaces were not yet
// obtained. m_pSeeking may by now be an object given to SetSeeking, whose reference ends here too.
void CDSLibGraph::ReleaseAll()
{
    SafeRelease(m_pControl);
    SafeRelease(m_pSeeking);
    SafeRelease(m_pPosition);
    SafeRelease(m_pEvent);
    SafeRelease(m_pEventEx);
    SafeRelease(m_pVideoWindow);
    SafeRelease(m_pGraph2);
    SafeRelease(m_pBuilder);
    SafeRelease(m_pGraph);
    SafeRelease(m_pBasicAudio);
}

// The name in the graph is the first non-empty one of four: the argument, the manager's friendly
// name, the name the filter reports, and one made from its address.
HRESULT CDSLibGraph::AddFilterByClsid(IBaseFilter** ppFilter, REFCLSID clsid, LPCWSTR name)
{
    if (ppFilter != nullptr)
        *ppFilter = nullptr;
    if (m_pGraph2 == nullptr)
        return E_POINTER;
    IBaseFilter* filter = nullptr;
    HRESULT hr = m_FiltersManager.CreateFilter(clsid, &filter);
    if (FAILED(hr))
        return hr;

    // Both buffers live at function level because name may point into one of them until AddFilter
    // has run.
    WCHAR generated[40];
    FILTER_INFO info = {};
    if (name == nullptr || *name == L'\0')
        name = m_FiltersManager.GetFriendlyName(clsid);
    if (name == nullptr || *name == L'\0') {
        hr = filter->QueryFilterInfo(&info);
        if (FAILED(hr)) {
            filter->Release();
            return DSLIB_TRACEHR(hr);
        }
        // QueryFilterInfo adds a reference to the graph it reports; only the name is wanted here.
        SafeRelease(info.pGraph);
        if (info.achName[0] != L'\0') {
            name = info.achName;
        } else {
            // The address tells apart several unnamed filters that exist at the same time. The
            // text is "F-" and at most 16 hex digits, 19 characters with the terminator, well
            // within 40.
            swprintf(generated, 40, L"F-%p", static_cast<void*>(filter));
            name = generated;
        }
    }
    hr = m_pGraph2->AddFilter(filter, name);
    if (FAILED(hr)) {
        filter->Release();
        return DSLIB_TRACEHR(hr);
    }
    // The graph holds its own reference after AddFilter, so a caller that wants no pointer can
    // have the creation reference dropped and the filter lives on in the graph.
    if (ppFilter != nullptr)
        *ppFilter = filter;
    else
        filter->Release();
    return S_OK;
}

// The pointer is lent without AddRef: callers do not release it, and it holds until the next
// SetSeeking or the end of this object.
IMediaSeeking* CDSLibGraph::GetSeeking()
{
    Lock lock(&m_lock);
    return m_pSeeking;
}

// Takes over the reference that comes with seeking: no AddRef is made, and the next change or
// ReleaseAll releases it. Null goes back to the graph's own seeking interface.
HRESULT CDSLibGraph::SetSeeking(IMediaSeeking* seeking)
{
    Lock lock(&m_lock);
    SafeRelease(m_pSeeking);
    if (seeking != nullptr) {
        m_pSeeking = seeking;
        return S_OK;
    }
    if (m_pGraph == nullptr)
        return E_POINTER;
    return m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking));
}

// Asked of the graph on first use and kept. After a failed query the result is null and the next
// call tries again. The pointer is lent, as in GetSeeking.
IVideoWindow* CDSLibGraph::GetVideoWindow()
{
    if (m_pVideoWindow == nullptr && m_pGraph != nullptr)
        m_pGraph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&m_pVideoWindow));
    return m_pVideoWindow;
}

IBasicAudio* CDSLibGraph::GetBasicAudio()
{
    if (m_pBasicAudio == nullptr && m_pGraph != nullptr)
        m_pGraph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&m_pBasicAudio));
    return m_pBasicAudio;
}

HRESULT CDSLibGraph::RemoveAllFilters()
{
    if (m_pGraph == nullptr || m_pControl == nullptr)
        return E_POINTER;
    m_pControl->Stop();
    IEnumFilters* filters = nullptr;
    HRESULT hr = m_pGraph->EnumFilters(&filters);
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    // Removing changes the graph's list, so the enumeration starts over after each removal;
    // a filter the graph will not let go would be fetched again and again: stop there.
    IBaseFilter* filter = nullptr;
    // An empty graph never enters the loop and so returns S_OK; otherwise the result is that of
    // the last RemoveFilter.
    hr = S_OK;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        hr = m_pGraph->RemoveFilter(filter);
        filter->Release();
        if (FAILED(hr)) {
            DSLIB_TRACEHR(hr);
            break;
        }
        filters->Reset();
    }
    filters->Release();
    return hr;
}

// ---- CDSLibFilterList -----------------------------------------------------------------------

CDSLibFilterList::CDSLibFilterList()
{
    InitializeCriticalSection(&m_lock);
}

CDSLibFilterList::~CDSLibFilterList()
{
    // Clear enters the lock, so it has to run before the critical section is deleted.
    Clear();
    DeleteCriticalSection(&m_lock);
}

// The list takes a reference of its own and does not look for duplicates: a filter added twice
// fills two places with two references, and Remove takes out the first of them.
HRESULT CDSLibFilterList::Add(IBaseFilter* filter)
{
    if (filter == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    filter->AddRef();
    m_filters.push_back(filter);
    return S_OK;
}

// Gives up the list's references only; filters that are in a graph stay there.
void CDSLibFilterList::Clear()
{
    Lock lock(&m_lock);
    for (IBaseFilter* filter : m_filters)
        filter->Release();
    m_filters.clear();
}

int CDSLibFilterList::Count()
{
    Lock lock(&m_lock);
    return (int)m_filters.size();
}

// index is the place in the list, pinIndex counts the filter's input pins from 0. A connected pin
// gives S_OK, an unconnected one the error of ConnectedTo.
HRESULT CDSLibFilterList::IsInputConnected(int index, int pinIndex)
{
    Lock lock(&m_lock);
    if (index < 0 || index >= (int)m_filters.size())
        return E_INVALIDARG;
    IPin* pin = nullptr;
    HRESULT hr = GetInputPin(m_filters[(size_t)index], pinIndex, &pin);
    if (FAILED(hr))
        return hr;
    IPin* connected = nullptr;
    hr = pin->ConnectedTo(&connected);
    SafeRelease(connected);
    pin->Release();
    return hr;
}

HRESULT CDSLibFilterList::RemoveAllFromGraph(IFilterGraph* graph)
{
    if (graph == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    // The list's references keep the filters alive while the graph lets go of its own, so Clear
    // comes after the loop.
    for (IBaseFilter* filter : m_filters)
        graph->RemoveFilter(filter);
    // Clear enters the same critical section again, which Windows allows the thread that already
    // owns it.
    Clear();
    return S_OK;
}

// The caller holds the lock and has checked index; neither is tested here.
HRESULT CDSLibFilterList::RemoveLocked(size_t index, IFilterGraph* graph)
{
    IBaseFilter* filter = m_filters[index];
    // Zero means the filter is in this very graph. A filter in no graph or in another one is only
    // dropped from the list.
    if (IsFilterInGraph(filter, graph) == 0)
        graph->RemoveFilter(filter);
    filter->Release();
    m_filters.erase(m_filters.begin() + (ptrdiff_t)index);
    return S_OK;
}

HRESULT CDSLibFilterList::Remove(IFilterGraph* graph, IBaseFilter* filter)
{
    if (graph == nullptr || filter == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    // Compares COM identity, so any interface pointer of the same object finds its place.
    // Returning right after the erase means the loop never goes on with shifted positions.
    for (size_t i = 0; i < m_filters.size(); ++i)
        if (IsEqualObject(m_filters[i], filter))
            return RemoveLocked(i, graph);
    return S_FALSE;
}

// Later filters move down one place: after removing 0 from three, the former 1 is the new 0. A
// loop that removes several should run from the end.
HRESULT CDSLibFilterList::RemoveAt(int index, IFilterGraph* graph)
{
    if (graph == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    if (index < 0 || index >= (int)m_filters.size())
        return E_INVALIDARG;
    return RemoveLocked((size_t)index, graph);
}

// ---- free functions -------------------------------------------------------------------------

bool IsEqualObject(IUnknown* first, IUnknown* second)
{
    if (first == second)
        return true;
    if (first == nullptr || second == nullptr)
        return false;
    IUnknown* u1 = nullptr;
    IUnknown* u2 = nullptr;
    // COM promises one fixed pointer per object only for IUnknown; two other interface pointers of
    // the same object may differ.
    first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u1));
    second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u2));
    // The null test keeps two failed queries from counting as the same object.
    bool same = u1 != nullptr && u1 == u2;
    SafeRelease(u1);
    SafeRelease(u2);
    return same;
}

// Goes straight to COM and so finds registered classes only; CreateAndAddFilter also uses the
// manager's table of modules.
HRESULT CreateFilterByClsid(IBaseFilter** ppFilter, REFCLSID clsid)
{
    if (ppFilter == nullptr)
        return E_POINTER;
    *ppFilter = nullptr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(ppFilter));
}

HRESULT CreateAndAddFilter(IFilterGraph* graph, IBaseFilter** ppFilter, REFCLSID clsid, LPCWSTR name)
{
    if (graph == nullptr || ppFilter == nullptr || name == nullptr)
        return E_POINTER;
    *ppFilter = nullptr;
    // The manager lives until the function returns, so a filter the graph refuses is released
    // below before the manager's destructor can unload modules.
    CDSLibFiltersManager manager;
    IBaseFilter* filter = nullptr;
    HRESULT hr = manager.CreateFilter(clsid, &filter);
    if (FAILED(hr))
        return hr;
    hr = graph->AddFilter(filter, name);
    if (FAILED(hr)) {
        filter->Release();
        return DSLIB_TRACEHR(hr);
    }
    *ppFilter = filter;
    return S_OK;
}

// index counts from 0 among the pins of that direction only, in the filter's own order.
HRESULT FindPinByDirection(IBaseFilter* filter, PIN_DIRECTION direction, int index, IPin** ppPin)
{
    return FindPinWhere(filter, direction, index, ppPin, [](IPin*) { return true; });
}

HRESULT GetInputPin(IBaseFilter* filter, int index, IPin** ppPin)
{
    HRESULT hr = FindPinByDirection(filter, PINDIR_INPUT, index, ppPin);
    if (SUCCEEDED(hr) && *ppPin == nullptr)
        return E_FAIL;
    return hr;
}

HRESULT GetOutputPin(IBaseFilter* filter, int index, IPin** ppPin)
{
    HRESULT hr = FindPinByDirection(filter, PINDIR_OUTPUT, index, ppPin);
    if (SUCCEEDED(hr) && *ppPin == nullptr)
        return E_FAIL;
    return hr;
}

HRESULT CountFilterPins(IBaseFilter* filter, int* inputs, int* outputs)
{
    if (filter == nullptr || inputs == nullptr || outputs == nullptr)
        return E_POINTER;
    *inputs = *outputs = 0;
    // Returning false keeps the walk going to the last pin. A pin that cannot tell its direction
    // is in neither count. If the walk fails midway, the counts hold what was seen so far.
    HRESULT hr = VisitPins(filter, [&](IPin* pin) {
        const PIN_DIRECTION dir = DirectionOf(pin);
        if (dir == PINDIR_INPUT)
            ++*inputs;
        else if (dir == PINDIR_OUTPUT)
            ++*outputs;
        return false;
    });
    return FAILED(hr) ? hr : S_OK;
}

HRESULT FindSourceFilter(IFilterGraph* graph, IBaseFilter** ppFilter, int index, CLSID* clsid)
{
    HRESULT hr = BeginFilterLookup(graph, ppFilter, clsid);
    if (hr != S_OK)
        return hr;
    IBaseFilter* source = nullptr;
    hr = FindSource(graph, index, &source);
    if (hr != S_OK)
        return hr;
    return HandOverFilter(source, ppFilter, clsid);
}

// index chooses the source, not the splitter. The answer is the filter that divides the stream:
// the source itself, or the one connected to its first output pin.
HRESULT FindSplitterFilter(IFilterGraph* graph, IBaseFilter** ppFilter, int index, CLSID* clsid)
{
    HRESULT hr = BeginFilterLookup(graph, ppFilter, clsid);
    if (hr != S_OK)
        return hr;
    IBaseFilter* source = nullptr;
    hr = FindSource(graph, index, &source);
    if (hr != S_OK)
        return hr;
    IPin* out = nullptr;
    hr = GetOutputPin(source, 0, &out);
    if (FAILED(hr)) {
        source->Release();
        return hr;
    }
    IBaseFilter* answer = nullptr;
    IAsyncReader* reader = nullptr;
    // An output pin with IAsyncReader lets the next filter pull raw bytes, so that filter does the
    // splitting. Without it the source delivers streams already and is the answer itself.
    if (FAILED(out->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader)))) {
        answer = source;
        // The reference moves to answer; clearing source keeps the SafeRelease below from dropping
        // it.
        source = nullptr;
    } else {
        reader->Release();
        IPin* downstream = nullptr;
        if (SUCCEEDED(out->ConnectedTo(&downstream)) && downstream != nullptr) {
            PIN_INFO info = {};
            // QueryPinInfo adds a reference to the filter it reports, and that one goes on to the
            // caller.
            if (SUCCEEDED(downstream->QueryPinInfo(&info)))
                answer = info.pFilter;
            downstream->Release();
        }
    }
    out->Release();
    SafeRelease(source);
    // A pull source that is not connected yet has no splitter to report.
    if (answer == nullptr)
        return S_FALSE;
    return HandOverFilter(answer, ppFilter, clsid);
}

HRESULT CountPinsOfKind(IBaseFilter* filter, PIN_DIRECTION direction, int kind, int* count)
{
    if (filter == nullptr || count == nullptr)
        return E_POINTER;
    *count = 0;
    // Kind -1 counts the pins of the direction without looking at types; 0 to 2 are those of
    // MajorIsKind. Other values give S_FALSE and a count of 0.
    if (kind < -1 || kind > 2)
        return S_FALSE;
    return VisitPins(filter, [&](IPin* pin) {
        const PIN_DIRECTION dir = DirectionOf(pin);
        if (dir != direction)
            return false;
        if (kind == -1) {
            ++*count;
            return false;
        }
        AM_MEDIA_TYPE mt = {};
        HRESULT hrType = pin->ConnectionMediaType(&mt);
        // An unconnected output pin is judged by the first type it offers. GetPinMediaType answers
        // S_FALSE for an input pin, which becomes E_FAIL here and leads to the input branch below.
        if (FAILED(hrType))
            hrType = GetPinMediaType(pin, &mt) == S_OK ? S_OK : E_FAIL;
        if (hrType == S_OK) {
            if (MajorIsKind(mt.majortype, kind))
                ++*count;
            DSLibFreeMediaType(&mt);
        } else if (dir == PINDIR_INPUT) {
            // An unconnected input pin: the first type it offers tells its kind.
            VisitMediaTypes(pin, [&](const AM_MEDIA_TYPE& offered) {
                if (MajorIsKind(offered.majortype, kind))
                    ++*count;
                // Stops after the first type, so a pin is counted once at most.
                return true;
            });
        }
        return false;
    });
}

// Gives the first type an output pin offers, connected or not. S_FALSE stands for an input pin or
// an empty list. pmt is written only with S_OK, and the caller then frees its contents with
// DSLibFreeMediaType.
HRESULT GetPinMediaType(IPin* pin, AM_MEDIA_TYPE* pmt)
{
    if (pin == nullptr || pmt == nullptr)
        return E_POINTER;
    PIN_DIRECTION dir;
    HRESULT hr = pin->QueryDirection(&dir);
    if (FAILED(hr))
        return hr;
    if (dir != PINDIR_OUTPUT)
        return S_FALSE;
    IEnumMediaTypes* types = nullptr;
    hr = pin->EnumMediaTypes(&types);
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE* first = nullptr;
    hr = S_FALSE;
    if (types->Next(1, &first, nullptr) == S_OK && first != nullptr) {
        *pmt = *first;   // takes over the format block and the unknown
        // Only the outer structure is freed: DSLibDeleteMediaType would also free the format block
        // that pmt now owns.
        CoTaskMemFree(first);
        hr = S_OK;
    }
    types->Release();
    return hr;
}

HRESULT PinOffersMediaType(IPin* pin, REFGUID majortype, const GUID* subtype)
{
    if (pin == nullptr)
        return E_POINTER;
    if (IsEqualGUID(majortype, GUID_NULL))
        return E_INVALIDARG;
    bool offered = false;
    HRESULT hr = VisitMediaTypes(pin, [&](const AM_MEDIA_TYPE& mt) {
        // Both ids must match exactly; a null subtype accepts any. The walk stops at the first
        // match, so a later type cannot set offered back to false.
        offered = IsEqualGUID(mt.majortype, majortype) && (subtype == nullptr || IsEqualGUID(mt.subtype, *subtype));
        return offered;
    });
    if (FAILED(hr))
        return hr;
    return offered ? S_OK : E_FAIL;
}

// index counts only pins that offer the type: the sole audio output is index 0 even when it is the
// filter's third pin.
HRESULT FindPinByMediaType(IBaseFilter* filter, PIN_DIRECTION direction, int index, IPin** ppPin, REFGUID majortype,
                           const GUID* subtype)
{
    return FindPinWhere(filter, direction, index, ppPin,
                        [&](IPin* pin) { return PinOffersMediaType(pin, majortype, subtype) == S_OK; });
}

// Reads the types the pin offers, not the one it is connected with. pwfx stays untouched unless
// the result is S_OK.
HRESULT GetPinWaveFormat(IPin* pin, WAVEFORMATEX* pwfx)
{
    if (pin == nullptr || pwfx == nullptr)
        return E_POINTER;
    bool found = false;
    HRESULT hr = VisitMediaTypes(pin, [&](const AM_MEDIA_TYPE& mt) {
        if (!IsEqualGUID(mt.majortype, MEDIATYPE_Audio) || !IsEqualGUID(mt.formattype, FORMAT_WaveFormatEx) ||
            mt.pbFormat == nullptr || mt.cbFormat == 0)
            return false;
        // A plain WAVEFORMAT block (16 bytes) has no cbSize: it reads as zero.
        memset(pwfx, 0, sizeof(WAVEFORMATEX));
        // A longer block is cut to the record: of a 40-byte WAVEFORMATEXTENSIBLE 18 bytes arrive,
        // and cbSize still says 22 although those bytes are not behind pwfx.
        CopyFormat(pwfx, sizeof(WAVEFORMATEX), mt);
        found = true;
        return true;
    });
    if (FAILED(hr))
        return hr;
    return found ? S_OK : S_FALSE;
}

HRESULT GetPinVideoHeader(IPin* pin, VIDEOINFOHEADER2* pvih2)
{
    if (pin == nullptr || pvih2 == nullptr)
        return E_POINTER;
    static_assert(sizeof(VIDEOINFOHEADER2) == 112, "VIDEOINFOHEADER2 layout");
    // Cleared before anything can fail, so GetPinVideoStreamInfo can read zeros whatever the
    // result.
    memset(pvih2, 0, sizeof(*pvih2));
    AM_MEDIA_TYPE mt = {};
    HRESULT hr = pin->ConnectionMediaType(&mt);
    if (FAILED(hr)) {
        // Starts again from an empty structure, so nothing a failed call may have left in it is
        // used or freed later.
        mt = AM_MEDIA_TYPE{};
        hr = GetPinMediaType(pin, &mt);
        if (hr != S_OK)
            return hr;
    }
    const BYTE* block = mt.pbFormat;
    // An MPEG2VIDEOINFO begins with a VIDEOINFOHEADER2, so one copy from offset 0 serves both
    // formats; an MPEG-2 block needs at least 136 bytes to be taken.
    if (block != nullptr && (IsEqualGUID(mt.formattype, FORMAT_VideoInfo2) ||
                             (IsEqualGUID(mt.formattype, FORMAT_MPEG2Video) && mt.cbFormat > 135))) {
        CopyFormat(pvih2, sizeof(*pvih2), mt);
        // Without a stated aspect ratio the picture size stands in, as if pixels were square: 720
        // by 576 gives 720:576.
        if (pvih2->dwPictAspectRatioX == 0 || pvih2->dwPictAspectRatioY == 0) {
            pvih2->dwPictAspectRatioX = (DWORD)pvih2->bmiHeader.biWidth;
            pvih2->dwPictAspectRatioY = (DWORD)pvih2->bmiHeader.biHeight;
        }
        hr = S_OK;
    } else if (block != nullptr && (IsEqualGUID(mt.formattype, FORMAT_VideoInfo) ||
                                    (IsEqualGUID(mt.formattype, FORMAT_MPEGVideo) && mt.cbFormat >= 104))) {
        VIDEOINFOHEADER vih;
        memset(&vih, 0, sizeof(vih));
        CopyFormat(&vih, sizeof(vih), mt);
        pvih2->rcSource = vih.rcSource;
        pvih2->rcTarget = vih.rcTarget;
        pvih2->dwBitRate = vih.dwBitRate;
        pvih2->dwBitErrorRate = vih.dwBitErrorRate;
        pvih2->AvgTimePerFrame = vih.AvgTimePerFrame;
        pvih2->bmiHeader = vih.bmiHeader;
        // The older header has no aspect ratio, so the first usable pair is taken: target
        // rectangle, source rectangle, bitmap size. With an empty target and a source ending at
        // 640, 480 the answer is 640:480.
        if (vih.rcTarget.right != 0 && vih.rcTarget.bottom != 0) {
            pvih2->dwPictAspectRatioX = (DWORD)vih.rcTarget.right;
            pvih2->dwPictAspectRatioY = (DWORD)vih.rcTarget.bottom;
        } else if (vih.rcSource.right != 0 && vih.rcSource.bottom != 0) {
            pvih2->dwPictAspectRatioX = (DWORD)vih.rcSource.right;
            pvih2->dwPictAspectRatioY = (DWORD)vih.rcSource.bottom;
        } else if (vih.bmiHeader.biWidth != 0 && vih.bmiHeader.biHeight != 0) {
            pvih2->dwPictAspectRatioX = (DWORD)vih.bmiHeader.biWidth;
            pvih2->dwPictAspectRatioY = (DWORD)vih.bmiHeader.biHeight;
        }
        hr = S_OK;
    } else {
        hr = S_FALSE;
    }
    DSLibFreeMediaType(&mt);
    return hr;
}

HRESULT GetPinAudioStreamInfo(MediaAudioStreamInfo* info, IPin* pin)
{
    if (info == nullptr || pin == nullptr)
        return E_POINTER;
    memset(info, 0, sizeof(*info));
    WAVEFORMATEX wfx;
    HRESULT hr = GetPinWaveFormat(pin, &wfx);
    if (hr == S_OK) {
        info->formatTag = wfx.wFormatTag;
        info->channels = wfx.nChannels;
        info->samplesPerSec = wfx.nSamplesPerSec;
        info->avgBytesPerSec = wfx.nAvgBytesPerSec;
        info->bitsPerSample = wfx.wBitsPerSample;
        // Set only when a format was found, so a size of 0 marks an empty record.
        info->size = sizeof(MediaAudioStreamInfo);
    }
    return hr;
}

HRESULT GetPinVideoStreamInfo(MediaVideoStreamInfo* info, IPin* pin)
{
    if (info == nullptr || pin == nullptr)
        return E_POINTER;
    memset(info, 0, sizeof(*info));
    VIDEOINFOHEADER2 vih2;
    HRESULT hr = GetPinVideoHeader(pin, &vih2);
    info->width = vih2.bmiHeader.biWidth;
    info->height = vih2.bmiHeader.biHeight;
    info->planes = vih2.bmiHeader.biPlanes;
    info->bitCount = vih2.bmiHeader.biBitCount;
    info->compression = vih2.bmiHeader.biCompression;
    info->aspectX = vih2.dwPictAspectRatioX;
    info->aspectY = vih2.dwPictAspectRatioY;
    // The frame time is in units of 100 ns: 400000 gives 10000000 / 400000 = 25 frames a second.
    // Times of 100 or less, zero included, give 0.0, which also avoids a division by zero.
    info->frameRate = vih2.AvgTimePerFrame > 100 ? 10000000.0 / (double)vih2.AvgTimePerFrame : 0.0;
    // Unlike the audio record, size is set even when no header was read; the return value tells
    // whether the other fields mean anything.
    info->size = sizeof(MediaVideoStreamInfo);
    return hr;
}

// kind becomes 1 for interleaved DV and 2 for a DV video stream, judged by the first type an
// output pin offers. With any other type the result is S_FALSE and kind keeps its value.
HRESULT GetDVInfo(IPin* pin, int* kind, DVINFO* info)
{
    if (pin == nullptr || kind == nullptr || info == nullptr)
        return E_POINTER;
    AM_MEDIA_TYPE mt = {};
    HRESULT hr = GetPinMediaType(pin, &mt);
    if (hr != S_OK)
        return hr;
    hr = S_FALSE;
    if (IsEqualGUID(mt.majortype, MEDIATYPE_Video) &&
        (IsEqualGUID(mt.subtype, MEDIASUBTYPE_DVCS) || IsEqualGUID(mt.subtype, MEDIASUBTYPE_DVSD) ||
         IsEqualGUID(mt.subtype, MEDIASUBTYPE_dvsd) || IsEqualGUID(mt.subtype, MEDIASUBTYPE_dvhd))) {
        *kind = 2;
        hr = S_OK;
    } else if (IsEqualGUID(mt.majortype, MEDIATYPE_Interleaved)) {
        *kind = 1;
        hr = S_OK;
    }
    // info is written only when the type carries a DVINFO block. S_OK can come without one, so a
    // caller that reads info clears it first.
    if (hr == S_OK && IsEqualGUID(mt.formattype, FORMAT_DvInfo) && mt.pbFormat != nullptr) {
        memset(info, 0, sizeof(*info));
        CopyFormat(info, sizeof(*info), mt);
    }
    DSLibFreeMediaType(&mt);
    return hr;
}

HRESULT CreateDmoWrapperFilter(IBaseFilter** ppFilter, REFCLSID dmoClsid, REFGUID dmoCategory)
{
    if (ppFilter == nullptr)
        return E_POINTER;
    *ppFilter = nullptr;
    IBaseFilter* filter = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_DMOWrapperFilter, nullptr, CLSCTX_INPROC, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&filter));
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    IDMOWrapperFilter* wrapper = nullptr;
    hr = filter->QueryInterface(IID_IDMOWrapperFilter, reinterpret_cast<void**>(&wrapper));
    if (SUCCEEDED(hr)) {
        // The wrapper is an empty shell until Init names the DMO to host, so this comes before the
        // filter is handed out.
        hr = wrapper->Init(dmoClsid, dmoCategory);
        wrapper->Release();
    }
    if (FAILED(hr)) {
        filter->Release();
        return DSLIB_TRACEHR(hr);
    }
    *ppFilter = filter;
    return S_OK;
}

// Returns 0 when the filter is in this graph, 1 when it is in none, cannot say or is null, and 2
// when it is in another graph. Zero is the yes, so do not test it as a bool.
int IsFilterInGraph(IBaseFilter* filter, IFilterGraph* graph)
{
    if (filter == nullptr)
        return 1;
    FILTER_INFO info = {};
    if (FAILED(filter->QueryFilterInfo(&info)) || info.pGraph == nullptr)
        return 1;
    int result = IsEqualObject(info.pGraph, graph) ? 0 : 2;
    info.pGraph->Release();
    return result;
}

// With an output pin, removal starts at the filter connected to it and the pin's own filter stays;
// with an input pin, the pin's own filter goes too. For A to B to C and the output pin of A, B and
// then C are removed.
HRESULT RemoveDownstream(IPin* pin, CDSLibGraph* graph)
{
    if (pin == nullptr || graph == nullptr || graph->GetGraph() == nullptr)
        return E_POINTER;
    IGraphBuilder* g = graph->GetGraph();
    PIN_DIRECTION dir;
    HRESULT hr = pin->QueryDirection(&dir);
    if (FAILED(hr))
        return hr;
    IBaseFilter* current = nullptr;
    if (dir == PINDIR_OUTPUT) {
        IPin* connected = nullptr;
        hr = pin->ConnectedTo(&connected);
        if (FAILED(hr))
            return hr;
        PIN_INFO info = {};
        hr = connected->QueryPinInfo(&info);
        connected->Release();
        if (FAILED(hr))
            return hr;
        current = info.pFilter;
    } else {
        PIN_INFO info = {};
        hr = pin->QueryPinInfo(&info);
        if (FAILED(hr))
            return hr;
        current = info.pFilter;
    }
    // current holds one reference in each round. Only the first output pin is followed, so
    // branches on other outputs stay in the graph. The bound of 1000 ends the walk even if the
    // filters form a ring.
    for (int removed = 0; current != nullptr && removed < 1000; ++removed) {
        IPin* out = nullptr;
        IPin* downstream = nullptr;
        // The next filter has to be found before the removal, since RemoveFilter disconnects the
        // pins that lead to it.
        if (SUCCEEDED(GetOutputPin(current, 0, &out)))
            out->ConnectedTo(&downstream);
        SafeRelease(out);
        IBaseFilter* next = nullptr;
        if (downstream != nullptr) {
            PIN_INFO info = {};
            if (SUCCEEDED(downstream->QueryPinInfo(&info)))
                next = info.pFilter;
            downstream->Release();
        }
        hr = g->RemoveFilter(current);
        current->Release();
        current = next;
        // At the end of the chain the result is that of the last removal alone.
        if (next == nullptr)
            return hr;
    }
    SafeRelease(current);
    return S_OK;
}

HRESULT ToNarrowFileApi(LPSTR dest, int capacity, LPCWSTR source)
{
    if (dest == nullptr || source == nullptr)
        return E_POINTER;
    if (capacity <= 0)
        return E_FAIL;
    // Follows the code page the process has set for its narrow file functions, so that the name
    // fits them.
    UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    // The length -1 converts the terminator too, so capacity must have room for it. A text that
    // does not fit gives an empty dest and E_FAIL, not a cut name. Characters the code page lacks
    // are replaced and still count as success.
    if (WideCharToMultiByte(codePage, 0, source, -1, dest, capacity, nullptr, nullptr) == 0) {
        dest[0] = '\0';
        return E_FAIL;
    }
    return S_OK;
}

// The reverse of ToNarrowFileApi, with the same rules; capacity counts wide characters here, not
// bytes.
HRESULT ToWideFileApi(LPWSTR dest, int capacity, LPCSTR source)
{
    if (dest == nullptr || source == nullptr)
        return E_POINTER;
    if (capacity <= 0)
        return E_FAIL;
    UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    if (MultiByteToWideChar(codePage, 0, source, -1, dest, capacity) == 0) {
        dest[0] = L'\0';
        return E_FAIL;
    }
    return S_OK;
}

// Works in place and is not told the buffer's size: path must have room for the result, up to
// MAX_PATH characters with the terminator. On failure path is unchanged.
HRESULT ReplaceFileExtension(LPWSTR path, LPCWSTR extension)
{
    if (path == nullptr || extension == nullptr)
        return E_POINTER;
    // Parts that do not fit the buffers are refused, not cut or overrun.
    wchar_t drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    if (_wsplitpath_s(path, drive, _MAX_DRIVE, dir, _MAX_DIR, name, _MAX_FNAME, ext, _MAX_EXT) != 0)
        return DSLIB_TRACEHR(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    wchar_t result[MAX_PATH];
    // The extension brings its own dot: C:\v\a.avi with .wav gives C:\v\a.wav, but with wav it
    // gives C:\v\awav. Only the last extension is replaced.
    int n = swprintf(result, MAX_PATH, L"%ls%ls%ls%ls", drive, dir, name, extension);
    if (n < 0 || n >= MAX_PATH)
        return E_FAIL;
    wcscpy(path, result);
    return S_OK;
}
