#pragma once

#include <cstdint>

#include "gamedata/tables.h"

namespace farwatcher::io {
class Output;
}

namespace farwatcher::report {

class TrimmedShipTexts;

// One row of sight<TTT>.db: turn, id, race, x, y, warp, heading ("???" for -1), mass, hull,
// origin, destination, name, separated by commas and ended by the line end, written as one
// WriteLine. A race, hull or name field that holds a comma, a double quote, CR or LF is written
// in double quotes with inner quotes doubled, so every row reads back as twelve fields.
void WriteDatabaseRow(io::Output& database, std::int16_t turnNumber, int shipId,
                      const gamedata::ShipRecord& ship, const gamedata::RaceTable& races,
                      const gamedata::HullNameTable& hulls);
// The same row, with the race and hull texts that the caller has trimmed once for all its ships.
void WriteDatabaseRow(io::Output& database, std::int16_t turnNumber, int shipId,
                      const gamedata::ShipRecord& ship, const TrimmedShipTexts& texts);

}  // namespace farwatcher::report
