// The label editor starts to a visible main window titled with its name and ends with
// exit code 0 when closed.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// The bound of the waits for the program to show its window and to end: only a hang reaches
// it (a start or an end takes many seconds on a machine loaded several times over).
constexpr DWORD kHangGuardMs = 180000;

struct FindCtx {
    DWORD pid;
    HWND wnd;
};

BOOL CALLBACK FindMain(HWND wnd, LPARAM lp)
{
    auto* ctx = reinterpret_cast<FindCtx*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    if (pid == ctx->pid && IsWindowVisible(wnd) && !GetWindow(wnd, GW_OWNER)) {
        ctx->wnd = wnd;
        return FALSE;
    }
    return TRUE;
}

std::string ProgramPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of('\\') + 1) + "Plakdor.exe";
}

} // namespace

// The program carries its icon and the editor's pictures (toolbar strips, cursors).
TEST(PlakdorProgram, CarriesIconAndPictures)
{
    HMODULE mod = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(mod, nullptr);
    EXPECT_NE(FindResourceA(mod, MAKEINTRESOURCEA(128), MAKEINTRESOURCEA(14)), nullptr) << "icon group 128";
    for (int id : {128, 151, 152, 184, 149, 153, 154, 156, 213, 1044, 161, 162, 163, 216, 222, 223, 225,
                   190, 191, 192, 193, 194, 195})
        EXPECT_NE(FindResourceA(mod, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2)), nullptr) << "bitmap " << id;
    EXPECT_EQ(FindResourceA(mod, MAKEINTRESOURCEA(230), MAKEINTRESOURCEA(2)), nullptr) << "bitmap 230 stays absent";
    FreeLibrary(mod);
}

TEST(PlakdorProgram, StartsAndClosesCleanly)
{
    std::string cmd = "\"" + ProgramPath() + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << cmd;
    FindCtx ctx{pi.dwProcessId, nullptr};
    // Wait for the program's visible main window; fail fast if it ends first.
    for (DWORD i = 0; i < kHangGuardMs / 100 && !ctx.wnd; ++i) {
        if (WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0)
            break;
        EnumWindows(FindMain, reinterpret_cast<LPARAM>(&ctx));
    }
    DWORD code = STILL_ACTIVE;
    if (!ctx.wnd) {
        TerminateProcess(pi.hProcess, 99);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        FAIL() << "no main window (exit code " << code << ")";
    }
    char title[128] = {};
    GetWindowTextA(ctx.wnd, title, sizeof title);
    EXPECT_NE(std::string(title).find("Plakdor"), std::string::npos) << title;
    PostMessageA(ctx.wnd, WM_CLOSE, 0, 0);
    // Wait for the program to end after the close request. The view marks the document
    // changed once it has the focus: the save question is answered "No".
    DWORD waited = WAIT_TIMEOUT;
    for (DWORD i = 0; i < kHangGuardMs / 100 && waited != WAIT_OBJECT_0; ++i) {
        waited = WaitForSingleObject(pi.hProcess, 100);
        FindCtx q{pi.dwProcessId, nullptr};
        EnumWindows(
            [](HWND wnd, LPARAM lp) -> BOOL {
                auto* c = reinterpret_cast<FindCtx*>(lp);
                DWORD pid = 0;
                char cls[16] = {}, text[64] = {};
                GetWindowThreadProcessId(wnd, &pid);
                GetClassNameA(wnd, cls, sizeof cls);
                GetWindowTextA(wnd, text, sizeof text);
                if (pid == c->pid && IsWindowVisible(wnd) && std::string(cls) == "#32770" &&
                    std::string(text) != "Toolbox")
                    c->wnd = wnd;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&q));
        if (q.wnd)
            PostMessageA(q.wnd, WM_COMMAND, IDNO, 0);
    }
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 98);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "program still running after WM_CLOSE";
    EXPECT_EQ(code, 0u);
}
