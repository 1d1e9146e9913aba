#pragma once

#include <cstdint>
#include <string_view>

#include "gamedata/tables.h"

namespace farwatcher::io {
class Console;
class Files;
class Output;
}  // namespace farwatcher::io

namespace farwatcher::report {

// The listing pass: every ship 1 to 500 with mass > 0 and an owner other than playerNumber gets
// its course estimated, the blank-name rule, an entry on the screen ("  ") and in the text report
// on channel::kReport ("   "), and a row in the database file on channel::kDatabase. Ends with
// an empty screen line and a form feed in the text report.
void ListForeignShips(io::Console& screen, io::Files& files, gamedata::ShipTable& ships,
                      const gamedata::RaceTable& races, const gamedata::HullNameTable& hulls,
                      const gamedata::PlanetTable& planets, std::int16_t playerNumber,
                      std::int16_t turnNumber);

// The three lines of one ship's entry.
void WriteListingEntry(io::Output& output, std::string_view prefix, int shipId,
                       const gamedata::ShipRecord& ship, const gamedata::RaceTable& races,
                       const gamedata::HullNameTable& hulls);

}  // namespace farwatcher::report
