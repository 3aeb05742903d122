// The PCM layout converter: a transform filter from interleaved 16-bit PCM to 16-bit PCM of
// another sample rate and channel count (1 to 8 channels each side). The output layout is
// the one its output pin is connected with; the input's own layout is offered first. The
// converter keeps a short filter tail, so one input sample may give no output and the end
// of the stream delivers the rest.
#pragma once

#include <streams.h>

#include <KwAudioFilters.h>
#include <VavPcmConvert.h>

#include <vector>

class CKwPcmConvert : public CTransformFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    explicit CKwPcmConvert(LPUNKNOWN pUnk);

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT StartStreaming() override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;
    HRESULT EndFlush() override;

private:
    HRESULT Configure(const CMediaType& in);
    // Sends the converted samples on in buffers of the output allocator.
    HRESULT DeliverPending();

    vav::PcmConverter m_converter;
    std::vector<int16_t> m_pending;
    bool m_haveBase = false;        // m_base holds the stream's first time stamp
    REFERENCE_TIME m_base = 0;
    ULONGLONG m_framesOut = 0;      // frames delivered since m_base
    bool m_discontinuity = false;   // the next delivered sample starts a new run
};
