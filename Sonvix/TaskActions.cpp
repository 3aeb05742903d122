// The program a task action opens (see TaskActions.h).
#include "TaskActions.h"

#include <windows.h>

namespace sonvix {

// Prefers a player on disk to the registry's. The search counts files, not folders, and stops at
// the second match: with aplay.exe and bplay.exe present it falls through to the CD play command,
// and to nullopt when that key cannot be read.
std::optional<PlayerCommand> FindPlayerProgram(const std::string& programFolder)
{
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    WIN32_FIND_DATAA fd = {};
    HANDLE find = FindFirstFileA((folder + "Player\\*play.exe").c_str(), &fd);
    int matches = 0;
    std::string name;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                ++matches;
                name = fd.cFileName;
            }
        } while (matches < 2 && FindNextFileA(find, &fd));
        FindClose(find);
    }
    if (matches == 1)
        return PlayerCommand{folder + "Player\\" + name, folder + "Player"};

    char value[1024] = {};
    LONG size = sizeof value - 1;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, "AudioCD\\shell\\play\\command", value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The call was offered one byte less than the buffer holds, which leaves room for this
    // terminator.
    value[sizeof value - 1] = '\0';
    return PlayerFromPlayCommand(value);
}

} // namespace sonvix
