#include "report/listing.h"

#include <array>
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

// The most bytes of each line of an entry: the layout bounds every piece ("#", a ship id of at
// most three digits, a space, 12 + 34 for race and hull, a name of 20; the course line's pieces
// at their widest, a warp of "-32768 " included).
constexpr std::size_t kIdentityRoom = 1 + 3 + 1 + 12 + 34 + 20;
constexpr std::size_t kCourseRoom = 5 + 4 + 1 + 4 + 8 + 7 + 2 + 9 + 5 + 3 + 7 + 3 + 5 + 3;
// The pieces of each line, one for each term of its room.
constexpr std::size_t kIdentityItems = 6;
constexpr std::size_t kCourseItems = 14;

// Writes the items of one line of an entry straight into the line: its room for the whole line
// is made once, so that each item is only its bytes and its end. The width and the fill of each
// number are constants of the layout, so each form is compiled for its own.
class ItemWriter {
 public:
  // Forms `line` anew, with room for `room` bytes and `items` items.
  ItemWriter(io::ItemLine& line, std::size_t room, std::size_t items)
      : line_(Cleared(line), room, items), out_(line_.Start()) {}

  // A constant piece of the layout: its length is known here, so its bytes are copied without a
  // call.
  template <std::size_t N>
  void Constant(const char (&item)[N]) {
    constexpr std::size_t kLength = N - 1;  // without the terminating zero
    std::memcpy(out_, item, kLength);
    out_ += kLength;
    EndItem();
  }
  // The start of a fixed-width field, up to `length` bytes: the whole field is copied at once
  // (a copy of a constant size costs no call), and the line takes only its first `length`.
  template <std::size_t kWidth>
  void FieldStart(const std::array<char, kWidth>& field, std::size_t length) {
    std::memcpy(out_, field.data(), kWidth);
    out_ += length;
    EndItem();
  }
  template <std::size_t kWidth, char kFill>
  void RightJustifiedNumber(std::int16_t value) {
    out_ = text::PutRightJustifiedNumber(out_, value, kWidth, kFill);
    EndItem();
  }
  // A text without leading and trailing spaces (TrimmedView gave it) in a field of kWidth, cut or
  // filled with spaces.
  template <std::size_t kWidth>
  void LeftJustifiedText(std::string_view trimmed) {
    out_ = text::PutLeftJustifiedTrimmedText(out_, trimmed, kWidth, ' ');
    EndItem();
  }
  void ListNumber(std::int16_t value) {
    out_ = text::PutListNumberText(out_, value);
    EndItem();
  }
  // "hdg: " and the heading in four columns, one piece.
  void Heading(std::int16_t heading) {
    constexpr std::string_view kHeading = "hdg: ";
    constexpr std::size_t kHeadingWidth = 4;
    std::memcpy(out_, kHeading.data(), kHeading.size());
    out_ = text::PutLeftJustifiedNumber(out_ + kHeading.size(), heading, kHeadingWidth, ' ');
    EndItem();
  }
  // A piece that shows nothing.
  void Empty() { EndItem(); }

 private:
  static io::ItemLine& Cleared(io::ItemLine& line) {
    line.Clear();
    return line;
  }
  void EndItem() { line_.EndItemAt(out_); }

  io::ItemLine::Writer line_;
  char* out_;
};

// An entry's two text lines after their indent, each with its line end: with the line end that
// the destination adds, the entry's three lines.
class FormedEntry final : public io::LineText {
 public:
  FormedEntry(std::string_view identity, std::string_view course, std::string_view prefix,
              std::string_view lineEnd)
      : identity_(identity), course_(course), prefix_(prefix), lineEnd_(lineEnd) {}

  std::size_t MaxSize() const override {
    return 2 * (prefix_.size() + lineEnd_.size()) + identity_.size() + course_.size();
  }
  char* Put(char* out) const override {
    out = PutLine(out, identity_);
    return PutLine(out, course_);
  }

 private:
  // The indent and the line end are a few bytes each: copied byte by byte, which costs less
  // than a call of memcpy.
  static char* PutShort(char* out, std::string_view bytes) {
    for (const char c : bytes) *out++ = c;
    return out;
  }
  char* PutLine(char* out, std::string_view line) const {
    out = PutShort(out, prefix_);
    std::memcpy(out, line.data(), line.size());
    return PutShort(out + line.size(), lineEnd_);
  }

  std::string_view identity_;
  std::string_view course_;
  std::string_view prefix_;
  std::string_view lineEnd_;
};

}  // namespace

std::vector<ListedShip> ListedShips(const gamedata::GameTables& tables, std::int16_t playerNumber) {
  const analysis::CourseEstimator courses(tables.planets);
  // Counted first, so that the list is allocated once at its size rather than grown (and copied)
  // by doubling.
  std::size_t count = 0;
  for (int id = 1; id <= gamedata::kLastShip; ++id) {
    if (IsListed(tables.ships[static_cast<std::size_t>(id)], playerNumber)) ++count;
  }
  std::vector<ListedShip> listed;
  listed.reserve(count);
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
  ItemWriter identity(identity_, kIdentityRoom, kIdentityItems);
  identity.Constant("#");
  identity.RightJustifiedNumber<3, '0'>(static_cast<std::int16_t>(shipId));
  identity.Constant(" ");
  identity.LeftJustifiedText<12>(race);
  identity.LeftJustifiedText<34>(hull);
  // Only trailing spaces go: leading spaces and zero bytes are part of what the game gave.
  identity.FieldStart(ship.name, text::WithoutTrailingSpaces(ShipName(ship)).size());

  ItemWriter course(course_, kCourseRoom, kCourseItems);
  course.Constant("     ");
  // Four digits each: 12345 shows as "2345", 987 as "0987".
  course.RightJustifiedNumber<4, '0'>(ship.x);
  course.Constant(",");
  course.RightJustifiedNumber<4, '0'>(ship.y);
  course.Constant("   warp:");
  course.ListNumber(ship.warp);
  course.Constant("  ");
  if (ship.heading == -1) {
    course.Constant("hdg: ??? ");
  } else {
    course.Heading(ship.heading);
  }
  course.RightJustifiedNumber<5, ' '>(ship.mass);
  course.Constant("kt ");
  course.Constant("       ");
  if (ship.origin > 0) {
    course.RightJustifiedNumber<3, '0'>(ship.origin);
  } else {
    course.Constant("   ");
  }
  if (ship.origin > 0 || ship.destination > 0) {
    course.Constant(" --> ");
  } else {
    course.Constant("     ");
  }
  if (ship.destination > 0) {
    course.RightJustifiedNumber<3, '0'>(ship.destination);
  } else {
    course.Empty();
  }
}

void ListingEntry::WriteFormedTo(io::Output& output, std::string_view prefix,
                                 std::string_view lineEnd) const {
  output.WriteFormedLine(FormedEntry(IdentityLine(), CourseLine(), prefix, lineEnd));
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
