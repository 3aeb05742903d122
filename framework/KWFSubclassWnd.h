// Watching and changing the messages of any window without deriving from its class.
// Several hooks may sit on one window; the one attached last sees each message first.
#pragma once

#include <windows.h>

class CKWFSubclassWnd {
public:
    CKWFSubclassWnd() = default;
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual ~CKWFSubclassWnd();
    CKWFSubclassWnd(const CKWFSubclassWnd&) = delete;
    CKWFSubclassWnd& operator=(const CKWFSubclassWnd&) = delete;

    // With a window: hook it. With null: unhook from the current window.
    BOOL HookWindow(HWND hwnd);
    bool IsHooked() const { return m_hWnd != nullptr; }
    HWND GetHwnd() const { return m_hWnd; }

protected:
    HWND m_hWnd = nullptr;
    WNDPROC m_pfnOldWndProc = nullptr;
    CKWFSubclassWnd* m_pNext = nullptr;

private:
    void Unhook();
    static LRESULT CALLBACK HookWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};
