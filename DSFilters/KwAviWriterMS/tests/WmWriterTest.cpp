// The Windows Media profile generator (with an injected codec list, and with the stand-in
// run time), the MPEG-4 header rearrangement and the Windows Media file writer in-process.

#include "AviTestUtil.h"
#include "KWWMVFileWriter.h"
#include "SimpleWriterHost.h"
#include "WmfProfileGenerator.h"
#include "core/Mpeg4Rearrange.h"

#include <amvideo.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ---- the stand-in run time and fakes around it ------------------------------------------------

std::string ProgramDir()
{
    // The returned length n leaves out the terminator, so s holds just the path. The cut is after
    // the last backslash, which stays: "C:\t\a.exe" gives "C:\t\", and a file name can be appended
    // directly.
    char p[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, p, MAX_PATH);
    std::string s(p, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

// The library is loaded on the first call and is not freed here, so the function pointers stay
// valid for the whole run and tests can compare them by address.
const WmfFunctions& StandIn()
{
    static WmfFunctions f = [] {
        HMODULE h = LoadLibraryA((ProgramDir() + "kwwmf.dll").c_str());
        WmfFunctions t{};
        // GetProcAddress returns a generic function pointer type. The step through void* avoids
        // the compiler warning about casting between unlike function signatures.
        t.CreateProfileManager = reinterpret_cast<PFN_WMCreateProfileManager>(
            reinterpret_cast<void*>(GetProcAddress(h, "WMCreateProfileManager")));
        t.CreateWriter = reinterpret_cast<PFN_WMCreateWriter>(reinterpret_cast<void*>(GetProcAddress(h, "WMCreateWriter")));
        t.CreateWriterFileSink = reinterpret_cast<PFN_WMCreateWriterFileSink>(
            reinterpret_cast<void*>(GetProcAddress(h, "WMCreateWriterFileSink")));
        return t;
    }();
    return f;
}

// One entry stands for one codec with a single format. The video flag decides under which major
// type the entry is listed, and the format bytes are handed out unchanged as the media type's
// format block.
struct FakeFormat {
    bool video;
    std::vector<BYTE> format;   // WAVEFORMATEX or VIDEOINFOHEADER
    GUID subtype;
    DWORD bitrate;
};
// Order matters here: a codec index is the entry's position among the entries of the same kind.
// Tests fill the list before they add a stream, and it must not change while pointers from Of()
// are in use.
std::vector<FakeFormat> g_formats;

// A profile manager with the codec list above; profiles and stream configurations are the
// stand-in's.
class FakeManager final : public IWMProfileManager, public IWMCodecInfo3 {
public:
    // The reference obtained here is held for the object's lifetime and given back in the last
    // Release.
    FakeManager() { StandIn().CreateProfileManager(&m_inner); }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        // Both base interfaces derive from IUnknown, so the cast has to name one. IUnknown goes
        // through IWMProfileManager each time, which keeps the object's COM identity stable.
        if (riid == IID_IUnknown || riid == IID_IWMProfileManager)
            *ppv = static_cast<IWMProfileManager*>(this);
        else if (riid == IID_IWMCodecInfo || riid == IID_IWMCodecInfo2 || riid == IID_IWMCodecInfo3)
            *ppv = static_cast<IWMCodecInfo3*>(this);
        else
            return *ppv = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The decremented value is kept in a local because m_refs no longer exists after delete
        // this, while the count still has to be returned.
        LONG n = InterlockedDecrement(&m_refs);
        if (n == 0) {
            m_inner->Release();
            delete this;
        }
        return ULONG(n);
    }
    STDMETHODIMP CreateEmptyProfile(WMT_VERSION v, IWMProfile** pp) override { return m_inner->CreateEmptyProfile(v, pp); }
    STDMETHODIMP LoadProfileByID(REFGUID, IWMProfile**) override { return E_NOTIMPL; }
    STDMETHODIMP LoadProfileByData(const WCHAR*, IWMProfile**) override { return E_NOTIMPL; }
    STDMETHODIMP SaveProfile(IWMProfile*, WCHAR*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSystemProfileCount(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP LoadSystemProfile(DWORD, IWMProfile**) override { return E_NOTIMPL; }
    // One codec per format, so the loops over codecs and formats both run.
    STDMETHODIMP GetCodecInfoCount(REFGUID guid, DWORD* n) override
    {
        *n = DWORD(Of(guid).size());
        return S_OK;
    }
    STDMETHODIMP GetCodecFormatCount(REFGUID guid, DWORD codec, DWORD* n) override
    {
        *n = codec < Of(guid).size() ? 1 : 0;
        return codec < Of(guid).size() ? S_OK : E_INVALIDARG;
    }
    STDMETHODIMP GetCodecFormat(REFGUID guid, DWORD codec, DWORD format, IWMStreamConfig** pp) override
    {
        // The index is checked against the list filtered by guid, not against g_formats. With one
        // audio entry followed by one video entry, the video entry is codec 0 for the video type.
        std::vector<const FakeFormat*> list = Of(guid);
        if (codec >= list.size() || format != 0)
            return E_INVALIDARG;
        const FakeFormat& f = *list[codec];
        // A stream configuration can only be had from a profile, so an empty one is made for the
        // purpose. It can be released at once because *pp holds its own reference.
        IWMProfile* p = nullptr;
        m_inner->CreateEmptyProfile(WMT_VER_9_0, &p);
        HRESULT hr = p->CreateNewStream(guid, pp);
        p->Release();
        if (FAILED(hr))
            return hr;
        WM_MEDIA_TYPE mt{};
        mt.majortype = guid;
        mt.subtype = f.subtype;
        mt.formattype = f.video ? FORMAT_VideoInfo : FORMAT_WaveFormatEx;
        mt.cbFormat = ULONG(f.format.size());
        // The media type only borrows the entry's bytes. The const_cast is needed because pbFormat
        // is declared as a writable pointer.
        mt.pbFormat = const_cast<BYTE*>(f.format.data());
        IWMMediaProps* props = nullptr;
        (*pp)->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props));
        props->SetMediaType(&mt);
        props->Release();
        // The bit rate is set apart from the media type, since for audio the average byte rate
        // inside the format block is a separate value.
        return (*pp)->SetBitrate(f.bitrate);
    }
    STDMETHODIMP GetCodecName(REFGUID, DWORD, WCHAR*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCodecFormatDesc(REFGUID, DWORD, DWORD, IWMStreamConfig**, WCHAR*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCodecFormatProp(REFGUID, DWORD, DWORD, const WCHAR*, WMT_ATTR_DATATYPE*, BYTE*, DWORD*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP GetCodecProp(REFGUID, DWORD, const WCHAR*, WMT_ATTR_DATATYPE*, BYTE*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP SetCodecEnumerationSetting(REFGUID, DWORD, const WCHAR*, WMT_ATTR_DATATYPE, const BYTE*, DWORD) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP GetCodecEnumerationSetting(REFGUID, DWORD, const WCHAR*, WMT_ATTR_DATATYPE*, BYTE*, DWORD*) override
    {
        return E_NOTIMPL;
    }

private:
    static std::vector<const FakeFormat*> Of(REFGUID guid)
    {
        // Any GUID other than WMMEDIATYPE_Video selects the audio entries. The result points into
        // g_formats and keeps its order, so "the first match" in a test means the first one
        // pushed.
        std::vector<const FakeFormat*> r;
        for (const FakeFormat& f : g_formats)
            if (f.video == (guid == WMMEDIATYPE_Video))
                r.push_back(&f);
        return r;
    }
    // The count starts at 1 for the creator. FakeCreateManager passes that reference on to its
    // caller and therefore does not call AddRef.
    LONG m_refs = 1;
    IWMProfileManager* m_inner = nullptr;
};

HRESULT WINAPI FakeCreateManager(IWMProfileManager** pp)
{
    *pp = new FakeManager;
    return S_OK;
}

// Replaces the resolver's functions for one scope. The destructor also runs when an ASSERT leaves
// the test early, so the next test does not inherit the fakes. Scopes do not nest: leaving an
// inner one clears the injection instead of bringing back the outer one.
struct Injected {
    explicit Injected(const WmfFunctions& f) { WmfSetFunctionsForTest(&f); }
    ~Injected() { WmfSetFunctionsForTest(nullptr); }
};

WmfFunctions FakeCodecs() { return {FakeCreateManager, StandIn().CreateWriter, StandIn().CreateWriterFileSink}; }

// The block align is derived, 2 * 16 / 8 = 4 for 16-bit stereo, and becomes 0 when bits is 0, as
// in the MP3 tests. The average byte rate is passed in because compressed formats do not follow
// rate times block align. cbSize stays 0 unless the caller sets it.
WAVEFORMATEX Wave(WORD tag, DWORD rate, WORD channels, WORD bits, DWORD avg)
{
    WAVEFORMATEX w{};
    w.wFormatTag = tag;
    w.nSamplesPerSec = rate;
    w.nChannels = channels;
    w.wBitsPerSample = bits;
    w.nBlockAlign = WORD(channels * bits / 8);
    w.nAvgBytesPerSec = avg;
    return w;
}

// The bit rate goes into the wave format as bytes per second, so 128000 becomes 16000. Wave format
// subtypes differ only in Data1, so replacing that field of the PCM GUID with the tag gives the
// right subtype.
FakeFormat AudioFormat(WORD tag, DWORD bitrate)
{
    WAVEFORMATEX w = Wave(tag, 44100, 2, 16, bitrate / 8);
    FakeFormat f{false, {}, WMMEDIASUBTYPE_PCM, bitrate};
    f.subtype.Data1 = tag;
    f.format.assign(reinterpret_cast<BYTE*>(&w), reinterpret_cast<BYTE*>(&w) + sizeof w);
    return f;
}

// The record stores the pointer w and not a copy, so the format must outlive it. The size is a
// separate argument so that a test can state fewer bytes than the format claims to have.
WmfAudioStreamConfig AudioRecord(DWORD kind, WAVEFORMATEX* w, DWORD size)
{
    WmfAudioStreamConfig a{};
    a.size = sizeof a;
    a.kind = kind;
    a.formatTag = w->wFormatTag;
    wcscpy(a.name, L"Audio");
    wcscpy(a.description, L"Audio stream");
    a.formatSize = size;
    a.format = w;
    return a;
}

// FourCC subtypes share everything but Data1, so the YUY2 GUID serves as the pattern and the code
// replaces its first field. The picture is fixed at 64 x 48, and the expected sizes in the tests
// are computed from that.
WmfVideoStreamConfig VideoRecord(DWORD kind, DWORD fourcc, double fps)
{
    WmfVideoStreamConfig v{};
    v.size = sizeof v;
    v.kind = kind;
    v.subtype = MEDIASUBTYPE_YUY2;
    v.subtype.Data1 = fourcc;
    wcscpy(v.name, L"Video");
    wcscpy(v.description, L"Video stream");
    v.bitrate = 1000000;
    v.frameRate = fps;
    v.width = 64;
    v.height = 48;
    v.keyFrameSpacing = 25;
    return v;
}

// The media type of the profile's stream i.
std::vector<BYTE> StreamType(CWmfProfileGenerator& g, DWORD i, GUID* type = nullptr)
{
    // An empty buffer means that the profile or the stream could not be had. Callers that pass the
    // result on to Vih need a filled one.
    IWMProfile* p = nullptr;
    std::vector<BYTE> buf;
    if (FAILED(g.GetProfile(&p, nullptr)))
        return buf;
    IWMStreamConfig* c = nullptr;
    if (SUCCEEDED(p->GetStream(i, &c))) {
        if (type)
            c->GetStreamType(type);
        IWMMediaProps* props = nullptr;
        c->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props));
        // The first call, without a buffer, only asks for the size; the second fills in the
        // structure with its format block behind it. pbFormat points into this same buffer, so the
        // result may be moved but a copy would still point at the original.
        DWORD cb = 0;
        props->GetMediaType(nullptr, &cb);
        buf.resize(cb);
        props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(buf.data()), &cb);
        props->Release();
        c->Release();
    }
    p->Release();
    return buf;
}

const VIDEOINFOHEADER* Vih(const std::vector<BYTE>& b)
{
    // The pointer is valid only while b lives and keeps its storage. b must hold a video stream's
    // media type, because nothing is checked here.
    return reinterpret_cast<const VIDEOINFOHEADER*>(reinterpret_cast<const WM_MEDIA_TYPE*>(b.data())->pbFormat);
}

// ---- resolver ----------------------------------------------------------------------------------

TEST(WmfResolver, UnderWineTheStandInIsChosenAndInjectionReplacesIt)
{
    // With no buffer the call returns the size needed, terminator included, so 0 means that the
    // variable is not set at all.
    ASSERT_EQ(GetEnvironmentVariableA("SONVIX_WMF", nullptr, 0), 0u) << "the test runs without a choice";
    const WmfFunctions* f = nullptr;
    ASSERT_EQ(WmfGetFunctions(&f), S_OK);
    EXPECT_EQ(WmfGetRuntimeKind(), kWmfRuntimeStandIn);
    // Loading the same path twice gives the same module, so equal addresses show that the resolver
    // took the very DLL that StandIn() loaded.
    EXPECT_EQ(f->CreateWriter, StandIn().CreateWriter);   // the stand-in from this program's folder
    EXPECT_EQ(f->CreateWriterFileSink, StandIn().CreateWriterFileSink);
    {
        // The inner block ends the injection before the functions are asked for again below. f has
        // to be fetched anew each time, since the earlier pointer belongs to an earlier choice.
        Injected inj(FakeCodecs());
        ASSERT_EQ(WmfGetFunctions(&f), S_OK);
        EXPECT_EQ(f->CreateProfileManager, &FakeCreateManager);
        EXPECT_EQ(WmfGetRuntimeKind(), kWmfRuntimeInjected);
    }
    ASSERT_EQ(WmfGetFunctions(&f), S_OK);
    EXPECT_EQ(f->CreateProfileManager, StandIn().CreateProfileManager);
    EXPECT_EQ(WmfGetFunctions(nullptr), E_POINTER);
}

// ---- profile generator ------------------------------------------------------------------------

TEST(WmfProfileGenerator, AddingBeforeResetProfileIsTheWrongState)
{
    CWmfProfileGenerator g;
    WmfVideoStreamConfig v = VideoRecord(0, MAKEFOURCC('M', 'P', '4', 'S'), 25);
    WAVEFORMATEX w = Wave(1, 44100, 2, 16, 176400);
    WmfAudioStreamConfig a = AudioRecord(0, &w, sizeof w);
    EXPECT_EQ(g.AddVideoStream(&v), VFW_E_WRONG_STATE);
    EXPECT_EQ(g.AddAudioStream(&a), VFW_E_WRONG_STATE);
    IWMProfile* p = nullptr;
    // The address passed is valid. E_POINTER here reports that the generator has no profile yet.
    EXPECT_EQ(g.GetProfile(&p, nullptr), E_POINTER);
    EXPECT_EQ(g.GetStreamCount(), 0);
}

TEST(WmfProfileGenerator, AudioCodecFormatWithinFivePercentOfTheBitrate)
{
    Injected inj(FakeCodecs());
    // The record asks for 128,000 bit/s; the first format within 5 % is taken.
    const struct {
        // Five per cent of 128,000 is 6,400, so 121,600 to 134,400 is accepted with both ends
        // included: 121,000 and 134,500 fall outside, 122,000 and 134,400 inside. In the third
        // case 126,000 is nearer, but 122,000 comes first and wins.
        std::vector<DWORD> offered;
        DWORD chosen;   // 0: none
    } cases[] = {{{121000}, 0}, {{122000}, 122000}, {{121000, 122000, 126000}, 122000}, {{134400}, 134400},
                 {{134500}, 0}};
    for (const auto& c : cases) {
        g_formats.clear();
        // The decoy stands first in the list and has a fitting bit rate, the expected one or
        // exactly 128,000. Only its tag can rule it out, so a search that ignored the tag would
        // fail in each case.
        g_formats.push_back(AudioFormat(0x162, c.chosen ? c.chosen : 128000));   // another tag never matches
        for (DWORD b : c.offered)
            g_formats.push_back(AudioFormat(0x161, b));
        CWmfProfileGenerator g;
        ASSERT_EQ(g.ResetProfile(), S_OK);
        // The request is expressed in bytes: 16,000 per second times 8 is the 128,000 bit/s of the
        // table.
        WAVEFORMATEX w = Wave(0x161, 44100, 2, 16, 16000);
        WmfAudioStreamConfig a = AudioRecord(1, &w, sizeof w);
        HRESULT hr = g.AddAudioStream(&a);
        if (!c.chosen) {
            EXPECT_TRUE(FAILED(hr)) << c.offered.back();
            EXPECT_EQ(g.GetStreamCount(), 0);
            continue;
        }
        ASSERT_EQ(hr, S_OK) << c.chosen;
        ASSERT_EQ(g.GetStreamCount(), 1);
        std::vector<BYTE> t = StreamType(g, 0);
        const WM_MEDIA_TYPE* mt = reinterpret_cast<const WM_MEDIA_TYPE*>(t.data());
        // The stream must carry the codec's own format and not the record's: for 122,000 that is
        // 15,250 bytes per second, where the record has 16,000.
        EXPECT_EQ(reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat)->nAvgBytesPerSec, c.chosen / 8);
        EXPECT_EQ(mt->subtype.Data1, 0x161u);
    }
    // The list is global, so it is emptied for whichever test runs next.
    g_formats.clear();
}

TEST(WmfProfileGenerator, FrameRateGivesTheTimePerFrame)
{
    const struct {
        // Times are in units of 100 ns: 10,000,000 / 25 = 400,000, and 30 fps gives 333,333 after
        // the fraction is dropped. Plain division would make 100,000,000 of 0.1 fps; the expected
        // 400,000 shows that such a low rate, like 0, falls back to 25 fps.
        double fps;
        LONGLONG avg;
    } cases[] = {{0.0, 400000}, {0.1, 400000}, {25.0, 400000}, {30.0, 333333}, {29.97, 333667}};
    for (const auto& c : cases) {
        CWmfProfileGenerator g;
        ASSERT_EQ(g.ResetProfile(), S_OK);
        WmfVideoStreamConfig v = VideoRecord(0, MAKEFOURCC('M', 'P', '4', 'S'), c.fps);
        ASSERT_EQ(g.AddVideoStream(&v), S_OK);
        std::vector<BYTE> t = StreamType(g, 0);
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(Vih(t)->AvgTimePerFrame, c.avg) << c.fps;
        EXPECT_EQ(Vih(t)->rcTarget.right, 64);
        // Three bytes per pixel without row padding: 64 * 48 * 3 = 9,216.
        EXPECT_EQ(Vih(t)->bmiHeader.biSizeImage, 64u * 48 * 3);
    }
}

TEST(WmfProfileGenerator, CodecDataRebuildsTheProfileInOrder)
{
    CWmfProfileGenerator g;
    ASSERT_EQ(g.ResetProfile(), S_OK);
    // 18 bytes of WAVEFORMATEX plus the 12 extra bytes announced in cbSize make 30. The extra
    // bytes stay zero; the test only checks that they are counted in the stream's format size.
    BYTE mp3[30] = {};
    WAVEFORMATEX w = Wave(0x55, 44100, 2, 0, 16000);
    // Wave() computed 0 from the zero bit depth, so the block align is set by hand.
    w.nBlockAlign = 1;
    w.cbSize = 12;
    memcpy(mp3, &w, sizeof w);
    WmfAudioStreamConfig a = AudioRecord(0, reinterpret_cast<WAVEFORMATEX*>(mp3), sizeof mp3);
    WmfVideoStreamConfig v = VideoRecord(0, MAKEFOURCC('M', 'P', '4', 'S'), 25);
    WAVEFORMATEX pcm = Wave(1, 44100, 2, 16, 176400);
    WmfAudioStreamConfig a2 = AudioRecord(1, &pcm, sizeof pcm);
    ASSERT_EQ(g.AddVideoStream(&v), S_OK);
    ASSERT_EQ(g.AddAudioStream(&a), S_OK);
    ASSERT_EQ(g.AddAudioStream(&a2), S_OK);   // the stand-in's PCM codec
    std::vector<BYTE> t = StreamType(g, 0);
    // Without codec data the bitmap header has its plain 40 bytes. The whole VIDEOINFOHEADER is 48
    // + 40 = 88 bytes.
    EXPECT_EQ(Vih(t)->bmiHeader.biSize, 40u);
    EXPECT_EQ(reinterpret_cast<const WM_MEDIA_TYPE*>(t.data())->cbFormat, 88u);

    CDSFSimpleBuffer cd;
    const BYTE data[5] = {0, 0, 1, 0x20, 0x42};
    ASSERT_EQ(cd.Allocate(5), S_OK);
    memcpy(cd.GetData(), data, 5);
    // The used size is set apart from the allocated one, and it marks how many of the bytes count
    // as codec data.
    cd.SetUsedSize(5);
    IWMProfile* p = nullptr;
    ASSERT_EQ(g.GetProfile(&p, &cd), S_OK);
    p->Release();
    ASSERT_EQ(g.GetStreamCount(), 3);
    GUID types[3];
    // StreamType asks for the profile without codec data. Finding 45 and 93 bytes here, 5 more
    // than before, shows that the rebuilt profile was kept and not just handed out once.
    t = StreamType(g, 0, &types[0]);
    EXPECT_EQ(Vih(t)->bmiHeader.biSize, 45u);
    EXPECT_EQ(reinterpret_cast<const WM_MEDIA_TYPE*>(t.data())->cbFormat, 93u);
    // The codec data follows directly after the 88 header bytes.
    EXPECT_EQ(memcmp(reinterpret_cast<const BYTE*>(Vih(t)) + 88, data, 5), 0);
    std::vector<BYTE> t1 = StreamType(g, 1, &types[1]);
    std::vector<BYTE> t2 = StreamType(g, 2, &types[2]);
    EXPECT_EQ(types[0], WMMEDIATYPE_Video);
    EXPECT_EQ(types[1], WMMEDIATYPE_Audio);
    EXPECT_EQ(types[2], WMMEDIATYPE_Audio);
    // Both audio streams have the same major type, so the tags tell them apart: MP3 (0x55) was
    // added before PCM (1) and must still come first.
    EXPECT_EQ(reinterpret_cast<const WM_MEDIA_TYPE*>(t1.data())->subtype.Data1, 0x55u);
    EXPECT_EQ(reinterpret_cast<const WM_MEDIA_TYPE*>(t1.data())->cbFormat, 30u);
    EXPECT_EQ(reinterpret_cast<const WM_MEDIA_TYPE*>(t2.data())->subtype.Data1, 1u);
}

TEST(WmfProfileGenerator, StandInOffersOnlyWhatItProduces)
{
    CWmfProfileGenerator g;
    ASSERT_EQ(g.ResetProfile(), S_OK);
    WAVEFORMATEX wma = Wave(0x161, 44100, 2, 16, 16000);
    WmfAudioStreamConfig a = AudioRecord(1, &wma, sizeof wma);
    EXPECT_TRUE(FAILED(g.AddAudioStream(&a)));
    WmfVideoStreamConfig v = VideoRecord(1, MAKEFOURCC('W', 'M', 'V', '3'), 25);
    EXPECT_TRUE(FAILED(g.AddVideoStream(&v)));
    // A refused stream must leave no trace in the profile, and the generator must still accept the
    // next one, which the MJPG record below checks.
    EXPECT_EQ(g.GetStreamCount(), 0);
    v = VideoRecord(1, MAKEFOURCC('M', 'J', 'P', 'G'), 25);
    EXPECT_EQ(g.AddVideoStream(&v), S_OK);
    EXPECT_EQ(g.GetStreamCount(), 1);
}

TEST(WmfProfileGenerator, AudioFormatShorterThanItsSizeIsRefused)
{
    CWmfProfileGenerator g;
    ASSERT_EQ(g.ResetProfile(), S_OK);
    BYTE buf[30] = {};
    WAVEFORMATEX w = Wave(0x55, 44100, 2, 0, 16000);
    w.cbSize = 12;
    memcpy(buf, &w, sizeof w);
    // 16 bytes do not even hold a WAVEFORMATEX. 18 hold it, but not the 12 bytes that cbSize
    // announces, and 29 are one short; 18 + 12 = 30 is the first size that fits. The buffer has 30
    // bytes in each case, so only the stated size varies.
    const struct {
        DWORD size;
        HRESULT hr;
    } cases[] = {{16, E_INVALIDARG}, {18, E_INVALIDARG}, {29, E_INVALIDARG}, {30, S_OK}};
    for (const auto& c : cases) {
        WmfAudioStreamConfig a = AudioRecord(0, reinterpret_cast<WAVEFORMATEX*>(buf), c.size);
        EXPECT_EQ(g.AddAudioStream(&a), c.hr) << c.size;
    }
    // One stream from four attempts: the three refusals added nothing.
    EXPECT_EQ(g.GetStreamCount(), 1);
}

// ---- MPEG-4 rearrangement ---------------------------------------------------------------------

std::vector<uint8_t> Codes(std::initializer_list<int> codes)
{
    // Each code becomes five bytes: 0xB6 gives 00 00 01 B6 46. The payload byte lies between 0x40
    // and 0x4F, so it can never be taken for part of a start code prefix.
    std::vector<uint8_t> b;
    for (int c : codes) {
        b.insert(b.end(), {0, 0, 1, uint8_t(c)});
        b.push_back(uint8_t(0x40 + (c & 0x0F)));   // a payload byte after each code
    }
    return b;
}

TEST(Mpeg4Rearrange, KeyFramesCarryTheSequenceHeaderOthersStartAtTheirPicture)
{
    // The same state serves the three calls that follow, because the header saved from the first
    // key frame is what the later one gets.
    kwmp4::RearrangeState st;
    std::vector<uint8_t> out;
    // The first key frame as ffmpeg's encoder makes it.
    const std::vector<uint8_t> key = Codes({0xB0, 0xB5, 0x00, 0x20, 0xB2, 0xB3, 0xB6});
    ASSERT_EQ(kwmp4::Rearrange(key.data(), key.size(), true, st, out), kwmp4::Result::Ok);
    // The saved header ends before the 0xB2 unit, and the codec data is its tail from code 0x00
    // on. The output is that header followed by the picture, so the 0xB2 and 0xB3 units are gone.
    EXPECT_EQ(st.sequenceHeader, Codes({0xB0, 0xB5, 0x00, 0x20}));
    EXPECT_EQ(st.codecData, Codes({0x00, 0x20}));
    EXPECT_EQ(out, Codes({0xB0, 0xB5, 0x00, 0x20, 0xB6}));
    const std::vector<uint8_t> p = Codes({0xB6});
    ASSERT_EQ(kwmp4::Rearrange(p.data(), p.size(), false, st, out), kwmp4::Result::Ok);
    // A frame that is not a key frame gets no header, even though one has been saved by now.
    EXPECT_EQ(out, p);
    // A later key frame with a group header only gets the saved header.
    const std::vector<uint8_t> key2 = Codes({0xB3, 0xB6});
    ASSERT_EQ(kwmp4::Rearrange(key2.data(), key2.size(), true, st, out), kwmp4::Result::Ok);
    EXPECT_EQ(out, Codes({0xB0, 0xB5, 0x00, 0x20, 0xB6}));

    // Three bytes are too few for a start code with its value, a group header without a picture
    // has nothing to output, and a key frame needs a header from itself or from the state.
    const struct {
        std::vector<uint8_t> frame;
        bool key;
        kwmp4::Result r;
    } bad[] = {{{0, 0, 1}, false, kwmp4::Result::InvalidArg},
               {Codes({0xB3}), false, kwmp4::Result::Fail},
               {Codes({0xB5, 0xB6}), true, kwmp4::Result::Fail}};   // no sequence header yet
    for (const auto& b : bad) {
        // A new state for each case; with st, the header saved above would be there for the last
        // one.
        kwmp4::RearrangeState fresh;
        EXPECT_EQ(kwmp4::Rearrange(b.frame.data(), b.frame.size(), b.key, fresh, out), b.r);
    }
    EXPECT_EQ(kwmp4::Rearrange(nullptr, 10, true, st, out), kwmp4::Result::Pointer);
    for (const char* f : {"MP4S", "M4S2", "XVID", "DIVX", "DX50", "FMP4", "mp4v"})
        EXPECT_TRUE(kwmp4::IsMpeg4Part2(MAKEFOURCC(f[0], f[1], f[2], f[3]))) << f;
    for (const char* f : {"MJPG", "WMV3", "H264", "mp4a"})
        EXPECT_FALSE(kwmp4::IsMpeg4Part2(MAKEFOURCC(f[0], f[1], f[2], f[3]))) << f;
}

// ---- the file writer --------------------------------------------------------------------------

LONG g_sinks = 0;
// The factory is a plain function pointer without a context argument, so the count has to be
// global. It is raised before the call, so it counts requests for a sink.
HRESULT WINAPI CountingSink(IWMWriterFileSink** pp)
{
    InterlockedIncrement(&g_sinks);
    return StandIn().CreateWriterFileSink(pp);
}

// A sink that never reports the close: no status callbacks can be registered.
class SilentSink final : public IWMWriterFileSink {
public:
    // Takes over the caller's reference to the inner sink instead of adding one; the last Release
    // gives it back.
    explicit SilentSink(IWMWriterFileSink* inner) : m_inner(inner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        // This check has to come before the forwarding at the end. Otherwise the inner sink would
        // hand out its own callback registration and the writer would hear of the close after all.
        if (riid == IID_IWMRegisterCallback)
            return *ppv = nullptr, E_NOINTERFACE;
        if (riid == IID_IUnknown || riid == IID_IWMWriterSink || riid == IID_IWMWriterFileSink) {
            *ppv = static_cast<IWMWriterFileSink*>(this);
            AddRef();
            return S_OK;
        }
        return m_inner->QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = InterlockedDecrement(&m_refs);
        if (n == 0) {
            m_inner->Release();
            delete this;
        }
        return ULONG(n);
    }
    // The data calls go through unchanged, so a file is really written and only the status reports
    // are absent.
    STDMETHODIMP OnHeader(INSSBuffer* b) override { return m_inner->OnHeader(b); }
    STDMETHODIMP IsRealTime(WINBOOL* p) override { return m_inner->IsRealTime(p); }
    STDMETHODIMP AllocateDataUnit(DWORD n, INSSBuffer** pp) override { return m_inner->AllocateDataUnit(n, pp); }
    STDMETHODIMP OnDataUnit(INSSBuffer* b) override { return m_inner->OnDataUnit(b); }
    STDMETHODIMP OnEndWriting() override { return m_inner->OnEndWriting(); }
    STDMETHODIMP Open(LPCWSTR name) override { return m_inner->Open(name); }

private:
    LONG m_refs = 1;
    IWMWriterFileSink* m_inner;
};

HRESULT WINAPI SilentSinkFactory(IWMWriterFileSink** pp)
{
    // The new wrapper takes the inner sink's only reference. On failure *pp is left untouched.
    IWMWriterFileSink* inner = nullptr;
    HRESULT hr = StandIn().CreateWriterFileSink(&inner);
    if (SUCCEEDED(hr))
        *pp = new SilentSink(inner);
    return hr;
}

// Widens character by character without a code page, which suits plain ASCII names.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A host with one 25 fps video stream and a writer set up on it, ready for Open. The writer keeps
// the address of host and is declared after it, so it is destroyed first. Tests call Open, Reset,
// Frame as often as needed, and Close.
struct WmRig {
    SimpleWriterHost host;
    CKwAvi2VideoStream* video = nullptr;
    std::unique_ptr<CKWWMVFileWriter> writer;
    LONGLONG n = 0;

    WmRig(int mode, DWORD fourcc, const std::string& name)
    {
        host.SetFrameRate(25.0);
        OwnedMediaType t = MakeVideoType(64, 48, 24, fourcc, 400000);
        t.mt.subtype = MEDIASUBTYPE_YUY2;
        t.mt.subtype.Data1 = fourcc;
        HRESULT hr;
        video = host.AddVideo(t.mt, &hr);
        writer = std::make_unique<CKWWMVFileWriter>(&host, mode);
        // The checks are EXPECT because the ASSERT macros return from the function, which a
        // constructor does not allow. A failed setup is reported, but the test goes on.
        EXPECT_EQ(writer->SetFileName(W(TestDir() + name).c_str()), S_OK);
        EXPECT_EQ(writer->Generator().ResetProfile(), S_OK);
        // An XVID input is described as MP4S in the profile, while the host's stream keeps its own
        // FourCC. Other codes are the same on both sides.
        WmfVideoStreamConfig v = VideoRecord(0, fourcc == MAKEFOURCC('X', 'V', 'I', 'D') ? MAKEFOURCC('M', 'P', '4', 'S') : fourcc, 25);
        EXPECT_EQ(writer->Generator().AddVideoStream(&v), S_OK);
    }
    HRESULT Frame(const std::vector<uint8_t>& b, bool key)
    {
        // Counted before use, so the first frame gets time 400,000 and each later one 40 ms more.
        ++n;
        EXPECT_EQ(S_OK, video->PushData(b.data(), DWORD(b.size()), key ? kAvi2KeyFrame : 0, n * 400000));
        // The stream stays locked while the writer takes the frame. The result is held in a local
        // so that Unlock also runs after a failed write.
        video->Lock();
        HRESULT hr = writer->WriteVideo(video, 0);
        video->Unlock();
        return hr;
    }
};

TEST(KWWMVFileWriter, Mode3ReopensOnceOnlyForMpeg4)
{
    // XVID needs a second sink because the file is opened again once; MJPG keeps the one from
    // Open.
    const struct {
        DWORD fourcc;
        LONG sinks;
    } cases[] = {{MAKEFOURCC('X', 'V', 'I', 'D'), 2}, {MAKEFOURCC('M', 'J', 'P', 'G'), 1}};
    for (const auto& c : cases) {
        WmfFunctions f = StandIn();
        f.CreateWriterFileSink = CountingSink;
        Injected inj(f);
        // Reset for each case, before the writer can ask for a sink.
        g_sinks = 0;
        // Declared after inj, so the writer is gone before the injected functions are withdrawn.
        WmRig r(3, c.fourcc, "m3.asf");
        ASSERT_EQ(r.writer->Open(FALSE), S_OK);
        ASSERT_EQ(r.writer->Reset(), S_OK);
        // Both cases get the same MPEG-4 start codes. That MJPG still makes only one sink shows
        // that the stream's type decides, not the bytes in the frame.
        EXPECT_EQ(r.Frame(Codes({0xB0, 0xB5, 0x00, 0x20, 0xB2, 0xB3, 0xB6}), true), S_OK);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(r.Frame(Codes({0xB6}), false), S_OK);
        EXPECT_EQ(r.Frame({}, false), S_FALSE);   // an empty frame writes nothing
        // One key frame and three others; the empty one is not counted.
        EXPECT_EQ(r.writer->GetFramesWritten(), 4);
        EXPECT_EQ(r.writer->Close(FALSE), S_OK);
        EXPECT_EQ(g_sinks, c.sinks) << "sinks made";
        EXPECT_EQ(r.writer->GetOpenCount(), c.sinks);
        EXPECT_TRUE(FileExistsA(TestDir() + "m3.asf"));
    }
}

TEST(KWWMVFileWriter, CloseWaitsForTheClosedStatusWithABound)
{
    {
        WmRig r(3, MAKEFOURCC('M', 'J', 'P', 'G'), "close.asf");
        ASSERT_EQ(r.writer->Open(FALSE), S_OK);
        ASSERT_EQ(r.writer->Reset(), S_OK);
        EXPECT_EQ(r.Frame(std::vector<uint8_t>(1000, 7), true), S_OK);
        const DWORD t0 = GetTickCount();
        EXPECT_EQ(r.writer->Close(FALSE), S_OK);
        EXPECT_LT(GetTickCount() - t0, 1000u) << "Close after WMT_CLOSED";
        // The writer is already closed, so a repeated call does nothing and says so with S_FALSE.
        EXPECT_EQ(r.writer->Close(FALSE), S_FALSE);
    }
    WmfFunctions f = StandIn();
    f.CreateWriterFileSink = SilentSinkFactory;
    Injected inj(f);
    WmRig r(3, MAKEFOURCC('M', 'J', 'P', 'G'), "silent.asf");
    // The two values multiply to about 200 ms of polling, which keeps the test short. The lower
    // limit of 150 below leaves room for the coarse steps of GetTickCount.
    r.writer->SetClosePolling(20, 10);
    ASSERT_EQ(r.writer->Open(FALSE), S_OK);
    ASSERT_EQ(r.writer->Reset(), S_OK);
    const DWORD t0 = GetTickCount();
    // A close that is never reported still ends in S_OK; only the waiting is cut off at the bound.
    EXPECT_EQ(r.writer->Close(FALSE), S_OK);
    // Unsigned subtraction gives the right span even if the tick count wraps around in between.
    const DWORD spent = GetTickCount() - t0;
    EXPECT_GE(spent, 150u) << "polled until the bound";
    EXPECT_LT(spent, 2000u);
}

TEST(KWWMVFileWriter, CloseReportsAFileThatCouldNotBeCompleted)
{
    const std::string name = TestDir() + "taken.asf";
    WmRig r(3, MAKEFOURCC('M', 'J', 'P', 'G'), "taken.asf");
    ASSERT_EQ(r.writer->Open(FALSE), S_OK);
    ASSERT_EQ(r.writer->Reset(), S_OK);
    EXPECT_EQ(r.Frame(std::vector<uint8_t>(1000, 7), true), S_OK);
    // The name is taken by a folder before the file can be put in place.
    DeleteFileA(name.c_str());
    // This must succeed, or the path would be free and Close would have no reason to fail.
    ASSERT_TRUE(CreateDirectoryA(name.c_str(), nullptr));
    EXPECT_TRUE(FAILED(r.writer->Close(FALSE)));
    // The data is collected under the final name plus ".~wm". A failed Close must remove that file
    // as well.
    EXPECT_FALSE(FileExistsA(name + ".~wm")) << "no temporary is left";
    // A folder left here would be in the way of the next run.
    RemoveDirectoryA(name.c_str());
}

TEST(KWWMVFileWriter, VolumeNamesAreBounded)
{
    // A base name whose volume name would pass the path limit: the split fails, it is not cut short.
    std::string name = TestDir() + std::string(250 - TestDir().size(), 'v') + ".wmv";
    // The full path has 250 + 4 = 254 characters, which still fits into MAX_PATH, so opening works
    // and only a longer volume name goes over. The folder is cut off again because WmRig puts it
    // in front.
    WmRig r(3, MAKEFOURCC('M', 'J', 'P', 'G'), name.substr(TestDir().size()));
    ASSERT_EQ(r.writer->SetMaxVolumeSize(0xFFFFF), S_OK);
    ASSERT_EQ(r.writer->Open(FALSE), S_OK);
    ASSERT_EQ(r.writer->Reset(), S_OK);
    HRESULT hr = S_OK;
    // Frames of 200,000 bytes pass 0xFFFFF (1,048,575) in total with the sixth, at 1,200,000, so
    // 20 are ample. The loop stops at the first result other than S_OK and keeps it for the check.
    for (int i = 0; i < 20 && hr == S_OK; ++i)
        hr = r.Frame(std::vector<uint8_t>(200000, 1), true);
    EXPECT_EQ(hr, E_INVALIDARG);
    // The failed split must not be counted as a volume.
    EXPECT_EQ(r.writer->GetVolumeCount(), 0);
}

} // namespace
