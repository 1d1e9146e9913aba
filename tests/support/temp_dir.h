#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace farwatcher::testing {

// A fresh directory under the system's temporary directory, made the current directory for the
// test's lifetime. It is removed afterwards unless the test failed, so a failing case's files
// can be looked at (the path is printed).
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// Whole-file helpers for fixtures and results (binary, byte for byte).
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace farwatcher::testing
