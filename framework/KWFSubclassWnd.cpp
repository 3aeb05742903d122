// Window subclassing through a chain of hook objects per window.
#include "KWFSubclassWnd.h"

#include <afxstat_.h>

#include <map>
#include <memory>

namespace {

// Window -> first hook of its chain. Used only by the thread that owns the windows.
std::map<HWND, CKWFSubclassWnd*>& HookMap()
{
    static std::unique_ptr<std::map<HWND, CKWFSubclassWnd*>> map(new std::map<HWND, CKWFSubclassWnd*>);
    return *map;
}

CKWFSubclassWnd* FirstHook(HWND hwnd)
{
    auto& map = HookMap();
    auto it = map.find(hwnd);
    return it == map.end() ? nullptr : it->second;
}

} // namespace


CKWFSubclassWnd::~CKWFSubclassWnd()
{
    if (m_hWnd)
        Unhook();
}

BOOL CKWFSubclassWnd::HookWindow(HWND hwnd)
{
    if (hwnd) {
        if (m_hWnd)
            Unhook();
        m_hWnd = hwnd;
        CKWFSubclassWnd* first = FirstHook(hwnd);
        m_pNext = first;
        HookMap()[hwnd] = this;
        if (first) {
            m_pfnOldWndProc = first->m_pfnOldWndProc;
        } else {
            m_pfnOldWndProc = (WNDPROC)SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)&HookWndProc);
        }
    } else {
        if (m_hWnd)
            Unhook();
        m_pfnOldWndProc = nullptr;
    }
    m_hWnd = hwnd;
    return TRUE;
}

void CKWFSubclassWnd::Unhook()
{
    HWND hwnd = m_hWnd;
    auto& map = HookMap();
    auto it = map.find(hwnd);
    if (it != map.end()) {
        CKWFSubclassWnd* first = it->second;
        if (first == this) {
            if (m_pNext) {
                it->second = m_pNext;
            } else {
                map.erase(it);
                // Put the previous procedure back only while ours is still installed.
                if (IsWindow(hwnd) && (WNDPROC)GetWindowLongPtrA(hwnd, GWLP_WNDPROC) == &HookWndProc)
                    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)m_pfnOldWndProc);
            }
        } else {
            for (CKWFSubclassWnd* h = first; h; h = h->m_pNext) {
                if (h->m_pNext == this) {
                    h->m_pNext = m_pNext;
                    break;
                }
            }
        }
    }
    m_pNext = nullptr;
    m_hWnd = nullptr;
}

LRESULT CKWFSubclassWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pNext)
        return m_pNext->WindowProc(message, wParam, lParam);
    return CallWindowProcA(m_pfnOldWndProc, m_hWnd, message, wParam, lParam);
}

LRESULT CALLBACK CKWFSubclassWnd::HookWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CKWFSubclassWnd* first = FirstHook(hwnd);
    if (!first)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    // The message being handled is the thread's current message while the hooks run, as in
    // the library's own window procedure, so that Default and GetCurrentMessage work in a hook.
    MSG& current = AfxGetThreadState()->m_lastSentMsg;
    const MSG saved = current;
    current.hwnd = hwnd;
    current.message = message;
    current.wParam = wParam;
    current.lParam = lParam;
    LRESULT result;
    if (message == WM_NCDESTROY) {
        WNDPROC old = first->m_pfnOldWndProc;
        while (CKWFSubclassWnd* h = FirstHook(hwnd))
            h->Unhook();
        result = CallWindowProcA(old, hwnd, message, wParam, lParam);
    } else {
        result = first->WindowProc(message, wParam, lParam);
    }
    current = saved;
    return result;
}
