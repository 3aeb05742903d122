/*
 * Makes both classes creatable at run time; the view only paints its client area white.
 */
#include "AppStandIns.h"

IMPLEMENT_DYNCREATE(CPlakdorStandInView, CView)
IMPLEMENT_DYNCREATE(CPlakdorStandInDoc, CDocument)

void CPlakdorStandInView::OnDraw(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    ::FillRect(pDC->m_hDC, &rc, (HBRUSH)::GetStockObject(WHITE_BRUSH));
}
