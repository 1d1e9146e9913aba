#include "history/track_table.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "analysis/arrival.h"
#include "base/code_page_437.h"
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

std::string RightAligned(std::string_view text, std::size_t width) {
  std::string aligned;
  if (text.size() < width) aligned.assign(width - text.size(), ' ');
  aligned += text;
  return aligned;
}

std::string LeftAligned(std::string_view text, std::size_t width) {
  std::string aligned(text);
  if (aligned.size() < width) aligned.append(width - aligned.size(), ' ');
  return aligned;
}

std::string Number(std::int16_t value) { return text::NumberText(value); }

// A planet as the listing shows it: three digits, or blanks for none.
std::string Planet(std::int16_t planet) {
  return planet > 0 ? text::RightJustifyNumber(planet, 3, "0") : std::string("   ");
}

// The straight distance between two positions, with one decimal.
std::string Distance(const Sighting& from, const Sighting& to) {
  const double dx = static_cast<double>(to.x) - from.x;
  const double dy = static_cast<double>(to.y) - from.y;
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, analysis::Distance(dx, dy),
                                    std::chars_format::fixed, 1);
  return std::string(digits, result.ptr);
}

// The ship's line as items: the id, then each game text in its field, so that the console can
// tell the game texts from the line's own bytes.
void FormShipLine(io::ItemLine& line, std::int16_t id, const Sighting& latest) {
  constexpr std::size_t kIdWidth = 5;  // "#003 "
  std::string text = "#" + text::RightJustifyNumber(id, 3, "0") + " ";
  text += text::LeftJustifyText(latest.race, static_cast<std::int16_t>(kRaceWidth), " ");
  text += text::LeftJustifyText(latest.hull, static_cast<std::int16_t>(kHullWidth), " ");
  text += std::string_view(latest.name).substr(0, kNameWidth);
  // A ship without a name (seen by position only) ends after its hull.
  text.erase(text.find_last_not_of(' ') + 1);
  const std::string_view all = text;
  line.Clear();
  std::size_t start = 0;
  for (const std::size_t end :
       {kIdWidth, kIdWidth + kRaceWidth, kIdWidth + kRaceWidth + kHullWidth, all.size()}) {
    if (start >= all.size()) break;
    line.AddItem(all.substr(start, std::min(end, all.size()) - start));
    start = end;
  }
}

// Each byte as the UTF-8 form of its code page 437 glyph, lines ended by '\n'.
class Utf8Text final : public io::Output {
 public:
  void WriteItem(std::string_view text) override {
    for (const char c : text) {
      base::AppendUtf8(text_, base::CodePage437Glyph(static_cast<unsigned char>(c)));
    }
  }
  void WriteLine(std::string_view text) override {
    WriteItem(text);
    text_ += '\n';
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

std::string TurnLine(const Sighting& sighting, const Sighting* previous) {
  std::string line = RightAligned(Number(sighting.turn), kTurnWidth);
  line += "  ";
  line += RightAligned(Number(sighting.x), kNumberWidth);
  line += ",";
  line += LeftAligned(Number(sighting.y), kNumberWidth);
  line += RightAligned(Number(sighting.warp), kWarpWidth);
  line +=
      RightAligned(sighting.heading.has_value() ? Number(*sighting.heading) : "???", kHeadingWidth);
  line += RightAligned(Number(sighting.mass), kMassWidth);
  line += "kt    ";
  line += Planet(sighting.origin);
  line += sighting.origin > 0 || sighting.destination > 0 ? " --> " : "     ";
  line += Planet(sighting.destination);
  if (previous != nullptr) {
    line += RightAligned(Distance(*previous, sighting), kMovedWidth);
    line += RightAligned(std::to_string(sighting.turn - previous->turn), kTurnsWidth);
  }
  // A row without a previous sighting, or without a destination, ends in no spaces.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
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

void WriteTrackTable(io::Output& output, const History& history,
                     std::span<const std::int16_t> ids) {
  output.WriteLine(kColumnTitles);
  output.WriteLine("");
  io::ItemLine shipLine;
  for (const std::int16_t id : ids) {
    const std::vector<Sighting>& sightings = history.ships.at(id);
    FormShipLine(shipLine, id, sightings.back());
    output.WriteItemLine("", shipLine);
    const Sighting* previous = nullptr;
    for (const Sighting& sighting : sightings) {
      output.WriteLine(TurnLine(sighting, previous));
      previous = &sighting;
    }
    output.WriteLine("");
  }
}

std::string TrackTableText(const History& history, std::span<const std::int16_t> ids) {
  Utf8Text text;
  WriteTrackTable(text, history, ids);
  return text.Take();
}

}  // namespace farwatcher::history
