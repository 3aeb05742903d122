// Minimal program entry of the label editor: an empty main window titled "Plakdor" that
// closes normally. The application proper replaces it.
#include <windows.h>
#include "resource.h"

namespace {

LRESULT CALLBACK EntryWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // Closing the window destroys it, and the quit message posted here ends the loop in WinMain.
    // Without it the process would run on with no window.
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

} // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int show)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = EntryWndProc;
    wc.hInstance = inst;
    wc.hIcon = LoadIconA(inst, MAKEINTRESOURCEA(IDR_PLAKDOR_ICON));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A class brush may be given as a system colour index plus one; the one keeps index 0 apart
    // from a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "PlakdorMainFrame";
    if (!RegisterClassA(&wc))
        return 1;
    HWND wnd = CreateWindowExA(0, wc.lpszClassName, "Plakdor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               800, 600, nullptr, nullptr, inst, nullptr);
    if (!wnd)
        return 1;
    ShowWindow(wnd, show);
    UpdateWindow(wnd);
    MSG m;
    // GetMessage gives 0 for the quit message and -1 on an error, so the test ends the loop on
    // both.
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return static_cast<int>(m.wParam);
}
