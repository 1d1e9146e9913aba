#include "report/database.h"

#include <algorithm>
#include <string>

#include "io/output.h"
#include "report/ship_texts.h"
#include "text/format.h"

namespace farwatcher::report {
namespace {

// Room for a row of long names without growing; a longer one grows as a string does.
constexpr std::size_t kTypicalRowLength = 160;

// A text field that would break the row apart for a reader (the separator, a double quote, a
// line end) goes inside double quotes with its own double quotes doubled, the way every CSV
// reader takes it back. Any other field is written exactly as it is.
std::string QuotedWhereNeeded(std::string field, std::string_view separator) {
  const bool holdsSeparator = !separator.empty() && field.find(separator) != std::string::npos;
  // A plain loop: find_first_of would search the three characters once for every byte.
  const bool holdsQuoteOrLineEnd = std::any_of(
      field.begin(), field.end(), [](char c) { return c == '"' || c == '\r' || c == '\n'; });
  if (!holdsSeparator && !holdsQuoteOrLineEnd) {
    return field;
  }
  text::ReplaceAll(field, "\"", "\"\"");
  return "\"" + field + "\"";
}

}  // namespace

void WriteDatabaseRow(io::Output& database, std::int16_t turnNumber, std::string_view separator,
                      int shipId, const gamedata::ShipRecord& ship,
                      const gamedata::RaceTable& races, const gamedata::HullNameTable& hulls) {
  // A row only ever goes to a file, where its pieces mean nothing: it is formed whole and written
  // with one call, rather than two calls for each of its twelve fields.
  std::string row;
  row.reserve(kTypicalRowLength);
  const auto field = [&](std::string_view value) {
    row += value;
    row += separator;
  };
  field(text::NumberText(turnNumber));
  field(text::NumberText(static_cast<std::int16_t>(shipId)));
  field(QuotedWhereNeeded(text::TrimText(RaceAdjective(races, ship.owner)), separator));
  // Coordinates in full here, unlike the four digits of the listing.
  field(text::NumberText(ship.x));
  field(text::NumberText(ship.y));
  field(text::NumberText(ship.warp));
  field(ship.heading == -1 ? std::string("???") : text::NumberText(ship.heading));
  field(text::NumberText(ship.mass));
  field(QuotedWhereNeeded(text::TrimText(HullName(hulls, ship.hull)), separator));
  field(text::NumberText(ship.origin));
  field(text::NumberText(ship.destination));
  row += QuotedWhereNeeded(text::TrimText(ShipName(ship)), separator);
  database.WriteLine(row);
}

}  // namespace farwatcher::report
