// Drives the real Sonvix2.exe from outside by messages: start it, send a task or a command,
// read a control, answer a message box, close it; every wait is bounded. Used by svrun.exe
// (a console program over these calls) and by tests that run the real program.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace svrun {

// Sonvix2.exe beside the calling program.
std::string ProgramPath();

// A started program: its process and the exit code once it ended.
struct Process {
    HANDLE handle = nullptr;
    DWORD id = 0;
    bool Running() const;
    // Waits for the end; false when it still runs after the time. The exit code in *code.
    bool WaitExit(DWORD timeoutMs, DWORD* code = nullptr) const;
    void Close();
};

// Starts the program with the arguments (quoted as needed). An empty program path takes
// ProgramPath().
Process Start(const std::vector<std::string>& args, const std::string& program = {});

// The program's main window (the visible top-level window titled "Sonvix 2" that is not a
// dialog) of the process (0: any process), waiting up to the time; null when none came.
HWND WaitMainWindow(DWORD processId, DWORD timeoutMs);
// A test's bound for the program's start (its main window, its first page) and its end: only
// a hang reaches it. A start takes seconds on a quiet machine and over half a minute on one
// loaded several times over.
constexpr DWORD kProgramHangGuardMs = 180000;
// The first visible dialog ("#32770") of the process (0: any), waiting up to the time.
HWND WaitDialog(DWORD processId, DWORD timeoutMs);
// The dialog's static texts joined by "\n".
std::string DialogText(HWND dialog);
// Presses the dialog's button with that text ("&" ignored); false when it has none.
bool PressButton(HWND dialog, const std::string& button);

// Sets the check box with that text ("&" ignored); false when the dialog has none.
bool SetCheck(HWND dialog, const std::string& box, bool checked);

// The command id of a task number (its name id), 0 for a number without a name.
UINT TaskCommand(int projectType);
// Posts WM_COMMAND with the id to the main window.
bool PostCommand(HWND mainWindow, UINT id);
// The first visible descendant with the control id (depth first); null when none.
HWND FindVisibleChild(HWND parent, int id);
// The text of the first visible descendant with the control id; false when none.
bool ReadControl(HWND mainWindow, int controlId, std::string* text);
// The visible page of the right pane: the header text (control 1010) of the visible form.
std::string VisiblePageHeader(HWND mainWindow);

} // namespace svrun
