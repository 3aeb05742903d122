// Benchmark, run on demand through copy_bench.sh: one copy of the real Sonvix2.exe, driven by
// real input. The program starts on the copy page, the drives SV_BENCH_SOURCE and
// SV_BENCH_TARGET are chosen, the image path SV_BENCH_IMAGE typed, Start clicked and the
// engine's dialog closed once the disc is written; the program then closes. Prints the
// seconds of each phase (the program's start, the set-up clicks, the copy from the click on
// Start to the end of the engine's dialog, the main window's return to the front, the close);
// the script times the whole process.
// The copy ends when the click on the dialog's Close button has hidden it; its start and end
// are printed as Unix times too, for the processor time the script reads meanwhile. The main
// window's return to the front is printed on its own: on a desktop without a window manager
// (the benches' Xvfb) the program then waits 2 s inside Wine, which before it takes a window
// with a caption off the screen waits that long for a window manager to have taken it on. The
// program's close waits so too.
#include "copy_program_drive.h"

#include <cstdio>

#include <windows.h>

using namespace burntest;
using namespace copytest;

namespace {

double UnixTime()
{
    FILETIME t;
    GetSystemTimeAsFileTime(&t);
    return double(ULONGLONG(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7 - 11644473600.0;
}

TEST(CopyBench, OneCopy)
{
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    StartProgram("/f3", kHeader);
    std::printf("start: %.2f s\n", Seconds(start));
    QueryPerformanceCounter(&start);
    if (::testing::Test::HasFatalFailure())
        return;
    ChooseDrive(IDC_COPY_SOURCE, Env("SV_BENCH_SOURCE"));
    ChooseDrive(IDC_COPY_TARGET, Env("SV_BENCH_TARGET"));
    TypeImage(Env("SV_BENCH_IMAGE"));
    if (::testing::Test::HasFatalFailure())
        return;
    std::printf("set-up: %.2f s\n", Seconds(start));

    const size_t written = Count(EngineLog(), kWritten);
    const double from = UnixTime();
    QueryPerformanceCounter(&start);
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_COPY_START)));
    CloseFinishedCopy(written, "", 3600000);
    std::printf("copy: %.2f s\n", Seconds(start));
    std::printf("copy from %.3f to %.3f\n", from, UnixTime());
    if (::testing::Test::HasFatalFailure())
        return;

    QueryPerformanceCounter(&start);
    uid::Activate(g_app->main);
    std::printf("main window back: %.2f s\n", Seconds(start));

    QueryPerformanceCounter(&start);
    CloseProgram(g_app->run);
    std::printf("close: %.2f s\n", Seconds(start));
}

}  // namespace
