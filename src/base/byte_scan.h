#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Tests of every byte of a text, eight bytes at a time: a 64-bit word holds eight bytes, and the
// word tests below answer for all of them at once, without a branch for each byte. The output
// path asks them of every line it writes (a line is plain, a field needs quotes), and most of
// those texts are a few dozen bytes long, too short for a loop of vector instructions to pay
// for its set-up and its tail.
//
// Each word test is exact in telling whether some byte of the word passes, though not which
// one: a borrow or a carry out of a byte that passes can disturb only the answer for the bytes
// above it, and the answer is already yes.
namespace farwatcher::base {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101;  // 1 in each byte
inline constexpr std::uint64_t kHighBits = 0x8080808080808080;   // the top bit of each byte

// Some byte of the word is 0.
constexpr bool WordHoldsZeroByte(std::uint64_t word) {
  return ((word - kEveryByte) & ~word & kHighBits) != 0;
}
// Some byte of the word is `byte`.
constexpr bool WordHoldsByte(std::uint64_t word, unsigned char byte) {
  return WordHoldsZeroByte(word ^ (kEveryByte * byte));
}
// Some byte of the word is below `limit` (at most 128).
constexpr bool WordHoldsByteBelow(std::uint64_t word, unsigned char limit) {
  return ((word - kEveryByte * limit) & ~word & kHighBits) != 0;
}
// Some byte of the word is above `limit` (at most 127).
constexpr bool WordHoldsByteAbove(std::uint64_t word, unsigned char limit) {
  return (((word + kEveryByte * (127u - limit)) | word) & kHighBits) != 0;
}

// Whether `wordTest` (a test of a word) or `byteTest` (the same test of one byte) finds a byte
// of the text. The text goes word by word; its last word is read so that it ends with the text
// (it overlaps the word before it, which does not change the answer); a text of fewer than
// eight bytes is tested byte by byte.
template <typename WordTest, typename ByteTest>
bool AnyByte(std::string_view text, WordTest wordTest, ByteTest byteTest) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  const char* const data = text.data();
  const std::size_t size = text.size();
  if (size < kWord) {
    bool found = false;
    for (std::size_t i = 0; i < size; ++i) found |= byteTest(static_cast<unsigned char>(data[i]));
    return found;
  }
  const auto word = [data](std::size_t at) {
    std::uint64_t value = 0;
    std::memcpy(&value, data + at, kWord);
    return value;
  };
  bool found = wordTest(word(size - kWord));
  for (std::size_t at = 0; at + kWord < size; at += kWord) found |= wordTest(word(at));
  return found;
}

#if defined(__SSE2__)
// AnyByte sixteen bytes at a time, where the vector instructions are there (every x86-64):
// `vectorTest` gives the bytes of a vector that pass as a 16-bit mask. A text of fewer than
// sixteen bytes goes to AnyByte; the last vector is read so that it ends with the text.
template <typename VectorTest>
bool AnyVectorByte(std::string_view text, VectorTest vectorTest) {
  constexpr std::size_t kVector = sizeof(__m128i);
  const char* const data = text.data();
  const std::size_t size = text.size();
  const auto vector = [data](std::size_t at) {
    __m128i value;
    std::memcpy(&value, data + at, kVector);
    return value;
  };
  unsigned found = vectorTest(vector(size - kVector));
  for (std::size_t at = 0; at + kVector < size; at += kVector) found |= vectorTest(vector(at));
  return found != 0;
}
#endif

// Every byte is a printable ASCII character, 32 (space) to 126 ('~').
inline bool IsPrintableAscii(std::string_view text) {
#if defined(__SSE2__)
  if (text.size() >= sizeof(__m128i)) {
    // As signed bytes the printable ones are those above 31 and below 127 (bytes from 128 on
    // are negative).
    return !AnyVectorByte(text, [](__m128i bytes) {
      const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(31)),
                                              _mm_cmplt_epi8(bytes, _mm_set1_epi8(127)));
      return static_cast<unsigned>(_mm_movemask_epi8(printable)) ^ 0xFFFFu;
    });
  }
#endif
  return !AnyByte(
      text,
      [](std::uint64_t word) {
        return WordHoldsByteBelow(word, 32) || WordHoldsByteAbove(word, 126);
      },
      [](unsigned char byte) { return byte < 32 || byte > 126; });
}

}  // namespace farwatcher::base
