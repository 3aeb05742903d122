// A plain media sample for feeding the stream objects outside a filter graph (test
// programs and tools): its own buffer, times and sync-point flag.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>

#include <cstring>
#include <vector>

// A reference-counted sample that lives on the heap. The constructor fixes the data size and
// whether start and stop times exist; later just the bytes, the time values and the sync flag can
// change. Setters that it does not support return E_NOTIMPL.
class FakeMediaSample final : public IMediaSample {
public:
    // Copies the bytes, so the caller may free or reuse its buffer right after this.
    FakeMediaSample(const void* data, long size, bool hasStart, REFERENCE_TIME start, bool hasStop,
                    REFERENCE_TIME stop, bool sync = true)
        : m_data(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size),
          m_hasStart(hasStart), m_hasStop(hasStop), m_start(start), m_stop(stop), m_sync(sync)
    {
    }
    // A value of 1 means that the pool's own reference is the last one, so the sample can be
    // filled again.
    LONG refs() const { return m_ref; }
    // For pools that reuse a sample once nobody else holds it.
    BYTE* data() { return m_data.data(); }
    // Changes the values but not the flags: a sample built without a start time still reports that
    // it has none.
    void setTimes(REFERENCE_TIME start, REFERENCE_TIME stop)
    {
        m_start = start;
        m_stop = stop;
    }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMediaSample) {
            *ppv = static_cast<IMediaSample*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&m_ref)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // Uses the returned value and does not read m_ref again, since another thread may release
        // the object in between.
        LONG r = InterlockedDecrement(&m_ref);
        if (r == 0)
            delete this;
        return ULONG(r);
    }

    // IMediaSample
    STDMETHODIMP GetPointer(BYTE** pp) override
    {
        if (!pp)
            return E_POINTER;
        *pp = m_data.empty() ? nullptr : m_data.data();
        return S_OK;
    }
    STDMETHODIMP_(long) GetSize() override { return long(m_data.size()); }
    STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override
    {
        // Without a start time, a stop time is not reported either.
        if (!m_hasStart)
            return VFW_E_SAMPLE_TIME_NOT_SET;
        *start = m_start;
        // With no stop time the caller still gets a usable one: a start of 400,000 gives a stop of
        // 400,001, with a success code that tells the difference.
        if (!m_hasStop) {
            *stop = m_start + 1;
            return VFW_S_NO_STOP_TIME;
        }
        *stop = m_stop;
        return S_OK;
    }
    STDMETHODIMP SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_NOTIMPL; }
    STDMETHODIMP IsSyncPoint() override { return m_sync ? S_OK : S_FALSE; }
    STDMETHODIMP SetSyncPoint(BOOL b) override
    {
        m_sync = b != FALSE;
        return S_OK;
    }
    STDMETHODIMP IsPreroll() override { return S_FALSE; }
    STDMETHODIMP SetPreroll(BOOL) override { return E_NOTIMPL; }
    // The whole buffer counts as data, so this equals GetSize.
    STDMETHODIMP_(long) GetActualDataLength() override { return long(m_data.size()); }
    STDMETHODIMP SetActualDataLength(long) override { return E_NOTIMPL; }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** mt) override
    {
        if (mt)
            *mt = nullptr;
        // S_FALSE with a null type means that the format has not changed since the sample before.
        return S_FALSE;
    }
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP IsDiscontinuity() override { return S_FALSE; }
    STDMETHODIMP SetDiscontinuity(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
    STDMETHODIMP SetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }

private:
    // Private, so that a sample on the stack or a direct delete does not compile; Release is the
    // way to free it.
    ~FakeMediaSample() = default;
    // The creator holds the first reference and must release it.
    volatile LONG m_ref = 1;
    std::vector<BYTE> m_data;
    bool m_hasStart, m_hasStop;
    REFERENCE_TIME m_start, m_stop;
    bool m_sync;
};
