#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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
    // Earlier results must never survive a call, so every case starts from stale ones.
    ship.destination = 499;
    ship.origin = 499;
    EstimateOriginAndDestination(ship, FarPlanets(c.planets));
    EXPECT_EQ(ship.destination, c.expected.destination);
    EXPECT_EQ(ship.origin, c.expected.origin);
  }
}

TEST(EstimateOriginAndDestinationTest, MovingShipTakesThePlanetsAheadAndBehind) {
  RunCases({
      {"worked example",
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
  });
}

// Planets never loaded stay at 0,0 and are candidates like any other.
TEST(EstimateOriginAndDestinationTest, UnloadedPlanetsAreCandidates) {
  PlanetTable planets{};
  ShipRecord ship;
  EstimateOriginAndDestination(ship, planets);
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
  });
}

}  // namespace
}  // namespace farwatcher::analysis
