// The application's start against real processes: one instance takes over what a second
// start hands it, start-up probes and command line, help lookup, and a remembered message
// box answer kept across two runs. The probe program logs what it sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kwf_app_test_res.h"
#include "kwf_test_util.h"
#include "res/KWFResource.h"
#include "uidriver.h"

namespace {

// The bound of every wait on a process, a window or a log line: only a hang reaches it.
constexpr DWORD kBound = uid::kHangGuardMs;

const char kUserKey[] = "Software\\SonvixTest\\KwfAppProbe";
const char kMachineKey[] = "SOFTWARE\\SonvixTest\\KwfAppProbe";

std::string ProbePath() { return kwftest::binDir() + "kwf_app_probe.exe"; }

// A probe process started with a mode, a log and arguments.
struct Probe {
    PROCESS_INFORMATION pi{};
    bool started = false;

    Probe(const std::string& exe, const std::string& args, const std::string& log, const std::string& mode,
          const std::string& splash = "")
    {
        ::SetEnvironmentVariableA("KWF_PROBE_LOG", log.c_str());
        ::SetEnvironmentVariableA("KWF_PROBE_MODE", mode.c_str());
        ::SetEnvironmentVariableA("KWF_PROBE_SPLASH", splash.empty() ? nullptr : splash.c_str());
        std::string cmd = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
        STARTUPINFOA si{sizeof si};
        started = ::CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != 0;
    }
    ~Probe()
    {
        if (!started)
            return;
        if (::WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
            ::TerminateProcess(pi.hProcess, 99);
        ::CloseHandle(pi.hProcess);
        ::CloseHandle(pi.hThread);
    }
    // Waits (bounded) for the end; true when it ended.
    bool WaitEnd(DWORD ms) { return started && ::WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0; }
    bool Running() { return started && ::WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; }
};

std::vector<std::string> LogLines(const std::string& log)
{
    std::vector<std::string> lines;
    for (std::string l : kwftest::splitLines(kwftest::readFile(log))) {
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
            l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

int CountLines(const std::string& log, const std::string& line)
{
    int n = 0;
    for (const std::string& l : LogLines(log))
        n += l == line;
    return n;
}

bool WaitForLine(const std::string& log, const std::string& line, DWORD ms)
{
    return uid::WaitUntil([&] { return CountLines(log, line) > 0; }, ms);
}

std::string FirstWithPrefix(const std::string& log, const std::string& prefix)
{
    for (const std::string& l : LogLines(log))
        if (l.rfind(prefix, 0) == 0)
            return l;
    return "";
}

// Runs the probe to its end (bounded) and returns its log.
std::vector<std::string> RunToEnd(const std::string& exe, const std::string& args, const std::string& mode,
                                  const std::string& log)
{
    ::DeleteFileA(log.c_str());
    Probe p(exe, args, log, mode);
    EXPECT_TRUE(p.WaitEnd(kBound)) << "probe " << args << " did not end";
    return LogLines(log);
}

std::string TempLog(const char* name) { return kwftest::freshDir("kwf_app_probe") + "\\" + name; }

}  // namespace

TEST(AppInstance, SecondStartHandsOverActivatesAndCloses)
{
    const std::string logA = TempLog("a.log"), logB = TempLog("b.log");
    ::DeleteFileA(logA.c_str());
    Probe a(ProbePath(), "", logA, "");
    ASSERT_TRUE(uid::WaitUntil([&] { return !FirstWithPrefix(logA, "ready ").empty(); }, kBound))
        << "first instance up";
    HWND main = (HWND)(UINT_PTR)strtoull(FirstWithPrefix(logA, "ready ").c_str() + 6, nullptr, 16);
    ASSERT_TRUE(::IsWindow(main));
    ::ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(uid::WaitUntil([&] { return ::IsIconic(main) != FALSE; }, kBound));

    // A file: B ends at once without a window; A comes back and opens it.
    {
        DWORD t0 = ::GetTickCount();
        Probe b(ProbePath(), "\"C:\\Musik\\Titel 1.mp3\"", logB, "");
        EXPECT_TRUE(b.WaitEnd(kBound)) << "the second start ends without a window";
        printf("second start ended after %lu ms\n", ::GetTickCount() - t0);
        EXPECT_TRUE(FirstWithPrefix(logB, "ready").empty()) << "no window in the second start";
        EXPECT_TRUE(WaitForLine(logA, "open C:\\Musik\\Titel 1.mp3", kBound));
        EXPECT_TRUE(uid::WaitUntil([&] { return !::IsIconic(main) && ::IsWindowVisible(main); }, kBound))
            << "main window restored";
    }
    ::Sleep(1100);  // past the activation window of the last hand-over
    // A name that holds "close" is a file like any other: opened, A stays.
    {
        Probe b(ProbePath(), "\"D:\\Radio\\Closer Look.pls\"", logB, "");
        EXPECT_TRUE(b.WaitEnd(kBound));
        EXPECT_TRUE(WaitForLine(logA, "open D:\\Radio\\Closer Look.pls", kBound));
        EXPECT_TRUE(a.Running());
    }
    ::Sleep(1100);
    // Activations at 0, 500 and 1700 ms: the second falls in the first one's second.
    int before = CountLines(logA, "activation");
    UINT msg = ::RegisterWindowMessageA("kwf_app_probe.exe_activation_message");
    ::PostMessageA(main, msg, 0, 0);
    ::Sleep(500);
    ::PostMessageA(main, msg, 0, 0);
    ::Sleep(1200);
    ::PostMessageA(main, msg, 0, 0);
    EXPECT_TRUE(uid::WaitUntil([&] { return CountLines(logA, "activation") >= before + 2; }, kBound));
    ::Sleep(300);
    EXPECT_EQ(CountLines(logA, "activation"), before + 2);

    ::Sleep(1100);
    // "close" ends A.
    Probe b(ProbePath(), "close", logB, "");
    EXPECT_TRUE(b.WaitEnd(kBound));
    EXPECT_TRUE(a.WaitEnd(kBound)) << "the first instance ends on a handed-over close";
    EXPECT_EQ(CountLines(logA, "exit"), 1);
}

TEST(AppInstance, CommandLineFlagsTable)
{
    struct Case {
        const char* args;
        const char* expected;
    } cases[] = {
        {"", "start 1 item -1 splash 1 regserver 0 unregserver 0"},
        {"/RegServer", "start 1 item -1 splash 0 regserver 1 unregserver 0"},
        {"-unregserver", "start 1 item -1 splash 0 regserver 0 unregserver 1"},
        {"-REGSERVER", "start 1 item -1 splash 0 regserver 1 unregserver 0"},
        {"/f3", "start 1 item -1 splash 1 regserver 0 unregserver 0"},  // nothing permitted
        {"close", "start 0 item -1 splash 1 regserver 0 unregserver 0"},  // hands "close" over only
        {"CLOSE", "start 0 item -1 splash 1 regserver 0 unregserver 0"},
        // A first start with a file whose name holds the word goes on.
        {"\"D:\\Radio\\Closer Look.pls\"", "start 1 item -1 splash 1 regserver 0 unregserver 0"},
    };
    const std::string log = TempLog("flags.log");
    for (const Case& c : cases) {
        RunToEnd(ProbePath(), c.args, "start", log);
        EXPECT_EQ(FirstWithPrefix(log, "start "), c.expected) << c.args;
    }
}

TEST(AppStart, ProbesSetTheUserModeAndTheDataPathFollows)
{
    const std::string dir = kwftest::freshDir("kwf_app_probe_folder");
    const std::string exe = dir + "\\kwf_app_probe.exe";
    ASSERT_TRUE(::CopyFileA(ProbePath().c_str(), exe.c_str(), FALSE));
    ::DeleteFileA((dir + "\\init").c_str());
    ::RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kMachineKey, "UserMode");
    const std::string log = dir + "\\start.log";

    RunToEnd(exe, "", "start", log);
    EXPECT_EQ(FirstWithPrefix(log, "usermode"), "usermode 1 machine 1 folder 1");
    EXPECT_EQ(FirstWithPrefix(log, "registry"), "registry SOFTWARE\\SonvixTest\\KwfAppProbe");
    EXPECT_EQ(FirstWithPrefix(log, "profile"), "profile SonvixTest\\KwfAppProbe");
    EXPECT_EQ(FirstWithPrefix(log, "userdata").find(dir), std::string::npos) << "per-user data folder";
    EXPECT_FALSE(kwftest::fileExists(dir + "\\init")) << "the folder probe removes what it made";

    DWORD one = 1;
    ASSERT_EQ(::RegSetKeyValueA(HKEY_LOCAL_MACHINE, kMachineKey, "UserMode", REG_DWORD, &one, sizeof one), 0);
    RunToEnd(exe, "", "start", log);
    EXPECT_EQ(FirstWithPrefix(log, "usermode"), "usermode 0 machine 1 folder 1");
    EXPECT_EQ(FirstWithPrefix(log, "userdata"), "userdata " + dir + "\\probe.dat") << "data beside the program";

    // A program folder that refuses the probe (a file where the folder would go) wins.
    HANDLE f = ::CreateFileA((dir + "\\init").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ::CloseHandle(f);
    RunToEnd(exe, "", "start", log);
    EXPECT_EQ(FirstWithPrefix(log, "usermode"), "usermode 1 machine 1 folder 0");
    ::RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kMachineKey, "UserMode");
}

TEST(AppStart, HelpLookupTable)
{
    struct Case {
        std::vector<const char*> files;
        const char* expected;
    } cases[] = {
        {{}, "help 0 -"},
        {{"kwf_app_probe.chm", "kwf_app_probe.pdf"}, "help 1 kwf_app_probe.chm"},
        {{"kwf_app_probe.pdf", "anleitung.chm"}, "help 1 kwf_app_probe.pdf"},
        {{"anleitung.pdf", "anleitung.chm"}, "help 1 anleitung.chm"},
        {{"anleitung.pdf"}, "help 1 anleitung.pdf"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string dir = kwftest::freshDir("kwf_app_help" + std::to_string(n++));
        const std::string exe = dir + "\\kwf_app_probe.exe";
        ASSERT_TRUE(::CopyFileA(ProbePath().c_str(), exe.c_str(), FALSE));
        for (const char* name : c.files) {
            HANDLE f = ::CreateFileA((dir + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ::CloseHandle(f);
        }
        const std::string log = kwftest::freshDir("kwf_app_help_log") + "\\help.log";
        RunToEnd(exe, "", "help", log);
        EXPECT_EQ(FirstWithPrefix(log, "help"), c.expected) << n;
    }
}

TEST(AppMsgBox, RememberedAnswerHoldsForTheNextRun)
{
    ::RegDeleteTreeA(HKEY_CURRENT_USER, (std::string(kUserKey) + "\\MessageBoxes").c_str());
    const std::string dir = kwftest::freshDir("kwf_app_msgbox");
    const std::string trace = dir + "\\trace.txt", log = dir + "\\box.log";
    ::DeleteFileA(trace.c_str());
    // The probe's trace goes to a file of this test.
    std::string traceKey = std::string(kUserKey) + "\\Trace";
    DWORD mode = 3, flag = 0xFFFFFFFF;
    ::RegSetKeyValueA(HKEY_CURRENT_USER, traceKey.c_str(), "TraceMode", REG_DWORD, &mode, sizeof mode);
    ::RegSetKeyValueA(HKEY_CURRENT_USER, traceKey.c_str(), "TraceFlag", REG_DWORD, &flag, sizeof flag);
    ::RegSetKeyValueA(HKEY_CURRENT_USER, traceKey.c_str(), "TraceFileName", REG_SZ, trace.c_str(),
                      (DWORD)trace.size() + 1);

    // Run 1: tick "don't tell me again", press OK.
    {
        ::DeleteFileA(log.c_str());
        Probe p(ProbePath(), "", log, "msgbox");
        HWND box = nullptr;
        ASSERT_TRUE(uid::WaitUntil(
            [&] {
                for (HWND h : uid::FindWindows({.className = "#32770", .ownProcessOnly = false})) {
                    DWORD pid = 0;
                    ::GetWindowThreadProcessId(h, &pid);
                    if (pid == p.pi.dwProcessId)
                        box = h;
                }
                return box != nullptr;
            },
            kBound))
            << "the first run shows the box";
        HWND check = ::GetDlgItem(box, IDC_KWF_MB_CHECK);
        ASSERT_TRUE(check);
        ::SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
        ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDC_KWF_MB_BUTTON1, BN_CLICKED),
                       (LPARAM)::GetDlgItem(box, IDC_KWF_MB_BUTTON1));
        ASSERT_TRUE(p.WaitEnd(kBound));
        EXPECT_EQ(FirstWithPrefix(log, "answer"), "answer 1");
    }
    // What the profile holds after the run, as the registry tool reads it.
    kwftest::Process reg("reg query \"HKCU\\Software\\SonvixTest\\KwfAppProbe\\MessageBoxes\" /v 2458");
    std::string out;
    EXPECT_EQ(reg.Finish(out, kBound), 0);
    EXPECT_NE(out.find("REG_DWORD"), std::string::npos) << out;
    EXPECT_NE(out.find("0x1"), std::string::npos) << out;

    // Run 2: the answer without a window.
    {
        ::DeleteFileA(log.c_str());
        Probe p(ProbePath(), "", log, "msgbox");
        bool sawBox = false;
        bool ended = uid::WaitUntil(
            [&] {
                for (HWND h : uid::FindWindows({.className = "#32770", .ownProcessOnly = false})) {
                    DWORD pid = 0;
                    ::GetWindowThreadProcessId(h, &pid);
                    sawBox = sawBox || pid == p.pi.dwProcessId;
                }
                return !p.Running();
            },
            kBound);
        EXPECT_TRUE(ended) << "the second run ends by itself";
        EXPECT_FALSE(sawBox);
        EXPECT_EQ(FirstWithPrefix(log, "answer"), "answer 1");
    }
    std::string text = kwftest::readFile(trace);
    EXPECT_NE(text.find("CKwfMessageBox AUTO-Answer for 2458 '"), std::string::npos) << text;
    ::RegDeleteTreeA(HKEY_CURRENT_USER, traceKey.c_str());
}

namespace {
// A probe whose drive discovery is on and whose every enumeration takes `delayMs`.
struct DiscoveryProbe : Probe {
    DiscoveryProbe(const std::string& log, DWORD delayMs)
        : Probe((::SetEnvironmentVariableA("KWF_PROBE_ENUM_DELAY", std::to_string(delayMs).c_str()), ProbePath()), "",
                log, "")
    {
        ::SetEnvironmentVariableA("KWF_PROBE_ENUM_DELAY", nullptr);
    }
};

HWND ReadyWindow(const std::string& log)
{
    std::string line = FirstWithPrefix(log, "ready ");
    return line.empty() ? nullptr : (HWND)(UINT_PTR)strtoull(line.c_str() + 6, nullptr, 16);
}
}  // namespace

TEST(AppDiscovery, SlowDiscoveryNeitherHoldsTheStartNorTheEnd)
{
    // An enumeration that outlasts the test (10 minutes): the main window comes up and the
    // process ends on a close while it still runs. The bounds, far below its length, only
    // catch a start or an end that waits for it.
    const std::string log = TempLog("discovery.log");
    ::DeleteFileA(log.c_str());
    DiscoveryProbe p(log, 600000);
    ASSERT_TRUE(p.started);
    ASSERT_TRUE(uid::WaitUntil([&] { return ReadyWindow(log) != nullptr; }, kBound)) << "main window up";
    EXPECT_TRUE(WaitForLine(log, "enumerations 1", kBound)) << "discovery started in the background";
    HWND main = ReadyWindow(log);
    EXPECT_TRUE(::IsWindowVisible(main));
    ::PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(p.WaitEnd(kBound)) << "process ends while discovery runs";
    EXPECT_EQ(CountLines(log, "exit"), 1);
}

TEST(AppDiscovery, F5EnumeratesTheDrivesAgain)
{
    const std::string log = TempLog("refresh.log");
    ::DeleteFileA(log.c_str());
    DiscoveryProbe p(log, 200);
    ASSERT_TRUE(uid::WaitUntil([&] { return ReadyWindow(log) != nullptr; }, kBound)) << "main window up";
    HWND main = ReadyWindow(log);
    ASSERT_TRUE(WaitForLine(log, "enumerations 1", kBound)) << "discovery at start";
    // Other keys do nothing; the first enumeration ran once.
    ::PostMessageA(main, WM_KEYDOWN, VK_F6, 0);
    ::Sleep(1000);
    EXPECT_EQ(FirstWithPrefix(log, "enumerations 2"), "");
    ::PostMessageA(main, WM_KEYDOWN, VK_F5, 0);
    EXPECT_TRUE(WaitForLine(log, "enumerations 2", kBound)) << "F5 enumerates again";
    ::PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(p.WaitEnd(kBound));
}
