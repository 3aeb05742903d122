// The burn and erase pages in the real Sonvix2.exe, driven by real input (burn_program.sh makes
// the files and the virtual drives, runs this program and then reads the discs and images
// with xorriso, isoinfo, diff and sox). One program start serves the checks in order: the
// page and its texts, sizes and speeds, refusals, the write modes of audio and data jobs, the
// image entry (also on a full disk), a cancelled slow write with the program's refusals while
// it runs, erasing; a second start without drives checks the pages without a writer.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "BurnResource.h"
#include "burn_program_util.h"
#include "program_test_util.h"

using namespace burntest;
using namespace progtest;

namespace {

constexpr int kBurnTask = 6;
constexpr int kEraseTask = 10;
constexpr int kBrowseFiles = 50032;     // the file chooser's file list
constexpr int kProgressLog = 50014;     // the progress dialog's log
constexpr char kBrowseKey[] = "DLG_0085_6D98";  // the chooser's folder remembered for the burn page

std::string Work() { return Env("SV_BURN_WORK"); }
std::string Shot(const std::string& name) { return uid::ArtifactPath("burn_" + name + ".png"); }

// The program, started once for the tests of this file.
struct Program {
    Running run;
    DWORD pid = 0;
    HWND main = nullptr;
};
Program* g_app = nullptr;

HWND Ctl(int id) { return svrun::FindVisibleChild(g_app->main, id); }

void ShowPage(int task, const char* header)
{
    ASSERT_TRUE(svrun::PostCommand(g_app->main, svrun::TaskCommand(task)));
    ASSERT_TRUE(WaitPage(g_app->main, header, 20000)) << header;
    uid::Activate(g_app->main);
}

int Rows() { return static_cast<int>(Send(Ctl(IDC_BURN_LIST), LVM_GETITEMCOUNT)); }

std::string CallLog(bool clear = true)
{
    const std::string path = Env("SV_BURN_CALLS");
    std::string log = ReadFileText(path);
    if (clear)
        DeleteFileA(path.c_str());
    return log;
}

// The file chooser opened by the caller: everything in the folder it shows, then OK.
void AcceptChooser(size_t expected)
{
    HWND dialog = WaitDialogWithChild(g_app->pid, kBrowseFiles);
    ASSERT_NE(dialog, nullptr) << "file chooser";
    HWND files = GetDlgItem(dialog, kBrowseFiles);
    RemoteListView list(files);
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == static_cast<int>(expected); }, 20000))
        << "entries: " << list.Count();
    const RECT first = list.ItemRect(0);
    ASSERT_TRUE(uid::Click(files, {first.left + 8, (first.top + first.bottom) / 2}));
    uid::Key('A', {VK_CONTROL});
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Selected() == static_cast<int>(expected); }, 10000));
    ASSERT_TRUE(ClickMiddle(GetDlgItem(dialog, IDOK)));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(dialog); }, 20000));
}

// Adds a folder's entries through the toolbar's first button and the chooser.
void AddWithToolbar(const std::string& folder, size_t entries)
{
    SetString(HKEY_CURRENT_USER, UserKey("MRU"), kBrowseKey, Work() + "\\" + folder);
    HWND bar = Ctl(IDC_BURN_TOOLBAR);
    ASSERT_NE(bar, nullptr);
    RECT rc;
    GetClientRect(bar, &rc);
    ASSERT_TRUE(uid::Click(bar, {rc.right / 8, rc.bottom / 2}));  // first of four buttons
    AcceptChooser(entries);
}

void RemoveAllRows()
{
    if (Rows() == 0)
        return;
    HWND list = Ctl(IDC_BURN_LIST);
    RemoteListView view(list);
    const RECT first = view.ItemRect(0);
    ASSERT_TRUE(uid::Click(list, {first.left + 30, (first.top + first.bottom) / 2}));
    uid::Key('A', {VK_CONTROL});
    uid::Key(VK_DELETE);
    ASSERT_TRUE(uid::WaitUntil([] { return Rows() == 0; }, 20000));
}

void ChooseWriter(const std::string& product)
{
    HWND combo = Ctl(IDC_BURN_WRITER);
    const std::vector<std::string> items = ComboItems(combo);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].find(product) != std::string::npos) {
            ChooseComboEntry(combo, static_cast<int>(i));
            return;
        }
    FAIL() << "no writer " << product;
}

void ClickRadio(int id)
{
    ASSERT_TRUE(ClickMiddle(Ctl(id)));
    ASSERT_TRUE(uid::WaitUntil([&] { return Send(Ctl(id), BM_GETCHECK) == BST_CHECKED; }, 10000));
}

// The pause and the protection set in the settings dialog.
void BurnSettings(int pregap, bool bup)
{
    ASSERT_TRUE(ClickMiddle(Ctl(ID_BURN_SETTINGS)));
    HWND dialog = WaitDialogWithChild(g_app->pid, IDC_BURNSET_PREGAP);
    ASSERT_NE(dialog, nullptr);
    HWND edit = GetDlgItem(dialog, IDC_BURNSET_PREGAP);
    ASSERT_TRUE(ClickMiddle(edit));
    uid::Key(VK_END);
    uid::Key(VK_HOME, {VK_SHIFT});
    uid::Type(std::to_string(pregap));
    HWND box = GetDlgItem(dialog, IDC_BURNSET_BUP);
    if ((Send(box, BM_GETCHECK) == BST_CHECKED) != bup) {
        ASSERT_TRUE(ClickMiddle(box));
    }
    ASSERT_TRUE(uid::WaitUntil([&] { return Text(edit) == std::to_string(pregap); }, 10000));
    ASSERT_TRUE(ClickMiddle(GetDlgItem(dialog, IDC_BURNSET_OK)));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(dialog); }, 20000));
    EXPECT_EQ(RegDword(HKEY_CURRENT_USER, UserKey("Settings"), "AudioCDTrackPregap"), pregap);
    EXPECT_EQ(RegDword(HKEY_CURRENT_USER, UserKey("Settings"), "BUP"), bup ? 1 : 0);
}

struct Job {
    std::string log;    // the progress dialog's messages
    std::string calls;  // the library's calls
    bool closed = false;
};

HWND WaitProgress() { return WaitDialogWithChild(g_app->pid, kProgressLog, 30000); }

bool ProgressEnded(HWND dialog) { return uid::StripMnemonic(Text(GetDlgItem(dialog, IDCANCEL))) == "Schließen"; }

// Waits for the run in the progress dialog to end, reads its log, closes it.
Job FinishJob(HWND dialog, const std::string& shot = "")
{
    Job job;
    EXPECT_TRUE(uid::WaitUntil([&] { return ProgressEnded(dialog); }, 180000)) << "the run ends";
    job.log = RemoteListView(GetDlgItem(dialog, kProgressLog)).Column(2);
    if (!shot.empty())
        uid::CaptureWindow(dialog, false).SavePng(Shot(shot));
    uid::Activate(dialog);
    EXPECT_TRUE(ClickMiddle(GetDlgItem(dialog, IDCANCEL)));
    job.closed = uid::WaitUntil([&] { return !IsWindow(dialog); }, 20000);
    EXPECT_TRUE(job.closed);
    job.calls = CallLog();
    return job;
}

Job RunJob(const std::string& shot = "")
{
    CallLog();
    EXPECT_TRUE(ClickMiddle(Ctl(IDC_BURN_START)));
    HWND dialog = WaitProgress();
    if (!dialog) {
        ADD_FAILURE() << "no progress dialog";
        return {};
    }
    Job job = FinishJob(dialog, shot);
    EXPECT_TRUE(uid::WaitUntil([] { return IsWindowEnabled(Ctl(IDC_BURN_START)); }, 20000)) << "the page is free";
    return job;
}

// The library call's line of the log (its name followed by "(").
std::string Call(const std::string& calls, const std::string& name)
{
    const size_t at = calls.find(name + "(");
    return at == std::string::npos ? "" : calls.substr(at, calls.find('\n', at) - at);
}

class BurnProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FreshProfile();
        SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "FirstTimeRun", 0);
        SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "UpdateCheck", 0);
        g_app = new Program;
        g_app->run.process = svrun::Start({"/f6"});
        ASSERT_NE(g_app->run.process.handle, nullptr);
        g_app->pid = g_app->run.process.id;
        g_app->main = svrun::WaitMainWindow(g_app->pid, 30000);
        g_app->run.main = g_app->main;
        ASSERT_NE(g_app->main, nullptr);
        ShowWindow(g_app->main, SW_MAXIMIZE);
        uid::Activate(g_app->main);
        ASSERT_TRUE(WaitPage(g_app->main, "CD/DVD erstellen", 30000));
    }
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

// ---- the page ------------------------------------------------------------------------------

TEST_F(BurnProgram, PageSizesAndSpeeds)
{
    ShowPage(kBurnTask, "CD/DVD erstellen");
    HWND form = VisibleForm(g_app->main);
    uid::CaptureWindow(form).SavePng(Shot("page_data"));
    EXPECT_EQ(Send(Ctl(IDC_BURN_DATA), BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(Text(Ctl(IDC_BURN_DISCNAME)), "MyDisc");

    // Speeds in multiples of the medium's single speed, the current one chosen.
    ChooseWriter("CD-RAW");
    EXPECT_EQ(ComboItems(Ctl(IDC_BURN_SPEED)), (std::vector<std::string>{"8x", "40x", "48x"}));
    EXPECT_EQ(ComboItems(Ctl(IDC_BURN_SPEED))[ComboSelection(Ctl(IDC_BURN_SPEED))], "48x");
    ChooseWriter("DVD-RW");
    EXPECT_EQ(ComboItems(Ctl(IDC_BURN_SPEED)), (std::vector<std::string>{"2.2x", "4x"}));

    // A data compilation counts its bytes (a folder with everything below it).
    AddWithToolbar("data", 1);
    ASSERT_EQ(Rows(), 1);
    const long long treeBytes = std::stoll(Env("SV_BURN_TREE_BYTES"));
    EXPECT_EQ(Text(Ctl(IDC_BURN_SIZE)), std::to_string(treeBytes >> 20) + " MB");
    RemoveAllRows();

    // Audio: the tracks' CD audio as data-equivalent bytes; a Windows Media file is named
    // and taken off the list.
    ClickRadio(IDC_BURN_AUDIO);
    SetString(HKEY_CURRENT_USER, UserKey("MRU"), kBrowseKey, Work() + "\\wma");
    HWND bar = Ctl(IDC_BURN_TOOLBAR);
    RECT rc;
    GetClientRect(bar, &rc);
    ASSERT_TRUE(uid::Click(bar, {rc.right / 8, rc.bottom / 2}));
    AcceptChooser(2);
    const std::string shown = Answer(g_app->pid, "Nicht unterstütztes Datenformat.", "OK");
    EXPECT_NE(shown.find("Nicht unterstütztes Datenformat. ("), std::string::npos) << shown;
    EXPECT_NE(shown.find("lied.wma)"), std::string::npos) << shown;
    ASSERT_TRUE(uid::WaitUntil([] { return Rows() == 1; }, 10000));
    const long long audioBytes = std::stoll(Env("SV_BURN_WMA_WAV_BYTES"));
    EXPECT_EQ(Text(Ctl(IDC_BURN_SIZE)), std::to_string(audioBytes * 2048 / 2352 >> 20) + " MB");
    uid::CaptureWindow(VisibleForm(g_app->main)).SavePng(Shot("page_audio"));
    RemoveAllRows();
}

TEST_F(BurnProgram, RefusalsBeforeAnythingStarts)
{
    ShowPage(kBurnTask, "CD/DVD erstellen");
    ClickRadio(IDC_BURN_AUDIO);
    ChooseWriter("CD-RAW");
    // An empty list.
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_BURN_START)));
    EXPECT_NE(Answer(g_app->pid, "Keine Datei ausgewählt!", "OK"), "");
    // 100 tracks are more than a disc takes.
    AddWithToolbar("many", 100);
    ASSERT_EQ(Rows(), 100);
    CallLog();
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_BURN_START)));
    EXPECT_NE(Answer(g_app->pid, "Zu viele Daten ausgewählt!", "OK"), "");
    RemoveAllRows();
    // Over the CD's capacity (a 900 MB file).
    ClickRadio(IDC_BURN_DATA);
    ChooseWriter("CD-RAW");
    AddWithToolbar("big", 1);
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_BURN_START)));
    EXPECT_NE(Answer(g_app->pid, "Zu viele Daten ausgewählt!", "OK"), "");
    EXPECT_EQ(Call(CallLog(), "Optavo_CdvdBurnerGrabber_TestUnitReady"), "") << "no job started";
}

// ---- write modes ---------------------------------------------------------------------------

// Each row: the writer (its write modes and medium are in the drives' INI file), the track
// pause, the tracks, and what the library is asked to write.
TEST_F(BurnProgram, AudioWriteModes)
{
    ShowPage(kBurnTask, "CD/DVD erstellen");
    ClickRadio(IDC_BURN_AUDIO);
    RemoveAllRows();
    struct Row {
        const char* writer;
        int pregap;
        bool bup;
        const char* folder;
        int tracks;
        std::vector<std::string> calls;  // lines of the call log, in order (each a part of its line)
    } rows[] = {
        {"CD-RAW", 0, false, "audio3", 3, {"SetBufferUnderrunProtection(", ", 0)", "DiscAtOnceRawPWfromCUE(", ", 3, 0"}},
        {"CD-PQ", 0, false, "audio3", 3, {"DiscAtOncePQfromCUE(", ", 3, 0"}},
        {"DVD-RW", 0, false, "audio3", 3, {"GetWriteModes("}},
        {"CD-ONE", 0, false, "audio1", 1, {"SessionAtOnceFromTrackList(", ", 1, 2, 0, 0, 0, 1, 5, pregaps 0)"}},
        {"CD-RW", 2, true, "audio3", 3,
         {"SetBufferUnderrunProtection(", ", 1)", "SessionAtOnceFromTrackList(", ", 3, 0, 0, 0, 0, 1, 5, pregaps 0/150/150)"}},
        {"CD-TAO", 2, true, "audio3", 3, {"BurnImageFile(", "BurnImageFile(", "BurnImageFile(", "CloseSession("}},
    };
    int pregap = -1;
    bool bup = true;
    std::string folder;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.writer);
        if (r.pregap != pregap || r.bup != bup) {
            BurnSettings(r.pregap, r.bup);
            pregap = r.pregap;
            bup = r.bup;
        }
        if (r.folder != folder) {
            RemoveAllRows();
            AddWithToolbar(r.folder, r.tracks);
            folder = r.folder;
        }
        ASSERT_EQ(Rows(), r.tracks);
        ChooseWriter(r.writer);
        const Job job = RunJob(std::string("progress_") + r.writer);
        // The calls in order.
        size_t at = 0;
        for (const std::string& part : r.calls) {
            const size_t found = job.calls.find(part, at);
            EXPECT_NE(found, std::string::npos) << part << "\n" << job.calls;
            at = found == std::string::npos ? at : found + part.size();
        }
        const bool dvd = std::string(r.writer) == "DVD-RW";
        for (const char* write : {"fromCUE(", "FromTrackList(", "BurnImageFile("}) {
            if (dvd)
                EXPECT_EQ(job.calls.find(write), std::string::npos) << "nothing written on a DVD";
        }
        EXPECT_EQ(job.log.find("Falscher Disctyp!") != std::string::npos, dvd) << job.log;
        EXPECT_EQ(job.log.find("CD/DVD erstellen fertiggestellt!") != std::string::npos, !dvd) << job.log;
    }
    RemoveAllRows();
}

// ---- data discs and images -------------------------------------------------------------------

// Chooses the writer list's last entry (an image file) and names the file in the save dialog.
void ChooseImageFile(const std::string& path)
{
    HWND combo = Ctl(IDC_BURN_WRITER);
    const int last = static_cast<int>(ComboItems(combo).size()) - 1;
    ASSERT_TRUE(ClickMiddle(combo));
    uid::PumpFor(200);
    uid::Key(VK_END);
    uid::Key(VK_RETURN);
    HWND save = WaitTopLevel(
        g_app->pid, [](HWND w) { return uid::ClassName(w) == "#32770" && (GetDlgItem(w, 0x47C) || GetDlgItem(w, 0x480)); },
        20000);
    ASSERT_NE(save, nullptr) << "save dialog";
    uid::CaptureWindow(save, false).SavePng(Shot("save_dialog"));
    HWND name = GetDlgItem(save, 0x47C) ? GetDlgItem(save, 0x47C) : GetDlgItem(save, 0x480);
    ASSERT_TRUE(ClickMiddle(name));
    uid::Key(VK_END);
    uid::Key(VK_HOME, {VK_SHIFT});
    uid::Type(path);
    uid::Key(VK_RETURN);
    // A file that is there already is replaced only when the user says so.
    if (Exists(path)) {
        EXPECT_NE(Answer(g_app->pid, "Diese Datei existiert bereits.", "Ja"), "");
    }
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(save); }, 20000));
    EXPECT_EQ(ComboSelection(combo), last);
}

TEST_F(BurnProgram, DataDiscsAndImage)
{
    ShowPage(kBurnTask, "CD/DVD erstellen");
    ClickRadio(IDC_BURN_DATA);
    RemoveAllRows();
    AddWithToolbar("data", 1);
    // The disc name: ":" and "//" go, a single "/" stays, 16 characters at most.
    HWND name = Ctl(IDC_BURN_DISCNAME);
    ASSERT_TRUE(ClickMiddle(name));
    uid::Key(VK_END);
    uid::Key(VK_HOME, {VK_SHIFT});
    uid::Type("Daten:/Disk//Test1234567890");
    ASSERT_TRUE(uid::WaitUntil([&] { return Text(name) == "Daten/DiskTest12"; }, 10000)) << Text(name);

    ChooseImageFile(Work() + "\\out\\baum.iso");
    Job job = RunJob("progress_image");
    EXPECT_NE(job.log.find("Schreibe Image"), std::string::npos) << job.log;
    EXPECT_EQ(job.calls.find("Optavo_CdvdBurnerGrabber_Open("), std::string::npos) << "no drive for an image";
    EXPECT_TRUE(Exists(Work() + "\\out\\baum.iso"));

    ChooseWriter("CD-DATA");
    job = RunJob();
    EXPECT_NE(Call(job.calls, "Optavo_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree"), "") << job.calls;
    EXPECT_EQ(Call(job.calls, "Optavo_CdvdBurnerGrabber_CloseSession"), "");

    ChooseWriter("DVD-RW");
    job = RunJob();
    EXPECT_NE(Call(job.calls, "Optavo_CdvdBurnerGrabber_TrackAtOnceFromTree"), "") << job.calls;
    EXPECT_NE(Call(job.calls, "Optavo_CdvdBurnerGrabber_CloseSession"), "") << job.calls;
    RemoveAllRows();
}

// The image entry takes no notice of the capacity; a disk that runs full fails the job and
// the file the user had stays as it was.
TEST_F(BurnProgram, ImageOnAFullDisk)
{
    ShowPage(kBurnTask, "CD/DVD erstellen");
    ClickRadio(IDC_BURN_DATA);
    RemoveAllRows();
    AddWithToolbar("big", 1);
    const std::string old = Env("SV_BURN_FULL") + "alt.iso";
    const std::string before = ReadFileText(old);
    ASSERT_FALSE(before.empty());
    ChooseImageFile(old);
    const Job job = RunJob("progress_full");
    EXPECT_NE(job.log.find("abgebrochen"), std::string::npos) << job.log;
    EXPECT_EQ(ReadFileText(old), before) << "the old image is kept";
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((Env("SV_BURN_FULL") + "*").c_str(), &found);
    int files = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do
            files += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        while (FindNextFileA(find, &found));
        FindClose(find);
    }
    EXPECT_EQ(files, 1) << "nothing left behind";
    RemoveAllRows();
}

// ---- a job that runs: cancel, and the program's refusals meanwhile --------------------------

TEST_F(BurnProgram, CancelASlowWrite)
{
    ShowPage(kBurnTask, "CD/DVD erstellen");
    ClickRadio(IDC_BURN_DATA);
    RemoveAllRows();
    AddWithToolbar("slow", 1);
    ChooseWriter("CD-SLOW");
    CallLog();
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_BURN_START)));
    HWND dialog = WaitProgress();
    ASSERT_NE(dialog, nullptr);
    RemoteListView log(GetDlgItem(dialog, kProgressLog));
    ASSERT_TRUE(uid::WaitUntil([&] { return log.Column(2).find("Schreibe auf Disc...") != std::string::npos; }, 60000));
    uid::CaptureWindow(dialog, false).SavePng(Shot("progress_running"));
    EXPECT_FALSE(IsWindowEnabled(Ctl(IDC_BURN_START)));

    // While it runs: eject on the erase page and closing the program are refused.
    ShowPage(kEraseTask, "Medium löschen");
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_ERASE_EJECT)));
    EXPECT_NE(Answer(g_app->pid, "Bitte erst den laufenden Vorgang abschließen!", "OK"), "");
    uid::Activate(g_app->main);
    uid::Key(VK_F4, {VK_MENU});
    EXPECT_NE(Answer(g_app->pid, "Bitte erst den laufenden Vorgang abschließen!", "OK"), "");
    EXPECT_TRUE(IsWindow(g_app->main));
    ShowPage(kBurnTask, "CD/DVD erstellen");

    // Cancel: asked, then the run ends as cancelled.
    ASSERT_FALSE(ProgressEnded(dialog));
    uid::Activate(dialog);
    ASSERT_TRUE(ClickMiddle(GetDlgItem(dialog, IDCANCEL)));
    EXPECT_NE(Answer(g_app->pid, "Wollen Sie wirklich abbrechen?", "Ja"), "");
    const Job job = FinishJob(dialog, "progress_cancelled");
    EXPECT_NE(job.log.find("abgebrochen"), std::string::npos) << job.log;
    ASSERT_TRUE(uid::WaitUntil([] { return IsWindowEnabled(Ctl(IDC_BURN_START)); }, 20000));
    EXPECT_FALSE(Exists(Env("SV_BURN_SLOW_OUT") + "\\disc.iso")) << "no half-written disc";

    // The job is over: eject works again.
    ShowPage(kEraseTask, "Medium löschen");
    CallLog();
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_ERASE_EJECT)));
    EXPECT_TRUE(uid::WaitUntil([] { return CallLog(false).find("Optavo_CdvdBurnerGrabber_Eject(") != std::string::npos; },
                               20000));
    EXPECT_EQ(WaitMessageBox(g_app->pid, "Bitte erst", 1000), nullptr);
    ShowPage(kBurnTask, "CD/DVD erstellen");
    RemoveAllRows();
}

// ---- erasing -----------------------------------------------------------------------------------

TEST_F(BurnProgram, EraseQuickAndFull)
{
    const std::string out = Env("SV_BURN_RW_OUT");
    ShowPage(kEraseTask, "Medium löschen");
    uid::CaptureWindow(VisibleForm(g_app->main)).SavePng(Shot("erase_page"));
    HWND drive = Ctl(IDC_ERASE_DRIVE);
    const std::vector<std::string> drives = ComboItems(drive);
    int rw = -1;
    for (size_t i = 0; i < drives.size(); ++i)
        if (drives[i].find("CD-RW") != std::string::npos)
            rw = static_cast<int>(i);
    ASSERT_GE(rw, 0);
    ChooseComboEntry(drive, rw);
    for (bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick" : "full");
        if (!quick) {
            // Something on the disc again (written by a burn job, with no erase question).
            ShowPage(kBurnTask, "CD/DVD erstellen");
            ClickRadio(IDC_BURN_AUDIO);
            RemoveAllRows();
            AddWithToolbar("audio1", 1);
            ChooseWriter("CD-RW");
            const Job burn = RunJob();
            EXPECT_NE(burn.log.find("fertiggestellt!"), std::string::npos) << burn.log;
            EXPECT_EQ(burn.calls.find("Erase("), std::string::npos) << "the erased disc was empty";
            ShowPage(kEraseTask, "Medium löschen");
            ClickRadio(IDC_ERASE_FULL);
        }
        ASSERT_TRUE(Exists(out + "\\disc.bin"));
        CallLog();
        ASSERT_TRUE(ClickMiddle(Ctl(IDC_ERASE_START)));
        HWND dialog = WaitProgress();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog), quick ? "Schnelles Löschen" : "Vollständiges Löschen");
        const Job job = FinishJob(dialog, quick ? "progress_erase" : "");
        EXPECT_NE(job.log.find("Medium löschen fertiggestellt!"), std::string::npos) << job.log;
        EXPECT_NE(Call(job.calls, "Optavo_CdvdBurnerGrabber_Erase").find(quick ? ", 1)" : ", 0)"), std::string::npos)
            << job.calls;
        EXPECT_NE(Call(job.calls, "Optavo_CdvdBurnerGrabber_Eject"), "") << "ejected after erasing";
        EXPECT_FALSE(Exists(out + "\\disc.bin"));
        EXPECT_FALSE(Exists(out + "\\disc.cue"));
        EXPECT_TRUE(uid::WaitUntil([] { return IsWindowEnabled(Ctl(IDC_ERASE_START)); }, 20000));
    }
}

// ---- without a writer ------------------------------------------------------------------------

TEST(BurnProgramWithoutDrives, NothingToEraseOrEject)
{
    SetEnvironmentVariableA("OPTAVO_CONFIG", Env("SV_BURN_NO_DRIVES").c_str());
    Running run;
    run.process = svrun::Start({"/f10"});
    ASSERT_NE(run.process.handle, nullptr);
    run.main = svrun::WaitMainWindow(run.process.id, 30000);
    ASSERT_NE(run.main, nullptr);
    uid::Activate(run.main);
    ASSERT_TRUE(WaitPage(run.main, "Medium löschen", 30000));
    EXPECT_FALSE(IsWindowEnabled(svrun::FindVisibleChild(run.main, IDC_ERASE_START)));
    CallLog();
    ASSERT_TRUE(ClickMiddle(svrun::FindVisibleChild(run.main, IDC_ERASE_EJECT)));
    uid::PumpFor(500);
    EXPECT_EQ(WaitMessageBox(run.process.id, "", 1000), nullptr);
    EXPECT_EQ(CallLog().find("Eject"), std::string::npos);
    EXPECT_TRUE(run.process.Running());
    CloseProgram(run);
}

}  // namespace
