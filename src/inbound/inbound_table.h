#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gamedata/tables.h"

namespace farwatcher::io {
class Output;
}

// The planets that the ships of one turn's sight file are flying to, and when each ship gets
// there, as a table of at most 80 columns: a line naming the turn, a line of column titles and
// an empty line, then per planet in ascending number a line with its number, name and position,
// one line per ship soonest first (id, race, hull, mass, warp, distance, turns to arrive and the
// marks `new` and `near`), or `nothing inbound`, and an empty line.
namespace farwatcher::inbound {

// One ship of the turn, as its row of the turn's sight file gives it.
struct TurnShip {
  std::int16_t id = 0;
  std::string race;  // the texts as the file holds them
  std::string hull;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t warp = 0;
  std::int16_t mass = 0;
  std::int16_t destination = 0;  // the estimated planet, 0 for none
  bool isNew = false;            // no earlier turn's file that was looked at lists it
};

// One ship that reaches a planet.
struct Arrival {
  TurnShip ship;
  double distance = 0;  // from the ship's position to the planet's
  // analysis::TurnsToArrive: 0 when it is there already, -1 when it has no warp to get there.
  std::int64_t turns = 0;
  // The planet is not the ship's estimated destination, but the ship could reach it within
  // kNearTurns at its warp.
  bool near = false;
};

// A ship whose estimated destination lies elsewhere is near a planet of the list when it could
// get there within this many turns.
inline constexpr std::int64_t kNearTurns = 2;

struct PlanetArrivals {
  std::int16_t planet = 0;
  std::vector<Arrival> arrivals;  // soonest first; empty: nothing inbound
};

// The planets and their arrivals among `ships`, the turn's ships. Without `asked`, the planets
// that are some ship's estimated destination, each with the ships flying to it; with `asked`
// (planet numbers 1 to 500, in any order, repeats allowed), those planets, each with the ships
// flying to it and the ships near it. In ascending planet number; the arrivals by turns (those
// that never arrive last), then distance, then id.
std::vector<PlanetArrivals> FindArrivals(std::span<const TurnShip> ships,
                                         const gamedata::PlanetTable& planets,
                                         std::span<const std::int16_t> asked);

// The table of `table`, for turn `turn`. The numbers' columns are as wide as the widest value in
// the table (at least as wide as their titles), and the hull column takes the rest of the 80
// columns up to its widest value, so that every line fits whatever the sight file holds; a hull
// or race longer than its column is cut. Game texts are written as the files hold them; each line
// that holds any (a planet's line, a ship's line) is written as a line of items
// (io::Output::WriteItemLine), as the listing's entries are.
void WriteInboundTable(io::Output& output, std::int16_t turn, const gamedata::PlanetTable& planets,
                       const std::vector<PlanetArrivals>& table);

}  // namespace farwatcher::inbound
