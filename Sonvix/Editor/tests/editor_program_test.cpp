// The "Audiodateien bearbeiten" page in the real Sonvix2.exe, met as a user meets it: every
// step is a real click or key on the page's toolbars, its file dialogs and its message boxes.
// One program start serves all cases: the toolbars, an open/save table over WAV, MP3 and Ogg
// (the script checks the written files with ffprobe and the tags with their last 128 bytes),
// a name typed without extension, ".wma" refused, play and record (the script records the
// sound output and feeds the capture), a full disk, the question to save before New and when
// the program is left.
#include "convert_program_util.h"

#include <dlgs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "../EditorResource.h"
#include "layout_check.h"
#include "program_test_util.h"

using namespace convtest;
using namespace progtest;

namespace {

constexpr int kEditorTask = 2;
const char kPage[] = "Audiodateien bearbeiten";
const char kSaveQuestion[] = "M\xF6" "chten Sie die \xC4nderungen speichern?";
const char kNoCodec[] = "Es ist kein Audiocodec installiert der diese Aktion unterst\xFCtzt!";
// How long a wait for a window or a state the program shows may last: a hang guard only, as
// each wait ends when the state is there. Under load the file chooser took over 20 s to open.
constexpr DWORD kShowsGuardMs = 90000;

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The work folder (Windows path) the script made: media\ holds the sources, out\ gets the
// saved files.
std::string Root() { return Env("SV_EDIT_DIR"); }
std::string Media(const std::string& name) { return Root() + "\\media\\" + name; }
std::string Out(const std::string& name) { return Root() + "\\out\\" + name; }

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One line "<file> <rate> <channels> <tag|notag>" per saved file for the script's checks.
void Manifest(const std::string& file, int rate, int channels, bool tag)
{
    std::ofstream out(Root() + "\\manifest.txt", std::ios::app);
    out << file << ' ' << rate << ' ' << channels << ' ' << (tag ? "tag" : "notag") << '\n';
}

// One line "<file>|<the format field's text>" per file saved while the field showed its
// document, for the script's check of the field against the file.
void Status(const std::string& file, const std::string& field)
{
    std::ofstream(Root() + "\\status.txt", std::ios::app) << file << '|' << field << '\n';
}

// The texts of a dialog's visible buttons with a text, "&" left out.
std::vector<std::string> Buttons(HWND dialog)
{
    std::vector<std::string> texts;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (uid::ClassName(c) == "Button" && IsWindowVisible(c) && !Text(c).empty())
            texts.push_back(uid::StripMnemonic(Text(c)));
    return texts;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The recording streams the sound server has (the script counts them; the program cannot ask
// the server itself); -1 while unknown.
int CaptureStreams()
{
    const std::string text = ReadFile(Root() + "\\streams.txt");
    return text.empty() ? -1 : std::atoi(text.c_str());
}

// The names in a folder (without "." and "..").
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (std::string(fd.cFileName) != "." && std::string(fd.cFileName) != "..")
            names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

void Shot(HWND wnd, const std::string& name) { uid::CaptureWindow(wnd, false).SavePng(uid::ArtifactPath(name)); }

// Types of the save dialog, from 0.
enum SaveType { kMpeg = 0, kOgg = 1, kWma = 2, kWav = 3 };

struct Page {
    Running run;
    HWND form = nullptr;
    HWND Control(int id) const { return FindVisibleChild(form, id); }
};
Page* g_page = nullptr;

class EditorPage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(Root().empty()) << "SV_EDIT_DIR";
        FreshProfile();
        SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "FirstTimeRun", 0);
        SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "UpdateCheck", 0);
        SetString(HKEY_CURRENT_USER, UserKey("Settings"), "MusicFolder", Root() + "\\media");
        g_page = new Page;
        g_page->run.process = svrun::Start({"/f2"});
        ASSERT_NE(g_page->run.process.handle, nullptr);
        g_page->run.main = svrun::WaitMainWindow(g_page->run.process.id, svrun::kProgramHangGuardMs);
        ASSERT_NE(g_page->run.main, nullptr);
        ASSERT_TRUE(WaitPage(g_page->run.main, kPage, svrun::kProgramHangGuardMs));
        g_page->form = VisibleForm(g_page->run.main);
        SetWindowPos(g_page->run.main, nullptr, 0, 0, 1000, 740, SWP_NOZORDER);
        uid::Activate(g_page->run.main);
    }
    static void TearDownTestSuite()
    {
        delete g_page;
        g_page = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(g_page, nullptr);
        ASSERT_NE(g_page->form, nullptr);
        ASSERT_TRUE(g_page->run.process.Running());
        uid::Activate(g_page->run.main);
    }
    Page& P() { return *g_page; }
    DWORD Pid() { return P().run.process.id; }

    // The rectangle of the toolbar button whose tooltip is `tip` (the toolbar's tooltip
    // control lists every button with its rectangle); *bar gets the toolbar.
    RECT ToolRect(const std::string& tip, HWND* bar)
    {
        return uid::ToolbarButton(Pid(), {P().Control(IDR_EDITOR_TOOLBAR_MAIN), P().Control(IDR_EDITOR_TOOLBAR_EFFECTS)},
                                  tip, bar);
    }
    bool ClickTool(const std::string& tip)
    {
        HWND bar = nullptr;
        const RECT rc = ToolRect(tip, &bar);
        if (IsRectEmpty(&rc))
            return false;
        uid::Activate(P().run.main);
        return uid::Click(bar, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    }

    // Neu on a changed document asks whether to save it; "Abbrechen" keeps the document.
    void NewAsksAndIsCancelled()
    {
        ASSERT_TRUE(ClickTool("Neu"));
        HWND ask = WaitDialogWith(Pid(), kSaveQuestion, kShowsGuardMs);
        ASSERT_NE(ask, nullptr) << "the changes are still there";
        ASSERT_TRUE(ClickDialogButton(ask, "Abbrechen"));
        ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(ask); }, kShowsGuardMs));
    }

    // The visible file dialog of the program (it has the type list), waited for.
    HWND WaitFileDialog()
    {
        HWND found = nullptr;
        uid::WaitUntil(
            [&] {
                for (HWND d : uid::FindWindows({.className = "#32770", .ownProcessOnly = false})) {
                    DWORD pid = 0;
                    GetWindowThreadProcessId(d, &pid);
                    if (pid == Pid() && IsWindowVisible(d) && GetDlgItem(d, cmb1)) {
                        found = d;
                        return true;
                    }
                }
                return false;
            },
            kShowsGuardMs);
        return found;
    }
    // Chooses entry `index` of the file dialog's type list as a user does: a click opens the
    // list, Up and Down go to the entry, Enter takes it. Wine can hand the list, just shown, a
    // late move of the pointer's earlier place (where the question's button was, over the
    // list), which picks the entry under it: each key waits for the list to follow, the way
    // goes from wherever the list stands, and a choice that came out otherwise is made again.
    bool ChooseType(HWND dlg, int index)
    {
        HWND combo = GetDlgItem(dlg, cmb1);
        const auto chosen = [&] { return int(Send(combo, CB_GETCURSEL, 0, 0)); };
        const auto dropped = [&] { return Send(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; };
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!dropped() && !ClickControl(combo))
                return false;
            if (!uid::WaitUntil(dropped, kShowsGuardMs))
                continue;
            for (int steps = 0; steps < 20 && dropped() && chosen() != index; ++steps) {
                const int before = chosen();
                uid::Key(before < index ? VK_DOWN : VK_UP);
                uid::WaitUntil([&] { return chosen() != before; }, kShowsGuardMs);
            }
            if (dropped())
                uid::Key(VK_RETURN);
            if (uid::WaitUntil([&] { return !dropped(); }, kShowsGuardMs) && chosen() == index)
                return true;
            std::printf("the type list showed entry %d, not %d: chosen again\n", chosen(), index);
        }
        uid::CaptureScreen().SavePng(uid::ArtifactPath("editor_file_dialog_type_failed.png"));
        return false;
    }
    // Chooses type `index` (from 0) when >= 0, types the name and presses the dialog's OK.
    bool AnswerFileDialog(HWND dlg, const std::string& name, int index = -1)
    {
        if (index >= 0 && !ChooseType(dlg, index))
            return false;
        // The name field: an edit inside the name combo box (itself maybe inside an extended
        // combo box), or a plain edit.
        HWND edit = GetDlgItem(dlg, edt1);
        for (HWND box = GetDlgItem(dlg, cmb13); box && !edit; box = FindWindowExA(box, nullptr, "ComboBox", nullptr))
            edit = FindWindowExA(box, nullptr, "Edit", nullptr);
        if (!edit || !TypeIntoEdit(edit, name)) {
            uid::CaptureScreen().SavePng(uid::ArtifactPath("editor_file_dialog_failed.png"));
            for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                std::printf("child %x %s '%s'\n", GetDlgCtrlID(c), uid::ClassName(c).c_str(), Text(c).c_str());
            return false;
        }
        if (!ClickControl(GetDlgItem(dlg, IDOK)))
            return false;
        return uid::WaitUntil([&] { return !IsWindow(dlg) || !IsWindowVisible(dlg); }, kShowsGuardMs);
    }

    // Opens the file with the "Öffnen" button and its dialog; waits for its name in the name
    // field (shortened in the middle when long) and its length in the format field.
    bool Open(const std::string& path)
    {
        const std::string file = path.substr(path.find_last_of('\\') + 1);
        const auto shown = [&] {
            const std::string name = Text(P().Control(IDC_EDITOR_NAME));
            return name.size() >= file.size() && name.compare(name.size() - file.size(), file.size(), file) == 0;
        };
        if (shown()) {
            // The same file again: New first, so that its opening shows (clicks that follow
            // could otherwise reach the page while the dialog's end is still handled).
            if (!ClickTool("Neu"))
                return false;
            HWND ask = nullptr;
            uid::WaitUntil(
                [&] {
                    ask = WaitDialogWith(Pid(), kSaveQuestion, 0);
                    return ask != nullptr || Text(P().Control(IDC_EDITOR_NAME)).empty();
                },
                kShowsGuardMs);
            if (ask)
                ClickDialogButton(ask, "Nein");
            if (!uid::WaitUntil([&] { return Text(P().Control(IDC_EDITOR_NAME)).empty(); }, kShowsGuardMs))
                return false;
        }
        if (!ClickTool("\xD6" "ffnen"))
            return false;
        AnswerQuestionNo();
        HWND dlg = WaitFileDialog();
        if (!dlg || !AnswerFileDialog(dlg, path))
            return false;
        return uid::WaitUntil(
            [&] {
                return Text(P().Control(IDC_EDITOR_FORMAT)).find("Samples") != std::string::npos && shown();
            },
            30000);
    }
    // A changed document: Open and New first ask to save it; "Nein" drops the changes.
    void AnswerQuestionNo()
    {
        HWND found = nullptr;
        uid::WaitUntil(
            [&] {
                for (HWND d : uid::FindWindows({.className = "#32770", .ownProcessOnly = false})) {
                    DWORD pid = 0;
                    GetWindowThreadProcessId(d, &pid);
                    if (pid != Pid() || !IsWindowVisible(d))
                        continue;
                    if (GetDlgItem(d, cmb1))
                        return true;  // the file dialog: nothing was asked
                    if (svrun::DialogText(d).find(kSaveQuestion) != std::string::npos) {
                        found = d;
                        return true;
                    }
                }
                return false;
            },
            kShowsGuardMs);
        if (found) {
            ClickDialogButton(found, "Nein");
            uid::WaitUntil([&] { return !IsWindow(found); }, kShowsGuardMs);
        }
    }
    // The selection the view draws: its first and past-last column in the selection's colour
    // along the view's top or bottom row (clear of the wave; a tool tip may hide one of them);
    // the cursor line alone is one column wide.
    std::pair<int, int> ShownSelection(HWND view)
    {
        const uid::Image img = uid::CaptureWindow(view);
        if (img.Empty() || img.height < 4)
            return {0, 0};
        int first = -1, last = -1;
        for (int x = 0; x < img.width; ++x)
            if (uid::Near(img.At(x, 2), uid::FromColorRef(0xB3E6FC), 4) ||
                uid::Near(img.At(x, img.height - 3), uid::FromColorRef(0xB3E6FC), 4)) {
                first = first < 0 ? x : first;
                last = x;
            }
        return first < 0 ? std::pair<int, int>{0, 0} : std::pair<int, int>{first, last + 1};
    }
    // Selects the middle of the document by dragging across the wave view as a user who
    // watches it: pressed (the view holds the mouse, the old selection gone), moved (the
    // selection drawn to the end point), let go (the view lets the mouse go) and the selection
    // still there. Wine's window system can hand the view a late move of the pointer's way
    // before the release; such a drag is made again.
    bool SelectMiddle()
    {
        HWND view = P().Control(IDC_EDITOR_CONTROL);
        RECT rc{};
        if (!view || !GetClientRect(view, &rc))
            return false;
        const int x0 = rc.right * 3 / 10, x1 = rc.right * 7 / 10, y = rc.bottom / 2;
        const DWORD thread = GetWindowThreadProcessId(view, nullptr);
        const auto held = [&] {
            GUITHREADINFO gui{};
            gui.cbSize = sizeof(gui);
            return GetGUIThreadInfo(thread, &gui) && gui.hwndCapture == view;
        };
        const auto selected = [&] {
            const auto [first, end] = ShownSelection(view);
            return std::abs(first - x0) <= 2 && std::abs(end - x1) <= 2;
        };
        for (int attempt = 0; attempt < 3; ++attempt) {
            uid::Activate(P().run.main);
            if (!uid::MoveTo(view, POINT{x0, y}) || !uid::ButtonDown())
                return false;
            const bool pressed = uid::WaitUntil(
                [&] {
                    const auto [first, end] = ShownSelection(view);
                    return held() && end - first <= 2;
                },
                30000);
            const bool moved = pressed && uid::MoveTo(view, POINT{x1, y}, 8) && uid::WaitUntil(selected, 30000);
            if (!uid::ButtonUp() || !uid::WaitUntil([&] { return !held(); }, 30000))
                return false;
            if (moved && selected())
                return true;
            const auto [first, end] = ShownSelection(view);
            std::printf("drag %d..%d showed %d..%d: dragged again\n", x0, x1, first, end);
        }
        return false;
    }
    // Clicks the tool and waits until the page took it (its window thread answers again).
    bool Apply(const std::string& tip)
    {
        if (!ClickTool(tip))
            return false;
        DWORD_PTR r = 0;
        return SendMessageTimeoutA(P().form, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 60000, &r) != 0;
    }
    bool SaveWav(const std::string& name)
    {
        return Save(Out(name), kWav) && WaitWritten(Out(name));
    }

    // Saves with the "Speichern" button, the type chosen and the name typed.
    bool Save(const std::string& name, int type)
    {
        if (!ClickTool("Speichern"))
            return false;
        HWND dlg = WaitFileDialog();
        return dlg && AnswerFileDialog(dlg, name, type);
    }
    // Waits until the program's window thread answers (the save call it ran has returned) and
    // the file is there.
    bool WaitWritten(const std::string& path)
    {
        return uid::WaitUntil(
            [&] {
                DWORD_PTR r = 0;
                return SendMessageTimeoutA(P().form, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r) &&
                       GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
            },
            60000);
    }
};

}  // namespace

// The page with its two toolbars: every button is there with its short name.
TEST_F(EditorPage, ToolbarsOfferEveryCommand)
{
    Shot(P().run.main, "editor_page.png");
    EXPECT_EQ("", layoutcheck::Joined(layoutcheck::Problems(P().form)));
    for (const char* tip : {"Neu", "\xD6" "ffnen", "Speichern", "Ausschneiden", "Kopieren", "Einf\xFCgen",
                            "R\xFC" "ckg\xE4ngig", "Wiederholen", "Vergr\xF6\xDF" "ern", "Verkleinern", "Standardansicht",
                            "Abspielen", "Pause", "Stopp", "Aufnahme", "Pegel anheben", "Pegel absenken", "Stille",
                            "Normalisieren", "Einblenden", "Ausblenden", "Invertieren", "Umkehren"}) {
        HWND bar = nullptr;
        const RECT rc = ToolRect(tip, &bar);
        EXPECT_FALSE(IsRectEmpty(&rc)) << tip;
    }
    EXPECT_EQ("", Text(P().Control(IDC_EDITOR_NAME)));
}

// A file another program holds locked: message 2341, and the page keeps what it showed.
TEST_F(EditorPage, LockedFileGetsMessage)
{
    const std::string path = Media("locked.wav");
    HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    const std::string name = Text(P().Control(IDC_EDITOR_NAME));
    ASSERT_TRUE(ClickTool("\xD6" "ffnen"));
    AnswerQuestionNo();
    HWND dlg = WaitFileDialog();
    ASSERT_NE(dlg, nullptr);
    Shot(dlg, "editor_open_dialog.png");
    ASSERT_TRUE(AnswerFileDialog(dlg, path));
    HWND box = WaitDialogWith(Pid(), "Auf die Datei kann nicht zugegriffen werden!", 30000);
    CloseHandle(lock);
    ASSERT_NE(box, nullptr);
    Shot(box, "editor_no_access.png");
    ASSERT_TRUE(ClickDialogButton(box, "OK"));
    EXPECT_TRUE(uid::WaitUntil([&] { return !IsWindow(box); }, kShowsGuardMs));
    EXPECT_EQ(name, Text(P().Control(IDC_EDITOR_NAME)));
}

// Files that give no sound, each opened by the user: the message says why (a coding the editor
// has no codec for; a damaged file, text or random bytes named as a kind it reads among them),
// and the page keeps the document it showed.
TEST_F(EditorPage, OpenErrorsSayWhy)
{
    const char kDamaged[] = "Die Datei ist besch\xE4" "digt oder enth\xE4lt keine lesbaren Audiodaten.";
    ASSERT_TRUE(Open(Media("sweep.wav")));
    const std::string name = Text(P().Control(IDC_EDITOR_NAME));
    const std::string format = Text(P().Control(IDC_EDITOR_FORMAT));
    const struct {
        const char* file;
        const char* message;
    } cases[] = {{"othercoding.wav", kNoCodec}, {"text.wav", kDamaged},   {"random.mp3", kDamaged},
                 {"nochannels.wav", kDamaged},  {"badcrc.ogg", kDamaged}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(ClickTool("\xD6" "ffnen"));
        AnswerQuestionNo();
        HWND dlg = WaitFileDialog();
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(AnswerFileDialog(dlg, Media(c.file)));
        HWND box = WaitDialogWith(Pid(), c.message, 30000);
        if (!box)
            uid::CaptureScreen().SavePng(uid::ArtifactPath(std::string("editor_open_error_") + c.file + ".png"));
        ASSERT_NE(box, nullptr);
        if (c.message == kDamaged)
            Shot(box, "editor_damaged.png");
        ASSERT_TRUE(ClickDialogButton(box, "OK"));
        EXPECT_TRUE(uid::WaitUntil([&] { return !IsWindow(box); }, kShowsGuardMs));
        EXPECT_EQ(name, Text(P().Control(IDC_EDITOR_NAME)));
        EXPECT_EQ(format, Text(P().Control(IDC_EDITOR_FORMAT)));
    }
}

// Play of a 1-s file: its samples reach the sound output (the script records the output and
// leaves played.ok once they were all there, one after the other). Recording 3 s into a new
// document made after a tagged MP3 was open: the script checks that the saved recording is the
// fed tone and as long as the capture ran, and that the MP3 saved of it has no tag.
TEST_F(EditorPage, PlaysAndRecords)
{
    ASSERT_TRUE(Open(Media("play.wav")));
    ASSERT_TRUE(ClickTool("Abspielen"));
    EXPECT_TRUE(uid::WaitUntil([&] { return Exists(Root() + "\\played.ok"); }, 120000))
        << "the file's samples at the sound output";

    ASSERT_TRUE(Open(Media("tagged.mp3")));
    ASSERT_TRUE(ClickTool("Neu"));
    ASSERT_TRUE(uid::WaitUntil([&] { return Text(P().Control(IDC_EDITOR_NAME)).empty(); }, kShowsGuardMs));
    ASSERT_TRUE(uid::WaitUntil([] { return CaptureStreams() == 0; }, kShowsGuardMs));
    HWND bar = nullptr;
    const RECT stop = ToolRect("Stopp", &bar);  // found before, so the click goes out on time
    ASSERT_FALSE(IsRectEmpty(&stop));
    const ULONGLONG pressed = GetTickCount64();
    ASSERT_TRUE(ClickTool("Aufnahme"));
    ASSERT_TRUE(uid::WaitUntil([] { return CaptureStreams() == 1; }, 30000)) << "the recording starts";
    const ULONGLONG start = GetTickCount64();
    uid::WaitUntil([&] { return GetTickCount64() - start >= 3000; }, 5000);  // the user records 3 s
    ASSERT_TRUE(uid::Click(bar, POINT{(stop.left + stop.right) / 2, (stop.top + stop.bottom) / 2}));
    ASSERT_TRUE(uid::WaitUntil([] { return CaptureStreams() == 0; }, 30000)) << "the recording ends";
    // The recording ran at least the 3 s held, at most from the first press to its end seen.
    std::ofstream(Root() + "\\recorded.txt") << double(GetTickCount64() - pressed) / 1000.0 << '\n';
    ASSERT_TRUE(SaveWav("recorded.wav"));
    Status("recorded.wav", Text(P().Control(IDC_EDITOR_FORMAT)));
    ASSERT_TRUE(Save(Out("recorded.mp3"), kMpeg));
    ASSERT_TRUE(WaitWritten(Out("recorded.mp3")));
    Manifest("recorded.mp3", 44100, 2, false);
}

// Open and save across the formats: the script checks rate, channels and the tag of each
// saved file. An MP3 opened with a tag gives it to a saved MP3, not to a saved Ogg file.
TEST_F(EditorPage, OpenSaveTable)
{
    struct Row {
        const char* source;
        const char* target;  // typed as it stands
        SaveType type;
        const char* written;
        int rate, channels;
        bool tag;
    };
    const Row rows[] = {
        {"sweep.wav", "sweep_to.mp3", kMpeg, "sweep_to.mp3", 44100, 2, false},
        {"tagged.mp3", "tagged_to.mp3", kMpeg, "tagged_to.mp3", 44100, 2, true},
        {"tagged.mp3", "tagged_to.ogg", kOgg, "tagged_to.ogg", 44100, 2, false},
        {"comments.ogg", "ogg_to", kWav, "ogg_to.wav", 44100, 2, false},
        {"mono22.wav", "mono_to.mp3", kMpeg, "mono_to.mp3", 22050, 1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.written);
        ASSERT_TRUE(Open(Media(r.source)));
        if (std::string(r.source) == "sweep.wav") {
            EXPECT_EQ("PCM 44100 Hz, 16 Bit, Stereo 2.00 sec; 88200 Samples", Text(P().Control(IDC_EDITOR_FORMAT)));
            Shot(P().run.main, "editor_opened.png");
            // The wave in the page's dark grey on its light panel, in every column of the view.
            HWND view = P().Control(IDC_EDITOR_CONTROL);
            uid::Image img;
            EXPECT_TRUE(uid::WaitUntil(
                [&] {
                    img = uid::CaptureWindow(view);
                    return !img.Empty() && img.Count(uid::MakeRgb(0x80, 0x80, 0x80), 8) > img.width * 10;
                },
                kShowsGuardMs)) << "the wave in grey";
            EXPECT_GT(img.Count(uid::MakeRgb(0xF0, 0xF0, 0xF0), 2), img.width * img.height / 5) << "the panel's background";
        }
        ASSERT_TRUE(Save(Out(r.target), r.type));
        ASSERT_TRUE(WaitWritten(Out(r.written)));
        if (r.tag) {
            const std::string source = ReadFile(Media(r.source));
            const std::string tag = source.substr(source.size() - 128);
            ASSERT_EQ(0u, tag.rfind("TAG", 0));
            EXPECT_TRUE(uid::WaitUntil(
                [&] {
                    const std::string saved = ReadFile(Out(r.written));
                    return saved.size() > 128 && saved.substr(saved.size() - 128) == tag;
                },
                kShowsGuardMs)) << "the tag at the end";
        }
        Manifest(r.written, r.rate, r.channels, r.tag);
    }
}

// ".wma": no codec here, message 2460; nothing is written.
TEST_F(EditorPage, WmaIsRefused)
{
    ASSERT_TRUE(Open(Media("sweep.wav")));
    ASSERT_TRUE(Save(Out("refused.wma"), kWma));
    HWND box = WaitDialogWith(Pid(), kNoCodec, 30000);
    ASSERT_NE(box, nullptr);
    Shot(box, "editor_no_codec.png");
    ASSERT_TRUE(ClickDialogButton(box, "OK"));
    EXPECT_TRUE(uid::WaitUntil([&] { return !IsWindow(box); }, kShowsGuardMs));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Out("refused.wma").c_str()));
}

// A full disk (a small drive): a WAV save gives message 2341 and leaves nothing on the drive;
// an MP3 file the user had there, replaced after the question, stays as it was, also when the
// next operation finishes (a failed save gets no tag); the document stays changed.
TEST_F(EditorPage, FullDiskLosesNothing)
{
    const std::string drive = Env("SV_EDIT_FULL_DRIVE");
    ASSERT_FALSE(drive.empty()) << "the small drive";
    const std::string kept = drive + "\\behalten.mp3";
    const std::string before = ReadFile(kept);
    const std::vector<std::string> names = Names(drive);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(Open(Media("tagged.mp3")));
    ASSERT_TRUE(Apply("Umkehren"));
    const auto failedSave = [&](const std::string& typed, SaveType type, bool replace) {
        ASSERT_TRUE(Save(drive + "\\" + typed, type));
        if (replace) {
            HWND ask = WaitDialogWith(Pid(), "Die Datei existiert bereits", kShowsGuardMs);
            ASSERT_NE(ask, nullptr) << "the question before replacing the file";
            ASSERT_TRUE(ClickDialogButton(ask, "Ja"));
        }
        HWND box = WaitDialogWith(Pid(), "Auf die Datei kann nicht zugegriffen werden!", 60000);
        if (!box)
            uid::CaptureScreen().SavePng(uid::ArtifactPath("editor_disk_full_missing_" + typed + ".png"));
        ASSERT_NE(box, nullptr) << "the message of the full disk " << typed;
        Shot(box, "editor_disk_full.png");
        ASSERT_TRUE(ClickDialogButton(box, "OK"));
        ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(box); }, kShowsGuardMs));
    };
    failedSave("voll", kWav, false);
    failedSave("behalten", kMpeg, true);
    // The next operation's finished event, then New: the page still has the changes.
    ASSERT_TRUE(Apply("Umkehren"));
    ASSERT_NO_FATAL_FAILURE(NewAsksAndIsCancelled());
    EXPECT_TRUE(ReadFile(kept) == before) << "the user's file unchanged";
    EXPECT_EQ(names, Names(drive)) << "nothing left on the drive";
}

// "Ja" to saving before New, and the save fails (a full disk): New does not go on; the page
// keeps the document with its changes and asks again.
TEST_F(EditorPage, NewAfterAFailedSaveKeepsTheDocument)
{
    const std::string drive = Env("SV_EDIT_FULL_DRIVE");
    ASSERT_FALSE(drive.empty()) << "the small drive";
    const std::vector<std::string> names = Names(drive);
    ASSERT_TRUE(Open(Media("sweep.wav")));
    const std::string name = Text(P().Control(IDC_EDITOR_NAME));
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(Apply("Umkehren"));
    ASSERT_TRUE(ClickTool("Neu"));
    HWND ask = WaitDialogWith(Pid(), kSaveQuestion, kShowsGuardMs);
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(ClickDialogButton(ask, "Ja"));
    HWND dlg = WaitFileDialog();
    ASSERT_NE(dlg, nullptr) << "the save dialog after Ja";
    ASSERT_TRUE(AnswerFileDialog(dlg, drive + "\\neu_voll", kWav));
    HWND box = WaitDialogWith(Pid(), "Auf die Datei kann nicht zugegriffen werden!", 60000);
    if (!box)
        uid::CaptureScreen().SavePng(uid::ArtifactPath("editor_new_save_failed_missing.png"));
    ASSERT_NE(box, nullptr) << "the message of the full disk";
    ASSERT_TRUE(ClickDialogButton(box, "OK"));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(box); }, kShowsGuardMs));
    // The page's window thread answers once the command it ran has returned.
    DWORD_PTR r = 0;
    ASSERT_TRUE(SendMessageTimeoutA(P().form, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 60000, &r));
    EXPECT_EQ(name, Text(P().Control(IDC_EDITOR_NAME))) << "New went on after the failed save";
    ASSERT_NO_FATAL_FAILURE(NewAsksAndIsCancelled());
    EXPECT_EQ(names, Names(drive)) << "nothing left on the drive";
}

// Copy marks the document modified: New asks (Yes/No/Cancel); "Abbrechen" keeps the
// document, "Nein" makes a new one.
TEST_F(EditorPage, NewAsksAfterChanges)
{
    ASSERT_TRUE(Open(Media("sweep.wav")));
    const std::string name = Text(P().Control(IDC_EDITOR_NAME));
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(ClickTool("Kopieren"));
    ASSERT_TRUE(ClickTool("Neu"));
    HWND ask = WaitDialogWith(Pid(), kSaveQuestion, kShowsGuardMs);
    ASSERT_NE(ask, nullptr);
    Shot(ask, "editor_save_question.png");
    EXPECT_EQ((std::vector<std::string>{"Ja", "Nein", "Abbrechen"}), Buttons(ask));
    ASSERT_TRUE(ClickDialogButton(ask, "Abbrechen"));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(ask); }, kShowsGuardMs));
    EXPECT_EQ(name, Text(P().Control(IDC_EDITOR_NAME)));

    // The click once more when it went to no window (the page not yet back in front after
    // the question): the page still shows the document, so a late first click only makes
    // the second one a New of an unchanged document.
    ask = nullptr;
    for (int attempt = 0; attempt < 2 && !ask && Text(P().Control(IDC_EDITOR_NAME)) == name; ++attempt) {
        ASSERT_TRUE(ClickTool("Neu"));
        ask = WaitDialogWith(Pid(), kSaveQuestion, kShowsGuardMs);
    }
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(ClickDialogButton(ask, "Nein"));
    EXPECT_TRUE(uid::WaitUntil([&] { return Text(P().Control(IDC_EDITOR_NAME)).empty(); }, kShowsGuardMs));
    EXPECT_EQ("PCM 44100 Hz, 16 Bit, Stereo 0.00 sec; 0 Samples", Text(P().Control(IDC_EDITOR_FORMAT)));
    // Unchanged since: New asks nothing.
    ASSERT_TRUE(ClickTool("Neu"));
    EXPECT_EQ(nullptr, WaitDialogWith(Pid(), kSaveQuestion, 1500));
}

// Each effect of the toolbars on the whole sweep and on a middle selection made by dragging;
// after each effect on the whole sweep undo and redo. The script compares the saved files
// with what sox makes of the sweep, finds the selection where the invert changed the
// sweep, and checks that undo gives the sweep back and redo the effect again. Copy and paste
// at the cursor make the sweep longer by the selection.
TEST_F(EditorPage, EffectsUndoAndClipboard)
{
    const struct {
        const char* tip;
        const char* name;
    } effects[] = {{"Umkehren", "reverse"}, {"Invertieren", "invert"}, {"Pegel anheben", "level120"},
                   {"Pegel absenken", "level80"}, {"Einblenden", "fadein"}, {"Ausblenden", "fadeout"},
                   {"Normalisieren", "norm80"}, {"Stille", "silence"}};
    std::ofstream manifest(Root() + "\\effects.txt");
    // The whole sweep: each effect, undo, redo, and undo again back to the sweep.
    ASSERT_TRUE(Open(Media("sweep.wav")));
    const std::string undo = "R\xFC" "ckg\xE4ngig";
    for (const auto& e : effects) {
        const std::string base = std::string("all_") + e.name;
        SCOPED_TRACE(base);
        ASSERT_TRUE(Apply(e.tip));
        ASSERT_TRUE(SaveWav(base + ".wav"));
        ASSERT_TRUE(Apply(undo));
        ASSERT_TRUE(SaveWav(base + "_undo.wav"));
        ASSERT_TRUE(Apply("Wiederholen"));
        ASSERT_TRUE(SaveWav(base + "_redo.wav"));
        ASSERT_TRUE(Apply(undo));
        manifest << base << ".wav " << e.name << " whole\n" << base << "_undo.wav undo whole\n" << base
                 << "_redo.wav redo:" << base << ".wav whole\n";
    }
    // A middle selection made by dragging: each effect, then undo back to the sweep.
    for (const auto& e : effects) {
        const std::string base = std::string("mid_") + e.name;
        SCOPED_TRACE(base);
        ASSERT_TRUE(SelectMiddle());
        ASSERT_TRUE(Apply(e.tip));
        ASSERT_TRUE(SaveWav(base + ".wav"));
        ASSERT_TRUE(Apply(undo));
        manifest << base << ".wav " << e.name << " middle\n";
    }
    Shot(P().run.main, "editor_after_effects.png");
    // Copy the middle, click at the start of the view (the cursor), paste.
    ASSERT_TRUE(Open(Media("sweep.wav")));
    ASSERT_TRUE(SelectMiddle());
    ASSERT_TRUE(Apply("Kopieren"));
    HWND view = P().Control(IDC_EDITOR_CONTROL);
    RECT rc{};
    GetClientRect(view, &rc);
    ASSERT_TRUE(uid::Click(view, POINT{rc.right / 10, rc.bottom / 2}));
    ASSERT_TRUE(Apply("Einf\xFCgen"));
    ASSERT_TRUE(SaveWav("pasted.wav"));
    manifest << "pasted.wav paste middle\n";
    // The format field follows each change: the script compares it with the saved files.
    Status("pasted.wav", Text(P().Control(IDC_EDITOR_FORMAT)));
    ASSERT_TRUE(SelectMiddle());
    ASSERT_TRUE(Apply("Ausschneiden"));
    ASSERT_TRUE(SaveWav("cut.wav"));
    Status("cut.wav", Text(P().Control(IDC_EDITOR_FORMAT)));
    Shot(P().run.main, "editor_after_cut.png");
    EXPECT_EQ("", layoutcheck::Joined(layoutcheck::Problems(P().form))) << "with a document";
}

// Leaving the program with changes asks Yes/No; "Nein" ends it.
TEST_F(EditorPage, LeavingWithChangesAsks)
{
    ASSERT_TRUE(Open(Media("sweep.wav")));
    ASSERT_TRUE(ClickTool("Kopieren"));
    HWND ask = nullptr;
    const auto asked = [&] {
        for (HWND d : uid::FindWindows({.className = "#32770", .ownProcessOnly = false})) {
            DWORD pid = 0;
            GetWindowThreadProcessId(d, &pid);
            if (pid == Pid() && IsWindowVisible(d) && svrun::DialogText(d).find(kSaveQuestion) != std::string::npos)
                ask = d;
        }
        return ask != nullptr;
    };
    // Alt+F4 once more when the keys went to no window (the main window not yet in front):
    // the question has no close box, so a late second press does nothing there.
    for (int attempt = 0; attempt < 3 && !ask; ++attempt) {
        uid::Activate(P().run.main);
        uid::Key(VK_F4, {VK_MENU});
        uid::WaitUntil(asked, 10000);
    }
    ASSERT_NE(ask, nullptr) << "the question on leaving";
    Shot(ask, "editor_leave_question.png");
    EXPECT_EQ((std::vector<std::string>{"Ja", "Nein"}), Buttons(ask));
    ASSERT_TRUE(ClickDialogButton(ask, "Nein"));
    DWORD code = 0x7FFFFFFF;
    EXPECT_TRUE(P().run.process.WaitExit(30000, &code)) << "the program ends";
    EXPECT_EQ(0u, code);
}
