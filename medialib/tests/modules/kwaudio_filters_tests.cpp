// Audio writing filters in process: tag texts and file headers, the modules as the filters
// manager loads them (from the program folder, unregistered, once), the writer's contract
// edges, the encoders' format calls, and the Ogg module's registration of the file reader's
// check bytes. The files themselves are checked by check_audio_files.py.
#include <gtest/gtest.h>

#include "AudioTagText.h"
#include "DSLibFiltersManager.h"
#include "DSLibGuidList.h"
#include "KwAudioFilters.h"

#include <string>

namespace {

// Owns one reference and drops it at the end of the scope, which comes before TearDown closes COM.
// It must not be copied, since a copy adds no reference, and ppv should be used on an empty
// pointer because it releases nothing.
template <class T>
struct Ptr {
    T* p = nullptr;
    ~Ptr() { if (p) p->Release(); }
    T* operator->() const { return p; }
    void** ppv() { return reinterpret_cast<void**>(&p); }
};

class AudioFiltersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

// Turns /tmp/a.ogg into Z:\tmp\a.ogg, with Z: being Wine's drive for the unix root. Each byte
// becomes one wide character, which suits ASCII paths.
std::wstring WinPath(const char* unix)
{
    std::wstring path = L"Z:";
    for (const char* c = unix; *c; ++c)
        path += *c == '/' ? L'\\' : wchar_t(*c);
    return path;
}

// ---- tag texts and headers ---------------------------------------------------------------

TEST(AudioTagText, Cp1252ToUtf8)
{
    // The literals are split before the letter e because a hex escape takes in as many hex digits
    // as follow it.
    struct { const char* in; const char* out; } cases[] = {
        {"Gr\xf6\xdf" "e", "Gr\xc3\xb6\xc3\x9f" "e"},         // Größe
        {"\x80 \x9f", "\xe2\x82\xac \xc5\xb8"},                 // € Ÿ
        {"\x81", "\xc2\x81"},                                   // unassigned: kept as the C1 control
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, kwaudio::Cp1252ToUtf8(c.in)) << c.in;
}

TEST(AudioTagText, VorbisFieldNames)
{
    EXPECT_EQ("TITLE", kwaudio::VorbisFieldName("title"));
    EXPECT_EQ("DATE", kwaudio::VorbisFieldName("year"));
    EXPECT_EQ("ABC", kwaudio::VorbisFieldName("a=b\x01" "c"));   // '=' and controls cannot be in a name
}

TEST(AudioTagText, Id3TagsChooseTheirEncodingPerText)
{
    kwaudio::TagList tags;
    tags.Set("title", "Gr\xf6\xdf" "e");
    tags.Set("album", "Preis \x80");
    tags.Set("comment", std::string(40, 'c'));
    tags.Set("title", "Gr\xf6\xdf" "er");                        // replaces, keeps its place
    ASSERT_EQ(3u, tags.Items().size());
    std::vector<uint8_t> v2 = kwaudio::BuildId3v2(tags);
    ASSERT_GE(v2.size(), 10u);
    EXPECT_EQ(0, memcmp(v2.data(), "ID3\x03\x00\x00", 6));
    // The tag size has 7 bits per byte and leaves out the 10-byte header: bytes 0, 0, 1, 16 would
    // mean 128 + 16 = 144.
    uint32_t size = (v2[6] << 21) | (v2[7] << 14) | (v2[8] << 7) | v2[9];
    EXPECT_EQ(v2.size() - 10, size);
    // Walks the frames from behind the tag header, each a 10-byte header and its content, and
    // stops at a zero byte, where padding starts. Frame sizes use the full 8 bits per byte, unlike
    // the tag size. A missing frame gives an empty vector, so the length checks below come before
    // any indexing.
    auto frame = [&](const char* id) {
        for (size_t i = 10; i + 10 <= v2.size() && v2[i] != 0;) {
            uint32_t n = (v2[i + 4] << 24) | (v2[i + 5] << 16) | (v2[i + 6] << 8) | v2[i + 7];
            if (memcmp(&v2[i], id, 4) == 0)
                return std::vector<uint8_t>(v2.begin() + i + 10, v2.begin() + i + 10 + n);
            i += 10 + n;
        }
        return std::vector<uint8_t>();
    };
    std::vector<uint8_t> title = frame("TIT2"), album = frame("TALB"), comm = frame("COMM");
    // The leading 0 is the encoding byte, and no terminator follows the text.
    EXPECT_EQ((std::vector<uint8_t>{0, 'G', 'r', 0xf6, 0xdf, 'e', 'r'}), title);   // ISO-8859-1 fits
    ASSERT_GE(album.size(), 3u);
    // The euro sign has no place in ISO-8859-1, so the whole album text switches to encoding 1,
    // UTF-16 with a byte order mark. FF FE means little-endian, hence U+20AC ends the frame as AC
    // 20.
    EXPECT_EQ((std::vector<uint8_t>{1, 0xff, 0xfe}), std::vector<uint8_t>(album.begin(), album.begin() + 3));
    EXPECT_EQ(0xac, album[album.size() - 2]);                                      // € as UTF-16
    EXPECT_EQ(0x20, album.back());
    ASSERT_GE(comm.size(), 5u);
    // Encoding 0, the language code, then the zero that ends an empty description. The comment
    // text itself follows after these five bytes.
    EXPECT_EQ(0, memcmp(comm.data(), "\0deu\0", 5));

    std::vector<uint8_t> v1 = kwaudio::BuildId3v1(tags);
    ASSERT_EQ(128u, v1.size());
    EXPECT_EQ(0, memcmp(v1.data(), "TAG", 3));
    EXPECT_EQ(std::string(30, 'c'), std::string(v1.begin() + 97, v1.begin() + 127));   // cut to its field
    // The last byte is the genre, and 255 stands for none.
    EXPECT_EQ(255, v1[127]);
    EXPECT_TRUE(kwaudio::BuildId3v2(kwaudio::TagList()).empty());
}

TEST(AudioTagText, WavHeaderSizes)
{
    // The content of the format block is irrelevant here, just its 16 bytes count: 12 for RIFF and
    // WAVE, 8 + 16 for fmt and 8 for the data header make 44.
    std::vector<uint8_t> fmt(16, 0);
    std::vector<uint8_t> h = kwaudio::BuildWavHeader(fmt, 3);   // odd data: a pad byte follows
    ASSERT_EQ(44u, h.size());
    // The RIFF size counts WAVE (4), the fmt chunk (24), the data header (8) and the data with its
    // pad byte (4), 40 in total. The data size below stays at 3, without the pad.
    EXPECT_EQ(4u + 24 + 8 + 4, uint32_t(h[4] | h[5] << 8 | h[6] << 16 | h[7] << 24));
    EXPECT_EQ(3u, uint32_t(h[40] | h[41] << 8));
    // 12 + 8 + 16 + 4: the size field lies behind the four letters of the data id.
    EXPECT_EQ(40u, kwaudio::WavDataSizeOffset(16));
    h = kwaudio::BuildWavHeader(fmt, 5ull << 30);               // past the 32-bit limit: clamped
    EXPECT_EQ(0xFFFFFFFFu, uint32_t(h[40] | h[41] << 8 | h[42] << 16 | uint32_t(h[43]) << 24));
}

// ---- modules -----------------------------------------------------------------------------

struct Module {
    const CLSID* clsid;
    const char* file;
};
const Module kModules[] = {{&CLSID_DSLibAudioFileWriter, "KwAudioWriter.ax"},
                           {&CLSID_DSLibVorbisEncoder, "KwOggVorbisEncoder.ax"},
                           {&CLSID_DSLibMp3EncoderLib, "KwMp3Encoder.ax"},
                           {&CLSID_DSLibMp3EncoderAcm, "KwMp3AcmEncoder.ax"}};

TEST_F(AudioFiltersTest, ContractClassIdsAreTheTableRows)
{
    // The other tests create filters under either set of names, which works only while both name
    // the same class.
    EXPECT_TRUE(IsEqualCLSID(CLSID_KwAudioWriter, CLSID_DSLibAudioFileWriter));
    EXPECT_TRUE(IsEqualCLSID(CLSID_KwOggVorbisEncoder, CLSID_DSLibVorbisEncoder));
    EXPECT_TRUE(IsEqualCLSID(CLSID_KwMp3Encoder, CLSID_DSLibMp3EncoderLib));
    EXPECT_TRUE(IsEqualCLSID(CLSID_KwMp3AcmEncoder, CLSID_DSLibMp3EncoderAcm));
}

TEST_F(AudioFiltersTest, ModulesLoadOnceFromTheProgramFolderUnregistered)
{
    for (const Module& m : kModules) {
        IBaseFilter* f = nullptr;
        // An unregistered class shows that the manager finds the module by its file and not
        // through the registry.
        EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(*m.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                                        reinterpret_cast<void**>(&f))) << m.file;
        {
            // The manager lives in a block of its own so that it is destroyed before the check
            // that the module is gone. Both filters are released first, while their code is still
            // loaded.
            CDSLibFiltersManager manager;
            IBaseFilter* a = nullptr;
            IBaseFilter* b = nullptr;
            ASSERT_EQ(S_OK, manager.CreateFilter(*m.clsid, &a)) << m.file;
            ASSERT_EQ(S_OK, manager.CreateFilter(*m.clsid, &b)) << m.file;
            HMODULE module = GetModuleHandleA(m.file);
            ASSERT_NE(nullptr, module) << m.file;
            char loaded[MAX_PATH];
            GetModuleFileNameA(module, loaded, MAX_PATH);
            EXPECT_STRCASEEQ(CDSLibFiltersManager::GetProgramFolder() + m.file, loaded);
            CLSID clsid = GUID_NULL;
            a->GetClassID(&clsid);
            EXPECT_TRUE(IsEqualCLSID(*m.clsid, clsid)) << m.file;
            a->Release();
            b->Release();
        }
        EXPECT_EQ(nullptr, GetModuleHandleA(m.file)) << m.file << " stayed loaded";
    }
}

// ---- the writer's contract ---------------------------------------------------------------

TEST_F(AudioFiltersTest, WriterContractEdges)
{
    // Declared before the pointers and so destroyed after them: the filter must be released before
    // the manager unloads its module. The format test below keeps the same order.
    CDSLibFiltersManager manager;
    Ptr<IBaseFilter> writer;
    ASSERT_EQ(S_OK, manager.CreateFilter(CLSID_KwAudioWriter, &writer.p));
    Ptr<IKwAudioWriter> w;
    Ptr<IKwAudioFormat> fmt;
    Ptr<IKwAudioTags> tags;
    Ptr<IFileSinkFilter2> sink;
    ASSERT_EQ(S_OK, writer->QueryInterface(IID_IKwAudioWriter, w.ppv()));
    ASSERT_EQ(S_OK, writer->QueryInterface(IID_IKwAudioFormat, fmt.ppv()));
    ASSERT_EQ(S_OK, writer->QueryInterface(IID_IKwAudioTags, tags.ppv()));
    ASSERT_EQ(S_OK, writer->QueryInterface(IID_IFileSinkFilter2, sink.ppv()));
    EXPECT_EQ(E_INVALIDARG, w->SetOutputFormat(GUID_NULL));
    for (const GUID* g : {&OutputFormatWav, &OutputFormatOgg, &OutputFormatWma, &OutputFormatMp3})
        EXPECT_EQ(S_OK, w->SetOutputFormat(*g));
    int rate = 44100, channels = 2, bits = 16, bps = 128000;
    EXPECT_TRUE(FAILED(fmt->SetFormat(&rate, &channels, &bits, &bps, nullptr)));   // no WMA encoder
    EXPECT_EQ(E_POINTER, w->GetBytesWritten(nullptr));
    EXPECT_EQ(S_FALSE, w->Finalize());                                              // no file open
    EXPECT_EQ(E_POINTER, tags->SetTag(nullptr, "x"));
    EXPECT_EQ(E_INVALIDARG, sink->SetFileName(L"", nullptr));
    ASSERT_EQ(S_OK, sink->SetFileName(L"C:\\kwaudio_x.wav", nullptr));
    // The name is a copy that belongs to the caller and is freed with CoTaskMemFree.
    LPOLESTR name = nullptr;
    ASSERT_EQ(S_OK, sink->GetCurFile(&name, nullptr));
    EXPECT_STREQ(L"C:\\kwaudio_x.wav", name);
    CoTaskMemFree(name);
}

// ---- format calls ------------------------------------------------------------------------

TEST_F(AudioFiltersTest, EncoderFormatCalls)
{
    // S_FALSE means that the encoder accepted the call but changed a value. At 11025 Hz mono,
    // 200000 bit/s comes down to 160000, and 44000 Hz with 8 channels becomes 44100 Hz with 2. A
    // wantBps of 0 stands for a rate that merely has to exceed the one asked for.
    struct Case {
        const CLSID* clsid;
        int rate, channels, bits, bps;
        bool vbr;
        HRESULT hr;
        int wantRate, wantChannels, wantBps;
    } cases[] = {
        {&CLSID_KwMp3Encoder, 44100, 2, 16, 192000, false, S_OK, 44100, 2, 192000},
        {&CLSID_KwMp3Encoder, 44100, 2, 24, 192000, false, S_FALSE, 44100, 2, 192000},   // 16-bit input only
        {&CLSID_KwMp3Encoder, 11025, 1, 16, 200000, false, S_FALSE, 11025, 1, 160000},
        {&CLSID_KwMp3Encoder, 44000, 8, 16, 1000, true, S_FALSE, 44100, 2, 32000},
        {&CLSID_KwOggVorbisEncoder, 48000, 6, 16, 256000, false, S_OK, 48000, 6, 256000},
        {&CLSID_KwOggVorbisEncoder, 44100, 2, 16, 2000000, false, S_FALSE, 44100, 2, 500000},
        {&CLSID_KwOggVorbisEncoder, 44100, 1, 16, 8000, true, S_FALSE, 44100, 1, 0},   // raised to the lowest
    };
    CDSLibFiltersManager manager;
    for (const Case& c : cases) {
        Ptr<IBaseFilter> f;
        ASSERT_EQ(S_OK, manager.CreateFilter(*c.clsid, &f.p));
        Ptr<IKwAudioFormat> fmt;
        ASSERT_EQ(S_OK, f->QueryInterface(IID_IKwAudioFormat, fmt.ppv()));
        // SetFormat reads and rewrites these variables, so each case works on copies. The mode
        // pointer selects variable bit rate, and null means constant.
        int rate = c.rate, channels = c.channels, bits = c.bits, bps = c.bps, mode = 3;
        EXPECT_EQ(c.hr, fmt->SetFormat(&rate, &channels, &bits, &bps, c.vbr ? &mode : nullptr))
            << c.rate << "/" << c.channels << "/" << c.bps;
        EXPECT_EQ(c.wantRate, rate);
        EXPECT_EQ(c.wantChannels, channels);
        // Holds for the 24-bit row too: the value is written back as 16.
        EXPECT_EQ(16, bits);
        if (c.wantBps > 0)
            EXPECT_EQ(c.wantBps, bps);
        else
            EXPECT_GT(bps, c.bps);
    }
}

// ---- registration of the Ogg module ------------------------------------------------------

TEST_F(AudioFiltersTest, OggModuleRegistrationMakesOggFilesClassify)
{
    std::wstring ogg = WinPath(KWAUDIO_OGGENC_FILE);
    GUID kind = GUID_NULL;
    ASSERT_EQ(S_OK, ClassifyMediaPath(ogg.c_str(), &kind));
    // Guards the starting state: with the check bytes already registered, the later success would
    // prove nothing.
    EXPECT_FALSE(IsEqualGUID(MEDIASUBTYPE_KwOggStream, kind)) << "registered before the test";
    HMODULE module = LoadLibraryA(CDSLibFiltersManager::GetProgramFolder() + "KwOggVorbisEncoder.ax");
    ASSERT_NE(nullptr, module);
    auto reg = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(module, "DllRegisterServer"));
    auto unreg = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(module, "DllUnregisterServer"));
    ASSERT_TRUE(reg != nullptr && unreg != nullptr);
    ASSERT_EQ(S_OK, reg());
    HRESULT hr = ClassifyMediaPath(ogg.c_str(), &kind);
    // Kept apart because kind is overwritten by the classification after unregistering.
    GUID registeredKind = kind;
    EXPECT_EQ(S_OK, unreg());   // before any check can stop the test: the prefix is shared
    EXPECT_EQ(S_OK, hr);
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_KwOggStream, registeredKind));
    // The file still classifies without the registration, just not as the Ogg stream type.
    ASSERT_EQ(S_OK, ClassifyMediaPath(ogg.c_str(), &kind));
    EXPECT_FALSE(IsEqualGUID(MEDIASUBTYPE_KwOggStream, kind)) << "still registered";
    FreeLibrary(module);
}

} // namespace
