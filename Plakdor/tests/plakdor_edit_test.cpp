// Editing gestures and undo through the edit controller of a label document with a real
// view window: creating, selecting by click and rubber band, handles, keys, clipboard,
// front and back, the undo history, and many cycles without growing window counts.
#include <gtest/gtest.h>

#include "plakdor_doc_util.h"

#include "RichTextObject.h"
#include "ShapeObjects.h"

using namespace plakdor_test;

namespace {

// Checks what mouse, key and clipboard actions do to the objects, z-order, selection and undo
// history of the active part. Each test gets a fresh DocWindow, acts mostly through w->C() and
// reads the outcome through w->P(). The clipboard and the message list outlive a test, so SetUp
// clears both before the document is made. TearDown destroys the document first, then empties the
// clipboard, and only then expects no live objects, which makes each test a leak check as well.
class Edit : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLabelClipboard::Get().Clear();
        Messages().clear();
        w = std::make_unique<DocWindow>();
    }
    void TearDown() override
    {
        w.reset();
        CLabelClipboard::Get().Clear();
        EXPECT_EQ(LabelRefs::Live(), 0u) << "objects left after the document went";
    }
    std::unique_ptr<DocWindow> w;
};

TEST_F(Edit, CreatingKeepsTheDraggedRectAndSelectsTheNewObject)
{
    // The drag runs to the left and down, so the stored rect keeps left 500 greater than right
    // 300.
    CLabelObject* o = w->Make(kToolRect, 500, 500, 300, 700);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(RectOf(o), CRect(500, 500, 300, 700));
    EXPECT_EQ(o->TypeId(), kTypeRect);
    EXPECT_EQ(w->P().props.tool, kToolSelect) << "the tool returns to select";
    EXPECT_EQ(w->C().UndoDepth(), 1u);
    // Drawn normalised: the inverted rect fills the same pixels as the upright one.
    o->props.fillColour = RGB(255, 0, 0);
    Canvas a(300, 300), b(300, 300);
    a.Scale4();
    b.Scale4();
    o->Draw(CDC::FromHandle(a.dc));
    o->SetRect(CRect(300, 500, 500, 700));
    o->Draw(CDC::FromHandle(b.dc));
    // 200 by 200 units at four units a pixel fill about 50 by 50 pixels, 2500 in all; the bound of
    // 1000 shows that something was really filled before the two counts are compared.
    EXPECT_GT(a.CountNot(RGB(255, 255, 255)), 1000);
    EXPECT_EQ(a.CountNot(RGB(255, 255, 255)), b.CountNot(RGB(255, 255, 255)));
}

// The button goes up away from the last reported move (moves merged on the way): the new
// object ends where the button went up, in every direction.
TEST_F(Edit, CreatingEndsWhereTheButtonGoesUp)
{
    const struct {
        CPoint lastMove, up;
    } drags[] = {{{600, 600}, {800, 900}}, {{450, 450}, {300, 200}}, {{500, 500}, {700, 700}}};
    for (const auto& d : drags) {
        w->Tool(kToolRect);
        w->C().MouseDown(MK_LBUTTON, 500, 500);
        // In the third case the last move equals the press, so no move is sent and the release
        // alone must set the far corner.
        if (d.lastMove != CPoint(500, 500))
            w->C().MouseMove(MK_LBUTTON, d.lastMove.x, d.lastMove.y);
        w->C().MouseUp(0, d.up.x, d.up.y);
        CLabelObject* o = w->P().SelectedObject();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(RectOf(o), CRect(CPoint(500, 500), d.up));
    }
}

TEST_F(Edit, ClickPicksTheUpperObjectAndShowsItsProperties)
{
    CLabelObject* lower = w->Make(kToolRect, 100, 100, 600, 600);
    CObjectProps p = w->P().props;
    p.lineColour = RGB(1, 2, 3);
    p.tool = kToolEllipse;
    w->C().ApplyProps(p);
    w->Drag(300, 300, 800, 800);
    CLabelObject* upper = w->P().SelectedObject();
    ASSERT_TRUE(lower && upper && lower != upper);
    // Taken before the click on empty space, so the single increase expected below also proves
    // that dropping the selection shows nothing.
    const int shown = w->toolbox.shown;
    w->Click(2000, 2000);
    EXPECT_TRUE(w->P().Selection().empty()) << "a click on empty space drops the selection";
    // The point lies in both objects: inside the rect 100 to 600, and about 212 units from the
    // ellipse's centre (550, 550), whose radius is 250.
    w->Click(400, 400);
    EXPECT_EQ(w->P().SelectedObject(), upper);
    EXPECT_EQ(w->toolbox.shown, shown + 1);
    EXPECT_EQ(w->toolbox.last.lineColour, RGB(1, 2, 3));
    EXPECT_EQ(w->toolbox.last.tool, kToolSelect);
}

TEST_F(Edit, RubberBandSelectsInsideEitherWay)
{
    CLabelObject* a = w->Make(kToolRect, 100, 100, 300, 300);
    CLabelObject* b = w->Make(kToolEllipse, 400, 400, 600, 600);
    struct Case {
        CPoint from, to;
        size_t selected;
        // The toolbox is shown properties only when the band leaves exactly one object selected;
        // two or none leave the count alone.
        bool shows;
    } cases[] = {
        {{50, 50}, {700, 700}, 2, false},
        {{700, 700}, {50, 50}, 2, false},
        {{700, 50}, {50, 700}, 2, false},
        {{650, 650}, {350, 350}, 1, true},
        {{350, 350}, {550, 550}, 0, false},  // b does not lie inside
    };
    for (const Case& c : cases) {
        // Drops the selection of the case before, and the count is read after it, so only the
        // band's own effect is measured.
        w->Click(3000, 3000);
        const int shown = w->toolbox.shown;
        w->Drag(c.from.x, c.from.y, c.to.x, c.to.y);
        EXPECT_EQ(w->P().Selection().size(), c.selected) << c.from.x << "," << c.from.y;
        EXPECT_EQ(w->toolbox.shown, shown + (c.shows ? 1 : 0)) << c.from.x << "," << c.from.y;
        if (c.selected == 1)
            EXPECT_EQ(w->P().SelectedObject(), b);
    }
    (void)a;
}

TEST_F(Edit, HandlesResizeAndTheInsideMoves)
{
    CLabelObject* o = w->Make(kToolRect, 1000, 1000, 1400, 1400);
    // The cases build on each other: each starts from the rect the one before left. A corner moves
    // by the drag's distance and does not jump to the pointer: pressing at (1410, 1405) and
    // releasing at (1510, 1455) adds (100, 50), so the corner (1400, 1400) becomes (1500, 1450).
    struct Case {
        CPoint press, release;
        CRect after;
    } cases[] = {
        {{1410, 1405}, {1510, 1455}, {1000, 1000, 1500, 1450}},  // bottom-right
        {{995, 990}, {900, 950}, {905, 960, 1500, 1450}},        // top-left
        {{1505, 955}, {1605, 905}, {905, 910, 1600, 1450}},      // top-right
        {{1200, 1200}, {1300, 1250}, {1005, 960, 1700, 1500}},   // inside: move
    };
    for (const Case& c : cases) {
        w->Drag(c.press.x, c.press.y, c.release.x, c.release.y);
        EXPECT_EQ(RectOf(o), c.after) << c.press.x << "," << c.press.y;
        EXPECT_EQ(w->P().SelectedObject(), o);
    }
    // After the last move the bottom-right corner is exactly (1700, 1500), so this point is on a
    // handle, while (1300, 1200) is well inside.
    EXPECT_EQ(w->P().CursorCode(CPoint(1700, 1500)), CLabelPage::kCursorNWSE);
    EXPECT_EQ(w->P().CursorCode(CPoint(1300, 1200)), CLabelPage::kCursorMove);
    EXPECT_EQ(w->P().CursorCode(CPoint(10, 10)), CLabelPage::kCursorNone);
}

TEST_F(Edit, ArrowsMoveByHalfAMillimetreAndBackspaceCuts)
{
    CLabelObject* o = w->Make(kToolRect, 100, 100, 300, 300);
    w->C().Key(VK_RIGHT);
    w->C().Key(VK_RIGHT);
    w->C().Key(VK_UP);
    w->C().Key('A');
    // Each arrow is 10 units: two to the right make 100 into 120, one up makes 100 into 90, and
    // the letter key changes nothing.
    EXPECT_EQ(RectOf(o), CRect(120, 90, 320, 290));
    w->C().Key(VK_BACK);
    EXPECT_TRUE(w->P().ZOrder().empty());
    ASSERT_EQ(CLabelClipboard::Get().Objects().size(), 1u);
    EXPECT_EQ(CLabelClipboard::Get().Objects()[0], o) << "the cut object lives on the clipboard";
}

// Arrow keys and pastes stop at the bound a label file holds (a rect beyond it is refused as
// damaged when the file is read): a selection moves together, as far as each object may.
TEST_F(Edit, MovesStopAtTheBoundOfTheFile)
{
    CLabelObject* a = w->Make(kToolRect, 32700, -32700, 32740, -32600);
    CLabelObject* b = w->Make(kToolRect, 32600, -32500, 32640, -32400);
    // Make left b selected; Select adds a to it rather than replacing it.
    w->P().Select(a);
    ASSERT_EQ(w->P().Selection().size(), 2u);
    // Ten steps ask for 100 units each way, but a has only 27 left to the right (32740 to 32767)
    // and 67 upwards (-32700 to -32767). The last step is shortened to fit, and b, which had more
    // room, must stop at the same 27 and 67.
    for (int i = 0; i < 10; ++i) {
        w->C().Key(VK_RIGHT);
        w->C().Key(VK_UP);
    }
    EXPECT_EQ(RectOf(a), CRect(32727, -32767, 32767, -32667));
    EXPECT_EQ(RectOf(b), CRect(32627, -32567, 32667, -32467)) << "moved as far as a, together with it";
    w->C().Copy();
    // A paste normally shifts by 100 both ways; a's right edge is already at the bound, so its
    // copy has no room to the right.
    w->C().Paste();
    ASSERT_EQ(w->P().Selection().size(), 2u);
    for (CLabelObject* o : w->P().SelectedObjects()) {
        const CRect r = RectOf(o);
        EXPECT_LE(r.right, 32767);
        EXPECT_GE(r.top, -32767);
    }
    EXPECT_EQ(RectOf(w->P().ZOrder().back()).right, 32767) << "a pasted copy goes down, not out";
}

TEST_F(Edit, PastesAreMovedFromTheClipboardObject)
{
    CLabelObject* o = w->Make(kToolEllipse, 100, 100, 300, 300);
    w->C().Copy();
    w->C().Paste();
    w->C().Paste();
    ASSERT_EQ(w->P().ZOrder().size(), 3u);
    // Both copies are placed 100 from the clipboard's object, so the second lands on the first at
    // 200 instead of going on to 300.
    EXPECT_EQ(RectOf(w->P().ZOrder()[1]), CRect(200, 200, 400, 400));
    EXPECT_EQ(RectOf(w->P().ZOrder()[2]), CRect(200, 200, 400, 400));
    EXPECT_EQ(w->P().ZOrder()[2]->TypeId(), kTypeEllipse);
    EXPECT_EQ(RectOf(o), CRect(100, 100, 300, 300));
    // One point for the creation and one for each paste; Copy adds none.
    EXPECT_EQ(w->C().UndoDepth(), 3u) << "each paste is an undo point";
    w->Undo();
    EXPECT_EQ(w->P().ZOrder().size(), 2u);
}

// A text effect whose copy gets no window for its text (no window can be made in the view,
// as when the system's windows run out): pasting it fails whole with the message, nothing is
// pasted and no undo point is made; a click on it keeps no undo point either (its state
// cannot be kept) and says so. The document then still saves and loads.
TEST_F(Edit, ACopyWithoutItsTextWindowFailsThePasteAndTheUndoPoint)
{
    w->Make(kToolRect, 100, 100, 300, 300);
    w->Make(kToolTextEffect, 1000, 1000, 1600, 1600);
    w->C().Copy();
    const size_t objects = w->P().ZOrder().size(), undo = w->C().UndoDepth();
    const HWND viewWindow = w->view->m_hWnd;
    w->view->m_hWnd = nullptr;  // child windows of the view cannot be made now
    Messages().clear();
    w->C().Paste();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], kNoWindowMessage);
    EXPECT_EQ(w->P().ZOrder().size(), objects);
    EXPECT_TRUE(w->P().Selection().empty());
    EXPECT_EQ(w->C().UndoDepth(), undo);

    Messages().clear();
    w->Click(3000, 3000);
    // The click still selects the effect; only the undo point is missing, so the depth stays as it
    // was.
    w->Click(1300, 1300);
    ASSERT_NE(w->P().SelectedObject(), nullptr);
    EXPECT_EQ(w->P().SelectedObject()->TypeId(), kTypeTextEffect);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], kNoWindowMessage);
    EXPECT_EQ(w->C().UndoDepth(), undo);

    // Needed before the window goes: the destructor of DocWindow skips a view without a handle,
    // and would then neither detach nor destroy it.
    w->view->m_hWnd = viewWindow;
    const std::vector<BYTE> saved = StoreBytes([&](CArchive& ar) { w->doc->Serialize(ar); });
    // Made without OnNewDocument, so its content comes from the load alone.
    DocWindow other(false);
    EXPECT_TRUE(LoadBytes(saved, [&](CArchive& ar) { other.doc->Serialize(ar); }));
    EXPECT_EQ(other.doc->Part(0)->ZOrder().size(), objects);
}

TEST_F(Edit, FrontAndBackRebuildTheSelection)
{
    CLabelObject* a = w->Make(kToolRect, 100, 100, 300, 300);
    CLabelObject* b = w->Make(kToolRect, 400, 100, 600, 300);
    CLabelObject* c = w->Make(kToolRect, 700, 100, 900, 300);
    w->Click(200, 200);
    w->C().ToFront();
    EXPECT_EQ(w->P().ZOrder(), (std::vector<CLabelObject*>{b, c, a}));
    ASSERT_EQ(w->P().Selection().size(), 1u);
    EXPECT_TRUE(a->IsActive());
    w->C().Key(VK_DOWN);
    // One step of 10 takes the top from 100 to 110; an object listed twice in the rebuilt
    // selection would reach 120.
    EXPECT_EQ(RectOf(a), CRect(100, 110, 300, 310)) << "moved once, not twice";
    w->C().ToBack();
    EXPECT_EQ(w->P().ZOrder(), (std::vector<CLabelObject*>{a, b, c}));
    // Two objects to the front: each moves once after it.
    w->Click(3000, 3000);
    w->P().Select(a);
    w->P().Select(c);
    ASSERT_EQ(w->P().Selection().size(), 2u);
    w->C().ToFront();
    // a lay below c before and lies above it now, so moving several to the front does not keep
    // their old order among themselves.
    EXPECT_EQ(w->P().ZOrder(), (std::vector<CLabelObject*>{b, c, a}));
    EXPECT_EQ(w->P().Selection().size(), 2u);
    w->C().Key(VK_RIGHT);
    EXPECT_EQ(RectOf(a).left, 110);
    EXPECT_EQ(RectOf(c).left, 710);
    // b is not selected and must stay where it was.
    EXPECT_EQ(RectOf(b).left, 400);
}

TEST_F(Edit, SelectMoveMoveUndoRedo)
{
    CLabelObject* o = w->Make(kToolRect, 100, 100, 300, 300);
    w->Click(3000, 3000);
    w->Click(200, 200);  // the undo point of the selection
    // The two drags add (50, 60) and (50, 40), together (100, 100). Dragging an object that is
    // already selected makes no point of its own, so the single undo below takes back both.
    w->Drag(200, 200, 250, 260);
    w->Drag(250, 260, 300, 300);
    EXPECT_EQ(RectOf(o), CRect(200, 200, 400, 400));
    w->Undo();
    EXPECT_EQ(RectOf(o), CRect(100, 100, 300, 300));
    EXPECT_EQ(w->P().SelectedObject(), o);
    w->Redo();
    EXPECT_EQ(RectOf(o), CRect(200, 200, 400, 400));
    EXPECT_EQ(w->P().ZOrder().size(), 1u);
}

TEST_F(Edit, CreateUndoRedoKeepsZOrderAndSelects)
{
    CLabelObject* a = w->Make(kToolRect, 100, 100, 300, 300);
    CLabelObject* b = w->Make(kToolLine, 400, 100, 600, 300);
    CLabelObject* c = w->Make(kToolEllipse, 700, 100, 900, 300);
    w->Click(200, 200);
    w->C().ToFront();  // a on top: c now in the middle
    w->Undo();         // the selection point of a: back at the bottom
    w->Undo();         // c's creation
    // The first undo turns b, c, a back into a, b, c; the second removes c.
    EXPECT_EQ(w->P().ZOrder(), (std::vector<CLabelObject*>{a, b}));
    EXPECT_EQ(LabelRefs::Count(c) > 0, true) << "held by the history";
    w->Redo();
    w->Redo();
    // The second redo must bring back the state after ToFront, although that state was the latest
    // one and had no later action behind it.
    EXPECT_EQ(w->P().ZOrder(), (std::vector<CLabelObject*>{b, c, a}));
    w->Undo();
    w->Undo();
    w->Redo();
    // Two undos and one redo stop just after c's creation: it is on top of a and b again, and
    // selected.
    EXPECT_EQ(w->P().ZIndexOf(c), 2);
    EXPECT_EQ(w->P().SelectedObject(), c);
    (void)a;
}

TEST_F(Edit, CutUndoBringsTheObjectBackSelected)
{
    CLabelObject* a = w->Make(kToolRect, 100, 100, 300, 300);
    CLabelObject* b = w->Make(kToolRect, 400, 100, 600, 300);
    w->Click(200, 200);
    w->C().Cut();
    EXPECT_EQ(w->P().ZOrder(), (std::vector<CLabelObject*>{b}));
    w->Undo();
    // a returns to its old place below b, not to the top of the list.
    EXPECT_EQ(w->P().ZOrder(), (std::vector<CLabelObject*>{a, b}));
    EXPECT_EQ(w->P().SelectedObject(), a);
}

TEST_F(Edit, NewClearsAndTheClipboardSurvivesIt)
{
    w->Make(kToolRect, 100, 100, 300, 300);
    w->Make(kToolRichText, 400, 400, 900, 700);
    w->Drag(50, 50, 1000, 1000);
    w->C().Copy();
    // Leaves something to redo, so the zero depths after New cover both directions of the history.
    w->Undo();
    w->doc->OnNewDocument();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(w->doc->Part(i)->ZOrder().empty());
    EXPECT_EQ(w->C().UndoDepth(), 0u);
    EXPECT_EQ(w->C().RedoDepth(), 0u);
    w->Undo();
    EXPECT_TRUE(w->P().ZOrder().empty()) << "undo after New does nothing";
    // The copied objects are still whole: pasting them after New works.
    w->C().Paste();
    ASSERT_EQ(w->P().ZOrder().size(), 2u);
    // The rubber band put the upper object first in the selection.
    EXPECT_EQ(w->P().ZOrder()[0]->TypeId(), kTypeRichText);
    // The paste offset of 100 applies here too: left 400 becomes 500 and bottom 700 becomes 800.
    // The pasted order follows the selection, so the rich text now lies below the rect.
    EXPECT_EQ(RectOf(w->P().ZOrder()[0]), CRect(500, 500, 1000, 800));
    EXPECT_EQ(RectOf(w->P().ZOrder()[1]), CRect(200, 200, 400, 400));
    // This replaces the clipboard's copies with the pasted objects themselves, which must outlive
    // the document content they came from.
    w->C().Cut();
    w->doc->OnNewDocument();
    w->C().Paste();
    EXPECT_EQ(w->P().ZOrder().size(), 2u) << "cut objects survive New too";
}

TEST_F(Edit, AnActionAfterUndoEmptiesRedo)
{
    w->Make(kToolRect, 100, 100, 300, 300);
    w->Undo();
    EXPECT_EQ(w->C().RedoDepth(), 1u);
    // Nothing is left to move, yet the key still counts as an action and empties the redo list.
    w->C().Key(VK_LEFT);
    EXPECT_EQ(w->C().RedoDepth(), 0u);
    w->Redo();
    EXPECT_TRUE(w->P().ZOrder().empty());
}

TEST_F(Edit, InsertPositionsAreClampedToTheList)
{
    CLabelObject* a = w->Make(kToolRect, 100, 100, 300, 300);
    CLabelObject* b = w->Make(kToolRect, 400, 100, 600, 300);
    auto* low = new CRectObject;
    auto* high = new CRectObject;
    // The test takes its own reference on each new object and gives it back at the end, so the
    // zero count in TearDown can hold.
    LabelRefs::Hold(low);
    LabelRefs::Hold(high);
    w->P().InsertAt(low, -1);
    // With three objects in the list, 99 means the end, the top of the z-order; -1 above means the
    // bottom.
    w->P().InsertAt(high, 99);
    EXPECT_EQ(w->P().ZOrder(), (std::vector<CLabelObject*>{low, a, b, high}));
    LabelRefs::Release(low);
    LabelRefs::Release(high);
}

TEST_F(Edit, SelectingOnAPartNeverVisitedShowsTheToolbox)
{
    // The part's index is the command's distance from kCmdPartFirst, so this opens index 3.
    w->doc->OnPart(CPlakdorDoc::kCmdPartFirst + 3);
    EXPECT_EQ(w->doc->ActiveIndex(), 3);
    w->Make(kToolEllipse, 300, 300, 600, 600);
    w->Click(3000, 3000);
    const int shown = w->toolbox.shown;
    w->Click(450, 450);
    EXPECT_EQ(w->toolbox.shown, shown + 1);
    // A void pointer carries no type, so the toolbox is cast to its interface first: the address
    // compared must be that of the ILabelToolbox part.
    EXPECT_EQ(w->toolbox.last.toolboxLink, static_cast<void*>(static_cast<ILabelToolbox*>(&w->toolbox)));
    // Switching parts drops the selection; the toolbox's properties go to the new part.
    w->toolbox.give = true;
    w->toolbox.current.lineColour = RGB(9, 8, 7);
    w->doc->OnPart(CPlakdorDoc::kCmdPartFirst + 1);
    EXPECT_TRUE(w->doc->Part(3)->Selection().empty());
    EXPECT_EQ(w->P().props.lineColour, RGB(9, 8, 7));
}

TEST_F(Edit, ManyCyclesKeepWindowAndObjectCountsBounded)
{
    // A cycle ends with an empty document, so what remains between cycles is the clipboard's
    // content and whatever leaked.
    auto cycle = [&] {
        w->Make(kToolRect, 100, 100, 300, 300);
        w->Make(kToolRichText, 400, 400, 900, 700);
        w->Make(kToolTextEffect, 1000, 1000, 1600, 1600);
        w->Click(3000, 3000);
        w->Click(200, 200);
        w->Drag(200, 200, 260, 240);
        w->Undo();
        w->Redo();
        // The band encloses all three objects, so copy, paste and cut also handle the rich text
        // and the text effect with their windows.
        w->Drag(50, 50, 2000, 2000);
        w->C().Copy();
        w->C().Paste();
        w->C().Cut();
        w->Undo();
        w->Undo();
        w->doc->OnNewDocument();
        PumpMessages();
    };
    // Twenty cycles run before the baseline, so that things made once on first use do not count as
    // growth.
    for (int i = 0; i < 20; ++i)
        cycle();
    const int windows = CountThreadWindows();
    const size_t live = LabelRefs::Live();
    const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    for (int i = 0; i < 480; ++i)
        cycle();
    EXPECT_LE(CountThreadWindows(), windows);
    EXPECT_LE(LabelRefs::Live(), live);
    // Handle counts cover the whole process and may waver, hence the slack of 20; one handle lost
    // in each of the 480 cycles would exceed it by far.
    EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi + 20);
    EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), user + 20);
    printf("after 500 cycles: windows %d, live objects %zu (clipboard), gdi %lu, user %lu\n", CountThreadWindows(),
           LabelRefs::Live(), GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
           GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
}

} // namespace
