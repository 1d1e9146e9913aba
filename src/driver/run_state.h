#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace farwatcher::io {
class Console;
class Files;
}  // namespace farwatcher::io

namespace farwatcher::driver {

// Thrown by the program's own reports (and the reset) to end the run with an exit status, once
// they have written what they say and closed every file.
struct EndRun {
  int exitStatus;
};

// The values that pass from one step of the run to the next; one instance lives for the run.
struct RunState {
  std::string playerNumberText;      // as stored in player.dat, trimmed
  std::int16_t playerNumber = 0;     // compared with each ship's owner
  std::string turnDirectory;         // empty: the current directory
  std::int16_t turnNumber = 0;       // 1 to 500
  std::string targetFileName;        // joined to turnDirectory
  std::string shipPositionFileName;  // joined to turnDirectory
};

// What every step of the run works with.
struct Session {
  io::Console& console;
  io::Files& files;
  std::string commandLine;  // CommandLineText of the argument text
  RunState state;
  std::optional<std::int16_t> turnOption = {};  // --turn: no turn prompt
  std::string playerOption = {};                // --player: player.dat left alone; empty: not given
  bool mapOption = false;                       // --map: the star map sight<TTT>.svg as well
  bool resetOption = false;                     // RESET, /RESET or --reset: the run is the reset
  std::vector<std::string> directoryOptions = {};  // -C: the directories entered, as given
};

}  // namespace farwatcher::driver
