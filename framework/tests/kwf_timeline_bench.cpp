// Benchmark (not a test): 200 drag moves of a range's body in a real timeline window, each
// painted at once from the GDI+ cached picture. Prints the time per move.
#include <afxwin.h>

#include <cstdio>

#include "KWFTimeline.h"

namespace {

LRESULT CALLBACK HostProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return DefWindowProcA(wnd, msg, wp, lp);
}

int OwnerCallback(void*, TimelineNotification*)
{
    return 0;
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace

int main()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TimelineBenchHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, wc.lpszClassName, "Zeitleiste", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 900,
                                260, nullptr, nullptr, wc.hInstance, nullptr);
    HWND stat = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 860, 180, host, (HMENU)100,
                                wc.hInstance, nullptr);
    if (!host || !stat)
        return 1;
    CKWFTimeline* tl = new CKWFTimeline();
    tl->SetCallback(&OwnerCallback, nullptr);
    tl->SubclassWindow(stat);
    for (int i = 0; i < 12; ++i)
        tl->AddRange(i * 5 * TL_SECOND, i * 5 * TL_SECOND + 2 * TL_SECOND);
    tl->SetFreeMove(true);
    tl->Layout(true);
    Pump();
    const TLRect band = tl->GetRangeBand();
    const int y = band.y + band.height / 2;
    const int x0 = CKWFTimelineModel::TimeToX(TL_SECOND, tl->GetMainArea(), 0, 60 * TL_SECOND);
    SendMessageA(stat, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y));
    Pump();
    LARGE_INTEGER freq, a, b;
    QueryPerformanceFrequency(&freq);
    const int moves = 200;
    // As a user drags: moves arrive every few milliseconds, the throttled notifications
    // hold most of them back, and those are painted from the cached picture.
    int sent = 0;
    QueryPerformanceCounter(&a);
    for (int i = 1; i <= moves; ++i) {
        SendMessageA(stat, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x0 + (i % 100) * 3, y));
        InvalidateRect(stat, nullptr, FALSE);
        UpdateWindow(stat);
    }
    QueryPerformanceCounter(&b);
    (void)sent;
    const double ms = double(b.QuadPart - a.QuadPart) * 1000.0 / double(freq.QuadPart);
    std::printf("timeline: %d drag moves, %.2f ms per move painted (target < 10 ms)\n", moves, ms / moves);
    // The worst case: every move draws the whole picture again.
    QueryPerformanceCounter(&a);
    for (int i = 1; i <= moves; ++i) {
        SendMessageA(stat, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x0 + (i % 100) * 3 + 1, y));
        tl->Layout(true);
    }
    QueryPerformanceCounter(&b);
    const double full = double(b.QuadPart - a.QuadPart) * 1000.0 / double(freq.QuadPart);
    std::printf("timeline: %d drag moves, %.2f ms per move when each draws the whole picture\n", moves, full / moves);
    // The floor: the window painted from the cached picture, nothing changed.
    QueryPerformanceCounter(&a);
    for (int i = 1; i <= moves; ++i) {
        InvalidateRect(stat, nullptr, FALSE);
        UpdateWindow(stat);
    }
    QueryPerformanceCounter(&b);
    const double cached = double(b.QuadPart - a.QuadPart) * 1000.0 / double(freq.QuadPart);
    std::printf("timeline: %.2f ms per paint from the cached picture alone\n", cached / moves);
    SendMessageA(stat, WM_LBUTTONUP, 0, MAKELPARAM(x0 + 30, y));
    Pump();
    tl->DestroyWindow();
    delete tl;
    DestroyWindow(host);
    return 0;
}
