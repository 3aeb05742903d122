// The update check: a small modal dialog ("Internetverbindung") that names the server,
// fetches the update file when it comes up, tells the user the result and closes itself;
// and the check the program runs at start-up.
#pragma once
#include <afxwin.h>

#include <string>

#include "SonvixForms.h"

// Posted by the dialog to itself once it is shown; the check runs when it arrives.
#define WM_UPDATE_CHECK_START 0x402

namespace sonvix {

// The update server: HKLM "Settings"/"UpdateURL" of the program's registry key, else the
// built-in address.
CString UpdateServerAddress();
constexpr const char* kDefaultUpdateServer = "http://updates.sonvix.example.com";

// Fetches the update file into a temporary file of the framework, reads its first bytes
// (at most the scan's limit) into `text` and deletes the file. S_OK only for a complete
// "200" answer of an http or https server; any other answer, an internet or a file error
// gives a failure (the text stays empty).
HRESULT DownloadUpdateText(LPCSTR url, std::string& text);

// What one check did (for the caller and its tests).
struct UpdateCheckResult {
    UINT messageId = 0;   // the message shown, 0 for none
    CString opened;       // the address handed to the shell, empty for none
};

// The check itself (the dialog's work): download, scan, message, shell.
UpdateCheckResult RunUpdateCheck(bool silent);

// The update dialog run modally: interactive (messages for every result) or silent (only
// the question for a newer version). The start-up check of the application calls this.
void RunUpdateDialog(bool interactive, CWnd* parent = nullptr);

// Start-up: with HKLM "HideUpdates" set, stores "HideUpdate" = 1 and does nothing else; on
// the first start ("Settings"/"FirstTimeRun", default 1) stores 0 and asks whether to look
// for updates (Yes runs an interactive check); otherwise, with "UpdateCheck" on, runs a
// silent check. The application calls it once its values are in the page host.
void RunStartupUpdateCheck(CWnd* parent);

// Reads the values the pages share into the page host: "VersionNo" and "HideUpdates"
// (HKLM, the program's key), "Settings" "UpdateCheck", "Bandwidth", "BUP" and
// "AudioCDTrackPregap", and the start task of the framework application.
void ReadPagesHostValues();

} // namespace sonvix

class CInternetDlg : public CDialog {
    DECLARE_DYNAMIC(CInternetDlg)
public:
    enum { IDD = IDD_INTERNET_DLG };
    explicit CInternetDlg(CWnd* pParent = nullptr);

    bool m_bSilent = false;
    sonvix::UpdateCheckResult m_result;

    BOOL OnInitDialog() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
