#include "history/track_table.h"

#include <algorithm>
#include <cstring>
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

// A planet as the listing shows it: three digits, or blanks for none.
char* PutPlanet(char* out, std::int16_t planet) {
  if (planet > 0) return text::PutRightJustifiedNumber(out, planet, 3, '0');
  std::memcpy(out, "   ", 3);
  return out + 3;
}

// The straight distance between two positions, with one decimal, right-aligned in `width`
// columns (it takes at most seven).
//
// The decimal is rounded from the distance times ten. That product is off the exact one by far
// less than any distance between two 16-bit positions comes to a half tenth: the square of
// such a distance is an integer, the square of a half tenth ((2n + 1) / 20) never is, and so
// the two are at least 1/400 apart in their squares, more than 1e-8 apart themselves.
char* PutDistance(char* out, const Sighting& from, const Sighting& to, std::size_t width) {
  const double dx = static_cast<double>(to.x) - from.x;
  const double dy = static_cast<double>(to.y) - from.y;
  const auto tenths = static_cast<unsigned>(analysis::Distance(dx, dy) * 10.0 + 0.5);
  char digits[8];
  char* const end = digits + sizeof digits;
  end[-1] = static_cast<char>('0' + tenths % 10);
  end[-2] = '.';
  char* first = end - 2;
  unsigned whole = tenths / 10;
  do {
    *--first = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  const auto length = static_cast<std::size_t>(end - first);
  std::memset(out, ' ', width - length);
  std::memcpy(out + (width - length), first, length);
  return out + width;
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

// The longest turn line: the widest value of each column.
constexpr std::size_t kTurnLineRoom = kTurnWidth + 2 + kNumberWidth + 1 + kNumberWidth +
                                      kWarpWidth + kHeadingWidth + kMassWidth + 6 + 3 + 5 + 3 +
                                      kMovedWidth + kTurnsWidth;

// One turn's line, formed in `out` (room for kTurnLineRoom bytes); returns its end. Every
// number is a 16-bit value, which fits its column.
char* PutTurnLine(char* out, const Sighting& sighting, const Sighting* previous) {
  char* p = text::PutRightJustifiedNumber(out, sighting.turn, kTurnWidth, ' ');
  std::memcpy(p, "  ", 2);
  p = text::PutRightJustifiedNumber(p + 2, sighting.x, kNumberWidth, ' ');
  *p++ = ',';
  p = text::PutLeftJustifiedNumber(p, sighting.y, kNumberWidth, ' ');
  p = text::PutRightJustifiedNumber(p, sighting.warp, kWarpWidth, ' ');
  if (sighting.heading.has_value()) {
    p = text::PutRightJustifiedNumber(p, *sighting.heading, kHeadingWidth, ' ');
  } else {
    std::memcpy(p, "     ???", kHeadingWidth);
    p += kHeadingWidth;
  }
  p = text::PutRightJustifiedNumber(p, sighting.mass, kMassWidth, ' ');
  std::memcpy(p, "kt    ", 6);
  p = PutPlanet(p + 6, sighting.origin);
  std::memcpy(p, sighting.origin > 0 || sighting.destination > 0 ? " --> " : "     ", 5);
  p = PutPlanet(p + 5, sighting.destination);
  if (previous != nullptr) {
    p = PutDistance(p, *previous, sighting, kMovedWidth);
    // At most 499 turns apart.
    p = text::PutRightJustifiedNumber(p, static_cast<std::int16_t>(sighting.turn - previous->turn),
                                      kTurnsWidth, ' ');
  }
  // A row without a previous sighting, or without a destination, ends in no spaces.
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
// items, a line of the table's own bytes, and a turn's line formed by `form` in kTurnLineRoom
// bytes.
template <typename Destination>
void FormTable(Destination& to, const History& history, std::span<const std::int16_t> ids) {
  to.Line(kColumnTitles);
  to.Line("");
  io::ItemLine shipLine;
  for (const std::int16_t id : ids) {
    const std::vector<Sighting>& sightings = history.ships.at(id);
    const auto texts = history.latestTexts.find(id);
    FormShipLine(shipLine, id, texts != history.latestTexts.end() ? texts->second : ShipTexts{});
    to.ShipLine(shipLine);
    const Sighting* previous = nullptr;
    for (const Sighting& sighting : sightings) {
      to.TurnLine([&](char* out) { return PutTurnLine(out, sighting, previous); });
      previous = &sighting;
    }
    to.Line("");
  }
}

struct ToOutput {
  io::Output& output;
  void Line(std::string_view text) { output.WriteLine(text); }
  void ShipLine(const io::ItemLine& line) { output.WriteItemLine("", line); }
  template <typename Form>
  void TurnLine(Form form) {
    char line[kTurnLineRoom];
    const char* const end = form(line);
    output.WriteLine(std::string_view(line, static_cast<std::size_t>(end - line)));
  }
};

// A turn's line is printable ASCII, its own UTF-8 text: it is formed straight in the text.
struct ToGlyphText {
  io::GlyphText& text;
  void Line(std::string_view line) { text.WriteLine(line); }
  void ShipLine(const io::ItemLine& line) { text.WriteItemLine("", line); }
  template <typename Form>
  void TurnLine(Form form) {
    text.EndAsciiLine(form(text.AsciiLineRoom(kTurnLineRoom)));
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
