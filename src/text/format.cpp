// The formatting operations: integer texts, justification, centring, trimming, replacement and
// the fixed-width fields of the records.

#include "text/format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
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

// A text formed by `put` in at most `room` bytes, as a text of its own.
template <typename Put>
std::string FormedText(std::size_t room, Put put) {
  std::string text(room, '\0');
  text.resize(static_cast<std::size_t>(put(text.data()) - text.data()));
  return text;
}

}  // namespace

std::string_view WithoutTrailingSpaces(std::string_view text) {
  // The names and hull classes of the records are padded with spaces on the right, often more
  // than half of them, and this runs for every text field of every listed ship: the text is
  // looked at eight bytes at a time from its end. In a word of eight bytes XORed with eight
  // spaces, the spaces are the zero bytes; those above the highest byte that is not zero are
  // the trailing ones (on a little-endian host the last byte of the text is the word's highest
  // byte, on a big-endian one its lowest).
  constexpr std::uint64_t kEightSpaces = 0x2020202020202020;
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  std::size_t length = text.size();
  while (length >= kWord) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + length - kWord, kWord);
    const std::uint64_t others = word ^ kEightSpaces;
    if (others != 0) {
      const int spaceBits = std::endian::native == std::endian::little ? std::countl_zero(others)
                                                                       : std::countr_zero(others);
      return text.substr(0, length - static_cast<std::size_t>(spaceBits) / 8);
    }
    length -= kWord;
  }
  while (length > 0 && text[length - 1] == ' ') --length;
  return text.substr(0, length);
}

std::string_view TrimmedView(std::string_view text) {
  const char* first = text.data();
  const char* const last = first + text.size();
  while (first != last && *first == ' ') ++first;
  return WithoutTrailingSpaces({first, static_cast<std::size_t>(last - first)});
}

namespace number_forms {

char* PutCutOnTheLeft(char* out, std::int16_t value, std::size_t width) {
  std::array<char, kNumberTextRoom> number{};
  const std::size_t length =
      static_cast<std::size_t>(PutNumberText(number.data(), value) - number.data());
  // The last `width` characters of the number.
  std::copy_n(number.data() + (length - width), width, out);
  return out + width;
}

char* PutCutOnTheRight(char* out, std::int16_t value, std::size_t width) {
  std::array<char, kNumberTextRoom> number{};
  PutNumberText(number.data(), value);
  return std::copy_n(number.data(), width, out);
}

}  // namespace number_forms

char* PutLeftJustifiedText(char* out, std::string_view text, std::size_t width, char fill) {
  return PutLeftJustifiedTrimmedText(out, TrimmedView(text), width, fill);
}

std::string NumberText(std::int16_t value) {
  return FormedText(kNumberTextRoom, [&](char* out) { return PutNumberText(out, value); });
}

std::string ListNumberText(std::int16_t value) {
  return FormedText(kListNumberTextRoom, [&](char* out) { return PutListNumberText(out, value); });
}

std::string TrimText(std::string_view text) { return LimitedText(std::string(TrimmedView(text))); }

std::string RightJustifyNumber(std::int16_t value, std::int16_t width, std::string_view fill) {
  const char fillCharacter = FillCharacter(fill);
  const std::size_t columns = CheckedWidth(width);
  return FormedText(columns, [&](char* out) {
    return PutRightJustifiedNumber(out, value, columns, fillCharacter);
  });
}

std::string LeftJustifyNumber(std::int16_t value, std::int16_t width, std::string_view fill) {
  const char fillCharacter = FillCharacter(fill);
  const std::size_t columns = CheckedWidth(width);
  return FormedText(columns, [&](char* out) {
    return PutLeftJustifiedNumber(out, value, columns, fillCharacter);
  });
}

std::string LeftJustifyText(std::string_view text, std::int16_t width, std::string_view fill) {
  const char fillCharacter = FillCharacter(fill);
  const std::size_t columns = CheckedWidth(width);
  return FormedText(
      columns, [&](char* out) { return PutLeftJustifiedText(out, text, columns, fillCharacter); });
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
  return LimitedText(std::string(field.data(), field.size()));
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
