#pragma once

#include "gamedata/tables.h"

namespace farwatcher::analysis {

// Sets ship.destination and ship.origin (planet numbers, 0 for none) from the ship's position,
// warp and heading and the positions of planets 1 to 500. Both are rewritten on every call.
void EstimateOriginAndDestination(gamedata::ShipRecord& ship, const gamedata::PlanetTable& planets);

// The compass bearing (0 along +y, 90 along +x), 0 <= bearing < 360, of the direction (dx, dy).
float BearingTo(float dx, float dy);

}  // namespace farwatcher::analysis
