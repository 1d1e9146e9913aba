#pragma once

#include <cmath>
#include <cstdint>

// How far a ship goes in a turn and when it reaches a point: pure arithmetic, the one rule that
// the star map, the inbound table and their tests share.
namespace farwatcher::analysis {

// The game units a ship covers in one turn: its warp squared (a negative warp counts by its
// size, as the game's square does).
double DistancePerTurn(std::int16_t warp);

// The straight length of a step of (dx, dy): the square root of the sum of the squares, each
// step rounded as IEEE 754 prescribes, which sqrt is held to as + - * / are (std::hypot is not,
// and its last bit differs between C libraries). So every host gives the same bits; for the
// differences of two game positions the sum is exact and the length correctly rounded.
double Distance(double dx, double dy);

// Distance of a step between two game positions, whose differences are whole and below 2^16 in
// size: the squares summed in integers (below 2^33, exact in a double) give the same bits as
// Distance of the differences as doubles, without their conversions. Inline, for the track
// table, which measures every step of every ship.
inline double WholeDistance(std::int64_t dx, std::int64_t dy) {
  return std::sqrt(static_cast<double>(dx * dx + dy * dy));
}

// The turns a ship at (shipX, shipY) needs to reach (targetX, targetY) at its warp: the distance
// over DistancePerTurn, rounded up, so a ship that arrives within the next turn needs 1. 0 when
// it is already there; -1 when it is elsewhere and has no warp to get there with. The distance
// is the correctly rounded square root of an exact sum, so every host gives the same number.
std::int64_t TurnsToArrive(std::int16_t shipX, std::int16_t shipY, std::int16_t warp,
                           std::int16_t targetX, std::int16_t targetY);

}  // namespace farwatcher::analysis
