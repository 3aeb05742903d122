// CBaseInputPin::Receive with samples that change the media type mid-stream: through
// IMediaSample2 and through a plain IMediaSample (which hands out a copy of the type).
#include <gtest/gtest.h>

#include "testutil.h"

namespace {

// A COM object that counts its references: put into a media type's pUnk, it shows whether
// every copy of that type was freed.
class CountedUnknown : public IUnknown {
public:
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!IsEqualIID(riid, IID_IUnknown)) {
            *ppv = NULL;
            return E_NOINTERFACE;
        }
        *ppv = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs); }
    STDMETHODIMP_(ULONG) Release() override { return InterlockedDecrement(&refs); }
};

// A sample with IMediaSample only (no IMediaSample2), optionally carrying a new type.
class PlainSample : public IMediaSample {
public:
    BYTE data[64] = {};
    const AM_MEDIA_TYPE* type = NULL;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IMediaSample) || IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<IMediaSample*>(this);
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetPointer(BYTE** pp) override { *pp = data; return S_OK; }
    STDMETHODIMP_(long) GetSize() override { return sizeof data; }
    STDMETHODIMP GetTime(REFERENCE_TIME* t0, REFERENCE_TIME* t1) override
    {
        *t0 = 0;
        *t1 = 10;
        return S_OK;
    }
    STDMETHODIMP SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return S_OK; }
    STDMETHODIMP IsSyncPoint() override { return S_OK; }
    STDMETHODIMP SetSyncPoint(BOOL) override { return S_OK; }
    STDMETHODIMP IsPreroll() override { return S_FALSE; }
    STDMETHODIMP SetPreroll(BOOL) override { return S_OK; }
    STDMETHODIMP_(long) GetActualDataLength() override { return sizeof data; }
    STDMETHODIMP SetActualDataLength(long) override { return S_OK; }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** pp) override
    {
        *pp = type ? CreateMediaType(type) : NULL;
        return type ? S_OK : S_FALSE;
    }
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE*) override { return S_OK; }
    STDMETHODIMP IsDiscontinuity() override { return S_FALSE; }
    STDMETHODIMP SetDiscontinuity(BOOL) override { return S_OK; }
    STDMETHODIMP GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
    STDMETHODIMP SetMediaTime(LONGLONG*, LONGLONG*) override { return S_OK; }
};

// An input pin that accepts 16-bit PCM audio only, streaming as soon as it exists.
class PcmOnlyPin : public CBaseInputPin {
public:
    PcmOnlyPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseInputPin(TEXT("pcm in"), filter, lock, phr, L"In")
    {
    }
    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        return IsEqualGUID(*mt->Type(), MEDIATYPE_Audio) && IsEqualGUID(*mt->Subtype(), MEDIASUBTYPE_PCM)
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckStreaming() override { return m_bRunTimeError ? VFW_E_RUNTIME_ERROR : S_OK; }
    void ClearError() { m_bRunTimeError = false; }
};

class OnePinFilter : public CBaseFilter {
public:
    CCritSec lock;
    PcmOnlyPin* pin = nullptr;
    OnePinFilter() : CBaseFilter(TEXT("one pin"), NULL, &lock, GUID_NULL)
    {
        HRESULT hr = S_OK;
        pin = new PcmOnlyPin(this, &lock, &hr);
    }
    ~OnePinFilter() override { delete pin; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? pin : nullptr; }
};

struct TypeChange {
    const char* name;
    GUID subtype;
    HRESULT expected;
};

class ReceiveTypeChange : public ::testing::TestWithParam<TypeChange> {};

// The new type reaches CheckMediaType: a type the pin accepts passes, one it refuses is
// refused (and the pin reports a run-time error); the copy of the type a plain sample
// hands out is freed by the time the next sample arrives, whatever the outcome.
TEST_P(ReceiveTypeChange, PlainSampleTypeIsCheckedAndItsCopyFreed)
{
    const TypeChange& c = GetParam();
    OnePinFilter* filter = new OnePinFilter;
    filter->AddRef();
    CountedUnknown counted;
    WAVEFORMATEX wfx = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    AM_MEDIA_TYPE mt = {};
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = c.subtype;
    mt.formattype = FORMAT_WaveFormatEx;
    mt.cbFormat = sizeof wfx;
    mt.pbFormat = reinterpret_cast<BYTE*>(&wfx);
    mt.pUnk = &counted;

    PlainSample changing, plain;
    changing.type = &mt;
    EXPECT_EQ(filter->pin->Receive(&changing), c.expected) << c.name;
    if (c.expected == S_OK) {
        // The type stays readable while the filter handles this sample.
        AM_SAMPLE2_PROPERTIES* props = filter->pin->SampleProps();
        ASSERT_TRUE(props->dwSampleFlags & AM_SAMPLE_TYPECHANGED);
        ASSERT_NE(props->pMediaType, nullptr);
        EXPECT_TRUE(IsEqualGUID(props->pMediaType->subtype, c.subtype));
    }
    filter->pin->ClearError();
    EXPECT_EQ(filter->pin->Receive(&plain), S_OK) << c.name;
    EXPECT_FALSE(filter->pin->SampleProps()->dwSampleFlags & AM_SAMPLE_TYPECHANGED);
    EXPECT_EQ(counted.refs, 1) << c.name << ": the copy of the sample's type was not freed";
    filter->Release();
}

INSTANTIATE_TEST_SUITE_P(Types, ReceiveTypeChange,
                         ::testing::Values(TypeChange{"accepted", MEDIASUBTYPE_PCM, S_OK},
                                           TypeChange{"refused", MEDIASUBTYPE_IEEE_FLOAT, VFW_E_INVALIDMEDIATYPE}));

// A refused type stops the stream: the next samples fail until the pin is reset.
TEST(ReceiveTypeChange, RefusalThroughMediaSample2StopsTheStream)
{
    OnePinFilter* filter = new OnePinFilter;
    filter->AddRef();
    Ptr<IMemAllocator> alloc;
    ASSERT_EQ(CreateMemoryAllocator(&alloc), S_OK);
    ALLOCATOR_PROPERTIES req = {1, 64, 1, 0}, act = {};
    ASSERT_EQ(alloc->SetProperties(&req, &act), S_OK);
    ASSERT_EQ(alloc->Commit(), S_OK);
    IMediaSample* sample = nullptr;
    ASSERT_EQ(alloc->GetBuffer(&sample, NULL, NULL, 0), S_OK);
    CMediaType video;
    video.SetType(&MEDIATYPE_Video);
    video.SetSubtype(&MEDIASUBTYPE_RGB24);
    ASSERT_EQ(sample->SetMediaType(&video), S_OK);
    EXPECT_EQ(filter->pin->Receive(sample), VFW_E_INVALIDMEDIATYPE);
    EXPECT_EQ(filter->pin->Receive(sample), VFW_E_RUNTIME_ERROR);
    CMediaType pcm;
    pcm.SetType(&MEDIATYPE_Audio);
    pcm.SetSubtype(&MEDIASUBTYPE_PCM);
    ASSERT_EQ(sample->SetMediaType(&pcm), S_OK);
    filter->pin->ClearError();
    EXPECT_EQ(filter->pin->Receive(sample), S_OK);
    sample->Release();
    alloc->Decommit();
    filter->Release();
}

}  // namespace
