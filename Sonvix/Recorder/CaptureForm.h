// The "Audio aufzeichnen" task page: lists the input sources of the sound card's wave-in
// devices, records the chosen one into a WAV, MP3 or Ogg Vorbis file through the audio
// components' recorder object (which captures and raises events with the data) and format
// object (which encodes the blocks the page hands it), shows a live visualisation while the
// page is visible, and records by itself on its schedule (quick recording and planner).
#pragma once
#include <afxspin.h>

#include "KWFEditFileOrFolder.h"
#include "KWFLabel.h"
#include "KWFSkinButton.h"
#include "ScheduleData.h"
#include "SonvixForms.h"
#include "VAVAudioVisu.h"
#include "VAVHelper.h"
#include "VixFormView.h"

class CCaptureForm;

// The sink of the recorder object's events; holds the recorder.
class VAVAudioRecord2Impl : public VAVEventSink<DIID_IVavRecorderEvents> {
public:
    ~VAVAudioRecord2Impl() override;

    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

protected:
    virtual void OnDataReady() = 0;
    virtual void OnSamplesReady() = 0;

    IUnknown* m_pRecorder = nullptr;
    DWORD m_dwRecorderCookie = 0;
};

class CCaptureForm : public CVixFormView, public VAVAudioRecord2Impl {
    DECLARE_DYNAMIC(CCaptureForm)
public:
    enum { IDD = IDD_CAPTURE_FORM };
    enum { TIMER_SCHEDULE = 75 };
    // Posted when a block could not be written to the file: the recording ends.
    static constexpr UINT kMsgWriteFailed = WM_APP + 75;
    // Posted when a timed recording has its length: the recording ends.
    static constexpr UINT kMsgLengthReached = WM_APP + 76;
    enum Kind { KIND_NONE = 0, KIND_MANUAL = 1, KIND_QUICK = 2, KIND_PLANNED = 3 };

    CCaptureForm();
    ~CCaptureForm() override;

    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;

    bool IsRecording() const { return m_bRecording; }

protected:
    // CaptureForm.cpp: set-up, sources, controls.
    void EnumerateSources();
    void SelectSource(DWORD_PTR data);
    void SetExtension(int format);
    void ShowScheduleText();
    void EnableRunControls(BOOL enable);

    // CaptureFormRun.cpp: the run, the events, the schedule check.
    void Start(bool monitorOnly);
    bool OpenTarget();
    void Stop();
    void StopCapturing();
    void CheckSchedule();
    void OnDataReady() override;
    void OnSamplesReady() override;
    void NoteEventMessage();

    afx_msg void OnStartClicked();
    afx_msg void OnSourceChanged();
    afx_msg void OnFormatChanged();
    afx_msg void OnVisualisationChanged();
    afx_msg void OnFileChanged();
    afx_msg void OnScheduleClicked();
    afx_msg void OnSpin(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnWriteFailed(WPARAM, LPARAM);
    afx_msg LRESULT OnLengthReached(WPARAM, LPARAM);
    afx_msg void OnDestroy();
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    DECLARE_MESSAGE_MAP()

    VAVAudioVisu m_visu;
    CScheduleData m_schedule;
    IUnknown* m_pFormat = nullptr;

    CKWFLabel m_sourceSection, m_outputSection, m_scheduleText;
    CKWFSkinButton m_start, m_scheduleButton;
    CComboBox m_sources, m_formats, m_presets;
    CSpinButtonCtrl m_spinFirst, m_spinSecond;
    CKWFEditFileOrFolder m_file;

    bool m_bRecording = false;
    bool m_bMonitorOnly = false;
    bool m_bViewActive = false;
    bool m_bPlannedRun = false;
    bool m_bPlannedStart = false;
    bool m_bHasSources = false;
    bool m_bInitialised = false;
    bool m_bWriteFailed = false;   // this recording's file cannot take more blocks
    ULONGLONG m_runOpened = 0;     // when this recording's file was opened (file time)
    LONGLONG m_framesLeft = -1;    // what a timed recording still takes (sample frames; -1: no limit)
    HWND m_hEventCarrier = nullptr;  // the window the recorder's event messages go to
    int m_nKind = KIND_NONE;
    int m_nChannels = 2;
    int m_nSampleRate = 44100;
    CString m_strFile;
};
