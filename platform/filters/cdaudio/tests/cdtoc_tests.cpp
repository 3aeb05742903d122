// The table of contents parsers: drive answers, CUE sheets and track stubs, including the
// damaged ones a disc or a folder may hold.
#include <gtest/gtest.h>

#include "CdToc.h"

#include <cstring>

namespace {

// A READ_TOC answer: tracks at the given sector addresses (without the 2-second lead-in),
// then the lead-out.
std::vector<uint8_t> RawToc(int first, const std::vector<uint32_t>& starts, uint32_t leadOut, uint8_t dataTrack = 0)
{
    std::vector<uint8_t> b(4);
    const size_t entries = starts.size() + 1;
    // The length field is big-endian and does not count its own two bytes. Three tracks and the
    // lead-out give 2 + 4 * 8 = 34, in an answer of 36 bytes.
    const size_t length = 2 + entries * 8;
    b[0] = static_cast<uint8_t>(length >> 8);
    b[1] = static_cast<uint8_t>(length);
    b[2] = static_cast<uint8_t>(first);
    b[3] = static_cast<uint8_t>(first + starts.size() - 1);
    for (size_t i = 0; i < entries; ++i) {
        // The drive reports times that include the 2-second lead-in. Sector 300 becomes 450, or
        // 00:06:00, and a lead-out at 638 becomes 788, or 00:10:38.
        const uint32_t a = (i < starts.size() ? starts[i] : leadOut) + 150;
        // 0xAA is the number that marks the lead-out entry.
        const uint8_t number = i < starts.size() ? static_cast<uint8_t>(first + i) : 0xAA;
        // The low half of this byte holds the control bits, where 4 means a data track. With
        // tracks numbered from 1, the default dataTrack of 0 marks none.
        const uint8_t control = (i < starts.size() && number == dataTrack) ? 0x14 : 0x10;
        const uint8_t e[8] = {0, control, number, 0, 0, static_cast<uint8_t>(a / 4500), static_cast<uint8_t>(a / 75 % 60),
                              static_cast<uint8_t>(a % 75)};
        b.insert(b.end(), e, e + 8);
    }
    return b;
}

TEST(CdTocTest, DriveTableOfContents)
{
    cdda::Toc toc;
    std::vector<uint8_t> raw = RawToc(1, {0, 300, 413}, 638);
    // ASSERT rather than EXPECT, because the checks below index the tracks and must not run
    // without them.
    ASSERT_TRUE(cdda::ParseRawToc(raw.data(), raw.size(), &toc));
    ASSERT_EQ(toc.tracks.size(), 3u);
    // Without index marks a track runs to the next one's start: the pregap belongs to it.
    EXPECT_EQ(toc.tracks[0].length, 300u);
    EXPECT_EQ(toc.tracks[1].start, 300u);
    EXPECT_EQ(toc.tracks[1].length, 113u);
    // The last track ends at the lead-out: 638 - 413 = 225.
    EXPECT_EQ(toc.tracks[2].length, 225u);
    EXPECT_EQ(toc.leadOut, 638u);
    EXPECT_EQ(cdda::DiscRange(toc).length, 638u);

    // A data track at the end (an enhanced CD): listed, but not part of the disc's audio.
    raw = RawToc(1, {0, 300, 500}, 900, 3);
    ASSERT_TRUE(cdda::ParseRawToc(raw.data(), raw.size(), &toc));
    EXPECT_FALSE(toc.tracks[2].audio);
    // The audio ends where the data track starts, at 500, not at the lead-out at 900.
    EXPECT_EQ(cdda::DiscRange(toc).length, 500u);

    // Each case spoils one thing in an answer that is otherwise valid. Entries start at byte 4 and
    // take 8 bytes, with the number at +2, seconds at +6 and frames at +7. With two tracks, 4 + 2
    // * 8 + 2 is therefore the lead-out's number, and 4 + 8 + 6 the seconds of track 2.
    struct Bad {
        const char* what;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"empty", {}},
        {"first track 0", RawToc(0, {0, 300}, 600)},
        {"starts going back", RawToc(1, {300, 0}, 600)},
        {"lead-out before the last track", RawToc(1, {0, 300}, 200)},
        {"cut short", [] { auto b = RawToc(1, {0, 300}, 600); b.resize(b.size() - 1); return b; }()},
        {"no lead-out mark", [] { auto b = RawToc(1, {0, 300}, 600); b[4 + 2 * 8 + 2] = 3; return b; }()},
        {"length field too small", [] { auto b = RawToc(1, {0, 300}, 600); b[1] = 8; return b; }()},
        {"seconds out of range", [] { auto b = RawToc(1, {0, 300}, 600); b[4 + 8 + 6] = 60; return b; }()},
        {"address inside the lead-in", [] { auto b = RawToc(1, {0, 300}, 600); b[4 + 7] = 10; b[4 + 6] = 0; return b; }()},
    };
    for (const Bad& k : bad)
        EXPECT_FALSE(cdda::ParseRawToc(k.bytes.data(), k.bytes.size(), &toc)) << k.what;
}

TEST(CdTocTest, CueSheets)
{
    // A sheet does not say where the last track ends, so the image size must: 638 sectors less a
    // start of 413 leave 225.
    const uint64_t bin = 638ull * 2352;
    // In the first sheet INDEX 00 ends track 1 at 150, though track 2 starts at 300, unlike in the
    // drive's table. In the second, PREGAP moves nothing, as that silence is not in the image, and
    // INDEX 02 does not affect the start: track 2 runs from 150 to 375, and track 3 gets 638 - 375
    // = 263.
    struct Good {
        const char* what;
        const char* text;
        uint32_t starts[3], lengths[3];
        const char* file;
    } good[] = {
        {"pregap as INDEX 00",
         "FILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n"
         "    INDEX 00 00:02:00\r\n    INDEX 01 00:04:00\r\n  TRACK 03 AUDIO\r\n    INDEX 01 00:05:38\r\n",
         {0, 300, 413}, {150, 113, 225}, "disc.bin"},
        {"remarks, titles, lower case, LF only, a name with blanks",
         "REM GENRE Test\nTITLE \"A disc\"\nfile \"my disc.bin\" binary\ntrack 01 audio\n  title \"x\"\n  index 01 00:00:00\n"
         "track 02 audio\n  PREGAP 00:02:00\n  index 01 00:02:00\n  INDEX 02 00:03:00\ntrack 03 audio\n  index 01 00:05:00\n",
         {0, 150, 375}, {150, 225, 263}, "my disc.bin"},
    };
    for (const Good& k : good) {
        SCOPED_TRACE(k.what);
        cdda::Toc toc;
        std::string file, why;
        ASSERT_TRUE(cdda::ParseCueSheet(k.text, std::strlen(k.text), bin, &toc, &file, &why)) << why;
        ASSERT_EQ(toc.tracks.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(toc.tracks[i].number, i + 1);
            EXPECT_EQ(toc.tracks[i].start, k.starts[i]);
            EXPECT_EQ(toc.tracks[i].length, k.lengths[i]);
        }
        EXPECT_EQ(file, k.file);
        std::string name;
        // The image name can be had without knowing the image's size, and must agree with the full
        // parse.
        EXPECT_TRUE(cdda::CueImageName(k.text, std::strlen(k.text), &name));
        EXPECT_EQ(name, k.file);
    }

    // Each sheet breaks one rule, and the image is the same 638 sectors, or 00:08:38. That is why
    // an index at 00:09:00 (sector 675) is refused while 00:04:00 (sector 300) lies within it.
    const char* bad[] = {
        "",
        "TRACK 01 AUDIO\nINDEX 01 00:00:00\n",                                       // no FILE
        "FILE \"a.bin\" BINARY\nFILE \"b.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
        "FILE \"a.bin\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",                  // not raw sectors
        "FILE \"../a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
        "FILE \"C:\\a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
        "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\n",                                   // no INDEX 01
        "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n",                // frame 75
        "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n",
        "FILE \"a.bin\" BINARY\nTRACK 100 AUDIO\nINDEX 01 00:00:00\n",
        "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:04:00\n",
        "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:04:00\nTRACK 02 AUDIO\nINDEX 01 00:02:00\n",
        "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:09:00\n",  // past the end
        "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 02 00:00:00\nINDEX 01 00:00:00\n",
        "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 0:x:00\n",
    };
    for (const char* text : bad) {
        cdda::Toc toc;
        std::string file, why;
        EXPECT_FALSE(cdda::ParseCueSheet(text, std::strlen(text), bin, &toc, &file, &why)) << text;
    }
    // The image must hold at least one whole sector, and a sheet stays small.
    cdda::Toc toc;
    // A valid sheet, so only the image size, one byte short of a sector, can cause the refusal.
    // The null pointers show that file name and reason are optional.
    const char* one = "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    EXPECT_FALSE(cdda::ParseCueSheet(one, std::strlen(one), 2351, &toc, nullptr, nullptr));
    std::string huge(cdda::kMaxCueBytes + 1, ' ');
    EXPECT_FALSE(cdda::ParseCueSheet(huge.data(), huge.size(), bin, &toc, nullptr, nullptr));
}

TEST(CdTocTest, TrackStubs)
{
    // Track, serial, start and length, all different, so that swapped fields would show up after
    // the round trip.
    cdda::CdaStub stub{3, 0xCAFE, 413, 225};
    uint8_t bytes[cdda::kStubBytes];
    cdda::WriteCdaStub(stub, bytes);
    cdda::CdaStub back;
    ASSERT_TRUE(cdda::ParseCdaStub(bytes, sizeof(bytes), &back));
    EXPECT_EQ(back.track, 3);
    EXPECT_EQ(back.serial, 0xCAFEu);
    EXPECT_EQ(back.start, 413u);
    EXPECT_EQ(back.length, 225u);
    // Start 413 + 150 = 00:07:38, length 00:03:00, as frame, second, minute.
    EXPECT_EQ(bytes[36], 38);
    EXPECT_EQ(bytes[37], 7);
    EXPECT_EQ(bytes[41], 3);

    // One byte less than a full stub must be refused.
    EXPECT_FALSE(cdda::ParseCdaStub(bytes, sizeof(bytes) - 1, &back));
    // Each change alone must make the stub invalid: the chunk marks and sizes up to byte 16, the
    // value at 20, track numbers 0 and 100 at 22, a start far too high through its top byte at 31,
    // and a length of zero or far too high at 32 and 35.
    struct Change {
        size_t at;
        uint8_t value;
    } changes[] = {{0, 'X'}, {4, 37}, {8, 'W'}, {12, 'd'}, {16, 25}, {20, 2}, {22, 0}, {22, 100}, {32, 0}, {35, 0xFF}, {31, 0x7F}};
    for (const Change& c : changes) {
        uint8_t b[cdda::kStubBytes];
        // A fresh copy for each change, so one spoiled byte cannot hide behind an earlier one.
        std::memcpy(b, bytes, sizeof(b));
        b[c.at] = c.value;
        if (c.at == 32)
            b[33] = 0;   // length 0
        EXPECT_FALSE(cdda::ParseCdaStub(b, sizeof(b), &back)) << "byte " << c.at;
    }
}

TEST(CdTocTest, WaveHeader)
{
    uint8_t h[cdda::kWaveHeaderBytes];
    // The argument is the size of the samples in bytes, here 113 sectors.
    cdda::WriteWaveHeader(113 * 2352, h);
    uint32_t riff, data, rate, bytesPerSec;
    uint16_t tag, channels, bits;
    // Copied out because fields in a byte array need not be aligned for their type.
    std::memcpy(&riff, h + 4, 4);
    std::memcpy(&tag, h + 20, 2);
    std::memcpy(&channels, h + 22, 2);
    std::memcpy(&rate, h + 24, 4);
    std::memcpy(&bytesPerSec, h + 28, 4);
    std::memcpy(&bits, h + 34, 2);
    std::memcpy(&data, h + 40, 4);
    EXPECT_EQ(std::memcmp(h, "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(h + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(std::memcmp(h + 36, "data", 4), 0);
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header adds 36 to the data, so
    // 265776 becomes 265812.
    EXPECT_EQ(riff, 113u * 2352 + 36);
    EXPECT_EQ(data, 113u * 2352);
    EXPECT_EQ(tag, 1);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100u);
    // 44100 samples of 2 channels at 2 bytes each, which equals 75 sectors of 2352 bytes.
    EXPECT_EQ(bytesPerSec, 176400u);
    EXPECT_EQ(bits, 16);
}

} // namespace
