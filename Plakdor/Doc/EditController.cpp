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

bool CEditController::MakeRecord(CLabelPage* part, const std::vector<CLabelObject*>& objects, int mode, Record& r)
{
    r.part = part;
    r.mode = mode;
    for (CLabelObject* o : objects) {
        CLabelObject* c = o->Copy();
        if (!c) {
            // A state that cannot be kept whole is not kept at all.
            FreeRecord(r);
            LabelMessage(kNoWindowMessage);
            return false;
        }
        LabelRefs::Hold(o);
        r.objects.push_back(o);
        LabelRefs::Hold(c);
        r.copies.push_back(c);
    }
    return true;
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

void CEditController::FreeRecords(std::vector<Record>& records)
{
    while (!records.empty()) {
        Record r = std::move(records.back());
        records.pop_back();
        FreeRecord(r);
    }
}

void CEditController::ClearRedo() { FreeRecords(m_redo); }

void CEditController::Reset()
{
    ClearRedo();
    FreeRecords(m_undo);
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

bool CEditController::PushUndoPoint()
{
    const std::vector<CLabelObject*> objects = m_part->SelectedObjects();
    if (objects.empty())
        return true;  // nothing to take back
    for (CLabelObject* o : objects)
        o->zIndex = m_part->ZIndexOf(o);
    Record r;
    if (!MakeRecord(m_part, objects, m_part->undoMode, r))
        return false;
    m_undo.push_back(std::move(r));
    return true;
}

// ---- actions --------------------------------------------------------------------------------

bool CEditController::BeginChange()
{
    if (replay || !m_part)
        return false;
    ClearRedo();
    return true;
}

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
    if (!BeginChange())
        return;
    m_part->MouseUp(CPoint(x, y));
    if (m_part->undoMode != CLabelPage::kUndoNothing)
        PushUndoPoint();
}

void CEditController::Key(UINT vk)
{
    // Only the editing keys end the redo history: the Ctrl of Ctrl+Y reaches the view as a
    // key too, and the step it asks to redo must still be there.
    if (replay || !m_part)
        return;
    if (m_part->Key(vk))
        ClearRedo();
}

void CEditController::Char()
{
    if (replay)
        return;
    ClearRedo();
}

void CEditController::Cut()
{
    if (BeginChange())
        m_part->Cut();
}

void CEditController::Copy()
{
    if (BeginChange())
        m_part->Copy();
}

void CEditController::Paste()
{
    if (!BeginChange())
        return;
    const bool pasted = m_part->Paste();
    if (m_part->undoMode == CLabelPage::kUndoNothing)
        return;
    // A paste that cannot be taken back is not kept: its objects go again.
    if (pasted && !PushUndoPoint()) {
        const std::vector<CLabelObject*> objects = m_part->SelectedObjects();
        m_part->DropSelection();
        for (CLabelObject* o : objects)
            m_part->TakeOut(o);
    }
}

void CEditController::ToFront()
{
    if (BeginChange())
        m_part->ToFront();
}

void CEditController::ToBack()
{
    if (BeginChange())
        m_part->ToBack();
}

void CEditController::ApplyProps(const CObjectProps& p)
{
    if (!BeginChange())
        return;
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
    LabelRepaint(m_view);
}

// One step back or forward: the last record of `from` is played back by `apply`, and a record
// of the state it replaces goes onto `to` (with the objects' present z-order read first when
// readZOrder is set; removed objects have none). Every part is in replay meanwhile.
void CEditController::PlayBack(std::vector<Record>& from, std::vector<Record>& to, bool readZOrder,
                               void (*apply)(Record&), CLabelPage* const* parts, int partCount)
{
    EnterReplay(parts, partCount);
    if (!from.empty()) {
        Record r = std::move(from.back());
        from.pop_back();
        CLabelPage* part = r.part;
        if (readZOrder && r.mode != CLabelPage::kUndoRemoved)
            for (CLabelObject* o : r.objects)
                o->zIndex = part->ZIndexOf(o);
        // The way back is kept when the objects' present state can be (else the step is
        // still made, and the other stack ends here).
        Record back;
        if (MakeRecord(part, r.objects, r.mode, back))
            to.push_back(std::move(back));
        apply(r);
        FreeRecord(r);
    }
    LeaveReplay(parts, partCount);
}

namespace {

void TakeOutAll(CLabelPage* part, const std::vector<CLabelObject*>& objects)
{
    for (CLabelObject* o : objects)
        part->TakeOut(o);
}

void InsertAll(CLabelPage* part, const std::vector<CLabelObject*>& objects)
{
    for (CLabelObject* o : objects)
        part->InsertAt(o, o->zIndex);
}

// The saved states written back into the live objects.
void WriteBack(const CEditController::Record& r)
{
    for (size_t i = 0; i < r.objects.size(); ++i)
        if (r.copies[i])
            r.copies[i]->CopyInto(r.objects[i]);
}

void UndoRecord(CEditController::Record& r)
{
    switch (r.mode) {
    case CLabelPage::kUndoSelected:
        TakeOutAll(r.part, r.objects);
        WriteBack(r);
        r.part->DropSelection();
        InsertAll(r.part, r.objects);
        break;
    case CLabelPage::kUndoCreated:
        TakeOutAll(r.part, r.objects);
        break;
    case CLabelPage::kUndoRemoved:
        WriteBack(r);
        InsertAll(r.part, r.objects);
        break;
    default:
        break;
    }
}

void RedoRecord(CEditController::Record& r)
{
    switch (r.mode) {
    case CLabelPage::kUndoSelected:
        TakeOutAll(r.part, r.objects);
        WriteBack(r);
        InsertAll(r.part, r.objects);
        break;
    case CLabelPage::kUndoCreated:
        InsertAll(r.part, r.objects);
        break;
    case CLabelPage::kUndoRemoved:
        LabelMessage("Remove while Redo");
        TakeOutAll(r.part, r.objects);
        break;
    default:
        break;
    }
}

} // namespace

void CEditController::Undo(CLabelPage* const* parts, int partCount)
{
    Guard guard(g_inUndo);
    if (guard.entered)
        PlayBack(m_undo, m_redo, true, UndoRecord, parts, partCount);
}

void CEditController::Redo(CLabelPage* const* parts, int partCount)
{
    Guard guard(g_inRedo);
    if (guard.entered)
        PlayBack(m_redo, m_undo, false, RedoRecord, parts, partCount);
}
