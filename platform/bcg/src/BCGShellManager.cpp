/*
 * Measures, copies, joins and cuts shell item id lists, and finds the system icon index of a
 * folder. An id list is a run of records, each beginning with its own byte length, closed by a
 * zero USHORT, and the list functions walk it by those lengths. Lists handed out are new blocks
 * from the COM task allocator that the caller owns and gives back through FreeItem. GetItemIcon
 * asks IsPlainFolder whether a folder may share an icon, and that checks the SpecialFolders set;
 * the set and the shared indices stay in members, so later calls skip those shell queries.
 */
#include "BCGShellManager.h"

#include <shlwapi.h>

#include <cstring>

namespace {

// cb counts the whole record, its own field included. Callers must stop at cb == 0, where this
// would return the same address again.
const SHITEMID* NextId(const SHITEMID* p)
{
    return reinterpret_cast<const SHITEMID*>(reinterpret_cast<const BYTE*>(p) + p->cb);
}

}  // namespace

// Null and the empty list of the desktop both count 0.
UINT CBCGShellManager::GetItemCount(LPCITEMIDLIST pidl)
{
    if (!pidl)
        return 0;
    UINT n = 0;
    for (const SHITEMID* p = &pidl->mkid; p->cb; p = NextId(p))
        ++n;
    return n;
}

// Bytes of the list with its terminator: ids of 20 and 30 bytes give 2 + 20 + 30 = 52. An empty
// list takes 2 bytes, null gives 0.
UINT CBCGShellManager::GetItemSize(LPCITEMIDLIST pidl)
{
    if (!pidl)
        return 0;
    UINT size = sizeof(USHORT);
    for (const SHITEMID* p = &pidl->mkid; p->cb; p = NextId(p))
        size += p->cb;
    return size;
}

void CBCGShellManager::FreeItem(LPITEMIDLIST pidl)
{
    if (pidl)
        ::CoTaskMemFree(pidl);
}

LPITEMIDLIST CBCGShellManager::CopyItem(LPCITEMIDLIST pidlSource)
{
    if (!pidlSource)
        return nullptr;
    UINT cb = GetItemSize(pidlSource);
    auto* pidl = static_cast<LPITEMIDLIST>(::CoTaskMemAlloc(cb));
    if (pidl)
        std::memcpy(pidl, pidlSource, cb);
    return pidl;
}

LPITEMIDLIST CBCGShellManager::ConcatenateItem(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2)
{
    if (!pidl1)
        return CopyItem(pidl2);
    if (!pidl2)
        return CopyItem(pidl1);
    // The first list drops its terminator and the second brings its own: lists of 52 and 22 bytes
    // make 50 + 22 = 72.
    UINT cb1 = GetItemSize(pidl1) - sizeof(USHORT);
    UINT cb2 = GetItemSize(pidl2);
    auto* pidl = static_cast<BYTE*>(::CoTaskMemAlloc(cb1 + cb2));
    if (!pidl)
        return nullptr;
    std::memcpy(pidl, pidl1, cb1);
    std::memcpy(pidl + cb1, pidl2, cb2);
    return reinterpret_cast<LPITEMIDLIST>(pidl);
}

// Returns the number of ids in the parent, or -1 for a null or empty list or a failed allocation,
// with lpidlParent null. A list of one id gives 0 and an empty list, the desktop, which the caller
// must still free.
int CBCGShellManager::GetParentItem(LPCITEMIDLIST lpidl, LPITEMIDLIST& lpidlParent)
{
    lpidlParent = nullptr;
    UINT n = GetItemCount(lpidl);
    if (n == 0)
        return -1;
    // The parent is the first n - 1 ids.
    UINT cb = 0;
    const SHITEMID* p = &lpidl->mkid;
    for (UINT i = 0; i + 1 < n; ++i) {
        cb += p->cb;
        p = NextId(p);
    }
    auto* pidl = static_cast<BYTE*>(::CoTaskMemAlloc(cb + sizeof(USHORT)));
    if (!pidl)
        return -1;
    std::memcpy(pidl, lpidl, cb);
    pidl[cb] = pidl[cb + 1] = 0;
    lpidlParent = reinterpret_cast<LPITEMIDLIST>(pidl);
    return static_cast<int>(n - 1);
}

HRESULT CBCGShellManager::ItemFromPath(LPCSTR lpszPath, LPITEMIDLIST& pidl)
{
    pidl = nullptr;
    if (!lpszPath || !*lpszPath)
        return E_INVALIDARG;
    WCHAR wide[MAX_PATH * 2];
    // The buffer holds 520 characters with the terminator; a longer path fails the conversion and
    // is refused here, not cut.
    if (!::MultiByteToWideChar(CP_ACP, 0, lpszPath, -1, wide, (int)(sizeof(wide) / sizeof(wide[0]))))
        return E_INVALIDARG;
    IShellFolder* desktop = nullptr;
    HRESULT hr = ::SHGetDesktopFolder(&desktop);
    if (FAILED(hr))
        return hr;
    ULONG eaten = 0;
    hr = desktop->ParseDisplayName(nullptr, nullptr, wide, &eaten, &pidl, nullptr);
    desktop->Release();
    if (FAILED(hr))
        pidl = nullptr;
    return hr;
}

const std::set<std::string>& CBCGShellManager::SpecialFolders()
{
    if (m_bSpecialFoldersRead)
        return m_specialFolders;
    // Set before the loop, so the folders are asked for once only: one that fails now or moves
    // later is not looked up again.
    m_bSpecialFoldersRead = TRUE;
    for (int csidl = 0; csidl < 0x40; ++csidl) {
        char path[MAX_PATH] = "";
        if (SUCCEEDED(::SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) && *path) {
            ::PathRemoveBackslashA(path);
            ::CharLowerA(path);
            // Lower case without a trailing backslash is the form IsPlainFolder builds its key in;
            // change both together or lookups miss.
            m_specialFolders.insert(path);
        }
    }
    return m_specialFolders;
}

// TRUE only for a file system directory whose look nothing seems to change. Any doubt or failure
// gives FALSE, which merely costs the caller a separate icon query. pPath is filled only on TRUE.
BOOL CBCGShellManager::IsPlainFolder(LPSHELLFOLDER pParentFolder, LPCITEMIDLIST pidlRel, CString* pPath)
{
    if (pPath)
        pPath->Empty();
    if (!pParentFolder || !pidlRel)
        return FALSE;
    ULONG attr = SFGAO_FOLDER | SFGAO_FILESYSTEM;
    if (FAILED(pParentFolder->GetAttributesOf(1, &pidlRel, &attr)) || (attr & (SFGAO_FOLDER | SFGAO_FILESYSTEM)) !=
                                                                          (SFGAO_FOLDER | SFGAO_FILESYSTEM))
        return FALSE;
    STRRET sr{};
    char path[MAX_PATH] = "";
    if (FAILED(pParentFolder->GetDisplayNameOf(pidlRel, SHGDN_FORPARSING, &sr)) ||
        FAILED(::StrRetToBufA(&sr, pidlRel, path, sizeof(path))) || !*path)
        return FALSE;
    // A drive shows the drive's icon, a share the network's.
    if (::PathIsRootA(path) || ::PathIsUNCServerShareA(path))
        return FALSE;
    // The key is a separate copy because path, in its own spelling, is still needed for the file
    // queries and the result.
    char key[MAX_PATH];
    lstrcpynA(key, path, sizeof(key));
    ::PathRemoveBackslashA(key);
    ::CharLowerA(key);
    if (SpecialFolders().count(key))
        return FALSE;
    const DWORD fileAttr = ::GetFileAttributesA(path);
    if (fileAttr == INVALID_FILE_ATTRIBUTES || !(fileAttr & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    // Only a read-only or system folder takes its look from a desktop.ini inside it. (The
    // file is looked for only then: a name that is not there costs a read of the whole
    // folder on file systems that tell names apart by case.)
    if (fileAttr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM)) {
        char ini[MAX_PATH];
        lstrcpynA(ini, path, sizeof(ini));
        if (!::PathAppendA(ini, "desktop.ini"))
            return FALSE;
        ::SetLastError(0);
        // Only a definite "file not found" counts as no desktop.ini; denied access or another
        // error makes the folder not plain.
        if (::GetFileAttributesA(ini) != INVALID_FILE_ATTRIBUTES || ::GetLastError() != ERROR_FILE_NOT_FOUND)
            return FALSE;
    }
    if (pPath)
        *pPath = path;
    return TRUE;
}

int CBCGShellManager::GetItemIcon(LPSHELLFOLDER pParentFolder, LPCITEMIDLIST pidlRel, LPCITEMIDLIST pidlFQ,
                                  BOOL bOpen)
{
    if (!pidlFQ)
        return -1;
    const UINT flags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | (bOpen ? SHGFI_OPENICON : 0);
    auto byItem = [&] {
        SHFILEINFOA sfi{};
        return ::SHGetFileInfoA((LPCSTR)pidlFQ, 0, &sfi, sizeof(sfi), SHGFI_PIDL | flags) ? sfi.iIcon : -1;
    };
    // One slot each for closed (0) and open (1) icons: -1 means never share, 0 or more is the
    // shared index, and another negative value means not decided yet.
    int& shared = m_nPlainFolderIcon[bOpen ? 1 : 0];
    CString path;
    // The -1 test comes first, so once sharing is ruled out the costly IsPlainFolder is not
    // called.
    if (shared == -1 || !IsPlainFolder(pParentFolder, pidlRel, &path))
        return byItem();
    if (shared >= 0)
        return shared;
    const int own = byItem();
    if (bOpen) {
        // The shell gives no open icon for any folder: a plain folder's open icon is shared
        // once its closed icon is known to be the one of any folder.
        if (m_nPlainFolderIcon[0] >= 0)
            shared = own;
        else if (m_nPlainFolderIcon[0] == -1)
            shared = -1;
        return own;
    }
    SHFILEINFOA sfi{};
    // With SHGFI_USEFILEATTRIBUTES the shell answers for a directory in general and does not look
    // at the path itself.
    const int any = ::SHGetFileInfoA(path, FILE_ATTRIBUTE_DIRECTORY, &sfi, sizeof(sfi), SHGFI_USEFILEATTRIBUTES | flags)
                        ? sfi.iIcon
                        : -1;
    // Own icon 3 and general icon 3 share 3 from now on; 7 against 3 stores -1, and each folder is
    // asked for itself thereafter.
    shared = (own >= 0 && own == any) ? own : -1;
    return own;
}
