// The base of every label object, the part link objects need, and the selection tracker
// that wraps a selected object with its frame and four handles.
#pragma once

#include <afxwin.h>

#include "ObjectProps.h"

// Stored type ids of the label objects.
enum LabelObjectType {
    kTypeRect = 3, kTypeEllipse = 4, kTypeRichText = 5, kTypeTextEffect = 6, kTypeLine = 7,
    kTypePicture = 8, kTypeSerial = 10
};

// The label view shows this many model units a screen pixel; text is laid out in screen
// pixels at that scale, on paper too.
constexpr int kScreenUnitsPerPixel = 4;

// What an object needs of the part it lies on: the window its rich text windows live in.
class CLabelPart {
public:
    virtual ~CLabelPart() = default;
    virtual CWnd* GetPartView() = 0;
};

// Messages of the objects go through one sink: a message box by default; tests collect them.
using LabelMessageSink = void (*)(const char* text);
void SetLabelMessageSink(LabelMessageSink sink);  // nullptr: message boxes again
void LabelMessage(const char* text);
// The label view draws its image anew on this message (an object changed outside its own
// input: a dialog's preview, editing in place, a step of the history).
constexpr UINT kMsgLabelRepaint = WM_APP + 0x22;
void LabelRepaint(CWnd* view);
// The message when an object's copy could not be made (no window left for its text).
extern const char kNoWindowMessage[];

class CLabelObject {
public:
    CLabelObject();
    virtual ~CLabelObject();
    CLabelObject(const CLabelObject&) = delete;
    CLabelObject& operator=(const CLabelObject&) = delete;

    virtual void Reload() {}
    virtual void Refresh() {}
    virtual void FitProportions() {}
    virtual void SetSerialIndex(int n) { serialIndex = n; }
    virtual void SetGenerated(int g) { generated = g; }
    virtual int IsGenerated() const { return generated; }
    virtual void SetPrinting(int p) { printing = p; }
    virtual int TypeId() const { return 0; }
    virtual void Offset(int dx, int dy);
    virtual void SetProps(const CObjectProps& p);
    virtual void SetReplay(int r) { replay = r; }
    virtual int MouseDown(CPoint) { return 1; }
    virtual int MouseMove(CPoint, UINT) { return 1; }
    virtual int MouseUp(CPoint) { return 1; }
    virtual int Reserved15() { return 0; }
    virtual int Reserved16() { return 0; }
    virtual int Reserved17() { return 0; }
    virtual void Draw(CDC* pDC);
    virtual void EndDrag() {}
    virtual void SetSelected(BOOL b) { selected = b ? 1 : 0; }
    virtual BOOL IsSelected() const { return selected; }
    virtual void SetActive(BOOL b) { active = b ? 1 : 0; }
    virtual BOOL IsActive() const { return active; }
    virtual void GetRect(CRect& r) const { r = rect; }
    virtual void SetRect(const CRect& r) { rect = r; }
    // What the object shows of itself for selecting: the frame drawn round it when selected,
    // its handles at the corners, the area a click or a rubber band takes it by. The rect,
    // unless what is drawn covers only part of it.
    virtual CRect Frame() const { return rect; }
    // True when the frame, normalised and grown by 1 on each side, lies inside r.
    virtual BOOL IsInside(const CRect& r) const;
    virtual int HitTest(CPoint p);
    // A new object of the same class with zIndex, type, rect, props and generated; reloaded.
    // Null when the copy cannot be made whole (an object whose inner text window failed).
    virtual CLabelObject* Copy() const;
    // The same fields into an object of the same class, which then reloads.
    virtual void CopyInto(CLabelObject* target) const;
    // The object body: property record, rect, generated, type. A stored rect reaching past
    // kMaxCoordinate on any side is refused as damaged.
    virtual void Serialize(CArchive& ar);
    static constexpr LONG kMaxCoordinate = 32767;

    int historyHeld = 0;
    int generated = 0;
    BYTE selected = 0;
    BYTE active = 0;
    int type = 0;
    int printing = 0;
    int replay = 0;
    CRect rect{0, 0, 0, 0};
    CObjectProps props;
    int zIndex = 0;
    int serialIndex = 0;

protected:
    // A fresh object of the same class (no fields copied).
    virtual CLabelObject* CreateSame() const { return new CLabelObject; }
    void CopyFieldsTo(CLabelObject* o) const;
};

// The selection frame round one selected object (round its Frame). Hit codes: 2 top-left,
// 4 top-right, 8 bottom-left, 6 bottom-right (handles 0..3, squares of +-20 model units round
// the corners, tested in that order), inside: the wrapped object's hit or 1 (handle 4). A
// handle moves the same corner of the object's rect.
class CSelectionTracker : public CLabelObject {
public:
    explicit CSelectionTracker(CLabelObject* wrapped);  // does not own the wrapped object

    void Offset(int dx, int dy) override;
    void SetProps(const CObjectProps& p) override;
    void SetReplay(int r) override;
    int MouseDown(CPoint p) override;
    int MouseMove(CPoint p, UINT flags) override;
    int MouseUp(CPoint p) override;
    int Reserved15() override { return m_wrapped->Reserved15(); }
    int Reserved16() override { return m_wrapped->Reserved16(); }
    int Reserved17() override { return m_wrapped->Reserved17(); }
    void Draw(CDC* pDC) override;
    void EndDrag() override { m_wrapped->EndDrag(); }
    void SetSelected(BOOL b) override;
    void SetActive(BOOL b) override;
    void GetRect(CRect& r) const override;
    void SetRect(const CRect& r) override;
    int HitTest(CPoint p) override;
    CLabelObject* Copy() const override;

    virtual CLabelObject* Wrapped() const { return m_wrapped; }
    virtual void DrawFrame(CDC* pDC, const CRect& r);
    // Moves the corner of the last hit handle (0..3) or the whole object (4).
    virtual void DragHandle(int dx, int dy);

    int LastHandle() const { return m_handle; }
    static constexpr int kHandleSize = 20;

private:
    CLabelObject* m_wrapped;
    int m_handle = 4;
};
