// The DVD LPCM decoder: a transform filter from DVD LPCM (16, 20, 24 bits, 1-8 channels)
// to 16-bit PCM.
#pragma once

#include <streams.h>

#include <cstdint>

// {A0669B00-1458-4A68-BD50-2C434653B412}
DEFINE_GUID(CLSID_KVR9LpcmDecoder, 0xa0669b00, 0x1458, 0x4a68, 0xbd, 0x50, 0x2c, 0x43, 0x46, 0x53, 0xb4, 0x12);

class ClpcmFilter : public CTransformFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    explicit ClpcmFilter(LPUNKNOWN pUnk);
    ~ClpcmFilter() override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;
    HRESULT StartStreaming() override;
    HRESULT EndFlush() override;

private:
    CRITICAL_SECTION m_cs;
    DWORD m_dwBitsPerSample = 0;
    DWORD m_dwSamplesPerSec = 0;
    DWORD m_dwChannels = 0;
    DWORD m_dwAvgBytesPerSec = 0;
    DWORD m_dwExtraSize = 0;
    // Bytes of a group that did not fit into the last input sample.
    uint8_t m_carry[64] = {};
    size_t m_cbCarry = 0;
};
