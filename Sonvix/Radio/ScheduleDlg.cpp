/*
 * Edits a CScheduleData in a dialog that serves both the radio and the sound recorder. Which
 * constructor ran decides the source list: with m_pSources set it shows input devices, otherwise
 * stations. OnInitDialog copies the schedule into the controls, a click on a mode button changes
 * only the dialog, and OnOK checks the times, writes the values back and saves them. The schedule,
 * and the station list or source box, are used through plain pointers and must outlive the dialog.
 */
#include "ScheduleDlg.h"

#include "KWFWindowUtil.h"
#include "RadioFormLogic.h"
#include "RadioCommon.h"
#include "RadioResource.h"
#include "ScheduleData.h"
#include "StationList.h"

#include <commctrl.h>

#include <algorithm>

// The application's icon (the main frame's resource id).
constexpr UINT IDR_APP_ICON = 128;

// The range needs the off button to have the lowest id and the planner button the highest, with
// the quick button between them. CheckRadioButton and GetCheckedRadioButton rely on the same
// order.
BEGIN_MESSAGE_MAP(CScheduleDlg, CKWFResizeableDialog)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_SCHED_OFF, IDC_SCHED_PLANNER, OnModeClicked)
END_MESSAGE_MAP()

namespace {
// The template holds date and time pickers: their window class must exist first.
void RegisterPickerClass()
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_DATE_CLASSES};
    ::InitCommonControlsEx(&icc);
}
}  // namespace

CScheduleDlg::CScheduleDlg(CWnd* parent, CScheduleData* schedule, CStationList* stations)
    : CKWFResizeableDialog(IDD_SCHEDULE, parent), m_pSchedule(schedule), m_pStations(stations)
{
    // Done in the constructor because it runs before the dialog window and its child controls are
    // created; a dialog template with an unregistered control class fails to open.
    RegisterPickerClass();
}

CScheduleDlg::CScheduleDlg(CWnd* parent, CScheduleData* schedule, CComboBox* sources)
    : CKWFResizeableDialog(IDD_SCHEDULE, parent), m_pSchedule(schedule), m_pSources(sources)
{
    RegisterPickerClass();
}

BOOL CScheduleDlg::OnInitDialog()
{
    CKWFResizeableDialog::OnInitDialog();
    m_list.Attach(::GetDlgItem(m_hWnd, IDC_SCHED_SOURCE));
    m_startDate.Attach(::GetDlgItem(m_hWnd, IDC_SCHED_START_DATE));
    m_startTime.Attach(::GetDlgItem(m_hWnd, IDC_SCHED_START_TIME));
    m_endDate.Attach(::GetDlgItem(m_hWnd, IDC_SCHED_END_DATE));
    m_endTime.Attach(::GetDlgItem(m_hWnd, IDC_SCHED_END_TIME));
    m_quickTime.Attach(::GetDlgItem(m_hWnd, IDC_SCHED_QUICK_TIME));

    COleDateTime start = m_pSchedule->m_start;
    COleDateTime end = m_pSchedule->m_end;
    if (!m_pSchedule->m_bTimesSet)
        start = end = COleDateTime::GetCurrentTime();  // nothing planned yet: from now on
    // Equal times would be refused by OnOK in planner mode, so the proposal is one hour long:
    // opened at 14:20 with nothing planned, it shows 14:20 to 15:20.
    if (start == end)
        end = start + COleDateTimeSpan(0, 1, 0, 0);
    m_startDate.SetTime(start);
    m_startTime.SetTime(start);
    m_endDate.SetTime(end);
    m_endTime.SetTime(end);
    m_quickTime.SetFormat("HH:mm:ss");
    COleDateTime quick;
    quick.SetTime(m_pSchedule->m_quickDuration.GetHours(), m_pSchedule->m_quickDuration.GetMinutes(),
                  m_pSchedule->m_quickDuration.GetSeconds());
    // The picker works in calendar days: show the time of day on today's date.
    COleDateTime today = COleDateTime::GetCurrentTime();
    COleDateTime shown(today.GetYear(), today.GetMonth(), today.GetDay(), quick.GetHour(), quick.GetMinute(),
                       quick.GetSecond());
    m_quickTime.SetTime(shown);

    if (HICON icon = AfxGetApp() != nullptr
                         ? ::LoadIcon(AfxGetApp()->m_hInstance, MAKEINTRESOURCE(IDR_APP_ICON))
                         : nullptr) {
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }

    // Only the recorder's constructor sets m_pSources, so the pointer also tells the two uses
    // apart.
    if (m_pSources != nullptr)
        FillSources();
    else
        FillStations();

    m_nMode = m_pSchedule->m_nMode;
    // A stored mode outside the known values is shown as off.
    CheckRadioButton(IDC_SCHED_OFF, IDC_SCHED_PLANNER,
                     m_nMode == CScheduleData::MODE_QUICK     ? IDC_SCHED_QUICK
                     : m_nMode == CScheduleData::MODE_PLANNER ? IDC_SCHED_PLANNER
                                                              : IDC_SCHED_OFF);
    EnableForMode(m_nMode);

    BindControlByFactors(IDC_SCHED_SOURCE, 0, 0, 1, 0);
    BindControlByFactors(IDOK, 1, 1, 0, 0);
    BindControlByFactors(IDCANCEL, 1, 1, 0, 0);
    return TRUE;
}

void CScheduleDlg::FillStations()
{
    if (m_pStations == nullptr)
        return;
    int select = -1;
    for (int i = 0; i < m_pStations->GetCount(); ++i) {
        StationEntry* entry = m_pStations->GetEntry(i);
        int item = m_list.AddString(radioform::OneLineName(std::string(entry->strTitle)).c_str());
        if (item < 0)
            continue;
        // The item carries the entry itself, so OnOK gets the right station although sorting has
        // changed the positions.
        m_list.SetItemDataPtr(item, entry);
    }
    // The list sorts: look for the entry after all are in.
    for (int item = 0; item < m_list.GetCount(); ++item) {
        auto* entry = static_cast<StationEntry*>(m_list.GetItemDataPtr(item));
        // Stations are matched by their exact URL, case included, since that is what the profile
        // keeps. Of several entries with the same URL the first in the sorted list is chosen;
        // without a match the first item is selected.
        if (entry != nullptr && strcmp(entry->strUrl, m_pSchedule->m_strUrl) == 0) {
            select = item;
            break;
        }
    }
    m_list.SetCurSel(select >= 0 ? select : 0);
}

void CScheduleDlg::FillSources()
{
    CString device;
    device.LoadString(IDS_SCHEDULE_DEVICE);
    SetDlgItemText(IDC_SCHED_SOURCE_LABEL, device);
    // The copy keeps the form's order: the list is made again without sorting.
    CRect rect;
    // Read before the box is made again: this rectangle includes the dropped-down list, and a
    // drop-down box takes its list height from the height given to MoveWindow. It comes in screen
    // coordinates, hence the conversion.
    m_list.SendMessage(CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&rect));
    ScreenToClient(&rect);
    RecreateControlWithStyle(CBS_SORT, &m_list, this, 0);
    m_list.MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
    for (int i = 0; i < m_pSources->GetCount(); ++i) {
        CString text;
        m_pSources->GetLBText(i, text);
        int item = m_list.AddString(text);
        if (item >= 0)
            m_list.SetItemData(item, m_pSources->GetItemData(i));
    }
    int select = 0;
    if (m_pSchedule->m_nDevice == -1) {
        // No device chosen yet: propose the one selected in the form. Its index fits here because
        // the copy has the same order.
        select = m_pSources->GetCurSel();
    } else {
        // A stored device is looked up by its item data, not by its position, which may change
        // with the devices present. If it is gone, the first source stays selected.
        for (int i = 0; i < m_list.GetCount(); ++i)
            if (int(m_list.GetItemData(i)) == m_pSchedule->m_nDevice) {
                select = i;
                break;
            }
    }
    m_list.SetCurSel(select >= 0 ? select : 0);
}

int CScheduleDlg::GetCheckedMode() const
{
    switch (GetCheckedRadioButton(IDC_SCHED_OFF, IDC_SCHED_PLANNER)) {
    case IDC_SCHED_QUICK:
        return CScheduleData::MODE_QUICK;
    case IDC_SCHED_PLANNER:
        return CScheduleData::MODE_PLANNER;
    // Also reached when no button is checked (0).
    default:
        return CScheduleData::MODE_OFF;
    }
}

void CScheduleDlg::EnableForMode(int mode)
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SCHED_QUICK_TIME), mode == CScheduleData::MODE_QUICK);
    // The source and the four start and end pickers matter only to the planner, so they are locked
    // in the other modes.
    for (int id : {IDC_SCHED_SOURCE, IDC_SCHED_START_DATE, IDC_SCHED_END_DATE, IDC_SCHED_START_TIME,
                   IDC_SCHED_END_TIME})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), mode == CScheduleData::MODE_PLANNER);
}

// The clicked button's mode at once: it alone is checked, and the controls follow it (the
// schedule itself changes with OK).
void CScheduleDlg::OnModeClicked(UINT id)
{
    if (id != IDC_SCHED_OFF && id != IDC_SCHED_QUICK && id != IDC_SCHED_PLANNER)
        return;  // 1165 lies in the range but is no control of this dialog
    CheckRadioButton(IDC_SCHED_OFF, IDC_SCHED_PLANNER, int(id));
    m_nMode = GetCheckedMode();
    EnableForMode(m_nMode);
}

COleDateTime CScheduleDlg::ReadDateTime(int dateId, int timeId) const
{
    // Each picker delivers a full date and time, but only one half of each is used: 24 December
    // from the first and 18:30 from the second make 24 December 18:30.
    SYSTEMTIME date = {}, time = {};
    ::SendMessage(::GetDlgItem(m_hWnd, dateId), DTM_GETSYSTEMTIME, 0, LPARAM(&date));
    ::SendMessage(::GetDlgItem(m_hWnd, timeId), DTM_GETSYSTEMTIME, 0, LPARAM(&time));
    return COleDateTime(date.wYear, date.wMonth, date.wDay, time.wHour, time.wMinute, time.wSecond);
}

void CScheduleDlg::OnOK()
{
    const int mode = GetCheckedMode();
    COleDateTime start = ReadDateTime(IDC_SCHED_START_DATE, IDC_SCHED_START_TIME);
    COleDateTime end = ReadDateTime(IDC_SCHED_END_DATE, IDC_SCHED_END_TIME);
    m_pSchedule->m_nHours = std::clamp(m_pSchedule->m_nHours, 0, 999);
    m_pSchedule->m_nMinutes = std::clamp(m_pSchedule->m_nMinutes, 0, 59);
    // Only the planner needs an end after the start; in the other modes the times are stored as
    // they stand. On an error the dialog stays open, and mode, times and source of the schedule
    // are unchanged.
    if (mode == CScheduleData::MODE_PLANNER && !(start < end)) {
        AfxMessageBox(IDS_SCHEDULE_END_BEFORE, MB_OK);
        GotoDlgCtrl(GetDlgItem(IDC_SCHED_START_DATE));
        return;
    }
    m_pSchedule->m_nMode = mode;
    m_pSchedule->m_start = start;
    m_pSchedule->m_end = end;
    m_pSchedule->m_bTimesSet = true;
    int item = m_list.GetCurSel();
    if (m_pSources == nullptr) {
        auto* entry = item >= 0 ? static_cast<StationEntry*>(m_list.GetItemDataPtr(item)) : nullptr;
        // GetItemDataPtr reports an error as the value CB_ERR cast to a pointer, not as null, so
        // both are excluded. Without a valid entry the previous station stays.
        if (entry != nullptr && entry != reinterpret_cast<StationEntry*>(CB_ERR)) {
            // Set together: the URL is what the profile keeps, the pointer lets the running
            // planner use the station at once instead of after the next start.
            m_pSchedule->m_strUrl = entry->strUrl;
            m_pSchedule->m_pStationEntry = entry;
        }
    } else if (item >= 0 && item < m_pSources->GetCount()) {
        // Reads the form's box with the index of the copy, which works only while both have the
        // same order; FillSources drops the sorting for this reason.
        m_pSchedule->m_nDevice = int(m_pSources->GetItemData(item));
        m_pSources->GetLBText(item, m_pSchedule->m_strDeviceName);
    }
    SYSTEMTIME quick = {};
    m_quickTime.GetTime(&quick);
    m_pSchedule->m_quickDuration.SetDateTimeSpan(0, quick.wHour, quick.wMinute, quick.wSecond);
    m_pSchedule->Save();
    EndDialog(IDOK);
}
