/*
 * Gives the tests one scratch folder per process and reads finished files back as bytes. TestDir
 * creates the folder on its first call and returns the same path from then on; ReadAll gives an
 * empty vector for a file it cannot open or read in full. A global test environment empties and
 * removes the folder after the last test.
 */
#include "AviTestUtil.h"

#include <windows.h>

#include <cstdio>

#include <gtest/gtest.h>

std::string TestDir()
{
    static std::string dir;
    if (dir.empty()) {
        char tmp[MAX_PATH];
        GetTempPathA(sizeof tmp, tmp);
        dir = std::string(tmp) + "kwaviw" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(dir.c_str(), nullptr);
    }
    return dir;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    out.resize(size_t(n));
    if (n && fread(out.data(), 1, size_t(n), f) != size_t(n))
        out.clear();
    fclose(f);
    return out;
}

bool FileExistsA(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<size_t> FindFourCC(const std::vector<uint8_t>& b, const char* fcc, size_t limit)
{
    std::vector<size_t> at;
    size_t end = b.size() < limit ? b.size() : limit;
    // Tries every byte offset, so a match inside chunk data counts too; limit can keep the search
    // to the headers.
    for (size_t i = 0; i + 4 <= end; ++i)
        if (memcmp(b.data() + i, fcc, 4) == 0)
            at.push_back(i);
    return at;
}

namespace {

// Removes the scratch folder when the tests have run.
struct ScratchCleanup : testing::Environment {
    void TearDown() override
    {
        const std::string dir = TestDir();
        // Windows does not remove a folder that is a process's current directory, and a test makes
        // this one current.
        SetCurrentDirectoryA("\\");
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA((dir + fd.cFileName).c_str());
            } while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryA(dir.c_str());
    }
};
// googletest takes ownership and deletes the object.
testing::Environment* const g_cleanup = testing::AddGlobalTestEnvironment(new ScratchCleanup);

} // namespace
