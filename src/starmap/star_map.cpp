#include "starmap/star_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/arrival.h"
#include "io/output.h"
#include "report/listing.h"
#include "report/ship_texts.h"
#include "starmap/labels.h"
#include "starmap/map_frame.h"
#include "starmap/svg_text.h"
#include "text/format.h"

namespace farwatcher::starmap {

namespace {

// ---- Layout, in pixels of the picture (units of the viewBox) ----
constexpr double kWidth = 1000;
constexpr double kFrameLeft = 48;  // room for the labels of the grid's rows
constexpr double kFrameWidth = 936;
constexpr double kTitleBaseline = 26;
constexpr double kLegendBaseline = 48;
constexpr double kLegendRowHeight = 18;
constexpr double kLegendEntryWidth = 156;
constexpr std::size_t kLegendEntriesPerRow = 6;
constexpr double kKeyEntryWidth = 104;
constexpr double kBelowKey = 14;
constexpr double kBelowFrame = 30;  // the labels of the grid's columns

constexpr int kGridStep = 500;            // game units
constexpr double kGridLabelSpacing = 40;  // pixels between two labels, at least

constexpr double kPlanetRadius = 1.3;
// The planets' dots take the pointer over a transparent stroke: 6 pixels across in all.
constexpr double kPlanetTargetStroke = 2 * (3 - kPlanetRadius);
constexpr double kInboundRingRadius = 7;  // outside a ship's marker on the planet
constexpr double kShipLength = 12;        // the arrowhead, from its tip to its back corners
constexpr double kShipTipAhead = 7;
constexpr double kShipNotchBehind = 2;
constexpr double kShipHalfWidth = 4.5;
constexpr double kShipRadius = 4.5;          // a moving ship without a heading
constexpr double kStationaryHalfSide = 4.2;  // the hollow square of a ship at warp 0
constexpr double kChevronInset = 8;          // from the frame's edge to a chevron's centre
constexpr double kBadgeRadius = 2.2;
constexpr double kNextTurnRadius = 2.5;
constexpr double kCourseHeadLength = 7;
constexpr double kCourseHeadHalfWidth = 3;
constexpr double kTrackDotWidth = 3.6;  // a dot is a round-capped stroke of no length
constexpr double kShortestLine = 0.05;  // a line shorter than this is not drawn
constexpr double kShortestArrow = kShipTipAhead + kCourseHeadLength + kPlanetRadius + 1;
// A next turn's position nearer than this would hide under the ship's own marker.
constexpr double kShortestNextTurn = kShipTipAhead + kNextTurnRadius + 1;

// What labels keep clear of, each way from the centre.
constexpr double kMarkerClearance = 8;
constexpr double kPlanetClearance = 2.5;
constexpr double kShipFontSize = 10;
constexpr double kPlanetFontSize = 8;

// ---- Colours ----
constexpr std::string_view kGround = "#0b1020";
constexpr std::string_view kGridColour = "#1b2440";
constexpr std::string_view kFrameColour = "#2c3654";
constexpr std::string_view kGridLabelColour = "#66708a";
constexpr std::string_view kPlanetColour = "#aeb6c4";
constexpr std::string_view kPlanetLabelColour = "#8a94ad";
constexpr std::string_view kTitleColour = "#e8ebf2";
constexpr std::string_view kLegendTextColour = "#c8cdd8";
constexpr std::string_view kBadgeColour = "#ffffff";

// Index: the race (a ship's owner) 1 to 11; 0 for any other owner. The Okabe-Ito colours,
// which colour-blind eyes tell apart as well, for races 1 to 8, three more that differ from
// them in lightness for 9 to 11, and a neutral grey for an owner without a race.
constexpr std::array<std::string_view, gamedata::kLastRace + 1> kRaceColours = {
    "#8a8a8a",                                                         // no race
    "#E69F00", "#56B4E9", "#009E73", "#F0E442", "#0072B2", "#D55E00",  // 1-6
    "#CC79A7", "#DDDDDD", "#DCBEFF", "#9A6324", "#AAFFC3",             // 7-11
};

constexpr std::string_view kLineBreak = "&#10;";

// A planet's tooltip lists this many of the ships bound for it, the soonest, and counts the
// rest: a tooltip holds no more on a screen, and the map's size stays bounded when every ship
// is bound for one planet.
constexpr std::size_t kArrivalsListed = 20;

// Ages 1 (the turn before) to kTrackAges fade from the first opacity to the last.
constexpr int kTrackAges = 10;
constexpr double kNewestDotOpacity = 0.9;
constexpr double kOldestDotOpacity = 0.27;
// The track dots go in one path per colour and age.
constexpr std::size_t kDotPaths = kRaceColours.size() * kTrackAges;

bool IsPlanet(std::int16_t number) { return number >= 1 && number <= gamedata::kLastPlanet; }

int ColourIndex(std::int16_t owner) {
  return owner >= 1 && owner <= gamedata::kLastRace ? owner : 0;
}

std::string_view RaceColour(std::int16_t owner) {
  return kRaceColours[static_cast<std::size_t>(ColourIndex(owner))];
}

// A name field without the spaces and zero bytes that fill it up.
std::string_view WithoutPadding(std::string_view field) {
  std::size_t size = field.size();
  while (size > 0 && (field[size - 1] == ' ' || field[size - 1] == '\0')) --size;
  return field.substr(0, size);
}

std::string_view PlanetName(const gamedata::PlanetRecord& planet) {
  return WithoutPadding(std::string_view(planet.name.data(), planet.name.size()));
}

// A number in three digits, zeros in front ("007"), as the listing shows ids and planets.
char* PutThreeDigits(char* out, int number) {
  return text::PutRightJustifiedNumber(out, static_cast<std::int16_t>(number), 3, '0');
}

void AppendThreeDigits(std::string& out, int number) {
  // Room for any number text, though three digits are written: the compiler cannot see that
  // the justification never writes past its width.
  char digits[text::kNumberTextRoom];
  out.append(digits, PutThreeDigits(digits, number));
}

// A compass heading as 0 to 359.
int CompassDegrees(std::int16_t heading) { return ((heading % 360) + 360) % 360; }

// The SVG document, one element to a line. The lines are formed in place in one buffer: each
// piece is written straight after the ones before it once its room is made, so that the map's
// tens of thousands of pieces cost no string of their own. A destination that writes its bytes as
// they are (a file) gets the lines with their line ends a block at a time, so its thousands of
// lines cost no call each; any other gets each line as it ends. Finish hands over the last block.
class Svg {
 public:
  explicit Svg(io::Output& output)
      : output_(output),
        lineEnd_(LineEndOf(output)),
        line_(std::make_unique_for_overwrite<char[]>(kFirstRoom)),
        room_(kFirstRoom) {}

  // Ends the line formed so far and starts the next.
  void Emit() {
    if (lineEnd_.size == 0) {
      output_.WriteLine(Text());
      size_ = 0;
      return;
    }
    // Two bytes copied whatever the line end's size (one or two): no call for a copy of unknown
    // size.
    char* const out = Room(kLineEndRoom);
    std::memcpy(out, lineEnd_.bytes.data(), kLineEndRoom);
    size_ += lineEnd_.size;
    if (size_ >= kBlockBytes) Finish();
  }
  void EmitText(std::string_view text) {
    Add(text);
    Emit();
  }
  // Writes the lines ended so far.
  void Finish() {
    if (size_ > 0) output_.WriteItem(Text());
    size_ = 0;
  }
  // The lines not handed over yet and the one being formed.
  std::string_view Text() const { return {line_.get(), size_}; }

  // The pieces are written where they are called (always_inline), so that the length of each of
  // the tens of thousands of constant pieces is known there and its bytes go in a move or two.
  [[gnu::always_inline]] void Add(std::string_view text) { Advance(Put(Room(text.size()), text)); }
  [[gnu::always_inline]] void Add(char c) {
    *Room(1) = c;
    ++size_;
  }
  void Number(double value, int decimals = 1) {
    Advance(PutNumber(Room(kNumberRoom), value, decimals));
  }
  void Integer(std::int64_t value) { Advance(PutInteger(Room(kNumberRoom), value)); }
  void ThreeDigits(int number) { Advance(PutThreeDigits(Room(3), number)); }
  // A point of two numbers formed before (FormDigits), `separator` between them, with `before`
  // and `after` around it, in one room: each number's whole word is copied and its size taken.
  [[gnu::always_inline]] void FormedPoint(std::string_view before, const std::array<char, 8>& x,
                                          std::size_t xSize, char separator,
                                          const std::array<char, 8>& y, std::size_t ySize,
                                          std::string_view after = {}) {
    char* out = Put(Room(before.size() + x.size() + 1 + y.size() + after.size()), before);
    std::memcpy(out, x.data(), x.size());
    out += xSize;
    *out++ = separator;
    std::memcpy(out, y.data(), y.size());
    Advance(Put(out + ySize, after));
  }
  // A game text, escaped (svg_text.h).
  void XmlText(std::string_view bytes) {
    Advance(PutXmlText(Room(kXmlBytesPerByte * bytes.size()), bytes));
  }
  // Drops `ending` from the end of the line as often as the line ends in it after `start`.
  void DropTrailing(std::string_view ending, std::size_t start) {
    while (Text().substr(start).ends_with(ending)) size_ -= ending.size();
  }

  // ` name="value"` with a number of one decimal.
  void Attribute(std::string_view name, double value, int decimals = 1) {
    char* out = Put(Room(name.size() + kNumberRoom + 4), " ");
    out = Put(Put(out, name), "=\"");
    out = PutNumber(out, value, decimals);
    Advance(Put(out, "\""));
  }
  [[gnu::always_inline]] void Attribute(std::string_view name, std::string_view value) {
    char* out = Put(Room(name.size() + value.size() + 4), " ");
    out = Put(Put(out, name), "=\"");
    out = Put(out, value);
    Advance(Put(out, "\""));
  }
  void Point(PicturePoint p, char separator = ' ') {
    char* out = PutFixed(Room(2 * kNumberRoom + 1), p.x, 1);
    *out++ = separator;
    Advance(PutFixed(out, p.y, 1));
  }
  // Path commands: M x y, L x y.
  void Move(PicturePoint p) { Command('M', p); }
  void LineTo(PicturePoint p) { Command('L', p); }

 private:
  // A block goes to the output once it holds this many bytes; its last line fits in the room
  // beyond, which grows only for a longer one.
  // A block of the file's own size, which the file takes without a copy.
  static constexpr std::size_t kBlockBytes = 64 * 1024;
  static constexpr std::size_t kFirstRoom = kBlockBytes + 8 * 1024;

  // The output's plain line end (Output::PlainLineEnd) in a word of its own; one of no bytes, or
  // of more than the word holds, sends each line to the output as it ends.
  static constexpr std::size_t kLineEndRoom = 2;
  struct LineEnd {
    std::array<char, kLineEndRoom> bytes{};
    std::size_t size = 0;
  };
  static LineEnd LineEndOf(const io::Output& output) {
    const std::string_view plain = output.PlainLineEnd();
    LineEnd end;
    if (plain.size() > kLineEndRoom) return end;
    std::copy(plain.begin(), plain.end(), end.bytes.begin());
    end.size = plain.size();
    return end;
  }

  // The picture's numbers have one decimal but for a few sizes and opacities: those are formed
  // where they are written, the others through PutFixed's choice of form.
  [[gnu::always_inline]] static char* PutNumber(char* out, double value, int decimals) {
    if (decimals == 1) return number_steps::PutDecimals<1>(out, value);
    return PutFixed(out, value, decimals);
  }

  // A path command and its point, in one room.
  void Command(char command, PicturePoint p) {
    char* out = Room(2 * kNumberRoom + 2);
    *out++ = command;
    out = PutFixed(out, p.x, 1);
    *out++ = ' ';
    Advance(PutFixed(out, p.y, 1));
  }

  // Room for `count` bytes after the line's; the pieces are written there, then Advance takes
  // them into the line.
  [[gnu::always_inline]] char* Room(std::size_t count) {
    if (room_ - size_ < count) Grow(count);
    return line_.get() + size_;
  }
  [[gnu::noinline]] void Grow(std::size_t count) {
    const std::size_t room = std::max(2 * room_, size_ + count);
    auto larger = std::make_unique_for_overwrite<char[]>(room);
    if (size_ > 0) std::memcpy(larger.get(), line_.get(), size_);
    line_ = std::move(larger);
    room_ = room;
  }
  [[gnu::always_inline]] void Advance(const char* end) {
    size_ = static_cast<std::size_t>(end - line_.get());
  }
  [[gnu::always_inline]] static char* Put(char* out, std::string_view text) {
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    return out + text.size();
  }

  io::Output& output_;
  LineEnd lineEnd_;  // of no bytes: each line goes to the output as it ends
  // The lines not handed over and the one being formed are its first size_ bytes, of room_.
  std::unique_ptr<char[]> line_;
  std::size_t room_;
  std::size_t size_ = 0;
};

PicturePoint Along(PicturePoint from, PicturePoint direction, double distance) {
  return {from.x + direction.x * distance, from.y + direction.y * distance};
}

bool Holds(const Box& box, PicturePoint p) {
  return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
}

// The part of the segment from `a` to `b` inside `box` (Liang-Barsky), if any.
std::optional<std::array<PicturePoint, 2>> ClipSegment(PicturePoint a, PicturePoint b,
                                                       const Box& box) {
  double enter = 0;
  double leave = 1;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  // With both ends inside, no edge moves enter from 0 or leave from 1 (each quotient below lies
  // at or beyond them): the segment is whole, formed as the clip forms it.
  if (Holds(box, a) && Holds(box, b)) {
    return std::array<PicturePoint, 2>{
        {{a.x + enter * dx, a.y + enter * dy}, {a.x + leave * dx, a.y + leave * dy}}};
  }
  // Each edge as p x t <= q.
  const std::array<std::array<double, 2>, 4> edges = {
      {{-dx, a.x - box.left}, {dx, box.right - a.x}, {-dy, a.y - box.top}, {dy, box.bottom - a.y}}};
  for (const auto& [p, q] : edges) {
    if (p == 0) {
      if (q < 0) return std::nullopt;
      continue;
    }
    const double t = q / p;
    if (p < 0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
    if (enter > leave) return std::nullopt;
  }
  return std::array<PicturePoint, 2>{
      {{a.x + enter * dx, a.y + enter * dy}, {a.x + leave * dx, a.y + leave * dy}}};
}

// The parts of a line inside a box, each a run of points: all the points one after another, and
// where each run ends. Cleared and filled again for every line, it keeps its room.
struct ClippedLine {
  std::vector<PicturePoint> points;
  std::vector<std::size_t> ends;
  std::size_t Count() const { return ends.size(); }
  std::span<const PicturePoint> Piece(std::size_t index) const {
    const std::size_t start = index == 0 ? 0 : ends[index - 1];
    return std::span<const PicturePoint>(points).subspan(start, ends[index] - start);
  }
};

// The parts of the line through `points` inside `box`, each as its own run of points.
void ClipLine(const std::vector<PicturePoint>& points, const Box& box, ClippedLine& pieces) {
  pieces.points.clear();
  pieces.ends.clear();
  bool joined = false;  // the last piece ends at points[i], uncut
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const auto clipped = ClipSegment(points[i], points[i + 1], box);
    if (!clipped) {
      joined = false;
      continue;
    }
    const bool startUncut = Holds(box, points[i]);
    if (!joined || !startUncut) {
      pieces.points.push_back((*clipped)[0]);
      pieces.ends.push_back(pieces.points.size());
    }
    pieces.points.push_back((*clipped)[1]);
    pieces.ends.back() = pieces.points.size();
    joined = Holds(box, points[i + 1]);
  }
}

// The drawing of each symbol, shared by the map and its key.

// The arrowhead points along `ahead`: its tip ahead of the ship's position, its back corners
// behind it, a notch between them.
void ArrowheadPath(Svg& svg, PicturePoint at, PicturePoint ahead) {
  const PicturePoint across{-ahead.y, ahead.x};
  const PicturePoint back = Along(at, ahead, kShipTipAhead - kShipLength);
  svg.Add("<path d=\"");
  svg.Move(Along(at, ahead, kShipTipAhead));
  svg.LineTo(Along(back, across, kShipHalfWidth));
  svg.LineTo(Along(at, ahead, -kShipNotchBehind));
  svg.LineTo(Along(back, across, -kShipHalfWidth));
  svg.Add("Z\"");
}

void Circle(Svg& svg, PicturePoint at, double radius) {
  svg.Add("<circle");
  svg.Attribute("cx", at.x);
  svg.Attribute("cy", at.y);
  svg.Attribute("r", radius);
}

enum class MarkerKind { moving, stationary, noHeading };

MarkerKind KindOf(const gamedata::ShipRecord& ship) {
  if (ship.warp == 0) return MarkerKind::stationary;
  return ship.heading == -1 ? MarkerKind::noHeading : MarkerKind::moving;
}

// A ship's marker in the fill colour of its group; a stationary ship's square in `colour`,
// hollow so that the planet under it stays in view and can be hovered, and unlike the round
// ring of a planet that ships are bound for.
void Marker(Svg& svg, MarkerKind kind, PicturePoint at, std::int16_t heading,
            std::string_view colour) {
  switch (kind) {
    case MarkerKind::moving:
      ArrowheadPath(svg, at, HeadingDirection(heading));
      svg.Attribute("stroke", kGround);
      svg.Attribute("stroke-width", "0.8");
      break;
    case MarkerKind::noHeading:
      Circle(svg, at, kShipRadius);
      svg.Attribute("stroke", kGround);
      svg.Attribute("stroke-width", "0.8");
      break;
    case MarkerKind::stationary:
      svg.Add("<rect");
      svg.Attribute("x", at.x - kStationaryHalfSide);
      svg.Attribute("y", at.y - kStationaryHalfSide);
      svg.Attribute("width", 2 * kStationaryHalfSide);
      svg.Attribute("height", 2 * kStationaryHalfSide);
      svg.Attribute("fill", "none");
      svg.Attribute("stroke", colour);
      svg.Attribute("stroke-width", "1.8");
      break;
  }
  svg.EmitText("/>");
}

// The badge of a ship new this turn, at its marker's upper right.
void NewBadge(Svg& svg, PicturePoint at) {
  Circle(svg, {at.x + 5, at.y - 5}, kBadgeRadius);
  svg.Attribute("fill", kBadgeColour);
  svg.Attribute("stroke", kGround);
  svg.Attribute("stroke-width", "0.6");
  svg.EmitText("/>");
}

// A line from `from` to just short of `to`, and an arrowhead whose tip stops `gap` short of it.
// The caller's group gives the colour.
void ArrowLine(Svg& svg, PicturePoint from, PicturePoint to, double gap, std::string_view colour) {
  const double length = analysis::Distance(to.x - from.x, to.y - from.y);
  const PicturePoint direction{(to.x - from.x) / length, (to.y - from.y) / length};
  const PicturePoint across{-direction.y, direction.x};
  const PicturePoint tip = Along(to, direction, -gap);
  const PicturePoint base = Along(tip, direction, -kCourseHeadLength);
  svg.Add("<path d=\"");
  svg.Move(from);
  svg.LineTo(base);
  svg.Add('"');
  svg.Attribute("stroke-width", "1.2");
  svg.Attribute("opacity", "0.75");
  svg.EmitText("/>");
  svg.Add("<path d=\"");
  svg.Move(tip);
  svg.LineTo(Along(base, across, kCourseHeadHalfWidth));
  svg.LineTo(Along(base, across, -kCourseHeadHalfWidth));
  svg.Add("Z\"");
  svg.Attribute("fill", colour);
  svg.Attribute("stroke", "none");
  svg.Attribute("opacity", "0.75");
  svg.EmitText("/>");
}

void DashedLine(Svg& svg, PicturePoint from, PicturePoint to) {
  svg.Add("<path d=\"");
  svg.Move(from);
  svg.LineTo(to);
  svg.Add('"');
  svg.Attribute("stroke-dasharray", "4 3");
  svg.Attribute("opacity", "0.6");
  svg.EmitText("/>");
}

// The dotted line to where a ship will be next turn, and the small hollow marker there (left
// out when `marker` is false: the spot lies beyond the frame).
void NextTurn(Svg& svg, PicturePoint from, PicturePoint to, bool marker) {
  svg.Add("<path d=\"");
  svg.Move(from);
  svg.LineTo(to);
  svg.Add('"');
  svg.Attribute("stroke-dasharray", "1 2");
  svg.Attribute("opacity", "0.8");
  svg.EmitText("/>");
  if (!marker) return;
  Circle(svg, to, kNextTurnRadius);
  svg.EmitText("/>");
}

// The attributes of a path of track dots, after its points.
void EndTrackDots(Svg& svg, std::string_view colour, double opacity) {
  svg.Add('"');
  svg.Attribute("stroke", colour);
  svg.Attribute("stroke-width", kTrackDotWidth);
  svg.Attribute("stroke-linecap", "round");
  svg.Attribute("opacity", opacity, 2);
  svg.EmitText("/>");
}

// Track dots of one colour and age: round caps on strokes of no length, one path for them all.
void TrackDots(Svg& svg, std::span<const PicturePoint> dots, std::string_view colour,
               double opacity) {
  svg.Add("<path d=\"");
  for (const PicturePoint& dot : dots) {
    svg.Move(dot);
    svg.Add("h0");
  }
  EndTrackDots(svg, colour, opacity);
}

double DotOpacity(int age) {
  const int step = std::min(std::max(age, 1), kTrackAges) - 1;
  return kNewestDotOpacity - (kNewestDotOpacity - kOldestDotOpacity) * step / (kTrackAges - 1);
}

void AppendAnchor(Svg& svg, Anchor anchor) {
  if (anchor == Anchor::middle) svg.Attribute("text-anchor", "middle");
  if (anchor == Anchor::end) svg.Attribute("text-anchor", "end");
}

// One ship as the map draws it, worked out before anything is written.
struct ShipView {
  const MapShip* ship = nullptr;
  PicturePoint at;        // where the game has it, which may lie beyond the frame
  PicturePoint markedAt;  // its marker: `at`, or the chevron on the frame's edge
  bool beyond = false;
  PicturePoint outwards;              // a chevron's direction
  std::span<const TrackPoint> track;  // the earlier sightings, oldest first
  std::size_t firstSighting = 0;      // where those of `track` start among the writer's sightings
  std::optional<PicturePoint> nextTurn;
  std::string labelText;
  Label label;
};

// An earlier sighting in the picture. Its line and its dot write the same two numbers: for a
// sighting in the frame they are formed once. Each fits a word, as a number of the frame (at
// most "9999.9") does.
struct Sighting {
  PicturePoint at;
  bool inFrame = false;
  bool formed = false;  // x and y hold its numbers
  std::array<char, 8> x{};
  std::array<char, 8> y{};
  std::uint8_t xSize = 0;
  std::uint8_t ySize = 0;
  std::uint8_t dotPath = 0;  // the path of its dot's colour and age (DotPath)
};
static_assert(kDotPaths <= UINT8_MAX + 1);

// The path of a dot of a ship of `owner` seen in turn `seen`, for the map of turn `turn`: by the
// ship's colour and then by the dot's age, the oldest ages together.
std::uint8_t DotPath(std::int16_t owner, std::int16_t seen, std::int16_t turn) {
  const auto colour = static_cast<std::size_t>(ColourIndex(owner));
  const auto age = static_cast<std::size_t>(std::min(turn - seen, kTrackAges));
  return static_cast<std::uint8_t>(colour * kTrackAges + age - 1);
}

// Forms the numbers of a sighting in the frame; false when one does not fit its word.
bool FormDigits(Sighting& sighting) {
  std::array<char, kNumberRoom> x{};
  std::array<char, kNumberRoom> y{};
  const auto xSize = static_cast<std::size_t>(PutFixed(x.data(), sighting.at.x, 1) - x.data());
  const auto ySize = static_cast<std::size_t>(PutFixed(y.data(), sighting.at.y, 1) - y.data());
  if (xSize > sighting.x.size() || ySize > sighting.y.size()) return false;
  std::memcpy(sighting.x.data(), x.data(), sighting.x.size());
  std::memcpy(sighting.y.data(), y.data(), sighting.y.size());
  sighting.xSize = static_cast<std::uint8_t>(xSize);
  sighting.ySize = static_cast<std::uint8_t>(ySize);
  return true;
}

// A ship bound for a planet.
struct Arrival {
  std::int64_t turns = 0;  // -1: never (no warp)
  std::size_t ship = 0;    // index into the ship views
};

class StarMapWriter {
 public:
  StarMapWriter(io::Output& output, const MapGame& game, const std::vector<MapShip>& ships)
      : svg_(output),
        game_(game),
        legend_(LegendEntries(ships)),
        shown_(ShownBox(game, ships)),
        frame_(shown_, kFrameLeft, FrameTop(legend_.size()), kFrameWidth),
        frameBox_{frame_.Left(), frame_.Top(), frame_.Right(), frame_.Bottom()},
        planetLabels_(gamedata::kLastPlanet + 1) {
    // Each planet's spot, used by its dot, its label and every course to it, worked out once.
    planetPoints_.resize(gamedata::kLastPlanet + 1);
    for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
      int x = Planet(n).x;
      int y = Planet(n).y;
      shown_.Clamp(x, y);  // a planet far out beyond the others sits on the map's edge
      planetPoints_[static_cast<std::size_t>(n)] = At(x, y);
    }
    std::size_t earlier = 0;
    for (const MapShip& ship : ships) earlier += ship.track.size();
    tracks_.reserve(earlier);  // the views' tracks point into it: it is never moved
    views_.reserve(ships.size());
    for (const MapShip& ship : ships) FillView(views_.emplace_back(), ship);
    std::size_t sightings = 0;
    for (const ShipView& view : views_) sightings += view.track.size();
    sightings_.reserve(sightings);
    for (ShipView& view : views_) {
      view.firstSighting = sightings_.size();
      for (const TrackPoint& point : view.track) {
        Sighting sighting;
        sighting.at = At(point.x, point.y);
        sighting.inFrame = Holds(frameBox_, sighting.at);
        sighting.formed = sighting.inFrame && FormDigits(sighting);
        sighting.dotPath = DotPath(view.ship->record.owner, point.turn, game_.turnNumber);
        sightings_.push_back(sighting);
      }
    }
    FindArrivals();
    PlaceLabels();
  }

  void Write() {
    const double height = frame_.Bottom() + kBelowFrame;
    svg_.EmitText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    svg_.Add("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"");
    // The whole picture fits the window it is shown in; a renderer that has no window takes the
    // viewBox's size in pixels.
    svg_.Attribute("width", "100%");
    svg_.Attribute("height", "100%");
    svg_.Add(" viewBox=\"0 0 ");
    svg_.Number(kWidth, 0);
    svg_.Add(' ');
    svg_.Number(height, 0);
    svg_.Add("\" font-family=\"sans-serif\">");
    svg_.Emit();
    svg_.Add("<title>");
    AppendTitle();
    svg_.EmitText("</title>");
    svg_.Add("<rect x=\"0\" y=\"0\"");
    svg_.Attribute("width", kWidth, 0);
    svg_.Attribute("height", height, 0);
    svg_.Attribute("fill", kGround);
    svg_.EmitText("/>");
    WriteGrid();
    WriteLines();
    WriteShips();
    WritePlanets();
    WriteLabels();
    WriteHeader();
    svg_.EmitText("</svg>");
    svg_.Finish();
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

  // The baseline of the key's row: below the legend's rows, or in their place.
  static double KeyBaseline(std::size_t legendEntries) {
    const std::size_t rows = (legendEntries + kLegendEntriesPerRow - 1) / kLegendEntriesPerRow;
    return kLegendBaseline + static_cast<double>(rows) * kLegendRowHeight;
  }

  static double FrameTop(std::size_t legendEntries) {
    return KeyBaseline(legendEntries) + kBelowKey;
  }

  // The box that the map shows: of the planets, the ships and their tracks, less what lies far
  // out (see ShownRangeFinder).
  static GameBox ShownBox(const MapGame& game, const std::vector<MapShip>& ships) {
    ShownRangeFinder xs;
    ShownRangeFinder ys;
    const auto add = [&](std::int16_t x, std::int16_t y) {
      xs.Add(x);
      ys.Add(y);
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
    const AxisRange x = xs.Range();
    const AxisRange y = ys.Range();
    GameBox box;
    box.Add(x.low, y.low);
    box.Add(x.high, y.high);
    return box;
  }

  // Fills a new view in place: no view formed aside and moved in.
  void FillView(ShipView& view, const MapShip& ship) {
    view.ship = &ship;
    const gamedata::ShipRecord& record = ship.record;
    view.at = At(record.x, record.y);
    view.markedAt = view.at;
    view.track = EarlierSightings(ship.track);
    view.labelText = '#';
    AppendThreeDigits(view.labelText, ship.id);
    if (!Holds(frameBox_, view.at)) {
      view.beyond = true;
      view.markedAt = ChevronSpot(view.at, view.outwards);
      // Where it really is, since the marker is not there.
      view.labelText += ' ';
      AppendInteger(view.labelText, record.x);
      view.labelText += ',';
      AppendInteger(view.labelText, record.y);
    }
    if (record.warp != 0 && record.heading != -1) {
      const PicturePoint ahead = HeadingDirection(record.heading);
      const double step = analysis::DistancePerTurn(record.warp) * frame_.Scale();
      if (step >= kShortestNextTurn) view.nextTurn = Along(view.at, ahead, step);
    }
  }

  // A ship's sightings before the map's turn, oldest first. The history hands them over so, all
  // of earlier turns, and they are drawn where they lie; others are copied into tracks_ without
  // those of the map's turn or later, and sorted there (the sort needs a buffer).
  std::span<const TrackPoint> EarlierSightings(std::span<const TrackPoint> given) {
    bool asGiven = true;
    for (std::size_t i = 0; i < given.size() && asGiven; ++i) {
      asGiven = given[i].turn < game_.turnNumber && (i == 0 || given[i - 1].turn <= given[i].turn);
    }
    if (asGiven) return given;
    const std::size_t start = tracks_.size();
    for (const TrackPoint& point : given) {
      if (point.turn < game_.turnNumber) tracks_.push_back(point);
    }
    const std::span<TrackPoint> track = std::span<TrackPoint>(tracks_).subspan(start);
    std::stable_sort(track.begin(), track.end(),
                     [](const TrackPoint& a, const TrackPoint& b) { return a.turn < b.turn; });
    return track;
  }

  // Where the line from the frame's centre towards `at` meets the frame, kChevronInset inside
  // it; `outwards` is set to that line's direction.
  PicturePoint ChevronSpot(PicturePoint at, PicturePoint& outwards) const {
    const PicturePoint centre{(frame_.Left() + frame_.Right()) / 2,
                              (frame_.Top() + frame_.Bottom()) / 2};
    const double length = analysis::Distance(at.x - centre.x, at.y - centre.y);
    outwards = {(at.x - centre.x) / length, (at.y - centre.y) / length};
    const double halfWidth = (frame_.Right() - frame_.Left()) / 2 - kChevronInset;
    const double halfHeight = (frame_.Bottom() - frame_.Top()) / 2 - kChevronInset;
    double reach = length;
    if (outwards.x != 0) reach = std::min(reach, halfWidth / std::fabs(outwards.x));
    if (outwards.y != 0) reach = std::min(reach, halfHeight / std::fabs(outwards.y));
    return Along(centre, outwards, reach);
  }

  void FindArrivals() {
    arrivals_.assign(gamedata::kLastPlanet + 1, {});
    for (std::size_t i = 0; i < views_.size(); ++i) {
      const gamedata::ShipRecord& record = views_[i].ship->record;
      if (!IsPlanet(record.destination)) continue;
      const gamedata::PlanetRecord& planet = Planet(record.destination);
      arrivals_[static_cast<std::size_t>(record.destination)].push_back(
          {analysis::TurnsToArrive(record.x, record.y, record.warp, planet.x, planet.y), i});
    }
    // Soonest first, a ship that never arrives last; equal ones in the listing's order.
    const auto sooner = [](const Arrival& a, const Arrival& b) {
      const auto key = [](const Arrival& arrival) {
        return arrival.turns < 0 ? INT64_MAX : arrival.turns;
      };
      return key(a) < key(b);
    };
    for (std::vector<Arrival>& bound : arrivals_) {
      if (!std::is_sorted(bound.begin(), bound.end(), sooner)) {
        std::stable_sort(bound.begin(), bound.end(), sooner);
      }
    }
  }

  // Every marker, dot, ring and next turn's marker first, then the ships' ids, then the
  // planets' numbers, each in the first free spot around it.
  void PlaceLabels() {
    // Each ship's marker, next turn and label, each planet's dot and label.
    const std::size_t boxes = 3 * views_.size() + 2 * gamedata::kLastPlanet;
    FreeSpace space(
        {frameBox_.left + 1, frameBox_.top + 1, frameBox_.right - 1, frameBox_.bottom - 1}, boxes);
    for (const ShipView& view : views_) {
      space.Take(BoxAround(view.markedAt.x, view.markedAt.y, kMarkerClearance));
      if (view.nextTurn) {
        space.Take(BoxAround(view.nextTurn->x, view.nextTurn->y, kNextTurnRadius + 0.5));
      }
    }
    for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
      const PicturePoint p = PlanetAt(n);
      space.Take(BoxAround(p.x, p.y, PlanetClearance(n)));
    }
    for (ShipView& view : views_) {
      const auto spots = LabelSpots(view.labelText, view.markedAt.x, view.markedAt.y,
                                    kMarkerClearance, kShipFontSize);
      // A ship's id is never left out: with no free spot it goes where it stays in the frame.
      view.label = spots[space.TakeFirstFreeElseInside(spots)];
    }
    for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
      PutThreeDigits(planetNumbers_[static_cast<std::size_t>(n - 1)].data(), n);
    }
    for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
      const PicturePoint p = PlanetAt(n);
      const std::array<char, 3>& number = planetNumbers_[static_cast<std::size_t>(n - 1)];
      const auto spots =
          LabelSpots({number.data(), number.size()}, p.x, p.y, PlanetClearance(n), kPlanetFontSize);
      const std::size_t chosen = space.TakeFirstFree(spots);
      if (chosen < spots.size()) planetLabels_[static_cast<std::size_t>(n)] = spots[chosen];
    }
  }

  double PlanetClearance(int n) const {
    return arrivals_[static_cast<std::size_t>(n)].empty() ? kPlanetClearance
                                                          : kInboundRingRadius + 0.8;
  }

  std::size_t NewShips() const {
    return static_cast<std::size_t>(std::count_if(
        views_.begin(), views_.end(), [](const ShipView& view) { return view.track.empty(); }));
  }

  void AppendTitle() {
    svg_.Add("Turn ");
    svg_.Integer(game_.turnNumber);
    svg_.Add(", player ");
    svg_.Integer(game_.playerNumber);
    svg_.Add(": ");
    svg_.Integer(static_cast<std::int64_t>(views_.size()));
    svg_.Add(views_.size() == 1 ? " foreign ship, " : " foreign ships, ");
    svg_.Integer(static_cast<std::int64_t>(NewShips()));
    svg_.Add(" new");
  }

  const gamedata::PlanetRecord& Planet(int n) const {
    return game_.planets[static_cast<std::size_t>(n)];
  }
  PicturePoint At(double x, double y) const { return frame_.ToPicture(x, y); }
  PicturePoint PlanetAt(int n) const { return planetPoints_[static_cast<std::size_t>(n)]; }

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
    svg_.Add("<path d=\"");
    for (const int x : columns) {
      const double px = At(x, 0).x;
      svg_.Move({px, frame_.Top()});
      svg_.Add('V');
      svg_.Number(frame_.Bottom());
    }
    for (const int y : rows) {
      const double py = At(0, y).y;
      svg_.Move({frame_.Left(), py});
      svg_.Add('H');
      svg_.Number(frame_.Right());
    }
    svg_.Add('"');
    svg_.Attribute("fill", "none");
    svg_.Attribute("stroke", kGridColour);
    svg_.Attribute("stroke-width", "1");
    svg_.Attribute("pointer-events", "none");
    svg_.EmitText("/>");

    svg_.Add("<rect");
    svg_.Attribute("x", frame_.Left());
    svg_.Attribute("y", frame_.Top());
    svg_.Attribute("width", frame_.Right() - frame_.Left());
    svg_.Attribute("height", frame_.Bottom() - frame_.Top());
    svg_.Attribute("fill", "none");
    svg_.Attribute("stroke", kFrameColour);
    svg_.Attribute("stroke-width", "1");
    svg_.Attribute("pointer-events", "none");
    svg_.EmitText("/>");

    const int labelStep = GridLabelStep();
    svg_.Add("<g");
    svg_.Attribute("fill", kGridLabelColour);
    svg_.Attribute("font-size", "10");
    svg_.EmitText(">");
    for (const int x : columns) {
      if (x % labelStep != 0) continue;
      svg_.Add("<text");
      svg_.Attribute("x", At(x, 0).x);
      svg_.Attribute("y", frame_.Bottom() + 14);
      svg_.Attribute("text-anchor", "middle");
      svg_.Add('>');
      svg_.Integer(x);
      svg_.EmitText("</text>");
    }
    for (const int y : rows) {
      if (y % labelStep != 0) continue;
      svg_.Add("<text");
      svg_.Attribute("x", frame_.Left() - 5);
      svg_.Attribute("y", At(0, y).y + 3.5);
      svg_.Attribute("text-anchor", "end");
      svg_.Add('>');
      svg_.Integer(y);
      svg_.EmitText("</text>");
    }
    svg_.EmitText("</g>");
  }

  // The courses, next turns and tracks of every ship, under every marker and taking no pointer.
  void WriteLines() {
    svg_.Add("<g");
    svg_.Attribute("fill", "none");
    svg_.Attribute("stroke-width", "1");
    svg_.Attribute("pointer-events", "none");
    svg_.EmitText(">");
    for (const ShipView& view : views_) WriteCourse(view);
    WriteTrackDots();
    svg_.EmitText("</g>");
  }

  void WriteCourse(const ShipView& view) {
    const gamedata::ShipRecord& record = view.ship->record;
    const bool hasOrigin = IsPlanet(record.origin);
    const bool hasDestination = IsPlanet(record.destination);
    if (view.track.empty() && !hasOrigin && !hasDestination && !view.nextTurn) return;
    const std::string_view colour = RaceColour(record.owner);
    svg_.Add("<g");
    svg_.Attribute("stroke", colour);
    svg_.EmitText(">");
    if (!view.track.empty()) WriteTrack(view);
    if (hasOrigin) {
      const PicturePoint origin = PlanetAt(record.origin);
      if (analysis::Distance(view.at.x - origin.x, view.at.y - origin.y) >= kShortestLine) {
        if (const auto part = ClipSegment(origin, view.at, frameBox_)) {
          DashedLine(svg_, (*part)[0], (*part)[1]);
        }
      }
    }
    if (hasDestination) {
      const PicturePoint planet = PlanetAt(record.destination);
      // Shorter, it would hide under the ship's own marker, which points there anyway.
      if (analysis::Distance(planet.x - view.at.x, planet.y - view.at.y) >= kShortestArrow) {
        if (const auto part = ClipSegment(view.at, planet, frameBox_)) {
          ArrowLine(svg_, (*part)[0], planet, kPlanetRadius + 1, colour);
        }
      }
    }
    if (view.nextTurn) {
      if (const auto part = ClipSegment(view.at, *view.nextTurn, frameBox_)) {
        NextTurn(svg_, (*part)[0], (*part)[1], Holds(frameBox_, *view.nextTurn));
      }
    }
    svg_.EmitText("</g>");
  }

  // The track: a line through the earlier sightings to the ship, cut where it leaves the frame.
  void WriteTrack(const ShipView& view) {
    const std::span<const Sighting> sightings =
        std::span<const Sighting>(sightings_).subspan(view.firstSighting, view.track.size());
    const bool inFrame =
        Holds(frameBox_, view.at) && std::all_of(sightings.begin(), sightings.end(),
                                                 [](const Sighting& s) { return s.inFrame; });
    if (inFrame) {
      WriteWholeTrack(sightings, view.at);
      return;
    }
    std::vector<PicturePoint>& points = trackPoints_;
    points.clear();
    for (const Sighting& sighting : sightings) points.push_back(sighting.at);
    points.push_back(view.at);
    ClipLine(points, frameBox_, trackPieces_);
    for (std::size_t p = 0; p < trackPieces_.Count(); ++p) {
      const std::span<const PicturePoint> piece = trackPieces_.Piece(p);
      svg_.Add("<polyline points=\"");
      for (std::size_t i = 0; i < piece.size(); ++i) {
        if (i > 0) svg_.Add(' ');
        svg_.Point(piece[i], ',');
      }
      svg_.Add('"');
      svg_.Attribute("opacity", "0.45");
      svg_.EmitText("/>");
    }
  }

  // A track wholly inside the frame, with the points that the clip of each segment gives: its
  // start, and each segment's end as its start and the step from it. Most of those points are
  // the sightings themselves, whose numbers are formed already.
  void WriteWholeTrack(std::span<const Sighting> sightings, PicturePoint at) {
    svg_.Add("<polyline points=\"");
    PicturePoint previous = sightings[0].at;
    for (std::size_t i = 0; i <= sightings.size(); ++i) {
      const PicturePoint end = i < sightings.size() ? sightings[i].at : at;
      const PicturePoint point = i == 0 ? end
                                        : PicturePoint{previous.x + (end.x - previous.x),
                                                       previous.y + (end.y - previous.y)};
      const std::string_view before = i > 0 ? " " : "";
      if (i < sightings.size() && sightings[i].formed && point.x == end.x && point.y == end.y) {
        const Sighting& sighting = sightings[i];
        svg_.FormedPoint(before, sighting.x, sighting.xSize, ',', sighting.y, sighting.ySize);
      } else {
        svg_.Add(before);
        svg_.Point(point, ',');
      }
      previous = end;
    }
    svg_.Add('"');
    svg_.Attribute("opacity", "0.45");
    svg_.EmitText("/>");
  }

  // One path per colour and age: a few dozen elements however many ships there are. The dots
  // are sorted into their paths by counting, each path's in the ships' and the turns' order.
  void WriteTrackDots() {
    // The sightings lie one ship's after another, each ship's oldest first.
    std::array<std::size_t, kDotPaths + 1> starts{};
    for (const Sighting& sighting : sightings_) {
      if (sighting.inFrame) ++starts[sighting.dotPath + 1u];
    }
    for (std::size_t path = 1; path <= kDotPaths; ++path) starts[path] += starts[path - 1];
    // Every entry is set below: the room is not zeroed first.
    const auto dots = std::make_unique_for_overwrite<std::size_t[]>(starts[kDotPaths]);
    std::array<std::size_t, kDotPaths + 1> next = starts;
    for (std::size_t i = 0; i < sightings_.size(); ++i) {
      if (sightings_[i].inFrame) dots[next[sightings_[i].dotPath]++] = i;
    }
    for (std::size_t path = 0; path < kDotPaths; ++path) {
      if (starts[path] == starts[path + 1]) continue;
      svg_.Add("<path d=\"");
      for (std::size_t i = starts[path]; i < starts[path + 1]; ++i) {
        const Sighting& sighting = sightings_[dots[i]];
        if (sighting.formed) {
          svg_.FormedPoint("M", sighting.x, sighting.xSize, ' ', sighting.y, sighting.ySize, "h0");
        } else {
          svg_.Move(sighting.at);
          svg_.Add("h0");
        }
      }
      EndTrackDots(svg_, kRaceColours[path / kTrackAges],
                   DotOpacity(static_cast<int>(path % kTrackAges) + 1));
    }
  }

  // The listing entry (its two lines and its empty line), what is new about the ship and the
  // course in words.
  void WriteTooltip(const ShipView& view) {
    const MapShip& ship = *view.ship;
    const std::size_t start = svg_.Text().size();
    std::string_view identity = ship.entryIdentityLine;
    std::string_view course = ship.entryCourseLine;
    if (identity.empty()) {
      // One entry for every tooltip formed here: its lines keep their room from ship to ship.
      if (!shipTexts_) shipTexts_.emplace(game_.races, game_.hulls);
      tooltipEntry_.Form(ship.id, ship.record, *shipTexts_);
      identity = tooltipEntry_.IdentityLine();
      course = tooltipEntry_.CourseLine();
    }
    // Each line as its characters and a line break, then the entry's empty line.
    svg_.XmlText(identity);
    svg_.Add(kLineBreak);
    svg_.XmlText(course);
    svg_.Add(kLineBreak);
    svg_.Add(kLineBreak);
    const gamedata::ShipRecord& record = ship.record;
    if (view.track.empty()) {
      svg_.Add("new this turn");
      svg_.Add(kLineBreak);
    } else {
      const TrackPoint& last = view.track.back();
      if (last.heading != -1 && record.heading != -1 &&
          CompassDegrees(last.heading) != CompassDegrees(record.heading)) {
        svg_.Add("turned from ");
        svg_.Integer(last.heading);
        svg_.Add(" to ");
        svg_.Integer(record.heading);
        svg_.Add(" since turn ");
        svg_.Integer(last.turn);
        svg_.Add(kLineBreak);
      }
    }
    if (view.beyond) {
      svg_.Add("Beyond the map's edge, at ");
      svg_.Integer(record.x);
      svg_.Add(',');
      svg_.Integer(record.y);
      svg_.Add(kLineBreak);
    }
    if (IsPlanet(record.origin)) {
      svg_.Add("From ");
      AppendPlanet(record.origin);
      svg_.Add(kLineBreak);
    }
    if (IsPlanet(record.destination)) {
      svg_.Add("To ");
      AppendPlanet(record.destination);
      const gamedata::PlanetRecord& planet = Planet(record.destination);
      AppendTurns(analysis::TurnsToArrive(record.x, record.y, record.warp, planet.x, planet.y));
      svg_.Add(kLineBreak);
    }
    // No line break after the last line.
    svg_.DropTrailing(kLineBreak, start);
  }

  void AppendTurns(std::int64_t turns) {
    if (turns < 0) return;
    svg_.Add(" in ");
    svg_.Integer(turns);
    svg_.Add(turns == 1 ? " turn" : " turns");
  }

  void AppendPlanet(int n) {
    svg_.ThreeDigits(n);
    const std::string_view name = PlanetName(Planet(n));
    if (!name.empty()) {
      svg_.Add(' ');
      svg_.XmlText(name);
    }
  }

  void WriteShips() {
    svg_.EmitText("<g>");
    for (const ShipView& view : views_) {
      const gamedata::ShipRecord& record = view.ship->record;
      const std::string_view colour = RaceColour(record.owner);
      svg_.Add("<g");
      svg_.Attribute("fill", colour);
      svg_.EmitText(">");
      svg_.Add("<title>");
      WriteTooltip(view);
      svg_.EmitText("</title>");
      if (view.beyond) {
        WriteChevron(view.markedAt, view.outwards);
      } else {
        Marker(svg_, KindOf(record), view.at, record.heading, colour);
      }
      if (view.track.empty()) NewBadge(svg_, view.markedAt);
      svg_.EmitText("</g>");
    }
    svg_.EmitText("</g>");
  }

  // A chevron on the frame's edge that points out towards the ship.
  void WriteChevron(PicturePoint at, PicturePoint outwards) {
    const PicturePoint across{-outwards.y, outwards.x};
    const PicturePoint back = Along(at, outwards, -5);
    svg_.Add("<path d=\"");
    svg_.Move(Along(at, outwards, 5));
    svg_.LineTo(Along(back, across, 6));
    svg_.LineTo(Along(at, outwards, -1));
    svg_.LineTo(Along(back, across, -6));
    svg_.Add("Z\"");
    svg_.Attribute("stroke", kGround);
    svg_.Attribute("stroke-width", "0.8");
    svg_.EmitText("/>");
  }

  // Each planet's dot, with the ring of its arrivals; the stroke that no one sees widens the
  // spot that takes the pointer.
  void WritePlanets() {
    svg_.Add("<g");
    svg_.Attribute("fill", kPlanetColour);
    svg_.Attribute("stroke", "#000");
    svg_.Attribute("stroke-opacity", "0");
    svg_.Attribute("stroke-width", kPlanetTargetStroke);
    svg_.EmitText(">");
    for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
      const PicturePoint p = PlanetAt(n);
      const std::vector<Arrival>& bound = arrivals_[static_cast<std::size_t>(n)];
      svg_.Add("<g><title>");
      AppendPlanet(n);
      for (std::size_t i = 0; i < bound.size() && i < kArrivalsListed; ++i) {
        svg_.Add(kLineBreak);
        AppendArrival(bound[i]);
      }
      if (bound.size() > kArrivalsListed) {
        svg_.Add(kLineBreak);
        svg_.Add("and ");
        svg_.Integer(static_cast<std::int64_t>(bound.size() - kArrivalsListed));
        svg_.Add(" more");
      }
      svg_.Add("</title>");
      Circle(svg_, p, kPlanetRadius);
      svg_.Add("/>");
      if (!bound.empty()) {
        Circle(svg_, p, kInboundRingRadius);
        svg_.Attribute("fill", "none");
        svg_.Attribute("stroke", RaceColour(views_[bound.front().ship].ship->record.owner));
        svg_.Attribute("stroke-opacity", "1");
        svg_.Attribute("stroke-width", "1.4");
        svg_.Add("/>");
      }
      svg_.EmitText("</g>");
    }
    svg_.EmitText("</g>");
  }

  // "#007 Vessiri PALE HERON TRANSPORT, 180kt, in 1 turn"
  void AppendArrival(const Arrival& arrival) {
    const gamedata::ShipRecord& record = views_[arrival.ship].ship->record;
    svg_.Add('#');
    svg_.ThreeDigits(views_[arrival.ship].ship->id);
    for (const std::string_view text :
         {WithoutPadding(report::RaceAdjective(game_.races, record.owner)),
          WithoutPadding(report::HullName(game_.hulls, record.hull))}) {
      if (text.empty()) continue;
      svg_.Add(' ');
      svg_.XmlText(text);
    }
    svg_.Add(", ");
    svg_.Integer(record.mass);
    svg_.Add("kt");
    if (arrival.turns >= 0) {
      svg_.Add(',');
      AppendTurns(arrival.turns);
    }
  }

  void WriteLabel(const Label& label) {
    svg_.Add("<text");
    svg_.Attribute("x", label.x);
    svg_.Attribute("y", label.baseline);
    AppendAnchor(svg_, label.anchor);
  }

  void WriteLabels() {
    svg_.Add("<g");
    svg_.Attribute("pointer-events", "none");
    svg_.EmitText(">");
    svg_.Add("<g");
    svg_.Attribute("font-size", kShipFontSize, 0);
    svg_.EmitText(">");
    for (const ShipView& view : views_) {
      WriteLabel(view.label);
      svg_.Attribute("fill", RaceColour(view.ship->record.owner));
      svg_.Add('>');
      svg_.Add(view.labelText);
      svg_.EmitText("</text>");
    }
    svg_.EmitText("</g>");
    svg_.Add("<g");
    svg_.Attribute("fill", kPlanetLabelColour);
    svg_.Attribute("font-size", kPlanetFontSize, 0);
    svg_.EmitText(">");
    for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
      const std::optional<Label>& label = planetLabels_[static_cast<std::size_t>(n)];
      if (!label) continue;
      WriteLabel(*label);
      svg_.Add('>');
      svg_.Add(label->text);
      svg_.EmitText("</text>");
    }
    svg_.EmitText("</g>");
    svg_.EmitText("</g>");
  }

  void WriteHeader() {
    svg_.Add("<text");
    svg_.Attribute("x", kFrameLeft);
    svg_.Attribute("y", kTitleBaseline);
    svg_.Attribute("fill", kTitleColour);
    svg_.Attribute("font-size", "16");
    svg_.Add('>');
    AppendTitle();
    svg_.EmitText("</text>");
    for (std::size_t i = 0; i < legend_.size(); ++i) {
      const int race = legend_[i];
      const double x =
          kFrameLeft + static_cast<double>(i % kLegendEntriesPerRow) * kLegendEntryWidth;
      const double y =
          kLegendBaseline + static_cast<double>(i / kLegendEntriesPerRow) * kLegendRowHeight;
      svg_.Add("<g");
      svg_.Attribute("fill", kRaceColours[static_cast<std::size_t>(race)]);
      svg_.EmitText(">");
      Circle(svg_, {x + 5, y - 4}, 4.5);
      svg_.EmitText("/>");
      svg_.Add("<text");
      svg_.Attribute("x", x + 14);
      svg_.Attribute("y", y);
      svg_.Attribute("fill", kLegendTextColour);
      svg_.Attribute("font-size", "11");
      svg_.Add('>');
      AppendLegendName(race);
      svg_.EmitText("</text>");
      svg_.EmitText("</g>");
    }
    WriteKey();
  }

  // One row of the symbols, each drawn as the map draws it, in a neutral colour.
  void WriteKey() {
    static constexpr std::array<std::string_view, 9> kEntries = {
        "moving", "stationary", "no heading", "from origin", "to destination",
        "track",  "next turn",  "inbound",    "new"};
    const double y = KeyBaseline(legend_.size());
    const std::string_view colour = kLegendTextColour;
    svg_.Add("<g");
    svg_.Attribute("fill", colour);
    svg_.Attribute("stroke", colour);
    svg_.Attribute("font-size", "10");
    svg_.EmitText(">");
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
      const double x = kFrameLeft + static_cast<double>(i) * kKeyEntryWidth;
      const PicturePoint mid{x + 8, y - 3.5};
      const PicturePoint left{x, mid.y};
      const PicturePoint right{x + 18, mid.y};
      switch (i) {
        case 0:
          Marker(svg_, MarkerKind::moving, mid, 90, colour);
          break;
        case 1:
          Marker(svg_, MarkerKind::stationary, mid, 0, colour);
          break;
        case 2:
          Marker(svg_, MarkerKind::noHeading, mid, -1, colour);
          break;
        case 3:
          DashedLine(svg_, left, right);
          break;
        case 4:
          ArrowLine(svg_, left, right, 0, colour);
          break;
        case 5: {
          svg_.Add("<polyline points=\"");
          svg_.Point(left, ',');
          svg_.Add(' ');
          svg_.Point(right, ',');
          svg_.Add('"');
          svg_.Attribute("fill", "none");
          svg_.Attribute("opacity", "0.45");
          svg_.EmitText("/>");
          const PicturePoint oldest{x + 3, mid.y};
          const PicturePoint newest{x + 10, mid.y};
          TrackDots(svg_, {&oldest, 1}, colour, DotOpacity(kTrackAges));
          TrackDots(svg_, {&newest, 1}, colour, DotOpacity(1));
          break;
        }
        case 6:
          svg_.Add("<g");
          svg_.Attribute("fill", "none");
          svg_.EmitText(">");
          NextTurn(svg_, left, {x + 15, mid.y}, true);
          svg_.EmitText("</g>");
          break;
        case 7:
          Circle(svg_, mid, kPlanetRadius);
          svg_.Attribute("stroke", "none");
          svg_.EmitText("/>");
          Circle(svg_, mid, kInboundRingRadius - 1.5);
          svg_.Attribute("fill", "none");
          svg_.Attribute("stroke-width", "1.4");
          svg_.EmitText("/>");
          break;
        default:
          Marker(svg_, MarkerKind::moving, mid, 90, colour);
          NewBadge(svg_, mid);
          break;
      }
      svg_.Add("<text");
      svg_.Attribute("x", x + 20);
      svg_.Attribute("y", y);
      svg_.Attribute("stroke", "none");
      svg_.Add('>');
      svg_.Add(kEntries[i]);
      svg_.EmitText("</text>");
    }
    svg_.EmitText("</g>");
  }

  // The race's adjective as the listing shows it; "race N" when race.nm gives it none.
  void AppendLegendName(int race) {
    if (race == 0) {
      svg_.Add("no race");
      return;
    }
    const std::string_view adjective =
        WithoutPadding(report::RaceAdjective(game_.races, static_cast<std::int16_t>(race)));
    if (adjective.empty()) {
      svg_.Add("race ");
      svg_.Integer(race);
    } else {
      svg_.XmlText(adjective);
    }
  }

  Svg svg_;
  const MapGame& game_;
  std::vector<int> legend_;
  GameBox shown_;
  MapFrame frame_;
  Box frameBox_;
  // The earlier sightings of the ships whose sightings are not drawn as given, one ship's after
  // another.
  std::vector<TrackPoint> tracks_;
  std::vector<ShipView> views_;
  std::vector<std::vector<Arrival>> arrivals_;                            // per planet number
  std::array<std::array<char, 3>, gamedata::kLastPlanet> planetNumbers_;  // "001" to "500"
  std::vector<std::optional<Label>> planetLabels_;
  std::vector<PicturePoint> planetPoints_;  // per planet number (PlanetAt)
  // The race and hull texts of the entries that the tooltips form themselves, trimmed once for
  // all the ships when the first is formed.
  std::optional<report::TrimmedShipTexts> shipTexts_;
  // Scratch room of the tooltips and the tracks, kept from ship to ship.
  report::ListingEntry tooltipEntry_;
  std::vector<Sighting> sightings_;  // of every ship's track, one after another
  std::vector<PicturePoint> trackPoints_;
  ClippedLine trackPieces_;
};

}  // namespace

void WriteStarMap(io::Output& output, const MapGame& game, const std::vector<MapShip>& ships) {
  StarMapWriter(output, game, ships).Write();
}

}  // namespace farwatcher::starmap
