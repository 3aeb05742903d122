// MP3 encoder filter around the system's ACM codec for wave tag 0x55: 16-bit PCM in (one or
// two channels at an MPEG audio rate), MP3 frames out through acmStreamOpen and
// acmStreamConvert. The format call already asks the ACM whether a driver can do the
// conversion and fails with the ACM's answer when none can (Wine's MP3 driver only decodes).
// Failures carrying an ACM result are FACILITY_ITF with 0x4000 + the ACM code.
#pragma once

#include "KwAudioEncoderBase.h"

#include <mmreg.h>
#include <msacm.h>

#include <vector>

class CKwMp3AcmEncoder : public CKwAudioEncoderBase {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    explicit CKwMp3AcmEncoder(LPUNKNOWN outer);
    ~CKwMp3AcmEncoder() override;

    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;

protected:
    HRESULT AdjustFormat(Format& f, int& bitsPerSample) override;
    HRESULT BeginStream(const WAVEFORMATEX& input) override;
    HRESULT Encode(const BYTE* pcm, long bytes) override;
    HRESULT EndStream() override;
    void DropStream() override;

private:
    HRESULT Convert(DWORD flags);

    HACMSTREAM m_acm = nullptr;
    ACMSTREAMHEADER m_header = {};
    std::vector<BYTE> m_src, m_dst;
    DWORD m_srcFill = 0;
    bool m_first = true;
};
