#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

// The formatting and conversion operations that decide the exact characters of every output.
// A text is a std::string of 8-bit bytes (0 to 32767 of them, byte 0 an ordinary character);
// integers are 16-bit signed. Failures raise base::RunError: 5 for a negative width, an empty fill
// text or a result longer than 32767; 6 and 13 from the conversions.
namespace farwatcher::text {

// "7", "-5", "-32768": the digits, "-" in front when negative.
std::string NumberText(std::int16_t value);
// A sign position (space or "-"), the digits, one space: " 7 ", "-5 ".
std::string ListNumberText(std::int16_t value);
// Removes leading and trailing spaces (byte 32 only).
std::string TrimText(std::string_view text);
// Exactly `width` characters: NumberText right-aligned after fill characters, cut on the left.
// The fill character is the first byte of `fill`.
std::string RightJustifyNumber(std::int16_t value, std::int16_t width, std::string_view fill);
// Exactly `width` characters: NumberText left-aligned before fill characters, cut on the right.
std::string LeftJustifyNumber(std::int16_t value, std::int16_t width, std::string_view fill);
// Exactly `width` characters: TrimText(text) left-aligned before fill characters, cut on the
// right.
std::string LeftJustifyText(std::string_view text, std::int16_t width, std::string_view fill);
// TrimText(text) after RoundToInteger((width - length) / 2) spaces; cut to `width` when that is
// 0 or less. No trailing spaces.
std::string CenterText(std::string_view text, std::int16_t width);
// Replaces every occurrence of `search`, left to right, without searching a replacement again.
void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement);
// The texts of NumberText, ListNumberText, the two number justifications and LeftJustifyText,
// written into the caller's buffer instead of made as texts of their own: a listing forms each
// of its lines in one buffer, with no text made on the way. `out` must have room for what the
// call can write (kNumberTextRoom, kListNumberTextRoom, `width`); each returns the end of what it
// wrote. The width and the fill character are the caller's constants, so nothing can fail here.
// The number forms are defined below, in the header: with the width and the fill known where
// they are called, each call becomes a few stores.
inline constexpr std::size_t kNumberTextRoom = 6;      // "-32768"
inline constexpr std::size_t kListNumberTextRoom = 7;  // "-32768 "
inline char* PutNumberText(char* out, std::int16_t value);
inline char* PutListNumberText(char* out, std::int16_t value);
// Exactly `width` bytes each.
inline char* PutRightJustifiedNumber(char* out, std::int16_t value, std::size_t width, char fill);
inline char* PutLeftJustifiedNumber(char* out, std::int16_t value, std::size_t width, char fill);
char* PutLeftJustifiedText(char* out, std::string_view text, std::size_t width, char fill);
// PutLeftJustifiedText of a text that has no leading or trailing spaces (TrimmedView gave it),
// without looking for them again.
inline char* PutLeftJustifiedTrimmedText(char* out, std::string_view trimmed, std::size_t width,
                                         char fill);
// The text without leading and trailing spaces, as a view into it: TrimText without the copy.
std::string_view TrimmedView(std::string_view text);
// The text without its trailing spaces (byte 32 only), as a view into it.
std::string_view WithoutTrailingSpaces(std::string_view text);
// The value of the number at the start of the text (0 when there is none): decimal with blanks
// skipped, sign, point and exponent (E, e, D, d), at most 18 significant digits; &H, &O and &
// forms; the type marks %, &, # and !. Fails with 6 beyond the range of a double and with 13
// for a misplaced % or &.
double NumericValue(std::string_view text);
// The nearest integer, ties to the even one; 6 outside -32768 to 32767.
std::int16_t RoundToInteger(double value);
// The bytes of a fixed-width field as a text, unchanged.
std::string FieldToText(std::span<const char> field);
// The text into the field: cut on the right, or filled with spaces.
void TextToField(std::string_view text, std::span<char> field);

// --- The number forms, inline --------------------------------------------------------------

namespace number_forms {

// The two-digit texts "00" to "99" one after another: the digits go out two at a time.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The magnitude as an unsigned int, so that -32768 has its full text.
constexpr unsigned Magnitude(std::int16_t value) {
  const int wide = value;
  return static_cast<unsigned>(wide < 0 ? -wide : wide);
}

constexpr std::size_t DigitCount(unsigned magnitude) {
  return magnitude < 10      ? 1
         : magnitude < 100   ? 2
         : magnitude < 1000  ? 3
         : magnitude < 10000 ? 4
                             : 5;
}

// NumberText's length.
constexpr std::size_t Length(std::int16_t value) {
  return DigitCount(Magnitude(value)) + (value < 0 ? 1 : 0);
}

// The two digits of 0 to 99 at `out`.
inline void PutDigitPair(char* out, unsigned pair) {
  out[0] = kDigitPairs[2 * pair];
  out[1] = kDigitPairs[2 * pair + 1];
}

// The digits of a magnitude of at most 32768 at `out`; returns their end. Straight-line by the
// number of digits: this runs for every number of every line of a listing.
inline char* PutDigits(char* out, unsigned magnitude) {
  if (magnitude < 100) {
    if (magnitude < 10) {
      *out = static_cast<char>('0' + magnitude);
      return out + 1;
    }
    PutDigitPair(out, magnitude);
    return out + 2;
  }
  if (magnitude >= 10000) {
    *out++ = static_cast<char>('0' + magnitude / 10000);
    magnitude %= 10000;
    PutDigitPair(out, magnitude / 100);
    PutDigitPair(out + 2, magnitude % 100);
    return out + 4;
  }
  const unsigned high = magnitude / 100;  // 1 to 99
  if (high < 10) {
    *out++ = static_cast<char>('0' + high);
  } else {
    PutDigitPair(out, high);
    out += 2;
  }
  PutDigitPair(out, magnitude % 100);
  return out + 2;
}

// NumberText at `out`; returns its end.
inline char* PutSignedDigits(char* out, std::int16_t value) {
  if (value < 0) *out++ = '-';
  return PutDigits(out, Magnitude(value));
}

// The justifications of a number longer than the width: cut to the width.
char* PutCutOnTheLeft(char* out, std::int16_t value, std::size_t width);
char* PutCutOnTheRight(char* out, std::int16_t value, std::size_t width);

}  // namespace number_forms

inline char* PutNumberText(char* out, std::int16_t value) {
  return number_forms::PutSignedDigits(out, value);
}

inline char* PutListNumberText(char* out, std::int16_t value) {
  *out = value < 0 ? '-' : ' ';
  char* const end = number_forms::PutDigits(out + 1, number_forms::Magnitude(value));
  *end = ' ';
  return end + 1;
}

// The fill goes into the whole width first and the number over its end: with a constant width
// that is one store.
inline char* PutRightJustifiedNumber(char* out, std::int16_t value, std::size_t width, char fill) {
  const std::size_t length = number_forms::Length(value);
  if (length > width) return number_forms::PutCutOnTheLeft(out, value, width);
  std::memset(out, fill, width);
  number_forms::PutSignedDigits(out + (width - length), value);
  return out + width;
}

inline char* PutLeftJustifiedNumber(char* out, std::int16_t value, std::size_t width, char fill) {
  const std::size_t length = number_forms::Length(value);
  if (length > width) return number_forms::PutCutOnTheRight(out, value, width);
  std::memset(out, fill, width);
  number_forms::PutSignedDigits(out, value);
  return out + width;
}

// As with the numbers, the fill goes into the whole width first and the text over its start.
inline char* PutLeftJustifiedTrimmedText(char* out, std::string_view trimmed, std::size_t width,
                                         char fill) {
  const std::string_view shown = trimmed.substr(0, width);
  std::memset(out, fill, width);
  if (!shown.empty()) std::memcpy(out, shown.data(), shown.size());
  return out + width;
}

}  // namespace farwatcher::text
