// MP3 encoder filter around the system's ACM codec: see KwMp3AcmEncoder.h.
#include "KwMp3AcmEncoder.h"

#include "KwAudioTrace.h"
#include "Mp3Formats.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// ACM results as HRESULTs: FACILITY_ITF, 0x4000 + the ACM code (clear of the DirectShow codes).
HRESULT AcmResult(MMRESULT mmr) { return mmr == 0 ? S_OK : MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x4000 | (mmr & 0x3FFF)); }

// Describes 16-bit PCM whose derived fields agree: 44100 Hz stereo gives a block of 4 bytes and
// 176400 bytes per second. Clearing the structure first leaves cbSize at 0, as there are no extra
// bytes.
void PcmFormat(int rate, int channels, WAVEFORMATEX* wf)
{
    ZeroMemory(wf, sizeof *wf);
    wf->wFormatTag = WAVE_FORMAT_PCM;
    wf->nChannels = WORD(channels);
    wf->nSamplesPerSec = DWORD(rate);
    wf->wBitsPerSample = 16;
    wf->nBlockAlign = WORD(channels * 2);
    wf->nAvgBytesPerSec = wf->nSamplesPerSec * wf->nBlockAlign;
}

// The bitrate is in kilobits here, while m_format.bitrate is in bits, so callers divide by 1000.
// On failure out stays unfilled.
HRESULT Mp3Format(int rate, int channels, int kbps, MPEGLAYER3WAVEFORMAT* out)
{
    CMediaType mt;
    HRESULT hr = kwmp3::MakeMediaType(rate, channels, kbps, &mt);
    if (SUCCEEDED(hr))
        memcpy(out, mt.Format(), sizeof *out);
    return hr;
}

} // namespace

CUnknown* WINAPI CKwMp3AcmEncoder::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CKwMp3AcmEncoder* enc = new (std::nothrow) CKwMp3AcmEncoder(outer);
    if (enc == nullptr && phr != nullptr)
        *phr = E_OUTOFMEMORY;
    return enc;
}

CKwMp3AcmEncoder::CKwMp3AcmEncoder(LPUNKNOWN outer)
    : CKwAudioEncoderBase(NAME("KW MP3 ACM"), outer, CLSID_KwMp3AcmEncoder)
{
    m_format.bitrate = 128000;
}

// The stream is closed here because a base class destructor could no longer reach this override.
CKwMp3AcmEncoder::~CKwMp3AcmEncoder() { DropStream(); }

// The rate is settled before the bitrate because the choice of bitrate depends on it. More than
// two channels become two, and a request for variable bitrate is turned off.
HRESULT CKwMp3AcmEncoder::AdjustFormat(Format& f, int& bitsPerSample)
{
    bitsPerSample = 16;
    f.channels = std::min(f.channels, 2);
    f.rate = kwmp3::NearestRate(f.rate);
    f.bitrate = kwmp3::NearestBitrate(f.rate, f.bitrate);
    f.vbr = false;   // an ACM codec codes one bitrate
    // Can an installed driver convert to it?
    WAVEFORMATEX pcm;
    MPEGLAYER3WAVEFORMAT mp3;
    PcmFormat(f.rate, f.channels, &pcm);
    HRESULT hr = Mp3Format(f.rate, f.channels, f.bitrate / 1000, &mp3);
    if (FAILED(hr))
        return hr;
    // The query flag only asks for an answer, so no stream handle is passed and nothing needs
    // closing. The non-realtime flag matches the later open in BeginStream; without it a driver
    // that cannot convert in real time would refuse.
    MMRESULT mmr = acmStreamOpen(nullptr, nullptr, &pcm, &mp3.wfx, nullptr, 0, 0, ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_NONREALTIME);
    return KWAUDIO_HR(AcmResult(mmr));
}

// Offers one type, at position 0, with the rate and channels of the connected input. Only the
// bitrate comes from the settings.
HRESULT CKwMp3AcmEncoder::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    const WAVEFORMATEX* in = InputFormat();
    if (in == nullptr)
        return VFW_E_NOT_CONNECTED;
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    pMediaType->InitMediaType();
    return kwmp3::MakeMediaType(int(in->nSamplesPerSec), in->nChannels,
                                kwmp3::NearestBitrate(int(in->nSamplesPerSec), FormatSnapshot().bitrate) / 1000,
                                pMediaType);
}

// The codec is not asked to resample or remix, so rate and channels must match on both sides. The
// bitrate passes only if NearestBitrate leaves it unchanged: 16000 bytes per second is 128000 bits
// per second.
HRESULT CKwMp3AcmEncoder::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    const WAVEFORMATEX* in = KwPcm16Format(mtIn);
    const MPEGLAYER3WAVEFORMAT* out = kwmp3::Mp3Format(mtOut);
    if (in == nullptr || out == nullptr || out->wfx.nSamplesPerSec != in->nSamplesPerSec
        || out->wfx.nChannels != in->nChannels)
        return VFW_E_TYPE_NOT_ACCEPTED;
    int bps = int(out->wfx.nAvgBytesPerSec) * 8;
    return kwmp3::NearestBitrate(int(in->nSamplesPerSec), bps) == bps ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CKwMp3AcmEncoder::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt)
{
    if (direction == PINDIR_OUTPUT) {
        if (const MPEGLAYER3WAVEFORMAT* f = kwmp3::Mp3Format(pmt)) {
            // The connected type decides the bitrate, and BeginStream reads it back from the
            // settings.
            CAutoLock lock(&m_csSettings);
            m_format.bitrate = int(f->wfx.nAvgBytesPerSec) * 8;
        }
        return S_OK;
    }
    return CKwAudioEncoderBase::SetMediaType(direction, pmt);
}

HRESULT CKwMp3AcmEncoder::BeginStream(const WAVEFORMATEX& input)
{
    // A stream left from an earlier run must go first, or its handle would be overwritten and
    // lost.
    DropStream();
    WAVEFORMATEX pcm;
    MPEGLAYER3WAVEFORMAT mp3;
    PcmFormat(int(input.nSamplesPerSec), input.nChannels, &pcm);
    HRESULT hr = Mp3Format(int(input.nSamplesPerSec), input.nChannels,
                           kwmp3::NearestBitrate(int(input.nSamplesPerSec), FormatSnapshot().bitrate) / 1000, &mp3);
    if (FAILED(hr))
        return hr;
    MMRESULT mmr = acmStreamOpen(&m_acm, nullptr, &pcm, &mp3.wfx, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
    if (mmr != 0) {
        m_acm = nullptr;
        return KWAUDIO_HR(AcmResult(mmr));
    }
    // Dividing and multiplying by the block size rounds down to whole sample frames: 22050 Hz mono
    // gives 11025 bytes, then 5512 blocks, so 11024 bytes.
    m_src.assign(pcm.nAvgBytesPerSec / 4 / pcm.nBlockAlign * pcm.nBlockAlign, 0);   // a quarter second
    DWORD dstBytes = 0;
    mmr = acmStreamSize(m_acm, DWORD(m_src.size()), &dstBytes, ACM_STREAMSIZEF_SOURCE);
    if (mmr != 0) {
        DropStream();
        return KWAUDIO_HR(AcmResult(mmr));
    }
    m_dst.assign(std::max<DWORD>(dstBytes, 16384), 0);
    ZeroMemory(&m_header, sizeof m_header);
    m_header.cbStruct = sizeof m_header;
    m_header.pbSrc = m_src.data();
    m_header.cbSrcLength = DWORD(m_src.size());
    m_header.pbDst = m_dst.data();
    m_header.cbDstLength = DWORD(m_dst.size());
    // The header holds raw pointers into m_src and m_dst, so neither vector may be resized until
    // DropStream has unprepared it.
    mmr = acmStreamPrepareHeader(m_acm, &m_header, 0);
    if (mmr != 0) {
        DropStream();
        return KWAUDIO_HR(AcmResult(mmr));
    }
    m_srcFill = 0;
    m_first = true;
    return S_OK;
}

// Converts the first m_srcFill bytes of m_src, moves what the codec left over to the front and
// delivers the output downstream.
HRESULT CKwMp3AcmEncoder::Convert(DWORD flags)
{
    m_header.cbSrcLength = m_srcFill;
    m_header.cbDstLengthUsed = 0;
    m_header.cbSrcLengthUsed = 0;
    MMRESULT mmr = acmStreamConvert(m_acm, &m_header, flags | (m_first ? ACM_STREAMCONVERTF_START : 0));
    // Only the conversion sees the shorter length. The ACM expects the prepared length again when
    // the header is unprepared.
    m_header.cbSrcLength = DWORD(m_src.size());
    if (mmr != 0)
        return KWAUDIO_HR(AcmResult(mmr));
    // Cleared only after a successful call, so the start flag goes with the first conversion that
    // works.
    m_first = false;
    DWORD used = std::min(m_header.cbSrcLengthUsed, m_srcFill);
    memmove(m_src.data(), m_src.data() + used, m_srcFill - used);
    m_srcFill -= used;
    return m_header.cbDstLengthUsed > 0 ? DeliverBytes(m_dst.data(), m_header.cbDstLengthUsed) : S_OK;
}

// Gathers input of any size into full source buffers. A part-filled buffer waits for the next call
// or for EndStream.
HRESULT CKwMp3AcmEncoder::Encode(const BYTE* pcm, long bytes)
{
    if (m_acm == nullptr)
        return VFW_E_WRONG_STATE;
    while (bytes > 0) {
        DWORD n = std::min<DWORD>(DWORD(bytes), DWORD(m_src.size()) - m_srcFill);
        memcpy(m_src.data() + m_srcFill, pcm, n);
        m_srcFill += n;
        pcm += n;
        bytes -= long(n);
        if (m_srcFill == m_src.size()) {
            HRESULT hr = Convert(ACM_STREAMCONVERTF_BLOCKALIGN);
            if (FAILED(hr))
                return hr;
            // With a full buffer the next pass would copy 0 bytes and the loop would never end.
            if (m_srcFill == m_src.size())
                return KWAUDIO_HR(E_FAIL);   // the codec took nothing
        }
    }
    return S_OK;
}

// Flushes the remaining input and closes the stream even if a conversion or delivery failed.
// Without an open stream it does nothing.
HRESULT CKwMp3AcmEncoder::EndStream()
{
    if (m_acm == nullptr)
        return S_OK;
    HRESULT hr = S_OK;
    // The rest, then the codec's own tail.
    for (int round = 0; round < 8 && SUCCEEDED(hr); ++round) {
        DWORD before = m_srcFill;
        hr = Convert(ACM_STREAMCONVERTF_END);
        // Stops when the input is used up or a round took none of it; the limit of 8 rounds bounds
        // a codec that takes only a little each time.
        if (m_srcFill == 0 || m_srcFill == before)
            break;
    }
    DropStream();
    return hr;
}

// Can be called at any time and repeatedly, since a null m_acm means nothing is open. The status
// flag covers a BeginStream that failed before the header was prepared.
void CKwMp3AcmEncoder::DropStream()
{
    if (m_acm == nullptr)
        return;
    if (m_header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) {
        m_header.cbSrcLength = DWORD(m_src.size());
        acmStreamUnprepareHeader(m_acm, &m_header, 0);
    }
    acmStreamClose(m_acm, 0);
    m_acm = nullptr;
}
