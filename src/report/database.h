#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "gamedata/tables.h"

namespace farwatcher::io {
class Output;
}

namespace farwatcher::report {

class TrimmedShipTexts;

// One row of sight<TTT>.db: turn, id, race, x, y, warp, heading ("???" for -1), mass, hull,
// origin, destination, name, separated by commas and ended by the line end, written as one
// WriteLine. A race, hull or name field that holds a comma, a double quote, CR or LF is written
// in double quotes with inner quotes doubled, so every row reads back as twelve fields.
void WriteDatabaseRow(io::Output& database, std::int16_t turnNumber, int shipId,
                      const gamedata::ShipRecord& ship, const gamedata::RaceTable& races,
                      const gamedata::HullNameTable& hulls);

// A text field of a row: the text without leading and trailing spaces. One that would break
// the row apart for a reader (it holds a comma, a double quote or a line end) goes inside
// double quotes with its own double quotes doubled, the way every CSV reader takes it back. Any
// other field is written exactly as it is. It views the text it is made of.
class RowField {
 public:
  explicit RowField(std::string_view value);
  // RowField(name) of a ship's name, tested for quotes over its whole fixed width, which a
  // vector test takes in two steps: the spaces that trimming takes away need no quotes.
  static RowField OfShipName(const gamedata::ShipRecord& ship);

  // The field's text, with its doubled quotes, is a text of the program and stays within the
  // text length limit like any other; 5 beyond it.
  std::size_t MaxSize() const;
  // Writes the field at `out` (room for MaxSize() bytes); returns the end of what it wrote.
  char* Put(char* out) const;

 private:
  friend class RowFields;
  RowField(std::string_view trimmed, bool quoted) : text_(trimmed), quoted_(quoted) {}
  static bool NeedsQuotes(std::string_view text);

  std::string_view text_;
  bool quoted_;
};

// The race and hull fields of the rows of one pass, made once for all its ships from their
// trimmed texts; the texts must outlive it.
class RowFields {
 public:
  explicit RowFields(const TrimmedShipTexts& texts);
  // RowField(RaceAdjective(races, owner)) and RowField(HullName(hulls, hull)).
  const RowField& Race(std::int16_t owner) const;
  const RowField& Hull(std::int16_t hull) const;

 private:
  RowField none_{""};
  std::vector<RowField> races_;
  std::vector<RowField> hulls_;
};

// The same row as WriteDatabaseRow above, with the race and hull fields made once a pass.
void WriteDatabaseRow(io::Output& database, std::int16_t turnNumber, int shipId,
                      const gamedata::ShipRecord& ship, const RowFields& fields);

}  // namespace farwatcher::report
