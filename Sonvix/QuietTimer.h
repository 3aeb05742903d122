// Timers (and event messages, below) whose ticks leave the command states alone (the visualisation's sample tick, the
// radio page's check once a second, a tooltip's timers). Their WM_TIMER does not start the
// idle pass, which asks every bar and page for its command states and costs far more than
// such a tick: a program that sits in the tray for hours would spend its time there. A tick that does change what
// the commands may do calls KickIdle. One user-interface thread uses these.
#pragma once
#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace sonvix {

inline std::vector<std::pair<HWND, UINT_PTR>>& QuietTimers()
{
    static std::vector<std::pair<HWND, UINT_PTR>> timers;
    return timers;
}

// The timer `id` of `wnd` is quiet from now on (whenever it runs).
inline void MarkQuietTimer(HWND wnd, UINT_PTR id)
{
    if (std::find(QuietTimers().begin(), QuietTimers().end(), std::make_pair(wnd, id)) == QuietTimers().end())
        QuietTimers().emplace_back(wnd, id);
}

// The window's quiet timers are forgotten (before it goes: its handle may come back).
inline void ForgetQuietTimers(HWND wnd)
{
    auto& timers = QuietTimers();
    timers.erase(std::remove_if(timers.begin(), timers.end(), [wnd](const auto& t) { return t.first == wnd; }),
                 timers.end());
}

// A tooltip's own timers (when to show and hide it, whether the mouse left its tool) tick ten
// times a second while the mouse rests over a tool, and change no command state either.
inline bool IsTooltipWindow(HWND wnd)
{
    char name[32];
    return ::GetClassNameA(wnd, name, sizeof(name)) > 0 && ::lstrcmpiA(name, "tooltips_class32") == 0;
}

inline bool IsQuietTimer(const MSG& msg)
{
    if (msg.message != WM_TIMER || msg.hwnd == nullptr)
        return false;
    return std::find(QuietTimers().begin(), QuietTimers().end(), std::make_pair(msg.hwnd, UINT_PTR(msg.wParam))) !=
               QuietTimers().end() ||
           IsTooltipWindow(msg.hwnd);
}

// Messages that carry a component's events to this thread (a recorder's blocks and samples,
// dozens a second) are quiet in the same way once the handler of such an event names them.
inline std::vector<std::pair<HWND, UINT>>& QuietMessages()
{
    static std::vector<std::pair<HWND, UINT>> messages;
    return messages;
}

// The message `message` to `wnd` is quiet from now on.
inline void MarkQuietMessage(HWND wnd, UINT message)
{
    if (std::find(QuietMessages().begin(), QuietMessages().end(), std::make_pair(wnd, message)) ==
        QuietMessages().end())
        QuietMessages().emplace_back(wnd, message);
}

inline void ForgetQuietMessages(HWND wnd)
{
    auto& messages = QuietMessages();
    messages.erase(std::remove_if(messages.begin(), messages.end(), [wnd](const auto& m) { return m.first == wnd; }),
                   messages.end());
}

inline bool IsQuietMessage(const MSG& msg)
{
    return msg.hwnd != nullptr && std::find(QuietMessages().begin(), QuietMessages().end(),
                                            std::make_pair(msg.hwnd, msg.message)) != QuietMessages().end();
}

// The idle pass runs once more (a quiet tick changed a command state).
inline void KickIdle(HWND wnd) { ::PostMessageA(wnd, 0x036A /* WM_KICKIDLE */, 0, 0); }

}  // namespace sonvix
