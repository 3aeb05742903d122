// Plain shapes drawn with a pen and a brush of the property record: rectangle (type 3),
// ellipse (4) and line (7).
#pragma once

#include "LabelObject.h"

// Shared drawing rules of the shapes.
class CShapeObject : public CLabelObject {
public:
    void Draw(CDC* pDC) override;

protected:
    virtual void DrawFigure(CDC* pDC) = 0;
};

class CRectObject : public CShapeObject {
public:
    CRectObject() { type = kTypeRect; }
    int TypeId() const override { return kTypeRect; }

protected:
    void DrawFigure(CDC* pDC) override;
    CLabelObject* CreateSame() const override { return new CRectObject; }
};

class CEllipseObject : public CShapeObject {
public:
    CEllipseObject() { type = kTypeEllipse; }
    int TypeId() const override { return kTypeEllipse; }
    int HitTest(CPoint p) override;

protected:
    void DrawFigure(CDC* pDC) override;
    CLabelObject* CreateSame() const override { return new CEllipseObject; }
};

// A line from the top-left to the bottom-right corner of its rect (direction 0) or from the
// bottom-left to the top-right (direction 1). The direction is not stored: a line of
// direction 1 is written with top and bottom exchanged, and the first hit test after
// reading turns the inverted rect back into direction 1.
class CLineObject : public CShapeObject {
public:
    CLineObject() { type = kTypeLine; }
    int TypeId() const override { return kTypeLine; }
    int HitTest(CPoint p) override;
    CLabelObject* Copy() const override;
    void CopyInto(CLabelObject* target) const override;
    void Serialize(CArchive& ar) override;

    int direction = 0;

protected:
    void DrawFigure(CDC* pDC) override;
    CLabelObject* CreateSame() const override { return new CLineObject; }
};
