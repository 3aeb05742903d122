// Sonvix2 start-up: the main window with the product title from the string table.
#include <windows.h>
#include "resource.h"
#include "Mp3CodecProbe.h"

namespace {

// The MP3 codec is installed for this process before any window exists and removed at exit.
struct StartupCodecProbe {
    sonvix::Mp3CodecProbe probe;
    StartupCodecProbe() { probe.Run(); }
} g_codecProbe;

LRESULT CALLBACK MainWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(wnd, msg, wp, lp);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int show)
{
    char title[128] = "Sonvix 2";
    LoadStringA(inst, IDS_APP_TITLE, title, sizeof title);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "Sonvix2MainFrame";
    if (!RegisterClassA(&wc))
        return 1;
    HWND wnd = CreateWindowExA(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               900, 640, nullptr, nullptr, inst, nullptr);
    if (!wnd)
        return 1;
    ShowWindow(wnd, show);
    UpdateWindow(wnd);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
