#pragma once

#include <cstddef>
#include <string_view>

namespace farwatcher::testing {

// One UTF-8 code point of one to three bytes (the code page 437 glyphs need no more), or -1
// when `bytes` is not exactly one well-formed such code point.
inline long DecodeOneCodePoint(std::string_view bytes) {
  if (bytes.empty()) return -1;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 1;
  long value = lead;
  if (lead >= 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0x80) {
    return -1;
  }
  if (bytes.size() != length) return -1;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return -1;
    value = (value << 6) | (next & 0x3F);
  }
  return value;
}

}  // namespace farwatcher::testing
