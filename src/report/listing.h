#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "gamedata/tables.h"
#include "io/output.h"

namespace farwatcher::report {

class TrimmedShipTexts;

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
// names are read. Ends with an empty screen line and a form feed in the text report.
void ListForeignShips(const gamedata::GameTables& tables, const std::vector<ListedShip>& ships,
                      std::int16_t turnNumber, const ListingOutputs& outputs);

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
  // then an empty line.
  void WriteTo(io::Output& output, std::string_view prefix) const;

 private:
  void Form(int shipId, const gamedata::ShipRecord& ship, std::string_view race,
            std::string_view hull);

  io::ItemLine identity_;  // id, race, hull, name
  io::ItemLine course_;    // position, warp, heading, mass, origin and destination
};

// The three lines of one ship's entry: ListingEntry formed and written once.
void WriteListingEntry(io::Output& output, std::string_view prefix, int shipId,
                       const gamedata::ShipRecord& ship, const gamedata::RaceTable& races,
                       const gamedata::HullNameTable& hulls);

}  // namespace farwatcher::report
