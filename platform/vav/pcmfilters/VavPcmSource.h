// The start of an encoding graph: a source filter without a thread of its own. Its owner
// hands it interleaved 16-bit samples, which go downstream on the owner's thread (the
// encoder and the writer take them synchronously), then the end of the stream.
#pragma once

#include <streams.h>

#include <cstdint>

#include "VavPcmFilters.h"

namespace vav {

class PcmSourceFilter;

class PcmSourcePin : public CBaseOutputPin {
public:
    PcmSourcePin(PcmSourceFilter* filter, CCritSec* lock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override;

private:
    PcmSourceFilter* m_source;
};

class PcmSourceFilter : public CBaseFilter, public IVavPcmSource {
    friend class PcmSourcePin;

public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }

    // IVavPcmSource
    STDMETHODIMP SetLayout(int rate, int channels) override;
    STDMETHODIMP Deliver(const int16_t* samples, size_t count) override;
    STDMETHODIMP DeliverEnd() override;

private:
    PcmSourceFilter(LPUNKNOWN outer, HRESULT* phr);

    struct Layout {
        int rate = 0;
        int channels = 0;
    };

    CCritSec m_lock;
    PcmSourcePin m_pin;
    Layout m_layout;
    LONGLONG m_frames = 0;           // delivered so far (time stamps)
    HRESULT m_failure = S_OK;
};

}  // namespace vav
