// The internet radio in the real Sonvix2.exe, driven from outside by messages (run by
// radio_program.sh against icecast2 on loopback): a station added by URL (32808), played by
// a double click on its row, its stream format, title label and the main window's
// caption; per-title recording (32805) and its stop (32806, Yes); save-title (1212); the Ogg
// mount likewise; closing while recording: No keeps recording (the file grows), Yes ends the
// program. The script checks the files afterwards.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "RadioFormResource.h"
#include "svrun.h"
#include "uidriver.h"

namespace {

const char kUserKey[] = "Software\\Morvent\\Sonvix2";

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

HWND FindChild(HWND parent, int id)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c))
            continue;
        if (GetDlgCtrlID(c) == id)
            return c;
        if (HWND d = FindChild(c, id))
            return d;
    }
    return nullptr;
}

std::string Text(HWND wnd)
{
    char buf[1024] = "";
    SendMessageTimeoutA(wnd, WM_GETTEXT, sizeof buf, LPARAM(buf), SMTO_ABORTIFHUNG, 5000, nullptr);
    return buf;
}

// The station list of the other process: texts and rectangles through a buffer in its memory.
class RemoteList {
public:
    RemoteList(HWND list, DWORD processId) : m_list(list)
    {
        m_process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
        if (m_process != nullptr)
            m_remote = static_cast<char*>(
                VirtualAllocEx(m_process, nullptr, kSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    ~RemoteList()
    {
        if (m_remote != nullptr)
            VirtualFreeEx(m_process, m_remote, 0, MEM_RELEASE);
        if (m_process != nullptr)
            CloseHandle(m_process);
    }
    bool Ok() const { return m_remote != nullptr; }
    int Count() const { return int(Send(LVM_GETITEMCOUNT, 0, 0)); }
    int Selected() const { return int(Send(LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); }
    std::string Cell(int row, int column) const
    {
        LVITEMA item = {};
        item.iSubItem = column;
        item.pszText = m_remote + sizeof item;
        item.cchTextMax = int(kSize - sizeof item);
        if (!WriteProcessMemory(m_process, m_remote, &item, sizeof item, nullptr))
            return {};
        const int n = int(Send(LVM_GETITEMTEXTA, WPARAM(row), LPARAM(m_remote)));
        std::string text(size_t(n > 0 ? n : 0), '\0');
        if (n > 0)
            ReadProcessMemory(m_process, m_remote + sizeof item, text.data(), size_t(n), nullptr);
        return text;
    }
    // The row's cells joined by "|".
    std::string Row(int row) const
    {
        std::string all;
        for (int c = 0; c < 8; ++c)
            all += Cell(row, c) + "|";
        return all;
    }
    RECT ItemRect(int row) const
    {
        RECT rc = {LVIR_LABEL, 0, 0, 0};
        WriteProcessMemory(m_process, m_remote, &rc, sizeof rc, nullptr);
        Send(LVM_GETITEMRECT, WPARAM(row), LPARAM(m_remote));
        ReadProcessMemory(m_process, m_remote, &rc, sizeof rc, nullptr);
        return rc;
    }
    // A double click on the row, as the mouse would give it.
    void DoubleClick(int row) const
    {
        const RECT rc = ItemRect(row);
        const LPARAM at = MAKELPARAM(rc.left + 4, (rc.top + rc.bottom) / 2);
        PostMessageA(m_list, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(m_list, WM_LBUTTONUP, 0, at);
        PostMessageA(m_list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        PostMessageA(m_list, WM_LBUTTONUP, 0, at);
    }

private:
    LRESULT Send(UINT msg, WPARAM wp, LPARAM lp) const
    {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(m_list, msg, wp, lp, SMTO_ABORTIFHUNG, 5000, &result);
        return LRESULT(result);
    }
    static constexpr size_t kSize = 4096;
    HWND m_list;
    HANDLE m_process = nullptr;
    char* m_remote = nullptr;
};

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

// A running program; ended (closed, else terminated) when the test leaves.
struct Running {
    svrun::Process process;
    HWND main = nullptr;
    ~Running()
    {
        if (process.Running()) {
            if (main)
                PostMessageA(main, WM_CLOSE, 0, 0);
            if (HWND box = svrun::WaitDialog(process.id, 3000))
                svrun::PressButton(box, "Ja");
            if (!process.WaitExit(15000))
                TerminateProcess(process.handle, 97);
        }
        process.Close();
    }
};

// A dialog of the process whose caption or text holds `part`, waited for up to 20 s.
HWND WaitDialogWith(DWORD processId, const std::string& part)
{
    HWND found = nullptr;
    uid::WaitUntil(
        [&] {
            HWND d = svrun::WaitDialog(processId, 200);
            if (d == nullptr)
                return false;
            char caption[256] = "";
            GetWindowTextA(d, caption, sizeof caption);
            if (std::string(caption).find(part) == std::string::npos &&
                svrun::DialogText(d).find(part) == std::string::npos)
                return false;
            found = d;
            return true;
        },
        20000);
    return found;
}

class RadioProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_mp3 = Env("SV_RADIO_MP3_128");
        m_ogg = Env("SV_RADIO_OGG");
        m_out = Env("SV_RADIO_OUT");
        ASSERT_FALSE(m_mp3.empty() || m_ogg.empty() || m_out.empty()) << "run through radio_program.sh";
        const std::string settings = std::string(kUserKey) + "\\Settings";
        SetDword(settings, "FirstTimeRun", 0);
        SetDword(settings, "UpdateCheck", 0);
        SetString(settings, "MusicFolder", m_out);
        SetDword(settings, "PathNaming", 1);
    }

    // Starts the program on the radio task; the page's list, its window and the page.
    void Start(Running& r)
    {
        r.process = svrun::Start({"/f0"});
        ASSERT_NE(r.process.handle, nullptr);
        r.main = svrun::WaitMainWindow(r.process.id, 30000);
        ASSERT_NE(r.main, nullptr) << "main window";
        // The MP3 warning (no encoder beside the program) is answered when it comes.
        if (HWND box = svrun::WaitDialog(r.process.id, 2000))
            svrun::PressButton(box, "OK");
        ASSERT_TRUE(uid::WaitUntil([&] { return (m_list = FindChild(r.main, IDC_RADIO_LIST)) != nullptr; }, 20000))
            << "the radio page's station list";
        m_page = GetParent(m_list);
        m_pid = r.process.id;
    }

    // 32808 through the add dialog: the row is added and selected; its index.
    int AddStation(const RemoteList& list, const std::string& url)
    {
        const int before = list.Count();
        PostMessageA(m_page, WM_COMMAND, ID_RADIO_ADD_URL, 0);
        HWND dlg = WaitDialogWith(m_pid, "Sender hinzuf\xFC" "gen");
        EXPECT_NE(dlg, nullptr) << "add dialog";
        if (dlg == nullptr)
            return -1;
        HWND edit = GetDlgItem(dlg, IDC_ADD_URL);
        SendMessageTimeoutA(edit, WM_SETTEXT, 0, LPARAM(url.c_str()), SMTO_ABORTIFHUNG, 5000, nullptr);
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(uid::WaitUntil([&] { return list.Count() == before + 1; }, 10000)) << "row added";
        const int row = list.Selected();
        EXPECT_GE(row, 0) << "selected";
        if (row >= 0) {
            EXPECT_NE(list.Row(row).find(url), std::string::npos) << list.Row(row);
        }
        return row;
    }

    // Double click: connected (1228), which the info label shows with the stream's format. (The
    // status "Verbindung aufgebaut." goes to the row's status cell only while the station
    // records; radio_form_live reads it from the entry.)
    void PlayRow(const RemoteList& list, int row, const std::string& format)
    {
        list.DoubleClick(row);
        EXPECT_TRUE(uid::WaitUntil([&] { return Label(IDC_RADIO_INFO).find(format) != std::string::npos; }, 20000))
            << "info label '" << Label(IDC_RADIO_INFO) << "', row " << list.Row(row);
    }

    std::string Label(int id) const
    {
        HWND c = FindChild(m_page, id);
        return c != nullptr ? Text(c) : std::string("<no control>");
    }

    // 32806 and Yes to the question.
    void StopRecording(const RemoteList& list, int row)
    {
        PostMessageA(m_page, WM_COMMAND, ID_RADIO_STOP_RECORD, 0);
        HWND box = WaitDialogWith(m_pid, "Aufzeichnung");
        ASSERT_NE(box, nullptr) << "question before the stop";
        ASSERT_TRUE(svrun::PressButton(box, "Ja"));
        EXPECT_TRUE(uid::WaitUntil([&] { return list.Row(row).find("Speichere: ") == std::string::npos; }, 15000))
            << list.Row(row);
    }

    std::string m_mp3, m_ogg, m_out;
    HWND m_list = nullptr;
    HWND m_page = nullptr;
    DWORD m_pid = 0;
};

}  // namespace

TEST_F(RadioProgram, PlayTitleRecordAndCloseWhileRecording)
{
    Running r;
    ASSERT_NO_FATAL_FAILURE(Start(r));
    RemoteList list(m_list, m_pid);
    ASSERT_TRUE(list.Ok());

    // The Ogg mount: added, played, its title shown, recorded per title and stopped.
    const int oggRow = AddStation(list, m_ogg);
    ASSERT_GE(oggRow, 0);
    PlayRow(list, oggRow, " Kbit/s , 2 Kanal/Kan\xE4le, 44100 Hz");
    EXPECT_TRUE(uid::WaitUntil([&] { return Label(IDC_RADIO_TITLE).find("Ogg Song") != std::string::npos; }, 20000))
        << "Ogg title '" << Label(IDC_RADIO_TITLE) << "'";
    PostMessageA(m_page, WM_COMMAND, ID_RADIO_RECORD, 0);
    EXPECT_TRUE(uid::WaitUntil([&] { return list.Row(oggRow).find("Speichere: ") != std::string::npos; }, 15000))
        << list.Row(oggRow);
    uid::PumpFor(13000);  // the chain's titles last 4 s each
    StopRecording(list, oggRow);

    // The MP3 mount: played (the Ogg station stops), format, title and caption.
    const int row = AddStation(list, m_mp3);
    ASSERT_GE(row, 0);
    PlayRow(list, row, "128 Kbit/s , 2 Kanal/Kan\xE4le, 44100 Hz");
    EXPECT_TRUE(uid::WaitUntil([&] { return Label(IDC_RADIO_TITLE).rfind("Station Artist ", 0) == 0; }, 15000))
        << "title '" << Label(IDC_RADIO_TITLE) << "'";
    EXPECT_TRUE(uid::WaitUntil(
        [&] {
            char caption[512] = "";
            GetWindowTextA(r.main, caption, sizeof caption);
            return std::string(caption) == "Sonvix 2 - " + Label(IDC_RADIO_TITLE);
        },
        5000))
        << "caption follows the title";

    // 32805 over three titles (2.5 s each), then 32806 with Yes.
    PostMessageA(m_page, WM_COMMAND, ID_RADIO_RECORD, 0);
    EXPECT_TRUE(uid::WaitUntil([&] { return list.Row(row).find("Speichere: ") != std::string::npos; }, 15000))
        << list.Row(row);
    uid::PumpFor(11000);
    StopRecording(list, row);

    // Save-title (1212): one more file once the title ends.
    HWND saveTitle = FindChild(m_page, IDC_RADIO_SAVE_TITLE);
    ASSERT_NE(saveTitle, nullptr);
    EXPECT_TRUE(uid::WaitUntil([&] { return IsWindowEnabled(saveTitle) != FALSE; }, 10000)) << "save-title offered";
    const size_t filesBefore = CountFiles(m_out);
    PostMessageA(m_page, WM_COMMAND, MAKEWPARAM(IDC_RADIO_SAVE_TITLE, BN_CLICKED), LPARAM(saveTitle));
    EXPECT_TRUE(uid::WaitUntil([&] { return CountFiles(m_out) > filesBefore; }, 15000)) << "saved title file";
    uid::PumpFor(4000);  // the saved title ends and its file is finished

    // Closing while recording: No keeps it recording (the files grow), Yes ends the program.
    PostMessageA(m_page, WM_COMMAND, ID_RADIO_RECORD, 0);
    EXPECT_TRUE(uid::WaitUntil([&] { return list.Row(row).find("Speichere: ") != std::string::npos; }, 15000))
        << list.Row(row);
    EXPECT_TRUE(uid::CaptureWindow(r.main, false).SavePng(uid::ArtifactPath("radio_program.png")));
    PostMessageA(r.main, WM_CLOSE, 0, 0);
    HWND box = WaitDialogWith(m_pid, "Es wird momentan noch aufgezeichnet.");
    ASSERT_NE(box, nullptr) << "close question";
    ASSERT_TRUE(svrun::PressButton(box, "Nein"));
    EXPECT_TRUE(uid::WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 10000));
    const ULONGLONG size = TotalSize(m_out);
    EXPECT_TRUE(uid::WaitUntil([&] { return TotalSize(m_out) > size + 32000; }, 10000)) << "recording goes on";
    EXPECT_TRUE(r.process.Running());
    EXPECT_NE(list.Row(row).find("Speichere: "), std::string::npos) << list.Row(row);

    uid::PumpFor(3000);
    PostMessageA(r.main, WM_CLOSE, 0, 0);
    box = WaitDialogWith(m_pid, "Es wird momentan noch aufgezeichnet.");
    ASSERT_NE(box, nullptr) << "close question again";
    ASSERT_TRUE(svrun::PressButton(box, "Ja"));
    DWORD code = 0x7FFFFFFF;
    EXPECT_TRUE(r.process.WaitExit(30000, &code)) << "the program ends";
    EXPECT_EQ(code, 0u);
}
