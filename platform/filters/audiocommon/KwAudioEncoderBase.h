// Base of the audio encoder filters: a transform from 16-bit PCM to an encoded byte stream.
// It answers the format, tag and append interfaces of the audio writing contract, checks
// the PCM input against the format set, and hands encoded bytes downstream in samples of
// the output allocator. An encoder supplies the coding through the virtual hooks below.
//
// The encoded stream lives from the first run until an end of stream arrives while the
// append switch is off (or the switch goes off after the run's end already passed); runs in
// between continue it (Stop and Run keep the state).
#pragma once

#include <streams.h>

#include "AudioTagText.h"
#include "KwAudioFilters.h"

#include <atomic>
#include <cstdint>

class CKwAudioEncoderBase : public CTransformFilter, public IKwAudioFormat, public IKwAudioTags, public IKwAudioAppend {
public:
    CKwAudioEncoderBase(LPCTSTR name, LPUNKNOWN outer, REFCLSID clsid);
    ~CKwAudioEncoderBase() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IKwAudioFormat: checks and adjusts through AdjustFormat; the values are kept for the
    // input check and the coding.
    STDMETHODIMP SetFormat(int* sampleRate, int* channels, int* bitsPerSample, int* bitsPerSecond,
                           const int* qualityMode) override;
    // IKwAudioTags
    STDMETHODIMP SetTag(const char* key, const char* value) override;
    // IKwAudioAppend
    STDMETHODIMP SetAppend(BOOL append) override;

    CBasePin* GetPin(int n) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;
    HRESULT StartStreaming() override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;

protected:
    struct Format {
        int rate = 0;          // 0: not set (any input rate)
        int channels = 0;
        int bitrate = 0;       // bits per second
        bool vbr = false;
    };

    // The nearest format the encoder supports for the request (bits per sample is 16 on
    // return); S_OK when unchanged, S_FALSE when adjusted, a failure when impossible.
    virtual HRESULT AdjustFormat(Format& f, int& bitsPerSample) = 0;
    // Start of the encoded stream (first run, or first run after a finished stream).
    virtual HRESULT BeginStream(const WAVEFORMATEX& input) = 0;
    // PCM bytes of the input format (whole sample frames).
    virtual HRESULT Encode(const BYTE* pcm, long bytes) = 0;
    // End of the encoded stream: flushes, delivers the rest.
    virtual HRESULT EndStream() = 0;
    // Frees the coder without delivering (filter going away, stream never ended).
    virtual void DropStream() = 0;
    // Output of the output pin for the connected input.
    virtual long OutputBufferSize() const { return 64 * 1024; }

    // A new output pin; the default is the plain transform output pin.
    virtual CTransformOutputPin* CreateOutputPin(HRESULT* phr);

    // Hands bytes downstream, split into samples of the output allocator.
    HRESULT DeliverBytes(const uint8_t* data, size_t bytes);
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;

    const WAVEFORMATEX* InputFormat() const;   // null while unconnected
    Format FormatSnapshot();

    CCritSec m_csSettings;                     // guards m_format, m_formatSet and m_tags
    Format m_format;
    bool m_formatSet = false;
    kwaudio::TagList m_tags;
    std::atomic<bool> m_append{false};
    bool m_streamOpen = false;                 // under the receive lock
    bool m_endHeld = false;                    // this run's end passed with the append switch on
    bool m_carry = false;                      // a partial sample frame is held in m_carryBytes
    BYTE m_carryBytes[64] = {};
    long m_carryLen = 0;
};

// Checks a media type for 16-bit PCM audio with a wave format block; the format when it is.
const WAVEFORMATEX* KwPcm16Format(const AM_MEDIA_TYPE* pmt);

// Folder of the running program, with the trailing backslash.
std::wstring KwProgramFolder();
