#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/recording_lines.h"
#include "gamedata/tables.h"
#include "inbound/inbound_table.h"
#include "io/output.h"

namespace farwatcher::inbound {
namespace {

using Lines = fakes::RecordingLines;

// Planets 10 at (1000,1000), 20 at (2000,1000) and 30 at (1000,3000); 10 and 20 named.
gamedata::PlanetTable Planets() {
  gamedata::PlanetTable planets{};
  const auto set = [&](int n, std::int16_t x, std::int16_t y, std::string_view name) {
    planets[static_cast<std::size_t>(n)].x = x;
    planets[static_cast<std::size_t>(n)].y = y;
    // Filled up with spaces, as planet.nm holds it.
    planets[static_cast<std::size_t>(n)].name.fill(' ');
    name.copy(planets[static_cast<std::size_t>(n)].name.data(), name.size());
  };
  set(10, 1000, 1000, "Ashfall");
  set(20, 2000, 1000, "Brine Deep");
  set(30, 1000, 3000, "");
  return planets;
}

// A ship seen in earlier turns too, unless `isNew`.
TurnShip Ship(std::int16_t id, std::int16_t x, std::int16_t y, std::int16_t warp,
              std::int16_t destination, bool isNew = false) {
  return {.id = id,
          .race = "Vessiri",
          .hull = "PALE HERON TRANSPORT",
          .x = x,
          .y = y,
          .warp = warp,
          .mass = 180,
          .destination = destination,
          .isNew = isNew};
}

// A planet and its arrivals as "planet: id/turns[/new][/near] ...".
std::vector<std::string> Summary(const std::vector<PlanetArrivals>& table) {
  std::vector<std::string> lines;
  for (const PlanetArrivals& entry : table) {
    std::string line = std::to_string(entry.planet) + ":";
    for (const Arrival& arrival : entry.arrivals) {
      line += " " + std::to_string(arrival.ship.id) + "/" + std::to_string(arrival.turns);
      if (arrival.ship.isNew) line += "/new";
      if (arrival.near) line += "/near";
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(FindArrivalsTest, PlanetsAndTheirShips) {
  // Warp 9 covers 81 a turn, warp 2 covers 4.
  const std::vector<TurnShip> ships = {
      Ship(1, 1000, 1200, 9, 10),         // 200 from 10: 3 turns
      Ship(2, 1000, 1100, 9, 10),         // 100 from 10: 2 turns
      Ship(3, 1000, 1090, 9, 10, true),   // 90 from 10: 2 turns, nearer than 2
      Ship(4, 1500, 1000, 0, 10),         // at warp 0 away from 10: never, so last
      Ship(5, 2000, 1000, 0, 20),         // at 20 already
      Ship(6, 1900, 1000, 9, 0, true),    // no destination; 100 from 20: 2 turns
      Ship(7, 1000, 2900, 9, 20),         // flying to 20; 100 from 30: 2 turns
      Ship(8, 1000, 2800, 2, 20),         // flying to 20; 200 from 30 at warp 2: 50 turns
      Ship(9, 1000, 3000, 0, 0),          // stationary on 30
      Ship(11, 1000, 2757, 9, 20, true),  // flying to 20; 243 from 30: exactly 3 turns
  };
  const gamedata::PlanetTable planets = Planets();
  struct Case {
    const char* what;
    std::vector<std::int16_t> asked;
    std::vector<std::string> summary;
  };
  const Case cases[] = {
      {"the destinations, each with the ships flying to it",
       {},
       {"10: 3/2/new 2/2 1/3 4/-1", "20: 5/0 11/25/new 7/27 8/515"}},
      {"asked planets, in ascending order and each once, with the ships near them",
       {30, 20, 30, 40},
       {"20: 5/0 6/2/new/near 11/25/new 7/27 8/515", "30: 9/0/near 7/2/near", "40:"}},
      {"an asked planet that no ship flies to or is near", {40}, {"40:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Summary(FindArrivals(ships, planets, c.asked)), c.summary);
  }
}

TEST(FindArrivalsTest, NoShipNoDestination) {
  const gamedata::PlanetTable planets = Planets();
  const std::vector<TurnShip> parked = {Ship(1, 5, 5, 0, 0)};
  EXPECT_TRUE(FindArrivals({}, planets, {}).empty());
  EXPECT_TRUE(FindArrivals(parked, planets, {}).empty());
}

TEST(InboundTableTest, LinesOfASmallGame) {
  const gamedata::PlanetTable planets = Planets();
  std::vector<TurnShip> ships = {Ship(7, 1000, 1100, 9, 10), Ship(12, 1000, 2900, 9, 20, true),
                                 Ship(44, 1500, 1000, 0, 10)};
  ships[1].race = "Brannock";
  ships[1].hull = "LOWTIDE FREIGHTER";
  ships[1].mass = 2450;
  ships[2].hull = "";  // a ship seen by position only has no hull name
  const std::vector<std::int16_t> asked = {10, 30, 40};
  Lines out;
  WriteInboundTable(out, 25, planets, FindArrivals(ships, planets, asked));
  EXPECT_EQ(out.lines,
            (std::vector<std::string>{
                "Inbound ships in turn 25",
                "  ship race     hull                   mass warp distance turns",
                "",
                "Planet 010 Ashfall at 1000,1000",
                "  #007 Vessiri  PALE HERON TRANSPORT  180kt    9    100.0     2",
                "  #044 Vessiri                        180kt    0    500.0     -",
                "",
                "Planet 030 at 1000,3000",
                "  #012 Brannock LOWTIDE FREIGHTER    2450kt    9    100.0     2 new near",
                "",
                "Planet 040 at 0,0",
                "  nothing inbound",
                "",
            }));
}

// The widest values a sight file can hold keep every line within 80 columns, each number under
// its title; the hull gives way, cut, and the race is cut to the 12 bytes of race.nm.
TEST(InboundTableTest, WidestValuesStayWithinTheLine) {
  gamedata::PlanetTable planets{};
  planets[500] = {32767, 32767, {}};
  planets[500].name.fill('P');
  TurnShip wide = Ship(500, -32768, -32768, 1, 500, true);
  wide.race = std::string(40, 'R');
  wide.hull = std::string(40, 'H');
  wide.mass = -32768;
  TurnShip fast = wide;
  fast.id = 499;
  fast.warp = -32768;
  const std::vector<std::int16_t> asked = {500};
  Lines out;
  WriteInboundTable(out, 500, planets,
                    FindArrivals(std::vector<TurnShip>{wide, fast}, planets, asked));
  ASSERT_EQ(out.lines.size(), 7u);
  for (const std::string& line : out.lines) {
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 80u);
  }
  EXPECT_EQ(out.lines[3], "Planet 500 " + std::string(20, 'P') + " at 32767,32767");
  const std::string& titles = out.lines[1];
  const std::string& slow = out.lines[5];
  EXPECT_EQ(slow,
            "  #500 RRRRRRRRRRRR " + std::string(25, 'H') + " -32768kt      1  92680.5 92681 new");
  EXPECT_EQ(out.lines[4],
            "  #499 RRRRRRRRRRRR " + std::string(25, 'H') + " -32768kt -32768  92680.5     1 new");
  for (std::string_view title : {"mass", "warp", "distance", "turns"}) {
    SCOPED_TRACE(std::string(title));
    const std::size_t end = titles.find(title) + title.size();
    EXPECT_NE(slow[end - 1], ' ');
    EXPECT_EQ(slow[end], ' ');
  }
}

}  // namespace
}  // namespace farwatcher::inbound
