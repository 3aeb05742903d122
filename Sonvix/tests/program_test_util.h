// Helpers of the tests that run the real Sonvix2.exe from outside: its registry keys, a
// running program that is ended when the test leaves, and the visible page of its right pane.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio_components.h"
#include "svrun.h"
#include "uidriver.h"

namespace progtest {

// The audio components (kwvav.dll beside the program) registered, as the program's
// installation leaves them; a test before may have taken the registration back.
inline HRESULT RegisterAudioComponents() { return testaudio::RegisterComponentsBeside(svrun::ProgramPath()); }

inline const char kUserKey[] = "Software\\Morvent\\Sonvix2";
inline const char kMachineKey[] = "SOFTWARE\\Morvent\\Sonvix2";

inline std::string UserKey(const char* sub) { return std::string(kUserKey) + "\\" + sub; }

// The value's text; *found tells whether it exists.
inline std::string RegString(HKEY root, const std::string& path, const char* name, bool* found = nullptr)
{
    char buf[512] = "";
    DWORD size = sizeof buf;
    const bool ok = RegGetValueA(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size) == ERROR_SUCCESS;
    if (found)
        *found = ok;
    return ok ? buf : "";
}

// The value, or -1 when it does not exist.
inline long RegDword(HKEY root, const std::string& path, const char* name)
{
    DWORD v = 0, size = sizeof v;
    if (RegGetValueA(root, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &v, &size) != ERROR_SUCCESS)
        return -1;
    return static_cast<long>(v);
}

inline void SetDword(HKEY root, const std::string& path, const char* name, DWORD value)
{
    RegSetKeyValueA(root, path.c_str(), name, REG_DWORD, &value, sizeof value);
}

inline void SetString(HKEY root, const std::string& path, const char* name, const std::string& value)
{
    RegSetKeyValueA(root, path.c_str(), name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

// A fresh user key with the MP3 warnings answered, so only the boxes a test waits for can come.
inline void FreshProfile()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, kUserKey);
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kMachineKey, "HideUpdates");
    SetDword(HKEY_CURRENT_USER, UserKey("MessageBoxes"), "2458", IDOK);
    SetDword(HKEY_CURRENT_USER, UserKey("MessageBoxes"), "2459", IDOK);
}

// A running program; ended (closed, else terminated) when the test leaves.
struct Running {
    svrun::Process process;
    HWND main = nullptr;
    ~Running()
    {
        if (process.Running()) {
            if (main)
                PostMessageA(main, WM_CLOSE, 0, 0);
            if (!process.WaitExit(10000))
                TerminateProcess(process.handle, 97);
        }
        process.Close();
    }
};

// A new user's start of the program (a fresh profile, no first-run or update question) with
// these arguments; true once its main window shows (the bound is a hang guard).
inline bool StartAsNewUser(Running& run, const std::vector<std::string>& args)
{
    FreshProfile();
    SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "FirstTimeRun", 0);
    SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "UpdateCheck", 0);
    run.process = svrun::Start(args);
    if (!run.process.handle)
        return false;
    run.main = svrun::WaitMainWindow(run.process.id, svrun::kProgramHangGuardMs);
    return run.main != nullptr;
}

// Closes the program and expects it to end with exit code 0 (the bound is a hang guard).
inline void CloseProgram(Running& r)
{
    PostMessageA(r.main, WM_CLOSE, 0, 0);
    DWORD code = 0x7FFFFFFF;
    EXPECT_TRUE(r.process.WaitExit(svrun::kProgramHangGuardMs, &code)) << "the program ends";
    EXPECT_EQ(code, 0u);
}

using svrun::FindVisibleChild;

// Waits up to the time for the right pane to show the page with that header.
inline bool WaitPage(HWND main, const std::string& header, DWORD ms)
{
    return uid::WaitUntil([&] { return svrun::VisiblePageHeader(main) == header; }, ms);
}

// The visible page of the right pane (the form holding the visible header 1010).
inline HWND VisibleForm(HWND main)
{
    HWND header = FindVisibleChild(main, 1010);
    return header ? GetParent(header) : nullptr;
}

// The pictures of the tasks pane (bitmap 201 of the program, 16 x 16 each, a task's picture at
// its task number) as patterns: each pixel the number of its colour in the order the colours
// first appear, the see-through magenta as -1. Two pictures that differ only in their colours
// have the same pattern.
inline std::vector<std::vector<int>> TaskIconPatterns()
{
    std::vector<std::vector<int>> patterns;
    HMODULE exe = LoadLibraryExA(svrun::ProgramPath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (exe == nullptr)
        return patterns;
    HBITMAP bitmap = HBITMAP(LoadImageA(exe, MAKEINTRESOURCEA(201), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    BITMAP info{};
    if (bitmap != nullptr && GetObjectA(bitmap, sizeof info, &info) && info.bmHeight == 16) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), info.bmWidth, -16, 1, 32, BI_RGB};
        std::vector<DWORD> pixels(size_t(info.bmWidth) * 16);
        HDC dc = GetDC(nullptr);
        GetDIBits(dc, bitmap, 0, 16, pixels.data(), &bi, DIB_RGB_COLORS);
        ReleaseDC(nullptr, dc);
        for (int icon = 0; icon < info.bmWidth / 16; ++icon) {
            std::vector<DWORD> colours;
            std::vector<int> pattern;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const DWORD c = pixels[size_t(y) * size_t(info.bmWidth) + size_t(icon * 16 + x)] & 0xFFFFFF;
                    if (c == 0xFF00FF) {
                        pattern.push_back(-1);
                        continue;
                    }
                    auto at = std::find(colours.begin(), colours.end(), c);
                    if (at == colours.end())
                        at = colours.insert(colours.end(), c);
                    pattern.push_back(int(at - colours.begin()));
                }
            patterns.push_back(pattern);
        }
    }
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    FreeLibrary(exe);
    return patterns;
}

// Where the main window shows the picture with that pattern: the top left corner of the first
// 16 x 16 square whose pixels have one colour per pattern number and no two numbers alike
// (the see-through pixels show whatever lies below). False when the window does not show it.
inline bool FindPattern(const uid::Image& shot, const std::vector<int>& pattern, POINT* at)
{
    if (pattern.size() != 256)
        return false;
    const int colours = *std::max_element(pattern.begin(), pattern.end()) + 1;
    std::vector<uid::Rgb> seen(static_cast<size_t>(colours));
    std::vector<bool> set(static_cast<size_t>(colours));
    auto matches = [&](int left, int top) {
        std::fill(set.begin(), set.end(), false);
        for (int i = 0; i < 256; ++i) {
            const int n = pattern[size_t(i)];
            if (n < 0)
                continue;
            const uid::Rgb c = shot.At(left + i % 16, top + i / 16);
            if (set[size_t(n)]) {
                if (seen[size_t(n)] != c)
                    return false;
                continue;
            }
            for (int other = 0; other < colours; ++other)
                if (set[size_t(other)] && seen[size_t(other)] == c)
                    return false;
            seen[size_t(n)] = c;
            set[size_t(n)] = true;
        }
        return true;
    };
    for (int top = 0; top + 16 <= shot.height; ++top)
        for (int left = 0; left + 16 <= shot.width; ++left)
            if (matches(left, top)) {
                *at = {left, top};
                return true;
            }
    return false;
}

// Clicks the task in the tasks pane as a user does: on its picture, found on the screen.
inline bool ClickTask(HWND main, int projectType)
{
    static const std::vector<std::vector<int>> icons = TaskIconPatterns();
    if (projectType < 0 || size_t(projectType) >= icons.size())
        return false;
    POINT at{};
    return FindPattern(uid::CaptureWindow(main), icons[size_t(projectType)], &at) &&
           uid::Click(main, {at.x + 8, at.y + 8});
}

}  // namespace progtest
