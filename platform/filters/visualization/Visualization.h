// The visualisation filter: one audio input, a video output (the picture) and an audio output.
#pragma once
#include <streams.h>

#include <vector>

#include "LevelPicture.h"

class CVisualization;

class CVisInputPin : public CBaseInputPin {
public:
    CVisInputPin(CVisualization* filter, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* pin) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) override;
    const CMediaType& Type() const { return m_mt; }

private:
    CVisualization* m_pVis;
};

// Both outputs: seeking is passed upstream through the input pin.
class CVisOutputPin : public CBaseOutputPin {
public:
    CVisOutputPin(CVisualization* filter, HRESULT* phr, LPCWSTR name, bool video);
    ~CVisOutputPin() override;
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;
    HRESULT CheckConnect(IPin* pin) override;
    STDMETHODIMP Notify(IBaseFilter*, Quality) override { return S_OK; }
    const CMediaType& Type() const { return m_mt; }
    void SetType(const CMediaType& mt) { m_mt = mt; }

private:
    CVisualization* m_pVis;
    bool m_bVideo;
    IUnknown* m_pPosition;
};

class CVisualization : public CBaseFilter {
    friend class CVisInputPin;
    friend class CVisOutputPin;

public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);

    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

private:
    CVisualization(LPUNKNOWN outer, HRESULT* phr);

    // Streaming (the receive lock held).
    HRESULT Process(IMediaSample* sample);
    HRESULT DeliverAudio(IMediaSample* in, REFERENCE_TIME start, REFERENCE_TIME stop);
    HRESULT DeliverFrame();
    HRESULT EndOfStream();
    void ResetStream();

    // Lock order: the filter lock, then the receive lock.
    CCritSec m_csFilter;
    CCritSec m_csReceive;
    CVisInputPin m_input;
    CVisOutputPin m_video;
    CVisOutputPin m_audio;

    // Under the receive lock.
    vis::LevelMeter m_meter;
    LONGLONG m_nextSample = 0;      // sample number after the last one received
    LONGLONG m_frame = 0;           // number of the frame being collected
    bool m_bEnded = false;
    std::vector<uint32_t> m_pixels;
};
