#pragma once

#include <array>
#include <cstdint>

#include "gamedata/tables.h"

namespace farwatcher::analysis {

// The course estimation against one planet table. The planets are put in order of position
// (x, then y) once, so that each moving ship looks only at those within its range along x and
// y, and a ship that does not move finds the planet under it by a binary search; the result is
// the same as if every planet were examined. The table must outlive the estimator and stay
// unchanged while it is used.
class CourseEstimator {
 public:
  explicit CourseEstimator(const gamedata::PlanetTable& planets);

  // Sets ship.destination and ship.origin (planet numbers, 0 for none) from the ship's position,
  // warp and heading and the positions of planets 1 to 500. Both are rewritten on every call.
  void EstimateOriginAndDestination(gamedata::ShipRecord& ship) const;

  // A planet where the estimator's order keeps it.
  struct Entry {
    std::int16_t x;
    std::int16_t y;
    std::int16_t planet;
  };

 private:
  const gamedata::PlanetTable& planets_;
  std::array<Entry, gamedata::kLastPlanet> byPosition_{};
};

// The compass bearing (0 along +y, 90 along +x), 0 <= bearing < 360, of the direction (dx, dy).
float BearingTo(float dx, float dy);

}  // namespace farwatcher::analysis
