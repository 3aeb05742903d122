// The program a task action opens: the player beside the program or the system's CD player.
#pragma once
#include <optional>
#include <string>

#include "ProjectTypeTable.h"

namespace sonvix {

// "Player\*play.exe" in the program folder when exactly one file matches (working folder
// "<program folder>Player"); otherwise the CD audio play command of the registry; else none.
std::optional<PlayerCommand> FindPlayerProgram(const std::string& programFolder);

} // namespace sonvix
