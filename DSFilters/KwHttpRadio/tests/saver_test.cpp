// File savers of the radio source: buffer sizing, splitting by time and size, the second
// folder, temporary copies and folder clean-up, new-file naming, write failures, tags, and
// the saver lock. Real MP3 and Ogg files are checked with outside tools by saver_files.sh.
#include "HttpMp3FilesSaver.h"
#include "Mp3FrameHeader.h"
#include "HttpOggVorbisDecoder.h"
#include "ogg_fixture.h"
#include "StubReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Note
{
    int code;
    std::string path;
    uint32_t size;
};

LONG STDMETHODCALLTYPE Collect(const HttpRadioStationInfo* info, void* user)
{
    static_cast<std::vector<Note>*>(user)->push_back({info->nNotifyCode, info->szFilePath, info->nFileSize});
    return 0;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveTree(const std::string& path)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE)
    {
        do
        {
            const std::string name = fd.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string full = path + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(path.c_str());
}

int CountFiles(const std::string& folder)
{
    int n = 0;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    do
    {
        const std::string name = fd.cFileName;
        if (name != "." && name != "..")
            ++n;
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return n;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return data;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

void WriteAll(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

class TempDir
{
public:
    TempDir()
    {
        static int counter = 0;
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        path = std::string(base) + "kwsaver_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
        RemoveTree(path);
        CreateDirectoryA(path.c_str(), nullptr);
    }
    ~TempDir() { RemoveTree(path); }
    std::string path;
};

// A 128 kbit/s MP3 stream of n bytes cut down to whole frames: padded frames (418 bytes) whose
// payload differs at every offset, so that a file shows which frames of the stream it holds.
constexpr size_t kFrame = 418;
std::vector<uint8_t> Source(size_t n)
{
    static const uint8_t kHeader[4] = {0xFF, 0xFB, 0x92, 0x64};
    std::vector<uint8_t> v(n / kFrame * kFrame);
    uint32_t x = 0x12345678;
    for (size_t i = 0; i < v.size(); ++i)
    {
        x = x * 1664525u + 1013904223u;
        v[i] = i % kFrame < 4 ? kHeader[i % kFrame] : uint8_t(x >> 24);
    }
    return v;
}

// Frame boundaries of the source: the last one at or before p, and the one nearest to p.
size_t Down(size_t p) { return p / kFrame * kFrame; }
size_t Nearest(size_t p) { return (p + kFrame / 2) / kFrame * kFrame; }

// The saver gets the whole frames that each fed chunk completes. A file with a skip drops
// such pieces while they fit into what is left of the skip: the first byte it keeps.
size_t SkipStart(size_t firstChunk, size_t chunk, uint64_t skip)
{
    size_t k = firstChunk;
    while (skip > 0)
    {
        const size_t n = Down((k + 1) * chunk) - Down(k * chunk);
        if (n > skip)
            break;
        skip -= n;
        ++k;
    }
    return Down(k * chunk);
}

// True when the bytes are whole frames of the source's kind followed by an ID3v1 tag.
bool WholeFramesAndTag(const std::vector<uint8_t>& data)
{
    if (data.size() < 128 || std::memcmp(data.data() + data.size() - 128, "TAG", 3) != 0)
        return false;
    size_t at = 0;
    while (at + 4 <= data.size() - 128 && Mp3FrameLength((uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) |
                                                         (uint32_t(data[at + 2]) << 8) | data[at + 3]) > 0)
        at += size_t(Mp3FrameLength((uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) |
                                    (uint32_t(data[at + 2]) << 8) | data[at + 3]));
    return at == data.size() - 128;
}

// A saver owner fed like the reader feeds it; the split clock is the test's.
class Rig
{
public:
    // Declared first: the reader reports into them until it is gone.
    std::vector<Note> notes;
    uint64_t now = 0;

    Rig(const std::string& folder, const char* nameTemplate = "%1 - %2")
    {
        reader.SetCallback(nullptr, nullptr, &notes, Collect);
        reader.OpenNotifications();
        reader.Info().bOutputActive = 1;
        reader.SetSaverClock([this] { return now; });
        reader.SetUrl("http://radio.example/live");
        reader.SetPathForSaving(folder.c_str(), nameTemplate);
        reader.SetStreamTitlePattern("%1 - %2");
    }
    void Start(int kbps = 128)
    {
        reader.Info().nBitrate = kbps;
        ASSERT_EQ(reader.MakeSaver(CHttpFilesSaver::KIND_MP3), S_OK);
    }
    // Feeds chunks [from, to) of the source; the clock advances msPerChunk after each.
    void Feed(const std::vector<uint8_t>& src, size_t from, size_t to, size_t chunk, uint64_t msPerChunk = 0)
    {
        for (size_t off = from; off < to; off += chunk)
        {
            const size_t n = std::min(chunk, to - off);
            ASSERT_GE(reader.SaveMp3Chunk(src.data() + off, n), 0);
            now += msPerChunk;
        }
    }
    std::vector<Note> Of(int code) const
    {
        std::vector<Note> r;
        for (const Note& n : notes)
            if (n.code == code)
                r.push_back(n);
        return r;
    }

    StubReader reader;
};

// ---- sizing ----------------------------------------------------------------------------

TEST(KwHttpRadioSaver, SizingForTheBitrate)
{
    struct Case
    {
        int kbps, lead, runOn, mode, value;
        bool ogg;
        HRESULT hr;
        size_t leadIn;
        uint64_t runOnBytes, skip, cut;
        int modeAfter;
        uint64_t valueAfter;
    };
    const Case cases[] = {
        {128, 5, 5, 0, 0, false, S_OK, 80000, 80000, 0, 0, 0, 0},
        {128, -2, -3, 0, 0, false, S_OK, 0, 0, 32000, 48000, 0, 0},
        {128, 5, 5, 1, 60, false, S_OK, 0, 0, 0, 0, 1, 60},          // no lead-in or run-on when split by time
        {128, 5, 5, 2, 4096, false, S_OK, 0, 0, 0, 0, 1, 256},       // 4096 KB at 128 kbit/s: every 256 s
        {4, 0, 0, 2, 0x7FFFFFFF, false, S_OK, 0, 0, 0, 0, 1, 4294967294ull},   // no 32-bit overflow
        {512, 0, 0, 2, 1, false, S_OK, 0, 0, 0, 0, 1, 1},            // at least a second
        {128, 5, 5, 0, 0, true, S_OK, 0, 0, 0, 0, 0, 0},             // Ogg: none of the four
        {3, 5, 5, 0, 0, false, E_INVALIDARG, 0, 0, 0, 0, 0, 0},
        {513, 5, 5, 0, 0, false, E_INVALIDARG, 0, 0, 0, 0, 0, 0},
        {512, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, false, E_OUTOFMEMORY, 0, 0, 0, 0, 0, 0},   // no 32-bit wrap to a small buffer
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.kbps << " kbit/s, " << c.lead << "/" << c.runOn << " s, mode " << c.mode);
        StubReader reader;
        reader.SetPreceedingSucceedingTime(c.lead, c.runOn);
        reader.SetTrackSplitting(c.mode, c.value);
        reader.Info().nBitrate = c.kbps;
        EXPECT_EQ(reader.MakeSaver(c.ogg ? CHttpFilesSaver::KIND_OGG : CHttpFilesSaver::KIND_MP3), c.hr);
        if (c.hr != S_OK)
            continue;
        reader.WithSaver([&](CHttpBaseFilesSaver& s) {
            EXPECT_EQ(s.LeadInSize(), c.leadIn);
            EXPECT_EQ(s.RunOnBytes(), c.runOnBytes);
            EXPECT_EQ(s.SkipBytes(), c.skip);
            EXPECT_EQ(s.CutBytes(), c.cut);
            EXPECT_EQ(s.SplitMode(), c.modeAfter);
            if (c.mode)
            {
                EXPECT_EQ(s.SplitValue(), c.valueAfter);
            }
        });
    }
}

// ---- splitting by time and size ---------------------------------------------------------------

TEST(KwHttpRadioSaver, SplitByTimeAndSize)
{
    struct Case
    {
        int mode, value;
    };
    // At 128 kbit/s one chunk of 16000 bytes is a second; both settings mean a minute.
    for (const Case c : {Case{1, 60}, Case{2, 960}})
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value);
        TempDir dir;
        const auto src = Source(150 * 16000);
        std::vector<std::string> paths;
        {
            Rig rig(dir.path);
            rig.reader.SetPreceedingSucceedingTime(5, 5);
            rig.reader.SetTrackSplitting(c.mode, c.value);
            rig.reader.SetRecording(TRUE, FALSE);
            rig.Start();
            rig.reader.SetMetadataTitle("Artist - First");
            rig.Feed(src, 0, 30 * 16000, 16000, 1000);
            // A title change alone does not start a new file in this mode.
            rig.reader.SetMetadataTitle("Artist - Second");
            rig.Feed(src, 30 * 16000, src.size(), 16000, 1000);
            rig.reader.EndSaverStream();
            for (const Note& n : rig.Of(HTTPRADIO_FILE_CLOSED))
                paths.push_back(n.path);
        }
        ASSERT_EQ(paths.size(), 3u);
        EXPECT_EQ(paths[0], dir.path + "\\Artist - First.mp3");
        EXPECT_EQ(paths[1], dir.path + "\\Artist - Second.mp3");
        EXPECT_EQ(paths[2], dir.path + "\\Artist - Second(1).mp3");
        // A minute each (the clock says 60 s at the start of chunk 60), the rest in the last,
        // without lead-in or run-on; each ends with its tag.
        const size_t bounds[] = {0, Down(60 * 16000), Down(120 * 16000), src.size()};
        for (size_t i = 0; i < 3; ++i)
        {
            const auto data = ReadAll(paths[i]);
            ASSERT_EQ(data.size(), bounds[i + 1] - bounds[i] + 128) << paths[i];
            EXPECT_TRUE(std::equal(data.begin(), data.end() - 128, src.begin() + bounds[i])) << paths[i];
            EXPECT_EQ(std::memcmp(data.data() + data.size() - 128, "TAG", 3), 0);
        }
        // The second file began during the second title: its tag names that title.
        const auto second = ReadAll(paths[1]);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.data() + second.size() - 125), 6), "Second");
    }
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& src, size_t from, size_t to)
{
    return std::vector<uint8_t>(src.begin() + from, src.begin() + to);
}

std::vector<uint8_t> WithoutTag(const std::vector<uint8_t>& data)
{
    if (data.size() < 128 || std::memcmp(data.data() + data.size() - 128, "TAG", 3) != 0)
        return {};
    return std::vector<uint8_t>(data.begin(), data.end() - 128);
}

// A negative lead-in drops the start of every file after the first, a negative run-on cuts
// the end of a finished title's file and keeps its tag.
TEST(KwHttpRadioSaver, NegativeLeadInAndRunOn)
{
    TempDir dir;
    const size_t chunk = 4000;
    const auto src = Source(60 * chunk);
    Rig rig(dir.path);
    rig.reader.SetPreceedingSucceedingTime(-1, -1);   // 16000 bytes each at 128 kbit/s
    rig.reader.SetRecording(TRUE, FALSE);
    rig.Start();
    rig.reader.SetMetadataTitle("Artist - A");
    rig.Feed(src, 0, 20 * chunk, chunk);
    rig.reader.SetMetadataTitle("Artist - B");
    rig.Feed(src, 20 * chunk, 40 * chunk, chunk);
    rig.reader.SetMetadataTitle("Artist - C");
    rig.Feed(src, 40 * chunk, src.size(), chunk);
    rig.reader.EndSaverStream();
    const auto closed = rig.Of(HTTPRADIO_FILE_CLOSED);
    ASSERT_EQ(closed.size(), 3u);
    // Cut and skipped at frame boundaries.
    EXPECT_EQ(WithoutTag(ReadAll(closed[0].path)), Slice(src, 0, Nearest(Down(20 * chunk) - 16000)));
    EXPECT_EQ(WithoutTag(ReadAll(closed[1].path)),
              Slice(src, SkipStart(20, chunk, 16000), Nearest(Down(40 * chunk) - 16000)));
    EXPECT_EQ(WithoutTag(ReadAll(closed[2].path)), Slice(src, SkipStart(40, chunk, 16000), src.size()));
    EXPECT_EQ(closed[0].size, Nearest(Down(20 * chunk) - 16000) + 128);
    EXPECT_EQ(std::memcmp(ReadAll(closed[0].path).data() + closed[0].size - 128, "TAGA", 4), 0);
}

// Whatever the chunks and the lead-in and run-on, every file begins with a frame header and
// ends with a whole frame before its tag, and holds a run of the stream's frames: the cut frame
// a stream is joined in and a damaged stretch in the middle are left out.
TEST(KwHttpRadioSaver, FilesBeginAndEndOnFrames)
{
    const auto frames = Source(1500 * kFrame);
    std::vector<uint8_t> stream(frames.begin() + 150, frames.begin() + 700 * kFrame);   // joined mid-frame
    stream.insert(stream.end(), 333, 0x55);                                             // damaged stretch
    stream.insert(stream.end(), frames.begin() + 700 * kFrame, frames.end());
    struct Case
    {
        size_t chunk;
        int lead, runOn;
    };
    for (const Case c : {Case{4096, 5, 5}, Case{1000, 2, 3}, Case{777, -2, -3}, Case{16000, 0, 0}})
    {
        SCOPED_TRACE(testing::Message() << "chunk " << c.chunk << ", lead " << c.lead << ", run-on " << c.runOn);
        TempDir dir;
        Rig rig(dir.path);
        rig.reader.SetPreceedingSucceedingTime(c.lead, c.runOn);
        rig.reader.SetRecording(TRUE, FALSE);
        rig.Start();
        // Titles change every 250 frames' worth of bytes (6.5 s at 128 kbit/s), longer than the
        // skip and the cut together.
        const size_t span = 250 * kFrame + 123;
        for (size_t from = 0, n = 0; from < stream.size(); from += span, ++n)
        {
            rig.reader.SetMetadataTitle("Artist - Song " + std::to_string(n));
            rig.Feed(stream, from, std::min(from + span, stream.size()), c.chunk);
        }
        rig.reader.EndSaverStream();
        const auto closed = rig.Of(HTTPRADIO_FILE_CLOSED);
        ASSERT_GE(closed.size(), 4u);
        for (const Note& n : closed)
        {
            const auto data = ReadAll(n.path);
            EXPECT_EQ(data.size(), n.size) << n.path;
            EXPECT_TRUE(WholeFramesAndTag(data)) << n.path;
            const auto audio = WithoutTag(data);
            ASSERT_FALSE(audio.empty()) << n.path;
            EXPECT_NE(std::search(frames.begin(), frames.end(), audio.begin(), audio.end()), frames.end())
                << n.path << " is no run of the stream's frames";
        }
    }
}

// Recording switched on "with a new file" takes the rest of the current title with its
// run-on, then switches itself off.
TEST(KwHttpRadioSaver, RecordingWithNewFileEndsAfterTheTitle)
{
    TempDir dir;
    const size_t chunk = 4000;
    const auto src = Source(60 * chunk);
    Rig rig(dir.path);
    rig.reader.SetPreceedingSucceedingTime(0, 1);   // a run-on of 16000 bytes
    rig.Start();
    rig.reader.SetMetadataTitle("Artist - A");
    rig.Feed(src, 0, 10 * chunk, chunk);
    rig.reader.SetRecording(TRUE, TRUE);
    rig.Feed(src, 10 * chunk, 20 * chunk, chunk);
    rig.reader.SetMetadataTitle("Artist - B");
    rig.Feed(src, 20 * chunk, 23 * chunk, chunk);
    EXPECT_EQ(rig.reader.StateByte(HTTPRADIO_STATE_RECORDING), 1);   // still in the run-on
    rig.Feed(src, 23 * chunk, src.size(), chunk);
    EXPECT_EQ(rig.reader.StateByte(HTTPRADIO_STATE_RECORDING), 0);
    EXPECT_EQ(rig.reader.StateByte(HTTPRADIO_STATE_NEW_FILE), 0);
    rig.reader.EndSaverStream();
    const auto closed = rig.Of(HTTPRADIO_FILE_CLOSED);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].path, dir.path + "\\Artist - A.mp3");
    EXPECT_EQ(WithoutTag(ReadAll(closed[0].path)), Slice(src, Down(10 * chunk), Down(20 * chunk) + Nearest(16000)));
    EXPECT_FALSE(Exists(dir.path + "\\Artist - B.mp3"));
}

// ---- second folder ---------------------------------------------------------------------------

TEST(KwHttpRadioSaver, SecondFolderMovesFinishedFilesUnderFreeNames)
{
    TempDir dir;
    const std::string base = dir.path + "\\rec", second = dir.path + "\\work";
    CreateDirectoryA(base.c_str(), nullptr);
    CreateDirectoryA(second.c_str(), nullptr);
    WriteAll(base + "\\Artist - Song A.mp3", "older recording");
    const auto src = Source(40 * 4096);
    Rig rig(base);
    rig.reader.SetSecondFolder(second.c_str(), TRUE);
    rig.reader.SetRecording(TRUE, FALSE);
    rig.Start();
    rig.reader.SetMetadataTitle("Artist - Song A");
    rig.Feed(src, 0, 20 * 4096, 4096);
    // The file grows in the second folder, under the name that is free in the base folder.
    ASSERT_FALSE(rig.Of(HTTPRADIO_NEW_FILE).empty());
    EXPECT_EQ(rig.Of(HTTPRADIO_NEW_FILE).back().path, second + "\\Artist - Song A(1).mp3");
    EXPECT_TRUE(Exists(second + "\\Artist - Song A(1).mp3"));
    // Meanwhile a file of the final name appears: the finished file takes the next free one.
    WriteAll(base + "\\Artist - Song A(1).mp3", "appeared meanwhile");
    rig.reader.SetMetadataTitle("Artist - Song B");
    rig.Feed(src, 20 * 4096, src.size(), 4096);
    rig.reader.EndSaverStream();

    const auto closed = rig.Of(HTTPRADIO_FILE_CLOSED);
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[0].path, base + "\\Artist - Song A(1)(1).mp3");
    const auto other = ReadAll(base + "\\Artist - Song A(1).mp3");
    EXPECT_EQ(std::string(other.begin(), other.end()), "appeared meanwhile");
    EXPECT_EQ(closed[0].size, Down(20 * 4096) + 128);
    EXPECT_EQ(closed[1].path, base + "\\Artist - Song B.mp3");
    const auto moved = ReadAll(closed[0].path);
    ASSERT_EQ(moved.size(), Down(20 * 4096) + 128);
    EXPECT_TRUE(std::equal(moved.begin(), moved.end() - 128, src.begin()));
    // The older file is untouched and the second folder is empty again.
    const auto older = ReadAll(base + "\\Artist - Song A.mp3");
    EXPECT_EQ(std::string(older.begin(), older.end()), "older recording");
    EXPECT_EQ(CountFiles(second), 0);
}

// ---- temporary copies ------------------------------------------------------------------------

TEST(KwHttpRadioSaver, TemporaryCopiesAreRemovedWithTheirEmptyFoldersOnly)
{
    struct Case
    {
        const char* folderSuffix;   // how the owner spells the base folder
        const char* nameTemplate;
    };
    for (const Case c : {Case{"", "%1\\%2"}, Case{"\\", "%1\\%2"}, Case{"\\", "%1 - %2"}, Case{"\\.\\", "%1\\%2"}})
    {
        SCOPED_TRACE(testing::Message() << "folder suffix '" << c.folderSuffix << "' template " << c.nameTemplate);
        TempDir dir;
        const std::string base = dir.path + "\\rec";
        CreateDirectoryA(base.c_str(), nullptr);
        WriteAll(dir.path + "\\beside.txt", "x");
        const auto src = Source(60 * 4096);
        Rig rig(base + c.folderSuffix, c.nameTemplate);
        rig.reader.SetSaveTempCopies(TRUE);
        rig.Start();
        // Title A while recording is off: its copy goes. Title B is recorded: kept.
        rig.reader.SetMetadataTitle("Artist A - Song A");
        rig.Feed(src, 0, 20 * 4096, 4096);
        rig.reader.SetMetadataTitle("Artist B - Song B");
        rig.Feed(src, 20 * 4096, 30 * 4096, 4096);
        rig.reader.SetRecording(TRUE, FALSE);
        rig.Feed(src, 30 * 4096, 40 * 4096, 4096);
        // Title C comes after recording was switched off again; the stream ends during it.
        rig.reader.SetMetadataTitle("Artist C - Song C");
        rig.Feed(src, 40 * 4096, 45 * 4096, 4096);
        rig.reader.SetRecording(FALSE, FALSE);
        rig.Feed(src, 45 * 4096, src.size(), 4096);
        rig.reader.EndSaverStream();

        const auto closed = rig.Of(HTTPRADIO_FILE_CLOSED);
        ASSERT_EQ(closed.size(), 3u);
        EXPECT_EQ(closed[0].size, 0u);
        EXPECT_GT(closed[1].size, 0u);
        EXPECT_EQ(closed[2].size, 0u);
        EXPECT_FALSE(Exists(closed[0].path));
        EXPECT_TRUE(Exists(closed[1].path));
        EXPECT_FALSE(Exists(closed[2].path));
        const bool folders = std::string(c.nameTemplate).find('\\') != std::string::npos;
        if (folders)
        {
            EXPECT_FALSE(Exists(base + "\\Artist A"));
            EXPECT_FALSE(Exists(base + "\\Artist C"));
            EXPECT_TRUE(Exists(base + "\\Artist B"));
        }
        // Never the base folder or anything beside or above it.
        EXPECT_TRUE(Exists(base));
        EXPECT_TRUE(Exists(dir.path + "\\beside.txt"));
        EXPECT_EQ(CountFiles(base), 1);
    }
}

TEST(KwHttpRadioSaver, EmptyBaseFolderStaysWhenItsOnlyCopyGoes)
{
    TempDir dir;
    const std::string base = dir.path + "\\rec";
    const auto src = Source(20 * 4096);
    Rig rig(base + "\\", "%1 - %2");
    rig.reader.SetSaveTempCopies(TRUE);
    rig.Start();
    rig.reader.SetMetadataTitle("Artist - Song");
    rig.Feed(src, 0, src.size(), 4096);
    rig.reader.EndSaverStream();
    ASSERT_EQ(rig.Of(HTTPRADIO_FILE_CLOSED).size(), 1u);
    EXPECT_TRUE(Exists(base));
    EXPECT_EQ(CountFiles(base), 0);
    EXPECT_TRUE(Exists(dir.path));
}

// ---- new files -------------------------------------------------------------------------------

TEST(KwHttpRadioSaver, TimeStampIsPartOfTheNameBeforeTheUniquenessCheck)
{
    TempDir dir;
    char year[8];
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::snprintf(year, sizeof(year), "%04d", now.wYear);
    // The stamp's colon is cleaned away and an unknown conversion stays as text.
    const std::string stamped = dir.path + "\\Artist - Song " + year + "x%Q.mp3";
    WriteAll(stamped, "existing");
    const auto src = Source(10 * 4096);
    Rig rig(dir.path);
    rig.reader.SetTimeStampFormat(" %Y:x%Q");
    rig.reader.SetRecording(TRUE, FALSE);
    rig.Start();
    rig.reader.SetMetadataTitle("Artist - Song");
    rig.Feed(src, 0, src.size(), 4096);
    rig.reader.EndSaverStream();
    const auto closed = rig.Of(HTTPRADIO_FILE_CLOSED);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].path, dir.path + "\\Artist - Song " + year + "x%Q(1).mp3");
    const auto existing = ReadAll(stamped);
    EXPECT_EQ(std::string(existing.begin(), existing.end()), "existing");
}

TEST(KwHttpRadioSaver, NewFileIsReportedOnlyWhenItWasCreated)
{
    TempDir dir;
    // The base folder lies below a file, so no folder and no file can be made there.
    WriteAll(dir.path + "\\blocker", "x");
    const auto src = Source(10 * 4096);
    Rig rig(dir.path + "\\blocker\\rec");
    rig.reader.SetRecording(TRUE, FALSE);
    rig.Start();
    rig.reader.SetMetadataTitle("Artist - Song");
    rig.Feed(src, 0, src.size(), 4096);
    rig.reader.EndSaverStream();
    std::vector<int> codes;
    for (const Note& n : rig.notes)
        codes.push_back(n.code);
    EXPECT_EQ(codes, (std::vector<int>{HTTPRADIO_RECORD_ON, WM_DSLIB_ERROR_NO_FILE}));
}

// Writes fail once the "disk" holds a given number of bytes; from then on the volume
// reports no free space until the test makes room.
class FullDisk : public CHttpSaverFileLayer
{
public:
    uint64_t capacity = 0;
    uint64_t used = 0;
    bool full = false;
    bool Write(HANDLE file, const void* bytes, DWORD count) override
    {
        if (used + count > capacity)
        {
            const DWORD fits = DWORD(capacity - used);
            CHttpSaverFileLayer::Write(file, bytes, fits);   // a part goes, then the disk is full
            used += fits;
            full = true;
            return false;
        }
        used += count;
        return CHttpSaverFileLayer::Write(file, bytes, count);
    }
    bool Truncate(HANDLE file, uint64_t size) override
    {
        LARGE_INTEGER length;
        GetFileSizeEx(file, &length);
        used -= uint64_t(length.QuadPart) - size;
        return CHttpSaverFileLayer::Truncate(file, size);
    }
    bool FreeSpace(const std::string&, uint64_t* bytes) override
    {
        *bytes = full ? 4096 : (1ull << 30);
        return true;
    }
};

TEST(KwHttpRadioSaver, FullDiskEndsTheFileWithEverythingWrittenBefore)
{
    TempDir dir;
    FullDisk disk;
    disk.capacity = Down(10 * 4096) + 100;   // neither the eleventh chunk nor the tag fits
    const auto src = Source(40 * 4096);
    Rig rig(dir.path);
    rig.reader.SetSaverFileLayer(&disk);
    rig.reader.SetRecording(TRUE, FALSE);
    rig.Start();
    rig.reader.SetMetadataTitle("Artist - Song A");
    rig.Feed(src, 0, 15 * 4096, 4096);
    auto closed = rig.Of(HTTPRADIO_FILE_CLOSED);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].path, dir.path + "\\Artist - Song A.mp3");
    EXPECT_EQ(closed[0].size, Down(10 * 4096));
    const auto kept = ReadAll(closed[0].path);
    ASSERT_EQ(kept.size(), Down(10 * 4096));
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), src.begin()));

    // The next title finds the disk full: no file, 1286; once there is room again, files come back.
    rig.reader.SetMetadataTitle("Artist - Song B");
    rig.Feed(src, 15 * 4096, 20 * 4096, 4096);
    EXPECT_EQ(rig.Of(WM_DSLIB_ERROR_NO_FILE).size(), 1u);
    EXPECT_FALSE(Exists(dir.path + "\\Artist - Song B.mp3"));
    disk.capacity += 1 << 20;
    disk.full = false;
    rig.reader.SetMetadataTitle("Artist - Song C");
    rig.Feed(src, 20 * 4096, src.size(), 4096);
    rig.reader.EndSaverStream();
    closed = rig.Of(HTTPRADIO_FILE_CLOSED);
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[1].size, src.size() - Down(20 * 4096) + 128);
}

// An Ogg file that meets a full disk ends with the whole, intact pages written before.
TEST(KwHttpRadioSaver, FullDiskEndsAnOggFileOnAPage)
{
    TempDir dir;
    FullDisk disk;
    disk.capacity = 12000;
    const auto stream = EncodeVorbis(44100, 2, 4 * 44100, 7, {"ARTIST=Artist", "TITLE=Song"});
    ASSERT_GT(stream.size(), 16000u);
    Rig rig(dir.path);
    rig.reader.SetSaverFileLayer(&disk);
    rig.reader.SetRecording(TRUE, FALSE);
    CHttpOggVorbisDecoder dec(&rig.reader);
    dec.SetPagePause(0);
    const size_t chunk = 4096;
    size_t off = 0;
    HRESULT hr = S_FALSE;
    while (hr == S_FALSE && off < stream.size())
    {
        hr = dec.Probe(stream.data(), std::min(off + chunk, stream.size()));
        if (hr == S_FALSE)
            off += chunk;
    }
    ASSERT_EQ(hr, S_OK);
    rig.reader.Info().nBitrate = dec.Bitrate();
    ASSERT_EQ(rig.reader.MakeSaver(CHttpFilesSaver::KIND_OGG), S_OK);
    std::vector<uint8_t> pcm;
    for (; off < stream.size(); off += chunk)
    {
        ASSERT_GE(dec.Decode(stream.data() + off, std::min(chunk, stream.size() - off), pcm), 0);
        CHttpLockedBuffer *pages, *headers;
        bool fresh = false;
        dec.GetPages(&pages, &headers, &fresh);
        ASSERT_GE(rig.reader.SaveOggPages(pages->Data(), size_t(pages->Size()), headers->Data(),
                                          size_t(headers->Size()), fresh), 0);
        dec.ReleasePages();
    }
    rig.reader.EndSaverStream();
    const auto closed = rig.Of(HTTPRADIO_FILE_CLOSED);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].path, dir.path + "\\Artist - Song.ogg");
    const auto data = ReadAll(closed[0].path);
    ASSERT_EQ(data.size(), closed[0].size);
    EXPECT_LE(data.size(), 12000u);
    EXPECT_GT(data.size(), 4000u);
    // Whole pages with good checksums, the first one the stream's first.
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(data.size()));
    std::memcpy(buffer, data.data(), data.size());
    ogg_sync_wrote(&sync, long(data.size()));
    ogg_page page;
    size_t bytes = 0;
    int pages = 0, rc;
    while ((rc = ogg_sync_pageout(&sync, &page)) != 0)
    {
        ASSERT_EQ(rc, 1) << "damaged page after " << bytes << " bytes";
        if (pages++ == 0)
        {
            EXPECT_TRUE(ogg_page_bos(&page));
        }
        EXPECT_EQ(ogg_page_pageno(&page), pages - 1);
        bytes += size_t(page.header_len + page.body_len);
    }
    ogg_sync_clear(&sync);
    EXPECT_EQ(bytes, data.size());
    EXPECT_GE(pages, 3);   // the header pages and audio
}

// ---- closing ---------------------------------------------------------------------------------

TEST(KwHttpRadioSaver, FilesAreClosedWithTheirTagsWhenTheSaverGoes)
{
    enum Way { EndOfStream, Replaced, Destroyed };
    for (Way way : {EndOfStream, Replaced, Destroyed})
    {
        SCOPED_TRACE(testing::Message() << "way " << way);
        TempDir dir;
        const auto src = Source(10 * 4096);
        {
            Rig rig(dir.path);
            rig.reader.SetRecording(TRUE, FALSE);
            rig.Start();
            rig.reader.SetMetadataTitle("Artist - Song");
            rig.Feed(src, 0, src.size(), 4096);
            if (way == EndOfStream)
                rig.reader.EndSaverStream();
            else if (way == Replaced)
                rig.reader.MakeSaver(CHttpFilesSaver::KIND_OGG);
            if (way != Destroyed)
            {
                EXPECT_EQ(rig.Of(HTTPRADIO_FILE_CLOSED).size(), 1u);
            }
        }
        const auto data = ReadAll(dir.path + "\\Artist - Song.mp3");
        ASSERT_EQ(data.size(), src.size() + 128);
        EXPECT_EQ(std::memcmp(data.data() + src.size(), "TAGSong", 7), 0);
    }
}

TEST(KwHttpRadioSaver, RecordingOffWithTheOutputInactiveEndsTheReader)
{
    TempDir dir;
    Rig rig(dir.path);
    rig.Start();
    rig.reader.SetRecording(TRUE, FALSE);
    rig.reader.Info().bOutputActive = 0;
    EXPECT_EQ(rig.reader.StateByte(HTTPRADIO_STATE_STOPPING), 0);
    EXPECT_EQ(rig.reader.SetRecording(FALSE, FALSE), S_FALSE);
    EXPECT_EQ(rig.reader.StateByte(HTTPRADIO_STATE_STOPPING), 1);
    // Without a reader thread (notifications closed), switching off changes nothing.
    rig.reader.CloseNotifications();
    rig.reader.SetRecording(TRUE, FALSE);
    EXPECT_EQ(rig.reader.SetRecording(FALSE, FALSE), S_OK);
    EXPECT_EQ(rig.reader.StateByte(HTTPRADIO_STATE_RECORDING), 1);
}

// The owner switches recording and settings while the reader writes and the saver is replaced.
TEST(KwHttpRadioSaver, OwnerAndReaderShareTheSaverSafely)
{
    TempDir dir;
    const auto src = Source(64 * 1024);
    Rig rig(dir.path);
    rig.reader.SetSaveTempCopies(TRUE);
    rig.Start();
    std::atomic<bool> done{false};
    std::thread owner([&] {
        for (int i = 0; !done; ++i)
        {
            rig.reader.SetRecording(i % 2 == 0, FALSE);
            rig.reader.SetTrackSplitting(i % 3 == 0 ? 1 : 0, 1);
            rig.reader.SetPathForSaving(dir.path.c_str(), i % 2 ? "%1 - %2" : "%1\\%2");
            rig.reader.FinishSaverFiles();
        }
    });
    for (int round = 0; round < 20; ++round)
    {
        rig.reader.SetMetadataTitle("Artist " + std::to_string(round % 4) + " - Song " + std::to_string(round));
        rig.Feed(src, 0, src.size(), 4096, 300);
        if (round % 5 == 4)
            rig.reader.MakeSaver(CHttpFilesSaver::KIND_MP3);
    }
    done = true;
    owner.join();
    rig.reader.SetRecording(FALSE, FALSE);
    rig.reader.EndSaverStream();
    // Every file made was finished and reported; what was kept is there as reported.
    EXPECT_GT(rig.Of(HTTPRADIO_NEW_FILE).size(), 0u);
    EXPECT_EQ(rig.Of(HTTPRADIO_NEW_FILE).size(), rig.Of(HTTPRADIO_FILE_CLOSED).size());
    for (const Note& n : rig.Of(HTTPRADIO_FILE_CLOSED))
        if (n.size)
        {
            EXPECT_EQ(ReadAll(n.path).size(), n.size) << n.path;
        }
}

// The owner sets the ignore entry before the stream starts; the saver made at acceptance
// keeps it: the ignored title makes no file of its own.
TEST(KwHttpRadioSaver, IgnoreEntrySetBeforeTheStreamHolds)
{
    TempDir dir;
    const auto src = Source(16 * 1024);
    Rig rig(dir.path);
    ASSERT_EQ(rig.reader.AddIgnoreListEntry("Werbung", 0), S_OK);
    rig.Start();
    rig.reader.SetRecording(TRUE, FALSE);
    rig.reader.SetMetadataTitle("Artist - Song");
    rig.Feed(src, 0, 8192, 4096);
    rig.reader.SetMetadataTitle("Werbung - Spot");
    rig.Feed(src, 8192, src.size(), 4096);
    rig.reader.SetRecording(FALSE, FALSE);
    rig.reader.EndSaverStream();
    EXPECT_FALSE(Exists(dir.path + "\\Werbung - Spot.mp3"));
    ASSERT_EQ(rig.Of(HTTPRADIO_FILE_CLOSED).size(), 1u);
    EXPECT_EQ(rig.Of(HTTPRADIO_FILE_CLOSED)[0].path, dir.path + "\\Artist - Song.mp3");
}

// An owner whose callback switches recording (under the notification lock) while the
// reader writes and reports files (under the saver lock): neither waits for the other.
TEST(KwHttpRadioSaver, OwnerCallbackMaySwitchRecordingWhileTheReaderWrites)
{
    TempDir dir;
    const auto src = Source(64 * 1024);
    struct Owner
    {
        StubReader* reader;
        std::atomic<int> calls{0};
    } owner;
    Rig rig(dir.path);
    owner.reader = &rig.reader;
    rig.reader.SetCallback(nullptr, nullptr, &owner, [](const HttpRadioStationInfo* info, void* user) -> LONG {
        Owner* o = static_cast<Owner*>(user);
        if (info->nNotifyCode == HTTPRADIO_FILTER_RUN)
        {
            o->reader->SetRecording(TRUE, FALSE);
            ++o->calls;
        }
        return 0;
    });
    rig.Start();
    rig.reader.SetRecording(TRUE, FALSE);
    std::atomic<bool> done{false};
    std::thread graph([&] {
        while (!done)
            rig.reader.Notify(HTTPRADIO_FILTER_RUN);   // the filter's Run, on a graph thread
    });
    HANDLE finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread reader([&] {
        for (int round = 0; round < 40; ++round)
        {
            rig.reader.SetMetadataTitle("Artist - Song " + std::to_string(round));
            rig.Feed(src, 0, src.size(), 4096);
        }
        SetEvent(finished);
    });
    // Only a deadlock reaches the bound (a machine loaded several times over makes the rounds slow).
    const bool inTime = WaitForSingleObject(finished, 180000) == WAIT_OBJECT_0;
    if (!inTime)
    {
        std::fprintf(stderr, "FATAL: reader and owner callback deadlocked (the rounds did not end)\n");
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    done = true;
    reader.join();
    graph.join();
    CloseHandle(finished);
    EXPECT_GT(owner.calls.load(), 0);
    rig.reader.SetCallback(nullptr, nullptr, nullptr, nullptr);
    rig.reader.EndSaverStream();
}

// ---- tags ------------------------------------------------------------------------------------

// The tag's comment is the station's host and path; a longer one keeps its last 30 characters.
TEST(KwHttpRadioSaver, TagCommentOfALongAddressKeepsItsEnd)
{
    TempDir dir;
    const auto src = Source(8192);
    Rig rig(dir.path);
    rig.reader.SetUrl("http://user:pw@radio.example:8000/stations/rock/classic/live.mp3?k=v");
    rig.Start();
    rig.reader.SetRecording(TRUE, FALSE);
    rig.reader.SetMetadataTitle("Artist - Song");
    rig.Feed(src, 0, src.size(), 4096);
    rig.reader.SetRecording(FALSE, FALSE);
    rig.reader.EndSaverStream();
    const auto data = ReadAll(dir.path + "\\Artist - Song.mp3");
    ASSERT_GE(data.size(), 128u);
    const std::string hostAndPath = "radio.example/stations/rock/classic/live.mp3";
    ASSERT_GT(hostAndPath.size(), 30u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data() + data.size() - 128 + 97), 30),
              hostAndPath.substr(hostAndPath.size() - 30));
}

// A file that got no byte is not kept.
TEST(KwHttpRadioSaver, EmptyFileIsNotKept)
{
    TempDir dir;
    Rig rig(dir.path);
    rig.Start();
    rig.reader.SetMetadataTitle("Artist - Song");
    ASSERT_EQ(rig.reader.SetRecording(TRUE, TRUE), S_OK);
    ASSERT_EQ(rig.Of(HTTPRADIO_NEW_FILE).size(), 1u);
    rig.reader.EndSaverStream();
    EXPECT_EQ(CountFiles(dir.path), 0);
}

TEST(KwHttpRadioSaver, Id3v1Block)
{
    CHttpId3v1Builder b;
    CHttpId3v1Builder::SetText(b.title, "Song  ");
    CHttpId3v1Builder::SetText(b.artist, std::string(40, 'A'));
    CHttpId3v1Builder::SetText(b.comment, "radio.example/live");
    b.year = 2026;
    uint8_t tag[128];
    b.Build(tag);
    EXPECT_EQ(std::memcmp(tag, "TAGSong\0\0", 9), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tag + 33), 30), std::string(30, 'A'));
    EXPECT_EQ(tag[63], 0);
    EXPECT_EQ(std::memcmp(tag + 93, "2026radio.example/live", 22), 0);
    EXPECT_EQ(tag[127], 255);   // no genre
    b.year = 999;
    b.Build(tag);
    EXPECT_EQ(std::memcmp(tag + 93, "\0\0\0\0", 4), 0);
}

TEST(KwHttpRadioSaver, TagCommentKeepsHostAndPathOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://radio.example/live", "radio.example/live"},
        {"http://user:secret@radio.example:8000/live/stream.mp3?token=abc#x", "radio.example/live/stream.mp3"},
        {"HTTP://radio.example", "radio.example"},
        {"radio.example:8000/a", "radio.example/a"},
        {"https://[2001:db8::1]:8443/s?k=v", "[2001:db8::1]/s"},
        {"radio.example/a@b", "radio.example/a@b"},
        {"http://radio.example/?password=x", "radio.example/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpUrlHostAndPath(c.first), c.second) << c.first;
}

} // namespace
