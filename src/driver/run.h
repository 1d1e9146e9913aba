#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace farwatcher::io {
class Console;
class Files;
}  // namespace farwatcher::io

namespace farwatcher::driver {

// Makes a directory of -C the current one; returns the host's reason when it cannot be entered.
using EnterDirectory = std::function<std::optional<std::string>(const std::string& directory)>;

// One whole run on the given console and files; returns the exit status (0 after a normal run,
// the reset, --help, --version, the tracks of --track or the table of --inbound, 1 after every
// failure report, when --track reads no sight file and when --inbound cannot read its sight file
// or a planet file, 2 after a usage error and when a directory of -C cannot be entered).
// `arguments` are the program's arguments, word by word (command_line.h). The directories of -C
// are entered through `enterDirectory` after the command line is read and before anything else;
// an empty one enters none (files in memory have no current directory).
int RunProgram(const std::vector<std::string>& arguments, io::Console& console, io::Files& files,
               const EnterDirectory& enterDirectory = {});

// RunProgram on this host's console and file system.
int RunOnHost(const std::vector<std::string>& arguments);

}  // namespace farwatcher::driver
