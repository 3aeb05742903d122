// The page's conversion run: the jobs from the title list, the encoder's reports (sent from
// its worker thread and handled here, on the page's thread), the run clock and the error log.
#include "ConvertDvdForm2.h"

#include <shellapi.h>

#include <DSLibGuids.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "ConvertDvdCommon.h"
#include "ConvertDvdResource.h"
#include "KWFScopedCount.h"

namespace {

constexpr UINT kRunLabels[] = {IDC_DVD_ELAPSED_LABEL, IDC_DVD_ELAPSED, IDC_DVD_ESTIMATE_LABEL, IDC_DVD_ESTIMATE,
                               IDC_DVD_SIZE_LABEL,    IDC_DVD_SIZE,    IDC_DVD_FILE_LABEL,     IDC_DVD_FILE};
constexpr UINT kNamingIds[4] = {IDS_DVD_NAMING_1, IDS_DVD_NAMING_2, IDS_DVD_NAMING_3, IDS_DVD_NAMING_4};

CString Megabytes(LONGLONG bytes)
{
    CString text;
    text.Format(LoadText(IDS_DVD_SIZE_MB), static_cast<double>(bytes) / 1048576.0);
    return text;
}

// The record's text field up to its first zero (never past its end).
CString Field(const char* text, size_t size)
{
    size_t n = 0;
    while (n < size && text[n] != '\0')
        ++n;
    return CString(text, static_cast<int>(n));
}

// Sends a report to the page and answers what the page answered; a page that is gone stops
// the run.
LONG SendReport(DWORD_PTR user, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* form = reinterpret_cast<CWnd*>(user);
    const HWND wnd = form != nullptr ? form->GetSafeHwnd() : nullptr;
    if (wnd == nullptr || !::IsWindow(wnd))
        return -1;
    return static_cast<LONG>(::SendMessageA(wnd, message, wParam, lParam));
}

} // namespace

// ---- the reason of a failure ------------------------------------------------------------------

namespace {

// A text that only restates the code ("Error: 0x80004005", what a runtime without texts of its
// own hands on) is no reason.
bool RestatesTheCode(const CString& text, HRESULT hr)
{
    CString code;
    code.Format("0x%x", static_cast<unsigned>(hr));
    CString lower = text;
    lower.MakeLower();
    return lower.Find(code) >= 0;
}

}  // namespace

CString CConvertDvdForm2::FailureReason(HRESULT hr, LPCSTR reported, bool fromDvd)
{
    // The DVD source's answer for a title whose files do not hold what its navigation data
    // tells (a VOB cut short, a title set damaged).
    if (fromDvd && hr == HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT))
        return LoadText(IDS_DVD_REASON_DAMAGED);
    CString text = reported != nullptr ? reported : "";
    CleanSystemText(text.GetBuffer(text.GetLength()));
    text.ReleaseBuffer();
    if (!text.IsEmpty() && !RestatesTheCode(text, hr))
        return text;
    // The system's text: a Windows error wrapped in a result code is looked up as itself.
    const DWORD code = HRESULT_FACILITY(hr) == FACILITY_WIN32 ? DWORD(HRESULT_CODE(hr)) : DWORD(hr);
    char system[512];
    FormatSystemMessage(code, system, sizeof system);
    if (system[0] != '\0' && std::strcmp(system, "<unknown>") != 0)
        return system;
    return LoadText(IDS_DVD_REASON_UNKNOWN);
}

// ---- the button ---------------------------------------------------------------------------

void CConvertDvdForm2::OnConvert()
{
    if (m_bBusy) {
        StopConversion();
        return;
    }
    StartConversion();
}

void CConvertDvdForm2::StopConversion()
{
    // The reports still on their way find the page idle and change nothing.
    m_bBusy = false;
    m_encoder->Stop();
    CloseLog();
    SwitchBusy(false);
}

void CConvertDvdForm2::StartConversion()
{
    {
        CKWFScopedCount quiet(m_nQuiet);
        UpdateData(TRUE);
    }
    if (m_strDestination.IsEmpty()) {
        convertdvd::ShowBox(m_hWnd, IDS_DVD_NO_DESTINATION, MB_OK);
        return;
    }
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString("Settings", "Dvd2DstPath", m_strDestination);
    if (m_player.m_hWnd != nullptr)
        m_player.Stop();
    m_encoder->Stop();
    m_encoder->ClearJobs();
    m_runNames.Clear();

    const CConvertInfo* info = m_list.GetHead();
    if (!m_bDvdMode || info == nullptr)
        return;
    ComputeOutputFormat();
    DvdRunSettings settings;
    settings.destination = m_strDestination;
    // A DVD's segments read the disc path; an audio CD's the path as the user gave it.
    settings.sourcePath = IsEqualGUID(info->m_sourceKind, DSLIB_SOURCEKIND_AUDIOCD) ? info->m_strPath : m_strDiscPath;
    settings.sourceKind = info->m_sourceKind;
    settings.format = m_output;
    for (int i = 0; i < 4; ++i)
        settings.namingTexts[i] = LoadText(kNamingIds[i]);
    settings.splitProgram = LoadText(IDS_DVD_SPLIT_PROGRAM);
    settings.splitChapter = LoadText(IDS_DVD_SPLIT_CHAPTER);
    m_skipped.clear();
    for (DvdAudioJob& job : BuildDvdJobs(ReadTitles(), settings, m_runNames, &m_skipped))
        m_encoder->AddJob(job);
    int jobs = 0;
    m_encoder->GetJobCount(&jobs);
    if (jobs <= 0) {
        // A choice that gives no file at all is said at once; with nothing checked nothing
        // happens.
        if (!m_skipped.empty()) {
            CString list;
            const size_t shown = std::min<size_t>(m_skipped.size(), 12);
            for (size_t i = 0; i < shown; ++i)
                list += SkippedLine(m_skipped[i]) + "\n";
            if (shown < m_skipped.size())
                list += "...\n";
            CString text;
            text.Format(LoadText(IDS_DVD_NOTHING_CONVERTED), (LPCSTR)list);
            m_skipped.clear();
            convertdvd::ShowBox(m_hWnd, text, MB_ICONWARNING | MB_OK);
        }
        return;
    }
    // Busy from here: a second press stops the run, even before the encoder reported. The
    // worker reads the flag when it starts; the page turns busy while the worker builds its
    // graph.
    m_bBusy = true;
    if (FAILED(CONVERTDVD_TRACEHR(m_encoder->Start()))) {
        m_bBusy = false;
        return;
    }
    SwitchBusy(true);
}

CString CConvertDvdForm2::SkippedLine(const DvdSkippedItem& item) const
{
    const UINT reason = item.reason == DvdSkippedItem::TooShort   ? IDS_DVD_SKIP_SHORT
                        : item.reason == DvdSkippedItem::NoStream ? IDS_DVD_SKIP_STREAM
                                                                  : IDS_DVD_SKIP_NAME;
    CString line;
    line.Format(LoadText(IDS_DVD_SKIPPED), (LPCSTR)item.name, static_cast<double>(item.length) / 1e7,
                (LPCSTR)LoadText(reason));
    return line;
}

// ---- idle and busy ------------------------------------------------------------------------

void CConvertDvdForm2::SetValueLabel(CKWFLabel& label, LPCSTR text)
{
    if (label.GetSafeHwnd() == nullptr)
        return;
    label.SetText(text);
    // The label and the page under it are painted by the next paint pass, not here: the
    // encoder's worker waits while its reports are handled.
    CWnd* parent = label.GetParent();
    if (parent == nullptr) {
        label.Invalidate();
        return;
    }
    CRect area;
    label.GetWindowRect(&area);
    parent->ScreenToClient(&area);
    parent->RedrawWindow(&area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CConvertDvdForm2::SwitchBusy(bool busy)
{
    m_bBusy = busy;
    if (busy) {
        m_startTime = _time64(nullptr);
        SetTimer(TIMER_RUN, 1000, nullptr);
    } else {
        KillTimer(TIMER_RUN);
    }
    m_convert.SetWindowText(LoadText(busy ? IDS_DVD_STOP : IDS_DVD_CONVERT));
    m_convert.Invalidate();
    for (int id : {IDC_DVD_TITLES, IDC_DVD_FORMAT, IDC_DVD_QUALITY, IDC_DVD_SOURCE})
        if (CWnd* wnd = GetDlgItem(id))
            wnd->EnableWindow(!busy);
    m_progress.SetPos(0);
    m_nProgress = m_nLastProgress = 0;
    m_estimate = 0;
    SetValueLabel(m_elapsed, "00:00:00");
    SetValueLabel(m_remaining, "00:00:00");
    SetValueLabel(m_size, Megabytes(0));
    SetValueLabel(m_currentFile, "");
    for (UINT id : kRunLabels)
        if (CWnd* wnd = GetDlgItem(static_cast<int>(id)))
            wnd->ShowWindow(busy ? SW_SHOW : SW_HIDE);
}

void CConvertDvdForm2::RunClockTick()
{
    const __time64_t now = _time64(nullptr);
    const __time64_t elapsed = now > m_startTime ? now - m_startTime : 0;
    CString text;
    text.Format("%02d:%02d:%02d", static_cast<int>(elapsed / 3600 % 24), static_cast<int>(elapsed / 60 % 60),
                static_cast<int>(elapsed % 60));
    SetValueLabel(m_elapsed, text);
    if (m_nProgress <= 0)
        return;
    if (m_nProgress != m_nLastProgress || m_estimate == 0) {
        m_estimate = elapsed * 100 / m_nProgress;
        m_nLastProgress = m_nProgress;
    }
    const __time64_t remaining = m_estimate - elapsed;
    if (m_nProgress >= 100) {
        SetValueLabel(m_remaining, "00:00:00");
        return;
    }
    int hours = static_cast<int>(remaining / 3600 % 60), minutes = static_cast<int>(remaining / 60 % 60),
        seconds = static_cast<int>(remaining % 60);
    if (hours < 0)
        hours = 0;
    if (minutes < 0)
        minutes = 0;
    if (seconds < 0)
        seconds = 1;
    text.Format("%.2d:%.2d:%.2d", hours, minutes, seconds);
    SetValueLabel(m_remaining, text);
}

void CConvertDvdForm2::CloseLog()
{
    if (m_hLog != INVALID_HANDLE_VALUE) {
        ::CloseHandle(m_hLog);
        m_hLog = INVALID_HANDLE_VALUE;
    }
}

// ---- the encoder's reports ------------------------------------------------------------------

LONG CALLBACK CConvertDvdForm2::StartedCallback(LONG, DWORD_PTR user)
{
    auto* form = reinterpret_cast<CConvertDvdForm2*>(user);
    return form != nullptr ? form->OnRunStarted() : -1;
}

LONG CALLBACK CConvertDvdForm2::FinishedCallback(HRESULT hrRun, DWORD_PTR user)
{
    SendReport(user, WM_DVD_RUN_FINISHED, static_cast<WPARAM>(hrRun), 0);
    return 0;
}

LONG CALLBACK CConvertDvdForm2::ProgressCallback(DvdAudioProgress progress, DWORD_PTR user)
{
    SendReport(user, WM_DVD_RUN_PROGRESS, 0, reinterpret_cast<LPARAM>(&progress));
    return 0;
}

LONG CALLBACK CConvertDvdForm2::ErrorCallback(DvdAudioError error, DWORD_PTR user)
{
    return SendReport(user, WM_DVD_RUN_ERROR, 0, reinterpret_cast<LPARAM>(&error));
}

// On the worker, before the run's first report: the page's thread set the busy flag before the
// start and touches the log only after a report or after the worker ended.
LONG CConvertDvdForm2::OnRunStarted()
{
    // A run stopped before it began is refused.
    if (!m_bBusy)
        return -1;
    CloseLog();
    CString folder = m_strDestination;
    folder.TrimRight('\\');
    m_strLogPath = folder + "\\log.txt";
    m_hLog = ::CreateFileA(m_strLogPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (m_hLog == INVALID_HANDLE_VALUE)
        CONVERTDVD_TRACEHR(HRESULT_FROM_WIN32(::GetLastError()));
    // What the user chose and gets no file for counts as an error of the run: the end of the
    // run offers the log rather than saying all is done.
    m_nErrors = static_cast<int>(m_skipped.size());
    for (const DvdSkippedItem& item : m_skipped) {
        if (m_hLog == INVALID_HANDLE_VALUE)
            break;
        const CString line = SkippedLine(item) + "\r\n";
        DWORD written = 0;
        ::WriteFile(m_hLog, (LPCSTR)line, static_cast<DWORD>(line.GetLength()), &written, nullptr);
    }
    return 0;
}

LRESULT CConvertDvdForm2::OnRunProgress(WPARAM, LPARAM lParam)
{
    const auto* p = reinterpret_cast<const DvdAudioProgress*>(lParam);
    if (!m_bBusy || p == nullptr)
        return 0;
    CString file;
    file.Format(LoadText(IDS_DVD_CURRENT_FILE), (LPCSTR)Field(p->szOutputPath, sizeof p->szOutputPath),
                static_cast<double>(p->llJobBytes) / 1048576.0, static_cast<int>(p->nJob) + 1,
                static_cast<int>(p->nJobCount));
    SetValueLabel(m_currentFile, file);
    SetValueLabel(m_size, Megabytes(p->llTotalBytes));
    m_nProgress = static_cast<int>(p->nProgress) / 10;
    m_progress.SetPos(m_nProgress);
    return 0;
}

LRESULT CConvertDvdForm2::OnRunError(WPARAM, LPARAM lParam)
{
    const auto* e = reinterpret_cast<const DvdAudioError*>(lParam);
    if (!m_bBusy || e == nullptr)
        return 0;
    ++m_nErrors;
    const CString path = Field(e->szOutputPath, sizeof e->szOutputPath);
    const CString reason = FailureReason(e->hr, Field(e->szErrorText, sizeof e->szErrorText), e->bDvd != 0);
    if (m_hLog != INVALID_HANDLE_VALUE) {
        CString line;
        line.Format(LoadText(IDS_DVD_LOG_ERROR), (LPCSTR)path, static_cast<unsigned>(e->hr), (LPCSTR)reason);
        line += "\r\n";
        DWORD written = 0;
        ::WriteFile(m_hLog, (LPCSTR)line, static_cast<DWORD>(line.GetLength()), &written, nullptr);
    }
    if (m_bSkipErrorMessages)
        return 0;
    CString question;
    question.Format(LoadText(IDS_DVD_ASK_CONTINUE), (LPCSTR)path, static_cast<unsigned>(e->hr), (LPCSTR)reason);
    return convertdvd::ShowBox(m_hWnd, question, MB_ICONERROR | MB_YESNO) == IDNO ? -1 : 0;
}

LRESULT CConvertDvdForm2::OnRunFinished(WPARAM, LPARAM)
{
    if (!m_bBusy)
        return 0;
    KillTimer(TIMER_RUN);
    CloseLog();
    if (m_nErrors > 0) {
        if (!m_bSkipErrorMessages) {
            CString question;
            question.Format(LoadText(IDS_DVD_ASK_SHOW_LOG), m_nErrors);
            if (convertdvd::ShowBox(m_hWnd, question, MB_ICONQUESTION | MB_YESNO) == IDYES) {
                const CString quoted = "\"" + m_strLogPath + "\"";
                ::ShellExecuteA(m_hWnd, "open", "notepad.exe", quoted, nullptr, SW_SHOWNORMAL);
            }
        }
        SwitchBusy(false);
        return 0;
    }
    // The page is idle before the box shows: the run is over whatever the user does.
    m_bBusy = false;
    convertdvd::ShowBox(m_hWnd, IDS_DVD_DONE, MB_ICONINFORMATION);
    SwitchBusy(false);
    return 0;
}
