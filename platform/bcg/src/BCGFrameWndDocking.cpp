// The kit's frame: docking as a stacked layout, user toolbars, the toolbar menu and the
// bars' visibility in the application's profile.
#include <cstdio>

#include "BCGFrameWnd.h"
#include "BCGMenuBar.h"
#include "BCGToolBar.h"
#include "BCGWorkspace.h"

// The number is assigned at run time, so a message map has to use ON_REGISTERED_MESSAGE for it,
// not ON_MESSAGE with a constant.
UINT BCGM_TOOLBARMENU = ::RegisterWindowMessageA("BCGM_TOOLBARMENU");

// Docking here means setting the bar's side bits, placing it in the z-order and laying the frame
// out again. The two unnamed arguments, side and rectangle, have no effect.
void CBCGFrameWnd::DockControlBar(CBCGControlBar* pBar, UINT, LPCRECT)
{
    if (!pBar || !pBar->GetSafeHwnd())
        return;
    // The bar keeps the side it was made for when the frame and the bar allow it, else the
    // first side both allow.
    const DWORD allowed = m_dwDockStyle & pBar->GetEnabledAlignment();
    DWORD side = pBar->GetBarStyle() & CBRS_ALIGN_ANY;
    // A bar made for the left in a frame that allows top and bottom moves to the top. If nothing
    // is allowed, the style stays as it was, yet the bar is still ordered and laid out.
    if (!(side & allowed)) {
        for (DWORD s : {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT})
            if (allowed & s) {
                side = s;
                break;
            }
    }
    if (side && allowed)
        pBar->SetBarStyle((pBar->GetBarStyle() & ~CBRS_ALIGN_ANY) | side);
    // The layout goes through the children from the top of the z-order: the bar follows the
    // one docked before it (the first docked goes first).
    if (m_hwndLastDocked != pBar->m_hWnd)
        ::SetWindowPos(pBar->m_hWnd, m_hwndLastDocked && ::IsWindow(m_hwndLastDocked) ? m_hwndLastDocked : HWND_TOP, 0, 0,
                       0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The next docked bar is inserted behind this one, so the order of the DockControlBar calls
    // becomes the layout order. A handle whose window is gone makes the next bar start at the top
    // again.
    m_hwndLastDocked = pBar->m_hWnd;
    RecalcLayout();
}

void CBCGFrameWnd::ShowControlBar(CBCGControlBar* pBar, BOOL bShow, BOOL, BOOL)
{
    if (!pBar || !pBar->GetSafeHwnd())
        return;
    pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
    RecalcLayout();
}

// Stores the control ID range, both ends included, that GetUserBarByIndex searches. A first ID of
// 0 is accepted here but reads there as not set up.
BOOL CBCGFrameWnd::InitUserToobars(LPCSTR, UINT uiUserToolbarFirstID, UINT uiUserToolbarLastID)
{
    if (uiUserToolbarLastID < uiUserToolbarFirstID)
        return FALSE;
    m_uiUserToolbarFirst = uiUserToolbarFirstID;
    m_uiUserToolbarLast = uiUserToolbarLastID;
    return TRUE;
}

CBCGToolBar* CBCGFrameWnd::GetUserBarByIndex(int iIndex) const
{
    // With a range of 100 to 109, index 9 finds control 109 and index 10 returns null.
    if (iIndex < 0 || !m_uiUserToolbarFirst || m_uiUserToolbarFirst + (UINT)iIndex > m_uiUserToolbarLast || !m_hWnd)
        return nullptr;
    CWnd* p = CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, (int)(m_uiUserToolbarFirst + (UINT)iIndex)));
    return p && p->IsKindOf(RUNTIME_CLASS(CBCGToolBar)) ? static_cast<CBCGToolBar*>(p) : nullptr;
}

// The menu IDs are a range of their own, mapped to user bars by position. With uiFirst 500, item
// 502 stands for index 2, whatever that bar's control ID is. Missing bars are skipped without
// shifting the later IDs.
void CBCGFrameWnd::SetupToolbarMenu(CMenu& menu, UINT uiFirst, UINT uiLast)
{
    if (!menu.m_hMenu)
        return;
    for (UINT id = uiFirst; id <= uiLast; ++id) {
        CBCGToolBar* bar = GetUserBarByIndex((int)(id - uiFirst));
        if (!bar)
            continue;
        // Titles longer than 127 characters are cut to fit, terminator included.
        char title[128] = {};
        ::GetWindowTextA(bar->m_hWnd, title, sizeof title);
        ::AppendMenuA(menu.m_hMenu, MF_STRING, id, title);
    }
}

void CBCGFrameWnd::OnContextMenu(CWnd* pWnd, CPoint point)
{
    // A right click on one of the frame's bars asks the frame for the toolbar menu.
    if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CBCGControlBar)) && ::GetParent(pWnd->m_hWnd) == m_hWnd) {
        // The coordinates are packed into 16 bits each, so the receiver has to extract them as
        // signed values; screens left of or above the primary one give negative positions.
        SendMessage(BCGM_TOOLBARMENU, (WPARAM)pWnd->m_hWnd, MAKELPARAM(point.x, point.y));
        return;
    }
    Default();
}

BOOL CBCGFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // Alt key messages go to the menu bars before the base class, so a bar that takes one keeps it
    // from the frame's accelerators.
    if ((pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_SYSCHAR) && m_hWnd) {
        for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
            CWnd* p = CWnd::FromHandlePermanent(h);
            if (p && p->IsKindOf(RUNTIME_CLASS(CBCGMenuBar)) && static_cast<CBCGMenuBar*>(p)->TranslateFrameMessage(pMsg))
                return TRUE;
        }
    }
    return CFrameWnd::PreTranslateMessage(pMsg);
}

namespace {
// Loading and saving must build the same key: base "Main" and ID 7 give "Main-Bar7", a null or
// empty base "Workspace-Bar7".
CString BarSection(LPCSTR base, UINT id)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "-Bar%u", id);
    return CString(base && *base ? base : "Workspace") + buf;
}
}  // namespace

void CBCGFrameWnd::LoadBarState(LPCSTR lpszProfileName)
{
    CWinApp* app = AfxGetApp();
    if (!app || !m_hWnd)
        return;
    BOOL changed = FALSE;
    for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        CWnd* p = CWnd::FromHandlePermanent(h);
        if (!p || !p->IsKindOf(RUNTIME_CLASS(CBCGControlBar)))
            continue;
        const UINT id = (UINT)::GetDlgCtrlID(h);
        // The default of -1 tells a bar with no saved state from one saved as hidden (0); such a
        // bar keeps its current visibility.
        const int visible = (int)app->GetProfileInt(BarSection(lpszProfileName, id), "Visible", -1);
        if (visible == -1)
            continue;
        p->ShowWindow(visible ? SW_SHOWNOACTIVATE : SW_HIDE);
        changed = TRUE;
    }
    if (changed)
        RecalcLayout();
}

void CBCGFrameWnd::SaveBarState(LPCSTR lpszProfileName) const
{
    CWinApp* app = AfxGetApp();
    if (!app || !m_hWnd)
        return;
    for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        CWnd* p = CWnd::FromHandlePermanent(h);
        if (!p || !p->IsKindOf(RUNTIME_CLASS(CBCGControlBar)))
            continue;
        // The bar's own style bit is read because IsWindowVisible also depends on the parents and
        // would report each bar as hidden while the frame is hidden.
        app->WriteProfileInt(BarSection(lpszProfileName, (UINT)::GetDlgCtrlID(h)), "Visible",
                             (::GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE) ? 1 : 0);
    }
}

// ---- toolbar switches and basic commands -------------------------------------------------------
BOOL CBCGToolBar::m_bAltCustomization = FALSE;
BOOL CBCGToolbarComboBoxButton::s_bFlat = FALSE;

namespace {
// The list is built on first use, so static initialisers elsewhere can call in regardless of their
// order.
CList<UINT, UINT>& BasicCommands()
{
    static CList<UINT, UINT> list;
    return list;
}
}  // namespace

void CBCGToolBar::SetBasicCommands(const CList<UINT, UINT>& lstCommands)
{
    // The new list replaces the old one entirely; an empty list leaves no basic commands.
    BasicCommands().RemoveAll();
    for (POSITION pos = lstCommands.GetHeadPosition(); pos;)
        BasicCommands().AddTail(lstCommands.GetNext(pos));
}

BOOL CBCGToolBar::IsBasicCommand(UINT uiCmd)
{
    return BasicCommands().Find(uiCmd) != nullptr;
}

// ---- user tools and views of the mouse manager -------------------------------------------------
IMPLEMENT_SERIAL(CBCGUserTool, CObject, 1)

BOOL CBCGWorkspace::EnableUserTools(UINT uiCmdToolsDummy, UINT uiCmdFirst, UINT uiCmdLast, CRuntimeClass* pToolRTC)
{
    // The checks come before any assignment, so a refused call leaves an earlier setup untouched.
    if (uiCmdLast < uiCmdFirst || !uiCmdToolsDummy)
        return FALSE;
    m_uiUserToolsDummy = uiCmdToolsDummy;
    m_uiUserToolFirst = uiCmdFirst;
    m_uiUserToolLast = uiCmdLast;
    m_pUserToolRTC = pToolRTC ? pToolRTC : RUNTIME_CLASS(CBCGUserTool);
    return TRUE;
}

BOOL CBCGMouseManager::AddView(int iViewId, LPCSTR lpszViewName, UINT)
{
    // An ID that is already registered keeps its first name, and the call returns FALSE.
    if (!lpszViewName || m_views.count(iViewId))
        return FALSE;
    m_views[iViewId] = lpszViewName;
    return TRUE;
}

CString CBCGMouseManager::GetViewName(int iViewId) const
{
    auto it = m_views.find(iViewId);
    // An unknown ID gives an empty string, which looks the same as a view registered under an
    // empty name.
    return it == m_views.end() ? CString() : it->second;
}
