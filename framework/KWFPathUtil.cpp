// Path operations on strings and folder tests.
#include "KWFPathUtil.h"

#include <shlwapi.h>

#include <cstring>
#include <string>

namespace {

// Runs a shell path function on a MAX_PATH copy of the string and takes the result back.
template <typename Fn>
bool OnBuffer(CString& path, Fn fn)
{
    // Without this test lstrcpynA would cut a longer path silently and the cut text would be
    // stored back.
    if (path.GetLength() >= MAX_PATH)
        return false;
    char buffer[MAX_PATH];
    lstrcpynA(buffer, path, MAX_PATH);
    bool ok = fn(buffer);
    buffer[MAX_PATH - 1] = 0;
    // The buffer is copied back whatever fn answered, so a false result alone does not prove the
    // path was untouched.
    path = buffer;
    return ok;
}

bool FindsEntry(const std::string& pattern)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    return true;
}

} // namespace

bool PathAddBackslashStr(CString& path)
{
    // One place stricter than OnBuffer: 258 characters plus the backslash and the terminator fill
    // the 260 bytes exactly.
    if (path.GetLength() >= MAX_PATH - 1)
        return false;
    return OnBuffer(path, [](char* b) { return PathAddBackslashA(b) != nullptr; });
}

bool PathAddExtensionStr(CString& path, LPCSTR extension)
{
    if (extension && path.GetLength() + (int)strlen(extension) >= MAX_PATH)
        return false;
    return OnBuffer(path, [&](char* b) { return PathAddExtensionA(b, extension) != FALSE; });
}

bool PathAppendStr(CString& path, LPCSTR more)
{
    // The extra 1 reserves room for the backslash that may be put between the two parts.
    if (more && path.GetLength() + (int)strlen(more) + 1 >= MAX_PATH)
        return false;
    return OnBuffer(path, [&](char* b) { return PathAppendA(b, more) != FALSE; });
}

void PathRemoveExtensionStr(CString& path)
{
    OnBuffer(path, [](char* b) { PathRemoveExtensionA(b); return true; });
}

bool PathRemoveFileSpecStr(CString& path)
{
    return OnBuffer(path, [](char* b) { return PathRemoveFileSpecA(b) != FALSE; });
}

bool PathRenameExtensionStr(CString& path, LPCSTR extension)
{
    if (extension && path.GetLength() + (int)strlen(extension) >= MAX_PATH)
        return false;
    return OnBuffer(path, [&](char* b) { return PathRenameExtensionA(b, extension) != FALSE; });
}

bool PathStripToRootStr(CString& path)
{
    return OnBuffer(path, [](char* b) { return PathStripToRootA(b) != FALSE; });
}

// Folder "D:\b" and path "C:\a\x.txt" give "D:\b\x.txt". The result is built in a separate buffer,
// so path stays as it was on failure.
bool MovePathToFolder(CString& path, LPCSTR folder)
{
    if (!folder || path.GetLength() >= MAX_PATH)
        return false;
    CString name = PathFindFileNameA(path);
    char joined[MAX_PATH];
    if (strlen(folder) + name.GetLength() + 1 >= MAX_PATH || !PathCombineA(joined, folder, name))
        return false;
    path = joined;
    return true;
}

// Tries the whole path first and climbs only on failure, so an existing parent costs no recursion.
// For "C:\a\b" with "C:\a" missing, the call for "C:\a" comes first and "C:\a\b" is then tried
// again.
bool CreateDirectoryTree(LPCSTR folder)
{
    if (!folder || !*folder)
        return false;
    if (CreateDirectoryA(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        return true;
    std::string p = folder;
    size_t sep = p.rfind('\\');
    // Ends the recursion: without a backslash, or with only a leading one, there is no parent left
    // to create.
    if (sep == std::string::npos || sep == 0)
        return false;
    if (!CreateDirectoryTree(p.substr(0, sep).c_str()))
        return false;
    // The second test accepts a folder that exists by now, as with "C:\a\b\", whose parent step
    // has just made "C:\a\b".
    return CreateDirectoryA(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool PathExistsByFind(LPCSTR path)
{
    // A bare name without a backslash is refused, so the current directory is not searched for it.
    if (!path || !strchr(path, '\\'))
        return false;
    std::string p = path;
    // FindFirstFile fails on a name that ends in a backslash.
    if (!p.empty() && p.back() == '\\')
        p.pop_back();
    return FindsEntry(p);
}

bool FolderExistsByFind(LPCSTR folder)
{
    if (!folder || !strchr(folder, '\\'))
        return false;
    std::string p = folder;
    // Both "C:\a" and "C:\a\" become "C:\a\.".
    p += (!p.empty() && p.back() == '\\') ? "." : "\\.";
    if (FindsEntry(p))
        return true;
    // A drive's root has no "." entry on every system: ask for the folder itself.
    if (PathIsRootA(folder)) {
        DWORD a = GetFileAttributesA(folder);
        // INVALID_FILE_ATTRIBUTES has all bits set, so the directory test alone would pass for a
        // drive that cannot be read.
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }
    return false;
}
