// A label part: object lists, selection, gestures, clipboard operations and drawing.
#include "LabelPage.h"

#include "ObjectRefs.h"
#include "PictureObject.h"
#include "RichTextObject.h"
#include "SerialNumberObject.h"
#include "ShapeObjects.h"
#include "TextEffectObject.h"

#include <algorithm>

namespace {

// Compares pointers only, so o itself is not touched. The hold an entry stands for is not released
// here; the result tells the caller whether there was an entry to release.
template <class T>
bool EraseFrom(std::vector<T*>& v, const CLabelObject* o)
{
    auto it = std::find(v.begin(), v.end(), o);
    if (it == v.end())
        return false;
    v.erase(it);
    return true;
}

// Handle codes four apart lie on the same axis and share a cursor, as 2 and 6 do. Code 0 and
// unknown codes give -1, which CursorCode takes as "look further".
int CursorOf(int code)
{
    switch (code) {
    case 1: return CLabelPage::kCursorMove;
    case 2: case 6: return CLabelPage::kCursorNWSE;
    case 3: case 7: return CLabelPage::kCursorWE;
    case 4: case 8: return CLabelPage::kCursorNESW;
    case 5: case 9: return CLabelPage::kCursorNS;
    default: return -1;
    }
}

// A move of (dx, dy) cut short where it would take a corner of r past the bound a label file
// holds (the reader refuses such a file as damaged).
void KeepInside(const CRect& r, int& dx, int& dy)
{
    // Works on a normalized copy, because a rectangle pulled up or to the left can have its
    // corners swapped.
    constexpr LONG bound = CLabelObject::kMaxCoordinate;
    CRect n = r;
    n.NormalizeRect();
    // Only shortens a step, down to 0 at the least. With the left edge 3 units from the lower
    // bound, a step of -10 becomes max(-10, -3) = -3. An edge already past the bound gives 0: the
    // object goes no further out but is not pulled back either.
    const auto limit = [](int& d, LONG lo, LONG hi) {
        if (d < 0)
            d = int(std::max<LONG>(d, std::min<LONG>(0, -bound - lo)));
        else
            d = int(std::min<LONG>(d, std::max<LONG>(0, bound - hi)));
    };
    limit(dx, n.left, n.right);
    limit(dy, n.top, n.bottom);
}

} // namespace

CLabelPage::CLabelPage(int index) : m_index(index) {}

CLabelPage::~CLabelPage() { Clear(); }

// Ends the part's claim on everything it keeps. A rich text is held twice, once by the z-order and
// once by m_richTexts, so both lists are released. The drawable and generated lists carry no holds
// and are just emptied.
void CLabelPage::Clear()
{
    DropSelection();
    std::vector<CLabelObject*> zorder, richTexts;
    // The lists are emptied into locals first, so while a release destroys an object the part no
    // longer lists it.
    zorder.swap(m_zorder);
    richTexts.swap(m_richTexts);
    m_drawable.clear();
    m_generated.clear();
    for (CLabelObject* o : zorder)
        LabelRefs::Release(o);
    for (CLabelObject* o : richTexts)
        LabelRefs::Release(o);
    richTextCursor = 0;
    delete m_background;
    m_background = nullptr;
    dragMode = kDragIdle;
}

// The trackers belong to the part and are deleted; the wrapped objects stay where they are. A
// caller that still needs to know which objects were selected must take SelectedObjects() before
// this call.
void CLabelPage::DropSelection()
{
    for (CSelectionTracker* t : m_selection) {
        t->SetSelected(FALSE);
        t->SetActive(FALSE);
        delete t;
    }
    m_selection.clear();
}

// With none or several objects selected only the part's record changes, and the next object made
// by MouseDown takes it over.
void CLabelPage::ApplyProps(const CObjectProps& p)
{
    props = p;
    if (m_selection.size() == 1)
        m_selection[0]->SetProps(p);
}

void CLabelPage::SetPrinting(int flag)
{
    printing = flag;
    if (m_background)
        m_background->SetPrinting(flag);
    for (CLabelObject* o : m_zorder)
        o->SetPrinting(flag);
    // Rich texts stay in m_richTexts after they leave the z-order, so this loop also reaches those
    // taken out at the moment. One that is in both lists is told twice.
    for (CLabelObject* o : m_richTexts)
        o->SetPrinting(flag);
}

void CLabelPage::SetSerialIndex(int n)
{
    for (CLabelObject* o : m_zorder)
        o->SetSerialIndex(n);
}

// Entering replay drops the selection and sets the cursor back to 0, so that replayed creations
// and pastes draw the existing rich texts from m_richTexts in their order of creation instead of
// making new windows.
void CLabelPage::SetReplay(int flag)
{
    if (flag) {
        DropSelection();
        for (CLabelObject* o : m_drawable)
            o->SetReplay(1);
        richTextCursor = 0;
        replay = 1;
    } else {
        for (CLabelObject* o : m_drawable)
            o->SetReplay(0);
        replay = 0;
    }
}

// The part takes ownership of the picture and deletes the one before; null just removes the
// background. The picture is fitted to the part's area, which for index 3 is the main back panel
// and otherwise the square.
void CLabelPage::SetBackground(CPictureObject* picture)
{
    delete m_background;
    m_background = picture;
    if (!picture)
        return;
    picture->SetRect(m_index == 3 ? CRect(LabelGeometry::kBackMain) : CRect(LabelGeometry::kSquare));
    picture->Reload();
}

// Takes ownership as SetBackground does, but leaves the picture's rectangle and content as they
// are.
void CLabelPage::PutBackground(CPictureObject* picture)
{
    delete m_background;
    m_background = picture;
}

// Null when nothing is selected and also when several objects are.
CLabelObject* CLabelPage::SelectedObject() const
{
    return m_selection.size() == 1 ? m_selection[0]->Wrapped() : nullptr;
}

// The objects come in selection order, which need not be the z-order. The pointers carry no hold,
// but the list stays usable after DropSelection, which Cut, ToFront and ToBack rely on.
std::vector<CLabelObject*> CLabelPage::SelectedObjects() const
{
    std::vector<CLabelObject*> out;
    for (CSelectionTracker* t : m_selection)
        out.push_back(t->Wrapped());
    return out;
}

// ---- lists ----------------------------------------------------------------------------------

void CLabelPage::AddToKindList(CLabelObject* o)
{
    // A rich text is listed once, with a hold of its own, and keeps its place when it leaves the
    // z-order. Putting it back by undo therefore finds it already listed and adds neither an entry
    // nor a hold.
    if (o->TypeId() == kTypeRichText) {
        if (std::find(m_richTexts.begin(), m_richTexts.end(), o) == m_richTexts.end()) {
            LabelRefs::Hold(o);
            m_richTexts.push_back(o);
        }
    } else if (o->IsGenerated()) {
        m_generated.push_back(o);
    } else {
        m_drawable.push_back(o);
    }
}

// Rich texts are left in their list on purpose of the order there: richTextCursor counts through
// it during replay.
void CLabelPage::RemoveFromKindLists(CLabelObject* o)
{
    EraseFrom(m_drawable, o);
    EraseFrom(m_generated, o);
}

// The end of the z-order is the top, since Draw goes through the list from its start.
void CLabelPage::AppendObject(CLabelObject* o)
{
    LabelRefs::Hold(o);
    m_zorder.push_back(o);
    AddToKindList(o);
}

int CLabelPage::ZIndexOf(const CLabelObject* o) const
{
    auto it = std::find(m_zorder.begin(), m_zorder.end(), o);
    return it == m_zorder.end() ? -1 : int(it - m_zorder.begin());
}

// The tracker and the list entries go before the hold, because the release may destroy the object.
// After true, o may be used only by a caller with another hold, as an undo record has. False means
// o was not in the z-order, and then no hold is released.
bool CLabelPage::TakeOut(CLabelObject* o)
{
    for (auto it = m_selection.begin(); it != m_selection.end(); ++it) {
        if ((*it)->Wrapped() == o) {
            delete *it;
            m_selection.erase(it);
            break;
        }
    }
    RemoveFromKindLists(o);
    if (!EraseFrom(m_zorder, o))
        return false;
    LabelRefs::Release(o);
    return true;
}

void CLabelPage::InsertAt(CLabelObject* o, int zIndex)
{
    const int size = int(m_zorder.size());
    // An index out of range is clamped: with 3 objects, -1 gives 0 (the bottom) and 7 gives 3 (the
    // top). An object that had no z-index when its record was made so still finds a place.
    const int at = zIndex < 0 ? 0 : zIndex > size ? size : zIndex;
    LabelRefs::Hold(o);
    m_zorder.insert(m_zorder.begin() + at, o);
    AddToKindList(o);
    Select(o);
}

// The new object takes over the old one's exact place in the z-order. Nothing happens when the old
// one is not there or the new one is null. The old one is released last, after its list entries
// are gone.
void CLabelPage::ReplaceObject(CLabelObject* old, CLabelObject* by)
{
    auto it = std::find(m_zorder.begin(), m_zorder.end(), old);
    if (it == m_zorder.end() || !by)
        return;
    LabelRefs::Hold(by);
    *it = by;
    RemoveFromKindLists(old);
    AddToKindList(by);
    LabelRefs::Release(old);
}

// Adds a tracker without looking for an existing one, so callers drop the selection first or pass
// an object not yet selected. atFront sets only the place in the selection, not in the z-order.
void CLabelPage::Select(CLabelObject* o, bool atFront)
{
    o->SetSelected(TRUE);
    auto* t = new CSelectionTracker(o);
    t->SetSelected(TRUE);
    if (atFront)
        m_selection.insert(m_selection.begin(), t);
    else
        m_selection.push_back(t);
}

// The object's record still names the tool that made it. The tool is set to select in the part's
// copy, or the next press would create another such object; the object's own record is left alone.
void CLabelPage::ShowInToolbox(CLabelObject* o)
{
    props = o->props;
    props.tool = kToolSelect;
    props.toolboxLink = m_toolbox;
    if (m_toolbox)
        m_toolbox->ShowProps(props);
}

// ---- gestures -------------------------------------------------------------------------------

CLabelObject* CLabelPage::CreateForTool(int tool)
{
    // The caller owns the result, which has no hold yet. Null is returned for the select tool, for
    // unknown numbers and for rich text, which MouseDown makes itself because it needs a window in
    // the part.
    switch (tool) {
    case kToolRect: return new CRectObject;
    case kToolEllipse: return new CEllipseObject;
    case kToolLine: return new CLineObject;
    case kToolTextEffect: return new CTextEffectObject;
    case kToolPicture: return new CPictureObject;
    case kToolSerial: return new CSerialNumberObject;
    default: return nullptr;
    }
}

// Starts a gesture and sets dragMode, which MouseMove and MouseUp then follow. A creating tool
// makes an empty object at p that the drag pulls open, and goes back to select so that one press
// makes one object. undoMode tells CEditController::MouseUp afterwards whether to save an undo
// point.
void CLabelPage::MouseDown(CPoint p)
{
    downPoint = lastPoint = rubberEnd = p;
    undoMode = kUndoNothing;
    const int tool = props.tool;
    if (tool != kToolSelect) {
        DropSelection();
        undoMode = kUndoCreated;
    }
    if (tool == kToolRichText) {
        CRichTextObject* rt = nullptr;
        if (!replay) {
            rt = CRichTextObject::CreateIn(this, CRect(0, 0, 20, 20));
            if (!rt) {
                undoMode = kUndoNothing;
                dragMode = kDragIdle;
                return;
            }
            CLabelObject& o = rt->Part();
            o.SetReplay(replay);
            o.props = props;
            o.type = kTypeRichText;
            o.SetRect(CRect(p, p));
            rt->ShowWindow(SW_SHOW);
            rt->SetRedraw(TRUE);
            CHARFORMAT2A cf = {};
            cf.cbSize = sizeof cf;
            cf.dwMask = CFM_FACE | CFM_SIZE;
            // Character heights are in twips, 20 to a point: 240 is 12 points.
            cf.yHeight = 240;
            lstrcpynA(cf.szFaceName, "Arial", LF_FACESIZE);
            rt->GetRichEditCtrl().SetDefaultCharFormat(cf);
            AppendObject(&o);
        } else {
            if (richTextCursor >= m_richTexts.size()) {
                dragMode = kDragIdle;
                return;
            }
            CLabelObject* o = m_richTexts[richTextCursor++];
            // The object is already in m_richTexts with its hold, so only the z-order's hold and
            // entry are added.
            LabelRefs::Hold(o);
            m_zorder.push_back(o);
            rt = CRichTextObject::FromObject(o);
        }
        CLabelObject& o = rt->Part();
        Select(&o);
        m_selection.back()->SetActive(TRUE);
        dragMode = kDragCreate;
        props.tool = kToolSelect;
        return;
    }
    if (tool != kToolSelect) {
        CLabelObject* o = CreateForTool(tool);
        if (!o) {
            undoMode = kUndoNothing;
            dragMode = kDragIdle;
            return;
        }
        o->SetReplay(replay);
        o->props = props;
        o->SetRect(CRect(p, p));
        // Text effects and serial numbers must be attached to the part, which can fail. The object
        // is in no list and has no hold by then, so it is deleted directly.
        if (auto* te = dynamic_cast<CTextEffectObject*>(o)) {
            if (!te->AttachPart(this)) {
                delete o;
                undoMode = kUndoNothing;
                dragMode = kDragIdle;
                return;
            }
        } else if (auto* sn = dynamic_cast<CSerialNumberObject*>(o)) {
            if (!sn->AttachPart(this)) {
                delete o;
                undoMode = kUndoNothing;
                dragMode = kDragIdle;
                return;
            }
        } else {
            o->Reload();
        }
        AppendObject(o);
        Select(o);
        dragMode = kDragCreate;
        props.tool = kToolSelect;
        return;
    }
    // Select: a selected object under the point is moved or resized.
    bool hit = false;
    for (CSelectionTracker* t : m_selection) {
        if (t->HitTest(p)) {
            hit = true;
            // A single selected object can be resized by its handles or moved; with several
            // selected, a hit on one moves them all.
            if (m_selection.size() == 1) {
                dragMode = kDragHandle;
                if (!replay)
                    t->MouseDown(p);
                ShowInToolbox(t->Wrapped());
            } else {
                dragMode = kDragMoveMany;
            }
            break;
        }
    }
    if (!hit) {
        DropSelection();
        dragMode = kDragRubber;
    }
}

void CLabelPage::MouseMove(CPoint p, bool leftButton)
{
    if (!leftButton) {
        rubberEnd = p;
        return;
    }
    switch (dragMode) {
    case kDragMoveMany:
        // Each step is the distance from the last point, which then moves up to p. From x = 100
        // over 110 to 130 the steps are 10 and 20, together 30.
        for (CSelectionTracker* t : m_selection)
            t->Offset(p.x - lastPoint.x, p.y - lastPoint.y);
        lastPoint = p;
        break;
    case kDragCreate:
        for (CSelectionTracker* t : m_selection) {
            // Unlike the moves, this spans the whole rectangle from the press point anew each
            // time, so no steps add up.
            t->SetRect(CRect(downPoint, p));
            t->MouseMove(p, MK_LBUTTON);
        }
        lastPoint = p;
        break;
    case kDragRubber:
        rubberEnd = p;
        break;
    case kDragHandle:
        for (CSelectionTracker* t : m_selection)
            t->DragHandle(p.x - lastPoint.x, p.y - lastPoint.y);
        lastPoint = p;
        if (m_selection.size() == 1 && !replay)
            m_selection[0]->MouseMove(p, MK_LBUTTON);
        break;
    default:
        break;
    }
}

void CLabelPage::RubberBandUp(CPoint p)
{
    CRect band(downPoint, p);
    band.NormalizeRect();
    // A band without width or height counts as a click, so an exactly horizontal or vertical drag
    // also picks the object under its end point.
    if (band.Width() == 0 || band.Height() == 0) {
        // A click: the uppermost object under the point.
        for (auto it = m_zorder.rbegin(); it != m_zorder.rend(); ++it) {
            if ((*it)->HitTest(p)) {
                Select(*it);
                ShowInToolbox(*it);
                // The controller saves the selected objects right after this gesture, before they
                // are dragged or moved by keys. That saved state is what undo brings back.
                undoMode = kUndoSelected;
                return;
            }
        }
        return;
    }
    // Only objects that report themselves inside the band are selected. Each goes to the front of
    // the selection, which so runs from the uppermost object down.
    for (CLabelObject* o : m_zorder)
        if (o->IsInside(band))
            Select(o, true);
    if (!m_selection.empty())
        undoMode = kUndoSelected;
    if (m_selection.size() == 1)
        ShowInToolbox(m_selection[0]->Wrapped());
}

void CLabelPage::MouseUp(CPoint p)
{
    switch (dragMode) {
    case kDragRubber:
        RubberBandUp(p);
        break;
    case kDragCreate:
        // The new object ends where the button went up, also when no move reported that
        // point before.
        if (p != lastPoint)
            MouseMove(p, true);
        break;
    case kDragHandle:
        for (CSelectionTracker* t : m_selection)
            t->EndDrag();
        if (m_selection.size() == 1) {
            if (!replay)
                m_selection[0]->MouseUp(p);
            // The part's record follows the object as the gesture left it, again with the select
            // tool.
            props = m_selection[0]->Wrapped()->props;
            props.tool = kToolSelect;
        }
        undoMode = kUndoNothing;
        break;
    default:
        break;
    }
    dragMode = kDragIdle;
}

// True means an editing key, also when nothing was selected to act on; the controller then ends
// the redo history. Other keys return false and leave it.
bool CLabelPage::Key(UINT vk)
{
    int dx = 0, dy = 0;
    switch (vk) {
    case VK_BACK: Cut(); return true;
    case VK_LEFT: dx = -10; break;
    case VK_RIGHT: dx = 10; break;
    case VK_UP: dy = -10; break;
    case VK_DOWN: dy = 10; break;
    default: return false;
    }
    // The selection moves together, as far as each of its objects may.
    for (CSelectionTracker* t : m_selection)
        KeepInside(t->Wrapped()->rect, dx, dy);
    // Each object could only shorten the step, so the tightest limit holds for all: if one allows
    // 10 and another 4, all move by 4.
    if (dx || dy)
        for (CSelectionTracker* t : m_selection)
            t->Offset(dx, dy);
    return true;
}

// Selected objects are asked first, so their handles win over an object lying above them. The rest
// follow from the top down.
int CLabelPage::CursorCode(CPoint p)
{
    for (CSelectionTracker* t : m_selection) {
        const int c = CursorOf(t->HitTest(p));
        if (c >= 0)
            return c;
    }
    for (auto it = m_zorder.rbegin(); it != m_zorder.rend(); ++it) {
        const int c = CursorOf((*it)->HitTest(p));
        if (c >= 0)
            return c;
    }
    return kCursorNone;
}

// The clipboard is emptied even when nothing is selected. The objects are added to it while the
// part still holds them, and only then taken out.
bool CLabelPage::Cut()
{
    CLabelClipboard& clip = CLabelClipboard::Get();
    clip.Clear();
    const std::vector<CLabelObject*> cut = SelectedObjects();
    for (CLabelObject* o : cut) {
        clip.Add(o);
        undoMode = kUndoRemoved;
    }
    DropSelection();
    for (CLabelObject* o : cut)
        TakeOut(o);
    return !cut.empty();
}

void CLabelPage::Copy()
{
    CLabelClipboard& clip = CLabelClipboard::Get();
    clip.Clear();
    for (CLabelObject* o : SelectedObjects())
        clip.Add(o);
}

// Pasted objects end up on top and selected, which is how the controller's undo point finds them.
// True means the clipboard had objects.
bool CLabelPage::Paste()
{
    DropSelection();
    // The clipboard's list may change while copies are made (a copy never touches it,
    // but take a stable view).
    const std::vector<CLabelObject*> objects = CLabelClipboard::Get().Objects();
    std::vector<CLabelObject*> pasted;
    for (CLabelObject* src : objects) {
        const int t = src->TypeId();
        if (t == kTypeRichText && replay) {
            if (richTextCursor >= m_richTexts.size())
                break;
            CLabelObject* o = m_richTexts[richTextCursor++];
            LabelRefs::Hold(o);
            m_zorder.push_back(o);
            Select(o);
            undoMode = kUndoCreated;
            continue;
        }
        CLabelObject* o = src->Copy();
        if (!o) {
            // No window for its text: the paste is taken back whole.
            DropSelection();
            for (CLabelObject* p : pasted)
                TakeOut(p);
            // With nothing left of the paste, this keeps the controller from saving an undo point.
            undoMode = kUndoNothing;
            LabelMessage(kNoWindowMessage);
            return false;
        }
        // The copy is set off from its source by 100 each way, or less near the bound: with 40
        // units left to the right, dx becomes 40.
        int dx = 100, dy = 100;
        KeepInside(o->rect, dx, dy);
        o->Offset(dx, dy);
        o->SetSelected(TRUE);
        AppendObject(o);
        Select(o);
        pasted.push_back(o);
        undoMode = kUndoCreated;
    }
    return !objects.empty();
}

// Goes through the selection from its end, so its first object is moved last and ends uppermost.
// Pointers only change places in the list, so no holds change.
void CLabelPage::ToFront()
{
    const std::vector<CLabelObject*> chosen = SelectedObjects();
    DropSelection();
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
        auto z = std::find(m_zorder.begin(), m_zorder.end(), *it);
        if (z == m_zorder.end()) {
            LabelMessage("Error");
            continue;
        }
        m_zorder.erase(z);
        m_zorder.push_back(*it);
        Select(*it);
    }
    if (m_selection.size() == 1)
        m_selection[0]->SetActive(TRUE);
}

// The mirror of ToFront: the selection's first object is moved last and ends lowest.
void CLabelPage::ToBack()
{
    const std::vector<CLabelObject*> chosen = SelectedObjects();
    DropSelection();
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
        auto z = std::find(m_zorder.begin(), m_zorder.end(), *it);
        if (z == m_zorder.end()) {
            LabelMessage("Error");
            continue;
        }
        m_zorder.erase(z);
        m_zorder.insert(m_zorder.begin(), *it);
        Select(*it, true);
    }
    if (m_selection.size() == 1)
        m_selection[0]->SetActive(TRUE);
}

// ---- drawing ----------------------------------------------------------------------------------

void CLabelPage::DrawOutlines(CDC* pDC, bool fill)
{
    // Needs the caller's pen and hollow brush; a solid brush would paint over the objects in the
    // later call. Index 3 is drawn in both calls, first as white panels under everything and then
    // as frames on top; index 2 only in the second.
    if (m_index == 2 && !fill) {
        pDC->Ellipse(&LabelGeometry::kCdOuter);
        pDC->Ellipse(&LabelGeometry::kCdHole);
    } else if (m_index == 3) {
        const RECT rects[3] = {LabelGeometry::kBackMain, LabelGeometry::kBackSpineLeft,
                               LabelGeometry::kBackSpineRight};
        for (const RECT& r : rects) {
            if (fill)
                pDC->FillSolidRect(&r, RGB(255, 255, 255));
            pDC->Rectangle(&r);
        }
    }
}

// Paints from the bottom up: panels, background, objects by z-order, then trackers and outlines on
// screen only.
void CLabelPage::Draw(CDC* pDC)
{
    const int saved = pDC->SaveDC();
    if (printing) {
        if (m_index == 2) {
            CRect outer(LabelGeometry::kCdOuter);
            // Clip regions are in device units, so the disc is converted first; IntersectClipRect
            // below takes logical units. Windows copies the region on selection, so rgn may go out
            // of scope.
            pDC->LPtoDP(&outer);
            outer.NormalizeRect();
            CRgn rgn;
            if (rgn.CreateEllipticRgnIndirect(&outer))
                pDC->SelectClipRgn(&rgn);
        } else {
            const CRect clip = m_index == 3 ? CRect(LabelGeometry::kBackPrintClip) : CRect(LabelGeometry::kSquare);
            pDC->IntersectClipRect(&clip);
        }
    }
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    pDC->SelectObject(&pen);
    pDC->SelectStockObject(HOLLOW_BRUSH);
    if (m_index == 3)
        DrawOutlines(pDC, true);
    if (m_background)
        m_background->Draw(pDC);
    for (CLabelObject* o : m_zorder)
        o->Draw(pDC);
    if (!printing) {
        for (CSelectionTracker* t : m_selection)
            t->Draw(pDC);
        pDC->SelectObject(&pen);
        pDC->SelectStockObject(HOLLOW_BRUSH);
        DrawOutlines(pDC, false);
    }
    if (dragMode == kDragRubber) {
        CPen dots(PS_DOT, 1, RGB(0, 0, 0));
        pDC->SelectObject(&dots);
        pDC->SelectStockObject(HOLLOW_BRUSH);
        pDC->Rectangle(CRect(downPoint, rubberEnd));
        // The dotted pen must be out of the device context before it is destroyed at the end of
        // this block.
        pDC->SelectObject(&pen);
    } else if (printing && m_index == 2) {
        // Printed discs get the hole painted white over whatever objects cover it.
        CBrush white(RGB(255, 255, 255));
        CPen whitePen(PS_SOLID, 1, RGB(255, 255, 255));
        pDC->SelectObject(&white);
        pDC->SelectObject(&whitePen);
        pDC->Ellipse(&LabelGeometry::kCdHole);
        pDC->SelectStockObject(HOLLOW_BRUSH);
        pDC->SelectObject(&pen);
    }
    // Restores the caller's clipping and drawing tools, and takes the local pen out of the device
    // context before its destructor runs.
    pDC->RestoreDC(saved);
}
