// Times the "Audio konvertieren" page of the real Sonvix2.exe (run on demand by conv_bench.sh,
// not a test). One run per start of this program:
//   conv_bench <mode> <target folder> <source>...
//     mode mp3  MP3 at 192 kbit/s, 44 kHz stereo
//          ogg  Ogg Vorbis at 160 kbit/s, 44 kHz stereo
//          wav  WAV at 22 kHz stereo
//          stop the stop button's answer: MP3 runs stopped several times after a moment
//          stop-ogg, stop-wav  the same during Ogg Vorbis and WAV runs
//          add  only the adding: the time from the drop until every source is listed
// The sources are dropped onto the list; the time runs from the click on "Start" until the
// button reads "&Start" again, the stop's answer from the press until the question shows.
// Prints "seconds <s>", "stop_ms <max> <each>..." or "add_seconds <s>".
#include "convert_program_util.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../ConvertResource.h"
#include "program_test_util.h"

using namespace convtest;
using namespace progtest;

namespace {

double Now()
{
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(freq.QuadPart);
}

int Fail(const char* what)
{
    std::fprintf(stderr, "conv_bench: %s\n", what);
    return 1;
}

// A visible message box of the process, looked for without waiting.
HWND MessageBoxOf(DWORD pid)
{
    struct Find {
        DWORD pid;
        HWND found = nullptr;
    } f{pid};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto* f = reinterpret_cast<Find*>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            char cls[16] = "";
            GetClassNameA(w, cls, sizeof cls);
            if (owner == f->pid && IsWindowVisible(w) && lstrcmpA(cls, "#32770") == 0) {
                f->found = w;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&f));
    return f.found;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return Fail("usage: conv_bench mp3|ogg|wav|stop|stop-ogg|stop-wav|add <target folder> <source>...");
    const std::string mode = argv[1];
    // The stop's answer is measured with one of the three targets.
    const bool stop = mode.rfind("stop", 0) == 0;
    const std::string format = !stop ? mode : mode.size() > 5 ? mode.substr(5) : "mp3";
    const std::string folder = argv[2];
    std::vector<std::wstring> sources;
    for (int i = 3; i < argc; ++i) {
        const std::string path = argv[i];
        sources.emplace_back(path.begin(), path.end());
    }

    OleInitialize(nullptr);
    FreshProfile();
    SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "FirstTimeRun", 0);
    SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "UpdateCheck", 0);
    SetString(HKEY_CURRENT_USER, UserKey("Settings"), "ConvertDestinationFolder", folder);
    Running run;
    run.process = svrun::Start({"/f4"});
    if (!run.process.handle)
        return Fail("Sonvix2.exe did not start");
    run.main = svrun::WaitMainWindow(run.process.id, 60000);
    if (!run.main || !WaitPage(run.main, "Audio konvertieren", 60000))
        return Fail("the page did not show");
    HWND form = VisibleForm(run.main);
    SetWindowPos(run.main, nullptr, 0, 0, 1100, 760, SWP_NOZORDER);
    uid::Activate(run.main);
    auto control = [&](int id) { return FindVisibleChild(form, id); };
    HWND list = control(IDC_CONV_LIST);
    HWND start = control(IDC_CONV_START);
    HWND progress = control(IDC_CONV_PROGRESS);

    // The sources dropped onto the list from this process, as from a file manager.
    RemoteListView rows(list);
    // Dropped again while nothing came in: a drop onto a window that is just coming up can miss.
    double added = 0;
    for (int attempt = 0; attempt < 3 && rows.Count() == 0; ++attempt) {
        const double t0 = Now();
        DragFilesOnto(sources, list, Centre(list));
        uid::WaitUntil([&] { return rows.Count() == int(sources.size()); }, 600000);
        added = Now() - t0;
    }
    uid::Activate(run.main);
    if (rows.Count() != int(sources.size()))
        return Fail("the sources did not all come into the list");
    if (mode == "add") {
        std::printf("add_seconds %.3f\n", added);
        std::fflush(stdout);
        CloseProgram(run);
        OleUninitialize();
        return 0;
    }

    // Format, channels (stereo), rate (index 1: 44 kHz, 4: 22 kHz), bitrate (4: 192, 5: 160).
    const bool wav = format == "wav";
    ClickControl(control(format == "ogg" ? IDC_CONV_FORMAT_OGG : wav ? IDC_CONV_FORMAT_WAV : IDC_CONV_FORMAT_MP3));
    if (!ChooseComboEntry(control(IDC_CONV_CHANNELS), 1) || !ChooseComboEntry(control(IDC_CONV_RATE), wav ? 4 : 1))
        return Fail("channels or rate not chosen");
    if (!wav && !ChooseComboEntry(control(IDC_CONV_BITRATE), format == "ogg" ? 5 : 4))
        return Fail("bitrate not chosen");

    if (stop) {
        // Stopped a moment into the run: the answer is the question about the partial file.
        std::vector<double> answers;
        for (int i = 0; i < 5; ++i) {
            ClickControl(start);
            if (!uid::WaitUntil([&] { return Text(start) == "Stopp" && std::atoi(Text(progress).c_str()) >= 2; },
                                120000))
                return Fail("the run did not begin");
            uid::PumpFor(300);
            // From the press: the pointer is on the button first.
            if (!uid::MoveTo(start, Centre(start)))
                return Fail("the pointer did not reach the button");
            const double t0 = Now();
            if (!uid::ButtonDown(uid::Button::Left) || !uid::ButtonUp(uid::Button::Left))
                return Fail("the stop was not clicked");
            HWND box = nullptr;
            while (!(box = MessageBoxOf(run.process.id)) && Now() - t0 < 60)
                Sleep(1);
            answers.push_back((Now() - t0) * 1000);
            if (!box || !ClickDialogButton(box, "Ja"))
                return Fail("no question after the stop");
            if (!uid::WaitUntil([&] { return Text(start) == "&Start"; }, 60000))
                return Fail("the run did not end");
        }
        std::printf("stop_ms %.0f", *std::max_element(answers.begin(), answers.end()));
        for (double a : answers)
            std::printf(" %.0f", a);
        std::printf("\n");
    } else {
        const double t0 = Now();
        ClickControl(start);
        if (!uid::WaitUntil([&] { return Text(start) == "Stopp"; }, 60000))
            return Fail("the run did not begin");
        while (Text(start) != "&Start" && Now() - t0 < 3600)
            Sleep(2);
        const double seconds = Now() - t0;
        if (MessageBoxOf(run.process.id))
            return Fail("a message came up during the run");
        std::printf("seconds %.3f\n", seconds);
    }
    std::fflush(stdout);
    CloseProgram(run);
    OleUninitialize();
    return 0;
}
