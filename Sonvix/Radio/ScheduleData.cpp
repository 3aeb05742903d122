/*
 * Loads and saves a recording schedule in the profile, puts it into words, and starts and stops
 * the radio planner's recording. The constructor and Save use the same keys, so a new value needs
 * a line in both. The station pointer is not saved: it is found again from the URL or set by the
 * dialog, and without it CheckRadioSchedule does nothing. That check compares the clock with start
 * and end on each run; whether a recording is the planner's own is remembered in the station.
 */
#include "ScheduleData.h"

#include "KWFAppUtil.h"
#include "KWFProfileDateTime.h"

#include "RadioCommon.h"
#include "RadioStation.h"
#include "StationList.h"

namespace {

CWinApp* App() { return AfxGetApp(); }

int ReadInt(LPCSTR section, LPCSTR entry, int fallback)
{
    // Without an application object there is no profile to read, so the caller's default stands.
    return App() != nullptr ? int(App()->GetProfileInt(section, entry, fallback)) : fallback;
}

COleDateTimeSpan ClampPositive(const COleDateTimeSpan& span)
{
    // A span turns negative when the quick time has run out or the clock was set back. Started at
    // 10:00 for 30 minutes, the time left at 10:45 would be minus 15 minutes and is shown as
    // 00:00:00.
    return span.m_span < 0 ? COleDateTimeSpan() : span;
}

}  // namespace

CScheduleData::CScheduleData(int kind)
    : m_nKind(kind), m_strSection(kind == KIND_RADIO ? "Scheduler" : "SchedulerCapture")
{
    COleDateTime now = COleDateTime::GetCurrentTime();
    m_quickStart = now;
    m_start = GetProfileDateTime(m_strSection, "StartDateTime", now);
    m_end = GetProfileDateTime(m_strSection, "EndDateTime", now);
    // The times count as set when a start text is stored, since a missing one has just been
    // replaced by the current time and can't be told apart any more.
    m_bTimesSet = App() != nullptr && !App()->GetProfileString(m_strSection, "StartDateTime", "").IsEmpty();
    // The duration is kept as the time of day of a date-and-time text.
    COleDateTime hour;
    hour.SetTime(1, 0, 0);
    COleDateTime quick = GetProfileDateTime(m_strSection, "QuickRecordDuration", hour);
    m_quickDuration.SetDateTimeSpan(quick.GetDay() / 60, quick.GetHour(), quick.GetMinute(), quick.GetSecond());
    m_nHours = ReadInt(m_strSection, "RecHours", 0);
    m_nMinutes = ReadInt(m_strSection, "RecMinutes", 30);
    m_nMode = ReadInt(m_strSection, "Mode", MODE_OFF);
    // URL and device exclude each other by kind; the fields of the other kind keep their defaults
    // (empty, -1).
    if (m_nKind == KIND_RADIO) {
        m_strUrl = App() != nullptr ? App()->GetProfileString(m_strSection, "URL", "") : CString();
    } else {
        m_nDevice = ReadInt(m_strSection, "Device", -1);
        m_strDeviceName = App() != nullptr ? App()->GetProfileString(m_strSection, "DeviceName", "") : CString();
    }
}

CScheduleData::~CScheduleData() = default;

void CScheduleData::Save()
{
    if (App() == nullptr)
        return;
    WriteProfileDateTime(m_strSection, "StartDateTime", m_start);
    WriteProfileDateTime(m_strSection, "EndDateTime", m_end);
    // Day 0 of the date type with the duration as its time of day: a valid value that
    // reads back unchanged (below one day).
    COleDateTime quick;
    quick.SetTime(m_quickDuration.GetHours(), m_quickDuration.GetMinutes(), m_quickDuration.GetSeconds());
    WriteProfileDateTime(m_strSection, "QuickRecordDuration", quick);
    App()->WriteProfileInt(m_strSection, "RecHours", m_nHours);
    App()->WriteProfileInt(m_strSection, "RecMinutes", m_nMinutes);
    App()->WriteProfileInt(m_strSection, "Mode", m_nMode);
    if (m_nKind == KIND_RADIO) {
        App()->WriteProfileString(m_strSection, "URL", m_strUrl);
    } else {
        App()->WriteProfileInt(m_strSection, "Device", m_nDevice);
        App()->WriteProfileString(m_strSection, "DeviceName", m_strDeviceName);
    }
}

CString CScheduleData::GetStatusText() const
{
    CString text;
    switch (m_nMode) {
    case MODE_OFF:
        text = LoadText(IDS_SCHEDULE_OFF);
        break;
    case MODE_QUICK:
        if (m_bQuickActive) {
            // Both texts use the same moment, so they add up: started at 10:00 for one hour, at
            // 10:20 this gives 00:20:00 and 00:40:00.
            COleDateTime now = COleDateTime::GetCurrentTime();
            CString since = ClampPositive(now - m_quickStart).Format("%H:%M:%S");
            CString left = ClampPositive((m_quickStart + m_quickDuration) - now).Format("%H:%M:%S");
            text.FormatMessage(LoadText(IDS_SCHEDULE_QUICK_RUN), (LPCSTR)since, (LPCSTR)left);
        } else {
            CString length = m_quickDuration.Format("%H:%M:%S");
            text.FormatMessage(LoadText(IDS_SCHEDULE_QUICK), (LPCSTR)length);
        }
        break;
    case MODE_PLANNER: {
        CString from = m_start.Format(), to = m_end.Format();
        CString what = m_nKind == KIND_RADIO ? m_strUrl : m_strDeviceName;
        text.FormatMessage(LoadText(IDS_SCHEDULE_PLANNER), (LPCSTR)from, (LPCSTR)to, (LPCSTR)what);
        break;
    }
    default:
        break;
    }
    return text;
}

void CScheduleData::StartQuickRecording()
{
    m_quickStart = COleDateTime::GetCurrentTime();
    m_bQuickActive = 1;
}

long CScheduleData::GetQuickDurationSeconds() const
{
    return m_nMode == MODE_QUICK ? long(m_quickDuration.GetTotalSeconds()) : -1;
}

long CScheduleData::GetPlannerSeconds() const
{
    // Negative when the end lies before the start; 20:00 to 21:30 gives 5400.
    return long((m_end - m_start).GetTotalSeconds());
}

void CScheduleData::ResolveStationEntry(const CStationList& list)
{
    m_pStationEntry = m_strUrl.IsEmpty() ? nullptr : list.FindEntry(m_strUrl);
}

void CScheduleData::ForgetStationEntry(const StationEntry* entry)
{
    // A null entry forgets the station whichever it is. The pointer is not owned, and
    // CheckRadioSchedule reads through it, so this must run when the entry is deleted.
    if (entry == nullptr || entry == m_pStationEntry)
        m_pStationEntry = nullptr;
}

int CheckRadioSchedule(CScheduleData& schedule, IRadioStationOwner* form)
{
    if (schedule.m_nMode != CScheduleData::MODE_PLANNER || schedule.m_pStationEntry == nullptr)
        return 0;
    StationEntry* entry = schedule.m_pStationEntry;
    RadioStation* station = entry->pStation;
    COleDateTime now = COleDateTime::GetCurrentTime();
    // The start belongs to the range and the end does not: for 20:00 to 21:00 a recording can
    // start at 20:00:00 but no longer at 21:00:00. A station that already records is left alone.
    // If its recording stops within the range, the next check starts a new one.
    if ((station == nullptr || !station->IsRecording()) && !(schedule.m_start > now) && now < schedule.m_end) {
        if (station == nullptr)
            station = new RadioStation(entry);
        CString folder = form != nullptr ? form->GetMusicFolder() : CString();
        station->Record(form, folder, "%1\\%2", int(schedule.GetPlannerSeconds()));
        // Must follow Record, because it copies the station's recording flag. After a failed start
        // the flag is off, so nothing is marked and the next check tries again.
        station->MarkPlanned();
        return 1;
    }
    // Only the planner's own recording ends here: one the user started (also after the
    // planner's end) runs until the user stops it.
    if (station != nullptr && station->IsPlanned() && now > schedule.m_end) {
        station->StopRecording();
        return 2;
    }
    return 0;
}
