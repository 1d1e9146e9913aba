#include "report/listing.h"

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/course.h"
#include "io/output.h"
#include "report/database.h"
#include "report/ship_texts.h"
#include "text/format.h"

namespace farwatcher::report {
namespace {

constexpr std::string_view kScreenPrefix = "  ";
constexpr std::string_view kReportPrefix = "   ";
constexpr std::string_view kDatabaseSeparator = ",";
constexpr char kFormFeed = '\f';

// Only trailing spaces go: leading spaces and zero bytes are part of what the game gave.
std::string_view WithoutTrailingSpaces(std::string_view name) {
  const auto last = name.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : name.substr(0, last + 1);
}

// A name whose first byte is zero is no name at all (a ship the target file did not report):
// the record gets 20 spaces (the empty text stored into the field), so every output of the ship
// shows the same blank.
void ApplyBlankNameRule(gamedata::ShipRecord& ship) {
  if (ship.name[0] == '\0') {
    text::TextToField("", ship.name);
  }
}

// Only the position file gives a mass, so a ship known from the target file alone is not listed;
// the player's own ships never are.
bool IsListed(const gamedata::ShipRecord& ship, std::int16_t playerNumber) {
  return ship.mass > 0 && ship.owner != playerNumber;
}

// The pass's copy of a listed ship's record.
gamedata::ShipRecord AsListed(const gamedata::ShipRecord& loaded,
                              const analysis::CourseEstimator& courses) {
  gamedata::ShipRecord ship = loaded;
  courses.EstimateOriginAndDestination(ship);
  ApplyBlankNameRule(ship);
  return ship;
}

}  // namespace

std::vector<ListedShip> ListedShips(const gamedata::GameTables& tables, std::int16_t playerNumber) {
  const analysis::CourseEstimator courses(tables.planets);
  std::vector<ListedShip> listed;
  for (int id = 1; id <= gamedata::kLastShip; ++id) {
    const gamedata::ShipRecord& loaded = tables.ships[static_cast<std::size_t>(id)];
    if (IsListed(loaded, playerNumber)) listed.push_back({id, AsListed(loaded, courses)});
  }
  return listed;
}

void WriteListingEntry(io::Output& output, std::string_view prefix, int shipId,
                       const gamedata::ShipRecord& ship, const gamedata::RaceTable& races,
                       const gamedata::HullNameTable& hulls) {
  // Each piece is one item, so the console's fit rule sees the same pieces as the layout.
  output.WriteItem(prefix);
  output.WriteItem("#");
  output.WriteItem(text::RightJustifyNumber(static_cast<std::int16_t>(shipId), 3, "0"));
  output.WriteItem(" ");
  output.WriteItem(text::LeftJustifyText(RaceAdjective(races, ship.owner), 12, " "));
  output.WriteItem(text::LeftJustifyText(HullName(hulls, ship.hull), 34, " "));
  output.WriteLine(WithoutTrailingSpaces(ShipName(ship)));

  output.WriteItem(prefix);
  output.WriteItem("     ");
  // Four digits each: 12345 shows as "2345", 987 as "0987".
  output.WriteItem(text::RightJustifyNumber(ship.x, 4, "0"));
  output.WriteItem(",");
  output.WriteItem(text::RightJustifyNumber(ship.y, 4, "0"));
  output.WriteItem("   warp:");
  output.WriteItem(text::ListNumberText(ship.warp));
  output.WriteItem("  ");
  output.WriteItem(ship.heading == -1 ? std::string("hdg: ??? ")
                                      : "hdg: " + text::LeftJustifyNumber(ship.heading, 4, " "));
  output.WriteItem(text::RightJustifyNumber(ship.mass, 5, " "));
  output.WriteItem("kt ");
  output.WriteItem("       ");
  output.WriteItem(ship.origin > 0 ? text::RightJustifyNumber(ship.origin, 3, "0")
                                   : std::string("   "));
  output.WriteItem(ship.origin > 0 || ship.destination > 0 ? " --> " : "     ");
  output.WriteLine(ship.destination > 0 ? text::RightJustifyNumber(ship.destination, 3, "0")
                                        : std::string());

  output.WriteLine("");
}

void ListForeignShips(const gamedata::GameTables& tables, std::int16_t playerNumber,
                      std::int16_t turnNumber, const ListingOutputs& outputs) {
  const analysis::CourseEstimator courses(tables.planets);
  for (int id = 1; id <= gamedata::kLastShip; ++id) {
    const gamedata::ShipRecord& loaded = tables.ships[static_cast<std::size_t>(id)];
    if (!IsListed(loaded, playerNumber)) {
      continue;
    }
    const gamedata::ShipRecord ship = AsListed(loaded, courses);
    WriteListingEntry(outputs.screen, kScreenPrefix, id, ship, tables.races, tables.hulls);
    WriteListingEntry(outputs.report, kReportPrefix, id, ship, tables.races, tables.hulls);
    WriteDatabaseRow(outputs.database, turnNumber, kDatabaseSeparator, id, ship, tables.races,
                     tables.hulls);
  }
  outputs.screen.WriteLine("");
  // The report ends in the form feed itself, with no line end after it.
  outputs.report.WriteItem(std::string_view(&kFormFeed, 1));
}

}  // namespace farwatcher::report
