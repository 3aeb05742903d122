// Driving the real Sonvix2.exe's disc pages from the test process by real input: windows of
// the program found by id, text or class, clicks on their middle, combo entries chosen with
// the keyboard, message boxes answered with a click, list views read through a buffer in the
// program's memory.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "svrun.h"
#include "uidriver.h"

namespace burntest {

// How long a wait for the program to show or take something may last before the test calls it a
// hang: a machine loaded several times over took more than a minute to bring up the file chooser.
constexpr DWORD kWaitGuardMs = svrun::kProgramHangGuardMs;

inline std::string Text(HWND wnd)
{
    char buf[2048] = "";
    SendMessageTimeoutA(wnd, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 10000, nullptr);
    return buf;
}

inline LRESULT Send(HWND wnd, UINT msg, WPARAM wp = 0, LPARAM lp = 0)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(wnd, msg, wp, lp, SMTO_ABORTIFHUNG, 10000, &result);
    return static_cast<LRESULT>(result);
}

inline DWORD ProcessOf(HWND wnd)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    return pid;
}

// A click on the middle of a window (a control or a dialog's button), as the mouse gives it.
inline bool ClickMiddle(HWND wnd, uid::Button button = uid::Button::Left)
{
    RECT rc{};
    if (!wnd || !GetClientRect(wnd, &rc))
        return false;
    return uid::Click(wnd, {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}, button);
}

// Waits until the window (or a child of it) has its thread's keyboard focus: keys typed
// after a click go where the click put the focus only once the program took the click.
inline bool WaitFocus(HWND wnd, DWORD ms = kWaitGuardMs)
{
    return uid::WaitUntil(
        [&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return GetGUIThreadInfo(GetWindowThreadProcessId(wnd, nullptr), &info) &&
                   (info.hwndFocus == wnd || IsChild(wnd, info.hwndFocus));
        },
        ms);
}

// A key with a modifier held as a user holds them, until the program took it (done() says
// so) or ms passed: the program reads the modifier's state when it handles the key, which can
// come late on a busy machine.
inline bool Chord(WORD modifier, WORD key, const std::function<bool()>& done, DWORD ms = kWaitGuardMs)
{
    // Wine sets its modifier state from the X server's when a window of the program takes the
    // focus; a modifier injected just before can be dropped that way. The chord is pressed again
    // while it has had no effect.
    const DWORD start = GetTickCount();
    for (;;) {
        uid::KeyDown(modifier);
        uid::KeyDown(key);
        const DWORD spent = GetTickCount() - start;
        const bool ok = uid::WaitUntil(done, spent >= ms ? 0 : (std::min)(DWORD(3000), ms - spent));
        uid::KeyUp(key);
        uid::KeyUp(modifier);
        if (ok || GetTickCount() - start >= ms)
            return ok;
    }
}

// Replaces a text field's content by typing, as a user does: a click into it, End, Shift+Home
// and the text. Wine may drop the Shift (then the text is added instead); the whole entry is
// made again until the field (or `shown`, the window that holds its text) reads `expected`.
inline bool ReplaceTyped(HWND field, const std::string& typed, const std::string& expected, HWND shown = nullptr)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!ClickMiddle(field) || !WaitFocus(field))
            continue;
        uid::Key(VK_END);
        uid::Key(VK_HOME, {VK_SHIFT});
        uid::Type(typed);
        if (uid::WaitUntil([&] { return Text(shown ? shown : field) == expected; }, 8000))
            return true;
    }
    return false;
}

// The first visible top-level window of the process that passes the test, waiting up to ms.
inline HWND WaitTopLevel(DWORD pid, const std::function<bool(HWND)>& test, DWORD ms)
{
    HWND found = nullptr;
    uid::WaitUntil(
        [&] {
            struct Ctx {
                DWORD pid;
                const std::function<bool(HWND)>* test;
                HWND found;
            } ctx{pid, &test, nullptr};
            EnumWindows(
                [](HWND w, LPARAM lp) -> BOOL {
                    auto* c = reinterpret_cast<Ctx*>(lp);
                    if (IsWindowVisible(w) && ProcessOf(w) == c->pid && (*c->test)(w)) {
                        c->found = w;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&ctx));
            found = ctx.found;
            return found != nullptr;
        },
        ms);
    return found;
}

// A dialog of the process whose static texts contain `text` (empty: any dialog).
inline HWND WaitMessageBox(DWORD pid, const std::string& text, DWORD ms = kWaitGuardMs)
{
    return WaitTopLevel(
        pid,
        [&](HWND w) {
            return uid::ClassName(w) == "#32770" && svrun::DialogText(w).find(text) != std::string::npos;
        },
        ms);
}

// A dialog of the process with a child of that id.
inline HWND WaitDialogWithChild(DWORD pid, int id, DWORD ms = kWaitGuardMs)
{
    return WaitTopLevel(pid, [&](HWND w) { return uid::ClassName(w) == "#32770" && GetDlgItem(w, id); }, ms);
}

// The dialog's button with that text ("&" left out), clicked; false when it has none.
inline bool ClickButton(HWND dialog, const std::string& text)
{
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c) && uid::StripMnemonic(Text(c)) == text)
            return ClickMiddle(c);
    return false;
}

// Answers the message box that shows `text` with the button; the box's text ("" when none came).
inline std::string Answer(DWORD pid, const std::string& text, const std::string& button, DWORD ms = kWaitGuardMs)
{
    HWND box = WaitMessageBox(pid, text, ms);
    if (!box)
        return "";
    const std::string shown = svrun::DialogText(box);
    uid::Activate(box);
    EXPECT_TRUE(ClickButton(box, button)) << shown;
    EXPECT_TRUE(uid::WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, kWaitGuardMs)) << shown;
    return shown;
}

inline std::vector<std::string> ComboItems(HWND combo)
{
    std::vector<std::string> items;
    const int n = static_cast<int>(Send(combo, CB_GETCOUNT));
    for (int i = 0; i < n; ++i) {
        // Wide: the system hands the text across processes whole only this way.
        wchar_t wide[512] = L"";
        if (Send(combo, CB_GETLBTEXTLEN, i) < 511)
            SendMessageTimeoutW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide), SMTO_ABORTIFHUNG, 10000, nullptr);
        char buf[1024] = "";
        WideCharToMultiByte(CP_ACP, 0, wide, -1, buf, sizeof buf, nullptr, nullptr);
        items.push_back(buf);
    }
    return items;
}

inline int ComboSelection(HWND combo) { return static_cast<int>(Send(combo, CB_GETCURSEL)); }

// Opens the list with a click and picks the entry with the keyboard.
inline void ChooseComboEntry(HWND combo, int index)
{
    ASSERT_TRUE(ClickMiddle(combo));
    uid::PumpFor(200);
    uid::Key(VK_HOME);
    for (int i = 0; i < index; ++i)
        uid::Key(VK_DOWN);
    uid::Key(VK_RETURN);
    ASSERT_TRUE(uid::WaitUntil([&] { return ComboSelection(combo) == index; }, kWaitGuardMs)) << "entry " << index;
}

using uid::RemoteListView;

inline std::string Env(const char* name)
{
    char buf[MAX_PATH * 2] = "";
    const DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    return n > 0 && n < sizeof buf ? buf : "";
}

inline std::string ReadFileText(const std::string& path)
{
    std::string s;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return s;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0)
        s.append(buf, got);
    CloseHandle(f);
    return s;
}

inline bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace burntest
