// Fixture of the list control tests: a top-most host window that records the list's
// registered messages, real input from a helper thread while the test thread pumps through
// the layer's pre-translation (as the program's message loop does), and screen pixels.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "XListCtrl.h"
#include "afx_ui_helpers.h"
#include "uidriver.h"

namespace xlist {

struct Message {
    UINT message;
    WPARAM row;
    LPARAM column;
};

class CHostWnd : public CWnd {
public:
    std::vector<Message> messages;
    BOOL CreateHost(int cx = 560, int cy = 330)
    {
        return CreateEx(WS_EX_TOPMOST,
                        AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1)),
                        "Liste", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40, cx, cy, nullptr, nullptr);
    }
    size_t Count(UINT message) const
    {
        size_t n = 0;
        for (const Message& m : messages)
            n += m.message == message;
        return n;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_XLISTCTRL_CHECKBOX_CLICKED || message == WM_XLISTCTRL_COMBO_SELECTION ||
            message == WM_XLISTCTRL_END_LABEL_EDIT) {
            messages.push_back({message, wParam, lParam});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Pumps (through AfxPreTranslateMessage) until cond() holds or the time is up.
inline bool WaitFor(const std::function<bool()>& cond, DWORD ms = uid::kHangGuardMs)
{
    return afxui::WaitFor(cond, ms);
}

// Runs real input (SendInput through the UI driver) on a helper thread while this thread
// pumps; true when the input went through.
inline bool Input(const std::function<bool()>& input)
{
    std::atomic<int> result{-1};
    std::thread t([&] { result = input() ? 1 : 0; });
    const bool done = afxui::WaitFor([&] { return result != -1; }, uid::kHangGuardMs);
    t.join();
    afxui::WaitFor([] { return false; }, 60);  // let the input's messages arrive
    return done && result == 1;
}

// A single click: a click near the last one waits out the double-click time first, so the
// system does not make the pair a double click.
inline bool Click(HWND wnd, POINT client)
{
    static POINT last{-100, -100};
    static DWORD lastTime = 0;
    POINT screen = client;
    ::ClientToScreen(wnd, &screen);
    if (std::abs(screen.x - last.x) <= ::GetSystemMetrics(SM_CXDOUBLECLK) &&
        std::abs(screen.y - last.y) <= ::GetSystemMetrics(SM_CYDOUBLECLK)) {
        const DWORD wait = ::GetDoubleClickTime() + 50;
        afxui::WaitFor([&] { return ::GetTickCount() - lastTime > wait; }, wait + 100);
    }
    const bool ok = Input([=] { return uid::Click(wnd, client); });
    last = screen;
    lastTime = ::GetTickCount();
    return ok;
}

inline bool Key(WORD vk)
{
    return Input([=] { return uid::Key(vk); });
}

// The cell's rectangle in list client coordinates, checked.
inline CRect Cell(const CXListCtrl& list, int row, int column)
{
    CRect rc;
    EXPECT_TRUE(list.GetCellRect(row, column, LVIR_BOUNDS, rc)) << row << "," << column;
    return rc;
}

// What the screen shows of the list's client area; a copy is left as <name>.png.
inline uid::Image Shot(const CWnd& list, const char* name = nullptr)
{
    afxui::WaitFor([] { return false; }, 60);
    uid::Image img = uid::CaptureWindow(list.m_hWnd);
    if (name)
        img.SavePng(uid::ArtifactPath(name));
    return img;
}

// Leaves a picture of the whole window as <name>.png to look at.
inline void Picture(HWND wnd, const char* name)
{
    afxui::WaitFor([] { return false; }, 60);
    uid::CaptureWindow(wnd, false).SavePng(uid::ArtifactPath(std::string(name) + ".png"));
}

inline uid::Rgb Rgb(COLORREF c)
{
    return uid::FromColorRef(c);
}

}  // namespace xlist
