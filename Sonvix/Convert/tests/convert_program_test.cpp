// The "Audio konvertieren" page in the real Sonvix2.exe, met as a user meets it: files added
// with the chooser and dropped from outside, rows read back, conversions set up with clicks and
// keys, the run stopped, names made unique, sources deleted, targets without an encoder, a
// full disk, the settings dialog, the list's keys, buttons and context menu. convert_program.sh
// makes the media, runs this program and checks the written files with ffprobe, sox and ffmpeg.
#include "convert_program_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "../ConvertResource.h"
#include "program_test_util.h"

using namespace convtest;
using namespace progtest;

namespace {

constexpr int kConvertTask = 4;
constexpr DWORD kRunMs = 120000;   // a bound on one run, not a measure of it
// A bound on a wait for a window or a state the program shows (a hang guard: each wait ends
// when the state is there). Under load a dropped file took over 10 s to be listed.
constexpr DWORD kShowsGuardMs = 90000;

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The work root the script made: media\ (sources), out\ (targets), work\ (files a run changes).
std::string Root() { return Env("SV_CONV_DIR"); }
std::string Media(const std::string& name) { return Root() + "\\media\\" + name; }
std::string Out(const std::string& name) { return Root() + "\\out\\" + name; }
std::string Work(const std::string& name) { return Root() + "\\work\\" + name; }
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

ULONGLONG SizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a))
        return 0;
    return (ULONGLONG(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

void Shot(HWND wnd, const char* name) { uid::CaptureWindow(wnd, false).SavePng(uid::ArtifactPath(name)); }

// The one program all tests of the page share, started once.
struct Page {
    Running run;
    HWND form = nullptr;
    HWND Control(int id) const { return FindVisibleChild(form, id); }
    HWND ControlEvenHidden(int id) const { return GetDlgItem(form, id); }
};
Page* g_page = nullptr;

class ConvertPage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(Root().empty()) << "SV_CONV_DIR";
        OleInitialize(nullptr);   // files are dragged from this process
        FreshProfile();
        SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "FirstTimeRun", 0);
        SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "UpdateCheck", 0);
        SetString(HKEY_CURRENT_USER, UserKey("Settings"), "ConvertDestinationFolder", Out("first"));
        // The file chooser opens in the folder it showed last (here the media).
        char key[32];
        std::snprintf(key, sizeof key, "DLG_%04X_%04X", 138, 28056);
        SetString(HKEY_CURRENT_USER, UserKey("MRU"), key, Media(""));
        g_page = new Page;
        g_page->run.process = svrun::Start({"/f4"});
        ASSERT_NE(g_page->run.process.handle, nullptr);
        g_page->run.main = svrun::WaitMainWindow(g_page->run.process.id, svrun::kProgramHangGuardMs);
        ASSERT_NE(g_page->run.main, nullptr);
        ASSERT_TRUE(WaitPage(g_page->run.main, "Audio konvertieren", svrun::kProgramHangGuardMs));
        g_page->form = VisibleForm(g_page->run.main);
        // Room for the list's columns: the window as a user would open it up.
        SetWindowPos(g_page->run.main, nullptr, 0, 0, 1100, 760, SWP_NOZORDER);
        uid::Activate(g_page->run.main);
    }
    static void TearDownTestSuite()
    {
        if (g_page && g_page->run.main)
            CloseProgram(g_page->run);
        delete g_page;
        g_page = nullptr;
        OleUninitialize();
    }
    void SetUp() override
    {
        ASSERT_NE(g_page, nullptr);
        ASSERT_NE(g_page->form, nullptr);
        uid::Activate(g_page->run.main);
    }

    Page& P() { return *g_page; }
    HWND List() { return P().Control(IDC_CONV_LIST); }
    DWORD Pid() { return P().run.process.id; }

    // A toolbar button found by its picture's colour; `nth` counts the glyphs of that colour
    // from the left (the two arrows share one).
    bool ClickToolbar(uid::Rgb colour, int nth = 0)
    {
        HWND bar = P().Control(IDC_CONV_TOOLBAR);
        if (!bar)
            return false;
        const uid::Image shot = uid::CaptureWindow(bar);
        std::vector<int> columns;
        for (int x = 0; x < shot.width; ++x) {
            RECT col{x, 0, x + 1, shot.height};
            if (shot.Count(colour, 20, &col) > 0)
                columns.push_back(x);
        }
        // Runs of columns are the glyphs.
        std::vector<std::pair<int, int>> runs;
        for (int x : columns) {
            if (runs.empty() || x > runs.back().second + 2)
                runs.push_back({x, x});
            else
                runs.back().second = x;
        }
        if (nth >= int(runs.size()))
            return false;
        return uid::Click(bar, POINT{(runs[size_t(nth)].first + runs[size_t(nth)].second) / 2, shot.height / 2});
    }
    bool ClickAdd() { return ClickToolbar(uid::MakeRgb(30, 140, 60)); }
    bool ClickRemove() { return ClickToolbar(uid::MakeRgb(190, 40, 40)); }
    bool ClickUp() { return ClickToolbar(uid::MakeRgb(40, 80, 170), 0); }
    bool ClickDown() { return ClickToolbar(uid::MakeRgb(40, 80, 170), 1); }

    // The row brought into the list's view with the mouse wheel, as a user does (the folder
    // holds more files than the list shows); its label's rectangle, empty when it is not there.
    static RECT ScrolledIntoView(HWND files, const RemoteListView& view, int row)
    {
        RECT client{}, header{};
        GetClientRect(files, &client);
        GetWindowRect(HWND(Send(files, LVM_GETHEADER, 0, 0)), &header);
        const LONG top = client.top + (header.bottom - header.top);
        for (int scroll = 0; scroll < 100; ++scroll) {
            const RECT rc = view.ItemRect(row, LVIR_LABEL);
            if (rc.bottom > rc.top && rc.top >= top && rc.bottom <= client.bottom)
                return rc;
            uid::MoveTo(files, Centre(files));
            uid::Wheel(rc.top < top ? 1 : -1);
            uid::PumpFor(100);
        }
        return RECT{};
    }

    // Adds media files with the chooser: the toolbar's add button, a double click on each in
    // the folder's file list, OK.
    void AddWithChooser(const std::vector<std::string>& names)
    {
        ASSERT_TRUE(ClickAdd());
        HWND dlg = WaitDialogWith(Pid(), "Auswählen von Dateien", 20000);
        ASSERT_NE(dlg, nullptr) << "the file chooser";
        HWND files = GetDlgItem(dlg, 50032);
        RemoteListView view(files);
        for (const std::string& name : names) {
            int row = -1;
            ASSERT_TRUE(uid::WaitUntil([&] { return (row = view.Find(0, name)) >= 0; }, 20000)) << name;
            const RECT rc = ScrolledIntoView(files, view, row);
            ASSERT_LT(rc.top, rc.bottom) << name << " scrolled into view";
            uid::DoubleClick(files, POINT{rc.left + 6, (rc.top + rc.bottom) / 2});
            RemoteListView chosen(GetDlgItem(dlg, 50034));
            ASSERT_TRUE(uid::WaitUntil([&] { return chosen.Find(0, name) >= 0 || chosen.Count() > 0; }, kShowsGuardMs)) << name;
        }
        Shot(dlg, "convert_chooser.png");
        ASSERT_TRUE(ClickDialogButton(dlg, "OK"));
        ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(dlg); }, kShowsGuardMs));
    }

    // With taken set, a drag that ended without any drop (Wine's drag loop missed the
    // injected button under load: the effect is none) is made again.
    void DropFiles(const std::vector<std::string>& paths, DWORD* effect = nullptr, bool taken = false)
    {
        std::vector<std::wstring> wide;
        for (const auto& p : paths)
            wide.push_back(Wide(p));
        DWORD e = DROPEFFECT_NONE;
        for (int attempt = 0; attempt < (taken ? 3 : 1) && e == DROPEFFECT_NONE; ++attempt) {
            e = DragFilesOnto(wide, List(), Centre(List()));
            uid::Activate(P().run.main);
        }
        if (effect)
            *effect = e;
    }

    void ClearList()
    {
        RemoteListView list(List());
        if (list.Count() == 0)
            return;
        // Ctrl+A pressed again while it has had no effect: Wine takes its modifier state from the
        // X server when the program's window gets the focus, which can drop an injected Ctrl.
        bool all = false;
        for (int attempt = 0; attempt < 3 && !all; ++attempt) {
            ClickControl(List());
            uid::Key('A', {VK_CONTROL});
            all = uid::WaitUntil([&] { return int(list.Selected().size()) == list.Count(); }, 3000);
        }
        ASSERT_TRUE(all) << "every row selected";
        uid::Key(VK_DELETE);
        ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == 0; }, kShowsGuardMs));
    }

    void ChooseFormat(int radioId) { ASSERT_TRUE(ClickControl(P().Control(radioId))); }

    void SetCheck(int id, bool on)
    {
        HWND box = P().ControlEvenHidden(id);
        if ((Send(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != on) {
            // Two clicks on one box within the double-click time would be a double click.
            uid::PumpFor(GetDoubleClickTime() + 100);
            ClickControl(box);
        }
        ASSERT_TRUE(uid::WaitUntil([&] { return (Send(box, BM_GETCHECK, 0, 0) == BST_CHECKED) == on; }, kShowsGuardMs));
    }

    void SetFolder(const std::string& folder)
    {
        ASSERT_TRUE(TypeIntoEdit(P().Control(IDC_CONV_FOLDER), folder));
    }

    // Starts the run with the button and waits until the button reads "&Start" again; the
    // message boxes on the way are answered as `answer` says (caption or text part, button).
    void RunToEnd(const std::vector<std::pair<std::string, std::string>>& answers = {})
    {
        HWND start = P().Control(IDC_CONV_START);
        // A short run may be over before the button is read: the progress text the run
        // replaces shows that it began (set up by a message, not as a user would).
        HWND progress = P().Control(IDC_CONV_PROGRESS);
        char mark[] = "-";
        Send(progress, WM_SETTEXT, 0, LPARAM(mark));
        ASSERT_TRUE(uid::WaitUntil([&] { return IsWindowEnabled(start) != FALSE; }, kShowsGuardMs));
        ASSERT_TRUE(ClickControl(start));
        size_t next = 0;
        const bool ended = uid::WaitUntil(
            [&] {
                if (next < answers.size()) {
                    if (HWND box = WaitDialogWith(Pid(), answers[next].first, 50)) {
                        Shot(box, ("convert_box_" + std::to_string(next) + ".png").c_str());
                        if (ClickDialogButton(box, answers[next].second))
                            ++next;
                    }
                }
                // The button takes clicks again a moment after its text is back.
                return next == answers.size() && Text(progress) != mark && Text(start) == "&Start" &&
                       IsWindowEnabled(start);
            },
            kRunMs);
        if (!ended)
            Shot(P().run.main, "convert_run_not_ended.png");
        ASSERT_TRUE(ended) << "the run ended; answered " << next << " of " << answers.size() << "; button \""
                           << Text(start) << "\", progress \"" << Text(progress) << "\"";
    }

    std::string StatusOfRows()
    {
        RemoteListView list(List());
        std::string s;
        for (int r = 0; r < list.Count(); ++r)
            s += RowStatus(list, r);
        return s;
    }
};

}  // namespace

// Rows: two WAV files through the chooser, the tagged MP3 and Ogg files and the names the
// drop filter takes by dropping; a.flac alone is refused.
TEST_F(ConvertPage, RowsFromTheChooserAndFromDropping)
{
    Shot(P().run.main, "convert_page_empty.png");
    // The start button reads before the first run as after every run.
    EXPECT_EQ("&Start", Text(P().Control(IDC_CONV_START)));
    AddWithChooser({"sine44s.wav", "sine22m.wav"});
    RemoteListView list(List());
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == 2; }, 20000)) << list.Count() << " rows";
    const int s44 = list.Find(1, Media("sine44s.wav")) >= 0 ? list.Find(1, Media("sine44s.wav")) : 0;
    EXPECT_EQ("PCM", list.Cell(s44, 2));
    EXPECT_EQ("2 (Stereo)", list.Cell(s44, 6));
    EXPECT_EQ("44,1 kHz", list.Cell(s44, 7));
    EXPECT_EQ("1411 kBits/s", list.Cell(s44, 8));
    EXPECT_EQ("1 (Mono)", list.Cell(1 - s44, 6));
    EXPECT_EQ("22,05 kHz", list.Cell(1 - s44, 7));

    DWORD effect = 0;
    DropFiles({Media("tagged.mp3"), Media("comments.ogg"), Media("a.MP3"), Media("a.mp"), Media("a.flac")}, &effect,
              true);
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == 6; }, 20000)) << list.Count() << " rows, effect " << effect;
    const int mp3 = list.Find(1, Media("tagged.mp3")), ogg = list.Find(1, Media("comments.ogg"));
    ASSERT_GE(mp3, 0);
    ASSERT_GE(ogg, 0);
    EXPECT_EQ("Ein Autor", list.Cell(mp3, 3));
    EXPECT_EQ("Ein Titel", list.Cell(mp3, 4));
    EXPECT_EQ("Ogg Autor", list.Cell(ogg, 3));
    EXPECT_EQ("Ogg Titel", list.Cell(ogg, 4));
    // The compressed sources' own type and bitrate, not those of the decoded samples.
    EXPECT_EQ("MPEGLAYER3", list.Cell(mp3, 2));
    EXPECT_EQ("128 kBits/s", list.Cell(mp3, 8));
    EXPECT_EQ("44,1 kHz", list.Cell(mp3, 7));
    EXPECT_EQ("OGG Vorbis", list.Cell(ogg, 2));
    EXPECT_EQ("128 kBits/s", list.Cell(ogg, 8));
    EXPECT_EQ("2 (Stereo)", list.Cell(ogg, 6));
    EXPECT_GE(list.Find(1, Media("a.MP3")), 0);
    EXPECT_GE(list.Find(1, Media("a.mp")), 0);
    EXPECT_LT(list.Find(1, Media("a.flac")), 0);
    EXPECT_EQ(std::string(6, 'w'), StatusOfRows());

    DropFiles({Media("a.flac")}, &effect);
    EXPECT_EQ(DWORD(DROPEFFECT_NONE), effect);
    uid::PumpFor(300);
    EXPECT_EQ(6, list.Count());
    Shot(P().run.main, "convert_page_rows.png");
}

// The list's own ways: the toolbar's remove, a row dragged out, Ctrl+A, up and down, the
// context menu (entries enabled by the selection), typing a folder that does not exist yet
// (no message while typing), the same-folder box. (Delete is used by every test's ClearList.)
TEST_F(ConvertPage, ListKeysButtonsMenuAndFolder)
{
    RemoteListView list(List());
    ASSERT_EQ(6, list.Count());
    // Remove a.MP3 with the toolbar.
    auto select = [&](int row) {
        const RECT rc = list.ItemRect(row, LVIR_LABEL);
        uid::Click(List(), POINT{rc.left + 30, (rc.top + rc.bottom) / 2});
        uid::WaitUntil([&] { return list.Selected() == std::vector<int>{row}; }, 5000);
    };
    select(list.Find(1, Media("a.MP3")));
    ASSERT_TRUE(ClickRemove());
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == 5; }, kShowsGuardMs));
    // a.mp dragged out of the list (onto the folder's heading below it). The press waits out the
    // double-click time of the click that selected the row: a double click starts no drag.
    const int dragged = list.Find(1, Media("a.mp"));
    select(dragged);
    uid::PumpFor(GetDoubleClickTime() + 100);
    const RECT from = list.ItemRect(dragged, LVIR_LABEL);
    RECT listRect{};
    GetClientRect(List(), &listRect);
    ASSERT_TRUE(uid::Drag(List(), POINT{from.left + 30, (from.top + from.bottom) / 2},
                          POINT{from.left + 30, listRect.bottom + 40}, 12));
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == 4; }, kShowsGuardMs)) << "dragged out";
    EXPECT_LT(list.Find(1, Media("a.mp")), 0);

    // Up and down with the toolbar: the row moves and stays selected.
    select(1);
    const std::string second = list.Cell(1, 1);
    ASSERT_TRUE(ClickUp());
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Cell(0, 1) == second; }, kShowsGuardMs));
    ASSERT_TRUE(ClickDown());
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Cell(1, 1) == second; }, kShowsGuardMs));

    // The context menu on a selected row: "Markierte Dateien nach oben bewegen" (third entry).
    select(1);
    const RECT rc = list.ItemRect(1, LVIR_LABEL);
    uid::Click(List(), POINT{rc.left + 30, (rc.top + rc.bottom) / 2}, uid::Button::Right);
    HWND menu = nullptr;
    ASSERT_TRUE(uid::WaitUntil(
        [&] {
            for (HWND w : uid::FindWindows({.ownProcessOnly = false})) {
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid == Pid() && w != P().run.main && IsWindowVisible(w) &&
                    !(GetWindowLongA(w, GWL_STYLE) & WS_CAPTION))
                    menu = w;
            }
            return menu != nullptr;
        },
        kShowsGuardMs));
    Shot(menu, "convert_context_menu.png");
    uid::Key(VK_DOWN);
    uid::Key(VK_DOWN);
    uid::Key(VK_DOWN);
    uid::Key(VK_RETURN);
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Cell(0, 1) == second; }, kShowsGuardMs)) << "moved up by the menu";

    // Ctrl+A selects all; with several rows the menu offers no move: choosing the move entry
    // changes nothing.
    // The keys go once the list has the focus, and once more when they found it without.
    bool all = false;
    for (int attempt = 0; attempt < 3 && !all; ++attempt) {
        ClickControl(List());
        WaitFocus(List());
        uid::Key('A', {VK_CONTROL});
        all = uid::WaitUntil([&] { return list.Selected().size() == 4; }, attempt < 2 ? 10000 : kShowsGuardMs);
    }
    ASSERT_TRUE(all) << "Ctrl+A selects all four rows";
    // The moves are disabled now: the third step down passes them and comes round to
    // "Dateien hinzufügen", whose chooser is cancelled.
    const std::string first = list.Cell(0, 1);
    uid::Click(List(), POINT{rc.left + 30, (rc.top + rc.bottom) / 2}, uid::Button::Right);
    uid::PumpFor(500);
    uid::Key(VK_DOWN);
    uid::Key(VK_DOWN);
    uid::Key(VK_DOWN);
    uid::Key(VK_RETURN);
    HWND chooser = WaitDialogWith(Pid(), "Auswählen von Dateien", 20000);
    ASSERT_NE(chooser, nullptr) << "the moves were not passed";
    ASSERT_TRUE(ClickDialogButton(chooser, "Abbrechen"));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(chooser); }, kShowsGuardMs));
    EXPECT_EQ(first, list.Cell(0, 1));
    EXPECT_EQ(4, list.Count());

    // Typing a folder that is not there yet: no message box on the way, the profile keeps it.
    SetFolder(Out("typed"));
    EXPECT_EQ(nullptr, WaitDialogWith(Pid(), "", 300));
    EXPECT_EQ(Out("typed"), RegString(HKEY_CURRENT_USER, UserKey("Settings"), "ConvertDestinationFolder"));
    // The same-folder box disables the folder and back (with a folder that exists: a click
    // on the box reads the folder too).
    SetFolder(Root() + "\\out");
    SetCheck(IDC_CONV_SAME_FOLDER, true);
    EXPECT_FALSE(IsWindowEnabled(P().ControlEvenHidden(IDC_CONV_FOLDER)));
    // The disabled browse button still shows its "..." (greyed, not gone).
    HWND browse = P().ControlEvenHidden(28085);
    ASSERT_NE(browse, nullptr);
    EXPECT_FALSE(IsWindowEnabled(browse));
    uid::PumpFor(300);
    const uid::Image button = uid::CaptureWindow(browse);
    button.SavePng(uid::ArtifactPath("convert_browse_disabled.png"));
    int ink = 0;
    for (int y = 2; y < button.height - 2; ++y)
        for (int x = 2; x < button.width - 2; ++x) {
            const uid::Rgb c = button.At(x, y);
            ink += uid::Red(c) < 170 && uid::Green(c) < 170 && uid::Blue(c) < 170;
        }
    EXPECT_GE(ink, 3) << "the dots of the disabled button (convert_browse_disabled.png)";
    SetCheck(IDC_CONV_SAME_FOLDER, false);
    EXPECT_TRUE(IsWindowEnabled(P().ControlEvenHidden(IDC_CONV_FOLDER)));
}

// Conversions set up with clicks and keys: format, channels, rate and bitrate per run into a
// folder per run (the script checks the files). A folder that is not there is reported when
// the run starts, then made.
TEST_F(ConvertPage, ConversionTable)
{
    struct Case {
        int format;
        int channels;   // 0 mono, 1 stereo
        int rate;       // index: 0 48 kHz, 1 44, 2 32, 3 24, 4 22 ...
        int bitrate;    // index: 0 350, 1 320, 2 256, 3 224, 4 192, 5 160, 6 128, 7 112, 8 96, 9 80, 10 64
        const char* folder;
        bool folderMissing;
    } cases[] = {
        {IDC_CONV_FORMAT_MP3, 1, 1, 4, "mp3_44100_2_192", false}, {IDC_CONV_FORMAT_OGG, 0, 4, 9, "ogg_22050_1_80", false},
        {IDC_CONV_FORMAT_WAV, 1, 0, -1, "wav_48000_2", true},     {IDC_CONV_FORMAT_MP3, 0, 4, 10, "mp3_22050_1_64", false},
        {IDC_CONV_FORMAT_MP3, 1, 1, 0, "mp3_44100_2_320", false}, {IDC_CONV_FORMAT_OGG, 1, 2, 6, "ogg_32000_2_128", false},
    };
    RemoteListView list(List());
    ASSERT_EQ(4, list.Count());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ChooseFormat(c.format);
        ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_CONV_CHANNELS), c.channels));
        ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_CONV_RATE), c.rate));
        if (c.bitrate >= 0) {
            ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_CONV_BITRATE), c.bitrate));
        }
        SetFolder(Out(c.folder));
        if (c.folderMissing)
            RunToEnd({{"Bitte ein g\xFCltiges Verzeichnis", "OK"}});
        else
            RunToEnd();
        EXPECT_EQ("cccc", StatusOfRows());
        EXPECT_EQ("100 %", Text(P().Control(IDC_CONV_PROGRESS)));
    }
    Shot(P().run.main, "convert_page_converted.png");
}

// Names and sources: WAV to WAV next to the source gives song(1).wav, then song(2).wav; with
// "delete sources" a converted source goes, a failed one stays; every numbered name taken:
// the file fails and nothing is overwritten.
TEST_F(ConvertPage, UniqueNamesAndDeletedSources)
{
    ClearList();
    ChooseFormat(IDC_CONV_FORMAT_WAV);
    SetCheck(IDC_CONV_SAME_FOLDER, true);
    DropFiles({Work("song.wav")}, nullptr, true);
    RunToEnd();
    EXPECT_TRUE(Exists(Work("song(1).wav")));
    // A second start on the converted list converts it again.
    RunToEnd();
    EXPECT_TRUE(Exists(Work("song(2).wav")));
    EXPECT_EQ("c", StatusOfRows());
    // The button reports a second press soon after the first as a double click: it is a press
    // all the same. Both at once: the run begins and stops after its first block.
    HWND start = P().Control(IDC_CONV_START);
    ASSERT_TRUE(uid::DoubleClick(start, Centre(start)));
    HWND box = WaitDialogWith(Pid(), "teilweise konvertierte Datei", 30000);
    ASSERT_NE(box, nullptr) << "the second press stopped the run";
    ASSERT_TRUE(ClickDialogButton(box, "Ja"));
    ASSERT_TRUE(uid::WaitUntil([&] { return Text(start) == "&Start"; }, kRunMs));
    EXPECT_FALSE(Exists(Work("song(3).wav")));
    EXPECT_EQ("f", StatusOfRows());

    ClearList();
    SetCheck(IDC_CONV_DELETE_SOURCES, true);
    DropFiles({Work("broken.wav"), Work("gone.mp3"), Work("full.wav")}, nullptr, true);
    RemoteListView list(List());
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == 3; }, kShowsGuardMs));
    const ULONGLONG before = SizeOf(Work("full(1000).wav"));
    RunToEnd();
    EXPECT_TRUE(Exists(Work("broken.wav"))) << "a failed source stays";
    EXPECT_FALSE(Exists(Work("gone.mp3"))) << "a converted source goes";
    EXPECT_TRUE(Exists(Work("gone.wav")));
    EXPECT_TRUE(Exists(Work("full.wav"))) << "no free name: the source stays";
    EXPECT_EQ(before, SizeOf(Work("full(1000).wav")));
    EXPECT_EQ("fcf", StatusOfRows());
    SetCheck(IDC_CONV_DELETE_SOURCES, false);
    SetCheck(IDC_CONV_SAME_FOLDER, false);
}

// Stopping during a 15-minute file (long enough however quick the encoder): the run stops after
// the current block and asks about the partial file, already finished; "Nein" keeps it, "Ja"
// removes it; the next file does not start; with "delete sources" a cancelled source stays.
TEST_F(ConvertPage, StopDuringALongFile)
{
    for (const char* answer : {"Nein", "Ja"}) {
        SCOPED_TRACE(answer);
        ClearList();
        ChooseFormat(IDC_CONV_FORMAT_MP3);
        SetCheck(IDC_CONV_DELETE_SOURCES, true);
        const std::string folder = Out(std::string("stop_") + answer);
        SetFolder(folder);
        DropFiles({Work("long.wav"), Work("after.wav")}, nullptr, true);
        RemoteListView list(List());
        ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == 2; }, kShowsGuardMs)) << list.Count() << " rows";
        HWND start = P().Control(IDC_CONV_START);
        HWND progress = P().Control(IDC_CONV_PROGRESS);
        ASSERT_TRUE(ClickControl(start));
        ASSERT_TRUE(uid::WaitUntil([&] { return Text(start) == "Stopp" && std::atoi(Text(progress).c_str()) >= 5; },
                                   kRunMs));
        ASSERT_TRUE(ClickControl(start));
        HWND box = WaitDialogWith(Pid(), "teilweise konvertierte Datei", 30000);
        ASSERT_NE(box, nullptr);
        // While the question is up the run has already stopped: the partial file is finished.
        EXPECT_TRUE(Exists(folder + "\\long.mp3"));
        EXPECT_FALSE(Exists(folder + "\\long.mp3.kwpart")) << "still being written";
        ASSERT_TRUE(ClickDialogButton(box, answer));
        ASSERT_TRUE(uid::WaitUntil([&] { return Text(start) == "&Start"; }, kRunMs));
        EXPECT_EQ(std::string(answer) == "Nein", Exists(folder + "\\long.mp3"));
        EXPECT_FALSE(Exists(folder + "\\after.mp3")) << "the next file did not start";
        EXPECT_NE("100 %", Text(progress)) << "a stopped file keeps the share it reached";
        EXPECT_TRUE(Exists(Work("long.wav"))) << "a cancelled source stays";
        EXPECT_EQ("fw", StatusOfRows());
    }
    SetCheck(IDC_CONV_DELETE_SOURCES, false);
}

// Targets without an encoder (MP2, WMA): message 2460 and the failed picture, no file. A full
// disk (a small drive): the file fails, nothing half-written stays, the source stays.
TEST_F(ConvertPage, NoEncoderAndFullDisk)
{
    ClearList();
    DropFiles({Media("sine44s.wav")}, nullptr, true);
    RemoteListView list(List());
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == 1; }, kShowsGuardMs));
    for (int format : {IDC_CONV_FORMAT_MP2, IDC_CONV_FORMAT_WMA}) {
        SCOPED_TRACE(format);
        ChooseFormat(format);
        SetFolder(Out("none"));
        RunToEnd({{"kein Audiocodec", "OK"}});
        EXPECT_EQ("f", StatusOfRows());
    }
    EXPECT_FALSE(Exists(Out("none\\sine44s.mp2")));
    EXPECT_FALSE(Exists(Out("none\\sine44s.wma")));

    // A configuration the encoder refuses (Ogg Vorbis at 96 kbit/s is more than 22 kHz mono
    // takes): message 2461 and the run does not begin.
    ChooseFormat(IDC_CONV_FORMAT_OGG);
    ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_CONV_CHANNELS), 0));
    ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_CONV_RATE), 4));
    ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_CONV_BITRATE), 8));
    HWND progress = P().Control(IDC_CONV_PROGRESS);
    char mark[] = "-";
    Send(progress, WM_SETTEXT, 0, LPARAM(mark));
    ASSERT_TRUE(ClickControl(P().Control(IDC_CONV_START)));
    HWND refused = WaitDialogWith(Pid(), "nicht unterst\xFCtzt", 20000);
    ASSERT_NE(refused, nullptr) << "message 2461";
    ASSERT_TRUE(ClickDialogButton(refused, "OK"));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(refused); }, kShowsGuardMs));
    EXPECT_EQ(mark, Text(progress)) << "the run did not begin";
    EXPECT_NE("Stopp", Text(P().Control(IDC_CONV_START)));

    const std::string tmpfs = Env("SV_CONV_TMPFS");
    ASSERT_FALSE(tmpfs.empty()) << "the small drive for the full disk";
    ClearList();
    ChooseFormat(IDC_CONV_FORMAT_WAV);
    ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_CONV_RATE), 0));
    SetCheck(IDC_CONV_DELETE_SOURCES, true);
    SetFolder(tmpfs);
    DropFiles({Work("big.wav")}, nullptr, true);
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == 1; }, kShowsGuardMs));
    RunToEnd();
    EXPECT_EQ("f", StatusOfRows());
    EXPECT_EQ("Ziellaufwerk voll.", list.Cell(0, 0));
    EXPECT_TRUE(Exists(Work("big.wav")));
    EXPECT_FALSE(Exists(tmpfs + "\\big.wav"));
    EXPECT_FALSE(Exists(tmpfs + "\\big.wav.kwpart"));
    SetCheck(IDC_CONV_DELETE_SOURCES, false);
}

// The settings dialog, opened with the page's "Einstellungen..." button: OK hands the five
// choices back; Cancel keeps the new format and the old choices; the bitrate list never offers
// "Keine", the minimum and maximum always do; "Joint Stereo" only for MP2; WMA lists the 50
// profiles under "Profil:".
TEST_F(ConvertPage, SettingsDialog)
{
    auto open = [&]() -> HWND {
        if (!ClickControl(P().Control(ID_CONV_SETTINGS)))
            return nullptr;
        return WaitDialogWith(Pid(), "Einstellungen", 20000);
    };
    auto item = [](HWND dlg, int id) { return GetDlgItem(dlg, id); };
    auto sel = [&](int id) { return int(Send(P().ControlEvenHidden(id), CB_GETCURSEL, 0, 0)); };

    HWND dlg = open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(ClickControl(item(dlg, IDC_CONV_FORMAT_MP2)));
    ASSERT_TRUE(uid::WaitUntil([&] { return Send(item(dlg, IDC_CONV_CHANNELS), CB_GETCOUNT, 0, 0) == 3; }, kShowsGuardMs));
    EXPECT_EQ("Joint Stereo", ComboText(item(dlg, IDC_CONV_CHANNELS), 2));
    ASSERT_TRUE(ClickControl(item(dlg, IDC_CONV_FORMAT_WMA)));
    ASSERT_TRUE(uid::WaitUntil([&] { return Send(item(dlg, IDC_CONV_CHANNELS), CB_GETCOUNT, 0, 0) == 50; }, kShowsGuardMs));
    EXPECT_EQ("Profil:", Text(item(dlg, IDC_CONV_CHANNELS_LABEL)));
    EXPECT_FALSE(IsWindowVisible(item(dlg, IDC_CONV_RATE)));
    Shot(dlg, "convert_settings_wma.png");
    ASSERT_TRUE(ClickControl(item(dlg, IDC_CONV_FORMAT_OGG)));
    ASSERT_TRUE(uid::WaitUntil([&] { return IsWindowVisible(item(dlg, IDC_CONV_MIN)); }, kShowsGuardMs));
    EXPECT_EQ(2, int(Send(item(dlg, IDC_CONV_CHANNELS), CB_GETCOUNT, 0, 0)));
    for (int id : {IDC_CONV_BITRATE, IDC_CONV_MIN, IDC_CONV_MAX}) {
        const auto entries = ComboEntries(item(dlg, id));
        const bool none = std::find(entries.begin(), entries.end(), "Keine") != entries.end();
        EXPECT_EQ(id != IDC_CONV_BITRATE, none) << id;
    }
    ASSERT_TRUE(ChooseComboEntry(item(dlg, IDC_CONV_CHANNELS), 0));
    ASSERT_TRUE(ChooseComboEntry(item(dlg, IDC_CONV_RATE), 3));
    ASSERT_TRUE(ChooseComboEntry(item(dlg, IDC_CONV_BITRATE), 5));
    ASSERT_TRUE(ChooseComboEntry(item(dlg, IDC_CONV_MIN), 18));
    ASSERT_TRUE(ChooseComboEntry(item(dlg, IDC_CONV_MAX), 2));
    Shot(dlg, "convert_settings_ogg.png");
    // The dialog paints its background: a label shows its dark text on the light face.
    {
        const uid::Image shot = uid::CaptureWindow(dlg);
        RECT label;
        GetWindowRect(item(dlg, IDC_CONV_RATE_LABEL), &label);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&label), 2);
        const uid::Rgb face = shot.Dominant(&label);
        EXPECT_TRUE(uid::Red(face) > 160 && uid::Green(face) > 160 && uid::Blue(face) > 160)
            << "the face under the label is 0x" << std::hex << face << " (see convert_settings_ogg.png)";
        const RECT ink = shot.InkBounds(face, 60, &label);
        EXPECT_LT(ink.left, ink.right) << "no text in the label (see convert_settings_ogg.png)";
    }
    ASSERT_TRUE(ClickDialogButton(dlg, "OK"));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(dlg); }, kShowsGuardMs));
    EXPECT_EQ(BST_CHECKED, Send(P().Control(IDC_CONV_FORMAT_OGG), BM_GETCHECK, 0, 0));
    EXPECT_EQ(0, sel(IDC_CONV_CHANNELS));
    EXPECT_EQ(3, sel(IDC_CONV_RATE));
    EXPECT_EQ(5, sel(IDC_CONV_BITRATE));
    EXPECT_EQ(18, sel(IDC_CONV_MIN));
    EXPECT_EQ(2, sel(IDC_CONV_MAX));
    const auto pageBitrates = ComboEntries(P().ControlEvenHidden(IDC_CONV_BITRATE));
    EXPECT_EQ(pageBitrates.end(), std::find(pageBitrates.begin(), pageBitrates.end(), "Keine"));

    // Cancel (Escape): the new format stays, the lists keep the choices they had.
    dlg = open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(ClickControl(item(dlg, IDC_CONV_FORMAT_WAV)));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindowVisible(item(dlg, IDC_CONV_BITRATE)); }, kShowsGuardMs));
    ASSERT_TRUE(ChooseComboEntry(item(dlg, IDC_CONV_RATE), 0));
    uid::Key(VK_ESCAPE);
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(dlg); }, kShowsGuardMs));
    EXPECT_EQ(BST_CHECKED, Send(P().Control(IDC_CONV_FORMAT_WAV), BM_GETCHECK, 0, 0));
    EXPECT_FALSE(IsWindowVisible(P().ControlEvenHidden(IDC_CONV_BITRATE)));
    EXPECT_EQ(0, sel(IDC_CONV_CHANNELS));
    EXPECT_EQ(3, sel(IDC_CONV_RATE));
    EXPECT_EQ(5, sel(IDC_CONV_BITRATE));
}

namespace {

// What the script measured of the media (expect.txt: name and number per line).
long Expected(const std::string& name)
{
    FILE* f = std::fopen((Root() + "\\media\\expect.txt").c_str(), "r");
    if (!f)
        return -1;
    char key[64] = "";
    long value = -1, found = -1;
    while (std::fscanf(f, "%63s %ld", key, &value) == 2)
        if (name == key)
            found = value;
    std::fclose(f);
    return found;
}

std::string Bad(const std::string& name) { return Media("bad\\" + name); }

}  // namespace

// Sources as the readers find them: an Ogg Vorbis file made by ffmpeg is listed with its type
// and length and converts to WAV, MP3 and Ogg Vorbis (the script checks each against oggdec);
// a cut-off MP3 is listed with the length it holds, a variable-bitrate one with its average
// bitrate; files without valid audio show no values, and those without sound fail with the
// reason beside the picture (no target is left of them).
TEST_F(ConvertPage, OggAndDamagedSources)
{
    ClearList();
    SetCheck(IDC_CONV_SAME_FOLDER, false);
    RemoteListView list(List());
    DropFiles({Media("ffmpeg.ogg")}, nullptr, true);
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == 1; }, kShowsGuardMs));
    EXPECT_NE("", list.Cell(0, 2));
    EXPECT_EQ("00:00:05", list.Cell(0, 5));
    EXPECT_EQ("2 (Stereo)", list.Cell(0, 6));
    EXPECT_EQ("44,1 kHz", list.Cell(0, 7));
    for (auto [format, folder] : {std::pair{IDC_CONV_FORMAT_WAV, "oggsrc_wav"}, {IDC_CONV_FORMAT_MP3, "oggsrc_mp3"},
                                  {IDC_CONV_FORMAT_OGG, "oggsrc_ogg"}}) {
        SCOPED_TRACE(folder);
        ChooseFormat(format);
        ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_CONV_CHANNELS), 1));
        ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_CONV_RATE), 1));
        if (format != IDC_CONV_FORMAT_WAV) {
            ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_CONV_BITRATE), 6));
        }
        SetFolder(Out(folder));
        RunToEnd();
        EXPECT_EQ("c", StatusOfRows());
        EXPECT_EQ("", list.Cell(0, 0));
    }

    ClearList();
    DropFiles({Bad("cut.mp3"), Bad("vbr.mp3"), Bad("damaged.mp3"), Bad("random.mp3"), Bad("badrate.ogg"),
               Bad("nosound.ogg")},
              nullptr, true);
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == 6; }, kShowsGuardMs)) << list.Count() << " rows";
    auto row = [&](const char* name) { return list.Find(1, Bad(name)); };
    const long cutFrames = Expected("cut_frames"), vbrKbps = Expected("vbr_kbps");
    ASSERT_GT(cutFrames, 0);
    // The length it holds in whole seconds (the library's exact one cut down, or the reader's
    // rounded up), not the whole file's that its Xing header names.
    char down[16], up[16];
    std::snprintf(down, sizeof down, "00:00:%02ld", cutFrames / 44100);
    std::snprintf(up, sizeof up, "00:00:%02ld", (cutFrames + 44099) / 44100);
    const std::string cutLength = list.Cell(row("cut.mp3"), 5);
    EXPECT_TRUE(cutLength == down || cutLength == up) << cutLength << ", holds " << cutFrames << " frames";
    EXPECT_NEAR(vbrKbps, std::atoi(list.Cell(row("vbr.mp3"), 8).c_str()), 3) << list.Cell(row("vbr.mp3"), 8);
    for (const char* name : {"random.mp3", "badrate.ogg"}) {
        SCOPED_TRACE(name);
        for (int column : {5, 6, 7, 8})
            EXPECT_EQ("", list.Cell(row(name), column)) << "column " << column;
    }
    ChooseFormat(IDC_CONV_FORMAT_WAV);
    SetFolder(Out("damaged"));
    RunToEnd();
    const struct {
        const char* file;
        char status;
        const char* reason;
    } results[] = {
        {"cut.mp3", 'c', ""},
        {"vbr.mp3", 'c', ""},
        {"damaged.mp3", 'c', ""},
        {"random.mp3", 'f', "g\xFCltigen Audiodaten"},
        {"badrate.ogg", 'f', "g\xFCltigen Audiodaten"},
        {"nosound.ogg", 'f', "esch\xE4" "digt"},
    };
    const std::string statuses = StatusOfRows();
    for (const auto& r : results) {
        SCOPED_TRACE(r.file);
        const int at = row(r.file);
        ASSERT_GE(at, 0);
        EXPECT_EQ(r.status, statuses[size_t(at)]);
        if (*r.reason)
            EXPECT_NE(std::string::npos, list.Cell(at, 0).find(r.reason)) << list.Cell(at, 0);
        else
            EXPECT_EQ("", list.Cell(at, 0));
        const std::string target = Out("damaged\\") + std::string(r.file).substr(0, std::strlen(r.file) - 4) + ".wav";
        EXPECT_EQ(r.status == 'c', Exists(target)) << target;
    }
    Shot(P().run.main, "convert_page_damaged.png");
}

// Damaged headers added with "+" beside an intact Ogg Vorbis file: each damaged row shows no
// values of its own (not even a rate its header names, 0xFFFFFFFF Hz), and after the run it
// says in words that the file holds no valid audio, not that a decoder is missing; the intact
// file converts in the same run.
TEST_F(ConvertPage, DamagedHeadersAddedByPlusSayWhy)
{
    ClearList();
    SetCheck(IDC_CONV_SAME_FOLDER, false);
    const char* const damaged[] = {"hdr_crc.ogg", "hdr_chan0.ogg", "hdr_segments.ogg", "hdr_ch0.wav",
                                   "hdr_rateffff.wav", "hdr_fmtsize.wav", "random.wav"};
    std::vector<std::string> names(std::begin(damaged), std::end(damaged));
    names.push_back("comments.ogg");
    AddWithChooser(names);
    RemoteListView list(List());
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == int(names.size()); }, kShowsGuardMs)) << list.Count();
    for (const char* name : damaged) {
        SCOPED_TRACE(name);
        const int row = list.Find(1, Media(name));
        ASSERT_GE(row, 0);
        for (int column : {2, 5, 6, 7, 8})
            EXPECT_EQ("", list.Cell(row, column)) << "column " << column;
    }
    ChooseFormat(IDC_CONV_FORMAT_WAV);
    SetFolder(Out("headers"));
    RunToEnd();
    const std::string statuses = StatusOfRows();
    for (const char* name : damaged) {
        SCOPED_TRACE(name);
        const int row = list.Find(1, Media(name));
        EXPECT_EQ('f', statuses[size_t(row)]);
        EXPECT_EQ("Keine g\xFCltigen Audiodaten.", list.Cell(row, 0));
    }
    const int intact = list.Find(1, Media("comments.ogg"));
    ASSERT_GE(intact, 0);
    EXPECT_EQ('c', statuses[size_t(intact)]);
    EXPECT_EQ("", list.Cell(intact, 0));
    EXPECT_TRUE(Exists(Out("headers\\comments.wav")));
    Shot(P().run.main, "convert_page_headers.png");
}

// WAV files of the codings read beside integer PCM (32- and 64-bit float, A-law, mu-law) and a
// chained Ogg Vorbis file whose second link has another rate and channels, added with "+": each
// row shows its coding, its length, channels and rate (the chain's length is both links'
// playing time). Converted to 48 kHz stereo WAV, each converts whole (the script compares the
// targets with ffmpeg's decoding of the sources and checks the chain's length and tones); a
// chain whose second link cannot be read fails with the reason in words and leaves no target.
TEST_F(ConvertPage, WaveCodingsAndChainedOggAddedByPlus)
{
    ClearList();
    SetCheck(IDC_CONV_SAME_FOLDER, false);
    const struct {
        const char* file;
        const char* type;   // nullptr: not checked
        const char* length;
        const char* channels;
        const char* rate;
    } rows[] = {
        {"f32.wav", "IEEE_FLOAT", "00:00:02", "2 (Stereo)", "48 kHz"},
        {"f64.wav", "IEEE_FLOAT", "00:00:02", "1 (Mono)", "22,05 kHz"},
        {"alaw.wav", "ALAW", "00:00:02", "1 (Mono)", "8 kHz"},
        {"mulaw.wav", "MULAW", "00:00:02", "1 (Mono)", "8 kHz"},
        {"chain.ogg", nullptr, "00:00:05", "2 (Stereo)", "44,1 kHz"},
    };
    std::vector<std::string> names;
    for (const auto& r : rows)
        names.push_back(r.file);
    names.push_back("badlink.ogg");
    AddWithChooser(names);
    RemoteListView list(List());
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == int(names.size()); }, kShowsGuardMs)) << list.Count();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        const int row = list.Find(1, Media(r.file));
        ASSERT_GE(row, 0);
        if (r.type)
            EXPECT_EQ(r.type, list.Cell(row, 2));
        else
            EXPECT_NE("", list.Cell(row, 2));
        EXPECT_EQ(r.length, list.Cell(row, 5));
        EXPECT_EQ(r.channels, list.Cell(row, 6));
        EXPECT_EQ(r.rate, list.Cell(row, 7));
    }
    Shot(P().run.main, "convert_page_codings.png");
    ChooseFormat(IDC_CONV_FORMAT_WAV);
    ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_CONV_CHANNELS), 1));
    ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_CONV_RATE), 0));
    SetFolder(Out("codings"));
    RunToEnd();
    const std::string statuses = StatusOfRows();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        const int row = list.Find(1, Media(r.file));
        EXPECT_EQ('c', statuses[size_t(row)]);
        EXPECT_EQ("", list.Cell(row, 0));
    }
    const int bad = list.Find(1, Media("badlink.ogg"));
    ASSERT_GE(bad, 0);
    EXPECT_EQ('f', statuses[size_t(bad)]);
    EXPECT_EQ("Keine g\xFCltigen Audiodaten.", list.Cell(bad, 0));
    EXPECT_FALSE(Exists(Out("codings\\badlink.wav")));
    Shot(P().run.main, "convert_page_codings_run.png");
}

// A failed file says why beside its picture: a source deleted after it was listed, a
// destination nobody may write to. A destination typed into the existing path ("...\outZ:\...")
// is refused at every start, and no folder is made of it.
TEST_F(ConvertPage, FailuresGiveTheirReason)
{
    ClearList();
    ChooseFormat(IDC_CONV_FORMAT_WAV);
    RemoteListView list(List());
    DropFiles({Work("vanish.wav"), Media("sine44s.wav"), Media("sine.wma")}, nullptr, true);
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == 3; }, kShowsGuardMs));
    ASSERT_TRUE(DeleteFileA(Work("vanish.wav").c_str()));
    SetFolder(Out("reasons"));
    RunToEnd();
    const int gone = list.Find(1, Work("vanish.wav")), kept = list.Find(1, Media("sine44s.wav"));
    ASSERT_GE(gone, 0);
    ASSERT_GE(kept, 0);
    EXPECT_EQ('f', StatusOfRows()[size_t(gone)]);
    EXPECT_NE(std::string::npos, list.Cell(gone, 0).find("nicht gefunden")) << list.Cell(gone, 0);
    EXPECT_EQ('c', StatusOfRows()[size_t(kept)]);
    // Windows Media Audio converts where the system has a decoder for it; where not, the row
    // says so.
    const int wma = list.Find(1, Media("sine.wma"));
    ASSERT_GE(wma, 0);
    EXPECT_EQ(StatusOfRows()[size_t(wma)] == 'f', !list.Cell(wma, 0).empty()) << list.Cell(wma, 0);
    ClearList();
    DropFiles({Media("sine44s.wav")}, nullptr, true);
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == 1; }, kShowsGuardMs));

    const std::string readOnly = Env("SV_CONV_READONLY");
    ASSERT_FALSE(readOnly.empty());
    SetFolder(readOnly);
    RunToEnd();
    EXPECT_EQ("f", StatusOfRows());
    EXPECT_NE(std::string::npos, list.Cell(0, 0).find("Schreibzugriff")) << list.Cell(0, 0);
    Shot(P().run.main, "convert_page_reasons.png");

    // Typed behind the existing path: refused at the first start and at the second.
    const std::string typed = Root() + "\\outZ:\\tmp\\x";
    SetFolder(typed);
    HWND start = P().Control(IDC_CONV_START);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(ClickControl(start));
        HWND box = WaitDialogWith(Pid(), "Bitte ein g\xFCltiges Verzeichnis", 30000);
        ASSERT_NE(box, nullptr) << "refused";
        ASSERT_TRUE(ClickDialogButton(box, "OK"));
        ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(box); }, kShowsGuardMs));
        EXPECT_EQ("&Start", Text(start)) << "no run began";
        EXPECT_FALSE(Exists(Root() + "\\outZ:")) << "no folder made of it";
    }
}

// Tags the list shows reach the targets: an MP3 with only an ID3v2 tag converts to an MP3 and an
// Ogg Vorbis file with its title, artist and album (the script asks mediainfo).
TEST_F(ConvertPage, TagsReachTheTargets)
{
    ClearList();
    RemoteListView list(List());
    DropFiles({Media("id3v2.mp3")}, nullptr, true);
    ASSERT_TRUE(uid::WaitUntil([&] { return list.Count() == 1; }, kShowsGuardMs));
    EXPECT_EQ("Zweiter Autor", list.Cell(0, 3));
    EXPECT_EQ("Zweiter Titel", list.Cell(0, 4));
    for (auto [format, folder] : {std::pair{IDC_CONV_FORMAT_MP3, "tags_mp3"}, {IDC_CONV_FORMAT_OGG, "tags_ogg"}}) {
        SCOPED_TRACE(folder);
        ChooseFormat(format);
        ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_CONV_CHANNELS), 1));
        ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_CONV_RATE), 1));
        ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_CONV_BITRATE), 6));
        SetFolder(Out(folder));
        RunToEnd();
        EXPECT_EQ("c", StatusOfRows());
    }
}

// The label over the channel list reads "Profil:" for WMA and "Kanäle:" again after it, with
// nothing of the other text left under it.
TEST_F(ConvertPage, ChannelsLabelAfterProfiles)
{
    HWND label = P().Control(IDC_CONV_CHANNELS_LABEL);
    ChooseFormat(IDC_CONV_FORMAT_MP3);
    ASSERT_TRUE(uid::WaitUntil([&] { return Text(label) == "Kan\xE4le:"; }, kShowsGuardMs));
    uid::PumpFor(300);
    const uid::Image before = uid::CaptureWindow(label);
    ChooseFormat(IDC_CONV_FORMAT_WMA);
    ASSERT_TRUE(uid::WaitUntil([&] { return Text(label) == "Profil:"; }, kShowsGuardMs));
    ChooseFormat(IDC_CONV_FORMAT_MP2);
    ASSERT_TRUE(uid::WaitUntil([&] { return Text(label) == "Kan\xE4le:"; }, kShowsGuardMs));
    uid::Image after;
    const bool same = uid::WaitUntil(
        [&] {
            after = uid::CaptureWindow(label);
            return after.width == before.width && after.pixels == before.pixels;
        },
        10000);
    Shot(P().run.main, "convert_page_mp2.png");
    EXPECT_TRUE(same) << "the label shows more than its text (see convert_page_mp2.png)";
}
