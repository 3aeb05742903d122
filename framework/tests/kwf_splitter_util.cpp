/*
 * Gives the splitter and tasks pane tests an application object, a registry section of their own
 * and a frame with real panes in it. CSplitFrame::Make sets the profile key before it creates the
 * frame, because building the client area ends with loading the pane state from that key. A test
 * that wants known pane sizes therefore stores them with SetValue before it calls Make. The
 * registry helpers turn their arguments into a reg.exe command line and leave starting it, reading
 * its output and judging its exit code to RunReg.
 */
#include "kwf_splitter_util.h"

#include "KWFResource.h"
#include "KWFVisualManager.h"
#include "uidriver.h"

namespace {
class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("KwfSplitterTest") {}
};
// MFC finds its application through the constructed CWinApp object, so it has to be a global that
// exists before the first window or profile call.
TestApp theApp;
}  // namespace

namespace splittest {

void SetUpProfile()
{
    // MFC expects SetRegistryKey once per application, while Make comes here for each frame; the
    // flag lets repeated calls pass.
    static bool done = false;
    if (!done) {
        theApp.SetRegistryKey("SonvixTest");
        done = true;
    }
}

// Must stay in step with the SetRegistryKey name and the TestApp name, from which MFC builds the
// same path.
std::string ProfileKey() { return "HKCU\\Software\\SonvixTest\\KwfSplitterTest\\SplitterWnd"; }

// If the pipe or the process cannot be created, the result is false and `out` is left as it was;
// if reg.exe runs but fails, `out` still receives what it printed.
bool RunReg(const std::string& args, std::string* out)
{
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE rd = nullptr, wr = nullptr;
    if (!CreatePipe(&rd, &wr, &sa, 0))
        return false;
    // Both pipe ends were created inheritable; the child needs just the write end, so the read end
    // is taken back.
    SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = wr;
    si.hStdError = wr;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    char sys[MAX_PATH];
    GetSystemDirectoryA(sys, MAX_PATH);
    std::string cmd = "\"" + std::string(sys) + "\\reg.exe\" " + args;
    BOOL ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    // The parent's copy of the write end has to go before the loop below: while it is open,
    // ReadFile would not report the end of the pipe after the child has ended, and the loop would
    // hang.
    CloseHandle(wr);
    std::string text;
    if (ok) {
        char buf[4096];
        DWORD n = 0;
        // Reading to the end before waiting for the process keeps reg.exe from blocking on a full
        // pipe.
        while (ReadFile(rd, buf, sizeof buf, &n, nullptr) && n)
            text.append(buf, n);
    }
    CloseHandle(rd);
    if (!ok)
        return false;
    // Starts as a failure, so a process that has not ended within the guard time also yields
    // false.
    DWORD code = 1;
    if (WaitForSingleObject(pi.hProcess, uid::kHangGuardMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (out)
        *out = text;
    return code == 0;
}

bool SetValue(const std::string& name, const std::string& value)
{
    // /f overwrites an existing value without a question. The name is not quoted and so must not
    // contain blanks.
    return RunReg("add \"" + ProfileKey() + "\" /v " + name + " /t REG_SZ /d \"" + value + "\" /f");
}

std::string QueryValue(const std::string& name)
{
    std::string out;
    if (!RunReg("query \"" + ProfileKey() + "\" /v " + name, &out))
        return "";
    // "    Panes_0    REG_SZ    -1 33 -1 561"
    size_t at = out.find("REG_SZ");
    if (at == std::string::npos)
        return "";
    // The 6 is the length of "REG_SZ". In the sample line the type stands at 15, the search starts
    // at 21 and finds the value at 25; it runs up to the line break. An empty value stops at the
    // break at once and gives "".
    size_t start = out.find_first_not_of(" \t", at + 6);
    size_t end = out.find_first_of("\r\n", start);
    return start == std::string::npos ? "" : out.substr(start, end - start);
}

// The result is ignored, so a section that does not exist yet is no error.
void DeleteSection() { RunReg("delete \"" + ProfileKey() + "\" /f"); }

CRect RectIn(HWND wnd, HWND in)
{
    // A null `in` stands for the screen, which leaves the rectangle in screen coordinates.
    CRect r;
    ::GetWindowRect(wnd, &r);
    ::MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace splittest

IMPLEMENT_DYNAMIC(CFillView, CView)
IMPLEMENT_DYNCREATE(CTitleView, CFillView)
IMPLEMENT_DYNCREATE(CPageA, CFillView)
IMPLEMENT_DYNCREATE(CPageB, CFillView)
IMPLEMENT_DYNCREATE(CPageC, CFillView)

void CFillView::OnDraw(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, m_clr);
}

// ---- the tasks view ------------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CTasksView, CView)
BEGIN_MESSAGE_MAP(CTasksView, CView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_COMMAND_RANGE(2067, 2078, OnTask)
    ON_COMMAND_RANGE(2080, 2084, OnTask)
    ON_UPDATE_COMMAND_UI(2084, OnUpdateDisabled)
END_MESSAGE_MAP()

int CTasksView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    if (!m_pane.Create(0x50001408, CRect(0, 0, 205, 300), this, 0xE000))
        return -1;
    m_pane.SetIconsList(IDB_KWF_TASKS_COLLAPSE, 16, RGB(255, 0, 255));
    struct Group {
        const char* name;
        std::vector<std::pair<UINT, const char*>> tasks;
    } groups[] = {
        {"Hauptfunktionen",
         {{2072, "Internetradio"}, {2077, "Audio auslesen"}, {2070, "Audio aufzeichnen"},
          {2069, "Audiodateien bearbeiten"}, {2071, "Audio konvertieren"}, {2067, "CD/DVD erstellen"},
          {2068, "CD Kopieren"}}},
        {"Tools", {{2073, "Player"}, {2084, "Online Suche"}, {2074, "Medium löschen"}, {2075, "Plakdor"}}},
        {"Einstellungen", {{2076, "Allgemein"}, {2078, "Ansicht"}}},
        {"Hilfe", {{2079, "Hilfe"}, {2080, "Update"}, {2083, "Info über..."}}},
    };
    // The counter runs on across the groups: the seven tasks of the first take icons 0 1 2 3 0 1
    // 2, so "Player" begins with 3.
    int icon = 0;
    for (const Group& g : groups) {
        int gi = m_pane.AddGroup(g.name);
        for (const auto& t : g.tasks) {
            int ti = m_pane.AddTask(gi, t.second, icon++ % 4, t.first);
            // Keeps the indexes that the pane handed out, so that tests can look a task up by its
            // command id through Find.
            m_entries.push_back({t.first, gi, ti});
        }
    }
    m_pane.RecalcLayout();
    return 0;
}

void CTasksView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    if (m_pane.m_hWnd)
        m_pane.MoveWindow(0, 0, cx, cy);
}

// Just records the id; tests clear the list before a click and compare it afterwards.
void CTasksView::OnTask(UINT nID) { m_commands.push_back(nID); }

void CTasksView::OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }

// An unknown id leaves `group` and `task` as they were, which is why callers preset them to -1.
bool CTasksView::Find(UINT id, int& group, int& task) const
{
    for (const Entry& e : m_entries)
        if (e.id == id) {
            group = e.group;
            task = e.task;
            return true;
        }
    return false;
}

// ---- the frame ------------------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CSplitFrame, CFrameWnd)

CSplitFrame::~CSplitFrame() { delete m_pOuter; }

BOOL CSplitFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    m_pOuter = new CKWFSplitterWnd(1, 1, 0, 1, 0);
    if (!m_pOuter->CreateSplit(pContext, this, RUNTIME_CLASS(CTitleView), nullptr, CKWFSplitterWnd::orientStacked,
                               AFX_IDW_PANE_FIRST))
        return FALSE;
    m_pNested = CKWFSplitterWnd::CreateNestedSplitter(1, m_pOuter, RUNTIME_CLASS(CTasksView), nullptr, pContext,
                                                      CKWFSplitterWnd::orientSideBySide);
    if (!m_pNested)
        return FALSE;
    m_pTasks = static_cast<CTasksView*>(m_pNested->GetFirstPane());
    m_pNested->AddView(1, RUNTIME_CLASS(CPageA), pContext);
    m_pOuter->SetLocked(TRUE);
    // Comes last, when both splitters have their panes.
    m_pOuter->LoadPaneState(-1);
    return TRUE;
}

CSplitFrame* CSplitFrame::Make()
{
    splittest::SetUpProfile();
    // The visual manager is shared by the frames of the whole process, so it is replaced just when
    // another kind is active.
    if (!CBCGVisualManager::GetInstance()->IsKindOf(RUNTIME_CLASS(CKWFVisualManager)))
        CBCGVisualManager::SetDefaultManager(RUNTIME_CLASS(CKWFVisualManager));
    auto* frame = new CSplitFrame;
    CCreateContext ctx;
    // This is the wanted client area, 840 - 40 = 800 by 640 - 40 = 600; the next call grows it
    // outwards by the caption and borders.
    CRect rc(40, 40, 840, 640);
    ::AdjustWindowRectEx(&rc, WS_OVERLAPPEDWINDOW, FALSE, 0);
    if (!frame->Create(nullptr, "Sonvix2 Teilung", WS_OVERLAPPEDWINDOW, rc, nullptr, nullptr, 0, &ctx))
        return nullptr;  // the frame freed itself
    frame->InitialUpdateFrame(nullptr, TRUE);
    // The frame deletes itself when its window is destroyed, so callers end it with DestroyWindow
    // and not with delete.
    return frame;
}
