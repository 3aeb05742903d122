// The radio dialogs as a user meets them (real modal dialogs, driven from a timer inside their
// modal loop): station properties, favourites, title filter rules; with SV_RADIO_HTTP (set by
// radio_form_server.sh) the playlist update and station-list links of the online search.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <afxdisp.h>
#include <afxspin.h>

#include "KWFRegistry.h"
#include "RadioFormHost.h"
#include "RadioFormResource.h"
#include "RadioListDialogs.h"
#include "StationDialogs.h"
#include "StationList.h"
#include "StationListCtrl.h"
#include "radio_test_util.h"
#include "uidriver.h"

namespace {

// MFC needs one application object before a dialog can run. The tests also read back through it
// the settings that the dialogs store.
radiotest::TestApp theApp("RadioDialogsTest");

// Steps run one per timer tick inside the dialog's modal loop; a step returns true when done.
// Once the hang guard has passed the dialog is cancelled so that no test can hang (Wine may
// take many seconds to show a dialog or a page on a loaded machine).
std::deque<std::function<bool(HWND)>> g_steps;
// Tick count at which the current RunModal began. The unsigned difference in Tick stays right even
// when the counter wraps round to zero.
DWORD g_started = 0;

// "#32770" is the window class Windows gives its dialogs, message boxes included.
HWND TopDialog()
{
    uid::Match m;
    m.className = "#32770";
    return uid::FindWindowNow(m);
}

// Called from whichever message loop is running on this thread, so steps go on while a message box
// is open above the dialog. A step that returns false stays at the front of the queue and is tried
// again on the next tick.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    // A step that pumps messages (an import does) must not run again from inside itself.
    static bool running = false;
    if (running)
        return;
    // The destructor clears the flag on each way out, the early return included.
    struct Guard {
        Guard() { running = true; }
        ~Guard() { running = false; }
    } guard;
    // The active window is the topmost one of this thread, so a step meets the message box before
    // the dialog underneath. The search by class helps when no window is active.
    HWND dlg = ::GetActiveWindow();
    if (dlg == nullptr)
        dlg = TopDialog();
    // One dialog is ended per tick. If a message box lies above the dialog under test, the box
    // goes first and the dialog follows on a later tick.
    if (::GetTickCount() - g_started > uid::kHangGuardMs) {
        if (dlg != nullptr)
            ::EndDialog(dlg, IDCANCEL);
        return;
    }
    // a modal dialog shows itself once its loop is idle: steps run on shown dialogs only
    if (!g_steps.empty() && dlg != nullptr && ::IsWindowVisible(dlg) && g_steps.front()(dlg))
        g_steps.pop_front();
}

// Runs the dialog and feeds it the steps in order, returning the result of DoModal. The steps
// themselves have to close the dialog, usually with IDOK or IDCANCEL in the last one.
INT_PTR RunModal(CDialog& dialog, std::deque<std::function<bool(HWND)>> steps)
{
    // Queue and start time must be in place before the timer is set, because Tick reads both.
    g_steps = std::move(steps);
    g_started = ::GetTickCount();
    // Without a window the timer gets a new id from the system, and KillTimer needs that id.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, Tick);
    const INT_PTR result = dialog.DoModal();
    ::KillTimer(nullptr, timer);
    // Steps are left over when the dialog closed too early or when the hang guard ended it, so
    // either case fails the test here.
    EXPECT_TRUE(g_steps.empty()) << g_steps.size() << " step(s) not run";
    g_steps.clear();
    return result;
}

// Sends what a click on the button would send. The handler has finished when this returns, so a
// button that opens a message box must be posted instead. The fixed result lets a step end with
// "return Press(...)".
bool Press(HWND dlg, int id)
{
    ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(::GetDlgItem(dlg, id)));
    return true;
}

void Shot(HWND wnd, const char* name)
{
    // polled (at most 3 s) until the dialog is on the screen
    uid::Image image;
    // If the time runs out the last picture is still used, so a failed wait shows up in the saved
    // image and the printed line.
    uid::WaitUntil(
        [&] {
            ::RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            // Pumping lets the timer fire while a step is still at work; the running flag in Tick
            // is what keeps the next step from starting here.
            uid::PumpFor(100);
            image = uid::CaptureWindow(wnd, false);
            // A window not yet drawn is captured as black. Of 400 x 300 = 120000 pixels, fewer
            // than 60000 may be black for the picture to count.
            return !image.Empty() && image.Count(uid::MakeRgb(0, 0, 0)) < int(image.pixels.size()) / 2;
        },
        3000);
    RECT r;
    ::GetWindowRect(wnd, &r);
    std::printf("%s: visible %d at %ld,%ld-%ld,%ld, black %d of %zu\n", name, ::IsWindowVisible(wnd), r.left, r.top,
                r.right, r.bottom, image.Count(uid::MakeRgb(0, 0, 0)), image.pixels.size());
    EXPECT_TRUE(image.SavePng(uid::ArtifactPath(name)));
}

// Text beyond 255 characters is cut. A window that cannot be read gives an empty string, which
// matches none of the captions the steps wait for.
std::string Caption(HWND wnd)
{
    char text[256] = {};
    ::GetWindowTextA(wnd, text, sizeof text);
    return text;
}

}  // namespace

// Opens the same entry twice: first to store a time split, then to see an offset out of range
// refused and a negative one accepted.
TEST(StationPropertyDlg, TimeSplitRangeCheckAndSign)
{
    StationEntry entry;
    entry.strTitle = "Alt";
    entry.strUrl = "http://a/";
    entry.nOffset = 4;
    // mode 1 with 01:30:00 in the picker stores 5400 seconds
    CStationPropertyDlg dlg(nullptr, &entry);
    EXPECT_EQ(RunModal(dlg, {[](HWND d) {
                                 // The caption tells whether the dialog is up; until then the step
                                 // reports false and is tried again.
                                 if (Caption(d) != "Sendereigenschaften")
                                     return false;
                                 Shot(d, "radio_properties.png");
                                 // mode 3 at opening: the time picker is off
                                 EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(d, IDC_PROP_TIME)));
                                 ::CheckRadioButton(d, IDC_PROP_SPLIT_NONE, IDC_PROP_SPLIT_TITLE, IDC_PROP_SPLIT_TIME);
                                 // CheckRadioButton only moves the mark and sends no notification,
                                 // so the click is sent as well to make the dialog switch its
                                 // controls.
                                 Press(d, IDC_PROP_SPLIT_TIME);
                                 EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(d, IDC_PROP_TIME)));
                                 EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(d, IDC_PROP_OVERLAP)));
                                 // The picker needs a complete and valid date, so today's is taken
                                 // and only the time of day is changed.
                                 SYSTEMTIME st = {};
                                 ::GetLocalTime(&st);
                                 st.wHour = 1;
                                 st.wMinute = 30;
                                 st.wSecond = 0;
                                 ::SendDlgItemMessageA(d, IDC_PROP_TIME, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&st));
                                 ::SetDlgItemTextA(d, IDC_PROP_NAME, "Neu");
                                 return Press(d, IDOK);
                             }}),
              IDOK);
    EXPECT_EQ(entry.nSplitMode, 1);
    // One hour and thirty minutes: 3600 + 1800 = 5400 seconds.
    EXPECT_EQ(entry.nSplitSize, 5400);
    EXPECT_EQ(entry.strTitle, "Neu");

    // "Track beginnt" 301 is refused (the range message) and the dialog stays; "nach" 7 -> -7
    entry.nSplitMode = 3;
    CStationPropertyDlg again(nullptr, &entry);
    // Set only by the third step, which proves that the dialog was still open after its OK had
    // been refused.
    bool stayed = false;
    EXPECT_EQ(RunModal(again,
                       {[](HWND d) {
                            // OK is posted here because its handler opens a message box with its
                            // own loop. If it were sent, this step would not return, the running
                            // flag would stay set and the next step could never answer the box.
                            if (Caption(d) != "Sendereigenschaften")
                                return false;
                            ::SetDlgItemTextA(d, IDC_PROP_OFFSET, "301");
                            ::PostMessageA(d, WM_COMMAND, IDOK, 0);
                            return true;
                        },
                        [](HWND box) {
                            // Any other caption is taken for the message box, and IDOK closes it.
                            if (Caption(box) == "Sendereigenschaften")
                                return false;  // the range message not up yet
                            ::PostMessageA(box, WM_COMMAND, IDOK, 0);
                            return true;
                        },
                        [&stayed](HWND d) {
                            if (Caption(d) != "Sendereigenschaften")
                                return false;
                            stayed = true;
                            ::SetDlgItemTextA(d, IDC_PROP_OFFSET, "7");
                            ::SendDlgItemMessageA(d, IDC_PROP_OFFSET_SIGN, CB_SETCURSEL, 1, 0);
                            return Press(d, IDOK);
                        }}),
              IDOK);
    EXPECT_TRUE(stayed);
    // The edit field holds the amount and the sign list its direction: entry 1 turns 7 into -7.
    EXPECT_EQ(entry.nOffset, -7);
    EXPECT_EQ(entry.nSplitSize, 5400);  // mode 3 keeps the split size
}

namespace {

// A folder per name keeps the lists of different tests apart.
std::string ListPath(const char* name)
{
    return radiotest::FreshDir(name) + "\\Station.pls";
}

void AddStations(CStationList& list)
{
    // a: Rock+Jazz, b: Pop, c: none
    list.AddFavorite("Rock");
    list.AddFavorite("Pop");
    list.AddFavorite("Jazz");
    // The eighth argument is the favourites mask: the n-th favourite added has bit n - 1, so Rock
    // is 1, Pop 2 and Jazz 4. Station A gets 1 | 4 = 5. Station C carries only bit 31, the search
    // mark.
    list.AddStation("http://a/", "", "A", 0, 3, "", "", 1 | 4, 0, "%1 - %2", "", 0, 10, true, false);
    list.AddStation("http://b/", "", "B", 0, 3, "", "", 2, 0, "%1 - %2", "", 0, 10, true, false);
    list.AddStation("http://c/", "", "C", 0, 3, "", "", 0x80000000u, 0, "%1 - %2", "", 0, 10, true, false);
}

// Writes column 0 directly, without the label editing a user would go through. The message only
// reads the text, so casting away const does no harm.
void SetRowText(HWND list, int row, const char* text)
{
    LVITEMA item = {};
    item.iSubItem = 0;
    item.pszText = const_cast<char*>(text);
    ::SendMessageA(list, LVM_SETITEMTEXTA, row, LPARAM(&item));
}

// Row -1 addresses all rows at once: the whole selection is cleared first, so exactly one row is
// selected afterwards.
void SelectRow(HWND list, int row)
{
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED;
    item.state = 0;
    ::SendMessageA(list, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&item));
    item.state = LVIS_SELECTED;
    ::SendMessageA(list, LVM_SETITEMSTATE, row, LPARAM(&item));
}

}  // namespace

// Makes one change of each kind before OK, then checks that the list of favourites and the masks
// of the stations agree again.
TEST(FavoritesDlg, OkTable)
{
    CStationList list(ListPath("radio_fav1").c_str());
    AddStations(list);
    CFavoritesDlg dlg(&list, nullptr);
    // rename Rock, delete Pop (the middle), add two, OK
    EXPECT_EQ(RunModal(dlg, {[&dlg](HWND d) {
                                 if (Caption(d) != "Favoriten verwalten")
                                     return false;
                                 Shot(d, "radio_favorites.png");
                                 HWND lv = ::GetDlgItem(d, IDC_FAV_LIST);
                                 EXPECT_EQ(::SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), 3);
                                 char used[16] = {};
                                 LVITEMA it = {};
                                 it.iSubItem = 1;
                                 it.pszText = used;
                                 it.cchTextMax = sizeof used;
                                 ::SendMessageA(lv, LVM_GETITEMTEXTA, 1, LPARAM(&it));
                                 // Column 1 tells whether a station uses the favourite; row 1 is
                                 // Pop, which station B has.
                                 EXPECT_STREQ(used, "Ja");
                                 SetRowText(lv, 0, "Rock & Roll");
                                 SelectRow(lv, 1);
                                 // Works on the selected row, so SelectRow has to come first. Jazz
                                 // moves up to row 1.
                                 dlg.DeleteEntries();
                                 // A new entry starts with its label being edited. Cancelling the
                                 // edit keeps the proposed name and ends the edit before the next
                                 // call.
                                 dlg.NewEntry();
                                 ::SendMessageA(lv, LVM_CANCELEDITLABEL, 0, 0);
                                 dlg.NewEntry();
                                 ::SendMessageA(lv, LVM_CANCELEDITLABEL, 0, 0);
                                 // After the deletion the rows are Rock & Roll, Jazz and the two
                                 // new ones, so row 3 is the second new entry.
                                 SetRowText(lv, 3, "Chill");
                                 return Press(d, IDOK);
                             }}),
              IDOK);
    ASSERT_EQ(list.GetFavoriteCount(), 4);
    // Favourites are numbered from 1, unlike the rows of the dialog.
    EXPECT_EQ(list.GetFavoriteName(1), "Rock & Roll");
    EXPECT_EQ(list.GetFavoriteName(2), "Jazz");
    EXPECT_EQ(list.GetFavoriteName(3), "Neuer Favorit");
    EXPECT_EQ(list.GetFavoriteName(4), "Chill");
    // The number of the first new favourite: "Neuer Favorit" is third in the final list, and the
    // later "Chill" does not change the value.
    EXPECT_EQ(dlg.m_nNewFavorite, 3);
    // The masks follow the new numbering. Jazz moved from third to second place, so its bit went
    // from 4 to 2 and station A's mask from 5 to 3.
    EXPECT_EQ(list.FindEntry("http://a/")->dwFavorites, 1u | 2u);        // Rock & Roll, Jazz
    EXPECT_EQ(list.FindEntry("http://b/")->dwFavorites, 0u);             // Pop went
    EXPECT_EQ(list.FindEntry("http://c/")->dwFavorites, 0x80000000u);    // search mark stays
    EXPECT_TRUE(list.IsModified());
}

// Two cases: a proposed name that must avoid the ones in use, and the limit of 31 favourites.
TEST(FavoritesDlg, NewFavoriteProposalAndDeletedProposal)
{
    CStationList list(ListPath("radio_fav2").c_str());
    list.AddFavorite("Neuer Favorit");
    list.AddFavorite("Neuer Favorit (1)");
    CFavoritesDlg dlg(&list, nullptr);
    // With this flag the dialog adds an entry by itself on opening; it appears in row 2, after the
    // two existing ones.
    dlg.m_bNewFavorite = TRUE;
    std::string proposal;
    EXPECT_EQ(RunModal(dlg, {[&](HWND d) {
                                 if (Caption(d) != "Favoriten verwalten")
                                     return false;
                                 HWND lv = ::GetDlgItem(d, IDC_FAV_LIST);
                                 ::SendMessageA(lv, LVM_CANCELEDITLABEL, 0, 0);
                                 char text[64] = {};
                                 LVITEMA it = {};
                                 it.pszText = text;
                                 it.cchTextMax = sizeof text;
                                 ::SendMessageA(lv, LVM_GETITEMTEXTA, 2, LPARAM(&it));
                                 proposal = text;
                                 // the proposal deleted again: OK adds nothing
                                 SelectRow(lv, 2);
                                 dlg.DeleteEntries();
                                 return Press(d, IDOK);
                             }}),
              IDOK);
    // The plain name and "(1)" are taken, so the next free number is used.
    EXPECT_EQ(proposal, "Neuer Favorit (2)");
    // The value -1 says that OK left no new favourite behind.
    EXPECT_EQ(dlg.m_nNewFavorite, -1);
    EXPECT_EQ(list.GetFavoriteCount(), 2);

    // With 31 favourites a new one (the 32nd, and again the 33rd) is refused with a message
    // (bit 31 marks search results).
    for (int n = 3; n <= 31; ++n)
        list.AddFavorite(("F" + std::to_string(n)).c_str());
    CFavoritesDlg full(&list, nullptr);
    full.m_bNewFavorite = TRUE;
    std::vector<std::string> boxes;
    // Answers a message box and keeps its text for the checks below. While the favourites dialog
    // itself is in front it reports false and waits.
    const auto answerBox = [&](HWND d) {
        if (Caption(d) == "Favoriten verwalten")
            return false;
        boxes.push_back(uid::ReadDialog(d).text);
        return Press(d, IDOK);
    };
    // Builds a step that makes sure the refused entry added no row. With true it then asks for
    // another entry, with false it closes the dialog.
    const auto rowsThen = [&](bool again) {
        return [&, again](HWND d) {
            if (Caption(d) != "Favoriten verwalten")
                return false;
            EXPECT_EQ(::SendMessageA(::GetDlgItem(d, IDC_FAV_LIST), LVM_GETITEMCOUNT, 0, 0), 31);
            // Posted, because the command opens a message box that the following step has to
            // answer.
            if (again)
                return ::PostMessageA(d, WM_COMMAND, ID_LIST_NEW_ENTRY, 0) != FALSE;  // its toolbar's "+"
            return Press(d, IDOK);
        };
    };
    // The order follows the windows: the box from opening with the flag, the dialog, the box from
    // its toolbar command, and the dialog again.
    EXPECT_EQ(RunModal(full, {answerBox, rowsThen(true), answerBox, rowsThen(false)}), IDOK);
    ASSERT_EQ(boxes.size(), 2u);
    // The literal is split after \xF6 because the "c" that follows would otherwise be read as
    // another hex digit.
    for (const std::string& text : boxes)
        EXPECT_NE(text.find("h\xF6" "chstens 31 Favoriten"), std::string::npos) << text;
    EXPECT_EQ(list.GetFavoriteCount(), 31);
    EXPECT_EQ(full.m_nNewFavorite, -1);
}

TEST(DlgRadioFilter, RowsBecomeRules)
{
    CTitleFilterRules rules;
    rules.m_bEnabled = TRUE;
    // Field 1 and mode 1: the title does not contain "Live".
    rules.m_rules.push_back({1, 1, "Live"});
    CDlgRadioFilter dlg(nullptr, &rules);
    EXPECT_EQ(RunModal(dlg, {[&dlg](HWND d) {
                                 if (Caption(d) != "Filtereinstellungen bearbeiten")
                                     return false;
                                 CXListCtrl& list = dlg.GetList();
                                 Shot(d, "radio_rules.png");
                                 EXPECT_EQ(list.GetItemCount(), 1);
                                 // This list takes the column first and the row second.
                                 EXPECT_EQ(list.GetItemText(0, 0), "Titel");
                                 EXPECT_EQ(list.GetItemText(1, 0), "Enth\xE4lt nicht");
                                 dlg.NewRule();
                                 // Column 2 of row 1, the text of the rule just added; its field
                                 // and mode keep their starting values.
                                 list.SetItemText(2, 1, "Queen");
                                 ::CheckDlgButton(d, IDC_RULE_ENABLED, BST_UNCHECKED);
                                 return Press(d, IDOK);
                             }}),
              IDOK);
    ASSERT_EQ(rules.m_rules.size(), 2u);
    // A new rule starts as "artist contains", which is 0 for both values.
    EXPECT_EQ(rules.m_rules[1].nField, 0);
    EXPECT_EQ(rules.m_rules[1].nMode, 0);
    EXPECT_EQ(rules.m_rules[1].strText, "Queen");
    EXPECT_EQ(rules.m_rules[0].nMode, 1);
    // Switching the filter off does not drop the rules; both were stored above.
    EXPECT_FALSE(rules.m_bEnabled);
}

namespace {

// A list control inside a plain frame, for dialogs that work on a station list. The control's
// window must exist before the columns can be made and the file loaded.
struct ListWindow {
    CWnd frame;
    CStationListCtrl list;
    explicit ListWindow(const std::string& path)
    {
        frame.CreateEx(0, nullptr, "Liste", WS_OVERLAPPEDWINDOW, 20, 20, 500, 300, nullptr, nullptr);
        list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 480, 260), &frame, 1098);
        list.CreateColumnsAndLoad(path.c_str(), 0);
    }
    // Destroying the frame also destroys the list's window, while both C++ objects are still
    // alive.
    ~ListWindow() { frame.DestroyWindow(); }
};

HRESULT g_openedResult = E_FAIL;
int g_opened = 0;
std::string g_openedPath;
// Takes the place of the program's open function through SetRadioOpenLocation. It counts calls,
// keeps the path and returns the result the test has chosen.
HRESULT OpenInto(LPCSTR path)
{
    ++g_opened;
    g_openedPath = path;
    return g_openedResult;
}

}  // namespace

TEST(Server, PlaylistUpdateImportsCheckedGenres)
{
    const char* base = std::getenv("SV_RADIO_HTTP");
    ASSERT_NE(base, nullptr) << "run through radio_form_server.sh";
    CKWFRegistry::SetBasePath("SonvixTest", "RadioDialogsTest");
    // The dialog finds its server through this setting, so it has to be written before the dialog
    // runs.
    CKWFRegistry::SetEntry(HKEY_LOCAL_MACHINE, CKWFRegistry::GetBasePath() + "Settings", "PlaylistURL",
                           (std::string(base) + "/").c_str());
    ListWindow w(ListPath("radio_update"));
    // only Rock (18), Jazz (11; only compressed on the server) and Pop (14)
    CDlgInternetUpdatePlaylist dlg(nullptr, &w.list);
    EXPECT_EQ(RunModal(dlg, {[&dlg](HWND d) {
                                 if (Caption(d) != "Internetaktualisierung der Playliste")
                                     return false;
                                 CXListCtrl& list = dlg.GetList();
                                 Shot(d, "radio_update.png");
                                 // One row per genre, so the last is row 22.
                                 EXPECT_EQ(list.GetItemCount(), 23);
                                 EXPECT_EQ(list.GetItemText(0, 22), "International");
                                 // Clears all check marks first, so that the three rows set below
                                 // are the only ones, whatever the stored settings were.
                                 Press(d, IDC_UPDATE_NONE);
                                 EXPECT_EQ(list.CountCheckedItems(1), 0);
                                 for (int row : {11, 14, 18})
                                     list.SetCheckbox(1, row, 1);
                                 return Press(d, IDOK);
                             }}),
              IDOK);
    // The server's list for each checked genre brings in one station.
    EXPECT_EQ(w.list.GetItemCount(), 3);
    for (const char* url : {"http://127.0.0.1:9/rock", "http://127.0.0.1:9/jazz", "http://127.0.0.1:9/pop"})
        EXPECT_NE(w.list.FindEntryByUrl(url), nullptr) << url;
    // Each genre's choice is stored as 1 or 0. The default of -1 tells a key that was never
    // written from a stored 0.
    EXPECT_EQ(theApp.GetProfileInt("Settings", "UpdateRock", -1), 1u);
    EXPECT_EQ(theApp.GetProfileInt("Settings", "UpdateWorld", -1), 0u);

    // all unchecked: 23 keys 0 and no request (the script checks the server log)
    std::printf("MARK all-unchecked begins\n");
    // A second dialog on the same list: its count must stay at 3, and the printed mark shows the
    // script where in the output this part begins.
    CDlgInternetUpdatePlaylist none(nullptr, &w.list);
    EXPECT_EQ(RunModal(none, {[](HWND d) {
                                  if (Caption(d) != "Internetaktualisierung der Playliste")
                                      return false;
                                  Press(d, IDC_UPDATE_NONE);
                                  return Press(d, IDOK);
                              }}),
              IDOK);
    for (const PlaylistGenre& g : g_playlistGenres)
        EXPECT_EQ(theApp.GetProfileInt("Settings", g.key, -1), 0u) << g.key;
    EXPECT_EQ(w.list.GetItemCount(), 3);
}

TEST(Server, StationListLinksOfTheOnlineSearch)
{
    const char* base = std::getenv("SV_RADIO_HTTP");
    ASSERT_NE(base, nullptr) << "run through radio_form_server.sh";
    SetRadioOpenLocation(OpenInto);
    g_openedResult = S_OK;
    char tmp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, tmp);
    // The temp folder may hold other lists, so the count is compared with this one and not with
    // zero.
    const size_t before = radiotest::ListFiles(tmp, "*.pls").size();

    // a station-list link: downloaded, opened, deleted, the navigation cancelled
    COpenLinkHtmlCtrl view;
    CByteArray posted;
    BOOL cancel = FALSE;
    const std::string link = std::string(base) + "/dir/playlist.php?id=5";
    // The handler is called directly, with no browser window and no page loaded. Its answer comes
    // back through the cancel flag.
    view.OnBeforeNavigate2(link.c_str(), 0, nullptr, posted, nullptr, &cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(g_opened, 1);
    EXPECT_NE(g_openedPath.find(".pls"), std::string::npos);
    // The list was on disk only for the time of the open call; once the handler is back, its path
    // must lead nowhere.
    EXPECT_EQ(::GetFileAttributesA(g_openedPath.c_str()), INVALID_FILE_ATTRIBUTES) << "temporary file left";
    EXPECT_EQ(radiotest::ListFiles(tmp, "*.pls").size(), before);

    // a link the server does not have: the navigation goes on, nothing is opened
    cancel = FALSE;
    const std::string missing = std::string(base) + "/dir/playlist.php?id=404";
    view.OnBeforeNavigate2(missing.c_str(), 0, nullptr, posted, nullptr, &cancel);
    EXPECT_FALSE(cancel);
    // Still 1 from the first link, so the failed download did not reach the open function.
    EXPECT_EQ(g_opened, 1);
    EXPECT_EQ(radiotest::ListFiles(tmp, "*.pls").size(), before);
    // The open function is set for the whole program, so it is taken back before other tests run.
    SetRadioOpenLocation(nullptr);
}

TEST(AddStationDlg, UrlAfterOk)
{
    CAddStationDlg dlg(nullptr);
    EXPECT_EQ(RunModal(dlg, {[](HWND d) {
                                 if (Caption(d) != "Sender hinzuf\xFCgen")
                                     return false;
                                 char text[64] = {};
                                 ::GetDlgItemTextA(d, IDC_ADD_URL, text, sizeof text);
                                 // The field opens with the start of an address already filled in.
                                 EXPECT_STREQ(text, "http://");
                                 EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(d, IDC_ADD_QUERY)));
                                 Shot(d, "radio_add.png");
                                 ::SetDlgItemTextA(d, IDC_ADD_URL, "http://radio.example.org:8000/live");
                                 return Press(d, IDOK);
                             }}),
              IDOK);
    // The address is read from the member, as the dialog's window no longer exists after DoModal.
    EXPECT_EQ(dlg.m_strUrl, "http://radio.example.org:8000/live");
}

// The search dialog is modeless, so no timer steps are needed: the test calls it directly and
// pumps messages itself.
TEST(DlgSearchStation, ModelessSearchListResultsAndClose)
{
    const std::string path = ListPath("radio_search");
    CWnd frame;
    frame.CreateEx(0, nullptr, "Liste", WS_OVERLAPPEDWINDOW, 20, 20, 500, 300, nullptr, nullptr);
    CStationListCtrl list;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 480, 260), &frame, 1098);
    list.CreateColumnsAndLoad(path.c_str(), 0);
    for (const char* url : {"http://a/", "http://b/"})
        list.AddUrl(url);
    // The entry and the text shown in its row are separate, so both get the new title.
    list.GetEntry(1)->strTitle = "Jazz Welle";
    list.SetItemText(1, 1, "Jazz Welle");
    // Starts from row 0, so that a selection on row 1 can only come from the search.
    list.SelectOnly(0);
    list.Search();
    CDlgSearchStation* dlg = list.GetSearchDialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->IsWindowVisible());
    // Written in lower case and without the blank, so a hit on "Jazz Welle" shows that the search
    // ignores both.
    dlg->SetDlgItemText(IDC_SEARCH_TEXT, "jazzwelle");
    dlg->DoSearch();
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    char button[32] = {};
    ::GetDlgItemTextA(dlg->m_hWnd, IDOK, button, sizeof button);
    EXPECT_STREQ(button, "Weiter&suchen");
    Shot(dlg->m_hWnd, "radio_search.png");
    // list results: marks and a hidden dialog
    dlg->ListResults();
    EXPECT_FALSE(dlg->IsWindowVisible());
    // Bit 31 marks a station as a search result, next to the bits of its real favourites.
    EXPECT_EQ(list.GetEntry(-1)->dwFavorites & 0x80000000u, 0x80000000u);
    // closing stores the settings and the list forgets the dialog
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    uid::Pump();
    EXPECT_EQ(list.GetSearchDialog(), nullptr);
    EXPECT_EQ(std::string(theApp.GetProfileString("Settings", "StationSearchLastSearch", "")), "jazzwelle");
    frame.DestroyWindow();
}

namespace {

// The first pixel of each line of link text (blue) in the window's client area, top down.
std::vector<POINT> LinkLines(HWND wnd)
{
    std::vector<POINT> lines;
    const uid::Image shot = uid::CaptureWindow(wnd);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (uid::Near(shot.At(x, y), uid::MakeRgb(0, 0, 204), 40)) {
                // A point is stored 3 pixels below the first blue row, so a new line needs a row
                // more than 13 below that one. A pixel at (20, 50) is stored as (22, 53), and rows
                // up to 63 belong to it. The shift also places the click inside the text.
                if (lines.empty() || y > lines.back().y + 10)
                    lines.push_back({x + 2, y + 3});
                // Only the leftmost link pixel of a row counts.
                break;
            }
    return lines;
}

}  // namespace

// The online search dialog on the browser control: the directory page from the server is
// shown; a click on a "playlist.php?id=5" link downloads the list, opens it and cancels the
// navigation (the page stays, no temporary file is left); a click on a link the server does
// not have lets the navigation go on.
TEST(Server, OnlineSearchDialogOpensStationListLinks)
{
    const char* base = std::getenv("SV_RADIO_HTTP");
    ASSERT_NE(base, nullptr) << "run through radio_form_server.sh";
    ASSERT_TRUE(AfxOleInit());  // the browser control is an OLE control, as in the program
    AfxEnableControlContainer();
    SetRadioOpenLocation(OpenInto);
    // The counter is shared with the earlier link test, and the second step below takes any value
    // other than zero as the sign that the list was opened.
    g_opened = 0;
    g_openedResult = S_OK;
    char tmp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, tmp);
    const size_t before = radiotest::ListFiles(tmp, "*.pls").size();
    const std::string page = std::string(base) + "/dir/index.htm";
    CStationOnlineSearchDlg dlg(nullptr);
    // Set before the dialog opens, because it loads this page at the start.
    dlg.SetStartAddress(page.c_str());
    HWND view = nullptr;
    std::vector<POINT> links;
    std::string afterFirst;
    EXPECT_EQ(RunModal(dlg, {[&](HWND d) {
                                 // the page is drawn: its two links
                                 view = ::GetDlgItem(d, IDC_ONLINE_VIEW);
                                 if (view == nullptr)
                                     view = dlg.GetView().GetSafeHwnd();
                                 // Tried again on each tick until the page is drawn. Asking for
                                 // two lines here also makes links[1] valid for the next step.
                                 if (view == nullptr || (links = LinkLines(view)).size() < 2)
                                     return false;
                                 Shot(d, "radio_online.png");
                                 uid::Activate(d);
                                 // The step ends with the result of the click, so a click that did
                                 // not succeed is tried again.
                                 return uid::Click(view, links[0]);
                             },
                             [&](HWND) {
                                 if (g_opened == 0)
                                     return false;
                                 // Read before the second click, while the address can still show
                                 // whether the first link left the page in place.
                                 afterFirst = std::string(dlg.GetView().GetLocationURL());
                                 return uid::Click(view, links[1]);
                             },
                             [&](HWND d) {
                                 // The address changes only if the navigation was allowed, so
                                 // reaching this link is itself the check. If it never happens,
                                 // the hang guard ends the dialog and the step left over fails the
                                 // test.
                                 if (std::string(dlg.GetView().GetLocationURL()).find("id=404") ==
                                     std::string::npos)
                                     return false;
                                 return Press(d, IDCANCEL);
                             }}),
              IDCANCEL);
    EXPECT_EQ(g_opened, 1);
    EXPECT_NE(g_openedPath.find(".pls"), std::string::npos);
    EXPECT_EQ(afterFirst, page) << "the navigation to the list link was cancelled";
    EXPECT_EQ(::GetFileAttributesA(g_openedPath.c_str()), INVALID_FILE_ATTRIBUTES) << "temporary file left";
    EXPECT_EQ(radiotest::ListFiles(tmp, "*.pls").size(), before);
    SetRadioOpenLocation(nullptr);
}
