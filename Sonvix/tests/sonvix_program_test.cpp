// The real Sonvix2.exe from outside: the first start's question and registry values, the
// splitter layout with a start task, the machine's "HideUpdates", the MP3 warning that can be
// turned off, the hand-over of a file to the running program, DDE from another process and
// "close". Pixels of the tasks pane and of a page's top edge are read from the screen.
#include <gtest/gtest.h>

#include <windows.h>
#include <ddeml.h>

#include <fstream>
#include <sstream>
#include <string>

#include "program_test_util.h"
#include "svrun.h"
#include "uidriver.h"

namespace {

using progtest::kMachineKey;
using progtest::kUserKey;
using progtest::RegDword;
using progtest::Running;
using progtest::SetDword;
using progtest::SetString;

// The value's text, "<none>" when it does not exist.
std::string RegString(HKEY root, const std::string& path, const char* name)
{
    bool found = false;
    const std::string text = progtest::RegString(root, path, name, &found);
    return found ? text : "<none>";
}

// A fresh user key; unlike the shared helper's, the MP3 warnings stay unanswered.
void FreshProfile()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, kUserKey);
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kMachineKey, "HideUpdates");
}

std::string TempPath(const std::string& name)
{
    char dir[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program writes its trace lines to this file (general lines and errors).
std::string TraceToFile()
{
    const std::string file = TempPath("sonvix_program_trace.txt");
    DeleteFileA(file.c_str());
    const std::string trace = std::string(kUserKey) + "\\Trace";
    SetDword(HKEY_CURRENT_USER, trace, "TraceFlag", 1);
    SetDword(HKEY_CURRENT_USER, trace, "TraceMode", 3);
    SetString(HKEY_CURRENT_USER, trace, "TraceFileName", file);
    return file;
}

// A bound for a state the program reaches after a step (a page shown, a trace line written, a
// picture drawn, a DDE command answered): the wait ends when the state is there, so only a
// hang reaches it. On a machine loaded several times over a step can take many seconds.
constexpr DWORD kStateGuardMs = svrun::kProgramHangGuardMs;

// Waits for the previous dialog (if any) to go and a dialog of the process to come (the first
// comes while the program starts); its text (empty when none came).
std::string NextDialog(const Running& r, HWND* dlg)
{
    if (*dlg)
        uid::WaitUntil([&] { return !IsWindow(*dlg) || !IsWindowVisible(*dlg); }, kStateGuardMs);
    *dlg = svrun::WaitDialog(r.process.id, svrun::kProgramHangGuardMs);
    return *dlg ? svrun::DialogText(*dlg) : std::string();
}

// The exit code once the program ended; 0x7FFFFFFF when it still runs at the hang guard.
DWORD ExitCode(const svrun::Process& p)
{
    DWORD code = 0x7FFFFFFF;
    return p.WaitExit(svrun::kProgramHangGuardMs, &code) ? code : 0x7FFFFFFF;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A visible descendant with the control id.
HWND FindChild(HWND parent, int id)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c))
            continue;
        if (GetDlgCtrlID(c) == id)
            return c;
        if (HWND d = FindChild(c, id))
            return d;
    }
    return nullptr;
}

bool WaitPage(HWND main, const std::string& header, DWORD ms)
{
    return uid::WaitUntil([&] { return svrun::VisiblePageHeader(main) == header; }, ms);
}

const char kMp3Warning[] = "Kein MP3 Encoder verfügbar!";

std::string BinFolder()
{
    const std::string exe = svrun::ProgramPath();
    return exe.substr(0, exe.find_last_of('\\') + 1);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// An MP3 encoder the program finds beside itself (then it shows no warning).
bool EncoderBeside() { return Exists(BinFolder() + "lame_enc.dll") || Exists(BinFolder() + "l3Codecp.acm"); }

} // namespace

// First start: the update question (answered No) and the MP3 warning (turned off); the values
// written at start; the general settings page, the pane's and the page's colours on screen. A
// second start with "/f3" on the existing key hides the tasks column and opens the CD copy page,
// with neither box. With the machine's "HideUpdates" there is no question and "HideUpdate" is 1.
TEST(SonvixProgram, FirstStartAndStartTask)
{
    FreshProfile();
    {
        Running r{svrun::Start({})};
        ASSERT_NE(r.process.handle, nullptr);
        HWND dlg = nullptr;
        std::string text = NextDialog(r, &dlg);
        ASSERT_TRUE(Contains(text, "Sollen Programm Updates gesucht werden?")) << text;
        ASSERT_TRUE(svrun::PressButton(dlg, "Nein"));
        if (!EncoderBeside()) {
            text = NextDialog(r, &dlg);
            ASSERT_TRUE(Contains(text, kMp3Warning)) << text;
            ASSERT_TRUE(svrun::SetCheck(dlg, "Nicht wieder darauf hinweisen", true));
            ASSERT_TRUE(svrun::PressButton(dlg, "OK"));
        }
        r.main = svrun::WaitMainWindow(r.process.id, svrun::kProgramHangGuardMs);
        ASSERT_NE(r.main, nullptr);
        EXPECT_EQ(RegDword(HKEY_CURRENT_USER, std::string(kUserKey) + "\\Settings", "FirstTimeRun"), 0);
        EXPECT_EQ(RegDword(HKEY_CURRENT_USER, std::string(kUserKey) + "\\Settings", "Min2Tray"), 1);
        const std::string splitter = std::string(kUserKey) + "\\SplitterWnd";
        EXPECT_EQ(RegString(HKEY_CURRENT_USER, splitter, "Panes_0"), "-1 33 -1 561");
        EXPECT_EQ(RegString(HKEY_CURRENT_USER, splitter, "Panes_1_1"), "-1 205 -1 584");
        EXPECT_TRUE(WaitPage(r.main, "Allgemeine Einstellungen", svrun::kProgramHangGuardMs)) << svrun::VisiblePageHeader(r.main);

        // The pane's background and the page's shadowed top edge, as the screen shows them.
        uid::Activate(r.main);
        HWND pane = FindChild(r.main, 0xE000);
        ASSERT_NE(pane, nullptr);
        RECT pr;
        GetClientRect(pane, &pr);
        EXPECT_GT(pr.right, 150);
        const bool paneGrey = uid::WaitUntil(
            [&] {
                uid::Image shot = uid::CaptureWindow(pane);
                // The left margin beside the groups (the bottom may belong to the groups when the
                // visualisation window under the pane takes its share).
                RECT margin{0, 0, 8, shot.height};
                return !shot.Empty() && shot.Count(0xCDCDCD, 0, &margin) > shot.height * 6;
            },
            kStateGuardMs);
        EXPECT_TRUE(paneGrey) << "tasks pane background 0xCDCDCD";
        HWND header = FindChild(r.main, 1010);
        ASSERT_NE(header, nullptr);
        HWND form = GetParent(header);
        const uid::Rgb rows[4] = {0x818181, 0xA8A8A8, 0xC3C3C3, 0xE2E2E2};
        const bool edge = uid::WaitUntil(
            [&] {
                uid::Image shot = uid::CaptureWindow(form);
                if (shot.Empty() || shot.height < 4)
                    return false;
                for (int y = 0; y < 4; y++)
                    if (!uid::Near(shot.At(shot.width / 3, y), rows[y], 2))
                        return false;
                return true;
            },
            kStateGuardMs);
        EXPECT_TRUE(edge) << "rows 0-3 of the page";
        uid::CaptureWindow(r.main, false).SavePng(uid::ArtifactPath("sonvix_main.png"));

        PostMessageA(r.main, WM_CLOSE, 0, 0);
        EXPECT_EQ(ExitCode(r.process), 0u);
    }
    {
        Running r{svrun::Start({"/f3"})};
        ASSERT_NE(r.process.handle, nullptr);
        r.main = svrun::WaitMainWindow(r.process.id, svrun::kProgramHangGuardMs);
        ASSERT_NE(r.main, nullptr);
        EXPECT_EQ(svrun::WaitDialog(r.process.id, 1500), nullptr) << "no question, no warning";
        EXPECT_EQ(RegString(HKEY_CURRENT_USER, std::string(kUserKey) + "\\SplitterWnd", "Panes_1_1"), "-1 0 -1 584");
        EXPECT_TRUE(WaitPage(r.main, "CD Kopieren", svrun::kProgramHangGuardMs)) << svrun::VisiblePageHeader(r.main);
        // The tasks pane exists (hidden windows included); its view takes no width on screen.
        HWND pane = nullptr;
        EnumChildWindows(
            r.main,
            [](HWND w, LPARAM lp) -> BOOL {
                if (GetDlgCtrlID(w) != 0xE000)
                    return TRUE;
                *reinterpret_cast<HWND*>(lp) = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&pane));
        ASSERT_NE(pane, nullptr);
        RECT pr{};
        GetWindowRect(GetParent(pane), &pr);
        EXPECT_TRUE(pr.right - pr.left == 0 || !IsWindowVisible(GetParent(pane))) << "tasks column width "
                                                                                   << pr.right - pr.left;
        PostMessageA(r.main, WM_CLOSE, 0, 0);
        EXPECT_EQ(ExitCode(r.process), 0u);
    }
    FreshProfile();
    SetDword(HKEY_LOCAL_MACHINE, kMachineKey, "HideUpdates", 1);
    SetDword(HKEY_CURRENT_USER, std::string(kUserKey) + "\\MessageBoxes", "2459", IDOK);
    {
        Running r{svrun::Start({})};
        ASSERT_NE(r.process.handle, nullptr);
        r.main = svrun::WaitMainWindow(r.process.id, svrun::kProgramHangGuardMs);
        ASSERT_NE(r.main, nullptr);
        EXPECT_EQ(svrun::WaitDialog(r.process.id, 1500), nullptr) << "no question";
        EXPECT_EQ(RegDword(HKEY_CURRENT_USER, kUserKey, "HideUpdate"), 1);
        EXPECT_EQ(RegDword(HKEY_CURRENT_USER, std::string(kUserKey) + "\\Settings", "FirstTimeRun"), -1);
    }
    FreshProfile();
}

// A running program takes a file from a second start (switch to the internet radio, the path
// traced for the open location), DDE "[open(...)]" from another process (positive ACK, same
// path), refuses a 600-character command with a negative ACK, and ends on "close".
TEST(SonvixProgram, HandOverDdeAndClose)
{
    FreshProfile();
    SetDword(HKEY_CURRENT_USER, std::string(kUserKey) + "\\Settings", "FirstTimeRun", 0);
    SetDword(HKEY_CURRENT_USER, std::string(kUserKey) + "\\MessageBoxes", "2459", IDOK);
    SetDword(HKEY_CURRENT_USER, std::string(kUserKey) + "\\MessageBoxes", "2458", IDOK);
    const std::string trace = TraceToFile();
    const std::string first = TempPath("sonvix handover.pls");
    const std::string second = TempPath("sonvix dde.pls");
    for (const auto& f : {first, second})
        std::ofstream(f) << "[playlist]\nNumberOfEntries=0\n";

    Running r{svrun::Start({})};
    ASSERT_NE(r.process.handle, nullptr);
    r.main = svrun::WaitMainWindow(r.process.id, svrun::kProgramHangGuardMs);
    ASSERT_NE(r.main, nullptr);
    ASSERT_TRUE(WaitPage(r.main, "Allgemeine Einstellungen", svrun::kProgramHangGuardMs));

    svrun::Process other = svrun::Start({first});
    EXPECT_TRUE(other.WaitExit(svrun::kProgramHangGuardMs)) << "the second start ends";
    other.Close();
    EXPECT_TRUE(WaitPage(r.main, "Internetradio", kStateGuardMs)) << svrun::VisiblePageHeader(r.main);
    EXPECT_TRUE(uid::WaitUntil([&] { return Contains(ReadFile(trace), "open location '" + first + "'"); }, kStateGuardMs))
        << ReadFile(trace);

    // DDE from here (another process than the program).
    svrun::PostCommand(r.main, svrun::TaskCommand(13));
    ASSERT_TRUE(WaitPage(r.main, "Allgemeine Einstellungen", kStateGuardMs));
    DWORD inst = 0;
    ASSERT_EQ(DdeInitializeA(&inst, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA {
                  return nullptr;
              }, APPCMD_CLIENTONLY, 0), static_cast<UINT>(DMLERR_NO_ERROR));
    HSZ service = DdeCreateStringHandleA(inst, "Sonvix2", CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(inst, "system", CP_WINANSI);
    HCONV conv = DdeConnect(inst, service, topic, nullptr);
    ASSERT_NE(conv, nullptr) << "DDE connect, error " << DdeGetLastError(inst);
    struct Case {
        std::string command;
        bool accepted;
    } cases[] = {
        {"[open(\"" + second + "\")]", true},
        {"[open(\"" + std::string(590, 'x') + "\")]", false},
    };
    for (const Case& c : cases) {
        std::string cmd = c.command;
        HDDEDATA result = DdeClientTransaction(reinterpret_cast<BYTE*>(cmd.data()), static_cast<DWORD>(cmd.size() + 1),
                                               conv, nullptr, 0, XTYP_EXECUTE, kStateGuardMs, nullptr);
        const UINT error = DdeGetLastError(inst);
        if (c.accepted) {
            EXPECT_NE(result, nullptr) << "positive ACK, error " << error;
        } else {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(error, static_cast<UINT>(DMLERR_NOTPROCESSED)) << "a negative ACK, not a time-out";
        }
    }
    DdeDisconnect(conv);
    DdeFreeStringHandle(inst, service);
    DdeFreeStringHandle(inst, topic);
    DdeUninitialize(inst);
    EXPECT_TRUE(WaitPage(r.main, "Internetradio", kStateGuardMs));
    EXPECT_TRUE(uid::WaitUntil([&] { return Contains(ReadFile(trace), "open location '" + second + "'"); }, kStateGuardMs));
    EXPECT_FALSE(Contains(ReadFile(trace), std::string(590, 'x')));

    // The framework ignores an activation within 1 s of the one before (the hand-over's).
    uid::PumpFor(1500);
    svrun::Process closer = svrun::Start({"close"});
    closer.WaitExit(svrun::kProgramHangGuardMs);
    closer.Close();
    EXPECT_EQ(ExitCode(r.process), 0u) << "the program ends on \"close\"";
    for (const auto& f : {first, second})
        DeleteFileA(f.c_str());
    FreshProfile();
}

// The MP3 warning at the end of start-up by the encoder files beside the program (a copy of the
// program in a folder of its own): none -> 2459; any "lame_enc.dll" -> none; Wine's MP3 driver
// as "l3Codecp.acm" -> none.
TEST(SonvixProgram, Mp3WarningByEncoderFiles)
{
    char sys[MAX_PATH] = "";
    GetSystemDirectoryA(sys, MAX_PATH);
    const std::string wineDriver = std::string(sys) + "\\l3codeca.acm";
    struct Case {
        const char* folder;
        const char* file;  // placed beside the program (null: nothing)
        std::string from;  // copied from this file ("" writes a few bytes)
        bool warning;
    } cases[] = {
        {"none", nullptr, "", true},
        {"lame", "lame_enc.dll", "", false},
        {"acm", "l3Codecp.acm", wineDriver, false},
    };
    for (const Case& c : cases) {
        const std::string dir = TempPath(std::string("sonvix_mp3_") + c.folder + "\\");
        CreateDirectoryA(dir.c_str(), nullptr);
        const std::string exe = dir + "Sonvix2.exe";
        ASSERT_TRUE(CopyFileA(svrun::ProgramPath().c_str(), exe.c_str(), FALSE));
        for (const char* f : {"lame_enc.dll", "l3Codecp.acm"})
            DeleteFileA((dir + f).c_str());
        if (c.file) {
            if (c.from.empty())
                std::ofstream(dir + c.file) << "not a library";
            else
                ASSERT_TRUE(CopyFileA(c.from.c_str(), (dir + c.file).c_str(), FALSE)) << c.from;
        }
        FreshProfile();
        SetDword(HKEY_CURRENT_USER, std::string(kUserKey) + "\\Settings", "FirstTimeRun", 0);
        {
            Running r{svrun::Start({}, exe)};
            ASSERT_NE(r.process.handle, nullptr);
            HWND dlg = nullptr;
            if (c.warning) {
                const std::string text = NextDialog(r, &dlg);
                EXPECT_TRUE(Contains(text, kMp3Warning)) << text;
                if (dlg)
                    svrun::PressButton(dlg, "OK");
            }
            r.main = svrun::WaitMainWindow(r.process.id, svrun::kProgramHangGuardMs);
            ASSERT_NE(r.main, nullptr) << c.folder;
            if (!c.warning) {
                EXPECT_EQ(svrun::WaitDialog(r.process.id, 2000), nullptr) << "no warning with " << c.file;
            }
            PostMessageA(r.main, WM_CLOSE, 0, 0);
            EXPECT_EQ(ExitCode(r.process), 0u);
        }
        for (const char* f : {"Sonvix2.exe", "lame_enc.dll", "l3Codecp.acm"})
            DeleteFileA((dir + f).c_str());
        RemoveDirectoryA(dir.c_str());
    }
    FreshProfile();
}
