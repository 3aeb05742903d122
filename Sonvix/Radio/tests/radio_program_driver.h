// Drives the internet radio page of the real Sonvix2.exe from outside as a user does: the
// page's controls, its toolbar buttons found by their tool tips, the station list's rows, its
// dialogs; every click and key is real input (uidriver), every wait is bounded.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "RadioFormResource.h"
#include "RadioResource.h"
#include "svrun.h"
#include "uidriver.h"

namespace radioprog {

inline const char kUserKey[] = "Software\\Morvent\\Sonvix2";
// The bound of every wait for the program to react (a dialog, a page, a click or a key taken,
// a label, a file it writes) and to end: only a hang reaches it. On a machine loaded several
// times over the program can take many seconds to show, paint or take input.
constexpr DWORD kReactGuardMs = svrun::kProgramHangGuardMs;

using uid::Remote;

inline LRESULT Send(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(wnd, msg, wp, lp, SMTO_ABORTIFHUNG, 5000, &result);
    return LRESULT(result);
}

inline std::string Text(HWND wnd)
{
    char buf[2048] = "";
    SendMessageTimeoutA(wnd, WM_GETTEXT, sizeof buf, LPARAM(buf), SMTO_ABORTIFHUNG, 5000, nullptr);
    return buf;
}

// The first visible descendant with the control id.
HWND FindChild(HWND parent, int id);

// A click in the middle of a window (a button, a check box, a label).
inline bool ClickCenter(HWND wnd, uid::Button button = uid::Button::Left)
{
    RECT rc{};
    return wnd != nullptr && GetClientRect(wnd, &rc) && uid::Click(wnd, POINT{rc.right / 2, rc.bottom / 2}, button);
}

// Types into an edit as a user replaces its text: click, select all of it, type.
bool TypeInto(HWND edit, const std::string& text);

// The running program with its radio page; ended (closed, else terminated) when it goes.
struct Program {
    svrun::Process process;
    HWND main = nullptr;
    HWND page = nullptr;
    HWND list = nullptr;
    HWND toolbar = nullptr;
    DWORD pid = 0;
    ~Program();

    // Starts the program and brings it to the front: as the radio task ("/f0": the radio
    // page without the tasks pane), or as a plain start with its tasks pane, which shows the
    // page of the profile (a fresh one: the general settings; `page` null then).
    enum StartAs { kRadioTask, kPlain };
    void Start(StartAs as = kRadioTask);
    // The main window is enabled and no dialog of the program is open.
    bool TakesInput() const;
    // Closes the main window; the close question (while recording) is answered `answer`.
    void Close(const char* answer = "Ja");

    std::string Label(int id) const { return page ? Text(FindChild(page, id)) : std::string(); }
    // The toolbar button with that tool tip: its rectangle in the toolbar (empty when none).
    RECT ToolButton(const std::string& tip) const;
    bool ClickTool(const std::string& tip) const;

    // The station list.
    int RowCount() const { return int(Send(list, LVM_GETITEMCOUNT, 0, 0)); }
    int Selected() const { return int(Send(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); }
    std::string Cell(int row, int column) const;
    // The row whose URL (column 2) is url; -1 when none.
    int RowOf(const std::string& url) const;
    RECT RowRect(int row) const;
    bool ClickRow(int row, uid::Button button = uid::Button::Left) const;
    bool DoubleClickRow(int row) const;

    // A dialog or message box of the program whose caption or text holds `part`.
    HWND WaitDialog(const std::string& part, DWORD ms = kReactGuardMs) const;
    // Clicks the dialog's button with that text ("&" ignored), once the dialog is in front;
    // false when it has none or does not come to the front.
    bool ClickButton(HWND dialog, const std::string& text) const;
    // Answers the next message box holding `part` with the button; its text (empty: none came).
    std::string Answer(const std::string& part, const std::string& button, DWORD ms = kReactGuardMs) const;
    // The open popup menu of the program (the kit's menu window), null when none.
    HWND PopupMenu() const;

    // Adds a station by URL through "+" and its dialog; the new row (selected).
    int AddStation(const std::string& url);
};

// A date and time picker of the program: its time, and the time set by keys as a user does
// (a click on its first field, then each field counted up or down to the value).
bool PickerTime(DWORD pid, HWND picker, SYSTEMTIME* time);
bool SetPickerTime(DWORD pid, HWND picker, WORD hour, WORD minute, WORD second);
// Types a date into a date picker of the program by real keys; true once the picker holds it.
bool SetPickerDate(DWORD pid, HWND picker, const SYSTEMTIME& date);

// Selects the item of a drop-down list whose text holds `part` by keys; false when none has it.
bool ChooseInCombo(HWND combo, const std::string& part);

// The folder the program keeps its station list in (the user's application data).
std::string StationListPath();

}  // namespace radioprog
