// MP3 encoder filter around the LAME encoder library: see KwMp3Encoder.h.
#include "KwMp3Encoder.h"

#include "KwAudioTrace.h"
#include "Mp3Formats.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// VBR quality (0 best .. 9) whose typical average bitrate is nearest to a bitrate.
int VbrQualityFor(int rate, int bitsPerSecond)
{
    // The averages are compared on the scale of the higher rates, so a bitrate below 32000 Hz is
    // doubled first: 64000 at 22050 Hz counts as 128, which is nearest to 130 and gives quality 5.
    static const int kAverage[10] = {245, 225, 190, 175, 165, 130, 115, 100, 85, 65};
    int kbps = bitsPerSecond / 1000 * (rate >= 32000 ? 1 : 2);
    int best = 0;
    // The strict comparison leaves a tie with the better quality: 170 lies 5 from both 175 and 165
    // and gives 3.
    for (int q = 1; q < 10; ++q)
        if (std::abs(kAverage[q] - kbps) < std::abs(kAverage[best] - kbps))
            best = q;
    return best;
}

// The library takes narrow file names, so the path is converted to the ANSI code page. An empty
// result means that neither the path nor its short form can be expressed there.
std::string AnsiPath(LPCWSTR path)
{
    BOOL lossy = FALSE;
    // Without best-fit characters a letter missing from the code page is reported as lossy.
    // Otherwise it could silently turn into a similar one and name a different file.
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, nullptr, 0, nullptr, &lossy);
    if (n > 0 && !lossy) {
        std::string s(size_t(n), '\0');
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, s.data(), n, nullptr, nullptr);
        // The length of -1 makes the count include the terminating zero, which is cut off here: an
        // 8-character path gives n = 9.
        s.resize(size_t(n - 1));
        return s;
    }
    // A name the code page cannot spell: its short form can be.
    wchar_t shortPath[MAX_PATH];
    DWORD m = GetShortPathNameW(path, shortPath, MAX_PATH);
    // Zero is a failure, for instance when the file does not exist. A value of MAX_PATH or more is
    // the size needed, and then shortPath was not filled.
    if (m == 0 || m >= MAX_PATH)
        return {};
    n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, shortPath, -1, nullptr, 0, nullptr, &lossy);
    if (n <= 0 || lossy)
        return {};
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, shortPath, -1, s.data(), n, nullptr, nullptr);
    s.resize(size_t(n - 1));
    return s;
}

} // namespace

// ---- output pin --------------------------------------------------------------------------

CKwMp3OutputPin::CKwMp3OutputPin(CKwMp3Encoder* encoder, HRESULT* phr)
    : CTransformOutputPin(NAME("MP3 encoder output"), encoder, phr, L"Out"), m_encoder(encoder)
{
}

// Adds IAMStreamConfig to the pin, through which an application can list and choose the MP3
// formats before connecting it.
STDMETHODIMP CKwMp3OutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IAMStreamConfig))
        return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    return CTransformOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

// Takes an MP3 type as the encoder's format, only while the output is unconnected. With the input
// connected, rate and channels must be those of the input, which leaves just the bitrate to
// choose.
STDMETHODIMP CKwMp3OutputPin::SetFormat(AM_MEDIA_TYPE* pmt)
{
    CheckPointer(pmt, E_POINTER);
    const MPEGLAYER3WAVEFORMAT* f = kwmp3::Mp3Format(pmt);
    if (f == nullptr)
        return VFW_E_INVALIDMEDIATYPE;
    CAutoLock lock(m_encoder->pStateLock());
    if (IsConnected())
        return VFW_E_ALREADY_CONNECTED;
    int rate = 0, channels = 0;
    if (m_encoder->m_pInput->IsConnected() && m_encoder->OfferShape(&rate, &channels)
        && (int(f->wfx.nSamplesPerSec) != rate || f->wfx.nChannels != channels))
        return VFW_E_INVALIDMEDIATYPE;
    int r = int(f->wfx.nSamplesPerSec), c = f->wfx.nChannels, bits = 16, bps = int(f->wfx.nAvgBytesPerSec) * 8;
    int mode = 3;
    // A media type does not say whether the bitrate is variable, so the current mode is passed on:
    // 3 keeps variable bitrate, null means constant.
    HRESULT hr = m_encoder->SetFormat(&r, &c, &bits, &bps, m_encoder->FormatSnapshot().vbr ? &mode : nullptr);
    if (FAILED(hr))
        return hr;
    // S_FALSE means that some value was adjusted. The caller asked for exactly this type, so that
    // counts as a refusal.
    return hr == S_OK ? S_OK : VFW_E_INVALIDMEDIATYPE;
}

STDMETHODIMP CKwMp3OutputPin::GetFormat(AM_MEDIA_TYPE** ppmt)
{
    CheckPointer(ppmt, E_POINTER);
    *ppmt = nullptr;
    CAutoLock lock(m_encoder->pStateLock());
    CMediaType mt;
    // A connected pin reports its connection type, an unconnected one the first offer, which
    // carries the current bitrate.
    HRESULT hr = IsConnected() ? (mt = m_mt, S_OK) : m_encoder->OfferedType(0, &mt);
    if (FAILED(hr))
        return hr;
    *ppmt = CreateMediaType(&mt);
    return *ppmt != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CKwMp3OutputPin::GetNumberOfCapabilities(int* count, int* size)
{
    CheckPointer(count, E_POINTER);
    CheckPointer(size, E_POINTER);
    CAutoLock lock(m_encoder->pStateLock());
    *count = m_encoder->OfferCount();
    *size = sizeof(AUDIO_STREAM_CONFIG_CAPS);
    return S_OK;
}

// Each index stands for one bitrate at the same rate and channels. An index outside the range
// gives S_FALSE, which ends a caller's enumeration.
STDMETHODIMP CKwMp3OutputPin::GetStreamCaps(int index, AM_MEDIA_TYPE** ppmt, BYTE* caps)
{
    CheckPointer(ppmt, E_POINTER);
    CheckPointer(caps, E_POINTER);
    *ppmt = nullptr;
    CAutoLock lock(m_encoder->pStateLock());
    if (index < 0 || index >= m_encoder->OfferCount())
        return S_FALSE;
    CMediaType mt;
    HRESULT hr = m_encoder->OfferedType(index, &mt);
    if (FAILED(hr))
        return hr;
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
    AUDIO_STREAM_CONFIG_CAPS* c = reinterpret_cast<AUDIO_STREAM_CONFIG_CAPS*>(caps);
    ZeroMemory(c, sizeof *c);
    c->guid = MEDIATYPE_Audio;
    // Minimum and maximum are equal because an offer describes one fixed format, not a range; the
    // bitrate is found only in the media type.
    c->MinimumChannels = c->MaximumChannels = wf->nChannels;
    c->ChannelsGranularity = 1;
    c->MinimumBitsPerSample = c->MaximumBitsPerSample = 16;   // of the PCM input
    c->BitsPerSampleGranularity = 1;
    c->MinimumSampleFrequency = c->MaximumSampleFrequency = wf->nSamplesPerSec;
    c->SampleFrequencyGranularity = 1;
    *ppmt = CreateMediaType(&mt);
    return *ppmt != nullptr ? S_OK : E_OUTOFMEMORY;
}

// ---- filter ------------------------------------------------------------------------------

CUnknown* WINAPI CKwMp3Encoder::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CKwMp3Encoder* enc = new (std::nothrow) CKwMp3Encoder(outer);
    if (enc == nullptr && phr != nullptr)
        *phr = E_OUTOFMEMORY;
    return enc;
}

CKwMp3Encoder::CKwMp3Encoder(LPUNKNOWN outer) : CKwAudioEncoderBase(NAME("KW MP3 Encoder"), outer, CLSID_KwMp3Encoder)
{
    m_format.bitrate = 128000;
}

// DropStream covers a stream still encoding, ReleaseInfoTag one that ended but whose file was
// never reported closed. Each gives back the library it holds.
CKwMp3Encoder::~CKwMp3Encoder()
{
    DropStream();
    ReleaseInfoTag();
}

STDMETHODIMP CKwMp3Encoder::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IKwAudioFileClosed))
        return GetInterface(static_cast<IKwAudioFileClosed*>(this), ppv);
    return CKwAudioEncoderBase::NonDelegatingQueryInterface(riid, ppv);
}

CTransformOutputPin* CKwMp3Encoder::CreateOutputPin(HRESULT* phr)
{
    return new (std::nothrow) CKwMp3OutputPin(this, phr);
}

// The rate comes before the bitrate, since the bitrates on offer depend on it. Unlike the
// channels, rate and bitrate may move up as well as down.
HRESULT CKwMp3Encoder::AdjustFormat(Format& f, int& bitsPerSample)
{
    bitsPerSample = 16;
    f.channels = std::min(f.channels, 2);
    f.rate = kwmp3::NearestRate(f.rate);
    f.bitrate = kwmp3::NearestBitrate(f.rate, f.bitrate);
    return S_OK;
}

// A connected input takes precedence over the values of an earlier format call. Returns false,
// with the outputs untouched, when there is neither.
bool CKwMp3Encoder::OfferShape(int* rate, int* channels)
{
    if (const WAVEFORMATEX* wf = InputFormat()) {
        *rate = int(wf->nSamplesPerSec);
        *channels = wf->nChannels;
        return true;
    }
    CAutoLock lock(&m_csSettings);
    if (!m_formatSet)
        return false;
    *rate = m_format.rate;
    *channels = m_format.channels;
    return true;
}

int CKwMp3Encoder::OfferCount()
{
    int rate = 0, channels = 0, count = 0;
    if (OfferShape(&rate, &channels))
        kwmp3::Bitrates(rate, &count);
    return count;
}

// Index 0 is the current bitrate, so a caller that takes the first offer keeps the setting. With a
// table starting 32, 40, 48 and 40 as current, indexes 0 to 2 give 40, 32 and 48.
HRESULT CKwMp3Encoder::OfferedType(int index, CMediaType* pmt)
{
    int rate = 0, channels = 0, count = 0;
    if (!OfferShape(&rate, &channels))
        return VFW_E_NOT_CONNECTED;
    const int* table = kwmp3::Bitrates(rate, &count);
    if (table == nullptr || index < 0)
        return E_INVALIDARG;
    if (index >= count)
        return VFW_S_NO_MORE_ITEMS;
    int current = kwmp3::NearestBitrate(rate, FormatSnapshot().bitrate) / 1000;
    int kbps = current;
    if (index > 0) {
        // The rest in ascending order, without the current one.
        int k = 0;
        for (int i = 0; i < count; ++i) {
            if (table[i] == current)
                continue;
            // k counts the entries other than the current one, so it matches index at the entry
            // wanted.
            if (++k == index) {
                kbps = table[i];
                break;
            }
        }
    }
    pmt->InitMediaType();
    return kwmp3::MakeMediaType(rate, channels, kbps, pmt);
}

// Stricter than the pin's own listing: a format call alone is not enough, the input must be
// connected.
HRESULT CKwMp3Encoder::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (m_pInput == nullptr || !m_pInput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return OfferedType(iPosition, pMediaType);
}

// Rate and channels must be equal on both sides, and the bitrate must be one that NearestBitrate
// returns unchanged for this rate.
HRESULT CKwMp3Encoder::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    const WAVEFORMATEX* in = KwPcm16Format(mtIn);
    const MPEGLAYER3WAVEFORMAT* out = kwmp3::Mp3Format(mtOut);
    if (in == nullptr || out == nullptr || out->wfx.nSamplesPerSec != in->nSamplesPerSec
        || out->wfx.nChannels != in->nChannels)
        return VFW_E_TYPE_NOT_ACCEPTED;
    int bps = int(out->wfx.nAvgBytesPerSec) * 8;
    if (kwmp3::NearestBitrate(int(in->nSamplesPerSec), bps) != bps)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CKwMp3Encoder::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt)
{
    if (direction == PINDIR_OUTPUT) {
        // An output connection decides the bitrate (as a later format call would).
        if (const MPEGLAYER3WAVEFORMAT* f = kwmp3::Mp3Format(pmt)) {
            CAutoLock lock(&m_csSettings);
            m_format.bitrate = int(f->wfx.nAvgBytesPerSec) * 8;
        }
        return S_OK;
    }
    return CKwAudioEncoderBase::SetMediaType(direction, pmt);
}

// Opens a LAME stream for the connected input. From the acquire on, the library is held until
// DropStream, ReleaseInfoTag or FileClosed gives it back.
HRESULT CKwMp3Encoder::BeginStream(const WAVEFORMATEX& input)
{
    DropStream();
    // The waiting tag also holds the library, so it must be released before the acquire below.
    ReleaseInfoTag();   // a file that was never finalised keeps no Info tag
    const LameEncApi* api = LameEnc();
    if (api == nullptr)
        return KWAUDIO_HR(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    if (!LameEncAcquire())
        return KWAUDIO_HR(HRESULT_FROM_WIN32(ERROR_BUSY));   // one stream per process
    Format f = FormatSnapshot();
    int rate = int(input.nSamplesPerSec);
    int kbps = kwmp3::NearestBitrate(rate, f.bitrate) / 1000;
    // 32000, 44100 and 48000 Hz belong to MPEG-1, the lower rates to MPEG-2 with its own range of
    // bitrates.
    bool mpeg1 = rate >= 32000;

    BE_CONFIG cfg;
    ZeroMemory(&cfg, sizeof cfg);
    cfg.dwConfig = BE_CONFIG_LAME;
    cfg.format.LHV1.dwStructVersion = CURRENT_STRUCT_VERSION;
    cfg.format.LHV1.dwStructSize = sizeof cfg;
    cfg.format.LHV1.dwSampleRate = DWORD(rate);
    // The same rate on both sides means no resampling, so the frames match the rate in the output
    // media type.
    cfg.format.LHV1.dwReSampleRate = DWORD(rate);
    cfg.format.LHV1.nMode = input.nChannels == 1 ? BE_MP3_MODE_MONO : BE_MP3_MODE_JSTEREO;
    cfg.format.LHV1.nPreset = LQP_NOPRESET;
    cfg.format.LHV1.dwMpegVersion = mpeg1 ? MPEG1 : MPEG2;
    cfg.format.LHV1.bOriginal = TRUE;
    // The Info tag (Xing header with LAME's encoder delay and padding) for either mode: with
    // it decoders give the source's length and seek in a variable bitrate file.
    cfg.format.LHV1.bWriteVBRHeader = TRUE;
    if (f.vbr) {
        cfg.format.LHV1.bEnableVBR = TRUE;
        cfg.format.LHV1.nVBRQuality = VbrQualityFor(rate, f.bitrate);
        cfg.format.LHV1.nVbrMethod = VBR_METHOD_NEW;
        // For variable bitrate these two are the limits for single frames; the requested bitrate
        // acts only through the quality chosen above.
        cfg.format.LHV1.dwBitrate = mpeg1 ? 32 : 8;
        cfg.format.LHV1.dwMaxBitrate = mpeg1 ? 320 : 160;
    } else {
        cfg.format.LHV1.dwBitrate = DWORD(kbps);
        cfg.format.LHV1.nVbrMethod = VBR_METHOD_NONE;
    }
    DWORD samples = 0, bufferSize = 0;
    HBE_STREAM stream = 0;
    BE_ERR err = api->InitStream(&cfg, &samples, &bufferSize, &stream);
    if (err != BE_ERR_SUCCESSFUL || samples == 0 || bufferSize == 0) {
        // No stream exists yet, so DropStream would skip the release; without it here the library
        // would stay held.
        LameEncRelease();
        return KWAUDIO_HR(VFW_E_UNSUPPORTED_AUDIO);
    }
    m_stream = stream;
    // The library counts 16-bit values over all channels, the same unit as m_pending.
    m_chunkShorts = samples;
    m_pending.clear();
    m_pending.reserve(samples);
    m_out.assign(std::max<DWORD>(bufferSize, 16384), 0);
    return S_OK;
}

// Encodes full chunks, and with all set the short rest too. With chunks of 2304 and 5000 values
// pending, two calls take 4608 and 392 stay, or go out as a third, shorter chunk.
HRESULT CKwMp3Encoder::EncodePending(bool all)
{
    const LameEncApi* api = LameEnc();
    size_t done = 0;
    while (m_pending.size() - done >= m_chunkShorts || (all && done < m_pending.size())) {
        DWORD n = DWORD(std::min<size_t>(m_chunkShorts, m_pending.size() - done));
        DWORD outBytes = 0;
        if (api->EncodeChunk(m_stream, n, reinterpret_cast<PSHORT>(m_pending.data() + done), m_out.data(), &outBytes)
            != BE_ERR_SUCCESSFUL)
            return KWAUDIO_HR(E_FAIL);
        done += n;
        if (outBytes > 0) {
            HRESULT hr = DeliverBytes(m_out.data(), outBytes);
            if (FAILED(hr))
                return hr;
        }
    }
    // Consumed values are removed once at the end, so the rest is moved only once however many
    // chunks were encoded.
    m_pending.erase(m_pending.begin(), m_pending.begin() + ptrdiff_t(done));
    return S_OK;
}

// Incoming buffers need not fit the chunk size, so the samples are appended to m_pending and the
// remainder waits for the next call.
HRESULT CKwMp3Encoder::Encode(const BYTE* pcm, long bytes)
{
    if (m_stream == 0)
        return VFW_E_WRONG_STATE;
    const int16_t* s = reinterpret_cast<const int16_t*>(pcm);
    m_pending.insert(m_pending.end(), s, s + bytes / 2);
    return EncodePending(false);
}

// Encodes the rest, delivers the encoder's last frames and closes the stream. The closing steps
// run even after a failure, and the first failure is the one returned.
HRESULT CKwMp3Encoder::EndStream()
{
    if (m_stream == 0)
        return S_OK;
    const LameEncApi* api = LameEnc();
    HRESULT hr = EncodePending(true);
    DWORD outBytes = 0;
    if (api->DeinitStream(m_stream, m_out.data(), &outBytes) != BE_ERR_SUCCESSFUL)
        hr = SUCCEEDED(hr) ? KWAUDIO_HR(E_FAIL) : hr;
    else if (outBytes > 0 && SUCCEEDED(hr))
        hr = DeliverBytes(m_out.data(), outBytes);
    // LameClose is left out on purpose: the encoder's state is still needed to write the Info tag
    // once the file is closed.
    api->CloseStream(m_stream);
    {
        // Kept (and the library held) until the writer has closed the file.
        CAutoLock lock(&m_csInfo);
        m_infoTagStream = m_stream;
    }
    // With m_stream at 0 a later DropStream does nothing, so the library is not released twice.
    // That duty has passed to m_infoTagStream.
    m_stream = 0;
    return hr;
}

// Abandons a stream that did not reach EndStream. The encoder's last output is fetched but not
// delivered, and no Info tag is kept.
void CKwMp3Encoder::DropStream()
{
    if (m_stream == 0)
        return;
    const LameEncApi* api = LameEnc();
    DWORD outBytes = 0;
    api->DeinitStream(m_stream, m_out.data(), &outBytes);
    api->CloseStream(m_stream);
    api->LameClose(m_stream);   // closing a stream with an Info tag leaves it to the tag call
    m_stream = 0;
    LameEncRelease();
}

// Gives up a waiting Info tag without writing it, and releases the library that EndStream left
// held.
void CKwMp3Encoder::ReleaseInfoTag()
{
    CAutoLock lock(&m_csInfo);
    if (m_infoTagStream == 0)
        return;
    LameEnc()->LameClose(m_infoTagStream);
    m_infoTagStream = 0;
    LameEncRelease();
}

// Writes the Info tag into the finished file, which is possible only after EndStream. A second
// call, or one without a waiting tag, returns S_FALSE.
STDMETHODIMP CKwMp3Encoder::FileClosed(LPCWSTR path)
{
    CheckPointer(path, E_POINTER);
    CAutoLock lock(&m_csInfo);
    if (m_infoTagStream == 0)
        return S_FALSE;
    // The library shows a message box when it cannot open the file: make sure it can.
    std::string ansi = AnsiPath(path);
    // Opening for reading and writing tries the access needed to change the file. An empty name
    // skips the attempt and counts as a failure.
    HANDLE h = ansi.empty() ? INVALID_HANDLE_VALUE
                            : CreateFileA(ansi.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HRESULT hr;
    if (h == INVALID_HANDLE_VALUE) {
        hr = KWAUDIO_HR(HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND));
        // The tag call will not happen on this path, so the encoder's state has to be closed here.
        LameEnc()->LameClose(m_infoTagStream);
    } else {
        // The test handle shares reading only, so it must be closed before the library opens the
        // file for writing.
        CloseHandle(h);
        hr = LameEnc()->WriteInfoTag(m_infoTagStream, ansi.c_str()) == BE_ERR_SUCCESSFUL ? S_OK : KWAUDIO_HR(E_FAIL);
    }
    // Both branches end here: the tag gets one attempt, and the library is free for the next
    // stream whether or not it worked.
    m_infoTagStream = 0;
    LameEncRelease();
    return hr;
}
