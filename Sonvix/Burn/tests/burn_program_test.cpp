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

#include "burn_program_drive.h"

using namespace burntest;

namespace {

// The pause and the protection set in the settings dialog.
void BurnSettings(int pregap, bool bup)
{
    ASSERT_TRUE(ClickMiddle(Ctl(ID_BURN_SETTINGS)));
    HWND dialog = WaitDialogWithChild(g_app->pid, IDC_BURNSET_PREGAP);
    ASSERT_NE(dialog, nullptr);
    uid::CaptureWindow(dialog, false).SavePng(Shot("settings"));
    HWND edit = GetDlgItem(dialog, IDC_BURNSET_PREGAP);
    ASSERT_TRUE(ReplaceTyped(edit, std::to_string(pregap), std::to_string(pregap))) << Text(edit);
    HWND box = GetDlgItem(dialog, IDC_BURNSET_BUP);
    if ((Send(box, BM_GETCHECK) == BST_CHECKED) != bup) {
        ASSERT_TRUE(ClickMiddle(box));
        ASSERT_TRUE(uid::WaitUntil([&] { return (Send(box, BM_GETCHECK) == BST_CHECKED) == bup; }, kWaitGuardMs));
    }
    ASSERT_TRUE(ClickMiddle(GetDlgItem(dialog, IDC_BURNSET_OK)));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(dialog); }, kWaitGuardMs));
    // The dialog goes before the main window takes input again: a click in between is lost.
    ASSERT_TRUE(uid::WaitUntil([] { return IsWindowEnabled(g_app->main); }, kWaitGuardMs));
    EXPECT_EQ(RegDword(HKEY_CURRENT_USER, UserKey("Settings"), "AudioCDTrackPregap"), pregap);
    EXPECT_EQ(RegDword(HKEY_CURRENT_USER, UserKey("Settings"), "BUP"), bup ? 1 : 0);
}

class BurnProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartProgram("/f6", "CD/DVD erstellen"); }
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
    EXPECT_EQ(Text(Ctl(IDC_BURN_SIZE)), std::to_string((treeBytes + (1 << 19)) >> 20) + " MB");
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
    EXPECT_NE(shown.find("\\wma\\lied.wma)"), std::string::npos) << shown;
    ASSERT_TRUE(uid::WaitUntil([] { return Rows() == 1; }, kWaitGuardMs));
    const long long audioBytes = std::stoll(Env("SV_BURN_WMA_WAV_BYTES"));
    EXPECT_EQ(Text(Ctl(IDC_BURN_SIZE)), std::to_string((audioBytes * 2048 / 2352 + (1 << 19)) >> 20) + " MB");
    uid::CaptureWindow(VisibleForm(g_app->main)).SavePng(Shot("page_audio"));
    RemoveAllRows();
}

TEST_F(BurnProgram, RefusalsBeforeAnythingStarts)
{
    FreshBurnPage();
    ClickRadio(IDC_BURN_AUDIO);
    ChooseWriter("CD-RAW");
    // An empty list.
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_BURN_START)));
    EXPECT_NE(Answer(g_app->pid, "Keine Datei ausgewählt!", "OK"), "");
    // 100 tracks are more than a disc takes.
    AddWithToolbar("many", 100);
    ASSERT_TRUE(uid::WaitUntil([] { return Rows() == 100; }, kWaitGuardMs)) << Rows();
    CallLog();
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_BURN_START)));
    EXPECT_NE(Answer(g_app->pid, "Zu viele Daten ausgewählt!", "OK"), "");
    RemoveAllRows();
    // Over the CD's capacity (a 900 MB file). The meter, read from the screen along its
    // bar's top row on the CD's 900 MB scale, is full: green to 650 MB, yellow to 860 MB,
    // red beyond.
    ClickRadio(IDC_BURN_DATA);
    ChooseWriter("CD-RAW");
    AddWithToolbar("big", 1);
    uid::Image meter;
    const auto at = [&](int megabytes) { return meter.At(meter.width * megabytes / 900, 1); };
    const auto shows = [&](int megabytes, uid::Rgb colour) {
        return uid::WaitUntil([&] {
            meter = uid::CaptureWindow(Ctl(IDC_BURN_METER));
            return meter.width > 100 && meter.height > 2 && at(megabytes) == colour;
        }, kWaitGuardMs);
    };
    EXPECT_TRUE(shows(880, uid::MakeRgb(255, 0, 0)));
    EXPECT_EQ(at(250), uid::MakeRgb(0, 255, 0));
    EXPECT_EQ(at(750), uid::MakeRgb(255, 255, 0));
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_BURN_START)));
    EXPECT_NE(Answer(g_app->pid, "Zu viele Daten ausgewählt!", "OK"), "");
    EXPECT_EQ(Call(CallLog(), "Optavo_CdvdBurnerGrabber_TestUnitReady"), "") << "no job started";
    RemoveAllRows();
    // Empty again: the zones' light backgrounds only.
    EXPECT_TRUE(shows(250, uid::MakeRgb(0xDC, 0xFF, 0xDC)));
    EXPECT_EQ(at(880), uid::MakeRgb(0xFF, 0xDC, 0xDC));
}

// ---- editing the list: toolbar, context menu, keys -------------------------------------------

// The file names of the list's rows in order, "|" between them.
std::string Order()
{
    std::string order;
    RemoteListView list(Ctl(IDC_BURN_LIST));
    for (int row = 0; row < list.Count(); ++row) {
        const std::string path = list.Cell(row, 1);
        order += (row ? "|" : "") + path.substr(path.find_last_of('\\') + 1);
    }
    return order;
}

void ClickRow(int row, uid::Button button = uid::Button::Left)
{
    HWND list = Ctl(IDC_BURN_LIST);
    const RECT rc = RemoteListView(list).ItemRect(row, LVIR_LABEL);
    ASSERT_TRUE(uid::Click(list, {rc.left + 30, (rc.top + rc.bottom) / 2}, button));
    if (button == uid::Button::Left) {
        ASSERT_TRUE(WaitFocus(list));
    }
    ASSERT_TRUE(uid::WaitUntil(
        [&] { return (Send(list, LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED) != 0; }, kWaitGuardMs));
}

// The toolbar's buttons: add, remove, up, down.
void ToolbarButton(int index)
{
    HWND bar = Ctl(IDC_BURN_TOOLBAR);
    RECT rc;
    GetClientRect(bar, &rc);
    ASSERT_TRUE(uid::Click(bar, {rc.right * (2 * index + 1) / 8, rc.bottom / 2}));
}

constexpr int kMenuItems = 0xE800;  // the item bar inside the program's popup menus

// The row's context menu, its entry (add, remove, up, down) clicked.
void ContextMenuEntry(int row, int entry, const std::string& shot = "")
{
    ClickRow(row, uid::Button::Right);
    HWND popup = WaitTopLevel(
        g_app->pid, [](HWND w) { return (GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) && GetDlgItem(w, kMenuItems); },
        kWaitGuardMs);
    ASSERT_NE(popup, nullptr) << "context menu";
    if (!shot.empty())
        uid::CaptureWindow(popup, false).SavePng(Shot(shot));
    HWND items = GetDlgItem(popup, kMenuItems);
    RECT rc;
    GetClientRect(items, &rc);
    // Entries are 22 pixels high. A click the open menu did not take (it stays open) is made
    // again.
    bool closed = false;
    for (int attempt = 0; attempt < 3 && !closed && IsWindow(popup); ++attempt) {
        uid::Click(items, {rc.right / 2, 22 * entry + 11});
        closed = uid::WaitUntil([&] { return !IsWindow(popup); }, 6000);
    }
    ASSERT_TRUE(closed || !IsWindow(popup)) << "the menu took the click";
}

bool OrderIs(const std::string& expected)
{
    return uid::WaitUntil([&] { return Order() == expected; }, kWaitGuardMs);
}

TEST_F(BurnProgram, ListByToolbarContextMenuAndKeys)
{
    FreshBurnPage();
    ClickRadio(IDC_BURN_AUDIO);
    AddWithToolbar("audio3", 3);
    ASSERT_TRUE(OrderIs("01 Sinus.wav|02 Mono 22k.wav|03 Lied.mp3")) << Order();
    ClickRow(2);
    ToolbarButton(2);
    EXPECT_TRUE(OrderIs("01 Sinus.wav|03 Lied.mp3|02 Mono 22k.wav")) << Order();
    ContextMenuEntry(0, 3, "context_menu");
    EXPECT_TRUE(OrderIs("03 Lied.mp3|01 Sinus.wav|02 Mono 22k.wav")) << Order();
    ToolbarButton(3);  // the moved row stays selected
    EXPECT_TRUE(OrderIs("03 Lied.mp3|02 Mono 22k.wav|01 Sinus.wav")) << Order();
    ToolbarButton(3);  // already the last: nothing moves
    uid::PumpFor(300);
    EXPECT_EQ(Order(), "03 Lied.mp3|02 Mono 22k.wav|01 Sinus.wav");
    ContextMenuEntry(2, 1);
    EXPECT_TRUE(OrderIs("03 Lied.mp3|02 Mono 22k.wav")) << Order();
    ClickRow(0);
    ToolbarButton(1);
    EXPECT_TRUE(OrderIs("02 Mono 22k.wav")) << Order();
    ClickRow(0);
    uid::Key(VK_DELETE);
    EXPECT_TRUE(OrderIs("")) << Order();
    // The context menu's first entry adds through the chooser (a track may come twice).
    AddWithToolbar("audio1", 1);
    ContextMenuEntry(0, 0);
    AcceptChooser(1);
    EXPECT_TRUE(OrderIs("Hochauflösend.wav|Hochauflösend.wav")) << Order();
    RemoveAllRows();
    // "Mehr..." leads to the general settings.
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_BURN_MORE)));
    EXPECT_TRUE(WaitPage(g_app->main, "Allgemeine Einstellungen", kWaitGuardMs))
        << svrun::VisiblePageHeader(g_app->main);
}

// ---- write modes ---------------------------------------------------------------------------

// Each row: the writer (its write modes and medium are in the drives' INI file), the track
// pause, the tracks, and what the library is asked to write.
TEST_F(BurnProgram, AudioWriteModes)
{
    FreshBurnPage();
    ClickRadio(IDC_BURN_AUDIO);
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
        {"CD-SAO", 2, true, "audio3", 3, {"SessionAtOnceFromTrackList(", ", 3, 0, 0, 0, 0, 1, 5, pregaps 0/150/150)"}},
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
            if (dvd) {
                EXPECT_EQ(job.calls.find(write), std::string::npos) << "nothing written on a DVD";
            }
        }
        EXPECT_EQ(job.log.find("Falscher Disctyp!") != std::string::npos, dvd) << job.log;
        EXPECT_EQ(job.log.find("CD/DVD erstellen fertiggestellt!") != std::string::npos, !dvd) << job.log;
    }
    RemoveAllRows();
}

// ---- data discs and images -------------------------------------------------------------------


TEST_F(BurnProgram, DataDiscsAndImage)
{
    FreshBurnPage();
    AddWithToolbar("data", 1);
    // The disc name: ":" and "//" go, a single "/" stays, 16 characters at most.
    HWND name = Ctl(IDC_BURN_DISCNAME);
    ASSERT_TRUE(ReplaceTyped(name, "Daten:/Disk//Test1234567890", "Daten/DiskTest12")) << Text(name);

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

// The image entry takes no notice of the capacity; a disk that runs full fails the job (said as
// failed, not as cancelled) and
// the file the user had stays as it was.
TEST_F(BurnProgram, ImageOnAFullDisk)
{
    FreshBurnPage();
    AddWithToolbar("big", 1);
    const std::string old = Env("SV_BURN_FULL") + "alt.iso";
    const std::string before = ReadFileText(old);
    ASSERT_FALSE(before.empty());
    ChooseImageFile(old);
    const Job job = RunJob("progress_full");
    EXPECT_NE(job.log.find("CD/DVD erstellen fehlgeschlagen!"), std::string::npos) << job.log;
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
    FreshBurnPage();
    AddWithToolbar("slow", 1);
    ChooseWriter("CD-SLOW");
    CallLog();
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_BURN_START)));
    HWND dialog = WaitProgress();
    ASSERT_NE(dialog, nullptr);
    RemoteListView log(GetDlgItem(dialog, kProgressLog));
    ASSERT_TRUE(
        uid::WaitUntil([&] { return log.Column(2).find("Schreibe auf Disc...") != std::string::npos; }, kWaitGuardMs));
    uid::CaptureWindow(dialog, false).SavePng(Shot("progress_running"));
    EXPECT_FALSE(IsWindowEnabled(Ctl(IDC_BURN_START)));

    // While it runs: eject on the erase page and closing the program are refused.
    ShowPage(kEraseTask, "Medium löschen");
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_ERASE_EJECT)));
    EXPECT_NE(Answer(g_app->pid, "Bitte erst den laufenden Vorgang abschließen!", "OK"), "");
    // The main window's close button (the progress dialog, active meanwhile, takes Alt+F4 for
    // itself: it asks whether to cancel).
    ShowPage(kBurnTask, "CD/DVD erstellen");
    RECT frame;
    GetWindowRect(g_app->main, &frame);
    POINT close{frame.right - 19, frame.top + 18};
    ScreenToClient(g_app->main, &close);
    ASSERT_TRUE(uid::Click(g_app->main, close));
    const std::string refused = Answer(g_app->pid, "Bitte erst den laufenden Vorgang abschließen!", "OK");
    if (refused.empty())
        uid::CaptureScreen().SavePng(Shot("close_not_refused"));
    EXPECT_NE(refused, "");
    EXPECT_TRUE(IsWindow(g_app->main));

    // Cancel: asked, then the run ends as cancelled.
    ASSERT_FALSE(ProgressEnded(dialog));
    uid::Activate(dialog);
    const bool enabled = IsWindowEnabled(dialog) && IsWindowEnabled(g_app->main);
    ASSERT_TRUE(ClickMiddle(GetDlgItem(dialog, IDCANCEL)));
    const std::string asked = Answer(g_app->pid, "Wollen Sie wirklich abbrechen?", "Ja");
    if (asked.empty()) {
        uid::CaptureScreen().SavePng(Shot("cancel_not_asked"));
        char title[256] = "";
        GetWindowTextA(GetForegroundWindow(), title, sizeof title);
        ADD_FAILURE() << "no question; enabled at the click " << enabled << ", ended " << ProgressEnded(dialog)
                      << ", foreground '" << title << "', log:\n" << log.Column(2);
    }
    const Job job = FinishJob(dialog, "progress_cancelled");
    EXPECT_NE(job.log.find("abgebrochen"), std::string::npos) << job.log;
    ASSERT_TRUE(uid::WaitUntil([] { return IsWindowEnabled(Ctl(IDC_BURN_START)); }, kWaitGuardMs));
    EXPECT_FALSE(Exists(Env("SV_BURN_SLOW_OUT") + "\\disc.iso")) << "no half-written disc";

    // The job is over: eject works again.
    ShowPage(kEraseTask, "Medium löschen");
    CallLog();
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_ERASE_EJECT)));
    EXPECT_TRUE(uid::WaitUntil([] { return CallLog(false).find("Optavo_CdvdBurnerGrabber_Eject(") != std::string::npos; },
                               kWaitGuardMs));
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
            FreshBurnPage();
            ClickRadio(IDC_BURN_AUDIO);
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
        EXPECT_TRUE(uid::WaitUntil([] { return IsWindowEnabled(Ctl(IDC_ERASE_START)); }, kWaitGuardMs));
    }
}

// ---- failures said as failures, in the program's words --------------------------------------

// What a whole repaint of the page shows of the control (painted before RedrawWindow returns).
uid::Image Repainted(HWND wnd)
{
    RedrawWindow(VisibleForm(g_app->main), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return uid::CaptureWindow(wnd);
}

TEST_F(BurnProgram, SizeFieldRoundsAndRepaintsWhole)
{
    FreshBurnPage();
    HWND field = Ctl(IDC_BURN_SIZE);
    const auto shows = [&](const char* text) {
        return uid::WaitUntil([&] { return Text(field) == text; }, kWaitGuardMs);
    };
    // What a whole repaint of the page shows for "3 MB" (3,100,042 bytes: 2.96 MiB) and "0 MB".
    AddWithToolbar("size3", 1);
    ASSERT_TRUE(shows("3 MB")) << Text(field);
    const uid::Image three = Repainted(field);
    RemoveAllRows();
    ASSERT_TRUE(shows("0 MB")) << Text(field);
    const uid::Image zero = Repainted(field);
    // After a wider text the field's own repaint shows the same: no old digit stays.
    AddWithToolbar("big", 1);
    ASSERT_TRUE(shows("900 MB")) << Text(field);
    Repainted(field);
    RemoveAllRows();
    ASSERT_TRUE(shows("0 MB")) << Text(field);
    const bool clean = uid::WaitUntil([&] { return uid::CaptureWindow(field).pixels == zero.pixels; }, kWaitGuardMs);
    if (!clean)
        uid::CaptureWindow(field).SavePng(Shot("size_after_900"));
    EXPECT_TRUE(clean) << "old digits stay after 900 MB";
    AddWithToolbar("size3", 1);
    ASSERT_TRUE(shows("3 MB")) << Text(field);
    const bool shown = uid::WaitUntil([&] { return uid::CaptureWindow(field).pixels == three.pixels; }, kWaitGuardMs);
    if (!shown) {
        uid::CaptureWindow(field).SavePng(Shot("size_3_shown"));
        three.SavePng(Shot("size_3_whole"));
        uid::CaptureScreen().SavePng(Shot("size_3_screen"));
    }
    EXPECT_TRUE(shown) << "the field does not show 3 MB";
    RemoveAllRows();
}

// A tree of ten folder levels is written whole; the depth is a warning, the job completes.
TEST_F(BurnProgram, TenFolderLevelsAreAWarning)
{
    FreshBurnPage();
    AddWithToolbar("deep", 1);
    ChooseWriter("CD-DEEP");
    Job job = RunJob("progress_deep");
    EXPECT_NE(job.log.find("Die Verzeichnistiefe überschreitet die zugelassenen 8."), std::string::npos) << job.log;
    EXPECT_NE(job.log.find("CD/DVD erstellen fertiggestellt!"), std::string::npos) << job.log;
    ChooseImageFile(Work() + "\\out\\tief.iso");
    job = RunJob();
    EXPECT_NE(job.log.find("Die Verzeichnistiefe überschreitet die zugelassenen 8."), std::string::npos) << job.log;
    EXPECT_NE(job.log.find("CD/DVD erstellen fertiggestellt!"), std::string::npos) << job.log;
    RemoveAllRows();
}

// 2.1 MB onto a disc with 1000 free blocks: refused before writing, as a failure, in German.
TEST_F(BurnProgram, NoRoomOnTheDiscFailsBeforeWriting)
{
    FreshBurnPage();
    AddWithToolbar("fast2mb", 1);
    ChooseWriter("CD-SMALL");
    const Job job = RunJob("progress_no_room");
    EXPECT_NE(job.log.find("Zu viele Daten ausgewählt!"), std::string::npos) << job.log;
    EXPECT_NE(job.log.find("CD/DVD erstellen fehlgeschlagen!"), std::string::npos) << job.log;
    for (const char* wrong : {"abgebrochen", "EN_FILE_TOO_BIG", "not enough space", "Schreibe auf Disc..."})
        EXPECT_EQ(job.log.find(wrong), std::string::npos) << wrong << "\n" << job.log;
    EXPECT_EQ(Call(job.calls, "Optavo_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree"), "") << job.calls;
    EXPECT_FALSE(Exists(Env("SV_BURN_SMALL_OUT") + "\\disc.iso"));
    RemoveAllRows();
}

// Erasing a CD-R: the reason in German where the erasing failed, the job failed.
TEST_F(BurnProgram, ErasingACdRSaysWhy)
{
    ShowPage(kEraseTask, "Medium löschen");
    HWND drive = Ctl(IDC_ERASE_DRIVE);
    const std::vector<std::string> drives = ComboItems(drive);
    int cdr = -1;
    for (size_t i = 0; i < drives.size(); ++i)
        if (drives[i].find("CD-R-VOLL") != std::string::npos)
            cdr = static_cast<int>(i);
    ASSERT_GE(cdr, 0);
    ChooseComboEntry(drive, cdr);
    ClickRadio(IDC_ERASE_FULL);
    CallLog();
    ASSERT_TRUE(ClickMiddle(Ctl(IDC_ERASE_START)));
    HWND dialog = WaitProgress();
    ASSERT_NE(dialog, nullptr);
    const Job job = FinishJob(dialog, "progress_erase_cdr");
    const size_t reason = job.log.find("Disc ist nicht löschbar.");
    EXPECT_NE(reason, std::string::npos) << job.log;
    EXPECT_LT(reason, job.log.find("Auswerfen der Disc...")) << job.log;
    EXPECT_NE(job.log.find("Medium löschen fehlgeschlagen!"), std::string::npos) << job.log;
    for (const char* english : {"cannot be erased", "CDB", "EN_"})
        EXPECT_EQ(job.log.find(english), std::string::npos) << english << "\n" << job.log;
    EXPECT_TRUE(uid::WaitUntil([] { return IsWindowEnabled(Ctl(IDC_ERASE_START)); }, kWaitGuardMs));
    ShowPage(kBurnTask, "CD/DVD erstellen");
}

// ---- without a writer ------------------------------------------------------------------------

TEST(BurnProgramWithoutDrives, NothingToEraseOrEject)
{
    SetEnvironmentVariableA("OPTAVO_CONFIG", Env("SV_BURN_NO_DRIVES").c_str());
    Running run;
    run.process = svrun::Start({"/f10"});
    ASSERT_NE(run.process.handle, nullptr);
    run.main = svrun::WaitMainWindow(run.process.id, svrun::kProgramHangGuardMs);
    ASSERT_NE(run.main, nullptr);
    uid::Activate(run.main);
    ASSERT_TRUE(WaitPage(run.main, "Medium löschen", svrun::kProgramHangGuardMs));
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
