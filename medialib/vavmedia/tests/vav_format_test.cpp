// The format object through COM: sources of every kind the media library opens (and Ogg
// Vorbis) decoded into blocks, targets written through the encoder and writer modules and
// read back, the targets without an encoder, the checks and configurations it refuses, and
// the layout converter on its own.
#include "vav_fixture.h"

#include "dslib_media_test.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VavPcmConvert.h"

using namespace vavtest;

namespace {

struct Bstr {
    explicit Bstr(const std::wstring& s) : b(SysAllocString(s.c_str())) {}
    ~Bstr() { SysFreeString(b); }
    BSTR b;
};

std::wstring TempFolder()
{
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    std::wstring folder = std::wstring(tmp) + L"vav_format_test\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

long Get(IUnknown* p, int slot)
{
    long v = -12345;
    EXPECT_EQ(S_OK, VavCallSlot(p, slot, &v)) << "slot " << slot;
    return v;
}

std::string Name(IUnknown* p)
{
    BSTR name = nullptr;
    EXPECT_EQ(S_OK, VavCallSlot(p, VAV_FMT_NAME, &name));
    std::string s = dslibtest::Narrow(name);
    SysFreeString(name);
    return s;
}

// Every block of an opened source, and the number of blocks read.
std::vector<short> ReadAll(IUnknown* p, int* blocks = nullptr)
{
    const long rate = Get(p, VAV_FMT_RATE), channels = Get(p, VAV_FMT_CHANNELS);
    std::vector<short> all;
    int n = 0;
    for (;;) {
        SAFEARRAY* psa = nullptr;
        HRESULT hr = VavCallSlot(p, VAV_FMT_READ, rate * channels, &psa);
        EXPECT_EQ(S_OK, hr);
        if (FAILED(hr) || !psa)
            break;
        std::vector<short> block;
        LONG hi = -1;
        SafeArrayGetUBound(psa, 1, &hi);
        if (hi >= 0) {
            void* data = nullptr;
            SafeArrayAccessData(psa, &data);
            all.insert(all.end(), static_cast<short*>(data), static_cast<short*>(data) + hi + 1);
            SafeArrayUnaccessData(psa);
        }
        SafeArrayDestroy(psa);
        if (hi < 0)
            break;
        ++n;
        EXPECT_EQ(0, (hi + 1) % channels) << "whole frames";
    }
    if (blocks)
        *blocks = n;
    return all;
}

// Frequency (zero crossings) and RMS level in dBFS of channel 0 over the middle half.
void Measure(const std::vector<short>& s, int rate, int channels, double* hz, double* db)
{
    const size_t frames = s.size() / size_t(channels);
    const size_t a = frames / 4, b = 3 * frames / 4;
    double sum = 0;
    int crossings = 0;
    for (size_t i = a; i < b; ++i) {
        const double v = s[i * size_t(channels)] / 32768.0;
        sum += v * v;
        if (i > a && (s[(i - 1) * size_t(channels)] < 0) != (s[i * size_t(channels)] < 0))
            ++crossings;
    }
    *hz = crossings / 2.0 / (double(b - a) / rate);
    *db = 20 * std::log10(std::sqrt(sum / double(b - a)) + 1e-12);
}

class FormatObject : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        in = Create();
        out = Create();
    }
    void TearDown() override
    {
        if (in)
            in->Release();
        if (out)
            out->Release();
        ComTest::TearDown();
    }
    static IUnknown* Create()
    {
        IUnknown* p = nullptr;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_VavFormat, nullptr, CLSCTX_INPROC_SERVER, IID_IVavFormat, (void**)&p));
        return p;
    }
    HRESULT OpenSource(IUnknown* p, const std::wstring& path)
    {
        Bstr b(path);
        return VavCallSlot(p, VAV_FMT_OPEN_SOURCE, b.b, 0L, 1L);
    }
    HRESULT OpenTarget(IUnknown* p, const std::wstring& path)
    {
        Bstr b(path);
        return VavCallSlot(p, VAV_FMT_OPEN_TARGET, b.b, 0L);
    }
    // Writes a 1 kHz sine at half scale, `seconds` long, in one-second blocks of the layout.
    void WriteSine(IUnknown* p, int rate, int channels, int seconds)
    {
        ASSERT_EQ(S_OK, VavCallSlot(p, VAV_FMT_SET_LAYOUT, long(rate), long(channels)));
        const std::vector<short> sine = Sine(1000, rate, rate * seconds, channels, 0.5);
        for (int s = 0; s < seconds; ++s) {
            std::vector<short> block(sine.begin() + s * rate * channels, sine.begin() + (s + 1) * rate * channels);
            SAFEARRAY* psa = ToArray(block);
            ASSERT_EQ(S_OK, VavCallSlot(p, VAV_FMT_WRITE, psa));
            SafeArrayDestroy(psa);
        }
    }

    IUnknown* in = nullptr;
    IUnknown* out = nullptr;
};

}  // namespace

// Each kind the library opens, and Ogg Vorbis: the source's own layout, blocks of one second,
// the decoded length within 60 ms of what ffmpeg decodes, the tone where it was made.
TEST_F(FormatObject, DecodesEverySourceKindIntoWholeBlocks)
{
    OggRegistration ogg;
    struct Case {
        const char* file;
        double hz;
        const char* format;   // in the name
    } cases[] = {
        {"pcm.wav", 440, "PCM"},       {"long.wav", 660, "PCM"},        {"tone.mp3", 440, "44100 Hz"},
        {"tone.mp2", 440, "44100 Hz"}, {"tone.ogg", 440, "Ogg Vorbis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const dslibtest::Probe probe = dslibtest::ProbeOf(c.file);
        EXPECT_EQ(S_OK, OpenSource(in, dslibtest::Media(c.file)));
        ASSERT_EQ(VAV_FMT_READY, Get(in, VAV_FMT_STATE));
        EXPECT_EQ(probe.channels, Get(in, VAV_FMT_CHANNELS));
        EXPECT_EQ(probe.rate, Get(in, VAV_FMT_RATE));
        EXPECT_EQ(long(probe.rate * probe.channels), Get(in, VAV_FMT_BLOCK_SAMPLES));
        EXPECT_NE(std::string::npos, Name(in).find(c.format)) << Name(in);
        const long length = Get(in, VAV_FMT_LENGTH);
        int blocks = 0;
        const std::vector<short> all = ReadAll(in, &blocks);
        const double seconds = double(all.size()) / probe.channels / probe.rate;
        EXPECT_NEAR(probe.decodedSeconds, seconds, 0.060);
        EXPECT_LE(std::abs(length - blocks), 1) << "length " << length << ", blocks " << blocks;
        double hz = 0, db = 0;
        Measure(all, probe.rate, probe.channels, &hz, &db);
        EXPECT_NEAR(c.hz, hz, c.hz * 0.01);
        EXPECT_NEAR(20 * std::log10(0.5 / std::sqrt(2.0)), db, 1.0);
        EXPECT_EQ(S_OK, VavCallSlot(in, VAV_FMT_CLOSE));
    }
}

// A source nothing can open leaves a state that is not ready, and reading fails. MP3 in a
// WAV file opens (Wine's converter takes the stream) but gives no sound: reading says so
// instead of handing out an empty file.
TEST_F(FormatObject, SourcesItCannotDecode)
{
    ASSERT_EQ(S_OK, OpenSource(in, dslibtest::Media("mp3wav.wav")));
    SAFEARRAY* psa = nullptr;
    const HRESULT hr = VavCallSlot(in, VAV_FMT_READ, 88200L, &psa);
    LONG hi = -1;
    if (psa) {
        SafeArrayGetUBound(psa, 1, &hi);
        SafeArrayDestroy(psa);
    }
    EXPECT_TRUE(FAILED(hr) || hi >= 0) << "an empty block with success";
    VavCallSlot(in, VAV_FMT_CLOSE);


    const std::wstring cases[] = {TempFolder() + L"missing.wav", dslibtest::Media("text.txt"), TempFolder()};
    for (const std::wstring& path : cases) {
        EXPECT_TRUE(FAILED(OpenSource(in, path)));
        EXPECT_NE(VAV_FMT_READY, Get(in, VAV_FMT_STATE));
        psa = nullptr;
        EXPECT_EQ(E_UNEXPECTED, VavCallSlot(in, VAV_FMT_READ, 100L, &psa));
        EXPECT_EQ(S_OK, VavCallSlot(in, VAV_FMT_CLOSE));
        EXPECT_EQ(VAV_FMT_READY, Get(in, VAV_FMT_STATE));
    }
}

// 16-bit PCM WAV files whose headers hold more than a format and the data: the samples come
// out exactly as stored, from the data chunk alone. An odd-sized chunk is padded, a partial
// frame at the end of the data is not sound, a chunk after the data is not either; a data
// size beyond the file's end still gives the samples the file holds.
TEST_F(FormatObject, ReadsTheSamplesOfAWaveFileAsStored)
{
    const std::vector<short> sine = Sine(440, 8000, 12000, 2, 0.5);
    auto le32 = [](std::string& b, uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto chunk = [&](const char* id, const std::string& body) {
        std::string c(id, 4);
        le32(c, uint32_t(body.size()));
        c += body;
        if (body.size() & 1)
            c += '\0';
        return c;
    };
    std::string format;
    le32(format, 0x00020001);   // PCM, two channels
    le32(format, 8000);
    le32(format, 32000);
    le32(format, 0x00100004);   // 4 bytes a frame, 16 bits
    const std::string samples(reinterpret_cast<const char*>(sine.data()), sine.size() * 2);
    struct Case {
        const char* name;
        std::string body;   // after "WAVE"
        size_t frames;
    } cases[] = {
        {"plain", chunk("fmt ", format) + chunk("data", samples), 12000},
        {"list and odd chunks", chunk("LIST", "INFOISFTabc") + chunk("fmt ", format) + chunk("junk", "x") +
                                    chunk("data", samples),
         12000},
        {"partial frame, chunk after", chunk("fmt ", format) + chunk("data", samples + "abc") + chunk("LIST", "zz"),
         12000},
        {"data beyond the end",
         chunk("fmt ", format) + chunk("data", samples + std::string(4000, 'q')).substr(0, 8 + samples.size()), 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = "RIFF";
        le32(file, uint32_t(4 + c.body.size()));
        file += "WAVE" + c.body;
        const std::wstring path = TempFolder() + L"stored.wav";
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(h, file.data(), DWORD(file.size()), &written, nullptr));
        CloseHandle(h);
        ASSERT_EQ(S_OK, OpenSource(in, path));
        EXPECT_EQ(8000, Get(in, VAV_FMT_RATE));
        EXPECT_EQ(2, Get(in, VAV_FMT_CHANNELS));
        const std::vector<short> all = ReadAll(in);
        ASSERT_EQ(c.frames * 2, all.size());
        EXPECT_TRUE(std::equal(all.begin(), all.end(), sine.begin()));
        EXPECT_EQ(S_OK, VavCallSlot(in, VAV_FMT_CLOSE));
    }
}

// A 44.1 kHz stereo sine into each target kind, converted to the target's rate and channels,
// then decoded again: layout, length, tone and level as written.
TEST_F(FormatObject, WritesEachTargetInItsOwnLayout)
{
    OggRegistration ogg;
    struct Case {
        const wchar_t* name;
        int slot;
        long rate, channels, bitrate;
    } cases[] = {
        {L"pcm22.wav", VAV_FMT_TARGET_PCM, 22050, 1, 0},    {L"pcm48.wav", VAV_FMT_TARGET_PCM, 48000, 2, 0},
        {L"mp3_192.mp3", VAV_FMT_TARGET_MP3, 44100, 2, 192}, {L"mp3_64.mp3", VAV_FMT_TARGET_MP3, 22050, 1, 64},
        {L"ogg_160.ogg", VAV_FMT_TARGET_OGG, 44100, 2, 160}, {L"ogg_64.ogg", VAV_FMT_TARGET_OGG, 32000, 1, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dslibtest::Narrow(c.name));
        const std::wstring path = TempFolder() + c.name;
        DeleteFileW(path.c_str());
        HRESULT hr = c.slot == VAV_FMT_TARGET_PCM ? VavCallSlot(out, c.slot, c.rate, c.channels, 16L)
                     : c.slot == VAV_FMT_TARGET_MP3 ? VavCallSlot(out, c.slot, c.rate, c.bitrate, c.channels)
                                                    : VavCallSlot(out, c.slot, c.rate, c.channels, c.bitrate, 0L, 0L, -1L);
        ASSERT_EQ(S_OK, hr);
        ASSERT_EQ(S_OK, OpenTarget(out, path));
        ASSERT_EQ(VAV_FMT_READY, Get(out, VAV_FMT_STATE));
        EXPECT_EQ(c.rate, Get(out, VAV_FMT_RATE));
        EXPECT_EQ(c.channels, Get(out, VAV_FMT_CHANNELS));
        WriteSine(out, 44100, 2, 3);
        ASSERT_EQ(S_OK, VavCallSlot(out, VAV_FMT_CLOSE));
        EXPECT_FALSE(Exists(path + L".kwpart"));

        ASSERT_EQ(S_OK, OpenSource(in, path));
        EXPECT_EQ(c.rate, Get(in, VAV_FMT_RATE));
        EXPECT_EQ(c.channels, Get(in, VAV_FMT_CHANNELS));
        const std::vector<short> all = ReadAll(in);
        EXPECT_NEAR(3.0, double(all.size()) / c.channels / c.rate, c.slot == VAV_FMT_TARGET_PCM ? 0.0005 : 0.1);
        double hz = 0, db = 0;
        Measure(all, c.rate, c.channels, &hz, &db);
        EXPECT_NEAR(1000, hz, 10);
        EXPECT_NEAR(20 * std::log10(0.5 / std::sqrt(2.0)), db, 1.0);
        VavCallSlot(in, VAV_FMT_CLOSE);
    }
}

// MP2 and Windows Media Audio have no encoder here: the open leaves "no suitable codec" and
// makes no file. The profile list has 50 names of its own.
TEST_F(FormatObject, TargetsWithoutAnEncoderMakeNoFile)
{
    const std::wstring mp2 = TempFolder() + L"none.mp2", wma = TempFolder() + L"none.wma";
    ASSERT_EQ(S_OK, VavCallSlot(out, VAV_FMT_TARGET_MP2, 44100L, 192L, 3L));
    EXPECT_EQ(S_OK, OpenTarget(out, mp2));
    EXPECT_EQ(VAV_FMT_NO_CODEC, Get(out, VAV_FMT_STATE));
    EXPECT_FALSE(Exists(mp2));
    EXPECT_EQ(S_OK, VavCallSlot(out, VAV_FMT_CLOSE));

    std::vector<std::string> names;
    for (long n = 1; n <= 50; ++n) {
        ASSERT_EQ(S_OK, VavCallSlot(out, VAV_FMT_WMA_PROFILE, n));
        names.push_back(Name(out));
        EXPECT_FALSE(names.back().empty());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.end(), std::unique(names.begin(), names.end()));
    EXPECT_EQ(E_INVALIDARG, VavCallSlot(out, VAV_FMT_WMA_PROFILE, 0L));
    EXPECT_EQ(E_INVALIDARG, VavCallSlot(out, VAV_FMT_WMA_PROFILE, 51L));
    ASSERT_EQ(S_OK, VavCallSlot(out, VAV_FMT_WMA_PROFILE, 3L));
    EXPECT_EQ(S_OK, OpenTarget(out, wma));
    EXPECT_EQ(VAV_FMT_NO_CODEC, Get(out, VAV_FMT_STATE));
    EXPECT_EQ(48000, Get(out, VAV_FMT_RATE));
    EXPECT_FALSE(Exists(wma));
}

// The MP3 and Ogg Vorbis checks, and the target calls that refuse what an encoder cannot do.
TEST_F(FormatObject, ChecksAndRefusedConfigurations)
{
    struct Mp3 {
        long rate, kbps, channels;
        bool ok;
    } mp3[] = {{44100, 350, 2, true}, {44100, 192, 1, true}, {22050, 64, 2, true},
               {6000, 128, 1, false}, {48000, 320, 3, false}, {44100, 0, 2, false}};
    for (const Mp3& c : mp3) {
        SCOPED_TRACE(testing::Message() << "mp3 " << c.rate << "/" << c.kbps << "/" << c.channels);
        VARIANT_BOOL ok = 7;
        ASSERT_EQ(S_OK, VavCallSlot(out, VAV_FMT_CHECK_MP3, c.rate, c.kbps, c.channels, &ok));
        EXPECT_EQ(c.ok ? VARIANT_TRUE : VARIANT_FALSE, ok);
        EXPECT_EQ(c.ok ? S_OK : E_INVALIDARG, VavCallSlot(out, VAV_FMT_TARGET_MP3, c.rate, c.kbps, c.channels));
    }
    struct Ogg {
        long rate, channels, kbps, minimum, maximum;
        bool ok;
    } ogg[] = {{44100, 2, 160, 0, 0, true},   {44100, 2, 160, 128, 192, true}, {32000, 1, 64, 0, 0, true},
               {44100, 2, 160, 192, 0, false}, {44100, 2, 160, 0, 128, false},  {8000, 1, 350, 0, 0, false},
               {6000, 1, 64, 0, 0, false}};
    for (const Ogg& c : ogg) {
        SCOPED_TRACE(testing::Message() << "ogg " << c.rate << "/" << c.channels << "/" << c.kbps << " " << c.minimum
                                        << "-" << c.maximum);
        VARIANT_BOOL ok = 7;
        ASSERT_EQ(S_OK, VavCallSlot(out, VAV_FMT_CHECK_OGG, c.rate, c.channels, c.kbps, c.minimum, c.maximum, &ok));
        EXPECT_EQ(c.ok ? VARIANT_TRUE : VARIANT_FALSE, ok);
        EXPECT_EQ(c.ok ? S_OK : E_INVALIDARG,
                  VavCallSlot(out, VAV_FMT_TARGET_OGG, c.rate, c.channels, c.kbps, c.minimum, c.maximum, -1L));
    }
    EXPECT_EQ(E_INVALIDARG, VavCallSlot(out, VAV_FMT_TARGET_PCM, 44100L, 2L, 24L));
    EXPECT_EQ(E_INVALIDARG, VavCallSlot(out, VAV_FMT_TARGET_PCM, 0L, 2L, 16L));
}

// Only the open called: the extension chooses the kind (44.1 kHz stereo); a name without a
// known extension, or in a folder that is not there, is refused and leaves no file.
TEST_F(FormatObject, TargetKindFromTheNameAlone)
{
    struct Case {
        const wchar_t* name;
        const char* magic;
    } cases[] = {{L"name.wav", "RIFF"}, {L"name.ogg", "OggS"}, {L"name.MP3", nullptr}};
    for (const Case& c : cases) {
        IUnknown* p = Create();
        const std::wstring path = TempFolder() + c.name;
        DeleteFileW(path.c_str());
        ASSERT_EQ(S_OK, OpenTarget(p, path));
        EXPECT_EQ(44100, Get(p, VAV_FMT_RATE));
        EXPECT_EQ(2, Get(p, VAV_FMT_CHANNELS));
        WriteSine(p, 44100, 2, 1);
        EXPECT_EQ(S_OK, VavCallSlot(p, VAV_FMT_CLOSE));
        p->Release();
        HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, f);
        char head[4] = {};
        DWORD got = 0;
        ReadFile(f, head, 4, &got, nullptr);
        CloseHandle(f);
        if (c.magic)
            EXPECT_EQ(0, memcmp(head, c.magic, 4));
        else   // MPEG audio: a frame sync or an ID3 tag first
            EXPECT_TRUE((uint8_t(head[0]) == 0xFF && (uint8_t(head[1]) & 0xE0) == 0xE0) || memcmp(head, "ID3", 3) == 0);
    }
    for (const std::wstring& path : {TempFolder() + L"name.aac", TempFolder() + L"no such folder\\x.wav"}) {
        IUnknown* p = Create();
        EXPECT_TRUE(FAILED(OpenTarget(p, path)));
        EXPECT_EQ(VAV_FMT_FAILED, Get(p, VAV_FMT_STATE));
        EXPECT_FALSE(Exists(path));
        EXPECT_FALSE(Exists(path + L".kwpart"));
        p->Release();
    }
}

// A file closed before its source ended is whole (a cancelled conversion keeps it).
TEST_F(FormatObject, AFileClosedEarlyIsWhole)
{
    const std::wstring path = TempFolder() + L"early.wav";
    DeleteFileW(path.c_str());
    ASSERT_EQ(S_OK, OpenSource(in, dslibtest::Media("long.wav")));
    ASSERT_EQ(S_OK, VavCallSlot(out, VAV_FMT_TARGET_PCM, 22050L, 1L, 16L));
    ASSERT_EQ(S_OK, OpenTarget(out, path));
    ASSERT_EQ(S_OK, VavCallSlot(out, VAV_FMT_SET_LAYOUT, 22050L, 1L));
    SAFEARRAY* psa = nullptr;
    ASSERT_EQ(S_OK, VavCallSlot(in, VAV_FMT_READ, 22050L, &psa));
    ASSERT_EQ(S_OK, VavCallSlot(out, VAV_FMT_WRITE, psa));
    SafeArrayDestroy(psa);
    EXPECT_EQ(S_OK, VavCallSlot(in, VAV_FMT_CLOSE));
    EXPECT_EQ(S_OK, VavCallSlot(out, VAV_FMT_CLOSE));
    ASSERT_EQ(S_OK, OpenSource(in, path));
    EXPECT_EQ(22050u, ReadAll(in).size());
}

// The largest blocks a run reads (a second of eight channels at 192 kHz) go from a WAV source
// to a WAV target of the same layout sample for sample; the last block holds what is left.
TEST_F(FormatObject, CopiesTheLargestBlocksWhole)
{
    const long rate = 192000, channels = 8;
    std::vector<short> samples(size_t(rate * channels) * 3 / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = short(i * 7919);
    const std::string data(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
    auto le32 = [](std::string& b, uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    std::string file = "RIFF";
    le32(file, uint32_t(36 + data.size()));
    file += "WAVEfmt ";
    le32(file, 16);
    le32(file, 0x00080001);   // PCM, eight channels
    le32(file, uint32_t(rate));
    le32(file, uint32_t(rate * channels * 2));
    le32(file, 0x00100010);   // 16 bytes a frame, 16 bits
    file += "data";
    le32(file, uint32_t(data.size()));
    file += data;
    const std::wstring source = TempFolder() + L"eight.wav", target = TempFolder() + L"eight_copy.wav";
    DeleteFileW(target.c_str());
    HANDLE h = CreateFileW(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, file.data(), DWORD(file.size()), &written, nullptr));
    CloseHandle(h);

    ASSERT_EQ(S_OK, OpenSource(in, source));
    ASSERT_EQ(S_OK, VavCallSlot(out, VAV_FMT_TARGET_PCM, rate, channels, 16L));
    ASSERT_EQ(S_OK, OpenTarget(out, target));
    ASSERT_EQ(S_OK, VavCallSlot(out, VAV_FMT_SET_LAYOUT, rate, channels));
    std::vector<long> sizes;
    for (;;) {
        SAFEARRAY* psa = nullptr;
        ASSERT_EQ(S_OK, VavCallSlot(in, VAV_FMT_READ, rate * channels, &psa));
        LONG hi = -1;
        SafeArrayGetUBound(psa, 1, &hi);
        sizes.push_back(hi + 1);
        if (hi >= 0) {
            EXPECT_EQ(S_OK, VavCallSlot(out, VAV_FMT_WRITE, psa));
        }
        SafeArrayDestroy(psa);
        if (hi < 0)
            break;
    }
    EXPECT_EQ((std::vector<long>{rate * channels, rate * channels / 2, 0}), sizes);
    EXPECT_EQ(S_OK, VavCallSlot(in, VAV_FMT_CLOSE));
    ASSERT_EQ(S_OK, VavCallSlot(out, VAV_FMT_CLOSE));
    // The target's data chunk (after its format block, whatever its kind) holds the samples.
    std::string copy(size_t(file.size()) + 4096, '\0');
    h = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h, copy.data(), DWORD(copy.size()), &got, nullptr));
    CloseHandle(h);
    copy.resize(got);
    const size_t at = copy.find("data");
    ASSERT_NE(std::string::npos, at);
    EXPECT_TRUE(copy.compare(at + 8, std::string::npos, data) == 0) << got << " bytes";

    // The copy, written with the extensible format block that more than two channels take, is
    // read back as it was written.
    ASSERT_EQ(S_OK, OpenSource(in, target));
    std::string back;
    for (;;) {
        SAFEARRAY* psa = nullptr;
        ASSERT_EQ(S_OK, VavCallSlot(in, VAV_FMT_READ, rate * channels, &psa));
        LONG hi = -1;
        SafeArrayGetUBound(psa, 1, &hi);
        void* samplesRead = nullptr;
        if (hi >= 0 && SUCCEEDED(SafeArrayAccessData(psa, &samplesRead))) {
            back.append(static_cast<const char*>(samplesRead), size_t(hi + 1) * 2);
            SafeArrayUnaccessData(psa);
        }
        SafeArrayDestroy(psa);
        if (hi < 0)
            break;
    }
    EXPECT_EQ(S_OK, VavCallSlot(in, VAV_FMT_CLOSE));
    EXPECT_TRUE(back == data) << back.size() << " bytes read back";
}

// The layout converter alone: rate pairs up and down (also ones without a small common
// ratio), channels folded and spread, pieces of any size: the output's length is the input's
// at the new rate, the tone and its level stay.
TEST(PcmConverter, RatesAndChannels)
{
    struct Case {
        int inRate, inChannels, outRate, outChannels;
    } cases[] = {{44100, 2, 22050, 2}, {22050, 1, 44100, 2}, {44100, 2, 48000, 1}, {48000, 2, 8000, 2},
                 {11025, 1, 48000, 1}, {44100, 2, 6000, 1},  {44100, 6, 44100, 2}, {44056, 2, 48000, 2},
                 {44100, 2, 44100, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inRate << "/" << c.inChannels << " -> " << c.outRate << "/" << c.outChannels);
        vav::PcmConverter conv;
        ASSERT_TRUE(conv.Configure({c.inRate, c.inChannels}, {c.outRate, c.outChannels}));
        const int frames = c.inRate * 2 + 17;
        const std::vector<short> input = Sine(1000, c.inRate, frames, c.inChannels, 0.5);
        std::vector<int16_t> output;
        // Pieces that split frames.
        for (size_t at = 0; at < input.size();) {
            const size_t n = std::min<size_t>(4099, input.size() - at);
            conv.Process(reinterpret_cast<const int16_t*>(input.data()) + at, n, output);
            at += n;
        }
        conv.Flush(output);
        ASSERT_EQ(0u, output.size() % size_t(c.outChannels));
        EXPECT_EQ(int64_t(std::llround(double(frames) * c.outRate / c.inRate)), int64_t(output.size() / c.outChannels));
        double hz = 0, db = 0;
        Measure(std::vector<short>(output.begin(), output.end()), c.outRate, c.outChannels, &hz, &db);
        EXPECT_NEAR(1000, hz, 10);
        EXPECT_NEAR(20 * std::log10(0.5 / std::sqrt(2.0)), db, 0.2);
    }
    vav::PcmConverter conv;
    EXPECT_FALSE(conv.Configure({0, 2}, {44100, 2}));
    EXPECT_FALSE(conv.Configure({44100, 9}, {44100, 2}));
}
