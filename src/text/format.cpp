// The formatting operations: integer texts, justification, centring, trimming, replacement and
// the fixed-width fields of the records.

#include "text/format.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "base/run_error.h"

namespace farwatcher::text {
namespace {

using base::kMaxTextLength;
using base::RunError;

void RaiseIllegalFunctionCall() { throw RunError(base::error::kIllegalFunctionCall); }

// Every text the program forms stays within kMaxTextLength characters.
std::string LimitedText(std::string text) {
  if (text.size() > kMaxTextLength) {
    RaiseIllegalFunctionCall();
  }
  return text;
}

// A negative width and an empty fill text are errors of the caller; the empty fill text even
// when nothing would be filled.
std::size_t CheckedWidth(std::int16_t width) {
  if (width < 0) {
    RaiseIllegalFunctionCall();
  }
  return static_cast<std::size_t>(width);
}

char FillCharacter(std::string_view fill) {
  if (fill.empty()) {
    RaiseIllegalFunctionCall();
  }
  return fill.front();
}

std::string_view TrimmedView(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A number's text is formed in one of these: a sign, at most five digits, one character after.
using DigitBuffer = std::array<char, 8>;

// Writes `sign` (none when it is 0), the digits of the magnitude and `after` (none when 0) at
// the end of `buffer` and returns them. The magnitude is formed as an int, so -32768 has its
// full text. No text is made on the way: the listing forms thousands of these.
std::string_view SignedDigits(std::int16_t value, char sign, char after, DigitBuffer& buffer) {
  char* const end = buffer.data() + buffer.size();
  char* start = end;
  if (after != 0) *--start = after;
  const int wide = value;
  int magnitude = wide < 0 ? -wide : wide;
  do {
    *--start = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (sign != 0) *--start = sign;
  return {start, static_cast<std::size_t>(end - start)};
}

// NumberText, in the buffer.
std::string_view NumberDigits(std::int16_t value, DigitBuffer& buffer) {
  return SignedDigits(value, value < 0 ? '-' : 0, 0, buffer);
}

}  // namespace

std::string NumberText(std::int16_t value) {
  DigitBuffer buffer{};
  return std::string(NumberDigits(value, buffer));
}

std::string ListNumberText(std::int16_t value) {
  DigitBuffer buffer{};
  return std::string(SignedDigits(value, value < 0 ? '-' : ' ', ' ', buffer));
}

std::string TrimText(std::string_view text) { return LimitedText(std::string(TrimmedView(text))); }

std::string RightJustifyNumber(std::int16_t value, std::int16_t width, std::string_view fill) {
  const char fillCharacter = FillCharacter(fill);
  const std::size_t columns = CheckedWidth(width);
  DigitBuffer buffer{};
  const std::string_view number = NumberDigits(value, buffer);
  // The last `columns` characters of the number after `columns` fill characters.
  if (number.size() >= columns) return std::string(number.substr(number.size() - columns));
  std::string padded(columns - number.size(), fillCharacter);
  padded += number;
  return padded;
}

std::string LeftJustifyNumber(std::int16_t value, std::int16_t width, std::string_view fill) {
  const char fillCharacter = FillCharacter(fill);
  const std::size_t columns = CheckedWidth(width);
  DigitBuffer buffer{};
  std::string result(NumberDigits(value, buffer));
  result.resize(columns, fillCharacter);  // cuts on the right or fills
  return result;
}

std::string LeftJustifyText(std::string_view text, std::int16_t width, std::string_view fill) {
  const char fillCharacter = FillCharacter(fill);
  const std::size_t columns = CheckedWidth(width);
  std::string result(TrimmedView(text).substr(0, columns));
  result.resize(columns, fillCharacter);
  return result;
}

std::string CenterText(std::string_view text, std::int16_t width) {
  const std::size_t columns = CheckedWidth(width);
  const std::string_view trimmed = TrimmedView(text);
  // The halving is done on reals, so an odd difference ends in .5 and the tie rule of
  // RoundToInteger picks the column. A text as wide as the field or wider gets no spaces
  // (and skips the rounding, which a difference beyond the integer range would overflow).
  const double half = (static_cast<double>(width) - static_cast<double>(trimmed.size())) / 2.0;
  const int spaces = half > 0.0 ? RoundToInteger(half) : 0;
  if (spaces <= 0) {
    return std::string(trimmed.substr(0, columns));
  }
  // spaces + length never exceeds the width here.
  std::string result(static_cast<std::size_t>(spaces), ' ');
  result += trimmed;
  return result;
}

void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement) {
  // An empty search text would match everywhere without moving on; it leaves the text as it
  // is.
  if (search.empty()) {
    return;
  }
  std::string result;
  std::size_t rest = 0;  // where the part not yet searched starts
  for (std::size_t match = text.find(search); match != std::string::npos;
       match = text.find(search, rest)) {
    result.append(text, rest, match - rest);
    result.append(replacement);
    if (result.size() > kMaxTextLength) {
      RaiseIllegalFunctionCall();  // before the text is touched
    }
    rest = match + search.size();
  }
  result.append(text, rest);
  text = LimitedText(std::move(result));
}

std::string FieldToText(std::span<const char> field) {
  return LimitedText(std::string(field.begin(), field.end()));
}

void TextToField(std::string_view text, std::span<char> field) {
  const std::size_t copied = std::min(text.size(), field.size());
  // move, not copy: the text may be a view of this very field.
  if (copied > 0) {
    std::char_traits<char>::move(field.data(), text.data(), copied);
  }
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(copied), field.end(), ' ');
}

}  // namespace farwatcher::text
