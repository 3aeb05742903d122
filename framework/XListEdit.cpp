#include "XListEdit.h"

IMPLEMENT_DYNCREATE(CXListEdit, CEdit)

BEGIN_MESSAGE_MAP(CXListEdit, CEdit)
    ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

void CXListEdit::OnWindowPosChanging(WINDOWPOS* lpwndpos)
{
    lpwndpos->x = m_x;
    lpwndpos->y = m_y;
    lpwndpos->cx = m_cx;
    lpwndpos->cy = m_cy;
    // A request that only resizes (or only moves) would otherwise keep the other half.
    lpwndpos->flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
    Default();
}
