#pragma once

#include <array>
#include <cstdint>

#include "gamedata/tables.h"

namespace farwatcher::analysis {

// The course estimation against one planet table. The planets are put once into a grid of at
// most 32 x 32 cells over the box that holds them all, so that each moving ship looks only at
// the planets of the cells its range reaches, and a ship that does not move only at those of the
// cell under it; the result is the same as if every planet were examined. The estimator keeps
// the planets' positions: the table may change or go once it is made.
class CourseEstimator {
 public:
  explicit CourseEstimator(const gamedata::PlanetTable& planets);

  // Sets ship.destination and ship.origin (planet numbers, 0 for none) from the ship's position,
  // warp and heading and the positions of planets 1 to 500. Both are rewritten on every call.
  void EstimateOriginAndDestination(gamedata::ShipRecord& ship) const;

  // A planet as the grid keeps it.
  struct Entry {
    std::int16_t x;
    std::int16_t y;
    std::int16_t planet;
  };

  // The cells along one axis: a cell holds the coordinates that are equal after
  // (coordinate - first) >> shift, and `count` cells reach from `first` to `last`.
  struct Axis {
    std::int32_t first = 0;
    std::int32_t last = 0;
    int shift = 0;
    std::int32_t count = 1;
  };

  static constexpr std::int32_t kMaxCellsAnAxis = 32;

 private:
  Axis columns_;  // along x
  Axis rows_;     // along y
  // The planets cell by cell, the cells row by row (x within y), each cell's planets in
  // ascending number; cell c holds entries cellStarts_[c] to cellStarts_[c + 1] - 1.
  std::array<Entry, gamedata::kLastPlanet> entries_{};
  std::array<std::uint16_t, kMaxCellsAnAxis * kMaxCellsAnAxis + 1> cellStarts_{};
};

// The compass bearing (0 along +y, 90 along +x), 0 <= bearing < 360, of the direction (dx, dy).
float BearingTo(float dx, float dy);

}  // namespace farwatcher::analysis
