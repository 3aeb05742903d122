// Decoding graph sink: see VavPcmSink.h.
#include "VavPcmSink.h"

#include <mmreg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vav {

namespace {

// Sub-formats of an extensible wave format block.
const GUID kSubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
// These ids carry the plain format tag in their first field (1 for PCM, 3 for float), so ReadShape
// can map an extensible block back to one of the two tags it handles.
const GUID kSubtypeFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The PCM shape of a type: format block, float flag; false for anything the sink cannot take.
bool ReadShape(const AM_MEDIA_TYPE* mt, WAVEFORMATEX* wf, bool* isFloat)
{
    // The size check comes before any read of pbFormat. PCMWAVEFORMAT is the shortest block
    // accepted, since it already reaches wBitsPerSample.
    if (!IsEqualGUID(mt->majortype, MEDIATYPE_Audio) || !IsEqualGUID(mt->formattype, FORMAT_WaveFormatEx) ||
        mt->pbFormat == nullptr || mt->cbFormat < sizeof(PCMWAVEFORMAT))
        return false;
    WAVEFORMATEX f = {};
    // A PCMWAVEFORMAT block lacks the trailing cbSize, so only the bytes present are copied and
    // the rest of f stays zero.
    memcpy(&f, mt->pbFormat, std::min<size_t>(mt->cbFormat, sizeof f));
    WORD tag = f.wFormatTag;
    if (tag == WAVE_FORMAT_EXTENSIBLE) {
        if (mt->cbFormat < sizeof(WAVEFORMATEXTENSIBLE))
            return false;
        WAVEFORMATEXTENSIBLE x;
        memcpy(&x, mt->pbFormat, sizeof x);
        if (IsEqualGUID(x.SubFormat, kSubtypePcm))
            tag = WAVE_FORMAT_PCM;
        else if (IsEqualGUID(x.SubFormat, kSubtypeFloat))
            tag = WAVE_FORMAT_IEEE_FLOAT;
        else
            return false;
    }
    // For an extensible block this is the container size; the count of valid bits in it is not
    // looked at.
    const WORD bits = f.wBitsPerSample;
    if (tag == WAVE_FORMAT_PCM) {
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return false;
        *isFloat = false;
    } else if (tag == WAVE_FORMAT_IEEE_FLOAT) {
        if (bits != 32 && bits != 64)
            return false;
        *isFloat = true;
    } else {
        return false;
    }
    // The conversion steps through tightly packed samples, so the block align must match exactly:
    // 24-bit stereo needs 2 * 3 = 6 bytes. This also keeps an accepted align above zero, which
    // Queue divides by.
    if (f.nChannels < 1 || f.nChannels > 8 || f.nSamplesPerSec < 1 || f.nSamplesPerSec > 384000 ||
        f.nBlockAlign != f.nChannels * (bits / 8))
        return false;
    *wf = f;
    return true;
}

// Full scale 1.0 maps to 32768 and is clamped to 32767; 0.5 gives 16384 and -1.0 gives -32768.
// Clamping comes before lrint, so the cast cannot overflow.
int16_t FromFloat(double v)
{
    const double s = v * 32768.0;
    if (!(s > -32768.0))   // also NaN
        return s != s ? 0 : -32768;
    if (s >= 32767.0)
        return 32767;
    return int16_t(std::lrint(s));
}

// Whole frames of the format to 16-bit samples.
void ToInt16(const BYTE* p, size_t samples, WORD bits, bool isFloat, int16_t* out)
{
    // The floats are copied out with memcpy because the byte pointer need not be aligned for them.
    if (isFloat) {
        for (size_t i = 0; i < samples; ++i) {
            if (bits == 32) {
                float f;
                memcpy(&f, p + i * 4, 4);
                out[i] = FromFloat(f);
            } else {
                double d;
                memcpy(&d, p + i * 8, 8);
                out[i] = FromFloat(d);
            }
        }
        return;
    }
    switch (bits) {
    // 8-bit PCM is unsigned with silence at 128, so 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    case 8:
        for (size_t i = 0; i < samples; ++i)
            out[i] = int16_t((int(p[i]) - 128) * 256);
        break;
    case 16:
        memcpy(out, p, samples * 2);
        break;
    // Little-endian samples keep their upper two bytes and drop the lowest without rounding: bytes
    // 12 34 56 (hex) give 0x5634. The 32-bit case below does the same with its upper two bytes.
    case 24:
        for (size_t i = 0; i < samples; ++i)
            out[i] = int16_t(uint16_t(p[i * 3 + 1] | p[i * 3 + 2] << 8));
        break;
    default:
        for (size_t i = 0; i < samples; ++i)
            out[i] = int16_t(uint16_t(p[i * 4 + 2] | p[i * 4 + 3] << 8));
        break;
    }
}

}  // namespace

PcmSinkPin::PcmSinkPin(PcmSinkFilter* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(NAME("PCM sink input"), filter, lock, phr, L"In"), m_sink(filter)
{
}

HRESULT PcmSinkPin::CheckMediaType(const CMediaType* pmt)
{
    WAVEFORMATEX wf;
    bool isFloat = false;
    return ReadShape(pmt, &wf, &isFloat) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT PcmSinkPin::SetMediaType(const CMediaType* pmt)
{
    HRESULT hr = CBaseInputPin::SetMediaType(pmt);
    if (FAILED(hr))
        return hr;
    // Take and GetLayout read the format from the reader's thread, so it is replaced under the
    // queue lock.
    CAutoLock lock(&m_sink->m_queueLock);
    return ReadShape(pmt, &m_sink->m_format, &m_sink->m_float) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP PcmSinkPin::Receive(IMediaSample* sample)
{
    // The base call checks the streaming state and fills m_SampleProps, so it has to come first.
    // S_FALSE, returned during a flush, is passed on as well and the sample is not queued.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    // A change of format in the middle of a stream is not followed.
    if (m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED)
        return VFW_E_TYPE_NOT_ACCEPTED;
    BYTE* data = nullptr;
    hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    const long bytes = sample->GetActualDataLength();
    return bytes > 0 ? m_sink->Queue(data, bytes) : S_OK;
}

STDMETHODIMP PcmSinkPin::EndOfStream()
{
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    CAutoLock lock(&m_sink->m_queueLock);
    // Blocks still queued stay readable: Take reports the end only once it has nothing left to
    // copy. Wake lets the reader fetch a remainder too small to reach the wake level.
    m_sink->m_ended = true;
    m_sink->Wake();
    return S_OK;
}

STDMETHODIMP PcmSinkPin::BeginFlush()
{
    {
        // The lock is held only for the flag and the events, and is released before the base class
        // is called.
        CAutoLock lock(&m_sink->m_queueLock);
        m_sink->m_stopping = true;   // a waiting Receive gives up
        m_sink->Wake();
    }
    return CBaseInputPin::BeginFlush();
}

STDMETHODIMP PcmSinkPin::EndFlush()
{
    {
        // The queue is emptied before the base call ends the flush; until then the base Receive
        // turns samples away, so none from after the flush can be lost here.
        CAutoLock lock(&m_sink->m_queueLock);
        m_sink->m_queue.clear();
        m_sink->m_queueHead = m_sink->m_queued = 0;
        m_sink->m_carry.clear();
        m_sink->m_ended = false;
        m_sink->m_stopping = false;
        m_sink->m_dataSet = false;
        ResetEvent(m_sink->m_dataEvent);
    }
    return CBaseInputPin::EndFlush();
}

CUnknown* WINAPI PcmSinkFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    PcmSinkFilter* f = new (std::nothrow) PcmSinkFilter(outer, phr);
    if (f == nullptr) {
        if (phr)
            *phr = E_OUTOFMEMORY;
        return nullptr;
    }
    // The constructor cannot return a failure for its events, so it is reported here. The object
    // is still returned, and the base classes' factory deletes it when the result is a failure.
    if (phr && SUCCEEDED(*phr) && (!f->m_dataEvent || !f->m_spaceEvent))
        *phr = E_OUTOFMEMORY;
    return f;
}

PcmSinkFilter::PcmSinkFilter(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter(NAME("PCM sink"), outer, &m_filterLock, CLSID_VavPcmSink), m_pin(this, &m_filterLock, phr)
{
    // The data event is manual-reset because it shows a lasting state, which Take clears; the
    // space event is auto-reset and releases one wait of the writer.
    m_dataEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_spaceEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

STDMETHODIMP PcmSinkFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (IsEqualIID(riid, IID_IVavPcmSink))
        return GetInterface(static_cast<IVavPcmSink*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

PcmSinkFilter::~PcmSinkFilter()
{
    if (m_dataEvent)
        CloseHandle(m_dataEvent);
    if (m_spaceEvent)
        CloseHandle(m_spaceEvent);
}

// Call with m_queueLock held: m_dataSet mirrors the state of the data event and must change
// together with it. Both sides are woken, the reader and a writer waiting in Queue.
void PcmSinkFilter::Wake()
{
    SetEvent(m_dataEvent);
    m_dataSet = true;
    SetEvent(m_spaceEvent);
}

STDMETHODIMP PcmSinkFilter::Stop()
{
    {
        CAutoLock lock(&m_queueLock);
        // Set before the base Stop, so that a streaming thread waiting in Queue returns S_FALSE
        // instead of holding up the stop.
        m_stopping = true;
        Wake();
    }
    return CBaseFilter::Stop();
}

STDMETHODIMP PcmSinkFilter::Pause()
{
    {
        CAutoLock lock(&m_queueLock);
        // A start from the stopped state passes through Pause, so this is where Queue begins to
        // accept data again.
        m_stopping = false;
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP PcmSinkFilter::GetLayout(int* rate, int* channels)
{
    if (!rate || !channels)
        return E_POINTER;
    CAutoLock lock(&m_queueLock);
    *rate = int(m_format.nSamplesPerSec);
    *channels = int(m_format.nChannels);
    return S_OK;
}

// Runs on the streaming thread and blocks while the queue is full. The limit is tested before the
// block is added, so the queue may exceed it by one block.
HRESULT PcmSinkFilter::Queue(const BYTE* data, long bytes)
{
    CAutoLock lock(&m_queueLock);
    if (m_stopping)
        return S_FALSE;
    const size_t align = m_format.nBlockAlign;
    if (align == 0)
        return VFW_E_NOT_CONNECTED;
    // About two seconds of audio may wait; the decoder stops until the reader takes some.
    // The reader is woken at half of that.
    const size_t limit = std::max<size_t>(65536, size_t(m_format.nSamplesPerSec) * m_format.nChannels * 2);
    // Counted in samples, not frames: 44100 Hz stereo gives a limit of 176400 and a wake level of
    // 88200. The minimum of 65536 applies to low rates such as 8000 Hz mono.
    m_wakeAt = limit / 2;
    while (m_queued >= limit && !m_stopping) {
        m_writerWaits = true;
        // The lock must be free during the wait, or Take could never make room. m_writerWaits is
        // set before the unlock so that Take sees it, and the loop tests both conditions again
        // after each wake or timeout.
        m_queueLock.Unlock();
        WaitForSingleObject(m_spaceEvent, 1000);   // also a stop, which sets the event
        m_queueLock.Lock();
        m_writerWaits = false;
    }
    if (m_stopping)
        return S_FALSE;
    std::vector<BYTE> joined;
    // A sample may end inside a frame. With 4-byte frames, 10 bytes queue 2 frames and carry 2
    // bytes; the next 6 bytes join them to make 2 more.
    if (!m_carry.empty()) {
        joined.swap(m_carry);
        joined.insert(joined.end(), data, data + bytes);
        data = joined.data();
        bytes = long(joined.size());
    }
    const size_t frames = size_t(bytes) / align;
    if (frames > 0) {
        std::vector<int16_t> block(frames * m_format.nChannels);
        ToInt16(data, block.size(), m_format.wBitsPerSample, m_float, block.data());
        m_queued += block.size();
        m_queue.push_back(std::move(block));
        if (!m_dataSet && m_queued >= m_wakeAt) {
            SetEvent(m_dataEvent);
            m_dataSet = true;
        }
    }
    m_carry.assign(data + frames * align, data + bytes);
    return S_OK;
}

STDMETHODIMP PcmSinkFilter::Take(int16_t* dst, size_t maxFrames, size_t* frames)
{
    if (!frames || (!dst && maxFrames > 0))
        return E_POINTER;
    CAutoLock lock(&m_queueLock);
    *frames = 0;
    const size_t channels = m_format.nChannels;
    if (channels == 0)
        return E_UNEXPECTED;
    size_t want = maxFrames * channels;
    while (want > 0 && !m_queue.empty()) {
        std::vector<int16_t>& front = m_queue.front();
        // Blocks hold whole frames and want is a multiple of the channel count, so n is too and
        // the division below leaves no remainder.
        const size_t n = std::min(want, front.size() - m_queueHead);
        memcpy(dst, front.data() + m_queueHead, n * sizeof(int16_t));
        dst += n;
        want -= n;
        m_queueHead += n;
        m_queued -= n;
        *frames += n / channels;
        if (m_queueHead == front.size()) {
            m_queue.pop_front();
            m_queueHead = 0;
        }
    }
    if (*frames > 0 && m_writerWaits)
        SetEvent(m_spaceEvent);
    // The event stays set after the end or a stop, so a reader waiting on it cannot hang when no
    // more data will come.
    if (m_dataSet && m_queued < m_wakeAt && !m_ended && !m_stopping) {
        ResetEvent(m_dataEvent);
        m_dataSet = false;
    }
    return *frames == 0 && m_ended ? S_FALSE : S_OK;
}

}  // namespace vav
