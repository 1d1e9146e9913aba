#include "analysis/course.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace farwatcher::analysis {

// Why extended precision: the planets chosen must equal the reference results to the last bit of
// every float that is compared. Those results come from computing each quantity with a 64-bit
// significand (rounding to nearest) and rounding it to 32 bits when it is stored. Doing the same
// here (long double operands, an explicit float cast at each store) gives those floats exactly;
// float or double arithmetic rounds differently in the last bit now and then, and a bearing
// right at the 1.5-degree tolerance could then change sides.
// A host whose long double is not the 80-bit x87 format (MSVC, AArch64) would build without
// complaint and pick other planets at the edges, so it must not build at all.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the course estimation needs long double with a 64-bit significand (x87 format)");

namespace {

using gamedata::kLastPlanet;

constexpr float kTolerance = 1.5f;  // degrees; a difference of this much or more never wins
// 57.2958 as the 32-bit value 57.295799255371094, slightly more than 180/pi.
constexpr float kDegreesPerRadian = 57.2958f;
constexpr long double kQuarterTurn = 90.0L;
constexpr long double kHalfTurn = 180.0L;
constexpr long double kFullTurn = 360.0L;

// The angle between bearing and heading the short way round, 0 to 180. `difference` is
// |bearing - heading| as stored; a heading of 0 to 359 keeps it below 360, so only the step
// across north applies, but any 16-bit heading is reduced correctly.
float AheadDifference(float difference) {
  if (difference <= static_cast<float>(kHalfTurn)) return difference;
  const float rest = static_cast<float>(std::fmod(static_cast<long double>(difference), kFullTurn));
  if (rest <= static_cast<float>(kHalfTurn)) return rest;
  return static_cast<float>(kFullTurn - static_cast<long double>(rest));
}

// A ship that stands still or has no heading: the first planet exactly under it is its origin,
// and also its destination when its warp is exactly 0.
void EstimateAtPosition(gamedata::ShipRecord& ship, const gamedata::PlanetTable& planets) {
  ship.destination = 0;
  ship.origin = 0;
  for (int n = 1; n <= kLastPlanet; ++n) {
    const auto& planet = planets[static_cast<std::size_t>(n)];
    if (planet.x == ship.x && planet.y == ship.y) {
      ship.origin = static_cast<std::int16_t>(n);
      if (ship.warp == 0) ship.destination = static_cast<std::int16_t>(n);
      return;
    }
  }
}

// A moving ship with a heading: among the planets within 2 x warp x warp, the one closest to
// straight ahead is the destination and the one closest to straight behind the origin, each only
// when strictly under the tolerance; equal differences go to the lower planet number.
void EstimateFromCourse(gamedata::ShipRecord& ship, const gamedata::PlanetTable& planets) {
  std::int16_t destination = 0;
  std::int16_t origin = 0;
  float bestAhead = kTolerance;
  float bestBehind = kTolerance;
  // In 32 bits: 2 x 32767 x 32767 still fits, and no warp can wrap the limit around.
  const std::int32_t warp = ship.warp;
  const auto rangeLimit = static_cast<float>(2 * warp * warp);
  const auto heading = static_cast<long double>(ship.heading);

  for (int n = 1; n <= kLastPlanet; ++n) {
    const auto& planet = planets[static_cast<std::size_t>(n)];
    // Differences in 32 bits, so coordinates far apart never wrap; both are exact as floats.
    const auto dx = static_cast<float>(std::int32_t{planet.x} - std::int32_t{ship.x});
    const auto dy = static_cast<float>(std::int32_t{planet.y} - std::int32_t{ship.y});
    const auto distance = static_cast<float>(
        std::sqrt(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy));
    if (distance > rangeLimit) continue;

    const float bearing = BearingTo(dx, dy);
    const auto difference =
        static_cast<float>(std::fabs(static_cast<long double>(bearing) - heading));
    const float ahead = AheadDifference(difference);
    if (ahead < bestAhead) {
      bestAhead = ahead;
      destination = static_cast<std::int16_t>(n);
    }
    // Straight behind is measured from the unreduced difference: it has no gap at north.
    const auto behind =
        static_cast<float>(std::fabs(static_cast<long double>(difference) - kHalfTurn));
    if (behind < bestBehind) {
      bestBehind = behind;
      origin = static_cast<std::int16_t>(n);
    }
  }
  ship.destination = destination;
  ship.origin = origin;
}

}  // namespace

float BearingTo(float dx, float dy) {
  if (dx == 0.0f) return dy >= 0.0f ? 0.0f : static_cast<float>(kHalfTurn);
  // Quotient, arctangent, product and difference all in extended precision, one rounding.
  auto bearing = static_cast<float>(
      kQuarterTurn - std::atan(static_cast<long double>(dy) / static_cast<long double>(dx)) *
                         static_cast<long double>(kDegreesPerRadian));
  if (dx < 0.0f) bearing = static_cast<float>(static_cast<long double>(bearing) + kHalfTurn);
  return bearing;
}

void EstimateOriginAndDestination(gamedata::ShipRecord& ship,
                                  const gamedata::PlanetTable& planets) {
  if (ship.warp > 0 && ship.heading >= 0) {
    EstimateFromCourse(ship, planets);
  } else {
    EstimateAtPosition(ship, planets);
  }
}

}  // namespace farwatcher::analysis
