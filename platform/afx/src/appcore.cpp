// CWinApp: life cycle, program entry, command line, shell commands and DDE, documents,
// printer defaults, wait cursor, help.
#include "afxwin.h"

#include <cstdlib>
#include <cstring>

#include "wndstate.h"

// ---- program entry --------------------------------------------------------------------------
BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    // These values are stored before anything else runs, so that InitApplication and InitInstance,
    // which AfxWinMain calls next, can already read them.
    if (CWinApp* pApp = AfxGetApp()) {
        pApp->m_hInstance = hInstance;
        pApp->m_hPrevInstance = hPrevInstance;
        pApp->m_lpCmdLine = lpCmdLine;
        pApp->m_nCmdShow = nCmdShow;
    }
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    return TRUE;
}

// Runs the program in fixed order: AfxWinInit, InitApplication, InitInstance, then Run, whose
// value becomes the exit code. A missing application object or a failure in the first two steps
// gives -1 without ExitInstance; a failed InitInstance still goes through ExitInstance, so that
// what it set up is released.
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow))
        return -1;
    if (!pApp->InitApplication())
        return -1;
    if (!pApp->InitInstance()) {
        // InitInstance can fail with a main window already made, for example when it passes on the
        // FALSE that ProcessShellCommand gives after a print job. The window has to go before the
        // clean-up.
        if (pApp->m_pMainWnd && pApp->m_pMainWnd->m_hWnd)
            pApp->m_pMainWnd->DestroyWindow();
        return pApp->ExitInstance();
    }
    return pApp->Run();
}

// ---- life cycle -------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, OnOpenRecentFile)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

BOOL CWinApp::InitApplication() { return TRUE; }

// The recent files are written out before their list is deleted; the document manager, the atoms
// and the printer handles follow. Each member is cleared after its release, so a second call frees
// nothing twice.
int CWinApp::ExitInstance()
{
    SaveStdProfileSettings();
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    delete m_pDocManager;
    m_pDocManager = nullptr;
    if (m_atomApp)
        ::GlobalDeleteAtom(m_atomApp);
    if (m_atomSystemTopic)
        ::GlobalDeleteAtom(m_atomSystemTopic);
    m_atomApp = m_atomSystemTopic = 0;
    if (m_hDevMode)
        ::GlobalFree(m_hDevMode);
    if (m_hDevNames)
        ::GlobalFree(m_hDevNames);
    m_hDevMode = m_hDevNames = nullptr;
    return CWinThread::ExitInstance();
}

HICON CWinApp::LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCE(nIDResource)); }

HICON CWinApp::LoadIcon(LPCSTR lpszResourceName) const
{
    return ::LoadIcon(AfxGetResourceHandle(), lpszResourceName);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const
{
    return ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    CWnd* pMain = AfxGetMainWnd();
    if (m_pszHelpFilePath && *m_pszHelpFilePath)
        ::WinHelpA(pMain ? pMain->m_hWnd : nullptr, m_pszHelpFilePath, nCmd, dwData);
}

// Asks the focused window and its parents in turn, then the main window; the first nonzero answer
// to WM_COMMANDHELP ends the search. If none answers, the help file opens at the current prompt
// context, or at its finder when that is 0.
void CWinApp::OnHelp()
{
    // The window with the focus (or the main window) names its help context first.
    CWnd* pWnd = AfxGetMainWnd();
    if (pWnd && pWnd->m_hWnd) {
        for (HWND h = ::GetFocus(); h; h = ::GetParent(h))
            if (::SendMessage(h, WM_COMMANDHELP, 0, 0))
                return;
        if (::SendMessage(pWnd->m_hWnd, WM_COMMANDHELP, 0, 0))
            return;
    }
    WinHelp(m_dwPromptContext ? m_dwPromptContext : 0, m_dwPromptContext ? HELP_CONTEXT : HELP_FINDER);
}

void CWinApp::OnAppExit()
{
    // WM_CLOSE lets the main window's own close handling run, which can still refuse, instead of
    // ending the message loop directly.
    if (CWnd* pMain = AfxGetMainWnd())
        pMain->SendMessage(WM_CLOSE);
}

// ---- documents ---------------------------------------------------------------------------------
void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    // The manager is made with the first template. Until then the document calls below find null
    // and give a neutral answer: no document, a count of 0, or TRUE from SaveAllModified.
    if (!m_pDocManager)
        m_pDocManager = new CDocManager;
    m_pDocManager->AddDocTemplate(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    return m_pDocManager ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const
{
    return m_pDocManager ? m_pDocManager->GetNextDocTemplate(pos) : nullptr;
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName)
{
    return m_pDocManager ? m_pDocManager->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::OnFileNew()
{
    if (m_pDocManager)
        m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen()
{
    if (m_pDocManager)
        m_pDocManager->OnFileOpen();
}

BOOL CWinApp::SaveAllModified() { return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE; }

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    if (m_pDocManager)
        m_pDocManager->CloseAllDocuments(bEndSession);
}

int CWinApp::GetOpenDocumentCount() { return m_pDocManager ? m_pDocManager->GetOpenDocumentCount() : 0; }

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    // 0 turns the list off, and the preview setting below is then not read either. Larger requests
    // are cut to 16 entries, which take consecutive command ids from ID_FILE_MRU_FILE1 on.
    if (nMaxMRU == 0)
        return;
    if (nMaxMRU > 16)
        nMaxMRU = 16;
    m_pRecentFileList = new CRecentFileList(ID_FILE_MRU_FILE1, "Recent File List", "File%d", int(nMaxMRU));
    m_pRecentFileList->ReadList();
    int nPreview = (int)GetProfileInt("Settings", "PreviewPages", 0);
    m_nNumPreviewPages = nPreview > 0 ? UINT(nPreview) : 1;
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
}

void CWinApp::AddToRecentFileList(LPCSTR lpszPathName)
{
    if (m_pRecentFileList && lpszPathName && *lpszPathName)
        m_pRecentFileList->Add(lpszPathName);
}

// FALSE leaves the command unhandled; TRUE means it was taken, even if the document did not open.
// The entry is the distance from the first id, so ID_FILE_MRU_FILE1 + 2 picks index 2, the third
// file.
BOOL CWinApp::OnOpenRecentFile(UINT nID)
{
    if (!m_pRecentFileList)
        return FALSE;
    int nIndex = int(nID - ID_FILE_MRU_FILE1);
    if (nIndex < 0 || nIndex >= m_pRecentFileList->GetSize() || (*m_pRecentFileList)[nIndex].IsEmpty())
        return FALSE;
    // A copy, so that the name stays the same even if opening the document changes the list. A
    // file that does not open loses its entry.
    CString path = (*m_pRecentFileList)[nIndex];
    if (!OpenDocumentFile(path))
        m_pRecentFileList->Remove(nIndex);
    return TRUE;
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    if (!m_pRecentFileList)
        pCmdUI->Enable(FALSE);
    else
        m_pRecentFileList->UpdateMenu(pCmdUI);
}

// ---- command line -------------------------------------------------------------------------------
CCommandLineInfo::CCommandLineInfo()
    : m_bShowSplash(TRUE), m_bRunEmbedded(FALSE), m_bRunAutomated(FALSE), m_nShellCommand(FileNew)
{
}

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast)
{
    if (bFlag)
        ParseParamFlag(pszParam);
    else
        ParseParamNotFlag(pszParam);
    ParseLast(bLast);
}

// Case does not matter but the whole word must match: "P" prints, "print" is ignored. Of several
// command flags the last one wins.
void CCommandLineInfo::ParseParamFlag(const char* pszParam)
{
    if (::lstrcmpiA(pszParam, "pt") == 0)
        m_nShellCommand = FilePrintTo;
    else if (::lstrcmpiA(pszParam, "p") == 0)
        m_nShellCommand = FilePrint;
    else if (::lstrcmpiA(pszParam, "Register") == 0 || ::lstrcmpiA(pszParam, "RegServer") == 0)
        m_nShellCommand = AppRegister;
    else if (::lstrcmpiA(pszParam, "Unregister") == 0 || ::lstrcmpiA(pszParam, "UnregServer") == 0)
        m_nShellCommand = AppUnregister;
    else if (::lstrcmpiA(pszParam, "dde") == 0)
        m_nShellCommand = FileDDE;
    else if (::lstrcmpiA(pszParam, "Embedding") == 0) {
        // Started by OLE for another program, so there is no splash screen. The shell command
        // stays as it was.
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    } else if (::lstrcmpiA(pszParam, "Automation") == 0) {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    }
    // Anything else is the program's own flag: ignored here.
}

// Position decides the meaning: the first plain argument is the file, and the next three count
// only once the pt flag has been seen. "/pt a.txt P D X" gives the file a.txt, printer P, driver D
// and port X. Surplus arguments are dropped.
void CCommandLineInfo::ParseParamNotFlag(const char* pszParam)
{
    if (m_strFileName.IsEmpty())
        m_strFileName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = pszParam;
}

// A file name without a command flag turns FileNew into FileOpen. This has to wait for the last
// argument, because a flag may still follow the name. With no arguments at all this is not called,
// and the constructor's defaults stand.
void CCommandLineInfo::ParseLast(BOOL bLast)
{
    if (!bLast)
        return;
    if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

// Entry 0 of __argv is the program itself, so the loop starts at 1. For "app /p a.txt" it passes
// "p" as a flag, then "a.txt" as the last argument, which leaves FilePrint and a.txt in rCmdInfo.
void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    for (int i = 1; i < __argc; i++) {
        const char* pszParam = __argv[i];
        BOOL bFlag = FALSE;
        BOOL bLast = (i + 1 == __argc);
        if (pszParam[0] == '-' || pszParam[0] == '/') {
            bFlag = TRUE;
            ++pszParam;
        }
        rCmdInfo.ParseParam(pszParam, bFlag, bLast);
    }
}

// FALSE tells the caller to end the program, either because no document or window came up or
// because the job, printing or registration, is already done. rCmdInfo must have been filled by
// ParseCommandLine.
BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    BOOL bResult = TRUE;
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        if (!OnCmdMsg(ID_FILE_NEW, 0, nullptr, nullptr))
            OnFileNew();
        if (!m_pMainWnd)
            bResult = FALSE;
        break;
    case CCommandLineInfo::FileOpen:
        if (!OpenDocumentFile(rCmdInfo.m_strFileName))
            bResult = FALSE;
        break;
    case CCommandLineInfo::FilePrintTo:
    case CCommandLineInfo::FilePrint:
        // Printed without showing the window; the program ends afterwards.
        m_nCmdShow = SW_HIDE;
        if (OpenDocumentFile(rCmdInfo.m_strFileName) && m_pMainWnd) {
            // Lends the command line to the print handler while SendMessage runs. The object
            // belongs to the caller, so the pointer is cleared as soon as the call returns.
            m_pCmdInfo = &rCmdInfo;
            m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
            m_pCmdInfo = nullptr;
        }
        bResult = FALSE;
        break;
    case CCommandLineInfo::FileDDE:
        // The shell sends the command by DDE next: wait hidden, show when it comes.
        m_nCmdShowDDE = m_nCmdShow;
        // The wanted show state was saved in the line above; OnDDECommand puts it back when the
        // open command arrives. A value other than -1 there marks a program still waiting hidden.
        m_nCmdShow = SW_HIDE;
        // A program whose documents make the main window (single document) needs one to
        // answer the conversation: a new document, hidden.
        if (!m_pMainWnd) {
            if (!OnCmdMsg(ID_FILE_NEW, 0, nullptr, nullptr))
                OnFileNew();
            if (!m_pMainWnd)
                bResult = FALSE;
        }
        break;
    case CCommandLineInfo::AppRegister:
        RegisterShellFileTypes(TRUE);
        bResult = FALSE;
        break;
    case CCommandLineInfo::AppUnregister:
        UnregisterShellFileTypes();
        bResult = FALSE;
        break;
    default:
        break;
    }
    return bResult;
}

// ---- shell ------------------------------------------------------------------------------------
void CWinApp::EnableShellOpen()
{
    // Global atoms are counted, and ExitInstance gives each back once, so a second call must not
    // add them again.
    if (m_atomApp || !m_pszExeName)
        return;
    m_atomApp = ::GlobalAddAtomA(m_pszExeName);
    m_atomSystemTopic = ::GlobalAddAtomA("system");
}

void CWinApp::RegisterShellFileTypes(BOOL bCompat)
{
    if (m_pDocManager)
        m_pDocManager->RegisterShellFileTypes(bCompat);
}

void CWinApp::UnregisterShellFileTypes()
{
    if (m_pDocManager)
        m_pDocManager->UnregisterShellFileTypes();
}

namespace {
// One command of the form name("arg","arg",...); quoted arguments without escapes.
struct DdeCommand {
    CString name;
    std::vector<CString> args;
};

// Reads one bracketed command, with blanks allowed between its parts. [open("C:\a.txt")] gives the
// name open and the one argument C:\a.txt. On success p stands behind the closing bracket; on
// failure p and cmd may be half advanced and should not be used. Each read is checked against end,
// so no terminator is needed.
bool ParseDdeCommand(const char*& p, const char* end, DdeCommand& cmd)
{
    auto skip = [&] { while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p; };
    skip();
    if (p >= end || *p != '[')
        return false;
    ++p;
    skip();
    const char* nameStart = p;
    while (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')))
        ++p;
    cmd.name = CString(nameStart, int(p - nameStart));
    skip();
    if (p < end && *p == '(') {
        ++p;
        for (;;) {
            skip();
            // Empty parentheses end here at once, so [name()] and [name] both give a command
            // without arguments.
            if (p < end && *p == ')') {
                ++p;
                break;
            }
            // A ninth argument fails the whole command; the longest one OnDDECommand knows takes
            // 4.
            if (p >= end || *p != '"' || cmd.args.size() >= 8)
                return false;
            // The text up to the next quote is taken as it stands, so backslashes in a path are
            // not doubled and an argument cannot contain a quote.
            const char* argStart = ++p;
            while (p < end && *p != '"')
                ++p;
            if (p >= end)
                return false;
            cmd.args.emplace_back(argStart, int(p - argStart));
            ++p;
            skip();
            if (p < end && *p == ',')
                ++p;
            else if (p < end && *p == ')') {
                ++p;
                break;
            } else
                return false;
        }
    }
    skip();
    if (p >= end || *p != ']')
        return false;
    ++p;
    return !cmd.name.IsEmpty();
}
}  // namespace

// FALSE means the command was not understood; TRUE means it was, even if its document did not
// open. The argument count is part of the match: open and print take 1, printto takes 4, namely
// file, printer, driver and port.
BOOL CWinApp::OnDDECommand(LPSTR lpszCommand)
{
    if (!lpszCommand)
        return FALSE;
    const char* p = lpszCommand;
    const char* end = p + ::strnlen(p, 32 * 1024);
    DdeCommand cmd;
    if (!ParseDdeCommand(p, end, cmd))
        return FALSE;
    BOOL bOpen = cmd.name.CompareNoCase("open") == 0 && cmd.args.size() == 1;
    BOOL bPrint = cmd.name.CompareNoCase("print") == 0 && cmd.args.size() == 1;
    BOOL bPrintTo = cmd.name.CompareNoCase("printto") == 0 && cmd.args.size() == 4;
    if (!bOpen && !bPrint && !bPrintTo)
        return FALSE;
    BOOL bWasHidden = m_nCmdShowDDE != -1;
    if (bOpen) {
        if (bWasHidden) {
            // Put back before the document opens, since making its window may already use
            // m_nCmdShow, and reset to -1 so that later commands count as ordinary ones.
            m_nCmdShow = m_nCmdShowDDE;
            m_nCmdShowDDE = -1;
        }
        if (!OpenDocumentFile(cmd.args[0]))
            return TRUE;  // understood; the user was told why it failed
        if (m_pMainWnd && m_pMainWnd->m_hWnd && (bWasHidden || !m_pMainWnd->IsWindowVisible())) {
            m_pMainWnd->ShowWindow(m_nCmdShow == SW_HIDE ? SW_SHOWNORMAL : m_nCmdShow);
            m_pMainWnd->UpdateWindow();
        }
        return TRUE;
    }
    // Printing goes the same way as from the command line, with the names reached through
    // m_pCmdInfo. SendMessage returns only when the handler is done, so this local object lives
    // long enough.
    CCommandLineInfo info;
    info.m_nShellCommand = bPrint ? CCommandLineInfo::FilePrint : CCommandLineInfo::FilePrintTo;
    info.m_strFileName = cmd.args[0];
    if (bPrintTo) {
        info.m_strPrinterName = cmd.args[1];
        info.m_strDriverName = cmd.args[2];
        info.m_strPortName = cmd.args[3];
    }
    if (OpenDocumentFile(info.m_strFileName) && m_pMainWnd) {
        m_pCmdInfo = &info;
        m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
        m_pCmdInfo = nullptr;
        // Started only to print: end again.
        if (bWasHidden)
            m_pMainWnd->PostMessage(WM_CLOSE);
    }
    return TRUE;
}

void CWinApp::EnableModeless(BOOL bEnable)
{
    // Windows owned by the main window (modeless dialogs, tool windows) rest while a modal
    // box is up; counted, so nested boxes work.
    CWnd* pMain = m_pMainWnd;
    // Only a change between zero and nonzero touches the windows. Two nested boxes take the count
    // through 1, 2, 1, 0: the first step disables, the last enables, and the two between return
    // early. Surplus enabling calls stop at 0.
    int before = m_nModelessDisabled;
    m_nModelessDisabled += bEnable ? -1 : 1;
    if (m_nModelessDisabled < 0)
        m_nModelessDisabled = 0;
    if (!pMain || !pMain->m_hWnd || (before > 0) == (m_nModelessDisabled > 0))
        return;
    struct Ctx {
        HWND main;
        BOOL enable;
    } ctx{pMain->m_hWnd, m_nModelessDisabled == 0};
    ::EnumThreadWindows(
        ::GetWindowThreadProcessId(pMain->m_hWnd, nullptr),
        [](HWND h, LPARAM lp) -> BOOL {
            auto* c = reinterpret_cast<Ctx*>(lp);
            // Tests the direct owner, so windows owned by those windows are left as they are, and
            // so are hidden ones.
            if (h != c->main && ::GetWindow(h, GW_OWNER) == c->main && ::IsWindowVisible(h))
                ::EnableWindow(h, c->enable);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
}

// A positive code begins a wait, a negative one ends it, and 0 shows the hourglass again if a wait
// is running. The first begin saves the old cursor and the last end restores it, so nested waits
// do not bring it back early. An end without a begin does nothing.
void CWinApp::DoWaitCursor(int nCode)
{
    if (nCode == 0) {
        if (m_nWaitCursorCount > 0)
            ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        return;
    }
    if (nCode > 0) {
        if (m_nWaitCursorCount++ == 0)
            m_hcurWaitCursorRestore = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        else
            ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        return;
    }
    if (m_nWaitCursorCount > 0 && --m_nWaitCursorCount == 0) {
        ::SetCursor(m_hcurWaitCursorRestore ? m_hcurWaitCursorRestore : ::LoadCursor(nullptr, IDC_ARROW));
        m_hcurWaitCursorRestore = nullptr;
    }
}

CWaitCursor::CWaitCursor()
{
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(1);
    else
        ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
}

CWaitCursor::~CWaitCursor()
{
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(-1);
    else
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
}

// For use in the middle of a wait, after something such as a message box has changed the cursor;
// the count is not touched.
void CWaitCursor::Restore()
{
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(0);
}

// ---- printer defaults --------------------------------------------------------------------------
void CWinApp::SelectPrinter(HANDLE hDevNames, HANDLE hDevMode, BOOL bFreeOld)
{
    // A handle that comes back in unchanged is not freed, or the members would point to released
    // memory. With bFreeOld FALSE the old handles are left to the caller.
    if (bFreeOld) {
        if (m_hDevNames && m_hDevNames != hDevNames)
            ::GlobalFree(m_hDevNames);
        if (m_hDevMode && m_hDevMode != hDevMode)
            ::GlobalFree(m_hDevMode);
    }
    m_hDevNames = hDevNames;
    m_hDevMode = hDevMode;
}

void CWinApp::UpdatePrinterSelection(BOOL bForceDefaults)
{
    // A printer already chosen is kept unless the caller forces the default. If no default can be
    // had, the old selection also stays.
    if (m_hDevNames && !bForceDefaults)
        return;
    CPrintDialog pd(TRUE);
    if (pd.GetDefaults())
        SelectPrinter(pd.m_pd.hDevNames, pd.m_pd.hDevMode, TRUE);
}

// Fetches the default printer if none is selected yet and lends its handles to pPrintDlg. They
// still belong to the application, which frees them in ExitInstance, so the caller must not.
BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLGA* pPrintDlg)
{
    UpdatePrinterSelection(m_hDevNames == nullptr);
    if (!m_hDevNames || !pPrintDlg)
        return FALSE;
    pPrintDlg->hDevNames = m_hDevNames;
    pPrintDlg->hDevMode = m_hDevMode;
    return TRUE;
}

// Both handles are taken back after the dialog whatever its result, because even a cancelled
// dialog may have exchanged them.
INT_PTR CWinApp::DoPrintDialog(CPrintDialog* pPD)
{
    UpdatePrinterSelection(FALSE);
    pPD->m_pd.hDevMode = m_hDevMode;
    pPD->m_pd.hDevNames = m_hDevNames;
    INT_PTR nResult = pPD->DoModal();
    // The dialog may have replaced the handles (it frees what it replaces).
    m_hDevMode = pPD->m_pd.hDevMode;
    m_hDevNames = pPD->m_pd.hDevNames;
    return nResult;
}

void CWinApp::OnFilePrintSetup()
{
    CPrintDialog pd(TRUE);
    DoPrintDialog(&pd);
}
