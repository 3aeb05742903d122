// Stands between the view and the active label part: forwards every user action to the part
// and keeps an undo history of object snapshots around the actions that change objects.
// Undo and redo do not replay actions: they write saved object states back and put objects
// back into, or take them out of, the part's z-order.
#pragma once

#include "LabelPage.h"

#include <vector>

class CEditController {
public:
    // One snapshot: the live objects (held), a copy of each made when the record was made
    // (owned), their part and what the gesture did.
    struct Record {
        std::vector<CLabelObject*> objects;
        std::vector<CLabelObject*> copies;
        CLabelPage* part = nullptr;
        int mode = CLabelPage::kUndoSelected;
    };

    CEditController() = default;
    ~CEditController();
    CEditController(const CEditController&) = delete;
    CEditController& operator=(const CEditController&) = delete;

    void SetPart(CLabelPage* part) { m_part = part; }
    CLabelPage* Part() const { return m_part; }
    void SetView(CWnd* view) { m_view = view; }
    CWnd* View() const { return m_view; }

    // Action entries (nothing while replay is set). Points in model units.
    void MouseDown(UINT flags, int x, int y);
    void MouseMove(UINT flags, int x, int y);
    void MouseUp(UINT flags, int x, int y);
    void Key(UINT vk);
    void Char();
    void Cut();
    void Copy();
    void Paste();
    void ToFront();
    void ToBack();
    void ApplyProps(const CObjectProps& p);
    void SetBackground(CPictureObject* picture);
    void SetPrinting(int flag);
    void Draw(CDC* pDC);

    // Undo and redo over the given parts (every part of the document enters replay).
    void Undo(CLabelPage* const* parts, int partCount);
    void Redo(CLabelPage* const* parts, int partCount);
    // Empties both stacks.
    void Reset();
    // Drops every record of the part (before the part lets go of its objects).
    void ForgetPart(const CLabelPage* part);

    size_t UndoDepth() const { return m_undo.size(); }
    size_t RedoDepth() const { return m_redo.size(); }
    const CObjectProps& Props() const { return m_props; }
    int replay = 0;

private:
    // The head of an action that changes objects: false during replay or without a part, else
    // the redo history ends.
    bool BeginChange();
    void ClearRedo();
    // An undo point of the selected objects; false (with a message) when their copies could
    // not be made.
    bool PushUndoPoint();
    // Fills r with the objects and a copy of each; false (r left empty, a message shown) when
    // a copy could not be made.
    static bool MakeRecord(CLabelPage* part, const std::vector<CLabelObject*>& objects, int mode, Record& r);
    static void FreeRecord(Record& r);
    static void FreeRecords(std::vector<Record>& records);
    void EnterReplay(CLabelPage* const* parts, int partCount);
    void LeaveReplay(CLabelPage* const* parts, int partCount);
    void PlayBack(std::vector<Record>& from, std::vector<Record>& to, bool readZOrder, void (*apply)(Record&),
                  CLabelPage* const* parts, int partCount);

    CObjectProps m_props;
    std::vector<Record> m_undo, m_redo;
    CLabelPage* m_part = nullptr;
    CWnd* m_view = nullptr;
};
