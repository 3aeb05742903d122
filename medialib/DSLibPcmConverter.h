// The PCM layout converter: a transform filter from interleaved 16-bit PCM to 16-bit PCM of
// another sample rate and channel count (1 to 8 channels each side). The output layout is
// the one its output pin is connected with; the input's own layout is offered first. The
// converter keeps a short filter tail, so one input sample may give no output and the end
// of the stream delivers the rest.
//
// The DVD audio encoder makes it in process for its own graphs (Create); it is registered
// nowhere and has no module of its own.
#pragma once

#include <streams.h>

#include <VavPcmConvert.h>

#include <vector>

// {4EC8E4A8-895F-4FF6-83EA-E3DF2BB13848}
inline constexpr CLSID CLSID_DSLibPcmConverter =
    {0x4ec8e4a8, 0x895f, 0x4ff6, {0x83, 0xea, 0xe3, 0xdf, 0x2b, 0xb1, 0x38, 0x48}};

class CDSLibPcmConverter : public CTransformFilter {
public:
    // A new converter, its filter interface referenced once.
    static HRESULT Create(IBaseFilter** ppFilter);
    explicit CDSLibPcmConverter(LPUNKNOWN pUnk);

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
