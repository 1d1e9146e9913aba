/*
 * Checks how the words of a command line become an action, an argument text and option values, and
 * how a run ends or changes directory before its banner. Most tests hold a table of rows: the
 * words of each row go through ParseCommandLine, and the resulting CommandLine is compared field
 * by field with what the row expects. Smaller tests call the helpers for edit distance, reset
 * forms and upper-casing directly. The fixture tests at the end go one level up: they pass words
 * to RunProgram with a fake console device, then compare the exit status and what reached standard
 * output and standard error.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"
#include "driver/run.h"
#include "fakes/fake_console_device.h"
#include "io/console.h"
#include "io/files.h"
#include "io/host_file_system.h"
#include "support/game_bytes.h"
#include "support/temp_dir.h"

namespace farwatcher::driver {
namespace {

using Action = CommandLine::Action;
using Words = std::vector<std::string>;

// The argument text must be the non-option words exactly as a run without options has always
// seen the whole command line: every word kept as it is, empty ones too, one space between.
TEST(CommandLineTest, ArgumentTextAndOptionValues) {
  struct Case {
    Words words;
    std::string argumentText;
    // An empty optional means that no --turn was given, which differs from a turn of any number.
    std::optional<std::int16_t> turn;
    // The player number stays text, but in its numeric form: the letters a and B come out as "10"
    // and "11", and spaces around the value are dropped.
    std::string player;
  };
  // An empty word still brings its separator, so {"", "x"} gives " x". The first -- ends the
  // options and vanishes; a second one is ordinary text, so {"--turn", "5", "--", "--", "-x"}
  // gives "-- -x". Option words are matched without surrounding spaces and letter case, and " 007
  // " reads as turn 7. A lone "-" and "/?x" are no options and stay in the text.
  const Case cases[] = {
      {{}, "", {}, ""},
      {{"My", "Games"}, "My Games", {}, ""},
      {{"My  Games "}, "My  Games ", {}, ""},
      {{"", "x"}, " x", {}, ""},
      {{"  ", "--turn", "3"}, "  ", 3, ""},
      {{"-"}, "-", {}, ""},
      {{"/?x"}, "/?x", {}, ""},
      {{"/RESET"}, "/RESET", {}, ""},
      {{"x", "--turn", "5", "y"}, "x y", 5, ""},
      {{"--", "--turn", "5"}, "--turn 5", {}, ""},
      {{"--turn", "5", "--", "--", "-x"}, "-- -x", 5, ""},
      {{" --turn ", " 007 "}, "", 7, ""},
      {{"--Turn=500"}, "", 500, ""},
      {{"--turn=1", "a"}, "a", 1, ""},
      {{"--player", "1"}, "", {}, "1"},
      {{"--player=9"}, "", {}, "9"},
      {{"--player", "a"}, "", {}, "10"},
      {{"--PLAYER=B"}, "", {}, "11"},
      {{"--player", "10"}, "", {}, "10"},
      {{"--player", " 11 "}, "", {}, "11"},
      {{"--player=7", "--turn=25", "dir"}, "dir", 25, "7"},
      {{"-t", "25", "-P", "b"}, "", 25, "11"},
      {{"-T", " 3 ", "-p", "7", "d"}, "d", 3, "7"},
      {{"--", "reset", "--turn", "2"}, "reset --turn 2", {}, ""},
      {{"--turn", "2", "--", "RESET"}, "RESET", 2, ""},
  };
  for (const Case& c : cases) {
    // The rows share the same expectations, so the trace is what tells which words failed.
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const CommandLine line = ParseCommandLine(c.words);
    // The reason is printed on failure, so a row wrongly refused shows the parser's own message.
    EXPECT_EQ(line.action, Action::kRun) << line.reason;
    EXPECT_EQ(line.argumentText, c.argumentText);
    EXPECT_EQ(line.turnNumber, c.turn);
    EXPECT_EQ(line.playerNumberText, c.player);
  }
}

// --map is a switch: anywhere before --, it asks for the star map and takes no word along.
TEST(CommandLineTest, MapOption) {
  struct Case {
    Words words;
    bool map;
    std::string argumentText;
  };
  // In {" --MAP ", "My", "Games"} both later words stay in the argument text, which shows that the
  // switch consumes only itself. After -- the same word is plain text and the flag stays false.
  const Case cases[] = {
      {{}, false, ""},
      {{"--map"}, true, ""},
      {{" --MAP ", "My", "Games"}, true, "My Games"},
      {{"dir", "--map", "--turn", "3"}, true, "dir"},
      {{"--", "--map"}, false, "--map"},
      {{"--map", "--", "RESET"}, true, "RESET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const CommandLine line = ParseCommandLine(c.words);
    EXPECT_EQ(line.action, Action::kRun) << line.reason;
    EXPECT_EQ(line.map, c.map);
    EXPECT_EQ(line.argumentText, c.argumentText);
  }
}

// A request for help or the version wins over mistakes elsewhere on the line, even earlier ones,
// as in {"--bad", "--turn", "0", "--help"}. It does not win when an option before it takes it as a
// value: in {"--turn", "--help"} the word is a bad turn number. With both requests on the line,
// the version rows put the version first and get it. With several mistakes and no request, the
// first one is reported.
TEST(CommandLineTest, RequestsAndMistakes) {
  struct Case {
    Words words;
    Action action;
    // Compared only for usage errors; in the other rows the empty string is just a filler.
    std::string reason;
  };
  // A bad value is reported under the spelling typed, so -t gives "-t needs a number", while a
  // repeat is reported under the long name, even for -t followed by --turn. The repeat is refused
  // although both values are 5. In an unknown option, control bytes are written as \x09, \x1B and
  // \x7F so that they cannot act on a terminal, while the byte 0xE9 passes unchanged. "RESET now"
  // beside --player runs, because reset must be the whole argument text.
  const Case cases[] = {
      {{"--help"}, Action::kHelp, ""},
      {{"-H"}, Action::kHelp, ""},
      {{" /? "}, Action::kHelp, ""},
      {{"--VERSION"}, Action::kVersion, ""},
      {{"--version", "--help"}, Action::kVersion, ""},
      {{"--bad", "--turn", "0", "--help"}, Action::kHelp, ""},
      {{"-C", "/nowhere", "--help"}, Action::kHelp, ""},
      {{"--", "--help"}, Action::kRun, ""},
      {{"--turn", "--help"},
       Action::kUsageError,
       "--turn needs a number from 1 to 500, not '--help'"},
      {{"--turn", "501"}, Action::kUsageError, "--turn needs a number from 1 to 500, not '501'"},
      {{"--turn", "000"}, Action::kUsageError, "--turn needs a number from 1 to 500, not '000'"},
      {{"--turn", "5000000000000000000000000"},
       Action::kUsageError,
       "--turn needs a number from 1 to 500, not '5000000000000000000000000'"},
      {{"--turn"}, Action::kUsageError, "--turn needs a number from 1 to 500"},
      {{"--turn", "5", "--TURN", "5"}, Action::kUsageError, "--turn given more than once"},
      {{"--player", ""},
       Action::kUsageError,
       "--player needs a player number from 1 to 11 (or A for 10, B for 11), not ''"},
      {{"--player=1", "--player=2"}, Action::kUsageError, "--player given more than once"},
      {{"--help=", "--x"}, Action::kUsageError, "--help takes no value"},
      {{"--map=yes"}, Action::kUsageError, "--map takes no value"},
      {{"--map", "--Map"}, Action::kUsageError, "--map given more than once"},
      {{"--map", "--map", "--help"}, Action::kHelp, ""},
      {{"-h=1"}, Action::kUsageError, "unknown option '-h=1'"},
      {{"--x", "--turn", "0"}, Action::kUsageError, "unknown option '--x'"},
      {{"--ma", "--turn", "0"},
       Action::kUsageError,
       "unknown option '--ma'; did you mean '--map'?"},
      {{"--\t\x1b\x7f\xe9"}, Action::kUsageError, "unknown option '--\\x09\\x1B\\x7F\xe9'"},
      {{"--player", "7", "  rEsEt "},
       Action::kUsageError,
       "RESET cannot be used with --player: such a run keeps no player number"},
      {{"--player", "7", "RESET", "now"}, Action::kRun, ""},
      {{"-V"}, Action::kVersion, ""},
      {{"-v", "-h"}, Action::kVersion, ""},
      {{"-t"}, Action::kUsageError, "-t needs a number from 1 to 500"},
      {{"-t", "x"}, Action::kUsageError, "-t needs a number from 1 to 500, not 'x'"},
      {{"-t=5"}, Action::kUsageError, "unknown option '-t=5'"},
      {{"-t", "5", "--turn", "5"}, Action::kUsageError, "--turn given more than once"},
      {{"-p", "0"},
       Action::kUsageError,
       "-p needs a player number from 1 to 11 (or A for 10, B for 11), not '0'"},
      {{"-C"}, Action::kUsageError, "-C needs a directory"},
      {{"--directory="}, Action::kUsageError, "--directory needs a directory"},
      {{"--reset=x"}, Action::kUsageError, "--reset takes no value"},
      {{"--reset", "--reset"}, Action::kUsageError, "--reset given more than once"},
      // The "did you mean" hint: the nearest long option within two edits, letter case aside.
      {{"--tracks"}, Action::kUsageError, "unknown option '--tracks'; did you mean '--track'?"},
      {{"--hepl"}, Action::kUsageError, "unknown option '--hepl'; did you mean '--help'?"},
      {{"-track"}, Action::kUsageError, "unknown option '-track'; did you mean '--track'?"},
      {{"--DIRECTRY=x"},
       Action::kUsageError,
       "unknown option '--DIRECTRY=x'; did you mean '--directory'?"},
      {{"--plaier", "7"},
       Action::kUsageError,
       "unknown option '--plaier'; did you mean '--player'?"},
      {{"--rst"}, Action::kUsageError, "unknown option '--rst'; did you mean '--reset'?"},
      {{"--bad"}, Action::kUsageError, "unknown option '--bad'"},
      {{"-x"}, Action::kUsageError, "unknown option '-x'"},
      {{"--colour"}, Action::kUsageError, "unknown option '--colour'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const CommandLine line = ParseCommandLine(c.words);
    EXPECT_EQ(line.action, c.action);
    // This test leaves the reason of a successful row unchecked; the tables for --track, --reset
    // and --inbound compare it on every row.
    if (c.action == Action::kUsageError) {
      EXPECT_EQ(line.reason, c.reason);
    }
  }
}

// --track takes its ids from the words after it up to the next option, and stands alone.
TEST(CommandLineTest, TrackOption) {
  struct Case {
    Words words;
    Action action;
    // Expected in the order typed and with duplicates kept: "500, 1 ,1" gives 500, 1, 1.
    std::vector<std::int16_t> ids;
    std::string reason;
  };
  // Ends with "not " so that each row adds only the quoted word that was refused.
  const std::string needs =
      "--track needs ship ids from 1 to 500, as separate words or separated by commas, not ";
  // Ids after = and ids in later words form one list, so {"--track=3", " 4 ", "5,6"} gives 3, 4,
  // 5, 6. The list ends at the next option, yet "-5" is read as a bad id and not as an unknown
  // option. The message quotes the whole word with the mistake, as in '44,,103', but not its
  // neighbours: {"44", "x", "401"} names only 'x'.
  const Case cases[] = {
      {{"--track"}, Action::kTrack, {}, ""},
      {{"--TRACK", "44,103"}, Action::kTrack, {44, 103}, ""},
      {{"--track=500, 1 ,1"}, Action::kTrack, {500, 1, 1}, ""},
      {{" --track ", "007"}, Action::kTrack, {7}, ""},
      {{"--track", "--help"}, Action::kHelp, {}, ""},
      {{"--track", "0"}, Action::kUsageError, {}, needs + "'0'"},
      {{"--track", "501"}, Action::kUsageError, {}, needs + "'501'"},
      {{"--track", "44,"}, Action::kUsageError, {}, needs + "'44,'"},
      {{"--track", "44,,103"}, Action::kUsageError, {}, needs + "'44,,103'"},
      {{"--track=44;103"}, Action::kUsageError, {}, needs + "'44;103'"},
      {{"--track="}, Action::kUsageError, {}, needs + "''"},
      {{"--track", "99999999999999999999"},
       Action::kUsageError,
       {},
       needs + "'99999999999999999999'"},
      {{"--track", "games"}, Action::kUsageError, {}, needs + "'games'"},
      {{"--track", "-5"}, Action::kUsageError, {}, needs + "'-5'"},
      {{"--track", "44", "401"}, Action::kTrack, {44, 401}, ""},
      {{"--track", "44,401", "7"}, Action::kTrack, {44, 401, 7}, ""},
      {{"--track=3", " 4 ", "5,6"}, Action::kTrack, {3, 4, 5, 6}, ""},
      {{"-C", "d", "--track", "9", "-C", "e"}, Action::kTrack, {9}, ""},
      {{"--track", "44", "x", "401"}, Action::kUsageError, {}, needs + "'x'"},
      {{"--track", "44", "-5"}, Action::kUsageError, {}, needs + "'-5'"},
      {{"--track", "44", "--tracks"},
       Action::kUsageError,
       {},
       "unknown option '--tracks'; did you mean '--track'?"},
      {{"--track", "--track"}, Action::kUsageError, {}, "--track given more than once"},
      {{"--track", "--turn", "5"},
       Action::kUsageError,
       {},
       "--track cannot be used with --turn: it shows every turn"},
      {{"--player=7", "--track"}, Action::kUsageError, {}, "--track cannot be used with --player"},
      {{"--track", "44", "--map"},
       Action::kUsageError,
       {},
       "--track cannot be used with --map: it lists no turn to draw"},
      {{"--track", "--", "games"},
       Action::kUsageError,
       {},
       "--track takes no DIRECTORY: it reads the sight files of the current directory, not "
       "'games'"},
      {{"RESET", "--track", "5"},
       Action::kUsageError,
       {},
       "RESET cannot be used with --track: it only forgets the stored player number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const CommandLine line = ParseCommandLine(c.words);
    EXPECT_EQ(line.action, c.action) << line.reason;
    // Compared for every row, so a line that is accepted must leave the reason empty.
    EXPECT_EQ(line.reason, c.reason);
    // The ids matter only when the action is the tracking one; a refused line may hold whatever
    // was read before the mistake.
    if (c.action == Action::kTrack) {
      EXPECT_EQ(line.trackIds, c.ids);
    }
  }
}

// RESET, /RESET as the whole argument text before --, or --reset, is the reset: with any option
// but -C it is a usage error, so that "--turn 24 reset" cannot forget the player number.
TEST(CommandLineTest, ResetOption) {
  struct Case {
    Words words;
    Action action;
    // False on every usage error, even when the words contain a reset, so a refused line never
    // carries the request along.
    bool reset;
    std::string reason;
  };
  // Starts with a space because the rows put it straight after the colon of their own half of the
  // message.
  const std::string forgets = " it only forgets the stored player number";
  // The word after -- is text, so {"--", "reset"} is no reset, while {"RESET", "--"} still is one
  // because nothing follows the marker. The option and the word may stand together, but
  // {"--reset", "--", "reset"} is refused: the word behind the marker counts as a directory. The
  // message names the form used, RESET for the word in any spelling and --reset for the option.
  const Case cases[] = {
      {{"RESET"}, Action::kRun, true, ""},
      {{" /reset "}, Action::kRun, true, ""},
      {{"--reset"}, Action::kRun, true, ""},
      {{"--RESET", "-C", "d"}, Action::kRun, true, ""},
      {{"-C", "d", "reset"}, Action::kRun, true, ""},
      {{"--reset", "RESET"}, Action::kRun, true, ""},
      {{"RESET", "--"}, Action::kRun, true, ""},
      {{"--", "reset"}, Action::kRun, false, ""},
      {{"--", "/RESET"}, Action::kRun, false, ""},
      {{"RESET", "now"}, Action::kRun, false, ""},
      {{"--turn", "24", "reset"},
       Action::kUsageError,
       false,
       "RESET cannot be used with --turn:" + forgets},
      {{"/Reset", "--turn=3"},
       Action::kUsageError,
       false,
       "RESET cannot be used with --turn:" + forgets},
      {{"--reset", "-t", "3"},
       Action::kUsageError,
       false,
       "--reset cannot be used with --turn:" + forgets},
      {{"--map", "RESET"},
       Action::kUsageError,
       false,
       "RESET cannot be used with --map:" + forgets},
      {{"--reset", "--player", "7"},
       Action::kUsageError,
       false,
       "--reset cannot be used with --player: such a run keeps no player number"},
      {{"--reset", "games"}, Action::kUsageError, false, "--reset takes no DIRECTORY, not 'games'"},
      {{"--reset", "--", "reset"},
       Action::kUsageError,
       false,
       "--reset takes no DIRECTORY, not 'reset'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const CommandLine line = ParseCommandLine(c.words);
    EXPECT_EQ(line.action, c.action) << line.reason;
    // Checked before any look at the action, so the flag must be right on refused lines too.
    EXPECT_EQ(line.reset, c.reset);
    EXPECT_EQ(line.reason, c.reason);
  }
}

// --inbound takes its planets as --track takes its ids, and goes with --turn only.
TEST(CommandLineTest, InboundOption) {
  struct Case {
    Words words;
    Action action;
    std::vector<std::int16_t> planets;
    // Empty when no --turn stands on the line; the planet list does not depend on it.
    std::optional<std::int16_t> turn;
    std::string reason;
  };
  const std::string needs =
      "--inbound needs planet numbers from 1 to 500, as separate words or separated by commas, "
      "not ";
  // The turn may come before or after the planets: {"-t", "23", "--inbound", "7", "9"} and
  // {"--turn=23", "--inbound", "7"} both keep the two apart. RESET behind --inbound is read as a
  // planet number and refused as such, whereas --reset is an option and gives the conflict
  // message. The clash with --track has one wording, whichever of the two comes first.
  const Case cases[] = {
      {{"--inbound"}, Action::kInbound, {}, {}, ""},
      {{"--INBOUND", "206,12"}, Action::kInbound, {206, 12}, {}, ""},
      {{"--inbound=500, 1"}, Action::kInbound, {500, 1}, {}, ""},
      {{"--inbound", "--turn", "23"}, Action::kInbound, {}, 23, ""},
      {{"--inbound", "12", "87,3"}, Action::kInbound, {12, 87, 3}, {}, ""},
      {{"-t", "23", "--inbound", "7", "9"}, Action::kInbound, {7, 9}, 23, ""},
      {{"-C", "game", "--inbound"}, Action::kInbound, {}, {}, ""},
      {{"--turn=23", "--inbound", "7"}, Action::kInbound, {7}, 23, ""},
      {{"--inbound", "--help"}, Action::kHelp, {}, {}, ""},
      {{"--inbound", "0"}, Action::kUsageError, {}, {}, needs + "'0'"},
      {{"--inbound", "501"}, Action::kUsageError, {}, {}, needs + "'501'"},
      {{"--inbound=12,,87"}, Action::kUsageError, {}, {}, needs + "'12,,87'"},
      {{"--inbound", "games"}, Action::kUsageError, {}, {}, needs + "'games'"},
      {{"--inbound", "RESET"}, Action::kUsageError, {}, {}, needs + "'RESET'"},
      {{"--reset", "--inbound"},
       Action::kUsageError,
       {},
       {},
       "--reset cannot be used with --inbound: it only forgets the stored player number"},
      {{"--inbound", "--inbound"}, Action::kUsageError, {}, {}, "--inbound given more than once"},
      {{"--inbound", "--track"},
       Action::kUsageError,
       {},
       {},
       "--inbound cannot be used with --track"},
      {{"--track", "44", "--inbound"},
       Action::kUsageError,
       {},
       {},
       "--inbound cannot be used with --track"},
      {{"--inbound", "--player", "7"},
       Action::kUsageError,
       {},
       {},
       "--inbound cannot be used with --player"},
      {{"--map", "--inbound"}, Action::kUsageError, {}, {}, "--inbound cannot be used with --map"},
      {{"--inbound", "--", "games"},
       Action::kUsageError,
       {},
       {},
       "--inbound takes no DIRECTORY: it reads the files of the current directory, not 'games'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const CommandLine line = ParseCommandLine(c.words);
    EXPECT_EQ(line.action, c.action) << line.reason;
    EXPECT_EQ(line.reason, c.reason);
    // Planets and turn are compared only for an accepted line; in the other rows their empty
    // braces are fillers.
    if (c.action == Action::kInbound) {
      EXPECT_EQ(line.inboundPlanets, c.planets);
      EXPECT_EQ(line.turnNumber, c.turn);
    }
  }
}

// -C is a host path, kept as given (not lowered, spaces kept), each in order.
TEST(CommandLineTest, DirectoryOption) {
  // The three spellings, -C with a word, --directory= and --DIRECTORY with a word, all add to one
  // list. Unlike --turn, the option may be repeated.
  EXPECT_EQ(ParseCommandLine({"-C", "My Game", "--directory=/x", "--DIRECTORY", "b"}).directories,
            (Words{"My Game", "/x", "b"}));
  // The option takes exactly one word: "Turns" becomes the directory with its capital kept, and
  // the second word is left as argument text.
  const CommandLine line = ParseCommandLine({"-c", "Turns", "turns"});
  EXPECT_EQ(line.action, Action::kRun);
  EXPECT_EQ(line.directories, Words{"Turns"});
  EXPECT_EQ(line.argumentText, "turns");
}

TEST(CommandLineTest, EditDistance) {
  EXPECT_EQ(EditDistance("", ""), 0u);
  // Letter case costs nothing, which lets the hint work for options typed in capitals.
  EXPECT_EQ(EditDistance("--track", "--TRACK"), 0u);
  EXPECT_EQ(EditDistance("--tracks", "--track"), 1u);
  // Two swapped neighbours count as two replacements, p to l and l to p, not as one edit.
  EXPECT_EQ(EditDistance("--hepl", "--help"), 2u);
  // From an empty text the distance is the other length, five insertions here.
  EXPECT_EQ(EditDistance("", "--map"), 5u);
  // Two replacements, k to s and e to i, and one added g.
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
}

TEST(CommandLineTest, ResetForms) {
  // Accepted are any letter case, one slash in front and spaces around.
  for (const char* text : {"RESET", "reset", "/Reset", "  /RESET  ", " reset"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(AsksForReset(text));
  }
  // Anything beyond that is refused: further text, a minus or backslash in front, a slash behind,
  // or a space inside the word.
  for (const char* text : {"", "RESET X", "-RESET", "/RESET/", "RESETS", "\\RESET", "RE SET"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(AsksForReset(text));
  }
}

TEST(CommandLineTextTest, UpperCasesAfterLeadingSpaces) {
  struct Case {
    std::string joined;
    std::string text;
  };
  // Only leading spaces go; trailing ones stay, and a leading tab is kept because it is no space.
  // Only ASCII letters change: the byte 0xE4 stays as it is, and so does the brace, which directly
  // follows z in ASCII and would catch a range check that is one too wide.
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"  my games  ", "MY GAMES  "},
      {"/Reset", "/RESET"},
      {"\tdir", "\tDIR"},
      {"c:\\Games\\v3", "C:\\GAMES\\V3"},
      {"a\xe4z{}", "A\xe4Z{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ControlBytesEscaped(c.joined));
    EXPECT_EQ(CommandLineText(c.joined), c.text);
  }
}

TEST(CommandLineTextTest, LongestText) {
  EXPECT_EQ(CommandLineText(std::string(32767, 'a')), std::string(32767, 'A'));
  // The text given is 32769 bytes long, but the limit applies after the two leading spaces are
  // dropped, so exactly 32767 remain and no error is raised.
  EXPECT_EQ(CommandLineText("  " + std::string(32767, 'a')).size(), 32767u);
  // One byte more than the limit raises an error instead of cutting the text short.
  EXPECT_EQ(testing::ErrorNumberOf([] { CommandLineText(std::string(32768, 'a')); }),
            base::error::kIllegalFunctionCall);
}

// The two ends of a run that come before the banner, on a console whose standard error the
// fake device keeps apart.
class RunBeforeBannerTest : public ::testing::Test {
 protected:
  // Builds a console and files for this run alone. The console flushes when it is destroyed on
  // return, so the tests can read the complete output from the device afterwards.
  int Run(const Words& words) {
    io::Console console(device_);
    io::Files files(*host_);
    return RunProgram(words, console, files);
  }

  // Declared first, so it is destroyed last, after the device and the host file system. The tests
  // look into it to see that a run left no file behind.
  testing::ScopedTempDir directory_;
  fakes::FakeConsoleDevice device_;
  std::unique_ptr<io::HostFileSystem> host_ = io::MakeHostFileSystem();
};

TEST_F(RunBeforeBannerTest, UsageErrorGoesToStandardErrorOnly) {
  // The valid word "games" does not help: one unknown option refuses the whole line, with status 2
  // for a usage error.
  EXPECT_EQ(Run({"games", "--hepl"}), 2);
  EXPECT_EQ(device_.errorOutput,
            "farwatcher: unknown option '--hepl'; did you mean '--help'?\n"
            "Try 'farwatcher --help' for more information.\n");
  // Empty standard output shows that the run ended before the banner.
  EXPECT_EQ(device_.output, "");
  EXPECT_TRUE(std::filesystem::is_empty(directory_.Path()));
}

// The directories of -C are entered in order once the line is read, before the banner; the first
// that cannot be entered ends the run as a usage error, with nothing written or read.
TEST_F(RunBeforeBannerTest, DirectoriesAreEnteredFirst) {
  struct Case {
    Words words;
    int status;
    // The directories handed to the callback, in order, including the one that failed, because the
    // callback records before it decides.
    Words entered;
    std::string errorOutput;
  };
  // In the second row "c" is never tried, since the run stops at "missing". The third row hands
  // the escape byte to the callback unchanged but shows it as \x1B in the message. Neither --help
  // nor a line with an unknown option enters any directory, so the words must be judged completely
  // before the first change. A directory that cannot be entered gives a single line, without the
  // usage hint that follows a parse mistake.
  const Case cases[] = {
      {{"-C", "a", "--directory=b", "--reset"}, 0, {"a", "b"}, ""},
      {{"-C", "a", "-C", "missing", "-C", "c", "--track"},
       2,
       {"a", "missing"},
       "farwatcher: cannot change to 'missing': No such file or directory\n"},
      {{"-C", "missing\x1b]0;x", "RESET"},
       2,
       {"missing\x1b]0;x"},
       "farwatcher: cannot change to 'missing\\x1B]0;x': No such file or directory\n"},
      {{"-C", "a", "--help"}, 0, {}, ""},
      {{"-C", "a", "--bad"},
       2,
       {},
       "farwatcher: unknown option '--bad'\n" + std::string(kUsageHintLine) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    // A new device for each row, since its recorded output would otherwise pile up from row to
    // row.
    fakes::FakeConsoleDevice device;
    Words entered;
    // Stands in for the real change of directory, so the process stays where it is. An empty
    // optional means entered; a text is the reason for the failure, which the message puts after
    // the directory's name.
    const EnterDirectory enter = [&](const std::string& directory) -> std::optional<std::string> {
      entered.push_back(directory);
      if (directory.starts_with("missing")) return "No such file or directory";
      return std::nullopt;
    };
    {
      // The inner block ends the console before the comparisons below, so its buffered output has
      // reached the device by then.
      io::Console console(device);
      io::Files files(*host_);
      EXPECT_EQ(RunProgram(c.words, console, files, enter), c.status);
    }
    EXPECT_EQ(entered, c.entered);
    EXPECT_EQ(device.errorOutput, c.errorOutput);
    // Only failed rows must leave standard output empty; a successful reset or help request may
    // write there.
    if (c.status == 2) {
      EXPECT_EQ(device.output, "");
    }
  }
}

// A Windows command line cannot be that long, so only this test reaches the case there.
TEST_F(RunBeforeBannerTest, OverlongArgumentTextIsReportedAtTheCommandLineStep) {
  // The option adds no text, so the two words are joined by one space: 16384 + 1 + 16383 = 32768
  // bytes, one over the limit. The status is 1, that of a run-time error, and not the 2 of a usage
  // error, because the words themselves parse correctly.
  EXPECT_EQ(Run({std::string(16384, 'a'), "--turn=5", std::string(16383, 'b')}), 1);
  EXPECT_EQ(device_.output,
            "\nIllegal function call in line 0 of module FARWATCH at address 0001:0009\n");
  // --turn makes it a scripted run: the failure is one line on standard error as well.
  EXPECT_EQ(device_.errorOutput,
            "farwatcher: a text grew longer than 32767 bytes (error 5) at address 0001:0009\n");
  // The failure comes before any file is created, so the directory stays empty.
  EXPECT_TRUE(std::filesystem::is_empty(directory_.Path()));
}

}  // namespace
}  // namespace farwatcher::driver
