// The internet radio page against icecast2 on loopback (run by radio_form_live.sh): a station
// added by URL through "Neue Sender-URL hinzufügen" (32808), played by a double click,
// connected with its stream format shown, titles in the label and caption, recorded per
// title (32805) and stopped after the question (32806); the script checks the files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

#include <KwHttpRadio2.h>

#include "IRadioForm.h"
#include "RadioFormHost.h"
#include "RadioStation.h"
#include "uidriver.h"

namespace {

// Drives the radio page through one full session in a single test: add a station, play it, read
// its format and titles, record, stop. The form runs in a plain frame window on the test's own
// thread, so commands go in by SendMessage and results that come later are polled with a time
// bound. The modal add dialog is answered from a timer that works through the queue of steps,
// while the host object answers the page's questions. Settings live in a registry key of the
// test's own, deleted at start and end.
class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("RadioFormLive")
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\SonvixTest\\RadioFormLive");
        SetRegistryKey("SonvixTest");
    }
    ~TestApp() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\SonvixTest\\RadioFormLive"); }
};
TestApp theApp;

class TestHost : public IRadioFormHost {
public:
    // Answers at once without a window, so the stop question cannot block the test; the stored id
    // later shows which question was asked.
    int MessageBox(UINT stringId, UINT) override
    {
        m_nLastBoxId = int(stringId);
        return IDYES;
    }
};

// Each step gets the active window and returns true when it is done; one that returns false stays
// at the front and is tried again on the next tick.
std::deque<std::function<bool(HWND)>> g_steps;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    // A step may pump messages and so let the timer fire again; the flag keeps a second tick from
    // running the same step inside the first.
    static bool running = false;
    if (running || g_steps.empty())
        return;
    running = true;
    HWND dlg = ::GetActiveWindow();
    if (dlg != nullptr && g_steps.front()(dlg))
        g_steps.pop_front();
    running = false;
}

std::string Env(const char* name)
{
    // getenv gives null for an unset variable, which std::string must not be built from; unset
    // therefore reads as empty, and the test's first assertion catches that for the URL.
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
    // Called by hand because the parent is a plain CWnd, not an MFC frame that would send the
    // initial update to its view.
    form->OnInitialUpdate();
    frame.ShowWindow(SW_SHOWNORMAL);
    CStationListCtrl& list = form->GetList();
    // Rows already in the list go first, so the added station is sure to be row 0 and the count 1.
    while (list.GetItemCount() > 0)
        list.DeleteRow(0);

    // 32808: the add dialog gets the mount's URL and OK.
    g_steps = {[&url](HWND d) {
        char caption[64] = {};
        ::GetWindowTextA(d, caption, sizeof caption);
        if (std::string(caption) != "Sender hinzuf\xFCgen")
            return false;
        ::SetDlgItemTextA(d, IDC_ADD_URL, url.c_str());
        ::PostMessageA(d, WM_COMMAND, IDOK, 0);
        // OK was only posted, so the dialog closes after this callback has returned.
        return true;
    }};
    // The timer has to exist before the command is sent: SendMessage does not return while the
    // dialog is open, and the dialog's own message loop delivers the ticks.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, Tick);
    form->SendMessage(WM_COMMAND, ID_RADIO_ADD_URL, 0);
    ::KillTimer(nullptr, timer);
    ASSERT_TRUE(g_steps.empty());
    ASSERT_EQ(list.GetItemCount(), 1);
    ASSERT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(std::string(list.GetItemText(2, 0)), url);

    // A double click on the row plays it.
    NMITEMACTIVATE act = {};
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
    // pStation is tested first because it is null while the entry has no station, as it is again
    // at the end of the test.
    EXPECT_TRUE(uid::WaitUntil([&] { return entry->pStation && entry->pStation->m_bConnected; }, 20000))
        << "connection (1228) within 20 s; status '" << std::string(entry->strStatus) << "'";
    EXPECT_TRUE(uid::WaitUntil([&] { return text(IDC_RADIO_INFO) == "128 Kbit/s , 2 Kanal/Kan\xE4le, 44100 Hz"; },
                               5000))
        << text(IDC_RADIO_INFO);
    EXPECT_EQ(std::string(entry->strStatus), "Verbindung aufgebaut.");
    // A title change: label and caption.
    EXPECT_TRUE(uid::WaitUntil([&] { return text(IDC_RADIO_TITLE).rfind("Station Artist ", 0) == 0; }, 15000))
        << "title '" << text(IDC_RADIO_TITLE) << "'";
    CString caption;
    frame.GetWindowText(caption);
    EXPECT_EQ(std::string(caption), "Sonvix 2 - " + text(IDC_RADIO_TITLE));
    EXPECT_EQ(host.GetTrayState(), 1);
    EXPECT_TRUE(form->IsSaveTitleAvailable());

    // 32805 over three title changes, then 32806 with Yes to the question.
    form->SendMessage(WM_COMMAND, ID_RADIO_RECORD, 0);
    RadioStation* station = entry->pStation;
    ASSERT_NE(station, nullptr);
    EXPECT_TRUE(station->IsRecording());
    EXPECT_EQ(form->GetRecordingStations().size(), 1u);
    // Pumps rather than sleeps, since the form's window belongs to this thread and its messages
    // must go on being handled.
    uid::PumpFor(11000);
    EXPECT_TRUE(uid::WaitUntil([&] { return std::string(entry->strStatus).rfind("Speichere: ", 0) == 0; }, 5000))
        << std::string(entry->strStatus);
    form->SendMessage(WM_COMMAND, ID_RADIO_STOP_RECORD, 0);
    EXPECT_EQ(host.m_nLastBoxId, 2255);
    EXPECT_TRUE(uid::WaitUntil([&] { return form->GetRecordingStations().empty(); }, 10000));
    EXPECT_TRUE(host.GetPendingCloseQuestion().IsEmpty());
    // Stop playback: the station ends (1230 deletes it).
    form->SendMessage(WM_COMMAND, ID_RADIO_STOP, 0);
    EXPECT_EQ(form->GetCurrentStation(), nullptr);
    EXPECT_EQ(host.GetTrayState(), 1);
    // The current station is cleared as soon as the stop command returns, but the entry's pointer
    // may follow later, hence the wait.
    EXPECT_TRUE(uid::WaitUntil([&] { return entry->pStation == nullptr; }, 15000)) << "station ended";
    EXPECT_TRUE(uid::CaptureWindow(frame.m_hWnd, false).SavePng(uid::ArtifactPath("radio_form_live.png")));
    frame.DestroyWindow();
    theApp.m_pMainWnd = nullptr;
    uid::Pump();
    // The host is a local of this test, so it is detached before it goes out of scope, and only
    // after the window is gone and the messages left are handled.
    SetRadioFormHost(nullptr);
}
