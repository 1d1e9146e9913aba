#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/recording_output.h"
#include "gamedata/tables.h"
#include "io/output.h"
#include "starmap/map_frame.h"
#include "starmap/star_map.h"
#include "starmap/svg_text.h"
#include "support/utf8.h"

namespace farwatcher::starmap {
namespace {

using fakes::RecordingOutput;
using farwatcher::testing::DecodeOneCodePoint;
using gamedata::ShipRecord;

// ---- Game texts and numbers ----

std::string XmlText(std::string_view bytes) {
  std::string out;
  AppendXmlText(out, bytes);
  return out;
}

TEST(SvgTextTest, HostileNamesStayText) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    std::string xml;
  };
  const Case cases[] = {
      {"Pale Kestrel", "Pale Kestrel"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"&amp; & &#60;", "&amp;amp; &amp; &amp;#60;"},
      {"]]>", "]]&gt;"},
      {"<![CDATA[x]]>", "&lt;![CDATA[x]]&gt;"},
      {"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
      {"<!-- -->", "&lt;!-- --&gt;"},
      // Control bytes as their glyphs: none is a character that XML forbids or treats as space.
      {"\0\x01\x1b\x7f"s, " \u263A\u2190\u2302"},
      {"\a\n\r\t", "\u2022\u25D9\u266A\u25CB"},
      {"\x80\xe1\xff", "\u00C7\u00DF\u00A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(XmlText(c.bytes), c.xml);
  }
}

// Whatever a name holds, each byte is one reference or one printable character of no meaning to
// XML, so a name can neither end its element nor make the file unreadable.
TEST(SvgTextTest, EveryByteIsOnePrintableCharacter) {
  const std::set<char> markup = {'<', '>', '&', '"', '\''};
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string xml = XmlText(std::string(1, static_cast<char>(byte)));
    if (markup.count(static_cast<char>(byte)) != 0) {
      EXPECT_EQ(xml.front(), '&');
      EXPECT_EQ(xml.back(), ';');
      EXPECT_EQ(xml.find_first_of("<>\"'", 0), std::string::npos);
      continue;
    }
    const long codePoint = DecodeOneCodePoint(xml);
    ASSERT_NE(codePoint, -1) << xml;
    EXPECT_GE(codePoint, 0x20);
    EXPECT_FALSE(codePoint >= 0x7F && codePoint <= 0x9F);
    EXPECT_FALSE(codePoint >= 0xD800 && codePoint <= 0xDFFF);
    EXPECT_FALSE(codePoint < 0x80 && markup.count(static_cast<char>(codePoint)) != 0);
  }
}

TEST(SvgTextTest, FixedDecimals) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {12.34, 1, "12.3"}, {12.36, 1, "12.4"},  {0.05, 1, "0.1"},         {-0.04, 1, "0.0"},
      {-1.25, 1, "-1.3"}, {1000, 0, "1000"},   {-3.5, 0, "-4"},          {0.9, 2, "0.90"},
      {7, 1, "7.0"},      {-0.2, 3, "-0.200"}, {1e6 / 3, 1, "333333.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    AppendFixed(out, c.value, c.decimals);
    EXPECT_EQ(out, c.text);
  }
}

// ---- Geometry ----

GameBox BoxOf(int minX, int minY, int maxX, int maxY) {
  GameBox box;
  box.Add(minX, minY);
  box.Add(maxX, maxY);
  return box;
}

TEST(MapFrameTest, NorthUpWithOneScaleForBothAxes) {
  constexpr double kLeft = 48;
  constexpr double kTop = 70;
  constexpr double kWidth = 936;
  constexpr double kInside = kWidth - 2 * MapFrame::kMargin;
  constexpr double kM = MapFrame::kMargin;
  struct Case {
    const char* what;
    GameBox box;
    double scale;
    double height;  // of the frame
    double x, y;    // a game position
    double px, py;  // where it lands
  };
  const Case cases[] = {
      {"wide box: scaled to the width, north-west corner at the margin",
       BoxOf(1000, 1000, 3000, 2000), kInside / 2000, kInside / 2 + 2 * kM, 1000, 2000, kLeft + kM,
       kTop + kM},
      {"wide box: south-east corner", BoxOf(1000, 1000, 3000, 2000), kInside / 2000,
       kInside / 2 + 2 * kM, 3000, 1000, kLeft + kM + kInside, kTop + kM + kInside / 2},
      {"tall box: scaled to the same length upwards, centred across", BoxOf(0, 0, 1000, 2000),
       kInside / 2000, kInside + 2 * kM, 0, 2000, kLeft + kWidth / 2 - kInside / 4, kTop + kM},
      {"flat box: the least height, centred in it", BoxOf(0, 500, 4000, 500), kInside / 4000,
       MapFrame::kMinimumHeight + 2 * kM, 2000, 500, kLeft + kWidth / 2,
       kTop + kM + MapFrame::kMinimumHeight / 2},
      {"one point: the least span", BoxOf(-7, 9, -7, 9), kInside / MapFrame::kMinimumSpan,
       kInside + 2 * kM, -7 + 100, 9 + 100, kLeft + kWidth / 2 + kInside / 2, kTop + kM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MapFrame frame(c.box, kLeft, kTop, kWidth);
    EXPECT_DOUBLE_EQ(frame.Scale(), c.scale);
    EXPECT_DOUBLE_EQ(frame.Bottom() - frame.Top(), c.height);
    const PicturePoint p = frame.ToPicture(c.x, c.y);
    EXPECT_NEAR(p.x, c.px, 1e-9);
    EXPECT_NEAR(p.y, c.py, 1e-9);
    // A step east and the same step north cover the same pixels, north up the page.
    const PicturePoint east = frame.ToPicture(c.x + 50, c.y);
    const PicturePoint north = frame.ToPicture(c.x, c.y + 50);
    EXPECT_NEAR(east.x - p.x, 50 * c.scale, 1e-9);
    EXPECT_NEAR(east.y, p.y, 1e-9);
    EXPECT_NEAR(p.y - north.y, 50 * c.scale, 1e-9);
    EXPECT_NEAR(north.x, p.x, 1e-9);
    // The edges in game coordinates are the frame's edges.
    EXPECT_NEAR(frame.ToPicture(frame.GameLeft(), frame.GameTop()).x, frame.Left(), 1e-9);
    EXPECT_NEAR(frame.ToPicture(frame.GameLeft(), frame.GameTop()).y, frame.Top(), 1e-9);
    EXPECT_NEAR(frame.ToPicture(frame.GameRight(), frame.GameBottom()).x, frame.Right(), 1e-9);
    EXPECT_NEAR(frame.ToPicture(frame.GameRight(), frame.GameBottom()).y, frame.Bottom(), 1e-9);
  }
}

TEST(MapFrameTest, ShownRangeLeavesOutWhatLiesFarBeyond) {
  std::vector<int> planets;
  for (int x = 1000; x <= 3000; x += 25) planets.push_back(x);
  const auto with = [&planets](std::initializer_list<int> more) {
    std::vector<int> all = planets;
    all.insert(all.end(), more);
    return all;
  };
  struct Case {
    const char* what;
    std::vector<int> coordinates;
    int low, high;
  };
  const Case cases[] = {
      {"planets alone", planets, 1000, 3000},
      {"a ship just outside", with({3400, 200}), 200, 3400},
      {"a ship far out east", with({10450}), 1000, 3000},
      {"far out on both sides", with({-30000, 12000, 12500}), 1000, 3000},
      {"a chain of ships, each within reach of the next", with({5000, 7000, 9000}), 1000, 9000},
      {"exactly the gap apart still belongs", with({3000 + kGap}), 1000, 3000 + kGap},
      {"one past the gap does not", with({3001 + kGap}), 1000, 3000},
      {"a lone point", {42}, 42, 42},
      {"two equal parts: the lower", {0, 1, 5000, 5001}, 0, 1},
      {"planets all at 0, ships among the usual planets", {0, 0, 0, 1500, 2900}, 0, 2900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AxisRange range = ShownRange(c.coordinates);
    EXPECT_EQ(range.low, c.low);
    EXPECT_EQ(range.high, c.high);
  }
}

TEST(HeadingDirectionTest, CompassHeadingsOnThePage) {
  const double half = std::sqrt(0.5);
  const auto sine = [](int degrees) { return std::sin(degrees * std::numbers::pi / 180); };
  const auto cosine = [](int degrees) { return std::cos(degrees * std::numbers::pi / 180); };
  struct Case {
    std::int16_t heading;
    double x, y;  // y grows down the page
  };
  const Case cases[] = {
      {0, 0, -1},
      {90, 1, 0},
      {180, 0, 1},
      {270, -1, 0},
      {45, half, -half},
      {135, half, half},
      {225, -half, half},
      {315, -half, -half},
      {30, 0.5, -std::sqrt(0.75)},
      {359, -sine(1), -cosine(1)},
      {360, 0, -1},
      {450, 1, 0},
      {-90, -1, 0},
      {-1, -sine(1), -cosine(1)},
      {32767, sine(7), -cosine(7)},  // 32767 = 91 x 360 + 7
      {-32768, sine(352), -cosine(352)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    const PicturePoint d = HeadingDirection(c.heading);
    EXPECT_NEAR(d.x, c.x, 1e-15);
    EXPECT_NEAR(d.y, c.y, 1e-15);
  }
  // The quarters are exact, so a ship due north is drawn straight up to the last decimal.
  EXPECT_EQ(HeadingDirection(0).x, 0.0);
  EXPECT_EQ(HeadingDirection(90).y, 0.0);
}

// ---- The whole picture ----

template <std::size_t N>
std::array<char, N> Field(std::string_view text) {
  std::array<char, N> field{};
  field.fill(' ');
  std::copy(text.begin(), text.end(), field.begin());
  return field;
}

std::vector<std::string> LinesOf(const std::string& svg) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = svg.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(svg.substr(start, end - start));
  }
  EXPECT_EQ(start, svg.size()) << "the document ends in a line end";
  return lines;
}

// The value of an attribute in a line of the document; empty when it has none.
std::string AttributeOf(std::string_view line, std::string_view name) {
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t start = line.find(key);
  if (start == std::string_view::npos) return {};
  const std::size_t end = line.find('"', start + key.size());
  return std::string(line.substr(start + key.size(), end - start - key.size()));
}

double NumberOf(std::string_view line, std::string_view name) {
  const std::string value = AttributeOf(line, name);
  EXPECT_FALSE(value.empty()) << name << " in " << line;
  return std::stod(value);
}

// The points of a path made of M and L commands.
std::vector<PicturePoint> PathPoints(std::string_view line) {
  std::string d = AttributeOf(line, "d");
  std::replace_if(
      d.begin(), d.end(), [](char c) { return c == 'M' || c == 'L' || c == 'Z'; }, ' ');
  std::istringstream numbers(d);
  std::vector<PicturePoint> points;
  PicturePoint p;
  while (numbers >> p.x >> p.y) points.push_back(p);
  return points;
}

constexpr std::int16_t kTurn = 25;
constexpr std::int16_t kQuillan = 1;
constexpr std::int16_t kVessiri = 3;

// A small game: the planets fill the box 1000..3000 on both axes (1 at the south-west corner, 2
// at the north-east, 3 "Hub" in the middle with the rest, 4 "East" 100 east of it).
class StarMapTest : public ::testing::Test {
 protected:
  StarMapTest() {
    for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
      planets[static_cast<std::size_t>(n)] = {2000, 2000, Field<20>("")};
    }
    planets[1] = {1000, 1000, Field<20>("Southwest")};
    planets[2] = {3000, 3000, Field<20>("Northeast")};
    planets[3] = {2000, 2000, Field<20>("Hub")};
    planets[4] = {2100, 2000, Field<20>("East")};
    races[kQuillan].adjective = Field<12>("Quillan");
    races[kVessiri].adjective = Field<12>("Vessiri");
    hulls[0] = "(Unknown Class)";
    hulls[10] = "PALE HERON TRANSPORT          ";
  }

  static MapShip Ship(int id, std::int16_t owner, std::int16_t x, std::int16_t y,
                      std::int16_t heading = -1, std::int16_t warp = 0) {
    MapShip ship;
    ship.id = id;
    ship.record.owner = owner;
    ship.record.x = x;
    ship.record.y = y;
    ship.record.heading = heading;
    ship.record.warp = warp;
    ship.record.hull = 10;
    ship.record.mass = 180;
    ship.record.name = Field<20>("Pale Kestrel");
    return ship;
  }

  std::string Map(const std::vector<MapShip>& ships, std::int16_t turn = kTurn) const {
    RecordingOutput output;
    WriteStarMap(output, {planets, races, hulls, turn}, ships);
    return output.bytes;
  }

  // The line of the document that starts with `start`; fails when there is none.
  static std::string LineStarting(const std::string& svg, std::string_view start) {
    for (const std::string& line : LinesOf(svg)) {
      if (line.starts_with(start)) return line;
    }
    ADD_FAILURE() << "no line starts with " << start;
    return {};
  }

  // The lines of ship `id`'s marker group: the group, its tooltip, the marker and the label.
  struct ShipLines {
    std::string group, title, marker, label;
  };
  static ShipLines ShipLinesOf(const std::string& svg, int id) {
    const std::vector<std::string> lines = LinesOf(svg);
    char start[16];
    std::snprintf(start, sizeof start, "<title>#%03d ", id);
    for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
      if (lines[i].starts_with(start)) return {lines[i - 1], lines[i], lines[i + 1], lines[i + 2]};
    }
    ADD_FAILURE() << "no ship " << id;
    return {};
  }

  static PicturePoint PlanetPoint(const std::string& svg, std::string_view number) {
    const std::string line = LineStarting(svg, "<g><title>" + std::string(number));
    return {NumberOf(line, "cx"), NumberOf(line, "cy")};
  }

  gamedata::PlanetTable planets{};
  gamedata::RaceTable races{};
  gamedata::HullNameTable hulls{};
};

TEST_F(StarMapTest, SelfContainedAndTheSameEveryTime) {
  std::vector<MapShip> ships = {Ship(7, kQuillan, 1500, 1500, 45, 9), Ship(9, 0, 2500, 2500)};
  ships[0].record.origin = 1;
  ships[0].record.destination = 2;
  ships[0].track = {{24, 1450, 1450}, {23, 1400, 1400}};
  const std::string svg = Map(ships);
  EXPECT_EQ(svg, Map(ships));
  EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<svg "));
  EXPECT_TRUE(svg.ends_with("</svg>\r\n"));
  const std::string svgLine = LinesOf(svg)[1];
  EXPECT_EQ(AttributeOf(svgLine, "xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(AttributeOf(svgLine, "version"), "1.1");
  EXPECT_EQ(AttributeOf(svgLine, "width"), "1000");
  EXPECT_EQ(AttributeOf(svgLine, "viewBox"), "0 0 1000 " + AttributeOf(svgLine, "height"));
  for (const char* banned : {"<script", "href", "url(", "<style", "<!DOCTYPE", "<image",
                             "<foreignObject", "@import", " on", "javascript"}) {
    EXPECT_EQ(svg.find(banned), std::string::npos) << banned;
  }
}

// Hostile texts in every table give text, never markup: every "<" of the document opens one of
// the elements the map is made of.
TEST_F(StarMapTest, HostileNamesArriveAsText) {
  using namespace std::string_literals;
  races[kQuillan].adjective = Field<12>("<b>&amp;]]>");
  hulls[10] = "<script>alert(1)</script>";
  planets[3].name = Field<20>("\"Hub\" <!-- \x1b[2J");
  std::vector<MapShip> ships = {Ship(7, kQuillan, 2000, 2000)};
  ships[0].record.name = Field<20>("]]><script>x</script>"s.substr(0, 20));
  ships[0].record.destination = 3;
  const std::string svg = Map(ships);

  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
  EXPECT_EQ(svg.find("<!--"), std::string::npos);
  EXPECT_EQ(svg.find('\x1b'), std::string::npos);
  EXPECT_NE(svg.find(">&lt;b&gt;&amp;amp;]]&gt;</text>"), std::string::npos) << "the legend";
  EXPECT_NE(svg.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << "the hull";
  EXPECT_NE(svg.find("]]&gt;&lt;script&gt;x&lt;/scrip"), std::string::npos) << "the name";
  EXPECT_NE(svg.find("<title>003 &quot;Hub&quot; &lt;!-- \u2190[2J</title>"), std::string::npos);
  EXPECT_NE(svg.find("To 003 &quot;Hub&quot; &lt;!-- \u2190[2J in 0 turns</title>"),
            std::string::npos);

  const std::set<std::string> elements = {"?xml", "svg",    "title", "rect",    "path",
                                          "g",    "circle", "text",  "polyline"};
  for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    std::size_t nameStart = at + 1;
    if (svg[nameStart] == '/') ++nameStart;
    const std::size_t nameEnd = svg.find_first_of(" >/", nameStart);
    const std::string name = svg.substr(nameStart, nameEnd - nameStart);
    EXPECT_EQ(elements.count(name), 1u) << name << " at " << at;
  }
}

// A ship is drawn at its game position: over the planet it shares a position with, and a step
// east or north of it the same pixels away in each direction.
TEST_F(StarMapTest, ShipsSitWhereTheGameHasThem) {
  const std::string svg = Map({Ship(1, kQuillan, 2000, 2000), Ship(2, kQuillan, 2100, 2000),
                               Ship(3, kQuillan, 2000, 2100)});
  const PicturePoint hub = PlanetPoint(svg, "003");
  const PicturePoint east = PlanetPoint(svg, "004");
  const ShipLines atHub = ShipLinesOf(svg, 1);
  const ShipLines atEast = ShipLinesOf(svg, 2);
  const ShipLines north = ShipLinesOf(svg, 3);
  EXPECT_TRUE(atHub.marker.starts_with("<circle")) << "no heading";
  EXPECT_DOUBLE_EQ(NumberOf(atHub.marker, "cx"), hub.x);
  EXPECT_DOUBLE_EQ(NumberOf(atHub.marker, "cy"), hub.y);
  EXPECT_DOUBLE_EQ(NumberOf(atEast.marker, "cx"), east.x);
  EXPECT_DOUBLE_EQ(NumberOf(atEast.marker, "cy"), east.y);
  EXPECT_GT(east.x - hub.x, 30) << "100 units of a 2000-unit map on 1000 pixels";
  EXPECT_DOUBLE_EQ(NumberOf(north.marker, "cx"), hub.x);
  EXPECT_NEAR(hub.y - NumberOf(north.marker, "cy"), east.x - hub.x, 0.11);
  // The corner planets sit inside the frame, a margin from its edges.
  const PicturePoint southwest = PlanetPoint(svg, "001");
  const PicturePoint northeast = PlanetPoint(svg, "002");
  EXPECT_LT(southwest.x, northeast.x);
  EXPECT_GT(southwest.y, northeast.y);
  EXPECT_NEAR(northeast.x - southwest.x, southwest.y - northeast.y, 0.11);
  EXPECT_NEAR(hub.x, (southwest.x + northeast.x) / 2, 0.11);
}

TEST_F(StarMapTest, MarkerPointsAlongTheHeading) {
  const double half = std::sqrt(0.5);
  struct Case {
    std::int16_t heading;
    double x, y;  // the direction on the page, y down
  };
  const Case cases[] = {{0, 0, -1},        {90, 1, 0},         {180, 0, 1},      {270, -1, 0},
                        {45, half, -half}, {225, -half, half}, {359, -0.017, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    const std::string svg = Map({Ship(5, kVessiri, 2000, 2000, c.heading, 9)});
    const PicturePoint at = PlanetPoint(svg, "003");
    const std::vector<PicturePoint> points = PathPoints(ShipLinesOf(svg, 5).marker);
    ASSERT_EQ(points.size(), 4u);
    // Tip, back corner, notch, back corner: from the notch to the tip is the heading.
    const PicturePoint tip = points[0];
    const PicturePoint notch = points[2];
    const double length = std::hypot(tip.x - notch.x, tip.y - notch.y);
    EXPECT_NEAR((tip.x - notch.x) / length, c.x, 0.02);
    EXPECT_NEAR((tip.y - notch.y) / length, c.y, 0.02);
    // The ship's position lies on the marker's axis, between notch and tip.
    const double along =
        ((at.x - notch.x) * (tip.x - notch.x) + (at.y - notch.y) * (tip.y - notch.y)) /
        (length * length);
    EXPECT_GT(along, 0);
    EXPECT_LT(along, 1);
    // The back corners lie either side of the axis, alike.
    const PicturePoint left = points[1];
    const PicturePoint right = points[3];
    EXPECT_NEAR(std::hypot(left.x - tip.x, left.y - tip.y),
                std::hypot(right.x - tip.x, right.y - tip.y), 0.15);
  }
}

// The tooltip holds the listing entry as the text report has it, the course in words and the
// turns to go: the distance over warp squared, rounded up.
TEST_F(StarMapTest, TooltipHoldsTheListingEntryAndTheTurnsToGo) {
  struct Case {
    const char* what;
    std::int16_t x, warp, heading, origin, destination;
    std::string course;  // what follows the listing entry
  };
  // Planet 4 "East" is at 2100,2000.
  const Case cases[] = {
      {"one turn's distance exactly", 2100 - 81, 9, 90, 0, 4, "&#10;To 004 East in 1 turn"},
      {"a unit more", 2100 - 82, 9, 90, 0, 4, "&#10;To 004 East in 2 turns"},
      {"twice the distance of a turn", 2100 - 162, 9, 90, 3, 4,
       "&#10;From 003 Hub&#10;To 004 East in 2 turns"},
      {"parked on the planet", 2100, 0, 0, 4, 4, "&#10;From 004 East&#10;To 004 East in 0 turns"},
      {"no warp to get there", 2050, 0, 90, 0, 4, "&#10;To 004 East"},
      {"origin only", 2050, 2, 90, 3, 0, "&#10;From 003 Hub"},
      {"nothing estimated", 2050, 2, 90, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapShip ship = Ship(7, kVessiri, c.x, 2000, c.heading, c.warp);
    ship.record.origin = c.origin;
    ship.record.destination = c.destination;
    const std::string title = ShipLinesOf(Map({ship}), 7).title;
    const std::string entry =
        "#007 Vessiri     PALE HERON TRANSPORT              Pale Kestrel&#10;     " +
        std::to_string(c.x) + ",2000   warp: " + std::to_string(c.warp) + " ";
    EXPECT_TRUE(title.starts_with("<title>" + entry)) << title;
    const std::size_t entryEnd = title.find("&#10;&#10;");
    if (c.course.empty()) {
      EXPECT_EQ(entryEnd, std::string::npos) << "no empty line left at the end";
      EXPECT_TRUE(title.ends_with("</title>"));
    } else {
      ASSERT_NE(entryEnd, std::string::npos);
      EXPECT_EQ(title.substr(entryEnd + 5), c.course + "</title>");
    }
  }
}

TEST_F(StarMapTest, LegendListsTheRacesPresentInTheirShipsColours) {
  races[5].adjective = Field<12>("");  // present, but race.nm gives no adjective
  const std::string svg =
      Map({Ship(1, kVessiri, 1500, 1500), Ship(2, kQuillan, 1600, 1500),
           Ship(3, kVessiri, 1700, 1500), Ship(4, 0, 1800, 1500), Ship(5, 15, 1900, 1500),
           Ship(6, -2, 2000, 1500), Ship(7, 5, 2100, 1500)});
  // Legend entries: a group with the colour, a swatch, the name.
  std::vector<std::pair<std::string, std::string>> legend;  // name, colour
  const std::vector<std::string> lines = LinesOf(svg);
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i].starts_with("<g fill=") && lines[i + 1].starts_with("<circle") &&
        lines[i + 2].starts_with("<text") && AttributeOf(lines[i + 2], "font-size") == "11") {
      const std::string& text = lines[i + 2];
      const std::size_t open = text.find('>') + 1;
      legend.emplace_back(text.substr(open, text.find('<', open) - open),
                          AttributeOf(lines[i], "fill"));
    }
  }
  ASSERT_EQ(legend.size(), 4u);
  EXPECT_EQ(legend[0].first, "Quillan");
  EXPECT_EQ(legend[1].first, "Vessiri");
  EXPECT_EQ(legend[2].first, "race 5");
  EXPECT_EQ(legend[3].first, "no race");
  const auto colourOf = [&](int id) { return AttributeOf(ShipLinesOf(svg, id).group, "fill"); };
  EXPECT_EQ(colourOf(2), legend[0].second);
  EXPECT_EQ(colourOf(1), legend[1].second);
  EXPECT_EQ(colourOf(3), legend[1].second);
  EXPECT_EQ(colourOf(7), legend[2].second);
  for (const int noRace : {4, 5, 6}) EXPECT_EQ(colourOf(noRace), legend[3].second);
  std::set<std::string> colours;
  for (const auto& entry : legend) colours.insert(entry.second);
  EXPECT_EQ(colours.size(), legend.size()) << "every race its own colour";

  const std::string title = LineStarting(svg, "<text x=\"48.0\" y=\"26.0\"");
  EXPECT_NE(title.find(">Farwatcher star map, turn 25: 7 foreign ships</text>"), std::string::npos);
}

// Eleven races and the grey of no race: twelve colours, all different.
TEST_F(StarMapTest, EveryRaceHasItsOwnColour) {
  std::vector<MapShip> ships;
  for (std::int16_t race = 0; race <= gamedata::kLastRace; ++race) {
    ships.push_back(Ship(race + 1, race, static_cast<std::int16_t>(1100 + 100 * race), 1500));
  }
  const std::string svg = Map(ships);
  std::set<std::string> colours;
  for (const MapShip& ship : ships)
    colours.insert(AttributeOf(ShipLinesOf(svg, ship.id).group, "fill"));
  EXPECT_EQ(colours.size(), ships.size());
}

TEST_F(StarMapTest, WithoutShipsAMapOfThePlanets) {
  const std::string svg = Map({});
  EXPECT_NE(svg.find(">Farwatcher star map, turn 25: 0 foreign ships</text>"), std::string::npos);
  EXPECT_NE(svg.find("<g><title>500</title>"), std::string::npos) << "a planet without a name";
  EXPECT_EQ(svg.find("font-size=\"11\""), std::string::npos) << "no legend";
}

// The track: a line through the earlier positions, oldest first, to the ship, and a dot per
// earlier turn, fainter the older it is. Sightings of the map's turn or later are no track.
TEST_F(StarMapTest, TrackOfEarlierTurnsFadesWithAge) {
  MapShip ship = Ship(12, kQuillan, 2000, 2000, 90, 8);
  ship.track = {
      {20, 1700, 2000}, {26, 2300, 2000}, {24, 1936, 2000}, {15, 1500, 1900}, {25, 2000, 2000}};
  const std::string svg = Map({ship});
  const PicturePoint at = PlanetPoint(svg, "003");
  const std::string polyline = LineStarting(svg, "<polyline");
  std::string points = AttributeOf(polyline, "points");
  std::replace(points.begin(), points.end(), ',', ' ');
  std::istringstream numbers(points);
  std::vector<PicturePoint> line;
  for (PicturePoint p; numbers >> p.x >> p.y;) line.push_back(p);
  ASSERT_EQ(line.size(), 4u);
  EXPECT_LT(line[0].x, line[1].x);
  EXPECT_GT(line[0].y, line[1].y) << "turn 15 lay further south";
  EXPECT_LT(line[1].x, line[2].x);
  EXPECT_LT(line[2].x, line[3].x);
  EXPECT_DOUBLE_EQ(line[3].x, at.x);
  EXPECT_DOUBLE_EQ(line[3].y, at.y);

  std::vector<double> opacities;  // of the dots, in the line's order
  for (const std::string& l : LinesOf(svg)) {
    if (l.starts_with("<circle") && AttributeOf(l, "r") == "1.8") {
      opacities.push_back(NumberOf(l, "opacity"));
    }
  }
  ASSERT_EQ(opacities.size(), 3u);
  EXPECT_LT(opacities[0], opacities[1]);
  EXPECT_LT(opacities[1], opacities[2]);
  EXPECT_DOUBLE_EQ(opacities[2], 0.9) << "the turn before";
}

// A ship far out beyond the planets keeps the map's scale: it is drawn on the map's edge and its
// label and tooltip say where it really is.
TEST_F(StarMapTest, ShipFarOutIsDrawnOnTheEdge) {
  const std::string alone = Map({Ship(1, kQuillan, 2000, 2000)});
  const std::string svg = Map({Ship(1, kQuillan, 2000, 2000), Ship(44, kQuillan, 12000, 2000)});
  EXPECT_EQ(PlanetPoint(svg, "001").x, PlanetPoint(alone, "001").x);
  EXPECT_EQ(PlanetPoint(svg, "002").x, PlanetPoint(alone, "002").x);
  const ShipLines far = ShipLinesOf(svg, 44);
  EXPECT_DOUBLE_EQ(NumberOf(far.marker, "cx"), PlanetPoint(svg, "002").x) << "the box's east edge";
  EXPECT_DOUBLE_EQ(NumberOf(far.marker, "cy"), PlanetPoint(svg, "003").y);
  EXPECT_NE(far.label.find(">#044 12000,2000</text>"), std::string::npos);
  EXPECT_EQ(AttributeOf(far.label, "text-anchor"), "end") << "the label inside the map";
  EXPECT_NE(far.title.find("&#10;&#10;Beyond the map's edge, at 12000,2000</title>"),
            std::string::npos);
  EXPECT_EQ(ShipLinesOf(svg, 1).label.find(','), std::string::npos);
}

TEST_F(StarMapTest, CourseLinesWhereEstimated) {
  MapShip both = Ship(7, kVessiri, 1500, 1500, 45, 9);
  both.record.origin = 1;       // 1000,1000: south-west, behind
  both.record.destination = 3;  // 2000,2000: north-east, ahead
  MapShip none = Ship(8, kVessiri, 1500, 2500, 0, 9);
  MapShip close = Ship(9, kVessiri, 2095, 2000, 90, 2);
  close.record.destination = 4;  // 5 units east: under its own marker
  const std::string svg = Map({both, none, close});
  const PicturePoint origin = PlanetPoint(svg, "001");
  const PicturePoint destination = PlanetPoint(svg, "003");

  std::vector<std::string> courses;
  const std::vector<std::string> lines = LinesOf(svg);
  for (const std::string& l : lines) {
    if (l.starts_with("<path d=") && AttributeOf(l, "stroke") != "#0b1020" &&
        l.find("V") == std::string::npos) {
      courses.push_back(l);
    }
  }
  ASSERT_EQ(courses.size(), 3u) << "origin line, destination line and its head, of ship 7 only";
  const std::vector<PicturePoint> fromOrigin = PathPoints(courses[0]);
  EXPECT_EQ(AttributeOf(courses[0], "stroke-dasharray"), "4 3");
  ASSERT_EQ(fromOrigin.size(), 2u);
  EXPECT_DOUBLE_EQ(fromOrigin[0].x, origin.x);
  EXPECT_DOUBLE_EQ(fromOrigin[0].y, origin.y);
  const std::vector<PicturePoint> toDestination = PathPoints(courses[1]);
  EXPECT_EQ(AttributeOf(courses[1], "stroke-dasharray"), "");
  ASSERT_EQ(toDestination.size(), 2u);
  EXPECT_DOUBLE_EQ(toDestination[0].x, fromOrigin[1].x) << "both meet at the ship";
  EXPECT_DOUBLE_EQ(toDestination[0].y, fromOrigin[1].y);
  const std::vector<PicturePoint> head = PathPoints(courses[2]);
  ASSERT_EQ(head.size(), 3u);
  EXPECT_LT(std::hypot(head[0].x - destination.x, head[0].y - destination.y), 3)
      << "the tip at the planet";
  EXPECT_LT(std::hypot(toDestination[1].x - destination.x, toDestination[1].y - destination.y),
            std::hypot(toDestination[0].x - destination.x, toDestination[0].y - destination.y));
}

}  // namespace
}  // namespace farwatcher::starmap
