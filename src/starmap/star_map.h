#pragma once

#include <cstdint>
#include <vector>

#include "gamedata/tables.h"

namespace farwatcher::io {
class Output;
}

// The star map of a turn, sight<TTT>.svg: the planets, the listed ships with their estimated
// courses and their tracks from earlier turns, as one SVG 1.1 picture.
namespace farwatcher::starmap {

// Where a ship was seen in an earlier turn.
struct TrackPoint {
  std::int16_t turn = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
};

// A ship as the listing showed it: its id, its record as listed (course estimated, blank-name
// rule applied) and its earlier sightings in any order; those of the map's turn or later are
// passed over.
struct MapShip {
  int id = 0;
  gamedata::ShipRecord record;
  std::vector<TrackPoint> track;
};

// What the map shows besides the ships.
struct MapGame {
  const gamedata::PlanetTable& planets;
  const gamedata::RaceTable& races;
  const gamedata::HullNameTable& hulls;
  std::int16_t turnNumber;
};

// Writes the whole SVG document, one element to a line, through `output`. The picture is 1000
// pixels wide and as high as the map needs:
// - a title with the turn and the number of ships, and a legend of the races present;
// - the map of the bounding box of the planets, the ships and their tracks, north up (see
//   MapFrame), on a dark ground with a faint grid every 500 game units labelled at the edges;
// - every planet 1 to 500 as a small light dot with its number, its name in its tooltip;
// - every ship as an arrowhead along its heading (a circle where the heading is -1) in its race's
//   colour with its id beside it; its tooltip holds its listing entry, its origin and
//   destination planets and the estimated turns to the destination (the distance over warp
//   squared, rounded up);
// - a dashed line from the origin planet to the ship and a line with an arrowhead from the ship
//   to the destination planet, where those are estimated;
// - the track: a thin line through the earlier positions to the ship, with a dot per earlier
//   turn that fades with age.
// No script, no style sheet, no reference to anything outside the file; every game text goes in
// as its code page 437 characters, escaped. The same input always gives the same bytes.
void WriteStarMap(io::Output& output, const MapGame& game, const std::vector<MapShip>& ships);

}  // namespace farwatcher::starmap
