#include "history/history.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"
#include "fakes/memory_file_system.h"
#include "fakes/recording_lines.h"
#include "fakes/recording_output.h"
#include "gamedata/tables.h"
#include "history/track_table.h"
#include "io/files.h"
#include "io/host_file_system.h"
#include "io/output.h"
#include "report/database.h"
#include "support/temp_dir.h"

namespace farwatcher::history {
namespace {

using namespace std::string_literals;

// The channel the tests read the history on.
constexpr int kChannel = 4;

// A row as the listing writes it for turn 25, with the fields that a case changes.
struct RowFields {
  std::string turn = "25";
  std::string id = "7";
  std::string race = "Vessiri";
  std::string x = "1971";
  std::string y = "1472";
  std::string warp = "9";
  std::string heading = "45";
  std::string mass = "180";
  std::string hull = "PALE HERON TRANSPORT";
  std::string origin = "112";
  std::string destination = "138";
  std::string name = "Pale Kestrel";
  std::string lineEnd = "\r\n";

  std::string Text() const {
    return turn + "," + id + "," + race + "," + x + "," + y + "," + warp + "," + heading + "," +
           mass + "," + hull + "," + origin + "," + destination + "," + name + lineEnd;
  }
};

std::string Row(int id) {
  RowFields row;
  row.id = std::to_string(id);
  return row.Text();
}

// ---- One file's rows ----------------------------------------------------------------------

TEST(ParseSightFileTest, ReadsEveryFieldOfARow) {
  const SightFile file = ParseSightFile(Row(7), 25, "sight025.db");
  ASSERT_EQ(file.sightings.size(), 1u);
  const SightRow& s = file.sightings[0];
  EXPECT_EQ(s.turn, 25);
  EXPECT_EQ(s.id, 7);
  EXPECT_EQ(s.race, "Vessiri");
  EXPECT_EQ(s.x, 1971);
  EXPECT_EQ(s.y, 1472);
  EXPECT_EQ(s.warp, 9);
  EXPECT_EQ(s.heading, std::optional<std::int16_t>(45));
  EXPECT_EQ(s.mass, 180);
  EXPECT_EQ(s.hull, "PALE HERON TRANSPORT");
  EXPECT_EQ(s.origin, 112);
  EXPECT_EQ(s.destination, 138);
  EXPECT_EQ(s.name, "Pale Kestrel");
  EXPECT_EQ(file.skipped.count, 0);
}

// Rows that read, each between two plain rows (ids 1 and 2; the case's row has id 7): the
// case's values, and the rows around it untouched.
TEST(ParseSightFileTest, RowsThatRead) {
  struct Case {
    const char* what;
    std::string row;
    std::string race, hull, name;
    std::optional<std::int16_t> heading;
    std::int16_t x;
  };
  const auto with = [](auto change) {
    RowFields row;
    change(row);
    return row.Text();
  };
  const std::vector<Case> cases = {
      {"LF alone ends a row", with([](RowFields& r) { r.lineEnd = "\n"; }), "Vessiri",
       "PALE HERON TRANSPORT", "Pale Kestrel", 45, 1971},
      {"CR alone ends a row", with([](RowFields& r) { r.lineEnd = "\r"; }), "Vessiri",
       "PALE HERON TRANSPORT", "Pale Kestrel", 45, 1971},
      {"??? is no heading", with([](RowFields& r) { r.heading = "???"; }), "Vessiri",
       "PALE HERON TRANSPORT", "Pale Kestrel", std::nullopt, 1971},
      {"-1 is no heading either", with([](RowFields& r) { r.heading = "-1"; }), "Vessiri",
       "PALE HERON TRANSPORT", "Pale Kestrel", std::nullopt, 1971},
      {"a quoted comma", with([](RowFields& r) { r.name = "\"Tar, Feather\""; }), "Vessiri",
       "PALE HERON TRANSPORT", "Tar, Feather", 45, 1971},
      {"doubled quotes", with([](RowFields& r) { r.name = R"("The ""Gull""")"; }), "Vessiri",
       "PALE HERON TRANSPORT", "The \"Gull\"", 45, 1971},
      {"a quoted line end runs over two lines",
       with([](RowFields& r) { r.name = "\"Two\r\nLines\""; }), "Vessiri", "PALE HERON TRANSPORT",
       "Two\r\nLines", 45, 1971},
      {"quoted LF and CR alone", with([](RowFields& r) { r.hull = "\"A\nB\rC\""; }), "Vessiri",
       "A\nB\rC", "Pale Kestrel", 45, 1971},
      {"empty fields", with([](RowFields& r) {
         r.race = "";
         r.hull = "\"\"";
         r.name = "";
       }),
       "", "", "", 45, 1971},
      {"every other byte is kept", with([](RowFields& r) { r.name = "\x01\x07\x1a\x80\xff \0z"s; }),
       "Vessiri", "PALE HERON TRANSPORT", "\x01\x07\x1a\x80\xff \0z"s, 45, 1971},
      {"quoted numbers and ???", with([](RowFields& r) {
         r.x = "\"-32768\"";
         r.heading = "\"???\"";
       }),
       "Vessiri", "PALE HERON TRANSPORT", "Pale Kestrel", std::nullopt, -32768},
      {"leading zeros", with([](RowFields& r) { r.x = "0042"; }), "Vessiri", "PALE HERON TRANSPORT",
       "Pale Kestrel", 45, 42},
      {"many leading zeros", with([](RowFields& r) { r.x = "-0000000000032768"; }), "Vessiri",
       "PALE HERON TRANSPORT", "Pale Kestrel", 45, -32768},
      {"six digits", with([](RowFields& r) { r.x = "032767"; }), "Vessiri", "PALE HERON TRANSPORT",
       "Pale Kestrel", 45, 32767},
      {"minus zero", with([](RowFields& r) { r.x = "-0"; }), "Vessiri", "PALE HERON TRANSPORT",
       "Pale Kestrel", 45, 0},
      {"the least number", with([](RowFields& r) { r.x = "-32768"; }), "Vessiri",
       "PALE HERON TRANSPORT", "Pale Kestrel", 45, -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SightFile file = ParseSightFile(Row(1) + c.row + Row(2), 25, "sight025.db");
    EXPECT_EQ(file.skipped.count, 0) << file.skipped.firstReason;
    ASSERT_EQ(file.sightings.size(), 3u);
    const SightRow& s = file.sightings[1];
    EXPECT_EQ(s.id, 7);
    EXPECT_EQ(s.race, c.race);
    EXPECT_EQ(s.hull, c.hull);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.heading, c.heading);
    EXPECT_EQ(s.x, c.x);
    EXPECT_EQ(file.sightings[0].id, 1);
    EXPECT_EQ(file.sightings[2].id, 2);
    EXPECT_EQ(file.sightings[2].name, "Pale Kestrel");
  }
}

// Rows with no quote take a fast path of their own; a quoted name sends the same row through the
// general one. Each number form reads alike on both (the same values, or skipped with the same
// reason), wherever the row stands: with many bytes after it, or as the file's last bytes.
TEST(ParseSightFileTest, NumberFormsReadAlikeOnEveryPath) {
  const std::vector<std::string> forms = {
      "0",      "-0",     "7",         "-7",     "42",      "0042",    "32767",  "-32768", "32768",
      "-32769", "032767", "-032768",   "999999", "1000000", "0000000", "",       "-",      "--1",
      "+1",     "1-",     "1.5",       " 1",     "1 ",      "12a",     "a12",    ":1",     "/1",
      "1\x80",  "\xb1",   "123456789", "9999",   "-9999",   "10000",   "-10000", "12345",  "-12345",
      "99999",  "00000",  "000001",    "25",     "025",     "250",     "2",      "1,",     "-1-"};
  const auto fieldsOf = [](const SightFile& file) {
    std::vector<std::string> out;
    for (const SightRow& s : file.sightings) {
      out.push_back(::testing::PrintToString(std::vector<int>{s.turn, s.id, s.x, s.y, s.warp,
                                                              s.heading.value_or(-999), s.mass,
                                                              s.origin, s.destination}));
    }
    out.push_back(std::to_string(file.skipped.count) + " " + file.skipped.firstReason);
    return out;
  };
  using Field = std::string RowFields::*;
  for (const Field field :
       {&RowFields::turn, &RowFields::x, &RowFields::warp, &RowFields::heading, &RowFields::mass,
        &RowFields::origin, &RowFields::destination, &RowFields::id}) {
    for (const std::string& form : forms) {
      SCOPED_TRACE(form);
      RowFields plain;
      plain.*field = form;
      plain.name = "N";
      RowFields quoted = plain;
      quoted.name = "\"N\"";
      const std::string after = Row(2) + Row(3) + Row(4);
      for (const std::string& rest : {after, std::string()}) {
        const SightFile fast = ParseSightFile(Row(1) + plain.Text() + rest, 25, "s");
        const SightFile general = ParseSightFile(Row(1) + quoted.Text() + rest, 25, "s");
        EXPECT_EQ(fieldsOf(fast), fieldsOf(general));
      }
    }
  }
}

// The turn field must be the file's own turn, whatever its number of digits; another spelling
// of the same number reads too.
TEST(ParseSightFileTest, TurnFieldOfEveryWidth) {
  const struct {
    std::int16_t fileTurn;
    std::string field;
    bool reads;
  } cases[] = {
      {1, "1", true},     {1, "01", true},    {1, "10", false},     {1, "11", false},
      {9, "9", true},     {10, "10", true},   {10, "1", false},     {10, "100", false},
      {99, "99", true},   {99, "9", false},   {100, "100", true},   {100, "0100", true},
      {100, "10", false}, {500, "500", true}, {500, "5000", false}, {499, "500", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileTurn) + " " + c.field);
    RowFields row;
    row.turn = c.field;
    const SightFile file = ParseSightFile(row.Text(), c.fileTurn, "x");
    EXPECT_EQ(file.sightings.size(), c.reads ? 1u : 0u);
    EXPECT_EQ(file.skipped.count, c.reads ? 0 : 1);
    if (c.reads) {
      EXPECT_EQ(file.sightings[0].turn, c.fileTurn);
    }
  }
}

// Each bad row stands on line 3, after a row whose quoted name spans two lines, and before a
// plain row: it is skipped and counted, and the rows around it are read.
TEST(ParseSightFileTest, BadRowsAreSkippedAndCounted) {
  struct Case {
    const char* what;
    std::string row;
    std::string reason;
  };
  const auto with = [](auto change) {
    RowFields row;
    row.id = "9";
    change(row);
    return row.Text();
  };
  const std::vector<Case> cases = {
      {"eleven fields", "25,9,Vessiri,1,2,3,45,180,HULL,0,Name\r\n", "11 fields, not 12"},
      {"thirteen fields", with([](RowFields& r) { r.name += ",extra"; }), "more than 12 fields"},
      {"an empty line", "\r\n", "an empty line"},
      {"an empty line, LF alone", "\n", "an empty line"},
      {"one field", "junk\r\n", "1 field, not 12"},
      {"a word for a number", with([](RowFields& r) { r.warp = "nine"; }),
       "the warp is not a number from -32768 to 32767"},
      {"a number with a fraction", with([](RowFields& r) { r.x = "19.5"; }),
       "x is not a number from -32768 to 32767"},
      {"a plus sign", with([](RowFields& r) { r.y = "+5"; }),
       "y is not a number from -32768 to 32767"},
      {"a space before a number", with([](RowFields& r) { r.mass = " 180"; }),
       "the mass is not a number from -32768 to 32767"},
      {"an empty number", with([](RowFields& r) { r.x = ""; }),
       "x is not a number from -32768 to 32767"},
      {"beyond 16 bits", with([](RowFields& r) { r.x = "32768"; }),
       "x is not a number from -32768 to 32767"},
      {"a heading of letters", with([](RowFields& r) { r.heading = "??"; }),
       "the heading is neither ??? nor a number from -32768 to 32767"},
      {"ship id 0", with([](RowFields& r) { r.id = "0"; }),
       "the ship id is not a number from 1 to 500"},
      {"ship id 501", with([](RowFields& r) { r.id = "501"; }),
       "the ship id is not a number from 1 to 500"},
      {"planet 501", with([](RowFields& r) { r.destination = "501"; }),
       "the destination is not a number from 0 to 500"},
      {"a negative origin", with([](RowFields& r) { r.origin = "-3"; }),
       "the origin is not a number from 0 to 500"},
      {"turn 0", with([](RowFields& r) { r.turn = "0"; }),
       "the turn is not a number from 1 to 500"},
      {"another turn", with([](RowFields& r) { r.turn = "24"; }), "turn 24 in the file of turn 25"},
      {"a ship twice", Row(1), "ship 1 a second time"},
      {"a quote inside an unquoted field", with([](RowFields& r) { r.name = "The \"Gull\""; }),
       "a double quote inside an unquoted field"},
      {"text after a closing quote", with([](RowFields& r) { r.name = "\"Tar\" Feather"; }),
       "text after a closing double quote"},
      {"an empty line, CR alone", "\r", "an empty line"},
      {"a number of many digits", with([](RowFields& r) { r.mass = "99999999999999999999"; }),
       "the mass is not a number from -32768 to 32767"},
  };
  const std::string before = "25,1,Vessiri,1,1,9,45,180,HULL,0,0,\"Two\r\nLines\"\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SightFile file = ParseSightFile(before + c.row + Row(2), 25, "sight025.db");
    EXPECT_EQ(file.skipped.count, 1);
    EXPECT_EQ(file.skipped.firstLine, 3);
    EXPECT_EQ(file.skipped.firstReason, c.reason);
    EXPECT_EQ(file.skipped.fileName, "sight025.db");
    ASSERT_EQ(file.sightings.size(), 2u);
    EXPECT_EQ(file.sightings[0].id, 1);
    EXPECT_EQ(file.sightings[0].name, "Two\r\nLines");
    EXPECT_EQ(file.sightings[1].id, 2);
  }
}

// A quote that is never closed would take every later row into one field; the rows after the
// line it began on are read again.
TEST(ParseSightFileTest, UnclosedQuoteLosesOnlyItsRow) {
  RowFields open;
  open.id = "9";
  open.name = "\"Never closed";
  const SightFile file = ParseSightFile(Row(1) + open.Text() + Row(2) + Row(3), 25, "x");
  EXPECT_EQ(file.skipped.count, 1);
  EXPECT_EQ(file.skipped.firstLine, 2);
  EXPECT_EQ(file.skipped.firstReason, "a double quote that is never closed");
  ASSERT_EQ(file.sightings.size(), 3u);
  EXPECT_EQ(file.sightings[1].id, 2);
  EXPECT_EQ(file.sightings[2].id, 3);
}

// A file cut short ends in a row without its line end: that row may have lost bytes of its
// name, so it is not taken.
TEST(ParseSightFileTest, LastRowWithoutLineEndIsSkipped) {
  RowFields quoted;
  quoted.id = "2";
  quoted.name = "\"Tar, Feather\"";
  const std::string plain = Row(2);
  const struct {
    const char* what;
    std::string cut;
  } cases[] = {
      {"within the name", plain.substr(0, plain.size() - 5)},
      {"before the CR", plain.substr(0, plain.size() - 2)},
      {"a quoted name, before the CR", quoted.Text().substr(0, quoted.Text().size() - 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SightFile file = ParseSightFile(Row(1) + c.cut, 25, "x");
    EXPECT_EQ(file.skipped.count, 1);
    EXPECT_EQ(file.skipped.firstLine, 2);
    EXPECT_EQ(file.skipped.firstReason, "no line end after the row (the file may be cut short)");
    ASSERT_EQ(file.sightings.size(), 1u);
  }
}

// Rows ended by a CR alone, as the game's own text files allow, all read; a row cut between
// the CR and the LF of its line end has lost no byte of its own and reads too. Lines are counted
// by every kind of line end, CR LF being one.
TEST(ParseSightFileTest, CarriageReturnAloneEndsRows) {
  std::string rows;
  for (int id = 1; id <= 40; ++id) {
    RowFields row;
    row.id = std::to_string(id);
    row.lineEnd = "\r";
    rows += row.Text();
  }
  const SightFile whole = ParseSightFile(rows, 25, "x");
  EXPECT_EQ(whole.skipped.count, 0) << whole.skipped.firstReason;
  EXPECT_EQ(whole.sightings.size(), 40u);

  const std::string lastWithoutLineFeed = Row(2).substr(0, Row(2).size() - 1);
  const SightFile cut = ParseSightFile(Row(1) + lastWithoutLineFeed, 25, "x");
  EXPECT_EQ(cut.skipped.count, 0);
  EXPECT_EQ(cut.sightings.size(), 2u);

  // Line 1 ends in CR LF, line 2 in CR, line 3 in LF; the bad row is line 4, and a CR inside a
  // name ends its row there, the rest of the name being a row of one field.
  RowFields split;
  split.id = "5";
  split.name = "Two\rParts";
  const SightFile mixed = ParseSightFile(Row(1) + "\r" + "\n" + "junk\r\n" + split.Text(), 25, "x");
  EXPECT_EQ(mixed.skipped.count, 3);
  EXPECT_EQ(mixed.skipped.firstLine, 2);
  EXPECT_EQ(mixed.skipped.firstReason, "an empty line");
  ASSERT_EQ(mixed.sightings.size(), 2u);
  EXPECT_EQ(mixed.sightings[1].name, "Two");
}

TEST(ParseSightFileTest, CountsEverySkippedRowAndKeepsTheFirstLine) {
  const SightFile file =
      ParseSightFile(Row(1) + "\r\n" + Row(2) + "bad\n" + "\n" + Row(3), 25, "x");
  EXPECT_EQ(file.skipped.count, 3);
  EXPECT_EQ(file.skipped.firstLine, 2);
  EXPECT_EQ(file.skipped.firstReason, "an empty line");
  EXPECT_EQ(file.sightings.size(), 3u);
}

TEST(ParseSightFileTest, EmptyFileHoldsNothing) {
  const SightFile file = ParseSightFile("", 25, "x");
  EXPECT_TRUE(file.sightings.empty());
  EXPECT_EQ(file.skipped.count, 0);
}

// What the listing writes reads back as the same values, for names that need quoting.
TEST(ParseSightFileTest, ReadsBackWhatTheListingWrites) {
  const std::vector<std::string> names = {
      "Plain",    "Tar, Feather",         "\"",    "\"\"\"", ",,,", "a\r\nb", "\n", "\r", "???",
      "x\"y,z\"", "\x01\x1a\x7f\x80\xfe", "\0\0"s, "-1"};
  gamedata::RaceTable races{};
  gamedata::HullNameTable hulls{};
  for (const std::string& name : names) {
    SCOPED_TRACE(::testing::PrintToString(name));
    races[3].adjective.fill(' ');
    std::copy(name.begin(), name.end(), races[3].adjective.begin());
    hulls[10] = name;
    gamedata::ShipRecord ship;
    ship.owner = 3;
    ship.hull = 10;
    ship.x = -32768;
    ship.y = 32767;
    ship.warp = 9;
    ship.heading = -1;
    ship.mass = 1;
    ship.origin = 500;
    ship.destination = 0;
    ship.name.fill(' ');
    std::copy(name.begin(), name.end(), ship.name.begin());
    fakes::RecordingOutput database;
    report::WriteDatabaseRow(database, 25, 500, ship, races, hulls);
    report::WriteDatabaseRow(database, 25, 1, ship, races, hulls);
    const SightFile file = ParseSightFile(database.bytes, 25, "x");
    EXPECT_EQ(file.skipped.count, 0) << file.skipped.firstReason;
    ASSERT_EQ(file.sightings.size(), 2u);
    for (const SightRow& s : file.sightings) {
      EXPECT_EQ(s.race, name);
      EXPECT_EQ(s.hull, name);
      EXPECT_EQ(s.name, name);
      EXPECT_EQ(s.x, -32768);
      EXPECT_EQ(s.y, 32767);
      EXPECT_EQ(s.heading, std::nullopt);
      EXPECT_EQ(s.origin, 500);
    }
  }
}

// ---- The files of the current directory ---------------------------------------------------

class ReadHistoryTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& bytes) {
    testing::WriteFileBytes(dir_.Path() / name, bytes);
  }
  static std::string RowOf(int turn, int id, int x) {
    RowFields row;
    row.turn = std::to_string(turn);
    row.id = std::to_string(id);
    row.x = std::to_string(x);
    return row.Text();
  }
  History Read(TurnRange turns = {}) { return ReadHistory(files_, kChannel, turns); }

  testing::ScopedTempDir dir_;
  std::unique_ptr<io::HostFileSystem> host_ = io::MakeHostFileSystem();
  io::Files files_{*host_};
};

// The names the listing writes and the history reads back: the turn as three digits.
TEST(TurnOutputNameTest, NamesEachOutputOfATurn) {
  struct Case {
    std::int16_t turn;
    TurnOutput output;
    const char* name;
  };
  const Case cases[] = {
      {7, TurnOutput::kReport, "sight007.txt"},
      {25, TurnOutput::kDatabase, "sight025.db"},
      {500, TurnOutput::kMap, "sight500.svg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TurnOutputName(c.turn, c.output), c.name);
  }
}

TEST_F(ReadHistoryTest, GathersEachShipsSightingsInTurnOrder) {
  Write("sight025.db", RowOf(25, 44, 1250) + RowOf(25, 7, 1971));
  Write("SIGHT021.DB", RowOf(21, 44, 1010));  // another letter case
  Write("Sight022.db", RowOf(22, 44, 1070) + RowOf(22, 3, 5));
  Write("sight023.db", "");               // a turn that listed no ship
  Write("sight25.db", RowOf(25, 99, 1));  // not three digits: not a sight file
  Write("sight026.txt", RowOf(26, 98, 1));
  const History history = Read();
  EXPECT_EQ(history.turnsRead, (std::vector<std::int16_t>{21, 22, 23, 25}));
  ASSERT_EQ(history.ships.size(), 3u);
  const std::span<const Sighting> track = history.ships.at(44);
  ASSERT_EQ(track.size(), 3u);
  EXPECT_EQ(track[0].turn, 21);
  EXPECT_EQ(track[0].x, 1010);
  EXPECT_EQ(track[1].turn, 22);
  EXPECT_EQ(track[2].turn, 25);
  EXPECT_EQ(history.ships.at(7).size(), 1u);
  EXPECT_EQ(history.ships.at(3)[0].turn, 22);
  EXPECT_TRUE(history.skippedRows.empty());
  EXPECT_TRUE(history.unreadFiles.empty());
  EXPECT_TRUE(HistoryNotes(history).empty());
}

TEST_F(ReadHistoryTest, ReadsOnlyTheTurnsAsked) {
  for (int turn : {1, 14, 15, 24, 25, 500}) {
    Write(TurnOutputName(static_cast<std::int16_t>(turn), TurnOutput::kDatabase),
          RowOf(turn, 8, turn));
  }
  EXPECT_EQ(Read({15, 24}).turnsRead, (std::vector<std::int16_t>{15, 24}));
  EXPECT_EQ(Read({-5, 1}).turnsRead, (std::vector<std::int16_t>{1}));
  EXPECT_EQ(Read({499, 32767}).turnsRead, (std::vector<std::int16_t>{500}));
  EXPECT_TRUE(Read({25, 24}).turnsRead.empty());
  EXPECT_EQ(Read().ships.at(8).size(), 6u);
}

TEST_F(ReadHistoryTest, TurnsBeforeATurn) {
  for (int turn : {1, 14, 15, 23, 24, 25}) {
    Write(TurnOutputName(static_cast<std::int16_t>(turn), TurnOutput::kDatabase),
          RowOf(turn, 8, turn));
  }
  struct Case {
    std::int16_t turn;
    int count;
    std::vector<std::int16_t> read;
  };
  const Case cases[] = {
      {25, 10, {15, 23, 24}},  // 25 itself is not among them
      {25, 2, {23, 24}},
      {24, 1, {23}},
      {5, 10, {1}},  // the range starts below turn 1
      {1, 10, {}},
      {25, 0, {}},
      {25, -3, {}},
      {500, 32767, {1, 14, 15, 23, 24, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "turn " << c.turn << ", count " << c.count);
    EXPECT_EQ(Read(TurnsBefore(c.turn, c.count)).turnsRead, c.read);
  }
}

TEST_F(ReadHistoryTest, ReportsSkippedRowsAndUnreadFilesAndReadsTheRest) {
  Write("sight021.db", RowOf(21, 5, 1));
  Write("sight022.db", RowOf(22, 5, 2) + "junk\r\n" + RowOf(22, 6, 2) + "\r\n");
  std::filesystem::create_directory(dir_.Path() / "sight023.db");
  Write("sight024.db", std::string(kMaxSightFileBytes + 1, 'x'));
  Write("sight025.db", RowOf(25, 5, 5) + RowOf(24, 7, 5));
  const History history = Read();
  EXPECT_EQ(history.turnsRead, (std::vector<std::int16_t>{21, 22, 25}));
  EXPECT_EQ(history.ships.at(5).size(), 3u);
  EXPECT_EQ(history.ships.at(6).size(), 1u);
  EXPECT_FALSE(history.ships.contains(7));
  EXPECT_EQ(HistoryNotes(history),
            (std::vector<std::string>{
                "sight022.db: 2 rows skipped, the first on line 2: 1 field, not 12",
                "sight023.db: not read: not a regular file",
                "sight024.db: not read: larger than 1048576 bytes",
                "sight025.db: 1 row skipped, the first on line 2: turn 24 in the file of turn 25",
            }));
  // The channel is free after every kind of file.
  EXPECT_NO_THROW(files_.OpenByteFile(kChannel, "sight021.db"));
}

TEST_F(ReadHistoryTest, ReadsAFileOfTheLargestSizeWhole) {
  // Rows up to the bound, the last one ending exactly at it.
  std::string bytes;
  const std::string row = RowOf(25, 1, 1);
  bytes.append(static_cast<std::size_t>(kMaxSightFileBytes) - row.size(), '\n');
  bytes += row;
  Write("sight025.db", bytes);
  const History history = Read();
  ASSERT_EQ(history.skippedRows.size(), 1u);
  EXPECT_EQ(history.skippedRows[0].count, kMaxSightFileBytes - static_cast<int>(row.size()));
  EXPECT_EQ(history.ships.at(1).size(), 1u);
}

TEST_F(ReadHistoryTest, NoFilesNoHistory) {
  const History history = Read();
  EXPECT_TRUE(history.turnsRead.empty());
  EXPECT_TRUE(history.ships.empty());
  EXPECT_TRUE(HistoryNotes(history).empty());
}

// A directory that cannot be listed is one note, whatever the number of turns looked for.
TEST_F(ReadHistoryTest, UnlistableDirectoryIsOneNote) {
  Write("sight021.db", RowOf(21, 5, 1));
  std::filesystem::permissions(dir_.Path(), std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::remove);
  if (::access(".", X_OK) == 0) {
    // Root searches any directory.
    std::filesystem::permissions(dir_.Path(), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    GTEST_SKIP() << "the process searches directories without their permission";
  }
  const History history = Read();
  std::filesystem::permissions(dir_.Path(), std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  EXPECT_TRUE(history.turnsRead.empty());
  EXPECT_EQ(
      HistoryNotes(history),
      (std::vector<std::string>{"the current directory: not read: Permission denied (error 70)"}));
}

// ---- The history on a file system in memory ---------------------------------------------

class HistoryInMemoryTest : public ::testing::Test {
 protected:
  static std::string RowOf(int turn, int id, int x) {
    RowFields row;
    row.turn = std::to_string(turn);
    row.id = std::to_string(id);
    row.x = std::to_string(x);
    return row.Text();
  }

  fakes::MemoryFileSystem host_;
  io::Files files_{host_};
};

// One look at the directory, however many other files it holds and however many turns are
// looked for: 30,000 other files, some of them with names close to a sight file's, and three
// sight files, cost one listing and three opens.
TEST_F(HistoryInMemoryTest, ReadsTheDirectoryOnceAmongManyOtherFiles) {
  for (int i = 0; i < 30000; ++i) host_.AddFile("other" + std::to_string(i) + ".dat", "");
  for (const char* name : {"sight25.db", "sight0250.db", "sight025.db.bak", "sight501.db",
                           "sight000.db", "sightabc.db", "sight025.txt"}) {
    host_.AddFile(name, RowOf(25, 99, 1));
  }
  host_.AddDirectory("turns");
  host_.AddFile("turns/sight024.db", RowOf(24, 98, 1));  // not in the current directory
  host_.AddFile("sight001.db", RowOf(1, 3, 10));
  host_.AddFile("SIGHT024.DB", RowOf(24, 3, 20));
  host_.AddFile("Sight500.Db", RowOf(500, 3, 30));
  const int before = host_.OperationCount();
  const History history = ReadHistory(files_, kChannel);
  EXPECT_EQ(host_.OperationCount() - before, 1 + 3);
  EXPECT_EQ(history.turnsRead, (std::vector<std::int16_t>{1, 24, 500}));
  ASSERT_EQ(history.ships.size(), 1u);
  EXPECT_EQ(history.ships.at(3).size(), 3u);
  EXPECT_EQ(history.ships.at(3)[1].x, 20);
  EXPECT_TRUE(HistoryNotes(history).empty());
  EXPECT_EQ(host_.OpenFileCount(), 0);
}

// Where several spellings of a turn's file are there, the one the listing writes is read, else
// the first in byte order, as the host's own lookup of a name picks it.
TEST_F(HistoryInMemoryTest, OneFileATurnAmongSeveralSpellings) {
  struct Case {
    std::vector<std::string> names;  // the first one holds x 1, the second x 2 and so on
    std::int16_t x;
  };
  const Case cases[] = {
      {{"SIGHT025.DB", "sight025.db", "Sight025.db"}, 2},
      {{"sight025.DB", "Sight025.db", "SIGHT025.db"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names[0]);
    fakes::MemoryFileSystem host;
    io::Files files(host);
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      host.AddFile(c.names[i], RowOf(25, 7, static_cast<int>(i) + 1));
    }
    const History history = ReadHistory(files, kChannel);
    EXPECT_EQ(history.turnsRead, (std::vector<std::int16_t>{25}));
    ASSERT_EQ(history.ships.at(7).size(), 1u);
    EXPECT_EQ(history.ships.at(7)[0].x, c.x);
  }
}

// A name of a sight file that reaches no regular file (a FIFO, a device, a directory) is
// never opened (the fake fails the test if it is) and gets its note; a listing that fails is
// one note and no open.
TEST_F(HistoryInMemoryTest, OnlyRegularFilesAreRead) {
  host_.AddFile("sight021.db", RowOf(21, 5, 1));
  host_.AddSpecialFile("sight022.db");
  host_.AddDirectory("sight023.db");
  host_.AddSpecialFile("SIGHT024.DB");
  const History history = ReadHistory(files_, kChannel);
  EXPECT_EQ(history.turnsRead, (std::vector<std::int16_t>{21}));
  EXPECT_EQ(HistoryNotes(history), (std::vector<std::string>{
                                       "sight022.db: not read: not a regular file",
                                       "sight023.db: not read: not a regular file",
                                       "sight024.db: not read: not a regular file",
                                   }));

  host_.Fail("", fakes::MemoryFileSystem::Operation::kListDirectory,
             base::error::kPermissionDenied);
  const int before = host_.OperationCount();
  const History unlisted = ReadHistory(files_, kChannel);
  EXPECT_EQ(host_.OperationCount() - before, 1);
  EXPECT_TRUE(unlisted.turnsRead.empty());
  EXPECT_EQ(
      HistoryNotes(unlisted),
      (std::vector<std::string>{"the current directory: not read: Permission denied (error 70)"}));
}

// Only the ships asked for are kept, and texts only when asked for: the latest texts of each.
TEST_F(HistoryInMemoryTest, KeepsOnlyWhatIsAsked) {
  RowFields renamed;
  renamed.turn = "23";
  renamed.id = "7";
  renamed.name = "Renamed";
  renamed.race = "Sable";
  host_.AddFile("sight021.db", RowOf(21, 7, 1) + RowOf(21, 8, 1) + RowOf(21, 9, 1));
  host_.AddFile("sight023.db", renamed.Text() + RowOf(23, 9, 3));
  host_.AddFile("sight022.db", RowOf(22, 7, 2));

  const History all = ReadSelectedHistory(files_, kChannel, {});
  EXPECT_EQ(all.ships.size(), 3u);
  ASSERT_EQ(all.latestTexts.size(), 3u);
  EXPECT_EQ(all.latestTexts.at(7).name, "Renamed");
  EXPECT_EQ(all.latestTexts.at(7).race, "Sable");
  EXPECT_EQ(all.latestTexts.at(8).name, "Pale Kestrel");

  const History one =
      ReadSelectedHistory(files_, kChannel, {.turns = {}, .ids = {7, 501}, .texts = true});
  ASSERT_EQ(one.ships.size(), 1u);
  EXPECT_EQ(one.ships.at(7).size(), 3u);
  EXPECT_EQ(one.latestTexts.at(7).hull, "PALE HERON TRANSPORT");
  EXPECT_EQ(one.turnsRead, (std::vector<std::int16_t>{21, 22, 23}));

  const History numbers = ReadHistory(files_, kChannel, {22, 23});
  EXPECT_EQ(numbers.ships.size(), 2u);
  EXPECT_TRUE(numbers.latestTexts.empty());
  EXPECT_EQ(numbers.ships.at(9)[0].turn, 23);
}

// ---- The track table ----------------------------------------------------------------------

using Lines = fakes::RecordingLines;

Sighting At(std::int16_t turn, std::int16_t x, std::int16_t y) {
  Sighting s;
  s.turn = turn;
  s.id = 44;
  s.x = x;
  s.y = y;
  s.warp = 6;
  s.heading = 90;
  s.mass = 3120;
  s.origin = 12;
  s.destination = 87;
  return s;
}

// The tracks share one block: each ship keeps its own sightings whatever the order in which the
// ships were added, and the ships come out in ascending id order.
TEST(TracksTest, EachShipKeepsItsSightingsInAscendingIdOrder) {
  Tracks tracks;
  tracks.Add(212, std::vector<Sighting>{At(24, 5, 6), At(25, 7, 8)});
  tracks.Add(7, std::vector<Sighting>{At(25, 1, 1)});
  tracks.Add(44, std::vector<Sighting>{At(20, 0, 0), At(21, 1, 1), At(22, 2, 2)});
  tracks.Add(500, std::vector<Sighting>{});
  struct Case {
    std::int16_t id;
    std::vector<std::int16_t> turns;
  };
  const std::vector<Case> cases = {{7, {25}}, {44, {20, 21, 22}}, {212, {24, 25}}, {500, {}}};
  ASSERT_EQ(tracks.size(), cases.size());
  std::size_t index = 0;
  for (const auto& [id, sightings] : tracks) {
    ASSERT_LT(index, cases.size());
    const Case& c = cases[index++];
    SCOPED_TRACE(c.id);
    EXPECT_EQ(id, c.id);
    EXPECT_TRUE(tracks.contains(c.id));
    std::vector<std::int16_t> turns;
    for (const Sighting& s : tracks.at(c.id)) turns.push_back(s.turn);
    EXPECT_EQ(turns, c.turns);
    EXPECT_EQ(sightings.size(), c.turns.size());
  }
  EXPECT_EQ(tracks.at(212)[1].x, 7);
  for (const std::int16_t id : {0, 6, 8, 213, 501}) {
    EXPECT_FALSE(tracks.contains(id)) << id;
    EXPECT_THROW(tracks.at(id), std::out_of_range) << id;
  }
  EXPECT_THROW(tracks.Add(44, std::vector<Sighting>{At(23, 3, 3)}), std::logic_error);

  // A block with room left over: only the ranges are tracks.
  const Tracks block({At(1, 0, 0), At(2, 0, 0), At(3, 0, 0), At(4, 0, 0)}, {{9, 1, 2}, {10, 3, 1}});
  ASSERT_EQ(block.size(), 2u);
  EXPECT_EQ(block.at(9)[0].turn, 2);
  EXPECT_EQ(block.at(9)[1].turn, 3);
  EXPECT_EQ(block.at(10).size(), 1u);
  EXPECT_EQ(block.at(10)[0].turn, 4);
}

TEST(TrackTableTest, ShipLineAndOneLinePerSighting) {
  History history;
  std::vector<Sighting> track = {At(21, 1000, 2000), At(22, 1036, 2000), At(25, 1066, 2040)};
  track[0].heading.reset();
  track[0].origin = 0;
  track[0].destination = 0;
  track[1].destination = 0;
  history.ships.Add(44, track);
  history.latestTexts[44] = {"Sable", "VESPER LONG HAULER", "Renamed"};
  history.ships.Add(212, std::vector<Sighting>{At(25, 5, 6)});
  history.latestTexts[212] = {"Corvathi", "(Unknown Class)", ""};
  Lines out;
  const std::vector<std::int16_t> ids = {44, 212};
  WriteTrackTable(out, history, ids);
  EXPECT_EQ(out.lines,
            (std::vector<std::string>{
                "  turn       x,y        warp heading    mass     from --> to      moved  turns",
                "",
                "#044 Sable       VESPER LONG HAULER                Renamed",
                "    21    1000,2000        6     ???    3120kt",
                "    22    1036,2000        6      90    3120kt    012 -->          36.0      1",
                "    25    1066,2040        6      90    3120kt    012 --> 087      50.0      3",
                "",
                "#212 Corvathi    (Unknown Class)",
                "    25       5,6           6      90    3120kt    012 --> 087",
                "",
            }));
}

// The widest values the files can hold keep every line within 80 columns and every value
// under its column title.
TEST(TrackTableTest, WidestValuesStayInTheirColumns) {
  History history;
  Sighting wide = At(499, -32768, -32768);
  wide.id = 500;
  wide.warp = -32768;
  wide.heading = -32768;
  wide.mass = -32768;
  wide.origin = 500;
  wide.destination = 500;
  history.latestTexts[500] = {std::string(40, 'R'), std::string(40, 'H'), std::string(40, 'N')};
  Sighting far = wide;
  far.turn = 500;
  far.x = 32767;
  far.y = 32767;
  Sighting first = wide;
  first.turn = 1;
  history.ships.Add(500, std::vector<Sighting>{first, wide, far});
  Lines out;
  const std::vector<std::int16_t> ids = {500};
  WriteTrackTable(out, history, ids);
  ASSERT_EQ(out.lines.size(), 7u);
  for (const std::string& line : out.lines) {
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 80u);
  }
  EXPECT_EQ(out.lines[2], "#500 RRRRRRRRRRRR" + std::string(34, 'H') + std::string(29, 'N'));
  EXPECT_EQ(out.lines[5],
            "   500   32767,32767  -32768  -32768  -32768kt    500 --> 500   92680.5      1");
  // Each title ends where its values end.
  const std::string& titles = out.lines[0];
  const std::string& values = out.lines[4];
  EXPECT_EQ(values,
            "   499  -32768,-32768 -32768  -32768  -32768kt    500 --> 500       0.0    498");
  for (std::string_view title : {"turn", "warp", "heading", "moved", "turns"}) {
    SCOPED_TRACE(std::string(title));
    const std::size_t end = titles.find(title) + title.size();
    ASSERT_LT(end, values.size() + 1);
    EXPECT_NE(values[end - 1], ' ');
    EXPECT_TRUE(end == values.size() || values[end] == ' ');
  }
  EXPECT_EQ(titles.find("-->"), values.find("-->"));
  EXPECT_EQ(titles.find(','), values.find(','));
}

// Each column of a turn's line on its own: signs, every count of digits, the planets' leading
// zeros, one planet without the other. Each case is the second sighting of its ship, after one
// at (0,0) on turn 1.
TEST(TrackTableTest, TurnLineColumns) {
  struct Case {
    const char* what;
    void (*change)(Sighting&);  // of a sighting of turn 2 at (3,4)
    std::string line;
  };
  const std::vector<Case> cases = {
      {"one digit each", [](Sighting&) {},
       "     2       3,4           6      90    3120kt    012 --> 087       5.0      1"},
      {"small negatives, y left-aligned",
       [](Sighting& s) {
         s.x = -3;
         s.y = -4;
         s.warp = -1;
         s.heading = -9;
         s.mass = -10;
       },
       "     2      -3,-4         -1      -9     -10kt    012 --> 087       5.0      1"},
      {"four and five digits",
       [](Sighting& s) {
         s.turn = 321;
         s.x = 9999;
         s.y = 10000;
         s.warp = 100;
         s.heading = 359;
         s.mass = 12345;
       },
       "   321    9999,10000     100     359   12345kt    012 --> 087   14141.4    320"},
      {"planets with leading zeros",
       [](Sighting& s) {
         s.origin = 5;
         s.destination = 100;
       },
       "     2       3,4           6      90    3120kt    005 --> 100       5.0      1"},
      {"no origin", [](Sighting& s) { s.origin = 0; },
       "     2       3,4           6      90    3120kt        --> 087       5.0      1"},
      {"no destination", [](Sighting& s) { s.destination = 0; },
       "     2       3,4           6      90    3120kt    012 -->           5.0      1"},
      {"neither, and no heading",
       [](Sighting& s) {
         s.origin = 0;
         s.destination = 0;
         s.heading.reset();
         s.x = 0;
         s.y = 0;
       },
       "     2       0,0           6     ???    3120kt                      0.0      1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    History history;
    Sighting seen = At(2, 3, 4);
    c.change(seen);
    history.ships.Add(44, std::vector<Sighting>{At(1, 0, 0), seen});
    Lines out;
    const std::vector<std::int16_t> ids = {44};
    WriteTrackTable(out, history, ids);
    ASSERT_EQ(out.lines.size(), 6u);
    EXPECT_EQ(out.lines[4], c.line);
  }
}

// The distance moved, rounded to a tenth, as a table of moves from (0,0).
TEST(TrackTableTest, DistanceIsRoundedToATenth) {
  struct Case {
    std::int16_t x, y;
    std::string moved;
  };
  const std::vector<Case> cases = {
      {1, 1, "1.4"},
      {3, 4, "5.0"},
      {5, 5, "7.1"},
      {1, 2, "2.2"},
      {0, 9, "9.0"},
      {-7, 24, "25.0"},
      {1, 3, "3.2"},
      {99, 1, "99.0"},
      {2, 3, "3.6"},
      {-32768, 0, "32768.0"},
      {32767, -32768, "46340.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moved);
    History history;
    history.ships.Add(44, std::vector<Sighting>{At(21, 0, 0), At(22, c.x, c.y)});
    Lines out;
    const std::vector<std::int16_t> ids = {44};
    WriteTrackTable(out, history, ids);
    ASSERT_EQ(out.lines.size(), 6u);
    EXPECT_EQ(out.lines[4].substr(61, 10), std::string(10 - c.moved.size(), ' ') + c.moved);
  }
}

// The table handed on in pieces is the whole table, each piece ending at a line end.
TEST(TrackTableTest, TextInPiecesIsTheWholeText) {
  History history;
  std::vector<std::int16_t> ids;
  for (std::int16_t id = 1; id <= 300; ++id) {
    std::vector<Sighting> track;
    for (std::int16_t turn = 1; turn <= 10; ++turn) track.push_back(At(turn, id, turn));
    history.ships.Add(id, track);
    history.latestTexts[id] = {"Sable", "VESPER LONG HAULER", "Name \x01\xe9"};
    ids.push_back(id);
  }
  std::vector<std::string> pieces;
  WriteTrackTableText([&pieces](std::string_view piece) { pieces.emplace_back(piece); }, history,
                      ids);
  ASSERT_GT(pieces.size(), 2u);
  std::string joined;
  for (const std::string& piece : pieces) {
    EXPECT_EQ(piece.back(), '\n');
    joined += piece;
  }
  EXPECT_EQ(joined, TrackTableText(history, ids));
  EXPECT_NE(joined.find("Name \u263A\u0398"), std::string::npos);
}

TEST(TrackTableTest, SelectsAskedShipsOnceInAscendingOrder) {
  History history;
  history.ships.Add(7, std::vector<Sighting>{At(25, 1, 1)});
  history.ships.Add(44, std::vector<Sighting>{At(25, 1, 1)});
  history.ships.Add(103, std::vector<Sighting>{At(25, 1, 1)});
  struct Case {
    std::vector<std::int16_t> asked, shown, unseen;
  };
  const std::vector<Case> cases = {
      {{}, {7, 44, 103}, {}},
      {{103, 44}, {44, 103}, {}},
      {{44, 44, 9, 500, 9}, {44}, {9, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.asked));
    const TrackSelection selection = SelectTracks(history, c.asked);
    EXPECT_EQ(selection.shown, c.shown);
    EXPECT_EQ(selection.unseen, c.unseen);
  }
}

}  // namespace
}  // namespace farwatcher::history
