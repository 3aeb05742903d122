/*
 * Cuts a run of 16-bit PCM down to a window and restamps what is left from zero. SetWindow only
 * stores the limits; StartStreaming turns them into frame positions at the connected type's rate,
 * and Receive works from those until the next run. Receive places each incoming sample on a frame
 * axis, picks the frames inside the window and copies them into as many output buffers as they
 * need. m_csReceive guards the position within a run, m_csWindow the stored window and the counts.
 */
#include "DSLibDvdAudioTrim.h"

#include <mmreg.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The least buffer size asked for: 65536 bytes hold 16384 stereo frames of 4 bytes. A longer input
// sample is spread over several buffers by Receive.
const LONG kOutputBuffer = 65536;

// The frame size and rate of a 16-bit PCM type (plain or extensible); false for others.
bool Pcm16(const CMediaType* mt, WORD* frameBytes, DWORD* rate)
{
    if (!mt || !IsEqualGUID(mt->majortype, MEDIATYPE_Audio) || !IsEqualGUID(mt->subtype, MEDIASUBTYPE_PCM) ||
        !IsEqualGUID(mt->formattype, FORMAT_WaveFormatEx) || !mt->pbFormat || mt->cbFormat < 16)
        return false;
    const WAVEFORMATEX* w = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
    if (w->wFormatTag != WAVE_FORMAT_PCM && w->wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        return false;
    // Receive divides by the frame size and the rate, so neither may be zero.
    if (w->wBitsPerSample != 16 || w->nChannels == 0 || w->nBlockAlign != w->nChannels * 2 || w->nSamplesPerSec == 0)
        return false;
    if (frameBytes)
        *frameBytes = w->nBlockAlign;
    if (rate)
        *rate = w->nSamplesPerSec;
    return true;
}

// A time's frame at a rate, to the nearest frame (halves away from zero).
LONGLONG FrameAt(REFERENCE_TIME t, DWORD rate)
{
    // At 48000 Hz a frame lasts 208.33 units, so frame 1 may be stamped 208. That gives 0.9984,
    // which truncation alone would turn into 0 and the added half turns into 1.
    const double f = double(t) * double(rate) / 1e7;
    return LONGLONG(f < 0 ? f - 0.5 : f + 0.5);
}

}  // namespace

HRESULT CDSLibDvdAudioTrim::Create(IBaseFilter** ppFilter, CDSLibDvdAudioTrim** ppTrim)
{
    if (!ppFilter)
        return E_POINTER;
    *ppFilter = nullptr;
    if (ppTrim)
        *ppTrim = nullptr;
    CDSLibDvdAudioTrim* p = new (std::nothrow) CDSLibDvdAudioTrim(nullptr);
    if (!p)
        return E_OUTOFMEMORY;
    // The object starts with a count of zero. This reference keeps it alive through the query, and
    // its release below destroys the object if the query failed.
    p->NonDelegatingAddRef();
    const HRESULT hr = p->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(ppFilter));
    if (SUCCEEDED(hr) && ppTrim)
        *ppTrim = p;
    p->NonDelegatingRelease();
    return hr;
}

CDSLibDvdAudioTrim::CDSLibDvdAudioTrim(LPUNKNOWN pUnk)
    : CTransformFilter(NAME("DVD Audio Trim"), pUnk, CLSID_DSLibDvdAudioTrim) {}

void CDSLibDvdAudioTrim::SetWindow(REFERENCE_TIME from, REFERENCE_TIME to, bool atStamps)
{
    CAutoLock lock(&m_csWindow);
    m_from = from;
    m_to = to;
    m_atStamps = atStamps;
}

void CDSLibDvdAudioTrim::GetCounts(LONGLONG* kept, LONGLONG* dropped)
{
    CAutoLock lock(&m_csWindow);
    if (kept)
        *kept = m_kept;
    if (dropped)
        *dropped = m_dropped;
}

HRESULT CDSLibDvdAudioTrim::CheckInputType(const CMediaType* mtIn)
{
    return Pcm16(mtIn, nullptr, nullptr) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CDSLibDvdAudioTrim::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    // Samples pass unchanged: the output is the input's own layout.
    if (!Pcm16(mtIn, nullptr, nullptr) || !Pcm16(mtOut, nullptr, nullptr))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const WAVEFORMATEX* a = reinterpret_cast<const WAVEFORMATEX*>(mtIn->pbFormat);
    const WAVEFORMATEX* b = reinterpret_cast<const WAVEFORMATEX*>(mtOut->pbFormat);
    return a->nChannels == b->nChannels && a->nSamplesPerSec == b->nSamplesPerSec ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CDSLibDvdAudioTrim::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (!pMediaType)
        return E_POINTER;
    if (!m_pInput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    *pMediaType = m_pInput->CurrentMediaType();
    return S_OK;
}

HRESULT CDSLibDvdAudioTrim::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    pProp->cBuffers = std::max<long>(pProp->cBuffers, 4);
    pProp->cbBuffer = std::max<long>(pProp->cbBuffer, kOutputBuffer);
    if (pProp->cbAlign < 1)
        pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr))
        return hr;
    // The allocator may grant less than was asked. Small buffers are enough, because Receive
    // splits its output to fit.
    return actual.cbBuffer >= 16 ? S_OK : E_FAIL;
}

HRESULT CDSLibDvdAudioTrim::StartStreaming()
{
    if (!Pcm16(&m_pInput->CurrentMediaType(), &m_frameBytes, &m_rate))
        return VFW_E_TYPE_NOT_ACCEPTED;
    CAutoLock lock(&m_csWindow);
    m_cutStart = m_from >= 0;
    // An end at or before the start cuts nothing: from 5 s to 5 s keeps everything after 5 s.
    m_cutEnd = m_to > 0 && m_to > std::max<REFERENCE_TIME>(m_from, 0);
    m_fromFrame = m_cutStart ? FrameAt(m_from, m_rate) : 0;
    m_toFrame = m_cutEnd ? FrameAt(m_to, m_rate) : 0;
    m_byStamps = m_atStamps;
    m_runFrom = m_from;
    m_runTo = m_to;
    m_inside = !m_cutStart;
    m_past = false;
    m_havePos = false;
    m_nextFrame = 0;
    m_kept = m_dropped = 0;
    m_discontinuity = true;
    return S_OK;
}

HRESULT CDSLibDvdAudioTrim::EndFlush()
{
    {
        // After a flush the next sample need not follow the last one, so the running position is
        // forgotten. The window state stays, and the lock is released before the flush is passed
        // on.
        CAutoLock lock(&m_csReceive);
        m_havePos = false;
        m_discontinuity = true;
    }
    return CTransformFilter::EndFlush();
}

HRESULT CDSLibDvdAudioTrim::Receive(IMediaSample* pSample)
{
    CAutoLock lock(&m_csReceive);
    if (!pSample)
        return E_POINTER;
    if (m_frameBytes == 0 || m_rate == 0)
        return VFW_E_WRONG_STATE;
    BYTE* src = nullptr;
    if (FAILED(pSample->GetPointer(&src)) || !src)
        return E_UNEXPECTED;
    const LONG length = pSample->GetActualDataLength();
    if (length <= 0)
        return S_OK;
    const LONGLONG frames = length / m_frameBytes;

    // Where the sample begins: its own time where it has one (every decoder stamps the frames
    // of a packet with the packet's time), else right after the last one.
    REFERENCE_TIME start = 0, stop = 0;
    const HRESULT hrTime = pSample->GetTime(&start, &stop);
    LONGLONG first = m_nextFrame;
    if (hrTime == S_OK || hrTime == VFW_S_NO_STOP_TIME)
        first = FrameAt(start, m_rate);
    else if (!m_havePos)
        first = m_cutStart ? m_fromFrame : 0;   // an unstamped stream starts at the window
    m_havePos = true;
    m_nextFrame = first + frames;

    LONGLONG lo = 0, hi = frames;   // the sample's frames kept: [lo, hi)
    if (m_byStamps) {
        // Whole samples: the window begins and ends where a stamped one does.
        const bool stamped = hrTime == S_OK || hrTime == VFW_S_NO_STOP_TIME;
        // The start is tested before the end, so a sample past both marks opens and closes the
        // window at once and is dropped. m_past keeps the window from opening again, and unstamped
        // samples follow the state the last stamped one left.
        if (stamped && !m_inside && !m_past && start >= m_runFrom) {
            m_inside = true;
            m_fromFrame = first;   // the kept samples are stamped from here
        }
        if (stamped && m_inside && m_cutEnd && start >= m_runTo) {
            m_inside = false;
            m_past = true;
        }
        if (!m_inside)
            hi = 0;
    } else {
        // With a window of frames 1000 to 1100, a sample of 300 frames at 900 gets lo = 100 and hi
        // = 200. A sample wholly outside ends with lo equal to hi, so nothing is sent.
        if (m_cutStart && first < m_fromFrame)
            lo = std::min(frames, m_fromFrame - first);
        if (m_cutEnd && first + hi > m_toFrame)
            hi = std::max(lo, m_toFrame - first);
    }
    {
        CAutoLock counts(&m_csWindow);
        m_dropped += frames - (hi - lo);
        m_kept += hi - lo;
    }
    // The mark is remembered even if this sample is dropped, so that the next one delivered
    // carries it.
    if (pSample->IsDiscontinuity() == S_OK)
        m_discontinuity = true;

    HRESULT hr = S_OK;
    LONGLONG at = lo;
    while (at < hi) {
        IMediaSample* out = nullptr;
        hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        BYTE* dst = nullptr;
        out->GetPointer(&dst);
        const LONGLONG room = std::max<long>(out->GetSize(), 0) / m_frameBytes;
        const LONGLONG n = std::min(room, hi - at);
        if (!dst || n <= 0) {
            out->Release();
            return E_UNEXPECTED;
        }
        memcpy(dst, src + at * m_frameBytes, size_t(n) * m_frameBytes);
        out->SetActualDataLength(LONG(n * m_frameBytes));
        // Stamped from the window's start (from the stream's own start without a cut).
        const LONGLONG base = m_cutStart ? m_fromFrame : 0;
        // Both times are worked out from frame positions, not added up, so rounding does not
        // accumulate and each buffer starts where the last one ended. At 48000 Hz, 1024 frames
        // from 0 end at 213333, which is also the next start.
        REFERENCE_TIME t0 = REFERENCE_TIME((first + at - base) * 10000000LL / LONGLONG(m_rate));
        REFERENCE_TIME t1 = REFERENCE_TIME((first + at + n - base) * 10000000LL / LONGLONG(m_rate));
        out->SetTime(&t0, &t1);
        out->SetSyncPoint(TRUE);
        out->SetDiscontinuity(m_discontinuity ? TRUE : FALSE);
        m_discontinuity = false;
        hr = m_pOutput->Deliver(out);
        out->Release();
        // S_FALSE from downstream also ends the loop and goes back to the caller, as it means that
        // no more data is wanted.
        if (hr != S_OK)
            return hr;
        at += n;
    }
    return hr;
}
