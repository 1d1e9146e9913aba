// ParseSightFile over arbitrary bytes, as a sight file of turn 25. Whatever the bytes, every row
// is either a sighting or counted as skipped, and never raises. Each sighting whose texts a game
// file can hold (a race adjective of up to 12 bytes, a hull name of up to 30, a ship name of up
// to 20, none starting or ending in a space, which the tables pad with) is then written again
// by the listing's own row writer and read back: it must come back the same, with nothing
// skipped, so the reader takes every row that the listing can write.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/recording_output.h"
#include "gamedata/tables.h"
#include "history/history.h"
#include "report/database.h"
#include "support/fuzz_support.h"

namespace {

using namespace farwatcher;
using fuzz::Require;

constexpr std::int16_t kTurn = 25;

// Slot 1 of each table holds the texts of the ship being written.
constexpr std::int16_t kSlot = 1;

// Whether a fixed field of `width` bytes, padded with spaces, gives back `text` once the writer
// has trimmed it.
bool FitsField(std::string_view text, std::size_t width) {
  return text.size() <= width && (text.empty() || (text.front() != ' ' && text.back() != ' '));
}

template <std::size_t N>
void Fill(std::array<char, N>& field, std::string_view text) {
  field.fill(' ');
  std::copy(text.begin(), text.end(), field.begin());
}

// Writes the sighting's row as the listing does; false when its texts fit no game file.
bool WriteRow(const history::SightRow& s, fakes::RecordingOutput& database) {
  if (!FitsField(s.race, 12) || !FitsField(s.hull, 30) || !FitsField(s.name, 20)) return false;
  // About 10 KB: on the heap, as a run keeps them.
  static const auto races = std::make_unique<gamedata::RaceTable>();
  static const auto hulls = std::make_unique<gamedata::HullNameTable>();
  Fill((*races)[kSlot].adjective, s.race);
  (*hulls)[kSlot] = std::string(s.hull).append(30 - s.hull.size(), ' ');
  gamedata::ShipRecord ship;
  ship.owner = kSlot;
  ship.hull = kSlot;
  ship.x = s.x;
  ship.y = s.y;
  ship.warp = s.warp;
  ship.heading = s.heading.value_or(-1);
  ship.mass = s.mass;
  ship.origin = s.origin;
  ship.destination = s.destination;
  Fill(ship.name, s.name);
  report::WriteDatabaseRow(database, kTurn, s.id, ship, *races, *hulls);
  return true;
}

bool Same(const history::SightRow& a, const history::SightRow& b) {
  return a.turn == b.turn && a.id == b.id && a.race == b.race && a.x == b.x && a.y == b.y &&
         a.warp == b.warp && a.heading == b.heading && a.mass == b.mass && a.hull == b.hull &&
         a.origin == b.origin && a.destination == b.destination && a.name == b.name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const history::SightFile file = history::ParseSightFile(bytes, kTurn, "sight025.db");

  // A line ends in CR LF, LF or CR alone.
  std::size_t lines = 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))) ++lines;
  }
  Require(file.sightings.size() + static_cast<std::size_t>(file.skipped.count) <= lines,
          "more rows than lines");
  Require(file.skipped.count == 0 || (file.skipped.firstLine >= 1 &&
                                      static_cast<std::size_t>(file.skipped.firstLine) <= lines &&
                                      !file.skipped.firstReason.empty()),
          "a skipped row without its line or reason");
  std::set<std::int16_t> ids;
  fakes::RecordingOutput written;
  std::vector<const history::SightRow*> rewritten;
  for (const history::SightRow& s : file.sightings) {
    Require(s.turn == kTurn, "a sighting of another turn");
    Require(s.id >= 1 && s.id <= 500, "a ship id beyond 1 to 500");
    Require(s.origin >= 0 && s.origin <= 500 && s.destination >= 0 && s.destination <= 500,
            "a planet beyond 0 to 500");
    Require(s.heading != -1, "-1 kept as a heading");
    Require(ids.insert(s.id).second, "a ship twice");
    if (WriteRow(s, written)) rewritten.push_back(&s);
  }

  const history::SightFile again = history::ParseSightFile(written.bytes, kTurn, "sight025.db");
  Require(again.skipped.count == 0, "a written row was skipped");
  Require(again.sightings.size() == rewritten.size(), "written rows lost");
  for (std::size_t i = 0; i < again.sightings.size(); ++i) {
    Require(Same(again.sightings[i], *rewritten[i]), "a written row reads back otherwise");
  }
  return 0;
}
