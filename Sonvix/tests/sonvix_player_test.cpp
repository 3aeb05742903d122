// Which player the "Player" task opens: the single "*play.exe" beside the program, else the
// CD audio play command of the registry.
#include <gtest/gtest.h>

#include <windows.h>

#include "TaskActions.h"
#include "temp_folder_util.h"

using namespace sonvix;

namespace {

const char kPlayKey[] = "AudioCD\\shell\\play\\command";

// A fresh program folder with an empty "Player" folder in it.
std::string MakeFolder(const std::string& name)
{
    const std::string dir = svtest::FreshTempFolder("sonvix_player_", name);
    CreateDirectoryA((dir + "Player").c_str(), nullptr);
    return dir;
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
