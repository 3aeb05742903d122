// Which player the "Player" task opens: the single "*play.exe" beside the program, else the
// CD audio play command of the registry.
#include <gtest/gtest.h>

#include <windows.h>

#include "TaskActions.h"

using namespace sonvix;

namespace {

const char kPlayKey[] = "AudioCD\\shell\\play\\command";

// Empties a folder of an earlier run (Wine reuses process ids, so the name may exist), files
// and one level of subfolders.
void EmptyFolder(const std::string& dir)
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

std::string MakeFolder(const std::string& name)
{
    char tmp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, tmp);
    std::string dir = std::string(tmp) + "sonvix_player_" + std::to_string(GetCurrentProcessId()) + "_" + name;
    EmptyFolder(dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    CreateDirectoryA((dir + "\\Player").c_str(), nullptr);
    return dir + "\\";
}

void Touch(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    CloseHandle(h);
}

// Sets the play command for one test and puts the previous state back afterwards.
struct PlayCommand {
    bool hadOld = false;
    std::string old;
    explicit PlayCommand(const char* cmd)
    {
        char buf[1024] = {};
        LONG size = sizeof buf;
        hadOld = RegQueryValueA(HKEY_CLASSES_ROOT, kPlayKey, buf, &size) == ERROR_SUCCESS;
        old = buf;
        if (cmd)
            RegSetValueA(HKEY_CLASSES_ROOT, kPlayKey, REG_SZ, cmd, static_cast<DWORD>(strlen(cmd)));
        else
            RegDeleteKeyA(HKEY_CLASSES_ROOT, kPlayKey);
    }
    ~PlayCommand()
    {
        if (hadOld)
            RegSetValueA(HKEY_CLASSES_ROOT, kPlayKey, REG_SZ, old.c_str(), static_cast<DWORD>(old.size()));
        else
            RegDeleteKeyA(HKEY_CLASSES_ROOT, kPlayKey);
    }
};

} // namespace

TEST(PlayerTask, OneMatchBesideTheProgramElseTheRegistry)
{
    PlayCommand reg("\"C:\\Programme\\CD\\cdspiel.exe\" /play %1");

    const std::string one = MakeFolder("one");
    Touch(one + "Player\\xplay.exe");
    Touch(one + "Player\\readme.txt");
    auto p = FindPlayerProgram(one);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->program, one + "Player\\xplay.exe");
    EXPECT_EQ(p->folder, one + "Player");

    // Two matches and none: the registry's player.
    const std::string two = MakeFolder("two");
    Touch(two + "Player\\aplay.exe");
    Touch(two + "Player\\bplay.exe");
    for (const std::string& folder : {two, MakeFolder("none")}) {
        p = FindPlayerProgram(folder);
        ASSERT_TRUE(p) << folder;
        EXPECT_EQ(p->program, "C:\\Programme\\CD\\cdspiel.exe");
        EXPECT_EQ(p->folder, "C:\\Programme\\CD\\");
    }
}

TEST(PlayerTask, NothingWithoutPlayerOrCommand)
{
    PlayCommand reg(nullptr);
    EXPECT_FALSE(FindPlayerProgram(MakeFolder("empty")));
}
