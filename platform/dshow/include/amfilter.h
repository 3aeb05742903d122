// Filters, pins, enumerators, media samples and the memory allocator.
#pragma once
#include <windows.h>
#include <strmif.h>
#include "combase.h"
#include "wxutil.h"
#include "mtype.h"
#include "reftime.h"

// Provides the base classes from which DirectShow filters are built. A filter presents its pins by
// index, and enumerators walk them and their media types, using version counters to notice
// changes. Connecting two pins settles a media type and then an allocator; after that the output
// pin takes samples from the allocator and hands them to the peer's IMemInputPin. A sample returns
// to its allocator when its last reference goes. Filter and pins share one lock for state and
// connections, while an allocator guards its free list with its own.
class CBasePin;
class CBaseFilter;
class CEnumPins;
class CEnumMediaTypes;
class CBaseAllocator;
class CMediaSample;

// ---- filter ----------------------------------------------------------------------------
class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
    // CBasePin::IsStopped reads m_State directly.
    friend class CBasePin;
    friend class CEnumPins;

protected:
    FILTER_STATE m_State;
    IReferenceClock* m_pClock;       // held with a reference
    CRefTime m_tStart;               // stream time offset of the last Run
    CLSID m_clsid;
    // Passed in as a pointer, so it must exist for as long as the filter and its pins use it.
    CCritSec* m_pLock;               // the filter lock (owned by the derived filter)
    WCHAR* m_pName;                  // name given by JoinFilterGraph
    IFilterGraph* m_pGraph;          // no reference: the graph owns the filter
    IMediaEventSink* m_pSink;        // no reference, likewise
    // Compared by pin enumerators with the value they noted; raise it whenever the set of pins
    // changes.
    LONG m_PinVersion;

public:
    CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid);
    CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT* phr);
    ~CBaseFilter() override;

    // Sends the public IUnknown calls to the outer object when the filter is aggregated; the
    // NonDelegating methods are the filter's own.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPersist
    STDMETHODIMP GetClassID(CLSID* pClsID) override;

    // IMediaFilter
    STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;
    // A null clock is valid and means running without one, so code that uses m_pClock has to allow
    // for null.
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    // tStart is the reference time at which stream time is zero, not a position in the media.
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    // The graph pointer in the result carries a reference for the caller to release, although the
    // filter holds none itself.
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    // A null graph means the filter is leaving. As the graph is held without a reference, that
    // call has to come before the graph is gone.
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

    // IAMovieSetup
    STDMETHODIMP Register() override;
    STDMETHODIMP Unregister() override;

    // Valid indexes for GetPin run from 0 to this count less one.
    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int n) = 0;
    virtual LONG GetPinVersion() { return m_PinVersion; }
    // Interlocked, so raising the version does not need the filter lock.
    void IncrementPinVersion() { InterlockedIncrement(&m_PinVersion); }

    // Stream time is the clock's time less the start given to Run: a clock at 50 s and a start of
    // 47 s give 3 s.
    virtual HRESULT StreamTime(CRefTime& rtStream);
    // Paused counts as active, as well as running. This takes the filter lock, so it waits while
    // another thread holds it; IsStopped does not.
    BOOL IsActive() { CAutoLock l(m_pLock); return m_State != State_Stopped; }
    BOOL IsStopped() { return m_State == State_Stopped; }

    HRESULT NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);
    // Adds no reference, so the caller must not release the result.
    IFilterGraph* GetFilterGraph() { return m_pGraph; }
    HRESULT ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt);

    // Null means there is no registration data; a filter that registers itself overrides this.
    virtual const AMOVIESETUP_FILTER* GetSetupData() { return NULL; }
};

// ---- pin enumerator --------------------------------------------------------------------
class CEnumPins : public IEnumPins {
    int m_Position;
    int m_PinCount;
    CBaseFilter* m_pFilter;   // with a reference
    LONG m_Version;
    volatile LONG m_cRef;

    // An enumerator made at version 4 is out of step once the filter reports 5.
    BOOL AreWeOutOfSync() { return m_pFilter->GetPinVersion() != m_Version; }
    STDMETHODIMP Refresh();

public:
    CEnumPins(CBaseFilter* pFilter, CEnumPins* pEnumPins);
    virtual ~CEnumPins();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // Returned pins carry references for the caller to release. With three pins, asking for two
    // twice yields two and then one, the second time with S_FALSE. pcFetched may be null only when
    // one pin is asked for.
    STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cPins) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** ppEnum) override;
};

// ---- media type enumerator -------------------------------------------------------------
class CEnumMediaTypes : public IEnumMediaTypes {
    int m_Position;
    CBasePin* m_pPin;         // with a reference (on the pin's filter)
    LONG m_Version;
    volatile LONG m_cRef;

    // Cannot be written inline here as in CEnumPins, because CBasePin is only declared so far.
    BOOL AreWeOutOfSync();

public:
    CEnumMediaTypes(CBasePin* pPin, CEnumMediaTypes* pEnumMediaTypes);
    virtual ~CEnumMediaTypes();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // The caller owns the returned structures and frees both them and their format blocks.
    STDMETHODIMP Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cMediaTypes) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes** ppEnum) override;
};

// ---- pin -------------------------------------------------------------------------------
// A pin's lifetime is its filter's: AddRef and Release go to the filter.
class CBasePin : public CUnknown, public IPin, public IQualityControl {
protected:
    WCHAR* m_pName;
    // Null while unconnected; IsConnected tests nothing else.
    IPin* m_Connected;               // the peer, with a reference
    PIN_DIRECTION m_dir;
    CCritSec* m_pLock;               // the filter lock
    bool m_bRunTimeError;
    bool m_bCanReconnectWhenActive;
    bool m_bTryMyTypesFirst;
    // Needed for the pin's whole life: IsStopped reads the state through it, and the reference
    // counting goes there.
    CBaseFilter* m_pFilter;
    IQualityControl* m_pQSink;       // no reference
    // The counterpart of the filter's pin version, for media type enumerators.
    LONG m_TypeVersion;
    CMediaType m_mt;                 // the connection's type
    CRefTime m_tStart;               // the last NewSegment
    CRefTime m_tStop;
    // 1.0 is normal speed.
    double m_dRate;

    void DisplayPinInfo(IPin*) {}
    void DisplayTypeInfo(IPin*, const CMediaType*) {}

    HRESULT AttemptConnection(IPin* pReceivePin, const CMediaType* pmt);
    // pmt may be null or partial and then acts as a filter on the enumerated types: a video major
    // type with a null subtype leaves the subtype open.
    HRESULT TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum);
    HRESULT AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt);

public:
    CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName,
             PIN_DIRECTION dir);
    ~CBasePin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // The pin has no count of its own that could reach zero, so the filter has to delete its pins
    // itself.
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // IPin
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    // Called on the input pin by the connecting output pin. An error here refuses the type, and
    // the connector may propose another.
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    // Ends this side only; the graph disconnects the peer with a call of its own.
    STDMETHODIMP Disconnect() override;
    // The peer comes back with a reference, unlike from GetConnected.
    STDMETHODIMP ConnectedTo(IPin** pPin) override;
    // Fills in a copy, whose format block the caller has to free.
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    // The filter in the result carries a reference that the caller releases.
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    // Refusal is S_FALSE, which is a success code, so compare with S_OK instead of using
    // SUCCEEDED.
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    STDMETHODIMP EndOfStream() override;
    // Left to the derived classes, since a flush travels downstream: an input pin takes part in
    // it, while for an output pin the call is a mistake.
    STDMETHODIMP BeginFlush() override = 0;
    STDMETHODIMP EndFlush() override = 0;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // IQualityControl
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;
    STDMETHODIMP SetSink(IQualityControl* piqc) override;

    BOOL IsConnected() const { return m_Connected != NULL; }
    IPin* GetConnected() const { return m_Connected; }
    BOOL IsStopped() const { return m_pFilter->m_State == State_Stopped; }
    LPWSTR Name() const { return m_pName; }
    BOOL CanReconnectWhenActive() const { return m_bCanReconnectWhenActive; }
    void SetReconnectWhenActive(bool bCan) { m_bCanReconnectWhenActive = bCan; }

    virtual LONG GetMediaTypeVersion() { return m_TypeVersion; }
    // Call this when the offered types change, so that existing enumerators can tell that they are
    // outdated.
    void IncrementTypeVersion() { InterlockedIncrement(&m_TypeVersion); }

    // Connection hooks.
    virtual HRESULT Active() { return S_OK; }
    // The reverse of Active: Active belongs to leaving the stopped state, Inactive to returning to
    // it.
    virtual HRESULT Inactive() { return S_OK; }
    virtual HRESULT Run(REFERENCE_TIME tStart) { (void)tStart; return S_OK; }
    // S_OK alone accepts the type; S_FALSE is a refusal too.
    virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
    virtual HRESULT SetMediaType(const CMediaType* pmt);
    virtual HRESULT CheckConnect(IPin* pPin);
    // Undoes CheckConnect. It also runs after a failed attempt, so an override must cope with a
    // connection that was only half made.
    virtual HRESULT BreakConnect() { return S_OK; }
    // The last step of connecting, with the type already set; a failure here gives the connection
    // up.
    virtual HRESULT CompleteConnect(IPin* pReceivePin) { (void)pReceivePin; return S_OK; }
    // Positions count from 0, and the enumeration ends at the first one for which no type is
    // supplied.
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);
    virtual HRESULT DisconnectInternal();

    REFERENCE_TIME CurrentStopTime() const { return m_tStop; }
    REFERENCE_TIME CurrentStartTime() const { return m_tStart; }
    double CurrentRate() const { return m_dRate; }
};

// ---- output pin ------------------------------------------------------------------------
class CBaseOutputPin : public CBasePin {
protected:
    IMemAllocator* m_pAllocator;
    IMemInputPin* m_pInputPin;       // the peer's transport, with a reference

public:
    CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);
    ~CBaseOutputPin() override;

    // Adds the choice of allocator to the connection, so an override that does not call this
    // leaves the pin without buffers.
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // Settles on an allocator that both sides can use and tells the input pin of it through
    // NotifyAllocator.
    virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** pAlloc);
    // The derived pin requests buffer count and size from pAlloc here. The allocator may grant
    // other values, so check what it returns as actual.
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* ppropInputRequest) = 0;
    // May block until a sample is free. The sample comes with a reference, which the caller gives
    // up after delivering it.
    virtual HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime, DWORD dwFlags);
    // S_FALSE from the peer means that it wants no more data, so a sending loop has to test for
    // S_OK.
    virtual HRESULT Deliver(IMediaSample* pSample);
    virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT Active() override;
    // Decommitting the allocator here frees a thread that is blocked waiting for a buffer, which
    // lets a streaming thread be joined afterwards.
    HRESULT Inactive() override;

    // Input-side calls make no sense on an output pin.
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    virtual HRESULT DeliverEndOfStream();
    // Send this before stopping the streaming thread, as it makes the peer let go of blocked
    // calls, and send DeliverEndFlush once no old data can follow.
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);
};

// ---- input pin -------------------------------------------------------------------------
class CBaseInputPin : public CBasePin, public IMemInputPin {
protected:
    IMemAllocator* m_pAllocator;
    // When set, the samples' contents must not be changed in place, because others may still use
    // them.
    BYTE m_bReadOnly;
    // Set by the thread that flushes while the streaming thread may be in Receive.
    volatile BYTE m_bFlushing;
    AM_SAMPLE2_PROPERTIES m_SampleProps;   // of the sample in Receive
    // The copy of a sample's new media type that Receive asked a sample without
    // IMediaSample2 for: owned here, valid until the next Receive or Inactive.
    AM_MEDIA_TYPE* m_pSampleTypeCopy = NULL;
    void FreeSampleTypeCopy();

public:
    CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMemInputPin
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    // The output pin has the final say: this allocator may differ from the one GetAllocator
    // offered.
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    // Runs on the upstream streaming thread. The sample remains the caller's, so an override that
    // keeps it after returning needs its own reference.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    // nSamplesProcessed tells how many were taken, which can be fewer than nSamples when one is
    // refused.
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) override;
    // S_FALSE promises that Receive does not block; S_OK means that it might.
    STDMETHODIMP ReceiveCanBlock() override;

    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    BOOL IsReadOnly() const { return m_bReadOnly; }
    BOOL IsFlushing() const { return m_bFlushing; }
    // Tells whether data may be taken now; a derived Receive goes on only when the result is S_OK.
    virtual HRESULT CheckStreaming();
    HRESULT PassNotify(Quality& q);
    AM_SAMPLE2_PROPERTIES* SampleProps() { return &m_SampleProps; }

    HRESULT BreakConnect() override;
    HRESULT Inactive() override;
};

// An input pin of a renderer: sends EC_COMPLETE at end of stream once the filter runs.
class CRenderedInputPin : public CBaseInputPin {
    CCritSec m_csComplete;           // guards the three flags below
    BOOL m_bAtEndOfStream;
    // Keeps EC_COMPLETE from being sent twice for one stream.
    BOOL m_bCompleteNotified;
    BOOL m_bRunSeen;                 // Run reached the pin since the last activation

    // End of stream can arrive while the filter is still paused, so both EndOfStream and Run can
    // be the event that completes the condition.
    void DoCompleteHandling();

public:
    CRenderedInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);

    STDMETHODIMP EndOfStream() override;
    // A flush discards the old end of stream, so that data after a seek can complete again.
    STDMETHODIMP EndFlush() override;
    HRESULT Active() override;
    HRESULT Run(REFERENCE_TIME tStart) override;
};

// ---- media sample ----------------------------------------------------------------------
class CMediaSample : public IMediaSample2 {
    friend class CBaseAllocator;
    friend class CMemAllocator;

protected:
    static constexpr DWORD Sample_MediaTimeValid = 0x10000000;   // beside the AM_SAMPLE_* flags

    DWORD m_dwFlags;
    DWORD m_dwTypeSpecificFlags;
    LPBYTE m_pBuffer;
    // Bytes in use, at most m_cbBuffer.
    LONG m_lActual;
    LONG m_cbBuffer;
    CBaseAllocator* m_pAllocator;
    // Meaningful only while the sample is free.
    CMediaSample* m_pNext;           // free list of the allocator
    REFERENCE_TIME m_Start;
    REFERENCE_TIME m_End;
    LONGLONG m_MediaStart;
    // A media time from 1000 to 1500 is kept as 1000 and 500, so the span has to fit in 32 bits.
    LONG m_MediaEnd;                 // difference to m_MediaStart
    // Null when the sample brings no change of type.
    AM_MEDIA_TYPE* m_pMediaType;
    DWORD m_dwStreamId;

public:
    volatile LONG m_cRef;

    CMediaSample(LPCTSTR pName, CBaseAllocator* pAllocator, HRESULT* phr, LPBYTE pBuffer = NULL, LONG length = 0);
    virtual ~CMediaSample();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    // At zero the sample goes back to its allocator for reuse instead of being deleted.
    STDMETHODIMP_(ULONG) Release() override;

    HRESULT SetPointer(BYTE* ptr, LONG cBytes);

    STDMETHODIMP GetPointer(BYTE** ppBuffer) override;
    STDMETHODIMP_(LONG) GetSize() override;
    STDMETHODIMP GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    // A null start clears the times, and a null end leaves a sample with just a start.
    STDMETHODIMP SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    STDMETHODIMP IsSyncPoint() override;
    STDMETHODIMP SetSyncPoint(BOOL bIsSyncPoint) override;
    STDMETHODIMP IsPreroll() override;
    STDMETHODIMP SetPreroll(BOOL bIsPreroll) override;
    STDMETHODIMP_(LONG) GetActualDataLength() override;
    STDMETHODIMP SetActualDataLength(LONG lActual) override;
    // S_FALSE and a null pointer mean the type is unchanged; otherwise the caller frees the
    // returned copy.
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
    STDMETHODIMP IsDiscontinuity() override;
    STDMETHODIMP SetDiscontinuity(BOOL bDiscontinuity) override;
    STDMETHODIMP GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;
    STDMETHODIMP SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;

    // IMediaSample2
    STDMETHODIMP GetProperties(DWORD cbProperties, BYTE* pbProperties) override;
    // cbProperties may be smaller than the structure; only the fields that lie within it are
    // exchanged.
    STDMETHODIMP SetProperties(DWORD cbProperties, const BYTE* pbProperties) override;
};

// ---- allocators ------------------------------------------------------------------------
class CBaseAllocator : public CUnknown, public IMemAllocator {
    friend class CMediaSample;

protected:
    CCritSec m_cs;                   // guards everything below
    CMediaSample* m_pFree;           // free samples (single list)
    LONG m_lFree;                    // how many are free
    CONDITION_VARIABLE m_cvFree;     // GetBuffer waits on this with m_cs (a sample back, a decommit)
    LONG m_lWaiting;                 // threads waiting in GetBuffer (each counts itself)
    LONG m_lCount;                   // requested buffer count
    // Can differ from m_lCount, as a request creates no samples until Alloc runs.
    LONG m_lAllocated;               // samples that exist
    LONG m_lSize;
    LONG m_lAlignment;
    LONG m_lPrefix;
    BOOL m_bChanged;                 // properties changed since the last Alloc
    BOOL m_bCommitted;
    // Set when a decommit finds samples still in use; the decommit is finished when the last of
    // them returns.
    BOOL m_bDecommitInProgress;


    // Call with m_cs held. The sample pushed last becomes the head of the list.
    void PushFree(CMediaSample* p) { p->m_pNext = m_pFree; m_pFree = p; ++m_lFree; }
    CMediaSample* PopFree();
    void NotifySample();             // wakes a waiter, if any (m_cs held)

    virtual HRESULT Alloc();         // creates the samples (m_cs held)
    virtual void Free() = 0;         // all samples are free again after a decommit (m_cs held)

public:
    CBaseAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, BOOL bEvent = TRUE, BOOL fEnableReleaseCallback = FALSE);
    ~CBaseAllocator() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // To be called while decommitted and with no samples in use; the new values take effect at the
    // next Commit.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Commit() override;
    // Makes waiting GetBuffer calls fail, while samples already handed out stay valid until
    // released.
    STDMETHODIMP Decommit() override;
    // Waits while no sample is free, unless AM_GBF_NOWAIT is given; fails when the allocator is
    // not committed.
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                           DWORD dwFlags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

    BOOL IsCommitted() const { return m_bCommitted; }
};

// Samples in one block of memory, kept across commit cycles until the properties change.
class CMemAllocator : public CBaseAllocator {
protected:
    LPBYTE m_pBuffer;
    HRESULT Alloc() override;
    // Does nothing, so the memory survives a decommit and the next Commit can use it again;
    // ReallyFree is what gives it up.
    void Free() override {}
    void ReallyFree();

public:
    CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CMemAllocator() override;

    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
};

// Creates a memory allocator with one reference.
HRESULT WINAPI CreateMemoryAllocator(IMemAllocator** ppAllocator);
