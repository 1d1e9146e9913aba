#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/format.h"

// The characters of the star map: game texts as XML character data, and numbers with a fixed
// number of decimals, so that the same game always gives the same bytes.
//
// Each comes in two forms: Put* writes at a place the caller has made room at and returns the
// end of what it wrote (the map forms its lines in place, tens of thousands of pieces of them),
// Append* appends to a string.
namespace farwatcher::starmap {

// The most bytes that one byte of a game text becomes as XML text ("&amp;").
inline constexpr std::size_t kXmlBytesPerByte = 5;

// Writes the bytes of a game text as the character data of an element (never an attribute
// value): the code page 437 characters they stand for, in UTF-8, with & < and > written as
// the shortest references (&amp; &lt; &gt;); quotes stand for themselves, as character data
// allows, so that a name of quotes costs no more than its length. Every byte becomes one printable
// character (a control byte its code page 437 glyph, 0 a space), so no name can end an element,
// open markup, put a character into the file that XML forbids or run as a script: "<script>"
// arrives as text, "]]>" as "]]&gt;". The printable ASCII bytes stand for themselves, so the
// program's own texts go through here as well; a line break is the caller's "&#10;".
// PutXmlText needs room for kXmlBytesPerByte bytes a byte of `bytes`.
char* PutXmlText(char* out, std::string_view bytes);
void AppendXmlText(std::string& out, std::string_view bytes);

// The most bytes that PutFixed and PutInteger write.
inline constexpr std::size_t kNumberRoom = 24;

// The steps of the number forms below, in this header so that the map's tens of thousands of
// numbers are formed where they are written, without a call each.
namespace number_steps {

// std::llround, without its call for the values of a picture: below 2^52 a double's part after
// the point, the value less its whole part, is exact, so comparing it with a half rounds
// exactly as llround does (halves away from zero). Larger values, infinities and NaN go to
// llround itself.
inline std::int64_t RoundHalfAway(double value) {
  constexpr double kExactFractions = 4503599627370496.0;  // 2^52
  if (!(std::fabs(value) < kExactFractions)) return std::llround(value);
  auto whole = static_cast<std::int64_t>(value);  // toward zero
  const double fraction = value - static_cast<double>(whole);
  if (fraction >= 0.5) ++whole;
  if (fraction <= -0.5) --whole;
  return whole;
}

using text::number_forms::kDigitPairs;  // digits go out two at a time

inline void PutPair(char* at, std::uint32_t pair) { std::memcpy(at, &kDigitPairs[2 * pair], 2); }

// The whole parts 100 to 999 of the picture's usual number, each with the decimal point after it
// ("523."), four bytes each (below 100 unused): one copy in place of three digits worked out one
// by one.
inline constexpr std::array<std::array<char, 4>, 1000> kWholeAndPoint = [] {
  std::array<std::array<char, 4>, 1000> texts{};
  for (std::size_t whole = 0; whole < texts.size(); ++whole) {
    texts[whole] = {static_cast<char>('0' + whole / 100), static_cast<char>('0' + whole / 10 % 10),
                    static_cast<char>('0' + whole % 10), '.'};
  }
  return texts;
}();

// Writes the `count` last digits of `value`, leading zeros included, so that they end at `end`.
inline void PutLastDigits(char* end, std::uint64_t value, int count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    PutPair(end, static_cast<std::uint32_t>(value % 100));
    value /= 100;
  }
  if (count == 1) end[-1] = static_cast<char>('0' + value % 10);
}

// PutDigits of a value of five digits or more.
char* PutLongDigits(char* out, std::uint64_t value);

// The digits of `value` without leading zeros (one 0 for zero). The whole parts of a picture's
// numbers have one to four digits, most of them three (100 to 999, tested first): each length
// is a short step of 32-bit arithmetic of its own.
inline char* PutDigits(char* out, std::uint64_t value) {
  if (value - 100 < 900) {  // below 100 the difference wraps round to a huge value
    const auto small = static_cast<std::uint32_t>(value);
    *out = static_cast<char>('0' + small / 100);
    PutPair(out + 1, small % 100);
    return out + 3;
  }
  if (value >= 10000) return PutLongDigits(out, value);
  const auto small = static_cast<std::uint32_t>(value);
  if (small < 10) {
    *out = static_cast<char>('0' + small);
    return out + 1;
  }
  if (small < 100) {
    PutPair(out, small);
    return out + 2;
  }
  const std::uint32_t high = small / 100;
  const std::uint32_t low = small % 100;
  if (small < 1000) {
    *out = static_cast<char>('0' + high);
    PutPair(out + 1, low);
    return out + 3;
  }
  PutPair(out, high);
  PutPair(out + 2, low);
  return out + 4;
}

// PutDecimals of any value: the general rounding and every length of whole part.
template <int kDecimals>
[[gnu::noinline]] char* PutAnyDecimals(char* out, double value) {
  static_assert(kDecimals >= 0 && kDecimals <= 3);
  constexpr std::uint64_t kUnit = kDecimals == 0   ? 1
                                  : kDecimals == 1 ? 10
                                  : kDecimals == 2 ? 100
                                                   : 1000;
  const std::int64_t scaled = RoundHalfAway(value * static_cast<double>(kUnit));
  if (scaled < 0) *out++ = '-';
  const std::uint64_t magnitude =
      scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  out = PutDigits(out, magnitude / kUnit);
  if constexpr (kDecimals > 0) {
    *out = '.';
    PutLastDigits(out + 1 + kDecimals, magnitude % kUnit, kDecimals);
    out += 1 + kDecimals;
  }
  return out;
}

// PutFixed for a number of decimals known where it is compiled, so that the unit's
// multiplication and division are by constants. The picture's usual number, three whole digits
// and one decimal, is formed where it is written; any other goes to PutAnyDecimals.
template <int kDecimals>
[[gnu::always_inline]] inline char* PutDecimals(char* out, double value) {
  if constexpr (kDecimals == 1) {
    // "523.4": 1000 to 9999 tenths. Positive and far below 2^52, it rounds as RoundHalfAway
    // does: the truncation of the tenths and a half. That sum is exact, as a half is a whole
    // number of the last bit's steps here, except where it passes a power of two, which doubles
    // the step: then it rounds to a neighbour within one step of it, above that power of two and
    // short of the next whole number, so that the truncation stays the same. (NaN fails both
    // tests.)
    const double units = value * 10;
    if (units >= 1000 && units < 9999.5) {
      const auto tenths = static_cast<std::uint32_t>(units + 0.5);
      const std::uint32_t whole = tenths / 10;  // 100 to 999
      std::memcpy(out, kWholeAndPoint[whole].data(), 4);
      out[4] = static_cast<char>('0' + (tenths - 10 * whole));
      return out + 5;
    }
  }
  return PutAnyDecimals<kDecimals>(out, value);
}

[[noreturn]] void ThrowDecimalsOutOfRange();

}  // namespace number_steps

// Writes `value` rounded to `decimals` places (0 to 3; others raise std::out_of_range), ties away
// from zero, always with that many decimals and never as "-0": 12.345 with 1 gives "12.3", -0.04
// gives "0.0". The digits come from an integer, so they do not depend on the C library's number
// formatting.
inline char* PutFixed(char* out, double value, int decimals) {
  switch (decimals) {
    case 0:
      return number_steps::PutDecimals<0>(out, value);
    case 1:
      return number_steps::PutDecimals<1>(out, value);
    case 2:
      return number_steps::PutDecimals<2>(out, value);
    case 3:
      return number_steps::PutDecimals<3>(out, value);
    default:
      number_steps::ThrowDecimalsOutOfRange();
  }
}
void AppendFixed(std::string& out, double value, int decimals);

// The digits of an integer, "-" in front when negative: "-12", "3500".
inline char* PutInteger(char* out, std::int64_t value) {
  if (value < 0) *out++ = '-';
  return number_steps::PutDigits(
      out, value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value));
}
void AppendInteger(std::string& out, std::int64_t value);

}  // namespace farwatcher::starmap
