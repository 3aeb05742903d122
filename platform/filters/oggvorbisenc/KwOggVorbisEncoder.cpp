// Ogg Vorbis encoder filter: see KwOggVorbisEncoder.h.
#include "KwOggVorbisEncoder.h"

#include "KwAudioTrace.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Source channel (wave order) of each Vorbis channel, by channel count.
const int kVorbisOrder[9][8] = {
    {}, {0}, {0, 1}, {0, 2, 1}, {0, 1, 2, 3}, {0, 2, 1, 3, 4}, {0, 2, 1, 4, 5, 3}, {0, 2, 1, 5, 6, 4, 3},
    {0, 2, 1, 6, 7, 4, 5, 3}};

// Runs the setup on a throwaway vorbis_info, so a refused bitrate leaves no trace in the encoder's
// own state. The info is cleared after a failure too.
bool ManagedSetupWorks(int rate, int channels, int bitrate)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    bool ok = vorbis_encode_setup_managed(&vi, channels, rate, -1, bitrate, -1) == 0;
    vorbis_info_clear(&vi);
    return ok;
}

} // namespace

CUnknown* WINAPI CKwOggVorbisEncoder::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CKwOggVorbisEncoder* enc = new (std::nothrow) CKwOggVorbisEncoder(outer);
    if (enc == nullptr && phr != nullptr)
        *phr = E_OUTOFMEMORY;
    return enc;
}

CKwOggVorbisEncoder::CKwOggVorbisEncoder(LPUNKNOWN outer)
    : CKwAudioEncoderBase(NAME("KW OggVorbisEncoder"), outer, CLSID_KwOggVorbisEncoder)
{
}

// The base class destructor could no longer reach this class's override of DropStream, so the
// libraries' memory is released here.
CKwOggVorbisEncoder::~CKwOggVorbisEncoder() { DropStream(); }

// Tries the clamped request first, then searches around it. The result depends on rate and
// channels, so AdjustFormat and BeginStream each ask for the format they have.
int CKwOggVorbisEncoder::NearestBitrate(int rate, int channels, int bitrate)
{
    // Vorbis codes nothing outside 8 kbit/s .. 1 Mbit/s; nearest to the request is nearest
    // to the request clamped into that range.
    const int target = std::clamp(bitrate, 8000, 1000000);
    if (target == bitrate && ManagedSetupWorks(rate, channels, bitrate))
        return bitrate;
    if (target != bitrate && ManagedSetupWorks(rate, channels, target))
        return target;
    // Outward in steps of 1 kbit/s; the lower one wins a tie.
    for (int d = 1000; d <= 1000000; d += 1000) {
        // If 20000 is refused, 19000 is tried, then 21000, then 18000. Near a limit only one side
        // goes on: from 8000 the first candidate is 9000. The search ends once both sides are out
        // of range.
        int lo = target - d, hi = target + d;
        if (lo >= 8000 && ManagedSetupWorks(rate, channels, lo))
            return lo;
        if (hi <= 1000000 && ManagedSetupWorks(rate, channels, hi))
            return hi;
        if (lo < 8000 && hi > 1000000)
            break;
    }
    return 0;
}

HRESULT CKwOggVorbisEncoder::AdjustFormat(Format& f, int& bitsPerSample)
{
    bitsPerSample = 16;
    // kVorbisOrder has rows for up to 8 channels.
    if (f.channels > 8)
        f.channels = 8;
    if (f.rate < 8000 || f.rate > 192000)
        return KWAUDIO_HR(VFW_E_UNSUPPORTED_AUDIO);
    int br = NearestBitrate(f.rate, f.channels, f.bitrate);
    if (br == 0)
        return KWAUDIO_HR(VFW_E_UNSUPPORTED_AUDIO);
    // The caller's format receives the bitrate that will really be used, not the one asked for.
    f.bitrate = br;
    return S_OK;
}

HRESULT CKwOggVorbisEncoder::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (KwPcm16Format(mtIn) == nullptr)
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (!IsEqualGUID(*mtOut->Type(), MEDIATYPE_Stream) || !IsEqualGUID(*mtOut->Subtype(), MEDIASUBTYPE_KwOggStream))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CKwOggVorbisEncoder::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (m_pInput == nullptr || !m_pInput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    pMediaType->InitMediaType();
    pMediaType->SetType(&MEDIATYPE_Stream);
    pMediaType->SetSubtype(&MEDIASUBTYPE_KwOggStream);
    pMediaType->SetFormatType(&FORMAT_None);
    pMediaType->SetTemporalCompression(FALSE);
    pMediaType->SetSampleSize(0);
    return S_OK;
}

HRESULT CKwOggVorbisEncoder::BeginStream(const WAVEFORMATEX& input)
{
    // Frees a stream still open, since the init calls below would overwrite its pointers.
    DropStream();
    Format f = FormatSnapshot();
    int rate = int(input.nSamplesPerSec), channels = input.nChannels;
    int bitrate = NearestBitrate(rate, channels, f.bitrate > 0 ? f.bitrate : 128000);
    if (bitrate == 0)
        return KWAUDIO_HR(VFW_E_UNSUPPORTED_AUDIO);
    vorbis_info_init(&m_vi);
    // Average bitrate: libvorbisenc sets the coder up for the quality whose nominal bitrate is
    // the one asked, and its rate manager stays off. The manager holds limits by coding
    // packets again and makes the coding about three and a half times as slow; nothing here
    // asks for a minimum or a maximum. Quality mode 3 (variable bitrate) is the same coding:
    // Vorbis is variable anyway.
    int err = vorbis_encode_setup_managed(&m_vi, channels, rate, -1, bitrate, -1);
    // This must stand between the managed setup and vorbis_encode_setup_init, which makes the
    // settings final. The null argument is what turns the rate manager off.
    if (err == 0)
        err = vorbis_encode_ctl(&m_vi, OV_ECTL_RATEMANAGE2_SET, nullptr);
    if (err == 0)
        err = vorbis_encode_setup_init(&m_vi);
    if (err != 0) {
        // m_coder is still false here, so DropStream would skip m_vi; it has to be cleared on the
        // spot.
        vorbis_info_clear(&m_vi);
        return KWAUDIO_HR(VFW_E_UNSUPPORTED_AUDIO);
    }
    vorbis_comment_init(&m_vc);
    {
        // The lock covers only the copying of the tags into m_vc. Tags without a Vorbis field name
        // are left out.
        CAutoLock lock(&m_csSettings);
        for (const auto& tag : m_tags.Items()) {
            std::string name = kwaudio::VorbisFieldName(tag.first);
            if (!name.empty())
                vorbis_comment_add_tag(&m_vc, name.c_str(), kwaudio::Cp1252ToUtf8(tag.second).c_str());
        }
    }
    vorbis_analysis_init(&m_vd, &m_vi);
    vorbis_block_init(&m_vd, &m_vb);
    // The serial number mixes time and process id so that streams are likely to differ; the mask
    // keeps it from being negative.
    ogg_stream_init(&m_os, int(GetTickCount() ^ (GetCurrentProcessId() << 16)) & 0x7FFFFFFF);
    m_channels = channels;
    // Set only once all five library objects exist, because DropStream clears all of them when it
    // is true. A failed delivery below leaves the stream open for EndStream or DropStream to
    // release.
    m_coder = true;

    ogg_packet id, comment, code;
    vorbis_analysis_headerout(&m_vd, &m_vc, &id, &comment, &code);
    ogg_stream_packetin(&m_os, &id);
    ogg_stream_packetin(&m_os, &comment);
    ogg_stream_packetin(&m_os, &code);
    m_out.clear();
    ogg_page page;
    while (ogg_stream_flush(&m_os, &page) != 0) {   // audio starts on a page of its own
        m_out.insert(m_out.end(), page.header, page.header + page.header_len);
        m_out.insert(m_out.end(), page.body, page.body + page.body_len);
    }
    return DeliverBytes(m_out.data(), m_out.size());
}

HRESULT CKwOggVorbisEncoder::Encode(const BYTE* pcm, long bytes)
{
    if (!m_coder)
        return VFW_E_WRONG_STATE;
    const int ch = m_channels;
    const int16_t* in = reinterpret_cast<const int16_t*>(pcm);
    // A frame is one 16-bit sample for each channel; bytes left over after the last whole frame
    // are ignored.
    long frames = bytes / (2 * ch);
    // With six channels the row is 0, 2, 1, 4, 5, 3: Vorbis channel 1, the centre, comes from wave
    // channel 2, and the low-frequency channel moves from 3 to the end.
    const int* order = kVorbisOrder[ch];
    while (frames > 0) {
        // Short portions with a Drain after each keep libvorbis from buffering a large input at
        // once. The division by 32768 maps -32768 to -1.0 and 16384 to 0.5.
        long n = std::min<long>(frames, 4096);
        float** buf = vorbis_analysis_buffer(&m_vd, int(n));
        for (int c = 0; c < ch; ++c) {
            float* dst = buf[c];
            const int16_t* src = in + order[c];
            for (long i = 0; i < n; ++i)
                dst[i] = src[i * ch] * (1.0f / 32768.0f);
        }
        vorbis_analysis_wrote(&m_vd, int(n));
        HRESULT hr = Drain(false);
        if (FAILED(hr))
            return hr;
        in += n * ch;
        frames -= n;
    }
    return S_OK;
}

HRESULT CKwOggVorbisEncoder::Drain(bool endOfStream)
{
    m_out.clear();
    ogg_packet packet;
    ogg_page page;
    // Packets pass through libvorbis's bitrate stage even with the rate manager off, so each block
    // is added and its packets fetched before the next.
    while (vorbis_analysis_blockout(&m_vd, &m_vb) == 1) {
        vorbis_analysis(&m_vb, nullptr);
        vorbis_bitrate_addblock(&m_vb);
        while (vorbis_bitrate_flushpacket(&m_vd, &packet) == 1)
            ogg_stream_packetin(&m_os, &packet);
    }
    // In mid-stream only pages that libogg considers full go out, so a call may deliver nothing
    // and still succeed. At the end, flush also forces out the partly filled page.
    while (endOfStream ? ogg_stream_flush(&m_os, &page) != 0 : ogg_stream_pageout(&m_os, &page) != 0) {
        m_out.insert(m_out.end(), page.header, page.header + page.header_len);
        m_out.insert(m_out.end(), page.body, page.body + page.body_len);
    }
    return m_out.empty() ? S_OK : DeliverBytes(m_out.data(), m_out.size());
}

HRESULT CKwOggVorbisEncoder::EndStream()
{
    if (!m_coder)
        return S_OK;
    vorbis_analysis_wrote(&m_vd, 0);   // the last packet carries the end-of-stream mark
    HRESULT hr = Drain(true);
    // The stream is released even when the last delivery failed; that error is still returned.
    DropStream();
    return hr;
}

void CKwOggVorbisEncoder::DropStream()
{
    if (!m_coder)
        return;
    // Clears in the reverse order of setup, since the block refers to m_vd and m_vd to m_vi. The
    // flag makes a second call harmless.
    ogg_stream_clear(&m_os);
    vorbis_block_clear(&m_vb);
    vorbis_dsp_clear(&m_vd);
    vorbis_comment_clear(&m_vc);
    vorbis_info_clear(&m_vi);
    m_coder = false;
}
