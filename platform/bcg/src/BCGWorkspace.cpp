/*
 * Keeps the kit's global managers for context menus, keyboard, mouse and shell, and the module its
 * resources come from. The workspace's Init methods create a manager only when there is none, so
 * they can be called again, and BCGCBCleanUp deletes the managers and clears the pointers. AddMenu
 * loads from the resource handle, so a separate resource module must be set before it is called.
 */
#include "BCGWorkspace.h"

#include "BCGPopupMenu.h"
#include "BCGToolBar.h"
#include "BCGVisualManager.h"

CBCGContextMenuManager* g_pContextMenuManager = nullptr;
CBCGKeyboardManager* g_pKeyboardManager = nullptr;
CBCGMouseManager* g_pMouseManager = nullptr;
CBCGShellManager* g_pShellManager = nullptr;

namespace {
HINSTANCE s_hinstRes = nullptr;
}  // namespace

IMPLEMENT_DYNAMIC(CBCGButton, CButton)
BOOL CBCGButton::s_bWinXPTheme = FALSE;

// ---- context menu manager --------------------------------------------------------------
CBCGContextMenuManager::~CBCGContextMenuManager()
{
    for (auto& [id, e] : m_menus)
        if (e.menu)
            ::DestroyMenu(e.menu);
}

BOOL CBCGContextMenuManager::AddMenu(LPCSTR lpszName, UINT uiMenuResId)
{
    if (!lpszName || !*lpszName)
        return FALSE;
    HMENU menu = ::LoadMenuA(BCGCBGetResourceHandle(), MAKEINTRESOURCEA(uiMenuResId));
    if (!menu) {
        TRACE("AddMenu: menu %u not found (%lu)\n", uiMenuResId, ::GetLastError());
        return FALSE;
    }
    // The entry is touched only after the load has worked, so a failure keeps an earlier menu with
    // this id. On success the earlier menu is destroyed, and handles to it from GetMenuById become
    // invalid.
    Entry& e = m_menus[uiMenuResId];
    if (e.menu)
        ::DestroyMenu(e.menu);
    e.name = lpszName;
    e.menu = menu;
    return TRUE;
}

// The manager still owns the returned handle and destroys it, so callers must not. An unknown id
// gives null.
HMENU CBCGContextMenuManager::GetMenuById(UINT nMenuResId) const
{
    auto it = m_menus.find(nMenuResId);
    return it == m_menus.end() ? nullptr : it->second.menu;
}

// ---- workspace ---------------------------------------------------------------------------
BOOL CBCGWorkspace::SetRegistryBase(LPCSTR lpszSectionName)
{
    m_strRegSection = (lpszSectionName && *lpszSectionName) ? lpszSectionName : "Workspace";
    return TRUE;
}

BOOL CBCGWorkspace::InitContextMenuManager()
{
    if (!g_pContextMenuManager)
        g_pContextMenuManager = new CBCGContextMenuManager;
    return TRUE;
}

BOOL CBCGWorkspace::InitKeyboardManager()
{
    if (!g_pKeyboardManager)
        g_pKeyboardManager = new CBCGKeyboardManager;
    return TRUE;
}

BOOL CBCGWorkspace::InitMouseManager()
{
    if (!g_pMouseManager)
        g_pMouseManager = new CBCGMouseManager;
    return TRUE;
}

BOOL CBCGWorkspace::InitShellManager()
{
    if (!g_pShellManager)
        g_pShellManager = new CBCGShellManager;
    return TRUE;
}

// ---- kit-wide ----------------------------------------------------------------------------
void BCGCBSetResourceHandle(HINSTANCE hinstResDLL)
{
    s_hinstRes = hinstResDLL;
}

HINSTANCE BCGCBGetResourceHandle()
{
    return s_hinstRes ? s_hinstRes : AfxGetResourceHandle();
}

void BCGCBCleanUp()
{
    // An open menu is closed first, while the images and managers still exist. The cleared
    // pointers let the Init methods build new managers afterwards.
    if (CBCGPopupMenu* pMenu = CBCGPopupMenu::GetActiveMenu())
        pMenu->DestroyWindow();
    CBCGToolBar::CleanUpImages();
    delete g_pContextMenuManager;
    g_pContextMenuManager = nullptr;
    delete g_pKeyboardManager;
    g_pKeyboardManager = nullptr;
    delete g_pMouseManager;
    g_pMouseManager = nullptr;
    delete g_pShellManager;
    g_pShellManager = nullptr;
    CBCGVisualManager::DestroyInstance();
}
