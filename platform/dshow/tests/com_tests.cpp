// The test module as a COM server, and pin connection rules, without a graph manager.
#include <gtest/gtest.h>

#include "testfilters/testfilters.h"
#include "testutil.h"

namespace {

class ComTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED)));
        ASSERT_NE(TestModule(), (HMODULE)NULL);
    }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(ComTest, CanUnloadOnlyWithoutObjectsOrLocks)
{
    // The counts belong to the whole module, so this also requires that earlier tests in the
    // process have released everything.
    ASSERT_EQ(ModuleCanUnloadNow(), S_OK);
    {
        Ptr<IClassFactory> cf;
        ASSERT_EQ(GetFactory(CLSID_SvPassTransform, &cf), S_OK);
        EXPECT_EQ(ModuleCanUnloadNow(), S_FALSE);   // the factory itself
        Ptr<IBaseFilter> f;
        ASSERT_EQ(cf->CreateInstance(NULL, IID_IBaseFilter, f.PPV()), S_OK);
        ASSERT_EQ(cf->LockServer(TRUE), S_OK);
        // With the factory gone, only the filter and the lock are left to keep the module loaded.
        cf.Reset();
        EXPECT_EQ(ModuleCanUnloadNow(), S_FALSE);   // filter and lock
        // Pins and enumerators keep the filter.
        Ptr<IEnumPins> e;
        ASSERT_EQ(f->EnumPins(&e), S_OK);
        Ptr<IPin> pin;
        ASSERT_EQ(e->Next(1, &pin, NULL), S_OK);
        f.Reset();
        EXPECT_EQ(ModuleCanUnloadNow(), S_FALSE);
        e.Reset();
        pin.Reset();
        EXPECT_EQ(ModuleCanUnloadNow(), S_FALSE);   // the lock
        // The lock belongs to the module and not to the factory that took it, so a new factory can
        // undo it.
        ASSERT_EQ(GetFactory(CLSID_SvPassTransform, &cf), S_OK);
        ASSERT_EQ(cf->LockServer(FALSE), S_OK);
    }
    // The pointers of the block above have released their objects at its end, and the lock is
    // undone, so nothing is left.
    EXPECT_EQ(ModuleCanUnloadNow(), S_OK);

    Ptr<IClassFactory> none;
    // IID_IPin merely serves as an id that names no class of the module.
    EXPECT_EQ(GetFactory(IID_IPin, &none), CLASS_E_CLASSNOTAVAILABLE);
}

// An outer object that counts its references.
class Outer : public IUnknown {
public:
    // Starts at one for the test itself. The object lives on the stack, so Release only counts and
    // never deletes.
    LONG refs = 1;
    IUnknown* inner = nullptr;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        // The inner object adds the reference. For a delegating interface it ends up in refs
        // through the outer AddRef.
        return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

TEST_F(ComTest, AggregatedFilterDelegatesToOuter)
{
    Outer outer;
    IBaseFilter* pbf = nullptr;
    // COM lets an aggregated object be created only through IUnknown, because the outer object
    // needs the inner's own unknown. Any other interface is refused and the pointer stays NULL.
    EXPECT_EQ(CreateFromModule(CLSID_SvToneSource, &outer, IID_IBaseFilter, reinterpret_cast<void**>(&pbf)),
              E_NOINTERFACE);
    EXPECT_EQ(pbf, nullptr);
    ASSERT_EQ(CreateFromModule(CLSID_SvToneSource, &outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
    // The inner object keeps no counted reference to its outer. If it did, the two would keep each
    // other alive.
    EXPECT_EQ(outer.refs, 1);

    // Through the inner unknown: the interface counts on the outer object.
    ASSERT_EQ(outer.inner->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&pbf)), S_OK);
    EXPECT_EQ(outer.refs, 2);
    IUnknown* pUnk = nullptr;
    ASSERT_EQ(pbf->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnk)), S_OK);
    // Asking any interface of the filter for IUnknown must give the outer object, which is how COM
    // decides identity.
    EXPECT_EQ(pUnk, static_cast<IUnknown*>(&outer));
    pUnk->Release();
    ISvToneSource* pTone = nullptr;
    ASSERT_EQ(pbf->QueryInterface(IID_ISvToneSource, reinterpret_cast<void**>(&pTone)), S_OK);
    // One for the test, one for pbf and one for pTone. The reference in pUnk is already released.
    EXPECT_EQ(outer.refs, 3);
    pTone->Release();
    pbf->Release();
    EXPECT_EQ(outer.refs, 1);

    EXPECT_EQ(ModuleCanUnloadNow(), S_FALSE);
    // The inner unknown has a count of its own, separate from the outer one. Zero means the filter
    // is destroyed, so the module can unload.
    EXPECT_EQ(outer.inner->Release(), 0u);
    outer.inner = nullptr;
    EXPECT_EQ(ModuleCanUnloadNow(), S_OK);
}

TEST_F(ComTest, ConnectionRules)
{
    Ptr<IBaseFilter> src, xform, sink;
    ASSERT_EQ(CreateFromModule(CLSID_SvToneSource, NULL, IID_IBaseFilter, src.PPV()), S_OK);
    ASSERT_EQ(CreateFromModule(CLSID_SvPassTransform, NULL, IID_IBaseFilter, xform.PPV()), S_OK);
    ASSERT_EQ(CreateFromModule(CLSID_SvTestSink, NULL, IID_IBaseFilter, sink.PPV()), S_OK);
    Ptr<IPin> srcOut, xIn, xOut, sinkIn;
    ASSERT_EQ(FindPinDir(src.Get(), PINDIR_OUTPUT, 0, &srcOut), S_OK);
    ASSERT_EQ(FindPinDir(xform.Get(), PINDIR_INPUT, 0, &xIn), S_OK);
    ASSERT_EQ(FindPinDir(xform.Get(), PINDIR_OUTPUT, 0, &xOut), S_OK);
    ASSERT_EQ(FindPinDir(sink.Get(), PINDIR_INPUT, 0, &sinkIn), S_OK);

    // Names, ids and lookup.
    PIN_INFO pi;
    ASSERT_EQ(xIn->QueryPinInfo(&pi), S_OK);
    EXPECT_STREQ(pi.achName, L"XForm In");
    EXPECT_EQ(pi.dir, PINDIR_INPUT);
    EXPECT_EQ(pi.pFilter, xform.Get());
    // QueryPinInfo hands out the filter with a reference that the caller has to release.
    pi.pFilter->Release();
    Ptr<IPin> found;
    EXPECT_EQ(xform->FindPin(L"Out", &found), S_OK);
    EXPECT_EQ(found.Get(), xOut.Get());
    EXPECT_EQ(xform->FindPin(L"nowhere", &found), VFW_E_NOT_FOUND);

    // The source offers one type.
    Ptr<IEnumMediaTypes> types;
    ASSERT_EQ(srcOut->EnumMediaTypes(&types), S_OK);
    AM_MEDIA_TYPE* mts[2] = {};
    ULONG n = 0;
    // Two are asked for and one is delivered, so the result is S_FALSE with n at 1. The type now
    // belongs to the caller, who deletes it below.
    EXPECT_EQ(types->Next(2, mts, &n), S_FALSE);
    ASSERT_EQ(n, 1u);
    EXPECT_TRUE(IsEqualGUID(mts[0]->subtype, MEDIASUBTYPE_PCM));
    EXPECT_EQ(srcOut->QueryAccept(mts[0]), S_OK);
    DeleteMediaType(mts[0]);

    // Refusals.
    EXPECT_EQ(srcOut->Connect(xOut.Get(), NULL), VFW_E_INVALID_DIRECTION);
    EXPECT_FALSE(SUCCEEDED(xOut->Connect(sinkIn.Get(), NULL)));   // input first
    CMediaType video(&MEDIATYPE_Video);
    video.SetSubtype(&MEDIASUBTYPE_RGB24);
    video.SetFormatType(&FORMAT_VideoInfo);
    EXPECT_EQ(srcOut->Connect(xIn.Get(), &video), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(srcOut->QueryAccept(&video), S_FALSE);
    Ptr<IPin> peer;
    EXPECT_EQ(srcOut->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    AM_MEDIA_TYPE cmt;
    EXPECT_EQ(srcOut->ConnectionMediaType(&cmt), VFW_E_NOT_CONNECTED);

    // A partial type is filled in from the offered ones.
    CMediaType audio(&MEDIATYPE_Audio);
    // An all-zero subtype is GUID_NULL, which leaves it open. The pins have to complete the type
    // before they connect.
    ZeroMemory(&audio.subtype, sizeof(GUID));
    ASSERT_EQ(srcOut->Connect(xIn.Get(), &audio), S_OK);
    EXPECT_EQ(srcOut->Connect(xIn.Get(), NULL), VFW_E_ALREADY_CONNECTED);
    ASSERT_EQ(xIn->ConnectedTo(&peer), S_OK);
    EXPECT_EQ(peer.Get(), srcOut.Get());
    ASSERT_EQ(xOut->Connect(sinkIn.Get(), NULL), S_OK);
    ASSERT_EQ(sinkIn->ConnectionMediaType(&cmt), S_OK);
    EXPECT_EQ(cmt.cbFormat, sizeof(WAVEFORMATEX));
    // Frees only the format block, because cmt itself is on the stack.
    FreeMediaType(cmt);

    // Seeking on the transform's output goes to the pin upstream (which has none here).
    Ptr<IMediaSeeking> seek;
    ASSERT_EQ(xOut->QueryInterface(IID_IMediaSeeking, seek.PPV()), S_OK);
    Ptr<IPin> back;
    ASSERT_EQ(seek->QueryInterface(IID_IPin, back.PPV()), S_OK);
    // The seeking interface shares the identity of the pin, so asking it for IPin leads back to
    // the same pin.
    EXPECT_EQ(back.Get(), xOut.Get());
    LONGLONG dur = 0;
    EXPECT_EQ(seek->GetDuration(&dur), E_NOTIMPL);
    Ptr<IMediaPosition> pos;
    ASSERT_EQ(xOut->QueryInterface(IID_IMediaPosition, pos.PPV()), S_OK);
    UINT cti = 0;
    // The type info count is answered even though the duration below is not, since only the latter
    // needs a pin upstream that can seek.
    EXPECT_EQ(pos->GetTypeInfoCount(&cti), S_OK);
    REFTIME rt = 0;
    EXPECT_EQ(pos->get_Duration(&rt), E_NOTIMPL);
    seek.Reset();
    pos.Reset();
    back.Reset();

    // Active filters keep their connections.
    ASSERT_EQ(sink->Pause(), S_OK);
    // Only the sink is paused, and that is enough for its pin to refuse.
    EXPECT_EQ(sinkIn->Disconnect(), VFW_E_NOT_STOPPED);
    FILTER_STATE fs;
    EXPECT_EQ(sink->GetState(0, &fs), S_OK);
    EXPECT_EQ(fs, State_Paused);
    ASSERT_EQ(sink->Stop(), S_OK);
    EXPECT_EQ(sinkIn->Disconnect(), S_OK);
    // Disconnecting a pin that is not connected is no error, just S_FALSE.
    EXPECT_EQ(sinkIn->Disconnect(), S_FALSE);
    // Disconnect works on one end only, so each of the four pins needs its own call.
    EXPECT_EQ(xOut->Disconnect(), S_OK);
    EXPECT_EQ(xIn->Disconnect(), S_OK);
    EXPECT_EQ(srcOut->Disconnect(), S_OK);
}

}  // namespace
