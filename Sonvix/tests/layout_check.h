// The layout of a page or dialog as the user sees it: no two visible controls overlap, and no
// label's text runs into the right edge of its control (there it is cut off).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "uidriver.h"

namespace layoutcheck {

inline std::string TextOf(HWND wnd)
{
    char text[512] = "";
    GetWindowTextA(wnd, text, sizeof text);
    return text;
}

// What is wrong with the layout of the visible children of `parent`, one line a fault.
inline std::vector<std::string> Problems(HWND parent)
{
    std::vector<std::pair<HWND, RECT>> shown;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r{};
        // A group box frames the controls it holds.
        const bool frame = uid::ClassName(c) == "Button" && (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
        if (!frame && IsWindowVisible(c) && GetWindowRect(c, &r) && !IsRectEmpty(&r))
            shown.push_back({c, r});
    }
    const auto name = [](HWND w) {
        return uid::ClassName(w) + " " + std::to_string(GetDlgCtrlID(w)) + " '" + TextOf(w) + "'";
    };
    std::vector<std::string> problems;
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            RECT both{};
            if (IntersectRect(&both, &shown[i].second, &shown[j].second))
                problems.push_back("overlap: " + name(shown[i].first) + " and " + name(shown[j].first));
        }
    // A left-aligned label whose text reaches its right edge is cut off there (right-aligned
    // and centred ones may fill their width with a picture of their own).
    for (const auto& [w, r] : shown) {
        const LONG type = GetWindowLongA(w, GWL_STYLE) & SS_TYPEMASK;
        if (uid::ClassName(w) != "Static" || TextOf(w).empty() || (type != SS_LEFT && type != SS_LEFTNOWORDWRAP))
            continue;
        const uid::Image img = uid::CaptureWindow(w);
        if (img.Empty())
            continue;
        const RECT ink = img.InkBounds(img.Dominant(), 40);
        if (!IsRectEmpty(&ink) && ink.right >= img.width)
            problems.push_back("cut off: " + name(w));
    }
    return problems;
}

// The faults as one text for a test's message.
inline std::string Joined(const std::vector<std::string>& problems)
{
    std::string all;
    for (const std::string& p : problems)
        all += p + "\n";
    return all;
}

}  // namespace layoutcheck
