#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "io/files.h"
#include "io/host_file_system.h"
#include "support/game_bytes.h"
#include "support/temp_dir.h"

// What the tests of the file layer share, on whichever host they run.
namespace farwatcher::testing {

// Each operation that reaches a file by its name, for tables of host conditions.
struct Opener {
  const char* label;
  void (*run)(io::Files& files, std::string_view name);
};

inline const Opener kOpeners[] = {
    {"OpenTextInput", [](io::Files& f, std::string_view n) { f.OpenTextInput(1, n); }},
    {"OpenByteFile", [](io::Files& f, std::string_view n) { f.OpenByteFile(1, n); }},
    {"OpenRecordFile", [](io::Files& f, std::string_view n) { f.OpenRecordFile(1, n, 6); }},
    {"OpenTextOutput", [](io::Files& f, std::string_view n) { f.OpenTextOutput(1, n); }},
    {"DeleteFile", [](io::Files& f, std::string_view n) { f.DeleteFile(n); }},
};
// An expected number for an operation that a case does not try.
inline constexpr int kNotTried = -1;

// A way of reaching data.txt while it is open on channel 1, for the same-file checks.
struct SameFileCase {
  const char* label;
  std::function<void()> open;  // puts data.txt on channel 1
  std::string name;            // then tried on channel 2 and deleted
  std::string contentsAfter;
};

// Files over this host's file system, in a fresh temporary directory.
class FilesFixture : public ::testing::Test {
 protected:
  // Each case's name must be refused with 55 by OpenTextOutput and DeleteFile while data.txt is
  // open, and those refusals must change nothing and leave channel 2 free.
  void ExpectSameFileRefused(std::span<const SameFileCase> cases) {
    for (const SameFileCase& c : cases) {
      SCOPED_TRACE(c.label);
      WriteFileBytes("data.txt", "data\r\n");
      c.open();
      EXPECT_EQ(ErrorNumberOf([&] { files_.OpenTextOutput(2, c.name); }),
                base::error::kFileAlreadyOpen);
      EXPECT_EQ(ErrorNumberOf([&] { files_.DeleteFile(c.name); }), base::error::kFileAlreadyOpen);
      files_.CloseAllFiles();
      EXPECT_EQ(ReadFileBytes("data.txt"), c.contentsAfter);
      EXPECT_EQ(ErrorNumberOf([&] { files_.OpenTextInput(2, c.name); }), 0);
      files_.CloseAllFiles();
    }
  }

  std::string FirstLine(std::string_view name) {
    files_.OpenTextInput(9, name);
    std::string line = files_.ReadTextLine(9);
    files_.CloseFile(9);
    return line;
  }

  ScopedTempDir dir_;
  std::unique_ptr<io::HostFileSystem> host_ = io::MakeHostFileSystem();
  io::Files files_{*host_};
};

}  // namespace farwatcher::testing
