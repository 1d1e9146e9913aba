#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"
#include "driver/run.h"
#include "fakes/fake_console_device.h"
#include "fakes/memory_file_system.h"
#include "farwatcher_version.h"
#include "io/console.h"
#include "io/files.h"
#include "support/game_bytes.h"

namespace farwatcher::driver {
namespace {

using fakes::FakeConsoleDevice;
using fakes::MemoryFileSystem;
using Operation = MemoryFileSystem::Operation;
using farwatcher::testing::LittleEndian;
using farwatcher::testing::Padded;

// What the screen shows on a redirected console: no clear-screen bytes, an empty first row, the
// four titles centred in 75 columns, four empty rows.
const std::string kBanner = "\n" + std::string(30, ' ') + "MERIDANTHOS 3.x\n" +
                            std::string(32, ' ') + "FARWATCHER\n" + std::string(36, ' ') + "by\n" +
                            std::string(32, ' ') + "Quorvandel\n\n\n\n\n";
const std::string kPlayerPrompt = "\nEnter your player number (123456789AB) ? ";
const std::string kTurnPrompt = "Current Turn # ? ";
const std::string kTryAgain = "\aTry again...\n";
const std::string kSayWhat = "\aSay what ? ";
const std::string kRedo = "\nRedo from start\n";
const std::string kReset = "\n\nOld Player Number delete!\n\n";

// A game of one hull, one planet at 1000,1000 and two races. Player 7's scanners see one ship:
// ship 3, race 2's "Heron", parked on planet 1 at warp 0.
void AddTurnFiles(MemoryFileSystem& host, std::string_view directory = "") {
  const std::string at = directory.empty() ? "" : std::string(directory) + "/";
  // A count of 1, then id 3, owner 2, warp 0, x, y, hull 1, heading 0 and the name.
  host.AddFile(at + "target7.dat",
               LittleEndian({1, 3, 2, 0, 1000, 1000, 1, 0}) + Padded("Heron", 20));
  // Records 1 and 2 empty; record 3: x, y, owner 2, mass 180.
  host.AddFile(at + "shipxy7.dat", std::string(16, '\0') + LittleEndian({1000, 1000, 2, 180}));
}

void AddGame(MemoryFileSystem& host) {
  host.AddFile("hullspec.dat", Padded("SCOUT", 60));
  host.AddFile("planet.nm", Padded("Onesworld", 20));
  host.AddFile("xyplan.dat", LittleEndian({1000, 1000, 0}));
  host.AddFile("race.nm", std::string(550, ' ') + Padded("Onish", 12) + Padded("Twoish", 12));
  AddTurnFiles(host);
}

void StorePlayer(MemoryFileSystem& host) { host.AddFile("player.dat", "7\r\n"); }

// Ship 3's entry, with the prefix and line end of the screen or of the text report.
std::string Entry(std::string_view prefix, std::string_view lineEnd) {
  const std::string p(prefix);
  const std::string e(lineEnd);
  return p + "#003 Twoish      " + Padded("SCOUT", 34) + "Heron" + e + p +
         "     1000,1000   warp: 0   hdg: 0     180kt        001 --> 001" + e + e;
}
// What follows the turn entry's line end on the screen after a listing.
const std::string kListing = "\n" + Entry("  ", "\n") + "\n";
const std::string kReport = Entry("   ", "\r\n") + "\f";
const std::string kDatabase = "42,3,Twoish,1000,1000,0,0,180,SCOUT,1,1,Heron\r\n";

std::string FileError(std::string_view kind, std::string_view name) {
  return "\n\n\a\n*** PROGRAM ERROR ***\n" + std::string(kind) + std::string(name) + "\n";
}

std::string LongFileError(std::string_view name, int number) {
  return "\n\n\a\n*** PROGRAM ERROR ***\n\n\n\a\nPROBLEMS ACCESSING FILE: " + std::string(name) +
         "\nERROR CODE:  " + std::to_string(number) + "    (See Basic Manual, p. 392)\n";
}

std::string Unhandled(std::string_view message, std::string_view location) {
  return "\n" + std::string(message) + " in line 0 of module FARWATCH at address " +
         std::string(location) + "\n";
}

// What the run did to the files: each file it created or changed with its bytes afterwards, and
// each one it removed as nothing.
using FileChanges = std::map<std::string, std::optional<std::string>>;

FileChanges Changes(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
  FileChanges changes;
  for (const auto& [name, bytes] : after) {
    const auto old = before.find(name);
    if (old == before.end() || old->second != bytes) changes[name] = bytes;
  }
  for (const auto& [name, bytes] : before) {
    if (after.count(name) == 0) changes[name] = std::nullopt;
  }
  return changes;
}

struct RunResult {
  std::string screen;
  int status = -1;
  FileChanges changes;
  int filesLeftOpen = 0;
};

enum class ConsoleKind { kRedirected, kTerminal };

// A whole run on the fakes, the game set up by `arrange`.
RunResult RunOnFakes(const std::vector<std::string>& arguments, const std::string& input,
                     const std::function<void(MemoryFileSystem&)>& arrange,
                     ConsoleKind kind = ConsoleKind::kRedirected) {
  MemoryFileSystem host;
  arrange(host);
  const std::map<std::string, std::string> before = host.AllFiles();
  const bool terminal = kind == ConsoleKind::kTerminal;
  FakeConsoleDevice device(input, terminal, terminal);
  RunResult run;
  {
    io::Console console(device);
    io::Files files(host);
    run.status = RunProgram(arguments, console, files);
    // Whatever way the run ended, it released every file itself.
    run.filesLeftOpen = host.OpenFileCount();
  }
  run.screen = device.output;
  run.changes = Changes(before, host.AllFiles());
  return run;
}

TEST(RunProgramTest, Dialogues) {
  const auto game = [](MemoryFileSystem& host) { AddGame(host); };
  const auto stored = [](MemoryFileSystem& host) {
    AddGame(host);
    StorePlayer(host);
  };
  const FileChanges listed = {{"sight042.txt", kReport}, {"sight042.db", kDatabase}};
  FileChanges firstRun = listed;
  firstRun["player.dat"] = "7\r\n";

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;  // typed on a redirected console
    std::function<void(MemoryFileSystem&)> arrange;
    std::string screen;  // after the banner
    int status;
    FileChanges changes;
  };
  const Case cases[] = {
      {"first run: player number, then turn",
       {},
       "7\n42\n",
       game,
       kPlayerPrompt + "\n\n\n" + kTurnPrompt + "\n" + kListing,
       0,
       firstRun},
      {"stored player number", {}, "42\n", stored, kTurnPrompt + "\n" + kListing, 0, listed},
      {"answers that are no player number",
       {},
       "x\n0\n7\n42\n",
       game,
       kPlayerPrompt + "\n" + kTryAgain + kPlayerPrompt + "\n" + kTryAgain + kPlayerPrompt +
           "\n\n\n" + kTurnPrompt + "\n" + kListing,
       0,
       firstRun},
      {"player 11 typed as B",
       {},
       "b\n42\n",
       [](MemoryFileSystem& host) {
         AddGame(host);
         host.AddFile("target11.dat", "");
         host.AddFile("shipxy11.dat", "");
       },
       kPlayerPrompt + "\n\n\n" + kTurnPrompt + "\n\n\n",
       0,
       {{"player.dat", "11\r\n"}, {"sight042.txt", "\f"}, {"sight042.db", ""}}},
      {"turns that are no turn",
       {},
       "0\nabc\n501\n42\n",
       stored,
       kTurnPrompt + "\n" + kSayWhat + "\n" + kSayWhat + "\n" + kSayWhat + "\n" + kListing,
       0,
       listed},
      {"a comma in the turn entry",
       {},
       "4,2\n42\n",
       stored,
       kTurnPrompt + "\n" + kRedo + "\n" + kListing,
       0,
       listed},
      // A player number given on the command line is not stored.
      {"--player and --turn", {"--player", "7", "--turn=42"}, "", game, kListing, 0, listed},
      {"turn files in a directory",
       {" Game\\Turn42 "},
       "42\n",
       [](MemoryFileSystem& host) {
         AddGame(host);
         StorePlayer(host);
         AddTurnFiles(host, "game/turn42");
         host.AddFile("target7.dat", "not this one");
       },
       kTurnPrompt + "\n" + kListing,
       0,
       listed},
      {"RESET forgets the stored number",
       {"reset"},
       "",
       stored,
       kReset,
       0,
       {{"player.dat", std::nullopt}}},
      {"RESET with no stored number", {"/Reset"}, "", game, kReset, 0, {}},
      {"RESET of a read-only player.dat",
       {"RESET"},
       "",
       [](MemoryFileSystem& host) {
         AddGame(host);
         StorePlayer(host);
         host.SetReadOnly("player.dat");
       },
       Unhandled("Path/File access error", "0002:0001"),
       1,
       {}},
      {"a static file missing",
       {},
       "7\n42\n",
       [](MemoryFileSystem& host) {
         AddGame(host);
         host.Remove("race.nm", {});
       },
       FileError("UNABLE TO ACCESS FILE: ", "race.nm"),
       1,
       {}},
      {"the target file missing",
       {},
       "42\n",
       [](MemoryFileSystem& host) {
         AddGame(host);
         StorePlayer(host);
         host.Remove("target7.dat", {});
       },
       kTurnPrompt + "\n\n" + FileError("UNABLE TO ACCESS FILE: ", "target7.dat"),
       1,
       {}},
      {"the turn directory missing",
       {"Elsewhere"},
       "42\n",
       stored,
       kTurnPrompt + "\n\n" +
           FileError("UNABLE TO LOCATE PATH FOR FILE: ", "elsewhere\\target7.dat"),
       1,
       {}},
      {"end of input at the player prompt",
       {},
       "",
       game,
       kPlayerPrompt + Unhandled("Input past end of file", "0002:0003"),
       1,
       {}},
      {"end of input at the turn prompt",
       {},
       "",
       stored,
       kTurnPrompt + Unhandled("Input past end of file", "0001:0005"),
       1,
       {}},
      {"player.dat refused by the host",
       {},
       "42\n",
       [](MemoryFileSystem& host) {
         AddGame(host);
         StorePlayer(host);
         host.Fail("player.dat", Operation::kOpenForReading, base::error::kPermissionDenied);
       },
       "\n\n\a\nUnrecoverable error attempting to access file: PLAYER.DAT\n"
       "Error Code:  70    (p. 392)\n",
       1,
       {}},
      {"a read-only database file",
       {},
       "42\n",
       [](MemoryFileSystem& host) {
         AddGame(host);
         StorePlayer(host);
         host.AddFile("sight042.db", "old rows");
         host.SetReadOnly("sight042.db");
       },
       kTurnPrompt + "\n\n" + LongFileError("sight042.db", 75),
       1,
       {}},
      // The game's own file is never emptied, whatever name reaches it.
      {"the database file is another name of the target file",
       {},
       "42\n",
       [](MemoryFileSystem& host) {
         AddGame(host);
         StorePlayer(host);
         host.AddLink("sight042.db", "target7.dat");
       },
       kTurnPrompt + "\n\n" + LongFileError("sight042.db", 55),
       1,
       {}},
      // The outputs are written when they are closed: the listing is on the screen and the
      // report says that the disk is full. Neither output takes the place of a file: the earlier
      // run's report stays as it was.
      {"the disk fills up with the outputs",
       {},
       "42\n",
       [](MemoryFileSystem& host) {
         AddGame(host);
         StorePlayer(host);
         host.AddFile("sight042.txt", "earlier report");
         host.SetRoom(0);
       },
       kTurnPrompt + "\n" + kListing + Unhandled("Disk full", "0001:0008"),
       1,
       {}},
      {"the disk is full when the player number is stored",
       {},
       "7\n42\n",
       [](MemoryFileSystem& host) {
         AddGame(host);
         host.SetRoom(0);
       },
       kPlayerPrompt + "\n\n\n" + Unhandled("Disk full", "0002:0003"),
       1,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = RunOnFakes(c.arguments, c.input, c.arrange);
    EXPECT_EQ(run.screen, kBanner + c.screen);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.changes, c.changes);
    EXPECT_EQ(run.filesLeftOpen, 0);
  }
}

// Ctrl-C at a terminal's prompt: the break, the files closed, a key awaited, exit status 1.
TEST(RunProgramTest, BreakAtTheTurnPrompt) {
  const RunResult run = RunOnFakes(
      {}, "4\x03",
      [](MemoryFileSystem& host) {
        AddGame(host);
        StorePlayer(host);
      },
      ConsoleKind::kTerminal);
  EXPECT_EQ(run.screen, "[ClearScreen]" + kBanner + kTurnPrompt +
                            "4\n*Break*\n\nHit any key to return to system\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.changes, FileChanges{});
  EXPECT_EQ(run.filesLeftOpen, 0);
}

// The options that end the run before the banner touch no file at all; a usage error writes to
// standard error only.
TEST(RunProgramTest, EndsBeforeTheBanner) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string outputStart;
    std::string errorOutput;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: farwatcher ", ""},
      {{"-h"}, 0, "Usage: farwatcher ", ""},
      {{"/?"}, 0, "Usage: farwatcher ", ""},
      {{"games", "--HELP"}, 0, "Usage: farwatcher ", ""},
      {{"--version"}, 0, "farwatcher " FARWATCHER_VERSION "\n", ""},
      {{"--turn"},
       2,
       "",
       "farwatcher: --turn needs a number from 1 to 500\n"
       "Try 'farwatcher --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    MemoryFileSystem host;
    FakeConsoleDevice device;
    int status = -1;
    {
      io::Console console(device);
      io::Files files(host);
      status = RunProgram(c.arguments, console, files);
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(device.output.substr(0, c.outputStart.size()), c.outputStart);
    EXPECT_EQ(device.output.empty(), c.outputStart.empty());
    EXPECT_EQ(device.errorOutput, c.errorOutput);
    EXPECT_EQ(host.OperationCount(), 0);
  }
}

}  // namespace
}  // namespace farwatcher::driver
