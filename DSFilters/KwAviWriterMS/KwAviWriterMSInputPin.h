// The writer filter's input pin: takes video (first pin only), audio or text, hands every
// sample to its stream object, and adds a new pin whenever the last one gets connected.
#pragma once
#include <streams.h>

class CKwAviWriterMSFilter;

class CKwAviWriterMSInputPin : public CRenderedInputPin {
public:
    CKwAviWriterMSInputPin(LPCWSTR name, CKwAviWriterMSFilter* filter, CCritSec* lock, HRESULT* phr, int index);
    ~CKwAviWriterMSInputPin() override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }

    // The renderer's end-of-stream handling of the base class (sends EC_COMPLETE once the
    // filter runs).
    HRESULT NotifyRenderedEnd() { return CRenderedInputPin::EndOfStream(); }

    int Index() const { return m_index; }
    int Kind() const { return m_kind; }
    LONGLONG UpstreamDuration() const { return m_duration; }
    LONGLONG UpstreamStop() const { return m_stop; }

    // Subtypes whose every sample is a key frame.
    static bool IsAllKeyFrames(const GUID& subtype);

private:
    CKwAviWriterMSFilter* m_filter;
    int m_index;
    int m_kind = -1;
    CCritSec m_receiveLock;
    LONGLONG m_duration = -1;
    LONGLONG m_stop = -1;
};
