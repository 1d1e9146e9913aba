// The static and turn-file loaders over arbitrary bytes: the input is split into the six game
// files (support/fuzz_support.h), which are loaded as a run loads them. Whatever the files hold,
// no loader may fail, and the tables keep the shape that the listing relies on.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/run_error.h"
#include "driver/channels.h"
#include "fakes/memory_file_system.h"
#include "gamedata/static_tables.h"
#include "gamedata/tables.h"
#include "gamedata/turn_files.h"
#include "io/files.h"
#include "support/fuzz_support.h"

namespace {

using namespace farwatcher;
using fuzz::Require;

std::int16_t Int16At(std::string_view bytes, std::size_t offset) {
  const auto byte = [&](std::size_t at) {
    return at < bytes.size() ? static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) : 0U;
  };
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(byte(offset) | byte(offset + 1) << 8));
}

void CheckHullNames(const gamedata::HullNameTable& hulls, std::size_t fileSize) {
  Require(hulls[0] == "(Unknown Class)", "hull entry 0");
  // A name for every record that starts inside the file, at most 200.
  const std::size_t names = std::min<std::size_t>((fileSize + 59) / 60, gamedata::kLastHull);
  for (std::size_t k = 1; k <= static_cast<std::size_t>(gamedata::kLastHull); ++k) {
    Require(hulls[k].size() == (k <= names ? 30U : 0U), "hull name length");
  }
}

// Only an accepted position record gives a mass, and it needs a positive x and y.
void CheckShips(const gamedata::ShipTable& ships, std::string_view positions) {
  for (std::size_t i = 1; i <= static_cast<std::size_t>(gamedata::kLastShip); ++i) {
    const gamedata::ShipRecord& ship = ships[i];
    const std::size_t at = 8 * (i - 1);
    const std::int16_t x = Int16At(positions, at);
    const std::int16_t y = Int16At(positions, at + 2);
    if (x > 0 && y > 0) {
      Require(ship.x == x && ship.y == y, "position of an accepted record");
      Require(ship.owner == Int16At(positions, at + 4), "owner of an accepted record");
      Require(ship.mass == Int16At(positions, at + 6), "mass of an accepted record");
    } else {
      Require(ship.mass == 0, "mass without an accepted position record");
    }
    Require(ship.destination == 0 && ship.origin == 0, "loaders leave the course alone");
  }
  Require(ships[0].x == 0 && ships[0].mass == 0, "ship entry 0 is never filled");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fakes::MemoryFileSystem host;
  const std::vector<std::string_view> parts = fuzz::AddGameFiles(host, data, size);
  io::Files files(host);
  const auto tables = std::make_unique<gamedata::GameTables>();
  try {
    namespace channel = driver::channel;
    gamedata::LoadHullNames(files, channel::kHullNames, tables->hulls);
    gamedata::LoadPlanets(
        files, gamedata::PlanetFileChannels{channel::kPlanetNames, channel::kPlanetPositions},
        tables->planets);
    gamedata::LoadRaces(files, channel::kRaceNames, tables->races);
    files.OpenByteFile(channel::kTarget, "target7.dat");
    files.OpenByteFile(channel::kShipPosition, "shipxy7.dat");
    gamedata::LoadTargets(files, channel::kTarget, tables->ships);
    gamedata::LoadShipPositions(files, channel::kShipPosition, tables->ships);
    files.CloseAllFiles();
  } catch (const base::RunError& failure) {
    Require(false, failure.what());
  }
  CheckHullNames(tables->hulls, parts[0].size());
  CheckShips(tables->ships, parts[5]);
  return 0;
}
