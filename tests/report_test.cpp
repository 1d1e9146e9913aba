#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_console_device.h"
#include "fakes/recording_output.h"
#include "gamedata/tables.h"
#include "io/console.h"
#include "io/output.h"
#include "report/database.h"
#include "report/listing.h"
#include "report/ship_texts.h"
#include "support/game_bytes.h"

namespace farwatcher::report {
namespace {

using fakes::RecordingOutput;
using farwatcher::testing::Padded;
using gamedata::ShipRecord;

template <std::size_t N>
std::array<char, N> Field(std::string_view text, char fill = ' ') {
  std::array<char, N> field{};
  field.fill(fill);
  std::copy(text.begin(), text.end(), field.begin());
  return field;
}

constexpr std::int16_t kKorvan = 3;
constexpr std::int16_t kOstrani = 5;
constexpr std::int16_t kCommaRace = 6;
constexpr std::int16_t kLantern = 12;
constexpr std::int16_t kDusk = 20;
constexpr std::int16_t kCommaHull = 21;
constexpr std::int16_t kHullWithoutName = 150;

// The tables as the loaders leave them: fixed fields padded with spaces, hull names of 30.
struct Tables {
  Tables() {
    races[kKorvan].adjective = Field<12>("Korvan");
    races[kOstrani].adjective = Field<12>("Ostrani");
    races[kCommaRace].adjective = Field<12>(" Ash, Elm");
    hulls[0] = "(Unknown Class)";
    hulls[kLantern] = Padded("BRASS LANTERN TENDER", 30);
    hulls[kDusk] = Padded("DUSK HAULER", 30);
    hulls[kCommaHull] = Padded("WIDE, LOW \"BARGE\"", 30);
    races[gamedata::kLastRace].adjective = Field<12>("Lastling");
    hulls[gamedata::kLastHull] = Padded("LAST HULL", 30);
  }
  gamedata::RaceTable races{};
  gamedata::HullNameTable hulls{};
};

// Ship 7, moving north-east from planet 12 towards planet 87: every column of its entry is filled.
ShipRecord NightHeron() {
  ShipRecord ship;
  ship.owner = kKorvan;
  ship.hull = kLantern;
  ship.name = Field<20>("Night Heron");
  ship.x = 1500;
  ship.y = 1500;
  ship.warp = 9;
  ship.heading = 45;
  ship.mass = 180;
  ship.origin = 12;
  ship.destination = 87;
  return ship;
}

// Ship 212, seen only in the position file, after the blank-name rule and the estimation.
ShipRecord SeenByPositionOnly() {
  ShipRecord ship;
  ship.owner = kOstrani;
  ship.name = Field<20>("");
  ship.x = 2210;
  ship.y = 1345;
  ship.mass = 95;
  ship.origin = 301;
  ship.destination = 301;
  return ship;
}

// Ship 44: heading -1, far out, nothing found.
ShipRecord RedWhite() {
  ShipRecord ship;
  ship.owner = kOstrani;
  ship.hull = kDusk;
  ship.name = Field<20>("  Red, White");
  ship.x = 12345;
  ship.y = 987;
  ship.warp = 6;
  ship.heading = -1;
  ship.mass = 3120;
  return ship;
}

std::string Entry(std::string_view line1, std::string_view line2) {
  return std::string(line1) + "\r\n" + std::string(line2) + "\r\n\r\n";
}

// A file-like destination that, like the console, gives no plain line end: an entry goes to it
// line by line and item by item.
class ItemByItemOutput final : public io::Output {
 public:
  void WriteItem(std::string_view text) override { bytes += text; }
  void WriteLine(std::string_view text) override {
    bytes += text;
    bytes += "\r\n";
  }
  std::string bytes;
};

// Each entry and row is formed both from the tables and, as the listing pass forms them, from
// the texts and fields made once for a pass: the two must be the same bytes. An entry goes to a
// file as one formed text and to the console item by item, which must be the same bytes too.
std::string ListingOf(const ShipRecord& ship, int id, std::string_view prefix = "  ") {
  const Tables tables;
  RecordingOutput output;
  WriteListingEntry(output, prefix, id, ship, tables.races, tables.hulls);
  const TrimmedShipTexts texts(tables.races, tables.hulls);
  ListingEntry entry;
  entry.Form(id, ship, texts);
  RecordingOutput pass;
  entry.WriteTo(pass, prefix);
  EXPECT_EQ(pass.bytes, output.bytes) << "formed with the texts of a pass";
  ItemByItemOutput items;
  entry.WriteTo(items, prefix);
  EXPECT_EQ(items.bytes, output.bytes) << "written item by item";
  return output.bytes;
}

std::string RowOf(const ShipRecord& ship, int id, std::int16_t turn = 25) {
  const Tables tables;
  RecordingOutput output;
  WriteDatabaseRow(output, turn, id, ship, tables.races, tables.hulls);
  const TrimmedShipTexts texts(tables.races, tables.hulls);
  RecordingOutput pass;
  WriteDatabaseRow(pass, turn, id, ship, RowFields(texts));
  EXPECT_EQ(pass.bytes, output.bytes) << "formed with the fields of a pass";
  return output.bytes;
}

TEST(WriteListingEntryTest, WorkedExamples) {
  const std::string line1 = "#007 Korvan      BRASS LANTERN TENDER              Night Heron";
  const std::string line2 = "     1500,1500   warp: 9   hdg: 45    180kt        012 --> 087";
  struct Case {
    const char* what;
    ShipRecord ship;
    int id;
    std::string_view prefix;
    std::string expected;
  };
  const auto varied = [](std::int16_t heading, std::int16_t origin, std::int16_t destination) {
    ShipRecord ship = RedWhite();
    ship.heading = heading;
    ship.origin = origin;
    ship.destination = destination;
    return ship;
  };
  const std::string redWhite1 = "  #044 Ostrani     DUSK HAULER                         Red, White";
  const Case cases[] = {
      {"screen", NightHeron(), 7, "  ", Entry("  " + line1, "  " + line2)},
      {"text report", NightHeron(), 7, "   ", Entry("   " + line1, "   " + line2)},
      {"no heading, nothing found", RedWhite(), 44, "  ",
       Entry(redWhite1, "       2345,0987   warp: 6   hdg: ???  3120kt" + std::string(16, ' '))},
      {"origin only", varied(270, 33, 0), 44, "  ",
       Entry(redWhite1, "       2345,0987   warp: 6   hdg: 270  3120kt        033 --> ")},
      {"destination only", varied(270, 0, 33), 44, "  ",
       Entry(redWhite1, "       2345,0987   warp: 6   hdg: 270  3120kt            --> 033")},
      {"heading 0", varied(0, 0, 0), 44, "  ",
       Entry(redWhite1, "       2345,0987   warp: 6   hdg: 0    3120kt" + std::string(16, ' '))},
      {"seen by position only", SeenByPositionOnly(), 212, "  ",
       Entry("  #212 Ostrani     (Unknown Class)" + std::string(19, ' '),
             "       2210,1345   warp: 0   hdg: 0      95kt        301 --> 301")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ListingOf(c.ship, c.id, c.prefix), c.expected);
  }
}

TEST(WriteListingEntryTest, NumbersAtTheirLimits) {
  struct Case {
    const char* what;
    std::int16_t x, y, warp, heading, mass;
    std::string line2;
  };
  const Case cases[] = {
      {"small values get leading zeros and fill", 5, 60, 1, 7, 3,
       "       0005,0060   warp: 1   hdg: 7       3kt        012 --> 087"},
      {"largest values", 32767, 32767, 32767, 359, 32767,
       "       2767,2767   warp: 32767   hdg: 359 32767kt        012 --> 087"},
      {"negative values", -3, -1234, -1, -5, -42,
       "       00-3,1234   warp:-1   hdg: -5    -42kt        012 --> 087"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShipRecord ship = NightHeron();
    ship.x = c.x;
    ship.y = c.y;
    ship.warp = c.warp;
    ship.heading = c.heading;
    ship.mass = c.mass;
    const std::string listing = ListingOf(ship, 7);
    const std::size_t start = listing.find("\r\n") + 2;
    EXPECT_EQ(listing.substr(start, listing.find("\r\n", start) - start), c.line2);
  }
}

// On the screen the fit rule moves a piece that does not fit on the rest of the line to the
// next one. The layout's pieces are those items, so an entry that starts on a line that holds
// text already breaks between two pieces, never inside the hull class or the name.
TEST(WriteListingEntryTest, FitRuleBreaksBetweenPieces) {
  const std::string line1 =
      "  #007 Korvan      " + Padded("BRASS LANTERN TENDER", 34) + "Night Heron";
  const std::string line2 = "       1500,1500   warp: 9   hdg: 45    180kt        012 --> 087";
  struct Case {
    int column;  // characters on the console's line before the entry
    std::string shown;
  };
  const Case cases[] = {
      {0, line1 + "\n" + line2 + "\n\n"},
      // 20 + 53 columns fit; the name does not.
      {20, std::string(20, 'x') + line1.substr(0, 53) + "\n" + line1.substr(53) + "\n" + line2 +
               "\n\n"},
      // 60 + 19 columns fit; the 34 of the hull class do not.
      {60, std::string(60, 'x') + line1.substr(0, 19) + "\n" + line1.substr(19) + "\n" + line2 +
               "\n\n"},
      // The prefix fills the line to its 80th column, so the id starts the next.
      {78, std::string(78, 'x') + "  \n" + line1.substr(2) + "\n" + line2 + "\n\n"},
      {79, std::string(79, 'x') + "\n" + line1 + "\n" + line2 + "\n\n"},
      {80, std::string(80, 'x') + "\n" + line1 + "\n" + line2 + "\n\n"},
  };
  const Tables tables;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "column " << c.column);
    fakes::FakeConsoleDevice device;
    io::Console screen(device);
    screen.WriteItem(std::string(static_cast<std::size_t>(c.column), 'x'));
    WriteListingEntry(screen, "  ", 7, NightHeron(), tables.races, tables.hulls);
    screen.Flush();
    EXPECT_EQ(device.output, c.shown);
  }
}

TEST(WriteListingEntryTest, NameKeepsAllButTrailingSpaces) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::array<char, 20> name;
    std::string shown;
  };
  const Case cases[] = {
      {"leading spaces stay", Field<20>("   Quiet"), "   Quiet"},
      {"inner spaces stay", Field<20>("A  B"), "A  B"},
      {"twenty characters", Field<20>("Harbinger of Thistle"), "Harbinger of Thistle"},
      {"all spaces", Field<20>(""), ""},
      {"zero bytes after the first byte", Field<20>("A\0B"s), "A\0B"s},
      {"zero padding is not a space", Field<20>("Ab", '\0'), "Ab" + std::string(18, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShipRecord ship = NightHeron();
    ship.name = c.name;
    const std::string listing = ListingOf(ship, 7);
    const std::string line1 = listing.substr(0, listing.find("\r\n"));
    EXPECT_EQ(line1.substr(53), c.shown);
  }
}

// Owner and hull numbers the tables do not hold show as the empty text, like a hull that
// hullspec.dat gave no name; race 0 keeps its adjective of zero bytes.
TEST(ShipTextsTest, RaceAndHullOutsideTheTables) {
  struct Case {
    const char* what;
    std::int16_t owner;
    std::int16_t hull;
    std::string raceColumn;
    std::string hullColumn;
    std::string row;
  };
  const std::string zeros(12, '\0');
  const Case cases[] = {
      {"hull without a name", kKorvan, kHullWithoutName, "Korvan      ", std::string(34, ' '),
       "25,7,Korvan,1500,1500,9,45,180,,12,87,Night Heron\r\n"},
      {"hull -1", kKorvan, -1, "Korvan      ", std::string(34, ' '),
       "25,7,Korvan,1500,1500,9,45,180,,12,87,Night Heron\r\n"},
      {"hull 201", kKorvan, 201, "Korvan      ", std::string(34, ' '),
       "25,7,Korvan,1500,1500,9,45,180,,12,87,Night Heron\r\n"},
      {"hull 200, the last entry", kKorvan, 200, "Korvan      ", Padded("LAST HULL", 34),
       "25,7,Korvan,1500,1500,9,45,180,LAST HULL,12,87,Night Heron\r\n"},
      {"owner 11, the last entry", 11, kLantern, "Lastling    ", Padded("BRASS LANTERN TENDER", 34),
       "25,7,Lastling,1500,1500,9,45,180,BRASS LANTERN TENDER,12,87,Night Heron\r\n"},
      {"owner 12", 12, kLantern, std::string(12, ' '), Padded("BRASS LANTERN TENDER", 34),
       "25,7,,1500,1500,9,45,180,BRASS LANTERN TENDER,12,87,Night Heron\r\n"},
      {"owner -1", -1, kLantern, std::string(12, ' '), Padded("BRASS LANTERN TENDER", 34),
       "25,7,,1500,1500,9,45,180,BRASS LANTERN TENDER,12,87,Night Heron\r\n"},
      {"owner 32767, hull -32768", 32767, -32768, std::string(12, ' '), std::string(34, ' '),
       "25,7,,1500,1500,9,45,180,,12,87,Night Heron\r\n"},
      {"owner 0", 0, kLantern, zeros, Padded("BRASS LANTERN TENDER", 34),
       "25,7," + zeros + ",1500,1500,9,45,180,BRASS LANTERN TENDER,12,87,Night Heron\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShipRecord ship = NightHeron();
    ship.owner = c.owner;
    ship.hull = c.hull;
    const std::string listing = ListingOf(ship, 7);
    EXPECT_EQ(listing.substr(0, 53), "  #007 " + c.raceColumn + c.hullColumn);
    EXPECT_EQ(RowOf(ship, 7), c.row);
  }
}

// Splits a row (without its CR LF) as a CSV reader does: a field that starts with a double
// quote runs to the closing one, and a doubled quote inside stands for one.
std::vector<std::string> SplitCsvRow(std::string_view row) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted) {
      if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"' && fields.back().empty()) {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

TEST(WriteDatabaseRowTest, WorkedExamples) {
  struct Case {
    const char* what;
    ShipRecord ship;
    int id;
    std::int16_t turn;
    std::string expected;
  };
  ShipRecord heading0 = SeenByPositionOnly();
  heading0.x = -40;
  heading0.warp = -2;
  heading0.mass = 32767;
  const Case cases[] = {
      {"ship 7", NightHeron(), 7, 25,
       "25,7,Korvan,1500,1500,9,45,180,BRASS LANTERN TENDER,12,87,Night Heron\r\n"},
      {"seen by position only: the empty name ends the row in the separator", SeenByPositionOnly(),
       212, 25, "25,212,Ostrani,2210,1345,0,0,95,(Unknown Class),301,301,\r\n"},
      {"heading -1, full coordinates, a name with a comma quoted", RedWhite(), 44, 25,
       "25,44,Ostrani,12345,987,6,???,3120,DUSK HAULER,0,0,\"Red, White\"\r\n"},
      {"turn without leading zeros, negative numbers", heading0, 500, 7,
       "7,500,Ostrani,-40,1345,-2,0,32767,(Unknown Class),301,301,\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RowOf(c.ship, c.id, c.turn), c.expected);
  }
}

// A text field holding a comma, a double quote, a CR or an LF is quoted, so every row reads
// back as twelve fields with the texts as they were; any other text is written as it is.
TEST(WriteDatabaseRowTest, QuotesTextFieldsThatWouldSplitTheRow) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::int16_t owner;
    std::int16_t hull;
    std::string name;
    std::string expectedTail;              // from the race field on
    std::string race, hullName, shipName;  // as a CSV reader gives them back
  };
  const Case cases[] = {
      {"plain punctuation", kKorvan, kLantern, "O'Hara-2 (b);x",
       "Korvan,1500,1500,9,45,180,BRASS LANTERN TENDER,12,87,O'Hara-2 (b);x\r\n", "Korvan",
       "BRASS LANTERN TENDER", "O'Hara-2 (b);x"},
      {"comma, spaces trimmed first", kKorvan, kLantern, "  Red, White  ",
       "Korvan,1500,1500,9,45,180,BRASS LANTERN TENDER,12,87,\"Red, White\"\r\n", "Korvan",
       "BRASS LANTERN TENDER", "Red, White"},
      {"double quotes doubled", kKorvan, kLantern, "The \"Gull\"",
       "Korvan,1500,1500,9,45,180,BRASS LANTERN TENDER,12,87,\"The \"\"Gull\"\"\"\r\n", "Korvan",
       "BRASS LANTERN TENDER", "The \"Gull\""},
      {"a lone double quote", kKorvan, kLantern, "\"",
       "Korvan,1500,1500,9,45,180,BRASS LANTERN TENDER,12,87,\"\"\"\"\r\n", "Korvan",
       "BRASS LANTERN TENDER", "\""},
      {"CR", kKorvan, kLantern, "Up\rDown",
       "Korvan,1500,1500,9,45,180,BRASS LANTERN TENDER,12,87,\"Up\rDown\"\r\n", "Korvan",
       "BRASS LANTERN TENDER", "Up\rDown"},
      {"LF", kKorvan, kLantern, "Up\nDown",
       "Korvan,1500,1500,9,45,180,BRASS LANTERN TENDER,12,87,\"Up\nDown\"\r\n", "Korvan",
       "BRASS LANTERN TENDER", "Up\nDown"},
      // The name is tested over its whole field of 20 bytes: its first and its last byte count.
      {"a comma first", kKorvan, kLantern, ",Harbinger",
       "Korvan,1500,1500,9,45,180,BRASS LANTERN TENDER,12,87,\",Harbinger\"\r\n", "Korvan",
       "BRASS LANTERN TENDER", ",Harbinger"},
      {"a double quote in the field's last byte", kKorvan, kLantern, "Harbinger of Thistl\"",
       "Korvan,1500,1500,9,45,180,BRASS LANTERN TENDER,12,87,\"Harbinger of Thistl\"\"\"\r\n",
       "Korvan", "BRASS LANTERN TENDER", "Harbinger of Thistl\""},
      {"zero bytes unchanged", kKorvan, kLantern, "A\0B"s,
       "Korvan,1500,1500,9,45,180,BRASS LANTERN TENDER,12,87,A\0B\r\n"s, "Korvan",
       "BRASS LANTERN TENDER", "A\0B"s},
      {"race and hull with a comma", kCommaRace, kCommaHull, "Night Heron",
       "\"Ash, Elm\",1500,1500,9,45,180,\"WIDE, LOW \"\"BARGE\"\"\",12,87,Night Heron\r\n",
       "Ash, Elm", "WIDE, LOW \"BARGE\"", "Night Heron"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShipRecord ship = NightHeron();
    ship.owner = c.owner;
    ship.hull = c.hull;
    ship.name = Field<20>(c.name);
    const std::string row = RowOf(ship, 7);
    EXPECT_EQ(row, "25,7," + c.expectedTail);
    const auto fields = SplitCsvRow(std::string_view(row).substr(0, row.size() - 2));
    ASSERT_EQ(fields.size(), 12u);
    EXPECT_EQ(fields[2], c.race);
    EXPECT_EQ(fields[8], c.hullName);
    EXPECT_EQ(fields[11], c.shipName);
  }
}

// The pass on a real console (redirected, so bytes come out unchanged and a line end is one
// LF), the text report and the database file in memory with the line ends of a file.
class ListForeignShipsTest : public ::testing::Test {
 protected:
  static constexpr std::int16_t kPlayer = 7;

  void SetUp() override {
    const Tables names;
    game.races = names.races;
    game.hulls = names.hulls;
    planets[4] = {1200, 1300, Field<20>("Four")};
    planets[301] = {2210, 1345, Field<20>("Three-o-one")};
  }

  // A ship parked on planet 4: origin and destination 4.
  static ShipRecord Parked(std::int16_t owner, std::int16_t mass, std::string_view name) {
    ShipRecord ship;
    ship.owner = owner;
    ship.hull = kDusk;
    ship.x = 1200;
    ship.y = 1300;
    ship.mass = mass;
    ship.name = Field<20>(name);
    return ship;
  }

  void Run(std::int16_t turn = 25) {
    RecordingOutput reportFile;
    RecordingOutput databaseFile;
    {
      io::Console screen(device);
      ListForeignShips(game, ListedShips(game, kPlayer), turn,
                       {.screen = screen, .report = reportFile, .database = databaseFile});
    }
    report = reportFile.bytes;
    database = databaseFile.bytes;
  }

  fakes::FakeConsoleDevice device;
  gamedata::GameTables game;
  gamedata::PlanetTable& planets = game.planets;
  gamedata::ShipTable& ships = game.ships;
  std::string report;
  std::string database;
};

TEST_F(ListForeignShipsTest, NoShipSelected) {
  ships[3] = Parked(kPlayer, 500, "Own");
  ships[4] = Parked(kKorvan, 0, "Target file only");
  ships[5] = Parked(kKorvan, -1, "Negative mass");
  Run();
  EXPECT_EQ(device.output, "\n");
  EXPECT_EQ(report, "\f");
  EXPECT_EQ(database, "");
}

TEST_F(ListForeignShipsTest, ListsForeignShipsWithMassInAscendingIds) {
  ships[1] = Parked(kKorvan, 10, "   Lead");
  ships[2] = Parked(kPlayer, 10, "Own ship");
  ships[9] = Parked(kOstrani, 0, "Not seen by position");
  ships[9].x = 0;
  ships[500] = SeenByPositionOnly();  // as the loaders leave it: all-zero name, no estimate
  ships[500].name = {};
  ships[500].origin = 0;
  ships[500].destination = 0;
  ships[250] = Parked(kOstrani, 7, "Mid");
  ships[250].origin = 99;  // rewritten by the estimation
  ships[250].destination = 98;
  Run();

  const std::string second4 = "     1200,1300   warp: 0   hdg: 0      10kt        004 --> 004";
  const std::string second250 = "     1200,1300   warp: 0   hdg: 0       7kt        004 --> 004";
  const std::string second500 = "     2210,1345   warp: 0   hdg: 0      95kt        301 --> 301";
  const std::string hull = Padded("DUSK HAULER", 34);
  const auto entries = [&](std::string_view prefix, std::string_view lineEnd) {
    const std::string p(prefix);
    const std::string e(lineEnd);
    return p + "#001 Korvan      " + hull + "   Lead" + e + p + second4 + e + e + p +
           "#250 Ostrani     " + hull + "Mid" + e + p + second250 + e + e + p +
           "#500 Ostrani     " + Padded("(Unknown Class)", 34) + e + p + second500 + e + e;
  };
  EXPECT_EQ(device.output, entries("  ", "\n") + "\n");
  EXPECT_EQ(report, entries("   ", "\r\n") + "\f");
  EXPECT_EQ(database,
            "25,1,Korvan,1200,1300,0,0,10,DUSK HAULER,4,4,Lead\r\n"
            "25,250,Ostrani,1200,1300,0,0,7,DUSK HAULER,4,4,Mid\r\n"
            "25,500,Ostrani,2210,1345,0,0,95,(Unknown Class),301,301,\r\n");
}

// Only the first byte decides the blank name; later zero bytes are written out unchanged.
TEST_F(ListForeignShipsTest, BlankNameRuleTestsTheFirstByteOnly) {
  using namespace std::string_literals;
  ships[1] = Parked(kKorvan, 10, "");
  ships[1].name = {};
  ships[1].name[1] = 'X';  // a zero byte first: the whole field becomes spaces
  ships[2] = Parked(kKorvan, 10, "A\0B"s);
  Run();
  EXPECT_NE(device.output.find("  #002 Korvan      " + Padded("DUSK HAULER", 34) + "A\0B\n"s),
            std::string::npos);
  EXPECT_NE(report.find("   #001 Korvan      " + Padded("DUSK HAULER", 34) + "\r\n"),
            std::string::npos);
  EXPECT_EQ(database,
            "25,1,Korvan,1200,1300,0,0,10,DUSK HAULER,4,4,\r\n"
            "25,2,Korvan,1200,1300,0,0,10,DUSK HAULER,4,4,A\0B\r\n"s);
}

// ListedShips chooses the ships that the listing and the map show, in id order, each record with
// its course estimated and the blank-name rule applied: the listing's entries are theirs.
TEST_F(ListForeignShipsTest, ListedShipsAreTheShipsOfTheListingAsListed) {
  ships[1] = Parked(kKorvan, 10, "   Lead");
  ships[2] = Parked(kPlayer, 10, "Own ship");
  ships[9] = Parked(kOstrani, 0, "Not seen by position");
  ships[250] = Parked(kOstrani, 7, "Mid");
  ships[250].origin = 99;  // rewritten by the estimation
  ships[500] = SeenByPositionOnly();
  ships[500].name = {};  // blank: becomes spaces
  ships[500].origin = 0;
  const std::vector<ListedShip> listed = ListedShips(game, kPlayer);
  Run();
  std::vector<int> ids;
  RecordingOutput entries;
  for (const ListedShip& ship : listed) {
    ids.push_back(ship.id);
    WriteListingEntry(entries, "   ", ship.id, ship.record, game.races, game.hulls);
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 250, 500}));
  EXPECT_EQ(entries.bytes + "\f", report);
  EXPECT_EQ(listed[1].record.origin, 4);
  EXPECT_EQ(listed[2].record.name, Field<20>(""));
}

}  // namespace
}  // namespace farwatcher::report
