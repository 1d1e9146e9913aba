/*
 * Gives a test a directory of its own and makes it the current directory, so that relative names
 * used in the test land there. The constructor notes the old current directory before it moves;
 * the destructor returns there first, then keeps the files of a failed test or removes them. The
 * current directory belongs to the whole process, so objects alive at the same time must be
 * destroyed in reverse order.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace farwatcher::testing {

// The directory is made under a random name; create_directory fails for a name that exists, so
// the directory is this test's alone (on every host, without mkdtemp).
ScopedTempDir::ScopedTempDir() : previous_(std::filesystem::current_path()) {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0;; ++attempt) {
    // The prefix has 16 characters and the 48 random bits give 12 hexadecimal digits, so with the
    // closing NUL a name takes 29 of the 32 bytes.
    char name[32];
    std::snprintf(name, sizeof name, "farwatcher-test-%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    if (std::filesystem::create_directory(base / name)) {
      path_ = base / name;
      break;
    }
    if (attempt == 100) throw std::runtime_error("cannot make a test directory");
  }
  std::filesystem::current_path(path_);
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  // Some hosts refuse to remove a current directory, so this one is left before it is cleared.
  std::filesystem::current_path(previous_, ignored);
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test != nullptr && test->result() != nullptr && test->result()->Failed()) {
    std::cerr << "test files kept in " << path_ << '\n';
    return;
  }
  // Tests may leave read-only files and directories behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace farwatcher::testing
