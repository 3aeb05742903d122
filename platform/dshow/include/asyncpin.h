// An output pin of the pull model: the downstream filter (a parser) reads the pin's byte
// stream through IAsyncReader, at positions of its own choosing, instead of receiving samples.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <deque>
#include "amfilter.h"

// The derived pin says what the stream holds (ReadAt, GetLength) and offers its media types
// (CheckMediaType, GetMediaType). Reads may come from any thread, also while another thread
// holds the filter lock inside Connect, so ReadAt must not take the filter lock.
class CAsyncOutputPin : public CBasePin, public IAsyncReader {
public:
    CAsyncOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);
    ~CAsyncOutputPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // The peer must read through IAsyncReader: it queries the interface itself.
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;

    // IAsyncReader
    STDMETHODIMP RequestAllocator(IMemAllocator* pPreferred, ALLOCATOR_PROPERTIES* pProps,
                                  IMemAllocator** ppActual) override;
    STDMETHODIMP Request(IMediaSample* pSample, DWORD_PTR dwUser) override;
    STDMETHODIMP WaitForNext(DWORD dwTimeout, IMediaSample** ppSample, DWORD_PTR* pdwUser) override;
    STDMETHODIMP SyncReadAligned(IMediaSample* pSample) override;
    STDMETHODIMP SyncRead(LONGLONG llPosition, LONG lLength, BYTE* pBuffer) override;
    STDMETHODIMP Length(LONGLONG* pTotal, LONGLONG* pAvailable) override;
    // IAsyncReader's flush. IPin's methods of the same signature share it: nobody flushes an
    // output pin through IPin.
    STDMETHODIMP BeginFlush(void) override;
    STDMETHODIMP EndFlush(void) override;

protected:
    // Reads up to `length` bytes at `position` into `buffer`; *pRead gets the count.
    // S_OK when all were read, S_FALSE at the end of the stream, a failure otherwise.
    virtual HRESULT ReadAt(LONGLONG position, LONG length, BYTE* buffer, LONG* pRead) = 0;
    virtual HRESULT GetLength(LONGLONG* pTotal) = 0;

private:
    struct Pending {
        IMediaSample* sample;   // with a reference
        DWORD_PTR user;
    };
    HRESULT ReadSample(IMediaSample* pSample);

    CCritSec m_csQueue;          // guards the queue and the flushing flag
    std::deque<Pending> m_queue;
    bool m_bFlushing;
    HANDLE m_hWork;              // manual event: a request waits, or flushing
};
