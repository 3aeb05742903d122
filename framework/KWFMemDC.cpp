/*
 * Buffers drawing in a bitmap that is addressed in the target's own logical coordinates; the
 * constructor prepares and fills it, the destructor copies it out, so the target must outlive the
 * object.
 */
#include "KWFMemDC.h"

CMemDC::CMemDC(CDC* pDC, const CRect* pRect) : m_pDC(pDC), m_bMemDC(!pDC->IsPrinting())
{
    if (pRect)
        m_rect = *pRect;
    else
        pDC->GetClipBox(&m_rect);
    if (m_bMemDC) {
        CreateCompatibleDC(pDC);
        pDC->LPtoDP(&m_rect);
        m_bitmap.CreateCompatibleBitmap(pDC, m_rect.Width(), m_rect.Height());
        m_oldBitmap = SelectObject(&m_bitmap);
        SetMapMode(pDC->GetMapMode());
        ::SetWindowExtEx(m_hDC, pDC->GetWindowExt().cx, pDC->GetWindowExt().cy, nullptr);
        ::SetViewportExtEx(m_hDC, pDC->GetViewportExt().cx, pDC->GetViewportExt().cy, nullptr);
        pDC->DPtoLP(&m_rect);
        // With the window origin at the rectangle's corner, drawing at (40, 10) in a rectangle
        // that starts there lands on the bitmap's first pixel.
        SetWindowOrg(m_rect.left, m_rect.top);
    } else {
        // Printing: draw on the target itself (its handles are borrowed, not owned).
        m_bPrinting = pDC->m_bPrinting;
        m_hDC = pDC->m_hDC;
        m_hAttribDC = pDC->m_hAttribDC;
    }
    FillSolidRect(m_rect, pDC->GetBkColor());
}

CMemDC::~CMemDC()
{
    if (m_bMemDC) {
        m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top,
                      SRCCOPY);
        SelectObject(m_oldBitmap);
    } else {
        // Clearing the handles keeps the CDC destructor from deleting the target's context.
        m_hDC = m_hAttribDC = nullptr;
    }
}
