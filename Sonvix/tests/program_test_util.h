// Helpers of the tests that run the real Sonvix2.exe from outside: its registry keys, a
// running program that is ended when the test leaves, and the visible page of its right pane.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "svrun.h"
#include "uidriver.h"

namespace progtest {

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

}  // namespace progtest
