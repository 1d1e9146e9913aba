// ParseSightFile over arbitrary bytes, as a sight file of turn 25. Whatever the bytes, every row
// is either a sighting or counted as skipped, and never raises. The sightings are then written
// out again as the listing writes rows (a text field quoted when it holds a comma, a double
// quote, a CR or an LF, inner quotes doubled; ??? for no heading) and read back: they must come
// back the same, with nothing skipped, so the reader takes every row that the listing can write.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "history/history.h"
#include "support/fuzz_support.h"

namespace {

using namespace farwatcher;
using fuzz::Require;

constexpr std::int16_t kTurn = 25;

std::string Field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string Row(const history::SightRow& s) {
  const auto n = [](int value) { return std::to_string(value) + ","; };
  return n(s.turn) + n(s.id) + Field(s.race) + "," + n(s.x) + n(s.y) + n(s.warp) +
         (s.heading ? n(*s.heading) : std::string("???,")) + n(s.mass) + Field(s.hull) + "," +
         n(s.origin) + n(s.destination) + Field(s.name) + "\r\n";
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
  std::string written;
  for (const history::SightRow& s : file.sightings) {
    Require(s.turn == kTurn, "a sighting of another turn");
    Require(s.id >= 1 && s.id <= 500, "a ship id beyond 1 to 500");
    Require(s.origin >= 0 && s.origin <= 500 && s.destination >= 0 && s.destination <= 500,
            "a planet beyond 0 to 500");
    Require(s.heading != -1, "-1 kept as a heading");
    Require(ids.insert(s.id).second, "a ship twice");
    written += Row(s);
  }

  const history::SightFile again = history::ParseSightFile(written, kTurn, "sight025.db");
  Require(again.skipped.count == 0, "a written row was skipped");
  Require(again.sightings.size() == file.sightings.size(), "written rows lost");
  for (std::size_t i = 0; i < again.sightings.size(); ++i) {
    Require(Same(again.sightings[i], file.sightings[i]), "a written row reads back otherwise");
  }
  return 0;
}
