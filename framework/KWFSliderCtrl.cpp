/*
 * Paints a track bar through its custom-draw notifications: the parent's background shows behind
 * it, the channel is a gradient and the thumb an ellipse, while other parts keep the system's
 * drawing. Erasing uses the same parent background, so the control seems transparent.
 */
#include "KWFSliderCtrl.h"

#include "KWFUxTheme.h"
#include "KWFWindowUtil.h"

IMPLEMENT_DYNCREATE(CKWFSliderCtrl, CSliderCtrl)

CKWFSliderCtrl::~CKWFSliderCtrl()
{
    if (m_pMemDC && m_pOldBitmap)
        m_pMemDC->SelectObject(m_pOldBitmap);
    delete m_pMemBitmap;
    delete m_pMemDC;
}

BOOL CKWFSliderCtrl::OnEraseBkgnd(CDC* pDC)
{
    DrawParentBackground(this, pDC);
    return TRUE;
}

void CKWFSliderCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(pNMHDR);
    *pResult = CDRF_DODEFAULT;
    // Without asking for item notifications here, the control would draw channel and thumb itself
    // and the stages handled below would not arrive.
    if (cd->dwDrawStage == CDDS_PREPAINT) {
        *pResult = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (cd->dwDrawStage != CDDS_ITEMPREPAINT)
        return;
    CDC* pDC = CDC::FromHandle(cd->hdc);
    if (cd->dwItemSpec == TBCD_CHANNEL) {
        CRect rc = cd->rc;
        // Taller than wide means a vertical bar; its channel loses 2 pixels at each end, so 0..100
        // becomes 2..98.
        if (rc.Height() > rc.Width()) {
            rc.top += 2;
            rc.bottom -= 2;
        }
        DrawParentBackground(this, pDC);
        DrawGradientRect(rc, pDC, RGB(200, 200, 200), RGB(127, 127, 127), 20);
        *pResult = CDRF_SKIPDEFAULT;
    } else if (cd->dwItemSpec == TBCD_THUMB) {
        CRect rc;
        GetThumbRect(&rc);
        // Pressed: the item state says selected; some track bars report a drag as hot only,
        // so a thumb held by the mouse counts as pressed too.
        bool pressed = (cd->uItemState & CDIS_SELECTED) ||
                       (::GetCapture() == m_hWnd && ::GetKeyState(VK_LBUTTON) < 0);
        COLORREF c = pressed ? m_clrThumbPressed : m_clrThumb;
        // Zero stands for "no colour set", so pure black cannot be chosen for the thumb.
        if (c == 0)
            c = ::GetSysColor(pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE);
        CBrush brush(c);
        CBrush* pOld = pDC->SelectObject(&brush);
        pDC->Ellipse(&rc);
        pDC->SelectObject(pOld);
        *pResult = CDRF_SKIPDEFAULT;
    }
}

BEGIN_MESSAGE_MAP(CKWFSliderCtrl, CSliderCtrl)
    ON_WM_ERASEBKGND()
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()
