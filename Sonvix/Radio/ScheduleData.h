// The recording schedule of a recording form: off, quick recording (a fixed length for
// recordings the user starts) or planner (a recording from a start to an end time), kept
// in the profile; and the internet radio's planner check.
#pragma once

#include <afxwin.h>

class CStationList;
class IRadioStationOwner;
struct StationEntry;

// String ids of the schedule's texts.
enum : UINT {
    IDS_SCHEDULE_OFF = 2250,         // "Aus"
    IDS_SCHEDULE_QUICK = 2251,       // quick recording for %1
    IDS_SCHEDULE_QUICK_RUN = 2252,   // running since %1, left %2
    IDS_SCHEDULE_PLANNER = 2253,     // from %1 to %2 (%3)
    IDS_SCHEDULE_END_BEFORE = 2325,  // end before start
    IDS_SCHEDULE_DEVICE = 2362,      // "Gerät:"
};

class CScheduleData {
public:
    enum { KIND_RADIO = 0, KIND_RECORDER = 1 };
    enum { MODE_OFF = 0, MODE_QUICK = 1, MODE_PLANNER = 2 };

    // Reads every value of the kind's section ("Scheduler" / "SchedulerCapture").
    explicit CScheduleData(int kind);
    virtual ~CScheduleData();

    void Save();
    // The line for the form's "Planer:" label.
    CString GetStatusText() const;
    void StartQuickRecording();
    // Mode 1: the quick duration in whole seconds; else -1.
    long GetQuickDurationSeconds() const;
    // End minus start in whole seconds.
    long GetPlannerSeconds() const;

    // The radio planner's station: resolved from the URL (at start-up) and forgotten when
    // its entry is deleted (the URL stays and is resolved again at the next start).
    void ResolveStationEntry(const CStationList& list);
    void ForgetStationEntry(const StationEntry* entry);

    int m_nKind;
    CString m_strSection;
    int m_nMode = MODE_OFF;
    CString m_strUrl;
    int m_nDevice = -1;
    CString m_strDeviceName;
    COleDateTime m_quickStart;
    int m_bQuickActive = 0;
    COleDateTimeSpan m_quickDuration;
    int m_nHours = 0;
    int m_nMinutes = 30;
    StationEntry* m_pStationEntry = nullptr;
    COleDateTime m_start;
    COleDateTime m_end;
    // Start and end were read from the profile or set by the dialog (else they are the
    // moment this record was made, and the dialog proposes the moment it opens instead).
    bool m_bTimesSet = false;
};

// The internet radio form's planner check, run every second: in mode 2 starts the
// station's recording while the time lies between start and end and stops that recording
// after the end (a recording the user started is left to the user). Returns 1 when it
// started a recording, 2 when it stopped one, else 0.
int CheckRadioSchedule(CScheduleData& schedule, IRadioStationOwner* form);
