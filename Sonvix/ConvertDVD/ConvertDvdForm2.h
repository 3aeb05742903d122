// The "Audio auslesen" task page: the user picks a DVD drive or a DVD-Video folder (or an audio
// CD), the page lists its titles, chapters and audio streams in a property list, the user
// chooses format, quality, destination, naming and tags, and "&Konvertieren" turns the checked
// titles or chapters into files through the media library's DVD audio encoder, with progress,
// elapsed and remaining time and a log of the errors in the destination folder.
//
// The encoder reports on its worker thread; each report is sent to the page and handled on
// the page's thread, so the page's state belongs to that thread alone.
#pragma once

#include <afxwin.h>

#include <DSLibDvdAudioEncoder.h>

#include <atomic>
#include <memory>
#include <vector>

#include "ConvertInfoList.h"
#include "DSGMediaPlayer.h"
#include "DvdJobBuilder.h"
#include "DvdOutputFormat.h"
#include "DvdPropItems.h"
#include "KWFEditFileOrFolder.h"
#include "KWFLabel.h"
#include "KWFSkinButton.h"
#include "KWFSliderCtrl.h"
#include "KWFTextProgressCtrl.h"
#include "SonvixForms.h"
#include "VixFormView.h"

class CConvertDvdForm2 : public CVixFormView {
    DECLARE_DYNCREATE(CConvertDvdForm2)
public:
    enum { IDD = IDD_CONVERT_DVD_FORM };
    enum { TIMER_PREVIEW = 42, TIMER_RUN = 43 };
    // The encoder's reports, sent from its worker thread to the page (its start report is
    // answered on the worker itself).
    enum {
        WM_DVD_RUN_PROGRESS = WM_USER + 122,    // lParam: const DvdAudioProgress*
        WM_DVD_RUN_ERROR = WM_USER + 123,       // lParam: const DvdAudioError*
        WM_DVD_RUN_FINISHED = WM_USER + 124,    // wParam: the run's result
    };

    CConvertDvdForm2();
    ~CConvertDvdForm2() override;

    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

    // State the tests read.
    bool IsBusy() const { return m_bBusy; }
    const CConvertInfoList& GetConvertList() const { return m_list; }
    CBCGPropListCustom& GetTitleList() { return m_titleList; }
    const DvdOutputFormat& GetOutputFormat() const { return m_output; }
    const CString& GetDiscPath() const { return m_strDiscPath; }
    const CString& GetDiscName() const { return m_strDiscName; }
    int GetSelectedTitle() const { return m_nSelTitle; }
    int GetSelectedChapter() const { return m_nSelChapter; }
    int GetSelectedStreamId() const { return m_nSelStreamId; }
    CDSGMediaPlayer& GetPlayer() { return m_player; }
    // The reason of a failed file in words: ours for a DVD whose data is damaged, the text the
    // encoder reported when it says more than the code, else the system's text for the code,
    // else ours.
    static CString FailureReason(HRESULT hr, LPCSTR reported, bool fromDvd);

protected:
    // ---- page (ConvertDvdForm2.cpp) ----
    void SetUpPage();
    void ReadGeneralSettings();
    void FillFormatCombo();
    void OnFormatChange();
    void RefreshDescription();
    void ComputeOutputFormat();
    int SelectedItemData() const;
    void ApplyLayout();
    CString DiscNameOf(const CString& discPath) const;
    static bool IsCdRomDrive(const CString& path);

    afx_msg void OnSourceChange();
    afx_msg void OnDestinationChange();
    afx_msg void OnFormatSelChange() { OnFormatChange(); }
    afx_msg void OnQualityReleased(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnUpdateCommands(CCmdUI* pCmdUI);

    // ---- title list (ConvertDvdTitleList.cpp) ----
    void BuildTitleList();
    void OnValueChanged(CBCGProp* prop);
    void OnChapterClicked(CCheckBoxPropCustom* chapter);
    void OnTitleClicked(CCheckBoxGroupCustom* title);
    void CheckAllTitles(bool checked);
    void PreviewTick();
    CString BaseName() const;
    std::vector<DvdRunTitle> ReadTitles();
    afx_msg LRESULT OnDvdPropNotify(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSelectAll();
    afx_msg void OnDeselectAll();

    // ---- conversion run (ConvertDvdRun.cpp) ----
    void SwitchBusy(bool busy);
    void StartConversion();
    void StopConversion();
    void RunClockTick();
    void CloseLog();
    void SetValueLabel(CKWFLabel& label, LPCSTR text);
    afx_msg void OnConvert();
    LONG OnRunStarted();
    afx_msg LRESULT OnRunProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRunError(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRunFinished(WPARAM wParam, LPARAM lParam);
    static LONG CALLBACK StartedCallback(LONG zero, DWORD_PTR user);
    static LONG CALLBACK FinishedCallback(HRESULT hrRun, DWORD_PTR user);
    static LONG CALLBACK ProgressCallback(DvdAudioProgress progress, DWORD_PTR user);
    static LONG CALLBACK ErrorCallback(DvdAudioError error, DWORD_PTR user);

    DECLARE_MESSAGE_MAP()

    // Controls.
    CKWFLabel m_sourceLabel, m_selectionLabel, m_outputLabel, m_targetLabel, m_previewLabel;
    CKWFLabel m_elapsed, m_remaining, m_size, m_currentFile, m_qualityText;
    CDSGMediaPlayer m_player;   // the preview, in disc mode
    CKWFEditFileOrFolder m_source;
    CKWFEditFileOrFolder m_destination;
    CKWFSliderCtrl m_quality;
    CKWFTextProgressCtrl m_progress;
    CKWFSkinButton m_convert;
    CBCGPropListCustom m_titleList;

    // Source and output.
    CString m_strSourcePath;
    CString m_strDiscPath;
    CString m_strDiscName;
    CString m_strDestination;
    CConvertInfoList m_list;
    std::unique_ptr<CDSLibDvdAudioEncoder> m_encoder;
    int m_nFormatSel = 0;
    int m_nQualityStep = 3;
    DvdOutputFormat m_output;
    DvdMp3Availability m_mp3;
    int m_nTagsMaxLength = 0;
    int m_nNaming = 0;
    bool m_bSkipErrorMessages = false;
    bool m_bHidePreview = false;
    int m_nDesignedComboWidth = 0;
    bool m_bDvdMode = false;
    bool m_bInitialised = false;
    int m_nQuiet = 0;   // programmatic changes of the edits are no user's choice

    // Run state. The busy flag is also read by the encoder's worker when its run starts.
    std::atomic<bool> m_bBusy{false};
    __time64_t m_startTime = 0;
    int m_nProgress = 0;
    int m_nLastProgress = 0;
    __time64_t m_estimate = 0;
    CDvdRunNames m_runNames;
    HANDLE m_hLog = INVALID_HANDLE_VALUE;
    CString m_strLogPath;
    int m_nErrors = 0;
    // The checked titles and chapters of the run that give no file: logged when it starts.
    std::vector<DvdSkippedItem> m_skipped;
    // "Keine Datei erstellt für ...": one line for each of them.
    CString SkippedLine(const DvdSkippedItem& item) const;

    // Preview selection.
    int m_nSelTitle = -1;
    int m_nSelChapter = -1;
    int m_nSelStreamId = -1;
    int m_nLoadedTitle = -1;
};
