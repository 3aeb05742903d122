// Window placement in the profile, and the application's special folders.
#include "KWFWindowPlacement.h"
#include "KWFApp.h"
#include "KWFFileTool.h"
#include "KWFSharedMem.h"

#include <afxwin.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace {

constexpr UINT kNotRead = 0xBAADF00D;

// The ten values in the order they are written and read.
int* FieldOf(WINDOWPLACEMENT& wp, int index)
{
    // This order must stay in step with kValueNames, because both are indexed by the same loop
    // counter. It is not the memory order of RECT: index 7 is right and index 8 is top. Index 9,
    // like any other value, falls to the default and yields bottom.
    switch (index) {
    case 0: return (int*)&wp.showCmd;
    case 1: return (int*)&wp.flags;
    case 2: return (int*)&wp.ptMinPosition.x;
    case 3: return (int*)&wp.ptMinPosition.y;
    case 4: return (int*)&wp.ptMaxPosition.x;
    case 5: return (int*)&wp.ptMaxPosition.y;
    case 6: return (int*)&wp.rcNormalPosition.left;
    case 7: return (int*)&wp.rcNormalPosition.right;
    case 8: return (int*)&wp.rcNormalPosition.top;
    default: return (int*)&wp.rcNormalPosition.bottom;
    }
}

// These names are the stored format. Renaming one makes ReadWindowPlacement miss values written
// earlier and keep the field's default instead.
const char* const kValueNames[10] = {
    "wp.showCmd", "wp.flags", "wp.ptMinPosition.x", "wp.ptMinPosition.y", "wp.ptMaxPosition.x",
    "wp.ptMaxPosition.y", "wp.left", "wp.right", "wp.top", "wp.bottom",
};

// The application's title for data folders: the framework application's title, else its
// own name, else the profile name.
CString AppTitle()
{
    if (CKWFWinAppBase* base = KwfGetAppBase())
        if (!base->GetAppTitle().IsEmpty())
            return base->GetAppTitle();
    CWinApp* app = AfxGetApp();
    if (app && app->m_pszAppName && *app->m_pszAppName)
        return CString(app->m_pszAppName);
    if (app && app->m_pszProfileName)
        return CString(app->m_pszProfileName);
    // With no title at all, GetAppSpecialFolder leaves that folder level out of the path.
    return CString();
}

// A null registry key becomes an empty string, which callers treat as "no such folder level".
CString AppRegistryKey()
{
    CWinApp* app = AfxGetApp();
    return (app && app->m_pszRegistryKey) ? CString(app->m_pszRegistryKey) : CString();
}

// Settings are kept per user unless the application's start-up probes say otherwise.
bool UserMode()
{
    // Without a framework application object there is nothing to ask, so the per-user choice
    // holds.
    CKWFWinAppBase* app = KwfGetAppBase();
    return !app || app->IsUserMode();
}

// GetUserDataFilePath appends the file name straight to this result and adds no separator of its
// own.
CString ProgramFolder()
{
    CString image = GetProcessImagePath();
    if (image.IsEmpty()) {
        char path[MAX_PATH] = "";
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        image = path;
    }
    return GetPathPart(image, 3);
}

} // namespace

void InitWindowPlacement(WINDOWPLACEMENT& placement)
{
    ZeroMemory(&placement, sizeof placement);
    placement.length = sizeof placement;
    // The marker survives ReadWindowPlacement when the profile has no such value, since each field
    // is passed in as its own default. A caller can therefore tell a missing entry from a stored
    // one.
    placement.flags = kNotRead;
    placement.showCmd = kNotRead;
}

BOOL GetWndPlacement(WINDOWPLACEMENT& placement, HWND window)
{
    // GetWindowPlacement needs the structure's length set before the call.
    placement.length = sizeof placement;
    return GetWindowPlacement(window, &placement);
}

bool WriteWindowPlacement(LPCSTR section, const WINDOWPLACEMENT& placement)
{
    CWinApp* app = AfxGetApp();
    if (!app || !section)
        return false;
    // FieldOf hands out writable pointers, so the const argument is copied first.
    WINDOWPLACEMENT wp = placement;
    bool ok = true;
    // The write stands before "&& ok", so a failed value does not stop the remaining ones from
    // being written, while the result still turns false.
    for (int i = 0; i < 10; ++i)
        ok = app->WriteProfileInt(section, kValueNames[i], *FieldOf(wp, i)) && ok;
    return ok;
}

void ReadWindowPlacement(LPCSTR section, WINDOWPLACEMENT& placement)
{
    CWinApp* app = AfxGetApp();
    if (!app || !section)
        return;
    for (int i = 0; i < 10; ++i) {
        int* field = FieldOf(placement, i);
        *field = (int)app->GetProfileInt(section, kValueNames[i], *field);
    }
}

BOOL SetWindowPlacementOnScreen(const WINDOWPLACEMENT& placement, HWND window)
{
    // Applied only while its normal rectangle is still on the primary screen: a placement
    // left on a monitor that was removed (or an empty one) is not applied at all.
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT both;
    // Any overlap is enough. On a 1920 x 1080 screen a window from x = 1900 to 2500 is applied,
    // while one from 1920 to 2500 only touches the edge and is not.
    if (!IntersectRect(&both, &placement.rcNormalPosition, &screen))
        return 0;
    WINDOWPLACEMENT wp = placement;
    wp.length = sizeof wp;
    return SetWindowPlacement(window, &wp);
}

BOOL RestoreWindowPlacement(WINDOWPLACEMENT& placement, HWND window, LPCSTR section)
{
    // The current placement has to come first because it supplies the defaults for values the
    // profile lacks. With a null section nothing is read, and the window's own placement is
    // applied again.
    GetWndPlacement(placement, window);
    ReadWindowPlacement(section, placement);
    return SetWindowPlacementOnScreen(placement, window);
}

CString GetAppSpecialFolder(int csidl, bool create, bool withPublisherFolder)
{
    char buffer[MAX_PATH] = "";
    if (FAILED(CKWFFileTool::GetFolderPath(nullptr, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr, 0, buffer)) ||
        !buffer[0])
        return CString();
    CString path = buffer;
    // A drive root such as "D:\" already ends in a backslash; other folders usually do not.
    if (path.Right(1) != "\\")
        path += "\\";
    CString key = AppRegistryKey();
    if (withPublisherFolder && !key.IsEmpty())
        path += key + "\\";
    CString title = AppTitle();
    if (!title.IsEmpty())
        path += title + "\\";
    // CSIDL_FLAG_CREATE covers only the shell folder itself, so the levels added below it are
    // created here.
    if (create)
        CKWFFileTool::CreateDirectoryPath(path);
    return path;
}

CString GetSpecialFolderByKind(int kind, bool create, LPCSTR subfolder)
{
    static const int kFolders[5] = {CSIDL_PERSONAL, CSIDL_COMMON_DOCUMENTS, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA,
                                    CSIDL_COMMON_APPDATA};
    // The check must precede the lookup, since kind directly indexes the five-entry table.
    if (kind < 0 || kind > 4)
        return CString();
    CString path = GetAppSpecialFolder(kFolders[kind], create, false);
    if (path.IsEmpty())
        return path;
    if (subfolder && *subfolder) {
        path += subfolder;
        if (path.Right(1) != "\\")
            path += "\\";
    }
    // GetAppSpecialFolder has created the path only down to the title; this adds the subfolder
    // levels.
    if (create)
        CKWFFileTool::CreateDirectoryPath(path);
    return path;
}

CString GetUserDataFilePath(LPCSTR fileName, bool copyIfMissing)
{
    CString name = fileName ? fileName : "";
    if (!UserMode())
        return ProgramFolder() + name;
    CString target = GetAppSpecialFolder(CSIDL_APPDATA, true, true) + name;
    // TRUE makes CopyFileA refuse to overwrite, so a user's file that appears in the meantime is
    // kept. The path is returned whether or not the copy worked, so callers must still cope with a
    // missing file.
    if (copyIfMissing && GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES)
        CopyFileA(ProgramFolder() + name, target, TRUE);
    return target;
}

// These five shortcuts leave out the registry key level. GetUserDataFilePath includes it, so when
// a key is set its files lie in a different folder from the one returned here.
CString GetAppDataFolder(bool create) { return GetAppSpecialFolder(CSIDL_APPDATA, create, false); }
CString GetLocalAppDataFolder(bool create) { return GetAppSpecialFolder(CSIDL_LOCAL_APPDATA, create, false); }
CString GetCommonAppDataFolder(bool create) { return GetAppSpecialFolder(CSIDL_COMMON_APPDATA, create, false); }
CString GetDocumentsAppFolder(bool create) { return GetAppSpecialFolder(CSIDL_PERSONAL, create, false); }
CString GetCommonDocumentsAppFolder(bool create) { return GetAppSpecialFolder(CSIDL_COMMON_DOCUMENTS, create, false); }
