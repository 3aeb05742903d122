// The "Audio aufzeichnen" page's run (see CaptureForm.h): monitoring and recording, the
// recorder's events and the schedule check.
#include <comdef.h>

#include "CaptureForm.h"
#include "KWFTrace.h"
#include "QuietTimer.h"
#include "RecorderResource.h"
#include "SonvixGlobals.h"
#include "SonvixResource.h"
#include "VAVHelper.h"

namespace {

// The block size the visualisation gets its format with.
constexpr int kVisuBlock = 4096;
// The Ex control's samples per channel.
constexpr long kExSamples = 1024;
// File times count 100 ns; some file systems keep them to 2 s.
constexpr ULONGLONG kFileTimeSlack = 20000000;

ULONGLONG FileTimeOf(const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

ULONGLONG FileTimeNow()
{
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return FileTimeOf(now);
}

}  // namespace

// The recorder's events come as messages posted to this thread, dozens a second. They change
// no command state, so the message that carries them does not start the idle pass (which asks
// every bar and page for its command states).
void CCaptureForm::NoteEventMessage()
{
    CWinThread* thread = AfxGetThread();
    if (m_hEventCarrier || !thread)
        return;
    // The pump's own message to a window that is none of the program's (a modal loop's
    // messages never reach the pump's record).
    const MSG& msg = thread->m_msgCur;
    if (msg.message < WM_APP || !msg.hwnd || CWnd::FromHandlePermanent(msg.hwnd) ||
        ::GetWindowThreadProcessId(msg.hwnd, nullptr) != ::GetCurrentThreadId())
        return;
    m_hEventCarrier = msg.hwnd;
    sonvix::MarkQuietMessage(msg.hwnd, msg.message);
}

void CCaptureForm::OnDataReady()
{
    if (!m_pRecorder)
        return;
    NoteEventMessage();
    VAVSamples block;
    try {
        VAVHelper::Call(m_pRecorder, VAV_REC_DATA, &block.psa);
    } catch (const _com_error&) {
        return;
    }
    if (m_bMonitorOnly || !m_pFormat || block.Count() <= 0 || m_bWriteFailed || m_framesLeft == 0)
        return;
    // A timed recording takes no more than its length: the block that reaches it is cut.
    bool complete = false;
    if (m_framesLeft > 0 && m_nChannels > 0) {
        const LONGLONG frames = block.Count() / m_nChannels;
        if (frames >= m_framesLeft) {
            SAFEARRAYBOUND bound{ULONG(m_framesLeft * m_nChannels), 0};
            if (FAILED(::SafeArrayRedim(block.psa, &bound)))
                return;
            m_framesLeft = 0;
            complete = true;
        } else {
            m_framesLeft -= frames;
        }
    }
    try {
        VAVHelper::Call(m_pFormat, VAV_FMT_WRITE, block.psa);
    } catch (const _com_error&) {
        // A full disk or a lost drive: the recording cannot go on. It ends outside this
        // handler (stopping delivers one more block here).
        m_bWriteFailed = true;
        if (m_bRecording)
            PostMessage(kMsgWriteFailed);
        return;
    }
    if (complete && m_bRecording)
        PostMessage(kMsgLengthReached);
}

LRESULT CCaptureForm::OnLengthReached(WPARAM, LPARAM)
{
    if (m_bRecording && m_framesLeft == 0)
        Stop();
    return 0;
}

LRESULT CCaptureForm::OnWriteFailed(WPARAM closing, LPARAM)
{
    // While recording: a block could not be written. After a run (`closing`): what was still
    // on its way to the disk when the file was closed did not reach it.
    if (!m_bWriteFailed || (!closing && !m_bRecording))
        return 0;
    TraceMessage(g_Trace, KWF_TRACE_ERRORS, "AudioCapture: writing '%s' failed, recording stopped\n", LPCSTR(m_strFile));
    const CString file = m_strFile;
    Stop();
    // The format object keeps what reached the disk as a complete file; a file written before
    // this recording (one the user let it replace) is not it.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const bool kept = ::GetFileAttributesExA(file, GetFileExInfoStandard, &data) &&
                      FileTimeOf(data.ftLastWriteTime) + kFileTimeSlack >= m_runOpened;
    AfxMessageBox(kept ? IDS_REC_WRITE_FAILED_KEPT : IDS_REC_WRITE_FAILED, MB_ICONERROR);
    return 0;
}

void CCaptureForm::OnSamplesReady()
{
    if (!m_pRecorder)
        return;
    NoteEventMessage();
    try {
        const long channels = m_bMonitorOnly || !m_pFormat ? 2 : VAVHelper::Get(m_pFormat, VAV_FMT_CHANNELS);
        const long count = (m_visu.GetMode() == 2 ? kExSamples : long(m_visu.GetBlockSize())) * channels;
        VAVSamples samples;
        VAVHelper::Call(m_pRecorder, VAV_REC_SAMPLES, count, &samples.psa);
        if (!m_bViewActive || samples.Count() == 0)
            return;
        short* p = nullptr;
        if (SUCCEEDED(::SafeArrayAccessData(samples.psa, reinterpret_cast<void**>(&p)))) {
            m_visu.SetData(p, int(samples.Count()));
            ::SafeArrayUnaccessData(samples.psa);
        }
    } catch (const _com_error&) {
    }
}

void CCaptureForm::StopCapturing()
{
    if (!m_pRecorder)
        return;
    try {
        VAVHelper::Call(m_pRecorder, VAV_REC_STOP);
    } catch (const _com_error&) {
    }
}

// Opens the output file in the format object for a recording (step 2 of a start); false when
// the start ends here (the user was told why, or chose another file).
bool CCaptureForm::OpenTarget()
{
    if (!m_pFormat)
        return false;
    UpdateData(TRUE);
    const int format = m_formats.GetCurSel();
    SetExtension(format);
    if (!m_bPlannedStart && ::GetFileAttributesA(m_strFile) != INVALID_FILE_ATTRIBUTES &&
        AfxMessageBox(IDS_REC_FILE_EXISTS, MB_ICONQUESTION | MB_YESNO) != IDYES) {
        m_file.OnBrowse();
        return false;
    }
    try {
        if (format == 0 && (::GetKeyState(VK_SHIFT) & 0x8000))
            VAVHelper::Call(m_pFormat, VAV_FMT_FORMAT_DIALOG);
        const VAVBstr path(m_strFile);
        m_runOpened = FileTimeNow();
        VAVHelper::Call(m_pFormat, VAV_FMT_OPEN_TARGET, path.text, 0L);
        if (VAVHelper::Get(m_pFormat, VAV_FMT_STATE) != VAV_FMT_READY) {
            // Nothing was opened: the state names why.
            const long state = VAVHelper::Get(m_pFormat, VAV_FMT_STATE);
            AfxMessageBox(state == VAV_FMT_NO_CODEC ? IDS_MSG_NO_CODEC : IDS_REC_NO_ACCESS, MB_ICONERROR);
            return false;
        }
        m_nChannels = int(VAVHelper::Get(m_pFormat, VAV_FMT_CHANNELS));
        m_nSampleRate = int(VAVHelper::Get(m_pFormat, VAV_FMT_RATE));
        // Only now can blocks be written: the monitor's last block, handed over while the
        // capture stopped above, found no open file and is not this file's failure.
        m_bWriteFailed = false;
    } catch (const _com_error&) {
        long state = 0;
        try {
            state = VAVHelper::Get(m_pFormat, VAV_FMT_STATE);
        } catch (const _com_error&) {
        }
        AfxMessageBox(state == VAV_FMT_NO_CODEC ? IDS_MSG_NO_CODEC : IDS_REC_NO_ACCESS, MB_ICONERROR);
        return false;
    }
    return true;
}

void CCaptureForm::Start(bool monitorOnly)
{
    if (m_bRecording || !m_pRecorder)
        return;
    // 1.
    m_bMonitorOnly = monitorOnly;
    m_nChannels = 2;
    m_nSampleRate = 44100;
    m_framesLeft = -1;
    // 2. The output file.
    if (!monitorOnly) {
        StopCapturing();
        m_visu.SetData(nullptr, 0);
        if (!OpenTarget()) {
            // No recording: the page is idle again, the scope shows the source.
            Start(true);
            return;
        }
    }
    // 3. The capture.
    try {
        VAVHelper::Call(m_pRecorder, VAV_REC_SET_FORMAT, long(m_nSampleRate), long(m_nChannels));
        if (m_bHasSources) {
            StopCapturing();
            VAVHelper::Call(m_pRecorder, VAV_REC_START);
        }
        // 4.
        if (VAVHelper::Get(m_pRecorder, VAV_REC_STATE) == 0) {
            m_visu.SetFormat(m_nChannels, m_nSampleRate, kVisuBlock);
            if (!monitorOnly) {
                m_bRecording = true;
                m_start.EnableWindow(TRUE);
                m_start.SetWindowText(CString(MAKEINTRESOURCE(IDS_STOP)));
                EnableRunControls(FALSE);
            }
        } else if (!monitorOnly) {
            VAVHelper::Call(m_pFormat, VAV_FMT_CLOSE);
        }
    } catch (const _com_error&) {
        if (!monitorOnly) {
            try {
                VAVHelper::Call(m_pFormat, VAV_FMT_CLOSE);
            } catch (const _com_error&) {
            }
        }
    }
}

void CCaptureForm::Stop()
{
    if (!m_bRecording)
        return;
    m_bRecording = false;
    if (m_nKind == KIND_QUICK)
        m_schedule.m_bQuickActive = 0;
    if (m_nKind == KIND_PLANNED) {
        OnSourceChanged();
        m_start.EnableWindow(FALSE);
    }
    m_nKind = KIND_NONE;
    m_start.SetWindowText(CString(MAKEINTRESOURCE(IDS_START)));
    EnableRunControls(TRUE);
    ShowScheduleText();
    StopCapturing();  // the last block is written before it returns
    try {
        VAVHelper::Call(m_pFormat, VAV_FMT_CLOSE);
    } catch (const _com_error&) {
        // The file could not be finished (the disk filled with what was still buffered): the
        // user hears of it as of a failure while recording, outside the caller's handler.
        if (!m_bWriteFailed) {
            m_bWriteFailed = true;
            PostMessage(kMsgWriteFailed, TRUE);
        }
    }
    m_visu.SetData(nullptr, 0);
    Start(true);
}

void CCaptureForm::OnStartClicked()
{
    if (m_bRecording) {
        Stop();
        return;
    }
    const bool quick = m_schedule.m_nMode == CScheduleData::MODE_QUICK;
    if (quick) {
        m_schedule.StartQuickRecording();
        ShowScheduleText();
    }
    Start(false);
    if (m_bRecording) {
        m_nKind = quick ? KIND_QUICK : KIND_MANUAL;
        // The quick recording's length, to the sample; the blocks come after this handler.
        if (quick)
            m_framesLeft = LONGLONG(m_schedule.GetQuickDurationSeconds()) * m_nSampleRate;
    } else if (quick) {
        // It never ran: the schedule shows its length again, not a running time.
        m_schedule.m_bQuickActive = 0;
        ShowScheduleText();
    }
}

void CCaptureForm::CheckSchedule()
{
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const double halfSecond = 0.5 / 86400.0;
    if (m_bRecording) {
        if (m_nKind == KIND_QUICK) {
            // The recording ends when its last sample is written (OnDataReady); the clock
            // ends only a capture that stopped delivering, late enough that the start's
            // delay and the sound card's own clock never cut it short.
            const COleDateTime end = m_schedule.m_quickStart + m_schedule.m_quickDuration;
            const double slack = (2.0 + m_schedule.m_quickDuration.GetTotalSeconds() / 100.0) / 86400.0;
            if (end.m_dt + slack <= now.m_dt)
                Stop();
            else
                ShowScheduleText();
        } else if (m_nKind == KIND_PLANNED && m_bPlannedRun && m_schedule.m_end.m_dt + halfSecond <= now.m_dt) {
            Stop();
        }
        return;
    }
    if (m_schedule.m_nMode != CScheduleData::MODE_PLANNER || m_bPlannedRun || m_bPlannedStart ||
        m_schedule.m_start.m_dt > now.m_dt || now.m_dt >= m_schedule.m_end.m_dt)
        return;
    m_bPlannedStart = true;
    const int count = m_sources.GetCount();
    for (int i = 0; i < count; ++i) {
        if (int(m_sources.GetItemData(i)) == m_schedule.m_nDevice) {
            SelectSource(m_sources.GetItemData(i));
            break;
        }
    }
    Start(false);
    m_bPlannedStart = false;
    if (m_bRecording) {
        m_nKind = KIND_PLANNED;
        m_bPlannedRun = true;
    }
}

void CCaptureForm::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_SCHEDULE)
        CheckSchedule();
    else
        CVixFormView::OnTimer(nIDEvent);
}
