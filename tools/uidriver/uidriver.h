// UI test driver: finds windows, injects real input with SendInput, captures pixels and
// answers dialogs, for tests that meet a window as a user does.
//
// Use: link the CMake target `uidriver` and include "uidriver.h" (namespace uid).
//   HWND dlg = uid::WaitForWindow({.className = "#32770", .text = "Optionen"}, uid::kHangGuardMs);
//   uid::Click(dlg, {20, 30});                    // client point, real mouse
//   uid::Image shot = uid::CaptureWindow(dlg);    // what the screen shows
//   shot.SavePng(uid::ArtifactPath("options.png"));   // to look at it
//   uid::DialogAnswerer answerer({uid::Answer{"", "Nein"}});  // presses "Nein" in the next dialog
//   MessageBoxA(...);  answerer.Events()[0].text == the message
//   uid::UrlStub stub;  stub.Register("svtest");   // ShellExecute("svtest:x") lands in stub.Lines()
// Tests that inject input or read pixels from the screen must hold the ctest resource lock
// "desktop_input" (ctest runs tests in parallel on one X display):
//   set_tests_properties(<test> PROPERTIES RESOURCE_LOCK desktop_input)
// Every wait takes a bound in milliseconds and pumps the calling thread's messages while
// it waits, so windows of the test thread keep painting.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace uid {

// ---- waiting ---------------------------------------------------------------------------

// The bound of a wait whose length is not what the test checks: Wine starting a process,
// showing, painting or answering a window, a dialog coming up, a child program writing its
// file. Only a hang reaches it: such a step takes well under a second on a quiet machine and
// many seconds on one loaded several times over. The test's time-out ends a test that no
// longer moves, with a report on where it waits (scripts/wine-run.sh).
constexpr DWORD kHangGuardMs = 180000;

// Dispatches the calling thread's pending messages.
void Pump();
// Pumps messages for the given time.
void PumpFor(DWORD ms);
// Pumps messages until cond() is true or the time is up; returns cond()'s last answer.
bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs);

// ---- finding windows -------------------------------------------------------------------

// What a window must have to match; empty / zero fields match anything.
struct Match {
    DWORD threadId = 0;        // the window's thread
    HWND parent = nullptr;     // search the children of this window instead of top-level windows
    std::string className;     // exact class name (case-insensitive)
    std::string text;          // exact window text ("&" counts as written)
    int id = -1;               // control id (children only)
    bool visibleOnly = true;   // skip hidden windows
    bool ownProcessOnly = true;  // top-level search: windows of this process only
};

// The first window that matches now, or null.
HWND FindWindowNow(const Match& match);
// Waits for a matching window; null when none appeared within the time.
HWND WaitForWindow(const Match& match, DWORD timeoutMs);
// All windows (top-level or children of match.parent) that match now.
std::vector<HWND> FindWindows(const Match& match);

std::string WindowText(HWND wnd);
std::string ClassName(HWND wnd);
// The text with "&" mnemonic markers removed ("&&" stays one "&").
std::string StripMnemonic(const std::string& text);

// Brings a top-level window to the front and gives it the focus; true when it became
// the foreground window within the time.
bool Activate(HWND wnd, DWORD timeoutMs = kHangGuardMs);

// ---- input (real, through SendInput) ---------------------------------------------------

enum class Button { Left, Right, Middle };

// Moves the mouse to a screen point in `steps` equal moves (each followed by a short
// pause), as a user's hand would; true when the cursor arrived.
bool MoveTo(POINT screen, int steps = 1);
// The same to a point in a window's client area.
bool MoveTo(HWND wnd, POINT client, int steps = 1);
bool ButtonDown(Button button = Button::Left);
bool ButtonUp(Button button = Button::Left);
// After a press and a first move on `source`: waits until the thread of `source` runs a drag's
// loop (it holds the mouse with a window other than `source`), as a hand follows the drag's
// picture before leaving the window. On a busy machine the source may see the first moves
// late, and a gesture ended by then is no drag at all. False when no drag began in the time.
bool WaitForDragLoop(HWND source, DWORD timeoutMs = kHangGuardMs);
// Moves to the client point and clicks (down, up); double clicks twice in a row.
bool Click(HWND wnd, POINT client, Button button = Button::Left);
bool DoubleClick(HWND wnd, POINT client);
// Presses at `from`, moves to `to` in steps with the button held, releases.
bool Drag(HWND wnd, POINT from, POINT to, int steps = 8, Button button = Button::Left);
// Turns the wheel by `clicks` notches (positive: away from the user).
bool Wheel(int clicks);
// Presses and releases a virtual key, with the given modifier keys held (VK_CONTROL,
// VK_SHIFT, VK_MENU).
bool Key(WORD vk, std::initializer_list<WORD> modifiers = {});
bool KeyDown(WORD vk);
bool KeyUp(WORD vk);
// Presses a key (again: a held key repeats) and moves the mouse to the client point in one
// SendInput call, so that the move carries the key in its flags (MK_SHIFT, MK_CONTROL)
// whatever the program handles in between. Under Wine's X11 driver a key pressed through
// SendInput counts as held only until the pointer next moves (the driver sets the modifiers
// back to the X server's keyboard, where no key is down): a drag with a key held sends the
// key again with each step.
bool KeyDownAndMoveTo(WORD vk, HWND wnd, POINT client);
// Types text (code page 1252) as Unicode key events.
bool Type(const std::string& text);
// Types into a date and time picker as a user does: a click on its first field, then each
// value in turn, with the Right key between fields.
bool TypePickerFields(HWND picker, std::initializer_list<std::string> fields);

// ---- other processes' controls ---------------------------------------------------------

// Memory in another process, for the messages of its controls that take a pointer.
class Remote {
public:
    Remote(DWORD pid, size_t size);
    ~Remote();
    Remote(const Remote&) = delete;
    Remote& operator=(const Remote&) = delete;
    bool Ok() const { return m_base != nullptr; }
    char* At(size_t offset) const { return m_base + offset; }
    bool Write(size_t offset, const void* data, size_t n) const;
    bool Read(size_t offset, void* data, size_t n) const;

private:
    HANDLE m_process = nullptr;
    char* m_base = nullptr;
    size_t m_size;
};

// A list view of another process, read through a buffer in its memory.
class RemoteListView {
public:
    explicit RemoteListView(HWND list);
    HWND Window() const { return m_list; }
    int Count() const;
    std::string Cell(int row, int column) const;
    // Every row's cell of a column, one line each.
    std::string Column(int column) const;
    // The first row whose cell in `column` reads `text`; -1 when none does.
    int Find(int column, const std::string& text) const;
    // A row's rectangle (`area` as LVM_GETITEMRECT takes it), or a cell's when `column` > 0;
    // client coordinates of the list, empty when it could not be read.
    RECT ItemRect(int row, int area = LVIR_BOUNDS, int column = 0) const;
    std::vector<int> Selected() const;

private:
    static constexpr size_t kSize = 4096;
    HWND m_list;
    Remote m_remote;
};

// A tree view of another process, read through a buffer in its memory.
class RemoteTreeView {
public:
    explicit RemoteTreeView(HWND tree);
    // The text of the selected item ("" when none).
    std::string SelectedText() const;
    // An item's text ("" when none).
    std::string Text(HTREEITEM item) const;
    // The first item shown (its parents open) whose text contains `part`; null when none.
    HTREEITEM FindShown(const std::string& part) const;
    // An item's text rectangle in the tree's client coordinates (empty when not shown).
    RECT ItemRect(HTREEITEM item) const;

private:
    static constexpr size_t kSize = 2048;
    HWND m_tree;
    Remote m_remote;
};

// The rectangle (client coordinates of its toolbar) of the toolbar button whose tool tip
// reads `tip`. The tool tip controls of process `pid` list every button with its rectangle
// and text, also while no tip shows; only buttons of the toolbars in `bars` count. *bar (when
// given) gets the button's toolbar. Empty when no such button is there.
RECT ToolbarButton(DWORD pid, const std::vector<HWND>& bars, const std::string& tip, HWND* bar = nullptr);

// ---- pixels ----------------------------------------------------------------------------

using Rgb = uint32_t;  // 0x00RRGGBB
constexpr Rgb MakeRgb(int r, int g, int b) { return Rgb((r & 255) << 16 | (g & 255) << 8 | (b & 255)); }
inline int Red(Rgb c) { return int(c >> 16 & 255); }
inline int Green(Rgb c) { return int(c >> 8 & 255); }
inline int Blue(Rgb c) { return int(c & 255); }
inline Rgb FromColorRef(COLORREF c) { return MakeRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
// Each channel within `tolerance`.
bool Near(Rgb a, Rgb b, int tolerance = 0);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // top row first

    bool Empty() const { return pixels.empty(); }
    Rgb At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // Pixels in the rectangle (clipped to the image) near the colour.
    int Count(Rgb colour, int tolerance = 0, const RECT* area = nullptr) const;
    // Bounding box of the pixels that are not near `background`; empty when none.
    RECT InkBounds(Rgb background, int tolerance = 0, const RECT* area = nullptr) const;
    // The most frequent colour in the rectangle.
    Rgb Dominant(const RECT* area = nullptr) const;
    // Writes a PNG (to look at with an image viewer); true on success.
    bool SavePng(const std::string& path) const;
};

// What the screen shows of the window's client area (or the whole window).
Image CaptureWindow(HWND wnd, bool clientOnly = true);
Image CaptureScreen();
// Copies a device context's area (for example a memory DC a control painted into).
Image CaptureDC(HDC dc, const RECT& area);
// Path for a file a test leaves to be looked at: $SV_BINARY_DIR/artifacts/<name>, or the
// temporary folder when the variable is not set (a Unix path is mapped through Wine).
std::string ArtifactPath(const std::string& name);

// ---- dialogs ---------------------------------------------------------------------------

// What the answerer saw in a dialog and what it did.
struct DialogEvent {
    HWND wnd = nullptr;
    std::string caption;
    std::string text;                  // the static texts, joined by "\n"
    std::vector<std::string> buttons;  // button texts without "&"
    std::string pressed;               // the button it pressed; empty when none matched
    bool fileDialog = false;
};

// One scripted answer: for the next dialog whose caption contains `caption` (empty: any),
// put `fileName` into a file dialog's name field (when not empty), then press the button
// whose text (without "&") equals `button`. An empty `button` only records the dialog.
struct Answer {
    std::string caption;
    std::string button;
    std::string fileName;
};

// A thread that watches this process's dialogs (class "#32770") and answers them in
// script order. Dialogs it has no answer for are recorded and left open. A dialog that is
// due an answer but does not show the button (or the file name field) yet is looked at again
// on the next rounds, for up to 15 s, before it counts as seen without an answer: under load
// a dialog can be visible before all its controls are there.
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::vector<Answer> script);
    ~DialogAnswerer();  // stops and joins the thread
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    std::vector<DialogEvent> Events() const;
    // Waits until at least `count` dialogs were seen (answered or not).
    bool WaitForEvents(size_t count, DWORD timeoutMs) const;

private:
    void Run();
    bool Handle(HWND dlg);

    std::vector<Answer> m_script;
    size_t m_next = 0;
    std::vector<HWND> m_seen;
    std::map<HWND, DWORD> m_firstSeen;  // dialogs whose answer waits for their controls
    std::vector<DialogEvent> m_events;
    mutable std::mutex m_lock;
    HANDLE m_stop = nullptr;
    std::atomic<bool> m_ended{false};  // the thread is through its last look at the dialogs
    std::thread m_thread;
};

// Reads a dialog as the answerer does (caption, static texts, buttons).
DialogEvent ReadDialog(HWND dlg);

// ---- command-line stub -----------------------------------------------------------------

// The stub program (urlstub.exe beside the test program) appends "<command line>\t<working
// folder>\n" to the file named by SV_URLSTUB_LOG. This object sets that variable for this
// process (so ShellExecute's children inherit it), registers the stub in
// HKCU\Software\Classes (and, where the classes root does not show per-user classes, as
// under Wine, in HKLM\Software\Classes) and, when it goes, puts back what was there before
// (a key it made is removed, a value it changed gets its old text again): a scheme or file
// type the system had ("http", ".chm") is the system's again for the next test.
class UrlStub {
public:
    UrlStub();
    ~UrlStub();
    UrlStub(const UrlStub&) = delete;
    UrlStub& operator=(const UrlStub&) = delete;

    // A URL scheme ("svtest", "http", "mailto"): scheme:... opens the stub.
    bool RegisterScheme(const std::string& scheme);
    // A file type (".svx"): opening such a file opens the stub.
    bool RegisterFileType(const std::string& extension);
    const std::string& LogPath() const { return m_log; }
    std::string StubPath() const;
    // The logged lines (command line and folder split at the tab).
    struct Entry {
        std::string commandLine;
        std::string folder;
    };
    std::vector<Entry> Entries() const;
    // Waits until the log holds at least `count` entries.
    bool WaitForEntries(size_t count, DWORD timeoutMs) const;

private:
    // Writes the default values of keys below Software\Classes (parents first) and checks
    // that the classes root shows the last one at `probe`.
    bool Register(const std::vector<std::pair<std::string, std::string>>& defaults, const std::string& probe);
    // Writes one text value below <root>\Software\Classes, first noting what was there.
    bool Write(HKEY root, const std::string& sub, const char* name, const std::string& value);

    // A value written, with what its key and the value were before.
    struct Written {
        HKEY root;
        std::string sub;       // the key below <root>\Software\Classes
        std::string name;      // the value's name, "" for the default value
        bool keyExisted;
        bool valueExisted;
        std::string before;
    };
    std::string m_log;
    std::vector<Written> m_written;   // in the order written
};

}  // namespace uid
