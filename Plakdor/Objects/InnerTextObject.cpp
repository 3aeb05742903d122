// CInnerTextObject: the hidden rich text object behind text effects and serial numbers.
#include "InnerTextObject.h"

#include "RichTextObject.h"

// Ties an outer object to one hidden rich text object: AttachPart creates it and has the derived
// class set it up, PlaceInner passes on rectangle and properties, and destruction closes its
// window.
CInnerTextObject::~CInnerTextObject()
{
    if (m_inner && m_inner->m_hWnd)
        m_inner->DestroyWindow();  // the view frees itself
}

BOOL CInnerTextObject::AttachPart(CLabelPart* part)
{
    m_part = part;
    // Attaching again reuses the inner object and only repeats its setup.
    if (!m_inner) {
        m_inner = CRichTextObject::CreateIn(part, CRect(0, 0, 20, 20));
        if (!m_inner)
            return FALSE;
        m_inner->Part().type = kTypeRichText;
        m_inner->Part().generated = 0;
    }
    SetUpInner();
    return TRUE;
}

BOOL CInnerTextObject::PlaceInner()
{
    if (!m_inner)
        return FALSE;
    m_inner->Part().SetRect(rect);
    m_inner->Part().SetProps(props);
    return TRUE;
}

CLabelObject* CInnerTextObject::AttachedOrNothing(CInnerTextObject* copy, CLabelPart* part)
{
    if (copy->AttachPart(part))
        return copy;
    delete copy;
    return nullptr;
}
