// Benchmark (run on demand by rec_soak.sh, not a test): one long recording to MP3 through the
// real Sonvix2.exe with the visualisation shown. Prints the time the recording ran (the script
// measures the program's processor time: Wine does not count another process's).
#include "convert_program_util.h"

#include <cstdio>
#include <cstdlib>

#include "../RecorderResource.h"
#include "program_test_util.h"

using namespace convtest;
using namespace progtest;

int main()
{
    const char* dir = std::getenv("SV_REC_DIR");
    const char* secondsText = std::getenv("SV_SOAK_SECONDS");
    if (!dir)
        return 2;
    const DWORD ms = DWORD((secondsText ? std::atoi(secondsText) : 600) * 1000);
    const std::string out = std::string(dir) + "\\out\\";
    FreshProfile();
    SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "FirstTimeRun", 0);
    SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "UpdateCheck", 0);
    SetString(HKEY_CURRENT_USER, UserKey("Settings"), "CaptureDefaultDestinationDir", out);
    Running run;
    run.process = svrun::Start({"/f1"});
    run.main = svrun::WaitMainWindow(run.process.id, svrun::kProgramHangGuardMs);
    if (!run.main || !WaitPage(run.main, "Audio aufzeichnen", 30000))
        return 3;
    uid::Activate(run.main);
    HWND form = VisibleForm(run.main);
    HWND start = FindVisibleChild(form, IDC_REC_START);
    if (!ChooseComboEntry(FindVisibleChild(form, IDC_REC_FORMATS), 1) ||
        !TypeIntoEdit(FindVisibleChild(form, IDC_REC_FILE), out + "soak.mp3") || !ClickControl(start) ||
        !uid::WaitUntil([&] { return Text(start) == "Stopp"; }, 20000))
        return 4;
    const ULONGLONG t0 = GetTickCount64();
    while (GetTickCount64() - t0 < ms)
        Sleep(100);
    const ULONGLONG t1 = GetTickCount64();
    ClickControl(start);
    if (!uid::WaitUntil([&] { return Text(start) == "&Start"; }, 60000))
        return 5;
    std::printf("soak.mp3 %.3f\n", double(t1 - t0) / 1000.0);
    CloseProgram(run);
    return 0;
}
