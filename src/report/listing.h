#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/tables.h"
#include "io/output.h"

namespace farwatcher::report {

class TrimmedShipTexts;
class EntryTexts;

// Where the listing pass writes: the console, the text report sight<TTT>.txt and the database
// file sight<TTT>.db.
struct ListingOutputs {
  io::Output& screen;
  io::Output& report;
  io::Output& database;
};

// A ship as the listing lists it: its id and the listing's own copy of its record, with the
// estimated origin and destination and the blank-name rule.
struct ListedShip {
  int id = 0;
  gamedata::ShipRecord record;
};

// The ships of the listing: every ship 1 to 500 with mass > 0 and an owner other than
// playerNumber, in id order, each a copy of its record with the course estimated and the
// blank-name rule applied; the tables are only read. Formed once for a run, for the listing pass
// and the star map alike.
std::vector<ListedShip> ListedShips(const gamedata::GameTables& tables, std::int16_t playerNumber);

// The listing pass: each of `ships` (ListedShips) gets an entry on the screen ("  ") and in the
// text report ("   "), and a row in the database file; of the tables only the races and the hull
// names are read. Ends with an empty screen line and a form feed in the text report. With
// `kept`, each entry's text lines are added to it in the ships' order, for a later writer that
// shows the same entries.
void ListForeignShips(const gamedata::GameTables& tables, const std::vector<ListedShip>& ships,
                      std::int16_t turnNumber, const ListingOutputs& outputs,
                      EntryTexts* kept = nullptr);

// The two text lines of one ship's entry, formed once for every destination that shows it: the
// screen and the text report differ only in the indent.
class ListingEntry {
 public:
  void Form(int shipId, const gamedata::ShipRecord& ship, const gamedata::RaceTable& races,
            const gamedata::HullNameTable& hulls);
  // Form with the race and hull texts that the caller has trimmed once for all its ships
  // (TrimmedShipTexts); the same lines.
  void Form(int shipId, const gamedata::ShipRecord& ship, const TrimmedShipTexts& texts);
  // The three lines of the entry, each text line after the indent `prefix`, each piece of the
  // layout an item of its own (so the console's fit rule sees the same pieces as the layout),
  // then an empty line. A destination that writes every byte as it is given (a file) has no use
  // for the pieces: it gets the three lines as one formed text with their line ends, which it
  // forms straight into its own buffer.
  // Here, so that the listing's loop writes each entry without a call of its own.
  void WriteTo(io::Output& output, std::string_view prefix) const {
    const std::string_view lineEnd = output.PlainLineEnd();
    if (!lineEnd.empty()) {
      WriteFormedTo(output, prefix, lineEnd);
      return;
    }
    output.WriteItemLine(prefix, identity_);
    output.WriteItemLine(prefix, course_);
    output.WriteLine("");
  }
  // The entry's two text lines, without indent or line end.
  std::string_view IdentityLine() const { return identity_.Text(); }
  std::string_view CourseLine() const { return course_.Text(); }

 private:
  void Form(int shipId, const gamedata::ShipRecord& ship, std::string_view race,
            std::string_view hull);
  void WriteFormedTo(io::Output& output, std::string_view prefix, std::string_view lineEnd) const;

  io::ItemLine identity_;  // id, race, hull, name
  io::ItemLine course_;    // position, warp, heading, mass, origin and destination
};

// The text lines of many entries, kept in one buffer as they were formed: entry i's are
// IdentityLine(i) and CourseLine(i), in the order they were added. The views stay good until the
// next Add.
class EntryTexts {
 public:
  // Room for `entries` entries of the usual length, so that adding them copies no line twice.
  void Reserve(std::size_t entries);
  void Add(const ListingEntry& entry);
  std::size_t Count() const { return ends_.size() / 2; }
  std::string_view IdentityLine(std::size_t entry) const { return Piece(2 * entry); }
  std::string_view CourseLine(std::size_t entry) const { return Piece(2 * entry + 1); }

 private:
  std::string_view Piece(std::size_t index) const {
    const std::size_t start = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(start, ends_[index] - start);
  }

  std::string text_;               // every line, one after another
  std::vector<std::size_t> ends_;  // where each line ends in text_
};

// The three lines of one ship's entry: ListingEntry formed and written once.
void WriteListingEntry(io::Output& output, std::string_view prefix, int shipId,
                       const gamedata::ShipRecord& ship, const gamedata::RaceTable& races,
                       const gamedata::HullNameTable& hulls);

}  // namespace farwatcher::report
