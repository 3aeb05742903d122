/*
 * Extends the MFC frame's command routing and closing. A command the standard route leaves
 * unhandled is offered to the child bars in z-order until one takes it, and closing destroys the
 * frame's active popup menu before the base handler runs.
 */
#include "BCGFrameWnd.h"

#include "BCGPopupMenu.h"
#include "BCGToolBar.h"

IMPLEMENT_DYNCREATE(CBCGFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CBCGFrameWnd, CFrameWnd)
    ON_WM_CLOSE()
    ON_WM_CONTEXTMENU()  // label editor pieces: the toolbar menu
END_MESSAGE_MAP()

BOOL CBCGFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (!m_hWnd)
        return FALSE;
    // FromHandlePermanent creates no temporary wrappers, so children without a lasting C++ object
    // are passed over.
    for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        CWnd* pChild = CWnd::FromHandlePermanent(h);
        if (pChild && pChild->IsKindOf(RUNTIME_CLASS(CBCGControlBar)) &&
            pChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    }
    return FALSE;
}

void CBCGFrameWnd::OnClose()
{
    // A popup menu shown for this frame (or a window in it) goes first.
    if (CBCGPopupMenu* pMenu = CBCGPopupMenu::GetActiveMenu()) {
        HWND hOwner = pMenu->GetOwnerHwnd();
        if (hOwner && (hOwner == m_hWnd || ::IsChild(m_hWnd, hOwner)))
            pMenu->DestroyWindow();
    }
    CFrameWnd::OnClose();
}
