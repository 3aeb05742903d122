// Tests of the DVD source filter (through its module, in graphs of the system's filter
// graph manager), of its demultiplexer's pieces, and of the LPCM decoder's conversion.
#include <initguid.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "DvdGraph.h"
#include "LpcmConvert.h"
#include "MPEG2Parser.h"
#include "lpcmFilter.h"

#include <psapi.h>
#include <tlhelp32.h>

CFactoryTemplate g_Templates[1] = {{L"", &GUID_NULL, NULL, NULL, NULL}};
int g_cTemplates = 0;

namespace {

std::wstring Fixture(const char* rel)
{
    const char* b = getenv("SV_BINARY_DIR");
    std::string p = std::string("Z:") + (b ? b : "") + "/dvdsource_fx/" + rel;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return std::wstring(p.begin(), p.end());
}

struct ComInit {
    ComInit() { CoInitializeEx(NULL, COINIT_MULTITHREADED); }
    ~ComInit() { CoUninitialize(); }
};

// Runs f on a thread of its own and waits at most ms for it. A call that hangs cannot be
// taken back: the test program ends at once with the reason, instead of hanging ctest.
void RunBounded(DWORD ms, const char* what, std::function<void()> f)
{
    struct Box {
        std::function<void()> f;
    };
    Box* box = new Box{std::move(f)};
    HANDLE h = CreateThread(NULL, 0, [](LPVOID p) -> DWORD {
        Box* b = static_cast<Box*>(p);
        b->f();
        delete b;
        return 0;
    }, box, 0, NULL);
    ASSERT_TRUE(h != NULL);
    if (WaitForSingleObject(h, ms) != WAIT_OBJECT_0) {
        fprintf(stderr, "FATAL: %s did not finish (hang)\n", what);
        fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    CloseHandle(h);
}

// Waits until every capture sink of the graph has seen end-of-stream.
bool WaitAllEnded(DvdGraph& g, DWORD ms)
{
    DWORD t0 = GetTickCount();
    for (;;) {
        bool all = true;
        for (PinCapture& pc : g.pins)
            if (pc.sink && pc.sink->EndOfStreams() == 0)
                all = false;
        if (all)
            return true;
        if (GetTickCount() - t0 > ms)
            return false;
        Sleep(20);
    }
}

// Threads of this process (a reading or queue thread left behind shows here).
int ThreadCount()
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 te = {};
    te.dwSize = sizeof(te);
    int n = 0;
    for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te))
        if (te.th32OwnerProcessID == GetCurrentProcessId())
            ++n;
    CloseHandle(snap);
    return n;
}

SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof(pmc);
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc)) ? pmc.PagefileUsage : 0;
}

class DvdSource : public ::testing::Test {
protected:
    ComInit com;
    DvdGraph g;
    void SetUp() override { ASSERT_HRESULT_SUCCEEDED(g.Create()); }
    IDvdPlusControls2* Controls() { return g.Source<IDvdPlusControls2>(IID_IDvdPlusControls2); }
};

// ---- loading and selection ------------------------------------------------------------

TEST_F(DvdSource, LoadRefusesBadPathsAndKeepsNoName)
{
    IFileSourceFilter* fs = g.Source<IFileSourceFilter>(IID_IFileSourceFilter);
    EXPECT_EQ(E_POINTER, fs->Load(NULL, NULL));
    EXPECT_EQ(E_INVALIDARG, fs->Load(Fixture("pal/VIDEO_TS").c_str(), NULL));
    EXPECT_TRUE(FAILED(fs->Load(Fixture("missing/VIDEO_TS.IFO").c_str(), NULL)));
    LPOLESTR name = (LPOLESTR)1;
    EXPECT_EQ(S_OK, fs->GetCurFile(&name, NULL));
    EXPECT_EQ(NULL, name);
    ASSERT_EQ(S_OK, fs->Load(Fixture("pal/VIDEO_TS/VIDEO_TS.IFO").c_str(), NULL));
    EXPECT_EQ(S_OK, fs->GetCurFile(&name, NULL));
    ASSERT_TRUE(name != NULL);
    EXPECT_EQ(Fixture("pal/VIDEO_TS/VIDEO_TS.IFO"), std::wstring(name));
    CoTaskMemFree(name);
    fs->Release();

    IDvdPlusControls2* c = Controls();
    int title = -1;
    EXPECT_EQ(S_OK, c->GetCurrentTitle(&title));
    EXPECT_EQ(1, title);   // the longest of 3 s, 5 s and 2 s
    c->Release();
}

TEST_F(DvdSource, PinsTellTheirStreams)
{
    ASSERT_EQ(S_OK, g.Load(Fixture("pal/VIDEO_TS/VIDEO_TS.IFO")));
    ASSERT_EQ(S_OK, g.ConnectAll("", false));
    std::vector<int> ids;
    int seeking = 0;
    for (PinCapture& pc : g.pins) {
        ids.push_back(pc.streamId);
        IMediaSeeking* ms = NULL;
        if (SUCCEEDED(pc.pin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&ms)))) {
            ++seeking;
            ms->Release();
        }
    }
    // Video first, then the audio streams in the order they appear, the named sub-picture.
    ASSERT_EQ(4u, ids.size());
    EXPECT_EQ(0xE0, ids[0]);
    EXPECT_EQ(0xC0, ids[1]);
    EXPECT_EQ(0x80, ids[2]);
    EXPECT_EQ(0x20, ids[3]);
    EXPECT_EQ(1, seeking);
    EXPECT_EQ(L"SubPic[0x20] - German", g.pins[3].name);
}

TEST_F(DvdSource, StateChangesRefusedUnlessStopped)
{
    ASSERT_EQ(S_OK, g.Load(Fixture("pal/VIDEO_TS/VIDEO_TS.IFO")));
    ASSERT_EQ(S_OK, g.ConnectAll("", false));
    for (PinCapture& pc : g.pins)
        if (pc.sink)
            pc.sink->SetBlocking(true);
    ASSERT_TRUE(SUCCEEDED(g.control->Pause()));
    IDvdPlusControls2* c = Controls();
    EXPECT_EQ(VFW_E_WRONG_STATE, c->ApplySelection());
    EXPECT_EQ(VFW_E_WRONG_STATE, c->SelectTitle(0));
    EXPECT_EQ(VFW_E_WRONG_STATE, g.Load(Fixture("ntsc/VIDEO_TS/VIDEO_TS.IFO")));
    int title = -1;
    EXPECT_EQ(S_OK, c->GetCurrentTitle(&title));
    EXPECT_EQ(1, title);
    // Stop while the reading thread waits for buffers that the blocked sinks hold.
    ASSERT_TRUE(g.pins[0].sink->WaitBlocked(kHangGuardMs));
    DWORD t0 = GetTickCount();
    EXPECT_TRUE(SUCCEEDED(g.control->Stop()));
    EXPECT_LT(GetTickCount() - t0, 1000u);
    EXPECT_EQ(S_OK, c->SelectTitle(0));
    EXPECT_EQ(S_OK, c->ApplySelection());
    c->Release();
}

TEST_F(DvdSource, RemovedPinFailsCleanly)
{
    ASSERT_EQ(S_OK, g.Load(Fixture("pal/VIDEO_TS/VIDEO_TS.IFO")));
    IEnumPins* e = NULL;
    ASSERT_EQ(S_OK, g.source->EnumPins(&e));
    IPin* old = NULL;
    ASSERT_EQ(S_OK, e->Next(1, &old, NULL));
    e->Release();
    IDvdPlusControls2* c = Controls();
    ASSERT_EQ(S_OK, c->SelectTitle(2));
    ASSERT_EQ(S_OK, c->ApplySelection());
    c->Release();
    PIN_INFO info = {};
    EXPECT_EQ(S_OK, old->QueryPinInfo(&info));
    EXPECT_EQ(NULL, info.pFilter);
    IEnumMediaTypes* em = NULL;
    EXPECT_TRUE(FAILED(old->EnumMediaTypes(&em)));
    IPin* other = NULL;
    ASSERT_EQ(S_OK, DvdGraph::FindPin(g.source, PINDIR_OUTPUT, &other));
    EXPECT_TRUE(FAILED(old->Connect(other, NULL)));
    other->Release();
    // The pin outlives its filter.
    g.Release();
    AM_MEDIA_TYPE mt = {};
    EXPECT_EQ(VFW_E_NOT_CONNECTED, old->ConnectionMediaType(&mt));
    EXPECT_EQ(S_OK, old->QueryPinInfo(&info));
    old->Release();
}

// What a selection built on the graph's source offers and delivers: per pin its name,
// stream, media types (with their format blocks), and when run to the end its sample count,
// bytes, their hash and the first sample's time. The sinks are taken out again.
std::vector<std::string> SelectionPrint(DvdGraph& g)
{
    std::vector<std::string> out;
    if (FAILED(g.ConnectAll("", false))) {
        out.push_back("connect failed");
        return out;
    }
    long code = 0;
    if (FAILED(g.RunToEnd(kHangGuardMs, &code)) || code != EC_COMPLETE)
        out.push_back("run failed");
    for (PinCapture& pc : g.pins) {
        char line[256];
        snprintf(line, sizeof line, "%ls stream %x", pc.name.c_str(), pc.streamId);
        std::string text = line;
        IEnumMediaTypes* em = NULL;
        AM_MEDIA_TYPE* mt = NULL;
        if (SUCCEEDED(pc.pin->EnumMediaTypes(&em))) {
            while (em->Next(1, &mt, NULL) == S_OK) {
                unsigned long long h = 14695981039346656037ull;
                auto mix = [&h](const void* p, size_t n) {
                    for (size_t i = 0; i < n; ++i)
                        h = (h ^ static_cast<const BYTE*>(p)[i]) * 1099511628211ull;
                };
                mix(&mt->majortype, sizeof(GUID));
                mix(&mt->subtype, sizeof(GUID));
                mix(&mt->formattype, sizeof(GUID));
                mix(mt->pbFormat, mt->cbFormat);
                snprintf(line, sizeof line, " type %016llx", h);
                text += line;
                DeleteMediaType(mt);
            }
            em->Release();
        }
        if (pc.sink) {
            REFERENCE_TIME first = -1;
            pc.sink->FirstTime(&first);
            snprintf(line, sizeof line, " samples %lld bytes %lld hash %016llx first %lld", pc.sink->Samples(),
                     pc.sink->TotalBytes(), pc.sink->Hash(), (long long)first);
            text += line;
        }
        out.push_back(text);
    }
    g.ReleaseSinks();
    return out;
}

HRESULT Select(DvdGraph& g, int title, int chapter)
{
    IDvdPlusControls2* c = g.Source<IDvdPlusControls2>(IID_IDvdPlusControls2);
    HRESULT hr = c->SelectTitle(title);
    if (SUCCEEDED(hr) && chapter >= 0)
        hr = c->SelectChapter(title, chapter);
    if (SUCCEEDED(hr))
        hr = c->ApplySelection();
    c->Release();
    return hr;
}

// A selection is scanned once and built again from what the scan found while it stays
// chosen; each build must equal that of a fresh filter, also after other titles, chapters
// and title sets were chosen in between.
TEST(DvdSourceSelection, BuiltAgainEqualsAFreshBuild)
{
    ComInit com;
    struct Case {
        const char* disc;
        int title, chapter;
    };
    const Case cases[] = {
        {"pal", 1, -1},  {"pal", 1, -1}, {"pal", 1, 1},  {"pal", 1, -1}, {"pal", 0, -1}, {"pal", 2, -1},
        {"pal", 1, -1},  {"ntsc", 3, -1}, {"ntsc", 0, -1}, {"ntsc", 0, -1}, {"ntsc", 2, 2}, {"ntsc", 1, -1},
        {"ntsc", 3, -1},
    };
    DvdGraph kept;
    ASSERT_HRESULT_SUCCEEDED(kept.Create());
    std::string loaded;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.disc) + " title " + std::to_string(c.title) + " chapter " +
                     std::to_string(c.chapter));
        const std::wstring path = Fixture((std::string(c.disc) + "/VIDEO_TS/VIDEO_TS.IFO").c_str());
        DvdGraph fresh;
        ASSERT_HRESULT_SUCCEEDED(fresh.Create());
        ASSERT_EQ(S_OK, fresh.Load(path));
        ASSERT_EQ(S_OK, Select(fresh, c.title, c.chapter));
        const std::vector<std::string> expected = SelectionPrint(fresh);
        ASSERT_FALSE(expected.empty());
        if (loaded != c.disc) {
            ASSERT_EQ(S_OK, kept.Load(path));   // the longest title, scanned
            loaded = c.disc;
        }
        ASSERT_EQ(S_OK, Select(kept, c.title, c.chapter));
        EXPECT_EQ(expected, SelectionPrint(kept));
    }
}

TEST_F(DvdSource, SeekingOwnerIsOnePin)
{
    ASSERT_EQ(S_OK, g.Load(Fixture("pal/VIDEO_TS/VIDEO_TS.IFO")));
    ASSERT_EQ(S_OK, g.ConnectAll("", false));
    IMediaSeeking* first = NULL;
    ASSERT_EQ(S_OK, g.pins[0].pin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&first)));
    EXPECT_EQ(S_OK, first->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME));
    LONGLONG d = 0;
    EXPECT_EQ(S_OK, first->GetDuration(&d));
    EXPECT_EQ(50000000, d);
    // Only the stop changes: stored without restarting.
    LONGLONG stop = 20000000, cur = 0, st = 0;
    EXPECT_EQ(S_OK, first->SetPositions(NULL, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning));
    EXPECT_EQ(S_OK, first->GetPositions(&cur, &st));
    EXPECT_EQ(0, cur);
    EXPECT_EQ(20000000, st);
    EXPECT_EQ(S_FALSE, first->SetPositions(NULL, AM_SEEKING_NoPositioning, NULL, AM_SEEKING_NoPositioning));
    first->Release();
}

// The seeking pin is the first connected one, elected again when pins connect; the pin
// that first sets the time format owns seeking, another one gets E_NOTIMPL.
TEST_F(DvdSource, SeekingPinFollowsTheConnectionsAndHasOneOwner)
{
    ASSERT_EQ(S_OK, g.Load(Fixture("pal/VIDEO_TS/VIDEO_TS.IFO")));
    ASSERT_EQ(S_OK, g.ConnectAll("", false, "a"));   // video and sub-picture left open
    ASSERT_GE(g.pins.size(), 3u);
    auto seeks = [&](size_t i) {
        IMediaSeeking* ms = NULL;
        HRESULT hr = g.pins[i].pin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&ms));
        if (ms)
            ms->Release();
        return hr == S_OK;
    };
    EXPECT_FALSE(seeks(0));
    EXPECT_TRUE(seeks(1));
    EXPECT_FALSE(seeks(2));
    IMediaSeeking* audio = NULL;
    ASSERT_EQ(S_OK, g.pins[1].pin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&audio)));

    // The first audio pin leaves, the video pin connects: the video pin seeks now.
    ASSERT_EQ(S_OK, g.graph->Disconnect(g.pins[1].pin));
    ASSERT_EQ(S_OK, g.graph->Disconnect(g.pins[1].sink->InputPin()));
    HRESULT hr = S_OK;
    g.pins[0].sink = new CCaptureSink("", "", &hr);
    g.pins[0].sink->AddRef();
    ASSERT_EQ(S_OK, g.graph->AddFilter(g.pins[0].sink, L"Sink video"));
    ASSERT_EQ(S_OK, g.graph->ConnectDirect(g.pins[0].pin, g.pins[0].sink->InputPin(), NULL));
    EXPECT_TRUE(seeks(0));
    EXPECT_FALSE(seeks(1));
    EXPECT_FALSE(seeks(2));
    IMediaSeeking* video = NULL;
    ASSERT_EQ(S_OK, g.pins[0].pin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&video)));
    EXPECT_EQ(S_OK, video->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME));
    EXPECT_EQ(E_NOTIMPL, audio->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME));
    EXPECT_EQ(S_OK, audio->SetTimeFormat(&TIME_FORMAT_NONE));   // not the owner: nothing changes
    EXPECT_EQ(E_NOTIMPL, audio->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME));
    EXPECT_EQ(S_OK, video->SetTimeFormat(&TIME_FORMAT_NONE));
    EXPECT_EQ(S_OK, audio->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME));   // released: the next one owns it
    video->Release();
    audio->Release();
}

// Every video packet of the title the seeking tests play, to its last cell's end.
constexpr LONGLONG kTitleVideoBytes = 548420;

TEST_F(DvdSource, SeekIntoTheTitleStartsNearTheTime)
{
    ASSERT_EQ(S_OK, g.Load(Fixture("pal/VIDEO_TS/VIDEO_TS.IFO")));
    ASSERT_EQ(S_OK, g.ConnectAll("", false, "v"));
    IMediaSeeking* ms = NULL;
    ASSERT_EQ(S_OK, g.pins[0].pin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&ms)));
    LONGLONG start = 30000000;
    ASSERT_EQ(S_OK, ms->SetPositions(&start, AM_SEEKING_AbsolutePositioning, NULL, AM_SEEKING_NoPositioning));
    ms->Release();
    long code = 0;
    ASSERT_EQ(S_OK, g.RunToEnd(kHangGuardMs, &code));
    EXPECT_EQ(EC_COMPLETE, code);
    LONGLONG bytes = g.pins[0].sink->TotalBytes();
    EXPECT_GT(bytes, 0);
    EXPECT_LT(bytes, kTitleVideoBytes * 3 / 4);   // less than the whole title's video
    // Times count from the seek position: the first picture is at most one group of
    // pictures (15 frames, 0.6 s) away from 3 s; the search may stop up to 1 s early.
    REFERENCE_TIME first = 0;
    ASSERT_TRUE(g.pins[0].sink->FirstTime(&first));
    EXPECT_GT(first, -10000000);
    EXPECT_LT(first, 6000000);
}

TEST_F(DvdSource, BackToBackSeeksWhileRunningAndPausedFinish)
{
    // Sinks with few buffers (fewer than the pin's batch of 20) that hold the first sample:
    // the reading thread that each seek starts again soon waits for a buffer, so it is there
    // for the next seek.
    g.sinkBuffers = 8;
    ASSERT_EQ(S_OK, g.Load(Fixture("pal/VIDEO_TS/VIDEO_TS.IFO")));
    ASSERT_EQ(S_OK, g.ConnectAll("", false, "va"));
    for (PinCapture& pc : g.pins)
        if (pc.sink)
            pc.sink->SetBlocking(true);
    IMediaSeeking* ms = NULL;
    ASSERT_EQ(S_OK, g.pins[0].pin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&ms)));
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(SUCCEEDED(pass == 0 ? g.control->Run() : g.control->Pause()));
        ASSERT_TRUE(g.pins[0].sink->WaitBlocked(kHangGuardMs)) << "no video sample reached the sink";
        int failed = 0;
        DWORD t0 = GetTickCount();
        RunBounded(kHangGuardMs, "200 back-to-back seeks", [&] {
            for (int i = 0; i < 200; ++i) {
                LONGLONG t = LONGLONG(i % 4) * 10000000;
                if (FAILED(ms->SetPositions(&t, AM_SEEKING_AbsolutePositioning, NULL, AM_SEEKING_NoPositioning)))
                    ++failed;
            }
        });
        EXPECT_EQ(0, failed) << "pass " << pass;
        printf("pass %d: 200 seeks in %lu ms\n", pass, (unsigned long)(GetTickCount() - t0));
        RunBounded(kHangGuardMs, "stop after the seeks", [&] { g.control->Stop(); });
    }
    // The filter still plays a whole title afterwards (from the start: the last seek's
    // position holds for the next run).
    LONGLONG zero = 0;
    EXPECT_EQ(S_OK, ms->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, NULL, AM_SEEKING_NoPositioning));
    ms->Release();
    for (PinCapture& pc : g.pins)
        if (pc.sink) {
            pc.sink->SetBlocking(false);
            pc.sink->ResetCounts();
        }
    long code = 0;
    ASSERT_EQ(S_OK, g.RunToEnd(kHangGuardMs, &code));
    EXPECT_EQ(EC_COMPLETE, code);
    EXPECT_EQ(kTitleVideoBytes, g.pins[0].sink->TotalBytes());
}

TEST_F(DvdSource, SeekBackAfterTheEndPlaysTheSameBytesAgain)
{
    ASSERT_EQ(S_OK, g.Load(Fixture("pal/VIDEO_TS/VIDEO_TS.IFO")));
    ASSERT_EQ(S_OK, g.ConnectAll("", false, "va"));
    IMediaSeeking* ms = NULL;
    ASSERT_EQ(S_OK, g.pins[0].pin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&ms)));
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    ASSERT_TRUE(WaitAllEnded(g, kHangGuardMs)) << "the first pass did not reach the end";
    std::vector<LONGLONG> bytes;
    std::vector<unsigned long long> hashes;
    for (PinCapture& pc : g.pins)
        if (pc.sink) {
            bytes.push_back(pc.sink->TotalBytes());
            hashes.push_back(pc.sink->Hash());
            pc.sink->ResetCounts();
        }
    ASSERT_EQ(kTitleVideoBytes, bytes[0]);
    // The reading thread has ended; the graph still runs. Back to the start, once while
    // running and once more after a pause.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            ASSERT_TRUE(SUCCEEDED(g.control->Pause()));
        }
        LONGLONG zero = 0;
        ASSERT_EQ(S_OK, ms->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, NULL, AM_SEEKING_NoPositioning));
        if (pass == 1) {
            ASSERT_TRUE(SUCCEEDED(g.control->Run()));
        }
        ASSERT_TRUE(WaitAllEnded(g, kHangGuardMs)) << "pass " << pass << ": no end-of-stream after seeking to 0";
        size_t k = 0;
        for (PinCapture& pc : g.pins)
            if (pc.sink) {
                EXPECT_EQ(bytes[k], pc.sink->TotalBytes()) << "pass " << pass << " pin " << k;
                EXPECT_EQ(hashes[k], pc.sink->Hash()) << "pass " << pass << " pin " << k;
                pc.sink->ResetCounts();
                ++k;
            }
    }
    ms->Release();
    g.control->Stop();
}

// A video object file cut to a third: the disc still opens (at a title that can be read, not
// its longest one, which cannot), the intact title plays, the cut ones are refused when chosen.
TEST_F(DvdSource, ACutVideoObjectFileRefusesOnlyTheTitlesItCannotRead)
{
    const std::wstring srcW = Fixture("pal/VIDEO_TS");
    const std::wstring dstW = Fixture("palcut/VIDEO_TS");
    const std::string src(srcW.begin(), srcW.end()), dst(dstW.begin(), dstW.end());
    const std::string top = dst.substr(0, dst.rfind('\\'));
    CreateDirectoryA(top.c_str(), NULL);
    CreateDirectoryA(dst.c_str(), NULL);
    for (const char* f : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP", "VTS_01_1.VOB"})
        ASSERT_TRUE(CopyFileA((src + "\\" + f).c_str(), (dst + "\\" + f).c_str(), FALSE)) << f;
    const std::string vob = dst + "\\VTS_01_1.VOB";
    HANDLE h = CreateFileA(vob.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    LARGE_INTEGER size = {}, cut = {};
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    cut.QuadPart = size.QuadPart / 3 / 2048 * 2048;
    ASSERT_TRUE(SetFilePointerEx(h, cut, NULL, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    CloseHandle(h);

    ASSERT_EQ(S_OK, g.Load(Fixture("palcut/VIDEO_TS/VIDEO_TS.IFO")));
    IDvdPlusInfo2* info = g.Source<IDvdPlusInfo2>(IID_IDvdPlusInfo2);
    int titles = 0;
    ASSERT_EQ(S_OK, info->GetTitleCount(&titles));
    info->Release();
    EXPECT_EQ(3, titles);
    IDvdPlusControls2* c = Controls();
    ASSERT_EQ(S_OK, c->SelectTitle(1));
    EXPECT_TRUE(FAILED(c->ApplySelection())) << "the longest title lies beyond the cut";
    ASSERT_EQ(S_OK, c->SelectTitle(0));
    EXPECT_EQ(S_OK, c->ApplySelection()) << "the first title lies before it";
    c->Release();
}

// The last packet of a title may end exactly where the title ends (no padding after it): the
// demultiplexer's last window is final then and the packet is delivered whole. The fixture is
// the PAL folder whose last pack (the end of its third title) is made an AC-3 packet without a
// time stamp that fills the pack; its payload is a pattern the AC-3 pin must end with.
TEST_F(DvdSource, LastPacketEndingAtTheTitlesEndIsDelivered)
{
    const std::wstring srcW = Fixture("pal/VIDEO_TS");
    const std::wstring dstW = Fixture("palfinal/VIDEO_TS");
    const std::string src(srcW.begin(), srcW.end()), dst(dstW.begin(), dstW.end());
    const std::string top = dst.substr(0, dst.rfind('\\'));
    CreateDirectoryA(top.c_str(), NULL);
    CreateDirectoryA(dst.c_str(), NULL);
    CreateDirectoryA((top + "\\out").c_str(), NULL);
    for (const char* f : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP", "VTS_01_1.VOB"})
        ASSERT_TRUE(CopyFileA((src + "\\" + f).c_str(), (dst + "\\" + f).c_str(), FALSE)) << f;
    const std::string vob = dst + "\\VTS_01_1.VOB";
    FILE* fv = fopen(vob.c_str(), "r+b");
    ASSERT_TRUE(fv != NULL);
    ASSERT_EQ(0, _fseeki64(fv, -2048, SEEK_END));
    BYTE pack[2048];
    ASSERT_EQ(1u, fread(pack, sizeof pack, 1, fv));
    // Keep the pack header; one AC-3 packet (stream 0x80) without a time stamp up to the
    // pack's end.
    ASSERT_EQ(0xBA, pack[3]);
    const int first = 14 + (pack[13] & 7);
    const int payload = first + 13;
    const int len = 2048 - first - 6;
    const BYTE head[13] = {0, 0, 1, 0xBD, BYTE(len >> 8), BYTE(len), 0x81, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00};
    memcpy(pack + first, head, sizeof head);
    const int count = 2048 - payload;
    for (int i = 0; i < count; ++i)
        pack[payload + i] = BYTE(0xC3 ^ (i * 7));
    ASSERT_EQ(0, _fseeki64(fv, -2048, SEEK_END));
    ASSERT_EQ(1u, fwrite(pack, sizeof pack, 1, fv));
    fclose(fv);

    // The title is made 5 s long in its cell and chain, so that no stream is past the
    // playing time when the last pack comes.
    const std::string ifo = dst + "\\VTS_01_0.IFO";
    FILE* fi = fopen(ifo.c_str(), "r+b");
    ASSERT_TRUE(fi != NULL);
    std::vector<BYTE> nav(12288);
    nav.resize(fread(nav.data(), 1, nav.size(), fi));
    auto be16 = [&](size_t at) { return at + 2 <= nav.size() ? size_t(nav[at] << 8 | nav[at + 1]) : 0; };
    auto be32 = [&](size_t at) { return be16(at) << 16 | be16(at + 2); };
    const size_t chains = be32(0xCC) * 2048;
    ASSERT_GE(be16(chains), 3u);
    const size_t chain = chains + be32(chains + 8 + 2 * 8 + 4);
    const size_t cells = chain + be16(chain + 0xE8);
    ASSERT_EQ(1, nav[chain + 3]) << "one cell in the third title";
    ASSERT_LT(cells + 24, nav.size());
    for (size_t time : {chain + 4, cells + 4}) {
        ASSERT_EQ(0x02, nav[time + 2]) << "a title of 2 s";
        nav[time + 2] = 0x05;
    }
    ASSERT_EQ(0, fseek(fi, 0, SEEK_SET));
    ASSERT_EQ(nav.size(), fwrite(nav.data(), 1, nav.size(), fi));
    fclose(fi);

    ASSERT_EQ(S_OK, g.Load(Fixture("palfinal/VIDEO_TS/VIDEO_TS.IFO")));
    IDvdPlusControls2* c = Controls();
    ASSERT_EQ(S_OK, c->SelectTitle(2));
    ASSERT_EQ(S_OK, c->ApplySelection());
    c->Release();
    ASSERT_EQ(S_OK, g.ConnectAll(top + "\\out", false, "a"));
    long code = 0;
    ASSERT_EQ(S_OK, g.RunToEnd(kHangGuardMs, &code));
    EXPECT_EQ(EC_COMPLETE, code);
    FILE* fo = fopen((top + "\\out\\80.bin").c_str(), "rb");
    ASSERT_TRUE(fo != NULL);
    std::vector<BYTE> data;
    BYTE buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, fo)) > 0;)
        data.insert(data.end(), buf, buf + n);
    fclose(fo);
    ASSERT_GE(data.size(), size_t(count));
    int same = 0;
    for (int i = 0; i < count; ++i)
        same += data[data.size() - count + i] == BYTE(0xC3 ^ (i * 7));
    EXPECT_EQ(count, same) << "the title's last packet (ending at the title's end) was not delivered whole";
}

TEST_F(DvdSource, ManyPauseStopCyclesWithThreePins)
{
    ASSERT_EQ(S_OK, g.Load(Fixture("pal/VIDEO_TS/VIDEO_TS.IFO")));
    ASSERT_EQ(S_OK, g.ConnectAll("", false, "va"));
    long code = 0;
    ASSERT_EQ(S_OK, g.RunToEnd(kHangGuardMs, &code));   // warm up
    // Threads and committed memory (the handle count answers 0 under Wine): a reading or
    // queue thread or sample buffers left behind per cycle would show.
    const int threads0 = ThreadCount();
    const SIZE_T memory0 = PrivateBytes();
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(SUCCEEDED(g.control->Pause())) << i;
        if (i % 3 == 0)
            g.control->Run();
        ASSERT_TRUE(SUCCEEDED(g.control->Stop())) << i;
    }
    // Threads that ended leave the snapshot (late on a machine loaded several times over).
    for (const DWORD t0 = GetTickCount(); ThreadCount() > threads0 + 2 && GetTickCount() - t0 < kHangGuardMs;)
        Sleep(20);
    EXPECT_GT(threads0, 0);
    EXPECT_LE(ThreadCount(), threads0 + 2);
    EXPECT_LT(PrivateBytes(), memory0 + (SIZE_T(16) << 20));
    // Still whole after all that.
    for (PinCapture& pc : g.pins)
        if (pc.sink)
            pc.sink->ResetCounts();
    ASSERT_EQ(S_OK, g.RunToEnd(kHangGuardMs, &code));
    EXPECT_EQ(EC_COMPLETE, code);
    EXPECT_EQ(kTitleVideoBytes, g.pins[0].sink->TotalBytes());
}

// ---- demultiplexer pieces -----------------------------------------------------------------

struct CountingStream : CStreamNotify {
    int samples = 0;
    LONG bytes = 0;
    HRESULT Deliver(const BYTE*, LONG cb, REFERENCE_TIME, BOOL) override { ++samples; bytes += cb; return S_OK; }
    HRESULT AddMediaType(const CMediaType*) override { return S_OK; }
    HRESULT GetConnectionMediaType(AM_MEDIA_TYPE*) override { return VFW_E_NOT_CONNECTED; }
};
struct CountingNotify : CParserNotify {
    std::vector<int> ids;
    CountingStream stream;
    HRESULT CreatePin(LPCWSTR, int id, int sub, CStreamNotify** pp) override
    {
        ids.push_back(sub ? sub : id);
        *pp = &stream;
        return S_OK;
    }
};

TEST(DvdDemux, HeaderRules)
{
    std::vector<CMediaType> t;
    const BYTE lpcm[7] = {0xA0, 1, 0, 4, 0x80, 0x11, 0x80};
    ASSERT_EQ(S_OK, CMPEG2Parser::LpcmTypes(lpcm, 7, t));
    const WAVEFORMATEX* w = reinterpret_cast<const WAVEFORMATEX*>(t[0].pbFormat);
    EXPECT_EQ(21u, t[0].cbFormat);
    EXPECT_EQ(2, w->nChannels);
    EXPECT_EQ(16, w->wBitsPerSample);
    EXPECT_EQ(96000u, w->nSamplesPerSec);
    EXPECT_EQ(4, w->nBlockAlign);
    EXPECT_EQ(1, t[0].pbFormat[18]);   // emphasis
    EXPECT_EQ(0x80, t[0].pbFormat[20]);
    EXPECT_TRUE(IsEqualGUID(t[1].majortype, SV_MEDIATYPE_MPEG2_PES));

    // AC-3 with its sync word byte-swapped still makes a type.
    t.clear();
    const BYTE ac3[12] = {0x80, 1, 0, 1, 0x77, 0x0B, 0, 0, 0, 0x1C, 0, 0};
    ASSERT_EQ(S_OK, CMPEG2Parser::Ac3Types(ac3, 12, t));
    EXPECT_EQ(0, t[0].pbFormat[18]);
    EXPECT_EQ(48000u, reinterpret_cast<const WAVEFORMATEX*>(t[0].pbFormat)->nSamplesPerSec);
    const BYTE bad[12] = {0x80, 1, 0, 1, 0x0B, 0x77, 0, 0, 0x3F, 0, 0, 0};
    EXPECT_EQ(VFW_E_UNKNOWN_FILE_TYPE, CMPEG2Parser::Ac3Types(bad, 12, t));

    EXPECT_EQ(15 << 20, CMPEG2Parser::ProbeLength(30LL << 20));
    EXPECT_EQ(20 << 20, CMPEG2Parser::ProbeLength(100LL << 20));
    EXPECT_EQ(8 << 20, CMPEG2Parser::ProbeLength(8LL << 20));
}

// One 2048-byte pack: pack header, then one PES packet filling the rest.
std::vector<BYTE> Pack(BYTE id, const std::vector<BYTE>& headerData, const std::vector<BYTE>& payload)
{
    std::vector<BYTE> p = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
    size_t len = 3 + headerData.size() + payload.size();
    p.insert(p.end(), {0, 0, 1, id, BYTE(len >> 8), BYTE(len), 0x81, BYTE(headerData.empty() ? 0 : 0x80),
                       BYTE(headerData.size())});
    p.insert(p.end(), headerData.begin(), headerData.end());
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

TEST(DvdDemux, StreamWithoutNavigationPacksIsRefused)
{
    std::vector<BYTE> buf;
    std::vector<BYTE> payload(1000, 0);
    payload[0] = 0xA0;
    payload[5] = 0x01;
    for (int i = 0; i < 40; ++i) {
        std::vector<BYTE> p = Pack(0xBD, {0x21, 0, 1, 0, 1}, payload);
        buf.insert(buf.end(), p.begin(), p.end());
    }
    CountingNotify n;
    CMPEG2Parser parser(&n, 1.0);
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, parser.ScanBuffer(buf.data(), (LONG)buf.size(), NULL, NULL));
}

TEST(DvdDemux, MalformedPacketsAreDropped)
{
    // A stream scanned from a real title, then a buffer of packets whose header claims more
    // than the packet holds.
    CountingNotify n;
    CMPEG2Parser parser(&n, 1.0);
    std::vector<BYTE> nav = {0, 0, 1, 0xBF, 0, 0};   // filled below
    // Navigation pack: PCI (sub 0) then DSI (sub 1) with VOB 1 cell 1.
    std::vector<BYTE> pci(6 + 980, 0), dsi(6 + 1018, 0);
    pci[2] = 1; pci[3] = 0xBF; pci[4] = BYTE(980 >> 8); pci[5] = BYTE(980 & 0xFF);
    dsi[2] = 1; dsi[3] = 0xBF; dsi[4] = BYTE(1018 >> 8); dsi[5] = BYTE(1018 & 0xFF); dsi[6] = 1;
    dsi[7 + 25] = 1; dsi[7 + 27] = 1;
    std::vector<BYTE> buf = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
    buf.insert(buf.end(), pci.begin(), pci.end());
    buf.insert(buf.end(), dsi.begin(), dsi.end());
    std::vector<BYTE> ac3(200, 0);
    ac3[0] = 0x80; ac3[3] = 1; ac3[4] = 0x0B; ac3[5] = 0x77; ac3[8] = 0x1C;
    std::vector<BYTE> pts = {0x21, 0, 1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        std::vector<BYTE> p = Pack(0xBD, pts, ac3);
        buf.insert(buf.end(), p.begin(), p.end());
    }
    // Header data length beyond the packet: dropped.
    std::vector<BYTE> bad = Pack(0xBD, pts, ac3);
    bad[14 + 8] = 250;
    buf.insert(buf.end(), bad.begin(), bad.end());
    // Payload shorter than the AC-3 stream header: dropped.
    std::vector<BYTE> shortPay = Pack(0xBD, pts, {0x80, 1});
    buf.insert(buf.end(), shortPay.begin(), shortPay.end());
    std::vector<BYTE> pad(200, 0xFF);
    buf.insert(buf.end(), pad.begin(), pad.end());

    CKwAngelsManager angles;
    KwAngleEntry e;
    e.vobId = 1;
    e.cellId = 1;
    e.stcDiscontinuity = true;
    angles.Add(e);
    angles.m_endLimit = 100000000;
    ASSERT_EQ(S_OK, parser.ScanBuffer(buf.data(), (LONG)buf.size(), NULL, &angles));
    ASSERT_EQ(1u, n.ids.size());
    EXPECT_EQ(0x80, n.ids[0]);
    parser.Reset();
    LONG consumed = 0;
    BOOL cur = FALSE;
    ASSERT_EQ(S_OK, parser.Parse(buf.data(), (LONG)buf.size(), &consumed, &cur, TRUE));
    EXPECT_EQ(3, n.stream.samples);
    EXPECT_EQ(3 * (200 - 4), n.stream.bytes);
}

// ---- LPCM conversion --------------------------------------------------------------------

// Builds DVD LPCM bytes from 24-bit sample values (frame and channel order).
std::vector<BYTE> LpcmBytes(const std::vector<int32_t>& s, int bits, int channels)
{
    size_t n = channels == 1 ? 2 : 4;
    std::vector<BYTE> out;
    for (size_t g = 0; g + n <= s.size(); g += n) {
        for (size_t i = 0; i < n; ++i) {
            out.push_back(BYTE(s[g + i] >> 16));
            out.push_back(BYTE(s[g + i] >> 8));
        }
        if (bits == 24)
            for (size_t i = 0; i < n; ++i)
                out.push_back(BYTE(s[g + i]));
        if (bits == 20)
            for (size_t i = 0; i < n; i += 2)
                out.push_back(BYTE((s[g + i] & 0xF0) | ((s[g + i + 1] >> 4) & 0x0F)));
    }
    return out;
}

TEST(Lpcm, HighSixteenBitsOfEveryLayout)
{
    struct Case { int bits, channels; } cases[] = {{16, 1}, {16, 2}, {20, 1}, {20, 2}, {20, 6}, {24, 1}, {24, 2}, {24, 6}, {24, 8}};
    for (const Case& c : cases) {
        std::vector<int32_t> s;
        for (int i = 0; i < 48 * c.channels; ++i)
            s.push_back(((i * 7919 + c.bits) * 2654435761u) & 0xFFFFFF);
        std::vector<BYTE> in = LpcmBytes(s, c.bits, c.channels);
        std::vector<BYTE> out(s.size() * 2 + 16, 0xEE);
        size_t written = 0;
        size_t used = lpcm::Convert(in.data(), in.size(), c.bits, c.channels, out.data(), out.size(), &written);
        EXPECT_EQ(in.size(), used) << c.bits << "/" << c.channels;
        ASSERT_EQ(s.size() * 2, written) << c.bits << "/" << c.channels;
        for (size_t i = 0; i < s.size(); ++i) {
            int16_t v = int16_t(out[2 * i] | (out[2 * i + 1] << 8));
            ASSERT_EQ(int16_t(s[i] >> 8), v) << c.bits << "/" << c.channels << " sample " << i;
        }
        EXPECT_EQ(0xEE, out[written]);
        // A small output buffer takes whole groups only (16 bits: whole frames), never more.
        size_t cap = 10;
        used = lpcm::Convert(in.data(), in.size(), c.bits, c.channels, out.data(), cap, &written);
        EXPECT_LE(written, cap);
        EXPECT_EQ(0u, written % (c.bits == 16 ? 2 * c.channels : c.channels == 1 ? 4 : 8));
        EXPECT_GT(written, 0u);
    }
    size_t w = 1;
    EXPECT_EQ(0u, lpcm::Convert(NULL, 100, 32, 2, NULL, 100, &w));
    EXPECT_EQ(0u, w);
}

struct SampleSource {
    CMemAllocator* alloc;
    SampleSource()
    {
        HRESULT hr = S_OK;
        alloc = new CMemAllocator(NAME("test"), NULL, &hr);
        alloc->AddRef();
        ALLOCATOR_PROPERTIES req = {4, 65536, 1, 0}, act;
        alloc->SetProperties(&req, &act);
        alloc->Commit();
    }
    ~SampleSource()
    {
        alloc->Decommit();
        alloc->Release();
    }
    IMediaSample* Get(const std::vector<BYTE>& data)
    {
        IMediaSample* s = NULL;
        alloc->GetBuffer(&s, NULL, NULL, 0);
        BYTE* p = NULL;
        s->GetPointer(&p);
        memcpy(p, data.data(), data.size());
        s->SetActualDataLength((LONG)data.size());
        return s;
    }
};

CMediaType LpcmType(int bits, int channels, WORD subtypeIsPcm = 0)
{
    CMediaType mt;
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = subtypeIsPcm ? MEDIASUBTYPE_PCM : SV_MEDIASUBTYPE_DVD_LPCM_AUDIO;
    mt.formattype = FORMAT_WaveFormatEx;
    WAVEFORMATEX* w = reinterpret_cast<WAVEFORMATEX*>(mt.AllocFormatBuffer(21));
    memset(w, 0, 21);
    w->nChannels = WORD(channels);
    w->nSamplesPerSec = 48000;
    w->wBitsPerSample = WORD(bits);
    w->nBlockAlign = WORD(channels * bits / 8);
    w->cbSize = 3;
    return mt;
}

TEST(Lpcm, AcceptsOnlyDvdLpcmItConverts)
{
    ClpcmFilter* f = new ClpcmFilter(NULL);
    f->AddRef();
    struct Case { int bits, channels; WORD pcm; HRESULT hr; } cases[] = {
        {16, 2, 0, S_OK}, {20, 1, 0, S_OK}, {24, 8, 0, S_OK}, {16, 2, 1, VFW_E_TYPE_NOT_ACCEPTED},
        {32, 2, 0, VFW_E_TYPE_NOT_ACCEPTED}, {16, 9, 0, VFW_E_TYPE_NOT_ACCEPTED}, {16, 0, 0, VFW_E_TYPE_NOT_ACCEPTED}};
    for (const Case& c : cases) {
        CMediaType mt = LpcmType(c.bits, c.channels, c.pcm);
        EXPECT_EQ(c.hr, f->CheckInputType(&mt)) << c.bits << "/" << c.channels;
    }
    CMediaType ac3 = LpcmType(16, 2);
    ac3.subtype = MEDIASUBTYPE_DOLBY_AC3_SPDIF;
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, f->CheckInputType(&ac3));
    f->Release();
}

// A source of one LPCM media type, for connecting the decoder's input in a test.
class CTypeSource : public CBaseFilter {
public:
    explicit CTypeSource(const CMediaType& mt)
        : CBaseFilter(NAME("Type source"), NULL, &m_cs, GUID_NULL), m_Pin(this, &m_cs, mt) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_Pin : NULL; }
    IPin* Pin() { return &m_Pin; }

private:
    class CPin : public CBaseOutputPin {
    public:
        CPin(CBaseFilter* f, CCritSec* cs, const CMediaType& mt)
            : CBaseOutputPin(NAME("Type source pin"), f, cs, &m_hr, L"Out"), m_Type(mt) {}
        HRESULT CheckMediaType(const CMediaType* pmt) override { return *pmt == m_Type ? S_OK : S_FALSE; }
        HRESULT GetMediaType(int i, CMediaType* pmt) override
        {
            if (i != 0)
                return VFW_S_NO_MORE_ITEMS;
            *pmt = m_Type;
            return S_OK;
        }
        HRESULT DecideBufferSize(IMemAllocator* a, ALLOCATOR_PROPERTIES* r) override
        {
            r->cBuffers = 2;
            r->cbBuffer = 4096;
            ALLOCATOR_PROPERTIES act;
            return a->SetProperties(r, &act);
        }

    private:
        HRESULT m_hr = S_OK;
        CMediaType m_Type;
    };
    CCritSec m_cs;
    CPin m_Pin;
};

// The decoder's output: 16-bit PCM at the input's rate; up to two channels a plain
// WAVEFORMATEX, more a WAVEFORMATEXTENSIBLE with the speaker mask; one type only.
TEST(Lpcm, OutputTypeFollowsTheChannels)
{
    struct Case { int channels; DWORD mask; } cases[] = {{1, 0}, {2, 0}, {3, 0x7}, {4, 0x107}, {5, 0x37}, {6, 0x3F}, {8, 0}};
    for (const Case& c : cases) {
        ClpcmFilter* f = new ClpcmFilter(NULL);
        f->AddRef();
        CMediaType in = LpcmType(24, c.channels);
        CTypeSource* src = new CTypeSource(in);
        src->AddRef();
        IPin* decoderIn = NULL;
        ASSERT_EQ(S_OK, DvdGraph::FindPin(f, PINDIR_INPUT, &decoderIn));
        ASSERT_EQ(S_OK, src->Pin()->Connect(decoderIn, &in)) << c.channels;
        CMediaType out;
        ASSERT_EQ(S_OK, f->GetMediaType(0, &out)) << c.channels;
        EXPECT_TRUE(IsEqualGUID(out.subtype, MEDIASUBTYPE_PCM));
        const WAVEFORMATEX* w = reinterpret_cast<const WAVEFORMATEX*>(out.pbFormat);
        EXPECT_EQ(c.channels, w->nChannels);
        EXPECT_EQ(48000u, w->nSamplesPerSec);
        EXPECT_EQ(16, w->wBitsPerSample);
        EXPECT_EQ(2 * c.channels, w->nBlockAlign);
        EXPECT_EQ(96000u * c.channels, w->nAvgBytesPerSec);
        if (c.channels <= 2) {
            EXPECT_EQ(WAVE_FORMAT_PCM, w->wFormatTag);
            EXPECT_GE(out.cbFormat, sizeof(WAVEFORMATEX));
        } else {
            ASSERT_EQ(WAVE_FORMAT_EXTENSIBLE, w->wFormatTag) << c.channels;
            ASSERT_GE(out.cbFormat, sizeof(WAVEFORMATEXTENSIBLE));
            const WAVEFORMATEXTENSIBLE* x = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(out.pbFormat);
            EXPECT_EQ(22, x->Format.cbSize);
            EXPECT_EQ(16, x->Samples.wValidBitsPerSample);
            EXPECT_EQ(c.mask, x->dwChannelMask) << c.channels;
            EXPECT_TRUE(IsEqualGUID(x->SubFormat, MEDIASUBTYPE_PCM));
        }
        // Its own layout only: PCM of another rate or channel count would mislabel the samples.
        EXPECT_EQ(S_OK, f->CheckTransform(&in, &out)) << c.channels;
        for (int change = 0; change < 2; ++change) {
            CMediaType other(out);
            WAVEFORMATEX* o = reinterpret_cast<WAVEFORMATEX*>(other.pbFormat);
            if (change == 0) {
                o->nSamplesPerSec = 44100;
            } else {
                o->nChannels = WORD(c.channels == 1 ? 2 : 1);
                o->nBlockAlign = WORD(2 * o->nChannels);
            }
            o->nAvgBytesPerSec = o->nSamplesPerSec * o->nBlockAlign;
            EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, f->CheckTransform(&in, &other)) << c.channels << " change " << change;
        }
        CMediaType more;
        EXPECT_EQ(VFW_S_NO_MORE_ITEMS, f->GetMediaType(1, &more));
        EXPECT_EQ(E_INVALIDARG, f->GetMediaType(-1, &more));
        src->Pin()->Disconnect();
        decoderIn->Disconnect();
        decoderIn->Release();
        src->Release();
        f->Release();
    }
}

TEST(Lpcm, TransformKeepsGroupsAcrossSamplesAndUntimedStaysUntimed)
{
    ClpcmFilter* f = new ClpcmFilter(NULL);
    f->AddRef();
    CMediaType mt = LpcmType(20, 2);
    ASSERT_EQ(S_OK, f->CheckInputType(&mt));
    std::vector<int32_t> s;
    for (int i = 0; i < 40; ++i)
        s.push_back((i * 0x12345) & 0xFFFFFF);
    std::vector<BYTE> all = LpcmBytes(s, 20, 2);   // 100 bytes, 10 groups
    SampleSource src;
    // 37 bytes, then the rest: the group cut in two comes out whole.
    IMediaSample* in1 = src.Get(std::vector<BYTE>(all.begin(), all.begin() + 37));
    IMediaSample* in2 = src.Get(std::vector<BYTE>(all.begin() + 37, all.end()));
    REFERENCE_TIME t0 = 1000, t1 = 1001;
    in2->SetTime(&t0, &t1);
    IMediaSample* out1 = src.Get({});
    IMediaSample* out2 = src.Get({});
    ASSERT_EQ(S_OK, f->Transform(in1, out1));
    ASSERT_EQ(S_OK, f->Transform(in2, out2));
    EXPECT_EQ(24, out1->GetActualDataLength());   // 3 whole groups
    EXPECT_EQ(56, out2->GetActualDataLength());
    REFERENCE_TIME a = 0, b = 0;
    EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, out1->GetTime(&a, &b));
    EXPECT_EQ(S_OK, out2->GetTime(&a, &b));
    EXPECT_EQ(1000, a);
    std::vector<BYTE> pcm;
    BYTE* p = NULL;
    out1->GetPointer(&p);
    pcm.insert(pcm.end(), p, p + 24);
    out2->GetPointer(&p);
    pcm.insert(pcm.end(), p, p + 56);
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_EQ(int16_t(s[i] >> 8), int16_t(pcm[2 * i] | (pcm[2 * i + 1] << 8))) << i;
    in1->Release();
    in2->Release();
    out1->Release();
    out2->Release();
    f->Release();
}

}  // namespace
