#include "io/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/run_error.h"
#include "fakes/memory_file_system.h"
#include "io/host_file_system.h"
#include "io/output.h"
#include "io/replacement_posix.h"
#include "support/files_fixture.h"
#include "support/temp_dir.h"

namespace farwatcher::io {
namespace {

namespace fs = std::filesystem;
using testing::ErrorNumberOf;
using testing::kOpeners;
using testing::Opener;
using testing::OtherEntries;
using testing::Pattern;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

using FilesTest = testing::FilesFixture;

// --- Byte and record files -------------------------------------------------------------------

// The size taken at the open stays; bytes that the file lost since read as zero.
TEST_F(FilesTest, AFileThatShrinksAfterTheOpenReadsAsZeros) {
  const std::string big = Pattern(200'000);
  WriteFileBytes("shipxy3.dat", big);
  files_.OpenByteFile(2, "shipxy3.dat");
  std::string got(10, 'x');
  ASSERT_EQ(files_.ReadBytesAt(2, 1, got), 10);
  fs::resize_file("shipxy3.dat", 70'000);
  EXPECT_EQ(files_.ReadBytesAt(2, 69'996, got), 10);
  EXPECT_EQ(got, big.substr(69'995, 5) + std::string(5, '\0'));
  EXPECT_EQ(files_.ReadBytesAt(2, 100'001, got), 10);
  EXPECT_EQ(got, std::string(10, '\0'));
  // A large read too.
  std::string large(20'000, 'x');
  EXPECT_EQ(files_.ReadBytesAt(2, 60'001, large), 20'000);
  EXPECT_EQ(large, big.substr(60'000, 10'000) + std::string(10'000, '\0'));
}

// --- Text input ------------------------------------------------------------------------------

// A text holds at most 32767 characters: a device that never ends and holds only zero bytes
// raises 5 too, where without the bound the read would go on for ever, keeping nothing.
TEST_F(FilesTest, ALineFromADeviceWithoutEndRaises5) {
  files_.OpenTextInput(9, "/dev/zero");
  EXPECT_EQ(ErrorNumberOf([&] { files_.ReadTextLine(9); }), base::error::kIllegalFunctionCall);
  files_.CloseFile(9);
}

// --- Text output -----------------------------------------------------------------------------

TEST_F(FilesTest, OpenTextOutputCreatesWithTheNameAsWritten) {
  files_.OpenTextOutput(2, "Sight001.TXT");
  files_.CloseFile(2);
  EXPECT_TRUE(fs::exists(dir_.Path() / "Sight001.TXT"));

  // An existing file matching in other letter case is the one emptied; no second file appears.
  WriteFileBytes("player.dat", "5\r\n");
  files_.OpenTextOutput(9, "PLAYER.DAT");
  files_.WriteLine(9, "7");
  files_.CloseFile(9);
  EXPECT_EQ(ReadFileBytes("player.dat"), "7\r\n");
  EXPECT_FALSE(fs::exists(dir_.Path() / "PLAYER.DAT"));
}

// A device with no room: it is written in place, so its bytes wait for the close, where the
// failure shows however many there are.
TEST_F(FilesTest, NoRoomRaises61AtAWriteOrAtTheClose) {
  struct Case {
    const char* label;
    std::size_t bytes;
    int atWrite;
    int atClose;
  };
  const Case cases[] = {
      {"nothing written", 0, 0, 0},
      {"a short line", 10, 0, base::error::kDiskFull},
      {"more than a buffer", 200'000, 0, base::error::kDiskFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    files_.OpenTextOutput(3, "/dev/full");
    EXPECT_EQ(ErrorNumberOf([&] { files_.WriteItem(3, std::string(c.bytes, 'x')); }), c.atWrite);
    EXPECT_EQ(ErrorNumberOf([&] { files_.CloseFile(3); }), c.atClose);
    // The channel is free either way.
    EXPECT_EQ(ErrorNumberOf([&] { files_.WriteItem(3, "x"); }), base::error::kBadFileNameOrNumber);
  }
}

// The largest file that the process may write (ulimit -f) is no room to write either: past it a
// write fails where the process would otherwise have been ended by a signal, and the file that
// the output was to replace keeps its earlier bytes.
TEST_F(FilesTest, WritesPastTheSizeLimitRaise61AndLeaveTheEarlierFile) {
  struct Case {
    const char* label;
    std::size_t bytes;
    bool inPlace;  // the file has a second name, so it is written in place
    int atWrite;
    int atClose;
  };
  const Case cases[] = {
      {"within the limit", 1000, false, 0, 0},
      {"past it at the close", 2000, false, 0, base::error::kDiskFull},
      {"past it at a write", 200'000, false, base::error::kDiskFull, 0},
      // Found before any byte of the file changes.
      {"in place, within the limit", 1000, true, 0, 0},
      {"in place, past it", 200'000, true, 0, base::error::kDiskFull},
  };
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct Restore {
    rlimit limit;
    ~Restore() { setrlimit(RLIMIT_FSIZE, &limit); }
  } restore{saved};
  rlimit tight = saved;
  tight.rlim_cur = 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFileBytes("sight001.db", "old rows");
    if (c.inPlace) fs::create_hard_link("sight001.db", "archive.db");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    files_.OpenTextOutput(3, "sight001.db");
    EXPECT_EQ(ErrorNumberOf([&] { files_.WriteItem(3, std::string(c.bytes, 'x')); }), c.atWrite);
    EXPECT_EQ(ErrorNumberOf([&] { files_.CloseFile(3); }), c.atClose);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    const bool complete = c.atWrite == 0 && c.atClose == 0;
    EXPECT_EQ(ReadFileBytes("sight001.db"), complete ? std::string(c.bytes, 'x') : "old rows");
    if (c.inPlace) {
      EXPECT_EQ(ReadFileBytes("archive.db"), ReadFileBytes("sight001.db"));
      fs::remove("archive.db");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  }
}

// CloseAllFiles hands every output's bytes to the host before it closes any: a write that fails
// then leaves every output's file as it was, also one on a channel closed before the failing
// one. After a failed close the outputs left are abandoned, not closed. Every channel is free
// afterwards, and the first failure is the one raised.
TEST_F(FilesTest, CloseAllFilesReplacesNoFileOnceAnOutputHasFailed) {
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct Restore {
    rlimit limit;
    ~Restore() { setrlimit(RLIMIT_FSIZE, &limit); }
  } restore{saved};
  struct Case {
    const char* label;
    const char* second;  // the output on channel 3, after report.txt on channel 2
    std::size_t bytes;   // written to it
    int number;
  };
  const Case cases[] = {
      {"a write past the size limit", "big.txt", 2000, base::error::kDiskFull},
      // Written in place: its bytes wait for its close, which fails; channel 4 is then left.
      {"a close that fails", "/proc/self/mem", 10, base::error::kDeviceIoError},
      {"no failure", "big.txt", 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFileBytes("report.txt", "earlier report");
    WriteFileBytes("rows.db", "earlier rows");
    WriteFileBytes("race.nm", "r");
    files_.OpenByteFile(1, "race.nm");
    files_.OpenTextOutput(2, "report.txt");
    files_.WriteLine(2, "new report");
    files_.OpenTextOutput(3, c.second);
    files_.WriteItem(3, std::string(c.bytes, 'x'));
    files_.OpenTextOutput(4, "rows.db");
    files_.WriteLine(4, "new rows");
    rlimit tight = saved;
    tight.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    EXPECT_EQ(ErrorNumberOf([&] { files_.CloseAllFiles(); }), c.number);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    const bool completed = c.number == 0;
    const bool reportClosedFirst = c.number != base::error::kDiskFull;
    EXPECT_EQ(ReadFileBytes("report.txt"),
              completed || reportClosedFirst ? "new report\r\n" : "earlier report");
    EXPECT_EQ(ReadFileBytes("rows.db"), completed ? "new rows\r\n" : "earlier rows");
    for (int channel : {1, 2, 3, 4}) {
      SCOPED_TRACE(channel);
      EXPECT_EQ(ErrorNumberOf([&] { files_.OpenByteFile(channel, "race.nm"); }), 0);
    }
    files_.CloseAllFiles();
    std::error_code ignored;
    fs::remove("big.txt", ignored);
    EXPECT_EQ(OtherEntries({"report.txt", "rows.db", "race.nm"}), std::vector<std::string>{});
  }
}

// A device that refuses every transfer (offset 0 of a process's memory is never mapped).
TEST_F(FilesTest, OtherTransferFailuresRaise57) {
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  files_.OpenTextInput(7, "/proc/self/mem");
  EXPECT_EQ(ErrorNumberOf([&] { files_.ReadTextLine(7); }), base::error::kDeviceIoError);
  files_.CloseFile(7);

  files_.OpenTextOutput(3, "/proc/self/mem");
  files_.WriteItem(3, "x");
  EXPECT_EQ(ErrorNumberOf([&] { files_.CloseFile(3); }), base::error::kDeviceIoError);
}

// --- Replacing output files ------------------------------------------------------------------

TEST_F(FilesTest, AnOutputTakesThePlaceOfItsFileAtTheClose) {
  const std::string rows = Pattern(150'000);  // more than a buffer: some reach the host early
  struct Case {
    const char* label;
    bool existed;
    fs::perms permissions;
  };
  const Case cases[] = {
      {"a new file", false, fs::perms::none},
      {"an existing file", true, fs::perms::owner_read | fs::perms::owner_write},
      {"permission bits are kept", true,
       fs::perms::owner_all | fs::perms::group_write | fs::perms::others_read},
  };
  // The new file has no name until the close where the host can make one so; the other way,
  // that of a file system without such files, names it from the start.
  for (const bool unnamed : {true, false}) {
    posix::AllowUnnamedFiles(unnamed);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (unnamed ? ", unnamed" : ", named"));
      fs::remove("sight001.db");
      if (c.existed) {
        WriteFileBytes("sight001.db", "old rows");
        fs::permissions("sight001.db", c.permissions);
      }
      files_.OpenTextOutput(3, "sight001.db");
      files_.WriteItem(3, rows);
      // Until the close the name reaches the earlier file (or none), in any letter case ...
      if (c.existed) {
        EXPECT_EQ(ReadFileBytes("sight001.db"), "old rows");
      } else {
        EXPECT_FALSE(fs::exists("sight001.db"));
      }
      EXPECT_EQ(ErrorNumberOf([&] { files_.OpenTextOutput(4, "SIGHT001.DB"); }),
                base::error::kFileAlreadyOpen);
      // ... and the new file has no name, or one that none of the program's names (found
      // ignoring case) and no pattern such as sight*.db reaches.
      const std::vector<std::string> pending = OtherEntries({"sight001.db"});
      if (unnamed) {
        EXPECT_EQ(pending, std::vector<std::string>{});
      } else {
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].front(), '.');
        EXPECT_TRUE(pending[0].ends_with(".tmp")) << pending[0];
      }
      files_.CloseFile(3);
      EXPECT_EQ(ReadFileBytes("sight001.db"), rows);
      if (c.existed) {
        EXPECT_EQ(fs::status("sight001.db").permissions(), c.permissions);
      }
      EXPECT_EQ(OtherEntries({"sight001.db"}), std::vector<std::string>{});
    }
  }
  posix::AllowUnnamedFiles(true);
}

// A run that fails after the open leaves the earlier file whole, and nothing beside it.
TEST_F(FilesTest, AnOutputThatIsNotCompletedLeavesTheEarlierFile) {
  struct Case {
    const char* label;
    bool existed;
    std::function<void(Files&)> end;
  };
  const Case cases[] = {
      {"abandoned", true, [](Files& files) { files.AbandonAllFiles(); }},
      {"abandoned, no earlier file", false, [](Files& files) { files.AbandonAllFiles(); }},
      {"still open when Files ends", true, [](Files&) {}},
  };
  for (const bool unnamed : {true, false}) {
    posix::AllowUnnamedFiles(unnamed);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (unnamed ? ", unnamed" : ", named"));
      fs::remove("sight001.txt");
      if (c.existed) WriteFileBytes("sight001.txt", "old report");
      {
        Files files(*host_);
        files.OpenTextOutput(2, "sight001.txt");
        files.WriteItem(2, Pattern(100'000));
        c.end(files);
      }
      if (c.existed) {
        EXPECT_EQ(ReadFileBytes("sight001.txt"), "old report");
      } else {
        EXPECT_FALSE(fs::exists("sight001.txt"));
      }
      EXPECT_EQ(OtherEntries({"sight001.txt"}), std::vector<std::string>{});
    }
  }
  posix::AllowUnnamedFiles(true);
}

// A close whose rename is refused (the target became a directory with files meanwhile) raises
// 57 and leaves no new file, with or without a name, beside what is there.
TEST_F(FilesTest, AnOutputWhoseRenameIsRefusedLeavesNothingBehind) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    posix::AllowUnnamedFiles(unnamed);
    fs::remove_all("sight001.txt");
    WriteFileBytes("sight001.txt", "old report");
    files_.OpenTextOutput(2, "sight001.txt");
    files_.WriteLine(2, "new report");
    fs::remove("sight001.txt");
    fs::create_directory("sight001.txt");
    WriteFileBytes("sight001.txt/inside", "");
    EXPECT_EQ(ErrorNumberOf([&] { files_.CloseFile(2); }), base::error::kDeviceIoError);
    EXPECT_EQ(OtherEntries({"sight001.txt"}), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists("sight001.txt/inside"));
  }
  posix::AllowUnnamedFiles(true);
}

// Another run may put its own file in place of the one that an output will replace. The
// files made after that must still count as other files, never as the output (55), although
// the host may hand out the number of a file that nothing holds open any more.
TEST_F(FilesTest, AFileReplacedByAnotherRunIsStillNoneOfTheNewFiles) {
  WriteFileBytes("sight001.db", "old rows");
  files_.OpenTextOutput(3, "sight001.db");
  WriteFileBytes("other.db", "another run's rows");
  fs::rename("other.db", "sight001.db");
  for (int i = 0; i < 16; ++i) {
    const std::string name = "sight" + std::to_string(100 + i) + ".txt";
    SCOPED_TRACE(name);
    WriteFileBytes(name, "made meanwhile");
    EXPECT_NO_THROW(files_.OpenTextOutput(4, name));
    files_.CloseFile(4);
  }
  files_.CloseFile(3);
  EXPECT_EQ(ReadFileBytes("sight001.db"), "");
}

// A symbolic link stays a link: the file that it names is the one replaced (or created).
TEST_F(FilesTest, AnOutputThroughASymbolicLinkReplacesTheFileItNames) {
  fs::create_directory("games");
  struct Case {
    const char* label;
    std::string link;    // the name the program writes
    std::string target;  // the file that ends up with the bytes
    bool targetExists;
  };
  const Case cases[] = {
      {"a link", "sight001.txt", "games/report.txt", true},
      {"a link in another letter case", "SIGHT002.TXT", "games/other.txt", true},
      {"a link to a link", "sight003.txt", "games/deep.txt", true},
      {"a link to no file yet", "sight004.txt", "games/new.txt", false},
  };
  fs::create_symlink("games/report.txt", "sight001.txt");
  fs::create_symlink(fs::absolute("games/other.txt"), "sight002.txt");
  fs::create_symlink("deep.txt", "games/middle.txt");
  fs::create_symlink("games/middle.txt", "sight003.txt");
  fs::create_symlink("new.txt", "games/link.txt");
  fs::create_symlink("games/link.txt", "sight004.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.targetExists) WriteFileBytes(c.target, "old");
    files_.OpenTextOutput(2, c.link);
    files_.WriteLine(2, c.label);
    if (c.targetExists) {
      EXPECT_EQ(ReadFileBytes(c.target), "old");
    }
    files_.CloseFile(2);
    EXPECT_EQ(ReadFileBytes(c.target), std::string(c.label) + "\r\n");
    EXPECT_TRUE(fs::is_symlink(base::AsciiLowerCase(c.link)));
  }
  EXPECT_TRUE(fs::is_symlink("games/middle.txt"));
  EXPECT_TRUE(fs::is_symlink("games/link.txt"));
  EXPECT_EQ(OtherEntries({"games", "sight001.txt", "sight002.txt", "sight003.txt", "sight004.txt"}),
            std::vector<std::string>{});
}

// What is not a regular file of its own is written where it is: devices, FIFOs, and a file that
// has other names (each name must see the new bytes). Its bytes wait in memory until the close,
// so an output abandoned before then (a failed run) leaves the file as it was.
TEST_F(FilesTest, OutputsThatCannotBeReplacedAreWrittenInPlace) {
  WriteFileBytes("sight001.db", "old rows, longer than the new ones");
  fs::create_hard_link("sight001.db", "archive.db");
  files_.OpenTextOutput(3, "sight001.db");
  files_.WriteLine(3, std::string(100'000, 'a'));  // more than the layer's buffer
  EXPECT_EQ(ReadFileBytes("archive.db"), "old rows, longer than the new ones");
  files_.AbandonAllFiles();
  EXPECT_EQ(ReadFileBytes("archive.db"), "old rows, longer than the new ones");
  EXPECT_EQ(ReadFileBytes("sight001.db"), "old rows, longer than the new ones");

  files_.OpenTextOutput(3, "sight001.db");
  files_.WriteLine(3, "new rows");
  EXPECT_EQ(ReadFileBytes("archive.db"), "old rows, longer than the new ones");
  files_.CloseFile(3);
  EXPECT_EQ(ReadFileBytes("archive.db"), "new rows\r\n");
  EXPECT_EQ(ReadFileBytes("sight001.db"), "new rows\r\n");

  files_.OpenTextOutput(3, "/dev/null");
  files_.WriteLine(3, "gone");
  files_.CloseFile(3);

  // A FIFO is a destination only when a program reads it; without one the open fails at once
  // instead of waiting for a reader that may never come.
  ASSERT_EQ(mkfifo("sight001.txt", 0644), 0);
  EXPECT_EQ(ErrorNumberOf([&] { files_.OpenTextOutput(2, "sight001.txt"); }),
            base::error::kTooManyFiles);
  const int reader = open("sight001.txt", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  files_.OpenTextOutput(2, "SIGHT001.TXT");
  files_.WriteLine(2, "through the FIFO");
  files_.CloseFile(2);
  std::array<char, 64> got{};
  const ssize_t length = read(reader, got.data(), got.size());
  close(reader);
  EXPECT_EQ(std::string(got.data(), static_cast<std::size_t>(std::max<ssize_t>(length, 0))),
            "through the FIFO\r\n");
  EXPECT_TRUE(fs::is_fifo("sight001.txt"));
  EXPECT_EQ(OtherEntries({"sight001.db", "archive.db", "sight001.txt"}),
            std::vector<std::string>{});
}

// A file in a directory that takes no new file is written in place too, and a new file there
// raises 70: root may create files in any directory, so that rule is held by the end-to-end
// suite of faults (PermissionDenied), which runs the program as an unprivileged user.

// --- Channels --------------------------------------------------------------------------------

// The names that reach a file open elsewhere on every host are tested in files_rules_test.cpp;
// here, the symbolic link.
TEST_F(FilesTest, AnOutputOpenThroughASymbolicLinkIsTheSameFile) {
  fs::create_symlink("data.txt", "pending.txt");
  const testing::SameFileCase cases[] = {
      // An output to a name with no file yet is known by its new file until the close.
      {"as a new text output, through a link to it",
       [&] {
         fs::remove("data.txt");
         files_.OpenTextOutput(1, "data.txt");
         files_.WriteItem(1, "new");
       },
       "pending.txt", "new"},
  };
  ExpectSameFileRefused(cases);
}

// --- Names and the host ----------------------------------------------------------------------

// Beside the conditions of every host (files_rules_test.cpp): a file named as a directory, a
// symbolic link loop, and drive letters, which no POSIX name has.
TEST_F(FilesTest, HostConditionsBecomeErrorNumbers) {
  WriteFileBytes("plain.txt", "plain\r\n");
  fs::create_symlink("loop", "loop");  // a symbolic link loop: the path leads nowhere
  struct Case {
    std::string name;
    // For OpenTextInput, OpenByteFile, OpenRecordFile, OpenTextOutput, DeleteFile in turn.
    std::array<int, 5> numbers;
  };
  const Case cases[] = {
      // On Windows a name that no file can have (64).
      {"plain.txt\\", {76, 76, 76, 76, 53}},
      {"loop", {76, 76, 76, 76, 53}},
      {"LOOP", {76, 76, 76, 76, 53}},
      {"loop/x.txt", {76, 76, 76, 76, 53}},
      // No drive letter reaches a POSIX file.
      {"c:\\games\\x.dat", {68, 68, 68, 68, 68}},
      {"Z:plain.txt", {68, 68, 68, 68, 68}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < std::size(kOpeners); ++i) {
      SCOPED_TRACE(std::string(kOpeners[i].label) + " " + c.name);
      EXPECT_EQ(ErrorNumberOf([&] { kOpeners[i].run(files_, c.name); }), c.numbers[i]);
      files_.CloseAllFiles();
    }
  }
  // Nothing was created, emptied or removed.
  EXPECT_EQ(ReadFileBytes("plain.txt"), "plain\r\n");
  EXPECT_TRUE(fs::is_symlink("loop"));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);
}

TEST_F(FilesTest, NamesAreFoundInOtherLetterCase) {
  fs::create_directories("Game/Turn 12");
  WriteFileBytes("Game/Turn 12/target3.dat", "target\r\n");
  WriteFileBytes("hullspec.dat", "hulls\r\n");
  WriteFileBytes("a.txt", "lower\r\n");
  WriteFileBytes("A.txt", "upper\r\n");
  WriteFileBytes("\xe9t\xe9.txt", "accented\r\n");
  const std::string absolute = dir_.Path().string();
  struct Case {
    std::string name;
    std::string line;  // empty: not found (53)
  };
  const Case cases[] = {
      {"HULLSPEC.DAT", "hulls"},
      {"game\\TURN 12\\Target3.DAT", "target"},
      {"GAME/turn 12/TARGET3.dat", "target"},
      {"game//turn 12\\\\target3.dat", "target"},
      {absolute + "\\GAME\\Turn 12\\target3.DAT", "target"},
      {"a.txt", "lower"},  // as written first
      {"A.txt", "upper"},
      {"a.TXT", "upper"},     // several match: the first in byte order ('A' before 'a')
      {"\xc9t\xc9.txt", ""},  // only A-Z have a case
      {"\xe9T\xe9.TXT", "accented"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.line.empty()) {
      EXPECT_EQ(ErrorNumberOf([&] { files_.OpenTextInput(9, c.name); }),
                base::error::kFileNotFound);
    } else {
      EXPECT_EQ(FirstLine(c.name), c.line);
    }
  }

  // Output into a directory found in other case; the new file's own name as written.
  files_.OpenTextOutput(2, "GAME\\Report.TXT");
  files_.CloseFile(2);
  EXPECT_TRUE(fs::exists(dir_.Path() / "Game" / "Report.TXT"));
}

TEST_F(FilesTest, TooManyOpenFilesRaise67) {
#ifdef FARWATCHER_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizers' runtime needs file descriptors of its own";
#endif
  WriteFileBytes("plain.txt", "plain\r\n");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The lowest free descriptor becomes the limit, so no further one can be had.
  const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<int> numbers;
  for (const Opener& opener : kOpeners) {
    if (std::string_view(opener.label) == "DeleteFile") continue;
    numbers.push_back(ErrorNumberOf([&] { opener.run(files_, "plain.txt"); }));
  }
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(numbers, (std::vector<int>{67, 67, 67, 67}));
  EXPECT_EQ(ReadFileBytes("plain.txt"), "plain\r\n");
}

// A file checked for its presence and then loaded is opened once; the file kept between the
// two never costs a report: an open that finds no descriptor left lets it go and asks again.
TEST_F(FilesTest, AFileKeptAfterItsPresenceCheckGivesWayToAnotherOpen) {
#ifdef FARWATCHER_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizers' runtime needs file descriptors of its own";
#endif
  WriteFileBytes("kept.dat", "kept");
  WriteFileBytes("other.dat", "other");
  files_.OpenTextInput(7, "kept.dat");
  files_.CloseFileKeepingIt(7);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The kept file holds the last descriptor below the limit.
  const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const int number = ErrorNumberOf([&] { files_.OpenByteFile(2, "other.dat"); });
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(number, 0);
  std::array<char, 5> bytes{};
  EXPECT_EQ(files_.ReadBytesAt(2, 1, bytes), 5);
  EXPECT_EQ(std::string(bytes.data(), bytes.size()), "other");
  files_.CloseFile(2);
  // The kept file went: kept.dat is opened anew.
  files_.OpenByteFile(2, "kept.dat");
  files_.CloseFile(2);
}

TEST_F(FilesTest, FifoWithoutWriterReadsAsAnEmptyFile) {
  // A FIFO in place of a game file: its open must not wait for a writer that never comes.
  ASSERT_EQ(mkfifo("target7.dat", 0644), 0);
  files_.OpenTextInput(7, "target7.dat");
  EXPECT_EQ(ErrorNumberOf([&] { files_.ReadTextLine(7); }), base::error::kInputPastEndOfFile);
  files_.OpenByteFile(1, "TARGET7.DAT");
  std::array<char, 2> count{'x', 'x'};
  EXPECT_EQ(files_.ReadBytesAt(1, 1, count), 0);
  EXPECT_EQ(count, (std::array<char, 2>{}));
  files_.CloseAllFiles();
}

TEST_F(FilesTest, RefusedPermissionRaises70) {
  // Even root may not create files in the kernel's own directories.
  if (!fs::is_directory("/sys/kernel")) GTEST_SKIP() << "no /sys";
  EXPECT_EQ(ErrorNumberOf([&] { files_.OpenTextOutput(2, "/sys/farwatcher.txt"); }),
            base::error::kPermissionDenied);
}

// ---- Files kept after a presence check, on a file system in memory -------------------------

}  // namespace
}  // namespace farwatcher::io
