#include <gtest/gtest.h>

#include <string>

#include "base/run_error.h"
#include "driver/code_locations.h"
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
    const std::string directory = ReadTurnDirectory(io::CommandLineText(c.arguments));
    EXPECT_EQ(directory, c.directory);
    std::string name = "target7.dat";
    JoinDirectory(name, directory);
    EXPECT_EQ(name, c.targetFileName);
  }
}

TEST(TurnDirectoryTest, BlanksOnlyGiveTheCurrentDirectory) {
  EXPECT_EQ(ReadTurnDirectory(io::CommandLineText("   ")), "");
}

std::string Current() { return io::FormatCodeLocation(io::CurrentCodeLocation()); }

// A step that returns hands the location back to the one it started from, also from inside
// another step; a step that throws leaves its own, which the unhandled-error report then names.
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
