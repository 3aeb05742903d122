// Trace engine: line layout, sinks, rotation, defaults and two processes on one file set.
#include "KWFRegistry.h"
#include "KWFTrace.h"
#include "kwf_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

using namespace kwftest;

namespace {
// Collects what reaches the debugger output: OutputDebugString raises
// DBG_PRINTEXCEPTION_C, which a debugger (here: a vectored handler) consumes.
class DebugCapture {
public:
    // s_self is set before the handler is registered, because the handler ignores debugger output
    // while it is null. There is one s_self for the process, so only one capture may exist at a
    // time.
    DebugCapture()
    {
        s_self = this;
        m_handler = AddVectoredExceptionHandler(1, Handler);
    }
    // The reverse order of the constructor: the handler goes first, then the pointer it reads.
    ~DebugCapture()
    {
        RemoveVectoredExceptionHandler(m_handler);
        s_self = nullptr;
    }
    // Returns a copy taken under the lock, so a test can look at it while other threads still
    // trace. The list is never cleared; tests compare sizes or count on from earlier pieces.
    std::vector<std::string> pieces()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pieces;
    }

private:
    // Runs on the thread that called OutputDebugString. Any other exception is passed on to the
    // next handler, so real faults still surface.
    static LONG CALLBACK Handler(EXCEPTION_POINTERS* info)
    {
        if (info->ExceptionRecord->ExceptionCode != DBG_PRINTEXCEPTION_C || !s_self)
            return EXCEPTION_CONTINUE_SEARCH;
        // For this exception ExceptionInformation[1] is the address of the ANSI text. It belongs
        // to the caller, hence the copy into m_pieces.
        const char* text = reinterpret_cast<const char*>(info->ExceptionRecord->ExceptionInformation[1]);
        std::lock_guard<std::mutex> lock(s_self->m_lock);
        s_self->m_pieces.emplace_back(text ? text : "");
        // Tells the system the exception is dealt with: OutputDebugString returns to its caller as
        // it would under a debugger.
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    static inline DebugCapture* s_self = nullptr;
    void* m_handler;
    std::mutex m_lock;
    std::vector<std::string> m_pieces;
};

std::string joined(const std::vector<std::string>& pieces)
{
    std::string all;
    for (const auto& p : pieces)
        all += p;
    return all;
}

const char* kPrefix = "kwf_trace_tests: ";
const char* kProfile = "KwfTraceTests";
const char* kProfileKey = "SOFTWARE\\SonvixTest\\KwfTraceTests";

// The trace viewer: a window of class "Trace-TraceWindow" on a thread of its own.
class TraceViewer {
public:
    // The thread starts in the constructor body, when all members exist, also those declared after
    // m_thread. Waiting for m_ready makes sure that m_wnd is set and the window can be found by
    // the time a test goes on.
    explicit TraceViewer(DWORD hangMs = 0) : m_hangMs(hangMs)
    {
        m_thread = std::thread([this] { Run(); });
        WaitForSingleObject(m_ready, kHangGuardMs);
    }
    // WM_CLOSE has to be posted to end the message loop, since a window can only be destroyed by
    // its own thread. The join comes before the handle and the members go, because Run and WndProc
    // use them.
    ~TraceViewer()
    {
        PostMessageA(m_wnd, WM_CLOSE, 0, 0);
        m_thread.join();
        CloseHandle(m_ready);
    }
    std::vector<std::pair<ULONG_PTR, std::string>> received()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_received;
    }
    // Posted, not sent, so the caller returns at once while the viewer's thread sleeps for
    // m_hangMs and answers no messages.
    void hang() { PostMessageA(m_wnd, WM_APP, 0, 0); }

private:
    // The user data is still null for messages that arrive during CreateWindowA; those fall
    // through to DefWindowProcA.
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        auto* self = reinterpret_cast<TraceViewer*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
        if (msg == WM_COPYDATA && self) {
            auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lp);
            std::lock_guard<std::mutex> lock(self->m_lock);
            // The data of WM_COPYDATA is valid only while the message is handled, so it is copied
            // with its given length, not up to a terminator.
            self->m_received.emplace_back(cds->dwData, std::string(static_cast<const char*>(cds->lpData), cds->cbData));
            return TRUE;
        }
        if (msg == WM_APP && self) {
            Sleep(self->m_hangMs);
            return 0;
        }
        if (msg == WM_CLOSE) {
            DestroyWindow(wnd);
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcA(wnd, msg, wp, lp);
    }
    // The window is created here, not in the constructor, because its messages go to the thread
    // that created it. The user data is set before m_ready is signalled; otherwise the first
    // WM_COPYDATA could be lost.
    void Run()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = WndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Trace-TraceWindow";
        RegisterClassA(&wc);
        m_wnd = CreateWindowA("Trace-TraceWindow", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(m_wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetEvent(m_ready);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
        // Frees the class name, so that the next viewer in this process registers it with its own
        // window procedure anew.
        UnregisterClassA("Trace-TraceWindow", wc.hInstance);
    }
    DWORD m_hangMs;
    HANDLE m_ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HWND m_wnd = nullptr;
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<std::pair<ULONG_PTR, std::string>> m_received;
};
}  // namespace

// Runs first: the state from static construction up to reading the settings, then the
// defaults, which write nothing at all.
TEST(KwfTrace, EverythingGoesToTheDebuggerUntilTheDefaultsAreRead)
{
    DebugCapture capture;
    // No Init and no ReadSettings has been called here yet: category 0x40 must get through with
    // the state from static construction alone. Another test running before this one in the same
    // process could change g_Trace.
    TraceMessage(g_Trace, 0x40, "frueh %d\n", 1);
    EXPECT_EQ(joined(capture.pieces()).find("frueh 1\n") != std::string::npos, true) << joined(capture.pieces());

    // With the key gone ReadSettings finds no stored values and has to fall back to its defaults.
    RegDeleteTreeA(HKEY_CURRENT_USER, kProfileKey);
    CKWFRegistry::SetBasePath("SonvixTest", kProfile);
    ASSERT_EQ(CKWFTrace::ReadSettings(), S_OK);
    EXPECT_EQ(g_Trace.TraceFlag, 0u);
    EXPECT_EQ(g_Trace.TraceMode, 5);
    EXPECT_EQ(g_Trace.m_fileCount, 10u);
    EXPECT_EQ(g_Trace.m_fileSizeKB, 1024);
    EXPECT_NE(g_Trace.m_rotationCounter, nullptr);
    // The defaults were written back.
    std::string key = std::string(kProfileKey) + "\\Trace";
    // The fallback 99 differs from each expected value, so a value that was not written back fails
    // the check.
    EXPECT_EQ(RegGetDwordValue(HKEY_CURRENT_USER, key.c_str(), "TraceMode", 99), 5u);
    EXPECT_EQ(RegGetDwordValue(HKEY_CURRENT_USER, key.c_str(), "TraceFileCount", 99), 10u);
    CString name = RegGetStringValue(HKEY_CURRENT_USER, key.c_str(), "TraceFileName", "");
    // Only the last 16 characters are compared, \Trace (6) and \trace.txt (10), because the folder
    // before them depends on the machine.
    EXPECT_EQ(name.Right(16), "\\Trace\\trace.txt") << (LPCSTR)name;

    // Mode 5 has the debugger on, but TraceFlag 0 lets no category through. The count of pieces
    // must therefore stay as it is, even for KWF_TRACE_ERRORS and a failed result.
    size_t before = capture.pieces().size();
    TraceMessage(g_Trace, KWF_TRACE_ERRORS, "spaet\n");
    TraceHResult(g_Trace, KWF_TRACE_ERRORS, "x.cpp", 1, E_FAIL);
    EXPECT_EQ(capture.pieces().size(), before);
    EXPECT_FALSE(fileExists((LPCSTR)name));
}

TEST(KwfTrace, LinesCarryPrefixAndIndentationAndOnlyTheFirstTheStamp)
{
    std::string dir = freshDir("kwf_lines");
    CKWFTrace t;
    t.Init(KWF_TRACEMODE_ON | KWF_TRACEMODE_FILE, 3, 0xFFFFFFFF, (dir + "\\t.txt").c_str(), 64);
    // An indentation of 2 puts two blanks after the prefix of each line. It is a global, so it is
    // set back to 0 before the next text.
    g_nTraceIndent = 2;
    TraceMessage(t, 1, "eins\nzwei %d\ndrei\n", 2);
    g_nTraceIndent = 0;
    TraceMessage(t, 1, "a\r\n\nohne Zeilenende");
    // The percent sign sits in an argument here, and in the next call in a text given to Write
    // directly; neither may be taken as a format.
    TraceMessage(t, 1, "%s", "100% roh\n");
    t.Write("%d nicht formatiert\n");

    auto lines = splitLines(readFile(dir + "\\t.txt"));
    // Seven lines from four calls: three from the first, "a" and the empty line from the second,
    // then "ohne Zeilenende" with the whole third text behind it, then the text from Write.
    ASSERT_EQ(lines.size(), 7u);
    std::regex first(std::string("^") + kPrefix + "  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} eins\r\n$");
    EXPECT_TRUE(std::regex_match(lines[0], first)) << lines[0];
    EXPECT_EQ(lines[1], std::string(kPrefix) + "  zwei 2\r\n");
    EXPECT_EQ(lines[2], std::string(kPrefix) + "  drei\r\n");
    EXPECT_EQ(lines[3].substr(lines[3].size() - 4), " a\r\n");
    EXPECT_EQ(lines[4], std::string(kPrefix) + "\r\n");
    // A text without a final line feed gets none; the next text follows on that line.
    EXPECT_EQ(lines[5].substr(0, strlen(kPrefix) + 15), std::string(kPrefix) + "ohne Zeilenende");
    EXPECT_NE(lines[5].find("100% roh\r\n"), std::string::npos);
    EXPECT_NE(lines[6].find("%d nicht formatiert\r\n"), std::string::npos);
}

TEST(KwfTrace, ModeBitsSelectTheSinks)
{
    // Bit 1 switches tracing on, bit 2 is the file, bit 4 the debugger. Hence 6 writes nothing
    // although both sinks are chosen, and 1 writes nothing because no sink is.
    struct Case {
        int mode;
        bool file, debugger;
    } cases[] = {{3, true, false}, {5, false, true}, {7, true, true}, {6, false, false}, {1, false, false}};
    for (const Case& c : cases) {
        std::string dir = freshDir("kwf_modes");
        CKWFTrace t;
        // The mask 0x0F lets category 8 through and holds back 0x10000.
        t.Init(c.mode, 2, 0x0F, (dir + "\\m.txt").c_str(), 64);
        DebugCapture capture;
        TraceMessage(t, 8, "Modus %d\n", c.mode);
        TraceMessage(t, 0x10000, "nicht in der Maske\n");
        // The mask now admits 0x10000, so only m_initialised being 0 can hold back the next text.
        t.TraceFlag = 0x10000;
        t.m_initialised = 0;
        TraceMessage(t, 0x10000, "nicht initialisiert\n");
        std::string file = readFile(dir + "\\m.txt");
        std::string dbg = joined(capture.pieces());
        EXPECT_EQ(file.find("Modus") != std::string::npos, c.file) << c.mode;
        EXPECT_EQ(dbg.find("Modus") != std::string::npos, c.debugger) << c.mode;
        // Both texts that must be held back contain "nicht" and the wanted one does not, so one
        // search covers the two.
        EXPECT_EQ(file.find("nicht"), std::string::npos);
        EXPECT_EQ(dbg.find("nicht"), std::string::npos);
    }
}

TEST(KwfTrace, TraceHResultWritesFailuresOnly)
{
    std::string dir = freshDir("kwf_hr");
    CKWFTrace t;
    t.Init(3, 2, 0xFFFFFFFF, (dir + "\\h.txt").c_str(), 64);
    EXPECT_EQ(TraceHResult(t, 1, "a.cpp", 1, S_OK), S_OK);
    EXPECT_EQ(TraceHResult(t, 1, "a.cpp", 2, S_FALSE), S_FALSE);
    // Success codes, S_FALSE among them, must not even create the file.
    EXPECT_FALSE(fileExists(dir + "\\h.txt"));
    // The path holds a "%s" on purpose: a file name used as part of a format string would come out
    // changed or read a missing argument.
    EXPECT_EQ(TraceHResult(t, 1, "c:\\src\\100%s.cpp", 77, E_ACCESSDENIED), E_ACCESSDENIED);
    auto lines = splitLines(readFile(dir + "\\h.txt"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" c:\\src\\100%s.cpp(77) : error 0x80070005: "), std::string::npos) << lines[0];
    EXPECT_GT(lines[0].size(), strlen(kPrefix) + 60) << "system text missing";

    // Ten bytes are just enough for "<unknown>", nine characters and the terminator.
    char buf[10];
    EXPECT_STREQ(FormatSystemMessage(0xDEADBEEF, buf, sizeof buf), "<unknown>");
}

// The system's texts come on one line: no line end, no control character, no blank at either
// end, the words of the text's first line kept; a code the system does not know says so.
TEST(KwfTrace, SystemTextsComeOnOneLine)
{
    const struct {
        DWORD code;
        const char* what;
    } codes[] = {
        {ERROR_DISK_FULL, "disk full"},
        {ERROR_HANDLE_DISK_FULL, "disk full (handle)"},
        {ERROR_ACCESS_DENIED, "access denied"},
        {ERROR_WRONG_DISK, "a text with inserts"},
        {ERROR_MR_MID_NOT_FOUND, "a text with inserts"},
        {DWORD(E_ACCESSDENIED), "a result code"},
        {0xDEADBEEF, "unknown"},
    };
    for (const auto& c : codes) {
        SCOPED_TRACE(c.what);
        char raw[512] = "";
        // The expected text is asked from the system itself, so the test works in any system
        // language. FORMAT_MESSAGE_IGNORE_INSERTS leaves placeholders such as %1 in the text;
        // without it they would need arguments that are not there.
        const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.code,
                                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), raw, sizeof raw, nullptr);
        char text[512];
        const std::string got = FormatSystemMessage(c.code, text, sizeof text);
        // The system may lack a text for a code in the table; then the answer for unknown codes is
        // the right one and there is nothing more to compare.
        if (n == 0) {
            EXPECT_EQ(got, "<unknown>");
            continue;
        }
        ASSERT_FALSE(got.empty());
        // The cast matters: an umlaut is a negative number in a signed char and would count as
        // smaller than 0x20.
        for (char ch : got)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
                << "control character " << int(static_cast<unsigned char>(ch)) << " in \"" << got << "\"";
        EXPECT_NE(got.front(), ' ') << got;
        EXPECT_NE(got.back(), ' ') << got;
        // The raw text up to its first line end. rfind with position 0 then only tests whether the
        // cleaned text starts with it.
        const std::string firstLine(raw, std::strcspn(raw, "\r\n"));
        EXPECT_EQ(got.rfind(firstLine, 0), 0u) << "\"" << got << "\" from \"" << raw << "\"";
    }
    // Texts of any source, cleaned in place.
    const struct {
        const char *in, *out;
    } texts[] = {
        {"Datentr\xe4ger voll.\r\n", "Datentr\xe4ger voll."},
        {"Zeile eins\r\nZeile zwei\r\n\r\n", "Zeile eins Zeile zwei"},
        {" \tMa\xdf\x7f\n", "Ma\xdf"},
        {"\r\n", ""},
        {"", ""},
    };
    for (const auto& t : texts) {
        // Cleaning needs a writable buffer, hence the copy. The string keeps its old size
        // afterwards, so the returned pointer is compared as a C string.
        std::string text = t.in;
        EXPECT_STREQ(CleanSystemText(text.data()), t.out) << "\"" << t.in << "\"";
    }
}

TEST(KwfTrace, RotationReusesTheOldFilesInTurn)
{
    std::string dir = freshDir("kwf_rot");
    CKWFTrace t;
    t.Init(3, 10, 0xFFFFFFFF, (dir + "\\trace.txt").c_str(), 1);
    // A count of 10 is the current file and nine old ones, numbered 1 to 9. 0 gives 1 as well, and
    // 10 starts again at 1.
    EXPECT_EQ(t.GetRotationName(0), (dir + "\\trace.1.txt").c_str());
    EXPECT_EQ(t.GetRotationName(9), (dir + "\\trace.9.txt").c_str());
    EXPECT_EQ(t.GetRotationName(10), (dir + "\\trace.1.txt").c_str());

    // Count 2: every rotation goes to the single old file.
    t.Init(3, 2, 0xFFFFFFFF, (dir + "\\trace.txt").c_str(), 1);
    std::string filler(600, 'f');
    for (int i = 0; i < 6; ++i)
        TraceMessage(t, 1, "%d %s\n", i, filler.c_str());
    EXPECT_TRUE(fileExists(dir + "\\trace.1.txt"));
    EXPECT_FALSE(fileExists(dir + "\\trace.2.txt"));
    std::string old = readFile(dir + "\\trace.1.txt"), cur = readFile(dir + "\\trace.txt");
    EXPECT_NE(old.find(" 3 f"), std::string::npos);  // written when the file was over 1 KB
    EXPECT_NE(cur.find(" 5 f"), std::string::npos);
    EXPECT_EQ(cur.find(" 3 f"), std::string::npos);

    // A new trace object resumes after the newest old file.
    CloseHandle(CreateFileA((dir + "\\trace.5.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    CKWFTrace resumed;
    resumed.Init(3, 10, 0xFFFFFFFF, (dir + "\\trace.txt").c_str(), 1);
    EXPECT_EQ(*resumed.m_rotationCounter, 6);
}

TEST(KwfTrace, AFileNameTooLongToSplitHasNoRotationName)
{
    // A folder part longer than any folder name: no rotation name (it used to be split
    // into fixed buffers it overran).
    std::string name = "C:\\" + std::string(300, 'o') + "\\trace.txt";
    CKWFTrace t;
    t.Init(3, 10, 0xFFFFFFFF, name.c_str(), 1);
    // The empty string is the sign for "no name". Nothing is traced here; the names alone are
    // asked for.
    EXPECT_TRUE(t.GetRotationName(1).IsEmpty());
    EXPECT_TRUE(t.GetRotationName(9).IsEmpty());
}

// While another process holds the trace mutex, every write waits for it, times out and
// goes ahead: the threads of this process still take turns on the file (every line
// arrives, whole), instead of sharing one handle.
TEST(KwfTrace, WritesAfterTheMutexTimedOutStillTakeTurns)
{
    std::string dir = freshDir("kwf_timeout");
    CKWFTrace t;
    t.Init(KWF_TRACEMODE_ON | KWF_TRACEMODE_FILE, 3, 0xFFFFFFFF, (dir + "\\t.txt").c_str(), 4096);
    // This has to be the very mutex the tracer waits for. With another name the writers would
    // never time out and the case under test would not arise.
    std::string name = "Global\\kwf_trace_tests.exe MUTEX_KWFTRACE";
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr), release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // A mutex belongs to a thread, and its owner can take it again without waiting. A thread that
    // does no tracing therefore holds it in place of the other process, and the same thread has to
    // release it.
    std::thread holder([&] {
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
        if (!mutex)
            mutex = CreateMutexA(nullptr, FALSE, name.c_str());
        WaitForSingleObject(mutex, kHangGuardMs);
        SetEvent(held);
        WaitForSingleObject(release, kHangGuardMs);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    ASSERT_EQ(WaitForSingleObject(held, kHangGuardMs), WAIT_OBJECT_0) << "the trace mutex could not be taken";
    // 24 lines of about 1550 bytes are some 37 KB, far below the limit of 4096 KB: nothing rotates
    // and one file must hold them all.
    const int threads = 8, rounds = 3;
    std::string filler(1500, 'x');
    std::vector<std::thread> writers;
    for (int w = 0; w < threads; ++w)
        writers.emplace_back([&, w] {
            for (int r = 0; r < rounds; ++r)
                TraceMessage(t, 1, "W%d R%d %s\n", w, r, filler.c_str());
        });
    for (auto& w : writers)
        w.join();
    // Released only after the last writer has ended, so that no write gets the mutex in the normal
    // way.
    SetEvent(release);
    holder.join();
    CloseHandle(held);
    CloseHandle(release);

    // Anchored at both ends with exactly 1500 x, so a line with another one written into it does
    // not match. One digit each is enough for 8 threads and 3 rounds.
    std::regex line(std::string("^") + kPrefix + "\\S+ \\S+ W(\\d) R(\\d) x{1500}\r\n$");
    std::set<std::string> seen;
    for (const auto& l : splitLines(readFile(dir + "\\t.txt"))) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << "torn line: " << l.substr(0, 80);
        // Thread and round make the key, "72" for the last one. A line written twice counts once
        // and cannot make up for a lost one.
        seen.insert(m[1].str() + m[2].str());
    }
    EXPECT_EQ(seen.size(), size_t(threads * rounds)) << "lines were lost";
}

// After the mutex timed out, another process may be writing its own line just then: the
// file it holds for that moment is waited for, so this process's line is not dropped.
TEST(KwfTrace, AWriteWithoutTheMutexWaitsOutAnotherWritersOpenFile)
{
    std::string dir = freshDir("kwf_busy");
    std::string file = dir + "\\t.txt";
    CKWFTrace t;
    t.Init(KWF_TRACEMODE_ON | KWF_TRACEMODE_FILE, 3, 0xFFFFFFFF, file.c_str(), 4096);
    std::string name = "Global\\kwf_trace_tests.exe MUTEX_KWFTRACE";
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr), release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
        if (!mutex)
            mutex = CreateMutexA(nullptr, FALSE, name.c_str());
        WaitForSingleObject(mutex, kHangGuardMs);
        SetEvent(held);
        WaitForSingleObject(release, kHangGuardMs);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    ASSERT_EQ(WaitForSingleObject(held, kHangGuardMs), WAIT_OBJECT_0) << "the trace mutex could not be taken";
    // The other writer: the file open for writing (read sharing only, as a trace writer has it)
    // from just before this write's mutex wait ends until 100 ms after.
    HANDLE other = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    std::thread closer([&] {
        // The mutex wait of about 1000 ms plus 100 ms: the write's first attempt to open the file
        // meets a sharing violation and has to be repeated.
        Sleep(1100);
        CloseHandle(other);
    });
    TraceMessage(t, 1, "nach dem Warten\n");
    closer.join();
    SetEvent(release);
    holder.join();
    CloseHandle(held);
    CloseHandle(release);
    EXPECT_NE(readFile(file).find("nach dem Warten"), std::string::npos) << "the line was dropped";
}

TEST(KwfTrace, DebuggerSinkSplitsLongTextsAndFeedsTheViewer)
{
    DebugCapture capture;
    CFileTrace sink;
    std::string text(2500, 'z');
    sink.Write(text.c_str(), UINT(text.size()));
    auto pieces = capture.pieces();
    // 2500 characters are cut at 1000 and 2000. A cut piece gets a line feed of its own; the last
    // piece goes out as it is.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], std::string(1000, 'z') + "\n");
    EXPECT_EQ(pieces[1], std::string(1000, 'z') + "\n");
    EXPECT_EQ(pieces[2], std::string(500, 'z'));

    // Line breaks end pieces early; carriage returns before a piece are skipped.
    std::string lines = std::string(300, 'a') + "\r\n" + std::string(1200, 'b') + "\n" + "ende";
    sink.Write(lines.c_str(), UINT(lines.size()));
    pieces = capture.pieces();
    // Counted on from the first three pieces. After the 300 a, 1205 characters are left, with no
    // line break in the first 1000, so they are cut at 1000. The remaining 205 fit into one piece
    // and keep their line feed inside.
    ASSERT_EQ(pieces.size(), 6u);
    EXPECT_EQ(pieces[3], std::string(300, 'a') + "\n");
    EXPECT_EQ(pieces[4], std::string(1000, 'b') + "\n");
    EXPECT_EQ(pieces[5], std::string(200, 'b') + "\nende");
    sink.Write(nullptr, 0);
    EXPECT_EQ(capture.pieces().back(), "########## EMPTY STRING ##########\n");

    // Through the installed sink: the viewer window gets the whole text once.
    TraceViewer viewer;
    InstallTraceSink();
    CKWFTrace t;
    t.Init(5, 2, 0xFFFFFFFF, nullptr, 0);
    TraceMessage(t, 1, "%s\n", text.c_str());
    RemoveTraceSink();
    auto got = viewer.received();
    // One message for a text that takes several debugger pieces: the viewer gets it uncut, with
    // the prefix at its start.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 0x16F9D3Fu);
    EXPECT_NE(got[0].second.find(text + "\n"), std::string::npos);
    EXPECT_EQ(got[0].second.substr(0, strlen(kPrefix)), kPrefix);
}

TEST(KwfTrace, AHungViewerDoesNotStallTheTracers)
{
    TraceViewer viewer(1500);
    viewer.hang();
    // Gives the viewer time to take the message and fall asleep. Around 1400 ms of its 1500 are
    // then left, so a tracer that waited for it to wake would miss the limit of 1200 below.
    Sleep(100);
    InstallTraceSink();
    CKWFTrace t;
    t.Init(5, 2, 0xFFFFFFFF, nullptr, 0);
    DWORD start = GetTickCount();
    TraceMessage(t, 1, "an einen haengenden Betrachter\n");
    DWORD took = GetTickCount() - start;
    RemoveTraceSink();
    EXPECT_LT(took, 1200u);
}

TEST(KwfTrace, TwoProcessesWithTwoThreadsShareOneRotatingFileSet)
{
    std::string dir = freshDir("kwf_mp");
    const char* key = "SOFTWARE\\SonvixTest\\KwfTraceMP\\Trace";
    RegDeleteTreeA(HKEY_CURRENT_USER, "SOFTWARE\\SonvixTest\\KwfTraceMP");
    // The helper processes get their settings through the registry, under the profile name passed
    // on their command line: file sink only, every category, 32 KB a file, the current file and
    // two old ones.
    ASSERT_TRUE(RegSetDwordValue(HKEY_CURRENT_USER, key, "TraceMode", 3));
    ASSERT_TRUE(RegSetDwordValue(HKEY_CURRENT_USER, key, "TraceFlag", 0xFFFFFFFF));
    ASSERT_TRUE(RegSetDwordValue(HKEY_CURRENT_USER, key, "TraceFileSize", 32));
    ASSERT_TRUE(RegSetDwordValue(HKEY_CURRENT_USER, key, "TraceFileCount", 3));
    std::string file = dir + "\\mp.txt";
    ASSERT_EQ(CKWFRegistry::SetEntry(HKEY_CURRENT_USER, key, "TraceFileName", file.c_str()), S_OK);

    const int perThread = 400;
    std::string cmd = "\"" + binDir() + "kwf_test_helper.exe\" trace KwfTraceMP ";
    // Both processes start tracing together.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "KwfTraceGo");
    Process a(cmd + "A " + std::to_string(perThread)), b(cmd + "B " + std::to_string(perThread));
    ASSERT_TRUE(a.started() && b.started());
    Sleep(500);
    SetEvent(go);
    std::string outA, outB;
    ASSERT_EQ(a.Finish(outA), 0) << outA;
    ASSERT_EQ(b.Finish(outB), 0) << outB;
    CloseHandle(go);

    // Oldest first by modification time.
    std::vector<std::string> files = {dir + "\\mp.1.txt", dir + "\\mp.2.txt"};
    for (const auto& f : files)
        ASSERT_TRUE(fileExists(f)) << f;
    EXPECT_FALSE(fileExists(dir + "\\mp.3.txt"));
    // Rotation reuses the numbers in turn, so the number does not tell the age and mp.2.txt can be
    // older than mp.1.txt. The write time does; its two halves are joined to one 64 bit number for
    // comparing.
    auto mtime = [](const std::string& f) {
        WIN32_FILE_ATTRIBUTE_DATA d;
        GetFileAttributesExA(f.c_str(), GetFileExInfoStandard, &d);
        return (ULONGLONG(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
    };
    std::sort(files.begin(), files.end(), [&](auto& x, auto& y) { return mtime(x) < mtime(y); });
    files.push_back(file);

    std::regex line("^kwf_test_helper: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ([AB]T[01]) #(\\d+) x{40}\r\n$");
    std::map<std::string, std::vector<int>> seqs;
    size_t total = 0;
    for (const auto& f : files) {
        std::string data = readFile(f);
        // The size is checked before a write, so a file may pass 32768 bytes by its last line. A
        // line has at most 92 bytes here; 200 leaves room.
        EXPECT_LE(data.size(), 32768u + 200u) << f;
        for (const auto& l : splitLines(data)) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(l, m, line)) << "torn line in " << f << ": " << l;
            seqs[m[1]].push_back(std::stoi(m[2]));
            ++total;
        }
    }
    // Each writer's surviving lines are its newest ones, complete and in order.
    ASSERT_EQ(seqs.size(), 4u);
    bool reused = false;
    for (auto& [writer, s] : seqs) {
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.back(), perThread - 1) << writer;
        // Rotation throws away whole files, the oldest first, so only the start of a writer's
        // numbers may be missing. With the files read oldest first, every step must be exactly 1
        // up to 399.
        for (size_t i = 1; i < s.size(); ++i)
            ASSERT_EQ(s[i], s[i - 1] + 1) << writer << ": lost or reordered line";
        // A first number above 0 means that the writer's earliest lines were in a file since
        // overwritten.
        reused |= s.front() > 0;
    }
    EXPECT_TRUE(reused) << "the old files were never reused";
    // 1600 lines of about 92 bytes are some 147,000 bytes, while three files hold about 98,000, so
    // part of them has to be gone.
    EXPECT_LT(total, size_t(4 * perThread));
}
