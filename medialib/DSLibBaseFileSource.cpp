/*
 * Holds the state that the library's source objects share and answers questions about it. Open
 * drops the previous chain and classifies the new path into m_info; the pin lists, the filter list
 * and the content interface start empty here and are only read, cleared or released. The stream
 * queries pick a pin from the output list or the source list and fill an info structure from it,
 * adding the graph's duration. Content texts come from m_pContent, and the stream selector part
 * forwards to methods that answer E_NOTIMPL. m_lock guards this state while it is read or
 * replaced.
 */
#include "DSLibBaseFileSource.h"
#include "DSLibDecoderChoice.h"
#include "DSLibLog.h"
#include "DSLibTrace.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// Single-byte copy of a wide text, cut to `maxChars` characters.
void CopyNarrow(char* dest, size_t destSize, const WCHAR* source, int maxChars)
{
    // Made empty first, so a null source or a failed conversion leaves an empty string and not old
    // text.
    dest[0] = '\0';
    if (source == nullptr)
        return;
    char buffer[1024];
    // Length -1 converts up to and including the terminating null, so a text that fits arrives
    // terminated.
    int n = WideCharToMultiByte(CP_ACP, 0, source, -1, buffer, sizeof buffer, nullptr, nullptr);
    // A text too long for the buffer also gives 0, but its front part is still wanted because the
    // result is cut anyway. That part carries no terminator, hence the null put in the last byte.
    // Other errors leave dest empty.
    if (n <= 0) {
        buffer[sizeof buffer - 1] = '\0';
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return;
    }
    // The smaller of the two limits wins, with one byte kept for the null: 29 characters into a
    // 512-byte field gives 29, into a 16-byte field gives 15. destSize must be at least 1, or the
    // subtraction wraps around.
    size_t limit = (size_t)maxChars < destSize - 1 ? (size_t)maxChars : destSize - 1;
    strncpy(dest, buffer, limit);
    // strncpy writes no null when the text fills the limit, so it is added here.
    dest[limit] = '\0';
}

// The index-th connection pin of a kind, or null for an index outside the list.
IPin* StreamPin(IDSLibCnManager* pins, int kind, int index)
{
    // With two pins of the kind, indexes 0 and 1 pass, while -1 and 2 give null, which the callers
    // report as E_INVALIDARG.
    if (index < 0 || index >= pins->GetCount(kind))
        return nullptr;
    return pins->GetPin(kind, index);
}

// A stream info's description: "<label> stream[<index>] Subtype[...] Format type[...] ".
void DescribeStream(IDSLibCnManager* pins, int kind, int index, const char* label, char* out, size_t size)
{
    const AM_MEDIA_TYPE* mt = pins->GetMediaType(kind, index);
    // Without a media type the output is left as the caller prepared it. A longer text is cut by
    // snprintf to the field size, null included.
    if (mt != nullptr)
        snprintf(out, size, "%s stream[%d] Subtype[%s] Format type[%s] ", label, index, GetGuidName(mt->subtype),
                 GetGuidName(mt->formattype));
}

} // namespace

HRESULT AppendPinRecord(CDSLibCnManager* list, const CDSLibCnPin& record)
{
    if (list == nullptr)
        return E_POINTER;
    return list->AddPin(record);
}

// Adds nothing to the graph and opens nothing. A null graph is accepted, and the methods that use
// the graph test for it. m_selector only stores the pointer to this object, which is not yet fully
// built at that point.
CDSLibBaseFileSource::CDSLibBaseFileSource(IUnknown* outer, CDSLibGraph* graph)
    : CDSLibBaseObject(nullptr, outer), m_pGraph(graph), m_pContent(nullptr), m_pStreamSelect(nullptr),
      m_bReserved(false), m_bLoaded(false), m_selector(this)
{
    // The same capacity in two units: 1024 characters of 2 bytes each are 2048 bytes.
    m_content.cchText = 1024;
    m_content.cbText = 2048;
    for (auto& text : m_content.text)
        text[0] = L'\0';
    memset(m_szPath, 0, sizeof m_szPath);
    memset(&m_info, 0, sizeof m_info);
    InitializeCriticalSection(&m_lock);
    // 13 characters and the null take 14 of the 20 places; a longer name has to stay within 19.
    wcscpy(m_szMpeg2SplitterName, L"MS MMSPLITTER");
}

CDSLibBaseFileSource::~CDSLibBaseFileSource()
{
    // The lock is held while the references go and must be left before it is deleted. No method
    // may be running or called from here on.
    EnterCriticalSection(&m_lock);
    m_filters.Clear();   // drops the list's references; the filters stay in the graph
    if (m_pContent != nullptr)
        m_pContent->Release();
    m_pContent = nullptr;
    if (m_pStreamSelect != nullptr)
        m_pStreamSelect->Release();
    m_pStreamSelect = nullptr;
    m_outputPins.Clear();
    m_sourcePins.Clear();
    LeaveCriticalSection(&m_lock);
    DeleteCriticalSection(&m_lock);
}

// Answers four interfaces and does not pass other requests on to the base class. The selector is a
// separate member object, so its pointer differs from those of the interfaces this class inherits.
STDMETHODIMP CDSLibBaseFileSource::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IDSLibSourceMediaInfo))
        *ppv = static_cast<IDSLibSourceMediaInfo*>(this);
    else if (IsEqualIID(riid, IID_IAMMediaContent))
        *ppv = static_cast<IAMMediaContent*>(this);
    else if (IsEqualIID(riid, IID_IDSLibAMMediaContent))
        *ppv = static_cast<IDSLibAMMediaContent*>(this);
    else if (IsEqualIID(riid, IID_ISourceStreamSelector))
        *ppv = static_cast<ISourceStreamSelector*>(&m_selector);
    else
        return E_NOINTERFACE;   // IID_IUnknown too: a source is reached through its parts
    // Each of these interfaces begins with the IUnknown slots, so the stored pointer can be used
    // as one. The AddRef goes on to the owner, which therefore holds the count for the selector
    // part as well.
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
}

HRESULT CDSLibBaseFileSource::GetCnManager(IDSLibCnManager** ppManager)
{
    if (ppManager == nullptr)
        return E_POINTER;
    *ppManager = &m_outputPins;
    // The list is a member of this object, so the pointer is good only as long as the source
    // lives. Use of it after this return is not covered by m_lock.
    return S_OK;
}

HRESULT CDSLibBaseFileSource::Open(LPCWSTR path)
{
    if (path == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    // Cleared before anything can fail, so an Open that returns an error leaves the source marked
    // as not loaded.
    m_bLoaded = false;
    // Keeps at most MAX_PATH - 1 = 259 characters and the null. A path of 259 characters is stored
    // whole; one of 260 is cut and refused below.
    lstrcpynW(m_szPath, path, MAX_PATH);
    // A longer path would name another file once cut: the cut copy is kept, but nothing
    // is opened with it.
    const bool tooLong = wcslen(path) >= MAX_PATH;
    if (m_pContent != nullptr)
        m_pContent->Release();
    m_pContent = nullptr;
    if (m_pStreamSelect != nullptr)
        m_pStreamSelect->Release();
    m_pStreamSelect = nullptr;
    // The pins listed belong to the filters taken out below, which may free their pins as
    // soon as they are disconnected: the lists let go of them first.
    m_outputPins.Clear();
    m_sourcePins.Clear();
    // RemoveAllFromGraph works from the list, so the list may be emptied only after it. Without a
    // graph the list just drops its filters.
    if (m_pGraph != nullptr)
        m_filters.RemoveAllFromGraph(m_pGraph->GetGraph());
    m_filters.Clear();
    memset(&m_info, 0, sizeof m_info);
    m_info.size = sizeof(MediaSourceInfo);
    // Tested only after the old chain is gone: a path that is too long still closes the previous
    // source and leaves m_info zeroed except for its size.
    if (tooLong)
        return DSLIB_TRACEHR(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    GUID kind = GUID_NULL;
    HRESULT hr = ClassifyMediaPath(m_szPath, &kind);
    if (FAILED(hr))
        return hr;
    m_info.kind = kind;
    lstrcpynA(m_info.kindName, GetGuidName(kind), 512);
    // An unknown kind is still a success code, so SUCCEEDED does not tell it from a known one; a
    // caller that needs a known kind must check for S_FALSE. m_info already holds the kind and its
    // name in both cases.
    return IsEqualGUID(kind, GUID_NULL) ? S_FALSE : hr;
}

HRESULT CDSLibBaseFileSource::Reserved1(void* value) { return value == nullptr ? E_POINTER : E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::Reserved2(void* value) { return value == nullptr ? E_POINTER : E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::Reserved3(void* value) { return value == nullptr ? E_POINTER : E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::Reserved4() { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::Reserved5() { return E_NOTIMPL; }

bool CDSLibBaseFileSource::GetReservedFlag()
{
    Lock lock(&m_lock);
    return m_bReserved;
}

// Copies author, title and description from the content interface into m_info, where GetSourceInfo
// finds them. Without that interface it returns E_NOTIMPL and leaves m_info as it was.
HRESULT CDSLibBaseFileSource::ReadMediaContent()
{
    Lock lock(&m_lock);
    if (m_pContent == nullptr)
        return E_NOTIMPL;
    // All texts are emptied first, so an item whose getter fails reads as empty and does not keep
    // an earlier value.
    m_info.title[0] = m_info.author[0] = m_info.description[0] = '\0';
    m_info.reserved1[0] = m_info.reserved2[0] = m_info.reserved3[0] = '\0';
    m_info.value1 = m_info.value2 = -1;
    // Pairs each getter with its destination, so one loop handles them all; a further text needs
    // only another row.
    struct Item {
        HRESULT (STDMETHODCALLTYPE IAMMediaContent::*get)(BSTR*);
        char* field;
        size_t size;
    } items[] = {
        {&IAMMediaContent::get_AuthorName, m_info.author, sizeof m_info.author},
        {&IAMMediaContent::get_Title, m_info.title, sizeof m_info.title},
        {&IAMMediaContent::get_Description, m_info.description, sizeof m_info.description},
    };
    for (const Item& item : items) {
        BSTR text = nullptr;
        // A getter may succeed and still give no text. The copy is cut to 29 characters: a title
        // of 40 keeps its first 29 if the field has room for them and the null.
        if (SUCCEEDED((m_pContent->*item.get)(&text)) && text != nullptr)
            CopyNarrow(item.field, item.size, text, 29);
        // The string belongs to the caller of the getter, so it is freed here whether or not it
        // was copied.
        if (text != nullptr)
            SysFreeString(text);
    }
    return S_OK;
}

bool CDSLibBaseFileSource::IsLoaded()
{
    Lock lock(&m_lock);
    return m_bLoaded;
}

// S_FALSE is a success code, so a caller that tests with FAILED carries on, unlike with the
// E_NOTIMPL answers below.
HRESULT CDSLibBaseFileSource::Rebuild() { return S_FALSE; }
HRESULT CDSLibBaseFileSource::GetCurrentTitle(int*) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::SelectTitle(int) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::SelectChapter(int, int) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::Reserved1(DWORD, DWORD, DWORD, DWORD) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::Reserved2(DWORD, DWORD) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::Reserved3(DWORD, DWORD) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::Reserved4(DWORD, DWORD) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::Reserved5(DWORD, DWORD) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::GetSelectionSize(LONGLONG*) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::GetSelectionDuration(REFERENCE_TIME*) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::ApplySelection() { return E_NOTIMPL; }

// ---- IDSLibSourceMediaInfo ---------------------------------------------------------------

STDMETHODIMP CDSLibBaseFileSource::GetSourceInfo(MediaSourceInfo* info)
{
    if (info == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *info = m_info;
    // The caller gets a copy taken under the lock, so a later Open does not change it.
    return S_OK;
}

STDMETHODIMP CDSLibBaseFileSource::GetAudioStreamCount(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *count = m_outputPins.GetCount(DSLIB_PINKIND_AUDIO);
    return S_OK;
}

STDMETHODIMP CDSLibBaseFileSource::GetVideoStreamCount(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *count = m_outputPins.GetCount(DSLIB_PINKIND_VIDEO);
    return S_OK;
}

// Serves both the output pins and the source filter's own pins; the list passed in decides which.
// The lock spans the lookup and the use of the pin, so Open and ClearGraph cannot empty the list
// in between. An index outside the list leaves info untouched.
HRESULT CDSLibBaseFileSource::FillAudioInfo(IDSLibCnManager* pins, int index, MediaAudioStreamInfo* info, bool describe)
{
    if (info == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    IPin* pin = StreamPin(pins, DSLIB_PINKIND_AUDIO, index);
    if (pin == nullptr)
        return E_INVALIDARG;
    memset(info, 0, sizeof *info);
    info->size = sizeof(MediaAudioStreamInfo);
    HRESULT hr = GetPinAudioStreamInfo(info, pin);
    // Set again after the call, so the size is right on return, even on failure, whatever the
    // helper did to the field.
    info->size = sizeof(MediaAudioStreamInfo);
    if (FAILED(hr))
        return hr;
    IMediaSeeking* seeking = m_pGraph != nullptr ? m_pGraph->GetSeeking() : nullptr;
    if (seeking != nullptr) {
        LONGLONG duration = 0;
        // The duration is the graph's, not one measured for this stream. It is divided by
        // 10,000,000 units of 100 ns per second, so 125,000,000 becomes 12.5 seconds. A failed
        // query gives 0.
        info->durationSeconds = SUCCEEDED(seeking->GetDuration(&duration)) ? (double)duration / 10000000.0 : 0.0;
    }
    if (describe)
        DescribeStream(pins, DSLIB_PINKIND_AUDIO, index, "Audio", info->description, sizeof info->description);
    return S_OK;
}

// Works like FillAudioInfo, but keeps the duration both in raw units and in seconds, and a failed
// duration query leaves both fields as they were.
HRESULT CDSLibBaseFileSource::FillVideoInfo(IDSLibCnManager* pins, int index, MediaVideoStreamInfo* info, bool describe)
{
    if (info == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    IPin* pin = StreamPin(pins, DSLIB_PINKIND_VIDEO, index);
    if (pin == nullptr)
        return E_INVALIDARG;
    memset(info, 0, sizeof *info);
    HRESULT hr = GetPinVideoStreamInfo(info, pin);
    info->size = sizeof(MediaVideoStreamInfo);
    if (FAILED(hr))
        return hr;
    IMediaSeeking* seeking = m_pGraph != nullptr ? m_pGraph->GetSeeking() : nullptr;
    if (seeking != nullptr) {
        LONGLONG duration = 0;
        if (SUCCEEDED(seeking->GetDuration(&duration))) {
            info->duration = duration;
            info->durationSeconds = (double)duration / 10000000.0;
        }
    }
    if (describe)
        DescribeStream(pins, DSLIB_PINKIND_VIDEO, index, "Video", info->description, sizeof info->description);
    return S_OK;
}

STDMETHODIMP CDSLibBaseFileSource::GetAudioStreamInfo(int index, MediaAudioStreamInfo* info)
{
    // Output pins are reported without the description text; the source pin variants below ask for
    // it.
    return FillAudioInfo(&m_outputPins, index, info, false);
}

STDMETHODIMP CDSLibBaseFileSource::GetVideoStreamInfo(int index, MediaVideoStreamInfo* info)
{
    return FillVideoInfo(&m_outputPins, index, info, false);
}

STDMETHODIMP CDSLibBaseFileSource::GetSourceAudioStreamInfo(int index, MediaAudioStreamInfo* info)
{
    return FillAudioInfo(&m_sourcePins, index, info, true);
}

STDMETHODIMP CDSLibBaseFileSource::GetSourceVideoStreamInfo(int index, MediaVideoStreamInfo* info)
{
    return FillVideoInfo(&m_sourcePins, index, info, true);
}

// ---- IAMMediaContent ---------------------------------------------------------------------

STDMETHODIMP CDSLibBaseFileSource::GetTypeInfoCount(UINT* count)
{
    if (count == nullptr)
        return E_NOTIMPL;
    *count = 0;
    return S_OK;
}

// The type info count is reported as 0, so the texts are reached through the interface's getters
// and not by name through Invoke.
STDMETHODIMP CDSLibBaseFileSource::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
STDMETHODIMP CDSLibBaseFileSource::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
STDMETHODIMP CDSLibBaseFileSource::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}

// The get_ methods in the class all come through here, so a subclass changes their answers by
// overriding this one method. Without a content interface the answer is E_NOTIMPL, even for an
// unknown item; with one, an unknown item gives E_INVALIDARG. The lock stays held during the call
// into that interface.
HRESULT CDSLibBaseFileSource::GetContent(int item, BSTR* text)
{
    Lock lock(&m_lock);
    if (m_pContent == nullptr)
        return E_NOTIMPL;
    switch (item) {
    case MEDIACONTENT_AUTHOR: return m_pContent->get_AuthorName(text);
    case MEDIACONTENT_TITLE: return m_pContent->get_Title(text);
    case MEDIACONTENT_RATING: return m_pContent->get_Rating(text);
    case MEDIACONTENT_DESCRIPTION: return m_pContent->get_Description(text);
    case MEDIACONTENT_COPYRIGHT: return m_pContent->get_Copyright(text);
    case MEDIACONTENT_BASEURL: return m_pContent->get_BaseURL(text);
    case MEDIACONTENT_LOGOURL: return m_pContent->get_LogoURL(text);
    case MEDIACONTENT_LOGOICONURL: return m_pContent->get_LogoIconURL(text);
    case MEDIACONTENT_WATERMARKURL: return m_pContent->get_WatermarkURL(text);
    case MEDIACONTENT_MOREINFOURL: return m_pContent->get_MoreInfoURL(text);
    case MEDIACONTENT_MOREINFOBANNERIMAGE: return m_pContent->get_MoreInfoBannerImage(text);
    case MEDIACONTENT_MOREINFOBANNERURL: return m_pContent->get_MoreInfoBannerURL(text);
    case MEDIACONTENT_MOREINFOTEXT: return m_pContent->get_MoreInfoText(text);
    default: return E_INVALIDARG;
    }
}

// ---- ISourceStreamSelector: nothing to choose in a plain source ------------------------------

HRESULT CDSLibBaseFileSource::SelectorGetAudioStreamCount(int*) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::SelectorGetAudioStreamInfo(int, BYTE*, DvdAudioStreamInfo*) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::SelectorSelectAudioStream(int, int) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::SelectorSelectAudioStreamById(int, int) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::SelectorGetSubpictureCount(int*) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::SelectorGetSubpictureInfo(int, BYTE*, DvdSubpictureInfo*) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::SelectorSelectSubpicture(int, int) { return E_NOTIMPL; }
HRESULT CDSLibBaseFileSource::SelectorSelectSubpictureById(int, int) { return E_NOTIMPL; }

// ---- helpers for the sources -------------------------------------------------------------

HRESULT CDSLibBaseFileSource::ClearGraph()
{
    Lock lock(&m_lock);
    // Pins go before their filters, for the same reason as in Open. The path, m_info and the
    // content and stream select interfaces are kept.
    m_outputPins.Clear();
    m_sourcePins.Clear();
    if (m_pGraph != nullptr)
        m_filters.RemoveAllFromGraph(m_pGraph->GetGraph());
    m_filters.Clear();
    return S_OK;
}

// On success the caller owns a reference besides the graph's and must release it. The decoder is
// not put in m_filters, so ClearGraph and Open take it out of the graph only if the caller lists
// it.
HRESULT CDSLibBaseFileSource::AddAudioDecoder(IBaseFilter** ppDecoder, IPin* pin)
{
    if (pin == nullptr || ppDecoder == nullptr || m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr)
        return E_POINTER;
    *ppDecoder = nullptr;
    IBaseFilter* decoder = nullptr;
    HRESULT hr = ChooseAudioDecoder(&decoder, m_pGraph->GetGraph(), pin);
    // Success codes other than S_OK count as no decoder too, and a filter handed back with one is
    // released.
    if (hr != S_OK) {
        if (decoder != nullptr)
            decoder->Release();
        return E_FAIL;
    }
    // Only failures are turned away: AddFilter may return a success code when the name is taken
    // and the filter was added under a changed one.
    hr = m_pGraph->GetGraph()->AddFilter(decoder, L"AudioDecoder");
    if (FAILED(hr)) {
        decoder->Release();
        return DSLIB_TRACEHR(hr);
    }
    *ppDecoder = decoder;
    return S_OK;
}
