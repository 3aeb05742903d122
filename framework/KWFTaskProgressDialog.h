// The window in which the user follows disc work: a resizeable dialog that is at the same
// time the task manager running the tasks. It shows a header band, a speed chart, the
// current and overall progress, the log, the start and remaining time, and buttons to save
// the log and to cancel or close.
//
// Threads: the task manager's reports arrive on its worker thread and the disc library's
// events on the thread of the running library call. Those threads only compute (the write
// speed included) and hand the result to the dialog's thread: reports and the end of the
// run by a sent private message; the latest progress values through one slot, chart samples
// and markers through an ordered queue, each with a posted message (the writing thread never
// waits for the bars or the chart). Every window, the chart's surfaces and its history are
// touched on the dialog's thread only.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>

#include "KWFChartWnd.h"
#include "KWFDialogHeader.h"
#include "KWFLabel.h"
#include "KWFLogListCtrl.h"
#include "KWFResizeableDialog.h"
#include "KWFResource.h"
#include "KWFSkinButton.h"
#include "KWFTextProgressCtrl.h"
#include "KWFWriteSpeed.h"
#include "OptavoTask.h"

// Posted to the owner (both parameters 0) when a modeless progress dialog is to be closed;
// the owner destroys it.
#define WM_TASK_PROGRESS_CLOSED 0x469

// The window's control id; 0 when the handle is not a window.
int GetControlId(HWND wnd);

class CKWFTaskProgressDialog : public CKWFResizeableDialog, public Optavo::OptavoTaskManager {
    DECLARE_DYNCREATE(CKWFTaskProgressDialog)
public:
    enum { STATE_RUNNING = 0, STATE_CANCELLED = 1, STATE_COMPLETED = 2 };
    static constexpr UINT kHeaderId = 0xE900;
    static constexpr int kBarRange = 10000;

    // Switches the screen saver off while the first progress dialog exists.
    explicit CKWFTaskProgressDialog(UINT nIDTemplate = IDD_KWF_TASK_PROGRESS, CWnd* pOwner = nullptr);
    ~CKWFTaskProgressDialog() override;

    // Creates the dialog from the standard template, modeless, with the owner as parent.
    BOOL CreateModeless();
    void SetTitle(LPCSTR text);

    // Display options; they take effect when the window is created.
    void SetHideCurrentBar(bool hide) { m_bHideCurrentBar = hide; }
    void SetHideHeader(bool hide) { m_bHideHeader = hide; }
    void SetHideChart(bool hide) { m_bHideChart = hide; }
    void SetBitmapCaption(bool on) { m_bBitmapCaption = on; }
    void SetGridColor(COLORREF color) { m_clrGrid = color; }
    void SetCaptionStyle(int style) { m_nCaptionStyle = style; }

    int GetState() const { return m_nState; }
    bool IsModal() const { return m_bModal; }

    // Task manager and disc library operations (called on their threads).
    void OnReport(const KWF::LogEntry& entry) override;
    void OnAllTasksCompleted() override;
    void OnTasksCancelled(int taskNumber) override;
    // A failed task ends the run as well: the dialog leaves the running state (the log says why).
    void OnTaskFailed(int taskNumber, HRESULT code) override;
    void OnOverallProgress(double taskPercent, double overallPercent, LONGLONG* remaining) override;
    void OnWriteProgress64(ULONGLONG done, ULONGLONG total) override;
    void OnEvent25() override { OnChartMarker(); }

    // The one sample counter of all progress dialogs (it decides when a chart's spacing drops).
    static int GetSampleCounter();

    // Parts, as forms set them up before creation.
    HWND m_hOwnerWnd;
    BYTE m_bModal = TRUE;
    DWORD m_nBlockSize = 2048;
    CKWFDialogHeader m_header;
    CKWFChartWnd m_chart{2};
    CKWFLogListCtrl m_logList;
    CKWFTextProgressCtrl m_overallBar;
    CKWFTextProgressCtrl m_currentBar;
    CKWFSkinButton m_cancelButton;
    CKWFSkinButton m_saveLogButton;
    CKWFLabel m_startLabel;
    CKWFLabel m_remainingLabel;
    std::atomic<int> m_nState{STATE_RUNNING};
    BYTE m_bHideCurrentBar = FALSE;
    BYTE m_bHideHeader = FALSE;
    BYTE m_bHideChart = FALSE;
    BYTE m_bBitmapCaption = FALSE;
    CString m_strTitle;
    CString m_strOwnerTitle;
    COLORREF m_clrGrid = 0x82FE9A;
    int m_nCaptionStyle = 1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnSaveLog();
    afx_msg void OnDestroy();
    afx_msg LRESULT OnReportEntry(WPARAM, LPARAM);
    afx_msg LRESULT OnProgressValues(WPARAM, LPARAM);
    afx_msg LRESULT OnChartSample(WPARAM, LPARAM);
    afx_msg LRESULT OnRunEnded(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    // Library event 25: a marker of 1.0, then 0, on series 1.
    void OnChartMarker();
    // Turns a speed in KB/s into the axis's unit and updates the axis.
    void AdjustSpeedChart(double& value);
    // Sends to the dialog's thread; nothing when the window is gone.
    void SendToDialog(UINT message, WPARAM wParam, const void* data);
    void CloseWithResult(int result);

    struct ChartItem {
        bool marker;  // library event 25, else a speed sample
        double kbps;
    };
    static constexpr size_t kMaxQueuedItems = 8192;  // beyond, the oldest items are dropped
    void QueueChartItem(const ChartItem& item);
    void DrainChartQueue();

    std::atomic<HWND> m_hTarget{nullptr};
    std::mutex m_speedLock;  // guards m_axis (the event thread sets the medium, the dialog thread shows it)
    KWF::SpeedAxis m_axis;
    KWF::WriteSpeedMeter m_meter;  // the event thread's only
    std::mutex m_queueLock;
    std::deque<ChartItem> m_queue;
    struct ProgressValues {
        double current;
        double overall;
        LONGLONG remaining;
    };
    // Shows the waiting progress values, if any (the dialog's thread).
    void ShowProgress();

    static constexpr ULONGLONG kProgressInterval = 100;  // ms between reports that change no percentage
    std::mutex m_progressLock;  // guards the slot and what the last report let through
    ProgressValues m_progress{};
    bool m_bProgressWaiting = false;
    int m_nShownTask = -1;
    int m_nShownOverall = -1;
    ULONGLONG m_nProgressSent = 0;
    CString m_strOwnerShown;  // the dialog thread's only
    double m_dSample = 0;
    double m_dMarker = 0;
    BYTE m_bStarted = FALSE;
    BYTE m_bOwnerTitleSaved = FALSE;
};
