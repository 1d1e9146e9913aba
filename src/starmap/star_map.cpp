#include "starmap/star_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "analysis/arrival.h"
#include "io/output.h"
#include "report/listing.h"
#include "report/ship_texts.h"
#include "starmap/map_frame.h"
#include "starmap/svg_text.h"
#include "text/format.h"

namespace farwatcher::starmap {

namespace {

// ---- Layout, in pixels ----
constexpr double kWidth = 1000;
constexpr double kFrameLeft = 48;  // room for the labels of the grid's rows
constexpr double kFrameWidth = 936;
constexpr double kTitleBaseline = 26;
constexpr double kLegendBaseline = 48;
constexpr double kLegendRowHeight = 18;
constexpr double kLegendEntryWidth = 156;
constexpr std::size_t kLegendEntriesPerRow = 6;
constexpr double kFrameTopWithoutLegend = 40;
constexpr double kBelowLegend = 16;
constexpr double kBelowFrame = 30;  // the labels of the grid's columns

constexpr int kGridStep = 500;            // game units
constexpr double kGridLabelSpacing = 40;  // pixels between two labels, at least

constexpr double kPlanetRadius = 1.3;
constexpr double kShipLength = 12;  // the arrowhead, from its tip to its back corners
constexpr double kShipTipAhead = 7;
constexpr double kShipNotchBehind = 2;
constexpr double kShipHalfWidth = 4.5;
constexpr double kShipRadius = 4;  // a ship without a heading
constexpr double kCourseHeadLength = 7;
constexpr double kCourseHeadHalfWidth = 3;
constexpr double kTrackDotRadius = 1.8;
constexpr double kShortestLine = 0.05;  // a line shorter than this is not drawn
constexpr double kShortestArrow = kShipTipAhead + kCourseHeadLength + kPlanetRadius + 1;

// ---- Colours ----
constexpr std::string_view kGround = "#0b1020";
constexpr std::string_view kGridColour = "#1b2440";
constexpr std::string_view kFrameColour = "#2c3654";
constexpr std::string_view kGridLabelColour = "#66708a";
constexpr std::string_view kPlanetColour = "#aeb6c4";
constexpr std::string_view kPlanetLabelColour = "#5f6982";
constexpr std::string_view kTitleColour = "#e8ebf2";
constexpr std::string_view kLegendTextColour = "#c8cdd8";

// Index: the race (a ship's owner) 1 to 11; 0 for any other owner. The Okabe-Ito colours,
// which colour-blind eyes tell apart as well, for races 1 to 8, three more that differ from
// them in lightness for 9 to 11, and a neutral grey for an owner without a race.
constexpr std::array<std::string_view, gamedata::kLastRace + 1> kRaceColours = {
    "#8a8a8a",                                                         // no race
    "#E69F00", "#56B4E9", "#009E73", "#F0E442", "#0072B2", "#D55E00",  // 1-6
    "#CC79A7", "#DDDDDD", "#DCBEFF", "#9A6324", "#AAFFC3",             // 7-11
};

constexpr std::string_view kLineBreak = "&#10;";

// Ages 1 (the turn before) to kTrackAges fade from the first opacity to the last.
constexpr int kTrackAges = 10;
constexpr double kNewestDotOpacity = 0.9;
constexpr double kOldestDotOpacity = 0.27;

bool IsPlanet(std::int16_t number) { return number >= 1 && number <= gamedata::kLastPlanet; }

int ColourIndex(std::int16_t owner) {
  return owner >= 1 && owner <= gamedata::kLastRace ? owner : 0;
}

// A name field without the spaces and zero bytes that fill it up.
std::string_view WithoutPadding(std::string_view field) {
  const auto last = field.find_last_not_of(std::string_view(" \0", 2));
  return last == std::string_view::npos ? std::string_view{} : field.substr(0, last + 1);
}

std::string_view PlanetName(const gamedata::PlanetRecord& planet) {
  return WithoutPadding(std::string_view(planet.name.data(), planet.name.size()));
}

std::string ThreeDigits(int number) {
  return text::RightJustifyNumber(static_cast<std::int16_t>(number), 3, "0");
}

// The lines of a listing entry as tooltip text: every byte as its character, each line end as a
// line break.
class TooltipText final : public io::Output {
 public:
  void WriteItem(std::string_view text) override { AppendXmlText(xml, text); }
  void WriteLine(std::string_view text) override {
    AppendXmlText(xml, text);
    xml += kLineBreak;
  }
  std::string xml;
};

// The SVG document, one element to a line.
class Svg {
 public:
  explicit Svg(io::Output& output) : output_(output) {}

  // The line being put together; Emit writes it.
  std::string& Line() { return line_; }
  void Emit() {
    output_.WriteLine(line_);
    line_.clear();
  }
  void EmitText(std::string_view text) {
    line_ += text;
    Emit();
  }

  // ` name="value"` with a number of one decimal.
  void Attribute(std::string_view name, double value, int decimals = 1) {
    line_ += ' ';
    line_ += name;
    line_ += "=\"";
    AppendFixed(line_, value, decimals);
    line_ += '"';
  }
  void Attribute(std::string_view name, std::string_view value) {
    line_ += ' ';
    line_ += name;
    line_ += "=\"";
    line_ += value;
    line_ += '"';
  }
  void Point(PicturePoint p, char separator = ' ') {
    AppendFixed(line_, p.x, 1);
    line_ += separator;
    AppendFixed(line_, p.y, 1);
  }
  // Path commands: M x y, L x y.
  void Move(PicturePoint p) {
    line_ += 'M';
    Point(p);
  }
  void LineTo(PicturePoint p) {
    line_ += 'L';
    Point(p);
  }

 private:
  io::Output& output_;
  std::string line_;
};

PicturePoint Along(PicturePoint from, PicturePoint direction, double distance) {
  return {from.x + direction.x * distance, from.y + direction.y * distance};
}

class StarMapWriter {
 public:
  StarMapWriter(io::Output& output, const MapGame& game, const std::vector<MapShip>& ships)
      : svg_(output),
        game_(game),
        ships_(ships),
        legend_(LegendEntries(ships)),
        shown_(ShownBox(game, ships)),
        frame_(shown_, kFrameLeft, FrameTop(legend_.size()), kFrameWidth) {}

  void Write() {
    const double height = frame_.Bottom() + kBelowFrame;
    svg_.EmitText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    std::string& line = svg_.Line();
    line += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
    svg_.Attribute("width", kWidth, 0);
    svg_.Attribute("height", height, 0);
    line += " viewBox=\"0 0 ";
    AppendFixed(line, kWidth, 0);
    line += ' ';
    AppendFixed(line, height, 0);
    line += "\" font-family=\"sans-serif\">";
    svg_.Emit();
    svg_.Line() += "<title>";
    AppendXmlText(svg_.Line(), TitleText());
    svg_.EmitText("</title>");
    svg_.Line() += "<rect x=\"0\" y=\"0\"";
    svg_.Attribute("width", kWidth, 0);
    svg_.Attribute("height", height, 0);
    svg_.Attribute("fill", kGround);
    svg_.EmitText("/>");
    WriteGrid();
    WritePlanets();
    WriteCourses();
    WriteShips();
    WriteHeader();
    svg_.EmitText("</svg>");
  }

 private:
  static std::vector<int> LegendEntries(const std::vector<MapShip>& ships) {
    std::array<bool, gamedata::kLastRace + 1> present{};
    for (const MapShip& ship : ships)
      present[static_cast<std::size_t>(ColourIndex(ship.record.owner))] = true;
    std::vector<int> entries;
    for (int race = 1; race <= gamedata::kLastRace; ++race) {
      if (present[static_cast<std::size_t>(race)]) entries.push_back(race);
    }
    if (present[0]) entries.push_back(0);
    return entries;
  }

  static double FrameTop(std::size_t legendEntries) {
    if (legendEntries == 0) return kFrameTopWithoutLegend;
    const std::size_t rows = (legendEntries + kLegendEntriesPerRow - 1) / kLegendEntriesPerRow;
    return kLegendBaseline + static_cast<double>(rows - 1) * kLegendRowHeight + kBelowLegend;
  }

  bool IsEarlier(const TrackPoint& point) const { return point.turn < game_.turnNumber; }

  // The box that the map shows: of the planets, the ships and their tracks, less what lies far
  // out (see ShownRange).
  static GameBox ShownBox(const MapGame& game, const std::vector<MapShip>& ships) {
    std::vector<int> xs;
    std::vector<int> ys;
    const auto add = [&](int x, int y) {
      xs.push_back(x);
      ys.push_back(y);
    };
    for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
      const auto& planet = game.planets[static_cast<std::size_t>(n)];
      add(planet.x, planet.y);
    }
    for (const MapShip& ship : ships) {
      add(ship.record.x, ship.record.y);
      for (const TrackPoint& point : ship.track) {
        if (point.turn < game.turnNumber) add(point.x, point.y);
      }
    }
    const AxisRange x = ShownRange(std::move(xs));
    const AxisRange y = ShownRange(std::move(ys));
    GameBox box;
    box.Add(x.low, y.low);
    box.Add(x.high, y.high);
    return box;
  }

  std::string TitleText() const {
    std::string title = "Farwatcher star map, turn ";
    title += text::NumberText(game_.turnNumber);
    title += ": ";
    title += std::to_string(ships_.size());
    title += ships_.size() == 1 ? " foreign ship" : " foreign ships";
    return title;
  }

  PicturePoint At(double x, double y) const { return frame_.ToPicture(x, y); }
  // A position of the game in the picture: on the map's edge when it lies beyond.
  PicturePoint Place(int x, int y) const {
    shown_.Clamp(x, y);
    return At(x, y);
  }
  PicturePoint PlanetAt(int n) const {
    const auto& planet = game_.planets[static_cast<std::size_t>(n)];
    return Place(planet.x, planet.y);
  }

  // The game coordinates of the grid lines along one axis between two edges, and every how many
  // of them a label goes, so that labels stay apart.
  static std::vector<int> GridLines(double low, double high) {
    std::vector<int> lines;
    for (auto value = static_cast<long long>(std::ceil(low / kGridStep)) * kGridStep; value <= high;
         value += kGridStep) {
      lines.push_back(static_cast<int>(value));
    }
    return lines;
  }

  int GridLabelStep() const {
    for (const int step : {1, 2, 5, 10, 20, 50, 100, 200}) {
      if (step * kGridStep * frame_.Scale() >= kGridLabelSpacing) return step * kGridStep;
    }
    return 200 * kGridStep;
  }

  void WriteGrid() {
    const std::vector<int> columns = GridLines(frame_.GameLeft(), frame_.GameRight());
    const std::vector<int> rows = GridLines(frame_.GameBottom(), frame_.GameTop());
    std::string& line = svg_.Line();
    line += "<path d=\"";
    for (const int x : columns) {
      const double px = At(x, 0).x;
      svg_.Move({px, frame_.Top()});
      line += 'V';
      AppendFixed(line, frame_.Bottom(), 1);
    }
    for (const int y : rows) {
      const double py = At(0, y).y;
      svg_.Move({frame_.Left(), py});
      line += 'H';
      AppendFixed(line, frame_.Right(), 1);
    }
    line += '"';
    svg_.Attribute("fill", "none");
    svg_.Attribute("stroke", kGridColour);
    svg_.Attribute("stroke-width", "1");
    svg_.EmitText("/>");

    svg_.Line() += "<rect";
    svg_.Attribute("x", frame_.Left());
    svg_.Attribute("y", frame_.Top());
    svg_.Attribute("width", frame_.Right() - frame_.Left());
    svg_.Attribute("height", frame_.Bottom() - frame_.Top());
    svg_.Attribute("fill", "none");
    svg_.Attribute("stroke", kFrameColour);
    svg_.Attribute("stroke-width", "1");
    svg_.EmitText("/>");

    const int labelStep = GridLabelStep();
    svg_.Line() += "<g";
    svg_.Attribute("fill", kGridLabelColour);
    svg_.Attribute("font-size", "10");
    svg_.EmitText(">");
    for (const int x : columns) {
      if (x % labelStep != 0) continue;
      svg_.Line() += "<text";
      svg_.Attribute("x", At(x, 0).x);
      svg_.Attribute("y", frame_.Bottom() + 14);
      svg_.Attribute("text-anchor", "middle");
      svg_.Line() += '>';
      AppendInteger(svg_.Line(), x);
      svg_.EmitText("</text>");
    }
    for (const int y : rows) {
      if (y % labelStep != 0) continue;
      svg_.Line() += "<text";
      svg_.Attribute("x", frame_.Left() - 5);
      svg_.Attribute("y", At(0, y).y + 3.5);
      svg_.Attribute("text-anchor", "end");
      svg_.Line() += '>';
      AppendInteger(svg_.Line(), y);
      svg_.EmitText("</text>");
    }
    svg_.EmitText("</g>");
  }

  void WritePlanets() {
    svg_.Line() += "<g";
    svg_.Attribute("fill", kPlanetColour);
    svg_.Attribute("font-size", "7");
    svg_.EmitText(">");
    for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
      const PicturePoint p = PlanetAt(n);
      std::string& line = svg_.Line();
      line += "<g><title>";
      line += ThreeDigits(n);
      const std::string_view name = PlanetName(game_.planets[static_cast<std::size_t>(n)]);
      if (!name.empty()) {
        line += ' ';
        AppendXmlText(line, name);
      }
      line += "</title><circle";
      svg_.Attribute("cx", p.x);
      svg_.Attribute("cy", p.y);
      svg_.Attribute("r", kPlanetRadius);
      line += "/><text";
      svg_.Attribute("x", p.x + 2.5);
      svg_.Attribute("y", p.y - 2);
      svg_.Attribute("fill", kPlanetLabelColour);
      line += '>';
      line += ThreeDigits(n);
      svg_.EmitText("</text></g>");
    }
    svg_.EmitText("</g>");
  }

  static double DotOpacity(int age) {
    const int step = std::min(std::max(age, 1), kTrackAges) - 1;
    return kNewestDotOpacity - (kNewestDotOpacity - kOldestDotOpacity) * step / (kTrackAges - 1);
  }

  // The course lines and the track of each ship, under every ship's marker.
  void WriteCourses() {
    for (const MapShip& ship : ships_) {
      std::vector<TrackPoint> track;
      for (const TrackPoint& point : ship.track) {
        if (IsEarlier(point)) track.push_back(point);
      }
      std::stable_sort(track.begin(), track.end(),
                       [](const TrackPoint& a, const TrackPoint& b) { return a.turn < b.turn; });
      const gamedata::ShipRecord& record = ship.record;
      const PicturePoint at = Place(record.x, record.y);
      const bool hasOrigin = IsPlanet(record.origin);
      const bool hasDestination = IsPlanet(record.destination);
      if (track.empty() && !hasOrigin && !hasDestination) continue;

      const std::string_view colour =
          kRaceColours[static_cast<std::size_t>(ColourIndex(record.owner))];
      svg_.Line() += "<g";
      svg_.Attribute("fill", "none");
      svg_.Attribute("stroke", colour);
      svg_.EmitText(">");
      if (!track.empty()) WriteTrack(track, at, colour);
      if (hasOrigin) WriteOriginLine(PlanetAt(record.origin), at);
      if (hasDestination) WriteDestinationArrow(at, PlanetAt(record.destination), colour);
      svg_.EmitText("</g>");
    }
  }

  void WriteTrack(const std::vector<TrackPoint>& track, PicturePoint at, std::string_view colour) {
    std::string& line = svg_.Line();
    line += "<polyline points=\"";
    for (const TrackPoint& point : track) {
      svg_.Point(Place(point.x, point.y), ',');
      line += ' ';
    }
    svg_.Point(at, ',');
    line += '"';
    svg_.Attribute("stroke-width", "1");
    svg_.Attribute("opacity", "0.45");
    svg_.EmitText("/>");
    svg_.Line() += "<g";
    svg_.Attribute("fill", colour);
    svg_.Attribute("stroke", "none");
    svg_.EmitText(">");
    for (const TrackPoint& point : track) {
      const PicturePoint p = Place(point.x, point.y);
      svg_.Line() += "<circle";
      svg_.Attribute("cx", p.x);
      svg_.Attribute("cy", p.y);
      svg_.Attribute("r", kTrackDotRadius);
      svg_.Attribute("opacity", DotOpacity(game_.turnNumber - point.turn), 2);
      svg_.EmitText("/>");
    }
    svg_.EmitText("</g>");
  }

  void WriteOriginLine(PicturePoint origin, PicturePoint at) {
    if (std::hypot(at.x - origin.x, at.y - origin.y) < kShortestLine) return;
    svg_.Line() += "<path d=\"";
    svg_.Move(origin);
    svg_.LineTo(at);
    svg_.Line() += '"';
    svg_.Attribute("stroke-width", "1");
    svg_.Attribute("stroke-dasharray", "4 3");
    svg_.Attribute("opacity", "0.6");
    svg_.EmitText("/>");
  }

  // A line from the ship to just short of the planet, and an arrowhead whose tip touches the
  // planet's dot.
  void WriteDestinationArrow(PicturePoint at, PicturePoint planet, std::string_view colour) {
    // Shorter, it would hide under the ship's own marker, which points there anyway.
    const double length = std::hypot(planet.x - at.x, planet.y - at.y);
    if (length < kShortestArrow) return;
    const PicturePoint direction{(planet.x - at.x) / length, (planet.y - at.y) / length};
    const PicturePoint across{-direction.y, direction.x};
    const PicturePoint tip = Along(planet, direction, -(kPlanetRadius + 1));
    const PicturePoint base = Along(tip, direction, -kCourseHeadLength);
    svg_.Line() += "<path d=\"";
    svg_.Move(at);
    svg_.LineTo(base);
    svg_.Line() += '"';
    svg_.Attribute("stroke-width", "1.2");
    svg_.Attribute("opacity", "0.75");
    svg_.EmitText("/>");
    svg_.Line() += "<path d=\"";
    svg_.Move(tip);
    svg_.LineTo(Along(base, across, kCourseHeadHalfWidth));
    svg_.LineTo(Along(base, across, -kCourseHeadHalfWidth));
    svg_.Line() += "Z\"";
    svg_.Attribute("fill", colour);
    svg_.Attribute("stroke", "none");
    svg_.Attribute("opacity", "0.75");
    svg_.EmitText("/>");
  }

  // The listing entry (its two lines and its empty line) and the course in words.
  std::string Tooltip(const MapShip& ship, bool beyond) const {
    TooltipText tooltip;
    report::WriteListingEntry(tooltip, "", ship.id, ship.record, game_.races, game_.hulls);
    std::string& xml = tooltip.xml;
    const gamedata::ShipRecord& record = ship.record;
    if (beyond) {
      xml += "Beyond the map's edge, at ";
      AppendInteger(xml, record.x);
      xml += ',';
      AppendInteger(xml, record.y);
      xml += kLineBreak;
    }
    if (IsPlanet(record.origin)) {
      xml += "From ";
      AppendPlanet(xml, record.origin);
      xml += kLineBreak;
    }
    if (IsPlanet(record.destination)) {
      xml += "To ";
      AppendPlanet(xml, record.destination);
      const gamedata::PlanetRecord& planet =
          game_.planets[static_cast<std::size_t>(record.destination)];
      const std::int64_t turns =
          analysis::TurnsToArrive(record.x, record.y, record.warp, planet.x, planet.y);
      if (turns >= 0) {
        xml += " in ";
        AppendInteger(xml, turns);
        xml += turns == 1 ? " turn" : " turns";
      }
      xml += kLineBreak;
    }
    // No line break after the last line.
    while (xml.ends_with(kLineBreak)) xml.resize(xml.size() - kLineBreak.size());
    return xml;
  }

  void AppendPlanet(std::string& xml, int n) const {
    xml += ThreeDigits(n);
    const std::string_view name = PlanetName(game_.planets[static_cast<std::size_t>(n)]);
    if (!name.empty()) {
      xml += ' ';
      AppendXmlText(xml, name);
    }
  }

  void WriteShips() {
    svg_.Line() += "<g";
    svg_.Attribute("font-size", "10");
    svg_.EmitText(">");
    for (const MapShip& ship : ships_) {
      const gamedata::ShipRecord& record = ship.record;
      const PicturePoint at = Place(record.x, record.y);
      const bool beyond = !shown_.Holds(record.x, record.y);
      svg_.Line() += "<g";
      svg_.Attribute("fill", kRaceColours[static_cast<std::size_t>(ColourIndex(record.owner))]);
      svg_.EmitText(">");
      svg_.Line() += "<title>";
      svg_.Line() += Tooltip(ship, beyond);
      svg_.EmitText("</title>");
      WriteMarker(at, record.heading);
      // The id to the right of the marker; on the map's right edge to its left, inside.
      const bool onRightEdge = beyond && record.x > shown_.MaxX();
      svg_.Line() += "<text";
      svg_.Attribute("x", onRightEdge ? at.x - kShipTipAhead - 1 : at.x + kShipTipAhead + 1);
      svg_.Attribute("y", at.y + 3.5);
      if (onRightEdge) svg_.Attribute("text-anchor", "end");
      svg_.Line() += ">#";
      svg_.Line() += ThreeDigits(ship.id);
      if (beyond) {
        // Where it really is, since the marker is not there.
        svg_.Line() += ' ';
        AppendInteger(svg_.Line(), record.x);
        svg_.Line() += ',';
        AppendInteger(svg_.Line(), record.y);
      }
      svg_.EmitText("</text>");
      svg_.EmitText("</g>");
    }
    svg_.EmitText("</g>");
  }

  // The arrowhead points along the heading: its tip ahead of the ship's position, its back
  // corners behind it, a notch between them; a ship without a heading is a circle.
  void WriteMarker(PicturePoint at, std::int16_t heading) {
    if (heading == -1) {
      svg_.Line() += "<circle";
      svg_.Attribute("cx", at.x);
      svg_.Attribute("cy", at.y);
      svg_.Attribute("r", kShipRadius);
    } else {
      const PicturePoint ahead = HeadingDirection(heading);
      const PicturePoint across{-ahead.y, ahead.x};
      const PicturePoint back = Along(at, ahead, kShipTipAhead - kShipLength);
      svg_.Line() += "<path d=\"";
      svg_.Move(Along(at, ahead, kShipTipAhead));
      svg_.LineTo(Along(back, across, kShipHalfWidth));
      svg_.LineTo(Along(at, ahead, -kShipNotchBehind));
      svg_.LineTo(Along(back, across, -kShipHalfWidth));
      svg_.Line() += "Z\"";
    }
    svg_.Attribute("stroke", kGround);
    svg_.Attribute("stroke-width", "0.8");
    svg_.EmitText("/>");
  }

  void WriteHeader() {
    svg_.Line() += "<text";
    svg_.Attribute("x", kFrameLeft);
    svg_.Attribute("y", kTitleBaseline);
    svg_.Attribute("fill", kTitleColour);
    svg_.Attribute("font-size", "16");
    svg_.Line() += '>';
    AppendXmlText(svg_.Line(), TitleText());
    svg_.EmitText("</text>");
    for (std::size_t i = 0; i < legend_.size(); ++i) {
      const int race = legend_[i];
      const double x =
          kFrameLeft + static_cast<double>(i % kLegendEntriesPerRow) * kLegendEntryWidth;
      const double y =
          kLegendBaseline + static_cast<double>(i / kLegendEntriesPerRow) * kLegendRowHeight;
      svg_.Line() += "<g";
      svg_.Attribute("fill", kRaceColours[static_cast<std::size_t>(race)]);
      svg_.EmitText(">");
      svg_.Line() += "<circle";
      svg_.Attribute("cx", x + 5);
      svg_.Attribute("cy", y - 4);
      svg_.Attribute("r", 4.5);
      svg_.EmitText("/>");
      svg_.Line() += "<text";
      svg_.Attribute("x", x + 14);
      svg_.Attribute("y", y);
      svg_.Attribute("fill", kLegendTextColour);
      svg_.Attribute("font-size", "11");
      svg_.Line() += '>';
      AppendLegendName(svg_.Line(), race);
      svg_.EmitText("</text>");
      svg_.EmitText("</g>");
    }
  }

  // The race's adjective as the listing shows it; "race N" when race.nm gives it none.
  void AppendLegendName(std::string& line, int race) const {
    if (race == 0) {
      line += "no race";
      return;
    }
    const std::string_view adjective =
        WithoutPadding(report::RaceAdjective(game_.races, static_cast<std::int16_t>(race)));
    if (adjective.empty()) {
      line += "race ";
      AppendInteger(line, race);
    } else {
      AppendXmlText(line, adjective);
    }
  }

  Svg svg_;
  const MapGame& game_;
  const std::vector<MapShip>& ships_;
  std::vector<int> legend_;
  GameBox shown_;
  MapFrame frame_;
};

}  // namespace

void WriteStarMap(io::Output& output, const MapGame& game, const std::vector<MapShip>& ships) {
  StarMapWriter(output, game, ships).Write();
}

}  // namespace farwatcher::starmap
