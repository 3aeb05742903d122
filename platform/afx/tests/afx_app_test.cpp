// The application object through the real program entry: a probe program started as its
// own process (life cycle, exit codes, command line, opening from the command line and by
// DDE from this process, the recent file list in the registry).
#include <windows.h>
#include <ddeml.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The bound of a wait for the probe or reg.exe to start, answer or end: only a hang reaches it
// (Wine can take many seconds to start a process on a machine loaded several times over).
constexpr DWORD kHangGuardMs = 180000;

// Cuts the path after its last backslash, so "C:\bin\t.exe" gives "C:\bin\" and a file name can be
// appended directly. Start expects the probe program in this directory.
std::string ProgramDir()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of('\\') + 1);
}

// The directory is created on each call and the result ignored, because from the second call on it
// already exists. The files in it have fixed names, so probes have to run one after another.
std::string TempDir()
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string d = std::string(dir) + "afx_app_test\\";
    CreateDirectoryA(d.c_str(), nullptr);
    return d;
}

// A missing file gives an empty list, which lets WaitForLine poll before the probe has written its
// first line.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Owns the process and thread handles of one probe run. Call Start once per object, since a second
// call would overwrite handles that are still open. With pi zeroed, the destructor has nothing to
// do if Start was never called or failed.
struct Probe {
    PROCESS_INFORMATION pi{};
    std::string log;

    // Starts the probe with the arguments (a raw command-line tail) in the mode.
    bool Start(const std::string& mode, const std::string& args)
    {
        log = TempDir() + "probe.log";
        // The probe appends to its log, so lines left by an earlier run would satisfy WaitForLine
        // at once and break the exact line comparisons.
        DeleteFileA(log.c_str());
        SetEnvironmentVariableA("SV_PROBE_LOG", log.c_str());
        // The child inherits this process's environment. A null value removes the variable, so a
        // mode set by an earlier test does not leak into a run that wants the document program.
        SetEnvironmentVariableA("SV_PROBE_MODE", mode.empty() ? nullptr : mode.c_str());
        std::string cmd = "\"" + ProgramDir() + "afx_app_probe.exe\"" + (args.empty() ? "" : " " + args);
        STARTUPINFOA si{sizeof si};
        // CreateProcessA takes a non-const command line, hence the writable copy with its own
        // terminating null.
        std::vector<char> buf(cmd.begin(), cmd.end());
        buf.push_back(0);
        return CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != 0;
    }
    // The exit code, or -999 when it did not end within the time.
    int Wait(DWORD ms = kHangGuardMs)
    {
        // -999 cannot be confused with the 40 or 47 the tests expect. The handles stay open here;
        // the destructor closes them.
        if (WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0) {
            TerminateProcess(pi.hProcess, 99);
            return -999;
        }
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        return int(code);
    }
    std::vector<std::string> Lines() const { return ReadLines(log); }
    bool WaitForLine(const std::string& prefix, DWORD ms)
    {
        // Unsigned subtraction keeps the elapsed time right even when the tick count wraps. The do
        // loop reads the log at least once, even with ms at 0. Matching by prefix means "ready"
        // accepts both "ready shown" and "ready hidden".
        DWORD start = GetTickCount();
        do {
            for (const std::string& l : Lines())
                if (l.compare(0, prefix.size(), prefix) == 0)
                    return true;
            Sleep(50);
        } while (GetTickCount() - start < ms);
        return false;
    }
    // The probe's top-level windows.
    std::vector<HWND> Windows() const
    {
        // EnumWindows takes a plain function pointer, so the lambda cannot capture; the process id
        // and the result list travel through the LPARAM instead.
        struct Ctx {
            DWORD pid;
            std::vector<HWND> found;
        } ctx{pi.dwProcessId, {}};
        EnumWindows(
            [](HWND h, LPARAM lp) -> BOOL {
                auto* c = reinterpret_cast<Ctx*>(lp);
                DWORD pid = 0;
                GetWindowThreadProcessId(h, &pid);
                char cls[64] = {};
                GetClassNameA(h, cls, sizeof cls);
                // rfind with position 0 is a starts-with test. The class prefix leaves out other
                // top-level windows of the process; hidden windows are still listed, so visibility
                // has to be checked separately.
                if (pid == c->pid && std::string(cls).rfind("Afx:", 0) == 0)
                    c->found.push_back(h);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&ctx));
        return ctx.found;
    }
    ~Probe()
    {
        if (pi.hProcess) {
            // A zero wait only asks whether the process is still running, as it may be when a
            // failed ASSERT leaves a test early.
            if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(pi.hProcess, 98);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
};

// Writes a file the probe's documents read: a 32-bit number and an archived string.
void WriteDocFile(const std::string& path, int number, const std::string& text)
{
    // The layout mirrors CProbeDoc::Serialize: number first, then the string as a length byte and
    // its characters. 4711 and "Hallo" become 67 12 00 00 05 and five letters. Keep texts under
    // 255 bytes, as a length byte of 255 announces a longer form in the archive format.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&number), 4);
    out.put(char(text.size()));
    out.write(text.data(), std::streamsize(text.size()));
}

// What reg.exe prints for the key.
std::string RegQuery(const std::string& key)
{
    std::string out = TempDir() + "reg.txt";
    // The redirection is a shell feature, so reg has to run through cmd.exe.
    std::string cmd = "cmd.exe /c reg query \"" + key + "\" > \"" + out + "\"";
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::vector<char> buf(cmd.begin(), cmd.end());
    buf.push_back(0);
    if (!CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return {};
    // The output file is complete only once the command has ended, so the wait must come before
    // the read.
    WaitForSingleObject(pi.hProcess, kHangGuardMs);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    std::ifstream in(out, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(AfxAppEntry, LifeCycleOrderAndExitCodes)
{
    {
        Probe p;
        ASSERT_TRUE(p.Start("quit", ""));
        EXPECT_EQ(p.Wait(), 47) << "ExitInstance's answer (WM_QUIT's 7, plus 40)";
        EXPECT_EQ(p.Lines(), (std::vector<std::string>{"InitApplication", "InitInstance", "Run", "ExitInstance 7"}));
    }
    {
        Probe p;
        ASSERT_TRUE(p.Start("fail", ""));
        EXPECT_EQ(p.Wait(), 40) << "a FALSE InitInstance still ends in ExitInstance";
        EXPECT_EQ(p.Lines(), (std::vector<std::string>{"InitApplication", "InitInstance", "ExitInstance 0"}));
    }
}

TEST(AfxAppEntry, CommandLineRules)
{
    // shell command: 0 new, 1 open, 2 print, 3 print to, 4 DDE, 5 register, 6 unregister
    struct Case {
        const char* args;
        // The probe's log line: command number, file, printer, driver and port separated by bars,
        // then the two flags. "/p a.sdoc" gives command 2 with the file set and the three printer
        // fields empty, hence the four bars before "splash".
        const char* expected;
    } cases[] = {
        {"", "cmd 0|||||splash 1|embedded 0"},
        {"C:\\docs\\a.sdoc", "cmd 1|C:\\docs\\a.sdoc||||splash 1|embedded 0"},
        {"\"C:\\my docs\\b c.sdoc\"", "cmd 1|C:\\my docs\\b c.sdoc||||splash 1|embedded 0"},
        {"/p a.sdoc", "cmd 2|a.sdoc||||splash 1|embedded 0"},
        {"/P a.sdoc", "cmd 2|a.sdoc||||splash 1|embedded 0"},
        {"/pt a.sdoc \"Laser 1\" drv.dll LPT1:", "cmd 3|a.sdoc|Laser 1|drv.dll|LPT1:|splash 1|embedded 0"},
        {"/dde", "cmd 4|||||splash 1|embedded 0"},
        {"-RegServer", "cmd 5|||||splash 1|embedded 0"},
        {"/REGISTER", "cmd 5|||||splash 1|embedded 0"},
        {"/unregister", "cmd 6|||||splash 1|embedded 0"},
        {"-UNREGSERVER", "cmd 6|||||splash 1|embedded 0"},
        {"/Embedding", "cmd 0|||||splash 0|embedded 1"},
        {"/f3 -x a.sdoc /unknown", "cmd 1|a.sdoc||||splash 1|embedded 0"},
    };
    for (const Case& c : cases) {
        Probe p;
        ASSERT_TRUE(p.Start("cmdline", c.args));
        EXPECT_EQ(p.Wait(), 40) << c.args;
        std::vector<std::string> lines = p.Lines();
        // The four lines are InitApplication, InitInstance, the "cmd" line and ExitInstance 0.
        // Stopping here on another count keeps the index below in range.
        ASSERT_EQ(lines.size(), 4u) << c.args;
        EXPECT_EQ(lines[2], c.expected) << c.args;
    }
}

// Two probes run in sequence: the first opens docA from its command line, the second docB by DDE.
// That order decides the recent file list checked at the end, and each probe is waited for before
// the next step.
TEST(AfxAppShell, OpensFromCommandLineAndByDdeAndRemembersTheFile)
{
    std::string docA = TempDir() + "cmdline.sdoc";
    std::string docB = TempDir() + "dde.sdoc";
    WriteDocFile(docA, 4711, "Hallo");
    // The hex escape ends at "r", which is not a hex digit; a following letter from a to f would
    // be absorbed into it. The negative number and the non-ASCII byte test that both survive
    // loading.
    WriteDocFile(docB, -5, "\xC4rger");
    // The recent file list starts empty.
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\SvTest\\afx_app_probe", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        // A null subkey deletes everything below the key but keeps the key itself, so the handle
        // still needs closing.
        RegDeleteTreeA(key, nullptr);
        RegCloseKey(key);
    }

    {
        Probe p;
        ASSERT_TRUE(p.Start("", "\"" + docA + "\""));
        ASSERT_TRUE(p.WaitForLine("ready", kHangGuardMs)) << "the probe did not come up";
        // One reading is enough: InitInstance processes the command line, which logs the "open"
        // line, before it logs "ready".
        std::vector<std::string> lines = p.Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "open ok 4711 Hallo"), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "ready shown"), lines.end());
        std::vector<HWND> wins = p.Windows();
        ASSERT_EQ(wins.size(), 1u);
        char title[256] = {};
        GetWindowTextA(wins[0], title, sizeof title);
        EXPECT_STREQ(title, "Probe - cmdline.sdoc");
        // Posting returns at once, so the test can go on to wait for the exit code: 0 from the
        // message loop plus 40.
        PostMessageA(wins[0], WM_CLOSE, 0, 0);
        EXPECT_EQ(p.Wait(), 40);
    }

    {
        // Started as the shell does for DDE: hidden until the command comes.
        Probe p;
        ASSERT_TRUE(p.Start("", "/dde"));
        ASSERT_TRUE(p.WaitForLine("ready hidden", kHangGuardMs)) << "the probe did not come up hidden";
        DWORD inst = 0;
        // The callback can stay empty because the client transaction below is synchronous and
        // hands back its result directly.
        ASSERT_EQ(DdeInitializeA(
                      &inst, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA { return nullptr; },
                      APPCMD_CLIENTONLY, 0),
                  DMLERR_NO_ERROR);
        HSZ service = DdeCreateStringHandleA(inst, "afx_app_probe", CP_WINANSI);
        HSZ topic = DdeCreateStringHandleA(inst, "system", CP_WINANSI);
        HCONV conv = DdeConnect(inst, service, topic, nullptr);
        // EXPECT rather than ASSERT, so that the string handles and the DDE instance are still
        // released when the connection fails.
        EXPECT_NE(conv, nullptr) << "no DDE conversation with the probe: " << DdeGetLastError(inst);
        if (conv) {
            std::string cmd = "[open(\"" + docB + "\")]";
            DWORD result = 0;
            // The length includes the terminating null of the command string. An execute
            // transaction has no item name and no clipboard format, hence the null and the 0.
            HDDEDATA ok = DdeClientTransaction(reinterpret_cast<LPBYTE>(cmd.data()), DWORD(cmd.size() + 1), conv,
                                               nullptr, 0, XTYP_EXECUTE, kHangGuardMs, &result);
            EXPECT_NE(ok, nullptr) << "the command was not acknowledged: " << DdeGetLastError(inst);
            EXPECT_TRUE(result & DDE_FACK);
            DdeDisconnect(conv);
        }
        DdeFreeStringHandle(inst, service);
        DdeFreeStringHandle(inst, topic);
        DdeUninitialize(inst);
        EXPECT_TRUE(p.WaitForLine("open ok -5 \xC4rger", kHangGuardMs));
        std::vector<HWND> wins = p.Windows();
        ASSERT_EQ(wins.size(), 1u);
        EXPECT_TRUE(IsWindowVisible(wins[0])) << "the DDE open shows the window";
        PostMessageA(wins[0], WM_CLOSE, 0, 0);
        EXPECT_EQ(p.Wait(), 40);
    }

    // Both files are in the recent file list, the last one opened first.
    std::string reg = RegQuery("HKCU\\Software\\SvTest\\afx_app_probe\\Recent File List");
    size_t posB = reg.find(docB), posA = reg.find(docA);
    EXPECT_NE(posB, std::string::npos) << reg;
    EXPECT_NE(posA, std::string::npos) << reg;
    EXPECT_NE(reg.find("File1"), std::string::npos) << reg;
    // Position in the printed text stands for rank in the list. Without the guard, a missing path
    // would be compared as npos and add a misleading second failure.
    if (posA != std::string::npos && posB != std::string::npos)
        EXPECT_LT(posB, posA) << reg;
}

}  // namespace
