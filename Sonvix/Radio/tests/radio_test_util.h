// Helpers of the station tests: fresh folders, whole-file reading and writing, a test
// application with its own registry key.
#pragma once

#include <afxwin.h>

#include <string>
#include <vector>

namespace radiotest {

// Gives the tests a disposable environment: an emptied folder under the temp path, whole-file
// reads and writes, a file listing, and an application object whose profile lives in a registry
// key of its own. The file helpers are independent of each other and report failure only through
// an empty result or false. TestApp clears its key when it is built and again when it is
// destroyed.
inline std::string FreshDir(const std::string& name)
{
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string dir = std::string(tmp) + name + "_" + std::to_string(GetCurrentProcessId());
    SHFILEOPSTRUCTA op = {};
    // The shell expects a list of paths ended by an empty one, so the string carries one null
    // itself and c_str() adds the second.
    std::string from = dir + '\0';
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationA(&op);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

inline std::string ReadAll(const std::string& path)
{
    std::string data;
    // Shares writing too, so a file that a recording still holds open can be read.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return data;
    char buf[65536];
    DWORD n;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n)
        data.append(buf, n);
    CloseHandle(h);
    return data;
}

inline bool WriteAll(const std::string& path, const std::string& data)
{
    // An existing file is cut to nothing first; a short write counts as failure.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    BOOL ok = WriteFile(h, data.data(), DWORD(data.size()), &n, nullptr) && n == data.size();
    CloseHandle(h);
    return ok;
}

// Files (not folders) of a folder matching a pattern ("CTT*.*").
inline std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\" + pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

// The application object the station code reads its profile through
// (HKCU\Software\SonvixTest\<name>).
class TestApp : public CWinApp {
public:
    explicit TestApp(LPCSTR name) : CWinApp(name)
    {
        m_name = std::string("Software\\SonvixTest\\") + name;
        // Clears what an aborted run left behind, before any profile value is read.
        RegDeleteTreeA(HKEY_CURRENT_USER, m_name.c_str());
        SetRegistryKey("SonvixTest");
    }
    ~TestApp() override { RegDeleteTreeA(HKEY_CURRENT_USER, m_name.c_str()); }

private:
    std::string m_name;
};

}  // namespace radiotest
