#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"
#include "fakes/memory_file_system.h"
#include "io/files.h"
#include "io/host_file_system.h"
#include "support/game_bytes.h"
#include "support/temp_dir.h"

// What the tests of the file layer share, on whichever host they run.
namespace farwatcher::testing {

// Bytes that differ from block to block and within one, so that a read from the wrong place
// shows.
inline std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
  return bytes;
}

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

// The file systems that the file layer runs on, arranged and looked at through the same calls,
// so that one table of cases holds the file system in memory to what a host answers. Names are
// those of the test's own directory.

// This host's file system, in a fresh temporary directory that is the current directory.
class HostFiles {
 public:
  static constexpr const char* kName = "Host";

  io::HostFileSystem& Host() { return *host; }
  void Write(const std::string& name, std::string_view bytes) { WriteFileBytes(name, bytes); }
  std::string Read(const std::string& name) const { return ReadFileBytes(name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(name); }
  bool IsDirectory(const std::string& name) const { return std::filesystem::is_directory(name); }
  void MakeDirectory(const std::string& name) { std::filesystem::create_directories(name); }
  // A second name of the existing file (a hard link).
  void Link(const std::string& name, const std::string& existing) {
    std::filesystem::create_hard_link(existing, name);
  }
  void MakeReadOnly(const std::string& name) {
    using std::filesystem::perms;
    std::filesystem::permissions(name,
                                 perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
  }
  void Remove(const std::string& name) { std::filesystem::remove(name); }
  // The entries of the test's directory.
  std::size_t EntryCount() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("."),
                                                  std::filesystem::directory_iterator()));
  }
  // The file of the test's directory by an absolute name.
  std::string Absolute(const std::string& name) const { return (dir.Path() / name).string(); }

  ScopedTempDir dir;  // first: the rest works in it
  std::unique_ptr<io::HostFileSystem> host = io::MakeHostFileSystem();
};

// The file system in memory of the tests, benchmarks and fuzzers.
class MemoryFiles {
 public:
  static constexpr const char* kName = "Memory";

  io::HostFileSystem& Host() { return host; }
  void Write(const std::string& name, std::string_view bytes) { host.AddFile(name, bytes); }
  std::string Read(const std::string& name) const { return host.Contents(name).value_or(""); }
  bool Exists(const std::string& name) const {
    return host.Contents(name).has_value() || host.IsDirectory(name);
  }
  bool IsDirectory(const std::string& name) const { return host.IsDirectory(name); }
  void MakeDirectory(const std::string& name) { host.AddDirectory(name); }
  void Link(const std::string& name, const std::string& existing) { host.AddLink(name, existing); }
  void MakeReadOnly(const std::string& name) { host.SetReadOnly(name); }
  void Remove(const std::string& name) { host.Remove(name, {}); }
  std::size_t EntryCount() { return host.ListDirectory("").size(); }
  std::string Absolute(const std::string& name) const { return "/" + name; }

  fakes::MemoryFileSystem host;
};

// Files over one of the file systems above.
template <typename FileSystem>
class FilesOn : public ::testing::Test {
 protected:
  // Each case's name must be refused with 55 by OpenTextOutput and DeleteFile while data.txt is
  // open, and those refusals must change nothing and leave channel 2 free.
  void ExpectSameFileRefused(std::span<const SameFileCase> cases) {
    for (const SameFileCase& c : cases) {
      SCOPED_TRACE(c.label);
      fileSystem_.Write("data.txt", "data\r\n");
      c.open();
      EXPECT_EQ(ErrorNumberOf([&] { files_.OpenTextOutput(2, c.name); }),
                base::error::kFileAlreadyOpen);
      EXPECT_EQ(ErrorNumberOf([&] { files_.DeleteFile(c.name); }), base::error::kFileAlreadyOpen);
      files_.CloseAllFiles();
      EXPECT_EQ(fileSystem_.Read("data.txt"), c.contentsAfter);
      EXPECT_EQ(ErrorNumberOf([&] { files_.OpenTextInput(2, c.name); }), 0);
      files_.CloseAllFiles();
    }
  }

  // The lines up to the end of the file, which must then raise 62.
  std::vector<std::string> ReadAllLines(int channel) {
    std::vector<std::string> lines;
    for (;;) {
      try {
        lines.push_back(files_.ReadTextLine(channel));
      } catch (const base::RunError& e) {
        EXPECT_EQ(e.errorNumber, base::error::kInputPastEndOfFile);
        return lines;
      }
    }
  }

  std::string FirstLine(std::string_view name) {
    files_.OpenTextInput(9, name);
    std::string line = files_.ReadTextLine(9);
    files_.CloseFile(9);
    return line;
  }

  FileSystem fileSystem_;
  io::Files files_{fileSystem_.Host()};
};

// The names in the current directory other than `keep`: what a host test finds beside the
// files it expects (the new file of an output not yet in place, say).
inline std::vector<std::string> OtherEntries(std::initializer_list<std::string_view> keep) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (std::find(keep.begin(), keep.end(), name) == keep.end()) names.push_back(name);
  }
  return names;
}

// Files over this host's file system, in a fresh temporary directory.
class FilesFixture : public FilesOn<HostFiles> {
 protected:
  const ScopedTempDir& dir_ = fileSystem_.dir;
  std::unique_ptr<io::HostFileSystem>& host_ = fileSystem_.host;
};

}  // namespace farwatcher::testing
