// The "Internetradio" task page: the station list, one station playing, any number recording,
// the current station's title and stream format, and every notification of a station's filter
// turned into a status text, a retry or a change of the page's state.
#pragma once

#include <BCGToolBar.h>

#include <vector>

#include "KWFEditFileOrFolder.h"
#include "KWFLabel.h"
#include "KWFSkinButton.h"
#include "RadioFormResource.h"
#include "RadioStationOwner.h"
#include "ScheduleData.h"
#include "SonvixForms.h"
#include "StationListCtrl.h"
#include "TitleFilterRules.h"
#include "VixFormView.h"
#include "VolumeCtrl.h"

struct HttpRadioStationInfo;

// Posted by the page to itself: restart a station's playback / recording after a lost
// connection (lParam: the station's id).
constexpr UINT WM_RADIO_RESTART_PLAYBACK = 0x409;
constexpr UINT WM_RADIO_RESTART_RECORDING = 0x40A;

class CIRadioForm : public CVixFormView, public IRadioStationOwner {
    DECLARE_DYNAMIC(CIRadioForm)
public:
    enum { IDD = IDD_IRADIO_FORM };
    enum { TIMER_RECORDING = 75, TIMER_SCAN = 78 };

    // The page's settings in the profile section "Settings".
    class CSettings {
    public:
        virtual ~CSettings() = default;
        void Load();
        void Save() const;
        // Reads "PathNaming" again (default 1) and answers its file-name pattern.
        CString GetSavingPattern();

        int m_nStartWithLastSettings = 1;
        int m_nOverwriteFiles = 1;
        int m_nCompleteFileRecording = 0;
        int m_nBufferSize = 2048;
        int m_nOffsetPreviousTrack = 5000;
        int m_nOffsetNextTrack = 5000;
        CString m_strSelectedUrl;
        int m_nPathNaming = 0;
        int m_nDSBuffSizeInSamples = 48;
        int m_nRepositoryBuffSizeInBytes = 262144;
        int m_nAddBufferSize = 26000;
    };

    CIRadioForm();
    ~CIRadioForm() override;

    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // IRadioStationOwner
    HWND GetRadioWindow() override { return m_hWnd; }
    CString GetMusicFolder() override { return m_strMusicFolder; }
    CString GetSavingPattern() override { return m_settings.GetSavingPattern(); }
    HRESULT PassFilterRules(CDSLibHttpRadio2* radio) override { return m_rules.PassTo(radio); }
    RadioStation* GetCurrentStation() override { return m_list.GetCurrentStation(); }
    void SetCurrentStation(RadioStation* station) override { m_list.SetCurrentStation(station); }
    void AddRecordingStation(RadioStation* station) override;

    // Other parts of the program: open a list file or URL (imports, then plays the selected
    // station; E_FAIL when nothing was added), stop playback, the save-title toggle, and the
    // idle save of a modified station list.
    HRESULT OpenLocation(LPCSTR location);
    void StopPlayback();
    void ToggleSaveTitle();
    void IdleSave();

    // Commands (also reached by keys).
    void PlaySelected();
    void ToggleRecord();
    void StopSelectedRecordings(bool ask);
    void StopUntimedRecordings();
    void DeleteSelected();
    void PlayPrevious();
    void PlayNext();
    void ToggleScan();
    void ToggleMute();
    HRESULT FillFavorites(LONG mask);
    void ApplyFavorite();
    // The list's key handling; true when the key acted.
    bool HandleListKey(UINT vk, bool alt);

    // State read by tests and the frame.
    CStationListCtrl& GetList() { return m_list; }
    CVolumeCtrl& GetVolume() { return m_volume; }
    CBCGToolBar& GetToolBar() { return m_toolbar; }
    CTitleFilterRules& GetRules() { return m_rules; }
    CScheduleData& GetSchedule() { return m_schedule; }
    CSettings& GetSettings() { return m_settings; }
    const std::vector<RadioStation*>& GetRecordingStations() const { return m_recording; }
    const std::vector<StationEntry*>& GetHistory() const { return m_history; }
    // The current station's title and stream format (empty without a current station).
    CString GetCurrentTitleText() const;
    CString GetStreamInfoText() const;
    bool IsSaveTitleAvailable() const { return m_bSaveTitleAvailable; }
    bool IsSaveTitleOn() const { return m_bSaveTitleOn; }
    bool IsScanning() const { return m_bScan; }
    int GetScanTick() const { return m_nScanTick; }
    // The run-time station of the list (or a recording one) with that id; null when it is
    // gone (a station's id is never given to another).
    RadioStation* FindStation(UINT id) const;
    // Milliseconds a restart waits (5000; tests shorten it).
    static DWORD s_restartWaitMs;

protected:
    static void SetLabelText(CKWFLabel& label, LPCSTR text);
    void HandleRadioEvent(const HttpRadioStationInfo& info, RadioStation* station);
    void ApplyRadioEvent(const HttpRadioStationInfo& info, RadioStation* station);
    void OnTitleChanged(const HttpRadioStationInfo& info, RadioStation* station);
    void OnStreamStarted(const HttpRadioStationInfo& info, RadioStation* station);
    void OnStreamStopped(RadioStation* station);
    void OnReaderEnded(RadioStation* station);
    void OnOutputRuns(const HttpRadioStationInfo& info, RadioStation* station);
    void OnRecordingOn(const HttpRadioStationInfo& info, RadioStation* station);
    void OnRecordingOff(const HttpRadioStationInfo& info, RadioStation* station);
    void OnNetworkDown(RadioStation* station);
    void OnServerFull(RadioStation* station);
    void ShowEventResult(RadioStation* station);
    void CopyStreamDetails(const HttpRadioStationInfo& info, RadioStation* station);
    void SetStatus(RadioStation* station, UINT id);
    void SetStatus(RadioStation* station, LPCSTR text);
    void SetCurrentTitle(const HttpRadioStationInfo& info, RadioStation* station);
    CString RecordingStatusText(const HttpRadioStationInfo& info, bool skipping) const;
    bool SaveTitleCheck(const HttpRadioStationInfo& info, RadioStation* station);
    void SetSaveTitleAvailable(bool available);
    void SetSaveTitleMode(bool on);
    void ShowNameAndTitle(LPCSTR name, LPCSTR title);
    void Retry(RadioStation* station);
    void RemoveRecording(RadioStation* station);
    void ForgetStation(RadioStation* station);
    void ReadMusicFolder();
    void CheckMusicFolder();
    void RecordingEndsTick();
    void ScanTick();
    void PlayEntry(StationEntry* entry);
    CWnd* FrameOrNull() const;

    afx_msg LRESULT OnRadioEvent(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRestartPlayback(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRestartRecording(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSelectFavorite(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnResetToolbar(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnFolderChange();
    afx_msg void OnFolderKillFocus();
    afx_msg void OnMute() { ToggleMute(); }
    afx_msg void OnSaveTitle() { ToggleSaveTitle(); }
    afx_msg void OnSchedule();
    afx_msg void OnFilter();
    afx_msg void OnMore();
    afx_msg void OnNameClicked();
    afx_msg BOOL OnListDblClk(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnListClick(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnListKeyDown(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    // Commands (IRadioFormCommands.cpp).
    afx_msg void OnPlay() { PlaySelected(); }
    afx_msg void OnStop() { StopPlayback(); }
    afx_msg void OnRecord() { ToggleRecord(); }
    afx_msg void OnStopRecord();
    afx_msg void OnImport();
    afx_msg void OnAddUrl();
    afx_msg void OnDelete() { DeleteSelected(); }
    afx_msg void OnProperties();
    afx_msg void OnUpdateList();
    afx_msg void OnSearch();
    afx_msg void OnFavorites();
    afx_msg void OnPrevious() { PlayPrevious(); }
    afx_msg void OnNext() { PlayNext(); }
    afx_msg void OnSelectFavoriteCmd() { ApplyFavorite(); }
    afx_msg void OnNewFavorite();
    afx_msg void OnRemoveFavorite();
    afx_msg void OnExport();
    afx_msg void OnExportSelection();
    afx_msg void OnOnlineSearch();
    afx_msg void OnJoinFavorite(UINT nID);
    afx_msg void OnNoAction(UINT) {}
    afx_msg void OnUpdateOneSelected(CCmdUI* pCmdUI);
    afx_msg void OnUpdateAnySelected(CCmdUI* pCmdUI);
    afx_msg void OnUpdateAlways(CCmdUI* pCmdUI);
    afx_msg void OnUpdateStop(CCmdUI* pCmdUI);
    afx_msg void OnUpdateStopRecord(CCmdUI* pCmdUI);
    afx_msg void OnUpdatePrevious(CCmdUI* pCmdUI);
    afx_msg void OnUpdateNext(CCmdUI* pCmdUI);
    afx_msg void OnUpdateRange(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    CKWFLabel m_statusLabel, m_listLabel, m_recLabel;
    CKWFLabel m_name, m_title, m_info, m_scheduleText, m_filterText;
    CKWFSkinButton m_mute, m_saveTitle, m_scheduleButton, m_filterButton, m_moreButton;
    CVolumeCtrl m_volume;
    CStationListCtrl m_list;
    CKWFEditFileOrFolder m_folder;
    CBCGToolBar m_toolbar;
    CButton m_start;

    CSettings m_settings;
    CScheduleData m_schedule;
    std::vector<RadioStation*> m_recording;
    std::vector<StationEntry*> m_history;
    CTitleFilterRules m_rules;
    CString m_strMusicFolder;
    CString m_strSavingPattern = "%1\\%2";
    bool m_bScan = false;
    int m_nScanTick = 0;
    bool m_bSaveTitleAvailable = false;
    bool m_bSaveTitleOn = false;
    bool m_bInitialised = false;

    // The page that the program's hooks (SonvixHooks.h) and the open-location path lead to:
    // the newest one (a frame rebuilt in one process makes a new page); null once it is gone.
    static CIRadioForm* s_pProgramPage;
    static bool BindProgramHooks();
    static const bool s_bHooksBound;
    // The radio object that the visualisation shows: the current station's, else the first
    // running one's.
    CDSLibHttpRadio2* SamplesSource();
};

