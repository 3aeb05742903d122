// Stateless file and folder operations of the framework.
#pragma once

#include <afx.h>
#include <shlobj.h>

// Parts of GetPathPart's mask.
enum : int {
    KWF_PATH_DRIVE = 1,
    KWF_PATH_DIRECTORY = 2,
    KWF_PATH_NAME = 4,
    KWF_PATH_EXTENSION = 8,
};

// The parts of a path from the lowest to the highest bit set in the mask (1..15).
// A path naming an existing folder is all drive and directory (ending in a backslash).
CString GetPathPart(LPCSTR path, int mask);

// The target of a shell link, else the path itself; empty for an empty path.
CString ResolveShortcut(LPCSTR path);

// Largest file DownloadUrlToFile writes unless the caller names another limit.
constexpr ULONGLONG KWF_DOWNLOAD_DEFAULT_LIMIT = 64ull * 1024 * 1024;

class CKWFFileTool {
public:
    static ULONGLONG GetFileSize(LPCSTR path);
    static ULONGLONG GetFolderSize(LPCSTR folder, bool recursive);
    static CString FormatFileSize(ULONGLONG size, bool automaticUnit);
    static CString GetFileSizeText(LPCSTR path, bool automaticUnit);
    static FILETIME GetLastWriteTime(LPCSTR path);
    // Writes text with bare line feeds turned into CR LF, at most 4094 bytes.
    static void WriteText(HANDLE file, LPCSTR text);
    static bool Remove(LPCSTR pathOrPattern);
    static bool CreateDirectoryPath(LPCSTR folder);
    static CString GetShortPath(LPCSTR path);
    static CString GetLongPath(LPCSTR path);
    static CString GetTempFolder();
    // The first free file name in folder (absent: the temporary folder, which ends in a
    // backslash) made of prefix (absent: "CTT"), a counter from 1 and the extension (absent:
    // "tmp"). Nothing is created: the caller makes the file.
    static CString GetTempFileName(LPCSTR extension = nullptr, LPCSTR folder = nullptr, LPCSTR prefix = nullptr);
    // The first free name of path, path with pattern ("(%d)") numbered 1..highest
    // before the extension; E_FAIL when all are taken.
    static HRESULT MakeUniqueFileName(CString& path, int highest, LPCSTR pattern);
    static HRESULT GetFolderPath(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path);
    static bool BrowseForFolder(HWND owner, LPCSTR title, LPCSTR root, UINT flags, LPCSTR initialFolder,
                                CString& path);
    // Fetches an http or https URL (with allowFtp also an ftp URL) into localPath. True only
    // for a complete answer (http: status 200) of at most maxBytes; on failure a file
    // already at localPath stays as it was.
    static bool DownloadUrlToFile(LPCSTR url, LPCSTR localPath, ULONGLONG maxBytes = KWF_DOWNLOAD_DEFAULT_LIMIT,
                                  bool allowFtp = false);
    static void FreePidl(LPITEMIDLIST pidl);
};
