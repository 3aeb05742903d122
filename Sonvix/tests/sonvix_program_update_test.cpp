// The real Sonvix2.exe's update check at start-up against the scripted loopback server
// (started by update_check.sh, which also gives the request log): the first start answered
// "Ja" checks once with the dialog and its answer; a later start with "UpdateCheck" 1 checks
// silently; the machine's "HideUpdates" 1 makes no request.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "program_test_util.h"
#include "svrun.h"
#include "uidriver.h"

using namespace progtest;

namespace {

const char kMachineSettings[] = "SOFTWARE\\Morvent\\Sonvix2\\Settings";

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// GET lines in the server's log.
size_t Requests()
{
    std::ifstream in(Env("SV_UPDATE_LOG"));
    size_t n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("GET ", 0) == 0)
            ++n;
    return n;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A visible dialog of the process whose texts hold the part, waiting for it with the program's
// hang guard as the bound (the connection dialog of the check is a dialog too and is passed
// over). *seen: the texts of the dialogs last looked at.
HWND WaitBox(DWORD pid, const std::string& part, std::string* seen)
{
    struct Search {
        DWORD pid;
        std::string part;
        HWND found = nullptr;
        std::string seen;
    } search{pid, part};
    uid::WaitUntil(
        [&] {
            search.seen.clear();
            EnumWindows(
                [](HWND w, LPARAM lp) -> BOOL {
                    auto* s = reinterpret_cast<Search*>(lp);
                    DWORD p = 0;
                    GetWindowThreadProcessId(w, &p);
                    char cls[32] = "";
                    GetClassNameA(w, cls, sizeof cls);
                    if (p != s->pid || !IsWindowVisible(w) || std::string(cls) != "#32770")
                        return TRUE;
                    const std::string text = svrun::DialogText(w);
                    s->seen += "[" + text + "]";
                    if (!Contains(text, s->part))
                        return TRUE;
                    s->found = w;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        svrun::kProgramHangGuardMs);
    *seen = search.seen;
    return search.found;
}

} // namespace

TEST(SonvixProgramUpdate, StartUpChecksOnceAskedSilentlyOrNever)
{
    ASSERT_FALSE(Env("SV_UPDATE_SERVER").empty()) << "run through update_check.sh";
    bool hadVersion = false;
    const std::string oldVersion = RegString(HKEY_LOCAL_MACHINE, kMachineKey, "VersionNo", &hadVersion);
    SetString(HKEY_LOCAL_MACHINE, kMachineKey, "VersionNo", "2.0.0.1");
    SetString(HKEY_LOCAL_MACHINE, kMachineSettings, "UpdateURL", Env("SV_UPDATE_SERVER") + "/current");

    // First start: the question answered "Ja", one check with its answer "no update".
    FreshProfile();
    size_t before = Requests();
    {
        Running r{svrun::Start({})};
        ASSERT_NE(r.process.handle, nullptr);
        std::string seen;
        HWND ask = WaitBox(r.process.id, "Sollen Programm Updates gesucht werden?", &seen);
        ASSERT_NE(ask, nullptr) << "question 2339; last dialog: " << seen;
        ASSERT_TRUE(svrun::PressButton(ask, "Ja"));
        HWND answer = WaitBox(r.process.id, "Kein Update verf", &seen);
        ASSERT_NE(answer, nullptr) << "message 2039 of the interactive check; last dialog: " << seen;
        EXPECT_EQ(Requests() - before, 1u) << "one request";
        ASSERT_TRUE(svrun::PressButton(answer, "OK"));
        r.main = svrun::WaitMainWindow(r.process.id, svrun::kProgramHangGuardMs);
        ASSERT_NE(r.main, nullptr);
        CloseProgram(r);
    }
    EXPECT_EQ(Requests() - before, 1u) << "the first start checked once";

    // Later starts: with "UpdateCheck" 1 one silent check (current version: no box); with the
    // machine's "HideUpdates" 1 none.
    struct Case {
        const char* name;
        DWORD hideUpdates;
        size_t requests;
    } cases[] = {{"UpdateCheck 1", 0, 1}, {"HideUpdates 1", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshProfile();
        SetDword(HKEY_CURRENT_USER, std::string(kUserKey) + "\\Settings", "FirstTimeRun", 0);
        SetDword(HKEY_CURRENT_USER, std::string(kUserKey) + "\\Settings", "UpdateCheck", 1);
        if (c.hideUpdates)
            SetDword(HKEY_LOCAL_MACHINE, kMachineKey, "HideUpdates", 1);
        before = Requests();
        Running r{svrun::Start({})};
        ASSERT_NE(r.process.handle, nullptr);
        r.main = svrun::WaitMainWindow(r.process.id, svrun::kProgramHangGuardMs);
        ASSERT_NE(r.main, nullptr);
        // The check runs before the main window is shown; no box may come.
        HWND box = svrun::WaitDialog(r.process.id, 1500);
        EXPECT_EQ(box, nullptr) << svrun::DialogText(box);
        EXPECT_EQ(Requests() - before, c.requests);
        CloseProgram(r);
    }

    FreshProfile();
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kMachineSettings, "UpdateURL");
    if (hadVersion)
        SetString(HKEY_LOCAL_MACHINE, kMachineKey, "VersionNo", oldVersion);
    else
        RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kMachineKey, "VersionNo");
}
