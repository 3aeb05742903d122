// Test harness of the application object (see sonvix_harness.h).
#include "sonvix_harness.h"

#include <windows.h>

#include "uidriver.h"

namespace sonvixtest {
namespace {
// One profile per test program: programs that run side by side in one prefix must not clear
// or overwrite each other's settings.
const std::string& ProfileName()
{
    static const std::string name = [] {
        char path[MAX_PATH] = "";
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string image = path;
        image = image.substr(image.find_last_of("\\/") + 1);
        return "Sonvix2FrameTest-" + image.substr(0, image.find_last_of('.'));
    }();
    return name;
}

const std::string& KeyPath()
{
    static const std::string key = "Software\\Morvent\\" + ProfileName();
    return key;
}

void SetDword(const std::string& path, const char* name, DWORD value)
{
    RegSetKeyValueA(HKEY_CURRENT_USER, path.c_str(), name, REG_DWORD, &value, sizeof value);
}

CSonvixTestApp theApp;
} // namespace

CSonvixTestApp::CSonvixTestApp()
{
    m_nProfileNameId = 0;
    m_strProfileName = ProfileName().c_str();
}

CSonvixTestApp& App() { return theApp; }
const char* ProfileKey() { return KeyPath().c_str(); }

bool StartApp(const std::function<void(const std::string& key)>& preset)
{
    RegDeleteTreeA(HKEY_CURRENT_USER, KeyPath().c_str());
    SetDword(KeyPath() + "\\Settings", "FirstTimeRun", 0);
    SetDword(KeyPath() + "\\MessageBoxes", "2458", IDOK);
    SetDword(KeyPath() + "\\MessageBoxes", "2459", IDOK);
    if (preset)
        preset(KeyPath());
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWNORMAL);
    // A suite before this one closed its main window, and with it the application's message
    // filter (a closing program takes no more input): this start is a new program's.
    theApp.m_bMessageFilterOpen = true;
    if (!theApp.InitApplication() || !theApp.InitInstance() || !Frame())
        return false;
    uid::PumpFor(300);  // the first paint
    return true;
}

void EndApp()
{
    if (Frame() && Frame()->m_hWnd) {
        HWND h = Frame()->m_hWnd;
        Frame()->PostMessage(WM_CLOSE);
        uid::WaitUntil([&] { return !IsWindow(h); }, uid::kHangGuardMs);  // the frame goes
    }
    theApp.ExitInstance();
    RegDeleteTreeA(HKEY_CURRENT_USER, KeyPath().c_str());
}

CMainFrame* Frame() { return theApp.m_pMainFrame; }
CTasksPaneView* Pane() { return Frame() ? Frame()->GetTasksPaneView() : nullptr; }

CWnd* ShowPage(int projectType)
{
    if (!Pane() || Pane()->SetProjectType(projectType) != S_OK)
        return nullptr;
    CKWFSplitterWnd* stack = Frame()->GetViewStack();
    return stack->GetView(1, stack->GetCurrentView(1));
}

std::string PageHeader()
{
    CKWFSplitterWnd* stack = Frame()->GetViewStack();
    CWnd* view = stack->GetView(1, stack->GetCurrentView(1));
    char text[128] = "";
    if (view)
        ::GetDlgItemTextA(view->m_hWnd, 1010, text, sizeof text);
    return text;
}

} // namespace sonvixtest
