// The timeline's data, editing rules and owner notifications.
#include "KWFTimelineModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// One below INT64_MAX, so the saturating helpers below clamp to a time that callers can still
// store as a real one.
constexpr TLTime kMaxTime = INT64_MAX - 1;  // the largest valid time
constexpr TLTime kMinTime = INT64_MIN + 1;

// Adds two times without wrapping. Signed addition can overflow upwards when b is positive and
// downwards when b is negative, so the sign of b picks the limit. A sum that lands exactly on
// TL_INVALID_TIME becomes kMaxTime; otherwise a calculated time would later be read as "no time".
TLTime SatAdd(TLTime a, TLTime b)
{
    TLTime r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? kMaxTime : kMinTime;
    return r == TL_INVALID_TIME ? kMaxTime : r;
}

// Mirror of SatAdd: subtracting a negative b can overflow upwards, so the sign test is reversed.
TLTime SatSub(TLTime a, TLTime b)
{
    TLTime r;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? kMaxTime : kMinTime;
    return r == TL_INVALID_TIME ? kMaxTime : r;
}

// Codes that ask the owner something rather than report a change. Notify does not let them touch
// the previous code, the last sent times or the position.
bool IsQuestion(int code)
{
    return code == TLN_QUERY_CREATE || code == TLN_ADJUST_TIME || code == TLN_QUERY_MODE;
}

constexpr TLTime kClickLength = 300 * TL_SECOND;  // a plain click makes a range this long

}  // namespace

// Traces the failing place and yields hr as the value of the expression, so it can stand in a
// return statement. The argument is evaluated twice, so pass a constant and not a call.
#define TL_FAIL(hr) (TraceResult(__FILE__, __LINE__, (hr)), (hr))

CKWFTimelineModel::CKWFTimelineModel()
{
    // The moving codes can arrive with each mouse or key event, so they get a minimum gap. Notify
    // holds back what comes sooner.
    for (int code : {TLN_MOVING, TLN_START_MOVING, TLN_END_MOVING})
        m_minInterval[code] = MIN_INTERVAL_MS;
    ResetClock();
}

// Steady clock: the intervals in Notify and the key hold time in StepPosition are unsigned
// differences, which would become huge if the clock were set back.
uint64_t CKWFTimelineModel::NowMs() const
{
    using namespace std::chrono;
    return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Starts the intervals of the codes at the present moment, so a move within MIN_INTERVAL_MS of
// this call already counts as too soon.
void CKWFTimelineModel::ResetClock()
{
    uint64_t now = NowMs();
    for (uint64_t& t : m_lastSent)
        t = now;
}

// ---- loading -------------------------------------------------------------------------------

void CKWFTimelineModel::SetCallback(TimelineCallback callback, void* userData)
{
    m_callback = callback;
    m_userData = userData;
}

// Accepts the two ends in either order, then runs the current window through SetVisibleWindow
// again so that it lies within the new axis.
void CKWFTimelineModel::SetAxis(TLTime start, TLTime end)
{
    if (end < start)
        std::swap(start, end);
    m_axisStart = start;
    m_axisEnd = end;
    SetVisibleWindow(m_winStart, m_winEnd);
}

void CKWFTimelineModel::SetVisibleWindow(TLTime start, TLTime end)
{
    if (end < start)
        std::swap(start, end);
    // The start has to be settled first because it is the lower bound for the end. On an axis of 0
    // to 100, a window of 80 to 150 becomes 80 to 100, and one of 120 to 150 shrinks to the empty
    // window 100 to 100.
    m_winStart = std::clamp(start, m_axisStart, m_axisEnd);
    m_winEnd = std::clamp(end, m_winStart, m_axisEnd);
}

// Adds a range without asking or telling the owner, unlike CreateRange. Empty, reversed or invalid
// times give -1 and use up no id. The stored times can differ from the arguments once RebuildOrder
// has cut overlaps.
int CKWFTimelineModel::AddRange(TLTime start, TLTime end)
{
    if (start >= end || start == TL_INVALID_TIME || end == TL_INVALID_TIME)
        return -1;
    TimelineRange r;
    r.start = start;
    r.end = end;
    r.id = m_nextId++;
    m_ranges.push_back(r);
    RebuildOrder();
    return r.id;
}

const TimelineRange* CKWFTimelineModel::FindRange(int id) const
{
    for (const TimelineRange& r : m_ranges)
        if (r.id == id)
            return &r;
    return nullptr;
}

// The pointer goes into m_ranges, so adding or removing a range can invalidate it. Look the id up
// again after such a change.
TimelineRange* CKWFTimelineModel::Find(int id)
{
    for (TimelineRange& r : m_ranges)
        if (r.id == id)
            return &r;
    return nullptr;
}

double CKWFTimelineModel::GetSpeedFactor() const
{
    // With the divisor flag the value is a fraction's denominator: 4 gives 0.25 with it and 4.0
    // without it.
    return m_speedDivisor ? 1.0 / m_speedValue : (double)m_speedValue;
}

void CKWFTimelineModel::SetDisabled(bool on)
{
    m_disabled = on;
    OnPlayStateChanged();
}

// Finds the nearest range end on the left of t, skipping the range with id "except"; -1 is passed
// to skip none. Touching counts: an end of 50 is found for t = 50. The result is "none" when no
// range qualifies.
TLTime CKWFTimelineModel::LastEndAtOrBefore(TLTime t, int except, TLTime none) const
{
    TLTime best = none;
    // A separate flag is needed because "none" is often a window edge and may be larger than a
    // real end. With none = 100 and a range ending at 40, comparing against best alone would
    // wrongly keep 100.
    bool found = false;
    for (const TimelineRange& r : m_ranges)
        if (r.id != except && r.end <= t && (!found || r.end > best)) {
            best = r.end;
            found = true;
        }
    return best;
}

// Counterpart of LastEndAtOrBefore for the right side: the smallest start at or after t, or
// "none". Together the two give the free gap around a time.
TLTime CKWFTimelineModel::FirstStartAtOrAfter(TLTime t, int except, TLTime none) const
{
    TLTime best = none;
    bool found = false;
    for (const TimelineRange& r : m_ranges)
        if (r.id != except && r.start >= t && (!found || r.start < best)) {
            best = r.start;
            found = true;
        }
    return best;
}

// ---- notifications -------------------------------------------------------------------------

void CKWFTimelineModel::Notify(int code, TimelineRange* range, double speed, uint8_t flag)
{
    // Without a callback the whole method is skipped, including the update of m_position and
    // m_prevCode further down. The range check on code protects the arrays indexed by it.
    if (!m_callback || code < 0 || code >= TLN_COUNT)
        return;
    uint64_t now = NowMs();
    if (now - m_lastSent[code] < m_minInterval[code]) {
        // Too soon after the last one of this code: hold it back, the range shows what the
        // owner was told last, and the timer sends the newest times later.
        if (range && m_lastStart != TL_INVALID_TIME && m_lastEnd != TL_INVALID_TIME) {
            // The newest times move to the pending pair and the range goes back to what was last
            // sent. OnHoldTimer, EndRangeDrag or EndKeyMove later puts them into the range again.
            // The caller's range may therefore hold older times once Notify returns.
            m_pendingStart = range->start;
            m_pendingEnd = range->end;
            range->start = m_lastStart;
            range->end = m_lastEnd;
        }
        m_holding = true;
        SetHoldTimer(true);
        return;
    }
    // A notification that goes out ends the hold, whatever its code. The pending times stay in
    // place, which is why their users test m_holding as well.
    if (m_holding) {
        m_holding = false;
        SetHoldTimer(false);
    }
    m_lastSent[code] = now;

    TimelineNotification rec;
    rec.code = code;
    rec.previousCode = IsQuestion(code) ? -1 : m_prevCode;
    if (range) {
        rec.start = range->start;
        rec.end = range->end;
        rec.rangeId = range->id;
    }
    rec.speed = speed;
    rec.flag = flag;
    rec.answer = 1;
    m_callback(m_userData, &rec);
    if (IsQuestion(code) || !range)
        return;

    // The playback position follows the change.
    switch (code) {
    case TLN_MOVING:
    case TLN_START_MOVING:
        m_position = range->start;
        break;
    case TLN_END_MOVING:
        m_position = range->end;
        break;
    case TLN_CHANGED:
        // Reads m_prevCode before it is replaced below: after an end edge was moved the position
        // goes to the end, otherwise to the start.
        m_position = m_prevCode == TLN_END_MOVING ? range->end : range->start;
        break;
    default:
        break;
    }
    // These three lines are the memory for the next call: the previous code is reported to the
    // owner, and the last times are what a held range falls back to.
    m_prevCode = code;
    m_lastStart = range->start;
    m_lastEnd = range->end;
}

// Delivers the times that Notify held back. They belong to the dragged range or, in a key move, to
// the selected one; with neither in progress they are not applied.
void CKWFTimelineModel::OnHoldTimer()
{
    // Remembered before the flag is cleared, since valid pending times alone do not prove that a
    // hold is still open.
    bool wasHolding = m_holding;
    m_holding = false;
    SetHoldTimer(false);
    int id = m_dragId >= 0 ? m_dragId : (m_keyDrag ? m_selected : -1);
    if (!wasHolding || id < 0 || m_pendingStart == TL_INVALID_TIME)
        return;
    TimelineRange* r = Find(id);
    if (!r)
        return;
    r->start = m_pendingStart;
    r->end = m_pendingEnd;
    m_pendingStart = m_pendingEnd = TL_INVALID_TIME;
    // The previous code's interval has passed (the timer is longer), so it goes out now.
    if (m_prevCode >= 0)
        Notify(m_prevCode, r);
    Repaint(true);
}

// Lets the owner change a proposed time through the start field, for an end time as well; the flag
// tells which edge is meant. It calls the owner directly, because a question held back by Notify
// would leave the caller without an answer. It fails when no callback is set, and *time then stays
// unchanged.
TLResult CKWFTimelineModel::AdjustTime(TLTime* time, bool isStart)
{
    if (!m_callback)
        return TL_FAIL(TL_E_UNEXPECTED);
    TimelineNotification rec;
    rec.code = TLN_ADJUST_TIME;
    rec.start = *time;
    rec.flag = isStart ? 1 : 0;
    m_lastSent[TLN_ADJUST_TIME] = NowMs();
    m_callback(m_userData, &rec);
    *time = rec.start;
    return TL_S_OK;
}

// Asks whether the range may be created. The answer is preset to 1, so an owner that leaves it
// alone agrees, while having no callback counts as a refusal.
bool CKWFTimelineModel::QueryCreate(TimelineRange* range)
{
    if (!m_callback)
        return false;
    TimelineNotification rec;
    rec.code = TLN_QUERY_CREATE;
    rec.start = range->start;
    rec.end = range->end;
    rec.rangeId = range->id;
    rec.answer = 1;
    m_lastSent[TLN_QUERY_CREATE] = NowMs();
    m_callback(m_userData, &rec);
    return rec.answer != 0;
}

// Same convention as QueryCreate: yes unless the owner clears the answer, and no without a
// callback.
bool CKWFTimelineModel::QueryMode(bool copyMode)
{
    if (!m_callback)
        return false;
    TimelineNotification rec;
    rec.code = TLN_QUERY_MODE;
    rec.flag = copyMode ? 1 : 0;
    rec.answer = 1;
    m_lastSent[TLN_QUERY_MODE] = NowMs();
    m_callback(m_userData, &rec);
    return rec.answer != 0;
}

TLTime CKWFTimelineModel::SnapTime(TLTime time) const
{
    // A step of zero or less is no step (it would divide by zero).
    if (m_snapStep == TL_INVALID_TIME || m_snapStep <= 0 || time == TL_INVALID_TIME)
        return time;
    TLTime q = time / m_snapStep;
    TLTime rem = time % m_snapStep;
    TLTime snapped = (TLTime)((__int128)q * m_snapStep);
    // Rounds up past the midpoint, while an exact half stays down: with a step of 10, 14 and 15
    // give 10 and 16 gives 20. Doubling the remainder in 128 bits avoids overflow for very large
    // steps.
    if ((__int128)rem * 2 > m_snapStep)
        snapped = SatAdd(snapped, m_snapStep);
    return snapped;
}

// ---- selection, removal, order -------------------------------------------------------------

TLResult CKWFTimelineModel::SelectRange(int id, bool repaint, bool notify)
{
    // Selecting the current range again does nothing, not even a repaint or a seek. GoToRange
    // handles that case itself.
    if (id == m_selected)
        return TL_S_OK;
    m_prevSelected = m_selected;
    // The last sent times belong to the old selection; kept, a held move would put them into the
    // new range. Clearing the position makes SetPosition below see a change even when the new
    // range starts at the same time.
    m_lastStart = m_lastEnd = TL_INVALID_TIME;
    m_position = TL_INVALID_TIME;
    m_selected = -1;
    if (id < 0) {
        if (repaint)
            Repaint(false);
        return TL_S_OK;
    }
    TimelineRange* r = Find(id);
    if (!r)
        return TL_FAIL(TL_E_INVALIDARG);
    m_selected = id;
    SetPosition(r->start, false, notify);
    if (repaint)
        Repaint(false);
    if (notify)
        Notify(TLN_SELECTED, r);
    return TL_S_OK;
}

// Removes a range and clears the references to its id in the selection, hover and drag state. A
// read-only model returns TL_S_FALSE and changes nothing.
TLResult CKWFTimelineModel::RemoveRange(int id, bool repaint)
{
    if (m_readOnly)
        return TL_S_FALSE;
    if (m_selected == id)
        m_selected = -1;
    if (m_hoverId == id) {
        m_hoverId = -1;
        m_hoverPart = TL_PART_NONE;
    }
    if (m_prevSelected == id)
        m_prevSelected = -1;
    m_lastStart = m_lastEnd = TL_INVALID_TIME;
    auto it = std::find_if(m_ranges.begin(), m_ranges.end(), [id](const TimelineRange& r) { return r.id == id; });
    if (it == m_ranges.end())
        return TL_FAIL(TL_E_INVALIDARG);
    // The owner is told after the range is gone from the list, so the notification needs its own
    // copy of the times and id.
    TimelineRange copy = *it;
    m_ranges.erase(it);
    if (m_dragId == id) {
        m_dragId = -1;
        m_dragPart = TL_PART_NONE;
    }
    RebuildOrder();
    if (repaint)
        Repaint(false);
    Notify(TLN_REMOVED, &copy);
    return TL_S_OK;
}

// Rebuilds m_order, the ids sorted by start time; ranges with equal starts keep their order in
// m_ranges. With cut, overlaps are removed too: ranges 0 to 10 and 6 to 20 become 0 to 6 and 6 to
// 20. Call it after adding, removing or moving ranges, because GoToRange relies on the order.
void CKWFTimelineModel::RebuildOrder(bool cut)
{
    std::vector<size_t> idx(m_ranges.size());
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    std::stable_sort(idx.begin(), idx.end(),
                     [this](size_t a, size_t b) { return m_ranges[a].start < m_ranges[b].start; });
    m_order.clear();
    for (size_t i = 0; i < idx.size(); ++i) {
        TimelineRange& r = m_ranges[idx[i]];
        // A range whose end passes the next start is cut back to it; one that would keep
        // nothing (both start together) stays whole rather than become empty.
        if (cut && i + 1 < idx.size() && r.end > m_ranges[idx[i + 1]].start && m_ranges[idx[i + 1]].start > r.start)
            r.end = m_ranges[idx[i + 1]].start;
        m_order.push_back(r.id);
    }
}

// ---- position, speed, zoom -----------------------------------------------------------------

void CKWFTimelineModel::SetPosition(TLTime time, bool scroll, bool notify)
{
    // No change means no repaint and no seek, so callers that need a seek first invalidate
    // m_position, as SelectRange does.
    if (time == m_position)
        return;
    m_position = time;
    if (scroll && time != TL_INVALID_TIME && (time < m_winStart || time > m_winEnd)) {
        TLTime len = m_winEnd - m_winStart;
        // Leaves more room in the direction of travel. For a window 100 long and a time of 500,
        // forward playback starts the window at 475, with the time a quarter in; in the other
        // states it starts at 425.
        TLTime lead = m_playState == TL_PLAYING ? len / 4 : len * 3 / 4;
        // The max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        TLTime start = std::clamp(SatSub(time, lead), m_axisStart, std::max(m_axisStart, m_axisEnd - len));
        m_winStart = start;
        m_winEnd = start + len;
    }
    Repaint(false);
    // Scrolling calls do not send a seek, even when notify is set. The temporary record has id -1
    // because the seek belongs to no range.
    if (notify && !scroll) {
        TimelineRange rec;
        rec.start = time;
        rec.end = TL_INVALID_TIME;
        rec.id = -1;
        Notify(TLN_SEEK, &rec, 1.0);
    }
}

// Moves *time by one step in the given direction and lets the owner adjust the result. Returns
// false, with *time unchanged, at the axis edge, without a callback, or when the attempts bring no
// progress.
bool CKWFTimelineModel::StepPosition(TLTime* time, bool backwards, bool accelerate)
{
    TLTime t = std::clamp(*time, m_axisStart, m_axisEnd);
    if ((backwards && t <= m_axisStart) || (!backwards && t >= m_axisEnd))
        return false;
    TLTime len = m_winEnd - m_winStart;
    TLTime step = m_snapStep;
    // Without a positive snap step: 1 % of the visible window, at least 1 ms.
    if (step == TL_INVALID_TIME || step <= 0)
        step = std::max<TLTime>(TL_MS, len / 100);
    // Holding a key speeds up the step: after one second it is at least 1 % of the window, after
    // five at least 5 %. KeyMove sets m_keyDragStartMs before it calls this.
    if (accelerate && m_keyDrag) {
        uint64_t held = NowMs() - m_keyDragStartMs;
        if (held > 5000)
            step = std::max(step, len / 20);
        else if (held > 1000)
            step = std::max(step, len / 100);
    }
    const TLTime origin = t;
    TLTime candidate = t;
    TLTime adjusted = t;
    // The owner may adjust a candidate back to the origin or past it, so further candidates are
    // tried. Each try continues from the unadjusted candidate, since continuing from the adjusted
    // time could repeat the same step.
    for (int tries = 0; tries < MAX_STEP_TRIES; ++tries) {
        candidate = backwards ? SatSub(candidate, step) : SatAdd(candidate, step);
        bool atEdge = false;
        if (candidate <= m_axisStart) {
            candidate = m_axisStart;
            atEdge = backwards;
        }
        if (candidate >= m_axisEnd) {
            candidate = m_axisEnd;
            atEdge = !backwards;
        }
        adjusted = candidate;
        if (AdjustTime(&adjusted, backwards) != TL_S_OK)
            return false;
        if (adjusted < m_axisStart || adjusted > m_axisEnd)
            break;
        if (backwards ? adjusted < origin : adjusted > origin)
            break;
        if (atEdge)
            break;
        // Backward tries reach further each time: a step of 1 tries 1, 3 and 7 before the origin,
        // where forward tries go 1, 2 and 3 ahead. The limit keeps the doubling from overflowing.
        if (backwards && step < kMaxTime / 2)
            step *= 2;
    }
    adjusted = std::clamp(adjusted, m_axisStart, m_axisEnd);
    // Tested again after the clamp, because the loop can also end at the edge or after its last
    // try without real progress.
    if (backwards ? adjusted >= origin : adjusted <= origin)
        return false;
    *time = adjusted;
    return true;
}

void CKWFTimelineModel::SetSpeed(int value, bool divisor)
{
    if (value == m_speedValue && divisor == m_speedDivisor)
        return;
    m_speedValue = value;
    m_speedDivisor = divisor;
    OnSpeedChanged();
    TimelineRange rec;
    rec.start = rec.end = TL_INVALID_TIME;
    rec.id = -1;
    Notify(TLN_SPEED, &rec, GetSpeedFactor());
    Repaint(false);
}

void CKWFTimelineModel::ZoomOut()
{
    TLTime len = m_winEnd - m_winStart;
    TLTime axis = m_axisEnd - m_axisStart;
    TLTime centre = m_winStart + (len + 1) / 2;
    // Comparing with half the axis first means len * 2 cannot overflow.
    TLTime doubled = len > axis / 2 ? axis : len * 2;
    if (doubled >= axis) {
        m_winStart = m_axisStart;
        m_winEnd = m_axisEnd;
    } else {
        TLTime start = centre - doubled / 2;
        // Keeps the centre unless the window would leave the axis. On an axis of 0 to 100 s, a
        // window of 60 to 90 s doubles around 75 s to 45 to 105 s and is shifted to 40 to 100 s.
        start = std::clamp(start, m_axisStart, m_axisEnd - doubled);
        m_winStart = start;
        m_winEnd = start + doubled;
    }
    Repaint(false);
}

// Halves the window around its centre: 0 to 100 s becomes 25 to 75 s. It stops when the new window
// would be shorter than one second. The result lies inside the old window, so no clamp to the axis
// is needed.
void CKWFTimelineModel::ZoomIn()
{
    TLTime len = m_winEnd - m_winStart;
    TLTime half = (len + 1) / 2;
    if (half < TL_SECOND)
        return;
    TLTime centre = m_winStart + (len + 1) / 2;
    m_winStart = centre - (half + 1) / 2;
    m_winEnd = m_winStart + half;
    Repaint(false);
}

// ---- playback buttons and commands ---------------------------------------------------------

void CKWFTimelineModel::SetPlayState(int state)
{
    m_playState = state;
    OnPlayStateChanged();
}

// Playback commands need a selected range and are ignored during a mouse drag, when its times are
// still changing. The state is set before the owner is notified, so a callback already sees the
// new one.
void CKWFTimelineModel::Play()
{
    TimelineRange* r = Find(m_selected);
    if (!r || m_dragId >= 0)
        return;
    SetPlayState(TL_PLAYING);
    Notify(TLN_PLAY, r, GetSpeedFactor());
}

void CKWFTimelineModel::PlayBackwards()
{
    TimelineRange* r = Find(m_selected);
    if (!r || m_dragId >= 0)
        return;
    SetPlayState(TL_PLAYING_BACKWARDS);
    if (!m_callback)
        return;
    // Sent directly: the owner's result tells whether it can play backwards.
    TimelineNotification rec;
    rec.code = TLN_PLAY_BACKWARDS;
    rec.previousCode = m_prevCode;
    rec.start = r->start;
    rec.end = r->end;
    rec.rangeId = r->id;
    rec.speed = -GetSpeedFactor();
    m_lastSent[TLN_PLAY_BACKWARDS] = NowMs();
    int result = m_callback(m_userData, &rec);
    // Notify is bypassed here, so its bookkeeping is repeated by hand; without it the next
    // notification would report the wrong previous code.
    m_prevCode = TLN_PLAY_BACKWARDS;
    m_lastStart = r->start;
    m_lastEnd = r->end;
    if (result < 0)
        ShowUserMessage(30253, 0x30 /* exclamation */);
}

void CKWFTimelineModel::Pause()
{
    TimelineRange* r = Find(m_selected);
    if (!r || m_dragId >= 0)
        return;
    SetPlayState(TL_PAUSED);
    Notify(TLN_PAUSE, r, 0.0);
}

void CKWFTimelineModel::Stop()
{
    TimelineRange* r = Find(m_selected);
    if (!r || m_dragId >= 0)
        return;
    SetPlayState(TL_STOPPED);
    Notify(TLN_STOP, r, 0.0);
}

// Works while paused or stopped. StepPosition runs on a copy, so m_position moves only when the
// step succeeded and really differs.
void CKWFTimelineModel::StepKeyFrame(bool previous)
{
    if ((m_playState != TL_PAUSED && m_playState != TL_STOPPED) || !m_callback || m_position == TL_INVALID_TIME)
        return;
    TLTime t = m_position;
    if (!StepPosition(&t, previous, false) || t == m_position)
        return;
    m_position = t;
    TimelineRange rec;
    rec.start = t;
    rec.end = TL_INVALID_TIME;
    rec.id = -1;
    Notify(TLN_SEEK, &rec, 1.0);
    Repaint(false);
}

// Jumps to the neighbouring range by start time, measured from the current position and not from
// the selection. In single-range mode it goes to the start or end of range 0 instead.
void CKWFTimelineModel::GoToRange(bool previous)
{
    if (m_position == TL_INVALID_TIME)
        return;
    if (m_singleRange) {
        if (const TimelineRange* r = Find(0))
            SetPosition(previous ? r->start : r->end, false, true);
        return;
    }
    int target = -1;
    for (int id : m_order) {
        const TimelineRange* r = Find(id);
        // m_order is ascending, so going back keeps overwriting the target until the last start
        // before the position is left, while going forward stops at the first later start. With
        // starts 10, 20, 30 and position 25, this gives 20 or 30.
        if (previous && r->start < m_position)
            target = id;
        if (!previous && r->start > m_position) {
            target = id;
            break;
        }
    }
    if (target < 0)
        return;
    // SelectRange returns at once for the selected range, so its start has to be sought directly.
    if (target == m_selected)
        SetPosition(Find(target)->start, false, true);
    else
        SelectRange(target, true, true);
}

void CKWFTimelineModel::ToggleSound()
{
    m_muted = !m_muted;
    Notify(m_muted ? TLN_SOUND_OFF : TLN_SOUND_ON, nullptr);
    Repaint(false);
}

void CKWFTimelineModel::EditSelected()
{
    TimelineRange* r = Find(m_selected);
    if (r && !m_disabled)
        Notify(TLN_EDIT, r);
}

void CKWFTimelineModel::RemoveSelected()
{
    if (m_selected >= 0)
        RemoveRange(m_selected, true);
}

void CKWFTimelineModel::MoveSelectedEdgeToPosition(bool start)
{
    TimelineRange* r = Find(m_selected);
    if (!r || m_position == TL_INVALID_TIME)
        return;
    TLTime t = m_position;
    if (AdjustTime(&t, start) != TL_S_OK)
        return;
    // An edge that would reach or cross the opposite one stays where it is, so the range cannot
    // become empty or reversed.
    if (start && t < r->end)
        r->start = t;
    else if (!start && t > r->start)
        r->end = t;
    Repaint(false);
    // Set before Notify, which uses the previous code to decide which edge the position follows
    // after TLN_CHANGED.
    m_prevCode = start ? TLN_START_MOVING : TLN_END_MOVING;
    Notify(TLN_CHANGED, r);
}

// ---- creating and dragging -----------------------------------------------------------------

void CKWFTimelineModel::CreateRange(bool dragged, TLTime pressSnapped, TLTime pressRaw, TLTime releaseSnapped,
                                    bool shift)
{
    if (m_readOnly || m_disabled)
        return;
    TimelineRange r;
    // The id is provisional: the owner sees it in the query, but m_nextId advances only after the
    // range has been accepted and is not empty.
    r.id = m_nextId;
    if (dragged) {
        TLTime t1 = pressSnapped;
        TLTime lo = LastEndAtOrBefore(t1, -1, m_winStart);
        TLTime hi = FirstStartAtOrAfter(t1, -1, m_winEnd);
        // The drag cannot leave the free gap around the press point. A press outside the window
        // can make lo larger than hi, hence the min and max that order the bounds for std::clamp.
        TLTime t2 = std::clamp(releaseSnapped, std::min(lo, hi), std::max(lo, hi));
        r.start = std::min(t1, t2);
        r.end = std::max(t1, t2);
    } else if (!shift) {
        r.start = pressRaw;
        // A click reaches forward 300 s but stops at the next range or the window edge. Pressed at
        // 1000 s with the next range at 1200 s and the window ending at 1250 s, the new range ends
        // at 1200 s. With shift it reaches backwards in the same way.
        r.end = std::min({SatAdd(pressRaw, kClickLength), FirstStartAtOrAfter(pressRaw, -1, kMaxTime), m_winEnd});
    } else {
        r.end = pressRaw;
        r.start = std::max({SatSub(pressRaw, kClickLength), LastEndAtOrBefore(pressRaw, -1, kMinTime), m_winStart});
    }
    if (!QueryCreate(&r))
        return;
    // The results need no check: AdjustTime fails only without a callback, and QueryCreate has
    // already refused in that case.
    AdjustTime(&r.start, true);
    AdjustTime(&r.end, false);
    if (r.start == r.end) {
        ShowUserMessage(30277, 0x10 /* error icon */);
        return;
    }
    ++m_nextId;
    if (r.start < r.end) {
        m_ranges.push_back(r);
        RebuildOrder();
        // Looked up again because r is a local copy and RebuildOrder may have cut the stored one.
        // Creation is reported before SelectRange, so the owner knows the id before its selection
        // arrives.
        Notify(TLN_CREATED, Find(r.id));
        SelectRange(r.id, true, true);
    }
}

// Saves the original times for CancelRangeDrag and fixes the limits for the whole drag. They are
// the neighbouring ranges, or just the window when free moves may overlap.
void CKWFTimelineModel::StartDragState(const TimelineRange& r)
{
    m_dragSavedStart = r.start;
    m_dragSavedEnd = r.end;
    if (m_freeMove) {
        m_dragLow = m_winStart;
        m_dragHigh = m_winEnd;
    } else {
        m_dragLow = LastEndAtOrBefore(r.start, r.id, m_winStart);
        m_dragHigh = FirstStartAtOrAfter(r.end, r.id, m_winEnd);
    }
    // The shortest length allowed is 7 pixels at the present zoom, or the snap step if that is
    // longer. In a 700-pixel area showing 100 s, 7 pixels are 1 s, and a 5 s snap step raises the
    // minimum to 5 s.
    m_dragMinLength = PixelSpan(7, m_mainArea, m_winStart, m_winEnd);
    if (m_snapStep != TL_INVALID_TIME && m_snapStep > m_dragMinLength)
        m_dragMinLength = m_snapStep;
}

bool CKWFTimelineModel::BeginRangeDrag(int id, int part, TLTime pressRaw)
{
    if (m_playState != TL_STOPPED || part < TL_PART_START || part > TL_PART_END)
        return false;
    if (SelectRange(id, true, true) != TL_S_OK)
        return false;
    TimelineRange* r = Find(id);
    if (!r)
        return false;
    StartDragState(*r);
    // Distance from the press point to the range start, so that a body drag keeps the grabbed spot
    // under the mouse instead of jumping to its start.
    m_dragOffset = r->start - pressRaw;
    m_dragId = id;
    m_dragPart = part;
    return true;
}

// Called for each mouse move of a drag. An edge is snapped, limited and then offered to the owner;
// a body move keeps its length and is not snapped. Times that are unchanged or would make the
// range empty or reversed send nothing.
void CKWFTimelineModel::DragRangeTo(TLTime mouseRaw)
{
    TimelineRange* r = Find(m_dragId);
    if (!r)
        return;
    if (m_dragPart == TL_PART_START) {
        TLTime t = SnapTime(mouseRaw);
        if (r->end - t < m_dragMinLength)
            return;
        TLTime s = std::max(t, m_dragLow);
        if (s == r->start || s >= r->end)
            return;
        // Checked again after the owner's adjustment, which may have moved the time past the other
        // edge or back to where it was.
        if (AdjustTime(&s, true) != TL_S_OK || s >= r->end || s == r->start)
            return;
        r->start = s;
        Notify(TLN_START_MOVING, r);
    } else if (m_dragPart == TL_PART_END) {
        TLTime t = SnapTime(mouseRaw);
        if (t - r->start < m_dragMinLength)
            return;
        TLTime e = std::min(t, m_dragHigh);
        if (e == r->end || e <= r->start)
            return;
        if (AdjustTime(&e, false) != TL_S_OK || e <= r->start || e == r->end)
            return;
        r->end = e;
        Notify(TLN_END_MOVING, r);
    } else if (m_dragPart == TL_PART_BODY) {
        TLTime len = r->end - r->start;
        TLTime s = SatAdd(mouseRaw, m_dragOffset);
        // The upper limit is applied first and the lower one last, so a range longer than its gap
        // ends up at the low limit.
        s = std::min(s, SatSub(m_dragHigh, len));
        s = std::max(s, m_dragLow);
        if (AdjustTime(&s, true) != TL_S_OK)
            return;
        // Both ends go to the owner separately, so its adjustments can change the length of the
        // range.
        TLTime e = SatAdd(s, len);
        if (AdjustTime(&e, false) != TL_S_OK)
            return;
        if (e <= s || (s == r->start && e == r->end))
            return;
        r->start = s;
        r->end = e;
        Notify(TLN_MOVING, r);
    }
}

void CKWFTimelineModel::EndRangeDrag(bool remove)
{
    int id = m_dragId;
    TimelineRange* r = Find(id);
    if (!r) {
        m_dragId = -1;
        m_dragPart = TL_PART_NONE;
        return;
    }
    // A move still held back is the user's last one: it is kept, not dropped.
    if (m_holding && m_pendingStart != TL_INVALID_TIME && m_pendingStart < m_pendingEnd) {
        r->start = m_pendingStart;
        r->end = m_pendingEnd;
    }
    m_pendingStart = m_pendingEnd = TL_INVALID_TIME;
    if (m_holding) {
        m_holding = false;
        SetHoldTimer(false);
    }
    // Drag state is cleared before anything is sent, so an owner that calls back into the model
    // finds no drag in progress.
    m_dragId = -1;
    m_dragPart = TL_PART_NONE;
    if (remove && !m_readOnly) {
        RemoveRange(id, true);
        return;
    }
    // Sorts without cutting, so overlaps left by a free move survive. The range is then looked up
    // afresh for the final TLN_CHANGED.
    RebuildOrder(false);
    Notify(TLN_CHANGED, Find(id));
    Repaint(false);
}

// Drops held moves and restores the times saved by StartDragState. The order needs no rebuild
// because DragRangeTo does not touch m_order.
void CKWFTimelineModel::CancelRangeDrag()
{
    TimelineRange* r = Find(m_dragId);
    if (m_holding) {
        m_holding = false;
        SetHoldTimer(false);
    }
    m_pendingStart = m_pendingEnd = TL_INVALID_TIME;
    m_dragId = -1;
    m_dragPart = TL_PART_NONE;
    if (!r)
        return;
    r->start = m_dragSavedStart;
    r->end = m_dragSavedEnd;
    Notify(TLN_CHANGED, r);
    Repaint(false);
}

// Moves the selected range, or just its end, by one key step. A step past the drag limits is
// refused, not shortened. Call EndKeyMove when the key is released, even after a false result,
// since the key drag may already have begun.
bool CKWFTimelineModel::KeyMove(bool backwards, bool endOnly, bool repeat)
{
    TimelineRange* r = Find(m_selected);
    if (!r || m_dragId >= 0)
        return false;
    // A fresh key press during an unfinished key drag closes that one with TLN_CHANGED; the block
    // below then starts a new one with new limits and a new hold time.
    if (m_keyDrag && !repeat) {
        Notify(TLN_CHANGED, r);
        m_keyDrag = false;
    }
    if (!m_keyDrag) {
        m_keyDrag = true;
        m_keyDragStartMs = NowMs();
        StartDragState(*r);
    }
    TLTime s = r->start;
    TLTime e = r->end;
    if (endOnly) {
        if (!StepPosition(&e, backwards, true))
            return false;
        if (!backwards && e > m_dragHigh)
            return false;
    } else {
        TLTime ns = s;
        if (!StepPosition(&ns, backwards, true))
            return false;
        // The end moves by the distance the start really went after the owner's adjustment, which
        // keeps the length.
        e = SatAdd(e, ns - s);
        s = ns;
        if (backwards && s < m_dragLow)
            return false;
        if (!backwards && e > m_dragHigh)
            return false;
        if (AdjustTime(&s, true) != TL_S_OK)
            return false;
    }
    if (AdjustTime(&e, false) != TL_S_OK || e <= s)
        return false;
    r->start = s;
    r->end = e;
    OnKeyMoved(*r);
    Repaint(true);
    Notify(endOnly ? TLN_END_MOVING : TLN_MOVING, r);
    return true;
}

void CKWFTimelineModel::EndKeyMove()
{
    if (!m_keyDrag)
        return;
    m_keyDrag = false;
    TimelineRange* r = Find(m_selected);
    if (!r)
        return;
    // A step still waiting for the timer is the last one made, so it is put into the range before
    // the order is rebuilt and the final change is sent.
    if (m_holding && m_pendingStart != TL_INVALID_TIME && m_pendingStart < m_pendingEnd) {
        r->start = m_pendingStart;
        r->end = m_pendingEnd;
    }
    m_pendingStart = m_pendingEnd = TL_INVALID_TIME;
    RebuildOrder(false);
    Notify(TLN_CHANGED, r);
    Repaint(false);
}

// ---- coordinate mapping --------------------------------------------------------------------

int CKWFTimelineModel::TimeToX(TLTime time, const TLRect& area, TLTime start, TLTime end)
{
    if (end <= start || area.width <= 0 || time <= start)
        return area.x;
    if (time >= end)
        return area.x + area.width;
    long double f = (long double)(time - start) * area.width / (long double)(end - start);
    return area.x + (int)std::llround(f);
}

// Inverse of TimeToX: in its example, x = 60 gives 50 / 200 * 100 = 25. Snapping comes last, so a
// snapped result may lie slightly outside the window.
TLTime CKWFTimelineModel::XToTime(int x, const TLRect& area, TLTime start, TLTime end, bool snap) const
{
    TLTime t;
    if (end <= start || area.width <= 0 || x < area.x)
        t = start;
    else if (x >= area.x + area.width)
        t = end;
    else
        t = start + (TLTime)std::llround((long double)(x - area.x) / area.width * (long double)(end - start));
    return snap ? SnapTime(t) : t;
}

// Time covered by a number of pixels at the given zoom; 0 for an empty area or window, which
// StartDragState then treats as no pixel minimum.
TLTime CKWFTimelineModel::PixelSpan(int pixels, const TLRect& area, TLTime start, TLTime end)
{
    if (area.width <= 0 || end <= start)
        return 0;
    return (TLTime)std::llround((long double)pixels * (long double)(end - start) / area.width);
}
