// MP3 encoder filter around the LAME encoder library: 16-bit PCM in (one or two channels at
// an MPEG audio rate), MP3 frames out (MEDIATYPE_Audio, wave tag 0x55). The output pin offers
// one MPEGLAYER3WAVEFORMAT type per legal bitrate (the current choice first) and answers
// IAMStreamConfig; the later of a format call and an output connection decides the
// bitrate. Quality mode 3 encodes variable bitrate. Either mode ends with LAME's Info tag
// (frame count, encoder delay and padding), which goes into the file once the writer has
// closed it (IKwAudioFileClosed).
#pragma once

#include "KwAudioEncoderBase.h"
#include "LameEncApi.h"

#include <string>
#include <vector>

class CKwMp3Encoder;

class CKwMp3OutputPin : public CTransformOutputPin, public IAMStreamConfig {
public:
    CKwMp3OutputPin(CKwMp3Encoder* encoder, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IAMStreamConfig
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override;
    STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override;
    STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** ppmt, BYTE* caps) override;

private:
    CKwMp3Encoder* m_encoder;
};

class CKwMp3Encoder : public CKwAudioEncoderBase, public IKwAudioFileClosed {
    friend class CKwMp3OutputPin;

public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    explicit CKwMp3Encoder(LPUNKNOWN outer);
    ~CKwMp3Encoder() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IKwAudioFileClosed: writes the pending Info tag into the closed file.
    STDMETHODIMP FileClosed(LPCWSTR path) override;

    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;

protected:
    HRESULT AdjustFormat(Format& f, int& bitsPerSample) override;
    HRESULT BeginStream(const WAVEFORMATEX& input) override;
    HRESULT Encode(const BYTE* pcm, long bytes) override;
    HRESULT EndStream() override;
    void DropStream() override;
    CTransformOutputPin* CreateOutputPin(HRESULT* phr) override;

private:
    // Rate and channels of the offered types: the input's, else the format set; false when
    // neither is known.
    bool OfferShape(int* rate, int* channels);
    // The type at an index of the offered list (current bitrate first).
    HRESULT OfferedType(int index, CMediaType* pmt);
    int OfferCount();
    HRESULT EncodePending(bool all);
    void ReleaseInfoTag();

    HBE_STREAM m_stream = 0;
    HBE_STREAM m_infoTagStream = 0;     // closed stream waiting for its file (under m_csInfo)
    CCritSec m_csInfo;
    DWORD m_chunkShorts = 0;
    std::vector<int16_t> m_pending;
    std::vector<BYTE> m_out;
};
