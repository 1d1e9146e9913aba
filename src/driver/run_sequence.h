#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/run_state.h"

// The steps of the run sequence that belong to the driver itself.
namespace farwatcher::driver {

// Clears the screen and writes the four centred title lines between empty lines.
void ShowBanner(io::Console& console);

// The directory of the turn files: the command line in small letters, trimmed of spaces;
// empty for the current directory.
std::string ReadTurnDirectory(std::string_view commandLine);

// Puts the directory in front of the name with a backslash, then turns every pair of
// backslashes into one (scanning left to right). An empty directory leaves the name alone.
void JoinDirectory(std::string& name, std::string_view directory);

// The turn prompt: asks until the entry's value is 1 to 500.
std::int16_t AskTurnNumber(io::Console& console);

}  // namespace farwatcher::driver
