// Times the "Audio auslesen" page of the real Sonvix2.exe (run on demand by dvd_form_bench.sh,
// not a test). One run per start of this program:
//   dvd_form_bench <format entry> <quality step> <DVD folder> <target folder>
// The program starts on the page with the DVD folder as its source chooser's folder, the format
// and quality stored as the page stores them, and the target as destination; the folder is
// picked in the chooser (OK), and the time runs from the click on "Konvertieren" (the release
// of the pressed button, when it acts) until its completion message shows. Prints
// "seconds <s>".
#include "convert_program_util.h"

#include <cstdio>
#include <string>
#include <vector>

#include "ConvertDvdResource.h"
#include "dvdform_test_util.h"
#include "program_test_util.h"

using namespace convtest;
using namespace progtest;

namespace {

int Fail(const char* what)
{
    std::fprintf(stderr, "dvd_form_bench: %s\n", what);
    return 1;
}

// The visible dialog of the process with `part` in its caption or text, looked for every
// millisecond (the encode tool's own time ends in its callback, without a wait). Null when
// none showed within the time.
HWND WaitBox(DWORD processId, const std::string& part, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        for (HWND d = FindWindowExA(nullptr, nullptr, "#32770", nullptr); d;
             d = FindWindowExA(nullptr, d, "#32770", nullptr)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(d, &pid);
            if (pid != processId || !IsWindowVisible(d))
                continue;
            char caption[256] = "";
            GetWindowTextA(d, caption, sizeof caption);
            if (std::string(caption).find(part) != std::string::npos ||
                svrun::DialogText(d).find(part) != std::string::npos)
                return d;
        }
        if (GetTickCount() - start >= timeoutMs)
            return nullptr;
        Sleep(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return Fail("usage: dvd_form_bench <format entry> <quality step> <DVD folder> <target folder>");
    const std::string format = argv[1], source = argv[3], target = argv[4];
    OleInitialize(nullptr);
    FreshProfile();
    const std::string settings = UserKey("Settings");
    SetDword(HKEY_CURRENT_USER, settings, "FirstTimeRun", 0);
    SetDword(HKEY_CURRENT_USER, settings, "UpdateCheck", 0);
    SetString(HKEY_CURRENT_USER, settings, "Dvd2SrcPath", source);
    SetString(HKEY_CURRENT_USER, settings, "Dvd2DstPath", target);
    SetDword(HKEY_CURRENT_USER, settings, "DvdConvComboFormatIndex", static_cast<DWORD>(std::atoi(argv[2])));
    Running run;
    run.process = svrun::Start({"/f12"});
    if (!run.process.handle)
        return Fail("Sonvix2.exe did not start");
    run.main = svrun::WaitMainWindow(run.process.id, 60000);
    if (!run.main || !WaitPage(run.main, "Audio auslesen", 60000))
        return Fail("the page did not show");
    HWND form = VisibleForm(run.main);
    uid::Activate(run.main);
    HWND combo = FindVisibleChild(form, IDC_DVD_FORMAT);
    HWND convert = FindVisibleChild(form, IDC_DVD_CONVERT);
    const std::vector<std::string> entries = ComboEntries(combo);
    int index = -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == format)
            index = static_cast<int>(i);
    if (index < 0 || !ChooseComboEntry(combo, index))
        return Fail("the format was not chosen");
    // The chooser opens on the stored folder: OK analyses it.
    HWND browse = dvdtest::BrowseButtonOf(FindVisibleChild(form, IDC_DVD_SOURCE));
    const std::string folder = source.substr(source.find_last_of('\\') + 1);
    if (browse == nullptr || !dvdtest::PickInChooser(run.process.id, [&] { ClickControl(browse); }, folder, ""))
        return Fail("the source was not picked");
    // The analysed source's first title is checked: the button starts its run.
    if (!uid::WaitUntil([&] { return IsWindowEnabled(convert) != FALSE; }, 30000))
        return Fail("nothing to convert");
    // The pointer on the button and the button pressed; the click is its release.
    if (!uid::MoveTo(convert, Centre(convert)) || !uid::ButtonDown())
        return Fail("the button was not pressed");
    const std::string idle = uid::WindowText(convert);
    const double t0 = dvdtest::SecondsNow();
    uid::ButtonUp();
    // A run that started names the button "Stopp" until its box is answered; on a busy
    // machine a click can be lost, and the run is given up instead of waited for.
    if (!uid::WaitUntil([&] { return uid::WindowText(convert) != idle; }, 20000))
        return Fail("the click did not start the run");
    HWND done = WaitBox(run.process.id, "Konvertierung abgeschlossen", 3600000);
    const double seconds = dvdtest::SecondsNow() - t0;
    if (!done)
        return Fail("the run did not end with its message");
    ClickDialogButton(done, "OK");
    std::printf("seconds %.3f\n", seconds);
    std::fflush(stdout);
    CloseProgram(run);
    OleUninitialize();
    return 0;
}
