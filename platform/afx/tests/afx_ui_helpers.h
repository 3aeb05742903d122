// Helpers of the window tests: bounded waits with the layer's message pump, windows of
// this thread by class, and a screenshot of a window (SV_SCREENSHOT_DIR) to look at.
#pragma once

#include <afxwin.h>

#include <functional>
#include <string>

namespace afxui {

// The bound of a wait for Wine to show, paint or close a window or to deliver input: only a
// hang reaches it (such a step takes well under a second on a quiet machine and many seconds
// on one loaded several times over). The test's time-out ends a test that no longer moves.
constexpr DWORD kHangGuardMs = 180000;

inline void Pump()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
}

// Pumps until cond() holds or the time is up; the result of cond().
inline bool WaitFor(const std::function<bool()>& cond, DWORD timeoutMs)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        Pump();
        if (cond())
            return true;
        if (::GetTickCount() - start > timeoutMs)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// The first visible top-level window of this thread with the class (and owner when given).
inline HWND FindThreadWindow(const char* cls, HWND hOwner = nullptr)
{
    struct Find {
        const char* cls;
        HWND owner;
        HWND found;
    } f{cls, hOwner, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND h, LPARAM lp) -> BOOL {
            Find* f = reinterpret_cast<Find*>(lp);
            char name[64] = {};
            ::GetClassNameA(h, name, sizeof name);
            if (lstrcmpiA(name, f->cls) || !::IsWindowVisible(h))
                return TRUE;
            if (f->owner && ::GetWindow(h, GW_OWNER) != f->owner)
                return TRUE;
            f->found = h;
            return FALSE;
        },
        (LPARAM)&f);
    return f.found;
}

inline std::string WindowText(HWND h)
{
    char buf[512] = {};
    ::GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

// Saves the window as it is on the screen as <SV_SCREENSHOT_DIR>\<name>.bmp.
inline void Screenshot(HWND h, const char* name)
{
    char dir[MAX_PATH];
    if (!::GetEnvironmentVariableA("SV_SCREENSHOT_DIR", dir, MAX_PATH))
        return;
    ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    Pump();
    RECT r;
    ::GetWindowRect(h, &r);
    int w = r.right - r.left, ht = r.bottom - r.top;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = ht;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    ::BitBlt(mem, 0, 0, w, ht, screen, r.left, r.top, SRCCOPY);
    ::SelectObject(mem, old);
    DWORD stride = (DWORD(w) * 3 + 3) & ~3u;
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + stride * DWORD(ht);
    std::string path = std::string(dir) + "\\" + name + ".bmp";
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        DWORD n;
        ::WriteFile(f, &fh, sizeof fh, &n, nullptr);
        ::WriteFile(f, &bi.bmiHeader, sizeof bi.bmiHeader, &n, nullptr);
        ::WriteFile(f, bits, stride * DWORD(ht), &n, nullptr);
        ::CloseHandle(f);
    }
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
}

}  // namespace afxui
