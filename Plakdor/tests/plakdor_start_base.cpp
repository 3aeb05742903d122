// The yardstick of the start benchmark: the smallest windowed program (one window class, one
// top-level window shown, a message loop). Its start time is what Wine spends on any program;
// the label editor's start beyond it is the program's own.
#include <windows.h>

namespace {

LRESULT CALLBACK WndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int show)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = inst;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "PlakdorStartBase";
    if (!::RegisterClassA(&wc))
        return 1;
    HWND h = ::CreateWindowA(wc.lpszClassName, "Start base", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640,
                             480, nullptr, nullptr, inst, nullptr);
    if (!h)
        return 1;
    ::ShowWindow(h, show);
    ::UpdateWindow(h);
    MSG m;
    while (::GetMessageA(&m, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&m);
        ::DispatchMessageA(&m);
    }
    return 0;
}
