// The UI kit's application-level pieces: the workspace (mixed into the application object)
// with its registry base and managers, the global manager pointers, the kit's resource
// handle and the clean-up that frees what the kit made.
#pragma once

#include <afxwin.h>

#include <map>

class CBCGPopupMenu;

// Popup menus registered by name; the loaded menus belong to the manager.
class CBCGContextMenuManager : public CObject {
public:
    CBCGContextMenuManager() = default;
    ~CBCGContextMenuManager() override;
    CBCGContextMenuManager(const CBCGContextMenuManager&) = delete;
    CBCGContextMenuManager& operator=(const CBCGContextMenuManager&) = delete;

    // Loads menu resource `uiMenuResId` from the kit's resource handle and files it under
    // `lpszName`. Adding an id again replaces the earlier menu. FALSE: no such resource.
    BOOL AddMenu(LPCSTR lpszName, UINT uiMenuResId);
    // The menu added with that id (the loaded menu; its first sub-menu is the popup), or null.
    HMENU GetMenuById(UINT nMenuResId) const;

    // Shows hmenuPopup's items as the kit's popup menu at the screen point (x is the right
    // edge when right-aligned) with pWndOwner receiving the commands; the shown popup (it
    // deletes itself when it closes), or null. The menu is copied: the handle stays the
    // caller's.
    CBCGPopupMenu* ShowPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bOwnMessage = FALSE,
                                 BOOL bAutoDestroy = TRUE, BOOL bRightAlign = FALSE);
    // The first popup of the menu added with that id, at the point.
    BOOL ShowPopupMenu(UINT uiMenuResId, const CPoint& point, CWnd* pWndOwner);

private:
    struct Entry {
        CString name;
        HMENU menu = nullptr;
    };
    std::map<UINT, Entry> m_menus;
};

// Keyboard accelerators the user changed; nothing is stored while nothing was changed.
class CBCGKeyboardManager : public CObject {
public:
    CBCGKeyboardManager() = default;
};

// Double-click commands of views; none registered by default.
class CBCGMouseManager : public CObject {
public:
    CBCGMouseManager() = default;
    // Label editor pieces: a view that takes double-click commands, by id and name.
    BOOL AddView(int iViewId, LPCSTR lpszViewName, UINT uiIconId = 0);
    CString GetViewName(int iViewId) const;
    int GetViewCount() const { return (int)m_views.size(); }

private:
    std::map<int, CString> m_views;
};

// Label editor pieces: a user tool (a program the user put into the tools menu).
class CBCGUserTool : public CObject {
    DECLARE_SERIAL(CBCGUserTool)
public:
    CString m_strLabel;
    CString m_strCommand;
    CString m_strArguments;
    CString m_strInitialDirectory;
    UINT m_uiCmdId = 0;
};

// The shell's name space (item lists, folders).
#include "BCGShellManager.h"

// The managers of the running program; null until the workspace initialises them and
// again after BCGCBCleanUp.
extern CBCGContextMenuManager* g_pContextMenuManager;
extern CBCGKeyboardManager* g_pKeyboardManager;
extern CBCGMouseManager* g_pMouseManager;
extern CBCGShellManager* g_pShellManager;

class CBCGWorkspace {
public:
    CBCGWorkspace() = default;
    virtual ~CBCGWorkspace() = default;

    // The registry section under the application's key where the kit keeps its state
    // (null or empty: "Workspace"). GetRegistryBase returns the section set.
    BOOL SetRegistryBase(LPCSTR lpszSectionName = nullptr);
    CString GetRegistryBase() const { return m_strRegSection; }

    // Each creates its manager once (a second call keeps the existing one); TRUE when the
    // manager exists afterwards.
    BOOL InitContextMenuManager();
    BOOL InitKeyboardManager();
    BOOL InitMouseManager();
    BOOL InitShellManager();

    CBCGContextMenuManager* GetContextMenuManager() const { return g_pContextMenuManager; }
    CBCGKeyboardManager* GetKeyboardManager() const { return g_pKeyboardManager; }
    CBCGMouseManager* GetMouseManager() const { return g_pMouseManager; }
    CBCGShellManager* GetShellManager() const { return g_pShellManager; }

    // Label editor pieces: user tools. uiCmdToolsDummy marks where the tools go in menus,
    // uiCmdFirst..uiCmdLast are their commands; none exist until the user adds one.
    BOOL EnableUserTools(UINT uiCmdToolsDummy, UINT uiCmdFirst, UINT uiCmdLast,
                         CRuntimeClass* pToolRTC = nullptr);
    BOOL IsUserToolsEnabled() const { return m_uiUserToolsDummy != 0; }
    UINT GetUserToolsDummy() const { return m_uiUserToolsDummy; }
    int GetUserToolCount() const { return 0; }

protected:
    CString m_strRegSection = "Workspace";
    UINT m_uiUserToolsDummy = 0;
    UINT m_uiUserToolFirst = 0;
    UINT m_uiUserToolLast = 0;
    CRuntimeClass* m_pUserToolRTC = nullptr;
};

// The module the kit loads its own resources (menus, toolbars, pictures) from; null (the
// default) means the program's resource handle.
void BCGCBSetResourceHandle(HINSTANCE hinstResDLL);
HINSTANCE BCGCBGetResourceHandle();

// Frees the managers, the current visual manager, the toolbar image collection and closes a
// shown popup menu.
// The kit can be initialised again afterwards.
void BCGCBCleanUp();

// The kit's push button; the theme flag says whether buttons draw with the system theme.
class CBCGButton : public CButton {
    DECLARE_DYNAMIC(CBCGButton)
public:
    static void EnableWinXPTheme(BOOL bEnable = TRUE) { s_bWinXPTheme = bEnable; }
    static BOOL IsWinXPThemeEnabled() { return s_bWinXPTheme; }

    // Label editor pieces: the face colour. Once set, the button draws itself with a face
    // of that colour (its text in a contrasting colour); (COLORREF)-1 gives the system face back.
    void SetFaceColor(COLORREF crFace, BOOL bRedraw = TRUE);
    COLORREF GetFaceColor() const { return m_clrFace; }
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

private:
    COLORREF m_clrFace = (COLORREF)-1;
    static BOOL s_bWinXPTheme;
};
