#include <gtest/gtest.h>

#include <string>

#include "base/run_error.h"
#include "driver/code_locations.h"
#include "driver/command_line.h"
#include "driver/file_error.h"
#include "driver/run_sequence.h"
#include "io/code_location.h"
#include "io/console.h"

namespace farwatcher::driver {
namespace {

// The directory argument and the joined turn-file name, from the command line as typed.
TEST(TurnDirectoryTest, CommandLineToTargetFileName) {
  struct Case {
    const char* arguments;
    const char* directory;
    const char* targetFileName;
  };
  const Case cases[] = {
      {"", "", "target7.dat"},
      {"  C:\\Play\\Game1  ", "c:\\play\\game1", "c:\\play\\game1\\target7.dat"},
      {"C:\\GAMES\\", "c:\\games\\", "c:\\games\\target7.dat"},
      {"C:\\", "c:\\", "c:\\target7.dat"},
      {"\\\\SERVER\\GAME", "\\\\server\\game", "\\server\\game\\target7.dat"},
      {"reset now", "reset now", "reset now\\target7.dat"},
      {"My Games", "my games", "my games\\target7.dat"},
      {"A\\\\\\B", "a\\\\\\b", "a\\\\b\\target7.dat"},
      {"/home/Me/Game", "/home/me/game", "/home/me/game\\target7.dat"},
      {"\xC4"
       "BC",
       "\xC4"
       "bc",
       "\xC4"
       "bc\\target7.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string directory = ReadTurnDirectory(CommandLineText(c.arguments));
    EXPECT_EQ(directory, c.directory);
    std::string name = "target7.dat";
    JoinDirectory(name, directory);
    EXPECT_EQ(name, c.targetFileName);
  }
}

TEST(TurnDirectoryTest, BlanksOnlyGiveTheCurrentDirectory) {
  EXPECT_EQ(ReadTurnDirectory(CommandLineText("   ")), "");
}

std::string Current() { return io::FormatCodeLocation(io::CurrentCodeLocation()); }

// A step that returns hands the location back to the one it started from, also from inside
// another step; a step that throws leaves its own, which the unhandled-error report then names.
// The line a scripted run writes on standard error for a file that cannot be opened: the file,
// the reason in words, the directory it was looked for in, the number; no byte of a name that
// could act on a terminal.
TEST(ScriptedFailureTest, FileFailureLine) {
  struct Case {
    std::int16_t errorNumber;
    const char* fileName;
    const char* line;
  };
  const Case cases[] = {
      {53, "/home/me/game\\target7.dat",
       "farwatcher: target7.dat: file not found in /home/me/game (error 53)"},
      {76, "/home/me/gmae\\shipxy7.dat",
       "farwatcher: shipxy7.dat: directory /home/me/gmae not found (error 76)"},
      {75, "c:\\play\\sight025.txt",
       "farwatcher: sight025.txt: cannot be opened: it is a directory or a read-only file in "
       "c:\\play (error 75)"},
      {64, "/g\x1b]0;x\a\r\n\\target7.dat",
       "farwatcher: target7.dat: not a valid file name in /g\\x1B]0;x\\x07\\x0D\\x0A (error 64)"},
      {99, "/x/y\\z", "farwatcher: z: Unprintable error in /x/y (error 99)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    EXPECT_EQ(FileFailureLine(c.errorNumber, c.fileName), c.line);
  }
}

TEST(ScriptedFailureTest, UnhandledFailureLine) {
  io::SetCodeLocation(location::kPlayerNumberAsked);
  EXPECT_EQ(UnhandledFailureLine(62),
            "farwatcher: standard input ended before an answer (error 62) at address 0002:0003");
  EXPECT_EQ(UnhandledFailureLine(13), "farwatcher: Type mismatch (error 13) at address 0002:0003");
}

TEST(RunStepTest, RestoresTheLocationOnReturnAndKeepsItOnFailure) {
  io::SetCodeLocation({0x0001, 0x0005});
  const int value = RunStep({0x0002, 0x0002}, [] {
    EXPECT_EQ(Current(), "0002:0002");
    RunStep({0x0002, 0x0003}, [] { EXPECT_EQ(Current(), "0002:0003"); });
    EXPECT_EQ(Current(), "0002:0002");
    return 42;
  });
  EXPECT_EQ(value, 42);
  EXPECT_EQ(Current(), "0001:0005");

  EXPECT_THROW(RunStep({0x0003, 0x0001},
                       [] {
                         RunStep({0x0003, 0x0004},
                                 [] { throw base::RunError(base::error::kInputPastEndOfFile); });
                       }),
               base::RunError);
  EXPECT_EQ(Current(), "0003:0004");
}

}  // namespace
}  // namespace farwatcher::driver
