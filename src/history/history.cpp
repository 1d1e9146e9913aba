#include "history/history.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <set>
#include <span>
#include <system_error>
#include <utility>

#include "base/run_error.h"
#include "gamedata/tables.h"
#include "io/files.h"
#include "text/format.h"

namespace farwatcher::history {
namespace {

using gamedata::kFirstTurn;
using gamedata::kLastTurn;

constexpr char kSeparator = ',';
constexpr char kQuote = '"';
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr std::size_t kFieldCount = 12;

// The files are read in pieces of this size, so that a file's size need not be known first.
constexpr std::size_t kReadPiece = 64 * 1024;

// A row that does not read as a sighting, and why.
struct BadRow {
  std::string reason;
  // Where to go on reading: past the line end that follows the fault, or, for a quote that is
  // never closed, past the end of the row's first line, so that the rows after it still count.
  std::size_t resumeAt = 0;
};

// The 1-based number of the line on which `offset` lies.
class LineCounter {
 public:
  explicit LineCounter(std::string_view bytes) : bytes_(bytes) {}

  int LineAt(std::size_t offset) {
    for (; counted_ < offset; ++counted_) {
      if (bytes_[counted_] == kLineFeed) ++line_;
    }
    return line_;
  }

 private:
  std::string_view bytes_;
  std::size_t counted_ = 0;
  int line_ = 1;
};

// Past the next LF at or after `offset`, or the end of the bytes.
std::size_t PastLineEnd(std::string_view bytes, std::size_t offset) {
  const std::size_t lineFeed = bytes.find(kLineFeed, offset);
  return lineFeed == std::string_view::npos ? bytes.size() : lineFeed + 1;
}

// The fields of the row that begins at `start`, its values with the quoting removed; `next`
// becomes the offset past its line end. Raises nothing: a row that breaks the rules comes back
// as a BadRow.
struct Row {
  std::vector<std::string> fields;
  std::size_t next = 0;
};

std::optional<BadRow> SplitRow(std::string_view bytes, std::size_t start, Row& row) {
  row.fields.clear();
  const auto bad = [&](std::string reason, std::size_t at) {
    return BadRow{std::move(reason), PastLineEnd(bytes, at)};
  };
  const auto cutShort = [&](std::size_t at) {
    return bad("no line end after the row (the file may be cut short)", at);
  };
  // A CR as the very last byte is the first half of a line end whose LF was cut off.
  const auto lastByteIsCarriageReturn = [&](std::size_t at) {
    return at + 1 == bytes.size() && bytes[at] == kCarriageReturn;
  };
  std::size_t at = start;
  if (at < bytes.size() && bytes[at] == kLineFeed) return bad("an empty line", at);
  if (bytes.substr(at).starts_with("\r\n")) return bad("an empty line", at);
  for (;;) {
    std::string field;
    if (at < bytes.size() && bytes[at] == kQuote) {
      ++at;
      for (;;) {
        if (at >= bytes.size()) {
          return BadRow{"a double quote that is never closed", PastLineEnd(bytes, start)};
        }
        if (bytes[at] == kQuote) {
          if (at + 1 < bytes.size() && bytes[at + 1] == kQuote) {
            field.push_back(kQuote);
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field.push_back(bytes[at++]);
      }
      if (at < bytes.size() && bytes[at] != kSeparator && bytes[at] != kLineFeed &&
          !bytes.substr(at).starts_with("\r\n")) {
        if (lastByteIsCarriageReturn(at)) return cutShort(at);
        return bad("text after a closing double quote", at);
      }
    } else {
      while (at < bytes.size() && bytes[at] != kSeparator && bytes[at] != kLineFeed) {
        if (bytes[at] == kCarriageReturn) {
          if (bytes.substr(at).starts_with("\r\n")) break;
          if (lastByteIsCarriageReturn(at)) return cutShort(at);
          return bad("a CR inside an unquoted field", at);
        }
        if (bytes[at] == kQuote) return bad("a double quote inside an unquoted field", at);
        field.push_back(bytes[at++]);
      }
    }
    row.fields.push_back(std::move(field));
    if (at >= bytes.size()) return cutShort(at);
    if (bytes[at] == kSeparator) {
      if (row.fields.size() == kFieldCount) return bad("more than 12 fields", at);
      ++at;
      continue;
    }
    // The line end: LF, or CR LF.
    at += bytes[at] == kCarriageReturn ? 2 : 1;
    if (row.fields.size() != kFieldCount) {
      return BadRow{std::to_string(row.fields.size()) +
                        (row.fields.size() == 1 ? " field" : " fields") + ", not 12",
                    at};
    }
    row.next = at;
    return std::nullopt;
  }
}

// A decimal number from `low` to `high`: an optional minus and digits, nothing else.
std::optional<std::int16_t> NumberIn(std::string_view field, int low, int high) {
  if (field.empty() || field.starts_with('+')) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

constexpr int kInt16Low = -32768;
constexpr int kInt16High = 32767;

// The values of a row of twelve fields, or why they are no sighting.
std::optional<std::string> ReadFields(const std::vector<std::string>& fields, std::int16_t fileTurn,
                                      Sighting& sighting) {
  const auto number = [&](std::size_t index, std::string_view what, int low, int high,
                          std::int16_t& into) -> std::optional<std::string> {
    const std::optional<std::int16_t> value = NumberIn(fields[index], low, high);
    if (!value.has_value()) {
      return std::string(what) + " is not a number from " + std::to_string(low) + " to " +
             std::to_string(high);
    }
    into = *value;
    return std::nullopt;
  };
  std::optional<std::string> fault;
  if ((fault = number(0, "the turn", kFirstTurn, kLastTurn, sighting.turn))) return fault;
  if (sighting.turn != fileTurn) {
    return "turn " + std::to_string(sighting.turn) + " in the file of turn " +
           std::to_string(fileTurn);
  }
  if ((fault = number(1, "the ship id", 1, gamedata::kLastShip, sighting.id))) return fault;
  sighting.race = fields[2];
  if ((fault = number(3, "x", kInt16Low, kInt16High, sighting.x))) return fault;
  if ((fault = number(4, "y", kInt16Low, kInt16High, sighting.y))) return fault;
  if ((fault = number(5, "the warp", kInt16Low, kInt16High, sighting.warp))) return fault;
  if (fields[6] == "???") {
    sighting.heading.reset();
  } else {
    const std::optional<std::int16_t> heading = NumberIn(fields[6], kInt16Low, kInt16High);
    if (!heading.has_value()) {
      return std::string("the heading is neither ??? nor a number from -32768 to 32767");
    }
    // -1 is how the game's files say "no heading"; the listing shows it as ???.
    sighting.heading = heading == -1 ? std::nullopt : heading;
  }
  if ((fault = number(7, "the mass", kInt16Low, kInt16High, sighting.mass))) return fault;
  sighting.hull = fields[8];
  if ((fault = number(9, "the origin", 0, gamedata::kLastPlanet, sighting.origin))) return fault;
  if ((fault = number(10, "the destination", 0, gamedata::kLastPlanet, sighting.destination))) {
    return fault;
  }
  sighting.name = fields[11];
  return std::nullopt;
}

// The whole file on the channel, or why it was not read.
std::optional<std::string> ReadWholeFile(io::Files& files, std::string& bytes) {
  bytes.clear();
  std::array<char, kReadPiece> piece{};
  for (;;) {
    const std::size_t done = bytes.size();
    // Positions are 32-bit: the size bound keeps them well inside.
    const std::int32_t found =
        files.ReadBytesAt(kHistoryChannel, static_cast<std::int32_t>(done) + 1, piece);
    bytes.append(piece.data(), static_cast<std::size_t>(found));
    if (bytes.size() > static_cast<std::size_t>(kMaxSightFileBytes)) {
      bytes.clear();
      return "larger than " + std::to_string(kMaxSightFileBytes) + " bytes";
    }
    if (static_cast<std::size_t>(found) < piece.size()) return std::nullopt;
  }
}

// "Permission denied (error 70)".
std::string FailureText(std::int16_t errorNumber) {
  return std::string(base::ErrorMessageText(errorNumber)) + " (error " +
         std::to_string(errorNumber) + ")";
}

}  // namespace

std::string SightFileName(std::int16_t turn) {
  return "sight" + text::RightJustifyNumber(turn, 3, "0") + ".db";
}

TurnRange TurnsBefore(std::int16_t turn, int count) {
  // Worked out in int and clamped, so that no count or turn overflows the 16-bit bounds.
  const int last = std::clamp(turn - 1, kFirstTurn - 1, static_cast<int>(kLastTurn));
  const int first = std::max(last - std::max(count, 0) + 1, kFirstTurn - 1);
  if (first > last) return {kLastTurn, kFirstTurn};  // no turn
  return {static_cast<std::int16_t>(first), static_cast<std::int16_t>(last)};
}

SightFile ParseSightFile(std::string_view bytes, std::int16_t turn, std::string_view fileName) {
  SightFile file;
  file.skipped.fileName = std::string(fileName);
  file.skipped.turn = turn;
  std::set<std::int16_t> seen;
  LineCounter lines(bytes);
  Row row;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t start = at;
    std::optional<std::string> reason;
    if (std::optional<BadRow> bad = SplitRow(bytes, start, row)) {
      reason = std::move(bad->reason);
      at = bad->resumeAt;
    } else {
      at = row.next;
      Sighting sighting;
      reason = ReadFields(row.fields, turn, sighting);
      if (!reason.has_value() && !seen.insert(sighting.id).second) {
        reason = "ship " + std::to_string(sighting.id) + " a second time";
      }
      if (!reason.has_value()) file.sightings.push_back(std::move(sighting));
    }
    if (reason.has_value()) {
      if (file.skipped.count == 0) {
        file.skipped.firstLine = lines.LineAt(start);
        file.skipped.firstReason = std::move(*reason);
      }
      ++file.skipped.count;
    }
  }
  return file;
}

History ReadHistory(io::Files& files, TurnRange turns) {
  History history;
  std::string bytes;
  const int first = std::max<int>(turns.first, kFirstTurn);
  const int last = std::min<int>(turns.last, kLastTurn);
  for (int t = first; t <= last; ++t) {
    const auto turn = static_cast<std::int16_t>(t);
    const std::string name = SightFileName(turn);
    std::optional<std::string> unread;
    try {
      files.OpenByteFile(kHistoryChannel, name);
    } catch (const base::RunError& failure) {
      if (failure.errorNumber == base::error::kFileNotFound) continue;
      history.unreadFiles.push_back({name, turn, FailureText(failure.errorNumber)});
      continue;
    }
    try {
      unread = ReadWholeFile(files, bytes);
      files.CloseFile(kHistoryChannel);
    } catch (const base::RunError& failure) {
      // The channel is free again after a failed close; after a failed read it is closed here.
      try {
        files.CloseFile(kHistoryChannel);
      } catch (const base::RunError&) {
        // The read's failure is the one reported.
      }
      unread = FailureText(failure.errorNumber);
    }
    if (unread.has_value()) {
      history.unreadFiles.push_back({name, turn, std::move(*unread)});
      continue;
    }
    SightFile file = ParseSightFile(bytes, turn, name);
    history.turnsRead.push_back(turn);
    if (file.skipped.count > 0) history.skippedRows.push_back(std::move(file.skipped));
    for (Sighting& sighting : file.sightings) {
      history.ships[sighting.id].push_back(std::move(sighting));
    }
  }
  return history;
}

std::vector<std::string> HistoryNotes(const History& history) {
  std::vector<std::pair<std::int16_t, std::string>> notes;
  for (const UnreadFile& file : history.unreadFiles) {
    notes.emplace_back(file.turn, file.fileName + ": not read: " + file.reason);
  }
  for (const SkippedRows& skipped : history.skippedRows) {
    notes.emplace_back(
        skipped.turn, skipped.fileName + ": " + std::to_string(skipped.count) +
                          (skipped.count == 1 ? " row" : " rows") + " skipped, the first on line " +
                          std::to_string(skipped.firstLine) + ": " + skipped.firstReason);
  }
  std::stable_sort(notes.begin(), notes.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> lines;
  for (auto& note : notes) lines.push_back(std::move(note.second));
  return lines;
}

}  // namespace farwatcher::history
