// Shared pieces of the kit's bar tests: a visual manager with the label editor's toolbar
// colours, a host window that records the commands it gets, and pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <BCGKit.h>

#include <string>
#include <vector>

#include "uidriver.h"

namespace bars {

// Toolbars fill from 0xB9B9B9 (top) to 0xFFFFFF (bottom).
class CTestBarManager : public CBCGVisualManagerVS2005 {
    DECLARE_DYNCREATE(CTestBarManager)
public:
    CTestBarManager()
    {
        m_clrBarGradient1 = m_clrBarGradientVert1 = RGB(0xB9, 0xB9, 0xB9);
        m_clrBarGradient2 = m_clrBarGradientVert2 = RGB(0xFF, 0xFF, 0xFF);
    }
};

inline void UseTestManager()
{
    CBCGVisualManager::SetDefaultManager(RUNTIME_CLASS(CTestBarManager));
    CBCGVisualManager::GetInstance();
}

// The rectangle in screen coordinates of a window's client rectangle part.
inline CRect ClientToScreenRect(HWND wnd, CRect r)
{
    ::MapWindowPoints(wnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Pixels of the screen inside the rectangle (screen coordinates).
inline uid::Image CaptureScreenRect(const CRect& r)
{
    HDC screen = ::GetDC(nullptr);
    uid::Image img = uid::CaptureDC(screen, r);
    ::ReleaseDC(nullptr, screen);
    return img;
}

inline bool IsGrey(uid::Rgb c) { return uid::Red(c) == uid::Green(c) && uid::Green(c) == uid::Blue(c); }

inline void Save(const uid::Image& img, const char* name)
{
    if (!img.Empty())
        img.SavePng(uid::ArtifactPath(name));
}

// The visible tooltip window of this process, or null.
inline HWND VisibleTooltip()
{
    for (HWND h : uid::FindWindows({.className = "tooltips_class32"}))
        if (::IsWindowVisible(h))
            return h;
    return nullptr;
}

// The text of the tool the tooltip shows now.
inline std::string TooltipText(HWND tip)
{
    char buf[256] = {};
    TTTOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    if (!::SendMessageA(tip, TTM_GETCURRENTTOOLA, 0, (LPARAM)&ti))
        return {};
    ti.lpszText = buf;
    ::SendMessageA(tip, TTM_GETTEXTA, sizeof buf, (LPARAM)&ti);
    return buf;
}

}  // namespace bars
