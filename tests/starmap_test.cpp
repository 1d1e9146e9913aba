#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <numbers>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fakes/recording_lines.h"
#include "fakes/recording_output.h"
#include "gamedata/tables.h"
#include "io/output.h"
#include "report/listing.h"
#include "starmap/labels.h"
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
      // Quotes are plain characters in character data: a name of quotes costs its length.
      {"\"quoted\" 'single' &", "\"quoted\" 'single' &amp;"},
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
  const std::set<char> markup = {'<', '>', '&'};
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string xml = XmlText(std::string(1, static_cast<char>(byte)));
    if (markup.count(static_cast<char>(byte)) != 0) {
      EXPECT_EQ(xml.front(), '&');
      EXPECT_EQ(xml.back(), ';');
      EXPECT_EQ(xml.find_first_of("<>", 0), std::string::npos);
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

// Long texts are tested many bytes at a time: a byte that needs its character or reference is
// found wherever it lies, and written as it is alone.
TEST(SvgTextTest, LongTextsAsTheirBytes) {
  const std::string plain = "Pale Kestrel of the Outer Reach, 2nd";  // 36 bytes
  for (const std::size_t size : {std::size_t{8}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                                 std::size_t{31}, plain.size()}) {
    const std::string text = plain.substr(0, size);
    EXPECT_EQ(XmlText(text), text);
    for (const int byte : {0x00, 0x1F, 0x7F, 0x80, 0xFF, int{'&'}, int{'<'}, int{'>'}}) {
      for (std::size_t at = 0; at < size; ++at) {
        std::string marked = text;
        marked[at] = static_cast<char>(byte);
        const std::string expected = text.substr(0, at) +
                                     XmlText(std::string(1, static_cast<char>(byte))) +
                                     text.substr(at + 1);
        ASSERT_EQ(XmlText(marked), expected) << "byte " << byte << " at " << at;
      }
    }
  }
}

TEST(SvgTextTest, FixedDecimals) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {12.34, 1, "12.3"},
      {12.36, 1, "12.4"},
      {0.05, 1, "0.1"},
      {-0.04, 1, "0.0"},
      {-1.25, 1, "-1.3"},
      {1000, 0, "1000"},
      {-3.5, 0, "-4"},
      {0.9, 2, "0.90"},
      {7, 1, "7.0"},
      {-0.2, 3, "-0.200"},
      {1e6 / 3, 1, "333333.3"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {0.49999999999999994, 0, "0"},
      {123456789.5, 0, "123456790"},
      {1e17, 0, "100000000000000000"},
      // Each length of the whole part, and a rounding that carries into one digit more.
      {9.96, 1, "10.0"},
      {99.25, 1, "99.3"},
      {-99.75, 1, "-99.8"},
      {999.96, 1, "1000.0"},
      {99.95, 1, "100.0"},
      {100, 1, "100.0"},
      {999.94, 1, "999.9"},
      {-523.45, 1, "-523.5"},
      {1234.5, 1, "1234.5"},
      {9999.96, 1, "10000.0"},
      {-12345.67, 1, "-12345.7"},
      {0.005, 2, "0.01"},
      {-0.995, 2, "-1.00"},
      {0.0625, 3, "0.063"},
      {-0.0004, 3, "0.000"},
      {9.9995, 3, "10.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    AppendFixed(out, c.value, c.decimals);
    EXPECT_EQ(out, c.text);
  }
  // Every half rounds away from zero, and the doubles next to it to their nearest whole number
  // (some C libraries' llround take 0.49999999999999994 up to 1).
  for (int k = -2001; k <= 2001; k += 2) {
    const double half = k / 2.0;
    const int below = (k - 1) / 2;
    const int above = (k + 1) / 2;
    const std::pair<double, int> around[] = {{std::nextafter(half, -1e9), below},
                                             {half, k > 0 ? above : below},
                                             {std::nextafter(half, 1e9), above}};
    for (const auto& [value, whole] : around) {
      std::string out;
      AppendFixed(out, value, 0);
      EXPECT_EQ(out, std::to_string(whole)) << value;
    }
  }
}

// One decimal, the picture's usual numbers from 99.5 to 1000.5 and the doubles next to each
// tenth and each half tenth: the digits of the tenths that llround gives (halves away from zero).
TEST(SvgTextTest, OneDecimalAgainstTheRoundedTenths) {
  for (int k = 1990; k <= 20010; ++k) {
    const double step = k / 20.0;  // every tenth and every half tenth
    for (const double value : {std::nextafter(step, 0.0), step, std::nextafter(step, 2e3)}) {
      const long long tenths = std::llround(value * 10);
      const std::string expected = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
      std::string out;
      AppendFixed(out, value, 1);
      ASSERT_EQ(out, expected) << std::setprecision(17) << value;
    }
  }
  // Where the tenths and a half pass a power of two, whose last bit's step is twice that of the
  // tenths: the doubles on both sides of each such half tenth.
  for (const double power : {1024.0, 2048.0, 4096.0, 8192.0}) {
    double value = (power - 0.5) / 10;
    for (int i = 0; i < 64; ++i) value = std::nextafter(value, 0.0);
    for (int i = 0; i < 128; ++i, value = std::nextafter(value, 2e3)) {
      const long long tenths = std::llround(value * 10);
      const std::string expected = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
      std::string out;
      AppendFixed(out, value, 1);
      ASSERT_EQ(out, expected) << std::setprecision(17) << value;
    }
  }
}

TEST(SvgTextTest, FixedDecimalsOutOfRange) {
  std::string out;
  EXPECT_THROW(AppendFixed(out, 1, 4), std::out_of_range);
  EXPECT_THROW(AppendFixed(out, 1, -1), std::out_of_range);
  EXPECT_EQ(out, "");
}

TEST(SvgTextTest, IntegerDigits) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {-999, "-999"},
      {1000, "1000"},
      {9999, "9999"},
      {10000, "10000"},
      {-32768, "-32768"},
      {1234567890123, "1234567890123"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const auto& [value, text] : cases) {
    std::string out = "x";
    AppendInteger(out, value);
    EXPECT_EQ(out, std::string("x") + text);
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
      {"the 16-bit extremes, in any order", {32767, -32768, 32000, -32000, 32767}, 32000, 32767},
      {"negative and positive around 0, unordered", {300, -200, 0, -1, 256, -256}, -256, 300},
      {"neighbours in two buckets, the gap apart", {-32768 + 1999, -32768 + 3999}, -30769, -28769},
      {"a part across many buckets", {-1000, 500, 2100, 4000, 6000, 9000}, -1000, 6000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShownRangeFinder finder;
    for (const int v : c.coordinates) finder.Add(static_cast<std::int16_t>(v));
    EXPECT_EQ(finder.Range().low, c.low);
    EXPECT_EQ(finder.Range().high, c.high);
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

// Where a marker is centred: a circle's centre, a square's middle, a path's first point (the
// arrowhead's tip or the chevron's).
PicturePoint MarkerCentre(std::string_view line) {
  if (line.starts_with("<circle")) return {NumberOf(line, "cx"), NumberOf(line, "cy")};
  if (line.starts_with("<rect")) {
    return {NumberOf(line, "x") + NumberOf(line, "width") / 2,
            NumberOf(line, "y") + NumberOf(line, "height") / 2};
  }
  return PathPoints(line).at(0);
}

std::string ThreeDigits(int n) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", n);
  return digits;
}

// The text between a line's first '>' and the '<' after it.
std::string TextOf(std::string_view line) {
  const std::size_t open = line.find('>') + 1;
  return std::string(line.substr(open, line.find('<', open) - open));
}

constexpr std::int16_t kTurn = 25;
constexpr std::int16_t kPlayer = 7;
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
    WriteStarMap(output, {planets, races, hulls, turn, kPlayer}, ships);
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

  // The lines of ship `id`: its marker group, its tooltip, its marker, the line after the marker
  // (the new badge, or the group's end) and its label.
  struct ShipLines {
    std::string group, title, marker, afterMarker, label;
  };
  static ShipLines ShipLinesOf(const std::string& svg, int id) {
    const std::vector<std::string> lines = LinesOf(svg);
    char start[16];
    std::snprintf(start, sizeof start, "<title>#%03d ", id);
    char text[16];
    std::snprintf(text, sizeof text, ">#%03d", id);
    ShipLines found;
    for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
      if (lines[i].starts_with(start)) {
        found.group = lines[i - 1];
        found.title = lines[i];
        found.marker = lines[i + 1];
        found.afterMarker = lines[i + 2];
      }
      if (lines[i].starts_with("<text") && lines[i].find(text) != std::string::npos) {
        found.label = lines[i];
      }
    }
    EXPECT_FALSE(found.title.empty()) << "no ship " << id;
    EXPECT_FALSE(found.label.empty()) << "no label of ship " << id;
    return found;
  }

  // The lines of the layer of courses, next turns and tracks.
  static std::vector<std::string> CourseLayer(const std::string& svg) {
    const std::vector<std::string> lines = LinesOf(svg);
    const auto start = std::find(lines.begin(), lines.end(),
                                 "<g fill=\"none\" stroke-width=\"1\" pointer-events=\"none\">");
    EXPECT_NE(start, lines.end());
    const auto end = std::find(start, lines.end(), "<g>");  // the ships' markers
    return {start, end};
  }

  // The planet's dot line: its group, title and dot on one line.
  static std::string PlanetLine(const std::string& svg, std::string_view number) {
    return LineStarting(svg, "<g><title>" + std::string(number));
  }

  static PicturePoint PlanetPoint(const std::string& svg, std::string_view number) {
    const std::string line = PlanetLine(svg, number);
    const std::string dot = line.substr(line.find("<circle"));
    return {NumberOf(dot, "cx"), NumberOf(dot, "cy")};
  }

  gamedata::PlanetTable planets{};
  gamedata::RaceTable races{};
  gamedata::HullNameTable hulls{};
};

// 64-bit FNV-1a: a short stand-in for bytes that a test holds as golden.
std::uint64_t Digest(std::string_view bytes) {
  std::uint64_t digest = 14695981039346656037u;
  for (const char c : bytes) {
    digest ^= static_cast<unsigned char>(c);
    digest *= 1099511628211u;
  }
  return digest;
}

TEST_F(StarMapTest, SelfContainedAndTheSameEveryTime) {
  std::vector<MapShip> ships = {Ship(7, kQuillan, 1500, 1500, 45, 9), Ship(9, 0, 2500, 2500)};
  ships[0].record.origin = 1;
  ships[0].record.destination = 2;
  const std::vector<TrackPoint> track = {{24, 1450, 1450}, {23, 1400, 1400}};
  ships[0].track = track;
  const std::string svg = Map(ships);
  // The same bytes in every run and on every host: held against the bytes of a run made once.
  // (A second call in this process could not tell a layout that depends on addresses or on
  // memory left unset.) A deliberate change of the map's layout changes both numbers.
  EXPECT_EQ(svg.size(), 38629u);
  EXPECT_EQ(Digest(svg), 8048976465070632948u);
  EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<svg "));
  EXPECT_TRUE(svg.ends_with("</svg>\r\n"));
  const std::string svgLine = LinesOf(svg)[1];
  EXPECT_EQ(AttributeOf(svgLine, "xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(AttributeOf(svgLine, "version"), "1.1");
  // It fits the window; renderers without one take the viewBox's 1000 units as pixels.
  EXPECT_EQ(AttributeOf(svgLine, "width"), "100%");
  EXPECT_EQ(AttributeOf(svgLine, "height"), "100%");
  EXPECT_TRUE(AttributeOf(svgLine, "viewBox").starts_with("0 0 1000 ")) << svgLine;
  for (const char* banned : {"<script", "href", "url(", "<style", "<!DOCTYPE", "<image",
                             "<foreignObject", "@import", " on", "javascript"}) {
    EXPECT_EQ(svg.find(banned), std::string::npos) << banned;
  }
}

// A file takes the lines with their line ends a block at a time; a destination that ends each
// line itself takes them one by one. Both get the same lines, also across the blocks of a map of
// many of them.
TEST_F(StarMapTest, LinesAreTheSameInBlocksAndOneByOne) {
  std::vector<MapShip> ships;
  std::vector<TrackPoint> tracks(300);  // one sighting a ship
  for (int id = 1; id <= 300; ++id) {
    MapShip ship =
        Ship(id, static_cast<std::int16_t>(id % 12), static_cast<std::int16_t>(1000 + 7 * id),
             static_cast<std::int16_t>(1000 + 11 * (id % 40)), 90, 5);
    TrackPoint& seen = tracks[static_cast<std::size_t>(id - 1)];
    seen = {24, static_cast<std::int16_t>(ship.record.x - 25), ship.record.y, 90};
    ship.track = std::span(&seen, 1);
    ships.push_back(ship);
  }
  const std::string svg = Map(ships);
  ASSERT_GT(svg.size(), 2u * 64 * 1024);  // more than two blocks
  fakes::RecordingLines oneByOne;
  WriteStarMap(oneByOne, {planets, races, hulls, kTurn, kPlayer}, ships);
  std::string joined;
  for (const std::string& line : oneByOne.lines) joined += line + "\r\n";
  EXPECT_EQ(joined, svg);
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
  EXPECT_NE(svg.find("<title>003 \"Hub\" &lt;!-- \u2190[2J&#10;#007 &lt;b&gt;&amp;amp;]]&gt; "
                     "&lt;script&gt;alert(1)&lt;/script&gt;, 180kt, in 0 turns</title>"),
            std::string::npos)
      << "the planet's name, and the race and hull of the ship bound for it";
  EXPECT_NE(svg.find("To 003 \"Hub\" &lt;!-- \u2190[2J in 0 turns</title>"), std::string::npos);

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
  EXPECT_TRUE(atHub.marker.starts_with("<rect")) << "at warp 0";
  EXPECT_NEAR(MarkerCentre(atHub.marker).x, hub.x, 1e-9);
  EXPECT_NEAR(MarkerCentre(atHub.marker).y, hub.y, 1e-9);
  EXPECT_NEAR(MarkerCentre(atEast.marker).x, east.x, 1e-9);
  EXPECT_NEAR(MarkerCentre(atEast.marker).y, east.y, 1e-9);
  EXPECT_GT(east.x - hub.x, 30) << "100 units of a 2000-unit map on 1000 pixels";
  EXPECT_NEAR(MarkerCentre(north.marker).x, hub.x, 1e-9);
  EXPECT_NEAR(hub.y - MarkerCentre(north.marker).y, east.x - hub.x, 0.11);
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
    const TrackPoint seen{24, c.x, 2000, c.heading};  // seen before, on the same heading
    ship.track = std::span(&seen, 1);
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

// The entry lines that the listing formed go into the tooltip as given, escaped: the same
// bytes as the lines the writer forms itself, and given lines are not formed again.
TEST_F(StarMapTest, TooltipShowsTheListingsOwnEntryLines) {
  MapShip ship = Ship(7, kVessiri, 2050, 2000, 90, 2);
  ship.record.destination = 4;
  const std::string formed = Map({ship});

  report::ListingEntry entry;
  entry.Form(ship.id, ship.record, races, hulls);
  report::EntryTexts kept;
  kept.Add(entry);
  ship.entryIdentityLine = kept.IdentityLine(0);
  ship.entryCourseLine = kept.CourseLine(0);
  EXPECT_EQ(Map({ship}), formed);

  ship.entryIdentityLine = "#007 <given>";
  ship.entryCourseLine = "course & more";
  EXPECT_EQ(ShipLinesOf(Map({ship}), 7).title,
            "<title>#007 &lt;given&gt;&#10;course &amp; more&#10;&#10;new this turn&#10;"
            "To 004 East in 13 turns</title>");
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
  EXPECT_EQ(TextOf(title), "Turn 25, player 7: 7 foreign ships, 7 new");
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
  EXPECT_NE(svg.find(">Turn 25, player 7: 0 foreign ships, 0 new</text>"), std::string::npos);
  EXPECT_NE(svg.find("<g><title>500</title>"), std::string::npos) << "a planet without a name";
  EXPECT_EQ(svg.find("font-size=\"11\""), std::string::npos) << "no legend";
}

// The track: a line through the earlier positions, oldest first, to the ship, and a dot per
// earlier turn, fainter the older it is. Sightings of the map's turn or later are no track.
TEST_F(StarMapTest, TrackOfEarlierTurnsFadesWithAge) {
  MapShip ship = Ship(12, kQuillan, 2000, 2000, 90, 8);
  const std::vector<TrackPoint> track = {
      {20, 1700, 2000}, {26, 2300, 2000}, {24, 1936, 2000}, {15, 1500, 1900}, {25, 2000, 2000}};
  ship.track = track;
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

  // The dots, one path per age, newest first: each a stroke of no length at an earlier spot.
  std::vector<double> opacities;
  for (const std::string& l : CourseLayer(svg)) {
    if (AttributeOf(l, "stroke-linecap") != "round") continue;
    opacities.push_back(NumberOf(l, "opacity"));
    const std::vector<PicturePoint> dot = PathPoints(l.substr(0, l.find("h0")) + "\"");
    ASSERT_EQ(dot.size(), 1u) << l;
    EXPECT_TRUE(std::any_of(line.begin(), line.end() - 1, [&](const PicturePoint& p) {
      return p.x == dot[0].x && p.y == dot[0].y;
    })) << l;
  }
  ASSERT_EQ(opacities.size(), 3u);
  EXPECT_DOUBLE_EQ(opacities[0], 0.9) << "the turn before";
  EXPECT_GT(opacities[0], opacities[1]);
  EXPECT_GT(opacities[1], opacities[2]);
}

// A ship far out beyond the planets keeps the map's scale: a chevron inside the frame's edge, on
// the line from the map's centre towards the ship, points its way; its label (inside the frame)
// and its tooltip say where it is, and its course is drawn as far as the frame.
TEST_F(StarMapTest, ShipFarOutIsAChevronOnTheFrame) {
  struct Case {
    const char* what;
    std::int16_t x, y;
  };
  const Case cases[] = {
      {"due east", 12000, 2000}, {"north-east", 12000, 9000}, {"south-west", -20000, -3000}};
  const std::string alone = Map({Ship(1, kQuillan, 2000, 2000)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapShip far = Ship(44, kQuillan, c.x, c.y, 90, 9);
    far.record.destination = 3;
    const TrackPoint seen{24, 2500, 2500, 90};  // inside the frame
    far.track = std::span(&seen, 1);
    const std::string svg = Map({Ship(1, kQuillan, 2000, 2000), far});
    EXPECT_EQ(PlanetPoint(svg, "001").x, PlanetPoint(alone, "001").x) << "the same scale";
    EXPECT_EQ(PlanetPoint(svg, "002").y, PlanetPoint(alone, "002").y);
    const std::string frameLine = LineStarting(svg, "<rect x=\"48.0\"");
    const Box frame{NumberOf(frameLine, "x"), NumberOf(frameLine, "y"),
                    NumberOf(frameLine, "x") + NumberOf(frameLine, "width"),
                    NumberOf(frameLine, "y") + NumberOf(frameLine, "height")};
    // The hub is the middle of the planets' box, and so of the frame.
    const PicturePoint hub = PlanetPoint(svg, "003");
    EXPECT_NEAR(hub.x, (frame.left + frame.right) / 2, 0.06);
    EXPECT_NEAR(hub.y, (frame.top + frame.bottom) / 2, 0.06);
    const double scale = (PlanetPoint(svg, "004").x - hub.x) / 100;
    const PicturePoint ship{hub.x + (c.x - 2000) * scale, hub.y - (c.y - 2000) * scale};

    const ShipLines lines = ShipLinesOf(svg, 44);
    const std::vector<PicturePoint> chevron = PathPoints(lines.marker);
    ASSERT_EQ(chevron.size(), 4u);
    const PicturePoint tip = chevron[0];
    const PicturePoint notch = chevron[2];
    // On the line from the centre to the ship, pointing out along it.
    const double across = (tip.x - hub.x) * (ship.y - hub.y) - (tip.y - hub.y) * (ship.x - hub.x);
    EXPECT_NEAR(across / std::hypot(ship.x - hub.x, ship.y - hub.y), 0, 0.1);
    EXPECT_GT((tip.x - notch.x) * (ship.x - hub.x) + (tip.y - notch.y) * (ship.y - hub.y), 0);
    for (const PicturePoint& p : chevron) {
      EXPECT_TRUE(p.x >= frame.left && p.x <= frame.right && p.y >= frame.top &&
                  p.y <= frame.bottom);
    }
    const double edge = std::min(
        {tip.x - frame.left, frame.right - tip.x, tip.y - frame.top, frame.bottom - tip.y});
    EXPECT_LT(edge, 5) << "at the frame's edge";

    const std::string text = "#044 " + std::to_string(c.x) + "," + std::to_string(c.y);
    EXPECT_EQ(TextOf(lines.label), text);
    const std::string anchor = AttributeOf(lines.label, "text-anchor");
    const Box label = LabelBox({text, NumberOf(lines.label, "x"), NumberOf(lines.label, "y"),
                                anchor == "end"      ? Anchor::end
                                : anchor == "middle" ? Anchor::middle
                                                     : Anchor::start},
                               10);
    EXPECT_TRUE(label.Inside(frame)) << lines.label;
    EXPECT_NE(lines.title.find("&#10;Beyond the map's edge, at " + std::to_string(c.x) + "," +
                               std::to_string(c.y) + "&#10;"),
              std::string::npos);
    // The course to the hub starts where it enters the frame.
    bool course = false;
    for (const std::string& l : CourseLayer(svg)) {
      if (AttributeOf(l, "stroke-width") != "1.2") continue;
      const PicturePoint start = PathPoints(l).at(0);
      EXPECT_NEAR(std::min({std::fabs(start.x - frame.left), std::fabs(start.x - frame.right),
                            std::fabs(start.y - frame.top), std::fabs(start.y - frame.bottom)}),
                  0, 0.06)
          << l;
      course = true;
    }
    EXPECT_TRUE(course);
    // The track from its one earlier spot inside the frame runs out to the frame's edge.
    const std::string track = LineStarting(svg, "<polyline");
    std::string points = AttributeOf(track, "points");
    std::replace(points.begin(), points.end(), ',', ' ');
    std::istringstream numbers(points);
    std::vector<PicturePoint> line;
    for (PicturePoint p; numbers >> p.x >> p.y;) line.push_back(p);
    ASSERT_EQ(line.size(), 2u) << track;
    EXPECT_NEAR(line[0].x, hub.x + 500 * scale, 0.06);
    EXPECT_NEAR(line[0].y, hub.y - 500 * scale, 0.06);
    EXPECT_NEAR(std::min({std::fabs(line[1].x - frame.left), std::fabs(line[1].x - frame.right),
                          std::fabs(line[1].y - frame.top), std::fabs(line[1].y - frame.bottom)}),
                0, 0.06)
        << track;
  }
  EXPECT_EQ(ShipLinesOf(alone, 1).label.find(','), std::string::npos);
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
  for (const std::string& l : CourseLayer(svg)) {
    if (l.starts_with("<path d=") && AttributeOf(l, "stroke-dasharray") != "1 2" &&
        AttributeOf(l, "stroke-linecap").empty()) {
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

// Lines, tracks and labels leave the pointer to the markers and dots beneath them; a planet's
// dot takes it 6 pixels across.
TEST_F(StarMapTest, MarkersAndDotsTakeThePointer) {
  MapShip ship = Ship(7, kVessiri, 1500, 1500, 45, 9);
  ship.record.origin = 1;
  ship.record.destination = 3;
  const TrackPoint seen{24, 1450, 1450, 45};
  ship.track = std::span(&seen, 1);
  const std::string svg = Map({ship});
  EXPECT_FALSE(CourseLayer(svg).empty());
  const std::string labels = LineStarting(svg, "<g pointer-events=\"none\">");
  EXPECT_EQ(AttributeOf(LineStarting(svg, "<path d=\"M"), "pointer-events"), "none") << "grid";
  const std::string planetLayer = LineStarting(svg, "<g fill=\"#aeb6c4\"");
  const std::string dot = PlanetLine(svg, "002").substr(PlanetLine(svg, "002").find("<circle"));
  EXPECT_EQ(AttributeOf(planetLayer, "stroke-opacity"), "0") << "a stroke no one sees";
  EXPECT_GE(2 * NumberOf(dot, "r") + NumberOf(planetLayer, "stroke-width"), 6.0);
  EXPECT_EQ(AttributeOf(dot, "pointer-events"), "");
}

// ---- What the map says at a glance ----

TEST_F(StarMapTest, StationaryShipIsAHollowSquareWhateverItsHeading) {
  struct Case {
    std::int16_t warp, heading;
    std::string_view element;
  };
  const Case cases[] = {{0, 90, "<rect"},   {0, -1, "<rect"}, {0, 0, "<rect"},
                        {5, -1, "<circle"}, {5, 90, "<path"}, {-3, 180, "<path"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "warp " << c.warp << ", heading " << c.heading);
    const std::string svg = Map({Ship(3, kVessiri, 2000, 2000, c.heading, c.warp)});
    const ShipLines lines = ShipLinesOf(svg, 3);
    EXPECT_TRUE(lines.marker.starts_with(c.element)) << lines.marker;
    if (c.element == "<rect") {
      EXPECT_EQ(AttributeOf(lines.marker, "fill"), "none") << "the planet under it shows";
      EXPECT_EQ(AttributeOf(lines.marker, "stroke"), AttributeOf(lines.group, "fill"));
    }
  }
}

// A moving ship with a heading: where it will be next turn, warp squared units along the heading.
TEST_F(StarMapTest, NextTurnPositionAlongTheHeading) {
  const double half = std::sqrt(0.5);
  struct Case {
    std::int16_t heading, warp;
    bool shown;
    double east, north;  // game units from the ship
  };
  const Case cases[] = {
      {90, 9, true, 81, 0},  {0, 9, true, 0, 81},  {225, 8, true, -64 * half, -64 * half},
      {450, 7, true, 49, 0}, {90, 2, false, 0, 0},  // 4 units: under its own marker
      {90, 0, false, 0, 0},  {-1, 9, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "heading " << c.heading << ", warp " << c.warp);
    const std::string svg = Map({Ship(5, kVessiri, 2000, 2000, c.heading, c.warp)});
    const PicturePoint hub = PlanetPoint(svg, "003");
    const double scale = (PlanetPoint(svg, "004").x - hub.x) / 100;
    std::vector<std::string> markers;
    std::vector<std::string> dotted;
    for (const std::string& l : CourseLayer(svg)) {
      if (l.starts_with("<circle") && AttributeOf(l, "r") == "2.5") markers.push_back(l);
      if (AttributeOf(l, "stroke-dasharray") == "1 2") dotted.push_back(l);
    }
    if (!c.shown) {
      EXPECT_TRUE(markers.empty());
      EXPECT_TRUE(dotted.empty());
      continue;
    }
    ASSERT_EQ(markers.size(), 1u);
    ASSERT_EQ(dotted.size(), 1u);
    const PicturePoint next{NumberOf(markers[0], "cx"), NumberOf(markers[0], "cy")};
    EXPECT_NEAR(next.x, hub.x + c.east * scale, 0.06);
    EXPECT_NEAR(next.y, hub.y - c.north * scale, 0.06);
    const std::vector<PicturePoint> line = PathPoints(dotted[0]);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_DOUBLE_EQ(line[0].x, hub.x);
    EXPECT_DOUBLE_EQ(line[0].y, hub.y);
    EXPECT_DOUBLE_EQ(line[1].x, next.x);
    EXPECT_DOUBLE_EQ(line[1].y, next.y);
    EXPECT_EQ(AttributeOf(markers[0], "fill"), "") << "hollow: the layer's fill is none";
  }
}

// The planet ships are bound for: a ring in the colour of the first to arrive, and a tooltip of
// the arrivals, soonest first (equal ones in id order).
TEST_F(StarMapTest, InboundRingAndItsArrivals) {
  const auto bound = [](int id, std::int16_t owner, std::int16_t x, std::int16_t warp) {
    MapShip ship = Ship(id, owner, x, 2000, 90, warp);
    ship.record.destination = 4;  // East, 2100,2000
    return ship;
  };
  const std::string vessiri = " Vessiri PALE HERON TRANSPORT, 180kt, in ";
  const std::string quillan = " Quillan PALE HERON TRANSPORT, 180kt, in ";
  struct Case {
    const char* what;
    std::vector<MapShip> ships;
    std::int16_t firstRace;
    std::string arrivals;
  };
  const Case cases[] = {
      {"the soonest first, equal ones by id",
       {bound(3, kQuillan, 1900, 9), bound(5, kVessiri, 2019, 9), bound(9, kVessiri, 2050, 9),
        bound(11, kQuillan, 2000, 9)},
       kVessiri,
       "&#10;#005" + vessiri + "1 turn&#10;#009" + vessiri + "1 turn&#10;#011" + quillan +
           "2 turns&#10;#003" + quillan + "3 turns"},
      {"a ship parked there has arrived",
       {bound(5, kVessiri, 2019, 9), bound(8, kQuillan, 2100, 0)},
       kQuillan,
       "&#10;#008" + quillan + "0 turns&#10;#005" + vessiri + "1 turn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string svg = Map(c.ships);
    const std::string east = PlanetLine(svg, "004");
    EXPECT_TRUE(east.starts_with("<g><title>004 East" + c.arrivals + "</title><circle")) << east;
    const std::size_t ring = east.find("<circle", east.find("<circle") + 1);
    ASSERT_NE(ring, std::string::npos);
    EXPECT_EQ(AttributeOf(east.substr(ring), "fill"), "none");
    int firstId = 0;
    for (const MapShip& ship : c.ships) {
      if (ship.record.owner == c.firstRace && firstId == 0) firstId = ship.id;
    }
    EXPECT_EQ(AttributeOf(east.substr(ring), "stroke"),
              AttributeOf(ShipLinesOf(svg, firstId).group, "fill"));
    EXPECT_EQ(PlanetLine(svg, "002").find("<circle", PlanetLine(svg, "002").find("<circle") + 1),
              std::string::npos)
        << "no ring where no ship is bound";
  }
  // Twenty of them are listed, the soonest, and the rest counted.
  std::vector<MapShip> many;
  for (int i = 0; i < 23; ++i) {
    many.push_back(bound(100 + i, kQuillan, static_cast<std::int16_t>(1600 + 20 * i), 9));
  }
  const std::string east = PlanetLine(Map(many), "004");
  EXPECT_NE(east.find("#122 Quillan"), std::string::npos) << "the nearest";
  EXPECT_EQ(east.find("#100 Quillan"), std::string::npos) << "the farthest";
  EXPECT_NE(
      east.find("#102 Quillan PALE HERON TRANSPORT, 180kt, in 6 turns&#10;and 3 more</title>"),
      std::string::npos)
      << east;
}

// First seen this turn: a badge and "new this turn", counted in the title. Seen before on
// another heading: "turned from A to B since turn T", T the last earlier sighting.
TEST_F(StarMapTest, NewAndTurnedShips) {
  struct Case {
    const char* what;
    std::vector<TrackPoint> track;
    std::int16_t heading;
    bool isNew;
    std::string note;  // the tooltip's line after the listing entry, or empty
  };
  const Case cases[] = {
      {"never seen before", {}, 135, true, "new this turn"},
      {"seen only in this turn's file or later",
       {{25, 2000, 2000, 90}, {26, 2000, 2000, 90}},
       135,
       true,
       "new this turn"},
      {"turned since the turn before",
       {{24, 1950, 2000, 90}},
       135,
       false,
       "turned from 90 to 135 since turn 24"},
      {"the last sighting counts",
       {{23, 1950, 2000, 100}, {20, 1900, 2000, 90}},
       135,
       false,
       "turned from 100 to 135 since turn 23"},
      {"the same direction", {{24, 1950, 2000, 90}}, 450, false, ""},
      {"the same heading", {{24, 1950, 2000, 135}}, 135, false, ""},
      {"no heading then", {{24, 1950, 2000, -1}}, 135, false, ""},
      {"no heading now", {{24, 1950, 2000, 90}}, -1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapShip ship = Ship(7, kVessiri, 2000, 2000, c.heading, 9);
    ship.track = c.track;
    const std::string svg = Map({ship});
    const ShipLines lines = ShipLinesOf(svg, 7);
    const std::size_t entryEnd = lines.title.find("&#10;&#10;");
    if (c.note.empty()) {
      EXPECT_EQ(entryEnd, std::string::npos) << lines.title;
    } else {
      ASSERT_NE(entryEnd, std::string::npos);
      EXPECT_EQ(lines.title.substr(entryEnd + 10), c.note + "</title>");
    }
    EXPECT_EQ(lines.afterMarker.starts_with("<circle") &&
                  AttributeOf(lines.afterMarker, "fill") == "#ffffff",
              c.isNew)
        << "the badge";
    EXPECT_EQ(TextOf(LineStarting(svg, "<text x=\"48.0\" y=\"26.0\"")),
              std::string("Turn 25, player 7: 1 foreign ship, ") + (c.isNew ? "1" : "0") + " new");
  }
}

// ---- Labels ----

// The grid of FreeSpace finds what a test against every box taken finds: boxes of every size,
// some across many cells, some reaching out of the area or touching others' edges, taken and
// tested in turn.
TEST(FreeSpaceTest, SameAnswersAsATestAgainstEveryBox) {
  const Box area{10, 20, 310, 200};
  FreeSpace space(area);
  std::vector<Box> taken;
  const auto freeOfAll = [&](const Box& box) {
    return box.Inside(area) && std::none_of(taken.begin(), taken.end(),
                                            [&](const Box& other) { return other.Overlaps(box); });
  };
  std::uint32_t seed = 12345;
  const auto next = [&seed](int range) {
    seed = seed * 1103515245 + 12345;
    return static_cast<double>((seed >> 16) % static_cast<std::uint32_t>(range));
  };
  int frees = 0;
  for (int i = 0; i < 3000; ++i) {
    // Corners on a half-pixel lattice, so that edges often meet exactly; some boxes far larger
    // than a cell, some beyond the area.
    const double left = next(700) / 2 - 20;
    const double top = next(480) / 2 - 20;
    const double size = i % 50 == 0 ? 80 : 1 + next(40) / 2;
    const Box box{left, top, left + size, top + next(30) / 2 + 0.5};
    SCOPED_TRACE(i);
    const bool free = freeOfAll(box);
    ASSERT_EQ(space.IsFree(box), free);
    frees += free ? 1 : 0;
    if (free || i % 3 == 0) {
      space.Take(box);
      if (box.Overlaps(area)) taken.push_back(box);
    }
  }
  EXPECT_GT(frees, 100);  // the case tests both answers
  EXPECT_LT(frees, 2900);
  // Edges that touch do not overlap; a box beyond the area is never free.
  FreeSpace edges(area);
  edges.Take({50, 50, 60, 60});
  EXPECT_TRUE(edges.IsFree({60, 50, 70, 60}));
  EXPECT_TRUE(edges.IsFree({40, 40, 50, 50}));
  EXPECT_FALSE(edges.IsFree({59.5, 59.5, 70, 70}));
  EXPECT_FALSE(edges.IsFree({300, 100, 310.5, 110}));
  EXPECT_TRUE(edges.IsFree({300, 190, 310, 200}));
}

// Each spot's box is its label's box to the bit, though the spots work out their shared
// stretches once.
TEST(LabelSpotsTest, BoxesAreTheLabelsBoxes) {
  struct Case {
    const char* text;
    double x, y, clearance, fontSize;
  };
  const Case cases[] = {
      {"#044", 100, 50, 8, 10},
      {"317", 523.4, 611.7, 2.5, 8},
      {"#123 -12345,-32768", 48.05, 940.35, 7.8, 10},
      {"#7", -0.1, 1e6, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const LabelSpotList spots = LabelSpots(c.text, c.x, c.y, c.clearance, c.fontSize);
    for (std::size_t i = 0; i < spots.size(); ++i) {
      SCOPED_TRACE(i);
      const Box expected = LabelBox(spots[i], c.fontSize);
      const Box& box = spots.boxes[i];
      EXPECT_EQ(std::bit_cast<std::uint64_t>(box.left),
                std::bit_cast<std::uint64_t>(expected.left));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(box.top), std::bit_cast<std::uint64_t>(expected.top));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(box.right),
                std::bit_cast<std::uint64_t>(expected.right));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(box.bottom),
                std::bit_cast<std::uint64_t>(expected.bottom));
    }
  }
}

// Of the spots around a thing, the first free one is taken, and a label with no free spot is put
// inside the area over what lies there.
TEST(FreeSpaceTest, FirstFreeSpotThenFirstInside) {
  const Box area{0, 0, 200, 100};
  FreeSpace space(area);
  const auto spots = LabelSpots("#044", 100, 50, 8, 10);
  space.Take(BoxAround(100, 50, 8));
  space.Take(LabelBox(spots[0], 10));  // the spot to the right is taken
  EXPECT_EQ(space.TakeFirstFree(spots), 1u);
  EXPECT_EQ(space.TakeFirstFree(spots), 2u);
  // Near the left edge only the spots to the right stay inside.
  const auto atEdge = LabelSpots("#045", 5, 50, 4, 10);
  FreeSpace crowded(area);
  crowded.Take({0, 0, 200, 100});
  EXPECT_EQ(crowded.TakeFirstFree(atEdge), atEdge.size());
  EXPECT_EQ(crowded.TakeFirstFreeElseInside(atEdge), 0u);
  const auto nowhere = LabelSpots("#046", -50, -50, 4, 10);
  EXPECT_EQ(crowded.TakeFirstFreeElseInside(nowhere), 0u);
  // Near the right edge the first spot inside is the second, to the left.
  const auto atRightEdge = LabelSpots("#047", 195, 50, 4, 10);
  EXPECT_EQ(crowded.TakeFirstFreeElseInside(atRightEdge), 1u);
  // A free spot comes before any spot inside that overlaps.
  FreeSpace halfFull(area);
  halfFull.Take({0, 0, 100, 100});
  EXPECT_EQ(halfFull.TakeFirstFreeElseInside(LabelSpots("#048", 100, 50, 8, 10)), 0u);
  EXPECT_EQ(halfFull.TakeFirstFreeElseInside(LabelSpots("#049", 100, 50, 8, 10)), 4u);
}

// A label of the map as written: its text, where it sits and its font size.
struct WrittenLabel {
  std::string text;
  double x = 0, baseline = 0, fontSize = 0;
  Anchor anchor = Anchor::start;
  Box Area() const { return LabelBox({text, x, baseline, anchor}, fontSize); }
};

// The labels of the layer of ids and numbers, ships' first.
std::vector<WrittenLabel> LabelsOf(const std::string& svg) {
  const std::vector<std::string> lines = LinesOf(svg);
  auto line = std::find(lines.begin(), lines.end(), "<g pointer-events=\"none\">");
  EXPECT_NE(line, lines.end());
  std::vector<WrittenLabel> labels;
  double fontSize = 0;
  for (int depth = 0; line != lines.end(); ++line) {
    if (line->starts_with("<g")) {
      ++depth;
      if (const std::string size = AttributeOf(*line, "font-size"); !size.empty()) {
        fontSize = std::stod(size);
      }
    } else if (*line == "</g>" && --depth == 0) {
      break;
    } else if (line->starts_with("<text")) {
      const std::string anchor = AttributeOf(*line, "text-anchor");
      labels.push_back({TextOf(*line), NumberOf(*line, "x"), NumberOf(*line, "y"), fontSize,
                        anchor == "end"      ? Anchor::end
                        : anchor == "middle" ? Anchor::middle
                                             : Anchor::start});
    }
  }
  return labels;
}

// Ships' ids first, then planets' numbers, each where it overlaps no label, marker or dot placed
// before; in a crowd the planets' numbers give way, never a ship's id.
TEST_F(StarMapTest, LabelsTakeFreeSpots) {
  // The planets on a grid of 80 by 100 units, as the game lays them out.
  for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
    planets[static_cast<std::size_t>(n)].x = static_cast<std::int16_t>(1040 + (n - 1) % 25 * 80);
    planets[static_cast<std::size_t>(n)].y = static_cast<std::int16_t>(1050 + (n - 1) / 25 * 100);
  }
  // Planet 263 at 2000,2050; 264 east of it, 288 north.
  struct Case {
    const char* what;
    std::vector<MapShip> ships;
    bool crowded;  // some labels cannot find a free spot
  };
  std::vector<MapShip> crowd;
  for (int i = 0; i < 24; ++i) {
    crowd.push_back(Ship(10 + i, i % 2 ? kQuillan : kVessiri,
                         static_cast<std::int16_t>(1990 + i % 5 * 6),
                         static_cast<std::int16_t>(2040 + i / 5 * 6), 90, 9));
  }
  const Case cases[] = {
      {"ships apart", {Ship(1, kQuillan, 1300, 1300, 90, 9), Ship(2, kVessiri, 2600, 2600)}, false},
      {"a stationary ship on a planet, a ship beside it, planets all round",
       {Ship(455, kQuillan, 2000, 2050), Ship(12, kVessiri, 2020, 2050, 90, 8)},
       false},
      {"a crowd on planet 263", crowd, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string svg = Map(c.ships);
    const std::vector<WrittenLabel> labels = LabelsOf(svg);
    ASSERT_GE(labels.size(), c.ships.size());
    std::set<std::string> shipLabels;
    std::set<std::string> planetLabels;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      (i < c.ships.size() ? shipLabels : planetLabels).insert(labels[i].text);
      EXPECT_GE(labels[i].fontSize, 8) << labels[i].text;
    }
    for (const MapShip& ship : c.ships) {
      char id[8];
      std::snprintf(id, sizeof id, "#%03d", ship.id);
      EXPECT_EQ(shipLabels.count(id), 1u) << id << ": a ship's id is never left out";
    }
    // What a label must keep clear of: the markers and the dots.
    std::vector<Box> things;
    for (const MapShip& ship : c.ships) {
      const std::string marker = ShipLinesOf(svg, ship.id).marker;
      if (marker.starts_with("<path")) {  // the arrowhead's corners
        Box box = BoxAround(MarkerCentre(marker).x, MarkerCentre(marker).y, 0);
        for (const PicturePoint& p : PathPoints(marker)) {
          box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
                 std::max(box.bottom, p.y)};
        }
        things.push_back(box);
      } else {
        things.push_back(BoxAround(MarkerCentre(marker).x, MarkerCentre(marker).y, 4.5));
      }
    }
    for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
      const PicturePoint p = PlanetPoint(svg, ThreeDigits(n));
      things.push_back(BoxAround(p.x, p.y, 1.3));
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const bool shipLabel = i < c.ships.size();
      // In a crowd a ship's id may have to lie on something; a planet's number never does.
      if (c.crowded && shipLabel) continue;
      for (std::size_t j = 0; j < labels.size(); ++j) {
        if (j == i || (c.crowded && j < c.ships.size() && j < i)) continue;
        EXPECT_FALSE(labels[i].Area().Overlaps(labels[j].Area()))
            << labels[i].text << " on " << labels[j].text;
      }
      for (const Box& thing : things) {
        EXPECT_FALSE(labels[i].Area().Overlaps(thing)) << labels[i].text;
      }
    }
    if (c.crowded) {
      EXPECT_EQ(planetLabels.count("263"), 0u) << "under the crowd: left to its tooltip";
      EXPECT_NE(PlanetLine(svg, "263").find("<title>263"), std::string::npos);
      EXPECT_EQ(planetLabels.count("001"), 1u) << "far from the crowd";
      EXPECT_LT(planetLabels.size(), 500u);
    } else {
      // All but the number of a planet under a ship's marker, which no spot near it can show.
      for (int n = 1; n <= gamedata::kLastPlanet; ++n) {
        if (n == 263 && c.ships.size() == 2 && c.ships[0].id == 455) continue;
        EXPECT_EQ(planetLabels.count(ThreeDigits(n)), 1u) << n;
      }
    }
  }
}

}  // namespace
}  // namespace farwatcher::starmap
