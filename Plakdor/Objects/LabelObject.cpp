// The label object base and the selection tracker.
#include "LabelObject.h"

namespace {
// Gives label objects their shared behaviour (hit testing, copying, storing, messages) and puts a
// selection frame with corner handles round one of them. The tracker is itself a label object, so
// it can stand in for the one it wraps: it forwards calls and then reads the rect back into its
// own. HitTest remembers which handle was hit, and DragHandle later moves that corner, so a hit
// test has to come before a drag. Messages go to the sink held here, or to a message box while it
// is null.
LabelMessageSink g_sink = nullptr;
}

void SetLabelMessageSink(LabelMessageSink sink) { g_sink = sink; }

// Namespace-scope constants are private to their source file by default; the extern declaration in
// the header makes this one visible elsewhere.
const char kNoWindowMessage[] =
    "The object could not be copied: the system has no window left for its text.\n"
    "Save the label and start the label editor again.";

void LabelMessage(const char* text)
{
    if (g_sink)
        g_sink(text);
    else
        AfxMessageBox(text);
}

void LabelRepaint(CWnd* view)
{
    // SendMessage returns after the view has handled the message, so the repaint request is dealt
    // with before the caller goes on.
    if (view && view->m_hWnd)
        view->SendMessage(kMsgLabelRepaint);
}

CLabelObject::CLabelObject() = default;
CLabelObject::~CLabelObject() = default;

void CLabelObject::Offset(int dx, int dy) { rect.OffsetRect(dx, dy); }

void CLabelObject::SetProps(const CObjectProps& p) { props = p; }

void CLabelObject::Draw(CDC*) { LabelMessage("Error Component is basiocally not Drawable"); }

// Either rect may be flipped, hence the normalising. A frame of 10..50 grows to 9..51, so a band
// of exactly 10..50 does not take it.
BOOL CLabelObject::IsInside(const CRect& r) const
{
    CRect n = Frame();
    n.NormalizeRect();
    n.InflateRect(1, 1);
    CRect o = r;
    o.NormalizeRect();
    return n.left >= o.left && n.top >= o.top && n.right <= o.right && n.bottom <= o.bottom;
}

int CLabelObject::HitTest(CPoint p)
{
    CRect n = Frame();
    n.NormalizeRect();
    // All four edges count as inside, unlike PtInRect, so a frame of zero width or height can
    // still be hit.
    return p.x >= n.left && p.x <= n.right && p.y >= n.top && p.y <= n.bottom ? 1 : 0;
}

// Selection, activity, printing, replay, serialIndex and historyHeld are left as they are in the
// target.
void CLabelObject::CopyFieldsTo(CLabelObject* o) const
{
    o->zIndex = zIndex;
    o->type = type;
    o->rect = rect;
    o->props = props;
    o->generated = generated;
}

CLabelObject* CLabelObject::Copy() const
{
    CLabelObject* o = CreateSame();
    CopyFieldsTo(o);
    // Reload comes last, as it is virtual and may build on the fields just copied.
    o->Reload();
    return o;
}

void CLabelObject::CopyInto(CLabelObject* target) const
{
    if (!target)
        return;
    CopyFieldsTo(target);
    target->Reload();
}

void CLabelObject::Serialize(CArchive& ar)
{
    // The stored order is record, rect, generated, type; reading must follow it exactly.
    props.Serialize(ar);
    if (ar.IsStoring()) {
        ar << LONG(rect.left) << LONG(rect.top) << LONG(rect.right) << LONG(rect.bottom) << generated << type;
    } else {
        LONG l, t, r, b;
        ar >> l >> t >> r >> b >> generated >> type;
        // Nothing the editor places comes near the bound (a label spans about 3000 units, a
        // key moves an object by 10); a figure millions of units wide takes the system's
        // drawing minutes and its memory.
        for (LONG v : {l, t, r, b})
            if (v < -kMaxCoordinate || v > kMaxCoordinate)
                AfxThrowArchiveException(CArchiveException::badSchema);
        // Reached only with all four sides in range, so a refused archive leaves the old rect in
        // place. Flipped rects are kept as stored.
        rect.SetRect(l, t, r, b);
    }
}

// ---- selection tracker ------------------------------------------------------------------

CSelectionTracker::CSelectionTracker(CLabelObject* wrapped) : m_wrapped(wrapped)
{
    m_wrapped->GetRect(rect);
    type = m_wrapped->type;
}

void CSelectionTracker::Offset(int dx, int dy)
{
    m_wrapped->Offset(dx, dy);
    m_wrapped->GetRect(rect);
}

void CSelectionTracker::SetProps(const CObjectProps& p) { m_wrapped->SetProps(p); }
void CSelectionTracker::SetReplay(int r) { m_wrapped->SetReplay(r); }

// Press and release are passed on only where the object itself reports a plain hit of 1; moves are
// passed on unconditionally, so a drag may leave the object.
int CSelectionTracker::MouseDown(CPoint p) { return m_wrapped->HitTest(p) == 1 ? m_wrapped->MouseDown(p) : 0; }
int CSelectionTracker::MouseMove(CPoint p, UINT flags) { return m_wrapped->MouseMove(p, flags); }
int CSelectionTracker::MouseUp(CPoint p) { return m_wrapped->HitTest(p) == 1 ? m_wrapped->MouseUp(p) : 0; }

void CSelectionTracker::Draw(CDC* pDC)
{
    m_wrapped->GetRect(rect);
    DrawFrame(pDC, m_wrapped->Frame());
}

void CSelectionTracker::SetSelected(BOOL b)
{
    CLabelObject::SetSelected(b);
    m_wrapped->SetSelected(b);
}

void CSelectionTracker::SetActive(BOOL b)
{
    CLabelObject::SetActive(b);
    m_wrapped->SetActive(b);
}

void CSelectionTracker::GetRect(CRect& r) const { m_wrapped->GetRect(r); }

void CSelectionTracker::SetRect(const CRect& r)
{
    m_wrapped->SetRect(r);
    m_wrapped->GetRect(rect);
}

int CSelectionTracker::HitTest(CPoint p)
{
    m_wrapped->GetRect(rect);
    const CRect f = m_wrapped->Frame();
    // Taken before normalising, so handle 0 is the rect's own left/top even when flipped, matching
    // DragHandle. For a frame at (100, 100), point (110, 95) is within 20 both ways and gives code
    // 2. Where squares overlap, the first one wins.
    const POINT corners[4] = {{f.left, f.top}, {f.right, f.top}, {f.left, f.bottom}, {f.right, f.bottom}};
    static const int codes[4] = {2, 4, 8, 6};
    for (int i = 0; i < 4; ++i) {
        if (std::abs(p.x - corners[i].x) <= kHandleSize && std::abs(p.y - corners[i].y) <= kHandleSize) {
            m_handle = i;
            return codes[i];
        }
    }
    CRect n = f;
    n.NormalizeRect();
    if (p.x >= n.left && p.x <= n.right && p.y >= n.top && p.y <= n.bottom) {
        m_handle = 4;
        const int inner = m_wrapped->HitTest(p);
        return inner ? inner : 1;
    }
    return 0;
}

CLabelObject* CSelectionTracker::Copy() const
{
    // The new tracker does not own the copied object; whoever receives it must look after both,
    // reaching the inner one through Wrapped().
    CLabelObject* inner = m_wrapped->Copy();
    return inner ? new CSelectionTracker(inner) : nullptr;
}

void CSelectionTracker::DrawFrame(CDC* pDC, const CRect& r)
{
    CPen pen(PS_DOT, 1, RGB(0, 0, 0));
    CPen* oldPen = pDC->SelectObject(&pen);
    CGdiObject* oldBrush = pDC->SelectStockObject(NULL_BRUSH);
    const int oldBk = pDC->SetBkMode(TRANSPARENT);
    pDC->Rectangle(r);
    const POINT corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
    CBrush black(RGB(0, 0, 0));
    for (const POINT& c : corners)
        pDC->FillRect(CRect(c.x - kHandleSize, c.y - kHandleSize, c.x + kHandleSize, c.y + kHandleSize), &black);
    pDC->SetBkMode(oldBk);
    pDC->SelectObject(oldBrush);
    // The old pen goes back before the local one is destroyed, since GDI cannot delete an object
    // still selected into a context.
    pDC->SelectObject(oldPen);
}

void CSelectionTracker::DragHandle(int dx, int dy)
{
    m_wrapped->SetActive(TRUE);
    CRect r;
    m_wrapped->GetRect(r);
    switch (m_handle) {
    case 0: r.left += dx; r.top += dy; break;
    case 1: r.right += dx; r.top += dy; break;
    case 2: r.left += dx; r.bottom += dy; break;
    case 3: r.right += dx; r.bottom += dy; break;
    // Handle 4, also the value before any hit test, moves the object without resizing it.
    default: m_wrapped->Offset(dx, dy); m_wrapped->GetRect(rect); return;
    }
    m_wrapped->SetRect(r);
    // Read back because SetRect is virtual and the object may settle on a different rect.
    m_wrapped->GetRect(rect);
}
