// The visualisation window in the real Sonvix2.exe, driven from outside by messages: it exists
// under the tasks pane only without a start task; a preset command is saved and fills the
// pane's bottom cx * 3 / 4 pixels, "none" leaves a 20-pixel strip; full screen covers the
// screen and Escape (through the program's own message loop) brings it back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "program_test_util.h"
#include "svrun.h"
#include "uidriver.h"

namespace {

using progtest::kUserKey;
using progtest::Running;

// The bound of every wait for the program to take a command, show the result or end: only a
// hang reaches it. On a machine loaded several times over the program can take many seconds
// to come to a posted message or to lay out its windows.
constexpr DWORD kReactGuardMs = svrun::kProgramHangGuardMs;

long LastVisualization()
{
    DWORD v = 0, size = sizeof v;
    const std::string key = std::string(kUserKey) + "\\Settings";
    if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "LastVisualization", RRF_RT_REG_DWORD, nullptr, &v, &size) !=
        ERROR_SUCCESS)
        return -12345;
    return (long)v;
}

// A profile that asks nothing at start.
void QuietProfile()
{
    progtest::FreshProfile();
    progtest::SetDword(HKEY_CURRENT_USER, progtest::UserKey("Settings"), "FirstTimeRun", 0);
}

// Any descendant (hidden ones too) with the id.
HWND FindById(HWND root, int id)
{
    struct Search {
        int id;
        HWND found;
    } s{id, nullptr};
    EnumChildWindows(
        root,
        [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            if (GetDlgCtrlID(w) != s->id)
                return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

RECT RectIn(HWND parent, HWND child)
{
    RECT rc;
    GetWindowRect(child, &rc);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

}  // namespace

TEST(VisuProgram, WindowUnderThePaneByMessages)
{
    ASSERT_EQ(S_OK, progtest::RegisterAudioComponents());
    QuietProfile();
    {
        Running r{svrun::Start({})};
        ASSERT_NE(r.process.handle, nullptr);
        r.main = svrun::WaitMainWindow(r.process.id, svrun::kProgramHangGuardMs);
        ASSERT_NE(r.main, nullptr);
        HWND visu = nullptr;
        ASSERT_TRUE(uid::WaitUntil([&] { return (visu = FindById(r.main, 111)) != nullptr; }, kReactGuardMs))
            << "the visualisation window (111)";
        HWND view = GetParent(visu);
        for (int id = 42; id <= 44; ++id)
            EXPECT_TRUE(GetDlgItem(visu, id)) << id;
        // Restored at start: preset 0 saved.
        EXPECT_TRUE(uid::WaitUntil([] { return LastVisualization() == 0; }, kReactGuardMs)) << LastVisualization();
        RECT pane;
        GetClientRect(view, &pane);
        // A preset: saved, the bottom cx * 3 / 4 pixels.
        PostMessageA(visu, WM_COMMAND, 32771 + 9, 0);
        EXPECT_TRUE(uid::WaitUntil([] { return LastVisualization() == 9; }, kReactGuardMs)) << LastVisualization();
        RECT vr = RectIn(view, visu);
        EXPECT_EQ(pane.bottom - pane.right * 3 / 4, vr.top);
        EXPECT_EQ(pane.bottom, vr.bottom);
        uid::Activate(r.main);
        uid::PumpFor(300);
        uid::CaptureWindow(r.main, false).SavePng(uid::ArtifactPath("visu_program.png"));
        // None: the strip.
        PostMessageA(visu, WM_COMMAND, 32769, 0);
        EXPECT_TRUE(uid::WaitUntil([] { return LastVisualization() == -1; }, kReactGuardMs)) << LastVisualization();
        EXPECT_TRUE(uid::WaitUntil([&] { return RectIn(view, visu).top == pane.bottom - 20; }, kReactGuardMs))
            << RectIn(view, visu).top;
        PostMessageA(visu, WM_COMMAND, 32769, 0);
        EXPECT_TRUE(uid::WaitUntil([] { return LastVisualization() == 9; }, kReactGuardMs)) << LastVisualization();
        // Full screen and back with Escape through the program's message loop.
        PostMessageA(visu, WM_COMMAND, 32770, 0);
        const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
        EXPECT_TRUE(uid::WaitUntil(
            [&] {
                RECT wr;
                GetWindowRect(visu, &wr);
                return (GetWindowLongA(visu, GWL_STYLE) & WS_POPUP) && wr.left == 0 && wr.top == 0 && wr.right == cx &&
                       wr.bottom == cy;
            },
            kReactGuardMs))
            << "full screen";
        uid::PumpFor(300);
        uid::CaptureScreen().SavePng(uid::ArtifactPath("visu_program_fullscreen.png"));
        PostMessageA(visu, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(uid::WaitUntil(
            [&] {
                return GetParent(visu) == view && (GetWindowLongA(visu, GWL_STYLE) & WS_CHILD) &&
                       RectIn(view, visu).top == vr.top;
            },
            kReactGuardMs))
            << "back under the pane at its place; top " << RectIn(view, visu).top << ", was " << vr.top;
        PostMessageA(r.main, WM_CLOSE, 0, 0);
        DWORD code = 1;
        EXPECT_TRUE(r.process.WaitExit(kReactGuardMs, &code));
        EXPECT_EQ(0u, code);
    }
    // With a start task there is no visualisation window.
    {
        Running r{svrun::Start({"/f13"})};
        ASSERT_NE(r.process.handle, nullptr);
        r.main = svrun::WaitMainWindow(r.process.id, svrun::kProgramHangGuardMs);
        ASSERT_NE(r.main, nullptr);
        uid::PumpFor(1000);
        EXPECT_EQ(nullptr, FindById(r.main, 111));
        PostMessageA(r.main, WM_CLOSE, 0, 0);
        DWORD code = 1;
        EXPECT_TRUE(r.process.WaitExit(kReactGuardMs, &code));
        EXPECT_EQ(0u, code);
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, kUserKey);
}
