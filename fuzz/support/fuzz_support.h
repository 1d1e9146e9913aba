#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/host_file_system.h"

namespace farwatcher::fakes {
class MemoryFileSystem;
}

// What the fuzz targets share beside the fakes of tests/fakes: the split of one input into
// several files, and for the one target that needs the real host, a scratch directory and a
// file system that keeps the program's names inside it. Nothing here links the test framework.
namespace farwatcher::fuzz {

// Ends the process with a message on standard error when the condition does not hold; libFuzzer
// takes the abort as a finding and keeps the input. (assert would vanish in a release build.)
void Require(bool condition, std::string_view what);

// The dialogue target hands arbitrary argument text to the run, which makes it the name of the
// turn directory: those names are meant to reach the host's own mapping of names (letter case,
// separators, drives, names too long), so that target runs on real files in a scratch directory.
// The others run on fakes::MemoryFileSystem.

// One directory under $TMPDIR for the whole process, made on the first call and removed at exit.
const std::filesystem::path& ScratchDirectory();

// Writes the bytes as the whole file `name` of the scratch directory.
void WriteScratchFile(std::string_view name, std::string_view bytes);
// The whole file `name` of the scratch directory; empty when it does not exist.
std::string ReadScratchFile(std::string_view name);

// The host's file system with the scratch directory in front of every relative name, so the
// program's bare names ("hullspec.dat", "sight042.db") land there and the fuzzer's current
// directory (where libFuzzer keeps its corpus and findings) is never touched.
class ScratchFileSystem final : public io::HostFileSystem {
 public:
  ScratchFileSystem();
  std::unique_ptr<io::HostFile> OpenForReading(std::string_view name,
                                               io::HostOperation operation) override;
  std::unique_ptr<io::HostFile> OpenForWriting(
      std::string_view name, std::span<const io::FileIdentity> openFiles) override;
  void Remove(std::string_view name, std::span<const io::FileIdentity> openFiles) override;
  std::vector<io::DirectoryEntry> ListDirectory(std::string_view name) override;

 private:
  std::string Place(std::string_view name) const;

  std::unique_ptr<io::HostFileSystem> host_;
  std::string prefix_;
};

// The separator between the files of one input.
inline constexpr std::string_view kPartSeparator = "|FILE|";

// Splits the input at the separator into exactly `count` parts: missing parts are empty, and
// the last part takes everything after the count - 1st separator, further separators included.
std::vector<std::string_view> SplitParts(const std::uint8_t* data, std::size_t size,
                                         std::size_t count);

// The six game files, in the order of their parts.
inline constexpr std::string_view kGameFileNames[] = {"hullspec.dat", "planet.nm",   "xyplan.dat",
                                                      "race.nm",      "target7.dat", "shipxy7.dat"};

// Adds the six parts of the input to `host` as the six game files; returns the parts.
std::vector<std::string_view> AddGameFiles(fakes::MemoryFileSystem& host, const std::uint8_t* data,
                                           std::size_t size);

}  // namespace farwatcher::fuzz
