// Update check (see InternetDlg.h).
#include "InternetDlg.h"

#include <afxinet.h>
#include <shellapi.h>

#include <memory>

#include "KWFApp.h"
#include "KWFAppUtil.h"
#include "KWFFileTool.h"
#include "KWFRegistry.h"
#include "KWFTrace.h"
#include "PagesHost.h"
#include "SonvixResource.h"
#include "UpdateRecord.h"

namespace sonvix {

namespace {

// The caller passes its own __LINE__; used in here, it would name this helper in each trace.
HRESULT Trace(HRESULT hr, int line)
{
    return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, line, hr);
}

// Copies the answer into the file in pieces of 512 bytes; what lies past the scan's limit
// is never read, so the copy stops there.
void CopyAnswer(CStdioFile& from, CFile& to)
{
    char piece[512];
    // The limit is tested after writing, so the copy can pass it by up to one piece. With a limit
    // of 1000, pieces of 512 bytes would stop at 1024; DownloadUpdateText cuts the rest when
    // reading.
    ULONGLONG stored = 0;
    for (;;) {
        const UINT n = from.Read(piece, sizeof piece);
        if (n == 0)
            break;
        to.Write(piece, n);
        stored += n;
        if (stored > kUpdateTextLimit)
            break;
    }
}

} // namespace

// A machine entry that is missing or empty falls back to the built-in server.
CString UpdateServerAddress()
{
    CString server;
    if (FAILED(CKWFRegistry::GetMachineEntry("Settings", "UpdateURL", &server)) || server.IsEmpty())
        server = kDefaultUpdateServer;
    return server;
}

// Fetches the address into a temporary file and reads at most kUpdateTextLimit bytes back. On
// failure the text is empty, never the caller's old content. Success with an empty text is
// possible too.
HRESULT DownloadUpdateText(LPCSTR url, std::string& text)
{
    text.clear();
    const CString temp = CKWFFileTool::GetTempFileName("tmp", nullptr, "SVU");
    if (temp.IsEmpty())
        return Trace(E_FAIL, __LINE__);
    // Stays a failure unless the whole copy succeeds, so an answer other than 200 needs no branch
    // of its own.
    HRESULT hr = E_FAIL;
    try {
        // Declared before the answer so that it is destroyed after it; the open file depends on
        // its session.
        CInternetSession session(nullptr, 1, PRE_CONFIG_INTERNET_ACCESS);
        std::unique_ptr<CStdioFile> answer(
            session.OpenURL(url, 1, INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_BINARY));
        // Only an http(s) answer "200" is the file; an error page is no update file.
        CHttpFile* http = dynamic_cast<CHttpFile*>(answer.get());
        DWORD status = 0;
        if (http && http->QueryInfoStatusCode(status) && status == HTTP_STATUS_OK) {
            CFile out(temp, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
            CopyAnswer(*answer, out);
            // Closed explicitly, since Close can throw on a late write error while the destructor
            // would hide it. S_OK is set only after that.
            out.Close();
            hr = S_OK;
        }
        answer->Close();
    } catch (CException* e) {
        // MFC exceptions caught by pointer must be released with Delete.
        e->Delete();
        hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        try {
            CFile in(temp, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone);
            char buf[kUpdateTextLimit];
            const UINT n = in.Read(buf, sizeof buf);
            // Assigned with its length because the buffer has no terminating zero.
            text.assign(buf, n);
            in.Close();
        } catch (CException* e) {
            e->Delete();  // an unreadable file gives an empty text
        }
    }
    ::DeleteFileA(temp);
    return SUCCEEDED(hr) ? hr : Trace(hr, __LINE__);
}

// Downloads the update text, compares it with the program's version and reports the outcome. In
// silent mode a failed download, a current version and a missing record show no message and leave
// messageId unset.
UpdateCheckResult RunUpdateCheck(bool silent)
{
    UpdateCheckResult result;
    PagesHost& host = PulledPagesHost();
    const std::string section = UpdateSectionName(static_cast<LPCSTR>(LoadText(IDS_LANGUAGE_ID)));
    const std::string url = UpdateFileUrl(static_cast<LPCSTR>(UpdateServerAddress()));

    std::string text;
    if (FAILED(DownloadUpdateText(url.c_str(), text))) {
        if (!silent) {
            result.messageId = IDS_MSG_NO_INTERNET;
            AfxMessageBox(IDS_MSG_NO_INTERNET, MB_OK | MB_ICONEXCLAMATION);
        }
        return result;
    }
    const UpdateScan scan = ScanUpdateText(text, section, static_cast<LPCSTR>(host.versionNo));
    switch (scan.verdict) {
    case UpdateVerdict::Current:
        if (!silent) {
            result.messageId = IDS_MSG_UPDATE_CURRENT;
            AfxMessageBox(IDS_MSG_UPDATE_CURRENT, MB_OK | MB_ICONINFORMATION);
        }
        break;
    case UpdateVerdict::Available:
        // Asked in silent mode too: a newer version is worth the question.
        result.messageId = IDS_MSG_UPDATE_AVAILABLE;
        if (AfxMessageBox(IDS_MSG_UPDATE_AVAILABLE, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
            // Set before the shell call: it tells which address was requested, not whether a
            // browser opened.
            result.opened = scan.address.c_str();
            ::ShellExecuteA(nullptr, "open", scan.address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
        break;
    case UpdateVerdict::NoRecord:
        if (!silent) {
            result.messageId = IDS_MSG_UPDATE_UNSUPPORTED;
            AfxMessageBox(IDS_MSG_UPDATE_UNSUPPORTED, MB_OK | MB_ICONINFORMATION);
        }
        break;
    }
    return result;
}

// Fills the shared record from the registry and the profile. A machine entry that cannot be read
// leaves the host's present value; a missing profile entry gives the default written here.
void ReadPagesHostValues()
{
    PagesHost& host = ProgramPagesHost();
    CString version;
    if (SUCCEEDED(CKWFRegistry::GetMachineEntry(nullptr, "VersionNo", &version)))
        host.versionNo = version;
    DWORD hide = 0;
    if (SUCCEEDED(CKWFRegistry::GetMachineEntry(nullptr, "HideUpdates", &hide)))
        host.hideUpdates = static_cast<int>(hide);
    if (CWinApp* app = AfxGetApp()) {
        host.updateCheck = static_cast<int>(app->GetProfileInt("Settings", "UpdateCheck", 0));
        host.bandwidth = static_cast<int>(app->GetProfileInt("Settings", "Bandwidth", 1000));
        host.bufferUnderrunProtection = app->GetProfileInt("Settings", "BUP", 1) == 1;
        host.trackPregap = static_cast<int>(app->GetProfileInt("Settings", "AudioCDTrackPregap", 2));
    }
    if (CKWFWinAppBase* base = KwfGetAppBase())
        host.startTask = base->m_nStartItem;
}

// Blocks until the dialog has closed itself after the check; its result is not passed on.
void RunUpdateDialog(bool interactive, CWnd* parent)
{
    CInternetDlg dlg(parent);
    dlg.m_bSilent = !interactive;
    dlg.DoModal();
}

// Hidden updates take precedence over everything else. Otherwise the first start asks the user,
// and later starts check silently if updateCheck is on.
void RunStartupUpdateCheck(CWnd* parent)
{
    PagesHost& host = PulledPagesHost();
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    if (host.hideUpdates != 0) {
        app->WriteProfileInt("", "HideUpdate", 1);
        return;
    }
    // A missing entry counts as a first start.
    if (app->GetProfileInt("Settings", "FirstTimeRun", 1) != 0) {
        // Cleared before the question, so it is not asked again even if the program ends while the
        // box is open.
        app->WriteProfileInt("Settings", "FirstTimeRun", 0);
        if (AfxMessageBox(IDS_MSG_ASK_UPDATES, MB_YESNO | MB_ICONQUESTION) == IDYES)
            RunUpdateDialog(true, parent);
    } else if (host.updateCheck != 0) {
        RunUpdateDialog(false, parent);
    }
}

} // namespace sonvix

// The dialog runs by itself: OnInitDialog posts a start message, WindowProc does the check on the
// same thread and then posts the close. DoModal's return value says nothing about the check; the
// outcome is in m_result.
IMPLEMENT_DYNAMIC(CInternetDlg, CDialog)

CInternetDlg::CInternetDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

BOOL CInternetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString text;
    text.Format("Verbindung mit\n%s\nwird hergestellt...", static_cast<LPCSTR>(sonvix::UpdateServerAddress()));
    SetDlgItemText(IDC_INTERNET_SERVER, text);
    // Posted rather than sent, so that initialisation finishes before the blocking check begins.
    PostMessage(WM_UPDATE_CHECK_START);
    return TRUE;
}

LRESULT CInternetDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_UPDATE_CHECK_START) {
        // The modal loop shows a dialog only once it is idle; the check comes first.
        ShowWindow(SW_SHOW);
        BringWindowToTop();
        // RDW_UPDATENOW paints at once. The check blocks this thread, so a paint left in the queue
        // would wait until the download is over.
        RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpWaitingMessages(m_hWnd, 200);
        m_result = sonvix::RunUpdateCheck(m_bSilent);
        // Goes through the dialog's normal closing path, which ends the modal loop as a cancel.
        PostMessage(WM_CLOSE);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
