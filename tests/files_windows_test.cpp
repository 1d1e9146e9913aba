// The program's files on a Windows host: drive letters, both separators, letter case, the
// read-only attribute, files locked by another program, and which file a name reaches.

#include <windows.h>
#undef DeleteFile  // Files::DeleteFile, not the Win32 macro

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"
#include "io/files.h"
#include "io/host_file_system.h"
#include "support/files_fixture.h"
#include "support/temp_dir.h"

namespace farwatcher::io {
namespace {

namespace fs = std::filesystem;
using testing::ErrorNumberOf;
using testing::kOpeners;
using testing::Opener;
using testing::OtherEntries;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// A drive letter that this system does not have, if any is left.
std::optional<char> MissingDrive() {
  const DWORD drives = GetLogicalDrives();
  for (char letter = 'Z'; letter >= 'D'; --letter) {
    if ((drives & (DWORD{1} << (letter - 'A'))) == 0) return letter;
  }
  return std::nullopt;
}

void MakeReadOnly(const char* name) {
  ASSERT_TRUE(SetFileAttributesA(name, FILE_ATTRIBUTE_READONLY)) << name;
}

class FilesWindowsTest : public testing::FilesFixture {};

// Beside the conditions of every host (files_rules_test.cpp): an absolute name with its drive,
// and drives that this system does not have.
TEST_F(FilesWindowsTest, HostConditionsBecomeErrorNumbers) {
  WriteFileBytes("plain.txt", "plain\r\n");
  const std::string absoluteMissing = (dir_.Path() / "nodir" / "x.txt").string();
  struct Case {
    std::string name;
    // For OpenTextInput, OpenByteFile, OpenRecordFile, OpenTextOutput, DeleteFile in turn.
    std::array<int, 5> numbers;
  };
  std::vector<Case> cases = {
      {absoluteMissing, {76, 76, 76, 76, 53}},
  };
  if (const std::optional<char> drive = MissingDrive()) {
    cases.push_back({std::string(1, *drive) + ":\\games\\x.dat", {68, 68, 68, 68, 68}});
    cases.push_back({std::string(1, *drive) + ":plain.txt", {68, 68, 68, 68, 68}});
  }
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < std::size(kOpeners); ++i) {
      SCOPED_TRACE(std::string(kOpeners[i].label) + " " + c.name.substr(0, 60));
      EXPECT_EQ(ErrorNumberOf([&] { kOpeners[i].run(files_, c.name); }), c.numbers[i]);
      files_.CloseAllFiles();
    }
  }
  // Nothing was created, emptied or removed.
  EXPECT_EQ(ReadFileBytes("plain.txt"), "plain\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

// A file made read-only through the file layer's own rules stays so: nothing clears the
// attribute.
TEST_F(FilesWindowsTest, AReadOnlyFileKeepsItsAttribute) {
  WriteFileBytes("locked.txt", "locked\r\n");
  MakeReadOnly("locked.txt");
  EXPECT_EQ(ErrorNumberOf([&] { files_.OpenTextOutput(1, "locked.txt"); }),
            base::error::kPathFileAccessError);
  EXPECT_EQ(ErrorNumberOf([&] { files_.DeleteFile("LOCKED.TXT"); }),
            base::error::kPathFileAccessError);
  EXPECT_EQ(ReadFileBytes("locked.txt"), "locked\r\n");
  EXPECT_NE(GetFileAttributesA("locked.txt") & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(FilesWindowsTest, AFileLockedByAnotherProgramRaises70) {
  WriteFileBytes("held.txt", "held\r\n");
  const HANDLE held = CreateFileA("held.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  for (const Opener& opener : kOpeners) {
    SCOPED_TRACE(opener.label);
    EXPECT_EQ(ErrorNumberOf([&] { opener.run(files_, "held.txt"); }),
              base::error::kPermissionDenied);
    files_.CloseAllFiles();
  }
  CloseHandle(held);
  EXPECT_EQ(ReadFileBytes("held.txt"), "held\r\n");
}

TEST_F(FilesWindowsTest, NamesAreFoundInOtherLetterCaseAndWithEitherSeparator) {
  fs::create_directories("Game/Turn 12");
  WriteFileBytes("Game/Turn 12/target3.dat", "target\r\n");
  const std::string absolute = dir_.Path().string();
  for (const std::string& name :
       {std::string("game\\TURN 12\\Target3.DAT"), std::string("GAME/turn 12/TARGET3.dat"),
        std::string("game//turn 12\\\\target3.dat"), absolute + "\\GAME\\Turn 12\\target3.DAT",
        absolute + "/game/turn 12/target3.dat"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FirstLine(name), "target");
  }
  // A file created in a directory found in other case keeps its name as written.
  files_.OpenTextOutput(2, "GAME\\Report.TXT");
  files_.CloseFile(2);
  bool found = false;
  for (const auto& entry : fs::directory_iterator("Game")) {
    found = found || entry.path().filename().string() == "Report.TXT";
  }
  EXPECT_TRUE(found);
}

TEST_F(FilesWindowsTest, TextOutputEmptiesAndWritesExactlyTheBytes) {
  WriteFileBytes("report.txt", "a longer text that was there before");
  files_.OpenTextOutput(2, "report.txt");
  files_.CloseFile(2);
  EXPECT_EQ(ReadFileBytes("report.txt"), "");

  files_.OpenTextOutput(2, "REPORT.TXT");
  files_.WriteLine(2, "");
  files_.WriteItem(2, std::string("\x1a\n\xff", 3));
  files_.CloseFile(2);
  EXPECT_EQ(ReadFileBytes("report.txt"), std::string("\r\n\x1a\n\xff", 5));

  files_.DeleteFile("Report.Txt");
  EXPECT_FALSE(fs::exists("report.txt"));
  EXPECT_EQ(ErrorNumberOf([&] { files_.DeleteFile("report.txt"); }), base::error::kFileNotFound);
}

// The new bytes go to a file beside the old one, which keeps its name, bytes and attributes
// until the close puts the new file in its place; a file abandoned before its close leaves the
// old one as it was.
TEST_F(FilesWindowsTest, AnOutputTakesThePlaceOfItsFileAtTheClose) {
  struct Case {
    const char* label;
    bool existed;
    bool closed;
  };
  const Case cases[] = {
      {"a new file", false, true},
      {"an existing hidden file", true, true},
      {"abandoned", true, false},
      {"abandoned, no earlier file", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove("sight001.db");
    if (c.existed) {
      WriteFileBytes("sight001.db", "old rows");
      ASSERT_TRUE(SetFileAttributesA("sight001.db", FILE_ATTRIBUTE_HIDDEN));
    }
    {
      Files files(*host_);
      files.OpenTextOutput(3, "sight001.db");
      files.WriteItem(3, std::string(100'000, 'r'));
      if (c.existed) {
        EXPECT_EQ(ReadFileBytes("sight001.db"), "old rows");
      } else {
        EXPECT_FALSE(fs::exists("sight001.db"));
      }
      const std::vector<std::string> pending = OtherEntries({"sight001.db"});
      ASSERT_EQ(pending.size(), 1u);
      EXPECT_EQ(pending[0].front(), '.');
      if (c.closed) files.CloseFile(3);
    }
    if (c.closed) {
      EXPECT_EQ(ReadFileBytes("sight001.db"), std::string(100'000, 'r'));
    } else if (c.existed) {
      EXPECT_EQ(ReadFileBytes("sight001.db"), "old rows");
    } else {
      EXPECT_FALSE(fs::exists("sight001.db"));
    }
    if (c.existed) {
      EXPECT_NE(GetFileAttributesA("sight001.db") & FILE_ATTRIBUTE_HIDDEN, 0u);
      SetFileAttributesA("sight001.db", FILE_ATTRIBUTE_NORMAL);
    }
    EXPECT_EQ(OtherEntries({"sight001.db"}), std::vector<std::string>{});
  }
}

// Where no new file can take the place of the old one, the old one is written in place: a
// device, and a file that another program holds open without letting it be deleted. The bytes
// wait until the close, so an output abandoned before it leaves the file as it was.
TEST_F(FilesWindowsTest, OutputsThatCannotBeReplacedAreWrittenInPlace) {
  files_.OpenTextOutput(3, "NUL");
  files_.WriteLine(3, "gone");
  files_.CloseFile(3);
  EXPECT_EQ(OtherEntries({}), std::vector<std::string>{});

  WriteFileBytes("sight001.txt", "old report, longer than the new one");
  const HANDLE held = CreateFileA("sight001.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  files_.OpenTextOutput(2, "sight001.txt");
  files_.WriteLine(2, std::string(100'000, 'a'));
  EXPECT_EQ(ReadFileBytes("sight001.txt"), "old report, longer than the new one");
  files_.AbandonAllFiles();
  EXPECT_EQ(ReadFileBytes("sight001.txt"), "old report, longer than the new one");
  files_.OpenTextOutput(2, "sight001.txt");
  files_.WriteLine(2, "new report");
  EXPECT_EQ(ErrorNumberOf([&] { files_.CloseFile(2); }), 0);
  CloseHandle(held);
  EXPECT_EQ(ReadFileBytes("sight001.txt"), "new report\r\n");
  EXPECT_EQ(OtherEntries({"sight001.txt"}), std::vector<std::string>{});
}

TEST_F(FilesWindowsTest, PositionedReadsStopAtTheEndOfTheFile) {
  WriteFileBytes("xyplan.dat", "abcdefghij");
  files_.OpenRecordFile(6, "XYPLAN.DAT", 6);
  std::array<char, 6> record{};
  EXPECT_EQ(files_.ReadRecordNumber(6, 2, record), 4);
  EXPECT_EQ(std::string(record.data(), record.size()), std::string("ghij\0\0", 6));
  EXPECT_EQ(files_.ReadRecordNumber(6, 3, record), 0);
  EXPECT_EQ(files_.ReadRecordNumber(6, 1, record), 6);
  EXPECT_EQ(std::string(record.data(), record.size()), "abcdef");
  files_.CloseFile(6);
}

}  // namespace
}  // namespace farwatcher::io
