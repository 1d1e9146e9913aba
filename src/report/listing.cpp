#include "report/listing.h"

#include <cstddef>
#include <cstring>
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
constexpr char kFormFeed = '\f';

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

// The listing's own copy of a listed ship's record.
gamedata::ShipRecord AsListed(const gamedata::ShipRecord& loaded,
                              const analysis::CourseEstimator& courses) {
  gamedata::ShipRecord ship = loaded;
  courses.EstimateOriginAndDestination(ship);
  ApplyBlankNameRule(ship);
  return ship;
}

// The items of the layout, written straight into the line.
// The width and the fill are constants of the layout, so each form is compiled for its own.
template <std::size_t kWidth, char kFill>
void AddRightJustifiedNumber(io::ItemLine& line, std::int16_t value) {
  line.Advance(text::PutRightJustifiedNumber(line.Room(kWidth), value, kWidth, kFill));
  line.EndItem();
}

// A text without leading and trailing spaces (TrimmedView gave it) in a field of kWidth, cut or
// filled with spaces.
template <std::size_t kWidth>
void AddLeftJustifiedText(io::ItemLine& line, std::string_view trimmed) {
  line.Advance(text::PutLeftJustifiedTrimmedText(line.Room(kWidth), trimmed, kWidth, ' '));
  line.EndItem();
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

void ListingEntry::Form(int shipId, const gamedata::ShipRecord& ship,
                        const gamedata::RaceTable& races, const gamedata::HullNameTable& hulls) {
  Form(shipId, ship, text::TrimmedView(RaceAdjective(races, ship.owner)),
       text::TrimmedView(HullName(hulls, ship.hull)));
}

void ListingEntry::Form(int shipId, const gamedata::ShipRecord& ship,
                        const TrimmedShipTexts& texts) {
  Form(shipId, ship, texts.Race(ship.owner), texts.Hull(ship.hull));
}

// `race` and `hull` come without their leading and trailing spaces.
void ListingEntry::Form(int shipId, const gamedata::ShipRecord& ship, std::string_view race,
                        std::string_view hull) {
  io::ItemLine& identity = identity_;
  identity.Clear();
  identity.AddItem("#");
  AddRightJustifiedNumber<3, '0'>(identity, static_cast<std::int16_t>(shipId));
  identity.AddItem(" ");
  AddLeftJustifiedText<12>(identity, race);
  AddLeftJustifiedText<34>(identity, hull);
  // Only trailing spaces go: leading spaces and zero bytes are part of what the game gave.
  identity.AddItem(text::WithoutTrailingSpaces(ShipName(ship)));

  io::ItemLine& course = course_;
  course.Clear();
  course.AddItem("     ");
  // Four digits each: 12345 shows as "2345", 987 as "0987".
  AddRightJustifiedNumber<4, '0'>(course, ship.x);
  course.AddItem(",");
  AddRightJustifiedNumber<4, '0'>(course, ship.y);
  course.AddItem("   warp:");
  course.Advance(text::PutListNumberText(course.Room(text::kListNumberTextRoom), ship.warp));
  course.EndItem();
  course.AddItem("  ");
  if (ship.heading == -1) {
    course.AddItem("hdg: ??? ");
  } else {
    constexpr std::string_view kHeading = "hdg: ";
    constexpr std::size_t kHeadingWidth = 4;
    char* const out = course.Room(kHeading.size() + kHeadingWidth);
    std::memcpy(out, kHeading.data(), kHeading.size());
    course.Advance(
        text::PutLeftJustifiedNumber(out + kHeading.size(), ship.heading, kHeadingWidth, ' '));
    course.EndItem();
  }
  AddRightJustifiedNumber<5, ' '>(course, ship.mass);
  course.AddItem("kt ");
  course.AddItem("       ");
  if (ship.origin > 0) {
    AddRightJustifiedNumber<3, '0'>(course, ship.origin);
  } else {
    course.AddItem("   ");
  }
  course.AddItem(ship.origin > 0 || ship.destination > 0 ? " --> " : "     ");
  if (ship.destination > 0) {
    AddRightJustifiedNumber<3, '0'>(course, ship.destination);
  } else {
    course.EndItem();
  }
}

void EntryTexts::Reserve(std::size_t entries) {
  // An identity line of 71 bytes with a name of 20, a course line of at most 61.
  constexpr std::size_t kUsualEntryBytes = 132;
  text_.reserve(entries * kUsualEntryBytes);
  ends_.reserve(2 * entries);
}

void EntryTexts::Add(const ListingEntry& entry) {
  for (const std::string_view line : {entry.IdentityLine(), entry.CourseLine()}) {
    text_.append(line);
    ends_.push_back(text_.size());
  }
}

void WriteListingEntry(io::Output& output, std::string_view prefix, int shipId,
                       const gamedata::ShipRecord& ship, const gamedata::RaceTable& races,
                       const gamedata::HullNameTable& hulls) {
  ListingEntry entry;
  entry.Form(shipId, ship, races, hulls);
  entry.WriteTo(output, prefix);
}

void ListForeignShips(const gamedata::GameTables& tables, const std::vector<ListedShip>& ships,
                      std::int16_t turnNumber, const ListingOutputs& outputs, EntryTexts* kept) {
  const TrimmedShipTexts texts(tables.races, tables.hulls);
  const RowFields fields(texts);
  ListingEntry entry;
  if (kept != nullptr) kept->Reserve(ships.size());
  for (const ListedShip& ship : ships) {
    entry.Form(ship.id, ship.record, texts);
    entry.WriteTo(outputs.screen, kScreenPrefix);
    entry.WriteTo(outputs.report, kReportPrefix);
    WriteDatabaseRow(outputs.database, turnNumber, ship.id, ship.record, fields);
    if (kept != nullptr) kept->Add(entry);
  }
  outputs.screen.WriteLine("");
  // The report ends in the form feed itself, with no line end after it.
  outputs.report.WriteItem(std::string_view(&kFormFeed, 1));
}

}  // namespace farwatcher::report
