/*
 * Checks what an input pin may carry, classifies it as video, audio or text, and passes its
 * samples to the matching stream of the filter's controller. CompleteConnect settles the kind and
 * the upstream times before it has the filter rebuild its streams, and later calls find their
 * stream by kind and index. Active starts that stream, and on the first pin with video also the
 * writer. Receive then feeds the stream until EndOfStream marks it ended or Inactive stops it.
 */
#include "KwAviWriterMSInputPin.h"
#include "Avi2Streams.h"
#include "KwAviWriterMSFilter.h"

#include <uuids.h>

namespace {

// Samples of these subtypes are flagged as key frames even if the upstream filter did not mark
// them as sync points.
const GUID* const kAllKeyFrameSubtypes[] = {
    &MEDIASUBTYPE_RGB1,   &MEDIASUBTYPE_RGB4,  &MEDIASUBTYPE_RGB8,   &MEDIASUBTYPE_RGB565, &MEDIASUBTYPE_RGB555,
    &MEDIASUBTYPE_RGB24,  &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_ARGB32, &MEDIASUBTYPE_AYUV,   &MEDIASUBTYPE_UYVY,
    &MEDIASUBTYPE_Y411,   &MEDIASUBTYPE_Y41P,  &MEDIASUBTYPE_Y211,   &MEDIASUBTYPE_YUY2,   &MEDIASUBTYPE_YVYU,
    &MEDIASUBTYPE_YUYV,   &MEDIASUBTYPE_IF09,  &MEDIASUBTYPE_IYUV,   &MEDIASUBTYPE_YV12,   &MEDIASUBTYPE_YVU9,
    &MEDIASUBTYPE_CFCC,   &MEDIASUBTYPE_CLJR,  &MEDIASUBTYPE_CPLA,   &MEDIASUBTYPE_CLPL,   &MEDIASUBTYPE_IJPG,
    &MEDIASUBTYPE_MJPG,   &MEDIASUBTYPE_Plum,  &MEDIASUBTYPE_QTJpeg, &MEDIASUBTYPE_QTRle,  &MEDIASUBTYPE_QTRpza,
    &MEDIASUBTYPE_TVMJ,   &MEDIASUBTYPE_WAKE,  &MEDIASUBTYPE_PCM,
};
static_assert(sizeof(kAllKeyFrameSubtypes) / sizeof(kAllKeyFrameSubtypes[0]) == 33, "33 subtypes");

} // namespace

CKwAviWriterMSInputPin::CKwAviWriterMSInputPin(LPCWSTR name, CKwAviWriterMSFilter* filter, CCritSec* lock,
                                               HRESULT* phr, int index)
    : CRenderedInputPin(NULL, filter, lock, phr, name), m_filter(filter), m_index(index)
{
}

CKwAviWriterMSInputPin::~CKwAviWriterMSInputPin() = default;

bool CKwAviWriterMSInputPin::IsAllKeyFrames(const GUID& subtype)
{
    for (const GUID* g : kAllKeyFrameSubtypes)
        if (*g == subtype)
            return true;
    return false;
}

// The pin's index plays no part here, so video is accepted on every pin and refused later in
// CompleteConnect unless the index is 0. Video must use FORMAT_VideoInfo, so a VIDEOINFOHEADER2
// format is turned down, while text passes with any format.
HRESULT CKwAviWriterMSInputPin::CheckMediaType(const CMediaType* pmt)
{
    CheckPointer(pmt, E_POINTER);
    if (pmt->majortype == MEDIATYPE_Audio && pmt->formattype == FORMAT_WaveFormatEx)
        return S_OK;
    if (pmt->majortype == MEDIATYPE_Stream && pmt->subtype == MEDIASUBTYPE_MPEG1Audio &&
        pmt->formattype == FORMAT_WaveFormatEx)
        return S_OK;
    if (pmt->majortype == MEDIATYPE_Video && pmt->formattype == FORMAT_VideoInfo)
        return S_OK;
    if (pmt->majortype == MEDIATYPE_Text)
        return S_OK;
    return E_INVALIDARG;
}

HRESULT CKwAviWriterMSInputPin::CompleteConnect(IPin* pReceivePin)
{
    if (m_mt.majortype == MEDIATYPE_Video && m_mt.formattype == FORMAT_VideoInfo && m_index == 0)
        m_kind = kAvi2Video;
    else if (m_mt.majortype == MEDIATYPE_Audio)
        m_kind = kAvi2Audio;
    else if (m_mt.majortype == MEDIATYPE_Stream && m_mt.subtype == MEDIASUBTYPE_MPEG1Audio &&
             m_mt.formattype == FORMAT_WaveFormatEx)
        m_kind = kAvi2Audio;
    else if (m_mt.majortype == MEDIATYPE_Text)
        m_kind = kAvi2Text;
    else
        return E_FAIL;   // video on any pin but the first, or an unknown stream

    HRESULT hr = m_filter->AddPin();
    if (FAILED(hr))
        return hr;

    // Reset first because a pin can be connected again; -1 stays when the new peer offers no
    // seeking. Duration and stop are asked for separately, so one can be known without the other.
    m_duration = -1;
    m_stop = -1;
    IMediaSeeking* seeking = NULL;
    if (pReceivePin && SUCCEEDED(pReceivePin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) {
        LONGLONG v = 0;
        if (SUCCEEDED(seeking->GetDuration(&v)))
            m_duration = v;
        if (SUCCEEDED(seeking->GetStopPosition(&v)))
            m_stop = v;
        seeking->Release();
    }
    // Comes last because it reads the kind, duration and stop set above; its failure makes the
    // connection fail.
    return m_filter->RebuildStreams();
}

HRESULT CKwAviWriterMSInputPin::BreakConnect()
{
    const bool wasConnected = m_kind != kAvi2None;
    // Cleared before the rebuild: the base class drops the peer only after BreakConnect returns,
    // so the kind is what keeps this pin out of the new streams.
    m_kind = kAvi2None;
    HRESULT hr = CRenderedInputPin::BreakConnect();
    // A pin that goes away takes its stream with it.
    if (wasConnected)
        m_filter->RebuildStreams();
    return hr;
}

HRESULT CKwAviWriterMSInputPin::Active()
{
    // The base call clears the end-of-stream marks of the last run, without which a second run
    // could not report completion.
    HRESULT hr = CRenderedInputPin::Active();
    if (FAILED(hr))
        return hr;
    if (CKwAvi2BaseStream* s = m_filter->Controller().FindStream(m_kind, m_index)) {
        s->Start();
        // The video frames keep the delivered samples: the stream learns how many the
        // upstream has, so the writer never waits for other input while holding them all.
        ALLOCATOR_PROPERTIES props = {};
        // The cast relies on FindStream giving a video stream when asked for the video kind.
        if (m_kind == kAvi2Video && m_pAllocator && SUCCEEDED(m_pAllocator->GetProperties(&props)))
            static_cast<CKwAvi2VideoStream*>(s)->SetUpstreamBuffers(props.cBuffers);
    }
    if (m_kind == kAvi2Video && m_index == 0) {
        hr = m_filter->Controller().StartWriting(FALSE);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CKwAviWriterMSInputPin::Inactive()
{
    // Stopping comes before the wait for the receive lock below, since a Receive that is waiting
    // on the stream holds that lock.
    if (CKwAvi2BaseStream* s = m_filter->Controller().FindStream(m_kind, m_index))
        s->Stop();
    HRESULT hr = CRenderedInputPin::Inactive();
    // A Receive under way has finished once the lock was had.
    { CAutoLock l(&m_receiveLock); }
    return hr;
}

STDMETHODIMP CKwAviWriterMSInputPin::Receive(IMediaSample* pSample)
{
    CAutoLock l(&m_receiveLock);
    CheckPointer(pSample, E_POINTER);
    REFERENCE_TIME start = 0, stop = 0;
    HRESULT hr = pSample->GetTime(&start, &stop);
    // The stream needs the stop time, so anything but S_OK ends here, including the success code
    // VFW_S_NO_STOP_TIME for a sample with just a start time.
    if (hr != S_OK)
        return hr;
    BYTE* data = NULL;
    hr = pSample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    const LONG length = pSample->GetActualDataLength();
    if (length < 0)
        return E_INVALIDARG;
    // The condition covers both tests, so an RGB24 sample gets the flag even when IsSyncPoint
    // answers S_FALSE. That is a success code too, hence the comparison with S_OK.
    const DWORD flags = IsAllKeyFrames(m_mt.subtype) || pSample->IsSyncPoint() == S_OK ? kAvi2KeyFrame : 0;
    CKwAvi2BaseStream* s = m_filter->Controller().FindStream(m_kind, m_index);
    // S_FALSE tells the upstream filter to send no more samples.
    if (!s)
        return S_FALSE;
    // Video passes the sample object itself, which the stream can hold on to; audio and text pass
    // the bytes and their length.
    hr = m_kind == kAvi2Video ? s->PushSample(pSample, flags, stop) : s->PushData(data, DWORD(length), flags, stop);
    return FAILED(hr) ? hr : S_OK;
}

// Replaces the base handling, which would report completion as soon as one input ended. Only this
// pin's stream is marked; the filter reports the end later through NotifyRenderedEnd.
STDMETHODIMP CKwAviWriterMSInputPin::EndOfStream()
{
    if (CKwAvi2BaseStream* s = m_filter->Controller().FindStream(m_kind, m_index))
        s->SetEnded(TRUE);
    return S_OK;
}
