// The MPEG video decoder filter: MPEG-1/MPEG-2 video on input 0, DVD sub-pictures on
// input 1 (palette through IKsPropertySet), pictures out as YUY2, RGB32 or RGB24 with the
// shown sub-picture blended in.
#pragma once

#include <streams.h>

#include <vector>

#include "PictureConvert.h"
#include "Subpicture.h"

// {F8EA6CFD-DFC8-4A47-A5CD-F26804CD1A85}
static const CLSID CLSID_KwMpegVideoDecoder = {0xf8ea6cfd, 0xdfc8, 0x4a47, {0xa5, 0xcd, 0xf2, 0x68, 0x04, 0xcd, 0x1a, 0x85}};

class CKwMpegVideoDecoder;

class CSubpicInputPin : public CBaseInputPin, public IKsPropertySet {
public:
    CSubpicInputPin(CKwMpegVideoDecoder* pFilter, CCritSec* pLock, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override { return S_OK; }
    STDMETHODIMP EndFlush() override;

    // IKsPropertySet: the DVD sub-picture palette.
    STDMETHODIMP Set(REFGUID set, DWORD id, LPVOID instance, DWORD cbInstance, LPVOID data, DWORD cbData) override;
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID instance, DWORD cbInstance, LPVOID data, DWORD cbData,
                     DWORD* pcbReturned) override;
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* pTypeSupport) override;

private:
    CKwMpegVideoDecoder* m_pDecoder;
    bool m_stripStreamId = false;   // the DVD source puts the sub-stream id before each piece
};

class CKwMpegVideoDecoder : public CTransformFilter {
    friend class CSubpicInputPin;

public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    explicit CKwMpegVideoDecoder(LPUNKNOWN pUnk);
    ~CKwMpegVideoDecoder() override;

    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT StartStreaming() override;
    HRESULT EndFlush() override;
    HRESULT EndOfStream() override;

private:
    static void* OpenDecoder();
    void ResetDecoder();
    HRESULT Decode(uint8_t* data, LONG cb, bool hasTime, REFERENCE_TIME t);
    HRESULT DeliverPicture(const void* fbuf, REFERENCE_TIME t);
    HRESULT OutputLayout(picture::Format* fmt, int* stride);

    void* m_dec = nullptr;                // libmpeg2's decoder
    CSubpicInputPin* m_pSpu = nullptr;
    CCritSec m_csSpu;                     // guards m_spu
    SubpictureDecoder m_spu;

    // From the input type.
    int m_width = 0, m_height = 0;
    REFERENCE_TIME m_frameTime = 400000;
    DWORD m_aspectX = 4, m_aspectY = 3;

    // Stream state (under the receive lock).
    bool m_waitKey = true;
    bool m_discontinuity = true;
    bool m_haveTime = false;
    REFERENCE_TIME m_tNext = 0;
    std::vector<uint8_t> m_scratch;       // a frame copy for blending
};
