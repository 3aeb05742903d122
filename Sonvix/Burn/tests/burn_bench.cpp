// Benchmark, run on demand through burn_bench.sh: one burn job of the real Sonvix2.exe, driven
// by real input. The program starts on the burn page, the folder SV_BURN_WORK\src (holding the
// tree) is added through the page's toolbar, and the job writes either to the writer
// SV_BENCH_WRITER or, without it, to the image SV_BENCH_IMAGE; the program then closes.
// Prints the seconds of each phase (the program's start, the set-up clicks, the job from the
// click on Start to the end of the run, the close); the script times the whole process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "burn_program_drive.h"

using namespace burntest;

namespace {

TEST(BurnBench, OneJob)
{
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    StartProgram("/f6", "CD/DVD erstellen");
    std::printf("start: %.2f s\n", Seconds(start));
    QueryPerformanceCounter(&start);
    if (::testing::Test::HasFatalFailure())
        return;
    ClickRadio(IDC_BURN_DATA);
    AddWithToolbar("src", 1);
    ASSERT_EQ(Rows(), 1);
    const std::string writer = Env("SV_BENCH_WRITER");
    if (writer.empty())
        ChooseImageFile(Env("SV_BENCH_IMAGE"));
    else
        ChooseWriter(writer);

    std::printf("set-up: %.2f s\n", Seconds(start));
    QueryPerformanceCounter(&start);
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_BURN_START)));
    HWND dialog = WaitProgress();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(uid::WaitUntil([&] { return ProgressEnded(dialog); }, 3600000)) << "the run ends";
    std::printf("job: %.2f s\n", Seconds(start));
    const std::string log = RemoteListView(GetDlgItem(dialog, kProgressLog)).Column(2);
    EXPECT_NE(log.find("fertiggestellt!"), std::string::npos) << log;
    QueryPerformanceCounter(&start);

    uid::Activate(dialog);
    EXPECT_TRUE(ClickMiddle(GetDlgItem(dialog, IDCANCEL)));
    EXPECT_TRUE(uid::WaitUntil([&] { return !IsWindow(dialog); }, 20000));
    const double dialogGone = Seconds(start);
    CloseProgram(g_app->run);
    std::printf("close: %.2f s (the progress dialog %.2f s)\n", Seconds(start), dialogGone);
}

}  // namespace
