/*
 * Draws a horizontal fill meter for a disc. The setters store a value and, when asked, repaint at
 * once; OnPaint does the rest, taking the marks of the medium kind from ScaleOf and turning
 * megabytes into pixels. m_bOverCapacity is worked out anew in each paint, so after a setter call
 * without redraw it still describes the previous one.
 */
#include "KwfMediaLevelCtrl.h"

#include "KWFUxTheme.h"
#include "res/KWFResource.h"

IMPLEMENT_DYNCREATE(CKwfMediaLevelCtrl, CWnd)

CKwfMediaLevelCtrl::Scale CKwfMediaLevelCtrl::ScaleOf(int kind)
{
    switch (kind) {
    case 1: return {4370, 4370, 4500, 100, true};
    case 2: return {7910, 7910, 8150, 200, true};
    default: return {650, 860, 900, 20, false};
    }
}

void CKwfMediaLevelCtrl::SetUsedSize(int megabytes, BOOL bRedraw)
{
    m_nUsedSize = megabytes;
    if (bRedraw)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CKwfMediaLevelCtrl::SetMediumKind(int kind, BOOL bRedraw)
{
    m_nMediumKind = kind;
    if (bRedraw)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CKwfMediaLevelCtrl::OnPaint()
{
    m_bOverCapacity = 0;
    const Scale scale = ScaleOf(m_nMediumKind);
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    DrawParentBackground(this, &dc);
    CFont* pOldFont = dc.SelectObject(GetFont());

    CRect bar = rc;
    CSize textSize = dc.GetTextExtent("Gy", 2);
    bool labels = rc.Height() > textSize.cy + 4;
    if (labels)
        bar.bottom -= textSize.cy;

    // Pixels per megabyte. On a CD scale 450 pixels wide p is 450 / 900 = 0.5, so the marks at 650
    // and 860 MB fall on z1 = 325 and z2 = 430.
    const double p = (double)rc.Width() / scale.scaleEnd;
    double u = m_nUsedSize * p;
    if (u > rc.Width())
        u = rc.Width();
    const int z1 = (int)(scale.lowerMark * p), z2 = (int)(scale.upperMark * p);

    dc.FillSolidRect(bar.left, bar.top, z1, bar.Height(), m_clrZone1Bk);
    dc.FillSolidRect(bar.left + z1, bar.top, z2 - z1, bar.Height(), m_clrZone2Bk);
    dc.FillSolidRect(bar.left + z2, bar.top, bar.right - (bar.left + z2), bar.Height(), m_clrZone3Bk);

    // The zone is chosen by megabytes, not by pixels, so rounding in a narrow window cannot change
    // m_bOverCapacity. On the DVD scale both marks are 4370, so the middle branch is not reached.
    if (m_nUsedSize != 0) {
        if (m_nUsedSize <= scale.lowerMark) {
            dc.FillSolidRect(bar.left, bar.top, (int)u, bar.Height(), m_clrZone1);
        } else if (m_nUsedSize <= scale.upperMark) {
            dc.FillSolidRect(bar.left, bar.top, z1, bar.Height(), m_clrZone1);
            dc.FillSolidRect(bar.left + z1, bar.top, (int)(u - z1), bar.Height(), m_clrZone2);
        } else {
            dc.FillSolidRect(bar.left, bar.top, z1, bar.Height(), m_clrZone1);
            dc.FillSolidRect(bar.left + z1, bar.top, z2 - z1, bar.Height(), m_clrZone2);
            dc.FillSolidRect(bar.left + z2, bar.top, (int)(u - z2), bar.Height(), m_clrZone3);
            m_bOverCapacity = 1;
        }
    }

    dc.SetBkMode(TRANSPARENT);
    const int n = scale.scaleEnd / scale.tickUnit;
    const double d = (double)rc.Width() / n;
    CString format;
    format.LoadString(scale.gigabytes ? IDS_KWF_LEVEL_GB : IDS_KWF_LEVEL_MB);
    for (int i = 0; i <= n; i++) {
        int x = (int)(bar.left + i * d);
        if (i % 5 != 0) {
            dc.MoveTo(x, bar.top + 2);
            dc.LineTo(x, bar.bottom - 2);
            continue;
        }
        // Long ticks are two pixels wide. The last one moves left because its x is the client
        // width, which is already outside the window.
        int x1 = i == n ? x - 1 : x, x2 = i == n ? x - 2 : x + 1;
        dc.MoveTo(x1, bar.top);
        dc.LineTo(x1, bar.bottom);
        dc.MoveTo(x2, bar.top);
        dc.LineTo(x2, bar.bottom);
        if (!labels)
            continue;
        CString text;
        int mb = i * scale.tickUnit;
        if (scale.gigabytes)
            text.Format(format, mb * 0.001);
        else
            text.Format(format, mb);
        // The end labels grow inwards, or the window edge would cut them off.
        UINT align = i == 0 ? TA_LEFT : i == n ? TA_RIGHT : TA_CENTER;
        dc.SetTextAlign(align | TA_TOP);
        dc.TextOut(x, bar.bottom, text);
    }
    dc.SelectObject(pOldFont);
}

BEGIN_MESSAGE_MAP(CKwfMediaLevelCtrl, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()
