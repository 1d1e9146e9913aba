#pragma once

#include <cstdint>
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

}  // namespace farwatcher::text
