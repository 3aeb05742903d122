// The timeline's input: mouse, keys, timers, context menus, commands, cursors and tooltips.
#include <algorithm>
#include <cstdlib>

#include "KWFAppUtil.h"
#include "KWFResource.h"
#include "KWFTimeline.h"

namespace {

// The high bit of the key state makes the value negative while the key is down. The state belongs
// to the message being handled, not to the moment of the call.
bool ShiftDown()
{
    return GetKeyState(VK_SHIFT) < 0;
}

bool ControlDown()
{
    return GetKeyState(VK_CONTROL) < 0;
}

}  // namespace

// The double buffer gets each message first, and what it takes goes no further. Cases that break
// are answered here with the result value; the others also run the static control's own handling.
BOOL CKWFTimeline::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT r = 0;
    if (CGdiPlusDoubleBuffering::OnWndMsg(m_hWnd, message, &r)) {
        if (pResult)
            *pResult = r;
        return TRUE;
    }
    // The casts keep the sign, since a captured mouse can be left of or above the control: a low
    // word of 0xFFFB is x -5, not 65531. These are client coordinates for mouse messages but
    // screen coordinates for WM_CONTEXTMENU.
    const CPoint pt((short)LOWORD(lParam), (short)HIWORD(lParam));
    LRESULT result = 0;
    // The control answers the mouse itself, so the tooltip is shown the mouse from here
    // (whichever loop dispatched the message).
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && m_toolTip.m_hWnd) {
        MSG msg = {m_hWnd, message, wParam, lParam, (DWORD)GetMessageTime(), {}};
        m_toolTip.RelayEvent(&msg);
    }
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLeftDown(pt);
        break;
    case WM_LBUTTONUP:
        OnLeftUp(pt);
        break;
    case WM_MOUSEMOVE:
        OnMove(pt);
        break;
    case WM_SIZE:
        Layout();
        return CStatic::OnWndMsg(message, wParam, lParam, pResult);
    case WM_TIMER:
        OnTimerFired(wParam);
        break;
    case WM_CONTEXTMENU:
        OnContextMenuAt(pt);
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Escape counts here just during a drag, for message loops that do not go through
        // PreTranslateMessage. Otherwise it is left to the base class.
        if (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_UP || wParam == VK_DOWN ||
            (wParam == VK_ESCAPE && IsDragging())) {
            OnKey((UINT)wParam, message == WM_KEYDOWN, lParam);
            break;
        }
        return CStatic::OnWndMsg(message, wParam, lParam, pResult);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The flag is set before the layout, which drops the cached picture so that the focus
        // change gets painted.
        m_focused = message == WM_SETFOCUS;
        Layout();
        return CStatic::OnWndMsg(message, wParam, lParam, pResult);
    case WM_MOUSEACTIVATE:
        SetFocus();
        Layout();
        result = MA_ACTIVATE;
        break;
    case WM_CAPTURECHANGED:
        // Losing the mouse to another window does not end the drag at once; the flag makes the
        // next OnMove cancel it. Capture passing to this same window is no loss, as when a drag
        // starts while the hover already holds the mouse.
        if (IsDragging() && (HWND)lParam != m_hWnd)
            m_cancelPending = true;
        m_hoverCapture = false;
        break;
    case WM_SETCURSOR:
        if ((HWND)wParam == m_hWnd && LOWORD(lParam) == HTCLIENT) {
            // Default handling would put the class cursor back at each move and make the cursor
            // flicker.
            result = TRUE;  // the control sets the cursor itself while hovering
            break;
        }
        return CStatic::OnWndMsg(message, wParam, lParam, pResult);
    case WM_GETDLGCODE:
        // Asks the dialog to pass on the arrow keys, which it would otherwise use to move between
        // controls.
        result = DLGC_WANTARROWS | DLGC_STATIC;
        break;
    case WM_COMMAND:
        // Menu commands have no control handle in lParam. They arrive here because both popup
        // menus are opened with this control as owner.
        if (lParam == 0 && OnMenuCommand(LOWORD(wParam)))
            break;
        return CStatic::OnWndMsg(message, wParam, lParam, pResult);
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    default:
        return CStatic::OnWndMsg(message, wParam, lParam, pResult);
    }
    if (pResult)
        *pResult = result;
    return TRUE;
}

BOOL CKWFTimeline::PreTranslateMessage(MSG* pMsg)
{
    // Escape ends any drag at once (before a dialog would take it as its cancel key).
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && IsDragging()) {
        CancelDrag();
        return TRUE;
    }
    return CStatic::PreTranslateMessage(pMsg);
}

// ---- mouse -----------------------------------------------------------------------------------

void CKWFTimeline::OnLeftDown(CPoint pt)
{
    SetFocus();
    m_pressPoint = pt;
    m_lastMouse = pt;
    m_cancelPending = false;
    const bool inMain = m_mainArea.Contains(pt.x, pt.y);
    if (inMain && OnMainGrip(pt)) {
        if (m_playState == TL_PLAYING || m_playState == TL_PLAYING_BACKWARDS)
            ButtonAction(BTN_PAUSE);
        // Saved after the pause, so CancelDrag returns to the position as it was once playback had
        // been halted.
        m_savedPosition = m_position;
        m_drag = DRAG_MAIN_MARKER;
        SetCapture();
        UpdateHover(pt, false);
        return;
    }
    if (inMain) {
        // Ranges can be changed just while playback is stopped, and not in an area too narrow to
        // aim in.
        if (!m_band.Contains(pt.x, pt.y) || m_mainArea.width < 10 || m_playState != TL_STOPPED)
            return;
        int id = -1, part = TL_PART_NONE;
        TLTime raw = XToTime(pt.x, m_mainArea, m_winStart, m_winEnd, false);
        if (HitRange(pt, &id, &part)) {
            // The model may refuse the drag; the press then has no further effect and does not
            // start a new range on top of this one.
            if (BeginRangeDrag(id, part, raw)) {
                m_drag = DRAG_RANGE;
                SetCapture();
                Layout();
                UpdateHover(pt, false);
            }
            return;
        }
        if (m_readOnly || m_disabled)
            return;
        // Both times are kept because CreateRange takes the exact point of the press as well as
        // the snapped one. The end starts at the snapped time, so the range has length zero until
        // the mouse moves.
        m_createPressRaw = raw;
        m_createPressSnapped = SnapTime(raw);
        m_createEnd = m_createPressSnapped;
        m_drag = DRAG_CREATE;
        SetCapture();
        UpdateHover(pt, false);
        return;
    }
    if (OnStripGrip(pt)) {
        if (m_playState == TL_PLAYING || m_playState == TL_PLAYING_BACKWARDS)
            ButtonAction(BTN_PAUSE);
        m_savedPosition = m_position;
        m_drag = DRAG_STRIP_MARKER;
        SetCapture();
        UpdateHover(pt, false);
        return;
    }
    int zone = BoxZoneAt(pt);
    if (zone >= 0) {
        m_boxZone = zone;
        m_savedWinStart = m_winStart;
        m_savedWinEnd = m_winEnd;
        // Distance from the mouse to the window's start, added back in OnMove so that the box does
        // not jump to the pointer. Start at 20 s, pressed at 25 s: the offset is -5 s, and moving
        // to 35 s puts the start at 30 s.
        m_boxOffset = m_winStart - XToTime(pt.x, m_strip, m_axisStart, m_axisEnd, false);
        m_drag = DRAG_BOX;
        SetCapture();
        UpdateHover(pt, false);
        return;
    }
    int button = ButtonAt(pt);
    if (button >= 0) {
        m_buttons[button].state = STATE_PRESSED;
        m_pressedButton = button;
        SetCapture();
        // Painted at once, because the action can hold things up: the menu buttons do not return
        // before their menu is closed. Actions run on the press, not on the release.
        Layout(true);
        ButtonAction(button);
    }
}

void CKWFTimeline::OnMove(CPoint pt)
{
    // Windows also sends moves without a change of place. Letting them through would stop the key
    // frame repeat of a button held still.
    if (pt == m_lastMouse)
        return;
    m_lastMouse = pt;
    // A real movement ends the repeat of the key frame buttons.
    KillTimer(PREV_KEY_TIMER);
    KillTimer(NEXT_KEY_TIMER);
    if (m_cancelPending) {
        m_cancelPending = false;
        CancelDrag();
    }
    switch (m_drag) {
    case DRAG_BOX: {
        // Taken before the window is changed, as both new ends are derived from it.
        const TLTime len = m_winEnd - m_winStart;
        if (m_boxZone == 1) {
            TLTime t = XToTime(pt.x, m_strip, m_axisStart, m_axisEnd, false) + m_boxOffset;
            // Keeps the whole box on the axis: on an axis of 0 to 100 s with a 30 s window, a
            // start of 85 s becomes 70 s. The inner maximum keeps the limits in order if the
            // window is as long as the axis or longer.
            t = std::clamp(t, m_axisStart, std::max(m_axisStart, m_axisEnd - len));
            // Start and end are snapped separately so that both lie on the grid; the length can
            // therefore change a little. The end is never allowed before the start.
            TLTime s = std::clamp(SnapTime(t), m_axisStart, m_axisEnd);
            TLTime e = std::clamp(SnapTime(t + len), s, m_axisEnd);
            m_winStart = s;
            m_winEnd = e;
        } else {
            TLTime t = XToTime(pt.x, m_strip, m_axisStart, m_axisEnd, true);
            // An end may come no closer to the other than 7 strip pixels or one snap step,
            // whichever is longer. A move beyond that is ignored: with a minimum of 2 s and the
            // end at 10 s, a start of 8 s is taken and 9 s is not.
            TLTime minLen = PixelSpan(7, m_strip, m_axisStart, m_axisEnd);
            if (m_snapStep != TL_INVALID_TIME && m_snapStep > minLen)
                minLen = m_snapStep;
            t = std::clamp(t, m_axisStart, m_axisEnd);
            if (m_boxZone == 0 && m_winEnd - t >= minLen)
                m_winStart = t;
            else if (m_boxZone == 2 && t - m_winStart >= minLen)
                m_winEnd = t;
        }
        Layout(true);
        break;
    }
    case DRAG_STRIP_MARKER:
        SetPosition(XToTime(pt.x, m_strip, m_axisStart, m_axisEnd, true), false, true);
        break;
    case DRAG_MAIN_MARKER:
        SetPosition(XToTime(pt.x, m_mainArea, m_winStart, m_winEnd, true), false, true);
        break;
    case DRAG_CREATE:
        m_createEnd = XToTime(pt.x, m_mainArea, m_winStart, m_winEnd, true);
        // The position marker follows the open end of the new range.
        SetPosition(m_createEnd, false, true);
        Layout();
        break;
    case DRAG_RANGE: {
        // A move held back by the throttling leaves the range as it was: the screen is
        // then painted from the cached picture.
        const TimelineRange* r = FindRange(m_dragId);
        // The times are copied and the range is looked up again afterwards, since the drag step
        // may change the list behind the pointer. A range that is gone also needs a new layout.
        const TLTime start = r ? r->start : 0, end = r ? r->end : 0;
        DragRangeTo(XToTime(pt.x, m_mainArea, m_winStart, m_winEnd, false));
        r = FindRange(m_dragId);
        if (!r || r->start != start || r->end != end)
            Layout();
        break;
    }
    default:
        break;
    }
    UpdateHover(pt, false);
}

// Finishes the drag, then brings buttons and hover up to date for the place of the release. Also
// runs after a plain click, when no drag is active.
void CKWFTimeline::OnLeftUp(CPoint pt)
{
    KillTimer(PREV_KEY_TIMER);
    KillTimer(NEXT_KEY_TIMER);
    const int drag = m_drag;
    // Cleared before the mouse is released: ReleaseCapture sends WM_CAPTURECHANGED at once, and
    // with a drag still set that would request a cancel.
    m_drag = DRAG_NONE;
    m_cancelPending = false;
    if (drag == DRAG_CREATE) {
        if (GetCapture() == this)
            ReleaseCapture();
        // Up to 4 pixels of sideways movement still count as a click; 5 make it a drag.
        // CreateRange is told which it was.
        bool dragged = std::abs(pt.x - m_pressPoint.x) > 4;
        TLTime release = XToTime(pt.x, m_mainArea, m_winStart, m_winEnd, true);
        CreateRange(dragged, m_createPressSnapped, m_createPressRaw, release, ShiftDown());
        Layout();
    } else if (drag == DRAG_RANGE) {
        // Dropping a range above or below the main area removes it, dropping it to the left or
        // right does not. UpdateHover shows the remove cursor under the same condition.
        bool remove = pt.x >= m_mainArea.x && pt.x < m_mainArea.Right() &&
                      (pt.y < m_mainArea.y || pt.y >= m_mainArea.Bottom());
        EndRangeDrag(remove);
        m_toolTip.Pop();
        if (GetCapture() == this)
            ReleaseCapture();
        Layout();
    } else if (drag != DRAG_NONE) {
        m_boxZone = -1;
        if (GetCapture() == this)
            ReleaseCapture();
        Layout();
    }
    int button = ButtonAt(pt);
    bool changed = false;
    for (int i = 0; i < BTN_COUNT; ++i) {
        TimelineToolButton& b = m_buttons[i];
        if (b.state == STATE_DISABLED)
            continue;
        // A pressed button becomes hot if the mouse is still on it, and normal otherwise.
        int want = i == button ? STATE_HOT : STATE_NORMAL;
        if (b.state != want) {
            b.state = want;
            changed = true;
        }
    }
    if (m_pressedButton >= 0) {
        m_pressedButton = -1;
        if (GetCapture() == this && button < 0)
            ReleaseCapture();
    }
    if (changed)
        Layout();
    UpdateHover(pt, false);
}

// Puts back what the drag changed, by its kind: the model undoes a range drag, while window and
// position come from the values saved at the press. Reached through Escape or after the mouse was
// lost to another window.
void CKWFTimeline::CancelDrag()
{
    const int drag = m_drag;
    // Must precede ReleaseCapture for the same reason as in OnLeftUp, and lets the UpdateHover at
    // the end take its normal hover path.
    m_drag = DRAG_NONE;
    if (drag == DRAG_RANGE) {
        CancelRangeDrag();
        Layout();
        m_toolTip.Pop();
    } else if (drag == DRAG_BOX) {
        m_winStart = m_savedWinStart;
        m_winEnd = m_savedWinEnd;
        m_boxZone = -1;
        Layout();
    } else if (drag == DRAG_MAIN_MARKER || drag == DRAG_STRIP_MARKER) {
        SetPosition(m_savedPosition, false, true);
    } else if (drag == DRAG_CREATE) {
        Layout();
    }
    if (GetCapture() == this)
        ReleaseCapture();
    UpdateHover(m_lastMouse, false);
}

// A null cursor means "back to the one before". That one is stored at the first change and not
// again, or moving from one hot spot to the next would store one of the control's own cursors.
void CKWFTimeline::SetCursorKind(HCURSOR cursor)
{
    if (cursor) {
        if (!m_cursorChanged) {
            m_prevCursor = ::GetCursor();
            m_cursorChanged = true;
        }
        ::SetCursor(cursor);
    } else if (m_cursorChanged) {
        ::SetCursor(m_prevCursor);
        m_cursorChanged = false;
    }
}

// Chooses cursor and tooltip, and outside a drag also the highlighted button, box zone and range
// part. With fromKeys the point is not the real mouse place, so buttons and mouse capture are left
// alone. Layout runs at the end and just when a highlight changed, which spares a full repaint per
// move.
void CKWFTimeline::UpdateHover(CPoint pt, bool fromKeys)
{
    HCURSOR cursor = nullptr;
    // 0 means no text from here; the buttons have tooltip tools with texts of their own.
    int tipTool = 0;
    CString tip;
    HCURSOR sizeWE = LoadCursor(nullptr, IDC_SIZEWE);
    const bool inMainX = pt.x >= m_mainArea.x && pt.x < m_mainArea.Right();
    const bool inMain = m_mainArea.Contains(pt.x, pt.y);
    bool changed = false;
    if (m_drag == DRAG_RANGE) {
        // Within the width but above or below means the range would be removed on release.
        if (inMainX && !inMain)
            cursor = m_cursors[CURSOR_REMOVE];
        else if (!inMainX)
            cursor = LoadCursor(nullptr, IDC_NO);
        else
            cursor = m_dragPart == TL_PART_BODY ? m_cursors[CURSOR_MOVING] : sizeWE;
        if (inMain)
            if (const TimelineRange* r = FindRange(m_dragId)) {
                tipTool = TOOL_MAIN;
                tip = RangeTip(*r);
            }
    } else if (m_drag == DRAG_CREATE) {
        cursor = sizeWE;
        TimelineRange r;
        // The mouse may have gone left of the press point, so the two ends are put in order for
        // the tooltip.
        r.start = std::min(m_createPressSnapped, m_createEnd);
        r.end = std::max(m_createPressSnapped, m_createEnd);
        tipTool = TOOL_MAIN;
        tip = RangeTip(r);
    } else if (m_drag == DRAG_BOX) {
        cursor = m_boxZone == 1 ? m_cursors[CURSOR_MOVING] : sizeWE;
    } else if (m_drag == DRAG_STRIP_MARKER) {
        cursor = m_cursors[CURSOR_POSITION];
    } else if (m_drag == DRAG_MAIN_MARKER) {
        cursor = m_cursors[CURSOR_MOVING];
    } else {
        // Hover: buttons, the view box's zones, the range part under the mouse.
        int button = fromKeys ? -1 : ButtonAt(pt);
        if (!fromKeys)
            for (int i = 0; i < BTN_COUNT; ++i) {
                TimelineToolButton& b = m_buttons[i];
                if (b.state == STATE_DISABLED)
                    continue;
                // A pressed button keeps its look while the mouse stays on it.
                int want = i == button ? (b.state == STATE_PRESSED ? STATE_PRESSED : STATE_HOT) : STATE_NORMAL;
                if (b.state != want) {
                    b.state = want;
                    changed = true;
                }
            }
        int zone = fromKeys ? -1 : BoxZoneAt(pt);
        // The same field holds the zone being dragged. This branch is skipped during a drag, so
        // the zone chosen at the press stays fixed.
        if (zone != m_boxZone) {
            m_boxZone = zone;
            changed = true;
        }
        int hoverId = -1, hoverPart = TL_PART_NONE;
        const bool inBand = m_band.Contains(pt.x, pt.y);
        // Ranges light up just when a press could act on them, which OnLeftDown allows while
        // stopped.
        if (inBand && m_playState == TL_STOPPED && !m_disabled)
            HitRange(pt, &hoverId, &hoverPart);
        if (hoverId != m_hoverId || hoverPart != m_hoverPart) {
            m_hoverId = hoverId;
            m_hoverPart = hoverPart;
            changed = true;
        }
        const bool mainGrip = inMain && OnMainGrip(pt);
        const bool stripGrip = !inMain && OnStripGrip(pt);
        if (!fromKeys) {
            bool over = button >= 0 || zone >= 0 || hoverId >= 0 || mainGrip || stripGrip;
            // Holding the mouse over a hot spot brings the next move here even if it lands outside
            // the control; without that a button could stay hot after the mouse has left. The flag
            // marks capture taken for hovering, so that no other capture is released below.
            if (over && GetCapture() != this) {
                SetCapture();
                m_hoverCapture = true;
            } else if (!over && m_hoverCapture && GetCapture() == this) {
                m_hoverCapture = false;
                ReleaseCapture();
            }
        }
        if (mainGrip) {
            cursor = m_cursors[CURSOR_MOVE];
            tipTool = TOOL_MAIN;
            tip = m_disabled ? CString() : LoadText(IDS_KWF_TL_TIP_POSITION_GRIP);
        } else if (stripGrip) {
            cursor = m_cursors[CURSOR_POSITION];
            tipTool = TOOL_STRIP;
            tip = m_disabled ? CString() : LoadText(IDS_KWF_TL_TIP_POSITION_GRIP);
        } else if (zone >= 0) {
            cursor = zone == 1 ? m_cursors[CURSOR_MOVE] : sizeWE;
            tipTool = TOOL_STRIP;
            tip = m_disabled ? CString() : LoadText(IDS_KWF_TL_TIP_STRIP);
        } else if (hoverId >= 0) {
            cursor = hoverPart == TL_PART_BODY ? m_cursors[CURSOR_MOVE] : sizeWE;
            tipTool = TOOL_MAIN;
            // The id comes from the hit test just above, so the range exists.
            tip = RangeTip(*FindRange(hoverId));
        } else if (inBand && m_playState == TL_STOPPED) {
            // A read-only or disabled control gets neither the cursor nor a text, and the empty
            // text replaces the one shown before.
            if (!m_disabled && !m_readOnly) {
                cursor = m_cursors[CURSOR_CREATE];
                // The resource text is a format string and must take exactly one string, the time
                // under the mouse.
                CString format = LoadText(IDS_KWF_TL_TIP_NEW_RANGE);
                tip.Format(format, (LPCSTR)FormatTime(XToTime(pt.x, m_mainArea, m_winStart, m_winEnd, true)));
            }
            tipTool = TOOL_MAIN;
        }
    }
    SetCursorKind(cursor);
    if (m_toolTip.m_hWnd) {
        if (tipTool) {
            m_toolTip.UpdateTipText(tip, this, tipTool);
            // During a drag the strip's tooltip is not redrawn at once.
            if (tipTool == TOOL_STRIP && m_drag == DRAG_NONE)
                m_toolTip.Update();
        } else {
            m_toolTip.Pop();
        }
    }
    if (changed)
        Layout();
}

// ---- keys and timers -------------------------------------------------------------------------

void CKWFTimeline::OnKey(UINT vk, bool down, LPARAM flags)
{
    if (vk == VK_ESCAPE) {
        if (down && IsDragging())
            CancelDrag();
        return;
    }
    if (!down) {
        EndKeyMove();
        return;
    }
    const bool backwards = vk == VK_LEFT || vk == VK_DOWN;
    // Bit 30 is set if the key was already down, so it tells the repeats of a held key from the
    // first press.
    KeyMove(backwards, ShiftDown(), (flags & (1L << 30)) != 0);
    // Drop the key-downs that piled up meanwhile so that a held key does not lag behind.
    MSG msg;
    // Key-ups are not in the filter and stay queued, so EndKeyMove still gets its call.
    while (PeekMessage(&msg, m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
    }
}

void CKWFTimeline::OnTimerFired(UINT_PTR id)
{
    if (id == HOLD_TIMER) {
        OnHoldTimer();
    } else if (id == PREV_KEY_TIMER || id == NEXT_KEY_TIMER) {
        StepKeyFrame(id == PREV_KEY_TIMER);
        // Setting the timer again under the same id replaces the first delay of 500 ms by 200 ms.
        // A held button steps at the press, after 500 ms and then about every 200 ms, until OnMove
        // or OnLeftUp stops it.
        SetTimer(id, 200);
    }
}

// ---- buttons, menus, commands ----------------------------------------------------------------

void CKWFTimeline::ButtonAction(int index)
{
    switch (index) {
    case BTN_SOUND_ON:
    case BTN_SOUND_OFF:
        ToggleSound();
        break;
    case BTN_ZOOM_OUT:
        ZoomOut();
        break;
    case BTN_ZOOM_IN:
        ZoomIn();
        break;
    case BTN_ZOOM:
        // The one zoom button in the row does both directions: Control makes it zoom out.
        if (ControlDown())
            ZoomOut();
        else
            ZoomIn();
        break;
    case BTN_PREV_RANGE:
    case BTN_NEXT_RANGE:
        GoToRange(index == BTN_PREV_RANGE);
        break;
    case BTN_BACKWARDS:
        PlayBackwards();
        break;
    case BTN_STOP:
        Stop();
        break;
    case BTN_PAUSE:
        Pause();
        break;
    case BTN_PLAY:
        Play();
        break;
    case BTN_PREV_KEY:
    case BTN_NEXT_KEY:
        StepKeyFrame(index == BTN_PREV_KEY);
        SetTimer(index == BTN_PREV_KEY ? PREV_KEY_TIMER : NEXT_KEY_TIMER, 500);
        break;
    case BTN_SPEED:
    case BTN_MODE:
        ShowButtonMenu(index);
        break;
    default:
        break;
    }
}

// Opens the speed or mode menu below its button, with the current choice ticked. The choice itself
// comes back as a command and is handled in OnMenuCommand.
void CKWFTimeline::ShowButtonMenu(int index)
{
    CMenu menu;
    if (!menu.LoadMenu(index == BTN_SPEED ? IDR_KWF_TL_SPEED_MENU : IDR_KWF_TL_MODE_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    if (index == BTN_SPEED) {
        static const int values[] = {16, 8, 4, 2, 1, 2, 4, 8, 16};
        for (int i = 0; i < 9; ++i) {
            bool divisor = i > 4;
            // Entries 0 to 3 multiply, 4 is normal speed and 5 to 8 divide, so a value alone is
            // ambiguous. A value of 4 with the divisor flag matches entry 6 and not entry 2.
            bool current = values[i] == m_speedValue && (divisor == m_speedDivisor || m_speedValue == 1);
            if (i == 4)
                current = m_speedValue == 1;
            // Relies on the nine speed commands having consecutive ids in the order of the table.
            popup->CheckMenuItem(ID_KWF_TL_SPEED_X16 + i, MF_BYCOMMAND | (current ? MF_CHECKED : MF_UNCHECKED));
        }
    } else {
        popup->CheckMenuItem(ID_KWF_TL_COPY_MODE, MF_BYCOMMAND | (m_deleteMode ? MF_UNCHECKED : MF_CHECKED));
        popup->CheckMenuItem(ID_KWF_TL_DELETE_MODE, MF_BYCOMMAND | (m_deleteMode ? MF_CHECKED : MF_UNCHECKED));
    }
    const Gdiplus::Rect& r = m_buttons[index].rect;
    CPoint at(r.X, r.Y + r.Height);
    ClientToScreen(&at);
    // The menu needs the mouse for itself while it is open.
    if (GetCapture() == this)
        ReleaseCapture();
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, at.x, at.y, this);
    // The button's release went to the menu, so OnLeftUp may never see it and the pressed look is
    // undone here. The state is tested because the button can have been disabled in the meantime.
    if (m_buttons[index].state != STATE_DISABLED)
        m_buttons[index].state = STATE_NORMAL;
    m_pressedButton = -1;
    Layout();
}

void CKWFTimeline::OnContextMenuAt(CPoint screen)
{
    SetFocus();
    CPoint pt = screen;
    // Both coordinates are -1 when the menu was asked for by keyboard; no menu is opened then.
    if (screen.x == -1 && screen.y == -1)
        return;
    ScreenToClient(&pt);
    if (!m_band.Contains(pt.x, pt.y))
        return;
    int id = -1, part = TL_PART_NONE;
    // A range under the mouse becomes the selected one first, because the commands act on the
    // selection. On an empty place in the band the menu serves the range already selected, if
    // there is one.
    if (HitRange(pt, &id, &part))
        SelectRange(id, true, true);
    if (m_selected < 0)
        return;
    CMenu menu;
    if (!menu.LoadMenu(IDR_KWF_TL_RANGE_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    // Entries that do not apply are removed, not greyed. A read-only control loses just the remove
    // entry; a disabled one also loses editing and preview.
    popup->DeleteMenu(ID_KWF_TL_JOIN, MF_BYCOMMAND);
    if (m_disabled) {
        popup->DeleteMenu(ID_KWF_TL_EDIT, MF_BYCOMMAND);
        popup->DeleteMenu(ID_KWF_TL_PREVIEW, MF_BYCOMMAND);
        popup->DeleteMenu(ID_KWF_TL_REMOVE, MF_BYCOMMAND);
    } else if (m_readOnly) {
        popup->DeleteMenu(ID_KWF_TL_REMOVE, MF_BYCOMMAND);
    }
    if (GetCapture() == this)
        ReleaseCapture();
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

// Returns whether the command was one of the timeline's; false passes it on to the base class.
bool CKWFTimeline::OnMenuCommand(UINT id)
{
    if (id >= ID_KWF_TL_SPEED_X16 && id <= ID_KWF_TL_SPEED_D16) {
        static const int values[] = {16, 8, 4, 2, 1, 2, 4, 8, 16};
        int i = (int)(id - ID_KWF_TL_SPEED_X16);
        // The table must match the one in ShowButtonMenu. The seventh entry gives i = 6, which is
        // the value 4 as a divisor.
        SetSpeed(values[i], i > 4);
        return true;
    }
    switch (id) {
    case ID_KWF_TL_EDIT:
        EditSelected();
        return true;
    case ID_KWF_TL_REMOVE:
        RemoveSelected();
        return true;
    case ID_KWF_TL_PREVIEW:
        Play();
        return true;
    case ID_KWF_TL_MOVE_START:
    case ID_KWF_TL_MOVE_END:
        MoveSelectedEdgeToPosition(id == ID_KWF_TL_MOVE_START);
        return true;
    case ID_KWF_TL_JOIN:
        return true;  // the command does nothing
    case ID_KWF_TL_COPY_MODE:
    case ID_KWF_TL_DELETE_MODE:
        QueryMode(id == ID_KWF_TL_COPY_MODE);
        return true;
    default:
        return false;
    }
}
