#pragma once

#include <cstdint>
#include <span>

namespace farwatcher::io {
class Console;
class Files;
}  // namespace farwatcher::io

namespace farwatcher::driver {

// The run of --track: the tracks of the ships `ids` (every ship when empty) from the sight files
// of the current directory, as a table on the console, without banner or prompt. What the files
// do not give goes to standard error, each line after "farwatcher: ": a file that was not read,
// the rows a file skipped, an id that no file lists. Returns the exit status: 1 when no sight
// file could be read at all, else 0. Raises what the console raises.
int ShowTracks(io::Console& console, io::Files& files, std::span<const std::int16_t> ids);

}  // namespace farwatcher::driver
