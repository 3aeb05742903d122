// Tool tips of a window (EnableToolTips, OnToolHitTest, FilterToolTipMessage,
// CancelToolTips) and the tool-rectangle members of CToolTipCtrl.
#include "afxwin.h"

#include <cstdlib>

namespace {
// One tool tip per thread, shown for the window whose tool is under the mouse.
struct ToolTipState {
    // Owned by this state; dropTip deletes it.
    CToolTipCtrl* pTip = nullptr;
    HWND hWndOwner = nullptr;  // window the tool tip was made for
    HWND hWndLast = nullptr;   // window of the current tool
    // Result of the last hit test, with -1 meaning that no tool is registered in the control.
    INT_PTR nLastHit = -1;
    // Copy of the registered tool, needed to name it again in TTM_DELTOOLA and to compare it with
    // the next hit.
    TTTOOLINFOA tiLast{};
};
thread_local ToolTipState t_tip;

void dropTip()
{
    if (t_tip.pTip) {
        // The window may already be gone along with its owner, while the C++ object still has to
        // be deleted.
        if (::IsWindow(t_tip.pTip->m_hWnd))
            t_tip.pTip->DestroyWindow();
        delete t_tip.pTip;
    }
    t_tip = ToolTipState{};
}

// Unregisters the current tool but keeps the control for the next one. Calling it without a tool
// does no harm.
void deleteLastTool()
{
    if (t_tip.pTip && t_tip.nLastHit != -1 && ::IsWindow(t_tip.pTip->m_hWnd))
        t_tip.pTip->SendMessage(TTM_DELTOOLA, 0, (LPARAM)&t_tip.tiLast);
    t_tip.nLastHit = -1;
    t_tip.hWndLast = nullptr;
    t_tip.tiLast = TTTOOLINFOA{};
}

bool isMouseMessage(UINT m)
{
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}
}  // namespace

// Enabling only sets the flag; the control is created by the first mouse message that reaches
// FilterToolTipMessage.
BOOL CWnd::EnableToolTips(BOOL bEnable)
{
    if (!bEnable) {
        if (t_tip.hWndLast && (t_tip.hWndLast == m_hWnd || ::IsChild(m_hWnd, t_tip.hWndLast)))
            CancelToolTips();
        if (t_tip.hWndOwner == m_hWnd)
            dropTip();
        m_nFlags &= ~WF_TOOLTIPS;
        return TRUE;
    }
    m_nFlags |= WF_TOOLTIPS;
    return TRUE;
}

// Treats each direct child window as a tool and returns its control id. A return of -1 means no
// tool, so a child with that id gets no tip.
INT_PTR CWnd::OnToolHitTest(CPoint point, TTTOOLINFOA* pTI) const
{
    HWND hChild = ::ChildWindowFromPointEx(m_hWnd, point, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
    if (!hChild || hChild == m_hWnd)
        return -1;
    if (pTI) {
        pTI->hwnd = m_hWnd;
        pTI->uId = (UINT_PTR)hChild;
        pTI->uFlags |= TTF_IDISHWND;
        // The text is asked for when the tip is about to show.
        pTI->lpszText = LPSTR_TEXTCALLBACKA;
    }
    return ::GetDlgCtrlID(hChild);
}

void PASCAL CWnd::CancelToolTips(BOOL bKeys)
{
    if (t_tip.pTip && ::IsWindow(t_tip.pTip->m_hWnd)) {
        t_tip.pTip->SendMessage(TTM_POP);
        // Pressing a key ends the tip until the mouse finds a tool again.
        if (bKeys)
            deleteLastTool();
    }
}

void CWnd::FilterToolTipMessage(MSG* pMsg)
{
    UINT m = pMsg->message;
    // Keys are handled before the flag is tested, so typing ends the thread's tip even in a window
    // without tool tips.
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
        CancelToolTips(TRUE);
        return;
    }
    if (!isMouseMessage(m) || !(m_nFlags & WF_TOOLTIPS))
        return;
    // The tool tip goes when its window did (owned pop-ups go with their owner).
    if (t_tip.pTip && (!::IsWindow(t_tip.pTip->m_hWnd) || t_tip.hWndOwner != m_hWnd)) {
        deleteLastTool();
        dropTip();
    }
    if (!t_tip.pTip) {
        CToolTipCtrl* pTip = new CToolTipCtrl;
        if (!pTip->Create(this, TTS_ALWAYSTIP)) {
            delete pTip;
            // Nothing is stored on failure, so the next mouse message tries again.
            return;
        }
        t_tip.pTip = pTip;
        t_tip.hWndOwner = m_hWnd;
        pTip->SendMessage(TTM_ACTIVATE, TRUE);
    }

    CPoint pt(pMsg->pt);
    ::ScreenToClient(m_hWnd, &pt);
    TTTOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    CRect client;
    ::GetClientRect(m_hWnd, &client);
    // A point outside the client area, as with title bar messages, counts as no tool.
    INT_PTR nHit = client.PtInRect(pt) ? OnToolHitTest(pt, &ti) : -1;

    // The id alone is not enough, since two controls may share one; the window and uId must match
    // as well.
    bool same = nHit == t_tip.nLastHit && nHit != -1 && ti.hwnd == t_tip.tiLast.hwnd && ti.uId == t_tip.tiLast.uId;
    if (!same) {
        if (t_tip.nLastHit != -1)
            t_tip.pTip->SendMessage(TTM_POP);
        deleteLastTool();
        if (nHit != -1) {
            if (!ti.hwnd)
                ti.hwnd = m_hWnd;
            // A rectangle tool that names no area covers the whole client area.
            if (!(ti.uFlags & TTF_IDISHWND) && ::IsRectEmpty(&ti.rect))
                ti.rect = client;
            if (IS_INTRESOURCE(ti.lpszText) && ti.lpszText != LPSTR_TEXTCALLBACKA && !ti.hinst)
                ti.hinst = AfxGetResourceHandle();
            // Real text from OnToolHitTest must come from malloc, because it is released here once
            // the control has the tool.
            LPSTR owned = ti.lpszText != LPSTR_TEXTCALLBACKA && !IS_INTRESOURCE(ti.lpszText) ? ti.lpszText : nullptr;
            // Mouse messages are relayed by hand below; a subclassing control would see them
            // twice.
            ti.uFlags &= ~TTF_SUBCLASS;
            t_tip.pTip->SendMessage(TTM_ADDTOOLA, 0, (LPARAM)&ti);
            // The control keeps its own copy of a text.
            if (owned) {
                std::free(owned);
                ti.lpszText = LPSTR_TEXTCALLBACKA;
            }
            t_tip.nLastHit = nHit;
            t_tip.hWndLast = ti.hwnd;
            t_tip.tiLast = ti;
            // The text may just have been freed, so the saved copy must not keep a pointer to it.
            t_tip.tiLast.lpszText = nullptr;
        }
    }
    if (t_tip.nLastHit == -1)
        return;
    // Relayed as a message of the tool's window, in its coordinates.
    MSG relay = *pMsg;
    HWND hTool = (t_tip.tiLast.uFlags & TTF_IDISHWND) ? (HWND)t_tip.tiLast.uId : t_tip.tiLast.hwnd;
    CPoint rp(pMsg->pt);
    ::ScreenToClient(hTool, &rp);
    relay.hwnd = hTool;
    // Client mouse messages carry client coordinates and must be converted for the tool's window.
    // Nonclient ones carry screen coordinates and stay as they are.
    if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST)
        relay.lParam = MAKELPARAM(rp.x, rp.y);
    t_tip.pTip->SendMessage(TTM_RELAYEVENT, 0, (LPARAM)&relay);
}

// ---- CToolTipCtrl -------------------------------------------------------------------------
void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect)
{
    TTTOOLINFOA ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    if (lpRect)
        ti.rect = *lpRect;
    SendMessage(TTM_NEWTOOLRECTA, 0, (LPARAM)&ti);
}

BOOL CToolTipCtrl::GetToolInfo(TTTOOLINFOA& ToolInfo, CWnd* pWnd, UINT_PTR nIDTool) const
{
    FillInToolInfo(ToolInfo, pWnd, nIDTool);
    // Without a buffer the control returns the tool's data but not its text.
    ToolInfo.lpszText = nullptr;
    return (BOOL)SendMessage(TTM_GETTOOLINFOA, 0, (LPARAM)&ToolInfo);
}

BOOL CToolTipCtrl::HitTest(CWnd* pWnd, CPoint pt, LPTTTOOLINFOA lpToolInfo) const
{
    TTHITTESTINFOA hti{};
    hti.hwnd = pWnd ? pWnd->m_hWnd : nullptr;
    hti.pt = pt;
    hti.ti.cbSize = sizeof hti.ti;
    BOOL b = (BOOL)SendMessage(TTM_HITTESTA, 0, (LPARAM)&hti);
    // The caller's structure is written only on a hit.
    if (b && lpToolInfo)
        *lpToolInfo = hti.ti;
    return b;
}
