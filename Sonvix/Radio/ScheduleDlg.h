// The schedule dialog ("Zeitplan"): mode, quick-recording length, and the planner's
// station (or input source), start and end.
#pragma once

#include "KWFResizeableDialog.h"

class CScheduleData;
class CStationList;

class CScheduleDlg : public CKWFResizeableDialog {
public:
    // Internet radio: the list offers the stations of the station list.
    CScheduleDlg(CWnd* parent, CScheduleData* schedule, CStationList* stations);
    // Sound recorder: the list offers a copy of the form's input sources.
    CScheduleDlg(CWnd* parent, CScheduleData* schedule, CComboBox* sources);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    afx_msg void OnModeClicked(UINT id);
    void EnableForMode(int mode);
    int GetCheckedMode() const;
    void FillStations();
    void FillSources();
    COleDateTime ReadDateTime(int dateId, int timeId) const;

    CScheduleData* m_pSchedule;
    // The mode the buttons show; the schedule takes it with OK (a half-made schedule that
    // acted at once would start or end recordings while the dialog is still open).
    int m_nMode = 0;
    CStationList* m_pStations = nullptr;
    CComboBox* m_pSources = nullptr;
    CComboBox m_list;
    CDateTimeCtrl m_startDate, m_startTime, m_endDate, m_endTime, m_quickTime;

    DECLARE_MESSAGE_MAP()
};
