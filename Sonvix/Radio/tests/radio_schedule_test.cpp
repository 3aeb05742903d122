// Recording schedules: the record in the profile (German locale), its status texts, and
// the schedule dialog driven by messages for the radio and the sound recorder.
#include <gtest/gtest.h>

#include "RadioResource.h"
#include "ScheduleData.h"
#include "ScheduleDlg.h"
#include "StationList.h"
#include "radio_test_util.h"
#include "radio_msgbox.h"
#include "uidriver.h"

using namespace radiotest;

namespace {

// Runs schedule records and the schedule dialog against a real registry profile and real windows.
// A test fills a CScheduleData, saves it directly or by pressing OK in CScheduleDlg, and then
// checks the stored text, a second object built from the profile, or the object the dialog wrote
// to. The dialog is created modeless, so the test can go on sending it messages and reading its
// controls. The tests share the two profile sections, which the fixture removes before each one.
// Expected dates and texts are German, so the results depend on that locale and language.
radiotest::TestApp theApp("RadioScheduleTest");

// Reads the registry directly instead of through the application's profile functions, so a test
// sees the exact text that was stored. The path must match the name given to theApp. An absent
// value, one that is not a string, or text that does not fit the 256-byte buffer gives
// "<missing>", which keeps these cases apart from an empty string.
std::string RawValue(const char* section, const char* name)
{
    std::string path = std::string("Software\\SonvixTest\\RadioScheduleTest\\") + section;
    char value[256] = "";
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return "<missing>";
    return value;
}

class Schedule : public ::testing::Test {
protected:
    // A null entry name makes WriteProfileString delete the whole section. Without this, values
    // saved by one test would be loaded by the next, and checks for defaults or for an unwritten
    // Mode would depend on the test order.
    void SetUp() override
    {
        theApp.WriteProfileString("Scheduler", nullptr, nullptr);
        theApp.WriteProfileString("SchedulerCapture", nullptr, nullptr);
    }
};

}  // namespace

TEST_F(Schedule, ProfileRoundTripInTheGermanLocaleAndStatusTexts)
{
    {
        // The constructor loads the profile itself. With the section just deleted, the members
        // show their defaults.
        CScheduleData fresh(CScheduleData::KIND_RADIO);
        EXPECT_STREQ(fresh.m_strSection, "Scheduler");
        EXPECT_EQ(fresh.m_nMode, 0);
        EXPECT_EQ(fresh.m_nMinutes, 30);
        // -1 means that no quick recording applies, here because the mode is off; it is not a
        // length.
        EXPECT_EQ(fresh.GetQuickDurationSeconds(), -1);
        EXPECT_STREQ(fresh.GetStatusText(), "Aus");
        fresh.m_nMode = CScheduleData::MODE_QUICK;
        EXPECT_EQ(fresh.GetQuickDurationSeconds(), 3600) << "no QuickRecordDuration: one hour";
    }
    CScheduleData s(CScheduleData::KIND_RADIO);
    s.m_nMode = CScheduleData::MODE_QUICK;
    s.m_start = COleDateTime(2025, 12, 14, 11, 30, 0);
    s.m_end = COleDateTime(2025, 12, 14, 13, 0, 5);
    // The arguments are days, hours, minutes and seconds: 3600 + 1800 + 15 = 5415 seconds, the
    // value expected from the reloaded record below.
    s.m_quickDuration.SetDateTimeSpan(0, 1, 30, 15);
    s.m_strUrl = "http://radio.example/live";
    s.m_nHours = 5;
    s.m_nMinutes = 45;
    s.Save();
    EXPECT_EQ(RawValue("Scheduler", "StartDateTime"), "14.12.2025 11:30:00");
    EXPECT_EQ(RawValue("Scheduler", "EndDateTime"), "14.12.2025 13:00:05");
    EXPECT_EQ(RawValue("Scheduler", "QuickRecordDuration"), "01:30:15");
    EXPECT_EQ(RawValue("Scheduler", "URL"), "http://radio.example/live");
    // A radio schedule stores its source as a URL and leaves the recorder's value unwritten; the
    // recorder's record further down is checked for the reverse.
    EXPECT_EQ(RawValue("Scheduler", "Device"), "<missing>");

    // Built after Save, so it takes its values from the profile and the comparisons cover both
    // writing and reading.
    CScheduleData r(CScheduleData::KIND_RADIO);
    EXPECT_EQ(r.m_start, s.m_start);
    EXPECT_EQ(r.m_end, s.m_end);
    EXPECT_EQ(r.GetQuickDurationSeconds(), 5415);
    // From 11:30:00 to 13:00:05 is 1 h 30 min 5 s, so 5405 seconds. The quick duration differs by
    // ten seconds, so a mix-up of the two would show.
    EXPECT_EQ(r.GetPlannerSeconds(), 5405);
    EXPECT_EQ(r.m_nHours, 5);
    EXPECT_EQ(r.m_nMinutes, 45);
    EXPECT_STREQ(r.GetStatusText(), "Schnellaufzeichnung für 01:30:15 (Std:Min:Sek).");
    r.StartQuickRecording();
    // Moves the start back ten minutes instead of waiting. Remaining is 5415 - 600 = 4815 seconds,
    // or 01:20:15. The last digit is left out of both searches because the clock runs on: elapsed
    // may reach 00:10:09, but remaining only fits down to 01:20:10, which leaves about five
    // seconds for the calls.
    r.m_quickStart -= COleDateTimeSpan(0, 0, 10, 0);
    CString running = r.GetStatusText();
    EXPECT_EQ(running.Find("Aufzeichnung läuft seit 00:10:0"), 0) << (LPCSTR)running;
    EXPECT_NE(running.Find("(Std:Min:Sek). Verbleibend: 01:20:1"), -1) << (LPCSTR)running;
    r.m_nMode = CScheduleData::MODE_PLANNER;
    EXPECT_STREQ(r.GetStatusText(), "Von 14.12.2025 11:30:00 nach 14.12.2025 13:00:05 (http://radio.example/live).");

    // The sound recorder's record: its own section, device and device name.
    CScheduleData c(CScheduleData::KIND_RECORDER);
    EXPECT_STREQ(c.m_strSection, "SchedulerCapture");
    EXPECT_EQ(c.m_nDevice, -1);
    c.m_nMode = CScheduleData::MODE_PLANNER;
    c.m_nDevice = 0x00020001;
    c.m_strDeviceName = "Line-In";
    c.m_start = s.m_start;
    c.m_end = s.m_end;
    c.Save();
    EXPECT_EQ(RawValue("SchedulerCapture", "DeviceName"), "Line-In");
    EXPECT_EQ(RawValue("SchedulerCapture", "URL"), "<missing>");
    CScheduleData c2(CScheduleData::KIND_RECORDER);
    EXPECT_EQ(c2.m_nDevice, 0x00020001);
    EXPECT_STREQ(c2.GetStatusText(), "Von 14.12.2025 11:30:00 nach 14.12.2025 13:00:05 (Line-In).");

    // Unreadable values give the defaults.
    theApp.WriteProfileString("Scheduler", "QuickRecordDuration", "00.00.0000 01:30:15");
    // This replaces the valid start saved above, so the bad text is what the next object reads.
    // The start then falls back to the current time, checked with a tolerance of five seconds, and
    // the duration to one hour.
    theApp.WriteProfileString("Scheduler", "StartDateTime", "gestern");
    CScheduleData bad(CScheduleData::KIND_RADIO);
    bad.m_nMode = CScheduleData::MODE_QUICK;
    EXPECT_EQ(bad.GetQuickDurationSeconds(), 3600);
    EXPECT_LT((COleDateTime::GetCurrentTime() - bad.m_start).GetTotalSeconds(), 5.0);
}

namespace {

// The structure has both date and time fields whichever half the picker displays. Callers use only
// the half that belongs to the control they ask.
SYSTEMTIME PickerTime(HWND dlg, int id)
{
    SYSTEMTIME st = {};
    SendMessageA(GetDlgItem(dlg, id), DTM_GETSYSTEMTIME, 0, LPARAM(&st));
    return st;
}

void SetPicker(HWND dlg, int id, const COleDateTime& t)
{
    SYSTEMTIME st = {};
    t.GetAsSystemTime(st);
    SendMessageA(GetDlgItem(dlg, id), DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&st));
}

bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }

// CB_GETLBTEXT takes no buffer size, so an entry must fit into 256 bytes including its terminator.
std::string ItemText(HWND combo, int i)
{
    char text[256] = "";
    SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    return text;
}

// What a click does: a radio button is checked (the others of its group cleared), then
// the dialog hears BN_CLICKED.
// A mode button is clicked with the mouse (the button checks itself and the dialog hears of it);
// other buttons get their command.
void Click(HWND dlg, int id)
{
    // The range test relies on the off, quick and planner buttons having consecutive ids.
    if (id >= IDC_SCHED_OFF && id <= IDC_SCHED_PLANNER) {
        uid::Activate(dlg);
        HWND button = GetDlgItem(dlg, id);
        RECT rc;
        GetClientRect(button, &rc);
        uid::Click(button, POINT{rc.left + 6, (rc.top + rc.bottom) / 2});
        // The result of the wait is not looked at; if the button never gets checked, the caller's
        // own expectations fail.
        uid::WaitUntil([&] { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }, uid::kHangGuardMs);
        uid::Pump();
        return;
    }
    // SendMessage returns only after the handler has finished. A message box opened by the handler
    // therefore holds up this call, and whatever is to answer the box must be set up before the
    // click.
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dlg, id)));
    uid::Pump();
}

// Pumps messages for 300 ms so the window can paint before it is captured. Only the saving of the
// picture is checked, not its content.
void Shot(HWND dlg, const char* name)
{
    uid::PumpFor(300);
    EXPECT_TRUE(uid::CaptureWindow(dlg, false).SavePng(uid::ArtifactPath(name)));
}

}  // namespace

TEST_F(Schedule, RadioDialog)
{
    CStationList list((FreshDir("sched_dlg") + "\\Station.pls").c_str());
    // The titles are added out of alphabetical order, so a list left in insertion order would fail
    // the sorting checks below.
    StationEntry* zeta = list.AddStation("http://z/", "", "Zeta Radio", 0, 3, "", "", 0, 0, "", "", 0, 10, false, false);
    StationEntry* alpha = list.AddStation("http://a/", "", "Alpha FM", 0, 3, "", "", 0, 0, "", "", 0, 10, false, false);
    list.AddStation("http://m/", "", "Mitte", 0, 3, "", "", 0, 0, "", "", 0, 10, false, false);
    CScheduleData s(CScheduleData::KIND_RADIO);
    s.m_nMode = CScheduleData::MODE_PLANNER;
    s.m_start = s.m_end = COleDateTime(2025, 12, 14, 11, 30, 0);
    // Without this flag the dialog would propose the current time instead of the start and end set
    // here.
    s.m_bTimesSet = true;  // as read from the profile
    s.m_strUrl = "http://a/";
    s.m_quickDuration.SetDateTimeSpan(0, 0, 45, 0);

    // The dialog works on the schedule and the station list through pointers, so both must outlive
    // it.
    CScheduleDlg dlg(nullptr, &s, &list);
    ASSERT_TRUE(dlg.Create(IDD_SCHEDULE));
    dlg.ShowWindow(SW_SHOW);
    HWND h = dlg.m_hWnd;
    EXPECT_EQ(uid::WindowText(h), "Zeitplan");
    // Start equal to end: the end shows one hour later.
    SYSTEMTIME st = PickerTime(h, IDC_SCHED_START_TIME), et = PickerTime(h, IDC_SCHED_END_TIME);
    SYSTEMTIME ed = PickerTime(h, IDC_SCHED_END_DATE);
    EXPECT_EQ(st.wHour, 11);
    EXPECT_EQ(et.wHour, 12);
    EXPECT_EQ(et.wMinute, 30);
    EXPECT_EQ(ed.wDay, 14);
    EXPECT_EQ(PickerTime(h, IDC_SCHED_QUICK_TIME).wMinute, 45);
    // The list sorts by title and selects the schedule's station.
    HWND combo = GetDlgItem(h, IDC_SCHED_SOURCE);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(ItemText(combo, 0), "Alpha FM");
    EXPECT_EQ(ItemText(combo, 2), "Zeta Radio");
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    // The item data ties a row to its station, so the sorted position need not match the order in
    // the station list.
    EXPECT_EQ(reinterpret_cast<StationEntry*>(SendMessageA(combo, CB_GETITEMDATA, 0, 0)), alpha);
    EXPECT_EQ(uid::WindowText(GetDlgItem(h, IDC_SCHED_SOURCE_LABEL)), "&Sender:");
    // Mode 2: the planner's controls only.
    EXPECT_EQ(IsDlgButtonChecked(h, IDC_SCHED_PLANNER), BST_CHECKED);
    for (int id : {IDC_SCHED_SOURCE, IDC_SCHED_START_DATE, IDC_SCHED_START_TIME, IDC_SCHED_END_DATE, IDC_SCHED_END_TIME})
        EXPECT_TRUE(Enabled(h, id)) << id;
    EXPECT_FALSE(Enabled(h, IDC_SCHED_QUICK_TIME));
    Shot(h, "schedule_radio.png");

    // Layout: the list grows in width, OK and Cancel move right and down.
    auto rectOf = [h](int id) {
        CRect r;
        GetWindowRect(GetDlgItem(h, id), &r);
        return r;
    };
    CRect wnd, list0 = rectOf(IDC_SCHED_SOURCE), ok0 = rectOf(IDOK), cancel0 = rectOf(IDCANCEL);
    GetWindowRect(h, &wnd);
    SetWindowPos(h, nullptr, 0, 0, wnd.Width() + 100, wnd.Height() + 40, SWP_NOMOVE | SWP_NOZORDER);
    uid::Pump();
    EXPECT_EQ(rectOf(IDC_SCHED_SOURCE).Width(), list0.Width() + 100);
    EXPECT_EQ(rectOf(IDC_SCHED_SOURCE).left, list0.left);
    EXPECT_EQ(rectOf(IDOK).left, ok0.left + 100);
    EXPECT_EQ(rectOf(IDOK).top, ok0.top + 40);
    EXPECT_EQ(rectOf(IDCANCEL).left, cancel0.left + 100);
    SetWindowPos(h, nullptr, 0, 0, wnd.Width(), wnd.Height(), SWP_NOMOVE | SWP_NOZORDER);
    uid::Pump();

    // A mode button sets the dialog's mode at once: it alone is checked and its controls are
    // enabled; the schedule keeps its mode until OK.
    Click(h, IDC_SCHED_QUICK);
    EXPECT_EQ(s.m_nMode, CScheduleData::MODE_PLANNER);
    EXPECT_EQ(IsDlgButtonChecked(h, IDC_SCHED_PLANNER), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(h, IDC_SCHED_OFF), BST_UNCHECKED);
    EXPECT_TRUE(Enabled(h, IDC_SCHED_QUICK_TIME));
    EXPECT_FALSE(Enabled(h, IDC_SCHED_START_DATE));
    EXPECT_FALSE(Enabled(h, IDC_SCHED_SOURCE));
    // Back to planner mode, so that the following OK has to check the start and end times.
    Click(h, IDC_SCHED_PLANNER);

    // End equal to start in mode 2: refused with 2325, the dialog stays, the focus on 1169.
    SetPicker(h, IDC_SCHED_END_DATE, COleDateTime(2025, 12, 14, 0, 0, 0));
    // The start pickers still show 14.12.2025 11:30 from the opening. An end at the same moment is
    // refused like an earlier one, since the recording would have no length.
    SetPicker(h, IDC_SCHED_END_TIME, COleDateTime(2025, 12, 14, 11, 30, 0));
    {
        // The watcher has to exist before the click, because the click does not return while the
        // message box is open.
        MessageBoxWatcher box(h);
        Click(h, IDOK);
        uid::DialogEvent ev = box.Result().at(0);
        EXPECT_EQ(ev.text, "Endedatum liegt vor dem Startdatum.\nBitte die Einstellungen überprüfen.");
        EXPECT_EQ(ev.buttons, std::vector<std::string>{"OK"});
    }
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_SCHED_START_DATE));
    // The default of -1 comes back, which shows that the refused OK wrote no mode to the profile.
    EXPECT_EQ(int(theApp.GetProfileInt("Scheduler", "Mode", -1)), -1);

    // A valid planner: the chosen station, the quick duration of the picker, saved.
    SetPicker(h, IDC_SCHED_END_TIME, COleDateTime(2025, 12, 14, 14, 0, 0));
    // CB_SETCURSEL sends no selection-change notification to the dialog, so OK has to read the
    // current row itself. Row 2 is Zeta Radio after sorting.
    SendMessageA(combo, CB_SETCURSEL, 2, 0);
    // Only the time of day counts as the duration: 01:30:15 is 5415 seconds. The picker is
    // disabled in planner mode, yet OK still takes its value over, as the last check of this test
    // shows.
    SetPicker(h, IDC_SCHED_QUICK_TIME, COleDateTime(2025, 12, 14, 1, 30, 15));
    Click(h, IDOK);
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_EQ(s.m_nMode, CScheduleData::MODE_PLANNER);
    EXPECT_EQ(s.m_pStationEntry, zeta);
    EXPECT_STREQ(s.m_strUrl, "http://z/");
    EXPECT_EQ(s.m_end, COleDateTime(2025, 12, 14, 14, 0, 0));
    // From 11:30 to 14:00 is 2.5 hours, or 9000 seconds.
    EXPECT_EQ(s.GetPlannerSeconds(), 9000);
    EXPECT_EQ(RawValue("Scheduler", "URL"), "http://z/");
    EXPECT_EQ(int(theApp.GetProfileInt("Scheduler", "Mode", -1)), 2);
    s.m_nMode = CScheduleData::MODE_QUICK;
    EXPECT_EQ(s.GetQuickDurationSeconds(), 5415);
    dlg.DestroyWindow();
    list.SetModified(false);
}

// Nothing planned yet: the dialog proposes the moment it opens (not the moment the program
// started) and an hour after it. A station name holding a tab shows as saved, with a space.
TEST_F(Schedule, FirstOpeningProposesNowAndShowsNamesAsSaved)
{
    CStationList list((FreshDir("sched_first") + "\\Station.pls").c_str());
    list.AddStation("http://t/", "", "Ogg\tRadio", 0, 3, "", "", 0, 0, "", "", 0, 10, false, false);
    CScheduleData s(CScheduleData::KIND_RADIO);
    EXPECT_FALSE(s.m_bTimesSet);
    // The program started two hours ago.
    s.m_start = s.m_end = COleDateTime::GetCurrentTime() - COleDateTimeSpan(0, 2, 0, 0);
    CScheduleDlg dlg(nullptr, &s, &list);
    // Taken before the dialog is created, so a proposed start belongs at or after it. The limits
    // below allow one second for rounding and up to a minute for a slow opening.
    const COleDateTime opened = COleDateTime::GetCurrentTime();
    ASSERT_TRUE(dlg.Create(IDD_SCHEDULE));
    HWND h = dlg.m_hWnd;
    // Joins the date from one picker with the time from the other. Working on complete times keeps
    // the one-hour difference right when the end falls after midnight.
    const auto shown = [h](int dateId, int timeId) {
        const SYSTEMTIME d = PickerTime(h, dateId), t = PickerTime(h, timeId);
        return COleDateTime(d.wYear, d.wMonth, d.wDay, t.wHour, t.wMinute, t.wSecond);
    };
    const double startOff = (shown(IDC_SCHED_START_DATE, IDC_SCHED_START_TIME) - opened).GetTotalSeconds();
    EXPECT_GE(startOff, -1.0);
    EXPECT_LE(startOff, 60.0);
    EXPECT_EQ((shown(IDC_SCHED_END_DATE, IDC_SCHED_END_TIME) - shown(IDC_SCHED_START_DATE, IDC_SCHED_START_TIME))
                  .GetTotalSeconds(),
              3600.0);
    EXPECT_EQ(ItemText(GetDlgItem(h, IDC_SCHED_SOURCE), 0), "Ogg Radio");
    dlg.DestroyWindow();
    list.SetModified(false);
}

TEST_F(Schedule, RecorderDialogCopiesTheSourceListAndSelectsByDevice)
{
    // The form's source list (not sorted): text and item data per source.
    CWnd form;
    // A plain hidden window serves as the parent of the source list. Destroying it at the end
    // destroys the combo box with it.
    ASSERT_TRUE(form.Attach(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                            GetModuleHandleA(nullptr), nullptr)));
    CComboBox sources;
    ASSERT_TRUE(sources.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 200, 200), &form, 1));
    // Line-In would come first in a sorted list, so the row checks below also prove that the order
    // was kept.
    const char* names[] = {"Mikrofon", "Line-In", "Stereo-Mix"};
    const DWORD data[] = {0x00010002, 0x00020001, 0x00030000};
    for (int i = 0; i < 3; ++i)
        sources.SetItemData(sources.AddString(names[i]), data[i]);
    // The last row is the form's current choice, which the dialog falls back to when the schedule
    // names no device.
    sources.SetCurSel(2);

    // The first pass has a stored device that matches row 1, the second has none and expects row
    // 2. The fixture does not clear the profile between passes, so the second object loads what
    // the first one saved; device and mode are therefore set explicitly.
    for (int device : {0x00020001, -1}) {
        CScheduleData s(CScheduleData::KIND_RECORDER);
        s.m_nDevice = device;
        s.m_nMode = CScheduleData::MODE_QUICK;
        CScheduleDlg dlg(nullptr, &s, &sources);
        ASSERT_TRUE(dlg.Create(IDD_SCHEDULE));
        dlg.ShowWindow(SW_SHOW);
        HWND h = dlg.m_hWnd;
        EXPECT_EQ(uid::WindowText(GetDlgItem(h, IDC_SCHED_SOURCE_LABEL)), "Gerät:");
        HWND combo = GetDlgItem(h, IDC_SCHED_SOURCE);
        ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(GetWindowLongA(combo, GWL_STYLE) & CBS_SORT, 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ItemText(combo, i), names[i]);
            EXPECT_EQ(DWORD(SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0)), data[i]);
        }
        EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), device == -1 ? 2 : 1);
        EXPECT_FALSE(Enabled(h, IDC_SCHED_SOURCE));  // mode 1
        if (device != -1)
            Shot(h, "schedule_recorder.png");
        Click(h, IDC_SCHED_PLANNER);
        EXPECT_TRUE(Enabled(h, IDC_SCHED_SOURCE));
        // Row 0 is neither of the rows selected at opening, so the device and name checked after
        // OK must come from this choice.
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        SetPicker(h, IDC_SCHED_START_DATE, COleDateTime(2025, 12, 14, 0, 0, 0));
        SetPicker(h, IDC_SCHED_START_TIME, COleDateTime(2025, 12, 14, 8, 0, 0));
        SetPicker(h, IDC_SCHED_END_DATE, COleDateTime(2025, 12, 15, 0, 0, 0));
        SetPicker(h, IDC_SCHED_END_TIME, COleDateTime(2025, 12, 15, 7, 0, 0));
        Click(h, IDOK);
        EXPECT_FALSE(IsWindowVisible(h));
        EXPECT_EQ(s.m_nDevice, 0x00010002);
        EXPECT_STREQ(s.m_strDeviceName, "Mikrofon");
        // The end has an earlier time of day than the start but lies on the next day. 08:00 to
        // 07:00 gives 23 hours only if date and time pickers are combined correctly.
        EXPECT_EQ(s.GetPlannerSeconds(), 23 * 3600);
        EXPECT_EQ(RawValue("SchedulerCapture", "DeviceName"), "Mikrofon");
        dlg.DestroyWindow();
    }
    form.DestroyWindow();
}
