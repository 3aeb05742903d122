/*
 * Turns DVD LPCM audio into 16-bit PCM as a DirectShow transform filter. CheckInputType stores the
 * layout of the input type it accepts; GetMediaType then offers the one output type that follows
 * from it, CheckTransform holds a proposed output type against the input, and Transform converts
 * each sample by the stored layout. A group of samples may be split between two deliveries, so
 * Transform keeps the partial group in m_carry until the next call. StartStreaming, EndFlush and a
 * discontinuity empty it, because the bytes after such a break do not continue the group.
 */
#include "lpcmFilter.h"

#include <ks.h>
#include <ksmedia.h>

#include "DvdMediaTypes.h"
#include "LpcmConvert.h"

// The output takes 1, 4/5 or 2/3 of the input's bytes for 16-, 20- and 24-bit samples: 98304 bytes
// of 24-bit input fill this buffer exactly.
static const LONG kOutputBuffer = 65536;

CUnknown* WINAPI ClpcmFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    ClpcmFilter* p = new (std::nothrow) ClpcmFilter(pUnk);
    if (!p && phr)
        *phr = E_OUTOFMEMORY;
    return p;
}

ClpcmFilter::ClpcmFilter(LPUNKNOWN pUnk) : CTransformFilter(NAME("KVR9 LPCM Parser"), pUnk, CLSID_KVR9LpcmDecoder)
{
    InitializeCriticalSection(&m_cs);
}

ClpcmFilter::~ClpcmFilter() { DeleteCriticalSection(&m_cs); }

HRESULT ClpcmFilter::CheckInputType(const CMediaType* mt)
{
    if (!mt)
        return E_POINTER;
    // Only DVD LPCM of a layout the decoder converts.
    if (!IsEqualGUID(mt->majortype, MEDIATYPE_Audio) || !IsEqualGUID(mt->subtype, SV_MEDIASUBTYPE_DVD_LPCM_AUDIO))
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (!IsEqualGUID(mt->formattype, FORMAT_WaveFormatEx) || mt->cbFormat < 18 || !mt->pbFormat)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const WAVEFORMATEX* w = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
    if (lpcm::GroupBytes(w->wBitsPerSample, w->nChannels) == 0 || w->nSamplesPerSec == 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // The last type accepted here sets the layout that GetMediaType and Transform use, so nothing
    // is stored before all checks have passed.
    m_dwBitsPerSample = w->wBitsPerSample;
    m_dwSamplesPerSec = w->nSamplesPerSec;
    m_dwChannels = w->nChannels;
    m_dwAvgBytesPerSec = w->nAvgBytesPerSec;
    m_dwExtraSize = w->cbSize;
    return S_OK;
}

HRESULT ClpcmFilter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (!mtIn)
        return E_POINTER;
    if (!IsEqualGUID(mtIn->majortype, MEDIATYPE_Audio))
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (!mtOut)
        return S_OK;
    // Only 16-bit PCM of the input's own rate and channel count: the samples are not
    // resampled or mixed here, so any other layout would mislabel them.
    if (!IsEqualGUID(mtOut->majortype, MEDIATYPE_Audio) || !IsEqualGUID(mtOut->subtype, MEDIASUBTYPE_PCM) ||
        !IsEqualGUID(mtOut->formattype, FORMAT_WaveFormatEx) || !mtOut->pbFormat ||
        mtOut->cbFormat < sizeof(PCMWAVEFORMAT) || !mtIn->pbFormat || mtIn->cbFormat < sizeof(PCMWAVEFORMAT))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const WAVEFORMATEX* in = reinterpret_cast<const WAVEFORMATEX*>(mtIn->pbFormat);
    const WAVEFORMATEX* out = reinterpret_cast<const WAVEFORMATEX*>(mtOut->pbFormat);
    // The compared fields lie in the first 16 bytes, so a format block without cbSize is enough.
    // Stereo needs a block align of 4, six channels 12.
    return out->wBitsPerSample == 16 && out->nChannels == in->nChannels && out->nSamplesPerSec == in->nSamplesPerSec &&
                   out->nBlockAlign == 2 * in->nChannels
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT ClpcmFilter::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    if (!m_pInput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    pProp->cBuffers = 1;
    pProp->cbBuffer = kOutputBuffer;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr))
        return hr;
    // SetProperties may succeed with less than was asked for, so the granted size is checked.
    if (actual.cbBuffer < kOutputBuffer)
        return E_FAIL;
    return S_OK;
}

HRESULT ClpcmFilter::GetMediaType(int iPosition, CMediaType* pmt)
{
    // The offered type is built from the fields CheckInputType filled, so there is none before the
    // input is connected.
    if (!m_pInput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->majortype = MEDIATYPE_Audio;
    pmt->subtype = MEDIASUBTYPE_PCM;
    pmt->formattype = FORMAT_WaveFormatEx;
    WORD channels = WORD(m_dwChannels);
    WORD align = WORD(2 * channels);
    // More than two channels need WAVEFORMATEXTENSIBLE, which can say which speaker each channel
    // belongs to.
    if (channels <= 2) {
        WAVEFORMATEX* w = reinterpret_cast<WAVEFORMATEX*>(pmt->AllocFormatBuffer(sizeof(WAVEFORMATEX)));
        if (!w)
            return E_OUTOFMEMORY;
        ZeroMemory(w, sizeof(*w));
        w->wFormatTag = WAVE_FORMAT_PCM;
        w->nChannels = channels;
        w->nSamplesPerSec = m_dwSamplesPerSec;
        w->wBitsPerSample = 16;
        w->nBlockAlign = align;
        w->nAvgBytesPerSec = align * m_dwSamplesPerSec;
        w->cbSize = 0;
    } else {
        WAVEFORMATEXTENSIBLE* w =
            reinterpret_cast<WAVEFORMATEXTENSIBLE*>(pmt->AllocFormatBuffer(sizeof(WAVEFORMATEXTENSIBLE)));
        if (!w)
            return E_OUTOFMEMORY;
        ZeroMemory(w, sizeof(*w));
        w->Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        w->Format.nChannels = channels;
        w->Format.nSamplesPerSec = m_dwSamplesPerSec;
        w->Format.wBitsPerSample = 16;
        w->Format.nBlockAlign = align;
        w->Format.nAvgBytesPerSec = align * m_dwSamplesPerSec;
        // WAVEFORMATEXTENSIBLE is 40 bytes, 22 more than the 18 of WAVEFORMATEX.
        w->Format.cbSize = 22;
        w->Samples.wValidBitsPerSample = 16;
        w->SubFormat = MEDIASUBTYPE_PCM;
        // Each mask below has as many bits set as there are channels, 0x107 for example four; 7
        // and 8 channels get 0, which assigns no speakers.
        switch (channels) {
        case 3: w->dwChannelMask = 0x7; break;
        case 4: w->dwChannelMask = 0x107; break;
        case 5: w->dwChannelMask = 0x37; break;
        case 6: w->dwChannelMask = 0x3F; break;
        default: w->dwChannelMask = 0; break;
        }
    }
    pmt->bFixedSizeSamples = TRUE;
    pmt->lSampleSize = align;
    return S_OK;
}

HRESULT ClpcmFilter::StartStreaming()
{
    m_cbCarry = 0;
    return S_OK;
}

HRESULT ClpcmFilter::EndFlush()
{
    m_cbCarry = 0;
    return CTransformFilter::EndFlush();
}

HRESULT ClpcmFilter::Transform(IMediaSample* pIn, IMediaSample* pOut)
{
    BYTE* src = NULL;
    BYTE* dst = NULL;
    pIn->GetPointer(&src);
    pOut->GetPointer(&dst);
    LONG len = pIn->GetActualDataLength();
    LONG cap = pOut->GetSize();
    if (!src || !dst || len < 0 || cap < 0)
        return E_UNEXPECTED;
    const int bits = int(m_dwBitsPerSample), channels = int(m_dwChannels);
    const size_t group = lpcm::GroupBytes(bits, channels);
    // The largest group is 16 bytes (16-bit samples, 8 channels) and fits m_carry; a group of 0
    // means that no accepted layout is stored.
    if (group == 0 || group > sizeof(m_carry))
        return E_UNEXPECTED;
    if (pIn->IsDiscontinuity() == S_OK)
        m_cbCarry = 0;

    size_t written = 0, used = 0, n = 0;
    // A group begun in the previous sample is completed first.
    if (m_cbCarry > 0) {
        // Example with 24-bit stereo, 12 bytes a group: a sample of 2000 bytes gives 166 groups
        // (1992 bytes in, 1328 out) and leaves 8 bytes; the next sample supplies the missing 4
        // first. A sample shorter than need is taken up whole, and the group stays open.
        size_t need = group - m_cbCarry;
        size_t take = need < size_t(len) ? need : size_t(len);
        memcpy(m_carry + m_cbCarry, src, take);
        m_cbCarry += take;
        used = take;
        if (m_cbCarry == group) {
            lpcm::Convert(m_carry, group, bits, channels, dst, size_t(cap), &n);
            written = n;
            m_cbCarry = 0;
        }
    }
    used += lpcm::Convert(src + used, size_t(len) - used, bits, channels, dst + written, size_t(cap) - written, &n);
    written += n;
    // What is left of the input: a partial group waits for the next sample; whole groups
    // beyond the output buffer are dropped.
    size_t rest = size_t(len) - used;
    // If the carried group is still incomplete, the input is used up and rest is 0, so m_carry is
    // not overwritten.
    if (rest > 0 && rest < group) {
        memcpy(m_carry, src + used, rest);
        m_cbCarry = rest;
    }
    pOut->SetActualDataLength(LONG(written));

    REFERENCE_TIME tStart = 0, tStop = 0;
    HRESULT hrTime = pIn->GetTime(&tStart, &tStop);
    if (hrTime == S_OK || hrTime == VFW_S_NO_STOP_TIME)
        pOut->SetTime(&tStart, hrTime == S_OK ? &tStop : NULL);
    else
        pOut->SetTime(NULL, NULL);
    return S_OK;
}
