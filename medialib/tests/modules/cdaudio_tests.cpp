// The CD audio source in Wine's filter graph manager: track stub -> source -> Wine's wave
// parser -> capture sink, on the virtual disc burned by the disc library at test time.
#include <gtest/gtest.h>

#include "DSLibFiltersManager.h"
#include "DSLibGuids.h"
// The media library first: its headers bring tchar.h, which must come before strsafe.h.
#include "CdFixture.h"
#include "DvdPlusInterfaces.h"

#include <cstring>

using namespace cdtest;

namespace {

// The bound of a graph's run to its end: only a hang reaches it (Wine can take many seconds to
// run a graph on a machine loaded several times over).
const DWORD kHangGuardMs = 180000;

// Holds the chain source, parser, sink in one graph. Build creates and connects it, Play runs it
// and returns what the sink captured, and tests that need just the source fill that member
// themselves.
class CdSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED)));
        std::string error;
        // TheDisc reports trouble through the text, so an empty string means the disc is ready.
        disc = &TheDisc(&error);
        ASSERT_TRUE(error.empty()) << error;
    }
    void TearDown() override
    {
        // The members outlive TearDown, so without these resets their references would be dropped
        // after CoUninitialize.
        sink.Reset();
        parser.Reset();
        source.Reset();
        graph.Reset();
        CoUninitialize();
    }

    // Track numbers in stub names count from 1 while disc->track counts from 0: Stub(2) is
    // Track02.cda, whose samples are disc->track[1]. The folder string already ends in a
    // separator.
    std::wstring Stub(int track) const
    {
        wchar_t name[32];
        swprintf(name, 32, L"Track%02d.cda", track);
        return disc->folder + name;
    }

    // The source as the media library creates it: through the filter module table.
    HRESULT NewSource(Ptr<IBaseFilter>& f) { return manager.CreateFilter(CLSID_DSLibCdAudioSource, &f); }

    // source (loaded with `path`) -> wave parser -> capture sink.
    void Build(const std::wstring& path)
    {
        // The ASSERT macros need a void function, and a failure here leaves Build but not the
        // calling test, which goes on with a partly built graph.
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PPV()), S_OK);
        ASSERT_EQ(NewSource(source), S_OK);
        ASSERT_EQ(graph->AddFilter(source.Get(), L"KW CD Audio Source"), S_OK);
        Ptr<IFileSourceFilter> file;
        ASSERT_EQ(source.As(IID_IFileSourceFilter, file), S_OK);
        ASSERT_EQ(file->Load(path.c_str(), NULL), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_WaveParserFilter, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter, parser.PPV()), S_OK);
        ASSERT_EQ(graph->AddFilter(parser.Get(), L"MS Wave parser"), S_OK);
        // The parser makes its output pin for the stream it is connected to, so this connection
        // has to come before the one from parser to sink.
        ASSERT_EQ(ConnectFirst(source.Get(), parser.Get()), S_OK);
        // capture is a plain pointer that is never released here, so it is to be used only while
        // sink holds the filter.
        ASSERT_EQ(CreateCaptureSink(MEDIATYPE_Audio, &sink, &capture), S_OK);
        ASSERT_EQ(graph->AddFilter(sink.Get(), L"Capture"), S_OK);
        ASSERT_EQ(ConnectFirst(parser.Get(), sink.Get()), S_OK);
    }
    // Joins the first output pin of one filter to the first input pin of the other and returns the
    // first failure. Connect is the graph's intelligent connection, which may put further filters
    // between the two.
    HRESULT ConnectFirst(IBaseFilter* from, IBaseFilter* to)
    {
        Ptr<IPin> out, in;
        HRESULT hr = FindPin(from, PINDIR_OUTPUT, 0, &out);
        if (SUCCEEDED(hr))
            hr = FindPin(to, PINDIR_INPUT, 0, &in);
        if (SUCCEEDED(hr))
            hr = graph->Connect(out.Get(), in.Get());
        return hr;
    }
    Captured Play()
    {
        // A function that returns a value cannot use ASSERT, so a failed run is recorded and the
        // snapshot is still taken. The byte comparison in the test may then fail as well.
        EXPECT_EQ(RunToEnd(graph.Get(), kHangGuardMs), S_OK) << "the graph did not complete";
        return Snapshot(capture);
    }
    // Queries the source, which must already exist. As in Build, a failure ends this helper and
    // not the test.
    template <class I>
    void Get(REFIID iid, Ptr<I>& out) { ASSERT_EQ(source.As(iid, out), S_OK); }

    const Disc* disc = nullptr;
    CDSLibFiltersManager manager;
    Ptr<IGraphBuilder> graph;
    Ptr<IBaseFilter> source, parser, sink;
    CCaptureSink* capture = nullptr;
};

// Compares without printing megabytes: the first differing offset.
::testing::AssertionResult SameBytes(const std::vector<BYTE>& got, const std::vector<BYTE>& want)
{
    // The sizes are compared first so that the loop can index both buffers with one counter.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "size " << got.size() << ", expected " << want.size();
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return ::testing::AssertionFailure() << "first difference at byte " << i;
    return ::testing::AssertionSuccess();
}

// Sheet times are minutes:seconds:frames with 75 frames a second. Track 1 covers frames 0 to 150,
// the pregap runs to 300, track 2 starts there, and track 3 starts at 5 * 75 + 38 = 413. Track 2
// is thus 113 frames long, a figure the later tests use.
TEST_F(CdSourceTest, DiscLayoutOfTheDiscLibrary)
{
    // The virtual disc keeps the pregap as INDEX 00; tracks start at INDEX 01.
    EXPECT_EQ(disc->cueText,
              "FILE \"disc.bin\" BINARY\r\n"
              "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
              "  TRACK 02 AUDIO\r\n    INDEX 00 00:02:00\r\n    INDEX 01 00:04:00\r\n"
              "  TRACK 03 AUDIO\r\n    INDEX 01 00:05:38\r\n");
}

TEST_F(CdSourceTest, ClassifiesDiscFolderAndMappedDrive)
{
    GUID kind = GUID_NULL;
    wchar_t resolved[MAX_PATH] = {};
    // A folder is resolved to a file to open, the stub of the disc's first track.
    ASSERT_EQ(ClassifyMediaPath(disc->folder.c_str(), &kind, resolved, MAX_PATH), S_OK);
    EXPECT_TRUE(IsEqualGUID(kind, DSLIB_SOURCEKIND_AUDIOCD));
    EXPECT_EQ(std::wstring(resolved), Stub(1));

    std::string error;
    const wchar_t letter = MapCdDrive(disc->folder, &error);
    ASSERT_NE(letter, 0) << error;
    const std::wstring root = std::wstring(1, letter) + L":\\";
    EXPECT_EQ(GetDriveTypeW(root.c_str()), static_cast<UINT>(DRIVE_CDROM));
    // Cleared so that the result of the folder call cannot pass for that of the drive.
    kind = GUID_NULL;
    HRESULT hr = ClassifyMediaPath(root.c_str(), &kind, resolved, MAX_PATH);
    // Unmapped before the checks, because a failing ASSERT returns from the test and would leave
    // the drive letter mapped.
    UnmapDrive(letter);
    ASSERT_EQ(hr, S_OK);
    EXPECT_TRUE(IsEqualGUID(kind, DSLIB_SOURCEKIND_AUDIOCD));
    EXPECT_EQ(std::wstring(resolved), root + L"Track01.cda");
}

TEST_F(CdSourceTest, SelectionsPlayByteExact)
{
    Build(Stub(2));
    // Loaded: the stub's track.
    Captured c = Play();
    EXPECT_TRUE(SameBytes(c.bytes, disc->track[1])) << "track 2 after Load";
    EXPECT_EQ(c.endOfStream, 1);

    Ptr<IDvdPlusControls2> controls;
    Get(IID_IDvdPlusControls2, controls);
    // Chapters count from 0, so chapter 2 is the third track. The order of the rows matters little
    // for the result, but each one replaces the selection left by the row before.
    struct Case {
        const char* what;
        int chapter;   // -1: SelectTitle(0)
        const std::vector<BYTE>* want;
    } cases[] = {
        {"SelectChapter(0, 0)", 0, &disc->track[0]},
        {"SelectTitle(0)", -1, &disc->whole},
        {"SelectChapter(0, 2)", 2, &disc->track[2]},
        {"SelectChapter(0, 1)", 1, &disc->track[1]},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(k.chapter < 0 ? controls->SelectTitle(0) : controls->SelectChapter(0, k.chapter), S_OK);
        LONGLONG size = 0;
        REFERENCE_TIME duration = 0;
        // Size and duration are asked for before ApplySelection: they describe the selection just
        // made, not the stream still connected.
        ASSERT_EQ(controls->GetSelectionSize(&size), S_OK);
        ASSERT_EQ(controls->GetSelectionDuration(&duration), S_OK);
        EXPECT_EQ(size, static_cast<LONGLONG>(k.want->size()));
        // CD audio has 44100 * 4 = 176400 bytes a second, and the duration is in units of 100 ns.
        // Track 1 with 150 frames of 2352 bytes has 352800 bytes, which gives 20000000, or 2 s.
        // The cast makes the product 64 bits wide, since 352800 * 10000000 does not fit in 32.
        EXPECT_EQ(duration, static_cast<LONGLONG>(k.want->size()) * 10000000 / (44100 * 4));
        // Applied while the parser is connected: the pin connects again and serves the new choice;
        // the parser makes a new output pin for the new stream, which the caller connects.
        ASSERT_EQ(controls->ApplySelection(), S_OK);
        Ptr<IPin> parserOut;
        ASSERT_EQ(FindPin(parser.Get(), PINDIR_OUTPUT, 0, &parserOut), S_OK);
        Ptr<IPin> peer;
        // Connects only when the output pin has no peer, because a pin that is still connected
        // would refuse a second connection.
        if (parserOut->ConnectedTo(&peer) != S_OK)
            ASSERT_EQ(ConnectFirst(parser.Get(), sink.Get()), S_OK);
        c = Play();
        EXPECT_TRUE(SameBytes(c.bytes, *k.want));
    }
}

TEST_F(CdSourceTest, ReconnectingThePinAppliesTheSelection)
{
    Build(Stub(2));
    Ptr<IDvdPlusControls2> controls;
    Get(IID_IDvdPlusControls2, controls);
    // Chapter 2 is the third track, while the stub loaded by Build names the second, so the bytes
    // at the end show which of the two was served.
    ASSERT_EQ(controls->SelectChapter(0, 2), S_OK);
    // As the audio CD source object does: the parser out and in again, no ApplySelection.
    ASSERT_EQ(graph->RemoveFilter(parser.Get()), S_OK);
    // Removing the filter broke its connections on both sides, so both are made again below. The
    // parser object itself survived through the reference held in the fixture.
    ASSERT_EQ(graph->AddFilter(parser.Get(), L"MS Wave parser"), S_OK);
    ASSERT_EQ(ConnectFirst(source.Get(), parser.Get()), S_OK);
    ASSERT_EQ(ConnectFirst(parser.Get(), sink.Get()), S_OK);
    Captured c = Play();
    EXPECT_TRUE(SameBytes(c.bytes, disc->track[2]));
}

TEST_F(CdSourceTest, MappedDrivePlaysTrack3)
{
    std::string error;
    const wchar_t letter = MapCdDrive(disc->folder, &error);
    ASSERT_NE(letter, 0) << error;
    // The drive's IOCTLs fail on a folder-backed Wine drive: the virtual disc in the root is read.
    const std::wstring path = std::wstring(1, letter) + L":\\Track03.cda";
    // A failure inside Build returns here rather than ending the test, so the drive is still
    // unmapped further down.
    Build(path);
    Captured c = Play();
    // The graph and its filters are let go before the drive disappears under them. The captured
    // bytes are a separate copy and can be compared afterwards.
    graph.Reset();
    sink.Reset();
    parser.Reset();
    source.Reset();
    UnmapDrive(letter);
    EXPECT_TRUE(SameBytes(c.bytes, disc->track[2]));
}

TEST_F(CdSourceTest, InformationAndControls)
{
    // The source stands alone here: its information and selection calls need neither a graph nor a
    // connected pin.
    ASSERT_EQ(NewSource(source), S_OK);
    Ptr<IDvdPlusInfo2> info;
    Ptr<IDvdPlusControls2> controls;
    Get(IID_IDvdPlusInfo2, info);
    Get(IID_IDvdPlusControls2, controls);
    BOOL open = TRUE;
    EXPECT_EQ(info->IsDvdOpen(&open), S_OK);
    EXPECT_FALSE(open);
    // The same call with the same arguments is legal once a disc is loaded, so the error here
    // comes from the missing disc alone.
    EXPECT_EQ(controls->SelectChapter(0, 0), E_POINTER) << "nothing loaded";

    Ptr<IFileSourceFilter> file;
    Get(IID_IFileSourceFilter, file);
    ASSERT_EQ(file->Load(Stub(1).c_str(), NULL), S_OK);
    EXPECT_EQ(info->IsDvdOpen(&open), S_OK);
    EXPECT_TRUE(open);

    int n = 0;
    EXPECT_EQ(info->GetTitleCount(&n), S_OK);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(info->GetChapterCount(0, &n), S_OK);
    EXPECT_EQ(n, 3);
    // Durations against the sheet: INDEX 01 to the next INDEX 00 (or the end), 1/75 s each.
    const LONGLONG frame = 10000000 / 75 + 1;
    // Chapter 1 lasts 413 - 300 = 113 frames, since its pregap is left out. The tolerance is one
    // frame, 10000000 / 75 rounded up to 133334, which leaves room for rounding.
    const LONGLONG chapters[3] = {2 * 10000000LL, 113 * 10000000LL / 75, 3 * 10000000LL};
    for (int i = 0; i < 3; ++i) {
        REFERENCE_TIME d = 0;
        EXPECT_EQ(info->GetChapterDuration(0, i, 0, &d), S_OK);
        EXPECT_NEAR(static_cast<double>(d), static_cast<double>(chapters[i]), frame) << "chapter " << i;
    }
    int playback = 0, rateCode = 0;
    LONGLONG title = 0;
    EXPECT_EQ(info->GetTitleInfo(0, &playback, &title, &rateCode), S_OK);
    // Track 3 starts at frame 413 and lasts 3 s, or 225 frames, so the image ends at 638 = 8 * 75
    // + 38. The title includes the pregap that the chapters leave out.
    EXPECT_NEAR(static_cast<double>(title), 638 * 10000000.0 / 75, frame);   // 00:08:38 of the sheet's image
    // One byte each for hours, minutes, seconds and frames, lowest byte first, as plain binary
    // numbers: 8 and 38 give 0x26080000.
    EXPECT_EQ(playback, 0 | (8 << 16) | (38 << 24));                          // 0 h, 0 min, 8 s, 38/75
    // With no output asked for, the call answers S_FALSE, which still counts as success.
    EXPECT_EQ(info->GetTitleInfo(0, nullptr, nullptr, nullptr), S_FALSE);

    DvdAudioStreamInfo a;
    // A non-zero fill, so that a field the call leaves unwritten cannot pass for a zero or an
    // empty string.
    std::memset(&a, 0xCC, sizeof(a));
    EXPECT_EQ(info->GetAudioStreamCount(0, &n), S_OK);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(info->GetAudioStreamInfo(0, 0, &a), S_OK);
    EXPECT_EQ(a.dwSize, 188u);
    EXPECT_EQ(a.dwCodingMode, 4u);
    EXPECT_EQ(a.dwChannels, 2u);
    EXPECT_STREQ(a.szLanguage, "");
    EXPECT_NE(std::strstr(a.szDescription, "44100"), nullptr);

    // The calls run while the array is initialised, from the first row to the last, and the loop
    // merely compares stored results. GetChapterDuration gets a bad chapter together with a null
    // pointer, so the index error has to win.
    struct Call {
        const char* what;
        HRESULT got, want;
    } calls[] = {
        {"SelectChapter(0, 3)", controls->SelectChapter(0, 3), E_INVALIDARG},
        {"SelectChapter(0, -1)", controls->SelectChapter(0, -1), E_INVALIDARG},
        {"SelectChapter(1, 0)", controls->SelectChapter(1, 0), E_INVALIDARG},
        {"SelectTitle(1)", controls->SelectTitle(1), E_INVALIDARG},
        {"GetChapterDuration(0, 3)", info->GetChapterDuration(0, 3, 0, nullptr), E_INVALIDARG},
        {"GetTitleInfo(1)", info->GetTitleInfo(1, &playback, &title, &rateCode), E_INVALIDARG},
        {"GetAudioStreamInfo(0, 1)", info->GetAudioStreamInfo(0, 1, &a), E_INVALIDARG},
        {"GetTextItem", info->GetTextItem(0, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr), E_NOTIMPL},
        {"GetVideoInfo", info->GetVideoInfo(0, nullptr), E_NOTIMPL},
        {"GetSubpictureCount", info->GetSubpictureCount(0, &n), E_NOTIMPL},
        {"Controls Reserved1", controls->Reserved1(0, 0, 0, 0), E_NOTIMPL},
    };
    for (const Call& c : calls)
        EXPECT_EQ(c.got, c.want) << c.what;
    // The refused selections above have left the current title at 0.
    EXPECT_EQ(controls->GetCurrentTitle(&n), S_OK);
    EXPECT_EQ(n, 0);
}

TEST_F(CdSourceTest, ApplySelectionWhileRunningIsRefused)
{
    Build(Stub(1));
    Ptr<IMediaFilter> mf;
    ASSERT_EQ(graph.As(IID_IMediaFilter, mf), S_OK);
    // Without a clock the graph doesn't pace the samples. Even if the stream ends early, the graph
    // stays in the running state until Stop, so the refusal below does not depend on timing.
    ASSERT_EQ(mf->SetSyncSource(NULL), S_OK);
    Ptr<IMediaControl> control;
    ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
    // Run may return S_FALSE while the state change is still under way, so success is tested
    // rather than S_OK.
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    Ptr<IDvdPlusControls2> controls;
    Get(IID_IDvdPlusControls2, controls);
    // Choosing is allowed while running, and applying is what gets refused. The choice is kept, so
    // the call after Stop succeeds without selecting again.
    EXPECT_EQ(controls->SelectChapter(0, 2), S_OK);
    EXPECT_EQ(controls->ApplySelection(), VFW_E_WRONG_STATE);
    EXPECT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(controls->ApplySelection(), S_OK);
}

// Damaged stubs and sheets: Load fails, and the filter stays empty and usable.
TEST_F(CdSourceTest, BrokenStubsAndSheetsFailLoad)
{
    // A folder of its own per case, with the disc's image.
    std::vector<BYTE> bin;
    {
        HANDLE h = CreateFileW((disc->folder + L"disc.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // The whole image is held in memory because each case that needs it writes its own copy.
        bin.resize(GetFileSize(h, NULL));
        DWORD got = 0;
        ReadFile(h, bin.data(), static_cast<DWORD>(bin.size()), &got, NULL);
        CloseHandle(h);
    }
    const std::string goodCue(disc->cueText);
    // The unchanged stub of track 2. The broken stubs are this one with a byte removed, added or
    // changed, or new ones with other numbers, such as start 299 in place of 300.
    std::vector<BYTE> goodStub = StubBytes(2, disc->start[1], disc->length[1]);
    std::vector<BYTE> truncated(goodStub.begin(), goodStub.end() - 1);
    std::vector<BYTE> longer = goodStub;
    longer.push_back(0);
    std::vector<BYTE> badMagic = goodStub;
    // Byte 8 starts the form type after the RIFF id and size, so CDDA becomes XDDA.
    badMagic[8] = 'X';
    std::vector<BYTE> track0 = StubBytes(0, 0, 150);
    // An empty cue means that no sheet is written, and withBin false leaves out the image. The
    // track beyond the image starts at 20:00:00, frame 90000 of 638. The cut sheet loses 20 of the
    // 23 characters in its last line, so track 3 has no INDEX.
    struct Case {
        const char* what;
        std::vector<BYTE> stub;
        std::string cue;
        bool withBin;
    } cases[] = {
        {"good (control)", goodStub, goodCue, true},
        {"truncated stub", truncated, goodCue, true},
        {"stub with a byte more", longer, goodCue, true},
        {"stub not RIFF CDDA", badMagic, goodCue, true},
        {"stub of track 0", track0, goodCue, true},
        {"stub of track 4, not on the disc", StubBytes(4, 638, 10), goodCue, true},
        {"stub of another disc (start differs)", StubBytes(2, 299, 113), goodCue, true},
        {"no sheet", goodStub, std::string(), true},
        {"no image", goodStub, goodCue, false},
        {"sheet with INDEX 01 before INDEX 00",
         goodStub, "FILE \"disc.bin\" BINARY\r\n TRACK 01 AUDIO\r\n INDEX 01 00:00:00\r\n TRACK 02 AUDIO\r\n INDEX 01 00:04:00\r\n INDEX 00 00:02:00\r\n", true},
        {"sheet with a track beyond the image",
         goodStub, "FILE \"disc.bin\" BINARY\r\n TRACK 01 AUDIO\r\n INDEX 01 00:00:00\r\n TRACK 02 AUDIO\r\n INDEX 01 00:04:00\r\n TRACK 03 AUDIO\r\n INDEX 01 20:00:00\r\n", true},
        {"sheet naming a file elsewhere",
         goodStub, "FILE \"..\\disc\\disc.bin\" BINARY\r\n TRACK 01 AUDIO\r\n INDEX 01 00:00:00\r\n", true},
        {"sheet with tracks out of order",
         goodStub, "FILE \"disc.bin\" BINARY\r\n TRACK 02 AUDIO\r\n INDEX 01 00:00:00\r\n TRACK 01 AUDIO\r\n INDEX 01 00:04:00\r\n", true},
        {"sheet cut in a track", goodStub, goodCue.substr(0, goodCue.size() - 20), true},
    };
    // Incremented while the folder name is made, so n is 1 during the first row. The check below
    // uses this to recognise the control case, which therefore has to stay first.
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        wchar_t sub[32];
        swprintf(sub, 32, L"broken%02d\\", n++);
        const std::wstring dir = disc->folder + sub;
        CreateDirectoryW(dir.c_str(), NULL);
        // The stub always bears the name of track 2, whatever number its content claims.
        ASSERT_TRUE(WriteFileBytes(dir + L"Track02.cda", k.stub.data(), k.stub.size()));
        if (!k.cue.empty())
            ASSERT_TRUE(WriteFileBytes(dir + L"disc.cue", k.cue.data(), k.cue.size()));
        if (k.withBin)
            ASSERT_TRUE(WriteFileBytes(dir + L"disc.bin", bin.data(), bin.size()));
        // Each case gets a new filter, so nothing of an earlier Load can affect the outcome.
        Ptr<IBaseFilter> f;
        ASSERT_EQ(NewSource(f), S_OK);
        Ptr<IFileSourceFilter> file;
        ASSERT_EQ(f.As(IID_IFileSourceFilter, file), S_OK);
        HRESULT hr = file->Load((dir + L"Track02.cda").c_str(), NULL);
        Ptr<IDvdPlusInfo2> info;
        ASSERT_EQ(f.As(IID_IDvdPlusInfo2, info), S_OK);
        BOOL open = FALSE;
        info->IsDvdOpen(&open);
        if (n == 1) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_TRUE(open);
        } else {
            // The kind of failure is left open: any failing code is accepted as long as the disc
            // is not reported open.
            EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
            EXPECT_FALSE(open);
        }
    }
}

} // namespace

namespace {

// The pull pin's queued reads, which Wine's parser does not use (it reads synchronously): served
// in order with the bytes a synchronous read gives, handed back unread on a flush.
TEST_F(CdSourceTest, QueuedReadsOfThePullPin)
{
    ASSERT_EQ(NewSource(source), S_OK);
    Ptr<IFileSourceFilter> file;
    Get(IID_IFileSourceFilter, file);
    ASSERT_EQ(file->Load(Stub(2).c_str(), NULL), S_OK);
    Ptr<IPin> pin;
    ASSERT_EQ(FindPin(source.Get(), PINDIR_OUTPUT, 0, &pin), S_OK);
    Ptr<IAsyncReader> reader;
    ASSERT_EQ(pin.As(IID_IAsyncReader, reader), S_OK);
    LONGLONG total = 0, available = 0;
    ASSERT_EQ(reader->Length(&total, &available), S_OK);
    // The stream is a 44-byte wave header followed by the samples of the track.
    EXPECT_EQ(total, static_cast<LONGLONG>(44 + disc->track[1].size()));
    EXPECT_EQ(available, total);

    // Four buffers of 10000 bytes, alignment 1, no prefix. Three are queued at once below, so the
    // count must not fall under three, or GetBuffer would wait for a free one.
    ALLOCATOR_PROPERTIES props = {4, 10000, 1, 0};
    Ptr<IMemAllocator> alloc;
    ASSERT_EQ(reader->RequestAllocator(NULL, &props, &alloc), S_OK);
    // GetBuffer fails on an allocator that has not been committed.
    ASSERT_EQ(alloc->Commit(), S_OK);
    // Three reads: the header with the first samples, one across a sector border, the tail past the end.
    const LONGLONG at[3] = {0, 2352 * 5 + 100, total - 500};
    for (int i = 0; i < 3; ++i) {
        IMediaSample* s = nullptr;
        ASSERT_EQ(alloc->GetBuffer(&s, NULL, NULL, 0), S_OK);
        // For a pull pin the sample times carry byte positions multiplied by 10000000. The second
        // read covers bytes 11860 to 21860, while the third asks for 10000 bytes with 500 left.
        REFERENCE_TIME a = at[i] * 10000000, b = (at[i] + 10000) * 10000000;
        ASSERT_EQ(s->SetTime(&a, &b), S_OK);
        // The index travels as the user value and shows below that the reads come back in order.
        ASSERT_EQ(reader->Request(s, static_cast<DWORD_PTR>(i)), S_OK);
        s->Release();   // the queue holds it now
    }
    for (int i = 0; i < 3; ++i) {
        IMediaSample* s = nullptr;
        DWORD_PTR user = 99;
        HRESULT hr = reader->WaitForNext(5000, &s, &user);   // bounded: a queued read is ready at once
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(user, static_cast<DWORD_PTR>(i));
        // The read past the end delivers the 500 bytes that exist and reports the short read with
        // S_FALSE.
        const LONG want = static_cast<LONG>(i < 2 ? 10000 : 500);
        EXPECT_EQ(hr, i < 2 ? S_OK : S_FALSE);
        EXPECT_EQ(s->GetActualDataLength(), want);
        std::vector<BYTE> sync(static_cast<size_t>(want));
        // Asks for exactly the bytes delivered, so that the tail read stays inside the stream and
        // returns S_OK.
        EXPECT_EQ(reader->SyncRead(at[i], want, sync.data()), S_OK);
        BYTE* p = nullptr;
        s->GetPointer(&p);
        EXPECT_EQ(std::memcmp(p, sync.data(), sync.size()), 0) << "read " << i;
        if (i == 0)
            EXPECT_EQ(std::memcmp(p, "RIFF", 4), 0);
        // Stream positions include the header: 11860 - 44 = 11816 is the offset in the track's
        // samples.
        if (i == 1)
            EXPECT_EQ(std::memcmp(p, disc->track[1].data() + at[1] - 44, static_cast<size_t>(want)), 0);
        // WaitForNext passed a reference to the caller, and releasing it returns the buffer to the
        // allocator.
        s->Release();
    }
    IMediaSample* none = nullptr;
    DWORD_PTR user = 0;
    // With the queue empty the wait runs out its 50 ms and reports a timeout.
    EXPECT_EQ(reader->WaitForNext(50, &none, &user), VFW_E_TIMEOUT);

    // A flush hands queued samples back unread, then refuses new requests until it ends.
    IMediaSample* s = nullptr;
    ASSERT_EQ(alloc->GetBuffer(&s, NULL, NULL, 0), S_OK);
    REFERENCE_TIME a = 0, b = 1000 * 10000000LL;
    s->SetTime(&a, &b);
    ASSERT_EQ(reader->Request(s, 7), S_OK);
    ASSERT_EQ(reader->BeginFlush(), S_OK);
    EXPECT_EQ(reader->Request(s, 8), VFW_E_WRONG_STATE);
    // Drops the test's own reference. The queue still holds the sample from the accepted request,
    // and the refused one took nothing over.
    s->Release();
    IMediaSample* back = nullptr;
    // The return code is a failure and yet a sample comes with it, so the caller must look at the
    // pointer and release it.
    EXPECT_EQ(reader->WaitForNext(5000, &back, &user), VFW_E_WRONG_STATE);
    EXPECT_EQ(user, 7u);
    ASSERT_NE(back, nullptr);
    back->Release();
    // Still flushing, but nothing is left to hand back. back holds the old pointer from the call
    // before, so the null below has to be written by the reader.
    EXPECT_EQ(reader->WaitForNext(5000, &back, &user), VFW_E_WRONG_STATE);
    EXPECT_EQ(back, nullptr);
    ASSERT_EQ(reader->EndFlush(), S_OK);
    // A timeout instead of the wrong-state error shows that the flush has ended and the queue is
    // in normal use again.
    EXPECT_EQ(reader->WaitForNext(50, &back, &user), VFW_E_TIMEOUT);
    EXPECT_EQ(alloc->Decommit(), S_OK);
}

} // namespace
