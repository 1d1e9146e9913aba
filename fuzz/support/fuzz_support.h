#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/console_device.h"
#include "io/host_file_system.h"

// What the fuzz targets share: a scratch directory made once per process, a file system that
// keeps the program's names inside it, an in-memory console and the split of one input into
// several files. Nothing here links the test framework.
namespace farwatcher::fuzz {

// Ends the process with a message on standard error when the condition does not hold; libFuzzer
// takes the abort as a finding and keeps the input. (assert would vanish in a release build.)
void Require(bool condition, std::string_view what);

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
  std::unique_ptr<io::HostFile> OpenForReading(std::string_view name, io::InputKind kind) override;
  std::unique_ptr<io::HostFile> CreateOrEmpty(std::string_view name,
                                              std::span<const io::FileIdentity> openFiles) override;
  void Remove(std::string_view name, std::span<const io::FileIdentity> openFiles) override;

 private:
  std::string Place(std::string_view name) const;

  std::unique_ptr<io::HostFileSystem> host_;
  std::string prefix_;
};

// A console on fixed input bytes that collects its output. Either side can pretend to be a
// terminal; a terminal's keys arrive one read at a time.
class MemoryConsoleDevice final : public io::ConsoleDevice {
 public:
  MemoryConsoleDevice(std::string_view input, bool terminalInput, bool terminalOutput)
      : input_(input), terminalInput_(terminalInput), terminalOutput_(terminalOutput) {}

  bool InputIsTerminal() const override { return terminalInput_; }
  bool OutputIsTerminal() const override { return terminalOutput_; }
  void Write(std::string_view bytes) override { output.append(bytes); }
  void WriteStandardError(std::string_view bytes) override { errorOutput.append(bytes); }
  std::size_t Read(char* buffer, std::size_t size) override;
  void ClearScreen() override {}
  void EraseCharacter(int, EraseRow) override {}
  void BeginRawInput() override {}
  void EndRawInput() override {}
  bool WaitForInput(int) override { return position_ < input_.size(); }
  void DiscardTypeAhead() override {}
  void Sleep(int) override {}

  std::size_t Consumed() const { return position_; }

  std::string output;
  std::string errorOutput;

 private:
  std::string_view input_;
  std::size_t position_ = 0;
  bool terminalInput_;
  bool terminalOutput_;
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

// Writes the six parts of the input as the six game files of the scratch directory; returns the
// parts.
std::vector<std::string_view> WriteGameFiles(const std::uint8_t* data, std::size_t size);

}  // namespace farwatcher::fuzz
