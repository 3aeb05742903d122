// The DirectShow source filter "KW Http Radio": one output pin with 16-bit PCM decoded
// from an internet radio stream that its embedded reader receives.
#pragma once

#include <streams.h>

#include "HttpReader.h"
#include "KwHttpRadio2.h"

#include <vector>

class CHttpRadioFilter;

class CHttpRadioOutPin : public CBaseOutputPin
{
public:
    CHttpRadioOutPin(CHttpRadioFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name);
    ~CHttpRadioOutPin() override;

    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT Run(REFERENCE_TIME start) override;
    STDMETHODIMP QueryInternalConnections(IPin** pins, ULONG* count) override;

    // Delivers one PCM block with its times (reader thread); stop becomes the end of what
    // was delivered.
    HRESULT DeliverPcm(const uint8_t* bytes, size_t count, REFERENCE_TIME start, REFERENCE_TIME* stop);

private:
    HRESULT SendSample(const uint8_t* bytes, long count, REFERENCE_TIME start, REFERENCE_TIME stop, bool first);

    CHttpRadioFilter* m_filter;
    CCritSec m_deliveryLock;
    REFERENCE_TIME m_lastTime = 0;
    COutputQueue* m_queue = nullptr;
    bool m_firstSample = true;
};

class CHttpRadioFilter : public CBaseFilter
{
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);

    CHttpRadioFilter(LPUNKNOWN outer, HRESULT* phr);
    ~CHttpRadioFilter() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP GetState(DWORD ms, FILTER_STATE* state) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* info) override;

    // The reader's hooks.
    HRESULT CreateOutputPin(int kind);
    HRESULT DeliverData(const uint8_t* bytes, size_t count);
    HRESULT SetOutputActive(bool active);

    // For the pin (under the filter lock).
    const CMediaType& OutputType() const { return m_outType; }
    long BufferSize() const { return m_bufferSize; }
    CCritSec* FilterLock() { return &m_lock; }

private:
    // The reader part: its IUnknown is the filter's, its hooks go to the filter.
    class ReaderPart final : public CHttpInetReader
    {
    public:
        explicit ReaderPart(CHttpRadioFilter* filter) : m_filter(filter) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_filter->GetOwner()->QueryInterface(riid, ppv); }
        STDMETHODIMP_(ULONG) AddRef() override { return m_filter->GetOwner()->AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_filter->GetOwner()->Release(); }
        HRESULT CreateOutputPin(int kind) override { return m_filter->CreateOutputPin(kind); }
        HRESULT DeliverData(const uint8_t* bytes, size_t count) override { return m_filter->DeliverData(bytes, count); }
        HRESULT SetOutputActive(bool active) override { return m_filter->SetOutputActive(active); }
        HRESULT BaseSetOutputActive(bool active) { return CHttpInetReader::SetOutputActive(active); }

    private:
        CHttpRadioFilter* m_filter;
    };

    CCritSec m_lock;
    int m_pinCount = 0;
    CHttpRadioOutPin* m_pin = nullptr;
    std::vector<CHttpRadioOutPin*> m_retiredPins;   // replaced pins live as long as the filter
    // The output's time line: set back by Run and by a change of the output's activity
    // (graph threads), advanced by DeliverData (reader thread). A restart during a
    // delivery wins: the delivery's end is kept only when no restart came meanwhile.
    CCritSec m_timeLock;
    REFERENCE_TIME m_sampleStart = 0;
    REFERENCE_TIME m_sampleStop = 0;
    unsigned m_timeEpoch = 0;
    void RestartTimes();
    int m_pinKind = 0;
    long m_bufferSize = 0;
    CMediaType m_outType;
    std::vector<uint8_t> m_pcm;
    ReaderPart m_reader;
};
