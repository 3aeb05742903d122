// The real program starts to a visible main window and ends with exit code 0 when closed
// (any start-up question is answered "Nein", any notice "OK").
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "svrun.h"

TEST(SonvixProgram, StartsAndClosesCleanly)
{
    svrun::Process p = svrun::Start({});
    ASSERT_NE(p.handle, nullptr) << svrun::ProgramPath();
    HWND main = nullptr;
    // The main window, answering the boxes that come first (only a hang reaches the guard).
    const DWORD start = GetTickCount();
    while (!main && GetTickCount() - start < svrun::kProgramHangGuardMs && p.Running()) {
        if (HWND dlg = svrun::WaitDialog(p.id, 100))
            if (!svrun::PressButton(dlg, "Nein"))
                svrun::PressButton(dlg, "OK");
        HWND w = svrun::WaitMainWindow(p.id, 200);
        if (w && !svrun::WaitDialog(p.id, 0))
            main = w;
    }
    if (!main) {
        TerminateProcess(p.handle, 99);
        p.Close();
        FAIL() << "no main window";
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    DWORD code = 1;
    const bool ended = p.WaitExit(svrun::kProgramHangGuardMs, &code);  // the end after the close request
    if (!ended)
        TerminateProcess(p.handle, 98);
    p.Close();
    EXPECT_TRUE(ended) << "the program ends after WM_CLOSE";
    EXPECT_EQ(code, 0u);
}
