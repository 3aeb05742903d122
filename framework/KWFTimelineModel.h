// The timeline's data and editing rules: ranges on a zoomable time axis, the playback state,
// and the notifications to the owner. Free of Windows headers; the window (KWFTimeline.h)
// derives from it and supplies the clock, the hold-back timer, repainting and messages.
#pragma once

#include <cstdint>
#include <vector>

// Times are 100-ns units; the invalid time marks "none".
typedef int64_t TLTime;
constexpr TLTime TL_INVALID_TIME = INT64_MAX;
constexpr TLTime TL_MS = 10000;
constexpr TLTime TL_SECOND = 10000000;

// Result codes (the same values as the system's HRESULTs).
typedef long TLResult;
constexpr TLResult TL_S_OK = 0;
constexpr TLResult TL_S_FALSE = 1;
constexpr TLResult TL_E_INVALIDARG = (TLResult)0x80070057L;
constexpr TLResult TL_E_UNEXPECTED = (TLResult)0x8000FFFFL;

// A rectangle in client pixels.
struct TLRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
};

enum TLPart { TL_PART_NONE = -1, TL_PART_START = 0, TL_PART_BODY = 1, TL_PART_END = 2 };

struct TimelineRange {
    TLTime start = 0;
    TLTime end = 0;
    int id = -1;
    TLRect hit[3];  // start grip, body, end grip; recomputed at every layout
};

// Notification codes to the owner.
enum TLCode {
    TLN_QUERY_CREATE = 0,
    TLN_CREATED = 1,
    TLN_SELECTED = 2,
    TLN_MOVING = 3,
    TLN_START_MOVING = 4,
    TLN_END_MOVING = 5,
    TLN_REMOVED = 6,
    TLN_CHANGED = 7,
    TLN_PLAY = 8,
    TLN_PLAY_BACKWARDS = 9,
    TLN_STOP = 10,
    TLN_PAUSE = 11,
    TLN_SEEK = 12,
    TLN_SPEED = 13,
    TLN_SOUND_ON = 14,
    TLN_SOUND_OFF = 15,
    TLN_ADJUST_TIME = 16,
    TLN_EDIT = 17,
    TLN_QUERY_MODE = 18,
    TLN_COUNT = 19
};

// The record handed to the owner's callback; the owner may write into it to answer
// (answer 0 refuses a question of code 0 or 18; code 16 takes the valid time in start).
struct TimelineNotification {
    int code = 0;
    int previousCode = -1;
    TLTime start = TL_INVALID_TIME;
    TLTime end = TL_INVALID_TIME;
    int rangeId = -1;
    double speed = 0.0;
    uint8_t flag = 0;
    int answer = 1;
};

// The callback's result matters for code 9 only: a negative result means "not possible".
typedef int (*TimelineCallback)(void* userData, TimelineNotification* record);

enum TLPlayState { TL_PLAYING = 0, TL_PLAYING_BACKWARDS = 1, TL_PAUSED = 2, TL_STOPPED = 3 };

class CKWFTimelineModel {
public:
    enum { HOLD_TIMER = 42, MIN_INTERVAL_MS = 200, HOLD_DELAY_MS = 500, MAX_STEP_TRIES = 64 };

    CKWFTimelineModel();
    virtual ~CKWFTimelineModel() = default;
    CKWFTimelineModel(const CKWFTimelineModel&) = delete;
    CKWFTimelineModel& operator=(const CKWFTimelineModel&) = delete;

    // ---- loading and reading back ---------------------------------------------------------
    void SetCallback(TimelineCallback callback, void* userData);
    // The whole axis; the visible window is put inside it.
    void SetAxis(TLTime start, TLTime end);
    TLTime GetAxisStart() const { return m_axisStart; }
    TLTime GetAxisEnd() const { return m_axisEnd; }
    // The visible window, limited to the axis.
    void SetVisibleWindow(TLTime start, TLTime end);
    TLTime GetWindowStart() const { return m_winStart; }
    TLTime GetWindowEnd() const { return m_winEnd; }
    void SetSnapStep(TLTime step) { m_snapStep = step; }
    TLTime GetSnapStep() const { return m_snapStep; }
    void SetDeleteMode(bool on) { m_deleteMode = on; }
    bool GetDeleteMode() const { return m_deleteMode; }
    void SetFreeMove(bool on) { m_freeMove = on; }
    bool GetFreeMove() const { return m_freeMove; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool GetReadOnly() const { return m_readOnly; }
    // Adds a range without notifying; the new id, or -1 when start is not before end.
    int AddRange(TLTime start, TLTime end);
    const std::vector<TimelineRange>& GetRanges() const { return m_ranges; }
    const TimelineRange* FindRange(int id) const;
    // Ids sorted by start.
    const std::vector<int>& GetOrder() const { return m_order; }
    int GetSelectedRange() const { return m_selected; }
    TLTime GetPosition() const { return m_position; }
    int GetPlayState() const { return m_playState; }
    int GetSpeedValue() const { return m_speedValue; }
    bool GetSpeedDivisor() const { return m_speedDivisor; }
    double GetSpeedFactor() const;
    bool IsMuted() const { return m_muted; }
    void SetSingleRange(bool on) { m_singleRange = on; }
    void SetDisabled(bool on);
    bool IsDisabled() const { return m_disabled; }
    int GetDraggedRange() const { return m_dragId; }
    int GetDraggedPart() const { return m_dragPart; }

    // ---- operations -------------------------------------------------------------------------
    void Notify(int code, TimelineRange* range, double speed = 0.0, uint8_t flag = 0);
    TLResult SelectRange(int id, bool repaint, bool notify);
    TLResult RemoveRange(int id, bool repaint);
    // Sorts the ids by start; with `cut` each end that passes the next start is cut to it.
    void RebuildOrder(bool cut = true);
    TLResult AdjustTime(TLTime* time, bool isStart);
    TLTime SnapTime(TLTime time) const;
    void SetPosition(TLTime time, bool scroll, bool notify);
    // Steps *time to the owner's next valid position; true when it moved.
    bool StepPosition(TLTime* time, bool backwards, bool accelerate);
    void SetSpeed(int value, bool divisor);
    bool QueryCreate(TimelineRange* range);
    bool QueryMode(bool copyMode);
    void ZoomIn();
    void ZoomOut();

    // Playback buttons and commands.
    void Play();
    void PlayBackwards();
    void Pause();
    void Stop();
    void StepKeyFrame(bool previous);
    void GoToRange(bool previous);
    void ToggleSound();
    void EditSelected();
    void RemoveSelected();
    void MoveSelectedEdgeToPosition(bool start);

    // Range creation after the press and release in the main area (times of the press,
    // snapped and not, and the snapped time of the release).
    void CreateRange(bool dragged, TLTime pressSnapped, TLTime pressRaw, TLTime releaseSnapped, bool shift);
    // Range drag: begins on a part of a range (the press time unsnapped); follows the mouse
    // time; ends (code 7), removes, or is cancelled (the saved times come back, code 7).
    bool BeginRangeDrag(int id, int part, TLTime pressRaw);
    void DragRangeTo(TLTime mouseRaw);
    void EndRangeDrag(bool remove);
    void CancelRangeDrag();
    // Keyboard moves of the selected range; `repeat` for an auto-repeated key-down.
    bool KeyMove(bool backwards, bool endOnly, bool repeat);
    void EndKeyMove();
    bool IsKeyMoving() const { return m_keyDrag; }

    // The timer of the held-back notification fired.
    void OnHoldTimer();
    // Every code counts as last sent now (done at construction with the base clock; a host
    // with a clock of its own calls it from its constructor).
    void ResetClock();

    // ---- coordinate mapping ---------------------------------------------------------------
    // Before start: the left edge; after end: the right edge. A zero span or width maps
    // every time to the left edge.
    static int TimeToX(TLTime time, const TLRect& area, TLTime start, TLTime end);
    // Left of the area: start; at or right of the right edge: end. A zero width or span
    // maps every x to the start.
    TLTime XToTime(int x, const TLRect& area, TLTime start, TLTime end, bool snap) const;
    // The time of `pixels` pixels of an area showing start..end.
    static TLTime PixelSpan(int pixels, const TLRect& area, TLTime start, TLTime end);

    // The main area and the strip, set by the layout (the model needs the main area's width
    // for the drag's minimum length).
    TLRect m_mainArea;
    TLRect m_strip;

protected:
    // ---- what the host supplies -----------------------------------------------------------
    virtual uint64_t NowMs() const;
    virtual void SetHoldTimer(bool /*on*/) {}
    virtual void Repaint(bool /*now*/) {}
    virtual void ShowUserMessage(unsigned /*stringId*/, unsigned /*iconFlags*/) {}
    virtual void TraceResult(const char* /*file*/, int /*line*/, TLResult /*code*/) {}
    virtual void OnPlayStateChanged() {}
    virtual void OnSpeedChanged() {}
    virtual void OnKeyMoved(const TimelineRange& /*range*/) {}

    TimelineRange* Find(int id);
    // End of the last range (other than `except`) ending at or before t, or `none`.
    TLTime LastEndAtOrBefore(TLTime t, int except, TLTime none) const;
    // Start of the first range (other than `except`) starting at or after t, or `none`.
    TLTime FirstStartAtOrAfter(TLTime t, int except, TLTime none) const;
    void SetPlayState(int state);
    void StartDragState(const TimelineRange& range);

    // Settings.
    TLTime m_axisStart = 0;
    TLTime m_axisEnd = 60 * TL_SECOND;
    TLTime m_winStart = 0;
    TLTime m_winEnd = 60 * TL_SECOND;
    bool m_deleteMode = false;
    bool m_freeMove = false;
    bool m_readOnly = false;

    // Ranges (insertion order) and their ids by start.
    std::vector<TimelineRange> m_ranges;
    std::vector<int> m_order;

    // Selection, drags and hover.
    int m_selected = -1;
    int m_prevSelected = -1;
    int m_dragId = -1;
    int m_dragPart = TL_PART_NONE;
    TLTime m_dragSavedStart = TL_INVALID_TIME;
    TLTime m_dragSavedEnd = TL_INVALID_TIME;
    TLTime m_dragOffset = 0;
    TLTime m_dragLow = 0;
    TLTime m_dragHigh = 0;
    TLTime m_dragMinLength = 0;
    int m_hoverId = -1;
    int m_hoverPart = TL_PART_NONE;
    bool m_keyDrag = false;
    uint64_t m_keyDragStartMs = 0;
    int m_nextId = 0;

    // Playback.
    TLTime m_position = TL_INVALID_TIME;
    int m_playState = TL_STOPPED;
    int m_speedValue = 1;
    bool m_speedDivisor = false;
    bool m_muted = false;
    bool m_singleRange = false;
    bool m_disabled = false;
    TLTime m_snapStep = TL_INVALID_TIME;

    // Notifications.
    TimelineCallback m_callback = nullptr;
    void* m_userData = nullptr;
    int m_prevCode = -1;
    uint64_t m_lastSent[TLN_COUNT] = {};
    uint64_t m_minInterval[TLN_COUNT] = {};
    TLTime m_lastStart = TL_INVALID_TIME;
    TLTime m_lastEnd = TL_INVALID_TIME;
    TLTime m_pendingStart = TL_INVALID_TIME;
    TLTime m_pendingEnd = TL_INVALID_TIME;
    bool m_holding = false;
};
