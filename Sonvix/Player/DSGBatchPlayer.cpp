/*
 * Extends the media library's batch player so that it remembers the current segment with its video
 * record and reports segment changes to the player window. The constructor registers a static
 * callback; a reported index passes through HandleSegmentChange to SelectSegment, which stores
 * index and record together, and then goes to the window as an event. The segment thread writes
 * this pair while the window reads it, so one lock guards both and the getters return copies.
 */
#include "DSGBatchPlayer.h"

#include "KWFTrace.h"

namespace {

const char kSource[] = "DSGBatchPlayer.cpp";

HRESULT Traced(int line, HRESULT hr)
{
    return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, line, hr);
}

template <class I>
void ReleaseItf(I*& p)
{
    if (p != nullptr)
        p->Release();
    p = nullptr;
}

} // namespace

CDSGBatchPlayer::CDSGBatchPlayer(HWND videoWindow, CDSGMediaPlayerLink* window)
    : CDSLibBatchPlayer(videoWindow, nullptr, nullptr, nullptr), m_pWindow(window), m_pControls(nullptr),
      m_pSegmentsItf(nullptr), m_pAudioItf(nullptr), m_pVideoItf(nullptr), m_currentSegment(-1), m_record{}
{
    // The lock has to exist before SetCallback below, since the callback ends in SelectSegment,
    // which takes it.
    InitializeCriticalSection(&m_recordLock);
    m_record.size = sizeof m_record;
    QueryInterface(IID_IDSLibBaseControls, reinterpret_cast<void**>(&m_pControls));
    QueryInterface(IID_IDSLibSegmentsContols, reinterpret_cast<void**>(&m_pSegmentsItf));
    QueryInterface(IID_IDSLibBaseAudioRenderer, reinterpret_cast<void**>(&m_pAudioItf));
    QueryInterface(IID_IDSLibBaseVideoRenderer, reinterpret_cast<void**>(&m_pVideoItf));
    if (m_pSegmentsItf != nullptr)
        m_pSegmentsItf->SetCallback(OnSegmentChanged, this);
}

CDSGBatchPlayer::~CDSGBatchPlayer()
{
    // The segment thread calls the handler: it ends before this object's members go.
    Stop();
    if (m_pSegmentsItf != nullptr)
        m_pSegmentsItf->SetCallback(nullptr, nullptr);
    ReleaseItf(m_pVideoItf);
    ReleaseItf(m_pAudioItf);
    ReleaseItf(m_pSegmentsItf);
    ReleaseItf(m_pControls);
    DeleteCriticalSection(&m_recordLock);
}

HRESULT CDSGBatchPlayer::SelectSegment(int index)
{
    if (m_pSegmentsItf == nullptr)
        return E_FAIL;
    // The record is read into a local before the lock is taken, so the lock covers only the
    // copying and a failed read leaves the old pair in place.
    MediaVideoStreamInfo record = {};
    record.size = sizeof record;
    const HRESULT hr = m_pSegmentsItf->GetSegmentInfo(index, &record, nullptr);
    if (FAILED(hr))
        return hr;   // an index outside the list never becomes current
    EnterCriticalSection(&m_recordLock);
    m_record = record;
    m_currentSegment = index;
    LeaveCriticalSection(&m_recordLock);
    return hr;
}

int CDSGBatchPlayer::GetCurrentSegmentIndex()
{
    EnterCriticalSection(&m_recordLock);
    const int index = m_currentSegment;
    LeaveCriticalSection(&m_recordLock);
    return index;
}

MediaVideoStreamInfo CDSGBatchPlayer::GetSegmentRecord()
{
    EnterCriticalSection(&m_recordLock);
    const MediaVideoStreamInfo record = m_record;
    LeaveCriticalSection(&m_recordLock);
    return record;
}

int CALLBACK CDSGBatchPlayer::OnSegmentChanged(int index, void* user)
{
    auto* self = static_cast<CDSGBatchPlayer*>(user);
    return self != nullptr ? static_cast<int>(self->HandleSegmentChange(index)) : static_cast<int>(E_POINTER);
}

HRESULT CDSGBatchPlayer::HandleSegmentChange(int index)
{
    HRESULT hr = SelectSegment(index);
    if (FAILED(hr))
        return Traced(__LINE__, hr);
    // Outside mode 1 the index and record are still updated, but no event is sent. The event is
    // kind 2 with the segment index as its value.
    if (m_pWindow != nullptr && m_pWindow->GetPlayerMode() == 1) {
        const MediaPlayerEvent event = {2, -1, index, 0, 0};
        hr = m_pWindow->SendOwnerEvent(event);
        if (FAILED(hr))
            return Traced(__LINE__, hr);
    }
    // S_FALSE from a window without a callback also ends here as 0, because only failures are
    // passed on.
    return 0;
}
