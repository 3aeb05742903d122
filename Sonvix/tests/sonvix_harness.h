// Test harness: the program's application object in the test process, under a profile of its
// own per test program ("Sonvix2FrameTest-<program>", below HKCU\Software\Morvent), started as
// the program starts (InitApplication, InitInstance: main frame, tasks pane, every page in the
// right pane's view stack). For tests of the frame and of the task pages: link
// sonvix_harness.cpp, call StartApp() once (for example in SetUpTestSuite) and EndApp() at the
// end; ShowPage(type) brings a task's page up. The start question and the MP3 warning are
// answered in the profile beforehand, so no box comes up.
#pragma once
#include <functional>
#include <string>

#include "MainFrm.h"
#include "SonvixApp.h"
#include "TasksPaneView.h"

namespace sonvixtest {

class CSonvixTestApp : public CSonvixApp {
public:
    CSonvixTestApp();
    using CSonvixApp::RunUpdateCheck;
};

CSonvixTestApp& App();
// The profile key below HKCU.
const char* ProfileKey();
// A fresh profile (preset writes more values into it, given the key below HKCU), then the
// program's start; false when it failed.
bool StartApp(const std::function<void(const std::string& key)>& preset = {});
// Closes the main frame (bounded wait) and ends the application; the profile is removed.
void EndApp();

CMainFrame* Frame();
CTasksPaneView* Pane();
// Switches to the task's page and returns it (null for a task without a page).
CWnd* ShowPage(int projectType);
// The header text of the page shown now.
std::string PageHeader();

} // namespace sonvixtest
