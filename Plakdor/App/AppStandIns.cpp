#include "AppStandIns.h"

#include "PlakdorApp.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CPlakdorStandInView, CView)
IMPLEMENT_DYNCREATE(CPlakdorStandInDoc, CDocument)

BEGIN_MESSAGE_MAP(CPlakdorStandInView, CView)
    ON_COMMAND(ID_HELP_CONTENTS, OnHelpContents)
END_MESSAGE_MAP()

void CPlakdorStandInView::OnDraw(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    ::FillRect(pDC->m_hDC, &rc, (HBRUSH)::GetStockObject(WHITE_BRUSH));
}

void CPlakdorStandInView::OnHelpContents()
{
    CWnd* main = AfxGetMainWnd();
    PlakdorOpenHelp(main ? main->GetSafeHwnd() : nullptr);
}
