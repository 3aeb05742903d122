// Benchmark, run on demand through copy_bench.sh: one copy of the real Sonvix2.exe, driven by
// real input. The program starts on the copy page, the drives SV_BENCH_SOURCE and
// SV_BENCH_TARGET are chosen, the image path SV_BENCH_IMAGE typed, Start clicked and the
// engine's dialog closed once the disc is written; the program then closes. Prints the
// seconds of each phase (the program's start, the set-up clicks, the copy from the click on
// Start to the end of the engine's dialog, the close); the script times the whole process.
#include "copy_program_drive.h"

#include <cstdio>

using namespace burntest;
using namespace copytest;

namespace {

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
    QueryPerformanceCounter(&start);
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_COPY_START)));
    FinishCopy(written, "", 3600000);
    std::printf("copy: %.2f s\n", Seconds(start));

    QueryPerformanceCounter(&start);
    CloseProgram(g_app->run);
    std::printf("close: %.2f s\n", Seconds(start));
}

}  // namespace
