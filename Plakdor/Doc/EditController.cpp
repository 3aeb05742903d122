// The edit controller: forwarding of user actions to the active part and the undo history.
#include "EditController.h"

#include "ObjectRefs.h"

namespace {
// Program-wide guards against nested undo and redo from within the message loop.
bool g_inUndo = false;
bool g_inRedo = false;

struct Guard {
    bool& flag;
    bool entered;
    explicit Guard(bool& f) : flag(f), entered(!f) { flag = true; }
    ~Guard()
    {
        if (entered)
            flag = false;
    }
};
} // namespace

CEditController::~CEditController() { Reset(); }

// ---- records --------------------------------------------------------------------------------

CEditController::Record CEditController::MakeRecord(CLabelPage* part, const std::vector<CLabelObject*>& objects,
                                                    int mode)
{
    Record r;
    r.part = part;
    r.mode = mode;
    for (CLabelObject* o : objects) {
        LabelRefs::Hold(o);
        r.objects.push_back(o);
        CLabelObject* c = o->Copy();
        LabelRefs::Hold(c);  // null is ignored
        r.copies.push_back(c);
    }
    return r;
}

void CEditController::FreeRecord(Record& r)
{
    // Copies of rich text close their windows with their last hold.
    for (CLabelObject* c : r.copies)
        LabelRefs::Release(c);
    for (CLabelObject* o : r.objects)
        LabelRefs::Release(o);
    r.copies.clear();
    r.objects.clear();
}

void CEditController::ClearRedo()
{
    while (!m_redo.empty()) {
        Record r = std::move(m_redo.back());
        m_redo.pop_back();
        FreeRecord(r);
    }
}

void CEditController::Reset()
{
    ClearRedo();
    while (!m_undo.empty()) {
        Record r = std::move(m_undo.back());
        m_undo.pop_back();
        FreeRecord(r);
    }
    replay = 0;
}

void CEditController::ForgetPart(const CLabelPage* part)
{
    for (auto* stack : {&m_undo, &m_redo}) {
        for (auto it = stack->begin(); it != stack->end();) {
            if (it->part == part) {
                FreeRecord(*it);
                it = stack->erase(it);
            } else {
                ++it;
            }
        }
    }
}

void CEditController::PushUndoPoint()
{
    const std::vector<CLabelObject*> objects = m_part->SelectedObjects();
    if (objects.empty())
        return;  // nothing to take back
    for (CLabelObject* o : objects)
        o->zIndex = m_part->ZIndexOf(o);
    m_undo.push_back(MakeRecord(m_part, objects, m_part->undoMode));
}

// ---- actions --------------------------------------------------------------------------------

void CEditController::MouseDown(UINT, int x, int y)
{
    if (replay || !m_part)
        return;
    m_part->MouseDown(CPoint(x, y));
}

void CEditController::MouseMove(UINT flags, int x, int y)
{
    if (replay || !m_part)
        return;
    m_part->MouseMove(CPoint(x, y), (flags & MK_LBUTTON) != 0);
}

void CEditController::MouseUp(UINT, int x, int y)
{
    if (replay || !m_part)
        return;
    ClearRedo();
    m_part->MouseUp(CPoint(x, y));
    if (m_part->undoMode != CLabelPage::kUndoNothing)
        PushUndoPoint();
}

void CEditController::Key(UINT vk)
{
    if (replay || !m_part)
        return;
    ClearRedo();
    m_part->Key(vk);
}

void CEditController::Char()
{
    if (replay)
        return;
    ClearRedo();
}

void CEditController::Cut()
{
    if (replay || !m_part)
        return;
    ClearRedo();
    m_part->Cut();
}

void CEditController::Copy()
{
    if (replay || !m_part)
        return;
    ClearRedo();
    m_part->Copy();
}

void CEditController::Paste()
{
    if (replay || !m_part)
        return;
    ClearRedo();
    m_part->Paste();
    if (m_part->undoMode != CLabelPage::kUndoNothing)
        PushUndoPoint();
}

void CEditController::ToFront()
{
    if (replay || !m_part)
        return;
    ClearRedo();
    m_part->ToFront();
}

void CEditController::ToBack()
{
    if (replay || !m_part)
        return;
    ClearRedo();
    m_part->ToBack();
}

void CEditController::ApplyProps(const CObjectProps& p)
{
    if (replay || !m_part)
        return;
    ClearRedo();
    m_props = p;
    m_part->ApplyProps(p);
}

void CEditController::SetBackground(CPictureObject* picture)
{
    if (replay || !m_part)
        return;
    m_part->SetBackground(picture);
}

void CEditController::SetPrinting(int flag)
{
    if (replay || !m_part)
        return;
    m_part->SetPrinting(flag);
}

void CEditController::Draw(CDC* pDC)
{
    if (replay || !m_part)
        return;
    m_part->Draw(pDC);
}

// ---- undo and redo --------------------------------------------------------------------------

void CEditController::EnterReplay(CLabelPage* const* parts, int partCount)
{
    for (int i = 0; i < partCount; ++i)
        if (parts[i])
            parts[i]->SetReplay(1);
    replay = 1;
}

void CEditController::LeaveReplay(CLabelPage* const* parts, int partCount)
{
    replay = 0;
    for (int i = 0; i < partCount; ++i)
        if (parts[i])
            parts[i]->SetReplay(0);
    if (m_view && m_view->m_hWnd)
        m_view->Invalidate(FALSE);
}

void CEditController::Undo(CLabelPage* const* parts, int partCount)
{
    Guard guard(g_inUndo);
    if (!guard.entered)
        return;
    EnterReplay(parts, partCount);
    if (!m_undo.empty()) {
        Record r = std::move(m_undo.back());
        m_undo.pop_back();
        CLabelPage* part = r.part;
        if (r.mode != CLabelPage::kUndoRemoved)
            for (CLabelObject* o : r.objects)
                o->zIndex = part->ZIndexOf(o);
        m_redo.push_back(MakeRecord(part, r.objects, r.mode));
        switch (r.mode) {
        case CLabelPage::kUndoSelected:
            for (CLabelObject* o : r.objects)
                part->TakeOut(o);
            for (size_t i = 0; i < r.objects.size(); ++i)
                if (r.copies[i])
                    r.copies[i]->CopyInto(r.objects[i]);
            part->DropSelection();
            for (CLabelObject* o : r.objects)
                part->InsertAt(o, o->zIndex);
            break;
        case CLabelPage::kUndoCreated:
            for (CLabelObject* o : r.objects)
                part->TakeOut(o);
            break;
        case CLabelPage::kUndoRemoved:
            for (size_t i = 0; i < r.objects.size(); ++i)
                if (r.copies[i])
                    r.copies[i]->CopyInto(r.objects[i]);
            for (CLabelObject* o : r.objects)
                part->InsertAt(o, o->zIndex);
            break;
        default:
            break;
        }
        FreeRecord(r);
    }
    LeaveReplay(parts, partCount);
}

void CEditController::Redo(CLabelPage* const* parts, int partCount)
{
    Guard guard(g_inRedo);
    if (!guard.entered)
        return;
    EnterReplay(parts, partCount);
    if (!m_redo.empty()) {
        Record r = std::move(m_redo.back());
        m_redo.pop_back();
        CLabelPage* part = r.part;
        m_undo.push_back(MakeRecord(part, r.objects, r.mode));
        switch (r.mode) {
        case CLabelPage::kUndoSelected:
            for (CLabelObject* o : r.objects)
                part->TakeOut(o);
            for (size_t i = 0; i < r.objects.size(); ++i)
                if (r.copies[i])
                    r.copies[i]->CopyInto(r.objects[i]);
            for (CLabelObject* o : r.objects)
                part->InsertAt(o, o->zIndex);
            break;
        case CLabelPage::kUndoCreated:
            for (CLabelObject* o : r.objects)
                part->InsertAt(o, o->zIndex);
            break;
        case CLabelPage::kUndoRemoved:
            LabelMessage("Remove while Redo");
            for (CLabelObject* o : r.objects)
                part->TakeOut(o);
            break;
        default:
            break;
        }
        FreeRecord(r);
    }
    LeaveReplay(parts, partCount);
}
