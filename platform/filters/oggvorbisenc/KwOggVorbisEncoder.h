// Ogg Vorbis encoder filter: 16-bit PCM in (one to eight channels), Ogg pages out as a byte
// stream (MEDIATYPE_Stream, MEDIASUBTYPE_KwOggStream). The bitrate is the stream's nominal
// one, coded as an average without libvorbisenc's rate manager (with or without quality
// mode 3). The tags become Vorbis comments; more than two channels go out in Vorbis channel
// order.
#pragma once

#include "KwAudioEncoderBase.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <vector>

class CKwOggVorbisEncoder : public CKwAudioEncoderBase {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    explicit CKwOggVorbisEncoder(LPUNKNOWN outer);
    ~CKwOggVorbisEncoder() override;

    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;

    // The bitrate nearest to the request that libvorbisenc accepts for rate and channels,
    // or 0 when it takes none.
    static int NearestBitrate(int rate, int channels, int bitrate);

protected:
    HRESULT AdjustFormat(Format& f, int& bitsPerSample) override;
    HRESULT BeginStream(const WAVEFORMATEX& input) override;
    HRESULT Encode(const BYTE* pcm, long bytes) override;
    HRESULT EndStream() override;
    void DropStream() override;

private:
    HRESULT Drain(bool endOfStream);

    bool m_coder = false;
    vorbis_info m_vi = {};
    vorbis_comment m_vc = {};
    vorbis_dsp_state m_vd = {};
    vorbis_block m_vb = {};
    ogg_stream_state m_os = {};
    int m_channels = 0;
    std::vector<uint8_t> m_out;
};
