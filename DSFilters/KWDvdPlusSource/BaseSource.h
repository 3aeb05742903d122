// A small framework for pull-style source filters: the filter owns an input stream (a
// reading thread over a byte source), a parser that cuts the bytes into samples, and
// one output pin per stream the parser announces.
#pragma once

#include <streams.h>

#include <atomic>
#include <vector>

#include "DSFThread.h"
#include "DvdPlusInterfaces.h"
#include "DPIfoParser.h"

class CBaseSourceFilter;
class CBaseSourcePin;
class CBaseInputStream;
class CKwAngelsManager;

// The parser's view of one output pin.
class CStreamNotify {
public:
    virtual HRESULT Deliver(const BYTE* pData, LONG cb, REFERENCE_TIME tSample, BOOL bHasTime) = 0;
    virtual HRESULT AddMediaType(const CMediaType* pmt) = 0;
    virtual HRESULT GetConnectionMediaType(AM_MEDIA_TYPE* pmt) = 0;

protected:
    ~CStreamNotify() = default;
};

// The parser's sink for new pins.
class CParserNotify {
public:
    virtual HRESULT CreatePin(LPCWSTR pName, int streamId, int subStreamId, CStreamNotify** ppNotify) = 0;

protected:
    ~CParserNotify() = default;
};

class CBaseParser {
public:
    virtual ~CBaseParser() = default;
    virtual HRESULT Scan(CBaseInputStream* pStream, const std::vector<dvdnav::DPSubpictureName>* pNames,
                         const CKwAngelsManager* pAngles) = 0;
    virtual void ReadSizes(LONG* pBlockSize, LONG* pBlockCount) = 0;
    virtual void RefreshDelivery() = 0;
    virtual void RestartTimeStamps() = 0;
    virtual void SetSegment(const REFERENCE_TIME* pStart, const REFERENCE_TIME* pStop, const double* pRate) = 0;
    // A position was set through IMediaSeeking (not only the selection's start read).
    virtual void OnSeek() = 0;
    virtual HRESULT FindNavTime(const BYTE* pData, LONG cb, REFERENCE_TIME* pTime, LONG* pOffset) = 0;
    // bFinal: no bytes follow the buffer (the end of the selection).
    virtual HRESULT Parse(const BYTE* pData, LONG cb, LONG* pConsumed, BOOL* pCurrentAngle, BOOL bFinal) = 0;
    virtual void Reset() = 0;
};

// The byte source of the input stream.
class CParseReader {
public:
    virtual HRESULT GetTotalSize(LONGLONG* pSize) = 0;
    virtual HRESULT SetPosition(LONGLONG pos) = 0;
    virtual HRESULT Read(BYTE* pBuffer, LONG cb) = 0;
    virtual HRESULT GetPosition(LONGLONG* pPos) = 0;
    virtual HRESULT OnStartThread() = 0;
    virtual HRESULT Hook1() { return S_OK; }
    virtual HRESULT Hook2() { return S_OK; }
    virtual HRESULT ThreadStep() = 0;
    virtual HRESULT GetDuration(LONGLONG* pDuration) = 0;
    virtual HRESULT GetByteRange(LONGLONG* pFirst, LONGLONG* pLast) { (void)pFirst; (void)pLast; return E_NOTIMPL; }
    virtual HRESULT ReadCount(BYTE* pBuffer, LONG cb, LONG* pRead) = 0;

protected:
    ~CParseReader() = default;
};

// Reads the source in large blocks on its own thread and offers them as a window.
class CBaseInputStream : public CDSFThread, public CParseReader {
public:
    explicit CBaseInputStream(CBaseSourceFilter* pFilter);
    ~CBaseInputStream() override;

    HRESULT StartThread();
    HRESULT StopThread();
    HRESULT SetupBuffer(LONG blockSize, LONG blockCount, LONG alignment);
    // The window: at most one block of valid bytes from the consumed offset on.
    HRESULT GetWindow(const BYTE** ppData, LONG* pcb);
    HRESULT Consume(LONG cb);
    HRESULT Refill();
    BOOL ReadyToStream() { return TRUE; }
    void ResetStream();
    HRESULT SetPositionAndRefill(LONGLONG pos);
    // True when no bytes follow the valid part of the buffer.
    BOOL AtEnd() const { return m_bEnd; }
    LONG ValidRemaining() const { return m_cbValid - m_cbOffset; }
    bool StopRequested() const { return m_bStop; }
    CBaseSourceFilter* Filter() const { return m_pFilter; }

protected:
    DWORD ThreadProc() override;
    HRESULT TopUp();

    std::atomic<bool> m_bStop{false};
    LONGLONG m_llPosition = 0;
    LONGLONG m_llTotal = 0;
    BYTE* m_pBuffer = nullptr;
    LONG m_cbCapacity = 0;
    LONG m_cbWindow = 0;
    LONG m_cbOffset = 0;
    LONG m_cbValid = 0;        // valid bytes from the buffer's start
    BOOL m_bEnd = FALSE;
    LONG m_cbBlock = 0;
    LONG m_cBlocks = 0;
    CCritSec m_csStream;
    CBaseSourceFilter* m_pFilter;
};

// The output pin: offers the parser's types, delivers through an output queue, answers
// seeking for the whole filter (one pin only) and tells its stream identity.
class CBaseSourcePin : public CBaseOutputPin, public IMediaSeeking, public IDvdPlusPinInfo {
    friend class CBaseSourceFilter;

public:
    CBaseSourcePin(CBaseSourceFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName, int streamId,
                   int subStreamId);
    ~CBaseSourcePin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // A pin that has left its filter answers these with a failure.
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT DeliverEndOfStream() override;
    HRESULT DeliverBeginFlush() override;
    HRESULT DeliverEndFlush() override;
    HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    void SendAnyway();
    void SetDiscontinuity() { m_bDiscontinuity = TRUE; }
    void ForgetNewSegment() { m_bNewSegmentSent = FALSE; }
    void SetSeeking(BOOL b) { m_bSeeking = b; }
    BOOL IsSeeking() const { return m_bSeeking; }
    void SetPalette(const BYTE palette[16][4]) { memcpy(m_Palette, palette, sizeof(m_Palette)); }
    int StreamId() const { return m_StreamId; }
    int SubStreamId() const { return m_SubStreamId; }
    LONGLONG SampleCount() const { return m_cSamples; }
    CStreamNotify* StreamNotify() { return &m_Notify; }
    void Detach();   // leaves the filter: later calls fail cleanly
    CBaseSourceFilter* Source();

    // IMediaSeeking
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double* pdRate) override;
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;

    // IDvdPlusPinInfo
    STDMETHODIMP GetVideoInfo(DvdVideoStreamInfo* pInfo) override;
    STDMETHODIMP GetAudioInfo(DvdAudioStreamInfo* pInfo) override;
    STDMETHODIMP GetSubpictureInfo(DvdSubpictureInfo* pInfo) override;

private:
    class CImplStreamNotify : public CStreamNotify {
    public:
        explicit CImplStreamNotify(CBaseSourcePin* p) : m_pPin(p) {}
        HRESULT Deliver(const BYTE* pData, LONG cb, REFERENCE_TIME t, BOOL bHasTime) override {
            return m_pPin->DeliverData(pData, cb, t, bHasTime);
        }
        HRESULT AddMediaType(const CMediaType* pmt) override { return m_pPin->AddOfferedType(pmt); }
        HRESULT GetConnectionMediaType(AM_MEDIA_TYPE* pmt) override { return m_pPin->ConnectionMediaType(pmt); }

    private:
        CBaseSourcePin* m_pPin;
    };

    HRESULT DeliverData(const BYTE* pData, LONG cb, REFERENCE_TIME t, BOOL bHasTime);
    HRESULT AddOfferedType(const CMediaType* pmt);
    // Samples go to the output queue a batch at a time (one wake of its thread each).
    HRESULT FlushPending();
    void DropPending();

    LONG m_lListSize = 800;
    LONG m_lBatchSize = 20;
    LONG m_lBatch = 20;   // the batch for the connection's allocator (DecideBufferSize)
    LONG m_cBuffers = 800;
    LONG m_cbBuffer = 2560;
    std::atomic<BOOL> m_bSeeking{FALSE};
    std::atomic<BOOL> m_bNewSegmentSent{FALSE};
    int m_StreamId;
    int m_SubStreamId;
    REFERENCE_TIME m_tStop = 0;
    REFERENCE_TIME m_tLastEnd = 0;
    BYTE m_Palette[16][4];
    LONGLONG m_cSamples = 0;
    CImplStreamNotify m_Notify;
    // The filter; null once the pin has left it. Read through Source(), once per call.
    CBaseSourceFilter* m_pSource;
    CCritSec m_csSource;
    std::atomic<BOOL> m_bDiscontinuity{TRUE};
    COutputQueue* m_pQueue = nullptr;
    std::vector<CMediaType*> m_Types;
    std::atomic<LONG> m_cOwnRef{0};
    CCritSec m_csPending;
    CCritSec m_csDetached;   // the pin's lock once it has left its filter
    IMediaSample* m_Pending[20] = {};
    LONG m_cPending = 0;
};

class CBaseSourceFilter : public CBaseFilter {
    friend class CBaseSourcePin;
    friend class CBaseInputStream;

public:
    CBaseSourceFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid, HRESULT* phr);
    ~CBaseSourceFilter() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // The framework's operations.
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);
    virtual HRESULT StartReading();
    virtual HRESULT Prepare();
    virtual HRESULT ProcessNextBlock();
    virtual HRESULT Build(const CKwAngelsManager* pAngles);
    virtual CBaseParser* CreateParser() = 0;
    virtual void DestroyParser();

    HRESULT SetPositions(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);
    void GetPositions(REFERENCE_TIME* pStart, REFERENCE_TIME* pStop, double* pRate);
    void SetStopOnly(REFERENCE_TIME tStop);
    HRESULT SeekToTime(REFERENCE_TIME t);
    void RemoveAllPins();
    void SendAnyway();
    LONGLONG Duration();
    BOOL RequestSeekingOwner(CBaseSourcePin* pPin);
    void ReleaseSeekingOwner(CBaseSourcePin* pPin);
    void ElectSeekingPin();
    CBaseInputStream* InputStream() const { return m_pInput; }
    CBaseParser* Parser() const { return m_pParser; }
    CCritSec* FilterLock() { return &m_csFilter; }
    double Rate();
    void SetRateValue(double r);

protected:
    class CImplParserNotify : public CParserNotify {
    public:
        explicit CImplParserNotify(CBaseSourceFilter* p) : m_pFilter(p) {}
        HRESULT CreatePin(LPCWSTR pName, int streamId, int subStreamId, CStreamNotify** ppNotify) override;

    private:
        CBaseSourceFilter* m_pFilter;
    };

    std::vector<CBaseSourcePin*> SnapshotPins();   // with a reference on each

    const std::vector<dvdnav::DPSubpictureName>* m_pNames = nullptr;
    std::vector<dvdnav::DPSubpictureName> m_Names;
    CBaseInputStream* m_pInput = nullptr;
    std::vector<CBaseSourcePin*> m_Pins;
    CCritSec m_csFilter;
    CCritSec m_csPins;
    // Lock order: m_csFilter, m_csSeekOp, m_csPins, m_csSeek. The reading thread takes
    // only m_csPins and m_csSeek, so a holder of m_csFilter or m_csSeekOp may join it.
    CCritSec m_csSeekOp;   // serialises seeks and state changes
    CCritSec m_csSeek;     // the segment values and the seeking pin
    REFERENCE_TIME m_tSegStart = 0;
    REFERENCE_TIME m_tSegStop = 0x7FFFFFFFFFFFFFFFLL;
    double m_dRate = 1.0;
    BYTE* m_pProbe = nullptr;
    LONG m_cbProbe = 0x80000;
    int m_nProbeSteps = 3000;
    CBaseSourcePin* m_pSeekingPin = nullptr;
    CBaseParser* m_pParser = nullptr;
    CImplParserNotify m_ParserNotify;
    BOOL m_bCurrentAngle = TRUE;
};
