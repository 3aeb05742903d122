// Stateless file and folder operations of the framework.
#include "KWFFileTool.h"
#include "KWFAppUtil.h"
#include "KWFTrace.h"
#include "KWFFolderChooser.h"

#include <wininet.h>
#include <shlwapi.h>

#include <cstring>
#include <string>

namespace {

// Works on paths, files and folders through the ANSI Windows calls and reports failure by its
// results: an empty string, zero, false or a failing HRESULT. The helpers of the unnamed namespace
// split and join paths and test for existence, and the public functions build on them and on each
// other. CreateDirectoryPath serves the temporary and the special folders, and GetTempFileName
// gives the download its intermediate name. ResolveShortcut, BrowseForFolder and the fallback of
// GetLongPath use the shell's COM objects. Apart from the buffer in WriteText no call leaves state
// for the next one.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Splits like the C run time: drive ("C:"), directory (with leading and trailing
// separator), name, extension (with its dot). No length limit.
void SplitPath(const std::string& path, std::string parts[4])
{
    size_t pos = 0;
    parts[0].clear();
    if (path.size() >= 2 && path[1] == ':') {
        parts[0] = path.substr(0, 2);
        pos = 2;
    }
    size_t lastSep = std::string::npos;
    // The last separator of either kind ends the directory: "C:\a\b.tar.gz" becomes "C:", "\a\",
    // "b.tar" and ".gz".
    for (size_t i = pos; i < path.size(); ++i)
        if (IsSeparator(path[i]))
            lastSep = i;
    size_t nameStart = pos;
    parts[1].clear();
    if (lastSep != std::string::npos) {
        parts[1] = path.substr(pos, lastSep + 1 - pos);
        nameStart = lastSep + 1;
    }
    std::string file = path.substr(nameStart);
    // The dot is searched in the file name alone, so a dot in a folder name, as in "C:\v1.2\read",
    // makes no extension. A name such as ".profile" is all extension.
    size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        parts[2] = file;
        parts[3].clear();
    } else {
        parts[2] = file.substr(0, dot);
        parts[3] = file.substr(dot);
    }
}

// Every doubled backslash collapsed to one (the leading "\\" of a UNC path stays).
std::string CollapseBackslashes(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        // The size test lets the second character through, which keeps the leading pair of a UNC
        // path: "\\srv\\a" becomes "\\srv\a".
        if (c == '\\' && out.size() > 1 && out.back() == '\\')
            continue;
        out += c;
    }
    return out;
}

// A path counts as a folder when a search of its contents finds a folder entry first
// and at least one more entry ("." and ".." of every folder but a drive's root).
bool LooksLikeFolder(const std::string& path)
{
    std::string pattern = CollapseBackslashes(path + "\\*.*");
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // The attribute has to be tested first, since FindNextFileA overwrites fd with the second
    // entry.
    bool folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && FindNextFileA(h, &fd);
    FindClose(h);
    return folder;
}

bool Exists(LPCSTR path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool FolderExists(LPCSTR path)
{
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

CString WithBackslash(const CString& folder)
{
    CString s = folder;
    // An empty folder stays empty; with a backslash added it would name the root of the current
    // drive.
    if (!s.IsEmpty() && s.Right(1) != "\\")
        s += "\\";
    return s;
}

// The folder part (with its separator) of a path or pattern.
CString FolderOf(LPCSTR path)
{
    std::string p = path;
    size_t sep = p.find_last_of("\\/");
    if (sep != std::string::npos)
        return CString(p.substr(0, sep + 1).c_str());
    // For "C:x.txt" the folder part is "C:" without a separator, so joining the name again gives
    // the same drive-relative path.
    if (p.size() >= 2 && p[1] == ':')
        return CString(p.substr(0, 2).c_str());
    return CString();
}

// Rebuilds the path one component at a time, looking each one up on disk and taking its short
// name. If the form is not understood or a component is not found, the path comes back unchanged.
CString ShortPathByHand(LPCSTR path)
{
    CString p = path;
    p.Trim(" ");
    CString start;
    int pos = 0;
    if (p.Left(2) == "\\\\") {
        // In "\\srv\share\x" server becomes 5 and share 11, so start is "\\srv\share\" and the
        // walk begins at position 12. Server and share are not looked up, as they are no directory
        // entries.
        int server = p.Find('\\', 2);
        if (server < 0)
            return CString(path);
        int share = p.Find('\\', server + 1);
        CString shareName = share < 0 ? p.Mid(server + 1) : p.Mid(server + 1, share - server - 1);
        if (server == 2 || shareName.IsEmpty())
            return CString(path);
        start = p.Left(server + 1) + shareName + "\\";
        pos = share < 0 ? p.GetLength() : share + 1;
    } else {
        if (p.GetLength() < 3 || p[1] != ':' || p[2] != '\\')
            return CString(path);
        start = p.Left(3);
        pos = 3;
    }
    start.MakeUpper();
    CString built = start;
    while (pos < p.GetLength()) {
        int next = p.Find('\\', pos);
        CString component = next < 0 ? p.Mid(pos) : p.Mid(pos, next - pos);
        pos = next < 0 ? p.GetLength() : next + 1;
        // Doubled separators produce empty components, which are skipped.
        if (component.IsEmpty())
            continue;
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA(built + component, &fd);
        if (h == INVALID_HANDLE_VALUE)
            return CString(path);
        FindClose(h);
        // An entry without a separate short name has an empty alternate name; its normal name is
        // used then.
        built += fd.cAlternateFileName[0] ? fd.cAlternateFileName : fd.cFileName;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            built += "\\";
    }
    return built;
}

// Ties a special folder to the parent and the name under which GetFolderPath builds it when the
// shell gives no path for it.
struct FolderFallback {
    int csidl;
    int parent;
    UINT nameId;
    const char* name;
};

const FolderFallback kFolderFallbacks[] = {
    {CSIDL_MYMUSIC, CSIDL_PERSONAL, 30308, "Eigene Musik"},
    {CSIDL_MYVIDEO, CSIDL_PERSONAL, 30272, "Eigene Videos"},
    {CSIDL_MYPICTURES, CSIDL_PERSONAL, 30273, "Eigene Bilder"},
    {CSIDL_COMMON_MUSIC, CSIDL_COMMON_DOCUMENTS, 30276, "Eigene Musik"},
    {CSIDL_COMMON_PICTURES, CSIDL_COMMON_DOCUMENTS, 30275, "Eigene Bilder"},
    {CSIDL_COMMON_VIDEO, CSIDL_COMMON_DOCUMENTS, 30274, "Eigene Videos"},
};

// Closes a WinINet handle at the end of its scope. Copying is forbidden because two owners would
// close the same handle twice.
class InternetHandle {
public:
    explicit InternetHandle(HINTERNET h = nullptr) : m_h(h) {}
    ~InternetHandle() { if (m_h) InternetCloseHandle(m_h); }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    operator HINTERNET() const { return m_h; }
private:
    HINTERNET m_h;
};

} // namespace

// Returns the run of parts from the lowest to the highest bit set in mask: 1 drive, 2 directory, 4
// name, 8 extension. Bits between them make no difference, so 9 gives the whole path just as 15
// does. The result depends on the disk: an existing folder "C:\Data" yields the directory "\Data\"
// and no name.
CString GetPathPart(LPCSTR path, int mask)
{
    if (!path || IsBadStringPtrA(path, (UINT_PTR)-1) || mask <= 0 || mask > 15)
        return CString();
    std::string parts[4];
    std::string p = path;
    if (!p.empty() && LooksLikeFolder(p)) {
        std::string folder = p;
        if (!IsSeparator(folder.back()))
            folder += '\\';
        parts[0].clear();
        if (folder.size() >= 2 && folder[1] == ':') {
            parts[0] = folder.substr(0, 2);
            folder = folder.substr(2);
        }
        parts[1] = folder;
    } else {
        SplitPath(p, parts);
    }
    int low = 0, high = 3;
    // Both searches end because mask is between 1 and 15 here, so at least one of the four bits is
    // set.
    while (!(mask & (1 << low)))
        ++low;
    while (!(mask & (1 << high)))
        --high;
    std::string result;
    for (int i = low; i <= high; ++i)
        result += parts[i];
    return CString(result.c_str());
}

// Loads the path as a shortcut file and asks the link for its target. A file that is no shortcut
// fails to load and comes back unchanged, as does any path on a thread without COM. The result is
// empty for an empty path or for a link to something that has no file path, so callers must allow
// for that.
CString ResolveShortcut(LPCSTR path)
{
    if (!path || !*path)
        return CString();
    CString result = path;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link)))
        return result;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file))) {
        WCHAR wide[MAX_PATH * 2];
        if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH * 2) > 0 && SUCCEEDED(file->Load(wide, STGM_READ))) {
            char target[MAX_PATH + 1] = "";
            if (SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_UNCPRIORITY)))
                result = target;
        }
        file->Release();
    }
    link->Release();
    return result;
}

// A result of 0 stands for an empty file as well as for one that could not be opened. Folders give
// 0 too, since CreateFileA does not open them with these flags.
ULONGLONG CKWFFileTool::GetFileSize(LPCSTR path)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info;
    ULONGLONG size = 0;
    // The high half is widened before the shift: high 1 and low 5 give 4294967301.
    if (GetFileInformationByHandle(h, &info))
        size = ((ULONGLONG)info.nFileSizeHigh << 32) | info.nFileSizeLow;
    CloseHandle(h);
    return size;
}

// The time is in UTC; both halves are zero when the file cannot be opened.
FILETIME CKWFFileTool::GetLastWriteTime(LPCSTR path)
{
    FILETIME ft = {0, 0};
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return ft;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info))
        ft = info.ftLastWriteTime;
    CloseHandle(h);
    return ft;
}

// Adds up the sizes held in the directory entries without opening the files. A folder that cannot
// be listed counts as 0, so the total may be too low without any sign of it.
ULONGLONG CKWFFileTool::GetFolderSize(LPCSTR folder, bool recursive)
{
    if (!folder)
        return 0;
    std::string base = CollapseBackslashes(folder);
    if (base.empty() || base.back() != '\\')
        base += '\\';
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((base + "*.*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    ULONGLONG total = 0;
    do {
        // Without this test the recursion would enter the same folder and its parent again and
        // again.
        if (!strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, ".."))
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A linked folder (a junction or a symbolic link) is not descended into: it may
            // lead back to a folder above and the walk would never end.
            if (recursive && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                total += GetFolderSize((base + fd.cFileName).c_str(), true);
        } else {
            total += ((ULONGLONG)fd.nFileSizeHigh << 32) | fd.nFileSizeLow;
        }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return total;
}

// With automaticUnit the unit follows the size, with one decimal: 1536 gives "1.5 KB" and 100
// still "0.1 KB". From 1099511627776 on, the plain number of bytes is shown. Otherwise the result
// is in whole KB with the user's digit grouping.
CString CKWFFileTool::FormatFileSize(ULONGLONG size, bool automaticUnit)
{
    CString text;
    if (automaticUnit) {
        if (size < 1048576ull)
            text.Format("%.1f %s", (double)size / 1024.0, (LPCSTR)LoadText(30213, "KB"));
        else if (size < 1073741824ull)
            text.Format("%.1f %s", (double)size / 1048576.0, (LPCSTR)LoadText(30214, "MB"));
        else if (size < 1099511627776ull)
            text.Format("%.1f %s", (double)size / 1073741824.0, (LPCSTR)LoadText(30215, "GB"));
        else
            text.Format("%I64u Byte", size);
        return text;
    }
    CString number = "0";
    if (size != 0) {
        CString raw;
        // One is added after the division so that a small file does not show as 0: 1 byte gives 1
        // and 2000 bytes give 2. Only size 0 stays "0".
        raw.Format("%I64u", size / 1024 + 1);
        char formatted[128];
        if (GetNumberFormatA(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, raw, nullptr, formatted, sizeof formatted)) {
            number = formatted;
            char decimal[8] = "";
            // GetNumberFormatA adds the locale's decimals, which are cut off here: with US
            // settings 1234567 becomes "1,234,567.00" and then "1,234,567". Both calls ignore user
            // overrides, so the separator searched for is the one that was written.
            GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE, decimal, sizeof decimal);
            int sepLen = (int)strlen(decimal);
            if (sepLen > 0) {
                for (int pos = number.GetLength() - sepLen - 1; pos >= 0; --pos) {
                    if (strncmp((LPCSTR)number + pos, decimal, sepLen) == 0) {
                        number = number.Left(pos);
                        break;
                    }
                }
            }
        } else {
            number = raw;
        }
    }
    return number + " " + LoadText(30017, "KB");
}

CString CKWFFileTool::GetFileSizeText(LPCSTR path, bool automaticUnit)
{
    return FormatFileSize(GetFileSize(path), automaticUnit);
}

// Writes the text with each lone line feed turned into a carriage return and line feed; existing
// pairs stay as they are. Text beyond the buffer is cut off and a failed write is not reported.
// The buffer is static, so calls from several threads must not overlap.
void CKWFFileTool::WriteText(HANDLE file, LPCSTR text)
{
    static char buffer[4096];
    if (!text || IsBadStringPtrA(text, (UINT_PTR)-1))
        return;
    size_t n = 0;
    // One pass can add two bytes: starting at 4093 it ends at 4095, still inside the buffer.
    for (const char* p = text; *p && n < 4094; ++p) {
        if (*p == '\n' && (p == text || p[-1] != '\r'))
            buffer[n++] = '\r';
        buffer[n++] = *p;
    }
    DWORD written = 0;
    WriteFile(file, buffer, (DWORD)n, &written, nullptr);
}

// Deletes the files matching a name or pattern and stops at the first failure, leaving earlier
// deletions done. It returns true only if at least one file was deleted and none failed.
// DeleteFileA does not remove folders, so a pattern that also matches a subfolder ends with false.
bool CKWFFileTool::Remove(LPCSTR pathOrPattern)
{
    if (!pathOrPattern || !*pathOrPattern)
        return false;
    // The search returns bare names, so the folder has to be put in front of each one.
    CString folder = FolderOf(pathOrPattern);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pathOrPattern, &fd);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool any = false, ok = true;
    do {
        if (!strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, ".."))
            continue;
        CString full = folder + fd.cFileName;
        if (!DeleteFileA(full)) {
            TraceMessage(g_Trace, KWF_TRACE_ERRORS, "CKWFFileTool::Remove(%s) failed\n", (LPCSTR)full);
            ok = false;
            break;
        }
        any = true;
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return ok && any;
}

// Creates the missing parents first by calling itself. For "C:\a\b" it goes up to "C:\a" and stops
// before "C:", which cannot be created. The result of the inner call is not needed: if a parent is
// missing, the last step fails.
bool CKWFFileTool::CreateDirectoryPath(LPCSTR folder)
{
    if (!folder || !*folder)
        return false;
    if (FolderExists(folder))
        return true;
    std::string p = folder;
    size_t sep = p.rfind('\\');
    if (sep == std::string::npos)
        sep = p.rfind('/');
    if (sep != std::string::npos && sep > 0) {
        std::string parent = p.substr(0, sep);
        if (!(parent.size() == 2 && parent[1] == ':'))
            CreateDirectoryPath(parent.c_str());
    }
    // For "C:\a\" the inner call has already created "C:\a", so a check is all that is left.
    if (sep == p.size() - 1) // a trailing separator: the folder is its parent
        return FolderExists(folder);
    return CreateDirectoryA(folder, nullptr) != FALSE;
}

CString CKWFFileTool::GetShortPath(LPCSTR path)
{
    if (!path || !Exists(path))
        return CString();
    char buffer[MAX_PATH + 1];
    DWORD n = GetShortPathNameA(path, buffer, MAX_PATH);
    // From MAX_PATH on, the value is the buffer size needed and buffer holds no path; the result
    // is empty then.
    if (n >= 1 && n < MAX_PATH)
        return CString(buffer);
    if (n == 0 && GetLastError() == ERROR_NOT_SUPPORTED)
        return ShortPathByHand(path);
    return CString();
}

// Uses GetLongPathNameA where kernel32 exports it, else lets the shell parse the path and name it
// again. A name too long for the buffer returns the path as given, while other failures return an
// empty string.
CString CKWFFileTool::GetLongPath(LPCSTR path)
{
    if (!path || !Exists(path))
        return CString();
    typedef DWORD(WINAPI * LongPathFn)(LPCSTR, LPSTR, DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    LongPathFn fn = kernel ? reinterpret_cast<LongPathFn>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetLongPathNameA"))) : nullptr;
    if (fn) {
        char buffer[MAX_PATH + 1];
        DWORD n = fn(path, buffer, MAX_PATH);
        if (n == 0)
            return CString();
        if (n >= MAX_PATH)
            return CString(path);
        return CString(buffer);
    }
    CString result;
    IShellFolder* desktop = nullptr;
    if (SUCCEEDED(SHGetDesktopFolder(&desktop))) {
        WCHAR wide[MAX_PATH * 2];
        LPITEMIDLIST pidl = nullptr;
        if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH * 2) > 0 &&
            SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, wide, nullptr, &pidl, nullptr))) {
            char buffer[MAX_PATH];
            if (SHGetPathFromIDListA(pidl, buffer))
                result = buffer;
            // The item list was allocated by the shell and belongs to the caller.
            FreePidl(pidl);
        }
        desktop->Release();
    }
    return result;
}

// Takes the system's temporary folder if it exists or can be created, else "C:\tmp\" or the
// current directory. The result ends in a backslash, and GetTempFileName relies on that.
CString CKWFFileTool::GetTempFolder()
{
    char buffer[MAX_PATH + 1] = "";
    char current[MAX_PATH + 1] = "";
    GetCurrentDirectoryA(MAX_PATH, current);
    CString folder;
    DWORD n = GetTempPathA(MAX_PATH, buffer);
    bool named = n > 0 && n < MAX_PATH;
    if (named) {
        folder = buffer;
        if (FolderExists(folder) || CreateDirectoryPath(folder)) {
            char windows[MAX_PATH + 1] = "";
            GetWindowsDirectoryA(windows, MAX_PATH);
            // GetTempPathA falls back to the Windows directory when no temporary folder is set;
            // files are not to be put there.
            if (WithBackslash(folder).CompareNoCase(WithBackslash(CString(windows))) == 0)
                folder = current;
        } else if (!FolderExists("C:\\")) {
            folder = current;
        } else {
            folder = "C:\\tmp\\";
            CreateDirectoryPath(folder);
        }
    } else {
        folder = current;
    }
    folder = WithBackslash(folder);
    char root[MAX_PATH + 1];
    lstrcpynA(root, folder, MAX_PATH);
    PathStripToRootA(root);
    // Only fixed and RAM disks are accepted: a temporary folder on a network drive is replaced by
    // "C:\tmp\" below.
    UINT type = GetDriveTypeA(root);
    if (type == DRIVE_FIXED || type == DRIVE_RAMDISK)
        return folder;
    CreateDirectoryPath("C:\\tmp");
    return CString("C:\\tmp\\");
}

// Counts up until a name is free: without arguments the first try is "CTT1.tmp" in the temporary
// folder. A folder passed in must end in its separator, because the prefix is appended directly.
CString CKWFFileTool::GetTempFileName(LPCSTR extension, LPCSTR folder, LPCSTR prefix)
{
    CString base = folder ? CString(folder) : GetTempFolder();
    base += prefix ? prefix : "CTT";
    CString ext = extension ? extension : "tmp";
    if (ext.Left(1) == ".")
        ext = ext.Mid(1);
    // Only a free name is found; the caller makes the file.
    for (unsigned n = 1;; ++n) {
        CString name;
        name.Format("%s%u.%s", (LPCSTR)base, n, (LPCSTR)ext);
        if (!Exists(name))
            return name;
    }
}

// Puts a number behind the name until it is free: an existing "C:\a\x.txt" becomes
// "C:\a\x(1).txt", then "(2)" up to highest. If all are taken, path keeps its value and E_FAIL is
// returned.
HRESULT CKWFFileTool::MakeUniqueFileName(CString& path, int highest, LPCSTR pattern)
{
    if (path.IsEmpty())
        return E_INVALIDARG;
    if (!Exists(path))
        return S_OK;
    std::string parts[4];
    SplitPath((LPCSTR)path, parts);
    std::string form = pattern ? pattern : "(%d)";
    size_t slot = form.find("%d");
    for (int n = 1; n <= highest; ++n) {
        std::string number = std::to_string(n);
        // The number is put in as text, so other percent signs in the pattern have no effect.
        std::string numbered = slot == std::string::npos ? form : form.substr(0, slot) + number + form.substr(slot + 2);
        std::string candidate = parts[0] + parts[1] + parts[2] + numbered + parts[3];
        if (!Exists(candidate.c_str())) {
            path = candidate.c_str();
            return S_OK;
        }
    }
    return E_FAIL;
}

// Asks the shell for a special folder; path must have room for MAX_PATH characters. The library
// stays loaded, so later calls find it by its module handle.
HRESULT CKWFFileTool::GetFolderPath(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path)
{
    if (!path)
        return E_POINTER;
    typedef HRESULT(WINAPI * FolderPathFn)(HWND, int, HANDLE, DWORD, LPSTR);
    HMODULE module = GetModuleHandleA("shfolder.dll");
    if (!module)
        module = LoadLibraryA("shfolder.dll");
    FolderPathFn fn = module ? reinterpret_cast<FolderPathFn>(reinterpret_cast<void (*)()>(GetProcAddress(module, "SHGetFolderPathA"))) : nullptr;
    if (!fn)
        return E_FAIL;
    path[0] = 0;
    HRESULT hr = fn(owner, csidl, token, flags, path);
    if (SUCCEEDED(hr) && path[0])
        return hr;

    // Older shells know no music, video and picture folders: build them below a parent.
    int kind = csidl & ~0xFF00;
    // The flag bits are stripped from kind, because the table holds bare folder numbers: 0x800D
    // (CSIDL_MYMUSIC with CSIDL_FLAG_CREATE) is looked up as 0x0D.
    const FolderFallback* fallback = nullptr;
    for (const FolderFallback& f : kFolderFallbacks)
        if (f.csidl == kind)
            fallback = &f;
    if (!fallback)
        return E_INVALIDARG;
    path[0] = 0;
    hr = fn(owner, fallback->parent, token, flags, path);
    if (FAILED(hr))
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, hr);
    CString full = path;
    full = WithBackslash(full) + LoadText(fallback->nameId, fallback->name);
    if (full.GetLength() >= MAX_PATH)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    lstrcpynA(path, full, MAX_PATH);
    if (csidl & CSIDL_FLAG_CREATE)
        CreateDirectoryPath(path);
    return hr;
}

// Path is emptied first, so a cancelled choice leaves it empty and returns false. A chosen
// shortcut is replaced by its target, and one without a file path counts as no choice.
bool CKWFFileTool::BrowseForFolder(HWND owner, LPCSTR title, LPCSTR root, UINT flags, LPCSTR initialFolder,
                                   CString& path)
{
    // The chooser shows the whole name space; a root folder is where it starts when the
    // caller names no folder of its own.
    LPCSTR start = (initialFolder && *initialFolder) ? initialFolder : root;
    CString chosen;
    path.Empty();
    if (KwfChooseFolder(owner, title, flags, start, chosen) && !chosen.IsEmpty())
        path = ResolveShortcut(chosen);
    return !path.IsEmpty();
}

// Loads an address into a file and returns true only once the complete data has replaced
// localPath. Until then an existing file there is unchanged.
bool CKWFFileTool::DownloadUrlToFile(LPCSTR url, LPCSTR localPath, ULONGLONG maxBytes, bool allowFtp)
{
    if (!url || !*url || !localPath || !*localPath)
        return false;

    // Only web addresses (and ftp where the caller asks for it): other schemes (file:, ...)
    // would let a list or a setting read local or unexpected sources.
    URL_COMPONENTSA parts = {};
    parts.dwStructSize = sizeof parts;
    // A length other than zero with a null pointer asks InternetCrackUrlA to point into url
    // instead of copying the parts.
    parts.dwSchemeLength = 1;
    parts.dwHostNameLength = 1;
    if (!InternetCrackUrlA(url, 0, 0, &parts))
        return false;
    const bool ftp = allowFtp && parts.nScheme == INTERNET_SCHEME_FTP;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS && !ftp)
        return false;

    char module[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    // The program's file name serves as user agent. Being declared before stream, session is
    // closed after it.
    InternetHandle session(InternetOpenA(PathFindFileNameA(module), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session)
        return false;
    InternetHandle stream(InternetOpenUrlA(session, url, nullptr, 0,
                                           INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_BINARY |
                                               INTERNET_FLAG_NO_CACHE_WRITE | (ftp ? INTERNET_FLAG_PASSIVE : 0),
                                           0));
    if (!stream)
        return false;
    DWORD status = 0, size = sizeof status;
    // FTP has no HTTP status, so only web answers are checked, and anything but 200 is refused.
    if (!ftp && (!HttpQueryInfoA(stream, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
                 status != HTTP_STATUS_OK))
        return false;
    // An announced length bounds the answer and tells a complete body from one cut short.
    char lengthText[32] = "";
    // The previous query used size for its own result, so it is set again to the room in
    // lengthText.
    size = sizeof lengthText;
    bool lengthKnown = false;
    ULONGLONG announced = 0;
    if (!ftp && HttpQueryInfoA(stream, HTTP_QUERY_CONTENT_LENGTH, lengthText, &size, nullptr)) {
        char* end = nullptr;
        announced = _strtoui64(lengthText, &end, 10);
        // The length counts as known only if the whole text is a number; otherwise just the
        // running total is limited.
        lengthKnown = end != lengthText && *end == '\0';
        if (lengthKnown && announced > maxBytes)
            return false;
    }

    // The data goes to a reserved name beside the target and replaces it only when complete.
    CString folder = FolderOf(localPath);
    // For a bare file name folder is empty but not null, so the part file is put in the current
    // directory, where the target goes too.
    CString partPath = GetTempFileName("part", folder, "~dl");
    if (partPath.IsEmpty())
        return false;
    HANDLE file = CreateFileA(partPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileA(partPath);
        return false;
    }
    bool ok = true;
    ULONGLONG total = 0;
    char block[512];
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(stream, block, sizeof block, &got)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        total += got;
        DWORD written = 0;
        // The limit is tested before writing, so the part file does not grow beyond maxBytes even
        // when no length was announced.
        if (total > maxBytes || !WriteFile(file, block, got, &written, nullptr) || written != got) {
            ok = false;
            break;
        }
    }
    // The file was opened without sharing, so it must be closed before it can be renamed or
    // deleted.
    CloseHandle(file);
    // A connection that ends early can look like a normal end of data: 900 bytes of an announced
    // 1000 are rejected here.
    if (ok && lengthKnown && total != announced) {
        TraceMessage(g_Trace, KWF_TRACE_ERRORS, "DownloadUrlToFile(%s): %I64u of %I64u bytes arrived\n", url, total,
                     announced);
        ok = false;
    }
    if (ok)
        ok = MoveFileExA(partPath, localPath, MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!ok)
        DeleteFileA(partPath);
    return ok;
}

// Item lists come from the shell's allocator and have to go back to it, not to delete or free. A
// null pointer is ignored.
void CKWFFileTool::FreePidl(LPITEMIDLIST pidl)
{
    IMalloc* allocator = nullptr;
    if (pidl && SUCCEEDED(SHGetMalloc(&allocator))) {
        allocator->Free(pidl);
        allocator->Release();
    }
}
