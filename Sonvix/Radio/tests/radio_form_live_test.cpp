// The internet radio page against icecast2 on loopback (run by radio_form_live.sh): a station
// added by URL through "Neue Sender-URL hinzufügen" (32808), played by a double click,
// connected with its stream format shown, titles in the label and caption, recorded per
// title (32805) and stopped after the question (32806); the script checks the files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <KwHttpRadio2.h>

#include "IRadioForm.h"
#include "RadioCommon.h"
#include "RadioFormHost.h"
#include "RadioStation.h"
#include "uidriver.h"

namespace {

// The profile key is removed before the first use and again at exit, so settings left by an
// earlier run can't change a result. The path must match the SetRegistryKey name plus the app name
// given to CWinApp.
class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("RadioFormLive")
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\SonvixTest\\RadioFormLive");
        SetRegistryKey("SonvixTest");
    }
    ~TestApp() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\SonvixTest\\RadioFormLive"); }
};
// It has to be a global: the CWinApp constructor registers the object that MFC code later gets
// from AfxGetApp. Settings written by one test stay for the next ones in the same process.
TestApp theApp;

// Answers Yes to each question without showing a window, so a SendMessage that leads to a question
// returns by itself. The string id is kept for the test to check.
class TestHost : public IRadioFormHost {
public:
    int MessageBox(UINT stringId, UINT) override
    {
        m_nLastBoxId = int(stringId);
        return IDYES;
    }
};

// Steps for a modal dialog, run from the front. A step gets the active window and returns true
// when it is done; on false it stays in the queue and is tried again at the next tick.
std::deque<std::function<bool(HWND)>> g_steps;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    // A step may cause messages to be dispatched, and with them another tick. The flag keeps that
    // tick from running the same step again or popping it while it still runs.
    static bool running = false;
    if (running || g_steps.empty())
        return;
    running = true;
    // GetActiveWindow sees only windows of this thread and gives null when none is active; the
    // step then waits for a later tick.
    HWND dlg = ::GetActiveWindow();
    if (dlg != nullptr && g_steps.front()(dlg))
        g_steps.pop_front();
    running = false;
}

// Files below a folder (recursively).
int CountFiles(const std::string& folder)
{
    // Counts files, not folders. A folder that doesn't exist yet gives 0, so a count can be taken
    // before anything is recorded.
    int n = 0;
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    do {
        const std::string name = fd.cFileName;
        // Without this skip the recursion would enter the same folder again through "." and climb
        // out of it through "..".
        if (name == "." || name == "..")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            n += CountFiles(folder + "\\" + name);
        else
            ++n;
    } while (::FindNextFileA(h, &fd));
    ::FindClose(h);
    return n;
}

std::string Env(const char* name)
{
    // getenv returns null for an unset variable, which must not reach std::string; unset and empty
    // therefore look the same to the callers.
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

}  // namespace

TEST(RadioFormLive, AddPlayTitleRecord)
{
    const std::string url = Env("SV_RADIO_MP3_128");
    const std::string out = Env("SV_RADIO_OUT");
    ASSERT_FALSE(url.empty()) << "run through radio_form_live.sh";
    TestHost host;
    SetRadioFormHost(&host);
    theApp.WriteProfileString("Settings", "MusicFolder", out.c_str());
    theApp.WriteProfileInt("Settings", "PathNaming", 1);

    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Sonvix 2", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, 760, 720,
                               nullptr, nullptr));
    theApp.m_pMainWnd = &frame;
    auto* form = new CIRadioForm;
    ASSERT_TRUE(form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 740, 680), &frame,
                             AFX_IDW_PANE_FIRST));
    // The frame is a plain CWnd, so no MFC frame window sends the initial update; the test has to
    // call it.
    form->OnInitialUpdate();
    frame.ShowWindow(SW_SHOWNORMAL);
    CStationListCtrl& list = form->GetList();
    // Rows the form brought along are removed, so that the added station is row 0 and the row
    // counts below hold.
    while (list.GetItemCount() > 0)
        list.DeleteRow(0);

    // 32808: the add dialog gets the mount's URL and OK.
    g_steps = {[&url](HWND d) {
        // Until the add dialog is active this may be another window, hence the caption check. OK
        // is posted, not sent, so the dialog closes only after the step has returned.
        char caption[64] = {};
        ::GetWindowTextA(d, caption, sizeof caption);
        if (std::string(caption) != "Sender hinzuf\xFCgen")
            return false;
        ::SetDlgItemTextA(d, IDC_ADD_URL, url.c_str());
        ::PostMessageA(d, WM_COMMAND, IDOK, 0);
        return true;
    }};
    // With a null window SetTimer ignores the given id and returns a new one, which KillTimer
    // needs.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, Tick);
    // Returns only when the modal dialog has closed. The dialog's own message loop dispatches the
    // timer, which is how the step runs in the meantime.
    form->SendMessage(WM_COMMAND, ID_RADIO_ADD_URL, 0);
    ::KillTimer(nullptr, timer);
    ASSERT_TRUE(g_steps.empty());
    ASSERT_EQ(list.GetItemCount(), 1);
    ASSERT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
    // The arguments are column, then row: only row 0 exists and the URL is in column 2.
    // CListCtrl::GetItemText takes them the other way round.
    EXPECT_EQ(std::string(list.GetItemText(2, 0)), url);

    // A double click on the row plays it.
    NMITEMACTIVATE act = {};
    // The notification is built by hand and sent to the form, the list's parent, as the control
    // would do it for a real double click.
    act.hdr.hwndFrom = list.m_hWnd;
    act.hdr.idFrom = IDC_RADIO_LIST;
    act.hdr.code = NM_DBLCLK;
    act.iItem = 0;
    form->SendMessage(WM_NOTIFY, IDC_RADIO_LIST, LPARAM(&act));
    StationEntry* entry = list.GetEntry(0);
    ASSERT_NE(entry, nullptr);
    auto text = [form](int id) {
        CString t;
        form->GetDlgItemText(id, t);
        return std::string(t);
    };
    // The pointer is read anew at each try and tested first, because the entry has no station
    // object before the start and none after its end.
    EXPECT_TRUE(uid::WaitUntil([&] { return entry->pStation && entry->pStation->m_bConnected; }, uid::kHangGuardMs))
        << "connection (1228); status '" << std::string(entry->strStatus) << "'";
    EXPECT_TRUE(uid::WaitUntil([&] { return text(IDC_RADIO_INFO) == "128 Kbit/s , 2 Kanal/Kan\xE4le, 44100 Hz"; },
                               uid::kHangGuardMs))
        << text(IDC_RADIO_INFO);
    EXPECT_EQ(std::string(entry->strStatus), "Verbindung aufgebaut.");
    // A title change: label and caption.
    EXPECT_TRUE(
        uid::WaitUntil([&] { return text(IDC_RADIO_TITLE).rfind("Station Artist ", 0) == 0; }, uid::kHangGuardMs))
        << "title '" << text(IDC_RADIO_TITLE) << "'";
    CString caption;
    // No messages are pumped between reading the caption and the label, so both belong to the same
    // title.
    frame.GetWindowText(caption);
    EXPECT_EQ(std::string(caption), "Sonvix 2 - " + text(IDC_RADIO_TITLE));
    // Whether the first title comes before or after the sound output starts, the tray shows
    // the station as playing once both have happened.
    EXPECT_TRUE(uid::WaitUntil([&] { return host.GetTrayState() == 1; }, uid::kHangGuardMs))
        << "tray state " << host.GetTrayState();
    EXPECT_TRUE(form->IsSaveTitleAvailable());

    // 32805 over three title changes, then 32806 with Yes to the question.
    form->SendMessage(WM_COMMAND, ID_RADIO_RECORD, 0);
    RadioStation* station = entry->pStation;
    ASSERT_NE(station, nullptr);
    EXPECT_TRUE(station->IsRecording());
    EXPECT_EQ(form->GetRecordingStations().size(), 1u);
    uid::PumpFor(11000);
    // rfind with position 0 matches only at the start of the text, so this is a test for the
    // prefix.
    EXPECT_TRUE(
        uid::WaitUntil([&] { return std::string(entry->strStatus).rfind("Speichere: ", 0) == 0; }, uid::kHangGuardMs))
        << std::string(entry->strStatus);
    form->SendMessage(WM_COMMAND, ID_RADIO_STOP_RECORD, 0);
    EXPECT_EQ(host.m_nLastBoxId, 2255);
    EXPECT_TRUE(uid::WaitUntil([&] { return form->GetRecordingStations().empty(); }, uid::kHangGuardMs));
    EXPECT_TRUE(host.GetPendingCloseQuestion().IsEmpty());
    // Save this title (1212): tray state 2 while it is saved; one more file when the title ends.
    const int filesBefore = CountFiles(out);
    EXPECT_TRUE(uid::WaitUntil([&] { return form->IsSaveTitleAvailable(); }, uid::kHangGuardMs));
    form->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RADIO_SAVE_TITLE, BN_CLICKED),
                      LPARAM(form->GetDlgItem(IDC_RADIO_SAVE_TITLE)->m_hWnd));
    EXPECT_TRUE(form->IsSaveTitleOn());
    EXPECT_EQ(host.GetTrayState(), 2);
    // Compared with the count taken before the button was pressed, so the files of the recording
    // above don't matter.
    EXPECT_TRUE(uid::WaitUntil([&] { return CountFiles(out) > filesBefore; }, uid::kHangGuardMs)) << "saved title file";
    EXPECT_TRUE(uid::WaitUntil([&] { return !form->IsSaveTitleOn(); }, uid::kHangGuardMs)) << "save-title mode ends";

    // Stop playback: the station ends (1230 deletes it).
    form->SendMessage(WM_COMMAND, ID_RADIO_STOP, 0);
    // The form lets go of the station at once, but the object ends later, when its messages are
    // handled. From here on the local station pointer must not be used.
    EXPECT_EQ(form->GetCurrentStation(), nullptr);
    EXPECT_EQ(host.GetTrayState(), 1);
    EXPECT_TRUE(uid::WaitUntil([&] { return entry->pStation == nullptr; }, uid::kHangGuardMs)) << "station ended";
    EXPECT_TRUE(uid::CaptureWindow(frame.m_hWnd, false).SavePng(uid::ArtifactPath("radio_form_live.png")));
    // The order matters: the window goes first, then the pump handles what is still queued, and
    // the host is unset last because it is a local object that late messages may still need.
    frame.DestroyWindow();
    theApp.m_pMainWnd = nullptr;
    uid::Pump();
    SetRadioFormHost(nullptr);
}

namespace {

std::vector<DWORD> g_restarts;
std::string g_codes;
HHOOK g_hook = nullptr;

// A WH_GETMESSAGE hook sees posted messages as they are taken from the queue, before the window
// handles them. Only PM_REMOVE counts; a message that is merely peeked at would otherwise be
// logged twice.
LRESULT CALLBACK SpyRestarts(int code, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_RADIO_RESTART_PLAYBACK)
        g_restarts.push_back(::GetTickCount());
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_RADIO_EVENT && msg->wParam != 0)
        g_codes += std::to_string(reinterpret_cast<HttpRadioStationInfo*>(msg->wParam)->nNotifyCode) + " ";
    // Restarts go into the same log as the codes, so their order can be checked: "1229 R 1226 "
    // means a loss, a restart and then code 1226.
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_RADIO_RESTART_PLAYBACK)
        g_codes += "R ";
    return ::CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

TEST(RadioFormLive, LostSourceIsRetriedReconnectCountTimes)
{
    // "ReconnectCount" 2: the script stops the mount's source when SV_RADIO_KILL appears.
    const std::string url = Env("SV_RADIO_MP3_64");
    const std::string kill = Env("SV_RADIO_KILL");
    ASSERT_FALSE(url.empty() || kill.empty()) << "run through radio_form_live.sh";
    TestHost host;
    SetRadioFormHost(&host);
    theApp.WriteProfileInt("Settings", "ReconnectCount", 2);
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Sonvix 2", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, 760, 720,
                               nullptr, nullptr));
    auto* form = new CIRadioForm;
    ASSERT_TRUE(form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 740, 680), &frame,
                             AFX_IDW_PANE_FIRST));
    form->OnInitialUpdate();
    CStationListCtrl& list = form->GetList();
    while (list.GetItemCount() > 0)
        list.DeleteRow(0);
    ASSERT_EQ(list.AddUrl(url.c_str()), S_OK);
    form->SendMessage(WM_COMMAND, ID_RADIO_PLAY, 0);
    StationEntry* entry = list.GetEntry(0);
    ASSERT_TRUE(uid::WaitUntil([&] { return entry->pStation && entry->pStation->m_bConnected; }, uid::kHangGuardMs));
    EXPECT_EQ(entry->pStation->m_nReconnectBudget, 2);
    // Set only after the connection stands, so the codes of the first start aren't in the log.
    g_hook = ::SetWindowsHookExA(WH_GETMESSAGE, SpyRestarts, nullptr, ::GetCurrentThreadId());
    // An empty file is enough, as its appearance is the signal to the script.
    HANDLE f = ::CreateFileA(kill.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ::CloseHandle(f);
    // The loss (1229) is retried: the radio object goes, a restart follows after the 5-s wait
    // (the UI thread waits), the budget drops to 1. The restart's listener gets the ICY reply
    // and no data, which the filter ends with 1230 (no 1229/1281): the table has no second
    // retry for that, so the restarts stay within "ReconnectCount".
    const DWORD lost = ::GetTickCount();
    const bool restarted = uid::WaitUntil([&] { return !g_restarts.empty(); }, uid::kHangGuardMs);
    EXPECT_TRUE(restarted) << "restart after the loss";
    uid::WaitUntil([&] { return g_codes.find("R 1226") != std::string::npos; }, 20000);
    const DWORD replayed = ::GetTickCount();
    // Longer than two 5-s waits, so a further restart would still be counted below.
    uid::PumpFor(12000);
    ::UnhookWindowsHookEx(g_hook);
    // The 100 ms of slack allow for the coarse steps of GetTickCount. The unsigned difference
    // stays right even if the counter wraps.
    EXPECT_GE(replayed - lost, 4900u) << "the restart waits 5 s";
    EXPECT_GE(g_restarts.size(), 1u);
    EXPECT_LE(g_restarts.size(), 2u);
    ASSERT_NE(entry->pStation, nullptr);
    // Each restart costs one from the budget: after one restart 1 is left, after two 0.
    EXPECT_EQ(entry->pStation->m_nReconnectBudget, 2 - int(g_restarts.size()));
    CString info;
    form->GetDlgItemText(IDC_RADIO_INFO, info);
    std::printf("restarts %zu, info '%s', events %s\n", g_restarts.size(), (LPCSTR)info, g_codes.c_str());
    form->SendMessage(WM_COMMAND, ID_RADIO_STOP, 0);
    frame.DestroyWindow();
    uid::Pump();
    SetRadioFormHost(nullptr);
}

TEST(RadioFormLive, PlannerStartsAndStopsByTheTimer)
{
    // A planner schedule (mode 2) for the mount: started an hour ago, ending in 8 s. Timer 75
    // starts the recording within a second or two and ends it after the end time.
    const std::string url = Env("SV_RADIO_MP3_128");
    ASSERT_FALSE(url.empty()) << "run through radio_form_live.sh";
    TestHost host;
    SetRadioFormHost(&host);
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Sonvix 2", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, 760, 720,
                               nullptr, nullptr));
    auto* form = new CIRadioForm;
    ASSERT_TRUE(form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 740, 680), &frame,
                             AFX_IDW_PANE_FIRST));
    form->OnInitialUpdate();
    CStationListCtrl& list = form->GetList();
    while (list.GetItemCount() > 0)
        list.DeleteRow(0);
    ASSERT_EQ(list.AddUrl(url.c_str()), S_OK);
    CScheduleData& schedule = form->GetSchedule();
    const COleDateTime now = COleDateTime::GetCurrentTime();
    schedule.m_nMode = CScheduleData::MODE_PLANNER;
    schedule.m_strUrl = url.c_str();
    // The date is part of the value, so this also works just after midnight: at 00:30 the start is
    // 23:30 of the day before.
    schedule.m_start = now - COleDateTimeSpan(0, 1, 0, 0);
    schedule.m_end = now + COleDateTimeSpan(0, 0, 0, 8);
    // Finds the list entry for the URL, so the station must already be in the list and m_strUrl
    // set. The timer can't see a half-filled schedule, as no messages are pumped before the wait
    // below.
    schedule.ResolveStationEntry(*list.GetStationList());
    StationEntry* entry = list.GetEntry(0);
    ASSERT_EQ(schedule.m_pStationEntry, entry);
    EXPECT_TRUE(
        uid::WaitUntil([&] { return entry->pStation != nullptr && entry->pStation->IsRecording(); }, uid::kHangGuardMs))
        << "started by the timer";
    EXPECT_EQ(form->GetRecordingStations().size(), 1u);
    // Either outcome counts as stopped: the station object is gone, or it is still there but no
    // longer records.
    EXPECT_TRUE(uid::WaitUntil([&] { return entry->pStation == nullptr || !entry->pStation->IsRecording(); },
                               uid::kHangGuardMs))
        << "stopped after the end";
    EXPECT_TRUE(uid::WaitUntil([&] { return form->GetRecordingStations().empty(); }, uid::kHangGuardMs));
    // Switched off before the window goes, so that no late timer tick acts on the schedule.
    schedule.m_nMode = CScheduleData::MODE_OFF;
    frame.DestroyWindow();
    uid::Pump();
    SetRadioFormHost(nullptr);
}
