// The end of a decoding graph: a sink filter that takes PCM of any common sample format
// (8, 16, 24 or 32-bit integers, 32 or 64-bit floats), turns it into interleaved 16-bit
// samples and queues them for a reader on another thread. The graph's streaming thread
// waits while the queue is full, so decoding runs only a little ahead of the reader. The two
// threads meet once per second of audio or so, not once per decoded buffer: each event set
// or reset is a call to the system, and a decoder hands over a few milliseconds at a time.
#pragma once

#include <streams.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "VavPcmFilters.h"

namespace vav {

class PcmSinkFilter;

class PcmSinkPin : public CBaseInputPin {
public:
    PcmSinkPin(PcmSinkFilter* filter, CCritSec* lock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

private:
    PcmSinkFilter* m_sink;
};

class PcmSinkFilter : public CBaseFilter, public IVavPcmSink {
    friend class PcmSinkPin;

public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // IVavPcmSink
    STDMETHODIMP GetLayout(int* rate, int* channels) override;
    STDMETHODIMP Take(int16_t* dst, size_t maxFrames, size_t* frames) override;
    STDMETHODIMP_(HANDLE) DataEvent() override { return m_dataEvent; }

private:
    PcmSinkFilter(LPUNKNOWN outer, HRESULT* phr);
    ~PcmSinkFilter() override;

    HRESULT Queue(const BYTE* data, long bytes);
    void Wake();

    CCritSec m_filterLock;
    PcmSinkPin m_pin;
    CCritSec m_queueLock;            // everything below
    WAVEFORMATEX m_format = {};
    bool m_float = false;
    std::deque<std::vector<int16_t>> m_queue;
    size_t m_queueHead = 0;          // samples already taken from the first block
    size_t m_queued = 0;             // samples in the queue
    std::vector<BYTE> m_carry;       // bytes of a frame split between two samples
    size_t m_wakeAt = 0;             // queued samples that wake the reader
    bool m_ended = false;
    bool m_stopping = false;
    bool m_dataSet = false;          // the state of m_dataEvent
    bool m_writerWaits = false;      // the streaming thread waits for room
    HANDLE m_dataEvent = nullptr;    // manual reset: m_wakeAt samples, the end or a stop are there
    HANDLE m_spaceEvent = nullptr;   // auto reset: the reader made room
};

}  // namespace vav
