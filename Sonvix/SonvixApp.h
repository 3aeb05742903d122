// The main program's application object: the MP3 codec probe at construction, the start-up
// order, the registry values it reads and writes, the look shared by the forms, idle saving,
// files handed to the program and the switch between tasks.
#pragma once
#include "KWFApp.h"

#include <shellapi.h>

#include "FormLook.h"
#include "Mp3CodecProbe.h"

class CMainFrame;

class CSonvixApp : public CKWFWinApp {
    DECLARE_DYNAMIC(CSonvixApp)
public:
    // Runs the codec probe (static construction, before any window exists).
    CSonvixApp();
    ~CSonvixApp() override;

    BOOL InitInstance() override;
    BOOL OnIdle(LONG lCount) override;
    // A quiet timer's tick (QuietTimer.h) is no reason for an idle pass.
    BOOL IsIdleMessage(MSG* pMsg) override;
    int ExitInstance() override;
    CDocument* OpenDocumentFile(LPCSTR lpszFileName) override;
    // A second start handed its command-line text over (anything but "close").
    virtual void OnInstanceArguments(LPCSTR lpszArguments);
    void OpenHandedOverArgument(LPCSTR lpszArgument) override { OnInstanceArguments(lpszArgument); }
    int AcceptUnlistedStartItem() override;

    // Tray icon: icon 218 while recording (219 on Windows 2000), else the main icon.
    void SetTrayIcon(bool bRecording);
    // Forwarded to the tasks pane; E_FAIL (traced) while there is no main frame.
    HRESULT SwitchTask(int nProjectType);
    HRESULT SwitchToPreviousTask();

    // The start task given on the command line ("/fN"), or -1.
    int GetCommandLineStartTask() const { return m_nStartItem; }

    HICON m_hMainIcon = nullptr;
    CString m_strTitle;
    CMainFrame* m_pMainFrame = nullptr;
    int m_nUpdateCheck = 0;
    int m_nHideUpdates = 0;
    CString m_strVersionNo;
    int m_nTrayState = 0;  // 0 nothing to offer, 1 a title can be saved, 2 a title is being saved
    NOTIFYICONDATAA m_trayData = {};
    sonvix::Mp3CodecProbe m_codecProbe;
    int m_nBandwidth = 1000;
    bool m_bBufferUnderrunProtection = true;
    int m_nTrackPregap = 2;
    sonvix::FormLook m_formLook;

protected:
    // Steps of InitInstance that tests watch one by one.
    virtual void StyleVisualManager();
    virtual void RunUpdateCheck();
    void WriteSplitterLayout();
    bool IsFileArgument(LPCSTR text) const;

    DECLARE_MESSAGE_MAP()
};

// The application object, or null when the process runs another.
CSonvixApp* GetSonvixApp();
