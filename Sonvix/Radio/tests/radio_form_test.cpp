// The internet radio page on a real window: station events posted as copies (allocated as a
// station allocates them), command enabling through command UI, the music folder edit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <KwHttpRadio2.h>

#include "IRadioForm.h"
#include "RadioCommon.h"
#include "RadioFormHost.h"
#include "PlsFile.h"
#include "RadioStation.h"
#include "uidriver.h"

namespace {

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("RadioFormTest")
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\SonvixTest\\RadioFormTest");
        SetRegistryKey("SonvixTest");
    }
    ~TestApp() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\SonvixTest\\RadioFormTest"); }
};
TestApp theApp;

// The host records what the page tells the frame; message boxes answer from a queue.
class TestHost : public IRadioFormHost {
public:
    int MessageBox(UINT stringId, UINT) override
    {
        m_nLastBoxId = int(stringId);
        ++m_nBoxes;
        return m_nAnswer;
    }
    int m_nBoxes = 0;
    int m_nAnswer = IDNO;
};

void Pump()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
}

std::string TempDir(const char* name)
{
    char tmp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, tmp);
    std::string dir = std::string(tmp) + name + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// A copy of the record as the station's callback makes it (the page frees it with delete[]).
HttpRadioStationInfo* NewRecord(int code)
{
    auto* bytes = new BYTE[sizeof(HttpRadioStationInfo)];
    std::memset(bytes, 0, sizeof(HttpRadioStationInfo));
    auto* info = reinterpret_cast<HttpRadioStationInfo*>(bytes);
    info->nNotifyCode = code;
    return info;
}

class RadioFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetRadioFormHost(&m_host);
        // Three stations in the page's list file (the user data folder of the test prefix).
        const std::string folder = TempDir("radio_form_music");
        theApp.WriteProfileString("Settings", "MusicFolder", folder.c_str());
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, "Sonvix 2", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, 760,
                                     720, nullptr, nullptr));
        theApp.m_pMainWnd = &m_frame;
        m_form = new CIRadioForm;
        ASSERT_TRUE(m_form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 740, 680), &m_frame,
                                   AFX_IDW_PANE_FIRST));
        m_form->OnInitialUpdate();
        m_frame.ShowWindow(SW_SHOWNORMAL);
        CStationListCtrl& list = m_form->GetList();
        while (list.GetItemCount() > 0)
            list.DeleteRow(0);
        for (const char* url : {"http://127.0.0.1:9/a", "http://127.0.0.1:9/b", "http://127.0.0.1:9/c"})
            ASSERT_EQ(list.AddUrl(url), S_OK);
        Pump();
    }
    void TearDown() override
    {
        m_frame.DestroyWindow();
        theApp.m_pMainWnd = nullptr;
        Pump();
        SetRadioFormHost(nullptr);
    }

    RadioStation* Station(int row) { return m_form->GetList().GetStation(row, true); }
    void Post(HttpRadioStationInfo* info, RadioStation* station)
    {
        ASSERT_TRUE(
            ::PostMessageA(m_form->m_hWnd, WM_RADIO_EVENT, WPARAM(info), LPARAM(station ? station->GetId() : 0)));
        Pump();
    }
    CString Text(int id)
    {
        CString text;
        m_form->GetDlgItemText(id, text);
        return text;
    }

    TestHost m_host;
    CWnd m_frame;
    CIRadioForm* m_form = nullptr;
};

}  // namespace

TEST_F(RadioFormTest, ConnectTitleAndCaption)
{
    RadioStation* station = Station(0);
    station->SetStateForTest(TRUE, FALSE);
    m_form->SetCurrentStation(station);

    HttpRadioStationInfo* info = NewRecord(1228);
    std::strcpy(info->szStationName, "Radio Eins");
    std::strcpy(info->szContentType, "Audio/MPEG");
    std::strcpy(info->szGenre, "Pop");
    info->nBitrate = 128;
    info->nChannels = 2;
    info->nSampleRate = 44100;
    Post(info, station);
    EXPECT_EQ(station->GetStatusText(), "Verbindung aufgebaut.");
    EXPECT_EQ(Text(IDC_RADIO_INFO), "128 Kbit/s , 2 Kanal/Kan\xE4le, 44100 Hz");
    EXPECT_EQ(Text(IDC_RADIO_NAME), "Radio Eins");
    CStationListCtrl& list = m_form->GetList();
    EXPECT_EQ(list.GetItemText(1, 0), "Radio Eins");
    EXPECT_EQ(list.GetItemText(3, 0), "Pop");
    EXPECT_EQ(list.GetItemText(4, 0), "128");
    EXPECT_EQ(list.GetItemText(5, 0), "mp3");

    // A title: label, caption, tray state 1, save-title offered, history entry.
    info = NewRecord(1231);
    std::strcpy(info->szTags[0], "Artist");
    std::strcpy(info->szTags[1], "Title");
    info->bOutputActive = 1;
    Post(info, station);
    EXPECT_EQ(Text(IDC_RADIO_TITLE), "Artist - Title");
    EXPECT_EQ(m_host.m_strCaption, "Sonvix 2 - Artist - Title");
    CString caption;
    m_frame.GetWindowText(caption);
    EXPECT_EQ(caption, "Sonvix 2 - Artist - Title");
    EXPECT_EQ(m_host.GetTrayState(), 1);
    EXPECT_TRUE(m_form->IsSaveTitleAvailable());
    EXPECT_TRUE(m_form->GetDlgItem(IDC_RADIO_SAVE_TITLE)->IsWindowEnabled());
    EXPECT_EQ(m_host.m_strTip, "Gerade l\xE4uft: Artist - Title");
    ASSERT_EQ(m_form->GetHistory().size(), 1u);

    // "unknown - unknown" shows as unknown; a 200-character title gives a 127-character tip.
    struct TitleCase {
        std::string tag;
        std::string label;
        size_t tipLength;
    };
    const TitleCase cases[] = {
        {"unknown - unknown", "Unbekannt", strlen("Gerade l\xE4uft: Unbekannt")},
        {std::string(200, 'x'), std::string(200, 'x'), 127},
    };
    for (const TitleCase& c : cases) {
        info = NewRecord(1231);
        std::strcpy(info->szTags[1], c.tag.c_str());
        info->bOutputActive = 1;
        Post(info, station);
        EXPECT_EQ(std::string(Text(IDC_RADIO_TITLE)), c.label);
        EXPECT_EQ(size_t(m_host.m_strTip.GetLength()), c.tipLength) << c.tag;
    }

    // The page as the user sees it (looked at once), and the list's row colours: even rows
    // RGB(232,230,216), the selected row's text RGB(32,32,32) on the highlight colour.
    list.SelectOnly(1);
    CRect row0, row1;
    list.GetItemRect(0, &row0, LVIR_BOUNDS);
    list.GetItemRect(1, &row1, LVIR_BOUNDS);
    uid::Image shot;
    const bool painted = uid::WaitUntil(
        [&] {
            list.Invalidate();
            uid::PumpFor(50);
            shot = uid::CaptureWindow(list.m_hWnd);
            return shot.Count(uid::MakeRgb(232, 230, 216), 0, &row0) > 100 &&
                   shot.Count(uid::MakeRgb(32, 32, 32), 0, &row1) > 5;
        },
        uid::kHangGuardMs);
    EXPECT_TRUE(painted) << "even row / selected text colours";
    EXPECT_EQ(shot.Count(uid::MakeRgb(232, 230, 216), 0, &row1), 0);
    EXPECT_TRUE(uid::CaptureWindow(m_frame.m_hWnd, false).SavePng(uid::ArtifactPath("radio_form.png")));

    // No tags at all: "Unbekannt", and nothing to save.
    info = NewRecord(1231);
    info->bOutputActive = 1;
    Post(info, station);
    EXPECT_EQ(m_form->GetCurrentTitleText(), "Unbekannt");
    EXPECT_FALSE(m_form->IsSaveTitleAvailable());
    EXPECT_EQ(m_host.GetTrayState(), 0);

    // The stream's first title after the output started: the station now shows as playing.
    info = NewRecord(1227);
    std::strcpy(info->szTags[1], "Later Title");
    info->bOutputActive = 1;
    Post(info, station);
    EXPECT_EQ(m_form->GetCurrentTitleText(), "Later Title");
    EXPECT_TRUE(m_form->IsSaveTitleAvailable());
    EXPECT_EQ(m_host.GetTrayState(), 1);
}

// One station plays (the current one), another records beside it: each keeps its own title,
// format and status. The panel shows only the current station's; when the playing station's
// recording ends it still reads as connected, not "Gestoppt". A station name with a tab is
// kept with a space, as the station list file keeps it.
TEST_F(RadioFormTest, EachStationKeepsItsOwnState)
{
    RadioStation* ogg = Station(0);
    RadioStation* mp3 = Station(1);
    ogg->SetStateForTest(TRUE, FALSE);
    mp3->SetStateForTest(FALSE, TRUE);
    m_form->SetCurrentStation(ogg);
    const auto connect = [&](RadioStation* station, const char* name, int bitrate) {
        HttpRadioStationInfo* info = NewRecord(1228);
        std::strcpy(info->szStationName, name);
        info->nBitrate = bitrate;
        info->nChannels = 2;
        info->nSampleRate = 44100;
        Post(info, station);
    };
    const auto title = [&](RadioStation* station, const char* text) {
        HttpRadioStationInfo* info = NewRecord(1231);
        std::strcpy(info->szTags[1], text);
        info->bOutputActive = 1;
        Post(info, station);
    };
    connect(ogg, "Ogg\tTeststation", 112);
    title(ogg, "Ogg Song");
    connect(mp3, "MP3 Station", 128);
    title(mp3, "MP3 Song");
    HttpRadioStationInfo* info = NewRecord(1235);
    std::strcpy(info->szTags[1], "MP3 Song");
    Post(info, mp3);
    title(ogg, "Ogg Song 2");
    EXPECT_EQ(Text(IDC_RADIO_NAME), "Ogg Teststation");
    EXPECT_EQ(Text(IDC_RADIO_TITLE), "Ogg Song 2");
    EXPECT_EQ(Text(IDC_RADIO_INFO), "112 Kbit/s , 2 Kanal/Kan\xE4le, 44100 Hz");
    EXPECT_EQ(m_form->GetCurrentTitleText(), "Ogg Song 2");
    EXPECT_EQ(mp3->m_strCurrentTitle, "MP3 Song");
    EXPECT_EQ(mp3->m_strStreamInfo, "128 Kbit/s , 2 Kanal/Kan\xE4le, 44100 Hz");
    EXPECT_EQ(mp3->GetStatusText(), "Speichere: MP3 Song");
    EXPECT_EQ(ogg->GetStatusText(), "Verbindung aufgebaut.");

    // The playing station records, then its recording ends: it still plays and is connected.
    ogg->SetStateForTest(TRUE, TRUE);
    Post(NewRecord(1233), ogg);
    Post(NewRecord(1234), ogg);
    EXPECT_EQ(ogg->GetStatusText(), "Verbindung aufgebaut.");
    EXPECT_EQ(Text(IDC_RADIO_INFO), "112 Kbit/s , 2 Kanal/Kan\xE4le, 44100 Hz");
    // A station that only recorded reads "Gestoppt" when its recording ends.
    mp3->SetStateForTest(FALSE, FALSE);
    Post(NewRecord(1234), mp3);
    EXPECT_EQ(mp3->GetStatusText(), "Gestoppt");
    EXPECT_EQ(Text(IDC_RADIO_NAME), "Ogg Teststation");
}

TEST_F(RadioFormTest, NullAndDeletedStationsAreIgnored)
{
    RadioStation* station = Station(1);
    StationEntry* entry = station->GetEntry();
    const UINT oldId = station->GetId();
    // null station: the copy is freed, nothing else happens
    Post(NewRecord(1228), nullptr);
    // A station deleted after its event and its restart were posted (a release, then 1230), and
    // a new one made for the same entry (the heap may well give it the same address): the
    // late event and the restart belong to the old one and touch neither.
    HttpRadioStationInfo* info = NewRecord(1228);
    std::strcpy(info->szStationName, "Geloescht");
    ASSERT_TRUE(::PostMessageA(m_form->m_hWnd, WM_RADIO_EVENT, WPARAM(info), LPARAM(oldId)));
    ::PostMessageA(m_form->m_hWnd, WM_RADIO_RESTART_PLAYBACK, 0, LPARAM(oldId));
    delete station;
    EXPECT_EQ(entry->pStation, nullptr);
    RadioStation* again = new RadioStation(entry);
    EXPECT_NE(again->GetId(), oldId);
    entry->strStatus = "vorher";
    const DWORD start = ::GetTickCount();
    Pump();
    EXPECT_EQ(entry->strStatus, "vorher");
    EXPECT_TRUE(entry->strTitle.IsEmpty());
    EXPECT_FALSE(again->m_bConnected);
    // the restart is dropped: no 5-second wait, no play
    EXPECT_LT(::GetTickCount() - start, 3000u);
    EXPECT_FALSE(again->IsPlaying());
    EXPECT_EQ(again->GetRadio(), nullptr);
    EXPECT_TRUE(::HeapValidate(::GetProcessHeap(), 0, nullptr));
}

TEST_F(RadioFormTest, StopEventEndsStationAndRecording)
{
    // 1230 after the user's stop of a recording station: "Gestoppt", removed, deleted.
    RadioStation* station = Station(2);
    StationEntry* entry = station->GetEntry();
    station->SetStateForTest(FALSE, TRUE);
    station->m_nReconnectBudget = 10;
    station->m_bConnected = FALSE;
    m_form->AddRecordingStation(station);
    m_host.SetPendingCloseQuestion("frage");
    Post(NewRecord(1230), station);
    EXPECT_EQ(entry->pStation, nullptr);
    EXPECT_EQ(m_form->GetList().GetItemText(0, 2), "Gestoppt");
    EXPECT_TRUE(m_form->GetRecordingStations().empty());
    EXPECT_TRUE(m_host.GetPendingCloseQuestion().IsEmpty());

    // While retries are still used up (budget below the count) 1230 changes nothing.
    station = Station(1);
    station->SetStateForTest(TRUE, FALSE);
    station->m_nReconnectBudget = 9;
    Post(NewRecord(1230), station);
    EXPECT_EQ(m_form->GetList().GetEntry(1)->pStation, station);

    // Recording status texts: title, skipping, and the file path when no tag is known.
    station->SetStateForTest(FALSE, TRUE);
    HttpRadioStationInfo* info = NewRecord(1235);
    std::strcpy(info->szTags[0], "A");
    std::strcpy(info->szTags[1], "B");
    Post(info, station);
    EXPECT_EQ(station->GetStatusText(), "Speichere: A - B");
    info = NewRecord(1236);
    std::strcpy(info->szTags[1], "B");
    Post(info, station);
    EXPECT_EQ(station->GetStatusText(), "\xDC" "berspringe: B");
    info = NewRecord(1233);
    info->state[HTTPRADIO_STATE_RECORDING] = 1;
    std::strcpy(info->szFilePath, "C:\\Musik\\x.mp3");
    Post(info, station);
    EXPECT_EQ(station->GetStatusText(), "Speichere: C:\\Musik\\x.mp3");
    EXPECT_EQ(m_host.GetPendingCloseQuestion(),
              "Es wird momentan noch aufgezeichnet.\nSoll das Programm wirklich beendet werden?");
    struct StatusCase {
        int code;
        const char* text;
    };
    const StatusCase statuses[] = {
        {1226, "Initialisierung..."}, {1271, "Zeit\xFC" "berschreitung der Verbindung!"},
        {1283, "Radiosender momentan nicht verf\xFC" "gbar."}, {1285, "Bandbreite \xFC" "berschritten"},
        {1287, "Der Server hat die maximale Anzahl an Benutzern erreicht."}, {1288, "Nicht unterst\xFCtztes Datenformat."},
    };
    for (const StatusCase& c : statuses) {
        Post(NewRecord(c.code), station);
        // the recording station's status cell shows it (codes from 1264 on also release
        // the radio object, which empties the station's own text afterwards)
        EXPECT_EQ(m_form->GetList().GetItemText(0, 1), c.text) << c.code;
    }
}

namespace {

class EnableProbe : public CCmdUI {
public:
    void Enable(BOOL bOn) override { m_bEnabled = bOn; }
    BOOL m_bEnabled = -1;
};

int Enabled(CIRadioForm* form, UINT id)
{
    EnableProbe probe;
    probe.m_nID = id;
    if (!form->OnCmdMsg(id, int(CN_UPDATE_COMMAND_UI), &probe, nullptr))
        return -1;
    return probe.m_bEnabled;
}

}  // namespace

TEST_F(RadioFormTest, CommandEnabling)
{
    CStationListCtrl& list = m_form->GetList();
    struct Row {
        int selected;
        int play, record, properties, remove, exportSel, join, stop, stopRecord, importList;
    };
    const Row rows[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {1, 1, 1, 1, 1, 1, 1, 0, 0, 1},
        {2, 0, 0, 0, 1, 1, 1, 0, 0, 1},
    };
    for (const Row& r : rows) {
        for (int i = 0; i < list.GetItemCount(); ++i)
            list.SetItemState(i, i < r.selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
        EXPECT_EQ(Enabled(m_form, ID_RADIO_PLAY), r.play) << r.selected;
        EXPECT_EQ(Enabled(m_form, ID_RADIO_RECORD), r.record) << r.selected;
        EXPECT_EQ(Enabled(m_form, ID_RADIO_PROPERTIES), r.properties) << r.selected;
        EXPECT_EQ(Enabled(m_form, ID_RADIO_DELETE), r.remove) << r.selected;
        EXPECT_EQ(Enabled(m_form, ID_RADIO_EXPORT_SELECTION), r.exportSel) << r.selected;
        EXPECT_EQ(Enabled(m_form, 100), r.join) << r.selected;
        EXPECT_EQ(Enabled(m_form, 250), r.join) << r.selected;
        EXPECT_EQ(Enabled(m_form, ID_RADIO_STOP), r.stop) << r.selected;
        EXPECT_EQ(Enabled(m_form, ID_RADIO_STOP_RECORD), r.stopRecord) << r.selected;
        EXPECT_EQ(Enabled(m_form, ID_RADIO_IMPORT), r.importList) << r.selected;
    }
    // History states: previous/next need two entries and a current station off the ends.
    RadioStation* a = Station(0);
    RadioStation* b = Station(1);
    a->SetStateForTest(TRUE, FALSE);
    b->SetStateForTest(TRUE, FALSE);
    for (RadioStation* s : {a, b}) {
        HttpRadioStationInfo* info = NewRecord(1231);
        std::strcpy(info->szTags[1], "T");
        info->bOutputActive = 1;
        Post(info, s);
    }
    ASSERT_EQ(m_form->GetHistory().size(), 2u);
    struct HistoryCase {
        RadioStation* current;
        int previous, next;
    };
    const HistoryCase cases[] = {{a, 0, 1}, {b, 1, 0}, {nullptr, 1, 0}};
    for (const HistoryCase& c : cases) {
        m_form->SetCurrentStation(c.current);
        EXPECT_EQ(Enabled(m_form, ID_RADIO_PREVIOUS), c.previous);
        EXPECT_EQ(Enabled(m_form, ID_RADIO_NEXT), c.next);
    }
    m_form->SetCurrentStation(nullptr);
}

TEST_F(RadioFormTest, MusicFolderTypingWritesKeyWithoutChecks)
{
    // Typing a folder that does not exist (yet): every key writes "MusicFolder", no box.
    CWnd* edit = m_form->GetDlgItem(IDC_RADIO_FOLDER);
    ASSERT_NE(edit, nullptr);
    edit->SetFocus();
    edit->SetWindowText("");
    const std::string typed = "Q:\\neu";
    std::string expected;
    for (char c : typed) {
        edit->SendMessage(WM_CHAR, WPARAM((unsigned char)c), 1);
        expected += c;
        Pump();
        // the folder edit drops one trailing backslash ("Q:\" reads "Q:")
        std::string stored = expected;
        if (stored.size() > 1 && stored.back() == '\\')
            stored.pop_back();
        EXPECT_EQ(std::string(theApp.GetProfileString("Settings", "MusicFolder", "-")), stored);
    }
    // no message box came up while typing
    HWND box = ::FindWindowA("#32770", nullptr);
    for (; box != nullptr; box = ::FindWindowExA(nullptr, box, "#32770", nullptr)) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(box, &pid);
        EXPECT_FALSE(pid == ::GetCurrentProcessId() && ::IsWindowVisible(box));
    }
    // leaving the edit empty restores the user's music folder
    edit->SetWindowText("   ");
    m_form->GetDlgItem(IDC_RADIO_LIST)->SetFocus();
    Pump();
    CString shown;
    edit->GetWindowText(shown);
    EXPECT_FALSE(shown.Trim().IsEmpty());
    EXPECT_NE(std::string(shown), "   ");
}

namespace {

int g_saves = 0;
BOOL WINAPI CountingWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (size > 0 && static_cast<const char*>(data)[0] == '[')
        ++g_saves;  // the first block of a list file
    return ::WriteFile(file, data, size, written, overlapped);
}

}  // namespace

TEST_F(RadioFormTest, ScanSavesAtFirstTickAndAtTheEnd)
{
    theApp.WriteProfileInt("Settings", "ScanInterval", 1000);
    g_pfnPlsWriteFile = CountingWrite;
    g_saves = 0;
    CStationListCtrl& list = m_form->GetList();
    list.SelectOnly(0);
    m_form->ToggleScan();
    EXPECT_TRUE(m_form->IsScanning());
    // rows 0, 1, 2 in turn: tick 1 saves and moves on, tick 2 moves on, tick 3 ends and saves
    const bool ended = uid::WaitUntil([&] { return !m_form->IsScanning(); }, uid::kHangGuardMs);
    g_pfnPlsWriteFile = ::WriteFile;
    EXPECT_TRUE(ended) << "scan ended";
    EXPECT_EQ(g_saves, 2);
    EXPECT_EQ(m_form->GetScanTick(), 0);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    m_form->StopPlayback();
}

TEST_F(RadioFormTest, StopRecordingsAskAndShift)
{
    CStationListCtrl& list = m_form->GetList();
    RadioStation* untimed = Station(0);
    RadioStation* timed = Station(1);
    untimed->SetStateForTest(FALSE, TRUE, FALSE);
    timed->SetStateForTest(FALSE, TRUE, TRUE);
    m_form->AddRecordingStation(untimed);
    m_form->AddRecordingStation(timed);
    // No to "Wollen Sie die Aufzeichnung abbrechen?": nothing stops
    for (int row = 0; row < 2; ++row)
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    m_host.m_nAnswer = IDNO;
    m_form->StopSelectedRecordings(true);
    EXPECT_EQ(m_host.m_nLastBoxId, 2255);
    EXPECT_TRUE(untimed->IsRecording());
    EXPECT_TRUE(timed->IsRecording());
    // Shift+stop (and Ctrl+X): only recordings without an end time stop
    m_form->StopUntimedRecordings();
    EXPECT_FALSE(untimed->IsRecording());
    EXPECT_TRUE(timed->IsRecording());
    ASSERT_EQ(m_form->GetRecordingStations().size(), 1u);
    EXPECT_EQ(m_form->GetRecordingStations()[0], timed);
    // Yes stops the selected ones
    m_host.m_nAnswer = IDYES;
    m_form->StopSelectedRecordings(true);
    EXPECT_FALSE(timed->IsRecording());
    // A station without a radio object (released on an error such as 1285, a start refused
    // for bandwidth) sends no end any more: the stop takes it off the recording list.
    EXPECT_TRUE(m_form->GetRecordingStations().empty());
    EXPECT_TRUE(m_host.GetPendingCloseQuestion().IsEmpty());
}

TEST_F(RadioFormTest, DeleteKeepsPlayingStationAndHistoryFollows)
{
    CStationListCtrl& list = m_form->GetList();
    RadioStation* a = Station(0);
    RadioStation* b = Station(1);
    for (RadioStation* s : {a, b}) {
        s->SetStateForTest(TRUE, FALSE);
        HttpRadioStationInfo* info = NewRecord(1231);
        std::strcpy(info->szTags[1], "T");
        info->bOutputActive = 1;
        Post(info, s);
    }
    ASSERT_EQ(m_form->GetHistory().size(), 2u);
    // Rows whose station holds a radio object stay (the live test plays one); a current
    // station without one is deleted with its row, and the page forgets it as current (no
    // pointer to a deleted station is left behind).
    m_form->SetCurrentStation(b);
    StationEntry* entryA = a->GetEntry();
    list.SelectOnly(1);
    m_form->DeleteSelected();
    EXPECT_EQ(m_form->GetCurrentStation(), nullptr);
    EXPECT_EQ(list.GetItemCount(), 2);
    ASSERT_EQ(m_form->GetHistory().size(), 1u);
    EXPECT_EQ(m_form->GetHistory()[0], entryA);
    // two rows selected: both go
    for (int row = 0; row < 2; ++row)
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    m_form->DeleteSelected();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_TRUE(m_form->GetHistory().empty());
}

TEST_F(RadioFormTest, RecordingRowsFollowTheirStationsAcrossSortAndDelete)
{
    // Rows a, b, c; a and c record. Each event writes its station's row only, and the row is
    // painted without anything else asking for a paint.
    CStationListCtrl& list = m_form->GetList();
    list.SelectOnly(1);
    RadioStation* a = Station(0);
    RadioStation* c = Station(2);
    for (RadioStation* s : {a, c})
        s->SetStateForTest(FALSE, TRUE);
    const auto recordingTitle = [&](RadioStation* s, const char* artist, const char* title) {
        HttpRadioStationInfo* info = NewRecord(1235);
        std::strcpy(info->szTags[0], artist);
        std::strcpy(info->szTags[1], title);
        Post(info, s);
    };
    CRect cell;
    list.GetSubItemRect(2, 1, LVIR_BOUNDS, cell);
    cell.right = cell.left;
    cell.left = 0;
    const COLORREF ink = ::GetSysColor(COLOR_WINDOWTEXT);
    const auto inkInCell = [&] {
        return uid::CaptureWindow(list.m_hWnd).Count(uid::MakeRgb(GetRValue(ink), GetGValue(ink), GetBValue(ink)), 0, &cell);
    };
    ASSERT_TRUE(uid::WaitUntil([&] { uid::PumpFor(50); return inkInCell() == 0; }, uid::kHangGuardMs))
        << "row 2's status cell empty";
    recordingTitle(a, "A", "B");
    recordingTitle(c, "A", "B");
    EXPECT_EQ(list.GetItemText(0, 0), "Speichere: A - B");
    EXPECT_EQ(std::string(list.GetItemText(0, 1)), " ");
    EXPECT_EQ(list.GetItemText(0, 2), "Speichere: A - B");
    EXPECT_TRUE(uid::WaitUntil([&] { uid::PumpFor(50); return inkInCell() > 5; }, uid::kHangGuardMs))
        << "the changed status cell is painted";

    // Rows sorted the other way round and one deleted: each event still reaches its
    // station's row only.
    const auto rowOf = [&](RadioStation* s) {
        for (int row = 0; row < list.GetItemCount(); ++row)
            if (list.GetEntry(row) == s->GetEntry())
                return row;
        return -1;
    };
    list.Sort(2, FALSE);
    if (rowOf(a) == 0)
        list.Sort(2, TRUE);
    ASSERT_EQ(rowOf(a), 2);
    ASSERT_EQ(rowOf(c), 0);
    recordingTitle(a, "C", "D");
    EXPECT_EQ(list.GetItemText(0, 2), "Speichere: C - D");
    EXPECT_EQ(list.GetItemText(0, 0), "Speichere: A - B");
    ASSERT_EQ(list.DeleteRow(1), 0);
    recordingTitle(a, "E", "F");
    EXPECT_EQ(list.GetItemText(0, 1), "Speichere: E - F");
    EXPECT_EQ(list.GetItemText(0, 0), "Speichere: A - B");
    // The same text again leaves the row as it is; a new one replaces it.
    recordingTitle(c, "A", "B");
    EXPECT_EQ(list.GetItemText(0, 0), "Speichere: A - B");
    recordingTitle(c, "G", "H");
    EXPECT_EQ(list.GetItemText(0, 0), "Speichere: G - H");
}
