/*
 * Buffers the video and audio of an AVI writer's inputs between the callers that deliver media and
 * the one that writes it. Producers call PushSample or PushData; the consumer asks GetCount, takes
 * GetFrame and gives the frame back with ReleaseFrame before the next one. Video is a queue of
 * frames with repeats added for gaps in time, audio one byte buffer cut into blocks by a schedule.
 * Each stream guards its state with one lock and uses one event to wake blocked producers, which
 * then check their condition again. SetEnded or Stop lets the consumer drain the rest until
 * GetCount returns -1.
 */
#include "Avi2Streams.h"
#include "Avi2Trace.h"

#include <amvideo.h>
#include <mmreg.h>
#include <uuids.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// Copies the format block and takes a reference on pUnk, so dst does not depend on src and must be
// freed with FreeMediaTypeContents. What dst owned before is overwritten without being freed. If
// the allocation fails, dst has no format block and cbFormat 0; no error is reported.
void CopyMediaTypeInto(AM_MEDIA_TYPE& dst, const AM_MEDIA_TYPE& src)
{
    dst = src;
    dst.pbFormat = nullptr;
    dst.cbFormat = 0;
    if (src.cbFormat && src.pbFormat) {
        dst.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(src.cbFormat));
        if (dst.pbFormat) {
            memcpy(dst.pbFormat, src.pbFormat, src.cbFormat);
            dst.cbFormat = src.cbFormat;
        }
    }
    if (dst.pUnk)
        dst.pUnk->AddRef();
}

void FreeMediaTypeContents(AM_MEDIA_TYPE& mt)
{
    if (mt.pbFormat)
        CoTaskMemFree(mt.pbFormat);
    mt.pbFormat = nullptr;
    mt.cbFormat = 0;
    if (mt.pUnk)
        mt.pUnk->Release();
    mt.pUnk = nullptr;
}

bool IsMpeg1AudioStream(const AM_MEDIA_TYPE* mt)
{
    return mt->majortype == MEDIATYPE_Stream && mt->subtype == MEDIASUBTYPE_MPEG1Audio &&
           mt->formattype == FORMAT_WaveFormatEx;
}

} // namespace

// ---- frames -----------------------------------------------------------------------------

CVideoFrame::CVideoFrame(IMediaSample* sample, BYTE* data, DWORD size, DWORD flags, LONGLONG stop)
    : m_sample(sample), m_data(data), m_size(size), m_flags(flags), m_stop(stop)
{
    // The reference keeps the sample's buffer from being reused while m_data points into it; the
    // destructor gives it back.
    if (m_sample)
        m_sample->AddRef();
}

// Copies the data, so the caller's buffer is free once this returns. Null or empty data makes a
// frame without content, which PushData uses for repeats.
CVideoFrame::CVideoFrame(const BYTE* data, DWORD size, DWORD flags, LONGLONG stop)
    : m_flags(flags), m_stop(stop)
{
    if (data && size) {
        m_copy.assign(data, data + size);
        m_data = m_copy.data();
        m_size = size;
    }
}

CVideoFrame::~CVideoFrame()
{
    if (m_sample)
        m_sample->Release();
}

// ---- base stream ------------------------------------------------------------------------

int CKwAvi2BaseStream::KindOf(const AM_MEDIA_TYPE* mt, int inputIndex)
{
    if (!mt)
        return kAvi2None;
    if (mt->majortype == MEDIATYPE_Video && mt->formattype == FORMAT_VideoInfo && inputIndex == 0)
        return kAvi2Video;
    if (mt->majortype == MEDIATYPE_Audio || IsMpeg1AudioStream(mt))
        return kAvi2Audio;
    if (mt->majortype == MEDIATYPE_Text)
        return kAvi2Text;
    return kAvi2None;
}

CKwAvi2BaseStream::CKwAvi2BaseStream(const AM_MEDIA_TYPE* mt, int inputIndex, LONGLONG, LONGLONG, HRESULT* phr)
    : m_inputIndex(inputIndex)
{
    InitializeCriticalSection(&m_lock);
    // Manual reset: the event stays set until a producer resets it under the lock, so a signal
    // given before the wait begins still ends it.
    m_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HRESULT hr = S_OK;
    if (!mt) {
        hr = E_POINTER;
    } else {
        m_kind = KindOf(mt, inputIndex);
        if (m_kind == kAvi2None)
            hr = E_INVALIDARG;
        CopyMediaTypeInto(m_mt, *mt);
    }
    if (!m_event && SUCCEEDED(hr))
        hr = E_OUTOFMEMORY;
    if (phr)
        *phr = hr;
}

CKwAvi2BaseStream::~CKwAvi2BaseStream()
{
    FreeMediaTypeContents(m_mt);
    if (m_event)
        CloseHandle(m_event);
    DeleteCriticalSection(&m_lock);
}

// Has to run again after m_info changes. The frame rectangle shrinks to 16-bit values, so
// coordinates above 32767 do not survive.
void CKwAvi2BaseStream::MakeHeader()
{
    m_header.fccType = m_info.fccType;
    m_header.fccHandler = m_info.fccHandler;
    m_header.dwFlags = m_info.dwFlags;
    m_header.wPriority = m_info.wPriority;
    m_header.wLanguage = m_info.wLanguage;
    m_header.dwInitialFrames = m_info.dwInitialFrames;
    m_header.dwScale = m_info.dwScale;
    m_header.dwRate = m_info.dwRate;
    m_header.dwStart = m_info.dwStart;
    m_header.dwLength = m_info.dwLength;
    m_header.dwSuggestedBufferSize = m_info.dwSuggestedBufferSize;
    m_header.dwQuality = m_info.dwQuality;
    m_header.dwSampleSize = m_info.dwSampleSize;
    m_header.rcFrame.left = int16_t(m_info.rcFrame.left);
    m_header.rcFrame.top = int16_t(m_info.rcFrame.top);
    m_header.rcFrame.right = int16_t(m_info.rcFrame.right);
    m_header.rcFrame.bottom = int16_t(m_info.rcFrame.bottom);
}

HRESULT CKwAvi2BaseStream::SetEnded(BOOL ended)
{
    Lock();
    m_ended = ended != FALSE;
    SetEvent(m_event);
    Unlock();
    return S_OK;
}

HRESULT CKwAvi2BaseStream::Start()
{
    Lock();
    m_running = true;
    m_ended = false;
    m_consumerGone = false;
    Unlock();
    return S_OK;
}

HRESULT CKwAvi2BaseStream::Stop()
{
    Lock();
    m_running = false;
    SetEvent(m_event);
    Unlock();
    return S_OK;
}

// For a consumer that will take no more: blocked producers wake and get S_FALSE, and later pushes
// do too, until Start.
void CKwAvi2BaseStream::ReleaseProducers()
{
    Lock();
    m_consumerGone = true;
    SetEvent(m_event);
    Unlock();
}

BOOL CKwAvi2BaseStream::IsEnded()
{
    Lock();
    BOOL e = m_ended ? TRUE : FALSE;
    Unlock();
    return e;
}

LONGLONG CKwAvi2BaseStream::GetTime()
{
    Lock();
    LONGLONG t = m_lastInputTime;
    Unlock();
    return t;
}

LONGLONG CKwAvi2BaseStream::GetItemsAccepted()
{
    Lock();
    LONGLONG n = m_itemsAccepted;
    Unlock();
    return n;
}

// The event is reset under the lock after the condition was seen, and every change that can
// end the wait sets it under the same lock, so no wake-up is lost.
template <class Pred> bool CKwAvi2BaseStream::WaitForRoom(Pred mustWait)
{
    // True means go ahead: there is room, or waiting is not permitted and the limit is passed
    // over. The lock is free again on return, so a caller has to check m_consumerGone once more
    // before it stores anything.
    for (;;) {
        Lock();
        if (m_consumerGone) {
            Unlock();
            return false;
        }
        if (!MayWaitLocked() || !mustWait()) {
            Unlock();
            return true;
        }
        ResetEvent(m_event);
        Unlock();
        WaitForSingleObject(m_event, INFINITE);
    }
}

// ---- video ------------------------------------------------------------------------------

CKwAvi2VideoStream::CKwAvi2VideoStream(const AM_MEDIA_TYPE* mt, int inputIndex, LONGLONG duration,
                                       LONGLONG stop, double frameRate, HRESULT* phr)
    : CKwAvi2BaseStream(mt, inputIndex, duration, stop, phr)
{
    if (FAILED(*phr))
        return;
    if (mt->majortype != MEDIATYPE_Video || mt->formattype != FORMAT_VideoInfo || inputIndex != 0) {
        *phr = E_FAIL;
        return;
    }
    if (!mt->pbFormat) {
        *phr = E_POINTER;
        return;
    }
    // The bitmap header, bounded by the format block that really arrived.
    constexpr size_t kBmiOffset = offsetof(VIDEOINFOHEADER, bmiHeader);
    if (mt->cbFormat < sizeof(VIDEOINFOHEADER)) {
        *phr = E_FAIL;
        return;
    }
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
    const BITMAPINFOHEADER& bih = vih->bmiHeader;
    if (bih.biSize < sizeof(BITMAPINFOHEADER)) {
        *phr = E_FAIL;
        return;
    }
    const DWORD avail = DWORD(mt->cbFormat - kBmiOffset);
    // Only bytes that arrived are copied. A header claiming 124 bytes in an 88-byte format block
    // has 40 behind offset 48, so len is 40 and biSize is set to match; the two checks above keep
    // len from falling below 40.
    const DWORD len = std::min<DWORD>(bih.biSize, avail);
    m_format.assign(mt->pbFormat + kBmiOffset, mt->pbFormat + kBmiOffset + len);
    reinterpret_cast<BITMAPINFOHEADER*>(m_format.data())->biSize = len;

    if (!(frameRate > 0))
        frameRate = 25.0;
    m_info.fccType = KwAvi::kFccvids;
    m_info.fccHandler = bih.biCompression;
    m_info.dwScale = 1000;
    // Rate over scale is frames per second: 25 gives 25000/1000, and a frame duration of 400000
    // units of 100 ns below.
    m_info.dwRate = DWORD(frameRate * 1000.0);
    m_info.dwQuality = DWORD(-1);
    m_info.rcFrame = RECT{0, 0, bih.biWidth, bih.biHeight};
    strcpy(m_info.szName, "AVIWriterMS - Video Stream");
    MakeHeader();
    m_frameDuration = LONGLONG(10000000.0 / frameRate);
    *phr = S_OK;
}

CKwAvi2VideoStream::~CKwAvi2VideoStream()
{
    for (CVideoFrame* f : m_queue)
        delete f;
}

// Counts the extra frames that must precede the one ending at stop so that frame count and time
// agree. target is where the next frame ends if nothing is missing. At 25 frames per second with
// 10 queued it is 11 * 400000 = 4400000; a stop of 5600000 gives 3 repeats, and the frame itself
// becomes number 14, ending at 14 * 400000. A gap shorter than one frame gives 0, and frames that
// come early are not removed.
LONGLONG CKwAvi2VideoStream::RepeatsFor(LONGLONG stop)
{
    Lock();
    if (m_firstFrame) {
        m_firstFrame = false;
        m_lastInputTime = stop;
        m_framesQueued = 0;
        m_framesSkipped = 0;
    } else {
        m_lastInputTime += m_frameDuration;
    }
    LONGLONG n = 0;
    const LONGLONG target = (m_framesQueued + m_framesSkipped + 1) * m_frameDuration;
    if (m_frameDuration > 0 && stop > target) {
        n = (stop - target) / m_frameDuration;
        if (n > kMaxRepeatedFrames) {
            KwAviTrace("video input %d: gap of %lld frames, %lld repeated, %lld dropped from the time line",
                       m_inputIndex, n, kMaxRepeatedFrames, n - kMaxRepeatedFrames);
            // The dropped frames still count in target; otherwise the next frame would find the
            // same gap again.
            m_framesSkipped += n - kMaxRepeatedFrames;
            n = kMaxRepeatedFrames;
        }
    }
    Unlock();
    return n;
}

template <class Make> HRESULT CKwAvi2VideoStream::QueueOne(Make make)
{
    // The frame is made only after the wait and without the lock, so a blocked producer holds no
    // extra copy and allocation does not delay the consumer.
    if (!WaitForRoom([this] { return LONG(m_queue.size()) >= m_videoQueueLimit; }))
        return S_FALSE;
    CVideoFrame* f = make();
    if (!f)
        return E_OUTOFMEMORY;
    Lock();
    if (m_consumerGone) {
        Unlock();
        delete f;
        return S_FALSE;
    }
    m_queue.push_back(f);
    ++m_framesQueued;
    ++m_itemsAccepted;
    Unlock();
    return S_OK;
}

HRESULT CKwAvi2VideoStream::PushSample(IMediaSample* sample, DWORD flags, LONGLONG stop)
{
    if (!sample)
        return E_POINTER;
    REFERENCE_TIME t0 = 0, t1 = 0;
    // Exactly S_OK: a sample with a start but no stop time is refused. The times themselves are
    // not used; stop comes from the caller.
    if (sample->GetTime(&t0, &t1) != S_OK)
        return E_FAIL;
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    const DWORD size = DWORD(sample->GetActualDataLength());

    LONGLONG repeats = RepeatsFor(stop);
    // Repeats go in front of the new frame and show the same sample, each holding a reference
    // rather than a copy. S_FALSE ends the loop just as a failure does.
    for (LONGLONG i = 0; i < repeats; ++i) {
        hr = QueueOne([&] { return new (std::nothrow) CVideoFrame(sample, data, size, flags, stop); });
        if (hr != S_OK)
            return hr;
    }
    return QueueOne([&] { return new (std::nothrow) CVideoFrame(sample, data, size, flags, stop); });
}

HRESULT CKwAvi2VideoStream::PushData(const BYTE* data, DWORD size, DWORD flags, LONGLONG stop)
{
    if (!data && size)
        return E_POINTER;
    LONGLONG repeats = RepeatsFor(stop);
    for (LONGLONG i = 0; i < repeats; ++i) {
        HRESULT hr = QueueOne([&] { return new (std::nothrow) CVideoFrame(nullptr, 0, flags, stop); });
        if (hr != S_OK)
            return hr;
    }
    return QueueOne([&]() -> CVideoFrame* {
        // Copying the data may throw inside the constructor, which a nothrow new would not stop;
        // the null turns into E_OUTOFMEMORY in QueueOne.
        try {
            return new CVideoFrame(data, size, flags, stop);
        } catch (...) {
            return nullptr;
        }
    });
}

// Only looks at the front: the queue keeps ownership, and the pointer is good until ReleaseFrame.
// Producers append behind it and do not touch it.
IDataFrame* CKwAvi2VideoStream::GetFrame(LONGLONG)
{
    Lock();
    IDataFrame* f = m_queue.empty() ? nullptr : m_queue.front();
    Unlock();
    return f;
}

// Does not wake producers. GetCount does so once the queue has run empty, so a producer stopped at
// the limit resumes only when the consumer asks again.
void CKwAvi2VideoStream::ReleaseFrame()
{
    Lock();
    if (!m_queue.empty()) {
        delete m_queue.front();
        m_queue.pop_front();
    }
    Unlock();
}

// Positive: frames waiting; 0: none yet, ask again; -1: the queue is empty and the stream has
// ended or stopped.
LONG CKwAvi2VideoStream::GetCount()
{
    Lock();
    LONG n;
    if (!m_queue.empty()) {
        n = LONG(m_queue.size());
    } else {
        SetEvent(m_event);
        n = (m_ended || !m_running) ? -1 : 0;
    }
    Unlock();
    return n;
}

void CKwAvi2VideoStream::SetUpstreamBuffers(LONG buffers)
{
    Lock();
    m_upstreamBuffers = buffers;
    Unlock();
}

// Full at the queue limit, or when the queued frames hold as many samples as the upstream has
// buffers, since none would be left to fill. With 3 buffers, A A B holds 2 and is not full, A A B
// C holds 3 and is. A buffer count of 0 switches the second test off.
bool CKwAvi2VideoStream::IsFull()
{
    Lock();
    bool full = LONG(m_queue.size()) >= m_videoQueueLimit;
    if (!full && m_upstreamBuffers > 0) {
        // Repetitions of a frame hold the same sample: each sample counts once.
        LONG held = 0;
        IMediaSample* last = nullptr;
        for (CVideoFrame* f : m_queue)
            if (f->HeldSample() && f->HeldSample() != last) {
                last = f->HeldSample();
                ++held;
            }
        full = held >= m_upstreamBuffers;
    }
    Unlock();
    return full;
}

LONGLONG CKwAvi2VideoStream::GetFramesQueued()
{
    Lock();
    LONGLONG n = m_framesQueued;
    Unlock();
    return n;
}

LONGLONG CKwAvi2VideoStream::GetFramesSkipped()
{
    Lock();
    LONGLONG n = m_framesSkipped;
    Unlock();
    return n;
}

// ---- audio ------------------------------------------------------------------------------

CKwAvi2AudioStream::CKwAvi2AudioStream(const AM_MEDIA_TYPE* mt, int inputIndex, LONGLONG duration,
                                       LONGLONG stop, HRESULT* phr)
    : CKwAvi2BaseStream(mt, inputIndex, duration, stop, phr)
{
    if (FAILED(*phr))
        return;
    if (mt->formattype != FORMAT_WaveFormatEx) {
        *phr = E_FAIL;
        return;
    }
    if (!mt->pbFormat) {
        *phr = E_POINTER;
        return;
    }
    if (IsMpeg1AudioStream(mt)) {
        if (mt->cbFormat < sizeof(MPEG1WAVEFORMAT)) {
            *phr = E_FAIL;
            return;
        }
        MPEG1WAVEFORMAT m;
        memcpy(&m, mt->pbFormat, sizeof m);
        m.wfx.wFormatTag = WAVE_FORMAT_MPEG;
        m.wfx.cbSize = 22;
        m.wfx.nBlockAlign = m.fwHeadLayer == ACM_MPEG_LAYER1 ? 4 : 1;
        // dwHeadBitrate is the bit rate in bits per second.
        m.wfx.nAvgBytesPerSec = m.dwHeadBitrate / 8;
        m_format.assign(reinterpret_cast<BYTE*>(&m), reinterpret_cast<BYTE*>(&m) + sizeof m);
        strcpy(m_info.szName, "DAZ Ozarad EZ: Audio Stream");
    } else {
        if (mt->cbFormat < 16) {
            *phr = E_FAIL;
            return;
        }
        WAVEFORMATEX w{};
        memcpy(&w, mt->pbFormat, std::min<size_t>(mt->cbFormat, sizeof w));
        if (mt->cbFormat < sizeof(WAVEFORMATEX))
            w.cbSize = 0;
        size_t len = sizeof(WAVEFORMATEX);
        if (w.wFormatTag == WAVE_FORMAT_PCM) {
            w.cbSize = 0;
        } else {
            // The extra bytes, as many as really arrived.
            len = std::min<size_t>(sizeof(WAVEFORMATEX) + w.cbSize, std::max<size_t>(mt->cbFormat, sizeof w));
            // cbSize follows what was copied: a block claiming 12 extra bytes but only 24 long in
            // all gives len 24 and cbSize 6.
            w.cbSize = WORD(len - sizeof(WAVEFORMATEX));
        }
        // It is a divisor in GetFrame, so 0 cannot stay.
        if (w.nBlockAlign == 0)
            w.nBlockAlign = 1;
        m_format.resize(len);
        memcpy(m_format.data(), &w, sizeof w);
        if (len > sizeof w)
            memcpy(m_format.data() + sizeof w, mt->pbFormat + sizeof w, len - sizeof w);
        strcpy(m_info.szName, "AVIWriterMS - Audio Stream");
    }
    const auto* w = reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
    // PushData divides by the byte rate to keep m_totalDuration.
    if (w->nAvgBytesPerSec == 0) {
        KwAviTrace("audio input %d refused: no byte rate", inputIndex);
        *phr = E_INVALIDARG;
        return;
    }
    m_blockAlign = w->nBlockAlign;
    m_byteRate = w->nAvgBytesPerSec;
    m_keepPartialTail = w->wFormatTag != WAVE_FORMAT_PCM && w->wFormatTag != WAVE_FORMAT_IEEE_FLOAT &&
                        w->wFormatTag != WAVE_FORMAT_EXTENSIBLE;
    m_info.fccType = KwAvi::kFccauds;
    m_info.fccHandler = 0;
    m_info.dwScale = m_blockAlign;
    m_info.dwRate = m_byteRate;
    m_info.dwLength = 0xFFFFFFFF;
    m_info.dwQuality = DWORD(-1);
    m_info.dwSampleSize = m_blockAlign;
    MakeHeader();

    // Not cleared: pages of the 8 MiB are only touched once audio arrives, so rebuilding
    // the streams of many pins at each connection stays cheap.
    m_buffer.reset(new (std::nothrow) BYTE[m_audioBufferSize]);
    if (!m_buffer) {
        *phr = E_OUTOFMEMORY;
        return;
    }
    m_capacity = m_audioBufferSize;
    *phr = SetFrameDuration(400000);
}

CKwAvi2AudioStream::~CKwAvi2AudioStream() = default;

// GetFrame waits for m_minBlock bytes and then takes NextBlockSize without a further check, which
// is why m_minBlock is the schedule's largest block. If Setup refuses, the three members keep
// their values.
HRESULT CKwAvi2AudioStream::SetFrameDuration(LONGLONG duration)
{
    if (duration == 0)
        duration = 40000;
    Lock();
    HRESULT hr = E_INVALIDARG;
    if (m_schedule.Setup(duration, m_byteRate, m_blockAlign)) {
        m_duration = duration;
        m_minBlock = m_schedule.MaxBlockSize();
        m_samplesPerBlock = m_schedule.SamplesPerBlock();
        hr = S_OK;
    }
    Unlock();
    return hr;
}

// Runs with the lock held. Moves the kept bytes to the front of the buffer to regain the room
// before them: with no block out, m_read 6000 and m_write 10000 become 0 and 4000. It takes
// memmove because the ranges may overlap.
void CKwAvi2AudioStream::CompactLocked()
{
    // A block that is handed out stays where it is.
    const DWORD from = m_handedOut ? m_blockStart : m_read;
    if (from == 0)
        return;
    memmove(m_buffer.get(), m_buffer.get() + from, m_write - from);
    m_write -= from;
    m_read -= from;
    m_blockStart -= from;
}

HRESULT CKwAvi2AudioStream::PushData(const BYTE* data, DWORD size, DWORD, LONGLONG)
{
    if (!data)
        return E_POINTER;
    // A delivery larger than the free room is stored in parts, waiting for the consumer in
    // between.
    DWORD left = size;
    for (;;) {
        Lock();
        if (m_consumerGone) {
            Unlock();
            return S_FALSE;
        }
        if (m_capacity - m_write < left)
            CompactLocked();
        if (left == size && left > m_capacity - m_write && !MayWaitLocked()) {
            // Nobody to wait for: a delivery that does not fit is refused whole.
            Unlock();
            return S_FALSE;
        }
        DWORD n = std::min(left, m_capacity - m_write);
        if (n) {
            memcpy(m_buffer.get() + m_write, data, n);
            m_write += n;
            data += n;
            left -= n;
            m_totalDuration += LONGLONG(double(n) / m_byteRate * 10000000.0);
        }
        if (left == 0) {
            ++m_itemsAccepted;
            Unlock();
            return S_OK;
        }
        if (!MayWaitLocked()) {
            Unlock();
            return S_FALSE;
        }
        ResetEvent(m_event);
        Unlock();
        WaitForSingleObject(m_event, INFINITE);
    }
}

// Hands out one block at a time: until ReleaseFrame the answer is null, as it is while too few
// bytes for a block have arrived. m_frame is reused for each block.
IDataFrame* CKwAvi2AudioStream::GetFrame(LONGLONG)
{
    Lock();
    IDataFrame* result = nullptr;
    const DWORD avail = AvailableLocked();
    if (!m_handedOut && m_write > 0 && m_minBlock) {
        DWORD size = 0;
        uint32_t frames = 1;
        if (avail >= m_minBlock) {
            size = m_schedule.NextBlockSize(&frames);
        } else if ((m_ended || !m_running) && avail > 0) {
            // The tail: the remaining whole units as a last short block, for a compressed
            // format also the bytes after the last whole unit (they are stream data).
            size = avail - avail % m_blockAlign;
            if (m_keepPartialTail)
                size = avail;
        }
        if (size) {
            m_blockStart = m_read;
            m_frame.m_data = m_buffer.get() + m_blockStart;
            m_frame.m_size = size;
            m_frame.m_samples = std::max<DWORD>(1, size / m_blockAlign);
            m_frame.m_duration = m_duration * LONGLONG(frames);
            m_frame.m_bytesPerSec = m_byteRate;
            m_lastBlockFrames = LONG(frames);
            m_read += size;
            m_handedOut = true;
            result = &m_frame;
        }
    }
    Unlock();
    return result;
}

LONG CKwAvi2AudioStream::GetLastBlockFrames()
{
    Lock();
    LONG n = m_lastBlockFrames;
    Unlock();
    return n;
}

void CKwAvi2AudioStream::ReleaseFrame()
{
    Lock();
    // Cleared first, so that CompactLocked counts from m_read and gives up the block just
    // released.
    m_handedOut = false;
    if (m_read > 0 && m_capacity - m_write < m_minBlock)
        CompactLocked();
    Unlock();
}

LONG CKwAvi2AudioStream::GetCount()
{
    Lock();
    // Wakes producers on each call, unlike the video stream, which waits for an empty queue; they
    // check for room themselves.
    SetEvent(m_event);
    LONG n = 0;
    const DWORD avail = AvailableLocked();
    if (m_minBlock && avail / m_minBlock >= 1) {
        n = LONG(avail / m_minBlock);
    } else if (m_ended || !m_running) {
        // Agrees with GetFrame: -1 where it would find nothing to return, or the consumer would
        // keep asking. 3 bytes in units of 4 give -1, or 1 if the partial tail is kept.
        n = avail > 0 && (avail >= m_blockAlign || m_keepPartialTail) ? 1 : -1;
    }
    Unlock();
    return n;
}

bool CKwAvi2AudioStream::IsFull()
{
    Lock();
    // Room is counted from the unread bytes, not from m_write, because compacting can regain what
    // has been read.
    const bool full = m_minBlock && m_capacity - AvailableLocked() < m_minBlock;
    Unlock();
    return full;
}

LONGLONG CKwAvi2AudioStream::GetTotalDuration()
{
    Lock();
    LONGLONG d = m_totalDuration;
    Unlock();
    return d;
}
