/*
 * Runs a task manager's tasks and shows their log, progress, remaining time and writing speed in a
 * dialog. The dialog is itself the manager, so the worker calls its overrides directly. Log
 * entries and the end of the run go to the dialog's thread by a blocking send; progress values and
 * chart items wait under locks until a posted message has them fetched. OnInitDialog starts the
 * run last, once the controls exist. Cancelling and destruction must handle messages while they
 * wait, because the worker may be blocked in such a send.
 */
#include "KWFTaskProgressDialog.h"

#include <algorithm>

#include "KWFAppUtil.h"
#include "KWFDeviceChangeHandler.h"
#include "KWFTimeUtil.h"
#include "KWFTrace.h"
#include "KWFVisualManager.h"

namespace {

// Private messages from the worker and library threads to the dialog's thread.
enum : UINT {
    WM_TP_REPORT = WM_APP + 0x1E0,  // lParam: const KWF::LogEntry*
    WM_TP_PROGRESS,                 // posted: new progress values wait
    WM_TP_SAMPLE,                   // posted: the chart queue has items
    WM_TP_ENDED,                    // wParam: the new state
};

// Shared by all progress dialogs, and atomic because the writing thread resets it while the
// dialog's thread counts up.
std::atomic<int> g_sampleCounter{0};

// The screen saver is switched off by the first progress dialog when it was on, and on
// again by the last one only when a progress dialog had switched it off.
bool g_screenSaverSwitchedOff = false;

void ScreenSaverOff()
{
    // The last argument 0 keeps the change out of the user's profile. The flag is set only when
    // the saver was on and switching it off worked, so a second dialog, which finds it off, leaves
    // the flag alone.
    BOOL active = FALSE;
    if (::SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0) && active &&
        ::SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0))
        g_screenSaverSwitchedOff = true;
}

void ScreenSaverRestore()
{
    if (!g_screenSaverSwitchedOff)
        return;
    g_screenSaverSwitchedOff = false;
    ::SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
}

double Clamp(double percent)
{
    return percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

}  // namespace

// Gives 0 for a window that no longer exists.
int GetControlId(HWND wnd)
{
    return ::IsWindow(wnd) ? ::GetDlgCtrlID(wnd) : 0;
}

IMPLEMENT_DYNCREATE(CKWFTaskProgressDialog, CKWFResizeableDialog)

BEGIN_MESSAGE_MAP(CKWFTaskProgressDialog, CKWFResizeableDialog)
    ON_BN_CLICKED(IDC_KWF_TP_SAVE_LOG, OnSaveLog)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_TP_REPORT, OnReportEntry)
    ON_MESSAGE(WM_TP_PROGRESS, OnProgressValues)
    ON_MESSAGE(WM_TP_SAMPLE, OnChartSample)
    ON_MESSAGE(WM_TP_ENDED, OnRunEnded)
END_MESSAGE_MAP()

CKWFTaskProgressDialog::CKWFTaskProgressDialog(UINT nIDTemplate, CWnd* pOwner)
    : CKWFResizeableDialog(nIDTemplate, pOwner),
      Optavo::OptavoTaskManager(nullptr, "OptavoTaskManager"),
      m_hOwnerWnd(pOwner ? pOwner->GetSafeHwnd() : nullptr)
{
    g_TaskProgressDialogs.push_back(this);
    ScreenSaverOff();
}

CKWFTaskProgressDialog::~CKWFTaskProgressDialog()
{
    // The worker calls this dialog's overrides: it ends before any part of the dialog goes.
    // The wait handles what the worker sends to the dialog meanwhile.
    StopWorker();
    // Done here, while the object is still a complete dialog, so that this class's OnDestroy runs;
    // in a base destructor its message map would no longer apply.
    if (m_hWnd)
        DestroyWindow();
    // The list holds CWnd pointers. The cast picks that base, as a class with several bases can
    // have a different address for each.
    auto it = std::find(g_TaskProgressDialogs.begin(), g_TaskProgressDialogs.end(), static_cast<CWnd*>(this));
    if (it != g_TaskProgressDialogs.end())
        g_TaskProgressDialogs.erase(it);
    // Tested after the removal, otherwise the list would still hold this dialog and the saver
    // would stay off.
    if (g_TaskProgressDialogs.empty())
        ScreenSaverRestore();
    // ShowProgress writes the percentage into the owner's title, so the saved text is put back if
    // that window still exists.
    if (m_bOwnerTitleSaved && ::IsWindow(m_hOwnerWnd))
        ::SetWindowTextA(m_hOwnerWnd, m_strOwnerTitle);
}

int CKWFTaskProgressDialog::GetSampleCounter() { return g_sampleCounter; }

BOOL CKWFTaskProgressDialog::CreateModeless()
{
    // Set before Create, which runs OnInitDialog: if the start fails there, CloseWithResult
    // already needs to know that EndDialog does not apply.
    m_bModal = FALSE;
    return Create(IDD_KWF_TASK_PROGRESS, m_hOwnerWnd ? CWnd::FromHandle(m_hOwnerWnd) : nullptr);
}

void CKWFTaskProgressDialog::SetTitle(LPCSTR text)
{
    // The text is kept because there may be no window yet; OnInitDialog then applies it.
    m_strTitle = text ? text : "";
    if (m_pCaptionMgr)
        SetCaptionText(m_strTitle);
    if (::IsWindow(m_hWnd))
        SetWindowText(m_strTitle);
}

void CKWFTaskProgressDialog::DoDataExchange(CDataExchange* pDX)
{
    CKWFResizeableDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_KWF_TP_LOG, m_logList);
    DDX_Control(pDX, IDC_KWF_TP_OVERALL, m_overallBar);
    DDX_Control(pDX, IDC_KWF_TP_CURRENT, m_currentBar);
    DDX_Control(pDX, IDCANCEL, m_cancelButton);
    DDX_Control(pDX, IDC_KWF_TP_SAVE_LOG, m_saveLogButton);
    DDX_Control(pDX, IDC_KWF_TP_START, m_startLabel);
    DDX_Control(pDX, IDC_KWF_TP_REMAINING, m_remainingLabel);
}

BOOL CKWFTaskProgressDialog::OnInitDialog()
{
    m_hOwner = m_hWnd;  // the tasks' message boxes belong to the dialog
    // From here on the worker's calls reach the dialog. While this is null, SendToDialog drops
    // them.
    m_hTarget = m_hWnd;
    if (m_hOwnerWnd && ::IsWindow(m_hOwnerWnd)) {
        // The buffer takes 511 characters; a longer owner title is cut, also when it is restored.
        char title[512] = "";
        ::GetWindowTextA(m_hOwnerWnd, title, sizeof title);
        m_strOwnerTitle = title;
        m_bOwnerTitleSaved = TRUE;
    }

    m_header.SetTitle(LoadText(IDS_KWF_TP_HEADER, "Brennfortschritt"));
    if (!m_bHideHeader && m_header.AttachToDialog(this, kHeaderId))
        m_header.MoveSiblingsDown(this);

    CKWFResizeableDialog::OnInitDialog();
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    if (vm && vm->HasSkinnedDialogBackground())
        m_bBitmapCaption = TRUE;
    if (!m_strTitle.IsEmpty())
        SetWindowText(m_strTitle);

    // Without the current-action bar, what lies below it moves up by the bars' distance.
    if (m_bHideCurrentBar) {
        CWnd* current = GetDlgItem(IDC_KWF_TP_CURRENT);
        CWnd* overall = GetDlgItem(IDC_KWF_TP_OVERALL);
        if (current && overall) {
            CRect rcCurrent, rcOverall;
            current->GetWindowRect(&rcCurrent);
            overall->GetWindowRect(&rcOverall);
            ScreenToClient(&rcCurrent);
            ScreenToClient(&rcOverall);
            // With the current bar at 100 and the overall bar at 140 the distance is 40, so the
            // overall bar moves to 100 and a list at 180 to 140. Controls level with the current
            // bar or above it stay.
            const int distance = rcOverall.top - rcCurrent.top;
            for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
                CRect rc;
                child->GetWindowRect(&rc);
                ScreenToClient(&rc);
                if (rc.top > rcCurrent.top)
                    child->SetWindowPos(nullptr, rc.left, rc.top - distance, 0, 0,
                                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            current->ShowWindow(SW_HIDE);
            if (CWnd* label = GetDlgItem(IDC_KWF_TP_CURRENT_LABEL))
                label->ShowWindow(SW_HIDE);
        }
    }

    // The chart takes the placeholder's place and id.
    if (CWnd* placeholder = GetDlgItem(IDC_KWF_TP_CHART)) {
        CRect rc;
        placeholder->GetWindowRect(&rc);
        ScreenToClient(&rc);
        // The rectangle is read first, and the placeholder goes before the chart is created so
        // that the id is never held by two children.
        placeholder->DestroyWindow();
        m_chart.Create(WS_CHILD | WS_VISIBLE, rc, this, IDC_KWF_TP_CHART);
        if (m_bHideChart)
            m_chart.ShowWindow(SW_HIDE);
    }
    {
        // Gives the axis a caption and range before the first sample arrives. AdjustSpeedChart
        // takes its value by reference, hence the variable.
        double first = m_axis.m_bMultiples ? 1 : 500;
        AdjustSpeedChart(first);
    }
    // Series 1 is the marker, which only takes the values 0 and 1; series 0 is the speed, whose
    // range AdjustSpeedChart sets.
    m_chart.SetSeriesRange(0, 1.0, 1);
    m_chart.SetCaptions(LoadText(IDS_KWF_TP_CHART_CAPTION, "Brennfortschritt"));
    m_chart.SetBackgroundColor(RGB(0, 0, 0));
    m_chart.SetGridColor(m_clrGrid);
    // A COLORREF has red in its lowest byte, so this is pure red.
    m_chart.SetSeriesColor(0, 0x0000FF);
    m_chart.SetSeriesColor(1, RGB(255, 255, 255));
    m_chart.m_bAreaFill = TRUE;
    m_chart.m_nSpacing = 10;

    m_startLabel.SetTransparent(true);
    m_remainingLabel.SetTransparent(true);
    const UINT skin = vm ? vm->GetPushButtonSkinPngId() : IDP_KWF_PUSHBUTTON;
    m_cancelButton.LoadImages(0, skin, CKWFSkinButton::PLACE_NINEGRID);
    m_saveLogButton.LoadImages(0, skin, CKWFSkinButton::PLACE_NINEGRID);

    for (CKWFTextProgressCtrl* bar : {&m_currentBar, &m_overallBar}) {
        // Positions are hundredths of a percent, as ShowProgress multiplies by 100: 37.25 % is
        // position 3725.
        bar->SetRange32(0, kBarRange);
        bar->SetPos(0);
        bar->SetWindowText("0 %");
    }
    m_logList.SetupColumns();

    if (m_bBitmapCaption) {
        // The window text is read before the bitmap caption is enabled and then handed to it.
        CString text;
        GetWindowText(text);
        if (SUCCEEDED(EnableBmpCaption(FALSE, FALSE, FALSE, TRUE, m_nCaptionStyle, nullptr, this, this, TRUE)))
            SetCaptionText(text);
    }

    if (!m_bHideHeader)
        BindControlByFactors(kHeaderId, 0, 0, 1, 0);
    BindControlByFactors(IDC_KWF_TP_CHART, 0, 0, 1, 0.5);
    if (!m_bHideCurrentBar) {
        BindControlByFactors(IDC_KWF_TP_CURRENT_LABEL, 0, 0.5, 0, 0);
        BindControlByFactors(IDC_KWF_TP_CURRENT, 0, 0.5, 1, 0);
    }
    BindControlByFactors(IDC_KWF_TP_OVERALL_LABEL, 0, 0.5, 0, 0);
    BindControlByFactors(IDC_KWF_TP_OVERALL, 0, 0.5, 1, 0);
    BindControlByFactors(IDC_KWF_TP_LOG, 0, 0.5, 1, 0.5);
    for (int id : {IDC_KWF_TP_START_LABEL, IDC_KWF_TP_START, IDC_KWF_TP_REMAINING_LABEL, IDC_KWF_TP_REMAINING})
        BindControlByFactors(id, 0, 1, 0, 0);
    BindControlByFactors(IDC_KWF_TP_SAVE_LOG, 1, 1, 0, 0);
    BindControlByFactors(IDC_KWF_TP_SEPARATOR, 0, 1, 1, 0);
    BindControlByFactors(IDCANCEL, 0.5, 1, 0, 0);

    // The worker may report as soon as it exists, so the list, bars, chart and m_hTarget have to
    // be ready by now. What it sends waits until this thread handles messages again.
    if (FAILED(Start())) {
        AfxMessageBox("Can't start tasks", MB_OK, 0);
        CloseWithResult(IDCANCEL);
        return TRUE;
    }
    m_bStarted = TRUE;
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    CString start;
    FormatDateTime(start, now, KWF_DT_SECONDS | KWF_DT_TIME);
    m_startLabel.SetText(start, true);
    return TRUE;
}

// Enter must not end the dialog while its tasks run: only Cancel/Close do.
void CKWFTaskProgressDialog::OnOK() {}

// The same button cancels a running task, after a question, and closes the dialog once the run is
// over. Completed runs close with IDOK, cancelled and failed ones with IDCANCEL.
void CKWFTaskProgressDialog::OnCancel()
{
    switch (m_nState) {
    case STATE_RUNNING: {
        if (AfxMessageBox(IDS_KWF_TP_ASK_CANCEL, MB_YESNO | MB_ICONQUESTION, 0) != IDYES)
            return;
        HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        Cancel();
        // WaitForCompletion dispatches messages, so without disabling the window a second click on
        // Cancel could enter this handler again.
        EnableWindow(FALSE);
        // Without a handle WaitForCompletion would only trace an error.
        if (m_hThread)
            WaitForCompletion(INFINITE);
        EnableWindow(TRUE);
        // The literal is split because a hex escape takes every hex digit that follows: written in
        // one piece, the e of "en" would become part of the character code.
        m_cancelButton.SetWindowText(LoadText(IDS_KWF_TP_CLOSE, "&Schlie\xDF" "en"));
        m_nState = STATE_CANCELLED;
        ::SetCursor(previous);
        break;
    }
    case STATE_CANCELLED:
        CloseWithResult(IDCANCEL);
        break;
    default:
        CloseWithResult(IDOK);
        break;
    }
}

void CKWFTaskProgressDialog::CloseWithResult(int result)
{
    // A modeless dialog does not destroy itself here. It posts a message, so this handler can
    // return before the owner acts on it; without an owner nothing happens.
    if (m_bModal)
        EndDialog(result);
    else if (m_hOwnerWnd)
        ::PostMessageA(m_hOwnerWnd, WM_TASK_PROGRESS_CLOSED, 0, 0);
}

void CKWFTaskProgressDialog::OnSaveLog()
{
    // The empty path makes SaveLog ask for a file. The dialog's log also holds the tasks'
    // messages, because AddTask attaches the manager as their reporter.
    KWF::ReportingObject::SaveLog("", this);
}

void CKWFTaskProgressDialog::OnDestroy()
{
    // Cleared before the queue is emptied, so that calls from other threads stop targeting a
    // window that is going away.
    m_hTarget = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.clear();
    }
    CKWFResizeableDialog::OnDestroy();
}

// SendMessage returns only after the dialog has handled the message, so data may point to an
// object on the sender's stack. The sending thread is blocked meanwhile, and the dialog's thread
// must not wait for it without handling messages.
void CKWFTaskProgressDialog::SendToDialog(UINT message, WPARAM wParam, const void* data)
{
    HWND target = m_hTarget;
    if (target)
        ::SendMessageA(target, message, wParam, reinterpret_cast<LPARAM>(data));
}

// ---- worker and library threads ------------------------------------------------------------

void CKWFTaskProgressDialog::OnReport(const KWF::LogEntry& entry)
{
    SendToDialog(WM_TP_REPORT, 0, &entry);
}

void CKWFTaskProgressDialog::OnAllTasksCompleted()
{
    // The worker continues only after OnRunEnded is through, so the dialog has its final state
    // before the thread ends.
    SendToDialog(WM_TP_ENDED, STATE_COMPLETED, nullptr);
}

void CKWFTaskProgressDialog::OnTasksCancelled(int)
{
    SendToDialog(WM_TP_ENDED, STATE_CANCELLED, nullptr);
}

void CKWFTaskProgressDialog::OnTaskFailed(int, HRESULT)
{
    // A failed run uses the cancelled state too, so closing the dialog then gives IDCANCEL.
    SendToDialog(WM_TP_ENDED, STATE_CANCELLED, nullptr);
}

// A writer reports per block, and the writing thread never waits for the dialog: the latest
// values wait in one slot and a posted message has the dialog's thread show them. Only what
// the user can see goes there: a report that changes a shown percentage, the end, and otherwise
// one every 100 ms (the bars' finer steps and the remaining time).
void CKWFTaskProgressDialog::OnOverallProgress(double taskPercent, double overallPercent, LONGLONG* remaining)
{
    const ProgressValues values{taskPercent, overallPercent, remaining ? *remaining : KWF_TIME_INVALID};
    // Rounded to whole percent like the bar's text, to find out whether the visible number
    // changes: 41.6 and 42.3 both show 42, while 42.5 gives 43.
    const int task = static_cast<int>(Clamp(taskPercent) + 0.5);
    const int overall = static_cast<int>(Clamp(overallPercent) + 0.5);
    const ULONGLONG now = ::GetTickCount64();
    bool post;
    {
        std::lock_guard<std::mutex> lock(m_progressLock);
        // With 42 shown, a report of 42.3 that follows within the interval is dropped. At 100
        // overall nothing is dropped, so the end cannot get lost.
        if (task == m_nShownTask && overall == m_nShownOverall && overallPercent < 100 &&
            now - m_nProgressSent < kProgressInterval)
            return;
        m_nShownTask = task;
        m_nShownOverall = overall;
        m_nProgressSent = now;
        m_progress = values;
        // While a message is under way none is posted again; newer values simply overwrite the
        // slot and the waiting message shows them.
        post = !m_bProgressWaiting;
        m_bProgressWaiting = true;
    }
    HWND target = m_hTarget;
    if (!target)
        return;
    // On the dialog's own thread a posted message would wait until the caller returned to the
    // message loop, so the values are shown at once.
    if (::GetWindowThreadProcessId(target, nullptr) == ::GetCurrentThreadId())
        ShowProgress();
    else if (post)
        ::PostMessageA(target, WM_TP_PROGRESS, 0, 0);
}

void CKWFTaskProgressDialog::OnWriteProgress64(ULONGLONG done, ULONGLONG)
{
    {
        std::lock_guard<std::mutex> lock(m_speedLock);
        // 0 means the medium is not known yet, so the drive is asked on each report until it names
        // a type. The lock is the one AdjustSpeedChart and OnRunEnded use for m_axis.
        if (m_axis.m_mediumType == 0) {
            if (Optavo::BurnerGrabber* drive = Optavo::GetRunningBurnerGrabber(this)) {
                const DWORD type = drive->GetMediumType();
                if (type) {
                    m_axis.m_mediumType = type;
                    m_axis.m_unit = Optavo::SpeedUnitOfMedium(type);
                }
            }
        }
    }
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    double kbps = 0;
    // Only SAMPLE yields a speed to draw. NO_BASE queues nothing and starts the sample count
    // again, on which the chart's spacing depends.
    switch (m_meter.Take(done, FileTimeToTime(now), &kbps)) {
    case KWF::WriteSpeedMeter::NO_BASE:
        g_sampleCounter = 0;
        break;
    case KWF::WriteSpeedMeter::SAMPLE:
        QueueChartItem({false, kbps});
        break;
    default:
        break;
    }
}

void CKWFTaskProgressDialog::OnChartMarker()
{
    QueueChartItem({true, 0});
}

// The writing thread never waits for the chart: items queue up in order and one posted
// message has the dialog's thread draw all that arrived meanwhile.
void CKWFTaskProgressDialog::QueueChartItem(const ChartItem& item)
{
    bool post;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // A full queue loses its oldest item, which keeps memory bounded if the dialog's thread is
        // busy for long.
        if (m_queue.size() >= kMaxQueuedItems)
            m_queue.pop_front();
        // Only the item that goes into an empty queue posts a message; later ones are fetched by
        // the same message, since DrainChartQueue takes the whole queue.
        post = m_queue.empty();
        m_queue.push_back(item);
    }
    HWND target = m_hTarget;
    if (post && target)
        ::PostMessageA(target, WM_TP_SAMPLE, 0, 0);
}

// ---- the dialog's thread -------------------------------------------------------------------

LRESULT CKWFTaskProgressDialog::OnReportEntry(WPARAM, LPARAM lParam)
{
    // The entry belongs to the blocked sender and is valid only during this call.
    if (lParam)
        m_logList.AddEntry(*reinterpret_cast<const KWF::LogEntry*>(lParam));
    return 0;
}

LRESULT CKWFTaskProgressDialog::OnProgressValues(WPARAM, LPARAM)
{
    ShowProgress();
    return 0;
}

void CKWFTaskProgressDialog::ShowProgress()
{
    ProgressValues values;
    {
        std::lock_guard<std::mutex> lock(m_progressLock);
        // A direct call may have shown the values before the posted message arrives; then nothing
        // is left to do. The flag is cleared under the same lock as the copy, so a report that
        // comes later posts a new message.
        if (!m_bProgressWaiting)
            return;
        m_bProgressWaiting = false;
        values = m_progress;
    }
    const double current = Clamp(values.current), overall = Clamp(values.overall);
    // Each window is told only of a change (every change repaints it).
    CString text;
    const auto show = [&](CKWFTextProgressCtrl& bar, double percent) {
        text.Format("%.0f %%", percent);
        if (text != bar.m_strText)
            bar.SetWindowText(text);
        // Compared apart from the text, because the bar moves in hundredths: from 42.10 to 42.30
        // the text stays "42 %" while the position goes from 4210 to 4230.
        if (bar.GetPos() != (int)(percent * 100))
            bar.SetPos((int)(percent * 100));
    };
    show(m_currentBar, current);
    show(m_overallBar, overall);
    // An invalid time leaves the last shown one in place, and a negative one is shown as zero.
    if (IsTimeValid(values.remaining)) {
        CString span;
        FormatTimeSpan(span, values.remaining < 0 ? 0 : values.remaining, 11);
        m_remainingLabel.SetText(span, true);  // (transparent: the old digits are wiped first)
    }
    if (m_hOwnerWnd && ::IsWindow(m_hOwnerWnd)) {
        // The title cuts the fraction off while the bar rounds: at 99.6 the bar shows 100 % and
        // the title 99 %.
        text.Format("(%i%%) %s", (int)overall, (LPCSTR)m_strOwnerTitle);
        if (text != m_strOwnerShown) {
            ::SetWindowTextA(m_hOwnerWnd, text);
            m_strOwnerShown = text;
        }
    }
}

LRESULT CKWFTaskProgressDialog::OnChartSample(WPARAM, LPARAM)
{
    DrainChartQueue();
    return 0;
}

void CKWFTaskProgressDialog::DrainChartQueue()
{
    std::deque<ChartItem> items;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // Swapping keeps the lock short: the writing thread can queue new items while these are
        // drawn.
        items.swap(m_queue);
    }
    if (items.empty() || !m_chart.m_hWnd)
        return;
    for (const ChartItem& item : items) {
        if (item.marker) {
            // A marker is a spike: one sample at 1 and one back at 0, both with the last speed, so
            // the speed curve runs on level.
            for (double marker : {1.0, 0.0}) {
                m_dMarker = marker;
                const double values[2] = {m_dSample, m_dMarker};
                m_chart.AddSample(values, FALSE);
            }
            continue;
        }
        double value = item.kbps;
        // The value goes in by reference and may come back changed, so m_dSample is taken from it
        // only afterwards.
        AdjustSpeedChart(value);
        const int count = ++g_sampleCounter;
        CRect client;
        m_chart.GetClientRect(&client);
        const int spacing = m_chart.m_nSpacing;
        // Samples move closer together once they fill three quarters of the width. At 400 pixels
        // and spacing 10 that is 300 / 10 = 30 samples, then spacing 5 lasts until 60, spacing 2
        // until 150, and 1 stays. A spacing of 0 is divided as 1.
        if (count >= (int)(client.Width() * 0.75) / (spacing ? spacing : 1)) {
            const int lower = spacing == 10 ? 5 : spacing == 5 ? 2 : spacing == 2 ? 1 : spacing;
            if (lower != spacing) {
                m_chart.m_nSpacing = lower;
                m_chart.Redraw(TRUE);
            }
        }
        m_dSample = value;
        const double values[2] = {m_dSample, m_dMarker};
        m_chart.AddSample(values, FALSE);
    }
    // One repaint serves the whole batch.
    if (m_chart.m_bDrawn)
        m_chart.Invalidate(FALSE);
}

LRESULT CKWFTaskProgressDialog::OnRunEnded(WPARAM state, LPARAM)
{
    DrainChartQueue();  // the run's last samples still count in its unit
    ShowProgress();     // and its last progress shows
    m_cancelButton.SetWindowText(LoadText(IDS_KWF_TP_CLOSE, "&Schlie\xDF" "en"));
    {
        std::lock_guard<std::mutex> lock(m_speedLock);
        // The writing thread uses m_axis as well, hence the lock. The reset has to follow the
        // drain, which still needs the axis of this run.
        m_axis.Reset();
    }
    // From here on OnCancel closes the dialog instead of asking whether to cancel.
    m_nState = (int)state;
    return 0;
}

void CKWFTaskProgressDialog::AdjustSpeedChart(double& value)
{
    KWF::SpeedAxis::Change change;
    {
        // The change is copied out under the lock, and the chart is updated after its release so
        // that the writing thread does not wait for window work.
        std::lock_guard<std::mutex> lock(m_speedLock);
        change = m_axis.Adjust(value);
    }
    static const struct {
        KWF::SpeedAxis::Caption caption;
        UINT id;
        LPCSTR fallback;
    } captions[] = {{KWF::SpeedAxis::CAPTION_CD_X, IDS_KWF_TP_CD_X, "CD x"},
                    {KWF::SpeedAxis::CAPTION_DVD_X, IDS_KWF_TP_DVD_X, "DVD x"},
                    {KWF::SpeedAxis::CAPTION_KBS, IDS_KWF_TP_KBS, "KB/s"},
                    {KWF::SpeedAxis::CAPTION_MBS, IDS_KWF_TP_MBS, "MB/s"}};
    // A change whose caption is not in the table leaves the axis texts as they are.
    for (const auto& c : captions)
        if (c.caption == change.caption)
            m_chart.SetAxisTexts(LoadText(c.id, c.fallback));
    // A maximum of 0 or less means that the range stays.
    if (change.rangeMax > 0)
        m_chart.SetSeriesRange(0, change.rangeMax, 0);
}
