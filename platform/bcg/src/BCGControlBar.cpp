/*
 * Registers the bar, header and tasks pane classes with MFC's runtime type checks, and derives a
 * bar's orientation from its client area, a square counting as horizontal.
 */
#include "BCGHeaderCtrl.h"
#include "BCGTasksPane.h"
#include "BCGToolBar.h"

IMPLEMENT_DYNAMIC(CBCGControlBar, CWnd)
IMPLEMENT_DYNAMIC(CBCGToolBar, CBCGControlBar)
IMPLEMENT_DYNAMIC(CBCGPopupMenuBar, CBCGToolBar)
IMPLEMENT_DYNAMIC(CBCGHeaderCtrl, CHeaderCtrl)
IMPLEMENT_DYNAMIC(CBCGTasksPane, CWnd)

BOOL CBCGControlBar::IsVertical() const
{
    if (!m_hWnd)
        return FALSE;
    CRect rc;
    GetClientRect(&rc);
    return rc.Height() > rc.Width();
}
