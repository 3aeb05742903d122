// The settings pages inside the real Sonvix2.exe, driven from outside: the views page takes
// "Player" out of the tasks pane at once on apply and only at the next start when the page is
// left, and its start entry decides the next start's page; the update page shows the version
// and the language and keeps its check box in the registry; a start task hides the other group
// of the general page and moves the rest up. The pane is checked on the screen.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

#include "PagesRes.h"
#include "program_test_util.h"
#include "svrun.h"
#include "uidriver.h"

using namespace progtest;

namespace {

constexpr int kGeneralTask = 13;
constexpr int kViewsTask = 14;
constexpr int kUpdateTask = 16;
constexpr int kPaneId = 0xE000;
// The bound of every wait for the program to take a command, a click or a setting and to show
// the result: it only catches a program that no longer reacts. On a machine loaded several
// times over the program can take many seconds to come to a posted command or to paint.
constexpr DWORD kReactGuardMs = svrun::kProgramHangGuardMs;

// A fresh profile past the first start's question, with no update check at start.
void QuietProfile()
{
    FreshProfile();
    SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "FirstTimeRun", 0);
    SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "UpdateCheck", 0);
}

// Starts the program and waits for its main window (no box may come first).
void Start(Running& r, const std::vector<std::string>& args)
{
    r.process = svrun::Start(args);
    ASSERT_NE(r.process.handle, nullptr);
    r.main = svrun::WaitMainWindow(r.process.id, svrun::kProgramHangGuardMs);
    ASSERT_NE(r.main, nullptr) << "main window";
    uid::Activate(r.main);
}

// Switches to the task's page and waits for its header.
void ShowTask(const Running& r, int task, const std::string& header)
{
    ASSERT_TRUE(svrun::PostCommand(r.main, svrun::TaskCommand(task)));
    ASSERT_TRUE(WaitPage(r.main, header, kReactGuardMs))
        << "page \"" << header << "\", shown: " << svrun::VisiblePageHeader(r.main);
}

// The tasks pane: the visible window with the pane's id that has no windows of its own (the
// splitter's first pane shares the id).
HWND TasksPane(HWND main)
{
    struct Search {
        HWND found = nullptr;
    } s;
    EnumChildWindows(
        main,
        [](HWND w, LPARAM lp) -> BOOL {
            if (GetDlgCtrlID(w) != kPaneId || !IsWindowVisible(w) || GetWindow(w, GW_CHILD))
                return TRUE;
            reinterpret_cast<Search*>(lp)->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

bool SameRow(const uid::Image& a, int ya, const uid::Image& b, int yb)
{
    for (int x = 0; x < a.width; ++x)
        if (a.At(x, ya) != b.At(x, yb))
            return false;
    return true;
}

bool SameRows(const uid::Image& a, const uid::Image& b, int from, int to)
{
    if (a.Empty() || a.width != b.width || a.height != b.height || to > a.height)
        return false;
    for (int y = from; y < to; ++y)
        if (!SameRow(a, y, b, y))
            return false;
    return true;
}

// Text and icons: the dark pixels (a group's light fill is a gradient over its height, so it
// changes with the group's size; what is drawn on it does not).
bool Ink(uid::Rgb c) { return uid::Red(c) + uid::Green(c) + uid::Blue(c) < 384; }

bool SameInk(const uid::Image& a, int ya, const uid::Image& b, int yb)
{
    for (int x = 0; x < a.width; ++x)
        if (Ink(a.At(x, ya)) != Ink(b.At(x, yb)))
            return false;
    return true;
}

// One band of rows cut out: what `after` draws equals what `before` draws above the first row
// they differ in (*top) and, from there on, `before` shifted up by the band's height (returned;
// 0 when no band of 8 to 40 rows explains the difference). The band must hold drawing. The
// pane's bottom rows are left out of the shift: when the tasks do not fit above the
// visualisation window, the pane scrolls and its scroll button stays there while rows that
// were hidden come up from behind it.
int CutBand(const uid::Image& before, const uid::Image& after, int* top)
{
    constexpr int kBottomRows = 24;
    if (before.Empty() || before.width != after.width || before.height != after.height)
        return 0;
    int y0 = 0;
    while (y0 < before.height && SameInk(before, y0, after, y0))
        ++y0;
    *top = y0;
    if (y0 == before.height)
        return 0;
    for (int h = 8; h <= 40 && y0 + h < before.height; ++h) {
        bool shifted = true;
        for (int y = y0; shifted && y + h < before.height - kBottomRows; ++y)
            shifted = SameInk(after, y, before, y + h);
        if (!shifted)
            continue;
        int ink = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = 0; x < before.width; ++x)
                ink += Ink(before.At(x, y));
        if (ink > 20)
            return h;
    }
    return 0;
}

// How many rows of drawing (runs of rows with ink) begin at or above row y.
int InkRowsFrom(const uid::Image& image, int y)
{
    int runs = 0;
    bool inRun = false;
    for (int row = 0; row <= y && row < image.height; ++row) {
        bool ink = false;
        for (int x = 0; x < image.width && !ink; ++x)
            ink = Ink(image.At(x, row));
        runs += ink && !inRun;
        inRun = ink;
    }
    return runs;
}

// The pane as the screen shows it once its tasks are drawn (at least eight rows of drawing)
// and two pictures in a row agree; false when it did not come to that (a picture taken before
// is no measure of anything).
bool SteadyPane(HWND pane, uid::Image* steady)
{
    uid::Image last = uid::CaptureWindow(pane);
    return uid::WaitUntil(
        [&] {
            *steady = uid::CaptureWindow(pane);
            const bool same = !steady->Empty() && SameRows(*steady, last, 0, steady->height) &&
                              InkRowsFrom(*steady, steady->height) >= 8;
            last = *steady;
            return same;
        },
        kReactGuardMs);
}

// The list row with that text in column 0 and the bounds of its cell in `column` (client
// coordinates of the list); -1 when there is none.
int FindListRow(HWND list, const std::string& text, int column, RECT* cell)
{
    const uid::RemoteListView view(list);
    const int row = view.Find(0, text);
    if (row >= 0)
        *cell = view.ItemRect(row, LVIR_BOUNDS, column);
    return row;
}

// Clicks the check box cell (column 1) of the row named `task` in the views page's list and
// waits until the page took the click (a change enables "Apply", off before it: the page is
// fresh or its changes were applied). A page command posted right after the click would
// otherwise come first, as the program takes posted messages before input, and the click
// would land on the next page.
void ClickShowCell(const Running& r, const std::string& task)
{
    HWND list = FindVisibleChild(r.main, IDC_VIEWS_LIST);
    ASSERT_NE(list, nullptr);
    HWND apply = FindVisibleChild(r.main, IDC_PAGE_APPLY);
    ASSERT_NE(apply, nullptr);
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindowEnabled(apply); }, kReactGuardMs))
        << "no change left before the click";
    RECT cell{};
    const int row = FindListRow(list, task, 1, &cell);
    ASSERT_GE(row, 0) << "row \"" << task << "\"";
    ASSERT_TRUE(uid::Click(list, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}));
    ASSERT_TRUE(uid::WaitUntil([&] { return IsWindowEnabled(apply) != FALSE; }, kReactGuardMs))
        << "the click changed the page";
}

void ClickControl(HWND main, int id)
{
    HWND w = FindVisibleChild(main, id);
    ASSERT_NE(w, nullptr) << id;
    RECT rc;
    GetClientRect(w, &rc);
    ASSERT_TRUE(uid::Click(w, POINT{rc.right / 2, rc.bottom / 2})) << id;
}

bool WaitDword(const std::string& key, const char* name, long value, DWORD ms = kReactGuardMs)
{
    return uid::WaitUntil([&] { return RegDword(HKEY_CURRENT_USER, key, name) == value; }, ms);
}

// Parks the mouse on the page so that no task of the pane is drawn hot.
void MouseOffThePane(HWND main)
{
    if (HWND form = VisibleForm(main))
        uid::MoveTo(form, POINT{200, 200});
}

} // namespace

// Views page: "Player" unchecked and applied leaves the pane at once (the pane is the old one
// with Player's row cut out), checked again and applied comes back; unchecked and left stays
// until the next start, which also opens the page chosen in the start combo.
TEST(SonvixProgramPages, ViewsPageChangesTheRealPaneAndTheNextStart)
{
    QuietProfile();
    uid::Image before, applied;
    int playerTop = 0, rowHeight = 0;
    {
        Running r;
        ASSERT_NO_FATAL_FAILURE(Start(r, {}));
        ShowTask(r, kViewsTask, "Ansichtseinstellungen");
        HWND pane = TasksPane(r.main);
        ASSERT_NE(pane, nullptr);
        HWND apply = FindVisibleChild(r.main, IDC_PAGE_APPLY);
        ASSERT_NE(apply, nullptr);
        EXPECT_FALSE(IsWindowEnabled(apply));
        RECT cell;
        EXPECT_LT(FindListRow(FindVisibleChild(r.main, IDC_VIEWS_LIST), "Hilfe", 0, &cell), 0)
            << "no help file: no row";

        // Uncheck "Player", start with "CD/DVD erstellen", apply.
        ASSERT_NO_FATAL_FAILURE(ClickShowCell(r, "Player"));
        HWND combo = FindVisibleChild(r.main, IDC_VIEWS_START);
        ASSERT_NE(combo, nullptr);
        const LRESULT sel = SendMessageA(combo, CB_SELECTSTRING, WPARAM(-1), LPARAM("CD/DVD erstellen"));
        ASSERT_NE(sel, CB_ERR);
        EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, sel, 0), 6) << "item data: the task number";
        SendMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(IDC_VIEWS_START, CBN_SELCHANGE), LPARAM(combo));
        uid::CaptureWindow(r.main, false).SavePng(uid::ArtifactPath("sonvix_program_views.png"));
        // The pane before the apply, taken once the program has taken the page, a click and a
        // command since it came up (the screen shows what a program painted only once it has
        // gone idle, which on a busy machine can be late).
        MouseOffThePane(r.main);
        ASSERT_TRUE(SteadyPane(pane, &before)) << "the pane is drawn and keeps still";
        before.SavePng(uid::ArtifactPath("sonvix_program_pane_before.png"));
        ASSERT_NO_FATAL_FAILURE(ClickControl(r.main, IDC_PAGE_APPLY));
        // "Apply" greys once the program has stored the page and rebuilt the pane.
        EXPECT_TRUE(uid::WaitUntil([&] { return !IsWindowEnabled(apply); }, kReactGuardMs)) << "the apply ended";
        EXPECT_TRUE(WaitDword(kUserKey, "HidePlayer", 1));
        EXPECT_TRUE(WaitDword(kUserKey, "StartWithProjectType", 7)) << "item data + 1, beside the hide keys";
        EXPECT_EQ(RegDword(HKEY_CURRENT_USER, kUserKey, "HideHelp"), -1) << "the help task has no row";
        EXPECT_EQ(RegDword(HKEY_CURRENT_USER, kUserKey, "HideIRadio"), 0);

        // The pane at once: Player's row cut out, everything below moved up by one row.
        MouseOffThePane(r.main);
        EXPECT_TRUE(uid::WaitUntil(
            [&] {
                applied = uid::CaptureWindow(pane);
                rowHeight = CutBand(before, applied, &playerTop);
                return rowHeight > 0;
            },
            kReactGuardMs))
            << "Player's row is gone from the pane (first changed row " << playerTop << ")";
        applied.SavePng(uid::ArtifactPath("sonvix_program_pane_applied.png"));
        // The band cut out begins where the moved rows first differ, which may be a row above the
        // cut row's first dark row: the rows of ink that begin above the band's middle are counted.
        EXPECT_EQ(InkRowsFrom(before, playerTop + rowHeight / 2), 8)
            << "the row cut out is the eighth task: after the seven main tasks, the first of the Tools group (Player)";

        // Checked again and applied: the pane is the old one again.
        ASSERT_NO_FATAL_FAILURE(ClickShowCell(r, "Player"));
        ASSERT_NO_FATAL_FAILURE(ClickControl(r.main, IDC_PAGE_APPLY));
        EXPECT_TRUE(uid::WaitUntil([&] { return !IsWindowEnabled(apply); }, kReactGuardMs)) << "the apply ended";
        EXPECT_TRUE(WaitDword(kUserKey, "HidePlayer", 0));
        MouseOffThePane(r.main);
        EXPECT_TRUE(
            uid::WaitUntil([&] { return SameRows(uid::CaptureWindow(pane), before, 0, before.height); }, kReactGuardMs))
            << "Player is back";

        // Unchecked and left for the general page: stored, the pane keeps Player's row.
        ASSERT_NO_FATAL_FAILURE(ClickShowCell(r, "Player"));
        ShowTask(r, kGeneralTask, "Allgemeine Einstellungen");
        EXPECT_TRUE(WaitDword(kUserKey, "HidePlayer", 1)) << "leaving the page stores";
        MouseOffThePane(r.main);
        uid::Image left;
        ASSERT_TRUE(SteadyPane(pane, &left)) << "the pane is drawn and keeps still";
        left.SavePng(uid::ArtifactPath("sonvix_program_pane_left.png"));
        EXPECT_TRUE(SameRows(left, before, 0, playerTop + rowHeight)) << "Player's row is still there";
        CloseProgram(r);
    }
    // The next start: the page of the start combo, the pane without Player.
    {
        Running r;
        ASSERT_NO_FATAL_FAILURE(Start(r, {}));
        EXPECT_TRUE(WaitPage(r.main, "CD/DVD erstellen", svrun::kProgramHangGuardMs)) << svrun::VisiblePageHeader(r.main);
        HWND pane = TasksPane(r.main);
        ASSERT_NE(pane, nullptr);
        MouseOffThePane(r.main);
        // From the Tools group's first task down: as after the apply (the highlight is elsewhere).
        ASSERT_GT(rowHeight, 0);
        uid::Image next;
        EXPECT_TRUE(uid::WaitUntil(
            [&] {
                next = uid::CaptureWindow(pane);
                return SameRows(next, applied, playerTop, playerTop + 2 * rowHeight);
            },
            kReactGuardMs))
            << "no Player row";
        next.SavePng(uid::ArtifactPath("sonvix_program_pane_next_start.png"));
        EXPECT_FALSE(SameRows(next, before, playerTop, playerTop + rowHeight));
        CloseProgram(r);
    }
    QuietProfile();
}

// Update page: the version of the machine's key, the language, and the check box that shows
// "Settings\UpdateCheck" when the page comes and stores it when the page goes.
TEST(SonvixProgramPages, UpdatePageShowsVersionAndKeepsTheCheckBox)
{
    QuietProfile();
    bool hadVersion = false;
    const std::string oldVersion = RegString(HKEY_LOCAL_MACHINE, kMachineKey, "VersionNo", &hadVersion);
    SetString(HKEY_LOCAL_MACHINE, kMachineKey, "VersionNo", "2.0.0.1");
    {
        Running r;
        ASSERT_NO_FATAL_FAILURE(Start(r, {}));
        ShowTask(r, kUpdateTask, "Update");
        std::string text;
        EXPECT_TRUE(svrun::ReadControl(r.main, IDC_UPDATE_VERSION, &text));
        EXPECT_EQ(text, "2.0.0.1");
        EXPECT_TRUE(svrun::ReadControl(r.main, IDC_UPDATE_LANGUAGE, &text));
        EXPECT_EQ(text, "Deutsch");
        HWND box = FindVisibleChild(r.main, IDC_UPDATE_AT_START);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        uid::CaptureWindow(r.main, false).SavePng(uid::ArtifactPath("sonvix_program_update_page.png"));

        // Checked by the mouse, stored when the page goes.
        ASSERT_NO_FATAL_FAILURE(ClickControl(r.main, IDC_UPDATE_AT_START));
        EXPECT_TRUE(uid::WaitUntil([&] { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }, kReactGuardMs));
        EXPECT_EQ(RegDword(HKEY_CURRENT_USER, UserKey("Settings"), "UpdateCheck"), 0) << "not before the page goes";
        ShowTask(r, kGeneralTask, "Allgemeine Einstellungen");
        EXPECT_TRUE(WaitDword(UserKey("Settings"), "UpdateCheck", 1));

        // Changed in the registry meanwhile: the page shows it when it comes again.
        SetDword(HKEY_CURRENT_USER, UserKey("Settings"), "UpdateCheck", 0);
        ShowTask(r, kUpdateTask, "Update");
        EXPECT_TRUE(
            uid::WaitUntil([&] { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }, kReactGuardMs));
        ShowTask(r, kGeneralTask, "Allgemeine Einstellungen");
        EXPECT_EQ(RegDword(HKEY_CURRENT_USER, UserKey("Settings"), "UpdateCheck"), 0);
        CloseProgram(r);
    }
    if (hadVersion)
        SetString(HKEY_LOCAL_MACHINE, kMachineKey, "VersionNo", oldVersion);
    else
        RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kMachineKey, "VersionNo");
    QuietProfile();
}

namespace {

// A control of the visible page, shown or not, and its rectangle in the page.
struct Placed {
    bool visible = false;
    RECT rect{};
};

Placed PlaceOf(HWND form, int id)
{
    Placed p;
    HWND w = GetDlgItem(form, id);
    if (!w)
        return p;
    p.visible = IsWindowVisible(w) != FALSE;
    GetWindowRect(w, &p.rect);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&p.rect), 2);
    return p;
}

} // namespace

// General page with a start task: "/f6" hides the radio group and moves everything below up by
// the distance of its label to the next group's label; "/f0" hides the disc group.
TEST(SonvixProgramPages, StartTaskLayoutOfTheGeneralPage)
{
    QuietProfile();
    const int radioGroup[] = {IDC_GS_LABEL_RADIO, IDC_GS_NAMING, IDC_GS_BANDWIDTH, IDC_GS_KBIT, IDC_GS_KBIT_LABEL};
    const int burnGroup[] = {IDC_GS_LABEL_BURN, IDC_GS_BUP, IDC_GS_SKIP_ERRORS, IDC_GS_HIDE_PREVIEW, IDC_GS_PREGAP};
    const int below[] = {IDC_GS_LABEL_BURN, IDC_GS_BUP, IDC_GS_PREGAP, IDC_GS_LABEL_RIP, IDC_GS_RIP_NAMING};

    // Plain start (the general page is the first start's page).
    std::map<int, Placed> plain;
    {
        Running r;
        ASSERT_NO_FATAL_FAILURE(Start(r, {}));
        ASSERT_TRUE(WaitPage(r.main, "Allgemeine Einstellungen", svrun::kProgramHangGuardMs)) << svrun::VisiblePageHeader(r.main);
        HWND form = VisibleForm(r.main);
        ASSERT_NE(form, nullptr);
        for (int id : {IDC_GS_LABEL_RADIO, IDC_GS_NAMING, IDC_GS_BANDWIDTH, IDC_GS_KBIT, IDC_GS_KBIT_LABEL,
                       IDC_GS_LABEL_BURN, IDC_GS_BUP, IDC_GS_SKIP_ERRORS, IDC_GS_HIDE_PREVIEW, IDC_GS_PREGAP,
                       IDC_GS_LABEL_RIP, IDC_GS_RIP_NAMING}) {
            plain[id] = PlaceOf(form, id);
            EXPECT_TRUE(plain[id].visible) << id;
        }
        CloseProgram(r);
    }
    const int distance = plain[IDC_GS_LABEL_BURN].rect.top - plain[IDC_GS_LABEL_RADIO].rect.top;
    ASSERT_GT(distance, 0);

    struct Case {
        const char* arg;
        const int* hidden;
        const int* shown;
        int shift;
        const char* shot;
    } cases[] = {
        {"/f6", radioGroup, burnGroup, distance, "sonvix_program_general_f6.png"},
        {"/f0", burnGroup, radioGroup, 0, "sonvix_program_general_f0.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        Running r;
        ASSERT_NO_FATAL_FAILURE(Start(r, {c.arg}));
        MouseOffThePane(r.main);
        ShowTask(r, kGeneralTask, "Allgemeine Einstellungen");
        HWND form = VisibleForm(r.main);
        ASSERT_NE(form, nullptr);
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(PlaceOf(form, c.hidden[i]).visible) << c.hidden[i];
            EXPECT_TRUE(PlaceOf(form, c.shown[i]).visible) << c.shown[i];
        }
        if (c.shift) {
            for (int id : below)
                EXPECT_EQ(PlaceOf(form, id).rect.top, plain[id].rect.top - c.shift) << id;
            EXPECT_EQ(PlaceOf(form, IDC_GS_LABEL_BURN).rect.top, plain[IDC_GS_LABEL_RADIO].rect.top);
        } else {
            for (int id : {IDC_GS_LABEL_RADIO, IDC_GS_NAMING, IDC_GS_LABEL_RIP})
                EXPECT_EQ(PlaceOf(form, id).rect.top, plain[id].rect.top) << id;
        }
        uid::PumpFor(300);
        uid::CaptureWindow(form).SavePng(uid::ArtifactPath(c.shot));
        CloseProgram(r);
    }
    QuietProfile();
}
