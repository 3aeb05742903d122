// The format object's readers on the files vav_readers.sh makes: whole MP3 and Ogg Vorbis files
// give exactly what mpg123 and oggdec decode (Ogg Vorbis read by the component itself, with no
// decoding module registered for it), a cut-off file tells the length it really has, damage is
// stepped over as those decoders do, and a file without sound (damaged headers of each kind
// among them) fails with the reason.
#include "vav_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

using namespace vavtest;

namespace {

std::string Folder()
{
    const char* dir = std::getenv("SV_READER_DIR");
    return dir ? dir : "";
}

std::wstring PathOf(const std::string& name)
{
    const std::string p = Folder() + "\\" + name;
    return std::wstring(p.begin(), p.end());
}

// What mpg123 and oggdec decoded of each file (frames), as the script wrote it.
std::map<std::string, long> Decoded()
{
    std::map<std::string, long> frames;
    std::string unix = Folder();
    // Wine hands the folder over as Z:\...: read the list through that path.
    std::ifstream in(unix + "\\decoded.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        long n = 0;
        if (fields >> name >> n)
            frames[name] = n;
    }
    return frames;
}

class Readers : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        ASSERT_FALSE(Folder().empty()) << "SV_READER_DIR";
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_VavFormat, nullptr, CLSCTX_INPROC_SERVER, IID_IVavFormat,
                                         reinterpret_cast<void**>(&in)));
    }
    void TearDown() override
    {
        if (in)
            in->Release();
        ComTest::TearDown();
    }
    HRESULT Open(const std::string& name)
    {
        BSTR path = SysAllocString(PathOf(name).c_str());
        const HRESULT hr = VavCallSlot(in, VAV_FMT_OPEN_SOURCE, path, 0L, 1L);
        SysFreeString(path);
        return hr;
    }
    long Get(int slot)
    {
        long v = -12345;
        EXPECT_EQ(S_OK, VavCallSlot(in, slot, &v)) << "slot " << slot;
        return v;
    }
    // Reads blocks of one second to the end: the frames (and with `samples` the samples) and
    // the first failure.
    HRESULT ReadAll(long* frames, std::vector<short>* samples = nullptr)
    {
        const long rate = Get(VAV_FMT_RATE), channels = Get(VAV_FMT_CHANNELS);
        *frames = 0;
        for (;;) {
            SAFEARRAY* psa = nullptr;
            const HRESULT hr = VavCallSlot(in, VAV_FMT_READ, rate * channels, &psa);
            if (FAILED(hr))
                return hr;
            LONG hi = -1;
            SafeArrayGetUBound(psa, 1, &hi);
            if (samples && hi >= 0) {
                void* p = nullptr;
                SafeArrayAccessData(psa, &p);
                samples->insert(samples->end(), static_cast<short*>(p), static_cast<short*>(p) + hi + 1);
                SafeArrayUnaccessData(psa);
            }
            SafeArrayDestroy(psa);
            if (hi < 0)
                return S_OK;
            *frames += (hi + 1) / channels;
        }
    }
    std::string Name()
    {
        BSTR name = nullptr;
        EXPECT_EQ(S_OK, VavCallSlot(in, VAV_FMT_NAME, &name));
        const std::string text = name ? std::string(name, name + SysStringLen(name)) : std::string();
        SysFreeString(name);
        return text;
    }

    IUnknown* in = nullptr;
};

}  // namespace

// The 16-bit samples of a file the script wrote (ffmpeg's decoding of a source).
std::vector<short> Samples(const std::string& name)
{
    std::ifstream in(Folder() + "\\" + name, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<short> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Whole, cut-off and damaged files: the frames decoded against mpg123's and oggdec's, and the
// length the object tells before reading within one block of what it then reads.
TEST_F(Readers, DecodeAsTheReferenceDecodersDo)
{
    const std::map<std::string, long> reference = Decoded();
    struct Case {
        const char* file;
        const char* format;   // in the object's name
        long below;           // frames the reader may give less than the reference decoder
        long above;           // and more
    } cases[] = {
        {"tone.mp3", "MPEGLAYER3", 0, 0},
        {"vbr.mp3", "MPEGLAYER3", 0, 0},
        // A cut-off last frame is not sound.
        {"cut.mp3", "MPEGLAYER3", 1152, 0},
        // Past each damaged frame to the next one, as mpg123 does (it drops some frames the
        // reader keeps, and keeps some it drops); never more than the whole file's 5 s.
        {"damaged.mp3", "MPEGLAYER3", 22050, 5 * 44100 + 1152},
        {"tone.ogg", "Ogg Vorbis", 0, 0},
        // Pages failing their CRC are skipped; the samples after them are still there.
        {"holes.ogg", "Ogg Vorbis", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(1u, reference.count(c.file)) << "no reference for it";
        const long expected = reference.at(c.file);
        ASSERT_GT(expected, 0);
        ASSERT_EQ(S_OK, Open(c.file));
        ASSERT_EQ(VAV_FMT_READY, Get(VAV_FMT_STATE));
        EXPECT_EQ(44100, Get(VAV_FMT_RATE));
        EXPECT_EQ(2, Get(VAV_FMT_CHANNELS));
        BSTR name = nullptr;
        ASSERT_EQ(S_OK, VavCallSlot(in, VAV_FMT_NAME, &name));
        EXPECT_NE(nullptr, wcsstr(name, std::wstring(c.format, c.format + strlen(c.format)).c_str()));
        SysFreeString(name);
        const long blocks = Get(VAV_FMT_LENGTH);
        long frames = 0;
        ASSERT_EQ(S_OK, ReadAll(&frames));
        EXPECT_GE(frames, expected - c.below);
        EXPECT_LE(frames, std::min(expected + c.above, 5L * 44100 + 1152));
        EXPECT_LE(std::labs(blocks - (frames + 44099) / 44100), 1) << blocks << " blocks told, " << frames << " frames read";
        EXPECT_EQ(S_OK, VavCallSlot(in, VAV_FMT_CLOSE));
    }
}

// WAV files of each coding read here (16-bit PCM; 32- and 64-bit float, above full scale
// among them; A-law and mu-law; plain and extensible format blocks) give every sample as
// ffmpeg decodes it to 16 bits, with their layout, their coding's name and their length.
TEST_F(Readers, WaveCodingsAsFfmpegDecodesThem)
{
    const struct {
        const char* file;
        const char* format;
        long rate, channels;
    } cases[] = {
        {"s16.wav", "PCM", 44100, 2},        {"f32.wav", "IEEE_FLOAT", 48000, 2},
        {"f64.wav", "IEEE_FLOAT", 22050, 1}, {"f32ext.wav", "IEEE_FLOAT", 48000, 6},
        {"alaw.wav", "ALAW", 8000, 1},       {"mulaw.wav", "MULAW", 8000, 1},
        {"mulawext.wav", "MULAW", 8000, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<short> reference = Samples(std::string(c.file) + ".s16");
        ASSERT_GT(reference.size(), size_t(c.rate));
        ASSERT_EQ(S_OK, Open(c.file));
        EXPECT_EQ(c.rate, Get(VAV_FMT_RATE));
        EXPECT_EQ(c.channels, Get(VAV_FMT_CHANNELS));
        EXPECT_EQ(std::string(c.format) + ",", Name().substr(0, strlen(c.format) + 1));
        const long blocks = Get(VAV_FMT_LENGTH);
        long frames = 0;
        std::vector<short> samples;
        ASSERT_EQ(S_OK, ReadAll(&frames, &samples));
        EXPECT_EQ(long(reference.size() / size_t(c.channels)), frames);
        EXPECT_EQ((frames + c.rate - 1) / c.rate, blocks);
        ASSERT_EQ(reference.size(), samples.size());
        size_t differ = 0, first = 0;
        for (size_t i = reference.size(); i-- > 0;)
            if (samples[i] != reference[i])
                ++differ, first = i;
        EXPECT_EQ(0u, differ) << "first at sample " << first << ": " << samples[first] << ", ffmpeg "
                              << reference[first];
        EXPECT_EQ(S_OK, VavCallSlot(in, VAV_FMT_CLOSE));
    }
}

namespace {

// The dominant frequency of one channel of interleaved samples (from its zero crossings) and
// its RMS level as a share of full scale.
void Tone(const short* s, size_t frames, size_t channels, double rate, double* hz, double* rms)
{
    size_t crossings = 0;
    double sum = 0;
    for (size_t f = 0; f < frames; ++f) {
        const double v = s[f * channels];
        sum += v * v;
        if (f > 0 && (s[(f - 1) * channels] < 0) != (v < 0))
            ++crossings;
    }
    *hz = crossings * rate / 2.0 / double(frames);
    *rms = std::sqrt(sum / double(frames)) / 32768.0;
}

}  // namespace

// A chained Ogg Vorbis file of a 2.5-s 440 Hz stereo link at 44.1 kHz and a 2.5-s 1500 Hz mono
// link at 22.05 kHz is read whole in the first link's layout: its length is both links' at
// 44.1 kHz, the second tone comes where the second link begins, on both channels at its level.
// A chain whose second link has a layout nothing here converts (10 channels) fails after the
// first link with the reason, not with a silent end.
TEST_F(Readers, ChainedOggReadWholeInTheFirstLinksLayout)
{
    ASSERT_EQ(S_OK, Open("chain.ogg"));
    EXPECT_EQ(44100, Get(VAV_FMT_RATE));
    EXPECT_EQ(2, Get(VAV_FMT_CHANNELS));
    EXPECT_EQ(5, Get(VAV_FMT_LENGTH));
    long frames = 0;
    std::vector<short> s;
    ASSERT_EQ(S_OK, ReadAll(&frames, &s));
    ASSERT_EQ(2 * 110250, frames);
    // Each link's middle second: its tone and level on each channel.
    const struct {
        long from;
        double hz;
    } parts[] = {{22050, 440}, {110250 + 22050, 1500}};
    for (const auto& part : parts) {
        for (size_t channel = 0; channel < 2; ++channel) {
            SCOPED_TRACE(std::to_string(part.hz) + " Hz, channel " + std::to_string(channel));
            double hz = 0, rms = 0;
            Tone(&s[size_t(part.from) * 2 + channel], 66150, 2, 44100, &hz, &rms);
            EXPECT_NEAR(part.hz, hz, part.hz / 100);
            EXPECT_NEAR(0.5 / std::sqrt(2.0), rms, 0.03);
        }
    }
    // The second tone begins where the first link ends (within the resampling filter's reach).
    double hz = 0, rms = 0;
    Tone(&s[size_t(110250 - 2205) * 2], 2205, 2, 44100, &hz, &rms);
    EXPECT_NEAR(440, hz, 30) << "the 50 ms before the second link";
    Tone(&s[size_t(110250 + 64) * 2], 2205, 2, 44100, &hz, &rms);
    EXPECT_NEAR(1500, hz, 60) << "the 50 ms after its beginning";
    EXPECT_EQ(S_OK, VavCallSlot(in, VAV_FMT_CLOSE));

    ASSERT_EQ(S_OK, Open("badlink.ogg"));
    EXPECT_EQ(VAV_E_NOT_AUDIO, ReadAll(&frames));
    EXPECT_GT(frames, 0) << "the first link was read";
    EXPECT_LE(frames, 110250);
    EXPECT_EQ(S_OK, VavCallSlot(in, VAV_FMT_CLOSE));
}

// Files that give no sound fail with the reason, at the open or at the first read; none is an
// empty file read with success. A damaged header is no valid audio, never a missing decoder:
// that is said only of a kind nothing here decodes (Opus in Ogg pages).
TEST_F(Readers, FilesWithoutSoundFailWithTheReason)
{
    struct Case {
        const char* file;
        HRESULT reason;
    } cases[] = {
        {"random.mp3", VAV_E_NOT_AUDIO},
        {"badrate.ogg", VAV_E_NOT_AUDIO},
        {"nosound.ogg", VAV_E_NO_SOUND},
        {"missing.mp3", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"missing.ogg", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        // Vorbis headers: a first page failing its checksum, 0 or 255 channels, a rate of 0,
        // nothing after the first page, garbage after "OggS", a segment table beyond the file.
        {"hdr_crc.ogg", VAV_E_NOT_AUDIO},
        {"hdr_chan0.ogg", VAV_E_NOT_AUDIO},
        {"hdr_chan255.ogg", VAV_E_NOT_AUDIO},
        {"hdr_rate0.ogg", VAV_E_NOT_AUDIO},
        {"hdr_firstpage.ogg", VAV_E_NOT_AUDIO},
        {"hdr_garbage.ogg", VAV_E_NOT_AUDIO},
        {"hdr_segments.ogg", VAV_E_NOT_AUDIO},
        // Wave headers: 0 or 65535 channels, 0 bits, a block align of 0, a rate of 0 or
        // 0xFFFFFFFF Hz, a huge format chunk or extensible block, only the RIFF header, every
        // header byte flipped; no bytes at all; random bytes named .wav.
        {"hdr_ch0.wav", VAV_E_NOT_AUDIO},
        {"hdr_ch65535.wav", VAV_E_NOT_AUDIO},
        {"hdr_bits0.wav", VAV_E_NOT_AUDIO},
        {"hdr_align0.wav", VAV_E_NOT_AUDIO},
        {"hdr_rate0.wav", VAV_E_NOT_AUDIO},
        {"hdr_rateffff.wav", VAV_E_NOT_AUDIO},
        {"hdr_fmtsize.wav", VAV_E_NOT_AUDIO},
        {"hdr_extsize.wav", VAV_E_NOT_AUDIO},
        {"hdr_riffonly.wav", VAV_E_NOT_AUDIO},
        {"hdr_flipped.wav", VAV_E_NOT_AUDIO},
        {"empty.wav", VAV_E_NOT_AUDIO},
        {"random.wav", VAV_E_NOT_AUDIO},
        {"opus.ogg", VAV_E_NO_DECODER},
        // A whole wave header of a coding nothing here decodes.
        {"othercoding.wav", VAV_E_NO_DECODER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        HRESULT hr = Open(c.file);
        if (SUCCEEDED(hr)) {
            long frames = 0;
            hr = ReadAll(&frames);
            EXPECT_EQ(0, frames);
        } else {
            // The state a caller reads: "no suitable codec" only where that is the reason.
            EXPECT_EQ(c.reason == VAV_E_NO_DECODER ? VAV_FMT_NO_CODEC : VAV_FMT_FAILED, Get(VAV_FMT_STATE));
        }
        EXPECT_EQ(c.reason, hr);
        EXPECT_EQ(S_OK, VavCallSlot(in, VAV_FMT_CLOSE));
    }
}
