// The copy page in the real Sonvix2.exe, driven by real input (copy_program.sh makes the discs
// and the virtual drives, runs this program and compares the copies afterwards). One program
// start serves the checks in order: a data and an audio disc copied to another drive, a data
// disc copied through one drive (blank disc asked for, the written disc erased), and runs that
// read nothing: a source drive without a disc, an image whose sheet cannot be written.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "CopyResource.h"
#include "burn_program_drive.h"

using namespace burntest;

namespace {

constexpr int kCopyTask = 3;
const char kHeader[] = "Audio CD Kopieren";

std::string CopyWork() { return Env("SV_COPY_WORK"); }
std::string Image(const char* name) { return CopyWork() + "\\img\\" + name; }
std::string EngineLog() { return ReadFileText(Env("SV_COPY_ENGINE_LOG")); }

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

const char kWritten[] = "RecordingProcedure\r\nToggleCancelClose\r\nGetFailedCount = 0\r\n";

void ChooseDrive(int id, const std::string& product)
{
    HWND combo = Ctl(id);
    ASSERT_NE(combo, nullptr);
    const std::vector<std::string> items = ComboItems(combo);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].find(product) != std::string::npos) {
            ChooseComboEntry(combo, static_cast<int>(i));
            return;
        }
    FAIL() << "no drive " << product;
}

void TypeImage(const std::string& path)
{
    HWND edit = Ctl(IDC_COPY_IMAGE);
    ASSERT_TRUE(edit && IsWindowEnabled(edit));
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(ClickMiddle(edit));
        WaitFocus(edit, 5000);
        uid::Key(VK_HOME);
        uid::Key(VK_END, {VK_SHIFT});
        uid::Type(path);
        if (uid::WaitUntil([&] { return Text(edit) == path; }, 5000))
            return;
    }
    FAIL() << "the image path was not typed: " << Text(edit);
}

HWND EngineDialog(DWORD ms = 60000)
{
    return WaitTopLevel(g_app->pid, [](HWND w) { return uid::ClassName(w) == "SonvixCopyEngineDialog"; }, ms);
}

// Waits for the written copy, then closes the engine's dialog with its button.
void FinishCopy(size_t writtenBefore, const std::string& shot)
{
    ASSERT_TRUE(uid::WaitUntil([&] { return Count(EngineLog(), kWritten) > writtenBefore; }, 120000)) << EngineLog();
    HWND dialog = EngineDialog();
    ASSERT_NE(dialog, nullptr);
    HWND button = GetDlgItem(dialog, IDCANCEL);
    ASSERT_TRUE(uid::WaitUntil([&] { return Text(button) == "Schließen"; }, 20000)) << Text(button);
    if (!shot.empty())
        uid::CaptureWindow(dialog).SavePng(Shot(shot));
    uid::Activate(dialog);
    ASSERT_TRUE(ClickMiddle(button));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindowVisible(dialog); }, 20000));
    uid::Activate(g_app->main);
}

class CopyProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartProgram("/f3", kHeader); }
    static void TearDownTestSuite()
    {
        if (g_app && g_app->main && g_app->run.process.Running())
            CloseProgram(g_app->run);
        delete g_app;
        g_app = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(g_app, nullptr);
        ASSERT_NE(g_app->main, nullptr);
        uid::Activate(g_app->main);
    }
};

TEST_F(CopyProgram, CopiesToAnotherDrive)
{
    uid::CaptureWindow(VisibleForm(g_app->main)).SavePng(Shot("copy_page"));
    const struct {
        const char* source;
        const char* target;
        const char* image;
    } cases[] = {{"SRC-DATA", "BLANK-RW", "daten.xmd"}, {"SRC-AUDIO", "BLANK-CDR", "audio.xmd"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ChooseDrive(IDC_COPY_SOURCE, c.source);
        ChooseDrive(IDC_COPY_TARGET, c.target);
        EXPECT_TRUE(IsWindowEnabled(Ctl(IDC_COPY_IMAGE)));
        TypeImage(Image(c.image));
        const size_t before = Count(EngineLog(), kWritten);
        ASSERT_TRUE(ClickMiddle(Ctl(IDC_COPY_START)));
        FinishCopy(before, std::string("copy_engine_") + c.source);
        EXPECT_TRUE(Exists(Image(c.image)));
    }
    // each start loaded the engine anew, the one before unloaded first
    const std::string log = EngineLog();
    EXPECT_EQ(Count(log, "loaded\r\n") - Count(log, "unloaded\r\n"), 2u) << log;
    EXPECT_EQ(Count(log, "unloaded\r\n"), 1u) << log;
    // the image path is remembered
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, UserKey("CDCopy"), "Image"), Image("audio.xmd"));
}

TEST_F(CopyProgram, CopiesThroughOneDrive)
{
    ChooseDrive(IDC_COPY_SOURCE, "SAME-RW");
    ChooseDrive(IDC_COPY_TARGET, "SAME-RW");
    // through the image only
    HWND via = GetDlgItem(VisibleForm(g_app->main), IDC_COPY_VIA_IMAGE);  // a hidden control
    ASSERT_NE(via, nullptr);
    EXPECT_EQ(Send(via, BM_GETCHECK), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(via));
    TypeImage(Image("gleich.xmd"));
    const size_t before = Count(EngineLog(), kWritten);
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_COPY_START)));
    // between reading and writing: a blank disc asked for, then the written disc erased
    const std::string blank = Answer(g_app->pid, "Bitte ein leeres Medium in dieses Laufwerk einlegen:", "OK", 120000);
    EXPECT_NE(blank.find("(H:) OPTAVO SAME-RW"), std::string::npos) << blank;
    EXPECT_NE(EngineLog().find("DumpingProcedure"), std::string::npos);
    EXPECT_NE(Answer(g_app->pid, "Medium löschen", "OK"), "");
    FinishCopy(before, "");
    EXPECT_NE(EngineLog().find("Erase((H:) OPTAVO SAME-RW, 1, 1)"), std::string::npos);
}

TEST_F(CopyProgram, SourceWithoutDiscWritesNothing)
{
    ChooseDrive(IDC_COPY_SOURCE, "NO-DISC");
    ChooseDrive(IDC_COPY_TARGET, "BLANK-RW");
    TypeImage(Image("keins.xmd"));
    const std::string log = EngineLog();
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_COPY_START)));
    const std::string shown = Answer(g_app->pid, "Fehler! Laufwerk ist nicht bereit!", "OK");
    EXPECT_NE(shown.find("(G:) OPTAVO NO-DISC - Fehler! Laufwerk ist nicht bereit!"), std::string::npos) << shown;
    EXPECT_EQ(Count(EngineLog(), "DumpingProcedure"), Count(log, "DumpingProcedure"));
    EXPECT_FALSE(Exists(Image("keins.xmd")));

    // an image whose CUE sheet cannot be written (its name is a folder): nothing read
    ChooseDrive(IDC_COPY_SOURCE, "SRC-DATA");
    TypeImage(Image("gesperrt.xmd"));
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_COPY_START)));
    EXPECT_NE(Answer(g_app->pid, "Auf die Datei kann nicht zugegriffen werden!", "OK"), "");
    EXPECT_EQ(Count(EngineLog(), "DumpingProcedure"), Count(log, "DumpingProcedure"));
    EXPECT_EQ(ReadFileText(Image("gesperrt.xmd")), "alt\n") << "the image is kept";
}

}  // namespace
