// The AC-3 decoder filter: AC-3 (DVD source pins, or the AC-3 wave format) to 16-bit PCM.
// Default output: the stream's channels (5.1 as 6 channels, WAVE order); a 1- or
// 2-channel PCM type takes a downmix. The output rate is always the stream's.
#pragma once

#include <streams.h>

#include <KwAc3Decoder.h>

#include <vector>

#include "Ac3Stream.h"

class CKwAc3Decoder : public CTransformFilter, public IDSLibAc3DecoderSettings {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    explicit CKwAc3Decoder(LPUNKNOWN pUnk);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin) override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT StartStreaming() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // IDSLibAc3DecoderSettings
    STDMETHODIMP Slot3() override { return E_NOTIMPL; }
    STDMETHODIMP Slot4() override { return E_NOTIMPL; }
    STDMETHODIMP Slot5() override { return E_NOTIMPL; }
    STDMETHODIMP Slot6() override { return E_NOTIMPL; }
    STDMETHODIMP Slot7() override { return E_NOTIMPL; }
    STDMETHODIMP Slot8() override { return E_NOTIMPL; }
    STDMETHODIMP Slot9() override { return E_NOTIMPL; }
    STDMETHODIMP Slot10() override { return E_NOTIMPL; }
    STDMETHODIMP Slot11() override { return E_NOTIMPL; }
    STDMETHODIMP Slot12() override { return E_NOTIMPL; }
    STDMETHODIMP Slot13() override { return E_NOTIMPL; }
    STDMETHODIMP GetSpeakerConfig(LONG* channels, LONG* speakerMask) override;
    STDMETHODIMP SetOutputLevel(double level) override;
    STDMETHODIMP GetOutputLevel(double* level) override;
    STDMETHODIMP Slot17() override { return E_NOTIMPL; }
    STDMETHODIMP Slot18() override { return E_NOTIMPL; }
    STDMETHODIMP Slot19() override { return E_NOTIMPL; }
    STDMETHODIMP Slot20() override { return E_NOTIMPL; }
    STDMETHODIMP SetOption21(LONG value) override;
    STDMETHODIMP GetOption21(LONG* value) override;
    STDMETHODIMP SetOption23(LONG value) override;
    STDMETHODIMP GetOption23(LONG* value) override;
    STDMETHODIMP GetOutputState(LONG* value1, LONG* value2, LONG* bits) override;
    STDMETHODIMP SetOutputState(LONG value1, LONG value2) override;

private:
    int DefaultChannels();
    HRESULT DeliverFrame(const std::vector<int16_t>& pcm, REFERENCE_TIME tStart, int rate);

    CCritSec m_csSettings;
    double m_level = 0.0;
    LONG m_option21 = 0, m_option23 = 0, m_state1 = 0, m_state2 = 0;

    // Stream state (under the receive lock).
    Ac3Stream m_stream;
    int m_inRate = 48000;
    int m_inChannels = 2;       // the upstream's channel count, for the default layout
    int m_outChannels = 0;      // of the connected output type
    bool m_haveTime = false;    // m_tNext is valid
    REFERENCE_TIME m_tNext = 0; // start of the next frame
    bool m_pendingTime = false; // an input time waits for the first frame that starts in its sample
    uint64_t m_pendingPos = 0;
    REFERENCE_TIME m_tPending = 0;
    bool m_discontinuity = true;
    std::vector<int16_t> m_pcm;
};
