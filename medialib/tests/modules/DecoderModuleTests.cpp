// The decoder modules as the media library meets them: the AC-3 settings calls, the
// decoder choice on the DVD source's AC-3 pin, the sub-picture pin's palette property and
// the sub-picture parser on broken packets.
#include <gtest/gtest.h>

#include "DSLibDecoderChoice.h"
#include "DSLibFiltersManager.h"
#include "DSLibGuids.h"

#include <KwAc3Decoder.h>

#include <functional>
#include <string>
#include <vector>

#include <initguid.h>
#include "DvdPlusInterfaces.h"
#include "Subpicture.h"

namespace {

const GUID kPropSetDvdSubPic = {0xac390460, 0x43af, 0x11d0, {0xbd, 0x6a, 0x00, 0x35, 0x05, 0xc1, 0x03, 0xa9}};
const GUID kSubtypeAc3 = {0xe06d802c, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};

// Returns the folder of the running test program with its trailing backslash, so a module name can
// be appended directly. If the path held no separator, find_last_of would give npos, npos + 1
// wraps to 0, and the result is an empty string.
std::string BinDir()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(NULL, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

// Maps the unix build folder to a Windows path through Wine's Z: drive. With SV_BINARY_DIR set to
// /build, the result is Z:\build\dvdsource_fx\pal\VIDEO_TS\VIDEO_TS.IFO. An unset variable counts
// as empty, so the path then starts at the root of Z:.
std::wstring FixtureIfo()
{
    const char* dir = getenv("SV_BINARY_DIR");
    std::string p = std::string("Z:") + (dir ? dir : "") + "/dvdsource_fx/pal/VIDEO_TS/VIDEO_TS.IFO";
    for (char& c : p)
        if (c == '/')
            c = '\\';
    // Widens byte by byte without a code page, which is right for ASCII paths.
    return std::wstring(p.begin(), p.end());
}

class DecoderModules : public ::testing::Test {
protected:
    // COM is set up and closed around each test body, so a test has to release its interfaces
    // before it returns.
    void SetUp() override { CoInitializeEx(NULL, COINIT_MULTITHREADED); }
    void TearDown() override { CoUninitialize(); }
};

// The returned pointer carries a reference that the caller releases. A filter without the
// interface leaves it null, which is why callers check it before use.
IDSLibAc3DecoderSettings* Settings(IBaseFilter* f)
{
    IDSLibAc3DecoderSettings* s = nullptr;
    f->QueryInterface(IID_IDSLibAc3DecoderSettings, reinterpret_cast<void**>(&s));
    return s;
}

TEST_F(DecoderModules, Ac3SettingsCallsSucceedAndAreKept)
{
    CDSLibFiltersManager manager;
    IBaseFilter* f = nullptr;
    ASSERT_EQ(S_OK, manager.CreateFilter(CLSID_DSLibAc3Decoder, &f));
    IDSLibAc3DecoderSettings* s = Settings(f);
    ASSERT_NE(nullptr, s);
    LONG a = 0, b = 0, c = 0;
    struct Call {
        const char* what;
        std::function<HRESULT()> call;
    };
    // The lambdas capture by reference and run in the loop below, not while the table is built.
    // Row order is therefore call order, and a and b hold the speaker values only after the loop.
    const Call calls[] = {
        {"ConfigureAc3Decoder mode 0", [&] { return ConfigureAc3Decoder(f, 0); }},
        {"ConfigureAc3Decoder mode 1", [&] { return ConfigureAc3Decoder(f, 1); }},
        // The DVD audio encoder's four calls, in its order.
        {"read of two values", [&] { return s->GetSpeakerConfig(&a, &b); }},
        {"first switch", [&] { return s->SetOption23(1); }},
        {"second switch", [&] { return s->SetOption21(1); }},
        {"level", [&] { return s->SetOutputLevel(6.0); }},
    };
    for (const Call& call : calls)
        EXPECT_EQ(S_OK, call.call()) << call.what;
    // Unconnected, the decoder reports its stereo default.
    EXPECT_EQ(2, a);
    EXPECT_EQ(3, b);
    double level = 0;
    ASSERT_EQ(S_OK, s->GetOutputLevel(&level));
    EXPECT_EQ(6.0, level);
    // a and b are reused from here on, so the speaker values have to be checked above.
    ASSERT_EQ(S_OK, s->GetOption21(&a));
    ASSERT_EQ(S_OK, s->GetOption23(&b));
    EXPECT_EQ(1, a);
    EXPECT_EQ(1, b);
    ASSERT_EQ(S_OK, s->GetOutputState(&a, &b, &c));
    EXPECT_EQ(1, a);    // ConfigureAc3Decoder's state call
    EXPECT_EQ(16, c);
    EXPECT_EQ(E_NOTIMPL, s->Slot3());
    s->Release();
    f->Release();
}

TEST_F(DecoderModules, DvdAc3PinGetsOurDecoderLoadedOnceFromTheProgramFolder)
{
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(&graph)));
    CDSLibFiltersManager manager;
    IBaseFilter* source = nullptr;
    ASSERT_EQ(S_OK, manager.CreateFilter(CLSID_KWDvdPlusSource, &source));
    ASSERT_EQ(S_OK, graph->AddFilter(source, L"DVD"));
    IFileSourceFilter* fs = nullptr;
    ASSERT_EQ(S_OK, source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&fs)));
    // The title is selected and applied before the pins are enumerated, so the search below sees
    // the pins of title 1.
    ASSERT_EQ(S_OK, fs->Load(FixtureIfo().c_str(), NULL));
    fs->Release();
    IDvdPlusControls2* c = nullptr;
    ASSERT_EQ(S_OK, source->QueryInterface(IID_IDvdPlusControls2, reinterpret_cast<void**>(&c)));
    ASSERT_EQ(S_OK, c->SelectTitle(1));
    ASSERT_EQ(S_OK, c->ApplySelection());
    c->Release();

    IEnumPins* e = nullptr;
    ASSERT_EQ(S_OK, source->EnumPins(&e));
    IPin* pin = nullptr;
    IPin* ac3 = nullptr;
    // Next hands over each pin with a reference. The first AC-3 pin keeps its reference in ac3 and
    // ends the loop, and pins that don't match are released at once. A pin is judged by the first
    // media type it offers.
    while (!ac3 && e->Next(1, &pin, NULL) == S_OK) {
        IEnumMediaTypes* em = nullptr;
        AM_MEDIA_TYPE* mt = nullptr;
        pin->EnumMediaTypes(&em);
        em->Next(1, &mt, NULL);
        em->Release();
        if (mt && IsEqualGUID(mt->subtype, kSubtypeAc3))
            ac3 = pin;
        else
            pin->Release();
        // The media type belongs to the caller: the format block, the optional pUnk reference and
        // the structure itself are freed separately.
        if (mt) {
            CoTaskMemFree(mt->pbFormat);
            if (mt->pUnk)
                mt->pUnk->Release();
            CoTaskMemFree(mt);
        }
    }
    e->Release();
    ASSERT_NE(nullptr, ac3);

    HMODULE loaded[2] = {};
    // h is a reference into the array, so each round stores its module handle for the comparison
    // after the loop.
    for (HMODULE& h : loaded) {
        IBaseFilter* decoder = nullptr;
        ASSERT_EQ(S_OK, ChooseAudioDecoder(&decoder, graph, ac3));
        ASSERT_NE(nullptr, decoder);
        CLSID clsid = GUID_NULL;
        decoder->GetClassID(&clsid);
        EXPECT_TRUE(IsEqualGUID(clsid, CLSID_DSLibAc3Decoder));
        // The settings were applied (mode 0 sets the state call's first value).
        IDSLibAc3DecoderSettings* s = Settings(decoder);
        ASSERT_NE(nullptr, s);
        LONG a = 0, b = 0, bits = 0;
        EXPECT_EQ(S_OK, s->GetOutputState(&a, &b, &bits));
        EXPECT_EQ(1, a);
        s->Release();
        decoder->Release();
        // The decoder is already released here and GetModuleHandleA adds no reference, so a
        // non-null handle shows that the module is still loaded. The full path keeps a module of
        // the same name in another folder from matching.
        h = GetModuleHandleA((BinDir() + "KwAc3Decoder.ax").c_str());
        ASSERT_NE(nullptr, h);
    }
    EXPECT_EQ(loaded[0], loaded[1]);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(loaded[0], path, MAX_PATH);
    EXPECT_EQ(0, _stricmp(path, (BinDir() + "KwAc3Decoder.ax").c_str())) << path;
    ac3->Release();
    graph->RemoveFilter(source);
    source->Release();
    graph->Release();
}

TEST_F(DecoderModules, SubpicturePinTakesThePaletteProperty)
{
    CDSLibFiltersManager manager;
    IBaseFilter* f = nullptr;
    ASSERT_EQ(S_OK, manager.CreateFilter(CLSID_DSLibMpegVideoDecoderAlt, &f));
    IEnumPins* e = nullptr;
    ASSERT_EQ(S_OK, f->EnumPins(&e));
    IPin* pins[3] = {};
    ULONG got = 0;
    // Next returns S_OK only when it delivers the full three pins, so this check also guards the
    // array uses below.
    ASSERT_EQ(S_OK, e->Next(3, pins, &got));
    e->Release();
    PIN_DIRECTION dirs[3];
    for (int i = 0; i < 3; ++i)
        pins[i]->QueryDirection(&dirs[i]);
    EXPECT_EQ(PINDIR_INPUT, dirs[0]);
    EXPECT_EQ(PINDIR_INPUT, dirs[1]);
    EXPECT_EQ(PINDIR_OUTPUT, dirs[2]);
    IKsPropertySet* ks = nullptr;
    ASSERT_EQ(S_OK, pins[1]->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&ks)));
    DWORD support = 0;
    EXPECT_EQ(S_OK, ks->QuerySupported(kPropSetDvdSubPic, 0, &support));
    EXPECT_EQ((DWORD)KSPROPERTY_SUPPORT_SET, support);
    // Sixteen entries of four bytes make 64 bytes. The 12-byte call below passes the same buffer
    // but is refused for its size.
    BYTE palette[16][4] = {};
    EXPECT_EQ(S_OK, ks->Set(kPropSetDvdSubPic, 0, NULL, 0, palette, sizeof(palette)));
    EXPECT_EQ(E_INVALIDARG, ks->Set(kPropSetDvdSubPic, 0, NULL, 0, palette, 12));
    // An unknown property id and an unknown property set give different errors, and both are
    // pinned here.
    EXPECT_EQ(E_PROP_ID_UNSUPPORTED, ks->QuerySupported(kPropSetDvdSubPic, 1, &support));
    EXPECT_EQ(E_PROP_SET_UNSUPPORTED, ks->Set(GUID_NULL, 0, NULL, 0, palette, sizeof(palette)));
    ks->Release();
    for (IPin* p : pins)
        p->Release();
    f->Release();
}

// A 4x2 sub-picture at (10,20): both lines one run of value 1.
std::vector<uint8_t> SmallPacket()
{
    // Bytes 0-1 take the packet size and 2-3 the control offset, both filled in below. Bytes 4 and
    // 5 are the two lines: 0x11 is a run of 0x11 >> 2 = 4 pixels of value 0x11 & 3 = 1.
    std::vector<uint8_t> p = {0, 0, 0, 0, 0x11, 0x11};
    size_t ctrl = p.size();
    // Delay 0, then a next offset pointing at this same sequence, which marks it as the last.
    // Command 05 packs 00 A0 0D into x 0x00A to 0x00D (10 to 13, width 4) and 01 40 15 into y 20
    // to 21. Command 06 gives the field offsets 4 and 5, and FF ends the sequence.
    const uint8_t seq[] = {0x00, 0x00, uint8_t(ctrl >> 8), uint8_t(ctrl), 0x01, 0x03, 0x00, 0x70, 0x04, 0x00, 0xF0,
                           0x05, 0x00, 0xA0, 0x0D, 0x01, 0x40, 0x15, 0x06, 0x00, 0x04, 0x00, 0x05, 0xFF};
    p.insert(p.end(), seq, seq + sizeof(seq));
    p[0] = uint8_t(p.size() >> 8);
    p[1] = uint8_t(p.size());
    p[2] = uint8_t(ctrl >> 8);
    p[3] = uint8_t(ctrl);
    return p;
}

TEST_F(DecoderModules, SubpictureParserDecodesAndRefusesBrokenPackets)
{
    std::vector<uint8_t> good = SmallPacket();
    SubpictureImage img;
    ASSERT_TRUE(SubpictureDecoder::Parse(good.data(), good.size(), 1000, &img));
    EXPECT_EQ(10, img.x);
    EXPECT_EQ(20, img.y);
    EXPECT_EQ(4, img.width);
    EXPECT_EQ(2, img.height);
    EXPECT_EQ(std::vector<uint8_t>(8, 1), img.pixels);
    // The sequence has delay 0, so the start equals the time passed to Parse.
    EXPECT_EQ(1000, img.start);
    // The colour word 0070 and the contrast word 00F0 hold one nibble per pixel value, value 0
    // lowest, so value 1 gets 7 and 15.
    EXPECT_EQ(7, img.color[1]);
    EXPECT_EQ(15, img.alpha[1]);

    struct Broken {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> edit;
    };
    // The edits rely on the 30-byte layout of SmallPacket: byte 9 is the low half of the next
    // offset, 10 the first command, 18 to 20 the x range, 28 the second field offset. The wide
    // area, for example, becomes x 0 to 0x140, 321 pixels against lines of 4. Changing the packet
    // means recounting these positions.
    const Broken cases[] = {
        {"size beyond the data", [](std::vector<uint8_t>& p) { p[1] += 10; }},
        {"control offset past the end", [](std::vector<uint8_t>& p) { p[2] = 0x7F; }},
        {"unknown command", [](std::vector<uint8_t>& p) { p[10] = 0x0C; }},
        {"field offset into the control data", [](std::vector<uint8_t>& p) { p[p.size() - 2] = 0x08; }},
        {"next sequence backwards", [](std::vector<uint8_t>& p) { p[9] = 0x02; }},
        {"area wider than the lines hold", [](std::vector<uint8_t>& p) { p[19] = 0x01; p[20] = 0x40; }},
        {"command cut off by the end", [](std::vector<uint8_t>& p) { p.resize(p.size() - 3); p[1] = uint8_t(p.size()); }},
    };
    for (const Broken& c : cases) {
        std::vector<uint8_t> p = good;
        c.edit(p);
        EXPECT_FALSE(SubpictureDecoder::Parse(p.data(), p.size(), 0, &img)) << c.what;
    }
    // Every shorter packet (its size field cut to match) is refused, never read past.
    for (size_t n = 0; n < good.size(); ++n) {
        // n runs from 0, an empty buffer, to 29, where just the closing FF is missing. Below two
        // bytes there is no room for a size field to adjust.
        std::vector<uint8_t> p(good.begin(), good.begin() + ptrdiff_t(n));
        if (n >= 2) {
            p[0] = uint8_t(n >> 8);
            p[1] = uint8_t(n);
        }
        EXPECT_FALSE(SubpictureDecoder::Parse(p.data(), p.size(), 0, &img)) << n;
    }
}

}  // namespace
