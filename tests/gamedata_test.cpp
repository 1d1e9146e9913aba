/*
 * These tests write small binary game files into a fresh directory, run the loaders on them and
 * compare each table entry with values worked out from the same formulas that built the files.
 * Builders place every record at its byte offset, and the tests then cut or extend the bytes to
 * reach the edges: empty, short, overlong and split inside a record. The loaders of hull, planet
 * and race files are given a free channel and must leave it free. The two turn-file loaders
 * instead work on channels that the test has opened, and they run in a fixed order on one shared
 * ship table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/static_tables.h"
#include "gamedata/tables.h"
#include "gamedata/turn_files.h"
#include "io/files.h"
#include "io/host_file_system.h"
#include "support/game_bytes.h"
#include "support/temp_dir.h"

namespace farwatcher::gamedata {
namespace {

// The channels the tests give the loaders, as a run gives them.
constexpr int kHullNamesChannel = 1;
// Planet names share channel 5 with the race names, which works only because each loader gives its
// channel back when it is done.
constexpr PlanetFileChannels kPlanetChannels{.names = 5, .positions = 6};
constexpr int kRaceNamesChannel = 5;
constexpr int kTargetChannel = 1;
constexpr int kShipPositionChannel = 2;

using farwatcher::testing::FileImage;
using farwatcher::testing::Padded;

// `number` in decimal, with leading zeros up to `width` digits.
std::string Digits(int number, std::size_t width = 1) {
  // The padding goes in front of the whole text, so a width suits only numbers that are not
  // negative: 7 at width 4 gives "0007", but -3 would give "00-3". A number longer than the width
  // is not cut.
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// Keeps all N bytes, zeros included, so a comparison also sees how the end of a field was filled.
template <std::size_t N>
std::string FieldBytes(const std::array<char, N>& field) {
  return std::string(field.begin(), field.end());
}

// The files are real files in a fresh directory, read through the program's file layer.
class GameDataTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so files_ goes before the host_ it refers to, and both
  // go before the directory. Keep this order when adding members.
  farwatcher::testing::ScopedTempDir dir_;
  std::unique_ptr<io::HostFileSystem> host_ = io::MakeHostFileSystem();
  io::Files files_{*host_};

  // The probe file must exist before ExpectChannelsFree runs, or a missing file would look like a
  // busy channel.
  void SetUp() override { Write("probe.dat", "x"); }

  // Writes by full path, while the tests open files by bare name, so bare names have to resolve
  // inside the same directory.
  void Write(const char* name, const std::string& bytes) {
    farwatcher::testing::WriteFileBytes(dir_.Path() / name, bytes);
  }
  // A loader of the static files leaves its channel free: opening it again must succeed.
  void ExpectChannelsFree() {
    // These are the channels of the hull, race and planet loaders. Channel 2 is absent because the
    // test itself opens and closes it for the ship positions.
    for (int channel : {1, 5, 6}) {
      SCOPED_TRACE(::testing::Message() << "channel " << channel);
      EXPECT_NO_THROW(files_.OpenByteFile(channel, "probe.dat"));
      files_.CloseFile(channel);
    }
  }
};

// ---- hullspec.dat -------------------------------------------------------------------------

// Name k is nine characters and 21 spaces; the second half of each record is not a name and
// holds no spaces, so a read of the wrong bytes shows.
std::string HullName(int k) { return Padded("HULL-" + Digits(k, 4), 30); }

// Each record takes 60 bytes with the name in its first 30, so record 2 starts at byte 60 and the
// '#' fill remains in bytes 90 to 119.
std::string HullFile(int records) {
  FileImage image(static_cast<std::size_t>(60 * records), '#');
  for (int k = 1; k <= records; ++k) {
    image.Bytes(static_cast<std::size_t>(60 * (k - 1)), HullName(k));
  }
  return image.Data();
}

TEST_F(GameDataTest, HullNamesFollowTheFileSize) {
  struct Case {
    std::size_t size;
    int names;
    std::size_t lastNameBytes;  // bytes of the last name inside the file; the rest are zero
  };
  // A name counts as soon as one of its bytes is in the file. At 550 bytes, nine records fill 540
  // and ten bytes of name 10 remain, followed by 20 zeros; at 570 that name is whole although its
  // record is not. 12300 bytes hold 205 records, yet the count stays at 200.
  const Case cases[] = {
      {0, 0, 0},     {30, 1, 30},      {540, 9, 30},     {550, 10, 10},    {570, 10, 30},
      {600, 10, 30}, {12000, 200, 30}, {12030, 200, 30}, {12300, 200, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " bytes");
    std::string bytes = HullFile(210);
    // The 210 records make 12600 bytes, more than any size in the cases, so this only ever
    // shortens the file.
    bytes.resize(c.size);
    Write("hullspec.dat", bytes);

    HullNameTable table;
    LoadHullNames(files_, kHullNamesChannel, table);

    // Entry 0 belongs to no record and has its fixed text even when the file is empty.
    EXPECT_EQ(table[0], "(Unknown Class)");
    for (int k = 1; k <= kLastHull; ++k) {
      // Past the last name the entry must be empty, with a size of 0, and not 30 zero bytes. With
      // a count of 0 neither condition below holds, so every entry is expected to be empty.
      std::string expected;
      if (k < c.names) expected = HullName(k);
      if (k == c.names) {
        expected = HullName(k).substr(0, c.lastNameBytes);
        expected.resize(30, '\0');
      }
      EXPECT_EQ(table[static_cast<std::size_t>(k)], expected) << "hull " << k;
    }
    ExpectChannelsFree();
  }
}

// A name in the table is its bytes and their count, zero bytes included; one replaced by a shorter
// one shows none of the longer one's bytes; a text that the field cannot hold is refused.
TEST(HullNameTextTest, KeepsEveryByteUpToItsSize) {
  HullNameText name;
  EXPECT_EQ(name, "");
  // The explicit length of 10 keeps the zero byte after the nine letters; without it the string
  // would end there. With the 20 further bytes the text is exactly 30 long, the most the field
  // takes.
  const std::string full = std::string("TRANSPORT\0", 10) + std::string(20, 'x');
  name = full;
  EXPECT_EQ(name.size(), 30U);
  EXPECT_EQ(name, full);
  name = "SCOUT";
  EXPECT_EQ(std::string_view(name), "SCOUT");
  // One byte over the limit throws, and the check after it shows that the refused assignment left
  // the earlier name whole.
  EXPECT_THROW(name = std::string(31, 'y'), std::length_error);
  EXPECT_EQ(name, "SCOUT");
}

// ---- planet.nm and xyplan.dat -------------------------------------------------------------

std::string PlanetName(int n) { return Padded("Planet " + Digits(n), 20); }
// Planet 1 is set apart to get -1, where the formula would give -2490. The others run from -2480
// for planet 2 through 0 for planet 250 to 2500 for planet 500, all within 16 bits.
int PlanetX(int n) { return n == 1 ? -1 : 10 * n - 2500; }  // negative and positive
// Runs from 32707 down to 2767, so y stays positive and within a signed 16-bit number.
int PlanetY(int n) { return 32767 - 60 * n; }

std::string PlanetNameFile() {
  FileImage image(10000);
  for (int n = 1; n <= 500; ++n) image.Bytes(static_cast<std::size_t>(20 * (n - 1)), PlanetName(n));
  return image.Data();
}

std::string PlanetPositionFile() {
  FileImage image(3000);
  for (int n = 1; n <= 500; ++n) {
    const auto at = static_cast<std::size_t>(6 * (n - 1));
    // The third number of each 6-byte record is filler. 0x7777 is 30583, which is no planet's x or
    // y, so a read at the wrong offset cannot match by chance.
    image.Int16(at, PlanetX(n)).Int16(at + 2, PlanetY(n)).Int16(at + 4, 0x7777);
  }
  return image.Data();
}

TEST_F(GameDataTest, PlanetsTakeNameAndPositionOfTheirRecord) {
  struct Case {
    std::size_t nameBytes, positionBytes;
    std::string name500;
    int x500, y500;
  };
  // A name that the file does not reach is expected as zero bytes, not as the spaces that pad a
  // real name.
  const std::string zeros(20, '\0');
  // Full files, files one record short, and files cut inside planet 500's record.
  const Case cases[] = {
      {10000, 3000, PlanetName(500), PlanetX(500), PlanetY(500)},
      {9980, 2994, zeros, 0, 0},
      {9990, 2996, PlanetName(500).substr(0, 10) + std::string(10, '\0'), PlanetX(500), 0},
  };
  // In the last case 9990 bytes end ten bytes into name 500, just after the text "Planet 500", so
  // its padding turns to zeros. The 2996 position bytes end after its x, which starts at 2994, so
  // x is read and y stays 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.nameBytes << " and " << c.positionBytes << " bytes");
    Write("planet.nm", PlanetNameFile().substr(0, c.nameBytes));
    Write("xyplan.dat", PlanetPositionFile().substr(0, c.positionBytes));

    // A new zeroed table for each case; one kept from the full files would still hold planet 500
    // and hide what the short files leave out.
    PlanetTable table{};
    LoadPlanets(files_, kPlanetChannels, table);

    EXPECT_EQ(FieldBytes(table[0].name), zeros);
    EXPECT_EQ(table[0].x, 0);
    EXPECT_EQ(table[0].y, 0);
    // Stops before the last planet, since the shortened files cut into that record alone.
    for (int n = 1; n < kLastPlanet; ++n) {
      SCOPED_TRACE(::testing::Message() << "planet " << n);
      const PlanetRecord& planet = table[static_cast<std::size_t>(n)];
      EXPECT_EQ(FieldBytes(planet.name), PlanetName(n));
      EXPECT_EQ(planet.x, PlanetX(n));
      EXPECT_EQ(planet.y, PlanetY(n));
    }
    EXPECT_EQ(FieldBytes(table[500].name), c.name500);
    EXPECT_EQ(table[500].x, c.x500);
    EXPECT_EQ(table[500].y, c.y500);
    ExpectChannelsFree();
  }
  EXPECT_EQ(PlanetX(1), -1);  // the fixture holds 0xFF 0xFF there
}

// ---- race.nm ------------------------------------------------------------------------------

std::string FullName(int r) { return Padded("The Full Name Of Race " + Digits(r), 30); }
std::string ShortName(int r) { return Padded("Short " + Digits(r), 20); }
std::string Adjective(int r) { return Padded("Adj" + Digits(r), 12); }

// The file holds three blocks of eleven fields, not eleven records: full names from byte 0, short
// names from 11 x 30 = 330, adjectives from 330 + 11 x 20 = 550, ending at 682. Race 2's adjective
// is therefore at 562.
TEST_F(GameDataTest, RacesAreReadInThreeBlocks) {
  FileImage image(682);
  for (int r = 1; r <= 11; ++r) {
    image.Bytes(static_cast<std::size_t>(30 * (r - 1)), FullName(r))
        .Bytes(static_cast<std::size_t>(330 + 20 * (r - 1)), ShortName(r))
        .Bytes(static_cast<std::size_t>(550 + 12 * (r - 1)), Adjective(r));
  }
  struct Case {
    std::size_t size;
    int adjectives;  // races whose adjective lies inside the file
  };
  // 550 bytes end exactly where the adjectives begin, so all of them stay zero while both name
  // blocks are whole. The 118 extra bytes at 800 must change nothing.
  const Case cases[] = {{682, 11}, {550, 0}, {800, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " bytes");
    // Each case resizes a copy. Shrinking the shared image to 550 would lose the adjectives that
    // the 800-byte case expects.
    FileImage sized = image;
    sized.Resize(c.size);
    Write("race.nm", sized.Data());

    RaceTable table{};
    LoadRaces(files_, kRaceNamesChannel, table);

    EXPECT_EQ(FieldBytes(table[0].fullName), std::string(30, '\0'));
    EXPECT_EQ(FieldBytes(table[0].shortName), std::string(20, '\0'));
    EXPECT_EQ(FieldBytes(table[0].adjective), std::string(12, '\0'));
    for (int r = 1; r <= kLastRace; ++r) {
      SCOPED_TRACE(::testing::Message() << "race " << r);
      const RaceRecord& race = table[static_cast<std::size_t>(r)];
      EXPECT_EQ(FieldBytes(race.fullName), FullName(r));
      EXPECT_EQ(FieldBytes(race.shortName), ShortName(r));
      EXPECT_EQ(FieldBytes(race.adjective),
                r <= c.adjectives ? Adjective(r) : std::string(12, '\0'));
    }
    ExpectChannelsFree();
  }
}

// ---- target<P>.dat and shipxy<P>.dat ------------------------------------------------------

struct Target {
  // The id has no field in ShipRecord; it selects the table entry that the other values go to.
  int id, owner, warp, x, y, hull, heading;
  std::string name;  // 20 bytes
};

// A target file of `size` bytes (at least what the records need) with the count at offset 0
// and each record at its true offset 2 + 34 x (k - 1).
std::string TargetFile(int count, const std::map<int, Target>& records, std::size_t size = 0) {
  // Grows to the end of the highest record given: 36 bytes for record 1, 34002 for record 1000.
  std::size_t needed = 2;
  for (const auto& [k, t] : records)
    needed = std::max(needed, static_cast<std::size_t>(2 + 34 * k));
  FileImage image(std::max(size, needed));
  // The count is written as given, whatever the number of records, so that cases can make the two
  // disagree.
  image.Int16(0, count);
  for (const auto& [k, t] : records) {
    // Seven 16-bit numbers and a 20-byte name make 34 bytes. Record 965 starts at 2 + 34 x 964 =
    // 32778, more than a signed 16-bit offset can hold.
    const auto at = static_cast<std::size_t>(2 + 34 * (k - 1));
    image.Int16(at, t.id)
        .Int16(at + 2, t.owner)
        .Int16(at + 4, t.warp)
        .Int16(at + 6, t.x)
        .Int16(at + 8, t.y)
        .Int16(at + 10, t.hull)
        .Int16(at + 12, t.heading)
        .Bytes(at + 14, t.name);
  }
  return image.Data();
}

struct Position {
  int x, y, owner, mass;
};

// A position file of `size` bytes with ship i's record at offset 8 x (i - 1).
std::string PositionFile(const std::map<int, Position>& records, std::size_t size = 4000) {
  // Built at the full 500 x 8 bytes and cut afterwards, so a case may give a record that the final
  // size drops: 3992 bytes end just before ship 500.
  FileImage image(4000);
  for (const auto& [i, p] : records) {
    const auto at = static_cast<std::size_t>(8 * (i - 1));
    image.Int16(at, p.x).Int16(at + 2, p.y).Int16(at + 4, p.owner).Int16(at + 6, p.mass);
  }
  image.Resize(size);
  return image.Data();
}

// A ship record as one line, so that a mismatch shows every field.
std::string Describe(const ShipRecord& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name;
  for (char c : s.name) {
    // Where char is signed, a byte such as 0xFF would be negative and the shift below would index
    // before the digits. As an unsigned value it prints as \xFF.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      name += c;
    } else {
      name += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return "owner " + Digits(s.owner) + " warp " + Digits(s.warp) + " x " + Digits(s.x) + " y " +
         Digits(s.y) + " hull " + Digits(s.hull) + " heading " + Digits(s.heading) + " mass " +
         Digits(s.mass) + " destination " + Digits(s.destination) + " origin " + Digits(s.origin) +
         " name '" + name + "'";
}

// Gives the record expected from a target, with mass 0 unless a position record supplies one. The
// name needs at least as many bytes as the field, since at() throws on a shorter one.
ShipRecord Ship(const Target& t, int mass = 0) {
  ShipRecord s;
  s.owner = static_cast<std::int16_t>(t.owner);
  s.warp = static_cast<std::int16_t>(t.warp);
  s.x = static_cast<std::int16_t>(t.x);
  s.y = static_cast<std::int16_t>(t.y);
  s.hull = static_cast<std::int16_t>(t.hull);
  s.heading = static_cast<std::int16_t>(t.heading);
  s.mass = static_cast<std::int16_t>(mass);
  for (std::size_t i = 0; i < s.name.size(); ++i) s.name[i] = t.name.at(i);
  return s;
}

struct TurnCase {
  const char* what;
  std::string targetFile;
  std::string positionFile;
  std::map<int, ShipRecord> ships;  // every other id stays all zero
};

const std::string kNameA = Padded("Star Hopper", 20);
// Holds a zero and a 0xFF byte inside the name, which shows that names are copied by length and
// not up to the first zero. The literal is ten bytes long.
const std::string kNameB = std::string("Odd\0\xFF name", 10) + std::string(10, '\0');
const Target kTargetA{7, 3, 9, 1500, 1600, 15, 45, kNameA};
// Shares id 7 with kTargetA, so that both can compete for one table entry.
const Target kTargetB{7, 4, 2, 100, 200, 61, 270, kNameB};

TEST_F(GameDataTest, TurnFilesFillTheShipTable) {
  // Works on its own copy, so the shared targets stay unchanged; owner, warp, hull, heading and
  // name carry over.
  auto at = [](Target t, int id, int x, int y) {
    t.id = id;
    t.x = x;
    t.y = y;
    return t;
  };
  const std::string noPositions = PositionFile({});
  // The two files differ in what they accept: a target record needs only x above 0, a position
  // record needs both x and y above 0. Records are limited by the count and by the file's end,
  // whichever comes first; a count of 32767 would need 1114080 bytes, while that case has 34002.
  const std::vector<TurnCase> cases = {
      {"empty files", "", "", {}},
      {"count 0 with a record behind it", TargetFile(0, {{1, kTargetA}}), noPositions, {}},
      {"negative count with a record behind it", TargetFile(-1, {{1, kTargetA}}), noPositions, {}},
      {"count of -32768", TargetFile(-32768, {{1, kTargetA}}), noPositions, {}},
      {"one record", TargetFile(1, {{1, kTargetA}}), noPositions, {{7, Ship(kTargetA)}}},
      {"count beyond the records",
       TargetFile(3, {{1, kTargetA}}),
       noPositions,
       {{7, Ship(kTargetA)}}},
      {"count below the records",
       TargetFile(1, {{1, kTargetA}, {2, at(kTargetB, 8, 5, 5)}}),
       noPositions,
       {{7, Ship(kTargetA)}}},
      {"the later of two ids wins",
       TargetFile(2, {{1, kTargetA}, {2, kTargetB}}),
       noPositions,
       {{7, Ship(kTargetB)}}},
      {"x of 0 or less is skipped",
       TargetFile(2, {{1, at(kTargetA, 7, 0, 5)}, {2, at(kTargetA, 8, -4, 5)}}),
       noPositions,
       {}},
      {"y of 0 or less is taken",
       TargetFile(2, {{1, at(kTargetA, 7, 5, 0)}, {2, at(kTargetA, 8, 5, -4)}}),
       noPositions,
       {{7, Ship(at(kTargetA, 7, 5, 0))}, {8, Ship(at(kTargetA, 8, 5, -4))}}},
      {"ids outside 1 to 500 are skipped",
       TargetFile(6, {{1, at(kTargetA, 0, 5, 5)},
                      {2, at(kTargetA, -3, 5, 5)},
                      {3, at(kTargetA, 501, 5, 5)},
                      {4, at(kTargetA, 32767, 5, 5)},
                      {5, at(kTargetA, 1, 5, 5)},
                      {6, at(kTargetA, 500, 5, 5)}}),
       noPositions,
       {{1, Ship(at(kTargetA, 1, 5, 5))}, {500, Ship(at(kTargetA, 500, 5, 5))}}},
      {"heading -1 is kept",
       TargetFile(1, {{1, at(Target{9, 2, 4, 0, 0, 3, -1, kNameA}, 9, 8, 8)}}),
       noPositions,
       {{9, Ship(Target{9, 2, 4, 8, 8, 3, -1, kNameA})}}},
      // Records 965 on lie past byte 32767; each is read at its own position.
      {"a count of 1000",
       TargetFile(1000, {{1, at(kTargetA, 1, 5, 5)},
                         {964, at(kTargetA, 964 - 900, 5, 5)},
                         {965, at(kTargetA, 965 - 900, 5, 5)},
                         {1000, at(kTargetB, 100, 6, 6)}}),
       noPositions,
       {{1, Ship(at(kTargetA, 1, 5, 5))},
        {64, Ship(at(kTargetA, 64, 5, 5))},
        {65, Ship(at(kTargetA, 65, 5, 5))},
        {100, Ship(at(kTargetB, 100, 6, 6))}}},
      {"the largest count, records beyond the file",
       TargetFile(32767, {{1000, at(kTargetB, 100, 6, 6)}}),
       noPositions,
       {{100, Ship(at(kTargetB, 100, 6, 6))}}},
      {"a ship seen only in the position file",
       "",
       PositionFile({{12, {300, 400, 5, 120}}}),
       {{12, Ship(Target{12, 5, 0, 300, 400, 0, 0, std::string(20, '\0')}, 120)}}},
      {"position file replaces owner and position",
       TargetFile(1, {{1, kTargetA}}),
       PositionFile({{7, {1510, 1620, 6, 80}}}),
       {{7, Ship(Target{7, 6, 9, 1510, 1620, 15, 45, kNameA}, 80)}}},
      {"position records need positive x and y",
       TargetFile(1, {{1, kTargetA}}),
       PositionFile({{7, {1510, 0, 6, 80}},
                     {8, {0, 20, 6, 80}},
                     {9, {-5, 20, 6, 80}},
                     {10, {5, -20, 6, 80}},
                     {1, {1, 1, 1, 1}},
                     {500, {32767, 32767, 11, 32767}}}),
       {{7, Ship(kTargetA)},
        {1, Ship(Target{1, 1, 0, 1, 1, 0, 0, std::string(20, '\0')}, 1)},
        {500, Ship(Target{500, 11, 0, 32767, 32767, 0, 0, std::string(20, '\0')}, 32767)}}},
      {"a short position file leaves the missing ships alone",
       TargetFile(1, {{1, at(kTargetA, 500, 5, 5)}}),
       PositionFile({{499, {1, 2, 3, 4}}, {500, {9, 9, 9, 9}}}, 3992),
       {{499, Ship(Target{499, 3, 0, 1, 2, 0, 0, std::string(20, '\0')}, 4)},
        {500, Ship(at(kTargetA, 500, 5, 5))}}},
  };

  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.what);
    Write("target1.dat", c.targetFile);
    Write("shipxy1.dat", c.positionFile);
    // LoadTargets and LoadShipPositions read channels that are already open, and the channels are
    // closed below so that the next case can rewrite and reopen the files.
    files_.OpenByteFile(kTargetChannel, "target1.dat");
    files_.OpenByteFile(kShipPositionChannel, "shipxy1.dat");

    ShipTable table{};
    LoadTargets(files_, kTargetChannel, table);
    // Must follow LoadTargets, because its owner, x and y replace those of the target. Ship 7 goes
    // from owner 3 at 1500, 1600 to owner 6 at 1510, 1620 with mass 80; the other order would
    // bring back the target's values.
    LoadShipPositions(files_, kShipPositionChannel, table);
    files_.CloseFile(kTargetChannel);
    files_.CloseFile(kShipPositionChannel);

    // Goes through the whole table, entry 0 included, so a record stored under a wrong id fails as
    // well as a missing one.
    for (int id = 0; id <= kLastShip; ++id) {
      const auto found = c.ships.find(id);
      const ShipRecord expected = found == c.ships.end() ? ShipRecord{} : found->second;
      EXPECT_EQ(Describe(table[static_cast<std::size_t>(id)]), Describe(expected)) << "ship " << id;
    }
  }
}

// The loaders only set their own fields: the estimates already in a record stay, and a
// position record leaves warp, hull, heading and name as the target file gave them.
TEST_F(GameDataTest, LoadersLeaveOtherFieldsAlone) {
  Write("target1.dat", TargetFile(1, {{1, kTargetA}}));
  Write("shipxy1.dat", PositionFile({{7, {1510, 1620, 6, 80}}}));
  files_.OpenByteFile(kTargetChannel, "target1.dat");
  files_.OpenByteFile(kShipPositionChannel, "shipxy1.dat");

  ShipTable table{};
  // Set before loading to values that neither file holds for this ship, so any write to these
  // fields shows.
  table[7].mass = 55;
  table[7].destination = 12;
  table[7].origin = 87;
  LoadTargets(files_, kTargetChannel, table);
  // Checked between the two loads, since the position record then replaces the mass with 80 and
  // would hide a change made by LoadTargets.
  EXPECT_EQ(table[7].mass, 55);
  LoadShipPositions(files_, kShipPositionChannel, table);

  // Owner, x, y and mass come from the position record; warp 9, hull 15, heading 45 and the name
  // come from the target.
  ShipRecord expected = Ship(Target{7, 6, 9, 1510, 1620, 15, 45, kNameA}, 80);
  expected.destination = 12;
  expected.origin = 87;
  EXPECT_EQ(Describe(table[7]), Describe(expected));
}

}  // namespace
}  // namespace farwatcher::gamedata
