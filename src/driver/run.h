#pragma once

#include <string>
#include <vector>

namespace farwatcher::io {
class Console;
class Files;
}  // namespace farwatcher::io

namespace farwatcher::driver {

// One whole run on the given console and files; returns the exit status (0 after a normal run,
// the reset, --help, --version, the tracks of --track or the table of --inbound, 1 after every
// failure report, when --track reads no sight file and when --inbound cannot read its sight file
// or a planet file, 2 after a usage error).
// `arguments` are the program's arguments, word by word (command_line.h).
int RunProgram(const std::vector<std::string>& arguments, io::Console& console, io::Files& files);

// RunProgram on this host's console and file system.
int RunOnHost(const std::vector<std::string>& arguments);

}  // namespace farwatcher::driver
