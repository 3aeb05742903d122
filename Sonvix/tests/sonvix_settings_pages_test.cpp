// The general settings, views and about pages on real windows, driven by messages (the
// about page's links by real clicks): what the controls show, what the registry holds
// afterwards, the start-task layouts and the links the shell opened.
#include <gtest/gtest.h>

#include <map>

#include "AboutForm.h"
#include "GeneralSettingsForm.h"
#include "ManageViewsForm.h"
#include "PagesHost.h"
#include "ProjectTypeTable.h"
#include "RadioStation.h"
#include "SonvixResource.h"
#include "pages_test_util.h"

namespace {

// Drives three form pages in real windows and compares the controls, the registry under the app's
// profile key and the process-wide pages host. Each test clears the profile, resets the host, puts
// in the callbacks or stored values it needs and only then creates a page in a top-level window.
// Input goes in as window messages, and leaving or re-entering a page is played by calling its
// activation handler directly. Because the app object and the pages host outlive each test,
// skipping the reset would let one test's state reach the next.
pagestest::TestApp theApp("Sonvix2PagesTest");

// A top-level window holding one page.
template <typename Page>
struct Host {
    // A plain CWnd, not a CFrameWnd, so none of MFC's frame code initialises or activates the
    // page; Make does both by hand.
    CWnd frame;
    // Allocated in Make and not deleted here: destroying the frame takes the page's window down
    // with it. Stays null when the frame could not be created, so the accessors may only be used
    // after Make returned true.
    Page* page = nullptr;
    bool Make(const char* shotName = nullptr)
    {
        if (!frame.CreateEx(0, nullptr, "Seite", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 10, 10, 820, 680,
                            nullptr, nullptr))
            return false;
        page = new Page;
        if (!page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 640), &frame, AFX_IDW_PANE_FIRST))
            return false;
        // The order matters: the controls are set up first, then the activation runs as it would
        // when the user comes to the page.
        page->OnInitialUpdate();
        page->OnActivateView(TRUE, page, nullptr);
        uid::PumpFor(100);
        (void)shotName;
        return true;
    }
    ~Host()
    {
        // After a failed Make there may be no window. The pump that follows handles messages still
        // queued, so they do not run into the next host.
        if (frame.m_hWnd)
            frame.DestroyWindow();
        uid::Pump();
    }
    HWND Item(int id) const { return ::GetDlgItem(page->m_hWnd, id); }
    std::string Text(int id) const { return uid::WindowText(Item(id)); }
    // Gives page client coordinates, so that rectangles from two different hosts can be compared
    // and a result can be passed on as a click position.
    CRect Rect(int id) const
    {
        CRect rc;
        ::GetWindowRect(Item(id), &rc);
        page->ScreenToClient(&rc);
        return rc;
    }
    bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
    // Reads the control's own style bit. IsWindowVisible would also ask the parents and report a
    // shown control as hidden whenever the page or frame is.
    bool Visible(int id) const { return (::GetWindowLongPtrA(Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
    // Sends only the notification, which is enough for push buttons but does not toggle a check
    // box; the tests use BM_CLICK for those. It also reaches the page when the button is disabled,
    // so the enabled state has to be checked separately.
    void Click(int id) { page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id))); }
    // Replaces the edit's text by typing `text` one character at a time.
    void Type(int id, const std::string& text)
    {
        ::SendMessageA(Item(id), EM_SETSEL, 0, -1);
        ::SendMessageA(Item(id), WM_CHAR, VK_BACK, 0);
        // Every character changes the edit, so the page sees the steps between: "150" arrives as
        // 1, 15, 150. The cast keeps characters above 0x7F from being sign-extended in WPARAM.
        for (char c : text)
            ::SendMessageA(Item(id), WM_CHAR, static_cast<unsigned char>(c), 0);
    }
    std::string ComboText(int id) const
    {
        const LRESULT i = ::SendMessageA(Item(id), CB_GETCURSEL, 0, 0);
        // No selection reads as an empty string, which the tests use to tell that a stored value
        // matched no entry.
        if (i == CB_ERR)
            return "";
        // CB_GETLBTEXT is given no buffer size, so an entry must fit in 255 characters plus the
        // terminator.
        char buf[256] = {};
        ::SendMessageA(Item(id), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
        return buf;
    }
    void Shot(const char* name) { uid::CaptureWindow(page->m_hWnd).SavePng(uid::ArtifactPath(name)); }
};

// A profile value of "Settings" (or of the empty section) as the registry holds it.
std::optional<DWORD> Stored(const char* section, const char* key)
{
    // An empty section means the value lies directly under the profile key, so no backslash is
    // added.
    std::string path = theApp.ProfileKey();
    if (*section)
        path += std::string("\\") + section;
    DWORD value = 0, size = sizeof value, type = 0;
    // A missing value or one of another type gives nullopt, which keeps "never written" apart from
    // a stored 0.
    if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), key, RRF_RT_REG_DWORD, &type, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// Has to run before a test sets its callbacks. The callbacks capture locals of the test by
// reference, so one left in the host would point to a dead variable in the next test.
void ResetHost()
{
    sonvix::PagesHost& host = sonvix::ProgramPagesHost();
    host = sonvix::PagesHost{};
    // Fixes the answer to "no help file", so that the rows of the views page do not depend on the
    // disk.
    host.helpFileExists = [] { return false; };
}

} // namespace

TEST(GeneralSettingsPage, EditsChangeFlagsApplyLeaveAndDefaults)
{
    theApp.Clean();
    ResetHost();
    int backs = 0;
    sonvix::ProgramPagesHost().switchToPreviousTask = [&] { ++backs; };
    Host<CGeneralSettingsForm> h;
    ASSERT_TRUE(h.Make());
    EXPECT_FALSE(h.Enabled(IDC_PAGE_UNDO));
    EXPECT_FALSE(h.Enabled(IDC_PAGE_APPLY));
    // With an empty profile the default of 1000 is shown twice, as the matching list entry and as
    // the number.
    EXPECT_EQ(h.ComboText(IDC_GS_BANDWIDTH), "DSL (1000 Kbit)");
    EXPECT_EQ(h.Text(IDC_GS_KBIT), "1000");

    h.Type(IDC_GS_KBIT, "384");
    EXPECT_EQ(h.ComboText(IDC_GS_BANDWIDTH), "DSL (384 Kbit)");
    EXPECT_TRUE(h.Enabled(IDC_PAGE_UNDO));
    EXPECT_TRUE(h.Enabled(IDC_PAGE_APPLY));
    h.Type(IDC_GS_KBIT, "400");
    // The number picks the list entry: 384 has one of its own, 400 has none and falls to the
    // custom entry.
    EXPECT_EQ(h.ComboText(IDC_GS_BANDWIDTH), "Benutzerdefiniert");
    h.Type(IDC_GS_PREGAP, "150");
    EXPECT_EQ(h.Text(IDC_GS_PREGAP), "99") << "capped as it was typed";
    h.Type(IDC_GS_PREGAP, "15");
    EXPECT_EQ(h.Text(IDC_GS_PREGAP), "15");
    h.Shot("sonvix_general_settings.png");

    // Choosing a bandwidth writes its number; "Benutzerdefiniert" keeps the typed one.
    ::SendMessageA(h.Item(IDC_GS_BANDWIDTH), CB_SETCURSEL, 5, 0);
    // CB_SETCURSEL does not notify the parent, so the message a user's choice would cause is sent
    // by hand; it is what makes the page write 512 into the edit.
    h.page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_GS_BANDWIDTH, CBN_SELCHANGE), reinterpret_cast<LPARAM>(h.Item(IDC_GS_BANDWIDTH)));
    EXPECT_EQ(h.Text(IDC_GS_KBIT), "512");

    h.Click(IDC_PAGE_APPLY);
    EXPECT_FALSE(h.Enabled(IDC_PAGE_UNDO));
    EXPECT_FALSE(h.Enabled(IDC_PAGE_APPLY));
    EXPECT_EQ(Stored("Settings", "Bandwidth"), 512u);
    EXPECT_EQ(Stored("Settings", "AudioCDTrackPregap"), 15u);
    // Applying has three targets: the registry for the next start, the host for the running
    // program and the static limit of RadioStation.
    EXPECT_EQ(sonvix::ProgramPagesHost().bandwidth, 512);
    EXPECT_EQ(RadioStation::GetBandwidthLimit(), 512) << "stations started from now on use it";
    EXPECT_EQ(sonvix::ProgramPagesHost().trackPregap, 15);

    // A click marks the page changed; undo brings the stored state back.
    ::SendMessageA(h.Item(IDC_GS_SKIP_ERRORS), BM_CLICK, 0, 0);
    EXPECT_TRUE(h.Enabled(IDC_PAGE_APPLY));
    h.Click(IDC_PAGE_UNDO);
    EXPECT_FALSE(h.Enabled(IDC_PAGE_APPLY));
    EXPECT_EQ(::IsDlgButtonChecked(h.page->m_hWnd, IDC_GS_SKIP_ERRORS), UINT(BST_UNCHECKED));

    // Leaving the page stores all seven values without "Übernehmen".
    ::SendMessageA(h.Item(IDC_GS_HIDE_PREVIEW), BM_CLICK, 0, 0);
    ::SendMessageA(h.Item(IDC_GS_BUP), BM_CLICK, 0, 0);
    ::SendMessageA(h.Item(IDC_GS_RIP_NAMING), CB_SETCURSEL, 3, 0);
    ::SendMessageA(h.Item(IDC_GS_NAMING), CB_SETCURSEL, 2, 0);
    // The two combo selections above send no CBN_SELCHANGE, so 3 and 2 can only be stored if the
    // page reads the combos themselves.
    h.Type(IDC_GS_KBIT, "777");
    h.page->OnActivateView(FALSE, nullptr, h.page);
    // Where the values come from: 15 was applied earlier, SkipErrorMessages is 0 because its click
    // was undone, BUP is 0 because the click cleared a checked box, and the other four were set
    // just before leaving.
    const std::map<std::string, DWORD> stored = {{"PathNaming", 2},        {"Bandwidth", 777},
                                                 {"BUP", 0},               {"SkipErrorMessages", 0},
                                                 {"HidePreview", 1},       {"AudioCDTrackPregap", 15},
                                                 {"RipperPathNaming", 3}};
    for (const auto& [key, value] : stored)
        EXPECT_EQ(Stored("Settings", key.c_str()), value) << key;
    EXPECT_FALSE(sonvix::ProgramPagesHost().bufferUnderrunProtection);

    // Back on the page: the stored values; "Standard laden" fills the defaults, changed.
    h.page->OnActivateView(TRUE, h.page, nullptr);
    // 777 comes back from the registry, and having no list entry it selects the custom one again.
    EXPECT_EQ(h.Text(IDC_GS_KBIT), "777");
    EXPECT_EQ(h.ComboText(IDC_GS_BANDWIDTH), "Benutzerdefiniert");
    h.Click(IDC_PAGE_DEFAULTS);
    EXPECT_EQ(::SendMessageA(h.Item(IDC_GS_NAMING), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(h.Text(IDC_GS_KBIT), "1000");
    EXPECT_EQ(::IsDlgButtonChecked(h.page->m_hWnd, IDC_GS_BUP), UINT(BST_CHECKED));
    EXPECT_EQ(::IsDlgButtonChecked(h.page->m_hWnd, IDC_GS_SKIP_ERRORS), UINT(BST_UNCHECKED));
    EXPECT_EQ(::IsDlgButtonChecked(h.page->m_hWnd, IDC_GS_HIDE_PREVIEW), UINT(BST_UNCHECKED));
    EXPECT_EQ(h.Text(IDC_GS_PREGAP), "2");
    EXPECT_EQ(::SendMessageA(h.Item(IDC_GS_RIP_NAMING), CB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(h.Enabled(IDC_PAGE_APPLY));
    EXPECT_EQ(Stored("Settings", "Bandwidth"), 777u) << "defaults are not stored by themselves";

    h.Click(IDC_GS_BACK);
    EXPECT_EQ(backs, 1);
}

TEST(GeneralSettingsPage, NamingChoicesShowTheMusicFolderShortened)
{
    theApp.Clean();
    ResetHost();
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    // The process id keeps runs at the same time from sharing, and removing, each other's folders.
    const std::string base = std::string(tmp) + "svmusic_" + std::to_string(GetCurrentProcessId());
    const std::string folder = base + "\\Sammlung\\Rock";
    // CreateDirectoryA makes one level per call, so the parents come first.
    CreateDirectoryA(base.c_str(), nullptr);
    CreateDirectoryA((base + "\\Sammlung").c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    // Written before the page exists, since the page takes the folder for its naming texts from
    // the profile.
    theApp.WriteProfileString("Settings", "MusicFolder", folder.c_str());
    {
        Host<CGeneralSettingsForm> h;
        ASSERT_TRUE(h.Make());
        // Only the last two folders of the path remain, after "...\", followed by the pattern of
        // each naming.
        const char* expected[] = {"...\\Sammlung\\Rock\\Interpret - Titelname", "...\\Sammlung\\Rock\\Interpret\\Titelname",
                                  "...\\Sammlung\\Rock\\Sender\\Interpret - Titelname",
                                  "...\\Sammlung\\Rock\\Sender\\Interpret\\Titelname"};
        ASSERT_EQ(::SendMessageA(h.Item(IDC_GS_NAMING), CB_GETCOUNT, 0, 0), 4);
        for (int i = 0; i < 4; ++i) {
            char buf[300] = {};
            ::SendMessageA(h.Item(IDC_GS_NAMING), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
            EXPECT_STREQ(buf, expected[i]);
        }
        EXPECT_EQ(h.ComboText(IDC_GS_NAMING), expected[1]) << "default naming 1";
        EXPECT_EQ(h.ComboText(IDC_GS_RIP_NAMING), "Interpret\\Album\\Nr-Titel");
    }
    // RemoveDirectoryA takes only empty folders, so the innermost goes first. The folder must be
    // gone before the last check, while the profile still names it.
    RemoveDirectoryA(folder.c_str());
    RemoveDirectoryA((base + "\\Sammlung").c_str());
    RemoveDirectoryA(base.c_str());
    // A stored folder that does not exist gives the user's music folder.
    EXPECT_NE(std::string(CGeneralSettingsForm::MusicFolder()), folder);
}

// Compares the layouts for start tasks 6 and 0 with a page made without a start task, so no pixel
// positions are written into the test.
TEST(GeneralSettingsPage, StartTaskHidesTheOtherGroup)
{
    theApp.Clean();
    ResetHost();
    // Made before a start task is set and kept alive throughout as the reference for all
    // positions.
    Host<CGeneralSettingsForm> plain;
    ASSERT_TRUE(plain.Make());
    const int radioTop = plain.Rect(IDC_GS_LABEL_RADIO).top;
    const int distance = plain.Rect(IDC_GS_LABEL_BURN).top - radioTop;
    // With a distance of 0 the checks for moved controls would pass without anything having moved.
    ASSERT_GT(distance, 0);

    const int radioGroup[] = {IDC_GS_LABEL_RADIO, IDC_GS_NAMING, IDC_GS_BANDWIDTH, IDC_GS_KBIT, IDC_GS_KBIT_LABEL};
    const int burnGroup[] = {IDC_GS_LABEL_BURN, IDC_GS_BUP, IDC_GS_SKIP_ERRORS, IDC_GS_HIDE_PREVIEW, IDC_GS_PREGAP};
    {
        // Set before Make, because the layout is chosen while the page is being set up.
        sonvix::ProgramPagesHost().startTask = 6;
        Host<CGeneralSettingsForm> h;
        ASSERT_TRUE(h.Make());
        uid::PumpFor(300);
        h.Shot("sonvix_general_settings_f6.png");
        for (int id : radioGroup)
            EXPECT_FALSE(h.Visible(id)) << id;
        for (int id : burnGroup)
            EXPECT_TRUE(h.Visible(id)) << id;
        // Everything below moved up by the distance of the two group labels.
        for (int id : {IDC_GS_LABEL_BURN, IDC_GS_BUP, IDC_GS_PREGAP, IDC_GS_LABEL_RIP, IDC_GS_RIP_NAMING})
            EXPECT_EQ(h.Rect(id).top, plain.Rect(id).top - distance) << id;
        // Follows from the shift: burn top minus (burn top minus radio top) is the radio top, so
        // the burn group takes exactly the hidden group's place.
        EXPECT_EQ(h.Rect(IDC_GS_LABEL_BURN).top, radioTop);
        // The buttons at the bottom come back down to 10 pixels above their place.
        for (int id : {IDC_PAGE_DEFAULTS, IDC_PAGE_APPLY, IDC_GS_BACK})
            EXPECT_EQ(h.Rect(id).top, plain.Rect(id).top - 10) << id;
        // No hidden control's place shows through: the visible controls do not overlap.
        for (int id : {IDC_GS_LABEL_RIP, IDC_GS_RIP_NAMING})
            EXPECT_GT(h.Rect(id).top, h.Rect(IDC_GS_PREGAP).bottom) << id;
    }
    {
        sonvix::ProgramPagesHost().startTask = 0;
        Host<CGeneralSettingsForm> h;
        ASSERT_TRUE(h.Make());
        uid::PumpFor(300);
        h.Shot("sonvix_general_settings_f0.png");
        for (int id : burnGroup)
            EXPECT_FALSE(h.Visible(id)) << id;
        for (int id : radioGroup)
            EXPECT_TRUE(h.Visible(id)) << id;
        EXPECT_TRUE(h.Visible(IDC_GS_LABEL_RIP));
        // Hiding the burn group moves nothing up; the rip group stays where it was.
        EXPECT_EQ(h.Rect(IDC_GS_LABEL_RIP).top, plain.Rect(IDC_GS_LABEL_RIP).top);
    }
}

TEST(ViewsPage, RowsChecksStartTaskApplyAndLeave)
{
    theApp.Clean();
    ResetHost();
    int rebuilds = 0;
    sonvix::ProgramPagesHost().rebuildTasks = [&] { ++rebuilds; };
    theApp.WriteProfileInt("", "HideEraseRW", 1);
    // The stored number is the task plus one: 3 stands for task 2 here, and 7 for task 6 further
    // down.
    theApp.WriteProfileInt("", "StartWithProjectType", 3);  // task 2
    Host<CManageViewsForm> h;
    ASSERT_TRUE(h.Make());
    h.Shot("sonvix_views.png");
    CXListCtrl& list = h.page->List();
    // Finds rows by their text, so the checks do not depend on the order of the table; -1 when
    // there is no such row.
    auto rowOf = [&](const char* name) {
        for (int r = 0; r < list.GetItemCount(); ++r)
            if (list.GetItemText(0, r) == name)
                return r;
        return -1;
    };
    // One row per named task except the page's own and, without a help file, the help.
    std::vector<std::string> expected;
    // Builds the expected rows from the same table in the same order, leaving out types that are
    // unknown or have no name.
    for (int type = 0; type < sonvix::kProjectTypeCount; ++type)
        if (const auto* info = sonvix::FindProjectType(type); info && info->nameId && type != 14 && type != 15)
            expected.push_back(pagestest::LoadText(info->nameId));
    ASSERT_EQ(list.GetItemCount(), int(expected.size()));
    for (int r = 0; r < list.GetItemCount(); ++r)
        EXPECT_EQ(std::string(list.GetItemText(0, r)), expected[size_t(r)]);
    EXPECT_EQ(rowOf("Hilfe"), -1);
    EXPECT_EQ(list.GetCheckbox(1, rowOf("Medium l\xF6schen")), 0) << "hidden task unchecked";
    EXPECT_EQ(list.GetCheckbox(1, rowOf("Player")), 1);
    EXPECT_EQ(h.ComboText(IDC_VIEWS_START), "Audiodateien bearbeiten");
    EXPECT_FALSE(h.Enabled(IDC_PAGE_APPLY));

    // Unchecking "Player" and applying stores it and rebuilds the pane at once.
    list.SetCheckbox(1, rowOf("Player"), 0);
    // The box is set from code, so the message a click would send, with row and column, is sent by
    // hand to mark the page changed.
    h.page->SendMessage(WM_XLISTCTRL_CHECKBOX_CLICKED, WPARAM(rowOf("Player")), 1);
    EXPECT_TRUE(h.Enabled(IDC_PAGE_APPLY));
    ::SendMessageA(h.Item(IDC_VIEWS_START), CB_SELECTSTRING, WPARAM(-1), LPARAM("CD/DVD erstellen"));
    h.Click(IDC_PAGE_APPLY);
    EXPECT_EQ(Stored("", "HidePlayer"), 1u);
    EXPECT_EQ(Stored("", "HideEraseRW"), 1u);
    // Tasks left visible get an explicit 0; only tasks without a row have no value at all.
    EXPECT_EQ(Stored("", "HideIRadio"), 0u);
    EXPECT_FALSE(Stored("", "HideHelp").has_value()) << "the help task has no row: its key stays unwritten";
    EXPECT_FALSE(Stored("", "HideView").has_value());
    EXPECT_EQ(Stored("", "StartWithProjectType"), 7u);
    EXPECT_EQ(sonvix::ResolveStartTask(std::nullopt, 7, std::nullopt), 6) << "the next start honours it";
    EXPECT_EQ(rebuilds, 1);
    EXPECT_FALSE(h.Enabled(IDC_PAGE_APPLY));

    // Unchecking and leaving stores without rebuilding.
    list.SetCheckbox(1, rowOf("Internetradio"), 0);
    // The test sends no checkbox message for this change, so leaving has to store what the rows
    // show.
    h.page->OnActivateView(FALSE, nullptr, h.page);
    EXPECT_EQ(Stored("", "HideIRadio"), 1u);
    EXPECT_EQ(rebuilds, 1);

    // Defaults check every row and choose "<Letzte Ansicht>"; undo brings the stored state.
    h.page->OnActivateView(TRUE, h.page, nullptr);
    h.Click(IDC_PAGE_DEFAULTS);
    for (int r = 0; r < list.GetItemCount(); ++r)
        EXPECT_EQ(list.GetCheckbox(1, r), 1) << r;
    EXPECT_EQ(h.ComboText(IDC_VIEWS_START), "<Letzte Ansicht>");
    EXPECT_TRUE(h.Enabled(IDC_PAGE_UNDO));
    // Undo returns to what was last stored, here on leaving, and not to the state before the first
    // edit.
    h.Click(IDC_PAGE_UNDO);
    EXPECT_EQ(list.GetCheckbox(1, rowOf("Internetradio")), 0);
    EXPECT_EQ(h.ComboText(IDC_VIEWS_START), "CD/DVD erstellen");
    EXPECT_FALSE(h.Enabled(IDC_PAGE_UNDO));
}

TEST(ViewsPage, WithAHelpFileTheHelpTaskHasARowAndAStartEntry)
{
    theApp.Clean();
    ResetHost();
    sonvix::ProgramPagesHost().helpFileExists = [] { return true; };
    // 19 minus one is task 18, for which the start list offers nothing.
    theApp.WriteProfileInt("", "StartWithProjectType", 19);  // 18 has no entry
    Host<CManageViewsForm> h;
    ASSERT_TRUE(h.Make());
    bool helpRow = false;
    for (int r = 0; r < h.page->List().GetItemCount(); ++r)
        helpRow |= h.page->List().GetItemText(0, r) == "Hilfe";
    EXPECT_TRUE(helpRow);
    // Searching from -1 starts at the top; a miss gives CB_ERR, which is negative.
    EXPECT_EQ(::SendMessageA(h.Item(IDC_VIEWS_START), CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Hilfe")) >= 0, true);
    EXPECT_EQ(h.ComboText(IDC_VIEWS_START), "") << "a stored task without entry selects nothing";
    h.page->OnActivateView(FALSE, nullptr, h.page);
    EXPECT_EQ(Stored("", "StartWithProjectType"), 19u) << "nothing selected: the stored value stays";
    // Now that the help has a row, leaving writes its key; without the row it stays absent.
    EXPECT_EQ(Stored("", "HideHelp"), 0u);
}

TEST(AboutPage, VersionLayoutAndLinks)
{
    theApp.Clean();
    ResetHost();
    uid::UrlStub stub;
    // Registered before any click, so that an opened link is recorded as an entry with its command
    // line.
    ASSERT_TRUE(stub.RegisterScheme("http"));
    Host<CAboutForm> h;
    ASSERT_TRUE(h.Make());
    // The literal is split because "b" and "e" are hex digits and would otherwise be read as part
    // of the \xFC escape.
    EXPECT_EQ(h.Text(IDC_FORM_HEADER), "Info \xFC" "ber...");
    sonvix::ProgramPagesHost().versionNo = "2.0.0.1";
    // The version is put into the host after the page was made, so only a new show can bring it
    // into the control.
    h.page->ShowWindow(SW_HIDE);
    h.page->ShowWindow(SW_SHOW);
    EXPECT_EQ(h.Text(IDC_ABOUT_VERSION), "2.0.0.1") << "set when shown";
    EXPECT_EQ(h.Rect(IDC_ABOUT_PRODUCT).top, h.Rect(IDC_ABOUT_SUPPORT_HOURS).bottom + 10);
    for (int id : {IDC_ABOUT_CREDIT, IDC_ABOUT_TEXT, IDC_ABOUT_SECOND_LOGO, IDC_ABOUT_LINK_1, IDC_ABOUT_LINK_2})
        EXPECT_FALSE(h.Visible(id)) << id;
    for (int id : {IDC_ABOUT_SUPPORT, IDC_ABOUT_SUPPORT_MAIL, IDC_ABOUT_SUPPORT_WEB, IDC_ABOUT_SUPPORT_HOURS,
                   IDC_ABOUT_LINK_3, IDC_ABOUT_LOGO, IDC_ABOUT_LEGAL})
        EXPECT_TRUE(h.Visible(id)) << id;
    EXPECT_EQ(h.Text(IDC_ABOUT_LINK_3), sonvix::kAboutLinks[2]);
    // The clicks below are real input, which goes to whatever window lies at that point, so the
    // frame has to be in front.
    ASSERT_TRUE(uid::Activate(h.frame.m_hWnd));
    uid::PumpFor(300);
    h.Shot("sonvix_about.png");

    // Both controls open the same address, so the text alone could not show that the second click
    // worked; the growing entry count does, 1 and then 2.
    struct ClickOn {
        int id;
        const char* opens;
    } clicks[] = {{IDC_ABOUT_LINK_3, sonvix::kAboutLinks[2]}, {IDC_ABOUT_LOGO, sonvix::kAboutLinks[2]}};
    size_t n = 0;
    for (const ClickOn& c : clicks) {
        const CRect rc = h.Rect(c.id);
        ASSERT_TRUE(uid::Click(h.page->m_hWnd, POINT{rc.left + 10, rc.top + rc.Height() / 2}));
        ASSERT_TRUE(stub.WaitForEntries(++n, uid::kHangGuardMs)) << "a click on " << c.id << " opened nothing";
        EXPECT_NE(stub.Entries()[n - 1].commandLine.find(c.opens), std::string::npos) << stub.Entries()[n - 1].commandLine;
        uid::PumpFor(600);  // past the double-click time
    }
}
