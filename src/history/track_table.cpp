#include "history/track_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "analysis/arrival.h"
#include "io/glyph_text.h"
#include "io/output.h"
#include "text/format.h"

namespace farwatcher::history {
namespace {

// Column widths, each at least the widest value the files can hold, with the spaces before it
// that set it apart under its title: a 16-bit number takes six characters ("-32768"), a planet
// three, a turn three, the distance between two 16-bit positions at most seven ("92680.5"), the
// turns between two sightings three.
constexpr std::size_t kTurnWidth = 6;
constexpr std::size_t kNumberWidth = 6;
// One more than a number, so that the warp stands apart from the widest y.
constexpr std::size_t kWarpWidth = 7;
constexpr std::size_t kHeadingWidth = 8;
constexpr std::size_t kMassWidth = 8;
constexpr std::size_t kMovedWidth = 10;
constexpr std::size_t kTurnsWidth = 7;
// The ship's line: "#" and three digits, a space, the race in 12 columns, the hull in 34, the
// name in what is left of 80.
constexpr std::size_t kRaceWidth = 12;
constexpr std::size_t kHullWidth = 34;
constexpr std::size_t kNameWidth = 80 - 5 - kRaceWidth - kHullWidth;

constexpr std::string_view kColumnTitles =
    "  turn       x,y        warp heading    mass     from --> to      moved  turns";

using text::number_forms::kDigitPairs;

// The digits of a magnitude, ending right before `end`, two at a time from a table of the
// pairs "00" to "99"; returns where they begin. A turn's line is formed with the columns blank
// and each number written right to left from where its column ends, so no number needs its
// length first.
char* PutDigitsBefore(char* end, unsigned magnitude) {
  while (magnitude >= 100) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * (magnitude % 100)], 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * magnitude], 2);
  } else {
    *--end = static_cast<char>('0' + magnitude);
  }
  return end;
}

// The magnitude as an unsigned, so that -32768 has its full text.
unsigned Magnitude(int value) { return static_cast<unsigned>(value < 0 ? -value : value); }

// The texts of 0 to 9999 in four columns, right-aligned ("   7", "  42", "9999") and
// left-aligned ("7   ", "42  ", "9999"): most values of a track take one copy of four bytes
// into the four columns of their column that they fill, which are blank (every numeric column is
// at least four wide).
constexpr std::size_t kTableNumbers = 10000;
constexpr std::size_t kTableWidth = 4;
using TableTexts = std::array<std::array<char, kTableWidth>, kTableNumbers>;
constexpr TableTexts kRightAlignedTexts = [] {
  TableTexts texts{};
  for (std::size_t number = 0; number < kTableNumbers; ++number) {
    std::size_t rest = number;
    for (std::size_t i = kTableWidth; i-- > 0;) {
      texts[number][i] =
          i == kTableWidth - 1 || rest > 0 ? static_cast<char>('0' + rest % 10) : ' ';
      rest /= 10;
    }
  }
  return texts;
}();
constexpr TableTexts kLeftAlignedTexts = [] {
  TableTexts texts{};
  for (std::size_t number = 0; number < kTableNumbers; ++number) {
    const std::array<char, kTableWidth>& right = kRightAlignedTexts[number];
    std::size_t blanks = 0;
    while (right[blanks] == ' ') ++blanks;
    for (std::size_t i = 0; i < kTableWidth; ++i) {
      texts[number][i] = i + blanks < kTableWidth ? right[i + blanks] : ' ';
    }
  }
  return texts;
}();

// PutNumberBefore of a value outside the table: digit by digit, and its minus.
[[gnu::noinline]] void PutOtherNumberBefore(char* end, int value) {
  char* const first = PutDigitsBefore(end, Magnitude(value));
  if (value < 0) first[-1] = '-';
}

// A number right-aligned in the blank column that ends right before `end`.
[[gnu::always_inline]] inline void PutNumberBefore(char* end, int value) {
  if (value >= 0 && value < static_cast<int>(kTableNumbers)) {
    std::memcpy(end - kTableWidth, kRightAlignedTexts[static_cast<std::size_t>(value)].data(),
                kTableWidth);
  } else {
    PutOtherNumberBefore(end, value);
  }
}

// A number left-aligned in the blank column that starts at `at`.
void PutNumberAt(char* at, int value) {
  if (value >= 0 && value < static_cast<int>(kTableNumbers)) {
    std::memcpy(at, kLeftAlignedTexts[static_cast<std::size_t>(value)].data(), kTableWidth);
    return;
  }
  const unsigned magnitude = Magnitude(value);
  const std::size_t digits = magnitude < 10      ? 1
                             : magnitude < 100   ? 2
                             : magnitude < 1000  ? 3
                             : magnitude < 10000 ? 4
                                                 : 5;
  if (value < 0) *at++ = '-';
  PutDigitsBefore(at + digits, magnitude);
}

// A planet as the listing shows it, three digits (1 to 500), in the blank column at `at`; none
// (0) leaves the column blank.
void PutPlanetAt(char* at, std::int16_t planet) {
  if (planet <= 0) return;
  const auto number = static_cast<unsigned>(planet);
  at[0] = static_cast<char>('0' + number / 100);
  std::memcpy(at + 1, &kDigitPairs[2 * (number % 100)], 2);
}

// The straight distance between two positions, with one decimal, right-aligned in the blank
// column that ends right before `end` (it takes at most seven of its columns).
//
// The decimal is rounded from the distance times ten. That product is off the exact one by far
// less than any distance between two 16-bit positions comes to a half tenth: the square of
// such a distance is an integer, the square of a half tenth ((2n + 1) / 20) never is, and so
// the two are at least 1/400 apart in their squares, more than 1e-8 apart themselves.
void PutDistanceBefore(char* end, const Sighting& from, const Sighting& to) {
  const std::int64_t dx = std::int64_t{to.x} - from.x;
  const std::int64_t dy = std::int64_t{to.y} - from.y;
  const double distance = analysis::WholeDistance(dx, dy);
  const auto tenths = static_cast<unsigned>(distance * 10.0 + 0.5);
  end[-1] = static_cast<char>('0' + tenths % 10);
  end[-2] = '.';
  PutNumberBefore(end - 2, static_cast<int>(tenths / 10));
}

// The ship's line as items: the id, then each game text in its field, so that the console can
// tell the game texts from the line's own bytes.
void FormShipLine(io::ItemLine& line, std::int16_t id, const ShipTexts& latest) {
  constexpr std::size_t kIdWidth = 5;  // "#003 "
  char text[80];
  char* p = text;
  *p++ = '#';
  p = text::PutRightJustifiedNumber(p, id, 3, '0');
  *p++ = ' ';
  p = text::PutLeftJustifiedText(p, latest.race, kRaceWidth, ' ');
  p = text::PutLeftJustifiedText(p, latest.hull, kHullWidth, ' ');
  const std::string_view name = std::string_view(latest.name).substr(0, kNameWidth);
  if (!name.empty()) std::memcpy(p, name.data(), name.size());
  p += name.size();
  // A ship without a name (seen by position only) ends after its hull.
  while (p != text && p[-1] == ' ') --p;
  const std::string_view all(text, static_cast<std::size_t>(p - text));
  line.Clear();
  std::size_t start = 0;
  for (const std::size_t end :
       {kIdWidth, kIdWidth + kRaceWidth, kIdWidth + kRaceWidth + kHullWidth, all.size()}) {
    if (start >= all.size()) break;
    line.AddItem(all.substr(start, std::min(end, all.size()) - start));
    start = end;
  }
}

// Where the columns of a turn's line end (one past their last byte), each the width of the
// widest value it can hold after the one before it: the turn; two blanks and x, then a comma;
// y, left-aligned; the warp, the heading and the mass; "kt" and four blanks; the origin,
// " --> " and the destination; the distance moved and the turns between.
constexpr std::size_t kTurnEnd = kTurnWidth;
constexpr std::size_t kXEnd = kTurnEnd + 2 + kNumberWidth;
constexpr std::size_t kYStart = kXEnd + 1;
constexpr std::size_t kWarpEnd = kYStart + kNumberWidth + kWarpWidth;
constexpr std::size_t kHeadingEnd = kWarpEnd + kHeadingWidth;
constexpr std::size_t kMassEnd = kHeadingEnd + kMassWidth;
constexpr std::size_t kOriginStart = kMassEnd + 6;
constexpr std::size_t kArrowStart = kOriginStart + 3;
constexpr std::size_t kDestinationStart = kArrowStart + 5;
constexpr std::size_t kDestinationEnd = kDestinationStart + 3;
constexpr std::size_t kMovedEnd = kDestinationEnd + kMovedWidth;
// The longest turn line.
constexpr std::size_t kTurnLineRoom = kMovedEnd + kTurnsWidth;

// A turn's line before its values: every column blank, the line's own bytes in place.
constexpr std::array<char, kTurnLineRoom> kBlankTurnLine = [] {
  std::array<char, kTurnLineRoom> line{};
  line.fill(' ');
  line[kXEnd] = ',';
  line[kMassEnd] = 'k';
  line[kMassEnd + 1] = 't';
  return line;
}();

// One turn's line, formed in `out` (room for kTurnLineRoom bytes); returns its end. Every
// number is a 16-bit value, which fits its column. Inlined in the loops over a ship's
// sightings, so that the blank line and the tables' addresses stay in registers from one line
// to the next instead of being loaded again by each call.
[[gnu::always_inline]] inline char* PutTurnLine(char* out, const Sighting& sighting,
                                                const Sighting* previous) {
  std::memcpy(out, kBlankTurnLine.data(), kTurnLineRoom);
  PutNumberBefore(out + kTurnEnd, sighting.turn);
  PutNumberBefore(out + kXEnd, sighting.x);
  PutNumberAt(out + kYStart, sighting.y);
  PutNumberBefore(out + kWarpEnd, sighting.warp);
  if (sighting.heading.has_value()) {
    PutNumberBefore(out + kHeadingEnd, *sighting.heading);
  } else {
    std::memcpy(out + kHeadingEnd - 3, "???", 3);
  }
  PutNumberBefore(out + kMassEnd, sighting.mass);
  PutPlanetAt(out + kOriginStart, sighting.origin);
  if (sighting.origin > 0 || sighting.destination > 0) {
    std::memcpy(out + kArrowStart, " --> ", 5);
  }
  PutPlanetAt(out + kDestinationStart, sighting.destination);
  if (previous != nullptr) {
    PutDistanceBefore(out + kMovedEnd, *previous, sighting);
    // At most 499 turns apart. The line ends with their last digit.
    PutNumberBefore(out + kTurnLineRoom, sighting.turn - previous->turn);
    return out + kTurnLineRoom;
  }
  // A row without a previous sighting, or without a destination, ends in no spaces.
  char* p = out + kDestinationEnd;
  while (p != out && p[-1] == ' ') --p;
  return p;
}

}  // namespace

TrackSelection SelectTracks(const History& history, std::span<const std::int16_t> asked) {
  TrackSelection selection;
  if (asked.empty()) {
    for (const auto& [id, sightings] : history.ships) selection.shown.push_back(id);
    return selection;
  }
  std::vector<std::int16_t> ids(asked.begin(), asked.end());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (const std::int16_t id : ids) {
    (history.ships.contains(id) ? selection.shown : selection.unseen).push_back(id);
  }
  return selection;
}

namespace {

// The table, line by line, into a destination with three kinds of line: the ship's line of
// items, a line of the table's own bytes, and a ship's turn lines (PutTurnLine).
template <typename Destination>
void FormTable(Destination& to, const History& history, std::span<const std::int16_t> ids) {
  to.Line(kColumnTitles);
  to.Line("");
  io::ItemLine shipLine;
  for (const std::int16_t id : ids) {
    const std::span<const Sighting> sightings = history.ships.at(id);
    const auto texts = history.latestTexts.find(id);
    FormShipLine(shipLine, id, texts != history.latestTexts.end() ? texts->second : ShipTexts{});
    to.ShipLine(shipLine);
    to.TurnLines(sightings);
    to.Line("");
  }
}

struct ToOutput {
  io::Output& output;
  void Line(std::string_view text) { output.WriteLine(text); }
  void ShipLine(const io::ItemLine& line) { output.WriteItemLine("", line); }
  void TurnLines(std::span<const Sighting> sightings) {
    const Sighting* previous = nullptr;
    for (const Sighting& sighting : sightings) {
      char line[kTurnLineRoom];
      const char* const end = PutTurnLine(line, sighting, previous);
      output.WriteLine(std::string_view(line, static_cast<std::size_t>(end - line)));
      previous = &sighting;
    }
  }
};

// A turn's line is printable ASCII, its own UTF-8 text: a ship's turn lines are formed straight
// in the text, in room for the longest line each. A line is formed over the blanks that end
// the one before it.
struct ToGlyphText {
  io::GlyphText& text;
  void Line(std::string_view line) { text.WriteLine(line); }
  void ShipLine(const io::ItemLine& line) { text.WriteItemLine("", line); }
  void TurnLines(std::span<const Sighting> sightings) {
    char* p = text.AsciiLinesRoom(sightings.size() * (kTurnLineRoom + 1));
    const Sighting* previous = nullptr;
    for (const Sighting& sighting : sightings) {
      p = PutTurnLine(p, sighting, previous);
      *p++ = '\n';
      previous = &sighting;
    }
    text.EndAsciiLines(p);
  }
};

}  // namespace

void WriteTrackTable(io::Output& output, const History& history,
                     std::span<const std::int16_t> ids) {
  ToOutput to{output};
  FormTable(to, history, ids);
}

void WriteTrackTableText(const std::function<void(std::string_view)>& drain, const History& history,
                         std::span<const std::int16_t> ids) {
  io::GlyphText text(drain);
  ToGlyphText to{text};
  FormTable(to, history, ids);
  text.Drain();
}

std::string TrackTableText(const History& history, std::span<const std::int16_t> ids) {
  io::GlyphText text;
  ToGlyphText to{text};
  FormTable(to, history, ids);
  return text.Take();
}

}  // namespace farwatcher::history
