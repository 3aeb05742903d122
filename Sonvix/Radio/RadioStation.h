// Run-time object of one station of the station list while it plays or records: owns the
// station's network radio object, configures it in a fixed order, and posts the filter's
// notifications to its form.
#pragma once

#include <afxwin.h>

#include <KwHttpRadio2.h>

#include "RadioStationOwner.h"
#include "StationList.h"

class CDSLibHttpRadio2;

// String ids of the station's messages.
enum : UINT {
    IDS_RADIO_STOPPED = 2284,          // "Gestoppt"
    IDS_RADIO_INIT_FAILED = 2296,      // start failed
    IDS_RADIO_WRONG_FILTER = 2406,     // incompatible filter module
};

class RadioStation {
public:
    explicit RadioStation(StationEntry* entry);
    // Clears the entry's reference, releases the radio object.
    ~RadioStation();
    RadioStation(const RadioStation&) = delete;
    RadioStation& operator=(const RadioStation&) = delete;

    // Unregisters the callback, stops and deletes the radio object; empties the status.
    void ReleaseRadio();

    // The form that receives the events (also remembered by Play, Record and StartPlaying).
    void SetForm(IRadioStationOwner* form) { RememberForm(form); }

    void SetStatusText(LPCSTR text);
    CString GetStatusText() const;

    // Creates and configures the radio object (0 when it exists already).
    HRESULT StartPlaying(IRadioStationOwner* form);
    HRESULT Play(IRadioStationOwner* form);
    // 1 without a radio object; while recording only the playback stops (0).
    HRESULT StopPlaying();
    // 1 when already recording; duration in seconds (< 1: no end).
    HRESULT Record(IRadioStationOwner* form, LPCSTR saveFolder, LPCSTR namePattern, int duration);
    HRESULT ResumeRecording();
    HRESULT StopRecording();
    // -1 without an end time; else the seconds left, at least 0.
    long GetRemainingSeconds() const;
    HRESULT Rename(LPCSTR name);
    // The station properties dialog's new URL, overlap and offset (the rest applies when the
    // station is made again).
    void TakeOverProperties(LPCSTR url, int overlap, int offset)
    {
        m_strUrl = url;
        m_nOverlap = overlap;
        m_nOffset = offset;
    }
    // The playing and recording flags as a form's test sets them up (no radio object made).
    void SetStateForTest(BOOL playing, BOOL recording, BOOL timed = FALSE)
    {
        m_bPlaying = playing;
        m_bRecording = recording;
        m_bTimed = timed;
    }
    // Genre, type and bitrate as the stream announced them.
    void TakeOverStreamDetails(LPCSTR genre, LPCSTR type, LPCSTR bitrate)
    {
        m_strGenre = genre;
        m_strType = type;
        m_strBitrate = bitrate;
    }

    CString GetType() const { return m_strType; }
    CString GetBitrate() const { return m_strBitrate; }
    CString GetGenre() const { return m_strGenre; }
    CString GetTitle() const { return m_strTitle; }
    CString GetUrl() const { return m_strUrl; }
    StationEntry* GetEntry() const { return m_pEntry; }
    CDSLibHttpRadio2* GetRadio() const { return m_pRadio; }
    CString GetSaveFolder() const { return m_strSaveFolder; }
    CString GetNamePattern() const { return m_strNamePattern; }
    bool IsPlaying() const { return m_bPlaying != 0; }
    bool IsRecording() const { return m_bRecording != 0; }
    bool IsTimed() const { return m_bTimed != 0; }
    // The running recording was started by the radio planner (only such a recording is
    // ended by the planner; one the user started runs until the user stops it).
    void MarkPlanned() { m_bPlanned = m_bRecording; }
    bool IsPlanned() const { return m_bPlanned && m_bRecording; }

    // The station's title as file name ("%S"); the default file name handed to the filter.
    CString GetStationFileName() const;
    CString GetDefaultFileName() const;

    // Process-wide bandwidth: the bitrate total of the running stations and its limit
    // (kbit/s; "Bandwidth" of "Settings", read at program start).
    static LONG GetTotalBitrate();
    static void SetBandwidthLimit(LONG kbps);
    static LONG GetBandwidthLimit();
    static void ResetTotalBitrate();

    // The filter's notification (on its threads): a copy of the record goes to the form,
    // with the station's id (posted events name the station by its id, never by its address:
    // a late event of a deleted station must not reach a new one made at the same address).
    static LONG STDMETHODCALLTYPE Callback(const HttpRadioStationInfo* info, void* userData);
    // Unique in the process and never reused (0 is no station).
    UINT GetId() const { return m_nId; }

    // Kept by the radio form.
    BOOL m_bConnected = FALSE;
    DWORD m_dwConnectTime = 0;
    int m_nReconnectBudget = 0;
    // What the page's status panel shows for this station: its current title and its stream
    // format (each station keeps its own, so a station recording beside the one playing
    // never lends the panel its texts).
    CString m_strCurrentTitle;
    CString m_strStreamInfo;

private:
    void RememberForm(IRadioStationOwner* form);
    HRESULT ConfigureRadio();

    const UINT m_nId;
    StationEntry* m_pEntry;
    CString m_strUrl;
    CString m_strTitle;
    CString m_strType;
    CString m_strBitrate;
    CString m_strGenre;
    CString m_strUnused;
    CString m_strBlackList;
    int m_nOffset;
    int m_nOverlap;
    int m_nSplitSize;
    int m_nSplitMode;
    BOOL m_bPlaying = FALSE;
    BOOL m_bRecording = FALSE;
    BOOL m_bTimed = FALSE;
    bool m_bPlanned = false;
    COleDateTime m_endTime;
    CDSLibHttpRadio2* m_pRadio = nullptr;
    CString m_strSaveFolder;
    CString m_strNamePattern;
    CString m_strTitleFormat;
    IRadioStationOwner* m_pForm = nullptr;
    // The form's window, read by the callback on the filter's threads.
    volatile HWND m_hFormWnd = nullptr;
};
