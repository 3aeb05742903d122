/*
 * Classifies a path, opens it in the way its kind needs and answers later questions about it.
 * AnalyzeW and AnalyzeA both lead to Analyze, which either keeps a loaded source filter (DVD, MVR,
 * audio CD) or fills stream lists from a media file, using an MP4 source, an MPEG-2 splitter graph
 * or the system's media detector. Title and chapter questions go on to the kept filter; stream
 * questions by plain index read the lists. One lock guards this state and is held through a whole
 * analysis, so questions from other threads wait until it ends.
 */
#include "DSLibMediaDetector.h"
#include "DSLibAudioFileSource.h"
#include "DSLibTrace.h"
#include "DSLibLock.h"

#include <cstring>
#include <functional>
#include <new>

using dslib::Lock;
using dslib::SafeRelease;

namespace {

// {3AE86B20-7BE8-11D1-ABE6-00A0C905F375}: the system's MPEG-2 splitter.
constexpr CLSID kClsidMpeg2Splitter = {0x3ae86b20, 0x7be8, 0x11d1, {0xab, 0xe6, 0x00, 0xa0, 0xc9, 0x05, 0xf3, 0x75}};

// Longest path handled; the kind's resolved path (a folder's navigation file) fits as well.
constexpr int kMaxPath = 1024;

// The duration a pin reports through its own seeking interface, or 0.
LONGLONG PinDuration(IPin* pin)
{
    IMediaSeeking* seeking = nullptr;
    LONGLONG duration = 0;
    if (SUCCEEDED(pin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) {
        // A failed call may have written to duration, so it is set back to 0, which stands for
        // unknown. The callers take the number as 100-nanosecond units.
        if (FAILED(seeking->GetDuration(&duration)))
            duration = 0;
        seeking->Release();
    }
    return duration;
}

} // namespace

CDSLibPlayerMediaDetector::CDSLibPlayerMediaDetector(IUnknown* outer, HRESULT* phr)
    : CDSLibBaseObject(nullptr, outer), m_result(0), m_kind(GUID_NULL), m_pSource(nullptr)
{
    InitializeCriticalSection(&m_lock);
    memset(&m_info, 0, sizeof m_info);
    if (phr != nullptr)
        *phr = S_OK;
}

CDSLibPlayerMediaDetector::~CDSLibPlayerMediaDetector()
{
    {
        // The inner block ends before DeleteCriticalSection because the lock must be left before
        // its critical section is destroyed.
        Lock lock(&m_lock);
        CloseAnalysis();
    }
    DeleteCriticalSection(&m_lock);
}

STDMETHODIMP CDSLibPlayerMediaDetector::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    // The class has several bases derived from IUnknown, so each interface needs its own cast to
    // yield the right vtable pointer. Other ids go to the base class and return without reaching
    // the AddRef below.
    if (IsEqualIID(riid, IID_IPlayerMediaAnalyzer))
        *ppv = static_cast<IPlayerMediaAnalyzer*>(this);
    else if (IsEqualIID(riid, IID_IPlayerDVDInfo))
        *ppv = static_cast<IPlayerDVDInfo*>(this);
    else if (IsEqualIID(riid, IID_IDSLibSourceMediaInfo))
        *ppv = static_cast<IDSLibSourceMediaInfo*>(this);
    else
        return CDSLibBaseObject::NonDelegatingQueryInterface(riid, ppv);
    AddRef();
    return S_OK;
}

// ---- analysis --------------------------------------------------------------------------

STDMETHODIMP CDSLibPlayerMediaDetector::AnalyzeW(LPCWSTR path)
{
    if (path == nullptr)
        return E_POINTER;
    // The length counts wide characters here and bytes in AnalyzeA. The lambda holds only the
    // caller's pointer, which is enough because AnalyzePath runs it before returning.
    return AnalyzePath(wcslen(path), [path](std::string& narrow, std::wstring& wide) {
        char buffer[kMaxPath];
        HRESULT hr = ToNarrowFileApi(buffer, kMaxPath, path);
        if (SUCCEEDED(hr)) {
            narrow = buffer;
            wide = path;
        }
        return hr;
    });
}

STDMETHODIMP CDSLibPlayerMediaDetector::AnalyzeA(LPCSTR path)
{
    if (path == nullptr)
        return E_POINTER;
    // Mirrors AnalyzeW: the narrow text is taken as given, and the wide form, from which the
    // analysis starts, is converted from it.
    return AnalyzePath(strlen(path), [path](std::string& narrow, std::wstring& wide) {
        WCHAR buffer[kMaxPath];
        HRESULT hr = ToWideFileApi(buffer, kMaxPath, path);
        if (SUCCEEDED(hr)) {
            narrow = path;
            wide = buffer;
        }
        return hr;
    });
}

HRESULT CDSLibPlayerMediaDetector::AnalyzePath(size_t length,
                                                const std::function<HRESULT(std::string&, std::wstring&)>& convert)
{
    Lock lock(&m_lock);
    m_path.clear();
    m_widePath.clear();
    // The longest path accepted has 1023 characters, which leaves room for the terminator in the
    // 1024-element buffers.
    if (length >= kMaxPath)
        return DSLIB_TRACEHR(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    std::string narrow;
    std::wstring wide;
    HRESULT hr = convert(narrow, wide);
    if (FAILED(hr))
        return hr;
    m_widePath = wide;
    m_path = narrow;
    hr = Analyze();
    // Other success codes are folded into S_OK, so a caller sees either S_OK or a failure.
    return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT CDSLibPlayerMediaDetector::Analyze()
{
    m_result = 0;
    m_kind = GUID_NULL;
    m_kindName.clear();
    WCHAR resolved[kMaxPath + 32] = {};
    HRESULT hr = ClassifyMediaPath(m_widePath.c_str(), &m_kind, resolved, kMaxPath + 32);
    if (FAILED(hr)) {
        CloseAnalysis();
        return hr;
    }
    char narrow[kMaxPath + 32];
    hr = ToNarrowFileApi(narrow, sizeof narrow, resolved);
    if (FAILED(hr))
        return hr;
    // From here on the resolved path replaces the one the caller gave, so the source filters and
    // the detector load what the classification chose.
    m_widePath = resolved;
    m_path = narrow;
    // The first three kinds leave a loaded filter in m_pSource, while a media file only fills the
    // stream lists. A kind not named here counts as a media file. Only a DVD gets a second try
    // with its navigation file.
    if (IsEqualGUID(m_kind, DSLIB_SOURCEKIND_DVD)) {
        m_kindName = "DVD Source";
        hr = OpenSourceFilter(CLSID_KWDvdPlusSource, true);
    } else if (IsEqualGUID(m_kind, DSLIB_SOURCEKIND_MVR)) {
        m_kindName = "MVR Source";
        hr = OpenSourceFilter(CLSID_DSLibMvrSource, false);
    } else if (IsEqualGUID(m_kind, DSLIB_SOURCEKIND_AUDIOCD)) {
        m_kindName = "Audio-CD Source";
        hr = OpenSourceFilter(CLSID_DSLibCdAudioSource, false);
    } else {
        m_kindName = "Media file";
        hr = AnalyzeMediaFile();
    }
    if (FAILED(hr)) {
        // A failed open leaves nothing half filled: GetSourceKind gives GUID_NULL afterwards and
        // the stream counts are 0.
        CloseAnalysis();
        return hr;
    }
    return S_OK;
}

// Brings the object back to its state after construction. The caller must hold m_lock and must be
// done with m_widePath, which is emptied here too.
void CDSLibPlayerMediaDetector::CloseAnalysis()
{
    m_result = 0;
    m_kind = GUID_NULL;
    m_path.clear();
    m_widePath.clear();
    m_kindName.clear();
    SafeRelease(m_pSource);
    m_audio.clear();
    m_video.clear();
    m_sourceAudio.clear();
    m_sourceVideo.clear();
    memset(&m_info, 0, sizeof m_info);
}

// Releases the earlier source, then creates and loads the new one. The new filter's reference
// passes to m_pSource only after the file has loaded; on failure it is released here.
HRESULT CDSLibPlayerMediaDetector::OpenSourceFilter(REFCLSID clsid, bool tryNavigationFile)
{
    SafeRelease(m_pSource);
    IBaseFilter* filter = nullptr;
    HRESULT hr;
    {
        CDSLibFiltersManager manager;
        hr = manager.CreateFilter(clsid, &filter);
    }
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    IFileSourceFilter* source = nullptr;
    hr = filter->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&source));
    if (SUCCEEDED(hr)) {
        hr = source->Load(m_widePath.c_str(), nullptr);
        // A path that does not load as it stands is tried once more as a folder: "D:\Film" becomes
        // "D:\Film\VIDEO_TS.IFO", while "D:\" already ends in a backslash and becomes
        // "D:\VIDEO_TS.IFO". The second Load then decides the result.
        if (FAILED(hr) && tryNavigationFile) {
            std::wstring navigation = m_widePath;
            if (navigation.empty() || navigation.back() != L'\\')
                navigation += L'\\';
            navigation += L"VIDEO_TS.IFO";
            hr = source->Load(navigation.c_str(), nullptr);
        }
        source->Release();
    }
    if (FAILED(hr)) {
        filter->Release();
        return DSLIB_TRACEHR(hr);
    }
    m_pSource = filter;
    return S_OK;
}

// Stores the record in both audio lists, the one behind GetAudioStreamInfo and the one behind
// GetSourceAudioStreamInfo. Running out of memory is swallowed here: the analysis goes on, and the
// exception does not travel up to the COM caller.
void CDSLibPlayerMediaDetector::AddAudio(const MediaAudioStreamInfo& info)
{
    try {
        m_audio.push_back(info);
        m_sourceAudio.push_back(info);
    } catch (const std::bad_alloc&) {
    }
}

void CDSLibPlayerMediaDetector::AddVideo(const MediaVideoStreamInfo& info)
{
    try {
        m_video.push_back(info);
        m_sourceVideo.push_back(info);
    } catch (const std::bad_alloc&) {
    }
}

HRESULT CDSLibPlayerMediaDetector::AnalyzeMediaFile()
{
    // Streams are appended one at a time, so without this a second analysis would add its streams
    // to those of the first.
    m_audio.clear();
    m_video.clear();
    m_sourceAudio.clear();
    m_sourceVideo.clear();
    if (IsEqualGUID(m_kind, MEDIASUBTYPE_MPEG2_PROGRAM) || IsEqualGUID(m_kind, MEDIASUBTYPE_MPEG2_TRANSPORT) ||
        IsEqualGUID(m_kind, MEDIASUBTYPE_MPEG2_VIDEO))
        return AnalyzeMpeg2();
    // The MP4 source is needed only while its pins are read. Unlike in OpenSourceFilter, the
    // filter is therefore released at the end and m_pSource is not set.
    if (IsEqualGUID(m_kind, DSLIB_SOURCEKIND_MP4)) {
        IBaseFilter* filter = nullptr;
        HRESULT hr;
        {
            CDSLibFiltersManager manager;
            hr = manager.CreateFilter(CLSID_DSLibMp4Source, &filter);
        }
        if (FAILED(hr))
            return DSLIB_TRACEHR(hr);
        IFileSourceFilter* source = nullptr;
        hr = filter->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&source));
        if (SUCCEEDED(hr)) {
            hr = source->Load(m_widePath.c_str(), nullptr);
            source->Release();
        }
        if (SUCCEEDED(hr))
            hr = AnalyzePins(filter);
        filter->Release();
        return FAILED(hr) ? DSLIB_TRACEHR(hr) : hr;
    }
    return AnalyzeWithDetector();
}

// Reads the streams through the DirectShow media detector. Success means that the file could be
// opened and its streams counted: unlike AnalyzePins, this returns S_OK even when no stream was
// listed.
HRESULT CDSLibPlayerMediaDetector::AnalyzeWithDetector()
{
    IMediaDet* detector = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet, reinterpret_cast<void**>(&detector));
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    BSTR name = SysAllocString(m_widePath.c_str());
    // A null name means that SysAllocString ran out of memory. SysFreeString accepts null, so both
    // cases share the same clean-up.
    hr = name != nullptr ? detector->put_Filename(name) : E_OUTOFMEMORY;
    SysFreeString(name);
    LONG streams = 0;
    if (SUCCEEDED(hr))
        hr = detector->get_OutputStreams(&streams);
    if (FAILED(hr)) {
        detector->Release();
        return DSLIB_TRACEHR(hr);
    }
    for (LONG i = 0; i < streams; ++i) {
        GUID major = GUID_NULL;
        AM_MEDIA_TYPE mt = {};
        // The stream must be selected first, because the type queries answer for the current
        // stream. One that fails any of these calls is skipped without failing the whole file.
        if (FAILED(detector->put_CurrentStream(i)) || FAILED(detector->get_StreamType(&major)) ||
            FAILED(detector->get_StreamMediaType(&mt)))
            continue;
        // A type without a complete format block describes nothing: the stream is skipped.
        double length = 0;
        // The size test protects the memcpy below, which would otherwise read past a short block.
        // Video with another format type, such as FORMAT_VideoInfo2, is not listed.
        if (IsEqualGUID(major, MEDIATYPE_Video) && IsEqualGUID(mt.formattype, FORMAT_VideoInfo) && mt.pbFormat != nullptr &&
            mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
            VIDEOINFOHEADER vih;
            memcpy(&vih, mt.pbFormat, sizeof vih);
            MediaVideoStreamInfo info = {};
            info.size = sizeof info;
            info.width = vih.bmiHeader.biWidth;
            info.height = vih.bmiHeader.biHeight;
            info.planes = vih.bmiHeader.biPlanes;
            info.bitCount = vih.bmiHeader.biBitCount;
            info.compression = vih.bmiHeader.biCompression;
            double rate = 0;
            if (SUCCEEDED(detector->get_FrameRate(&rate)))
                info.frameRate = rate;
            // The aspect is the picture size itself, as for square pixels: 720 by 576 gives
            // 720:576.
            info.aspectX = (DWORD)info.width;
            info.aspectY = (DWORD)info.height;
            if (SUCCEEDED(detector->get_StreamLength(&length)))
                info.durationSeconds = length;
            // Seconds become 100-nanosecond units: 2.5 s gives 25,000,000. If the length could not
            // be read, both fields stay 0.
            info.duration = (LONGLONG)(info.durationSeconds * 10000000.0);
            AddVideo(info);
        } else if (IsEqualGUID(major, MEDIATYPE_Audio)) {
            MediaAudioStreamInfo info = {};
            info.size = sizeof info;
            if (FillAudioStreamFromType(&mt, &info)) {
                if (SUCCEEDED(detector->get_StreamLength(&length)))
                    info.durationSeconds = length;
                AddAudio(info);
            }
        }
        // Runs for listed and unlisted streams alike, since get_StreamMediaType hands over a
        // format block that the caller must free.
        DSLibFreeMediaType(&mt);
    }
    detector->Release();
    return S_OK;
}

// Builds a small graph, file reader to MPEG-2 splitter, and reads the splitter's output pins
// without running it. Each step is taken only if those before it succeeded, so hr keeps the first
// failure and every path after the graph's creation ends in the same clean-up.
HRESULT CDSLibPlayerMediaDetector::AnalyzeMpeg2()
{
    CDSLibGraph* graph = nullptr;
    try {
        graph = new CDSLibGraph();
    } catch (bad_hresult* error) {
        // The exception is a pointer to a heap object, so its code is read before the object is
        // deleted.
        HRESULT hr = error->hr;
        delete error;
        return DSLIB_TRACEHR(hr);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    IGraphBuilder* g = graph->GetGraph();
    IBaseFilter* reader = nullptr;
    IBaseFilter* splitter = nullptr;
    IPin* out = nullptr;
    IPin* in = nullptr;
    IAMStreamSelect* select = nullptr;
    HRESULT hr = CreateAndAddFilter(g, &reader, CLSID_AsyncReader, L"File Source");
    if (SUCCEEDED(hr)) {
        IFileSourceFilter* source = nullptr;
        hr = reader->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&source));
        if (SUCCEEDED(hr)) {
            hr = source->Load(m_widePath.c_str(), nullptr);
            source->Release();
        }
    }
    if (SUCCEEDED(hr))
        hr = CreateAndAddFilter(g, &splitter, kClsidMpeg2Splitter, L"MS MpegSplitter");
    // The reader offers its output pin only once a file is loaded, so this has to follow Load.
    if (SUCCEEDED(hr))
        hr = GetOutputPin(reader, 0, &out);
    if (SUCCEEDED(hr))
        hr = GetInputPin(splitter, 0, &in);
    if (SUCCEEDED(hr))
        hr = g->Connect(out, in);
    if (SUCCEEDED(hr))
        hr = splitter->QueryInterface(IID_IAMStreamSelect, reinterpret_cast<void**>(&select));
    if (SUCCEEDED(hr)) {
        DWORD count = 0;
        if (SUCCEEDED(select->Count(&count))) {
            // Info allocates the media type and the name for its caller, so both are freed in each
            // round. The walk ends after 1000 streams at the latest.
            for (DWORD i = 0; i < count && i < 1000; ++i) {
                AM_MEDIA_TYPE* mt = nullptr;
                WCHAR* name = nullptr;
                if (SUCCEEDED(select->Info((long)i, &mt, nullptr, nullptr, nullptr, &name, nullptr, nullptr))) {
                    if (mt != nullptr)
                        DSLibDeleteMediaType(mt);
                    if (name != nullptr)
                        CoTaskMemFree(name);
                }
            }
        }
        hr = AnalyzePins(splitter);
    }
    // Success and failure both arrive here, and whatever was not obtained is still null. Pins and
    // filters are released before the graph that holds them is deleted.
    SafeRelease(select);
    SafeRelease(in);
    SafeRelease(out);
    SafeRelease(splitter);
    SafeRelease(reader);
    delete graph;
    return FAILED(hr) ? DSLIB_TRACEHR(hr) : hr;
}

// Lists the video pins first, then the audio pins. The reserved field gets a number that runs on
// across both: one video and two audio pins get 0, 1 and 2.
HRESULT CDSLibPlayerMediaDetector::AnalyzePins(IBaseFilter* filter)
{
    int stream = 0;
    // Pins are requested by rising index until the answer is not S_OK; 64 bounds the loop.
    for (int i = 0; i < 64; ++i) {
        IPin* pin = nullptr;
        if (FindPinByMediaType(filter, PINDIR_OUTPUT, i, &pin, MEDIATYPE_Video, nullptr) != S_OK)
            break;
        MediaVideoStreamInfo info = {};
        // A video pin whose details cannot be read is left out and uses up no number.
        if (GetPinVideoStreamInfo(&info, pin) == S_OK) {
            info.duration = PinDuration(pin);
            info.durationSeconds = (double)info.duration / 10000000.0;
            info.reserved = (DWORD)stream++;
            AddVideo(info);
        }
        pin->Release();
    }
    for (int i = 0; i < 64; ++i) {
        IPin* pin = nullptr;
        if (FindPinByMediaType(filter, PINDIR_OUTPUT, i, &pin, MEDIATYPE_Audio, nullptr) != S_OK)
            break;
        MediaAudioStreamInfo info = {};
        GetPinAudioStreamInfo(&info, pin);
        // Set after the helper has filled the record, so the size is right whatever the helper
        // wrote there.
        info.size = sizeof info;
        info.durationSeconds = (double)PinDuration(pin) / 10000000.0;
        info.reserved = (DWORD)stream++;
        AddAudio(info);
        pin->Release();
    }
    // AnalyzeMediaFile emptied the lists beforehand, so this tests only what was added here.
    // Finding no stream is a failure, which makes Analyze drop the whole result.
    return m_audio.empty() && m_video.empty() ? E_INVALIDARG : S_OK;
}

// ---- IPlayerMediaAnalyzer ----------------------------------------------------------------

STDMETHODIMP CDSLibPlayerMediaDetector::GetSourceKind(GUID* kind)
{
    if (kind == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *kind = m_kind;
    return S_OK;
}

// The length is written first, even when the buffer is missing or too small, so a caller can ask
// with a null buffer and then allocate length + 1. "DVD Source" has 10 characters: a size of 10
// fails and leaves an empty string, 11 succeeds. A size of 0 or less writes nothing to the buffer.
STDMETHODIMP CDSLibPlayerMediaDetector::GetSourceKindName(LPSTR buffer, int bufferSize, int* length)
{
    if (length == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *length = (int)m_kindName.size();
    if (buffer == nullptr)
        return S_OK;
    if (bufferSize <= 0 || (size_t)bufferSize <= m_kindName.size()) {
        if (bufferSize > 0)
            buffer[0] = '\0';
        return STRSAFE_E_INSUFFICIENT_BUFFER;
    }
    memcpy(buffer, m_kindName.c_str(), m_kindName.size() + 1);
    return S_OK;
}

STDMETHODIMP CDSLibPlayerMediaDetector::IsDvd()
{
    Lock lock(&m_lock);
    // Both tests are needed: the media-file route does not touch m_pSource, so a set pointer alone
    // does not prove the kind.
    return IsEqualGUID(m_kind, DSLIB_SOURCEKIND_DVD) && m_pSource != nullptr ? S_OK : S_FALSE;
}

STDMETHODIMP CDSLibPlayerMediaDetector::IsMvr()
{
    Lock lock(&m_lock);
    return IsEqualGUID(m_kind, DSLIB_SOURCEKIND_MVR) && m_pSource != nullptr ? S_OK : S_FALSE;
}

STDMETHODIMP CDSLibPlayerMediaDetector::IsAudioCd()
{
    Lock lock(&m_lock);
    return IsEqualGUID(m_kind, DSLIB_SOURCEKIND_AUDIOCD) && m_pSource != nullptr ? S_OK : S_FALSE;
}

// True for whatever is not one of the three source kinds, so it is also S_OK before the first
// analysis. The nested calls take m_lock again, which works because a critical section can be
// re-entered by the thread that owns it.
STDMETHODIMP CDSLibPlayerMediaDetector::IsMediaFile()
{
    Lock lock(&m_lock);
    return IsDvd() == S_OK || IsMvr() == S_OK || IsAudioCd() == S_OK ? S_FALSE : S_OK;
}

STDMETHODIMP CDSLibPlayerMediaDetector::GetResult(LONG* result)
{
    if (result == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *result = m_result;
    return S_OK;
}

// ---- IPlayerDVDInfo ----------------------------------------------------------------------

HRESULT CDSLibPlayerMediaDetector::DvdInfo(IDvdPlusInfo2** ppInfo)
{
    *ppInfo = nullptr;
    // An MVR recording keeps a source filter too, but title and chapter questions are refused for
    // it with E_FAIL.
    if (m_pSource == nullptr || !(IsEqualGUID(m_kind, DSLIB_SOURCEKIND_DVD) || IsEqualGUID(m_kind, DSLIB_SOURCEKIND_AUDIOCD)))
        return E_FAIL;
    return m_pSource->QueryInterface(IID_IDvdPlusInfo2, reinterpret_cast<void**>(ppInfo));
}

// Calls the source's method of the same row; any success is S_OK.
#define DSLIB_FORWARD_DVD_INFO(call)                                                          \
    Lock lock(&m_lock);                                                                       \
    IDvdPlusInfo2* dvd = nullptr;                                                             \
    HRESULT hr = DvdInfo(&dvd);                                                               \
    if (FAILED(hr))                                                                           \
        return hr;                                                                            \
    hr = dvd->call;                                                                           \
    dvd->Release();                                                                           \
    return SUCCEEDED(hr) ? S_OK : hr;

// The macro supplies the whole body of this method and those below, including the return. The lock
// stays held during the call into the source, so a new analysis cannot release the filter
// meanwhile. Pointers are passed on unchecked, and when there is no DVD or CD source the failure
// returns before any output is written.
STDMETHODIMP CDSLibPlayerMediaDetector::Reserved1(DWORD a, DWORD b, DWORD c) { DSLIB_FORWARD_DVD_INFO(Reserved1(a, b, c)) }
STDMETHODIMP CDSLibPlayerMediaDetector::Reserved2(DWORD a, DWORD b, DWORD c) { DSLIB_FORWARD_DVD_INFO(Reserved2(a, b, c)) }
STDMETHODIMP CDSLibPlayerMediaDetector::IsDvdOpen(BOOL* open) { DSLIB_FORWARD_DVD_INFO(IsDvdOpen(open)) }
STDMETHODIMP CDSLibPlayerMediaDetector::GetTitleCount(int* count) { DSLIB_FORWARD_DVD_INFO(GetTitleCount(count)) }
STDMETHODIMP CDSLibPlayerMediaDetector::GetTitleInfo(int title, int* playbackTime, LONGLONG* duration, int* frameRateCode)
{
    DSLIB_FORWARD_DVD_INFO(GetTitleInfo(title, playbackTime, duration, frameRateCode))
}
STDMETHODIMP CDSLibPlayerMediaDetector::GetVideoInfo(int title, DvdVideoStreamInfo* info)
{
    DSLIB_FORWARD_DVD_INFO(GetVideoInfo(title, info))
}
STDMETHODIMP CDSLibPlayerMediaDetector::GetAudioStreamCount(int title, int* count)
{
    DSLIB_FORWARD_DVD_INFO(GetAudioStreamCount(title, count))
}
STDMETHODIMP CDSLibPlayerMediaDetector::GetAudioStreamInfo(int title, int stream, DvdAudioStreamInfo* info)
{
    DSLIB_FORWARD_DVD_INFO(GetAudioStreamInfo(title, stream, info))
}
STDMETHODIMP CDSLibPlayerMediaDetector::GetSubpictureCount(int title, int* count)
{
    DSLIB_FORWARD_DVD_INFO(GetSubpictureCount(title, count))
}
STDMETHODIMP CDSLibPlayerMediaDetector::GetSubpictureInfo(int title, int stream, DvdSubpictureInfo* info)
{
    DSLIB_FORWARD_DVD_INFO(GetSubpictureInfo(title, stream, info))
}
STDMETHODIMP CDSLibPlayerMediaDetector::GetChapterCount(int title, int* count)
{
    DSLIB_FORWARD_DVD_INFO(GetChapterCount(title, count))
}
STDMETHODIMP CDSLibPlayerMediaDetector::GetChapterStart(int title, int chapter, DWORD unused, REFERENCE_TIME* time)
{
    // The source's name for this call differs, but the arguments go through in the same order.
    DSLIB_FORWARD_DVD_INFO(GetChapterDuration(title, chapter, unused, time))
}
STDMETHODIMP CDSLibPlayerMediaDetector::GetTextItem(int item, int subItem, DWORD* language, char* itemText, int itemTextSize,
                                                    int* itemTextLength, char* subItemText, int subItemTextSize,
                                                    int* subItemTextLength)
{
    DSLIB_FORWARD_DVD_INFO(GetTextItem(item, subItem, language, itemText, itemTextSize, itemTextLength, subItemText,
                                       subItemTextSize, subItemTextLength))
}
STDMETHODIMP CDSLibPlayerMediaDetector::GetTextLanguage(int title, int* angles)
{
    DSLIB_FORWARD_DVD_INFO(GetTitleAngleCount(title, angles))
}
STDMETHODIMP CDSLibPlayerMediaDetector::GetTextLanguageCount(int* count) { DSLIB_FORWARD_DVD_INFO(GetTextLanguageCount(count)) }
STDMETHODIMP CDSLibPlayerMediaDetector::Reserved4(DWORD a, DWORD b, DWORD c, DWORD d)
{
    DSLIB_FORWARD_DVD_INFO(Reserved4(a, b, c, d))
}
STDMETHODIMP CDSLibPlayerMediaDetector::Reserved5(DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f)
{
    DSLIB_FORWARD_DVD_INFO(Reserved5(a, b, c, d, e, f))
}
STDMETHODIMP CDSLibPlayerMediaDetector::Reserved6(DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f)
{
    DSLIB_FORWARD_DVD_INFO(Reserved6(a, b, c, d, e, f))
}

// ---- IDSLibSourceMediaInfo ---------------------------------------------------------------

STDMETHODIMP CDSLibPlayerMediaDetector::GetSourceInfo(MediaSourceInfo* info)
{
    if (info == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *info = m_info;
    return S_OK;
}

// Counts the records listed from a media file. The overload that takes a title asks the DVD source
// instead.
STDMETHODIMP CDSLibPlayerMediaDetector::GetAudioStreamCount(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *count = (int)m_audio.size();
    return S_OK;
}

STDMETHODIMP CDSLibPlayerMediaDetector::GetVideoStreamCount(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *count = (int)m_video.size();
    return S_OK;
}

namespace {

// Shared by the four record getters, which hold m_lock while it reads the table. The negative test
// comes before the cast, which would turn -1 into a huge index. With two records, 0 and 1 are
// valid, while -1 and 2 give E_INVALIDARG and leave info untouched.
template <class Record>
HRESULT CopyRecord(const std::vector<Record>& table, int index, Record* info)
{
    if (info == nullptr)
        return E_POINTER;
    if (index < 0 || (size_t)index >= table.size())
        return E_INVALIDARG;
    *info = table[(size_t)index];
    return S_OK;
}

} // namespace

STDMETHODIMP CDSLibPlayerMediaDetector::GetAudioStreamInfo(int index, MediaAudioStreamInfo* info)
{
    Lock lock(&m_lock);
    return CopyRecord(m_audio, index, info);
}

STDMETHODIMP CDSLibPlayerMediaDetector::GetVideoStreamInfo(int index, MediaVideoStreamInfo* info)
{
    Lock lock(&m_lock);
    return CopyRecord(m_video, index, info);
}

// Reads the second audio list, which AddAudio fills with the same records in the same order as
// m_audio.
STDMETHODIMP CDSLibPlayerMediaDetector::GetSourceAudioStreamInfo(int index, MediaAudioStreamInfo* info)
{
    Lock lock(&m_lock);
    return CopyRecord(m_sourceAudio, index, info);
}

STDMETHODIMP CDSLibPlayerMediaDetector::GetSourceVideoStreamInfo(int index, MediaVideoStreamInfo* info)
{
    Lock lock(&m_lock);
    return CopyRecord(m_sourceVideo, index, info);
}
