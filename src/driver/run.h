#pragma once

#include <string_view>

namespace farwatcher::io {
class Console;
class Files;
}  // namespace farwatcher::io

namespace farwatcher::driver {

// One whole run on the given console and files; returns the exit status (0 after a normal run
// or the reset, 1 after every failure report). `arguments` is the program's arguments joined
// with single spaces.
int RunProgram(std::string_view arguments, io::Console& console, io::Files& files);

// RunProgram on this host's console and file system.
int RunOnHost(std::string_view arguments);

}  // namespace farwatcher::driver
