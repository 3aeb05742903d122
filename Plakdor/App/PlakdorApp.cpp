/*
 * Starts and ends the program around the global theApp. InitInstance sets up registry, look and
 * kit managers before the shell command creates the document, frame and view, since the frame's
 * bars rely on all of these; ExitInstance cleans up the kit. The screen context lives from
 * constructor to destructor, thus longer than any window.
 */
#include "PlakdorApp.h"

#include <KWFVisualManager.h>
#include <afxdoc.h>
#include <shellapi.h>

#include "MainFrm.h"
#include "PlakdorDoc.h"
#include "PlakdorView.h"
#include "ToolboxLink.h"
#include "resource.h"

CPlakdorApp theApp;

namespace {

// The About box: the product's texts and a link button to the maker's web address.
class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

protected:
    void OnLink()
    {
        ::ShellExecuteA(m_hWnd, "open", "https://www.morvent.example/sonvix2/", nullptr, nullptr, SW_SHOW);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
    ON_COMMAND(IDC_ABOUT_LINK, OnLink)
END_MESSAGE_MAP()

}  // namespace

BEGIN_MESSAGE_MAP(CPlakdorApp, CWinApp)
    ON_COMMAND(57664, OnAppAbout)
    ON_COMMAND(57600, OnFileNew)
    ON_COMMAND(57601, OnFileOpen)
    ON_COMMAND(57606, OnFilePrintSetup)
END_MESSAGE_MAP()

CPlakdorApp::CPlakdorApp() : CWinApp("Plakdor")
{
    m_dcScreen.Attach(::GetDC(nullptr));
}

CPlakdorApp::~CPlakdorApp()
{
    // Detached first, because the CDC destructor would delete the context, and one from GetDC must
    // be released instead.
    HDC dc = m_dcScreen.Detach();
    if (dc)
        ::ReleaseDC(nullptr, dc);
}

BOOL CPlakdorApp::InitInstance()
{
    // 1.-3.
    CWinApp::InitInstance();
    // The key comes before the profile settings, which read the list of up to 4 recent files from
    // under it.
    SetRegistryKey("Morvent\\Sonvix2");
    LoadStdProfileSettings(4);
    SetRegistryBase("Plakdor");
    // 4. The suite's look; toolbars fill from 0xB9B9B9 to 0xFFFFFF.
    CBCGVisualManager::SetDefaultManager(RUNTIME_CLASS(CKWFVisualManager));
    // Under a manager of another kind the cast gives null and its own colours stay.
    if (auto* vm = dynamic_cast<CBCGVisualManagerVS2005*>(CBCGVisualManager::GetInstance())) {
        vm->m_clrBarGradient1 = vm->m_clrBarGradientVert1 = RGB(0xB9, 0xB9, 0xB9);
        vm->m_clrBarGradient2 = vm->m_clrBarGradientVert2 = RGB(0xFF, 0xFF, 0xFF);
    }
    // 5.-6.
    InitMouseManager();
    InitContextMenuManager();
    InitKeyboardManager();
    InitShellManager();
    EnableUserTools(ID_TOOLS_ENTRY, ID_USER_TOOL_FIRST, ID_USER_TOOL_LAST, RUNTIME_CLASS(CBCGUserTool));
    // The managers must be initialised above before these calls fetch and use them.
    GetMouseManager()->AddView(IDR_PLAKDOR_VIEW, "My view", IDR_PLAKDOR_VIEW);
    GetContextMenuManager()->AddMenu("My menu", IDR_POPUP_VIEW);
    // 7.
    PlakdorInstallToolbox();
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPlakdorDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CPlakdorView)));
    EnableShellOpen();
    // 8.
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    // This creates or opens the first document and with it the main window, so m_pMainWnd is
    // usable only afterwards. FALSE ends the program.
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;
    // 9.
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    m_pMainWnd->DragAcceptFiles();
    return TRUE;
}

int CPlakdorApp::ExitInstance()
{
    BCGCBCleanUp();
    return CWinApp::ExitInstance();
}

void CPlakdorApp::OnAppAbout()
{
    CAboutDlg dlg;
    dlg.DoModal();
}
