/*
 * Keeps an ordered list of file segments, with times in 100-ns units, and converts between
 * positions on the list and positions in a file. AddSegment takes a file's duration from the
 * caller, from an earlier segment of the same path or from an analysis by StreamInfoOf, whose
 * cache also serves GetSegmentInfo. AddSegment and Clear are refused while the play state is not
 * 0. The current index, the play state and the loaded marks are set from outside; moving the index
 * does not call the handler, which needs a call of NotifySegmentChanged.
 */
#include "DSLibSegmentsControl.h"
#include "DSLibLock.h"
#include "DSLibMediaDetector.h"
#include <cmath>
#include <cwchar>
#include <new>

using dslib::Lock;

namespace {

// Shows the wait cursor while a file is analysed and restores the previous one.
class WaitCursor {
public:
    WaitCursor() : m_previous(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(m_previous); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR m_previous;
};

// Rounds to the nearest unit, so a product just below a whole number does not lose one: 1.5 s
// gives 15000000.
LONGLONG SecondsToUnits(double seconds)
{
    return static_cast<LONGLONG>(std::llround(seconds * 10000000.0));
}

} // namespace

CDSLibSegmentsControl::CDSLibSegmentsControl(DSLibLog* log, IDSLibBaseControls* inner)
    : CDSLibBaseObject(nullptr, nullptr), m_pInner(inner), m_pLog(log), m_current(0), m_playState(0),
      m_handler(nullptr), m_handlerData(nullptr), m_analyses(0)
{
    InitializeCriticalSection(&m_listLock);
    InitializeCriticalSection(&m_handlerLock);
    InitializeCriticalSection(&m_cacheLock);
}

CDSLibSegmentsControl::~CDSLibSegmentsControl()
{
    m_segments.clear();
    m_cache.clear();
    DeleteCriticalSection(&m_cacheLock);
    DeleteCriticalSection(&m_handlerLock);
    DeleteCriticalSection(&m_listLock);
}

STDMETHODIMP CDSLibSegmentsControl::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    Lock lock(&m_listLock);
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IDSLibSegmentsContols)) {
        *ppv = static_cast<IDSLibSegmentsContols*>(this);
        AddRef();
        return S_OK;
    }
    return CDSLibBaseObject::NonDelegatingQueryInterface(riid, ppv);
}

// The cache lock is not held during the analysis, so lookups of other files need not wait for it.
// If two threads analyse the same path, emplace keeps the entry that came first. A failed analysis
// is not stored, and the next call tries again.
const CDSLibSegmentsControl::StreamInfo* CDSLibSegmentsControl::StreamInfoOf(const wchar_t* path)
{
    {
        Lock lock(&m_cacheLock);
        auto found = m_cache.find(path);
        if (found != m_cache.end())
            return &found->second;
    }
    StreamInfo info{};
    info.video.size = sizeof(info.video);
    info.audio.size = sizeof(info.audio);
    HRESULT hr = S_OK;
    auto* detector = new (std::nothrow) CDSLibPlayerMediaDetector(nullptr, &hr);
    if (detector == nullptr)
        return nullptr;
    ++m_analyses;
    // The steps stop at the first failure. A file without a first video stream counts as failed.
    bool ok = SUCCEEDED(hr) && SUCCEEDED(detector->AnalyzeW(path)) && detector->IsMediaFile() == S_OK &&
              SUCCEEDED(detector->GetSourceVideoStreamInfo(0, &info.video));
    // Missing audio is no failure: the record is reset, so nothing half filled stays in it, and is
    // cached with only its size set.
    if (ok && FAILED(detector->GetSourceAudioStreamInfo(0, &info.audio))) {
        info.audio = MediaAudioStreamInfo{};
        info.audio.size = sizeof(info.audio);
    }
    delete detector;
    if (!ok)
        return nullptr;
    Lock lock(&m_cacheLock);
    return &m_cache.emplace(path, info).first->second;   // map nodes stay put until destruction
}

STDMETHODIMP CDSLibSegmentsControl::AddSegment(REFERENCE_TIME* start, REFERENCE_TIME* stop, const wchar_t* path,
                                               REFERENCE_TIME* knownDuration)
{
    Lock lock(&m_listLock);
    if (m_playState != 0)
        return E_FAIL;
    if (path == nullptr)
        return E_POINTER;
    // The record holds 259 characters and the terminator; a longer path is refused, not cut.
    if (wcslen(path) >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

    DSLibSegment segment;
    wcscpy(segment.path, path);
    // A given duration of 0 or 1 counts as unknown, as does a null pointer.
    if (knownDuration != nullptr && *knownDuration > 1) {
        segment.fileDuration = *knownDuration;
    } else {
        WaitCursor wait;
        // Gives -1 when the list has no segment of this path; otherwise the analysis is saved.
        segment.fileDuration = GetKnownDuration(path);
        if (segment.fileDuration < 1) {
            const StreamInfo* info = StreamInfoOf(path);
            if (info == nullptr)
                return E_FAIL;
            if (info->video.duration < 1)
                return E_FAIL;
            segment.fileDuration = SecondsToUnits(info->video.durationSeconds);
            // The audio length steps in when the video seconds round to less than one unit.
            if (segment.fileDuration < 1)
                segment.fileDuration = SecondsToUnits(info->audio.durationSeconds);
        }
    }
    segment.start = start != nullptr ? *start : 0;
    segment.stop = stop != nullptr ? *stop : segment.fileDuration;
    // An empty or reversed range stands for the whole file. With a file of 30000000 units, a start
    // of 50000000 and no stop, the difference is -20000000 and the segment becomes 0 to 30000000.
    if (segment.stop - segment.start < 1) {
        segment.start = 0;
        segment.stop = segment.fileDuration;
    }
    segment.length = segment.stop - segment.start;
    m_segments.push_back(segment);
    return S_OK;
}

// The stream info cache is kept, so a file added again needs no second analysis.
STDMETHODIMP CDSLibSegmentsControl::Clear()
{
    Lock lock(&m_listLock);
    if (m_playState != 0)
        return E_FAIL;
    m_segments.clear();
    m_current = 0;
    return S_OK;
}

STDMETHODIMP CDSLibSegmentsControl::GetCount(int* count)
{
    Lock lock(&m_listLock);
    if (count == nullptr)
        return E_POINTER;
    *count = static_cast<int>(m_segments.size());
    // An empty list still stores 0 in count but returns E_FAIL.
    return *count == 0 ? E_FAIL : S_OK;
}

STDMETHODIMP CDSLibSegmentsControl::GetSegment(int index, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                               wchar_t** path)
{
    Lock lock(&m_listLock);
    if (start == nullptr || stop == nullptr)
        return E_POINTER;
    if (!InList(index))
        return E_INVALIDARG;
    const DSLibSegment& segment = m_segments[index];
    *start = segment.start;
    *stop = segment.stop;
    if (path != nullptr) {
        *path = nullptr;
        size_t length = wcslen(segment.path);
        // A path of fewer than two characters comes back as null with S_OK. Otherwise the caller
        // owns the copy and frees it with CoTaskMemFree.
        if (length >= 2) {
            auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((length + 1) * sizeof(wchar_t)));
            if (copy == nullptr)
                return E_OUTOFMEMORY;
            wmemcpy(copy, segment.path, length + 1);
            *path = copy;
        }
    }
    return S_OK;
}

STDMETHODIMP CDSLibSegmentsControl::GetSegmentInfo(int index, MediaVideoStreamInfo* video, MediaAudioStreamInfo* audio)
{
    if (!InList(index) || (video == nullptr && audio == nullptr))
        return E_INVALIDARG;
    // The first request for a file may run a full analysis, for instance when its segment was
    // added with a known duration.
    const StreamInfo* info = StreamInfoOf(m_segments[index].path);
    if (info == nullptr)
        return E_FAIL;
    if (video != nullptr)
        *video = info->video;
    if (audio != nullptr)
        *audio = info->audio;
    return S_OK;
}

STDMETHODIMP CDSLibSegmentsControl::GetTotalDuration(REFERENCE_TIME* duration)
{
    Lock lock(&m_listLock);
    if (duration == nullptr)
        return E_POINTER;
    REFERENCE_TIME total = 0;
    // Equal to the sum of the length fields that FindSegment walks, since AddSegment sets length
    // to stop minus start.
    for (const DSLibSegment& segment : m_segments)
        total += segment.stop - segment.start;
    *duration = total;
    return S_OK;
}

STDMETHODIMP CDSLibSegmentsControl::GetCurrentSegment(int* index)
{
    Lock lock(&m_listLock);
    if (index == nullptr)
        return E_POINTER;
    *index = m_current;
    return S_OK;
}

STDMETHODIMP CDSLibSegmentsControl::SetCallback(DSLibSegmentChangedProc handler, void* userData)
{
    Lock lock(&m_handlerLock);
    m_handler = handler;
    m_handlerData = handler != nullptr ? userData : nullptr;
    return S_OK;
}

STDMETHODIMP CDSLibSegmentsControl::GetCurrentPosition(int* segment, REFERENCE_TIME* filePosition,
                                                       REFERENCE_TIME* segmentPosition)
{
    Lock lock(&m_listLock);
    if (segment != nullptr)
        *segment = m_current;
    REFERENCE_TIME position = 0;
    // With S_FALSE the segment index has already been written, while both positions are left as
    // they were.
    if (m_pInner == nullptr || FAILED(m_pInner->GetCurrentPosition(&position)))
        return S_FALSE;
    if (filePosition != nullptr)
        *filePosition = position;
    // A file position of 50000000 in a segment that starts at 20000000 gives 30000000.
    if (segmentPosition != nullptr)
        *segmentPosition = InList(m_current) ? position - m_segments[m_current].start : 0;
    return S_OK;
}

void CDSLibSegmentsControl::SetPlayState(LONG state)
{
    Lock lock(&m_listLock);
    m_playState = state;
}

HRESULT CDSLibSegmentsControl::SetCurrentSegment(int index)
{
    Lock lock(&m_listLock);
    if (!InList(index))
        return E_INVALIDARG;
    m_current = index;
    return S_OK;
}

int CDSLibSegmentsControl::GetCurrentIndex()
{
    Lock lock(&m_listLock);
    return m_current;
}

// The pointer leads into the list entry itself and must not be used once that entry is gone, for
// example after Clear.
const wchar_t* CDSLibSegmentsControl::GetSegmentPath(int index)
{
    Lock lock(&m_listLock);
    return InList(index) ? m_segments[index].path : nullptr;
}

// An index outside the list gives -2, not an error code; GetSegmentStop does the same.
LONGLONG CDSLibSegmentsControl::GetSegmentStart(int index)
{
    return InList(index) ? m_segments[index].start : -2;
}

LONGLONG CDSLibSegmentsControl::GetSegmentStop(int index)
{
    return InList(index) ? m_segments[index].stop : -2;
}

HRESULT CDSLibSegmentsControl::FindSegment(REFERENCE_TIME listPosition, int* index, REFERENCE_TIME* filePosition)
{
    Lock lock(&m_listLock);
    if (index == nullptr)
        return E_POINTER;
    REFERENCE_TIME total = 0;
    // The thread already holds m_listLock; a critical section lets its owner enter again.
    GetTotalDuration(&total);
    if (listPosition < 0 || listPosition >= total)
        return E_INVALIDARG;
    if (m_segments.empty())
        return E_FAIL;
    REFERENCE_TIME first = 0;   // where the segment begins on the list
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const DSLibSegment& segment = m_segments[i];
        // The end is exclusive, so a position on a border belongs to the later segment. With
        // lengths 30 and 20 and the second segment starting at 100 in its file, list position 35
        // gives index 1 and file position 100 + 35 - 30 = 105.
        if (listPosition >= first && listPosition < first + segment.length) {
            *index = static_cast<int>(i);
            if (filePosition != nullptr)
                *filePosition = segment.start + listPosition - first;
            return S_OK;
        }
        first += segment.length;
    }
    return E_FAIL;
}

// The reverse of FindSegment: with the same segments, index 1 and file position 105 give 30 + 105
// - 100 = 35. filePosition is not checked against the segment's range.
HRESULT CDSLibSegmentsControl::ToListPosition(int index, REFERENCE_TIME filePosition, REFERENCE_TIME* listPosition)
{
    Lock lock(&m_listLock);
    if (!InList(index))
        return E_INVALIDARG;
    if (listPosition == nullptr)
        return E_POINTER;
    REFERENCE_TIME first = 0;
    for (int i = 0; i < index; ++i)
        first += m_segments[i].length;
    *listPosition = first + filePosition - m_segments[index].start;
    return S_OK;
}

// Returns 1 without a handler, else the handler's own result. The handler runs with m_handlerLock
// held, so SetCallback on another thread waits until it returns.
int CDSLibSegmentsControl::NotifySegmentChanged(int index)
{
    Lock lock(&m_handlerLock);
    if (m_handler == nullptr)
        return 1;
    return m_handler(index, m_handlerData);
}

LONGLONG CDSLibSegmentsControl::GetKnownDuration(const wchar_t* path)
{
    Lock lock(&m_listLock);
    if (path == nullptr)
        return -1;
    // The comparison is exact: the same file written in other letter case counts as unknown.
    for (const DSLibSegment& segment : m_segments)
        if (wcscmp(segment.path, path) == 0)
            return segment.fileDuration;
    return -1;
}

HRESULT CDSLibSegmentsControl::IsSegmentLoaded(int index, BYTE* loaded)
{
    Lock lock(&m_listLock);
    if (loaded == nullptr)
        return E_POINTER;
    if (!InList(index))
        return E_INVALIDARG;
    *loaded = m_segments[index].loaded;
    return S_OK;
}

HRESULT CDSLibSegmentsControl::MarkLoaded(int index)
{
    Lock lock(&m_listLock);
    if (!InList(index))
        return E_INVALIDARG;
    const std::wstring path = m_segments[index].path;
    // Every segment of the same file is marked and the others are cleared, so one path at a time
    // counts as loaded. In a list of files A, B, A, marking index 0 gives 1, 0, 1.
    for (DSLibSegment& segment : m_segments)
        segment.loaded = wcscmp(segment.path, path.c_str()) == 0 ? 1 : 0;
    return S_OK;
}

HRESULT CDSLibSegmentsControl::ClearLoaded()
{
    Lock lock(&m_listLock);
    for (DSLibSegment& segment : m_segments)
        segment.loaded = 0;
    return S_OK;
}
