// Connection pins, decoder choice and probe rendering.
#include <gtest/gtest.h>

#include "DSLibCnPin.h"
#include "DSLibDecoderChoice.h"
#include "DSLibGuids.h"

#include <string>
#include <vector>

namespace {

// Builds the subtype GUID of a FOURCC: the code goes into Data1 with its first character in the
// lowest byte, so "YUY2" gives 0x32595559, and the rest is the base shared by such subtypes. The
// BYTE casts keep characters above 0x7F from spreading their sign bit.
GUID FourccGuid(const char* code)
{
    GUID g = {0, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    g.Data1 = (DWORD)(BYTE)code[0] | ((DWORD)(BYTE)code[1] << 8) | ((DWORD)(BYTE)code[2] << 16) | ((DWORD)(BYTE)code[3] << 24);
    return g;
}

GUID TagGuid(DWORD tag)
{
    // Four explicit zeros are needed because FourccGuid reads four characters; an empty literal
    // has only its terminator. A wave tag such as 0x55 then replaces Data1.
    GUID g = FourccGuid("\0\0\0\0");
    g.Data1 = tag;
    return g;
}

DWORD Fourcc(const char* code)
{
    return FourccGuid(code).Data1;
}

// A media type with a zeroed format block of the given size.
AM_MEDIA_TYPE MakeType(REFGUID major, REFGUID sub, REFGUID format = GUID_NULL, ULONG cbFormat = 0)
{
    AM_MEDIA_TYPE mt = {};
    mt.majortype = major;
    mt.subtype = sub;
    mt.formattype = format;
    if (cbFormat != 0) {
        // CoTaskMemAlloc is the allocator that media type blocks are freed with. The caller owns
        // the block, and a size of 0 leaves pbFormat null.
        mt.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(cbFormat));
        memset(mt.pbFormat, 0, cbFormat);
        mt.cbFormat = cbFormat;
    }
    return mt;
}

AM_MEDIA_TYPE VideoType(REFGUID sub, DWORD compression = 0)
{
    AM_MEDIA_TYPE mt = MakeType(MEDIATYPE_Video, sub, FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER));
    reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader.biCompression = compression;
    return mt;
}

// A free-standing pin that only tells its direction and offers its media types.
class FakePin : public IPin {
public:
    // The vector copy is shallow: the format blocks stay shared with the caller's list, but the
    // pin's destructor frees them. A list with blocks may therefore go to one pin only, and its
    // blocks must not be read after that pin is gone.
    FakePin(PIN_DIRECTION dir, std::vector<AM_MEDIA_TYPE> types) : m_dir(dir), m_types(std::move(types)) {}
    ~FakePin()
    {
        for (AM_MEDIA_TYPE& mt : m_types)
            DSLibFreeMediaType(&mt);
    }
    LONG Refs() const { return m_ref; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPin)) {
            *ppv = static_cast<IPin*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_ref; }
    STDMETHODIMP_(ULONG) Release() override { return --m_ref; }   // lives on the test's stack
    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect() override { return S_FALSE; }
    STDMETHODIMP ConnectedTo(IPin** pin) override
    {
        *pin = nullptr;
        return VFW_E_NOT_CONNECTED;
    }
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE*) override { return VFW_E_NOT_CONNECTED; }
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override
    {
        *info = {};
        // pFilter stays null, so code that releases the filter from a PIN_INFO has to check for
        // null.
        info->dir = m_dir;
        return S_OK;
    }
    STDMETHODIMP QueryDirection(PIN_DIRECTION* dir) override
    {
        *dir = m_dir;
        return S_OK;
    }
    STDMETHODIMP QueryId(LPWSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE*) override { return S_FALSE; }
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** e) override
    {
        *e = new Enum(this);
        return S_OK;
    }
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP EndOfStream() override { return S_OK; }
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

private:
    class Enum : public IEnumMediaTypes {
    public:
        // The enumerator holds the pin for as long as it lives. One that is not released therefore
        // shows up as a pin count above 1 when a test checks Refs.
        explicit Enum(FakePin* pin) : m_pin(pin) { m_pin->AddRef(); }
        virtual ~Enum() = default;
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
        {
            if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumMediaTypes)) {
                *ppv = this;
                AddRef();
                return S_OK;
            }
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return ++m_ref; }
        STDMETHODIMP_(ULONG) Release() override
        {
            // The count is copied because the members are gone after the delete; the pin is
            // released first, while m_pin can still be read.
            ULONG r = --m_ref;
            if (r == 0) {
                m_pin->Release();
                delete this;
            }
            return r;
        }
        STDMETHODIMP Next(ULONG n, AM_MEDIA_TYPE** out, ULONG* fetched) override
        {
            ULONG got = 0;
            // Hands out as many types as remain, and the caller owns each copy. With two types
            // left, a request for three gives two and S_FALSE, and the next one gives none.
            while (got < n && m_pos < m_pin->m_types.size())
                out[got++] = DSLibCreateMediaTypeCopy(m_pin->m_types[m_pos++]);
            if (fetched != nullptr)
                *fetched = got;
            return got == n ? S_OK : S_FALSE;
        }
        STDMETHODIMP Skip(ULONG n) override
        {
            // The position may pass the end, which Next tolerates through its less-than test.
            // Landing exactly on the end still counts as success.
            m_pos += n;
            return m_pos <= m_pin->m_types.size() ? S_OK : S_FALSE;
        }
        STDMETHODIMP Reset() override
        {
            m_pos = 0;
            return S_OK;
        }
        STDMETHODIMP Clone(IEnumMediaTypes**) override { return E_NOTIMPL; }

    private:
        FakePin* m_pin;
        size_t m_pos = 0;
        ULONG m_ref = 1;
    };

    PIN_DIRECTION m_dir;
    std::vector<AM_MEDIA_TYPE> m_types;
    // The 1 stands for the test's own reference, so a test expects to see 1 again once everybody
    // else has let go.
    LONG m_ref = 1;
};

std::wstring WinPath(const std::string& linuxPath)
{
    std::wstring w = L"Z:";
    // Wine maps drive Z: to the root of the Unix file system, so /a/b becomes Z:\a\b. Bytes are
    // widened singly without decoding, which suits ASCII paths.
    for (char c : linuxPath)
        w += c == '/' ? L'\\' : (wchar_t)(unsigned char)c;
    return w;
}

CLSID ClassOf(IBaseFilter* filter)
{
    CLSID clsid = GUID_NULL;
    filter->GetClassID(&clsid);
    return clsid;
}

const CLSID kMp3Decoder = {0x38be3000, 0xdbf4, 0x11d0, {0x86, 0x0e, 0x00, 0xa0, 0x24, 0xcf, 0xef, 0x6d}};

class ComTest : public ::testing::Test {
protected:
    // Runs before each test and is paired with TearDown, so a test must release its interface
    // pointers before it returns.
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    void TearDown() override { CoUninitialize(); }
};

// ---- connection pins -------------------------------------------------------------------

TEST_F(ComTest, PinKindAndPreferredType)
{
    struct Case {
        const char* what;
        std::vector<AM_MEDIA_TYPE> types;
        // Kinds as the table uses them: 0 video, 1 audio, 2 text, 3 DVD sub-picture, -1 unknown.
        int kind;
        int selected;
    };
    // The first type is the default. A video type with subtype YUY2 or YV12 and a VideoInfo format
    // displaces it; YUY2 with another format or in an audio type does not.
    Case cases[] = {
        {"RGB24 then YUY2 prefers YUY2", {VideoType(MEDIASUBTYPE_RGB24), VideoType(FourccGuid("YUY2"))}, 0, 1},
        {"YV12 beats RGB24", {VideoType(MEDIASUBTYPE_RGB24), VideoType(FourccGuid("YV12"))}, 0, 1},
        {"only RGB32 keeps the first", {VideoType(MEDIASUBTYPE_RGB32), VideoType(MEDIASUBTYPE_RGB32)}, 0, 0},
        {"YUY2 with another format type does not count",
         {VideoType(MEDIASUBTYPE_RGB32), MakeType(MEDIATYPE_Video, FourccGuid("YUY2"), FORMAT_VideoInfo2)}, 0, 0},
        {"audio keeps its first type",
         {MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM), MakeType(MEDIATYPE_Audio, FourccGuid("YUY2"), FORMAT_VideoInfo)}, 1, 0},
        {"DVD sub-picture is not video", {MakeType(MEDIATYPE_Video, MEDIASUBTYPE_DVD_SUBPICTURE)}, 3, 0},
        {"interleaved is video", {MakeType(MEDIATYPE_Interleaved, GUID_NULL)}, 0, 0},
        {"text", {MakeType(MEDIATYPE_Text, GUID_NULL)}, 2, 0},
        {"byte stream is unknown", {MakeType(MEDIATYPE_Stream, GUID_NULL)}, -1, 0},
    };
    for (Case& c : cases) {
        FakePin pin(PINDIR_OUTPUT, c.types);
        CDSLibConnectionFormats formats;
        EXPECT_EQ(S_OK, formats.SetPin(&pin)) << c.what;
        EXPECT_EQ(c.kind, formats.GetKind()) << c.what;
        EXPECT_EQ(c.selected, formats.GetSelectedIndex()) << c.what;
        ASSERT_NE(nullptr, formats.GetSelectedType()) << c.what;
        // formats is still alive here, so a count of 1 shows both that it keeps no reference to
        // the pin and that its enumerator was released.
        EXPECT_EQ(pin.Refs(), 1) << c.what;
    }

    CDSLibConnectionFormats formats;
    FakePin input(PINDIR_INPUT, {MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM)});
    // An input pin is refused with S_FALSE, which SUCCEEDED would let through; an output pin
    // without types is a real failure.
    EXPECT_EQ(S_FALSE, formats.SetPin(&input));
    EXPECT_EQ(nullptr, formats.GetSelectedType());
    FakePin empty(PINDIR_OUTPUT, {});
    EXPECT_EQ(E_FAIL, formats.SetPin(&empty));
    EXPECT_EQ(-1, formats.GetKind());
    EXPECT_EQ(E_POINTER, formats.SetPin(nullptr));
}

TEST_F(ComTest, ManagerFindsNthPinOfKindAndCopiesHoldReferences)
{
    FakePin video(PINDIR_OUTPUT, {VideoType(MEDIASUBTYPE_RGB24), VideoType(FourccGuid("YUY2"))});
    FakePin audio1(PINDIR_OUTPUT, {MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM)});
    FakePin audio2(PINDIR_OUTPUT, {MakeType(MEDIATYPE_Audio, TagGuid(0x55))});
    {
        CDSLibCnManager manager;
        EXPECT_EQ(S_FALSE, manager.SetEnabled(1, false, 0));   // empty list
        for (IPin* pin : {static_cast<IPin*>(&video), static_cast<IPin*>(&audio1), static_cast<IPin*>(&audio2)}) {
            CDSLibCnPin entry;
            ASSERT_EQ(S_OK, entry.Attach(pin, 7));
            ASSERT_EQ(S_OK, manager.AddPin(entry));
        }
        EXPECT_EQ(2, audio1.Refs());   // only the manager's copy holds it now
        // The second argument counts within the kind, not within the list: audio2 is the third
        // entry but the second audio pin, hence index 1.
        EXPECT_EQ(&audio2, manager.GetPin(1, 1));
        EXPECT_EQ(&video, manager.GetPin(0, 0));
        EXPECT_EQ(nullptr, manager.GetPin(1, 2));
        EXPECT_EQ(nullptr, manager.GetPin(4, 0));
        EXPECT_EQ(3, manager.GetCount(-1));
        EXPECT_EQ(2, manager.GetCount(1));
        EXPECT_EQ(0, manager.GetCount(5));
        const AM_MEDIA_TYPE* mt = manager.GetMediaType(0, 0);
        ASSERT_NE(nullptr, mt);
        EXPECT_TRUE(IsEqualGUID(mt->subtype, FourccGuid("YUY2")));   // the copy kept the selection
        mt = manager.GetMediaType(1, 1);
        ASSERT_NE(nullptr, mt);
        EXPECT_TRUE(IsEqualGUID(mt->subtype, TagGuid(0x55)));

        EXPECT_TRUE(manager.IsEnabled(1, 1));
        EXPECT_EQ(S_OK, manager.SetEnabled(1, false, 1));
        EXPECT_FALSE(manager.IsEnabled(1, 1));
        EXPECT_TRUE(manager.IsEnabled(1, 0));
        // S_OK only says that the list has pins of this kind. Index 9 changes nothing and still
        // succeeds; a kind without pins gives S_FALSE.
        EXPECT_EQ(S_OK, manager.SetEnabled(1, false, 9));     // no such entry
        EXPECT_EQ(S_FALSE, manager.SetEnabled(7, false, 0));  // no such kind
        EXPECT_FALSE(manager.IsEnabled(2, 0));
    }
    // Leaving the block destroyed the manager and its copies, which gave their references back.
    EXPECT_EQ(1, video.Refs());
    EXPECT_EQ(1, audio1.Refs());
    EXPECT_EQ(1, audio2.Refs());

    CDSLibCnPin none;
    EXPECT_EQ(S_FALSE, none.SetEnabled(false));
    EXPECT_EQ(E_POINTER, none.Attach(nullptr, 0));
}

// ---- subtype lists -----------------------------------------------------------------------

TEST(DecoderLists, SubtypeAndFourccClasses)
{
    EXPECT_TRUE(IsUncompressedSubtype(MEDIASUBTYPE_PCM));
    EXPECT_TRUE(IsUncompressedSubtype(MEDIASUBTYPE_RGB24));
    EXPECT_TRUE(IsUncompressedSubtype(FourccGuid("YUY2")));
    EXPECT_TRUE(IsUncompressedSubtype(FourccGuid("CLPL")));
    EXPECT_FALSE(IsUncompressedSubtype(TagGuid(0x55)));
    EXPECT_FALSE(IsUncompressedSubtype(FourccGuid("XVID")));
    // DVD LPCM does not count as uncompressed because it needs a decoder of its own, which
    // ChooseAudioDecoder supplies in the tests below.
    EXPECT_FALSE(IsUncompressedSubtype(MEDIASUBTYPE_DVD_LPCM_AUDIO));

    EXPECT_EQ(S_OK, IsMpeg4VideoFourcc(Fourcc("XVID")));
    EXPECT_EQ(S_OK, IsMpeg4VideoFourcc(Fourcc("mp4v")));
    EXPECT_EQ(S_FALSE, IsMpeg4VideoFourcc(Fourcc("M261")));
    // The comparison is case-sensitive. S_FALSE is a success code, so callers must compare with
    // S_OK rather than use SUCCEEDED.
    EXPECT_EQ(S_FALSE, IsMpeg4VideoFourcc(Fourcc("xvid")));
    EXPECT_EQ(S_OK, IsDivxFourcc(Fourcc("M261")));
    EXPECT_EQ(S_FALSE, IsDivxFourcc(Fourcc("XVID")));

    AM_MEDIA_TYPE xvid = VideoType(FourccGuid("XVID"), Fourcc("XVID"));
    DWORD code = 0;
    EXPECT_EQ(S_OK, GetMpeg4Fourcc(&xvid, &code));
    EXPECT_EQ(Fourcc("XVID"), code);
    AM_MEDIA_TYPE m261 = VideoType(FourccGuid("M261"), Fourcc("M261"));
    EXPECT_EQ(S_FALSE, GetMpeg4Fourcc(&m261, &code));
    AM_MEDIA_TYPE wave = MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, sizeof(WAVEFORMATEX));
    EXPECT_EQ(E_FAIL, GetMpeg4Fourcc(&wave, &code));
    // biCompression lies 64 bytes into a VIDEOINFOHEADER (48 before the bitmap header, 16 within
    // it), so a block of 8 bytes has to be refused before the code is read.
    AM_MEDIA_TYPE shortBlock = MakeType(MEDIATYPE_Video, FourccGuid("XVID"), FORMAT_VideoInfo, 8);
    EXPECT_EQ(E_FAIL, GetMpeg4Fourcc(&shortBlock, &code));
    EXPECT_EQ(E_POINTER, GetMpeg4Fourcc(nullptr, &code));
    for (AM_MEDIA_TYPE* mt : {&xvid, &m261, &wave, &shortBlock})
        DSLibFreeMediaType(mt);
}

// ---- decoder choice --------------------------------------------------------------------

class DecoderChoice : public ComTest {
protected:
    // COM has to be up before the graph is created. If the assertion fails, the test body is
    // skipped but TearDown still runs, which is why it checks both members for null.
    void SetUp() override
    {
        ComTest::SetUp();
        // The LPCM decoder module: the real one beside the program, else the test's stand-in.
        std::wstring folder = WinPath(std::string(DSLIB_PROBE_DIR) + "/fakelpcm");
        m_cookie = AddDllDirectory(folder.c_str());
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(&m_graph));
        ASSERT_EQ(S_OK, hr);
    }
    void TearDown() override
    {
        if (m_graph != nullptr)
            m_graph->Release();
        if (m_cookie != nullptr)
            RemoveDllDirectory(m_cookie);
        ComTest::TearDown();
    }
    // The WAVE parser's PCM output pin for the fixture WAV file.
    IPin* WavePin()
    {
        std::wstring path = WinPath(std::string(DSLIB_PROBE_DIR) + "/tone.wav");
        IBaseFilter* source = nullptr;
        EXPECT_EQ(S_OK, m_graph->AddSourceFilter(path.c_str(), L"Source", &source));
        IBaseFilter* parser = nullptr;
        EXPECT_EQ(S_OK, CreateAndAddFilter(m_graph, &parser, CLSID_WAVEParser, L"Parser"));
        IPin *out = nullptr, *in = nullptr, *pcm = nullptr;
        EXPECT_EQ(S_OK, GetOutputPin(source, 0, &out));
        EXPECT_EQ(S_OK, GetInputPin(parser, 0, &in));
        EXPECT_EQ(S_OK, m_graph->ConnectDirect(out, in, nullptr));
        // Asked for only after the connection, because a parser has its output pins only while its
        // input is connected. The returned reference passes to the caller, while the filters stay
        // alive through the graph.
        EXPECT_EQ(S_OK, GetOutputPin(parser, 0, &pcm));
        out->Release();
        in->Release();
        source->Release();
        parser->Release();
        return pcm;
    }
    IGraphBuilder* m_graph = nullptr;
    DLL_DIRECTORY_COOKIE m_cookie = nullptr;
};

TEST_F(DecoderChoice, AudioRulesBySubtype)
{
    struct Case {
        const char* what;
        std::vector<AM_MEDIA_TYPE> types;
        CLSID expected;
    };
    // The types are tried in the order the pin offers them. Video types and types whose decoder
    // cannot be created are passed over, so a later type can decide.
    Case cases[] = {
        {"MPEG Layer-3", {MakeType(MEDIATYPE_Audio, TagGuid(0x55), FORMAT_WaveFormatEx, sizeof(MPEGLAYER3WAVEFORMAT))},
         kMp3Decoder},
        {"DVD LPCM", {MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_DVD_LPCM_AUDIO)}, CLSID_KVR9LPCMDecoder},
        {"video types are skipped", {VideoType(FourccGuid("YUY2")), MakeType(MEDIATYPE_Audio, TagGuid(0x55))}, kMp3Decoder},
        {"an uninstalled decoder takes the next type",
         {MakeType(MEDIATYPE_Audio, TagGuid(0xAAC)), MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_DVD_LPCM_AUDIO)},
         CLSID_KVR9LPCMDecoder},
    };
    for (Case& c : cases) {
        FakePin pin(PINDIR_OUTPUT, c.types);
        IBaseFilter* decoder = nullptr;
        ASSERT_EQ(S_OK, ChooseAudioDecoder(&decoder, m_graph, &pin)) << c.what;
        ASSERT_NE(nullptr, decoder) << c.what;
        EXPECT_TRUE(IsEqualGUID(ClassOf(decoder), c.expected)) << c.what;
        EXPECT_EQ(1, IsFilterInGraph(decoder, m_graph)) << c.what;   // in no graph
        // The decoder comes back with a reference that the caller must release. It was not added
        // to the graph, so nothing has to be removed there.
        decoder->Release();
    }

    FakePin input(PINDIR_INPUT, {MakeType(MEDIATYPE_Audio, TagGuid(0x55))});
    IBaseFilter* decoder = reinterpret_cast<IBaseFilter*>(1);
    EXPECT_EQ(E_INVALIDARG, ChooseAudioDecoder(&decoder, m_graph, &input));
    // A null graph is reported before the pin's direction is looked at, since this same input pin
    // gave E_INVALIDARG above.
    EXPECT_EQ(E_POINTER, ChooseAudioDecoder(&decoder, nullptr, &input));
    EXPECT_EQ(E_POINTER, ChooseVideoDecoder(nullptr, m_graph, &input));
}

TEST_F(DecoderChoice, PcmPinNeedsNoDecoder)
{
    IPin* pcm = WavePin();
    ASSERT_NE(nullptr, pcm);
    // A non-null start value that must not be dereferenced: it shows that S_FALSE, meaning no
    // decoder is needed, also clears the output.
    IBaseFilter* decoder = reinterpret_cast<IBaseFilter*>(1);
    EXPECT_EQ(S_FALSE, ChooseAudioDecoder(&decoder, m_graph, pcm));
    EXPECT_EQ(nullptr, decoder);
    // The probe's renderer is gone again and the pin is free.
    IBaseFilter* trnd = nullptr;
    EXPECT_NE(S_OK, m_graph->FindFilterByName(L"TRND", &trnd));
    IPin* peer = nullptr;
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pcm->ConnectedTo(&peer));
    pcm->Release();
}

// ---- probe rendering -----------------------------------------------------------------------

struct ProbeCase {
    const char* file;
    int videoPins;
    int audioPins;
    bool separateSplitter;
    const CLSID* audioDecoder;   // null: the splitter's own pin is registered
};

// Takes over the graph and the module folder of DecoderChoice, so each file is rendered into a
// graph of its own.
class ProbeRendering : public DecoderChoice, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeRendering, RegistersTheFilesUncompressedPins)
{
    const ProbeCase& c = GetParam();
    std::wstring path = WinPath(std::string(DSLIB_PROBE_DIR) + "/" + c.file);
    CDSLibCnManager pins;
    CDSLibFilterList filters;
    ASSERT_EQ(S_OK, RenderFileThroughProbe(path.c_str(), m_graph, &pins, &filters));
    EXPECT_EQ(c.videoPins, pins.GetCount(0));
    EXPECT_EQ(c.audioPins, pins.GetCount(1));
    // The total matches the sum of both kinds, so no text, sub-picture or unknown pins were
    // registered.
    EXPECT_EQ(c.videoPins + c.audioPins, pins.GetCount(-1));

    IBaseFilter* f = nullptr;
    ASSERT_EQ(S_OK, m_graph->FindFilterByName(L"FileSource", &f));
    // FindFilterByName returns a counted pointer. Only its presence matters here, so the reference
    // is given back at once.
    f->Release();
    EXPECT_EQ(c.separateSplitter ? S_OK : VFW_E_NOT_FOUND, m_graph->FindFilterByName(L"Splitter", &f));
    if (c.separateSplitter)
        f->Release();
    // The file source counts once. tone.wav with a separate splitter and no decoder gives 1 + 1 +
    // 0 = 2.
    int expectedFilters = 1 + (c.separateSplitter ? 1 : 0) + (c.audioDecoder != nullptr ? 1 : 0);
    EXPECT_EQ(expectedFilters, filters.Count());

    if (c.audioPins > 0) {
        const AM_MEDIA_TYPE* mt = pins.GetMediaType(1, 0);
        ASSERT_NE(nullptr, mt);
        EXPECT_TRUE(IsEqualGUID(mt->subtype, MEDIASUBTYPE_PCM));
    }
    if (c.videoPins > 0) {
        const AM_MEDIA_TYPE* mt = pins.GetMediaType(0, 0);
        ASSERT_NE(nullptr, mt);
        EXPECT_TRUE(IsUncompressedSubtype(mt->subtype));
    }
    if (c.audioDecoder != nullptr) {
        ASSERT_EQ(S_OK, m_graph->FindFilterByName(L"ADecoder[000]", &f));
        EXPECT_TRUE(IsEqualGUID(ClassOf(f), *c.audioDecoder));
        PIN_INFO info = {};
        ASSERT_EQ(S_OK, pins.GetPin(1, 0)->QueryPinInfo(&info));
        // Compared as COM objects because two interface pointers of one object may differ in
        // value. QueryPinInfo added a reference to the filter, which is released below.
        EXPECT_TRUE(IsEqualObject(info.pFilter, f));
        info.pFilter->Release();
        f->Release();
    }
    // Nothing of the scratch graph came along.
    EXPECT_EQ(VFW_E_NOT_FOUND, m_graph->FindFilterByName(L"TRND00000000", &f));
    // A parser drops its output pins when its input is disconnected: let go of them first.
    pins.Clear();
    filters.RemoveAllFromGraph(m_graph);
}

INSTANTIATE_TEST_SUITE_P(Files, ProbeRendering,
                         ::testing::Values(ProbeCase{"tone.wav", 0, 1, true, nullptr},
                                           ProbeCase{"rawpcm.avi", 1, 1, true, nullptr}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             // Test names may not contain dots, so tone.wav becomes tone_wav. Only
                             // the first dot is replaced, so a file name must have exactly one;
                             // without a dot find returns npos, which is no valid index.
                             name[name.find('.')] = '_';
                             return name;
                         });

TEST_F(DecoderChoice, ProbeOfMissingFileFails)
{
    CDSLibCnManager pins;
    std::wstring path = WinPath(std::string(DSLIB_PROBE_DIR) + "/missing.wav");
    // Any failure code will do here. The filter list is optional and may be null, and a failed
    // call must leave no pin in the manager.
    EXPECT_TRUE(FAILED(RenderFileThroughProbe(path.c_str(), m_graph, &pins, nullptr)));
    EXPECT_EQ(0, pins.GetCount(-1));
    EXPECT_EQ(E_POINTER, RenderFileThroughProbe(nullptr, m_graph, &pins, nullptr));
}

} // namespace
