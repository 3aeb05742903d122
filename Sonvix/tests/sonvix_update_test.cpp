// The update check against the scripted loopback server (update_check.sh starts it): per
// server answer the message shown interactively and silently and what the shell opened;
// the request log; no file left behind; the start-up check; the "Update" page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "InternetDlg.h"
#include "PagesHost.h"
#include "SonvixResource.h"
#include "UpdateForm.h"
#include "pages_test_util.h"

namespace {

// Gives the tests registry keys under their own name: MachineKey() leads to the machine-wide
// values, the profile calls to the settings that the checks and the page read and write.
pagestest::TestApp theApp("Sonvix2UpdateTest");

// An unset variable gives "", since building a std::string from a null pointer is undefined.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Sets the base address for the next check, which appends "/software/sonvix.ini" to it. The path
// given here thus selects the scripted answer: "/current" is requested as
// "/current/software/sonvix.ini". A failed ASSERT leaves only this helper, not the calling test.
void SetServer(const std::string& address)
{
    ASSERT_EQ(CKWFRegistry::SetEntry(HKEY_LOCAL_MACHINE, (theApp.MachineKey() + "\\Settings").c_str(), "UpdateURL",
                                     address.c_str()),
              S_OK);
}

// Reads the whole log anew on each call, one line per request. The log is not cleared between
// tests, so a test that runs after others has to compare counts from before and after.
std::vector<std::string> Requests()
{
    std::ifstream in(Env("SV_UPDATE_LOG"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Returns bare file names without the folder. A folder without a match gives an empty list.
std::vector<std::string> FilesIn(const std::string& folder, const char* pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\" + pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Skipping directories also drops "." and "..", which the pattern "*" returns even for an
        // empty folder.
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

// What one check reported about itself, beside the message boxes that were really seen on the
// screen.
struct CheckRun {
    sonvix::UpdateCheckResult result;
    std::vector<uid::DialogEvent> boxes;
};

// One check in the dialog, its message boxes answered with `answer`.
CheckRun Check(bool silent, int answer, const char* shot = nullptr)
{
    // Has to be watching before DoModal, which returns only when the dialog has ended and so could
    // not be answered from here.
    pagestest::MessageBoxWatcher watcher({answer}, "Internetverbindung", shot ? uid::ArtifactPath(shot) : "");
    CInternetDlg dlg;
    dlg.m_bSilent = silent;
    dlg.DoModal();
    uid::PumpFor(100);
    watcher.Stop();
    return {dlg.m_result, watcher.Events()};
}

// The same check without its dialog (the message boxes then have no owner).
CheckRun CheckWithoutDialog(bool silent, int answer)
{
    // Started first for the same reason as in Check: RunUpdateCheck does not return while its
    // message box is open.
    pagestest::MessageBoxWatcher watcher({answer}, "Internetverbindung");
    const sonvix::UpdateCheckResult result = sonvix::RunUpdateCheck(silent);
    watcher.Stop();
    return {result, watcher.Events()};
}

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no check runs without its
        // server or with a scheme that is not caught.
        ASSERT_FALSE(Env("SV_UPDATE_SERVER").empty()) << "run through update_check.sh";
        ASSERT_TRUE(stub.RegisterScheme("http"));
        ASSERT_TRUE(stub.RegisterScheme("https"));
        // The host object is shared by all tests and one of them empties this value, so it is set
        // again for each.
        sonvix::ProgramPagesHost().versionNo = "2.0.0.1";
    }
    // Receives the addresses handed to the shell in place of a browser and keeps their command
    // lines. gtest builds a new fixture for each test, so each starts with its own stub.
    uid::UrlStub stub;
};

} // namespace

TEST_F(UpdateCheck, ServerAnswersGiveTheirMessagesAndOnlyWebAddressesAreOpened)
{
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string temp = tmp;
    // Files with this prefix may already be there from elsewhere, so the end of the test compares
    // counts instead of expecting none.
    const size_t tempFilesBefore = FilesIn(temp, "SVU*").size();
    const std::string cwd = temp + "svu_cwd_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(cwd.c_str(), nullptr);
    char oldCwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, oldCwd);
    // The current folder is now a fresh one, so a file written under a relative name would show up
    // in it.
    SetCurrentDirectoryA(cwd.c_str());

    const std::string server = Env("SV_UPDATE_SERVER");
    // Each row runs twice, interactively and silently. Failures and "nothing new" are reported
    // only interactively, an available update in both modes.
    struct Row {
        const char* name;
        std::string server;
        UINT interactive;  // message shown interactively
        UINT silent;       // message shown silently (0: none)
        const char* opened;  // what OK opens ("" nothing)
        bool inDialog = false;  // through CInternetDlg (else the check the dialog runs, directly)
    } rows[] = {
        {"current", server + "/current", IDS_MSG_UPDATE_CURRENT, 0, "", true},
        {"newer", server + "/newer", IDS_MSG_UPDATE_AVAILABLE, IDS_MSG_UPDATE_AVAILABLE, "http://dl.example.com/neu", true},
        {"other language", server + "/language", IDS_MSG_UPDATE_UNSUPPORTED, 0, ""},
        {"closed port", Env("SV_UPDATE_CLOSED"), IDS_MSG_NO_INTERNET, 0, "", true},
        {"404", server + "/e404", IDS_MSG_NO_INTERNET, 0, ""},
        {"500", server + "/e500", IDS_MSG_NO_INTERNET, 0, ""},
        {"padding", server + "/padding", IDS_MSG_UPDATE_UNSUPPORTED, 0, ""},
        {"no final semicolon", server + "/nosemi", IDS_MSG_UPDATE_AVAILABLE, IDS_MSG_UPDATE_AVAILABLE,
         "http://dl.example.com/rest"},
        {"file address", server + "/fileurl", IDS_MSG_UPDATE_UNSUPPORTED, 0, ""},
        {"3 MB answer", server + "/big", IDS_MSG_UPDATE_AVAILABLE, IDS_MSG_UPDATE_AVAILABLE,
         "http://dl.example.com/gross"},
    };
    // Running total of addresses opened. Three rows offer an update and each runs in both modes,
    // so it ends at 6.
    size_t opened = 0;
    // Checks that should reach the server: 18 from the rows, as the closed port's two do not
    // count, and one each for the cancelled and the slow check, 20 in all.
    size_t served = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetServer(row.server);
        for (bool silent : {false, true}) {
            SCOPED_TRACE(silent ? "silent" : "interactive");
            const UINT expected = silent ? row.silent : row.interactive;
            const CheckRun run = row.inDialog ? Check(silent, IDOK) : CheckWithoutDialog(silent, IDOK);
            // Adds 1 when the row's address begins with the server's; rfind with position 0 tests
            // just the beginning.
            served += row.server.rfind(server, 0) == 0;
            EXPECT_EQ(run.result.messageId, expected);
            std::string shown;
            for (const uid::DialogEvent& e : run.boxes)
                shown += "[" + e.caption + ": " + e.text + "]";
            // Fatal, because boxes[0] is read next and must exist.
            ASSERT_EQ(run.boxes.size(), expected ? 1u : 0u) << shown;
            if (expected) {
                EXPECT_EQ(run.boxes[0].text, pagestest::LoadText(expected));
            }
            EXPECT_EQ(std::string(run.result.opened), row.opened);
            if (*row.opened) {
                // The shell starts the stub as a separate process, so its entry can arrive after
                // the check has returned. Waiting for the new total also ensures that back() is
                // this row's entry.
                ASSERT_TRUE(stub.WaitForEntries(++opened, uid::kHangGuardMs)) << "the shell opened nothing";
                EXPECT_NE(stub.Entries().back().commandLine.find(row.opened), std::string::npos)
                    << stub.Entries().back().commandLine;
            }
        }
    }
    // Cancel on the question opens nothing.
    SetServer(server + "/newer");
    const CheckRun cancelled = Check(false, IDCANCEL);
    ++served;
    EXPECT_EQ(cancelled.result.messageId, UINT(IDS_MSG_UPDATE_AVAILABLE));
    EXPECT_TRUE(cancelled.result.opened.IsEmpty());
    // That nothing opens cannot be waited for, so a late start gets one second to show itself
    // before the count is compared.
    uid::PumpFor(1000);
    EXPECT_EQ(stub.Entries().size(), opened) << "nothing but the newer records' addresses was opened";

    // A slow server: the dialog names it while the check waits.
    SetServer(server + "/slow");
    const CheckRun slow = Check(false, IDOK, "sonvix_internet_dialog.png");
    ++served;
    EXPECT_EQ(slow.result.messageId, UINT(IDS_MSG_UPDATE_CURRENT));

    const std::vector<std::string> requests = Requests();
    // Compares with the whole log, not a difference, so the log must be empty when this test
    // starts. Equality also shows that a check asks the server once, without a retry.
    EXPECT_EQ(requests.size(), served);
    for (const std::string& r : requests)
        EXPECT_NE(r.find("GET /"), std::string::npos) << r;
    EXPECT_NE(std::find(requests.begin(), requests.end(), "GET /current/software/sonvix.ini"), requests.end());

    // Windows does not remove a folder that is a process's current one, so the old one is restored
    // before RemoveDirectory.
    SetCurrentDirectoryA(oldCwd);
    EXPECT_TRUE(FilesIn(cwd, "*").empty()) << "a file was left in the current folder";
    RemoveDirectoryA(cwd.c_str());
    EXPECT_EQ(FilesIn(temp, "SVU*").size(), tempFilesBefore) << "a download was left in the temporary folder";
}

TEST_F(UpdateCheck, StartUpAsksOnceThenChecksSilentlyAndHiddenUpdatesNeverAsk)
{
    const std::string server = Env("SV_UPDATE_SERVER");
    SetServer(server + "/current");
    ASSERT_EQ(CKWFRegistry::SetEntry(HKEY_LOCAL_MACHINE, theApp.MachineKey().c_str(), "VersionNo", "2.0.0.1"), S_OK);
    sonvix::PagesHost& host = sonvix::ProgramPagesHost();
    // Emptied so that the version expected below can only come from the registry value just
    // written.
    host.versionNo.Empty();
    sonvix::ReadPagesHostValues();
    EXPECT_EQ(std::string(host.versionNo), "2.0.0.1");
    EXPECT_EQ(host.hideUpdates, 0);

    auto requests = [] { return Requests().size(); };
    // The steps build on each other: the first uses up the first-start question, and the later
    // ones rely on that. There, Yes leads to an interactive check although updateCheck is 0, so
    // the "current" message appears. With updateCheck 1 the check is silent: one request, no box.
    // Hidden updates override updateCheck.
    struct Step {
        const char* name;
        int hideUpdates;
        int updateCheck;
        std::vector<int> answers;
        std::vector<UINT> boxes;  // the messages shown, in order
        size_t requests;          // requests the start made
    } steps[] = {
        {"first start, Yes", 0, 0, {IDYES, IDOK}, {IDS_MSG_ASK_UPDATES, IDS_MSG_UPDATE_CURRENT}, 1},
        {"next start, check off", 0, 0, {IDOK}, {}, 0},
        {"next start, check on", 0, 1, {IDOK}, {}, 1},
        {"updates hidden", 1, 1, {IDOK}, {}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        host.hideUpdates = s.hideUpdates;
        host.updateCheck = s.updateCheck;
        const size_t before = requests();
        pagestest::MessageBoxWatcher watcher(s.answers, "Internetverbindung");
        sonvix::RunStartupUpdateCheck(nullptr);
        uid::PumpFor(100);
        watcher.Stop();
        const auto events = watcher.Events();
        // Fatal, since the loop below indexes the expected messages by the number of boxes seen.
        ASSERT_EQ(events.size(), s.boxes.size());
        for (size_t i = 0; i < events.size(); ++i)
            EXPECT_EQ(events[i].text, pagestest::LoadText(s.boxes[i]));
        EXPECT_EQ(requests() - before, s.requests);
    }
    // The defaults here and in the next line are the opposite of what is expected, so a value that
    // was never written fails.
    EXPECT_EQ(theApp.GetProfileInt("Settings", "FirstTimeRun", 1), 0u);
    EXPECT_EQ(theApp.GetProfileInt("", "HideUpdate", 0), 1u);

    // First start answered No: no check.
    theApp.WriteProfileInt("Settings", "FirstTimeRun", 1);
    host.hideUpdates = 0;
    // Left on to show that the answer No also stops the silent check that this setting would
    // otherwise run.
    host.updateCheck = 1;
    const size_t before = requests();
    pagestest::MessageBoxWatcher watcher({IDNO}, "Internetverbindung");
    sonvix::RunStartupUpdateCheck(nullptr);
    watcher.Stop();
    EXPECT_EQ(watcher.Events().size(), 1u);
    EXPECT_EQ(requests(), before);
}

TEST_F(UpdateCheck, UpdatePageShowsVersionAndLanguageAndKeepsTheStartCheck)
{
    sonvix::PagesHost& host = sonvix::ProgramPagesHost();
    host.versionNo = "2.0.0.1";
    theApp.WriteProfileInt("Settings", "UpdateCheck", 1);
    // Differs on purpose from the stored 1, so a checked box proves that activation read the
    // profile and not this old value.
    host.updateCheck = 0;
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Seite", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 20, 20, 820,
                               680, nullptr, nullptr));
    // Created with new because an MFC view deletes itself once its window is destroyed, here
    // together with the frame at the end.
    auto* form = new CUpdateForm;
    ASSERT_TRUE(form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 640), &frame,
                             AFX_IDW_PANE_FIRST));
    // There is no frame window class or document to drive the view, so the test makes the
    // framework's calls itself, in their usual order: first the initial update, then the
    // activation.
    form->OnInitialUpdate();
    form->OnActivateView(TRUE, form, nullptr);
    uid::PumpFor(200);
    char text[64] = {};
    ::GetDlgItemTextA(form->m_hWnd, IDC_UPDATE_VERSION, text, sizeof text);
    EXPECT_STREQ(text, "2.0.0.1");
    ::GetDlgItemTextA(form->m_hWnd, IDC_UPDATE_LANGUAGE, text, sizeof text);
    EXPECT_STREQ(text, "Deutsch");
    EXPECT_EQ(form->IsDlgButtonChecked(IDC_UPDATE_AT_START), UINT(BST_CHECKED)) << "read on activation";
    EXPECT_EQ(host.updateCheck, 1);
    uid::CaptureWindow(form->m_hWnd).SavePng(uid::ArtifactPath("sonvix_update_page.png"));

    // CheckDlgButton sends no click notification, so the value can only be stored by the
    // deactivation that follows.
    form->CheckDlgButton(IDC_UPDATE_AT_START, BST_UNCHECKED);
    form->OnActivateView(FALSE, nullptr, form);
    // The default 7 is neither on nor off, so a missing entry cannot pass for a stored 0.
    EXPECT_EQ(theApp.GetProfileInt("Settings", "UpdateCheck", 7), 0u) << "written on deactivation";
    EXPECT_EQ(host.updateCheck, 0);

    // The "Update" button runs the check interactively.
    SetServer(Env("SV_UPDATE_SERVER") + "/current");
    pagestest::MessageBoxWatcher watcher({IDOK}, "Internetverbindung");
    // SendMessage returns only after the button's handler is done, with the check made and its box
    // answered, so the watcher can be stopped at once.
    form->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_UPDATE_BUTTON, BN_CLICKED),
                      reinterpret_cast<LPARAM>(form->GetDlgItem(IDC_UPDATE_BUTTON)->m_hWnd));
    watcher.Stop();
    ASSERT_EQ(watcher.Events().size(), 1u);
    EXPECT_EQ(watcher.Events()[0].text, pagestest::LoadText(IDS_MSG_UPDATE_CURRENT));
    // Destroys the page along with it, as its child window.
    frame.DestroyWindow();
}
