// Stream decoders: frame header check, sample conversion, comments and languages, the
// locked buffer, the Ogg decoder on in-memory streams, the MP3 decoder's block feed and set-up.
#include "HttpMp3AcmDecoder.h"
#include "HttpOggVorbisDecoder.h"
#include "Mp3FrameHeader.h"
#include "StubInfo.h"
#include "ogg_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

TEST(KwHttpRadioMp3Header, Table)
{
    struct Row
    {
        uint8_t b[4];
        bool valid;
        int layer, bitrate, rate, channels;
    };
    const Row rows[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, true, 3, 128, 44100, 2},
        {{0xFF, 0xFB, 0x90, 0xC4}, true, 3, 128, 44100, 1},
        {{0xFF, 0xFB, 0xE0, 0x44}, true, 3, 320, 44100, 2},
        {{0xFF, 0xF3, 0x84, 0xC4}, true, 3, 64, 24000, 1},   // MPEG-2
        {{0xFF, 0xF3, 0x80, 0xC4}, true, 3, 64, 22050, 1},
        {{0xFF, 0xE3, 0x40, 0xC4}, true, 3, 32, 11025, 1},   // MPEG-2.5
        {{0xFF, 0xFD, 0x90, 0x64}, true, 2, 160, 44100, 2},
        {{0xFF, 0xEB, 0x90, 0x64}, false},                   // reserved version
        {{0xFF, 0xF9, 0x90, 0x64}, false},                   // layer 00
        {{0xFF, 0xFB, 0x00, 0x64}, false},                   // free bitrate
        {{0xFF, 0xFB, 0xF0, 0x64}, false},                   // bitrate index 15
        {{0xFF, 0xFB, 0x9C, 0x64}, false},                   // sample-rate index 3
        {{0xFF, 0xFB, 0x90, 0x66}, false},                   // emphasis 2
        {{0xFF, 0xC0, 0x90, 0x64}, false},                   // sync incomplete
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << std::hex << int(r.b[1]) << " " << int(r.b[2]) << " " << int(r.b[3]));
        Mp3FrameInfo f;
        ASSERT_EQ(ParseMp3FrameHeader(r.b, &f), r.valid);
        if (!r.valid)
            continue;
        EXPECT_EQ(f.layer, r.layer);
        EXPECT_EQ(f.bitrate, r.bitrate);
        EXPECT_EQ(f.sampleRate, r.rate);
        EXPECT_EQ(f.channels, r.channels);
    }
    const uint8_t data[] = {0x49, 0x43, 0x59, 0xFF, 0xFB, 0x90, 0x64, 0x00};
    EXPECT_EQ(FindMp3FrameHeader(data, sizeof(data), nullptr), 3);
    EXPECT_EQ(FindMp3FrameHeader(data, 7, nullptr), -1);   // must start at length - 5 or before
}

// A stream as it is met when joined at an arbitrary point: leading bytes (the tail of a frame)
// that may hold header-like bytes, then frames with zero payload.
struct Mp3Stream
{
    std::vector<uint8_t> bytes;
    void Gap(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void Header(uint32_t w)
    {
        for (int s = 24; s >= 0; s -= 8)
            bytes.push_back(uint8_t(w >> s));
    }
    void Frame(uint32_t w)
    {
        Header(w);
        Gap(size_t(Mp3FrameLength(w)) - 4);
    }
};

TEST(KwHttpRadioMp3Header, FrameLengths)
{
    EXPECT_EQ(Mp3FrameLength(0xFFFB9064), 417);   // MPEG-1 Layer III 128 kbps 44.1 kHz
    EXPECT_EQ(Mp3FrameLength(0xFFFB9264), 418);   // padded
    EXPECT_EQ(Mp3FrameLength(0xFFFB94C4), 384);   // 48 kHz
    EXPECT_EQ(Mp3FrameLength(0xFFF384C4), 192);   // MPEG-2 Layer III 64 kbps 24 kHz
    EXPECT_EQ(Mp3FrameLength(0xFFFD9064), 522);   // Layer II 160 kbps 44.1 kHz
    EXPECT_EQ(Mp3FrameLength(0xFFFF9064), 312);   // Layer I 288 kbps 44.1 kHz
}

TEST(KwHttpRadioMp3Header, SyncNeedsFollowingFrames)
{
    // Joined mid-frame: the tail holds a 48 kHz mono header pattern; the stream is 44.1 kHz stereo
    // with padded frames and alternating stereo / joint stereo.
    Mp3Stream midFrame;
    midFrame.Gap(10);
    midFrame.Header(0xFFFB94C4);
    midFrame.Gap(86);
    for (uint32_t w : {0xFFFB9064u, 0xFFFB9204u, 0xFFFB9064u, 0xFFFB9004u})
        midFrame.Frame(w);

    // A mono header exactly one frame before the real first frame: its follower is a valid header
    // at the right place, but of a stereo stream.
    Mp3Stream wrongMode;
    wrongMode.Gap(83);
    wrongMode.Header(0xFFFB90C4);
    wrongMode.Gap(413);
    for (int i = 0; i < 3; ++i)
        wrongMode.Frame(0xFFFB9064);

    Mp3Stream mpeg2;
    mpeg2.Gap(7);
    for (int i = 0; i < 3; ++i)
        mpeg2.Frame(0xFFF384C4);

    // Only the false header and two real frames: the real header is not confirmed yet.
    Mp3Stream shortRun;
    shortRun.Gap(10);
    shortRun.Header(0xFFFB94C4);
    shortRun.Gap(86);
    shortRun.Frame(0xFFFB9064);
    shortRun.Frame(0xFFFB9064);

    const struct
    {
        const char* name;
        const Mp3Stream& stream;
        size_t cut;   // bytes handed over (0: all)
        Mp3Sync result;
        long offset;
        int rate, channels;
    } rows[] = {
        {"mid-frame", midFrame, 0, Mp3Sync::kFound, 100, 44100, 2},
        {"wrong mode", wrongMode, 0, Mp3Sync::kFound, 500, 44100, 2},
        {"MPEG-2", mpeg2, 0, Mp3Sync::kFound, 7, 24000, 1},
        {"short", shortRun, 0, Mp3Sync::kNeedMore},
        {"third header cut", midFrame, 100 + 417 + 418 + 3, Mp3Sync::kNeedMore},
        {"third header whole", midFrame, 100 + 417 + 418 + 4, Mp3Sync::kFound, 100, 44100, 2},
        {"false header undecided", midFrame, 60, Mp3Sync::kNeedMore},
        {"no header", midFrame, 10, Mp3Sync::kNone},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        const size_t length = r.cut ? r.cut : r.stream.bytes.size();
        long offset = -1;
        Mp3FrameInfo info;
        ASSERT_EQ(FindMp3FrameSync(r.stream.bytes.data(), length, 3, &offset, &info), r.result);
        if (r.result != Mp3Sync::kFound)
            continue;
        EXPECT_EQ(offset, r.offset);
        EXPECT_EQ(info.sampleRate, r.rate);
        EXPECT_EQ(info.channels, r.channels);
    }
    // The first header pattern alone gives the wrong format.
    Mp3FrameInfo lone;
    EXPECT_EQ(FindMp3FrameHeader(midFrame.bytes.data(), midFrame.bytes.size(), &lone), 10);
    EXPECT_EQ(lone.sampleRate, 48000);
    EXPECT_EQ(lone.channels, 1);
}

// The saver's frame boundaries: whatever the pieces, only whole frames pass, in order; bytes
// before the first run of frames and a broken stretch (until three frames follow each other
// again) are left out; a format change (another sample rate) is a new run.
TEST(KwHttpRadioMp3Header, AlignerPassesWholeFramesOnly)
{
    Mp3Stream in, want;
    in.Gap(10);
    in.Header(0xFFFB94C4);   // a false header in the cut frame the stream is joined in
    in.Gap(90);
    for (uint32_t w : {0xFFFB9064u, 0xFFFB9204u, 0xFFFB9064u, 0xFFFB9004u, 0xFFFB9264u})
    {
        in.Frame(w);
        want.Frame(w);
    }
    in.Gap(57);   // damaged: the next header is not where the last frame ends
    for (int i = 0; i < 4; ++i)
    {
        in.Frame(0xFFFB9064);
        want.Frame(0xFFFB9064);
    }
    for (int i = 0; i < 3; ++i)   // 48 kHz from here on
    {
        in.Frame(0xFFFB94C4);
        want.Frame(0xFFFB94C4);
    }
    in.Header(0xFFFB94C4);   // a frame cut by the end of the stream
    in.Gap(100);
    for (size_t piece : {size_t(1), size_t(3), size_t(417), size_t(1000), size_t(4096), in.bytes.size()})
    {
        SCOPED_TRACE(testing::Message() << "pieces of " << piece);
        CMp3FrameAligner aligner;
        std::vector<uint8_t> out;
        for (size_t at = 0; at < in.bytes.size(); at += piece)
            aligner.Feed(in.bytes.data() + at, std::min(piece, in.bytes.size() - at), &out);
        EXPECT_EQ(out, want.bytes);
        EXPECT_EQ(aligner.Pending(), 104u);   // only the cut frame at the end waits
    }
}

TEST(KwHttpRadioMp3Header, AlignedStartOfDataThatEndsWithAFrame)
{
    Mp3Stream s;
    s.Gap(5);
    s.Header(0xFFFB9064);   // header-like bytes in the cut frame at the start
    s.Gap(40);
    for (uint32_t w : {0xFFFB9064u, 0xFFFB9264u, 0xFFFB9064u})
        s.Frame(w);
    EXPECT_EQ(Mp3AlignedStart(s.bytes.data(), s.bytes.size()), 49u);
    EXPECT_EQ(Mp3AlignedStart(s.bytes.data() + 49, s.bytes.size() - 49), 0u);
    // Not ending with a frame: no start.
    EXPECT_EQ(Mp3AlignedStart(s.bytes.data(), s.bytes.size() - 1), s.bytes.size() - 1);
    EXPECT_EQ(Mp3AlignedStart(s.bytes.data(), 0), 0u);
}

TEST(KwHttpRadioOgg, SampleConversion)
{
    const struct { float in; int out; } rows[] = {
        {1.0f, 32767}, {-1.0f, -32767}, {1.5f, 32767}, {-1.5f, -32768}, {0.99999f, 32766},
        {0.0f, 0},     {-0.00002f, 0},  {0.5f, 16383}, {-0.5f, -16383},
    };
    for (const auto& r : rows)
        EXPECT_EQ(CHttpOggVorbisDecoder::ToPcm16(r.in), r.out) << r.in;
}

TEST(KwHttpRadioOgg, CommentLookupMatchesWholeNameOnly)
{
    CHttpVorbisComments c;
    c.Load({"ALBUMARTIST=Wrong", "artistsort=Wrong too", "Artist=Right", "TITLE=Song=With=Equals", "GENRE"}, "vendor");
    EXPECT_EQ(c.Lookup("ARTIST"), "Right");
    EXPECT_EQ(c.Lookup("TITLE"), "Song=With=Equals");
    EXPECT_EQ(c.Lookup("GENRE"), "");
    EXPECT_EQ(c.Lookup("ALBUM"), "");
    EXPECT_EQ(c.Vendor(), "vendor");

    // Bounded by the comment's length: "ARTIST" followed by bytes outside the comment.
    const char raw[] = "ARTIST=Outside";
    std::string value;
    EXPECT_FALSE(CHttpVorbisComments::MatchComment(raw, 6, "ARTIST", &value));
    EXPECT_TRUE(CHttpVorbisComments::MatchComment(raw, 9, "artist", &value));
    EXPECT_EQ(value, "Ou");
}

TEST(KwHttpRadioOgg, Languages)
{
    const struct { const char* comment; const char* name; } rows[] = {
        {"LANGUAGE=deutsch", ""},     {"LANGUAGE=German", "German"},    {"language=GERMAN", "German"},
        {"LANGUAGE=off", "English"},  {"LANGUAGE=croatian", "Croatian"}, {"LANGUAGE=Serbian", "Croatian"},
        {"LANGUAGE=", ""},            {"LANGUAGES=French", ""},
    };
    for (const auto& r : rows)
    {
        CHttpVorbisComments c;
        c.Load({"TITLE=x", r.comment}, "");
        EXPECT_STREQ(HttpLanguageName(c.LanguageCode()), r.name) << r.comment;
    }
}

TEST(KwHttpRadioOgg, EmbeddedStreamHeaderIsBoundedByThePacket)
{
    std::vector<uint8_t> packet(1 + 56 + 4, 0);
    packet[0] = 0x01;
    std::memcpy(&packet[1], "audio\0\0\0", 8);
    HttpOggStreamHeader h{};
    std::memcpy(&h, &packet[1], 56);
    h.size = 56 + 1000;   // claims far more extra bytes than the packet holds
    h.audio.channels = 2;
    std::memcpy(&packet[1], &h, 56);
    packet[57] = 0xAA;
    packet[60] = 0xBB;
    HttpOggStreamHeader out{};
    std::vector<uint8_t> extra;
    ASSERT_TRUE(ParseHttpOggStreamHeader(packet.data(), packet.size(), &out, &extra));
    EXPECT_EQ(out.audio.channels, 2);
    ASSERT_EQ(extra.size(), 4u);
    EXPECT_EQ(extra[0], 0xAA);
    EXPECT_EQ(extra[3], 0xBB);
    EXPECT_FALSE(ParseHttpOggStreamHeader(packet.data(), 56, &out, &extra));   // shorter than the header
    std::memcpy(&packet[1], "vorbis\0\0", 8);
    EXPECT_FALSE(ParseHttpOggStreamHeader(packet.data(), packet.size(), &out, &extra));
}

TEST(KwHttpRadioOgg, LockedBuffer)
{
    CHttpLockedBuffer b(-1);
    EXPECT_EQ(b.Append(nullptr, 1), E_POINTER);
    EXPECT_EQ(b.Append("x", -1), E_INVALIDARG);
    EXPECT_EQ(b.Append("x", 0), S_FALSE);
    EXPECT_EQ(b.Append("abc", 3), S_OK);
    EXPECT_EQ(b.Append("def", 3), S_OK);
    EXPECT_EQ(b.Capacity(), 6);
    EXPECT_EQ(b.RemoveFront(7), E_INVALIDARG);
    EXPECT_EQ(b.RemoveFront(-1), E_INVALIDARG);
    EXPECT_EQ(b.RemoveFront(2), S_OK);
    ASSERT_EQ(b.Size(), 4);
    EXPECT_EQ(std::memcmp(b.Data(), "cdef", 4), 0);
    EXPECT_EQ(b.RemoveFront(4), S_FALSE);
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.RemoveFront(0), S_FALSE);
}

// Probes as format detection does (growing prefix in 4096-byte steps), then decodes the
// stream from its start in chunks of the given size.
struct OggRun
{
    HRESULT probe = E_FAIL;
    std::vector<uint8_t> pcm;
    std::vector<std::string> titles;   // "ARTIST/TITLE" at each new-comments report
    std::string language;
    std::vector<uint8_t> saved;        // what the saver receives: header pages when new, then pages
    int newHeaderPages = 0;
};

// fromStart: decode the whole stream again after the probe; otherwise go on from the chunk
// that completed the probe, as the reader does.
OggRun RunOgg(const std::vector<uint8_t>& stream, size_t chunk, bool active = true, bool fromStart = true)
{
    OggRun run;
    StubInfo info;
    CHttpOggVorbisDecoder dec(&info);
    dec.SetPagePause(0);
    size_t probed = 0;
    run.probe = S_FALSE;
    while (run.probe == S_FALSE && probed < stream.size())
    {
        probed = std::min(probed + 4096, stream.size());
        run.probe = dec.Probe(stream.data(), probed);
    }
    if (run.probe != S_OK)
        return run;
    auto report = [&] {
        if (dec.TakeNewComments())
            run.titles.push_back(std::string(info.Info().szTags[HTTPRADIO_TAG_ARTIST]) + "/" +
                                 info.Info().szTags[HTTPRADIO_TAG_TITLE]);
    };
    auto takePages = [&] {
        CHttpLockedBuffer *pages, *headers;
        bool fresh = false;
        dec.GetPages(&pages, &headers, &fresh);
        if (fresh)
        {
            ++run.newHeaderPages;
            run.saved.insert(run.saved.end(), headers->Data(), headers->Data() + headers->Size());
        }
        run.saved.insert(run.saved.end(), pages->Data(), pages->Data() + pages->Size());
        dec.ReleasePages();
    };
    report();
    takePages();
    run.language = info.Info().szLanguage;
    dec.SetOutputActive(active);
    std::vector<uint8_t> block;
    for (size_t off = fromStart ? 0 : probed - std::min(probed, size_t(4096)); off < stream.size(); off += chunk)
    {
        const HRESULT hr = dec.Decode(stream.data() + off, std::min(chunk, stream.size() - off), block);
        EXPECT_TRUE(SUCCEEDED(hr));
        EXPECT_EQ(hr == S_OK, active);
        report();
        takePages();
        run.pcm.insert(run.pcm.end(), block.begin(), block.end());
    }
    return run;
}

TEST(KwHttpRadioOgg, ProbeSetsFormatAndReservesTwentySeconds)
{
    const auto stream = EncodeVorbis(44100, 2, 3 * 44100, 7, {"ARTIST=A", "TITLE=T", "LANGUAGE=German"});
    StubInfo info;
    CHttpOggVorbisDecoder dec(&info);
    EXPECT_EQ(dec.Probe(stream.data(), 3), S_FALSE);
    ASSERT_EQ(dec.Probe(stream.data(), stream.size()), S_OK);
    EXPECT_EQ(dec.OutputFormat().wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(dec.OutputFormat().nChannels, 2);
    EXPECT_EQ(dec.OutputFormat().nSamplesPerSec, 44100u);
    EXPECT_EQ(dec.OutputFormat().nBlockAlign, 4);
    EXPECT_EQ(dec.OutputFormat().nAvgBytesPerSec, 176400u);
    EXPECT_EQ(dec.PcmCapacity(), 3528000u);
    EXPECT_GT(dec.Bitrate(), 0);
    EXPECT_STREQ(info.Info().szTags[HTTPRADIO_TAG_ARTIST], "A");
    EXPECT_STREQ(info.Info().szTags[HTTPRADIO_TAG_TITLE], "T");
    EXPECT_STREQ(info.Info().szLanguage, "German");
    EXPECT_EQ(info.Info().nTagsState, 2);
    EXPECT_TRUE(dec.TakeNewComments());
    EXPECT_FALSE(dec.TakeNewComments());
    // Header pages for the saver: the stream's first pages.
    CHttpLockedBuffer *pages, *headers;
    bool fresh = false;
    dec.GetPages(&pages, &headers, &fresh);
    EXPECT_TRUE(fresh);
    ASSERT_GT(headers->Size(), 0);
    EXPECT_EQ(std::memcmp(headers->Data(), stream.data(), headers->Size()), 0);
}

// One decoder, two stations in turn (the filter is reused): after the reset of a new run the
// second station's format and title are taken, and its sound decodes.
TEST(KwHttpRadioOgg, ResetForANewRunTakesTheNextStationsFormat)
{
    const auto a = EncodeVorbis(44100, 2, 44100, 3, {"TITLE=a"});
    const auto b = EncodeVorbis(22050, 1, 22050, 4, {"TITLE=b"});
    StubInfo info;
    CHttpOggVorbisDecoder dec(&info);
    dec.SetPagePause(0);
    ASSERT_EQ(dec.Probe(a.data(), a.size()), S_OK);
    EXPECT_EQ(dec.OutputFormat().nSamplesPerSec, 44100u);
    dec.SetOutputActive(true);
    std::vector<uint8_t> pcm;
    ASSERT_EQ(dec.Decode(a.data(), a.size() / 2, pcm), S_OK);   // stopped in the middle

    dec.Reset();
    ASSERT_EQ(dec.Probe(b.data(), b.size()), S_OK);
    EXPECT_EQ(dec.OutputFormat().nSamplesPerSec, 22050u);
    EXPECT_EQ(dec.OutputFormat().nChannels, 1);
    EXPECT_EQ(dec.OutputFormat().nBlockAlign, 2);
    EXPECT_STREQ(info.Info().szTags[HTTPRADIO_TAG_TITLE], "b");
    EXPECT_TRUE(dec.TakeNewComments());
    CHttpLockedBuffer *pages, *headers;
    bool fresh = false;
    dec.GetPages(&pages, &headers, &fresh);
    EXPECT_TRUE(fresh);
    ASSERT_GT(headers->Size(), 0);
    EXPECT_EQ(std::memcmp(headers->Data(), b.data(), headers->Size()), 0);
    dec.ReleasePages();
    std::vector<uint8_t> all;
    for (size_t off = 0; off < b.size(); off += 4096)
    {
        ASSERT_TRUE(SUCCEEDED(dec.Decode(b.data() + off, std::min<size_t>(4096, b.size() - off), pcm)));
        all.insert(all.end(), pcm.begin(), pcm.end());
    }
    EXPECT_EQ(all.size(), 22050u * 2);   // one second of mono 16-bit, trimmed at the end
}

TEST(KwHttpRadioOgg, EveryPageDecodesWhateverTheChunking)
{
    const long frames = 22050 * 3;
    const auto stream = EncodeVorbis(22050, 1, frames, 99, {"TITLE=x"});
    const OggRun whole = RunOgg(stream, stream.size());
    ASSERT_EQ(whole.probe, S_OK);
    EXPECT_EQ(whole.pcm.size(), size_t(frames) * 2);   // trimmed to the last granule position
    for (size_t chunk : {4096u, 777u, 61u})
    {
        const OggRun run = RunOgg(stream, chunk);
        ASSERT_EQ(run.probe, S_OK);
        EXPECT_TRUE(run.pcm == whole.pcm) << "chunk " << chunk;
    }
    const OggRun inactive = RunOgg(stream, 4096, false);
    EXPECT_TRUE(inactive.pcm.empty());
}

TEST(KwHttpRadioOgg, ChainedStreamReportsEachTitle)
{
    std::vector<uint8_t> chain = EncodeVorbis(44100, 2, 30000, 1, {"ARTIST=First", "TITLE=One", "LANGUAGE=German"});
    const auto second = EncodeVorbis(44100, 2, 20000, 2, {"artist=Second", "TITLE=Two", "ALBUMARTIST=No"}, 550);
    const auto third = EncodeVorbis(44100, 2, 10000, 3, {"ALBUM=Only an album"}, 660);
    // A title of another format is not decoded into the pin's format.
    const auto other = EncodeVorbis(22050, 1, 10000, 4, {"ARTIST=Mono", "TITLE=Four"});
    chain.insert(chain.end(), second.begin(), second.end());
    chain.insert(chain.end(), third.begin(), third.end());
    chain.insert(chain.end(), other.begin(), other.end());

    for (bool fromStart : {true, false})
    {
        SCOPED_TRACE(fromStart ? "decoded from the start" : "decoded on from the probe");
        const OggRun run = RunOgg(chain, 4096, true, fromStart);
        ASSERT_EQ(run.probe, S_OK);
        EXPECT_EQ(run.language, "German");
        // The third title has no tag texts: the record keeps the second's.
        const std::vector<std::string> expected = {"First/One", "Second/Two", "Second/Two", "Mono/Four"};
        EXPECT_EQ(run.titles, expected);
        EXPECT_EQ(run.pcm.size(), size_t(30000 + 20000 + 10000) * 4);
        // The saver receives every page once, in order: titles with new tag texts start
        // with their header pages, the others carry them in the stream.
        EXPECT_EQ(run.newHeaderPages, 3);
        EXPECT_TRUE(run.saved == chain) << run.saved.size() << " bytes of " << chain.size();
    }
}

TEST(KwHttpRadioOgg, DamagedStreamGoesOn)
{
    const auto clean = EncodeVorbis(44100, 2, 3 * 44100, 11, {"TITLE=x"});
    const OggRun reference = RunOgg(clean, 4096);
    ASSERT_EQ(reference.probe, S_OK);
    for (size_t at : {clean.size() / 3, clean.size() / 2, clean.size() - 100})
    {
        auto damaged = clean;
        for (size_t i = at; i < at + 50 && i < damaged.size(); ++i)
            damaged[i] ^= 0x5A;
        const OggRun run = RunOgg(damaged, 4096);
        ASSERT_EQ(run.probe, S_OK);
        // The damaged page is lost (its checksum fails); the pages after it still decode.
        EXPECT_LT(run.pcm.size(), reference.pcm.size());
        EXPECT_GT(run.pcm.size(), reference.pcm.size() / 2);
    }
    std::vector<uint8_t> noise(20000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 2654435761u >> 13);
    StubInfo info;
    CHttpOggVorbisDecoder dec(&info);
    EXPECT_EQ(dec.Probe(noise.data(), noise.size()), S_FALSE);
    std::vector<uint8_t> out;
    dec.SetOutputActive(true);
    EXPECT_EQ(dec.Decode(noise.data(), noise.size(), out), S_OK);
    EXPECT_TRUE(out.empty());
}

TEST(KwHttpRadioOgg, EmbeddedStreamFailsTheProbe)
{
    ogg_stream_state os;
    ogg_stream_init(&os, 5);
    std::vector<uint8_t> packetData(1 + 56, 0);
    packetData[0] = 0x01;
    std::memcpy(&packetData[1], "audio", 5);
    ogg_packet p{};
    p.packet = packetData.data();
    p.bytes = long(packetData.size());
    p.b_o_s = 1;
    ogg_stream_packetin(&os, &p);
    std::vector<uint8_t> pcmPacket = {0x00, 1, 2, 3};
    p.packet = pcmPacket.data();
    p.bytes = 4;
    p.b_o_s = 0;
    p.packetno = 1;
    ogg_stream_packetin(&os, &p);
    std::vector<uint8_t> stream;
    ogg_page og;
    while (ogg_stream_flush(&os, &og))
        AppendPage(stream, og);
    ogg_stream_clear(&os);

    StubInfo info;
    CHttpOggVorbisDecoder dec(&info);
    EXPECT_TRUE(FAILED(dec.Probe(stream.data(), stream.size())));
    EXPECT_EQ(dec.HeaderKind(), 1);
}

// A converter that takes whole frames only (0xFF, length, id, payload) and skips bytes
// before a frame start; it leaves an incomplete frame at the end of a block.
struct FrameConverter
{
    const uint8_t* chunk = nullptr;
    size_t chunkSize = 0;
    std::vector<int> ids;
    int blocks = 0, joined = 0;
    bool operator()(const uint8_t* src, size_t length, size_t* used)
    {
        ++blocks;
        if (src < chunk || src + length > chunk + chunkSize)
            ++joined;
        size_t pos = 0;
        while (pos < length)
        {
            if (src[pos] != 0xFF)
            {
                ++pos;
                continue;
            }
            if (pos + 2 >= length || pos + src[pos + 1] > length)
                break;
            ids.push_back(src[pos + 2]);
            pos += src[pos + 1];
        }
        *used = pos;
        return true;
    }
};

TEST(KwHttpRadioMp3, BlockFeedCarriesOnlyTheLeftover)
{
    constexpr size_t kBlock = 128;
    for (bool giant : {false, true})
    {
        std::vector<uint8_t> stream;
        std::vector<int> expected;
        for (int id = 0; id < 400; ++id)
        {
            // A frame longer than a block: no block can hold it, it is dropped whole (and
            // the rest of that chunk waits for the next).
            const bool tooLong = giant && id == 150;
            const uint8_t length = tooLong ? 200 : uint8_t(20 + (id * 37) % 41);
            stream.insert(stream.end(), {0xFF, length, uint8_t(id % 200)});
            stream.resize(stream.size() + length - 3, 0);
            if (!tooLong)
                expected.push_back(id % 200);
        }
        for (size_t chunk : {size_t(1), size_t(7), size_t(100), kBlock, size_t(1000), size_t(4096)})
        {
            SCOPED_TRACE(testing::Message() << "chunk " << chunk << (giant ? ", frame longer than a block" : ""));
            CMp3BlockFeed feed;
            feed.Reset(kBlock);
            FrameConverter conv;
            int chunks = 0;
            for (size_t off = 0; off < stream.size(); off += chunk)
            {
                conv.chunk = stream.data() + off;
                conv.chunkSize = std::min(chunk, stream.size() - off);
                feed.Feed(conv.chunk, conv.chunkSize, std::ref(conv));
                ++chunks;
            }
            EXPECT_EQ(conv.ids, expected);
            EXPECT_EQ(feed.Pending(), 0u);
            // Only the first block of a chunk joins the leftover with new bytes; the others
            // are read where they are.
            if (!giant && chunk >= 2 * kBlock)
            {
                EXPECT_LE(conv.joined, chunks);
                EXPECT_GT(conv.blocks, 2 * chunks);
            }
        }
    }
}

TEST(KwHttpRadioMp3, PrepareTakesTheRecordsFormat)
{
    EXPECT_GE(CHttpMp3AcmDecoder::CountMp3Codecs(), 1);
    StubInfo info;
    info.Info().nChannels = 2;
    info.Info().nSampleRate = 44100;
    info.Info().nBitrate = 128;
    CHttpMp3AcmDecoder dec(&info);
    DWORD reported = 0;
    dec.SetPcmRateSink([&](DWORD rate) { reported = rate; });
    ASSERT_EQ(dec.Prepare(4096), S_OK);
    const WAVEFORMATEX& f = dec.OutputFormat();
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(f.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(reported, 176400u);
    // Bytes that are no MP3 decode to nothing and do no harm.
    std::vector<uint8_t> junk(10000, 0x5A);
    const uint8_t* out = nullptr;
    size_t size = 1;
    EXPECT_EQ(dec.Convert(junk.data(), junk.size(), &out, &size), S_OK);
    EXPECT_EQ(dec.Convert(nullptr, 0, &out, &size), S_OK);
    EXPECT_EQ(size, 0u);

    info.Info().nSampleRate = -1;   // nothing detected yet
    EXPECT_EQ(dec.Prepare(4096), E_FAIL);
}

} // namespace
