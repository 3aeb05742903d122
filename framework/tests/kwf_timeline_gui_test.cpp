// The timeline control as a user meets it: a real window under Xvfb, real mouse and keys
// through the UI driver, the real popup menus, cursors, tooltip tools and painted pixels.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <commctrl.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "KWFResource.h"
#include "KWFTimeline.h"
#include "uidriver.h"

namespace {

// Drives a timeline control with mouse and keyboard input and checks what comes out:
// notifications, stored ranges, cursors, tooltip texts, menus and pixels. Fixture::Open builds the
// host window, the static control and the timeline, whose notifications go to an Owner that logs
// them and can influence the control's decisions. The control lives on the test's own thread, so a
// test acts, lets WaitApp pump messages until a condition holds, and only then asserts. A popup
// menu keeps that thread busy in its own loop, so MenuReader looks at it from a second thread.
constexpr TLTime S = TL_SECOND;

// Plays the application's side of the callback. log and ticks grow together, so entry i of both
// belongs to the same notification; a test that reads ticks by index must clear both.
struct Owner {
    std::vector<TimelineNotification> log;
    std::vector<DWORD> ticks;
    // Answers the creation query with 0, after which the control must not make a range.
    bool refuseCreate = false;
    bool collapse = false;  // adjusts every time to 12 s

    // Logs a copy before changing the record, so log shows what the control sent and not the
    // answer given. An adjusted time goes back in the start field, for a range's end as well as
    // for its start.
    static int Callback(void* user, TimelineNotification* rec)
    {
        Owner* o = static_cast<Owner*>(user);
        o->log.push_back(*rec);
        o->ticks.push_back(GetTickCount());
        if (rec->code == TLN_QUERY_CREATE && o->refuseCreate)
            rec->answer = 0;
        if (rec->code == TLN_ADJUST_TIME && o->collapse)
            rec->start = 12 * S;
        return 0;
    }
    // Gives the codes in order of arrival, so that a test can compare a whole sequence at once.
    std::vector<int> Codes() const
    {
        std::vector<int> c;
        for (const auto& n : log)
            c.push_back(n.code);
        return c;
    }
    int Count(int code) const
    {
        int n = 0;
        // Each comparison counts as 0 or 1.
        for (const auto& r : log)
            n += r.code == code;
        return n;
    }
};

// Global because the message box hook is a plain function without a user pointer. A test clears it
// before installing the hook.
std::vector<std::string> g_boxes;
// Notes the text and answers IDOK at once, as if the user had confirmed, so no modal box stops the
// test.
int RecordBox(LPCSTR text, UINT, UINT)
{
    g_boxes.push_back(text ? text : "");
    return IDOK;
}

// The application's loop: pre-translation first, as the program's message pump does.
void PumpApp()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message that pre-translation has consumed must not be dispatched a second time.
        if (AfxPreTranslateMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Pumps first, then checks the condition, then the time, so the condition is checked at least once
// even with a limit of 0 and always after the waiting messages were handled.
bool WaitApp(const std::function<bool()>& cond, DWORD ms)
{
    const DWORD start = GetTickCount();
    for (;;) {
        PumpApp();
        if (cond())
            return true;
        // The unsigned difference stays right when the tick counter wraps round to 0.
        if (GetTickCount() - start > ms)
            return false;
        // Sleeps until a message arrives, but for 10 ms at most, so conditions that change without
        // a message, such as a flag set by another thread, are noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// The condition never holds, so this runs for the full time while timers and repaints go on. It
// suits checks that something does not happen, where there is nothing to wait for.
void PumpAppFor(DWORD ms)
{
    WaitApp([] { return false; }, ms);
}

LRESULT CALLBACK HostProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return DefWindowProcA(wnd, msg, wp, lp);
}

// A host window with one static control the timeline attaches to.
class Fixture : public ::testing::Test {
protected:
    // width and height are the control's own size; its areas are smaller, for example 300 pixels
    // of main area at a width of 308. A failing ASSERT only leaves this function, so callers wrap
    // it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Open(int width, int height, bool withOwner = true, bool deleteMode = false)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TimelineTestHost";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // The class stays registered for the life of the process. A later call fails because the
        // name exists, and the window is then created from the first registration.
        RegisterClassA(&wc);
        // The client area is 40 pixels larger than the control, which sits at (20, 20). This
        // leaves a border of 20 pixels, so a control position such as (-10, -10) still lies on the
        // host.
        RECT r = {0, 0, width + 40, height + 40};
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
        host = CreateWindowExA(0, "TimelineTestHost", "Zeitleiste", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                               r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(host);
        HWND stat = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 20, 20, width, height, host,
                                    (HMENU)100, wc.hInstance, nullptr);
        ASSERT_TRUE(stat);
        tl = new CKWFTimeline(deleteMode);
        if (withOwner)
            tl->SetCallback(&Owner::Callback, &owner);
        ASSERT_TRUE(tl->SubclassWindow(stat));
        ASSERT_TRUE(uid::Activate(host));
        PumpAppFor(100);
    }
    // Does not reset tl and host, so a test that calls it by hand and goes on must set them to
    // null itself.
    void TearDown() override
    {
        AfxSetMessageBoxHook(nullptr);
        if (tl) {
            // The window goes before the object, because the subclassed window still sends its
            // messages to that object. The handle is null when no window was attached.
            if (tl->m_hWnd)
                tl->DestroyWindow();
            delete tl;
        }
        if (host)
            DestroyWindow(host);
        // Handles what the destroyed windows left in the queue, so that it does not run into the
        // next test.
        PumpApp();
    }
    // Uses the section shown at the moment, so a value is out of date after SetVisibleWindow. With
    // 60 s on 300 pixels starting at column 4, 10 s gives 4 + 50 = 54.
    int X(TLTime t) const
    {
        return CKWFTimelineModel::TimeToX(t, tl->GetMainArea(), tl->GetWindowStart(), tl->GetWindowEnd());
    }
    // The middle of the range band, well away from its upper and lower edge.
    int BandY() const { return tl->GetRangeBand().y + tl->GetRangeBand().height / 2; }
    POINT Screen(int x, int y) const
    {
        POINT p = {x, y};
        ClientToScreen(tl->m_hWnd, &p);
        return p;
    }
    // Asks for the cursor on the screen and not for one the thread has set, so it shows what a
    // user would see.
    HCURSOR CurrentCursor() const
    {
        CURSORINFO ci = {};
        // GetCursorInfo fails unless the size is filled in.
        ci.cbSize = sizeof ci;
        GetCursorInfo(&ci);
        return ci.hCursor;
    }
    // Pumps for 60 ms after the move so that the control has handled it before the next step. The
    // result tells only whether the driver could move the mouse.
    bool MoveAndWait(int x, int y)
    {
        bool ok = uid::MoveTo(tl->m_hWnd, POINT{x, y});
        PumpAppFor(60);
        return ok;
    }
    uid::Image Shot() { return uid::CaptureWindow(tl->m_hWnd); }

    HWND host = nullptr;
    CKWFTimeline* tl = nullptr;
    // Registered with the control by address. It outlives the control, because TearDown deletes
    // that before the fixture's members go.
    Owner owner;
};

// Reads the popup menu that opens next (from another thread) and closes it with Escape.
struct MenuReader {
    // Filled by the reading thread without a lock, as is checked; both are to be read only after
    // the thread was joined.
    std::vector<std::string> items;
    std::vector<bool> checked;
    // Set after the last entry was stored. It is atomic because the test thread polls it while it
    // pumps messages.
    std::atomic<bool> seen{false};
    std::thread thread;

    // Starts the search at once, so the reader must exist before the click that opens the menu;
    // afterwards the test thread may already be held in the menu's loop.
    MenuReader()
    {
        thread = std::thread([this] {
            const DWORD start = GetTickCount();
            while (GetTickCount() - start < uid::kHangGuardMs) {
                // "#32768" is the system's window class for popup menus.
                HWND menuWnd = FindWindowA("#32768", nullptr);
                if (menuWnd && IsWindowVisible(menuWnd)) {
                    // The menu's window belongs to the test thread, so this call is answered only
                    // while that thread handles messages.
                    HMENU menu = (HMENU)SendMessageA(menuWnd, MN_GETHMENU, 0, 0);
                    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
                        // Zeroed so that an entry without text leaves an empty string, by which
                        // separators are recognised.
                        char text[256] = {};
                        GetMenuStringA(menu, (UINT)i, text, sizeof text, MF_BYPOSITION);
                        if (!text[0])
                            continue;  // separators
                        items.push_back(text);
                        checked.push_back((GetMenuState(menu, (UINT)i, MF_BYPOSITION) & MF_CHECKED) != 0);
                    }
                    seen = true;
                    Sleep(100);
                    // Closes the menu without choosing anything, which also ends the menu's loop
                    // on the test thread.
                    uid::Key(VK_ESCAPE);
                    return;
                }
                Sleep(20);
            }
        });
    }
    // Joins even when an assertion left the test early, since destroying a joinable std::thread
    // ends the program. If no menu ever opened, this waits until the thread's time limit has
    // passed.
    ~MenuReader()
    {
        if (thread.joinable())
            thread.join();
    }
};

TEST_F(Fixture, LayoutOfA300By120Control)
{
    ASSERT_NO_FATAL_FAILURE(Open(300, 120));
    const TLRect& strip = tl->GetStrip();
    EXPECT_EQ(4, strip.x);
    EXPECT_EQ(22, strip.y);
    // The control's 300 pixels less a margin of 4 on either side.
    EXPECT_EQ(292, strip.width);
    EXPECT_EQ(7, strip.height);
    const TLRect& main = tl->GetMainArea();
    const auto& play = tl->GetButton(CKWFTimeline::BTN_PLAY).rect;
    EXPECT_EQ(4, main.x);
    EXPECT_EQ(33, main.y);
    EXPECT_EQ(292, main.width);
    // Main area and button row share 79 pixels: 33 + 79 + 4 for the gap between them gives 116,
    // which is 4 pixels above the lower edge at 120.
    EXPECT_EQ(79, main.height + play.Height);  // before the row is taken off
    // The row: 4 pixels below the main area, centred on it, as high as its buttons.
    const auto& first = tl->GetButton(CKWFTimeline::BTN_SOUND_ON).rect;
    const auto& last = tl->GetButton(CKWFTimeline::BTN_NEXT_KEY).rect;
    EXPECT_EQ(main.Bottom() + 4, first.Y);
    EXPECT_EQ(first.Y, last.Y);
    // The middle can fall on half a pixel, hence the tolerance of 1.
    EXPECT_NEAR(main.x + main.width / 2.0, (first.X + last.X + last.Width) / 2.0, 1.0);
    // The two sound buttons lie on the same spot, so the width sum below counts only one of them.
    EXPECT_EQ(first.X, tl->GetButton(CKWFTimeline::BTN_SOUND_OFF).rect.X);
    // 11 places side by side with 4 gaps of 10.
    int widths = 0;
    for (int b : {0, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13})
        widths += tl->GetButton(b).rect.Width;
    // The 40 are the 4 gaps of 10 pixels; the other neighbours touch, as the speed and pause
    // buttons checked next do.
    EXPECT_EQ(widths + 40, last.X + last.Width - first.X);
    EXPECT_EQ(tl->GetButton(CKWFTimeline::BTN_SPEED).rect.X + tl->GetButton(CKWFTimeline::BTN_SPEED).rect.Width,
              tl->GetButton(CKWFTimeline::BTN_PAUSE).rect.X);
    // The mode button: measured from the menu texts, right end at the strip's.
    const auto& mode = tl->GetButton(CKWFTimeline::BTN_MODE).rect;
    EXPECT_EQ(strip.Right(), mode.X + mode.Width);
    EXPECT_GT(mode.Width, 28 + 30);
    EXPECT_LT(mode.Y + mode.Height, strip.y);
    // A visible window shorter than 7 strip pixels still gets a 7-pixel box.
    tl->SetVisibleWindow(10 * S, 10 * S + S / 10);
    // A tenth of a second on a 60 s axis would be 292 / 600, about half a pixel, so the minimum
    // width applies.
    EXPECT_EQ(7, tl->GetViewBox().width);
    tl->SetVisibleWindow(0, 60 * S);
    EXPECT_EQ(strip.width, tl->GetViewBox().width);
    // The tooltip's tools carry the layout's rectangles.
    TTTOOLINFOA ti = {};
    ti.cbSize = sizeof ti;
    // Copies the registered tool into ti, so the rectangle must be fetched again for another tool.
    ASSERT_TRUE(tl->GetToolTip().GetToolInfo(ti, tl, CKWFTimeline::TOOL_MAIN));
    EXPECT_EQ(4, ti.rect.left);
    EXPECT_EQ(33, ti.rect.top);
    // 4 + 292; the right edge of a RECT lies just outside the area.
    EXPECT_EQ(296, ti.rect.right);
    EXPECT_EQ(main.Bottom(), ti.rect.bottom);
    ASSERT_TRUE(tl->GetToolTip().GetToolInfo(ti, tl, 15));  // next key frame button
    EXPECT_EQ(last.X, ti.rect.left);
    CString text;
    tl->GetToolTip().GetText(text, tl, 15);
    EXPECT_STREQ("Gehe zum nächsten Schlüsselbild", text);
}

TEST_F(Fixture, AClickCreatesARangeWithTheOwnersConsent)
{
    ASSERT_NO_FATAL_FAILURE(Open(308, 140));  // a main area 300 pixels wide: 10 s are 50 pixels
    // The exact times below depend on this width: 60 s on 300 pixels is 0.2 s a pixel, so 10 s
    // falls on a whole pixel and reads back unchanged.
    ASSERT_EQ(300, tl->GetMainArea().width);
    ASSERT_TRUE(uid::Click(tl->m_hWnd, POINT{X(10 * S), BandY()}));
    ASSERT_TRUE(WaitApp([&] { return owner.Count(TLN_SELECTED) == 1; }, uid::kHangGuardMs)) << "waited for code 2";
    // The whole sequence counts, from the creation query (0) to the selection (2); an extra or
    // missing notification fails as well.
    EXPECT_EQ((std::vector<int>{0, 16, 16, 1, 12, 2}), owner.Codes());
    ASSERT_EQ(1u, tl->GetRanges().size());
    EXPECT_EQ(10 * S, tl->GetRanges()[0].start);
    // The click sets only the start; with nothing behind it the range reaches to the end of the
    // axis.
    EXPECT_EQ(60 * S, tl->GetRanges()[0].end);

    // Refused: nothing.
    owner.log.clear();
    owner.refuseCreate = true;
    ASSERT_TRUE(uid::Click(tl->m_hWnd, POINT{X(2 * S), BandY()}));
    ASSERT_TRUE(WaitApp([&] { return owner.Count(TLN_QUERY_CREATE) == 1; }, uid::kHangGuardMs)) << "waited for code 0";
    // Gives an unwanted later notification time to arrive before the log is compared.
    PumpAppFor(100);
    EXPECT_EQ((std::vector<int>{0}), owner.Codes());
    EXPECT_EQ(1u, tl->GetRanges().size());

    // Both ends adjusted to one time: the key-frame message, nothing made.
    owner.refuseCreate = false;
    // Start and end both become 12 s, which would make a range of length zero.
    owner.collapse = true;
    g_boxes.clear();
    AfxSetMessageBoxHook(&RecordBox);
    ASSERT_TRUE(uid::Click(tl->m_hWnd, POINT{X(5 * S), BandY()}));  // not a double click
    ASSERT_TRUE(WaitApp([&] { return !g_boxes.empty(); }, uid::kHangGuardMs)) << "waited for the message";
    ASSERT_EQ(1u, g_boxes.size());
    EXPECT_EQ("Es gibt nicht genügend Schlüsselbilder um dieses Video zu schneiden.\n"
              "Bitte dieses Video mit mehr Schlüsselbildern neu kodieren.",
              g_boxes[0]);
    EXPECT_EQ(1u, tl->GetRanges().size());
}

TEST_F(Fixture, DraggingARangeStopsAtItsNeighbourAndRemovesItAboveTheArea)
{
    for (bool freeMove : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(Open(308, 140));
        tl->SetFreeMove(freeMove);
        tl->AddRange(0, 10 * S);
        int id = tl->AddRange(20 * S, 30 * S);
        tl->AddRange(40 * S, 50 * S);
        tl->Layout(true);
        // The mouse travels 33 s, which would put the range at 53 to 63 s. Without free move it
        // stops at the neighbour's start and ends up at 30 to 40 s; with free move it passes the
        // neighbour and stops at the end of the axis, at 50 to 60 s.
        ASSERT_TRUE(uid::Drag(tl->m_hWnd, POINT{X(25 * S), BandY()}, POINT{X(58 * S), BandY()}, 10));
        ASSERT_TRUE(WaitApp([&] { return owner.Count(TLN_CHANGED) >= 1; }, uid::kHangGuardMs)) << "waited for code 7";
        const TimelineRange* r = tl->FindRange(id);
        ASSERT_TRUE(r);
        EXPECT_EQ(freeMove ? 60 * S : 40 * S, r->end) << freeMove;
        EXPECT_EQ(10 * S, r->end - r->start);
        TearDown();
        // The pointers refer to destroyed objects after the manual TearDown, and the fixture calls
        // TearDown once more at the end.
        tl = nullptr;
        host = nullptr;
        owner = Owner();
    }

    ASSERT_NO_FATAL_FAILURE(Open(308, 140));
    int id = tl->AddRange(20 * S, 30 * S);
    tl->Layout(true);
    const TLRect main = tl->GetMainArea();
    HMODULE module = GetModuleHandleA(nullptr);
    // LoadCursor gives the same shared handle each time for the same resource, so cursors can be
    // compared by handle.
    HCURSOR removeCursor = LoadCursor(module, MAKEINTRESOURCE(IDC_KWF_TL_REMOVE));
    ASSERT_TRUE(removeCursor);
    // Escape while dragging puts the range back (code 7).
    ASSERT_TRUE(MoveAndWait(X(25 * S), BandY()));
    ASSERT_TRUE(uid::ButtonDown());
    PumpAppFor(60);
    ASSERT_TRUE(MoveAndWait(X(35 * S), BandY()));
    ASSERT_TRUE(MoveAndWait(X(40 * S), BandY()));
    // Escape is meaningful only once the range has really moved; otherwise the check of the old
    // times would prove nothing.
    ASSERT_TRUE(WaitApp([&] { return tl->FindRange(id)->start != 20 * S; }, uid::kHangGuardMs))
        << "waited for the move";
    ASSERT_TRUE(uid::KeyDown(VK_ESCAPE));
    // A negative id means that no range is being dragged.
    ASSERT_TRUE(WaitApp([&] { return tl->GetDraggedRange() < 0; }, uid::kHangGuardMs)) << "waited for the cancel";
    uid::KeyUp(VK_ESCAPE);
    // The release comes after the cancel and must leave the restored times alone.
    uid::ButtonUp();
    PumpAppFor(60);
    EXPECT_EQ(20 * S, tl->FindRange(id)->start);
    EXPECT_EQ(30 * S, tl->FindRange(id)->end);
    EXPECT_EQ(TLN_CHANGED, owner.log.back().code);

    // Above the area the remove cursor, beside it the system's "no"; released above: removed.
    PumpAppFor(GetDoubleClickTime() + 100);  // the next press on the same spot is not a double click
    ASSERT_TRUE(MoveAndWait(X(25 * S), BandY()));
    ASSERT_TRUE(uid::ButtonDown());
    PumpAppFor(60);
    ASSERT_TRUE(MoveAndWait(X(25 * S), main.y - 6));
    EXPECT_TRUE(WaitApp([&] { return CurrentCursor() == removeCursor; }, uid::kHangGuardMs))
        << "waited for cursor 28020";
    // Column 1 lies left of the main area but at the height of the band, so it is beside the area
    // and not above it.
    ASSERT_TRUE(MoveAndWait(1, BandY()));
    EXPECT_TRUE(WaitApp([&] { return CurrentCursor() == LoadCursor(nullptr, IDC_NO); }, uid::kHangGuardMs))
        << "waited for the system's no cursor";
    // Back above the area before the release, because that is where letting go removes the range.
    ASSERT_TRUE(MoveAndWait(X(25 * S), main.y - 6));
    ASSERT_TRUE(uid::ButtonUp());
    ASSERT_TRUE(WaitApp([&] { return owner.Count(TLN_REMOVED) == 1; }, uid::kHangGuardMs)) << "waited for code 6";
    EXPECT_EQ(nullptr, tl->FindRange(id));
}

TEST_F(Fixture, EndMovesAreThrottledAndTheLastIsSentByTheTimer)
{
    ASSERT_NO_FATAL_FAILURE(Open(308, 140));
    int id = tl->AddRange(10 * S, 20 * S);
    tl->Layout(true);
    // One pixel left of the range's end, so that the press takes hold of the end and not of the
    // free space behind it.
    const int grip = X(20 * S) - 1;
    ASSERT_TRUE(MoveAndWait(grip, BandY()));
    // The result is left unused because the assertion after it fails on the same condition and
    // shows both handles.
    WaitApp([&] { return CurrentCursor() == LoadCursor(nullptr, IDC_SIZEWE); }, uid::kHangGuardMs);
    ASSERT_EQ(LoadCursor(nullptr, IDC_SIZEWE), CurrentCursor());
    ASSERT_TRUE(uid::ButtonDown());
    PumpAppFor(60);
    // Both lists are emptied so that the indices used below still match.
    owner.log.clear();
    owner.ticks.clear();
    // 16 moves of 5 pixels, each followed by 50 ms of pumping, take at least 800 ms, long enough
    // for several throttled notifications with moves held back in between.
    for (int i = 1; i <= 16; ++i) {
        uid::MoveTo(tl->m_hWnd, POINT{grip + 5 * i, BandY()});
        PumpAppFor(50);
    }
    // Held: the last move goes out when the 500 ms timer fires.
    PumpAppFor(700);
    std::vector<DWORD> sent;
    TLTime lastEnd = 0;
    for (size_t i = 0; i < owner.log.size(); ++i)
        if (owner.log[i].code == TLN_END_MOVING) {
            sent.push_back(owner.ticks[i]);
            lastEnd = owner.log[i].end;
        }
    ASSERT_GE(sent.size(), 3u);
    for (size_t i = 1; i < sent.size(); ++i)
        EXPECT_GE(sent[i] - sent[i - 1], 190u) << i;  // tick granularity
    // 16 times 5 is 80 pixels, the place of the last move. The last notification must carry this
    // time although no further move followed.
    const TLTime expected = tl->XToTime(grip + 80, tl->GetMainArea(), 0, 60 * S, false);
    EXPECT_EQ(expected, lastEnd);
    // The range itself has to stand at the last position too, not just the notification.
    EXPECT_EQ(expected, tl->FindRange(id)->end);
    uid::ButtonUp();
    ASSERT_TRUE(WaitApp([&] { return owner.Count(TLN_CHANGED) == 1; }, uid::kHangGuardMs)) << "waited for code 7";
}

TEST_F(Fixture, TheStripBoxMovesTheWindowAndKeysMoveTheSelectedRange)
{
    ASSERT_NO_FATAL_FAILURE(Open(308, 140));
    tl->SetVisibleWindow(10 * S, 20 * S);
    tl->Layout(true);
    // 10 s of 60 s on a strip of 300 pixels make the box 50 pixels wide.
    TLRect box = tl->GetViewBox();
    const int y = box.y + 3;
    // Dragging the box's middle past the axis end stops there, the length kept.
    ASSERT_TRUE(uid::Drag(tl->m_hWnd, POINT{box.x + box.width / 2, y}, POINT{tl->GetStrip().Right() + 40, y}, 8));
    WaitApp([&] { return tl->GetWindowEnd() == 60 * S; }, uid::kHangGuardMs);
    EXPECT_EQ(60 * S, tl->GetWindowEnd());
    // The end stops at 60 s, and the kept length of 10 s then gives the start.
    EXPECT_EQ(50 * S, tl->GetWindowStart());
    // Escape during a box drag puts the window back.
    box = tl->GetViewBox();
    // Uses the box fetched again after the first drag, because the old rectangle no longer shows
    // where it is.
    ASSERT_TRUE(MoveAndWait(box.x + box.width / 2, y));
    ASSERT_TRUE(uid::ButtonDown());
    PumpAppFor(60);
    // 60 pixels to the left are 12 s, so the window would start at 38 s if Escape did not take it
    // back.
    ASSERT_TRUE(MoveAndWait(box.x + box.width / 2 - 60, y));
    ASSERT_TRUE(WaitApp([&] { return tl->GetWindowStart() < 50 * S; }, uid::kHangGuardMs)) << "waited for the move";
    uid::Key(VK_ESCAPE);
    ASSERT_TRUE(WaitApp([&] { return tl->GetWindowStart() == 50 * S; }, uid::kHangGuardMs)) << "waited for the cancel";
    uid::ButtonUp();
    PumpAppFor(60);

    // The zoom button: in (nothing below 1 s), with Control out.
    const auto& zoom = tl->GetButton(CKWFTimeline::BTN_ZOOM).rect;
    const POINT zoomAt = {zoom.X + zoom.Width / 2, zoom.Y + zoom.Height / 2};
    tl->SetVisibleWindow(10 * S, 10 * S + 15 * S / 10);
    ASSERT_TRUE(uid::Click(tl->m_hWnd, zoomAt));
    // Nothing may change here, so there is no condition to wait for and a fixed time has to do.
    PumpAppFor(150);
    EXPECT_EQ(10 * S, tl->GetWindowStart());
    EXPECT_EQ(10 * S + 15 * S / 10, tl->GetWindowEnd());
    tl->SetVisibleWindow(0, 30 * S);
    // Two presses on one spot within the double-click time reach the window as a double click and
    // not as a second press.
    const DWORD notDouble = GetDoubleClickTime() + 100;  // clicks on one spot, not double clicks
    PumpAppFor(notDouble);
    ASSERT_TRUE(uid::Click(tl->m_hWnd, zoomAt));
    // One click takes the 30 s window to 22.5 s. With Control held the next two clicks lead back
    // to 30 s and then to the full 60 s.
    ASSERT_TRUE(WaitApp([&] { return tl->GetWindowEnd() == 22 * S + 5 * S / 10; }, uid::kHangGuardMs))
        << "waited for zoom in";
    PumpAppFor(notDouble);
    uid::KeyDown(VK_CONTROL);
    uid::Click(tl->m_hWnd, zoomAt);
    ASSERT_TRUE(WaitApp([&] { return tl->GetWindowEnd() == 30 * S; }, uid::kHangGuardMs)) << "waited for zoom out";
    PumpAppFor(notDouble);
    uid::Click(tl->m_hWnd, zoomAt);
    uid::KeyUp(VK_CONTROL);
    ASSERT_TRUE(WaitApp([&] { return tl->GetWindowEnd() == 60 * S; }, uid::kHangGuardMs)) << "waited for zoom out";
    EXPECT_EQ(0, tl->GetWindowStart());

    // Arrow keys move the selected range (Shift: its end).
    tl->SetVisibleWindow(0, 60 * S);
    // The snap step is also how far an arrow key moves the range, so each key press below counts
    // for 1 s.
    tl->SetSnapStep(1 * S);
    int id = tl->AddRange(20 * S, 30 * S);
    tl->SelectRange(id, true, false);
    SetFocus(tl->m_hWnd);
    ASSERT_TRUE(uid::Key(VK_RIGHT));
    ASSERT_TRUE(WaitApp([&] { return owner.Count(TLN_CHANGED) >= 1; }, uid::kHangGuardMs))
        << "waited for the key's end";
    EXPECT_EQ(21 * S, tl->FindRange(id)->start);
    EXPECT_EQ(31 * S, tl->FindRange(id)->end);
    // With Shift only the end goes back, from 31 s to 30 s, and the start stays at 21 s.
    ASSERT_TRUE(uid::Key(VK_LEFT, {VK_SHIFT}));
    ASSERT_TRUE(WaitApp([&] { return owner.Count(TLN_CHANGED) >= 2; }, uid::kHangGuardMs))
        << "waited for the key's end";
    EXPECT_EQ(21 * S, tl->FindRange(id)->start);
    EXPECT_EQ(30 * S, tl->FindRange(id)->end);
    // Key-downs that pile up behind one are dropped.
    for (int i = 0; i < 5; ++i)
        PostMessageA(tl->m_hWnd, WM_KEYDOWN, VK_RIGHT, 1);
    // The two top bits are set as in a real key release: the key was down before and is now going
    // up.
    PostMessageA(tl->m_hWnd, WM_KEYUP, VK_RIGHT, (LPARAM)0xC0000001);
    PumpAppFor(300);
    // Five key-downs were queued without pumping in between, yet the start goes only from 21 s to
    // 22 s.
    EXPECT_EQ(22 * S, tl->FindRange(id)->start);

    // A zero-length axis paints.
    tl->SetAxis(0, 0);
    tl->Layout(true);
    PumpAppFor(100);
    uid::Image shot = Shot();
    ASSERT_FALSE(shot.Empty());
    // With no length there is no scale from times to pixels; the background colour in the corner
    // shows that the painting still took place.
    EXPECT_TRUE(uid::Near(uid::MakeRgb(0, 0, 0x8B), shot.At(1, 1), 2));
}

TEST_F(Fixture, HoverNamesTheTimesAndSetsTheCursor)
{
    ASSERT_NO_FATAL_FAILURE(Open(308, 140));
    tl->AddRange(20 * S, 30 * S);
    tl->Layout(true);
    HMODULE module = GetModuleHandleA(nullptr);
    // Reads the text stored for a tool, whether or not the tooltip is on the screen.
    auto tip = [&](UINT tool) {
        CString text;
        tl->GetToolTip().GetText(text, tl, tool);
        return std::string((LPCSTR)text);
    };
    // Free space of the range band: where a click creates a range.
    ASSERT_TRUE(MoveAndWait(-10, -10));  // the host's arrow first
    // Sets a known starting point: the arrow is the cursor the read-only control has to go back to
    // at the end of the test.
    ASSERT_TRUE(WaitApp([&] { return CurrentCursor() == LoadCursor(nullptr, IDC_ARROW); }, uid::kHangGuardMs))
        << "waited for the host's arrow";
    ASSERT_TRUE(MoveAndWait(X(5 * S), BandY()));
    EXPECT_TRUE(WaitApp([&] { return CurrentCursor() == LoadCursor(module, MAKEINTRESOURCE(IDC_KWF_TL_CREATE)); },
                        uid::kHangGuardMs))
        << "waited for cursor 28028";
    // (The tooltip control hands out at most 79 characters of a text.)
    const std::string freeTip =
        "Neuen Bereich einfügen an 00:00:05,000 (SHIFT-Taste um den Endpunkt zu definieren)";
    const std::string got = tip(CKWFTimeline::TOOL_MAIN);
    EXPECT_GE(got.size(), 79u);
    // Compares only as much as came back, so a shortened text passes as long as its beginning is
    // right; the check before it rules out an empty or very short one.
    EXPECT_EQ(freeTip.substr(0, got.size()), got);
    // The tooltip shows it when the mouse rests.
    const HWND tipWnd = tl->GetToolTip().m_hWnd;
    EXPECT_TRUE(WaitApp([&] { return IsWindowVisible(tipWnd) != FALSE; }, uid::kHangGuardMs))
        << "waited for the tooltip";
    PumpAppFor(200);
    uid::CaptureScreen().SavePng(uid::ArtifactPath("timeline_tooltip.png"));
    // A range's body: its start, end and length.
    ASSERT_TRUE(MoveAndWait(X(25 * S), BandY()));
    EXPECT_TRUE(WaitApp([&] { return CurrentCursor() == LoadCursor(module, MAKEINTRESOURCE(IDC_KWF_TL_MOVE)); },
                        uid::kHangGuardMs))
        << "waited for cursor 28025";
    // The length in brackets is end less start, 30 s - 20 s.
    EXPECT_EQ("00:00:20,000 - 00:00:30,000 (00:00:10,000)", tip(CKWFTimeline::TOOL_MAIN));
    // The view box's middle.
    const TLRect box = tl->GetViewBox();
    ASSERT_TRUE(MoveAndWait(box.x + box.width / 2, box.y + 3));
    EXPECT_TRUE(WaitApp([&] { return CurrentCursor() == LoadCursor(module, MAKEINTRESOURCE(IDC_KWF_TL_MOVE)); },
                        uid::kHangGuardMs))
        << "waited for cursor 28025 over the box";
    EXPECT_EQ("Übersichtsbereich: Größenänderbar/Verschiebbar", tip(CKWFTimeline::TOOL_STRIP));
    // Read-only: free space offers nothing.
    tl->SetReadOnly(true);
    ASSERT_TRUE(MoveAndWait(X(6 * S), BandY()));
    // Text and cursor may change at different moments, so both are awaited together. The two
    // checks after it then tell which one is wrong.
    WaitApp([&] { return tip(CKWFTimeline::TOOL_MAIN).empty() && CurrentCursor() == LoadCursor(nullptr, IDC_ARROW); },
            uid::kHangGuardMs);
    EXPECT_EQ("", tip(CKWFTimeline::TOOL_MAIN));
    EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), CurrentCursor());  // the cursor from before the control's
    ASSERT_TRUE(MoveAndWait(-30, -10));
}

// The form that holds a timeline without a window: the rules and the buttons' availability.
TEST(TimelineWithoutWindow, ButtonsFollowThePlaybackState)
{
    // Declared before the control, so it is destroyed after it and the callback's pointer stays
    // valid.
    Owner owner;
    CKWFTimeline tl;
    tl.SetCallback(&Owner::Callback, &owner);
    tl.SelectRange(tl.AddRange(0, 10 * S), false, true);
    using T = CKWFTimeline;
    // Collects in ascending index order, so the expected lists must name the buttons in that order
    // too.
    auto disabled = [&] {
        std::vector<int> out;
        for (int i = 0; i < T::BTN_COUNT; ++i)
            if (tl.GetButton(i).state == T::STATE_DISABLED)
                out.push_back(i);
        return out;
    };
    // While stopped there is nothing to stop or to pause.
    EXPECT_EQ((std::vector<int>{T::BTN_STOP, T::BTN_PAUSE}), disabled());
    tl.Play();
    EXPECT_EQ((std::vector<int>{T::BTN_PLAY, T::BTN_PREV_KEY, T::BTN_NEXT_KEY, T::BTN_MODE}), disabled());
    tl.PlayBackwards();
    EXPECT_EQ((std::vector<int>{T::BTN_BACKWARDS, T::BTN_PREV_KEY, T::BTN_NEXT_KEY, T::BTN_MODE}), disabled());
    tl.Pause();
    // When paused, the key frame buttons are available again, but the mode stays locked until
    // playback is stopped.
    EXPECT_EQ((std::vector<int>{T::BTN_PAUSE, T::BTN_MODE}), disabled());
    tl.SetDisabled(true);
    // Disabling does not reach every button: the zoom button is missing from this list and stays
    // usable.
    EXPECT_EQ((std::vector<int>{T::BTN_SOUND_ON, T::BTN_SOUND_OFF, T::BTN_BACKWARDS, T::BTN_STOP, T::BTN_SPEED,
                                T::BTN_PAUSE, T::BTN_PLAY, T::BTN_PREV_KEY, T::BTN_NEXT_KEY, T::BTN_MODE}),
              disabled());
    tl.SetDisabled(false);
    tl.Stop();
    EXPECT_EQ((std::vector<int>{T::BTN_STOP, T::BTN_PAUSE}), disabled());
    EXPECT_EQ(TLN_STOP, owner.log.back().code);
}

TEST_F(Fixture, HoldingTheKeyFrameButtonRepeats)
{
    ASSERT_NO_FATAL_FAILURE(Open(308, 140));
    int id = tl->AddRange(10 * S, 20 * S);
    tl->SelectRange(id, true, false);  // the position: 10 s
    tl->Layout(true);
    owner.log.clear();
    // The owner's key frames lie every 2 s.
    tl->SetCallback(
        [](void* user, TimelineNotification* rec) {
            // Rounds up to the next multiple of 2 s by whole-number division: 11 s becomes 12 s,
            // and 10 s stays as it is. This happens before the record is logged, so here the log
            // holds the adjusted time.
            if (rec->code == TLN_ADJUST_TIME)
                rec->start = (rec->start + 2 * S - 1) / (2 * S) * (2 * S);
            return Owner::Callback(user, rec);
        },
        &owner);
    const auto& b = tl->GetButton(CKWFTimeline::BTN_NEXT_KEY).rect;
    ASSERT_TRUE(MoveAndWait(b.X + b.Width / 2, b.Y + b.Height / 2));
    ASSERT_TRUE(uid::ButtonDown());
    // One step at once, the next after 500 ms, then every 200 ms.
    ASSERT_TRUE(WaitApp([&] { return owner.Count(TLN_SEEK) >= 4; }, 3000)) << "waited for four steps";
    ASSERT_TRUE(uid::ButtonUp());
    PumpAppFor(100);
    // Read after the release and some more pumping, so a step that was already under way is
    // counted.
    const int steps = owner.Count(TLN_SEEK);
    // Each step moves on by one key frame of 2 s: four steps from 10 s lead to 18 s.
    EXPECT_EQ(10 * S + steps * 2 * S, tl->GetPosition());
    // Longer than the first delay of 500 ms, so a timer still running would show itself.
    PumpAppFor(600);
    EXPECT_EQ(steps, owner.Count(TLN_SEEK));  // released: no more
}

TEST_F(Fixture, PixelsAndMenus)
{
    ASSERT_NO_FATAL_FAILURE(Open(560, 150));
    tl->GetSettings().text = "C:\\Videos\\Urlaub 2026\\Sommer am Meer\\Strand und Dünen\\Aufnahme 0001.mpg";
    tl->SetSnapStep(1 * S);
    int red = tl->AddRange(10 * S, 25 * S);     // id 0: the palette's red
    int blue = tl->AddRange(35 * S, 50 * S);    // id 1: black
    (void)blue;
    tl->SelectRange(red, true, false);
    SetFocus(tl->m_hWnd);
    PumpAppFor(150);
    uid::Image shot;
    // Captures again and again until the corner has the background colour, as a picture taken
    // before the first painting proves nothing.
    ASSERT_TRUE(WaitApp([&] {
        shot = Shot();
        return !shot.Empty() && uid::Near(uid::MakeRgb(0, 0, 0x8B), shot.At(1, 1), 2);
    }, uid::kHangGuardMs)) << "waited for the painted control";
    shot.SavePng(uid::ArtifactPath("timeline_stopped.png"));
    const TLRect strip = tl->GetStrip(), main = tl->GetMainArea();
    // The strip: white outside the box, the box red, a black line along its middle.
    tl->SetVisibleWindow(0, 30 * S);
    tl->Layout(true);
    PumpAppFor(100);
    shot = Shot();
    // With 30 s of 60 s shown the box covers the left half of the strip, so the right end lies
    // outside it. Row 1 keeps clear of the black line in the middle.
    EXPECT_TRUE(uid::Near(uid::MakeRgb(255, 255, 255), shot.At(strip.Right() - 3, strip.y + 1), 8));
    TLRect box = tl->GetViewBox();
    EXPECT_TRUE(uid::Near(uid::MakeRgb(255, 0, 0), shot.At(box.x + box.width / 2, strip.y + 1), 8));
    EXPECT_TRUE(uid::Near(uid::MakeRgb(0, 0, 0), shot.At(strip.Right() - 3, strip.y + strip.height / 2), 8));
    // The position marker at the selected range's start: magenta line and triangles.
    const int px = X(10 * S);
    EXPECT_TRUE(uid::Near(uid::MakeRgb(255, 0, 255), shot.At(px, main.y + main.height / 2), 8));
    EXPECT_TRUE(uid::Near(uid::MakeRgb(255, 0, 255), shot.At(px, main.y), 8));
    EXPECT_TRUE(uid::Near(uid::MakeRgb(255, 0, 255), shot.At(px, main.Bottom() - 1), 8));
    // The red range near its top is red while stopped; grey while playing.
    const int k = tl->GetTextureHeight();
    // Skips the texture row and 2 more pixels, so samples counted from here lie within the range.
    const int rangeTop = main.y + k + 2;
    const int rx = X(17 * S);
    uid::Rgb stopped = shot.At(rx, rangeTop + 4);
    EXPECT_GT(uid::Red(stopped), 200);
    EXPECT_LT(uid::Green(stopped), 120);
    // Texture rows by focus.
    uid::Rgb focusedRow = shot.At(main.x + 3, main.y + 1);
    tl->Play();
    tl->Layout(true);
    PumpAppFor(100);
    shot = Shot();
    shot.SavePng(uid::ArtifactPath("timeline_playing.png"));
    uid::Rgb playing = shot.At(rx, rangeTop + 4);
    // Nearly equal channels mean grey; the lower bound on red then rules out black and very dark
    // shades.
    EXPECT_NEAR(uid::Red(playing), uid::Green(playing), 6);
    EXPECT_NEAR(uid::Green(playing), uid::Blue(playing), 6);
    EXPECT_GT(uid::Red(playing), 110);
    tl->Stop();
    SetFocus(host);
    PumpAppFor(150);
    shot = Shot();
    EXPECT_NE(focusedRow, shot.At(main.x + 3, main.y + 1));
    SetFocus(tl->m_hWnd);

    // A hatch brush from the owner's list fills a range with its pattern in both colours.
    tl->SetRangeBrushes({CKWFTimeline::TLBrush(Gdiplus::HatchStyleCross, 0xFF0000FF, 0xFFFFFF00)});
    ASSERT_TRUE(WaitApp([&] {
        shot = Shot();
        RECT area = {X(15 * S), rangeTop + 6, X(20 * S), rangeTop + 20};  // inside the range, off its frame
        // Both colours must appear in some number, so a plain fill in either one does not pass.
        return shot.Count(uid::MakeRgb(0, 0, 255), 10, &area) > 10 && shot.Count(uid::MakeRgb(255, 255, 0), 10, &area) > 10;
    }, uid::kHangGuardMs)) << "waited for the hatched range";

    // The range menu never holds "Benachbarte Bereiche verbinden"; read-only not the removal.
    for (int mode : {0, 1, 2}) {  // normal, read-only, disabled
        const bool readOnly = mode == 1;
        tl->SetReadOnly(readOnly);
        tl->SetDisabled(mode == 2);
        // Built before the click, and anew in each round, because one reader handles only one
        // menu.
        MenuReader reader;
        ASSERT_TRUE(uid::Click(tl->m_hWnd, POINT{rx, BandY()}, uid::Button::Right));
        ASSERT_TRUE(WaitApp([&] { return reader.seen.load(); }, uid::kHangGuardMs)) << "waited for the range menu";
        // Lets the menu close and its remaining messages run before the thread is joined.
        PumpAppFor(200);
        reader.thread.join();
        ASSERT_FALSE(reader.items.empty());
        auto has = [&](const char* text) {
            for (const std::string& item : reader.items)
                if (item == text)
                    return true;
            return false;
        };
        EXPECT_FALSE(has("Benachbarte Bereiche verbinden")) << mode;
        // Removal is offered only in the normal state, while editing and preview disappear only
        // when the control is disabled.
        EXPECT_EQ(mode == 0, has("Ausgewählten Bereich entfernen")) << mode;
        EXPECT_EQ(mode != 2, has("Ausgewählten Bereich editieren...")) << mode;
        EXPECT_EQ(mode != 2, has("Vorschau abspielen")) << mode;
        EXPECT_TRUE(has("Bereichsanfang auf aktuelle Abspielposition verschieben")) << mode;
        PumpAppFor(GetDoubleClickTime() + 100);
    }
    tl->SetReadOnly(false);
    tl->SetDisabled(false);

    // The speed menu checks the current speed.
    tl->SetSpeed(4, true);
    {
        MenuReader reader;
        const auto& b = tl->GetButton(CKWFTimeline::BTN_SPEED).rect;
        ASSERT_TRUE(uid::Click(tl->m_hWnd, POINT{b.X + b.Width / 2, b.Y + b.Height / 2}));
        ASSERT_TRUE(WaitApp([&] { return reader.seen.load(); }, uid::kHangGuardMs)) << "waited for the speed menu";
        PumpAppFor(200);
        reader.thread.join();
        ASSERT_EQ(9u, reader.items.size());
        for (size_t i = 0; i < reader.items.size(); ++i)
            EXPECT_EQ(reader.items[i] == "x 1/4", (bool)reader.checked[i]) << reader.items[i];
    }
    // The mode menu checks the current mode; choosing the other asks the owner (code 18).
    {
        MenuReader reader;
        const auto& b = tl->GetButton(CKWFTimeline::BTN_MODE).rect;
        ASSERT_TRUE(uid::Click(tl->m_hWnd, POINT{b.X + b.Width / 2, b.Y + b.Height / 2}));
        ASSERT_TRUE(WaitApp([&] { return reader.seen.load(); }, uid::kHangGuardMs)) << "waited for the mode menu";
        PumpAppFor(200);
        reader.thread.join();
        ASSERT_EQ((std::vector<std::string>{"Kopiermodus", "Löschmodus"}), reader.items);
        EXPECT_TRUE(reader.checked[0]);
        EXPECT_FALSE(reader.checked[1]);
    }
    // The reader closed the menu with Escape, so the choice is made by posting the entry's command
    // directly.
    PostMessageA(tl->m_hWnd, WM_COMMAND, ID_KWF_TL_DELETE_MODE, 0);
    ASSERT_TRUE(WaitApp([&] { return owner.Count(TLN_QUERY_MODE) == 1; }, uid::kHangGuardMs)) << "waited for code 18";
    // The query has to be the last notification in the log at this point.
    EXPECT_EQ(0, owner.log.back().flag);
    PumpAppFor(100);
    shot = Shot();
    shot.SavePng(uid::ArtifactPath("timeline_final.png"));
}

}  // namespace
