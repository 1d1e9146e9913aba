#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gamedata/tables.h"

namespace farwatcher::io {
class Output;
}

// The star map of a turn, sight<TTT>.svg: the planets, the listed ships with their estimated
// courses and their tracks from earlier turns, as one SVG 1.1 picture.
namespace farwatcher::starmap {

// Where a ship was seen in an earlier turn, and its heading then (-1: none given).
struct TrackPoint {
  std::int16_t turn = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t heading = -1;
};

// A ship as the listing showed it: its id, its record as listed (course estimated, blank-name
// rule applied) and its earlier sightings in any order; those of the map's turn or later are
// passed over. A ship with no earlier sighting is new this turn: the caller hands over the
// sightings of as many earlier turns as "new" is to look back. Its tooltip shows its listing
// entry: the two lines the listing formed (report::ListingEntry) where the caller gives them,
// else formed from the record. The sightings and the lines are the caller's, held until the map
// is written, so that the thousands of sightings of a map can lie in one block.
struct MapShip {
  int id = 0;
  gamedata::ShipRecord record;
  std::span<const TrackPoint> track;
  std::string_view entryIdentityLine;  // empty: formed by the writer
  std::string_view entryCourseLine;
};

// What the map shows besides the ships.
struct MapGame {
  const gamedata::PlanetTable& planets;
  const gamedata::RaceTable& races;
  const gamedata::HullNameTable& hulls;
  std::int16_t turnNumber;
  std::int16_t playerNumber;  // whose view the map is, for its title
};

// Writes the whole SVG document, one element to a line, through `output`. The picture is 1000
// units wide and as high as the map needs, in a viewBox that scales to the window it is shown
// in (width and height 100 %; a renderer without a window takes the viewBox as pixels):
// - a title "Turn 25, player 7: 18 foreign ships, 3 new", the legend of the races present and a
//   key to the symbols;
// - the map of the bounding box of the planets, the ships and their tracks, north up (see
//   MapFrame), on a dark ground with a faint grid every 500 game units labelled at the edges;
// - every planet 1 to 500 as a small light dot, hoverable 6 units across, its number beside it
//   where there is room, its name in its tooltip. A planet that is some ship's estimated
//   destination has a ring in the colour of the ship that arrives first; its tooltip lists the
//   ships bound there, soonest first ("#007 Vessiri PALE HERON TRANSPORT, 180kt, in 1 turn"),
//   the first 20 of them and "and 14 more" after;
// - every ship in its race's colour: an arrowhead along its heading, a circle where the heading
//   is -1, a hollow square at warp 0 whatever its heading; a small badge when it is new. Its
//   tooltip holds its listing entry, "new this turn" or "turned from 90 to 135 since turn 24",
//   its origin and destination planets and the estimated turns to the destination
//   (analysis::TurnsToArrive). A ship beyond the frame is a chevron on the frame's edge, on the
//   line from the map's centre towards it, labelled with its coordinates;
// - a dashed line from the origin planet to the ship, a line with an arrowhead from the ship to
//   the destination planet, and a dotted line to a small hollow marker where a moving ship with
//   a heading will be next turn at its heading and warp; all cut at the frame;
// - the track: a thin line through the earlier positions to the ship, with a dot per earlier
//   turn that fades with age;
// - the ships' ids and then the planets' numbers where each overlaps no label, marker or dot
//   placed before it (labels.h); a ship's id always goes somewhere, a planet's number that finds
//   no room is left to its tooltip.
// Lines, tracks and labels take no pointer events, so every marker and dot can be hovered. No
// script, no style sheet, no reference to anything outside the file; every game text goes in as
// its code page 437 characters, escaped, as character data only. The same input always gives
// the same bytes.
void WriteStarMap(io::Output& output, const MapGame& game, const std::vector<MapShip>& ships);

}  // namespace farwatcher::starmap
