// CTransformFilter: one input, one output; every input sample is transformed into a
// fresh output sample from the output pin's allocator.
#pragma once
#include "amfilter.h"

// Joins one input pin and one output pin into a filter whose derived class supplies the media
// work. Both pin classes keep a plain pointer to the filter and override the connection and type
// calls of their base pins; the filter declares matching virtuals that take a PIN_DIRECTION, so
// one hook can serve both sides. The streaming calls are paired in the same way: Receive,
// EndOfStream, the flush calls and NewSegment appear on the input pin and again on the filter. A
// concrete transform must at least fill in the four pure virtuals; the other hooks have defaults.
class CTransformFilter;
class CPosPassThru;

class CTransformInputPin : public CBaseInputPin {
    // This lets the filter reach the pin's protected members, and the friend lines in
    // CTransformFilter give the pins the same access to the filter, so a change to a protected
    // member of one class can affect the others.
    friend class CTransformFilter;

protected:
    CTransformFilter* m_pTransformFilter;

public:
    CTransformInputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr, LPCWSTR pName);

    STDMETHODIMP QueryId(LPWSTR* Id) override;

    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT CheckMediaType(const CMediaType* mtIn) override;
    HRESULT SetMediaType(const CMediaType* mt) override;

    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    HRESULT CheckStreaming() override;

    // Gives a reference to the pin's own m_mt, not a copy: it changes when a new type is set, and
    // a change made through it skips CheckMediaType.
    CMediaType& CurrentMediaType() { return m_mt; }
};

class CTransformOutputPin : public CBaseOutputPin {
    friend class CTransformFilter;

protected:
    CTransformFilter* m_pTransformFilter;
    IUnknown* m_pPosition;           // the seeking pass-through, made on first request

public:
    CTransformOutputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr, LPCWSTR pName);
    ~CTransformOutputPin() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;

    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT CheckMediaType(const CMediaType* mtOut) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

    CMediaType& CurrentMediaType() { return m_mt; }
};

class CTransformFilter : public CBaseFilter {
    friend class CTransformInputPin;
    friend class CTransformOutputPin;

public:
    CTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid);
    ~CTransformFilter() override;

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // What a transform supplies.
    virtual HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut);
    virtual HRESULT CheckInputType(const CMediaType* mtIn) = 0;
    virtual HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) = 0;
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) = 0;

    // Optional hooks.
    virtual HRESULT StartStreaming() { return S_OK; }
    virtual HRESULT StopStreaming() { return S_OK; }
    // The default does nothing with the message and answers S_FALSE, where the other default hooks
    // answer S_OK, so a caller can tell that nothing was handled.
    virtual HRESULT AlterQuality(Quality q) { (void)q; return S_FALSE; }
    virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) { (void)direction; (void)pmt; return S_OK; }
    virtual HRESULT CheckConnect(PIN_DIRECTION dir, IPin* pPin) { (void)dir; (void)pPin; return S_OK; }
    virtual HRESULT BreakConnect(PIN_DIRECTION dir) { (void)dir; return S_OK; }
    virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin) { (void)direction; (void)pReceivePin; return S_OK; }

    // Streaming, called by the input pin (under the receive lock).
    virtual HRESULT Receive(IMediaSample* pSample);
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    CCritSec* pStateLock() { return &m_csFilter; }

protected:
    HRESULT InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample);

    BOOL m_bEOSDelivered;
    BOOL m_bSampleSkipped;
    BOOL m_bQualityChanged;
    CCritSec m_csFilter;             // the filter lock
    // Separate from m_csFilter, so holding one does not by itself block a thread that wants the
    // other.
    CCritSec m_csReceive;            // held while a sample goes through
    CTransformInputPin* m_pInput;
    CTransformOutputPin* m_pOutput;
};
