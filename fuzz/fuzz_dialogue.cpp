// A whole run on a fixed small game with everything the user gives being arbitrary: the command
// line, the stored player number and the typing. After a mode byte (bit 0: standard input is a
// terminal, bit 1: standard output is), the input is split (support/fuzz_support.h) into the
// arguments (words separated by zero bytes), the contents of player.dat (none when empty) and
// what arrives on standard input.
//
// The run must end with exit status 0, 1 or 2, and the status must tell the truth: 2 exactly
// when a usage error went to standard error, with nothing on standard output and no file
// written; otherwise 1 exactly when one of the program's reports was written (the file-error
// report, the player-file report, the unhandled-error report or the break), 0 when none was.
// (Reports are checked on redirected input only: typing at a terminal is echoed, and may spell
// a report's words itself.) A --track or --inbound run lists no turn: it reads the sight files,
// of which the game here has none, so it writes its notes on standard error, and it must write
// no file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "driver/command_line.h"
#include "driver/run.h"
#include "fakes/fake_console_device.h"
#include "io/console.h"
#include "io/files.h"
#include "support/fuzz_support.h"
#include "support/game_bytes.h"

namespace {

using namespace farwatcher;
using fuzz::Require;
using testing::LittleEndian;

// Two hulls, three planets, three races, and for every player 1 to 11 a target file with two
// ships and a position file that sees both, one of them the player's own.
std::set<std::string> WriteGame() {
  std::set<std::string> names = {"hullspec.dat", "planet.nm", "xyplan.dat", "race.nm"};
  fuzz::WriteScratchFile("hullspec.dat", std::string("SCOUT").append(55, ' ') + "FREIGHTER");
  fuzz::WriteScratchFile("planet.nm", std::string(60, 'p'));
  fuzz::WriteScratchFile("xyplan.dat", LittleEndian({1000, 1000, 0, 1100, 1100, 0, 900, 900, 0}));
  fuzz::WriteScratchFile("race.nm", std::string(550, ' ') + "Onish       Twoish      Threeish");
  for (int player = 1; player <= 11; ++player) {
    const int other = player == 1 ? 2 : 1;
    const std::string number = std::to_string(player);
    std::string targets = LittleEndian({2, 1, other, 9, 1000, 1000, 1, 45});
    targets += std::string("Heron").append(15, ' ');
    targets += LittleEndian({2, player, 0, 1100, 1100, 2, -1}) + std::string(20, 'M');
    fuzz::WriteScratchFile("target" + number + ".dat", targets);
    fuzz::WriteScratchFile("shipxy" + number + ".dat",
                           LittleEndian({1000, 1000, other, 180, 1100, 1100, player, 50}));
    names.insert("target" + number + ".dat");
    names.insert("shipxy" + number + ".dat");
  }
  return names;
}

// What a run leaves (the outputs, player.dat) goes, so every run starts from the same game.
void RemoveAllBut(const std::set<std::string>& keep) {
  std::vector<std::filesystem::path> leftovers;
  for (const auto& entry : std::filesystem::directory_iterator(fuzz::ScratchDirectory())) {
    if (keep.count(entry.path().filename().string()) == 0) leftovers.push_back(entry.path());
  }
  for (const auto& path : leftovers) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
}

// Nothing but the game and the player.dat that the input gave, if any, is in the directory.
bool OnlyGameLeft(const std::set<std::string>& game, bool playerFileGiven) {
  for (const auto& entry : std::filesystem::directory_iterator(fuzz::ScratchDirectory())) {
    const std::string name = entry.path().filename().string();
    if (game.count(name) == 0 && !(playerFileGiven && name == "player.dat")) return false;
  }
  return true;
}

bool HoldsReport(std::string_view screen) {
  for (const std::string_view report :
       {"*** PROGRAM ERROR ***", "Unrecoverable error attempting to access file: PLAYER.DAT",
        " in line 0 of module FARWATCH at address ", "*Break*"}) {
    if (screen.find(report) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::set<std::string> game = WriteGame();
  if (size == 0) return 0;
  RemoveAllBut(game);
  const bool terminalInput = (data[0] & 1) != 0;
  const bool terminalOutput = (data[0] & 2) != 0;
  const std::vector<std::string_view> parts = fuzz::SplitParts(data + 1, size - 1, 3);
  // Arguments come from a C command line: a zero byte ends each.
  std::vector<std::string> arguments;
  for (std::string_view rest = parts[0]; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\0'), rest.size());
    arguments.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  if (!parts[1].empty()) fuzz::WriteScratchFile("player.dat", parts[1]);

  fakes::FakeConsoleDevice device(std::string(parts[2]), terminalInput, terminalOutput);
  device.recordCalls = false;
  if (terminalInput) device.readChunk = 1;  // a terminal hands over one key at a time
  fuzz::ScratchFileSystem host;
  int status = -1;
  {
    io::Console console(device);
    io::Files files(host);
    status = driver::RunProgram(arguments, console, files);
  }
  Require(status == 0 || status == 1 || status == 2, "exit status other than 0, 1 and 2");
  const driver::CommandLine::Action action = driver::ParseCommandLine(arguments).action;
  if (action == driver::CommandLine::Action::kTrack ||
      action == driver::CommandLine::Action::kInbound) {
    Require(status == 1 && !device.errorOutput.empty(), "no note that no sight file was found");
    Require(OnlyGameLeft(game, !parts[1].empty()), "a file written by --track or --inbound");
    Require(fuzz::ReadScratchFile("player.dat") == parts[1],
            "player.dat changed by --track or --inbound");
    return 0;
  }
  // Standard error holds a usage error (status 2), the lines of a failed scripted run or the
  // hint about other players' target files (status 1), or the notes of --map on the sight files.
  const driver::CommandLine commandLine = driver::ParseCommandLine(arguments);
  Require(status != 2 || !device.errorOutput.empty(), "exit status 2 without a usage error");
  Require(device.errorOutput.empty() || status != 0 || commandLine.map,
          "standard error after a run that went well");
  for (std::size_t start = 0; start < device.errorOutput.size();) {
    const std::size_t end = device.errorOutput.find('\n', start);
    Require(end != std::string::npos, "standard error not ended by a line end");
    const std::string_view line = std::string_view(device.errorOutput).substr(start, end - start);
    Require(line.starts_with("farwatcher: ") || line == driver::kUsageHintLine,
            "a line on standard error that does not start with 'farwatcher: '");
    start = end + 1;
  }
  if (status == 2) {
    Require(device.output.empty(), "standard output after a usage error");
    Require(OnlyGameLeft(game, !parts[1].empty()), "a file written after a usage error");
    Require(fuzz::ReadScratchFile("player.dat") == parts[1], "player.dat changed by a usage error");
    return 0;
  }
  if (terminalInput) return 0;
  Require((status == 1) == HoldsReport(device.output),
          status == 1 ? "exit status 1 without a report" : "a report with exit status 0");
  return 0;
}
