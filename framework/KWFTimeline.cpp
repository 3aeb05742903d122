// The timeline's window: attaching, layout, mouse, keys, timers, menus, cursors, tooltips.
// Painting is in KWFTimelinePaint.cpp.
#include "KWFTimeline.h"

#include <algorithm>
#include <cstdlib>

#include "KWFAppUtil.h"
#include "KWFResource.h"
#include "KWFTrace.h"

namespace {

// The button row, left to right; an entry of 15 or more is a gap of (entry - 15) pixels.
const int kRowOrder[] = {0, 1, 25, 3, 25, 5, 6, 25, 7, 8, 9, 10, 11, 25, 12, 13};

// Indexed by the BTN_ values, so the order must follow that enum. The two sound buttons share one
// text because they take turns at one place; 0 marks the zoom-out and zoom-in buttons, which get
// no tooltip tool.
const UINT kButtonTips[CKWFTimeline::BTN_COUNT] = {
    IDS_KWF_TL_TIP_SOUND,     IDS_KWF_TL_TIP_SOUND, 0,                    IDS_KWF_TL_TIP_ZOOM,
    0,                        IDS_KWF_TL_TIP_PREV_RANGE, IDS_KWF_TL_TIP_NEXT_RANGE, IDS_KWF_TL_TIP_BACKWARDS,
    IDS_KWF_TL_TIP_STOP,      IDS_KWF_TL_TIP_SPEED, IDS_KWF_TL_TIP_PAUSE, IDS_KWF_TL_TIP_PLAY,
    IDS_KWF_TL_TIP_PREV_KEY,  IDS_KWF_TL_TIP_NEXT_KEY, IDS_KWF_TL_TIP_MODE};

// Turns position and size into edges. Right and bottom are exclusive, as Windows expects: x 4 with
// width 400 gives left 4 and right 404.
RECT ToRect(const TLRect& r)
{
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

RECT ToRect(const Gdiplus::Rect& r)
{
    return RECT{r.X, r.Y, r.X + r.Width, r.Y + r.Height};
}

}  // namespace

// The application's message box: the afx layer routes it to the application object when
// there is one (its own message box), else to the system's.
static void TimelineMessageBox(UINT stringId, UINT iconFlags)
{
    AfxMessageBox(stringId, MB_OK | iconFlags);
}

// Fills the defaults that the settings cannot give by initializers and sets the first button
// states. There is no window yet: Layout and SetHoldTimer return at once without one, and
// PreSubclassWindow does the rest when the control is attached.
CKWFTimeline::CKWFTimeline(bool deleteMode)
{
    static const Gdiplus::ARGB palette[16] = {
        0xFFFF0000, 0xFF000000, 0xFF008000, 0xFF0000FF, 0xFFFF00FF, 0xFF800000, 0xFFFFD700, 0xFF808000,
        0xFF00FFFF, 0xFF00FF00, 0xFF008080, 0xFF800080, 0xFF00C0FF, 0xFF00008B, 0xFFA9A9A9, 0xFF8B0000};
    static const UINT images[BTN_COUNT] = {28037, 28038, 28035, 28050, 28036, 28042, 28040, 28046,
                                           28029, 28045, 28043, 28034, 28041, 28039, 0};
    static const UINT cursors[CURSOR_COUNT] = {28020, 28026, 28025, 28004, 28028};
    std::copy(std::begin(palette), std::end(palette), m_settings.palette);
    // The table starts as an identity mapping: entry i holds hatch style i.
    for (int i = 0; i < 53; ++i)
        m_settings.hatchStyles[i] = i;
    std::copy(std::begin(images), std::end(images), m_settings.buttonImages);
    std::copy(std::begin(cursors), std::end(cursors), m_settings.cursors);
    if (deleteMode) {
        SetDeleteMode(true);
        m_settings.mainArea = TLBrush(0xFFFF0000);
    }
    // These brushes are made from the default palette here, so a later change to the palette in
    // the settings does not reach them.
    for (int i = 0; i < 16; ++i)
        m_paletteBrushes.emplace_back(palette[i]);
    m_buttons[BTN_SOUND_OFF].visible = true;
    // Play state and disabled flag already decide which buttons are greyed, so the states must be
    // right before the first layout.
    UpdateButtonStates();
}

CKWFTimeline::~CKWFTimeline()
{
    FreePictures();
    if (m_toolTip.m_hWnd)
        m_toolTip.DestroyWindow();
}

// Keeps its own copy of the list, so the caller's vector may go away afterwards. The repaint drops
// the cached picture, which still shows the old brushes.
void CKWFTimeline::SetRangeBrushes(const std::vector<TLBrush>& brushes)
{
    m_rangeBrushes = brushes;
    Repaint(false);
}

// May be called before attaching: the flag is kept, and Layout does nothing until there is a
// window.
void CKWFTimeline::ShowModeButton(bool show)
{
    m_buttons[BTN_MODE].visible = show;
    Layout();
}

// ---- attaching and layout ------------------------------------------------------------------

void CKWFTimeline::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    // Without SS_NOTIFY a static control reports itself as transparent to the mouse, and clicks
    // and moves would go to the dialog instead.
    ModifyStyle(0, SS_NOTIFY);
    if (m_toolTip.Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX)) {
        RECT empty = {0, 0, 0, 0};
        for (UINT tool = 1; tool <= 17; ++tool) {
            CString text;
            if (tool == TOOL_STRIP)
                text = LoadText(IDS_KWF_TL_TIP_STRIP);
            else if (tool == TOOL_LEFT)
                text = LoadText(IDS_KWF_TL_TIP_LEFT);
            else if (tool == TOOL_RIGHT)
                text = LoadText(IDS_KWF_TL_TIP_RIGHT);
            else if (tool == TOOL_POSITION)
                text = LoadText(IDS_KWF_TL_TIP_POSITION);
            else if (tool >= 5 && tool <= 16) {
                // Tools 5..15 are the buttons of the table but the two without a tooltip
                // (zoom out and zoom in); 16 is the mode button.
                static const int buttonOfTool[] = {BTN_SOUND_ON, BTN_ZOOM, BTN_PREV_RANGE, BTN_NEXT_RANGE,
                                                   BTN_BACKWARDS, BTN_STOP, BTN_SPEED, BTN_PAUSE, BTN_PLAY,
                                                   BTN_PREV_KEY, BTN_NEXT_KEY, BTN_MODE};
                text = LoadText(kButtonTips[buttonOfTool[tool - 5]]);
            }
            // Tool ids are fixed numbers shared with Layout and UpdateHover. The main area's tool
            // starts with no text; UpdateHover supplies it as the mouse moves.
            m_toolTip.AddTool(this, text.IsEmpty() ? "" : (LPCSTR)text, &empty, tool);
        }
        // Setting a maximum width also lets the tooltip break its text into several lines.
        m_toolTip.SetMaxTipWidth(600);
        m_toolTip.Activate(TRUE);
    }
    LoadPictures();
    MakeModeButton();
    m_attached = true;
    Layout();
}

// The visible window drawn to the scale of the whole axis. The box is at least 7 pixels wide so
// that it can still be seen and gripped at high zoom. If that pushes it past the strip it moves
// left: with the strip ending at 404, a box from 402 to 404 becomes 397 to 404.
TLRect CKWFTimeline::GetViewBox() const
{
    int x1 = TimeToX(m_winStart, m_strip, m_axisStart, m_axisEnd);
    int x2 = TimeToX(m_winEnd, m_strip, m_axisStart, m_axisEnd);
    int w = std::max(7, x2 - x1);
    if (x1 + w > m_strip.Right())
        x1 = std::max(m_strip.x, m_strip.Right() - w);
    return TLRect{x1, m_strip.y, w, m_strip.height};
}

// Everything the hit tests and the painting read is derived here from the client size, window
// times, position and ranges. A change to one of these needs a new call, or clicks would be tested
// against old rectangles. Does nothing before the control has a window.
void CKWFTimeline::Layout(bool updateNow)
{
    if (!m_hWnd)
        return;
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width(), h = rc.Height();
    // Hidden buttons do not count for the height, though the width sum below includes them.
    int rowHeight = 0;
    for (int entry : kRowOrder)
        if (entry < 15 && m_buttons[entry].visible)
            rowHeight = std::max(rowHeight, (int)m_buttons[entry].rect.Height);
    m_strip = TLRect{4, 22, std::max(0, w - 8), 7};
    // The 41 pixels are the 33 above the area, 4 between it and the button row and 4 below the
    // row. With height 200 and a row of 24 the area is 135 high. A client area too small gives
    // size 0, not a negative one.
    m_mainArea = TLRect{4, 33, std::max(0, w - 8), std::max(0, h - 41 - rowHeight)};
    const int k = m_textureHeight;
    // The top and bottom edges, one texture height each, belong to the position grips; ranges live
    // in the band between them.
    m_band = TLRect{m_mainArea.x, m_mainArea.y + k, m_mainArea.width, std::max(0, m_mainArea.height - 2 * k)};

    // The row, centred on the main area's width, 4 pixels below it.
    int rowWidth = 0;
    for (int entry : kRowOrder) {
        if (entry >= 15)
            rowWidth += entry - 15;
        else if (entry != BTN_SOUND_OFF)
            rowWidth += m_buttons[entry].rect.Width;
    }
    int x = m_mainArea.x + (m_mainArea.width - rowWidth) / 2;
    const int y = m_mainArea.Bottom() + 4;
    for (int entry : kRowOrder) {
        if (entry >= 15) {
            x += entry - 15;
            continue;
        }
        Gdiplus::Rect& r = m_buttons[entry].rect;
        // Sound-on comes earlier in the row order, so its place is already final when it is copied
        // here.
        if (entry == BTN_SOUND_OFF) {
            r.X = m_buttons[BTN_SOUND_ON].rect.X;
            r.Y = m_buttons[BTN_SOUND_ON].rect.Y;
            continue;
        }
        r.X = x;
        // Lower buttons are centred in the row: a height of 16 in a row of 24 starts 4 pixels
        // down.
        r.Y = y + (rowHeight - r.Height) / 2;
        x += r.Width;
    }
    // The mode button is not part of the row. It ends flush with the strip's right edge.
    if (m_buttons[BTN_MODE].visible) {
        Gdiplus::Rect& r = m_buttons[BTN_MODE].rect;
        r.X = std::max(0, m_strip.Right() - r.Width);
    }

    // Position grips.
    if (m_position != TL_INVALID_TIME) {
        int px = TimeToX(m_position, m_mainArea, m_winStart, m_winEnd);
        m_mainGrips[0] = TLRect{px - 3, m_mainArea.y, 6, k};
        m_mainGrips[1] = TLRect{px - 3, m_mainArea.Bottom() - k, 6, k};
        bool inWindow = m_position >= m_winStart && m_position <= m_winEnd;
        // Outside the visible window the grips become empty, so the position cannot be gripped in
        // the main area. The strip grip follows the whole axis instead and may still be there.
        if (!inWindow)
            m_mainGrips[0] = m_mainGrips[1] = TLRect{};
        int sx = TimeToX(m_position, m_strip, m_axisStart, m_axisEnd);
        m_stripGrip = (m_position >= m_axisStart && m_position <= m_axisEnd) ? TLRect{sx - 3, m_strip.y, 6, m_strip.height}
                                                                             : TLRect{};
    } else {
        m_mainGrips[0] = m_mainGrips[1] = m_stripGrip = TLRect{};
    }

    // Ranges' hit rectangles in the range band.
    for (TimelineRange& r : m_ranges) {
        int x1 = TimeToX(r.start, m_mainArea, m_winStart, m_winEnd);
        int x2 = TimeToX(r.end, m_mainArea, m_winStart, m_winEnd);
        r.hit[TL_PART_START] = TLRect{x1, m_band.y, 2, m_band.height};
        r.hit[TL_PART_END] = TLRect{x2 - 2, m_band.y, 2, m_band.height};
        r.hit[TL_PART_BODY] = TLRect{x1 + 2, m_band.y, std::max(0, x2 - x1 - 4), m_band.height};
    }

    // Tooltip tools.
    if (m_toolTip.m_hWnd) {
        RECT r = ToRect(m_mainArea);
        m_toolTip.SetToolRect(this, TOOL_MAIN, &r);
        r = ToRect(m_strip);
        // Two pixels more above and below, matching the tolerance of BoxZoneAt.
        InflateRect(&r, 0, 2);
        m_toolTip.SetToolRect(this, TOOL_STRIP, &r);
        static const int buttonOfTool[] = {BTN_SOUND_ON, BTN_ZOOM, BTN_PREV_RANGE, BTN_NEXT_RANGE, BTN_BACKWARDS,
                                           BTN_STOP, BTN_SPEED, BTN_PAUSE, BTN_PLAY, BTN_PREV_KEY, BTN_NEXT_KEY,
                                           BTN_MODE};
        for (int tool = 5; tool <= 16; ++tool) {
            const TimelineToolButton& b = m_buttons[buttonOfTool[tool - 5]];
            // An empty rectangle keeps the tooltip of a hidden button from showing.
            RECT br = b.visible ? ToRect(b.rect) : RECT{0, 0, 0, 0};
            m_toolTip.SetToolRect(this, tool, &br);
        }
    }
    // The cached picture shows the old layout; without dropping it the next paint would bring that
    // back.
    FreeCache();
    Invalidate(FALSE);
    if (updateNow)
        UpdateWindow();
}

// ---- model hooks ---------------------------------------------------------------------------

void CKWFTimeline::SetHoldTimer(bool on)
{
    if (!m_hWnd)
        return;
    if (on)
        SetTimer(HOLD_TIMER, HOLD_DELAY_MS);
    else
        KillTimer(HOLD_TIMER);
}

// Model changes can move ranges, grips and the view box, so a repaint goes through the full
// layout, not a plain invalidation.
void CKWFTimeline::Repaint(bool now)
{
    Layout(now);
}

void CKWFTimeline::ShowUserMessage(unsigned stringId, unsigned iconFlags)
{
    TimelineMessageBox(stringId, iconFlags);
}

void CKWFTimeline::TraceResult(const char* file, int line, TLResult code)
{
    TraceHResult(g_Trace, KWF_TRACE_ERRORS, file, line, (HRESULT)code);
}

void CKWFTimeline::OnPlayStateChanged()
{
    UpdateButtonStates();
    if (m_hWnd)
        Layout();
}

// Takes the speed button out of its pressed or hot look; a disabled one stays disabled.
void CKWFTimeline::OnSpeedChanged()
{
    if (m_buttons[BTN_SPEED].state != STATE_DISABLED)
        m_buttons[BTN_SPEED].state = STATE_NORMAL;
}

// Layout must come first so that the hit rectangles fit the moved range. The hover is then
// evaluated at the range's start, as if the mouse were there, which brings up the tooltip with the
// new times.
void CKWFTimeline::OnKeyMoved(const TimelineRange& range)
{
    Layout();
    UpdateHover(CPoint(TimeToX(range.start, m_mainArea, m_winStart, m_winEnd),
                       m_mainArea.y + m_mainArea.height / 2),
                true);
}

// Greys the buttons that make no sense in the current play state. Buttons that stay enabled keep a
// hot or pressed look; those no longer greyed return to normal.
void CKWFTimeline::UpdateButtonStates()
{
    bool disabled[BTN_COUNT] = {};
    switch (m_playState) {
    case TL_PLAYING:
        disabled[BTN_PLAY] = disabled[BTN_PREV_KEY] = disabled[BTN_NEXT_KEY] = disabled[BTN_MODE] = true;
        break;
    case TL_PLAYING_BACKWARDS:
        disabled[BTN_BACKWARDS] = disabled[BTN_PREV_KEY] = disabled[BTN_NEXT_KEY] = disabled[BTN_MODE] = true;
        break;
    case TL_PAUSED:
        disabled[BTN_PAUSE] = disabled[BTN_MODE] = true;
        break;
    default:
        disabled[BTN_PAUSE] = disabled[BTN_STOP] = true;
        break;
    }
    // A disabled control overrides the play state: zooming and jumping between ranges remain,
    // since they are the buttons left for looking around.
    if (m_disabled)
        for (int i = 0; i < BTN_COUNT; ++i)
            disabled[i] = !(i == BTN_ZOOM_OUT || i == BTN_ZOOM || i == BTN_ZOOM_IN || i == BTN_PREV_RANGE ||
                            i == BTN_NEXT_RANGE);
    for (int i = 0; i < BTN_COUNT; ++i) {
        if (disabled[i])
            m_buttons[i].state = STATE_DISABLED;
        else if (m_buttons[i].state == STATE_DISABLED)
            m_buttons[i].state = STATE_NORMAL;
    }
}

// ---- hit tests -------------------------------------------------------------------------------

int CKWFTimeline::ButtonAt(CPoint pt) const
{
    for (int i = 0; i < BTN_COUNT; ++i) {
        const TimelineToolButton& b = m_buttons[i];
        if (!b.visible || b.state == STATE_DISABLED || i == BTN_ZOOM_OUT || i == BTN_ZOOM_IN)
            continue;
        // Both sound buttons cover the same pixels, so the mute state decides which one is hit.
        if ((i == BTN_SOUND_ON && m_muted) || (i == BTN_SOUND_OFF && !m_muted))
            continue;
        if (b.rect.Contains(pt.x, pt.y))
            return i;
    }
    return -1;
}

// Zones reach 2 pixels beyond the box. For a box from x 50 to 150 the left end takes 48 to 59, the
// middle 60 to 135 and the right end 140 to 151. The left end is tested first and so wins on a
// narrow box.
int CKWFTimeline::BoxZoneAt(CPoint pt) const
{
    TLRect box = GetViewBox();
    if (pt.y < box.y - 2 || pt.y >= box.Bottom() + 2)
        return -1;
    if (pt.x >= box.x - 2 && pt.x < box.x + 10)
        return 0;
    if (pt.x >= box.x + 10 && pt.x < box.Right() - 14)
        return 1;
    if (pt.x >= box.Right() - 10 && pt.x < box.Right() + 2)
        return 2;
    return -1;
}

// On a miss the out values are left untouched, so callers set them to "none" beforehand. Edges are
// tested before the body.
bool CKWFTimeline::HitRange(CPoint pt, int* id, int* part) const
{
    // The selected range lies above the others.
    auto test = [&](const TimelineRange& r) {
        for (int p : {TL_PART_START, TL_PART_END, TL_PART_BODY})
            if (r.hit[p].Contains(pt.x, pt.y)) {
                *id = r.id;
                *part = p;
                return true;
            }
        return false;
    };
    if (const TimelineRange* sel = FindRange(m_selected))
        if (test(*sel))
            return true;
    for (const TimelineRange& r : m_ranges)
        if (r.id != m_selected && test(r))
            return true;
    return false;
}

bool CKWFTimeline::OnMainGrip(CPoint pt) const
{
    return m_position != TL_INVALID_TIME &&
           (m_mainGrips[0].Contains(pt.x, pt.y) || m_mainGrips[1].Contains(pt.x, pt.y));
}

bool CKWFTimeline::OnStripGrip(CPoint pt) const
{
    return m_position != TL_INVALID_TIME && m_stripGrip.Contains(pt.x, pt.y);
}

bool CKWFTimeline::IsDragging() const
{
    return m_drag != DRAG_NONE;
}

CString CKWFTimeline::FormatTime(TLTime t) const
{
    CString s;
    FormatTimeSpan(s, t, 0x13);
    return s;
}

// Start, end and length in brackets. The temporary strings live until the Format call is complete,
// so the pointers into them stay valid.
CString CKWFTimeline::RangeTip(const TimelineRange& r) const
{
    CString tip;
    tip.Format("%s - %s (%s)", (LPCSTR)FormatTime(r.start), (LPCSTR)FormatTime(r.end),
               (LPCSTR)FormatTime(r.end - r.start));
    return tip;
}
