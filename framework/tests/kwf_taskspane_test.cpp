// The tasks pane as the main window's left pane: real clicks on tasks and group captions, the
// highlighted task's edge by screen pixels, the face colours while the pane erases, and the
// command state of tasks without a handler.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "KWFVisualManager.h"
#include "kwf_splitter_util.h"
#include "uidriver.h"

using namespace splittest;

namespace {

// Shows the complete frame with a known pane state for each test. `pane` is a member of the tasks
// view and is valid as long as the frame lives.
struct PaneFixture : ::testing::Test {
    CSplitFrame* frame = nullptr;
    CKWFTasksPane* pane = nullptr;
    void SetUp() override
    {
        // The old section goes first and the new values are written before Make, which reads them
        // while it creates the panes.
        DeleteSection();
        ASSERT_TRUE(SetValue("Panes_0", "-1 33 -1 561"));
        ASSERT_TRUE(SetValue("Panes_1_1", "-1 205 -1 584"));
        frame = CSplitFrame::Make();
        ASSERT_NE(frame, nullptr);
        pane = &frame->m_pTasks->m_pane;
        uid::Activate(frame->m_hWnd);
        uid::PumpFor(150);
    }
    void TearDown() override
    {
        // The visual manager outlives the frame, so colours set by one test would carry over into
        // the next; -1 means no colour of its own. There may be no manager if SetUp stopped early.
        if (CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance()) {
            vm->m_clrTasksPaneFace = (COLORREF)-1;
            vm->SetTasksGroupInteriorColors((COLORREF)-1, (COLORREF)-1);
        }
        // SetUp may have failed before there was a frame; TearDown runs even then.
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        uid::Pump();
        // Reloads the kit's shared colours from the system, since they are global and erasing the
        // pane can exchange them.
        globalData.UpdateSysColors();
    }
    // In the pane's client coordinates. An unknown id gives the -1 rectangle, which counts as
    // empty, just like a task in a folded group or on a page that is not active.
    CRect TaskRect(UINT id)
    {
        int g = -1, t = -1;
        CRect rc(-1, -1, -1, -1);
        if (frame->m_pTasks->Find(id, g, t))
            pane->GetTaskRect(g, t, rc);
        return rc;
    }
};

TEST_F(PaneFixture, ClicksSendTheTaskCommandAndFoldAGroup)
{
    EXPECT_EQ(pane->GetDlgCtrlID(), 0xE000);
    EXPECT_EQ(pane->GetStyle() & 0xFFFF, 0u) << "the kit's bar bits stay out of the window style";
    EXPECT_EQ(pane->GetGroupCount(), 4);
    EXPECT_EQ(pane->GetIconsList()->GetImageCount(), 4);
    // Task commands go to the owner, which is how they reach OnTask and `m_commands`.
    EXPECT_EQ(pane->GetOwner(), frame->m_pTasks);
    // One task from the first group and one from the last.
    for (UINT id : {2070u, 2083u}) {
        CRect rc = TaskRect(id);
        ASSERT_FALSE(rc.IsRectEmpty()) << id;
        frame->m_pTasks->m_commands.clear();
        ASSERT_TRUE(uid::Click(pane->m_hWnd, rc.CenterPoint()));
        EXPECT_TRUE(uid::WaitUntil([&] { return !frame->m_pTasks->m_commands.empty(); }, uid::kHangGuardMs)) << id;
        // Comparing the whole list also catches a command that is sent twice.
        EXPECT_EQ(frame->m_pTasks->m_commands, std::vector<UINT>{id});
    }
    // The task under the mouse is the hot one, a caption under the mouse the hot group.
    CRect hot = TaskRect(2074);
    uid::MoveTo(pane->m_hWnd, hot.CenterPoint());
    EXPECT_TRUE(uid::WaitUntil([&] { return pane->GetHotTask() && pane->GetHotTask()->m_uiCommandID == 2074; },
                               uid::kHangGuardMs));
    EXPECT_EQ(pane->GetHotGroup(), nullptr);
    // Between two tasks' rows nothing is sent.
    CRect caption, interior;
    // Group 1 is "Tools", which holds the tasks 2073 and 2074 used in this test.
    ASSERT_TRUE(pane->GetGroupRect(1, caption, interior));
    frame->m_pTasks->m_commands.clear();
    ASSERT_TRUE(uid::Click(pane->m_hWnd, CPoint(interior.left + 2, interior.top + 2)));
    // There is no event to wait for when nothing should happen, so the messages are handled for a
    // fixed time.
    uid::PumpFor(200);
    EXPECT_TRUE(frame->m_pTasks->m_commands.empty());

    uid::MoveTo(pane->m_hWnd, caption.CenterPoint());
    EXPECT_TRUE(uid::WaitUntil([&] { return pane->GetHotGroup() == pane->GetGroup(1); }, uid::kHangGuardMs));
    EXPECT_EQ(pane->GetHotTask(), nullptr);
    uid::CaptureWindow(frame->m_hWnd, false).SavePng(uid::ArtifactPath("kwf_taskspane.png"));
    // A click on a group caption folds the group: its tasks go, the next group moves up.
    CRect next, nextInterior;
    // Taken before the fold, as the reference for how far the following group moves.
    pane->GetGroupRect(2, next, nextInterior);
    ASSERT_TRUE(uid::Click(pane->m_hWnd, caption.CenterPoint()));
    EXPECT_TRUE(uid::WaitUntil([&] { return pane->GetGroup(1)->m_bIsCollapsed; }, uid::kHangGuardMs));
    CRect moved, movedInterior;
    pane->GetGroupRect(2, moved, movedInterior);
    // Just the interior disappears; the caption stays, so the next group moves up by exactly the
    // interior's height.
    EXPECT_EQ(moved.top, next.top - interior.Height());
    EXPECT_TRUE(TaskRect(2073).IsRectEmpty());
    // The caption can be clicked at the same point again, because folding moves just what lies
    // below it.
    ASSERT_TRUE(uid::Click(pane->m_hWnd, caption.CenterPoint()));
    EXPECT_TRUE(uid::WaitUntil([&] { return !pane->GetGroup(1)->m_bIsCollapsed; }, uid::kHangGuardMs));
    EXPECT_FALSE(TaskRect(2073).IsRectEmpty());
}

TEST_F(PaneFixture, TheHighlightedTaskHasASunkenEdgeAndTheOldOneIsRepaintedPlain)
{
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    ASSERT_NE(vm, nullptr);
    const COLORREF interiorColour = RGB(200, 210, 230);
    // A known colour, passed for both arguments, lets a plain row be recognised by its exact pixel
    // value.
    vm->SetTasksGroupInteriorColors(interiorColour, interiorColour);
    // A null window gives screen coordinates, which this form of MoveTo needs. The point lies in
    // the title view, outside the pane.
    CRect away = RectIn(frame->m_pOuter->GetPane(0, 0)->m_hWnd, nullptr);
    uid::MoveTo(away.CenterPoint());  // no hot task under the mouse
    pane->Invalidate();
    const uid::Rgb interior = uid::FromColorRef(interiorColour);
    const uid::Rgb shadow = uid::FromColorRef(::GetSysColor(COLOR_BTNSHADOW));
    const uid::Rgb light = uid::FromColorRef(::GetSysColor(COLOR_BTNHIGHLIGHT));
    // The top and bottom line of a task's row, near its right end (no text there).
    auto lines = [&](UINT id, uid::Rgb top, uid::Rgb bottom) {
        CRect rc = TaskRect(id);
        uid::Image shot;
        // The pane repaints some time after a change, so new pictures are taken until the edge
        // fits or the guard time is over.
        bool ok = uid::WaitUntil(
            [&] {
                shot = uid::CaptureWindow(pane->m_hWnd);
                // Right and bottom lie just outside the row. For a row (10,50)-(195,70) the pixels
                // are (192,50) on the top line, (192,69) on the bottom line and (194,55) on the
                // right edge, which has the bottom line's colour.
                return !shot.Empty() && shot.At(rc.right - 3, rc.top) == top &&
                       shot.At(rc.right - 3, rc.bottom - 1) == bottom && shot.At(rc.right - 1, rc.top + 5) == bottom;
            },
            uid::kHangGuardMs);
        if (!ok && !shot.Empty())
            ADD_FAILURE() << id << std::hex << " top " << shot.At(rc.right - 3, rc.top) << " bottom "
                          << shot.At(rc.right - 3, rc.bottom - 1);
        return ok;
    };
    // Checked before any highlight is set, so that the edge found later must come from the call.
    EXPECT_TRUE(lines(2070, interior, interior)) << "no highlight yet";

    int g = -1, t = -1;
    ASSERT_TRUE(frame->m_pTasks->Find(2070, g, t));
    pane->SetHighlightedTask(g, t, BDR_SUNKENOUTER);
    // A sunken outer edge is dark at the top and light at the bottom and right.
    EXPECT_TRUE(lines(2070, shadow, light));
    uid::CaptureWindow(pane->m_hWnd).SavePng(uid::ArtifactPath("kwf_taskspane_highlight.png"));

    ASSERT_TRUE(frame->m_pTasks->Find(2071, g, t));
    pane->SetHighlightedTask(g, t, BDR_SUNKENOUTER);
    EXPECT_EQ(pane->GetHighlightedGroup(), g);
    EXPECT_EQ(pane->GetHighlightedTask(), t);
    EXPECT_TRUE(lines(2071, shadow, light));
    EXPECT_TRUE(lines(2070, interior, interior)) << "the old one is plain again";

    // The groups run from 0 to 3. A bad index takes the highlight away; it does not keep the old
    // one.
    pane->SetHighlightedTask(9, 0, BDR_SUNKENOUTER);  // no such group
    EXPECT_EQ(pane->GetHighlightedGroup(), -1);
    EXPECT_EQ(pane->GetHighlightedTask(), -1);
    EXPECT_TRUE(lines(2071, interior, interior));
}

TEST_F(PaneFixture, TheFaceColoursAreThePanesWhileItErasesAndComeBackAfterwards)
{
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    ASSERT_NE(vm, nullptr);
    // Read before the pane gets a colour of its own, as the values that have to come back.
    const COLORREF kept[3] = {globalData.clrBtnFace, globalData.clrBarFace, globalData.clrBarLight};
    EXPECT_EQ(vm->m_clrKeptFace[1], kept[1]) << "handed over by the pane";
    // The kit also paints with a ready-made brush, which has to follow the bar face colour in both
    // directions.
    auto brushColour = [] {
        LOGBRUSH lb{};
        ::GetObject(globalData.brBarFace.m_hObject, sizeof lb, &lb);
        return lb.lbColor;
    };
    const COLORREF face = RGB(0xCD, 0xCD, 0xCD);
    vm->m_clrTasksPaneFace = face;
    CClientDC dc(pane);
    // The erase message is sent on its own, without a paint after it, so the exchanged colours are
    // still in force and can be read.
    EXPECT_EQ(pane->SendMessage(WM_ERASEBKGND, (WPARAM)dc.m_hDC), 1);
    EXPECT_EQ(globalData.clrBtnFace, face);
    EXPECT_EQ(globalData.clrBarFace, face);
    EXPECT_EQ(globalData.clrBarLight, face);
    EXPECT_EQ(brushColour(), face);
    // Runs erase and paint before it returns; after this complete pass the kept colours must be
    // back.
    pane->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_EQ(globalData.clrBtnFace, kept[0]);
    EXPECT_EQ(globalData.clrBarFace, kept[1]);
    EXPECT_EQ(globalData.clrBarLight, kept[2]);
    EXPECT_EQ(brushColour(), kept[1]);

    // Without a face colour of the pane the kit's colours stay as they are.
    vm->m_clrTasksPaneFace = (COLORREF)-1;
    pane->SendMessage(WM_ERASEBKGND, (WPARAM)dc.m_hDC);
    EXPECT_EQ(globalData.clrBarFace, kept[1]);
}

TEST_F(PaneFixture, ATaskWithoutHandlerIsNotDisabled)
{
    // The frame passes commands to its active view first, so the tasks view has to be active for
    // its handlers to be found.
    frame->SetActiveView(frame->m_pTasks);
    // The kit's own pane, for comparison: it disables commands nobody handles.
    CBCGTasksPane kit;
    ASSERT_TRUE(kit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame->m_pTasks, 0xE001));
    int kg = kit.AddGroup("Hilfe");
    kit.AddTask(kg, "Hilfe", 0, 2079);
    kit.AddTask(kg, "Internetradio", 0, 2072);
    kit.AddTask(kg, "Online Suche", 0, 2084);
    // Sent by hand in place of the idle loop. TRUE asks for commands without a handler to be
    // disabled, which the kit's pane does and the tested pane must not do.
    kit.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    pane->SendMessage(WM_IDLEUPDATECMDUI, TRUE);

    struct Case {
        UINT id;
        BOOL kitEnabled, paneEnabled;
    } cases[] = {
        {2079, FALSE, TRUE},   // no handler
        {2072, TRUE, TRUE},    // handled by the tasks view
        {2084, FALSE, FALSE},  // its update handler disables it
    };
    // The index also selects the kit's task, so the table has to keep the order in which the three
    // were added above.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        int g = -1, t = -1;
        ASSERT_TRUE(frame->m_pTasks->Find(c.id, g, t));
        EXPECT_EQ(pane->GetTask(g, t)->m_bEnabled, c.paneEnabled) << c.id;
        EXPECT_EQ(kit.GetTask(kg, int(i))->m_bEnabled, c.kitEnabled) << c.id;
    }
    // A disabled task takes no click.
    CRect rc = TaskRect(2084);
    frame->m_pTasks->m_commands.clear();
    ASSERT_TRUE(uid::Click(pane->m_hWnd, rc.CenterPoint()));
    uid::PumpFor(200);
    EXPECT_TRUE(frame->m_pTasks->m_commands.empty());
    // The object is local while the frame lives on until TearDown, so its window has to go before
    // the end of this scope.
    kit.DestroyWindow();
}

// A pane lower than its content: the lower scroll button, real clicks scroll down and up; a
// group on another page is not laid out until its page is active.
TEST_F(PaneFixture, ScrollButtonsAndPages)
{
    // The view's OnSize passes the new height of 160 on to the pane.
    frame->m_pTasks->MoveWindow(0, 0, 205, 160);  // the pane fills the view
    pane->UpdateWindow();
    EXPECT_FALSE(pane->IsScrollUpAvailable());
    EXPECT_TRUE(pane->IsScrollDnAvailable());
    CRect client;
    pane->GetClientRect(&client);
    // The place before scrolling, against which both directions are checked.
    const CRect first = TaskRect(2072);
    // Four pixels above the lower edge, in the middle, is on the lower scroll button; the click
    // further down uses the same distance from the top.
    ASSERT_TRUE(uid::Click(pane->m_hWnd, CPoint(client.CenterPoint().x, client.bottom - 4)));
    EXPECT_TRUE(uid::WaitUntil([&] { return pane->GetScrollOffset() > 0; }, uid::kHangGuardMs));
    const int offset = pane->GetScrollOffset();
    // The content moves up by exactly the scroll offset.
    EXPECT_EQ(TaskRect(2072).top, first.top - offset);
    EXPECT_TRUE(pane->IsScrollUpAvailable());
    uid::CaptureWindow(pane->m_hWnd).SavePng(uid::ArtifactPath("kwf_taskspane_scrolled.png"));
    // Waits longer than the double-click time, so that the next click arrives as one of its own.
    uid::PumpFor(::GetDoubleClickTime() + 100);
    ASSERT_TRUE(uid::Click(pane->m_hWnd, CPoint(client.CenterPoint().x, 4)));
    EXPECT_TRUE(uid::WaitUntil([&] { return pane->GetScrollOffset() == 0; }, uid::kHangGuardMs));
    EXPECT_EQ(TaskRect(2072), first);
    EXPECT_FALSE(pane->IsScrollUpAvailable());

    int page = pane->AddPage("Zweite");
    int g = pane->AddGroup(page, "Extras");
    int t = pane->AddTask(g, "Extra", 0, 2081);
    pane->RecalcLayout();
    CRect rc;
    // The call succeeds because the task exists; the empty rectangle says that it has not been
    // laid out. TaskRect would not find this task, as it is not among the view's entries.
    ASSERT_TRUE(pane->GetTaskRect(g, t, rc));
    EXPECT_TRUE(rc.IsRectEmpty());
    pane->SetActivePage(page);
    // The rectangle is there without another RecalcLayout, so changing the page has to lay it out
    // itself.
    pane->GetTaskRect(g, t, rc);
    EXPECT_FALSE(rc.IsRectEmpty());
    EXPECT_TRUE(TaskRect(2072).IsRectEmpty());
    // The single task of the new page fits into the low pane.
    EXPECT_FALSE(pane->IsScrollDnAvailable());
}

}  // namespace
