// A whole run on a fixed small game with everything the user gives being arbitrary: the command
// line, the stored player number and the typing. After a mode byte (bit 0: standard input is a
// terminal, bit 1: standard output is), the input is split (support/fuzz_support.h) into the
// argument text, the contents of player.dat (none when empty) and what arrives on standard input.
//
// The run must end with exit status 0 or 1, and the status must tell the truth: 1 exactly when
// one of the program's reports was written (the file-error report, the player-file report, the
// unhandled-error report or the break), 0 when none was. (That is checked on redirected input
// only: typing at a terminal is echoed, and may spell a report's words itself.)

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "driver/run.h"
#include "io/console.h"
#include "io/files.h"
#include "support/fuzz_support.h"

namespace {

using namespace farwatcher;
using fuzz::Require;

std::string LittleEndian(std::initializer_list<int> numbers) {
  std::string bytes;
  for (const int n : numbers) {
    bytes.push_back(static_cast<char>(n & 0xFF));
    bytes.push_back(static_cast<char>((n >> 8) & 0xFF));
  }
  return bytes;
}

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
  // Arguments come from a C command line: they end at a zero byte.
  const std::string_view arguments = parts[0].substr(0, parts[0].find('\0'));
  if (!parts[1].empty()) fuzz::WriteScratchFile("player.dat", parts[1]);

  fuzz::MemoryConsoleDevice device(parts[2], terminalInput, terminalOutput);
  fuzz::ScratchFileSystem host;
  int status = -1;
  {
    io::Console console(device);
    io::Files files(host);
    status = driver::RunProgram(arguments, console, files);
  }
  Require(status == 0 || status == 1, "exit status other than 0 and 1");
  if (terminalInput) return 0;
  Require((status == 1) == HoldsReport(device.output),
          status == 1 ? "exit status 1 without a report" : "a report with exit status 0");
  return 0;
}
