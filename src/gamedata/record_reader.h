#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace farwatcher::gamedata {

// A cursor over the bytes of one record as read from a game file. It owns the byte order of the
// game's numbers (16-bit two's complement, low byte first) and never reads outside its span:
// a field that reaches past the end of the bytes is completed with zero bytes, as the file layer
// does for bytes past the end of a file.
class RecordReader {
 public:
  explicit RecordReader(std::span<const char> bytes) : bytes_(bytes) {}

  // The next two bytes as a 16-bit signed number: 0xFF 0xFF is -1.
  std::int16_t Int16() {
    if (bytes_.size() - offset_ >= 2) {  // the common case, without a test for each byte
      const auto low = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[offset_]));
      const auto high = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[offset_ + 1]));
      offset_ += 2;
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    }
    const auto low = static_cast<std::uint16_t>(Byte());
    const auto high = static_cast<std::uint16_t>(Byte());
    // Conversion to a narrower signed type is modular: the two's complement value.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  }

  // The next N bytes, unchanged.
  template <std::size_t N>
  void Field(std::array<char, N>& into) {
    if (bytes_.size() - offset_ >= N) {
      std::memcpy(into.data(), bytes_.data() + offset_, N);
      offset_ += N;
      return;
    }
    for (char& c : into) c = static_cast<char>(Byte());
  }

 private:
  unsigned char Byte() {
    if (offset_ >= bytes_.size()) return 0;
    return static_cast<unsigned char>(bytes_[offset_++]);
  }

  std::span<const char> bytes_;
  std::size_t offset_ = 0;
};

}  // namespace farwatcher::gamedata
