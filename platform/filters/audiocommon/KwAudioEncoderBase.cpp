// Base of the audio encoder filters: see KwAudioEncoderBase.h.
#include "KwAudioEncoderBase.h"

#include "KwWaveTypes.h"
#include <mmreg.h>

#include <algorithm>
#include <cstring>
#include <new>

// The returned pointer leads into the media type's own format block, so it lives only as long as
// that block.
const WAVEFORMATEX* KwPcm16Format(const AM_MEDIA_TYPE* pmt)
{
    // A plain PCM block may end before cbSize, hence the size less one WORD. Callers must not read
    // cbSize unless the tag is extensible.
    if (pmt == nullptr || !IsEqualGUID(pmt->majortype, MEDIATYPE_Audio) || !IsEqualGUID(pmt->subtype, MEDIASUBTYPE_PCM)
        || !IsEqualGUID(pmt->formattype, FORMAT_WaveFormatEx) || pmt->pbFormat == nullptr
        || pmt->cbFormat < sizeof(WAVEFORMATEX) - sizeof(WORD))
        return nullptr;
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(pmt->pbFormat);
    if (wf->wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        if (pmt->cbFormat < sizeof(WAVEFORMATEXTENSIBLE)
            || !IsEqualGUID(reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wf)->SubFormat, kKwSubtypePcm))
            return nullptr;
    } else if (wf->wFormatTag != WAVE_FORMAT_PCM) {
        return nullptr;
    }
    // At most 8 channels of 2 bytes make a sample frame of 16 bytes, which is what lets Receive
    // hold a partial frame in m_carryBytes.
    if (wf->wBitsPerSample != 16 || wf->nChannels == 0 || wf->nChannels > 8 || wf->nSamplesPerSec == 0
        || wf->nBlockAlign != wf->nChannels * 2)
        return nullptr;
    return wf;
}

std::wstring KwProgramFolder()
{
    wchar_t path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(NULL, path, MAX_PATH * 2);
    // A result that fills the buffer means the path was cut, so it is treated like a failure and
    // gives an empty string.
    if (n == 0 || n >= MAX_PATH * 2)
        return L"";
    std::wstring s(path, n);
    size_t slash = s.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"" : s.substr(0, slash + 1);
}

CKwAudioEncoderBase::CKwAudioEncoderBase(LPCTSTR name, LPUNKNOWN outer, REFCLSID clsid)
    : CTransformFilter(name, outer, clsid)
{
}

// DropStream can't be called from here, since the derived part is already destroyed; an encoder
// has to free its coder in its own destruction.
CKwAudioEncoderBase::~CKwAudioEncoderBase() = default;

STDMETHODIMP CKwAudioEncoderBase::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IKwAudioFormat))
        return GetInterface(static_cast<IKwAudioFormat*>(this), ppv);
    if (IsEqualIID(riid, IID_IKwAudioTags))
        return GetInterface(static_cast<IKwAudioTags*>(this), ppv);
    if (IsEqualIID(riid, IID_IKwAudioAppend))
        return GetInterface(static_cast<IKwAudioAppend*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

CTransformOutputPin* CKwAudioEncoderBase::CreateOutputPin(HRESULT* phr)
{
    return new (std::nothrow) CTransformOutputPin(NAME("Encoder output"), this, phr, L"Out");
}

// Creates the pins at the first request, not in the constructor, so that an encoder's
// CreateOutputPin override is reached. Pins exist as a pair or not at all: after a failure both
// are deleted and the next call tries again.
CBasePin* CKwAudioEncoderBase::GetPin(int n)
{
    if (m_pInput == nullptr) {
        HRESULT hr = S_OK;
        m_pInput = new (std::nothrow) CTransformInputPin(NAME("Encoder input"), this, &hr, L"In");
        if (m_pInput != nullptr && SUCCEEDED(hr))
            m_pOutput = CreateOutputPin(&hr);
        if (m_pInput == nullptr || m_pOutput == nullptr || FAILED(hr)) {
            delete m_pInput;
            delete m_pOutput;
            m_pInput = nullptr;
            m_pOutput = nullptr;
            return nullptr;
        }
    }
    return n == 0 ? static_cast<CBasePin*>(m_pInput) : n == 1 ? static_cast<CBasePin*>(m_pOutput) : nullptr;
}

// The request is worked out on a local copy, so a failure leaves both the stored format and the
// caller's values untouched. On success the caller gets the adjusted values back.
STDMETHODIMP CKwAudioEncoderBase::SetFormat(int* sampleRate, int* channels, int* bitsPerSample, int* bitsPerSecond,
                                            const int* qualityMode)
{
    if (sampleRate == nullptr || channels == nullptr || bitsPerSample == nullptr || bitsPerSecond == nullptr)
        return E_POINTER;
    Format f;
    f.rate = *sampleRate;
    f.channels = *channels;
    f.bitrate = *bitsPerSecond;
    f.vbr = qualityMode != nullptr && *qualityMode == 3;
    int bits = *bitsPerSample;
    if (f.rate <= 0 || f.channels <= 0 || f.bitrate <= 0)
        return E_INVALIDARG;
    HRESULT hr = AdjustFormat(f, bits);
    if (FAILED(hr))
        return hr;
    {
        CAutoLock lock(&m_csSettings);
        m_format = f;
        m_formatSet = true;
    }
    // Must run before the write-back below, while the pointers still hold the request. If 44000 Hz
    // was asked for and AdjustFormat made it 44100, the result is S_FALSE.
    if (f.rate != *sampleRate || f.channels != *channels || bits != *bitsPerSample || f.bitrate != *bitsPerSecond)
        hr = S_FALSE;
    *sampleRate = f.rate;
    *channels = f.channels;
    *bitsPerSample = bits;
    *bitsPerSecond = f.bitrate;
    return hr;
}

STDMETHODIMP CKwAudioEncoderBase::SetTag(const char* key, const char* value)
{
    if (key == nullptr || value == nullptr)
        return E_POINTER;
    CAutoLock lock(&m_csSettings);
    m_tags.Set(key, value);
    return S_OK;
}

STDMETHODIMP CKwAudioEncoderBase::SetAppend(BOOL append)
{
    if (append) {
        m_append = true;
        return S_OK;
    }
    // The switch goes off once the last segment has started; on a fast graph that segment
    // may already have ended while it was on. Then the stream ends here (the output is still
    // active until the graph stops).
    CAutoLock lock(&m_csReceive);
    // With the receive lock held, no sample or end of stream is being handled while the switch
    // goes off, so the stream can't be ended twice.
    m_append = false;
    // Without a held end the stream is still running, and its own EndOfStream will now finish it.
    // In a stopped graph EndStream could not deliver its last bytes.
    if (m_endHeld && m_streamOpen && m_State != State_Stopped && m_pOutput != nullptr && m_pOutput->IsConnected()) {
        HRESULT hr = EndStream();
        m_streamOpen = false;
        m_endHeld = false;
        if (FAILED(hr))
            NotifyEvent(EC_ERRORABORT, hr, 0);
    }
    return S_OK;
}

// Returns a copy, so coding code can use the values without keeping the settings lock.
CKwAudioEncoderBase::Format CKwAudioEncoderBase::FormatSnapshot()
{
    CAutoLock lock(&m_csSettings);
    return m_format;
}

// After SetFormat the input must match its rate and channels exactly. Otherwise AdjustFormat is
// asked on a copy, and any change to rate or channels is a refusal, because nothing here resamples
// or remixes. Nothing is stored, as a type may be checked without being chosen.
HRESULT CKwAudioEncoderBase::CheckInputType(const CMediaType* mtIn)
{
    const WAVEFORMATEX* wf = KwPcm16Format(mtIn);
    if (wf == nullptr)
        return VFW_E_TYPE_NOT_ACCEPTED;
    CAutoLock lock(&m_csSettings);
    if (m_formatSet && (int(wf->nSamplesPerSec) != m_format.rate || int(wf->nChannels) != m_format.channels))
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (!m_formatSet) {
        // Without a format call the input decides rate and channels; they must be codable.
        Format f = m_format;
        f.rate = int(wf->nSamplesPerSec);
        f.channels = wf->nChannels;
        if (f.bitrate <= 0)
            f.bitrate = 128000;
        int bits = 16;
        HRESULT hr = AdjustFormat(f, bits);
        if (FAILED(hr) || f.rate != int(wf->nSamplesPerSec) || f.channels != wf->nChannels)
            return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

// Takes over the agreed input format when SetFormat was not called. m_formatSet stays false on
// purpose of later connections: after 44100 Hz, a reconnection at 48000 Hz can still be accepted.
HRESULT CKwAudioEncoderBase::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt)
{
    if (direction == PINDIR_INPUT && !m_formatSet) {
        const WAVEFORMATEX* wf = KwPcm16Format(pmt);
        if (wf != nullptr) {
            Format f = m_format;
            f.rate = int(wf->nSamplesPerSec);
            f.channels = wf->nChannels;
            if (f.bitrate <= 0)
                f.bitrate = 128000;
            int bits = 16;
            if (SUCCEEDED(AdjustFormat(f, bits))) {
                CAutoLock lock(&m_csSettings);
                m_format = f;
            }
        }
    }
    return S_OK;
}

const WAVEFORMATEX* CKwAudioEncoderBase::InputFormat() const
{
    if (m_pInput == nullptr || !m_pInput->IsConnected())
        return nullptr;
    return KwPcm16Format(&m_pInput->CurrentMediaType());
}

HRESULT CKwAudioEncoderBase::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    CheckPointer(pAlloc, E_POINTER);
    CheckPointer(pProp, E_POINTER);
    // The maximum keeps larger wishes of the downstream filter and only raises smaller ones.
    pProp->cBuffers = std::max<long>(pProp->cBuffers, 4);
    pProp->cbBuffer = std::max<long>(pProp->cbBuffer, OutputBufferSize());
    if (pProp->cbAlign <= 0)
        pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may grant less than was asked. DeliverBytes splits to whatever size it gets, so
    // only buffers under 4096 bytes are refused.
    return actual.cbBuffer < 4096 ? E_FAIL : S_OK;
}

HRESULT CKwAudioEncoderBase::StartStreaming()
{
    // The stream itself begins with the first sample (its headers need a committed
    // allocator); a run after an unfinished stream continues it.
    m_endHeld = false;
    return InputFormat() != nullptr ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT CKwAudioEncoderBase::Receive(IMediaSample* pSample)
{
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    // Samples of other streams are not PCM and pass through unchanged.
    if (props->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pSample);
    const WAVEFORMATEX* wf = InputFormat();
    if (wf == nullptr)
        return VFW_E_NOT_CONNECTED;
    // This comes before the length check, so even an empty first sample opens the stream. If
    // BeginStream fails the flag stays false and the next sample tries again.
    if (!m_streamOpen) {
        // A run after a finished stream starts the next one.
        HRESULT hr = BeginStream(*wf);
        if (FAILED(hr))
            return hr;
        m_streamOpen = true;
        m_carryLen = 0;
    }
    BYTE* data = nullptr;
    HRESULT hr = pSample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    long len = pSample->GetActualDataLength();
    if (len <= 0)
        return S_OK;
    const long block = wf->nBlockAlign;
    // Keep whole sample frames: a frame split across samples is joined first.
    if (m_carryLen > 0) {
        // Stereo frames have 4 bytes: with 3 held and 10 arriving, 1 byte completes the held
        // frame, 8 go to Encode directly and 1 is kept. If the sample is too short to complete the
        // frame, len drops to 0 and the steps below do nothing, so the held bytes survive.
        long take = std::min(block - m_carryLen, len);
        memcpy(m_carryBytes + m_carryLen, data, take);
        m_carryLen += take;
        data += take;
        len -= take;
        if (m_carryLen == block) {
            hr = Encode(m_carryBytes, block);
            m_carryLen = 0;
            if (FAILED(hr))
                return hr;
        }
    }
    long whole = len - len % block;
    if (whole > 0) {
        hr = Encode(data, whole);
        if (FAILED(hr))
            return hr;
    }
    if (len > whole) {
        memcpy(m_carryBytes, data + whole, len - whole);
        m_carryLen = len - whole;
    }
    return S_OK;
}

// EndStream has to come before the base class passes the end on, since its last bytes must arrive
// downstream first. The stream counts as closed even if EndStream fails; the error is reported as
// an event, and the next run begins a new stream.
HRESULT CKwAudioEncoderBase::EndOfStream()
{
    if (m_streamOpen && !m_append) {
        HRESULT hr = EndStream();
        m_streamOpen = false;
        if (FAILED(hr))
            NotifyEvent(EC_ERRORABORT, hr, 0);
    } else if (m_streamOpen) {
        m_endHeld = true;   // the segment ended while the append switch was on
    }
    return CTransformFilter::EndOfStream();
}

// Cuts the bytes to the buffer size: 200000 bytes in buffers of 65536 make three full samples and
// one of 3392. GetDeliveryBuffer may wait for a free buffer and fails once the allocator is
// decommitted.
HRESULT CKwAudioEncoderBase::DeliverBytes(const uint8_t* data, size_t bytes)
{
    while (bytes > 0) {
        IMediaSample* sample = nullptr;
        HRESULT hr = m_pOutput->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        BYTE* out = nullptr;
        sample->GetPointer(&out);
        size_t n = std::min<size_t>(bytes, size_t(sample->GetSize()));
        memcpy(out, data, n);
        sample->SetActualDataLength(long(n));
        sample->SetSyncPoint(TRUE);
        hr = m_pOutput->Deliver(sample);
        sample->Release();
        // The rest of the bytes is dropped in either case. A refusal by S_FALSE is returned as
        // S_OK, so the caller can't tell it from full delivery.
        if (hr != S_OK)
            return FAILED(hr) ? hr : S_OK;   // S_FALSE: downstream stopped taking samples
        data += n;
        bytes -= n;
    }
    return S_OK;
}
