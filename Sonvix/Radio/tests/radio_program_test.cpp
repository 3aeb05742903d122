// The internet radio in the real Sonvix2.exe as a user meets it, run by radio_program.sh
// against icecast2 on loopback (an MP3 mount whose title changes every 2.5 s, one whose title
// stays, an Ogg mount of three chained titles) and three servers that are no station (an HTML
// page, a refused port, a silent one). Every step is real input: toolbar buttons found by their tool tips, the
// station list's rows, the dialogs' buttons, keys. The script checks the recorded files.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "program_test_util.h"
#include "radio_program_driver.h"

using namespace radioprog;

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

void SetDword(const std::string& path, const char* name, DWORD value)
{
    RegSetKeyValueA(HKEY_CURRENT_USER, path.c_str(), name, REG_DWORD, &value, sizeof value);
}

void SetString(const std::string& path, const char* name, const std::string& value)
{
    RegSetKeyValueA(HKEY_CURRENT_USER, path.c_str(), name, REG_SZ, value.c_str(), DWORD(value.size() + 1));
}

// Files below a folder (recursively) with their sizes.
void ListFiles(const std::string& folder, std::vector<std::pair<std::string, ULONGLONG>>* out)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(folder + "\\" + name, out);
        else
            out->emplace_back(folder + "\\" + name, (ULONGLONG(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

size_t CountFiles(const std::string& folder)
{
    std::vector<std::pair<std::string, ULONGLONG>> files;
    ListFiles(folder, &files);
    return files.size();
}

ULONGLONG TotalSize(const std::string& folder)
{
    std::vector<std::pair<std::string, ULONGLONG>> files;
    ListFiles(folder, &files);
    ULONGLONG total = 0;
    for (const auto& f : files)
        total += f.second;
    return total;
}

std::string ReadAll(const std::string& path)
{
    std::string data;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return data;
    char buf[65536];
    DWORD n;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n)
        data.append(buf, n);
    CloseHandle(h);
    return data;
}

bool WriteAll(const std::string& path, const std::string& data)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    const BOOL ok = WriteFile(h, data.data(), DWORD(data.size()), &n, nullptr) && n == data.size();
    CloseHandle(h);
    return ok;
}

class RadioProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_mp3 = Env("SV_RADIO_MP3_128");
        m_ogg = Env("SV_RADIO_OGG");
        m_out = Env("SV_RADIO_OUT");
        ASSERT_FALSE(m_mp3.empty() || m_ogg.empty() || m_out.empty()) << "run through radio_program.sh";
        // A fresh profile past the first start's questions; the recordings go to the script's folder.
        RegDeleteTreeA(HKEY_CURRENT_USER, kUserKey);
        const std::string boxes = std::string(kUserKey) + "\\MessageBoxes";
        SetDword(boxes, "2458", IDOK);
        SetDword(boxes, "2459", IDOK);
        const std::string settings = std::string(kUserKey) + "\\Settings";
        SetDword(settings, "FirstTimeRun", 0);
        SetDword(settings, "UpdateCheck", 0);
        SetString(settings, "MusicFolder", m_out + "\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        CreateDirectoryA((m_out + "\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str(),
                         nullptr);
        SetDword(settings, "PathNaming", 1);
        const std::string list = StationListPath();
        if (!list.empty())
            DeleteFileA(list.c_str());
    }

    std::string Folder() const
    {
        return m_out + "\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // Plays the row by a double click; the info label shows the stream's format.
    void Play(Program& p, int row, const std::string& format)
    {
        ASSERT_TRUE(p.DoubleClickRow(row));
        EXPECT_TRUE(
            uid::WaitUntil([&] { return p.Label(IDC_RADIO_INFO).find(format) != std::string::npos; }, kReactGuardMs))
            << "info label '" << p.Label(IDC_RADIO_INFO) << "'";
    }

    // The record button on the selected row; its status shows that it saves.
    void Record(Program& p, int row)
    {
        ASSERT_TRUE(p.ClickRow(row));
        ASSERT_TRUE(p.ClickTool("Aufzeichnung starten"));
        EXPECT_TRUE(uid::WaitUntil([&] { return p.Cell(row, 0).find("Speichere: ") == 0; }, kReactGuardMs))
            << "status '" << p.Cell(row, 0) << "'";
    }

    // The stop button and "Ja" to its question.
    void StopRecording(Program& p, int row)
    {
        ASSERT_TRUE(p.ClickRow(row));
        ASSERT_TRUE(p.ClickTool("Aufzeichnung stoppen"));
        EXPECT_NE(p.Answer("Wollen Sie die Aufzeichnung abbrechen?", "Ja"), "");
        EXPECT_TRUE(
            uid::WaitUntil([&] { return p.Cell(row, 0).find("Speichere: ") == std::string::npos; }, kReactGuardMs))
            << p.Cell(row, 0);
    }

    std::string m_mp3, m_ogg, m_out;
};

}  // namespace

// A station added by "+", played by a double click, recorded over three title changes and
// stopped; the Ogg mount likewise (its server's name becomes the station's name); save-title;
// closing while recording: "Nein" keeps recording, "Ja" ends the program.
TEST_F(RadioProgram, RecordsTitlesByRealInput)
{
    Program p;
    ASSERT_NO_FATAL_FAILURE(p.Start());
    // Started as its task, the page fills the main window: the page reaches the right edge of
    // the main window's client area (less its frame), and the list the page's right edge (less
    // the template's margin), however wide the window is. The template alone is about 575
    // pixels wide, the window 800.
    {
        RECT frame{}, page{}, placed{}, list{};
        GetClientRect(p.main, &frame);
        GetClientRect(p.page, &page);
        GetWindowRect(p.page, &placed);
        MapWindowPoints(nullptr, p.main, reinterpret_cast<POINT*>(&placed), 2);
        GetWindowRect(p.list, &list);
        MapWindowPoints(nullptr, p.page, reinterpret_cast<POINT*>(&list), 2);
        uid::CaptureWindow(p.main, false).SavePng(uid::ArtifactPath("radio_program_start.png"));
        EXPECT_LE(placed.left, 16) << "page starts at " << placed.left;
        EXPECT_GE(placed.right, frame.right - 16) << "page ends at " << placed.right << " of " << frame.right;
        EXPECT_GE(list.right, page.right - 24) << "list ends at " << list.right << " of " << page.right;
    }

    const int ogg = p.AddStation(m_ogg);
    ASSERT_GE(ogg, 0);
    Play(p, ogg, " Kbit/s , 2 Kanal/Kan\xE4le, 44100 Hz");
    EXPECT_TRUE(
        uid::WaitUntil([&] { return p.Label(IDC_RADIO_TITLE).find("Ogg Song") != std::string::npos; }, kReactGuardMs))
        << "Ogg title '" << p.Label(IDC_RADIO_TITLE) << "'";
    EXPECT_TRUE(uid::WaitUntil([&] { return p.Cell(ogg, 1) == "Ogg Testradio"; }, kReactGuardMs))
        << "the server's name, not the address: '" << p.Cell(ogg, 1) << "'";
    ASSERT_NO_FATAL_FAILURE(Record(p, ogg));
    uid::PumpFor(13000);  // the chain's titles last 4 s each
    ASSERT_NO_FATAL_FAILURE(StopRecording(p, ogg));

    const int mp3 = p.AddStation(m_mp3);
    ASSERT_GE(mp3, 0);
    Play(p, mp3, "128 Kbit/s , 2 Kanal/Kan\xE4le, 44100 Hz");
    EXPECT_TRUE(
        uid::WaitUntil([&] { return p.Label(IDC_RADIO_TITLE).rfind("Station Artist ", 0) == 0; }, kReactGuardMs))
        << "title '" << p.Label(IDC_RADIO_TITLE) << "'";
    EXPECT_TRUE(uid::WaitUntil(
        [&] {
            char caption[512] = "";
            GetWindowTextA(p.main, caption, sizeof caption);
            return std::string(caption) == "Sonvix 2 - " + p.Label(IDC_RADIO_TITLE);
        },
        kReactGuardMs))
        << "caption follows the title";

    // Recorded over three title changes (they come every 2.5 s).
    ASSERT_NO_FATAL_FAILURE(Record(p, mp3));
    std::vector<std::string> titles{p.Label(IDC_RADIO_TITLE)};
    EXPECT_TRUE(uid::WaitUntil(
        [&] {
            if (p.Label(IDC_RADIO_TITLE) != titles.back())
                titles.push_back(p.Label(IDC_RADIO_TITLE));
            return titles.size() >= 4;
        },
        kReactGuardMs))
        << titles.size() - 1 << " title changes";
    uid::PumpFor(1000);
    ASSERT_NO_FATAL_FAILURE(StopRecording(p, mp3));

    // Save-title (1212): one more file once the title ends.
    HWND saveTitle = FindChild(p.page, IDC_RADIO_SAVE_TITLE);
    ASSERT_NE(saveTitle, nullptr);
    EXPECT_TRUE(uid::WaitUntil([&] { return IsWindowEnabled(saveTitle) != FALSE; }, kReactGuardMs))
        << "save-title offered";
    const size_t filesBefore = CountFiles(Folder());
    ASSERT_TRUE(ClickCenter(saveTitle));
    EXPECT_TRUE(uid::WaitUntil([&] { return CountFiles(Folder()) > filesBefore; }, kReactGuardMs))
        << "saved title file";
    uid::PumpFor(4000);  // the saved title ends and its file is finished

    // Closing while recording: "Nein" keeps it recording (the files grow), "Ja" ends the program.
    ASSERT_NO_FATAL_FAILURE(Record(p, mp3));
    EXPECT_TRUE(uid::CaptureWindow(p.main, false).SavePng(uid::ArtifactPath("radio_program.png")));
    ASSERT_TRUE(uid::Activate(p.main, kReactGuardMs));
    ASSERT_TRUE(uid::Key(VK_F4, {VK_MENU}));
    EXPECT_NE(p.Answer("Es wird momentan noch aufgezeichnet.", "Nein"), "") << "close question";
    const ULONGLONG size = TotalSize(Folder());
    EXPECT_TRUE(uid::WaitUntil([&] { return TotalSize(Folder()) > size + 32000; }, kReactGuardMs))
        << "recording goes on";
    EXPECT_TRUE(p.process.Running());
    uid::PumpFor(3000);
    ASSERT_TRUE(uid::Activate(p.main, kReactGuardMs));
    ASSERT_TRUE(uid::Key(VK_F4, {VK_MENU}));
    EXPECT_NE(p.Answer("Es wird momentan noch aufgezeichnet.", "Ja"), "") << "close question again";
    DWORD code = 0x7FFFFFFF;
    EXPECT_TRUE(p.process.WaitExit(kReactGuardMs, &code)) << "the program ends";
    EXPECT_EQ(code, 0u);
}

namespace {

// The schedule dialog, opened by the page's "Ändern..." beside "Planer:".
HWND OpenSchedule(const Program& p)
{
    EXPECT_TRUE(ClickCenter(FindChild(p.page, IDC_RADIO_SCHED_CHANGE)));
    return p.WaitDialog("Zeitplan");
}

bool Checked(HWND dlg, int id) { return Send(GetDlgItem(dlg, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }

SYSTEMTIME Later(int seconds)
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER t{{ft.dwLowDateTime, ft.dwHighDateTime}};
    t.QuadPart += ULONGLONG(seconds) * 10000000ull;
    ft = {t.LowPart, t.HighPart};
    FILETIME local;
    FileTimeToLocalFileTime(&ft, &local);
    SYSTEMTIME st;
    FileTimeToSystemTime(&local, &st);
    return st;
}

}  // namespace

// The schedule dialog by real clicks: a mode button checks itself alone and enables its
// controls at once. A quick recording stops by itself; the planner, set to start a minute
// ahead, records its station from then until its end and shows "Gestoppt" afterwards.
TEST_F(RadioProgram, ScheduleRecordsByItself)
{
    Program p;
    ASSERT_NO_FATAL_FAILURE(p.Start());
    const int ogg = p.AddStation(m_ogg);
    const int mp3 = p.AddStation(m_mp3);
    ASSERT_GE(ogg, 0);
    ASSERT_GE(mp3, 0);

    // Quick recording of 12 s.
    HWND dlg = OpenSchedule(p);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(Checked(dlg, IDC_SCHED_OFF));
    ASSERT_TRUE(ClickCenter(GetDlgItem(dlg, IDC_SCHED_QUICK)));
    EXPECT_TRUE(uid::WaitUntil([&] { return Checked(dlg, IDC_SCHED_QUICK); }, kReactGuardMs));
    EXPECT_FALSE(Checked(dlg, IDC_SCHED_OFF));
    EXPECT_TRUE(Enabled(dlg, IDC_SCHED_QUICK_TIME));
    EXPECT_FALSE(Enabled(dlg, IDC_SCHED_SOURCE));
    ASSERT_TRUE(SetPickerTime(p.pid, GetDlgItem(dlg, IDC_SCHED_QUICK_TIME), 0, 0, 12));
    ASSERT_TRUE(p.ClickButton(dlg, "OK"));
    EXPECT_TRUE(uid::WaitUntil([&] { return !IsWindow(dlg); }, kReactGuardMs));
    EXPECT_TRUE(uid::WaitUntil(
        [&] { return p.Label(IDC_RADIO_SCHED_TEXT) == "Schnellaufzeichnung f\xFCr 00:00:12 (Std:Min:Sek)."; },
        kReactGuardMs))
        << p.Label(IDC_RADIO_SCHED_TEXT);
    ASSERT_NO_FATAL_FAILURE(Record(p, ogg));
    const DWORD quickStart = GetTickCount();
    EXPECT_TRUE(uid::WaitUntil([&] { return p.Cell(ogg, 0) == "Gestoppt"; }, kReactGuardMs))
        << "the quick recording stops by itself: '" << p.Cell(ogg, 0) << "'";
    EXPECT_GE(GetTickCount() - quickStart, 9000u) << "not before its time";

    // The planner: arrow keys move between the mode buttons, each alone checked.
    dlg = OpenSchedule(p);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(Checked(dlg, IDC_SCHED_QUICK));
    ASSERT_TRUE(ClickCenter(GetDlgItem(dlg, IDC_SCHED_OFF)));
    ASSERT_TRUE(uid::Key(VK_DOWN));
    EXPECT_TRUE(uid::WaitUntil([&] { return Checked(dlg, IDC_SCHED_QUICK); }, kReactGuardMs));
    EXPECT_FALSE(Checked(dlg, IDC_SCHED_OFF));
    ASSERT_TRUE(uid::Key(VK_DOWN));
    EXPECT_TRUE(uid::WaitUntil([&] { return Checked(dlg, IDC_SCHED_PLANNER); }, kReactGuardMs));
    EXPECT_FALSE(Checked(dlg, IDC_SCHED_QUICK));
    EXPECT_FALSE(Checked(dlg, IDC_SCHED_OFF));
    for (int id : {IDC_SCHED_SOURCE, IDC_SCHED_START_DATE, IDC_SCHED_START_TIME, IDC_SCHED_END_DATE, IDC_SCHED_END_TIME})
        EXPECT_TRUE(Enabled(dlg, id)) << id;
    EXPECT_FALSE(Enabled(dlg, IDC_SCHED_QUICK_TIME));
    // A click on "Planer" itself keeps it the only one checked.
    ASSERT_TRUE(ClickCenter(GetDlgItem(dlg, IDC_SCHED_PLANNER)));
    EXPECT_TRUE(Checked(dlg, IDC_SCHED_PLANNER));
    EXPECT_FALSE(Checked(dlg, IDC_SCHED_OFF));
    ASSERT_TRUE(ChooseInCombo(GetDlgItem(dlg, IDC_SCHED_SOURCE), p.Cell(mp3, 1)));
    const SYSTEMTIME start = Later(60), end = Later(90);
    ASSERT_EQ(start.wDay, end.wDay) << "not across midnight";
    // The dates too: the dialog proposes an end an hour after the start, which is tomorrow
    // from 23:00 on.
    ASSERT_TRUE(SetPickerDate(p.pid, GetDlgItem(dlg, IDC_SCHED_START_DATE), start));
    ASSERT_TRUE(SetPickerTime(p.pid, GetDlgItem(dlg, IDC_SCHED_START_TIME), start.wHour, start.wMinute, start.wSecond));
    ASSERT_TRUE(SetPickerDate(p.pid, GetDlgItem(dlg, IDC_SCHED_END_DATE), end));
    ASSERT_TRUE(SetPickerTime(p.pid, GetDlgItem(dlg, IDC_SCHED_END_TIME), end.wHour, end.wMinute, end.wSecond));
    RECT dlgRect{};
    GetWindowRect(dlg, &dlgRect);
    ASSERT_TRUE(p.ClickButton(dlg, "OK"));
    EXPECT_TRUE(uid::WaitUntil([&] { return !IsWindow(dlg); }, kReactGuardMs));
    EXPECT_TRUE(uid::WaitUntil([&] { return p.Label(IDC_RADIO_SCHED_TEXT).rfind("Von ", 0) == 0; }, kReactGuardMs))
        << p.Label(IDC_RADIO_SCHED_TEXT);
    EXPECT_NE(p.Label(IDC_RADIO_SCHED_TEXT).find(m_mp3), std::string::npos) << p.Label(IDC_RADIO_SCHED_TEXT);
    // What the dialog covered is the page again (compared with the page drawn anew). Each
    // picture is taken once the program has caught up with its painting: two pictures in a row
    // agree where the dialog was, each taken after the program answered a message (it paints
    // when nothing else waits); on a busy machine that can take many seconds.
    RECT main{};
    GetWindowRect(p.main, &main);
    const auto differ = [&](const uid::Image& a, const uid::Image& b) {
        int n = 0;
        for (int y = std::max(dlgRect.top, main.top); y < std::min(dlgRect.bottom, main.bottom); ++y)
            for (int x = std::max(dlgRect.left, main.left); x < std::min(dlgRect.right, main.right); ++x)
                n += a.At(x - main.left, y - main.top) != b.At(x - main.left, y - main.top);
        return n;
    };
    const auto steady = [&](uid::Image* shot) {
        uid::Image last;
        return uid::WaitUntil(
            [&] {
                DWORD_PTR result = 0;
                if (!SendMessageTimeoutA(p.main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result))
                    return false;
                *shot = uid::CaptureWindow(p.main, false);
                const bool same = !shot->Empty() && shot->width == last.width && shot->height == last.height &&
                                  differ(*shot, last) == 0;
                last = *shot;
                return same;
            },
            kReactGuardMs);
    };
    uid::Image after, redrawn;
    ASSERT_TRUE(steady(&after)) << "the page keeps still";
    RedrawWindow(p.main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ASSERT_TRUE(steady(&redrawn)) << "the page keeps still once drawn anew";
    EXPECT_LT(differ(after, redrawn), 200) << "the closed dialog stays painted on the page";
    after.SavePng(uid::ArtifactPath("radio_program_after_schedule.png"));

    // The planned minute: nothing before the start, then the station records, until its end.
    const size_t before = CountFiles(Folder());
    EXPECT_TRUE(uid::WaitUntil([&] { return p.Cell(mp3, 0).rfind("Speichere: ", 0) == 0; }, kReactGuardMs))
        << "the planner starts: '" << p.Cell(mp3, 0) << "'";
    const SYSTEMTIME began = Later(0);
    EXPECT_GE(began.wHour * 3600 + began.wMinute * 60 + began.wSecond + 1,
              start.wHour * 3600 + start.wMinute * 60 + start.wSecond)
        << "not before the start";
    EXPECT_TRUE(uid::WaitUntil([&] { return p.Cell(mp3, 0) == "Gestoppt"; }, kReactGuardMs))
        << "the planner ends: '" << p.Cell(mp3, 0) << "'";
    EXPECT_GT(CountFiles(Folder()), before);
    p.Close();
}

namespace {

// Seconds of sound in the whole MP3 frames of a file (also one being written): an ID3v2 tag
// skipped, frames walked from the first up to the first incomplete or foreign bytes.
double Mp3Seconds(const std::string& path)
{
    const std::string data = ReadAll(path);
    size_t at = 0;
    if (data.size() >= 10 && data.compare(0, 3, "ID3") == 0)
        at = 10 + ((size_t(data[6] & 0x7F) << 21) | (size_t(data[7] & 0x7F) << 14) | (size_t(data[8] & 0x7F) << 7) |
                   size_t(data[9] & 0x7F));
    static const int kbps[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    static const int hz[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    double seconds = 0;
    while (at + 4 <= data.size()) {
        const auto b = reinterpret_cast<const unsigned char*>(data.data() + at);
        const int version = (b[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0 || ((b[1] >> 1) & 3) != 1 || version == 1 || ((b[2] >> 2) & 3) == 3)
            break;  // only layer III
        const int rate = kbps[version == 3 ? 0 : 1][b[2] >> 4] * 1000, frequency = hz[version][(b[2] >> 2) & 3];
        if (rate == 0)
            break;
        const int samples = version == 3 ? 1152 : 576;
        const size_t length = size_t(samples / 8 * rate / frequency + ((b[2] >> 1) & 1));
        if (at + length > data.size())
            break;
        seconds += double(samples) / frequency;
        at += length;
    }
    return seconds;
}

}  // namespace

// The planner's window for a station has passed and the schedule stays "Planer" (as it does
// after a restart): one click on "Aufzeichnung starten" records that station until the user
// stops it, into one title file (the station's title stays).
TEST_F(RadioProgram, PastPlannerLeavesTheUsersRecording)
{
    const std::string url = Env("SV_RADIO_STEADY");
    ASSERT_FALSE(url.empty()) << "run through radio_program.sh";
    Program p;
    ASSERT_NO_FATAL_FAILURE(p.Start());
    const int row = p.AddStation(url);
    ASSERT_GE(row, 0);

    // The planner for the station, from two minutes to one minute ago.
    HWND dlg = OpenSchedule(p);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(ClickCenter(GetDlgItem(dlg, IDC_SCHED_PLANNER)));
    ASSERT_TRUE(uid::WaitUntil([&] { return Checked(dlg, IDC_SCHED_PLANNER); }, kReactGuardMs));
    ASSERT_TRUE(ChooseInCombo(GetDlgItem(dlg, IDC_SCHED_SOURCE), p.Cell(row, 1)));
    const SYSTEMTIME start = Later(-120), end = Later(-60);
    ASSERT_TRUE(SetPickerDate(p.pid, GetDlgItem(dlg, IDC_SCHED_START_DATE), start));
    ASSERT_TRUE(SetPickerTime(p.pid, GetDlgItem(dlg, IDC_SCHED_START_TIME), start.wHour, start.wMinute, start.wSecond));
    ASSERT_TRUE(SetPickerDate(p.pid, GetDlgItem(dlg, IDC_SCHED_END_DATE), end));
    ASSERT_TRUE(SetPickerTime(p.pid, GetDlgItem(dlg, IDC_SCHED_END_TIME), end.wHour, end.wMinute, end.wSecond));
    ASSERT_TRUE(p.ClickButton(dlg, "OK"));
    EXPECT_TRUE(uid::WaitUntil([&] { return !IsWindow(dlg); }, kReactGuardMs));
    EXPECT_TRUE(
        uid::WaitUntil([&] { return p.Label(IDC_RADIO_SCHED_TEXT).find(url) != std::string::npos; }, kReactGuardMs))
        << p.Label(IDC_RADIO_SCHED_TEXT);

    // One click records: ten seconds of sound in the title's file, and the row still says
    // that it saves. (Not played: a title file of a station that plays is a temporary copy
    // until the recording starts, and goes again when the recording stops within the title.)
    const std::string file = Folder() + "\\Steady Artist\\Steady Song.mp3";
    ASSERT_NO_FATAL_FAILURE(Record(p, row));
    double seconds = 0;
    EXPECT_TRUE(uid::WaitUntil([&] { return (seconds = Mp3Seconds(file)) >= 10; }, kReactGuardMs))
        << seconds << " s in " << file << ", row '" << p.Cell(row, 0) << "'";
    EXPECT_EQ(p.Cell(row, 0).rfind("Speichere: ", 0), 0u) << "still recording: '" << p.Cell(row, 0) << "'";
    ASSERT_NO_FATAL_FAILURE(StopRecording(p, row));
    p.Close();
}

// Right after a dialog closed, one click on the page's toolbar takes effect: the search button
// after the filter dialog, the list-update button after the online search, three times each.
TEST_F(RadioProgram, OneClickAfterADialogClosedTakesEffect)
{
    Program p;
    ASSERT_NO_FATAL_FAILURE(p.Start());
    const auto gone = [](HWND dlg) {
        return uid::WaitUntil([&] { return !IsWindow(dlg) || !IsWindowVisible(dlg); }, kReactGuardMs);
    };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(ClickCenter(FindChild(p.page, IDC_RADIO_FILTER_CHANGE)));
        HWND filter = p.WaitDialog("Filtereinstellungen bearbeiten");
        ASSERT_NE(filter, nullptr) << "the filter dialog";
        ASSERT_TRUE(p.ClickButton(filter, "OK"));
        ASSERT_TRUE(gone(filter));
        ASSERT_TRUE(p.ClickTool("Nach einem Sender suchen"));
        HWND search = p.WaitDialog("Sender suchen");
        ASSERT_NE(search, nullptr) << "one click on the search button right after the filter dialog";
        ASSERT_TRUE(p.ClickButton(search, "Schlie\xDF" "en"));
        ASSERT_TRUE(gone(search));

        ASSERT_TRUE(p.ClickTool("Online nach einem Sender suchen"));
        HWND online = p.WaitDialog("Online Suche");
        ASSERT_NE(online, nullptr) << "the online search";
        ASSERT_TRUE(p.ClickButton(online, "Schlie\xDF" "en"));
        ASSERT_TRUE(gone(online));
        ASSERT_TRUE(p.ClickTool("Senderliste via Internet aktualisieren"));
        HWND update = p.WaitDialog("Internetaktualisierung der Playliste");
        ASSERT_NE(update, nullptr) << "one click on the list-update button right after the online search";
        ASSERT_TRUE(p.ClickButton(update, "Abbrechen"));
        ASSERT_TRUE(gone(update));
    }
    p.Close();
}

// Addresses that are no station end with a German message in the info line: a web page, a
// refused connection, a server that says nothing (within its 20 s).
TEST_F(RadioProgram, AddressesThatAreNoStationEndWithAMessage)
{
    struct Case {
        const char* name;
        std::string url;
        const char* message;
    };
    const Case cases[] = {
        {"HTML page", Env("SV_RADIO_HTML"), "Unter dieser Adresse sendet kein Radiosender."},
        {"refused", Env("SV_RADIO_REFUSED"), nullptr},
        {"silent", Env("SV_RADIO_SILENT"), "Zeit\xFC" "berschreitung der Verbindung!"},
    };
    SetDword(std::string(kUserKey) + "\\Settings", "ReconnectCount", 0);
    Program p;
    ASSERT_NO_FATAL_FAILURE(p.Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.url.empty());
        const int row = p.AddStation(c.url);
        ASSERT_GE(row, 0);
        // The line keeps the previous station's last words until the new one starts.
        const std::string before = p.Label(IDC_RADIO_INFO);
        const DWORD start = GetTickCount();
        ASSERT_TRUE(p.DoubleClickRow(row));
        std::string info;
        // Its start is seen (the new station initialising or already past it); a failure in the
        // very words of the previous one cannot be told apart and only costs this wait.
        uid::WaitUntil([&] { return p.Label(IDC_RADIO_INFO) != before; }, 10000);
        // Initialisation, then the reason; never "Initialisierung..." for good.
        EXPECT_TRUE(uid::WaitUntil(
            [&] {
                info = p.Label(IDC_RADIO_INFO);
                return !info.empty() && info != " " && info != "Initialisierung...";
            },
            30000))
            << "info line '" << info << "'";
        EXPECT_LT(GetTickCount() - start, 30000u);
        if (c.message != nullptr) {
            EXPECT_EQ(info, c.message);
        } else {
            // The reason WinINet gives for a refused connection differs: any of the failures.
            EXPECT_TRUE(info == "Internetverbindung ausgefallen!" || info == "Der Sender ist nicht erreichbar." ||
                        info == "Radiosender momentan nicht verf\xFCgbar." ||
                        info == "Unter dieser Adresse sendet kein Radiosender.")
                << info;
        }
        uid::CaptureWindow(p.main, false).SavePng(uid::ArtifactPath(std::string("radio_program_") + c.name + ".png"));
    }
    p.Close();
}

// The station list's context menu opens by a right click on a row, by the menu key and by
// Shift+F10; through it a station joins a new favourite, and after a restart the favourite
// shows that station (and only it).
TEST_F(RadioProgram, ContextMenuPutsAStationIntoAFavourite)
{
    {
        Program p;
        ASSERT_NO_FATAL_FAILURE(p.Start());
        const int ogg = p.AddStation(m_ogg);
        const int mp3 = p.AddStation(m_mp3);
        ASSERT_GE(ogg, 0);
        ASSERT_GE(mp3, 0);
        // The menu key and Shift+F10 open it at the list; Escape closes it. The keys go out
        // once the list has the keyboard focus in the window in front (the add dialog that
        // just closed may still hold it), and once more when they reached no window.
        ASSERT_TRUE(p.ClickRow(ogg));
        const auto listHasFocus = [&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return GetForegroundWindow() == p.main &&
                   GetGUIThreadInfo(GetWindowThreadProcessId(p.list, nullptr), &info) && info.hwndFocus == p.list;
        };
        for (WORD shift : {WORD(0), WORD(VK_SHIFT)}) {
            SCOPED_TRACE(shift ? "Shift+F10" : "menu key");
            bool opened = false;
            for (int attempt = 0; attempt < 2 && !opened; ++attempt) {
                if (!uid::WaitUntil(listHasFocus, 30000)) {
                    ASSERT_TRUE(p.ClickRow(ogg));
                }
                ASSERT_TRUE(shift ? uid::Key(VK_F10, {VK_SHIFT}) : uid::Key(VK_APPS));
                opened = uid::WaitUntil([&] { return p.PopupMenu() != nullptr; }, 10000);
            }
            EXPECT_TRUE(opened) << "no menu";
            if (HWND menu = p.PopupMenu())
                uid::CaptureWindow(menu, false).SavePng(uid::ArtifactPath("radio_program_context_menu.png"));
            ASSERT_TRUE(uid::Key(VK_ESCAPE));
            EXPECT_TRUE(uid::WaitUntil([&] { return p.PopupMenu() == nullptr; }, kReactGuardMs));
        }
        // A right click on the MP3 row: "Zu Favoriten hinzufügen" > "Neuer Favorit...".
        ASSERT_TRUE(p.ClickRow(mp3, uid::Button::Right));
        ASSERT_TRUE(uid::WaitUntil([&] { return p.PopupMenu() != nullptr; }, kReactGuardMs))
            << "no menu on a right click";
        EXPECT_EQ(p.Selected(), mp3);
        // Its items: Wiedergeben, Wiedergabe beenden, Aufzeichnen, Aufzeichnung stoppen,
        // Zu Favoriten hinzufügen (the fifth).
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(uid::Key(VK_DOWN));
        ASSERT_TRUE(uid::Key(VK_RIGHT));
        ASSERT_TRUE(uid::Key(VK_RETURN));  // "Neuer Favorit..." is the submenu's first item
        HWND fav = p.WaitDialog("Favoriten verwalten");
        ASSERT_NE(fav, nullptr) << "the favourites dialog for a new favourite";
        uid::PumpFor(500);
        uid::CaptureScreen().SavePng(uid::ArtifactPath("radio_program_new_favourite.png"));
        ASSERT_TRUE(uid::Key(VK_RETURN));  // the proposed name
        ASSERT_TRUE(p.ClickButton(fav, "OK"));
        EXPECT_TRUE(uid::WaitUntil([&] { return !IsWindow(fav); }, kReactGuardMs));
        p.Close();
    }
    // After the restart: the favourite in the toolbar's selector shows only the MP3 station.
    Program p;
    ASSERT_NO_FATAL_FAILURE(p.Start());
    ASSERT_EQ(p.RowCount(), 2);
    HWND combo = nullptr;
    for (HWND c = GetWindow(p.toolbar, GW_CHILD); c && !combo; c = GetWindow(c, GW_HWNDNEXT))
        if (SendMessageA(c, CB_GETCOUNT, 0, 0) > 0)
            combo = c;
    ASSERT_NE(combo, nullptr) << "the favourites selector";
    uid::CaptureWindow(p.main, false).SavePng(uid::ArtifactPath("radio_program_restarted.png"));
    ASSERT_TRUE(ChooseInCombo(combo, "Neuer Favorit"));
    EXPECT_TRUE(uid::WaitUntil([&] { return p.RowCount() == 1; }, kReactGuardMs)) << p.RowCount() << " rows";
    EXPECT_EQ(Text(combo), "Neuer Favorit");
    EXPECT_EQ(p.Cell(0, 2), m_mp3);
    p.Close();
}

// Damaged, locked and special station lists, each met by a start and a close of the program:
// the user's bytes are still there afterwards (the list itself when it reads back exactly, else
// a copy beside it), and a list that could not be read brought one message.
TEST_F(RadioProgram, DamagedStationListsAreKept)
{
    // The program's own list, written by the program: two favourites, three stations, the
    // last one also carrying the search mark (bit 31).
    {
        Program p;
        ASSERT_NO_FATAL_FAILURE(p.Start());
        for (const std::string url : {"http://127.0.0.1:9/eins", "http://127.0.0.1:9/zwei", "http://127.0.0.1:9/drei"})
            p.AddStation(url);
        p.Close();
    }
    const std::string path = StationListPath();
    ASSERT_FALSE(path.empty());
    std::string good = ReadAll(path);
    ASSERT_NE(good.find("File3=http://127.0.0.1:9/drei"), std::string::npos) << good;
    const auto replaced = [](std::string text, const std::string& what, const std::string& with) {
        const size_t at = text.find(what);
        return at == std::string::npos ? text : text.replace(at, what.size(), with);
    };
    good = replaced(replaced(good, "numberofentries=0\r\n\r\n", "numberofentries=1\r\n\r\nFavorite1=Rock\r\n"),
                    "Favorites3=0", "Favorites3=2147483649");
    std::string garbage;
    for (int i = 0; i < 2000; ++i)
        garbage += char((i * 7919 + i / 7) & 0xFF);
    const std::string copy = path.substr(0, path.size() - 4) + " (Sicherung).pls";
    struct Case {
        const char* name;
        std::string text;
        bool damaged;  // a copy and a message; else the list reads back exactly
        bool locked;
    };
    const Case cases[] = {
        {"cut in the favourites", good.substr(0, good.find("Favorite1=") + 4), true, false},
        {"cut inside a station", good.substr(0, good.find("Genre2=") + 2), true, false},
        {"cut before the last station", good.substr(0, good.find("File3=")), true, false},
        {"garbage", garbage, true, false},
        {"a tab in a name", replaced(good, "Title2=", "Title2=Zwei\tund mehr"), true, false},
        {"locked by another process", good, false, true},
        {"search mark in the favourites", good, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA(copy.c_str());
        ASSERT_TRUE(WriteAll(path, c.text));
        HANDLE lock = c.locked ? CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                               : INVALID_HANDLE_VALUE;
        ASSERT_EQ(c.locked, lock != INVALID_HANDLE_VALUE);
        {
            Program p;
            const bool message = c.damaged || c.locked;
            ASSERT_NO_FATAL_FAILURE(p.Start());
            // Where no message is due, a short look for one.
            HWND box = p.WaitDialog("Senderliste", message ? kReactGuardMs : 3000);
            EXPECT_EQ(box != nullptr, message);
            if (box != nullptr) {
                const std::string text = svrun::DialogText(box);
                EXPECT_NE(text.find(path), std::string::npos) << text;
                if (c.damaged) {
                    EXPECT_NE(text.find(copy), std::string::npos) << text;
                }
                uid::CaptureWindow(box, false).SavePng(uid::ArtifactPath("radio_program_list_message.png"));
                ASSERT_TRUE(p.ClickButton(box, "OK"));
                ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(box); }, kReactGuardMs)) << "the message goes on OK";
            }
            if (lock != INVALID_HANDLE_VALUE) {
                // Let go while the program runs: a change does not write over it either.
                CloseHandle(lock);
                p.AddStation("http://127.0.0.1:9/neu");
                uid::PumpFor(2000);
            }
            p.Close();
        }
        if (c.damaged) {
            EXPECT_EQ(ReadAll(copy), c.text) << "the user's bytes beside the list";
        } else {
            EXPECT_EQ(ReadAll(path), c.text) << "the list as it was";
            EXPECT_EQ(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES);
        }
    }
}

// Seen in the first trial: the tasks pane's icons each of its own, the bandwidth of
// "Allgemein" on its first visit, the "Anzeigen" header of "Ansicht" in full.
TEST_F(RadioProgram, SettingsPagesAndPaneIcons)
{
    // Every task shown in the pane has a picture of its own, not one picture in other colours.
    const std::vector<std::vector<int>> icons = progtest::TaskIconPatterns();
    ASSERT_EQ(icons.size(), 20u);
    const int tasks[] = {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19};
    for (int a : tasks) {
        for (int b : tasks) {
            if (a < b) {
                EXPECT_NE(icons[size_t(a)], icons[size_t(b)]) << "tasks " << a << " and " << b;
            }
        }
    }

    // The first start shows "Allgemein": its bandwidth shows the setting (1000 kbit/s).
    Program p;
    ASSERT_NO_FATAL_FAILURE(p.Start(Program::kPlain));
    ASSERT_TRUE(
        uid::WaitUntil([&] { return svrun::VisiblePageHeader(p.main) == "Allgemeine Einstellungen"; }, kReactGuardMs))
        << svrun::VisiblePageHeader(p.main);
    HWND bandwidth = nullptr;
    ASSERT_TRUE(uid::WaitUntil([&] { return (bandwidth = FindChild(p.main, 1223)) != nullptr; }, kReactGuardMs));
    EXPECT_EQ(Text(bandwidth), "DSL (1000 Kbit)");
    uid::CaptureWindow(p.main, false).SavePng(uid::ArtifactPath("radio_program_general.png"));

    // "Ansicht": the column "Anzeigen" is wide enough for its header.
    ASSERT_TRUE(svrun::PostCommand(p.main, svrun::TaskCommand(14)));
    ASSERT_TRUE(
        uid::WaitUntil([&] { return svrun::VisiblePageHeader(p.main) == "Ansichtseinstellungen"; }, kReactGuardMs));
    HWND views = FindChild(p.main, 1090);
    ASSERT_NE(views, nullptr);
    Remote remote(p.pid, 64);
    ASSERT_TRUE(remote.Write(0, "Anzeigen", 9));
    const int text = int(Send(views, LVM_GETSTRINGWIDTHA, 0, LPARAM(remote.At(0))));
    EXPECT_GT(text, 0);
    EXPECT_GE(int(Send(views, LVM_GETCOLUMNWIDTH, 1, 0)), text + 12) << "the header's text is cut";
    uid::CaptureWindow(p.main, false).SavePng(uid::ArtifactPath("radio_program_views.png"));
    p.Close();
}
