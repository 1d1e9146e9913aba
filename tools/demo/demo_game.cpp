// farwatcher-demo-game DIR [--ships N] [--seed S]
//
// Writes a synthetic game for Farwatcher into DIR: the static files hullspec.dat, planet.nm,
// xyplan.dat and race.nm, and the turn files target7.dat and shipxy7.dat of player 7 (for the
// default game also those of the four turns before, in subdirectories; see below). Every
// name is made up here. The output depends only on the arguments: no clock, no system random
// source, one fixed pseudo-random generator.
//
// Static files (the same for every argument):
// - 11 races, player 7 being the "Ylvani"; 36 hull classes, class 36 with a comma in its name;
// - 500 planets with names built from syllables, one planet per cell of a 25 x 20 grid that
//   covers 1000..3000 on both axes, placed at random inside its cell. The planets at the ends
//   of the demo routes below are moved so that each route runs exactly along a compass
//   direction (N, E, S, W, or dx = dy for the diagonals).
//
// Default turn (no --ships), player 7, ships by id:
//     3  Ostmeran, parked on a planet at warp 0          -> origin and destination that planet
//     7  Vessiri, warp 9 heading 45 between two planets  -> origin --> destination
//    12  Brannock, warp 8 heading 90 (east)              -> origin --> destination
//    19  Tessaline, warp 7 heading 180, name "Tar, Feather" (a comma)
//    25  Ostmeran, warp 9 heading 270, name with double quotes
//    31  Marrowan, warp 6 heading 0, name with leading spaces
//    44  Corvathi, heading -1 in deep space at 10450,987 -> listed as "0450,0987", no planets
//    57  Lumenite, warp 4, heading -1, over a planet     -> origin only
//    63  Sable, warp 9 heading 135;  88 Pellucid, warp 8 heading 225;  101 Vessiri, warp 9
//        heading 315: the diagonal routes
//   120  Tessaline, warp 9 heading 300, bound for planet 138 as ship 7 is -> destination only;
//        7 arrives there first, in 1 turn, 120 in 2
//   133  Marrowan, warp 2 heading 0 just short of a planet, hull 150 (no name) -> destination only
//   150  Brannock, in the target file only (mass 0)   -> not listed
//   170  Corvathi, parked, mass 10400
//   212  Lumenite, in the position file only, over a planet -> blank name, "(Unknown Class)"
//   260  Sable, in the position file only, between planets -> blank name, no planets
//   401  Quillan, warp 9 heading 300 with nothing on its line -> no planets
//   455  Pellucid, parked, hull 36 "LARKSPUR ESCORT, MK II" (a comma in the hull)
//   5, 140, 333  the player's own ships (owner 7)       -> not listed
//   a target record for id 777, above 500              -> ignored by the program
// The target records are written in a mixed order; the listing comes out by ascending id.
//
// The default game is turn 25 of a game that the player has followed since turn 21: the turn
// files of turns 21 to 24 go into DIR/turn21 ... DIR/turn24 (the static files are the same for
// every turn). They are worked out backwards from turn 25: a ship stood, one turn earlier,
// where it was before it flew that turn's course, warp x warp along the heading its record
// showed then. Most ships kept their turn-25 course; these did not:
//     7  at warp 6 in turns 21 and 22, warp 9 from turn 23 on
//    12  flew north in turns 21 to 23 and turned east in turn 24
//    88  flew south in turns 21 and 22 and turned south-west in turn 23
//    63  flew east in turns 23 and 24 and turned south-east in turn 25 ("turned from 90")
//    44  and 57 show no heading (-1) but fly on: east, and north
// and the scanners missed some of them: 401 in turns 23 and 24 (seen in 21, 22 and 25 only),
// 63 in turns 21 and 22; 31, 133 and 260 are seen first in turn 25 (new this turn). Ship 290
// (Brannock, "Lost Tinker") is seen in turns 21 to 23 only.
//
// --ships N (0 to 500): instead, N foreign ships with random values (seeded by --seed, default
// 1) on ids spread over 1..500, every one listed: about one in ten only in the position file.
// That game has one turn only, in DIR.
//
// Prints nothing on success; on failure a message goes to standard error and the exit status
// is 1.

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kPlayer = 7;
constexpr int kPlanets = 500;
constexpr int kShipIds = 500;
constexpr int kGridColumns = 25;
constexpr int kCellWidth = 80;
constexpr int kCellHeight = 100;
constexpr int kMapOrigin = 1000;
constexpr std::uint64_t kStaticSeed = 0x5eedf00dcafe2024;

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A fault in the arguments: the message is followed by the usage line.
struct UsageFailure : Failure {
  using Failure::Failure;
};

// splitmix64: small, fixed and the same on every host.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }
  // A number from low to high, both included.
  int Between(int low, int high) {
    const auto span = static_cast<std::uint64_t>(high - low + 1);
    return low + static_cast<int>(Next() % span);
  }

 private:
  std::uint64_t state_;
};

// A file image: 16-bit little-endian signed numbers and fixed text fields, each put at its own
// byte offset. Text fields are filled to their width with `fill` (the game pads with spaces).
class ByteImage {
 public:
  explicit ByteImage(std::size_t size) : bytes_(size, '\0') {}

  void PutNumber(std::size_t offset, int value) {
    if (value < -32768 || value > 32767) {
      throw Failure("value out of the 16-bit range: " + std::to_string(value));
    }
    const auto bits = static_cast<std::uint16_t>(value);
    At(offset) = static_cast<char>(bits & 0xff);
    At(offset + 1) = static_cast<char>(bits >> 8);
  }

  void PutText(std::size_t offset, std::string_view text, std::size_t width, char fill = ' ') {
    if (text.size() > width) {
      throw Failure("text longer than its field: " + std::string(text));
    }
    for (std::size_t i = 0; i < width; ++i) {
      At(offset + i) = i < text.size() ? text[i] : fill;
    }
  }

  void WriteTo(const std::filesystem::path& path) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    file.close();
    if (!file) {
      throw Failure("cannot write " + path.string());
    }
  }

 private:
  char& At(std::size_t offset) {
    if (offset >= bytes_.size()) {
      throw Failure("write past the end of a record");
    }
    return bytes_[offset];
  }

  std::string bytes_;
};

// ---- Static data ----

struct Race {
  std::string_view fullName;   // 30 bytes
  std::string_view shortName;  // 20 bytes
  std::string_view adjective;  // 12 bytes
};

constexpr std::array<Race, 11> kRaces = {{
    {"The Quillan Concord", "The Quillans", "Quillan"},
    {"Ostmere Trade Republic", "The Ostmerans", "Ostmeran"},
    {"Holy Vessirate of Dun", "The Vessiri", "Vessiri"},
    {"The Brannock Hegemony", "The Brannocks", "Brannock"},
    {"Tessaline Free Worlds", "The Tessalines", "Tessaline"},
    {"Grand Duchy of Marrow", "The Marrowfolk", "Marrowan"},
    {"The Ylvane Expanse", "The Ylvani", "Ylvani"},
    {"Corvath Mining Combine", "The Corvathi", "Corvathi"},
    {"The Lumen Assembly", "The Lumenites", "Lumenite"},
    {"Sable Reach Clans", "The Sable Clans", "Sable"},
    {"The Pellucid Synod", "The Pellucids", "Pellucid"},
}};

constexpr std::array<std::string_view, 36> kHulls = {
    "SALT MOTH SCOUT",        "LOWTIDE FREIGHTER",
    "GLASSWING COURIER",      "IRONFERN CRUISER",
    "EMBERLOCK BATTLESHIP",   "QUILL CLASS FRIGATE",
    "MARROW BARGE",           "CINDER WASP ESCORT",
    "HOLLOW STAR CARRIER",    "PALE HERON TRANSPORT",
    "BRAMBLE MINELAYER",      "THISTLE DESTROYER",
    "VESPER LONG HAULER",     "COPPERGATE TENDER",
    "NIGHTJAR RAIDER",        "SLATE GIANT DREADNOUGHT",
    "ORCHARD COLONY SHIP",    "WILLOW SURVEY BOAT",
    "MIRE TOAD GUNBOAT",      "SILVERRUSH INTERCEPTOR",
    "KETTLE DRUM MONITOR",    "LANTERNFISH PATROL",
    "GRANITE HULK",           "DRIFTWOOD TUG",
    "STORMPETREL LANCER",     "ASHEN CROWN FLAGSHIP",
    "TALLOW CANDLE TANKER",   "WREN CLASS PICKET",
    "BARROW KEEP FORTRESS",   "FENLIGHT CORVETTE",
    "OXBOW ORE CARRIER",      "GOSSAMER SAILSHIP",
    "HALBERD STRIKE CRUISER", "MILLSTONE SUPERFREIGHTER",
    "CLOCKWORK DRONE",        "LARKSPUR ESCORT, MK II",
};

// 25 x 20 syllable pairs give the 500 planet names, all different.
constexpr std::array<std::string_view, 25> kNameHeads = {
    "Ab",  "Bel", "Cor", "Dun",  "Ess", "Fal", "Gor", "Hal", "Ith", "Jor", "Kel", "Lor", "Mar",
    "Nim", "Ost", "Pel", "Quor", "Ras", "Sul", "Tor", "Ul",  "Vay", "Wen", "Xan", "Yor"};
constexpr std::array<std::string_view, 20> kNameTails = {
    "adan", "bris", "cara", "dell",  "enor", "fane", "grim",  "hollow", "ira",  "joss",
    "kant", "lune", "moor", "nessa", "oth",  "pria", "quill", "rune",   "stad", "tis"};

std::string PlanetName(int planet) {
  const int index = planet - 1;
  return std::string(kNameHeads[static_cast<std::size_t>(index % 25)]) +
         std::string(kNameTails[static_cast<std::size_t>(index / 25)]);
}

struct Point {
  int x = 0;
  int y = 0;
};

// Index 1..500; one planet per grid cell, somewhere inside it.
using PlanetMap = std::array<Point, kPlanets + 1>;

PlanetMap ScatterPlanets() {
  Random random(kStaticSeed);
  PlanetMap planets{};
  for (int n = 1; n <= kPlanets; ++n) {
    const int column = (n - 1) % kGridColumns;
    const int row = (n - 1) / kGridColumns;
    planets[static_cast<std::size_t>(n)] = {
        kMapOrigin + column * kCellWidth + random.Between(10, 69),
        kMapOrigin + row * kCellHeight + random.Between(10, 89)};
  }
  return planets;
}

// ---- The default turn ----

// A ship flying from planet `from` to planet `to`. `to` is moved to `from` + step, so the route
// runs exactly along the heading; the ship stands at `from` + offset, on the route.
struct Route {
  int shipId;
  int owner;
  int hull;
  int warp;
  int heading;
  int from;
  int to;
  Point step;
  Point offset;
  int mass;
  std::string_view name;
};

// Each step keeps the moved planet inside its own grid cell: one cell over or up (80 or 100),
// or 90 both ways for the diagonals. No two routes share a planet.
constexpr std::array<Route, 8> kRoutes = {{
    {7, 3, 10, 9, 45, 112, 138, {90, 90}, {45, 45}, 180, "Pale Kestrel"},
    {12, 4, 2, 8, 90, 206, 207, {80, 0}, {40, 0}, 2450, "Brine Merchant"},
    {19, 5, 12, 7, 180, 340, 315, {0, -100}, {0, -50}, 820, "Tar, Feather"},
    {25, 2, 15, 9, 270, 59, 58, {-80, 0}, {-40, 0}, 410, "The \"Gull\""},
    {31, 6, 18, 6, 0, 268, 293, {0, 100}, {0, 50}, 95, "   Quiet Otter"},
    {63, 10, 33, 9, 135, 380, 356, {90, -90}, {45, -45}, 1290, "Grey Halberd"},
    {88, 11, 25, 8, 225, 445, 419, {-90, -90}, {-45, -45}, 610, "Storm Lark"},
    {101, 3, 26, 9, 315, 165, 189, {-90, 90}, {-45, 45}, 3010, "Crowned Ash"},
}};

struct Ship {
  int id = 0;
  int owner = 0;
  int warp = 0;
  Point at;
  int hull = 0;
  int heading = 0;
  std::string name;
  int mass = 0;          // 0: not in the position file
  bool inTarget = true;  // false: in the position file only
};

std::vector<Ship> DefaultShips(PlanetMap& planets) {
  std::vector<Ship> ships;
  for (const Route& route : kRoutes) {
    const Point from = planets[static_cast<std::size_t>(route.from)];
    planets[static_cast<std::size_t>(route.to)] = {from.x + route.step.x, from.y + route.step.y};
    ships.push_back({route.shipId,
                     route.owner,
                     route.warp,
                     {from.x + route.offset.x, from.y + route.offset.y},
                     route.hull,
                     route.heading,
                     std::string(route.name),
                     route.mass,
                     true});
  }
  const auto on = [&](int planet, int dx = 0, int dy = 0) {
    const Point p = planets[static_cast<std::size_t>(planet)];
    return Point{p.x + dx, p.y + dy};
  };
  // Parked and slow ships.
  ships.push_back({3, 2, 0, on(77), 4, -1, "Ashfall Wanderer", 260, true});
  ships.push_back({170, 8, 0, on(251), 34, 0, "Millstone Prime", 10400, true});
  ships.push_back({455, 11, 0, on(488), 36, 0, "Larkspur One", 150, true});
  ships.push_back({57, 9, 4, on(129), 7, -1, "Slow Barrow", 340, true});
  // 130.4 from planet 138 on the line of heading 300 (113 east and 65 south of it): a second
  // ship bound for 138, two turns away at warp 9.
  ships.push_back({120, 5, 9, on(138, 113, -65), 30, 300, "Fen Runner", 75, true});
  ships.push_back({133, 6, 2, on(23, 0, -5), 150, 0, "Dust Mote", 60, true});
  // Far out and off every line.
  ships.push_back({44, 8, 6, {10450, 987}, 13, -1, "Harbinger of Thistle", 3120, true});
  ships.push_back({401, 1, 9, on(232, 31, 17), 20, 300, "Quillan Drifter", 530, true});
  // Seen one way only.
  ships.push_back({150, 4, 5, on(310, 20, 20), 9, 120, "Ghost Freighter", 0, true});
  ships.push_back({212, 9, 0, on(301), 0, 0, "", 95, false});
  ships.push_back({260, 10, 0, on(177, 23, 41), 0, 0, "", 470, false});
  // The player's own.
  ships.push_back({5, kPlayer, 9, on(120, 12, 0), 5, 90, "Ylvane Pride", 900, true});
  ships.push_back({140, kPlayer, 0, on(121), 17, -1, "Ylvane Seedship", 1400, true});
  ships.push_back({333, kPlayer, 3, on(330, 0, 4), 1, 180, "Ylvane Eye", 30, true});
  ships.push_back({777, 3, 7, on(99), 21, 10, "Beyond Count", 0, true});
  return ships;
}

// ---- The random turn of --ships ----

std::vector<Ship> RandomShips(int count, std::uint64_t seed, const PlanetMap& planets) {
  Random random(seed);
  std::array<int, kShipIds> ids{};
  for (int i = 0; i < kShipIds; ++i) {
    ids[static_cast<std::size_t>(i)] = i + 1;
  }
  for (int i = kShipIds - 1; i > 0; --i) {  // Fisher-Yates
    std::swap(ids[static_cast<std::size_t>(i)],
              ids[static_cast<std::size_t>(random.Between(0, i))]);
  }
  std::sort(ids.begin(), ids.begin() + count);

  std::vector<Ship> ships;
  for (int i = 0; i < count; ++i) {
    Ship ship;
    ship.id = ids[static_cast<std::size_t>(i)];
    ship.owner = random.Between(1, 10);
    if (ship.owner >= kPlayer) {
      ++ship.owner;  // every race but the player's
    }
    ship.warp = random.Between(0, 9);
    ship.heading = random.Between(0, 9) == 0 ? -1 : random.Between(0, 359);
    ship.hull = random.Between(1, static_cast<int>(kHulls.size()));
    ship.mass = random.Between(20, 9000);
    if (random.Between(0, 3) == 0) {  // over a planet
      ship.at = planets[static_cast<std::size_t>(random.Between(1, kPlanets))];
    } else {
      ship.at = {random.Between(1000, 3000), random.Between(1000, 3000)};
    }
    ship.name = std::string(kNameHeads[static_cast<std::size_t>(random.Between(0, 24))]) +
                std::string(kNameTails[static_cast<std::size_t>(random.Between(0, 19))]) + " " +
                std::to_string(random.Between(1, 99));
    ship.inTarget = random.Between(0, 9) != 0;
    ships.push_back(ship);
  }
  return ships;
}

// ---- The files ----

void WriteStaticFiles(const std::filesystem::path& dir, const PlanetMap& planets) {
  // hullspec.dat: 60-byte records, the name in the first 30; the rest is made-up hull data.
  ByteImage hulls(60 * kHulls.size());
  Random data(kStaticSeed ^ 0x4855);
  for (std::size_t k = 0; k < kHulls.size(); ++k) {
    hulls.PutText(60 * k, kHulls[k], 30);
    for (std::size_t field = 0; field < 15; ++field) {
      hulls.PutNumber(60 * k + 30 + 2 * field, data.Between(0, 999));
    }
  }
  hulls.WriteTo(dir / "hullspec.dat");

  ByteImage names(20 * kPlanets);
  ByteImage places(6 * kPlanets);
  for (int n = 1; n <= kPlanets; ++n) {
    const auto record = static_cast<std::size_t>(n - 1);
    const Point p = planets[static_cast<std::size_t>(n)];
    names.PutText(20 * record, PlanetName(n), 20);
    places.PutNumber(6 * record, p.x);
    places.PutNumber(6 * record + 2, p.y);
    places.PutNumber(6 * record + 4, n % 13);
  }
  names.WriteTo(dir / "planet.nm");
  places.WriteTo(dir / "xyplan.dat");

  ByteImage races(682);
  for (std::size_t r = 0; r < kRaces.size(); ++r) {
    races.PutText(30 * r, kRaces[r].fullName, 30);
    races.PutText(330 + 20 * r, kRaces[r].shortName, 20);
    races.PutText(550 + 12 * r, kRaces[r].adjective, 12);
  }
  races.WriteTo(dir / "race.nm");
}

// The target records in the order given; shipxy<P>.dat holds every ship that has a mass.
void WriteTurnFiles(const std::filesystem::path& dir, const std::vector<Ship>& ships) {
  std::vector<const Ship*> targets;
  for (const Ship& ship : ships) {
    if (ship.inTarget) {
      targets.push_back(&ship);
    }
  }
  ByteImage target(2 + 34 * targets.size());
  target.PutNumber(0, static_cast<int>(targets.size()));
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const Ship& ship = *targets[k];
    const std::size_t at = 2 + 34 * k;
    target.PutNumber(at, ship.id);
    target.PutNumber(at + 2, ship.owner);
    target.PutNumber(at + 4, ship.warp);
    target.PutNumber(at + 6, ship.at.x);
    target.PutNumber(at + 8, ship.at.y);
    target.PutNumber(at + 10, ship.hull);
    target.PutNumber(at + 12, ship.heading);
    target.PutText(at + 14, ship.name, 20);
  }
  target.WriteTo(dir / ("target" + std::to_string(kPlayer) + ".dat"));

  ByteImage positions(8 * kShipIds);
  for (const Ship& ship : ships) {
    if (ship.mass <= 0 || ship.id < 1 || ship.id > kShipIds) {
      continue;
    }
    const auto at = 8 * static_cast<std::size_t>(ship.id - 1);
    positions.PutNumber(at, ship.at.x);
    positions.PutNumber(at + 2, ship.at.y);
    positions.PutNumber(at + 4, ship.owner);
    positions.PutNumber(at + 6, ship.mass);
  }
  positions.WriteTo(dir / ("shipxy" + std::to_string(kPlayer) + ".dat"));
}

// The target file lists ships in no particular order; a fixed shuffle shows that the listing
// sorts them.
void MixOrder(std::vector<Ship>& ships) {
  Random random(kStaticSeed ^ 0x0bde5);
  for (std::size_t i = ships.size(); i > 1; --i) {
    std::swap(ships[i - 1],
              ships[static_cast<std::size_t>(random.Between(0, static_cast<int>(i) - 1))]);
  }
}

// ---- The earlier turns of the default game ----

constexpr int kListedTurn = 25;
constexpr int kFirstTurn = 21;

// The sine and cosine of the headings that the demo's ships fly, in ten-thousandths: whole
// numbers, so that every host and maths library gives the same positions.
struct Direction {
  int heading;
  int sine;
  int cosine;
};
constexpr std::array<Direction, 12> kDirections = {{
    {0, 0, 10000},
    {10, 1736, 9848},
    {45, 7071, 7071},
    {90, 10000, 0},
    {120, 8660, -5000},
    {135, 7071, -7071},
    {180, 0, -10000},
    {225, -7071, -7071},
    {270, -10000, 0},
    {300, -8660, 5000},
    {315, -7071, 7071},
    {360, 0, 10000},
}};

// value / 10000, the half rounded away from zero.
int TenThousandths(int value) { return (value + (value < 0 ? -5000 : 5000)) / 10000; }

// What a ship moves in one turn: warp x warp along the heading (+y is north, heading 0, and +x
// east, heading 90), rounded to whole positions.
Point Step(int warp, int heading) {
  for (const Direction& direction : kDirections) {
    if (direction.heading == heading) {
      const int distance = warp * warp;
      return {TenThousandths(distance * direction.sine),
              TenThousandths(distance * direction.cosine)};
    }
  }
  throw Failure("no direction for heading " + std::to_string(heading));
}

// A course flown before turn 25 other than the ship's turn-25 one: in turns `first` to `last`
// (both included) the target record showed `warp` and `heading`, and the ship flew it to the
// next turn.
struct EarlierCourse {
  int shipId;
  int first;
  int last;
  int warp;
  int heading;
};
constexpr std::array<EarlierCourse, 4> kEarlierCourses = {{
    {7, 21, 22, 6, 45},
    {12, 21, 23, 8, 0},
    {88, 21, 22, 8, 180},
    {63, 23, 24, 9, 90},
}};

// The direction flown by a ship whose records show no heading.
struct HiddenHeading {
  int shipId;
  int heading;
};
constexpr std::array<HiddenHeading, 2> kHiddenHeadings = {{{44, 90}, {57, 0}}};

// Turns in which the scanners did not see a ship: it is in neither turn file.
struct Unseen {
  int shipId;
  int first;
  int last;
};
constexpr std::array<Unseen, 5> kUnseen = {
    {{401, 23, 24}, {63, 21, 22}, {31, 21, 24}, {133, 21, 24}, {260, 21, 24}}};

// A ship that the scanners lost after turn 23: as it stood in turn 23.
Ship LostShip(const PlanetMap& planets) {
  const Point near = planets[250];
  return {290, 4, 5, {near.x + 12, near.y + 30}, 24, 135, "Lost Tinker", 140, true};
}
constexpr int kLostShipLastTurn = 23;

std::filesystem::path TurnDirectory(const std::filesystem::path& dir, int turn) {
  return dir / ("turn" + std::to_string(turn));
}

// The ships of turn `turn` from those of the turn after it (in the same order): each stood where
// it was before it flew the course it showed in `turn`.
std::vector<Ship> TurnBefore(const std::vector<Ship>& next, int turn) {
  std::vector<Ship> ships = next;
  for (Ship& ship : ships) {
    for (const EarlierCourse& course : kEarlierCourses) {
      if (course.shipId == ship.id && turn >= course.first && turn <= course.last) {
        ship.warp = course.warp;
        ship.heading = course.heading;
      }
    }
    int flown = ship.heading;
    for (const HiddenHeading& hidden : kHiddenHeadings) {
      if (hidden.shipId == ship.id) flown = hidden.heading;
    }
    if (ship.warp == 0) continue;  // parked: it stood where it stands
    if (flown < 0) throw Failure("ship " + std::to_string(ship.id) + " flies no known heading");
    const Point step = Step(ship.warp, flown);
    ship.at = {ship.at.x - step.x, ship.at.y - step.y};
  }
  return ships;
}

bool SeenIn(const Ship& ship, int turn) {
  return std::none_of(kUnseen.begin(), kUnseen.end(), [&](const Unseen& unseen) {
    return unseen.shipId == ship.id && turn >= unseen.first && turn <= unseen.last;
  });
}

// Turns 24 down to 21, each from the one after it; the ships of turn 25 are `listed`.
void WriteEarlierTurns(const std::filesystem::path& dir, const std::vector<Ship>& listed,
                       const PlanetMap& planets) {
  std::vector<Ship> ships = listed;
  for (int turn = kListedTurn - 1; turn >= kFirstTurn; --turn) {
    ships = TurnBefore(ships, turn);
    if (turn == kLostShipLastTurn) ships.push_back(LostShip(planets));
    std::vector<Ship> seen;
    std::copy_if(ships.begin(), ships.end(), std::back_inserter(seen),
                 [&](const Ship& ship) { return SeenIn(ship, turn); });
    const std::filesystem::path turnDir = TurnDirectory(dir, turn);
    std::error_code error;
    std::filesystem::create_directories(turnDir, error);
    if (error) throw Failure("cannot create " + turnDir.string() + ": " + error.message());
    WriteTurnFiles(turnDir, seen);
  }
}

// ---- Arguments ----

struct Arguments {
  std::filesystem::path dir;
  std::optional<int> ships;
  std::uint64_t seed = 1;
};

constexpr std::string_view kUsage = "usage: farwatcher-demo-game DIR [--ships N] [--seed S]";

std::uint64_t ParseNumber(std::string_view option, std::string_view text, std::uint64_t limit) {
  if (text.empty() || text.size() > 20 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw UsageFailure(std::string(option) + " needs a number, not \"" + std::string(text) + "\"");
  }
  std::uint64_t value = 0;
  for (char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (limit - digit) / 10) {
      throw UsageFailure(std::string(option) + " " + std::string(text) + " is too large");
    }
    value = value * 10 + digit;
  }
  return value;
}

Arguments ParseArguments(int argc, char** argv) {
  Arguments arguments;
  bool haveDir = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--ships" || argument == "--seed") {
      if (i + 1 >= argc) {
        throw UsageFailure(std::string(argument) + " needs a value");
      }
      const std::string_view value = argv[++i];
      if (argument == "--ships") {
        arguments.ships = static_cast<int>(ParseNumber(argument, value, kShipIds));
      } else {
        arguments.seed = ParseNumber(argument, value, UINT64_MAX);
      }
    } else if (!argument.empty() && argument[0] == '-') {
      throw UsageFailure("unknown option " + std::string(argument));
    } else if (haveDir) {
      throw UsageFailure("more than one directory given");
    } else {
      arguments.dir = argument;
      haveDir = true;
    }
  }
  if (!haveDir) {
    throw UsageFailure("no directory given");
  }
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Arguments arguments = ParseArguments(argc, argv);
    std::error_code error;
    std::filesystem::create_directories(arguments.dir, error);
    if (error) {
      throw Failure("cannot create " + arguments.dir.string() + ": " + error.message());
    }
    PlanetMap planets = ScatterPlanets();
    std::vector<Ship> ships;
    if (arguments.ships) {
      ships = RandomShips(*arguments.ships, arguments.seed, planets);
    } else {
      ships = DefaultShips(planets);
      MixOrder(ships);
    }
    WriteStaticFiles(arguments.dir, planets);
    WriteTurnFiles(arguments.dir, ships);
    if (!arguments.ships) WriteEarlierTurns(arguments.dir, ships, planets);
    return 0;
  } catch (const UsageFailure& failure) {
    std::cerr << "farwatcher-demo-game: " << failure.what() << '\n' << kUsage << '\n';
    return 1;
  } catch (const std::exception& failure) {
    std::cerr << "farwatcher-demo-game: " << failure.what() << '\n';
    return 1;
  }
}
