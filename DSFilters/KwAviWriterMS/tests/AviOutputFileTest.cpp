// The AVI core: RIFF and standard-index limits fail while writing and leave a file that
// finalises; standard indexes split where an offset would leave 32 bits; key bits and
// audio durations of the OpenDML indexes; headers that do not fit.
#include <windows.h>

#include "AviTestUtil.h"
#include "core/AVIOutputFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace KwAvi;

// Builds a file object with one video and nAudio audio streams whose formats are set but which is
// not opened: a test calls setRiffLimit first if it needs one, then _init. videoFormatLen must be
// at least 12, as three 4-byte values are copied to the start of the block.
std::unique_ptr<AVIOutputFile> MakeFile(int nAudio, uint32_t audioSampleSize = 4, uint32_t videoFormatLen = 40)
{
    auto f = std::make_unique<AVIOutputFile>();
    EXPECT_TRUE(f->initOutputStreams(nAudio));
    AVISTREAMHEADER& vh = f->videoOut->streamInfo;
    vh.fccType = kFccvids;
    vh.dwScale = 1;
    vh.dwRate = 25;
    std::vector<uint8_t> bih(videoFormatLen, 0);
    uint32_t w = 16, h = 16, size = videoFormatLen;
    memcpy(bih.data(), &size, 4);
    memcpy(bih.data() + 4, &w, 4);
    memcpy(bih.data() + 8, &h, 4);
    f->videoOut->setFormat(bih.data(), uint32_t(bih.size()));
    for (AVIAudioOutputStream* a : f->audioOut) {
        a->streamInfo.fccType = kFccauds;
        a->streamInfo.dwScale = 4;
        a->streamInfo.dwRate = 176400;
        a->streamInfo.dwSampleSize = audioSampleSize;
        const uint8_t wfx[18] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 0, 0};
        a->setFormat(wfx, sizeof wfx);
    }
    return f;
}

// Top-level RIFF parts; fails the test when their sizes do not chain through the file.
int CountRiffs(const std::vector<uint8_t>& b)
{
    // A RIFF size leaves out its own 8-byte header, hence the step of 8 plus the size. The walk
    // must land exactly on the end of the file, so a size that is too large and stray bytes at the
    // end both fail.
    size_t pos = 0;
    int n = 0;
    while (pos + 12 <= b.size()) {
        EXPECT_EQ(0, memcmp(b.data() + pos, "RIFF", 4)) << "at " << pos;
        if (memcmp(b.data() + pos, "RIFF", 4))
            return -1;
        pos += 8 + U32At(b, pos + 4);
        ++n;
    }
    EXPECT_EQ(pos, b.size());
    return n;
}

TEST(AviOutputFile, LimitsFailWhileWritingAndTheFileStillFinalises)
{
    // The second case writes empty chunks so that the index entries run out before the RIFFs do:
    // 786,432 chunk headers of 8 bytes are only about 6 MB, yet pass the 1 MiB limit.
    struct Case {
        const char* name;
        uint64_t riffLimit;
        uint32_t chunkSize;
        const char* error;
    } cases[] = {
        {"riffs", 65536, 1000, "AVIOutput: Exceeded maximum RIFF count (64)"},
        {"indexes", 1 << 20, 0, "Maximum number of extended AVI indices exceeded (256)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TestDir() + "limit_" + c.name + ".avi";
        auto f = MakeFile(0);
        f->setRiffLimit(c.riffLimit);
        ASSERT_TRUE(f->_init(path.c_str(), 16, 16, 0, true));
        std::vector<uint8_t> data(c.chunkSize, 0xAB);
        std::string error;
        size_t written = 0;
        try {
            // written counts the calls that returned, as a throwing write skips the increment. If
            // no limit is reached, the loop ends at its bound, error stays empty and the
            // comparison fails.
            for (; written < 2000000; ++written)
                f->videoOut->write(kAviifKeyFrame, data.data(), c.chunkSize);
        } catch (const MyError& e) {
            error = e.gets();
        }
        EXPECT_EQ(c.error, error);
        EXPECT_NO_THROW(EXPECT_TRUE(f->finalize()));
        f.reset();

        const auto b = ReadAll(path);
        const int riffs = CountRiffs(b);
        if (c.chunkSize) {
            EXPECT_EQ(64, riffs);
        } else {
            // 256 super index entries, each for a standard index of 3072 chunks, cover 786,432
            // writes; the next one throws.
            EXPECT_EQ(256u * 3072u, written);
            EXPECT_GE(riffs, 2);
            auto indx = FindFourCC(b, "indx", 65536);
            ASSERT_FALSE(indx.empty());
            EXPECT_EQ(256u, U32At(b, indx[0] + 12));   // nEntriesInUse
        }
        DeleteFileA(path.c_str());
    }
}

TEST(AviOutputFile, StandardIndexGroupsEndWhereAnOffsetWouldLeave32Bits)
{
    const uint64_t movi = 10240;
    const int64_t G4 = int64_t(1) << 32;
    // An entry at p has its data at p + 10240 + 16, so the last position that fits is 4294967296 -
    // 10256 - 1 = 4294957039.
    const int64_t lastFit = G4 - int64_t(movi) - 16 - 1;   // data offset 2^32 - 1 from a base at 0
    struct Case {
        const char* name;
        std::vector<int64_t> pos;
        std::vector<size_t> ends;   // group ends, in order
    } cases[] = {
        {"fits", {0, 100, lastFit}, {3}},
        {"one past", {0, 100, lastFit + 1}, {2, 3}},
        // The relative distance is below 4 GiB, but the real offset from the base is not.
        {"relative distance under 4 GiB", {0, G4 - 100}, {1, 2}},
        {"later base", {5 * G4, 5 * G4 + lastFit, 5 * G4 + lastFit + 1}, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AVIChunkIndexEntry> e;
        for (int64_t p : c.pos)
            e.push_back({p, kFcc00dc, 0});
        std::vector<size_t> ends;
        // Each returned end starts the next group, whose first entry sets a new base. In "one
        // past" the third entry lies one byte too far, so the groups are entries 0 to 1 and entry
        // 2 alone.
        for (size_t i = 0; i < e.size();) {
            i = AVIOutputFile::StdIndexGroupEnd(e.data(), i, e.size(), movi);
            ends.push_back(i);
        }
        EXPECT_EQ(c.ends, ends);
    }
    // These positions reach only 3,099,000, so the limit of 3072 entries ends the group, not the
    // offset.
    std::vector<AVIChunkIndexEntry> many(3100);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = {int64_t(i) * 1000, kFcc00dc, 0};
    EXPECT_EQ(3072u, AVIOutputFile::StdIndexGroupEnd(many.data(), 0, many.size(), movi));
}

TEST(AviOutputFile, OpenDmlIndexesCarryKeyBitsAndChunkCountDurationsWithoutSampleSize)
{
    const std::string path = TestDir() + "odml.avi";
    auto f = MakeFile(1, /*audioSampleSize*/ 0);
    // 30 rounds of 14,001 payload bytes make about 420 KB, which a limit of 64 KiB spreads over
    // several RIFFs.
    f->setRiffLimit(65536);
    ASSERT_TRUE(f->_init(path.c_str(), 16, 16, 1, true));
    std::vector<uint8_t> v(10000, 0xAB), a(4001, 0xCD);
    std::vector<bool> keys;
    for (int i = 0; i < 30; ++i) {
        const bool key = i % 3 == 0;
        keys.push_back(key);
        f->videoOut->write(key ? kAviifKeyFrame : 0, v.data(), uint32_t(v.size()));
        f->audioOut[0]->write(kAviifKeyFrame, a.data(), uint32_t(a.size()), 1);
    }
    ASSERT_TRUE(f->finalize());
    f.reset();
    const auto b = ReadAll(path);
    EXPECT_GE(CountRiffs(b), 3);

    // idx1 (first RIFF only): flag 0 for the frames that are not key frames
    auto idx1 = FindFourCC(b, "idx1");
    ASSERT_EQ(1u, idx1.size());
    size_t nIdx1Video = 0;
    // An entry takes 16 bytes, with the chunk id first and the flags at +4, where 0x10 is
    // AVIIF_KEYFRAME. Video entries follow the order of writing, so the counter finds the matching
    // key.
    for (size_t at = idx1[0] + 8; at < idx1[0] + 8 + U32At(b, idx1[0] + 4); at += 16) {
        if (memcmp(b.data() + at, "00dc", 4) == 0) {
            EXPECT_EQ(keys[nIdx1Video] ? 0x10u : 0u, U32At(b, at + 4));
            ++nIdx1Video;
        }
    }
    EXPECT_GT(nIdx1Video, 0u);
    EXPECT_LT(nIdx1Video, 30u);

    // ix00: bit 31 set exactly for the frames that are not key frames
    std::vector<bool> ixKeys;
    const size_t movi = FindFourCC(b, "movi")[0];
    for (size_t at : FindFourCC(b, "ix00")) {
        if (at < movi)
            continue;
        // Entries begin 32 bytes into the chunk and take 8 bytes each: the offset, then the size
        // with the key bit on top. Joining the chunks in file order must give back all 30 written
        // flags.
        const uint32_t n = U32At(b, at + 12);
        for (uint32_t i = 0; i < n; ++i)
            ixKeys.push_back(!(U32At(b, at + 32 + 8 * i + 4) & 0x80000000u));
    }
    EXPECT_EQ(keys, ixKeys);

    // the audio super index: durations count chunks when the sample size is 0
    auto indx = FindFourCC(b, "indx", 65536);
    ASSERT_EQ(2u, indx.size());
    // indx[1] belongs to the audio, the second stream. Super index entries take 16 bytes each,
    // with the duration in the last 4; together they must give the 30 audio writes.
    uint32_t duration = 0, entries = U32At(b, indx[1] + 12);
    for (uint32_t i = 0; i < entries; ++i)
        duration += U32At(b, indx[1] + 32 + 16 * i + 12);
    EXPECT_EQ(30u, duration);
    DeleteFileA(path.c_str());
}

TEST(AviOutputFile, HeadersThatDoNotFitFailWithAnError)
{
    const std::string path = TestDir() + "hdr.avi";
    // A video format of 70,000 bytes makes _init throw. Without an exception error stays empty,
    // find returns npos and the test fails.
    auto f = MakeFile(0, 4, 70000);
    std::string error;
    try {
        f->_init(path.c_str(), 16, 16, 0, true);
    } catch (const MyError& e) {
        error = e.gets();
    }
    EXPECT_NE(std::string::npos, error.find("headers")) << error;
    EXPECT_TRUE(f->finalize());   // nothing to finalise
}

} // namespace
