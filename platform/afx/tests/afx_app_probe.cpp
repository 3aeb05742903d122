// A program built on the layer's application object, started by the application tests.
// It appends what happens to the file named by SV_PROBE_LOG, one line each. SV_PROBE_MODE:
//   fail     InitInstance answers FALSE
//   quit     InitInstance posts WM_QUIT(7) and answers TRUE
//   cmdline  logs the parsed command line, InitInstance answers FALSE
//   (none)   a single-document program: documents of a number and a text, shell open
// ExitInstance answers the layer's exit code plus 40.
#include "afxwin.h"

#include <cstdarg>
#include <cstdio>

#include "afx_app_res.h"

namespace {
void Log(const char* fmt, ...)
{
    char path[MAX_PATH];
    if (!GetEnvironmentVariableA("SV_PROBE_LOG", path, sizeof path))
        return;
    FILE* f = std::fopen(path, "ab");
    if (!f)
        return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(f, fmt, ap);
    va_end(ap);
    std::fputs("\n", f);
    std::fclose(f);
}

CString Mode()
{
    char mode[64] = {};
    GetEnvironmentVariableA("SV_PROBE_MODE", mode, sizeof mode);
    return mode;
}
}  // namespace

class CProbeDoc : public CDocument {
    DECLARE_DYNCREATE(CProbeDoc)
public:
    int m_nNumber = 0;
    CString m_strText;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_nNumber << m_strText;
        else
            ar >> m_nNumber >> m_strText;
    }
    void DeleteContents() override
    {
        m_nNumber = 0;
        m_strText.Empty();
    }
    BOOL OnOpenDocument(LPCSTR lpszPathName) override
    {
        BOOL ok = CDocument::OnOpenDocument(lpszPathName);
        Log("open %s %d %s", ok ? "ok" : "failed", m_nNumber, m_strText.GetString());
        return ok;
    }
};
IMPLEMENT_DYNCREATE(CProbeDoc, CDocument)

class CProbeView : public CView {
    DECLARE_DYNCREATE(CProbeView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CProbeView, CView)

class CProbeApp : public CWinApp {
public:
    BOOL InitApplication() override
    {
        Log("InitApplication");
        return CWinApp::InitApplication();
    }
    BOOL InitInstance() override;
    int Run() override
    {
        Log("Run");
        return CWinApp::Run();
    }
    int ExitInstance() override
    {
        int n = CWinApp::ExitInstance();
        Log("ExitInstance %d", n);
        return n + 40;
    }
};

BOOL CProbeApp::InitInstance()
{
    Log("InitInstance");
    CString mode = Mode();
    if (mode == "fail")
        return FALSE;
    if (mode == "quit") {
        ::PostQuitMessage(7);
        return TRUE;
    }
    if (mode == "cmdline") {
        CCommandLineInfo info;
        ParseCommandLine(info);
        Log("cmd %d|%s|%s|%s|%s|splash %d|embedded %d", int(info.m_nShellCommand), info.m_strFileName.GetString(),
            info.m_strPrinterName.GetString(), info.m_strDriverName.GetString(), info.m_strPortName.GetString(),
            info.m_bShowSplash, info.m_bRunEmbedded);
        return FALSE;
    }
    SetRegistryKey("SvTest");
    LoadStdProfileSettings(4);
    AddDocTemplate(new CSingleDocTemplate(IDR_PROBEDOC, RUNTIME_CLASS(CProbeDoc), RUNTIME_CLASS(CFrameWnd),
                                          RUNTIME_CLASS(CProbeView)));
    EnableShellOpen();
    CCommandLineInfo info;
    ParseCommandLine(info);
    if (!ProcessShellCommand(info) || !m_pMainWnd)
        return FALSE;
    m_pMainWnd->DragAcceptFiles();
    Log("ready %s", m_pMainWnd->IsWindowVisible() ? "shown" : "hidden");
    return TRUE;
}

CProbeApp theApp;
