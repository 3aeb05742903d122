// Private folders below the temporary folder for tests that put files where the program
// looks for them.
#pragma once

#include <windows.h>

#include <string>

namespace svtest {

// Empties a folder of an earlier run (Wine reuses process ids, so the name may exist): files
// and subfolders.
inline void EmptyFolder(const std::string& dir)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "\\" + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            EmptyFolder(path);
            RemoveDirectoryA(path.c_str());
        } else {
            DeleteFileA(path.c_str());
        }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

// An empty folder "<temporary folder><prefix><process id>_<name>", returned with a final "\".
inline std::string FreshTempFolder(const std::string& prefix, const std::string& name)
{
    char tmp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, tmp);
    const std::string dir = std::string(tmp) + prefix + std::to_string(GetCurrentProcessId()) + "_" + name;
    EmptyFolder(dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + "\\";
}

}  // namespace svtest
