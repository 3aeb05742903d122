/*
 * Samples run from Receive through m_converter into m_pending, and DeliverPending cuts that queue
 * into output buffers, stamps them and sends them downstream. Receive is overridden because one
 * input sample may fill no output buffer, one or several. StartStreaming must set up the converter
 * from both connected types before data arrives. A type change, the end of the stream and a flush
 * each drain the converter; the first two send its tail on, the flush throws it away. Output times
 * are the first valid input time plus the frames sent since.
 */
#include "DSLibPcmConverter.h"

#include <mmreg.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

const LONG kOutputBuffer = 65536;

// The layout of a 16-bit PCM type (plain or extensible), or an invalid one.
vav::PcmLayout Pcm16Layout(const CMediaType* mt)
{
    vav::PcmLayout layout;
    // Sixteen bytes reach just past wBitsPerSample, the last basic field read here, so a format
    // block without cbSize is accepted too.
    if (!mt || !IsEqualGUID(mt->majortype, MEDIATYPE_Audio) || !IsEqualGUID(mt->subtype, MEDIASUBTYPE_PCM) ||
        !IsEqualGUID(mt->formattype, FORMAT_WaveFormatEx) || !mt->pbFormat || mt->cbFormat < 16)
        return layout;
    const WAVEFORMATEX* w = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
    bool pcm = w->wFormatTag == WAVE_FORMAT_PCM;
    if (w->wFormatTag == WAVE_FORMAT_EXTENSIBLE && mt->cbFormat >= sizeof(WAVEFORMATEXTENSIBLE)) {
        const WAVEFORMATEXTENSIBLE* x = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(mt->pbFormat);
        // The extensible tag does not tell the coding, so the sub-format must be PCM and all 16
        // bits valid.
        pcm = IsEqualGUID(x->SubFormat, MEDIASUBTYPE_PCM) && x->Samples.wValidBitsPerSample == 16;
    }
    if (!pcm || w->wBitsPerSample != 16 || w->nBlockAlign != w->nChannels * 2)
        return layout;
    layout.rate = int(w->nSamplesPerSec);
    layout.channels = int(w->nChannels);
    return layout.Valid() ? layout : vav::PcmLayout{};
}

}  // namespace

HRESULT CDSLibPcmConverter::Create(IBaseFilter** ppFilter)
{
    if (!ppFilter)
        return E_POINTER;
    *ppFilter = nullptr;
    CDSLibPcmConverter* p = new (std::nothrow) CDSLibPcmConverter(nullptr);
    if (!p)
        return E_OUTOFMEMORY;
    // The query holds the first reference; a failed one deletes the object.
    p->NonDelegatingAddRef();
    const HRESULT hr = p->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(ppFilter));
    p->NonDelegatingRelease();
    return hr;
}

CDSLibPcmConverter::CDSLibPcmConverter(LPUNKNOWN pUnk)
    : CTransformFilter(NAME("PCM Converter"), pUnk, CLSID_DSLibPcmConverter) {}

HRESULT CDSLibPcmConverter::CheckInputType(const CMediaType* mtIn)
{
    return Pcm16Layout(mtIn).Valid() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CDSLibPcmConverter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    // The two layouts are not compared with each other; a pair that m_converter refuses fails
    // later, in Configure.
    return Pcm16Layout(mtIn).Valid() && Pcm16Layout(mtOut).Valid() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CDSLibPcmConverter::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (!pMediaType)
        return E_POINTER;
    if (!m_pInput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    if (iPosition < 0)
        return E_INVALIDARG;
    // Only the input's own type is offered. Another rate or channel count has to be proposed from
    // outside and pass CheckTransform.
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    *pMediaType = m_pInput->CurrentMediaType();
    return S_OK;
}

HRESULT CDSLibPcmConverter::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    if (!m_pInput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    pProp->cBuffers = std::max<long>(pProp->cBuffers, 2);
    // A larger request from downstream is kept. 65536 bytes hold 16384 stereo frames, about 0.34 s
    // at 48 kHz.
    pProp->cbBuffer = std::max<long>(pProp->cbBuffer, kOutputBuffer);
    if (pProp->cbAlign < 1)
        pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr))
        return hr;
    // At least one frame of eight channels fits.
    return actual.cbBuffer >= 16 ? S_OK : E_FAIL;
}

HRESULT CDSLibPcmConverter::Configure(const CMediaType& in)
{
    const vav::PcmLayout from = Pcm16Layout(&in);
    const vav::PcmLayout to = Pcm16Layout(&m_pOutput->CurrentMediaType());
    return m_converter.Configure(from, to) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CDSLibPcmConverter::StartStreaming()
{
    m_pending.clear();
    m_haveBase = false;
    m_framesOut = 0;
    m_discontinuity = true;
    return Configure(m_pInput->CurrentMediaType());
}

HRESULT CDSLibPcmConverter::Receive(IMediaSample* pSample)
{
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    if (props->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pSample);

    // A new input layout within the stream (the input pin has checked it): what the old one
    // left is sent first.
    if ((props->dwSampleFlags & AM_SAMPLE_TYPECHANGED) && props->pMediaType) {
        // The tail belongs to the old input layout, so it is flushed and sent before Configure.
        // m_framesOut runs on, which keeps the output times continuous across the change.
        const CMediaType type(*props->pMediaType);
        m_converter.Flush(m_pending);
        HRESULT hr = DeliverPending();
        if (SUCCEEDED(hr))
            hr = m_pInput->SetMediaType(&type);
        if (SUCCEEDED(hr))
            hr = Configure(type);
        if (FAILED(hr))
            return hr;
    }

    // Only the first valid time stamp sets the base; later ones are not read. Samples sent before
    // it carry no time.
    if (!m_haveBase && (props->dwSampleFlags & AM_SAMPLE_TIMEVALID)) {
        m_haveBase = true;
        m_base = props->tStart;
        m_framesOut = 0;
    }
    BYTE* data = nullptr;
    if (FAILED(pSample->GetPointer(&data)) || !data)
        return E_UNEXPECTED;
    const LONG bytes = pSample->GetActualDataLength();
    // The count is in 16-bit values over all channels, not in frames: 4096 bytes give 2048.
    if (bytes > 0)
        m_converter.Process(reinterpret_cast<const int16_t*>(data), size_t(bytes) / 2, m_pending);
    return DeliverPending();
}

HRESULT CDSLibPcmConverter::DeliverPending()
{
    const int channels = m_converter.Output().channels;
    const int rate = m_converter.Output().rate;
    // Without a usable layout the divisions by frameBytes and rate below would be by zero.
    if (channels <= 0 || rate <= 0) {
        m_pending.clear();
        return E_UNEXPECTED;
    }
    const size_t frameBytes = size_t(channels) * 2;
    size_t done = 0;   // samples of m_pending sent
    HRESULT hr = S_OK;
    while (done < m_pending.size()) {
        IMediaSample* out = nullptr;
        hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr))
            break;
        BYTE* dst = nullptr;
        out->GetPointer(&dst);
        // Rounded down to whole frames, so none is split between buffers: six channels take 12
        // bytes a frame, and a 65536-byte buffer is filled with 65532 bytes, 5461 frames.
        const size_t capacity = size_t(std::max<long>(out->GetSize(), 0)) / frameBytes * frameBytes;
        const size_t bytes = std::min(capacity, (m_pending.size() - done) * 2);
        // A buffer too small for one frame gives 0 bytes here; going on would loop without end.
        if (!dst || bytes == 0) {
            out->Release();
            hr = E_UNEXPECTED;
            break;
        }
        memcpy(dst, m_pending.data() + done, bytes);
        out->SetActualDataLength(LONG(bytes));
        const ULONGLONG frames = bytes / frameBytes;
        if (m_haveBase) {
            // Computed from the running total, so rounding errors do not add up and each stop
            // equals the next start. At 44100 Hz, 4410 frames end 1000000 units (0.1 s) after
            // m_base.
            REFERENCE_TIME start = m_base + REFERENCE_TIME(m_framesOut * 10000000ULL / ULONGLONG(rate));
            REFERENCE_TIME stop = m_base + REFERENCE_TIME((m_framesOut + frames) * 10000000ULL / ULONGLONG(rate));
            out->SetTime(&start, &stop);
        }
        out->SetSyncPoint(TRUE);
        out->SetDiscontinuity(m_discontinuity ? TRUE : FALSE);
        m_discontinuity = false;
        m_framesOut += frames;
        done += bytes / 2;
        hr = m_pOutput->Deliver(out);
        out->Release();
        // S_FALSE from downstream means that it wants no more data, so it ends the loop as an
        // error does, and the unsent rest is dropped.
        if (hr != S_OK)
            break;
    }
    m_pending.clear();
    return hr;
}

HRESULT CDSLibPcmConverter::EndOfStream()
{
    m_converter.Flush(m_pending);
    const HRESULT hr = DeliverPending();
    // A failure is reported to the graph, yet the end of the stream is still passed on below,
    // after the tail.
    if (FAILED(hr))
        NotifyEvent(EC_ERRORABORT, hr, 0);
    return CTransformFilter::EndOfStream();
}

HRESULT CDSLibPcmConverter::EndFlush()
{
    {
        // The input pin holds m_csReceive around Receive, so this reset cannot fall into the
        // middle of a conversion.
        CAutoLock lock(&m_csReceive);
        // The stream starts over: nothing of before the flush is kept.
        m_pending.clear();
        std::vector<int16_t> dropped;
        // Called only to empty the converter; its tail belongs to the time before the flush.
        m_converter.Flush(dropped);
        m_haveBase = false;
        m_framesOut = 0;
        m_discontinuity = true;
    }
    return CTransformFilter::EndFlush();
}
