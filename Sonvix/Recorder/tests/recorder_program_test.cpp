// The "Audio aufzeichnen" page in the real Sonvix2.exe, met as a user meets it, with the
// capture device fed a 1 kHz sine (recorder_program.sh): the source list against the trace,
// recordings of each format from the listed sources, an existing file answered with "Nein",
// a full disk, a quick recording and a planned one set up in the schedule dialog, capturing
// stopped while the page is left, a second press and a double click, and the program closed
// while it records (Alt+F4, and the close button after a second start that sees two capture
// devices). The script checks the written files with ffprobe and sox against the lengths
// this program writes to its manifest.
#include "convert_program_util.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "../RecorderResource.h"
#include "layout_check.h"
#include "program_test_util.h"

using namespace convtest;
using namespace progtest;

namespace {

constexpr int kRecorderTask = 1;
constexpr int kOtherTask = 4;
// The bound of every wait for the program to show or take something, to start or end a
// recording or to write its file: only a hang reaches it. On a machine loaded several times
// over the program can take many seconds to come to a click or to paint.
constexpr DWORD kGuardMs = svrun::kProgramHangGuardMs;

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The work folder (Windows path) the script made: out\ receives the recordings.
std::string Root() { return Env("SV_REC_DIR"); }
std::string Out(const std::string& name) { return Root() + "\\out\\" + name; }
std::string TraceFile() { return Root() + "\\trace.txt"; }

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One line "<file> <shortest> <longest>" per recording (seconds) for the script's checks.
void Manifest(const std::string& file, double shortest, double longest)
{
    std::ofstream out(Root() + "\\manifest.txt", std::ios::app);
    out << file << ' ' << shortest << ' ' << longest << '\n';
}

// Fills the small drive with a file until `leave` bytes are free (0: until it takes no more).
void FillDrive(const std::string& drive, ULONGLONG leave)
{
    HANDLE fill = CreateFileA((drive + "\\fueller.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(fill, INVALID_HANDLE_VALUE);
    ULARGE_INTEGER free{};
    GetDiskFreeSpaceExA((drive + "\\").c_str(), &free, nullptr, nullptr);
    std::vector<char> page(4096, 0);
    ULONGLONG left = free.QuadPart > leave ? free.QuadPart - leave : 0;
    DWORD written = 0;
    while ((leave == 0 || left >= page.size()) &&
           WriteFile(fill, page.data(), DWORD(page.size()), &written, nullptr) && written == page.size())
        left -= leave ? written : 0;
    CloseHandle(fill);
}

void Shot(HWND wnd, const std::string& name) { uid::CaptureWindow(wnd, false).SavePng(uid::ArtifactPath(name)); }

struct Page {
    Running run;
    HWND form = nullptr;
    HWND Control(int id) const { return FindVisibleChild(form, id); }
    HWND StartButton() const { return Control(IDC_REC_START); }
    bool Recording() const { return Text(StartButton()) == "Stopp"; }
};
Page* g_page = nullptr;

// Starts the program with a fresh profile that traces to trace.txt: on the recorder page as
// its start task (the tasks pane then stays closed), or without a start task.
void StartProgram(Page& page, bool onRecorderPage = true)
{
    ASSERT_FALSE(Root().empty()) << "SV_REC_DIR";
    FreshProfile();
    SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "FirstTimeRun", 0);
    SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "UpdateCheck", 0);
    SetString(HKEY_CURRENT_USER, UserKey("Settings"), "CaptureDefaultDestinationDir", Out(""));
    const std::string trace = UserKey("Trace");
    SetDword(HKEY_CURRENT_USER, trace, "TraceFlag", 1);
    SetDword(HKEY_CURRENT_USER, trace, "TraceMode", 3);
    SetString(HKEY_CURRENT_USER, trace, "TraceFileName", TraceFile());
    page.run.process = onRecorderPage ? svrun::Start({"/f1"}) : svrun::Start({});
    ASSERT_NE(page.run.process.handle, nullptr);
    page.run.main = svrun::WaitMainWindow(page.run.process.id, svrun::kProgramHangGuardMs);
    ASSERT_NE(page.run.main, nullptr);
    if (onRecorderPage) {
        ASSERT_TRUE(WaitPage(page.run.main, "Audio aufzeichnen", svrun::kProgramHangGuardMs));
        page.form = VisibleForm(page.run.main);
    } else {
        ASSERT_TRUE(uid::WaitUntil([&] { return !svrun::VisiblePageHeader(page.run.main).empty(); },
                                   svrun::kProgramHangGuardMs));
    }
    SetWindowPos(page.run.main, nullptr, 0, 0, 1000, 740, SWP_NOZORDER);
    uid::Activate(page.run.main);
}

// The times a recording began and ended within, from the clicks and what the page showed.
struct RunTimes {
    ULONGLONG click0 = 0;  // "Start" pressed
    ULONGLONG seen0 = 0;   // the button offered to stop: the recording runs
    // The manifest's shortest and longest length, the recording ended between `press` and
    // `seen1`.
    void Write(const std::string& name, ULONGLONG press, ULONGLONG seen1) const
    {
        Manifest(name, double(press - seen0) / 1000.0, double(seen1 - click0) / 1000.0);
    }
};

// How the user presses the start button.
enum class Press { Click, Space, DoubleClick };

// Starts recording into `name` in that format with a press on "Start" (a click, or a double
// click) and waits until it has run `ms`: it still runs then.
void RecordSome(Page& page, const std::string& name, int format, DWORD ms, RunTimes* times,
                Press start = Press::Click)
{
    ASSERT_TRUE(ChooseComboEntry(page.Control(IDC_REC_FORMATS), format)) << name;
    ASSERT_TRUE(TypeIntoEdit(page.Control(IDC_REC_FILE), Out(name)));
    times->click0 = GetTickCount64();
    if (start == Press::DoubleClick)
        ASSERT_TRUE(uid::DoubleClick(page.StartButton(), Centre(page.StartButton())));
    else
        ASSERT_TRUE(ClickControl(page.StartButton()));
    ASSERT_TRUE(uid::WaitUntil([&] { return page.Recording(); }, kGuardMs)) << name;
    times->seen0 = GetTickCount64();
    for (int id : {IDC_REC_FILE, IDC_REC_SOURCES, IDC_REC_FORMATS, IDC_REC_SCHED_CHANGE})
        EXPECT_FALSE(IsWindowEnabled(page.Control(id))) << "control " << id << " while recording";
    while (GetTickCount64() - times->click0 < ms)
        Sleep(20);
    EXPECT_TRUE(page.Recording()) << name << " still records";
}

// Closes the program while it records into `name` (`close` is the user's part) and expects
// it to end by itself with exit code 0; the script checks that the file is complete.
void RecordAndClose(Page& page, const std::string& name, int format, const std::function<bool()>& close)
{
    RunTimes times;
    ASSERT_NO_FATAL_FAILURE(RecordSome(page, name, format, 2500, &times));
    const ULONGLONG press = GetTickCount64();
    ASSERT_TRUE(close());
    DWORD code = 0x7FFFFFFF;
    EXPECT_TRUE(page.run.process.WaitExit(kGuardMs, &code)) << "the program ends while it records";
    EXPECT_EQ(0u, code);
    times.Write(name, press, GetTickCount64());
    page.run.main = nullptr;
}

class RecorderPage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_page = new Page;
        StartProgram(*g_page);
    }
    static void TearDownTestSuite()
    {
        if (g_page && g_page->run.main)
            CloseProgram(g_page->run);
        delete g_page;
        g_page = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(g_page, nullptr);
        ASSERT_NE(g_page->form, nullptr);
        uid::Activate(g_page->run.main);
    }
    Page& P() { return *g_page; }
    DWORD Pid() { return P().run.process.id; }
    HWND StartButton() { return P().StartButton(); }
    bool Recording() { return P().Recording(); }

    // Records into `name` with a press on "Start" (`start`) and, `ms` later, a second press
    // on "Stopp" (`press`: a click, else the space key on the focused button). The recording
    // began between the first press and the moment the button offered to stop, and ended
    // between the second press and the moment it offered to start again: the manifest gets
    // the shortest and the longest length these allow.
    void RecordFor(const std::string& name, int format, DWORD ms, Press press = Press::Click,
                   Press start = Press::Click)
    {
        RunTimes times;
        ASSERT_NO_FATAL_FAILURE(RecordSome(P(), name, format, ms, &times, start));
        const ULONGLONG press1 = GetTickCount64();
        if (press == Press::Click) {
            ASSERT_TRUE(ClickControl(StartButton()));
        } else {
            GUITHREADINFO gui{sizeof gui};
            ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(P().run.main, nullptr), &gui));
            ASSERT_EQ(StartButton(), gui.hwndFocus) << "the clicked button has the focus";
            ASSERT_TRUE(uid::Key(VK_SPACE));
        }
        ASSERT_TRUE(uid::WaitUntil([&] { return Text(StartButton()) == "&Start"; }, kGuardMs)) << name;
        times.Write(name, press1, GetTickCount64());
        EXPECT_TRUE(IsWindowEnabled(P().Control(IDC_REC_FORMATS)));
    }

    // Opens the schedule dialog with a click on "Ändern...".
    HWND OpenSchedule()
    {
        if (!ClickControl(P().Control(IDC_REC_SCHED_CHANGE)))
            return nullptr;
        return WaitDialogWith(Pid(), "Zeitplan", kGuardMs);
    }
    // Types a time of day into a time picker of the dialog: hours, minutes and seconds.
    static bool TypeTime(HWND picker, int h, int m, int s)
    {
        return uid::TypePickerFields(picker, {Two(h), Two(m), Two(s)});
    }
    // Types a date into a date picker of the dialog: day, month and year, as the German short
    // date shows them.
    static bool TypeDate(HWND picker, const SYSTEMTIME& date)
    {
        return uid::TypePickerFields(picker, {Two(date.wDay), Two(date.wMonth), std::to_string(date.wYear)});
    }
    static std::string Two(int value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%02d", value);
        return text;
    }
};

}  // namespace

// The sources the trace reports: the first line counts the devices with the mapper, which is
// listed on this system of one device. The new file's name follows the format.
TEST_F(RecorderPage, SourcesAndNewFileName)
{
    Shot(P().run.main, "recorder_page.png");
    EXPECT_EQ("", layoutcheck::Joined(layoutcheck::Problems(P().form)));
    const std::string trace = ReadFile(TraceFile());
    int counted = 0;
    const size_t at = trace.find("AudioCapture: found ");
    ASSERT_NE(at, std::string::npos) << trace;
    counted = std::atoi(trace.c_str() + at + 20);
    // Wine's sound driver offers one capture device: its default, the sound server's source.
    EXPECT_EQ(2, counted) << trace;
    const std::vector<std::string> sources = ComboEntries(P().Control(IDC_REC_SOURCES));
    ASSERT_FALSE(sources.empty());
    bool mapperListed = false;
    for (const std::string& s : sources)
        mapperListed |= s.rfind("Microsoft Sound Mapper - ", 0) == 0;
    EXPECT_EQ(counted == 2, mapperListed) << trace;
    EXPECT_NE(trace.find("AudioCapture: device 0 (Microsoft Sound Mapper) has 1 sources and is enabled for recording"),
              std::string::npos) << trace;
    // The format list and the new file's name.
    EXPECT_EQ((std::vector<std::string>{"Wav Datei (*.wav)", "MP3 Datei (*.mp3)", "Ogg Vorbis Datei (*.ogg)"}),
              ComboEntries(P().Control(IDC_REC_FORMATS)));
    EXPECT_EQ(Out("NeueDatei.mp3"), Text(P().Control(IDC_REC_FILE)));
    ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_REC_FORMATS), 2));
    EXPECT_EQ(Out("NeueDatei.ogg"), Text(P().Control(IDC_REC_FILE)));
    EXPECT_EQ("Aus", Text(P().Control(IDC_REC_SCHED_TEXT)));
    EXPECT_EQ(20, int(Send(P().Control(IDC_REC_VISU_LIST), CB_GETCOUNT, 0, 0)));
}

// Each format from the first and the last source: the script checks rate, channels, tone,
// level and length of each file.
TEST_F(RecorderPage, RecordsEachFormatFromTheSources)
{
    HWND sources = P().Control(IDC_REC_SOURCES);
    const int count = int(Send(sources, CB_GETCOUNT, 0, 0));
    const char* const ext[] = {"wav", "mp3", "ogg"};
    for (int source : {0, count - 1}) {
        ASSERT_TRUE(ChooseComboEntry(sources, source));
        for (int format = 0; format < 3; ++format) {
            char name[64];
            std::snprintf(name, sizeof name, "rec_s%d.%s", source, ext[format]);
            ASSERT_NO_FATAL_FAILURE(RecordFor(name, format, 2500));
            if (source == 0 && format == 1)
                Shot(P().run.main, "recorder_after_run.png");
        }
        if (count == 1)
            break;
    }
}

// A second press while a run goes (the button reads "Stopp"), by the mouse and by the space
// key on the focused button: it ends the run, and no second run starts (which would ask
// before it overwrote the file just written). A double click on "Start" starts one run that
// goes on until the next press.
TEST_F(RecorderPage, SecondPressEndsTheRun)
{
    struct Case {
        const char* file;
        Press start, press;
    };
    for (const Case& c : {Case{"second_click.wav", Press::Click, Press::Click},
                          Case{"second_key.wav", Press::Click, Press::Space},
                          Case{"double_click.wav", Press::DoubleClick, Press::Click}}) {
        ASSERT_NO_FATAL_FAILURE(RecordFor(c.file, 0, 1500, c.press, c.start));
        // The button's text is read between the page's messages: the press was handled.
        EXPECT_EQ(nullptr, WaitDialogWith(Pid(), "", 0)) << c.file;
        EXPECT_FALSE(Recording()) << c.file;
    }
}

// An existing file: "Nein" opens the file chooser and records nothing.
TEST_F(RecorderPage, ExistingFileAnsweredNo)
{
    const std::string existing = Out("existing.wav");
    const std::string before = ReadFile(existing);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_REC_FORMATS), 0));
    ASSERT_TRUE(TypeIntoEdit(P().Control(IDC_REC_FILE), existing));
    ASSERT_TRUE(ClickControl(StartButton()));
    HWND ask = WaitDialogWith(Pid(), "Die Datei existiert bereits", kGuardMs);
    ASSERT_NE(ask, nullptr);
    Shot(ask, "recorder_overwrite_question.png");
    ASSERT_TRUE(ClickDialogButton(ask, "Nein"));
    HWND chooser = nullptr;
    ASSERT_TRUE(uid::WaitUntil(
        [&] {
            chooser = WaitDialogWith(Pid(), "", 500);
            return chooser && chooser != ask && IsWindowVisible(chooser);
        },
        kGuardMs)) << "the file chooser";
    Shot(chooser, "recorder_browse.png");
    ASSERT_TRUE(ClickDialogButton(chooser, "Abbrechen"));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(chooser) || !IsWindowVisible(chooser); }, kGuardMs));
    EXPECT_EQ("&Start", Text(StartButton()));
    EXPECT_EQ(before, ReadFile(existing)) << "the file is untouched";
}

// Targets that cannot be written, a read-only file and a folder of that name: after the
// overwrite question the start ends with the access message at once (not when the run
// ends), and both stay as they were (the script checks them).
TEST_F(RecorderPage, TargetThatCannotBeWritten)
{
    ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_REC_FORMATS), 0));
    for (const char* name : {"readonly.wav", "ordner.wav"}) {
        ASSERT_TRUE(TypeIntoEdit(P().Control(IDC_REC_FILE), Out(name)));
        ASSERT_TRUE(ClickControl(StartButton()));
        HWND ask = WaitDialogWith(Pid(), "Die Datei existiert bereits", kGuardMs);
        ASSERT_NE(ask, nullptr) << name;
        ASSERT_TRUE(ClickDialogButton(ask, "Ja"));
        HWND error = WaitDialogWith(Pid(), "Auf die Datei kann nicht zugegriffen werden!", kGuardMs);
        ASSERT_NE(error, nullptr) << name;
        if (name[0] == 'r')
            Shot(error, "recorder_no_access.png");
        ASSERT_TRUE(ClickDialogButton(error, "OK"));
        ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(error); }, kGuardMs));
        EXPECT_EQ("&Start", Text(StartButton())) << name;
        EXPECT_TRUE(IsWindowEnabled(P().Control(IDC_REC_FORMATS))) << name;
    }
}

// A full disk (a small drive) while recording: the recording ends with a message, and what
// reached the disk is a complete file (the script checks it like any other).
TEST_F(RecorderPage, FullDiskEndsTheRecording)
{
    const std::string drive = Env("SV_REC_FULL_DRIVE");
    ASSERT_FALSE(drive.empty()) << "the small drive";
    ASSERT_NO_FATAL_FAILURE(FillDrive(drive, 256 * 1024));
    ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_REC_FORMATS), 0));
    ASSERT_TRUE(TypeIntoEdit(P().Control(IDC_REC_FILE), drive + "\\voll.wav"));
    ASSERT_TRUE(ClickControl(StartButton()));
    ASSERT_TRUE(uid::WaitUntil([&] { return Recording(); }, kGuardMs));
    HWND error = WaitDialogWith(Pid(), "Die Aufnahme wurde beendet", kGuardMs);
    ASSERT_NE(error, nullptr) << "the message of the full disk";
    Shot(error, "recorder_disk_full.png");
    EXPECT_NE(svrun::DialogText(error).find("Das bis dahin Aufgenommene ist in der Datei gespeichert."),
              std::string::npos) << svrun::DialogText(error);
    EXPECT_EQ("&Start", Text(StartButton())) << "stopped before the message";
    ASSERT_TRUE(ClickDialogButton(error, "OK"));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(error); }, kGuardMs));
    EXPECT_TRUE(IsWindowEnabled(P().Control(IDC_REC_FORMATS)));
    // 256 KB hold about 1.49 s of 44.1 kHz stereo; the file ends with the last whole block.
    Manifest("voll/voll.wav", 1.0, 1.3);
}

// Files reach the disk in pieces of a megabyte, so a full disk can show when a recording ends
// and its file is finished. A long recording keeps what reached the disk, and the message
// says so; a short MP3 or Ogg recording had nothing there: no part of it is left, and the
// message says nothing is kept (the script also looks for unfinished files).
TEST_F(RecorderPage, FullDiskWhenTheFileIsFinished)
{
    const std::string drive = Env("SV_REC_FULL_DRIVE");
    ASSERT_FALSE(drive.empty()) << "the small drive";
    struct Case {
        const char* name;
        int format;
        ULONGLONG room;  // bytes free on the drive
        DWORD ms;        // how long it records
    };
    // 1.1 MB hold 6.4 s of 44.1 kHz stereo: the first megabyte is written after 5.9 s, the
    // second (after 11.9 s) would come too late to fail while recording.
    const Case cases[] = {{"rest.wav", 0, 1100 * 1024, 9000}, {"voll.mp3", 1, 0, 1000}, {"voll.ogg", 2, 0, 1000}};
    for (const Case& c : cases) {
        const std::string file = drive + "\\" + c.name;
        ASSERT_NO_FATAL_FAILURE(FillDrive(drive, c.room));
        ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_REC_FORMATS), c.format));
        ASSERT_TRUE(TypeIntoEdit(P().Control(IDC_REC_FILE), file));
        ASSERT_TRUE(ClickControl(StartButton()));
        ASSERT_TRUE(uid::WaitUntil([&] { return Recording(); }, kGuardMs)) << c.name;
        Sleep(c.ms);  // sound enough to fill what is free
        ASSERT_TRUE(ClickControl(StartButton()));
        HWND error = WaitDialogWith(Pid(), "Die Aufnahme wurde beendet", kGuardMs);
        ASSERT_NE(error, nullptr) << "the message of the full disk: " << c.name;
        if (c.format == 1)
            Shot(error, "recorder_disk_full_mp3.png");
        const bool kept = svrun::DialogText(error).find("gespeichert") != std::string::npos;
        EXPECT_EQ(c.room > 0, kept) << c.name << ": " << svrun::DialogText(error);
        ASSERT_TRUE(ClickDialogButton(error, "OK"));
        ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(error); }, kGuardMs));
        EXPECT_EQ("&Start", Text(StartButton())) << c.name;
        EXPECT_EQ(c.room > 0, GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES) << c.name;
        if (c.room > 0)  // cut after the last whole block that reached the disk
            Manifest(std::string("voll/") + c.name, 5.9, double(c.room) / 176400.0);
    }
    DeleteFileA((drive + "\\fueller.bin").c_str());
}

// The controls beside the recording: the visualisation list (one preset of each kind of
// picture, remembered in the profile), the first spin button (it scales the scope) and the
// browse button "..." of the file field.
TEST_F(RecorderPage, VisualisationSpinsAndBrowse)
{
    HWND list = P().Control(IDC_REC_VISU_LIST);
    // The picture of the live tone in the shown visualisation control.
    auto picture = [&]() {
        for (int id : {IDC_REC_DISPLAY, IDC_REC_VISUALIZATION, IDC_REC_VISUALIZATION_EX})
            if (HWND w = P().Control(id))
                return w;
        return HWND(nullptr);
    };
    // The ink of a control's picture (what is not its main colour).
    auto ink = [](HWND w) {
        const uid::Image img = uid::CaptureWindow(w);
        return img.InkBounds(img.Dominant(), 40);
    };
    for (int preset : {0, 6, 11, 5}) {
        ASSERT_TRUE(ChooseComboEntry(list, preset)) << preset;
        EXPECT_EQ(preset, RegDword(HKEY_CURRENT_USER, UserKey("Settings"), "LastCaptureVisualization"));
        ASSERT_NE(picture(), nullptr) << preset;
        // A picture of the tone.
        EXPECT_TRUE(uid::WaitUntil(
            [&] {
                const RECT r = ink(picture());
                return !IsRectEmpty(&r);
            },
            kGuardMs)) << preset;
        char name[64];
        std::snprintf(name, sizeof name, "recorder_visu_%d.png", preset);
        Shot(P().run.main, name);
    }
    // The scope (preset 5): its height of ink before and after clicks on the first spin.
    HWND scope = picture();
    auto inkHeight = [&]() {
        const RECT r = ink(scope);
        return int(r.bottom - r.top);
    };
    HWND spin = P().Control(IDC_REC_SPIN_FIRST);
    ASSERT_NE(spin, nullptr);
    RECT rc{};
    GetClientRect(spin, &rc);
    const POINT up{rc.right / 2, rc.bottom / 4}, down{rc.right / 2, rc.bottom * 3 / 4};
    const int before = inkHeight();
    ASSERT_GT(before, 10) << "the scope shows the tone";
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(uid::Click(spin, up));
    // The up arrow lowers the scope's full scale: the trace grows.
    int raised = 0;
    EXPECT_TRUE(uid::WaitUntil([&] { return (raised = inkHeight()) > before + 20; }, kGuardMs))
        << "the up arrow enlarges the scope: " << before << " -> " << raised;
    Shot(P().run.main, "recorder_spin_up.png");
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(uid::Click(spin, down));
    int back = 0;
    EXPECT_TRUE(uid::WaitUntil([&] { return std::abs((back = inkHeight()) - before) <= 3; }, kGuardMs))
        << "the down arrow takes it back: " << before << " -> " << back;
    std::printf("scope ink height: %d, after up: %d, after down: %d\n", before, raised, back);

    // "...": the file chooser; a name typed there becomes the output file.
    HWND edit = P().Control(IDC_REC_FILE);
    RECT er{};
    GetWindowRect(edit, &er);
    HWND browse = nullptr;
    for (HWND c = GetWindow(P().form, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(c, &r);
        if (IsWindowVisible(c) && Text(c) == "..." && r.left >= er.right && r.top < er.bottom && r.bottom > er.top)
            browse = c;
    }
    ASSERT_NE(browse, nullptr) << "the browse button beside the file field";
    ASSERT_TRUE(ClickControl(browse));
    HWND chooser = WaitDialogWith(Pid(), "", kGuardMs);
    ASSERT_NE(chooser, nullptr);
    Shot(chooser, "recorder_browse_button.png");
    HWND nameField = nullptr;
    EnumChildWindows(
        chooser,
        [](HWND w, LPARAM found) {
            if (uid::ClassName(w) == "Edit" && IsWindowVisible(w)) {
                *reinterpret_cast<HWND*>(found) = w;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&nameField));
    ASSERT_NE(nameField, nullptr) << "the chooser's name field";
    ASSERT_TRUE(TypeIntoEdit(nameField, Out("gewaehlt.mp3")));
    uid::Key(VK_RETURN);
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(chooser) || !IsWindowVisible(chooser); }, kGuardMs));
    EXPECT_EQ(Out("gewaehlt.mp3"), Text(edit));
}

// Quick recording of 6 s. A start into a folder that does not exist fails with the access
// message and leaves the page idle: "Start" again, the schedule's length instead of a running
// time, the source monitored again and no folder made. Then each format, started with
// "Start", stops by itself after exactly 6 s of sound (the script checks the lengths to the sample).
TEST_F(RecorderPage, QuickRecordingStopsByItself)
{
    HWND dlg = OpenSchedule();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(ClickControl(GetDlgItem(dlg, 1166)));
    ASSERT_TRUE(TypeTime(GetDlgItem(dlg, 1172), 0, 0, 6));
    Shot(dlg, "recorder_schedule_quick.png");
    EXPECT_EQ("", layoutcheck::Joined(layoutcheck::Problems(dlg))) << "the schedule dialog";
    ASSERT_TRUE(ClickDialogButton(dlg, "OK"));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(dlg); }, kGuardMs));
    const std::string idle = "Schnellaufzeichnung für 00:00:06 (Std:Min:Sek).";
    EXPECT_EQ(idle, Text(P().Control(IDC_REC_SCHED_TEXT)));

    const std::string streams = Root() + "\\streams.txt";
    auto capturing = [&] { return std::atoi(ReadFile(streams).c_str()) >= 1; };
    ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_REC_FORMATS), 0));
    ASSERT_TRUE(TypeIntoEdit(P().Control(IDC_REC_FILE), Out("fehlt\\quick.wav")));
    ASSERT_TRUE(ClickControl(StartButton()));
    HWND error = WaitDialogWith(Pid(), "Auf die Datei kann nicht zugegriffen werden!", kGuardMs);
    ASSERT_NE(error, nullptr) << "the folder does not exist";
    ASSERT_TRUE(ClickDialogButton(error, "OK"));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(error); }, kGuardMs));
    EXPECT_EQ("&Start", Text(StartButton()));
    EXPECT_EQ(idle, Text(P().Control(IDC_REC_SCHED_TEXT)));
    EXPECT_TRUE(IsWindowEnabled(P().Control(IDC_REC_FORMATS)));
    EXPECT_TRUE(uid::WaitUntil(capturing, kGuardMs)) << "the source is monitored again";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Out("fehlt").c_str()));
    Shot(P().run.main, "recorder_failed_start.png");

    const struct {
        const char* name;
        int format;
    } runs[] = {{"quick.wav", 0}, {"quick.mp3", 1}, {"quick.ogg", 2}};
    for (const auto& r : runs) {
        ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_REC_FORMATS), r.format));
        ASSERT_TRUE(TypeIntoEdit(P().Control(IDC_REC_FILE), Out(r.name)));
        ASSERT_TRUE(ClickControl(StartButton()));
        ASSERT_TRUE(uid::WaitUntil([&] { return Recording(); }, kGuardMs)) << r.name;
        EXPECT_TRUE(uid::WaitUntil(
            [&] { return Text(P().Control(IDC_REC_SCHED_TEXT)).find("Verbleibend") != std::string::npos; }, kGuardMs));
        if (r.format == 0) {
            Shot(P().run.main, "recorder_recording.png");
            EXPECT_EQ("", layoutcheck::Joined(layoutcheck::Problems(P().form))) << "while recording";
        }
        ASSERT_TRUE(uid::WaitUntil([&] { return !Recording(); }, kGuardMs)) << r.name << " ends by itself";
        EXPECT_EQ(idle, Text(P().Control(IDC_REC_SCHED_TEXT)));
        Manifest(r.name, 6.0, 6.0);
    }
}

// A planner 10 s to 14 s ahead, into an existing file (a planned start overwrites it
// without asking), records 4 s; afterwards "Start" stays disabled and no second
// run starts until the dialog is confirmed again.
TEST_F(RecorderPage, PlannedRecording)
{
    ASSERT_TRUE(ChooseComboEntry(P().Control(IDC_REC_FORMATS), 1));
    ASSERT_TRUE(TypeIntoEdit(P().Control(IDC_REC_FILE), Out("planned.mp3")));
    HWND dlg = OpenSchedule();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(ClickControl(GetDlgItem(dlg, 1167)));
    SYSTEMTIME now{};
    GetLocalTime(&now);
    FILETIME ft{};
    SystemTimeToFileTime(&now, &ft);
    auto plus = [&](int seconds) {
        ULARGE_INTEGER u{{ft.dwLowDateTime, ft.dwHighDateTime}};
        u.QuadPart += ULONGLONG(seconds) * 10000000ULL;
        FILETIME f{u.LowPart, u.HighPart};
        SYSTEMTIME st{};
        FileTimeToSystemTime(&f, &st);
        return st;
    };
    const SYSTEMTIME start = plus(10), end = plus(14);
    // The dates too: the dialog proposes an end an hour after the start, which is tomorrow
    // from 23:00 on.
    ASSERT_TRUE(TypeDate(GetDlgItem(dlg, 1169), start));
    ASSERT_TRUE(TypeTime(GetDlgItem(dlg, 1171), start.wHour, start.wMinute, start.wSecond));
    ASSERT_TRUE(TypeDate(GetDlgItem(dlg, 1170), end));
    ASSERT_TRUE(TypeTime(GetDlgItem(dlg, 1184), end.wHour, end.wMinute, end.wSecond));
    Shot(dlg, "recorder_schedule_planner.png");
    ASSERT_TRUE(ClickDialogButton(dlg, "OK"));
    // The output file exists: confirming the planner asks, and "Ja" keeps it as the target.
    HWND ask = WaitDialogWith(Pid(), "Die Datei existiert bereits", kGuardMs);
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(ClickDialogButton(ask, "Ja"));
    EXPECT_TRUE(uid::WaitUntil([&] { return !IsWindow(ask) && !IsWindowEnabled(StartButton()); }, kGuardMs))
        << "in planner mode the start button is disabled";
    ASSERT_TRUE(uid::WaitUntil([&] { return Recording(); }, kGuardMs)) << "the planned start";
    ASSERT_TRUE(uid::WaitUntil([&] { return !Recording(); }, kGuardMs)) << "the planned end";
    // Started by the first check at or after the start, stopped by the first check half a
    // second after the end, on a clock of whole seconds: 4.5 to 5.5 s.
    Manifest("planned.mp3", 4.5, 5.5);
    EXPECT_FALSE(IsWindowEnabled(StartButton()));
    Sleep(1500);  // three schedule checks: none starts a second run
    EXPECT_FALSE(Recording());
    EXPECT_FALSE(IsWindowEnabled(StartButton()));
}

// Closing the program while it records (Alt+F4, here after the schedule is turned off in its
// dialog): the recording ends with a complete file and the program ends.
TEST_F(RecorderPage, ClosingWhileRecording)
{
    HWND dlg = OpenSchedule();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(ClickControl(GetDlgItem(dlg, 1164)));
    ASSERT_TRUE(ClickDialogButton(dlg, "OK"));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(dlg); }, kGuardMs));
    EXPECT_EQ("Aus", Text(P().Control(IDC_REC_SCHED_TEXT)));
    ASSERT_TRUE(IsWindowEnabled(StartButton()));
    const HWND main = P().run.main;
    ASSERT_NO_FATAL_FAILURE(RecordAndClose(P(), "closed_altf4.wav", 0, [&] {
        // Once more when the keys reached no window (the main window not yet in front): a
        // window that is still there after a while was not asked to close.
        for (int attempt = 0; attempt < 3; ++attempt) {
            uid::Activate(main);
            uid::Key(VK_F4, {VK_MENU});
            if (uid::WaitUntil([&] { return !IsWindow(main) || !IsWindowVisible(main); }, 15000))
                return true;
        }
        return false;
    }));
}

// A second program start on a system of two capture devices: the sound server's own device is
// named to Wine's sound driver as another one (for this start only). The first trace line
// counts them with the mapper, which is skipped; both devices' sources are listed. The second
// device records until the program is closed by the close button of the title bar.
TEST(RecorderTwoDevices, MapperSkippedAndCloseButtonWhileRecording)
{
    struct ExtraDevice {
        const char* key = "Software\\Wine\\Drivers\\winealsa.drv";
        ExtraDevice()
        {
            static const char names[] = "pulse\0";
            HKEY k = nullptr;
            if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) == ERROR_SUCCESS) {
                RegSetValueExA(k, "ALSAInputDevices", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(names), sizeof names);
                RegCloseKey(k);
            }
        }
        ~ExtraDevice() { RegDeleteKeyValueA(HKEY_CURRENT_USER, key, "ALSAInputDevices"); }
    } extra;
    const size_t traced = ReadFile(TraceFile()).size();
    Page page;
    ASSERT_NO_FATAL_FAILURE(StartProgram(page));
    const std::string trace = ReadFile(TraceFile()).substr(traced);
    const size_t at = trace.find("AudioCapture: found ");
    ASSERT_NE(at, std::string::npos) << trace;
    EXPECT_EQ(3, std::atoi(trace.c_str() + at + 20)) << trace;
    const std::vector<std::string> sources = ComboEntries(page.Control(IDC_REC_SOURCES));
    ASSERT_EQ(2u, sources.size()) << trace;
    for (const std::string& s : sources)
        EXPECT_NE(0u, s.rfind("Microsoft Sound Mapper", 0)) << s;
    EXPECT_EQ(0u, sources[1].rfind("In: pulse - ", 0)) << sources[1];
    ASSERT_TRUE(ChooseComboEntry(page.Control(IDC_REC_SOURCES), 1));
    Shot(page.run.main, "recorder_two_devices.png");
    HWND close = FindVisibleChild(page.run.main, 50004);
    ASSERT_NE(close, nullptr) << "the close button";
    ASSERT_NO_FATAL_FAILURE(RecordAndClose(page, "closed_button.mp3", 1, [&] { return ClickControl(close); }));
}

// Leaving the page while it monitors stops capturing, and coming back starts it again: the
// user goes from task to task by clicks in the tasks pane (a start without a start task shows
// it). The script's watcher counts the sound server's recording streams into a file.
TEST(RecorderLeaving, LeavingThePageStopsCapturing)
{
    const std::string streams = Root() + "\\streams.txt";
    auto count = [&] { return std::atoi(ReadFile(streams).c_str()); };
    Page page;
    ASSERT_NO_FATAL_FAILURE(StartProgram(page, false));
    if (svrun::VisiblePageHeader(page.run.main) != "Audio konvertieren") {
        ASSERT_TRUE(ClickTask(page.run.main, kOtherTask)) << "the task in the pane";
        ASSERT_TRUE(WaitPage(page.run.main, "Audio konvertieren", kGuardMs));
    }
    EXPECT_TRUE(uid::WaitUntil([&] { return count() == 0; }, kGuardMs)) << "nothing captures";
    ASSERT_TRUE(ClickTask(page.run.main, kRecorderTask)) << "the task in the pane";
    ASSERT_TRUE(WaitPage(page.run.main, "Audio aufzeichnen", kGuardMs));
    Shot(page.run.main, "recorder_from_the_pane.png");
    EXPECT_TRUE(uid::WaitUntil([&] { return count() >= 1; }, kGuardMs)) << "monitoring";
    ASSERT_TRUE(ClickTask(page.run.main, kOtherTask)) << "the task in the pane";
    ASSERT_TRUE(WaitPage(page.run.main, "Audio konvertieren", kGuardMs));
    EXPECT_TRUE(uid::WaitUntil([&] { return count() == 0; }, kGuardMs)) << "capturing stopped";
    ASSERT_TRUE(ClickTask(page.run.main, kRecorderTask)) << "the task in the pane";
    ASSERT_TRUE(WaitPage(page.run.main, "Audio aufzeichnen", kGuardMs));
    EXPECT_TRUE(uid::WaitUntil([&] { return count() >= 1; }, kGuardMs)) << "capturing again";
    CloseProgram(page.run);
}
