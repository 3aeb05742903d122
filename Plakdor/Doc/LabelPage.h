// One of the four parts of a label document: its objects in z-order, its background picture
// and its selection, the editing gestures (create, select by click or rubber band, move and
// resize by handles, arrow keys, cut, copy, paste, to front and back) and its drawing.
// Coordinates are model units (0.05 mm).
#pragma once

#include "LabelObject.h"
#include "ObjectProps.h"

#include <vector>

class CPictureObject;

// What a part needs of the toolbox: showing the properties of the object just selected,
// and the toolbox's current properties (applied to a part when it becomes active or after
// loading). The view fills it in for all parts of its document.
class ILabelToolbox {
public:
    virtual ~ILabelToolbox() = default;
    virtual void ShowProps(const CObjectProps& props) = 0;
    // False when the toolbox has nothing to give (no window yet).
    virtual bool CurrentProps(CObjectProps& props) = 0;
};

// Part geometry in model units.
namespace LabelGeometry {
constexpr RECT kCdOuter = {140, 140, 2460, 2460};
constexpr RECT kCdHole = {1100, 1100, 1500, 1500};
constexpr RECT kSquare = {100, 100, 2500, 2500};
constexpr RECT kBackMain = {230, 100, 2990, 2500};
constexpr RECT kBackSpineLeft = {100, 100, 230, 2500};
constexpr RECT kBackSpineRight = {2990, 100, 3120, 2500};
constexpr RECT kBackPrintClip = {120, 90, 3100, 2510};
} // namespace LabelGeometry

class CLabelPage : public CLabelPart {
public:
    // What the last gesture did, for the edit controller.
    enum UndoMode { kUndoSelected = 0, kUndoCreated = 1, kUndoRemoved = 2, kUndoChanged = 3, kUndoNothing = 4 };
    enum DragMode { kDragMoveMany = 0, kDragCreate = 3, kDragRubber = 4, kDragIdle = 5, kDragHandle = 6 };
    // Cursor codes of CursorCode.
    enum Cursor { kCursorMove = 0, kCursorNS = 1, kCursorWE = 2, kCursorNWSE = 3, kCursorNESW = 4, kCursorNone = 5 };
    static constexpr UINT kRichTextWindowId = 61453;

    explicit CLabelPage(int index);
    ~CLabelPage() override;
    CLabelPage(const CLabelPage&) = delete;
    CLabelPage& operator=(const CLabelPage&) = delete;

    // The window the part's rich text windows live in.
    CWnd* GetPartView() override { return m_view; }
    void SetView(CWnd* view) { m_view = view; }
    void SetToolbox(ILabelToolbox* toolbox) { m_toolbox = toolbox; }
    ILabelToolbox* Toolbox() const { return m_toolbox; }
    int Index() const { return m_index; }

    // Drops the selection, lets go of every object and deletes the background.
    void Clear();
    void DropSelection();
    void ApplyProps(const CObjectProps& p);
    void SetPrinting(int flag);
    void SetSerialIndex(int n);
    void SetReplay(int flag);
    // Takes the picture (or none); its rect is the part's picture area; it is reloaded.
    void SetBackground(CPictureObject* picture);
    // The background as read from a file (rect kept, not reloaded here).
    void PutBackground(CPictureObject* picture);
    CPictureObject* Background() const { return m_background; }
    // The wrapped object when exactly one is selected, else null.
    CLabelObject* SelectedObject() const;

    // Gestures (model points).
    void MouseDown(CPoint p);
    void MouseMove(CPoint p, bool leftButton);
    void MouseUp(CPoint p);
    // Backspace cuts, the arrow keys move the selection; false for every other key (they do
    // nothing).
    bool Key(UINT vk);
    int CursorCode(CPoint p);
    bool Cut();
    void Copy();
    bool Paste();
    void ToFront();
    void ToBack();
    void Draw(CDC* pDC);

    // Objects, for the loader, the edit controller and checks.
    const std::vector<CLabelObject*>& ZOrder() const { return m_zorder; }
    const std::vector<CLabelObject*>& Drawable() const { return m_drawable; }
    const std::vector<CLabelObject*>& RichTexts() const { return m_richTexts; }
    const std::vector<CLabelObject*>& Generated() const { return m_generated; }
    const std::vector<CSelectionTracker*>& Selection() const { return m_selection; }
    std::vector<CLabelObject*> SelectedObjects() const;
    // Appends an object (held) to the z-order list and, by kind, to the drawable, rich-text
    // or generated list.
    void AppendObject(CLabelObject* o);
    // Position in the z-order list, or -1.
    int ZIndexOf(const CLabelObject* o) const;
    // Takes the object out of the z-order, drawable and generated lists (the caller keeps
    // a hold); false when it was not there.
    bool TakeOut(CLabelObject* o);
    // Puts the object back at zIndex clamped to [0, size] and selects it with a new tracker.
    void InsertAt(CLabelObject* o, int zIndex);
    // Replaces an object of the z-order list by another (the post-load rebuild).
    void ReplaceObject(CLabelObject* old, CLabelObject* by);
    void Select(CLabelObject* o, bool atFront = false);

    int undoMode = kUndoNothing;
    int dragMode = kDragIdle;
    int replay = 0;
    int printing = 0;
    size_t richTextCursor = 0;
    CObjectProps props;
    CPoint downPoint{0, 0}, lastPoint{0, 0}, rubberEnd{0, 0};

private:
    CLabelObject* CreateForTool(int tool);
    void AddToKindList(CLabelObject* o);
    void RemoveFromKindLists(CLabelObject* o);
    void ShowInToolbox(CLabelObject* o);
    void RubberBandUp(CPoint p);
    void DrawOutlines(CDC* pDC, bool fill);

    int m_index;
    CWnd* m_view = nullptr;
    ILabelToolbox* m_toolbox = nullptr;
    std::vector<CLabelObject*> m_drawable;
    std::vector<CLabelObject*> m_zorder;
    std::vector<CLabelObject*> m_richTexts;
    std::vector<CLabelObject*> m_generated;
    std::vector<CSelectionTracker*> m_selection;
    CPictureObject* m_background = nullptr;
};
