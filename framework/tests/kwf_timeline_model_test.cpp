// The timeline's rules and owner protocol, driven without a window: a recording owner, a
// clock the test moves, and the main area of a 300-pixel-wide control.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "KWFTimelineModel.h"

namespace {

// Times in the tests are multiples of this unit. Fractions multiply before they divide, as in 6 *
// S / 10 for 0.6 s, because 6 / 10 on its own is zero in integer arithmetic.
constexpr TLTime S = TL_SECOND;

// Plays the owner's side of the protocol: it records each notification and answers the timeline's
// questions as its fields direct. With the defaults it refuses nothing and leaves times unchanged.
// The timeline is handed a raw pointer to it, so each test declares the Owner before the timeline
// and it is destroyed after it.
struct Owner {
    std::vector<TimelineNotification> log;
    bool refuseCreate = false;
    bool refuseMode = false;
    int playBackwardsResult = 0;
    std::function<TLTime(TLTime, bool)> adjust;  // code 16: valid time for a time

    // Static so that it can be registered as a plain function pointer; the user argument carries
    // the Owner. Replies go back through the record itself, and the return value only carries a
    // result for TLN_PLAY_BACKWARDS.
    static int Callback(void* user, TimelineNotification* rec)
    {
        Owner* o = static_cast<Owner*>(user);
        // The copy is taken before any reply is written, so the log holds what the timeline asked
        // and not what the owner answered. An adjustment from 10 s to 12 s is therefore logged
        // with 10 s.
        o->log.push_back(*rec);
        // Only a refusal is written. Consent means leaving the answer as the timeline filled it
        // in.
        if (rec->code == TLN_QUERY_CREATE && o->refuseCreate)
            rec->answer = 0;
        if (rec->code == TLN_QUERY_MODE && o->refuseMode)
            rec->answer = 0;
        // The adjusted time replaces the asked one in place; flag tells whether the time is wanted
        // as a range start. Without an adjust function the time goes back unchanged, which accepts
        // it.
        if (rec->code == TLN_ADJUST_TIME && o->adjust)
            rec->start = o->adjust(rec->start, rec->flag != 0);
        return rec->code == TLN_PLAY_BACKWARDS ? o->playBackwardsResult : 0;
    }
    // The sequence of codes, for checking the exact order of a conversation.
    std::vector<int> Codes() const
    {
        std::vector<int> c;
        for (const auto& n : log)
            c.push_back(n.code);
        return c;
    }
    // Picks out the notifications of one code in the order they came, so a test need not know what
    // was sent in between.
    std::vector<TimelineNotification> Of(int code) const
    {
        std::vector<TimelineNotification> out;
        for (const auto& n : log)
            if (n.code == code)
                out.push_back(n);
        return out;
    }
};

// Replaces the timeline's window-dependent hooks, that is the clock, hold timer, messages and
// trace, with fields that a test can set or read. No real time passes: a test moves now by hand
// and calls OnHoldTimer itself.
class TestTimeline : public CKWFTimelineModel {
public:
    explicit TestTimeline(Owner* owner)
    {
        // Done in this constructor's body because a virtual call made while the base class is
        // being constructed would not reach the NowMs override, and now has its value only from
        // here on.
        ResetClock();
        if (owner)
            SetCallback(&Owner::Callback, owner);
        // The main area spans x from 4 to 4 + 292 = 296. With the 60 s window one second is about
        // 4.9 pixels, so a limit of 7 pixels is roughly 1.44 s.
        m_mainArea = {4, 33, 292, 79};
        m_strip = {4, 22, 292, 7};
    }
    // Milliseconds, moved only by the tests. Drag tests add 1000 before a move so that the
    // throttle does not hold it back.
    uint64_t now = 1000000;
    bool holdTimer = false;
    // Counts only the calls that switch the timer on, so a rearming shows even while holdTimer is
    // already true.
    int holdTimerSets = 0;
    std::vector<unsigned> messages;
    std::vector<TLResult> traced;

    // Returns a copy, or a default range when the id is gone, so a missing range fails the
    // comparison instead of dereferencing null.
    TimelineRange Range(int id) const
    {
        const TimelineRange* r = FindRange(id);
        return r ? *r : TimelineRange();
    }

protected:
    uint64_t NowMs() const override { return now; }
    void SetHoldTimer(bool on) override
    {
        holdTimer = on;
        holdTimerSets += on ? 1 : 0;
    }
    void ShowUserMessage(unsigned id, unsigned) override { messages.push_back(id); }
    void TraceResult(const char*, int, TLResult code) override { traced.push_back(code); }
};

TEST(TimelineModel, AClickOnAnEmptyAxisCreatesTheRangeUpToTheWindowEndAndSelectsIt)
{
    Owner owner;
    TestTimeline tl(&owner);
    // The first argument says whether the mouse was dragged, the fourth is the release time and
    // the last is the Shift key. Nothing lies to the right of 10 s, so the range runs to the
    // window end at 60 s.
    tl.CreateRange(false, 10 * S, 10 * S, 10 * S, false);
    ASSERT_EQ(1u, tl.GetRanges().size());
    EXPECT_EQ(10 * S, tl.GetRanges()[0].start);
    EXPECT_EQ(60 * S, tl.GetRanges()[0].end);
    // The create question (0) comes first, then one adjustment (16) for each end. The indexes into
    // the log below rely on this exact order.
    EXPECT_EQ((std::vector<int>{0, 16, 16, 1, 12, 2}), owner.Codes());
    EXPECT_EQ(1, owner.log[1].flag);  // the start is adjusted as a start
    EXPECT_EQ(0, owner.log[2].flag);
    EXPECT_EQ(10 * S, owner.log[4].start);  // the position moved to the range start
    EXPECT_EQ(TL_INVALID_TIME, owner.log[4].end);
    EXPECT_EQ(0, tl.GetSelectedRange());
    EXPECT_EQ(10 * S, tl.GetPosition());
}

TEST(TimelineModel, RefusalsAndTheOwnersAnswersDecideWhetherARangeIsMade)
{
    {  // without an owner every question counts as refused
        TestTimeline tl(nullptr);
        tl.CreateRange(false, 10 * S, 10 * S, 10 * S, false);
        EXPECT_TRUE(tl.GetRanges().empty());
        // An odd value that must survive: a failed adjustment leaves the caller's time untouched.
        TLTime t = 5;
        EXPECT_EQ(TL_E_UNEXPECTED, tl.AdjustTime(&t, true));
        EXPECT_EQ(5, t);
    }
    {  // the owner refuses
        Owner owner;
        owner.refuseCreate = true;
        TestTimeline tl(&owner);
        tl.CreateRange(false, 10 * S, 10 * S, 10 * S, false);
        EXPECT_TRUE(tl.GetRanges().empty());
        EXPECT_EQ((std::vector<int>{0}), owner.Codes());
    }
    {  // the owner moves both ends to one key frame: the message, nothing made, no id used
        Owner owner;
        // Both ends land on 12 s, which leaves a range without length.
        owner.adjust = [](TLTime, bool) { return 12 * S; };
        TestTimeline tl(&owner);
        tl.CreateRange(false, 10 * S, 10 * S, 10 * S, false);
        EXPECT_TRUE(tl.GetRanges().empty());
        EXPECT_EQ((std::vector<unsigned>{30277}), tl.messages);
        owner.adjust = nullptr;
        tl.CreateRange(false, 10 * S, 10 * S, 10 * S, false);
        ASSERT_EQ(1u, tl.GetRanges().size());
        // Id 0 shows that the failed attempt above did not consume an id.
        EXPECT_EQ(0, tl.GetRanges()[0].id);
    }
    {  // read-only: nothing is made and nothing removed
        Owner owner;
        TestTimeline tl(&owner);
        // Added before the timeline becomes read-only, so that there is a range whose removal can
        // be turned down.
        int id = tl.AddRange(0, 10 * S);
        tl.SetReadOnly(true);
        tl.CreateRange(false, 20 * S, 20 * S, 20 * S, false);
        EXPECT_EQ(1u, tl.GetRanges().size());
        EXPECT_EQ(TL_S_FALSE, tl.RemoveRange(id, false));
        EXPECT_EQ(1u, tl.GetRanges().size());
    }
}

// Each case works around two ranges, 10-20 s and 40-45 s, which leave a gap from 20 to 40 s. A
// click has the same press and release time and fills the room to one side, the right without
// Shift and the left with it. A drag takes the span between press and release, cut at the
// neighbours: pressing at 25 s and releasing at 2 s gives 20-25 s.
TEST(TimelineModel, NewRangesStopAtTheirNeighbours)
{
    struct Case {
        const char* name;
        bool dragged, shift;
        TLTime press, release;
        TLTime start, end;
    } cases[] = {
        {"click runs to the next range", false, false, 25 * S, 25 * S, 25 * S, 40 * S},
        {"shift click starts at the previous end", false, true, 35 * S, 35 * S, 20 * S, 35 * S},
        {"drag right stops at the next start", true, false, 25 * S, 55 * S, 25 * S, 40 * S},
        {"drag left stops at the previous end", true, false, 25 * S, 2 * S, 20 * S, 25 * S},
        {"drag in free space", true, false, 22 * S, 30 * S, 22 * S, 30 * S},
        {"click after the last range runs to the window end", false, false, 50 * S, 50 * S, 50 * S, 60 * S},
    };
    for (const Case& c : cases) {
        Owner owner;
        TestTimeline tl(&owner);
        tl.AddRange(10 * S, 20 * S);
        tl.AddRange(40 * S, 45 * S);
        tl.CreateRange(c.dragged, c.press, c.press, c.release, c.shift);
        // The two ranges added above took ids 0 and 1, so the new one must be 2.
        const TimelineRange* made = tl.FindRange(2);
        ASSERT_TRUE(made) << c.name;
        EXPECT_EQ(c.start, made->start) << c.name;
        EXPECT_EQ(c.end, made->end) << c.name;
    }
}

TEST(TimelineModel, OverlappingRangesAreCutAtTheNextStartAndIdsStayValid)
{
    Owner owner;
    TestTimeline tl(&owner);
    int a = tl.AddRange(0, 20 * S);
    int b = tl.AddRange(10 * S, 30 * S);
    // Adding the second range shortened the first: 0-20 s became 0-10 s because the newcomer
    // starts at 10 s.
    EXPECT_EQ(10 * S, tl.Range(a).end);
    EXPECT_EQ(30 * S, tl.Range(b).end);
    // A range without length is rejected with -1 instead of an id.
    EXPECT_EQ(-1, tl.AddRange(5 * S, 5 * S));
    EXPECT_EQ(TL_E_INVALIDARG, tl.SelectRange(99, false, false));
    EXPECT_EQ(TL_E_INVALIDARG, tl.RemoveRange(99, false));
    // Three calls above failed, yet the trace must hold exactly two results.
    EXPECT_EQ(2u, tl.traced.size());
    ASSERT_EQ(TL_S_OK, tl.SelectRange(b, false, false));
    ASSERT_EQ(TL_S_OK, tl.RemoveRange(b, false));
    // Removing the selected range also clears the selection, so no stale id is left behind.
    EXPECT_EQ(-1, tl.GetSelectedRange());
    ASSERT_EQ(1u, owner.Of(TLN_REMOVED).size());
    EXPECT_EQ(b, owner.Of(TLN_REMOVED)[0].rangeId);
    // The notification still carries the range's times although the range itself is already gone
    // from the timeline.
    EXPECT_EQ(30 * S, owner.Of(TLN_REMOVED)[0].end);
}

TEST(TimelineModel, DraggingABodyStopsAtTheNeighbourOrWithFreeMoveAtTheWindowEdge)
{
    for (bool freeMove : {false, true}) {
        Owner owner;
        TestTimeline tl(&owner);
        tl.SetFreeMove(freeMove);
        int left = tl.AddRange(0, 10 * S);
        int moved = tl.AddRange(20 * S, 30 * S);
        tl.AddRange(40 * S, 50 * S);
        // Grabbed at 25 s, 5 s behind the range's start, and that distance is kept during the
        // drag.
        ASSERT_TRUE(tl.BeginRangeDrag(moved, TL_PART_BODY, 25 * S));
        tl.now += 1000;
        // The mouse asks for 54-64 s. Without free move the range stops at 30-40 s against its
        // neighbour; with free move it stops at 50-60 s at the window edge. The length stays 10 s
        // in both cases.
        tl.DragRangeTo(59 * S);
        EXPECT_EQ(freeMove ? 60 * S : 40 * S, tl.Range(moved).end);
        EXPECT_EQ(10 * S, tl.Range(moved).end - tl.Range(moved).start);
        tl.now += 1000;
        // Now the mouse asks for a start at -4 s. The limit is 10 s, the left neighbour's end, or
        // 0 with free move.
        tl.DragRangeTo(1 * S);
        EXPECT_EQ(freeMove ? 0 : 10 * S, tl.Range(moved).start);
        tl.EndRangeDrag(false);
        EXPECT_EQ(TLN_CHANGED, owner.log.back().code);
        // With free move the range may lie over its neighbour; nothing of either is lost.
        EXPECT_EQ(10 * S, tl.Range(left).end);
        // With free move both first ranges now start at 0, and the earlier one still comes first
        // in the order.
        EXPECT_EQ((std::vector<int>{left, moved, 2}), tl.GetOrder());
    }
}

TEST(TimelineModel, ANeighbourEndingOrStartingExactlyAtTheTimeAskedIsAWall)
{
    // A 0-10 s, B 10-20 s touching it, C 30-40 s: every gesture below meets a neighbour
    // exactly where it ends or starts, and nothing may overlap afterwards.
    using Spans = std::vector<std::pair<TLTime, TLTime>>;
    const Spans before = {{0, 10 * S}, {10 * S, 20 * S}, {30 * S, 40 * S}};
    // A drag of B's grip or body from one time to another.
    auto drag = [](int part, TLTime from, TLTime to) {
        // Captures by value because the returned function runs long after drag has returned and
        // its parameters are gone.
        return [=](TestTimeline& tl, int b) {
            ASSERT_TRUE(tl.BeginRangeDrag(b, part, from));
            tl.now += 1000;
            // For the body case from 15 to 12 s the mouse asks for 7-17 s, but the left neighbour
            // ends at 10 s, so the range does not move. From 15 to 29 s it asks for 24-34 s and
            // gets 20-30 s.
            tl.DragRangeTo(to);
            tl.EndRangeDrag(false);
        };
    };
    struct Case {
        const char* name;
        std::function<void(TestTimeline&, int b)> act;
        Spans after;
    } cases[] = {
        {"B's body dragged left stays at A's end", drag(TL_PART_BODY, 15 * S, 12 * S), before},
        {"B's start grip dragged left stays at A's end", drag(TL_PART_START, 10 * S, 5 * S), before},
        {"B's body dragged right stops at C's start", drag(TL_PART_BODY, 15 * S, 29 * S),
         {{0, 10 * S}, {20 * S, 30 * S}, {30 * S, 40 * S}}},
        {"a shift click at B's end runs back to nothing",
         [](TestTimeline& tl, int) { tl.CreateRange(false, 20 * S, 20 * S, 20 * S, true); }, before},
        {"a click at C's start runs on to nothing",
         [](TestTimeline& tl, int) { tl.CreateRange(false, 30 * S, 30 * S, 30 * S, false); }, before},
        {"a drag from B's end to the left makes nothing",
         [](TestTimeline& tl, int) { tl.CreateRange(true, 20 * S, 20 * S, 15 * S, false); }, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner;
        TestTimeline tl(&owner);
        tl.AddRange(0, 10 * S);
        const int b = tl.AddRange(10 * S, 20 * S);
        tl.AddRange(30 * S, 40 * S);
        c.act(tl, b);
        // The whole set of spans is compared, so a gesture that should make nothing is also caught
        // if it adds a range. Sorting keeps the result independent of the storage order.
        Spans spans;
        for (const TimelineRange& r : tl.GetRanges())
            spans.emplace_back(r.start, r.end);
        std::sort(spans.begin(), spans.end());
        EXPECT_EQ(c.after, spans);
    }
}

TEST(TimelineModel, GripsFollowTheMouseKeepAMinimumLengthAndEscapeRestores)
{
    Owner owner;
    TestTimeline tl(&owner);
    int id = tl.AddRange(20 * S, 30 * S);
    ASSERT_TRUE(tl.BeginRangeDrag(id, TL_PART_START, 20 * S));
    tl.now += 1000;
    tl.DragRangeTo(12 * S + 345);  // no snap step: exactly the mouse time
    EXPECT_EQ(12 * S + 345, tl.Range(id).start);
    EXPECT_EQ(12 * S + 345, owner.Of(TLN_START_MOVING).back().start);
    tl.now += 1000;
    // 100 units before the end is far less than the 7 pixel minimum, about 1.44 s here. The move
    // is ignored as a whole and not cut to the minimum, so the start stays where the previous move
    // left it.
    tl.DragRangeTo(30 * S - 100);  // closer to the end than 7 pixels: nothing
    EXPECT_EQ(12 * S + 345, tl.Range(id).start);
    // Cancelling goes back to the times at the beginning of the drag, not to the previous move,
    // and still ends with TLN_CHANGED, so the owner hears of the restored range.
    tl.CancelRangeDrag();
    EXPECT_EQ(20 * S, tl.Range(id).start);
    EXPECT_EQ(30 * S, tl.Range(id).end);
    EXPECT_EQ(TLN_CHANGED, owner.log.back().code);
    EXPECT_EQ(-1, tl.GetDraggedRange());

    // The end grip with a snap step, and removal when released above the area.
    tl.SetSnapStep(1 * S);
    ASSERT_TRUE(tl.BeginRangeDrag(id, TL_PART_END, 30 * S));
    tl.now += 1000;
    // 44.6 s is nearer to 45 s than to 44 s on the 1 s grid.
    tl.DragRangeTo(44 * S + 6 * S / 10);
    EXPECT_EQ(45 * S, tl.Range(id).end);
    // The argument says that the mouse was released above the area, which removes the range
    // instead of keeping the new end.
    tl.EndRangeDrag(true);
    EXPECT_EQ(nullptr, tl.FindRange(id));
    EXPECT_EQ(TLN_REMOVED, owner.log.back().code);
}

TEST(TimelineModel, MovesOfOneCodeAreThrottledAndTheLastOneIsNotLost)
{
    Owner owner;
    TestTimeline tl(&owner);
    int id = tl.AddRange(10 * S, 20 * S);
    ASSERT_TRUE(tl.BeginRangeDrag(id, TL_PART_END, 20 * S));
    tl.now += 1000;
    // An end move every 50 ms for one second.
    for (int i = 1; i <= 20; ++i) {
        // Runs from 20.25 s to 25 s in steps of a quarter second.
        tl.DragRangeTo(20 * S + i * S / 4);
        tl.now += 50;
    }
    auto sent = owner.Of(TLN_END_MOVING);
    ASSERT_GE(sent.size(), 4u);
    // Twenty moves in one second may give only four to six notifications, about one every 200 ms.
    // The others are held back, and the timer is armed again more than ten times on the way.
    EXPECT_LE(sent.size(), 6u);
    EXPECT_TRUE(tl.holdTimer);
    EXPECT_GT(tl.holdTimerSets, 10);
    // The range shows what the owner was told last until the timer fires.
    EXPECT_EQ(sent.back().end, tl.Range(id).end);
    // Stands for the timer firing: the newest held move, 25 s, is sent and applied, and the timer
    // is switched off.
    tl.OnHoldTimer();
    EXPECT_FALSE(tl.holdTimer);
    EXPECT_EQ(25 * S, owner.Of(TLN_END_MOVING).back().end);
    EXPECT_EQ(25 * S, tl.Range(id).end);
    EXPECT_EQ(25 * S, tl.GetPosition());  // the position follows the end

    // Released while a move is still held back: the last move is kept and reported.
    tl.DragRangeTo(26 * S);  // too soon after the timer's notification
    tl.DragRangeTo(27 * S);
    ASSERT_TRUE(tl.holdTimer);
    // Ending the drag must not wait for the timer. The held 27 s is applied first and the timer
    // stopped, so the closing TLN_CHANGED already carries the final end.
    tl.EndRangeDrag(false);
    EXPECT_FALSE(tl.holdTimer);
    EXPECT_EQ(27 * S, tl.Range(id).end);
    EXPECT_EQ(TLN_CHANGED, owner.log.back().code);
    EXPECT_EQ(27 * S, owner.log.back().end);
    EXPECT_EQ(27 * S, tl.GetPosition());  // code 7 after code 5: the position is the end
}

TEST(TimelineModel, SnappingAndSteppingAlwaysEnd)
{
    Owner owner;
    TestTimeline tl(&owner);
    // A step that is not positive leaves the time alone. With a step of 1000 the exact middle,
    // 1500, goes down and 1501 goes up. The last case has remainder 2 of 3 and must round up by 1;
    // adding a whole step first would overflow 64 bits.
    struct Snap {
        TLTime step, in, out;
    } snaps[] = {
        {TL_INVALID_TIME, 1234, 1234}, {0, 1234, 1234},        {-5, 1234, 1234}, {1000, 1499, 1000},
        {1000, 1500, 1000},            {1000, 1501, 2000},     {1000, -1700, -1000},
        {3, INT64_MAX - 2, INT64_MAX - 1},
    };
    for (const Snap& c : snaps) {
        tl.SetSnapStep(c.step);
        EXPECT_EQ(c.out, tl.SnapTime(c.in)) << c.step << " " << c.in;
    }

    // Without a positive step the step is 1 % of the visible window; forwards and back.
    for (TLTime step : {TL_INVALID_TIME, (TLTime)0}) {
        tl.SetSnapStep(step);
        TLTime t = 30 * S;
        // The second argument selects the direction, true for backwards. Stepping forwards and
        // back must return exactly to 30 s.
        ASSERT_TRUE(tl.StepPosition(&t, false, false));
        EXPECT_EQ(30 * S + 6 * S / 10, t);
        ASSERT_TRUE(tl.StepPosition(&t, true, false));
        EXPECT_EQ(30 * S, t);
    }
    // At the axis ends nothing moves.
    TLTime t = 60 * S;
    EXPECT_FALSE(tl.StepPosition(&t, false, false));
    t = 0;
    EXPECT_FALSE(tl.StepPosition(&t, true, false));

    // An owner that always snaps back to the same key frame: the stepping ends.
    owner.adjust = [](TLTime, bool) { return 30 * S; };
    owner.log.clear();
    t = 30 * S;
    EXPECT_FALSE(tl.StepPosition(&t, true, false));
    EXPECT_FALSE(tl.StepPosition(&t, false, false));
    EXPECT_EQ(30 * S, t);
    EXPECT_LE(owner.log.size(), 2u * CKWFTimelineModel::MAX_STEP_TRIES);
    // Backwards the step doubles until the owner's key frame lies behind.
    owner.adjust = [](TLTime x, bool) { return x < 20 * S ? 10 * S : 30 * S; };
    // The first try goes back by 1 s, the next ones by a further 2, 4 and 8 s, which gives 29, 27,
    // 23 and 15 s. The first three are answered with 30 s, which is no step back.
    tl.SetSnapStep(1 * S);
    owner.log.clear();
    EXPECT_TRUE(tl.StepPosition(&t, true, false));
    EXPECT_EQ(10 * S, t);
    EXPECT_EQ(4u, owner.log.size());  // tries at 29, 27, 23, 15: 15 lies before 20
}

// Times outside the window and pixels outside the area are held at the edges: -5 maps to x 4, 90 s
// to 296, and x 0 to time 0. Pixels are rounded, so 10 s is 4 + 292 / 6 = 52.67 and becomes 53.
TEST(TimelineModel, MappingBetweenTimesAndPixels)
{
    TestTimeline tl(nullptr);
    const TLRect area{4, 33, 292, 79};
    struct Case {
        TLTime t;
        int x;
    } cases[] = {{-5, 4}, {0, 4}, {30 * S, 150}, {60 * S, 296}, {90 * S, 296}, {10 * S, 53}};
    for (const Case& c : cases)
        EXPECT_EQ(c.x, CKWFTimelineModel::TimeToX(c.t, area, 0, 60 * S)) << c.t;
    EXPECT_EQ(0, tl.XToTime(0, area, 0, 60 * S, false));
    EXPECT_EQ(60 * S, tl.XToTime(296, area, 0, 60 * S, false));
    EXPECT_EQ(30 * S, tl.XToTime(150, area, 0, 60 * S, false));
    // A zero-length span or a zero-wide area divides by nothing.
    EXPECT_EQ(4, CKWFTimelineModel::TimeToX(5 * S, area, 7 * S, 7 * S));
    EXPECT_EQ(4, CKWFTimelineModel::TimeToX(5 * S, TLRect{4, 33, 0, 79}, 0, 60 * S));
    // Without a span no pixel can be told from another, so the window start is the answer.
    EXPECT_EQ(7 * S, tl.XToTime(100, area, 7 * S, 7 * S, false));
    EXPECT_EQ(0, tl.XToTime(100, TLRect{4, 33, 0, 79}, 0, 60 * S, false));
    EXPECT_EQ(0, CKWFTimelineModel::PixelSpan(7, TLRect{4, 33, 0, 79}, 0, 60 * S));
}

TEST(TimelineModel, ZoomKeepsTheWindowInsideTheAxis)
{
    TestTimeline tl(nullptr);
    tl.SetVisibleWindow(10 * S, 10 * S + 15 * S / 10);
    // Halving the 1.5 s window would go below the minimum, so the window is left exactly as it
    // was.
    tl.ZoomIn();  // would be 0.75 s
    EXPECT_EQ(10 * S, tl.GetWindowStart());
    EXPECT_EQ(11 * S + 5 * S / 10, tl.GetWindowEnd());
    tl.SetVisibleWindow(20 * S, 50 * S);
    // The 30 s window doubles around its middle at 35 s to 5-65 s and is moved back to 0-60 s.
    // Zooming in then halves it around 30 s to 15-45 s.
    tl.ZoomOut();
    EXPECT_EQ(0, tl.GetWindowStart());
    EXPECT_EQ(60 * S, tl.GetWindowEnd());
    tl.ZoomIn();
    EXPECT_EQ(15 * S, tl.GetWindowStart());
    EXPECT_EQ(45 * S, tl.GetWindowEnd());
    tl.SetVisibleWindow(50 * S, 60 * S);
    tl.ZoomOut();  // 20 s around 55 s, moved back to the axis end
    EXPECT_EQ(40 * S, tl.GetWindowStart());
    EXPECT_EQ(60 * S, tl.GetWindowEnd());
    // Zooming out must not stretch the window past an axis that has no length.
    tl.SetAxis(0, 0);  // a zero-length axis
    tl.ZoomOut();
    tl.ZoomIn();
    EXPECT_EQ(0, tl.GetWindowEnd());
}

TEST(TimelineModel, KeysMoveTheSelectedRangeWithinItsNeighbours)
{
    Owner owner;
    TestTimeline tl(&owner);
    tl.SetSnapStep(1 * S);
    tl.AddRange(0, 10 * S);
    int id = tl.AddRange(20 * S, 30 * S);
    tl.AddRange(35 * S, 40 * S);
    EXPECT_FALSE(tl.KeyMove(false, false, false));  // nothing selected
    tl.SelectRange(id, false, false);
    tl.now += 1000;
    // The first argument is the direction, the second is Shift, and the third marks an automatic
    // repeat of a held key.
    ASSERT_TRUE(tl.KeyMove(false, false, false));
    EXPECT_EQ(21 * S, tl.Range(id).start);
    EXPECT_EQ(31 * S, tl.Range(id).end);
    EXPECT_EQ(TLN_MOVING, owner.log.back().code);
    // Only 4 s are free between the range's end at 31 s and the neighbour at 35 s, so the repeats
    // run into the wall. Moving the clock 300 ms each time keeps the throttle from holding a move
    // back.
    for (int i = 0; i < 10; ++i) {
        tl.now += 300;
        tl.KeyMove(false, false, true);
    }
    EXPECT_EQ(35 * S, tl.Range(id).end);  // stopped at the neighbour
    tl.now += 300;
    ASSERT_TRUE(tl.KeyMove(true, true, false));  // Shift: the end, a fresh press sends 7 first
    // Only the end moves back by one snap step, from 35 to 34 s; the start stays at the 25 s
    // reached before.
    EXPECT_EQ(34 * S, tl.Range(id).end);
    EXPECT_EQ(25 * S, tl.Range(id).start);
    EXPECT_EQ(TLN_END_MOVING, owner.log.back().code);
    // The fresh press first closes the earlier key movement with TLN_CHANGED, ahead of the
    // notifications of the new one.
    EXPECT_EQ(TLN_CHANGED, owner.log[owner.log.size() - 4].code);
    tl.EndKeyMove();
    EXPECT_EQ(TLN_CHANGED, owner.log.back().code);
    EXPECT_FALSE(tl.IsKeyMoving());
}

TEST(TimelineModel, PlaybackCommandsTellTheOwner)
{
    Owner owner;
    TestTimeline tl(&owner);
    int id = tl.AddRange(10 * S, 20 * S);
    tl.Play();  // nothing selected: nothing
    // An empty log also shows that AddRange itself sends no notification; only the interactive
    // ways of making a range talk to the owner.
    EXPECT_TRUE(owner.log.empty());
    tl.SelectRange(id, false, true);
    // With true as second argument the number is a divisor, so 4 means quarter speed, 0.25.
    // Playing backwards later reports the same speed with a negative sign.
    tl.SetSpeed(4, true);
    ASSERT_EQ(TLN_SPEED, owner.log.back().code);
    EXPECT_DOUBLE_EQ(0.25, owner.log.back().speed);
    tl.Play();
    EXPECT_EQ(TL_PLAYING, tl.GetPlayState());
    EXPECT_EQ(TLN_PLAY, owner.log.back().code);
    EXPECT_DOUBLE_EQ(0.25, owner.log.back().speed);
    // A negative result from the owner means that it cannot play backwards, and the timeline then
    // shows message 30253.
    owner.playBackwardsResult = -1;
    tl.PlayBackwards();
    EXPECT_DOUBLE_EQ(-0.25, owner.log.back().speed);
    EXPECT_EQ((std::vector<unsigned>{30253}), tl.messages);
    tl.Pause();
    EXPECT_EQ(TLN_PAUSE, owner.log.back().code);
    tl.ToggleSound();
    EXPECT_EQ(TLN_SOUND_OFF, owner.log.back().code);
    tl.ToggleSound();
    EXPECT_EQ(TLN_SOUND_ON, owner.log.back().code);
    owner.refuseMode = true;
    EXPECT_FALSE(tl.QueryMode(false));
    // The flag carries the mode that was asked for. A refusal leaves the current mode in force.
    EXPECT_EQ(0, owner.log.back().flag);
    EXPECT_FALSE(tl.GetDeleteMode());
    // Key frames while paused: the owner's next key frame becomes the position.
    owner.adjust = [](TLTime x, bool) { return (x / (4 * S) + 1) * 4 * S; };
    tl.StepKeyFrame(false);
    EXPECT_EQ(TLN_SEEK, owner.log.back().code);
    EXPECT_EQ(12 * S, tl.GetPosition());
    tl.Stop();
    EXPECT_EQ(TLN_STOP, owner.log.back().code);
    EXPECT_EQ(TL_STOPPED, tl.GetPlayState());
}

}  // namespace
