// Drives the radio page of the real program (see radio_program_driver.h).
#include "radio_program_driver.h"

#include <shlobj.h>

#include <cstdio>
#include <functional>

namespace radioprog {
namespace {

// The close button of the main window's bitmap caption.
constexpr int kCaptionCloseId = 50004;

std::string ClassOf(HWND wnd)
{
    // The buffer starts empty, so a window that has gone by now yields "" and matches no class
    // name the callers compare with.
    char buf[256] = "";
    GetClassNameA(wnd, buf, sizeof buf);
    return buf;
}

// The visible top-level windows of the process.
std::vector<HWND> TopLevel(DWORD pid)
{
    // EnumWindows takes a plain function pointer, so the lambda cannot capture; the pid and the
    // result list reach it through the LPARAM. The call is synchronous, which keeps this local
    // alive long enough.
    struct Ctx {
        DWORD pid;
        std::vector<HWND> found;
    } ctx{pid, {}};
    EnumWindows(
        [](HWND wnd, LPARAM lp) -> BOOL {
            auto* c = reinterpret_cast<Ctx*>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(wnd, &owner);
            if (owner == c->pid && IsWindowVisible(wnd))
                c->found.push_back(wnd);
            // TRUE keeps the enumeration going; FALSE would stop it at this window.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

}  // namespace

HWND FindChild(HWND parent, int id)
{
    // Depth first: a child is tested, then its whole subtree, before its next sibling. A hidden
    // window is skipped together with everything below it, so a control of a page that is not
    // showing is not returned even when its id matches.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c))
            continue;
        if (GetDlgCtrlID(c) == id)
            return c;
        if (HWND d = FindChild(c, id))
            return d;
    }
    return nullptr;
}

bool TypeInto(HWND edit, const std::string& text)
{
    if (!ClickCenter(edit))
        return false;
    // To the end, then everything back to the start selected: typing replaces it.
    return uid::Key(VK_END) && uid::Key(VK_HOME, {VK_SHIFT}) && (text.empty() ? uid::Key(VK_DELETE) : uid::Type(text));
}

Program::~Program()
{
    // The close is posted, not sent, so a question box opened by the program cannot block this
    // destructor. The steps go from gentle to hard: WM_CLOSE, "Ja" to a box that comes within 3
    // seconds, up to 15 seconds to end, then termination with exit code 97.
    if (process.Running()) {
        if (main != nullptr)
            PostMessageA(main, WM_CLOSE, 0, 0);
        if (HWND box = svrun::WaitDialog(process.id, 3000))
            svrun::PressButton(box, "Ja");
        if (!process.WaitExit(15000))
            TerminateProcess(process.handle, 97);
    }
    process.Close();
}

void Program::Start(StartAs as)
{
    process = svrun::Start(as == kRadioTask ? std::vector<std::string>{"/f0"} : std::vector<std::string>{});
    // A failed ASSERT only leaves Start, not the calling test. The window handles not yet found
    // then stay null, so a caller has to check for a fatal failure before going on.
    ASSERT_NE(process.handle, nullptr);
    pid = process.id;
    main = svrun::WaitMainWindow(pid, svrun::kProgramHangGuardMs);
    ASSERT_NE(main, nullptr) << "main window";
    EXPECT_TRUE(uid::Activate(main, kReactGuardMs));
    // Only a plain start may end on another page; page, list and toolbar then stay null and the
    // row and toolbar methods have nothing to work on. The radio task goes on and must find the
    // list.
    if (as == kPlain && svrun::VisiblePageHeader(main) != "Internetradio")
        return;
    ASSERT_TRUE(uid::WaitUntil([&] { return (list = FindChild(main, IDC_RADIO_LIST)) != nullptr; }, kReactGuardMs))
        << "the radio page's station list";
    // The page is taken as the list's direct parent, and the toolbar is searched below it only, so
    // a control with the same id elsewhere in the main window is not picked up.
    page = GetParent(list);
    toolbar = FindChild(page, IDC_RADIO_TOOLBAR);
    ASSERT_NE(toolbar, nullptr) << "the page's toolbar";
}

bool Program::TakesInput() const
{
    // A modal dialog normally disables its owner, which this catches; the loop below also catches
    // dialogs that leave the main window enabled.
    if (!IsWindowEnabled(main))
        return false;
    for (HWND wnd : TopLevel(pid))
        if (ClassOf(wnd) == "#32770")
            return false;
    return true;
}

void Program::Close(const char* answer)
{
    // The close button of the main window's caption; while recording the program asks first.
    // A click while a dialog is still going (or the main window not yet enabled again after
    // it) is lost: the click waits until the main window takes input.
    ASSERT_TRUE(uid::WaitUntil([&] { return TakesInput(); }, kReactGuardMs)) << "the main window takes input";
    ASSERT_TRUE(uid::Activate(main, kReactGuardMs));
    ASSERT_TRUE(ClickCenter(FindChild(main, kCaptionCloseId))) << "the caption's close button";
    HWND box = nullptr;
    // Ends on whichever comes first, the program's exit or the recording question. The inner wait
    // gets 0 ms so that the outer one sets the bound and looks at the process again between tries.
    uid::WaitUntil([&] { return !process.Running() || (box = WaitDialog("Es wird momentan noch", 0)) != nullptr; },
                   kReactGuardMs);
    if (box != nullptr) {
        ASSERT_TRUE(ClickButton(box, answer));
    }
    // Starts as a value other than 0, so the exit code check below cannot pass by accident when
    // the program did not end and no code was delivered.
    DWORD code = 0x7FFFFFFF;
    const bool ended = process.WaitExit(kReactGuardMs, &code);
    if (!ended)
        uid::CaptureScreen().SavePng(uid::ArtifactPath("radio_program_not_closed.png"));
    EXPECT_TRUE(ended) << "the program ends";
    EXPECT_EQ(code, 0u);
}

RECT Program::ToolButton(const std::string& tip) const { return uid::ToolbarButton(pid, {toolbar}, tip); }

bool Program::ClickTool(const std::string& tip) const
{
    const RECT rc = ToolButton(tip);
    // An empty rectangle means no button has this tool tip; without the check the click would land
    // in the toolbar's corner.
    if (IsRectEmpty(&rc))
        return false;
    return uid::Click(toolbar, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
}

std::string Program::Cell(int row, int column) const { return uid::RemoteListView(list).Cell(row, column); }

int Program::RowOf(const std::string& url) const { return uid::RemoteListView(list).Find(2, url); }

RECT Program::RowRect(int row) const { return uid::RemoteListView(list).ItemRect(row, LVIR_LABEL); }

bool Program::ClickRow(int row, uid::Button button) const
{
    const RECT rc = RowRect(row);
    // The click goes 8 pixels right of the label's left edge, at half the row's height, so it does
    // not depend on how wide the column is. A row without a rectangle gets no click.
    return !IsRectEmpty(&rc) && uid::Click(list, POINT{rc.left + 8, (rc.top + rc.bottom) / 2}, button);
}

bool Program::DoubleClickRow(int row) const
{
    const RECT rc = RowRect(row);
    return !IsRectEmpty(&rc) && uid::DoubleClick(list, POINT{rc.left + 8, (rc.top + rc.bottom) / 2});
}

HWND Program::WaitDialog(const std::string& part, DWORD ms) const
{
    HWND found = nullptr;
    uid::WaitUntil(
        [&] {
            // The first match in enumeration order wins and the comparison is case-sensitive. An
            // empty part is found in any text, so it accepts whichever dialog is open. On a
            // timeout found stays null.
            for (HWND wnd : TopLevel(pid)) {
                if (ClassOf(wnd) != "#32770")
                    continue;
                char caption[256] = "";
                GetWindowTextA(wnd, caption, sizeof caption);
                if (std::string(caption).find(part) != std::string::npos ||
                    svrun::DialogText(wnd).find(part) != std::string::npos) {
                    found = wnd;
                    return true;
                }
            }
            return false;
        },
        ms);
    return found;
}

bool Program::ClickButton(HWND dialog, const std::string& text) const
{
    // A dialog that came up while the test held the main window in front takes a click once
    // it is the front window itself.
    if (!(GetWindowLongA(dialog, GWL_STYLE) & WS_CHILD) &&
        !uid::WaitUntil(
            [&] {
                // SetForegroundWindow is only a request that the system may refuse or carry out
                // later, so each try asks again and only a later look at the real foreground
                // window ends the wait. Child dialogs skip this, since a child window never
                // becomes the foreground window.
                if (GetForegroundWindow() == dialog && IsWindowEnabled(dialog))
                    return true;
                SetForegroundWindow(dialog);
                return false;
            },
            kReactGuardMs))
        return false;
    // Only direct children are looked at. The mnemonic is stripped from the caption first, so
    // "&Ja" matches "Ja"; the class test keeps a label with the same text from being clicked.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c) && uid::StripMnemonic(Text(c)) == text && ClassOf(c) == "Button")
            return ClickCenter(c);
    return false;
}

std::string Program::Answer(const std::string& part, const std::string& button, DWORD ms) const
{
    HWND box = WaitDialog(part, ms);
    if (box == nullptr)
        return {};
    // Read before the click, because the box and its controls are gone afterwards.
    const std::string text = svrun::DialogText(box);
    EXPECT_TRUE(ClickButton(box, button)) << "\"" << button << "\" in \"" << text << "\"";
    // Waiting for the box to vanish keeps a following WaitDialog or Answer from finding this same
    // box again.
    EXPECT_TRUE(uid::WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, kReactGuardMs));
    return text;
}

HWND Program::PopupMenu() const
{
    // The menu window is recognised by exclusion: topmost, but neither the main window, a tool tip
    // nor a dialog. Any other topmost window of the program would be taken for a menu too.
    for (HWND wnd : TopLevel(pid))
        if (wnd != main && (GetWindowLongA(wnd, GWL_EXSTYLE) & WS_EX_TOPMOST) && ClassOf(wnd) != TOOLTIPS_CLASSA &&
            ClassOf(wnd) != "#32770")
            return wnd;
    return nullptr;
}

int Program::AddStation(const std::string& url)
{
    // Counted before the dialog opens, as the wait below needs exactly one row more. A URL that
    // adds no row, or several, runs into the guard and fails. The EXPECTs do not stop the method,
    // so the result can be -1.
    const int before = RowCount();
    EXPECT_TRUE(ClickTool("Neue Sender-URL hinzuf\xFCgen")) << "the \"+\" button";
    HWND dlg = WaitDialog("Sender hinzuf\xFCgen");
    EXPECT_NE(dlg, nullptr) << "add dialog";
    if (dlg == nullptr)
        return -1;
    EXPECT_TRUE(TypeInto(GetDlgItem(dlg, IDC_ADD_URL), url));
    EXPECT_TRUE(ClickButton(dlg, "OK"));
    EXPECT_TRUE(uid::WaitUntil([&] { return RowCount() == before + 1; }, kReactGuardMs)) << "row added for " << url;
    const int row = RowOf(url);
    EXPECT_GE(row, 0) << url;
    EXPECT_EQ(Selected(), row);
    return row;
}

bool PickerTime(DWORD pid, HWND picker, SYSTEMTIME* time)
{
    // The picker writes the SYSTEMTIME through the pointer it is given, and Windows does not carry
    // that structure across processes for this message. The buffer therefore lies in the program's
    // memory and is copied back afterwards.
    Remote remote(pid, sizeof(SYSTEMTIME));
    return remote.Ok() && Send(picker, DTM_GETSYSTEMTIME, 0, LPARAM(remote.At(0))) == GDT_VALID &&
           remote.Read(0, time, sizeof *time);
}

bool SetPickerDate(DWORD pid, HWND picker, const SYSTEMTIME& date)
{
    // The German short date: day, month, year.
    char day[8], month[8];
    // Day and month are padded to two digits, so 5 March 2024 is typed as "05", "03", "2024".
    std::snprintf(day, sizeof day, "%02u", unsigned(date.wDay));
    std::snprintf(month, sizeof month, "%02u", unsigned(date.wMonth));
    if (!uid::TypePickerFields(picker, {day, month, std::to_string(date.wYear)}))
        return false;
    SYSTEMTIME after{};
    return uid::WaitUntil(
        [&] {
            return PickerTime(pid, picker, &after) && after.wDay == date.wDay && after.wMonth == date.wMonth &&
                   after.wYear == date.wYear;
        },
        kReactGuardMs);
}

bool SetPickerTime(DWORD pid, HWND picker, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME now{};
    // The arrow keys only count from the present value, so the picker's time has to be known
    // before the first key.
    if (!PickerTime(pid, picker, &now))
        return false;
    RECT rc{};
    GetClientRect(picker, &rc);
    // The first field (hours) under the mouse, then field by field to the right.
    if (!uid::Click(picker, POINT{6, (rc.top + rc.bottom) / 2}))
        return false;
    const WORD want[3] = {hour, minute, second};
    const WORD have[3] = {now.wHour, now.wMinute, now.wSecond};
    const int modulo[3] = {24, 60, 60};
    for (int field = 0; field < 3; ++field) {
        if (field > 0 && !uid::Key(VK_RIGHT))
            return false;
        // Steps upward with wrap-around, then the shorter way is taken. Hours from 23 to 1: (1 -
        // 23 + 24) % 24 = 2, so two Ups. From 10 to 8: 22, more than 12, so 24 - 22 = 2 Downs.
        // This needs wanted values within the field's range, and fields that wrap without carrying
        // into their neighbour.
        const int up = (want[field] - have[field] + modulo[field]) % modulo[field];
        const bool goUp = up <= modulo[field] / 2;
        for (int i = 0; i < (goUp ? up : modulo[field] - up); ++i)
            if (!uid::Key(goUp ? VK_UP : VK_DOWN))
                return false;
    }
    SYSTEMTIME after{};
    return uid::WaitUntil(
        [&] {
            // Read back from the picker, so a lost key shows up as false instead of a wrong time.
            return PickerTime(pid, picker, &after) && after.wHour == hour && after.wMinute == minute &&
                   after.wSecond == second;
        },
        kReactGuardMs);
}

bool ChooseInCombo(HWND combo, const std::string& part)
{
    const int count = int(Send(combo, CB_GETCOUNT, 0, 0));
    int target = -1;
    // Stops at the first item that contains the part; later matches are not considered.
    for (int i = 0; i < count && target < 0; ++i) {
        // The item's text comes across the processes with the message (as wide text: the
        // ANSI message brings it back wide under Wine).
        wchar_t wide[512] = L"";
        // CB_GETLBTEXT takes no buffer size, so the length is asked first. It excludes the
        // terminator: 511 characters still fit into the 512, while 512 are skipped. An error
        // result of -1 becomes a huge unsigned number and is skipped as well.
        DWORD_PTR length = 0;
        if (!SendMessageTimeoutW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0, SMTO_ABORTIFHUNG, 5000, &length) ||
            length >= std::size(wide) ||
            !SendMessageTimeoutW(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(wide), SMTO_ABORTIFHUNG, 5000, nullptr))
            continue;
        // Code page 1252 uses one byte per character, so umlauts in the part must be given as
        // single bytes, such as \xFC.
        char text[1024] = "";
        WideCharToMultiByte(1252, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        if (std::string(text).find(part) != std::string::npos)
            target = i;
    }
    if (target < 0 || !ClickCenter(combo))
        return false;  // opens the list
    int at = int(Send(combo, CB_GETCURSEL, 0, 0));
    // With nothing selected there is no position to count from; Home puts the selection on the
    // first item.
    if (at < 0) {
        uid::Key(VK_HOME);
        at = 0;
    }
    // At most one of the two loops runs: from item 1 to item 3 it is two Downs, from 3 to 1 two
    // Ups. Enter then takes the choice, and the key results are not checked because the final wait
    // compares the selection itself.
    for (; at < target; ++at)
        uid::Key(VK_DOWN);
    for (; at > target; --at)
        uid::Key(VK_UP);
    uid::Key(VK_RETURN);
    return uid::WaitUntil([&] { return int(Send(combo, CB_GETCURSEL, 0, 0)) == target; }, kReactGuardMs);
}

// Gives the full path of Station.pls, not just its folder, or an empty string when no folder is
// found. The file itself is not checked and need not exist yet.
std::string StationListPath()
{
    char appData[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData)))
        return {};
    const std::string publisher = std::string(appData) + "\\Morvent\\";
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((publisher + "Sonvix*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    std::string folder;
    do {
        // The pattern can match plain files too, so only a directory counts. The first one found
        // ends the loop, and which comes first depends on the file system's order. The find data
        // holds a bare name, hence the prefix.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folder = publisher + fd.cFileName;
    } while (folder.empty() && FindNextFileA(h, &fd));
    FindClose(h);
    return folder.empty() ? std::string() : folder + "\\Station.pls";
}

}  // namespace radioprog
