// The copy page in the real Sonvix2.exe, driven by real input (copy_program.sh makes the discs
// and the virtual drives, runs this program and compares the copies afterwards). One program
// start serves the checks in order: a data and an audio disc copied to another drive, a data
// disc copied through one drive (blank disc asked for, the written disc erased), runs that
// read nothing (a source drive without a disc, an image whose sheet cannot be written), the
// existing image written without a source (a target that is not ready asked about first),
// copies given up at the target said as cancelled, a read and a write cancelled in the
// engine's dialog, a read onto a full disk while the burn page burns. A second start, from a
// folder whose engine lacks one export, starts nothing.
#include "copy_program_drive.h"

#include <algorithm>

using namespace burntest;
using namespace copytest;

namespace {

std::string Image(const char* name) { return Env("SV_COPY_WORK") + "\\img\\" + name; }

// Sets the drive file's count of drives: the engine reads the file at every start, the
// program only once (its choosers keep listing a drive left out).
void SetDriveCount(int n)
{
    ASSERT_TRUE(WritePrivateProfileStringA("Optavo", "Drives", std::to_string(n).c_str(), Env("OPTAVO_CONFIG").c_str()));
}

// Moves a window (a set-up step: the burn's progress dialog out of the copy page's way).
void MoveWindowTo(HWND w, POINT to)
{
    ASSERT_TRUE(SetWindowPos(w, nullptr, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(uid::WaitUntil([&] {
        RECT now;
        GetWindowRect(w, &now);
        return now.left == to.x && now.top == to.y;
    }, kWaitGuardMs));
}

bool Overlap(HWND a, HWND b)
{
    RECT ra, rb, both;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return IntersectRect(&both, &ra, &rb);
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
    const std::string blank = Answer(g_app->pid, "Bitte ein leeres Medium in dieses Laufwerk einlegen:", "OK");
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

TEST_F(CopyProgram, WritesTheImageWithoutSource)
{
    // a source drive the engine does not know: "Kein Gerät", the image is written as it is
    SetDriveCount(11);
    ChooseDrive(IDC_COPY_SOURCE, "GHOST");
    ChooseDrive(IDC_COPY_TARGET, "NO-DISC");
    TypeImage(Image("vorhanden.xmd"));
    const std::string log = EngineLog();
    ClickStart();
    // a target that is not ready: checked again on OK, given up on Cancel
    const char question[] = "Soll die Laufwerksüberprüfung wiederholt werden?";
    const std::string asked = Answer(g_app->pid, question, "OK");
    EXPECT_NE(asked.find("(G:) OPTAVO NO-DISC - Bitte überprüfen ob das Laufwerk betriebsbereit und geschlossen ist."),
              std::string::npos) << asked;
    EXPECT_NE(Answer(g_app->pid, question, "Abbrechen"), "");
    EXPECT_NE(Answer(g_app->pid, "CD Kopieren abgebrochen!", "OK"), "");
    ASSERT_TRUE(uid::WaitUntil([] { return IsWindowEnabled(g_app->main); }, kWaitGuardMs));
    EXPECT_EQ(Count(EngineLog(), "RecordingProcedure"), Count(log, "RecordingProcedure"));

    ChooseDrive(IDC_COPY_TARGET, "IMG-CDR");
    const size_t before = Count(EngineLog(), kWritten);
    ClickStart();
    FinishCopy(before, "");
    EXPECT_EQ(Count(EngineLog(), "DumpingProcedure"), Count(log, "DumpingProcedure")) << "nothing read";
    SetDriveCount(12);
}

// A copy the user gives up at the target, after the source was read, is said as cancelled: the
// engine's dialog that showed the read is gone, nothing is written and the intermediate image
// goes. The target holds a disc that cannot be erased, or no disc.
TEST_F(CopyProgram, ATargetGivenUpIsSaidAsCancelled)
{
    const struct {
        const char* target;
        const char* question;
        const char* drive;
    } cases[] = {
        {"SRC-DATA", "Bitte ein leeres Medium in dieses Laufwerk einlegen:", "(D:) OPTAVO SRC-DATA"},
        {"NO-DISC", "Bitte überprüfen ob das Laufwerk betriebsbereit und geschlossen ist.", "(G:) OPTAVO NO-DISC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        ChooseDrive(IDC_COPY_SOURCE, "SRC-AUDIO");
        ChooseDrive(IDC_COPY_TARGET, c.target);
        TypeImage("c:\\temp.xmd");
        const std::string log = EngineLog();
        ClickStart();
        const std::string asked = Answer(g_app->pid, c.question, "Abbrechen");
        EXPECT_NE(asked.find(c.drive), std::string::npos) << asked;
        EXPECT_NE(EngineLog().find(") = 1\r\nToggleCancelClose\r\nGetFailedCount = 0", log.size()), std::string::npos)
            << "the source was read\n" << EngineLog().substr(log.size());
        HWND box = WaitMessageBox(g_app->pid, "CD Kopieren abgebrochen!");
        ASSERT_NE(box, nullptr) << "no cancel said; the engine's dialog shows: "
                                << (EngineDialog(0) ? Text(GetDlgItem(EngineDialog(0), kEngineStatus)) : "");
        EXPECT_EQ(EngineDialog(0), nullptr) << Text(GetDlgItem(EngineDialog(0), kEngineStatus));
        uid::CaptureScreen().SavePng(Shot(std::string("copy_cancelled_") + c.target));
        EXPECT_NE(Answer(g_app->pid, "CD Kopieren abgebrochen!", "OK"), "");
        ASSERT_TRUE(uid::WaitUntil([] { return IsWindowEnabled(g_app->main); }, kWaitGuardMs));
        uid::Activate(g_app->main);
        EXPECT_EQ(Count(EngineLog(), "RecordingProcedure"), Count(log, "RecordingProcedure"));
        EXPECT_FALSE(Exists("c:\\temp.xmd"));
        EXPECT_FALSE(Exists("c:\\temp.xmf"));
    }
}

// A copy that would be bad is said as a failure in the engine's dialog and writes nothing: a
// source whose sectors give less than its table of contents names, an audio disc onto a DVD.
TEST_F(CopyProgram, RefusesWhatWouldBeABadCopy)
{
    const struct {
        const char* source;
        const char* image;
        const char* status;
        bool recorded;  // the read went through, the write was refused
    } cases[] = {
        {"EMPTY-SRC", "leer.xmd", "Fehler: Das Medium ist nicht vollständig lesbar.", false},
        {"SRC-AUDIO", "dvd.xmd", "Fehler: Falscher Disctyp!", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ChooseDrive(IDC_COPY_SOURCE, c.source);
        ChooseDrive(IDC_COPY_TARGET, "BLANK-DVD");
        TypeImage(Image(c.image));
        const std::string log = EngineLog();
        ClickStart();
        ASSERT_TRUE(uid::WaitUntil([&] { return Count(EngineLog(), "GetFailedCount = 1") > Count(log, "GetFailedCount = 1"); },
                                   kWaitGuardMs)) << EngineLog();
        HWND dialog = EngineDialog();
        ASSERT_NE(dialog, nullptr);
        HWND button = GetDlgItem(dialog, IDCANCEL);
        ASSERT_TRUE(uid::WaitUntil([&] { return Text(button) == "Schließen"; }, kWaitGuardMs));
        EXPECT_EQ(Text(GetDlgItem(dialog, kEngineStatus)), c.status);
        uid::CaptureWindow(dialog).SavePng(Shot(std::string("copy_refused_") + c.source));
        ClickEngineButton(dialog, "Schließen");
        ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindowVisible(dialog); }, kWaitGuardMs));
        uid::Activate(g_app->main);
        EXPECT_EQ(Count(EngineLog(), "RecordingProcedure") > Count(log, "RecordingProcedure"), c.recorded);
    }
}

// A copy from drive to drive through the built-in image path leaves no image behind (a data
// disc goes onto the DVD+RW).
TEST_F(CopyProgram, ADriveToDriveCopyLeavesNoImage)
{
    ChooseDrive(IDC_COPY_SOURCE, "SRC-DATA");
    ChooseDrive(IDC_COPY_TARGET, "BLANK-DVD");
    TypeImage("c:\\temp.xmd");
    const size_t before = Count(EngineLog(), kWritten);
    ClickStart();
    FinishCopy(before, "");
    std::string log = EngineLog();
    std::transform(log.begin(), log.end(), log.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    EXPECT_NE(log.find("-> c:\\temp.xmd) = 1"), std::string::npos) << "read through the built-in image";
    ASSERT_TRUE(uid::WaitUntil([] { return IsWindowEnabled(g_app->main); }, kWaitGuardMs));
    EXPECT_FALSE(Exists("c:\\temp.xmd"));
    EXPECT_FALSE(Exists("c:\\temp.xmf"));
}

TEST_F(CopyProgram, CancelKeepsTheUsersFiles)
{
    // reading cancelled: the image the user had stays as it was (checked by the script)
    ChooseDrive(IDC_COPY_SOURCE, "SLOW-SRC");
    ChooseDrive(IDC_COPY_TARGET, "SLOW-CDR");
    TypeImage(Image("vorhanden.xmd"));
    const std::string log = EngineLog();
    ClickStart();
    CancelInEngineDialog("Lese Quellmedium...");
    EXPECT_EQ(Count(EngineLog(), "RecordingProcedure"), Count(log, "RecordingProcedure"));

    // writing cancelled: the target's disc stays blank
    ChooseDrive(IDC_COPY_SOURCE, "SRC-DATA");
    TypeImage(Image("abbruch.xmd"));
    ClickStart();
    CancelInEngineDialog("Schreibe Zielmedium...");
    EXPECT_EQ(Count(EngineLog(), "RecordingProcedure"), Count(log, "RecordingProcedure") + 1);
}

// While the burn page burns, a copy's read fails on a full disk: the image there is kept, and
// the main window still refuses to close.
TEST_F(CopyProgram, ReadFailsOnAFullDiskWhileABurnRuns)
{
    FreshBurnPage();
    AddWithToolbar("slow", 1);
    ChooseWriter("SLOW-CDR");
    CallLog();
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_BURN_START)));
    HWND progress = WaitProgress();
    ASSERT_NE(progress, nullptr);
    RemoteListView messages(GetDlgItem(progress, kProgressLog));
    ASSERT_TRUE(uid::WaitUntil([&] { return messages.Column(2).find("Schreibe auf Disc...") != std::string::npos; },
                               kWaitGuardMs));

    ShowPage(kCopyTask, kHeader);
    // the progress dialog moved out of the way: right of the main window, all but a strip of it
    // beyond the screen's edge (the page's controls reach the main window's right edge)
    RECT dialogRect, mainRect;
    GetWindowRect(progress, &dialogRect);
    GetWindowRect(g_app->main, &mainRect);
    MoveWindowTo(progress, POINT{std::max<LONG>(mainRect.right, GetSystemMetrics(SM_CXSCREEN) - 40), dialogRect.top});
    ASSERT_FALSE(HasFatalFailure());
    uid::CaptureScreen().SavePng(Shot("copy_beside_burn"));
    for (int id : {IDC_COPY_SOURCE, IDC_COPY_TARGET, IDC_COPY_IMAGE, IDC_COPY_START})
        ASSERT_FALSE(Overlap(progress, Ctl(id))) << id;
    uid::Activate(g_app->main);
    ChooseDrive(IDC_COPY_SOURCE, "SRC-DATA");
    ChooseDrive(IDC_COPY_TARGET, "IMG-CDR");
    TypeImage(Env("SV_COPY_FULL") + "alt.xmd");
    const std::string log = EngineLog();
    ClickStart();
    HWND dialog = EngineDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(uid::WaitUntil([&] { return Count(EngineLog(), "failed: ") > Count(log, "failed: "); }, kWaitGuardMs))
        << EngineLog();
    HWND button = GetDlgItem(dialog, IDCANCEL);
    ASSERT_TRUE(uid::WaitUntil([&] { return Text(button) == "Schließen"; }, kWaitGuardMs));
    const std::string status = Text(GetDlgItem(dialog, kEngineStatus));
    EXPECT_EQ(status.rfind("Fehler: ", 0), 0u) << status;
    uid::CaptureWindow(dialog).SavePng(Shot("copy_engine_full"));
    ClickEngineButton(dialog, "Schließen");
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindowVisible(dialog); }, kWaitGuardMs));
    EXPECT_EQ(Count(EngineLog(), "RecordingProcedure"), Count(log, "RecordingProcedure"));

    // the main window's close button
    uid::Activate(g_app->main);
    ASSERT_TRUE(uid::WaitUntil([] { return IsWindowEnabled(g_app->main); }, kWaitGuardMs));
    RECT frame;
    GetWindowRect(g_app->main, &frame);
    POINT close{frame.right - 19, frame.top + 18};
    ScreenToClient(g_app->main, &close);
    ASSERT_TRUE(uid::Click(g_app->main, close));
    EXPECT_NE(Answer(g_app->pid, "Bitte erst den laufenden Vorgang abschließen!", "OK"), "");
    EXPECT_TRUE(IsWindow(g_app->main));

    // the burn cancelled (its dialog back in its place)
    MoveWindowTo(progress, POINT{dialogRect.left, dialogRect.top});
    ASSERT_FALSE(HasFatalFailure());
    uid::Activate(progress);
    ASSERT_TRUE(ClickMiddle(GetDlgItem(progress, IDCANCEL)));
    EXPECT_NE(Answer(g_app->pid, "Wollen Sie wirklich abbrechen?", "Ja"), "");
    FinishJob(progress);
    ShowPage(kCopyTask, kHeader);
}

// The program started from a folder whose engine lacks one export: Start loads and unloads
// it and does nothing more.
class CopyWithoutAnExport : public CopyProgram {
protected:
    static void SetUpTestSuite() { StartProgram("/f3", kHeader, Env("SV_COPY_CRIPPLED")); }
};

TEST_F(CopyWithoutAnExport, StartDoesNothing)
{
    ChooseDrive(IDC_COPY_SOURCE, "SRC-DATA");
    ChooseDrive(IDC_COPY_TARGET, "IMG-CDR");
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        TypeImage(Image("nie.xmd"));  // (two clicks in a row on the button would be a double click)
        const std::string log = EngineLog();
        ClickStart();
        ASSERT_TRUE(uid::WaitUntil([&] { return Count(EngineLog(), "unloaded\r\n") > Count(log, "unloaded\r\n"); },
                                   kWaitGuardMs))
            << EngineLog();
        EXPECT_EQ(EngineLog().substr(log.size()), "loaded\r\nunloaded\r\n");
    }
    EXPECT_EQ(WaitMessageBox(g_app->pid, "", 1000), nullptr) << "no message";
    EXPECT_EQ(EngineDialog(1000), nullptr);
    EXPECT_TRUE(g_app->run.process.Running());
    EXPECT_FALSE(Exists(Image("nie.xmd")));
}

}  // namespace
