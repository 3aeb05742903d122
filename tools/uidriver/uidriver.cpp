// UI test driver (see uidriver.h).
#include "uidriver.h"

#include <commctrl.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

namespace uid {

// ---- waiting ---------------------------------------------------------------------------

void Pump()
{
    MSG msg;
    // PeekMessageA also delivers messages that other threads have sent to this thread's windows,
    // so pumping answers them even when nothing is queued.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Pumps at least once, even for 0 ms. The last call takes in what arrived during the final wait.
void PumpFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    do {
        Pump();
        // Sleeps until input arrives, but at most 10 ms, so the end time is still noticed when
        // nothing happens.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
    Pump();
}

// Calls the condition on the caller's thread, after each round of pumping, so it may look at
// windows of this thread. It can be called many times and has to bear that.
bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        Pump();
        if (cond())
            return true;
        // The unsigned difference survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 it is
        // 32. At the end the condition gets one last chance.
        if (GetTickCount() - start >= timeoutMs)
            return cond();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// ---- finding windows -------------------------------------------------------------------

std::string WindowText(HWND wnd)
{
    // Longer texts are cut at 1023 characters. For a control in another process GetWindowTextA
    // does not fetch the text, so an edit field there cannot be read this way.
    char text[1024] = "";
    GetWindowTextA(wnd, text, sizeof text);
    return text;
}

std::string ClassName(HWND wnd)
{
    char name[256] = "";
    GetClassNameA(wnd, name, sizeof name);
    return name;
}

// Gives a caption as the user sees it: "&Weiter" becomes "Weiter" and "A && B" becomes "A & B". A
// single ampersand at the end is dropped.
std::string StripMnemonic(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                out += '&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

namespace {

// A criterion counts only when it is set: an empty class or text, thread 0 and a negative id let
// every window through. Those that are set must all hold.
bool Matches(HWND wnd, const Match& m)
{
    if (m.visibleOnly && !IsWindowVisible(wnd))
        return false;
    DWORD pid = 0;
    const DWORD tid = GetWindowThreadProcessId(wnd, &pid);
    if (m.threadId && tid != m.threadId)
        return false;
    // With a parent given, the search already stays below that window, so the process is not
    // compared; this lets a test look into another program's window.
    if (!m.parent && m.ownProcessOnly && pid != GetCurrentProcessId())
        return false;
    // Window class names ignore case, so the comparison does too. The text below has to match
    // exactly.
    if (!m.className.empty() && lstrcmpiA(ClassName(wnd).c_str(), m.className.c_str()) != 0)
        return false;
    if (m.id >= 0 && GetDlgCtrlID(wnd) != m.id)
        return false;
    if (!m.text.empty() && WindowText(wnd) != m.text)
        return false;
    return true;
}

// Passed through the LPARAM of the enumeration. It only points to the caller's match, which is
// enough because the enumeration ends before FindWindows returns.
struct Search {
    const Match* match;
    std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND wnd, LPARAM param)
{
    auto* s = reinterpret_cast<Search*>(param);
    if (Matches(wnd, *s->match))
        s->found.push_back(wnd);
    // TRUE keeps the enumeration going, so every match is collected and not just the first.
    return TRUE;
}

}  // namespace

std::vector<HWND> FindWindows(const Match& match)
{
    Search s{&match, {}};
    // With a parent, EnumChildWindows visits its descendants at every depth; without one, only
    // top-level windows are looked at.
    if (match.parent)
        EnumChildWindows(match.parent, Collect, LPARAM(&s));
    else
        EnumWindows(Collect, LPARAM(&s));
    return s.found;
}

HWND FindWindowNow(const Match& match)
{
    auto all = FindWindows(match);
    return all.empty() ? nullptr : all.front();
}

// Each try overwrites the result, so after a timeout it is null from the last search. Pumping
// between tries lets a window of this thread appear meanwhile.
HWND WaitForWindow(const Match& match, DWORD timeoutMs)
{
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindWindowNow(match)) != nullptr; }, timeoutMs);
    return found;
}

namespace {

// The window the test last brought to the front: keys are meant for its program.
std::atomic<HWND> g_activated{nullptr};

DWORD ProcessOf(HWND wnd)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    return pid;
}

// Keys reach the foreground window. Tests run side by side on one desktop, and a window
// another test shows meanwhile takes the front: before a key goes out, a foreground window
// of neither this program nor the one the test activated gives the front back.
void KeepForeground()
{
    HWND mine = g_activated.load();
    // Before the first Activate, or once that window is destroyed, there is nothing to bring back
    // and the front stays as it is.
    if (!mine || !IsWindow(mine))
        return;
    HWND front = GetForegroundWindow();
    if (front) {
        const DWORD pid = ProcessOf(front);
        // A dialog opened by this program or by the tested one may hold the front, since the keys
        // can be meant for it.
        if (pid == GetCurrentProcessId() || pid == ProcessOf(mine))
            return;
    }
    SetForegroundWindow(mine);
    const DWORD start = GetTickCount();
    // Gives up after 2 seconds without telling the caller; the key is then sent to whatever window
    // is in front.
    while (GetForegroundWindow() != mine && GetTickCount() - start < 2000)
        Sleep(10);
}

}  // namespace

// Accepts a child control too: its top-level window is the one brought to the front. That window
// is remembered for KeepForeground, which checks it before keys go out. The result says whether it
// held the front within the timeout.
bool Activate(HWND wnd, DWORD timeoutMs)
{
    HWND top = GetAncestor(wnd, GA_ROOT);
    g_activated = top;
    ShowWindow(top, SW_SHOW);
    SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Another test's window shown in the same moment can take the front again: ask anew
    // until this one holds it.
    DWORD asked = GetTickCount() - 1000;
    return WaitUntil(
        [&] {
            if (GetForegroundWindow() == top)
                return true;
            // The start value lies 1000 ms back, so the first check asks at once and later ones at
            // most every 250 ms.
            if (GetTickCount() - asked >= 250) {
                SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                SetForegroundWindow(top);
                asked = GetTickCount();
            }
            return false;
        },
        timeoutMs);
}

// ---- input -----------------------------------------------------------------------------

namespace {

// SendInput returns how many events it inserted; fewer than given counts as failure. Events passed
// in one call are not mixed with other input.
bool Send(INPUT* inputs, UINT count)
{
    return SendInput(count, inputs, sizeof(INPUT)) == count;
}

// Absolute mouse coordinates run 0..65535 over the primary screen.
LONG Normalise(LONG v, int extent)
{
    // Avoids the division by zero that an extent of 1 would bring.
    if (extent <= 1)
        return 0;
    // The last pixel has to land on 65535, hence the division by extent - 1; half of that is added
    // for rounding. With 1024 pixels, 1023 gives 65535 and 1 gives 66046 / 1023 = 64. The 64-bit
    // product leaves room for large coordinates.
    return LONG((LONGLONG(v) * 65535 + (extent - 1) / 2) / (extent - 1));
}

DWORD DownFlag(Button b)
{
    return b == Button::Left ? MOUSEEVENTF_LEFTDOWN : b == Button::Right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_MIDDLEDOWN;
}

DWORD UpFlag(Button b)
{
    return b == Button::Left ? MOUSEEVENTF_LEFTUP : b == Button::Right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_MIDDLEUP;
}

// Sends an event without coordinates, so it happens where the pointer is. The short pumping
// afterwards lets windows of this thread take it in.
bool MouseEvent(DWORD flags, DWORD data = 0)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    in.mi.mouseData = data;
    const bool ok = Send(&in, 1);
    PumpFor(15);
    return ok;
}

// An absolute move of the pointer to a screen point, as SendInput takes it.
INPUT MoveInput(POINT screen)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = Normalise(screen.x, GetSystemMetrics(SM_CXSCREEN));
    in.mi.dy = Normalise(screen.y, GetSystemMetrics(SM_CYSCREEN));
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return in;
}

// Where the driver last put the pointer. A mouse's press and release happen where the
// pointer is and carry that place, so a window that meanwhile took a late, stale move
// still sees the button go down and up on the point the user pressed. The place is the
// one the driver moved to, not GetCursorPos: right after such a stale move the cursor
// reads as the old place for a while, though the pointer on the screen never left.
std::atomic<long long> g_pointer{-1};

// Packs both coordinates into one number so that a single atomic store covers them: x 37 and y 23
// give 23 * 65536 + 37 = 1507365. The result is never negative, which keeps -1 free as the mark
// for a pointer not placed yet.
void PlacePointer(POINT screen)
{
    g_pointer = (static_cast<long long>(static_cast<unsigned short>(screen.y)) << 16) |
                static_cast<unsigned short>(screen.x);
}

POINT PointerPlace()
{
    const long long packed = g_pointer.load();
    POINT place{};
    if (packed < 0) {
        GetCursorPos(&place);  // not moved by the driver yet: wherever the cursor is
        return place;
    }
    // The cast to short brings back the sign that packing removed: 0xFFFB is -5 again.
    place.x = static_cast<short>(packed & 0xffff);
    place.y = static_cast<short>((packed >> 16) & 0xffff);
    return place;
}

// A press or release with the pointer's place, as a mouse sends it.
INPUT ButtonInput(DWORD buttonFlag)
{
    // The flags for an absolute move stay set and the button is added, so one event carries both
    // place and press.
    INPUT in = MoveInput(PointerPlace());
    in.mi.dwFlags |= buttonFlag;
    return in;
}

bool ButtonEvent(DWORD buttonFlag)
{
    INPUT in = ButtonInput(buttonFlag);
    const bool ok = Send(&in, 1);
    PumpFor(15);
    return ok;
}

// Waits for the exact pixel, pumping meanwhile. It fails when something else moves the pointer
// away and it does not come back within the guard time.
bool CursorArrives(POINT screen)
{
    return WaitUntil(
        [&] {
            POINT now{};
            GetCursorPos(&now);
            return now.x == screen.x && now.y == screen.y;
        },
        kHangGuardMs);  // a busy machine may take seconds to move the cursor
}

}  // namespace

// Moves in equal parts from where the cursor is now. From 10 to 210 in 10 steps the x values are
// 30, 50 and so on; the last step lands exactly on the target whatever the rounding before. Fewer
// than one step counts as one.
bool MoveTo(POINT screen, int steps)
{
    POINT from{};
    GetCursorPos(&from);
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        INPUT in = MoveInput({from.x + (screen.x - from.x) * i / steps, from.y + (screen.y - from.y) * i / steps});
        if (!Send(&in, 1))
            return false;
        PumpFor(steps > 1 ? 10 : 15);
    }
    // Stored only after every move was sent, and before the wait, because a following ButtonDown
    // or ButtonUp takes its place from here.
    PlacePointer(screen);
    return CursorArrives(screen);
}

bool MoveTo(HWND wnd, POINT client, int steps)
{
    POINT screen = client;
    // Converted once at the start; a window that moves during the steps is not followed.
    ClientToScreen(wnd, &screen);
    return MoveTo(screen, steps);
}

bool ButtonDown(Button button) { return ButtonEvent(DownFlag(button)); }
bool ButtonUp(Button button) { return ButtonEvent(UpFlag(button)); }

bool Click(HWND wnd, POINT client, Button button)
{
    // Each part runs only if the one before succeeded, so nothing is pressed when the pointer did
    // not arrive.
    return MoveTo(wnd, client) && ButtonDown(button) && ButtonUp(button);
}

bool DoubleClick(HWND wnd, POINT client)
{
    if (!MoveTo(wnd, client))
        return false;
    // The four button events in one call, stamped with one time: however busy the machine,
    // the second press falls within the double-click time of the first.
    INPUT in[4] = {};
    const DWORD now = GetTickCount();
    // Even entries press and odd ones release, which gives down, up, down, up on the point MoveTo
    // has just stored.
    for (int i = 0; i < 4; ++i) {
        in[i] = ButtonInput(i % 2 ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN);
        in[i].mi.time = now;
    }
    const bool ok = Send(in, 4);
    PumpFor(15);
    return ok;
}

bool Drag(HWND wnd, POINT from, POINT to, int steps, Button button)
{
    if (!MoveTo(wnd, from) || !ButtonDown(button))
        return false;
    // The button is released even when the move failed; otherwise it would stay down for whatever
    // input follows.
    const bool moved = MoveTo(wnd, to, steps);
    return ButtonUp(button) && moved;
}

// Positive turns away from the user, negative towards them. The cast keeps the bits of a negative
// distance: -2 notches are -240, sent as 0xFFFFFF10. No place is given, so the pointer has to be
// moved first.
bool Wheel(int clicks)
{
    return MouseEvent(MOUSEEVENTF_WHEEL, DWORD(clicks * WHEEL_DELTA));
}

namespace {

bool IsModifier(WORD vk)
{
    switch (vk) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
    case VK_MENU: case VK_LMENU: case VK_RMENU:
        return true;
    default:
        return false;
    }
}

// Sends the press with virtual key and scan code and does not look at the front window; KeyDown
// does that before its first call.
bool SendKeyDown(WORD vk)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = WORD(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    const bool ok = Send(&in, 1);
    PumpFor(10);
    return ok;
}

// The front window's program has taken in what waits for it, the window system's focus
// events of a change of the front window included (a round trip to it, a moment for the X
// server's answer, another round trip).
void LetFrontSettle()
{
    for (int i = 0; i < 2; ++i) {
        HWND front = GetForegroundWindow();
        DWORD_PTR result = 0;
        // WM_NULL does nothing, but its answer shows that the window's thread is handling
        // messages. A window of this process gets none, since the pumping below serves this
        // thread's windows. A hung program costs at most about a second per round.
        if (front && ProcessOf(front) != GetCurrentProcessId())
            SendMessageTimeoutA(front, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result);
        if (i == 0)
            PumpFor(10);
    }
}

}  // namespace

// Leaves the key down, so the caller has to pair it with KeyUp. An ordinary key is done once it is
// sent; a modifier is also checked to be held, since the next key depends on it.
bool KeyDown(WORD vk)
{
    KeepForeground();
    if (!SendKeyDown(vk))
        return false;
    if (!IsModifier(vk))
        return true;
    // Wine's X11 driver sets the modifier keys back to the X server's keyboard (where no key
    // is down) when a window of the program takes the X focus: a modifier pressed while the
    // front window's change is still on its way would be gone before the key it goes with.
    // Pressed again until it stays.
    for (int tries = 0; tries < 5; ++tries) {
        LetFrontSettle();
        // The high bit says that the key is down at this moment.
        if (GetAsyncKeyState(vk) & 0x8000)
            return true;
        if (!SendKeyDown(vk))
            return false;
    }
    // The press after the fifth look has not been checked yet, so the result comes from the key's
    // state and not from the sending.
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

// Takes a drag as begun when the source's thread has given the mouse capture to a window other
// than the source. Capture by the source itself does not count. It sleeps without pumping, so
// windows of the calling thread handle no messages meanwhile, and an invalid source ends in the
// timeout.
bool WaitForDragLoop(HWND source, DWORD timeoutMs)
{
    const DWORD thread = GetWindowThreadProcessId(source, nullptr);
    const DWORD start = GetTickCount();
    for (;;) {
        GUITHREADINFO info{sizeof info};
        if (thread && GetGUIThreadInfo(thread, &info) && info.hwndCapture && info.hwndCapture != source)
            return true;
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(10);
    }
}

// Unlike KeyDown it does not look at the front window first: the release goes out in any case, so
// no key is left held.
bool KeyUp(WORD vk)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = WORD(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = KEYEVENTF_KEYUP;
    const bool ok = Send(&in, 1);
    PumpFor(10);
    return ok;
}

// Key and move go out in one SendInput call, so no other input falls between them. The key stays
// down afterwards, also when the pointer fails to arrive, and the caller has to release it.
bool KeyDownAndMoveTo(WORD vk, HWND wnd, POINT client)
{
    KeepForeground();
    POINT screen = client;
    ClientToScreen(wnd, &screen);
    INPUT in[2] = {};
    in[0].type = INPUT_KEYBOARD;
    in[0].ki.wVk = vk;
    in[0].ki.wScan = WORD(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    in[1] = MoveInput(screen);
    if (!Send(in, 2))
        return false;
    // The combined call bypasses MoveTo, so the place is stored here for later button events.
    PlacePointer(screen);
    PumpFor(15);
    return CursorArrives(screen);
}

// Presses the modifiers in the given order, then the key, and releases everything in reverse. The
// result is false as soon as one part failed.
bool Key(WORD vk, std::initializer_list<WORD> modifiers)
{
    bool ok = true;
    // The call stands before "&& ok" on purpose: it runs even after a failure, so each modifier
    // gets its press and later its release.
    for (WORD m : modifiers)
        ok = KeyDown(m) && ok;
    // A modifier let go by a focus change while the next one was pressed goes down again.
    for (WORD m : modifiers)
        if (!(GetAsyncKeyState(m) & 0x8000))
            ok = KeyDown(m) && ok;
    ok = KeyDown(vk) && ok;
    ok = KeyUp(vk) && ok;
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        ok = KeyUp(*it) && ok;
    return ok;
}

// Sends characters and not keys, so neither the keyboard layout nor Shift matters. The text is
// read as code page 1252: the byte 0xFC goes out as U+00FC.
bool Type(const std::string& text)
{
    wchar_t wide[1024];
    const int n = MultiByteToWideChar(1252, 0, text.data(), int(text.size()), wide, 1024);
    for (int i = 0; i < n; ++i) {
        // Checked before each character, because another test's window can take the front in the
        // middle of a text.
        KeepForeground();
        INPUT in[2]{};
        // Round 0 is the press and round 1 the release of the same character.
        for (int k = 0; k < 2; ++k) {
            in[k].type = INPUT_KEYBOARD;
            in[k].ki.wScan = WORD(wide[i]);
            in[k].ki.dwFlags = KEYEVENTF_UNICODE | (k ? KEYEVENTF_KEYUP : 0);
        }
        if (!Send(in, 2))
            return false;
        PumpFor(5);
    }
    return true;
}

// Fills a date or time picker field by field. The click near the left edge, at half height, puts
// the caret into the first field, and the right arrow goes on to the next. The fields therefore
// have to be given in the order the picker shows them.
bool TypePickerFields(HWND picker, std::initializer_list<std::string> fields)
{
    RECT rc{};
    GetClientRect(picker, &rc);
    if (!Click(picker, POINT{6, (rc.top + rc.bottom) / 2}))
        return false;
    bool first = true;
    for (const std::string& field : fields) {
        if (!first && !Key(VK_RIGHT))
            return false;
        first = false;
        if (!Type(field))
            return false;
    }
    return true;
}

// ---- other processes' controls ---------------------------------------------------------

Remote::Remote(DWORD pid, size_t size) : m_size(size)
{
    // Messages of the common controls carry plain pointers, which are valid only in the control's
    // own process. The buffer is therefore allocated there. When opening or allocating fails there
    // is no base address, and Write and Read return false.
    m_process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (m_process != nullptr)
        m_base = static_cast<char*>(VirtualAllocEx(m_process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

Remote::~Remote()
{
    // The memory is released through the process handle, so it goes before the handle is closed.
    if (m_base != nullptr)
        VirtualFreeEx(m_process, m_base, 0, MEM_RELEASE);
    if (m_process != nullptr)
        CloseHandle(m_process);
}

// Refuses a range that would reach past the allocated block: with a size of 1024, offset 512 takes
// at most 512 bytes.
bool Remote::Write(size_t offset, const void* data, size_t n) const
{
    return m_base != nullptr && offset + n <= m_size && WriteProcessMemory(m_process, At(offset), data, n, nullptr);
}

bool Remote::Read(size_t offset, void* data, size_t n) const
{
    return m_base != nullptr && offset + n <= m_size && ReadProcessMemory(m_process, At(offset), data, n, nullptr);
}

namespace {

DWORD ProcessOfWindow(HWND wnd)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    return pid;
}

// The control's answer, or 0 when it gave none (its program hangs).
LRESULT Ask(HWND wnd, UINT msg, WPARAM wp = 0, LPARAM lp = 0)
{
    DWORD_PTR result = 0;
    // An answer of 0 and no answer look the same to the caller. A hung program ends the wait early
    // through SMTO_ABORTIFHUNG.
    return SendMessageTimeoutA(wnd, msg, wp, lp, SMTO_ABORTIFHUNG, kHangGuardMs, &result) ? LRESULT(result) : 0;
}

}  // namespace

// The buffer lives in the process that owns the list and is reused by each call, so a call
// overwrites what the one before left there.
RemoteListView::RemoteListView(HWND list) : m_list(list), m_remote(ProcessOfWindow(list), kSize) {}

int RemoteListView::Count() const { return int(Ask(m_list, LVM_GETITEMCOUNT)); }

// Puts the request at the start of the remote buffer and has the control write the text right
// behind it. The structure has this program's layout, so the other process needs the same pointer
// size. Failure and an empty cell both give an empty string.
std::string RemoteListView::Cell(int row, int column) const
{
    LVITEMA item{};
    item.iSubItem = column;
    // An address in the other process; here it is only passed on and not followed.
    item.pszText = m_remote.At(sizeof item);
    item.cchTextMax = int(kSize - sizeof item);
    if (!m_remote.Write(0, &item, sizeof item))
        return {};
    const int n = int(Ask(m_list, LVM_GETITEMTEXTA, WPARAM(row), LPARAM(m_remote.At(0))));
    // The answer is the number of characters without the closing zero, so exactly that many bytes
    // are read back.
    std::string text(size_t(n > 0 ? n : 0), '\0');
    if (n > 0 && !m_remote.Read(sizeof item, text.data(), text.size()))
        return {};
    return text;
}

std::string RemoteListView::Column(int column) const
{
    std::string all;
    for (int row = 0, n = Count(); row < n; ++row)
        all += Cell(row, column) + "\n";
    return all;
}

// The first row whose cell equals the whole text, or -1. Each row costs a round trip to the other
// process.
int RemoteListView::Find(int column, const std::string& text) const
{
    for (int row = 0, n = Count(); row < n; ++row)
        if (Cell(row, column) == text)
            return row;
    return -1;
}

RECT RemoteListView::ItemRect(int row, int area, int column) const
{
    // The control reads its request out of the rectangle: the wanted part stands in left and, for
    // a subitem, the column in top. The same memory then takes the result, in the list's client
    // coordinates.
    RECT rc{area, column, 0, 0};
    const UINT msg = column > 0 ? LVM_GETSUBITEMRECT : LVM_GETITEMRECT;
    if (!m_remote.Write(0, &rc, sizeof rc) || !Ask(m_list, msg, WPARAM(row), LPARAM(m_remote.At(0))) ||
        !m_remote.Read(0, &rc, sizeof rc))
        return RECT{};
    return rc;
}

std::vector<int> RemoteListView::Selected() const
{
    std::vector<int> rows;
    // The search begins after the given row, so -1 starts before the first one, and -1 comes back
    // when no selected row is left.
    for (int r = int(Ask(m_list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); r >= 0;
         r = int(Ask(m_list, LVM_GETNEXTITEM, WPARAM(r), LVNI_SELECTED)))
        rows.push_back(r);
    return rows;
}

RemoteTreeView::RemoteTreeView(HWND tree) : m_tree(tree), m_remote(ProcessOfWindow(tree), kSize) {}

std::string RemoteTreeView::SelectedText() const
{
    // The caret item is the tree's selected one. Without a selection the handle is null and Text
    // gives an empty string.
    return Text(reinterpret_cast<HTREEITEM>(Ask(m_tree, TVM_GETNEXTITEM, TVGN_CARET)));
}

// Goes through the tree level by level, so an item nearer the root wins over a deeper one.
// Children of closed items are not looked at, and part may stand anywhere in the text.
HTREEITEM RemoteTreeView::FindShown(const std::string& part) const
{
    // The shown items are the root's and, below each open item, its children.
    std::vector<HTREEITEM> pending;
    for (auto h = reinterpret_cast<HTREEITEM>(Ask(m_tree, TVM_GETNEXTITEM, TVGN_ROOT)); h;
         h = reinterpret_cast<HTREEITEM>(Ask(m_tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(h))))
        pending.push_back(h);
    // An index and not an iterator, since the vector grows inside the loop. The bound of 10000
    // ends the search in a very large tree.
    for (size_t i = 0; i < pending.size() && i < 10000; ++i) {
        HTREEITEM h = pending[i];
        if (Text(h).find(part) != std::string::npos)
            return h;
        if (Ask(m_tree, TVM_GETITEMSTATE, WPARAM(h), TVIS_EXPANDED) & TVIS_EXPANDED)
            for (auto c = reinterpret_cast<HTREEITEM>(Ask(m_tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(h))); c;
                 c = reinterpret_cast<HTREEITEM>(Ask(m_tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(c))))
                pending.push_back(c);
    }
    return nullptr;
}

RECT RemoteTreeView::ItemRect(HTREEITEM item) const
{
    RECT rc{};
    std::memcpy(&rc, &item, sizeof item);  // the item goes in where the rectangle comes out
    // TRUE asks for the rectangle of the text alone and not the whole line. An item that is not
    // visible has none, and the result is then empty.
    if (!item || !m_remote.Write(0, &rc, sizeof rc) || !Ask(m_tree, TVM_GETITEMRECT, TRUE, LPARAM(m_remote.At(0))) ||
        !m_remote.Read(0, &rc, sizeof rc))
        return RECT{};
    return rc;
}

std::string RemoteTreeView::Text(HTREEITEM item) const
{
    if (!item)
        return {};
    TVITEMA tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = m_remote.At(sizeof tv);
    // One byte less than there is room for. The local text starts zeroed and the same number of
    // bytes is read back, so it stays terminated.
    tv.cchTextMax = int(kSize - sizeof tv - 1);
    char text[kSize] = "";
    if (!m_remote.Write(0, &tv, sizeof tv) || !Ask(m_tree, TVM_GETITEMA, 0, LPARAM(m_remote.At(0))) ||
        !m_remote.Read(sizeof tv, text, kSize - sizeof tv - 1))
        return {};
    return text;
}

// Finds a toolbar button by its tool tip. Each tip window of the process lists its tools, and a
// tool names the window it belongs to and the button's rectangle. The result is in that bar's
// client coordinates. Without a match it is empty and the bar pointer is left untouched.
RECT ToolbarButton(DWORD pid, const std::vector<HWND>& bars, const std::string& tip, HWND* bar)
{
    RECT found{};
    Remote remote(pid, 1024);
    // Tool tip windows are hidden while no tip shows: every top-level window is looked at.
    std::vector<HWND> tips;
    for (HWND wnd : FindWindows({.className = TOOLTIPS_CLASSA, .visibleOnly = false, .ownProcessOnly = false}))
        if (ProcessOf(wnd) == pid)
            tips.push_back(wnd);
    for (HWND tipWnd : tips) {
        DWORD_PTR count = 0;
        if (!SendMessageTimeoutA(tipWnd, TTM_GETTOOLCOUNT, 0, 0, SMTO_ABORTIFHUNG, kHangGuardMs, &count))
            continue;
        for (int i = 0; i < int(count); ++i) {
            TTTOOLINFOA ti{};
            ti.cbSize = sizeof ti;
            // The structure lies at offset 0 and its text at 512 of the 1024 bytes. It is filled
            // anew for each tool, because reading the answer back overwrites it.
            ti.lpszText = remote.At(512);
            char text[256] = "";
            DWORD_PTR ok = 0;
            // The remote text is cleared first, else a tool without a text would show the one of
            // the tool before.
            if (!remote.Write(0, &ti, sizeof ti) || !remote.Write(512, text, sizeof text) ||
                !SendMessageTimeoutA(tipWnd, TTM_ENUMTOOLSA, WPARAM(i), LPARAM(remote.At(0)), SMTO_ABORTIFHUNG,
                                     kHangGuardMs, &ok) ||
                !ok || !remote.Read(0, &ti, sizeof ti) || !remote.Read(512, text, sizeof text - 1))
                continue;
            // Where TTF_IDISHWND is set the tool is a whole window and its rectangle does not
            // describe a button, so such tools are passed over.
            if (std::find(bars.begin(), bars.end(), ti.hwnd) != bars.end() && !(ti.uFlags & TTF_IDISHWND) && tip == text) {
                if (bar)
                    *bar = ti.hwnd;
                return ti.rect;
            }
        }
    }
    return found;
}

// ---- pixels ----------------------------------------------------------------------------

bool Near(Rgb a, Rgb b, int tolerance)
{
    // Each channel is compared by itself: with a tolerance of 2, a difference of 2 in all three
    // still passes and 3 in one fails. A tolerance of 0 asks for the exact colour.
    return std::abs(Red(a) - Red(b)) <= tolerance && std::abs(Green(a) - Green(b)) <= tolerance &&
           std::abs(Blue(a) - Blue(b)) <= tolerance;
}

namespace {

// Cuts the area to the image, so the loops of the callers stay inside the pixels. An area wholly
// outside gives right below left or bottom below top, and those loops do nothing.
RECT Clip(const Image& img, const RECT* area)
{
    RECT r{0, 0, img.width, img.height};
    if (area) {
        r.left = std::max(r.left, area->left);
        r.top = std::max(r.top, area->top);
        r.right = std::min(r.right, area->right);
        r.bottom = std::min(r.bottom, area->bottom);
    }
    return r;
}

}  // namespace

int Image::Count(Rgb colour, int tolerance, const RECT* area) const
{
    const RECT r = Clip(*this, area);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += Near(At(x, y), colour, tolerance);
    return n;
}

// The smallest rectangle around the pixels that differ from the background. Right and bottom are
// exclusive: a single pixel at 3,4 gives 3,4,4,5.
RECT Image::InkBounds(Rgb background, int tolerance, const RECT* area) const
{
    const RECT r = Clip(*this, area);
    RECT ink{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (!Near(At(x, y), background, tolerance)) {
                ink.left = std::min<LONG>(ink.left, x);
                ink.top = std::min<LONG>(ink.top, y);
                ink.right = std::max<LONG>(ink.right, x + 1);
                ink.bottom = std::max<LONG>(ink.bottom, y + 1);
            }
    // The start value is still there, so no pixel differed.
    if (ink.left == LONG_MAX)
        return RECT{0, 0, 0, 0};
    return ink;
}

Rgb Image::Dominant(const RECT* area) const
{
    const RECT r = Clip(*this, area);
    std::map<Rgb, int> counts;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            ++counts[At(x, y)];
    Rgb best = 0;
    int most = -1;
    // The map runs in rising colour order and only a larger count replaces the best, so the lower
    // value wins a tie. An empty area gives 0.
    for (auto& [c, n] : counts)
        if (n > most)
            best = c, most = n;
    return best;
}

namespace {

// PNG stores numbers with the highest byte first: 300 is written as 0, 0, 1, 44.
void PutBE32(std::string& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out += char(v >> s & 255);
}

// The length counts the data alone, while the checksum covers the kind and the data. The kind has
// to be four characters long.
void Chunk(std::string& out, const char* kind, const std::string& data)
{
    PutBE32(out, uint32_t(data.size()));
    std::string body = std::string(kind, 4) + data;
    out += body;
    PutBE32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

bool Image::SavePng(const std::string& path) const
{
    if (Empty())
        return false;
    std::string raw;
    // A row has three bytes per pixel and one filter byte: an image of 2 by 2 takes 14 bytes.
    raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        // PNG wants a filter type before each row; 0 means that the bytes are stored as they are.
        raw += '\0';
        for (int x = 0; x < width; ++x) {
            const Rgb c = At(x, y);
            raw += char(Red(c)), raw += char(Green(c)), raw += char(Blue(c));
        }
    }
    // The upper bound for the packed data. compress2 replaces it with the true length, to which
    // the string is then cut.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::string png("\x89PNG\r\n\x1a\n", 8), ihdr;
    PutBE32(ihdr, uint32_t(width));
    PutBE32(ihdr, uint32_t(height));
    // The explicit length is needed because the text contains zero bytes, which would otherwise
    // end it.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as failure; the file stays behind as it is then.
    const bool ok = WriteFile(f, png.data(), DWORD(png.size()), &written, nullptr) && written == png.size();
    CloseHandle(f);
    return ok;
}

// Copies the area, given in the device context's coordinates, into a bitmap whose memory can be
// read directly. An area without size, or a failed bitmap or copy, gives an empty image.
Image CaptureDC(HDC dc, const RECT& area)
{
    Image img;
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0)
        return img;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib)
        return img;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, dib);
    const BOOL copied = BitBlt(mem, 0, 0, w, h, dc, area.left, area.top, SRCCOPY);
    // GDI may hold drawing calls back; the flush makes sure the copy is done before the memory is
    // read.
    GdiFlush();
    if (copied) {
        img.width = w;
        img.height = h;
        img.pixels.resize(size_t(w) * size_t(h));
        const auto* src = static_cast<const uint32_t*>(bits);
        // Rows of 32-bit pixels need no padding, so the bitmap reads as one run of w * h values.
        // The mask drops the unused fourth byte, which would spoil comparisons.
        for (size_t i = 0; i < img.pixels.size(); ++i)
            img.pixels[i] = src[i] & 0xFFFFFF;
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
    return img;
}

// Reads the pixels from the screen and not from the window, so anything lying over it is in the
// picture too.
Image CaptureWindow(HWND wnd, bool clientOnly)
{
    RECT r{};
    if (clientOnly) {
        GetClientRect(wnd, &r);
        // Treats the rectangle as two points and moves both from client to screen coordinates.
        MapWindowPoints(wnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    } else {
        GetWindowRect(wnd, &r);
    }
    // Let the window finish painting before reading the screen.
    UpdateWindow(wnd);
    PumpFor(30);
    HDC screen = GetDC(nullptr);
    Image img = CaptureDC(screen, r);
    ReleaseDC(nullptr, screen);
    return img;
}

Image CaptureScreen()
{
    HDC screen = GetDC(nullptr);
    Image img = CaptureDC(screen, RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    ReleaseDC(nullptr, screen);
    return img;
}

std::string ArtifactPath(const std::string& name)
{
    char dir[MAX_PATH] = "";
    std::string base;
    // A value of "/build/x" becomes "Z:\build\x\artifacts". Without the variable the folder goes
    // below the temporary directory.
    if (GetEnvironmentVariableA("SV_BINARY_DIR", dir, sizeof dir) && dir[0]) {
        base = dir;
        if (base[0] == '/')  // a Unix path: Wine shows it on drive Z:
            base = "Z:" + base;
        std::replace(base.begin(), base.end(), '/', '\\');
        base += "\\artifacts";
    } else {
        GetTempPathA(sizeof dir, dir);
        base = std::string(dir) + "artifacts";
    }
    // Creates only the last folder, so the one above must exist. An existing folder makes the call
    // fail, which does not matter here.
    CreateDirectoryA(base.c_str(), nullptr);
    return base + "\\" + name;
}

// ---- dialogs ---------------------------------------------------------------------------

DialogEvent ReadDialog(HWND dlg)
{
    DialogEvent ev;
    ev.wnd = dlg;
    ev.caption = WindowText(dlg);
    // Looks at the direct children only, and hidden ones are left out. The order of the windows
    // sets the order of the buttons and of the text lines.
    for (HWND child = GetWindow(dlg, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string cls = ClassName(child);
        if (!IsWindowVisible(child))
            continue;
        if (lstrcmpiA(cls.c_str(), "Button") == 0) {
            // The low four bits hold the button's kind. Check boxes, radio buttons and group boxes
            // have the same window class and are sorted out here.
            const LONG style = LONG(GetWindowLongPtrA(child, GWL_STYLE)) & 0x0F;
            if (style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON)
                ev.buttons.push_back(StripMnemonic(WindowText(child)));
        } else if (lstrcmpiA(cls.c_str(), "Static") == 0) {
            const std::string t = WindowText(child);
            if (!t.empty())
                ev.text += (ev.text.empty() ? "" : "\n") + t;
        } else if (GetDlgCtrlID(child) == 0x47C /* name combo */ || GetDlgCtrlID(child) == 0x480 /* name edit */) {
            ev.fileDialog = true;
        }
    }
    return ev;
}

DialogAnswerer::DialogAnswerer(std::vector<Answer> script) : m_script(std::move(script))
{
    // Made before the thread starts, since Run waits on it at once. It is reset by hand only, so
    // it stays set for every later look.
    m_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_thread = std::thread([this] { Run(); });
}

DialogAnswerer::~DialogAnswerer()
{
    SetEvent(m_stop);
    // The thread may be reading a window of this thread (its texts are asked by messages sent
    // to it): they are answered until the thread is through, else both would wait for ever.
    while (m_thread.joinable() && !m_ended) {
        MSG msg;
        // Looking without removing is enough to have sent messages answered; posted ones stay in
        // the queue for their owner.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);
    }
    if (m_thread.joinable())
        m_thread.join();
    CloseHandle(m_stop);
}

// Hands out a copy made under the lock, because the thread may add a record at any time.
std::vector<DialogEvent> DialogAnswerer::Events() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
}

// Pumps while it waits, so a dialog of the calling thread keeps working. The lock is held just for
// the comparison.
bool DialogAnswerer::WaitForEvents(size_t count, DWORD timeoutMs) const
{
    return WaitUntil(
        [&] {
            std::lock_guard<std::mutex> guard(m_lock);
            return m_events.size() >= count;
        },
        timeoutMs);
}

void DialogAnswerer::Run()
{
    // The wait is both the pause of 50 ms between two rounds and the way out: once the event is
    // set it no longer times out.
    while (WaitForSingleObject(m_stop, 50) == WAIT_TIMEOUT) {
        for (HWND dlg : FindWindows(Match{.className = "#32770"})) {
            // Only dialogs that belong to no other dialog's child tree (file dialogs host
            // an inner dialog of the same class).
            if (GetWindowLongPtrA(dlg, GWL_STYLE) & WS_CHILD)
                continue;
            {
                // The lock ends with this block because Handle takes the same mutex, which cannot
                // be locked twice by one thread.
                std::lock_guard<std::mutex> guard(m_lock);
                if (std::find(m_seen.begin(), m_seen.end(), dlg) != m_seen.end())
                    continue;
            }
            Handle(dlg);
        }
    }
    m_ended = true;
}

// Only the next answer of the script is considered. If its caption does not occur in the dialog's,
// the dialog is recorded without a press and the answer stays for a later one. The result says
// whether a button was pressed.
bool DialogAnswerer::Handle(HWND dlg)
{
    // Give the dialog a moment to fill its controls.
    Sleep(100);
    // Done without the lock: reading sends messages to the dialog's thread, and that thread may
    // itself be waiting for the lock in Events.
    DialogEvent ev = ReadDialog(dlg);
    const Answer* answer = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_next < m_script.size() &&
            (m_script[m_next].caption.empty() || ev.caption.find(m_script[m_next].caption) != std::string::npos))
            answer = &m_script[m_next];
    }
    HWND button = nullptr;
    HWND nameField = nullptr;
    if (answer) {
        // An answer without a button name skips the search. Otherwise the first button whose
        // caption equals the name, mnemonics removed, is taken.
        for (HWND child = answer->button.empty() ? nullptr : GetWindow(dlg, GW_CHILD); child && !button;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (lstrcmpiA(ClassName(child).c_str(), "Button") == 0 &&
                StripMnemonic(WindowText(child)) == answer->button)
                button = child;
        }
        if (!answer->fileName.empty()) {
            nameField = GetDlgItem(dlg, 0x47C);
            if (!nameField)
                nameField = GetDlgItem(dlg, 0x480);
            // The name combo box holds an edit control.
            if (HWND edit = nameField ? FindWindowExA(nameField, nullptr, "Edit", nullptr) : nullptr)
                nameField = edit;
        }
        // What the answer asks for has to be there: the button if one is named, the name field if
        // a file name is given.
        const bool ready = (button || answer->button.empty()) && (answer->fileName.empty() || nameField);
        std::lock_guard<std::mutex> guard(m_lock);
        const DWORD now = GetTickCount();
        // emplace keeps an entry that already exists, so the 15 seconds run from the first look
        // and not from the latest.
        const DWORD first = m_firstSeen.emplace(dlg, now).first->second;
        if (!ready && IsWindow(dlg) && now - first < 15000)
            return false;  // looked at again on the next round
        m_firstSeen.erase(dlg);
        // The answer is used up here, also when the time ran out or the dialog vanished, so the
        // next dialog gets the next answer.
        ++m_next;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // From now on Run passes this window over. A dialog still waiting for its button has
        // returned above and is not in the list.
        m_seen.push_back(dlg);
    }
    // Sent and not posted, so the name is in the field before the press below reaches the dialog.
    if (answer && nameField)
        SendMessageTimeoutA(nameField, WM_SETTEXT, 0, LPARAM(answer->fileName.c_str()), SMTO_ABORTIFHUNG,
                            kHangGuardMs, nullptr);
    if (answer && button) {
        ev.pressed = answer->button;
        // Posted, as a click would be: the dialog's thread may be busy.
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), LPARAM(button));
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Recorded after the press was posted, so a test that sees the record knows the press is on
    // its way, though not that the dialog has closed.
    m_events.push_back(ev);
    return !ev.pressed.empty();
}

// ---- command-line stub -----------------------------------------------------------------

namespace {

std::string ModuleDir()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    // Keeps the closing backslash, so a file name can be appended directly.
    return p.substr(0, p.rfind('\\') + 1);
}

// Creates the key and any missing ones above it. A null name sets the key's default value, and the
// stored size includes the closing zero.
bool SetValue(HKEY root, const std::string& key, const char* name, const std::string& value)
{
    HKEY h;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   DWORD(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(h);
    return ok;
}

}  // namespace

UrlStub::UrlStub()
{
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    // Process id and tick count keep the logs of tests running side by side apart.
    m_log = std::string(tmp) + "urlstub_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(GetTickCount()) + ".log";
    DeleteFileA(m_log.c_str());
    // Programs started from this process inherit the variable, so it has to be set before the
    // shell opens anything.
    SetEnvironmentVariableA("SV_URLSTUB_LOG", m_log.c_str());
}

UrlStub::~UrlStub()
{
    // Newest first: a key made here goes with everything below it once its own first value
    // is undone; a key that was there keeps its other values and gets its old ones back.
    for (auto it = m_written.rbegin(); it != m_written.rend(); ++it) {
        const std::string key = "Software\\Classes\\" + it->sub;
        if (!it->keyExisted) {
            RegDeleteTreeA(it->root, key.c_str());
            continue;
        }
        // An empty name stands for the key's default value, which the registry calls take as null.
        if (it->valueExisted)
            SetValue(it->root, key, it->name.empty() ? nullptr : it->name.c_str(), it->before);
        else
            RegDeleteKeyValueA(it->root, key.c_str(), it->name.empty() ? nullptr : it->name.c_str());
    }
    SetEnvironmentVariableA("SV_URLSTUB_LOG", nullptr);
    DeleteFileA(m_log.c_str());
}

std::string UrlStub::StubPath() const { return ModuleDir() + "urlstub.exe"; }

namespace {

// True when the merged classes root shows the value written below HKCU.
bool SeenInClassesRoot(const std::string& sub, const std::string& expected)
{
    char value[1024] = "";
    LONG size = sizeof value;
    return RegQueryValueA(HKEY_CLASSES_ROOT, sub.c_str(), value, &size) == ERROR_SUCCESS && expected == value;
}

}  // namespace

// Notes what was there before it writes, so the destructor can undo the change. Every registry
// change of the stub has to go through here to be restored.
bool UrlStub::Write(HKEY root, const std::string& sub, const char* name, const std::string& value)
{
    const std::string key = "Software\\Classes\\" + sub;
    Written w{root, sub, name ? name : "", false, false, {}};
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &h) == ERROR_SUCCESS) {
        w.keyExisted = true;
        DWORD type = 0, size = 0;
        if (RegQueryValueExA(h, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
            // A registry string may be stored without its closing zero; the extra byte makes sure
            // there is one.
            std::string text(size + 1, '\0');
            if (RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
                ERROR_SUCCESS) {
                w.valueExisted = true;
                w.before.assign(text.c_str(), strnlen(text.c_str(), size));
            }
        }
        RegCloseKey(h);
    }
    // Recorded even before the write is tried, so a key created by a write that then fails is
    // removed as well.
    m_written.push_back(w);
    return SetValue(root, key, name, value);
}

// The last pair has to be the one for the probed key, because its value is what the check expects;
// the list must not be empty. Success means that the classes root really shows it.
bool UrlStub::Register(const std::vector<std::pair<std::string, std::string>>& defaults, const std::string& probe)
{
    // Per user, as on Windows. Wine 8 does not merge HKCU\Software\Classes into the classes
    // root, so there the keys also go below HKLM (of the test prefix).
    bool ok = true;
    for (auto& [sub, value] : defaults)
        ok = Write(HKEY_CURRENT_USER, sub, nullptr, value) && ok;
    if (ok && !SeenInClassesRoot(probe, defaults.back().second)) {
        for (auto& [sub, value] : defaults)
            ok = Write(HKEY_LOCAL_MACHINE, sub, nullptr, value) && ok;
    }
    return ok && SeenInClassesRoot(probe, defaults.back().second);
}

// For "svtest" this makes the key svtest\shell\open\command, whose value is the quoted path of the
// stub and "%1". The shell puts the URL in place of %1, and the quotes keep it one argument.
bool UrlStub::RegisterScheme(const std::string& scheme)
{
    const std::string command = scheme + "\\shell\\open\\command";
    if (!Register({{scheme, "URL:" + scheme}, {command, "\"" + StubPath() + "\" \"%1\""}}, command))
        return false;
    // The marker value that makes the key a URL scheme.
    bool ok = true;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        // Register writes below HKEY_LOCAL_MACHINE only when the user's keys did not show. The
        // marker goes just where the scheme itself was written.
        const bool written = std::any_of(m_written.begin(), m_written.end(),
                                         [&](const Written& w) { return w.root == root && w.sub == scheme; });
        if (written)
            ok = Write(root, scheme, "URL Protocol", "") && ok;
    }
    return ok;
}

bool UrlStub::RegisterFileType(const std::string& extension)
{
    // The extension points to a class of its own: ".svtestdoc" leads to "SvUrlStub.svtestdoc", and
    // the command hangs below that.
    const std::string progId = "SvUrlStub" + extension;
    const std::string command = progId + "\\shell\\open\\command";
    return Register({{extension, progId}, {progId, "Prüfdatei"}, {command, "\"" + StubPath() + "\" \"%1\""}},
                    command);
}

std::vector<UrlStub::Entry> UrlStub::Entries() const
{
    std::vector<Entry> entries;
    // Write sharing lets a stub that still has the log open go on writing. No file yet means no
    // entries.
    HANDLE f = CreateFileA(m_log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return entries;
    std::string data;
    char buf[4096];
    DWORD n;
    // Stops reading after about a megabyte.
    while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n && data.size() < (1u << 20))
        data.append(buf, n);
    CloseHandle(f);
    size_t pos = 0;
    // Counts only lines that have their line feed, so a line still being written is left for the
    // next call.
    for (size_t lf; (lf = data.find('\n', pos)) != std::string::npos; pos = lf + 1) {
        const std::string line = data.substr(pos, lf - pos);
        // Splits at the last tab, so tabs within the command line stay part of it. A line without
        // one has an empty folder.
        const size_t tab = line.rfind('\t');
        entries.push_back(tab == std::string::npos ? Entry{line, ""} : Entry{line.substr(0, tab), line.substr(tab + 1)});
    }
    return entries;
}

bool UrlStub::WaitForEntries(size_t count, DWORD timeoutMs) const
{
    // The log is read afresh on every try.
    return WaitUntil([&] { return Entries().size() >= count; }, timeoutMs);
}

}  // namespace uid
