/*
 * Draws splitters in the flat colours of globalData, borders as a one-colour frame and other parts
 * as a plain fill; calls without a device context go to the MFC base.
 */
#include "BCGSplitterWnd.h"

#include "BCGGlobals.h"

IMPLEMENT_DYNAMIC(CBCGSplitterWnd, CSplitterWnd)

CBCGSplitterWnd::CBCGSplitterWnd() = default;
CBCGSplitterWnd::~CBCGSplitterWnd() = default;

void CBCGSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect)
{
    if (!pDC) {
        CSplitterWnd::OnDrawSplitter(pDC, nType, rect);
        return;
    }
    if (nType == splitBorder) {
        pDC->Draw3dRect(&rect, globalData.clrBarShadow, globalData.clrBarShadow);
        return;
    }
    pDC->FillSolidRect(&rect, globalData.clrBarFace);
}
