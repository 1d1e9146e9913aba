/*
 * Cuts a fuzz input into parts for the in-memory file system and, separately, keeps work on real
 * files inside a temporary directory. That directory is made on first use by ScratchDirectory,
 * which the read and write helpers and the ScratchFileSystem constructor all go through, so no
 * set-up call is needed. ScratchFileSystem only rewrites names and leaves the work to the host's
 * file system. Failing to make the directory or to write a file aborts through Require.
 */
#include "support/fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "fakes/memory_file_system.h"

namespace farwatcher::fuzz {

namespace {

// Held apart from the static in ScratchDirectory, which is destroyed before the exit handler runs
// because its construction finishes after the handler is registered.
std::filesystem::path scratch;

void RemoveScratchDirectory() {
  // With an error code remove_all reports a failed removal without throwing; an exception leaving
  // an exit handler would terminate the process.
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

std::filesystem::path MakeScratchDirectory() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "farwatcher-fuzz-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern must be writable and holds the real name
  // afterwards.
  Require(mkdtemp(pattern.data()) != nullptr, "cannot make the scratch directory");
  scratch = pattern;
  std::atexit(RemoveScratchDirectory);
  return scratch;
}

}  // namespace

void Require(bool condition, std::string_view what) {
  if (condition) return;
  // The precision bounds the print, since a string_view need not end in a zero byte.
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

const std::filesystem::path& ScratchDirectory() {
  static const std::filesystem::path directory = MakeScratchDirectory();
  return directory;
}

void WriteScratchFile(std::string_view name, std::string_view bytes) {
  std::ofstream out(ScratchDirectory() / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check below also catches a write that fails only then.
  out.close();
  Require(!out.fail(), "cannot write a scratch file");
}

std::string ReadScratchFile(std::string_view name) {
  std::ifstream in(ScratchDirectory() / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ScratchFileSystem::ScratchFileSystem()
    : host_(io::MakeHostFileSystem()), prefix_(ScratchDirectory().string() + "/") {}

// Names that already say where they are (from the root, or on a drive) stay as they are.
std::string ScratchFileSystem::Place(std::string_view name) const {
  const bool rooted = !name.empty() && (name.front() == '/' || name.front() == '\\');
  const bool drive = name.size() >= 2 && name[1] == ':';
  if (rooted || drive) return std::string(name);
  return prefix_ + std::string(name);
}

std::unique_ptr<io::HostFile> ScratchFileSystem::OpenForReading(std::string_view name,
                                                                io::HostOperation operation) {
  return host_->OpenForReading(Place(name), operation);
}

std::unique_ptr<io::HostFile> ScratchFileSystem::OpenForWriting(
    std::string_view name, std::span<const io::FileIdentity> openFiles) {
  return host_->OpenForWriting(Place(name), openFiles);
}

void ScratchFileSystem::Remove(std::string_view name, std::span<const io::FileIdentity> openFiles) {
  host_->Remove(Place(name), openFiles);
}

std::vector<io::DirectoryEntry> ScratchFileSystem::ListDirectory(std::string_view name) {
  return host_->ListDirectory(Place(name));
}

std::vector<std::string_view> SplitParts(const std::uint8_t* data, std::size_t size,
                                         std::size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  // Stops one part short of count, leaving the remainder whole: with count 2, "a|FILE|b|FILE|c"
  // gives "a" and "b|FILE|c".
  while (parts.size() + 1 < count) {
    const std::size_t at = rest.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kPartSeparator.size());
  }
  parts.push_back(rest);
  // Pads with empty views: "a" with count 3 gives "a", "", "".
  parts.resize(count);
  return parts;
}

std::vector<std::string_view> AddGameFiles(fakes::MemoryFileSystem& host, const std::uint8_t* data,
                                           std::size_t size) {
  // The parts are views into data, so the returned vector is valid only as long as the input
  // buffer.
  std::vector<std::string_view> parts = SplitParts(data, size, std::size(kGameFileNames));
  for (std::size_t i = 0; i < parts.size(); ++i) host.AddFile(kGameFileNames[i], parts[i]);
  return parts;
}

}  // namespace farwatcher::fuzz
