/*
 * Turns AC-3 input samples into timed blocks of 1536 samples of 16-bit PCM. Type negotiation ties
 * the output to the input's rate and to one, two or the source's own number of channels. While
 * streaming, Receive appends bytes to m_stream, pulls out the complete frames, gives each a start
 * time and hands it to DeliverFrame, which cuts and sends it. Start, flush and an input
 * discontinuity clear the buffered bytes and the timing together. The settings calls have their
 * own lock, m_csSettings, apart from the receive lock that covers the stream state.
 */
#include "Ac3DecoderFilter.h"

#include <ks.h>
#include <ksmedia.h>

#include <initguid.h>
#include "DvdPlusInterfaces.h"

namespace {

// {E06D802C-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kSubtypeAc3 = {0xe06d802c, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
// The wave subtype of format tag 0x2000 (AC-3 in a wave format).
const GUID kSubtypeAc3Wave = {0x00002000, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

const LONG kFrameSamples = 1536;
// Bytes of one frame at the widest layout: 1536 samples * 6 channels * 2 bytes = 18432.
const LONG kOutputBuffer = kFrameSamples * 6 * 2;

bool IsAc3Type(const CMediaType* mt)
{
    // The size limit is 16 bytes, so a format block that ends before cbSize passes too; nothing
    // here may read cbSize without a further check.
    return IsEqualGUID(mt->majortype, MEDIATYPE_Audio) &&
           (IsEqualGUID(mt->subtype, kSubtypeAc3) || IsEqualGUID(mt->subtype, kSubtypeAc3Wave)) &&
           IsEqualGUID(mt->formattype, FORMAT_WaveFormatEx) && mt->cbFormat >= sizeof(WAVEFORMATEX) - 2 &&
           mt->pbFormat != NULL;
}

// Reads the format block unchecked, so the type must have passed IsAc3Type first.
int InputRate(const CMediaType* mt)
{
    return int(reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat)->nSamplesPerSec);
}

}  // namespace

CUnknown* WINAPI CKwAc3Decoder::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CKwAc3Decoder* p = new (std::nothrow) CKwAc3Decoder(pUnk);
    if (!p) {
        if (phr)
            *phr = E_OUTOFMEMORY;
        return NULL;
    }
    // A constructor cannot return an error, so the stream's own setup is checked here and a
    // failure is reported as out of memory.
    if (!p->m_stream.Ok()) {
        delete p;
        if (phr)
            *phr = E_OUTOFMEMORY;
        return NULL;
    }
    return p;
}

CKwAc3Decoder::CKwAc3Decoder(LPUNKNOWN pUnk) : CTransformFilter(NAME("KW AC-3 Audio Decoder"), pUnk, CLSID_KwAc3Decoder) {}

STDMETHODIMP CKwAc3Decoder::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    // The cast picks the settings base among several bases; GetInterface adds the reference that
    // the caller releases.
    if (IsEqualIID(riid, IID_IDSLibAc3DecoderSettings))
        return GetInterface(static_cast<IDSLibAc3DecoderSettings*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

// ---- media types -----------------------------------------------------------------------
HRESULT CKwAc3Decoder::CheckInputType(const CMediaType* mt)
{
    if (!mt)
        return E_POINTER;
    if (!IsAc3Type(mt))
        return VFW_E_TYPE_NOT_ACCEPTED;
    int rate = InputRate(mt);
    if (rate != 48000 && rate != 44100 && rate != 32000)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

namespace {

// The channel count that the DVD source's navigation data gives for the pin's stream
// (its media type always says six); 0 when the pin is not one of the DVD source's.
int DvdStreamChannels(IPin* pin)
{
    int channels = 0;
    IDvdPlusPinInfo* pinInfo = NULL;
    if (FAILED(pin->QueryInterface(IID_IDvdPlusPinInfo, reinterpret_cast<void**>(&pinInfo))))
        return 0;
    DvdAudioStreamInfo mine = {};
    // The size field is filled in before the call, as for each entry in the loop below.
    mine.dwSize = sizeof(mine);
    HRESULT hr = pinInfo->GetAudioInfo(&mine);
    pinInfo->Release();
    PIN_INFO pi = {};
    // A successful QueryPinInfo hands over a reference on pi.pFilter, which is released at the
    // end. The early return leaks none, because the filter pointer is then not set.
    if (FAILED(hr) || FAILED(pin->QueryPinInfo(&pi)) || !pi.pFilter)
        return 0;
    IDvdPlusInfo2* info = NULL;
    IDvdPlusControls2* controls = NULL;
    int title = 0, count = 0;
    if (SUCCEEDED(pi.pFilter->QueryInterface(IID_IDvdPlusInfo2, reinterpret_cast<void**>(&info))) &&
        SUCCEEDED(pi.pFilter->QueryInterface(IID_IDvdPlusControls2, reinterpret_cast<void**>(&controls))) &&
        SUCCEEDED(controls->GetCurrentTitle(&title)) && SUCCEEDED(info->GetAudioStreamCount(title, &count))) {
        // The entry with the pin's own stream id gives the count. Without a match channels stays 0
        // and the caller falls back.
        for (int i = 0; i < count && i < 8; ++i) {
            DvdAudioStreamInfo a = {};
            a.dwSize = sizeof(a);
            if (SUCCEEDED(info->GetAudioStreamInfo(title, i, &a)) && a.dwStreamId == mine.dwStreamId) {
                channels = int(a.dwChannels);
                break;
            }
        }
    }
    if (controls)
        controls->Release();
    if (info)
        info->Release();
    pi.pFilter->Release();
    return channels;
}

}  // namespace

// Tries the DVD navigation data, then the channel count of the input type, then 2. A count outside
// 1 to 6 is passed over: with no DVD data and an input type of 8 channels the result is 2. The
// source is asked again on each call, so the result is never 0 and follows what the source reports
// at that time.
int CKwAc3Decoder::DefaultChannels()
{
    int channels = 0;
    if (m_pInput && m_pInput->IsConnected()) {
        channels = DvdStreamChannels(m_pInput->GetConnected());
        if (channels < 1 || channels > 6) {
            const CMediaType& mt = m_pInput->CurrentMediaType();
            if (mt.pbFormat)
                channels = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat)->nChannels;
        }
    }
    return (channels < 1 || channels > 6) ? 2 : channels;
}

HRESULT CKwAc3Decoder::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (!mtIn || !mtOut)
        return E_POINTER;
    if (!IsAc3Type(mtIn))
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (!IsEqualGUID(mtOut->majortype, MEDIATYPE_Audio) || !IsEqualGUID(mtOut->subtype, MEDIASUBTYPE_PCM) ||
        !IsEqualGUID(mtOut->formattype, FORMAT_WaveFormatEx) || mtOut->cbFormat < sizeof(WAVEFORMATEX) - 2 ||
        !mtOut->pbFormat)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const WAVEFORMATEX* w = reinterpret_cast<const WAVEFORMATEX*>(mtOut->pbFormat);
    if (w->wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        // The size is tested before SubFormat is read, since that field lies beyond a plain
        // WAVEFORMATEX.
        if (mtOut->cbFormat < sizeof(WAVEFORMATEXTENSIBLE) ||
            !IsEqualGUID(reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(w)->SubFormat, MEDIASUBTYPE_PCM))
            return VFW_E_TYPE_NOT_ACCEPTED;
    } else if (w->wFormatTag != WAVE_FORMAT_PCM) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    int ch = w->nChannels;
    // The rate must equal the input's because nothing here resamples.
    if (w->wBitsPerSample != 16 || w->nBlockAlign != 2 * ch || int(w->nSamplesPerSec) != InputRate(mtIn))
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Mono and stereo are always possible as downmixes; another count must be the source's own. A
    // count of 0 fails here, as DefaultChannels gives at least 1.
    if (ch != 1 && ch != 2 && ch != DefaultChannels())
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CKwAc3Decoder::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (!m_pInput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    if (iPosition < 0)
        return E_INVALIDARG;
    // The stream's own layout first, then stereo and mono downmixes.
    int list[3], n = 0;
    // The tests below keep the list free of duplicates: a default of 6 gives 6, 2, 1; a default of
    // 2 gives 2, 1; a default of 1 gives 1, 2.
    int def = DefaultChannels();
    list[n++] = def;
    if (def != 2)
        list[n++] = 2;
    if (def != 1)
        list[n++] = 1;
    if (iPosition >= n)
        return VFW_S_NO_MORE_ITEMS;
    int channels = list[iPosition];
    DWORD rate = DWORD(InputRate(&m_pInput->CurrentMediaType()));
    WORD align = WORD(2 * channels);
    pmt->InitMediaType();
    pmt->majortype = MEDIATYPE_Audio;
    pmt->subtype = MEDIASUBTYPE_PCM;
    pmt->formattype = FORMAT_WaveFormatEx;
    // More than two channels need a speaker mask, which only the extensible format carries. Six
    // channels at 48000 Hz give a block of 12 bytes and 576000 bytes per second.
    if (channels <= 2) {
        WAVEFORMATEX* w = reinterpret_cast<WAVEFORMATEX*>(pmt->AllocFormatBuffer(sizeof(WAVEFORMATEX)));
        if (!w)
            return E_OUTOFMEMORY;
        ZeroMemory(w, sizeof(*w));
        w->wFormatTag = WAVE_FORMAT_PCM;
        w->nChannels = WORD(channels);
        w->nSamplesPerSec = rate;
        w->wBitsPerSample = 16;
        w->nBlockAlign = align;
        w->nAvgBytesPerSec = align * rate;
    } else {
        WAVEFORMATEXTENSIBLE* w =
            reinterpret_cast<WAVEFORMATEXTENSIBLE*>(pmt->AllocFormatBuffer(sizeof(WAVEFORMATEXTENSIBLE)));
        if (!w)
            return E_OUTOFMEMORY;
        ZeroMemory(w, sizeof(*w));
        uint32_t mask = 0;
        Ac3Stream::LayoutForChannels(channels, &mask);
        w->Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        w->Format.nChannels = WORD(channels);
        w->Format.nSamplesPerSec = rate;
        w->Format.wBitsPerSample = 16;
        w->Format.nBlockAlign = align;
        w->Format.nAvgBytesPerSec = align * rate;
        // The bytes that WAVEFORMATEXTENSIBLE adds after WAVEFORMATEX: 40 - 18 = 22.
        w->Format.cbSize = 22;
        w->Samples.wValidBitsPerSample = 16;
        w->dwChannelMask = mask;
        w->SubFormat = MEDIASUBTYPE_PCM;
    }
    pmt->bFixedSizeSamples = TRUE;
    pmt->lSampleSize = align;
    return S_OK;
}

// Keeps the two values that streaming needs. It reads the format blocks without a test and relies
// on the type checks having accepted them before.
HRESULT CKwAc3Decoder::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt)
{
    if (direction == PINDIR_INPUT)
        m_inRate = InputRate(pmt);
    else
        m_outChannels = reinterpret_cast<const WAVEFORMATEX*>(pmt->pbFormat)->nChannels;
    return S_OK;
}

HRESULT CKwAc3Decoder::CompleteConnect(PIN_DIRECTION direction, IPin*)
{
    if (direction == PINDIR_INPUT)
        m_inChannels = DefaultChannels();
    return S_OK;
}

HRESULT CKwAc3Decoder::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    if (!m_pInput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    pProp->cBuffers = 4;
    // The size is that of six channels whatever type is connected, so a frame of any accepted
    // layout fits.
    pProp->cbBuffer = kOutputBuffer;
    pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr))
        return hr;
    // The allocator may settle on other values than those asked for, so the actual size decides.
    return actual.cbBuffer < kOutputBuffer ? E_FAIL : S_OK;
}

// ---- streaming -------------------------------------------------------------------------
HRESULT CKwAc3Decoder::StartStreaming()
{
    // DeliverFrame falls back to 2 in the same way. The two must agree, because it works out its
    // copy size from that count.
    m_stream.SetOutputChannels(m_outChannels > 0 ? m_outChannels : 2);
    m_stream.Reset();
    m_haveTime = m_pendingTime = false;
    m_discontinuity = true;
    return S_OK;
}

// The inner block frees the receive lock before the base class passes the end of the flush
// downstream.
HRESULT CKwAc3Decoder::EndFlush()
{
    {
        // Nothing buffered before the flush comes out after it: decoding resumes at the
        // next sync frame, timed by the next input time.
        CAutoLock l(&m_csReceive);
        m_stream.Reset();
        m_haveTime = m_pendingTime = false;
        m_discontinuity = true;
    }
    return CTransformFilter::EndFlush();
}

HRESULT CKwAc3Decoder::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    return CTransformFilter::NewSegment(tStart, tStop, dRate);
}

// Replaces the base class's one-in, one-out handling, as an input sample may complete no frame or
// several. The base input pin calls it with the receive lock held and the sample properties
// already filled in.
HRESULT CKwAc3Decoder::Receive(IMediaSample* pIn)
{
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    if (props->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pIn);
    BYTE* src = NULL;
    pIn->GetPointer(&src);
    LONG len = pIn->GetActualDataLength();
    if (!src || len < 0)
        return E_UNEXPECTED;
    // Bytes from before a gap must not be joined to those after it, so this comes before the new
    // data is appended.
    if (pIn->IsDiscontinuity() == S_OK) {
        m_stream.Reset();
        m_haveTime = m_pendingTime = false;
        m_discontinuity = true;
    }
    // Taken before Append, so it marks where this sample's first byte will lie in the stream.
    uint64_t startPos = m_stream.Appended();
    REFERENCE_TIME t0 = 0, t1 = 0;
    HRESULT hrTime = pIn->GetTime(&t0, &t1);
    if (hrTime == S_OK || hrTime == VFW_S_NO_STOP_TIME) {
        // The time belongs to the first frame that begins in this sample.
        m_pendingTime = true;
        m_pendingPos = startPos;
        m_tPending = t0;
    }
    m_stream.Append(src, size_t(len));

    uint64_t frameStart = 0;
    int rate = 0;
    while (m_stream.NextFrame(m_pcm, &frameStart, &rate) == 1) {
        REFERENCE_TIME t;
        // A frame begun in an earlier sample keeps the running time. With a timed sample starting
        // at position 4000, a frame at 3584 takes m_tNext and one at 5376 takes the sample's time.
        if (m_pendingTime && frameStart >= m_pendingPos) {
            t = m_tPending;
            m_pendingTime = false;
        } else if (m_haveTime) {
            t = m_tNext;
        } else {
            continue;   // no time known yet (after a flush): wait for a timed sample
        }
        if (rate != m_inRate)
            continue;   // a frame of another rate does not fit the connected type
        m_haveTime = true;
        // At 48000 Hz a frame lasts 1536 * 10000000 / 48000 = 320000 units of 100 ns, or 32 ms.
        m_tNext = t + REFERENCE_TIME(kFrameSamples) * UNITS / rate;
        HRESULT hr = DeliverFrame(m_pcm, t, rate);
        // S_FALSE from downstream also ends the loop and goes back upstream, as it means that no
        // more data is wanted.
        if (hr != S_OK)
            return hr;
    }
    return S_OK;
}

// Expects pcm to hold 1536 interleaved samples for each output channel.
HRESULT CKwAc3Decoder::DeliverFrame(const std::vector<int16_t>& pcm, REFERENCE_TIME tStart, int rate)
{
    const int ch = m_outChannels > 0 ? m_outChannels : 2;
    LONG first = 0;
    REFERENCE_TIME tEnd = tStart + REFERENCE_TIME(kFrameSamples) * UNITS / rate;
    if (tEnd <= 0)
        return S_OK;   // wholly before the segment start (a seek point)
    if (tStart < 0) {
        // The part before the segment start is cut off.
        first = LONG((-tStart * rate + UNITS - 1) / UNITS);
        // Rounding can use up the whole frame although tEnd is positive: at 44100 Hz a tStart of
        // -348298 gives tEnd = 1 and first = 1536.
        if (first >= kFrameSamples)
            return S_OK;
        tStart += REFERENCE_TIME(first) * UNITS / rate;
        if (tStart < 0)
            tStart = 0;
    }
    IMediaSample* out = NULL;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, NULL, NULL, 0);
    if (FAILED(hr))
        return hr;
    LONG cb = (kFrameSamples - first) * ch * 2;
    BYTE* dst = NULL;
    out->GetPointer(&dst);
    if (!dst || out->GetSize() < cb) {
        out->Release();
        return E_UNEXPECTED;
    }
    memcpy(dst, pcm.data() + size_t(first) * size_t(ch), size_t(cb));
    out->SetActualDataLength(cb);
    out->SetTime(&tStart, &tEnd);
    out->SetSyncPoint(TRUE);
    out->SetDiscontinuity(m_discontinuity ? TRUE : FALSE);
    // Cleared only once a buffer carries the flag; frames dropped above leave it set for the next
    // one sent.
    m_discontinuity = false;
    hr = m_pOutput->Deliver(out);
    out->Release();
    return hr;
}

// ---- settings ---------------------------------------------------------------------------
STDMETHODIMP CKwAc3Decoder::GetSpeakerConfig(LONG* channels, LONG* speakerMask)
{
    CAutoLock l(&m_csSettings);
    // Before an output type is set, this reports the layout that GetMediaType would offer first.
    int ch = m_outChannels > 0 ? m_outChannels : DefaultChannels();
    uint32_t mask = 0;
    Ac3Stream::LayoutForChannels(ch, &mask);
    if (channels)
        *channels = ch;
    if (speakerMask)
        *speakerMask = LONG(mask);
    return S_OK;
}

STDMETHODIMP CKwAc3Decoder::SetOutputLevel(double level)
{
    CAutoLock l(&m_csSettings);
    m_level = level;
    return S_OK;
}

STDMETHODIMP CKwAc3Decoder::GetOutputLevel(double* level)
{
    // A null pointer returns E_POINTER from here, before the lock is taken.
    CheckPointer(level, E_POINTER);
    CAutoLock l(&m_csSettings);
    *level = m_level;
    return S_OK;
}

STDMETHODIMP CKwAc3Decoder::SetOption21(LONG value)
{
    CAutoLock l(&m_csSettings);
    m_option21 = value;
    return S_OK;
}

STDMETHODIMP CKwAc3Decoder::GetOption21(LONG* value)
{
    CheckPointer(value, E_POINTER);
    CAutoLock l(&m_csSettings);
    *value = m_option21;
    return S_OK;
}

STDMETHODIMP CKwAc3Decoder::SetOption23(LONG value)
{
    CAutoLock l(&m_csSettings);
    m_option23 = value;
    return S_OK;
}

STDMETHODIMP CKwAc3Decoder::GetOption23(LONG* value)
{
    CheckPointer(value, E_POINTER);
    CAutoLock l(&m_csSettings);
    *value = m_option23;
    return S_OK;
}

// Each pointer may be null to skip that value. The bit depth is fixed, as CheckTransform accepts
// only 16.
STDMETHODIMP CKwAc3Decoder::GetOutputState(LONG* value1, LONG* value2, LONG* bits)
{
    CAutoLock l(&m_csSettings);
    if (value1)
        *value1 = m_state1;
    if (value2)
        *value2 = m_state2;
    if (bits)
        *bits = 16;
    return S_OK;
}

STDMETHODIMP CKwAc3Decoder::SetOutputState(LONG value1, LONG value2)
{
    // One lock covers both writes, so GetOutputState never sees a half-changed pair.
    CAutoLock l(&m_csSettings);
    m_state1 = value1;
    m_state2 = value2;
    return S_OK;
}
