// Drawing and hit tests of the plain shapes.
#include "ShapeObjects.h"

#include <cmath>

// Paints shapes with a pen and brush chosen from props, and tests whether a point hits an ellipse
// or a line. Draw prepares the device context, lets the shape's DrawFigure trace the outline, then
// puts the old settings back. The line keeps its slope in direction together with the order of its
// rect's edges, so hit testing, copying and storing must keep the two in step.
void CShapeObject::Draw(CDC* pDC)
{
    const int oldBk = pDC->SetBkMode(TRANSPARENT);
    int style = PS_SOLID;
    switch (props.linePattern) {
    case 1: style = PS_DASH; break;
    case 2: style = PS_DOT; break;
    case 3: style = PS_DASHDOT; break;
    default: break;
    }
    CPen pen(style, 4 * props.DrawThickness() + 1, props.lineColour);
    CBrush brush;
    switch (props.fillStyle) {
    case 1: brush.CreateStockObject(NULL_BRUSH); break;
    case 2: brush.CreateHatchBrush(HS_BDIAGONAL, props.fillColour); break;
    case 3: brush.CreateHatchBrush(HS_CROSS, props.fillColour); break;
    case 4: brush.CreateHatchBrush(HS_DIAGCROSS, props.fillColour); break;
    default: brush.CreateSolidBrush(props.fillColour); break;
    }
    CPen* oldPen = pDC->SelectObject(&pen);
    CBrush* oldBrush = pDC->SelectObject(&brush);
    DrawFigure(pDC);
    // The old objects go back before pen and brush are destroyed at the end of the method; GDI
    // objects must not be deleted while selected.
    pDC->SelectObject(oldBrush);
    pDC->SelectObject(oldPen);
    pDC->SetBkMode(oldBk);
}

void CRectObject::DrawFigure(CDC* pDC) { pDC->Rectangle(rect); }

void CEllipseObject::DrawFigure(CDC* pDC) { pDC->Ellipse(rect); }

// Compares the squared distance of the point with the squared radius of the ellipse in that
// direction. For a rect of 200 by 100, a point 60 right of the centre gives 10000 against 3600, a
// hit; one 60 below gives 2500 against 3600, a miss.
int CEllipseObject::HitTest(CPoint p)
{
    CRect n = rect;
    n.NormalizeRect();
    const double cx = (n.left + n.right) / 2.0, cy = (n.top + n.bottom) / 2.0;
    const double a = std::fabs(n.right - cx), b = std::fabs(n.bottom - cy);
    const double dx = std::fabs(cx - p.x), dy = std::fabs(cy - p.y);
    // The direction of the point from the centre; straight up or down when dx is 0 (the
    // centre itself included).
    const double t = dx == 0 ? 1.5707963267948966 : std::atan(dy / dx);
    const double s = std::sin(t) * a, c = std::cos(t) * b;
    const double denom = s * s + c * c;
    // Avoids dividing by zero when the rect has shrunk to a point, or has no height and p lies
    // level with its centre.
    if (denom == 0)
        return dx == 0 && dy == 0 && n.Width() == 0 && n.Height() == 0 ? 1 : 0;
    return a * a * b * b / denom >= dx * dx + dy * dy ? 1 : 0;
}

void CLineObject::DrawFigure(CDC* pDC)
{
    if (direction == 1) {
        pDC->MoveTo(rect.left, rect.bottom);
        pDC->LineTo(rect.right, rect.top);
    } else {
        pDC->MoveTo(rect.left, rect.top);
        pDC->LineTo(rect.right, rect.bottom);
    }
}

// Puts the edges in order without moving the line: each exchange mirrors it, so direction flips,
// and two exchanges cancel out.
int CLineObject::HitTest(CPoint p)
{
    if (rect.left > rect.right) {
        std::swap(rect.left, rect.right);
        direction ^= 1;
    }
    if (rect.top > rect.bottom) {
        std::swap(rect.top, rect.bottom);
        direction ^= 1;
    }
    return CLabelObject::HitTest(p);
}

CLabelObject* CLineObject::Copy() const
{
    auto* o = new CLineObject;
    CopyFieldsTo(o);
    o->direction = direction;
    o->Reload();
    return o;
}

void CLineObject::CopyInto(CLabelObject* target) const
{
    if (auto* line = dynamic_cast<CLineObject*>(target))
        line->direction = direction;
    CLabelObject::CopyInto(target);
}

void CLineObject::Serialize(CArchive& ar)
{
    if (ar.IsStoring() && direction == 1) {
        // Written as the same figure with direction 0: top and bottom exchanged.
        const CRect kept = rect;
        std::swap(rect.top, rect.bottom);
        CLabelObject::Serialize(ar);
        // Storing must leave the live object as it was.
        rect = kept;
        return;
    }
    CLabelObject::Serialize(ar);
    // The slope now lies in the edge order of the rect just read; an old direction of 1 would
    // mirror it.
    if (ar.IsLoading())
        direction = 0;
}
