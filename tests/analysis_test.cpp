#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "analysis/arrival.h"
#include "analysis/course.h"
#include "gamedata/tables.h"

namespace farwatcher::analysis {
namespace {

using gamedata::PlanetTable;
using gamedata::ShipRecord;

// Bearings must come out as these exact floats: the planets chosen depend on the last bit. The
// steep ones differ in the last bit when worked out in float, and the one with dx < 0 shows the
// second rounding of the half-turn correction.
TEST(BearingToTest, GivesTheExactFloatOfEachDirection) {
  struct Case {
    float dx, dy, bearing;
  };
  const Case cases[] = {
      {0, 5, 0.0f},           {0, -5, 180.0f},         {10, 0, 90.0f},
      {-10, 0, 270.0f},       {3, 4, 36.86988f},       {10, 10, 44.999985f},
      {10, -10, 135.000015f}, {-10, -10, 224.999985f}, {-10, 10, 315.0f},
      {0, 0, 0.0f},           {3, 150, 1.14573216f},   {4, 150, 1.52749491f},
      {1, 150, 0.381935328f}, {1, -193, 179.703171f},  {-1, 193, 359.703186f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
    EXPECT_EQ(BearingTo(c.dx, c.dy), c.bearing);
  }
}

struct PlacedPlanet {
  int number;
  std::int16_t x, y;
};

struct Ship {
  std::int16_t x, y, warp, heading;
};

struct Estimate {
  std::int16_t destination, origin;
};

struct CourseCase {
  const char* what;
  Ship ship;
  std::vector<PlacedPlanet> planets;
  Estimate expected;
};

// Every planet not placed by a case lies where no ship of the cases can reach it or sees it
// ahead or behind; all 500 entries are candidates, so none may be left at 0,0 by accident.
PlanetTable FarPlanets(const std::vector<PlacedPlanet>& placed) {
  PlanetTable planets{};
  for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
    planets[static_cast<std::size_t>(n)].x = 32767;
    planets[static_cast<std::size_t>(n)].y = -32768;
  }
  for (const PlacedPlanet& p : placed) {
    planets[static_cast<std::size_t>(p.number)].x = p.x;
    planets[static_cast<std::size_t>(p.number)].y = p.y;
  }
  return planets;
}

void RunCases(const std::vector<CourseCase>& cases) {
  for (const CourseCase& c : cases) {
    SCOPED_TRACE(c.what);
    ShipRecord ship;
    ship.x = c.ship.x;
    ship.y = c.ship.y;
    ship.warp = c.ship.warp;
    ship.heading = c.ship.heading;
    const PlanetTable planets = FarPlanets(c.planets);
    // Earlier results must never survive a call, so every case starts from stale ones.
    ship.destination = 499;
    ship.origin = 499;
    CourseEstimator(planets).EstimateOriginAndDestination(ship);
    EXPECT_EQ(ship.destination, c.expected.destination);
    EXPECT_EQ(ship.origin, c.expected.origin);
  }
}

TEST(EstimateOriginAndDestinationTest, MovingShipTakesThePlanetsAheadAndBehind) {
  RunCases({
      {"planets straight ahead and behind, one beyond the range",
       {1500, 1500, 9, 45},
       {{12, 1400, 1400}, {87, 1600, 1600}, {88, 1700, 1700}},
       {87, 12}},
      {"nothing within the tolerance",
       {1500, 1500, 9, 90},
       {{12, 1400, 1400}, {87, 1600, 1600}},
       {0, 0}},
      {"exactly at the range limit", {1000, 1000, 9, 90}, {{5, 1162, 1000}}, {5, 0}},
      {"one past the range limit", {1000, 1000, 9, 90}, {{5, 1163, 1000}}, {0, 0}},
      {"behind at the range limit", {1000, 1000, 9, 90}, {{5, 838, 1000}}, {0, 5}},
      {"bearing 1.1457 within tolerance", {1000, 1000, 9, 0}, {{7, 1003, 1150}}, {7, 0}},
      {"bearing 1.5275 beyond tolerance", {1000, 1000, 9, 0}, {{7, 1004, 1150}}, {0, 0}},
      {"nearer bearing wins whatever the order",
       {1000, 1000, 9, 0},
       {{7, 1003, 1150}, {8, 1001, 1150}},
       {8, 0}},
      {"same bearing: lower number although farther",
       {1000, 1000, 9, 90},
       {{10, 1150, 1000}, {20, 1100, 1000}, {30, 850, 1000}, {40, 900, 1000}},
       {10, 30}},
      {"same bearing: lower number when nearer",
       {1000, 1000, 9, 90},
       {{10, 1100, 1000}, {20, 1150, 1000}},
       {10, 0}},
  });
}

// Across north the ahead difference is taken the short way round (|bearing - heading| of 358.62
// is 1.38 degrees), while straight behind keeps its own measure from the unreduced difference.
TEST(EstimateOriginAndDestinationTest, DirectionsAcrossNorth) {
  RunCases({
      {"bearing 0.3819, heading 0", {1000, 1000, 9, 0}, {{3, 1001, 1150}}, {3, 0}},
      {"bearing 0.3819, heading 1", {1000, 1000, 9, 1}, {{3, 1001, 1150}}, {3, 0}},
      {"bearing 0.3819, heading 359", {1000, 1000, 9, 359}, {{3, 1001, 1150}}, {3, 0}},
      {"bearing 359.6181, heading 1", {1000, 1000, 9, 1}, {{3, 999, 1150}}, {3, 0}},
      {"bearing 359.6181, heading 359", {1000, 1000, 9, 359}, {{3, 999, 1150}}, {3, 0}},
      {"bearing 359.6181, heading 2", {1000, 1000, 9, 2}, {{3, 999, 1150}}, {0, 0}},
      {"bearing 359.8, heading 181 behind", {1000, 1000, 12, 181}, {{3, 999, 1286}}, {0, 3}},
      {"bearing 359.8, heading 179 behind", {1000, 1000, 12, 179}, {{3, 999, 1286}}, {0, 3}},
      {"heading a full turn on (405)",
       {1500, 1500, 9, 405},
       {{12, 1400, 1400}, {87, 1600, 1600}},
       {87, 12}},
  });
}

// A planet at the moving ship's own position has bearing 0.
TEST(EstimateOriginAndDestinationTest, PlanetUnderAMovingShip) {
  struct Case {
    std::int16_t heading, destination, origin;
  };
  // A heading past a full turn is reduced for the ahead test only: at 540 the unreduced
  // difference is 540, 360 from straight behind, so the planet is neither.
  const Case cases[] = {{0, 3, 0},   {1, 3, 0},   {2, 0, 0},   {90, 0, 0},  {179, 0, 3},
                        {180, 0, 3}, {181, 0, 3}, {182, 0, 0}, {358, 0, 0}, {359, 3, 0},
                        {360, 3, 0}, {361, 3, 0}, {540, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "heading " << c.heading);
    RunCases({{"", {1000, 1000, 9, c.heading}, {{3, 1000, 1000}}, {c.destination, c.origin}}});
  }
}

TEST(EstimateOriginAndDestinationTest, StationaryOrHeadinglessShipTakesThePlanetUnderIt) {
  RunCases({
      {"warp 0 on a planet", {1000, 1000, 0, 90}, {{44, 1000, 1000}}, {44, 44}},
      {"warp 0 next to a planet", {1000, 1000, 0, 90}, {{44, 1000, 1001}}, {0, 0}},
      {"warp 0 with no heading", {1000, 1000, 0, -1}, {{44, 1000, 1000}}, {44, 44}},
      {"warp 0 ignores planets ahead", {1000, 1000, 0, 90}, {{44, 1100, 1000}}, {0, 0}},
      {"two planets at the position",
       {1000, 1000, 0, 0},
       {{300, 1000, 1000}, {200, 1000, 1000}},
       {200, 200}},
      {"heading -1: origin only",
       {1000, 1000, 9, -1},
       {{44, 1000, 1000}, {45, 1100, 1000}},
       {0, 44}},
      {"heading -1 off every planet", {1000, 1000, 9, -1}, {{45, 1100, 1000}}, {0, 0}},
      {"negative warp: origin only",
       {1000, 1000, -3, 90},
       {{44, 1000, 1000}, {45, 1010, 1000}},
       {0, 44}},
      {"negative warp off every planet", {1000, 1000, -3, 90}, {{45, 1010, 1000}}, {0, 0}},
      {"negative coordinates", {-20, -7, 0, 0}, {{9, -20, -7}}, {9, 9}},
      {"planets beside it in x and in y, one under it",
       {1000, 1000, 0, 0},
       {{41, 1000, 999}, {42, 1000, 1001}, {43, 999, 1000}, {44, 1001, 1000}, {45, 1000, 1000}},
       {45, 45}},
  });
}

// Equal differences go to the lower planet number also when the estimator meets the higher one
// first: here every planet lies in a box of 1500 x 600 units, so that the planets of a tie lie
// in cells of their own, the higher number in the cell met first.
TEST(EstimateOriginAndDestinationTest, TiesGoToTheLowerNumberWhereverThePlanetsLie) {
  PlanetTable planets{};
  for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
    planets[static_cast<std::size_t>(n)].x = static_cast<std::int16_t>(500 + 3 * n);
    planets[static_cast<std::size_t>(n)].y = 1600;
  }
  const auto place = [&planets](int n, std::int16_t x, std::int16_t y) {
    planets[static_cast<std::size_t>(n)].x = x;
    planets[static_cast<std::size_t>(n)].y = y;
  };
  place(20, 1100, 1000);  // ahead
  place(10, 1150, 1000);  // ahead, the same bearing, farther east
  place(40, 850, 1000);   // behind
  place(30, 900, 1000);   // behind, the same bearing, nearer
  ShipRecord ship;
  ship.x = 1000;
  ship.y = 1000;
  ship.warp = 9;
  ship.heading = 90;
  CourseEstimator(planets).EstimateOriginAndDestination(ship);
  EXPECT_EQ(ship.destination, 10);
  EXPECT_EQ(ship.origin, 30);
}

// Planets never loaded stay at 0,0 and are candidates like any other.
TEST(EstimateOriginAndDestinationTest, UnloadedPlanetsAreCandidates) {
  PlanetTable planets{};
  ShipRecord ship;
  CourseEstimator(planets).EstimateOriginAndDestination(ship);
  EXPECT_EQ(ship.destination, 1);
  EXPECT_EQ(ship.origin, 1);
}

// Differences and the range limit in 16 bits would wrap here: 2 x 200 x 200 = 80000, and
// 25000 - (-25000) = 50000, which would turn the planet ahead into one behind.
TEST(EstimateOriginAndDestinationTest, LargeWarpsAndDistancesDoNotWrap) {
  RunCases({
      {"warp 200 across the map", {-25000, -25000, 200, 45}, {{6, 25000, 25000}}, {6, 0}},
      {"warp 200 beyond its limit", {-30000, -30000, 200, 45}, {{6, 30000, 30000}}, {0, 0}},
      {"warp 200 behind", {25000, 25000, 200, 45}, {{6, -25000, -25000}}, {0, 6}},
      {"warp 32767 edge to edge", {-32768, 0, 32767, 90}, {{6, 32767, 0}}, {6, 0}},
      {"warp 182 edge to edge", {32767, 0, 182, 270}, {{6, -32768, 0}}, {6, 0}},
      {"warp 181 falls short", {32767, 0, 181, 270}, {{6, -32768, 0}}, {0, 0}},
      // The limit is 65522; this planet lies 0.0000076 beyond it, and its distance rounds to
      // exactly 65522 as a float, so it is examined.
      {"warp 181: a hair beyond the limit rounds onto it",
       {-32768, 0, 181, 90},
       {{6, 32754, 1}},
       {6, 0}},
      {"warp 181: a unit beyond the limit", {-32768, 0, 181, 90}, {{6, 32755, 0}}, {0, 0}},
  });
}

// The estimation worked out the plain way, with no shortcut: every planet goes through the
// exact distance test and the bearing. The estimator looks only at the planets within reach
// along x and y, and rejects most of those with a whole-number test before the exact one; it
// must give exactly what this gives.
Estimate PlainEstimate(const ShipRecord& ship, const PlanetTable& planets) {
  if (ship.warp <= 0 || ship.heading < 0) {
    for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
      const auto& planet = planets[static_cast<std::size_t>(n)];
      if (planet.x == ship.x && planet.y == ship.y) {
        const auto number = static_cast<std::int16_t>(n);
        return {ship.warp == 0 ? number : std::int16_t{0}, number};
      }
    }
    return {0, 0};
  }
  Estimate best{0, 0};
  float bestAhead = 1.5f;
  float bestBehind = 1.5f;
  const auto limit = static_cast<float>(2 * std::int32_t{ship.warp} * std::int32_t{ship.warp});
  for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
    const auto& planet = planets[static_cast<std::size_t>(n)];
    const auto dx = static_cast<float>(std::int32_t{planet.x} - std::int32_t{ship.x});
    const auto dy = static_cast<float>(std::int32_t{planet.y} - std::int32_t{ship.y});
    const auto distance = static_cast<float>(
        std::sqrt(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy));
    if (distance > limit) continue;
    const float bearing = BearingTo(dx, dy);
    const auto difference = static_cast<float>(
        std::fabs(static_cast<long double>(bearing) - static_cast<long double>(ship.heading)));
    float ahead = difference;
    if (ahead > 180.0f) {
      ahead = static_cast<float>(std::fmod(static_cast<long double>(difference), 360.0L));
      if (ahead > 180.0f) ahead = static_cast<float>(360.0L - static_cast<long double>(ahead));
    }
    if (ahead < bestAhead) {
      bestAhead = ahead;
      best.destination = static_cast<std::int16_t>(n);
    }
    const auto behind =
        static_cast<float>(std::fabs(static_cast<long double>(difference) - 180.0L));
    if (behind < bestBehind) {
      bestBehind = behind;
      best.origin = static_cast<std::int16_t>(n);
    }
  }
  return best;
}

std::int16_t Clamped(long double value) {
  return static_cast<std::int16_t>(std::clamp(std::llround(value), -32768LL, 32767LL));
}

// Many random ships, each with planets crowded where the shortcuts could go wrong: on the edge
// of the range (exactly at the limit, a unit inside or outside it, at warps whose limit is not a
// whole float), almost straight ahead and behind, straight along the axes, on the ship itself,
// at equal positions, and far across the map where 16-bit differences would wrap. In every
// third trial no planet lies far away, so that the estimator's cells are small and many of them
// are within the ship's reach, some only in part.
TEST(EstimateOriginAndDestinationTest, ShortcutsGiveWhatThePlainArithmeticGives) {
  std::mt19937 random(20240521);
  const auto between = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  int moving = 0;
  int chosen = 0;
  for (int trial = 0; trial < 600; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    ShipRecord ship;
    ship.x = static_cast<std::int16_t>(between(-32768, 32767));
    ship.y = static_cast<std::int16_t>(between(-32768, 32767));
    const int warpKind = between(0, 9);
    ship.warp = static_cast<std::int16_t>(warpKind == 0   ? between(-2, 0)
                                          : warpKind == 1 ? between(200, 32767)
                                                          : between(1, 200));
    const int headingKind = between(0, 9);
    ship.heading = static_cast<std::int16_t>(headingKind == 0   ? -1
                                             : headingKind == 1 ? between(360, 32767)
                                             : headingKind == 2 ? 90 * between(0, 3)
                                                                : between(0, 359));
    if (warpKind == 2) {
      // A limit of 65522 or more, which a float no longer holds to the unit's fraction: at
      // the west edge, heading east, so the range ahead still lies on the map.
      ship.x = static_cast<std::int16_t>(between(-32768, -32700));
      ship.y = static_cast<std::int16_t>(between(-50, 50));
      ship.warp = static_cast<std::int16_t>(between(181, 214));
      ship.heading = static_cast<std::int16_t>(between(88, 92));
    }
    const long double limit = 2.0L * ship.warp * ship.warp;
    const long double toRadians = 3.14159265358979323846L / 180.0L;

    PlanetTable planets{};
    for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
      auto& planet = planets[static_cast<std::size_t>(n)];
      const int kind = between(0, 9);
      if (kind <= 5) {
        // Near the edge of the range, near the heading or straight behind it, or anywhere.
        const long double radius = limit + between(-40, 40) / 20.0L;
        const int side = between(0, 2);
        const long double angle = side == 2
                                      ? between(0, 3599) / 10.0L
                                      : ship.heading + 180.0L * side + between(-300, 300) / 100.0L;
        planet.x = Clamped(ship.x + radius * std::sin(angle * toRadians));
        planet.y = Clamped(ship.y + radius * std::cos(angle * toRadians));
      } else if (kind == 6) {
        // Along an axis, at the limit or one unit to either side.
        const auto reach = static_cast<long double>(std::llround(limit)) + between(-1, 1);
        const int axis = between(0, 3);
        planet.x = Clamped(ship.x + (axis == 0 ? reach : axis == 1 ? -reach : 0));
        planet.y = Clamped(ship.y + (axis == 2 ? reach : axis == 3 ? -reach : 0));
      } else if (kind == 7 && n > 1) {
        planet = planets[static_cast<std::size_t>(between(1, n - 1))];  // the same position
      } else if (kind == 8) {
        planet.x = ship.x;
        planet.y = ship.y;
      } else if (trial % 3 == 0) {
        // Anywhere within twice the range.
        const auto spread = static_cast<int>(std::min(2.0L * limit + 50.0L, 65535.0L));
        planet.x = Clamped(ship.x + static_cast<long double>(between(-spread, spread)));
        planet.y = Clamped(ship.y + static_cast<long double>(between(-spread, spread)));
      } else {
        planet.x = static_cast<std::int16_t>(between(-32768, 32767));
        planet.y = static_cast<std::int16_t>(between(-32768, 32767));
      }
    }

    const Estimate expected = PlainEstimate(ship, planets);
    if (ship.warp > 0 && ship.heading >= 0) ++moving;
    if (expected.destination != 0 || expected.origin != 0) ++chosen;
    ShipRecord estimated = ship;
    CourseEstimator(planets).EstimateOriginAndDestination(estimated);
    EXPECT_EQ(estimated.destination, expected.destination);
    EXPECT_EQ(estimated.origin, expected.origin);
  }
  // The crowding must have done its work: mostly moving ships, most of them with a result.
  EXPECT_GT(moving, 400);
  EXPECT_GT(chosen, 400);
}

TEST(TurnsToArriveTest, DistanceOverWarpSquaredRoundedUp) {
  struct Case {
    const char* what;
    std::int16_t x, y, warp, targetX, targetY;
    std::int64_t turns;
  };
  const Case cases[] = {
      {"already there, even at warp 0", 100, 100, 0, 100, 100, 0},
      {"elsewhere at warp 0 never arrives", 100, 100, 0, 101, 100, -1},
      {"exactly one turn's distance", 0, 0, 9, 81, 0, 1},
      {"a unit past one turn's distance", 0, 0, 9, 82, 0, 2},
      {"less than a turn is one turn", 0, 0, 9, 3, 4, 1},
      {"a diagonal: 5 units at warp 1", 0, 0, 1, 3, 4, 5},
      {"a negative warp counts by its size", 0, 0, -3, 18, 0, 2},
      {"across the whole 16-bit square at warp 1", -32768, -32768, 1, 32767, 32767, 92681},
      {"the largest warp", -32768, 0, 32767, 32767, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TurnsToArrive(c.x, c.y, c.warp, c.targetX, c.targetY), c.turns);
  }
  EXPECT_EQ(DistancePerTurn(-8), 64);
}

// The track table measures with the integer form, the star map with the double one: both must
// give the same bits for every step between two 16-bit positions, the widest included.
TEST(WholeDistanceTest, GivesTheBitsOfDistance) {
  const std::int64_t steps[][2] = {{0, 0},         {3, 4},          {-3, 4},    {1, 1},
                                   {65535, 65535}, {-65535, 1},     {65535, 0}, {12345, -54321},
                                   {7, -65535},    {-65535, -65535}};
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << step[0] << ", " << step[1]);
    EXPECT_EQ(WholeDistance(step[0], step[1]),
              Distance(static_cast<double>(step[0]), static_cast<double>(step[1])));
  }
  std::mt19937 random(25);
  std::uniform_int_distribution<std::int64_t> difference(-65535, 65535);
  for (int i = 0; i < 100000; ++i) {
    const std::int64_t dx = difference(random);
    const std::int64_t dy = difference(random);
    ASSERT_EQ(WholeDistance(dx, dy), Distance(static_cast<double>(dx), static_cast<double>(dy)))
        << dx << ", " << dy;
  }
}

}  // namespace
}  // namespace farwatcher::analysis
