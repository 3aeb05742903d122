// A delay-loaded module: present, its function runs at the first call; a module or a function
// that is missing is named in a message, and the program ends with ERROR_MOD_NOT_FOUND or
// ERROR_PROC_NOT_FOUND once the message is answered, instead of crashing.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "uidriver.h"

namespace {

// Runs the probe program as a child process, one mode at a time, and judges it from outside.
// StartProbe launches it from the test's own folder, and WaitExit collects its exit code and
// closes its handles, so it may be called once per process. For the missing module and function,
// the test also finds the child's message box, checks its text and clicks OK before it waits.
std::string ProbePath()
{
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string dir(self);
    // Keeps the backslash: C:\t\test.exe gives C:\t\delayload_probe.exe.
    return dir.substr(0, dir.find_last_of('\\') + 1) + "delayload_probe.exe";
}

PROCESS_INFORMATION StartProbe(const char* mode)
{
    // The quotes keep a path with spaces together as the program name.
    std::string cmd = "\"" + ProbePath() + "\" " + mode;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // If the start fails, pi stays zeroed, which the callers detect by the null process handle.
    EXPECT_TRUE(::CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << cmd;
    return pi;
}

DWORD WaitExit(const PROCESS_INFORMATION& pi)
{
    // Also the result for a probe that hangs and is killed; it equals none of the expected codes.
    DWORD code = STILL_ACTIVE;
    if (::WaitForSingleObject(pi.hProcess, uid::kHangGuardMs) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(pi.hProcess, &code);
    else
        ::TerminateProcess(pi.hProcess, 99);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return code;
}

TEST(DelayLoad, PresentModuleLoadsAtFirstCall)
{
    const PROCESS_INFORMATION pi = StartProbe("present");
    ASSERT_TRUE(pi.hProcess);
    EXPECT_EQ(WaitExit(pi), 7u);
}

TEST(DelayLoad, MissingModuleOrFunctionIsNamedAndEndsTheProgram)
{
    struct Case {
        const char* mode;
        const char* text;
        DWORD code;
    };
    const Case cases[] = {
        {"module", "Die Systemdatei \"svmissing.dll\" konnte nicht geladen werden (Fehler 126).", ERROR_MOD_NOT_FOUND},
        {"function", "Die Funktion \"SvVersionFunctionThatIsNot\" fehlt in der Systemdatei \"version.dll\".",
         ERROR_PROC_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const PROCESS_INFORMATION pi = StartProbe(c.mode);
        ASSERT_TRUE(pi.hProcess);
        uid::Match m;
        // The window class of system message boxes.
        m.className = "#32770";
        m.text = "delayload_probe";
        // The box belongs to the probe's process, so the search has to look beyond the test's own.
        m.ownProcessOnly = false;
        const HWND box = uid::WaitForWindow(m, uid::kHangGuardMs);
        if (!box) {
            ADD_FAILURE() << "no message about what is missing";
            // Still collects or kills the probe, so that it does not linger into the next case.
            WaitExit(pi);
            continue;
        }
        const uid::DialogEvent read = uid::ReadDialog(box);
        EXPECT_NE(read.text.find(c.text), std::string::npos) << read.text;
        EXPECT_NE(read.text.find("Das Programm wird beendet."), std::string::npos) << read.text;
        uid::Match ok;
        ok.parent = box;
        ok.id = IDOK;
        ok.ownProcessOnly = false;
        const HWND button = uid::FindWindowNow(ok);
        ASSERT_TRUE(button);
        RECT rc{};
        ::GetClientRect(button, &rc);
        EXPECT_TRUE(uid::Activate(box));
        // The middle of the button in client coordinates: 80 by 24 gives 40, 12.
        EXPECT_TRUE(uid::Click(button, POINT{rc.right / 2, rc.bottom / 2}));
        EXPECT_EQ(WaitExit(pi), c.code);
    }
}

}  // namespace
