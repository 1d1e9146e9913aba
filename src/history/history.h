#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gamedata/tables.h"

namespace farwatcher::io {
class Files;
}

// The history of the game as the program wrote it: every turn's sight<TTT>.db in the current
// directory, read back. Nothing of it is ever written to or deleted here.
//
// A sight<TTT>.db holds one row per listed ship, twelve fields separated by commas, each row
// ended by CR LF (an LF alone or a CR alone is taken as well, as in the game's own text files):
//
//   field  1  turn          the turn of the file, 1 to 500
//   field  2  ship id       1 to 500; at most one row per ship in a file
//   field  3  race          the race adjective, text
//   fields 4, 5  x, y       the position, -32768 to 32767
//   field  6  warp          -32768 to 32767
//   field  7  heading       -32768 to 32767, or ??? when the game gave none
//   field  8  mass          in kilotons, -32768 to 32767
//   field  9  hull          the hull class name, text
//   fields 10, 11           origin and destination: the estimated planets, 0 (none) to 500
//   field 12  name          the ship's name, text
//
// Numbers are decimal with an optional leading minus. A field that holds a comma, a double
// quote, a CR or an LF is enclosed in double quotes, with each double quote inside doubled; such
// a field may run over several lines. Every byte of a text field is kept as it is (the names are
// code page 437 bytes). A row that does not read so, or that lacks its line end (a file cut
// short), is skipped and counted; the rows around it are still read.
namespace farwatcher::history {

// A sight file larger than this is reported and not read: 500 rows of the widest fields take
// about 100 KB.
inline constexpr std::int32_t kMaxSightFileBytes = 1024 * 1024;

// The numbers of one row of a sight file: where one turn's listing showed one ship. A history
// keeps one of these per ship and turn, and the texts of each ship only once (ShipTexts), so
// that what it holds grows with the ships and turns, not with the bytes of the files.
struct Sighting {
  std::int16_t turn = 0;
  std::int16_t id = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t warp = 0;
  std::optional<std::int16_t> heading;  // none for ???
  std::int16_t mass = 0;
  std::int16_t origin = 0;       // 0: none estimated
  std::int16_t destination = 0;  // 0: none estimated
};

// The text fields of a row, as the file holds them.
struct ShipTexts {
  std::string race;
  std::string hull;
  std::string name;
};

// One whole row: its numbers and its texts.
struct SightRow : Sighting, ShipTexts {};

// The rows of one file that were skipped: how many, and where the first began.
struct SkippedRows {
  std::string fileName;  // as the program names it: "sight024.db"
  std::int16_t turn = 0;
  int count = 0;
  int firstLine = 0;        // 1-based line of the file on which the first skipped row begins
  std::string firstReason;  // why that row was skipped: "1 field, not 12"
};

// A file that is there but was not read at all.
struct UnreadFile {
  std::string fileName;
  std::int16_t turn = 0;
  std::string reason;  // "Permission denied (error 70)", "not a regular file"
};

// The turns whose files are looked for, both included; turns outside 1 to 500 are passed over.
struct TurnRange {
  std::int16_t first = gamedata::kFirstTurn;
  std::int16_t last = gamedata::kLastTurn;
};

// The `count` turns before `turn`, the last of them turn - 1: TurnsBefore(25, 10) is 15 to 24.
// Near the first turn the range starts below 1, and ReadHistory passes over those turns; a
// count of 0 or less gives a range that holds no turn.
TurnRange TurnsBefore(std::int16_t turn, int count);

// Every ship's sightings, ship by ship in ascending id order, each ship's in ascending turn
// order, one per turn at most. They lie in one block, so that a history costs the same two
// allocations however many ships it holds.
class Tracks {
 public:
  struct Track {
    std::int16_t id = 0;
    std::span<const Sighting> sightings;
  };

  class Iterator {
   public:
    Iterator(const Tracks& tracks, std::size_t index) : tracks_(&tracks), index_(index) {}
    Track operator*() const { return tracks_->TrackAt(index_); }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const Tracks* tracks_;
    std::size_t index_;
  };

  // Where one ship's sightings lie in a block of sightings.
  struct Range {
    std::int16_t id = 0;
    std::size_t first = 0;
    std::size_t count = 0;
  };

  Tracks() = default;
  // The tracks that `ranges`, in ascending id order and each id once, mark in `block`; the
  // sightings outside every range are passed over.
  Tracks(std::vector<Sighting> block, std::vector<Range> ranges)
      : entries_(std::move(ranges)), sightings_(std::move(block)) {}

  // Adds the sightings of ship `id`, which has no track yet; the ships may come in any order.
  void Add(std::int16_t id, std::span<const Sighting> sightings);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  bool contains(std::int16_t id) const;
  // The sightings of ship `id`, which has a track: std::out_of_range otherwise.
  std::span<const Sighting> at(std::int16_t id) const;
  Iterator begin() const { return {*this, 0}; }
  Iterator end() const { return {*this, entries_.size()}; }

 private:
  Track TrackAt(std::size_t index) const {
    const Range& entry = entries_[index];
    return {entry.id, std::span(sightings_).subspan(entry.first, entry.count)};
  }

  std::vector<Range> entries_;  // in ascending id order
  std::vector<Sighting> sightings_;
};

struct History {
  Tracks ships;
  // Per ship of `ships`, the texts of its latest sighting (none when they were not asked for).
  std::map<std::int16_t, ShipTexts> latestTexts;
  // The turns whose file was read, ascending (an empty file counts: that turn listed no ship).
  std::vector<std::int16_t> turnsRead;
  // In ascending turn order; files without a skipped row have no entry.
  std::vector<SkippedRows> skippedRows;
  std::vector<UnreadFile> unreadFiles;  // in ascending turn order
  // Why the current directory could not be listed ("Permission denied (error 70)"); no file
  // was looked for then.
  std::optional<std::string> unreadDirectory;
};

// The three files that the listing of a turn writes in the current directory, each named
// sight<TTT> with the turn as three digits: the text report, the database file (the sight file
// that the history reads back) and, with --map, the star map.
enum class TurnOutput { kReport, kDatabase, kMap };

// "sight025.txt", "sight025.db", "sight025.svg": the name of a turn's output, the one place
// where the listing's files and the history's are named.
std::string TurnOutputName(std::int16_t turn, TurnOutput output);

// What a history is read for: the turns, the ships and whether their texts are kept.
struct HistoryRequest {
  TurnRange turns;
  // Only these ships are kept; every ship when empty.
  std::vector<std::int16_t> ids;
  bool texts = true;
};

// Reads sight<TTT>.db of every turn of `request.turns` that the current directory holds. The
// directory is listed once and each name matched to its turn ignoring the case of its letters,
// as the file layer looks up every name, so SIGHT024.DB is found too (where several spellings
// of one turn are there, the exact one, else the first in byte order); each file is then opened
// by the name found. A file that is missing is no failure. One that is not a regular file (a
// directory, a device, a FIFO) is never opened: it goes into unreadFiles, as does one that
// cannot be opened or read, or is too large, and the others are still read. A directory that
// cannot be listed is unreadDirectory. Raises nothing for the files' contents; what it holds is
// bounded by the ships and turns kept, whatever the files hold.
// Each file is opened on `channel`, read whole and closed again before the next.
History ReadSelectedHistory(io::Files& files, int channel, const HistoryRequest& request);
// The latest turn of which the current directory holds a sight file, from one listing of the
// directory (a name that reaches no regular file counts too: reading it gives its note). Turn 0:
// none, or the directory could not be listed, and then why. Raises nothing.
struct LatestSightFile {
  std::int16_t turn = 0;
  std::optional<std::string> unreadDirectory;
};
LatestSightFile FindLatestSightFile(io::Files& files);

// ReadSelectedHistory of every ship of the turns, their numbers only (latestTexts stays empty):
// the tracks of the star map and what is new in a turn need no texts.
History ReadHistory(io::Files& files, int channel, TurnRange turns = {});

// What ReadHistory makes of the bytes of one turn's file: its sightings in file order and the
// rows it skipped (count 0 when none). `fileName` only labels the skipped rows.
struct SightFile {
  std::vector<SightRow> sightings;
  SkippedRows skipped;
};
SightFile ParseSightFile(std::string_view bytes, std::int16_t turn, std::string_view fileName);

// The notes that a command reading the history writes on standard error, in turn order, each
// without a line end and without the program's name: one for a directory that could not be
// listed ("the current directory: not read: Permission denied (error 70)"), one per unread file
// ("sight024.db: not read: Permission denied (error 70)") and one per file with skipped rows
// ("sight023.db: 2 rows skipped, the first on line 4: the mass is not a number from -32768 to
// 32767").
std::vector<std::string> HistoryNotes(const History& history);

}  // namespace farwatcher::history
