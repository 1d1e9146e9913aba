#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/run_error.h"

// What the unit tests and the fuzz targets share to build game files and to read a step's
// failure. It uses no test framework, so that the fuzz targets include it too.
namespace farwatcher::testing {

// The errorNumber that the step raises; 0 when it raises nothing.
template <typename Step>
int ErrorNumberOf(Step&& step) {
  try {
    step();
  } catch (const base::RunError& failure) {
    return failure.errorNumber;
  }
  return 0;
}

// A text of exactly `width` bytes: `text` followed by spaces, cut when it is longer. The game
// files hold their names in such fixed fields.
inline std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  padded.resize(width, ' ');
  return padded;
}

// The numbers as the game files hold them: 16 bits each, low byte first. A number outside the
// 16-bit range keeps its low 16 bits, so -1 and 0xFFFF give the same two bytes.
inline std::string LittleEndian(std::initializer_list<int> numbers) {
  std::string bytes;
  for (const int n : numbers) {
    const auto bits = static_cast<std::uint16_t>(n);
    bytes.push_back(static_cast<char>(bits & 0xFF));
    bytes.push_back(static_cast<char>(bits >> 8));
  }
  return bytes;
}

// The bytes of a game file with each field put at its own byte offset, for layouts that have
// gaps or records at fixed places. It writes the layouts independently of the loaders' own
// record code. An offset past the end is a fault of the test and throws std::out_of_range.
class FileImage {
 public:
  explicit FileImage(std::size_t size, char fill = '\0') : bytes_(size, fill) {}

  FileImage& Int16(std::size_t offset, int value) { return Bytes(offset, LittleEndian({value})); }
  FileImage& Bytes(std::size_t offset, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes_.at(offset + i) = bytes[i];
    return *this;
  }
  void Resize(std::size_t size) { bytes_.resize(size); }
  const std::string& Data() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace farwatcher::testing
