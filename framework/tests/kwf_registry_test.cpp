// Registry access below the application key, the change watcher and the message pump.
#include "KWFRegistry.h"
#include "KWFTrace.h"
#include "kwf_test_util.h"

#include <gtest/gtest.h>

using namespace kwftest;

namespace {
// The same key that SetBasePath("SonvixTest", "KwfRegTests") yields, without the trailing
// backslash, so that raw API calls and the class reach the same values.
const char* kAppKey = "SOFTWARE\\SonvixTest\\KwfRegTests";

// The key and the trace file are shared by the whole suite, and so is the class's base path, which
// lasts for the process. The test that expects calls to fail without a base path therefore has to
// stay the first one that runs.
class KwfRegistry : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Clears what an aborted run may have left. The result is ignored because a missing key is
        // the normal case.
        RegDeleteTreeA(HKEY_CURRENT_USER, kAppKey);
        // Registry failures are traced in their own category: keep them in a file.
        s_traceFile = freshDir("kwf_reg") + "\\reg.txt";
        g_Trace.Init(KWF_TRACEMODE_ON | KWF_TRACEMODE_FILE, 2, KWF_TRACE_REGISTRY, s_traceFile.c_str(), 1024);
    }
    static void TearDownTestSuite() { RegDeleteTreeA(HKEY_CURRENT_USER, kAppKey); }
    // Reads the whole file anew, so a caller that wants only the new lines has to remember the
    // size beforehand and cut there.
    static std::string traced() { return readFile(s_traceFile); }
    static inline std::string s_traceFile;
};
}  // namespace

TEST_F(KwfRegistry, EntriesNeedTheBasePathWhichIsSetOnce)
{
    DWORD v = 0;
    CString s;
    // These three calls must come before the first SetBasePath in the process: with no base path
    // there is no key to address, and they fail for the user and the machine root alike.
    EXPECT_EQ(CKWFRegistry::GetUserEntry("", "x", &v), E_FAIL);
    EXPECT_EQ(CKWFRegistry::SetUserEntry("", "x", "y"), E_FAIL);
    EXPECT_EQ(CKWFRegistry::GetMachineEntry("", "x", &s), E_FAIL);
    EXPECT_EQ(CKWFRegistry::SetBasePath("SonvixTest", "KwfRegTests"), S_OK);
    // A second call reports success but changes nothing; the path read back next still holds the
    // first pair of names.
    EXPECT_EQ(CKWFRegistry::SetBasePath("Andere", "Namen"), S_OK);
    EXPECT_EQ(CKWFRegistry::GetBasePath(), "SOFTWARE\\SonvixTest\\KwfRegTests\\");
    EXPECT_EQ(CKWFRegistry::GetRootKeyName(HKEY_CLASSES_ROOT), "HKEY_CLASSES_ROOT");
}

TEST_F(KwfRegistry, ValuesRoundTripAndTypesAreChecked)
{
    // Repeated here so that the test also works when it is run alone through a filter. If the path
    // is already set, the call has no effect.
    CKWFRegistry::SetBasePath("SonvixTest", "KwfRegTests");
    ASSERT_EQ(CKWFRegistry::SetUserEntry("Trace", "Name", "C:\\Daten\\Größe.txt"), S_OK);
    // A number above the signed 32-bit range, to show that the full DWORD survives the round trip.
    ASSERT_EQ(CKWFRegistry::SetUserEntry("Trace", "Zahl", DWORD(0xFFFFFFFE)), S_OK);
    // An empty sub key name puts the value directly under the base path.
    ASSERT_EQ(CKWFRegistry::SetUserEntry("", "Oben", DWORD(3)), S_OK);
    // A null value name addresses the key's default value, which is read back below under the
    // empty name.
    ASSERT_EQ(CKWFRegistry::SetEntry(HKEY_CURRENT_USER, kAppKey, nullptr, "Vorgabe"), S_OK);
    CString s;
    DWORD v = 0;
    EXPECT_EQ(CKWFRegistry::GetUserEntry("Trace", "Name", &s), S_OK);
    EXPECT_STREQ(s, "C:\\Daten\\Größe.txt");
    EXPECT_EQ(CKWFRegistry::GetUserEntry("Trace", "Zahl", &v), S_OK);
    EXPECT_EQ(v, 0xFFFFFFFEu);
    EXPECT_EQ(CKWFRegistry::GetUserEntry("", "Oben", &v), S_OK);
    EXPECT_EQ(v, 3u);
    EXPECT_EQ(CKWFRegistry::GetEntry(HKEY_CURRENT_USER, kAppKey, "", &s), S_OK);
    EXPECT_STREQ(s, "Vorgabe");
    EXPECT_EQ(CKWFRegistry::SetEntry(HKEY_CURRENT_USER, nullptr, "a", DWORD(1)), E_INVALIDARG);
    EXPECT_EQ(CKWFRegistry::SetEntry(HKEY_CURRENT_USER, kAppKey, "a", static_cast<LPCSTR>(nullptr)), E_INVALIDARG);
    // A bare nullptr would fit the DWORD and the CString overload equally well; the cast selects
    // the one under test.
    EXPECT_EQ(CKWFRegistry::GetEntry(HKEY_CURRENT_USER, kAppKey, "a", static_cast<DWORD*>(nullptr)), E_INVALIDARG);

    // REG_EXPAND_SZ comes back unexpanded.
    HKEY key;
    // The key exists by now through SetUserEntry, and RegCreateKeyA then simply opens it. The raw
    // API is needed because the setters used above write only text and numbers, not these types
    // and lengths.
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, (std::string(kAppKey) + "\\Trace").c_str(), &key), ERROR_SUCCESS);
    const char expand[] = "%SystemRoot%\\trace.txt";
    // The size of the array counts the terminating zero, so this value is stored complete, unlike
    // the next one.
    RegSetValueExA(key, "Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expand), sizeof expand);
    // Stored without a terminator, and binary data.
    RegSetValueExA(key, "Roh", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcdef"), 3);
    RegSetValueExA(key, "Bin", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\x01\x02"), 2);
    RegCloseKey(key);
    EXPECT_EQ(CKWFRegistry::GetUserEntry("Trace", "Expand", &s), S_OK);
    EXPECT_STREQ(s, expand);
    // Only three bytes without a zero were stored, so the reader has to end the text itself and
    // must not run on into whatever follows the data.
    EXPECT_EQ(CKWFRegistry::GetUserEntry("Trace", "Roh", &s), S_OK);
    EXPECT_STREQ(s, "abc");

    // Wrong types fail without a trace line; missing keys and values are traced.
    size_t before = traced().size();
    EXPECT_EQ(CKWFRegistry::GetUserEntry("Trace", "Name", &v), E_FAIL);
    EXPECT_EQ(CKWFRegistry::GetUserEntry("Trace", "Zahl", &s), E_FAIL);
    EXPECT_EQ(CKWFRegistry::GetUserEntry("Trace", "Bin", &v), E_FAIL);
    EXPECT_EQ(traced().size(), before);
    // A missing key fails in RegOpenKeyEx, a missing value in RegQueryValueEx. Both give code 2,
    // ERROR_FILE_NOT_FOUND, so the function name in the trace line is what tells them apart.
    EXPECT_EQ(CKWFRegistry::GetUserEntry("Fehlt", "x", &v), E_FAIL);
    EXPECT_EQ(CKWFRegistry::GetUserEntry("Trace", "fehlt", &v), E_FAIL);
    // Cuts off what earlier calls traced, so the searches cannot succeed on an old line.
    std::string log = traced().substr(before);
    EXPECT_NE(log.find("###CKWFRegistry::GetEntry(HKEY_CURRENT_USER, SOFTWARE\\SonvixTest\\KwfRegTests\\Fehlt, x) "
                       "RegOpenKeyEx => 2\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("KwfRegTests\\Trace, fehlt) RegQueryValueEx => 2\r\n"), std::string::npos) << log;
}

// Runs the free functions with a default and CKWFRegistry::GetEntry over the same stored values,
// so that both have to agree on what counts as readable.
TEST_F(KwfRegistry, FunctionsWithDefaultsCheckTypeAndSize)
{
    std::string sub = std::string(kAppKey) + "\\Defaults";
    // Also creates the sub key, which RegOpenKeyExA below needs because it opens existing keys
    // only.
    ASSERT_TRUE(RegSetDwordValue(HKEY_CURRENT_USER, sub.c_str(), "D", 77));
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_WRITE, &key), ERROR_SUCCESS);
    RegSetValueExA(key, "S", 0, REG_SZ, reinterpret_cast<const BYTE*>("Text"), 5);
    // The length of 2 cuts the literal: "xy" is stored without a terminator, and the "z!" behind
    // it must not turn up in the result.
    RegSetValueExA(key, "Roh", 0, REG_SZ, reinterpret_cast<const BYTE*>("xyz!"), 2);
    RegSetValueExA(key, "Kurz", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\x05\x00"), 2);
    RegSetValueExA(key, "Lang", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\x01\x02\x03\x04\x05\x06\x07\x08"), 8);
    // The right type with the wrong size: only the size check turns these away.
    RegSetValueExA(key, "DKurz", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\x05\x00"), 2);
    RegSetValueExA(key, "DLang", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\x01\x02\x03\x04\x05\x06\x07\x08"), 8);
    RegCloseKey(key);

    // 9 and "def" are the defaults passed in, so a 9 or "def" in the table means that the stored
    // value is refused. No case may store one of these itself, or success and refusal would look
    // alike.
    struct Case {
        const char* name;
        DWORD dword;
        const char* text;
    } cases[] = {
        {"D", 77, "def"},        // a number is no text
        {"S", 9, "Text"},        // a text is no number
        {"Roh", 9, "xy"},        // no terminator stored
        {"Kurz", 9, "def"},      // two bytes are no DWORD
        {"Lang", 9, "def"},      // eight bytes neither
        {"DKurz", 9, "def"},     // a REG_DWORD of two bytes
        {"DLang", 9, "def"},     // a REG_DWORD of eight bytes
        {"fehlt", 9, "def"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RegGetDwordValue(HKEY_CURRENT_USER, sub.c_str(), c.name, 9), c.dword) << c.name;
        EXPECT_STREQ(RegGetStringValue(HKEY_CURRENT_USER, sub.c_str(), c.name, "def"), c.text) << c.name;
        // Starts at the default value so that one comparison covers both outcomes: a successful
        // read replaces it, a failed one has to leave it alone.
        DWORD read = 9;
        HRESULT hr = CKWFRegistry::GetEntry(HKEY_CURRENT_USER, sub.c_str(), c.name, &read);
        EXPECT_EQ(read, c.dword) << c.name;
        // Holds as success for "D" with its 77 and as failure for the remaining rows, whose
        // expected number is 9.
        EXPECT_EQ(SUCCEEDED(hr), c.dword != 9) << c.name;
    }
    EXPECT_EQ(RegGetDwordValue(HKEY_CURRENT_USER, "SOFTWARE\\SonvixTest\\gibtsnicht", "D", 4), 4u);
}

namespace {
// Hands the monitor's callback over to the test thread: the callback sets an event on which the
// test waits. With a blocking time it also keeps the monitor's thread busy, to try out Stop
// against a callback that does not return.
class Watcher : public CKwfRegKeyMonitor {
public:
    explicit Watcher(DWORD blockMs = 0) : m_blockMs(blockMs) {}
    // Stop has to come first, while the override and the event still exist. Left to the base class
    // destructor, the thread could still signal a closed handle.
    ~Watcher() override
    {
        Stop();
        CloseHandle(m_changed);
    }
    void OnKeyChanged() override
    {
        InterlockedIncrement(&m_count);
        // Signalled before the sleep, so the test learns of the callback while it is still
        // blocked.
        SetEvent(m_changed);
        if (m_blockMs)
            Sleep(m_blockMs);
    }
    // Stop may invalidate this handle, so a test that wants the exit code duplicates it
    // beforehand.
    HANDLE thread() const { return m_thread; }
    // Auto-reset: a successful wait consumes the signal, and the next wait needs a new change.
    HANDLE m_changed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    volatile LONG m_count = 0;
    DWORD m_blockMs;
};
}  // namespace

TEST_F(KwfRegistry, WatcherFiresOnAnOutsideChangeAndStopsPromptly)
{
    std::string sub = std::string(kAppKey) + "\\Watch";
    Watcher w;
    // The key does not exist yet. With false as the last argument Start fails on it; the same call
    // with true succeeds.
    EXPECT_EQ(w.Start(HKEY_CURRENT_USER, sub.c_str(), false, false), E_FAIL);
    ASSERT_EQ(w.Start(HKEY_CURRENT_USER, sub.c_str(), false, true), S_OK);
    // Another process changes a value (again, should the watcher not have been waiting yet).
    bool fired = false;
    // Writes 5, then 6, up to 9, a different number on each attempt, which is why the value check
    // after the loop accepts anything from 5 up.
    for (int attempt = 0; attempt < 5 && !fired; ++attempt) {
        std::string out;
        Process reg("reg.exe add \"HKCU\\" + sub + "\" /v Wert /t REG_DWORD /d " + std::to_string(5 + attempt) + " /f");
        ASSERT_TRUE(reg.started());
        ASSERT_EQ(reg.Finish(out), 0) << out;
        // The command has already ended here, so the two seconds are for the notification alone.
        fired = WaitForSingleObject(w.m_changed, 2000) == WAIT_OBJECT_0;
    }
    EXPECT_TRUE(fired);
    EXPECT_GE(RegGetDwordValue(HKEY_CURRENT_USER, sub.c_str(), "Wert", 0), 5u);
    // Stopping wakes the watcher, which ends by itself.
    HANDLE thread = nullptr;
    // A handle of the test's own stays valid whatever Stop does with the monitor's, so the end of
    // the thread and its exit code can still be read.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), w.thread(), GetCurrentProcess(), &thread, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    w.Stop();
    ASSERT_EQ(WaitForSingleObject(thread, 2000), WAIT_OBJECT_0);
    // Preset to the code of a forced end, so that the 0 checked below can only come from a thread
    // that returned by itself.
    DWORD code = 42;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(thread);
}

// The callback sleeps for five seconds, longer than Stop is willing to wait, so Stop has to end
// the thread by force.
TEST_F(KwfRegistry, StoppingABlockedWatcherTerminatesItWithCode42)
{
    std::string sub = std::string(kAppKey) + "\\Block";
    Watcher w(5000);
    ASSERT_EQ(w.Start(HKEY_CURRENT_USER, sub.c_str(), true, true), S_OK);
    bool fired = false;
    // A new number each time makes each write a real change; the first one also creates the sub
    // key.
    for (DWORD i = 0; i < 10 && !fired; ++i) {
        ASSERT_TRUE(RegSetDwordValue(HKEY_CURRENT_USER, (sub + "\\Kind").c_str(), "x", i));
        fired = WaitForSingleObject(w.m_changed, 1000) == WAIT_OBJECT_0;
    }
    // Without a callback in its sleep, the times measured below would say nothing.
    ASSERT_TRUE(fired);
    HANDLE thread = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), w.thread(), GetCurrentProcess(), &thread, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    DWORD start = GetTickCount();
    w.Stop();
    DWORD took = GetTickCount() - start;
    // Stop waits about a second before it uses force. The lower bound leaves room for the coarse
    // steps of GetTickCount; the upper one lies well below the five seconds that waiting for the
    // callback would take.
    EXPECT_GE(took, 900u);
    EXPECT_LT(took, 3000u);
    ASSERT_EQ(WaitForSingleObject(thread, 2000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 42u);
    CloseHandle(thread);
}

namespace {
LONG g_dispatched = 0;
// Counts only the messages that are really dispatched to the window, which shows whether the pump
// took them from the queue.
LRESULT CALLBACK CountingProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_APP)
        ++g_dispatched;
    return DefWindowProcA(wnd, msg, wp, lp);
}
}  // namespace

TEST_F(KwfRegistry, PumpWaitingMessagesHonoursTheTimeOutAndKeepsWmQuit)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KwfPumpTest";
    RegisterClassA(&wc);
    HWND wnd = CreateWindowA("KwfPumpTest", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(wnd, nullptr);
    MSG msg;
    // Empties the queue of what creating the window left there, so that the pump finds just the
    // posted messages.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    for (int i = 0; i < 3; ++i)
        PostMessageA(wnd, WM_APP, 0, 0);
    // With a time limit of zero nothing is dispatched; the three messages stay queued for the next
    // call.
    PumpWaitingMessages(nullptr, 0);
    EXPECT_EQ(g_dispatched, 0);
    // The largest DWORD as the limit leaves time for the whole queue, so the counter goes from 0
    // to 3.
    PumpWaitingMessages(nullptr, DWORD(-1));
    EXPECT_EQ(g_dispatched, 3);

    PostMessageA(wnd, WM_APP, 0, 0);
    // Windows hands out WM_QUIT only after the posted messages, so the WM_APP before it is still
    // dispatched and the count reaches 4.
    PostQuitMessage(7);
    PumpWaitingMessages(nullptr, DWORD(-1));
    EXPECT_EQ(g_dispatched, 4);
    // The quit request is still there for the caller's loop.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    // The exit code has to survive as well: a pump that posts the quit request again must pass on
    // the original wParam.
    EXPECT_EQ(msg.wParam, 7u);
    DestroyWindow(wnd);
}
