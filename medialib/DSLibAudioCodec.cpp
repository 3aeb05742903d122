/*
 * Keeps a list of audio compressors and puts the chosen one into an encoding graph. A fixed table
 * of encoder filters comes first in the list and the system's compressor category follows;
 * selection and creation take an index into it, so the list has to be filled before them.
 * Selecting creates the filter, adds it to the graph and gives its first output pin to the format
 * selector, which also answers the format interfaces asked of this object. One critical section
 * guards list and filter; its owner may enter it again, so methods call each other while holding
 * it.
 */
#include "DSLibAudioCodec.h"
#include "DSLibFiltersManager.h"
#include "DSLibGuids.h"
#include "DSLibTrace.h"
#include "DSLibLock.h"

#include <new>

using dslib::Lock;

namespace {

// A text value of a compressor's property bag, cut to the field's 255 characters.
HRESULT ReadBagText(IPropertyBag* bag, LPCOLESTR name, WCHAR (&out)[256])
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    HRESULT hr = bag->Read(name, &value, nullptr);
    // A read can succeed with another type or a null string; both count as failures, so the field
    // is written only from a real string.
    if (SUCCEEDED(hr) && (value.vt != VT_BSTR || value.bstrVal == nullptr))
        hr = E_UNEXPECTED;
    if (SUCCEEDED(hr))
        lstrcpynW(out, value.bstrVal, 256);
    VariantClear(&value);
    return hr;
}

// The friendly name of a compressor's moniker.
HRESULT ReadMonikerName(IMoniker* moniker, WCHAR (&name)[256], IPropertyBag** ppBag = nullptr)
{
    IPropertyBag* bag = nullptr;
    HRESULT hr = moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag));
    if (FAILED(hr))
        return hr;
    hr = ReadBagText(bag, L"FriendlyName", name);
    // The bag's reference passes to the caller only on success; after a failure there is nothing
    // for it to release.
    if (SUCCEEDED(hr) && ppBag != nullptr) {
        *ppBag = bag;
        return hr;
    }
    bag->Release();
    return hr;
}

// The enumerator of the system's audio compressor category: S_OK with an enumerator,
// S_FALSE for an empty category, or the failure.
HRESULT EnumerateCompressors(IEnumMoniker** ppEnum)
{
    *ppEnum = nullptr;
    ICreateDevEnum* devices = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  reinterpret_cast<void**>(&devices));
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    hr = devices->CreateClassEnumerator(CLSID_CAcmCoClassManager, ppEnum, 0);
    devices->Release();
    // Every result but S_OK leaves a null pointer, so callers can decide by the result alone.
    if (hr != S_OK && *ppEnum != nullptr) {
        (*ppEnum)->Release();
        *ppEnum = nullptr;
    }
    return hr;
}

struct BuiltInEncoder {
    const CLSID* clsid;
    const char* name;
};

// The order here is the order in the list: these rows take indices 0 to 2 and the system's
// compressors start at 3.
const BuiltInEncoder kBuiltInEncoders[] = {
    {&CLSID_DSLibAmrEncoder, "KW AMR Encoder"},
    {&CLSID_DSLibMp3EncoderLib, "Lame Mp3 Encoder"},
    {&CLSID_DSLibMpegAudioEncoder, "MPEG1 Audio Encoder"},
};

} // namespace

CDSLibAudioCodec::CDSLibAudioCodec(HRESULT* phr, CDSLibGraph* graph, DSLibLog* log)
    : CDSLibBaseObject(nullptr, nullptr), m_pGraph(graph), m_pLog(log), m_selected(-1), m_pFilter(nullptr),
      m_pFormats(nullptr)
{
    InitializeCriticalSection(&m_lock);
    // Stands when the allocation fails; otherwise the selector's constructor puts its own result
    // here.
    HRESULT hr = E_OUTOFMEMORY;
    m_pFormats = new (std::nothrow) CDSLibAudioFormatSelector(&hr, graph, log);
    if (phr != nullptr)
        *phr = hr;
    for (const BuiltInEncoder& row : kBuiltInEncoders)
        m_builtIn.Append(CodecListEntry(DSLIB_CODEC_FILTER, *row.clsid, row.name, 0));
}

CDSLibAudioCodec::~CDSLibAudioCodec()
{
    // Has to come first: it enters the lock and calls the format selector, and both are destroyed
    // below.
    RemoveFilters();
    delete m_pFormats;
    m_pFormats = nullptr;
    DeleteCriticalSection(&m_lock);
}

void CDSLibAudioCodec::RemoveCodecFilter()
{
    // The caller holds the lock. The graph has its own reference to the filter, so it is taken out
    // there before this object's reference is dropped.
    if (m_pFilter == nullptr)
        return;
    if (m_pGraph != nullptr && m_pGraph->GetGraph() != nullptr)
        m_pGraph->GetGraph()->RemoveFilter(m_pFilter);
    m_pFilter->Release();
    m_pFilter = nullptr;
}

HRESULT CDSLibAudioCodec::RemoveFilters()
{
    Lock lock(&m_lock);
    m_selected = -1;
    RemoveCodecFilter();
    if (m_pFormats != nullptr)
        m_pFormats->SetPin(nullptr);
    return S_OK;
}

STDMETHODIMP CDSLibAudioCodec::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IDSLibAudioCodecSelector)) {
        *ppv = static_cast<IDSLibAudioCodecSelector*>(this);
        AddRef();
        return S_OK;
    }
    // The format selector answers for its own interfaces, so a caller reaches both selectors
    // through this one object.
    if (IsEqualIID(riid, IID_IDSLibAudioFormatSelector) || IsEqualIID(riid, IID_IDSLibAudioStreamConfig))
        return m_pFormats != nullptr ? m_pFormats->NonDelegatingQueryInterface(riid, ppv) : E_POINTER;
    return E_NOTIMPL;
}

STDMETHODIMP CDSLibAudioCodec::EnumerateCodecs()
{
    Lock lock(&m_lock);
    m_codecs.clear();
    // The built-in rows go in before the system is asked, so they stay listed even when the call
    // then returns S_FALSE or a failure.
    for (int i = 0; i < m_builtIn.Count(); ++i) {
        CodecListEntry row;
        m_builtIn.Get(i, &row);
        AudioCodecInfo info;
        info.nKind = DSLIB_CODEC_FILTER;
        info.clsid = row.clsid;
        ToWideFileApi(info.szFriendlyName, 256, row.name);
        m_codecs.push_back(info);
    }
    IEnumMoniker* monikers = nullptr;
    HRESULT hr = EnumerateCompressors(&monikers);
    if (FAILED(hr))
        return hr;
    if (hr != S_OK)
        return S_FALSE;   // no compressor is registered
    IMoniker* moniker = nullptr;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        AudioCodecInfo info;
        IPropertyBag* bag = nullptr;
        // A compressor without a readable friendly name is left out: the name is the only key by
        // which CreateCodecFilter finds it again.
        if (SUCCEEDED(ReadMonikerName(moniker, info.szFriendlyName, &bag))) {
            info.nKind = DSLIB_CODEC_ACM;
            info.clsid = GUID_NULL;
            if (FAILED(ReadBagText(bag, L"Description", info.szDescription)))
                info.szDescription[0] = L'\0';
            bag->Release();
            m_codecs.push_back(info);
        }
        moniker->Release();
    }
    monikers->Release();
    return S_OK;
}

STDMETHODIMP CDSLibAudioCodec::GetCodecCount(int* count)
{
    Lock lock(&m_lock);
    if (count == nullptr)
        return E_POINTER;
    // Fills the list on first use. The result is not looked at, since the rows that could be
    // listed still count.
    if (m_codecs.empty())
        EnumerateCodecs();
    *count = (int)m_codecs.size();
    return S_OK;
}

STDMETHODIMP CDSLibAudioCodec::GetCodecInfo(int index, AudioCodecInfo* info)
{
    Lock lock(&m_lock);
    if (info == nullptr)
        return E_POINTER;
    // Does not fill the list itself: until EnumerateCodecs or GetCodecCount has run, any index is
    // out of range.
    if (index < 0 || index >= (int)m_codecs.size())
        return E_INVALIDARG;
    info->Copy(m_codecs[(size_t)index]);
    return S_OK;
}

STDMETHODIMP CDSLibAudioCodec::GetSelectedCodec(int* index)
{
    // Read without the lock, so it does not wait for a selection in progress; while SelectCodec is
    // at work it can see -1.
    if (index == nullptr)
        return E_POINTER;
    *index = m_selected;
    return S_OK;
}

HRESULT CDSLibAudioCodec::CreateCodecFilter(int index, IBaseFilter** ppFilter)
{
    Lock lock(&m_lock);
    if (ppFilter == nullptr)
        return E_POINTER;
    *ppFilter = nullptr;
    if (index < 0 || index >= (int)m_codecs.size())
        return E_INVALIDARG;
    const AudioCodecInfo& entry = m_codecs[(size_t)index];
    if (entry.nKind == DSLIB_CODEC_FILTER) {
        // A module missing here leaves no filter: the caller sees that.
        CDSLibFiltersManager manager;
        // Success with a null filter is a possible answer, so callers must test the pointer as
        // well; SelectCodec turns it into E_POINTER.
        if (FAILED(manager.CreateFilter(entry.clsid, ppFilter)))
            *ppFilter = nullptr;
        return S_OK;
    }
    if (entry.nKind != DSLIB_CODEC_ACM)
        return E_FAIL;
    IEnumMoniker* monikers = nullptr;
    HRESULT hr = EnumerateCompressors(&monikers);
    if (FAILED(hr))
        return hr;
    if (hr != S_OK)
        return E_FAIL;
    size_t named = 0;
    HRESULT hrName = S_OK;
    IMoniker* moniker = nullptr;
    hr = S_OK;
    bool done = false;
    while (!done && monikers->Next(1, &moniker, nullptr) == S_OK) {
        WCHAR name[256] = {};
        hrName = ReadMonikerName(moniker, name);
        if (SUCCEEDED(hrName)) {
            // Both names were cut to 255 characters by the same helper, so a longer one still
            // matches. Of two compressors with the same name the first is taken.
            if (lstrcmpW(name, entry.szFriendlyName) == 0) {
                hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(ppFilter));
                if (FAILED(hr))
                    *ppFilter = nullptr;
                done = true;
            } else if (++named >= m_codecs.size()) {
                // A bound on the search: with 3 built-in rows and 5 compressors the list has 8
                // entries, and the eighth name that does not match ends it. That takes a category
                // that has grown since it was listed.
                hr = E_FAIL;
                done = true;
            }
        }
        moniker->Release();
    }
    monikers->Release();
    // The category ended without a match: the result is that of the last name read, either its
    // failure or S_OK with the filter still null.
    if (!done)
        hr = FAILED(hrName) ? hrName : S_OK;
    return hr;
}

STDMETHODIMP CDSLibAudioCodec::SelectCodec(int index)
{
    Lock lock(&m_lock);
    if (index == m_selected)
        return S_OK;
    // Only the upper bound is an error; a negative index is the request to take the codec out.
    if (index >= (int)m_codecs.size())
        return E_INVALIDARG;
    // Cleared before the steps that can fail, so a failed selection leaves -1 and a format
    // selector without a pin.
    m_selected = -1;
    if (m_pFormats != nullptr)
        m_pFormats->SetPin(nullptr);
    if (index < 0) {
        RemoveCodecFilter();
        return S_OK;
    }
    if (m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr)
        return E_POINTER;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    IBaseFilter* filter = nullptr;
    HRESULT hr = CreateCodecFilter(index, &filter);
    if (FAILED(hr))
        return hr;
    if (filter == nullptr)
        return E_POINTER;
    hr = graph->AddFilter(filter, m_codecs[(size_t)index].szFriendlyName);
    IPin* out = nullptr;
    if (SUCCEEDED(hr))
        hr = GetOutputPin(filter, 0, &out);
    if (SUCCEEDED(hr)) {
        hr = m_pFormats != nullptr ? m_pFormats->SetPin(out) : E_POINTER;
        out->Release();   // the filter keeps its pin
    }
    // Undoes the insertion: the new filter leaves the graph and the reference from
    // CreateCodecFilter is dropped.
    if (FAILED(hr)) {
        graph->RemoveFilter(filter);
        filter->Release();
        return DSLIB_TRACEHR(hr);
    }
    // A codec chosen before stays in the graph; only the selection of -1 takes it out.
    if (m_pFilter != nullptr)
        m_pFilter->Release();
    // The member takes over the reference from CreateCodecFilter. The index is written last, so a
    // selection of 0 or more implies that filter and pin are in place.
    m_pFilter = filter;
    m_selected = index;
    return S_OK;
}
