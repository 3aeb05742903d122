// Encoding graph source: see VavPcmSource.h.
#include "VavPcmSource.h"

#include <mmreg.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace vav {

namespace {
// The least buffer size asked for, before it is cut to whole frames: with 6 channels a frame is 12
// bytes, so 65536 becomes 65532.
constexpr long kBufferBytes = 64 * 1024;
}  // namespace

PcmSourcePin::PcmSourcePin(PcmSourceFilter* filter, CCritSec* lock, HRESULT* phr)
    : CBaseOutputPin(NAME("PCM source output"), filter, lock, phr, L"Out"), m_source(filter)
{
}

// Offers a single type, built from the layout. Before SetLayout has been called there is none to
// offer, so the layout must be set before the pin is connected.
HRESULT PcmSourcePin::GetMediaType(int position, CMediaType* pmt)
{
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    const auto l = m_source->m_layout;
    if (l.rate <= 0 || l.channels <= 0)
        return VFW_E_NOT_CONNECTED;
    WAVEFORMATEX* wf = reinterpret_cast<WAVEFORMATEX*>(pmt->AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    if (wf == nullptr)
        return E_OUTOFMEMORY;
    ZeroMemory(wf, sizeof *wf);
    wf->wFormatTag = WAVE_FORMAT_PCM;
    wf->nChannels = WORD(l.channels);
    wf->nSamplesPerSec = DWORD(l.rate);
    wf->wBitsPerSample = 16;
    // For stereo this is 4 bytes a frame, which at 44100 Hz makes 176400 bytes a second.
    wf->nBlockAlign = WORD(l.channels * 2);
    wf->nAvgBytesPerSec = wf->nSamplesPerSec * wf->nBlockAlign;
    pmt->SetType(&MEDIATYPE_Audio);
    pmt->SetSubtype(&MEDIASUBTYPE_PCM);
    pmt->SetFormatType(&FORMAT_WaveFormatEx);
    pmt->SetTemporalCompression(FALSE);
    pmt->SetSampleSize(wf->nBlockAlign);
    return S_OK;
}

// The comparison includes the format block byte for byte, so a type with another rate, channel
// count or an extended format header is refused and Deliver never has to convert.
HRESULT PcmSourcePin::CheckMediaType(const CMediaType* pmt)
{
    CMediaType mine;
    HRESULT hr = GetMediaType(0, &mine);
    if (FAILED(hr))
        return hr;
    return *pmt == mine ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT PcmSourcePin::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request)
{
    const long align = m_source->m_layout.channels * 2;
    request->cBuffers = std::max(request->cBuffers, 2L);
    request->cbBuffer = std::max(request->cbBuffer, kBufferBytes / align * align);
    request->cbAlign = std::max(request->cbAlign, 1L);
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = alloc->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    // The allocator may grant less than was asked. A buffer smaller than one frame would give
    // Deliver room for 0 frames, and its loop would never advance.
    return actual.cbBuffer >= align ? S_OK : E_FAIL;
}

CUnknown* WINAPI PcmSourceFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    PcmSourceFilter* f = new (std::nothrow) PcmSourceFilter(outer, phr);
    if (f == nullptr && phr)
        *phr = E_OUTOFMEMORY;
    return f;
}

PcmSourceFilter::PcmSourceFilter(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter(NAME("PCM source"), outer, &m_lock, CLSID_VavPcmSource), m_pin(this, &m_lock, phr)
{
}

STDMETHODIMP PcmSourceFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (IsEqualIID(riid, IID_IVavPcmSource))
        return GetInterface(static_cast<IVavPcmSource*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP PcmSourceFilter::SetLayout(int rate, int channels)
{
    CAutoLock lock(&m_lock);
    if (rate <= 0 || rate > 384000 || channels <= 0 || channels > 8)
        return E_INVALIDARG;
    // The connected filter has agreed on a format made from the old layout, so the layout is fixed
    // from then on.
    if (m_pin.IsConnected())
        return VFW_E_ALREADY_CONNECTED;
    m_layout.rate = rate;
    m_layout.channels = channels;
    return S_OK;
}

// Takes a count of samples, not frames, and sends the whole frames among them in as many buffers
// as needed; a tail shorter than a frame is not sent. The first failed delivery is kept in
// m_failure and answers all later calls, while a missing connection is only reported.
STDMETHODIMP PcmSourceFilter::Deliver(const int16_t* samples, size_t count)
{
    if (!samples && count > 0)
        return E_POINTER;
    if (FAILED(m_failure))
        return m_failure;
    if (!m_pin.IsConnected())
        return VFW_E_NOT_CONNECTED;
    const size_t channels = size_t(m_layout.channels);
    size_t frames = count / channels;
    while (frames > 0) {
        IMediaSample* sample = nullptr;
        HRESULT hr = m_pin.GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr))
            return m_failure = hr;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const size_t room = size_t(sample->GetSize()) / (channels * 2);
        const size_t n = std::min(frames, room);
        memcpy(data, samples, n * channels * 2);
        sample->SetActualDataLength(long(n * channels * 2));
        // Times are in units of 100 ns and come from the total frame count, so rounding does not
        // add up and each stop equals the next start. At 44100 Hz, frame 441 is at 100000, or 10
        // ms.
        REFERENCE_TIME start = m_frames * 10000000 / m_layout.rate;
        REFERENCE_TIME stop = (m_frames + LONGLONG(n)) * 10000000 / m_layout.rate;
        sample->SetTime(&start, &stop);
        sample->SetSyncPoint(TRUE);
        // Only the first buffer of the stream is marked as a break.
        sample->SetDiscontinuity(m_frames == 0);
        hr = m_pin.Deliver(sample);
        sample->Release();
        // S_FALSE: the downstream filter wants no more (it is stopping); a failure: it broke.
        if (hr != S_OK)
            return m_failure = FAILED(hr) ? hr : VFW_E_WRONG_STATE;
        m_frames += LONGLONG(n);
        samples += n * channels;
        frames -= n;
    }
    return S_OK;
}

STDMETHODIMP PcmSourceFilter::DeliverEnd()
{
    // After a failed delivery the end is not announced downstream; the caller gets the kept
    // failure.
    if (FAILED(m_failure))
        return m_failure;
    return m_pin.DeliverEndOfStream();
}

}  // namespace vav
