// Test helper driven by the script tests:
//   time <utc seconds since 1970>...     local times (system and emulated) and texts
//   fetch <url> <file> [max bytes]       DownloadUrlToFile; exit code 0 on success
//   gunzip <in> <out> [max bytes]        GunzipFile; prints "result=<code>"
//   placement-write <section> <left> <top> <right> <bottom>
//   placement-restore <section>          prints the placement the window ends up with
//   foldersize <folder>                  prints the folder's size with its subfolders
#include "KWFFileTool.h"
#include "KWFSafeFile.h"
#include "KWFTimeUtil.h"
#include "KWFWindowPlacement.h"

#include <afxwin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class ProbeApp : public CWinApp {
public:
    // The name identifies the application to MFC's profile functions, together with the registry
    // key set in main.
    ProbeApp() : CWinApp("KwfUtilProbe") {}
};

ProbeApp theApp;

void PrintSystemTime(const SYSTEMTIME& st)
{
    printf("%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

// Prints one line per argument with five fields: the argument, the system's local time, the
// emulated local time, the daylight flag and the text. A script can therefore set the two
// conversions side by side.
int Time(int argc, char** argv)
{
    const LONGLONG epoch = 116444736000000000LL; // 1970-01-01 in FILETIME units
    for (int i = 0; i < argc; ++i) {
        // Seconds become 100 ns units on top of the 1970 offset: the argument 1 gives epoch +
        // 10000000.
        LONGLONG utc = epoch + _strtoi64(argv[i], nullptr, 10) * 10000000LL;
        FILETIME ft = TimeToFileTime(utc);
        SYSTEMTIME sys, emu;
        bool ok = FileTimeToLocalSystemTime(ft, sys);
        LONGLONG local = 0;
        bool daylight = UtcToLocalEmulated(nullptr, utc, &local);
        FILETIME lft = TimeToFileTime(local);
        ToSystemTime(lft, emu);
        char text[100];
        PrintDateTime(ft, text, sizeof text, 0x2B);
        printf("%s|", argv[i]);
        // sys is not initialised before the conversion, so on failure its field stays empty; the
        // separators are printed either way and the field count does not change.
        if (ok)
            PrintSystemTime(sys);
        printf("|");
        PrintSystemTime(emu);
        printf("|%d|%s\n", daylight ? 1 : 0, text);
    }
    return 0;
}

// The style lacks WS_VISIBLE, so the window starts hidden and a later visible state comes from the
// placement applied to it.
HWND MakeWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KwfUtilProbeWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "Probe", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

// argv[0] is the section and argv[1] to argv[4] are the edges. Returns 2 without a window, 1 if
// writing failed and 0 otherwise.
int PlacementWrite(char** argv)
{
    HWND wnd = MakeWindow();
    if (!wnd)
        return 2;
    WINDOWPLACEMENT wp;
    InitWindowPlacement(wp);
    // Fills the structure from the real window first, so that the fields not set below hold valid
    // values.
    GetWndPlacement(wp, wnd);
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = {atoi(argv[1]), atoi(argv[2]), atoi(argv[3]), atoi(argv[4])};
    SetWindowPlacement(wnd, &wp);
    // Read back after setting, so what gets written is the placement Windows actually gave the
    // window.
    GetWndPlacement(wp, wnd);
    bool ok = WriteWindowPlacement(argv[0], wp);
    DestroyWindow(wnd);
    return ok ? 0 : 1;
}

int PlacementRestore(char** argv)
{
    HWND wnd = MakeWindow(); // created hidden
    if (!wnd)
        return 2;
    WINDOWPLACEMENT wp;
    InitWindowPlacement(wp);
    // The result is only printed: the exit code is 0 even when nothing was applied, so a script
    // has to read the applied field.
    BOOL applied = RestoreWindowPlacement(wp, wnd, argv[0]);
    WINDOWPLACEMENT now;
    GetWndPlacement(now, wnd);
    RECT r = now.rcNormalPosition;
    // Covers the primary screen only, so a window wholly on a second monitor is printed with
    // onscreen=0.
    RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT both;
    printf("applied=%d visible=%d showCmd=%u rect=%ld,%ld,%ld,%ld onscreen=%d\n", applied ? 1 : 0,
           IsWindowVisible(wnd) ? 1 : 0, now.showCmd, r.left, r.top, r.right, r.bottom,
           IntersectRect(&both, &r, &screen) ? 1 : 0);
    DestroyWindow(wnd);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the commands, because it decides which registry key the application's profile
    // functions use.
    theApp.SetRegistryKey("SonvixTest");
    if (argc >= 2 && !strcmp(argv[1], "time"))
        return Time(argc - 2, argv + 2);
    // Each count includes the program and the command. The handlers get argv + 2, so their argv[0]
    // is the first operand; placement-write needs 7 for a section and four edges.
    if (argc >= 4 && !strcmp(argv[1], "fetch")) {
        ULONGLONG max = argc >= 5 ? _strtoui64(argv[4], nullptr, 10) : KWF_DOWNLOAD_DEFAULT_LIMIT;
        return CKWFFileTool::DownloadUrlToFile(argv[2], argv[3], max) ? 0 : 1;
    }
    if (argc >= 4 && !strcmp(argv[1], "gunzip")) {
        ULONGLONG max = argc >= 5 ? _strtoui64(argv[4], nullptr, 10) : KWF_GUNZIP_DEFAULT_LIMIT;
        // The exit code is 0 whatever the result, so the printed code is the only sign of a
        // failure.
        printf("result=%d\n", GunzipFile(argv[2], argv[3], max));
        return 0;
    }
    if (argc >= 7 && !strcmp(argv[1], "placement-write"))
        return PlacementWrite(argv + 2);
    if (argc >= 3 && !strcmp(argv[1], "placement-restore"))
        return PlacementRestore(argv + 2);
    if (argc >= 3 && !strcmp(argv[1], "foldersize")) {
        printf("size=%I64u\n", CKWFFileTool::GetFolderSize(argv[2], true));
        return 0;
    }
    fprintf(stderr, "usage: see the source\n");
    return 2;
}
