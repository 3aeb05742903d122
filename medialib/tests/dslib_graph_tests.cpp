// Filters manager with the filter module table, the graph wrapper and the graph utilities,
// run against Wine's DirectShow runtime and the test sink module beside the program.
#include <gtest/gtest.h>

#include "DSLibGraph.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// The bound of a wait for a graph to run or a call on it to return: only a hang reaches it
// (Wine can take many seconds for either on a machine loaded several times over).
constexpr DWORD kHangGuardMs = 180000;

// A bare file name. The tests join it to GetProgramFolder() when they need the full path and pass
// it alone to GetModuleHandleA to ask whether the module is loaded.
const char kSinkModule[] = "DSLibTestSink.ax";
const CLSID kSink = {0x6c1e0f57, 0x3d2b, 0x4b8a, {0x9e, 0x41, 0x7f, 0x5a, 0x2c, 0x3d, 0x9b, 0x10}};
// A class id nobody registers.
const CLSID kUnregistered = {0x5e0c4f00, 0x1b2a, 0x4c3d, {0x8e, 0x9f, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65}};

// Puts the test's thread into a single-threaded apartment. Managers and graphs are locals of the
// test bodies, so they are destroyed before TearDown, while COM is still initialised. A test that
// blocks on another thread has to serve messages meanwhile.
class DSLibGraphTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

// Wine maps drive Z: to the root of the Unix file system, so /a/tone.wav becomes Z:\a\tone.wav.
// Bytes are widened one by one without a code page, which suits plain ASCII paths.
std::wstring ToneWavPath()
{
    std::string unix = DSLIB_TONE_WAV_PATH;
    std::wstring path = L"Z:";
    for (char c : unix)
        path += c == '/' ? L'\\' : (wchar_t)c;
    return path;
}

// Gives the name the graph knows the filter by, or "?" when the query fails, so that a comparison
// fails with something readable.
std::wstring FilterName(IBaseFilter* filter)
{
    FILTER_INFO info = {};
    if (FAILED(filter->QueryFilterInfo(&info)))
        return L"?";
    // QueryFilterInfo hands out a counted reference to the graph, null for a filter in no graph.
    // Kept, it would hold the graph alive after its test.
    if (info.pGraph)
        info.pGraph->Release();
    return info.achName;
}

// Takes the pointer by reference and nulls it, so releasing twice does no harm and the variable
// can serve as an output argument again.
template <typename T>
void Release(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

} // namespace

// ---- filters manager ------------------------------------------------------------------------

TEST_F(DSLibGraphTest, TableModuleLoadsOnceFromProgramFolderAndStays)
{
    // The check at the end reads an unloaded module as proof of a single load, which holds only if
    // nothing in the process had it loaded before.
    ASSERT_EQ(nullptr, GetModuleHandleA(kSinkModule)) << "loaded before the test";
    CString expectedPath = CDSLibFiltersManager::GetProgramFolder() + kSinkModule;
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(expectedPath));
    {
        // The inner scope ends the manager before the last two checks, which look at what remains
        // once no manager is left.
        CDSLibFiltersManager manager;
        EXPECT_EQ((size_t)CDSLibFiltersManager::BuiltInRows, CDSLibFiltersManager::GetEntryCount());
        ASSERT_EQ(0, manager.AddEntry(kSink, kSinkModule, L"DSLib Test Sink Row"));
        // A class id already in the table answers 1 and changes nothing: the count below goes up
        // by one row in all, and the friendly name is still that of the first call.
        EXPECT_EQ(1, manager.AddEntry(kSink, "other.ax", L"other"));
        EXPECT_EQ(E_INVALIDARG, manager.AddEntry(GUID_NULL, kSinkModule, L"x"));
        EXPECT_EQ(E_INVALIDARG, manager.AddEntry(kUnregistered, nullptr, L"x"));
        EXPECT_EQ((size_t)CDSLibFiltersManager::BuiltInRows + 1, CDSLibFiltersManager::GetEntryCount());
        EXPECT_STREQ(L"DSLib Test Sink Row", manager.GetFriendlyName(kSink));
        EXPECT_STREQ(L"Http Ogg and Mp3 radio source", manager.GetFriendlyName(CLSID_KwHttpRadio));
        EXPECT_EQ(nullptr, manager.GetFriendlyName(kUnregistered));
        // 99 differs from the expected 31, so a call that succeeds without writing the index is
        // noticed. The 31 also pins the row's position: a built-in row inserted before it fails
        // here.
        size_t index = 99;
        EXPECT_EQ(S_OK, manager.FindEntry(CLSID_KVR9LPCMDecoder, &index));
        EXPECT_EQ(31u, index);

        IBaseFilter* first = nullptr;
        IBaseFilter* second = nullptr;
        ASSERT_EQ(S_OK, manager.CreateFilter(kSink, &first));
        HMODULE module = GetModuleHandleA(kSinkModule);
        ASSERT_NE(nullptr, module);
        char loadedPath[MAX_PATH];
        GetModuleFileNameA(module, loadedPath, MAX_PATH);
        // The full path shows which folder the module came from. Windows file names ignore case,
        // hence the comparison that does too.
        EXPECT_STRCASEEQ(expectedPath, loadedPath);
        // The second filter has to come from the module already loaded. If it added a load of its
        // own, one free at the end would leave the module in the process and the last check would
        // fail.
        ASSERT_EQ(S_OK, manager.CreateFilter(kSink, &second));
        CLSID clsid;
        second->GetClassID(&clsid);
        EXPECT_TRUE(IsEqualGUID(kSink, clsid));
        // Both filters go before the manager does, because a module with a live filter cannot be
        // unloaded.
        Release(first);
        Release(second);

        // Another manager coming and going leaves the module loaded.
        { CDSLibFiltersManager other; }
        EXPECT_EQ(module, GetModuleHandleA(kSinkModule));
    }
    // The last manager freed the module: it had been loaded exactly once.
    EXPECT_EQ(nullptr, GetModuleHandleA(kSinkModule));
    EXPECT_EQ(0u, CDSLibFiltersManager::GetEntryCount());
}

// The table is shared by all managers, so one manager's unload changes what the next one finds.
// The test leaves one row behind and checks that a new manager adds the built-in rows around it
// without doubling it.
TEST_F(DSLibGraphTest, RowsAreRefilledAfterAPartialUnload)
{
    CDSLibFiltersManager manager;
    ASSERT_EQ(0, manager.AddEntry(kSink, kSinkModule, L"sink"));
    IBaseFilter* held = nullptr;
    ASSERT_EQ(S_OK, manager.CreateFilter(kSink, &held));
    // The module cannot unload while its filter lives: only its row stays.
    EXPECT_EQ(S_FALSE, manager.UnloadModules());
    EXPECT_EQ(1u, CDSLibFiltersManager::GetEntryCount());
    {
        // The constructor puts the built-in rows back beside the surviving sink row, so the count
        // is again BuiltInRows + 1.
        CDSLibFiltersManager next;
        EXPECT_EQ((size_t)CDSLibFiltersManager::BuiltInRows + 1, CDSLibFiltersManager::GetEntryCount());
        EXPECT_STREQ(L"KW LPCM DVD Audio decoder", next.GetFriendlyName(CLSID_KVR9LPCMDecoder));
        IBaseFilter* again = nullptr;
        ASSERT_EQ(S_OK, next.CreateFilter(kSink, &again));   // reuses the loaded module
        Release(again);
    }
    // Released before the outer manager ends, so that its destructor can unload the module. The
    // thread test requires the module to be absent when it starts.
    Release(held);
}

// Four threads make 40 managers apiece, 160 in all, and add the same row and create a filter each
// time. The outcome must equal that of a single manager: one extra row, and a module that is gone
// after the last manager.
TEST_F(DSLibGraphTest, ManagersOnManyThreadsShareOneLoad)
{
    ASSERT_EQ(nullptr, GetModuleHandleA(kSinkModule));
    {
        CDSLibFiltersManager keeper;   // keeps the table while the threads come and go
        std::vector<std::thread> threads;
        // Counted across threads and read after the joins, so the checks themselves run on the
        // test's thread.
        std::atomic<int> failures{0};
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                // COM is initialised per thread. In the multithreaded apartment these threads need
                // no message loop.
                CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                for (int i = 0; i < 40; ++i) {
                    CDSLibFiltersManager manager;
                    // The result is ignored on purpose: the call that adds the row gets 0 and
                    // later ones get 1, and either leaves the row in place for CreateFilter.
                    manager.AddEntry(kSink, kSinkModule, L"sink");
                    IBaseFilter* filter = nullptr;
                    if (manager.CreateFilter(kSink, &filter) != S_OK || manager.GetFriendlyName(kSink) == nullptr)
                        ++failures;
                    // The filter goes before the manager of this round, whose destructor runs at
                    // the closing brace, and so also before CoUninitialize.
                    Release(filter);
                }
                CoUninitialize();
            });
        }
        // All threads must be finished before the failures are read and before keeper, declared
        // first, leaves the scope.
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(0, failures);
        EXPECT_EQ((size_t)CDSLibFiltersManager::BuiltInRows + 1, CDSLibFiltersManager::GetEntryCount());
    }
    EXPECT_EQ(nullptr, GetModuleHandleA(kSinkModule));
}

// Walks through the ways CreateFilter finds a class: the module of the table row, else the COM
// registration. A missing module file falls back to the registration, while a module that is found
// but unusable ends the attempt.
TEST_F(DSLibGraphTest, CreationFallbacksAndFailures)
{
    CDSLibFiltersManager manager;
    // A junk address that must never be released. It makes the null check below meaningful:
    // CreateFilter has to clear the output even when it refuses the class id.
    IBaseFilter* filter = reinterpret_cast<IBaseFilter*>(1);
    EXPECT_EQ(E_POINTER, manager.CreateFilter(kSink, nullptr));
    EXPECT_EQ(E_INVALIDARG, manager.CreateFilter(GUID_NULL, &filter));
    EXPECT_EQ(nullptr, filter);

    // Outside the table: the registered class.
    ASSERT_EQ(S_OK, manager.CreateFilter(CLSID_NullRenderer, &filter));
    Release(filter);
    // A table row whose module file is nowhere: the registered class too.
    ASSERT_EQ(0, manager.AddEntry(CLSID_SampleGrabber, "dslib_missing.ax", L"grabber"));
    ASSERT_EQ(S_OK, manager.CreateFilter(CLSID_SampleGrabber, &filter));
    Release(filter);
    // Rows of outside modules that are not shipped fail cleanly.
    EXPECT_TRUE(FAILED(manager.CreateFilter(CLSID_DSLibMvrSource, &filter)));
    EXPECT_EQ(nullptr, filter);
    // A module without the COM entry points: refused, no fall-back.
    ASSERT_EQ(0, manager.AddEntry(kUnregistered, "version.dll", L"no exports"));
    // The class is registered nowhere, so trying the registration would end in a different COM
    // error. E_INVALIDARG therefore shows that the attempt stopped at the module.
    EXPECT_EQ(E_INVALIDARG, manager.CreateFilter(kUnregistered, &filter));
    // A file name too short to be a module.
    const CLSID shortName = {0x5e0c4f01, 0x1b2a, 0x4c3d, {0x8e, 0x9f, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65}};
    ASSERT_EQ(0, manager.AddEntry(shortName, "a", L"short"));
    // AddEntry accepted the short name, so the length is judged when the filter is created, not
    // when the row is added.
    EXPECT_EQ(E_INVALIDARG, manager.CreateFilter(shortName, &filter));
}

// Plants a loadable module in the current folder, which the system's own search for a bare file
// name may include, and checks that creating a filter does not pick it up.
TEST_F(DSLibGraphTest, ModuleIsNotTakenFromTheCurrentFolder)
{
    // A copy of the module planted in the current folder under the row's file name.
    char temp[MAX_PATH], cwd[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    CString folder;
    // GetTempPathA returns a path that ends in a backslash, so none is added. The process id keeps
    // test runs going on at the same time out of each other's folder.
    folder.Format("%sdslib_plant%lu", temp, GetCurrentProcessId());
    CreateDirectoryA(folder, nullptr);
    ASSERT_TRUE(CopyFileA(CDSLibFiltersManager::GetProgramFolder() + kSinkModule, folder + "\\dslib_planted.ax", FALSE));
    GetCurrentDirectoryA(MAX_PATH, cwd);
    SetCurrentDirectoryA(folder);
    {
        CDSLibFiltersManager manager;
        const CLSID planted = {0x5e0c4f02, 0x1b2a, 0x4c3d, {0x8e, 0x9f, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65}};
        ASSERT_EQ(0, manager.AddEntry(planted, "dslib_planted.ax", L"planted"));
        IBaseFilter* filter = nullptr;
        EXPECT_TRUE(FAILED(manager.CreateFilter(planted, &filter)));
        EXPECT_EQ(nullptr, GetModuleHandleA("dslib_planted.ax"));
        // kernel32.dll is loaded in any Windows process but exports no DllGetClassObject, so it
        // stands for a valid module that is no COM server. A null module is told apart with
        // E_POINTER.
        EXPECT_EQ(E_INVALIDARG, CreateFilterFromModule(&filter, GetModuleHandleA("kernel32.dll"), kSink));
        EXPECT_EQ(E_POINTER, CreateFilterFromModule(&filter, nullptr, kSink));
    }
    // The current folder belongs to the whole process. It is put back before the clean-up because
    // Windows does not remove a folder that is some process's current one.
    SetCurrentDirectoryA(cwd);
    DeleteFileA(folder + "\\dslib_planted.ax");
    RemoveDirectoryA(folder);
}

// Our own filter modules (built before this test: see the test's CMakeLists.txt).
TEST_F(DSLibGraphTest, OwnModulesLoadFromProgramFolder)
{
    struct { const CLSID* clsid; const char* file; } modules[] = {
        {&CLSID_KwHttpRadio, "KwHttpRadio.ax"}, {&CLSID_KVR9LPCMDecoder, "KVR9LPCMDecoder.ax"}};
    for (const auto& m : modules) {
        CString path = CDSLibFiltersManager::GetProgramFolder() + m.file;
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path)) << m.file << " is not beside the program";
        {
            CDSLibFiltersManager manager;
            IBaseFilter* a = nullptr;
            IBaseFilter* b = nullptr;
            ASSERT_EQ(S_OK, manager.CreateFilter(*m.clsid, &a)) << m.file;
            // Two filters come from one module. The check after the scope finds it unloaded only
            // if both shared a single load.
            ASSERT_EQ(S_OK, manager.CreateFilter(*m.clsid, &b)) << m.file;
            HMODULE module = GetModuleHandleA(m.file);
            ASSERT_NE(nullptr, module);
            char loaded[MAX_PATH];
            GetModuleFileNameA(module, loaded, MAX_PATH);
            EXPECT_STRCASEEQ(path, loaded);
            Release(a);
            Release(b);
        }
        EXPECT_EQ(nullptr, GetModuleHandleA(m.file)) << m.file << " was loaded more than once";
    }
}

// ---- graph wrapper --------------------------------------------------------------------------

TEST_F(DSLibGraphTest, WaveFilePlaysToCompletionWithNamedFilters)
{
    CDSLibGraph graph;
    // The row supplies both the module to load for kSink and the name that the filter gets in the
    // graph when the caller passes none.
    ASSERT_EQ(0, graph.GetFiltersManager().AddEntry(kSink, kSinkModule, L"DSLib Test Sink Row"));
    IBaseFilter* source = nullptr;
    IBaseFilter* parser = nullptr;
    IBaseFilter* renderer = nullptr;
    IBaseFilter* sink = nullptr;
    ASSERT_EQ(S_OK, graph.AddFilterByClsid(&source, CLSID_AsyncReader, L"Quelle"));
    ASSERT_EQ(S_OK, graph.AddFilterByClsid(&parser, CLSID_WAVEParser, nullptr));
    ASSERT_EQ(S_OK, graph.AddFilterByClsid(&renderer, CLSID_NullRenderer, nullptr));
    ASSERT_EQ(S_OK, graph.AddFilterByClsid(&sink, kSink, nullptr));

    // Names: the caller's, the table's, the filter's own, else "F-" and the address.
    EXPECT_EQ(L"Quelle", FilterName(source));
    EXPECT_EQ(L"DSLib Test Sink Row", FilterName(sink));
    wchar_t expected[40];
    swprintf(expected, 40, L"F-%p", static_cast<void*>(parser));
    EXPECT_EQ(expected, FilterName(parser));
    swprintf(expected, 40, L"F-%p", static_cast<void*>(renderer));
    EXPECT_EQ(expected, FilterName(renderer));

    IFileSourceFilter* file = nullptr;
    ASSERT_EQ(S_OK, source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file)));
    // Loading has to come before the pins are fetched: the file reader has no output pin until it
    // has a file.
    ASSERT_EQ(S_OK, file->Load(ToneWavPath().c_str(), nullptr));
    Release(file);

    IPin* sourceOut = nullptr;
    IPin* parserIn = nullptr;
    IPin* parserOut = nullptr;
    IPin* rendererIn = nullptr;
    ASSERT_EQ(S_OK, GetOutputPin(source, 0, &sourceOut));
    ASSERT_EQ(S_OK, GetInputPin(parser, 0, &parserIn));
    // ConnectDirect puts no other filters in between. This connection comes first because the
    // parser creates its output pin from the file it reads through its input.
    ASSERT_EQ(S_OK, graph.GetGraph()->ConnectDirect(sourceOut, parserIn, nullptr));
    ASSERT_EQ(S_OK, FindPinByMediaType(parser, PINDIR_OUTPUT, 0, &parserOut, MEDIATYPE_Audio, &MEDIASUBTYPE_PCM));
    ASSERT_EQ(S_OK, GetInputPin(renderer, 0, &rendererIn));
    ASSERT_EQ(S_OK, graph.GetGraph()->ConnectDirect(parserOut, rendererIn, nullptr));
    EXPECT_EQ(E_FAIL, GetInputPin(renderer, 1, &sourceOut));

    // What the utilities see in the built graph.
    WAVEFORMATEX wfx = {};
    ASSERT_EQ(S_OK, GetPinWaveFormat(parserOut, &wfx));
    EXPECT_EQ(22050u, wfx.nSamplesPerSec);
    EXPECT_EQ(1, wfx.nChannels);
    EXPECT_EQ(16, wfx.wBitsPerSample);
    MediaAudioStreamInfo audio;
    ASSERT_EQ(S_OK, GetPinAudioStreamInfo(&audio, parserOut));
    EXPECT_EQ(552u, audio.size);
    // 22050 samples a second of one 16-bit channel make 22050 * 1 * 2 = 44100 bytes a second.
    EXPECT_EQ(44100u, audio.avgBytesPerSec);
    // Starts at -1 so that a count never written shows up. The parser's one output pin is
    // connected to the renderer: kind 1 counts it, kind 0 does not, and kind 5 is answered with
    // S_FALSE.
    int count = -1;
    EXPECT_EQ(S_OK, CountPinsOfKind(parser, PINDIR_OUTPUT, 1, &count));
    EXPECT_EQ(1, count);
    EXPECT_EQ(S_OK, CountPinsOfKind(parser, PINDIR_OUTPUT, 0, &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(S_FALSE, CountPinsOfKind(parser, PINDIR_OUTPUT, 5, &count));
    // A type the pin does not offer gives E_FAIL, while a null major type is a wrong argument and
    // gives E_INVALIDARG.
    EXPECT_EQ(E_FAIL, PinOffersMediaType(parserOut, MEDIATYPE_Video, nullptr));
    EXPECT_EQ(E_INVALIDARG, PinOffersMediaType(parserOut, GUID_NULL, nullptr));
    IBaseFilter* found = nullptr;
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(S_OK, FindSourceFilter(graph.GetGraph(), &found, 0, &clsid));
    // Interface pointers to one COM object may differ, so IsEqualObject compares the identities of
    // the objects instead of the raw addresses.
    EXPECT_TRUE(IsEqualObject(found, source));
    EXPECT_TRUE(IsEqualGUID(CLSID_AsyncReader, clsid));
    Release(found);
    EXPECT_EQ(E_INVALIDARG, FindSourceFilter(graph.GetGraph(), nullptr, 0, nullptr));
    ASSERT_EQ(S_OK, FindSplitterFilter(graph.GetGraph(), &found, 0, nullptr));
    EXPECT_TRUE(IsEqualObject(found, parser));   // behind the pull pin of the reader
    Release(found);
    // Mind the sense of this result: 0 means the filter is in the given graph, 1 that it is in
    // none, and 2 that it is in another graph, as the checks further down and in the filter list
    // test show.
    EXPECT_EQ(0, IsFilterInGraph(parser, graph.GetGraph()));

    // Seeking: a pin's interface, then back to the graph's own.
    IMediaSeeking* own = graph.GetSeeking();
    // The pointer is borrowed from the wrapper, so the test does not release it.
    ASSERT_NE(nullptr, own);
    IMediaSeeking* pinSeeking = nullptr;
    if (SUCCEEDED(parserOut->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&pinSeeking)))) {
        // Since the wrapper now owns this reference, the test must not release pinSeeking. If the
        // pin offers no seeking, this step is skipped and the reset below still has to work.
        EXPECT_EQ(S_OK, graph.SetSeeking(pinSeeking));   // takes the reference over
        EXPECT_EQ(pinSeeking, graph.GetSeeking());
    }
    EXPECT_EQ(S_OK, graph.SetSeeking(nullptr));
    EXPECT_TRUE(IsEqualObject(graph.GetSeeking(), graph.GetGraph()));

    // Run may return S_FALSE while the filters are still changing state, so any success code is
    // accepted.
    ASSERT_TRUE(SUCCEEDED(graph.GetControl()->Run()));
    long code = 0;
    // WaitForCompletion fails when the time runs out, so S_OK means that playing really ended, and
    // the code then tells how.
    ASSERT_EQ(S_OK, graph.GetEvent()->WaitForCompletion(kHangGuardMs, &code));
    EXPECT_EQ(EC_COMPLETE, code);
    // Pins cannot be disconnected while their filters run, so the graph is stopped before anything
    // is removed.
    ASSERT_EQ(S_OK, graph.GetControl()->Stop());

    // Removing behind the parser's input pin takes the parser and the renderer. (Wine's
    // parser destroys its output pins on disconnection, references or not.)
    Release(parserOut);
    Release(rendererIn);
    Release(sourceOut);
    ASSERT_EQ(S_OK, RemoveDownstream(parserIn, &graph));
    EXPECT_EQ(1, IsFilterInGraph(parser, graph.GetGraph()));
    EXPECT_EQ(1, IsFilterInGraph(renderer, graph.GetGraph()));
    EXPECT_EQ(0, IsFilterInGraph(source, graph.GetGraph()));
    // An unconnected output pin: nothing is removed.
    ASSERT_EQ(S_OK, GetOutputPin(source, 0, &sourceOut));
    EXPECT_TRUE(FAILED(RemoveDownstream(sourceOut, &graph)));
    EXPECT_EQ(0, IsFilterInGraph(source, graph.GetGraph()));

    EXPECT_EQ(S_OK, graph.RemoveAllFilters());
    // The source can still be asked about after it left the graph because the test holds a
    // reference of its own.
    EXPECT_EQ(1, IsFilterInGraph(source, graph.GetGraph()));
    for (IPin** p : {&sourceOut, &parserIn})
        Release(*p);
    for (IBaseFilter** f : {&source, &parser, &renderer, &sink})
        Release(*f);
}

namespace {
// A filter without pins that can refuse to leave its graph (JoinFilterGraph(NULL) fails).
class StickyFilter : public IBaseFilter {
    // Starts at 1 for whoever creates the filter. The test gives that reference back with its
    // final Release call.
    LONG m_refs = 1;
    IFilterGraph* m_graph = nullptr;  // no reference: the graph holds the filter

public:
    // Cleared by the test once the refusal has been checked, so that the graph can be emptied
    // after all.
    bool refuseToLeave = true;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPersist) || IsEqualIID(riid, IID_IMediaFilter) ||
            IsEqualIID(riid, IID_IBaseFilter)) {
            *ppv = static_cast<IBaseFilter*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_refs); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The count is kept in a local because the member no longer exists after delete this.
        LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return refs;
    }
    STDMETHODIMP GetClassID(CLSID* id) override
    {
        *id = GUID_NULL;
        return S_OK;
    }
    STDMETHODIMP Stop() override { return S_OK; }
    STDMETHODIMP Pause() override { return S_OK; }
    STDMETHODIMP Run(REFERENCE_TIME) override { return S_OK; }
    STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override
    {
        *state = State_Stopped;
        return S_OK;
    }
    STDMETHODIMP SetSyncSource(IReferenceClock*) override { return S_OK; }
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override
    {
        *clock = nullptr;
        return S_OK;
    }
    STDMETHODIMP EnumPins(IEnumPins**) override { return E_NOTIMPL; }
    STDMETHODIMP FindPin(LPCWSTR, IPin**) override { return VFW_E_NOT_FOUND; }
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override
    {
        wcscpy(info->achName, L"sticky");
        info->pGraph = m_graph;
        // The caller receives a counted reference to the graph and has to release it, as
        // FilterName does.
        if (m_graph)
            m_graph->AddRef();
        return S_OK;
    }
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR) override
    {
        // Only the call to leave, with a null graph, is refused. m_graph then stays as it was, so
        // the filter goes on reporting the graph it is in.
        if (graph == nullptr && refuseToLeave)
            return E_ACCESSDENIED;
        m_graph = graph;
        return S_OK;
    }
    STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }
};
} // namespace

// A filter the graph cannot remove ends RemoveAllFilters with the failure (it used to be
// fetched again and again, for ever); the other filters are handled as before.
TEST_F(DSLibGraphTest, RemoveAllFiltersStopsAtAFilterThatWillNotLeave)
{
    CDSLibGraph graph;
    StickyFilter* sticky = new StickyFilter;
    // Added to the graph directly, since the filter is an object of the test with no class id to
    // create it from.
    ASSERT_EQ(S_OK, graph.GetGraph()->AddFilter(sticky, L"sticky"));
    IBaseFilter* renderer = nullptr;
    ASSERT_EQ(S_OK, graph.AddFilterByClsid(&renderer, CLSID_NullRenderer, nullptr));

    // On a thread of its own, so that a call that never returns can be reported; this
    // apartment's messages are served meanwhile (the graph may call back into it).
    HRESULT hr = S_OK;
    // A manual-reset event stays signalled, so the end of the call is seen even if it comes before
    // the wait starts. The thread writes hr before it sets the event, and the test reads hr after
    // the join.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread remover([&] {
        hr = graph.RemoveAllFilters();
        SetEvent(done);
    });
    bool ended = false;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms.
    for (DWORD start = GetTickCount(); !ended && GetTickCount() - start < kHangGuardMs;) {
        // Wakes for the event, for a message, or after 100 ms so that the time limit is looked at
        // again. Only WAIT_OBJECT_0 is the event; a waiting message returns WAIT_OBJECT_0 + 1.
        DWORD r = MsgWaitForMultipleObjects(1, &done, FALSE, 100, QS_ALLINPUT);
        ended = r == WAIT_OBJECT_0;
        MSG msg;
        // The queue is emptied completely, because the wait reacts to new input and not to
        // messages that were already there when the queue was last looked at.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    // A thread that hangs can be neither joined nor destroyed, as destroying a joinable
    // std::thread terminates the program. The process therefore leaves through _Exit, which runs
    // no destructors and flushes no streams.
    if (!ended) {
        std::fprintf(stderr, "RemoveAllFilters did not return (a filter that will not leave)\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    remover.join();
    CloseHandle(done);
    // The failure is the very code that the filter returned from JoinFilterGraph, passed through
    // the graph and the wrapper.
    EXPECT_EQ(E_ACCESSDENIED, hr);
    EXPECT_EQ(0, IsFilterInGraph(sticky, graph.GetGraph()));

    sticky->refuseToLeave = false;
    EXPECT_EQ(S_OK, graph.RemoveAllFilters());
    EXPECT_EQ(1, IsFilterInGraph(sticky, graph.GetGraph()));
    // Whichever of the two calls removed the renderer, it must be out by now.
    EXPECT_EQ(1, IsFilterInGraph(renderer, graph.GetGraph()));
    Release(renderer);
    sticky->Release();
}

// An ordinary file is classified by the subtype of its contents and resolves to its own path. The
// buffer for the resolved path is optional, as the last call shows.
TEST_F(DSLibGraphTest, PlainFileKindIsTheStreamSubtype)
{
    GUID kind = GUID_NULL;
    wchar_t resolved[MAX_PATH];
    std::wstring wav = ToneWavPath();
    ASSERT_EQ(S_OK, ClassifyMediaPath(wav.c_str(), &kind, resolved, MAX_PATH));
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_WAVE, kind)) << GetGuidName(kind);
    EXPECT_EQ(wav, resolved);
    EXPECT_TRUE(FAILED(ClassifyMediaPath(L"Z:\\nowhere\\missing.wav", &kind)));
}

// The list holds filters regardless of their graph, here one from each of two graphs. Removing an
// entry must take the filter out of the graph passed in and never out of a different one.
TEST_F(DSLibGraphTest, FilterListLeavesOtherGraphsAlone)
{
    CDSLibGraph mine;
    CDSLibGraph other;
    IBaseFilter* inMine = nullptr;
    IBaseFilter* inOther = nullptr;
    ASSERT_EQ(S_OK, mine.AddFilterByClsid(&inMine, CLSID_NullRenderer, L"a"));
    ASSERT_EQ(S_OK, CreateAndAddFilter(other.GetGraph(), &inOther, CLSID_NullRenderer, L"b"));
    // Unlike AddFilterByClsid, which makes up a name, this function insists on one. The checks
    // below need inOther to hold the filter from the call before.
    EXPECT_EQ(E_POINTER, CreateAndAddFilter(other.GetGraph(), &inOther, CLSID_NullRenderer, nullptr));

    CDSLibFilterList list;
    EXPECT_EQ(E_POINTER, list.Add(nullptr));
    ASSERT_EQ(S_OK, list.Add(inMine));
    ASSERT_EQ(S_OK, list.Add(inOther));
    EXPECT_EQ(2, list.Count());
    // Two entries have the indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_EQ(E_INVALIDARG, list.IsInputConnected(2, 0));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, list.IsInputConnected(0, 0));
    EXPECT_EQ(E_INVALIDARG, list.RemoveAt(5, mine.GetGraph()));

    // Listed but in the other graph: dropped from the list, left in its graph.
    ASSERT_EQ(S_OK, list.Remove(mine.GetGraph(), inOther));
    EXPECT_EQ(1, list.Count());
    EXPECT_EQ(0, IsFilterInGraph(inOther, other.GetGraph()));
    EXPECT_EQ(2, IsFilterInGraph(inOther, mine.GetGraph()));
    // The entry was dropped by the call before, so a second removal finds nothing and says so with
    // S_FALSE, not an error.
    EXPECT_EQ(S_FALSE, list.Remove(mine.GetGraph(), inOther));
    ASSERT_EQ(S_OK, list.RemoveAllFromGraph(mine.GetGraph()));
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ(1, IsFilterInGraph(inMine, mine.GetGraph()));
    Release(inMine);
    Release(inOther);
}

TEST_F(DSLibGraphTest, TextAndPathHelpers)
{
    wchar_t path[MAX_PATH] = L"C:\\Musik\\Lied.alt.wav";
    // The path is changed in place, and only what follows the last dot is replaced: .alt belongs
    // to the name and stays.
    ASSERT_EQ(S_OK, ReplaceFileExtension(path, L".mp3"));
    EXPECT_STREQ(L"C:\\Musik\\Lied.alt.mp3", path);
    // A folder part longer than a folder can be is refused and the path left alone (it used
    // to be split into a fixed buffer it overran).
    std::wstring tooLong = L"C:\\" + std::wstring(300, L'o') + L"\\Lied.wav";
    std::vector<wchar_t> buffer(tooLong.begin(), tooLong.end());
    // The copied range brings no terminator; the zeros supply it. The path has 3 + 300 + 9 = 312
    // characters, which leaves ample room in 1024, so the refusal comes from the length of the
    // folder and not from this buffer.
    buffer.resize(1024, L'\0');
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), ReplaceFileExtension(buffer.data(), L".mp3"));
    EXPECT_EQ(tooLong, buffer.data());
    char narrow[8];
    EXPECT_EQ(S_OK, ToNarrowFileApi(narrow, sizeof(narrow), L"Grüße"));
    // The literal is split because a hex escape takes all hex digits that follow: \xDFe would be
    // read as one number. The expected bytes are the Windows-1252 codes of the two letters.
    EXPECT_STREQ("Gr\xFC\xDF" "e", narrow);
    EXPECT_EQ(E_FAIL, ToNarrowFileApi(narrow, 0, L"x"));
    // Seven characters and the terminator need 8 bytes. With 3 the call fails and does not pass
    // off a shortened text as a success.
    EXPECT_EQ(E_FAIL, ToNarrowFileApi(narrow, 3, L"zu lang"));
    wchar_t wide[8];
    EXPECT_EQ(S_OK, ToWideFileApi(wide, 8, "Gr\xFC\xDF" "e"));
    EXPECT_STREQ(L"Grüße", wide);
    EXPECT_EQ(E_POINTER, ToWideFileApi(wide, 8, nullptr));
}
