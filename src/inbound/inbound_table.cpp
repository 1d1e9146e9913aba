#include "inbound/inbound_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <string_view>

#include "analysis/arrival.h"
#include "io/output.h"
#include "text/format.h"

namespace farwatcher::inbound {
namespace {

constexpr std::size_t kLineWidth = 80;
// Ship lines are set in under their planet's line by this much.
constexpr std::string_view kIndent = "  ";
// A race adjective takes at most 12 bytes in race.nm, a hull name 30 in hullspec.dat; a sight
// file may hold longer texts, which are cut.
constexpr std::size_t kMaxRaceWidth = 12;
constexpr std::size_t kMaxHullWidth = 30;

constexpr std::string_view kShipTitle = "ship";
constexpr std::string_view kRaceTitle = "race";
constexpr std::string_view kHullTitle = "hull";
constexpr std::string_view kMassTitle = "mass";
constexpr std::string_view kWarpTitle = "warp";
constexpr std::string_view kDistanceTitle = "distance";
constexpr std::string_view kTurnsTitle = "turns";

double Distance(const TurnShip& ship, const gamedata::PlanetRecord& planet) {
  // Each difference and its square are exact in a double.
  const double dx = static_cast<double>(planet.x) - ship.x;
  const double dy = static_cast<double>(planet.y) - ship.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Soonest first; a ship that never arrives after all that do.
bool ArrivesBefore(const Arrival& a, const Arrival& b) {
  const bool aArrives = a.turns >= 0;
  const bool bArrives = b.turns >= 0;
  if (aArrives != bArrives) return aArrives;
  if (a.turns != b.turns) return a.turns < b.turns;
  if (a.distance != b.distance) return a.distance < b.distance;
  return a.ship.id < b.ship.id;
}

PlanetArrivals ArrivalsAt(std::int16_t planet, std::span<const TurnShip> ships,
                          const gamedata::PlanetTable& planets, bool withNear) {
  const gamedata::PlanetRecord& where = planets[static_cast<std::size_t>(planet)];
  PlanetArrivals entry{planet, {}};
  for (const TurnShip& ship : ships) {
    const bool inbound = ship.destination == planet;
    if (!inbound && !withNear) continue;
    const std::int64_t turns = analysis::TurnsToArrive(ship.x, ship.y, ship.warp, where.x, where.y);
    if (!inbound && (turns < 0 || turns > kNearTurns)) continue;
    entry.arrivals.push_back(
        {.ship = ship, .distance = Distance(ship, where), .turns = turns, .near = !inbound});
  }
  std::sort(entry.arrivals.begin(), entry.arrivals.end(), ArrivesBefore);
  return entry;
}

std::string MassText(std::int16_t mass) { return text::NumberText(mass) + "kt"; }

std::string DistanceText(double distance) {
  char digits[32];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, distance, std::chars_format::fixed, 1);
  return std::string(digits, result.ptr);
}

std::string TurnsText(std::int64_t turns) { return turns < 0 ? "-" : std::to_string(turns); }

std::string_view MarksText(const Arrival& arrival) {
  if (arrival.ship.isNew) return arrival.near ? "new near" : "new";
  return arrival.near ? "near" : "";
}

// The widths of the columns, from the widest value of the whole table.
struct Widths {
  std::size_t race = kRaceTitle.size();
  std::size_t hull = kHullTitle.size();
  std::size_t mass = kMassTitle.size();
  std::size_t warp = kWarpTitle.size();
  std::size_t distance = kDistanceTitle.size();
  std::size_t turns = kTurnsTitle.size();
  std::size_t marks = 0;
};

Widths ColumnWidths(const std::vector<PlanetArrivals>& table) {
  Widths widths;
  std::size_t widestHull = widths.hull;
  for (const PlanetArrivals& entry : table) {
    for (const Arrival& arrival : entry.arrivals) {
      widths.race = std::max(widths.race, std::min(arrival.ship.race.size(), kMaxRaceWidth));
      widestHull = std::max(widestHull, std::min(arrival.ship.hull.size(), kMaxHullWidth));
      widths.mass = std::max(widths.mass, MassText(arrival.ship.mass).size());
      widths.warp = std::max(widths.warp, text::NumberText(arrival.ship.warp).size());
      widths.distance = std::max(widths.distance, DistanceText(arrival.distance).size());
      widths.turns = std::max(widths.turns, TurnsText(arrival.turns).size());
      widths.marks = std::max(widths.marks, MarksText(arrival).size());
    }
  }
  // Every other column at its widest leaves the hull at least 20 of the 80 columns.
  const std::size_t rest = kIndent.size() + 5 + (widths.race + 1) + (widths.mass + 1) +
                           (widths.warp + 1) + (widths.distance + 1) + (widths.turns + 1) +
                           (widths.marks == 0 ? 0 : widths.marks + 1);
  widths.hull = std::min(widestHull, kLineWidth - rest);
  return widths;
}

std::string LeftAligned(std::string_view text, std::size_t width) {
  std::string aligned(text.substr(0, width));
  aligned.append(width - aligned.size(), ' ');
  return aligned;
}

std::string RightAligned(std::string_view text, std::size_t width) {
  std::string aligned;
  if (text.size() < width) aligned.assign(width - text.size(), ' ');
  aligned += text;
  return aligned;
}

// The cells of one line: "ship" and the left-aligned texts, then the right-aligned numbers and
// the marks; the spaces it ends in are dropped.
std::string Line(const Widths& widths, std::string_view ship, std::string_view race,
                 std::string_view hull, std::string_view mass, std::string_view warp,
                 std::string_view distance, std::string_view turns, std::string_view marks) {
  std::string line(kIndent);
  line += LeftAligned(ship, 4);
  line += ' ';
  line += LeftAligned(race, widths.race);
  line += ' ';
  line += LeftAligned(hull, widths.hull);
  line += ' ';
  line += RightAligned(mass, widths.mass);
  line += ' ';
  line += RightAligned(warp, widths.warp);
  line += ' ';
  line += RightAligned(distance, widths.distance);
  line += ' ';
  line += RightAligned(turns, widths.turns);
  line += ' ';
  line += marks;
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string ShipLine(const Widths& widths, const Arrival& arrival) {
  const TurnShip& ship = arrival.ship;
  return Line(widths, "#" + text::RightJustifyNumber(ship.id, 3, "0"), ship.race, ship.hull,
              MassText(ship.mass), text::NumberText(ship.warp), DistanceText(arrival.distance),
              TurnsText(arrival.turns), MarksText(arrival));
}

// "Planet 207 Sandmere at 1530,1838"; a planet without a name goes without it.
std::string PlanetLine(std::int16_t number, const gamedata::PlanetRecord& planet) {
  std::string line = "Planet " + text::RightJustifyNumber(number, 3, "0");
  const std::string_view field(planet.name.data(), planet.name.size());
  // The name field is filled up with spaces or zero bytes.
  const std::size_t end = field.find_last_not_of(std::string_view(" \0", 2));
  if (end != std::string_view::npos) {
    line += ' ';
    line += field.substr(0, end + 1);
  }
  line += " at " + text::NumberText(planet.x) + "," + text::NumberText(planet.y);
  return line;
}

// A line that holds game texts (a race, a hull, a planet's name: another player's or the game's
// bytes) goes out as a line of items, the form in which the console tells game data from its own
// text, as the listing's entries and the track table's ship lines do.
void WriteGameLine(io::Output& output, io::ItemLine& line, std::string_view text) {
  line.Clear();
  line.AddItem(text);
  output.WriteItemLine("", line);
}

}  // namespace

std::vector<PlanetArrivals> FindArrivals(std::span<const TurnShip> ships,
                                         const gamedata::PlanetTable& planets,
                                         std::span<const std::int16_t> asked) {
  std::set<std::int16_t> shown;
  if (asked.empty()) {
    for (const TurnShip& ship : ships) {
      if (ship.destination >= 1 && ship.destination <= gamedata::kLastPlanet) {
        shown.insert(ship.destination);
      }
    }
  } else {
    shown.insert(asked.begin(), asked.end());
  }
  std::vector<PlanetArrivals> table;
  for (const std::int16_t planet : shown) {
    table.push_back(ArrivalsAt(planet, ships, planets, !asked.empty()));
  }
  return table;
}

void WriteInboundTable(io::Output& output, std::int16_t turn, const gamedata::PlanetTable& planets,
                       const std::vector<PlanetArrivals>& table) {
  const Widths widths = ColumnWidths(table);
  output.WriteLine("Inbound ships in turn " + std::to_string(turn));
  output.WriteLine(Line(widths, kShipTitle, kRaceTitle, kHullTitle, kMassTitle, kWarpTitle,
                        kDistanceTitle, kTurnsTitle, ""));
  output.WriteLine("");
  io::ItemLine line;
  for (const PlanetArrivals& entry : table) {
    WriteGameLine(output, line,
                  PlanetLine(entry.planet, planets[static_cast<std::size_t>(entry.planet)]));
    if (entry.arrivals.empty()) output.WriteLine(std::string(kIndent) + "nothing inbound");
    for (const Arrival& arrival : entry.arrivals) {
      WriteGameLine(output, line, ShipLine(widths, arrival));
    }
    output.WriteLine("");
  }
}

}  // namespace farwatcher::inbound
