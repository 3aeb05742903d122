// Base object, worker thread base, log and text helpers, source kinds.
#include <gtest/gtest.h>

#include "DSLibBaseObject.h"
#include "DSLibBaseThread.h"
#include "DSLibFiltersManager.h"
#include "DSLibLog.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// ---- base object ------------------------------------------------------------------------------

namespace {

// {0B7B0D2E-0E43-4D0E-9C2A-61F1B5E7A001}
const IID IID_ITestPart = {0x0b7b0d2e, 0x0e43, 0x4d0e, {0x9c, 0x2a, 0x61, 0xf1, 0xb5, 0xe7, 0xa0, 0x01}};

struct ITestPart : public IUnknown {
    virtual int STDMETHODCALLTYPE Value() = 0;
};

// A library object with one interface part.
class CPartObject : public CDSLibBaseObject {
public:
    // m_part receives this while the object is still being built. That works because Part's
    // constructor only stores the pointer and calls nothing through it.
    CPartObject(IUnknown* outer) : CDSLibBaseObject("part object", outer), m_part(this) {}

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv != nullptr && IsEqualIID(riid, IID_ITestPart)) {
            *ppv = static_cast<ITestPart*>(&m_part);
            // The reference is taken on the part, not on this object, so it lands on whichever
            // owner is in charge: an outer count of 10 becomes 11, while a standalone object
            // counts on itself.
            m_part.AddRef();
            return S_OK;
        }
        return CDSLibBaseObject::NonDelegatingQueryInterface(riid, ppv);
    }

    class Part : public ITestPart {
    public:
        explicit Part(CPartObject* owner) : m_owner(owner) {}
        IUnknown* GetOwner() const { return m_owner->GetOwner(); }
        DSLIB_DECLARE_IUNKNOWN
        int STDMETHODCALLTYPE Value() override { return 42; }

    private:
        // A plain back pointer without a reference. The part is a member of its owner and dies
        // with it; a counted pointer would have the object hold itself.
        CPartObject* m_owner;
    } m_part;
};

// An aggregating object that only counts.
class COuter : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    ULONG refs = 10;
};

} // namespace

TEST(DSLibBaseObject, NameAndCounting)
{
    CDSLibBaseObject unnamed(nullptr, nullptr);
    EXPECT_STREQ("????", unnamed.GetObjectName());
    std::string n127(127, 'a'), n200(200, 'b');
    // The limit is 127 characters: a name of that length survives whole, one of 200 is cut to its
    // first 127. The temporary object lives until the comparison is done.
    EXPECT_EQ(n127, CDSLibBaseObject(n127.c_str(), nullptr).GetObjectName());
    EXPECT_EQ(std::string(127, 'b'), CDSLibBaseObject(n200.c_str(), nullptr).GetObjectName());

    // Without an outer object the object is its own owner; the count never deletes it.
    CDSLibBaseObject obj("x", nullptr);
    // GetOwner hands out the INonDelegatingUnknown base under the type IUnknown. The two types are
    // unrelated, so only the addresses are compared, and the inner cast picks the right base
    // subobject.
    EXPECT_EQ(static_cast<void*>(static_cast<INonDelegatingUnknown*>(&obj)), static_cast<void*>(obj.GetOwner()));
    EXPECT_EQ(1u, obj.NonDelegatingAddRef());
    EXPECT_EQ(2u, obj.NonDelegatingAddRef());
    EXPECT_EQ(1u, obj.NonDelegatingRelease());
    EXPECT_EQ(0u, obj.NonDelegatingRelease());
    EXPECT_EQ(0u, obj.NonDelegatingRelease());
    EXPECT_STREQ("x", obj.GetObjectName());

    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_POINTER, obj.NonDelegatingQueryInterface(IID_IUnknown, nullptr));
    EXPECT_EQ(E_NOINTERFACE, obj.NonDelegatingQueryInterface(IID_IBaseFilter, &out));
    EXPECT_EQ(nullptr, out);
    // Read rather than taken as 0, because the value returned by the last release and the stored
    // count differ: a final release reports 0 but leaves 1.
    ULONG before = obj.GetRefCount();
    ASSERT_EQ(S_OK, obj.NonDelegatingQueryInterface(IID_IUnknown, &out));
    EXPECT_EQ(static_cast<void*>(static_cast<INonDelegatingUnknown*>(&obj)), out);
    EXPECT_EQ(before + 1, obj.GetRefCount());
}

TEST(DSLibBaseObject, InterfacePartsForwardToOuter)
{
    COuter outer;
    CPartObject aggregated(&outer);
    ITestPart* part = nullptr;
    ASSERT_EQ(S_OK, aggregated.NonDelegatingQueryInterface(IID_ITestPart, reinterpret_cast<void**>(&part)));
    EXPECT_EQ(11u, outer.refs);   // the part counted on the outer object
    EXPECT_EQ(0u, aggregated.GetRefCount());
    EXPECT_EQ(42, part->Value());
    part->Release();
    EXPECT_EQ(10u, outer.refs);

    // Standalone: the part's IUnknown reaches the object's own count.
    CPartObject alone(nullptr);
    ASSERT_EQ(S_OK, alone.NonDelegatingQueryInterface(IID_ITestPart, reinterpret_cast<void**>(&part)));
    EXPECT_EQ(1u, alone.GetRefCount());
    IUnknown* unk = nullptr;
    // The part passes the query on to the object, which answers IUnknown with itself and adds a
    // second reference. Both pointers share one count, and each needs its own Release.
    ASSERT_EQ(S_OK, part->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)));
    EXPECT_EQ(2u, alone.GetRefCount());
    unk->Release();
    part->Release();
    EXPECT_EQ(1u, alone.GetRefCount());  // the last release leaves 1 and reports 0
}

// ---- worker thread base ------------------------------------------------------------------------

namespace {

// The bound of a wait for the worker thread to get somewhere: only a hang reaches it (on a
// machine loaded several times over a thread can wait seconds for its turn).
constexpr DWORD kHangGuardMs = 180000;

// A worker whose three hooks record that they ran. The base calls them in the order Prepare, Run,
// Finish, and a failing Prepare ends the thread before the other two.
class CTestThread : public CDSLibBaseThread {
public:
    HRESULT Prepare() override
    {
        prepared++;
        return prepareResult;
    }
    HRESULT Run() override
    {
        APTTYPE type;
        APTTYPEQUALIFIER qualifier;
        // Keeps three outcomes apart: a value from 0 up is the apartment type, -2 means that the
        // thread has no COM apartment to report, and -1 remains if Run was not reached.
        apartment = SUCCEEDED(CoGetApartmentType(&type, &qualifier)) ? (int)type : -2;
        runs++;
        // Holds the worker inside Run until the test signals the event, so the running state can
        // be observed without relying on timing. runs is already counted by then.
        if (hBlock != nullptr)
            WaitForSingleObject(hBlock, kHangGuardMs);
        return S_OK;
    }
    HRESULT Finish(HRESULT hr) override
    {
        finishes++;
        // Success is changed to 7, so an exit code of 7 shows that the result of Run went through
        // Finish. Any other result passes unchanged.
        return hr == S_OK ? 7 : hr;
    }
    // Exit code of a finished, not yet reaped thread.
    DWORD ExitCode()
    {
        DWORD code = 0;
        HANDLE h = m_hThread.load();
        if (h != nullptr) {
            // Without the wait GetExitCodeThread would report STILL_ACTIVE (259) for a thread that
            // has not ended.
            WaitForSingleObject(h, INFINITE);
            GetExitCodeThread(h, &code);
        }
        return code;
    }
    void WaitFinished()
    {
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms. The loop gives up silently at the bound, so callers check IsRunning
        // afterwards.
        for (const DWORD start = GetTickCount(); IsRunning() && GetTickCount() - start < kHangGuardMs;)
            Sleep(10);
    }

    HRESULT prepareResult = 1;
    std::atomic<int> prepared{0}, runs{0}, finishes{0}, apartment{-1};
    HANDLE hBlock = nullptr;
};

// Starts the worker from a thread in the given COM mode (-1: no COM) and returns the
// apartment type the worker ran in.
int ApartmentOfWorkerStartedFrom(int starterMode)
{
    CTestThread worker;
    std::thread starter([&] {
        bool init = starterMode != -1 && SUCCEEDED(CoInitializeEx(nullptr, (DWORD)starterMode));
        // Joined while the starter is still alive and in its apartment. If the start fails,
        // apartment stays -1 and matches none of the expected types.
        if (worker.Start() == 1)
            worker.Join();
        // The starter's own COM is untouched by the start.
        APTTYPE type;
        APTTYPEQUALIFIER qualifier;
        if (init) {
            EXPECT_EQ(S_OK, CoGetApartmentType(&type, &qualifier));
            CoUninitialize();
        }
    });
    starter.join();
    return worker.apartment;
}

} // namespace

TEST(DSLibBaseThread, RunsInTheStartersApartment)
{
    // The first apartment-threaded thread of a process is reported as the main STA, later ones as
    // plain STA, so both count.
    auto isSta = [](int type) { return type == APTTYPE_STA || type == APTTYPE_MAINSTA; };
    EXPECT_PRED1(isSta, ApartmentOfWorkerStartedFrom(COINIT_APARTMENTTHREADED));
    EXPECT_EQ(APTTYPE_MTA, ApartmentOfWorkerStartedFrom(COINIT_MULTITHREADED));
    // A starter without COM: what it would get, an apartment-threaded worker.
    EXPECT_PRED1(isSta, ApartmentOfWorkerStartedFrom(-1));
}

TEST(DSLibBaseThread, StartWhileRunningRestartAndSettings)
{
    CTestThread worker;
    worker.Join();   // nothing to join
    EXPECT_EQ(0, worker.IsRunning());
    // Manual reset and initially unset: the first run blocks, and after SetEvent the event stays
    // signalled, so the restarted worker passes through Run without waiting.
    worker.hBlock = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    worker.SetName("Worker");
    ASSERT_EQ(1, worker.Start());
    EXPECT_EQ(1, worker.IsRunning());
    EXPECT_EQ(0, worker.Start());                  // already runs
    // While the worker runs the setters change nothing: SetComMode answers 1 and the mode reads as
    // before, and a new name is dropped. Once the thread is joined the same call answers 0.
    EXPECT_EQ(1, worker.SetComMode(COINIT_MULTITHREADED));
    EXPECT_EQ(COINIT_APARTMENTTHREADED, worker.GetComMode());
    worker.SetName("Other");
    EXPECT_STREQ("Worker", worker.GetName());
    SetEvent(worker.hBlock);
    EXPECT_EQ(7u, worker.ExitCode());
    worker.WaitFinished();
    EXPECT_EQ(0, worker.IsRunning());

    // A finished thread starts again.
    ASSERT_EQ(1, worker.Start());
    worker.Join();
    EXPECT_EQ(2, worker.runs);
    EXPECT_EQ(2, worker.finishes);
    EXPECT_EQ(0, worker.SetComMode(COINIT_MULTITHREADED));
    CloseHandle(worker.hBlock);
    worker.hBlock = nullptr;
}

TEST(DSLibBaseThread, FailingPrepareSkipsRunAndFinish)
{
    CTestThread worker;
    worker.prepareResult = E_ABORT;
    ASSERT_EQ(1, worker.Start());
    // Prepare's own failure becomes the exit code. Finish is skipped, so nothing maps it, and the
    // cast matches the unsigned type of thread exit codes.
    EXPECT_EQ((DWORD)E_ABORT, worker.ExitCode());
    worker.WaitFinished();
    EXPECT_EQ(0, worker.IsRunning());
    EXPECT_EQ(1, worker.prepared);
    EXPECT_EQ(0, worker.runs);
    EXPECT_EQ(0, worker.finishes);
}

// ---- log and texts -----------------------------------------------------------------------------

namespace {

// Captures the lines the dump operations print.
class CCaptureLog : public DSLibLog {
public:
    int Print(LPCSTR format, ...) override
    {
        char buffer[512];
        va_list args;
        va_start(args, format);
        int n = vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
        printed.push_back(buffer);
        return n;
    }
    std::vector<std::string> printed;
};

} // namespace

TEST(DSLibLog, LinesAndDumps)
{
    CCaptureLog log;
    WAVEFORMATEX wfx = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    EXPECT_EQ(E_POINTER, log.DumpWaveFormat(nullptr));
    ASSERT_EQ(S_OK, log.DumpWaveFormat(&wfx));
    ASSERT_EQ(4u, log.printed.size());
    EXPECT_EQ("Audio - stream format      [1]", log.printed[0]);
    EXPECT_EQ("Audio - samples per second [44100]", log.printed[2]);

    // A media type whose format block is shorter than the record: read as far as it goes.
    log.printed.clear();
    // WAVEFORMATEX has 18 bytes; 16 leave out the trailing cbSize. The dump must still print the
    // four audio lines, which here are entries 7 to 10.
    BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(16));
    memcpy(block, &wfx, 16);
    AM_MEDIA_TYPE mt = {};
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = MEDIASUBTYPE_PCM;
    mt.formattype = FORMAT_WaveFormatEx;
    mt.cbFormat = 16;
    mt.pbFormat = block;
    ASSERT_EQ(S_OK, log.DumpMediaType(&mt));
    CoTaskMemFree(block);
    ASSERT_EQ(11u, log.printed.size());
    EXPECT_EQ("", log.printed[0]);
    EXPECT_EQ("Majortype: [MEDIATYPE_Audio]", log.printed[1]);
    EXPECT_EQ("Subtype: [MEDIASUBTYPE_PCM]", log.printed[2]);
    EXPECT_EQ("Formattype: [FORMAT_WaveFormatEx]", log.printed[6]);
    EXPECT_EQ("Audio - bits per sample    [16]", log.printed[10]);

    log.printed.clear();
    VIDEOINFOHEADER2 vih2 = {};
    vih2.AvgTimePerFrame = 400000;
    vih2.dwPictAspectRatioX = 16;
    // The four characters are stored lowest byte first, giving 0x32595559, which is the 844715353
    // expected below.
    vih2.bmiHeader.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
    ASSERT_EQ(S_OK, log.DumpVideoInfoHeader2(&vih2));
    ASSERT_EQ(18u, log.printed.size());
    EXPECT_EQ("Destination  video window: left[0], right[0], top[0], bottom[0]", log.printed[1]);
    EXPECT_EQ("AvgTimePerFrame: [400000](UNITs)", log.printed[4]);
    EXPECT_EQ("The X dimension of picture aspect ratio: [16]", log.printed[7]);
    EXPECT_EQ("Compression: [844715353], FOURCC [YUY2]", log.printed[12]);

    // Dumps store nothing; lines come only from AddLine.
    EXPECT_EQ(0, log.GetCount());
    log.AddLine(L"erste Zeile");
    log.AddLine(L"Größe");
    log.AddText("not stored");
    ASSERT_EQ(2, log.GetCount());
    // The wide text comes back in the ANSI code page, with F6 and DF for the two special letters.
    // The literal is split because the following e would otherwise be read as a further hex digit.
    EXPECT_STREQ("Gr\xF6\xDF" "e", log.GetLine(1));
    EXPECT_EQ(nullptr, log.GetLine(2));
    EXPECT_EQ(nullptr, log.GetLine(-1));
    log.Clear();
    EXPECT_EQ(0, log.GetCount());
    EXPECT_EQ(8, log.GetTimeText().GetLength());
}

TEST(DSLibLog, TextTables)
{
    DSLibLog log;
    struct { DWORD code; const char* text; } compression[] = {
        {BI_RGB, "RGB"}, {BI_RLE8, "RLE8"}, {BI_RLE4, "RLE4"}, {BI_BITFIELDS, "BITF"},
        {MAKEFOURCC('Y', 'U', 'Y', '2'), "YUY2"}, {MAKEFOURCC('d', 'v', 's', 'd'), "dvsd"}};
    for (const auto& c : compression)
        EXPECT_STREQ(c.text, log.GetCompressionText(c.code));

    struct { const GUID* guid; const char* name; } guids[] = {
        {&GUID_NULL, "GUID_NULL"},
        {&MEDIATYPE_Audio, "MEDIATYPE_Audio"},
        {&MEDIATYPE_Stream, "MEDIATYPE_Stream"},
        {&MEDIASUBTYPE_WAVE, "MEDIASUBTYPE_WAVE"},
        {&MEDIASUBTYPE_MPEG1Audio, "MEDIASUBTYPE_MPEG1Audio"},
        {&FORMAT_VideoInfo2, "FORMAT_VideoInfo2"},
        {&DSLIB_SOURCEKIND_DVD, "Unknown GUID Name"},
    };
    for (const auto& g : guids)
        EXPECT_STREQ(g.name, GetGuidName(*g.guid));

    struct { int tag; const char* name; } tags[] = {
        {0, "UNKNOWN"}, {1, "PCM"}, {2, "ADPCM"}, {3, "IEEE_FLOAT"}, {0x55, "MPEGLAYER3"},
        {0x674F, "OGG Vorbis"}, {0x6771, "OGG Vorbis"}, {0x7FFF, "UNKNOWN"}};
    for (const auto& t : tags)
        EXPECT_STREQ(t.name, LookupWaveFormatTag(t.tag).name) << t.tag;
    EXPECT_EQ(0, g_WaveFormatTagNames[0].tag);
    EXPECT_EQ(-1, g_WaveFormatTagNames[141].tag);
    // Index 141 holds the -1 terminator, so the loop stops at 140. Each tag must be greater than
    // the one before, which also rules out duplicates. A new table entry moves the terminator, and
    // the 141 in both places with it.
    for (int i = 2; i < 141; ++i)
        EXPECT_LT(g_WaveFormatTagNames[i - 1].tag, g_WaveFormatTagNames[i].tag);

    // An unknown code gives the system's generic text (Wine) or our own, both with the code.
    std::string unknown = GetErrorText(0x12345678).text;
    EXPECT_NE(std::string::npos, unknown.find("0x12345678")) << unknown;
    EXPECT_FALSE(std::string(GetErrorText(VFW_E_NOT_CONNECTED).text).empty());
}

TEST(DSLibLog, ErrorTextsPerThread)
{
    // Each call has its own buffer: texts taken on two threads at once do not mix.
    std::atomic<int> mismatches{0};
    // The first text serves as the reference. The two threads use different codes, so a shared
    // buffer would show up as a mismatch during the 300 rounds.
    auto worker = [&](HRESULT code) {
        std::string expected = GetErrorText(code).text;
        for (int i = 0; i < 300; ++i)
            if (expected != GetErrorText(code).text)
                ++mismatches;
    };
    std::thread a(worker, (HRESULT)0x12345678), b(worker, (HRESULT)0x0BADF00D);
    a.join();
    b.join();
    EXPECT_EQ(0, mismatches);
}

// ---- source kinds ------------------------------------------------------------------------------

namespace {

std::wstring TempFolder(const wchar_t* name)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends its result with a backslash, so the name follows directly. The process id
    // keeps test processes that run side by side apart.
    std::wstring folder = std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void Touch(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
}

bool EndsWith(const std::wstring& text, const std::wstring& tail)
{
    // The length is compared first, because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(DSLibSourceKind, FoldersAndNames)
{
    GUID kind = GUID_NULL;
    wchar_t resolved[MAX_PATH];
    EXPECT_EQ(E_POINTER, ClassifyMediaPath(nullptr, &kind));
    EXPECT_EQ(E_POINTER, ClassifyMediaPath(L"x.mp4", nullptr));
    EXPECT_EQ(E_FAIL, ClassifyMediaPath(L"", &kind));

    // DVD-VR wins over DVD-Video in one folder.
    std::wstring both = TempFolder(L"dslib_both");
    Touch(both + L"\\VR_MANGR.IFO");
    Touch(both + L"\\VIDEO_TS.IFO");
    ASSERT_EQ(S_OK, ClassifyMediaPath(both.c_str(), &kind, resolved, MAX_PATH));
    EXPECT_TRUE(IsEqualGUID(DSLIB_SOURCEKIND_MVR, kind));
    EXPECT_TRUE(EndsWith(resolved, L"\\VR_MANGR.IFO"));

    // Only title set 3.
    std::wstring ts3 = TempFolder(L"dslib_ts3");
    Touch(ts3 + L"\\VTS_03_0.IFO");
    ASSERT_EQ(S_OK, ClassifyMediaPath(ts3.c_str(), &kind, resolved, MAX_PATH));
    EXPECT_TRUE(IsEqualGUID(DSLIB_SOURCEKIND_DVD, kind));
    EXPECT_TRUE(EndsWith(resolved, L"\\VTS_03_0.IFO"));

    // Disc root with a VIDEO_TS folder.
    std::wstring root = TempFolder(L"dslib_root");
    CreateDirectoryW((root + L"\\VIDEO_TS").c_str(), nullptr);
    Touch(root + L"\\VIDEO_TS\\VIDEO_TS.IFO");
    ASSERT_EQ(S_OK, ClassifyMediaPath((root + L"\\").c_str(), &kind, resolved, MAX_PATH));
    EXPECT_TRUE(IsEqualGUID(DSLIB_SOURCEKIND_DVD, kind));
    EXPECT_TRUE(EndsWith(resolved, L"\\VIDEO_TS\\VIDEO_TS.IFO"));

    // Nothing in the folder: kind left as the caller set it.
    std::wstring empty = TempFolder(L"dslib_empty");
    kind = MEDIATYPE_Audio;
    // An empty folder still returns S_OK. Only the untouched kind tells the caller that nothing
    // was found, so it must be preset to a known value.
    ASSERT_EQ(S_OK, ClassifyMediaPath(empty.c_str(), &kind));
    EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Audio, kind));

    // Names alone decide for these (the files do not exist).
    struct { const wchar_t* path; HRESULT hr; const GUID* kind; } names[] = {
        {L"C:\\nowhere\\clip.mp4", S_OK, &DSLIB_SOURCEKIND_MP4},
        {L"C:\\nowhere\\clip.3G2", S_OK, &DSLIB_SOURCEKIND_MP4},
        {L"C:\\nowhere\\VR_MANGR.ifo", S_OK, &DSLIB_SOURCEKIND_MVR},
        {L"C:\\nowhere\\vts_01_1.IFO", S_OK, &DSLIB_SOURCEKIND_DVD},
        {L"C:\\nowhere\\VIDEO_TS.IFO", S_OK, &DSLIB_SOURCEKIND_DVD},
        {L"C:\\nowhere\\video_ts.IFO", E_FAIL, &GUID_NULL},
        {L"C:\\nowhere\\OTHER.IFO", E_FAIL, &GUID_NULL},
    };
    for (const auto& n : names) {
        // Preset to a value that no row expects, so both a found kind and the GUID_NULL of a
        // failure are shown to be written. An empty folder differs: there the value is kept.
        kind = MEDIATYPE_Video;
        // The extension matches in either case and vts is accepted in small letters, but video_ts
        // in small letters fails where VIDEO_TS succeeds.
        EXPECT_EQ(n.hr, ClassifyMediaPath(n.path, &kind, resolved, MAX_PATH)) << (const char*)CString(n.path);
        EXPECT_TRUE(IsEqualGUID(*n.kind, kind)) << (const char*)CString(n.path);
        EXPECT_STREQ(n.path, resolved);
    }
}
