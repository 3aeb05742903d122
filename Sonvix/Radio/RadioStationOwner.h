// What a station needs of the form that plays and records it. The internet radio form
// implements it; tests use a window of their own.
#pragma once

#include <afxwin.h>

class CDSLibHttpRadio2;
class RadioStation;

class IRadioStationOwner {
public:
    // The window that receives WM_RADIO_EVENT (and frees each record copy).
    virtual HWND GetRadioWindow() = 0;
    // The folder recordings go to.
    virtual CString GetMusicFolder() = 0;
    // The saving pattern of the "PathNaming" setting, "%S" standing for the station.
    virtual CString GetSavingPattern() = 0;
    // Hands the title filter rules to a station's filter (one AddFilterListEntry each).
    virtual HRESULT PassFilterRules(CDSLibHttpRadio2* radio) = 0;
    // The station that plays.
    virtual RadioStation* GetCurrentStation() = 0;
    virtual void SetCurrentStation(RadioStation* station) = 0;
    // A station that started recording.
    virtual void AddRecordingStation(RadioStation* station) = 0;

protected:
    ~IRadioStationOwner() = default;
};
